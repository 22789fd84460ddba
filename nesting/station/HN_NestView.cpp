/*
 * Keeps three parallel arrays in which one index stands for one nested piece, its window points
 * and its attributes. They are allocated, resized and freed together, so capacity holds for all
 * three.
 */
#include "HN_NestView.h"
#include "common/geom/TEState.h"
#include "common/SvHeap.h"

HN_NestView::HN_NestView(uint32_t key) : sessionKey(key)
{
    pieces = SvHeapAllocArray<HN_NestKus*>(InitialCapacity);
    screenPoints = SvHeapAllocArray<int32_t*>(InitialCapacity);
    screenAtrs = SvHeapAllocArray<ATR*>(InitialCapacity);
    if (!pieces || !screenPoints || !screenAtrs) {
        FreeArrays();
        throw TEState::TEMemory();
    }
    capacity = InitialCapacity;
}

HN_NestView::~HN_NestView()
{
    FreeKus();
    FreeArrays();
}

void HN_NestView::FreeArrays()
{
    SvHeapFree(pieces);
    SvHeapFree(screenPoints);
    SvHeapFree(screenAtrs);
    pieces = nullptr;
    screenPoints = nullptr;
    screenAtrs = nullptr;
    capacity = 0;
}

void HN_NestView::FreeKus()
{
    // Runs to the capacity, not the count, so unused entries have to be null.
    for (uint32_t i = 0; i < capacity; ++i) {
        delete pieces[i];
        pieces[i] = nullptr;
        SvHeapFree(screenPoints[i]);
        screenPoints[i] = nullptr;
        SvHeapFree(screenAtrs[i]);
        screenAtrs[i] = nullptr;
    }
    count = 0;
}

int HN_NestView::Resize(uint32_t n)
{
    if (n == 0 || n < uint32_t(count))
        return 0;
    // All three or none: grow into new blocks first, then swap.
    auto* p = SvHeapAllocArray<HN_NestKus*>(n);
    auto* s = SvHeapAllocArray<int32_t*>(n);
    auto* a = SvHeapAllocArray<ATR*>(n);
    if (!p || !s || !a) {
        SvHeapFree(p);
        SvHeapFree(s);
        SvHeapFree(a);
        return 0;
    }
    // Growing from 50 to 80 copies 50 entries; shrinking from 200 to 50 also copies 50.
    const uint32_t keep = capacity < n ? capacity : n;
    for (uint32_t i = 0; i < keep; ++i) {
        p[i] = pieces[i];
        s[i] = screenPoints[i];
        a[i] = screenAtrs[i];
    }
    // Entries beyond the new size hold nothing: count <= n.
    FreeArrays();
    // FreeArrays released just the old arrays; the pieces and buffers now belong to the new ones.
    pieces = p;
    screenPoints = s;
    screenAtrs = a;
    capacity = n;
    return 1;
}

void HN_NestView::Reset()
{
    FreeKus();
    // If the heap refuses, the old, emptied arrays stay in use with their capacity.
    Resize(InitialCapacity);
    clickStep = 0;
    mouseWorld = tagAPOINT();
}
