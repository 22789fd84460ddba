// The horizontal splitter bar between two stacked windows (class "SizingWinHorizClass").
#pragma once
#include <windows.h>

extern const char kSplitterClassName[];
// Notification code the parent receives after a drag that moved the bar.
constexpr int kSplitterMoved = -30;

// The two windows a bar separates.
struct SplitterPair {
    HWND upper;
    HWND lower;
};

ATOM RegisterSplitterClass(HINSTANCE instance);
// A bar (class "SizingWinHorizClass", registered) between pair's windows, a child of parent with
// the control id; null when it cannot be made.
HWND CreateSplitterBar(HWND parent, int id, const SplitterPair& pair, int x, int y, int width, int height,
                       HINSTANCE instance);
