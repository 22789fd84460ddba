// The editor frame: construction, the window's children and layout, pieces in and out, the
// mode operations and the piece list's drawing and tooltips.
#include "pieceeditor/frame/WIN_EditPiece.h"
#include "pieceeditor/frame/EditorPeers.h"
#include "pieceeditor/frame/FrameIds.h"
#include "pieceeditor/frame/LineClick.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/view/KUKUC.h"
#include "common/CLS_Kuk.h"
#include "common/CLS_Language.h"
#include "common/IOKUS.h"
#include "common/LangMessageBox.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <windowsx.h>
#include <cstdio>
#include <cstring>
#include <new>

// Keeps the editor's pieces in one growing array behind a frame window, with a list, a zoom view
// and bars as its children. The window class must be registered before a frame is constructed; the
// constructor's CreateWindowExA call then re-enters the object through OnMessage and OnCreate, so
// the children exist before the constructor goes on. Pieces from each source pass through Append,
// which hands them to the frame until its destructor, and they are written out again by index. The
// current mode is spread over operation, state and viewFlags, so the mode setters have to change
// these together.
EditMouseState g_editMouse = {};
WIN_EditPiece* g_editFrame = nullptr;

namespace {

const char kFrameClass[] = "YRPE_EDITPIECE";
const char kTitle[] = "Piece Editor";
const int kListWidth = 80;

// Fills nine right edges for the status bar, in client pixels. The first eight come from measuring
// sample texts in the bar's own font, with 8 pixels added to each; samples 120 and 30 wide give
// edges 128 and 166. The last edge is the client width at the time of the call.
void MeasureParts(HWND bar, int* edges)
{
    const char* texts[9] = {"-99999.99 x -99999.99", "Mode:", "Selected atd......", "", "", "", "", "", ""};
    HDC dc = GetDC(bar);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(bar, WM_GETFONT, 0, 0)));
    int right = 0;
    for (int i = 0; i < 8; ++i) {
        RECT r = {0, 0, 0, 0};
        // DT_CALCRECT only measures and draws nothing. A zero result puts the running edge back to
        // 0 instead of adding the padding.
        const int h = DrawTextA(dc, texts[i], -1, &r, DT_CALCRECT | DT_SINGLELINE);
        right = h == 0 ? 0 : right + (r.right - r.left) + 8;
        edges[i] = right;
    }
    // The old font goes back before the DC is released; the bar's font belongs to the bar and is
    // not deleted here.
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    RECT client = {};
    GetClientRect(bar, &client);
    edges[8] = client.right;
}

// The view class's background: a solid brush of the option's colour. The class was registered
// with a system colour index (a small number), which is no brush to delete.
void SetViewBackground(HWND view, COLORREF colour)
{
    if (!view)
        return;
    // The brush is set on the class, so it serves each window of that class from its next erase
    // on. The call returns the brush it replaces, which nothing else here holds, so it is freed
    // below.
    HBRUSH old = reinterpret_cast<HBRUSH>(
        SetClassLongPtrA(view, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(CreateSolidBrush(colour))));
    if (reinterpret_cast<ULONG_PTR>(old) > 0x100)
        DeleteObject(old);
}

}  // namespace

// Has to succeed before a WIN_EditPiece is constructed, because the constructor creates its window
// by this class name. Returns 0 when Windows refuses the registration.
ATOM RegisterEditFrameClass(HINSTANCE instance)
{
    WNDCLASSA wc = {};
    wc.style = 0x1003;  // byte-aligned client, horizontal and vertical redraw
    wc.lpfnWndProc = sv::WindowObject::Proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "EDITOR");
    wc.hCursor = LoadCursorA(instance, "NORMALCUR");
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    wc.lpszClassName = kFrameClass;
    return RegisterClassA(&wc);
}

// Windows refuses to remove a class while a window of it still exists, so the frame has to be
// destroyed first.
void UnregisterEditFrameClass(HINSTANCE instance)
{
    UnregisterClassA(kFrameClass, instance);
}

// The frame's messages, from WM_NCCREATE (the object is bound by the window base) on.
LRESULT WIN_EditPiece::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND window = m_hWnd;
    WIN_EditPiece* frame = this;
    switch (message) {
    case WM_CREATE:
        return OnCreate(window);
    case WM_DESTROY:
        // From here on the methods that test hwnd, such as Redraw, Show and TranslateAccel, do
        // nothing, and the destructor does not destroy the window a second time.
        hwnd = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    switch (message) {
    case WM_SIZE:
        // The children are laid out first; the default handling still sees the message afterwards.
        frame->OnSize(UINT(wParam));
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
        MINMAXINFO* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = 350;
        mm->ptMinTrackSize.y = 300;
        return 0;
    }
    case WM_ERASEBKGND: {
        // The frame's own background stays hollow (its children cover it); only the band of the
        // toolbar, which does not erase itself, gets the button face.
        if (frame->toolbar) {
            RECT band = {};
            GetWindowRect(frame->toolbar, &band);
            // The rectangle is converted from screen to client coordinates as two points, its top
            // left and bottom right corners.
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&band), 2);
            FillRect(reinterpret_cast<HDC>(wParam), &band, GetSysColorBrush(COLOR_BTNFACE));
        }
        return 1;
    }
    case WM_DRAWITEM:
        frame->OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Items are square, with a side of twice the height of a horizontal scroll bar: a 17-pixel
        // bar gives 34 by 34.
        mi->itemWidth = mi->itemHeight = UINT(2 * GetSystemMetrics(SM_CYHSCROLL));
        return TRUE;
    }
    case WM_NOTIFY:
        return frame->OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_COMMAND:
        frame->OnCommand(window, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        frame->OnSysCommand(window, int(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}


// Builds the state, then the window. A failure to create the window leaves created at 0 and the
// object still destructible, so the caller has to ask IsCreated before using the frame. The window
// stays hidden until Show.
WIN_EditPiece::WIN_EditPiece(HWND parent, const char* title, HINSTANCE inst)
    : hwnd(nullptr), parentWindow(parent), toolbar(nullptr), statusBar(nullptr), pieceList(nullptr),
      toolTip(nullptr), view(nullptr), popupMenu(nullptr), menu(nullptr), statusRect(), zoomView(nullptr),
      created(0), viewFlags(0), state(0), operation(0), pieces(nullptr), pieceCount(0), pieceCapacity(10),
      current(0), info(nullptr), options(nullptr), anchor(), corner(), cursorFind(nullptr), cursorZoom(nullptr),
      cursorSelectLine(nullptr), cursorSelectPoint(nullptr), cursorMove(nullptr), listProc(nullptr), drawing(0),
      savedCursor(nullptr), instance(inst), listHost(nullptr), tipText()
{
    pieces = new CLS_EdPiece*[size_t(pieceCapacity)]();
    options = new OPT_Editor();
    // Options are loaded once without a window, so that the view flags already hold when OnCreate
    // runs inside CreateWindowExA, and once more below when the window exists.
    options->Load(nullptr);
    OPT_Dilec* po = options->GetPieceOptions();
    SetViewFlag(InfoWindow, options->infoWindow != 0);
    SetViewFlag(ViewDoublePoints, po && po->viewDoublePoints != 0);
    SetViewFlag(ViewFirstPoints, po && po->viewFirstPoints != 0);
    SetViewFlag(ViewPoints, po && po->viewPoints != 0);
    SetViewFlag(ViewLineBreaks, po && po->viewLineBreaks != 0);
    g_editMouse = EditMouseState();
    ResetLineClick();

    // The caller's title is cut to 30 characters. With the separator and the fixed title that is
    // at most 45 characters, well inside the buffer.
    char text[128];
    if (title && title[0])
        snprintf(text, sizeof text, "%.30s - %s", title, kTitle);
    else
        snprintf(text, sizeof text, "%s", kTitle);
    // WM_CREATE is handled before this call returns, so view, info and listHost are already set on
    // success. The cast matters because the pointer travels as void*: the class procedure belongs
    // to the base class and must get the address of that base.
    HWND w = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, kFrameClass, text, WS_OVERLAPPEDWINDOW,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, instance,
                             static_cast<sv::WindowObject*>(this));
    if (!w) {
        created = 0;
        return;
    }
    if (HMENU m = LangLoadMenu("EPM")) {
        SetMenu(w, m);
        // SetMenu does not destroy a menu it replaces, so one held earlier has to be destroyed
        // here.
        if (menu)
            DestroyMenu(menu);
        menu = m;
    }
    created = 1;
    options->Load(w);
    SetViewFlag(InfoWindow, options->infoWindow != 0);
    SetViewFlag(ViewDoublePoints, po && po->viewDoublePoints != 0);
    SetViewFlag(ViewFirstPoints, po && po->viewFirstPoints != 0);
    SetViewBackground(view, options->background);
    cursorFind = LoadCursorA(instance, "FIND");
    cursorZoom = LoadCursorA(instance, "ZOOM");
    cursorSelectLine = LoadCursorA(instance, "SELECTL");
    cursorSelectPoint = LoadCursorA(instance, "SELECTP");
    cursorMove = LoadCursorA(instance, "MOVE");
    savedCursor = nullptr;
    PeerShowInfo(info, GetViewFlag(InfoWindow) ? 1 : 0);
    operation = 0;
}

// Windows go first, children before the frame, because messages sent while they are being
// destroyed can still reach this object, its pieces and the zoom view. Only then are the pieces,
// the array and the helper objects deleted.
WIN_EditPiece::~WIN_EditPiece()
{
    if (toolTip && IsWindow(toolTip))
        DestroyWindow(toolTip);
    if (view && IsWindow(view))
        DestroyWindow(view);
    if (hwnd && IsWindow(hwnd))
        DestroyWindow(hwnd);
    for (int i = 0; i < pieceCount; ++i)
        delete pieces[i];
    delete[] pieces;
    delete zoomView;
    PeerDeleteListHost(listHost);
    delete options;
    PeerDeleteInfo(info);
    // Cursors loaded from resources are shared and need no destroying.
    drawing = 0;
    if (menu)
        DestroyMenu(menu);
    // The global is cleared only if it names this frame, so that destroying one frame cannot drop
    // the pointer to another.
    if (g_editFrame == this)
        g_editFrame = nullptr;
}

// Creates the children in order of need: the bars use hwnd as their parent, the view takes the
// zoom object as its creation parameter, and the info window takes the view.
LRESULT WIN_EditPiece::OnCreate(HWND window)
{
    hwnd = window;
    info = nullptr;
    CreateBars();
    // The callbacks are static functions, so the frame's address goes along as the user value that
    // leads them back to this object.
    zoomView = new CLKUKUC(PaintCallback, MouseCallback, reinterpret_cast<LONG_PTR>(this), &KUKUCProfileYRPE);
    zoomView->SetStyle(zoomView->GetStyle() | 1u);
    view = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, KUKUCProfileYRPE.className, "", 0x50300000,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window,
                           reinterpret_cast<HMENU>(INT_PTR(ID_EP_VIEW)), instance, zoomView);
    // Answering -1 to WM_CREATE makes CreateWindowExA return null, which the constructor reports
    // through created.
    if (!view)
        return -1;
    const std::string title = LangText(IDS_EP_INFO_TITLE, "Point Info");
    info = PeerCreateInfo(view, instance, title.c_str());
    listHost = PeerCreatePieceList(this, window);
    ShowWindow(window, SW_HIDE);
    return 0;
}

void WIN_EditPiece::CreateBars()
{
    static const TBBUTTON kButtons[] = {
        {0, CMD_EP_EXIT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {1, CMD_EP_SAVE_EXIT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {2, CMD_EP_SELECT_POINT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {3, CMD_EP_REMOVE_POINTS, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {5, CMD_EP_POINT_PROPERTIES, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {4, CMD_EP_SELECT_LINE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {11, CMD_EP_REVERSE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {5, CMD_EP_LINE_PROPERTIES, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {12, CMD_EP_UNSELECT_ALL, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {6, CMD_EP_ZOOM_IN, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {7, CMD_EP_ZOOM_OUT, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {8, CMD_EP_ZOOM_PIECE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {9, CMD_EP_ZOOM_MOUSE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {13, CMD_EP_SPLINE, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {14, CMD_EP_SPLINE2, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
        {10, CMD_EP_VIEW_POINTS, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
    };
    // The count 22 is also passed as a plain number to CreateToolbarEx, so adding or removing an
    // entry must change both; this check stops the build when the table and the number differ.
    static_assert(sizeof kButtons / sizeof kButtons[0] == 22, "the toolbar's entries");
    toolbar = CreateToolbarEx(hwnd, 0x46000100, ID_EP_TOOLBAR, 10, instance, IDB_EP_TOOLBAR, kButtons, 22, 16, 16,
                              16, 16, sizeof(TBBUTTON));
    if (toolbar)
        ShowWindow(toolbar, SW_SHOW);
    statusBar = CreateStatusWindowA(0x56800000, "", hwnd, ID_EP_STATUSBAR);
    if (statusBar) {
        int edges[9];
        MeasureParts(statusBar, edges);
        SendMessageA(statusBar, SB_SETPARTS, 9, reinterpret_cast<LPARAM>(edges));
        // The bar's size is kept because OnSize subtracts its height from the client area when
        // placing the view and the list.
        GetClientRect(statusBar, &statusRect);
        SetStatusText("Mode:", ID_EP_STATUSBAR + 1, SBT_POPOUT);
    }
}

// The part number is the distance of id from ID_EP_STATUSBAR, so ID_EP_STATUSBAR + 2 writes to
// part 2. The style occupies higher bits of the same parameter and can be OR-ed in.
void WIN_EditPiece::SetStatusText(const char* text, int id, int style)
{
    if (statusBar)
        SendMessageA(statusBar, SB_SETTEXTA, WPARAM((id - ID_EP_STATUSBAR) | style), reinterpret_cast<LPARAM>(text));
}

void WIN_EditPiece::OnSize(UINT kind)
{
    // A minimized frame has no useful client area; returning here keeps the children at their last
    // size.
    if (kind == SIZE_MINIMIZED)
        return;
    RECT client = {};
    GetClientRect(hwnd, &client);
    const LPARAM size = MAKELPARAM(client.right, client.bottom);
    // Toolbar and status bar place themselves on WM_SIZE, so they must get it before the toolbar's
    // bottom edge is read below.
    if (toolbar)
        SendMessageA(toolbar, WM_SIZE, kind, size);
    if (statusBar)
        SendMessageA(statusBar, WM_SIZE, kind, size);
    int top = 0;
    if (toolbar) {
        RECT r = {};
        GetWindowRect(toolbar, &r);
        POINT p = {r.left, r.bottom};
        ScreenToClient(hwnd, &p);
        top = p.y;
    }
    // The list and the view share the height between the bars. With a client area of 800 by 600, a
    // toolbar ending at 30 and a status bar 20 high, bottom is 580, the view is 720 by 550 at (80,
    // 30) and the list is 80 by 550.
    const int bottom = client.bottom - (statusRect.bottom - statusRect.top);
    if (view)
        MoveWindow(view, kListWidth, top, client.right - kListWidth, bottom - top, TRUE);
    if (pieceList)
        MoveWindow(pieceList, 0, top, kListWidth, bottom - top, TRUE);
}

// ---- pieces in and out ------------------------------------------------------------------------

int WIN_EditPiece::Append(CLS_EdPiece* piece)
{
    // Takes ownership of the piece. The array grows by 10 while one slot is still free: with a
    // capacity of 10, the tenth piece, added when pieceCount is 9, moves the array to 20 slots.
    // Unused slots are null.
    if (pieceCount + 1 >= pieceCapacity) {
        CLS_EdPiece** grown = new CLS_EdPiece*[size_t(pieceCapacity + 10)]();
        for (int i = 0; i < pieceCount; ++i)
            grown[i] = pieces[i];
        delete[] pieces;
        pieces = grown;
        pieceCapacity += 10;
    }
    pieces[pieceCount] = piece;
    ++pieceCount;
    // The list item is added after the count is raised, so that PieceAt already accepts the new
    // index if the list draws at once.
    PeerAddPieceItem(listHost, pieceCount - 1);
    Redraw();
    return 1;
}

int WIN_EditPiece::AddPiece(const CLS_IOKUS& record)
{
    CLS_EdPiece* p = new CLS_EdPiece(record, options->GetPieceOptions());
    return Append(p);
}

// Converts the plain record to the class form so that both kinds of record take the same way in.
int WIN_EditPiece::AddIOKUS(const IOKUS& record)
{
    CLS_IOKUS converted;
    converted = record;
    return AddPiece(converted);
}

int WIN_EditPiece::AddPoints(const tagAPOINT* points, int count, int index)
{
    CLS_EdPiece* p = new CLS_EdPiece(points, count, index, options->GetPieceOptions());
    return Append(p);
}

// The new piece joins the array only if the properties dialog answers 1. With another answer it is
// deleted here and neither the array nor the list has seen it.
int WIN_EditPiece::NewPiece(HWND owner)
{
    CLS_EdPiece* p = new CLS_EdPiece();
    p->SetOptions(options->GetPieceOptions());
    if (PeerEditPieceProperties(owner, p) != 1) {
        delete p;
        return 0;
    }
    return Append(p);
}

// Returns null when i names no piece, as GetPiece and GetPoints also do.
IOKUS* WIN_EditPiece::GetIOKUS(const IOKUS* tpl, int i) const
{
    CLS_EdPiece* p = PieceAt(i);
    return p ? p->WriteRecord(tpl) : nullptr;
}

CLS_IOKUS* WIN_EditPiece::GetPiece(const CLS_IOKUS* tpl, int i) const
{
    CLS_EdPiece* p = PieceAt(i);
    return p ? p->WriteClsRecord(tpl) : nullptr;
}

// With an index that names no piece, outCount is not written, so the caller must test the returned
// pointer before using the count. outCount may be null.
tagAPOINT* WIN_EditPiece::GetPoints(const tagAPOINT* points, int count, int32_t* outCount, int i) const
{
    CLS_EdPiece* p = PieceAt(i);
    if (!p)
        return nullptr;
    int n = 0;
    tagAPOINT* a = p->WriteArray(points, count, &n);
    if (outCount)
        *outCount = n;
    return a;
}

int WIN_EditPiece::IsPieceOk(int i) const
{
    CLS_EdPiece* p = PieceAt(i);
    return p ? (p->IsOk() ? 1 : 0) : 0;
}

// Counts first, so that no question appears when nothing qualifies, and the message can give the
// number. Of three pieces, one marked OK, one edited but unmarked and one untouched, the count is
// 1. The marking loop must use the same condition as the counting loop.
void WIN_EditPiece::AskToMarkEditedPieces()
{
    int unmarked = 0;
    for (int i = 0; i < pieceCount; ++i)
        if (pieces[i] && !pieces[i]->IsOk() && pieces[i]->IsEdited())
            ++unmarked;
    if (!unmarked)
        return;
    if (LangMessageBox(hwnd, IDS_EP_MARK_EDITED, IDS_EP_MESSAGE, MB_YESNO | MB_ICONQUESTION, unmarked) != IDYES)
        return;
    for (int i = 0; i < pieceCount; ++i)
        if (pieces[i] && !pieces[i]->IsOk() && pieces[i]->IsEdited())
            pieces[i]->SetOk(1);
    if (pieceList)
        InvalidateRect(pieceList, nullptr, TRUE);
}

// Sets the view's extent from the current piece's rectangle, cut to whole units. Vertical values
// run upwards: top is the larger one, as the step computed from top - bottom expects.
void WIN_EditPiece::FitToPiece(float margin)
{
    CLS_EdPiece* p = Current();
    if (!p || !zoomView)
        return;  // no piece yet: the view keeps its extent
    const FRECT f = p->GetRect();
    int32_t left = int32_t(f.left), top = int32_t(f.top), right = int32_t(f.right), bottom = int32_t(f.bottom);
    // Each edge moves by a share of its own coordinate. With margin 0.25, a left edge of 1000
    // becomes 750 and a right edge of 2000 becomes 2500. A margin of 0 leaves the rectangle as it
    // is.
    if (margin > 0) {
        left = left - int32_t(float(left) * margin);
        right = int32_t(float(right) * (1.0f + margin));
        top = int32_t(float(top) * (1.0f + margin));
        bottom = bottom - int32_t(float(bottom) * margin);
    }
    // The two steps are a 25th of the width and of the height, in whole units: a width of 2500
    // gives 100.
    zoomView->SetExtent(left, top, right, bottom, (right - left) / 25, (top - bottom) / 25, 1);
}

// ---- modes ------------------------------------------------------------------------------------

void WIN_EditPiece::SetLinePick(int on)
{
    // The state bit records that a line is being picked, while the look flags steer what is looked
    // for and shown. Switching off clears both look flags, whichever of them was set.
    SetState(LinePick, on != 0);
    if (on) {
        SetViewFlag(LookLine, true);
        SetViewFlag(LookPoint, false);
    } else {
        SetViewFlag(LookLine, false);
        SetViewFlag(LookPoint, false);
    }
}

// Picking a point sets LookLine as well as LookPoint, unlike SetLinePick, which leaves LookPoint
// off.
void WIN_EditPiece::SetPointPick(int on)
{
    SetState(PointPick, on != 0);
    SetViewFlag(LookLine, on != 0);
    SetViewFlag(LookPoint, on != 0);
}

// A non-zero code arms an operation and switches on the pick it needs; 0 disarms the one in force.
// Code 401, for instance, switches on the point pick, and a later 0 switches it off again. A code
// in neither list is stored without touching the pick.
void WIN_EditPiece::SetOperation(int32_t code)
{
    if (code != 0) {
        operation = code;
        switch (code) {
        case 100: case 300: case 301: case 400: case 402: case 600: case 700:
            SetLinePick(1);
            break;
        case 101: case 401: case 500: case 701: case 800:
            SetPointPick(1);
            break;
        default:
            break;
        }
        return;
    }
    // The pick to switch off is found from the stored operation, so operation may be zeroed only
    // after this switch. The case lists here and above must stay equal, or a disarmed operation
    // would leave its pick on.
    switch (operation) {
    case 100: case 300: case 301: case 400: case 402: case 600: case 700:
        SetLinePick(0);
        break;
    case 101: case 401: case 500: case 701: case 800:
        SetPointPick(0);
        break;
    default:
        break;
    }
    operation = 0;
}

// Entering the mode drops the line and point look flags, so that moving is the only look in force;
// leaving it clears all three.
void WIN_EditPiece::SetLineMoveMode(int on)
{
    if (on) {
        SetState(LineMove, true);
        SetViewFlag(LookMove, true);
        SetViewFlag(LookLine, false);
        SetViewFlag(LookPoint, false);
    } else {
        SetState(LineMove, false);
        SetViewFlag(LookLine, false);
        SetViewFlag(LookPoint, false);
        SetViewFlag(LookMove, false);
    }
}

// Brings the frame back to no operation, no reorder, no line move and no pick. It can be called
// when nothing is armed and then changes nothing.
void WIN_EditPiece::CancelOperation()
{
    if (operation != 0 || GetState(Reorder)) {
        // Leaving the reorder mode gives back the view flags it put aside.
        CLS_EdPiece* piece = Current();
        // The saved bits 1, 2, 4 and 8 stand for points, line breaks, double points and first
        // points. A value of 5 switches points and double points on and the other two off. The
        // Reorder state must still be set here, which is why it is cleared only below.
        if (GetState(Reorder) && piece) {
            const uint32_t saved = piece->savedViewBits;
            SetViewFlag(ViewPoints, (saved & 1) != 0);
            SetViewFlag(ViewLineBreaks, (saved & 2) != 0);
            SetViewFlag(ViewDoublePoints, (saved & 4) != 0);
            SetViewFlag(ViewFirstPoints, (saved & 8) != 0);
            piece->savedViewBits = 0;
            piece->reorderAnchor = nullptr;
        }
        SetLineMoveMode(0);
        SetState(Reorder, false);
        SetPointPick(0);
        SetLinePick(0);
        operation = 0;
        // A null line ends a pending two-click operation, so its first click cannot pair with a
        // click made in a later one.
        LineClick(this, nullptr, tagFPOINT());
        ClearHighlight();
    }
    // The block above has already switched off both picks, so this test and the next serve picks
    // that were switched on without an operation.
    if (GetState(LinePick)) {
        SetLinePick(0);
        ClearHighlight();
    }
    if (GetState(PointPick)) {
        SetPointPick(0);
        ClearHighlight();
    }
}

// The tests run from weakest to strongest and each match replaces the text before it, so their
// order is the priority. Operation 400 during a selection shows "Line to Smooth", and zooming by
// mouse overrides them all. The text goes to part 2, beside the "Mode:" label in part 1.
void WIN_EditPiece::ShowMode()
{
    const char* text = "Ready";
    if (GetViewFlag(LookPoint))
        text = "View Point";
    if (GetViewFlag(LookLine))
        text = "View Line";
    if (GetState(Selecting))
        text = GetState(SelectPoints) ? "Select Point" : "Select Line";
    if (GetState(Moving))
        text = "Move Sel. Items";
    if (operation == 401)
        text = "Smooth 2Pt";
    if (operation == 400)
        text = "Line to Smooth";
    if (operation == 300)
        text = "Line to Offset";
    if (operation == 600)
        text = "Line to Pool";
    if (operation == 500)
        text = "Line to Split";
    if (GetState(ZoomByMouse))
        text = "Zoom by mouse";
    SetStatusText(text, ID_EP_STATUSBAR + 2, 0);
}

// The piece that bears the name counts too, so a name is shared only from the second match on. One
// match, or a null name, answers false.
bool WIN_EditPiece::IsNameShared(const char* name) const
{
    if (!name)
        return false;
    int same = 0;
    for (int i = 0; i < pieceCount; ++i)
        if (strcmp(pieces[i]->GetName(0), name) == 0)
            ++same;
    return same > 1;
}

void WIN_EditPiece::ClearHighlight()
{
    if (CLS_EdPiece* p = Current())
        p->ClearMarks();
}

// Only marks the window for painting; the drawing comes with the next WM_PAINT, so several calls
// in a row cost one repaint.
void WIN_EditPiece::Redraw()
{
    if (hwnd)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE);
}

// Unlike Redraw, this names the view explicitly and asks for the background to be erased.
void WIN_EditPiece::RepaintView()
{
    if (hwnd)
        InvalidateRect(hwnd, nullptr, TRUE);
    if (view)
        InvalidateRect(view, nullptr, TRUE);
}

// Sent, not posted, so OnSysCommand has handled the refresh by the time this returns.
void WIN_EditPiece::Refresh()
{
    if (hwnd)
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_EP_REFRESH, 0);
}

void WIN_EditPiece::Show(int on)
{
    if (hwnd)
        ShowWindow(hwnd, on ? SW_SHOW : SW_HIDE);
}

// Answers 0 when there is no window or no table, which tells the message loop to dispatch the
// message as usual.
int WIN_EditPiece::TranslateAccel(HACCEL accelerators, MSG* message)
{
    return hwnd && accelerators ? TranslateAcceleratorA(hwnd, accelerators, message) : 0;
}

void WIN_EditPiece::ShowPointInfo(const tagAPOINT& p, int lineType, int index)
{
    PeerInfoSetPoint(info, p, lineType, index);
}

void WIN_EditPiece::ShowAbout()
{
    PeerShowAbout(hwnd);
}

// The background colour may have changed in the sheet, so the class brush is rebuilt before the
// repaint is requested.
void WIN_EditPiece::ShowProperties()
{
    PeerShowOptionsSheet(hwnd, options);
    SetViewBackground(view, options->background);
    Redraw();
}

// Builds the menu anew on each call, since its content depends on the look flags. The zoom submenu
// belongs to the popup once appended and goes with it in DestroyMenu.
void WIN_EditPiece::ShowPopupMenu()
{
    popupMenu = CreatePopupMenu();
    if (!popupMenu)
        return;
    HMENU zoom = CreatePopupMenu();
    AppendMenuA(zoom, MF_STRING, CMD_EP_ZOOM_MOUSE, "Zoom Mouse");
    AppendMenuA(zoom, MF_STRING, CMD_EP_ZOOM_RESET, "Reset Zoom");
    AppendMenuA(zoom, MF_STRING, CMD_EP_ZOOM_IN, "Zoom +");
    AppendMenuA(zoom, MF_STRING, CMD_EP_ZOOM_OUT, "Zoom -");
    AppendMenuA(zoom, MF_STRING, CMD_EP_ZOOM_VALUE, "Zoom val");
    AppendMenuA(popupMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(zoom), "Zoom");
    // The selection and editing entries are offered only while neither a line nor a point is being
    // looked for.
    if (!GetViewFlag(LookLine) && !GetViewFlag(LookPoint)) {
        AppendMenuA(popupMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_SELECT_LINE, "Select Line(s)");
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_REORDER, "Line Sequence Select(s)");
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_CLOSE_LINE, "Close Line");
        AppendMenuA(popupMenu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_SELECT_POINT, "Select Point(s)");
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_INSERT_POINTS, "Insert Point");
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_REMOVE_POINTS, "Delete Point");
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_NEXT_POINT, "Next Point");
        AppendMenuA(popupMenu, MF_STRING, CMD_EP_PREV_POINT, "Prev Point");
    }
    POINT p = {};
    GetCursorPos(&p);
    // Returns once the menu is closed, so it can be destroyed right after. The choice reaches the
    // frame as WM_COMMAND and so runs through OnCommand like a toolbar button.
    TrackPopupMenu(popupMenu, TPM_CENTERALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, hwnd, nullptr);
    DestroyMenu(popupMenu);
    popupMenu = nullptr;
}

// ---- the piece list ---------------------------------------------------------------------------

void WIN_EditPiece::OnListSelection()
{
    // The list position is used directly as the index into pieces, so the list has to keep the
    // array's order. No selection, or a position past the last piece, leaves current as it was.
    const LRESULT sel = SendMessageA(pieceList, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR || sel < 0 || sel >= pieceCount)
        return;
    // Has to be set before FitToPiece, which reads the rectangle of the current piece.
    current = int32_t(sel);
    FitToPiece(0);
    Redraw();
}

// Draws one list item: background, the piece's outline, an OK mark and the separating lines. An
// itemID of -1 means an empty list asking for its focus, with nothing to draw.
void WIN_EditPiece::OnDrawItem(const DRAWITEMSTRUCT* item)
{
    if (!item || item->CtlID != ID_EP_PIECELIST || item->itemID == UINT(-1))
        return;
    HDC dc = item->hDC;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    RECT fill = item->rcItem;
    // The line under an item is drawn at its bottom coordinate, which is the first row of the item
    // below. Later items start their fill one pixel lower so as not to paint over it.
    if (item->itemID != 0)
        fill.top += 1;
    FillRect(dc, &fill, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const COLORREF ink = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    const COLORREF oldText = SetTextColor(dc, ink);
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    HPEN outlinePen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldPen = SelectObject(dc, outlinePen);
    const int index = int(item->itemData);
    CLS_EdPiece* piece = PieceAt(index);
    if (piece) {
        CLS_Kuk mapping;
        const FRECT& r = piece->rect;
        // The piece's whole rectangle is mapped into the item, less 2 pixels on each side, so the
        // outline stays clear of the separating lines.
        mapping.m_World = LRECT(int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom));
        mapping.m_Device = RECT{item->rcItem.left + 2, item->rcItem.top + 2, item->rcItem.right - 2,
                                item->rcItem.bottom - 2};
        mapping.m_hDC = dc;
        piece->DrawOutline(&mapping, dc);
    }
    const int l = item->rcItem.left, b = item->rcItem.bottom;
    const bool ok = piece && piece->IsOk();
    // Green for a piece marked OK, otherwise red, also when there is no piece. Both colours are
    // brighter on a selected item to stand out from the highlight.
    HPEN markPen = ok ? CreatePen(PS_SOLID, 2, RGB(0, selected ? 255 : 128, 0))
                      : CreatePen(PS_SOLID, 2, RGB(selected ? 255 : 192, 0, 0));
    SelectObject(dc, markPen);
    if (ok) {
        // The tick sits in the lower left corner: with left 0 and bottom 34 it runs from (2, 29)
        // through (3, 31) to (7, 25).
        MoveToEx(dc, l + 2, b - 5, nullptr);
        LineTo(dc, l + 3, b - 3);
        LineTo(dc, l + 7, b - 9);
    } else {
        MoveToEx(dc, l + 2, b - 3, nullptr);
        LineTo(dc, l + 7, b - 9);
        MoveToEx(dc, l + 2, b - 9, nullptr);
        LineTo(dc, l + 7, b - 3);
    }
    // A pen cannot be deleted while it is selected, so the first pen returns before both created
    // pens are freed. The separating lines below are drawn with that restored pen.
    SelectObject(dc, oldPen);
    DeleteObject(markPen);
    DeleteObject(outlinePen);
    MoveToEx(dc, item->rcItem.left, item->rcItem.bottom, nullptr);
    LineTo(dc, item->rcItem.right, item->rcItem.bottom);
    MoveToEx(dc, item->rcItem.left, item->rcItem.top, nullptr);
    LineTo(dc, item->rcItem.right, item->rcItem.top);
    SetBkMode(dc, oldBk);
    SetTextColor(dc, oldText);
}

LRESULT WIN_EditPiece::OnNotify(NMHDR* header)
{
    if (!header)
        return 0;
    if (header->code == TTN_GETDISPINFOA) {
        NMTTDISPINFOA* di = reinterpret_cast<NMTTDISPINFOA*>(header);
        // With TTF_IDISHWND set, idFrom holds a window handle instead of an id, so the control's
        // id is fetched from it.
        const UINT_PTR id = (di->uFlags & TTF_IDISHWND) ? UINT_PTR(GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)))
                                                         : header->idFrom;
        // Emptied first, so a list row with no piece behind it yields an empty tip and not the
        // text of the previous one.
        tipText[0] = 0;
        // Ids below ID_EP_PIECELIST name string resources; ids from there on count the visible
        // rows of the list.
        if (id < ID_EP_PIECELIST) {
            const LangString s{uint16_t(id)};
            lstrcpynA(tipText, s ? s : "", sizeof tipText);
        } else {
            // Rows are counted from the first visible item, so the scroll position is added: with
            // item 3 at the top, ID_EP_PIECELIST + 2 means piece 5.
            const LRESULT top = pieceList ? SendMessageA(pieceList, LB_GETTOPINDEX, 0, 0) : 0;
            const int index = int(top) + int(id - ID_EP_PIECELIST);
            if (CLS_EdPiece* p = PieceAt(index))
                snprintf(tipText, sizeof tipText, "Name:\"%s\"   Style:\"%s\"   Size:\"%s\"   Width:\"%s\"",
                         p->GetName(0), p->GetName(3), p->GetName(1), p->GetName(2));
        }
        // The tooltip reads the text after this handler has returned, so it must lie in a member
        // and not in a local buffer. A null hinst marks lpszText as a pointer to text and not a
        // resource id.
        di->lpszText = tipText;
        di->hinst = nullptr;
        return 0;
    }
    return 0;
}
