// Real clicks on the station's "Digitize options" sheet, as the operator changes a setting.
#pragma once
#include "digitizing/tests/ShownPicture.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "common/tests/support/SheetTabs.h"
#include "common/tests/support/SvTestSupport.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <string>

namespace dgttest {

// The View page chosen, then a real click on its "Draw point" check box.
inline void ClickDrawPoint(HWND sheet)
{
    const int view = svtest::SheetTabIndex(sheet, "View");
    if (view >= 0)
        PropSheet_SetCurSel(sheet, nullptr, view);
    svtest::PumpMessages(100);
    const HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    const HWND box = page ? GetDlgItem(page, IDC_VIEW_POINTS) : nullptr;
    if (box) {
        const RECT r = ScreenRect(box);
        svtest::InputClick(r.left + 6, (r.top + r.bottom) / 2);
    }
}

}  // namespace dgttest
