// The devices page both stations show: the virtual cutting devices of the cutting interface,
// listed, added, renamed, edited, removed, exported and imported, and which device serves the
// right and the left cutting table. A station describes what its page does differently (its
// control ids, captions, session and the interface calls of each command) in an
// HN_DevicesStation; its page object holds an HN_DevicesPane over it (the page's working copies),
// opens and hands its commands to it, and answers the sheet itself (refill on activation, its
// own options on Apply).
#pragma once
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include <windows.h>
#include <cstdint>

// The page's working copies of "RightVCD" and "LeftVCD" (VCD numbers, 0 none), and the two
// names of the "Current" log line.
struct HN_DevicesCopy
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

// What a devices page does over its station's description, with the page's working copies: its
// opening, its commands (WM_COMMAND's answer), and the list filled from the cutting interface
// with "actual device" selected (the first line when it names none).
class HN_DevicesPane {
public:
    explicit HN_DevicesPane(const HN_DevicesStation& station) : m_station(station) {}
    void Init(HWND page);
    INT_PTR Command(HWND page, int id, int code);
    void Refill(HWND page);

    HN_DevicesCopy copy;

private:
    const HN_DevicesStation& m_station;
};

// The state of the "Manual"/"Automatic" toggle.
bool HN_DevicesManualChoice(HWND page);
