// The nest window's opening from the order manager's menu, as the operator sees it, and its
// reference: the real program on the demo workspace, Nesting > Nesting module chosen with the
// keys, timed from the command (the menu's last key) until the screen shows the window whole
// with the demo hide drawn on it; a bare full-screen window of this process that draws the same
// hide, timed from its creation until the screen shows it the same way.
//
// Both sides are watched by one loop: every millisecond the windows are asked (cheap on both
// sides: the nest side looks its windows up by class, see VisibleOfClass), and only
// when they are there and painted is the screen captured (24-28 ms for a full screen under Wine); the time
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

// The screen shows at least `least` pixels of the leather colour inside the window.
inline bool HideOnScreen(HWND window, int least = 200)
{
    RECT r{};
    GetWindowRect(window, &r);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    int seen = 0;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(screen.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(screen.width, r.right); ++x)
            if ((screen.At(x, y) & 0xFFFFFF) == kLeatherPixel && ++seen >= least)
                return true;
    return false;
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

// One bare window: from its creation until the screen shows it with the hide.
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
