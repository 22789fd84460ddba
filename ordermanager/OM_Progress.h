// The "Progress" dialog (template 102: progress bar 1003, percentage text 1004): a long order
// worker runs inside it on this thread and drives the controls itself.
#pragma once
#include <windows.h>

constexpr int kProgressTemplate = 102;
constexpr int kProgressBar = 1003;
constexpr int kProgressText = 1004;
constexpr UINT kProgressStart = 666;

// The uses, each with its caption and its mapping of the worker's result.
enum class ProgressUse {
    OpenOrder,      // 1 loaded; otherwise "Error reading order" and 2
    SaveOrder,      // the worker's result; 0 shows "Error writing to order"; Cancel gives 0
    ExportToCut,    // 1 written, 2 when the worker says 2; 0 shows 12073 and gives 0
    PiecesFromCut,  // 2 when the worker says 2, else 1
    PltCutImport,   // the worker's result
    HpglImport,     // the worker's result
};

using ProgressWorker = int (*)(HWND dialog, void* context);

// Runs worker(dialog, context) once inside the dialog; the dialog's end code. Cancel before the
// worker starts ends the dialog; while it runs it does not stop it (the worker's result wins).
INT_PTR RunProgress(HWND owner, ProgressUse use, ProgressWorker worker, void* context);

// The order's load and save as workers of the dialog.
INT_PTR ProgressOpenOrder(HWND owner, const char* fileName);
INT_PTR ProgressSaveOrder(HWND owner, int mode);
