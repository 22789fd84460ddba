// The companions of a digitizing main window that other parts of the station build: the piece
// menu, the question after a cut and the piece menu's window procedure. Until one is installed
// its stand-in makes no window and answers no (a companion that fails to open is not checked
// either), so the main window works without them; the station's windows install theirs when the
// library loads (DGT_Windows.cpp). The station's sides come with this header.
#pragma once
#include "digitizing/window/DGT_Sides.h"
#include <windows.h>
#include <commctrl.h>
#include <cstdint>

struct DGT_Session;
class DGT_View;

namespace dgt {

struct Companions
{
    // Opens the session's piece menu; its window, or null.
    HWND (*startMenu)(DGT_Session& session);
    // The question after a cut, over owner: 1 drops the pieces from the view.
    INT_PTR (*askEndCut)(HWND owner, DGT_Session& session);
    // The procedure of the piece menu's class "NEWMenuDigit".
    WNDPROC menuProc;
    // The piece menu's toolbar in parent with that id (its row rectangle kept in the session), or
    // null; the tooltip text of a request of its buttons (0).
    HWND (*menuToolbar)(HWND parent, uint16_t id, DGT_Session* session);
    LRESULT (*menuTooltip)(NMHDR* request);
    // The station's toolbar tooltip texts (TTN_NEEDTEXT); the calibration window asks it.
    LRESULT (*toolTipText)(HWND window, NMTTDISPINFOA* info);
};

// The companions in use; each field may be set by the part that builds it.
Companions& StationCompanions();

// The session's piece menu: its window or null; opened through the companion (kept when one
// came); destroyed and forgotten.
HWND PieceMenu(const DGT_Session& session);
void OpenPieceMenu(DGT_Session& session);
void DestroyPieceMenu(DGT_Session& session);
// The tool window recomputes its toolbar buttons (a tool window that is not there is skipped).
void RefreshTools(const DGT_Session& session);
// The system menu of a companion window (info, calibration) cut down to "Move" and a separator;
// the menu, or null.
HMENU CompanionSystemMenu(HWND window);

}  // namespace dgt

// The tool window's command that recomputes the toolbar buttons.
const WPARAM DGT_SC_TOOLS_REFRESH = 966;
