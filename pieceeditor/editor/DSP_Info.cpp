// The point info window.
#include "pieceeditor/editor/DSP_Info.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/WinProc.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Shows the flag bits of one outline point as lamps, with the name of its line's type below them.
// Create makes the window and hands it this object; OnMessage takes the handle at WM_CREATE and
// OnCreate then builds the controls. SetPoint stores a copy of the point and posts WM_SHOWPOINT,
// after which ShowLineType writes the text and DrawLamp paints the lamps from that copy. The
// member hwnd steers the messages: OnInfoMessage sees them only while it equals m_hWnd. The window
// class has to be registered before a window can be made.
const char kClassName[] = "YRPE_DSP_INFO";
const int kLampFirst = 10, kLampLast = 18, kLineText = 19;

// The attribute bit behind each lamp, in the order of the control ids 10 to 18.
const uint16_t kLampBits[9] = {ATR::FL_PEN,   ATR::FL_TURN,  ATR::FL_SM,     ATR::FL_ST,    ATR::FL_DRILL,
                               ATR::FL_ARC,   ATR::FL_NOTCH, ATR::FL_SNOTCH, ATR::FL_WNOTCH};

// Returns null both for a null text and when memory runs out. The caller owns the copy and frees
// it with delete[].
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

}  // namespace

DSP_Info::DSP_Info()
    : hwnd(nullptr), parent(nullptr), instance(nullptr), scale(1.0f), maxTrackWidth(0), maxTrackHeight(0),
      minTrackWidth(0), minTrackHeight(0), left(0), top(0), title(nullptr), shown(0), point(nullptr),
      lineType(0), pointIndex(0), font(nullptr)
{
}

DSP_Info::DSP_Info(HINSTANCE inst, uint32_t, float s, HWND p) : DSP_Info()
{
    instance = inst;
    scale = s;
    parent = p;
}

// A constructor has no result to return, so GetHandle tells afterwards whether the window was
// made.
DSP_Info::DSP_Info(HINSTANCE inst, uint32_t unused, float s, HWND p, const char* t, int child)
    : DSP_Info(inst, unused, s, p)
{
    if (child)
        CreateChild(t, p);
    else
        CreatePopup(t, p);
}

// hwnd is cleared before DestroyWindow, so the messages sent during destruction bypass
// OnInfoMessage. The font is deleted last because the controls use it until their window is gone.
DSP_Info::~DSP_Info()
{
    if (hwnd) {
        HWND w = hwnd;
        hwnd = nullptr;
        DestroyWindow(w);
    }
    delete[] title;
    delete point;
    if (font)
        DeleteObject(font);
}

// The window is made under the stored instance, so that must be set, by a constructor or
// SetInstance, to a module the class is registered for.
int DSP_Info::CreatePopup(const char* t, HWND owner)
{
    return Create(t, owner, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                  instance);
}

// Unlike the pop-up, the child ignores the stored instance and is made under this code's own
// module.
int DSP_Info::CreateChild(const char* t, HWND p)
{
    return Create(t, p, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                  GetOwnModule());
}

// Neither style contains WS_VISIBLE, so the window stays hidden until Show. The font must exist
// before CreateWindowExA, because OnCreate runs inside that call and hands it to the controls.
int DSP_Info::Create(const char* t, HWND p, DWORD style, HINSTANCE module)
{
    if (hwnd) {
        HWND old = hwnd;
        hwnd = nullptr;
        DestroyWindow(old);
    }
    if (!font) {
        // Height 8 in points at the screen's resolution, as dialogs give it.
        HDC dc = GetDC(nullptr);
        // A negative height asks for the character height without internal leading. At 96 dots per
        // inch, 8 points give MulDiv(8, 96, 72) = 11, so the height is -11; 96 also stands in when
        // there is no screen DC.
        const int height = -MulDiv(8, dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96, 72);
        if (dc)
            ReleaseDC(nullptr, dc);
        font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    }
    parent = p;
    char* copy = CopyText(t);
    delete[] title;
    title = copy;
    // Equal upper and lower limits fix the size until SetSize changes them.
    maxTrackWidth = minTrackWidth = WIDTH;
    maxTrackHeight = minTrackHeight = HEIGHT;
    HWND w = CreateWindowExA(0, kClassName, t ? t : "", style, 10, 10, WIDTH, HEIGHT, p, nullptr, module, this);
    if (!w)
        return 0;
    hwnd = w;
    return 1;
}

// The wish is recorded even without a window; SetPosition and SetSize read it to choose the show
// state.
void DSP_Info::Show()
{
    if (hwnd)
        ShowWindow(hwnd, SW_SHOW);
    shown = 1;
}

void DSP_Info::Hide()
{
    if (hwnd)
        ShowWindow(hwnd, SW_HIDE);
    shown = 0;
}

void DSP_Info::Redraw()
{
    if (hwnd)
        InvalidateRect(hwnd, nullptr, TRUE);
}

// The object owns its copy, so the caller's point need not outlive the call. A null point, or a
// failed allocation, leaves none stored and every lamp dark. The text changes only when the posted
// WM_SHOWPOINT is processed.
int DSP_Info::SetPoint(const DSP_InfoPoint& record)
{
    delete point;
    point = nullptr;
    if (record.lineType != -1)
        lineType = record.lineType;
    if (record.point)
        point = new (std::nothrow) tagAPOINT(*record.point);
    pointIndex = record.pointIndex;
    if (hwnd) {
        PostMessageA(hwnd, WM_SHOWPOINT, 0, 0);
        Redraw();
    }
    return 1;
}

// Refreshes left and top from the screen rectangle; both become 0 when there is no window.
POINT DSP_Info::GetPosition()
{
    RECT r = {};
    if (hwnd)
        GetWindowRect(hwnd, &r);
    left = r.left;
    top = r.top;
    return POINT{left, top};
}

int DSP_Info::GetSize(int& maxWidth, int& maxHeight, int& minWidth, int& minHeight, int& width, int& height)
{
    maxWidth = maxTrackWidth;
    maxHeight = maxTrackHeight;
    minWidth = minTrackWidth;
    minHeight = minTrackHeight;
    RECT r = {};
    if (hwnd)
        GetWindowRect(hwnd, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    return 1;
}

HINSTANCE DSP_Info::SetInstance(HINSTANCE inst)
{
    HINSTANCE old = instance;
    instance = inst;
    return old;
}

// Coordinates below 1 become 0. The rectangle is shifted by the difference, which keeps its size:
// with left at 10 and x = 50 it moves 40 to the right. Returns 0 without a window.
int DSP_Info::SetPosition(int x, int y)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (x < 1)
        x = 0;
    if (y < 1)
        y = 0;
    if (!hwnd || !GetWindowPlacement(hwnd, &wp))
        return 0;
    OffsetRect(&wp.rcNormalPosition, x - wp.rcNormalPosition.left, y - wp.rcNormalPosition.top);
    // SetWindowPlacement also applies showCmd, so a hidden window would appear here if the state
    // were not passed on.
    wp.showCmd = shown ? SW_SHOW : SW_HIDE;
    SetWindowPlacement(hwnd, &wp);
    return 1;
}

// A limit of 0 or less keeps the old one, and the window is resized only if width and height are
// both at least 1. The limits are stored first because resizing makes Windows ask for them through
// WM_GETMINMAXINFO. The result is 1 in every case.
int DSP_Info::SetSize(int maxWidth, int maxHeight, int minWidth, int minHeight, int width, int height)
{
    if (maxWidth > 0) maxTrackWidth = maxWidth;
    if (maxHeight > 0) maxTrackHeight = maxHeight;
    if (minWidth > 0) minTrackWidth = minWidth;
    if (minHeight > 0) minTrackHeight = minHeight;
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (width >= 1 && height >= 1 && hwnd && GetWindowPlacement(hwnd, &wp)) {
        wp.rcNormalPosition.right = wp.rcNormalPosition.left + width;
        wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + height;
        wp.showCmd = shown ? SW_SHOW : SW_HIDE;
        SetWindowPlacement(hwnd, &wp);
    }
    return 1;
}

// Each control id doubles as the id of its caption string. Even ids 10 to 18 fill the left column
// and odd ids 11 to 17 the right one, in rows of 20, with the line type text below at y = 100.
void DSP_Info::OnCreate(const CREATESTRUCTA& cs)
{
    const int cx = cs.cx;
    HINSTANCE module = cs.hInstance;
    auto button = [&](int id, int x, int y, int w, DWORD extra) {
        HWND b = CreateWindowExA(0, "BUTTON", LangText(uint16_t(id)).c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | extra, x, y, w,
                                 20, hwnd, HMENU(INT_PTR(id)), module, nullptr);
        if (b)
            SendMessageA(b, WM_SETFONT, WPARAM(font), 0);
    };
    for (int i = 0; i < 5; ++i)
        button(10 + 2 * i, 1, 20 * i, cx / 2 - 2, i == 0 ? WS_CLIPSIBLINGS | WS_CLIPCHILDREN : 0);
    for (int i = 0; i < 4; ++i)
        button(11 + 2 * i, cx / 2, 20 * i, cx - 2, 0);
    HWND s = CreateWindowExA(0, "STATIC", LangText(IDS_INFO_LINETYPE).c_str(), WS_CHILD | WS_VISIBLE, 1, 100, cx - 2, 20, hwnd,
                             HMENU(INT_PTR(kLineText)), module, nullptr);
    if (s)
        SendMessageA(s, WM_SETFONT, WPARAM(font), 0);
    BuildSystemMenu();
}

// Runs at creation and again on size changes, so the menu has to be emptied first or its entries
// would pile up. Deleting position 0 repeatedly moves the next entry up; calls beyond the last
// entry merely fail.
void DSP_Info::BuildSystemMenu()
{
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (!menu)
        return;
    for (int i = 0; i < 21; ++i)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    AppendMenuA(menu, MF_STRING, SC_MOVE, LangText(IDS_SYS_MOVE).c_str());
    AppendMenuA(menu, MF_STRING, SC_SIZE, LangText(IDS_SYS_SIZE).c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, CMD_RESET_ZOOM, LangText(IDS_SYS_RESETZOOM).c_str());
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, CMD_HIDE, LangText(IDS_SYS_HIDE).c_str());
}

// Line types 0 to 4 have their names at string ids 100 to 104, so type 2 reads string 102. The
// controls are invalidated one by one so that the lamps repaint with the new point too.
void DSP_Info::ShowLineType()
{
    // A line type without a name shows "?" rather than a missing string.
    const std::string name = lineType >= 0 && lineType <= 4 ? LangText(uint16_t(100 + lineType)) : "?";
    const std::string text = LangText(IDS_INFO_LINETYPE) + " " + name;
    SetDlgItemTextA(hwnd, kLineText, text.c_str());
    for (int id = kLampFirst; id <= kLineText; ++id)
        if (HWND c = GetDlgItem(hwnd, id))
            InvalidateRect(c, nullptr, TRUE);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// The control id must lie between 10 and 18, which WM_DRAWITEM checks, since it indexes kLampBits:
// id 14 gives index 4, FL_DRILL. For a button 20 high, d is (20 / 3) * 2 = 12, so the lamp spans y
// 4 to 16 and the label starts at x = 22.
void DSP_Info::DrawLamp(const DRAWITEMSTRUCT& item) const
{
    const int index = int(item.CtlID) - kLampFirst;
    const bool on = point && (point->atr.GetAtr() & kLampBits[index]) != 0;
    RECT r = item.rcItem;
    DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (on ? DFCS_PUSHED : 0));
    const int h = r.bottom - r.top;
    const int d = (h / 3) * 2;
    char label[64] = {};
    GetWindowTextA(item.hwndItem, label, sizeof label);
    const int mode = SetBkMode(item.hDC, TRANSPARENT);
    TextOutA(item.hDC, d + 10, 2, label, int(std::strlen(label)));
    SetBkMode(item.hDC, mode);
    HBRUSH brush = CreateSolidBrush(on ? RGB(240, 90, 0) : RGB(130, 0, 0));
    HGDIOBJ old = SelectObject(item.hDC, brush);
    Ellipse(item.hDC, 5, h / 2 - d / 2, d + 2, d / 2 + h / 2);
    // The brush must be out of the DC before it can be deleted.
    SelectObject(item.hDC, old);
    DeleteObject(brush);
}

LRESULT DSP_Info::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        // CreateWindowExA has not returned yet, and OnCreate needs hwnd as the parent of its
        // controls.
        hwnd = m_hWnd;
        OnCreate(*reinterpret_cast<const CREATESTRUCTA*>(lParam));
        return 0;
    case WM_CLOSE:
        // The window goes; the object forgets it first.
        hwnd = nullptr;
        return Default(msg, wParam, lParam);
    case WM_NCDESTROY:
        // Covers a window destroyed from outside, for example along with its owner, so that no
        // stale handle stays behind.
        if (hwnd == m_hWnd)
            hwnd = nullptr;
        return Default(msg, wParam, lParam);
    default:
        break;
    }
    // Before WM_CREATE, and once the object has let the window go, the window is left to itself.
    return hwnd == m_hWnd ? OnInfoMessage(msg, wParam, lParam) : Default(msg, wParam, lParam);
}

LRESULT DSP_Info::OnInfoMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            BuildSystemMenu();
        break;
    case WM_SYSCOMMAND: {
        // Windows uses the low four bits of a system command itself, so they are masked off for
        // SC_CLOSE. CMD_HIDE is compared unmasked, because 1000 would turn into 992. Swallowing
        // SC_CLOSE does not stop a WM_CLOSE sent directly, which still ends the window.
        const UINT command = UINT(wParam & 0xFFF0u);
        if (command == SC_CLOSE)
            return 0;
        if (wParam == CMD_HIDE) {
            Hide();
            return 0;
        }
        break;
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxTrackSize = POINT{maxTrackWidth, maxTrackHeight};
        info->ptMinTrackSize = POINT{minTrackWidth, minTrackHeight};
        return 0;
    }
    case WM_SHOWPOINT:
        ShowLineType();
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID >= UINT(kLampFirst) && item->CtlID <= UINT(kLampLast)) {
            DrawLamp(*item);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A class already registered counts as success, so repeated calls are fine. The structure is
// cleared again after the query, so that nothing from it reaches the registration.
int DSP_InfoRegisterClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    if (GetClassInfoExA(instance, kClassName, &wc))
        return 1;
    wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_BYTEALIGNCLIENT | CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = sv::WindowObject::Proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "DSPSINFO");
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClassExA(&wc) ? 1 : 0;
}

// Windows refuses this while a window of the class still exists, so the windows must be destroyed
// first.
void DSP_InfoUnregisterClass(HINSTANCE instance)
{
    UnregisterClassA(kClassName, instance);
}
