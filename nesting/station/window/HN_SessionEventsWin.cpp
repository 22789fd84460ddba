// The window wing's answers to what the model and the cutting code ask of a session's windows.
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_OptionSets.h"
#include "nesting/station/window/HN_CursorDraw.h"
#include "nesting/station/window/HN_Paint.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_Module.h"
#include "common/OnScreen.h"
#include "common/ScopedWin.h"
#include "runtime/win/YrnMessageBox.h"

#include <commdlg.h>

namespace {

void Repaint(const HN_NestSession& s, const RECT* area)
{
    if (s.windows->hwnd)
        InvalidateRect(s.windows->hwnd, area, TRUE);
}

LRESULT Notify(const HN_NestSession& s, uint16_t code, uint16_t extra)
{
    return s.windows->hwnd ? SendMessageA(s.windows->hwnd, HN_WM_SESSION, MAKEWPARAM(code, extra), 0) : 0;
}

void RefreshTools(const HN_NestSession& s)
{
    if (s.windows->toolsWindow)
        SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
}

HWND Frame(const HN_NestSession& s)
{
    return s.windows->hwnd;
}

void DrawPiece(HN_NestView& v, HN_NestSession& s, const HN_NestKus& piece, const int32_t* points, const ATR* atrs,
               int selected, int number)
{
    if (!s.windows->hwnd)
        return;
    sv::ScopedGetDC dc(s.windows->hwnd);
    const HDC previous = v.m_hDC;
    v.m_hDC = dc.Get();
    HN_DrawNestKus(v, s, piece, points, atrs, selected, number);
    v.m_hDC = previous;
}

void CalibError(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

bool AskToStore(const char* text, const char* caption)
{
    return YrnMessageBox(nullptr, text, caption, MB_YESNO | MB_ICONQUESTION, HN_ModuleInstance(), nullptr,
                         YRNMB_CENTER_DESKTOP) == IDYES;
}

void Tell(HWND owner, const char* text, const char* caption, UINT style, bool onDesktop)
{
    YrnMessageBox(owner, text, caption, style, HN_ModuleInstance(), owner,
                  onDesktop ? YRNMB_CENTER_DESKTOP : YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
}

bool ChooseMaterialFile(HWND owner, const char* filter, const char* folder, char* file, DWORD size)
{
    char title[280] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = size;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder;
    ofn.Flags = 0x100c;  // the file must exist, the current folder stays, no read-only box
    ofn.FlagsEx = OFN_EX_NOPLACESBAR;
    return GetOpenFileNameA(&ofn) != 0;
}

void RepaintPieceMenu(const HN_NestSession& s)
{
    if (s.pieceMenu && s.pieceMenu->menuWindow)
        InvalidateRect(s.pieceMenu->menuWindow, nullptr, TRUE);
}

void SoundBeep(UINT kind)
{
    MessageBeep(kind);
}

HCURSOR BeginWait()
{
    return SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void EndWait(HCURSOR previous)
{
    SetCursor(previous);
}

// Where the Tools window goes without a stored place: the lower right corner of the work area
// its frame is on, clear of the piece menu (above the table, or at its left on a split screen)
// and of the table's origin, where the operator starts to nest.
void DefaultToolsPlace(OPT_WindowPos& place, HWND tool)
{
    HWND owner = (GetWindowLongPtrA(tool, GWL_STYLE) & WS_CHILD) ? GetParent(tool) : GetWindow(tool, GW_OWNER);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    RECT r;
    if (!GetMonitorInfoA(MonitorFromWindow(owner ? owner : tool, MONITOR_DEFAULTTONEAREST), &info) ||
        !GetWindowRect(tool, &r)) {
        place.ClearDefault();
        return;
    }
    const int w = r.right - r.left, h = r.bottom - r.top;
    RECT area = info.rcWork;
    HWND parent = (GetWindowLongPtrA(tool, GWL_STYLE) & WS_CHILD) ? GetParent(tool) : nullptr;
    if (parent) {
        // A palette inside its frame is placed in the frame's client coordinates.
        area = sv::ShownClientArea(parent, area);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    } else if (owner) {
        area = sv::ShownClientArea(owner, area);  // an owned palette: inside its frame too
    }
    place.SetDefault(area.right - w, area.bottom - h, w, h);
}

[[maybe_unused]] const bool g_installed =
    (HN_SetSessionEvents({Repaint, Notify, RefreshTools, Frame, DrawPiece, CalibError, AskToStore, Tell,
                          ChooseMaterialFile, RepaintPieceMenu, HN_DrawCursor, SoundBeep, BeginWait, EndWait,
                          DefaultToolsPlace}),
     true);

}  // namespace
