// The history-access log: who used the order manager and which files it opened, saved,
// imported and exported, as time-stamped lines in a bounded history file beside the program.
#pragma once
#include "runtime/CLS_History.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>

class CLS_AccessHistory : public CLS_History {
public:
    CLS_AccessHistory(const char* fileName, int32_t maximum) : CLS_History(fileName, maximum) {}
};

// Bytes of one entry, the time stamp and the terminating NUL included.
constexpr size_t kHistoryLineSize = 2048;

// "[MM-DD hh:mm]" of the given local time.
char* HistoryTimeStamp(char* destination, size_t size, const SYSTEMTIME& local);
// The same of the current local time.
char* HistoryTimeStamp(char* destination, size_t size);
// One entry: the time stamp followed by the formatted text, cut to the line. The result of Put.
bool HistoryPrintf(CLS_History* history, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
// The same at a given local time.
bool HistoryPrintfAt(CLS_History* history, const SYSTEMTIME& local, const char* format, ...)
    __attribute__((format(gnu_printf, 3, 4)));

// The language selection dialog "LANGSELBOX": 1 when another language was loaded, else 0.
INT_PTR CALLBACK LangSelBoxDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
