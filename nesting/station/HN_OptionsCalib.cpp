// The Calibration page of the nesting options: the calibration options of both table sides (the
// device and tool of the calibration run, the marks on the projector, the calibration file and
// set, the origin and scale). The page edits one side at a time and writes both.
#include "HN_CutDevice.h"
#include "HN_Module.h"
#include "HN_NestOptionsSheet.h"
#include "HN_NestSession.h"
#include "HN_Options.h"
#include "MirrCalDlg.h"
#include "MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The five point type buttons need consecutive ids, because the page computes a button's id as
// IDC_CAL_POINT0 plus TypPoints.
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

// The side being edited and one copy per side (0 left, 1 right).
Ilcalib g_cur;
// While a side is being edited, g_cur holds its current values and its entry here may lag behind;
// SwitchSide and Ok copy g_cur back.
Ilcalib g_sides[2];
int g_side = 0;
bool g_hidden = false;
// The table size of the device, in the display unit, when known.
bool g_infoKnown = false;
// Holds values of the current device just while g_infoKnown is true.
HN_VCDInfo g_info;

int Unit() { return HN_OptionsBaseUnit(); }

// Makes a new interface object for each use, working in the sheet's base unit and with the
// language set before the caller gets it. The result is null when no device can be made, so
// callers test it before use.
std::unique_ptr<HN_CutDevice> MakeDevice()
{
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(Unit());
    if (d)
        d->SetLanguage(g_Language.GetLanguage());
    return d;
}

void ShowAllControls(HWND page, bool devices)
{
    // The test compares two truth values: with devices the "no device" control is hidden and the
    // others are shown, without devices it is the other way round.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        ShowWindow(c, (GetDlgCtrlID(c) == IDC_CAL_NOVCD) != devices ? SW_SHOW : SW_HIDE);
    g_hidden = !devices;
}

void ShowTable(HWND page)
{
    char t[128];
    if (g_infoKnown) {
        const char* u = MTH_Units::GetShortName(MTH_Units::UNITS(Unit()));
        snprintf(t, sizeof t, "%.2f %s x %.2f %s", double(g_info.areaX), u, double(g_info.areaY), u);
    } else {
        snprintf(t, sizeof t, "%28s", "");
    }
    SetDlgItemTextA(page, IDC_CAL_TABLE, t);
}

void SelectDevice(HWND page)
{
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
    // Starts from the first line, or from -1 for an empty list, which clears the selection. If
    // VCDcut is not in the list, the first line is displayed while g_cur keeps its number.
    LRESULT line = n > 0 ? 0 : -1;
    for (LRESULT i = 0; i < n; ++i)
        if (SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0) == g_cur.VCDcut)
            line = i;
    SendMessageA(list, CB_SETCURSEL, WPARAM(line), 0);
}

// The information of the device VCD cut; when there is none and `ask`, the interface's error
// text and the choice of another device.
void ReadInfo(HWND page, HN_CutDevice& d, bool ask)
{
    g_infoKnown = false;
    // Numbers of 0 and below stand for no device, so the table size stays unknown and nobody is
    // asked.
    if (g_cur.VCDcut <= 0)
        return;
    g_infoKnown = d.GetInfoVCD(g_cur.VCDcut, Unit(), g_info);
    if (g_infoKnown || !ask)
        return;
    // Fetched right after the failed call, before the selection dialog uses the same device object
    // again.
    const std::string error = d.GetErrorText();
    char caption[128];
    HN_String(2709, "Sarvel Nesting", caption, sizeof caption);
    YrnMessageBox(page, error.c_str(), caption, MB_ICONINFORMATION, HN_ModuleInstance(), page,
                  YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    // The dialog returns the chosen device number, 0 when nothing was chosen and a negative value
    // when it could not be opened, so just a positive result replaces VCDcut. The second read does
    // not ask again, which limits the user to one dialog per call.
    const INT_PTR chosen = LangDialogBoxParam("HOTSEL_VCD", page, sv::GuardedDlgProc<SelectVcdDlgProc>, LPARAM(&d));
    if (chosen > 0) {
        g_cur.VCDcut = int32_t(chosen);
        g_infoKnown = d.GetInfoVCD(g_cur.VCDcut, Unit(), g_info);
        SelectDevice(page);
        HN_PageChanged(page);
    }
}

// The device list and the table size; false when the interface lists no device.
bool Devices(HWND page, bool opening)
{
    std::unique_ptr<HN_CutDevice> d = MakeDevice();
    const std::vector<HN_VCDEntry> all = d ? d->GetAllVCD() : std::vector<HN_VCDEntry>();
    if (d)
        d->SetWMode(0);
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // An empty list covers both cases, no device object and no defined device. Past this point d
    // cannot be null, because the entries came from it, and ReadInfo below can take it by
    // reference.
    if (all.empty()) {
        ShowAllControls(page, false);
        return false;
    }
    if (g_hidden)
        ShowAllControls(page, true);
    for (const HN_VCDEntry& e : all) {
        char t[128];
        snprintf(t, sizeof t, "%s", e.name.c_str());
        const LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, LPARAM(t));
        if (i >= 0)
            SendMessageA(list, CB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
    }
    SelectDevice(page);
    // A missing device record opens the selection dialog while the page is being set up, but not
    // when the page is merely shown again.
    ReadInfo(page, *d, opening);
    ShowTable(page);
    return true;
}

void ShowNumber(HWND page, int id, float v)
{
    char t[64];
    snprintf(t, sizeof t, "%.2f", double(v));
    SetDlgItemTextA(page, id, t);
}

void ShowGeometry(HWND page)
{
    HN_PageShowLength(page, IDC_CAL_ORIGINX, IDC_CAL_ORIGINX_UNIT, g_cur.OriginX);
    HN_PageShowLength(page, IDC_CAL_ORIGINY, IDC_CAL_ORIGINY_UNIT, g_cur.OriginY);
    HN_PageShowLength(page, IDC_CAL_SIZEPOINTS, IDC_CAL_SIZEPOINTS_UNIT, g_cur.SizePoints);
    ShowNumber(page, IDC_CAL_SCALEX, g_cur.ScalingX);
    ShowNumber(page, IDC_CAL_SCALEY, g_cur.ScalingY);
}

void ShowLook(HWND page)
{
    SetDlgItemTextA(page, IDC_CAL_SCHEME, g_cur.CalibScheme);
    SetDlgItemTextA(page, IDC_CAL_PATH, g_cur.CalibFile);
    for (int i = 0; i < 5; ++i)
        HN_PageCheck(page, IDC_CAL_POINT0 + i, i == g_cur.TypPoints);
    SetDlgItemInt(page, IDC_CAL_LINEWIDTH, UINT(g_cur.LineWidth), FALSE);
    HN_PageCheck(page, IDC_CAL_GRID, g_cur.Cross != 0);
    HN_PageCheck(page, IDC_CAL_PLOTGRID, g_cur.PlotGrid != 0);
    SendDlgItemMessageA(page, IDC_CAL_TOOL, CB_SETCURSEL, WPARAM(g_cur.Tool - 1), 0);
}

void Init(HWND page)
{
    HN_SetOptionsLastPage(7);
    const Options* o = HN_SheetOptions();
    if (o)
        g_cur = o->ilcalib;
    // The session's options hold one side, and the other is loaded separately. If the session
    // works on the right side, g_side becomes 1, g_sides[1] takes the session's values and
    // g_sides[0] is loaded as side 0.
    g_side = g_cur.GetSide() ? 1 : 0;
    g_sides[g_side] = g_cur;
    g_sides[1 - g_side].Load(1 - g_side);
    g_hidden = false;
    // Leaves room for the terminating null in CalibFile.
    SendDlgItemMessageA(page, IDC_CAL_PATH, EM_LIMITTEXT, Ilcalib::CalibFileSize - 1, 0);
    char text[64], format[32];
    HN_String(2721, "TOOL", format, sizeof format);
    for (int i = 1; i <= 8; ++i) {
        snprintf(text, sizeof text, "%s %d", format, i);
        SendDlgItemMessageA(page, IDC_CAL_TOOL, CB_ADDSTRING, 0, LPARAM(text));
    }
    // Left is added before right so that the line number can serve directly as the side number in
    // SwitchSide.
    SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_ADDSTRING, 0, LPARAM(HN_String(2715, "Left (Single)", text, sizeof text)));
    SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_ADDSTRING, 0, LPARAM(HN_String(2716, "Right", text, sizeof text)));
    SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_SETCURSEL, WPARAM(g_side), 0);
    ShowLook(page);
    Devices(page, true);
    ShowGeometry(page);
}

void SwitchSide(HWND page, int side)
{
    // The edited values have to be stored before g_side changes, or they would land on the other
    // side. Going from left to right puts g_cur into g_sides[0] and then loads g_sides[1].
    g_sides[g_side] = g_cur;
    g_side = side;
    g_cur = g_sides[side];
    ShowLook(page);
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice())
        ReadInfo(page, *d, true);
    // The size and the device selection are refreshed after ReadInfo, since the user may have
    // picked another device there.
    ShowGeometry(page);
    ShowTable(page);
    SelectDevice(page);
}

void DeviceChosen(HWND page)
{
    HWND list = GetDlgItem(page, IDC_CAL_VCD);
    const LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when no line is selected, and the device then stays as
    // it is.
    if (sel < 0)
        return;
    g_cur.VCDcut = int32_t(SendMessageA(list, CB_GETITEMDATA, WPARAM(sel), 0));
    if (std::unique_ptr<HN_CutDevice> d = MakeDevice())
        ReadInfo(page, *d, false);
    ShowTable(page);
    // The right table's origin lies at the device's far edge.
    if (g_side == 1 && g_infoKnown) {
        // The area comes in the display unit while the origin is kept in mils. A width of 2540 mm,
        // for example, becomes 2540 / 25.4 * 1000 = 100000 mils.
        g_cur.OriginX = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::UNITS(Unit()), g_info.areaX);
        HN_PageShowLength(page, IDC_CAL_ORIGINX, IDC_CAL_ORIGINX_UNIT, g_cur.OriginX);
    }
    HN_PageChanged(page);
}

// Takes over the text of an edit field when it loses the focus. Ids of other controls leave
// through the default branch, so they do not reach the change check at the end.
void Commit(HWND page, int id)
{
    switch (id) {
    case IDC_CAL_LINEWIDTH: {
        BOOL ok = FALSE;
        const UINT v = GetDlgItemInt(page, id, &ok, FALSE);
        // Text that is not an unsigned number gives a line width of 0.
        g_cur.LineWidth = ok ? int32_t(v) : 0;
        break;
    }
    case IDC_CAL_ORIGINX:
        g_cur.OriginX = HN_PageReadLength(page, id, 30);
        break;
    case IDC_CAL_ORIGINY:
        g_cur.OriginY = HN_PageReadLength(page, id, 30);
        break;
    case IDC_CAL_SIZEPOINTS:
        g_cur.SizePoints = HN_PageReadLength(page, id, 30);
        // A point size of 0 is not accepted: the default replaces it and is written back, so that
        // the field shows the value actually stored.
        if (g_cur.SizePoints == 0.0f) {
            g_cur.SizePoints = DefaultSizePoints;
            HN_PageShowLength(page, id, IDC_CAL_SIZEPOINTS_UNIT, g_cur.SizePoints);
        }
        break;
    case IDC_CAL_SCALEX:
        g_cur.ScalingX = float(HN_PageNumber(page, id, 30));
        break;
    case IDC_CAL_SCALEY:
        g_cur.ScalingY = float(HN_PageNumber(page, id, 30));
        break;
    case IDC_CAL_PATH: {
        char t[Ilcalib::CalibFileSize] = {};
        GetDlgItemTextA(page, id, t, sizeof t);
        snprintf(g_cur.CalibFile, sizeof g_cur.CalibFile, "%s", t);
        break;
    }
    default:
        return;
    }
    HN_PageFieldLeft(page, id);
}

void Browse(HWND page)
{
    char filter[256];
    HN_String(2717, "MIRROR Calibration Files (*.BIN)|*.bin|All files (*.*)|*.*||", filter, sizeof filter);
    char path[280] = {};
    GetDlgItemTextA(page, IDC_CAL_PATH, path, sizeof path);
    if (!HN_PageFileDialog(page, false, filter, path, sizeof path, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, "c:\\",
                           "SV_Calib.bin", false))
        return;
    // snprintf cuts a path that is longer than CalibFile and still terminates it.
    snprintf(g_cur.CalibFile, sizeof g_cur.CalibFile, "%s", path);
    SetDlgItemTextA(page, IDC_CAL_PATH, g_cur.CalibFile);
    HN_PageChanged(page);
}

void ManageSets(HWND page)
{
    const Options* o = HN_SheetOptions();
    MirrCalib calib{HMODULE(HN_ModuleInstance())};
    calib.SetFileName(g_cur.CalibFile);
    calib.LoadSet(g_cur.CalibScheme);
    calib.SetLayer(g_side);
    // Without options the size passed on is 0 by 0. The parameter record holds the addresses of
    // calib and size, so both locals have to live until MirrCalManage returns.
    const tagFPOINT size{o ? float(o->x_size) : 0.0f, o ? float(o->y_size) : 0.0f};
    MirrCalDlgParams p{&calib, o ? o->BaseUnit : Unit(), 2, &size, nullptr};
    // With any result other than 1 the set name stays as it was and the page is not marked as
    // changed.
    if (MirrCalManage(page, &p) != 1)
        return;
    snprintf(g_cur.CalibScheme, Ilcalib::CalibSchemeSize, "%.299s", calib.GetName());
    SetDlgItemTextA(page, IDC_CAL_SCHEME, g_cur.CalibScheme);
    HN_PageChanged(page);
}

void Defaults(HWND page)
{
    // Works on g_cur alone, so the side not being edited keeps its values.
    g_cur.SetDefault(g_cur.VCDcut, g_cur.VCDcut);
    g_cur.SetDefault(g_cur.CalibScheme, sizeof g_cur.CalibScheme, g_cur.CalibScheme);
    g_cur.SetDefault(g_cur.CalibFile, sizeof g_cur.CalibFile, g_cur.CalibFile);
    g_cur.SetDefault(g_cur.TypPoints, g_cur.TypPoints);
    g_cur.SetDefault(g_cur.LineWidth, g_cur.LineWidth);
    g_cur.SetDefault(g_cur.Cross, g_cur.Cross);
    g_cur.SetDefault(g_cur.PlotGrid, g_cur.PlotGrid);
    g_cur.SetDefault(g_cur.Tool, g_cur.Tool);
    g_cur.SetDefault(g_cur.SizePoints, g_cur.SizePoints);
    ShowLook(page);
    // A negative result means that no side is selected; origin and scale then keep their values.
    // Otherwise the origin goes to 0 and both scales to 1.
    if (SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_GETCURSEL, 0, 0) >= 0) {
        if (std::unique_ptr<HN_CutDevice> d = MakeDevice())
            ReadInfo(page, *d, false);
        g_cur.OriginX = g_cur.OriginY = 0.0f;
        g_cur.ScalingX = g_cur.ScalingY = 1.0f;
        ShowTable(page);
        SelectDevice(page);
        HN_PageChanged(page);
    }
    // Needed on both paths, since the point size was reset above in either case.
    ShowGeometry(page);
}

void Ok(HWND page)
{
    // An edit being typed in loses the focus and stores its value.
    SetFocus(GetDlgItem(page, IDC_DEFAULT));
    // Has to follow the focus change: the edit's EN_KILLFOCUS is handled before SetFocus returns,
    // so Commit has already put the last typed value into g_cur.
    g_sides[g_side] = g_cur;
    g_cur.Save(g_side);
    g_sides[1 - g_side].Save(1 - g_side);
    // The session's copy of its own side follows, so that a later save of the whole options
    // writes the same values.
    if (Options* o = HN_SheetOptions()) {
        const int own = o->ilcalib.GetSide() ? 1 : 0;
        // Assigning the whole record would also overwrite the side member, so its value is kept
        // aside and put back.
        const int8_t side = o->ilcalib.side;
        o->ilcalib = g_sides[own];
        o->ilcalib.side = side;
    }
}

void Activated(HWND page)
{
    // The base unit belongs to the whole sheet and may differ from when this page was last shown,
    // so the lengths, the unit and the table size are all shown anew.
    ShowLook(page);
    ShowGeometry(page);
    SetDlgItemTextA(page, IDC_CAL_ORIGINX_UNIT, MTH_Units::GetShortName(MTH_Units::UNITS(Unit())));
    Devices(page, false);
}

// Apply runs the page's own OK.
void Apply(HWND page, Options&)
{
    // The message is sent, not posted, so Ok has finished saving when this returns. The options
    // argument is not needed, because Ok fetches the options itself.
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
        // Checked before the ids, so that a loss of focus in any edit field goes to Commit.
        if (code == EN_KILLFOCUS) {
            Commit(page, id);
            return TRUE;
        }
        if (id == IDC_CAL_SIDE) {
            if (code == CBN_DBLCLK)
                Ok(page);
            if (code == CBN_SELCHANGE) {
                const LRESULT sel = SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0);
                // Lets through just the two valid indexes of g_sides; CB_ERR is negative and is
                // dropped.
                if (sel == 0 || sel == 1)
                    SwitchSide(page, int(sel));
            }
            return TRUE;
        }
        if (id == IDC_CAL_TOOL && code == CBN_SELCHANGE) {
            g_cur.Tool = int32_t(SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0)) + 1;
            HN_PageChanged(page);
            return TRUE;
        }
        if (id == IDC_CAL_VCD && code == CBN_SELCHANGE) {
            DeviceChosen(page);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id >= IDC_CAL_POINT0 && id <= IDC_CAL_POINT0 + 4) {
            // Reads the state of all five buttons, so TypPoints follows the button that is
            // checked, not the id that sent the message.
            for (int i = 0; i < 5; ++i)
                if (HN_PageChecked(page, IDC_CAL_POINT0 + i))
                    g_cur.TypPoints = i;
            HN_PageChanged(page);
            return TRUE;
        }
        switch (id) {
        case IDOK:
            Ok(page);
            return TRUE;
        case IDC_CAL_GRID:
            g_cur.Cross = HN_PageChecked(page, id) ? 1 : 0;
            HN_PageChanged(page);
            return TRUE;
        case IDC_CAL_PLOTGRID:
            g_cur.PlotGrid = HN_PageChecked(page, id) ? 1 : 0;
            HN_PageChanged(page);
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

// Lets the user pick one device from the interface passed in lParam and ends with its number.
// Cancelling, an empty list and a missing selection all end with 0, which ReadInfo takes as no
// choice.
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
            // Ending the dialog while it is still being initialised closes it before it appears.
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
    // Compares instead of subtracting, since a difference could overflow for values far apart. For
    // 3 and 7 the result is 1, which places 7 first.
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x == y ? 0 : x < y ? 1 : -1;
}
