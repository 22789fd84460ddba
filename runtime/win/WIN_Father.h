// Window base classes: the wrapper every window class of the library derives from, a registry
// that hands WM_SIZE to the wrappers concerned, and a rebar that places itself along one side
// of its parent.
#pragma once
#include <windows.h>
#include "common/SvExport.h"

class YRDLL_API WIN_Father {
public:
    WIN_Father();
    // Forgets the handles; the window itself belongs to its parent and is destroyed with it.
    virtual ~WIN_Father();

    // Handlers the owner's window procedure calls; the base ones do nothing.
    virtual void WMSize(HWND window, WPARAM wParam, LPARAM lParam);
    virtual LRESULT WMNotify(HWND window, WPARAM wParam, LPARAM lParam);
    virtual void WMMove(HWND window, WPARAM wParam, LPARAM lParam);
    virtual void WMPaint(HWND window, WPARAM wParam, LPARAM lParam);

    HWND GetHandle() const { return m_hWnd; }
    HWND GetHandleParent() const { return m_hParent; }
    // Returns the previous parent handle.
    HWND SetHandleParent(HWND parent);

protected:
    HWND m_hWnd;
    HWND m_hParent;
};

// Objects that want WM_SIZE of a window; it never owns them (remove an object before deleting it).
class YRDLL_API WIN_Handler {
public:
    WIN_Handler();
    ~WIN_Handler();
    WIN_Handler(const WIN_Handler&) = delete;
    WIN_Handler& operator=(const WIN_Handler&) = delete;

    // 1 when the object is registered (also when it already was), 0 for null or no memory.
    int AddClass(WIN_Father* object);
    // 1 when the object was registered and is removed (the order of the others is kept), else 0.
    int RemoveClass(WIN_Father* object);
    // Calls WMSize of every object whose parent or own window is window, in registration order.
    int WMSize(HWND window, WPARAM wParam, LPARAM lParam);

private:
    WIN_Father** m_objects;
    int m_count;
    int m_capacity;
};

class YRDLL_API WIN_Rebar : public WIN_Father {
public:
    enum Align : int { TOP = 0, LEFT = 1, BOTTOM = 2, RIGHT = 3 };

    WIN_Rebar();

    // Creates the rebar as a child of parent; vertical when the alignment is left or right.
    int Create(HWND parent);
    Align SetAlignment(Align alignment);
    // The next band starts a new row.
    void NewLine();
    // Appends a band holding a toolbar; the trailing integers are kept for callers and unused.
    int AddToolbar(HWND toolbar, const char* text, HBITMAP background, int, int, int, int);
    // The same band for a toolbar menu: variable height, no minimum width.
    int AddMenu(HWND toolbar, const char* text, HBITMAP background, int, int, int, int);
    int UpdateBandSize(unsigned int band, int minWidth, int minHeight, int width, int maxHeight);
    // Places the rebar along its side of parent's client area.
    void WMSize(HWND parent, WPARAM wParam, LPARAM lParam) override;
    // The owner passes the lParam of every WM_NOTIFY; 1 when it was this rebar's RBN_CHILDSIZE.
    int CmdNotify(LPARAM lParam);

private:
    int AddBand(HWND toolbar, const char* text, HBITMAP background, bool menu);

    Align m_align;
    BYTE m_newLine;
};
