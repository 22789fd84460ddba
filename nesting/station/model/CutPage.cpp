/*
 * Starts a page empty with room for Step pieces and, at its end, releases the pieces and their
 * point buffers, leaving borrowed outlines alone.
 */
#include "nesting/station/model/CutPage.h"
#include "nesting/station/model/HN_NestKus.h"
#include "common/SvHeap.h"

CutPage::CutPage()
    : current(0), currentPiece(0), currentPoint(0), pieces(SvHeapAllocArray<HN_NestKus*>(Step)), count(0),
      capacity(Step), points(SvHeapAllocArray<tagAPOINT*>(Step)), shared(nullptr)
{
}

CutPage::~CutPage()
{
    for (int32_t i = 0; i < count; ++i) {
        if (shared && shared[i]) {
            // The outline is detached first, so that deleting the piece below cannot free points
            // the source piece still uses.
            if (pieces && pieces[i])
                pieces[i]->points = nullptr;
        } else if (points && !(pieces && pieces[i] && points[i] == pieces[i]->points)) {
            // A buffer that is its piece's outline goes with the piece.
            SvHeapFree(points[i]);
        }
        if (pieces)
            delete pieces[i];
    }
    SvHeapFree(pieces);
    SvHeapFree(points);
    SvHeapFree(shared);
}
