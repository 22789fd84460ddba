/*
 * Collects points, texts and arcs as records in pages that grow, draws points and text strokes
 * into a visible view as they arrive, and tells the frame when a page or the whole export is
 * complete. A record entry makes sure of a page, reserves room, appends, and then moves lastX and
 * lastY to the new end. The writers rely on the caller holding the page lock, as the handle table
 * does. Work on the window itself belongs to the frame's thread: it is called directly there and
 * posted as a message from other threads, so a writer never waits for the window while it holds
 * the lock.
 */
#include "preview/core/PreviewCore.h"
#include "common/CLS_String.h"
#include "common/DRV_VectText.h"
#include "common/SvHeap.h"
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int32_t kFirstRecords = 1000;
const int32_t kPageStep = 10;
const int32_t kTextStep = 20;

const COLORREF kDefaultColours[8] = {RGB(0, 0, 0),   RGB(0, 0, 255), RGB(0, 255, 0),   RGB(255, 0, 0),
                                     RGB(0, 255, 255), RGB(0, 128, 0), RGB(255, 128, 0), RGB(255, 0, 255)};

}  // namespace

PreviewWindow::PreviewWindow(const char* root, const char* app, HWND ownerWindow, uint8_t modalFlag, float steps)
    : frame(nullptr),
      status(nullptr),
      viewWindow(nullptr),
      toolbar(nullptr),
      previousFocus(nullptr),
      owner(ownerWindow),
      view(nullptr),
      currentPage(0),
      pageCount(0),
      pageCapacity(kPageStep),
      speedDelay(0),
      colours(),
      pages(nullptr),
      flags(0),
      showBoundary(1),
      penWidth(1),
      repeatInterval(0),
      stepsPerMm(static_cast<int32_t>(steps)),
      dataComplete(0),
      displayPoints(0),
      rootKey(nullptr),
      appKey(nullptr),
      modal(modalFlag),
      writeFlag(1),
      pageRect(),
      lastX(0.0f),
      lastY(0.0f),
      textCapacity(kTextStep),
      textCount(0),
      texts(nullptr),
      markType(3),
      displayPointsAtStart(0),
      repeatDelay(1000),
      stepsPerSecond(60),
      viewInstructions(1),
      pointSize(6),
      unit(0),
      showMoves(1),
      handle(-1),
      wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      stepRequests(0),
      pendingStatus(0),
      drawDC(nullptr),
      layerPens(),
      drawWorld(),
      drawDevice(),
      drawScale(0.0),
      drawDivisor(0),
      drawThread(nullptr),
      valid(false)
{
    InitializeCriticalSection(&pageLock);
    InitializeCriticalSection(&textLock);
    // Inverted limits, with left above right and top below bottom, stand for a rectangle that has
    // not been set. ApplyTable replaces them.
    pageRect.SetF(FLT_MAX, -FLT_MAX, -FLT_MAX, FLT_MAX);
    for (int i = 0; i < 32; ++i)
        colours[i] = i < 8 ? kDefaultColours[i] : RGB(127, 127, 127);
    displayPoints = static_cast<uint8_t>(displayPointsAtStart != 0);
    // With the default 60 steps, 1000 / 60 is cut to 16 and less 12 gives 4.
    repeatInterval = static_cast<int32_t>(1000.0 / stepsPerSecond) - 12;
    pages = SvHeapAllocArray<PreviewPage>(static_cast<size_t>(pageCapacity));
    texts = SvHeapAllocArray<char*>(static_cast<size_t>(textCapacity));
    rootKey = new (std::nothrow) CLS_String(root != nullptr ? root : "");
    appKey = new (std::nothrow) CLS_String(app != nullptr ? app : "");
    // An early return leaves valid false and frame null. The destructor copes with whichever of
    // these members are missing.
    if (pages == nullptr || texts == nullptr || rootKey == nullptr || appKey == nullptr || wake == nullptr)
        return;
    // Set before the frame is made, so that a failure to create the window can be told from a lack
    // of memory.
    valid = true;
    frame = pv::CreateFrame(this, owner);
}

PreviewWindow::~PreviewWindow()
{
    StopAndJoin();
    // Called without the page lock: FrameDestroyed takes it on the frame's thread, and a different
    // thread that held it while sending the close message would block both.
    CloseFrame();
    // A writer still inside an export holds the page lock: wait for it.
    Lock();
    ReleaseDrawing();
    if (pages != nullptr)
        for (int32_t i = 0; i < pageCount; ++i)
            SvHeapFree(pages[i].records);
    SvHeapRelease(pages);
    if (texts != nullptr)
        for (int32_t i = 0; i < textCount; ++i)
            SvHeapFree(texts[i]);
    SvHeapRelease(texts);
    delete rootKey;
    delete appKey;
    rootKey = appKey = nullptr;
    Unlock();
    DeleteCriticalSection(&pageLock);
    DeleteCriticalSection(&textLock);
    if (wake != nullptr)
        CloseHandle(wake);
}

void PreviewWindow::CloseFrame()
{
    HWND f = frame;
    if (f == nullptr || !IsWindow(f))
        return;
    // Windows lets only the thread that created a window destroy it. From another thread the close
    // is sent, not posted, so the call waits until it has been handled.
    if (GetWindowThreadProcessId(f, nullptr) == GetCurrentThreadId())
        DestroyWindow(f);
    else
        SendMessageA(f, WM_CLOSE, 0, 1);  // lParam 1: closed by the library, whatever the data
}

bool PreviewWindow::OnFrameThread() const
{
    return frame != nullptr && GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId();
}

void PreviewWindow::SetTitle(const char* text)
{
    if (frame != nullptr)
        SetWindowTextA(frame, text != nullptr ? text : "");
}

void PreviewWindow::ApplyTable(const FRECT& table)
{
    FRECT r;
    r.SetF(Convert(table.left), Convert(table.top), Convert(table.right), Convert(table.bottom));
    pageRect = r;
    LRECT extent(r);
    if (frame == nullptr)
        return;
    // The posted message carries no rectangle; pageRect has already been stored above.
    if (OnFrameThread())
        FrameTable(extent);
    else
        PostMessageA(frame, PWM_TABLE, 0, 0);
}

// Zero or negative steps and a negative flag mean that the old value stays. Steps are cut to whole
// numbers, so 12.7 becomes 12.
void PreviewWindow::SetWriteParams(int32_t flag, float steps)
{
    if (steps > 0.0f)
        stepsPerMm = static_cast<int32_t>(steps);
    if (flag >= 0)
        writeFlag = static_cast<uint8_t>(flag != 0);
}

// The pointer holds only until NewPage grows the page array, which may move it.
PreviewPage* PreviewWindow::LastPage() { return pageCount > 0 ? &pages[pageCount - 1] : nullptr; }

bool PreviewWindow::EnsurePage()
{
    // Data without a start of data: the drawing thread must not read pages that grow.
    if ((flags.load() & PWF_DRAWING) != 0)
        StopRequest();
    if (pageCount > 0)
        return true;
    PreviewRecord* buffer = SvHeapAllocArray<PreviewRecord>(kFirstRecords);
    if (buffer == nullptr)
        return false;
    // Index 0 is within the array, which is created with room for ten pages. currentPage counts
    // from 1.
    pages[0] = PreviewPage{buffer, 0, 0, kFirstRecords, FRECT(), FRECT()};
    pageCount = 1;
    currentPage = 1;
    return true;
}

// Room for `more` records: the buffer grows by the larger of 500 records and half of it.
bool PreviewWindow::Reserve(PreviewPage& page, int32_t more)
{
    int64_t need = static_cast<int64_t>(page.count) + more;
    if (need <= page.capacity)
        return true;
    // A full first buffer of 1000 records grows to 1500 and then to 2250. The sums are 64-bit so
    // that they cannot wrap before the size limit below is tested.
    int64_t grown = page.capacity + std::max<int64_t>(500, page.capacity / 2);
    if (grown < need)
        grown = need + 500;
    if (grown > INT32_MAX / static_cast<int64_t>(sizeof(PreviewRecord)))
        return false;
    // The result goes into its own variable, so a failure does not lose the page's old pointer.
    // Success may move the buffer: addresses of records must be taken after this call.
    void* p = SvHeapRealloc(page.records, static_cast<size_t>(grown) * sizeof(PreviewRecord));
    if (p == nullptr)
        return false;
    page.records = static_cast<PreviewRecord*>(p);
    page.capacity = static_cast<int32_t>(grown);
    return true;
}

// Needs room from an earlier Reserve, as it does not check. The y axis points up here: top takes
// the larger value and bottom the smaller.
void PreviewWindow::Append(PreviewPage& page, const PreviewRecord& r)
{
    page.records[page.count++] = r;
    page.bounds.left = std::min(page.bounds.left, r.x);
    page.bounds.right = std::max(page.bounds.right, r.x);
    page.bounds.top = std::max(page.bounds.top, r.y);
    page.bounds.bottom = std::min(page.bounds.bottom, r.y);
}

PreviewRecord PreviewWindow::Make(float x, float y, int32_t kind, int32_t pen, int32_t text) const
{
    PreviewRecord r;
    r.x = x;
    r.y = y;
    r.layer = LayerOf(pen);
    r.kind = kind;
    r.pen = pen;
    r.text = text;
    // Inverted: the record's flag is 1 when writeFlag is 0.
    r.flag = static_cast<uint8_t>(writeFlag == 0);
    return r;
}

void PreviewWindow::DrawNow(const PreviewRecord* records, int32_t n)
{
    HWND v = viewWindow;
    // A view nobody can see gets nothing drawn: the records alone are kept.
    if (v == nullptr || view == nullptr || n <= 0 || !IsWindowVisible(v))
        return;
    // One context of the view for the whole stream: taking one per point costs more than the
    // drawing itself.
    if (drawDC == nullptr) {
        drawDC = GetDC(v);
        if (drawDC == nullptr)
            return;
    }
    HDC dc = drawDC;
    // The context keeps its mapping; it is set again only when the view has moved or zoomed
    // (setting it costs far more than a line).
    LRECT world = view->GetWorldRect();
    RECT device = view->GetDeviceRect();
    // A divisor of 0 means that the context has not been mapped yet, which is also the state
    // ReleaseDrawing leaves behind.
    if (drawDivisor == 0 || world != drawWorld || !EqualRect(&device, &drawDevice) || view->GetScale() != drawScale) {
        drawDivisor = static_cast<int>(view->MapDC(dc));
        drawWorld = world;
        drawDevice = device;
        drawScale = view->GetScale();
    }
    // Positions are divided by the same divisor that MapDC returned, so with 4 a coordinate of
    // 1000 becomes 250. Values below 1 are raised to 1 to avoid a division by zero.
    int d = drawDivisor < 1 ? 1 : drawDivisor;
    // Starts where the previous record ended, so callers must update lastX and lastY after
    // drawing, not before.
    MoveToEx(dc, static_cast<int>(lastX) / d, static_cast<int>(lastY) / d, nullptr);
    for (int32_t i = 0; i < n; ++i) {
        const PreviewRecord& r = records[i];
        // Keeps the index within the 32 pens: layer 33 uses pen 1. Pens are made at first use and
        // kept until ReleaseDrawing.
        int32_t layer = r.layer & 31;
        if (layerPens[layer] == nullptr)
            layerPens[layer] = CreatePen(PS_SOLID, penWidth, colours[layer]);
        SelectObject(dc, layerPens[layer] != nullptr ? layerPens[layer] : GetStockObject(BLACK_PEN));
        int x = KUKSaturate(r.x) / d, y = KUKSaturate(r.y) / d;
        if (r.kind == PR_LINE || r.kind == PR_TEXT_LINE)
            LineTo(dc, x, y);
        else
            MoveToEx(dc, x, y, nullptr);
    }
}

void PreviewWindow::ReleaseDrawing()
{
    // Needs viewWindow, so it must run before that member is cleared. The pens follow afterwards
    // because GDI objects must not be deleted while they are selected into a context.
    if (drawDC != nullptr && viewWindow != nullptr)
        ReleaseDC(viewWindow, drawDC);
    drawDC = nullptr;
    drawDivisor = 0;
    for (HPEN& p : layerPens) {
        if (p != nullptr)
            DeleteObject(p);
        p = nullptr;
    }
}

bool PreviewWindow::AddPoint(float x, float y, bool penDown, int32_t pen)
{
    if (!EnsurePage())
        return false;
    PreviewPage& page = *LastPage();
    if (!Reserve(page, 1))
        return false;
    PreviewRecord r = Make(Convert(x), Convert(y), penDown ? PR_LINE : PR_MOVE, pen, -1);
    Append(page, r);
    DrawNow(&r, 1);
    lastX = r.x;
    lastY = r.y;
    return true;
}

bool PreviewWindow::AddText(float x, float y, const char* text, int16_t dirX, int16_t dirY, float heightMm,
                            int32_t pen)
{
    if (text == nullptr)
        text = "";
    if (!EnsurePage())
        return false;
    // Grows while one entry is still free: with room for 20, the text that finds 19 stored makes
    // it 40.
    if (textCapacity <= textCount + 1) {
        void* p = SvHeapRealloc(texts, static_cast<size_t>(textCapacity + kTextStep) * sizeof(char*));
        if (p == nullptr)
            return false;
        texts = static_cast<char**>(p);
        textCapacity += kTextStep;
    }
    DRV_VectText stroker;
    std::vector<tagAPOINT> points;
    int room = stroker.GetTextLength(text);
    float ax = Convert(x), ay = Convert(y);
    int n = 0;
    if (room > 0) {
        points.resize(static_cast<size_t>(room));
        // The height is cut to a whole number after scaling, so 10 becomes 393.
        n = stroker.MakeStrokesF(ax, ay, dirX, dirY, text, static_cast<uint32_t>(heightMm * 39.37f), 0, points.data(),
                                 static_cast<uint16_t>(pen));
        // Keeps the count between 0 and the size of the point buffer, so the loop below cannot
        // read past it.
        n = std::max(0, std::min(n, room));
    }
    PreviewPage& page = *LastPage();
    // One record more than the strokes, for the starting move. This and the copy of the text are
    // the last steps that can fail, and they come before the first Append, so a failure leaves no
    // partial text in the page.
    if (!Reserve(page, n + 1))
        return false;
    char* copy = SvHeapStrDup(text);
    if (copy == nullptr)
        return false;
    int32_t index = textCount;
    texts[textCount++] = copy;
    int32_t first = page.count;
    // The start and every stroke carry the same index into texts, which links the drawn lines to
    // their string.
    Append(page, Make(ax, ay, PR_TEXT_MOVE, pen, index));
    for (int i = 0; i < n; ++i)
        Append(page, Make(points[i].x, points[i].y, points[i].atr.IsPen() ? PR_TEXT_LINE : PR_TEXT_MOVE, pen, index));
    DrawNow(&page.records[first], page.count - first);
    lastX = page.records[page.count - 1].x;
    lastY = page.records[page.count - 1].y;
    return true;
}

bool PreviewWindow::AddArc(float bx, float by, float cx, float cy, float ex, float ey, bool direction, bool penDown,
                           int32_t pen)
{
    if (!EnsurePage())
        return false;
    PreviewPage& page = *LastPage();
    // An arc takes four records in a fixed order: begin, centre, end and direction. Nothing is
    // drawn here, but the position moves to the arc's end so that a following line starts there.
    if (!Reserve(page, 4))
        return false;
    int32_t kind = penDown ? PR_ARC_LINE : PR_ARC_MOVE;
    Append(page, Make(Convert(bx), Convert(by), kind, pen, -1));
    Append(page, Make(Convert(cx), Convert(cy), kind, pen, -1));
    Append(page, Make(Convert(ex), Convert(ey), kind, pen, -1));
    // The direction record is not a point: its values stay out of the bounds.
    PreviewRecord d = Make(0.0f, direction ? 1.0f : 0.0f, PR_ARC_DIRECTION, pen, -1);
    page.records[page.count++] = d;
    lastX = Convert(ex);
    lastY = Convert(ey);
    return true;
}

void PreviewWindow::ClosePage(PreviewPage& page)
{
    // Cuts the buffer to what is used plus one, so 120 records leave room for 121 and an empty
    // page still asks for a nonzero size. If that fails, the larger buffer simply stays.
    void* p = SvHeapRealloc(page.records, static_cast<size_t>(page.count + 1) * sizeof(PreviewRecord));
    if (p != nullptr) {
        page.records = static_cast<PreviewRecord*>(p);
        page.capacity = page.count + 1;
    }
    page.rect = pageRect;
    if (frame == nullptr)
        return;
    if (OnFrameThread())
        FramePageClosed(LRECT(page.bounds));
    else
        PostMessageA(frame, PWM_PAGECLOSED, static_cast<WPARAM>(pageCount), 0);
}

bool PreviewWindow::NewPage()
{
    if ((flags.load() & PWF_DRAWING) != 0)
        StopRequest();
    if (pageCount >= pageCapacity) {
        void* p = SvHeapRealloc(pages, static_cast<size_t>(pageCapacity + kPageStep) * sizeof(PreviewPage));
        if (p == nullptr)
            return false;
        pages = static_cast<PreviewPage*>(p);
        pageCapacity += kPageStep;
    }
    // Obtained before the last page is closed, so running out of memory leaves that page open and
    // unchanged.
    PreviewRecord* buffer = SvHeapAllocArray<PreviewRecord>(kFirstRecords);
    if (buffer == nullptr)
        return false;
    if (PreviewPage* last = LastPage())
        ClosePage(*last);
    pages[pageCount] = PreviewPage{buffer, 0, 0, kFirstRecords, FRECT(), FRECT()};
    ++pageCount;
    currentPage = 1;
    return true;
}

void PreviewWindow::StartData()
{
    if (frame == nullptr)
        return;
    // Stops drawing before the writing flag is set. No page is made here; the first record does
    // that through EnsurePage.
    StopRequest();
    flags.fetch_or(PWF_WRITING);
    if (OnFrameThread())
        FrameStartData();
    else
        PostMessageA(frame, PWM_STARTDATA, 0, 0);
}

void PreviewWindow::EndData()
{
    // Set even when there is no frame or no page, since the data are finished either way.
    dataComplete = 1;
    ReleaseDrawing();
    if (frame == nullptr || pageCount == 0)
        return;
    flags.fetch_and(~PWF_WRITING);
    StopRequest();
    // Comes before the end-of-data step. Posted messages keep their order, so the frame deals with
    // the closed page before it reports the end.
    ClosePage(*LastPage());
    if (OnFrameThread())
        FrameEndData();
    else
        PostMessageA(frame, PWM_ENDDATA, 0, 0);
}

// ---- the frame side (on the window's thread) ------------------------------------------------------

// The system menu's Close stays enabled while data arrive: the operator's close asks first.
void PreviewWindow::FrameStartData()
{
    if (frame == nullptr)
        return;
    pv::SetStatusMessage(this, 503);
    pv::UpdateToolbar(this);
}

void PreviewWindow::FrameEndData()
{
    if (frame == nullptr)
        return;
    pv::RefreshStatusTexts(this);
    pv::UpdateToolbar(this);
    pv::SetStatusMessage(this, 504);
    // RDW_UPDATENOW has the view painted before this call returns, and thus before the frame is
    // brought to the front.
    if (viewWindow != nullptr)
        RedrawWindow(viewWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME | RDW_UPDATENOW);
    SetForegroundWindow(frame);
}

void PreviewWindow::FramePageClosed(LRECT bounds)
{
    // The extent becomes the bounds of the records on the page, replacing the table rectangle that
    // FrameTable may have set.
    if (view != nullptr)
        view->SetExtent(bounds.left, bounds.top, bounds.right, bounds.bottom, 0, 0, 1);
    pv::RefreshStatusTexts(this);
    pv::UpdateToolbar(this);
    // The first view is the whole page, as its pressed button says.
    if (frame != nullptr)
        SendMessageA(frame, WM_COMMAND, 2015, 0);
}

void PreviewWindow::FrameTable(LRECT extent)
{
    if (view != nullptr)
        view->SetExtent(extent.left, extent.top, extent.right, extent.bottom, 0, 0, 1);
}

void PreviewWindow::FrameDestroyed()
{
    StopAndJoin();  // the thread draws into the view
    // Taken only after the drawing thread has ended: joining a thread that waits for this lock
    // would never finish.
    Lock();
    ReleaseDrawing();
    // The pages and texts outlive the frame. Clearing the three pointers makes DrawNow return
    // early and lets the handle table see that the window is gone.
    delete view;
    view = nullptr;
    viewWindow = nullptr;
    frame = nullptr;
    Unlock();
}
