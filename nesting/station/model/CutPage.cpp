#include "CutPage.h"
#include "HN_NestKus.h"
#include "common/SvHeap.h"

CutPage::CutPage()
    : current(0), currentPiece(0), currentPoint(0), pieces(SvHeapAllocArray<HN_NestKus*>(Step)), count(0),
      capacity(Step), points(SvHeapAllocArray<tagAPOINT*>(Step))
{
}

CutPage::~CutPage()
{
    for (int32_t i = 0; i < count; ++i) {
        // A buffer that is its piece's outline goes with the piece.
        if (points && !(pieces && pieces[i] && points[i] == pieces[i]->points))
            SvHeapFree(points[i]);
        if (pieces)
            delete pieces[i];
    }
    SvHeapFree(pieces);
    SvHeapFree(points);
}
