// The nest window's opening from the order manager's menu, as the operator sees it, and its
// references: the real program on the demo workspace, Nesting > Nesting module chosen with the
// keys, timed from the command (the menu's last key) until the screen shows the window whole
// with the demo hide drawn on it; beside it the least that the platform does to show the same
// screen in the same way (the bare pair, PairRun) and, for comparison only, one bare full-screen window.
//
// The demo order opens the projector pair, and the station's start-up asks the platform for
// this much after its preparation: the splash (a dialog) made before the preparation and
// destroyed after it; the second table's frame shown with its piece menu; then the handover to
// the first table: the second's piece menu hidden, the first frame shown, the second hidden,
// the first's piece menu shown and the first frame painted. The bare pair does the same with
// two bare full-screen frames of the station's styles, a bare child strip as each one's piece
// menu (the station's Tools palette, another child, is left out) and a bare dialog for the
// splash, the first frame painted by one BitBlt of a picture of its size, on a thread of its
// own that the watch asks from outside as it asks the station; its preparation (the windows
// made hidden, the picture drawn) is not timed, as the station's is under the splash that the
// figure leaves out.
//
// Every side is watched by one loop: every millisecond the windows are asked (cheap on every
// side: the windows are looked up by class, see VisibleOfClass), and only
// when they are there and painted is the screen captured (see HideOnScreen); the time
// taken is the moment the capture that shows the hide began, so that no capture's own time is
// in the figure, and the captures that came too early are counted for each side.
#pragma once

#include "bench/BenchTimer.h"
#include "drivers/material/DRV_Material.h"
#include "tests/system/SystemSteps.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace nestopen {

const char* const kWorkspace = "C:\\SvNestOpenBench";
const char* const kProgram = "C:\\SvNestOpenBench\\program";
const char* const kOrder = "C:\\SvNestOpenBench\\orders\\Demo.ord";
const char* const kHide = "C:\\SvNestOpenBench\\hides\\DefaultL.mth";
const char* const kPassword = "nest-open-bench";
// The nesting station's splash stays at least this long (its preparation runs under it).
const double kSplashMinimumMs = 1000.0;
// The hide's lines in the leather colour of the station's defaults (0x00RRGGBB on the screen).
const COLORREF kLeather = RGB(0, 255, 64);
const uint32_t kLeatherPixel = 0x00FF40;

// The screen shows at least `least` pixels of the leather colour in the middle quarter of the
// window's height (its whole width), where the hide's lines cross on every side: a capture of
// that band takes about a quarter of a full screen's (6 ms, not 24-28), so a capture that comes
// too early, before the display shows the paint, holds the next one back that much less.
inline bool HideOnScreen(HWND window, int least = 200)
{
    RECT r{};
    GetWindowRect(window, &r);
    const int left = std::max(0L, r.left), right = std::min<LONG>(GetSystemMetrics(SM_CXSCREEN), r.right);
    const LONG h = r.bottom - r.top;
    const int top = std::max(0L, r.top + h * 3 / 8), bottom = std::min<LONG>(GetSystemMetrics(SM_CYSCREEN), r.top + h * 5 / 8);
    const int w = right - left, rows = bottom - top;
    if (w <= 0 || rows <= 0)
        return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -rows;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    int seen = 0;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, w, rows, screen, left, top, SRCCOPY);
        GdiFlush();
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (size_t i = 0, n = size_t(w) * rows; i < n && seen < least; ++i)
            if ((p[i] & 0xFFFFFF) == kLeatherPixel)
                ++seen;
        SelectObject(mem, old);
    }
    if (dib)
        DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return seen >= least;
}

struct Shown {
    double ms = -1.0;  // from t0 to the start of the capture that showed the hide; -1 none
    int captures = 0;  // every capture taken, the one that showed it included
    // The nest side only: from t0 until the splash was first seen and until it was gone.
    double splashCame = -1.0, splashWent = -1.0;
};

// The visible top-level window of the process of that class (and exact caption, when given),
// the first in the z-order: a look-up by class, as cheap as asking one known window, where
// asking every window of the desktop for its process and class (systest::WindowOf) takes some
// hundred calls to the Wine server at every poll, on the CPU that the station runs on, which
// the bare side's poll does not.
inline HWND VisibleOfClass(DWORD pid, const char* cls, const char* caption = nullptr)
{
    for (HWND w = FindWindowExA(nullptr, nullptr, cls, caption); w; w = FindWindowExA(nullptr, w, cls, caption)) {
        DWORD of = 0;
        GetWindowThreadProcessId(w, &of);
        if (of == pid && IsWindowVisible(w))
            return w;
    }
    return nullptr;
}

// The one watch of both sides: window() is asked at every poll, the screen captured only while
// it gives a visible window with no paint pending.
inline Shown WatchHide(double t0, const std::function<HWND()>& window, double limitMs)
{
    Shown s;
    svbench::PumpUntil([&] {
        HWND w = window();
        if (!w || !IsWindowVisible(w) || GetUpdateRect(w, nullptr, FALSE))
            return false;
        const double at = svbench::NowMs();
        ++s.captures;
        if (!HideOnScreen(w))
            return false;
        s.ms = at - t0;
        return true;
    }, limitMs);
    return s;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The bare window: the hide's lines fitted into the full screen, drawn at its paint.
inline std::vector<std::vector<POINT>>& Lines()
{
    static std::vector<std::vector<POINT>> lines;
    return lines;
}

inline LRESULT CALLBACK BareProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT c;
        GetClientRect(w, &c);
        FillRect(dc, &c, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        HPEN pen = CreatePen(PS_SOLID, 1, kLeather);
        HGDIOBJ old = SelectObject(dc, pen);
        for (const std::vector<POINT>& l : Lines())
            Polyline(dc, l.data(), int(l.size()));
        SelectObject(dc, old);
        DeleteObject(pen);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

inline bool ReadHide(int width, int height)
{
    DRV_Material m(kHide, 0);
    if (!m.IsOK())
        return false;
    const FRECT* box = m.GetFRect();
    const double bw = std::max(1.0, double(std::abs(box->right - box->left)));
    const double bh = std::max(1.0, double(std::abs(box->top - box->bottom)));
    const double k = std::min(width / bw, height / bh) * 0.9;
    const double left = std::min(box->left, box->right), top = std::max(box->top, box->bottom);
    for (int i = 0; i < m.GetNumLine(); ++i) {
        const int n = m.GetNumPoint(i);
        tagAPOINT* p = m.GetAPoints(i);
        if (!p)
            continue;
        std::vector<POINT> line;
        for (int j = 0; j < n; ++j)
            line.push_back(POINT{LONG((p[j].x - left) * k) + 10, LONG((top - p[j].y) * k) + 10});
        m.FreePoints(p);
        if (line.size() > 1)
            Lines().push_back(line);
    }
    return !Lines().empty();
}

// Nesting > Nesting module by the keys as the operator reaches it (the Nesting menu has no access
// key): Alt, four times right, down opens the menu, Enter on its first item. The time of the Enter
// in *at; false when the menu did not open.
inline bool ChooseNestingModule(DWORD pid, HWND main, double* at)
{
    RECT frame{};
    GetWindowRect(main, &frame);
    POINT caption{(frame.left + frame.right) / 2, frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    if (!systest::FocusByClick(main, &caption))
        return false;
    systest::Settle(main);
    svtest::InputKey(VK_MENU);
    for (int i = 0; i < 4; ++i)
        svtest::InputKey(VK_RIGHT);
    svtest::InputKey(VK_DOWN);
    if (!systest::WaitFor([&] { return systest::OpenMenus(pid) >= 1; }, 10000)) {
        for (int i = 0; i < 3; ++i)
            svtest::InputKey(VK_ESCAPE);
        return false;
    }
    *at = svbench::NowMs();
    svtest::InputKey(VK_RETURN);
    return true;
}

// One bare window, the earlier reference (compared only): from its creation until the screen
// shows it with the hide.
inline Shown BareRun()
{
    const double t0 = svbench::NowMs();
    HWND w = CreateWindowExA(WS_EX_TOPMOST, "NestOpenBare", "Bare", WS_POPUP | WS_VISIBLE, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    const Shown s = WatchHide(t0, [w] { return w; }, 20000.0);
    DestroyWindow(w);
    svbench::PumpPending();
    return s;
}

// The bare pair: the first frame's picture, the hide drawn once on the frame's client size.
struct PairPicture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int width = 0, height = 0;
};

inline PairPicture& Picture()
{
    static PairPicture p;
    return p;
}

const char* const kPairClass = "NestOpenPair";
const char* const kCompanionClass = "NestOpenCompanion";
const char* const kBareSplashTitle = "BareSplash";
// The handover that the second frame is posted once shown, as the station posts it.
const UINT kHandOver = WM_APP + 14;

struct PairWindows {
    HWND first = nullptr, second = nullptr;
    HWND firstMenu = nullptr, secondMenu = nullptr;
};

inline PairWindows& Pair()
{
    static PairWindows p;
    return p;
}

// The frames of the pair: the first painted with its picture, the second handing over to it.
inline LRESULT CALLBACK PairProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;  // the picture covers the whole client
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (w == Pair().first)
            BitBlt(dc, 0, 0, Picture().width, Picture().height, Picture().dc, 0, 0, SRCCOPY);
        EndPaint(w, &ps);
        return 0;
    }
    case kHandOver: {
        // The station's handover: the second's piece menu hidden, the first frame shown over the
        // second, the second hidden, the first's piece menu shown, then both redrawn.
        PairWindows& p = Pair();
        ShowWindow(p.secondMenu, SW_HIDE);
        UpdateWindow(p.secondMenu);
        ShowWindow(p.first, SW_SHOW);
        UpdateWindow(p.first);
        ShowWindow(p.second, SW_HIDE);
        UpdateWindow(p.second);
        SetFocus(p.first);
        ShowWindow(p.firstMenu, SW_SHOW);
        UpdateWindow(p.firstMenu);
        for (HWND r : {p.first, p.firstMenu})
            RedrawWindow(r, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
        return 0;
    }
    default:
        return DefWindowProcA(w, msg, wParam, lParam);
    }
}

inline INT_PTR CALLBACK BareSplashProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// The bare splash: a dialog of the splash's size and styles with no items, made as the
// station's splash is made (the station's shows a bitmap, a text and a bar over it).
inline HWND BareSplash()
{
    struct alignas(4) {
        DLGTEMPLATE t;
        WORD menu, cls, title[11];
    } tpl{};
    tpl.t.style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | DS_CENTER | DS_3DLOOK;
    tpl.t.dwExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW;
    tpl.t.cx = 256;
    tpl.t.cy = 148;
    for (int i = 0; kBareSplashTitle[i]; ++i)
        tpl.title[i] = WORD(kBareSplashTitle[i]);
    HWND d = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &tpl.t, nullptr, BareSplashProc, 0);
    SetWindowPos(d, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    UpdateWindow(d);
    return d;
}

// The pair made as the station makes its frames under the splash: hidden, full screen, each
// with its piece menu (a child strip of 160 pixels across the top of the frame, as the station
// lays its piece menu in the nest window).
inline void MakePair()
{
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    PairWindows& p = Pair();
    HWND* frames[] = {&p.first, &p.second};
    HWND* menus[] = {&p.firstMenu, &p.secondMenu};
    for (int i = 0; i < 2; ++i) {
        *frames[i] = CreateWindowExA(WS_EX_CLIENTEDGE, kPairClass, "Projector Nesting",
                                     WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, W, H, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
        RECT c{};
        GetClientRect(*frames[i], &c);
        *menus[i] = CreateWindowExA(WS_EX_TOOLWINDOW, kCompanionClass, "Pieces",
                                    WS_CHILD | WS_VSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, c.right, 160,
                                    *frames[i], nullptr, GetModuleHandleA(nullptr), nullptr);
    }
}

inline void EndPair()
{
    PairWindows& p = Pair();
    for (HWND w : {p.firstMenu, p.secondMenu, p.first, p.second})
        DestroyWindow(w);
    p = PairWindows{};
    svbench::PumpPending();
}

// The pair's own thread, as the station's windows live on a thread of their own and the watch
// asks them from outside: it makes the pair, then on kGo opens it and on kEnd ends it.
const UINT kGo = WM_APP + 1, kEnd = WM_APP + 2;

inline DWORD WINAPI PairThread(void* ready)
{
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before it is told to go
    MakePair();
    SetEvent(static_cast<HANDLE>(ready));
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        if (m.hwnd == nullptr && m.message == kGo) {
            DestroyWindow(BareSplash());
            PairWindows& p = Pair();
            ShowWindow(p.second, SW_SHOW);
            ShowWindow(p.secondMenu, SW_SHOW);
            PostMessageA(p.second, kHandOver, 0, 0);
        } else if (m.hwnd == nullptr && m.message == kEnd) {
            EndPair();
            break;
        } else {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return 0;
}

// One bare opening of the pair: from the bare splash's making, through its going, the second
// frame shown with its piece menu and the handover, until the screen shows the first frame
// with the hide; watched as the station is, from another thread, the bare splash and the frames
// looked up by class.
inline Shown PairRun()
{
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD tid = 0;
    HANDLE thread = CreateThread(nullptr, 0, PairThread, ready, 0, &tid);
    if (!thread || WaitForSingleObject(ready, 20000) != WAIT_OBJECT_0) {
        CloseHandle(ready);
        return Shown{};
    }
    CloseHandle(ready);
    const DWORD pid = GetCurrentProcessId();
    const double t0 = svbench::NowMs();
    PostThreadMessageA(tid, kGo, 0, 0);
    const Shown s = WatchHide(t0, [&]() -> HWND {
        if (VisibleOfClass(pid, "#32770", kBareSplashTitle))
            return nullptr;
        return VisibleOfClass(pid, kPairClass);
    }, 20000.0);
    PostThreadMessageA(tid, kEnd, 0, 0);
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    return s;
}

// The first frame's picture: its client area (the full screen less the client edge) with the
// hide's lines drawn as the one-window reference draws them.
inline void MakePicture()
{
    HWND probe = CreateWindowExA(WS_EX_CLIENTEDGE, "NestOpenBare", "", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    RECT c{};
    GetClientRect(probe, &c);
    DestroyWindow(probe);
    PairPicture& p = Picture();
    p.width = c.right;
    p.height = c.bottom;
    HDC screen = GetDC(nullptr);
    p.dc = CreateCompatibleDC(screen);
    p.bitmap = CreateCompatibleBitmap(screen, p.width, p.height);
    ReleaseDC(nullptr, screen);
    p.old = SelectObject(p.dc, p.bitmap);
    RECT all{0, 0, p.width, p.height};
    FillRect(p.dc, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    HPEN pen = CreatePen(PS_SOLID, 1, kLeather);
    HGDIOBJ old = SelectObject(p.dc, pen);
    for (const std::vector<POINT>& l : Lines())
        Polyline(p.dc, l.data(), int(l.size()));
    SelectObject(p.dc, old);
    DeleteObject(pen);
}

// The station closed as the operator closes it: Esc on the empty window, its question answered.
inline bool CloseStation(DWORD pid, HWND nest)
{
    std::string why;
    nest = systest::SettledNest(pid, nest, &why);
    if (!nest) {
        std::printf("the station did not settle: %s\n", why.c_str());
        return false;
    }
    systest::NestInFront(nest);
    RECT client;
    GetClientRect(nest, &client);
    const POINT empty = systest::ScreenOf(nest, client.right / 2, client.bottom - 40);
    svtest::InputClick(empty.x, empty.y);
    systest::Settle(nest);
    // The first Esc closes the piece menu that has the keyboard; the next one asks.
    HWND question = nullptr;
    for (int k = 0; k < 3 && !question; ++k) {
        svtest::InputKey(VK_ESCAPE);
        systest::WaitFor([&] { return (question = systest::QuestionOf(pid, "Nesting")) != nullptr; }, 3000);
    }
    if (!question) {
        svtest::SaveScreenshot("nest_open_bench_no_question");
        std::printf("Esc asked nothing; the windows:\n%s", systest::WindowsOf(pid).c_str());
        return false;
    }
    systest::WaitFor([&] { return GetForegroundWindow() == question; }, 5000);
    svtest::InputKey(VK_RETURN);
    return systest::WaitFor([&] { return !IsWindow(nest); }, 30000);
}

// One opening of the nest window from the menu, closed again: false when it failed (said why).
inline bool OpenOnce(DWORD pid, HWND main, Shown* shown)
{
    double t0 = 0.0;
    // The menu's last key is the command: the time starts as it goes.
    if (!ChooseNestingModule(pid, main, &t0)) {
        svtest::SaveScreenshot("nest_open_bench_no_menu");
        std::printf("the Nesting menu did not open; the windows:\n%s", systest::WindowsOf(pid).c_str());
        return false;
    }
    HWND nest = nullptr;
    double came = -1.0, went = -1.0;
    *shown = WatchHide(t0, [&]() -> HWND {
        const bool splash = VisibleOfClass(pid, "#32770", "SplashLoader") != nullptr;
        if (splash && came < 0)
            came = svbench::NowMs() - t0;
        if (!splash && came >= 0 && went < 0)
            went = svbench::NowMs() - t0;
        nest = VisibleOfClass(pid, "TICPROCDLL");
        return nest && !splash ? nest : nullptr;
    }, 120000.0);
    shown->splashCame = came;
    shown->splashWent = went;
    if (shown->ms < 0 || !CloseStation(pid, nest)) {
        std::printf("the nest window %s\n", shown->ms >= 0 ? "did not close" : "did not show the hide");
        return false;
    }
    systest::WaitFor([&] { return IsWindowEnabled(main) && !systest::WindowOf(pid, "TICPROCDLL"); }, 30000);
    return true;
}

// The program installed on a new demo workspace, the bare window's class and hide ready: 0, or
// the bench's exit code when it cannot run (said why).
inline int Prepare(bool* available)
{
    *available = false;
    if (!GetSystemMetrics(SM_CXSCREEN)) {
        std::printf("nest window opening: not available (no display)\n");
        return 0;
    }
    systest::ClearInstallation(kWorkspace);
    CreateDirectoryA(kWorkspace, nullptr);
    systest::InstallProgram(systest::BinFolder(), kProgram, "install-nest-open-bench");
    const std::string demo = "\"" + systest::BinFolder() + "SvDemoWorkspace.exe\" " + kWorkspace + " " + kProgram;
    if (svtest::RunWithInput(demo, kPassword) != 0) {
        std::printf("nest window opening: not available (no demo workspace)\n");
        systest::ClearInstallation(kWorkspace);
        return 0;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "NestOpenBare";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    if (!ReadHide(GetSystemMetrics(SM_CXSCREEN) - 20, GetSystemMetrics(SM_CYSCREEN) - 20)) {
        std::printf("nest window opening: the demo hide cannot be read\n");
        systest::ClearInstallation(kWorkspace);
        return 1;
    }
    // The pair's frames as the station registers its own, the piece menus' class plain.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = PairProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kPairClass;
    RegisterClassA(&wc);
    wc.style = 0;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kCompanionClass;
    RegisterClassA(&wc);
    MakePicture();
    *available = true;
    return 0;
}

// The order manager logged in on an order: its main window, or null (said why).
inline HWND StartProgram(const char* order, PROCESS_INFORMATION& program)
{
    HWND main = systest::StartLoggedIn(kProgram, order, "DEMO", kPassword, program);
    if (!main) {
        std::printf("nest window opening: not available (the order manager did not come up: no display?)\n");
        systest::EndProgram(program);
    }
    return main;
}

inline void EndProgram(HWND main, PROCESS_INFORMATION& program)
{
    const DWORD pid = program.dwProcessId;
    systest::CloseByKeys(main);
    systest::WaitFor([&] {
        if (WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0)
            return true;
        if (HWND box = systest::WindowOf(pid, "#32770", nullptr))
            systest::ClickButton(box, GetDlgItem(box, IDNO) ? IDNO : IDOK);
        return false;
    }, 20000);
    systest::EndProgram(program);
}

}  // namespace nestopen
