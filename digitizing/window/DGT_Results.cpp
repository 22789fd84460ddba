/*
 * Turns the objects digitized in each input area into piece records for the caller, then takes the
 * sessions down. EndDigit reads the layout and exit state from an area's first session and has
 * DGT_MakeResults build the array, one DGT_FillResult per object. The records are made before
 * anything is freed, because they are read from the layout. The sessions of an area are treated as
 * sharing one layout, so it is deleted once.
 */
#include "digitizing/window/DGT_Results.h"
#include "digitizing/HandDgtParams.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/MirrCalib.h"
#include "digitizing/model/DGT_Options.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <cstring>
#include <vector>

// Nest bits 0-1 stay in place; object bit 5 moves to bit 2, bits 3-4 to 11-12 and bits 0-1 to
// 24-25. Nest flags 1 with object flags 0x29 give 0x01000805.
uint32_t DGT_ResultFlags(int32_t nestFlags, uint16_t objectFlags)
{
    const uint32_t f = objectFlags;
    return (uint32_t(nestFlags) & 0x3u) | (((f >> 5) & 0x1u) << 2) | (((f >> 3) & 0x3u) << 11) | ((f & 0x3u) << 24);
}

int DGT_FillResult(HN_CLS_IOKUS& r, const DGT_Kus& k, const char* name, const char* size, const char* width,
                   const char* style, const char* fileName)
{
    int ok = r.SetName(name, size, width, style, fileName);
    // SetPoints stands before && so that the outline is copied even when a name has failed.
    if (k.points && k.pointCount > 0)
        ok = r.SetPoints(k.points, k.pointCount, k.outerCount) && ok;
    r.boundaryBox = k.box;
    r.flags = DGT_ResultFlags(k.nestFlags, k.flags);
    r.pieceType = k.sourceIndex == -1 && k.materialIndex == -1 ? 5 : 0;
    // The record value travels as it is, in the place of the piece's gap.
    static_assert(sizeof r.gap == sizeof k.recordValue, "the record value fills the gap field");
    // The bytes are copied without conversion, so gap must be read back as the type of
    // recordValue.
    memcpy(&r.gap, &k.recordValue, sizeof r.gap);
    r.materialIndex = k.materialIndex;
    r.angle = k.angle;
    return ok ? 1 : 0;
}

HN_CLS_IOKUS* DGT_MakeResults(const DGT_Layout& layout, const char* fileName)
{
    const int32_t n = layout.objectCount > 0 ? layout.objectCount : 0;
    // The extra record ends the array and keeps the allocation nonempty when there are no objects.
    auto* records = SvHeapAllocArray<HN_CLS_IOKUS>(size_t(n) + 1);
    if (!records)
        return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const DGT_Kus* k = layout.objects ? layout.objects[i] : nullptr;
        // A missing object leaves its record zeroed, so record i still belongs to object i.
        if (!k)
            continue;
        const CLS_String* name = k->nameIndex >= 0 ? layout.objectNames.Get(uint32_t(k->nameIndex)) : nullptr;
        if (!DGT_FillResult(records[i], *k, name ? name->c_str() : nullptr, layout.sizes.GetAt(k->sizeIndex),
                            layout.widths.GetAt(k->widthIndex), layout.styles.GetAt(k->styleIndex), fileName))
            log_debug("EndDigit->record %d incomplete", int(i));
    }
    return records;
}

int32_t EndDigit(HandDgtParams* block)
{
    // A null block skips the loop, but the session table is still freed.
    for (int32_t a = 0; block && block->areas && a < block->areaCount; ++a) {
        HandDgtArea& area = block->areas[a];
        const std::vector<DGT_Session*> sessions = DGT_AreaSessions(a);
        if (sessions.empty())
            continue;
        DGT_Session& s = *sessions[0];
        DGT_Layout* layout = s.layout;
        area.resultCount = layout ? layout->objectCount : 0;
        if (area.resultCount > 0) {
            // Exit command 400 stores without asking.
            if (s.exitCommand == 400 || HN_AskToStore(202, "Store nest data before closing", 203, "End digitizing")) {
                if (area.tableWidth)
                    *area.tableWidth = s.tableWidth;
                if (area.tableLength)
                    *area.tableLength = s.tableLength;
                HN_CLS_IOKUS* records = area.result ? DGT_MakeResults(*layout, s.fileName) : nullptr;
                if (area.result)
                    *area.result = records;
                // Also taken when the caller gave no place for the result; the count then drops to
                // 0 to match.
                if (!records) {
                    log_debug("EndDigit->area %d: no result array", int(a));
                    area.resultCount = 0;
                }
            } else {
                area.resultCount = 0;
            }
        }
        DGT_View* firstView = DGT_SessionView(&s);
        if (firstView && firstView->vacuum)
            firstView->vacuum->Close();
        FreeDgtSession(&s);
        DGT_Session* second = sessions.size() > 1 ? sessions[1] : nullptr;
        if (second)
            FreeDgtSession(second);

        // Still reads the session structures, so it has to run before the table is freed below.
        DGT_FreeAreaObjects(sessions);
    }
    g_DgtSessions.Free();
    return 1;
}

void DGT_FreeAreaObjects(const std::vector<DGT_Session*>& sessions)
{
    DGT_Layout* layout = sessions.empty() ? nullptr : sessions[0]->layout;
    if (layout) {
        VacuumTable* first = layout->views[0] ? layout->views[0]->vacuum : nullptr;
        for (DGT_View* v : layout->views)
            if (v && v->vacuum) {
                // A table shared with view 0 is deleted at view 0 only; the other views just drop
                // their pointer to it.
                if (v == layout->views[0] || v->vacuum != first)
                    delete v->vacuum;
                v->vacuum = nullptr;
            }
        delete layout;
    }
    for (DGT_Session* t : sessions) {
        t->layout = nullptr;
        delete t->options;
        t->options = nullptr;
        delete t->mirror;
        t->mirror = nullptr;
        // The objects inside the work record go first, while the record itself still exists.
        if (t->work)
            t->work->FreeObjects();
        SvHeapRelease(t->work);
    }
}
