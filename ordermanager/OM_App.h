// The objects the order manager keeps for its whole run, made by the start-up sequence and
// released by the shutdown in fixed orders.
#pragma once
#include "OM_History.h"
#include "OM_Options.h"
#include "PswFile.h"
#include "common/CLS_File.h"
#include "common/OPT_RegLastFiles.h"
#include "common/OPT_WindowPos.h"
#include <windows.h>
#include <cstdint>
#include <memory>

// The value in the main window's user-data word by which a second start finds it.
constexpr LONG_PTR kInstanceMarker = 0x53764D31;
// Largest file name the main window takes to open (the file-to-open buffer).
constexpr size_t kFileToOpenSize = 772;
// Command that opens the order named in the file-to-open buffer.
constexpr UINT kCmdOpenOrder = 1107;

struct OM_App {
    HINSTANCE instance = nullptr;
    std::unique_ptr<CLS_AccessHistory> history;
    std::unique_ptr<CLS_FileName> programPath;
    std::unique_ptr<CLOPTION_SYSTEM> system;
    std::unique_ptr<CLOPTION_DIR> dirs;
    std::unique_ptr<OPT_WindowPos> placement;
    std::unique_ptr<CLS_PswFile> pswFile;
    std::unique_ptr<OM_Operator> current;
    HMENU menu = nullptr;
    HACCEL accelerators = nullptr;
    HWND mainWindow = nullptr;
    std::unique_ptr<OPT_RegLastFiles> recentFiles;
    HFONT smallFont = nullptr;
    HFONT largeFont = nullptr;
    char commandLineFile[260] = {};
    char fileToOpen[kFileToOpenSize] = {};
};

OM_App& App();

// The program's folder with its trailing backslash.
std::string ProgramFolder();

// Main window ("OrderManager").
extern const char kMainClassName[];
ATOM RegisterMainWindowClass(HINSTANCE instance);
LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// A file name handed over by another process or by the start-up: checked, then opened.
// Result 1 when taken, 0 when refused.
LRESULT MainWnd_OnCopyData(HWND window, HWND sender, const COPYDATASTRUCT* data);
// 1 when the two windows' processes run the same program file.
bool SameProgram(HWND sender);
// 1 when path names an existing file on a disk (no folder, no device).
bool IsPlainExistingFile(const char* path);

// Pieces that other parts of the program fill in.
// Registers the classes of the panes and the piece preview.
void RegisterPaneClasses(HINSTANCE instance);
// The two orders of the run (order 1 current at start) and their release at shutdown.
void CreateOrders();
void ReleaseOrders();
// Loads the main menu again, attaches it and refreshes what depends on it.
void ReloadMainMenu();
// The enabling of commands; 1.
int UpdateCommandStates();
// The main window's title for the current order's file name ("untitled" without one).
void SetMainTitle(const char* fileName);

// The start-up sequence, the message loop and the shutdown; the process's exit code.
int RunOrderManager(HINSTANCE instance, const char* commandLine);
