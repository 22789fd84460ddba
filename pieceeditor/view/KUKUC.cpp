/*
 * Runs a drawing window that scrolls and zooms and leaves the drawing and mouse handling to
 * callbacks. KUKUCWndProc ties a new window to its view's binding, and once WM_CREATE has attached
 * it, messages end in HandleMessage. Three rectangles carry the state: extent plus margins is the
 * whole drawing, world the part shown, and scrollRange covers both. A change of view sets world or
 * scale, refits through SetDeviceRect or its base version, and then brings the bars into line. A
 * class has to be registered before its window is created, since WM_CREATE looks up the profile by
 * class name.
 */
#include "pieceeditor/view/KUKUC.h"
#include "pieceeditor/view/KUKUCResource.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/WinProc.h"
#include <windowsx.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- profiles and classes ---------------------------------------------------------------------

const KUKUCProfile KUKUCProfileYRPE = {
    "KUKUCYRPE", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, "NORMALCUR", true, false, true, false, false, false, true};
const KUKUCProfile KUKUCProfileYRDLL = {"MagnifyKukuc", 0, nullptr, false, true, false, true, false, false, false};
const KUKUCProfile KUKUCProfileSVCa = {
    "KUKUCSVCa", CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS, "NORMALCUR", false, true, false, true, true, true, true};
const KUKUCProfile KUKUCProfilePreview = {
    "_Preview_LIB_Kukuc", CS_VREDRAW | CS_HREDRAW, nullptr, false, true, false, true, true, true, true};

namespace {

// The classes this module registered (the object library is linked into each module, so each
// one keeps its own table).
const int kMaxClasses = 8;
// Entries are packed from the front and the first one is the default for views built without a
// profile. Pointers are kept, so a profile must live as long as its entry.
const KUKUCProfile* g_classes[kMaxClasses] = {};
// Readers take the lock shared, registering and unregistering take it exclusively. It is not
// recursive, so nothing called while it is held may take it again.
SRWLOCK g_classLock = SRWLOCK_INIT;

const KUKUCProfile* ModuleProfile()
{
    AcquireSRWLockShared(&g_classLock);
    const KUKUCProfile* p = g_classes[0];
    ReleaseSRWLockShared(&g_classLock);
    return p != nullptr ? p : &KUKUCProfileYRPE;
}

int64_t ExtentDX(const LRECT& r)
{
    // A flat extent counts as 1, so the limits of five times the extent do not shrink to nothing.
    int64_t d = static_cast<int64_t>(r.right) - r.left;
    return d == 0 ? 1 : d;
}

int64_t ExtentDY(const LRECT& r)
{
    int64_t d = static_cast<int64_t>(r.top) - r.bottom;
    return d == 0 ? 1 : d;
}

RECT Normalised(POINT a, POINT b)
{
    RECT r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return r;
}

}  // namespace

ATOM KUKUCRegisterClass(HINSTANCE instance, const KUKUCProfile& profile)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = profile.classStyle;
    wc.lpfnWndProc = KUKUCWndProc;
    wc.hInstance = instance;
    // With a null class cursor the system sets none on mouse moves, which leaves the choice to
    // MouseMessage.
    wc.hCursor = profile.classCursor != nullptr ? LoadCursorA(instance, profile.classCursor) : nullptr;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = profile.className;
    ATOM atom = RegisterClassExA(&wc);
    // A failed registration, such as a name already taken, leaves the table as it was.
    if (atom == 0)
        return 0;
    AcquireSRWLockExclusive(&g_classLock);
    // Since the entries have no gaps, a profile that is already present is met before the first
    // empty slot and is not entered twice.
    for (const KUKUCProfile*& slot : g_classes)
        if (slot == nullptr || slot == &profile) {
            slot = &profile;
            break;
        }
    ReleaseSRWLockExclusive(&g_classLock);
    return atom;
}

BOOL KUKUCUnregisterClass(HINSTANCE instance, const KUKUCProfile& profile)
{
    BOOL done = UnregisterClassA(profile.className, instance);
    AcquireSRWLockExclusive(&g_classLock);
    for (int i = 0; i < kMaxClasses; ++i)
        if (g_classes[i] == &profile) {
            // Closes the gap: removing the first of A, B, C leaves B, C, and B becomes the
            // module's default.
            std::copy(g_classes + i + 1, g_classes + kMaxClasses, g_classes + i);
            g_classes[kMaxClasses - 1] = nullptr;
            break;
        }
    ReleaseSRWLockExclusive(&g_classLock);
    return done;
}

const KUKUCProfile* KUKUCFindProfile(const char* className)
{
    if (className == nullptr)
        return nullptr;
    const KUKUCProfile* found = nullptr;
    AcquireSRWLockShared(&g_classLock);
    // The comparison ignores case, as Windows does for class names.
    for (const KUKUCProfile* p : g_classes)
        if (p != nullptr && lstrcmpiA(p->className, className) == 0) {
            found = p;
            break;
        }
    ReleaseSRWLockShared(&g_classLock);
    return found;
}

LRESULT CALLBACK KUKUCWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        // The creators pass the view; the window is bound to the view's window object.
        CREATESTRUCTA cs = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The creation parameter must have been passed as a KUKUC pointer: the cast from void*
        // adjusts no address, so a derived view has to be converted before it is passed.
        auto* view = static_cast<KUKUC*>(cs.lpCreateParams);
        // A copy of the structure is changed, and the caller's own stays as it is. The cast to the
        // base class matters because the pointer travels on as void*.
        cs.lpCreateParams = view != nullptr ? static_cast<sv::WindowObject*>(&view->binding) : nullptr;
        return sv::WindowObject::Proc(window, message, wParam, reinterpret_cast<LPARAM>(&cs));
    }
    return sv::WindowObject::Proc(window, message, wParam, lParam);
}

LRESULT KUKUC::Binding::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        char name[128] = {};
        GetClassNameA(m_hWnd, name, sizeof name);
        // The profile has to be in place before Attach, whose fit already asks it about scroll
        // bars.
        if (const KUKUCProfile* p = KUKUCFindProfile(name))
            view.SetProfile(*p);
        view.Attach(m_hWnd);
        return Default(message, wParam, lParam);
    }
    // Before WM_CREATE the view has not taken the window.
    if (view.window != m_hWnd)
        return Default(message, wParam, lParam);
    return view.HandleMessage(message, wParam, lParam);
}

// ---- KUKUC ------------------------------------------------------------------------------------

KUKUC::KUKUC(KUKUCPaintFn paint, KUKUCMouseFn mouse, LONG_PTR user, const KUKUCProfile* p)
    : paintCb(paint),
      mouseCb(mouse),
      userValue(user),
      style(0),
      extent(),
      scrollRange(),
      marginX(0),
      marginY(0),
      flags(0),
      zoomCursor(LoadCursorA(GetOwnModule(), "KUKUCZoomCursor")),
      dragStart(),
      dragEnd(),
      focusRect(),
      dragStartWorld(),
      pixelSize(1.0),
      history(),
      historyStart(0),
      historyCount(0),
      profile(nullptr),
      binding(*this)
{
    window = nullptr;
    // A stand-by choice until WM_CREATE, which replaces it when the window's class is in the
    // table.
    SetProfile(p != nullptr ? *p : *ModuleProfile());
    if (HDC screen = GetDC(nullptr)) {
        int res = GetDeviceCaps(screen, HORZRES);
        // World units per pixel at 100 percent, as ZoomPercent uses it: a screen 508 mm wide with
        // 1920 pixels gives about 10.42. It stays 1.0 when the screen cannot be asked.
        if (res > 0)
            pixelSize = static_cast<double>(GetDeviceCaps(screen, HORZSIZE)) / res * 39.37007874016;
        ReleaseDC(nullptr, screen);
    }
}

KUKUC::~KUKUC()
{
    // A window that outlives the view is unbound by the binding (its messages go to the default).
    window = nullptr;
}

void KUKUC::SetProfile(const KUKUCProfile& p)
{
    // The profile is kept by address and must outlive the view; hollowMarks is copied because the
    // base class reads its own field.
    profile = &p;
    hollowMarks = p.hollowMarks;
}

RECT KUKUC::ClientRect() const
{
    // The stored rectangle serves while there is no window. With one, the live client area is
    // read, as it changes when scroll bars come or go.
    RECT r = device;
    if (window != nullptr)
        GetClientRect(window, &r);
    return r;
}

void KUKUC::AfterZoomOrFit()
{
    if (profile->scrollBars)
        ClampToExtent();
    // Comes after the clamp, so that the union takes in the final world. A world larger than the
    // drawing widens the range, and the scroll position stays inside it.
    scrollRange.Set(extent.left - marginX, extent.top + marginY, extent.right + marginX, extent.bottom - marginY);
    scrollRange.Union(world);
}

void KUKUC::SetDeviceRect(int left, int top, int right, int bottom, int centre)
{
    KUK::SetDeviceRect(left, top, right, bottom, centre);
    // The base class has just stored the rectangle and fitted nothing, so there is no new view to
    // clamp or to show on the bars.
    if (right == 0 || bottom == 0)
        return;
    AfterZoomOrFit();
    UpdateScrollBars();
}

void KUKUC::ClampToExtent()
{
    // The rectangle is moved and keeps its size. With limits -100 to 1100 and a world of -500 to
    // 2000, the right edge asks for -900, but the left edge then overrules it with +400, giving
    // -100 to 2400.
    int64_t dx = 0, dy = 0;
    int64_t maxRight = static_cast<int64_t>(extent.right) + marginX;
    int64_t minLeft = static_cast<int64_t>(extent.left) - marginX;
    int64_t minBottom = static_cast<int64_t>(extent.bottom) - marginY;
    int64_t maxTop = static_cast<int64_t>(extent.top) + marginY;
    // Right edge first, then the left edge wins; bottom first, then the top wins.
    if (world.right > maxRight)
        dx = maxRight - world.right;
    if (world.left + dx < minLeft)
        dx = minLeft - world.left;
    if (world.bottom < minBottom)
        dy = minBottom - world.bottom;
    if (world.top + dy > maxTop)
        dy = maxTop - world.top;
    world.Set(KUKSaturate(static_cast<double>(world.left + dx)), KUKSaturate(static_cast<double>(world.top + dy)),
              KUKSaturate(static_cast<double>(world.right + dx)), KUKSaturate(static_cast<double>(world.bottom + dy)));
}

void KUKUC::UpdateScrollBars()
{
    if (window == nullptr || !profile->scrollBars)
        return;
    // With STYLE_DISABLEBARS a bar that has nothing to scroll is greyed instead of hidden, so the
    // client area keeps its size.
    UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS | ((style & STYLE_DISABLEBARS) != 0 ? SIF_DISABLENOSCROLL : 0);
    // The position is mirrored because world y runs upwards. The page is one more than the height
    // since Windows stops at maximum - page + 1: range 0 to 3000 and height 1000 end at 2000,
    // where the world's bottom is 0.
    SCROLLINFO v = {sizeof v, mask, scrollRange.bottom, scrollRange.top,
                    static_cast<UINT>(std::min<int64_t>(world.dY(), scrollRange.dY()) + 1),
                    scrollRange.bottom + scrollRange.top - world.top, 0};
    // The bars are drawn with the next paint, with the view: drawing them at once costs more than
    // a page of lines under Wine, and an extent set goes through here three times.
    SetScrollInfo(window, SB_VERT, &v, FALSE);
    SCROLLINFO h = {sizeof h, mask, scrollRange.left, scrollRange.right,
                    static_cast<UINT>(std::min<int64_t>(world.dX(), scrollRange.dX()) + 1), world.left, 0};
    SetScrollInfo(window, SB_HORZ, &h, FALSE);
    // SetScrollInfo was told not to draw, so RDW_FRAME is what gets the bars repainted along with
    // the view.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void KUKUC::ResetScrollBars()
{
    if (window == nullptr || !profile->scrollBars)
        return;
    UINT mask = SIF_RANGE | SIF_PAGE | SIF_POS | ((style & STYLE_DISABLEBARS) != 0 ? SIF_DISABLENOSCROLL : 0);
    // A page of 2 covers the range 0 to 1 entirely, so the bars vanish or are greyed. ZoomPrevious
    // and SetView rely on this to measure the client area before they refit.
    SCROLLINFO s = {sizeof s, mask, 0, 1, 2, 0, 0};
    SetScrollInfo(window, SB_VERT, &s, TRUE);
    SetScrollInfo(window, SB_HORZ, &s, TRUE);
}

void KUKUC::SetExtent(int left, int top, int right, int bottom, int mx, int my, int invalidate)
{
    // Extent and margins must be stored first: the base call below comes back through the virtual
    // SetDeviceRect, which clamps against them.
    extent.Set(left, top, right, bottom);
    marginX = mx;
    marginY = my;
    // Drops the old zoom, so the next fit computes a scale that shows the whole extent with its
    // margins.
    scale = 0.0;
    KUK::SetWorldRect(left - mx, top + my, right + mx, bottom - my);
    SetDeviceRect(device.left, device.top, device.right, device.bottom, 1);
    PushZoom();
    UpdateScrollBars();
    if (invalidate && window != nullptr)
        InvalidateRect(window, nullptr, TRUE);
}

void KUKUC::PushZoom()
{
    // The history is a ring of five. With start 0 and count 5 the slot is 5, wraps to 0 and
    // overwrites the oldest view, and start moves on to 1.
    int slot = historyStart + historyCount;
    if (slot >= 5)
        slot -= 5;
    if (historyCount < 5)
        ++historyCount;
    else
        historyStart = (historyStart + 1) % 5;
    // Left, top and scale are enough, because the fit derives right and bottom from them.
    history[slot].left = world.left;
    history[slot].top = world.top;
    history[slot].scale = scale;
}

int KUKUC::ZoomPrevious()
{
    // The newest entry is the view now shown, so going back takes at least two.
    if (historyCount <= 1)
        return 0;
    // The entry before the newest: start 1 and count 5 give slot 4, while the newest lies in slot
    // 0.
    int slot = historyStart + historyCount - 2;
    if (slot >= 5)
        slot -= 5;
    world.left = history[slot].left;
    world.top = history[slot].top;
    scale = history[slot].scale;
    // The bars go first, so that ClientRect measures the area without hidden ones; the fit then
    // sets them again.
    ResetScrollBars();
    RECT c = ClientRect();
    SetDeviceRect(c.left, c.top, c.right, c.bottom, 0);
    // Drops the view just left. The one restored is now the newest entry, so it is not pushed
    // again.
    --historyCount;
    return 1;
}

int KUKUC::GetView(KUKUCView* view) const
{
    if (view == nullptr)
        return 0;
    view->left = world.left;
    view->top = world.top;
    view->scale = scale;
    return 1;
}

int KUKUC::SetView(const KUKUCView* view)
{
    if (view == nullptr)
        return 0;
    double width = static_cast<double>(device.right) - device.left;
    double height = static_cast<double>(device.bottom) - device.top;
    // Written as a negation so that NaN is refused too. The other tests keep the view within five
    // times the extent: 4000 wide on 800 pixels allows a scale up to 25. A refused view changes
    // nothing.
    if (!(view->scale >= 0.125) || width * view->scale > 5.0 * ExtentDX(extent) ||
        height * view->scale > 5.0 * ExtentDY(extent))
        return 0;
    world.left = view->left;
    world.top = view->top;
    scale = view->scale;
    ResetScrollBars();
    RECT c = ClientRect();
    SetDeviceRect(c.left, c.top, c.right, c.bottom, 0);
    PushZoom();
    return 1;
}

unsigned KUKUC::MapDC(HDC dc)
{
    // Callbacks may draw the whole extent and not just the visible part, so the divisor has to
    // suit both.
    LRECT r = extent;
    r.Union(world);
    return SetIsotropicMapping(dc, &r);
}

void KUKUC::InvalidateWorldRect(const LRECT* rect, BOOL erase)
{
    if (window == nullptr)
        return;
    if (rect == nullptr) {
        InvalidateRect(window, nullptr, erase);
        return;
    }
    RECT r;
    WorldRectToDevice(&r, rect->left, rect->top, rect->right, rect->bottom);
    // InvalidateRect needs ordered edges. The two pixels added next cover rounding and lines that
    // reach past the corners.
    RECT n = Normalised(POINT{r.left, r.top}, POINT{r.right, r.bottom});
    InflateRect(&n, 2, 2);
    InvalidateRect(window, &n, erase);
}

uint32_t KUKUC::SetFlag(uint32_t bits, int on)
{
    if (on)
        flags |= bits;
    else
        flags &= ~bits;
    return flags;
}

// Modes: 1 shows the whole extent, 2 arms the zoom rectangle, 3 cancels it, 4 goes back one view,
// 5 zooms to a percentage and asks for it when the argument is 0, 6 shows the world rectangle the
// argument points to. Returns 1 when done and 0 when refused.
int KUKUC::Zoom(int mode, LONG_PTR argument)
{
    switch (mode) {
    case 1:
        world.Set(extent.left - marginX, extent.top + marginY, extent.right + marginX, extent.bottom - marginY);
        scale = 0.0;
        SetDeviceRect(device.left, device.top, device.right, device.bottom, 1);
        PushZoom();
        OnScrolled();
        return 1;
    case 2:
        flags |= FLAG_ZOOMMODE;
        return 1;
    case 3:
        if ((flags & FLAG_ZOOMMODE) == 0)
            return 0;
        // An armed mode is just switched off. A running drag is ended as a cancelled button-up,
        // which also erases the rectangle and gives the mouse capture back.
        if ((flags & FLAG_ZOOMDRAG) == 0)
            flags &= ~FLAG_ZOOMMODE;
        else
            TrackZoomRect(WM_LBUTTONUP, dragEnd.x, dragEnd.y, true, false);
        return 1;
    case 4:
        if (!ZoomPrevious())
            return 0;
        OnScrolled();
        if (window != nullptr)
            InvalidateRect(window, nullptr, TRUE);
        return 1;
    case 5:
        return argument == 0 ? AskZoomPercent() : ZoomPercent(static_cast<double>(argument));
    case 6: {
        const LRECT* r = reinterpret_cast<const LRECT*>(argument);
        if (r == nullptr)
            return 0;
        int64_t dx = static_cast<int64_t>(r->right) - r->left;
        int64_t dy = static_cast<int64_t>(r->top) - r->bottom;
        // The rectangle must be more than 50 wide and 30 high and at most five times the extent;
        // an inverted one has a negative size and fails here as well.
        if (dx <= 50 || dy <= 30 || dx > 5 * ExtentDX(extent) || dy > 5 * ExtentDY(extent))
            return 0;
        world = *r;
        // Scale 0 lets the fit pick the axis that needs more room, and centring shares out the
        // rest: 400 by 100 on 800 by 600 pixels shows 400 by 300 with the rectangle in the middle.
        scale = 0.0;
        RECT c = ClientRect();
        SetDeviceRect(c.left, c.top, c.right, c.bottom, 1);
        PushZoom();
        OnScrolled();
        UpdateScrollBars();
        return 1;
    }
    default:
        return 0;
    }
}

int KUKUC::ZoomPercent(double percentage)
{
    if (!(percentage > 0.0))
        return 0;
    // Units per pixel fall as the percentage rises: with pixelSize 10, 200 percent gives a scale
    // of 5.
    double s = pixelSize * 100.0 / percentage;
    double width = static_cast<double>(device.right) - device.left;
    double height = static_cast<double>(device.bottom) - device.top;
    if (!(s >= 0.125) || width * s > 5.0 * ExtentDX(extent) || height * s > 5.0 * ExtentDY(extent))
        return 0;
    scale = s;
    // The base version is called by name and the remaining steps follow here, so that OnScrolled
    // runs after the clamp and before the bars are updated.
    KUK::SetDeviceRect(device.left, device.top, device.right, device.bottom, profile->centredPercentZoom ? 1 : 0);
    AfterZoomOrFit();
    OnScrolled();
    UpdateScrollBars();
    PushZoom();
    return 1;
}

// ---- zoom percentage dialog ---------------------------------------------------------------------

namespace {

void SetNumber(HWND dialog, int id, double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.2f", value);
    SetDlgItemTextA(dialog, id, text);
}

// "KUKUCZOOMPERC" over a ZoomPercRecord: OK takes a value between its lowest and highest.
class ZoomPercDialog : public sv::DialogObject {
public:
    // The record belongs to the caller and must outlive the dialog; its current value changes only
    // when OK accepts a number.
    explicit ZoomPercDialog(ZoomPercRecord* record) : m_record(record) {}

protected:
    BOOL OnInit() override
    {
        const ZoomPercRecord* r = m_record;
        if (r != nullptr) {
            SetNumber(m_hDlg, IDC_KUKUC_ZOOMVALUE, r->current);
            // Moved inwards by 0.01 so that the rounded text is itself accepted: a lowest value of
            // 4.164 would show as 4.16 and be refused, while 4.174 shows as 4.17.
            SetNumber(m_hDlg, IDC_KUKUC_ZOOMMIN, r->lowest + 0.01);
            SetNumber(m_hDlg, IDC_KUKUC_ZOOMMAX, r->highest - 0.01);
        }
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == IDOK) {
            ZoomPercRecord* r = m_record;
            char text[256] = {};
            GetDlgItemTextA(m_hDlg, IDC_KUKUC_ZOOMVALUE, text, 256);
            // An empty or refused entry beeps and leaves the dialog open for another try.
            if (text[0] == 0) {
                MessageBeep(MB_ICONEXCLAMATION);
                return TRUE;
            }
            double v = strtod(text, nullptr);  // its leading number; 0 when there is none
            if (r != nullptr && r->lowest <= v && v <= r->highest) {
                r->current = v;
                // The result 1 is what AskZoomPercent takes as acceptance.
                EndDialog(m_hDlg, 1);
            } else {
                MessageBeep(0xFFFFFFFF);
                MessageBeep(MB_ICONEXCLAMATION);
            }
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

private:
    ZoomPercRecord* m_record;
};

}  // namespace


int KUKUC::AskZoomPercent()
{
    double width = static_cast<double>(device.right) - device.left;
    double height = static_cast<double>(device.bottom) - device.top;
    if (width <= 0.0 || height <= 0.0 || !(scale > 0.0))
        return 0;
    ZoomPercRecord record;
    record.current = pixelSize * 100.0 / scale;
    // Each axis turns its largest allowed scale into a percentage, and the higher one satisfies
    // both. With pixelSize 10 and 800 by 600 pixels, an extent of 4000 by 1500 gives 40 and 80, so
    // 80 is the lowest.
    record.lowest = std::max(pixelSize * 100.0 / (5.0 * ExtentDX(extent) / width),
                             pixelSize * 100.0 / (5.0 * ExtentDY(extent) / height));
    record.highest = pixelSize * 100.0 / 0.125;
    HWND focus = GetFocus();
    ZoomPercDialog dialog(&record);
    INT_PTR answer = LangDialogBoxParam(KUKUC_ZOOMPERC_TEMPLATE, window, sv::DialogObject::Proc,
                                        reinterpret_cast<LPARAM>(&dialog));
    // The window that had the focus may have been destroyed while the dialog ran.
    if (focus != nullptr && IsWindow(focus))
        SetFocus(focus);
    // Covers a cancelled dialog as well as one that could not be opened.
    if (answer != 1)
        return 0;
    return ZoomPercent(record.current);
}

// ---- zoom rectangle and mouse -------------------------------------------------------------------

void KUKUC::DrawFocus()
{
    if (window == nullptr)
        return;
    if (HDC dc = GetDC(window)) {
        // DrawFocusRect inverts pixels, so a second call with the same rectangle erases the first.
        // focusRect must therefore not change between the two.
        DrawFocusRect(dc, &focusRect);
        ReleaseDC(window, dc);
    }
}

// Follows a drag from button-down through moves to button-up, with FLAG_ZOOMMODE for armed and
// FLAG_ZOOMDRAG for running. Returns 1 when the message was used up, and 0 for other messages and
// for a cancelled drag.
int KUKUC::TrackZoomRect(UINT message, int x, int y, bool cancel, bool control)
{
    POINT p = {x, y};
    if (message == WM_LBUTTONDOWN && (flags & FLAG_ZOOMMODE) != 0 && (flags & FLAG_ZOOMDRAG) == 0) {
        flags |= FLAG_ZOOMDRAG;
        // With the capture, moves and the button-up arrive even when the mouse leaves the window.
        if (window != nullptr)
            SetCapture(window);
        dragStart = dragEnd = p;
        DevToWorld(&dragStartWorld, x, y);
        focusRect = Normalised(dragStart, dragEnd);
        DrawFocus();
        return 1;
    }
    if (message == WM_MOUSEMOVE && (flags & FLAG_ZOOMDRAG) != 0) {
        // Erases the old rectangle before focusRect takes the new one.
        DrawFocus();
        dragEnd = p;
        focusRect = Normalised(dragStart, dragEnd);
        DrawFocus();
        return 1;
    }
    if (message != WM_LBUTTONUP || (flags & FLAG_ZOOMDRAG) == 0)
        return 0;
    flags &= ~FLAG_ZOOMDRAG;
    // Holding Control keeps the mode armed for the next rectangle; a cancelled drag ends it.
    if (cancel || !control)
        flags &= ~FLAG_ZOOMMODE;
    // Erases the last rectangle before a zoom or a repaint changes what lies under it.
    DrawFocus();
    if (window != nullptr && GetCapture() == window)
        ReleaseCapture();
    if (cancel)
        return 0;
    dragEnd = p;
    // Both sides must exceed 3 pixels, so a plain click or a thin strip ends the drag without
    // zooming.
    if (std::abs(dragEnd.x - dragStart.x) > 3 && std::abs(dragEnd.y - dragStart.y) > 3) {
        tagLPOINT a, b;
        DevToWorld(&a, dragStart.x, dragStart.y);
        DevToWorld(&b, dragEnd.x, dragEnd.y);
        // World y runs upwards, so the larger y is the top.
        LRECT r(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
        Zoom(6, reinterpret_cast<LONG_PTR>(&r));
        if (mouseCb != nullptr) {
            KUKUCMouseNS done = {};
            done.message = KUKUC_ZOOMRECT;
            done.userValue = userValue;
            mouseCb(&done);
        }
    }
    return 1;
}

void KUKUC::OnMouse(KUKUCMouseNS* record, UINT message, int x, int y, WPARAM wParam, int* pending)
{
    // pending is 1 while nobody has dealt with the message; a caller that passes 0 skips the zoom
    // handling.
    if (*pending) {
        if (message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
            if (TrackZoomRect(message, x, y, false, (wParam & MK_CONTROL) != 0))
                *pending = 0;
        // In zoom mode the owner sees moves only (and the button-up that ended the mode).
        if (message != WM_MOUSEMOVE && (flags & (FLAG_ZOOMMODE | FLAG_ZOOMDRAG)) != 0)
            return;
    }
    // During a drag the owner also learns where it began, in world coordinates. The pointer leads
    // into this view and is not a copy.
    if ((flags & FLAG_ZOOMDRAG) != 0) {
        record->flags |= 1;
        record->start = &dragStartWorld;
    }
    if (mouseCb != nullptr && mouseCb(record) != 0)
        *pending = 0;
}

// Null means that no mode asks for a cursor, and MouseMessage then falls back on the profile's
// choice.
HCURSOR KUKUC::GetModeCursor(int, int) { return (flags & FLAG_ZOOMMODE) != 0 ? zoomCursor : nullptr; }

// Empty here; Paint and PrintClient call it before the paint callback and PostPaint after it.
void KUKUC::PrePaint(HDC, LRECT) {}
void KUKUC::PostPaint(HDC, LRECT) {}
// Zoom, ZoomPercent and Scroll call this once world has changed.
void KUKUC::OnScrolled() {}

// Scroll keys are sent as scroll bar messages, so they share the limits and repainting in Scroll.
// A result of 0 lets HandleMessage pass the key to the parent when the style asks for it.
int KUKUC::OnKeyDown(int key, int, int)
{
    if (window == nullptr)
        return 0;
    switch (key) {
    case VK_ESCAPE:
        if ((flags & (FLAG_ZOOMMODE | FLAG_ZOOMDRAG)) == 0)
            return 0;
        Zoom(3, 0);
        return 1;
    case VK_PRIOR: SendMessageA(window, WM_VSCROLL, SB_PAGEUP, 0); return 1;
    case VK_NEXT: SendMessageA(window, WM_VSCROLL, SB_PAGEDOWN, 0); return 1;
    case VK_END: SendMessageA(window, WM_VSCROLL, SB_BOTTOM, 0); return 1;
    case VK_HOME: SendMessageA(window, WM_VSCROLL, SB_TOP, 0); return 1;
    case VK_LEFT: SendMessageA(window, WM_HSCROLL, SB_LINELEFT, 0); return 1;
    case VK_RIGHT: SendMessageA(window, WM_HSCROLL, SB_LINERIGHT, 0); return 1;
    case VK_UP: SendMessageA(window, WM_VSCROLL, SB_LINEUP, 0); return 1;
    case VK_DOWN: SendMessageA(window, WM_VSCROLL, SB_LINEDOWN, 0); return 1;
    default: return 0;
    }
}

void KUKUC::OnCancelMode()
{
    // A running drag is cancelled, while a mode that is merely armed stays armed.
    if ((flags & FLAG_ZOOMDRAG) != 0)
        Zoom(3, 0);
}

void KUKUC::Activate()
{
    if (window != nullptr)
        SetActiveWindow(GetAncestor(window, GA_ROOT));
}

// ---- window -------------------------------------------------------------------------------------

void KUKUC::Scroll(bool vertical, int code)
{
    int64_t d = vertical ? static_cast<int64_t>(world.top) - world.bottom : static_cast<int64_t>(world.right) - world.left;
    int64_t low = vertical ? scrollRange.bottom : scrollRange.left;
    int64_t high = vertical ? scrollRange.top : scrollRange.right;
    // The vertical position runs downwards while world y runs upwards.
    int64_t old = vertical ? low + high - world.top : world.left;
    int64_t p = old;
    switch (code) {
    // A line is a ninth of the visible size, so 900 units move by 100. The left and right codes
    // have the same values as up and down, so these cases serve both bars.
    case SB_LINEUP: p -= d / 9; break;
    case SB_LINEDOWN: p += d / 9; break;
    case SB_PAGEUP: p -= d; break;
    case SB_PAGEDOWN: p += d; break;
    case SB_THUMBTRACK: {
        // The message carries just 16 bits of the thumb position; the full value has to be asked
        // for.
        SCROLLINFO si = {sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        if (GetScrollInfo(window, vertical ? SB_VERT : SB_HORZ, &si))
            p = si.nTrackPos;
        break;
    }
    case SB_TOP: p = low; break;
    case SB_BOTTOM: p = high; break;
    default: break;
    }
    p = std::max(p, low);
    // The last position leaves a full view: range 0 to 3000 with 1000 visible stops at 2000, which
    // is also where SB_BOTTOM ends up.
    if (p >= high - d)
        p = high - d;
    if (p == old)
        return;
    // A vertical position that grows from 0 to 100 moves the world by -100, since y runs upwards.
    int32_t shift = static_cast<int32_t>(vertical ? old - p : p - old);
    if (vertical)
        world.Move(0, shift);
    else
        world.Move(shift, 0);
    SetScrollPos(window, vertical ? SB_VERT : SB_HORZ, static_cast<int>(p), TRUE);
    OnScrolled();
    InvalidateRect(window, nullptr, TRUE);
    // Paints at once, so the picture keeps up while the thumb is being dragged.
    UpdateWindow(window);
    if (profile->activate)
        Activate();
}

// A mouse message, or a command for the callback: the cursor for the mode, the focus on a button
// press, then the mouse record to OnMouse.
void KUKUC::MouseMessage(UINT message, WPARAM wParam, LPARAM lParam, bool mouse)
{
    // Kept in a local because the callback may destroy the window, which clears the member;
    // IsWindow is asked before activating.
    HWND hwnd = window;
    POINT p;
    if (mouse) {
        // The position that came with the message: the cursor may have moved since.
        p.x = GET_X_LPARAM(lParam);
        // The macro keeps the sign: with the mouse captured, a position above the window is
        // negative.
        p.y = GET_Y_LPARAM(lParam);
    } else {
        // A command brings no position, so the cursor's present one is used.
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
    }
    if (message == WM_MOUSEMOVE) {
        HCURSOR cursor = GetModeCursor(DevToWorldX(p.x), DevToWorldY(p.y));
        if (cursor != nullptr)
            SetCursor(cursor);
        else if (profile->crossCursorOnMove)
            SetCursor(LoadCursorA(nullptr, IDC_CROSS));
    }
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
        SetFocus(hwnd);
    KUKUCMouseNS record = {};
    record.message = message;
    tagFPOINT w;
    DevToWorldF(&w, p.x, p.y);
    record.worldX = w.x;
    record.worldY = w.y;
    record.x = p.x;
    record.y = p.y;
    record.wParam = wParam;
    record.userValue = userValue;
    int pending = 1;
    OnMouse(&record, message, p.x, p.y, wParam, &pending);
    if (profile->activate && mouse && IsWindow(hwnd))
        Activate();
}

// WM_PAINT: PrePaint, the paint callback on the mapped context, PostPaint.
void KUKUC::Paint()
{
    HWND hwnd = window;
    // A context of its own, taken before BeginPaint, is not clipped to the part being repainted.
    if (HDC dc = GetDC(hwnd)) {
        PrePaint(dc, LRECT());
        ReleaseDC(hwnd, dc);
    }
    PAINTSTRUCT ps;
    // Needed even without a callback: it validates the window, and otherwise WM_PAINT would keep
    // coming.
    HDC dc = BeginPaint(hwnd, &ps);
    // This rectangle is in device pixels, while the callback draws in world units divided by the
    // divisor.
    LRECT painted(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
    if (dc != nullptr && paintCb != nullptr) {
        // Undoes the mapping and whatever the callback selected before the context is handed back.
        int saved = SaveDC(dc);
        unsigned divisor = MapDC(dc);
        paintCb(dc, painted, divisor, userValue);
        ::RestoreDC(dc, saved);
    }
    EndPaint(hwnd, &ps);
    if (HDC after = GetDC(hwnd)) {
        PostPaint(after, painted);
        ReleaseDC(hwnd, after);
    }
}

// WM_PRINTCLIENT: the same drawing into the caller's context (captures, printing).
void KUKUC::PrintClient(HDC dc, LPARAM options)
{
    RECT c = {};
    GetClientRect(window, &c);
    // There is no update region here, so the whole client area counts as painted.
    LRECT all(c.left, c.top, c.right, c.bottom);
    if ((options & PRF_ERASEBKGND) != 0)
        FillRect(dc, &c, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    PrePaint(dc, LRECT());
    if (paintCb != nullptr) {
        int saved = SaveDC(dc);
        unsigned divisor = MapDC(dc);
        paintCb(dc, all, divisor, userValue);
        ::RestoreDC(dc, saved);
    }
    PostPaint(dc, all);
}

// WM_MOUSEWHEEL: a line up or down (left or right with Shift); false when the profile leaves the
// wheel to the default processing.
bool KUKUC::Wheel(WPARAM wParam)
{
    HWND hwnd = window;
    if (!profile->wheel || !GetSystemMetrics(SM_MOUSEWHEELPRESENT))
        return false;
    // The direction alone counts: one message scrolls one line however large its delta is.
    bool forward = GET_WHEEL_DELTA_WPARAM(wParam) > 0;
    bool shift = (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0;
    if (shift)
        SendMessageA(hwnd, WM_HSCROLL, forward ? SB_LINELEFT : SB_LINERIGHT, 0);
    else
        SendMessageA(hwnd, WM_VSCROLL, forward ? SB_LINEUP : SB_LINEDOWN, 0);
    SetFocus(hwnd);
    Activate();
    return true;
}

LRESULT KUKUC::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hwnd = window;
    // Covers moves and the three buttons with their double clicks; the wheel message lies just
    // above this range and has its own case.
    bool mouse = message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
    if (mouse || (message == WM_COMMAND && profile->commandToCallback)) {
        MouseMessage(message, wParam, lParam, mouse);
        return 0;
    }
    switch (message) {
    case WM_SIZE: {
        RECT c = {};
        GetClientRect(hwnd, &c);
        // The scale and the top-left corner stay, so resizing uncovers or hides world on the right
        // and at the bottom.
        SetDeviceRect(c.left, c.top, c.right, c.bottom, 0);
        if (profile->activate)
            Activate();
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_PRINTCLIENT:
        PrintClient(reinterpret_cast<HDC>(wParam), lParam);
        return 0;
    case WM_CANCELMODE:
        OnCancelMode();
        return 0;
    case WM_KEYDOWN:
        if (OnKeyDown(static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam)) == 0 &&
            (style & STYLE_KEYSTOPARENT) != 0 && GetParent(hwnd) != nullptr)
            SendMessageA(GetParent(hwnd), message, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL:
        Scroll(message == WM_VSCROLL, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        if (Wheel(wParam))
            return 0;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
        // From here on the binding sends messages to the default, and the methods that test for a
        // null window do nothing.
        window = nullptr;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// ---- CLKUKUC ------------------------------------------------------------------------------------

CLKUKUC::CLKUKUC(KUKUCPaintFn paint, KUKUCMouseFn mouse, LONG_PTR user, const KUKUCProfile* p)
    : KUKUC(paint, mouse, user, p), drawDC(nullptr), divisor(1)
{
}

CLKUKUC::~CLKUKUC() {}

// Opens drawing outside WM_PAINT; MoveTo and LineTo draw on this context until EndDirectDraw
// releases it, which must be given the same window.
void CLKUKUC::BeginDirectDraw(HWND hwnd)
{
    drawDC = GetDC(hwnd);
    divisor = drawDC != nullptr ? MapDC(drawDC) : 1;
    // MoveTo and LineTo divide by this value, so it must not be 0.
    if (divisor == 0)
        divisor = 1;
}

void CLKUKUC::EndDirectDraw(HWND hwnd)
{
    if (drawDC != nullptr)
        ReleaseDC(hwnd, drawDC);
    drawDC = nullptr;
}

void CLKUKUC::MoveTo(int x, int y)
{
    // The divisor is made signed first: dividing a negative coordinate by an unsigned value would
    // turn it into a huge positive one.
    int d = static_cast<int>(divisor);
    MoveToEx(drawDC, x / d, y / d, nullptr);
}

void CLKUKUC::LineTo(int x, int y)
{
    // The same signed division as in MoveTo, so that lines join exactly where the last point was
    // set.
    int d = static_cast<int>(divisor);
    ::LineTo(drawDC, x / d, y / d);
}
