/*
 * Opens, runs and closes the calibration window, a small child window holding a toolbar. Toolbar
 * clicks arrive in CalibBody, which posts them to the parent window, and HN_CalibCommand carries
 * out the command numbers 460 to 475. While the window is open, origin and scale are edited as
 * working copies in the session; saving writes them to the options, and closing without saving
 * puts the options' scales back from two file-level variables. OpenCalibWindow must run first,
 * because it fills both the working copies and those variables.
 */
#include "nesting/station/window/CalibRunWin.h"
#include "nesting/station/cut/CalibRun.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_SessionWindow.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/window/MirrCalDlg.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The calibration options' scales as they were when the window opened or was last saved.
float g_savedScaleX = 1.0f;
float g_savedScaleY = 1.0f;

HWND CalibWindow(const HN_NestSession& s) { return s.windows->hwnd ? GetDlgItem(s.windows->hwnd, HN_CALIB_WINDOW_ID) : nullptr; }

// Null while the calibration window is not open; the button helpers below then do nothing.
HWND CalibToolbar(const HN_NestSession& s)
{
    HWND w = CalibWindow(s);
    return w ? GetDlgItem(w, HN_CALIB_TOOLBAR_ID) : nullptr;
}

// Toggles a check button of the calibration toolbar; its new state.
int ToggleButton(const HN_NestSession& s, UINT id)
{
    // Without a toolbar the answer is 0, which the row and column commands take as "not selected".
    HWND tb = CalibToolbar(s);
    if (!tb)
        return 0;
    const int on = SendMessageA(tb, TB_ISBUTTONCHECKED, id, 0) ? 0 : 1;
    SendMessageA(tb, TB_CHECKBUTTON, id, MAKELPARAM(on, 0));
    return on;
}

void EnableButton(const HN_NestSession& s, UINT id, bool on)
{
    if (HWND tb = CalibToolbar(s))
        SendMessageA(tb, TB_ENABLEBUTTON, id, MAKELPARAM(on ? TRUE : FALSE, 0));
}

// On the way back, view and tools windows return only if their own hidden flag is clear, and
// without taking the focus. The piece menu is disabled, not hidden.
void ShowSideWindows(HN_NestSession& s, bool show)
{
    if (s.windows->viewWindow)
        ShowWindow(s.windows->viewWindow, show && !s.windows->viewHidden ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (s.windows->toolsWindow)
        ShowWindow(s.windows->toolsWindow, show && !s.windows->toolsHidden ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (s.pieceMenu && s.pieceMenu->menuWindow)
        EnableWindow(s.pieceMenu->menuWindow, show ? TRUE : FALSE);
}

}  // namespace

// Creates the window, makes sure a calibration grid exists and loads the session's working values.
// It does nothing without a main window, a calibration and options.
void OpenCalibWindow(HN_NestSession* s)
{
    if (!s || !s->windows->hwnd || !s->calib || !s->options)
        return;
    const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    // Created without WS_VISIBLE and with hardly more than a caption: the WM_SIZE code in
    // CalibBody fits it to the toolbar and then shows it. The session goes along as the creation
    // parameter, which NestCalibBody needs.
    CreateWindowExA(0, "Calib", "Calibrations",
                    WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 10, 10,
                    2 * bx, GetSystemMetrics(SM_CYCAPTION) + 2 * by, s->windows->hwnd,
                    reinterpret_cast<HMENU>(intptr_t(HN_CALIB_WINDOW_ID)), HN_ModuleInstance(), s);
    MirrCalib& c = *s->calib;
    Ilcalib& cal = s->options->ilcalib;
    // When the grid cannot be allocated and flag 0x10 is set, the mirroring dialog is run and the
    // allocation tried once more; without the flag the user gets a message and the closing command
    // follows.
    if (!c.AllocGrid(1)) {
        if (s->flags & 0x10) {
            c.SetFileName(cal.CalibFile[0] ? cal.CalibFile : nullptr);
            const tagFPOINT size(float(s->options->x_size), float(s->options->y_size));
            MirrCalDlgParams p{&c, s->options->BaseUnit, 2, &size, nullptr};
            if (MirrCalManage(s->windows->hwnd, &p) == 0) {
                HN_CalibBox(s->windows->hwnd, 2718, "Problem Mirroring calibrations", 2710, "Sarvel Cutter Calibration",
                    MB_ICONEXCLAMATION);
                PostMessageA(s->windows->hwnd, WM_COMMAND, LM_CLOSE, 0);
            }
            if (!c.AllocGrid(1)) {
                HN_CalibBox(s->windows->hwnd, 2718, "Problem Mirroring calibrations", 2719, "Mirror Management", MB_ICONEXCLAMATION);
                // 464 is the closing command in HN_CalibCommand. It is posted, not sent, so it
                // waits in the queue until this function has finished setting up the session.
                PostMessageA(s->windows->hwnd, WM_COMMAND, 464, 0);
            }
            // The scheme name is cut to the size of the field and saved at once, so the options
            // name the set now in use.
            snprintf(cal.CalibScheme, sizeof cal.CalibScheme, "%s", c.GetName());
            cal.Save(HN_CalibSide(*s));
        } else {
            HN_CalibBox(s->windows->hwnd, 2718, "Problem Mirroring calibrations", 2710, "Sarvel Cutter Calibration", MB_ICONEXCLAMATION);
            PostMessageA(s->windows->hwnd, WM_COMMAND, 464, 0);
        }
    }
    // -1 means that no row or column is selected; the current cell starts at the first one.
    s->calibSelRow = s->calibSelColumn = -1;
    s->calibCurRow = s->calibCurColumn = 0;
    s->calibOriginX = cal.OriginX;
    s->calibOriginY = cal.OriginY;
    s->calibScaleX = cal.ScalingX;
    s->calibScaleY = cal.ScalingY;
    // Kept for RestoreCalibScale, since ResetCalibGrid and command 465 change the options' scales
    // before anything is saved.
    g_savedScaleX = cal.ScalingX;
    g_savedScaleY = cal.ScalingY;
    s->dragActive = 0;
    // Bit 0x10, tested above, is not among those cleared and keeps its value.
    s->flags &= ~uint32_t(0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100);
}

// Works on one of two things. With FlagNestCalib set it resets origin and scale to 0 and 1;
// otherwise it resets the measured grid.
void ResetCalibGrid(HN_NestSession* s)
{
    if (!s || !s->options)
        return;
    if (s->flags & HN_NestSession::FlagNestCalib) {
        s->calibOriginX = s->calibOriginY = 0.0f;
        s->calibScaleX = s->calibScaleY = 1.0f;
        // The options' scales change at once, without a save; RestoreCalibScale can bring the old
        // ones back.
        s->options->ilcalib.ScalingX = s->options->ilcalib.ScalingY = 1.0f;
        return;
    }
    MirrCalib* c = s->calib;
    if (!c || !c->IsGridAllocated())
        return;
    // A measured point equal to its nominal point means no deviation, so the grid no longer
    // corrects anything.
    for (int32_t r = 0; r < c->GetRows(); ++r)
        for (int32_t col = 0; col < c->GetColumns(); ++col)
            c->SetMeasured(r, col, c->GetNominal(r, col));
}

// Selects the current row, or none (-1) when on is 0. SelectCalibColumn does the same for columns.
void SelectCalibRow(HN_NestSession* s, int on)
{
    if (s)
        s->calibSelRow = on ? s->calibCurRow : -1;
}

void SelectCalibColumn(HN_NestSession* s, int on)
{
    if (s)
        s->calibSelColumn = on ? s->calibCurColumn : -1;
}

// Saves the current set, then copies the working origin and scale to the options and saves those.
// A session without a calibration skips the first part.
void SaveCalibOrigin(HN_NestSession* s)
{
    if (!s || !s->options)
        return;
    if (s->calib && !s->calib->SaveCurrentSet()) {
        // A refused or failed save is told, and the changes stay marked unsaved.
        const int32_t code = s->calib->GetLastResult();
        // These three codes share one general message; ReportError words the others.
        if (code == CAL_OTHERSIZE || code == CAL_MEMORY || code == CAL_NOTFOUND)
            HN_CalibBox(s->windows->hwnd, 2718, "Problem Mirroring calibrations", 2719, "Mirror Management", MB_ICONEXCLAMATION);
        else
            MirrCalib::ReportError(code);
        s->flags |= HN_NestSession::FlagCalibChanged;
    }
    Ilcalib& cal = s->options->ilcalib;
    cal.OriginX = s->calibOriginX;
    cal.OriginY = s->calibOriginY;
    cal.ScalingX = s->calibScaleX;
    cal.ScalingY = s->calibScaleY;
    // From now on a later RestoreCalibScale returns to the values just saved.
    g_savedScaleX = cal.ScalingX;
    g_savedScaleY = cal.ScalingY;
    cal.Save(HN_CalibSide(*s));
}

void RestoreCalibScale(HN_NestSession* s)
{
    if (!s || !s->options)
        return;
    s->options->ilcalib.ScalingX = g_savedScaleX;
    s->options->ilcalib.ScalingY = g_savedScaleY;
}

namespace {

// Both calibration windows' messages; the session is kept before WM_CREATE gets here.
LRESULT CalibBody(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: {
        if (HMENU m = GetSystemMenu(w, FALSE)) {
            // Items move up after each deletion, so position 0 is deleted repeatedly; calls on an
            // already empty menu just fail. Only Move is put back, so the system menu offers no
            // Close and the window is closed by command 464.
            for (int i = 0; i < 9; ++i)
                DeleteMenu(m, 0, MF_BYPOSITION);
            AppendMenuA(m, MF_STRING, SC_MOVE, HN_String(3730, "&Move").c_str());
            AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
        }
        CreateAppToolbarILCCal(w, HN_CALIB_TOOLBAR_ID);
        return 0;
    }
    // The window takes its size from the toolbar, not the other way round. SetWindowPos can cause
    // another WM_SIZE from in here; this ends once the size no longer changes.
    case WM_SIZE: {
        HWND tb = GetDlgItem(w, HN_CALIB_TOOLBAR_ID);
        if (!tb)
            return 0;
        SendMessageA(tb, TB_AUTOSIZE, 0, 0);
        RECT r{};
        SendMessageA(tb, TB_SETROWS, MAKEWPARAM(1, FALSE), reinterpret_cast<LPARAM>(&r));
        GetWindowRect(tb, &r);
        const int fx = GetSystemMetrics(SM_CXSIZEFRAME), fy = GetSystemMetrics(SM_CYSIZEFRAME);
        // Only differences of r are used, as GetWindowRect gives screen coordinates. A toolbar of
        // 300 x 28 with frames of 4 and a caption of 19 makes a window of 308 x 55.
        SetWindowPos(w, nullptr, 0, 0, (r.right - r.left) + 2 * fx,
                     GetSystemMetrics(SM_CYCAPTION) + (r.bottom - r.top) + 2 * fy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(w, SW_SHOWNA);
        return 0;
    }
    // Windows sends this message even before WM_CREATE, when there is no toolbar yet; the default
    // handling then applies.
    case WM_GETMINMAXINFO: {
        HWND tb = GetDlgItem(w, HN_CALIB_TOOLBAR_ID);
        if (!tb)
            break;
        MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        const int n = int(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0));
        int separators = 0, firstButton = -1, firstSeparator = -1;
        for (int i = 0; i < n; ++i) {
            TBBUTTON b{};
            SendMessageA(tb, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
            if (b.fsStyle & BTNS_SEP) {
                ++separators;
                if (firstSeparator < 0)
                    firstSeparator = i;
            } else if (firstButton < 0) {
                firstButton = i;
            }
        }
        // Index -1, meaning no such item was found, gives width 0.
        auto width = [tb](int i) {
            RECT r{};
            if (i >= 0)
                SendMessageA(tb, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
            return int(r.right - r.left);
        };
        RECT item{};
        if (firstButton >= 0)
            SendMessageA(tb, TB_GETITEMRECT, WPARAM(firstButton), reinterpret_cast<LPARAM>(&item));
        const int fx = GetSystemMetrics(SM_CXSIZEFRAME), fy = GetSystemMetrics(SM_CYSIZEFRAME);
        // The first button and first separator stand for all of their kind. 12 items with 2
        // separators, widths 24 and 8 and a frame of 4 give 10 x 24 + 2 x 8 + 8 = 264.
        const int minW = (n - separators) * width(firstButton) + (separators ? separators * width(firstSeparator) : 0) + 2 * fx;
        mm->ptMinTrackSize.x = minW;
        // Minimum and maximum are equal, so the width cannot be dragged.
        mm->ptMaxTrackSize.x = minW;
        mm->ptMinTrackSize.y = (item.bottom - item.top) + 2 * fy;
        return 0;
    }
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h && h->code == TTN_NEEDTEXTA)
            return ToolbarTooltipText(w, reinterpret_cast<NMTTDISPINFOA*>(lParam));
        return 0;
    }
    case WM_COMMAND:
        // Only the command number is passed on, without the notification code. Posting lets this
        // message finish first, which matters for 464, since that command destroys this very
        // window.
        if (HWND parent = GetParent(w))
            PostMessageA(parent, WM_COMMAND, LOWORD(wParam), lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

const CREATESTRUCTA* CreationOf(LPARAM lParam)
{
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    return cs && cs->lpCreateParams ? cs : nullptr;
}

// The nesting station's calibration window.
LRESULT CALLBACK NestCalibBody(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        const CREATESTRUCTA* cs = CreationOf(lParam);
        // Returning -1 from WM_CREATE makes the window's creation fail, so no window exists
        // without a session.
        if (!cs)
            return -1;
        HN_SessionWindow::Keep(w, static_cast<HN_NestSession*>(cs->lpCreateParams));
    }
    return CalibBody(w, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK HN_CalibWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Param() is taken in the same expression as the call, so a temporary returned by Creation
    // lives until Proc has returned.
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(NestCalibBody, window, msg, lParam).Param());
}

// Only the two sizing messages reach CalibBody. No session is kept and no toolbar is created here;
// without a toolbar child WM_SIZE does nothing.
LRESULT CALLBACK CalibWndProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
    case WM_GETMINMAXINFO:
        return CalibBody(w, msg, wParam, lParam);
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

// True means the command belongs here, even if nothing was done, as with 471; false leaves it to
// the caller.
bool HN_CalibCommand(HWND window, HN_NestSession& s, UINT id)
{
    switch (id) {
    case 460:
        log_debug("REdev-ns->NS_Hlavni->LM_CALIBR, start");
        // In options mode the command counts as handled, but no window opens.
        if (g_OptionsMode)
            return true;
        ShowSideWindows(s, false);
        OpenCalibWindow(&s);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case 464: {
        log_debug("REdev-ns->NS_Hlavni->LM_CALIBRAT_QUIT, start");
        // The question comes only after unsaved changes. Any answer but Yes restores the options'
        // scales.
        if (s.flags & HN_NestSession::FlagCalibChanged) {
            const std::string t = HN_String(2720, "Changes have not been saved !\r\nSave ?");
            const std::string c = HN_String(2710, "Sarvel Cutter Calibration");
            const int r = YrnMessageBox(window, t.c_str(), c.c_str(), MB_YESNO | MB_ICONQUESTION, HN_ModuleInstance(), window,
                                        YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
            if (r == IDYES)
                SaveCalibOrigin(&s);
            else
                RestoreCalibScale(&s);
        }
        if (HWND cw = CalibWindow(s))
            DestroyWindow(cw);
        // Cleared so that the next closing does not ask again about changes already dealt with.
        s.flags &= ~uint32_t(HN_NestSession::FlagCalibChanged);
        if (s.calib)
            HN_SelectCalibration(s, HN_CalibSide(s));
        ShowSideWindows(s, true);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    }
    case 465:
        // The working values go into the options before the options sheet is opened, so that it
        // finds the current numbers there.
        if (s.options) {
            Ilcalib& cal = s.options->ilcalib;
            cal.OriginX = s.calibOriginX;
            cal.OriginY = s.calibOriginY;
            cal.ScalingX = s.calibScaleX;
            cal.ScalingY = s.calibScaleY;
        }
        ShowNestOptions(window, 7);
        return true;
    case 466:
        ILCCalibrate(window, &s);
        return true;
    case 467: {
        ResetCalibGrid(&s);
        s.flags |= HN_NestSession::FlagCalibChanged;
        RECT r;
        GetClientRect(window, &r);
        // Sends the window its own client size again, so its WM_SIZE handling has run before the
        // repaint is requested.
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
        InvalidateRect(window, nullptr, TRUE);
        return true;
    }
    case 468:
        // The flag must be cleared before the call: SaveCalibOrigin sets it again when the save
        // fails, and clearing it afterwards would lose that.
        s.flags &= ~uint32_t(HN_NestSession::FlagCalibChanged);
        SaveCalibOrigin(&s);
        return true;
    case 469:
        SelectCalibRow(&s, ToggleButton(s, 469));
        return true;
    case 470:
        SelectCalibColumn(&s, ToggleButton(s, 470));
        return true;
    case 471:
        return true;
    case 472:
        // 472 and 473 switch between the two modes. Row and column buttons (469, 470) are usable
        // in the grid mode, the scale buttons (474, 475) with FlagNestCalib, so just one pair is
        // enabled after either command.
        s.flags &= ~uint32_t(HN_NestSession::FlagNestCalib);
        EnableButton(s, 469, true);
        EnableButton(s, 470, true);
        EnableButton(s, 474, false);
        EnableButton(s, 475, false);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case 473:
        s.flags |= HN_NestSession::FlagNestCalib;
        s.flags &= ~uint32_t(HN_NestSession::FlagScaleX | HN_NestSession::FlagScaleY);
        EnableButton(s, 469, false);
        EnableButton(s, 470, false);
        EnableButton(s, 474, true);
        EnableButton(s, 475, true);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case 474:
        ToggleButton(s, 474);
        s.flags ^= HN_NestSession::FlagScaleX;
        return true;
    case 475:
        ToggleButton(s, 475);
        s.flags ^= HN_NestSession::FlagScaleY;
        return true;
    default:
        return false;
    }
}
