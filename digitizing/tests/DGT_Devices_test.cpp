// The device choice and the device page of the station, by real messages to their dialogs,
// with the scripted cutting interface: devices are known by their numbers, also after a
// device with a lower number was deleted.
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/cut/DGT_CutOpt.h"
#include "digitizing/window/DGT_Devices.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_DeviceOptions.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/CutterRig.h"
#include "common/MTH_Units.h"
#include "common/ModulePath.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <prsht.h>
#include <windows.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The session that the callbacks installed in SetUp hand out. They capture nothing, so the pointer
// has to live outside the fixture; TearDown sets it back to null, and the callbacks then answer
// with null or key 0.
DGT_Session* g_side = nullptr;

// Answers "CHOOSEDEVICE" with Plot, keeping the line that was preselected (and a screenshot).
std::function<void(HWND)> Pick(std::string* shown, const char* screenshot = nullptr)
{
    // The lambda holds the raw pointer shown, so the string must outlive the answerer that runs
    // it. With no line selected LB_GETCURSEL gives LB_ERR, LB_GETTEXT fails and shown becomes
    // empty. LB_GETTEXT takes no buffer size, so names must stay below 64 characters.
    return [shown, screenshot](HWND d) {
        HWND list = GetDlgItem(d, 1004);
        char line[64] = {};
        SendMessageA(list, LB_GETTEXT, WPARAM(SendMessageA(list, LB_GETCURSEL, 0, 0)), LPARAM(line));
        *shown = line;
        if (screenshot)
            svtest::SaveScreenshot(screenshot);
        svtest::ClickDialogButton(d, IDOK);
    };
}

// Gives the tests one station side with a session of its own, a scripted device list and an owner
// window. The session assigns device numbers, not list lines: right is 2 (Beta), left is 3
// (Gamma). The fixture does not install the scripted interface itself; a test does that with
// ScopedCutDeviceDouble, so others can run against the real one.
class Devices : public testing::Test {
protected:
    void SetUp() override
    {
        // The sides and the actual device are shared by the whole program, so both are kept before
        // anything is changed and put back in TearDown.
        sides_ = dgt::StationSides();
        actual_ = dgt::CuttingOptions().ActualDevice;
        // This block comes from the Sv heap and goes back with SvHeapFree, while options and
        // cutting inside it are made with new and deleted. TearDown deletes cutting even where a
        // test did not set it, so it has to start as null.
        s = SvHeapAllocArray<DGT_Session>(1);
        s->key = 1000;
        s->options = new dgt::Options;
        s->options->system.RightVCD = 2;
        s->options->system.LeftVCD = 3;
        // The page shows 1 as the checked button "Manual" and 0 as "Automatic".
        s->options->system.ChooseVCD = 1;
        g_side = s;
        // The callbacks are matched by position. Just key 1000 finds the session, and the fourth
        // and fifth agree with each other: one side, reached at index 0.
        dgt::StationSides() = dgt::Sides{
            [](int32_t key) { return g_side && g_side->key == key ? g_side : nullptr; },
            [] { return g_side ? g_side->key : 0; },
            [](int32_t) {},
            [] { return int32_t(1); },
            [](int32_t i) { return i == 0 ? g_side : nullptr; },
        };
        script.devices = {{"Alpha", 1}, {"Beta", 2}, {"Gamma", 3}};
        owner = CreateWindowExA(0, "STATIC", "Sheet", WS_POPUP | WS_VISIBLE, 40, 40, 480, 400, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    }
    void TearDown() override
    {
        // The page is a child of owner, and destroying owner would destroy it too and leave page
        // as a stale handle. The page therefore goes first, and both go before the session that
        // the page works on.
        if (page)
            DestroyWindow(page);
        DestroyWindow(owner);
        delete s->cutting;
        delete s->options;
        SvHeapFree(s);
        g_side = nullptr;
        dgt::StationSides() = sides_;
        dgt::CuttingOptions().ActualDevice = actual_;
        // ChooseDevice and the page change the stored actual device as well as the one in memory,
        // so the old value is written back too.
        dgt::CuttingOptions().Save();
    }
    // The page as the sheet holds it: a child dialog of the sheet window, shown.
    void OpenPage()
    {
        // A modeless dialog stands in for the page of a property sheet. No sheet code runs, so the
        // tests send the sheet's notifications themselves through Notify.
        page = CreateDialogParamA(GetModuleHandleA(nullptr), dgt::DeviceOptionsTemplate, owner,
                                  sv::GuardedDlgProc<dgt::DeviceOptionsProc>, 0);
        // An ASSERT in a helper leaves just the helper. A test that cannot go on without the page
        // has to ask HasFatalFailure after the call.
        ASSERT_NE(nullptr, page);
        ShowWindow(page, SW_SHOW);
        // A sheet sends this when it brings a page to the front. The tests read the device list
        // after it, and send it again after an import so that the list is compared as a newly
        // shown page has it.
        Notify(PSN_SETACTIVE);
    }
    // The page in a sheet window that takes the mouse (a static control lets clicks through to
    // what lies below it), for the operator's clicks.
    void OpenPageInSheet()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        wc.lpszClassName = "DgtDevicesSheet";
        // When a second test in the same run registers the class again, the call fails because the
        // name exists. That does no harm: the first registration is still there for
        // CreateWindowExA.
        RegisterClassA(&wc);
        // Replaces the static window from SetUp. TearDown destroys whatever owner names, so the
        // old one must go here, and before OpenPage, which makes the page a child of the new one.
        DestroyWindow(owner);
        owner = CreateWindowExA(0, wc.lpszClassName, "Sheet", WS_POPUP | WS_VISIBLE, 40, 40, 480, 400, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, owner);
        OpenPage();
        EnableWindow(page, TRUE);  // the template makes the page disabled; the sheet enables the one it shows
    }
    // The operator's click on Import, where the screen shows the button (once it shows it there).
    void ClickImport()
    {
        SetForegroundWindow(owner);
        HWND button = GetDlgItem(page, 1021);
        RECT r;
        ASSERT_TRUE(GetWindowRect(button, &r));
        // The middle of the button in screen coordinates, which both WindowFromPoint and the mouse
        // input expect.
        const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        const DWORD until = GetTickCount() + 10000;
        // Another window may still cover the button, or the page may not be up yet. Messages are
        // pumped while waiting, because the windows belong to this thread and would otherwise not
        // get on; after 10 seconds the wait ends.
        while (WindowFromPoint(at) != button && GetTickCount() < until)
            svtest::PumpMessages(20);
        // Mouse input goes to whatever window lies at the point, so without this check the click
        // could land in a foreign window.
        ASSERT_EQ(button, WindowFromPoint(at)) << "the Import button is not on the screen";
        svtest::InputClick(at.x, at.y);
    }
    LONG_PTR Notify(UINT code)
    {
        // The sheet is the page's parent and so the sender of the notification. A dialog procedure
        // leaves its real answer in DWLP_MSGRESULT, which is why that is read instead of the
        // result of SendMessage.
        NMHDR h{GetParent(page), 0, code};
        SendMessageA(page, WM_NOTIFY, 0, LPARAM(&h));
        return GetWindowLongPtrA(page, DWLP_MSGRESULT);
    }
    HWND List() const { return GetDlgItem(page, 1004); }
    void Select(const char* name)
    {
        // With -1 the search starts at the top of the list. The line is looked up by name on each
        // call because its index shifts when a device above it is deleted.
        const LRESULT i = SendMessageA(List(), LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
        ASSERT_NE(LB_ERR, i) << name;
        SendMessageA(List(), LB_SETCURSEL, WPARAM(i), 0);
        // LB_SETCURSEL does not notify the parent, so the message that a user's click would cause
        // is sent by hand. Without it the page would go on showing the assignment of the line
        // selected before.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1004, LBN_SELCHANGE), LPARAM(List()));
    }
    void Click(int id) { svtest::ClickDialogButton(page, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    // Compares whole entries of the call log: "RemoveVCD 1" would not be found in "RemoveVCD 12".
    bool Called(const std::string& call) const
    {
        return std::find(script.calls.begin(), script.calls.end(), call) != script.calls.end();
    }

    // Holds the devices that the scripted interface offers and the log of the calls made to it.
    // Tests change it after the double was built, and the double sees the change.
    CutDeviceScript script;
    DGT_Session* s = nullptr;
    HWND owner = nullptr;
    HWND page = nullptr;
    // The values found at the start of the test, for TearDown.
    dgt::Sides sides_{};
    int32_t actual_ = 0;
};

}  // namespace

TEST_F(Devices, TheChoiceSelectsByNumberAndRemembersTheChoice)
{
    ScopedCutDeviceDouble device(script);
    script.devices = {{"Beta", 2}, {"Gamma", 3}};  // device 1 was deleted
    // Number and line differ here on purpose: Gamma has number 3 but stands at index 1 of two
    // lines. A choice kept as a list index would point past the end.
    dgt::CuttingOptions().ActualDevice = 3;
    std::string shown;
    // ChooseDevice runs a modal dialog and returns after it closes, so the answerer has to be
    // waiting before the call.
    svtest::DialogAnswerer pick("Device", Pick(&shown));
    char name[128] = {};
    int32_t number = 0;
    EXPECT_EQ(3, dgt::ChooseDevice(owner, s, name, &number));
    EXPECT_EQ("Gamma", shown) << "the last choice is found by its number";
    EXPECT_STREQ("Gamma", name);
    EXPECT_EQ(3, number);
    EXPECT_EQ(3, dgt::CUTOPT().ActualDevice) << "stored as \"actual device\"";

    // No device: Plot does nothing, Cancel gives 0.
    script.devices.clear();
    bool stayed = false;
    // OK comes first, and the window is checked while the callback still runs. If Plot had closed
    // the dialog, stayed would be false; Cancel then ends the dialog so that the call can return.
    svtest::DialogAnswerer none("Device", [&](HWND d) {
        svtest::ClickDialogButton(d, IDOK);
        stayed = IsWindow(d) && IsWindowVisible(d);
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(0, dgt::ChooseDevice(owner, s, name, &number));
    EXPECT_TRUE(stayed);
}

TEST_F(Devices, ThePageKeepsAssignmentsByNumberThroughDeleteAndApplies)
{
    ScopedCutDeviceDouble device(script);
    dgt::CuttingOptions().ActualDevice = 0;
    OpenPage();
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Gamma"}), svtest::ListBoxLines(List()));
    // ChooseVCD was set to 1 in SetUp, which is the checked state with the caption "Manual".
    EXPECT_TRUE(Checked(4506));
    EXPECT_EQ("Manual", svtest::WindowText(GetDlgItem(page, 4506)));

    // Beta's number 2 equals RightVCD, so its line shows the right table. Alpha's number 1 equals
    // neither assignment, so it shows as unused.
    Select("Beta");
    EXPECT_TRUE(Checked(IDC_DEVOPT_RIGHT));
    EXPECT_FALSE(Checked(IDC_DEVOPT_LEFT));
    Select("Alpha");
    EXPECT_TRUE(Checked(IDC_DEVOPT_UNUSED));

    // Device 1 goes: the right table still names Beta (2), the left one Gamma (3).
    Click(1018);
    EXPECT_TRUE(Called("RemoveVCD 1"));
    EXPECT_EQ((std::vector<std::string>{"Beta", "Gamma"}), svtest::ListBoxLines(List()));
    // Beta has moved from index 1 to 0 and Gamma from 2 to 1, while their numbers are still 2 and
    // 3. The boxes must follow the numbers.
    Select("Beta");
    EXPECT_TRUE(Checked(IDC_DEVOPT_RIGHT));
    Select("Gamma");
    EXPECT_TRUE(Checked(IDC_DEVOPT_LEFT));
    // Deleting the left table's device clears its assignment.
    Click(1018);
    EXPECT_TRUE(Called("RemoveVCD 3"));
    Select("Beta");
    // BM_CLICK toggles the box and notifies the page as a user's click does. Right was checked for
    // Beta, so this click leaves the right table without a device, and the next one gives device 2
    // to the left table, which lost Gamma.
    SendMessageA(GetDlgItem(page, IDC_DEVOPT_RIGHT), BM_CLICK, 0, 0);  // unchecked: no right device
    EXPECT_FALSE(Checked(IDC_DEVOPT_RIGHT));
    SendMessageA(GetDlgItem(page, IDC_DEVOPT_LEFT), BM_CLICK, 0, 0);
    EXPECT_TRUE(Checked(IDC_DEVOPT_LEFT));
    SendMessageA(GetDlgItem(page, 4506), BM_CLICK, 0, 0);
    EXPECT_EQ("Automatic", svtest::WindowText(GetDlgItem(page, 4506)));
    svtest::SaveScreenshot("DgtDevicePage");

    // Apply carries the page's state over: right 2 becomes 0, left 3 becomes 2, and ChooseVCD 1
    // becomes 0.
    EXPECT_EQ(PSNRET_NOERROR, Notify(PSN_APPLY));
    EXPECT_EQ(0, s->options->system.RightVCD);
    EXPECT_EQ(2, s->options->system.LeftVCD);
    EXPECT_EQ(0, s->options->system.ChooseVCD);
    // A fresh object loaded from the store shows that Apply also saved the values, and did not
    // just change the session in memory.
    dgt::System stored;
    stored.Load(nullptr, nullptr, 0);
    EXPECT_EQ(0, stored.RightVCD);
    EXPECT_EQ(2, stored.LeftVCD);
    EXPECT_EQ(0, stored.ChooseVCD);
}

TEST_F(Devices, RenameAddAndARunningJob)
{
    ScopedCutDeviceDouble device(script);
    OpenPage();
    Select("Beta");
    const std::string seventy(70, 'x');
    std::string proposed;
    // The callback notes the proposed name before it overwrites it with 70 characters, of which 64
    // must arrive at the interface.
    svtest::DialogAnswerer rename("New name", [&](HWND d) {
        proposed = svtest::WindowText(GetDlgItem(d, 1038));
        SetDlgItemTextA(d, 1038, seventy.c_str());
        svtest::ClickDialogButton(d, IDOK);
    });
    Click(1020);
    EXPECT_TRUE(rename.Answered());
    EXPECT_EQ("Beta", proposed) << "Rename proposes the current name";
    EXPECT_TRUE(Called("RenameVCD 2 " + std::string(64, 'x'))) << "a new name is kept to 64 characters";
    // Beta was the selected line, and its number 2 is now the actual device.
    EXPECT_EQ(2, dgt::CuttingOptions().ActualDevice);

    svtest::DialogAnswerer add("New name", [&](HWND d) {
        proposed = svtest::WindowText(GetDlgItem(d, 1038));
        SetDlgItemTextA(d, 1038, "Cutter 4");
        svtest::ClickDialogButton(d, IDOK);
    });
    Click(1017);
    EXPECT_EQ("New device", proposed);
    EXPECT_TRUE(Called("NewVCD Cutter 4"));
    EXPECT_TRUE(Called("SelectVCD 7"));

    // A cutting job is open: Edit and Delete are refused.
    s->cutting = new Cutclass;
    s->cutting->closed = 0;
    // The log is emptied so that the checks below see just the calls made from here on.
    script.calls.clear();
    // Edit and Delete are clicked one after the other, so this answerer may take two boxes instead
    // of one.
    svtest::DialogAnswerer running("Device Error ...", [](HWND d) { svtest::ClickDialogButton(d, IDOK); }, 10000, 2);
    Click(1015);
    Click(1018);
    EXPECT_TRUE(running.Answered());
    EXPECT_FALSE(Called("Options 2 1"));
    EXPECT_FALSE(Called("RemoveVCD 2"));
    // The job object stays and just its flag changes. The same click on Edit now gets through, so
    // the refusal hangs on closed and not on the pointer being set.
    s->cutting->closed = 1;
    Click(1015);
    EXPECT_TRUE(Called("Options 2 1"));
}

TEST_F(Devices, EndCutAnswersByButton)
{
    struct Row {
        int button;
        INT_PTR answer;
    };
    // These numbers are buttons of the question asked by AskEndCut; the device page uses the same
    // ones for Edit, Add and Delete. Cancel must give 0, apart from the answers 1 to 3.
    for (const Row& r : {Row{1015, 1}, Row{1017, 2}, Row{1018, 3}, Row{IDCANCEL, 0}}) {
        svtest::DialogAnswerer q("Manual Digitizing", [&](HWND d) { svtest::ClickDialogButton(d, r.button); });
        EXPECT_EQ(r.answer, dgt::AskEndCut(owner, owner)) << r.button;
        EXPECT_TRUE(q.Answered());
    }
}

namespace {

// Three devices of the real cutting interface, numbers 1 to 3, each writing to a file.
void DefineThreeDevices()
{
    // Removes what an earlier run may have left, so that the list holds exactly the devices
    // written below.
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    const char* names[] = {"Alpha", "Beta", "Gamma"};
    // One entry for each device number, indexed by the number itself: entries 1 to 3 are set to 1,
    // and entry 0 stays 0. The highest index is 99, so neither 0 nor 100 can be the number of a
    // listed device.
    int32_t access[100] = {};
    for (int n = 1; n <= 3; ++n) {
        const std::string key = "VCD\\VCD" + std::to_string(n);
        cutrig::SetDword(key, "TypDriver", 0x1000);
        cutrig::SetText(key, "NameVCD", names[n - 1]);
        cutrig::SetDword(key, "LastWorkJob", DWORD(-2));
        cutrig::SetDword(key + "\\out", "method", 9);
        cutrig::SetText(key + "\\out", "OutFile", svtest::TempDir() + "dgt_devices_" + std::to_string(n) + ".plt");
        access[n] = 1;
    }
    // Written as one binary value of 100 entries of 4 bytes, 400 bytes in total. The count in
    // numVCD has to agree with the three entries set.
    cutrig::SetValue("VCD", "AccessVCD", REG_BINARY, access, sizeof access);
    cutrig::SetDword("VCD", "numVCD", 3);
    cutrig::SetDword("VCD", "Version", 30300);
}

// The file dialog of Export and Import, answered with a path.
void AnswerFile(HWND d, const std::string& path)
{
    // Depending on its style, the system's file dialog has its name box under one of two ids, a
    // combo box or a plain edit control. Both are set; for an id the dialog does not have, the
    // call simply fails.
    SetDlgItemTextA(d, 0x47c, path.c_str());  // the file name box
    SetDlgItemTextA(d, 0x480, path.c_str());
    svtest::ClickDialogButton(d, IDOK);
}


std::string Escaped(const std::string& s)
{
    std::string out;
    for (char ch : s)
        out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return out;
}

}  // namespace

TEST_F(Devices, TheRealInterfaceExportsAndImportsTheDeviceList)
{
    // No scripted double is set up in this test, so the page works on the registry through the
    // real interface. The devices must be there before the page opens.
    DefineThreeDevices();
    dgt::CuttingOptions().ActualDevice = 0;
    OpenPage();
    const std::vector<std::string> all{"Alpha", "Beta", "Gamma"};
    ASSERT_EQ(all, svtest::ListBoxLines(List()));
    svtest::SaveScreenshot("DgtDevicePageReal");

    // Export all, then device 2 alone.
    const std::string fileAll = svtest::TempDir() + "DGT_ALL.REG", fileOne = svtest::TempDir() + "DGT_ONE.REG";
    DeleteFileA(fileAll.c_str());
    DeleteFileA(fileOne.c_str());
    Select("Beta");
    {
        // Export opens a file dialog and a question, so two answerers wait side by side, told
        // apart by title. Yes exports the whole list. Inside this block the name all means the
        // answerer and hides the vector.
        svtest::DialogAnswerer file("Open", [&](HWND d) { AnswerFile(d, fileAll); });
        svtest::DialogAnswerer all("Manual Digitizing", [](HWND d) { svtest::ClickDialogButton(d, IDYES); });
        Click(1019);
        EXPECT_TRUE(file.Answered());
        EXPECT_TRUE(all.Answered());
    }
    {
        svtest::DialogAnswerer file("Open", [&](HWND d) { AnswerFile(d, fileOne); });
        // No exports the selected device alone. That is Beta, still selected from before the first
        // export.
        svtest::DialogAnswerer one("Manual Digitizing", [](HWND d) { svtest::ClickDialogButton(d, IDNO); });
        Click(1019);
    }
    const std::string textAll = svtest::ReadFileBytes(fileAll), textOne = svtest::ReadFileBytes(fileOne);
    EXPECT_NE(std::string::npos, textAll.find("Gamma"));
    EXPECT_NE(std::string::npos, textOne.find("Beta"));
    EXPECT_EQ(std::string::npos, textOne.find("Gamma")) << "only the selected device";

    // Device 1 goes (the page asks nothing); the import of the file brings the list back.
    Select("Alpha");
    Click(1018);
    EXPECT_EQ((std::vector<std::string>{"Beta", "Gamma"}), svtest::ListBoxLines(List()));
    {
        svtest::DialogAnswerer file("Open", [&](HWND d) { AnswerFile(d, fileAll); });
        svtest::DialogAnswerer yes("Manual Digitizing", [](HWND d) { svtest::ClickDialogButton(d, IDYES); });
        Click(1021);
        EXPECT_TRUE(yes.Answered());
    }
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(all, svtest::ListBoxLines(List()));

    // A file that writes outside the interface's own key is refused as a whole.
    const std::string outside = svtest::TempDir() + "DGT_OUT.REG";
    ASSERT_TRUE(svtest::WriteFileBytes(outside, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\OmbrelTest99Out]\r\n"
                                                "\"x\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Ombrel\\Sarvel\\DerOda"
                                                "\\VCD\\VCD9]\r\n\"NameVCD\"=\"Intruder\"\r\n"));
    std::string refusal;
    {
        svtest::DialogAnswerer file("Open", [&](HWND d) { AnswerFile(d, outside); });
        // The question, then the refusal with its reason.
        svtest::DialogAnswerer yes("Manual Digitizing", [&](HWND d) {
            // Both boxes carry the same title. The one with a Yes button is the question; the
            // other is the message, whose text is kept.
            if (GetDlgItem(d, IDYES)) {
                svtest::ClickDialogButton(d, IDYES);
                return;
            }
            refusal = cutrig::BoxText(d);
            svtest::ClickDialogButton(d, IDOK);
        }, 10000, 2);
        Click(1021);
        EXPECT_TRUE(yes.Answered());
    }
    EXPECT_NE(std::string::npos, refusal.find("line 3: key outside the allowed key")) << refusal;
    HKEY key = nullptr;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\OmbrelTest99Out", 0, KEY_READ, &key));
    // The key is open just if the check above failed, and is then closed so that the handle does
    // not leak.
    if (key)
        RegCloseKey(key);
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(all, svtest::ListBoxLines(List())) << "nothing of the file was written";

    // Device 1 deleted again: the choice still finds the last device, Gamma (3), by its number.
    Select("Alpha");
    Click(1018);
    // Two lines are left and Gamma is at index 1, as in the scripted test, but here the numbers
    // come from the registry.
    dgt::CuttingOptions().ActualDevice = 3;
    std::string shown;
    svtest::DialogAnswerer pick("Device", Pick(&shown, "DgtChooseDevice"));
    int32_t number = 0;
    // The caller may pass null for the name when it just wants the number.
    EXPECT_EQ(3, dgt::ChooseDevice(owner, s, nullptr, &number));
    EXPECT_EQ("Gamma", shown);
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
}

// A device file that points a device's cutter loader at a folder outside the installation,
// imported with the page's Import button: the operator is told that it was refused and why,
// and nothing of it is written. A device that already names such a folder says why at connect.
TEST_F(Devices, ARefusedDeviceFileSaysWhyAtImportAndAtConnect)
{
    DefineThreeDevices();
    dgt::CuttingOptions().ActualDevice = 0;
    OpenPageInSheet();
    // The ASSERTs in OpenPageInSheet end that function alone; this stops the test when it could
    // not open the page.
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> all{"Alpha", "Beta", "Gamma"};
    ASSERT_EQ(all, svtest::ListBoxLines(List()));
    // A loader library planted outside the installation.
    const std::string planted = svtest::TempDir() + "\\planted\\";
    CreateDirectoryA(planted.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((GetProgramFolder() + "wjloader\\full\\WJLoader.dll").c_str(), (planted + "WJLoader.dll").c_str(),
                          FALSE));
    const std::string marker = planted + "WJLoader.attached";
    // Removed beforehand, so that a marker from an earlier run cannot be mistaken for this one.
    // The check at the end takes its absence as proof that the library did not run.
    DeleteFileA(marker.c_str());
    const std::string file = svtest::TempDir() + "\\HOSTILE.REG";
    ASSERT_TRUE(svtest::WriteFileBytes(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + std::string(cutrig::DerOdaKey) +
                                                 "\\VCD\\VCD9]\r\n\"NameVCD\"=\"Intruder\"\r\n\r\n"
                                                 "[HKEY_CURRENT_USER\\" + cutrig::DerOdaKey + "\\VCD\\VCD9\\out]\r\n"
                                                 "\"method\"=dword:00000011\r\n\"pathExtendCutterDriver\"=\"" +
                                                 Escaped(planted) + "\"\r\n"));
    std::string refusal;
    int boxes = 0;
    {
        svtest::DialogAnswerer open("Open", [&](HWND d) { AnswerFile(d, file); });
        // The question, then the refusal, both under the station's title.
        svtest::DialogAnswerer station("Manual Digitizing", [&](HWND d) {
            ++boxes;
            if (GetDlgItem(d, IDYES)) {
                svtest::ClickDialogButton(d, IDYES);
                return;
            }
            refusal = cutrig::BoxText(d);
            svtest::SaveScreenshot("DgtImportRefused");
            svtest::ClickDialogButton(d, IDOK);
        }, 20000, 2);
        ClickImport();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(open.Answered());
        EXPECT_TRUE(station.Answered());
    }
    EXPECT_EQ(2, boxes) << "the question and the refusal";
    EXPECT_NE(std::string::npos, refusal.find("The device file was not imported")) << refusal;
    EXPECT_NE(std::string::npos, refusal.find("line 8: \"pathExtendCutterDriver\" refused")) << refusal;
    EXPECT_NE(std::string::npos, refusal.find("outside the install folder")) << refusal;
    HKEY key = nullptr;
    // The section for VCD9 comes before the refused line and has nothing wrong in itself. Its key
    // must be missing all the same, so the file is checked to the end before anything is written.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(cutrig::DerOdaKey) + "\\VCD\\VCD9").c_str(), 0,
                                           KEY_READ, &key))
        << "nothing of the file was written";
    if (key)
        RegCloseKey(key);
    Notify(PSN_SETACTIVE);
    EXPECT_EQ(all, svtest::ListBoxLines(List()));

    // Device 2 named that folder before such files were refused: the connect fails with
    // "Cutting DLL not loaded" and says why; the planted library never runs.
    cutrig::SetDword("VCD\\VCD2", "TypDriver", 0x7001);
    cutrig::SetDword("VCD\\VCD2\\out", "method", 17);
    cutrig::SetText("VCD\\VCD2\\out", "pathExtendCutterDriver", planted);
    std::string stray;
    // Without a title this answerer takes whatever dialog appears. It keeps the caption and
    // cancels, so an unexpected question shows up as a failed check instead of blocking the
    // connect.
    svtest::DialogAnswerer none(nullptr, [&](HWND box) {
        stray = svtest::WindowText(box);
        svtest::ClickDialogButton(box, IDCANCEL);
    }, 30000);
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(MTH_Units::MM);
    ASSERT_TRUE(d);
    ASSERT_EQ(2, d->SelectVCD(2));
    d->SetWMode(0);
    d->NoCalibrateFn();
    // Initialising must still succeed with the refused folder; the failure is expected at the
    // connect.
    ASSERT_TRUE(d->InitDriver()) << d->GetErrorText();
    d->SetUsePreview(0);
    // A result below 1 means that the connect failed.
    EXPECT_GT(1, d->ConnectDriver(owner, 1));
    EXPECT_EQ("", stray) << "the connect asked something";
    EXPECT_EQ(32, d->GetError());
    const std::string text = d->GetErrorText();
    // Position 0 means that the message begins with the general text for error 32; the reason
    // about the folder follows it.
    EXPECT_EQ(0u, text.find(d->GetErrorTextOf(32))) << text;
    EXPECT_NE(std::string::npos, text.find("the folder lies outside the install folder")) << text;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(marker.c_str())) << "the planted library ran";
    // The device is released before the registry keys it was set up from are removed.
    d.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
}

// A device file as another station exports one device ("No - only selected VCD": the device's
// keys alone), with its number changed, imported with the page's Import button: a device the
// list holds is shown with what the file gave it; a free number is written and named, with how
// it comes into use; a number no list holds is refused in words, and nothing of it is written.
TEST_F(Devices, EveryImportedDeviceIsListedOrNamed)
{
    DefineThreeDevices();
    dgt::CuttingOptions().ActualDevice = 0;
    OpenPageInSheet();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ((std::vector<std::string>{"Alpha", "Beta", "Gamma"}), svtest::ListBoxLines(List()));
    // Device 2 exported alone, as the other station's file.
    const std::string exported = svtest::TempDir() + "\\ONE.REG";
    {
        // The block ends the life of this device before the page imports anything.
        std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(MTH_Units::MM);
        ASSERT_TRUE(d);
        ASSERT_EQ(1, d->ExportVCD(2, exported.c_str()));
    }
    const std::string one = svtest::ReadFileBytes(exported);
    // The file must have the section that the renumbering below rewrites. It must not have
    // AccessVCD, the table of numbers in use, or the import could change the list itself.
    ASSERT_NE(std::string::npos, one.find("\\VCD\\VCD2]"));
    ASSERT_EQ(std::string::npos, one.find("AccessVCD"));
    // 99 characters, more than the 64 that Rename keeps, to see that the message still gives the
    // name in full.
    const std::string longName(99, 'L');
    // Three devices exist, so the next Add takes 4, and number 9 is reached by adding 4, 5, 6, 7,
    // 8 and 9: the sixth device. The words may be null just for a listed device, because for the
    // others they are searched for in the message.
    std::vector<cutrig::ImportedDeviceCase> cases = {
        {"3", "Gamma from the other station", true, nullptr, true, "VCD\\VCD"},
        {"4", "Delta", false, "the next device added (Add) takes number 4", true, "VCD\\VCD"},
        {"9", longName, false, "so number 9 comes into use\n    with the 6th device added", true, "VCD\\VCD"},
        {"100", "Hundred", false, "device VCD100 refused: no device list holds it", false, "VCD\\VCD"},
        {"0", "Zero", false, "device VCD0 refused: no device list holds it", false, "VCD\\VCD"},
    };
    for (const cutrig::ImportedDeviceCase& c : cutrig::DeviceKeysInAnotherCase())
        cases.push_back(c);
    // The registry is not reset between the cases, so each finds what the earlier ones wrote.
    // Numbers 4 and 9 stay unlisted after their import, which is why the count for 9 still starts
    // from three devices.
    for (const cutrig::ImportedDeviceCase& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.number);
        const std::string text = cutrig::RenumberedDeviceFile(one, 2, "Beta", c.number, c.name, c.keys);
        // Makes sure that the new name really got into the text; otherwise the case would import
        // Beta unchanged and prove nothing.
        ASSERT_NE(std::string::npos, text.find("\"" + c.name + "\""));
        const std::string file = svtest::TempDir() + "\\VCD" + c.number + ".REG";
        ASSERT_TRUE(svtest::WriteFileBytes(file, text));
        std::vector<std::string> told;
        {
            svtest::DialogAnswerer open("Open", [&](HWND d) { AnswerFile(d, file); });
            // The question, then what the import tells, both under the station's title.
            svtest::DialogAnswerer station("Manual Digitizing", [&](HWND d) {
                if (GetDlgItem(d, IDYES)) {
                    svtest::ClickDialogButton(d, IDYES);
                    return;
                }
                told.push_back(cutrig::BoxText(d));
                if (!c.listed && c.written)
                    svtest::SaveScreenshot("DgtImportNotInUse");
                svtest::ClickDialogButton(d, IDOK);
            }, 20000, 2);
            ClickImport();
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_TRUE(open.Answered());
            EXPECT_TRUE(station.Answered());
        }
        Notify(PSN_SETACTIVE);
        const std::vector<std::string> lines = svtest::ListBoxLines(List());
        const bool listed = std::find(lines.begin(), lines.end(), c.name) != lines.end();
        EXPECT_EQ(c.listed, listed);
        if (c.listed) {
            // The text after << is built just when the check fails, that is when told has an
            // entry, so told[0] is not read from an empty vector.
            EXPECT_TRUE(told.empty()) << told[0];
        } else {
            ASSERT_EQ(1u, told.size()) << "the operator is told nothing of the device";
            EXPECT_NE(std::string::npos, told[0].find(c.words)) << told[0];
            if (c.written) {
                // The message must name the device by number and name, as in VCD4 "Delta": with a
                // line break after the colon.
                EXPECT_NE(std::string::npos, told[0].find("VCD" + std::string(c.number) + " \"" + c.name + "\":\n"))
                    << told[0];
            }
        }
        HKEY key = nullptr;
        // Asks the registry and not the list: 4 and 9 are written although the list does not show
        // them, while 0 and 100 must leave no key.
        const bool there = RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(cutrig::DerOdaKey) + "\\VCD\\VCD" + c.number).c_str(),
                                         0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key)
            RegCloseKey(key);
        EXPECT_EQ(c.written, there);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
}
