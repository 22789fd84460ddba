// A view whose inner state the tests may set, an owner that records what the callbacks were
// handed, and a parent window holding a view window of a registered class.
#pragma once
#include "pieceeditor/view/KUKUC.h"
#include <gtest/gtest.h>
#include <vector>

struct RecordingOwner {
    std::vector<KUKUCMouseNS> mouse;
    std::vector<bool> hadStart;  // the record carried a start point
    std::vector<tagLPOINT> starts;
    int paints = 0;
    unsigned lastDivisor = 0;
    LRECT lastPainted;
    int answer = 0;  // what the mouse callback returns
    // What the paint callback draws: point marks of the view at these world points.
    KUKUC* view = nullptr;
    std::vector<tagLPOINT> marks;
    std::vector<int> markTypes;

    std::vector<KUKUCMouseNS> Messages(uint32_t message) const
    {
        std::vector<KUKUCMouseNS> out;
        for (const KUKUCMouseNS& m : mouse)
            if (m.message == message)
                out.push_back(m);
        return out;
    }
};

inline int RecordMouse(KUKUCMouseNS* r)
{
    RecordingOwner* o = reinterpret_cast<RecordingOwner*>(r->userValue);
    o->mouse.push_back(*r);
    o->hadStart.push_back(r->start != nullptr);
    o->starts.push_back(r->start != nullptr ? *r->start : tagLPOINT());
    return o->answer;
}

inline int RecordPaint(HDC dc, LRECT painted, unsigned divisor, LONG_PTR user)
{
    RecordingOwner* o = reinterpret_cast<RecordingOwner*>(user);
    ++o->paints;
    o->lastDivisor = divisor;
    o->lastPainted = painted;
    if (o->view != nullptr && !o->marks.empty()) {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
        HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        o->view->PrepareDC(dc);
        for (size_t i = 0; i < o->marks.size(); ++i) {
            o->view->SetPointStyle(o->markTypes[i], 6);
            o->view->DrawPointMark(dc, o->marks[i].x, o->marks[i].y);
        }
        o->view->RestoreDC(dc);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    return 1;
}

// Opens the protected state for the tests.
class TestView : public CLKUKUC {
public:
    explicit TestView(RecordingOwner* owner, const KUKUCProfile* profile = nullptr)
        : CLKUKUC(RecordPaint, RecordMouse, reinterpret_cast<LONG_PTR>(owner), profile)
    {
    }
    using KUKUC::ZoomPercent;
    void SetWorldRaw(LRECT r) { world = r; }
    void SetPixelSize(double p) { pixelSize = p; }
    void SetExtentRaw(LRECT r, int mx, int my)
    {
        extent = r;
        marginX = mx;
        marginY = my;
    }
    int HistoryCount() const { return historyCount; }
    int scrolled = 0;
    void OnScrolled() override { ++scrolled; }
};

inline LRESULT CALLBACK ViewParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_KEYDOWN) {
        SetPropA(w, "keys", reinterpret_cast<HANDLE>(reinterpret_cast<INT_PTR>(GetPropA(w, "keys")) + 1));
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// A top-level parent with one view window of the profile's class filling 800 x 600 pixels.
class ViewWindow {
public:
    ViewWindow(TestView* view, const KUKUCProfile& profile, int width = 800, int height = 600,
               DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ViewParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "SvViewTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "SvViewTestParent", "View", WS_POPUP | WS_VISIBLE, 20, 20, 900, 720, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        // The client area is width x height with the scroll bars outside it.
        RECT r = {0, 0, width, height};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        int cx = r.right - r.left + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
        int cy = r.bottom - r.top + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
        hwnd = CreateWindowExA(0, profile.className, nullptr, style, 0, 0, cx, cy, parent,
                               reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), view);
    }
    ~ViewWindow()
    {
        if (IsWindow(parent))
            DestroyWindow(parent);
    }
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;
    int ParentKeys() const { return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(parent, "keys"))); }

    HWND parent = nullptr;
    HWND hwnd = nullptr;
};
