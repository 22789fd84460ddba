// A toolbar's buttons as records (command, state, style, image; 0 image for a separator), first
// to last, for comparing a toolbar before and after a change.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <tuple>
#include <vector>

namespace dgttest {

using ToolbarRecord = std::tuple<int, int, int, int>;

inline std::vector<ToolbarRecord> ToolbarRecords(HWND bar)
{
    std::vector<ToolbarRecord> r;
    const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        r.emplace_back(b.idCommand, b.fsState, b.fsStyle, (b.fsStyle & TBSTYLE_SEP) ? 0 : b.iBitmap);
    }
    return r;
}

}  // namespace dgttest
