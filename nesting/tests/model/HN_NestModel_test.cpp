/*
 * Exercises the nesting model from single pieces up to sessions. Pieces are turned, mirrored,
 * measured and linked; a layout then builds pieces from input records, sharing names through its
 * lists and counting what is placed. Views are looked up by key, hold pieces and screen points in
 * parallel arrays, and map between world and device coordinates. The session table and the session
 * event handlers are global state, so the tests that change them release or restore them at the
 * end.
 */
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "common/geom/TEState.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <string>

namespace {

ATR Pen(bool down)
{
    ATR a;
    a.SetPen(1, down ? 1 : 0);
    return a;
}

// A piece whose outline is the given points, all outer, with its box and position set.
HN_NestKus* Piece(std::initializer_list<std::pair<float, float>> pts, int outer = -1)
{
    // The caller owns the piece and has to delete it.
    auto* k = new HN_NestKus;
    k->pointCount = int32_t(pts.size());
    k->outerCount = outer < 0 ? k->pointCount : outer;
    k->points = SvHeapAllocArray<tagAPOINT>(pts.size() + 1);
    int i = 0;
    for (const auto& p : pts) {
        // The first point has the pen up and the others have it down: a point's pen state belongs
        // to the stroke that ends there.
        k->points[i] = tagAPOINT(p.first, p.second, Pen(i > 0));
        ++i;
    }
    // A move by zero leaves the points where they are but computes the box and position from the
    // outer points.
    k->Move(tagAPOINT());
    return k;
}

}  // namespace

TEST(HN_NestKusGeometry, QuarterTurnsAreExactAndKeepTheReferencePoint)
{
    // A piece centred on (50, 20) with a point at offset (1, 0).
    const struct { float angle; float dx, dy; } rows[] = {
        {90, 0, 1}, {180, -1, 0}, {270, 0, -1}, {360, 1, 0}, {450, 0, 1}, {-90, 0, -1}, {-180, -1, 0}, {0, 1, 0},
    };
    for (const auto& r : rows) {
        // Only the first four points count as outer, so the fifth turns with the piece without
        // affecting its box. The box runs from 49 to 51 and 19 to 21, which puts the centre at
        // (50, 20).
        HN_NestKus* k = Piece({{49, 19}, {51, 19}, {51, 21}, {49, 21}, {51, 20}}, 4);
        const tagAPOINT before = k->position;
        k->Rotate(r.angle);
        EXPECT_EQ(k->points[4].x - before.x, r.dx) << r.angle;
        EXPECT_EQ(k->points[4].y - before.y, r.dy) << r.angle;
        EXPECT_EQ(k->position.x, before.x) << r.angle;
        EXPECT_EQ(k->position.y, before.y) << r.angle;
        EXPECT_EQ((k->box.left + k->box.right) / 2, before.x) << r.angle;
        EXPECT_EQ((k->box.top + k->box.bottom) / 2, before.y) << r.angle;
        EXPECT_EQ(k->angle, 0.0f) << "the caller keeps the angle";
        delete k;
    }
    // An off-centre box re-centres on the old reference point.
    HN_NestKus* k = Piece({{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}});
    k->labelBox.SetF(1.0f, 3.0f, 4.0f, 1.0f);
    k->Rotate(30);
    // The box started at 0 to 10 by 0 to 4, so its centre has to come back to (5, 2). A turn of 30
    // degrees involves rounding, hence the tolerance.
    EXPECT_NEAR((k->box.left + k->box.right) / 2, 5.0f, 1e-5);
    EXPECT_NEAR((k->box.top + k->box.bottom) / 2, 2.0f, 1e-5);
    // The label box has to turn along with the outline.
    EXPECT_NE(k->labelBox.left, 1.0f);
    delete k;
}

TEST(HN_NestKusGeometry, MirrorsRepairThePensAndTwiceGiveTheOutlineBack)
{
    // A square with a repeated corner whose two copies differ in pen down.
    HN_NestKus* k = Piece({{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}});
    // Points 2 and 3 lie on the same spot, so only their pen states tell them apart: 2 is down and
    // 3 is now up.
    k->points[3].atr = Pen(false);
    const HN_NestKus copy(*k);
    k->MirrorX();
    // Mirroring reverses the point order as well as negating x, so row i comes from old point 5 -
    // i. Pen states must shift by one, since each stroke now ends at its other end: new point i
    // takes the pen of old point 6 - i, and the first stays up. New point 3, for example, is old
    // point 2 but takes the raised pen of old point 3.
    const struct { float x, y; bool down; } once[] = {
        {0, 0, false}, {0, 10, true}, {-10, 10, true}, {-10, 10, false}, {-10, 0, true}, {0, 0, true},
    };
    // Mirrored about x = 5: the reference point stays.
    for (int i = 0; i < 6; ++i) {
        // A mirror about x = 5 maps x to 10 - x, which is the negated x in the table plus 10.
        EXPECT_EQ(k->points[i].x, once[i].x + 10) << i;
        EXPECT_EQ(k->points[i].y, once[i].y) << i;
        EXPECT_EQ(k->points[i].atr.IsPen() != 0, once[i].down) << i;
    }
    EXPECT_EQ(k->position.x, 5.0f);
    EXPECT_EQ(k->flags & 0x3, 0) << "the mirror bits are the caller's";
    k->MirrorX();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(k->points[i].x, copy.points[i].x) << i;
        EXPECT_EQ(k->points[i].y, copy.points[i].y) << i;
    }
    k->MirrorY();
    k->MirrorY();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(k->points[i].y, copy.points[i].y) << i;
    delete k;
}

TEST(HN_NestKusGeometry, AreaSignAndTheEmptyOutline)
{
    // Up, right, down and back is clockwise with y up, and that direction gives a positive area.
    // The second square runs the other way and gives -1.
    HN_NestKus* a = Piece({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    a->ComputeArea();
    EXPECT_FLOAT_EQ(a->area, 1.0f);
    HN_NestKus* b = Piece({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
    b->ComputeArea();
    EXPECT_FLOAT_EQ(b->area, -1.0f);
    // The point exists but none count as outer, so the box keeps inverted limits, with left above
    // right and bottom above top, and the position stays at zero.
    HN_NestKus* e = Piece({{3, 4}}, 0);
    EXPECT_EQ(e->position.x, 0.0f);
    EXPECT_EQ(e->box.left, FLT_MAX);
    EXPECT_EQ(e->box.bottom, FLT_MAX);
    EXPECT_EQ(e->box.top, -FLT_MAX);
    EXPECT_EQ(e->box.right, -FLT_MAX);
    HN_NestKus none;
    none.Move(tagAPOINT(5, 5, ATR()));  // no outline: nothing moves
    EXPECT_EQ(none.position.x, 0.0f);
    delete a;
    delete b;
    delete e;
}

TEST(HN_NestKusLinks, TenDistinctLinksAndCopiesInOrder)
{
    HN_NestKus others[12];
    HN_NestKus k;
    // Eleven adds are tried, but a piece holds at most ten links, so the last one is dropped.
    for (int i = 0; i < 11; ++i)
        k.AddLink(&others[i]);
    EXPECT_EQ(k.linkCount, 10);
    k.AddLink(&others[0]);
    k.AddLink(nullptr);
    EXPECT_EQ(k.linkCount, 10);
    EXPECT_NE(k.flags & HN_NestKus::FLAG_HAS_LINKS, 0);
    // Removing a link closes the gap and keeps the order: others[4] moves from slot 4 to slot 3.
    k.RemoveLink(&others[3]);
    EXPECT_EQ(k.linkCount, 9);
    EXPECT_EQ(k.links[3], &others[4]);
    const HN_NestKus c(k);
    ASSERT_EQ(c.linkCount, 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(c.links[i], k.links[i]);
    // Null means different things here: RemoveLink clears all links, whereas AddLink ignores it.
    // The flag has to drop whenever the last link goes.
    k.RemoveLink(nullptr);
    EXPECT_EQ(k.linkCount, 0);
    EXPECT_EQ(k.flags & HN_NestKus::FLAG_HAS_LINKS, 0);
    HN_NestKus one;
    one.AddLink(&others[11]);
    one.RemoveLink(&others[5]);  // not linked: nothing
    EXPECT_EQ(one.linkCount, 1);
    one.RemoveLink(&others[11]);
    EXPECT_EQ(one.flags & HN_NestKus::FLAG_HAS_LINKS, 0);
}

namespace {

HN_CLS_IOKUS Record(const char* name, const char* size, const char* width, const char* style, int type)
{
    HN_CLS_IOKUS r;
    r.SetName(name, size, width, style);
    const tagAPOINT pts[] = {{0, 0, ATR()}, {10, 0, ATR()}, {10, 6, ATR()}, {0, 6, ATR()}, {0, 0, ATR()}};
    r.SetPoints(pts, 5, 5);
    r.boundaryBox.SetF(0.0f, 6.0f, 10.0f, 0.0f);
    r.filePosition = 77;
    // The ordered, per pair and cut counts differ within each group, so a swapped original and
    // flipped value shows up in the results.
    r.orderedOriginals = 3;
    r.orderedFlipped = 5;
    r.orderedPairs = 4;
    r.originalsPerPair = 2;
    r.flippedPerPair = 3;
    r.pieceType = type;
    r.cutOriginals = 1;
    r.cutFlipped = 2;
    r.materialIndex = 6;
    snprintf(r.materialText, sizeof r.materialText, "%s", "Calf");
    return r;
}

}  // namespace

TEST(HN_NestLayoutPieces, InputRecordsGiveQuantitiesByTypeAndMode)
{
    // Without limits the quantities are negative: -1 for type 0, -2 on both sides for type 2, and
    // the negated per pair counts -2 and -3 for type 4. With limits they come from the orders 3
    // and 5: type 1 swaps them, type 2 doubles both to 6 and 10, and type 4 multiplies by the per
    // pair counts to 6 and 15. In pair mode the 4 ordered pairs replace both orders, so type 2
    // gives 8 and 8. The ordered fields themselves are neither swapped nor multiplied.
    const struct { bool limits, pair; int type; int q, qf, oo, of; } rows[] = {
        {false, false, 0, -1, -1, 3, 5},  {false, false, 2, -2, -2, 3, 5}, {false, false, 4, -2, -3, 3, 5},
        {true, true, 0, 4, 4, 4, 4},      {true, false, 1, 5, 3, 3, 5},    {true, false, 0, 3, 5, 3, 5},
        {true, false, 2, 6, 10, 3, 5},    {true, false, 4, 6, 15, 3, 5},   {true, true, 2, 8, 8, 4, 4},
    };
    for (const auto& r : rows) {
        HN_NestLayout layout(1000, 0);
        // The pieces array has to exist before AddInputPiece is called, with room for the pieces
        // to be added.
        layout.pieces = SvHeapAllocArray<HN_NestKus*>(2);
        const HN_CLS_IOKUS rec = Record("Vamp", "38", "G", "Oxford", r.type);
        ASSERT_EQ(layout.AddInputPiece(rec, r.pair, r.limits), 1);
        const HN_NestKus& k = *layout.pieces[0];
        EXPECT_EQ(k.quantity, r.q) << r.limits << r.pair << r.type;
        EXPECT_EQ(k.quantityFlipped, r.qf) << r.limits << r.pair << r.type;
        EXPECT_EQ(k.orderedOriginals, r.oo) << r.limits << r.pair << r.type;
        EXPECT_EQ(k.orderedFlipped, r.of) << r.limits << r.pair << r.type;
        // The placed counts start from what the record says is already cut, not from zero.
        EXPECT_EQ(k.placed, 1);
        EXPECT_EQ(k.placedFlipped, 2);
        EXPECT_EQ(k.pieceType, r.type);
    }
    HN_NestLayout layout(1000, 0);
    layout.pieces = SvHeapAllocArray<HN_NestKus*>(4);
    HN_CLS_IOKUS a = Record("Vamp", "38", "G", "Oxford", 0);
    // A negative material index has to end up as 0 in the piece.
    a.materialIndex = -3;
    // The text position (2, 1) becomes the left and top of the label box; the second piece has no
    // such text and its label box stays at 0.
    a.AddOtherText(CLS_OtherText("Lot", new tagAPOINT(2, 1, ATR()), 'X', 0, 0, 1, 0, 0));
    ASSERT_EQ(layout.AddInputPiece(a, false, true), 1);
    ASSERT_EQ(layout.AddInputPiece(Record("Quarter", "38", "G", "Oxford", 0), false, true), 1);
    ASSERT_EQ(layout.AddInputPiece(Record("Vamp", "39", "G", "Oxford", 0), false, true), 1);
    const HN_NestKus& k = *layout.pieces[0];
    EXPECT_EQ(k.materialIndex, 0);
    // The position is the centre of the 10 by 6 box, and the home position starts out the same.
    EXPECT_EQ(k.position.x, 5.0f);
    EXPECT_EQ(k.position.y, 3.0f);
    EXPECT_EQ(k.homePosition.x, 5.0f);
    EXPECT_EQ(k.inputWord, 77u);
    // The record's outline runs counterclockwise, so 10 times 6 comes out negative.
    EXPECT_FLOAT_EQ(k.area, -60.0f);
    EXPECT_EQ(k.labelBox.left, 2.0f);
    EXPECT_EQ(k.labelBox.top, 1.0f);
    EXPECT_EQ(layout.pieces[1]->labelBox.left, 0.0f);
    // Names: each distinct name once, indices shared.
    EXPECT_EQ(layout.pieceNames.GetCount(), 2u);
    EXPECT_EQ(layout.sizeNames.GetCount(), 2u);
    EXPECT_EQ(layout.styleNames.GetCount(), 1u);
    EXPECT_EQ(layout.materialNames.GetCount(), 1u);
    EXPECT_EQ(layout.pieces[2]->nameIndex, 0u);
    EXPECT_EQ(layout.pieces[2]->sizeIndex, 1u);
    EXPECT_EQ(layout.FindKus(*layout.pieces[2]), 2);
    EXPECT_EQ(layout.FindKusByName(1), 1u);
    // An unknown name index gives the piece count, not -1, so callers have to compare against
    // pieceCount.
    EXPECT_EQ(layout.FindKusByName(9), layout.pieceCount);

    // Prefix: without regard to case, per size, never for an empty text.
    EXPECT_EQ(layout.FindKusByPrefix(0, "va"), 0);
    // The first argument is a size index: size 1 is "39", whose only piece is number 2.
    EXPECT_EQ(layout.FindKusByPrefix(1, "VAMP"), 2);
    EXPECT_EQ(layout.FindKusByPrefix(0, "Vampire"), -1);
    EXPECT_EQ(layout.FindKusByPrefix(0, ""), -1);
    EXPECT_EQ(layout.FindKusByPrefix(0, nullptr), -1);

    // A placement taken back: without a material table one piece on each side per placement.
    layout.pieces[0]->placed = 4;
    layout.pieces[0]->placedFlipped = 4;
    // Each call returns the index of the piece found, here 0. The three calls together lower both
    // counts from 4 to 2.
    EXPECT_EQ(layout.UncountKus(*layout.pieces[0], 0, 0), 0);
    EXPECT_EQ(layout.UncountKus(*layout.pieces[0], 1, 0), 0);
    EXPECT_EQ(layout.UncountKus(*layout.pieces[0], 1, 1), 0);
    EXPECT_EQ(layout.pieces[0]->placed, 2);
    EXPECT_EQ(layout.pieces[0]->placedFlipped, 2);
    HN_NestKus stranger;
    stranger.nameIndex = 9;
    // A piece that matches nothing gives the piece count, as with FindKusByName.
    EXPECT_EQ(layout.UncountKus(stranger, 0, 0), int32_t(layout.pieceCount));

    // Clearing drops the piece, material and style names along with the pieces, but keeps the size
    // and width names, so their indices remain valid afterwards.
    layout.ClearPieces();
    EXPECT_EQ(layout.pieceCount, 0u);
    EXPECT_EQ(layout.pieces, nullptr);
    EXPECT_EQ(layout.pieceNames.GetCount(), 0u);
    EXPECT_EQ(layout.materialNames.GetCount(), 0u);
    EXPECT_EQ(layout.styleNames.GetCount(), 0u);
    EXPECT_EQ(layout.sizeNames.GetCount(), 2u);
    EXPECT_EQ(layout.widthNames.GetCount(), 1u);
    EXPECT_EQ(layout.startPiece, -1);
}

TEST(HN_NestLayoutPieces, LongNamesAndNameLists)
{
    HN_NestLayout layout(1000, 0);
    layout.pieces = SvHeapAllocArray<HN_NestKus*>(2);
    // The name has 303 characters. Matching a prefix of 302 shows that it is not cut off at 300.
    const std::string longName = std::string(300, 'q') + "end";
    ASSERT_EQ(layout.AddInputPiece(Record(longName.c_str(), "7", "F", "S", 0), false, true), 1);
    EXPECT_EQ(layout.FindKusByPrefix(0, (std::string(299, 'Q')).c_str()), 0);
    EXPECT_EQ(layout.FindKusByPrefix(0, (std::string(300, 'q') + "en").c_str()), 0);

    EXPECT_EQ(layout.styleNames.Add("Derby", 0), 1);
    // The second argument matters only for some lists: the style list returns the existing entry
    // either way, while the size list with 1 appends a second "40" at index 2. Find then still
    // returns the first one.
    EXPECT_EQ(layout.styleNames.Add("Derby", 1), 1);
    EXPECT_EQ(layout.sizeNames.Add("40", 0), 1);
    EXPECT_EQ(layout.sizeNames.Add("40", 1), 2);
    EXPECT_EQ(layout.sizeNames.Find("40"), 1);
    EXPECT_EQ(layout.sizeNames.Find("41"), -1);
    // FindExact reports a miss with the count, Find with -1.
    EXPECT_EQ(layout.sizeNames.FindExact("41"), layout.sizeNames.GetCount());
    EXPECT_EQ(layout.sizeNames.GetAt(9), nullptr);
}

TEST(HN_NestLayoutViews, ViewsByKey)
{
    // The first key must not be 0. The second may be 0 or -1, and with -1 the layout has just one
    // view.
    EXPECT_THROW(HN_NestLayout(0, 0), TEState::TEInvalidParam);
    HN_NestLayout one(1000, -1);
    EXPECT_EQ(one.viewCount, 1u);
    EXPECT_NE(one.GetView(1000), nullptr);
    EXPECT_THROW(one.GetView(1001), TEState::TERange);
    EXPECT_THROW(one.GetView(uint32_t(-1)), TEState::TERange);
    // This pointer is only a marker and is never dereferenced. With no other view, GetOtherView
    // returns 0 and must leave the outputs as they were.
    HN_NestKus** pieces = reinterpret_cast<HN_NestKus**>(0x1234);
    int32_t count = 55;
    EXPECT_EQ(one.GetOtherView(&pieces, nullptr, nullptr, &count, 1000), 0);
    EXPECT_EQ(pieces, reinterpret_cast<HN_NestKus**>(0x1234));
    EXPECT_EQ(count, 55);

    HN_NestLayout two(1000, 1001);
    // Each of the two keys leads to the other one's view. Null may be passed for outputs that are
    // not wanted.
    two.GetView(1001)->count = 0;
    EXPECT_EQ(two.GetOtherView(&pieces, nullptr, nullptr, &count, 1000), 1);
    EXPECT_EQ(pieces, two.GetView(1001)->pieces);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(two.GetOtherView(&pieces, nullptr, nullptr, &count, 1001), 1);
    EXPECT_EQ(pieces, two.GetView(1000)->pieces);
}

TEST(HN_NestViewModel, ArraysStayInStepAndTheMappingGoesBothWays)
{
    HN_NestView v(1000);
    EXPECT_EQ(v.capacity, 50u);
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.cross1Scale, 1.0f);
    EXPECT_EQ(v.cross2Angle, 0.0f);
    // Growth to 150 keeps each piece with its buffers.
    ASSERT_EQ(v.Resize(150), 1);
    for (int i = 0; i < 120; ++i) {
        v.pieces[i] = new HN_NestKus;
        v.pieces[i]->nameIndex = uint32_t(i);
        v.screenPoints[i] = SvHeapAllocArray<int32_t>(2);
        v.screenPoints[i][0] = i;
    }
    v.count = 120;
    // Shrinking below the 120 pieces in use is refused, since it would drop pieces.
    EXPECT_EQ(v.Resize(100), 0) << "below the count";
    ASSERT_EQ(v.Resize(160), 1);
    for (int i = 0; i < 120; ++i) {
        ASSERT_EQ(v.pieces[i]->nameIndex, uint32_t(i));
        ASSERT_EQ(v.screenPoints[i][0], i);
    }
    // The search compares the piece's fields, not its address, so a separate probe with the same
    // indices finds the stored piece.
    HN_NestKus probe;
    probe.nameIndex = 7;
    EXPECT_EQ(v.FindKus(probe), v.pieces[7]);
    probe.nameIndex = 700;
    EXPECT_EQ(v.FindKus(probe), nullptr);
    // 32767 stands for no distance: the buffer exists, but the piece's screen point count is still
    // 0.
    EXPECT_EQ(v.DistanceToKus(0, 0, 3), 32767) << "no screen points counted";
    v.pieces[3]->screenPointCount = 1;
    v.screenPoints[3][0] = 0;
    // From (3, 4) to the stored point at (0, 0) is 5, the 3-4-5 triangle.
    EXPECT_EQ(v.DistanceToKus(3, 4, 3), 5);
    // FreeKus empties the view but keeps the arrays at 160; Reset also takes the capacity back to
    // 50.
    v.FreeKus();
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.capacity, 160u);
    v.Reset();
    EXPECT_EQ(v.capacity, 50u);

    // World rectangles have y pointing up and device rectangles y pointing down. The rows cover a
    // plain scale of 2.5 units per pixel, a large world with a shifted origin, and rectangles that
    // do not start at zero.
    const struct { LRECT world; RECT device; float ox, oy; } maps[] = {
        {LRECT(0, 1000, 2000, 0), {0, 0, 800, 400}, 0, 0},
        {LRECT(0, 39369, 94487, 0), {0, 0, 1280, 1024}, 12.5f, -7.0f},
        {LRECT(-500, 700, 1500, -300), {10, 20, 610, 320}, 0, 0},
    };
    for (const auto& m : maps) {
        v.m_World = m.world;
        v.m_Device = m.device;
        v.originX = m.ox;
        v.originY = m.oy;
        for (int px = m.device.left; px <= m.device.right; px += 37)
            EXPECT_LE(std::abs(v.WorldToDevX(float(v.DevToWorldX(px))) - px), 1) << px;
        for (int py = m.device.top; py <= m.device.bottom; py += 29)
            EXPECT_LE(std::abs(v.WorldToDevY(float(v.DevToWorldY(py))) - py), 1) << py;
    }
    // The edge of a mapped box counts as inside.
    v.m_World = LRECT(0, 1000, 1000, 0);
    v.m_Device = {0, 0, 1000, 1000};
    v.originX = v.originY = 0;
    EXPECT_EQ(v.HitBox(nullptr, 100, 800, 100, 200, 300, 100), 1);
    EXPECT_EQ(v.HitBox(nullptr, 300, 900, 100, 200, 300, 100), 1);
    EXPECT_EQ(v.HitBox(nullptr, 301, 900, 100, 200, 300, 100), 0);
    // HitBoxEx wants the whole box inside the device rectangle: equal edges pass, but starting at
    // 101 cuts off column 100 and fails.
    EXPECT_EQ(v.HitBoxEx(nullptr, 100, 800, 300, 900, 100, 200, 300, 100), 1);
    EXPECT_EQ(v.HitBoxEx(nullptr, 101, 800, 300, 900, 100, 200, 300, 100), 0);
    // IsKusInRect works in world units and is content with an overlap: the rectangle reaches only
    // to 150, halfway into the box.
    EXPECT_EQ(v.IsKusInRect(nullptr, 0, 150, 150, 0, 100.0f, 200.0f, 300.0f, 100.0f), 1);
    EXPECT_EQ(v.IsKusInRect(nullptr, 400, 150, 500, 0, 100.0f, 200.0f, 300.0f, 100.0f), 0);
}

TEST(HN_NestViewModel, ViewScales)
{
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    // The layout's first view uses the session's key, so the same key finds both.
    HN_NestLayout layout(int32_t(s->key), 0);
    s->layout = &layout;
    HN_NestView* v = layout.GetView(s->key);
    v->m_World = LRECT(0, 500, 2000, 0);
    v->m_Device = {0, 0, 1000, 250};
    // 1000 pixels over 2000 units give 0.5. In y, 250 over 500 gives the same size with a minus
    // sign, because device y runs downwards.
    EXPECT_FLOAT_EQ(GetViewScaleX(*s), 0.5f);
    EXPECT_FLOAT_EQ(GetViewScaleY(*s), -0.5f);
    g_NestSessions.Free();
}

// The model asks its questions and tells its errors through the session events: the window wing
// answers them, and without it nothing is shown and the store question keeps the nest.
TEST(HN_ModelAsks, TheStoreQuestionAndTheCalibrationErrorGoThroughTheSessionEvents)
{
    EXPECT_TRUE(HN_AskToStore(1101, "Store nest data before closing", 1102, "End nesting"))
        << "with no one to ask nothing is thrown away";
    HN_TellCalibError("text", "caption");  // nothing to tell it to: no box, no fault

    // Static, because lambdas without captures can reach only such variables of the enclosing
    // function.
    static std::string asked, caption, told;
    static bool answer = false;
    HN_SessionEvents events{};
    events.askToStore = [](const char* text, const char* title) {
        asked = text;
        caption = title;
        return answer;
    };
    events.calibError = [](const char* text, const char* title) { told = std::string(text) + "|" + title; };
    // The previous handlers are kept and put back at the end, so later tests do not call into this
    // one. The checks in between are EXPECTs, which do not leave the test early.
    const HN_SessionEvents previous = HN_SetSessionEvents(events);
    for (bool a : {false, true}) {
        answer = a;
        // Cleared so that the second round cannot pass on the text left over from the first.
        asked.clear();
        EXPECT_EQ(a, HN_AskToStore(1101, "Store nest data before closing", 1102, "End nesting"));
        EXPECT_EQ("Store nest data before closing", asked);
        EXPECT_EQ("End nesting", caption);
    }
    HN_TellCalibError("Calibration file not found", "Calibration");
    EXPECT_EQ("Calibration file not found|Calibration", told);
    HN_SetSessionEvents(previous);
}

