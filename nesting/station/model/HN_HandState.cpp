/*
 * Keeps the selection as a growing heap array next to plain hand and menu values. Reset makes the
 * array once and reuses it later, AppendSelection makes or enlarges it on demand, and
 * FreeSelection returns to a state from which both can start again. selectionLast is the last used
 * index, so the count is selectionLast + 1.
 */
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/SvHeap.h"

#include <cstring>

void HN_HandState::Reset(const Options& options)
{
    if (!selection) {
        selection = SvHeapAllocArray<HN_SelectionEntry>(50);
        selectionCapacity = selection ? 50 : 0;
    }
    bumpShift = 1;
    leftPressed = rightDrag = captured = groupMode = copyMode = rubberBand = cursorParked = 0;
    groupCount = 0;
    menuCount = 0;
    selectionLast = -1;
    side = 0;
    menuButton = 0;
    // The pointers are only set to null, so whatever cursor, groupKus and menuCellWindows own has
    // to be released before the call.
    cursor = nullptr;
    repeatKus = nullptr;
    groupKus = nullptr;
    menuColumns = 2;
    menuRows = 1;
    menuCells = 0;
    menuFirst = 1;
    menuCellCapacity = 100;
    menuPage = 1;
    menuList.clear();
    menuCellWindows = nullptr;
    menuWindow = nullptr;
    menuPicked = 0;
    toolExtent = options.system.ToolExtent;
    gap = options.bump.offset;
    drawing = 0;
    rotateStep = 0.1f;
    moveStep = 5.0f;
}

int HN_HandState::AppendSelection(int32_t viewIndex, int32_t layoutIndex)
{
    if (!selection) {
        selection = SvHeapAllocArray<HN_SelectionEntry>(50);
        if (!selection) {
            selectionCapacity = 0;
            HN_Beep();
            return 0;
        }
        selectionCapacity = 50;
        selectionLast = -1;
    }
    // With capacity 50, the append that finds selectionLast at 48 enlarges to 100 first, so one
    // slot stays spare.
    if (selectionLast > selectionCapacity - 3) {
        const int32_t grown = selectionCapacity + 50;
        auto* p = static_cast<HN_SelectionEntry*>(SvHeapRealloc(selection, size_t(grown) * sizeof(HN_SelectionEntry)));
        if (!p) {
            HN_Beep();
            return 0;
        }
        selection = p;
        selectionCapacity = grown;
    }
    ++selectionLast;
    selection[selectionLast].viewIndex = viewIndex;
    selection[selectionLast].layoutIndex = layoutIndex;
    return 1;
}

void HN_HandState::RemoveSelection(int32_t i)
{
    if (!selection || i < 0 || i > selectionLast)
        return;
    // The ranges overlap, hence memmove; for the last entry zero bytes move.
    memmove(selection + i, selection + i + 1, size_t(selectionLast - i) * sizeof(HN_SelectionEntry));
    --selectionLast;
}

void HN_HandState::FreeSelection()
{
    SvHeapFree(selection);
    selection = nullptr;
    selectionCapacity = 0;
    selectionLast = -1;
}
