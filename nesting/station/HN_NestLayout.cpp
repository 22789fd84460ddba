/*
 * Owns the views of one or two nesting windows together with the layout pieces, and finds a view,
 * or its counterpart, by session key.
 */
#include "HN_NestLayout.h"
#include "HN_NestView.h"
#include "common/geom/TEState.h"
#include "common/SvHeap.h"

#include <new>

HN_NestLayout::HN_NestLayout(int32_t key1, int32_t key2)
{
    viewKeys[0] = key1;
    viewKeys[1] = key2;
    try {
        views[0] = new HN_NestView(uint32_t(key1));
        viewCount = 1;
        if (key2 != -1) {
            views[1] = new HN_NestView(uint32_t(key2));
            viewCount = 2;
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the first view is deleted here; if
        // it was the one that failed, the pointer is still null.
        delete views[0];
        views[0] = nullptr;
        throw TEState::TEMemory();
    }
}

HN_NestLayout::~HN_NestLayout()
{
    delete views[0];
    delete views[1];
    FreePieces();
}

void HN_NestLayout::FreePieces()
{
    // The pieces are released one by one with delete, their array through the heap it came from.
    if (pieces)
        for (uint32_t i = 0; i < pieceCount; ++i)
            delete pieces[i];
    SvHeapFree(pieces);
    pieces = nullptr;
    pieceCount = 0;
}

HN_NestView* HN_NestLayout::GetView(uint32_t key) const
{
    for (uint32_t i = 0; i < viewCount; ++i)
        if (uint32_t(viewKeys[i]) == key)
            return views[i];
    throw TEState::TERange();
}

HN_NestView* HN_NestLayout::GetOtherView(uint32_t key, uint32_t* otherKey) const
{
    if (viewCount != 2)
        return nullptr;
    const int i = uint32_t(viewKeys[0]) == key ? 1 : uint32_t(viewKeys[1]) == key ? 0 : -1;
    if (i < 0)
        return nullptr;
    if (otherKey)
        *otherKey = uint32_t(viewKeys[i]);
    return views[i];
}
