/*
 * Owns the views and the digitized objects of an input area. The constructor makes one or two
 * views, which GetView finds by session key, and AddKus appends objects to an array that Reserve
 * enlarges. Clear drops the objects but keeps the views.
 */
#include "digitizing/model/DGT_Layout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_View.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include <new>

void DGT_VacuumRelease::operator()(VacuumTable* table) const
{
    HN_ReleaseVacuum(table);
}

DGT_Layout::DGT_Layout(int32_t key1, int32_t key2)
{
    if (key1 < 1)
        throw TEState::TEInvalidParam();
    views[0] = new (std::nothrow) DGT_View(key1);
    if (!views[0])
        throw TEState::TEMemory();
    viewCount = 1;
    if (key2 > 0) {
        try {
            views[1] = new DGT_View(key2);
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the first view is
            // deleted here.
            delete views[0];
            views[0] = views[1] = nullptr;
            viewCount = 0;
            throw TEState::TEMemory();
        }
        viewCount = 2;
    }
    keys[0] = key1;
    keys[1] = key2;
}

DGT_Layout::~DGT_Layout()
{
    FreeObjects();
    for (DGT_View*& v : views) {
        delete v;
        v = nullptr;
    }
    viewCount = 0;
}

DGT_View* DGT_Layout::GetView(int32_t key) const
{
    if (key == keys[0])
        return views[0];
    // A second key of 0 or less is stored too but has no view, so the pointer is tested as well.
    if (key == keys[1] && views[1])
        return views[1];
    throw TEState::TERange();
}

int DGT_Layout::Reserve(int32_t slots)
{
    if (slots <= capacity)
        return 1;
    auto* grown = static_cast<DGT_Kus**>(SvHeapRealloc(objects, size_t(slots) * sizeof(DGT_Kus*)));
    if (!grown)
        return 0;
    objects = grown;
    capacity = slots;
    return 1;
}

int DGT_Layout::AddKus(DGT_Kus* k)
{
    if (!k)
        return 0;
    // Grows while one slot is still free: with 99 objects in 100 slots, the next one raises the
    // capacity to 200.
    if (objectCount + 1 >= capacity && !Reserve(capacity + GrowStep))
        return 0;
    objects[objectCount++] = k;
    return 1;
}

void DGT_Layout::FreeObjects()
{
    for (int32_t i = 0; objects && i < objectCount; ++i) {
        delete objects[i];
        objects[i] = nullptr;
    }
    objectCount = 0;
    SvHeapRelease(objects);
    capacity = 0;
}

void DGT_Layout::Clear()
{
    FreeObjects();
    currentStyle = 0;
    currentMaterial = 0;
    objectNames.DeleteAll();
    nameRecords.Clear();
    styles.Clear();
}
