/*
 * Reaches a page's state through its window handle.
 */
#include "nesting/station/window/HN_OwnedProc.h"

// Throws std::bad_cast if the bound object is no HN_StatePage.
std::unique_ptr<HN_PageStateBase>& HN_PageStateSlot(HWND page)
{
    return dynamic_cast<HN_StatePage&>(*sv::DialogObject::FromHandle(page)).state;
}
