// The horizontal splitter bar between two stacked windows (class "SizingWinHorizClass").
#pragma once
#include <windows.h>

extern const char kSplitterClassName[];
// Notification code the parent receives after a drag that moved the bar.
constexpr int kSplitterMoved = -30;

// The two windows a bar separates: the creation parameter of the bar.
struct SplitterPair {
    HWND upper;
    HWND lower;
};

ATOM RegisterSplitterClass(HINSTANCE instance);
