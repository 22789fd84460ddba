// The station's entry as the order manager calls it: the block's checks and status bits, the
// windows' placement, the loop, and the result records of each area.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_Results.h"
#include "digitizing/model/DGT_View.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "runtime/win/Splash.h"

#include <commctrl.h>

#include <cmath>
#include <cstring>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::EntryTest;
using dgttest::MainWindows;

// A step that ends the loop as soon as the station's windows are up.
std::function<bool()> CloseWhenShown(size_t windows = 1)
{
    // A step that returns false is tried again, so the windows are destroyed only once the wanted
    // number is up. The count is captured by value because the closure outlives this call.
    return [windows] {
        if (MainWindows().size() < windows)
            return false;
        dgttest::DestroyMainWindows();
        return true;
    };
}

// One row of the status table: what to change in an otherwise good call, and what the call must
// then return and write into the block and its two areas.
struct StatusCase {
    const char* name;
    // Runs on a fresh Call and a freshly reset device script, just before the entry is called.
    std::function<void(Call&, CutDeviceScript&)> setup;
    int32_t result;
    uint32_t blockStatus;
    // A value that setup puts here beforehand, such as 0x77 or 0x55, is expected back unchanged
    // where the call must not touch that area's status.
    uint32_t areaStatus[2];
    size_t windowsShown;  // main windows the loop shows (0: the loop is not reached)
    bool versionBox = false;
};

// Runs the whole table through the real entry. Whatever the outcome of a row, the windows, the
// session table, the material table, the colours and the heap must be back as they were, and the
// parent enabled again.
TEST_F(EntryTest, BlockAndAreaStatusBits)
{
    // Sets both counts together, since a block with two areas needs two windows here. Rows that
    // want a mismatch call this first and then overwrite one count.
    auto twoAreas = [](Call& c) {
        c.block.areaCount = 2;
        c.block.windowCount = 2;
    };
    // A fault in the second area does not refuse the call: with width 0 there the result is 1, the
    // block status 0, the area statuses {0, 0x10}, and the first area still gets its window. The
    // same width in the only area leaves nothing to show, so the result is 0 with 0x14 in that
    // area, while the block status stays 0.
    const StatusCase cases[] = {
        {"parent 0", [](Call& c, CutDeviceScript&) { c.block.parent = nullptr; c.areas[0].areaStatus = 0x77; },
         0, 1, {0x77, 0}, 0},
        {"window count 3", [](Call& c, CutDeviceScript&) { c.block.windowCount = 3; }, 0, 2, {0, 0}, 0},
        {"projector with two areas",
         [&](Call& c, CutDeviceScript&) {
             // The window count of 2 set by twoAreas has to be overwritten afterwards; in the
             // other order the row would test a different block. The refusal shows in the block
             // status and in the first area, and the second area stays 0.
             twoAreas(c);
             c.block.windowCount = 1;
             c.areas[0].flags = c.areas[1].flags = HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_PROJECTOR;
         },
         0, 2, {2, 0}, 0},
        {"projector with window count 2",
         [](Call& c, CutDeviceScript&) {
             c.block.windowCount = 2;
             c.areas[0].flags = HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_PROJECTOR;
         },
         0, 2, {2, 0}, 0},
        {"second area width 0", [&](Call& c, CutDeviceScript&) { twoAreas(c); c.sizes[1][0] = 0; }, 1, 0, {0, 0x10}, 1},
        {"second area length -2", [&](Call& c, CutDeviceScript&) { twoAreas(c); c.sizes[1][1] = -2; }, 1, 0, {0, 0x10}, 1},
        {"second area without width pointer",
         [&](Call& c, CutDeviceScript&) { twoAreas(c); c.areas[1].tableWidth = nullptr; }, 1, 0, {0, 0x10}, 1},
        {"second area without result pointer",
         [&](Call& c, CutDeviceScript&) { twoAreas(c); c.areas[1].result = nullptr; }, 1, 0, {0, 2}, 1},
        {"second area without 0x200",
         [&](Call& c, CutDeviceScript&) { twoAreas(c); c.areas[1].flags = 0; }, 1, 0, {0, 4}, 1},
        {"the only area has width 0: no window at all", [](Call& c, CutDeviceScript&) { c.sizes[0][0] = 0; },
         0, 0, {0x14, 0}, 0},
        {"cutting interface 11000", [](Call&, CutDeviceScript& s) { s.serial = 11000; }, 0, 0x400, {0, 0}, 0, true},
        {"no material table", [](Call&, CutDeviceScript& s) { s.tableWorks = false; }, 0, 0x100, {0, 0}, 0},
        {"no cutting interface", [](Call&, CutDeviceScript& s) { s.makeFails = true; }, 0, 0x100, {0, 0}, 0},
        {"one area, one window", [](Call&, CutDeviceScript&) {}, 1, 0, {0, 0}, 1},
        {"calibration without result pointer",
         [](Call& c, CutDeviceScript&) { c.areas[0].flags |= HandDgtArea::FLAG_CALIBRATION; c.areas[0].result = nullptr; },
         1, 0, {0, 0}, 1},
        {"a second area without windows is not used",
         [](Call& c, CutDeviceScript&) { c.block.areaCount = 2; c.areas[1].windows = 0; c.areas[1].areaStatus = 0x55; },
         1, 0, {0, 0x55}, 1},
    };
    for (const StatusCase& t : cases) {
        SCOPED_TRACE(t.name);
        // The script belongs to the fixture and survives a row, so without this reset a serial of
        // 11000 or a failing device would carry over into the rows that follow.
        script = CutDeviceScript();
        Call c(parent);
        t.setup(c, script);
        // Taken after the Call and its setup, so blocks they hold count as already there and the
        // comparison at the end measures just what the run leaves.
        const long live = SvHeapLiveBlocks();
        Driver d(parent);
        // A row that expects no window still waits for one. With 0 the size test would pass at
        // once and the step could count as done without a window ever having been shown.
        d.steps.push_back(CloseWhenShown(t.windowsShown ? t.windowsShown : 1));
        // Set up for rows without the box too, so that a box nobody expected is answered and then
        // fails the versionBox check.
        svtest::DialogAnswerer version("Sarvel Digitizing", [](HWND box) { svtest::ClickDialogButton(box, IDOK); });
        EXPECT_EQ(t.result, c.Run());
        EXPECT_EQ(t.blockStatus, c.block.status);
        EXPECT_EQ(t.areaStatus[0], c.areas[0].areaStatus);
        EXPECT_EQ(t.areaStatus[1], c.areas[1].areaStatus);
        // Checks both directions: a row with windows must have reached the loop, and a refused row
        // must have left its step undone.
        EXPECT_EQ(t.windowsShown > 0, d.Done()) << "the loop was reached and ended by the driver";
        EXPECT_FALSE(d.timedOut);
        EXPECT_EQ(t.versionBox, version.Answered());
        EXPECT_TRUE(MainWindows().empty()) << "no window stays";
        EXPECT_TRUE(IsWindowEnabled(parent));
        EXPECT_FALSE(g_DgtSessions.IsAllocated());
        EXPECT_FALSE(HN_MaterialTable::IsRead());
        EXPECT_EQ(nullptr, g_HostColours);
        // The result records are the caller's, so they have to go before the heap is compared.
        c.FreeResults();
        EXPECT_EQ(live, SvHeapLiveBlocks()) << "nothing left on the heap";
    }
}

// What the splash's bar shows while the splash waits out its time (its window is this
// thread's): the range and the last position.
struct SplashWatch {
    // A timer callback gets no pointer of its own, so Tick finds its watcher through this static.
    // It holds one watcher at a time and starts as null.
    static SplashWatch*& Current()
    {
        static SplashWatch* w;
        return w;
    }
    // -1 means that no progress bar was ever seen, which cannot be mistaken for a bar standing at
    // 0.
    int range = -1, pos = -1;
    UINT_PTR timer;
    SplashWatch()
    {
        // Set before the timer starts, because Tick uses the pointer without a null check.
        Current() = this;
        // With no window the system picks the timer's id, which must be kept for KillTimer. Tick
        // then runs when this thread dispatches messages, so it sees the bar as long as the splash
        // pumps them while it waits.
        timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~SplashWatch()
    {
        // The reverse of the constructor's order: the timer is stopped while the pointer is still
        // valid.
        KillTimer(nullptr, timer);
        Current() = nullptr;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // Looks through the thread's top-level windows and passes over those without the progress
        // control. Each tick overwrites the last reading, so the values seen last remain after the
        // splash has gone.
        EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM) -> BOOL {
            if (HWND bar = GetDlgItem(w, IDC_SPLASH_PROGRESS)) {
                // FALSE asks for the upper limit of the range; TRUE would give the lower one.
                Current()->range = int(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
                Current()->pos = int(SendMessageA(bar, PBM_GETPOS, 0, 0));
            }
            return TRUE;
        }, 0);
    }
};

// Passes language 0 and three colours. The language must come back in the caller's block as 0x409,
// and the colours must be readable by the windows during the loop.
TEST_F(EntryTest, LanguageColoursAndTheSplashSteps)
{
    const uint32_t colours[3] = {0x112233, 0x445566, 0x778899};
    Call c(parent);
    c.block.language = 0;
    c.block.colours = colours;
    c.block.colourCount = 3;
    std::vector<uint32_t> seen;
    int32_t seenCount = -1;
    size_t room = 0;
    Driver d(parent);
    d.steps.push_back([&] {
        if (MainWindows().empty())
            return false;
        // The colour globals are read inside the loop, because by the time Run returns the array
        // is freed and its pointer null.
        seenCount = g_HostColourCount;
        if (g_HostColours) {
            seen.assign(g_HostColours, g_HostColours + 3);
            // HeapSize gives the block's size in bytes and needs the heap the block came from, so
            // this also relies on the colours lying in the process heap. Five entries of 4 bytes
            // make at least 20.
            room = HeapSize(GetProcessHeap(), 0, g_HostColours);
        }
        dgttest::DestroyMainWindows();
        return true;
    });
    // Must be alive for the whole of Run, since the splash comes and goes inside it.
    SplashWatch splash;
    EXPECT_EQ(1, c.Run());
    EXPECT_EQ(0x409, c.block.language);
    EXPECT_EQ(3, seenCount);
    EXPECT_EQ(std::vector<uint32_t>(colours, colours + 3), seen);
    EXPECT_GE(room, 5 * sizeof(uint32_t)) << "room for the count and two more";
    EXPECT_EQ(nullptr, g_HostColours) << "freed at the end";
    // 5, one for the colours, two for an area of one window; advanced twice for the log, once
    // each for the colours, the keys, the session table and both stages of the window.
    EXPECT_EQ(8, splash.range);
    // 2 for the log, 1 each for the colours, the keys and the session table, and 2 for the
    // window's stages make 7, one short of the range.
    EXPECT_EQ(7, splash.pos);
}

TEST_F(EntryTest, ARefusedAllocationEndsTheCallWithEverythingTakenDown)
{
    // The allocations of a whole call counted first; then refused from points spread over it:
    // a call that fails reports it and leaves nothing behind.
    uint64_t total = 0;
    {
        Call c(parent);
        Driver d(parent);
        d.steps.push_back(CloseWhenShown());
        // Read after the Call and the Driver are built, so the difference covers the allocations
        // of the run itself.
        const uint64_t before = SvHeapAllocations();
        ASSERT_EQ(1, c.Run());
        total = SvHeapAllocations() - before;
    }
    // With more than 8 allocations, total / 8 is at least 1 and the later points fall inside the
    // run.
    ASSERT_GT(total, 8u);
    int failed = 0;
    // For a total of 80 the run is refused after 0, 1, 10, 20, 40 and 60 allocations, which covers
    // the first steps as well as the later stages of the call.
    for (uint64_t n : {uint64_t(0), uint64_t(1), total / 8, total / 4, total / 2, 3 * total / 4}) {
        SCOPED_TRACE(n);
        Call c(parent);
        const long live = SvHeapLiveBlocks();
        Driver d(parent);
        d.steps.push_back(CloseWhenShown());
        // Armed last, so that the Call and the Driver do not use up the count, and disarmed with
        // -1 straight after Run, so that the checks and the next round can allocate again.
        SvHeapFailAfter(long(n));
        const int32_t result = c.Run();
        SvHeapFailAfter(-1);
        // A run that still returns 1 is accepted, as some refusals may be survived, but the
        // clean-up checks below apply to it all the same.
        if (result == 0) {
            ++failed;
            EXPECT_TRUE((c.areas[0].areaStatus & HandDgtArea::AREA_NO_MEMORY) || c.block.status != 0)
                << "the failure is reported";
        }
        EXPECT_FALSE(d.timedOut);
        EXPECT_TRUE(MainWindows().empty());
        EXPECT_TRUE(IsWindowEnabled(parent));
        EXPECT_FALSE(g_DgtSessions.IsAllocated());
        c.FreeResults();
        EXPECT_EQ(live, SvHeapLiveBlocks());
    }
    // Guards against a test that passes because the refusals never took effect: at least half of
    // the six points must make the call fail.
    EXPECT_GE(failed, 3);
}

// --- Placement ---------------------------------------------------------------------------------

struct Placed {
    // A copy of what a session and its view held during the loop, because the sessions are gone
    // when Run returns. The vacuum and layout pointers are kept for comparing addresses and must
    // not be followed afterwards.
    RECT rect;
    int32_t key, partner, xOffset;
    VacuumTable* vacuum;
    DGT_Layout* layout;
};

// The sessions' windows in the order the sessions were made.
std::vector<Placed> Snapshot()
{
    std::vector<Placed> out;
    for (int32_t i = 0; i < g_DgtSessions.GetCount(); ++i) {
        const DGT_Session* s = g_DgtSessions.At(i);
        // A session without a window has no placement to compare, so it is left out and the index
        // in the result can differ from the session's index.
        if (!s->mainWindow)
            continue;
        Placed p{};
        GetWindowRect(s->mainWindow, &p.rect);
        p.key = s->key;
        p.partner = s->partnerKey;
        p.layout = s->layout;
        // A layout can serve two sessions, so the view is looked up by the session's own key.
        const DGT_View* v = s->layout->GetView(s->key);
        p.xOffset = v->xOffset;
        p.vacuum = v->vacuum;
        out.push_back(p);
    }
    return out;
}

// Each row expects two windows, even the projector row, whose window count is 1. The placement is
// recorded inside the loop and compared after the call has ended.
TEST_F(EntryTest, WindowsArePlacedAsTheAreasAsk)
{
    // The halves use integer division. On a screen 1367 wide they are 0 to 683 and 683 to 1366, so
    // the last column stays uncovered, and the expected rectangles are written the same way.
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    struct Case {
        const char* name;
        uint32_t flags;
        int areaCount, windowCount, areaWindows;
        RECT first, second;
    } cases[] = {
        {"one area, two windows", HandDgtArea::FLAG_WINDOWS, 1, 2, 2, {0, 0, W / 2, H}, {W / 2, 0, W / 2 + W / 2, H}},
        // The first area's window takes the left half too: at the whole screen it would lie over
        // the second, the side that starts on screen.
        {"two areas", HandDgtArea::FLAG_WINDOWS, 2, 2, 1, {0, 0, W / 2, H}, {W / 2, 0, W / 2 + W / 2, H}},
        {"second screen", HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN, 1, 2, 2, {0, 0, W, H},
         {0, 0, W, H}},
        {"projector", HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_PROJECTOR, 1, 1, 1, {0, 0, W, H}, {0, 0, W, H}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        Call c(parent, t.flags);
        c.block.areaCount = t.areaCount;
        c.block.windowCount = t.windowCount;
        c.areas[0].windows = c.areas[1].windows = t.areaWindows;
        std::vector<Placed> placed;
        Driver d(parent);
        // No pumping inside a step: it would take the loop's quit message.
        d.steps.push_back([&] {
            // Waits for both windows, since a snapshot taken after the first would lack the second
            // and its partner key.
            if (MainWindows().size() < 2)
                return false;
            placed = Snapshot();
            return true;
        });
        d.steps.push_back([&] {
            std::string name = std::string("digit_place_") + t.name;
            // Turns the row's name into a file name: "one area, two windows" ends as
            // "one_area__two_windows", with two underscores where the comma and the space stood.
            for (char& ch : name)
                if (ch == ' ' || ch == ',')
                    ch = '_';
            svtest::SaveScreenshot(name);
            return true;
        });
        d.steps.push_back([] {
            dgttest::DestroyMainWindows();
            return true;
        });
        ASSERT_EQ(1, c.Run());
        ASSERT_EQ(2u, placed.size());
        EXPECT_TRUE(EqualRect(&t.first, &placed[0].rect))
            << placed[0].rect.left << "," << placed[0].rect.top << " " << placed[0].rect.right << "," << placed[0].rect.bottom;
        EXPECT_TRUE(EqualRect(&t.second, &placed[1].rect))
            << placed[1].rect.left << "," << placed[1].rect.top << " " << placed[1].rect.right << "," << placed[1].rect.bottom;
        // The link has to hold in both directions; one matching key alone would not show that the
        // second session knows the first.
        EXPECT_EQ(placed[0].partner, placed[1].key) << "the two sessions are partners";
        EXPECT_EQ(placed[1].partner, placed[0].key);
        const bool oneArea = t.areaCount == 1;
        // Compares two truth values, so it also fails when two areas wrongly share one layout.
        EXPECT_EQ(oneArea, placed[0].layout == placed[1].layout) << "one layout per area";
        const bool projector = (t.flags & HandDgtArea::FLAG_PROJECTOR) != 0;
        EXPECT_EQ(projector, placed[0].vacuum == placed[1].vacuum) << "a projector area shares its vacuum table";
        if (projector) {
            // Checked for being non-zero first, because two offsets of 0 would also satisfy the
            // opposite-sign check.
            EXPECT_NE(0, placed[1].xOffset);
            EXPECT_EQ(-placed[1].xOffset, placed[0].xOffset) << "-d for the first window, +d for the second";
        } else {
            EXPECT_EQ(0, placed[0].xOffset);
            EXPECT_EQ(0, placed[1].xOffset);
        }
        EXPECT_TRUE(IsWindowEnabled(parent));
    }
}

// --- Results -----------------------------------------------------------------------------------

TEST(DigitResultFlags, MapTheObjectsBits)
{
    // The last row sets all 16 object bits with nest value 1: bit 5 gives 0x4, bits 3 and 4 give
    // 0x1800, bits 0 and 1 give 0x3000000, and the remaining bits must not appear in the record.
    const struct {
        int32_t nest;
        uint16_t flags;
        uint32_t record;
    } cases[] = {
        {0, 0, 0},
        {3, 0, 0x3},
        {7, 0, 0x3},             // only the two low nest bits
        {0, 1u << 5, 0x4},       // clockwise
        {0, 1u << 3, 1u << 11},  // bits 3-4 into 11-12
        {0, 1u << 4, 1u << 12},
        {0, 1u, 1u << 24},       // mirror bits into 24-25
        {0, 2u, 1u << 25},
        {1, 0xFFFF, 0x1 | 0x4 | 0x1800 | 0x3000000},
    };
    for (const auto& t : cases)
        EXPECT_EQ(t.record, DGT_ResultFlags(t.nest, t.flags)) << t.nest << " " << t.flags;
}

// Two objects added to the active session's layout from inside the loop: a piece and a hide.
struct Digitized {
    // Builds an object whose values all differ enough to be recognised in the result record. The
    // points come from the counted heap, so a lost outline shows up in the live block checks.
    static DGT_Kus* Piece()
    {
        auto* k = new DGT_Kus;
        k->points = SvHeapAllocArray<tagAPOINT>(4);
        // A triangle closed by repeating its first point, which is why there are 4 points but an
        // outer count of 3. Both numbers are expected back unchanged in the record.
        const float xy[4][2] = {{0, 0}, {100, 0}, {100, 50}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            k->points[i].x = xy[i][0];
            k->points[i].y = xy[i][1];
        }
        k->pointCount = 4;
        k->outerCount = 3;
        // The order is left, top, right, bottom, with top 50 above bottom 0, as the y axis points
        // up.
        k->box.SetF(0.0f, 50.0f, 100.0f, 0.0f);
        k->nestFlags = 1;
        // Together with nest value 1 these bits must come back as 0x1 | 0x4 | 0x800 | 0x1000000,
        // that is 0x1000805.
        k->flags = DGT_Kus::FLAG_CLOCKWISE | (1u << 3) | DGT_Kus::FLAG_MIRROR_X;
        k->recordValue = 0x3F800000u;  // bits of 1.0f
        k->materialIndex = 5;
        k->sourceIndex = -1;
        k->angle = 90.0f;
        return k;
    }
    static DGT_Kus* Hide()
    {
        // Has the material index -1 and, in Add, the size name "MAT". It must come back with piece
        // type 5 where the piece has 0.
        auto* k = new DGT_Kus;
        k->points = SvHeapAllocArray<tagAPOINT>(3);
        k->pointCount = 3;
        k->outerCount = 3;
        k->box.SetF(-10.0f, 20.0f, 30.0f, -40.0f);
        k->materialIndex = -1;
        k->sourceIndex = -1;
        return k;
    }
    // Adds both with their names; the session's file name; the exit command.
    static bool Add(int32_t exitCommand)
    {
        // Returns false until there is an active session with a layout, so as a driver step it is
        // simply tried again.
        DGT_Session* s = g_DgtSessions.GetActive();
        if (!s || !s->layout)
            return false;
        DGT_Layout& l = *s->layout;
        DGT_Kus* piece = Piece();
        // The object holds indexes into the layout's text tables, not the texts, so the names are
        // entered first and the object is added with its indexes already set.
        piece->nameIndex = l.objectNames.AddText("Vamp");
        piece->sizeIndex = l.sizes.Add("42", 0);
        piece->widthIndex = l.widths.Add("F", 0);
        piece->styleIndex = l.styles.Add("Oxford", 0);
        DGT_Kus* hide = Hide();
        hide->nameIndex = l.objectNames.AddText("Hide 7");
        hide->sizeIndex = l.sizes.Add("MAT", 0);
        hide->widthIndex = l.widths.Add("L", 0);
        hide->styleIndex = piece->styleIndex;
        if (!l.AddKus(piece) || !l.AddKus(hide))
            return false;
        // This name comes back as name5 of the record. snprintf cuts a name that is too long and
        // still ends it with a zero.
        snprintf(s->fileName, sizeof s->fileName, "%s", "Shoe12");
        // Decides how the run ends: 0 leads to the question whether to keep the work, while 400
        // stores it without asking.
        s->exitCommand = exitCommand;
        return true;
    }
};

TEST_F(EntryTest, ResultsAfterTheQuestion)
{
    const struct {
        const char* name;
        int32_t exitCommand;
        int answer;  // 0: the question must not come
        int32_t count;
    } cases[] = {
        {"Yes", 0, IDYES, 2},
        {"No", 0, IDNO, 0},
        {"storing command", 400, 0, 2},
    };
    // Loaded from no source, so the object holds the built-in defaults the returned table size is
    // compared with.
    dgt::Options defaults;
    defaults.Load(nullptr, nullptr, nullptr, 0);
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        Call c(parent);
        // -1 leaves the size to the options and is accepted, unlike the 0 and -2 that the status
        // test sees refused.
        c.sizes[0][0] = -1;
        c.sizes[0][1] = -1;
        // Values that change the size, so that a multiplier or reduction not undone on the way
        // back would show in the returned width or length.
        c.areas[0].widthMultiplier = 2;
        c.areas[0].lengthReduction = 100;
        Driver d(parent);
        d.steps.push_back([] { return !MainWindows().empty(); });
        d.steps.push_back([&] { return Digitized::Add(t.exitCommand); });
        d.steps.push_back([] {
            dgttest::DestroyMainWindows();
            return true;
        });
        const int answer = t.answer;
        svtest::DialogAnswerer question("End digitizing", [answer](HWND box) {
            // For the row where no question may come, an unexpected one is cancelled so the run
            // can end, and the check on Answered() then fails.
            svtest::ClickDialogButton(box, answer ? answer : IDCANCEL);
        });
        ASSERT_EQ(1, c.Run());
        EXPECT_TRUE(d.Done());
        EXPECT_EQ(t.answer != 0, question.Answered());
        EXPECT_EQ(t.count, c.areas[0].resultCount);
        if (t.count == 0) {
            EXPECT_EQ(nullptr, c.results[0]);
            EXPECT_EQ(-1, c.sizes[0][0]) << "nothing written on No";
            // After No there are no records, so the checks below would read through a null
            // pointer.
            continue;
        }
        // The table size as the caller asked it: the options' size, multiplier and reduction
        // undone.
        EXPECT_EQ(defaults.x_size, c.sizes[0][0]);
        EXPECT_EQ(defaults.y_size, c.sizes[0][1]);
        ASSERT_NE(nullptr, c.results[0]);
        const HN_CLS_IOKUS& piece = c.results[0][0];
        EXPECT_STREQ("Vamp", piece.name1);
        EXPECT_STREQ("42", piece.name2);
        EXPECT_STREQ("F", piece.name3);
        EXPECT_STREQ("Oxford", piece.name4);
        EXPECT_STREQ("Shoe12", piece.name5);
        EXPECT_EQ(nullptr, piece.name6);
        ASSERT_EQ(4u, piece.outlineCount);
        EXPECT_EQ(3u, piece.outlineBoundaryCount);
        EXPECT_FLOAT_EQ(100.0f, piece.outline[2].x);
        EXPECT_FLOAT_EQ(50.0f, piece.outline[2].y);
        EXPECT_FLOAT_EQ(0.0f, piece.boundaryBox.left);
        EXPECT_FLOAT_EQ(50.0f, piece.boundaryBox.top);
        EXPECT_FLOAT_EQ(100.0f, piece.boundaryBox.right);
        EXPECT_FLOAT_EQ(0.0f, piece.boundaryBox.bottom);
        EXPECT_EQ(0x1u | 0x4u | (1u << 11) | (1u << 24), piece.flags);
        EXPECT_EQ(0, piece.pieceType);
        // The object's value was stored as 0x3F800000 and must be carried over bit by bit; a
        // numeric conversion would give about 1.07 billion.
        EXPECT_FLOAT_EQ(1.0f, piece.gap) << "the record value's bits";
        EXPECT_EQ(5, piece.materialIndex);
        EXPECT_FLOAT_EQ(90.0f, piece.angle);
        const HN_CLS_IOKUS& hide = c.results[0][1];
        EXPECT_STREQ("Hide 7", hide.name1);
        EXPECT_STREQ("MAT", hide.name2);
        EXPECT_EQ(5, hide.pieceType) << "a material outline";
        EXPECT_EQ(-1, hide.materialIndex);
        EXPECT_FLOAT_EQ(-40.0f, hide.boundaryBox.bottom);
        // The spare record after the last is zero.
        const HN_CLS_IOKUS& spare = c.results[0][2];
        // Looked at byte by byte, so that padding and pointers count too. The record lies at index
        // 2, one past the two results, and is there because the array has a spare entry.
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&spare);
        size_t nonZero = 0;
        for (size_t i = 0; i < sizeof spare; ++i)
            nonZero += bytes[i] != 0;
        EXPECT_EQ(0u, nonZero);
    }
}

TEST_F(EntryTest, TheOrderManagersFreeLeavesNothing)
{
    // Taken before the Call exists, unlike in the tests above, so the final comparison covers the
    // Call's own blocks as well as the records.
    const long live = SvHeapLiveBlocks();
    {
        Call c(parent);
        Driver d(parent);
        d.steps.push_back([] { return !MainWindows().empty(); });
        d.steps.push_back([] { return Digitized::Add(400); });
        d.steps.push_back([] {
            dgttest::DestroyMainWindows();
            return true;
        });
        ASSERT_EQ(1, c.Run());
        EXPECT_EQ(2, c.areas[0].resultCount);
        EXPECT_NE(live, SvHeapLiveBlocks()) << "the records are the caller's";
    }
    // Nothing was freed by hand in the block above, so this shows that the end of the Call gives
    // the records back.
    EXPECT_EQ(live, SvHeapLiveBlocks());
}

// The areas get different widths, and the multiplier and reduction are set on the second one
// alone, so any mixing of the two areas shows in the sizes.
TEST_F(EntryTest, TwoAreasEachWriteTheirOwnResultsAndSize)
{
    Call c(parent);
    c.block.areaCount = 2;
    c.block.windowCount = 2;
    c.sizes[0][0] = 3000;
    c.sizes[1][0] = 4000;
    c.areas[1].widthMultiplier = 2;
    c.areas[1].lengthReduction = 10;
    Driver d(parent);
    d.steps.push_back([] { return MainWindows().size() == 2; });
    // The second area's session is the active one: digitize there, then on the first.
    d.steps.push_back([] { return Digitized::Add(400); });
    d.steps.push_back([] {
        // Add works on the active session, so the first one is made active before the second pair
        // of objects is added; otherwise both pairs would land in the second area.
        g_DgtSessions.SetActive(g_DgtSessions.At(0)->key);
        return Digitized::Add(400);
    });
    d.steps.push_back([] {
        dgttest::DestroyMainWindows();
        return true;
    });
    ASSERT_EQ(1, c.Run());
    for (int a = 0; a < 2; ++a) {
        SCOPED_TRACE(a);
        EXPECT_EQ(2, c.areas[a].resultCount);
        ASSERT_NE(nullptr, c.results[a]);
        EXPECT_STREQ("Vamp", c.results[a][0].name1);
        // Holds for the second area too, where the reduction of 10 must have been undone.
        EXPECT_EQ(1200, c.sizes[a][1]) << "the length as given";
    }
    EXPECT_EQ(3000, c.sizes[0][0]);
    EXPECT_EQ(4000, c.sizes[1][0]) << "each area's own width, its multiplier undone";
}

}  // namespace
