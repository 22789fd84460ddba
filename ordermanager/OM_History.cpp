/*
 * Turns printf-style messages into time-stamped entries of a CLS_History, and runs the dialog in
 * which the operator picks the program language. Both message functions hand their arguments to
 * one helper, which builds the line in a fixed stack buffer and passes it to Put; they differ only
 * in where the time comes from. The dialog fills its list from g_Language when it opens and loads
 * the chosen language there before it closes.
 */
#include "ordermanager/OM_History.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/OwnedDialog.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

char* HistoryTimeStamp(char* destination, size_t size, const SYSTEMTIME& local)
{
    // 7 March, 9:05 gives "[03-07 09:05]"; the year and the seconds are not kept.
    snprintf(destination, size, "[%02d-%02d %02d:%02d]", local.wMonth, local.wDay, local.wHour, local.wMinute);
    return destination;
}

char* HistoryTimeStamp(char* destination, size_t size)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    return HistoryTimeStamp(destination, size, local);
}

namespace {

bool PutEntry(CLS_History* history, const SYSTEMTIME& local, const char* format, va_list args)
{
    // Without a history or a format nothing is formatted and the caller gets false.
    if (!history || !format)
        return false;
    char line[kHistoryLineSize] = {};
    HistoryTimeStamp(line, sizeof line, local);
    const size_t stamp = strlen(line);
    // vsnprintf cuts an over-long text to the rest of the line.
    vsnprintf(line + stamp, sizeof line - stamp, format, args);
    // The length includes the terminating NUL: the 13 characters of the stamp and the text "abc"
    // give 17.
    CLS_History::CLS_History_obj entry{int32_t(strlen(line) + 1), line};
    return history->Put(&entry);
}

}  // namespace

bool HistoryPrintf(CLS_History* history, const char* format, ...)
{
    SYSTEMTIME local;
    GetLocalTime(&local);
    va_list args;
    va_start(args, format);
    const bool ok = PutEntry(history, local, format, args);
    va_end(args);
    return ok;
}

bool HistoryPrintfAt(CLS_History* history, const SYSTEMTIME& local, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = PutEntry(history, local, format, args);
    va_end(args);
    return ok;
}

namespace {

// "LangSelBox": the languages of the installation; OK loads the chosen one.
class LangSelBox : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        const HWND list = GetDlgItem(dialog, IDC_LANGSEL_LIST);
        // A text the language does not have leaves the wording of the dialog template.
        if (const LangString s = LangString(23))
            SetWindowTextA(dialog, s);
        if (const LangString s = LangString(21))
            SetDlgItemTextA(dialog, IDOK, s);
        if (const LangString s = LangString(22))
            SetDlgItemTextA(dialog, IDCANCEL, s);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        g_Language.FillLanguageList(list);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        const HWND dialog = m_hDlg;
        const HWND list = GetDlgItem(dialog, IDC_LANGSEL_LIST);
        if (id == IDOK || (id == IDC_LANGSEL_LIST && code == LBN_DBLCLK)) {
            const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
            // With nothing selected, OK is swallowed and the dialog stays open.
            if (sel == LB_ERR)
                return TRUE;
            // The language comes from the item's data, so its position in the list does not
            // matter.
            const uint16_t language = uint16_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0));
            // A failed load closes the dialog too, but with 0.
            EndDialog(dialog, g_Language.Load(language, 0) > 0 ? 1 : 0);
            return TRUE;
        }
        if (id == IDC_LANGSEL_LIST)
            return TRUE;
        return DialogObject::OnCommand(id, code, control);
    }
};

}  // namespace

INT_PTR CALLBACK LangSelBoxDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Callers open the box with this procedure itself: the object is made with the dialog.
    return OwnedDialog<LangSelBox>::Proc(dialog, msg, wParam, lParam);
}
