// The companions of a digitizing main window that other parts of the station build: the piece
// menu, the question after a cut and the piece menu's window procedure. Until one is installed
// its stand-in makes no window and answers no (a companion that fails to open is not checked
// either), so the main window works without them. And the station's sides as the library's
// session table keeps them, which the main windows and the station message look up.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <string>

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
// The side's name in the station's language: "Left (Single)" or "Right".
std::string SideName(bool left);

// The sessions of the station's sides, installed by the library's session table. A field left
// null finds nothing: no session, none active, none counted.
struct Sides
{
    DGT_Session* (*find)(int32_t key);     // the session of key, or null
    int32_t (*activeKey)();                // the key of the side with the input focus
    void (*setActive)(int32_t key);
    int32_t (*count)();                    // sessions in table order ...
    DGT_Session* (*at)(int32_t index);     // ... and the one at index, or null
};
Sides& StationSides();

// Through StationSides: the session of key, the active one, and whether key is active.
DGT_Session* FindSide(int32_t key);
DGT_Session* ActiveSide();
bool IsActiveSide(int32_t key);


}  // namespace dgt

// The device choice and the vacuum zones of the station window: 1 done, 0 cancelled or failed.
int TWC_HandVacuum(HWND window);
