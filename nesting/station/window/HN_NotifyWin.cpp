#include "nesting/station/window/HN_NotifyWin.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/DSP_Magnify.h"

#include <cstdint>

namespace {

// Polls of the busy flag before a notification gives up.
const int BusyPolls = 10000;

// The nested piece the cut copy was made of: of the pieces named like it whose state is still
// below the new one, the one that lies where the copy lies. The cutting order is not the order the
// pieces were laid in, so the first of the copies of one piece is not always the one being cut.
int MarkCut(HN_NestSession& s, const HN_NestKus* cut, int state)
{
    HN_NestView* v = s.View();
    if (!cut || !v || !s.cuttingActive)
        return 1;
    HN_NestKus* found = nullptr;
    double nearest = 0.0;
    for (int32_t i = 0; i < v->count; ++i) {
        HN_NestKus* k = v->pieces[i];
        if (k && k->styleIndex == cut->styleIndex && k->nameIndex == cut->nameIndex &&
            k->sizeIndex == cut->sizeIndex && k->widthIndex == cut->widthIndex && HN_CutState(k->flags) < state) {
            const double dx = double(k->position.x) - cut->position.x, dy = double(k->position.y) - cut->position.y;
            const double d = dx * dx + dy * dy;
            if (!found || d < nearest) {
                found = k;
                nearest = d;
            }
        }
    }
    if (found)
        HN_SetCutState(found->flags, state);
    return 1;
}

void Refresh(HN_NestSession& s)
{
    if (s.pieceMenu && s.pieceMenu->menuWindow)
        InvalidateRect(s.pieceMenu->menuWindow, nullptr, TRUE);
    if (s.windows->toolsWindow)
        SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
}

// The calibration window of the frame (control 463) is open.
bool CalibWindowOpen(HWND frame)
{
    return GetDlgItem(frame, 463) != nullptr;
}

void DropMenu(HN_NestSession& s)
{
    if (s.pieceMenu && s.pieceMenu->menuWindow) {
        DestroyWindow(s.pieceMenu->menuWindow);
        s.pieceMenu->menuWindow = nullptr;
    }
}

// The frame hosting the piece menu, by the rule of the frame's creation.
void PairWindows(HN_NestSession& s, HN_NestSession& partner)
{
    s.windows->pairedWindow = s.windows->hwnd;
    if (!s.screenFlagA && !(s.options && s.options->ViewMenuInNest) && !s.projector) {
        s.windows->pairedWindow = partner.windows->hwnd;
        partner.windows->pairedWindow = s.windows->hwnd;
    }
}

// New options: the frame's background, the options, windows and calibration of the session; the
// piece menu is closed and opened again by the screen layout.
LRESULT OnProperty(HWND window, HN_NestSession& s)
{
    log_debug("REdev-ns->NS_CHA, property");
    if (!s.options)
        return 1;
    Options& o = *s.options;
    HN_SetFrameBrush(window, o.color[Color::Background]);
    HN_NestSession* partner = s.partnerKey ? FindNestSession(s.partnerKey) : nullptr;
    const bool noInput = (s.flags & HN_NestSession::FlagNoInputPieces) != 0;
    const bool calibOpen = CalibWindowOpen(window);
    const int side = o.ilcalib.GetSide();
    RECT wr;
    GetWindowRect(window, &wr);
    const LPARAM size = MAKELPARAM(wr.right - wr.left, wr.bottom - wr.top);
    auto menu = [&s]() -> HWND { return s.pieceMenu ? s.pieceMenu->menuWindow : nullptr; };
    auto showMenu = [&] {
        if (HWND m = menu())
            ShowWindow(m, SW_SHOW);
    };
    auto updateMenu = [&] {
        if (HWND m = menu())
            UpdateWindow(m);
    };
    auto showView = [&s] {
        if (s.windows->viewWindow)
            ShowWindow(s.windows->viewWindow, s.windows->viewHidden ? SW_HIDE : SW_SHOWNOACTIVATE);
    };
    // The pair's layout decides again which frame hosts the menu.
    auto repair = [&](bool open) {
        if (!partner || noInput)
            return false;
        PairWindows(s, *partner);
        DropMenu(s);
        if (open && !calibOpen)
            StartMenuNest(s);
        SendMessageA(window, WM_SIZE, 0, size);
        return true;
    };
    if (IsActiveAndIdle(s.key)) {
        if (!noInput && !calibOpen) {
            o.Load(s.windows->toolsWindow, s.windows->viewWindow, nullptr, s.windows->vacuumWindow, nullptr, side);
            DropMenu(s);
            if (o.ViewMenuInNest || !s.screenFlagA || !s.partnerKey)
                StartMenuNest(s);
            SendMessageA(window, WM_SIZE, 0, size);
            showMenu();
            showView();
            if (repair(o.ViewMenuInNest || !s.screenFlagA)) {
                showMenu();
                if (s.windows->toolsWindow)
                    SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
                updateMenu();
            }
            s.realPieceSize = o.system.RealPSM ? 1 : 0;
            updateMenu();
        }
        if (HN_NestView* v = s.View())
            v->UpdateScreenPoints(s);
    } else {
        o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, side);
        DropMenu(s);
        SendMessageA(window, WM_SIZE, 0, size);
        showView();
        if (repair(o.ViewMenuInNest || s.screenFlagA)) {
            if (s.windows->toolsWindow)
                SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
            updateMenu();
        }
        s.realPieceSize = o.system.RealPSM ? 1 : 0;
        s.windows->toolsHidden = o.system.NThide ? 1 : 0;
        if (s.pieceMenu) {
            s.pieceMenu->toolExtent = o.system.ToolExtent;
            s.pieceMenu->viewInternal = o.system.Internal ? 1 : 0;
        }
        s.windows->viewHidden = o.system.NIhide ? 1 : 0;
    }
    o.ilcalib.Load(side);
    if (s.calib) {
        HN_SelectCalibration(s, side ? 1 : 0);
        if (calibOpen)
            s.calib->AllocGrid(1);
    }
    if (HWND box = s.windows->toolbar ? GetDlgItem(s.windows->toolbar, HN_OFFSET_BOX) : nullptr)
        ShowOffsetValue(box, MTH_Units().Convert(MTH_Units::MILS, MTH_Units::UNITS(o.BaseUnit),
                                                 s.pieceMenu ? s.pieceMenu->gap : 0.0f));
    ReadMaterialTable();
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

}  // namespace

LRESULT NS_CHA(HWND window, WPARAM wParam, LPARAM lParam)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->pieceMenu)
        return 0;
    HN_HandState& h = *s->pieceMenu;
    const UINT code = LOWORD(wParam);
    log_debug("REdev-ns->NS_CHA, start");
    // Cut states are never dropped: while the window paints they only change the state, the
    // repaint that follows shows it.
    if ((code == CHA_CUTTING || code == CHA_CUTTED) && h.drawing) {
        MarkCut(*s, reinterpret_cast<const HN_NestKus*>(lParam), code == CHA_CUTTING ? 2 : 3);
        return 1;
    }
    for (int polls = 0; h.drawing; ++polls)
        if (polls > BusyPolls)
            return -2;
    h.drawing = 1;
    LRESULT result = 0;
    switch (code) {
    case CHA_CUTTING:
        log_debug("REdev-ns->NS_CHA, cutting");
        result = MarkCut(*s, reinterpret_cast<const HN_NestKus*>(lParam), 2);
        break;
    case CHA_CUTTED:
        log_debug("REdev-ns->NS_CHA, cutted");
        result = MarkCut(*s, reinterpret_cast<const HN_NestKus*>(lParam), 3);
        break;
    case CHA_BUMP:
        log_debug("REdev-ns->NS_CHA, bump");
        Refresh(*s);
        result = 1;
        break;
    case CHA_PUT:
        log_debug("REdev-ns->NS_CHA, put");
        Refresh(*s);
        result = 1;
        break;
    case CHA_PIECEUP:
        log_debug("REdev-ns->NS_CHA, piece up");
        Refresh(*s);
        result = 1;
        break;
    case CHA_PROPERTY:
        result = OnProperty(window, *s);
        break;
    case CHA_CUTCLOSE: {
        // The end of a cutting session: the question after a cut (a calibration session switches
        // the cutter's calibration mode off instead), then the vacuum table is released.
        HN_NestView* v = s->View();
        const bool calibration = (s->flags & HN_NestSession::FlagNoInputPieces) || CalibWindowOpen(window);
        result = HN_CutClose(window, *s);
        if (calibration && v && v->vacuum)
            v->vacuum->CalibrationOnOff(window, -1, 0);
        Refresh(*s);
        InvalidateRect(window, nullptr, TRUE);
        if (v && v->vacuum)
            v->vacuum->Close();
        break;
    }
    case CHA_VACUUMCUT:
        // The partner window switched zones: this window's pieces keep theirs.
        log_debug("REdev-ns->NS_CHA, piece up");
        if (HN_NestView* v = s->View())
            result = TWC_NCHandVacuum(window, v->pieces, v->count, 0);
        break;
    case CHA_ACTIVATE:
        // The second window of a pair hands the activity to the first after start-up.
        if (s->partnerKey && s->partnerKey < s->key)
            SwitchActive(s->partnerKey);
        result = 1;
        break;
    default:
        break;
    }
    if (s->windows->magnifier)
        s->windows->magnifier->Redraw();
    h.drawing = 0;
    log_debug("REdev-ns->NS_CHA, stop");
    return result;
}
