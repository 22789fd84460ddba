// The main window "OrderManager": its class and the hand-over of file names.
#include "common/ToolbarPictures.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_CommandLine.h"
#include "ordermanager/OM_Resource.h"
#include "ordermanager/OwnedWindow.h"
#include "ordermanager/HeaderPane.h"
#include "ordermanager/Panes.h"
#include "ordermanager/PieceView.h"
#include "ordermanager/Splitter.h"
#include "common/CLS_Language.h"
#include <commctrl.h>
#include <shellapi.h>
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include <cstring>
#include <new>
#include <string>
#include <utility>

const char kMainClassName[] = "OrderManager";

// The program's shared state, made at the first call and kept until the process ends.
OM_App& App()
{
    static OM_App app;
    return app;
}

// Keeps the last separator, so a file name can be appended directly: C:\Apps\Om.exe gives
// C:\Apps\. A path that fills the buffer may be cut off and gives an empty string.
std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n < sizeof path ? n : 0);
    const size_t cut = s.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

namespace {

// Gives the full path of a process's program, or an empty string when the process cannot be opened
// or asked.
std::string ProcessImage(DWORD pid)
{
    sv::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return std::string();
    char image[MAX_PATH * 2] = "";
    // Goes in as the buffer's capacity and comes back as the length without the terminator.
    DWORD size = sizeof image;
    if (!QueryFullProcessImageNameA(process.Get(), 0, image, &size))
        return std::string();
    return std::string(image, size);
}

// Declared early because the window object below forwards to it, while its body needs the handlers
// that follow.
LRESULT CALLBACK MainWindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace

namespace {

// The main window's object: its messages go to the frame's procedure. It is bound through a
// window property: the user data carries the marker a second start looks for.
class MainWindow final : public OwnedWindow {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return MainWindowProcedure(m_hWnd, msg, wParam, lParam);
    }
};

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedWindow::MakeAtCreate<MainWindow>(sv::WindowObject::PropertyProc, window, msg, wParam, lParam);
}

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(9334));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMainClassName;
    return RegisterClassExA(&wc);
}

// Compares full program paths without regard to case, so a copy started from another folder counts
// as a different program.
bool SameProgram(HWND sender)
{
    if (!sender || !IsWindow(sender))
        return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(sender, &pid);
    if (!pid)
        return false;
    const std::string theirs = ProcessImage(pid);
    const std::string ours = ProcessImage(GetCurrentProcessId());
    // An empty path means the query failed; without these checks two failures would compare as
    // equal.
    return !theirs.empty() && !ours.empty() && _stricmp(theirs.c_str(), ours.c_str()) == 0;
}

// Accepts only a file on disk: the attributes rule out folders and missing names, and the file
// type rules out devices.
bool IsPlainExistingFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Opened with no access rights and full sharing, since only its type is asked for; a file that
    // another program has open can normally still pass.
    sv::ScopedHandle file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && GetFileType(file.Get()) == FILE_TYPE_DISK;
}

// Returns 1 when the name was taken and 0 when it was refused. The first failed check sets the
// reason, and the later ones are then skipped, so the process and disk queries run only for
// well-formed data.
LRESULT MainWnd_OnCopyData(HWND window, HWND sender, const COPYDATASTRUCT* data)
{
    // Any process on the desktop can send this message: only a file name from another start
    // of this same program is taken, and only while no dialog or module holds the window.
    const char* reason = nullptr;
    std::string path;
    if (!data || data->dwData != 0)
        reason = "data type";
    else if (!data->lpData || data->cbData < 2 || data->cbData > kFileToOpenSize)
        reason = "size";
    else {
        const char* bytes = static_cast<const char*>(data->lpData);
        // The first zero byte must be the very last byte. Three bytes "ab" plus zero pass; "a",
        // zero, "b", zero do not, because the text would end before the data does.
        const void* firstNul = memchr(bytes, 0, data->cbData);
        if (firstNul != bytes + data->cbData - 1)
            reason = "not one terminated text";
        else
            path.assign(bytes);
    }
    if (!reason && !IsWindowEnabled(window))
        reason = "window busy";
    if (!reason && !SameProgram(sender))
        reason = "sender";
    if (!reason && !IsPlainExistingFile(path.c_str()))
        reason = "no such file";
    if (reason) {
        log_debug("Sarvel->copy data refused (%s)", reason);
        return 0;
    }
    // The length with its terminator equals cbData, which was checked against kFileToOpenSize
    // above.
    memcpy(App().fileToOpen, path.c_str(), path.size() + 1);
    log_debug("Sarvel->copy data accepted: %s", path.c_str());
    // Posted, so the sender gets its answer before the order is opened.
    PostMessageA(window, WM_COMMAND, kCmdOpenOrder, 0);
    return 1;
}


// --- the frame ---

MainFrame& Frame()
{
    static MainFrame frame;
    return frame;
}

namespace {

// RegisterPanes registers these names, and MainWnd_OnCreate must use the same ones when it creates
// the panes.
const char* const kPaneClasses[] = {"DESCRIPTION", "SIZEWIDTH", "PIECE", "PSW"};

// One toolbar position: a picture index in the bitmap, the command it sends, the button style and
// the number of its tooltip text. Separators have tip 0, which the tooltip search passes over. The
// table's length of 25 is repeated in CreateMainToolbar, so a new row means changing both.
struct ToolEntry {
    int image;
    UINT command;
    BYTE style;
    uint16_t tip;
};

// Each command has a picture of its own in the toolbar bitmap (res/make_toolbar.py draws it): the
// properties and calibration of the digitizing station and the editor's properties too.
const ToolEntry kToolbar[25] = {
    {0, 0, BTNS_SEP, 0},
    {20, 1121, BTNS_CHECKGROUP, 12013},
    {21, 1122, BTNS_CHECKGROUP, 12014},
    {0, 0, BTNS_SEP, 0},
    {3, 1107, BTNS_BUTTON, 12008},
    {4, 1108, BTNS_BUTTON, 12009},
    {16, 1106, BTNS_BUTTON, 12010},
    {12, 40031, BTNS_DROPDOWN, 12017},
    {10, 1111, BTNS_BUTTON, 11300},
    {0, 0, BTNS_SEP, 0},
    {23, 1117, BTNS_BUTTON, 12028},
    {27, 40012, BTNS_BUTTON, 12031},
    {28, 40013, BTNS_BUTTON, 12032},
    {0, 0, BTNS_SEP, 0},
    {22, 40017, BTNS_BUTTON, 12027},
    {24, 40018, BTNS_BUTTON, 12030},
    {25, 40019, BTNS_BUTTON, 12029},
    {0, 0, BTNS_SEP, 0},
    {29, 40020, BTNS_BUTTON, 12040},
    {5, 40021, BTNS_BUTTON, 12042},
    {6, 40022, BTNS_BUTTON, 12041},
    {30, 40036, BTNS_BUTTON, 12117},
    {0, 0, BTNS_SEP, 0},
    {2, 40024, BTNS_BUTTON, 12043},
    {7, 40025, BTNS_BUTTON, 12044},
};

// The pane classes share one window procedure; their behaviour comes from the object handed to
// CreatePane. They must be registered before the first pane is created.
void RegisterPanes(HINSTANCE instance)
{
    for (const char* name : kPaneClasses) {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
        wc.lpfnWndProc = sv::WindowObject::Proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
}

// Sets the row height and the two fonts that the panes pick up when they are created. Negative
// heights ask for a character height rather than a cell height.
void CreateMainFonts()
{
    OM_App& app = App();
    // Gives 12, the unit for the header's layout: the header pane is ten rows, or 120 pixels,
    // high.
    Frame().rowUnit = int(8 * 1.5);
    // Without a face name, Windows picks a font that fits the character set and the other
    // attributes.
    if (g_Language.GetLanguage() == 1049) {
        app.smallFont = CreateFontA(-11, 0, 0, 0, 400, 0, 0, 0, 204, 0, 0, 0, 0, nullptr);
        app.largeFont = CreateFontA(-33, 0, 0, 0, 700, 0, 0, 0, 204, 0, 0, 0, 0, nullptr);
    } else {
        app.smallFont = CreateFontA(-8, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        app.largeFont = CreateFontA(-32, 0, 0, 0, 700, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    }
}

// Builds the bar hidden and shows it once its buttons are in place. Returns null when the control
// cannot be created, and the callers then lay out the window without it.
HWND CreateMainToolbar(HWND parent, int id)
{
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_ADJUSTABLE,
                               0, 0, 0, 0, parent, reinterpret_cast<HMENU>(INT_PTR(id)), instance, nullptr);
    if (!bar)
        return nullptr;
    // The control needs the structure size before it receives buttons.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Gives a drop-down button a separate arrow. The arrow raises TBN_DROPDOWN, while the button
    // itself sends its normal command.
    SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    // The picture size has to be set before the bitmap is added.
    SendMessageA(bar, TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
    SendMessageA(bar, TB_SETBUTTONSIZE, 0, MAKELPARAM(16, 16));
    TBADDBITMAP bitmap{instance, IDB_TOOLBAR};
    // Adds 31 pictures, so the table may use indexes 0 to 30.
    SendMessageA(bar, TB_ADDBITMAP, 31, reinterpret_cast<LPARAM>(&bitmap));
    TBBUTTON buttons[25] = {};
    for (int i = 0; i < 25; ++i) {
        buttons[i].iBitmap = kToolbar[i].image;
        buttons[i].idCommand = int(kToolbar[i].command);
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = kToolbar[i].style;
    }
    SendMessageA(bar, TB_ADDBUTTONSA, 25, reinterpret_cast<LPARAM>(buttons));
    // Disabled commands show their pictures greyed.
    sv::SetGreyedPictures(bar);
    SendMessageA(bar, TB_AUTOSIZE, 0, 0);
    ShowWindow(bar, SW_SHOW);
    // Commands 1121 and 1122 form a check group in which pressing one releases the other; the
    // first starts pressed.
    SendMessageA(bar, TB_CHECKBUTTON, 1121, TRUE);
    return bar;
}

// Divides the bar into four parts and sets the texts of parts 1 and 3. It runs again after each
// resize, because the last edge follows the window's width.
void SetupStatusBar(HWND status)
{
    RECT client;
    GetClientRect(GetParent(status), &client);
    const std::string actual = LangText(12034);
    // Used when the text cannot be measured.
    int width = 50;
    {
        sv::ScopedGetDC dc(status);
        RECT r{0, 0, 0, 0};
        // Only measures: the call widens the rectangle to the text and draws nothing.
        if (DrawTextA(dc.Get(), actual.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE))
            width = r.right - r.left;
    }
    int edges[4];
    // The bar expects right edges, not widths. For a text 60 pixels wide they are 150, 218 and
    // 518, and the last lies 15 pixels short of the client's right side.
    edges[0] = 150;
    edges[1] = 150 + 8 + width;
    edges[2] = edges[0] + edges[1] + 150;
    edges[3] = client.right - 15;
    SendMessageA(status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
    SendMessageA(status, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>(actual.c_str()));
    // An owner-drawn part makes the bar send WM_DRAWITEM to the main window. DrawLogo does not
    // read the string passed here.
    SendMessageA(status, SB_SETTEXTA, 3 | SBT_OWNERDRAW, reinterpret_cast<LPARAM>("logo"));
}

// Ownership of the pane object passes on to CreateOwned. Zero sizes are fine for panes that
// MainWnd_OnSize places later.
HWND CreatePane(std::unique_ptr<OwnedWindow> pane, HWND parent, const char* cls, const char* title, DWORD extra, int x,
                int y, int w, int h)
{
    return OwnedWindow::CreateOwned(std::move(pane), WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, cls, title,
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | extra, x, y, w, h, parent,
                               nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)));
}

// Builds the frame in dependency order: classes and fonts first, then the toolbar and status bar,
// then the panes, and last the splitter that joins two of them.
LRESULT MainWnd_OnCreate(HWND window)
{
    MainFrame& f = Frame();
    OM_App& app = App();
    app.mainWindow = window;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    RegisterPanes(instance);
    CreateMainFonts();
    app.fileToOpen[0] = '\0';
    f.toolbar = CreateMainToolbar(window, kToolbarId);
    f.status = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, window,
                               reinterpret_cast<HMENU>(INT_PTR(kStatusId)), instance, nullptr);
    SetupStatusBar(f.status);
    // SetStatusText subtracts kStatusId from the part, so passing kStatusId itself addresses part
    // 0.
    SetStatusText(f.status, LangText(12020).c_str(), kStatusId, 0);
    RECT client, bar{0, 0, 0, 0};
    GetClientRect(window, &client);
    if (f.toolbar) {
        GetWindowRect(f.toolbar, &bar);
        // Turns screen coordinates into client coordinates, so the bottom edge can serve as a
        // position for the panes.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
    }
    const int top = bar.bottom + 10 * f.rowUnit;
    // The height the user left at the last close, if settings are loaded.
    const int swHeight = app.system ? app.system->swHeight : 100;
    f.header = CreatePane(NewHeaderPane(), window, "DESCRIPTION", "", WS_VISIBLE, 0, 0, 0, 0);
    const std::string sizeTitle = LangText(11105) + " & " + LangText(11106);
    // Unlike the other panes this one needs its real height now, because MainWnd_OnSize keeps
    // whatever height it finds.
    f.sizes = CreatePane(NewSizePane(), window, "SIZEWIDTH", sizeTitle.c_str(), WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, top,
                         client.right, swHeight);
    f.pieces = CreatePane(NewPiecePane(), window, "PIECE", "", WS_VISIBLE | WS_VSCROLL, 0, 0, 0, 0);
    // Created without WS_VISIBLE, since it covers the same area as the sizes pane, the splitter
    // and the pieces pane.
    f.psw = CreatePane(NewPswPane(), window, "PSW", "", WS_HSCROLL, 0, 0, 0, 0);
    f.pair = SplitterPair{f.sizes, f.pieces};
    f.splitter = CreateSplitterBar(window, kSplitterId, f.pair, 0, top + swHeight, client.right, 3, instance);
    MakePathName(nullptr, "Sarvel.chm", f.helpPath, sizeof f.helpPath);
    f.viewSwitch = 1;
    UpdateCommandStates();
    return 0;
}

// Stacks the panes between the toolbar and the status bar. The sizes pane keeps its height and the
// pieces pane takes what is left.
void MainWnd_OnSize(HWND window, UINT type, int width, int height)
{
    MainFrame& f = Frame();
    // A minimised window reports no usable size, so the layout stays as it was.
    if (type == SIZE_MINIMIZED)
        return;
    // The bars place themselves when they receive WM_SIZE, so this must come before they are
    // measured.
    if (f.toolbar)
        SendMessageA(f.toolbar, WM_SIZE, type, MAKELPARAM(width, height));
    if (f.status)
        SendMessageA(f.status, WM_SIZE, type, MAKELPARAM(width, height));
    RECT bar{0, 0, 0, 0}, status{0, 0, 0, 0};
    if (f.toolbar) {
        GetWindowRect(f.toolbar, &bar);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
    }
    // Screen coordinates are enough here, as only the height is used.
    if (f.status)
        GetWindowRect(f.status, &status);
    const int top = bar.bottom;
    const int statusHeight = status.bottom - status.top;
    const int header = 10 * f.rowUnit;
    RECT sizeRect{0, 0, 0, 0};
    if (f.sizes)
        GetWindowRect(f.sizes, &sizeRect);
    const int sizeHeight = sizeRect.bottom - sizeRect.top;
    MoveWindow(f.header, 0, top, width, header, TRUE);
    MoveWindow(f.sizes, 0, top + header, width, sizeHeight, TRUE);
    MoveWindow(f.splitter, 0, top + header + sizeHeight, width, 3, TRUE);
    // For height 700 with a toolbar of 28, a status bar of 22 and a sizes pane of 100, this pane
    // starts at 251 and is 427 high, ending at 678 where the status bar begins.
    MoveWindow(f.pieces, 0, top + header + sizeHeight + 3, width, height - 3 - header - sizeHeight - statusHeight - top, TRUE);
    // Starts right below the header and ends at the same line as the pieces pane; with those
    // numbers it runs from 148 to 678.
    MoveWindow(f.psw, 0, top + header, width, height - header - statusHeight - top, TRUE);
    if (f.status)
        SetupStatusBar(f.status);
}

// Draws the logo at its own size, its left edge 77 pixels from the part's right side. If the
// picture cannot be loaded, the part stays empty.
void DrawLogo(const DRAWITEMSTRUCT* item)
{
    HINSTANCE instance = App().instance ? App().instance : GetModuleHandleA(nullptr);
    sv::ScopedBitmap logo(static_cast<HBITMAP>(LoadImageA(instance, MAKEINTRESOURCEA(IDB_LOGO), IMAGE_BITMAP, 0, 0, 0)));
    if (!logo)
        return;
    sv::ScopedCreatedDC memory(CreateCompatibleDC(item->hDC));
    // Declared after the bitmap and the memory context, so it is undone first: the bitmap leaves
    // the context before either is deleted.
    sv::ScopedSelect select(memory.Get(), logo.Get());
    BITMAP info{};
    GetObjectA(logo.Get(), sizeof info, &info);
    BitBlt(item->hDC, item->rcItem.right - 77, item->rcItem.top, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY);
}

// The tooltip of a toolbar button: its language text, read while the tip shows it.
void MainToolbarTooltipText(NMTTDISPINFOA* tip)
{
    for (const ToolEntry& e : kToolbar)
        if (e.tip && e.command == tip->hdr.idFrom) {
            static LangString text;  // the tip reads it after its message returns
            // Assigns and tests in one step; when the text is missing, the tip is left as it came.
            if ((text = LangString(e.tip)))
                tip->lpszText = const_cast<char*>(static_cast<const char*>(text));
            break;
        }
}

// Handles the toolbar's drop-down arrow and the tooltip requests; other notifications get 0.
LRESULT MainWnd_OnNotify(HWND window, NMHDR* note)
{
    MainFrame& f = Frame();
    if (note->hwndFrom == f.toolbar && note->code == UINT(TBN_DROPDOWN)) {
        const auto* drop = reinterpret_cast<NMTOOLBARA*>(note);
        RECT r{};
        SendMessageA(f.toolbar, TB_GETRECT, WPARAM(drop->iItem), reinterpret_cast<LPARAM>(&r));
        // The menu call expects screen coordinates.
        MapWindowPoints(f.toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
        HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        sv::ScopedMenu menu(LoadMenuA(instance, "SUB_IMPORT"));
        if (menu) {
            // Keeps the menu from covering the button that opened it.
            TPMPARAMS exclude{sizeof exclude, r};
            // With TPM_RETURNCMD the menu sends no command itself but returns the choice, or 0
            // when it is dismissed, so the choice is posted below.
            const UINT command = UINT(TrackPopupMenuEx(GetSubMenu(menu.Get(), 0),
                                                       TPM_LEFTALIGN | TPM_VERTICAL | TPM_RETURNCMD, r.left, r.top, window,
                                                       &exclude));
            if (command)
                PostMessageA(window, WM_COMMAND, command, 0);
        }
        return 0;
    }
    // This request comes from the tooltip control and not from the toolbar, so the sender is not
    // compared.
    if (note->code == UINT(TTN_NEEDTEXTA))
        MainToolbarTooltipText(reinterpret_cast<NMTTDISPINFOA*>(note));
    return 0;
}

// Opens only the first of the dropped files, and only if it exists.
void MainWnd_OnDropFiles(HWND window, HDROP drop)
{
    char name[kFileToOpenSize] = "";
    if (DragQueryFileA(drop, 0, name, sizeof name) && FileExists(name)) {
        memcpy(App().fileToOpen, name, strlen(name) + 1);
        // Sent rather than posted, so the command has been handled before the drop data is
        // released.
        SendMessageA(window, WM_COMMAND, kCmdOpenOrder, 0);
    }
    // Frees the drop data whether or not a file was taken.
    DragFinish(drop);
}

// Stores the layout while the windows still exist, then destroys the main window, which leads to
// MainWnd_OnDestroy.
void MainWnd_OnClose(HWND window)
{
    OM_App& app = App();
    MainFrame& f = Frame();
    if (app.system) {
        RECT r{};
        // The outer height, borders included, which is the measure CreatePane and MainWnd_OnSize
        // work with.
        if (f.sizes && GetWindowRect(f.sizes, &r))
            app.system->swHeight = r.bottom - r.top;
        app.system->SaveSwHeight();
    }
    if (app.placement)
        app.placement->Save("Window position", window);
    if (app.system && app.currentOrder && app.currentOrder->pieces) {
        for (int i = 0; i < 5; ++i)
            app.system->pieceColumnWidth[i] = app.currentOrder->pieces->columnWidth[i];
        app.system->SaveColumnWidths();
    }
    DestroyWindow(window);
}

void CloseHelpWindows()
{
    // Help windows exist only when the help library was loaded by showing one.
    HMODULE help = GetModuleHandleA("hhctrl.ocx");
    if (!help)
        return;
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    // Looked up at run time, so the program needs no link to the help library.
    if (auto fn = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(help, "HtmlHelpA"))))
        fn(nullptr, nullptr, 0x12 /* HH_CLOSE_ALL */, 0);
}

// Asks about saving each open order, closes help and ends the message loop.
void MainWnd_OnDestroy(HWND window)
{
    OM_App& app = App();
    if (app.orders[0]) {
        // AskSaveOrder is not told which order is meant, so each one is made current before the
        // call.
        app.currentOrder = app.orders[0].get();
        AskSaveOrder(window, false);
    }
    if (app.orders[1]) {
        app.currentOrder = app.orders[1].get();
        AskSaveOrder(window, false);
    }
    CloseHelpWindows();
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    for (const char* cls : {"DESCRIPTION", "SIZEWIDTH", "PIECE"})
        UnregisterClassA(cls, instance);
    PostQuitMessage(0);
}

// The frame draws nothing itself: its panes paint their own parts.
void MainWnd_OnPaint(HWND window)
{
    // Without this the area would stay invalid and Windows would keep sending WM_PAINT.
    ValidateRect(window, nullptr);
    for (HWND pane : {Frame().header, Frame().sizes, Frame().pieces, Frame().psw})
        if (pane)
            InvalidateRect(pane, nullptr, TRUE);
}

// Cases that return have dealt with their message fully. Those that leave by break also get the
// default handling: painting while minimised, dropped files and drawn items.
LRESULT CALLBACK MainWindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return MainWnd_OnCreate(window);
    case WM_DESTROY:
        MainWnd_OnDestroy(window);
        return 0;
    case WM_SIZE:
        MainWnd_OnSize(window, UINT(wParam), short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_PAINT:
        if (IsIconic(window))
            break;
        MainWnd_OnPaint(window);
        return 0;
    case WM_CLOSE:
        MainWnd_OnClose(window);
        return 0;
    case WM_COMMAND:
        MainWnd_OnCommand(window, LOWORD(wParam), lParam, HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return MainWnd_OnNotify(window, reinterpret_cast<NMHDR*>(lParam));
    case WM_COPYDATA:
        return MainWnd_OnCopyData(window, reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_DROPFILES:
        MainWnd_OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
        break;
    case WM_DRAWITEM:
        // The status bar's id is the only one that leads to the logo.
        if (wParam == kStatusId)
            DrawLogo(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

// The part number and the drawing flags share one argument: kStatusId + 2 with no flags addresses
// part 2.
void SetStatusText(HWND status, const char* text, int partId, UINT flags)
{
    SendMessageA(status, SB_SETTEXTA, WPARAM((partId - kStatusId) | flags), reinterpret_cast<LPARAM>(text));
}

// Composes the title from file name, change mark, brand and program width, for example "a.ord* -
// Brand (64-bit) ". Without a file name it says "untitled", and before the main window exists it
// does nothing.
void SetMainTitle(const char* fileName)
{
    OM_App& app = App();
    if (!app.mainWindow)
        return;
    std::string title = fileName && *fileName ? std::string(fileName).substr(0, 254) : "untitled";
    // The mark follows the current order's flag, not the name passed in, so the right order must
    // be current before the call.
    if (app.currentOrder && (app.currentOrder->flags & CLS_Order::FLAG_CHANGED))
        title += "*";
    const LangString brand(IDS_BRAND);
    // The pointer size tells a 64-bit build from a 32-bit one. A missing brand text leaves that
    // place empty.
    title += std::string(" - ") + (brand ? brand : "") + (sizeof(void*) == 8 ? " (64-bit) " : " (32-bit) ");
    SetWindowTextA(app.mainWindow, title.c_str());
}

// Registers only the splitter and piece view classes; the four pane classes are registered while
// the main window is being created.
void RegisterPaneClasses(HINSTANCE instance)
{
    RegisterSplitterClass(instance);
    RegisterPieceViewClass(instance);
}
