// The Calibration page of the station's options sheet: the calibration options of both table
// sides (device and tool of the calibration plot, point marks, calibration file and set, origin
// and scale). The page edits one side at a time and writes both on Apply; the session's own
// options are left to be loaded again after the sheet.
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DigitCalib.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/window/HN_OptionsCalib.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The side shown (working) and the two sides' objects; they keep their values between sheets.
struct CalibObjects
{
    Ilcalib working, left, right;
    bool noDevice = false;
};
CalibObjects& Objects()
{
    static CalibObjects objects;
    return objects;
}
Ilcalib& Working()
{
    return Objects().working;
}

int Unit()
{
    return HN_OptionsBaseUnit();
}

bool RightSide()
{
    return Working().GetSide() != 0;
}

std::unique_ptr<HN_CutDevice> MakeDevice()
{
    return HN_CalibMakeDevice(Unit());
}

// Every control but the no-device text, or that text alone.
void ShowControls(HWND page, bool devices)
{
    HN_CalibShowControls(page, devices);
    Objects().noDevice = !devices;
}

// The plotting area of the working device ("VCD cut"); false when it is not described.
bool ShowPlottingArea(HWND page, HN_CutDevice* d, HN_VCDInfo* out = nullptr)
{
    HN_VCDInfo info;
    const bool known = d && Working().VCDcut > 0 && d->GetInfoVCD(Working().VCDcut, Unit(), info);
    HN_CalibShowTable(page, known ? &info : nullptr, Unit());
    if (known && out)
        *out = info;
    return known;
}

void SelectDevice(HWND page)
{
    HN_CalibSelectDevice(page, Working().VCDcut);
}

// The device list from the cutting interface, or the no-device state.
void RefreshDevices(HWND page)
{
    std::unique_ptr<HN_CutDevice> d = MakeDevice();
    const std::vector<HN_VCDEntry> all = d ? d->GetAllVCD() : std::vector<HN_VCDEntry>();
    if (d)
        d->SetWMode(0);
    if (!HN_CalibFillDevices(page, all)) {
        ShowControls(page, false);
        return;
    }
    SelectDevice(page);
    ShowPlottingArea(page, d.get());
}

void ShowUnits(HWND page)
{
    const char* u = MTH_Units::GetShortName(MTH_Units::UNITS(Unit()));
    SetDlgItemTextA(page, IDC_CAL_ORIGINX_UNIT, u);
    SetDlgItemTextA(page, IDC_CAL_ORIGINY_UNIT, u);
}

void ShowGeometry(HWND page)
{
    HN_CalibShowGeometry(page, Working(), false);
}

// Calibration set, file, point type, line width and grid.
void ShowLook(HWND page)
{
    HN_CalibShowLook(page, Working());
}

void ShowTool(HWND page)
{
    SendDlgItemMessageA(page, IDC_CAL_TOOL, CB_SETCURSEL, WPARAM(Working().Tool - 1), 0);
}

void Init(HWND page)
{
    dgt::SetOptionsLastPage(dgt::PageCalibration);
    CalibObjects& c = Objects();
    if (DGT_Session* s = dgt::SheetSession())
        if (s->options)
            c.working = s->options->ilcalib;
    // The other side as the registry holds it (its defaults where it holds nothing).
    Ilcalib other;
    other.Load(RightSide() ? 0 : 1);
    if (RightSide()) {
        c.left = other;
        c.right = c.working;
    } else {
        c.right = other;
        c.left = c.working;
    }
    c.noDevice = false;
    SendDlgItemMessageA(page, IDC_CAL_PATH, EM_LIMITTEXT, Ilcalib::CalibFileSize - 1, 0);
    ShowLook(page);
    ShowUnits(page);
    HN_CalibFillLists(page, RightSide() ? 1 : 0);
    ShowTool(page);
    RefreshDevices(page);
    ShowGeometry(page);
}

void Activate(HWND page)
{
    ShowLook(page);
    ShowGeometry(page);
    ShowUnits(page);
    if (Objects().noDevice)
        ShowControls(page, true);
    RefreshDevices(page);
}

// Both sides written: the working one for its side, then the other side's object.
void Save(HWND page)
{
    // A field being typed in loses the focus and stores its value.
    SetFocus(GetDlgItem(page, IDC_OPT_DEFAULT));
    CalibObjects& c = Objects();
    const bool right = RightSide();
    c.working.Save(right ? 1 : 0);
    if (right)
        c.left.Save(0);
    else
        c.right.Save(1);
}

void SwitchSide(HWND page, int side)
{
    CalibObjects& c = Objects();
    (RightSide() ? c.right : c.left) = c.working;
    c.working = side == 1 ? c.right : c.left;
    c.working.side = int8_t(side);
    ShowLook(page);
    ShowTool(page);
    ShowGeometry(page);
    std::unique_ptr<HN_CutDevice> d = MakeDevice();
    ShowPlottingArea(page, d.get());
    SelectDevice(page);
}

void DeviceChosen(HWND page)
{
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    const LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (sel < 0)
        return;
    Working().VCDcut = int32_t(SendMessageA(list, CB_GETITEMDATA, WPARAM(sel), 0));
    std::unique_ptr<HN_CutDevice> d = MakeDevice();
    HN_VCDInfo info;
    // The right table's origin lies at the device's far end: shown and taken as the origin.
    if (ShowPlottingArea(page, d.get(), &info) && RightSide()) {
        HN_CalibShowNumber(page, IDC_CAL_ORIGINX, info.areaX);
        Working().OriginX = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::UNITS(Unit()), info.areaX);
    }
    HN_Page(page).Changed();
}

void Commit(HWND page, int id)
{
    Ilcalib& w = Working();
    switch (id) {
    case IDC_CAL_LINEWIDTH:
        w.LineWidth = int32_t(GetDlgItemInt(page, id, nullptr, FALSE));
        break;
    case IDC_CAL_ORIGINX:
        w.OriginX = HN_PageReadLength(page, id, 30);
        break;
    case IDC_CAL_ORIGINY:
        w.OriginY = HN_PageReadLength(page, id, 30);
        break;
    case IDC_CAL_SCALEX:
        w.ScalingX = float(HN_PageNumber(page, id, 30));
        break;
    case IDC_CAL_SCALEY:
        w.ScalingY = float(HN_PageNumber(page, id, 30));
        break;
    case IDC_CAL_PATH: {
        std::vector<char> t(Ilcalib::CalibFileSize, '\0');
        GetDlgItemTextA(page, id, t.data(), int(t.size()));
        // A path the system cannot open, nor the registry give back whole, is refused.
        if (strlen(t.data()) >= MAX_PATH) {
            SetDlgItemTextA(page, id, w.CalibFile);
            SendDlgItemMessageA(page, id, EM_SETMODIFY, FALSE, 0);
            HN_PageMessage(page, IDS_CAL_LONG_PATH, "The path of the calibration data is too long.", IDS_OPT_TITLE,
                           "Manual Digitizing", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        snprintf(w.CalibFile, sizeof w.CalibFile, "%s", t.data());
        break;
    }
    default:
        return;
    }
    HN_PageFieldLeft(page, id);
}

void Browse(HWND page)
{
    char path[280] = {};
    if (!HN_CalibAskFile(page, MAX_PATH - 1, path, sizeof path))
        return;
    if (strlen(path) >= MAX_PATH)
        return;
    snprintf(Working().CalibFile, sizeof Working().CalibFile, "%s", path);
    SetDlgItemTextA(page, IDC_CAL_PATH, Working().CalibFile);
    HN_Page(page).Changed();
}

void ManageSets(HWND page)
{
    DGT_Session* s = dgt::SheetSession();
    if (!s || !s->options)
        return;
    MirrCalib calib{HMODULE(HN_ModuleInstance())};
    dgt::LoadCalibration(calib, Working(), RightSide() ? 1 : 0);
    const tagFPOINT size{float(s->tableWidth), float(s->tableLength)};
    if (dgt::ManageCalibration(page, calib, *s->options, size) != 1)
        return;
    snprintf(Working().CalibScheme, Ilcalib::CalibSchemeSize, "%.299s", calib.GetName());
    SetDlgItemTextA(page, IDC_CAL_SCHEME, Working().CalibScheme);
    HN_Page(page).Changed();
}

void Defaults(HWND page)
{
    Ilcalib& w = Working();
    HN_CalibLookDefaults(w);
    ShowLook(page);
    ShowTool(page);
    if (SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_GETCURSEL, 0, 0) < 0)
        return;
    w.OriginX = w.OriginY = 0.0f;
    w.ScalingX = w.ScalingY = 1.0f;
    ShowGeometry(page);
    std::unique_ptr<HN_CutDevice> d = MakeDevice();
    ShowPlottingArea(page, d.get());
    SelectDevice(page);
    HN_Page(page).Changed();
}

INT_PTR OnCommand(HWND page, int id, int code)
{
    if (code == EN_KILLFOCUS) {
        Commit(page, id);
        return TRUE;
    }
    switch (id) {
    case IDC_CAL_SIDE:
        if (code == CBN_DROPDOWN) {
            Save(page);
        } else if (code == CBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
            if (sel == 0 || sel == 1)
                SwitchSide(page, int(sel));
        }
        return TRUE;
    case IDC_CAL_TOOL:
        if (code == CBN_SELCHANGE) {
            Working().Tool = int32_t(SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0)) + 1;
            HN_Page(page).Changed();
        }
        return TRUE;
    case IDC_CAL_VCD:
        if (code == CBN_SELCHANGE)
            DeviceChosen(page);
        return TRUE;
    default:
        break;
    }
    if (code != BN_CLICKED)
        return FALSE;
    if (id >= IDC_CAL_POINT0 && id <= IDC_CAL_POINT4) {
        for (int i = 0; i < 5; ++i)
            if (HN_Page(page).Checked(IDC_CAL_POINT0 + i))
                Working().TypPoints = i;
        HN_Page(page).Changed();
        return TRUE;
    }
    switch (id) {
    case IDOK:
        Save(page);
        return TRUE;
    case IDC_CAL_GRID:
        Working().Cross = HN_Page(page).Checked(id) ? 1 : 0;
        HN_Page(page).Changed();
        return TRUE;
    case IDC_CAL_BROWSE:
        Browse(page);
        return TRUE;
    case IDC_CAL_SET:
        ManageSets(page);
        return TRUE;
    case IDC_OPT_DEFAULT:
        Defaults(page);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

namespace dgt {

INT_PTR CALLBACK CalibOptionsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(page);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(page, LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
        const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
        if (h && h->code == UINT(PSN_SETACTIVE))
            Activate(page);
        else if (h && h->code == UINT(PSN_APPLY)) {
            Save(page);
            return HN_Page(page).Result(PSNRET_NOERROR);
        }
        return FALSE;
    }
    default:
        return PageHelp(msg, wParam, lParam);
    }
}

}  // namespace dgt
