// The objects the order manager keeps for its whole run, made by the start-up sequence and
// released by the shutdown in fixed orders.
#pragma once
#include "ordermanager/OM_History.h"
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "ordermanager/Splitter.h"
#include "common/CLS_File.h"
#include "common/OPT_RegLastFiles.h"
#include "common/OPT_WindowPos.h"
#include "ordermanager/order/OrderPieces.h"
#include "ordermanager/order/OrderFiles.h"
#include <windows.h>
#include <cstdint>
#include <memory>

// The value in the main window's user-data word by which a second start finds it.
constexpr LONG_PTR kInstanceMarker = 0x53764D31;
// Largest file name the main window takes to open (the file-to-open buffer).
constexpr size_t kFileToOpenSize = 772;
// Commands the frame sends itself.
constexpr UINT kCmdOpenOrder = 1107;  // opens the order named in the file-to-open buffer
constexpr UINT kCmdSave = 1108;
constexpr UINT kCmdSaveAs = 1109;

struct OM_App {
    HINSTANCE instance = nullptr;
    std::unique_ptr<CLS_AccessHistory> history;
    std::unique_ptr<CLS_FileName> programPath;
    std::unique_ptr<CLOPTION_SYSTEM> system;
    std::unique_ptr<CLOPTION_DIR> dirs;
    std::unique_ptr<OPT_WindowPos> placement;
    std::unique_ptr<CLS_PswFile> pswFile;
    std::unique_ptr<OM_Operator> current;
    std::unique_ptr<CLS_Order> orders[2];
    CLS_Order* currentOrder = nullptr;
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

// The main window's children and its layout state.
struct MainFrame {
    HWND toolbar = nullptr;
    HWND status = nullptr;
    HWND header = nullptr;  // "DESCRIPTION"
    HWND sizes = nullptr;   // "SIZEWIDTH"
    HWND pieces = nullptr;  // "PIECE"
    HWND psw = nullptr;     // "PSW"
    HWND splitter = nullptr;
    SplitterPair pair{};
    int rowUnit = 12;
    int viewSwitch = 1;
    char helpPath[256] = {};
};
MainFrame& Frame();
constexpr int kToolbarId = 1010;
constexpr int kStatusId = 4000;
constexpr int kSplitterId = 1011;
// Text of status bar part (partId - 4000).
void SetStatusText(HWND status, const char* text, int partId, UINT flags);
// The command table of the main window.
void MainWnd_OnCommand(HWND window, UINT id, LPARAM lParam, UINT code);

// Pieces that other parts of the program fill in.
// Registers the classes of the panes and the piece preview.
void RegisterPaneClasses(HINSTANCE instance);
// The two orders of the run (order 1 current at start) and their release at shutdown.
void CreateOrders();
void ReleaseOrders();
// The order's file name with extension (or without), empty without one.
std::string OrderFileNameExt(const CLS_Order* order, bool withExtension = true);
// Sets flag bit number `bit` of the order and refreshes the title.
void SetOrderFlag(CLS_Order* order, int bit);
// Offers to save the current order: 0 nothing done or No, 1 a save was started, 2 Cancel (only
// with withCancel). An order without a file goes to Save As without asking.
int AskSaveOrder(HWND window, bool withCancel);
// Loads the main menu again, attaches it and refreshes what depends on it.
void ReloadMainMenu();
// The enabling of commands; 1.
int UpdateCommandStates();
// The main window's title for the current order's file name ("untitled" without one).
void SetMainTitle(const char* fileName);

// The greeting after a log-in ("HalloDialog"), the current operator's name and "SuperUser" or
// "Operator" by the rights test.
void ShowOperatorGreeting(HWND owner);
const char* CurrentOperatorName();
const char* CurrentRightsName();
// 1 when the current operator has super-user rights.
int CurrentHasRights();

// The start-up sequence, the message loop and the shutdown; the process's exit code.
int RunOrderManager(HINSTANCE instance, const char* commandLine);
