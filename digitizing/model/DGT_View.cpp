/*
 * Holds a view's placed pieces in three parallel arrays, where slot i of each belongs to the same
 * piece, and turns their table points into window pixels. The constructor, Reset and Reserve
 * replace the three arrays together or not at all, so the single pieceCapacity is true for each of
 * them. The view owns what the slots point to. Slots are filled first, and ToScreen then writes
 * pixels into buffers that must already exist.
 */
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Kus.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/MirrCalib.h"
#include <cstring>

DGT_View::DGT_View(int32_t viewKey) : key(viewKey)
{
    pieces = SvHeapAllocArray<DGT_Kus*>(StartCapacity);
    devicePoints = SvHeapAllocArray<tagLPOINT*>(StartCapacity);
    deviceAttributes = SvHeapAllocArray<ATR*>(StartCapacity);
    if (!pieces || !devicePoints || !deviceAttributes) {
        // A constructor that throws gets no destructor call, so whichever arrays were made are
        // released here.
        FreeArrays();
        throw TEState::TEMemory();
    }
    pieceCapacity = StartCapacity;
}

DGT_View::~DGT_View()
{
    // Must come first: it walks the slots up to pieceCapacity, which FreeArrays sets to 0.
    FreeKus();
    FreeArrays();
}

void DGT_View::FreeArrays()
{
    SvHeapRelease(pieces);
    SvHeapRelease(devicePoints);
    SvHeapRelease(deviceAttributes);
    pieceCapacity = 0;
}

void DGT_View::FreeKus()
{
    // Every slot, not only the first pieceCount: the code that places pieces may leave a gap.
    for (int32_t i = 0; i < pieceCapacity; ++i) {
        if (pieces) {
            delete pieces[i];
            pieces[i] = nullptr;
        }
        if (devicePoints)
            SvHeapRelease(devicePoints[i]);
        if (deviceAttributes)
            SvHeapRelease(deviceAttributes[i]);
    }
    pieceCount = 0;
    PiecesChanged();
}

void DGT_View::Reset()
{
    FreeKus();
    if (pieceCapacity != StartCapacity || !pieces || !devicePoints || !deviceAttributes) {
        DGT_Kus** p = SvHeapAllocArray<DGT_Kus*>(StartCapacity);
        tagLPOINT** d = SvHeapAllocArray<tagLPOINT*>(StartCapacity);
        ATR** a = SvHeapAllocArray<ATR*>(StartCapacity);
        if (p && d && a) {
            FreeArrays();
            pieces = p;
            devicePoints = d;
            deviceAttributes = a;
            pieceCapacity = StartCapacity;
        } else {
            // The emptied arrays stay.
            SvHeapFree(p);
            SvHeapFree(d);
            SvHeapFree(a);
        }
    }
    pieceCount = 0;
    spareWord = 0;
    anchorPoint.x = anchorPoint.y = 0.0f;
}

int DGT_View::Reserve(int32_t n)
{
    if (n <= pieceCapacity)
        return 1;
    // Rounds the shortfall up to whole steps: from capacity 50, n = 51 gives 100 and n = 120 gives
    // 150.
    const int32_t grown = pieceCapacity + ((n - pieceCapacity + GrowBy - 1) / GrowBy) * GrowBy;
    auto* p = SvHeapAllocArray<DGT_Kus*>(size_t(grown));
    auto* d = SvHeapAllocArray<tagLPOINT*>(size_t(grown));
    auto* a = SvHeapAllocArray<ATR*>(size_t(grown));
    if (!p || !d || !a) {
        SvHeapFree(p);
        SvHeapFree(d);
        SvHeapFree(a);
        return 0;
    }
    // Only the pointers move, so pieces and buffers keep their addresses and the old arrays are
    // freed without touching what their slots point to.
    for (int32_t i = 0; i < pieceCapacity; ++i) {
        p[i] = pieces ? pieces[i] : nullptr;
        d[i] = devicePoints ? devicePoints[i] : nullptr;
        a[i] = deviceAttributes ? deviceAttributes[i] : nullptr;
    }
    SvHeapFree(pieces);
    SvHeapFree(devicePoints);
    SvHeapFree(deviceAttributes);
    pieces = p;
    devicePoints = d;
    deviceAttributes = a;
    pieceCapacity = grown;
    PiecesChanged();
    return 1;
}

void DGT_View::ToScreen(const MirrCalib* calib)
{
    for (int32_t i = 0; i < pieceCount && i < pieceCapacity; ++i) {
        DGT_Kus* k = pieces[i];
        tagLPOINT* out = devicePoints[i];
        if (!k || !out || !k->points)
            continue;
        // The placing code sizes the buffer; no point is written past its block.
        const size_t room = HeapSize(GetProcessHeap(), 0, out) / sizeof(tagLPOINT);
        const bool inner = deviceAttributes[i] != nullptr;
        const int32_t last = inner ? k->pointCount : k->outerCount;
        int32_t n = 0;
        for (int32_t p = 0; p < last && p < k->pointCount && size_t(n) < room; ++p) {
            // Reached only when inner lines are included; n and p run in step, so with 4 outer
            // points the inner ones start at screen point 4.
            if (p == k->outerCount)
                k->firstInnerScreenPoint = n;
            float x = k->points[p].x, y = k->points[p].y;
            if (calib)
                calib->Map(&x, &y, 0);
            out[n++] = tagLPOINT(int32_t(WorldToDevX(x)), int32_t(WorldToDevY(y)));
        }
        // May be less than the piece's point count: a buffer with room for 6 of 10 points gives 6.
        k->screenPointCount = n;
    }
}
