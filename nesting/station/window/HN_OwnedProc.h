// The station's page objects and working states, and the named page procedures that callers
// also put straight into a PROPSHEETPAGE of their own. Such a procedure is a thin entry: at
// WM_INITDIALOG it makes the page's object over the caller's parameter, the base binds it and
// holds the catch, and the object goes with the page. Inside a sheet whose page object already
// hands its messages to the entry, the entry hands them on to the body.
//
//   INT_PTR CALLBACK MyPageProc(HWND p, UINT m, WPARAM w, LPARAM l) { return HN_OwnedPage::Enter(MyPageBody, p, m, w, l); }
//
// (Dialog procedures of that kind: common/OwnedDialog.h.)
#pragma once
#include "common/DlgClassProc.h"
#include <windows.h>
#include <memory>
#include <new>
#include <prsht.h>

// What a page works on while it is open (its working copies), held by its page object and gone
// with it: HN_PageState<Copy>(page) is the page's Copy, made at the first use.
struct HN_PageStateBase
{
    virtual ~HN_PageStateBase() = default;
};
// A page object that holds such a state: the sheet's pages, and the pages that make their own
// object (HN_OwnedPage).
class HN_StatePage : public sv::ProcedurePage {
public:
    using sv::ProcedurePage::ProcedurePage;
    std::unique_ptr<HN_PageStateBase> state;
};
std::unique_ptr<HN_PageStateBase>& HN_PageStateSlot(HWND page);
template <class State> State& HN_PageState(HWND page)
{
    std::unique_ptr<HN_PageStateBase>& slot = HN_PageStateSlot(page);
    if (!slot)
        slot.reset(new State());
    return static_cast<State&>(*slot);
}

class HN_OwnedPage : public HN_StatePage {
public:
    HN_OwnedPage(DLGPROC body, LPARAM param) : HN_StatePage(nullptr, nullptr, nullptr, nullptr, body, param) {}

    // body sees the PROPSHEETPAGEA of WM_INITDIALOG with the caller's lParam, and its state
    // through HN_PageState.
    static INT_PTR Enter(DLGPROC body, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void OnFinalMessage() override { delete this; }
};
