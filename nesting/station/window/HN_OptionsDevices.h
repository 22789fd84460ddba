// The devices page both stations show: the virtual cutting devices of the cutting interface,
// listed, added, renamed, edited, removed, exported and imported, and which device serves the
// right and the left cutting table. A station describes what its page does differently (its
// control ids, captions, working copies, session and the interface calls of each command) in an
// HN_DevicesStation; its page object opens with HN_DevicesInit, hands its commands to
// HN_DevicesCommand and answers the sheet itself (refill on activation, its own options on Apply).
#pragma once
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include <windows.h>
#include <cstdint>

// The page's working copies of "RightVCD" and "LeftVCD" (VCD numbers, 0 none), and the two
// names of the "Current" log line.
struct HN_DevicesCopy : HN_PageStateBase
{
    int32_t right = 0;
    int32_t left = 0;
    char jobNames[2][64] = {};
};

// What a command asks of the cutting interface besides the window mode.
enum HN_DevicesPrepare : int { HN_DevPlain = 0, HN_DevLanguage = 1, HN_DevNoCalibration = 2 };

struct HN_DevicesStation
{
    // Buttons whose ids differ between the stations' templates.
    int exportId, renameId, importId, allJobsId, currentJobId;

    // The page's working copies.
    HN_DevicesCopy& (*copy)(HWND page);
    // At initialisation: fills right, left and the "ChooseVCD" state from the session's options
    // (and whatever else the station records when the page opens).
    void (*load)(HWND page, HN_DevicesCopy& copy, bool& choose);
    // The display unit the interface is made with.
    int (*unit)();
    // "actual device" of the cutting options; null when there are none.
    int32_t* (*actualDevice)();
    // A cutting job of the active session is open.
    bool (*jobOpen)();
    // Stores the cutting options (after a deleted device was forgotten); null: never stored.
    void (*saveActual)();

    // The device whose assignment the page shows when it opens (before a line is selected).
    int32_t initialCurrent;
    // Captions: the refusal while a job runs, and the export and import questions.
    const char* busyCaption;
    uint16_t captionId;
    const char* caption;
    UINT exportIcon;
    // Export asks for its file with the save dialog (else the open dialog).
    bool exportSaveDialog;
    // Import asks before it reads the file.
    bool askImport;
    // Delete is refused while a job runs, and forgets the device: a table or the last choice
    // that names it is cleared (else Delete makes it "actual device").
    bool forgetDeleted;
    // The name dialog of Add ("HOTMAKE_VCD" or "RENAME") and how much of the old name Rename
    // shows.
    const char* addTemplate;
    size_t renameShown;
    // Current selects the device before it edits the job, and logs it (null: no log line).
    bool selectForCurrentJob;
    const char* currentJobLog;

    // The interface calls before each command's work (HN_DevicesPrepare bits).
    int refill, edit, currentJob, rename, remove, add, exportFile, importFile;
};

// The opening of a devices page and its commands (WM_COMMAND's answer).
void HN_DevicesInit(const HN_DevicesStation& station, HWND page);
INT_PTR HN_DevicesCommand(const HN_DevicesStation& station, HWND page, int id, int code);
// WM_INITDIALOG, WM_HELP, WM_CONTEXTMENU and WM_COMMAND of a devices page made as a plain
// dialog; FALSE for the rest.
INT_PTR HN_DevicesPageMessage(const HN_DevicesStation& station, HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// Fills the list from the cutting interface and selects "actual device" (the first line when it
// names none).
void HN_DevicesRefill(const HN_DevicesStation& station, HWND page);
// The state of the "Manual"/"Automatic" toggle.
bool HN_DevicesManualChoice(HWND page);
