#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "common/CLS_Language.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "runtime/Log.h"

#include <cstdio>

namespace {

// The question's own text for the next dialog, when the template's does not fit the run.
const char* g_afterCutText = nullptr;

// "ENDCUT" and "CLEAR" over the session's window (the session may be null); they end with 0,
// 1, 2 or 3.
class AfterCutDialog : public sv::DialogObject {
public:
    explicit AfterCutDialog(HN_NestSession* session) : m_session(session) {}

protected:
    BOOL OnInit() override;
    INT_PTR OnCommand(int id, int code, HWND control) override;
    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void StorePlace();

    HN_NestSession* m_session;
};

void AfterCutDialog::StorePlace()
{
    HN_NestSession* s = m_session;
    if (s && s->options)
        s->options->system.Save(nullptr, nullptr, nullptr, nullptr, m_hDlg, HN_CalibSide(s));
}

BOOL AfterCutDialog::OnInit()
{
    const HWND d = m_hDlg;
    HN_NestSession* s = m_session;
    if (s && s->windows->hwnd) {
        RECT dr, nr;
        GetWindowRect(d, &dr);
        GetWindowRect(s->windows->hwnd, &nr);
        const int W = dr.right - dr.left, H = dr.bottom - dr.top;
        const HN_NestView* v = s->View();
        const int split = v ? v->windowOffsetX : 0;
        const int x = DeviceChoiceX(nr.left, nr.right, split, W);
        const int y = nr.top + (nr.bottom - nr.top - H) / 2;
        SetWindowPos(d, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (s->options) {
            s->options->system.AfterCutWin.SetDefault(x, y, W, H);
            s->options->system.Load(nullptr, nullptr, nullptr, nullptr, d, HN_CalibSide(s));
        }
    }
    if (g_afterCutText)
        SetDlgItemTextA(d, IDC_AFTERCUT_TEXT, g_afterCutText);
    MessageBeep(MB_ICONQUESTION);
    return TRUE;
}

// The three answers end the dialog with 1, 2 or 3, OK and Cancel with 0; the place is kept.
INT_PTR AfterCutDialog::OnCommand(int id, int, HWND)
{
    int result;
    switch (id) {
    case 1015:
        result = 1;
        break;
    case 1017:
        result = 2;
        break;
    case 1018:
        result = 3;
        break;
    case IDOK:
    case IDCANCEL:
        result = 0;
        break;
    default:
        return FALSE;
    }
    StorePlace();
    EndDialog(m_hDlg, result);
    return TRUE;
}

bool AfterCutDialog::OnHelp(UINT msg, WPARAM wParam, LPARAM lParam)
{
    static const DWORD noIds[] = {0, 0};
    if (msg == WM_HELP) {
        const HELPINFO* h = reinterpret_cast<const HELPINFO*>(lParam);
        if (h)
            WinHelpA(HWND(h->hItemHandle), "SVNest.hlp", HELP_WM_HELP, ULONG_PTR(noIds));
    } else {
        WinHelpA(HWND(wParam), "SVNest.hlp", HELP_CONTEXTMENU, ULONG_PTR(noIds));
    }
    return true;
}

}  // namespace

INT_PTR HN_AskAfterCut(HWND window, const char* templateName, const char* text)
{
    AfterCutDialog dialog(HN_FrameSession(window));
    g_afterCutText = text;
    const INT_PTR r =
        LangDialogBoxParam(templateName, window, sv::OnScreenDlgProc<sv::DialogObject::Proc>, reinterpret_cast<LPARAM>(&dialog));
    g_afterCutText = nullptr;
    return r;
}

int HN_CutCommand(HWND window)
{
    HN_NestSession* s = HN_FrameSession(window);
    HN_NestView* v = s ? s->View() : nullptr;
    if (!v)
        return 0;
    s->cuttingActive = 1;
    const int r = ILCCut(window, v->pieces, v->count);
    if (!r)
        s->cuttingActive = 0;
    return r;
}
