// Keeping a window where the operator can see it.
#pragma once
#include <windows.h>

namespace sv {

// Moves a top-level window (its size kept) into the work area of the monitor that shows its
// owner, or of the monitor nearest to it when it has none. A window already inside stays where
// it is; one larger than the work area keeps its left and top edges on it.
void KeepInWorkArea(HWND window);

// The position (x, y) a window of size w x h takes by the same rule, for the work area `work`.
POINT ClampIntoArea(const RECT& work, int x, int y, int w, int h);

// While one lives, every top-level dialog this thread initialises is kept in the work area
// (after its own procedure has placed it). For modal dialogs whose procedure is not ours.
class OnScreenDialogs {
public:
    OnScreenDialogs();
    ~OnScreenDialogs();
    OnScreenDialogs(const OnScreenDialogs&) = delete;
    OnScreenDialogs& operator=(const OnScreenDialogs&) = delete;

private:
    HHOOK hook_;
};

} // namespace sv
