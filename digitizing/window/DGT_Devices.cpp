#include "digitizing/window/DGT_Devices.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/cut/DGT_CutOpt.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_DeviceOptions.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "runtime/Log.h"

#include <commctrl.h>
#include <prsht.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace dgt {

namespace {

enum : int {
    IDC_DEV_LIST = 1004,
    IDC_DEV_EDIT = 1015,
    IDC_DEV_ADD = 1017,
    IDC_DEV_DELETE = 1018,
    IDC_DEV_EXPORT = 1019,
    IDC_DEV_RENAME = 1020,
    IDC_DEV_IMPORT = 1021,
    IDC_DEV_ALLJOBS = 1022,
    IDC_DEV_CURRENTJOB = 1023,
    IDC_DEV_CHOOSE = 4506,
    IDC_ENDCUT_1 = 1015,
    IDC_ENDCUT_2 = 1017,
    IDC_ENDCUT_3 = 1018,
};

// The interface's unit for the station's calls: the session options' display unit.
int StationUnit(const DGT_Session* s)
{
    return s && s->options ? s->options->BaseUnit : 2;
}

std::unique_ptr<HN_CutDevice> MakeDevice(const DGT_Session* s, bool language)
{
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(StationUnit(s));
    if (!d)
        return d;
    if (language)
        d->SetLanguage(g_Language.GetLanguage());
    d->SetWMode(0);
    return d;
}

// A cutting job of the session is open (its dialog not closed).
bool JobOpen(const DGT_Session* s)
{
    return s && s->cutting && !s->cutting->IsClosed();
}

void SaveActual(void*, int32_t number)
{
    CuttingOptions().ActualDevice = number;
    CuttingOptions().Save();
}

void SetActual(int32_t number)
{
    CuttingOptions().ActualDevice = number;
}

// The page's working copies (one sheet at a time): device numbers of the two tables.
struct PageCopy
{
    int32_t right = 0;
    int32_t left = 0;
};
PageCopy g_copy;

const DGT_Session* PageSession()
{
    return ActiveSide();
}

HWND List(HWND page)
{
    return GetDlgItem(page, IDC_DEV_LIST);
}

// The device number of the selected line; 0 without a selection.
int32_t SelectedNumber(HWND page)
{
    const LRESULT sel = SendMessageA(List(page), LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return 0;
    return int32_t(SendMessageA(List(page), LB_GETITEMDATA, WPARAM(sel), 0));
}

void Changed(HWND page)
{
    PropSheet_Changed(GetParent(page), page);
}

void ShowChecks(HWND page)
{
    DeviceOptions_SetChecks(page, g_copy.right, g_copy.left, SelectedNumber(page));
}

void Refresh(HWND page)
{
    HWND list = List(page);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), true)) {
        for (const HN_VCDEntry& e : d->GetAllVCD()) {
            const LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(e.name.c_str()));
            if (i >= 0)
                SendMessageA(list, LB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
        }
    }
    // The line of "actual device", found by its number; the first line when it names none.
    const int32_t actual = CuttingOptions().ActualDevice;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    LRESULT line = count > 0 ? 0 : -1;
    for (LRESULT i = 0; actual >= 1 && i < count; ++i)
        if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == actual)
            line = i;
    SendMessageA(list, LB_SETCURSEL, WPARAM(line), 0);
    ShowChecks(page);
}

// Edit, jobs and Rename: the selected device becomes "actual device"; refused while a job is
// open.
bool Free(HWND page, int32_t number)
{
    SetActual(number < 1 ? 1 : number);
    if (JobOpen(PageSession())) {
        HN_PageMessage(page, 1124, "Device currently running !", 1117, "Device Error ...", MB_ICONSTOP);
        return false;
    }
    return true;
}

void Edit(HWND page, int id)
{
    const int32_t n = SelectedNumber(page);
    if (!n || !Free(page, n))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), true)) {
        if (id == IDC_DEV_CURRENTJOB) {
            d->EditJobs(page, n, 1);
        } else {
            d->SelectVCD(n);
            d->NoCalibrateFn();
            if (id == IDC_DEV_EDIT)
                d->Options(page, n, 1);
            else
                d->EditJobs(page, n, 0);
        }
    }
    Refresh(page);
}

void Rename(HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n || !Free(page, n))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), false)) {
        char name[128] = {};
        for (const HN_VCDEntry& e : d->GetAllVCD())
            if (e.number == n)
                snprintf(name, 65, "%s", e.name.c_str());
        if (RenameDlgProc(page, name) == 1)
            d->RenameVCD(n, name);
    }
    Refresh(page);
}

void Add(HWND page)
{
    char name[128] = {};
    snprintf(name, 65, "%s", LangText(1125, "New device").c_str());
    if (RenameDlgProc(page, name) == 1) {
        if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), true)) {
            d->NoCalibrateFn();
            const int made = d->NewVCD(page, name);
            d->SelectVCD(made);
        }
    }
    Refresh(page);
}

// Delete: refused while a job is open (the job may be on that device); the assignments and
// the last choice that name the device are cleared, so that no table keeps a number a later
// device could take.
void Delete(HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n)
        return;
    if (JobOpen(PageSession())) {
        HN_PageMessage(page, 1124, "Device currently running !", 1117, "Device Error ...", MB_ICONSTOP);
        return;
    }
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), true)) {
        d->NoCalibrateFn();
        d->RemoveVCD(n);
    }
    bool changed = false;
    if (g_copy.right == n)
        g_copy.right = 0, changed = true;
    if (g_copy.left == n)
        g_copy.left = 0, changed = true;
    if (CuttingOptions().ActualDevice == n) {
        CuttingOptions().ActualDevice = 0;
        CuttingOptions().Save();
    }
    Refresh(page);
    if (changed)
        Changed(page);
}

bool AskFile(HWND page, char* path, size_t size)
{
    const std::string filter = LangText(5002, "VCD Export Files (*.REG)|*.reg|All files (*.*)|*.*||");
    path[0] = 0;
    return HN_PageFileDialog(page, false, filter.c_str(), path, size, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                             GetProgramFolder().c_str(), "SV_VCD.REG", false);
}

std::string Title()
{
    return LangText(20000, "Manual Digitizing");
}

void Export(HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n)
        return;
    char path[280];
    if (!AskFile(page, path, sizeof path))
        return;
    const int answer = HN_PageMessage(page, 5001, "Export All VCDs to the file? (No - only selected VCD)", 20000,
                                      Title().c_str(), MB_YESNO | MB_ICONHAND);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), true))
        d->ExportVCD(answer == IDYES ? -1 : n, path);
}

// Import: the file goes, after a question, to the interface, whose reader takes only keys under
// its own root (a refused file is named with its reason); the list is filled again when the
// page is shown next.
void Import(HWND page)
{
    char path[280];
    if (!AskFile(page, path, sizeof path))
        return;
    if (HN_PageMessage(page, 5006, "Import the VCDs of the file?", 20000, Title().c_str(), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(PageSession(), true))
        HN_PageImportDevices(page, *d, path, 20000, Title().c_str());
}

void ShowChoose(HWND page, bool manual)
{
    CheckDlgButton(page, IDC_DEV_CHOOSE, manual ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(page, IDC_DEV_CHOOSE, manual ? LangText(5004, "Manual").c_str() : LangText(5003, "Automatic").c_str());
}

void Init(HWND page)
{
    const DGT_Session* s = PageSession();
    g_copy.right = s && s->options ? s->options->system.RightVCD : 0;
    g_copy.left = s && s->options ? s->options->system.LeftVCD : 0;
    ShowChoose(page, s && s->options && s->options->system.ChooseVCD != 0);
    DeviceOptions_SetChecks(page, g_copy.right, g_copy.left, 1);
}

void TableToggled(HWND page, int id)
{
    const int32_t current = SelectedNumber(page);
    const bool on = IsDlgButtonChecked(page, id) == BST_CHECKED;
    if (id == IDC_DEVOPT_RIGHT) {
        g_copy.right = on ? current : 0;
    } else if (id == IDC_DEVOPT_LEFT) {
        g_copy.left = on ? current : 0;
    } else {
        if (g_copy.right == current)
            g_copy.right = 0;
        if (g_copy.left == current)
            g_copy.left = 0;
    }
    ShowChecks(page);
    Changed(page);
}

void Apply(HWND page)
{
    DGT_Session* s = ActiveSide();
    if (!s || !s->options)
        return;
    System& sys = s->options->system;
    sys.RightVCD = g_copy.right;
    sys.LeftVCD = g_copy.left;
    sys.ChooseVCD = IsDlgButtonChecked(page, IDC_DEV_CHOOSE) == BST_CHECKED ? 1 : 0;
    sys.Save(nullptr, nullptr, s->mirror ? s->mirror->GetLayer() : 0);
}

INT_PTR Notify(HWND page, const NMHDR* h)
{
    if (!h)
        return FALSE;
    switch (h->code) {
    case PSN_SETACTIVE:
        Refresh(page);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        Apply(page);
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int32_t ChooseDevice(HWND owner, const DGT_Session* session, char* name, int32_t* number)
{
    DeviceChoice choice{};
    const DeviceChoiceMemory memory{CuttingOptions().ActualDevice, SaveActual, nullptr};
    const int32_t r = choice.Show(owner, DeviceChoicePlace{nullptr, 0}, &memory, StationUnit(session));
    if (r > 0) {
        if (name)
            snprintf(name, sizeof choice.name, "%s", choice.name);
        if (number)
            *number = choice.vcd;
    }
    return r;
}

INT_PTR RenameDlgProc(HWND owner, char* name)
{
    return HN_AskVcdName(owner, "RENAME", name);
}

INT_PTR CALLBACK EndCutProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        RECT over{}, self{};
        const HWND w = HWND(lParam);
        if (w && GetWindowRect(w, &over) && GetWindowRect(dialog, &self)) {
            const int x = over.left + ((over.right - over.left) - (self.right - self.left)) / 2;
            const int y = over.top + ((over.bottom - over.top) - (self.bottom - self.top)) / 2;
            SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        ShowWindow(dialog, SW_SHOW);
        MessageBeep(MB_ICONQUESTION);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ENDCUT_1:
            EndDialog(dialog, 1);
            return TRUE;
        case IDC_ENDCUT_2:
            EndDialog(dialog, 2);
            return TRUE;
        case IDC_ENDCUT_3:
            EndDialog(dialog, 3);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        HN_PageHelp(msg, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR AskEndCut(HWND owner, HWND over)
{
    const INT_PTR r =
        LangDialogBoxParam("ENDCUT", owner, sv::OnScreenDlgProc<sv::GuardedDlgProc<EndCutProc>>, LPARAM(over));
    return r > 0 ? r : 0;
}

INT_PTR CALLBACK DeviceOptionsProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(page);
        return TRUE;
    case DeviceOptionsRefresh:
        Refresh(page);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        HN_PageHelp(msg, wParam, lParam);
        return TRUE;
    case WM_NOTIFY:
        return Notify(page, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_DEV_LIST) {
            if (code == LBN_SELCHANGE)
                ShowChecks(page);
            else if (code == LBN_DBLCLK)
                Edit(page, IDC_DEV_EDIT);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_DEV_EDIT:
        case IDC_DEV_ALLJOBS:
        case IDC_DEV_CURRENTJOB:
            Edit(page, id);
            return TRUE;
        case IDC_DEV_RENAME:
            Rename(page);
            return TRUE;
        case IDC_DEV_ADD:
            Add(page);
            return TRUE;
        case IDC_DEV_DELETE:
            Delete(page);
            return TRUE;
        case IDC_DEV_EXPORT:
            Export(page);
            return TRUE;
        case IDC_DEV_IMPORT:
            Import(page);
            return TRUE;
        case IDC_DEV_CHOOSE:
            ShowChoose(page, IsDlgButtonChecked(page, id) == BST_CHECKED);
            Changed(page);
            return TRUE;
        case IDC_DEVOPT_RIGHT:
        case IDC_DEVOPT_LEFT:
        case IDC_DEVOPT_UNUSED:
            TableToggled(page, id);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

}  // namespace dgt
