// The station code linked into the test program, started as the library's attach starts it
// (classes, language and resources of the test program), and a stand-in owner window.
#pragma once
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include <cstring>
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stationtest {

inline void EnsureAttached()
{
    static bool done = false;
    if (!done) {
        HN_Attach(GetModuleHandleA(nullptr));
        done = true;
    }
}

inline HWND MakeWindow(const char* title, int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE)
{
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = "HnTestWindow";
        RegisterClassA(&wc);
        return "HnTestWindow";
    }();
    return CreateWindowExA(0, cls, title, style, x, y, w, h, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Top-level windows of this thread (visible or not) other than those listed.
inline std::vector<HWND> ThreadWindowsExcept(const std::vector<HWND>& known)
{
    struct Ctx { const std::vector<HWND>* known; std::vector<HWND> found; } ctx{&known, {}};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        for (HWND k : *c->known)
            if (k == w)
                return TRUE;
        char cls[64] = {};
        GetClassNameA(w, cls, sizeof cls);
        // Wine's own helper windows of the thread are not the station's.
        if (strcmp(cls, "IME") == 0 || strcmp(cls, "OleMainThreadWndClass") == 0 || strcmp(cls, "Message") == 0)
            return TRUE;
        c->found.push_back(w);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}


// The pixels of a window as they are on the display (not repainted), 0xRRGGBB: its client area,
// or with wholeWindow its frame and caption too.
inline svtest::Bitmap ShownPixels(HWND window, bool wholeWindow = false)
{
    svtest::Bitmap b;
    RECT r;
    if (wholeWindow) {
        GetWindowRect(window, &r);
        OffsetRect(&r, -r.left, -r.top);
    } else {
        GetClientRect(window, &r);
    }
    b.width = r.right;
    b.height = r.bottom;
    b.pixels.resize(size_t(b.width) * b.height);
    HDC wdc = wholeWindow ? GetWindowDC(window) : GetDC(window);
    HDC mem = CreateCompatibleDC(wdc);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = b.width;
    bi.bmiHeader.biHeight = -b.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, b.width, b.height, wdc, 0, 0, SRCCOPY);
    GdiFlush();
    memcpy(b.pixels.data(), bits, b.pixels.size() * 4);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(window, wdc);
    for (uint32_t& p : b.pixels)
        p &= 0xFFFFFF;
    return b;
}

// The index-th frame window (class "TICPROCDLL") of this thread; null when there is none.
inline HWND FindFrame(int index = 0)
{
    struct Ctx { int index; HWND found; } ctx{index, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(p);
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "TICPROCDLL") == 0 && c->index-- == 0) {
            c->found = w;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// Drives a running nest from a thread timer inside its loop, one step per tick.
struct Driver {
    static Driver*& Current() { static Driver* d; return d; }
    std::vector<std::function<bool()>> steps;  // a step returning false is tried again
    size_t next = 0;
    DWORD deadline = GetTickCount() + 15000;
    bool timedOut = false;
    bool busy = false;  // a step's own input runs the thread's messages, this timer's ticks too
    UINT_PTR timer = 0;
    Driver() { Current() = this; timer = SetTimer(nullptr, 0, 100, Tick); }
    ~Driver() { KillTimer(nullptr, timer); Current() = nullptr; }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Driver* d = Current();
        if (!d)
            return;
        if (GetTickCount() > d->deadline) {
            d->timedOut = true;
            for (int i = 0; HWND f = FindFrame(i); ++i)
                DestroyWindow(f);
            return;
        }
        if (d->busy || d->next >= d->steps.size())
            return;
        d->busy = true;
        const bool done = d->steps[d->next]();
        d->busy = false;
        if (done)
            ++d->next;
    }
};

// A real click on a button of the frame's Tools bar by its command, or of the piece menu's bar
// when the Tools window is hidden (the bars share their commands): false while the session, a
// shown bar with the button enabled, or the button in sight are not there, so that a step asks
// again.
inline bool ClickStationButton(HWND frame, int command)
{
    HN_NestSession* s = frame ? HN_FrameSession(frame) : nullptr;
    if (!s || !s->windows.get())
        return false;
    for (HWND bar : {s->windows->toolbar, s->windows->menuToolbar})
        if (bar && IsWindowVisible(bar) && optest::TakesInput(bar) &&
            SendMessageA(bar, TB_ISBUTTONENABLED, WPARAM(command), 0))
            return optest::ClickToolbarButton(bar, command, 3000);
    return false;
}

// The steps that end a run as the operator ends it: Return on the Tools bar or the piece menu's
// bar where one is shown (a piece on the cursor dropped by Esc first); else Esc on the table, and
// OK to the question whether to end nesting.
inline void PushEndSteps(Driver& d, std::function<HWND()> frame)
{
    // The station shows its bars a moment after the frame: Esc only when none comes.
    auto since = std::make_shared<DWORD>(0);
    d.steps.push_back([frame, since] {
        HWND f = frame();
        if (!f || !IsWindowVisible(f))
            return false;
        if (!*since)
            *since = GetTickCount();
        if (ClickStationButton(f, LM_RETURN))
            return true;
        // A piece hanging on the cursor: Esc drops it, and the next Esc asks to end.
        HN_NestSession* s = HN_FrameSession(f);
        if (s && s->pieceMenu && s->pieceMenu->cursor) {
            optest::KeyTo(f, {VK_ESCAPE}, 3000);
            return false;
        }
        return GetTickCount() - *since > 2000 && optest::KeyTo(f, {VK_ESCAPE}, 3000);
    });
    d.steps.push_back([] {
        HWND question = svtest::FindThreadDialog("Nesting");
        return question && optest::ClickButton(question, IDOK);
    });
}

}  // namespace stationtest
