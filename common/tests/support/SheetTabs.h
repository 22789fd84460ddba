// The tabs of a property sheet as the operator reads them: each page's title, found by its title.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <string>

namespace svtest {

// The title of the sheet's tab `i` ("" for none).
inline std::string SheetTabTitle(HWND sheet, int i)
{
    char t[128] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = t;
    item.cchTextMax = sizeof t;
    SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMA, WPARAM(i), LPARAM(&item));
    return t;
}

// The index of the first tab titled so; -1 when the sheet has none.
inline int SheetTabIndex(HWND sheet, const std::string& title)
{
    const int n = TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet));
    for (int i = 0; i < n; ++i)
        if (SheetTabTitle(sheet, i) == title)
            return i;
    return -1;
}

// Every tab's title, in order, separated by commas.
inline std::string SheetTabTitles(HWND sheet)
{
    std::string all;
    const int n = TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet));
    for (int i = 0; i < n; ++i)
        all += (i ? "," : "") + SheetTabTitle(sheet, i);
    return all;
}

}  // namespace svtest
