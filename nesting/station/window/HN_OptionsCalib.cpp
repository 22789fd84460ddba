// The Calibration page of both stations' options (see HN_OptionsCalib.h), and the nesting
// station's description of it.
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/window/HN_OptionsCalib.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/MirrCalDlg.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/OnScreen.h"
#include "common/OwnedDialog.h"
#include "common/WinProc.h"
#include "common/MTH_Units.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// Put in by Commit when the size field reads as zero, so a working copy never keeps a zero size
// from that field.
const float DefaultSizePoints = 393.70078f;

int Unit() { return HN_OptionsBaseUnit(); }

// The cutting interface for the page's calls, in the station's language; null without one.
std::unique_ptr<HN_CutDevice> MakeDevice()
{
    // Each caller gets a device of its own, released when its unique_ptr goes out of scope; none
    // is kept between two steps of the page.
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(Unit());
    if (d)
        d->SetLanguage(g_Language.GetLanguage());
    return d;
}

// Two decimals, so a scale of 1 appears as 1.00.
void ShowNumber(HWND page, int id, float value)
{
    char t[64];
    snprintf(t, sizeof t, "%.2f", double(value));
    SetDlgItemTextA(page, id, t);
}

// One page's steps over its station's description and working copies.
class CalibPage {
public:
    // Lives for one call only. Everything that must survive until the next message is in the
    // HN_CalibCopy, which this object refers to and does not own.
    CalibPage(const HN_CalibStation& station, HN_CalibCopy& copy, HWND page) : st_(station), page_(page), c_(copy) {}

    void Init()
    {
        st_.opened();
        // The session's values become the working copy; without a session the copy keeps what it
        // already held.
        if (const Ilcalib* own = st_.session())
            c_.cur = *own;
        // Reduced to 0 or 1 because it indexes sides, and 1 - side must name the other entry.
        c_.side = c_.cur.GetSide() ? 1 : 0;
        c_.sides[c_.side] = c_.cur;
        // The other side as the registry holds it (its defaults where it holds nothing).
        c_.sides[1 - c_.side] = Ilcalib();
        c_.sides[1 - c_.side].Load(1 - c_.side);
        c_.hidden = false;
        // One less than the buffer, which leaves room for the terminating zero.
        SendDlgItemMessageA(page_, IDC_CAL_PATH, EM_LIMITTEXT, Ilcalib::CalibFileSize - 1, 0);
        FillLists();
        ShowLook();
        // The opening call may ask for another device when the stored one gives no information;
        // later activations do not ask.
        Devices(true);
        ShowGeometry();
    }

    void Activated()
    {
        ShowLook();
        ShowGeometry();
        Devices(false);
    }

    void Save()
    {
        // A field being typed in loses the focus and stores its value.
        SetFocus(GetDlgItem(page_, IDC_DEFAULT));
        // Must follow the focus change, as Commit may still have altered cur. Until this copy is
        // made, the entry in sides is older than what the page shows.
        c_.sides[c_.side] = c_.cur;
        c_.cur.Save(c_.side);
        c_.sides[1 - c_.side].Save(1 - c_.side);
        // Called last, when sides holds the final values of both sides; a station may leave it
        // out.
        if (st_.saved)
            st_.saved(c_);
    }

    // Lost focus is handled first for any control, then the lists by their own notification codes,
    // and after that only button clicks. TRUE means handled.
    INT_PTR Command(int id, int code)
    {
        if (code == EN_KILLFOCUS) {
            Commit(id);
            return TRUE;
        }
        switch (id) {
        case IDC_CAL_SIDE:
            // Tested before the selection change, so a station's save code takes precedence over
            // switching sides.
            if (code == int(st_.sideSaveCode)) {
                Save();
            } else if (code == CBN_SELCHANGE) {
                const LRESULT sel = SendDlgItemMessageA(page_, id, CB_GETCURSEL, 0, 0);
                if (sel == 0 || sel == 1)
                    SwitchSide(int(sel));
            }
            return TRUE;
        case IDC_CAL_TOOL:
            if (code == CBN_SELCHANGE) {
                // The list counts from 0 and tools from 1: the line with index 2 stores tool 3,
                // and ShowLook subtracts the 1 again.
                c_.cur.Tool = int32_t(SendDlgItemMessageA(page_, id, CB_GETCURSEL, 0, 0)) + 1;
                HN_Page(page_).Changed();
            }
            return TRUE;
        case IDC_CAL_VCD:
            if (code == CBN_SELCHANGE)
                DeviceChosen();
            return TRUE;
        default:
            break;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id >= IDC_CAL_POINT0 && id <= IDC_CAL_POINT0 + 4) {
            // The page's state decides, not the clicked id; TypPoints becomes the index of the
            // checked button, 1032 giving 2.
            for (int i = 0; i < 5; ++i)
                if (HN_Page(page_).Checked(IDC_CAL_POINT0 + i))
                    c_.cur.TypPoints = i;
            HN_Page(page_).Changed();
            return TRUE;
        }
        switch (id) {
        // Also the way Apply reaches Save, through the message NestApply sends.
        case IDOK:
            Save();
            return TRUE;
        case IDC_CAL_GRID:
            c_.cur.Cross = HN_Page(page_).Checked(id) ? 1 : 0;
            HN_Page(page_).Changed();
            return TRUE;
        case IDC_CAL_PLOTGRID:
            c_.cur.PlotGrid = HN_Page(page_).Checked(id) ? 1 : 0;
            HN_Page(page_).Changed();
            return TRUE;
        case IDC_CAL_BROWSE:
            Browse();
            return TRUE;
        case IDC_CAL_SET:
            ManageSets();
            return TRUE;
        case IDC_DEFAULT:
            Defaults();
            return TRUE;
        default:
            return FALSE;
        }
    }

private:
    // Every control but the no-device text, or that text alone.
    void ShowControls(bool devices)
    {
        // The comparison works as an exclusive or. With devices true the text gives true != true
        // and is hidden while other controls give false != true and are shown; with devices false
        // both turn round.
        for (HWND c = GetWindow(page_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            ShowWindow(c, (GetDlgCtrlID(c) == IDC_CAL_NOVCD) != devices ? SW_SHOW : SW_HIDE);
        c_.hidden = !devices;
    }

    // The plotting area beside "Cutter Table:" in the display unit, blank when not known.
    void ShowTable()
    {
        char t[160];
        if (c_.infoKnown) {
            const char* u = MTH_Units::GetShortName(MTH_Units::UNITS(Unit()));
            // The areas were read in the display unit already, so nothing is converted here: 100
            // by 50 in mm would read 100.00 mm x 50.00 mm.
            snprintf(t, sizeof t, "%.2f %s x %.2f %s", double(c_.info.areaX), u, double(c_.info.areaY), u);
        } else {
            snprintf(t, sizeof t, "%28s", "");
        }
        SetDlgItemTextA(page_, IDC_CAL_TABLE, t);
    }

    // Selects the line of the working device, the first line when none has it.
    void SelectDevice()
    {
        HWND list = GetDlgItem(page_, IDC_CAL_VCD);
        const LRESULT n = SendMessageA(list, CB_GETCOUNT, 0, 0);
        // With an empty list the line stays -1, which makes CB_SETCURSEL clear the selection.
        LRESULT line = n > 0 ? 0 : -1;
        for (LRESULT i = 0; i < n; ++i)
            if (SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0) == c_.cur.VCDcut) {
                line = i;
                break;
            }
        SendMessageA(list, CB_SETCURSEL, WPARAM(line), 0);
    }

    // The information of the device "VCD cut"; when there is none and `ask` (and the station
    // asks), the interface's error text and the choice of another device.
    void ReadInfo(HN_CutDevice* d, bool ask)
    {
        // Cleared first, so that each early return leaves the area marked unknown and ShowTable
        // does not print the numbers of an earlier device.
        c_.infoKnown = false;
        if (!d || c_.cur.VCDcut <= 0)
            return;
        c_.infoKnown = d->GetInfoVCD(c_.cur.VCDcut, Unit(), c_.info);
        // Nothing is asked when the information was found, when the caller declined, or when the
        // station does not ask.
        if (c_.infoKnown || !ask || !st_.askDevice)
            return;
        const std::string error = d->GetErrorText();
        const std::string caption = HN_String(st_.captionId, st_.caption);
        YrnMessageBox(page_, error.c_str(), caption.c_str(), MB_ICONINFORMATION, HN_ModuleInstance(), page_,
                      YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
        // The dialog borrows the device. That holds because the call is modal and the caller's
        // unique_ptr outlives it.
        const INT_PTR chosen = LangDialogBoxParam("HOTSEL_VCD", page_,
                                                  sv::OnScreenDlgProc<SelectVcdDlgProc>, LPARAM(d));
        // Cancel and an empty choice give 0 and a dialog that could not be opened gives -1; in
        // these cases the old device number stays.
        if (chosen > 0) {
            c_.cur.VCDcut = int32_t(chosen);
            // Read again for the new number, since info still belongs to the failed attempt. A
            // second failure is not asked about; the area then stays unknown.
            c_.infoKnown = d->GetInfoVCD(c_.cur.VCDcut, Unit(), c_.info);
            SelectDevice();
            HN_Page(page_).Changed();
        }
    }

    // The device list and the plotting area, or the no-device text alone.
    void Devices(bool opening)
    {
        std::unique_ptr<HN_CutDevice> d = MakeDevice();
        const std::vector<HN_VCDEntry> all = d ? d->GetAllVCD() : std::vector<HN_VCDEntry>();
        if (d)
            d->SetWMode(0);
        HWND list = GetDlgItem(page_, IDC_CAL_VCD);
        SendMessageA(list, CB_RESETCONTENT, 0, 0);
        // Covers both a missing cutting interface and one that lists no devices.
        if (all.empty()) {
            ShowControls(false);
            return;
        }
        for (const HN_VCDEntry& e : all) {
            char t[128];
            snprintf(t, sizeof t, "%s", e.name.c_str());
            // A sorted list may insert the text anywhere, so the device number is attached to the
            // index returned, not to the loop's position. SelectDevice and DeviceChosen rely on
            // this number.
            const LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, LPARAM(t));
            if (i >= 0)
                SendMessageA(list, CB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
        }
        if (c_.hidden)
            ShowControls(true);
        // The stored device is selected before ReadInfo, which may replace it and select again;
        // the area is shown last, from what ReadInfo left behind.
        SelectDevice();
        ReadInfo(d.get(), opening);
        ShowTable();
    }

    // The tools 1 to 8 and the two sides, the working side selected.
    void FillLists()
    {
        const std::string format = HN_String(2721, "TOOL");
        for (int i = 1; i <= 8; ++i) {
            // With the fallback text the third line reads TOOL 3.
            const std::string text = format + " " + std::to_string(i);
            SendDlgItemMessageA(page_, IDC_CAL_TOOL, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        }
        SendDlgItemMessageA(page_, IDC_CAL_SIDE, CB_ADDSTRING, 0, LPARAM(HN_String(2715, "Left (Single)").c_str()));
        SendDlgItemMessageA(page_, IDC_CAL_SIDE, CB_ADDSTRING, 0, LPARAM(HN_String(2716, "Right").c_str()));
        // Works because the lines were added in side order: index 0 is left and index 1 is right,
        // the same numbers that index sides.
        SendDlgItemMessageA(page_, IDC_CAL_SIDE, CB_SETCURSEL, WPARAM(c_.side), 0);
    }

    // Calibration set, file, point type, line width, grid and tool.
    void ShowLook()
    {
        const Ilcalib& w = c_.cur;
        SetDlgItemTextA(page_, IDC_CAL_SCHEME, w.CalibScheme);
        SetDlgItemTextA(page_, IDC_CAL_PATH, w.CalibFile);
        for (int i = 0; i < 5; ++i)
            CheckDlgButton(page_, IDC_CAL_POINT0 + i, i == w.TypPoints ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemInt(page_, IDC_CAL_LINEWIDTH, UINT(w.LineWidth), FALSE);
        CheckDlgButton(page_, IDC_CAL_GRID, w.Cross != 0 ? BST_CHECKED : BST_UNCHECKED);
        if (st_.sizeAndPlotGrid)
            HN_Page(page_).Check(IDC_CAL_PLOTGRID, w.PlotGrid != 0);
        SendDlgItemMessageA(page_, IDC_CAL_TOOL, CB_SETCURSEL, WPARAM(w.Tool - 1), 0);
    }

    // Origins in the display unit with the unit's name beside them, and scales.
    void ShowGeometry()
    {
        const Ilcalib& w = c_.cur;
        // The stored length goes in as it is; the helper also fills the label with the unit, so
        // calling this again brings the fields up to date after a unit change.
        HN_PageShowLength(page_, IDC_CAL_ORIGINX, IDC_CAL_ORIGINX_UNIT, w.OriginX);
        HN_PageShowLength(page_, IDC_CAL_ORIGINY, IDC_CAL_ORIGINY_UNIT, w.OriginY);
        ShowNumber(page_, IDC_CAL_SCALEX, w.ScalingX);
        ShowNumber(page_, IDC_CAL_SCALEY, w.ScalingY);
        if (st_.sizeAndPlotGrid)
            HN_PageShowLength(page_, IDC_CAL_SIZEPOINTS, IDC_CAL_SIZEPOINTS_UNIT, w.SizePoints);
    }

    void SwitchSide(int side)
    {
        // The edits of the side being left are parked before cur is overwritten. Going from 0 to 1
        // stores cur in sides[0] and loads sides[1]; nothing reaches the registry until Save.
        c_.sides[c_.side] = c_.cur;
        c_.side = side;
        c_.cur = c_.sides[side];
        // The entry may carry another side number, so the member is set to match the index.
        c_.cur.side = int8_t(side);
        ShowLook();
        std::unique_ptr<HN_CutDevice> d = MakeDevice();
        // May change the device of the new side by asking, so the area and the list are brought up
        // to date only afterwards.
        ReadInfo(d.get(), true);
        ShowGeometry();
        ShowTable();
        SelectDevice();
    }

    void DeviceChosen()
    {
        HWND list = GetDlgItem(page_, IDC_CAL_VCD);
        const LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
        // CB_ERR is negative: without a selection the device stays as it was.
        if (sel < 0)
            return;
        c_.cur.VCDcut = int32_t(SendMessageA(list, CB_GETITEMDATA, WPARAM(sel), 0));
        std::unique_ptr<HN_CutDevice> d = MakeDevice();
        // The user has just picked this device, so no further choice is offered if its information
        // cannot be read.
        ReadInfo(d.get(), false);
        ShowTable();
        // The right table's origin lies at the device's far edge.
        if (c_.side == 1 && c_.infoKnown) {
            // areaX is in the display unit while the origin is kept in mils, hence the conversion.
            // The test for infoKnown keeps a stale width out of the origin.
            c_.cur.OriginX = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::UNITS(Unit()), c_.info.areaX);
            HN_PageShowLength(page_, IDC_CAL_ORIGINX, IDC_CAL_ORIGINX_UNIT, c_.cur.OriginX);
        }
        HN_Page(page_).Changed();
    }

    // A limit of 0 means no limit. The limit itself still passes: with 259, a path of 259
    // characters is accepted and one of 260 is too long.
    bool TooLong(const char* path) const { return st_.longestPath && strlen(path) > st_.longestPath; }

    // Stores the field that lost the focus in the working copy. Ids without a branch, and a
    // refused path, return before HN_PageFieldLeft.
    void Commit(int id)
    {
        Ilcalib& w = c_.cur;
        switch (id) {
        case IDC_CAL_LINEWIDTH:
            w.LineWidth = int32_t(GetDlgItemInt(page_, id, nullptr, FALSE));  // 0 when not a number
            break;
        case IDC_CAL_ORIGINX:
            w.OriginX = HN_PageReadLength(page_, id, 30);
            break;
        case IDC_CAL_ORIGINY:
            w.OriginY = HN_PageReadLength(page_, id, 30);
            break;
        case IDC_CAL_SIZEPOINTS:
            w.SizePoints = HN_PageReadLength(page_, id, 30);
            // Zero is replaced at once and the default written back, so the field and the copy
            // agree.
            if (w.SizePoints == 0.0f) {
                w.SizePoints = DefaultSizePoints;
                HN_PageShowLength(page_, id, IDC_CAL_SIZEPOINTS_UNIT, w.SizePoints);
            }
            break;
        case IDC_CAL_SCALEX:
            w.ScalingX = float(HN_PageNumber(page_, id, 30));
            break;
        case IDC_CAL_SCALEY:
            w.ScalingY = float(HN_PageNumber(page_, id, 30));
            break;
        case IDC_CAL_PATH: {
            // Zero-filled, so the text is terminated even if nothing is read.
            std::vector<char> t(Ilcalib::CalibFileSize, '\0');
            GetDlgItemTextA(page_, id, t.data(), int(t.size()));
            // A path the system cannot open, nor the registry give back whole, is refused.
            if (TooLong(t.data())) {
                // The stored path returns to the field, and the modified flag is cleared so that
                // the refused text no longer counts as an edit.
                SetDlgItemTextA(page_, id, w.CalibFile);
                SendDlgItemMessageA(page_, id, EM_SETMODIFY, FALSE, 0);
                HN_PageMessage(page_, st_.longPathId, st_.longPathText, st_.captionId, st_.caption,
                               MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            snprintf(w.CalibFile, sizeof w.CalibFile, "%s", t.data());
            break;
        }
        default:
            return;
        }
        HN_PageFieldLeft(page_, id);
    }

    // The open dialog for the calibration file, from the path field.
    void Browse()
    {
        char path[280] = {};
        const std::string filter = HN_String(2717, "MIRROR Calibration Files (*.BIN)|*.bin|All files (*.*)|*.*||");
        const int room = st_.longestPath ? int(st_.longestPath) + 1 : int(sizeof path);
        GetDlgItemTextA(page_, IDC_CAL_PATH, path, room);
        // A cancelled dialog and a path over the station's limit both leave the working copy and
        // the field unchanged; the length is checked only after a file was chosen.
        if (!HN_PageFileDialog(page_, false, filter.c_str(), path, sizeof path, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, "c:\\",
                               "SV_Calib.bin", false) ||
            TooLong(path))
            return;
        snprintf(c_.cur.CalibFile, sizeof c_.cur.CalibFile, "%s", path);
        SetDlgItemTextA(page_, IDC_CAL_PATH, c_.cur.CalibFile);
        HN_Page(page_).Changed();
    }

    void ManageSets()
    {
        // Exists for this call only. What remains of it on the page is the name of the set copied
        // below.
        MirrCalib calib{HMODULE(HN_ModuleInstance())};
        if (!st_.manageSets(page_, calib, c_.cur, c_.side))
            return;
        // The precision limits the name to 299 characters, and snprintf terminates it within the
        // field's size.
        snprintf(c_.cur.CalibScheme, Ilcalib::CalibSchemeSize, "%.299s", calib.GetName());
        SetDlgItemTextA(page_, IDC_CAL_SCHEME, c_.cur.CalibScheme);
        HN_Page(page_).Changed();
    }

    // Resets the working side only; the other side's entry is not touched, and the registry keeps
    // its values until Save.
    void Defaults()
    {
        Ilcalib& w = c_.cur;
        w.SetDefault(w.VCDcut, w.VCDcut);
        w.SetDefault(w.CalibScheme, sizeof w.CalibScheme, w.CalibScheme);
        w.SetDefault(w.CalibFile, sizeof w.CalibFile, w.CalibFile);
        w.SetDefault(w.TypPoints, w.TypPoints);
        w.SetDefault(w.LineWidth, w.LineWidth);
        w.SetDefault(w.Cross, w.Cross);
        w.SetDefault(w.Tool, w.Tool);
        if (st_.sizeAndPlotGrid) {
            w.SetDefault(w.PlotGrid, w.PlotGrid);
            w.SetDefault(w.SizePoints, w.SizePoints);
        }
        ShowLook();
        // Device, origin and scale are handled only while a side is selected in the list.
        if (SendDlgItemMessageA(page_, IDC_CAL_SIDE, CB_GETCURSEL, 0, 0) >= 0) {
            std::unique_ptr<HN_CutDevice> d = MakeDevice();
            ReadInfo(d.get(), false);
            // The origin returns to 0 and both scales to 1, a scale of 1 leaving sizes as they
            // are.
            w.OriginX = w.OriginY = 0.0f;
            w.ScalingX = w.ScalingY = 1.0f;
            ShowTable();
            SelectDevice();
            HN_Page(page_).Changed();
        }
        // Runs last, so it shows the origin and scales set above.
        ShowGeometry();
    }

    // References, not copies: the station and the working copies must outlive this object.
    const HN_CalibStation& st_;
    HWND page_;
    HN_CalibCopy& c_;
};

// ---------------------------------------------------------------------------------------------
// The nesting station's page: its working copies per page; the session's copy of its own side
// follows a save, so that a later save of the whole options writes the same values.

void NestOpened()
{
    HN_SetOptionsLastPage(7);
}

const Ilcalib* NestSession()
{
    const Options* o = HN_SheetOptions();
    // Points into the sheet's options, so Init copies the value at once and does not keep the
    // pointer.
    return o ? &o->ilcalib : nullptr;
}

void NestSaved(const HN_CalibCopy& c)
{
    if (Options* o = HN_SheetOptions()) {
        // The session follows its own side, not the one on the page: with own side 0, saving while
        // side 1 is shown still takes sides[0].
        const int own = o->ilcalib.GetSide() ? 1 : 0;
        // Kept across the assignment, which would otherwise overwrite the session's side number
        // with the one in the working copy.
        const int8_t side = o->ilcalib.side;
        o->ilcalib = c.sides[own];
        o->ilcalib.side = side;
    }
}

bool NestManageSets(HWND page, MirrCalib& calib, const Ilcalib& w, int side)
{
    const Options* o = HN_SheetOptions();
    calib.SetFileName(w.CalibFile);
    calib.LoadSet(w.CalibScheme);
    calib.SetLayer(side);
    // Without options the size is passed as 0 by 0 and the unit comes from Unit().
    const tagFPOINT size{o ? float(o->x_size) : 0.0f, o ? float(o->y_size) : 0.0f};
    MirrCalDlgParams p{&calib, o ? o->BaseUnit : Unit(), 2, &size, nullptr};
    // Only a result of 1 counts as accepted; with any other, ManageSets leaves the name of the set
    // alone.
    return MirrCalManage(page, &p) == 1;
}

// The values are matched to the fields of HN_CalibStation by position, so their order must follow
// the struct. The object is static because each CalibPage holds a reference to it.
const HN_CalibStation NestCalib = {
    NestOpened, NestSession, NestSaved, NestManageSets,
    true, true, CBN_DBLCLK, 0, 2709, "Sarvel Nesting", 0, "",
};

// Apply runs the page's own OK.
void NestApply(HWND page, Options&)
{
    // Sent, not posted, so the command has been handled when this returns.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

}  // namespace

void HN_CalibPane::Init(HWND page)
{
    // A temporary per call is enough, since m_copy carries the state from one call to the next.
    CalibPage(m_station, m_copy, page).Init();
}

INT_PTR HN_CalibPane::Command(HWND page, int id, int code)
{
    return CalibPage(m_station, m_copy, page).Command(id, code);
}

void HN_CalibPane::Activated(HWND page)
{
    CalibPage(m_station, m_copy, page).Activated();
}

void HN_CalibPane::Save(HWND page)
{
    CalibPage(m_station, m_copy, page).Save();
}

namespace {

class NestCalibPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        m_calib.Init(m_hDlg);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override { return m_calib.Command(m_hDlg, id, code); }

    void Activated() override { m_calib.Activated(m_hDlg); }
    void Store(HWND page, Options& o) override { NestApply(page, o); }

private:
    // Declared before m_calib, which is initialized with it; members are constructed in the order
    // of declaration.
    HN_CalibCopy m_copy;
    HN_CalibPane m_calib{NestCalib, m_copy};
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeCalibPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<NestCalibPage>(t, param);
}

namespace {

// "HOTSEL_VCD" over the cutting interface of its parameter: made at WM_INITDIALOG by
// OwnedDialog<SelectVcdDialog, HN_CutDevice>::Proc and deleted with the window.
class SelectVcdDialog : public sv::DialogObject {
public:
    // Keeps the pointer only; the device belongs to whoever opened the dialog.
    explicit SelectVcdDialog(HN_CutDevice* device) : m_device(device) {}

protected:
    BOOL OnInit() override
    {
        HWND list = List();
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        if (m_device)
            HN_PageListDevices(list, *m_device);
        // Without a device there is nothing to choose.
        if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) {
            // Ends with 0, the same result as Cancel, so ReadInfo keeps the device it had.
            EndDialog(m_hDlg, 0);
            return TRUE;
        }
        // The first line is preselected, so OK straight away returns a device.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }

    // OK ends with the chosen device's number (0 without a selection), Cancel with 0.
    void OnOk() override
    {
        HWND list = List();
        const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // The line's data is the result, not its index, because ReadInfo uses the result as a
        // device number.
        EndDialog(m_hDlg, sel == LB_ERR ? 0 : SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0));
    }

private:
    HWND List() const { return GetDlgItem(m_hDlg, 1009); }

    HN_CutDevice* m_device;
};

}  // namespace

INT_PTR CALLBACK SelectVcdDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<SelectVcdDialog, HN_CutDevice>::Proc(dialog, msg, wParam, lParam);
}

// Has the form qsort expects and puts larger numbers first: for 3 and 8 it returns 1, so 8 comes
// before 3. Comparing instead of subtracting avoids overflow with values far apart.
int CompareIntDescending(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x == y ? 0 : x < y ? 1 : -1;
}
