// The automatic placement in the nesting window at a table's size: the bump repeat of a two-piece
// sample of 300-point shoe pieces over a 2,000 x 1,500 mm work area, and the rectangular repeat
// of 500 copies of one piece; each beside as many copies of the piece made, moved to their place
// and freed, the least a repeat that places them needs.
#include "bench/BenchTimer.h"
#include "bench/BumpPieces.h"
#include "nesting/station/model/HN_AutoNest.h"
#include "nesting/station/window/HN_AutoPages.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A layout piece from the ring, quantities without limit.
void AddLayoutPiece(HN_NestLayout& l, const char* name, const std::vector<bumpscene::Pt>& ring)
{
    HN_CLS_IOKUS r;
    r.SetName(name, "38", "G", "Oxford");
    std::vector<tagAPOINT> p;
    FRECT b;
    b.SetMax();
    for (size_t i = 0; i < ring.size(); ++i) {
        ATR a;
        // Point 0 alone gets false, so the ring is a single line starting there. Shoe repeats its
        // first point at the end, so a ring asked for with 300 points arrives here with 301 and is
        // already closed.
        a.SetPen(1, i > 0);
        p.push_back(tagAPOINT(ring[i].x, ring[i].y, a));
        b.left = std::min(b.left, ring[i].x);
        b.right = std::max(b.right, ring[i].x);
        b.bottom = std::min(b.bottom, ring[i].y);
        b.top = std::max(b.top, ring[i].y);
    }
    r.SetPoints(p.data(), int(p.size()), int(p.size()));
    r.boundaryBox = b;
    r.fullBox = b;
    r.orderedOriginals = r.orderedFlipped = 100000;
    l.AddInputPiece(r, false, true);
}

// Nests layout piece i with its origin at (x, y). MoveToOrigin works on a local copy, so the
// layout's piece stays as it was and can serve every timed run; i must be the index of a piece
// already added.
void NestAt(HN_NestSession& s, uint32_t i, float x, float y)
{
    HN_NestKus k(*s.layout->pieces[i]);
    k.MoveToOrigin();
    s.View()->Putpiece(tagAPOINT(x, y, ATR()), k, 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalBump = 116.0;
const double GoalRect = 74.0;

int main()
{
    // 2,000 mm / 25.4 x 1,000 gives 78,740 and 1,500 mm gives 59,055.
    const float W = 78740, L = 59055;  // 2,000 x 1,500 mm in thousandths of an inch
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    // Three slots, one for each AddLayoutPiece call below; a fourth piece needs a larger array
    // here.
    s->layout->pieces = SvHeapAllocArray<HN_NestKus*>(3);
    s->options = new Options;
    s->pieceMenu = new HN_HandState();
    s->pieceMenu->Reset(*s->options);
    s->pieceMenu->gap = 80;
    Options& o = *s->options;
    o.bump.offset_acept = 1;
    o.bump.offset_mat_acept = 1;
    o.bump.all_offset_ignore = 0;
    o.area = LRECT(0, 0, 0, 0);
    o.TypeNestomat = 0;
    o.StartXNestomat = 0;
    o.StartYNestomat = 0;
    o.SizeXNestomat = int32_t(W);
    o.SizeYNestomat = int32_t(L);
    s->matWidth = int32_t(W);
    s->matLength = int32_t(L);
    HN_NestView& v = *s->View();
    // The length comes second and zero last, so y grows upwards, as in the boxes of
    // AddLayoutPiece, where top is the largest y.
    v.m_World = LRECT(0, int32_t(L), int32_t(W), 0);
    v.m_Device = {0, 0, 1600, 1200};
    v.workArea = FRECT(0.0f, L, W, 0.0f);
    AddLayoutPiece(*s->layout, "Vamp", bumpscene::Shoe(300, 2800, 1200, 0, 0));
    AddLayoutPiece(*s->layout, "Quarter", bumpscene::Shoe(300, 2600, 1100, 0, 0));
    AddLayoutPiece(*s->layout, "Tongue", bumpscene::Shoe(300, 1400, 600, 0, 0));

    int32_t bumpCount = 0;
    const double bump = svbench::MedianOfMs(3, [&] {
        // Each run starts from an empty nest; otherwise the pieces of the run before would take up
        // the room and be counted again.
        v.FreeKus();
        NestAt(*s, 0, 30000, 30000);
        // 5600 is the first piece's full width, twice its radius of 2800, and 300 is added as
        // clearance, so the second piece goes in at x = 35,900 on the same height.
        NestAt(*s, 1, 30000 + 5600 + 300, 30000);
        AutoHandNest(v, 1);
        bumpCount = v.count;
    });
    // The reference for n pieces. It takes layout pieces 0 and 1 in turn and lays them 25 to a
    // row: i = 27 copies piece 1 and moves it to (6000, 1300). Freeing them is part of the time.
    // It can only be called once the repeat has told how many pieces it placed.
    auto copies = [&](int32_t n) {
        return svbench::MedianOfMs(3, [&] {
            std::vector<HN_NestKus*> made;
            for (int32_t i = 0; i < n; ++i) {
                made.push_back(new HN_NestKus(*s->layout->pieces[i % 2]));
                made.back()->Move(tagAPOINT(float(i % 25) * 3000, float(i / 25) * 1300, ATR()));
            }
            for (HN_NestKus* k : made)
                delete k;
        });
    };
    const double bumpRef = copies(bumpCount);
    std::printf("bump repeat of a two-piece sample of 300-point pieces over 2,000 x 1,500 mm: %d pieces, %.1f ms; "
                "as many copies made and moved %.2f ms\n",
                bumpCount, bump, bumpRef);
    svbench::Ratio("bump repeat of the two-piece sample", bump, "the copies made and moved", bumpRef, GoalBump);

    int32_t rectCount = 0;
    // The steps are twice the third piece's radii plus 120: 1,320 and 2,920. 25 steps of 1,320
    // make 33,000 and 20 of 2,920 make 58,400, so 500 copies fit the area even from the start at
    // 2,000.
    RectAutoParams p{25, 20, 1200 + 120, 2800 + 120};
    const double rect = svbench::MedianOfMs(3, [&] {
        v.FreeKus();
        NestAt(*s, 2, 2000, 2000);
        AutoHandNestCR(v, 0x20, &p);
        rectCount = v.count;
    });
    const double rectRef = copies(rectCount);
    std::printf("rectangular repeat of %d x %d copies of a 300-point piece: %d placed, %.1f ms; as many copies made "
                "and moved %.2f ms\n",
                p.rows, p.columns, rectCount, rect, rectRef);
    svbench::Ratio("rectangular repeat", rect, "the copies made and moved", rectRef, GoalRect);

    v.FreeKus();
    // These three were made with new above and are reached through s, so they go before Free ends
    // the sessions.
    delete s->pieceMenu;
    delete s->options;
    delete s->layout;
    g_NestSessions.Free();
    // The exit code tells only whether the repeats placed enough pieces; a missed goal is printed
    // but does not change it.
    return bumpCount > 100 && rectCount == 500 ? 0 : 1;
}
