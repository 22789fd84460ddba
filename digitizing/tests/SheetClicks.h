// Real clicks on the station's "Digitize options" sheet, as the operator changes a setting.
#pragma once
#include "digitizing/tests/ShownPicture.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "common/tests/support/SvTestSupport.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <string>

namespace dgttest {

// The View page chosen, then a real click on its "Draw point" check box.
inline void ClickDrawPoint(HWND sheet)
{
    const HWND tabs = PropSheet_GetTabControl(sheet);
    for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tabs, TCM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
        if (std::string(text) == "View")
            PropSheet_SetCurSel(sheet, nullptr, i);
    }
    svtest::PumpMessages(100);
    const HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    const HWND box = page ? GetDlgItem(page, IDC_VIEW_POINTS) : nullptr;
    if (box) {
        const RECT r = ScreenRect(box);
        svtest::InputClick(r.left + 6, (r.top + r.bottom) / 2);
    }
}

}  // namespace dgttest
