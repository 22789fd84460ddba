// The platform's least for a window of many cells: a top-level window with bare child windows of
// the cells' places and style, each drawing one polyline of 500 points in its client area on
// WM_PAINT. The reference of the piece menus' repaints.
#pragma once

#include <windows.h>

#include <cmath>
#include <vector>

namespace svbench {

const int BarePoints = 500;

// A window class of the module with the arrow cursor and a stock brush.
inline void Register(HINSTANCE module, const char* name, WNDPROC proc, int brush, UINT style = 0)
{
    WNDCLASSA wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(brush));
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

// The reference: bare child windows in a top-level window, each drawing one polyline of 500
// points in its client area on WM_PAINT.
struct Bare {
    static LRESULT CALLBACK CellProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m != WM_PAINT)
            return DefWindowProcA(w, m, wp, lp);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        POINT p[BarePoints];
        for (int i = 0; i < BarePoints; ++i) {
            const double a = 2 * 3.14159265358979 * i / (BarePoints - 1);
            p[i].x = LONG(r.right / 2 + r.right * 0.4 * std::cos(a));
            p[i].y = LONG(r.bottom / 2 + r.bottom * 0.3 * std::sin(a));
        }
        Polyline(dc, p, BarePoints);
        EndPaint(w, &ps);
        return 0;
    }
    HWND top = nullptr;
    std::vector<HWND> cells;
    DWORD style = 0;
    // A cell's place in `parent` and its style (without WS_VISIBLE), for Make.
    static void PlaceOf(HWND cell, HWND parent, std::vector<RECT>& places, DWORD& style)
    {
        RECT r;
        GetWindowRect(cell, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        places.push_back(r);
        style = DWORD(GetWindowLongA(cell, GWL_STYLE)) & ~WS_VISIBLE;
    }
    void Make(HINSTANCE module, HWND like, const std::vector<RECT>& places, DWORD cellStyle)
    {
        Register(module, "BenchBareCell", CellProc, WHITE_BRUSH, CS_HREDRAW | CS_VREDRAW);
        Register(module, "BenchBareTop", DefWindowProcA, LTGRAY_BRUSH);
        RECT r;
        GetWindowRect(like, &r);
        top = CreateWindowExA(0, "BenchBareTop", "bare", DWORD(GetWindowLongA(like, GWL_STYLE)) & ~WS_VISIBLE,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, module, nullptr);
        style = cellStyle;
        for (const RECT& c : places)
            Add(module, c);
        ShowWindow(top, SW_SHOW);
        UpdateWindow(top);
    }
    void Add(HINSTANCE module, const RECT& c)
    {
        cells.push_back(CreateWindowExA(0, "BenchBareCell", "", style | WS_VISIBLE, c.left, c.top, c.right - c.left,
                                        c.bottom - c.top, top, nullptr, module, nullptr));
    }
    void Repaint()
    {
        RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
    }
};

}  // namespace svbench
