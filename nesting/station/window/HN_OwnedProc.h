// The station's page objects, and the named page procedures that callers also put straight into
// a PROPSHEETPAGE of their own. Such a procedure is a thin entry: at
// WM_INITDIALOG it makes the page's object over the caller's parameter, the base binds it and
// holds the catch, and the object goes with the page.
//
//   INT_PTR CALLBACK MyPageProc(HWND p, UINT m, WPARAM w, LPARAM l) { return HN_OwnedPage<MyPage>::Proc(p, m, w, l); }
//
// (Dialog procedures of that kind: common/OwnedDialog.h.)
#pragma once
#include "common/WinProc.h"
#include <windows.h>
#include <memory>
#include <new>
#include <prsht.h>

// Where a page's template is and what the sheet names it (all null for a page a caller
// describes itself).
struct HN_PageTemplate
{
    HINSTANCE module = nullptr;
    const char* name = nullptr;
    const char* title = nullptr;
    const char* icon = nullptr;
};

// A page of the station with its parameter (the lParam of the PROPSHEETPAGE a caller describes,
// or what the sheet gives it). A page holds its working copies as members of its own.
class HN_StatePage : public sv::PropertyPage {
public:
    HN_StatePage(const HN_PageTemplate& t, LPARAM param)
        : PropertyPage(t.module, t.name, t.title, t.icon), m_param(param)
    {
    }
    LPARAM Param() const noexcept { return m_param; }

private:
    LPARAM m_param;
};

// A page of kind Page (constructed from a template and a parameter) that makes itself for a
// caller's PROPSHEETPAGE and is deleted with its window.
template <class Page> class HN_OwnedPage : public Page {
public:
    explicit HN_OwnedPage(LPARAM param) : Page(HN_PageTemplate{}, param) {}

    static INT_PTR CALLBACK Proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        HN_OwnedPage* made = nullptr;
        if (msg == WM_INITDIALOG && !sv::DialogObject::FromHandle(page)) {
            const auto* described = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
            made = new (std::nothrow) HN_OwnedPage(described ? described->lParam : 0);
        }
        return sv::DialogObject::Dispatch(made, page, msg, wParam, lParam);
    }

protected:
    void OnFinalMessage() override { delete this; }
};
