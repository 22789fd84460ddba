// The drawing thread of a preview window: the current page traced record by record at the
// window's speed, or one record per step in step mode with the cutter command of each step.
// Stop requests and the threads meet through one named event of the whole system: a request
// resets it for a while, and every drawing thread that finds it reset ends.
//
// The thread never sends to the window's thread and holds no lock: what it wants shown in the
// status bar it leaves in the window object and posts PWM_STATUS to the frame. So a writer that
// stops it while holding the page lock cannot wait for it forever.
#include "preview/core/PreviewCore.h"
#include "runtime/CLS_FIFO.h"
#include <commctrl.h>
#include <process.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kEndDrawEvent[] = "Mod_Preview_endDraw";
// How often a drawing thread looks at the shared event (a look costs a server call under Wine,
// so not once per record), and how long a stop keeps it reset so that every thread sees it.
const DWORD kEventCheckMs = 10;
const DWORD kStopHoldMs = 30;
// A record can take longer than that to draw under a loaded display: a stop also keeps the
// event reset until every drawing thread of this process has ended (up to this long).
const DWORD kStopWaitAllMs = 2000;
std::atomic<int> g_running{0};
// How often a step wait asks the toolbar whether its button is held: a step asked by a click or
// a key wakes the thread at once, and a hold repeats only after its delay of 300 ms or more.
const DWORD kStepPollMs = 100;

void DefaultBeep(UINT type) { MessageBeep(type); }
void (*g_beep)(UINT) = DefaultBeep;

// The thread's look at stops: its own flag on every call, the shared event every 10 ms.
struct StopWatch {
    PreviewWindow* w;
    SYS_Signal* endDraw;
    DWORD lastCheck;

    bool seen = false;  // the event was found reset: this run ends

    bool Stopped()
    {
        if (seen || (w->flags.load() & PWF_STOP) != 0)
            return true;
        const DWORD now = GetTickCount();
        if (now - lastCheck >= kEventCheckMs) {
            lastCheck = now;
            seen = !endDraw->IsSignalized(0);
        }
        return seen;
    }
    // Waits `ms` on the window's wake event in slices of at most 10 ms; false when a stop came.
    bool Pause(DWORD ms)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            if (Stopped())
                return false;
            const DWORD gone = GetTickCount() - start;
            if (gone >= ms)
                return true;
            WaitForSingleObject(w->wake, std::min<DWORD>(ms - gone, kEventCheckMs));
            lastCheck = 0;  // look at the event after every wait
        }
    }
};

// Records drawn between two looks at stops and resizes when they go at full speed, and the
// most points handed to one drawing call.
const int32_t kChunkRecords = 8192;
const size_t kBatchPoints = 4096;

// What the thread keeps for its run: one context, and one pen per layer made when first used.
struct Tracer {
    PreviewWindow* w;
    HDC dc;
    int d;
    int32_t layer;
    HPEN pens[32];
    std::vector<POINT> points;  // the lines of one layer, as runs of points
    std::vector<DWORD> runs;

    void Pen(int32_t l)
    {
        l &= 31;
        if (pens[l] == nullptr)
            pens[l] = CreatePen(PS_SOLID, w->penWidth, w->colours[l]);
        SelectObject(dc, pens[l] != nullptr ? pens[l] : GetStockObject(BLACK_PEN));
        layer = l;
    }
    // The context is given back its own pen before the pens go.
    void ReleasePens()
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        for (HPEN& p : pens) {
            if (p != nullptr)
                DeleteObject(p);
            p = nullptr;
        }
    }
    bool deferMarks = false;          // point marks wait in laterMarks, by layer
    std::vector<POINT> laterMarks[32];

    // Without dotted moves a record is only its point and its mark: runs of lines can go to the
    // context as a whole, and the marks of a run of records after them, one pass per layer.
    bool Batched() const { return !w->showMoves; }
    void Flush()
    {
        if (!runs.empty())
            PolyPolyline(dc, points.data(), runs.data(), DWORD(runs.size()));
        points.clear();
        runs.clear();
    }
    void DrawLaterMarks()
    {
        bool any = false;
        for (const std::vector<POINT>& m : laterMarks)
            any = any || !m.empty();
        if (!any || w->view == nullptr)
            return;
        const int32_t kept = layer;
        const int saved = SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        for (int32_t l = 0; l < 32; ++l) {
            if (laterMarks[l].empty())
                continue;
            Pen(l);
            for (const POINT& m : laterMarks[l])
                w->view->DrawPointMark(dc, m.x, m.y);
            laterMarks[l].clear();
        }
        ::RestoreDC(dc, saved);  // the pen of `kept` again
        layer = kept;
    }
    // Draws records from..to-1 as Draw does, consecutive lines of a layer in one call; an arc
    // that begins before `to` is drawn whole. Returns the record after the last one drawn.
    int32_t Run(const PreviewPage& page, int32_t from, int32_t to)
    {
        POINT at = {};
        GetCurrentPositionEx(dc, &at);
        deferMarks = true;
        bool open = false;  // the last run of points ends at the current position
        int32_t i = from;
        while (i < to) {
            const PreviewRecord& r = page.records[i];
            if ((r.layer & 31) != layer) {
                Flush();
                open = false;
                Pen(r.layer);
            }
            switch (r.kind) {
            case PR_LINE:
            case PR_TEXT_LINE: {
                if (!open) {
                    points.push_back(at);
                    runs.push_back(1);
                    open = true;
                }
                at = {X(r.x), X(r.y)};
                points.push_back(at);
                ++runs.back();
                Mark(r.x, r.y);
                ++i;
                break;
            }
            case PR_MOVE:
            case PR_TEXT_MOVE:
                at = {X(r.x), X(r.y)};
                open = false;
                Mark(r.x, r.y);
                ++i;
                break;
            case PR_ARC_MOVE:
            case PR_ARC_LINE:
                Flush();
                open = false;
                MoveToEx(dc, at.x, at.y, nullptr);
                i += Draw(page, i);
                GetCurrentPositionEx(dc, &at);
                break;
            default:
                ++i;
                break;
            }
            if (points.size() >= kBatchPoints) {
                Flush();
                open = false;
            }
        }
        Flush();
        deferMarks = false;
        DrawLaterMarks();
        MoveToEx(dc, at.x, at.y, nullptr);
        return i;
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
    // A point mark through the view's own routine, in pixels; the current position stays.
    void Mark(float x, float y)
    {
        if (!w->displayPoints || w->view == nullptr)
            return;
        if (deferMarks) {
            laterMarks[layer & 31].push_back({KUKSaturate(x), KUKSaturate(y)});
            return;
        }
        POINT at = {};
        GetCurrentPositionEx(dc, &at);
        const int saved = SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        w->view->DrawPointMark(dc, KUKSaturate(x), KUKSaturate(y));
        ::RestoreDC(dc, saved);
        MoveToEx(dc, at.x, at.y, nullptr);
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
            Mark(r.x, r.y);
            return 1;
        case PR_LINE:
        case PR_TEXT_LINE:
            LineTo(dc, X(r.x), X(r.y));
            Mark(r.x, r.y);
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
            Mark(r.x, r.y);
            Mark(e.x, e.y);
            return 4;
        }
        default:
            return 1;
        }
    }
};

void ClearView(PreviewWindow* w, HDC dc)
{
    if (w->viewWindow == nullptr)
        return;
    HDC own = dc != nullptr ? nullptr : GetDC(w->viewWindow);
    HDC target = dc != nullptr ? dc : own;
    if (target == nullptr)
        return;
    RECT r;
    GetClientRect(w->viewWindow, &r);
    const int saved = SaveDC(target);
    SetMapMode(target, MM_TEXT);
    SetWindowOrgEx(target, 0, 0, nullptr);
    SetViewportOrgEx(target, 0, 0, nullptr);
    FillRect(target, &r, GetSysColorBrush(COLOR_WINDOW));
    ::RestoreDC(target, saved);
    if (own != nullptr)
        ReleaseDC(w->viewWindow, own);
}

// Whether the toolbar's step button is held down (pressed and enabled). Asked with a time-out:
// a window's thread that is busy must not hold the drawing up.
bool StepButtonHeld(PreviewWindow* w)
{
    DWORD_PTR state = 0;
    if (w->toolbar == nullptr ||
        !SendMessageTimeoutA(w->toolbar, TB_GETSTATE, 2019, 0, SMTO_ABORTIFHUNG, 50, &state))
        return false;
    const LRESULT s = LRESULT(state);
    return s != -1 && (s & (TBSTATE_PRESSED | TBSTATE_ENABLED)) == (TBSTATE_PRESSED | TBSTATE_ENABLED);
}

// One step may be drawn now: a step asked by the button's command or the space key, or the
// button held longer than the repeating delay.
bool StepWait(PreviewWindow* w, DWORD* holdStart)
{
    if (w->stepRequests.load() > 0) {
        w->stepRequests.fetch_sub(1);
        w->flags.fetch_and(~(PWF_STEPEVENT | PWF_REPEATING));
        return true;
    }
    if (!StepButtonHeld(w)) {
        *holdStart = 0;
        if ((w->flags.load() & (PWF_STEPPING | PWF_REPEATING)) != 0) {
            w->flags.fetch_and(~(PWF_STEPPING | PWF_REPEATING | PWF_STEPEVENT));
            w->PostStatus(PreviewWindow::STATUS_SPEED);
        }
        return false;
    }
    if (*holdStart == 0) {
        *holdStart = GetTickCount();
        w->flags.fetch_or(PWF_STEPPING);
        w->PostStatus(PreviewWindow::STATUS_SPEED);
    }
    if (GetTickCount() - *holdStart >= static_cast<DWORD>(std::max(0, w->repeatDelay))) {
        w->flags.fetch_or(PWF_REPEATING);
        return true;
    }
    return false;
}

}  // namespace

namespace pv {

void SetBeepHook(void (*hook)(UINT)) { g_beep = hook != nullptr ? hook : DefaultBeep; }

}  // namespace pv

std::string PreviewWindow::Instruction(const PreviewPage& page, int32_t i, int32_t penLayer) const
{
    if (i < 0 || i >= page.count)
        return std::string();
    const PreviewRecord& r = page.records[i];
    auto shown = [this](float v) { return double(stepsPerMm == 1 ? v / 100.0f : v); };
    char head[32] = "";
    if (r.layer != penLayer)
        snprintf(head, sizeof head, "SP %d;", int(r.pen));
    std::string out = head;
    char buf[256];
    switch (r.kind) {
    case PR_MOVE:
    case PR_LINE:
        snprintf(buf, sizeof buf, "%s %#.2f,%#.2f", r.kind == PR_MOVE ? "PU" : "PD", shown(r.x), shown(r.y));
        out += buf;
        break;
    case PR_TEXT_MOVE:
    case PR_TEXT_LINE: {
        snprintf(buf, sizeof buf, "%s %#.2f,%#.2f;LB ", r.kind == PR_TEXT_MOVE ? "PU" : "PD", shown(r.x), shown(r.y));
        out += buf;
        if (r.text >= 0 && r.text < textCount && texts[r.text] != nullptr)
            out += texts[r.text];
        out += ";";
        break;
    }
    case PR_ARC_MOVE:
    case PR_ARC_LINE:
        if (i + 3 < page.count) {
            const PreviewRecord& c = page.records[i + 1];
            const PreviewRecord& e = page.records[i + 2];
            const PreviewRecord& dir = page.records[i + 3];
            snprintf(buf, sizeof buf, "%s %#.2f,%#.2f,%#.2f,%#.2f,%#.2f,%#.2f", dir.y == 0.0f ? "AA" : "AC",
                     shown(r.x), shown(r.y), shown(c.x), shown(c.y), shown(e.x), shown(e.y));
            out += buf;
        }
        break;
    default:
        break;
    }
    if (out.size() > 2047)
        out.resize(2047);
    return out;
}

namespace {

int MapView(Tracer& t) { return t.d = std::max(1, static_cast<int>(t.w->view->MapDC(t.dc))); }

// After a resize: the view mapped anew and every record drawn so far drawn again.
void RedrawAfterResize(Tracer& t, const PreviewPage& page, const LRECT& bounds, int* saved)
{
    ::RestoreDC(t.dc, *saved);
    *saved = SaveDC(t.dc);
    MapView(t);
    t.Boundary(bounds);
    if (page.count > 0) {
        t.Pen(page.records[0].layer);
        t.Move(page.records[0]);
    }
    const int32_t upTo = std::min(page.drawn, page.count);
    if (t.Batched())
        t.Run(page, 0, upTo);
    else
        for (int32_t i = 0; i < upTo;)
            i += t.Draw(page, i);
    t.w->flags.fetch_and(~PWF_RESIZED);
}

// Step mode: waits for a step (a text run goes on without one), shows the step's cutter command
// and keeps the repeat's pace. False when the thread is to look at its flags again first.
bool StepReady(Tracer& t, StopWatch& stop, const PreviewPage& page, DWORD* holdStart)
{
    PreviewWindow* w = t.w;
    const bool textRun = page.drawn < page.count && (page.records[page.drawn].kind == PR_TEXT_MOVE ||
                                                      page.records[page.drawn].kind == PR_TEXT_LINE);
    w->PostStatus(PreviewWindow::STATUS_SPEED);
    bool go = true;
    if (!textRun) {
        while (!StepWait(w, holdStart)) {
            const uint32_t f = w->flags.load();
            if ((f & PWF_STEPMODE) == 0 || (f & (PWF_RESIZED | PWF_STOP)) != 0 || !stop.Pause(kStepPollMs)) {
                go = false;
                break;
            }
        }
    }
    if (!go && ((w->flags.load() & (PWF_RESIZED | PWF_STOP)) != 0 || stop.Stopped()))
        return false;
    w->PostStatus(PreviewWindow::STATUS_SPEED);
    if (w->viewInstructions)
        w->PostInstruction(w->Instruction(page, page.drawn, t.layer));
    if ((w->flags.load() & PWF_REPEATING) != 0 && !stop.Pause(static_cast<DWORD>(std::max(0, w->repeatInterval))))
        return false;
    return true;
}

// Step mode past the last record: the view cleared, two beeps, and the page from its start.
// False when the page has no records (the run ends).
bool StartPageAgain(Tracer& t, PreviewPage& page, const LRECT& bounds, int* saved)
{
    ::RestoreDC(t.dc, *saved);
    ClearView(t.w, t.dc);
    *saved = SaveDC(t.dc);
    MapView(t);
    g_beep(0xFFFFFFFF);
    g_beep(0);
    t.Boundary(bounds);
    page.drawn = 0;
    if (page.count == 0)
        return false;
    t.Pen(page.records[0].layer);
    t.Move(page.records[0]);
    return true;
}

// The records of the page from its drawn count on, until the last one is drawn outside step
// mode or a stop comes.
void DrawPage(Tracer& t, StopWatch& stop, PreviewPage& page, const LRECT& bounds, int* saved)
{
    PreviewWindow* w = t.w;
    DWORD holdStart = 0;
    for (;;) {
        while ((w->flags.load() & PWF_SIZING) != 0 && !stop.Stopped())
            stop.Pause(kEventCheckMs);
        if (stop.Stopped())
            return;
        if ((w->flags.load() & PWF_RESIZED) != 0)
            RedrawAfterResize(t, page, bounds, saved);
        // At full speed the records go in chunks; the stops and resizes are seen between them.
        if ((w->flags.load() & PWF_STEPMODE) == 0 && w->speedDelay == 0 && t.Batched() && page.drawn < page.count) {
            page.drawn = t.Run(page, page.drawn, std::min(page.count, page.drawn + kChunkRecords));
            continue;
        }
        // In step mode the end of the page waits for a step too, then starts again.
        if ((w->flags.load() & PWF_STEPMODE) != 0 && !StepReady(t, stop, page, &holdStart))
            continue;
        if (page.drawn >= page.count) {
            if ((w->flags.load() & PWF_STEPMODE) == 0 || !StartPageAgain(t, page, bounds, saved))
                return;
            continue;
        }
        page.drawn += t.Draw(page, page.drawn) - 1;
        if (w->speedDelay != 0 && !stop.Pause(static_cast<DWORD>(w->speedDelay))) {
            ++page.drawn;
            continue;  // the stop is seen at the top
        }
        ++page.drawn;
    }
}

}  // namespace

unsigned __stdcall PreviewWindow::DrawThread(void* parameter)
{
    PreviewWindow* w = static_cast<PreviewWindow*>(parameter);
    ++g_running;
    SYS_Signal endDraw(kEndDrawEvent);
    StopWatch stop = {w, &endDraw, 0};
    const uint32_t endFlags = PWF_STOP | PWF_STEPPING | PWF_REPEATING | PWF_STEPEVENT;
    HWND v = w->viewWindow;
    PreviewPage* page = w->currentPage >= 1 && w->currentPage <= w->pageCount ? &w->pages[w->currentPage - 1] : nullptr;
    HDC dc = v != nullptr ? GetDC(v) : nullptr;
    if (page == nullptr || page->records == nullptr || dc == nullptr || w->view == nullptr) {
        if (dc != nullptr)
            ReleaseDC(v, dc);
        w->flags.fetch_and(~(endFlags | PWF_DRAWING));
        --g_running;
        return 0;
    }
    page->drawn = 0;
    LRECT bounds(page->rect);
    Tracer t = {w, dc, 1, -1, {}, {}, {}, false, {}};
    t.points.reserve(kBatchPoints + 8);
    t.runs.reserve(kBatchPoints);
    int saved = SaveDC(dc);
    w->view->SetPointStyle(w->markType, w->pointSize / 2);
    MapView(t);
    t.Boundary(bounds);
    t.Pen(page->count > 0 ? page->records[0].layer : 0);
    if (page->count > 0)
        t.Move(page->records[0]);
    DrawPage(t, stop, *page, bounds, &saved);
    ::RestoreDC(dc, saved);
    t.ReleasePens();
    ReleaseDC(v, dc);
    page->drawn = 0;
    w->flags.fetch_and(~endFlags);
    w->PostStatus(STATUS_READY | STATUS_SPEED | STATUS_FOCUS);
    w->flags.fetch_and(~PWF_DRAWING);
    --g_running;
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
    ClearView(this, nullptr);
    // A resize before this run is in the picture it starts from: the new thread maps the view
    // as it is now.
    flags.fetch_and(~PWF_RESIZED);
    flags.fetch_or(PWF_DRAWING);
    ResetEvent(wake);
    uintptr_t t = _beginthreadex(nullptr, 0, DrawThread, this, 0, nullptr);
    if (t == 0) {
        flags.fetch_and(~PWF_DRAWING);
        return -3;
    }
    drawThread = reinterpret_cast<HANDLE>(t);
    // The keys go to the frame while it draws. Only within the active window: taking the focus
    // would activate the frame, and two previews drawing at once would bring each other to the
    // front (and so repaint and restart each other) in turn.
    if (frame != nullptr && OnFrameThread() && GetActiveWindow() == frame) {
        HWND focus = GetFocus();
        if (focus != frame) {
            previousFocus = focus;
            SetFocus(frame);
        }
    }
    return 1;
}

int PreviewWindow::StopRequest()
{
    if ((flags.load() & PWF_DRAWING) == 0) {
        JoinDrawing();
        return 1;
    }
    flags.fetch_or(PWF_STOP);
    SYS_Signal endDraw(kEndDrawEvent);
    const DWORD start = GetTickCount();
    endDraw.UnSignalized();
    SetEvent(wake);
    JoinDrawing();
    // Every other window's thread looks at the event at least every 10 ms between records: hold
    // it reset long enough for each of them to see it, and until those of this process ended.
    for (;;) {
        const DWORD gone = GetTickCount() - start;
        if (gone >= kStopWaitAllMs || (gone >= kStopHoldMs && g_running.load() == 0))
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_SENDMESSAGE);
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    endDraw.Signalized();
    return 1;
}

bool PreviewWindow::StopForClosing()
{
    flags.fetch_or(PWF_CLOSING);
    StopRequest();
    return (flags.load() & PWF_DRAWING) == 0;
}

// Waits for this window's thread to be gone, running messages sent to this thread meanwhile.
void PreviewWindow::JoinDrawing()
{
    if (drawThread == nullptr)
        return;
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &drawThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(drawThread);
    drawThread = nullptr;
}

void PreviewWindow::StopAndJoin()
{
    StopForClosing();
    JoinDrawing();
}

void PreviewWindow::PostStatus(uint32_t what)
{
    // One message while one is pending: a text run of thousands of records must not flood the
    // window's queue.
    if (pendingStatus.fetch_or(what) != 0)
        return;
    HWND f = frame;
    if (f != nullptr)
        PostMessageA(f, PWM_STATUS, 0, 0);
}

void PreviewWindow::PostInstruction(const std::string& text)
{
    EnterCriticalSection(&textLock);
    pendingInstruction = text;
    LeaveCriticalSection(&textLock);
    PostStatus(STATUS_INSTRUCTION);
}

std::string PreviewWindow::TakeInstruction()
{
    EnterCriticalSection(&textLock);
    std::string t = pendingInstruction;
    LeaveCriticalSection(&textLock);
    return t;
}
