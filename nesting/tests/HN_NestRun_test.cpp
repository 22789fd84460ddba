/*
 * Drives manual nesting from the input record to the last closed window and checks the status
 * bits, sessions, windows and log text a run leaves. A Block supplies a valid input; a test
 * changes it and passes it to HN_HandNest, which with a shown area returns only once the frames
 * are gone. Whatever must happen during a run is therefore set up before the call, as Driver steps
 * or a DialogAnswerer. Tests on the NestRun fixture share its parent window, the cutter script and
 * the global g_NestSessions. Two tests load SVNest.dll and go through its exports instead.
 */
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/CutRunDouble.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "common/SvHeap.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "common/CLS_String.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "common/ModulePath.h"
#include <commctrl.h>
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/RunFixture.h"
#include "nesting/SVNestApi.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "drivers/material/DRV_Material.h"

namespace {

// A block of one shown area of a given material size, and what its pointers point to.
struct Block {
    // The record handed to HN_HandNest, which writes status and languageId back into it, so a test
    // reads its results here after the call.
    HN_NESTINPUT in{};
    // There are two areas even when areaCount is 1, so a case can raise the count to 2 without
    // more setup, and the second area's status can be checked in every case.
    HN_LOADAREA areas[2]{};
    // The areas point at these values instead of holding them, so a Block has to outlive the run,
    // and a copied Block would still point into the one it was copied from.
    int32_t width[2] = {2000, 2000};
    int32_t length[2] = {1000, 1000};
    uint32_t resultValue[2] = {7, 7};
    // Not attached by default: only the case that sets storedNest and previousResults together
    // points an area at these two.
    HN_RESULTPAIR results{};
    HN_NESTHEADER stored{};

    // Each area asks for one window, so windowCount equals areaCount here. A block with
    // windowCount 1 and an area asking for 2 windows is refused with status 2.
    explicit Block(HWND parent, int areaCount = 1)
    {
        in.parentWindow = parent;
        in.languageId = 0;
        in.windowCount = areaCount;
        in.areas = areas;
        in.areaCount = areaCount;
        // Both areas are filled whatever areaCount says, so a case that raises the count later
        // gets a valid second area.
        for (int a = 0; a < 2; ++a) {
            HN_LOADAREA& area = areas[a];
            area.flags = HN_LOADAREA::ShowWindow;
            area.windows = 1;
            area.unitMode = 1;
            area.quantityMode = 1;
            area.widthRef = &width[a];
            area.lengthRef = &length[a];
            area.widthFactor = 1;
            area.resultValueRef = &resultValue[a];
        }
    }
};

using NestRun = stationtest::RunTest;

}  // namespace

TEST_F(NestRun, PropertiesMakesOneSessionOfKey10ForTheSheet)
{
    // The sheet of the restricted options shows on the session of key 10.
    svtest::DialogAnswerer sheet("Nesting options", [](HWND d) {
        // Runs while the sheet is open, the only time at which the session's options pointer is
        // expected to be set; after HN_Properties returns it must be null again.
        EXPECT_EQ(g_NestSessions.GetActiveKey(), 10u);
        EXPECT_NE(g_NestSessions.GetActive()->options, nullptr);
        PropSheet_PressButton(d, PSBTN_CANCEL);
    });
    // Does not return before the sheet closes, so the answerer above has to exist first.
    HN_Properties(parent, 0x409, 7);
    EXPECT_TRUE(sheet.Answered());
    EXPECT_EQ(g_OptionsMode, 7u);
    ASSERT_EQ(g_NestSessions.GetCount(), 1);
    // The session stays in the table under key 10 after the sheet is gone, with its options, units
    // and calib pointers null.
    const HN_NestSession* s = g_NestSessions.Find(10);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g_NestSessions.GetActiveKey(), 10u);
    EXPECT_EQ(s->options, nullptr);
    EXPECT_EQ(s->units, nullptr);
    EXPECT_EQ(s->calib, nullptr);
    // A second call finds the table allocated and still works.
    svtest::DialogAnswerer again("Nesting options", [](HWND d) { PropSheet_PressButton(d, PSBTN_CANCEL); });
    // The count stays at 1 because the session of key 10 is used again and no second one is added.
    HN_Properties(parent, 0x409, 1);
    EXPECT_TRUE(again.Answered());
    EXPECT_EQ(g_NestSessions.GetCount(), 1);
}

// Each case spoils one thing in a fresh valid block and names the expected run status and the bits
// of both areas. Status 1 stands for the missing parent and 2 for a block refused for its counts
// or an area. The last case is no refusal: without a shown window the run succeeds with status 0,
// and its area reports 4.
TEST_F(NestRun, BadBlocksGetTheirBitsAndLeaveNothingBehind)
{
    const struct {
        const char* what;
        // Gets the finished block, so it can change counts, flags, values or pointers without
        // repeating the constructor's work.
        std::function<void(Block&)> spoil;
        uint32_t status;
        uint32_t area0;
        uint32_t area1;
    } cases[] = {
        {"no parent", [](Block& b) { b.in.parentWindow = nullptr; }, 1, 0, 0},
        {"projector, windowCount 2",
         [](Block& b) { b.areas[0].flags |= HN_LOADAREA::Projector; b.in.windowCount = 2; }, 2, 2, 0},
        {"projector, two areas",
         [](Block& b) { b.areas[0].flags |= HN_LOADAREA::Projector; b.in.areaCount = 2; b.in.windowCount = 1; },
         2, 2, 0},
        {"windowCount 3", [](Block& b) { b.in.windowCount = 3; b.in.areaCount = 2; }, 2, 0, 0},
        {"windowCount below the windows asked for", [](Block& b) { b.areas[0].windows = 2; }, 2, 0, 0},
        {"stored nest with previous results",
         [](Block& b) { b.areas[0].storedNest = &b.stored; b.areas[0].previousResults = &b.results; }, 2, 2, 0},
        {"width -2", [](Block& b) { b.width[0] = -2; }, 2, 0x10, 0},
        {"width 0", [](Block& b) { b.width[0] = 0; }, 2, 0x10, 0},
        {"no width", [](Block& b) { b.areas[0].widthRef = nullptr; }, 2, 0x10, 0},
        {"length 0", [](Block& b) { b.length[0] = 0; }, 2, 0x10, 0},
        {"leather without a file", [](Block& b) { b.areas[0].flags |= HN_LOADAREA::LeatherMode; }, 2, 0x40, 0},
        {"no result value", [](Block& b) { b.areas[0].resultValueRef = nullptr; }, 2, 0x80, 0},
        {"width factor 0", [](Block& b) { b.areas[0].widthFactor = 0; }, 2, 0x10, 0},
        {"second area bad, first fine",
         [](Block& b) { b.in.areaCount = 2; b.in.windowCount = 2; b.areas[1].resultValueRef = nullptr; }, 2, 0, 0x80},
        {"no window asked for", [](Block& b) { b.areas[0].flags &= ~HN_LOADAREA::ShowWindow; }, 0, 4, 0},
    };
    for (const auto& c : cases) {
        Block b(parent);
        c.spoil(b);
        // The windows this thread already has are noted first, so that after the call only windows
        // left by the run itself count against it.
        const std::vector<HWND> before = stationtest::ThreadWindowsExcept({});
        const int32_t r = HN_HandNest(&b.in);
        EXPECT_EQ(b.in.status, c.status) << c.what;
        EXPECT_EQ(b.areas[0].status, c.area0) << c.what;
        EXPECT_EQ(b.areas[1].status, c.area1) << c.what;
        // The return value follows the status: 1 for status 0, otherwise 0.
        EXPECT_EQ(r, c.status == 0 ? 1 : 0) << c.what;
        EXPECT_TRUE(stationtest::ThreadWindowsExcept(before).empty()) << c.what << ": a window stayed";
        EXPECT_TRUE(IsWindowEnabled(parent)) << c.what;
        // Refused or not, the call must leave the session table freed, or the next run would start
        // on what this one left.
        EXPECT_FALSE(g_NestSessions.IsAllocated()) << c.what;
        // Accepts the 0 the block started with as well as 0x409, so the test does not fix whether
        // a refused block has its language filled in.
        EXPECT_EQ(b.in.languageId == 0 || b.in.languageId == 0x409, true) << c.what;
    }
}

TEST_F(NestRun, MaterialFileThatCannotBeOpenedLeavesADefaultRectangle)
{
    Block b(parent);
    // Assigned, not added with |=, so ShowWindow is dropped and the call returns without a Driver
    // to close a frame.
    b.areas[0].flags = HN_LOADAREA::LeatherMode | HN_LOADAREA::DeriveMaterialName;  // prepared, no window
    char file[] = "C:\\no such folder\\cow.dxf";
    b.areas[0].materialFile = file;
    EXPECT_EQ(HN_HandNest(&b.in), 1);
    EXPECT_EQ(b.in.status, 0u);
    // 4 alone is what an area without a window gets. The 0x40 of leather without a file is absent:
    // a file that cannot be opened is no error of the block.
    EXPECT_EQ(b.areas[0].status, 4u);
}

// A hide whose points hold no number, or lie farther out than a cut file can place a piece, or
// whose header or line fields no such hide has, is refused as it is read: the area gets its
// material status, no material is placed, and the operator is told the file, the field and the
// number found in it (the reader's own test takes every field with every such value).
TEST_F(NestRun, HidesWithPointsOutOfRangeAreRefusedInWords)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Gives a value's bytes as they lie in memory, so they can be written over a stored field
    // unchanged. A double such as 1e308 gives eight bytes and a float four.
    auto bytes = [](auto v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    // A point's value (written so, it reaches the rectangles and the area too), or the bytes of a
    // header or line field put over the stored ones at their offset; what the operator is told of
    // the field.
    const struct {
        const char* what;
        // Used only when field is empty: it then replaces the x of one boundary point. The first
        // case gives about 1.34e37 and counts on the writer scaling it up to 3.4e38 in the file.
        float value;
        // Counted from the start of the file. The header rectangle takes bytes 186 to 201, so
        // offset 194 is 8 bytes in and hits the third of its four-byte values.
        size_t at;
        std::string field;
        // Empty for the point cases. An empty text is found at position 0 of any string, so for
        // them the last check below asks nothing about the field.
        const char* named;
    } cases[] = {{"3.4e38 stored", 3.4e38f / 25.400309f, 0, "", ""},
                 {"1e12", 1e12f, 0, "", ""},
                 {"inf", inf, 0, "", ""},
                 {"-inf", -inf, 0, "", ""},
                 {"NaN", nan, 0, "", ""},
                 {"area 1e308", 0, 170, bytes(1e308), "the material area (header byte 170) is 1e+308"},
                 {"allowance NaN", 0, 162, bytes(nan), "the allowance (header byte 162) is NaN"},
                 {"consolidation NaN", 0, 166, bytes(nan), "the consolidation (header byte 166) is NaN"},
                 {"half width NaN", 0, 178, bytes(nan), "the half width (header byte 178) is NaN"},
                 {"half width 1e308", 0, 178, bytes(float(1e308)), "the half width (header byte 178) is inf"},
                 {"half height inf", 0, 182, bytes(inf), "the half height (header byte 182) is inf"},
                 {"header rectangle -inf", 0, 194, bytes(-inf), "the rectangle (header bytes 186 to 201) is -inf"},
                 {"third value 3.4e38", 0, 202, bytes(3.4e38f), "the third material value (header byte 202) is 3.4e+38"},
                 {"boundary rectangle +inf", 0, 265 + 16, bytes(inf), "the rectangle of line 1 is inf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file name serves every case: it is written anew, read once and deleted at the
        // end of the loop body.
        const std::string path = svtest::TempDir() + "\\farhideL.mth";
        {
            // The writer lives in its own scope so that it is gone before the file is patched or
            // read.
            DRV_Material m;
            m.CreateF2(const_cast<char*>(path.c_str()));
            // A closed rectangle of 2000 by 1000: the fifth point repeats the first.
            tagFPOINT b[] = {{0, 0}, {0, 1000}, {2000, 1000}, {2000, 0}, {0, 0}};
            // Only the x of the corner (2000, 1000) is replaced, so one bad coordinate among sound
            // ones must be enough for the refusal.
            if (c.field.empty())
                b[2].x = c.value;
            m.PutBoundaryPoints(b, 5);
            m.PutMaterialInfo(const_cast<char*>("FAR"), const_cast<char*>(""), 0, 0, 0);
        }
        if (!c.field.empty()) {
            // Share mode 0 makes this open fail while any other handle to the file is open, so it
            // also depends on the writer above being finished. OPEN_EXISTING keeps the content,
            // and only the bytes of the one field change.
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, h);
            DWORD wrote = 0;
            SetFilePointer(h, LONG(c.at), nullptr, FILE_BEGIN);
            EXPECT_TRUE(WriteFile(h, c.field.data(), DWORD(c.field.size()), &wrote, nullptr));
            CloseHandle(h);
        }
        Block blk(parent);
        blk.areas[0].flags = HN_LOADAREA::LeatherMode;  // prepared, no window
        // materialFile wants a writable, null-terminated char array, which the const string cannot
        // give; the vector must stay alive until HN_HandNest returns.
        std::vector<char> file(path.begin(), path.end());
        file.push_back('\0');
        blk.areas[0].materialFile = file.data();
        std::string said;
        {
            svtest::DialogAnswerer a("Manual Nesting", [&](HWND d) {
                // Collects the title and the text of each direct child, parted by '|', so the
                // checks below need not know which control holds the message.
                said = svtest::WindowText(d);
                for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                    said += "|" + svtest::WindowText(c);
                // The run waits on this message, so it has to be closed from here for HN_HandNest
                // to return.
                optest::ClickButton(d, IDOK);
            });
            HN_HandNest(&blk.in);
            EXPECT_TRUE(a.Answered()) << "no word of the refused hide";
        }
        // Tests the one bit, since the area may carry others as well, such as the 4 for having no
        // window.
        EXPECT_TRUE(blk.areas[0].status & HN_LOADAREA::StatusMaterialFile) << blk.areas[0].status;
        EXPECT_NE(std::string::npos, said.find("farhideL.mth")) << said;
        EXPECT_NE(std::string::npos, said.find("cannot be used as a hide")) << said;
        EXPECT_NE(std::string::npos, said.find("no number or lies beyond")) << said;
        EXPECT_NE(std::string::npos, said.find(c.named)) << said;
        DeleteFileA(path.c_str());
    }
}

// A hide file that is not there is logged so, not as a memory problem, and the table's default
// rectangle is laid instead.
TEST_F(NestRun, AHideFileThatIsNotThereIsLoggedSo)
{
    const std::string log = svtest::TempDir() + "\\nestrun.log";
    DeleteFileA(log.c_str());
    const DWORD toFile = 2;
    // Both values have to be in the registry before HN_HandNest is called, as the log is checked
    // for that very run.
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Nest", "Syslog", REG_DWORD, &toFile, sizeof toFile);
    // The size counts the terminating null, which REG_SZ data must include.
    RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Nest", "SyslogPath", REG_SZ, log.c_str(),
                    DWORD(log.size() + 1));
    // This folder exists but holds no hide, while the second case names a folder that does not
    // exist; that is how the two reasons in the log are told apart.
    const std::string folder = svtest::TempDir() + "\\hides";
    CreateDirectoryA(folder.c_str(), nullptr);
    const struct {
        std::string file;
        const char* why;
    } cases[] = {
        {folder + "\\Default.dxf", "the file is not there"},  // the right table's DefaultR.mth
        {svtest::TempDir() + "\\no such folder\\Default.dxf", "its folder is not there"},
    };
    for (const auto& c : cases) {
        // The log starts empty for each case; otherwise text from the first could satisfy the
        // checks of the second.
        DeleteFileA(log.c_str());
        Block b(parent);
        b.areas[0].flags = HN_LOADAREA::LeatherMode | HN_LOADAREA::DeriveMaterialName;  // prepared, no window
        std::vector<char> file(c.file.begin(), c.file.end());
        file.push_back('\0');
        b.areas[0].materialFile = file.data();
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_EQ(b.areas[0].status, 4u) << "no window, the default rectangle laid";
        const std::string logged = svtest::ReadFileBytes(log);
        // The input names Default.dxf, but DeriveMaterialName makes the run look for DefaultL.mth,
        // so that is the name the log has to give.
        EXPECT_NE(std::string::npos, logged.find("DefaultL.mth: " + std::string(c.why))) << logged;
        EXPECT_EQ(std::string::npos, logged.find("memory problem")) << logged;
        EXPECT_NE(std::string::npos, logged.find("default square done")) << logged;
    }
    // Both values are removed again so that this test leaves no logging setup behind.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Nest", "Syslog");
    RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Nest", "SyslogPath");
}

// The extension is replaced by L or R, as the flag says, and .mth; a name without one just gets
// the ending added. Only the last dot counts: calf.x.mth keeps its .x and becomes calf.xR.mth.
TEST(NestRunNames, DerivedMaterialFileNames)
{
    EXPECT_EQ(HN_DerivedMaterialName("C:\\hides\\cow.dxf", false), "C:\\hides\\cowL.mth");
    EXPECT_EQ(HN_DerivedMaterialName("C:\\hides\\cow.dxf", true), "C:\\hides\\cowR.mth");
    EXPECT_EQ(HN_DerivedMaterialName("cow", false), "cowL.mth");
    EXPECT_EQ(HN_DerivedMaterialName("D:\\a.b\\calf.x.mth", true), "D:\\a.b\\calf.xR.mth");
}

TEST(NestRunPlacement, FramesByScreenMode)
{
    const int W = GetSystemMetrics(SM_CXSCREEN);
    // Expected values are fractions of the real screen width, so the test holds on any screen.
    // With W = 1920, a single split frame without flags starts at 640 and is 1280 wide; with only
    // a set it starts at 960 and is 960 wide. 2 * W / 3 multiplies before dividing: 1280 gives
    // 853, where 2 * (W / 3) would give 852.
    const struct { bool first, single; int split; bool a, p; int x, width; } rows[] = {
        {true, true, 0, false, false, 0, W},
        {true, true, 1, true, false, W / 2, W / 2},
        {true, true, 1, false, false, W / 3, 2 * W / 3},
        {true, true, 1, true, true, W / 3, 2 * W / 3},
        {true, false, 0, false, false, 0, W / 2},
        {true, false, 1, false, false, W / 3, W / 3},
        {false, false, 0, false, false, W / 2, W / 2},
        {false, false, 1, false, false, 2 * W / 3, W / 3},
        {false, false, 0, true, false, 0, W},
        {false, false, 0, false, true, 0, W},
        {false, false, 1, true, false, W / 2, W / 2},
        {false, false, 1, false, true, W / 3, 2 * W / 3},
    };
    for (const auto& r : rows) {
        const HN_FramePlace p = HN_FramePlacement(r.first, r.single, r.split, r.a, r.p, W);
        // Prints the five inputs as a row of digits, which is enough to find the failing row.
        EXPECT_EQ(p.x, r.x) << r.first << r.single << r.split << r.a << r.p;
        EXPECT_EQ(p.width, r.width) << r.first << r.single << r.split << r.a << r.p;
    }
}

namespace {

using stationtest::Driver;
using stationtest::FindFrame;

// Both frames of a run of two areas are there and shown.
bool BothFramesShown(HWND& f0, HWND& f1)
{
    // Both handles are written on every try and may be null after a false result; use them only
    // once this has returned true.
    f0 = FindFrame(0);
    f1 = FindFrame(1);
    return f0 && f1 && IsWindowVisible(f0) && IsWindowVisible(f1);
}

// The timer messages of windows other than `parent` that reach the thread within ms, each
// message dispatched.
int TimersWithin(HWND parent, DWORD ms)
{
    int timers = 0;
    // Messages are pumped for the whole time, since WM_TIMER reaches a thread only when it asks
    // for messages. A plain Sleep would let a timer left behind go unnoticed.
    const DWORD end = GetTickCount() + ms;
    while (GetTickCount() < end) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Timers of the parent belong to the test's own window and say nothing about what the
            // run left behind.
            if (m.message == WM_TIMER && m.hwnd != parent)
                ++timers;
            DispatchMessageA(&m);
        }
        Sleep(10);
    }
    return timers;
}

// Sends the key messages of Alt+F4 straight to the window procedure, without the message queue. In
// lParam, bit 0 is a repeat count of 1, bit 29 says Alt is held, bits 16 to 23 carry the scan
// code, and bits 30 and 31 mark a key that was down and is now released. Alt itself goes up with
// WM_KEYUP, without bit 29.
void SendAltF4(HWND w)
{
    const LPARAM alt = LPARAM(1) | (LPARAM(1) << 29);
    SendMessageA(w, WM_SYSKEYDOWN, VK_MENU, alt);
    SendMessageA(w, WM_SYSKEYDOWN, VK_F4, alt | (LPARAM(MapVirtualKeyA(VK_F4, 0)) << 16));
    SendMessageA(w, WM_SYSKEYUP, VK_F4, alt | (LPARAM(1) << 30) | (LPARAM(1) << 31));
    SendMessageA(w, WM_KEYUP, VK_MENU, LPARAM(1) | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

}  // namespace

TEST_F(NestRun, AWholeRunEndsByItsCloseCommand)
{
    Block b(parent);
    bool parentDisabled = false, survivedAltF4 = false;
    RECT placed{};
    HWND frame = nullptr;
    {
        Driver d;
        // The steps run while HN_HandNest is busy below. A step returns false as long as what it
        // waits for is not there yet, and true once it has done its part.
        d.steps.push_back([&] {
            frame = FindFrame();
            if (!frame || !IsWindowVisible(frame))
                return false;
            // Has to be read during the run: by the time HN_HandNest returns, the parent is
            // enabled again.
            parentDisabled = !IsWindowEnabled(parent);
            GetWindowRect(frame, &placed);
            SendAltF4(frame);
            return true;
        });
        d.steps.push_back([&] {
            // Looked at in a step of its own, so that anything Alt+F4 may have queued can be
            // handled before the frame is found still standing.
            survivedAltF4 = IsWindow(frame) != FALSE;
            svtest::SaveScreenshot("NestRun");
            // The close command: no button or key gives it to the frame (the piece menu's close
            // button closes the menu; the calibration run posts it), so it is posted.
            PostMessageA(frame, WM_COMMAND, LM_CLOSE, 0);
            return true;
        });
        const int32_t r = HN_HandNest(&b.in);
        EXPECT_FALSE(d.timedOut);
        EXPECT_EQ(r, 1);
    }
    EXPECT_EQ(b.in.status, 0u);
    EXPECT_EQ(b.areas[0].status, 0u);
    // The block came in with language 0; the run fills in 0x409.
    EXPECT_EQ(b.in.languageId, 0x409);
    EXPECT_TRUE(parentDisabled);
    EXPECT_TRUE(survivedAltF4);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_TRUE(IsWindowEnabled(parent));
    // One single window: the whole screen width.
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.right - placed.left, GetSystemMetrics(SM_CXSCREEN));
    // The material size comes back as given.
    EXPECT_EQ(b.width[0], 2000);
    // The cutter's table was read for the run and freed at its end.
    EXPECT_EQ(script.lastUnit, 5);
    EXPECT_FALSE(HN_MaterialTable::IsRead());
}

TEST_F(NestRun, TwoAreasSideBySideCloseTogether)
{
    Block b(parent, 2);
    RECT r0{}, r1{};
    HWND f0 = nullptr, f1 = nullptr;
    {
        Driver d;
        d.steps.push_back([&] {
            if (!BothFramesShown(f0, f1))
                return false;
            GetWindowRect(f0, &r0);
            GetWindowRect(f1, &r1);
            svtest::SaveScreenshot("NestRunTwoAreas");
            return true;
        });
        // Takes a function, not the handle, because f1 is still null here and is set only when the
        // first step succeeds.
        stationtest::PushEndSteps(d, [&] { return f1; });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    const int W = GetSystemMetrics(SM_CXSCREEN);
    // Left half and right half.
    RECT lo = r0.left < r1.left ? r0 : r1, hi = r0.left < r1.left ? r1 : r0;
    EXPECT_EQ(lo.left, 0);
    EXPECT_EQ(lo.right - lo.left, W / 2);
    EXPECT_EQ(hi.left, W / 2);
    EXPECT_FALSE(IsWindow(f0));
    EXPECT_FALSE(IsWindow(f1));
    EXPECT_EQ(b.in.status, 0u);
}

// One frame of a pair closed from outside (its close message, as a task list sends it) ends the
// run: the other frame goes with it, and with it its piece menu and that menu's clock, which
// would otherwise tick into the library after the host released it.
TEST_F(NestRun, OneFrameOfAPairClosedFromOutsideTakesTheOtherWithIt)
{
    Block b(parent, 2);
    const std::vector<HWND> before = stationtest::ThreadWindowsExcept({});
    HWND f0 = nullptr, f1 = nullptr;
    {
        Driver d;
        d.steps.push_back([&] {
            if (!BothFramesShown(f0, f1))
                return false;
            // Posted, not sent, so the step returns before the frame handles its close and the
            // teardown does not run inside the step.
            PostMessageA(f0, WM_CLOSE, 0, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_FALSE(IsWindow(f0));
    EXPECT_FALSE(IsWindow(f1)) << "the other frame stays";
    // 1500 ms is longer than the clock's one-second period, so a clock that was left running would
    // tick at least once in this time.
    EXPECT_EQ(0, TimersWithin(parent, 1500));  // the piece menu's clock ticks every second
    EXPECT_TRUE(stationtest::ThreadWindowsExcept(before).empty());
}

TEST(NestLibrary, ExportsClassesResourcesPropertiesAndPrint)
{
    // The library is taken from the program's own folder by full path, so no other copy on the
    // search path can be loaded in its place.
    const std::string path = GetProgramFolder() + "SVNest.dll";
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(dll, nullptr);
    const std::vector<std::string> names = svtest::ListExports(dll);
    for (const char* want : {"HandNest", "LoadCrashCut", "GetMaterialTable", "Properties", "Print"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    WNDCLASSA wc;
    for (const char* cls : {"TICPROCDLL", "View", "Tools", "Calib", "WCvacuum", "VacuumMenu"}) {
        // Asked with the library's handle, so the classes must be registered under that module as
        // soon as it is loaded, before any export is called.
        EXPECT_TRUE(GetClassInfoA(dll, cls, &wc)) << cls;
        WNDCLASSEXA ex{};
        ex.cbSize = sizeof ex;
        ASSERT_TRUE(GetClassInfoExA(dll, cls, &ex)) << cls;
        EXPECT_NE(ex.hIcon, nullptr) << cls;
        EXPECT_NE(ex.hIconSm, nullptr) << cls;
    }
    // The module's own cursor on the frame, and the splash bitmap.
    WNDCLASSEXA frame{};
    frame.cbSize = sizeof frame;
    GetClassInfoExA(dll, "TICPROCDLL", &frame);
    // Loading the same cursor from the same module again gives the same shared handle, so
    // comparing handles is enough. The next check is needed too, as two null handles would also be
    // equal.
    EXPECT_EQ(frame.hCursor, LoadCursorA(dll, "CROSS"));
    EXPECT_NE(LoadCursorA(dll, "CROSS"), nullptr);
    // Loaded without LR_SHARED, so the bitmap belongs to the test, which has to delete it.
    HBITMAP splash = HBITMAP(LoadImageA(dll, MAKEINTRESOURCEA(133), IMAGE_BITMAP, 0, 0, 0));
    EXPECT_NE(splash, nullptr);
    DeleteObject(splash);

    std::string text;
    svtest::DialogAnswerer answer("Nesting", [&](HWND d) {
        // A Windows callback cannot be a capturing lambda, so the string to fill travels through
        // the LPARAM.
        EnumChildWindows(d, [](HWND c, LPARAM p) -> BOOL {
            char t[128];
            GetWindowTextA(c, t, sizeof t);
            if (strstr(t, "Print"))
                *reinterpret_cast<std::string*>(p) = t;
            return TRUE;
        }, LPARAM(&text));
        svtest::ClickDialogButton(d, IDOK);
    });
    reinterpret_cast<PrintFn>(reinterpret_cast<void*>(GetProcAddress(dll, "Print")))();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(text, "Print don't implemented.");

    // Properties: the options sheet, with the restricted pages only for a non-zero mode.
    HWND owner = stationtest::MakeWindow("Owner", 0, 0, 200, 100);
    int pages = 0;
    {
        svtest::DialogAnswerer sheet("Nesting options", [&](HWND d) {
            // The tabs can be counted only while the sheet exists, so this is done before Cancel
            // is pressed. Mode 3 is non-zero, so the restricted pages are among the 4.
            pages = TabCtrl_GetItemCount(PropSheet_GetTabControl(d));
            PropSheet_PressButton(d, PSBTN_CANCEL);
        });
        reinterpret_cast<PropertiesFn>(reinterpret_cast<void*>(GetProcAddress(dll, "Properties")))(owner, 0x409, 3);
        EXPECT_TRUE(sheet.Answered());
    }
    EXPECT_EQ(pages, 4);
    DestroyWindow(owner);

    FreeLibrary(dll);
    // The module must be gone after a single FreeLibrary; a reference still held on it would keep
    // it loaded and its handle would be found here.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), nullptr);
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "TICPROCDLL", &wc) &&
                 GetClassInfoA(dll, "TICPROCDLL", &wc));
}

TEST_F(NestRun, InputRecordsBecomeLayoutPiecesAndTheStartPiece)
{
    Block b(parent);
    HN_CLS_IOKUS vamp, quarter;
    vamp.SetName("Vamp", "38", "G", "Oxford");
    vamp.orderedOriginals = 2;
    // The two records differ in name, size and counts, so the checks can tell which record a
    // layout piece came from.
    vamp.orderedFlipped = 2;
    quarter.SetName("Quarter", "39", "G", "Oxford");
    quarter.orderedOriginals = 1;
    quarter.orderedFlipped = 3;
    quarter.cutFlipped = 1;
    HN_CLS_IOKUS* records[] = {&vamp, &quarter};
    b.areas[0].pieces = records;
    b.areas[0].pieceCount = 2;
    snprintf(b.areas[0].currentSize, sizeof b.areas[0].currentSize, "%s", "39");
    snprintf(b.areas[0].currentWidth, sizeof b.areas[0].currentWidth, "%s", "G");
    // Only the beginning of "Quarter", and in lower case: with size 39 and width G it must still
    // select the second piece, index 1.
    snprintf(b.areas[0].currentText, sizeof b.areas[0].currentText, "%s", "quar");
    uint32_t pieces = 0, sizes = 0;
    // The -5 values cannot come from a correct run, so a step that never ran is not mistaken for a
    // start piece or size of 0.
    int32_t start = -5, sizeWidth = -5, quantityFlipped = 0, placedFlipped = 0;
    {
        Driver d;
        d.steps.push_back([&] {
            HN_NestSession* s = g_NestSessions.GetActive();
            HWND frame = FindFrame();
            if (!s || !frame)
                return false;
            // Copied into locals here, since the session and its layout cannot be read after the
            // run.
            pieces = s->layout->pieceCount;
            sizes = s->layout->sizeNames.GetCount();
            start = s->layout->startPiece;
            sizeWidth = s->layout->currentSizeWidth;
            // Piece 1 is the quarter: its orderedFlipped of 3 arrives as quantityFlipped, and its
            // cutFlipped of 1 as placedFlipped.
            quantityFlipped = s->layout->pieces[1]->quantityFlipped;
            placedFlipped = s->layout->pieces[1]->placedFlipped;
            // The close command: no button or key gives it to the frame, so it is posted.
            PostMessageA(frame, WM_COMMAND, 507, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(pieces, 2u);
    EXPECT_EQ(sizes, 2u);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(sizeWidth, 1000);  // size 1, width 0
    EXPECT_EQ(quantityFlipped, 3);
    EXPECT_EQ(placedFlipped, 1);
}

TEST_F(NestRun, TheCutterMaterialTableDecidesTheStart)
{
    // Each row breaks the cutter double in one way. A null box means that no message may appear,
    // which the check on Answered() tests as well.
    const struct { const char* what; std::function<void(CutDeviceScript&)> script; uint32_t status; const char* box; } rows[] = {
        {"old interface", [](CutDeviceScript& c) { c.serial = 11999; }, 0x400, "Sorry, bad loading of the cutting module."},
        {"no table", [](CutDeviceScript& c) { c.tableWorks = false; }, 0x100, nullptr},
        {"no device 1", [](CutDeviceScript& c) { c.selectWorks = false; }, 0x400, "Device is not defined."},
        {"no interface", [](CutDeviceScript& c) { c.makeFails = true; }, 0x400, nullptr},
    };
    for (const auto& r : rows) {
        // Starts again from a working cutter, so a fault set by one row does not carry over into
        // the next.
        script = CutDeviceScript();
        r.script(script);
        Block b(parent);
        std::string text;
        svtest::DialogAnswerer answer("Sarvel Nesting", [&](HWND box) {
            EnumChildWindows(box, [](HWND c, LPARAM p) -> BOOL {
                char t[128];
                GetWindowTextA(c, t, sizeof t);
                // Passes over short texts such as a button's caption; both expected messages are
                // longer than 12 characters.
                if (strlen(t) > 12)
                    *reinterpret_cast<std::string*>(p) = t;
                return TRUE;
            }, LPARAM(&text));
            svtest::ClickDialogButton(box, IDOK);
        }, 3000);
        EXPECT_EQ(HN_HandNest(&b.in), 0) << r.what;
        EXPECT_EQ(b.in.status, r.status) << r.what;
        EXPECT_EQ(answer.Answered(), r.box != nullptr) << r.what;
        if (r.box) {
            EXPECT_EQ(text, r.box) << r.what;
        }
        EXPECT_TRUE(IsWindowEnabled(parent)) << r.what;
        // The run ends before any frame exists, so no Driver is needed, yet the session table must
        // be freed all the same.
        EXPECT_FALSE(g_NestSessions.IsAllocated()) << r.what;
    }
}

TEST_F(NestRun, MaterialNamesForTheOrderManager)
{
    script.materials = {{"Calf", 1, 1, 0}, {"Kid", 2, 1, 0}, {"Suede", 1, 1, 1}};
    // The starting texts show which strings were written: one that still has its own letter was
    // left alone.
    CLS_String a("x"), bb("y"), c("z");
    CLS_String* names[] = {&a, &bb, &c};
    // The table has three materials but only two are asked for, so 2 comes back and the third
    // string keeps its "z".
    EXPECT_EQ(HN_GetMaterialTableNames(names, 2), 2);
    EXPECT_STREQ(a.c_str(), "Calf");
    EXPECT_STREQ(bb.c_str(), "Kid");
    EXPECT_STREQ(c.c_str(), "z");
    EXPECT_EQ(script.lastUnit, 2);
    script.initWorks = false;
    // A cutter that fails to start gives -1, which cannot be confused with an empty table's count
    // of 0.
    EXPECT_EQ(HN_GetMaterialTableNames(names, 3), -1);
    EXPECT_STREQ(c.c_str(), "z");
}

TEST_F(NestRun, TheLibraryReadsTheRealCuttingInterface)
{
    // No device is configured in the test's registry: the library's own cutting interface
    // says so, the run does not start and the order manager gets no material names.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\DerOda");
    const std::string path = GetProgramFolder() + "SVNest.dll";
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(dll, nullptr);
    auto handNest = reinterpret_cast<HandNestFn>(reinterpret_cast<void*>(GetProcAddress(dll, "HandNest")));
    auto names = reinterpret_cast<GetMaterialTableFn>(reinterpret_cast<void*>(GetProcAddress(dll, "GetMaterialTable")));
    ASSERT_TRUE(handNest && names);
    Block b(parent);
    // With no device the run puts up a message and waits for it, so the answerer has to be ready
    // before handNest is called.
    svtest::DialogAnswerer answer("Sarvel Nesting", [](HWND box) { svtest::ClickDialogButton(box, IDOK); });
    EXPECT_EQ(handNest(&b.in, "-1"), 0);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(b.in.status, 0x400u);
    EXPECT_TRUE(IsWindowEnabled(parent));
    CLS_String one("kept");
    CLS_String* list[] = {&one};
    // On failure the caller's strings are left as they were, the same rule the test with the
    // cutter double checks.
    EXPECT_EQ(names(nullptr, list, 1), -1);
    EXPECT_STREQ(one.c_str(), "kept");
    FreeLibrary(dll);
}

// The nest window closed while its cut runs: the cut is stopped as its Stop button stops it and
// ends while its window still stands; when the run returns no thread, window or timer of the
// station is left (the order manager releases the library then).
TEST_F(NestRun, ClosingTheWindowDuringACutStopsTheCutFirstAndLeavesNothingRunning)
{
    RunScript cut;
    // At 20 ms or more a write, 100 writes take at least two seconds, so the cut is still under
    // way when the close command arrives.
    cut.onWrite = [](int) { Sleep(20); };
    // -1 means that onClose was never called, which is then told apart from 0, a close after the
    // window was gone. It is atomic so that it may be set from another thread.
    std::atomic<int> windowAtClose{-1};
    HWND frame = nullptr;
    cut.onClose = [&] { windowAtClose = IsWindow(frame) ? 1 : 0; };
    HN_NestKus piece;
    piece.nameIndex = 1;
    piece.pointCount = piece.outerCount = 2000;
    piece.points = SvHeapAllocArray<tagAPOINT>(2001);
    for (int i = 0; i < 2000; ++i) {
        ATR a;
        a.SetPen(1, i > 0);
        // Lays the points in rows of 100, 10 apart: point 250 is at column 50 of row 2, that is x
        // = 600 and y = 120.
        piece.points[i] = tagAPOINT(100.0f + float(i % 100) * 10.0f, 100.0f + float(i / 100) * 10.0f, a);
    }
    // Declared outside the Driver's block so that the double outlives the whole run and the end of
    // the cut can still be counted on it.
    std::unique_ptr<ScopedRunDouble> runDevice;
    Block b(parent);
    const std::vector<HWND> before = stationtest::ThreadWindowsExcept({});
    {
        stationtest::Driver d;
        d.steps.push_back([&] {
            frame = stationtest::FindFrame(0);
            // Waits for the session's cutting object as well as the frame, since the step goes on
            // to use it.
            HN_NestSession* s = frame ? HN_FrameSession(frame) : nullptr;
            if (!s || !s->cutting || !IsWindowVisible(frame))
                return false;
            // The double has to be in place before Open, so that the cut started below writes to
            // it.
            runDevice.reset(new ScopedRunDouble(cut));
            MK_LIST<HN_NestKus> list;
            list.Add(&piece);
            s->cutting->Open(s, frame, &list, 1, "Plotter", 1, nullptr);
            if (HWND dialog = s->cutting->GetDialog())
                svtest::ClickDialogButton(dialog, IDC_CUT_START);
            return true;
        });
        // Until five writes are counted the button is not clicked at all, so the close surely
        // meets a running cut. The step then repeats until the click has succeeded.
        d.steps.push_back([&] {
            // Return on the Tools bar by a real click while the cut runs (the palette takes it
            // while the frame stands disabled under its piece menu).
            return cut.writes >= 5 && stationtest::ClickStationButton(frame, LM_RETURN);
        });
        HN_HandNest(&b.in);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(1, cut.stops.load()) << "stopped as Stop stops it";
    EXPECT_EQ(1, windowAtClose.load()) << "the run ended while its window stood";
    // Noted right after the run and compared again after 300 ms. A worker still alive would write
    // several times in that span at 20 ms a write.
    const int writes = cut.writes;
    EXPECT_LT(writes, 2000) << "the cut did not run on to its end";
    // Nothing of the station runs on: no worker writing, no window, no timer.
    const int timers = TimersWithin(parent, 300);
    EXPECT_EQ(writes, cut.writes);
    EXPECT_EQ(0, timers);
    EXPECT_TRUE(stationtest::ThreadWindowsExcept(before).empty());
    // The double is released first, and only then must the count of live interface objects be back
    // at 0.
    runDevice.reset();
    EXPECT_EQ(0, cut.live.load()) << "the interface object is gone";
}
