// The command layer of the main window: the work other parts of the program do for the
// commands, and the routines that write edited pieces back into cut files.
#pragma once
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Nesting.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <string>

// The routines the command table hands work to. Each is set where that work is built (one line
// in Work()'s table in OM_Commands.cpp); a command whose routine is not there does nothing.
// Tests put doubles in.
struct CommandWork {
    // Conversions of the file dialog: `name` (size bytes) holds the chosen source file and
    // receives the import cut file's name; 1 when pieces were written.
    int (*convertDxf)(HWND owner, char* name, size_t size);
    int (*convertHpgl)(HWND owner, char* name, size_t size);
    int (*convertPltCut)(HWND owner, char* name, size_t size);
    // Progress workers: the import cut file's pieces into the current order; the current order
    // to a cut file. 1 done, 2 refused, 0 failed.
    int (*readPiecesFromCut)(HWND dialog, const char* cutFile);
    int (*exportToCut)(HWND dialog, const char* cutFile);
    // Rewrites the stored copies of the order's source cut files; 1 done.
    int (*updateCutFile)(HWND window, CLS_Order* order);
    // Nesting station.
    void (*nesting)(HWND window, int resume);
    void (*nestProperty)(HWND window);
    void (*nestCalibration)(HWND window);
    int (*isCrashNestData)();
    // The crash nest the station names: its file, its order's file and its table side.
    bool (*getCrashNest)(OM_NESTING::CrashNest& nest);
    // Module launching, options and the material database.
    int (*editOrderPieces)(HWND window);
    int (*showEditorProperties)(HWND window);
    void (*digitizing)(HWND window);
    int (*digitProperty)(HWND window);
    int (*digitCalibration)(HWND window);
    int (*tabletDigitizing)(HWND window);
    int (*showOptionsSheet)(HWND window);
    void (*materialDatabase)(HWND window);
    // HTML Help (HtmlHelpA of the system's help control): topics and context help.
    HWND (*htmlHelp)(HWND caller, const char* file, UINT command, DWORD_PTR data);
};
CommandWork& Work();
HWND CallHtmlHelp(HWND caller, const char* file, UINT command, DWORD_PTR data);

// Command ids.
constexpr UINT kCmdNew = 1106;
constexpr UINT kCmdFirstRecent = 18954;
constexpr UINT kCmdLastRecent = 18962;
constexpr UINT kCmdImportCutFile = 9090;  // lParam: the cut file's name
constexpr UINT kCmdCrashNest = 40032;

// The address a web command (9304, 9308-9311, 9313) opens, a text of the string table; empty
// for any other id.
std::string WebAddress(UINT id);

// The cut-file routines of the commands; 1 on success, 0 otherwise.
int WriteBackEditedPieces(HWND window, CLS_Order* order);
int ReplaceSourceCutFile(HWND window, CLS_Order* order, const char* cutFile);
int RemoveSourceCutFile(HWND window, CLS_Order* order, bool ask);

// Empties an order: pieces, sizes, widths, source cut files, piece files, its file name and
// its nest.
void EmptyOrder(CLS_Order* order);
// The order's file name becomes name (the previous one is kept as the previous file name when
// keepPrevious).
void SetOrderFileName(CLS_Order* order, const char* name, bool keepPrevious = false);
// WM_COMMAND id (lParam 0) to the size pane, the "PSW" pane and the header pane; 134 to all.
void RefreshPanes(bool sizes, bool psw, bool header);
void RefreshAllPanes();
