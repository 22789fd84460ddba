// The station message and the two sides of a twin station.
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestRun.h"
#include "runtime/win/DSP_Magnify.h"
#include "runtime/win/YrnMessageBox.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Station messages that met a busy window, per window, in their order.
std::map<HWND, std::vector<std::pair<WPARAM, LPARAM>>>& Deferred()
{
    static std::map<HWND, std::vector<std::pair<WPARAM, LPARAM>>> deferred;
    return deferred;
}

const UINT DeferMs = 20;

const UINT RedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME;

int SideOf(const DGT_Session& s)
{
    return s.IsLeftSide() ? 0 : 1;
}

int PieceCount(const DGT_Session& s)
{
    const DGT_View* v = DGT_SessionView(&s);
    return v ? v->pieceCount : 0;
}

bool CuttingOpen(const DGT_Session* s)
{
    return s && s->cutting && !s->cutting->IsClosed();
}

bool MenuInArea(const DGT_Session& s)
{
    return s.options && s.options->ViewMenuInNest;
}

bool NormalView(const DGT_Session& s)
{
    return !HN_CalibIsGridAllocated(s.mirror);
}

bool CalibrationSession(const DGT_Session& s)
{
    return (s.calibFlags & DGT_Session::CALIB_SESSION) != 0;
}

void ShowAndUpdate(HWND w, int show)
{
    if (!w)
        return;
    ShowWindow(w, show);
    UpdateWindow(w);
}

// Sends the main window WM_SIZE with its present client size.
void Resize(const DGT_Session& s)
{
    if (!s.mainWindow)
        return;
    RECT r;
    GetClientRect(s.mainWindow, &r);
    SendMessageA(s.mainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right - r.left, r.bottom - r.top));
}

// Each side's piece menu lies in the other side's window unless the sides have screens of
// their own or the menu lies inside the digitizing area.
void LinkMenuHosts(DGT_Session& s, DGT_Session& p)
{
    const bool crossed = !s.secondScreen && !MenuInArea(s);
    s.menuHost = crossed ? p.mainWindow : s.mainWindow;
    p.menuHost = crossed ? s.mainWindow : p.mainWindow;
}

// The session's calibration again from the file and set its options name, on its side's
// layer; in a calibration mode the node arrays are made again after the load.
void ReloadCalibration(DGT_Session& s)
{
    if (!s.options || !s.mirror)
        return;
    Ilcalib& c = s.options->ilcalib;
    c.Load(c.GetSide());
    const bool calibrating = !NormalView(s);
    if (calibrating)
        s.mirror->AllocGrid(0);
    dgt::LoadCalibration(*s.mirror, c, c.GetSide() ? 1 : 0);
    if (calibrating)
        s.mirror->AllocGrid(1);
}

// A piece menu opened again for changed settings lists what the one before listed: a new menu
// starts empty, and the operator would see the stored pieces gone until the next one is stored.
void OpenPieceMenuListing(DGT_Session& s, int32_t listed)
{
    dgt::OpenPieceMenu(s);
    if (s.work && dgt::PieceMenu(s) && s.work->menuObjectCount != listed) {
        s.work->menuObjectCount = listed;
        // Its cells laid out again for the pieces, as after a piece is stored.
        SendMessageA(dgt::PieceMenu(s), WM_SIZE, 0, 0);
    }
}

// A menu shown by its own style: a child menu in a hidden window is shown all the same.
bool Shown(HWND menu)
{
    return menu && IsWindow(menu) && (GetWindowLongA(menu, GWL_STYLE) & WS_VISIBLE) != 0;
}

int32_t Listed(const DGT_Session& s)
{
    return s.work ? s.work->menuObjectCount : 0;
}

void SettingsChanged(DGT_Session& s)
{
    dgt::Options* o = s.options;
    if (!o)
        return;
    HN_SetFrameBrush(s.mainWindow, o->color[dgt::Color::Background]);
    if (!IsDgtSessionReady(s.key)) {
        s.realSizeInMenu = uint8_t(o->system.RealPSM ? 1 : 0);
        s.toolsHidden = uint8_t(o->system.NThide ? 1 : 0);
        if (s.work) {
            s.work->extendedToolbar = o->system.ToolExtent;
            s.work->internalLines = uint8_t(o->system.Internal ? 1 : 0);
        }
        s.infoHidden = uint8_t(o->system.NIhide ? 1 : 0);
        dgt::DestroyPieceMenu(s);
    } else if (!CalibrationSession(s) && NormalView(s)) {
        DGT_Session* p = s.partnerKey ? dgt::FindSide(s.partnerKey) : nullptr;
        const int32_t listed = Listed(s), partnerListed = p ? Listed(*p) : 0;
        // Each side's menu comes back as it was: there, and shown, or hidden (the side that is not
        // active hides its menu).
        const bool had = dgt::PieceMenu(s) != nullptr, partnerHad = p && dgt::PieceMenu(*p);
        const bool shown = Shown(dgt::PieceMenu(s)), partnerShown = p && Shown(dgt::PieceMenu(*p));
        dgt::DestroyPieceMenu(s);
        if (MenuInArea(s) || !s.secondScreen || !p)
            OpenPieceMenuListing(s, listed);
        if (MenuInArea(s) && dgt::PieceMenu(s))
            ShowWindow(dgt::PieceMenu(s), SW_SHOW);
        Resize(s);
        if (dgt::PieceMenu(s))
            ShowWindow(dgt::PieceMenu(s), SW_SHOW);
        if (p) {
            o->Load(nullptr, nullptr, nullptr, o->ilcalib.GetSide());
            LinkMenuHosts(s, *p);
            dgt::DestroyPieceMenu(s);
            dgt::DestroyPieceMenu(*p);
            // A side's strip that listed pieces is made again too (hidden where it was not shown):
            // a strip made new when its side comes back would list none of them.
            if (had || listed > 0 || MenuInArea(s) || !s.secondScreen)
                OpenPieceMenuListing(s, listed);
            if (partnerHad || partnerListed > 0 || MenuInArea(*p) || p->secondScreen)
                OpenPieceMenuListing(*p, partnerListed);
            Resize(s);
            Resize(*p);
            // The menus are made again hidden.
            if (shown)
                ShowAndUpdate(dgt::PieceMenu(s), SW_SHOW);
            if (partnerShown)
                ShowAndUpdate(dgt::PieceMenu(*p), SW_SHOW);
            dgt::RefreshTools(*p);
        }
        s.realSizeInMenu = uint8_t(o->system.RealPSM ? 1 : 0);
        // The strip's new toolbar takes its buttons' states from the side, as the old one had them.
        dgt::RefreshTools(s);
    }
    ReloadCalibration(s);
    if (s.mainWindow)
        InvalidateRect(s.mainWindow, nullptr, TRUE);
}

void EndOfCut(HWND window, DGT_Session& s)
{
    s.busy = 0;
    if (!CalibrationSession(s) && NormalView(s)) {
        // The question draws nothing into the window: the station's other messages may run
        // while it waits.
        s.work->drawingBusy = 0;
        const INT_PTR answer = dgt::StationCompanions().askEndCut(window, s);
        s.work->drawingBusy = 1;
        if (answer == 1) {
            if (DGT_View* v = DGT_SessionView(&s))
                v->FreeKus();
            InvalidateRect(window, nullptr, TRUE);
        }
    }
    if (dgt::PieceMenu(s))
        InvalidateRect(dgt::PieceMenu(s), nullptr, TRUE);
    InvalidateRect(window, nullptr, TRUE);
    dgt::RefreshTools(s);
}

// Where the message stands over a side's window: centred on its half when its view takes
// one half of the window only (the span's edge in screen coordinates).
YrnMsgBoxPlacement HalfOf(const DGT_Session& s)
{
    YrnMsgBoxPlacement place{0, 0, s.mainWindow};
    const DGT_View* v = DGT_SessionView(&s);
    RECT client{0, 0, 0, 0};
    if (!v || !s.mainWindow)
        return place;
    GetClientRect(s.mainWindow, &client);
    if (v->m_Device.left > client.left) {
        POINT p{v->m_Device.left, 0};
        ClientToScreen(s.mainWindow, &p);
        place.x = p.x;
    } else if (v->m_Device.right < client.right && v->m_Device.right > 0) {
        POINT p{v->m_Device.right, 0};
        ClientToScreen(s.mainWindow, &p);
        place.x = -p.x;
    }
    return place;
}

void EnableTools(DGT_Session& s, DGT_Session* p, BOOL on)
{
    if (s.toolWindow)
        EnableWindow(s.toolWindow, on);
    if (p && p->key > 0 && p->toolWindow)
        EnableWindow(p->toolWindow, on);
}

void RefuseClose(DGT_Session& s, DGT_Session* p, DGT_Session& owner)
{
    EnableTools(s, p, FALSE);
    const std::string caption = LangText(3737, "Nest area") + " " + dgt::SideName(owner.IsLeftSide()) + " ";
    const std::string text = LangText(3738, "Remove pieces from the nest area before closing nesting !");
    const YrnMsgBoxPlacement place = HalfOf(owner);
    YrnMessageBox(owner.mainWindow, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION, HN_ModuleInstance(), &place,
                  YRNMB_SPAN_X | YRNMB_SPAN_Y);
    EnableTools(s, p, TRUE);
}

void SavePlacements(DGT_Session& s)
{
    if (s.options)
        s.options->system.Save(s.toolWindow, s.infoWindow, SideOf(s));
}

}  // namespace

int IsDgtSessionReady(int32_t key)
{
    if (!dgt::IsActiveSide(key))
        return 0;
    const DGT_Session* s = dgt::FindSide(key);
    return s && s->busy == 0 ? 1 : 0;
}

int BroadcastDgtMessage(int code, int flag, LPARAM lParam)
{
    const dgt::Sides& sides = dgt::StationSides();
    const int32_t n = sides.count && sides.at ? sides.count() : 0;
    if (n <= 0)
        return 0;
    for (int32_t i = 0; i < n; ++i) {
        const DGT_Session* s = sides.at(i);
        if (s && s->mainWindow)
            SendMessageA(s->mainWindow, DGT_WM_STATION, MAKEWPARAM(code, flag), lParam);
    }
    return 1;
}

int ActivateDgtSession(int32_t key)
{
    DGT_Session* s = dgt::FindSide(key);
    if (!s || !s->partnerKey)
        return 0;
    DGT_Session* p = dgt::FindSide(s->partnerKey);
    if (!p)
        return 0;

    ShowAndUpdate(p->toolWindow, SW_HIDE);
    ShowAndUpdate(p->infoWindow, SW_HIDE);
    ShowAndUpdate(dgt::PieceMenu(*p), SW_HIDE);
    ReleaseCapture();
    if (p->secondScreen || p->projector) {
        ShowAndUpdate(s->mainWindow, SW_SHOW);
        ShowAndUpdate(p->mainWindow, SW_HIDE);
    }

    if (dgt::StationSides().setActive)
        dgt::StationSides().setActive(key);
    // The buttons follow the active side: the side made active takes new objects, the other none.
    dgt::RefreshTools(*s);
    dgt::RefreshTools(*p);

    ShowAndUpdate(s->toolWindow, s->toolsHidden ? SW_HIDE : SW_SHOW);
    ShowAndUpdate(s->infoWindow, s->infoHidden || CalibrationSession(*s) ? SW_HIDE : SW_SHOW);
    if (s->mainWindow)
        SetFocus(s->mainWindow);

    const bool inArea = MenuInArea(*s);
    if (!dgt::PieceMenu(*s)) {
        if ((!s->secondScreen && inArea && s->projector) || (inArea && s->secondScreen) ||
            (!s->secondScreen && !s->projector)) {
            // A side coming back lists the pieces its strip listed before it went.
            OpenPieceMenuListing(*s, Listed(*s));
            ShowAndUpdate(dgt::PieceMenu(*s), SW_SHOW);
        }
    } else {
        if (s->mainWindow)
            EnableWindow(s->mainWindow, !inArea && s->secondScreen ? FALSE : TRUE);
        ShowAndUpdate(dgt::PieceMenu(*s), SW_SHOW);
        SetFocus(dgt::PieceMenu(*s));
    }
    for (HWND w : {s->mainWindow, s->toolWindow, s->infoWindow, dgt::PieceMenu(*s)})
        if (w)
            RedrawWindow(w, nullptr, nullptr, RedrawAll);
    return 1;
}

int CloseDgtSession(int32_t key)
{
    DGT_Session* s = dgt::FindSide(key);
    if (!s)
        return 0;
    DGT_Session* p = s->partnerKey ? dgt::FindSide(s->partnerKey) : nullptr;
    if (PieceCount(*s) > 0) {
        RefuseClose(*s, p, *s);
        return 0;
    }
    if (p && PieceCount(*p) > 0) {
        RefuseClose(*s, p, *p);
        return 0;
    }
    // A side under a running cut stays: its cutting job writes to the window's pieces.
    if (CuttingOpen(s) || CuttingOpen(p)) {
        MessageBeep(MB_ICONEXCLAMATION);
        return 0;
    }
    const HWND main = s->mainWindow;
    if (p) {
        SavePlacements(*p);
        const HWND other = !s->secondScreen && !MenuInArea(*s) ? s->menuHost : p->mainWindow;
        if (other && other != main && IsWindow(other))
            DestroyWindow(other);
    }
    SavePlacements(*s);
    if (main && IsWindow(main))
        DestroyWindow(main);
    return 1;
}

LRESULT DF_StationMessage(HWND window, DGT_Session& s, WPARAM wParam, LPARAM lParam)
{
    if (!s.work)
        return 0;
    const int code = LOWORD(wParam);
    if (s.work->drawingBusy) {
        // A handler of this window is drawing: the message is handled when it is done. A
        // rectangle passed by address may be gone by then, so the whole window is meant.
        Deferred()[window].push_back({wParam, code == DGT_MSG_INVALIDATE ? 0 : lParam});
        SetTimer(window, DGT_TIMER_STATION, DeferMs, nullptr);
        return 0;
    }
    s.work->drawingBusy = 1;
    auto done = sv::MakeScopeExit([&s] {
        if (s.work)
            s.work->drawingBusy = 0;
    });
    switch (code) {
    case DGT_MSG_INVALIDATE:
        InvalidateRect(window, reinterpret_cast<const RECT*>(lParam), HIWORD(wParam) != 0);
        break;
    case DGT_MSG_MENU:
    case DGT_MSG_MENU2:
    case DGT_MSG_MENU3:
        if (dgt::PieceMenu(s))
            InvalidateRect(dgt::PieceMenu(s), nullptr, TRUE);
        dgt::RefreshTools(s);
        break;
    case DGT_MSG_END_OF_CUT:
        EndOfCut(window, s);
        break;
    case DGT_MSG_SETTINGS:
        SettingsChanged(s);
        break;
    default:
        break;
    }
    if (s.magnifier)
        s.magnifier->Redraw();
    return 1;
}

void DF_StationTimer(HWND window)
{
    KillTimer(window, DGT_TIMER_STATION);
    auto it = Deferred().find(window);
    if (it == Deferred().end())
        return;
    std::vector<std::pair<WPARAM, LPARAM>> pending;
    pending.swap(it->second);
    Deferred().erase(it);
    for (const auto& m : pending)
        SendMessageA(window, DGT_WM_STATION, m.first, m.second);
}

void DF_StationForget(HWND window)
{
    KillTimer(window, DGT_TIMER_STATION);
    Deferred().erase(window);
}

float DGT_GetScaleX(int32_t sessionKey)
{
    const DGT_Session* s = dgt::FindSide(sessionKey);
    const DGT_View* v = s ? DGT_SessionView(s) : nullptr;
    return v ? v->ScaleX() : 0.0f;
}

float DGT_GetScaleY(int32_t sessionKey)
{
    const DGT_Session* s = dgt::FindSide(sessionKey);
    const DGT_View* v = s ? DGT_SessionView(s) : nullptr;
    return v ? v->ScaleY() : 0.0f;
}
