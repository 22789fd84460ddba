// The options sheet driven page by page as the operator drives it, the settings read back from
// the registry after OK.
#include "tablet/CL_OPT.h"
#include "tablet/OptionsSheet.h"
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Fresh deletes this key under HKEY_CURRENT_USER. It has to stay the place where CL_OPT keeps the
// settings, or the tests would start from old values instead of the defaults.
const char* const kKey = "Software\\OMBREL\\Digitise";

void Fresh()
{
    // The result is ignored because a key that does not exist is just as good. The call at the
    // start of a test matters even though tests also end with one, since a failed ASSERT leaves a
    // test before its last line.
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
}

// Runs the sheet through the export with body acting on it, then OK or Cancel.
void InSheet(std::function<void(HWND sheet)> body, bool ok = true)
{
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    // GetModuleHandleA finds only a DLL already loaded in this process, so Digitise.dll must be
    // loaded before InSheet runs. The cast goes by way of void* because the export's signature
    // differs from FARPROC.
    auto show = reinterpret_cast<void (*)(HWND)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Digitise.dll"), "QWShowProperties")));
    ASSERT_NE(nullptr, show);
    // The answerer has to exist before show is called, because show returns only after the sheet
    // has closed. The button is clicked after body, so OK stores whatever body entered.
    svtest::DialogAnswerer sheet("Digitise Options", [&](HWND s) {
        body(s);
        svtest::ClickDialogButton(s, ok ? IDOK : IDCANCEL);
    }, 20000);
    show(owner);
    // Without this check a sheet that never appeared would go unnoticed, and with it the
    // expectations inside body that never ran.
    EXPECT_TRUE(sheet.Answered());
    DestroyWindow(owner);
}

HWND Page(HWND sheet, int index)
{
    // A property sheet creates a page only when it is first selected, so the selection comes
    // before the window is asked for. The index counts from 0: 0 holds units and spacing, 1 the
    // table, 2 the cursor buttons.
    PropSheet_SetCurSel(sheet, nullptr, index);
    svtest::PumpMessages(20);
    return PropSheet_GetCurrentPageHwnd(sheet);
}

void Click(HWND page, int id)
{
    svtest::ClickDialogButton(page, id);
}

// Types into an edit as the operator does: the focus comes in, the text changes, the focus goes.
void Type(HWND page, int id, const char* text)
{
    HWND edit = GetDlgItem(page, id);
    SetFocus(edit);
    SetWindowTextA(edit, text);
    // The focus must land on a control of the same page. Edit 658 is on page 0 and hands it to
    // 653; the other edits typed into are on page 1 and hand it to 809.
    SetFocus(GetDlgItem(page, id == 658 ? 653 : 809));
}

void Choose(HWND page, int comboId, const char* text)
{
    HWND combo = GetDlgItem(page, comboId);
    // The start index -1 searches the whole list, so the entry is found by its text wherever it
    // stands. A text not in the list gives CB_ERR, which is -1 and fails the check below. That
    // ASSERT leaves only Choose, and the calling test goes on.
    const LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    ASSERT_GE(i, 0) << text;
    EXPECT_TRUE(optest::ChooseInCombo(combo, int(i))) << text;
}

bool Enabled(HWND page, int id)
{
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

std::unique_ptr<CL_OPT> Stored()
{
    // A new object filled by Load shows what reached the registry, not what the sheet held in
    // memory.
    std::unique_ptr<CL_OPT> o(new CL_OPT(OMBREL, "Digitise", "System"));
    o->Load(nullptr);
    return o;
}

}  // namespace

TEST(OptionsSheet, UnitsSpacingAndSizes)
{
    Fresh();
    // The texts are copied out inside the lambda because the controls no longer exist once InSheet
    // returns.
    std::string x, y, label, spacingInCm;
    InSheet([&](HWND sheet) {
        HWND misc = Page(sheet, 0);
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(misc, 661)) << "inch at first";
        EXPECT_EQ("0.08", svtest::WindowText(GetDlgItem(misc, 658)));
        Type(misc, 658, "1.5");  // inches
        Click(misc, 660);        // Metrics
        spacingInCm = svtest::WindowText(GetDlgItem(misc, 658));
        // The Table page is opened after the switch to Metrics, so its sizes are expected in
        // centimetres: 18000 counts at 1000 to the inch are 18 inches, or 45.72 cm.
        HWND table = Page(sheet, 1);
        x = svtest::WindowText(GetDlgItem(table, 808));
        y = svtest::WindowText(GetDlgItem(table, 806));
        label = svtest::WindowText(GetDlgItem(table, 807));
        Type(table, 808, "50");  // centimetres
        svtest::SaveScreenshot("tablet_options_table");
    });
    EXPECT_EQ("45.72", x) << "18000 counts in centimetres";
    EXPECT_EQ("30.48", y);
    EXPECT_EQ("cm", label);
    EXPECT_EQ("3.81", spacingInCm);
    const std::unique_ptr<CL_OPT> stored = Stored();
    const CL_OPT& o = *stored;
    // 1.5 inches at 1000 counts each. The switch to centimetres must not disturb the stored
    // spacing, although the edit now reads 3.81.
    EXPECT_FLOAT_EQ(1500.0f, o.traceSpace);
    EXPECT_EQ(3u, o.baseUnit);
    // 19684.8 for 50 cm means a factor of 393.696 counts per centimetre. Dividing 1000 by 2.54
    // instead would give 19685.04 and store 19685, so this value depends on the exact factor.
    EXPECT_EQ(19684u, o.xSize) << "50 cm in counts (19684.8), truncated";
    // The height was displayed as 30.48 but not edited. Converted back with the same factor it
    // would be 11999.85 and truncate to 11999, so an untouched size must keep its stored counts.
    EXPECT_EQ(12000u, o.ySize);
    Fresh();
}

TEST(OptionsSheet, TabletTypesEnableWhatTheyUse)
{
    Fresh();
    InSheet([&](HWND sheet) {
        HWND table = Page(sheet, 1);
        // The list in its own order.
        HWND types = GetDlgItem(table, 1003);
        std::string order;
        for (LRESULT i = 0; i < SendMessageA(types, CB_GETCOUNT, 0, 0); ++i) {
            char t[64] = {};
            SendMessageA(types, CB_GETLBTEXT, WPARAM(i), LPARAM(t));
            order += std::string(t) + ";";
        }
        EXPECT_EQ("AccuGrid;GraphicsMaster;Graphtec KD5000;GridMaster;Universal;WinTab;", order);
        EXPECT_EQ("Resolution : must be 1000lpi", svtest::WindowText(GetDlgItem(table, 810)));

        Choose(table, 1003, "WinTab");
        EXPECT_EQ("Check settings in Control Panel", svtest::WindowText(GetDlgItem(table, 811)));
        for (int id : {1004, 808, 806, 730, 731, 809})
            EXPECT_FALSE(Enabled(table, id)) << id;
        svtest::SaveScreenshot("tablet_options_wintab");

        // WinTab has just disabled the port and size controls, so this step also proves that they
        // come back when a type that uses them is chosen. The serial settings stay disabled
        // because this type prescribes them.
        Choose(table, 1003, "Graphtec KD5000");
        EXPECT_EQ("Set 9600, 7 data bits, Even parity, 2 Stop bits", svtest::WindowText(GetDlgItem(table, 810)));
        for (int id : {723, 724, 725, 718, 719, 720, 721, 722, 712, 717})
            EXPECT_FALSE(Enabled(table, id)) << id;
        for (int id : {1004, 808, 809})
            EXPECT_TRUE(Enabled(table, id)) << id;

        Choose(table, 1003, "GridMaster");
        EXPECT_EQ("Data Format: Numonics Binary", svtest::WindowText(GetDlgItem(table, 811)));
        for (int id : {723, 718, 712})
            EXPECT_TRUE(Enabled(table, id)) << id;
        Click(table, 716);  // 19200
        Click(table, 725);  // even
        Click(table, 718);  // 7 data bits
        Click(table, 722);  // 2 stop bits
    });
    const std::unique_ptr<CL_OPT> stored = Stored();
    const CL_OPT& o = *stored;
    // GridMaster is at index 3 of the sorted list but is stored as 5, so the type is saved by its
    // own code and not by its list position.
    EXPECT_EQ(5u, o.tabletType);
    EXPECT_EQ(19200u, o.port.BaudRate);
    // These are DCB values: parity 2 is EVENPARITY and, below, stop bits 2 is TWOSTOPBITS, whereas
    // 1 would mean one and a half.
    EXPECT_EQ(2, o.port.Parity);
    EXPECT_EQ(7, o.port.ByteSize);
    EXPECT_EQ(2, o.port.StopBits);
    Fresh();
}

TEST(OptionsSheet, CursorButtonsAndCancel)
{
    Fresh();
    {
        CL_OPT o(OMBREL, "Digitise", "System");
        // One value for all the buttons makes the later checks clear: Cancel must leave 80 in
        // place, and function 80 must be the one selected when the page opens.
        for (uint32_t& f : o.buttonFunctions)
            f = 80;
        o.Save(nullptr);
    }
    // Cancel keeps the stored functions whatever was chosen.
    InSheet([&](HWND sheet) {
        HWND page = Page(sheet, 2);
        EXPECT_TRUE(optest::ChooseInList(GetDlgItem(page, 1005), 0));
    }, false);
    EXPECT_EQ(80u, Stored()->buttonFunctions[0]);

    std::string button3, function0;
    InSheet([&](HWND sheet) {
        HWND page = Page(sheet, 2);
        HWND buttons = GetDlgItem(page, 1006);
        char t[16] = {};
        SendMessageA(buttons, LB_GETTEXT, 3, LPARAM(t));
        button3 = t;
        HWND functions = GetDlgItem(page, 1005);
        char f[64] = {};
        // The selection is read before anything is chosen, so it is the page's own choice for
        // button 0.
        SendMessageA(functions, LB_GETTEXT, WPARAM(SendMessageA(functions, LB_GETCURSEL, 0, 0)), LPARAM(f));
        function0 = f;
        EXPECT_EQ(16, SendMessageA(functions, LB_GETCOUNT, 0, 0));
        Click(page, 809);  // Default
        svtest::SaveScreenshot("tablet_options_cursor");
    });
    EXPECT_EQ(" 3", button3);
    EXPECT_EQ("Rub out", function0) << "button 0's stored function is selected";
    const std::unique_ptr<CL_OPT> stored = Stored();
    const CL_OPT& o = *stored;
    // The functions that Default assigns, in button order. Only button 9 keeps the 80 stored
    // above, so the comparison fails if the click on Default has no effect.
    const uint32_t want[16] = {10, 20, 30, 40, 0, 50, 41, 60, 70, 80, 0, 51, 52, 53, 90, 100};
    EXPECT_EQ(0, std::memcmp(want, o.buttonFunctions, sizeof want));
    Fresh();
}

// The configured port is the one selected on the Table page: the rig's COM6, and also a port
// that is not there, such as the default COM2 of a first start, which stays listed beside the
// ports that are.
TEST(OptionsSheet, TheConfiguredPortIsSelected)
{
    for (int port : {0, 6, 13}) {  // 0: nothing stored, the default
        SCOPED_TRACE(port);
        Fresh();
        if (port) {
            CL_OPT o(OMBREL, "Digitise", "System");
            o.WriteDword("COM", DWORD(port), 1);
        }
        // With nothing stored the expected port is COM2; otherwise it is the stored number, so 13
        // gives COM13.
        const std::string want = "COM" + std::to_string(port ? port : 2);
        std::string selected;
        bool rigListed = false;
        InSheet([&](HWND sheet) {
            HWND combo = GetDlgItem(Page(sheet, 1), 1004);
            const LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            char t[16] = {};
            // With no selection CB_GETCURSEL returns -1 and the buffer stays empty, so the
            // comparison with the wanted port fails plainly.
            if (i >= 0)
                SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(t));
            selected = t;
            rigListed = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("COM6")) >= 0;
            if (port == 0)
                svtest::SaveScreenshot("tablet_options_first_start_port");
        }, false);
        EXPECT_EQ(want, selected);
        EXPECT_TRUE(rigListed);
    }
    Fresh();
}

TEST(OptionsSheet, ComPortsThatCanBeOpened)
{
    // The rig's pseudo-terminal COM6 is there, and stays offered while another program holds it.
    HWND combo = CreateWindowExA(0, "COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT | WS_POPUP, 0, 0, 100, 200, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    auto listed = [&](int n) {
        // The list is filled anew on each call, so every check sees the ports as they are at that
        // moment. The port number is read from the item data, not parsed from the text.
        FillComPorts(combo);
        for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i)
            if (SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == n)
                return true;
        return false;
    };
    EXPECT_TRUE(listed(6));
    // Share mode 0 makes this handle exclusive, so a further attempt to open COM6 fails while it
    // is held. The port must be listed all the same.
    HANDLE held = CreateFileA("\\\\.\\COM6", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_TRUE(listed(6));
    CloseHandle(held);
    EXPECT_TRUE(listed(6));
    DestroyWindow(combo);
}
