// The frame window of a preview handle: toolbar, the zoom view with one page of data, status
// bar. The operator pages, zooms, switches the step mode, changes the settings and closes it.
// Each frame holds a reference on the library that carries this code, so the library stays
// loaded until the last frame is gone.
#include "preview/core/PreviewCore.h"
#include "preview/core/PreviewSettings.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace pv {

const char kFrameClass[] = "_Preview_LIB";

namespace {

const int kStatusId = 2;
const int kToolbarId = 121;

struct ToolButton {
    int image;
    int command;
    BYTE style;
    UINT tip;
};
const ToolButton kButtons[29] = {
    {20, 16, BTNS_BUTTON, 709},     {26, 2021, BTNS_BUTTON, 501},
    {17, 2013, BTNS_CHECK, 519},    {13, 2000, BTNS_BUTTON, 507},
    {18, 2014, BTNS_CHECKGROUP, 520}, {19, 2015, BTNS_CHECKGROUP, 521},
    {-1, 0, BTNS_SEP, 0},           {8, 2001, BTNS_BUTTON, 508},
    {11, 2002, BTNS_BUTTON, 511},   {10, 2003, BTNS_BUTTON, 510},
    {9, 2004, BTNS_BUTTON, 509},    {12, 2005, BTNS_BUTTON, 512},
    {-1, 0, BTNS_SEP, 0},           {0, 2006, BTNS_BUTTON, 517},
    {1, 2007, BTNS_BUTTON, 516},    {2, 2008, BTNS_BUTTON, 515},
    {3, 2009, BTNS_BUTTON, 513},    {4, 2010, BTNS_BUTTON, 514},
    {5, 2011, BTNS_BUTTON, 506},    {6, 2012, BTNS_BUTTON, 505},
    {-1, 0, BTNS_SEP, 0},           {21, 2016, BTNS_BUTTON, 705},
    {22, 2017, BTNS_BUTTON, 706},   {23, 2018, BTNS_CHECK, 707},
    {24, 2019, BTNS_BUTTON, 708},   {27, 2022, BTNS_CHECK, 524},
    {-1, 0, BTNS_SEP, 0},           {25, 2020, BTNS_CHECK, 502},
    {-1, 0, BTNS_SEP, 0},
};

DWORD WINAPI ReleaseLibrary(LPVOID module)
{
    // Let the window procedure that started this thread return out of the library first.
    Sleep(200);
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
    return 0;
}

PreviewPage* CurrentPage(PreviewWindow* w)
{
    return w->currentPage >= 1 && w->currentPage <= w->pageCount ? &w->pages[w->currentPage - 1] : nullptr;
}

void StatusText(PreviewWindow* w, int part, const std::string& text)
{
    if (w->status != nullptr)
        SendMessageA(w->status, SB_SETTEXTA, WPARAM(part), LPARAM(text.c_str()));
}

// A repaint starts the drawing thread on the current page (not while data are written).
int PaintPage(HDC, LRECT, unsigned, LONG_PTR user)
{
    PreviewWindow* w = reinterpret_cast<PreviewWindow*>(user);
    if (w == nullptr || w->currentPage < 1 || (w->flags.load() & PWF_WRITING) != 0)
        return 1;
    SetStatusMessage(w, 518);
    // A thread that already draws (in step mode it never ends by itself) has just had its
    // picture erased: it draws again what it drew so far.
    if ((w->flags.load() & PWF_DRAWING) != 0) {
        w->flags.fetch_or(PWF_RESIZED);
        SetEvent(w->wake);
    }
    w->StartDrawing();
    return 1;
}

void SetPointerText(PreviewWindow* w, float x, float y)
{
    double sx = w->stepsPerMm == 1 ? x / 100.0 : x, sy = w->stepsPerMm == 1 ? y / 100.0 : y;
    // The numbers in a buffer of their own, the unit's name after them whole.
    char buf[128];
    std::string unit;
    const double perMm = w->stepsPerMm > 0 ? w->stepsPerMm : 1;
    switch (w->unit) {
    case 0:
        snprintf(buf, sizeof buf, "\t%0+.0fX : %0+.0fY ", sx, sy);
        unit = LangText(1156);
        break;
    case 1:
        snprintf(buf, sizeof buf, "\t%0+.2fX : %0+.2fY ", sx / perMm, sy / perMm);
        unit = LangText(1105);
        break;
    case 2: {
        const MTH_Units u;
        snprintf(buf, sizeof buf, "\t%0+.2fX : %0+.2fY ",
                 double(u.Convert(MTH_Units::MM, MTH_Units::MILS, float(sx / perMm))),
                 double(u.Convert(MTH_Units::MM, MTH_Units::MILS, float(sy / perMm))));
        unit = LangText(1106);
        break;
    }
    default:
        return;
    }
    StatusText(w, 0, buf + unit);
}

int ViewMouse(KUKUCMouseNS* record)
{
    if (record->message != WM_MOUSEMOVE)
        return 0;
    PreviewWindow* w = reinterpret_cast<PreviewWindow*>(record->userValue);
    if (w != nullptr)
        SetPointerText(w, record->worldX, record->worldY);
    return 1;
}

// The parts hold the pointer, the page, the speed and the message at the width of their
// longest text, the step's cutter command the rest (its whole text is the part's tip). In a bar
// too narrow for all four the later ones go short first: the pointer's position, the page and
// the speed read whole as long as the bar has room for them (a clipped coordinate reads as
// another number, a clipped "Page 1 of 1" or "Fast speed" as nothing), and every part keeps a
// little of its own, the cutter command a word. The last part is the corner's.
void LayoutStatus(PreviewWindow* w)
{
    if (w->status == nullptr)
        return;
    int u = 7;
    int want[4] = {15 * u, 8 * u, 10 * u, 12 * u};
    if (HDC dc = GetDC(w->status)) {
        HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(w->status, WM_GETFONT, 0, 0)));
        TEXTMETRICA tm = {};
        if (GetTextMetricsA(dc, &tm))
            u = tm.tmHeight + tm.tmExternalLeading;
        auto extent = [&](const std::string& text) {
            SIZE size = {};
            GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
            return int(size.cx) + u;
        };
        const std::string mm = LangText(1105), inch = LangText(1106), steps = LangText(1156);
        want[0] = std::max({extent("-00000.00X : -00000.00Y " + inch), extent("-00000.00X : -00000.00Y " + mm),
                            extent("-0000000X : -0000000Y " + steps)});
        want[1] = extent(LangText(1157) + " 000 of 000");
        want[2] = std::max({extent(LangText(700) + " 00"), extent(LangText(703) + " 00"), extent(LangText(704) + " 00"),
                            extent(LangText(701)), extent(LangText(702))});
        want[3] = std::max({extent(LangText(503)), extent(LangText(504)), extent(LangText(518))});
        SelectObject(dc, old);
        ReleaseDC(w->status, dc);
    }
    RECT r = {};
    GetClientRect(w->status, &r);
    const int width = std::max<int>(r.right - r.left, 40);
    const int corner = std::min(2 * u, width / 20);
    const int room = width - corner;
    // The least each part keeps in a narrow bar: a character or two, the cutter command a word.
    const int least[5] = {u, u, u, u, 4 * u};
    int edges[6] = {};
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        int later = 0;
        for (int j = i + 1; j < 5; ++j)
            later += least[j];
        edges[i] = at += std::max(std::min(least[i], std::max(0, room - at)), std::min(want[i], room - at - later));
    }
    edges[4] = std::max(room, at);
    edges[5] = -1;
    SendMessageA(w->status, SB_SETPARTS, 6, LPARAM(edges));
}

// The toolbar's pictures, and the same pictures greyed for the disabled buttons (drawn from
// the pictures alone, a disabled button would be a blank square: their background is not
// the face colour the toolbar would cut out). The light grey of the strip is transparent.
bool MakeToolbarImages(HIMAGELIST* normal, HIMAGELIST* greyed)
{
    const COLORREF background = RGB(192, 192, 192);
    const int width = 30 * 16, height = 16;
    HBITMAP strip = HBITMAP(LoadImageA(Instance(), MAKEINTRESOURCEA(121), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (strip == nullptr)
        return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(width) * height);
    HDC screen = GetDC(nullptr);
    bool ok = screen != nullptr && GetDIBits(screen, strip, 0, height, pixels.data(), &bi, DIB_RGB_COLORS) == height;
    HBITMAP grey = nullptr;
    if (ok) {
        for (uint32_t& p : pixels) {
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (RGB(r, g, b) == background)
                continue;
            // Dark strokes become mid grey, light ones a lighter grey; none reaches the background.
            const uint32_t lum = (r * 30 + g * 59 + b * 11) / 100;
            const uint32_t v = 112 + lum * 64 / 255;
            p = (v << 16) | (v << 8) | v;
        }
        grey = CreateCompatibleBitmap(screen, width, height);
        ok = grey != nullptr && SetDIBits(screen, grey, 0, height, pixels.data(), &bi, DIB_RGB_COLORS) == height;
    }
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    *normal = ok ? ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 30, 0) : nullptr;
    *greyed = ok ? ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 30, 0) : nullptr;
    ok = *normal != nullptr && *greyed != nullptr && ImageList_AddMasked(*normal, strip, background) >= 0 &&
         ImageList_AddMasked(*greyed, grey, background) >= 0;
    DeleteObject(strip);
    if (grey != nullptr)
        DeleteObject(grey);
    if (!ok) {
        if (*normal != nullptr)
            ImageList_Destroy(*normal);
        if (*greyed != nullptr)
            ImageList_Destroy(*greyed);
        *normal = *greyed = nullptr;
    }
    return ok;
}

void CreateToolbar(HWND hwnd, PreviewWindow* w)
{
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS,
                              0, 0, 0, 0, hwnd, HMENU(INT_PTR(kToolbarId)), Instance(), nullptr);
    if (tb == nullptr)
        return;
    w->toolbar = tb;
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELONG(16, 16));
    HIMAGELIST normal = nullptr, greyed = nullptr;
    if (MakeToolbarImages(&normal, &greyed)) {
        SendMessageA(tb, TB_SETIMAGELIST, 0, LPARAM(normal));
        SendMessageA(tb, TB_SETDISABLEDIMAGELIST, 0, LPARAM(greyed));
        SetPropA(hwnd, "PreviewImages", normal);
        SetPropA(hwnd, "PreviewGreyImages", greyed);
    } else {
        TBADDBITMAP bm = {Instance(), 121};
        SendMessageA(tb, TB_ADDBITMAP, 30, LPARAM(&bm));
    }
    TBBUTTON b[29] = {};
    for (int i = 0; i < 29; ++i) {
        b[i].iBitmap = kButtons[i].image < 0 ? 0 : kButtons[i].image;
        b[i].idCommand = kButtons[i].command;
        b[i].fsStyle = kButtons[i].style;
        b[i].fsState = TBSTATE_ENABLED | (kButtons[i].command == 2015 ? TBSTATE_CHECKED : 0);
    }
    SendMessageA(tb, TB_ADDBUTTONSA, 29, LPARAM(b));
    SendMessageA(tb, TB_AUTOSIZE, 0, 0);
}

// The frame's view takes the room between toolbar and status bar.
void Layout(HWND hwnd, PreviewWindow* w, WPARAM type, LPARAM size)
{
    if (w->status != nullptr)
        SendMessageA(w->status, WM_SIZE, type, size);
    if (w->toolbar != nullptr)
        SendMessageA(w->toolbar, TB_AUTOSIZE, 0, 0);
    RECT client = {}, tb = {}, sb = {};
    GetClientRect(hwnd, &client);
    int top = 0, bottom = client.bottom;
    if (w->toolbar != nullptr && GetWindowRect(w->toolbar, &tb))
        top = tb.bottom - tb.top;
    if (w->status != nullptr && GetWindowRect(w->status, &sb))
        bottom -= sb.bottom - sb.top;
    if (w->viewWindow != nullptr)
        MoveWindow(w->viewWindow, 0, top, client.right, std::max(0, bottom - top), TRUE);
}

// ---- the go-to-page dialog ------------------------------------------------------------------

// "GO_TO_PAGE": the pages 1 up to the count to choose from; the page chosen, or 0.
class GoToPageDialog : public sv::DialogObject {
public:
    explicit GoToPageDialog(int pageCount) : m_pageCount(pageCount) {}

protected:
    BOOL OnInit() override
    {
        HWND list = GetDlgItem(m_hDlg, 1120);
        for (int i = 1; i <= m_pageCount; ++i) {
            char text[16];
            snprintf(text, sizeof text, "%d", i);
            SendMessageA(list, LB_ADDSTRING, 0, LPARAM(text));
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    void OnOk() override
    {
        const LRESULT sel = SendDlgItemMessageA(m_hDlg, 1120, LB_GETCURSEL, 0, 0);
        EndDialog(m_hDlg, sel >= 0 ? sel + 1 : 0);
    }
    bool OnClose() override
    {
        EndDialog(m_hDlg, 0);
        return true;
    }

private:
    int m_pageCount;
};

// ---- commands -----------------------------------------------------------------------------

void Redraw(PreviewWindow* w)
{
    SetStatusMessage(w, 518);
    if (w->viewWindow != nullptr)
        InvalidateRect(w->viewWindow, nullptr, TRUE);
}

void ShowPage(PreviewWindow* w, int page)
{
    w->StopRequest();
    if (w->pageCount < 1)
        return;
    w->currentPage = page;
    RefreshStatusTexts(w);
    Redraw(w);
}

void ZoomStep(PreviewWindow* w, bool in)
{
    w->StopRequest();
    if (w->view == nullptr)
        return;
    KUKUCView v = {};
    w->view->GetView(&v);
    const LRECT world = w->view->GetWorldRect();
    const int cx = int((int64_t(world.left) + world.right) / 2), cy = int((int64_t(world.top) + world.bottom) / 2);
    const int hw = int((int64_t(world.right) - world.left) / 2), hh = int((int64_t(world.top) - world.bottom) / 2);
    const double f = in ? 1.0 / 1.25 : 1.25;
    v.scale *= f;
    v.left = cx - int(hw * f);
    v.top = cy + int(hh * f);
    if (!w->view->SetView(&v))
        MessageBeep(0xFFFFFFFF);
    w->StartDrawing();
}

void FitData(PreviewWindow* w, bool bounds)
{
    w->StopRequest();
    PreviewPage* p = CurrentPage(w);
    if (p == nullptr || w->view == nullptr)
        return;
    // A page that was never given a table has no rectangle of its own: its data stand for it.
    const FRECT& pr = p->rect;
    const bool hasRect = pr.left <= pr.right && pr.bottom <= pr.top && pr.right - pr.left < 2.0e9f &&
                         pr.top - pr.bottom < 2.0e9f && (pr.right > pr.left || pr.top > pr.bottom);
    LRECT r(bounds || !hasRect ? p->bounds : p->rect);
    const double f = bounds ? 1.05 : 1.005;
    w->penWidth = 1;
    w->view->SetExtent(int(r.left * f), int(r.top * f), int(r.right * f), int(r.bottom * f), 0, 0, 1);
    if (w->toolbar != nullptr)
        SendMessageA(w->toolbar, TB_CHECKBUTTON, bounds ? 2014 : 2015, MAKELPARAM(TRUE, 0));
}

void ShowHelp(HWND hwnd, UINT command, ULONG_PTR data)
{
    const std::string help = HelpFilePath();
    if (!help.empty())
        WinHelpA(hwnd, help.c_str(), command, data);
}

// The close, redraw and page commands; false for any other id.
bool PageCommand(HWND hwnd, PreviewWindow* w, int id)
{
    switch (id) {
    case 16:
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return true;
    case 2000:
        w->StopRequest();
        Redraw(w);
        return true;
    case 2001:
        ShowPage(w, 1);
        return true;
    case 2002:
        ShowPage(w, w->currentPage - 1 < 1 ? w->pageCount : w->currentPage - 1);
        return true;
    case 2003:
        ShowPage(w, w->currentPage + 1 > w->pageCount ? 1 : w->currentPage + 1);
        return true;
    case 2004:
        ShowPage(w, w->pageCount);
        return true;
    case 2005: {
        w->StopRequest();
        GoToPageDialog dialog(w->pageCount);
        const INT_PTR p = LangDialogBoxParam("GO_TO_PAGE", hwnd, sv::DialogObject::Proc, LPARAM(&dialog));
        if (p >= 1 && p <= w->pageCount)
            ShowPage(w, int(p));
        return true;
    }
    default:
        return false;
    }
}

// The zoom, boundary and fit commands; false for any other id.
bool ZoomCommand(PreviewWindow* w, int id)
{
    switch (id) {
    case 2006:
        w->StopRequest();
        if (w->view != nullptr)
            w->view->Zoom(2, 0);
        return true;
    case 2007:
        w->StopRequest();
        if (w->view != nullptr)
            w->view->Zoom(5, 0);
        return true;
    case 2008:
        w->StopRequest();
        if (w->view != nullptr)
            w->view->Zoom(4, 0);
        w->StartDrawing();
        return true;
    case 2009:
    case 2010:
        ZoomStep(w, id == 2009);
        return true;
    case 2011:
        w->StopRequest();
        if (w->view != nullptr)
            w->view->Zoom(1, 0);
        w->StartDrawing();
        return true;
    case 2012:
        if (w->view != nullptr)
            w->view->Zoom(5, 100);
        w->StopRequest();
        w->StartDrawing();
        return true;
    case 2013:
        w->StopRequest();
        w->showBoundary = !w->showBoundary;
        if (w->toolbar != nullptr)
            SendMessageA(w->toolbar, TB_CHECKBUTTON, 2013, MAKELPARAM(w->showBoundary != 0, 0));
        if (w->viewWindow != nullptr)
            InvalidateRect(w->viewWindow, nullptr, TRUE);
        return true;
    case 2014:
    case 2015:
        FitData(w, id == 2014);
        return true;
    default:
        return false;
    }
}

// The speed and step commands; false for any other id.
bool StepCommand(PreviewWindow* w, int id)
{
    switch (id) {
    case 2016:
    case 2017:
        w->speedDelay = id == 2016 ? std::min(79, w->speedDelay + 2) : std::max(0, w->speedDelay - 2);
        SetSpeedText(w);
        UpdateToolbar(w);
        w->StartDrawing();
        return true;
    case 2018:
        w->flags.fetch_xor(PWF_STEPMODE);
        SetInstructionText(w, "");
        if (w->toolbar != nullptr)
            SendMessageA(w->toolbar, TB_CHECKBUTTON, 2018, MAKELPARAM((w->flags.load() & PWF_STEPMODE) != 0, 0));
        UpdateToolbar(w);
        SetSpeedText(w);
        SetEvent(w->wake);
        w->StartDrawing();
        return true;
    case 2019:
        // A click that ends a held repeat asks for no step of its own.
        if ((w->flags.load() & PWF_REPEATING) == 0)
            w->stepRequests.fetch_add(1);
        w->flags.fetch_and(~(PWF_STEPPING | PWF_REPEATING));
        w->flags.fetch_or(PWF_STEPEVENT);
        SetEvent(w->wake);
        return true;
    default:
        return false;
    }
}

// The point marks, the settings and the instruction text; false for any other id.
bool ShowCommand(HWND hwnd, PreviewWindow* w, int id)
{
    switch (id) {
    case 2020:
        w->displayPoints = !w->displayPoints;
        if (w->toolbar != nullptr)
            SendMessageA(w->toolbar, TB_CHECKBUTTON, 2020, MAKELPARAM(w->displayPoints != 0, 0));
        if (w->viewWindow != nullptr)
            InvalidateRect(w->viewWindow, nullptr, TRUE);
        return true;
    case 2021:
        if (Properties(w->handle, hwnd)) {
            StoreSheets(w->handle);
            w->StopRequest();
            LoadIntoWindow(w, nullptr);
            UpdateToolbar(w);
            w->repeatInterval = std::max(0, int(1000.0 / std::max(1, w->stepsPerSecond)) - 12);
            InvalidateRect(hwnd, nullptr, FALSE);
            if (w->viewWindow != nullptr)
                InvalidateRect(w->viewWindow, nullptr, TRUE);
        }
        return true;
    case 2022:
        w->viewInstructions = !w->viewInstructions;
        SetInstructionText(w, "");
        return true;
    default:
        return false;
    }
}

void OnCommand(HWND hwnd, PreviewWindow* w, int id)
{
    if (PageCommand(hwnd, w, id) || ZoomCommand(w, id) || StepCommand(w, id) || ShowCommand(hwnd, w, id))
        UpdateToolbar(w);
}

void OnChar(HWND hwnd, PreviewWindow* w, char c)
{
    switch (c) {
    case ' ':
        OnCommand(hwnd, w, 2019);
        break;
    case 'F':
    case 'f':
        SendMessageA(hwnd, WM_COMMAND, 2017, 0);
        break;
    case 'L':
    case 'l':
        SendMessageA(hwnd, WM_COMMAND, 2016, 0);
        break;
    case 'R':
    case 'r':
        w->StopRequest();
        if (w->viewWindow != nullptr)
            InvalidateRect(w->viewWindow, nullptr, TRUE);
        break;
    case 'S':
    case 's':
        SendMessageA(hwnd, WM_COMMAND, 2018, 0);
        break;
    default:
        break;
    }
}

LRESULT OnCreate(HWND hwnd, PreviewWindow* w)
{
    if (w == nullptr)
        return -1;
    w->frame = hwnd;
    SetWindowTextA(hwnd, LangText(10000).c_str());
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    KUKUC* view = new KUKUC(PaintPage, ViewMouse, reinterpret_cast<LONG_PTR>(w), &KUKUCProfilePreview);
    view->SetStyle(view->GetStyle() | KUKUC::STYLE_DISABLEBARS);
    view->SetExtent(0, 40000, 40000, 0, 0, 0, 0);
    w->view = view;
    w->status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | SBARS_TOOLTIPS, 0, 0, 0,
                                0, hwnd, HMENU(INT_PTR(kStatusId)), Instance(), nullptr);
    CreateToolbar(hwnd, w);
    w->viewWindow = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE, KUKUCProfilePreview.className, nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, hwnd, reinterpret_cast<HMENU>(1), Instance(), view);
    if (w->viewWindow == nullptr) {
        w->view = nullptr;
        delete view;
        return -1;
    }
    // A reference on the library for as long as the window lives.
    HMODULE self = nullptr;
    if (Instance() != GetModuleHandleA(nullptr))
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, kFrameClass, &self);
    SetPropA(hwnd, "PreviewLibrary", self);
    LayoutStatus(w);
    RefreshStatusTexts(w);
    UpdateToolbar(w);
    SetStatusMessage(w, 504);
    LoadIntoWindow(w, hwnd);
    w->displayPoints = uint8_t(w->displayPointsAtStart != 0);
    w->repeatInterval = std::max(0, int(1000.0 / std::max(1, w->stepsPerSecond)) - 12);
    UpdateToolbar(w);
    RECT c = {};
    GetClientRect(hwnd, &c);
    Layout(hwnd, w, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
    LayoutStatus(w);
    return 0;
}

// The operator's close while data still arrive asks first; the library's own never asks.
bool MayClose(HWND hwnd, PreviewWindow* w, LPARAM lParam)
{
    if (w->dataComplete || lParam == 1)
        return true;
    const std::string text = LangText(10002), caption = LangText(10000);
    return MessageBoxA(hwnd, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// A move or resize by the operator holds the drawing thread; the end of one redraws what it drew.
// True for WM_SIZE, which is answered here.
bool OnSizing(HWND hwnd, PreviewWindow* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            Layout(hwnd, w, wParam, lParam);
            UpdateToolbar(w);
            LayoutStatus(w);
        }
        w->flags.fetch_or(PWF_RESIZED);
        SetEvent(w->wake);
        return true;
    case WM_ENTERSIZEMOVE:
        w->flags.fetch_or(PWF_SIZING);
        return false;
    case WM_EXITSIZEMOVE:
        w->flags.fetch_and(~PWF_SIZING);
        w->flags.fetch_or(PWF_RESIZED);
        SetEvent(w->wake);
        return false;
    default:
        return false;
    }
}

// The toolbar's tips; false for any other notification.
bool OnNotify(NMHDR* h)
{
    if (h->code != UINT(TTN_NEEDTEXTA))
        return false;
    NMTTDISPINFOA* d = reinterpret_cast<NMTTDISPINFOA*>(h);
    for (const ToolButton& b : kButtons) {
        if (b.command != 0 && UINT_PTR(b.command) == h->idFrom) {
            d->hinst = nullptr;
            lstrcpynA(d->szText, LangText(b.tip).c_str(), sizeof d->szText);
        }
    }
    return true;
}

// What the drawing thread left for the status bar, and the focus it gives back.
void OnStatus(HWND hwnd, PreviewWindow* w)
{
    const uint32_t what = w->pendingStatus.exchange(0);
    if (what & PreviewWindow::STATUS_READY)
        SetStatusMessage(w, 504);
    if (what & PreviewWindow::STATUS_SPEED)
        SetSpeedText(w);
    if (what & PreviewWindow::STATUS_INSTRUCTION)
        SetInstructionText(w, w->TakeInstruction());
    if ((what & PreviewWindow::STATUS_FOCUS) && w->previousFocus != nullptr) {
        // Only a window outside the frame gets it back: the frame's own children do not
        // take its keys.
        if (IsWindow(w->previousFocus) && GetFocus() == hwnd && !IsChild(hwnd, w->previousFocus))
            SetFocus(w->previousFocus);
        w->previousFocus = nullptr;
    }
}

// A page closed (wParam: its number) or a new table, posted by a writer on another thread.
void OnPageOrTable(PreviewWindow* w, UINT message, WPARAM wParam)
{
    w->Lock();
    LRECT extent;
    bool have = false;
    if (message == PWM_TABLE) {
        extent = LRECT(w->pageRect);
        have = true;
    } else if (wParam >= 1 && static_cast<int32_t>(wParam) <= w->pageCount) {
        extent = LRECT(w->pages[wParam - 1].bounds);
        have = true;
    }
    w->Unlock();
    // The view is changed without the page lock: it may send messages of its own.
    if (have && message == PWM_TABLE)
        w->FrameTable(extent);
    else if (have)
        w->FramePageClosed(extent);
}

// The frame's last message: its pictures, its window object's view and its handle go, and the
// reference on the library is given back once the procedure has returned.
void OnFrameGone(HWND hwnd, PreviewWindow* w)
{
    HMODULE self = static_cast<HMODULE>(RemovePropA(hwnd, "PreviewLibrary"));
    // The toolbar is gone with its children: its pictures go too.
    for (const char* prop : {"PreviewImages", "PreviewGreyImages"})
        if (HIMAGELIST list = static_cast<HIMAGELIST>(RemovePropA(hwnd, prop)))
            ImageList_Destroy(list);
    int32_t handle = w->handle;
    w->FrameDestroyed();
    if (handle >= 0)
        FrameGone(handle);  // closed by the operator: the handle is free again
    if (self != nullptr) {
        HANDLE t = CreateThread(nullptr, 0, ReleaseLibrary, self, 0, nullptr);
        if (t != nullptr)
            CloseHandle(t);
        else
            FreeLibrary(self);  // no thread: the caller still holds its own reference
    }
}

LRESULT FrameBody(HWND hwnd, PreviewWindow* w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
        if (OnSizing(hwnd, w, message, wParam, lParam))
            return 0;
        break;
    case WM_COMMAND:
        OnCommand(hwnd, w, LOWORD(wParam));
        // The keys (space, F, L, R, S) are the frame's: a click on the toolbar leaves the
        // keyboard with the frame.
        if (w->toolbar != nullptr && HWND(lParam) == w->toolbar && IsWindow(hwnd) && GetActiveWindow() == hwnd &&
            GetFocus() != hwnd)
            SetFocus(hwnd);
        return 0;
    case WM_CHAR:
        if (w->dataComplete)
            OnChar(hwnd, w, char(wParam));
        return 0;
    case WM_NOTIFY:
        if (OnNotify(reinterpret_cast<NMHDR*>(lParam)))
            return 0;
        break;
    case WM_HELP: {
        static const DWORD noTopics[2] = {0, 0};
        ShowHelp(HWND(reinterpret_cast<HELPINFO*>(lParam)->hItemHandle), HELP_WM_HELP, ULONG_PTR(noTopics));
        return 1;
    }
    case WM_CONTEXTMENU: {
        static const DWORD noTopics[2] = {0, 0};
        ShowHelp(HWND(wParam), HELP_CONTEXTMENU, ULONG_PTR(noTopics));
        return 1;
    }
    case WM_CLOSE:
        if (!MayClose(hwnd, w, lParam))
            return 0;
        if (!w->StopForClosing()) {
            PostMessageA(hwnd, WM_CLOSE, wParam, 1);  // the thread has not ended yet
            return 0;
        }
        SavePlacement(w, hwnd);
        DestroyWindow(hwnd);
        return 0;
    case PWM_STATUS:
        OnStatus(hwnd, w);
        return 0;
    case PWM_STARTDATA:
        w->FrameStartData();
        return 0;
    case PWM_ENDDATA:
        w->FrameEndData();
        return 0;
    case PWM_PAGECLOSED:
    case PWM_TABLE:
        OnPageOrTable(w, message, wParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The frame's object on the window base: bound to the frame from WM_NCCREATE on; it lives as
// long as the window and goes after the window's last message. The preview window object it
// serves is the frame's from WM_CREATE to WM_NCDESTROY; the messages before and after go to the
// default procedure.
class FrameWindow final : public sv::WindowObject {
public:
    FrameWindow(PreviewWindow* window, bool* bound) : w(window), bound(bound) {}

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCCREATE && bound != nullptr) {
            *bound = true;  // from here on the window's messages own the object
            bound = nullptr;
        }
        if (message == WM_CREATE) {
            serving = w != nullptr;
            return OnCreate(m_hWnd, w);
        }
        if (!serving)
            return Default(message, wParam, lParam);
        if (message == WM_NCDESTROY) {
            serving = false;
            OnFrameGone(m_hWnd, w);
            return Default(message, wParam, lParam);
        }
        return FrameBody(m_hWnd, w, message, wParam, lParam);
    }
    void OnFinalMessage() override { delete this; }

private:
    PreviewWindow* w;
    bool* bound;
    bool serving = false;
};

}  // namespace

void SetStatusMessage(PreviewWindow* w, UINT id)
{
    if (w != nullptr)
        StatusText(w, 3, "\t" + LangText(id));
}

void SetInstructionText(PreviewWindow* w, const std::string& text)
{
    if (w == nullptr || w->status == nullptr)
        return;
    w->instructionShown = text;
    SendMessageA(w->status, SB_SETTEXTA, 4, LPARAM(text.c_str()));
    SendMessageA(w->status, SB_SETTIPTEXTA, 4, LPARAM(text.c_str()));
}

void RefreshStatusTexts(PreviewWindow* w)
{
    if (w == nullptr)
        return;
    StatusText(w, 0, "\t0X : 0Y " + LangText(1156));
    StatusText(w, 1, "\t" + LangText(1157) + " " + std::to_string(int(w->currentPage)) + " of " +
                         std::to_string(int(w->pageCount)));
    StatusText(w, 2, "\t" + LangText(700));
    SetSpeedText(w);
}

void SetSpeedText(PreviewWindow* w)
{
    if (w == nullptr)
        return;
    const uint32_t f = w->flags.load();
    std::string text;
    if (f & PWF_STEPMODE) {
        text = "\t" + LangText((f & PWF_STEPPING) ? 702 : 701);
    } else {
        const UINT id = w->speedDelay == 0 ? 700 : w->speedDelay >= 39 ? 704 : 703;
        text = "\t" + LangText(uint16_t(id)) + " " + std::to_string(int(w->speedDelay / 2 + 1));
    }
    StatusText(w, 2, text);
}

void UpdateToolbar(PreviewWindow* w)
{
    if (w == nullptr || w->toolbar == nullptr)
        return;
    const uint32_t f = w->flags.load();
    const bool complete = w->dataComplete != 0, free = (f & PWF_STEPMODE) == 0, step = !free;
    PreviewPage* page = CurrentPage(w);
    const bool records = page != nullptr && page->count > 1;
    auto set = [&](int id, bool enabled, int checked /* -1: keep */) {
        LRESULT s = SendMessageA(w->toolbar, TB_GETSTATE, WPARAM(id), 0);
        if (s == -1)
            return;
        BYTE state = BYTE(s) & ~(TBSTATE_ENABLED);
        if (enabled)
            state |= TBSTATE_ENABLED;
        if (checked >= 0)
            state = checked ? (state | TBSTATE_CHECKED) : (state & ~TBSTATE_CHECKED);
        if (state != BYTE(s))
            SendMessageA(w->toolbar, TB_SETSTATE, WPARAM(id), MAKELPARAM(state, 0));
    };
    set(16, complete && free, -1);
    set(2013, free, w->showBoundary && free);
    for (int id : {2000, 2014, 2015})
        set(id, complete && free, -1);
    for (int id = 2001; id <= 2005; ++id)
        set(id, w->pageCount > 1 && free, -1);
    for (int id = 2006; id <= 2012; ++id)
        set(id, records && free, -1);
    set(2016, w->speedDelay < 79 && complete && free, -1);
    set(2017, w->speedDelay > 0 && complete && free, -1);
    set(2018, complete, step ? 1 : 0);
    set(2019, step && complete, -1);
    set(2022, step && complete, w->viewInstructions ? 1 : 0);
    set(2020, complete, w->displayPoints ? 1 : 0);
}

namespace {

// The rectangle (screen) of the owner's visible push buttons; false when it has none.
bool OwnerButtons(HWND owner, RECT& buttons)
{
    bool any = false;
    for (HWND c = GetWindow(owner, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = "";
        if (!IsWindowVisible(c) || !GetClassNameA(c, cls, sizeof cls) || lstrcmpiA(cls, "Button") != 0)
            continue;
        const LONG kind = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
        if (kind != BS_PUSHBUTTON && kind != BS_DEFPUSHBUTTON)
            continue;
        RECT r;
        GetWindowRect(c, &r);
        if (any)
            UnionRect(&buttons, &buttons, &r);
        else
            buttons = r;
        any = true;
    }
    return any;
}

// A rectangle of the frame's size moved into the work area.
RECT Inside(RECT r, const RECT& work)
{
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    r.left = std::max(work.left, std::min(r.left, work.right - w));
    r.top = std::max(work.top, std::min(r.top, work.bottom - h));
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// The frame opened over its owner's buttons (the cutting dialog's Start, Stop and Exit) is moved
// where it leaves them free: beside the owner, else beside the buttons, on the screen's work
// area; where no such place is, it stays where it is.
void KeepClearOfOwnerButtons(HWND frame, HWND owner)
{
    RECT buttons, mine, both, around;
    if (!owner || !IsWindowVisible(owner) || !OwnerButtons(owner, buttons) || !GetWindowRect(frame, &mine) ||
        !GetWindowRect(owner, &around) || !IntersectRect(&both, &mine, &buttons))
        return;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &mi))
        return;
    const LONG w = mine.right - mine.left, h = mine.bottom - mine.top;
    for (const RECT& away : {around, buttons}) {
        const RECT tries[4] = {
            {away.right, mine.top, away.right + w, mine.top + h},
            {away.left - w, mine.top, away.left, mine.top + h},
            {mine.left, away.bottom, mine.left + w, away.bottom + h},
            {mine.left, away.top - h, mine.left + w, away.top},
        };
        for (const RECT& t : tries) {
            const RECT r = Inside(t, mi.rcWork);
            if (!IntersectRect(&both, &r, &buttons)) {
                SetWindowPos(frame, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return;
            }
        }
    }
}

}  // namespace

HWND CreateFrame(PreviewWindow* w, HWND owner)
{
    bool bound = false;
    FrameWindow* object = new (std::nothrow) FrameWindow(w, &bound);
    if (object == nullptr)
        return nullptr;
    HWND frame = CreateWindowExA(0, kFrameClass, "Preview",
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                     WS_VISIBLE,
                                 50, 50, 613, 386, owner, nullptr, Instance(), object);
    // A window that never came to be never saw the object: no message will free it.
    if (!bound)
        delete object;
    if (frame)
        KeepClearOfOwnerButtons(frame, owner);
    return frame;
}

bool RegisterClasses(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = sv::WindowObject::Proc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "PREVIEW");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kFrameClass;
    bool frame = RegisterClassExA(&wc) != 0;
    bool view = KUKUCRegisterClass(instance, KUKUCProfilePreview) != 0;
    return frame && view;
}

void UnregisterClasses(HINSTANCE instance)
{
    KUKUCUnregisterClass(instance, KUKUCProfilePreview);
    UnregisterClassA(kFrameClass, instance);
}

}  // namespace pv
