// The digitizing station's tool window (class "DTools") with the tools toolbar, the toolbar of
// the piece menu, the line-type buttons inserted into both while a piece or a material is being
// digitized, the tooltip texts, and the rule by which the buttons follow the session's state.
// The calibration and vacuum toolbars are the nesting station's (nesting/station/window/
// HN_Toolbar.h), with the same buttons and texts.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <vector>

struct DGT_Session;

namespace dgt {

// Every toolbar of the station has this id in its parent.
const uint16_t ToolbarId = 11000;

// The station's commands: toolbar buttons, accelerator keys and the keys of the input.
enum : UINT {
    CMD_SAVE_RETURN = 400,       // "Return to main menu and save"
    CMD_OPEN_MENU = 453,         // "Open piece menu"
    CMD_NEW_PIECE = 457,         // "Create new Item (Piece)"
    CMD_PROPERTIES = 459,
    CMD_CALIBRATION = 460,
    CMD_CLEAR = 461,
    CMD_REAL_SIZE = 462,         // piece menu's own
    CMD_CALIB_CHILD = 463,       // child id of the calibration window in the main window
    CMD_CALIB_QUIT = 464,
    CMD_CALIB_OPTIONS = 465,
    CMD_CALIB_CUT = 466,
    CMD_CALIB_RESET = 467,
    CMD_CALIB_SAVE = 468,
    CMD_CALIB_SELROW = 469,
    CMD_CALIB_SELCOL = 470,
    CMD_CALIB_MIRROR = 472,
    CMD_CALIB_NEST = 473,
    CMD_CALIB_SCALEX = 474,
    CMD_CALIB_SCALEY = 475,
    CMD_REDRAW = 481,
    CMD_SAVE_STATE = 483,
    CMD_MAGNIFY = 484,
    CMD_PALETTE = 485,
    CMD_TOOLS = 486,
    CMD_RETURN = 487,
    CMD_NEW_MATERIAL = 488,      // "Create new item(MATERIAL)"
    CMD_CLOSE_MENU = 489,        // piece menu's own
    CMD_SWITCH = 490,            // "Switch Nesting Areas"
    CMD_MAT_BOUNDARY = 491,
    CMD_MAT_BAD = 492,
    CMD_MAT_THIN = 493,
    CMD_MAT_NEW_LINE = 494,
    CMD_PIECE_BOUNDARY = 495,
    CMD_PIECE_INTERNAL = 496,
    CMD_POINT_SETTINGS = 497,
    CMD_PIECE_NEW_LINE = 498,
    CMD_CLOSE_LINE = 499,
    CMD_DELETE_POINT = 500,
    CMD_VACUUM = 501,
    CMD_MENU_KEY = 550,          // Alt+M
    CMD_RETURN_KEY = 555,        // Alt+r
    CMD_NEXT_OBJECT = 40001,     // Space
    CMD_NEXT_SIZE = 40002,       // s
};

// System commands of the tool window: hide or show it, switch between the standard and the
// extended toolbar, recompute the buttons of both toolbars.
enum : WPARAM { SC_TOOLS_HIDE = 964, SC_TOOLS_EXTEND = 965, SC_TOOLS_REFRESH = 966 };

// Line types of the line-type buttons: material lines 0 boundary, 1 thin area, 2 bad area;
// piece lines 0 boundary, 1 internal line.
enum : int { MAT_BOUNDARY = 0, MAT_THIN = 1, MAT_BAD = 2, PIECE_BOUNDARY = 0, PIECE_INTERNAL = 1 };

// What the buttons follow, taken from one session (ToolStateOf) or given by a test.
struct ToolState
{
    bool ready = false;          // IsDgtSessionReady
    bool objectOpen = false;     // a piece or a material is being digitized
    bool piece = false;          // ... and it is a piece
    bool material = false;       // ... and it is a material
    bool hasPieces = false;      // the session's view holds pieces
    bool cutClosed = true;       // the session's cutting job is closed (or there is none)
    bool unrestricted = true;    // the entry's restricted-mode flag is clear
    bool hasPartner = false;
    bool rightSide = false;      // the partner's key is smaller than this side's
    bool magnifierShown = false;
    bool menuOpen = false;       // a piece menu is open
    bool menuInArea = false;     // the menu-in-digitizing-area setting
    bool secondScreen = false;
    bool projector = false;
    bool calibration = false;    // a calibration session
};

// One button's part of the refresh: enabled, and checked where the rule says (-1 leaves it).
struct ToolButton
{
    UINT command;
    bool tools;    // applies to the tools toolbar
    bool menu;     // applies to the piece-menu toolbar
    int enabled;
    int checked;
};

ToolState ToolStateOf(const DGT_Session& session);
// The button rule: normal session and calibration session.
std::vector<ToolButton> ToolButtons(const ToolState& state);
// Enables and checks the buttons of the two toolbars (a null one is skipped).
void ApplyToolButtons(const std::vector<ToolButton>& buttons, HWND tools, HWND menu);
// Applies the rule to the session's tools toolbar and piece-menu toolbar. What the tool
// window's system command 966 does.
void RefreshToolbarButtons(DGT_Session& session);

// TTN_NEEDTEXT of the station's toolbars: the text of the command id (its string from the
// language resources); ids the station has no text for leave the request as it is. 0.
LRESULT ToolbarTooltipText(NMHDR* header);

// The tool window of a side, owned by its main window; its procedure is ToolsProc. Null when
// it cannot be made (or the class "DTools" is not the station's).
HWND CreateToolWindow(HWND owner, const char* title, DGT_Session* session);

}  // namespace dgt

// The procedure of the class "DTools" (the object of the window is made by CreateToolWindow).
LRESULT CALLBACK ToolsProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The tools toolbar in the tool window: 18 buttons and separators, extended; the first eleven,
// up to the separator after "Clear screen", when not. Shown. Null when it cannot be made.
HWND CreateToolsToolbar(HWND parent, uint16_t id, int extended);
// The piece menu's toolbar: one row, its row rectangle kept in session (the active side when
// null), hot pictures. Shown. Null when it cannot be made.
HWND CreateMenuToolbar(HWND parent, uint16_t id, DGT_Session* session = nullptr);

// The line-type buttons of a material or a piece: seven entries at position 7 of the tools
// toolbar and at position 8 of the piece-menu toolbar (a null toolbar is skipped); the tool
// window is resized to its toolbar.
void InsertMaterialLineButtons(HWND tools, HWND menu, HWND toolWindow);
void InsertPieceLineButtons(HWND tools, HWND menu, HWND toolWindow);
void RemoveMaterialLineButtons(HWND tools, HWND menu, HWND toolWindow);
void RemovePieceLineButtons(HWND tools, HWND menu, HWND toolWindow);

// The checked line type of a toolbar, and checking one.
int GetMaterialLineType(HWND toolbar);
void SetMaterialLineType(HWND toolbar, int type);
int GetPieceLineType(HWND toolbar);
void SetPieceLineType(HWND toolbar, int type);
