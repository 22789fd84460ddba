/*
 * Runs the cutting device page of the digitizing options, the choice and renaming of a device, and
 * the question after a cut. The page hands its work to the shared HN_DevicesPane, which reaches
 * this station through the callbacks in the Devices table. Device numbers of the active side are
 * loaded into the pane's copy and go back to the session's system options on apply, while the
 * actual device lives in the global cutting options. The same page class serves a property sheet,
 * whose caller owns it, and a plain dialog, where it deletes itself with the window.
 */
#include "digitizing/window/DGT_Devices.h"
#include "digitizing/window/DGT_SheetPages.h"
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
#include "nesting/station/window/HN_OptionsDevices.h"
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
#include <new>
#include <string>

namespace dgt {

namespace {

enum : int {
    IDC_ENDCUT_1 = 1015,
    IDC_ENDCUT_2 = 1017,
    IDC_ENDCUT_3 = 1018,
};

// The interface's unit for the station's calls: the session options' display unit.
int StationUnit(const DGT_Session* s)
{
    // Without a session or its options the unit falls back to 2, so callers may pass null.
    return s && s->options ? s->options->BaseUnit : 2;
}

// A cutting job of the session is open (its dialog not closed).
bool JobOpen(const DGT_Session* s)
{
    // A cutting object that still exists but has been closed counts as no job.
    return s && s->cutting && !s->cutting->IsClosed();
}

// Callback handed to the device choice by ChooseDevice; it writes the number through to storage at
// once, without waiting for an apply.
void SaveActual(void*, int32_t number)
{
    CuttingOptions().ActualDevice = number;
    CuttingOptions().Save();
}

// The table's callbacks take no session argument, so they look up the active side on each call; it
// may be null, which every user here checks.
const DGT_Session* PageSession()
{
    return ActiveSide();
}

// Fills the pane's working copy. With no session or options both devices become 0 and the choice
// flag false; edits to the copy reach the session only through Apply.
void Load(HWND, HN_DevicesCopy& copy, bool& choose)
{
    const DGT_Session* s = PageSession();
    copy.right = s && s->options ? s->options->system.RightVCD : 0;
    copy.left = s && s->options ? s->options->system.LeftVCD : 0;
    choose = s && s->options && s->options->system.ChooseVCD != 0;
}

int PageUnit()
{
    return StationUnit(PageSession());
}

// Hands out the address of the live option, not a copy: a write through it takes effect
// immediately but is stored only by a later Save.
int32_t* Actual()
{
    return &CuttingOptions().ActualDevice;
}

bool PageJobOpen()
{
    return JobOpen(PageSession());
}

void SaveCuttingOptions()
{
    CuttingOptions().Save();
}

// The station's page differs from the nesting station's in its button ids (Export 1019, Rename
// 1020, Import 1021, All 1022, Current 1023) and captions; Export asks with the open dialog,
// Import asks before it reads; Delete forgets the device; Current edits the job of the device
// as it is.
const HN_DevicesStation Devices = {
    1019, 1020, 1021, 1022, 1023,
    Load, PageUnit, Actual, PageJobOpen, SaveCuttingOptions,
    1, "Device Error ...", 20000, "Manual Digitizing", MB_ICONHAND, false, true, true, "RENAME", 65,
    false, nullptr,
    HN_DevLanguage, HN_DevLanguage | HN_DevNoCalibration, HN_DevLanguage, HN_DevPlain,
    HN_DevLanguage | HN_DevNoCalibration, HN_DevLanguage | HN_DevNoCalibration, HN_DevLanguage, HN_DevLanguage,
};

// Counterpart of Load: writes the copy and the page's manual choice back to the active side,
// looked up afresh here, then saves them. The layer passed to Save is 0 when the session has no
// mirror calibration.
void Apply(HWND page, const HN_DevicesCopy& copy)
{
    DGT_Session* s = ActiveSide();
    if (!s || !s->options)
        return;
    System& sys = s->options->system;
    sys.RightVCD = copy.right;
    sys.LeftVCD = copy.left;
    sys.ChooseVCD = HN_DevicesManualChoice(page) ? 1 : 0;
    sys.Save(nullptr, nullptr, s->mirror ? s->mirror->GetLayer() : 0);
}

// The device page, in the sheet or made as a plain dialog of its template (DeviceOptionsProc).
class DevicesPage : public sv::PropertyPage {
public:
    explicit DevicesPage(const PageTemplate& t) : PropertyPage(t.module, t.name, t.title, t.icon) {}

protected:
    BOOL OnInit() override
    {
        m_devices.Init(m_hDlg);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override { return m_devices.Command(m_hDlg, id, code); }

    LONG_PTR OnSetActive() override
    {
        // Filled again at each activation, so changes made while another page was in front show
        // up.
        m_devices.Refill(m_hDlg);
        return 0;
    }

    LONG_PTR OnApply() override
    {
        Apply(m_hDlg, m_devices.copy);
        return PSNRET_NOERROR;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override { return HN_PageHelpAsked(msg, wParam, lParam); }

    INT_PTR OnUserMessage(UINT msg, WPARAM, LPARAM) override
    {
        if (msg != DeviceOptionsRefresh)
            return FALSE;
        m_devices.Refill(m_hDlg);
        return TRUE;
    }

private:
    HN_DevicesPane m_devices{Devices};
};

// The page as a plain dialog: made at WM_INITDIALOG, deleted with the window.
class OwnedDevicesPage : public DevicesPage {
public:
    // The template stays empty because the dialog already exists when this object is made, so no
    // sheet page has to be created from it.
    OwnedDevicesPage() : DevicesPage(PageTemplate{}) {}

    static INT_PTR Proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        OwnedDevicesPage* made = nullptr;
        // An object is made only at WM_INITDIALOG and only if the window has none yet; for other
        // messages null is passed and Dispatch works with what belongs to the window. A failed
        // allocation also leaves null.
        if (msg == WM_INITDIALOG && !FromHandle(page))
            made = sv::GuardedCall<OwnedDevicesPage*>("dialog procedure", nullptr,
                                                      [] { return new (std::nothrow) OwnedDevicesPage(); });
        return Dispatch(made, page, msg, wParam, lParam);
    }

protected:
    // Requires an object made with new, as Proc does; nothing may touch it after this call.
    void OnFinalMessage() override { delete this; }
};

}  // namespace

// Name and number are written only for a result above 0, and either pointer may be null. The name
// buffer must hold at least sizeof choice.name bytes, since that size, not the caller's, bounds
// the copy.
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

namespace {

// "ENDCUT" centred over a window.
class EndCutDialog : public sv::DialogObject {
public:
    explicit EndCutDialog(HWND over) : m_over(over) {}

protected:
    BOOL OnInit() override
    {
        RECT over{}, self{};
        if (m_over && GetWindowRect(m_over, &over) && GetWindowRect(m_hDlg, &self)) {
            // Half the difference in width is added to the left edge: a window from 100 to 900 and
            // a dialog 300 wide give 100 + (800 - 300) / 2 = 350. A dialog larger than the window
            // gets a negative offset and overhangs on both sides.
            const int x = over.left + ((over.right - over.left) - (self.right - self.left)) / 2;
            const int y = over.top + ((over.bottom - over.top) - (self.bottom - self.top)) / 2;
            SetWindowPos(m_hDlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        ShowWindow(m_hDlg, SW_SHOW);
        MessageBeep(MB_ICONQUESTION);
        return TRUE;
    }

    // The three buttons end the dialog with 1, 2 and 3; OK and Cancel, which also stands for the
    // Escape key, give 0.
    INT_PTR OnCommand(int id, int, HWND) override
    {
        switch (id) {
        case IDC_ENDCUT_1:
            EndDialog(m_hDlg, 1);
            return TRUE;
        case IDC_ENDCUT_2:
            EndDialog(m_hDlg, 2);
            return TRUE;
        case IDC_ENDCUT_3:
            EndDialog(m_hDlg, 3);
            return TRUE;
        case IDOK:
        case IDCANCEL:
            EndDialog(m_hDlg, 0);
            return TRUE;
        }
        return FALSE;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override { return HN_PageHelpAsked(msg, wParam, lParam); }

private:
    HWND m_over;
};

}  // namespace

INT_PTR AskEndCut(HWND owner, HWND over)
{
    // The dialog object can live on the stack because the call below is modal and returns only
    // after the dialog has ended.
    EndCutDialog dialog(over);
    const INT_PTR r =
        LangDialogBoxParam("ENDCUT", owner, sv::OnScreenDlgProc<sv::DialogObject::Proc>, LPARAM(&dialog));
    // Negative results are folded into 0, so a caller sees them as the same answer as Cancel.
    return r > 0 ? r : 0;
}

INT_PTR CALLBACK DeviceOptionsProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDevicesPage::Proc(page, msg, wParam, lParam);
}

std::unique_ptr<sv::PropertyPage> MakeDevicesPage(const PageTemplate& t)
{
    // Must be a DevicesPage, not an OwnedDevicesPage: the unique_ptr deletes it, and a page that
    // also deletes itself would be freed twice.
    return std::unique_ptr<sv::PropertyPage>(new DevicesPage(t));
}

}  // namespace dgt
