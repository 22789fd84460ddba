#include "HN_OwnedProc.h"

std::unique_ptr<HN_PageStateBase>& HN_PageStateSlot(HWND page)
{
    return static_cast<HN_StatePage&>(*sv::ProcedurePage::Of(page)).state;
}

INT_PTR HN_OwnedPage::Enter(DLGPROC body, HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogObject* bound = FromHandle(page);
    if (bound && !dynamic_cast<HN_OwnedPage*>(bound))
        return body(page, msg, wParam, lParam);  // the sheet's own page object called
    HN_OwnedPage* made = nullptr;
    if (msg == WM_INITDIALOG && !bound) {
        const auto* described = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        made = new (std::nothrow) HN_OwnedPage(body, described ? described->lParam : 0);
    }
    return Dispatch(made, page, msg, wParam, lParam);
}
