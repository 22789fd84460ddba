// The piece menu: the window from which the operator takes the next piece to nest, a page of
// piece cells of the size and width chosen in its list, narrowed to one material and one style or
// not; its toolbar and the clock status bar. Two builds, "NEWMenuNest" and "MenuNest2", chosen
// by the option "new piece menu".
#pragma once
#include <windows.h>
#include <cstdint>

struct HN_NestSession;

// Creates the session's piece menu (hidden) into its interaction record's menuWindow.
HWND StartMenuNest(HN_NestSession& s);
LRESULT CALLBACK MenuNestProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Sends every cell of the menu's page the page's largest piece size and the real-size switch (a
// cell whose scale that changes draws itself again), and draws again the cells that meet
// `invalid` (in the menu's client coordinates), every cell without one.
void MenuNest_RefreshCells(HWND menu, HRGN invalid = nullptr);

// The list of the menu: the layout indices of the matching pieces, in name order.
void MenuNest_BuildList(HN_NestSession& s, int32_t code);

// The toolbar of the piece menu (35 records).
HWND CreateAppToolbarPieceMenuILC(HWND parent, uint16_t id);
// The two-pane status bar with the clock (id 10000, timer 701 on the parent).
HWND CreateMenuStatusBar(HWND parent);
void StatusBar_SetClockPart(HWND parent, HWND status);
LRESULT StatusBar_UpdateClock(HWND menu);
// The clock pane (pane 0) of a status bar shows the time of the clock source.
void StatusBar_ShowClock(HWND status);
void StatusBar_SetText(HWND status, const char* text, int paneId, UINT flags);
// "%2d:%02d:%02d AM|PM" of a time.
void HN_ClockText(const SYSTEMTIME& t, char* out, size_t size);
// The local time the clock reads; tests give their own (null: the system's).
void HN_SetClockSource(void (*source)(SYSTEMTIME*));

// The middle button on the nesting window: the next listed piece onto the cursor, the other
// side when this one is used up, a beep when both are.
void NS_MButtonUp(HWND window);
// The middle double click: the next size and width of the menu's list.
void NS_SelectNextPiece(HWND window);
// Advances the session's last piece-menu pick by one, back to 1 past the end; the new value.
int NextMenuPosition(HN_NestSession& s);

enum : int {
    IDC_MENU_LIST = 960,
    IDC_MENU_TOOLBAR = 11000,
    IDC_MENU_STATUS = 10000,
    MENU_CELL_BASE = 1000,
    MENU_CLOCK_TIMER = 701,
    LM_REALSIZE = 462,
    LM_STYLESEL = 508,
    LM_MATERIALSEL = 510,
    LM_MENUPAGE = 64444,
};
