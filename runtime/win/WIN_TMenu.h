// A window's menu bar shown as a flat toolbar: each top-level item is a text button, an item
// with a pop-up a drop-down button whose pop-up opens under it. While a pop-up is open, resting
// the cursor on another enabled button switches to that button's pop-up, as a menu bar does.
//
// The pop-up is tracked on the owner's thread, from its own message loop, and a thread timer
// that the menu loop dispatches watches the cursor; no worker thread is involved, so nothing
// can outlive the object.
#pragma once
#include <windows.h>
#include <string>
#include "common/SvExport.h"
#include "runtime/win/WIN_Father.h"

class YRDLL_API WIN_TMenu : public WIN_Father {
public:
    WIN_TMenu();
    // Destroys the menu (after the pop-up closes when one is open); the toolbar
    // window is destroyed with its parent.
    ~WIN_TMenu() override;
    WIN_TMenu(const WIN_TMenu&) = delete;
    WIN_TMenu& operator=(const WIN_TMenu&) = delete;

    // Loads the menu from instance and builds the toolbar; 0 when either fails.
    HWND Create(HWND parent, int id, int menuId, HINSTANCE instance);
    HWND Create(HWND parent, int id, const char* menuName, HINSTANCE instance);
    // Takes over menu (the object destroys it) and rebuilds the buttons; 0 for a null menu.
    int Update(HMENU menu);
    // Rebuilds the buttons after item texts or states changed.
    int DrawMenuBar();
    // The owner passes the lParam of every WM_NOTIFY; 1 when it was this toolbar's
    // TBN_DROPDOWN (the pop-up then opens from the owner's message loop).
    int CmdNotify(LPARAM lParam);
    // The pop-up of the first top-level item whose text (ampersand included) is text.
    HMENU GetSubMenu(const char* text);
    static HMENU GetSubMenu(HMENU menu, const char* text);
    HMENU GetMenuHandle() const { return m_hMenu; }

    // Command identifier of the button of a pop-up item at a position; plain items keep their
    // own identifier. The range lies above every 16-bit menu command, so the two never meet.
    static const int PopupButtonBase = 0x10000;

    struct Tracking;

private:
    HWND CreateMain(HWND parent, int id);
    void Build();
    void AddStrList(const char* text);
    void Track(int button);
    bool OpenPopup(int button, int* next);
    static void CALLBACK StartTracking(HWND, UINT, UINT_PTR id, DWORD);
    static void CALLBACK WatchTimer(HWND, UINT, UINT_PTR id, DWORD);
    void Watch();

    HMENU m_hMenu = nullptr;
    HMENU m_hPopup = nullptr;        // pop-up of the button last opened
    std::string m_strings;           // button texts, each closed by a NUL
    int m_current = 0;               // button whose pop-up is open
    int m_pending = 0;               // button whose pop-up opens on the next timer
    int m_firstString = 0;
    HINSTANCE m_hInstance = nullptr;
    Tracking* m_tracking = nullptr;  // set while a pop-up is open
};
