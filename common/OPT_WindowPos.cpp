/*
 * Keeps a window's placement as a raw WINDOWPLACEMENT in the registry, through the read and write
 * calls inherited from the base class. Saving and restoring both work through placement_, so each
 * overwrites what the other left there. Restoring hands default_ to the read as the fallback, so
 * that default must be ready before the read. Unless a caller has set one, it is worked out afresh
 * on each restore.
 */
#include "common/OPT_WindowPos.h"
#include <cstring>

namespace {

const char kSection[] = "Window Positions";

WINDOWPLACEMENT Placement(const RECT& normal)
{
    WINDOWPLACEMENT p;
    memset(&p, 0, sizeof p);
    p.length = sizeof p;
    // SetWindowPlacement applies the show state too, so a default brings the window up neither
    // minimised nor maximised.
    p.showCmd = SW_RESTORE;
    p.rcNormalPosition = normal;
    return p;
}

}  // namespace

OPT_WindowPos::OPT_WindowPos()
{
    placement_ = Placement(RECT{0, 0, 0, 0});
    default_ = placement_;
}

OPT_WindowPos::OPT_WindowPos(const char* root, const char* application)
    : OPT_WindowPos(root, application, kSection)
{
}

OPT_WindowPos::OPT_WindowPos(const char* root, const char* application, const char* section)
    : OPT_RegOptions(root, application, section)
{
    placement_ = Placement(RECT{0, 0, 0, 0});
    default_ = placement_;
}

int OPT_WindowPos::SetAppKeys(const char* root, const char* application)
{
    return SetKeys(root, application, kSection);
}

int OPT_WindowPos::Save(const char* name, HWND window)
{
    // GetWindowPlacement needs the length filled in beforehand. If it fails, nothing is written
    // and the stored value stays.
    placement_.length = sizeof placement_;
    if (!GetWindowPlacement(window, &placement_))
        return 0;
    return WriteBinary(name, &placement_, sizeof placement_, 1);
}

void OPT_WindowPos::SetDefault(int x, int y, int width, int height)
{
    default_ = Placement(RECT{x, y, x + width, y + height});
    // Stops Restore from replacing this rectangle with a computed one until ClearDefault is
    // called.
    defaultSet_ = 1;
}

int OPT_WindowPos::Restore(const char* name, HWND window)
{
    if (!defaultSet_) {
        // The middle two thirds of the parent window, or of the screen.
        RECT area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        HWND parent = GetParent(window);
        if (parent)
            GetWindowRect(parent, &area);
        const LONG w = area.right - area.left, h = area.bottom - area.top;
        // For an area from 0 to 900, w is 900: left is 0 + 450 - 300 = 150 and right is 900 - 450
        // + 300 = 750, so 600 of 900 remain, centred.
        default_ = Placement(RECT{area.left + w / 2 - w / 3, area.top + h / 2 - h / 3,
                                  area.right - w / 2 + w / 3, area.bottom - h / 2 + h / 3});
    }
    if (GetBinary(name, &default_, sizeof default_, &placement_, sizeof placement_, 1) !=
        sizeof placement_)
        return 0;
    // After a change of monitors a stored placement may lie where no one can see it. (A
    // child's placement is in its parent's coordinates and moves with the parent.)
    const bool child = (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
    if (!child && !MonitorFromRect(&placement_.rcNormalPosition, MONITOR_DEFAULTTONULL))
        placement_ = default_;
    // The length may have come from the stored bytes, and SetWindowPlacement fails on a wrong one.
    placement_.length = sizeof placement_;
    return SetWindowPlacement(window, &placement_) ? 1 : 0;
}
