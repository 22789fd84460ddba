/*
 * Runs a magnifier: a frame window with a view inside it, whose picture is painted by the owner
 * through a callback. Create makes the frame, and the WM_CREATE it triggers builds the view
 * object, the view window and the system menu, so calls that need the view work only after Create.
 * Menu commands arrive in OnSysCommand, change the zoom or start measuring, and are reported to
 * the owner through Notify. Mouse events come from the view through MouseCallback, which first
 * drives the measuring and then passes them on. The measuring state m_measure is 0 when off, 1
 * when armed and 2 while a line is drawn.
 */
#include "runtime/win/DSP_Magnify.h"
#include "common/CLS_Language.h"
#include "runtime/Log.h"
#include "common/MTH_Units.h"
#include "runtime/win/MagKUK.h"
#include "common/ModulePath.h"
#include "common/WinProc.h"
#include <windowsx.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Both classes must be registered before Create runs, since CreateWindowExA looks them up by these
// names.
const char kFrameClass[] = "YRN_DSP_Magnify";
const char kViewClass[] = "MagnifyKukuc";
// Factors offered in the menu; each becomes the command 1000 + factor, which OnSysCommand turns
// back.
const int kZoomFactors[] = {1, 2, 4, 7, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100};

// The copy comes from malloc, so it must be released with free. A null title becomes an empty
// string, and null comes back only when memory runs out, which MeasureEnd allows for.
char* CopyTitle(const char* title)
{
    if (title == nullptr)
        title = "";
    size_t n = strlen(title) + 1;
    char* copy = static_cast<char*>(malloc(n));
    if (copy != nullptr)
        memcpy(copy, title, n);
    return copy;
}

}  // namespace

DSP_Magnify::DSP_Magnify()
    : m_frame(nullptr),
      m_parent(nullptr),
      m_view(nullptr),
      m_instance(nullptr),
      m_kukuc(nullptr),
      m_paint(nullptr),
      m_notify(nullptr),
      m_user(0),
      m_workArea(),
      m_zoom(1),
      m_distanceFactor(1.0f),
      m_measure(0),
      m_measureStart(),
      m_measureEnd(),
      m_size1(),
      m_size2(),
      m_position(),
      m_title(nullptr),
      m_shown(0)
{
}

// Makes no window yet; Create, CreateChild or CreatePopup has to follow.
DSP_Magnify::DSP_Magnify(HINSTANCE instance, MagnifyPaintFn paint, MagnifyNotifyFn notify, LONG_PTR userValue,
                         float distanceFactor, HWND parent)
    : DSP_Magnify()
{
    m_instance = instance;
    m_paint = paint;
    m_notify = notify;
    m_user = userValue;
    m_distanceFactor = distanceFactor;
    m_parent = parent;
}

DSP_Magnify::DSP_Magnify(HINSTANCE instance, MagnifyPaintFn paint, MagnifyNotifyFn notify, LONG_PTR userValue,
                         float distanceFactor, HWND parent, const char* title, int child)
    : DSP_Magnify(instance, paint, notify, userValue, distanceFactor, parent)
{
    // A constructor cannot return the result of Create, so a failure shows only in m_frame staying
    // null.
    if (child)
        CreateChild(title, parent);
    else
        CreatePopup(title, parent);
}

// The windows go before m_kukuc, because the view window was created with that object and may
// still use it while it is being destroyed.
DSP_Magnify::~DSP_Magnify()
{
    if (m_frame != nullptr && IsWindow(m_frame))
        DestroyWindow(m_frame);
    m_frame = nullptr;
    delete m_kukuc;
    free(m_title);
}

// May be called again: the old frame, view object and title are released first, in the same order
// as in the destructor. On failure it returns 0, with the parent and title already replaced. The
// new frame is hidden until Show is called.
int DSP_Magnify::Create(const char* title, HWND parent, DWORD kind)
{
    if (m_frame != nullptr) {
        if (IsWindow(m_frame))
            DestroyWindow(m_frame);
        m_frame = nullptr;
    }
    delete m_kukuc;
    m_kukuc = nullptr;
    m_view = nullptr;
    m_parent = parent;
    free(m_title);
    m_title = CopyTitle(title);
    // The frame class belongs to this library, so the frame is always made with its instance
    // (a pop-up made with the owner's instance would not find the class).
    HWND frame = CreateWindowExA(0, kFrameClass, title,
                                 kind | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 10,
                                 10, 240, 200, parent, nullptr, GetOwnModule(), this);
    if (frame == nullptr)
        return 0;
    // OnCreate has already set this during CreateWindowExA, so the view and the menu exist by now.
    m_frame = frame;
    m_size1[0] = m_size2[0] = 240;
    m_size1[1] = m_size2[1] = 200;
    return 1;
}

int DSP_Magnify::CreateChild(const char* title, HWND parent) { return Create(title, parent, WS_CHILD); }
int DSP_Magnify::CreatePopup(const char* title, HWND parent) { return Create(title, parent, WS_POPUP); }

HINSTANCE DSP_Magnify::SetInstance(HINSTANCE instance)
{
    HINSTANCE previous = m_instance;
    m_instance = instance;
    return previous;
}

// The wish is remembered even without a frame, and SetPosition and SetSize use it to keep the
// visibility as it was.
void DSP_Magnify::Show()
{
    if (m_frame != nullptr)
        ShowWindow(m_frame, SW_SHOW);
    m_shown = 1;
}

void DSP_Magnify::Hide()
{
    if (m_frame != nullptr)
        ShowWindow(m_frame, SW_HIDE);
    m_shown = 0;
}

// Coordinates below 1 are refused with 0. The frame keeps its size: a rectangle 10, 10, 250, 210
// moved to 100, 50 is shifted by 90 and 40 and ends as 100, 50, 340, 250.
int DSP_Magnify::SetPosition(int x, int y)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (x < 1 || y < 1 || m_frame == nullptr || !GetWindowPlacement(m_frame, &wp))
        return 0;
    OffsetRect(&wp.rcNormalPosition, x - wp.rcNormalPosition.left, y - wp.rcNormalPosition.top);
    // GetWindowPlacement does not report a hidden window as hidden, so writing its value back
    // would make the frame appear.
    wp.showCmd = m_shown ? SW_SHOW : SW_HIDE;
    SetWindowPlacement(m_frame, &wp);
    return 1;
}

// Reads the window afresh in screen coordinates; without a frame the result is 0, 0.
POINT DSP_Magnify::GetPosition()
{
    RECT r = {};
    if (m_frame != nullptr)
        GetWindowRect(m_frame, &r);
    m_position.x = r.left;
    m_position.y = r.top;
    return m_position;
}

// The first two numbers go to m_size2 and the next two to m_size1, where 0 or less keeps the
// stored value. The frame is resized only when width and height are both at least 1, and the
// answer is 1 even if it was not.
int DSP_Magnify::SetSize(int a, int b, int c, int d, int width, int height)
{
    if (a > 0)
        m_size2[0] = a;
    if (b > 0)
        m_size2[1] = b;
    if (c > 0)
        m_size1[0] = c;
    if (d > 0)
        m_size1[1] = d;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (width >= 1 && height >= 1 && m_frame != nullptr && GetWindowPlacement(m_frame, &wp)) {
        wp.rcNormalPosition.right = wp.rcNormalPosition.left + width;
        wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + height;
        wp.showCmd = m_shown ? SW_SHOW : SW_HIDE;
        SetWindowPlacement(m_frame, &wp);
    }
    return 1;
}

int DSP_Magnify::GetSize(int& a, int& b, int& c, int& d, int& width, int& height)
{
    a = m_size2[0];
    b = m_size2[1];
    c = m_size1[0];
    d = m_size1[1];
    RECT r = {};
    if (m_frame != nullptr)
        GetWindowRect(m_frame, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    return 1;
}

void DSP_Magnify::Redraw()
{
    // The frame has WS_CLIPCHILDREN, so invalidating it leaves the view untouched; the view needs
    // its own call.
    if (m_frame != nullptr)
        InvalidateRect(m_frame, nullptr, TRUE);
    if (m_view != nullptr)
        InvalidateRect(m_view, nullptr, TRUE);
}

int DSP_Magnify::SetCallBack(MagnifyPaintFn paint, MagnifyNotifyFn notify, LONG_PTR userValue)
{
    m_paint = paint;
    m_notify = notify;
    m_user = userValue;
    return 1;
}

int DSP_Magnify::Paint(HDC dc, LRECT worldRect, unsigned int flags)
{
    return m_paint != nullptr ? m_paint(dc, worldRect, flags, m_user) : 0;
}

// Passes an event to the owner, or returns 0 when there is no callback or a mouse event has no
// record. Mouse records are copied whole, so their code is the window message, not MAGNIFY_MOUSE;
// other events are built from code and value.
int DSP_Magnify::Notify(int code, int value, MagnifyNS* record)
{
    if (m_notify == nullptr)
        return 0;
    MagnifyNS ns = {};
    if (code == MAGNIFY_MOUSE) {
        if (record == nullptr)
            return 0;
        ns = *record;
    } else {
        ns.value = value;
        ns.code = code;
        if (code == MAGNIFY_ZOOM)
            ns.pointer = record;  // for code 2 the place where the owner writes its view
    }
    // Must come after the copy: a record from MouseCallback carries this magnifier's own address
    // here, and the owner expects the value it registered.
    ns.userValue = m_user;
    m_notify(&ns);
    return 1;
}

// The size must be at least 2 and smaller than the zoomed width less 2. A work area from 0 to 400
// at zoom 4 gives 400 / 4 - 2 = 98, so 97 is the largest size accepted.
int DSP_Magnify::PainPoint(HDC dc, int type, int size, float x, float y)
{
    int z = m_zoom > 0 ? m_zoom : 1;
    if (type < 1 || type > 4 || size < 2 || size >= m_workArea.right / z - m_workArea.left / z - 2 ||
        m_kukuc == nullptr)
        return 0;
    // The mark is sized in pixels: drawn one to one whatever the context's mapping.
    m_kukuc->SetPointStyle(type, size / 2);
    m_kukuc->PrepareDC(dc);
    m_kukuc->DrawPointMark(dc, static_cast<int>(x), static_cast<int>(y));
    m_kukuc->RestoreDC(dc);
    return 1;
}

// Refused before Create, as there is no view object to take the extent. The menu is rebuilt
// because the largest zoom, and with it the greyed factors, depends on the area.
int DSP_Magnify::SetWorkArea(LRECT area)
{
    if (m_kukuc == nullptr)
        return 0;
    m_workArea = area;
    m_kukuc->SetExtent(area.left, area.top, area.right, area.bottom, 0, 0, 0);
    if (m_frame != nullptr)
        BuildSystemMenu();
    return 1;
}

// The casts cut towards zero: 10.9 becomes 10 and -10.9 becomes -10.
int DSP_Magnify::SetWorkArea(float left, float top, float right, float bottom)
{
    return SetWorkArea(LRECT(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                             static_cast<int32_t>(bottom)));
}

int DSP_Magnify::Zoom(int factor)
{
    if (m_kukuc != nullptr) {
        if (factor > 1) {
            // Each edge is divided by itself, so the visible part shrinks towards the world
            // origin, not the centre: 0, 400, 400, 0 at factor 4 becomes 0, 100, 100, 0.
            LRECT r(m_workArea.left / factor, m_workArea.top / factor, m_workArea.right / factor,
                    m_workArea.bottom / factor);
            m_kukuc->Zoom(6, reinterpret_cast<LONG_PTR>(&r));
            m_zoom = factor;
        } else {
            m_kukuc->Zoom(1, 0);
        }
    } else if (factor > 1) {
        // Without a view the factor is only remembered.
        m_zoom = factor;
    }
    if (m_frame != nullptr)
        BuildSystemMenu();
    return 1;
}

// Derived from the shorter side, with abs because top may be larger than bottom. A side of 800
// gives 800, 5000 gives 500 and 400000 gives 4000. The menu and the zoom dialog both take their
// limit from here.
int DSP_Magnify::GetMaxZoom() const
{
    int w = std::abs(m_workArea.right - m_workArea.left);
    int h = std::abs(m_workArea.top - m_workArea.bottom);
    int m = w < h ? w : h;
    if (m >= 10001)
        return m / 100;
    if (m > 1000)
        return m / 10;
    return m;
}

int DSP_Magnify::ZoomIncrement()
{
    // This limit is separate from GetMaxZoom. The division comes first and drops the remainder: a
    // right edge of 400 allows up to 300, one of 103 up to 75.
    if (m_zoom + 1 > (m_workArea.right / 4) * 3)
        return 0;
    return Zoom(m_zoom + 1);
}

int DSP_Magnify::ZoomDecrement()
{
    if (m_zoom - 1 < 0)
        return 0;
    return Zoom(m_zoom - 1);
}

// Takes the smaller ratio of the two client areas and drops the fraction: 1200 x 600 against a
// view of 240 x 160 gives 5 and 3.75, so Zoom(3). An empty view is refused, which also avoids
// dividing by zero.
int DSP_Magnify::ZoomOneSync(HWND window)
{
    RECT outer = {}, own = {};
    if (window == nullptr || m_view == nullptr || !GetClientRect(window, &outer) || !GetClientRect(m_view, &own) ||
        own.right <= 0 || own.bottom <= 0)
        return 0;
    float rx = static_cast<float>(outer.right) / static_cast<float>(own.right);
    float ry = static_cast<float>(outer.bottom) / static_cast<float>(own.bottom);
    return Zoom(static_cast<int>(rx < ry ? rx : ry));
}

int DSP_Magnify::Move(float x, float y)
{
    if (m_kukuc == nullptr)
        return 1;
    LRECT r = m_kukuc->GetWorldRect();
    tagLPOINT c = r.Center();
    // Move takes a shift, not a target: bringing the centre from 100, 100 to 150, 80 moves the
    // rectangle by 50 and -20.
    r.Move(static_cast<int32_t>(x - c.x), static_cast<int32_t>(y - c.y));
    m_kukuc->SetWorldRect(r);
    m_kukuc->InvalidateWorldRect(nullptr, TRUE);
    return 1;
}

int DSP_Magnify::MoveIncrement(float dx, float dy)
{
    if (m_kukuc == nullptr)
        return 1;
    LRECT r = m_kukuc->GetWorldRect();
    // Fractions are dropped, so a step smaller than one world unit moves nothing.
    r.Move(static_cast<int32_t>(dx), static_cast<int32_t>(dy));
    m_kukuc->SetWorldRect(r);
    m_kukuc->InvalidateWorldRect(nullptr, TRUE);
    return 1;
}

// Arms the measuring; the line starts with the next left press in the view. The cursor is put in
// the middle of the view because passing over the frame's border or caption ends the measuring
// again.
int DSP_Magnify::Measuration()
{
    if (m_view != nullptr) {
        RECT r;
        GetClientRect(m_view, &r);
        POINT p = {r.right / 2, r.bottom / 2};
        ClientToScreen(m_view, &p);
        SetCursorPos(p.x, p.y);
    }
    m_measure = 1;
    Notify(MAGNIFY_MEASURE, 1, nullptr);
    return 1;
}

// ---- system menu --------------------------------------------------------------------------------

void DSP_Magnify::BuildSystemMenu()
{
    // With FALSE this returns the frame's own copy of the menu, the same one at each call, so
    // earlier entries must be removed before new ones are appended.
    HMENU menu = GetSystemMenu(m_frame, FALSE);
    if (menu == nullptr)
        return;
    // Deletes at position 0 because the rest move up each time. Nine entries are appended below,
    // so 21 rounds are enough, and calls on an empty menu merely fail. DeleteMenu also destroys
    // the old submenu of factors.
    for (int i = 0; i < 21; ++i)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    std::string zoom = LangText(3, "Zoom");
    AppendMenuA(menu, MF_STRING, SC_MOVE, LangText(2, "&Move").c_str());
    AppendMenuA(menu, MF_STRING, SC_SIZE, LangText(6, "&Size").c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    HMENU factors = CreatePopupMenu();
    int max = GetMaxZoom();
    for (int f : kZoomFactors) {
        char item[128];
        snprintf(item, sizeof item, "%s &%dx", zoom.c_str(), f);
        UINT flags = MF_STRING;
        // Factors below 10 stay enabled whatever the limit; with a limit of 50, the entries 60 to
        // 100 are greyed.
        if (f >= 10 && f > max)
            flags |= MF_GRAYED | MF_DISABLED;
        AppendMenuA(factors, flags, static_cast<UINT_PTR>(1000 + f), item);
    }
    char popup[128];
    snprintf(popup, sizeof popup, "&%s", zoom.c_str());
    // The submenu now belongs to the system menu and must not be destroyed separately.
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(factors), popup);
    AppendMenuA(menu, MF_STRING, MAGNIFY_CMD_ZOOM_INPUT, LangText(4, "Zoom &Input").c_str());
    AppendMenuA(menu, MF_STRING, MAGNIFY_CMD_RESET_ZOOM, LangText(8, "&Reset zoom").c_str());
    AppendMenuA(menu, MF_STRING, MAGNIFY_CMD_MEASURE, LangText(5, "Measure").c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, MAGNIFY_CMD_HIDE, LangText(7, "&Hide").c_str());
}

// ---- zoom dialog --------------------------------------------------------------------------------

namespace {

// The zoom dialog; the magnifier that opened it is its owner, held here for the dialog's life.
class ZoomDialog : public sv::DialogObject {
public:
    explicit ZoomDialog(const DSP_Magnify& owner) : m_owner(owner) {}

protected:
    BOOL OnInit() override
    {
        SetDlgItemInt(Hwnd(), IDC_MAGNIFY_FACTOR, static_cast<UINT>(m_owner.GetZoom()), FALSE);
        SetDlgItemInt(Hwnd(), IDC_MAGNIFY_MIN, 1, FALSE);
        SetDlgItemInt(Hwnd(), IDC_MAGNIFY_MAX, static_cast<UINT>(m_owner.GetMaxZoom()), FALSE);
        return TRUE;
    }
    // OK ends with the factor typed in, when it is a number no larger than the magnifier's most;
    // otherwise it beeps and the dialog stays. Cancel ends with 0.
    void OnOk() override
    {
        BOOL ok = FALSE;
        // Read as unsigned, so an empty field, letters or a minus sign clear ok. A typed 0 passes
        // the test below and ends the dialog with the same result as Cancel.
        UINT value = GetDlgItemInt(Hwnd(), IDC_MAGNIFY_FACTOR, &ok, FALSE);
        if (!ok) {
            MessageBeep(MB_ICONEXCLAMATION);
        } else if (value <= static_cast<UINT>(m_owner.GetMaxZoom())) {
            EndDialog(Hwnd(), static_cast<INT_PTR>(value));
        } else {
            MessageBeep(0xFFFFFFFF);
            MessageBeep(MB_ICONEXCLAMATION);
        }
    }

private:
    const DSP_Magnify& m_owner;
};

}  // namespace

// The dialog procedure of "MagnifyZoomFact": the ZoomDialog object that the magnifier hands in
// as the dialog's parameter answers its messages.
INT_PTR CALLBACK _YRNMagnifyZoomProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return sv::DialogObject::Proc(dialog, message, wParam, lParam);
}

// The zoom dialog from the resources of the library's language (its own ones when the language
// library has none).
INT_PTR DSP_Magnify::ShowZoomDialog()
{
    // Lives on the stack, so the call below must not return before the dialog has ended.
    ZoomDialog dialog(*this);
    return LangDialogBoxParam("MagnifyZoomFact", m_frame, _YRNMagnifyZoomProc, reinterpret_cast<LPARAM>(&dialog));
}

// ---- measurement --------------------------------------------------------------------------------

void DSP_Magnify::DrawMeasure(HDC dc)
{
    // With this mode a black pen inverts the pixels, so drawing the same figure twice restores the
    // picture. Erasing therefore needs exactly the start and end points used for drawing.
    int old = SetROP2(dc, R2_NOTXORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ previous = SelectObject(dc, pen);
    int sx = m_measureStart.x, sy = m_measureStart.y, ex = m_measureEnd.x, ey = m_measureEnd.y;
    MoveToEx(dc, sx, sy, nullptr);
    LineTo(dc, ex, ey);
    double dx = ex - sx, dy = ey - sy;
    // The two barbs lie a quarter of the length back from the tip and 7 percent to either side.
    // From 0, 0 to 100, 0 they are at 75, 7 and 75, -7.
    POINT head[3] = {
        {ex - static_cast<int>(0.25 * dx + 0.07 * dy), ey - static_cast<int>(0.25 * dy - 0.07 * dx)},
        {ex, ey},
        {ex - static_cast<int>(0.25 * dx - 0.07 * dy), ey - static_cast<int>(0.25 * dy + 0.07 * dx)},
    };
    Polyline(dc, head, 3);
    RECT client = {};
    GetClientRect(m_view, &client);
    // Cross hairs through the end point, over the whole client area.
    MoveToEx(dc, 0, ey, nullptr);
    LineTo(dc, client.right, ey);
    MoveToEx(dc, ex, 0, nullptr);
    LineTo(dc, ex, client.bottom);
    // The pen has to be out of the device context before it can be deleted.
    SelectObject(dc, previous);
    DeleteObject(pen);
    SetROP2(dc, old);
}

void DSP_Magnify::MeasureStart(int x, int y)
{
    m_measure = 2;
    // Start and end coincide at first; drawing at once gives MeasureMove a figure to erase.
    m_measureStart.x = m_measureEnd.x = x;
    m_measureStart.y = m_measureEnd.y = y;
    if (HDC dc = GetDC(m_view)) {
        DrawMeasure(dc);
        ReleaseDC(m_view, dc);
    }
}

void DSP_Magnify::MeasureMove(int x, int y)
{
    HDC dc = GetDC(m_view);
    if (dc != nullptr)
        DrawMeasure(dc);
    // The end point may change only here, between the call that erases the old figure and the one
    // that draws the new.
    m_measureEnd.x = x;
    m_measureEnd.y = y;
    if (m_kukuc != nullptr) {
        float wx1 = static_cast<float>(m_kukuc->DevToWorldX(m_measureStart.x));
        float wy1 = static_cast<float>(m_kukuc->DevToWorldY(m_measureStart.y));
        float wx2 = static_cast<float>(m_kukuc->DevToWorldX(x));
        float wy2 = static_cast<float>(m_kukuc->DevToWorldY(y));
        double d = std::hypot(wx1 - wx2, wy1 - wy2);
        char number[64];
        // World distance times the factor must give millimetres, as the title names that unit.
        // Points 300 and 400 units apart are 500 from each other, which a factor of 0.01 shows as
        // 5.0000.
        snprintf(number, sizeof number, "%.4f", d * m_distanceFactor);
        const std::string title =
            LangText(1, "Distance") + " " + number + " " + MTH_Units::GetShortName(MTH_Units::MM);
        SetWindowTextA(m_frame, title.c_str());
    }
    if (dc != nullptr) {
        DrawMeasure(dc);
        ReleaseDC(m_view, dc);
    }
}

void DSP_Magnify::MeasureEnd()
{
    // OnMessage calls this for each mouse move over the frame's border or caption, so without this
    // test the owner would be notified every time.
    if (m_measure == 0)
        return;
    // In state 1 nothing has been drawn yet, and drawing now would leave a figure behind.
    if (m_measure == 2) {
        if (HDC dc = GetDC(m_view)) {
            DrawMeasure(dc);
            ReleaseDC(m_view, dc);
        }
    }
    m_measure = 0;
    SetWindowTextA(m_frame, m_title != nullptr ? m_title : "");
    Notify(MAGNIFY_MEASURE, 0, nullptr);
}

// Static, so it finds its magnifier through the user value that OnCreate gave to the view object.
// The measuring is updated before the owner hears of the event.
int DSP_Magnify::MouseCallback(KUKUCMouseNS* view)
{
    DSP_Magnify* self = reinterpret_cast<DSP_Magnify*>(view->userValue);
    if (self == nullptr)
        return 0;
    MagnifyNS ns = {};
    MagnifyNS* record = &ns;
    ns.value = static_cast<int32_t>(view->flags);
    ns.code = static_cast<int32_t>(view->message);
    // The owner gets whole world units; any fraction is cut off.
    ns.pointX = static_cast<int32_t>(view->worldX);
    ns.pointY = static_cast<int32_t>(view->worldY);
    ns.deviceX = view->x;
    ns.deviceY = view->y;
    ns.pointer = view->start;
    ns.keyState = view->wParam;
    ns.userValue = view->userValue;
    switch (record->code) {
    case WM_MOUSEMOVE:
        if (self->m_measure == 2)
            self->MeasureMove(record->deviceX, record->deviceY);
        break;
    case WM_LBUTTONDOWN:
        if (self->m_measure == 1 || self->m_measure == 2)
            self->MeasureStart(record->deviceX, record->deviceY);
        break;
    case WM_LBUTTONUP:
        if (self->m_measure == 1 || self->m_measure == 2)
            self->MeasureEnd();
        break;
    default:
        break;
    }
    self->Notify(MAGNIFY_MOUSE, 0, record);
    return 1;
}

int __YRNKukucPaintCallback(HDC dc, LRECT, unsigned int flags, LONG_PTR owner)
{
    DSP_Magnify* self = reinterpret_cast<DSP_Magnify*>(owner);
    // Hands on the view's current world rectangle; the rectangle passed to this callback is not
    // used.
    if (self != nullptr && self->m_kukuc != nullptr)
        self->Paint(dc, self->m_kukuc->GetWorldRect(), flags);
    return 1;
}

// ---- frame window -------------------------------------------------------------------------------

LRESULT DSP_Magnify::OnSysCommand(WPARAM command, LPARAM lParam)
{
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing.
    if ((command & 0xFFF0) == SC_CLOSE)
        return 0;  // the magnifier is hidden, never closed
    if (command == MAGNIFY_CMD_HIDE) {
        Hide();
        Notify(MAGNIFY_HIDDEN, 0, nullptr);
    } else if (command > 1000 && command <= 2000) {
        int factor = static_cast<int>(command) - 1000;
        bool go = true;
        if (command == MAGNIFY_CMD_ZOOM_INPUT) {
            INT_PTR chosen = ShowZoomDialog();
            // Cancel gives 0 and a dialog that could not be opened gives a negative value; neither
            // may change the zoom.
            go = chosen > 0;
            factor = static_cast<int>(chosen);
        }
        if (go) {
            Zoom(factor);
            Notify(MAGNIFY_ZOOM, factor, nullptr);
            Redraw();
        }
    } else if (command == MAGNIFY_CMD_MEASURE) {
        m_measure = 1;
        Notify(MAGNIFY_MEASURE, 1, nullptr);
    } else if (command == MAGNIFY_CMD_RESET_ZOOM) {
        HWND ownerView = nullptr;
        // Value 0 asks the owner for its view window. The owner must write the handle during the
        // callback, as the pointer refers to a local variable; if it writes nothing, the zoom
        // stays and only a redraw follows.
        Notify(MAGNIFY_ZOOM, 0, reinterpret_cast<MagnifyNS*>(&ownerView));
        if (ownerView != nullptr)
            ZoomOneSync(ownerView);
        Redraw();
    }
    // Move and Size from the rebuilt menu are carried out here.
    return DefWindowProcA(m_frame, WM_SYSCOMMAND, command, lParam);
}

LRESULT CALLBACK _YRNMAGNIFYProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(window, message, wParam, lParam);
}

// Runs inside CreateWindowExA, before Create gets its result, so it takes the frame from m_hWnd.
void DSP_Magnify::OnCreate()
{
    m_frame = m_hWnd;
    // Must exist before the view window, which receives it as its creation parameter.
    m_kukuc = new MagKUKUC(__YRNKukucPaintCallback, DSP_Magnify::MouseCallback, reinterpret_cast<LONG_PTR>(this));
    m_kukuc->SetStyle(static_cast<WORD>(m_kukuc->GetStyle() | 1));
    // A starting extent, in the order left, top, right, bottom, that holds until SetWorkArea
    // replaces it.
    m_kukuc->SetExtent(0, 400000, 400000, 0, 0, 0, 0);
    m_view = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE, kViewClass, nullptr, WS_CHILD | WS_VISIBLE,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd,
                             reinterpret_cast<HMENU>(1), GetOwnModule(), m_kukuc);
    BuildSystemMenu();
}

LRESULT DSP_Magnify::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate();
        return 0;
    case WM_SIZE:
        // A minimised frame reports a size of 0, which would collapse the view.
        if (wParam != SIZE_MINIMIZED) {
            MoveWindow(m_view, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            BuildSystemMenu();
        }
        return 0;
    case WM_NCMOUSEMOVE:
        MeasureEnd();
        break;
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_NCDESTROY:
        // The window may also go because its parent was destroyed. Clearing the handles keeps the
        // destructor and Create from using dead ones; m_kukuc stays until one of those deletes it.
        m_frame = nullptr;
        m_view = nullptr;
        break;
    default:
        break;
    }
    return Default(message, wParam, lParam);
}
