// Placement operations of the nest view: putting pieces (growth, limit, window points, links),
// moving and turning them and the whole nest, the cutting sequence, the bump's direction and
// split, and the repeat cursor.
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_Placement.h"
#include "drivers/material/DRV_Material.h"
#include "nesting/tests/NestShapes.h"
#include "nesting/tests/OneSessionFixture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using nestshapes::Piece;
using nestshapes::Rect;

class PlacementTest : public stationtest::OneSessionTest {
protected:
    void SetUp() override
    {
        OneSessionTest::SetUp();
        s->pieceMenu->gap = 0;
        s->options->bump.offset_acept = 1;
        s->options->bump.all_offset_ignore = 1;
        v->m_World = LRECT(0, 30000, 40000, 0);
        v->m_Device = {0, 0, 400, 300};
        v->workArea = FRECT(0.0f, 30000.0f, 40000.0f, 0.0f);
    }
    void TearDown() override
    {
        delete s->pieceMenu->cursor;
        s->pieceMenu->cursor = nullptr;
        OneSessionTest::TearDown();
    }

    // A square piece of the given side about its reference point.
    static std::unique_ptr<HN_NestKus> Square(float side, bool inner = false)
    {
        std::vector<tagAPOINT> in;
        if (inner) {
            in.push_back(tagAPOINT(-side / 4, 0, nestshapes::Pen(false)));
            in.push_back(tagAPOINT(side / 4, 0, nestshapes::Pen(true)));
        }
        std::unique_ptr<HN_NestKus> k(Piece(Rect(0, 0, side, side), in));
        k->MoveToOrigin();
        return k;
    }

    int Put(const HN_NestKus& k, float x, float y, bool check = false, bool link = false)
    {
        return v->Putpiece(tagAPOINT(x, y, ATR()), k, 0, 0, 0, 0, tagAPOINT(), -1, false, check, nullptr, link);
    }

};

}  // namespace

TEST_F(PlacementTest, PutpieceGrowsByFiftyAndMakesWindowPoints)
{
    auto sq = Square(100);
    for (int i = 0; i < 101; ++i) {
        ASSERT_EQ(Put(*sq, 1000.0f + i * 200, 1000), 1);
        if (i == 49) {
            EXPECT_EQ(v->capacity, 50u);
        }
        if (i == 50) {
            EXPECT_EQ(v->capacity, 100u);
        }
    }
    EXPECT_EQ(v->capacity, 150u);
    EXPECT_EQ(v->count, 101);
    const HN_NestKus& k = *v->pieces[0];
    // Without inner lines the inner start is the point count; the window points by the view.
    EXPECT_EQ(k.screenPointCount, 5);
    EXPECT_EQ(k.screenInnerStart, 5);
    EXPECT_EQ(v->screenPoints[0][0], v->WorldToDevX(950.0f));
    EXPECT_EQ(v->screenPoints[0][1], v->WorldToDevY(950.0f));
    EXPECT_FLOAT_EQ(k.position.x, 1000);
    EXPECT_FLOAT_EQ(k.box.left, 950);
    EXPECT_EQ(k.flags & 0x1F, 0x08);  // placed
    // With inner lines: the inner points follow the outer ones, their attributes kept.
    auto in = Square(100, true);
    ASSERT_EQ(v->Putpiece(tagAPOINT(500, 500, ATR()), *in, 30, 1, 1, 1, tagAPOINT(7, 8, ATR()), -1, false, false,
                          nullptr, false),
              1);
    const HN_NestKus& p = *v->pieces[101];
    EXPECT_EQ(p.screenPointCount, 7);
    EXPECT_EQ(p.screenInnerStart, 5);
    EXPECT_EQ(p.flags & 0x1F, 0x01 | 0x04 | 0x08);
    EXPECT_EQ(p.countSide, 1);
    EXPECT_FLOAT_EQ(p.angle, 30);
    EXPECT_FLOAT_EQ(p.homePosition.x, 7);
    EXPECT_TRUE(v->screenAtrs[101][1].IsPen());
}

TEST_F(PlacementTest, PutpieceLimitTestTruncatesTheBoxEdges)
{
    // The limit is the work area (no material, no allowance): left 10.5, right 100.
    v->workArea = FRECT(10.5f, 1000.0f, 100.0f, 0.0f);
    auto sq = Square(20);
    // Right edge at 100.9 truncates to 100: accepted.
    EXPECT_EQ(Put(*sq, 90.9f, 500, true), 1);
    // Left edge at 10.7 truncates to 10, below 10.5: refused, nothing changed.
    EXPECT_EQ(Put(*sq, 20.7f, 500, true), 0);
    EXPECT_EQ(v->count, 1);
    // Without the check anywhere.
    EXPECT_EQ(Put(*sq, -5000, -5000, false), 1);
    // The allowance narrows the limit: gap 12 / 1.2 on each side.
    s->pieceMenu->gap = 12;
    EXPECT_EQ(Put(*sq, 90.9f, 500, true), 0);
    EXPECT_EQ(Put(*sq, 80.0f, 500, true), 1);
}

TEST_F(PlacementTest, LinksFromEarlierOverlappingPiecesOnly)
{
    auto sq = Square(100);
    // Eleven pieces over one spot, then a twelfth: only the first ten... each earlier piece
    // links to each later overlapping one, as long as its list has room.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(Put(*sq, 1000.0f + i, 1000, false, true), 1);
    ASSERT_EQ(Put(*sq, 5000, 5000, false, true), 1);  // overlaps nothing
    EXPECT_EQ(v->pieces[0]->linkCount, 10);             // full at ten
    EXPECT_EQ(v->pieces[0]->links[0], v->pieces[1]);
    EXPECT_EQ(v->pieces[10]->linkCount, 1);
    EXPECT_EQ(v->pieces[11]->linkCount, 0);
    EXPECT_EQ(v->pieces[12]->linkCount, 0);

    // The identity order with relink: one link per overlapping pair, earlier to later.
    std::vector<int32_t> order(size_t(v->count));
    for (int32_t i = 0; i < v->count; ++i)
        order[size_t(i)] = i;
    v->pieces[5]->RemoveLink(nullptr);
    ASSERT_EQ(v->ChangeSequencePieces(order.data(), int32_t(order.size()), true), 1);
    EXPECT_EQ(v->pieces[5]->linkCount, 6);
    EXPECT_EQ(v->pieces[5]->links[0], v->pieces[6]);
    // A reversed order moves the pieces with their window points.
    HN_NestKus* last = v->pieces[12];
    int32_t* lastScreen = v->screenPoints[12];
    std::vector<int32_t> reversed(order.rbegin(), order.rend());
    ASSERT_EQ(v->ChangeSequencePieces(reversed.data(), int32_t(reversed.size()), false), 1);
    EXPECT_EQ(v->pieces[0], last);
    EXPECT_EQ(v->screenPoints[0], lastScreen);
    // Not a permutation: refused, nothing changes.
    std::vector<int32_t> bad = order;
    bad[3] = 2;
    EXPECT_EQ(v->ChangeSequencePieces(bad.data(), int32_t(bad.size()), true), 0);
    EXPECT_EQ(v->pieces[0], last);
    EXPECT_EQ(v->ChangeSequencePieces(order.data(), 3, true), 0);
}

TEST_F(PlacementTest, MoveAndTurnOnePiece)
{
    auto sq = Square(100);
    Put(*sq, 1000, 1000);
    Put(*sq, 1300, 1000);
    tagAPOINT d(250, 10, ATR());
    ASSERT_EQ(v->MoveRotatePiece(d, 0, 90, true, nullptr, true), 1);
    const HN_NestKus& k = *v->pieces[0];
    EXPECT_NEAR(k.position.x, 1250, 0.01);
    EXPECT_NEAR(k.position.y, 1010, 0.01);
    EXPECT_FLOAT_EQ(k.angle, 90);
    EXPECT_EQ(v->screenPoints[0][0], v->WorldToDevX(k.points[0].x));
    // Now overlapping the later piece: the link goes from the earlier one.
    EXPECT_EQ(k.linkCount, 1);
    // Out of the work area with the check: refused, unchanged.
    tagAPOINT away(-5000, 0, ATR());
    EXPECT_EQ(v->MoveLoadPiece(away, 1, true, nullptr, false), 0);
    EXPECT_NEAR(v->pieces[1]->position.x, 1300, 0.01);
    EXPECT_EQ(v->MoveLoadPiece(away, 1, false, nullptr, false), 1);
    EXPECT_NEAR(v->pieces[1]->position.x, -3700, 0.01);
}

TEST_F(PlacementTest, TurningTheWholeNest)
{
    auto sq = Square(100);
    Put(*sq, 1000, 1000);
    auto bar = std::unique_ptr<HN_NestKus>(Piece(Rect(0, 0, 400, 100)));
    bar->MoveToOrigin();
    Put(*bar, 2000, 1500);
    v->cross1Pos = tagAPOINT(1500, 2000, ATR());
    v->cross2Pos = tagAPOINT(1500, 1000, ATR());
    EXPECT_EQ(v->RotateLoadPiece(0, false, nullptr, 0), 0);
    const HN_NestKus a = *v->pieces[1];

    // Twice 90 equals once 180, within rounding; the centre stays.
    ASSERT_EQ(v->RotateLoadPiece(90, false, nullptr, 0), 1);
    ASSERT_EQ(v->RotateLoadPiece(90, false, nullptr, 0), 1);
    const HN_NestKus twice = *v->pieces[1];
    const tagAPOINT m1 = v->cross1Pos;
    ASSERT_EQ(v->RotateLoadPiece(-180, false, nullptr, 0), 1);
    EXPECT_NEAR(v->pieces[1]->position.x, a.position.x, 0.05);
    EXPECT_NEAR(v->pieces[1]->position.y, a.position.y, 0.05);
    ASSERT_EQ(v->RotateLoadPiece(180, false, nullptr, 0), 1);
    EXPECT_NEAR(v->pieces[1]->position.x, twice.position.x, 0.05);
    EXPECT_NEAR(v->pieces[1]->position.y, twice.position.y, 0.05);
    EXPECT_NEAR(v->pieces[1]->box.dX(), 400, 0.05);
    // The marks turned with the pieces.
    EXPECT_NEAR(v->cross1Pos.x, m1.x, 0.05);
    EXPECT_NEAR(v->cross1Pos.y, m1.y, 0.05);
    EXPECT_NEAR(m1.x, 1650, 0.05);
    EXPECT_NEAR(m1.y, 950, 0.05);
    EXPECT_FLOAT_EQ(v->cross1Angle, 180);
    EXPECT_EQ(v->screenPoints[1][0], v->WorldToDevX(v->pieces[1]->points[0].x));

    // A turn that pushes a piece off the work area is undone.
    v->workArea = FRECT(0.0f, 30000.0f, 40000.0f, 900.0f);
    const tagAPOINT before = v->pieces[1]->position;
    EXPECT_EQ(v->RotateLoadPiece(90, true, nullptr, 0), 0);
    EXPECT_FLOAT_EQ(v->pieces[1]->position.x, before.x);
    EXPECT_FLOAT_EQ(v->pieces[1]->position.y, before.y);
    EXPECT_NEAR(v->cross1Pos.y, m1.y, 0.05);
}

TEST_F(PlacementTest, BumpAngleFromTheDragAndTheProjectorSplit)
{
    struct Drag {
        int dx, dy;
        float angle;
    } drags[] = {{10, 0, 270}, {-10, 0, 90}, {0, -10, 180}, {0, 10, 360}, {10, -10, 225}, {10, 10, 315}, {0, 0, 360}};
    for (const Drag& d : drags) {
        v->dragStartX = 100;
        v->dragStartY = 100;
        v->dragEndX = 100 + d.dx;
        v->dragEndY = 100 + d.dy;
        EXPECT_FLOAT_EQ(v->BumpAngle(), d.angle) << d.dx << "," << d.dy;
    }
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, true, 0), 0.0f);
    s->projector = 1;
    s->partnerKey = 0;
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, true, 0), -20000.0f);
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, false, 1), -20000.0f);
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, true, 1), 0.0f);
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, false, 0), 0.0f);
    s->partnerKey = s->key - 1;
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, true, 0), 20000.0f);
    s->partnerKey = s->key + 1;
    EXPECT_FLOAT_EQ(HN_BumpSplit(*s, true, 0), -20000.0f);
}

TEST_F(PlacementTest, BumpSingleMovesThePointAlongTheDrag)
{
    auto sq = Square(1000);
    Put(*sq, 5000, 1000);
    s->options->area = LRECT(0, 0, 0, 0);
    // A drag downwards from above the piece: it comes to rest on it, the gap 6 kept.
    v->dragStartX = 50;
    v->dragStartY = 100;
    v->dragEndX = 50;
    v->dragEndY = 150;
    tagAPOINT p(5000, 8000, ATR());
    HN_NestKus* movers[1] = {sq.get()};
    ASSERT_EQ(v->BumpSingle(&p, movers, 0, 0, -1, nullptr), 1);
    EXPECT_NEAR(p.y, 1500 + 6 + 500, 0.05);
    // A drag to the left from the right of it.
    v->dragEndX = 0;
    v->dragEndY = 100;
    p = tagAPOINT(9000, 1000, ATR());
    ASSERT_EQ(v->BumpSingle(&p, movers, 0, 0, -1, nullptr), 1);
    EXPECT_NEAR(p.x, 5500 + 6 + 500, 0.05);
}

TEST_F(PlacementTest, RepeatCursorTriesTheOtherSideThenEnds)
{
    auto lp = Square(100);
    lp->quantity = 1;
    lp->quantityFlipped = 1;
    s->withQuantities = 1;
    s->options->system.CheckPlanNest = 1;
    HN_HandState& h = *s->pieceMenu;
    h.repeatKus = lp.get();
    h.side = 0;
    HWND w = stationtest::MakeWindow("repeat", 0, 0, 200, 200);
    NewRepeatCursorKus(*s, w, 40, 50, 0, false);
    ASSERT_NE(h.cursor, nullptr);
    EXPECT_EQ(h.cursor->GetPosX(), 40);
    EXPECT_EQ(h.side, 0);
    // The originals used up: the flipped side, mirrored.
    lp->placed = 1;
    NewRepeatCursorKus(*s, w, 40, 50, 90, false);
    ASSERT_NE(h.cursor, nullptr);
    EXPECT_EQ(h.side, 1);
    EXPECT_TRUE(h.cursor->GetKus(0)->IsMirroredX());
    EXPECT_NE(h.cursor->GetDrawState(), 1);  // turned, so drawn
    // Both used up: no cursor, the repeat ends with a beep.
    lp->placedFlipped = 1;
    delete h.cursor;
    h.cursor = nullptr;
    const long beeps = HN_BeepCount();
    NewRepeatCursorKus(*s, w, 40, 50, 0, true);
    EXPECT_EQ(h.cursor, nullptr);
    EXPECT_EQ(h.repeatKus, nullptr);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);
    DestroyWindow(w);
}
