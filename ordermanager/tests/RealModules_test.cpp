// The module libraries that have landed, loaded for real by full path from the program's folder
// through the module table: each offers the entries the order manager binds, and the calls
// that need no operator answer as they should.
#include "common/CLS_String.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Launch.h"
#include "ordermanager/OM_Modules.h"
#include "ordermanager/OM_Nesting.h"
#include "pieceeditor/EditPieceParams.h"
#include "nesting/tests/CutterRig.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/tests/ScratchCalibration.h"
#include "digitizing/tests/StationDriver.h"
#include "ordermanager/OM_Options.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string ExeFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1);
}

struct RealModules : ::testing::Test {
    void SetUp() override { SetModuleFolderForTests(ExeFolder()); }
    void TearDown() override { SetModuleFolderForTests(""); }
};

TEST_F(RealModules, OfferTheEntriesTheOrderManagerBinds)
{
    const struct {
        OmModule module;
        std::vector<const char*> entries;
    } modules[] = {
        {OmModule::Nest, {"HandNest", "LoadCrashCut", "IsCrashCut", "GetCrashCutName", "GetMaterialTable", "Properties"}},
        {OmModule::Editor, {"EditPiece", "SetLanguage", "Properties", "Print"}},
        {OmModule::Digit, {"HandDgt"}},
        {OmModule::Tablet, {"Digitise"}},
        {OmModule::Material, {"SVBase"}},
    };
    for (const auto& m : modules) {
        ASSERT_EQ(1, IsModulePresent(m.module)) << ModuleFileName(m.module) << " beside the program";
        HMODULE library = LoadOmModule(m.module);
        ASSERT_NE(nullptr, library) << ModuleFileName(m.module);
        for (const char* entry : m.entries)
            EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(library, entry)))
                << ModuleFileName(m.module) << " " << entry;
        FreeLibrary(library);
    }
}

TEST_F(RealModules, TheEditorRefusesABlockWithoutCallerWindow)
{
    HMODULE library = LoadOmModule(OmModule::Editor);
    ASSERT_NE(nullptr, library);
    auto edit = reinterpret_cast<EditPieceFn>(reinterpret_cast<void*>(GetProcAddress(library, "EditPiece")));
    auto language = reinterpret_cast<EditorSetLanguageFn>(reinterpret_cast<void*>(GetProcAddress(library, "SetLanguage")));
    ASSERT_NE(nullptr, edit);
    ASSERT_NE(nullptr, language);
    language(1033, 1);
    CLS_IOKUS* outputs = reinterpret_cast<CLS_IOKUS*>(uintptr_t(1));
    EditPieceParams block{};
    block.title = "";
    block.flags = EditPieceParams::FLAG_POINT_MENU;
    block.outPieces = &outputs;
    block.brand = "Ombrel";
    block.product = "Sarvel\\Manager";
    EXPECT_EQ(0, edit(&block));
    EXPECT_EQ(3u, block.error) << "no caller window, no input pieces";
    EXPECT_EQ(reinterpret_cast<CLS_IOKUS*>(uintptr_t(1)), outputs) << "nothing written";
    FreeLibrary(library);
}

// The station's main windows of this thread; only the shown ones when asked.
std::vector<HWND> DigitWindows(bool shownOnly = false)
{
    struct Ctx { bool shownOnly; std::vector<HWND> found; } ctx{shownOnly, {}};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "DigitArrea") == 0 && (!c->shownOnly || IsWindowVisible(w)))
            c->found.push_back(w);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// From a thread timer inside the station's loop (the owner is disabled then): clicks into its
// shown windows with the mouse as the operator does, then closes every main window; after the
// deadline it closes them anyway.
struct StationOperator {
    static StationOperator*& Current()
    {
        static StationOperator* o;
        return o;
    }
    HWND owner;
    DWORD deadline = GetTickCount() + 15000;
    int clicks = 0;
    bool closed = false, timedOut = false;
    UINT_PTR timer;
    explicit StationOperator(HWND ownerWindow) : owner(ownerWindow)
    {
        Current() = this;
        timer = SetTimer(nullptr, 0, 100, Tick);
    }
    ~StationOperator()
    {
        KillTimer(nullptr, timer);
        Current() = nullptr;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        StationOperator* o = Current();
        if (!o || o->closed)
            return;
        const bool late = GetTickCount() > o->deadline;
        const std::vector<HWND> shown = DigitWindows(true);
        if ((shown.empty() || IsWindowEnabled(o->owner)) && !late)
            return;
        o->timedOut = late;
        for (HWND w : shown) {
            RECT r;
            GetClientRect(w, &r);
            svtest::SendMouseMove(w, r.right / 3, r.bottom / 3);
            svtest::SendMouseClick(w, r.right / 3, r.bottom / 3);
            ++o->clicks;
        }
        if (!shown.empty())
            svtest::SaveScreenshot("ordermanager_real_digit");
        for (HWND w : DigitWindows())
            PostMessageA(w, WM_CLOSE, 0, 0);
        o->closed = true;
    }
};

TEST_F(RealModules, DigitizingAndCalibrationRunTheRealStation)
{
    // The station reads the cutter's material table of device 1 before it opens a window.
    cutrig::DefineFileDevice(svtest::TempDir() + "real_digit.plt");
    // Each side's calibration sets in a fresh file: an empty one holds no set and says nothing.
    const std::string calib = svtest::TempDir() + "real_digit_calib.bin";
    ASSERT_TRUE(dgttest::UseScratchCalibration(calib));
    HWND owner = CreateWindowExA(0, "STATIC", "Order manager", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, owner);
    for (int calibration = 0; calibration < 2; ++calibration) {
        SCOPED_TRACE(calibration ? "Calibration" : "Digitizing");
        StationOperator op(owner);
        if (calibration)
            EXPECT_EQ(1, OM_DIGIT::Calibration(owner));
        else
            OM_DIGIT::Digitizing(owner);
        EXPECT_TRUE(op.closed) << "the station's window was up";
        EXPECT_FALSE(op.timedOut);
        EXPECT_GT(op.clicks, 0);
        EXPECT_TRUE(DigitWindows().empty());
        EXPECT_TRUE(IsWindowEnabled(owner)) << "the order manager's window is enabled again";
    }
    DestroyWindow(owner);
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    dgttest::DropScratchCalibration(calib);
}

// Colours a window's client area shows: one for an empty window, more once the table is drawn.
size_t ColoursShown(HWND w)
{
    const std::vector<uint32_t> shown = dgttest::ShownPixels(w);
    return std::set<uint32_t>(shown.begin(), shown.end()).size();
}

// The screen's square of 25 x 25 pixels centred on a point.
std::vector<uint32_t> Square(POINT at)
{
    const svtest::Bitmap screen = svtest::CaptureScreen();
    std::vector<uint32_t> square;
    for (int y = at.y - 12; y <= at.y + 12; ++y)
        for (int x = at.x - 12; x <= at.x + 12; ++x)
            square.push_back(x >= 0 && x < screen.width && y >= 0 && y < screen.height ? screen.At(x, y) : 0);
    return square;
}

TEST_F(RealModules, TheTwinStationDrawsItsTableAndClosesSideBySide)
{
    cutrig::DefineFileDevice(svtest::TempDir() + "real_digit_twin.plt");
    const std::string calib = svtest::TempDir() + "real_digit_twin_calib.bin";
    ASSERT_TRUE(dgttest::UseScratchCalibration(calib));
    // The table's two nest areas for one order: one input area with a window for each side.
    App().system = std::make_unique<CLOPTION_SYSTEM>();
    App().system->doubleNestArea = 1;
    App().system->doubleOrder = 0;
    App().system->doubleProjector = 1;
    HWND owner = CreateWindowExA(0, "STATIC", "Order manager", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, owner);
    for (int calibration = 0; calibration < 2; ++calibration) {
        SCOPED_TRACE(calibration ? "Calibration" : "Digitizing");
        using dgttest::MainWindows;
        dgttest::Driver d(owner, 30000);
        HWND left = nullptr, right = nullptr;
        POINT at{0, 0};
        std::vector<uint32_t> before;
        d.steps.push_back([&] {
            const std::vector<HWND> w = MainWindows();
            if (w.size() != 2 || !IsWindowVisible(w[0]) || !IsWindowVisible(w[1]))
                return false;
            // The left side's window stands on the left half of the screen.
            RECT a, b;
            GetWindowRect(w[0], &a);
            GetWindowRect(w[1], &b);
            left = a.left < b.left ? w[0] : w[1];
            right = a.left < b.left ? w[1] : w[0];
            return true;
        });
        // A narrower window and back: the world is fitted to each size.
        d.steps.push_back([&] {
            for (HWND w : {left, right}) {
                RECT r;
                GetWindowRect(w, &r);
                MoveWindow(w, r.left, r.top, (r.right - r.left) / 2, (r.bottom - r.top) / 2, TRUE);
                MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            }
            return true;
        });
        // The mouse over the active side; the settings message and a repaint on both sides.
        d.steps.push_back([&] {
            RECT r;
            GetClientRect(right, &r);
            // Where the mouse goes, as the screen shows it before.
            // (What a window draws reaches the screen once the loop is idle again.)
            at = POINT{r.right / 3, r.bottom * 2 / 3};
            ClientToScreen(right, &at);
            before = Square(at);
            svtest::SendMouseMove(right, r.right / 2, r.bottom / 2);
            svtest::SendMouseMove(right, r.right / 3, r.bottom * 2 / 3);
            for (HWND w : {left, right}) {
                EXPECT_EQ(1, SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_SETTINGS, 0), 0));
                EXPECT_EQ(1, SendMessageA(w, DGT_WM_STATION, MAKEWPARAM(DGT_MSG_INVALIDATE, 1), 0));
                UpdateWindow(w);
            }
            return true;
        });
        d.steps.push_back([&] {
            svtest::SaveScreenshot(calibration ? "ordermanager_digit_calibration" : "ordermanager_digit_table");
            for (HWND w : {left, right})
                EXPECT_GT(ColoursShown(w), 2u) << "side letters, frame and raster over the background";
            const std::vector<uint32_t> after = Square(at);
            size_t changed = 0;
            for (size_t i = 0; i < after.size(); ++i)
                changed += before[i] != after[i] ? 1 : 0;
            EXPECT_GT(changed, 30u) << "the cross follows the mouse: its two arms";
            return true;
        });
        // The left side closes on its own: the run goes on with the right one.
        d.steps.push_back([&] {
            PostMessageA(left, WM_CLOSE, 0, 0);
            return true;
        });
        d.steps.push_back([&] {
            if (IsWindow(left))
                return false;
            EXPECT_TRUE(IsWindow(right));
            EXPECT_EQ(1u, MainWindows().size());
            PostMessageA(right, WM_CLOSE, 0, 0);
            return true;
        });
        if (calibration)
            EXPECT_EQ(1, OM_DIGIT::Calibration(owner));
        else
            OM_DIGIT::Digitizing(owner);
        EXPECT_TRUE(d.Done()) << "steps done: " << d.next;
        EXPECT_FALSE(d.timedOut);
        EXPECT_TRUE(MainWindows().empty());
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    DestroyWindow(owner);
    App().system.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    dgttest::DropScratchCalibration(calib);
}

TEST_F(RealModules, TheStationAnswersForItsCrashNestAndMaterialTable)
{
    // No interrupted nest on this machine: nothing to resume, no order named.
    char name[260] = "x";
    OM_NESTING::GetCrashNestName(name, sizeof name);
    if (!OM_NESTING::IsCrashNestData()) {
        EXPECT_STREQ("", name);
    }
    // The cutter's material names through the order manager's own call.
    std::vector<std::string> jobs;
    const bool listed = CutterMaterialJobs(nullptr, jobs);
    EXPECT_LE(jobs.size(), 30u);
    if (!listed) {
        EXPECT_TRUE(jobs.empty());
    }
}

}  // namespace
