/*
 * Manages the lifetime of a digitizing session's working data. A work record holds an owned array
 * of objects and a separate menu table of object indices; a reset empties both but keeps their
 * memory for the next use, while FreeObjects gives the memory back. Ending a session clears its
 * layout first, then frees the record's objects, then the helpers the session owns.
 */
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_View.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/HN_NestSession.h"
#include <algorithm>
#include <climits>
#include <cstring>

void DGT_WorkRecord::FreeObjects()
{
    current = nullptr;
    for (int32_t i = 0; objects && i < objectCount; ++i) {
        delete objects[i];
        objects[i] = nullptr;
    }
    SvHeapRelease(objects);
    objectCount = 0;
    objectCapacity = 0;
    SvHeapRelease(menuObjects);
    menuCapacity = 0;
    menuObjectCount = 0;
}

// Entries count from 1, so k = 1 fills slot 0; k below 1 or a failed allocation gives 0.
// menuObjectCount is not touched here.
int DGT_WorkRecord::SetMenuEntry(int32_t k, int32_t objectIndex)
{
    if (k < 1)
        return 0;
    if (k > menuCapacity || !menuObjects) {
        // Doubling keeps repeated growth rare, but k always fits: where twice the capacity would
        // overflow int32_t, k itself takes its place.
        const int32_t slots = std::max(k, std::max(int32_t(MenuEntries), menuCapacity > INT32_MAX / 2 ? k : 2 * menuCapacity));
        auto* grown = static_cast<int32_t*>(SvHeapRealloc(menuObjects, size_t(slots) * sizeof(int32_t)));
        if (!grown)
            return 0;
        // Pointer and capacity change only together, after the allocation succeeded.
        menuObjects = grown;
        menuCapacity = slots;
    }
    menuObjects[k - 1] = objectIndex;
    return 1;
}

void DGT_WorkRecord::Reset(int32_t optionWasteMethod, int32_t optionFullToolbar)
{
    // Objects still held would be lost with the count: they go first.
    for (int32_t i = 0; objects && i < objectCount; ++i) {
        delete objects[i];
        objects[i] = nullptr;
    }
    // An array already there is reused with its capacity; if a new one cannot be had, capacity 0
    // records that there are no slots.
    if (!objects) {
        objects = SvHeapAllocArray<DGT_Kus*>(StartObjects);
        objectCapacity = objects ? StartObjects : 0;
    }
    objectCount = 0;
    markIndex = -1;
    current = nullptr;
    dragFlags = 0;
    lastButton = 0;
    menuObjectCount = 0;
    columns = 2;
    rows = 1;
    cells = 0;
    first = 1;
    cellCapacity = 100;
    page = 1;
    if (menuObjects)
        memset(menuObjects, 0, size_t(menuCapacity) * sizeof(int32_t));
    SvHeapRelease(cellWindows);
    pieceMenu = nullptr;
    memset(savedRects, 0, sizeof savedRects);
    vacuumWindow = nullptr;
    drawingBusy = 0;
    cycleIndex = 0;
    hundred = 100;
    one = 1;
    zeroA = zeroB = 0;
    // The option only fills in a method still 0: with option 2, 0 becomes 2 but 3 stays 3.
    if (wasteMethod == 0)
        wasteMethod = optionWasteMethod;
    extendedToolbar = optionFullToolbar;
}

void DGT_WorkRecord::Reset(const dgt::Options& options)
{
    Reset(options.WasteMethod, options.system.ToolExtent);
}

void FreeDgtSession(DGT_Session* s)
{
    if (!s)
        return;
    if (s->layout) {
        try {
            s->layout->GetView(s->key)->Reset();
        } catch (const TEState::TERange&) {
            // A session without a view of its own in the layout: nothing to reset.
        }
        s->layout->Clear();
    }
    // Only the contents go; neither the record nor the session itself is deleted here.
    if (s->work)
        s->work->FreeObjects();
    delete s->sines;
    s->sines = nullptr;
    delete s->units;
    s->units = nullptr;
    HN_ReleaseCutting(s->cutting);
    s->cutting = nullptr;
    delete s->lines;
    s->lines = nullptr;
}
