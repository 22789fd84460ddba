// The windows of a running cut closed in the real program: the order manager started on the demo
// workspace, the nesting station loaded, a piece put down and cut through the cutting interface
// to the serial rig on COM7, whose cutter then stops taking bytes (XOFF under the port's Xon/Xoff
// handshake, its reading held). While the cut is held, the nest window or the order manager is
// closed: nothing of the station runs on, the program ends when its main window has gone, and
// the next start offers the nest the cut was made from. A program killed at the end of a complete
// cut comes back from the crash nest with its piece cut.
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/PtyRig.h"
#include "tests/system/SystemSteps.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <chrono>
#include <functional>
#include <map>
#include <vector>
#include <cstdio>
#include <string>

namespace {

using systest::BinFolder;
using systest::Settle;
using systest::WaitFor;
using systest::WaitWindow;
using systest::WindowOf;
using systest::WindowsOf;

const char* const kWorkspace = "C:\\SvCutClose";
const char* const kProgram = "C:\\SvCutClose\\program";
const char* const kOrder = "C:\\SvCutClose\\orders\\Demo.ord";
const char* const kDemoPassword = "cutclose-demo-1";
const std::initializer_list<int> kNestingModule = {4, 0};  // Nesting > Nesting module
const char* const kDeviceOut = "Software\\Ombrel\\Sarvel\\DerOda\\VCD\\VCD1\\out";
// What the station says when F9 finds only pieces that are cut already, in its own message box
// (whose text control is 59999).
const char* const kCutAgain = "The pieces on the table are cut already.";
const int kStationBoxText = 59999;

void Shot(const std::string& name)
{
    svtest::SaveScreenshot("cutclose_" + name);
}

// The demo device led to COM7 (or back to its file) with the Xon/Xoff handshake.
bool DeviceOnCom7(bool on)
{
    HKEY out;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDeviceOut, 0, KEY_ALL_ACCESS, &out) != ERROR_SUCCESS)
        return false;
    const DWORD method = on ? 7 : 9, xonXoff = 0;
    RegSetValueExA(out, "method", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&method), sizeof method);
    if (on)
        RegSetValueExA(out, "Protocol type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&xonXoff), sizeof xonXoff);
    RegCloseKey(out);
    return true;
}

// The answers the program asks for on its way out: No to every question (nothing saved), OK to
// every notice. True once the process has ended within ms.
bool EndsAnsweringNo(const PROCESS_INFORMATION& program, DWORD ms, std::string& asked)
{
    const DWORD pid = program.dwProcessId;
    return WaitFor([&] {
        if (WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0)
            return true;
        HWND box = WindowOf(pid, "#32770", nullptr, [&](HWND w) {
            return !GetPropA(w, "cutclose answered") && (GetDlgItem(w, IDNO) || GetDlgItem(w, IDOK));
        });
        if (box) {
            SetPropA(box, "cutclose answered", HANDLE(1));
            asked += svtest::WindowText(box) + ": " + svtest::WindowText(GetDlgItem(box, 0xFFFF)) + "|";
            systest::ClickButton(box, GetDlgItem(box, IDNO) ? IDNO : IDOK);
        }
        return false;
    }, ms);
}

class CutClose : public ::testing::Test {
protected:
    PROCESS_INFORMATION program{};
    HWND main = nullptr;
    HWND nest = nullptr;
    HWND cutting = nullptr;

    static void SetUpTestSuite()
    {
        systest::ClearInstallation(kWorkspace);
        CreateDirectoryA(kWorkspace, nullptr);
        systest::InstallProgram(BinFolder(), kProgram, "install-cutclose");
        const std::string command = "\"" + BinFolder() + "SvDemoWorkspace.exe\" " + kWorkspace + " " + kProgram;
        ASSERT_EQ(0u, svtest::RunWithInput(command, kDemoPassword));
    }

    static void TearDownTestSuite() { systest::ClearInstallation(kWorkspace); }

    void SetUp() override
    {
        // The rig's record is there (its process files are not asked for: a name that begins with
        // the port's opens the port itself).
        SV_REQUIRE_RIG(GetFileAttributesA(sv::pty::RecordPath("COM7").c_str()) != INVALID_FILE_ATTRIBUTES, "COM7");
        DeleteCrashNests();
    }

    void TearDown() override
    {
        sv::pty::Hold("COM7", false);
        sv::pty::XoffAfter("COM7", 0, false);
        systest::EndProgram(program);
        DeviceOnCom7(false);
        DeleteCrashNests();
    }

    // The nest of a held cut stays behind as the station's crash copy: each test starts clean.
    static void DeleteCrashNests()
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        for (const char* name : {"Tmp_Save_Cut.HNS", "Tmp_Save_Cut_R.HNS"})
            DeleteFileA((std::string(temp) + name).c_str());
    }

    DWORD Pid() const { return program.dwProcessId; }

    // A message box of the station that says text (null when none comes).
    HWND StationQuestion(const char* text)
    {
        HWND box = nullptr;
        WaitFor([&] {
            box = WindowOf(Pid(), "#32770", "Sarvel Nesting", [text](HWND w) {
                return svtest::WindowText(GetDlgItem(w, kStationBoxText)).find(text) != std::string::npos;
            });
            return box != nullptr;
        }, 15000);
        return box;
    }

    // The order manager on the demo order, its nesting station opened and settled in front.
    void OpenStation()
    {
        main = systest::StartLoggedIn(kProgram, kOrder, "DEMO", kDemoPassword, program);
        ASSERT_NE(nullptr, main) << "the program did not come up logged in";
        std::string why;
        ASSERT_TRUE(systest::ChooseMenu(main, kNestingModule, &why)) << why;
        ASSERT_NO_FATAL_FAILURE(StationSettles());
    }

    // The nest window comes up and the station settles in front.
    void StationSettles()
    {
        nest = WaitWindow(Pid(), "TICPROCDLL", nullptr, 60000);
        ASSERT_NE(nullptr, nest) << "no nest window";
        std::string why;
        HWND settled = systest::SettledNest(Pid(), nest, &why);
        ASSERT_NE(nullptr, settled) << "the station did not settle: " << why << "\n" << WindowsOf(Pid());
        nest = settled;
        Settle(nest);
    }

    // The program started again, as far as its offer of the crash nest.
    void StartAgainToTheOffer(const std::string& shot, HWND& offer)
    {
        systest::EndProgram(program);
        // The offer follows the greeting at once and holds the main window.
        main = systest::StartLoggedIn(kProgram, nullptr, "DEMO", kDemoPassword, program, "Detect crash nesting file");
        ASSERT_NE(nullptr, main) << "the second start did not come up";
        offer = systest::WaitMessageBox(Pid(), "Detect crash nesting file");
        Shot(shot);
        ASSERT_NE(nullptr, offer) << "the crash nest is not offered; the windows of the program:\n" << WindowsOf(Pid());
    }

    // F11's piece menu, its first cell's piece put down on the hide.
    void PutPieceDown(const std::string& shots)
    {
        ASSERT_TRUE(systest::NestInFront(nest)) << "the nest window does not come to the front";
        HWND menu = nullptr;
        // The station takes F11 only once the menu may open (its toolbar button is off before).
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            if (attempt > 0)
                std::printf("cutclose: F11 opened no piece menu, pressing it again\n");
            svtest::InputKey(VK_F11);
            WaitFor([&] { return (menu = systest::PieceMenuOf(Pid(), nest)) != nullptr; }, 15000);
        }
        ASSERT_NE(nullptr, menu) << "no piece menu; the windows of the program:\n" << WindowsOf(Pid());
        Settle(menu);
        // The menu fills itself after it is shown: its size list and its first cell are waited for.
        HWND cell = nullptr, sizes = nullptr;
        const bool filled = WaitFor([&] {
            sizes = FindWindowExA(menu, nullptr, "LISTBOX", nullptr);
            cell = GetDlgItem(menu, 1001);
            return sizes && SendMessageA(sizes, LB_GETCOUNT, 0, 0) > 0 && cell && IsWindowVisible(cell);
        }, 15000);
        if (!filled)
            Shot(shots + "_empty_piece_menu");
        ASSERT_TRUE(filled) << "the piece menu shows no piece";
        Shot(shots + "_piece_menu");
        const POINT first = systest::ScreenOf(nest, 260, 430), there = systest::ScreenOf(nest, 300, 460);
        const svtest::Bitmap empty = systest::Around(there, systest::kAround);
        ASSERT_TRUE(systest::PickFromCell(cell, nest, "cutclose_" + shots)) << "the first cell gave no piece";
        ASSERT_TRUE(systest::PutDown(nest, empty, first, there, 0, "cutclose_" + shots + "_no_piece_on_the_cursor"))
            << "the display shows no piece on the cursor";
        ASSERT_EQ(nullptr, WindowOf(Pid(), nullptr, "Overlapping")) << "the piece was not put down";
    }

    // F9, the demo device on COM7, Start. With xoff the cutter takes a few hundred bytes and then
    // no more. at0: the rig's record before the cut. again: the nest's pieces are cut already, and
    // the station's question whether to cut them again is answered Yes.
    void StartCut(bool xoff, size_t& at0, bool again = false)
    {
        ASSERT_TRUE(DeviceOnCom7(true));
        at0 = sv::pty::Record("COM7").size();
        if (xoff)
            sv::pty::XoffAfter("COM7", at0 + 300);
        ASSERT_TRUE(systest::NestInFront(nest));
        svtest::InputKey(VK_F9);
        if (again) {
            HWND asked = StationQuestion(kCutAgain);
            ASSERT_NE(nullptr, asked) << "F9 on cut pieces asks nothing; the windows of the program:\n"
                                      << WindowsOf(Pid());
            std::string why;
            ASSERT_TRUE(systest::ClickButton(asked, IDYES, &why)) << why;
        }
        HWND device = WaitWindow(Pid(), "#32770", "Device");
        ASSERT_NE(nullptr, device) << "F9 gave no device choice";
        std::string why;
        ASSERT_TRUE(systest::WaitInFront(device, 10000, &why)) << "the device choice is not in sight: " << why;
        ASSERT_TRUE(systest::ClickListItem(GetDlgItem(device, 1004), 0)) << "the first device was not chosen";
        ASSERT_TRUE(systest::ClickButton(device, IDOK, &why)) << why;
        cutting = WaitWindow(Pid(), "#32770", "Cutting");
        ASSERT_NE(nullptr, cutting) << "no cutting dialog";
        ASSERT_TRUE(systest::ClickButton(cutting, 1044, &why)) << why;
    }

    // A piece put down and its cut started; the cutter takes a few hundred bytes and then no
    // more: the cut is held.
    void HeldCut(const std::string& shots)
    {
        ASSERT_NO_FATAL_FAILURE(PutPieceDown(shots));
        ASSERT_NO_FATAL_FAILURE(HeldCutOfTheNest(shots));
    }

    // The nest's cut started and held (again: its pieces are cut already, see StartCut).
    void HeldCutOfTheNest(const std::string& shots, bool again = false)
    {
        size_t at0 = 0;
        ASSERT_NO_FATAL_FAILURE(StartCut(true, at0, again));
        ASSERT_TRUE(WaitFor([&] { return sv::pty::Record("COM7").size() >= at0 + 300; }, 30000))
            << "the cut did not go out";
        sv::pty::Hold("COM7", true);
        // Held: the run waits on the cutter and says so.
        std::string status;
        const bool held = WaitFor([&] {
            status = svtest::WindowText(GetDlgItem(cutting, 135));
            return status == "Timeout ..." || status == "Waiting for device ...";
        }, 30000);
        Shot(shots + "_held_cut");
        ASSERT_TRUE(held) << "the cut is not held: " << status;
        ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program.hProcess, 0));
    }

    // The process still runs a few clock ticks of the station later, its main window answers,
    // and nothing of the station is left.
    void StaysUpWithoutTheStation()
    {
        // The station's windows tick every second: three seconds would reach a clock left behind.
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program.hProcess, 3000)) << "the program ended (a fault)";
        DWORD_PTR r = 0;
        EXPECT_NE(0, SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r)) << "the main window does not answer";
        for (const char* cls : {"TICPROCDLL", "NEWMenuNest", "MenuNest2"})
            EXPECT_EQ(nullptr, systest::ProcessWindow(Pid(), [&](HWND w) { return systest::ClassOf(w) == cls; }))
                << "a window of the station is left: " << cls << "\n" << WindowsOf(Pid());
    }

    // The next start of the program offers the nest of the held cut, and ends when it is closed.
    void SecondStartOffersTheCrashNest()
    {
        DWORD code = 0;
        GetExitCodeProcess(program.hProcess, &code);
        EXPECT_EQ(0u, code) << "the program ended by a fault";
        HWND offer = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartAgainToTheOffer("second_start", offer));
        std::string why;
        ASSERT_TRUE(systest::ClickButton(offer, IDNO, &why)) << why;
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(offer) && IsWindowEnabled(main); }, 10000));
        ASSERT_TRUE(systest::CloseByKeys(main));
        std::string asked;
        EXPECT_TRUE(EndsAnsweringNo(program, 10000, asked)) << "the second start does not end; asked: " << asked;
    }
};

}  // namespace

// The nest window closed during the held cut: the cut is stopped, the station goes with every
// window of it, and the order manager stays up; closed in its turn, the program ends and the next
// start offers the nest. The close comes as the system's own (the window's close message, as a
// task list gives it): the station's own close commands refuse while pieces lie on the table.
TEST_F(CutClose, TheNestWindowClosedDuringAHeldCutLeavesTheOrderManagerUp)
{
    ASSERT_NO_FATAL_FAILURE(OpenStation());
    ASSERT_NO_FATAL_FAILURE(HeldCut("nest"));
    PostMessageA(nest, WM_CLOSE, 0, 0);
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] {
        return WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0 ||
               (IsWindowEnabled(main) &&
                !systest::ProcessWindow(Pid(), [](HWND w) { return systest::ClassOf(w) == "TICPROCDLL"; }));
    }, 20000)) << "the station does not go; the windows of the program:\n" << WindowsOf(Pid());
    std::printf("cutclose: the station went in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count());
    StaysUpWithoutTheStation();
    Shot("nest_closed");
    ASSERT_TRUE(systest::CloseByKeys(main));
    std::string asked;
    ASSERT_TRUE(EndsAnsweringNo(program, 10000, asked)) << "the program still runs 10 s after; asked: " << asked;
    SecondStartOffersTheCrashNest();
}

// The order manager closed during the held cut (from outside: its window is disabled while the
// station runs, as a task list or the session's end closes it): no process is left after 10 s,
// and the next start offers the nest.
TEST_F(CutClose, TheOrderManagerClosedDuringAHeldCutEndsTheProcess)
{
    ASSERT_NO_FATAL_FAILURE(OpenStation());
    ASSERT_NO_FATAL_FAILURE(HeldCut("main"));
    PostMessageA(main, WM_CLOSE, 0, 0);
    const auto closed = std::chrono::steady_clock::now();
    std::string asked;
    const bool ended = EndsAnsweringNo(program, 10000, asked);
    if (!ended)
        Shot("main_still_running");
    ASSERT_TRUE(ended) << "the program still runs 10 s after its main window was closed; asked: " << asked << "\n"
                       << WindowsOf(Pid());
    std::printf("cutclose: the program ended in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count());
    SecondStartOffersTheCrashNest();
}

namespace {

// The question the station asks once the cut's dialog is left by Exit ("Pieces are cut." and
// its buttons), null when none comes.
HWND EndQuestionAfterExit(DWORD pid, HWND cutting)
{
    std::string why;
    if (!WaitFor([&] { return IsWindowEnabled(GetDlgItem(cutting, 1049)) != FALSE; }) ||
        !systest::ClickButton(cutting, 1049, &why))
        return nullptr;
    HWND question = nullptr;
    WaitFor([&] { return (question = WindowOf(pid, "#32770", "Sarvel Nest")) && GetDlgItem(question, 1015); });
    return question;
}

}  // namespace

// The program killed hard at the end question of a complete cut (the crash nest still there):
// the next start offers the nest, and the nest brought back knows its piece as cut. F9 on it
// says that the pieces are cut already and sends nothing unless the operator asks for the cut
// again (it used to send the whole cut a second time); asked for, the cut, stopped while the
// cutter holds it (the run waits the device's time-out for the pen up and says that the knife may
// still be down), ends with the question of a nest whose pieces are cut, not with
// "Only 0 of 1 pieces are cut." as for a piece never cut.
TEST_F(CutClose, ANestKilledAtTheEndQuestionOfACompleteCutComesBackWithItsPieceCut)
{
    ASSERT_NO_FATAL_FAILURE(OpenStation());
    ASSERT_NO_FATAL_FAILURE(PutPieceDown("kill"));
    size_t at0 = 0;
    ASSERT_NO_FATAL_FAILURE(StartCut(false, at0));
    std::string cut;
    const bool ended = WaitFor([&] {
        cut = sv::pty::Record("COM7").substr(at0);
        return cut.find("NR;") != std::string::npos;
    }, 120000);
    Shot("kill_cut");
    ASSERT_TRUE(ended) << "the cut did not reach its end on COM7: " << cut.size() << " bytes";
    HWND question = EndQuestionAfterExit(Pid(), cutting);
    Shot("kill_end_question");
    ASSERT_NE(nullptr, question) << "no question after the cut; the windows of the program:\n" << WindowsOf(Pid());
    std::string why;
    // Each question of the way is drawn where it lies, in front.
    EXPECT_TRUE(systest::WaitShows(question, 10000, &why)) << "the question after the cut: " << why;
    const std::string asked = svtest::WindowText(GetDlgItem(question, 1019));
    ASSERT_NE(std::string::npos, asked.find("Pieces are cut")) << asked;
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((std::string(temp) + "Tmp_Save_Cut.HNS").c_str()))
        << "no crash nest at the end question";
    // kill -9: nothing of the program runs on to tidy up.
    ASSERT_TRUE(TerminateProcess(program.hProcess, 9));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, 10000));

    HWND offer = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartAgainToTheOffer("kill_second_start", offer));
    EXPECT_TRUE(systest::WaitShows(offer, 10000, &why)) << "the offer of the crash nest: " << why;
    ASSERT_TRUE(systest::ClickButton(offer, IDYES, &why)) << why;
    ASSERT_NO_FATAL_FAILURE(StationSettles());
    Shot("kill_restored");

    // F9 on the restored nest: the station says its piece is cut, and No sends nothing.
    ASSERT_TRUE(DeviceOnCom7(true));
    const size_t before = sv::pty::Record("COM7").size();
    ASSERT_TRUE(systest::NestInFront(nest));
    svtest::InputKey(VK_F9);
    HWND cutAgain = StationQuestion(kCutAgain);
    Shot("kill_restored_f9");
    ASSERT_NE(nullptr, cutAgain) << "F9 on the cut piece asks nothing; the windows of the program:\n" << WindowsOf(Pid());
    EXPECT_NE(std::string::npos, svtest::WindowText(GetDlgItem(cutAgain, kStationBoxText)).find("Cut them again?"));
    EXPECT_TRUE(systest::WaitShows(cutAgain, 10000, &why)) << "the question to cut again: " << why;
    Shot("kill_restored_f9_shown");
    ASSERT_TRUE(systest::ClickButton(cutAgain, IDNO, &why)) << why;
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(cutAgain); }, 10000));
    // Nothing follows: no device choice, no cutting dialog, no byte to the cutter.
    EXPECT_FALSE(WaitFor([&] { return WindowOf(Pid(), "#32770", "Device") != nullptr; }, 2000))
        << "a device choice after No";
    EXPECT_EQ(nullptr, WindowOf(Pid(), "#32770", "Cutting"));
    EXPECT_EQ(before, sv::pty::Record("COM7").size()) << "bytes sent after No";

    // Asked for, the restored nest is cut again and stopped before its piece went out.
    ASSERT_NO_FATAL_FAILURE(HeldCutOfTheNest("kill_again", true));
    ASSERT_TRUE(systest::ClickButton(cutting, 1042, &why)) << why;
    // The cutter holds: the stopped run waits the device's time-out for the pen up, then says
    // that the knife may still be down.
    HWND knife = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (knife = WindowOf(Pid(), "#32770", "Cutting stopped")) != nullptr; }, 40000))
        << "no word of the knife; the windows of the program:\n" << WindowsOf(Pid());
    ASSERT_TRUE(systest::ClickButton(knife, IDOK, &why)) << why;
    question = EndQuestionAfterExit(Pid(), cutting);
    Shot("kill_again_end_question");
    ASSERT_NE(nullptr, question) << "no question after the stopped cut; the windows of the program:\n"
                                 << WindowsOf(Pid());
    const std::string again = svtest::WindowText(GetDlgItem(question, 1019));
    EXPECT_EQ(std::string::npos, again.find("Only")) << "the restored piece is not cut: " << again;
    EXPECT_NE(std::string::npos, again.find("Pieces are cut")) << again;
    ASSERT_TRUE(systest::ClickButton(question, 1015, &why)) << why;
}

namespace {

// The longest time a frame of the station lay over a table's Tools window on the display while it
// was watched: one row of the table below.
struct Flash {
    std::string row;
    svtest::Covering covered;
    size_t changes = 0;
};

const DWORD kFlashBound = 50;  // ms a frame may lie over its Tools window on the display

}  // namespace

// The Tools window stays above its frame on the display (an owned palette, which the display
// keeps in front only as long as the station lifts it there): each way the station comes up, or a
// table comes to the front, or the keyboard goes into the frame's own windows, is watched on the
// display's stacking order from before the step until a second after the station settles, and a
// frame may lie over the Tools window for no longer than a glance.
TEST_F(CutClose, TheToolsWindowStaysAboveItsFrameOnTheDisplay)
{
    std::vector<Flash> flashes;
    svtest::DisplayWatch watch;
    // Watches the display from before `step` until a second after `settled` has come; the Tools
    // window of `side` is then judged against the station's frames.
    auto row = [&](const std::string& name, const char* side, const std::function<void()>& step,
                   const std::function<bool()>& settled) {
        ASSERT_TRUE(watch.Start()) << name << ": the display's watch did not start";
        const DWORD began = GetTickCount();
        step();
        if (HasFatalFailure())
            return;
        std::string why;
        const bool came = settled();
        HWND tools = systest::ToolsOf(Pid(), side);
        const bool steady = tools && systest::StaysInFront(tools, 1000, 20000, &why);
        const DWORD until = GetTickCount() - began;
        const std::vector<svtest::DisplayMoment> moments = watch.Stop();
        Shot("flash_" + name);
        ASSERT_TRUE(came) << name << ": the station did not come up";
        ASSERT_TRUE(steady) << name << ": the Tools window of the " << side << " table is not in front: " << why;
        ASSERT_FALSE(moments.empty()) << name << ": the display's watch saw nothing";
        Flash f{name, svtest::LongestCovered(moments, svtest::DisplayWindowOf(tools), systest::FramesOnDisplay(Pid()), until),
                moments.size()};
        std::printf("flash: %-28s longest %4lu ms at %5lu ms (in front from %lu ms; %zu changes of the display; "
                    "the watch began at the tick %lu)\n",
                    name.c_str(), static_cast<unsigned long>(f.covered.longest), static_cast<unsigned long>(f.covered.at),
                    static_cast<unsigned long>(f.covered.since), f.changes, static_cast<unsigned long>(began));
        if (f.covered.longest > kFlashBound) {
            // The display's changes around the longest stretch: the program's windows in the
            // order the display stacks them, the front first (shown ones in capitals).
            std::map<unsigned long long, std::string> names;
            for (const char* table : {"Left", "Right"})
                if (HWND t = systest::ToolsOf(Pid(), table)) {
                    names[svtest::DisplayWindowOf(t)] = std::string(t == tools ? "TOOLS " : "Tools ") + table;
                    names[svtest::DisplayWindowOf(GetWindow(t, GW_OWNER))] = std::string("frame ") + table;
                }
            if (HWND om = systest::WindowOf(Pid(), "OrderManager"))
                names[svtest::DisplayWindowOf(om)] = "order manager";
            for (const svtest::DisplayMoment& m : moments) {
                if (m.at + 150 < f.covered.at || m.at > f.covered.at + f.covered.longest + 60)
                    continue;
                std::string line;
                for (const svtest::DisplayWindow& w : m.stack)
                    if (names.count(w.id))
                        line += (w.viewable ? " | " : " | (hidden) ") + names[w.id];
                std::printf("flash:   at %5lu:%s\n", static_cast<unsigned long>(m.at), line.c_str());
            }
        }
        flashes.push_back(f);
    };

    // The station opened from the order manager's menu: the second table hands over to the first.
    row("station start", "Left", [&] { ASSERT_NO_FATAL_FAILURE(OpenStation()); }, [&] { return nest != nullptr; });
    ASSERT_FALSE(HasFatalFailure());
    // The keyboard into a window of the frame: a click on the piece menu's size list, by the
    // system's input queue (SendInput) or through the X server (a real mouse's click).
    auto clickSizes = [&](bool real) {
        HWND menu = systest::PieceMenuOf(Pid(), nest);
        ASSERT_NE(nullptr, menu) << "no piece menu";
        HWND sizes = FindWindowExA(menu, nullptr, "LISTBOX", nullptr);
        ASSERT_NE(nullptr, sizes) << "no size list in the piece menu";
        if (real) {
            RECT r{};
            GetClientRect(sizes, &r);
            const POINT middle = systest::ScreenOf(sizes, r.right / 2, r.bottom / 2);
            ASSERT_TRUE(svtest::XInputClick(middle.x, middle.y)) << "the display took no click";
        } else {
            systest::InputClickMiddle(sizes);
        }
        ASSERT_TRUE(WaitFor([&] {
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            return GetGUIThreadInfo(GetWindowThreadProcessId(sizes, nullptr), &gui) && gui.hwndFocus == sizes;
        }, 10000))
            << "the size list did not take the keyboard";
    };
    row("focus into the piece menu", "Left", [&] { clickSizes(false); }, [] { return true; });
    ASSERT_FALSE(HasFatalFailure());
    // The other table brought to the front (F4), and back.
    row("the right table's start", "Right", [&] {
        ASSERT_TRUE(systest::NestInFront(nest));
        svtest::InputKey(VK_F4);
    }, [&] { return WaitFor([&] { HWND t = systest::ToolsOf(Pid(), "Right"); return t && IsWindowVisible(t); }, 20000); });
    ASSERT_FALSE(HasFatalFailure());
    row("the left table again", "Left", [&] {
        HWND right = systest::ToolsOf(Pid(), "Right");
        ASSERT_NE(nullptr, right);
        ASSERT_TRUE(systest::NestInFront(GetWindow(right, GW_OWNER)));
        svtest::InputKey(VK_F4);
    }, [&] { return WaitFor([&] { HWND t = systest::ToolsOf(Pid(), "Left"); return t && IsWindowVisible(t); }, 20000); });
    ASSERT_FALSE(HasFatalFailure());
    // A nest brought back after a crash: the program killed during a cut, started again, the
    // offer answered Yes.
    ASSERT_NO_FATAL_FAILURE(HeldCut("flash"));
    ASSERT_TRUE(TerminateProcess(program.hProcess, 9));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, 10000));
    sv::pty::Hold("COM7", false);
    HWND offer = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartAgainToTheOffer("flash_second_start", offer));
    row("a restored crash nest", "Left", [&] {
        std::string why;
        ASSERT_TRUE(systest::ClickButton(offer, IDYES, &why)) << why;
        ASSERT_NO_FATAL_FAILURE(StationSettles());
    }, [&] { return nest != nullptr; });
    ASSERT_FALSE(HasFatalFailure());
    // The same through the X server, as a real mouse and keyboard give it: the display's own
    // events reach the station by its display driver, not by the system's input queue.
    // The frame in front by a real click on its empty part below the table.
    auto realFront = [&](HWND frame) {
        RECT client{};
        GetClientRect(frame, &client);
        const POINT empty = systest::ScreenOf(frame, client.right / 2, client.bottom - 40);
        ASSERT_TRUE(svtest::XInputClick(empty.x, empty.y)) << "the display took no click";
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == frame; }, 10000)) << "the frame did not come to the front";
    };
    row("a real click into the size list", "Left", [&] { clickSizes(true); }, [] { return true; });
    ASSERT_FALSE(HasFatalFailure());
    row("a real click on the frame and Esc", "Left", [&] {
        ASSERT_NO_FATAL_FAILURE(realFront(nest));
        ASSERT_TRUE(svtest::XInputKey(VK_ESCAPE)) << "the display took no key";
    }, [] { return true; });
    ASSERT_FALSE(HasFatalFailure());
    for (const char* side : {"Right", "Left"}) {
        row(std::string("a real F4 to the ") + side + " table", side, [&] {
            HWND other = systest::ToolsOf(Pid(), std::string(side) == "Left" ? "Right" : "Left");
            ASSERT_NE(nullptr, other);
            ASSERT_NO_FATAL_FAILURE(realFront(GetWindow(other, GW_OWNER)));
            ASSERT_TRUE(svtest::XInputKey(VK_F4)) << "the display took no key";
        }, [&] { return WaitFor([&] { HWND t = systest::ToolsOf(Pid(), side); return t && IsWindowVisible(t); }, 20000); });
        ASSERT_FALSE(HasFatalFailure());
    }

    for (const Flash& f : flashes)
        EXPECT_LE(f.covered.longest, kFlashBound)
            << f.row << ": a frame lay over the Tools window on the display for " << f.covered.longest << " ms (from "
            << f.covered.at << " ms of the watch)";
}

namespace {

// A box of the program that says text (in its own text control or the system box's), null when
// none comes within ms.
HWND BoxSaying(DWORD pid, const char* text, DWORD ms = 15000)
{
    HWND box = nullptr;
    WaitFor([&] {
        box = WindowOf(pid, "#32770", nullptr, [text](HWND w) {
            for (int id : {kStationBoxText, 0xFFFF})
                if (HWND says = GetDlgItem(w, id); says && svtest::WindowText(says).find(text) != std::string::npos)
                    return true;
            return false;
        });
        return box != nullptr;
    }, ms);
    return box;
}

}  // namespace

// The boxes of a cut of pieces that lie over each other, each read on the screen where the
// operator meets it: the question when a piece is put down over another, F9's notice that a piece
// lying wholly on another is not cut, and, on the nest brought back after the program was killed
// at the end of that cut, F9's notice that the pieces marked cut are left out.
TEST_F(CutClose, TheBoxesOfACutOfPiecesOverEachOtherAreDrawnOnTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(OpenStation());
    ASSERT_NO_FATAL_FAILURE(PutPieceDown("boxes"));
    // The second copy of the piece from the menu, put down on the first: the station asks.
    HWND menu = systest::PieceMenuOf(Pid(), nest);
    ASSERT_NE(nullptr, menu) << "no piece menu";
    ASSERT_TRUE(systest::PickFromCell(GetDlgItem(menu, 1001), nest, "cutclose_boxes_second")) << "the first cell gave no piece";
    const POINT first = systest::ScreenOf(nest, 260, 430), there = systest::ScreenOf(nest, 300, 460);
    svtest::InputMouseMove(first.x, first.y);
    Settle(nest);
    svtest::InputMouseMove(there.x, there.y);
    Settle(nest);
    svtest::InputClick(there.x, there.y);
    std::string why;
    HWND overlap = WaitWindow(Pid(), "#32770", "Overlapping pieces!", 15000);
    Shot("boxes_overlapping");
    ASSERT_NE(nullptr, overlap) << "no question for the piece put down on the other; the windows of the program:\n"
                                << WindowsOf(Pid());
    EXPECT_TRUE(systest::WaitShows(overlap, 10000, &why)) << "the question for the overlapping piece: " << why;
    ASSERT_TRUE(systest::ClickButton(overlap, IDOK, &why)) << why;
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(overlap); }, 10000));

    // F9 and the device: the copy lies wholly on the first piece, and the station says it is not cut.
    ASSERT_TRUE(DeviceOnCom7(true));
    const size_t at0 = sv::pty::Record("COM7").size();
    ASSERT_TRUE(systest::NestInFront(nest));
    svtest::InputKey(VK_F9);
    HWND device = WaitWindow(Pid(), "#32770", "Device");
    ASSERT_NE(nullptr, device) << "F9 gave no device choice";
    ASSERT_TRUE(systest::WaitInFront(device, 10000, &why)) << "the device choice is not in sight: " << why;
    ASSERT_TRUE(systest::ClickListItem(GetDlgItem(device, 1004), 0)) << "the first device was not chosen";
    ASSERT_TRUE(systest::ClickButton(device, IDOK, &why)) << why;
    HWND wholly = BoxSaying(Pid(), "lie wholly on other pieces");
    Shot("boxes_wholly");
    ASSERT_NE(nullptr, wholly) << "F9 says nothing of the piece on the other; the windows of the program:\n"
                               << WindowsOf(Pid());
    EXPECT_TRUE(systest::WaitShows(wholly, 10000, &why)) << "the notice of the piece on the other: " << why;
    ASSERT_TRUE(systest::ClickButton(wholly, IDOK, &why)) << why;
    cutting = WaitWindow(Pid(), "#32770", "Cutting");
    ASSERT_NE(nullptr, cutting) << "no cutting dialog";
    ASSERT_TRUE(systest::ClickButton(cutting, 1044, &why)) << why;
    std::string cut;
    ASSERT_TRUE(WaitFor([&] {
        cut = sv::pty::Record("COM7").substr(at0);
        return cut.find("NR;") != std::string::npos;
    }, 120000)) << "the cut did not reach its end on COM7: " << cut.size() << " bytes";
    HWND question = EndQuestionAfterExit(Pid(), cutting);
    ASSERT_NE(nullptr, question) << "no question after the cut; the windows of the program:\n" << WindowsOf(Pid());
    // Killed at the question: the crash copy knows the first piece as cut, the other not.
    ASSERT_TRUE(TerminateProcess(program.hProcess, 9));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, 10000));
    HWND offer = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartAgainToTheOffer("boxes_second_start", offer));
    ASSERT_TRUE(systest::ClickButton(offer, IDYES, &why)) << why;
    ASSERT_NO_FATAL_FAILURE(StationSettles());
    ASSERT_TRUE(systest::NestInFront(nest));
    svtest::InputKey(VK_F9);
    HWND partly = BoxSaying(Pid(), "are marked cut: they are left out of this cut");
    Shot("boxes_partly_cut");
    ASSERT_NE(nullptr, partly) << "F9 on the partly cut nest says nothing; the windows of the program:\n"
                               << WindowsOf(Pid());
    EXPECT_NE(std::string::npos, svtest::WindowText(GetDlgItem(partly, kStationBoxText)).find("1 of the 2 pieces"));
    EXPECT_TRUE(systest::WaitShows(partly, 10000, &why)) << "the notice of the pieces marked cut: " << why;
    ASSERT_TRUE(systest::ClickButton(partly, IDOK, &why)) << why;
}

namespace {

// The visible drop-down menu of the process (the first found), null when none is open.
HWND DropDownOf(DWORD pid)
{
    return systest::ProcessWindow(pid, [](HWND w) { return systest::ClassOf(w) == "#32768" && IsWindowVisible(w); });
}

}  // namespace

// The nesting station opened from the order manager's menu by the mouse, time after time (the
// menu's title clicked, then its first item, the station settled and ended by Esc and OK): the
// program never ends by a fault of the display on the way. SV_NEST_MENU_OPENS sets how often
// (3 unless said).
TEST_F(CutClose, TheNestingMenuOpensTheStationTimeAfterTime)
{
    const char* said = getenv("SV_NEST_MENU_OPENS");
    const int opens = said && atoi(said) > 0 ? atoi(said) : 3;
    main = systest::StartLoggedIn(kProgram, kOrder, "DEMO", kDemoPassword, program);
    ASSERT_NE(nullptr, main) << "the program did not come up logged in";
    // Where the Nesting menu's title lies on the bar: its drop-down opens below it.
    std::string why;
    RECT frame{};
    GetWindowRect(main, &frame);
    const POINT caption{(frame.left + frame.right) / 2,
                        frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    HWND drop = nullptr;
    // On a loaded machine the keys may come before the window took the click: as an operator
    // would, the menu is opened again when nothing opened (at most three times).
    for (int attempt = 0; attempt < 3 && !drop; ++attempt) {
        ASSERT_TRUE(systest::FocusByClick(main, &caption));
        Settle(main);
        svtest::InputKey(VK_MENU);
        for (int i = 0; i < *kNestingModule.begin(); ++i)
            svtest::InputKey(VK_RIGHT);
        svtest::InputKey(VK_DOWN);
        if (!WaitFor([&] { return (drop = DropDownOf(Pid())) != nullptr; }, 10000)) {
            std::printf("cutclose: the Nesting menu did not open, opening it again\n");
            svtest::InputKey(VK_ESCAPE);
            svtest::InputKey(VK_ESCAPE);
        }
    }
    ASSERT_NE(nullptr, drop) << "the Nesting menu did not open";
    RECT menuRect{};
    GetWindowRect(drop, &menuRect);
    svtest::InputKey(VK_ESCAPE);
    svtest::InputKey(VK_ESCAPE);
    ASSERT_TRUE(WaitFor([&] { return DropDownOf(Pid()) == nullptr; }, 10000));
    const POINT title{menuRect.left + 12, menuRect.top - GetSystemMetrics(SM_CYMENU) / 2 - 1};
    const POINT item{menuRect.left + 30, menuRect.top + 12};
    for (int k = 0; k < opens; ++k) {
        SCOPED_TRACE("open " + std::to_string(k + 1) + " of " + std::to_string(opens));
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, 20000)) << "the main window stays disabled";
        drop = nullptr;
        for (int attempt = 0; attempt < 3 && !drop; ++attempt) {
            ASSERT_TRUE(systest::FocusByClick(main, &caption)) << "the main window does not take the focus";
            Settle(main);
            svtest::InputClick(title.x, title.y);
            if (!WaitFor([&] { return (drop = DropDownOf(Pid())) != nullptr; }, 10000))
                std::printf("cutclose: a click on the Nesting title opened no menu, clicking again\n");
        }
        ASSERT_NE(nullptr, drop) << "a click on the title opened no menu";
        ASSERT_TRUE(WaitFor([&] { return systest::Shows(drop, &why); }, 10000)) << "the menu is not drawn: " << why;
        svtest::InputClick(item.x, item.y);
        nest = WaitWindow(Pid(), "TICPROCDLL", nullptr, 60000);
        ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program.hProcess, 0)) << "the program ended";
        ASSERT_NE(nullptr, nest) << "no nest window; the windows of the program:\n" << WindowsOf(Pid());
        HWND settled = systest::SettledNest(Pid(), nest, &why);
        ASSERT_NE(nullptr, settled) << "the station did not settle: " << why;
        nest = settled;
        // Esc on the nest asks to end it (a first Esc may go to the piece menu's list).
        HWND end = nullptr;
        for (int attempt = 0; attempt < 3 && !end; ++attempt) {
            ASSERT_TRUE(systest::NestInFront(nest));
            svtest::InputKey(VK_ESCAPE);
            end = WaitWindow(Pid(), "#32770", "Nesting", 5000);
        }
        if (!end)
            Shot("menu_opens_no_end_question");
        ASSERT_NE(nullptr, end) << "Esc asked nothing; the windows of the program:\n" << WindowsOf(Pid());
        ASSERT_TRUE(systest::ClickButton(end, IDOK, &why)) << why;
        ASSERT_TRUE(WaitFor([&] {
            return WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0 ||
                   !systest::ProcessWindow(Pid(), [](HWND w) { return systest::ClassOf(w) == "TICPROCDLL"; });
        }, 30000)) << "the station does not end";
        ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(program.hProcess, 0)) << "the program ended";
    }
}
