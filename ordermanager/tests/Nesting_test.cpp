// The nesting link against a stand-in of SVNEST.DLL: the block built from the settings and the
// orders, the placed counts taken back, the crash nest saved and loaded through the callbacks.
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Nesting.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs OM_NESTING's calls against a test library that passes each station call to RunHook, and
// from there to whatever function a test has put in g_run. The fixture builds fresh options and
// orders, loads the library, sets the hook and points the module folder at it; a test then fills
// orders, installs g_run and calls Nesting. Inside the hook the test copies the block with Record,
// and may edit it as the station would, before its answer goes back to Nesting. The checks on
// return codes, counts and flags follow once Nesting has returned. g_run and g_calls are shared by
// the whole file, so SetUp resets both.
typedef int32_t (*DoubleNestHook)(HN_NESTINPUT* block, int32_t resume);
typedef void (*DoublePropertiesHook)(HWND, uint32_t, int32_t);
typedef void (*DoubleSetHooksFn)(DoubleNestHook, DoublePropertiesHook);
typedef void (*DoubleSetCrashFn)(int32_t, const char*);

// The hook is a plain function pointer and cannot carry captures, so the test's lambda is kept
// here. These lambdas capture locals by reference and must not be called once those locals are
// gone.
std::function<int32_t(HN_NESTINPUT*, int32_t)> g_run;
int g_calls = 0;

int32_t RunHook(HN_NESTINPUT* block, int32_t resume)
{
    // Counted before the dispatch, so a call is noticed even when no g_run is set. A check for 0
    // therefore proves that the station was not entered.
    ++g_calls;
    return g_run ? g_run(block, resume) : 0;
}

std::string DoubleFolder()
{
#ifdef SV_TEST_BINARY_DIR
    std::string s = SV_TEST_BINARY_DIR "/nestdouble/";
#else
    std::string s = "nestdouble/";
#endif
    // The result keeps its final separator because callers append the file name directly:
    // "nestdouble/" becomes "nestdouble\", and then "nestdouble\SVNEST.dll".
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

CLS_IOKUS Variant(const char* piece, const char* size, const char* width, const char* style)
{
    // The four name parts come back in this order as name1 to name4, so piece P1 in size 36 reads
    // "P1/36/A/S1" in Record.
    CLS_IOKUS r;
    r.SetName(piece, size, width, style, "C:\\cut\\A.CUT", "JOB");
    ATR down;
    down.SetPen(1, 1);
    const tagAPOINT pts[3] = {{0, 0, down}, {100, 0, down}, {0, 100, down}};
    r.SetPoints(pts, 3, 3);
    return r;
}

// Pieces "P1".."Pn" of style "S1" with variants 36/A and 37/A; piece 2 is of type 3.
void Fill(CLS_Order& order, int n, bool withUnused = true)
{
    // Emptying first lets a test fill the same order again and still know its exact contents.
    order.pieces->RemoveAll();
    for (int i = 0; i < n; ++i) {
        const std::string name = "P" + std::to_string(i + 1);
        // Both sizes go under one piece as variants 0 and 1. With n = 3 that makes three pieces
        // and six variants, and the indexes in the checks rely on this order.
        order.pieces->AddOrMerge(Variant(name.c_str(), "36", "A", "S1"));
        order.pieces->AddOrMerge(Variant(name.c_str(), "37", "A", "S1"));
    }
    // The index counts from 0, so 1 is "P2". With n = 3 this leaves P1 and P3, which is four
    // records; with n = 2 only the two of P1 remain.
    if (withUnused && n >= 2)
        order.pieces->SetType(1, CLS_OrderPiece::TYPE_UNUSED);
}

// A copy of what the hook saw, made of values and strings so that the checks can run after Nesting
// has returned without touching the block's memory.
struct Seen {
    uint32_t flags[2] = {};
    int32_t windows[2] = {};
    std::string location[2];
    bool locationNull[2] = {};
    // Starts at a value that no check expects, so a run that never reached the hook cannot pass
    // for quantity mode 0.
    int32_t quantityMode = -1;
    int32_t windowCount = 0, areaCount = 0;
    int32_t pieceCount[2] = {};
    std::vector<std::string> names;
    std::string size, width;
    uint16_t language = 0;
    std::string nameText, codeText;
    bool callbacks = false;
};

Seen Record(const HN_NESTINPUT* b)
{
    Seen s;
    s.windowCount = b->windowCount;
    s.areaCount = b->areaCount;
    s.language = b->languageId;
    s.nameText = b->nameText ? b->nameText : "";
    s.codeText = b->codeText ? b->codeText : "";
    // Both areas are read whatever areaCount says, which lets a test check that the second one is
    // empty when it is not in use.
    for (int a = 0; a < 2; ++a) {
        const HN_LOADAREA& area = b->areas[a];
        s.flags[a] = area.flags;
        s.windows[a] = area.windows;
        // Null is kept apart from an empty text, because the next line turns both into "".
        s.locationNull[a] = area.materialFile == nullptr;
        s.location[a] = area.materialFile ? area.materialFile : "";
        s.pieceCount[a] = area.pieceCount;
        for (int i = 0; i < area.pieceCount; ++i) {
            const HN_CLS_IOKUS* r = area.pieces[i];
            // The prefix tells the areas apart: "2:P1/36/A/S1" is piece P1, size 36, in the second
            // area. Starting from a std::string is what makes the chain of + compile.
            s.names.push_back(std::string(a ? "2:" : "1:") + r->name1 + "/" + r->name2 + "/" + r->name3 + "/" + r->name4);
        }
    }
    s.quantityMode = b->areas[0].quantityMode;
    s.size = b->areas[0].currentSize;
    s.width = b->areas[0].currentWidth;
    // One flag for all these fields, so a single wrong one fails the check. resultValueRef is
    // tested for null before it is read.
    s.callbacks = b->areas[0].saveNestFn == &OM_NESTING::SaveInfNest && b->areas[0].loadNestFn == &OM_NESTING::LoadInfNest &&
                  *b->areas[0].widthRef == -1 && *b->areas[0].lengthRef == -1 && b->areas[0].resultValueRef &&
                  *b->areas[0].resultValueRef == 0 && b->areas[0].unitMode == 1 && b->areas[0].widthFactor == 1;
    return s;
}

class Nesting : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM_App& app = App();
        app.system.reset(new CLOPTION_SYSTEM());
        app.dirs.reset(new CLOPTION_DIR());
        app.current.reset(new OM_Operator());
        CreateOrders();
        SetCurrentOrder(app.currentOrder);
        // Windows maps a library once per process and counts its users, so a later load of the
        // same path gets this very module, with the hook already set.
        station = LoadLibraryA((DoubleFolder() + "SVNEST.dll").c_str());
        // A fatal assertion leaves SetUp and skips the test body, but TearDown still runs; it must
        // therefore cope with a null station.
        ASSERT_NE(nullptr, station) << DoubleFolder();
        auto set = reinterpret_cast<DoubleSetHooksFn>(reinterpret_cast<void*>(GetProcAddress(station, "DoubleSetHooks")));
        ASSERT_NE(nullptr, set);
        set(&RunHook, nullptr);
        SetNestModuleFolder(DoubleFolder());
        g_calls = 0;
        g_run = nullptr;
    }
    void TearDown() override
    {
        // Dropped first, since the function may still refer to locals of the finished test body.
        g_run = nullptr;
        SetNestModuleFolder("");
        if (station)
            FreeLibrary(station);
        ReleaseOrders();
        SetCurrentOrder(nullptr);
        App().system.reset();
        App().dirs.reset();
        App().current.reset();
    }
    // Runs one nest and returns what the station was given. result is the station's answer and
    // expected is Nesting's own return value; they are separate because Nesting also returns 1
    // after a failed run. g_run keeps referring to this call's locals, so a test that calls
    // Nesting directly afterwards has to set g_run first.
    Seen Run(int expected = 1, int32_t result = 1)
    {
        Seen s;
        g_run = [&](HN_NESTINPUT* b, int32_t) {
            s = Record(b);
            return result;
        };
        EXPECT_EQ(expected, OM_NESTING::Nesting(nullptr, false));
        return s;
    }
    HMODULE station = nullptr;
};

TEST_F(Nesting, TheBlockFollowsTheSettings)
{
    Fill(*App().orders[0], 3);
    Fill(*App().orders[1], 2);
    CLOPTION_SYSTEM& o = *App().system;
    // Each row is one set of options with the block it must give. Taking "one table" (0x4000200)
    // as the base, two tables drop 0x4000000, material use adds 0x2, and the default material adds
    // 0x8000000 on top, giving 0xC000202. The material folder ends in exactly one backslash
    // whether or not the setting has one.
    struct Case {
        const char* what;
        bool doubleArea, doubleOrder, projector, threeScreen, materialUse, materialDefault;
        const char* dir;
        uint32_t flags;
        int32_t windowCount, areaCount, windows0, windows1;
        const char* location;  // null: none
    } cases[] = {
        {"one table", false, false, true, false, false, false, "C:\\mat", 0x4000200, 1, 1, 1, 0, nullptr},
        {"two tables, one order", true, false, true, false, false, false, "C:\\mat", 0x200, 2, 1, 2, 0, nullptr},
        {"one table, two records", false, true, true, false, false, false, "C:\\mat", 0x4000200, 1, 2, 1, 0, nullptr},
        {"no projector, 3 screens", false, false, false, true, false, false, "C:\\mat", 0x3000200, 1, 1, 1, 0, nullptr},
        {"material default", false, false, true, false, true, true, "C:\\mat", 0xC000202, 1, 1, 1, 0, "C:\\mat\\Default"},
        {"material folder", false, false, true, false, true, false, "C:\\mat", 0x4000202, 1, 1, 1, 0, "C:\\mat\\"},
        {"folder with backslash", false, false, true, false, true, false, "C:\\mat\\", 0x4000202, 1, 1, 1, 0, "C:\\mat\\"},
    };
    for (const Case& c : cases) {
        // Every option that a row names is assigned on each pass, so no row inherits a setting
        // from the one before.
        o.doubleNestArea = c.doubleArea;
        o.doubleOrder = c.doubleOrder;
        o.doubleProjector = c.projector;
        o.threeScreen = c.threeScreen;
        o.materialUse = c.materialUse;
        o.materialDefault = c.materialDefault;
        lstrcpynA(App().dirs->material, c.dir, sizeof App().dirs->material);
        const Seen s = Run();
        EXPECT_EQ(c.flags, s.flags[0]) << c.what;
        // The second area carries the same flags even in the rows where areaCount is 1.
        EXPECT_EQ(c.flags, s.flags[1]) << c.what;
        EXPECT_EQ(c.windowCount, s.windowCount) << c.what;
        EXPECT_EQ(c.areaCount, s.areaCount) << c.what;
        EXPECT_EQ(c.windows0, s.windows[0]) << c.what;
        EXPECT_EQ(c.windows1, s.windows[1]) << c.what;
        EXPECT_EQ(c.location == nullptr, s.locationNull[0]) << c.what;
        EXPECT_EQ(c.location ? c.location : "", s.location[0]) << c.what;
        // Three pieces in two sizes make six variants; the two of P2 are dropped, which leaves
        // four.
        EXPECT_EQ(4, s.pieceCount[0]) << c.what << ": type-3 pieces are left out";
        EXPECT_EQ(0, s.pieceCount[1]) << c.what;
        EXPECT_TRUE(s.callbacks) << c.what;
        EXPECT_EQ("MARKER.ORD", s.nameText);
        EXPECT_EQ("SVM", s.codeText);
    }
    // Two orders: one record per variant of each, in table order.
    o.doubleNestArea = o.doubleOrder = 1;
    // The remaining options keep the values of the last row, and the expected flags below count on
    // that.
    o.materialUse = 0;
    Seen s = Run();
    EXPECT_EQ(0x200u, s.flags[0]);
    EXPECT_EQ(1, s.windows[0]);
    EXPECT_EQ(1, s.windows[1]);
    EXPECT_EQ((std::vector<std::string>{"1:P1/36/A/S1", "1:P1/37/A/S1", "1:P3/36/A/S1", "1:P3/37/A/S1", "2:P1/36/A/S1",
                                        "2:P1/37/A/S1"}),
              s.names);
    // A production order takes no quantity limits, a prototype order does; neither sets 0x100.
    EXPECT_EQ(0, s.quantityMode);
    App().orders[0]->prototype = 1;
    s = Run();
    EXPECT_EQ(1, s.quantityMode);
    EXPECT_EQ(0u, s.flags[0] & 0x100u);
}

TEST_F(Nesting, TwoOrderModeNeedsPiecesInBoth)
{
    CLOPTION_SYSTEM& o = *App().system;
    o.doubleNestArea = o.doubleOrder = 1;
    // Order 2 stays as CreateOrders made it, without pieces, and that is what brings up the
    // message.
    Fill(*App().orders[0], 2);
    {
        bool told = false;
        svtest::DialogAnswerer a("Order problem", [&](HWND d) {
            told = true;
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(-1, OM_NESTING::Nesting(nullptr, false));
        EXPECT_TRUE(told) << "order 2 empty";
    }
    // Order 2 holds only a type-3 piece: -1 without a message.
    Fill(*App().orders[1], 1, false);
    // Fill marks a piece only from two pieces upwards, so the single piece is marked here.
    App().orders[1]->pieces->SetType(0, CLS_OrderPiece::TYPE_UNUSED);
    {
        // No dialog is expected. The handler still presses OK, so that an unwanted one fails the
        // check below instead of holding up the test.
        svtest::DialogAnswerer none(nullptr, [](HWND d) { svtest::ClickDialogButton(d, IDOK); }, 300);
        EXPECT_EQ(-1, OM_NESTING::Nesting(nullptr, false));
        EXPECT_FALSE(none.Answered());
    }
    EXPECT_EQ(0, g_calls) << "the station is not called";
}

TEST_F(Nesting, PlacedCountsBecomeCutCounts)
{
    CLS_Order& order = *App().orders[1];
    App().currentOrder = &order;  // one-order mode works on the current order, whichever it is
    Fill(order, 3);
    // Selects P3 (index 2) in its second variant, 37/A. The block must name these as the current
    // size and width.
    order.pieces->current = 2;
    order.pieces->currentVariant = 1;
    *App().orders[0]->files->fileName = CLS_FileName("C:\\orders\\OTHER.ORD");
    order.files->materialName = CLS_String("MAT");
    Seen seen;
    g_run = [&](HN_NESTINPUT* b, int32_t) {
        // Recorded before the edits below, so seen.size stays "37" although the hook then writes
        // "99" into the block.
        seen = Record(b);
        HN_LOADAREA& a = b->areas[0];
        // Records: P1 36, P1 37, P3 36, P3 37.
        a.pieces[0]->cutOriginals = 5;
        a.pieces[0]->cutFlipped = 4;
        a.pieces[1]->SetName("p1", nullptr, "a");  // name differs in case: found; width in case: no counts
        // The piece is found, so this record is not reported as lost, but its 9 is not taken over
        // because "a" is not "A".
        a.pieces[1]->cutOriginals = 9;
        // This is the one record that finds no piece. Its 7 is dropped, and it makes the message
        // speak of 1 record.
        a.pieces[2]->SetName(nullptr, nullptr, nullptr, "RENAMED");  // no piece of that style
        a.pieces[2]->cutOriginals = 7;
        a.pieces[3]->cutOriginals = 2;
        a.pieces[3]->cutFlipped = 1;
        lstrcpynA(a.currentSize, "99", sizeof a.currentSize);
        return 1;
    };
    // A piece pane that has painted everything before the station runs.
    HWND pane = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, pane);
    Frame().pieces = pane;
    svtest::PumpMessages(50);
    // Clears what is left of the pane's update region after the pumping, so that a region found
    // later can only come from the nest.
    ValidateRect(pane, nullptr);
    std::string told;
    {
        svtest::DialogAnswerer a("Nesting", [&](HWND d) {
            // 0xFFFF is the control id that Windows gives the text of a message box.
            told = svtest::WindowText(GetDlgItem(d, 0xFFFF));
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, OM_NESTING::Nesting(nullptr, false));
        EXPECT_TRUE(a.Answered()) << "the operator hears of the records that found no piece";
    }
    EXPECT_NE(std::string::npos, told.find("1 ")) << told;
    EXPECT_EQ("37", seen.size) << "the current piece's current size";
    EXPECT_EQ("A", seen.width);
    const CLS_OrderPieces& t = *order.pieces;
    // The arguments are piece and variant, both counted from 0: (2, 1) is P3 in size 37, the
    // fourth record.
    EXPECT_EQ(5, t.GetCutOriginals(0, 0));
    EXPECT_EQ(4, t.GetCutFlipped(0, 0));
    EXPECT_EQ(0, t.GetCutOriginals(0, 1)) << "a width differing only in case gets none";
    EXPECT_EQ(0, t.GetCutOriginals(2, 0));
    EXPECT_EQ(2, t.GetCutOriginals(2, 1));
    EXPECT_EQ(1, t.GetCutFlipped(2, 1));
    EXPECT_TRUE(order.flags & CLS_Order::FLAG_CHANGED);
    EXPECT_FALSE(App().orders[0]->flags & CLS_Order::FLAG_CHANGED);
    EXPECT_STREQ("MAT", order.files->materialName.c_str()) << "the texts do not come back as material texts";
    // The piece pane paints the new counts at once.
    EXPECT_TRUE(GetUpdateRect(pane, nullptr, FALSE)) << "the piece pane still shows the old counts";
    ValidateRect(pane, nullptr);

    // A failed run changes no order.
    order.flags = 0;
    // The hook writes a count and then reports failure with 0. The 50 must not reach the order,
    // which still holds the 5 of the first run, and its flags, cleared just above, must stay 0.
    g_run = [&](HN_NESTINPUT* b, int32_t) {
        b->areas[0].pieces[0]->cutOriginals = 50;
        return 0;
    };
    {
        svtest::DialogAnswerer a(nullptr, [&](HWND d) { svtest::ClickDialogButton(d, IDOK); });
        EXPECT_EQ(1, OM_NESTING::Nesting(nullptr, false));
        EXPECT_TRUE(a.Answered()) << "Internal error in Nesting module!";
    }
    EXPECT_EQ(5, t.GetCutOriginals(0, 0));
    EXPECT_EQ(0u, order.flags);

    // A nest that placed nothing hands every count back as it was: the order stays unchanged.
    g_run = [&](HN_NESTINPUT*, int32_t) { return 1; };
    // No dialog answerer is active here, so this run must also end without a message.
    EXPECT_EQ(1, OM_NESTING::Nesting(nullptr, false));
    EXPECT_EQ(5, t.GetCutOriginals(0, 0));
    EXPECT_EQ(0u, order.flags) << "nothing was placed";
    // The frame lets go of the handle before the window is destroyed, so nothing can repaint a
    // window that no longer exists.
    Frame().pieces = nullptr;
    DestroyWindow(pane);
}

TEST_F(Nesting, CrashNestThroughTheCallbacks)
{
    CLS_Order& order = *App().currentOrder;
    Fill(order, 2, false);
    *order.files->fileName = CLS_FileName("C:\\orders\\SHOE.ORD");
    const std::string crash = svtest::TempDir() + "\\crash.hns";
    int32_t loaded = -1;
    long blocksBefore = 0, blocksAfter = 0;
    g_run = [&](HN_NESTINPUT* b, int32_t resume) {
        EXPECT_EQ(1, resume);
        HN_NESTHEADER h{};
        // Works on a copy, so the angle of 45 reaches the file without changing the block's own
        // record.
        HN_CLS_IOKUS piece(*b->areas[0].pieces[0]);
        piece.angle = 45.0f;
        HN_CLS_IOKUS* list[2] = {&piece, nullptr};
        h.pieces = list;
        h.pieceCount = 1;
        h.direct = 1;
        lstrcpynA(h.fileName, crash.c_str(), sizeof h.fileName);
        b->areas[0].saveNestFn(&h);
        // A zeroed header that knows only the file name: the piece checked below can have come
        // from nowhere but the file.
        HN_NESTHEADER back{};
        back.direct = 1;
        lstrcpynA(back.fileName, crash.c_str(), sizeof back.fileName);
        // Taken after the save and right before the load, so the comparison covers just the load
        // and its release.
        blocksBefore = SvHeapLiveBlocks();
        b->areas[0].loadNestFn(&back, 0);
        // Noted before the release. The second argument of loadNestFn is 0 to load and 1 to give
        // the pieces back.
        loaded = back.pieceCount;
        EXPECT_EQ(45.0f, back.pieces && back.pieces[0] ? back.pieces[0]->angle : 0.0f);
        b->areas[0].loadNestFn(&back, 1);
        blocksAfter = SvHeapLiveBlocks();
        EXPECT_EQ(nullptr, back.pieces);
        return 1;
    };
    EXPECT_EQ(1, OM_NESTING::Nesting(nullptr, true));
    EXPECT_EQ(1, loaded);
    EXPECT_EQ(blocksBefore, blocksAfter) << "the release gives back what the load took";
    // The crash nest names its order; the station's crash entries report it.
    auto setCrash = reinterpret_cast<DoubleSetCrashFn>(reinterpret_cast<void*>(GetProcAddress(station, "DoubleSetCrash")));
    ASSERT_NE(nullptr, setCrash);
    setCrash(1, crash.c_str());
    EXPECT_TRUE(OM_NESTING::IsCrashNestData());
    char name[64] = "x";
    OM_NESTING::GetCrashNestName(name, sizeof name);
    EXPECT_STREQ("C:\\orders\\SHOE.ORD", name);
    // Room for five characters and the terminator, so the path is cut to "C:\or".
    char cut[6] = "";
    OM_NESTING::GetCrashNestName(cut, sizeof cut);
    EXPECT_STREQ("C:\\or", cut);
    setCrash(0, "C:\\nowhere\\none.hns");
    EXPECT_FALSE(OM_NESTING::IsCrashNestData());
    // name still holds the path from above, so the call has to clear the buffer when there is no
    // crash nest.
    OM_NESTING::GetCrashNestName(name, sizeof name);
    EXPECT_STREQ("", name);
}

TEST_F(Nesting, AbsentStationDoesNothing)
{
    // The scratch folder has no station library. The fixture's copy is still loaded, so the
    // answers below must go by the folder and not by what is in the process.
    SetNestModuleFolder(svtest::TempDir() + "\\");
    EXPECT_EQ(0, IsNestModulePresent());
    EXPECT_EQ(0, OM_NESTING::Nesting(nullptr, false));
    EXPECT_EQ(1, OM_NESTING::Calibration(nullptr));
    EXPECT_FALSE(OM_NESTING::IsCrashNestData());
    EXPECT_EQ(0, g_calls);
    // Absence is not remembered: as soon as the folder is right again, the station is found.
    SetNestModuleFolder(DoubleFolder());
    EXPECT_EQ(1, IsNestModulePresent());
    // Calibration: no pieces, no material, the calibration flags.
    Seen s;
    g_run = [&](HN_NESTINPUT* b, int32_t) {
        s = Record(b);
        return 1;
    };
    EXPECT_EQ(1, OM_NESTING::Calibration(nullptr));
    // This is the one-table value 0x4000200 with 0x400 added.
    EXPECT_EQ(0x4000600u, s.flags[0]);
    EXPECT_EQ(0, s.pieceCount[0]);
    EXPECT_TRUE(s.locationNull[0]);
}

}  // namespace
