// The layout of an input area: its views, its object array and its name lists; the work
// record's reset and the taking down of a session's digitized state.
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_View.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/cut/Cutclass.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

// An outline of three points whose coordinates are left unset, enough for tests about ownership
// and counting. The points come from SvHeap, so a piece that is not freed shows in the live block
// count. The caller owns the piece until a layout, view or work record takes it.
DGT_Kus* Piece()
{
    DGT_Kus* k = new DGT_Kus();
    k->points = SvHeapAllocArray<tagAPOINT>(4);
    k->pointCount = 3;
    k->outerCount = 3;
    return k;
}

TEST(DgtLayout, KeysGiveViews)
{
    // A second key of -1 means that the area has a single view.
    DGT_Layout one(1000, -1);
    EXPECT_EQ(1, one.viewCount);
    ASSERT_NE(nullptr, one.GetView(1000));
    EXPECT_EQ(1000, one.GetView(1000)->key);
    EXPECT_THROW(one.GetView(1001), TEState::TERange);
    EXPECT_THROW(one.GetView(-1), TEState::TERange) << "the unused second key names no view";

    DGT_Layout two(1000, 1001);
    EXPECT_EQ(2, two.viewCount);
    EXPECT_EQ(1001, two.GetView(1001)->key);
    EXPECT_NE(two.GetView(1000), two.GetView(1001));

    // The first key must be positive. A valid second key does not make up for a bad first one, as
    // the -5 case shows.
    EXPECT_THROW(DGT_Layout(0, -1), TEState::TEInvalidParam);
    EXPECT_THROW(DGT_Layout(-5, 1001), TEState::TEInvalidParam);
}

TEST(DgtLayout, ViewsStartEmpty)
{
    DGT_View v(1000);
    EXPECT_EQ(50, v.pieceCapacity);
    EXPECT_EQ(0, v.pieceCount);
    EXPECT_EQ(-10000, v.crossX);
    EXPECT_EQ(-10000, v.crossY);
    // The three arrays run in parallel: slot i holds a piece, its device points and their
    // attributes. Empty slots must be null from the start.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(nullptr, v.pieces[i]);
        EXPECT_EQ(nullptr, v.devicePoints[i]);
        EXPECT_EQ(nullptr, v.deviceAttributes[i]);
    }
}

TEST(DgtLayout, AViewThatCannotBeMadeLeavesNothingBehind)
{
    // Each allocation of the two views refused in turn.
    for (long n = 0;; ++n) {
        const long live = SvHeapLiveBlocks();
        // Lets n allocations succeed and refuses the next, so each round breaks the construction
        // one step later than the round before.
        SvHeapFailAfter(n);
        bool made = false, memory = false;
        try {
            DGT_Layout l(1000, 1001);
            made = true;
            // Switched off here while the layout is still alive; the call after the catch block
            // covers the path where the constructor threw.
            SvHeapFailAfter(-1);
        } catch (const TEState::TEMemory&) {
            memory = true;
        }
        SvHeapFailAfter(-1);
        // By now a finished layout has been destroyed too, so the count must match whether
        // construction worked or not.
        EXPECT_EQ(live, SvHeapLiveBlocks()) << "refused after " << n;
        // The first round that succeeds has passed every allocation of the constructor, which ends
        // the loop.
        if (made)
            break;
        EXPECT_TRUE(memory) << n;
        // A bound against looping forever should construction never succeed.
        ASSERT_LT(n, 40);
    }
}

TEST(DgtLayout, ObjectArrayGrowsByHundredWhenTheNextSlotIsTheLast)
{
    DGT_Layout l(1000, -1);
    EXPECT_EQ(nullptr, l.objects);
    ASSERT_EQ(1, l.Reserve(500));
    for (int i = 0; i < 499; ++i)
        ASSERT_EQ(1, l.AddKus(Piece()));
    // With 499 objects in 500 slots there has been no grow yet.
    EXPECT_EQ(500, l.capacity);
    DGT_Kus* last = Piece();
    // The array grows when the count after adding would reach the capacity: 499 + 1 = 500, so 100
    // slots are added before the piece is stored at index 499. One slot therefore stays free
    // behind the last object.
    ASSERT_EQ(1, l.AddKus(last));
    EXPECT_EQ(600, l.capacity);
    EXPECT_EQ(500, l.objectCount);
    EXPECT_EQ(last, l.objects[499]);
    EXPECT_EQ(nullptr, l.objects[500]) << "new slots are empty";
    EXPECT_EQ(nullptr, l.objects[599]);

    // Without an array the first object makes one.
    DGT_Layout fresh(1000, -1);
    // The same rule starts from nothing: capacity 0 plus 100.
    ASSERT_EQ(1, fresh.AddKus(Piece()));
    EXPECT_EQ(100, fresh.capacity);
}

TEST(DgtLayout, AGrowThatIsRefusedKeepsEveryObject)
{
    DGT_Layout l(1000, -1);
    ASSERT_EQ(1, l.Reserve(3));
    DGT_Kus* a = Piece();
    DGT_Kus* b = Piece();
    ASSERT_EQ(1, l.AddKus(a));
    ASSERT_EQ(1, l.AddKus(b));  // count 2: the third needs a grow
    DGT_Kus* c = Piece();
    // The refusal is set after the third piece is built, so that it hits the grow inside AddKus
    // and not the points of the piece.
    SvHeapFailAfter(0);
    const int added = l.AddKus(c);
    SvHeapFailAfter(-1);
    // AddKus reports the refusal by returning 0, not by throwing. The old array, its count and its
    // capacity must stay valid.
    EXPECT_EQ(0, added);
    EXPECT_EQ(2, l.objectCount);
    EXPECT_EQ(3, l.capacity);
    ASSERT_NE(nullptr, l.objects);
    EXPECT_EQ(a, l.objects[0]);
    EXPECT_EQ(b, l.objects[1]);
    delete c;  // refused: still the caller's
    EXPECT_EQ(1, l.AddKus(Piece())) << "a later grow works";
    // The capacity was still 3 after the refused attempt, so the grow that works gives 3 + 100.
    EXPECT_EQ(103, l.capacity);
}

TEST(DgtLayout, ListsKeepOneEntryPerTextAndClearKeepsSizesAndWidths)
{
    DGT_Layout l(1000, -1);
    // Add returns the index of the entry. A text already in the list gives its existing index, so
    // the second Oxford returns 0 and the count stays at 2.
    EXPECT_EQ(0, l.styles.Add("Oxford", 0));
    EXPECT_EQ(1, l.styles.Add("Derby", 0));
    EXPECT_EQ(0, l.styles.Add("Oxford", 0));
    EXPECT_EQ(2u, l.styles.GetCount());
    EXPECT_EQ(0, l.sizes.Add("42", 0));
    EXPECT_EQ(0, l.sizes.Add("42", 0));
    EXPECT_EQ(0, l.widths.Add("G", 0));
    EXPECT_EQ(0, l.objectNames.AddText("Vamp"));
    EXPECT_EQ(0, l.objectNames.AddText("Vamp"));
    ASSERT_EQ(1, l.AddKus(Piece()));
    // Set to values other than 0 so that the reset by Clear can be seen.
    l.currentStyle = 2;
    l.currentMaterial = 1;

    // Clear frees the objects along with their array and empties the styles and object names.
    // Sizes and widths outlive it, so their indices remain valid.
    l.Clear();
    EXPECT_EQ(0, l.objectCount);
    EXPECT_EQ(nullptr, l.objects);
    EXPECT_EQ(0, l.capacity);
    EXPECT_EQ(0, l.currentStyle);
    EXPECT_EQ(0, l.currentMaterial);
    EXPECT_EQ(0u, l.styles.GetCount());
    EXPECT_EQ(0u, l.objectNames.GetCount());
    EXPECT_EQ(1u, l.sizes.GetCount());
    EXPECT_EQ(1u, l.widths.GetCount());
    EXPECT_STREQ("42", l.sizes.GetAt(0));
}

TEST(DgtView, ResetFreesPlacedPiecesAndTheirDevicePoints)
{
    const long live = SvHeapLiveBlocks();
    {
        DGT_View v(1000);
        for (int i = 0; i < 3; ++i) {
            v.pieces[i] = Piece();
            v.devicePoints[i] = SvHeapAllocArray<tagLPOINT>(3);
            // Just the middle piece gets attributes, because Reset must cope with slots whose
            // attribute array is null.
            v.deviceAttributes[i] = i == 1 ? SvHeapAllocArray<ATR>(3) : nullptr;
        }
        v.pieceCount = 3;
        v.spareWord = 9;
        v.anchorPoint.x = 5;
        v.Reset();
        EXPECT_EQ(0, v.pieceCount);
        EXPECT_EQ(0, v.spareWord);
        EXPECT_EQ(0.0f, v.anchorPoint.x);
        EXPECT_EQ(50, v.pieceCapacity);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(nullptr, v.pieces[i]);
        // Filled again after Reset so that the destructor has something to free. The inner block
        // ends the view's life before the blocks are counted.
        v.pieces[0] = Piece();
        v.devicePoints[0] = SvHeapAllocArray<tagLPOINT>(3);
        v.pieceCount = 1;
    }
    EXPECT_EQ(live, SvHeapLiveBlocks()) << "the destructor frees the placed pieces as well";
}

TEST(DgtWorkRecord, ResetGivesTheStartState)
{
    auto w = std::make_unique<DGT_WorkRecord>();
    // Reset keeps an object array and a waste method that it finds already set, so the record has
    // to be zeroed before the first Reset.
    memset(w.get(), 0, sizeof *w);
    w->lastButton = 2;
    w->columns = 7;
    ASSERT_EQ(1, w->SetMenuEntry(11, 5));
    w->menuObjectCount = 4;
    w->drawingBusy = 1;
    // The arguments are the waste method and the extended toolbar switch. The values set above
    // differ from the start state, so a field that Reset misses is noticed.
    w->Reset(3, 1);
    ASSERT_NE(nullptr, w->objects);
    EXPECT_EQ(50, w->objectCapacity);
    EXPECT_EQ(0, w->objectCount);
    EXPECT_EQ(-1, w->markIndex);
    EXPECT_EQ(0, w->lastButton);
    EXPECT_EQ(0, w->menuObjectCount);
    EXPECT_EQ(2, w->columns);
    EXPECT_EQ(1, w->rows);
    EXPECT_EQ(0, w->cells);
    EXPECT_EQ(1, w->first);
    EXPECT_EQ(100, w->cellCapacity);
    EXPECT_EQ(1, w->page);
    EXPECT_EQ(0, w->MenuEntry(11));
    EXPECT_EQ(0, w->drawingBusy);
    EXPECT_EQ(100, w->hundred);
    EXPECT_EQ(1, w->one);
    EXPECT_EQ(3, w->wasteMethod);
    EXPECT_EQ(1, w->extendedToolbar);

    // Again: the array stays, the waste method is kept once set, the toolbar follows the option.
    DGT_Kus** array = w->objects;
    w->Reset(2, 0);
    EXPECT_EQ(array, w->objects);
    // The second call passed 2, but the 3 from the first call stays.
    EXPECT_EQ(3, w->wasteMethod);
    EXPECT_EQ(0, w->extendedToolbar);
    w->FreeObjects();

    // A heap that refuses the array leaves a record without one.
    auto refused = std::make_unique<DGT_WorkRecord>();
    memset(refused.get(), 0, sizeof *refused);
    SvHeapFailAfter(0);
    // Reset does not throw when the array is refused. It leaves a null array with capacity 0 and
    // still sets the other fields, as the 2 columns show.
    refused->Reset(1, 1);
    SvHeapFailAfter(-1);
    EXPECT_EQ(nullptr, refused->objects);
    EXPECT_EQ(0, refused->objectCapacity);
    EXPECT_EQ(2, refused->columns);
}

TEST(DgtWorkRecord, ResetTakesTheOptionsValues)
{
    dgt::Options o;
    o.WasteMethod = 4;
    o.system.ToolExtent = 0;
    auto w = std::make_unique<DGT_WorkRecord>();
    memset(w.get(), 0, sizeof *w);
    // Starts at 1 so that taking ToolExtent 0 over is a visible change. The waste method is still
    // 0, so the option's 4 is accepted.
    w->extendedToolbar = 1;
    w->Reset(o);
    EXPECT_EQ(4, w->wasteMethod);
    EXPECT_EQ(0, w->extendedToolbar);
    w->FreeObjects();
}

TEST(DgtWorkRecord, MenuEntriesAreNumberedFromOne)
{
    auto w = std::make_unique<DGT_WorkRecord>();
    memset(w.get(), 0, sizeof *w);
    EXPECT_EQ(1, w->SetMenuEntry(1, 40));
    // Entry n lies in slot n - 1, so number 0 has no slot and is refused below.
    EXPECT_EQ(40, w->menuObjects[0]);
    EXPECT_EQ(40, w->MenuEntry(1));
    EXPECT_EQ(1, w->SetMenuEntry(256, 7));
    EXPECT_EQ(0, w->SetMenuEntry(0, 7));
    // Reading past the end of the list gives 0, the same answer as for an entry that was never
    // set.
    EXPECT_EQ(0, w->MenuEntry(257));
    // The list grows past its first 256 entries, keeping those it holds.
    EXPECT_EQ(1, w->SetMenuEntry(300, 299));
    EXPECT_EQ(299, w->MenuEntry(300));
    EXPECT_EQ(7, w->MenuEntry(256));
    EXPECT_EQ(40, w->MenuEntry(1));
    EXPECT_EQ(0, w->MenuEntry(301 + w->menuCapacity));
    // A heap that refuses to grow it refuses the entry and keeps the list.
    const int32_t held = w->menuCapacity;
    SvHeapFailAfter(0);
    // Entry held + 1 is the first that does not fit, so it forces a grow, and the refused grow
    // makes SetMenuEntry return 0.
    EXPECT_EQ(0, w->SetMenuEntry(held + 1, 1));
    SvHeapFailAfter(-1);
    EXPECT_EQ(held, w->menuCapacity);
    EXPECT_EQ(299, w->MenuEntry(300));
    w->FreeObjects();
    EXPECT_EQ(nullptr, w->menuObjects);
}

TEST(DgtSession, FreeDgtSessionLeavesNoHeapBlock)
{
    const long live = SvHeapLiveBlocks();
    {
        // The braces set every pointer in the session to null before the parts are attached.
        DGT_Session s{};
                s.key = 1000;
        s.layout = new DGT_Layout(1000, -1);
        ASSERT_EQ(1, s.layout->Reserve(500));
        s.layout->AddKus(Piece());
        s.layout->styles.Add("Oxford", 0);
        s.layout->sizes.Add("42", 0);
        s.layout->objectNames.AddText("Vamp");
        DGT_View* v = s.layout->GetView(1000);
        v->pieces[0] = Piece();
        v->devicePoints[0] = SvHeapAllocArray<tagLPOINT>(3);
        v->pieceCount = 1;
        s.work = new DGT_WorkRecord();
        memset(s.work, 0, sizeof *s.work);
        s.work->Reset(1, 1);
        s.work->objects[0] = Piece();
        s.work->objectCount = 1;
        // This points to a piece that the objects array already owns. The teardown must clear it
        // without freeing the piece a second time.
        s.work->current = s.work->objects[0];
        s.sines = new MTH_Gonio(90);
        s.units = new MTH_Units(MTH_Units::MILS);
        s.cutting = new Cutclass();
        s.lines = new DGT_LineSet();
        s.lines->lines[0].AddPoint(1, 2);

        // Takes down the contents of layout and work record but keeps these two objects
        // themselves, while sines, units, cutting and lines are deleted and set to null.
        FreeDgtSession(&s);
        EXPECT_EQ(nullptr, s.sines);
        EXPECT_EQ(nullptr, s.units);
        EXPECT_EQ(nullptr, s.cutting);
        EXPECT_EQ(nullptr, s.lines);
        EXPECT_EQ(nullptr, s.work->current);
        EXPECT_EQ(nullptr, s.work->objects);
        EXPECT_EQ(0, s.work->objectCount);
        EXPECT_EQ(0, s.layout->objectCount);
        EXPECT_EQ(0u, s.layout->styles.GetCount());
        // The sizes survive because the layout is cleared, not destroyed; they go when the layout
        // is deleted below.
        EXPECT_EQ(1u, s.layout->sizes.GetCount());
        EXPECT_EQ(0, s.layout->GetView(1000)->pieceCount);
        // The work record and the layout still belong to the caller after the teardown, so both
        // must be deleted before the blocks are counted.
        delete s.work;
        delete s.layout;
    }
    EXPECT_EQ(live, SvHeapLiveBlocks());
}

}  // namespace
