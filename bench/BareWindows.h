// The platform's least for a window of many cells: a top-level window with bare child windows of
// the cells' places and style, each drawing one polyline of 500 points in its client area on
// WM_PAINT (the polyline of a size made once, as a reference does the least work that draws the
// same). The reference of the piece menus' repaints.
#pragma once

#include <windows.h>

#include <cmath>
#include <utility>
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
    // The polyline of a cell's client size, made once per size: a paint only draws it.
    struct Shape {
        LONG width, height;
        std::vector<POINT> points;
    };
    static const std::vector<POINT>& ShapeOf(LONG width, LONG height)
    {
        static std::vector<Shape> shapes;
        for (const Shape& s : shapes)
            if (s.width == width && s.height == height)
                return s.points;
        Shape s{width, height, std::vector<POINT>(BarePoints)};
        for (int i = 0; i < BarePoints; ++i) {
            const double a = 2 * 3.14159265358979 * i / (BarePoints - 1);
            s.points[size_t(i)].x = LONG(width / 2 + width * 0.4 * std::cos(a));
            s.points[size_t(i)].y = LONG(height / 2 + height * 0.3 * std::sin(a));
        }
        shapes.push_back(std::move(s));
        return shapes.back().points;
    }
    static LRESULT CALLBACK CellProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m != WM_PAINT)
            return DefWindowProcA(w, m, wp, lp);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        const std::vector<POINT>& p = ShapeOf(r.right, r.bottom);
        Polyline(dc, p.data(), BarePoints);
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
