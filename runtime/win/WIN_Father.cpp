/*
 * Implements the common window wrapper, a list that forwards WM_SIZE to wrappers, and a rebar
 * control built on the wrapper. The owner's window procedure drives it: it calls
 * WIN_Handler::WMSize, which picks the objects concerned by their handles and reaches the rebar's
 * own WMSize through the virtual call. For the rebar, alignment comes first, then Create, then the
 * bands, since Create turns the alignment into a window style and the bands are sent to the window
 * it made. Band heights are later corrected through CmdNotify when the rebar reports a changed
 * child size.
 */
#include "runtime/win/WIN_Father.h"
#include "common/SvHeap.h"
#include <commctrl.h>

WIN_Father::WIN_Father() : m_hWnd(nullptr), m_hParent(nullptr) {}

WIN_Father::~WIN_Father()
{
    m_hWnd = nullptr;
    m_hParent = nullptr;
}

void WIN_Father::WMSize(HWND, WPARAM, LPARAM) {}
LRESULT WIN_Father::WMNotify(HWND, WPARAM, LPARAM) { return 0; }
void WIN_Father::WMMove(HWND, WPARAM, LPARAM) {}
void WIN_Father::WMPaint(HWND, WPARAM, LPARAM) {}

HWND WIN_Father::SetHandleParent(HWND parent)
{
    HWND previous = m_hParent;
    m_hParent = parent;
    return previous;
}

// ---- WIN_Handler --------------------------------------------------------------------------------

namespace {
const int kHandlerStep = 10;

WIN_Father** AllocObjects(int entries)
{
    return SvHeapAllocArray<WIN_Father*>(size_t(entries));
}
}  // namespace

// When the first allocation fails the capacity stays 0, and AddClass tries again.
WIN_Handler::WIN_Handler() : m_objects(AllocObjects(kHandlerStep)), m_count(0), m_capacity(0)
{
    if (m_objects != nullptr)
        m_capacity = kHandlerStep;
}

WIN_Handler::~WIN_Handler()
{
    SvHeapFree(m_objects);
}

int WIN_Handler::AddClass(WIN_Father* object)
{
    if (object == nullptr)
        return 0;
    // An object listed twice would get each WM_SIZE twice, so a second registration changes
    // nothing.
    for (int i = 0; i < m_count; ++i)
        if (m_objects[i] == object)
            return 1;
    // Grows while one slot is still free: with a capacity of 10 the tenth object already moves the
    // list to 20 slots.
    if (m_objects == nullptr || m_count + 1 >= m_capacity) {
        int capacity = m_objects == nullptr ? kHandlerStep : m_capacity + kHandlerStep;
        WIN_Father** grown = AllocObjects(capacity);
        // The old array has not been touched yet, so the registered objects stay registered.
        if (grown == nullptr)
            return 0;
        if (m_objects != nullptr) {
            CopyMemory(grown, m_objects, sizeof(WIN_Father*) * m_count);
            SvHeapFree(m_objects);
        }
        m_objects = grown;
        m_capacity = capacity;
    }
    m_objects[m_count++] = object;
    return 1;
}

int WIN_Handler::RemoveClass(WIN_Father* object)
{
    if (object == nullptr)
        return 0;
    for (int i = 0; i < m_count; ++i) {
        if (m_objects[i] != object)
            continue;
        // Closes the gap: removing index 1 of 4 moves 4 - 1 - 1 = 2 pointers down. MoveMemory is
        // needed because the two ranges overlap.
        MoveMemory(m_objects + i, m_objects + i + 1, sizeof(WIN_Father*) * (m_count - i - 1));
        m_objects[--m_count] = nullptr;
        return 1;
    }
    return 0;
}

// Walks the live array, so a WMSize handler must not remove objects from this list: the later ones
// would move down a slot and one could be passed over.
int WIN_Handler::WMSize(HWND window, WPARAM wParam, LPARAM lParam)
{
    for (int i = 0; i < m_count; ++i) {
        WIN_Father* object = m_objects[i];
        HWND parent = object->GetHandleParent();
        // A missing parent is ruled out first, so that it cannot match a null window. An object
        // that matches by both handles is still called once.
        if ((parent != nullptr && parent == window) || object->GetHandle() == window)
            object->WMSize(window, wParam, lParam);
    }
    return 1;
}

// ---- WIN_Rebar ----------------------------------------------------------------------------------

WIN_Rebar::WIN_Rebar() : m_align(TOP), m_newLine(0)
{
    // Registers the rebar and toolbar window classes; without this CreateWindowExA in Create may
    // not find the rebar class.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

int WIN_Rebar::Create(HWND parent)
{
    // CCS_NOPARENTALIGN keeps the control from moving itself to an edge of the parent, which would
    // work against the placing done in WMSize. The window starts with size 0 and gets its real one
    // there.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT | RBS_BANDBORDERS |
                  CCS_NODIVIDER | CCS_NOPARENTALIGN;
    // LEFT is 1 and RIGHT is 3, so the lowest bit marks the two vertical sides.
    if (m_align & 1)
        style |= CCS_VERT;
    HWND rebar = CreateWindowExA(WS_EX_TOOLWINDOW, REBARCLASSNAMEA, nullptr, style, 0, 0, 0, 0, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (rebar == nullptr)
        return 0;
    REBARINFO info = {};
    info.cbSize = sizeof info;
    if (!SendMessageA(rebar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info))) {
        DestroyWindow(rebar);
        return 0;
    }
    // The handles are stored only after both steps succeeded, so a failed Create leaves the object
    // as it was.
    m_hWnd = rebar;
    m_hParent = parent;
    return 1;
}

// After Create a new value changes only where WMSize places the rebar; the vertical style stays as
// it was created.
WIN_Rebar::Align WIN_Rebar::SetAlignment(Align alignment)
{
    Align previous = m_align;
    m_align = alignment;
    return previous;
}

void WIN_Rebar::NewLine() { m_newLine = 1; }

int WIN_Rebar::AddBand(HWND toolbar, const char* text, HBITMAP background, bool menu)
{
    REBARBANDINFOA band = {};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE;
    if (text != nullptr)
        band.fMask |= RBBIM_TEXT;
    if (background != nullptr)
        band.fMask |= RBBIM_BACKGROUND;
    band.fStyle = RBBS_CHILDEDGE | RBBS_FIXEDBMP | RBBS_GRIPPERALWAYS;
    if (menu)
        band.fStyle |= RBBS_VARIABLEHEIGHT;
    // The request of NewLine serves one band and is then cleared.
    if (m_newLine) {
        band.fStyle |= RBBS_BREAK;
        m_newLine = 0;
    }
    band.hwndChild = toolbar;
    band.cxMinChild = menu ? 0 : 250;
    // The high word of the toolbar's button size is the button height, so the toolbar needs its
    // final button size before it is added.
    band.cyMinChild = HIWORD(SendMessageA(toolbar, TB_GETBUTTONSIZE, 0, 0));
    band.cx = 250;
    band.lpText = const_cast<char*>(text);
    band.hbmBack = background;
    // Index -1 appends the band behind the existing ones.
    SendMessageA(m_hWnd, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    return 1;
}

int WIN_Rebar::AddToolbar(HWND toolbar, const char* text, HBITMAP background, int, int, int, int)
{
    return AddBand(toolbar, text, background, false);
}

int WIN_Rebar::AddMenu(HWND toolbar, const char* text, HBITMAP background, int, int, int, int)
{
    return AddBand(toolbar, text, background, true);
}

// Reads the band first and changes just the four sizes, so the child window and the other child
// size fields go back as they were.
int WIN_Rebar::UpdateBandSize(unsigned int band, int minWidth, int minHeight, int width, int maxHeight)
{
    REBARBANDINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE;
    SendMessageA(m_hWnd, RB_GETBANDINFOA, band, reinterpret_cast<LPARAM>(&info));
    info.cxMinChild = minWidth;
    info.cyMinChild = minHeight;
    info.cx = width;
    info.cyMaxChild = maxHeight;
    SendMessageA(m_hWnd, RB_SETBANDINFOA, band, reinterpret_cast<LPARAM>(&info));
    return 1;
}

void WIN_Rebar::WMSize(HWND parent, WPARAM, LPARAM)
{
    RECT client = {};
    GetClientRect(parent, &client);
    // The rebar fits its height (or its width, when vertical) to its bands at the new length:
    // when that changed the size it was placed with, it is placed once more with the new size.
    for (int pass = 0; pass < 2; ++pass) {
        RECT own = {};
        GetWindowRect(m_hWnd, &own);
        // GetWindowRect gives screen coordinates, so only the differences are used, never the
        // corners.
        int width = own.right - own.left;
        int height = own.bottom - own.top;
        int x = 0, y = 0, cx = client.right - client.left, cy = client.bottom - client.top;
        switch (m_align) {
        case LEFT:
            cx = width;
            break;
        case BOTTOM:
            y = client.bottom - height;
            cy = height;
            break;
        case RIGHT:
            x = client.right - width;
            cx = width;
            break;
        default:
            break;
        }
        MoveWindow(m_hWnd, x, y, cx, cy, TRUE);
        // At the top and left the origin is 0, 0 whatever size the rebar takes, so one pass is
        // enough. At the bottom it matters: in a client area 600 high a rebar of 40 goes to y =
        // 560, and if it then grows to 66 the second pass moves it to 534.
        if (m_align != BOTTOM && m_align != RIGHT)
            break;
        GetWindowRect(m_hWnd, &own);
        if (own.right - own.left == cx && own.bottom - own.top == cy)
            break;
    }
}

int WIN_Rebar::CmdNotify(LPARAM lParam)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    // The code is checked before the cast below, because only RBN_CHILDSIZE carries an
    // NMREBARCHILDSIZE.
    if (header == nullptr || m_hWnd == nullptr || header->hwndFrom != m_hWnd || header->code != RBN_CHILDSIZE)
        return 0;
    const NMREBARCHILDSIZE* size = reinterpret_cast<const NMREBARCHILDSIZE*>(lParam);
    REBARBANDINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD;
    SendMessageA(m_hWnd, RB_GETBANDINFOA, size->uBand, reinterpret_cast<LPARAM>(&info));
    int childWidth = size->rcChild.right - size->rcChild.left;
    int childHeight = size->rcChild.bottom - size->rcChild.top;
    // The toolbar must get its new size before TB_GETROWS, so that the rows are counted at the new
    // width.
    SendMessageA(info.hwndChild, WM_SIZE, 0, MAKELPARAM(childWidth, childHeight));
    int rows = static_cast<int>(SendMessageA(info.hwndChild, TB_GETROWS, 0, 0));
    int buttonHeight = HIWORD(SendMessageA(info.hwndChild, TB_GETBUTTONSIZE, 0, 0));
    // Minimum and maximum height are both set to what the rows need, for example 2 * 22 = 44. The
    // minimum width of 0 lets the band be narrowed freely.
    UpdateBandSize(size->uBand, 0, rows * buttonHeight, size->rcChild.right, rows * buttonHeight);
    return 1;
}
