// Digitized pieces: moves, turns and mirrors keep box and position with the outline, and a copy
// carries what it must and nothing else.
#include "digitizing/model/DGT_Kus.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A bare coordinate pair without attributes, so expected outlines can be written as brace lists
// and compared with a piece's points one by one.
struct P { float x, y; };

// A piece of an outer triangle and a two-point inner line, set up as built from lines.
DGT_Kus* MakePiece(float ox, float oy)
{
    const P outer[] = {{0, 0}, {0, 300}, {500, 0}};
    const P inner[] = {{100, 50}, {150, 80}};
    DGT_Kus* k = new DGT_Kus();
    // The first outerCount points are the outline and the rest belong to inner lines, so indices 0
    // to 2 are the triangle and 3 and 4 the inner line.
    k->pointCount = 5;
    k->outerCount = 3;
    // Room for one point more than pointCount. The piece takes the array over: the tests delete
    // the piece and never free the array themselves.
    k->points = SvHeapAllocArray<tagAPOINT>(6);
    for (int i = 0; i < 5; ++i) {
        const P& p = i < 3 ? outer[i] : inner[i - 3];
        k->points[i].x = p.x + ox;
        k->points[i].y = p.y + oy;
        // The first argument is the pen word, 0 on the outline and 1 on the inner line. The second
        // is the pen itself, 0 at the point that starts a line (indices 0 and 3) and 1 at the
        // points drawn to. The mirror tests rely on both.
        k->points[i].atr.SetPen(i < 3 ? 0 : 1, i == 0 || i == 3 ? 0 : 1);
    }
    // A displacement of zero leaves the points where they are, but Move still derives box and
    // position from them. Without this call both would keep their start values.
    tagAPOINT none;
    k->Move(none);  // box and position from the outline
    return k;
}

// Takes a snapshot by value, because the operations change the points in place. Attributes are
// dropped, so a test that checks them has to copy the tagAPOINT array instead.
std::vector<P> Points(const DGT_Kus& k)
{
    std::vector<P> v;
    for (int i = 0; i < k.pointCount; ++i)
        v.push_back({k.points[i].x, k.points[i].y});
    return v;
}

TEST(DgtKus, MoveRecomputesBoxAndPosition)
{
    DGT_Kus* k = MakePiece(1000, 2000);
    // FRECT takes left, top, right, bottom, with top the larger y. The outline spans x 0 to 500
    // and y 0 to 300, shifted by (1000, 2000). Position is the box centre: (1000 + 1500) / 2 =
    // 1250 and (2300 + 2000) / 2 = 2150.
    EXPECT_EQ(FRECT(1000.0f, 2300.0f, 1500.0f, 2000.0f), k->box);
    EXPECT_FLOAT_EQ(1250.0f, k->position.x);
    EXPECT_FLOAT_EQ(2150.0f, k->position.y);
    k->MoveToOrigin();
    EXPECT_EQ(FRECT(-250.0f, 150.0f, 250.0f, -150.0f), k->box);
    EXPECT_FLOAT_EQ(0.0f, k->position.x);
    // Inner points move too but do not widen the box.
    EXPECT_FLOAT_EQ(100.0f - 250.0f, k->points[3].x);
    delete k;
}

TEST(DgtKus, PieceWithoutOutlineIsLeftAsItIs)
{
    // The centre of this box is (20, 30), the position set below, so box and position agree before
    // each operation. With no points to derive them from, an operation has to leave both alone
    // instead of writing an empty box.
    const FRECT box(10.0f, 40.0f, 30.0f, 20.0f);
    // Rotate appears twice because it has a float and an int overload, and each needs its own
    // check for a missing outline.
    const std::function<void(DGT_Kus&)> operations[] = {
        [](DGT_Kus& k) { tagAPOINT d; d.x = 5; d.y = 7; k.Move(d); },
        [](DGT_Kus& k) { k.MoveToOrigin(); },
        [](DGT_Kus& k) { k.Rotate(90.0f); },
        [](DGT_Kus& k) { k.Rotate(45); },
        [](DGT_Kus& k) { k.MirrorX(); },
        [](DGT_Kus& k) { k.MirrorY(); },
    };
    int n = 0;
    for (const auto& op : operations) {
        // A new piece for each operation, so that a change made by one cannot show up as a failure
        // of the next.
        DGT_Kus k;
        k.box = box;
        k.position.x = 20.0f;
        k.position.y = 30.0f;
        k.pointCount = 0;
        op(k);
        EXPECT_EQ(box, k.box) << "operation " << n;
        EXPECT_EQ(20.0f, k.position.x) << "operation " << n;
        EXPECT_EQ(30.0f, k.position.y) << "operation " << n;
        EXPECT_EQ(nullptr, k.points) << "operation " << n;
        ++n;
    }
}

// The turn by `degrees` about the box centre, as the outline's own reference: the points turned
// about the centre, then the box of the turned outer points brought back onto the centre.
std::vector<P> Expected(const std::vector<P>& before, int outer, double degrees, float cx, float cy)
{
    // Positive degrees turn counter-clockwise with y pointing up: (x, y) goes to (x cos r - y sin
    // r, y cos r + x sin r).
    const double r = degrees * 3.14159265358979323846 / 180.0;
    std::vector<P> v;
    // Start limits far outside the coordinates used, so the first outer point replaces all four.
    // The function needs at least one outer point to give a usable box.
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (size_t i = 0; i < before.size(); ++i) {
        const double x = before[i].x - cx, y = before[i].y - cy;
        const P p{float(x * std::cos(r) - y * std::sin(r)), float(y * std::cos(r) + x * std::sin(r))};
        v.push_back(p);
        if (int(i) < outer) {
            minX = std::min(minX, double(p.x));
            maxX = std::max(maxX, double(p.x));
            minY = std::min(minY, double(p.y));
            maxY = std::max(maxY, double(p.y));
        }
    }
    // Turning moves the box centre of an uneven outline. For the test triangle at 10 degrees the
    // turned y values run from about -191.1 to 104.3, so their middle is -43.4 and each point,
    // inner ones included, is shifted up by 43.4.
    for (P& p : v) {
        p.x = float(p.x - (minX + maxX) / 2 + cx);
        p.y = float(p.y - (minY + maxY) / 2 + cy);
    }
    return v;
}

TEST(DgtKus, RotateTurnsAboutTheBoxCentre)
{
    // The field effective is the angle left after whole turns are taken off, and asInt picks the
    // overload. The remainder keeps its sign: 730 - 720 = 10, but -450 + 360 = -90.
    struct Case { const char* what; bool asInt; float angle; double effective; };
    const Case cases[] = {
        {"90.0", false, 90.0f, 90.0},
        {"-90.0", false, -90.0f, -90.0},
        {"370.0", false, 370.0f, 10.0},
        {"int 730", true, 730.0f, 10.0},
        {"725.0", false, 725.0f, 5.0},
        {"int -450", true, -450.0f, -90.0},
        {"1080.0", false, 1080.0f, 0.0},
    };
    for (const Case& c : cases) {
        DGT_Kus* k = MakePiece(1000, 2000);
        const std::vector<P> before = Points(*k);
        // Read before the turn, since this centre is both the pivot for the expected points and
        // the value position must still have afterwards.
        const float cx = k->position.x, cy = k->position.y;
        if (c.asInt)
            k->Rotate(int(c.angle));
        else
            k->Rotate(c.angle);
        const std::vector<P> want = Expected(before, 3, c.effective, cx, cy);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(want[i].x, k->points[i].x, 0.02) << c.what << " point " << i;
            EXPECT_NEAR(want[i].y, k->points[i].y, 0.02) << c.what << " point " << i;
        }
        EXPECT_NEAR(cx, k->position.x, 0.01) << c.what;
        EXPECT_NEAR(cy, k->position.y, 0.01) << c.what;
        EXPECT_NEAR(cx, (k->box.left + k->box.right) / 2, 0.01) << c.what;
        delete k;
    }
    // A quarter turn is exact: (x, y) about the centre goes to (-y, x), and back by -90.
    DGT_Kus* k = MakePiece(1000, 2000);
    k->Rotate(90.0f);
    // Half width 250 and half height 150 change places about (1250, 2150): x runs from 1250 - 150
    // to 1250 + 150, y from 2150 - 250 to 2150 + 250.
    EXPECT_EQ(FRECT(1100.0f, 2400.0f, 1400.0f, 1900.0f), k->box);
    k->Rotate(-90.0f);
    const std::vector<P> back = Points(*k);
    DGT_Kus* original = MakePiece(1000, 2000);
    for (int i = 0; i < 5; ++i) {
        // Compared without tolerance: a quarter turn there and back may not leave even a rounding
        // error in the coordinates.
        EXPECT_EQ(original->points[i].x, back[size_t(i)].x) << i;
        EXPECT_EQ(original->points[i].y, back[size_t(i)].y) << i;
    }
    delete original;
    delete k;
}

TEST(DgtKus, MirrorReversesTheOuterBoundaryWithPenWordZeroAtItsEnds)
{
    DGT_Kus* k = MakePiece(1000, 2000);
    for (int i = 0; i < 3; ++i)
        k->points[i].atr.SetPenAll(5);  // a pen word the mirror must clear at the ends
    // Each x becomes 2500 - x. The outline turns into (1500, 2000), (1500, 2300), (1000, 2000) and
    // is then stored in reverse order, which keeps its sense of rotation. The inner points go from
    // 1100 to 1400 and from 1150 to 1350 without changing places.
    k->MirrorX();
    // About x = 1250: the outer order reversed, the inner line mirrored in place.
    const P want[] = {{1000, 2000}, {1500, 2300}, {1500, 2000}, {1400, 2050}, {1350, 2080}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(want[i].x, k->points[i].x) << i;
        EXPECT_FLOAT_EQ(want[i].y, k->points[i].y) << i;
    }
    // The new first point was the last one and had its pen at 1. After the reversal the ends must
    // be set again, 0 at the start and 1 at the end, or the outline would not begin with a pen-up
    // point.
    EXPECT_EQ(0, k->points[0].atr.IsPen());
    EXPECT_EQ(0, k->points[0].atr.GetTypPenAll());
    EXPECT_EQ(1, k->points[2].atr.IsPen());
    EXPECT_EQ(0, k->points[2].atr.GetTypPenAll());
    EXPECT_EQ(5, k->points[1].atr.GetTypPenAll()) << "a middle point keeps its pen word";
    EXPECT_EQ(1, k->points[4].atr.GetTypPenAll()) << "inner lines keep theirs";
    EXPECT_EQ(0, k->flags) << "the mirror bits are the caller's";
    // The mirror axis runs through the box centre, so the box stays the same.
    EXPECT_EQ(FRECT(1000.0f, 2300.0f, 1500.0f, 2000.0f), k->box);
    delete k;
}

TEST(DgtKus, MirrorTwiceGivesTheFirstOutlineBack)
{
    for (bool inX : {true, false}) {
        DGT_Kus* k = MakePiece(-700, 4000);
        // Whole points are copied here, not just coordinates, because the attributes are compared
        // as well.
        std::vector<tagAPOINT> before(k->points, k->points + k->pointCount);
        inX ? k->MirrorX() : k->MirrorY();
        inX ? k->MirrorX() : k->MirrorY();
        for (int i = 0; i < k->pointCount; ++i) {
            EXPECT_EQ(before[size_t(i)].x, k->points[i].x) << inX << " " << i;
            EXPECT_EQ(before[size_t(i)].y, k->points[i].y) << inX << " " << i;
            // The attributes come back byte for byte because MakePiece gives the outline pen word
            // 0. A different word at the ends would be lost, as the mirror clears it there.
            EXPECT_EQ(0, memcmp(&before[size_t(i)].atr, &k->points[i].atr, sizeof(ATR))) << inX << " " << i;
        }
        delete k;
    }
}

TEST(DgtKus, MirrorAtTheOriginDoesNotMove)
{
    DGT_Kus* k = MakePiece(-250, -150);  // box centre 0, 0
    ASSERT_EQ(0.0f, k->position.x);
    ASSERT_EQ(0.0f, k->position.y);
    // With the centre at the origin y simply changes sign, and the outline is reversed: the old
    // last point (250, -150) comes first as (250, 150).
    k->MirrorY();
    const P want[] = {{250, 150}, {-250, -150}, {-250, 150}, {-150, 100}, {-100, 70}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(want[i].x, k->points[i].x) << i;
        EXPECT_FLOAT_EQ(want[i].y, k->points[i].y) << i;
    }
    EXPECT_EQ(0.0f, k->position.x);
    EXPECT_EQ(0.0f, k->position.y);
    delete k;
}

TEST(DgtKus, CopyCarriesTheFieldsButNotTheLinks)
{
    DGT_Kus* src = MakePiece(10, 20);
    // Nearly every field gets a value of its own, so a copy that mixes up two fields is noticed as
    // well as one that forgets a field.
    src->nameIndex = 1;
    src->sizeIndex = 2;
    src->widthIndex = 3;
    src->styleIndex = 4;
    src->sourceIndex = 5;
    src->materialIndex = 6;
    src->cutLineType = 7;
    src->cutSpare = 8;
    src->spare1 = 9;
    src->spare2 = 10;
    src->angle = 11.5f;
    src->anchor.x = 12;
    src->anchor.y = 13;
    src->anchor.atr.SetPenAll(99);
    src->nestFlags = 14;
    src->area = 15.25f;
    src->recordValue = 0xDEADBEEF;
    src->screenPointCount = 16;
    src->firstInnerScreenPoint = 17;
    src->flags = 0xFFFF;
    src->secondAnchor.x = 18;
    src->secondAnchor.y = 19;
    src->count = 20;
    src->links[0] = 21;
    src->links[1] = 22;
    src->placements[0] = 23;
    src->placements[1] = 24;
    src->position.atr.SetPenAll(77);

    DGT_Kus c(*src);
    EXPECT_EQ(src->box, c.box);
    EXPECT_EQ(src->position.x, c.position.x);
    EXPECT_EQ(src->position.y, c.position.y);
    EXPECT_EQ(0, c.position.atr.GetTypPenAll()) << "attributes of the three points are not copied";
    EXPECT_EQ(0, c.anchor.atr.GetTypPenAll());
    // Pointers to members let one loop compare the int32_t fields. A new field of that type that
    // the copy must carry belongs in this list.
    const int32_t DGT_Kus::*ints[] = {&DGT_Kus::nameIndex, &DGT_Kus::sizeIndex, &DGT_Kus::widthIndex,
                                      &DGT_Kus::styleIndex, &DGT_Kus::sourceIndex, &DGT_Kus::materialIndex,
                                      &DGT_Kus::cutLineType, &DGT_Kus::cutSpare, &DGT_Kus::pointCount,
                                      &DGT_Kus::outerCount, &DGT_Kus::spare1, &DGT_Kus::spare2,
                                      &DGT_Kus::nestFlags, &DGT_Kus::screenPointCount,
                                      &DGT_Kus::firstInnerScreenPoint, &DGT_Kus::count};
    for (auto f : ints)
        EXPECT_EQ((*src).*f, c.*f);
    EXPECT_EQ(11.5f, c.angle);
    EXPECT_EQ(12.0f, c.anchor.x);
    EXPECT_EQ(13.0f, c.anchor.y);
    EXPECT_EQ(15.25f, c.area);
    EXPECT_EQ(0xDEADBEEFu, c.recordValue);
    EXPECT_EQ(0xFFFF, c.flags);
    EXPECT_EQ(18.0f, c.secondAnchor.x);
    EXPECT_EQ(19.0f, c.secondAnchor.y);
    EXPECT_EQ(23, c.placements[0]);
    EXPECT_EQ(24, c.placements[1]);
    // The links stay behind while the placements above are carried over. The test fixes no value
    // for the links, just that they differ from the source's.
    EXPECT_NE(21, c.links[0]);
    EXPECT_NE(22, c.links[1]);
    ASSERT_NE(nullptr, c.points);
    // The copy needs an array of its own, because each piece frees its points when it is
    // destroyed.
    EXPECT_NE(src->points, c.points);
    EXPECT_EQ(0, memcmp(src->points, c.points, 5 * sizeof(tagAPOINT)));
    delete src;

    DGT_Kus empty;
    DGT_Kus emptyCopy(empty);
    EXPECT_EQ(nullptr, emptyCopy.points);
    EXPECT_EQ(0, emptyCopy.pointCount);
}

TEST(DgtKus, CopyThatCannotAllocateThrowsAndLeavesNothing)
{
    DGT_Kus* src = MakePiece(0, 0);
    // Counted after the source is built, so a difference later on can come from the failed copy
    // alone.
    const long live = SvHeapLiveBlocks();
    // With 0 the very next allocation is refused; -1 below switches the refusal off again, which
    // must happen before other code allocates.
    SvHeapFailAfter(0);
    bool thrown = false;
    try {
        // When a constructor throws, the destructor of that object does not run, so the copy
        // constructor itself has to give back whatever it already took.
        DGT_Kus c(*src);
    } catch (const TEState::TEMemory&) {
        thrown = true;
    }
    SvHeapFailAfter(-1);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(live, SvHeapLiveBlocks());
    delete src;
}

TEST(DgtKus, ConstructionGivesTheStartValues)
{
    DGT_Kus k;
    EXPECT_EQ(-1, k.sourceIndex);
    EXPECT_EQ(0, k.materialIndex);
    EXPECT_EQ(1, k.count);
    EXPECT_EQ(nullptr, k.points);
    EXPECT_EQ(0, k.flags);
    EXPECT_EQ(FRECT(), k.box);
}

}  // namespace
