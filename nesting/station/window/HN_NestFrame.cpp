#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/HN_Keys.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "nesting/station/window/HN_NotifyWin.h"
#include "nesting/station/window/HN_OwnedAbove.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/window/CalibRunWin.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/window/HN_MouseRoute.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestPicture.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/window/HN_SessionWindow.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/window/HN_Paint.h"
#include "nesting/station/model/HN_Options.h"
#include "common/OnScreen.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/win/DSP_Magnify.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

int g_lastHover = -1;

const UINT RedrawFlags = 0x785;  // invalidate, erase, frame, all children, update and erase now

}  // namespace

int HN_LastHoverIndex()
{
    return g_lastHover;
}

// ---------------------------------------------------------------------------------------------
// Magnifier

int MagnifyPaint(HDC dc, LRECT worldRect, unsigned int divisor, LONG_PTR userValue)
{
    auto* s = reinterpret_cast<HN_NestSession*>(userValue);
    if (HN_NestView* v = s ? s->View() : nullptr)
        HN_PaintMagnified(*v, *s, dc, worldRect, divisor);
    return 1;
}

int MagnifyNotify(MagnifyNS* record)
{
    if (!record)
        return 1;
    auto* s = reinterpret_cast<HN_NestSession*>(record->userValue);
    if (record->code == MAGNIFY_ZOOM && record->value == 0 && record->pointer && s)
        *static_cast<HWND*>(record->pointer) = s->windows->hwnd;
    else if (record->code == MAGNIFY_HIDDEN && s && s->windows->toolsWindow)
        SendMessageA(s->windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    return 1;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Creation and destruction

}  // namespace

namespace {

int SideOf(const HN_NestSession& s)
{
    return s.key > 1000 ? 1 : 0;
}

void SetToolsTitle(HN_NestSession& s)
{
    if (!s.windows->toolsWindow)
        return;
    const std::string tools = HN_String(3734, "Tools on the ");
    const std::string side = HN_String(SideOf(s) ? 2716 : 2715, SideOf(s) ? "Right" : "Left (Single)");
    // The caption is always in sight: it names the keys of the road (piece menu, cut, end).
    const std::string keys = HN_String(3739, "F11 piece menu, F9 cut, Esc drop / end");
    const std::string title = tools + " " + side + " - " + keys;
    SetWindowTextA(s.windows->toolsWindow, title.c_str());
}

// The module's cursor, or a system one when the module has none (not destroyed then).
HCURSOR LoadFrameCursor(const char* name, LPCSTR fallback)
{
    if (HANDLE c = LoadImageA(HN_ModuleInstance(), name, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE))
        return HCURSOR(c);
    return LoadCursorA(nullptr, fallback);
}

void DestroyFrameCursor(HCURSOR& c)
{
    if (c && c != LoadCursorA(nullptr, IDC_CROSS) && c != LoadCursorA(nullptr, IDC_ARROW))
        DestroyCursor(c);
    c = nullptr;
}

void DestroyCursors(HN_NestSession& s)
{
    for (HCURSOR* c : {&s.windows->curPiece, &s.windows->curCross, &s.windows->curCross2, &s.windows->curGroup, &s.windows->curCalib, &s.windows->curAnest})
        DestroyFrameCursor(*c);
}

// Tools, View and magnifier by the System switches.
void BringCompanionsToOptions(HN_NestSession& s)
{
    if (!s.options)
        return;
    const System& sys = s.options->system;
    s.windows->toolsHidden = sys.NThide ? 1 : 0;
    if (s.windows->toolsWindow) {
        ShowWindow(s.windows->toolsWindow, s.windows->toolsHidden ? SW_HIDE : SW_SHOWNOACTIVATE);
        sv::KeepInOwnerArea(s.windows->toolsWindow);
    }
    if (s.pieceMenu)
        s.pieceMenu->toolExtent = sys.ToolExtent;
    s.windows->viewHidden = sys.NIhide ? 1 : 0;
    if (s.windows->viewWindow)
        ShowWindow(s.windows->viewWindow, s.windows->viewHidden ? SW_HIDE : SW_SHOWNOACTIVATE);
}

void RegisterMenuClasses()
{
    for (const char* name : {"NEWMenuNest", "MenuNest2"}) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
        wc.lpfnWndProc = MenuNestProc;
        wc.hInstance = HN_ModuleInstance();
        wc.hIcon = LoadIconA(HN_ModuleInstance(), "TWCZ");
        wc.hIconSm = LoadIconA(HN_ModuleInstance(), "TWCSMZ");
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = name;
        RegisterClassExA(&wc);  // again for every frame: a repeated registration fails harmlessly
    }
}

void UndoCreate(HWND window, HN_NestSession& s)
{
    if (s.windows->toolsWindow)
        DestroyWindow(s.windows->toolsWindow);
    if (s.windows->viewWindow && IsWindow(s.windows->viewWindow))
        DestroyWindow(s.windows->viewWindow);
    s.windows->toolsWindow = s.windows->viewWindow = nullptr;
    delete s.windows->magnifier;
    s.windows->magnifier = nullptr;
    DestroyCursors(s);
    if (s.windows->hwnd == window)
        s.windows->hwnd = nullptr;
    if (s.windows->pairedWindow == window)
        s.windows->pairedWindow = nullptr;
    HN_SessionWindow::Keep(window, nullptr);
}

void LoadFrameCursors(HN_NestSession& s)
{
    s.windows->curPiece = LoadFrameCursor("PIECE", IDC_ARROW);
    s.windows->curCross = LoadFrameCursor("CROSS", IDC_CROSS);
    s.windows->curCross2 = LoadFrameCursor("CROSS2", IDC_CROSS);
    s.windows->curGroup = LoadFrameCursor("GROUPCUR", IDC_ARROW);
    s.windows->curCalib = LoadFrameCursor("CALIBR", IDC_ARROW);
    s.windows->curAnest = LoadFrameCursor("ANEST", IDC_ARROW);
}

// The Tools and View windows and the magnifier of a new frame, placed and shown as the System
// options say; false when a window could not be made (nothing of them is left then).
bool CreateCompanions(HWND window, HN_NestSession& s)
{
    const HINSTANCE inst = HN_ModuleInstance();
    // The Tools palette is an owned pop-up kept inside the frame (and lifted over it on the
    // display whenever the frame takes the focus): it stays in reach while the frame stands
    // disabled under its piece menu, as a child of the frame would not.
    s.windows->toolsWindow = CreateWindowExA(0, "Tools", "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION |
                                                        WS_SYSMENU | WS_THICKFRAME,
                                    10, 10, 2 * GetSystemMetrics(SM_CXBORDER),
                                    GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER), window,
                                    nullptr, inst, &s);
    SetToolsTitle(s);
    s.pieceMenu->viewInternal = s.options->system.Internal ? 1 : 0;
    const std::string viewTitle = HN_String(1901, "View info");
    s.windows->viewWindow = CreateWindowExA(0, "View", viewTitle.c_str(),
                                   WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                                       WS_THICKFRAME,
                                   s.options->piece_view_left, s.options->piece_view_top, 100, 80, window, nullptr,
                                   inst, &s);
    if (!s.windows->toolsWindow || !s.windows->viewWindow) {
        UndoCreate(window, s);
        return false;
    }
    s.windows->magnifier = new (std::nothrow) DSP_Magnify(inst, MagnifyPaint, MagnifyNotify, reinterpret_cast<LONG_PTR>(&s),
                                                 0.0254003f, window, "Magnify", 1);
    if (s.windows->magnifier) {
        s.windows->magnifier->SetWorkArea(0.0f, 40000.0f, 40000.0f, 0.0f);
        s.windows->magnifier->Zoom(1);
    }
    s.options->system.Load(s.windows->toolsWindow, s.windows->viewWindow, nullptr, s.windows->vacuumWindow, nullptr, SideOf(s));
    ShowWindow(s.windows->viewWindow, SW_HIDE);
    if (!(s.flags & HN_NestSession::FlagNoInputPieces) && s.windows->magnifier) {
        if (s.options->system.ShowMagnify)
            s.windows->magnifier->Show();
        else
            s.windows->magnifier->Hide();
    }
    if (s.windows->magnifier)
        s.windows->magnifier->SetPosition(10, 250);
    BringCompanionsToOptions(s);
    return true;
}

// The view over the whole table, the layout's lists at their ends and the piece menu open (unless
// openMenu is false: the second window of a pair has its menu opened by the pairing).
void StartNest(HWND window, HN_NestSession& s, bool openMenu)
{
    if (HN_NestView* v = s.View()) {
        GetClientRect(window, &v->m_Device);
        v->m_World.Set(0, s.matLength, s.matWidth, 0);
    }
    if (s.layout) {
        s.layout->materialSelection = int32_t(s.layout->materialNames.GetCount());
        s.layout->styleSelection = int32_t(s.layout->styleNames.GetCount());
        s.layout->menuPosition = 1;
    }
    s.pieceMenu->groupMode = 0;
    if (openMenu)
        StartMenuNest(s);
    SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
}

// The second window of a pair: both sessions learn their partner, the piece menus move to their
// new hosts, and each side reads its table side's options. The new window's own menu is opened
// here first, with its partner known.
void PairWithPartner(HWND window, HN_NestSession& s, HN_NestSession& partner, uint32_t partnerParam)
{
    log_debug("REdev-ns->NS_Create, Dual");
    partner.partnerKey = partnerParam;
    s.partnerKey = partner.key;
    if (!s.screenFlagA && !s.options->ViewMenuInNest && !s.projector) {
        s.windows->pairedWindow = partner.windows->hwnd;
        partner.windows->pairedWindow = window;
    }
    // The pairing moves each piece menu to its new host: closed here, opened again below.
    std::vector<HN_NestSession*> reopen;
    if (s.layout)
        reopen.push_back(&s);
    for (HN_NestSession* t : {&s, &partner}) {
        if (t->pieceMenu && t->pieceMenu->menuWindow) {
            DestroyWindow(t->pieceMenu->menuWindow);
            t->pieceMenu->menuWindow = nullptr;
            if (t->windows->hwnd)
                EnableWindow(t->windows->hwnd, TRUE);
            reopen.push_back(t);
        }
        if (t->windows->toolsWindow)
            SendMessageA(t->windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    }
    SetToolsTitle(s);
    s.options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    if (partner.options)
        partner.options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    for (HN_NestSession* t : {&s, &partner}) {
        if (!t->options)
            continue;
        t->options->system.Load(t->windows->toolsWindow, t->windows->viewWindow, nullptr, s.windows->vacuumWindow, nullptr, SideOf(*t));
        if (t->windows->viewWindow)
            ShowWindow(t->windows->viewWindow, SW_HIDE);
        BringCompanionsToOptions(*t);
    }
    for (HN_NestSession* t : reopen) {
        StartMenuNest(*t);
        if (t->windows->toolsWindow)
            SendMessageA(t->windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    }
    g_NestSessions.SetActive(s.key);
    log_debug("REdev-ns->NS_Create, calib->init (pathR: %s, schemeR: %s, pathL: %s, schemeL: %s",
              s.options->ilcalib.CalibFile, s.options->ilcalib.CalibScheme,
              partner.options ? partner.options->ilcalib.CalibFile : "",
              partner.options ? partner.options->ilcalib.CalibScheme : "");
}

LRESULT NS_Create(HWND window, const CREATESTRUCTA* cs)
{
    log_debug("REdev-ns->NS_Create, start");
    RegisterMenuClasses();
    HN_NestSession* sp = g_NestSessions.GetActive();
    if (!sp || !sp->options || !sp->pieceMenu)
        return -1;
    HN_NestSession& s = *sp;
    const intptr_t param = reinterpret_cast<intptr_t>(cs->lpCreateParams);
    HN_NestSession* partner = nullptr;
    if (param >= 1) {
        partner = FindNestSession(uint32_t(param) - 1);
        if (!partner || partner == &s)
            return -1;
    }

    if (!HN_SessionWindow::Keep(window, &s))
        return -1;
    s.pieceMenu->Reset(*s.options);
    LoadFrameCursors(s);
    s.windows->pairedWindow = window;
    s.windows->hwnd = window;
    if (s.options->system.RealPSM)
        s.realPieceSize = 1;
    if (!CreateCompanions(window, s))
        return -1;
    StartNest(window, s, partner == nullptr);

    if (!partner) {
        // First window of the run: the left table's options, without placements.
        s.options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    } else {
        PairWithPartner(window, s, *partner, uint32_t(param));
    }
    // The calibration of each window: its file and set, and the layer of its table side.
    if (!partner) {
        HN_SelectCalibration(s, 0);
    } else {
        HN_SelectCalibration(s, 1);
        HN_SelectCalibration(*partner, 0);
    }

    for (HWND w : {s.windows->viewWindow, s.windows->toolsWindow, window, s.pieceMenu->menuWindow})
        if (w)
            RedrawWindow(w, nullptr, nullptr, RedrawFlags);
    log_debug("REdev-ns->NS_Create, stop");
    return 0;
}

// A cut still running when its frame closes is stopped as its Stop button stops it, and its
// worker is waited for: nothing of the run outlives the windows it reports to, nor the library
// that holds its code.
void StopRunningCut(HN_NestSession& s)
{
    if (!s.cutting || !s.cutting->WorkerAlive())
        return;
    log_debug("REdev-ns->cut stopped by the close of its window");
    s.cutting->RequestStop();
    s.cutting->JoinWorker();
}

void NS_Konec(HWND window)
{
    log_debug("REdev-ns->NS_Konec, start");
    if (HN_NestSession* s = HN_FrameSession(window)) {
        StopRunningCut(*s);
        if (HN_HandState* h = s->pieceMenu) {
            h->cursorParked = 1;
            h->FreeSelection();
            for (int32_t i = 0; h->groupKus && i < h->groupCount; ++i)
                delete h->groupKus[i];
            SvHeapFree(h->groupKus);
            h->groupKus = nullptr;
            h->groupCount = 0;
        }
        DestroyCursors(*s);
        delete s->windows->magnifier;
        s->windows->magnifier = nullptr;
        delete s->windows->picture;
        s->windows->picture = nullptr;
        if (s->windows->hwnd == window)
            s->windows->hwnd = nullptr;
        // The companions die with the frame (owned and child windows).
        s->windows->toolsWindow = nullptr;
        s->windows->viewWindow = nullptr;
    }
    log_debug("REdev-ns->NS_Konec, stop");
    PostQuitMessage(0);
}

// ---------------------------------------------------------------------------------------------
// Size and paint

// Set while NS_Size places the piece menu: the sizes the menu goes through then are the frame's
// own doing.
bool g_placingMenu = false;

void PlaceView(HWND window, HN_NestSession& session, int menuHeight);

void NS_Size(HWND window)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->options)
        return;
    int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    if (GetSystemMetrics(SM_CMONITORS) > 1 && (s->projector || s->screenSplit)) {
        W = std::max(W, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        H = std::max(H, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    }
    int menuHeight = 0;
    if (HWND menu = s->pieceMenu ? s->pieceMenu->menuWindow : nullptr) {
        RECT own, other;
        GetWindowRect(window, &own);
        const HN_NestSession* p = s->partnerKey ? FindNestSession(s->partnerKey) : nullptr;
        const bool paired = p && p->windows->hwnd && GetWindowRect(p->windows->hwnd, &other);
        RECT r = HN_MenuWindowRect(*s, own, paired ? &other : nullptr, W, H);
        if ((GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD) && GetParent(menu)) {
            // A menu inside a frame lies on the frame's client area, at its top.
            RECT c;
            GetClientRect(GetParent(menu), &c);
            r = {c.left, c.top, c.right, c.top + (r.bottom - r.top)};
        }
        const bool repaint = s->screenSplit || paired;
        g_placingMenu = true;
        MoveWindow(menu, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint ? TRUE : FALSE);
        g_placingMenu = false;
        // The menu fits itself to whole rows of cells at its size message: the view starts below
        // the height it took, not the one it was given.
        RECT taken;
        GetWindowRect(menu, &taken);
        menuHeight = s->screenSplit ? 0 : int(taken.bottom - taken.top);
    }
    PlaceView(window, *s, menuHeight);
}

// The view of the frame's client area below a piece menu of that height (when the option
// "ViewMenuInNest" puts the menu inside the window), its world, the magnifier's work area and the
// pieces' screen points.
void PlaceView(HWND window, HN_NestSession& session, int menuHeight)
{
    HN_NestSession* s = &session;
    HN_NestView* v = s->View();
    if (!v || !s->options)
        return;
    GetClientRect(window, &v->m_Device);
    if (s->options->ViewMenuInNest)
        v->m_Device.top += menuHeight;
    v->m_World = HN_FrameWorld(s->matWidth, s->matLength, s->options->ilcalib.ScalingX, s->options->ilcalib.ScalingY,
                               v->m_Device, s->options->view_NestOnCentre != 0);
    if (s->windows->magnifier) {
        s->windows->magnifier->SetWorkArea(v->m_World);
        s->windows->magnifier->ZoomOneSync(window);
    }
    const LRECT& m = s->options->area;
    v->workArea.SetF(float(m.left), float(s->matLength - m.top), float(s->matWidth - m.right), float(m.bottom));
    v->UpdateScreenPoints(*s);
}

void NS_Paint(HWND window)
{
    HN_NestSession* s = HN_FrameSession(window);
    HN_NestView* v = s ? s->View() : nullptr;
    {
        // The busy flag and the view's context are put back however the painting ends.
        auto done = sv::MakeScopeExit([s, v] {
            if (v)
                v->m_hDC = nullptr;
            if (s && s->pieceMenu)
                s->pieceMenu->drawing = 0;
        });
        if (s && s->pieceMenu)
            s->pieceMenu->drawing = 1;
        // The cursor's inverted image is drawn again over the whole window: the whole window is
        // repainted, or its image would be wiped outside the invalid part.
        if (s && s->pieceMenu && s->pieceMenu->cursor && s->pieceMenu->cursor->IsShown())
            InvalidateRect(window, nullptr, TRUE);
        sv::ScopedPaint paint(window);
        if (v) {
            v->m_hDC = paint.Get();
            if (!s->windows->picture)
                s->windows->picture = new (std::nothrow) HN_NestPicture;
            if (s->windows->picture) {
                s->windows->picture->Show(*s, *v, paint.Get(), window, paint.Info().rcPaint);
            } else {
                FillRect(paint.Get(), &paint.Info().rcPaint,
                         reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)));
                HN_PaintNest(*v, *s, paint.Get(), window);
            }
        }
    }
    DefWindowProcA(window, WM_PAINT, 0, 0);
}

// The picture of WM_PAINT into a context of the caller's (PrintWindow and the like).
void NS_PrintClient(HWND window, HDC dc, LPARAM flags)
{
    HN_NestSession* s = HN_FrameSession(window);
    HN_NestView* v = s ? s->View() : nullptr;
    if (!dc)
        return;
    if (flags & PRF_ERASEBKGND) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)));
    }
    // Without the window: the cursor's image stays on the display only.
    if (v)
        HN_PaintNest(*v, *s, dc, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool CursorHasPieces(const HN_NestSession& s)
{
    return s.pieceMenu && s.pieceMenu->cursor;
}

void NS_MouseMove(HWND window, int x, int y)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s)
        return;
    if (!IsActiveAndIdle(s->key)) {
        SetCursor(LoadCursorA(nullptr, s->cuttingActive ? IDC_WAIT : IDC_ARROW));
        return;
    }
    if (HN_MouseMoveRoute(window, x, y, *s))
        return;
    HN_HandState* h = s->pieceMenu;
    if (CursorHasPieces(*s)) {
        SetCursor(s->windows->curPiece);
        return;
    }
    if (h && !h->cursorParked) {
        HCURSOR c;
        if (s->areaNestMode)
            c = s->windows->curAnest;
        else if (h->rubberBand || h->groupMode)
            c = s->windows->curGroup;
        else
            c = s->options && s->options->cursor == 0 ? s->windows->curCross : s->windows->curCross2;
        SetCursor(c);
    }
    HN_NestView* v = s->View();
    if (s->windows->magnifier && v) {
        const int zoom = s->windows->magnifier->GetZoom() > 0 ? s->windows->magnifier->GetZoom() : 1;
        const int step = 10 / zoom;
        if (std::abs(x - s->windows->magnifierLastX) >= step || std::abs(y - s->windows->magnifierLastY) >= step) {
            s->windows->magnifier->Move(float(v->DevToWorldX(x)), float(v->DevToWorldY(y)));
            s->windows->magnifierLastX = x;
            s->windows->magnifierLastY = y;
        }
    }
    if (!v || v->count <= 0)
        return;
    for (int32_t i = 0; i < v->count; ++i) {
        const HN_NestKus* k = v->pieces[i];
        if (!k)
            continue;
        if (v->HitBox(s->calib, x, y, int32_t(k->box.left), int32_t(k->box.top), int32_t(k->box.right),
                      int32_t(k->box.bottom))) {
            if (i != g_lastHover) {
                g_lastHover = i;
                if (s->windows->viewWindow)
                    SendMessageA(s->windows->viewWindow, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(k));
            }
            return;
        }
    }
    if (g_lastHover != -1) {
        if (s->windows->viewWindow)
            SendMessageA(s->windows->viewWindow, WM_VIEWPIECE, 0, 0);
        g_lastHover = -1;
    }
}

void NS_XButtonUp(HWND window, WORD xButtons)
{
    if (xButtons & 0x1)
        SendMessageA(window, WM_COMMAND, LM_SWITCHNEST, 0);
    // The second X button with pieces on the cursor is a Home key for the cursor.
    const HN_NestSession* s = HN_FrameSession(window);
    if ((xButtons & 0x2) && s && s->pieceMenu && s->pieceMenu->cursor)
        NS_KeyDown(window, VK_HOME);
}

// ---------------------------------------------------------------------------------------------
// Commands and notifications

void EndSession(HN_NestSession& s)
{
    log_debug("REdev-ns->NS_Hlavni->LM_CLOSE,LM_RETURN, start");
    StopRunningCut(s);
    if (s.pieceMenu) {
        s.pieceMenu->selectionLast = -1;
        s.pieceMenu->leftPressed = 0;
        s.pieceMenu->rightDrag = 0;
    }
    if (s.cutSequence) {
        SvHeapFree(s.cutSequence - 2);
        s.cutSequence = nullptr;
        if (s.windows->toolsWindow)
            SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    }
    CloseSessionWindows(s.key);
}

LRESULT NS_Hlavni(HWND window, UINT id, LPARAM lParam, UINT code)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s)
        return DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    switch (id) {
    case LM_RETURN:
    case LM_CLOSE:
    case LM_RETURN_KEY:
        EndSession(*s);
        return 0;
    case LM_SWITCHNEST:
        if (s->partnerKey > 0)
            SwitchActive(s->partnerKey);
        return 0;
    default:
        if (HN_CalibCommand(window, *s, id) || HN_NestCommand(window, *s, id, lParam, code))
            return 0;
        return DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    }
}

// Coming back to the program repaints the nest.
void NS_ActivateApp(HWND window, WPARAM active)
{
    if (active)
        InvalidateRect(window, nullptr, TRUE);
}

// The Tools palette stays inside its frame when the frame moves or changes its size.
void NS_PosChanged(HWND window, const WINDOWPOS* pos)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (pos && (~pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) && s && s->windows.get() && s->windows->toolsWindow)
        sv::KeepInOwnerArea(s->windows->toolsWindow);
}

LRESULT NS_SysCommand(HWND window, WPARAM command, LPARAM lParam)
{
    // Neither the caption button nor Alt+F4 closes a frame: the close commands do.
    if ((command & 0xFFF0) == SC_CLOSE)
        return 0;
    return DefWindowProcA(window, WM_SYSCOMMAND, command, lParam);
}

// The frame made, and the watch of its stacking with it for as long as the frame lives.
LRESULT NS_CreateFrame(HWND window, LPARAM lParam)
{
    const LRESULT made = NS_Create(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    if (made == 0)
        HN_WatchStacking(window, true);
    return made;
}

void NS_DestroyFrame(HWND window)
{
    HN_WatchStacking(window, false);
    NS_Konec(window);
}

LRESULT NS_PaintMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        NS_Paint(window);
        return 0;
    case WM_ERASEBKGND:
        // The paint lays the whole nest, background included, over the part it repaints.
        if (HN_NestSession* s = HN_FrameSession(window); s && s->View())
            return 1;
        return DefWindowProcA(window, msg, wParam, lParam);
    case WM_PRINTCLIENT:
        NS_PrintClient(window, reinterpret_cast<HDC>(wParam), lParam);
        return 0;
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

// The wheel turns the nest's view as the Left and Right keys do.
void NS_MouseWheel(HWND window, WPARAM wParam)
{
    if (!GetSystemMetrics(SM_MOUSEWHEELPRESENT))
        return;
    const short delta = short(HIWORD(wParam));
    if (delta > 0)
        SendMessageA(window, WM_KEYDOWN, VK_LEFT, 0);
    else if (delta < 0)
        SendMessageA(window, WM_KEYDOWN, VK_RIGHT, 0);
}

// The frame's mouse messages, each to its handler. A handler that answers true leaves the
// message to the default processing as well (the right button's).
using MouseHandler = bool (*)(HWND window, WPARAM wParam, LPARAM lParam);
struct MouseEntry {
    UINT msg;
    MouseHandler handle;
};

template <void (*At)(HWND, int, int)>
bool AtPoint(HWND window, WPARAM, LPARAM lParam)
{
    At(window, int(short(LOWORD(lParam))), int(short(HIWORD(lParam))));
    return false;
}

template <bool (*At)(HWND, int, int)>
bool AtPointOrDefault(HWND window, WPARAM, LPARAM lParam)
{
    return At(window, int(short(LOWORD(lParam))), int(short(HIWORD(lParam))));
}

bool XButton(HWND window, WPARAM wParam, LPARAM)
{
    NS_XButtonUp(window, HIWORD(wParam));
    return false;
}

const MouseEntry g_mouseHandlers[] = {
    {WM_MOUSEMOVE, AtPoint<NS_MouseMove>},
    {WM_LBUTTONDOWN, AtPoint<NS_LButtonDown>},
    {WM_LBUTTONUP, AtPoint<NS_LButtonUp>},
    {WM_LBUTTONDBLCLK, AtPoint<NS_LButtonDblClk>},
    {WM_RBUTTONDOWN, AtPointOrDefault<NS_RButtonDown>},
    {WM_RBUTTONUP, AtPoint<NS_RButtonUp>},
    {WM_RBUTTONDBLCLK, AtPointOrDefault<NS_RButtonDblClk>},
    {WM_MOUSEWHEEL, [](HWND window, WPARAM wParam, LPARAM) { return NS_MouseWheel(window, wParam), false; }},
    {WM_MBUTTONUP, [](HWND window, WPARAM, LPARAM) { return NS_MButtonUp(window), false; }},
    {WM_MBUTTONDBLCLK, [](HWND window, WPARAM, LPARAM) { return NS_SelectNextPiece(window), false; }},
    {WM_XBUTTONUP, XButton},
    {WM_APPCOMMAND, XButton},
};

// A mouse message to its handler, every other message to the default processing.
LRESULT NS_OtherMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (const MouseEntry& e : g_mouseHandlers)
        if (e.msg == msg)
            return e.handle(window, wParam, lParam) ? DefWindowProcA(window, msg, wParam, lParam) : 0;
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK NestFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return NS_CreateFrame(window, lParam);
    case WM_DESTROY:
        NS_DestroyFrame(window);
        return 0;
    case WM_SIZE:
        NS_Size(window);
        return 0;
    case WM_FRAMEFOLLOWMENU:
        HN_FrameFollowMenu(window);
        return 0;
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
        return NS_PaintMessage(window, msg, wParam, lParam);
    case WM_ACTIVATEAPP:
        NS_ActivateApp(window, wParam);
        return 0;
    case WM_ACTIVATE:
        // The pieces on the cursor are drawn and erased with the activation by the cursor code;
        // the windows the frame owns are lifted by its watch of its stacking.
        return 0;
    case WM_WINDOWPOSCHANGED:
        NS_PosChanged(window, reinterpret_cast<const WINDOWPOS*>(lParam));
        return DefWindowProcA(window, msg, wParam, lParam);
    case WM_COMMAND:
        return NS_Hlavni(window, LOWORD(wParam), lParam, HIWORD(wParam));
    case WM_SYSCOMMAND:
        return NS_SysCommand(window, wParam, lParam);
    case WM_KEYDOWN:
        if (NS_KeyDown(window, UINT(wParam)))
            return 0;
        return DefWindowProcA(window, msg, wParam, lParam);
    case HN_WM_SESSION:
        return NS_CHA(window, wParam, lParam);
    default:
        return NS_OtherMessage(window, msg, wParam, lParam);
    }
}

namespace {
// The windows below the frame reach its procedure through the session's window half.
[[maybe_unused]] const bool g_frameInstalled = (HN_SetFrameProc(NestFrameProc), true);
}  // namespace

void HN_FrameFollowMenu(HWND frame)
{
    HN_NestSession* s = frame ? HN_FrameSession(frame) : nullptr;
    HN_NestView* v = s ? s->View() : nullptr;
    HWND menu = s && s->pieceMenu ? s->pieceMenu->menuWindow : nullptr;
    if (g_placingMenu || !v || !menu || !s->options || !s->options->ViewMenuInNest || s->screenSplit ||
        !(GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD) || GetParent(menu) != frame)
        return;
    RECT taken{}, client{};
    GetWindowRect(menu, &taken);
    GetClientRect(frame, &client);
    if (v->m_Device.top == client.top + (taken.bottom - taken.top))
        return;
    PlaceView(frame, *s, int(taken.bottom - taken.top));
    InvalidateRect(frame, nullptr, TRUE);
}
