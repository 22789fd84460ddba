#include "digitizing/window/DGT_Frame.h"
#include "digitizing/window/DGT_BoundWindow.h"
#include "digitizing/window/DGT_Commands.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Input.h"
#include "digitizing/window/DGT_KeptPicture.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_View.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_OwnedAbove.h"
#include "runtime/win/DSP_Magnify.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dgt {

int FitWorld(int32_t width, int32_t height, const RECT& device, LRECT* world)
{
    const double dw = double(device.right) - device.left, dh = double(device.bottom) - device.top;
    if (!world || width <= 0 || height <= 0 || dw <= 0 || dh <= 0)
        return 0;
    const double ww = width, wh = height;
    const double rw = ww / wh, rd = dw / dh;
    LRECT w(0, height, width, 0);
    if (rw > rd)
        w.bottom = int32_t(double(w.bottom) - (ww / rd - wh));
    else
        w.right = int32_t(double(w.right) + (wh * rd - ww));
    *world = w;
    return 1;
}

RECT PieceMenuRect(const RECT& host, bool strip)
{
    RECT r = host;
    if (strip)
        r.bottom = r.top + PieceMenuStrip;
    return r;
}

}  // namespace dgt
// ---------------------------------------------------------------------------------------------
// The window

namespace {

// The main windows whose creation succeeded and that have not gone yet. The last one to go ends
// the station's loop: a twin station's first window going leaves the loop running.
std::vector<HWND>& StationWindows()
{
    static std::vector<HWND> windows;
    return windows;
}

void WindowMade(HWND window)
{
    StationWindows().push_back(window);
}

// Per main window, its kept picture and whether its background was erased since its last paint.
struct WindowPicture {
    dgt::KeptPicture picture;
    bool erased = false;
};

std::map<HWND, WindowPicture>& Pictures()
{
    static std::map<HWND, WindowPicture> pictures;
    return pictures;
}

void WindowGone(HWND window)
{
    Pictures().erase(window);

    std::vector<HWND>& w = StationWindows();
    const auto it = std::find(w.begin(), w.end(), window);
    if (it == w.end())
        return;
    w.erase(it);
    if (w.empty())
        PostQuitMessage(0);
}

const UINT RedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME;
// System commands of the companions that toggle their flag and apply it.
const WPARAM SC_TOOLS_HIDE = 964;
const WPARAM SC_TOOLS_EXTEND = 965;
const WPARAM SC_INFO_HIDE = 963;

// "Tools on the " and the side's name.
std::string ToolTitle(const DGT_Session& s)
{
    return LangText(3734, "Tools on the ") + " " + dgt::SideName(s.IsLeftSide());
}

void SetToolTitle(const DGT_Session& s)
{
    if (!s.toolWindow)
        return;
    SetWindowTextA(s.toolWindow, ToolTitle(s).c_str());
}

// The flags negated, then each companion toggles its own back and applies it.
void ApplyCompanionSwitches(DGT_Session& s)
{
    if (!s.options)
        return;
    const dgt::System& sys = s.options->system;
    s.toolsHidden = uint8_t(sys.NThide ? 0 : 1);
    if (s.work)
        s.work->extendedToolbar = sys.ToolExtent ? 0 : 1;
    s.infoHidden = uint8_t(sys.NIhide ? 0 : 1);
    if (s.toolWindow) {
        SendMessageA(s.toolWindow, WM_SYSCOMMAND, SC_TOOLS_HIDE, 0);
        SendMessageA(s.toolWindow, WM_SYSCOMMAND, SC_TOOLS_EXTEND, 0);
    }
    if (s.infoWindow)
        SendMessageA(s.infoWindow, WM_SYSCOMMAND, SC_INFO_HIDE, 0);
}

// The companions' places when none is stored for the side: the tool window at its left edge in
// the lower left corner of the table (where it was made, at the top, it lay over the piece menu's
// toolbar and first cell), the info window at the size it was made in the lower right corner. (The stored
// places' own default, the middle of the parent, put both at one spot and the info window over
// most of the table.)
const int CompanionGap = 10;
void SetCompanionDefaults(DGT_Session& s, HWND frame)
{
    if (!s.options)
        return;
    RECT client{};
    GetClientRect(frame, &client);
    dgt::System& sys = s.options->system;
    for (const auto& c : {std::make_pair(s.toolWindow, &sys.ToolWin), std::make_pair(s.infoWindow, &sys.ViewWin)}) {
        if (!c.first)
            continue;
        RECT r{};
        GetWindowRect(c.first, &r);
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (c.first == s.infoWindow)
            c.second->SetDefault(std::max(0L, client.right - w - CompanionGap), std::max(0L, client.bottom - h - CompanionGap),
                                 w, h);
        else
            c.second->SetDefault(r.left, std::max(0L, client.bottom - h - CompanionGap), w, h);
    }
}

// A companion lies inside its frame's client area: a place stored in another layout (a frame of
// the whole screen, now one of its halves) or a frame made smaller would leave it out of sight.
void KeepInsideFrame(HWND companion)
{
    const HWND frame = companion ? GetParent(companion) : nullptr;
    if (!frame || !(GetWindowLongPtrA(companion, GWL_STYLE) & WS_CHILD))
        return;
    RECT client{}, r{};
    // A frame of no size yet (or any more) has no inside to keep.
    if (!GetClientRect(frame, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    GetWindowRect(companion, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    const LONG w = std::min(r.right - r.left, client.right), h = std::min(r.bottom - r.top, client.bottom);
    const LONG x = std::max(0L, std::min(r.left, client.right - w)), y = std::max(0L, std::min(r.top, client.bottom - h));
    if (x != r.left || y != r.top || w != r.right - r.left || h != r.bottom - r.top)
        SetWindowPos(companion, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void KeepCompanionsInside(const DGT_Session& s)
{
    KeepInsideFrame(s.toolWindow);
    KeepInsideFrame(s.infoWindow);
}

void LoadCalibrationOf(DGT_Session& s, int32_t layer)
{
    if (s.options && s.mirror)
        dgt::LoadCalibration(*s.mirror, s.options->ilcalib, layer);
}

// The procedure of the piece menu's class: the companion's in use (the station's is on the window
// base), or with none the base's own, which leaves the window to the default procedure.
WNDPROC PieceMenuClassProc()
{
    const WNDPROC companion = dgt::StationCompanions().menuProc;
    return companion ? companion : sv::WindowObject::Proc;
}

int DF_MagnifyPaint(HDC dc, LRECT area, unsigned int zoom, LONG_PTR user)
{
    auto* s = reinterpret_cast<DGT_Session*>(user);
    DGT_View* v = s ? DGT_SessionView(s) : nullptr;
    if (v)
        DGT_PaintArea(*v, *s, dc, area, zoom, WindowFromDC(dc));
    return 1;
}

int DF_MagnifyNotify(MagnifyNS* record)
{
    auto* s = record ? reinterpret_cast<DGT_Session*>(record->userValue) : nullptr;
    if (!s)
        return 1;
    if (record->code == MAGNIFY_ZOOM && record->value == 0 && record->pointer)
        *static_cast<HWND*>(record->pointer) = s->mainWindow;
    else if (record->code == MAGNIFY_HIDDEN)
        dgt::RefreshTools(*s);
    return 1;
}

// The class of the piece menu's window, registered by the first frame.
void RegisterPieceMenuClass(HINSTANCE module)
{
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = PieceMenuClassProc();
    wc.hInstance = module;
    wc.hIcon = LoadIconA(module, "TWC");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "NEWMenuDigit";
    RegisterClassA(&wc);  // a second registration fails, and that is fine
}

// The session's work, cursors, windows and line set made new for this frame.
void StartSessionOf(DGT_Session& s, HWND window, HINSTANCE module)
{
    dgt::Options& o = *s.options;
    s.work->Reset(o.WasteMethod, o.system.ToolExtent);
    s.cursors[DGT_Session::CursorPiece] = LoadCursorA(module, "PIECE");
    s.cursors[DGT_Session::CursorFree] = LoadCursorA(module, "FREE");
    s.cursors[DGT_Session::CursorFree2] = LoadCursorA(module, "FREE");
    s.cursors[DGT_Session::CursorGroup] = LoadCursorA(module, "GROUPCUR");
    s.cursors[DGT_Session::CursorCalibrate] = LoadCursorA(module, "CALIBR");
    s.mainWindow = window;
    s.menuHost = window;
    s.realSizeInMenu = uint8_t(o.system.RealPSM ? 1 : 0);

    delete s.lines;
    s.lines = new DGT_LineSet;
    s.lines->Clear();
    s.pointAttr.ClearAtr();
}

// The tool and info windows and the magnifier of the frame, placed and shown as the options say.
void CreateCompanions(DGT_Session& s, HWND window, HINSTANCE module)
{
    dgt::Options& o = *s.options;
    s.toolWindow = dgt::CreateToolWindow(window, ToolTitle(s).c_str(), &s);
    const std::string info = LangText(1901, "View info");
    s.infoWindow = CreateWindowExA(0, "DView", info.c_str(),
                                   WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU |
                                       WS_THICKFRAME,
                                   0, 0, 160, 230, window, nullptr, module, &s);
    delete s.magnifier;
    s.magnifier = new DSP_Magnify(module, DF_MagnifyPaint, DF_MagnifyNotify, reinterpret_cast<LONG_PTR>(&s), 0.0254f,
                                  window, "Magnify", 1);
    s.magnifier->SetWorkArea(0.0f, 40000.0f, 40000.0f, 0.0f);
    s.magnifier->Zoom(1);

    SetCompanionDefaults(s, window);
    o.system.Load(s.toolWindow, s.infoWindow, 0);
    if (s.infoWindow)
        ShowWindow(s.infoWindow, SW_HIDE);
    if (!(s.calibFlags & DGT_Session::CALIB_SESSION)) {
        if (o.system.ShowMagnify)
            s.magnifier->Show();
        else
            s.magnifier->Hide();
    }
    s.magnifier->SetPosition(300, 300);

    s.work->internalLines = uint8_t(o.system.Internal ? 1 : 0);
    ApplyCompanionSwitches(s);
    KeepCompanionsInside(s);
}

// The second side's frame joins the first side's session (first): partners, the piece menu on
// the host the screens call for, both sides' options, companions and calibrations loaded again.
void JoinFirstSide(DGT_Session& s, DGT_Session& first, HWND window)
{
    dgt::Options& o = *s.options;
    first.partnerKey = s.key;
    s.partnerKey = first.key;
    const bool crossed = !s.secondScreen && !o.ViewMenuInNest;
    s.menuHost = crossed ? first.mainWindow : window;
    first.menuHost = crossed ? window : first.mainWindow;
    dgt::DestroyPieceMenu(s);
    dgt::DestroyPieceMenu(first);
    EnableWindow(window, TRUE);
    if (first.mainWindow)
        EnableWindow(first.mainWindow, TRUE);
    dgt::RefreshTools(s);
    dgt::RefreshTools(first);
    SetToolTitle(s);
    o.Load(nullptr, nullptr, nullptr, 1);
    o.system.Load(s.toolWindow, s.infoWindow, 1);
    if (s.infoWindow)
        ShowWindow(s.infoWindow, SW_HIDE);
    if (first.options) {
        first.options->Load(nullptr, nullptr, nullptr, 0);
        first.options->system.Load(first.toolWindow, first.infoWindow, 0);
    }
    if (first.infoWindow)
        ShowWindow(first.infoWindow, SW_HIDE);
    ApplyCompanionSwitches(s);
    ApplyCompanionSwitches(first);
    KeepCompanionsInside(s);
    KeepCompanionsInside(first);
    ActivateDgtSession(s.key);
    LoadCalibrationOf(s, 1);
    LoadCalibrationOf(first, 0);
}

// The frame, its companions and the piece menu drawn, and the cursor cross at the mouse.
void ShowFirstPicture(DGT_Session& s, HWND window)
{
    for (HWND w : {s.infoWindow, s.toolWindow, window, s.work->pieceMenu})
        if (w)
            RedrawWindow(w, nullptr, nullptr, RedrawAll);
    if (DGT_View* v = DGT_SessionView(&s)) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        sv::ScopedGetDC dc(window);
        DGT_DrawCursorCross(*v, s, dc.Get(), p.x, p.y, 1 | 2);
    }
}

// The window takes the active side's session (*taken, also when its creation fails after that).
int DF_Create(HWND window, const CREATESTRUCTA* cs, DGT_Session** taken)
{
    const HINSTANCE module = HN_ModuleInstance();
    RegisterPieceMenuClass(module);
    DGT_Session* s = dgt::ActiveSide();
    if (!s || !s->work || !s->options || !s->layout)
        return 0;
    *taken = s;
    StartSessionOf(*s, window, module);
    CreateCompanions(*s, window, module);

    if (DGT_View* v = DGT_SessionView(s)) {
        GetClientRect(window, &v->m_Device);
        v->m_World = LRECT(0, s->tableLength, s->tableWidth, 0);
    }
    s->layout->currentMaterial = int32_t(s->layout->nameRecords.GetCount());
    s->layout->currentStyle = int32_t(s->layout->styles.GetCount());

    dgt::OpenPieceMenu(*s);
    dgt::RefreshTools(*s);

    // A create parameter of n >= 1 makes this the second side of the session of side n - 1.
    const int32_t param = int32_t(reinterpret_cast<INT_PTR>(cs ? cs->lpCreateParams : nullptr));
    if (param < 1) {
        s->options->Load(nullptr, nullptr, nullptr, 0);
        LoadCalibrationOf(*s, 0);
    } else {
        DGT_Session* first = dgt::FindSide(param - 1);
        if (!first || first == s)
            return 0;
        JoinFirstSide(*s, *first, window);
    }
    ShowFirstPicture(*s, window);
    return 1;
}

void DF_Size(HWND window, DGT_Session& s)
{
    const DGT_Session* partner = s.partnerKey ? dgt::FindSide(s.partnerKey) : nullptr;
    const bool inArea = s.options && s.options->ViewMenuInNest;
    const HWND menu = s.work ? s.work->pieceMenu : nullptr;
    if (menu) {
        RECT r;
        if (GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD) {
            // The strip inside a table window: in that window's client coordinates.
            GetClientRect(GetParent(menu), &r);
        } else {
            const HWND host = partner && partner->mainWindow ? partner->mainWindow : window;
            GetWindowRect(host, &r);
        }
        const RECT m = dgt::PieceMenuRect(r, inArea || s.secondScreen);
        MoveWindow(menu, m.left, m.top, m.right - m.left, m.bottom - m.top, TRUE);
    }
    DGT_View* v = DGT_SessionView(&s);
    if (!v)
        return;
    RECT device;
    GetClientRect(window, &device);
    if (inArea && menu) {
        RECT mr;
        GetWindowRect(menu, &mr);
        device.top += mr.bottom - mr.top;
    }
    v->m_Device = device;
    // A table of no size keeps the picture as it was.
    dgt::FitWorld(s.tableWidth, s.tableLength, device, &v->m_World);
    if (s.magnifier) {
        s.magnifier->SetWorkArea(v->m_World);
        s.magnifier->ZoomOneSync(window);
    }
    if (s.options) {
        const LRECT& a = s.options->area;
        v->workArea = FRECT(float(a.left), float(s.tableLength - a.top), float(s.tableWidth - a.right),
                            float(a.bottom));
    }
    v->ToScreen(s.mirror);
    KeepCompanionsInside(s);
}

void DF_Paint(HWND window, DGT_Session& s)
{
    DGT_View* v = DGT_SessionView(&s);
    if (s.work)
        s.work->drawingBusy = 1;
    {
        sv::ScopedPaint paint(window);
        WindowPicture& kept = Pictures()[window];
        const bool erased = kept.erased;
        kept.erased = false;
        if (v) {
            v->m_hDC = paint.Get();
            // A paint over an erased background is the kept picture and the current line; one
            // over what the window shows draws everything over it, as it always did.
            if (erased)
                kept.picture.Paint(*v, dgt::PaintStateOf(s), paint.Get(), window,
                                   reinterpret_cast<HBRUSH>(GetClassLongPtrA(window, GCLP_HBRBACKGROUND)));
            else
                DGT_Paint(*v, s, paint.Get(), window);
            // The paint covered the cross (and rubber band) inside the region it drew: they are
            // drawn there again, so that the next move takes away what is on the screen.
            if (v->crossX > DGT_View::NoCross && v->crossY > DGT_View::NoCross)
                DGT_DrawCursorCross(*v, s, paint.Get(), v->crossX, v->crossY, 2 | 4);
            v->m_hDC = nullptr;
        }
    }
    if (s.work)
        s.work->drawingBusy = 0;
}

void DF_Destroy(HWND window, DGT_Session* s)
{
    DF_StationForget(window);
    WindowGone(window);
    if (!s)
        return;
    for (HCURSOR& c : s->cursors) {
        if (c)
            DestroyCursor(c);
        c = nullptr;
    }
    if (s->work)
        s->work->FreeObjects();
    delete s->magnifier;
    s->magnifier = nullptr;
    if (s->mainWindow == window)
        s->mainWindow = nullptr;
}

}  // namespace

namespace {

// What a handler of the frame answers: a result, or the message left to the default procedure.
struct Answer {
    bool answered;
    LRESULT result;
};
const Answer Unanswered{false, 0};
Answer Answered(LRESULT result = 0)
{
    return {true, result};
}

// Size, background and paint of the table.
Answer DF_Picture(HWND window, DGT_Session* s, UINT msg)
{
    switch (msg) {
    case WM_SIZE:
        if (s)
            DF_Size(window, *s);
        break;
    case WM_ERASEBKGND:
        Pictures()[window].erased = true;
        break;
    case WM_DISPLAYCHANGE:
        Pictures()[window].picture.Drop();
        break;
    case WM_PAINT:
        if (s) {
            DF_Paint(window, *s);
            return Answered();
        }
        break;
    default:
        break;
    }
    return Unanswered;
}

// The mouse on the table (WM_MOUSEFIRST .. WM_MOUSELAST).
Answer DF_Mouse(HWND window, DGT_Session* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (s)
            dgt::DF_MouseMove(window, *s, x, y, wParam);
        return Answered();
    case WM_LBUTTONDOWN:
        if (s)
            dgt::DF_LButtonDown(window, *s, x, y);
        return Answered();
    case WM_LBUTTONUP:
        if (s)
            dgt::DF_LButtonUp(window, *s, x, y);
        return Answered();
    case WM_RBUTTONUP:
        if (s)
            dgt::DF_RButtonUp(window, *s, x, y);
        return Answered();
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        return s && dgt::DF_OtherButton(window, *s) ? Answered() : Unanswered;
    case WM_MBUTTONUP:
        if (s)
            dgt::DF_MButtonUp(window, *s);
        return Answered();
    case WM_MBUTTONDBLCLK:
        if (s)
            dgt::DF_MButtonDblClk(window, *s);
        return Answered();
    default:
        return Unanswered;
    }
}

// Keys, commands and the system menu's close (which the station ignores: its commands close it).
Answer DF_Input(HWND window, DGT_Session* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        return s && dgt::DF_KeyDown(window, *s, UINT(wParam), lParam) ? Answered() : Unanswered;
    case WM_COMMAND:
        if (s)
            return Answered(dgt::NS_Hlavni(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam)));
        return Unanswered;
    case WM_SYSCOMMAND:
        return (wParam & 0xFFF0) == SC_CLOSE ? Answered() : Unanswered;
    default:
        return Unanswered;
    }
}

// The station's timer. The windows the frame owns (tool, info and calibration windows) are kept
// above it by its watch of its stacking (HN_OwnedAbove.h).
Answer DF_Timer(HWND window, WPARAM wParam)
{
    if (wParam != DGT_TIMER_STATION)
        return Unanswered;
    DF_StationTimer(window);
    return Answered();
}

// One message of the frame, handed to its handler; s is null before the window took its session
// and after it let it go.
Answer DF_Message(HWND window, DGT_Session* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
        return DF_Mouse(window, s, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE:
    case WM_ERASEBKGND:
    case WM_DISPLAYCHANGE:
    case WM_PAINT:
        return DF_Picture(window, s, msg);
    case WM_KEYDOWN:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
        return DF_Input(window, s, msg, wParam, lParam);
    case WM_TIMER:
        return DF_Timer(window, wParam);
    case DGT_WM_STATION:
        return Answered(s ? DF_StationMessage(window, *s, wParam, lParam) : 0);
    default:
        return Unanswered;
    }
}

// The frame's object, made by its class procedure at WM_NCCREATE and deleted with the window.
// Its session is the one it takes at WM_CREATE; it lets it go at WM_DESTROY.
class Frame final : public sv::WindowObject {
public:
    // The creation parameter is read at WM_CREATE.
    explicit Frame(void*) {}

protected:
    void OnFinalMessage() override { delete this; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            if (!DF_Create(m_hWnd, reinterpret_cast<const CREATESTRUCTA*>(lParam), &s_))
                return -1;
            WindowMade(m_hWnd);
            HN_WatchStacking(m_hWnd, true);
            return 0;
        case WM_DESTROY:
            HN_WatchStacking(m_hWnd, false);
            DF_Destroy(m_hWnd, s_);
            s_ = nullptr;
            return 0;
        default: {
            const Answer a = DF_Message(m_hWnd, s_, msg, wParam, lParam);
            return a.answered ? a.result : Default(msg, wParam, lParam);
        }
        }
    }

private:
    DGT_Session* s_ = nullptr;
};

}  // namespace

LRESULT CALLBACK DigitFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_NCCREATE ? dgt::CreateBoundObject<Frame>(window, msg, wParam, lParam)
                              : sv::WindowObject::Proc(window, msg, wParam, lParam);
}

int DGT_MainWindowCount()
{
    return int(StationWindows().size());
}
