// The drawing thread of a preview window: the current page traced record by record at the
// window's speed. Stop requests and the threads meet through one named event of the whole
// system: a request resets it, and every drawing thread that finds it reset ends and sets it.
#include "PreviewCore.h"
#include "runtime/CLS_FIFO.h"
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

const char kEndDrawEvent[] = "Mod_Preview_endDraw";
// Drawing threads of this process that run: the last one to end sets the event again, so that
// a reset meant for all of them cannot be undone by the first to notice it.
std::atomic<int> g_running{0};

// What the thread keeps for its run.
struct Tracer {
    PreviewWindow* w;
    HDC dc;
    int d;
    HPEN pen;
    int32_t layer;

    void Pen(int32_t l)
    {
        HPEN next = CreatePen(PS_SOLID, w->penWidth, w->colours[l & 31]);
        SelectObject(dc, next != nullptr ? next : GetStockObject(BLACK_PEN));
        if (pen != nullptr)
            DeleteObject(pen);
        pen = next;
        layer = l;
    }
    int X(float v) const { return KUKSaturate(v) / d; }
    // A move, or a dotted line of the move while moves are shown.
    void Move(const PreviewRecord& r)
    {
        if (!w->showMoves) {
            MoveToEx(dc, X(r.x), X(r.y), nullptr);
            return;
        }
        HPEN dotted = CreatePen(PS_DOT, 1, w->colours[r.layer & 31]);
        HGDIOBJ old = SelectObject(dc, dotted != nullptr ? dotted : GetStockObject(BLACK_PEN));
        LineTo(dc, X(r.x), X(r.y));
        SelectObject(dc, old);
        if (dotted != nullptr)
            DeleteObject(dotted);
    }
    void Boundary(const LRECT& r)
    {
        if (!w->showBoundary)
            return;
        HPEN dotted = CreatePen(PS_DOT, w->penWidth, RGB(192, 0, 0));
        HGDIOBJ old = SelectObject(dc, dotted != nullptr ? dotted : GetStockObject(BLACK_PEN));
        POINT p[5] = {{r.left / d, r.top / d}, {r.right / d, r.top / d}, {r.right / d, r.bottom / d},
                      {r.left / d, r.bottom / d}, {r.left / d, r.top / d}};
        Polyline(dc, p, 5);
        SelectObject(dc, old);
        if (dotted != nullptr)
            DeleteObject(dotted);
    }
    // Draws record i; returns how many records it took (an arc takes four).
    int32_t Draw(const PreviewPage& page, int32_t i)
    {
        const PreviewRecord& r = page.records[i];
        if (r.layer != layer)
            Pen(r.layer);
        switch (r.kind) {
        case PR_MOVE:
        case PR_TEXT_MOVE:
            Move(r);
            return 1;
        case PR_LINE:
        case PR_TEXT_LINE:
            LineTo(dc, X(r.x), X(r.y));
            return 1;
        case PR_ARC_MOVE:
        case PR_ARC_LINE: {
            if (i + 3 >= page.count)
                return 1;  // a cut-off arc: nothing to draw it with
            const PreviewRecord& c = page.records[i + 1];
            const PreviewRecord& e = page.records[i + 2];
            const PreviewRecord& dir = page.records[i + 3];
            int radius = static_cast<int>(std::hypot(r.x - c.x, r.y - c.y));
            if (r.kind == PR_ARC_MOVE)
                Move(r);
            else
                LineTo(dc, X(r.x), X(r.y));
            int cx = KUKSaturate(c.x), cy = KUKSaturate(c.y);
            int l = (cx - radius) / d, t = (cy - radius) / d, rr = (cx + radius) / d, b = (cy + radius) / d;
            if (dir.y == 0.0f)
                Arc(dc, l, t, rr, b, X(e.x), X(e.y), X(r.x), X(r.y));
            else
                Arc(dc, l, t, rr, b, X(r.x), X(r.y), X(e.x), X(e.y));
            if (e.layer != layer)
                Pen(e.layer);
            MoveToEx(dc, X(e.x), X(e.y), nullptr);
            return 4;
        }
        default:
            return 1;
        }
    }
};

void ClearView(PreviewWindow* w)
{
    if (w->viewWindow == nullptr)
        return;
    if (HDC dc = GetDC(w->viewWindow)) {
        RECT r;
        GetClientRect(w->viewWindow, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
        ReleaseDC(w->viewWindow, dc);
    }
}

}  // namespace

DWORD WINAPI PreviewWindow::DrawThread(LPVOID parameter)
{
    PreviewWindow* w = static_cast<PreviewWindow*>(parameter);
    SYS_Signal endDraw(kEndDrawEvent);
    ++g_running;
    const uint32_t endFlags = PWF_STOP | PWF_STEPPING | PWF_REPEATING | PWF_STEPEVENT;
    HWND v = w->viewWindow;
    PreviewPage* page = w->currentPage >= 1 && w->currentPage <= w->pageCount ? &w->pages[w->currentPage - 1] : nullptr;
    HDC dc = v != nullptr ? GetDC(v) : nullptr;
    if (page == nullptr || page->records == nullptr || dc == nullptr || w->view == nullptr) {
        if (dc != nullptr)
            ReleaseDC(v, dc);
        if (--g_running == 0)
            endDraw.Signalized();
        w->flags.fetch_and(~(endFlags | PWF_DRAWING));
        return 0;
    }
    page->drawn = 0;
    LRECT bounds(page->rect);
    Tracer t = {w, dc, 1, nullptr, 0};
    int saved = SaveDC(dc);
    t.d = std::max(1, static_cast<int>(w->view->MapDC(dc)));
    t.Boundary(bounds);
    t.Pen(page->count > 0 ? page->records[0].layer : 0);
    if (page->count > 0)
        t.Move(page->records[0]);
    bool stopped = false;
    for (;;) {
        while ((w->flags.load() & PWF_SIZING) != 0)
            Sleep(0);
        if ((w->flags.load() & PWF_STOP) != 0 || !endDraw.IsSignalized(0)) {
            stopped = true;
            break;
        }
        if ((w->flags.load() & PWF_RESIZED) != 0) {
            ::RestoreDC(dc, saved);
            saved = SaveDC(dc);
            t.d = std::max(1, static_cast<int>(w->view->MapDC(dc)));
            t.Boundary(bounds);
            t.Pen(page->records[0].layer);
            t.Move(page->records[0]);
            for (int32_t i = 0; i < page->drawn && i < page->count;)
                i += t.Draw(*page, i);
            w->flags.fetch_and(~PWF_RESIZED);
        }
        if (page->drawn >= page->count)
            break;
        page->drawn += t.Draw(*page, page->drawn) - 1;
        if (w->speedDelay != 0)
            Sleep(static_cast<DWORD>(w->speedDelay));
        ++page->drawn;
    }
    ::RestoreDC(dc, saved);
    if (t.pen != nullptr)
        DeleteObject(t.pen);
    ReleaseDC(v, dc);
    page->drawn = 0;
    if (--g_running == 0 && (stopped || !endDraw.IsSignalized(0)))
        endDraw.Signalized();
    w->flags.fetch_and(~(endFlags | PWF_DRAWING));
    return 0;
}

int PreviewWindow::StartDrawing()
{
    uint32_t f = flags.load();
    if ((f & PWF_WRITING) != 0)
        return -2;
    if ((f & PWF_DRAWING) != 0)
        return 1;
    if ((f & PWF_CLOSING) != 0)
        return -1;
    JoinDrawing();  // the last run has ended: its handle goes
    ClearView(this);
    flags.fetch_or(PWF_DRAWING);
    // More stack than the drawing itself needs: the system's drawing calls run on it too.
    drawThread = CreateThread(nullptr, 64 * 1024, DrawThread, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (drawThread == nullptr) {
        flags.fetch_and(~PWF_DRAWING);
        return -3;
    }
    return 1;
}

int PreviewWindow::StopRequest()
{
    if ((flags.load() & PWF_DRAWING) != 0) {
        flags.fetch_or(PWF_STOP);
        SYS_Signal endDraw(kEndDrawEvent);
        endDraw.UnSignalized();
        endDraw.IsSignalized(1000);
    }
    return 1;
}

bool PreviewWindow::StopForClosing()
{
    flags.fetch_or(PWF_CLOSING);
    StopRequest();
    return (flags.load() & PWF_DRAWING) == 0;
}

void PreviewWindow::JoinDrawing()
{
    if (drawThread == nullptr)
        return;
    WaitForSingleObject(drawThread, INFINITE);
    CloseHandle(drawThread);
    drawThread = nullptr;
}

// Before anything the thread reads goes: asked three more times, then waited for.
void PreviewWindow::StopAndJoin()
{
    for (int i = 0; i < 3 && !StopForClosing(); ++i)
        Sleep(200);
    JoinDrawing();
}
