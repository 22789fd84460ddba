// The order header pane "DESCRIPTION": the current order's name, its styles and cut files, its
// date and the switch between prototype and production quantities.
#include "ordermanager/HeaderPane.h"
#include "ordermanager/OM_App.h"
#include "common/CLS_Language.h"
#include "ordermanager/OwnedWindow.h"
#include <string>

namespace {

// The pane's child windows, shared by the functions below. Create fills them, so there is one set
// for one pane, and HeaderControl gives null before that.
struct HeaderControls {
    HWND nameLabel, name, styleLabel, styles, fileLabel, files, dateLabel, date, prototype, production;
} g_h;

// Makes a child of zero size; Layout gives it its place when WM_SIZE arrives. For a child window
// the menu argument carries the control id, and -1 is used for controls whose commands are not
// handled.
HWND Child(HWND pane, const char* cls, DWORD style, DWORD ex, int id, HFONT font)
{
    HWND w = CreateWindowExA(ex, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, pane,
                             reinterpret_cast<HMENU>(INT_PTR(id)),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(pane, GWLP_HINSTANCE)), nullptr);
    if (w && font)
        SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return w;
}

// Runs at creation and again on command 134, so the captions can be read anew from the language
// texts.
void SetTexts()
{
    SetWindowTextA(g_h.nameLabel, LangText(4).c_str());
    SetWindowTextA(g_h.styleLabel, LangText(5).c_str());
    SetWindowTextA(g_h.fileLabel, LangText(6).c_str());
    SetWindowTextA(g_h.dateLabel, LangText(10).c_str());
    SetWindowTextA(g_h.prototype, LangText(7).c_str());
    SetWindowTextA(g_h.production, LangText(8).c_str());
}

// Rebuilds both boxes from the order. Styles and cut files run in parallel: entry i of one belongs
// to entry i of the other. Without an order or its files both boxes stay empty.
void FillLists(const CLS_Order* order)
{
    SendMessageA(g_h.styles, CB_RESETCONTENT, 0, 0);
    SendMessageA(g_h.files, CB_RESETCONTENT, 0, 0);
    if (!order || !order->files)
        return;
    const CLS_OrderFiles& f = *order->files;
    for (int i = 0; i < f.styles.GetCount(); ++i) {
        // A missing name still adds an empty entry; skipping it would shift the later entries
        // against their indexes.
        const char* s = f.styles.GetName(i);
        SendMessageA(g_h.styles, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s ? s : ""));
    }
    for (int i = 0; i < f.cutFiles.GetCount(); ++i) {
        char name[MAX_PATH] = "";
        if (const CLFILE* file = f.cutFiles.GetFile(i))
            file->GetNameExt(name, sizeof name);
        SendMessageA(g_h.files, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // A negative index shows the first entry, but the order's own value is not changed.
    const int index = f.currentFile < 0 ? 0 : f.currentFile;
    SendMessageA(g_h.styles, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(g_h.files, CB_SETCURSEL, WPARAM(index), 0);
}

void SetMode(const CLS_Order* order)
{
    // Only the value 1 means prototype; any other value, or no order, ticks production.
    const bool prototype = order && order->prototype == 1;
    SendMessageA(g_h.prototype, BM_SETCHECK, prototype ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(g_h.production, BM_SETCHECK, prototype ? BST_UNCHECKED : BST_CHECKED, 0);
}

void Create(HWND pane)
{
    // The main window must have made these fonts before it creates the pane, as MainWnd_OnCreate
    // does.
    HFONT small = App().smallFont, large = App().largeFont;
    g_h.nameLabel = Child(pane, "STATIC", 0, 0, -1, small);
    g_h.name = Child(pane, "EDIT", WS_VSCROLL | ES_READONLY | ES_MULTILINE, WS_EX_CLIENTEDGE, -1, large);
    g_h.styleLabel = Child(pane, "STATIC", 0, 0, -1, small);
    g_h.styles = Child(pane, "COMBOBOX", CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                       kHeaderStyles, small);
    g_h.fileLabel = Child(pane, "STATIC", 0, 0, -1, small);
    g_h.files = Child(pane, "COMBOBOX", CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL, WS_EX_CLIENTEDGE,
                      kHeaderFiles, small);
    g_h.dateLabel = Child(pane, "STATIC", 0, 0, -1, small);
    g_h.date = Child(pane, "STATIC", WS_BORDER | SS_CENTER, WS_EX_CLIENTEDGE, -1, small);
    // Automatic radio buttons tick and untick themselves on a click, so SwitchMode only has to
    // change the order.
    g_h.prototype = Child(pane, "BUTTON", BS_AUTORADIOBUTTON | BS_LEFTTEXT, 0, kHeaderPrototype, small);
    g_h.production = Child(pane, "BUTTON", BS_AUTORADIOBUTTON | BS_LEFTTEXT, 0, kHeaderProduction, small);
    SetTexts();
    char today[16] = "";
    // Today's date stands in until command 1007 finds a date in the order.
    GetDateFormatA(LOCALE_SYSTEM_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, today, sizeof today);
    SetWindowTextA(g_h.date, today);
    SetMode(App().currentOrder);
}

// Splits the width into a name column and three units of 14 percent: the boxes take two, the mode
// and date column one. With W = 1016, q is 140 and n is 580, so the boxes start at 588 and the
// last column runs from 872 to 1012.
void Layout(int W, int H)
{
    const int t = Frame().rowUnit;
    const int q = int((W - 16) * 0.14);
    const int n = W - 16 - 3 * q;
    const int c = H / 4;
    MoveWindow(g_h.nameLabel, 4, 4, n, 2 * t, TRUE);
    MoveWindow(g_h.name, 4, 2 * t + 4, n, H - (2 * t + 8), TRUE);
    MoveWindow(g_h.styleLabel, n + 8, 4, 2 * q, 2 * t, TRUE);
    // The height of a drop-down box includes its opened list, hence ten rows rather than two.
    MoveWindow(g_h.styles, n + 8, 2 * t + 4, 2 * q, 10 * t, TRUE);
    MoveWindow(g_h.fileLabel, n + 8, 2 * c, 2 * q, 2 * t, TRUE);
    MoveWindow(g_h.files, n + 8, 2 * (c + t), 2 * q, 10 * t, TRUE);
    MoveWindow(g_h.prototype, n + 12 + 2 * q, 4, q, 2 * t, TRUE);
    MoveWindow(g_h.production, n + 12 + 2 * q, 2 * t + 4, q, 2 * t, TRUE);
    MoveWindow(g_h.dateLabel, n + 12 + 2 * q, 2 * c, q, 2 * t, TRUE);
    MoveWindow(g_h.date, n + 12 + 2 * q, 2 * (c + t), q, 2 * t, TRUE);
}

// Stores the mode and has the panes that exist show it. Without a current order nothing changes.
void SwitchMode(int prototype)
{
    CLS_Order* order = App().currentOrder;
    if (!order)
        return;
    order->prototype = prototype;
    const MainFrame& f = Frame();
    if (f.sizes)
        InvalidateRect(f.sizes, nullptr, TRUE);
    if (f.pieces)
        InvalidateRect(f.pieces, nullptr, TRUE);
    // Posted, so the pane handles it after this click has been dealt with.
    if (f.psw)
        PostMessageA(f.psw, WM_COMMAND, 134, 0);
    SetOrderFlag(order, 3);
}

void Command(UINT id, UINT code)
{
    CLS_Order* order = App().currentOrder;
    switch (id) {
    case kHeaderPrototype:
        SwitchMode(1);
        break;
    case kHeaderProduction:
        SwitchMode(0);
        break;
    case kHeaderStyles:
    case kHeaderFiles:
        // The message comes only from a user's choice. Setting the other box below does not raise
        // it, so the two cannot trigger each other.
        if (code == CBN_SELCHANGE && order && order->files) {
            const LRESULT sel = SendMessageA(id == kHeaderStyles ? g_h.styles : g_h.files, CB_GETCURSEL, 0, 0);
            // The position in the box is the file index: choosing the third entry stores 2 and
            // selects 2 in the other box.
            order->files->currentFile = int32_t(sel);
            SendMessageA(id == kHeaderStyles ? g_h.files : g_h.styles, CB_SETCURSEL, WPARAM(sel), 0);
        }
        break;
    // Refreshes captions, name, lists and mode, but leaves the date alone.
    case 134:
        SetTexts();
        SetWindowTextA(g_h.name, OrderFileNameExt(order, false).c_str());
        FillLists(order);
        SetMode(order);
        break;
    // Refreshes lists, name and date for the order's files. If the order carries no date, the one
    // shown stays.
    case 1007:
        FillLists(order);
        SetWindowTextA(g_h.name, OrderFileNameExt(order, false).c_str());
        if (order && order->files && order->files->date && order->files->date->c_str())
            SetWindowTextA(g_h.date, order->files->date->c_str());
        break;
    }
}

// The pane's window object: made by the main window, owned by the pane's window.
class HeaderPaneWindow : public OwnedWindow {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

LRESULT HeaderPaneWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND pane = m_hWnd;
    switch (msg) {
    case WM_CREATE:
        Create(pane);
        return 0;
    case WM_SIZE:
        // The message packs both client sizes as 16-bit halves.
        Layout(short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        break;
    }
    return DefWindowProcA(pane, msg, wParam, lParam);
}

}  // namespace

std::unique_ptr<OwnedWindow> NewHeaderPane()
{
    return std::make_unique<HeaderPaneWindow>();
}

// An unknown id gives null.
HWND HeaderControl(int which)
{
    switch (which) {
    case kHeaderStyles:
        return g_h.styles;
    case kHeaderFiles:
        return g_h.files;
    case kHeaderPrototype:
        return g_h.prototype;
    case kHeaderProduction:
        return g_h.production;
    case kHeaderName:
        return g_h.name;
    case kHeaderDate:
        return g_h.date;
    }
    return nullptr;
}
