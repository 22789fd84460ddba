// The Devices page of both stations' options (HN_OptionsDevices.h), and the nesting station's
// own: the virtual cutting devices (VCDs) of the cutting interface, known by their VCD numbers.
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_DeviceOptions.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_OptionsDevices.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/OnScreen.h"
#include "common/ModulePath.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <prsht.h>
#include <memory>
#include <string>

namespace {

// Runs a list of cutting devices for either station, steered by an HN_DevicesStation that supplies
// control ids, callbacks and preparation flags. Adding, editing, renaming, deleting and importing
// reach the cutting interface at once through a short-lived device object, while the right and
// left table choices wait in the working copy until the sheet stores them. Init loads that copy;
// Refill fills the list and must run when the page is shown and after the devices change. The
// "actual device" number links the steps: commands set it and Refill selects its line.
enum : int {
    IDC_DEV_LIST = 1004,
    IDC_DEV_CHOOSE = 4506,
    IDC_DEV_ADD = 1017,
    IDC_DEV_EDIT = 1015,
    IDC_DEV_DELETE = 1018,
    IDC_NAME_EDIT = 1038,
};

// Each task makes a device object of its own, with the preparation the station gives for that
// task, and drops it when done. Null comes back when none can be made for the unit, so callers
// test it and skip the task.
std::unique_ptr<HN_CutDevice> MakeDevice(const HN_DevicesStation& st, int prepare)
{
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(st.unit());
    if (!d)
        return d;
    d->SetWMode(0);
    if (prepare & HN_DevLanguage)
        d->SetLanguage(g_Language.GetLanguage());
    if (prepare & HN_DevNoCalibration)
        d->NoCalibrateFn();
    return d;
}

HWND List(HWND page) { return GetDlgItem(page, IDC_DEV_LIST); }

// The VCD number of the selected line; 0 without a selection.
int32_t SelectedNumber(HWND page)
{
    const LRESULT sel = SendMessageA(List(page), LB_GETCURSEL, 0, 0);
    // 0 stands for no device throughout, in the copy's right and left too, so callers can simply
    // test the number.
    if (sel == LB_ERR)
        return 0;
    return int32_t(SendMessageA(List(page), LB_GETITEMDATA, WPARAM(sel), 0));
}

void Changed(HWND page) { PropSheet_Changed(GetParent(page), page); }

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void ShowChecks(const HN_DevicesCopy& copy, HWND page)
{
    DeviceOptions_SetChecks(page, copy.right, copy.left, SelectedNumber(page));
}

bool Busy(const HN_DevicesStation& st, HWND page)
{
    if (!st.jobOpen())
        return false;
    HN_PageMessage(page, 1124, "Device currently running !", 1117, st.busyCaption, MB_ICONSTOP);
    return true;
}

// Edit, All, Current and Rename make the device "actual device" and refuse while the session's
// cutting runs.
bool DeviceFree(const HN_DevicesStation& st, HWND page, int32_t number)
{
    // The number is recorded even when the answer is a refusal, and Refill later finds the line by
    // it. With a null pointer only the running job counts.
    if (int32_t* actual = st.actualDevice())
        *actual = number < 1 ? 1 : number;
    return !Busy(st, page);
}

void Refill(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page);

void Edit(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page, int id)
{
    const int32_t n = SelectedNumber(page);
    if (!n || !DeviceFree(st, page, n))
        return;
    const bool current = id == st.currentJobId;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, current ? st.currentJob : st.edit)) {
        // For the current job a station can leave out this selection; for the other two commands
        // the listed device is selected first.
        if (!current || st.selectForCurrentJob)
            d->SelectVCD(n);
        if (id == IDC_DEV_EDIT) {
            d->Options(page, n, 1);
        } else if (id == st.allJobsId) {
            d->EditJobs(page, n, 0);
        } else {
            if (st.currentJobLog)
                log_debug(st.currentJobLog, copy.jobNames[0], copy.jobNames[1]);
            d->EditJobs(page, n, 1);
        }
    }
    Refill(st, copy, page);
}

void Rename(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n || !DeviceFree(st, page, n))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.rename)) {
        char name[128] = {};
        // The count given to snprintf includes the closing zero: a renameShown of 65 shows at most
        // 64 characters, and the buffer's 128 is the upper limit.
        const size_t shown = st.renameShown < sizeof name ? st.renameShown : sizeof name;
        for (const HN_VCDEntry& e : d->GetAllVCD())
            if (e.number == n)
                snprintf(name, shown, "%s", e.name.c_str());
        if (HN_AskVcdName(page, "RENAME", name) == 1)
            d->RenameVCD(n, name);
    }
    Refill(st, copy, page);
}

void Delete(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n)
        return;
    int32_t* actual = st.actualDevice();
    if (!st.forgetDeleted) {
        if (actual)
            *actual = n >= 1 ? n : 0;
        if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.remove))
            d->RemoveVCD(n);
        Refill(st, copy, page);
        return;
    }
    // The job may be on that device; no table and no last choice keeps a number a later device
    // could take.
    if (Busy(st, page))
        return;
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.remove))
        d->RemoveVCD(n);
    // Deleting device 7 with right 7 and left 3 gives right 0 and left 3; a device on both sides
    // is cleared from both.
    bool changed = false;
    if (copy.right == n)
        copy.right = 0, changed = true;
    if (copy.left == n)
        copy.left = 0, changed = true;
    if (actual && *actual == n) {
        *actual = 0;
        if (st.saveActual)
            st.saveActual();
    }
    Refill(st, copy, page);
    // The deletion is done already, but the cleared sides exist only in the copy until the sheet
    // stores them, so the sheet has to be told.
    if (changed)
        Changed(page);
}

void Add(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page)
{
    char name[128];
    // The name field of a device holds 64 characters.
    snprintf(name, 65, "%s", HN_String(1125, "New device").c_str());
    if (HN_AskVcdName(page, st.addTemplate, name) == 1) {
        if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.add)) {
            const int made = d->NewVCD(page, name);
            d->SelectVCD(made);
        }
    }
    Refill(st, copy, page);
}

bool AskFile(HWND page, bool save, char* path, size_t size)
{
    const std::string filter = HN_String(5002, "VCD Export Files (*.REG)|*.reg|All files (*.*)|*.*||");
    path[0] = 0;
    return HN_PageFileDialog(page, save, filter.c_str(), path, size, save ? 0x806 : 0x804, GetProgramFolder().c_str(),
                             "SV_VCD.REG", false);
}

void Export(const HN_DevicesStation& st, HWND page)
{
    const int32_t n = SelectedNumber(page);
    if (!n)
        return;
    char path[280];
    if (!AskFile(page, st.exportSaveDialog, path, sizeof path))
        return;
    const int answer = HN_PageMessage(page, 5001, "Export All VCDs to the file? (No - only selected VCD)", st.captionId,
                                      st.caption, MB_YESNO | st.exportIcon);
    // -1 stands for all devices. An answer other than Yes exports just the selected one: with
    // device 4 selected, No passes 4.
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.exportFile))
        d->ExportVCD(answer == IDYES ? -1 : n, path);
}

// The list is filled again when the page is shown next. Devices the file wrote that the list
// will not show (their numbers not in use) are named, with how they come into use.
void Import(const HN_DevicesStation& st, HWND page)
{
    char path[280];
    if (!AskFile(page, false, path, sizeof path))
        return;
    if (st.askImport && HN_PageMessage(page, 5006, "Import the VCDs of the file?", st.captionId, st.caption,
                                       MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.importFile);
    if (!d || !HN_PageImportDevices(page, *d, path, st.captionId, st.caption))
        return;
    const std::string note = d->GetImportNote();
    if (!note.empty()) {
        const std::string c = HN_String(st.captionId, st.caption);
        YrnMessageBox(page, note.c_str(), c.c_str(), MB_OK | MB_ICONEXCLAMATION, HN_ModuleInstance(), page,
                      YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    }
}

void ShowChoose(HWND page, bool manual)
{
    CheckDlgButton(page, IDC_DEV_CHOOSE, manual ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(page, IDC_DEV_CHOOSE, manual ? HN_String(5004, "Manual").c_str() : HN_String(5003, "Automatic").c_str());
}

void Open(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page)
{
    // The names become empty strings before load runs, so the log line in Edit has terminated text
    // even if load leaves them unset.
    copy.jobNames[0][0] = copy.jobNames[1][0] = 0;
    bool choose = false;
    st.load(page, copy, choose);
    ShowChoose(page, choose);
    DeviceOptions_SetChecks(page, copy.right, copy.left, st.initialCurrent);
}

// A side holds one number, so ticking replaces the device that was there: with right 3, left 5 and
// device 5 selected, ticking right gives 5 on both sides and 3 on none. The unused box takes the
// selected device off both. ShowChecks then rebuilds the three boxes from the copy, so a tick
// without a selection falls back to unused, as does unticking unused for a device that is on
// neither side.
void TableToggled(HN_DevicesCopy& copy, HWND page, int id)
{
    const int32_t current = SelectedNumber(page);
    const bool on = Checked(page, id);
    if (id == IDC_DEVOPT_RIGHT) {
        copy.right = on ? current : 0;
    } else if (id == IDC_DEVOPT_LEFT) {
        copy.left = on ? current : 0;
    } else {
        if (copy.right == current)
            copy.right = 0;
        if (copy.left == current)
            copy.left = 0;
    }
    ShowChecks(copy, page);
    Changed(page);
}

INT_PTR Command(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page, int id, int code)
{
    if (id == IDC_DEV_LIST) {
        if (code == LBN_SELCHANGE)
            ShowChecks(copy, page);
        else if (code == LBN_DBLCLK)
            Edit(st, copy, page, IDC_DEV_EDIT);
        return TRUE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    if (id == IDC_DEV_EDIT || id == st.allJobsId || id == st.currentJobId)
        Edit(st, copy, page, id);
    else if (id == st.renameId)
        Rename(st, copy, page);
    else if (id == IDC_DEV_DELETE)
        Delete(st, copy, page);
    else if (id == IDC_DEV_ADD)
        Add(st, copy, page);
    else if (id == st.exportId)
        Export(st, page);
    else if (id == st.importId)
        Import(st, page);
    else if (id == IDC_DEV_CHOOSE) {
        ShowChoose(page, Checked(page, id));
        Changed(page);
    } else if (id == IDC_DEVOPT_RIGHT || id == IDC_DEVOPT_LEFT || id == IDC_DEVOPT_UNUSED)
        TableToggled(copy, page, id);
    else
        return FALSE;
    return TRUE;
}

void Refill(const HN_DevicesStation& st, HN_DevicesCopy& copy, HWND page)
{
    HWND list = List(page);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice(st, st.refill))
        HN_PageListDevices(list, *d);
    // The line of "actual device", found by its number; the first line when it names none.
    const int32_t* actualDevice = st.actualDevice();
    const int32_t actual = actualDevice ? *actualDevice : 0;
    const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    // -1 clears the selection of an empty list. With devices 2, 5 and 9 listed and 5 actual, line
    // ends as 1; with 6 actual it stays 0.
    LRESULT line = count > 0 ? 0 : -1;
    for (LRESULT i = 0; actual >= 1 && i < count; ++i)
        if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == actual)
            line = i;
    SendMessageA(list, LB_SETCURSEL, WPARAM(line), 0);
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the boxes have to be brought up to date here.
    ShowChecks(copy, page);
}

// The name dialogs: the buffer holds the proposed name and takes the new one on OK.
class NameDialog : public sv::DialogObject {
public:
    explicit NameDialog(char* name) : m_name(name) {}

protected:
    BOOL OnInit() override
    {
        SetDlgItemTextA(m_hDlg, IDC_NAME_EDIT, m_name ? m_name : "");
        SendDlgItemMessageA(m_hDlg, IDC_NAME_EDIT, EM_LIMITTEXT, 65, 0);
        SendDlgItemMessageA(m_hDlg, IDC_NAME_EDIT, EM_SETSEL, 0, -1);
        return TRUE;
    }

    // Every command is the dialog's own; OK ends with 1, Cancel with 0.
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        DialogObject::OnCommand(id, code, control);
        return TRUE;
    }

    void OnOk() override
    {
        // 65 counts the closing zero, so the caller's buffer must hold at least 65 bytes. The text
        // is read before EndDialog, while the field still exists.
        if (m_name)
            GetDlgItemTextA(m_hDlg, IDC_NAME_EDIT, m_name, 65);
        EndDialog(m_hDlg, 1);
    }

private:
    char* m_name;
};

}  // namespace

void DeviceOptions_SetChecks(HWND page, int32_t right, int32_t left, int32_t current)
{
    for (int id : {IDC_DEVOPT_RIGHT, IDC_DEVOPT_LEFT, IDC_DEVOPT_UNUSED})
        CheckDlgButton(page, id, BST_UNCHECKED);
    // Must be tested first: an empty side is 0 as well, so a missing selection would otherwise
    // tick the right or left box.
    if (current == 0) {
        CheckDlgButton(page, IDC_DEVOPT_UNUSED, BST_CHECKED);
        return;
    }
    if (current == right)
        CheckDlgButton(page, IDC_DEVOPT_RIGHT, BST_CHECKED);
    if (current == left)
        CheckDlgButton(page, IDC_DEVOPT_LEFT, BST_CHECKED);
    // With 4 on both sides, both side boxes are ticked for device 4; for device 6 only unused is.
    if (current != right && current != left)
        CheckDlgButton(page, IDC_DEVOPT_UNUSED, BST_CHECKED);
}

INT_PTR HN_AskVcdName(HWND owner, const char* templateName, char* name)
{
    NameDialog dialog(name);
    return LangDialogBoxParam(templateName, owner, sv::OnScreenDlgProc<sv::DialogObject::Proc>, LPARAM(&dialog));
}

// The choice is not in the working copy: the button itself holds it, so the page window must still
// exist when this is asked.
bool HN_DevicesManualChoice(HWND page)
{
    return Checked(page, IDC_DEV_CHOOSE);
}

void HN_DevicesPane::Init(HWND page)
{
    Open(m_station, copy, page);
}

INT_PTR HN_DevicesPane::Command(HWND page, int id, int code)
{
    // The :: picks the free function; without it the member of the same name would be found.
    return ::Command(m_station, copy, page, id, code);
}

void HN_DevicesPane::Refill(HWND page)
{
    ::Refill(m_station, copy, page);
}

// The nesting station's page: the active session's options, page id 6.
namespace {

void NestLoad(HWND, HN_DevicesCopy& copy, bool& choose)
{
    HN_SetOptionsLastPage(6);
    const Options* o = HN_SheetOptions();
    copy.right = o ? o->system.RightVCD : 0;
    copy.left = o ? o->system.LeftVCD : 0;
    choose = o && o->system.ChooseVCD != 0;
}

int NestUnit()
{
    const Options* o = HN_SheetOptions();
    return o ? o->BaseUnit : 2;
}

// Points into the global cutting options, so what the shared code writes is there at once, before
// the sheet stores anything. It is asked for anew at each use and is null while there are no
// options.
int32_t* NestActual() { return g_CuttingOptions ? &g_CuttingOptions->ActualDevice : nullptr; }

bool NestJobOpen()
{
    const HN_NestSession* s = g_NestSessions.GetActive();
    return s && s->cutting && !s->cutting->IsClosed();
}

const int Prepared = HN_DevLanguage | HN_DevNoCalibration;

// The values are positional and must follow the member order of HN_DevicesStation; two ids or two
// flags exchanged would still compile.
const HN_DevicesStation NestDevices = {
    1003, 1019, 1020, 1021, 1022,
    NestLoad, NestUnit, NestActual, NestJobOpen, nullptr,
    0, "Device Error...", 2709, "Sarvel Nesting", MB_ICONQUESTION, true, false, false, "HOTMAKE_VCD", 128,
    true, "CutFce->DeviceOptionsProc(EDIT Actual job), %s;%s",
    HN_DevLanguage, Prepared, Prepared, HN_DevPlain, Prepared, Prepared, Prepared, Prepared,
};

class DevicesPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        m_devices.Init(m_hDlg);
        return TRUE;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override { return HN_PageHelpAsked(msg, wParam, lParam); }
    INT_PTR OnCommand(int id, int code, HWND) override { return m_devices.Command(m_hDlg, id, code); }

    // The list is filled here and not in OnOpen, so devices that an import brought in appear when
    // the page is shown again.
    void Activated() override { m_devices.Refill(m_hDlg); }

    void Store(HWND page, Options& o) override
    {
        o.system.RightVCD = m_devices.copy.right;
        o.system.LeftVCD = m_devices.copy.left;
        o.system.ChooseVCD = HN_DevicesManualChoice(page) ? 1 : 0;
        const HN_NestSession* s = g_NestSessions.GetActive();
        // Comes after the three members are set, so that they are part of what is saved. The layer
        // is 0 without an active session or its calib.
        o.system.Save(nullptr, nullptr, nullptr, nullptr, nullptr, s && s->calib ? s->calib->GetLayer() : 0);
    }

private:
    HN_DevicesPane m_devices{NestDevices};
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeDevicesPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<DevicesPage>(t, param);
}
