// File and folder names as an operator meets them, through the real program on the demo
// workspace and its real file dialog, driven by the keyboard: a drawing in a folder and under a
// name with letters beyond ASCII and spaces, as it arrives from a pattern-design program; the
// demo workspace in a long folder, and a name too long for it refused in words.
#include "ordermanager/OM_Options.h"
#include "common/tests/support/SvTestSupport.h"
#include "tests/system/SystemSteps.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

using systest::BinFolder;
using systest::ClickControl;
using systest::Settle;
using systest::WaitFileDialog;
using systest::WaitFor;
using systest::WaitWindow;
using systest::WindowOf;
using systest::WindowsOf;

const char* const kWorkspace = "C:\\SvPaths";
const char* const kProgram = "C:\\SvPaths\\program";
const char* const kDemoPassword = "paths-demo-1";

std::wstring Wide(const std::string& s)
{
    std::wstring w;
    for (char c : s)
        w += wchar_t(c == '/' ? L'\\' : wchar_t(uint8_t(c)));
    return w;
}

// The main window with its order open, in front and with the keyboard after the operator's
// click on its caption.
bool InFront(HWND main, const char* order)
{
    if (!WaitFor([&] { return svtest::WindowText(main).find(order) != std::string::npos; }))
        return false;
    Settle(main);
    RECT r{};
    GetWindowRect(main, &r);
    svtest::InputClick((r.left + r.right) / 2, r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2);
    Settle(main);
    return WaitFor([&] { return GetForegroundWindow() == main; }, 5000);
}

// The file dialog's name box, clicked so that it has the keyboard.
void FocusNameBox(HWND dialog)
{
    HWND box = GetDlgItem(dialog, 0x47c);  // cmb13
    if (!box || !IsWindowVisible(box))
        box = GetDlgItem(dialog, 0x480);  // edt1
    ClickControl(box);
    Settle(dialog);
}

class Paths : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A crash nest that a station of an earlier test left (a program ended hard) would be
        // offered at the start.
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        for (const char* nest : {"Tmp_Save_Cut.HNS", "Tmp_Save_Cut_R.HNS"})
            DeleteFileA((std::string(temp) + nest).c_str());
        systest::ClearInstallation(kWorkspace);
        const std::string bin = BinFolder();
        CreateDirectoryA(kWorkspace, nullptr);
        systest::InstallProgram(bin, kProgram, "install-paths");
        ASSERT_EQ(0u, svtest::RunWithInput("\"" + bin + "SvDemoWorkspace.exe\" " + kWorkspace + " " + kProgram,
                                            kDemoPassword));
    }

    void TearDown() override
    {
        systest::EndProgram(program);
        systest::ClearInstallation(kWorkspace);
    }

    DWORD Pid() const { return program.dwProcessId; }
    PROCESS_INFORMATION program{};
};

}  // namespace

// System > Imports > DXF by the keyboard, the drawing's whole path typed into the file dialog
// and Enter: "Röcke mit Leerzeichen ä\Rock ü.dxf" is read, its piece offered and taken into the
// order; the import's cut file lies beside it under the same letters.
TEST_F(Paths, DrawingNamedBeyondAsciiImportsThroughTheFileDialog)
{
    const std::wstring folder = Wide(SV_TEST_BINARY_DIR "/names/") + L"R\u00f6cke mit Leerzeichen \u00e4";
    const std::wstring drawing = folder + L"\\Rock \u00fc.dxf";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(drawing.c_str())) << "the drawing of names_dxf.py is not seen under its name: does the locale Wine runs with exist?";
    DeleteFileW((folder + L"\\Rock \u00fc_dxf.cut").c_str());
    HWND main = systest::StartLoggedIn(kProgram, "C:\\SvPaths\\orders\\Demo.ord", "DEMO", kDemoPassword, program);
    ASSERT_NE(nullptr, main) << WindowsOf(Pid());
    Settle(main);
    ASSERT_TRUE(InFront(main, "DEMO.ORD")) << "the order manager does not take the keyboard: " << svtest::WindowText(main);
    svtest::InputKeyWith(VK_MENU, 'S');  // System
    svtest::InputKey('I');                // Imports
    svtest::InputKey('D');                // DXF
    HWND files = WaitFileDialog(Pid());
    ASSERT_NE(nullptr, files) << "System > Imports > DXF opened no file dialog:\n" << WindowsOf(Pid());
    FocusNameBox(files);
    svtest::InputText(drawing);
    Settle(files);
    RedrawWindow(files, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle(files);
    svtest::SaveScreenshot("paths_1_typed_name");
    svtest::InputKey(VK_RETURN);
    HWND list = WaitWindow(Pid(), "#32770", "Pieces", 30000);
    svtest::SaveScreenshot("paths_1_after_open");
    ASSERT_NE(nullptr, list) << "the drawing was not read; the windows of the program:\n" << WindowsOf(Pid());
    HWND names = GetDlgItem(list, 1182);
    ASSERT_TRUE(WaitFor([&] { return SendMessageA(names, LB_GETCOUNT, 0, 0) > 0; }));
    wchar_t first[64] = L"";  // the wide form: the list box is in another process
    SendMessageW(names, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(L"TONGUE", first);
    ClickControl(GetDlgItem(list, 1183));  // All
    Settle(list);
    ClickControl(GetDlgItem(list, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(list); })) << "the piece list stays";
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main) && svtest::WindowText(main).find('*') != std::string::npos; }))
        << "the order did not take the pieces: " << svtest::WindowText(main) << "\n" << WindowsOf(Pid());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\Rock \u00fc_dxf.cut").c_str()))
        << "no import cut file beside the drawing under its own name";
    // The history names the file in the program's code page (1252).
    std::string history;
    WaitFor([&] {
        history = svtest::ReadFileBytes(std::string(kProgram) + "\\SV_HistAccess.Log");
        return history.find("Rock \xfc_dxf.cut") != std::string::npos;
    }, 10000);
    EXPECT_NE(std::string::npos, history.find("R\xf6" "cke mit Leerzeichen \xe4\\Rock \xfc_dxf.cut")) << history;
    Settle(main);
    svtest::SaveScreenshot("paths_1_order_with_the_import");
}

namespace {

// A folder of the given length under C:\.
std::string LongFolder(size_t length)
{
    std::string f = "C:\\SvPaths long ";
    while (f.size() < length)
        f += char('a' + f.size() % 26);
    return f;
}

}  // namespace

// The demo workspace made in a folder whose orders folder has 199 characters, the program on its
// order; File > Save As by the keyboard, a name of 217 characters typed and Enter: the dialog
// says the name is too long and stays; the program runs on, the order file is as it was and
// no file of that name is made.
TEST_F(Paths, SaveAsRefusesANameTooLongForTheFolderInWords)
{
    const std::string ws = LongFolder(192), orders = ws + "\\orders";
    ASSERT_EQ(199u, orders.size());
    systest::DeleteTree(ws);
    CreateDirectoryA(ws.c_str(), nullptr);
    struct Remove {
        std::string ws;
        ~Remove() { systest::DeleteTree(ws); }
    } remove{ws};
    // A new workspace gets a new password file, as tools/run makes one.
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ombrel\\Sarvel\\Manager\\System", "psw created");
    const std::string installed = ws + "\\program";
    systest::InstallProgram(BinFolder(), installed, "install-paths");
    ASSERT_EQ(0u, svtest::RunWithInput("\"" + BinFolder() + "SvDemoWorkspace.exe\" \"" + ws + "\" \"" + installed + "\"",
                                        kDemoPassword))
        << "the demo workspace cannot be made in a folder of " << ws.size() << " characters";
    const std::string order = orders + "\\Demo.ord";
    const std::string before = svtest::ReadFileBytes(order);
    ASSERT_FALSE(before.empty());
    HWND main = systest::StartLoggedIn(installed, order.c_str(), "DEMO", kDemoPassword, program);
    ASSERT_NE(nullptr, main) << WindowsOf(Pid());
    Settle(main);
    ASSERT_TRUE(InFront(main, "DEMO.ORD")) << svtest::WindowText(main);
    svtest::InputKeyWith(VK_MENU, 'F');  // File
    svtest::InputKey('A');                // Save As
    HWND files = WaitFileDialog(Pid());
    ASSERT_NE(nullptr, files) << "File > Save As opened no file dialog:\n" << WindowsOf(Pid());
    FocusNameBox(files);
    svtest::InputKey(VK_END);
    svtest::InputKeyWith(VK_SHIFT, VK_HOME);
    const std::wstring name = std::wstring(213, L'n') + L".ord";
    ASSERT_EQ(217u, name.size());
    svtest::InputText(name);
    Settle(files);
    svtest::SaveScreenshot("paths_2_long_name_typed");
    svtest::InputKey(VK_RETURN);
    HWND refused = systest::WaitMessageBox(Pid(), "too long");
    svtest::SaveScreenshot("paths_2_long_name_refused");
    ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program.hProcess, 0)) << "the program ended";
    ASSERT_NE(nullptr, refused) << "no words for the long name; the windows of the program:\n" << WindowsOf(Pid());
    EXPECT_NE(std::string::npos, svtest::WindowText(GetDlgItem(refused, 0xFFFF)).find("259"))
        << svtest::WindowText(GetDlgItem(refused, 0xFFFF));
    ClickControl(GetDlgItem(refused, IDOK));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(refused); }));
    EXPECT_TRUE(IsWindow(files)) << "the dialog stays for another name";
    ClickControl(GetDlgItem(files, IDCANCEL));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(files) && IsWindowEnabled(main); }));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program.hProcess, 0)) << "the program ended";
    EXPECT_EQ(before, svtest::ReadFileBytes(order)) << "the order file changed";
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((orders + "\\nnnn*").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "a file of the long name was made";
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
    // A name that fits is taken in the same folder.
    svtest::InputKeyWith(VK_MENU, 'F');
    svtest::InputKey('A');
    files = WaitFileDialog(Pid());
    ASSERT_NE(nullptr, files);
    FocusNameBox(files);
    svtest::InputKey(VK_END);
    svtest::InputKeyWith(VK_SHIFT, VK_HOME);
    svtest::InputText(L"Copy.ord");
    svtest::InputKey(VK_RETURN);
    // The copy can be read once the program is done with it (the name shows before that).
    std::string copy;
    EXPECT_TRUE(WaitFor([&] { return (copy = systest::OrderText((orders + "\\COPY.ORD").c_str())) != "<not read>"; }))
        << WindowsOf(Pid());
    EXPECT_EQ(systest::OrderText(order.c_str()), copy);
}
