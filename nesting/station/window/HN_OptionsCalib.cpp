// The Calibration page of the nesting options: the calibration options of both table sides (the
// device and tool of the calibration run, the marks on the projector, the calibration file and
// set, the origin and scale). The page edits one side at a time and writes both.
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Module.h"
#include "HN_NestOptionsSheet.h"
#include "nesting/station/window/HN_OptionsCalib.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "MirrCalDlg.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

enum : int {
    IDC_CAL_SIDE = 1044,
    IDC_CAL_TOOL = 123,
    IDC_CAL_VCD = 1045,
    IDC_CAL_TABLE = 1003,
    IDC_CAL_SCHEME = 1049,
    IDC_CAL_LINEWIDTH = 206,
    IDC_CAL_POINT0 = 1030,  // to 1034
    IDC_CAL_PATH = 1047,
    IDC_CAL_GRID = 207,
    IDC_CAL_PLOTGRID = 213,
    IDC_CAL_ORIGINX = 208,
    IDC_CAL_ORIGINX_UNIT = 209,
    IDC_CAL_ORIGINY = 210,
    IDC_CAL_ORIGINY_UNIT = 211,
    IDC_CAL_SCALEX = 1039,
    IDC_CAL_SCALEY = 1053,
    IDC_CAL_SIZEPOINTS = 1069,
    IDC_CAL_SIZEPOINTS_UNIT = 212,
    IDC_CAL_BROWSE = 1048,
    IDC_CAL_SET = 1046,
    IDC_CAL_NOVCD = 1016,
    IDC_DEFAULT = 200,
};

const float DefaultSizePoints = 393.70078f;

// The page's working copies: the side being edited and one copy per side (0 left, 1 right).
struct CalibCopy : HN_PageStateBase
{
    Ilcalib cur;
    Ilcalib sides[2];
    int side = 0;
    bool hidden = false;
    // The table size of the device, in the display unit, when known.
    bool infoKnown = false;
    HN_VCDInfo info;
};
CalibCopy& Copy(HWND page) { return HN_PageState<CalibCopy>(page); }

int Unit() { return HN_OptionsBaseUnit(); }

std::unique_ptr<HN_CutDevice> MakeDevice()
{
    return HN_CalibMakeDevice(Unit());
}

void ShowAllControls(HWND page, bool devices)
{
    HN_CalibShowControls(page, devices);
    Copy(page).hidden = !devices;
}

void ShowTable(HWND page)
{
    HN_CalibShowTable(page, Copy(page).infoKnown ? &Copy(page).info : nullptr, Unit());
}

void SelectDevice(HWND page)
{
    HN_CalibSelectDevice(page, Copy(page).cur.VCDcut);
}

// The information of the device VCD cut; when there is none and `ask`, the interface's error
// text and the choice of another device.
void ReadInfo(HWND page, HN_CutDevice& d, bool ask)
{
    Copy(page).infoKnown = false;
    if (Copy(page).cur.VCDcut <= 0)
        return;
    Copy(page).infoKnown = d.GetInfoVCD(Copy(page).cur.VCDcut, Unit(), Copy(page).info);
    if (Copy(page).infoKnown || !ask)
        return;
    const std::string error = d.GetErrorText();
    char caption[128];
    HN_String(2709, "Sarvel Nesting", caption, sizeof caption);
    YrnMessageBox(page, error.c_str(), caption, MB_ICONINFORMATION, HN_ModuleInstance(), page,
                  YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    const INT_PTR chosen = LangDialogBoxParam("HOTSEL_VCD", page, sv::OnScreenDlgProc<sv::GuardedDlgProc<SelectVcdDlgProc>>, LPARAM(&d));
    if (chosen > 0) {
        Copy(page).cur.VCDcut = int32_t(chosen);
        Copy(page).infoKnown = d.GetInfoVCD(Copy(page).cur.VCDcut, Unit(), Copy(page).info);
        SelectDevice(page);
        HN_Page(page).Changed();
    }
}

// The device list and the table size; false when the interface lists no device.
bool Devices(HWND page, bool opening)
{
    std::unique_ptr<HN_CutDevice> d = MakeDevice();
    const std::vector<HN_VCDEntry> all = d ? d->GetAllVCD() : std::vector<HN_VCDEntry>();
    if (d)
        d->SetWMode(0);
    if (!HN_CalibFillDevices(page, all)) {
        ShowAllControls(page, false);
        return false;
    }
    if (Copy(page).hidden)
        ShowAllControls(page, true);
    SelectDevice(page);
    ReadInfo(page, *d, opening);
    ShowTable(page);
    return true;
}

void ShowGeometry(HWND page)
{
    HN_CalibShowGeometry(page, Copy(page).cur, true);
    HN_PageShowLength(page, IDC_CAL_SIZEPOINTS, IDC_CAL_SIZEPOINTS_UNIT, Copy(page).cur.SizePoints);
}

void ShowLook(HWND page)
{
    HN_CalibShowLook(page, Copy(page).cur);
    HN_Page(page).Check(IDC_CAL_PLOTGRID, Copy(page).cur.PlotGrid != 0);
    SendDlgItemMessageA(page, IDC_CAL_TOOL, CB_SETCURSEL, WPARAM(Copy(page).cur.Tool - 1), 0);
}

void Init(HWND page)
{
    HN_SetOptionsLastPage(7);
    const Options* o = HN_SheetOptions();
    if (o)
        Copy(page).cur = o->ilcalib;
    Copy(page).side = Copy(page).cur.GetSide() ? 1 : 0;
    Copy(page).sides[Copy(page).side] = Copy(page).cur;
    Copy(page).sides[1 - Copy(page).side].Load(1 - Copy(page).side);
    Copy(page).hidden = false;
    SendDlgItemMessageA(page, IDC_CAL_PATH, EM_LIMITTEXT, Ilcalib::CalibFileSize - 1, 0);
    HN_CalibFillLists(page, Copy(page).side);
    ShowLook(page);
    Devices(page, true);
    ShowGeometry(page);
}

void SwitchSide(HWND page, int side)
{
    Copy(page).sides[Copy(page).side] = Copy(page).cur;
    Copy(page).side = side;
    Copy(page).cur = Copy(page).sides[side];
    ShowLook(page);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice())
        ReadInfo(page, *d, true);
    ShowGeometry(page);
    ShowTable(page);
    SelectDevice(page);
}

void DeviceChosen(HWND page)
{
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    const LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (sel < 0)
        return;
    Copy(page).cur.VCDcut = int32_t(SendMessageA(list, CB_GETITEMDATA, WPARAM(sel), 0));
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice())
        ReadInfo(page, *d, false);
    ShowTable(page);
    // The right table's origin lies at the device's far edge.
    if (Copy(page).side == 1 && Copy(page).infoKnown) {
        Copy(page).cur.OriginX = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::UNITS(Unit()), Copy(page).info.areaX);
        HN_PageShowLength(page, IDC_CAL_ORIGINX, IDC_CAL_ORIGINX_UNIT, Copy(page).cur.OriginX);
    }
    HN_Page(page).Changed();
}

void Commit(HWND page, int id)
{
    switch (id) {
    case IDC_CAL_LINEWIDTH: {
        BOOL ok = FALSE;
        const UINT v = GetDlgItemInt(page, id, &ok, FALSE);
        Copy(page).cur.LineWidth = ok ? int32_t(v) : 0;
        break;
    }
    case IDC_CAL_ORIGINX:
        Copy(page).cur.OriginX = HN_PageReadLength(page, id, 30);
        break;
    case IDC_CAL_ORIGINY:
        Copy(page).cur.OriginY = HN_PageReadLength(page, id, 30);
        break;
    case IDC_CAL_SIZEPOINTS:
        Copy(page).cur.SizePoints = HN_PageReadLength(page, id, 30);
        if (Copy(page).cur.SizePoints == 0.0f) {
            Copy(page).cur.SizePoints = DefaultSizePoints;
            HN_PageShowLength(page, id, IDC_CAL_SIZEPOINTS_UNIT, Copy(page).cur.SizePoints);
        }
        break;
    case IDC_CAL_SCALEX:
        Copy(page).cur.ScalingX = float(HN_PageNumber(page, id, 30));
        break;
    case IDC_CAL_SCALEY:
        Copy(page).cur.ScalingY = float(HN_PageNumber(page, id, 30));
        break;
    case IDC_CAL_PATH: {
        char t[Ilcalib::CalibFileSize] = {};
        GetDlgItemTextA(page, id, t, sizeof t);
        snprintf(Copy(page).cur.CalibFile, sizeof Copy(page).cur.CalibFile, "%s", t);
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
    if (!HN_CalibAskFile(page, int(sizeof path) - 1, path, sizeof path))
        return;
    snprintf(Copy(page).cur.CalibFile, sizeof Copy(page).cur.CalibFile, "%s", path);
    SetDlgItemTextA(page, IDC_CAL_PATH, Copy(page).cur.CalibFile);
    HN_Page(page).Changed();
}

void ManageSets(HWND page)
{
    const Options* o = HN_SheetOptions();
    MirrCalib calib{HMODULE(HN_ModuleInstance())};
    calib.SetFileName(Copy(page).cur.CalibFile);
    calib.LoadSet(Copy(page).cur.CalibScheme);
    calib.SetLayer(Copy(page).side);
    const tagFPOINT size{o ? float(o->x_size) : 0.0f, o ? float(o->y_size) : 0.0f};
    MirrCalDlgParams p{&calib, o ? o->BaseUnit : Unit(), 2, &size, nullptr};
    if (MirrCalManage(page, &p) != 1)
        return;
    snprintf(Copy(page).cur.CalibScheme, Ilcalib::CalibSchemeSize, "%.299s", calib.GetName());
    SetDlgItemTextA(page, IDC_CAL_SCHEME, Copy(page).cur.CalibScheme);
    HN_Page(page).Changed();
}

void Defaults(HWND page)
{
    HN_CalibLookDefaults(Copy(page).cur);
    Copy(page).cur.SetDefault(Copy(page).cur.PlotGrid, Copy(page).cur.PlotGrid);
    Copy(page).cur.SetDefault(Copy(page).cur.SizePoints, Copy(page).cur.SizePoints);
    ShowLook(page);
    if (SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_GETCURSEL, 0, 0) >= 0) {
        if (std::unique_ptr<HN_CutDevice> d = MakeDevice())
            ReadInfo(page, *d, false);
        Copy(page).cur.OriginX = Copy(page).cur.OriginY = 0.0f;
        Copy(page).cur.ScalingX = Copy(page).cur.ScalingY = 1.0f;
        ShowTable(page);
        SelectDevice(page);
        HN_Page(page).Changed();
    }
    ShowGeometry(page);
}

void Ok(HWND page)
{
    // An edit being typed in loses the focus and stores its value.
    SetFocus(GetDlgItem(page, IDC_DEFAULT));
    Copy(page).sides[Copy(page).side] = Copy(page).cur;
    Copy(page).cur.Save(Copy(page).side);
    Copy(page).sides[1 - Copy(page).side].Save(1 - Copy(page).side);
    // The session's copy of its own side follows, so that a later save of the whole options
    // writes the same values.
    if (Options* o = HN_SheetOptions()) {
        const int own = o->ilcalib.GetSide() ? 1 : 0;
        const int8_t side = o->ilcalib.side;
        o->ilcalib = Copy(page).sides[own];
        o->ilcalib.side = side;
    }
}

void Activated(HWND page)
{
    ShowLook(page);
    ShowGeometry(page);
    SetDlgItemTextA(page, IDC_CAL_ORIGINX_UNIT, MTH_Units::GetShortName(MTH_Units::UNITS(Unit())));
    Devices(page, false);
}

// Apply runs the page's own OK.
void Apply(HWND page, Options&)
{
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

}  // namespace

INT_PTR CALLBACK CalibOptionsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(page);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == EN_KILLFOCUS) {
            Commit(page, id);
            return TRUE;
        }
        if (id == IDC_CAL_SIDE) {
            if (code == CBN_DBLCLK)
                Ok(page);
            if (code == CBN_SELCHANGE) {
                const LRESULT sel = SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0);
                if (sel == 0 || sel == 1)
                    SwitchSide(page, int(sel));
            }
            return TRUE;
        }
        if (id == IDC_CAL_TOOL && code == CBN_SELCHANGE) {
            Copy(page).cur.Tool = int32_t(SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0)) + 1;
            HN_Page(page).Changed();
            return TRUE;
        }
        if (id == IDC_CAL_VCD && code == CBN_SELCHANGE) {
            DeviceChosen(page);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id >= IDC_CAL_POINT0 && id <= IDC_CAL_POINT0 + 4) {
            for (int i = 0; i < 5; ++i)
                if (HN_Page(page).Checked(IDC_CAL_POINT0 + i))
                    Copy(page).cur.TypPoints = i;
            HN_Page(page).Changed();
            return TRUE;
        }
        switch (id) {
        case IDOK:
            Ok(page);
            return TRUE;
        case IDC_CAL_GRID:
            Copy(page).cur.Cross = HN_Page(page).Checked(id) ? 1 : 0;
            HN_Page(page).Changed();
            return TRUE;
        case IDC_CAL_PLOTGRID:
            Copy(page).cur.PlotGrid = HN_Page(page).Checked(id) ? 1 : 0;
            HN_Page(page).Changed();
            return TRUE;
        case IDC_CAL_BROWSE:
            Browse(page);
            return TRUE;
        case IDC_CAL_SET:
            ManageSets(page);
            return TRUE;
        case IDC_DEFAULT:
            Defaults(page);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_NOTIFY:
        return HN_PageNotify(page, lParam, Activated, Apply);
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK SelectVcdDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int IDC_SELVCD_LIST = 1009;
    switch (msg) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, IDC_SELVCD_LIST);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        if (HN_CutDevice* d = reinterpret_cast<HN_CutDevice*>(lParam)) {
            for (const HN_VCDEntry& e : d->GetAllVCD()) {
                char t[128];
                snprintf(t, sizeof t, "%s", e.name.c_str());
                const LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(t));
                if (i >= 0)
                    SendMessageA(list, LB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
            }
        }
        // Without a device there is nothing to choose.
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            HWND list = GetDlgItem(dialog, IDC_SELVCD_LIST);
            const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
            EndDialog(dialog, sel == LB_ERR ? 0 : SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

int CompareIntDescending(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x == y ? 0 : x < y ? 1 : -1;
}

std::unique_ptr<HN_CutDevice> HN_CalibMakeDevice(int unit)
{
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(unit);
    if (d)
        d->SetLanguage(g_Language.GetLanguage());
    return d;
}

void HN_CalibShowControls(HWND page, bool devices)
{
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ShowWindow(c, (GetDlgCtrlID(c) == IDC_CAL_NOVCD) != devices ? SW_SHOW : SW_HIDE);
}

bool HN_CalibFillDevices(HWND page, const std::vector<HN_VCDEntry>& all)
{
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    if (all.empty())
        return false;
    for (const HN_VCDEntry& e : all) {
        char t[128];
        snprintf(t, sizeof t, "%s", e.name.c_str());
        const LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, LPARAM(t));
        if (i >= 0)
            SendMessageA(list, CB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
    }
    return true;
}

void HN_CalibSelectDevice(HWND page, int32_t vcd)
{
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    LRESULT line = n > 0 ? 0 : -1;
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0) == vcd) {
            line = i;
            break;
        }
    SendMessageA(list, CB_SETCURSEL, WPARAM(line), 0);
}

void HN_CalibShowTable(HWND page, const HN_VCDInfo* info, int unit)
{
    char t[160];
    if (info) {
        const char* u = MTH_Units::GetShortName(MTH_Units::UNITS(unit));
        snprintf(t, sizeof t, "%.2f %s x %.2f %s", double(info->areaX), u, double(info->areaY), u);
    } else {
        snprintf(t, sizeof t, "%28s", "");
    }
    SetDlgItemTextA(page, IDC_CAL_TABLE, t);
}

void HN_CalibShowNumber(HWND page, int id, float value)
{
    char t[64];
    snprintf(t, sizeof t, "%.2f", double(value));
    SetDlgItemTextA(page, id, t);
}

void HN_CalibShowLook(HWND page, const Ilcalib& w)
{
    SetDlgItemTextA(page, IDC_CAL_SCHEME, w.CalibScheme);
    SetDlgItemTextA(page, IDC_CAL_PATH, w.CalibFile);
    for (int i = 0; i < 5; ++i)
        CheckDlgButton(page, IDC_CAL_POINT0 + i, i == w.TypPoints ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(page, IDC_CAL_LINEWIDTH, UINT(w.LineWidth), FALSE);
    CheckDlgButton(page, IDC_CAL_GRID, w.Cross != 0 ? BST_CHECKED : BST_UNCHECKED);
}

void HN_CalibShowGeometry(HWND page, const Ilcalib& w, bool unitLabels)
{
    HN_PageShowLength(page, IDC_CAL_ORIGINX, unitLabels ? IDC_CAL_ORIGINX_UNIT : 0, w.OriginX);
    HN_PageShowLength(page, IDC_CAL_ORIGINY, unitLabels ? IDC_CAL_ORIGINY_UNIT : 0, w.OriginY);
    HN_CalibShowNumber(page, IDC_CAL_SCALEX, w.ScalingX);
    HN_CalibShowNumber(page, IDC_CAL_SCALEY, w.ScalingY);
}

void HN_CalibFillLists(HWND page, int side)
{
    char text[128], format[64];
    HN_String(2721, "TOOL", format, sizeof format);
    for (int i = 1; i <= 8; ++i) {
        snprintf(text, sizeof text, "%s %d", format, i);
        SendDlgItemMessageA(page, IDC_CAL_TOOL, CB_ADDSTRING, 0, LPARAM(text));
    }
    SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_ADDSTRING, 0, LPARAM(HN_String(2715, "Left (Single)", text, sizeof text)));
    SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_ADDSTRING, 0, LPARAM(HN_String(2716, "Right", text, sizeof text)));
    SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_SETCURSEL, WPARAM(side), 0);
}

bool HN_CalibAskFile(HWND page, int maxRead, char* path, size_t size)
{
    char filter[256];
    HN_String(2717, "MIRROR Calibration Files (*.BIN)|*.bin|All files (*.*)|*.*||", filter, sizeof filter);
    const int room = int(size) < maxRead + 1 ? int(size) : maxRead + 1;
    GetDlgItemTextA(page, IDC_CAL_PATH, path, room);
    return HN_PageFileDialog(page, false, filter, path, size, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, "c:\\",
                             "SV_Calib.bin", false);
}

void HN_CalibLookDefaults(Ilcalib& w)
{
    w.SetDefault(w.VCDcut, w.VCDcut);
    w.SetDefault(w.CalibScheme, sizeof w.CalibScheme, w.CalibScheme);
    w.SetDefault(w.CalibFile, sizeof w.CalibFile, w.CalibFile);
    w.SetDefault(w.TypPoints, w.TypPoints);
    w.SetDefault(w.LineWidth, w.LineWidth);
    w.SetDefault(w.Cross, w.Cross);
    w.SetDefault(w.Tool, w.Tool);
}
