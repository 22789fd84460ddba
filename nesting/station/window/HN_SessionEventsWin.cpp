// The window wing's answers to what the model and the cutting code ask of a session's windows.
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "HN_Paint.h"
#include "HN_NestWindows.h"
#include "nesting/station/model/HN_Module.h"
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

[[maybe_unused]] const bool g_installed = (HN_SetSessionEvents({Repaint, Notify, RefreshTools, Frame, DrawPiece,
                                                                CalibError, AskToStore, Tell, ChooseMaterialFile}),
                                           true);

}  // namespace
