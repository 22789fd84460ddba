/*
 * Runs a long order worker inside a modal dialog on the calling thread and turns the worker's
 * result into the dialog's end code. RunProgress finds the table row of the use and hands a dialog
 * object on its own stack to the dialog procedure. OnInit posts a start command to itself, Run
 * answers it by calling the worker, and Map translates the result, with a message box for some
 * failures. The running_ and done_ flags hold the worker to one call per dialog.
 */
#include "ordermanager/OM_Progress.h"
#include "ordermanager/OM_App.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "ordermanager/order/OrderIO.h"
#include <commctrl.h>
#include <cstdint>
#include <string>

namespace {

// One use's caption, with its English fallback, whether to centre the dialog, and the end code
// when it is cancelled before the start.
struct UseRow {
    ProgressUse use;
    uint16_t caption;
    const char* english;
    bool centre;
    INT_PTR cancelResult;
};

const UseRow kUses[] = {
    {ProgressUse::OpenOrder, 17, "Reading order", false, 2},
    {ProgressUse::SaveOrder, 18, "Saving order", true, 0},
    {ProgressUse::ExportToCut, 16, "Exporting Plt/Cut", true, 2},
    {ProgressUse::PiecesFromCut, 19, "Importing Plt/Cut -> preparing pieces", true, 2},
    {ProgressUse::PltCutImport, 12107, "Importing HPGL", true, 2},
    {ProgressUse::HpglImport, 12107, "Importing HPGL", true, 2},
};

const UseRow& RowOf(ProgressUse use)
{
    for (const UseRow& row : kUses)
        if (row.use == use)
            return row;
    // A use without a row gets the first one, so the reference that is returned is valid in each
    // case.
    return kUses[0];
}

void ErrorBox(HWND dialog, uint16_t id, const char* fallback)
{
    MessageBoxA(dialog, LangText(id, fallback).c_str(), LangText(0, "Sarvel").c_str(), MB_ICONERROR | MB_OK);
}

// Example: a client area from x 100 to 1100 and a dialog 400 wide give x = 100 + (1000 - 400) / 2
// = 400.
void CentreOverMain(HWND dialog)
{
    HWND main = App().mainWindow;
    if (!main || !IsWindow(main))
        return;
    RECT client, box;
    GetClientRect(main, &client);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(dialog, &box);
    const int x = client.left + ((client.right - client.left) - (box.right - box.left)) / 2;
    const int y = client.top + ((client.bottom - client.top) - (box.bottom - box.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

class ProgressDialog : public sv::DialogObject {
public:
    ProgressDialog(const UseRow& row, ProgressWorker worker, void* context)
        : row_(row), worker_(worker), context_(context) {}

protected:
    BOOL OnInit() override
    {
        SetWindowTextA(m_hDlg, LangText(row_.caption, row_.english).c_str());
        if (GetDlgItem(m_hDlg, IDOK))
            SetDlgItemTextA(m_hDlg, IDOK, LangText(21, "OK").c_str());
        if (GetDlgItem(m_hDlg, IDCANCEL))
            SetDlgItemTextA(m_hDlg, IDCANCEL, LangText(22, "Cancel").c_str());
        if (row_.centre)
            CentreOverMain(m_hDlg);
        // Posted, not sent, so that OnInit returns before the worker takes over the thread.
        PostMessageA(m_hDlg, WM_COMMAND, kProgressStart, 0);
        return TRUE;
    }
    bool OnButton(int id) override
    {
        if (id == kProgressStart) {
            Run();
            return true;
        }
        return DialogObject::OnButton(id);
    }
    void OnOk() override { Run(); }
    void OnCancel() override
    {
        // A running worker is not stopped: its result ends the dialog.
        if (running_)
            cancelled_ = true;
        else if (!done_)
            EndDialog(m_hDlg, row_.cancelResult);
    }

private:
    void Run()
    {
        // An OK or a second start command that arrives while the worker runs, or after it, must
        // not call it again.
        if (running_ || done_)
            return;
        running_ = true;
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
        // Without a worker the result is 0, which Map treats as a failure for OpenOrder, SaveOrder
        // and ExportToCut.
        const int result = worker_ ? worker_(m_hDlg, context_) : 0;
        SetCursor(previous);
        running_ = false;
        // Set before Map, whose message box runs a message loop of its own while this dialog still
        // exists.
        done_ = true;
        EndDialog(m_hDlg, Map(result));
    }

    INT_PTR Map(int result)
    {
        switch (row_.use) {
        case ProgressUse::OpenOrder:
            if (result == 1)
                return 1;
            ErrorBox(m_hDlg, 12000, "Error reading order");
            return 2;
        case ProgressUse::SaveOrder:
            if (result == 0)
                ErrorBox(m_hDlg, 12001, "Error writing to order");
            return result;
        // Results 2 and 0 keep their meaning; anything else counts as written and gives 1.
        case ProgressUse::ExportToCut:
            if (result == 2)
                return 2;
            if (result == 0) {
                MessageBoxA(m_hDlg, LangText(12073, "Cannot open file for writing and save it !").c_str(),
                            LangText(0, "Sarvel").c_str(), MB_ICONEXCLAMATION | MB_OK);
                return 0;
            }
            return 1;
        case ProgressUse::PiecesFromCut:
            return result == 2 ? 2 : 1;
        case ProgressUse::PltCutImport:
        case ProgressUse::HpglImport:
            return result;
        }
        return result;
    }

    const UseRow& row_;
    ProgressWorker worker_;
    void* context_;
    bool running_ = false;
    bool done_ = false;
    bool cancelled_ = false;
};

int LoadWorker(HWND dialog, void* context)
{
    return LoadOrder(dialog, static_cast<const char*>(context));
}

int SaveWorker(HWND dialog, void* context)
{
    return SaveOrder(dialog, *static_cast<int*>(context));
}

}  // namespace

INT_PTR RunProgress(HWND owner, ProgressUse use, ProgressWorker worker, void* context)
{
    ProgressDialog dialog(RowOf(use), worker, context);
    return LangDialogBoxParam(MAKEINTRESOURCEA(kProgressTemplate), owner, sv::DialogObject::Proc,
                              reinterpret_cast<LPARAM>(&dialog));
}

INT_PTR ProgressOpenOrder(HWND owner, const char* fileName)
{
    return RunProgress(owner, ProgressUse::OpenOrder, LoadWorker, const_cast<char*>(fileName));
}

INT_PTR ProgressSaveOrder(HWND owner, int mode)
{
    // The address of the parameter stays good because the dialog is modal: the worker has finished
    // before this function returns.
    return RunProgress(owner, ProgressUse::SaveOrder, SaveWorker, &mode);
}
