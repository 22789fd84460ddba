/*
 * Checks how nested pieces leave a station session and come back: EndNest storing them in a result
 * pair, PlaceResultPieces rebuilding them, FreeNestWindow emptying a window, and the counters kept
 * against the ordered quantities. The material table and the cross marks are tested without
 * sessions of pieces. The table and g_NestSessions are global state, so a test has to leave both
 * empty for the next one. EndNestTest reads the table first, Build then makes sessions that share
 * one layout, and TearDown frees what EndNest has not already released.
 */
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The table of a scripted cutter: Calf (S 1, F 1), Kid (S 2, F 0), Suede (S 3, F 2).
CutDeviceScript ThreeMaterials()
{
    CutDeviceScript s;
    s.materials = {{"Calf", 1, 10, 1}, {"Kid", 2, 20, 0}, {"Suede", 3, 30, 2}};
    return s;
}

void ReadScripted(CutDeviceScript s)
{
    // The double lives only for this call, but the table read through it stays, and the later
    // quantity checks work from it.
    ScopedCutDeviceDouble d(s);
    ASSERT_EQ(ReadMaterialTable(), 0);
}

}  // namespace

TEST(MaterialTable, ReadResultsAndTheTableKept)
{
    // The steps below build on each other: the three rows read first must survive every failed
    // read, then grow to four, and are freed only at the end. Moving a block changes what the
    // following ones expect.
    HN_MaterialTable::Free();
    EXPECT_FALSE(HN_MaterialTable::IsRead());
    EXPECT_EQ(HN_MaterialTable::GetMaterialStratification(0), 1);
    EXPECT_EQ(HN_MaterialTable::GetMaterialFlipped(0), 1);

    {
        CutDeviceScript s = ThreeMaterials();
        ScopedCutDeviceDouble d(s);
        EXPECT_EQ(ReadMaterialTable(), 0);
        EXPECT_EQ(s.lastUnit, 5);
        // rfind with start 0 is a prefix test, so the language number that follows is left open.
        EXPECT_EQ(s.calls[0].rfind("SetLanguage", 0), 0u);
    }
    ASSERT_EQ(HN_MaterialTable::GetCount(), 3);
    const struct { int i; const char* name; int s, t, f; } rows[] = {
        {0, "Calf", 1, 10, 1}, {1, "Kid", 2, 20, 0}, {2, "Suede", 3, 30, 2}};
    for (const auto& r : rows) {
        EXPECT_STREQ(HN_MaterialTable::GetName(r.i), r.name);
        EXPECT_EQ(HN_MaterialTable::GetMaterialStratification(r.i), r.s);
        EXPECT_EQ(HN_MaterialTable::GetTraverse(r.i), r.t);
        EXPECT_EQ(HN_MaterialTable::GetMaterialFlipped(r.i), r.f);
    }
    // Indices the table does not hold give 1.
    for (int i : {-1, 3, 99}) {
        EXPECT_EQ(HN_MaterialTable::GetMaterialStratification(i), 1) << i;
        EXPECT_EQ(HN_MaterialTable::GetMaterialFlipped(i), 1) << i;
        EXPECT_EQ(HN_MaterialTable::GetTraverse(i), 1) << i;
        // The name has no default, unlike the numbers: callers get null for an index outside the
        // table.
        EXPECT_EQ(HN_MaterialTable::GetName(i), nullptr) << i;
    }

    const struct { const char* what; std::function<void(CutDeviceScript&)> script; int result; } fails[] = {
        {"version 11999", [](CutDeviceScript& s) { s.serial = 11999; }, 1},
        {"no table", [](CutDeviceScript& s) { s.tableWorks = false; }, 2},
        {"no interface", [](CutDeviceScript& s) { s.makeFails = true; }, 3},
    };
    for (const auto& f : fails) {
        CutDeviceScript s = ThreeMaterials();
        // Cut to one row, so a failed read that replaced the table anyway would show a count of 1
        // instead of 3.
        s.materials.resize(1);
        f.script(s);
        ScopedCutDeviceDouble d(s);
        EXPECT_EQ(ReadMaterialTable(), f.result) << f.what;
        EXPECT_EQ(HN_MaterialTable::GetCount(), 3) << f.what << ": the old table stays";
    }
    {
        // No device 1: the interface's error text is shown, the offer of a new device counts as
        // cancelled.
        CutDeviceScript s = ThreeMaterials();
        s.selectWorks = false;
        ScopedCutDeviceDouble d(s);
        std::string text;
        svtest::DialogAnswerer answer("Sarvel Nesting", [&](HWND box) {
            // A lambda without captures converts to the callback type, so the string travels
            // through the LPARAM. Returning TRUE keeps the enumeration going through all the box's
            // controls.
            EnumChildWindows(box, [](HWND c, LPARAM p) -> BOOL {
                char t[128];
                GetWindowTextA(c, t, sizeof t);
                if (strstr(t, "not defined"))
                    *reinterpret_cast<std::string*>(p) = t;
                return TRUE;
            }, LPARAM(&text));
            svtest::ClickDialogButton(box, IDOK);
        });
        // A device that cannot be selected gives the same result as an interface that cannot be
        // made.
        EXPECT_EQ(ReadMaterialTable(), 3);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(text, "Device is not defined.");
    }
    {
        // A heap failure while the new table is built keeps the old one.
        CutDeviceScript s = ThreeMaterials();
        s.materials.push_back({"Nubuck", 4, 40, 4});
        ScopedCutDeviceDouble d(s);
        SvHeapFailAfter(2);
        EXPECT_EQ(ReadMaterialTable(), 2);
        // The forced failure has to be switched off before the next read, which needs the heap.
        SvHeapFailAfter(-1);
        EXPECT_EQ(HN_MaterialTable::GetCount(), 3);
        EXPECT_STREQ(HN_MaterialTable::GetName(2), "Suede");
        // Read again: a table of the cutter's new size.
        EXPECT_EQ(ReadMaterialTable(), 0);
        EXPECT_EQ(HN_MaterialTable::GetCount(), 4);
        EXPECT_EQ(HN_MaterialTable::GetMaterialFlipped(3), 4);
    }
    {
        // While a cutting run reads the table it is updated in place, never replaced or freed.
        g_NestSessions.Alloc(1);
        // This flag on a session is what locks the table: from here on its rows may change, but
        // not its storage.
        g_NestSessions.Add(0)->cuttingActive = 1;
        CutDeviceScript s = ThreeMaterials();
        s.materials.push_back({"Nubuck", 9, 90, 9});
        ScopedCutDeviceDouble d(s);
        EXPECT_EQ(ReadMaterialTable(), 0);
        // The fourth row held 4 before, so 9 shows that the values were overwritten in place.
        EXPECT_EQ(HN_MaterialTable::GetMaterialStratification(3), 9);
        s.materials.pop_back();
        EXPECT_EQ(ReadMaterialTable(), 0);
        // The cutter now has three rows, yet the count stays 4: during a cutting run the table
        // does not shrink.
        EXPECT_EQ(HN_MaterialTable::GetCount(), 4);
        // Free refuses and reports it. Once the sessions are released the same call succeeds
        // below.
        EXPECT_FALSE(HN_MaterialTable::Free());
        g_NestSessions.Free();
    }
    EXPECT_TRUE(HN_MaterialTable::Free());
    EXPECT_EQ(HN_MaterialTable::GetCount(), 0);
}

TEST(CrossShape, MarksOfBothKinds)
{
    tagAPOINT* p = nullptr;
    int n = 0;
    EXPECT_EQ(MakeCrossShape(2, &p, &n, 0.0f, 1.0f), 1);
    ASSERT_EQ(n, 5);
    // Kind 2 is a closed square, so its fifth point repeats the first. The half side is 1000 at
    // scale 1.
    const float square[5][2] = {{-1000, -1000}, {-1000, 1000}, {1000, 1000}, {1000, -1000}, {-1000, -1000}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i].x, square[i][0]) << i;
        EXPECT_EQ(p[i].y, square[i][1]) << i;
        // The first point has no pen and only moves to the start; the other four draw the sides.
        EXPECT_EQ(p[i].atr.IsPen() != 0, i > 0) << i;
        EXPECT_EQ(p[i].atr.GetTypPenAll(), 1) << i;
    }
    EXPECT_EQ(MakeCrossShape(1, &p, &n, 0.0f, 2.0f), 1);
    ASSERT_EQ(n, 6);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    // Kind 1 reaches 1000 from the centre at scale 1, so scale 2 gives 2000 each way.
    EXPECT_EQ(minX, -2000.0f);
    EXPECT_EQ(maxX, 2000.0f);
    EXPECT_EQ(minY, -2000.0f);
    EXPECT_EQ(maxY, 2000.0f);
    EXPECT_EQ(p[1].x, 0.0f);
    EXPECT_EQ(p[1].y, 2000.0f);
    // A quarter turn is exact: (x, y) becomes (-y, x).
    EXPECT_EQ(MakeCrossShape(2, &p, &n, 90.0f, 1.0f), 1);
    for (int i = 0; i < 5; ++i) {
        // Compared without tolerance: (-1000, 1000) must become exactly (-1000, -1000), with no
        // rounding left from the sine and cosine.
        EXPECT_EQ(p[i].x, -square[i][1]) << i;
        EXPECT_EQ(p[i].y, square[i][0]) << i;
    }
    // An unknown kind still returns 1, so a caller has to look at the count or the pointer to see
    // that there is no shape.
    EXPECT_EQ(MakeCrossShape(3, &p, &n, 0.0f, 1.0f), 1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(p, nullptr);
}

namespace {

// One area's sessions, built by hand as the run builds them.
class EndNestTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        ReadScripted(ThreeMaterials());
    }
    void TearDown() override
    {
        // EndNest releases the sessions itself, so this loop serves the tests that never call it
        // or fail before it.
        if (g_NestSessions.IsAllocated()) {
            for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i) {
                HN_NestSession* s = g_NestSessions.At(i);
                // Both windows point to the same layout. It is deleted once, through session 0,
                // and a later session's only if it is a different one.
                if (i == 0 || (s->layout && s->layout != g_NestSessions.At(0)->layout))
                    delete s->layout;
                delete s->options;
                delete s->pieceMenu;
            }
            g_NestSessions.Free();
        }
        SvHeapFree(results.entries);
        HN_MaterialTable::Free();
        regtest::StationRegistry::TearDown();
    }

    // Two windows of area 0 (or one), layout pieces "Vamp" and a long-named one.
    void Build(int windows)
    {
        g_NestSessions.Alloc(windows);
        // The sessions come before the layout, whose constructor takes their keys; 0 stands for a
        // missing second window.
        HN_NestSession* s1 = g_NestSessions.Add(0);
        HN_NestSession* s2 = windows == 2 ? g_NestSessions.Add(0) : nullptr;
        layout = new HN_NestLayout(int32_t(s1->key), s2 ? int32_t(s2->key) : 0);
        layout->pieces = SvHeapAllocArray<HN_NestKus*>(3);
        HN_CLS_IOKUS vamp, longer;
        vamp.SetName("Vamp", "38", "G", "Oxford");
        // A closed rectangle of 40 by 20: the fifth point repeats the first.
        const tagAPOINT pts[] = {{0, 0, ATR()}, {40, 0, ATR()}, {40, 20, ATR()}, {0, 20, ATR()}, {0, 0, ATR()}};
        vamp.SetPoints(pts, 5, 5);
        vamp.boundaryBox.SetF(0.0f, 20.0f, 40.0f, 0.0f);
        vamp.orderedOriginals = 4;
        vamp.orderedFlipped = 4;
        // These texts are longer than the result fields, which lets the tests see where they are
        // cut.
        longer.SetName(longName.c_str(), "a-very-long-size", "widest-width", "Oxford");
        longer.SetPoints(pts, 5, 5);
        longer.boundaryBox.SetF(0.0f, 20.0f, 40.0f, 0.0f);
        // The layout must hold its own copies, since vamp and longer end with this function while
        // the tests go on using the pieces.
        layout->AddInputPiece(vamp, false, true);
        layout->AddInputPiece(longer, false, true);
        for (HN_NestSession* s : {s1, s2}) {
            if (!s)
                continue;
            s->layout = layout;
            // The options must exist before the hand state is reset, because Reset reads them.
            s->options = new Options;
            s->pieceMenu = new HN_HandState();
            s->pieceMenu->Reset(*s->options);
            s->withQuantities = 1;
            // With this mark set, EndNest asks its question for the window, unless the area is a
            // shown one. A test clears it to 0 to keep a window from asking.
            s->inputMark = 11035;
            s->matWidth = 2400;
            s->matLength = 1200;
        }
        // CheckKusQuantity gets no session as an argument and works on the active one.
        g_NestSessions.SetActive(s1->key);
    }

    // A nested copy of layout piece t at (x, y), turned and mirrored.
    HN_NestKus* Nest(HN_NestSession& s, int t, float x, float y, float angle, uint16_t mirror)
    {
        HN_NestView* v = s.View();
        auto* k = new HN_NestKus(*layout->pieces[t]);
        // The low five bits of the flags: the mirror value in bits 0 and 1, then 4 + 16 = 0x14.
        // Mirror 1 thus gives 0x15 and mirror 2 gives 0x16.
        const uint16_t bits = uint16_t(mirror | (1u << 2) | (2u << 3));
        // Mirror bits 3 stand for no mirroring, as the results take them.
        if (mirror == 1)
            k->MirrorX();
        else if (mirror == 2)
            k->MirrorY();
        k->flags = uint16_t((k->flags & ~0x1Fu) | bits);
        // The order matters: mirroring comes before the turn, and the turned piece goes back to
        // the origin before it is moved, so that (x, y) ends up as its position. PlaceResultPieces
        // must arrive at the same points.
        k->Rotate(angle);
        k->angle = angle;
        k->MoveToOrigin();
        k->Move(tagAPOINT(x, y, ATR()));
        // Only bit 0 decides the side, so mirror 3 counts on side 1 although nothing was mirrored.
        k->countSide = int32_t(mirror & 1);
        // The view holds the piece from here on and must have room for it, as the array is not
        // enlarged here.
        v->pieces[v->count++] = k;
        return k;
    }

    HN_NESTINPUT Block(HN_LOADAREA& area)
    {
        HN_NESTINPUT b{};
        // The block only points to the area, so the caller's area must outlive it.
        b.areas = &area;
        b.areaCount = 1;
        b.windowCount = 2;
        return b;
    }

    const std::string longName = std::string(40, 'L');
    HN_NestLayout* layout = nullptr;
    HN_RESULTPAIR results{};
    // Values EndNest would not store in these tests, so an output that was left alone can be told
    // from one that was written.
    int32_t width = -1, length = -1;
    uint32_t resultValue = 9;
};

}  // namespace

TEST_F(EndNestTest, TwoWindowsStoreTheirEntriesInTurn)
{
    Build(2);
    HN_NestSession* s1 = g_NestSessions.At(0);
    HN_NestSession* s2 = g_NestSessions.At(1);
    Nest(*s1, 0, 100, 50, 90, 0);
    Nest(*s1, 1, 300, 50, 0, 1);
    Nest(*s2, 0, 500, 80, 180, 2);
    // Two numbers in one: thousands and remainder, both 1 here. EndNest turns them into the size
    // and width names that are checked at the end.
    layout->currentSizeWidth = 1 * 1000 + 1;
    layout->sizeNames.Add("a-very-long-size", 0);
    layout->widthNames.Add("widest-width", 0);
    layout->currentMaterialText = CLS_String(std::string(40, 'm').c_str());
    // An earlier buffer in the pair: the first window that stores starts a fresh one.
    results.entries = static_cast<HN_RESULTKUS*>(SvHeapAlloc(7 * sizeof(HN_RESULTKUS)));
    // Seven old entries: a final count of 3 rather than 10 shows that they were not added to.
    results.count = 7;

    HN_LOADAREA area{};
    area.windows = 2;
    area.previousResults = &results;
    area.resultValueRef = &resultValue;
    area.widthRef = &width;
    area.lengthRef = &length;
    // The second window was started without input pieces: only the first asks.
    s2->inputMark = 0;
    HN_NESTINPUT b = Block(area);
    int asked = 0;
    svtest::DialogAnswerer answer("End nesting", [&](HWND box) {
        ++asked;
        svtest::SaveScreenshot("EndNestQuestion");
        svtest::ClickDialogButton(box, IDYES);
    });
    EXPECT_EQ(EndNest(&b), 1);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(asked, 1);
    // Two pieces from the first window and one from the second, which is stored although no
    // question was asked for it.
    ASSERT_EQ(results.count, 3u);
    // The windows count from 1. The flags are the bits set by Nest, and the side follows bit 0 of
    // the mirror value.
    const struct { float x, y, angle; uint16_t flags; int window, side; } want[] = {
        {100, 50, 90, 0x14, 1, 0}, {300, 50, 0, 0x15, 1, 1}, {500, 80, 180, 0x16, 2, 0}};
    for (int i = 0; i < 3; ++i) {
        const HN_RESULTKUS& e = results.entries[i];
        EXPECT_EQ(e.position.x, want[i].x) << i;
        EXPECT_EQ(e.position.y, want[i].y) << i;
        EXPECT_EQ(e.angle, want[i].angle) << i;
        EXPECT_EQ(e.flags, want[i].flags) << i;
        EXPECT_EQ(e.window, want[i].window) << i;
        EXPECT_EQ(e.countSide, want[i].side) << i;
    }
    EXPECT_STREQ(results.entries[0].name, "Vamp");
    // A name of 40 characters is cut to 33.
    EXPECT_EQ(std::string(results.entries[1].name), std::string(33, 'L'));
    EXPECT_EQ(resultValue, 0u);
    EXPECT_EQ(width, 2400);
    EXPECT_EQ(length, 1200);
    // Longer texts are cut to fit their fields: the size from 16 characters to 7, the width from
    // 12 to 5 and the material text from 40 to 32.
    EXPECT_STREQ(area.currentSize, "a-very-");
    EXPECT_STREQ(area.currentWidth, "wides");
    EXPECT_EQ(std::string(area.currentText), std::string(32, 'm'));
    // s1 and s2 must not be used after EndNest, and TearDown skips its loop.
    EXPECT_FALSE(g_NestSessions.IsAllocated());
}

TEST_F(EndNestTest, AnsweredNoLeavesThePairAndTheSizes)
{
    Build(1);
    Nest(*g_NestSessions.At(0), 0, 100, 50, 0, 0);
    HN_LOADAREA area{};
    area.windows = 1;
    area.previousResults = &results;
    area.resultValueRef = &resultValue;
    area.widthRef = &width;
    area.lengthRef = &length;
    HN_NESTINPUT b = Block(area);
    svtest::DialogAnswerer answer("End nesting", [](HWND box) { svtest::ClickDialogButton(box, IDNO); });
    // Answering No is not an error: the nest still ends with 1, only nothing is stored.
    EXPECT_EQ(EndNest(&b), 1);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(results.entries, nullptr);
    EXPECT_EQ(results.count, 0u);
    // The starting values 9 and -1 are still there, so No skips the outputs as well as the
    // entries.
    EXPECT_EQ(resultValue, 9u);
    EXPECT_EQ(width, -1);
}

TEST_F(EndNestTest, AShownAreaWritesTheCountsIntoItsRecords)
{
    Build(1);
    layout->pieces[0]->placed = 3;
    layout->pieces[0]->placedFlipped = 2;
    layout->pieces[1]->placed = 70000;  // cut to 16 bits as the record holds them
    HN_CLS_IOKUS r0, r1;
    HN_CLS_IOKUS* records[] = {&r0, &r1};
    Nest(*g_NestSessions.At(0), 0, 100, 50, 0, 0);
    HN_LOADAREA area{};
    // No answerer is installed, because a shown area ends without a question. It reports counts
    // only and leaves the result pair alone.
    area.flags = HN_LOADAREA::ShowWindow;
    area.windows = 1;
    // The records match the layout's pieces by index, so their order must be the same.
    area.pieces = records;
    area.pieceCount = 2;
    area.previousResults = &results;
    HN_NESTINPUT b = Block(area);
    EXPECT_EQ(EndNest(&b), 1);
    EXPECT_EQ(r0.cutOriginals, 3);
    EXPECT_EQ(r0.cutFlipped, 2);
    // 70000 - 65536 leaves 4464.
    EXPECT_EQ(r1.cutOriginals, uint16_t(70000));
    EXPECT_EQ(results.entries, nullptr);
}

TEST_F(EndNestTest, ResultsPutBackGiveThePiecesAgain)
{
    Build(2);
    HN_NestSession* s1 = g_NestSessions.At(0);
    HN_NestSession* s2 = g_NestSessions.At(1);
    const HN_NestKus* a = Nest(*s1, 0, 100, 50, 90, 1);
    const HN_NestKus* c = Nest(*s1, 0, 700, 60, 30, 3);
    Nest(*s2, 0, 500, 80, 180, 2);
    HN_RESULTKUS entries[4] = {};
    const HN_NestKus* src[] = {a, c};
    for (int i = 0; i < 2; ++i) {
        entries[i].position = src[i]->position;
        entries[i].angle = src[i]->angle;
        // Only the five low bits belong in a result; the remaining flags are the piece's own.
        entries[i].flags = uint16_t(src[i]->flags & 0x1F);
        snprintf(entries[i].name, sizeof entries[i].name, "%s", "Vamp");
        entries[i].window = 1;
    }
    snprintf(entries[2].name, sizeof entries[2].name, "%s", "Vamp");
    entries[2].window = 2;  // the other window's
    snprintf(entries[3].name, sizeof entries[3].name, "%s", "Unknown");
    entries[3].window = 1;  // not in the layout: skipped
    const HN_RESULTPAIR pair = {entries, 4};

    HN_NestView* v = s1->View();
    // The points are copied out, because FreeKus below releases the pieces they belong to.
    std::vector<std::vector<std::pair<float, float>>> before;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::pair<float, float>> pts;
        for (int j = 0; j < v->pieces[i]->pointCount; ++j)
            pts.push_back({v->pieces[i]->points[j].x, v->pieces[i]->points[j].y});
        before.push_back(pts);
    }
    v->FreeKus();
    // Set to zero so that the count of 2 at the end can only come from PlaceResultPieces.
    layout->pieces[0]->placed = 0;
    layout->pieces[0]->placedFlipped = 0;
    PlaceResultPieces(*s1, pair);
    // Of the four entries one belongs to window 2 and one names an unknown piece, which leaves
    // two.
    ASSERT_EQ(v->count, 2);
    for (int i = 0; i < 2; ++i) {
        const HN_NestKus& k = *v->pieces[i];
        // The pieces behind a and c are gone by now; src[i] == a compares addresses and reads
        // nothing through them.
        EXPECT_NEAR(k.position.x, src[i] == a ? 100.0f : 700.0f, 1e-3) << i;
        EXPECT_EQ(k.angle, entries[i].angle) << i;
        EXPECT_EQ(k.flags & 0x1F, entries[i].flags) << i;
        ASSERT_EQ(size_t(k.pointCount), before[i].size());
        for (int j = 0; j < k.pointCount; ++j) {
            // The points are mirrored, turned and moved afresh from the layout piece, so they
            // match within float rounding only.
            EXPECT_NEAR(k.points[j].x, before[i][j].first, 1e-3) << i << "," << j;
            EXPECT_NEAR(k.points[j].y, before[i][j].second, 1e-3) << i << "," << j;
        }
        EXPECT_NE(v->screenPoints[i], nullptr);
    }
    EXPECT_EQ(layout->pieces[0]->placed, 2);
}

TEST_F(EndNestTest, FreeNestWindowLeavesAnEmptyViewAndFreesItsBlocks)
{
    Build(1);
    HN_NestSession* s = g_NestSessions.At(0);
    // A size other than the 50 expected below, so the test sees the view going back to its
    // starting capacity.
    s->View()->Resize(150);
    Nest(*s, 0, 100, 50, 0, 0);
    // Both strings come from the station's heap, because FreeNestWindow frees them there.
    s->matDir = SvHeapStrDup("C:\\hides\\");
    s->matName = SvHeapStrDup("cowL.mth");
    s->hasMaterial = 1;
    FreeNestWindow(*s);
    // The view is fetched again after the call, since a pointer taken earlier might no longer be
    // the session's.
    HN_NestView* v = s->View();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->count, 0);
    EXPECT_EQ(v->capacity, 50u);
    EXPECT_EQ(v->material, nullptr);
    EXPECT_EQ(s->matDir, nullptr);
    EXPECT_EQ(s->matName, nullptr);
    EXPECT_EQ(s->units, nullptr);
    EXPECT_EQ(s->matLength, 0);
    EXPECT_EQ(s->hasMaterial, 0u);
    EXPECT_EQ(s->withQuantities, 0u);
    // The session keeps its layout object, but the pieces and names in it are gone.
    EXPECT_EQ(layout->pieceCount, 0u);
    EXPECT_EQ(layout->pieceNames.GetCount(), 0u);
}

TEST_F(EndNestTest, QuantitiesAgainstTheOrder)
{
    Build(1);
    HN_NestSession& s = *g_NestSessions.At(0);
    HN_NestKus& t = *layout->pieces[0];
    // Each new piece adds S to its own side and F to the other. With S 1, 3 placed and 4 ordered,
    // one more gives 4 and fits, while two give 5 and are refused.
    const struct { int material, q, qf, placed, placedF, side, n, quiet, check; int want; bool beep; } rows[] = {
        {0, 4, 4, 3, 0, 0, 1, 0, 1, 1, false},   // S 1, F 1: one more fits
        {0, 4, 4, 3, 0, 0, 2, 0, 1, 0, true},    // two do not
        {0, 4, 4, 3, 0, 0, 2, 1, 1, 0, false},   // quiet: no beep
        {1, 4, 0, 3, 0, 0, 1, 0, 1, 0, true},    // S 2, F 0: 5 pieces of 4 are refused
        {0, 4, 4, 0, 3, 1, 1, 0, 1, 1, false},   // the flipped side
        {0, 4, 4, 0, 3, 1, 2, 0, 1, 0, true},
        {0, 4, 4, 9, 9, 0, 5, 0, 0, 1, false},   // no check
    };
    for (const auto& r : rows) {
        // A refusal with a beep clears repeatKus, so each row sets up the whole state again.
        t.materialIndex = r.material;
        t.quantity = r.q;
        t.quantityFlipped = r.qf;
        t.placed = r.placed;
        t.placedFlipped = r.placedF;
        s.pieceMenu->side = r.side;
        s.pieceMenu->repeatKus = &t;
        s.pieceMenu->cursorParked = 1;
        // The beep count runs on through the program, so only the difference says something about
        // this call.
        const long beeps = HN_BeepCount();
        EXPECT_EQ(CheckKusQuantity(r.n, r.quiet, r.check), r.want) << r.material << r.n << r.side;
        EXPECT_EQ(HN_BeepCount() - beeps, r.beep ? 1 : 0) << r.material << r.n << r.side;
        // The refusal that beeps also drops the piece from the hand; a quiet one leaves it there
        // for the caller.
        EXPECT_EQ(s.pieceMenu->repeatKus == nullptr, r.beep) << r.material << r.n << r.side;
    }
    s.withQuantities = 0;
    s.pieceMenu->repeatKus = &t;
    // Without quantities even 100 pieces pass, although the check is switched on.
    EXPECT_EQ(CheckKusQuantity(100, 0, 1), 1);

    // Counting and taking back give the counters back on both sides.
    for (int withQ : {1, 0})
        for (int side : {0, 1}) {
            s.withQuantities = uint32_t(withQ);
            t.materialIndex = 2;  // S 3, F 2
            t.placed = 10;
            t.placedFlipped = 10;
            s.pieceMenu->side = side;
            s.pieceMenu->repeatKus = &t;
            CountPlacedKus(s.key);
            if (withQ) {
                // On side 0 the originals gain S, 10 + 3 = 13, and the flipped ones F, 10 + 2 =
                // 12; side 1 swaps the two.
                EXPECT_EQ(t.placed, side == 0 ? 13 : 12);
                EXPECT_EQ(t.placedFlipped, side == 0 ? 12 : 13);
            } else {
                // Without quantities S and F play no part: one piece counts as 1, on its own side
                // only.
                EXPECT_EQ(t.placed, side == 0 ? 11 : 10);
                EXPECT_EQ(t.placedFlipped, side == 0 ? 10 : 11);
            }
            // Taking back needs the same side and quantity mode as the counting did, or the
            // counters do not return to 10.
            layout->UncountKus(t, side, 0, withQ);
            EXPECT_EQ(t.placed, 10) << withQ << side;
            EXPECT_EQ(t.placedFlipped, 10) << withQ << side;
        }
}
