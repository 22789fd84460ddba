#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Kus.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include <cstring>

DGT_View::DGT_View(int32_t viewKey) : key(viewKey)
{
    pieces = SvHeapAllocArray<DGT_Kus*>(StartCapacity);
    devicePoints = SvHeapAllocArray<tagLPOINT*>(StartCapacity);
    deviceAttributes = SvHeapAllocArray<ATR*>(StartCapacity);
    if (!pieces || !devicePoints || !deviceAttributes) {
        FreeArrays();
        throw TEState::TEMemory();
    }
    pieceCapacity = StartCapacity;
}

DGT_View::~DGT_View()
{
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
