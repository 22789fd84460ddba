#include "runtime/win/WIN_TMenu.h"
#include "common/ScopedWin.h"
#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "common/WinProc.h"

// State of one open pop-up, on the stack of the tracking frame: the object may be deleted by
// code that runs inside the menu loop, and the frame must then not touch it again.
struct WIN_TMenu::Tracking {
    bool alive = true;
    sv::ScopedMenu orphanMenu;  // a menu the deleted object left for the frame to destroy
    UINT_PTR watchTimer = 0;
    int switchTo = 0;            // button to open after this pop-up closed
    int candidate = 0;           // button under the resting cursor
    POINT candidateAt = {};      // where the cursor came to rest (toolbar client)
    DWORD candidateSince = 0;
};

namespace {

const UINT_PTR kStartTimer = 1;
const DWORD kRestMs = 50;    // the cursor rests this long on a button before it switches
const UINT kSampleMs = 20;   // cursor samples while a pop-up is open

// The object tracking a pop-up on this thread (menus are modal, so at most one).
thread_local WIN_TMenu* t_tracker = nullptr;

}  // namespace

WIN_TMenu::WIN_TMenu()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
}

WIN_TMenu::~WIN_TMenu()
{
    if (m_hWnd && IsWindow(m_hWnd))
        KillTimer(m_hWnd, reinterpret_cast<UINT_PTR>(this));
    if (m_tracking) {
        // Deleted from inside the menu loop: close the pop-up, and let the tracking frame
        // destroy the menu once the loop no longer uses it.
        Tracking* t = m_tracking;
        t->alive = false;
        t->orphanMenu.Reset(m_hMenu);
        m_hMenu = nullptr;
        if (t->watchTimer)
            KillTimer(nullptr, t->watchTimer);
        t->watchTimer = 0;
        if (t_tracker == this)
            t_tracker = nullptr;
        EndMenu();
    }
    if (m_hMenu)
        DestroyMenu(m_hMenu);
}

HWND WIN_TMenu::Create(HWND parent, int id, int menuId, HINSTANCE instance)
{
    return Create(parent, id, MAKEINTRESOURCEA(menuId & 0xFFFF), instance);
}

HWND WIN_TMenu::Create(HWND parent, int id, const char* menuName, HINSTANCE instance)
{
    m_hInstance = instance;
    HMENU menu = LoadMenuA(instance, menuName);
    if (!menu)
        return nullptr;
    if (m_hMenu)
        DestroyMenu(m_hMenu);
    m_hMenu = menu;
    return CreateMain(parent, id);
}

HWND WIN_TMenu::CreateMain(HWND parent, int id)
{
    m_hWnd = CreateWindowExA(WS_EX_TOOLWINDOW, TOOLBARCLASSNAMEA, "TBMenu",
                             WS_CHILD | WS_VISIBLE | TBSTYLE_TRANSPARENT | TBSTYLE_LIST |
                                 TBSTYLE_FLAT | TBSTYLE_WRAPABLE | CCS_NODIVIDER | CCS_ADJUSTABLE |
                                 CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NOMOVEY,
                             1, 1, 20, 16, parent, reinterpret_cast<HMENU>(INT_PTR(id)),
                             m_hInstance, nullptr);
    if (!m_hWnd)
        return nullptr;
    Build();
    return m_hWnd;
}

void WIN_TMenu::AddStrList(const char* text)
{
    m_strings.append(text);
    m_strings.push_back('\0');
}

void WIN_TMenu::Build()
{
    int n = int(SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
    SendMessageA(m_hWnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(m_hWnd, TB_SETMAXTEXTROWS, 1, 0);
    SendMessageA(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(1, 1));
    SendMessageA(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(16, 20));
    if (!m_hMenu)
        return;

    int count = GetMenuItemCount(m_hMenu);
    std::vector<TBBUTTON> buttons;
    m_strings.clear();
    for (int pos = 0; pos < count; ++pos) {
        char text[150] = {};
        GetMenuStringA(m_hMenu, UINT(pos), text, 149, MF_BYPOSITION);
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        GetMenuItemInfoA(m_hMenu, UINT(pos), TRUE, &info);
        AddStrList(text);
        TBBUTTON b = {};
        b.iBitmap = -1;
        b.idCommand = info.hSubMenu ? PopupButtonBase + pos : int(info.wID);
        b.fsState = (info.fState & (MFS_GRAYED | MFS_DISABLED)) ? 0 : TBSTATE_ENABLED;
        b.fsStyle = BTNS_AUTOSIZE | (info.hSubMenu ? BTNS_DROPDOWN : 0);
        buttons.push_back(b);
    }
    m_strings.push_back('\0');
    m_firstString = int(SendMessageA(m_hWnd, TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(m_strings.data())));
    if (m_firstString < 0)
        m_firstString = 0;
    for (int pos = 0; pos < count; ++pos) {
        buttons[size_t(pos)].iString = m_firstString + pos;
        SendMessageA(m_hWnd, TB_INSERTBUTTONA, WPARAM(pos), reinterpret_cast<LPARAM>(&buttons[size_t(pos)]));
    }
    SendMessageA(m_hWnd, TB_AUTOSIZE, 0, 0);
}

int WIN_TMenu::Update(HMENU menu)
{
    if (!menu)
        return 0;
    if (m_tracking) {
        // The open pop-up belongs to the old menu: it closes first and its frame frees it.
        m_tracking->orphanMenu.Reset(m_hMenu);
        m_tracking->switchTo = 0;
        EndMenu();
    } else if (m_hMenu && m_hMenu != menu) {
        DestroyMenu(m_hMenu);
    }
    m_hMenu = menu;
    if (m_hWnd)
        Build();
    return 1;
}

int WIN_TMenu::DrawMenuBar()
{
    if (m_hWnd)
        Build();
    return 1;
}

HMENU WIN_TMenu::GetSubMenu(HMENU menu, const char* text)
{
    if (!menu || !text)
        return nullptr;
    int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        char item[300] = {};
        GetMenuStringA(menu, UINT(pos), item, sizeof item, MF_BYPOSITION);
        if (strcmp(item, text) == 0)
            return ::GetSubMenu(menu, pos);
    }
    return nullptr;
}

HMENU WIN_TMenu::GetSubMenu(const char* text)
{
    return GetSubMenu(m_hMenu, text);
}

int WIN_TMenu::CmdNotify(LPARAM lParam)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || !m_hWnd || header->hwndFrom != m_hWnd || header->code != UINT(TBN_DROPDOWN))
        return 0;
    int button = reinterpret_cast<const NMTOOLBARA*>(lParam)->iItem;
    if (m_tracking) {
        // Another button while a pop-up is open: close it and open that one.
        m_tracking->switchTo = button;
        EndMenu();
        return 1;
    }
    // The toolbar is still inside its mouse handling: open the pop-up from the owner's loop
    // once that has returned.
    m_pending = button;
    SetTimer(m_hWnd, reinterpret_cast<UINT_PTR>(this), USER_TIMER_MINIMUM, StartTracking);
    return 1;
}

void CALLBACK WIN_TMenu::StartTracking(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    KillTimer(hwnd, id);
    WIN_TMenu* self = reinterpret_cast<WIN_TMenu*>(id);
    try {
        if (!self->m_tracking && self->m_pending)
            self->Track(self->m_pending);
    } catch (...) {
        // Nothing may leave a timer procedure; the pop-up simply stays closed.
        sv::ReportCurrentException("toolbar menu timer");
    }
}

void WIN_TMenu::Track(int button)
{
    m_pending = 0;
    int next = button;
    while (next) {
        int current = next;
        next = 0;
        if (!OpenPopup(current, &next))
            return;  // the object is gone
    }
}

// Shows the pop-up of a button until it closes. false when the object was deleted meanwhile.
bool WIN_TMenu::OpenPopup(int button, int* next)
{
    RECT r = {};
    if (!SendMessageA(m_hWnd, TB_GETRECT, WPARAM(button), reinterpret_cast<LPARAM>(&r)))
        return true;
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    int position = button - PopupButtonBase;
    HMENU popup = position >= 0 ? ::GetSubMenu(m_hMenu, position) : nullptr;
    if (!popup)
        return true;
    m_hPopup = popup;
    m_current = button;
    SendMessageA(m_hWnd, TB_SETSTATE, WPARAM(button), MAKELPARAM(TBSTATE_PRESSED | TBSTATE_ENABLED, 0));

    Tracking t;
    m_tracking = &t;
    t_tracker = this;
    t.watchTimer = SetTimer(nullptr, 0, kSampleMs, WatchTimer);
    TPMPARAMS params = {sizeof params, r};
    HWND owner = GetParent(m_hWnd);
    int command = int(TrackPopupMenuEx(popup, TPM_RETURNCMD | TPM_VERTICAL | TPM_LEFTALIGN | TPM_TOPALIGN,
                                       r.left, r.bottom, owner, &params));
    if (!t.alive)
        return false;
    if (t.watchTimer)
        KillTimer(nullptr, t.watchTimer);
    t_tracker = nullptr;
    m_tracking = nullptr;
    if (t.orphanMenu) {
        // Update replaced the menu while it was open; the buttons are the new menu's (the old
        // one goes with the frame).
        return true;
    }
    SendMessageA(m_hWnd, TB_SETSTATE, WPARAM(button), MAKELPARAM(TBSTATE_ENABLED, 0));
    if (t.switchTo && t.switchTo != button) {
        *next = t.switchTo;
        return true;
    }
    if (command && owner)
        PostMessageA(owner, WM_COMMAND, WPARAM(command), 0);
    return true;
}

void CALLBACK WIN_TMenu::WatchTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    WIN_TMenu* self = t_tracker;
    if (!self || !self->m_tracking || self->m_tracking->watchTimer != id) {
        KillTimer(nullptr, id);
        return;
    }
    self->Watch();
}

// A cursor that rests on another enabled button closes this pop-up and opens that button's.
void WIN_TMenu::Watch()
{
    Tracking* t = m_tracking;
    POINT at;
    if (!GetCursorPos(&at))
        return;
    RECT bar;
    GetWindowRect(m_hWnd, &bar);
    int hit = 0;
    if (at.x > bar.left && at.x < bar.right && at.y > bar.top && at.y < bar.bottom) {
        ScreenToClient(m_hWnd, &at);
        int index = int(SendMessageA(m_hWnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
        TBBUTTON b = {};
        if (index >= 0 && SendMessageA(m_hWnd, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&b)) &&
            b.idCommand != m_current && (b.fsState & TBSTATE_ENABLED))
            hit = b.idCommand;
    }
    if (!hit) {
        t->candidate = 0;
        return;
    }
    if (hit != t->candidate || std::abs(at.x - t->candidateAt.x) > 10 ||
        std::abs(at.y - t->candidateAt.y) > 10) {
        t->candidate = hit;
        t->candidateAt = at;
        t->candidateSince = GetTickCount();
        return;
    }
    if (GetTickCount() - t->candidateSince >= kRestMs) {
        t->switchTo = hit;
        KillTimer(nullptr, t->watchTimer);
        t->watchTimer = 0;
        EndMenu();
    }
}
