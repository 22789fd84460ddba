/*
 * Shows the table's vacuum zones in a popup over the nesting window and lets the user switch them
 * by mouse, menu or tool window. RunVacuumWindow creates the popup and runs its own message loop
 * with the parent disabled until the popup is gone. Menu and tool window commands both arrive in
 * VC_Hlavni, which either acts at once or arms a row or column command in g_mode for the next left
 * click. Everything tied to the session, such as coordinates, painting and the pump, goes through
 * a VacuumView. Mode, pump flag and cursors are file globals, so they serve one window at a time.
 */
#include "nesting/station/window/VacuumWin.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_Paint.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "runtime/Log.h"

#include <commctrl.h>
#include <cmath>
#include <vector>

namespace {

// One vacuum window exists at a time.
int g_mode = 0;
// Non-zero while the pump counts as on; zone edits are then followed by VCA_PhysicalyInitZones.
// VC_Create resets g_mode but not this flag, so it carries over to the next window.
int g_pump = 0;
// The cursor in place before the hand replaced it, put back when an armed command is carried out
// or cancelled.
HCURSOR g_savedCursor = nullptr;
HCURSOR g_hand = nullptr;

const int ToolWindowId = 20066;
const int ToolbarId = 20065;

// The stand-ins of the nesting window's drawing: dotted zone borders mapped through the
// calibration, and the pieces' outer boundaries.
void PlainGrid(HN_NestView* v, const MirrCalib* calib, HDC dc, int divisor, float W, float D, float dx, float dy,
               COLORREF colour)
{
    sv::ScopedPen pen(CreatePen(PS_DOT, 1, colour));
    sv::ScopedSelect sel(dc, pen.Get());
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    // Draws a straight table line as short pieces, so that it bends with the calibration. With
    // step a third of a zone, a line down the table's 4 zones gets about 12 pieces and one across
    // its 10 zones about 30. At least one piece is drawn, which also keeps k / n defined.
    auto line = [&](float ax, float ay, float bx, float by, float step) {
        const int n = std::max(1, int(std::ceil(std::hypot(bx - ax, by - ay) / step)));
        for (int k = 0; k <= n; ++k) {
            float x = ax + (bx - ax) * float(k) / float(n), y = ay + (by - ay) * float(k) / float(n);
            HN_CalibMap(calib, &x, &y, 0);
            long px = v->WorldToDevX(x), py = v->WorldToDevY(y);
            if (divisor) {
                px /= divisor;
                py /= divisor;
            }
            if (k == 0)
                MoveToEx(dc, int(px), int(py), nullptr);
            else
                LineTo(dc, int(px), int(py));
        }
    };
    const float cw = W / 10.0f, rd = D / 4.0f;
    // dx and dy shift table positions into nest coordinates: with W = 100 and dx = 5 the lines
    // stand at -5, 5, 15 and so on up to 85.
    for (int c = 0; c <= 9; ++c)
        line(float(c) * cw - dx, -dy, float(c) * cw - dx, D - dy, rd / 3.0f);
    for (int r = 0; r <= 3; ++r)
        line(-dx, float(r) * rd - dy, W - dx, float(r) * rd - dy, cw / 3.0f);
    SetBkMode(dc, oldBk);
}

// Optional replacements and extras: without drawGrid PlainGrid draws the zones, without
// createToolbar the tool window has no toolbar, and without tooltip its notifications are answered
// with 0.
HN_VacuumHooks g_hooks{};

// The nesting window's side of the vacuum window: its session's view and table, its picture,
// and the pump through the table with the session's device choice.
class NestVacuumView final : public VacuumView {
public:
    explicit NestVacuumView(HN_NestSession* session) : session_(session) {}
    HN_NestView* View() const { return session_ ? session_->View() : nullptr; }
    VacuumTable* Table() override
    {
        HN_NestView* v = View();
        return v ? v->vacuum : nullptr;
    }
    // Runs the drawing's steps in reverse: pixel to world first, then the calibration with 1 as
    // last argument where drawing passes 0. The result is in nest coordinates, and the caller
    // still has to add dx and dy. False means there is no view and fx, fy are untouched.
    bool DevToTable(int x, int y, float& fx, float& fy) override
    {
        HN_NestView* v = View();
        if (!v)
            return false;
        fx = float(v->DevToWorldX(x));
        fy = float(v->DevToWorldY(y));
        HN_CalibMap(session_->calib, &fx, &fy, 1);
        return true;
    }
    void Created(HWND, HWND tool) override
    {
        if (HN_NestSession* s = session_) {
            // Stored even when null, which is the case when the tool window could not be created.
            s->windows->vacuumWindow = tool;
            if (s->options && tool)
                s->options->system.Load(nullptr, nullptr, nullptr, tool, nullptr, s->calib ? s->calib->GetLayer() : 0);
        }
    }
    // Has to run while the tool window still exists, since its handle goes to Save; the stored
    // handle is cleared only afterwards.
    void Exiting(HWND) override
    {
        HN_NestSession* s = session_;
        if (s && s->options)
            s->options->system.Save(nullptr, nullptr, nullptr, s->windows->vacuumWindow, nullptr, s->options->ilcalib.GetSide());
        if (s)
            s->windows->vacuumWindow = nullptr;
    }
    // The flag is set only if switching on succeeded. Switching off clears it first and whatever
    // the result, and does nothing when the flag is already 0.
    void Pump(HWND window, int id, int& pump) override
    {
        VacuumTable* t = Table();
        if (id == ID_VC_PUMPON) {
            if (t && t->VAC_PumpOnOff(window, 1))
                pump = 1;
        } else if (t && pump) {
            pump = 0;
            t->VAC_PumpOnOff(window, 0);
        }
    }
    // Paints from the bottom up: work area, switched-on zones, grid, pieces. Later layers cover
    // earlier ones, so the order matters.
    void Paint(HWND, HDC dc, const VacuumWindowParams& p) override
    {
        HN_NestSession* s = session_;
        HN_NestView* v = View();
        VacuumTable* t = Table();
        if (!s || !v || !s->options)
            return;
        HDC oldDc = v->m_hDC;
        // The view draws into this paint's context for the time being; the scope exit puts the old
        // one back however the function is left.
        v->m_hDC = dc;
        auto restoreDc = sv::MakeScopeExit([&] { v->m_hDC = oldDc; });
        Options& o = *s->options;
        if (o.view_work_area) {
            LRECT margins = o.area;
            HN_DrawWorkArea(*v, s->calib, dc, 0, &margins, o.ViewMargin, s->matWidth, s->matLength,
                            o.width_cursor_line, o.color[Color::WorkArea], s->projector);
        }
        const float cw = p.W / 10.0f, rd = p.D / 4.0f;
        if (t) {
            sv::ScopedBrush brush(CreateSolidBrush(o.color[Color::SelectedBumpFlipped]));
            sv::ScopedPen pen(CreatePen(PS_SOLID, 1, o.color[Color::SelectedBumpFlipped]));
            sv::ScopedSelect b(dc, brush.Get()), pn(dc, pen.Get());
            for (int r = 0; r < VacuumTable::Rows; ++r)
                for (int c = 0; c < VacuumTable::Columns; ++c) {
                    // Bit c of a row's mask is column c: a mask of 5 (binary 101) fills columns 0
                    // and 2.
                    if (!(t->GetRow(r) & (1u << c)))
                        continue;
                    // With W = 100 and dx = 5 a zone is 10 wide, and column 2 runs from 2 * 10 - 5
                    // = 15 to 25 in nest coordinates. VC_LBUP reverses this shift for clicks.
                    const float x0 = float(c) * cw - p.dx, x1 = x0 + cw, y0 = float(r) * rd - p.dy, y1 = y0 + rd;
                    // Up the low-x side, along the top, down the high-x side, back along the bottom, in
                    // thirds, so that the zone bends with the calibration.
                    const float xs[13] = {x0, x0, x0, x0, x0 + cw / 3, x0 + 2 * cw / 3, x1, x1, x1, x1,
                                          x0 + 2 * cw / 3, x0 + cw / 3, x0};
                    const float ys[13] = {y0, y0 + rd / 3, y0 + 2 * rd / 3, y1, y1, y1, y1, y0 + 2 * rd / 3,
                                          y0 + rd / 3, y0, y0, y0, y0};
                    // Four sides of three steps make 12 points; the thirteenth repeats the first.
                    POINT pts[13];
                    for (int k = 0; k < 13; ++k) {
                        float x = xs[k], y = ys[k];
                        HN_CalibMap(s->calib, &x, &y, 0);
                        pts[k] = POINT{LONG(v->WorldToDevX(x)), LONG(v->WorldToDevY(y))};
                    }
                    Polygon(dc, pts, 13);
                }
        }
        (g_hooks.drawGrid ? g_hooks.drawGrid : PlainGrid)(v, s->calib, dc, 0, p.W, p.D, p.dx, p.dy,
                                                          o.color[Color::Grid]);
        // The pieces as the nesting window draws them, outlines only.
        const int32_t viewPiece = o.view_piece;
        // This option belongs to the session and not to this window, so the old value is put back
        // after the pieces are drawn.
        o.view_piece = 6;
        v->UpdateScreenPoints(*s);
        for (int32_t i = 0; i < v->count; ++i)
            if (v->pieces[i] && v->screenPoints && v->screenPoints[i])
                HN_DrawNestKus(*v, *s, *v->pieces[i], v->screenPoints[i], v->screenAtrs ? v->screenAtrs[i] : nullptr,
                               0, -1);
        o.view_piece = viewPiece;
        log_debug("Nest->Paint, stop");
    }

private:
    HN_NestSession* session_;
};

}  // namespace

VacuumWindow::VacuumWindow(VacuumWindowParams& params) : p_(params), view_(params.view)
{
    // Only a view made here is kept in ownView_ and deleted by the destructor; a view passed in
    // params stays the caller's.
    if (!view_)
        view_ = ownView_ = new NestVacuumView(params.session);
}

VacuumWindow::~VacuumWindow()
{
    delete ownView_;
}

// Returns only when the vacuum window is gone. If the window cannot be created it returns at once
// and the parent has not been disabled.
void RunVacuumWindow(VacuumWindowParams& params, const RECT& r)
{
    // The window works on this local object, so it must not outlive the function.
    VacuumWindow window(params);
    HWND parent = params.parent;
    HWND w = CreateWindowExA(WS_EX_CLIENTEDGE, "WCvacuum", "Projector Vacuum",
                             WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parent, nullptr, HN_ModuleInstance(), &window);
    if (!w)
        return;
    log_debug("Vacuum->SetVacuum,create window is OK");
    if (parent)
        EnableWindow(parent, FALSE);
    MSG m;
    // DestroyWindow sends WM_DESTROY directly instead of queueing it, so this test is what ends
    // the loop after an ordinary exit.
    while (IsWindow(w)) {
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0) {
            // The program ends: the window goes first, the quit goes on to the outer loop.
            DestroyWindow(w);
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (got < 0 || (m.hwnd == w && m.message == WM_DESTROY))
            break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Reached with a live window when GetMessageA failed; it has to go before the local object
    // does.
    if (IsWindow(w))
        DestroyWindow(w);
    log_debug("Vacuum->SetVacuum,stop");
    if (parent)
        EnableWindow(parent, TRUE);
}

// Returns the previous hooks, so a caller can put them back later.
HN_VacuumHooks HN_SetVacuumHooks(const HN_VacuumHooks& hooks)
{
    const HN_VacuumHooks old = g_hooks;
    g_hooks = hooks;
    return old;
}

const VacuumWindowParams* VacuumWindow::ParamsOf(HWND window)
{
    // The cast gives null for a window that belongs to another class, and callers have to expect
    // that.
    auto* w = dynamic_cast<VacuumWindow*>(WindowObject::FromHandle(window));
    return w ? &w->p_ : nullptr;
}

int VacuumWindow::SelectionMode() { return g_mode; }
int VacuumWindow::PumpFlag() { return g_pump; }
void VacuumWindow::SetPumpFlag(int on) { g_pump = on ? 1 : 0; }

VacuumTable* VacuumWindow::Table() const
{
    return view_ ? view_->Table() : nullptr;
}

LRESULT VacuumWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        // -1 in answer to WM_CREATE makes CreateWindowExA fail.
        return VC_Create() ? 0 : -1;
    case WM_ACTIVATE:
        return 0;
    case WM_PAINT:
        VC_Paint();
        return 0;
    case WM_KEYUP:
        VC_KeyUp(wParam, lParam);
        return 0;
    case WM_COMMAND:
        VC_Hlavni(LOWORD(wParam));
        return 0;
    case WM_MOUSEMOVE:
        VC_MouseMove();
        return 0;
    case WM_LBUTTONUP:
        // The casts to short keep the sign: a word of 0xFFFF is -1, not 65535.
        VC_LBUP(short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_RBUTTONUP:
        VC_RBUP();
        return 0;
    default:
        return Default(msg, wParam, lParam);
    }
}

int VacuumWindow::VC_Create()
{
    log_debug("wvacuum->VC_Create, start");
    g_mode = 0;
    g_hand = LoadCursorA(HN_ModuleInstance(), "hand");
    if (!g_hand)
        g_hand = LoadCursorA(nullptr, IDC_HAND);
    auto* tool = new VacuumMenuWindow;
    // Created without WS_VISIBLE and at a token size; once there is a toolbar, VM_Size fits the
    // window to it and shows it.
    HWND t = CreateWindowExA(0, "VacuumMenu", "Vacuum ",
                             WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                             10, 10, 2 * GetSystemMetrics(SM_CXBORDER),
                             GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER), m_hWnd,
                             HMENU(INT_PTR(ToolWindowId)), HN_ModuleInstance(), tool);
    if (!t)
        delete tool;  // the zone window works without it
    if (view_)
        view_->Created(m_hWnd, t);
    log_debug("wvacuum->VC_Create, stop");
    return 1;
}

// Turns the click into a zone and carries out the armed row or column command on it, or toggles
// the single zone when none is armed.
void VacuumWindow::VC_LBUP(int x, int y)
{
    log_debug("wvacuum->VC_LBUP, start");
    // Takes the focus back from the tool window, so that Escape reaches VC_KeyUp here.
    SetActiveWindow(m_hWnd);
    SetFocus(m_hWnd);
    SetForegroundWindow(m_hWnd);
    VacuumTable* t = Table();
    float fx = 0.0f, fy = 0.0f;
    if (t && view_->DevToTable(x, y, fx, fy)) {
        const float cw = p_.W / 10.0f, rd = p_.D / 4.0f;
        // Adding dx and dy gives the distance from the table's own edge. With W = 100 and dx = 5,
        // a nest x of 17 lies 22 from the edge, in column 2, which is painted from 15 to 25.
        const int r = VacuumZoneIndex(fy + p_.dy, rd), c = VacuumZoneIndex(fx + p_.dx, cw);
        // A click beside the table leaves an armed command armed, so the user can click again.
        if (r >= 0 && r < VacuumTable::Rows && c >= 0 && c < VacuumTable::Columns) {
            if (g_mode)
                SetCursor(g_savedCursor);
            switch (g_mode) {
            case ID_VC_CLRROW:
                log_debug("wvacuum->VC_LBUP->ID_VC_CLRROW, start");
                t->SetRow(0, r);
                break;
            case ID_VC_CLRCOL:
                log_debug("wvacuum->VC_LBUP->ID_VC_CLRCOL, start");
                t->ClearColumn(c);
                break;
            case ID_VC_SETROW:
                log_debug("wvacuum->VC_LBUP->ID_VC_SETROW, start");
                t->SetRow(VacuumTable::FullRow, r);
                break;
            case ID_VC_SETCOL:
                log_debug("wvacuum->VC_LBUP->ID_VC_SETCOL, start");
                t->SetColumn(c);
                break;
            default:
                log_debug("wvacuum->VC_LBUP->Sel/UnSel Vacuum zone, start");
                t->Toggle(r, c);
                break;
            }
            // An armed command serves for one click only.
            g_mode = 0;
        }
        if (g_pump)
            t->VCA_PhysicalyInitZones();
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
    log_debug("wvacuum->VC_LBUP, stop");
}

void VacuumWindow::VC_RBUP()
{
    SetActiveWindow(m_hWnd);
    SetFocus(m_hWnd);
    SetForegroundWindow(m_hWnd);
    POINT at{};
    GetCursorPos(&at);
    log_debug("wvacuum->VC_RBUP, start");
    sv::ScopedMenu menu(LangLoadMenu("MANUALVACUUM"));
    // The second submenu is shown while a command is armed, the first one otherwise.
    if (HMENU sub = menu.Get() ? GetSubMenu(menu.Get(), g_mode ? 1 : 0) : nullptr) {
        const int id = int(TrackPopupMenu(sub, TPM_RETURNCMD | TPM_VERTICAL, at.x, at.y, 0, m_hWnd, nullptr));
        // Posted as WM_COMMAND, so a menu choice takes the same way as a tool window button. An id
        // of 0 means the menu was dismissed.
        if (id)
            PostMessageA(m_hWnd, WM_COMMAND, WPARAM(id), 0);
    }
    log_debug("wvacuum->VC_RBUP, stop");
}

void VacuumWindow::VC_Hlavni(int id)
{
    log_debug("wvacuum->VC_Hlavni, start");
    VacuumTable* t = Table();
    switch (id) {
    case ID_VC_EXIT:
        log_debug("wvacuum->VC_Hlavni->ID_VC_EXIT, start");
        // The view is told first because it saves the tool window, which is destroyed together
        // with this one. The return then skips the repaint and cursor work on a window that no
        // longer exists.
        if (view_)
            view_->Exiting(m_hWnd);
        DestroyWindow(m_hWnd);
        return;
    case ID_VC_REDRAV:
        log_debug("wvacuum->VC_Hlavni->ID_VC_REDRAV, start");
        break;
    case ID_VC_CLRROW:
    case ID_VC_CLRCOL:
    case ID_VC_SETROW:
    case ID_VC_SETCOL:
        log_debug("wvacuum->VC_Hlavni->%s, start", id == ID_VC_CLRROW   ? "ID_VC_CLRROW"
                                                   : id == ID_VC_CLRCOL ? "ID_VC_CLRCOL"
                                                   : id == ID_VC_SETROW ? "ID_VC_SETROW"
                                                                        : "ID_VC_SETCOL");
        // Only arms the command; VC_LBUP carries it out on the row or column clicked next.
        g_mode = id;
        break;
    case ID_VC_CLRALL:
    case ID_VC_SETALL:
        log_debug("wvacuum->VC_Hlavni->%s, start", id == ID_VC_CLRALL ? "ID_VC_CLRALL" : "ID_VC_SETALL");
        if (t) {
            if (id == ID_VC_CLRALL)
                t->ClearAll();
            else
                t->SetAll();
            if (g_pump)
                t->VCA_PhysicalyInitZones();
        }
        break;
    case ID_VC_CANCEL:
        log_debug("wvacuum->VC_Hlavni->ID_VC_CANCEL, start");
        if (g_mode && g_savedCursor)
            SetCursor(g_savedCursor);
        g_mode = 0;
        break;
    case ID_VC_PUMPON:
    case ID_VC_PUMPOFF:
        if (view_)
            view_->Pump(m_hWnd, id, g_pump);
        break;
    default:
        break;
    }
    InvalidateRect(m_hWnd, nullptr, TRUE);
    if (g_mode) {
        HCURSOR previous = SetCursor(g_hand);
        // Choosing a second command while one is armed finds the hand already set. Saving it would
        // lose the real cursor, and the hand would stay after the click.
        if (previous != g_hand)
            g_savedCursor = previous;
    }
    log_debug("wvacuum->VC_Hlavni, stop");
}

void VacuumWindow::VC_MouseMove()
{
    // Set again on each move, because the default handling of WM_SETCURSOR can put the window
    // class's cursor back.
    if (g_mode)
        SetCursor(g_hand);
}

void VacuumWindow::VC_KeyUp(WPARAM key, LPARAM lParam)
{
    if (key == VK_ESCAPE)
        SendMessageA(m_hWnd, WM_COMMAND, ID_VC_EXIT, 0);
    else
        Default(WM_KEYUP, key, lParam);
}

void VacuumWindow::VC_Paint()
{
    // Opened even without a view, since Windows keeps asking for WM_PAINT until the update region
    // is validated.
    sv::ScopedPaint paint(m_hWnd);
    if (view_)
        view_->Paint(m_hWnd, paint.Get(), p_);
}

// ---- the tool window --------------------------------------------------------------------

LRESULT VacuumMenuWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        VM_Create();
        return 0;
    case WM_SIZE:
        VM_Size(wParam, lParam);
        return Default(msg, wParam, lParam);
    case WM_GETMINMAXINFO:
        VM_GetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return Default(msg, wParam, lParam);
    case WM_NOTIFY: {
        NMHDR* n = reinterpret_cast<NMHDR*>(lParam);
        if (n && int(n->code) == -520 && g_hooks.tooltip)
            return g_hooks.tooltip(int(n->idFrom), n);
        return 0;
    }
    case WM_COMMAND:
        // Posted, not sent: the exit command destroys the parent and this child with it, which
        // must not happen inside this handler.
        PostMessageA(GetParent(m_hWnd), WM_COMMAND, wParam, lParam);
        return 0;
    default:
        return Default(msg, wParam, lParam);
    }
}

void VacuumMenuWindow::VM_Create()
{
    if (HMENU sys = GetSystemMenu(m_hWnd, FALSE)) {
        // The items move up after each deletion, so removing position 0 repeatedly clears the menu
        // from the top. Passes beyond the last item simply fail.
        for (int k = 0; k < 9; ++k)
            DeleteMenu(sys, 0, MF_BYPOSITION);
        AppendMenuA(sys, MF_STRING, SC_MOVE, HN_String(3730, "&Move").c_str());
        AppendMenuA(sys, MF_SEPARATOR, 0, nullptr);
    }
    // Without the hook toolbar_ stays null, and VM_Size and VM_GetMinMaxInfo leave the window as
    // it is.
    if (g_hooks.createToolbar)
        toolbar_ = g_hooks.createToolbar(m_hWnd, ToolbarId);
}

// Fixes the width to that of the toolbar in one row, while the height gets only a minimum.
void VacuumMenuWindow::VM_GetMinMaxInfo(MINMAXINFO* info)
{
    // Windows sends the first WM_GETMINMAXINFO before WM_CREATE, when there is no toolbar yet.
    if (!toolbar_ || !info)
        return;
    const int items = int(SendMessageA(toolbar_, TB_BUTTONCOUNT, 0, 0));
    int separators = 0, firstSeparator = -1;
    RECT last{}, first{}, sep{};
    for (int i = 0; i < items; ++i) {
        TBBUTTON b{};
        SendMessageA(toolbar_, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        if (b.fsStyle & TBSTYLE_SEP) {
            if (firstSeparator < 0)
                firstSeparator = i;
            ++separators;
        }
        SendMessageA(toolbar_, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&last));
    }
    SendMessageA(toolbar_, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    if (firstSeparator >= 0)
        SendMessageA(toolbar_, TB_GETITEMRECT, WPARAM(firstSeparator), reinterpret_cast<LPARAM>(&sep));
    // Buttons are taken to be as wide as the first, and separators as the first separator. 12
    // items with 2 separators, buttons 24 and separators 8 wide and a frame of 4 give 10 * 24 + 2
    // * 8 + 2 * 4 = 264.
    const int width = (items - separators) * first.right + separators * (sep.right - sep.left) +
                      2 * GetSystemMetrics(SM_CXFRAME);
    info->ptMinTrackSize.x = info->ptMaxTrackSize.x = width;
    // After the loop last holds the rectangle of the final item, whose bottom is the height the
    // buttons need.
    info->ptMinTrackSize.y = last.bottom + 2 * GetSystemMetrics(SM_CYFRAME);
}

void VacuumMenuWindow::VM_Size(WPARAM wParam, LPARAM lParam)
{
    if (!toolbar_)
        return;
    SendMessageA(toolbar_, WM_SIZE, wParam, lParam);
    RECT r{};
    // Asks for one row, allows more if the buttons do not fit, and gets back the resulting
    // bounding rectangle in r.
    SendMessageA(toolbar_, TB_SETROWS, MAKEWPARAM(1, TRUE), reinterpret_cast<LPARAM>(&r));
    // A change of size sends WM_SIZE again and so re-enters this method; it settles once the
    // computed size equals the current one.
    SetWindowPos(m_hWnd, nullptr, 0, 0, r.right + 2 * GetSystemMetrics(SM_CXFRAME),
                 r.bottom + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
}
