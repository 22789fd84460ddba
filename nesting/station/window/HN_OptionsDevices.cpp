// The Devices page of the nesting options: the virtual cutting devices (VCDs) of the cutting
// interface, listed, added, renamed, edited, removed, exported and imported, and which device
// serves the right and the left cutting table. Devices are known by their VCD numbers.
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_DeviceOptions.h"
#include "nesting/station/model/HN_Module.h"
#include "HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/OnScreen.h"
#include "common/DlgClassProc.h"
#include "common/ModulePath.h"
#include "runtime/Log.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

enum : int {
    IDC_DEV_LIST = 1004,
    IDC_DEV_CHOOSE = 4506,
    IDC_DEV_ADD = 1017,
    IDC_DEV_EDIT = 1015,
    IDC_DEV_DELETE = 1018,
    IDC_DEV_RENAME = 1019,
    IDC_DEV_EXPORT = 1003,
    IDC_DEV_IMPORT = 1020,
    IDC_DEV_ALLJOBS = 1021,
    IDC_DEV_CURRENTJOB = 1022,
    IDC_NAME_EDIT = 1038,
};

// The page's working copies of "RightVCD" and "LeftVCD" (VCD numbers, 0 none), and the two
// names of the "Current" log line.
struct DevicesCopy : HN_PageStateBase
{
    int32_t right = 0;
    int32_t left = 0;
    char jobNames[2][64] = {};
};
DevicesCopy& Copy(HWND page) { return HN_PageState<DevicesCopy>(page); }

// What a command needs of the cutting interface besides the window mode.
enum Prepare { Plain = 0, Language = 1, NoCalibration = 2 };

std::unique_ptr<HN_CutDevice> MakeDevice(int prepare)
{
    const Options* o = HN_SheetOptions();
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(o ? o->BaseUnit : 2);
    if (!d)
        return d;
    d->SetWMode(0);
    if (prepare & Language)
        d->SetLanguage(g_Language.GetLanguage());
    if (prepare & NoCalibration)
        d->NoCalibrateFn();
    return d;
}

HWND List(HWND page) { return GetDlgItem(page, IDC_DEV_LIST); }

// The VCD number of the selected line; 0 without a selection.
int32_t SelectedNumber(HWND page)
{
    const LRESULT sel = SendMessageA(List(page), LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return 0;
    return int32_t(SendMessageA(List(page), LB_GETITEMDATA, WPARAM(sel), 0));
}

void Refill(HWND page)
{
    HWND list = List(page);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Language)) {
        for (const HN_VCDEntry& e : d->GetAllVCD()) {
            char line[128];
            snprintf(line, sizeof line, "%s", e.name.c_str());
            const LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line));
            if (i >= 0)
                SendMessageA(list, LB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
        }
    }
    const int32_t actual = g_CuttingOptions ? g_CuttingOptions->ActualDevice : 0;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    LRESULT line = count > 0 ? 0 : -1;
    for (LRESULT i = 0; actual >= 1 && i < count; ++i)
        if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == actual)
            line = i;
    SendMessageA(list, LB_SETCURSEL, WPARAM(line), 0);
    DeviceOptions_SetChecks(page, Copy(page).right, Copy(page).left, SelectedNumber(page));
}

// Edit, All, Current and Rename refuse while the session's cutting runs.
bool DeviceFree(HWND page, int32_t number)
{
    if (g_CuttingOptions)
        g_CuttingOptions->ActualDevice = number < 1 ? 1 : number;
    const HN_NestSession* s = g_NestSessions.GetActive();
    if (s && s->cutting && !s->cutting->IsClosed()) {
        HN_PageMessage(page, 1124, "Device currently running !", 1117, "Device Error...", MB_ICONSTOP);
        return false;
    }
    return true;
}

void Edit(HWND page, int id)
{
    const int32_t n = SelectedNumber(page);
    if (!n || !DeviceFree(page, n))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Language | NoCalibration)) {
        d->SelectVCD(n);
        if (id == IDC_DEV_EDIT) {
            d->Options(page, n, 1);
        } else if (id == IDC_DEV_ALLJOBS) {
            d->EditJobs(page, n, 0);
        } else {
            log_debug("CutFce->DeviceOptionsProc(EDIT Actual job), %s;%s", Copy(page).jobNames[0], Copy(page).jobNames[1]);
            d->EditJobs(page, n, 1);
        }
    }
    Refill(page);
}

void Rename(HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n || !DeviceFree(page, n))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Plain)) {
        char name[128] = {};
        for (const HN_VCDEntry& e : d->GetAllVCD())
            if (e.number == n)
                snprintf(name, sizeof name, "%s", e.name.c_str());
        if (HN_AskVcdName(page, "RENAME", name) == 1)
            d->RenameVCD(n, name);
    }
    Refill(page);
}

void Delete(HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n)
        return;
    if (g_CuttingOptions)
        g_CuttingOptions->ActualDevice = n >= 1 ? n : 0;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Language | NoCalibration))
        d->RemoveVCD(n);
    Refill(page);
}

void Add(HWND page)
{
    char name[128];
    HN_String(1125, "New device", name, 65);
    if (HN_AskVcdName(page, "HOTMAKE_VCD", name) == 1) {
        if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Language | NoCalibration)) {
            const int made = d->NewVCD(page, name);
            d->SelectVCD(made);
        }
    }
    Refill(page);
}

bool AskFile(HWND page, bool save, char* path, size_t size)
{
    char filter[256];
    HN_String(5002, "VCD Export Files (*.REG)|*.reg|All files (*.*)|*.*||", filter, sizeof filter);
    path[0] = 0;
    return HN_PageFileDialog(page, save, filter, path, size, save ? 0x806 : 0x804, GetProgramFolder().c_str(),
                             "SV_VCD.REG", false);
}

void Export(HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n)
        return;
    char path[280];
    if (!AskFile(page, true, path, sizeof path))
        return;
    const int answer = HN_PageMessage(page, 5001, "Export All VCDs to the file? (No - only selected VCD)", 2709,
                                      "Sarvel Nesting", MB_YESNO | MB_ICONQUESTION);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Language | NoCalibration))
        d->ExportVCD(answer == IDYES ? -1 : n, path);
}

void Import(HWND page)
{
    char path[280];
    if (!AskFile(page, false, path, sizeof path))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(Language | NoCalibration))
        HN_PageImportDevices(page, *d, path, 2709, "Sarvel Nesting");
}

void ShowChoose(HWND page, bool manual)
{
    char t[64];
    HN_Page(page).Check(IDC_DEV_CHOOSE, manual);
    SetDlgItemTextA(page, IDC_DEV_CHOOSE, manual ? HN_String(5004, "Manual", t, sizeof t) : HN_String(5003, "Automatic", t, sizeof t));
}

void Init(HWND page)
{
    HN_SetOptionsLastPage(6);
    Copy(page).jobNames[0][0] = Copy(page).jobNames[1][0] = 0;
    const Options* o = HN_SheetOptions();
    Copy(page).right = o ? o->system.RightVCD : 0;
    Copy(page).left = o ? o->system.LeftVCD : 0;
    ShowChoose(page, o && o->system.ChooseVCD != 0);
    DeviceOptions_SetChecks(page, Copy(page).right, Copy(page).left, 0);
}

void TableToggled(HWND page, int id)
{
    const int32_t current = SelectedNumber(page);
    const bool on = HN_Page(page).Checked(id);
    if (id == IDC_DEVOPT_RIGHT) {
        Copy(page).right = on ? current : 0;
    } else if (id == IDC_DEVOPT_LEFT) {
        Copy(page).left = on ? current : 0;
    } else {
        if (Copy(page).right == current)
            Copy(page).right = 0;
        if (Copy(page).left == current)
            Copy(page).left = 0;
    }
    DeviceOptions_SetChecks(page, Copy(page).right, Copy(page).left, current);
    HN_Page(page).Changed();
}

void Apply(HWND page, Options& o)
{
    o.system.RightVCD = Copy(page).right;
    o.system.LeftVCD = Copy(page).left;
    o.system.ChooseVCD = HN_Page(page).Checked(IDC_DEV_CHOOSE) ? 1 : 0;
    const HN_NestSession* s = g_NestSessions.GetActive();
    o.system.Save(nullptr, nullptr, nullptr, nullptr, nullptr, s && s->calib ? s->calib->GetLayer() : 0);
}

// The name dialogs' body.
char* g_nameBuffer = nullptr;

LRESULT CALLBACK NameBody(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        g_nameBuffer = reinterpret_cast<char*>(lParam);
        SetDlgItemTextA(dialog, IDC_NAME_EDIT, g_nameBuffer ? g_nameBuffer : "");
        SendDlgItemMessageA(dialog, IDC_NAME_EDIT, EM_LIMITTEXT, 65, 0);
        SendDlgItemMessageA(dialog, IDC_NAME_EDIT, EM_SETSEL, 0, -1);
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (g_nameBuffer)
                GetDlgItemTextA(dialog, IDC_NAME_EDIT, g_nameBuffer, 65);
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
        }
        return 0;
    default:
        return sv::DlgDefProc(dialog, msg, wParam, lParam);
    }
}

}  // namespace

void DeviceOptions_SetChecks(HWND page, int32_t right, int32_t left, int32_t current)
{
    for (int id : {IDC_DEVOPT_RIGHT, IDC_DEVOPT_LEFT, IDC_DEVOPT_UNUSED})
        CheckDlgButton(page, id, BST_UNCHECKED);
    if (current == 0) {
        CheckDlgButton(page, IDC_DEVOPT_UNUSED, BST_CHECKED);
        return;
    }
    if (current == right)
        CheckDlgButton(page, IDC_DEVOPT_RIGHT, BST_CHECKED);
    if (current == left)
        CheckDlgButton(page, IDC_DEVOPT_LEFT, BST_CHECKED);
    if (current != right && current != left)
        CheckDlgButton(page, IDC_DEVOPT_UNUSED, BST_CHECKED);
}

INT_PTR HN_AskVcdName(HWND owner, const char* templateName, char* name)
{
    return LangDialogBoxParam(templateName, owner, sv::OnScreenDlgProc<sv::DlgClassProc<NameBody>>, LPARAM(name));
}

INT_PTR CALLBACK DeviceOptionsProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(page);
        return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
        HN_PageHelp(msg, wParam, lParam);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_DEV_LIST) {
            if (code == LBN_SELCHANGE)
                DeviceOptions_SetChecks(page, Copy(page).right, Copy(page).left, SelectedNumber(page));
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
        case IDC_DEV_DELETE:
            Delete(page);
            return TRUE;
        case IDC_DEV_ADD:
            Add(page);
            return TRUE;
        case IDC_DEV_EXPORT:
            Export(page);
            return TRUE;
        case IDC_DEV_IMPORT:
            Import(page);
            return TRUE;
        case IDC_DEV_CHOOSE:
            ShowChoose(page, HN_Page(page).Checked(id));
            HN_Page(page).Changed();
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
    case WM_NOTIFY:
        return HN_PageNotify(page, lParam, Refill, Apply);
    default:
        return FALSE;
    }
}
