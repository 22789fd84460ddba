// The Miscellaneous page of the nesting options: the base unit, the cursor, the point spacing,
// the default table size and the nest-area margins.
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/MTH_Units.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>

namespace {

enum : int {
    IDC_MISC_METRIC = 207,
    IDC_MISC_IMPERIAL = 208,
    IDC_MISC_SINGLE = 201,
    IDC_MISC_DOUBLE = 202,
    IDC_MISC_REDUCE = 204,
    IDC_MISC_SPACING = 209,
    IDC_MISC_SPACING_UNIT = 212,
    IDC_MISC_X = 206,
    IDC_MISC_X_UNIT = 213,
    IDC_MISC_Y = 205,
    IDC_MISC_Y_UNIT = 214,
    IDC_MISC_LEFT = 217,
    IDC_MISC_RIGHT = 219,
    IDC_MISC_TOP = 220,
    IDC_MISC_BOTTOM = 218,
    IDC_MISC_AUTOSAVE = 210,
    IDC_MISC_AUTOSAVE_DEP = 211,
    IDC_MISC_SQUARE = 215,
    IDC_MISC_SQUARE_UNIT = 216,
    IDC_MISC_VIEWMARGIN = 225,
    IDC_MISC_OFFSET = 226,
    IDC_MISC_CENTRE = 227,
    IDC_DEFAULT = 200,
};

// The page's working copies.
struct MiscCopy : HN_PageStateBase
{
    int32_t cursor;
    int32_t reduce;
    float spacing;
    int32_t x, y;  // thousandths of an inch
    int32_t left, right, top, bottom;
    float square;
    int32_t viewMargin, offset, autoSave;
    uint8_t centre;
};
MiscCopy& Copy(HWND page) { return HN_PageState<MiscCopy>(page); }

bool Inches() { return HN_OptionsBaseUnit() == MTH_Units::INCH; }

// Table sizes: metres when metric, inches otherwise.
void ShowTable(HWND page, int id, int label, int32_t mils)
{
    const MTH_Units u(MTH_Units::MILS);
    char t[64], m[16];
    if (Inches()) {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::INCH, float(mils))));
        SetDlgItemTextA(page, label, MTH_Units::GetShortName(MTH_Units::INCH));
    } else {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::MM, float(mils))) / 1000.0);
        SetDlgItemTextA(page, label, HN_String(1206, "m", m, sizeof m));
    }
    SetDlgItemTextA(page, id, t);
}

int32_t ReadTable(HWND page, int id)
{
    const MTH_Units u(MTH_Units::MILS);
    const double v = HN_PageNumber(page, id);
    const float mils = Inches() ? u.FromUnit(MTH_Units::INCH, float(v)) : u.FromUnit(MTH_Units::MM, float(v * 1000.0));
    return int32_t(mils);
}

void ShowAll(HWND page)
{
    CheckRadioButton(page, IDC_MISC_METRIC, IDC_MISC_IMPERIAL, Inches() ? IDC_MISC_IMPERIAL : IDC_MISC_METRIC);
    CheckRadioButton(page, IDC_MISC_SINGLE, IDC_MISC_DOUBLE, Copy(page).cursor ? IDC_MISC_DOUBLE : IDC_MISC_SINGLE);
    CheckDlgButton(page, IDC_MISC_REDUCE, Copy(page).reduce ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), Copy(page).reduce ? TRUE : FALSE);
    HN_PageShowLength(page, IDC_MISC_SPACING, IDC_MISC_SPACING_UNIT, Copy(page).spacing);
    ShowTable(page, IDC_MISC_X, IDC_MISC_X_UNIT, Copy(page).x);
    ShowTable(page, IDC_MISC_Y, IDC_MISC_Y_UNIT, Copy(page).y);
    HN_PageShowLength(page, IDC_MISC_LEFT, 221, float(Copy(page).left));
    HN_PageShowLength(page, IDC_MISC_RIGHT, 222, float(Copy(page).right));
    HN_PageShowLength(page, IDC_MISC_TOP, 223, float(Copy(page).top));
    HN_PageShowLength(page, IDC_MISC_BOTTOM, 224, float(Copy(page).bottom));
    if (GetDlgItem(page, IDC_MISC_SQUARE))
        HN_PageShowLength(page, IDC_MISC_SQUARE, IDC_MISC_SQUARE_UNIT, Copy(page).square);
    CheckDlgButton(page, IDC_MISC_AUTOSAVE, Copy(page).autoSave ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, IDC_MISC_AUTOSAVE_DEP), Copy(page).autoSave ? FALSE : TRUE);
    CheckDlgButton(page, IDC_MISC_VIEWMARGIN, Copy(page).viewMargin ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_MISC_OFFSET, Copy(page).offset ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_MISC_CENTRE, Copy(page).centre ? BST_CHECKED : BST_UNCHECKED);
}

// A field that lost the focus: its value into the working copy.
void Commit(HWND page, int id)
{
    switch (id) {
    case IDC_MISC_SPACING:
        Copy(page).spacing = HN_PageReadLength(page, id);
        break;
    case IDC_MISC_X:
    case IDC_MISC_Y: {
        // A table of no size is refused: the old value stays.
        const int32_t v = ReadTable(page, id);
        int32_t& target = id == IDC_MISC_X ? Copy(page).x : Copy(page).y;
        if (v > 0) {
            target = v;
        } else {
            HN_Beep();
            ShowTable(page, id, id == IDC_MISC_X ? IDC_MISC_X_UNIT : IDC_MISC_Y_UNIT, target);
        }
        break;
    }
    case IDC_MISC_LEFT:
        Copy(page).left = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_RIGHT:
        Copy(page).right = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_TOP:
        Copy(page).top = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_BOTTOM:
        Copy(page).bottom = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_SQUARE:
        Copy(page).square = HN_PageReadLength(page, id);
        break;
    default:
        return;
    }
    HN_PageFieldLeft(page, id);
}

void Fill(HWND page, const Options& o)
{
    Copy(page).cursor = o.cursor;
    Copy(page).reduce = o.reduce_points;
    Copy(page).spacing = o.min_dist_cursor_points;
    Copy(page).x = o.x_size;
    Copy(page).y = o.y_size;
    Copy(page).left = o.area.left;
    Copy(page).right = o.area.right;
    Copy(page).top = o.area.top;
    Copy(page).bottom = o.area.bottom;
    Copy(page).square = o.square_size;
    Copy(page).viewMargin = o.ViewMargin;
    Copy(page).offset = o.CursorOffset;
    Copy(page).autoSave = o.auto_save_win_param;
    Copy(page).centre = o.view_NestOnCentre;
}

void Defaults(HWND page, Options& o)
{
    o.SetDefault(Copy(page).autoSave, o.auto_save_win_param);
    o.SetDefault(Copy(page).centre, o.view_NestOnCentre);
    o.SetDefault(Copy(page).cursor, o.cursor);
    o.SetDefault(Copy(page).reduce, o.reduce_points);
    o.SetDefault(Copy(page).x, o.x_size);
    o.SetDefault(Copy(page).y, o.y_size);
    o.SetDefault(Copy(page).spacing, o.min_dist_cursor_points);
    o.SetDefault(Copy(page).square, o.square_size);
    Copy(page).left = Copy(page).right = Copy(page).top = Copy(page).bottom = 0;
    o.SetDefault(Copy(page).offset, o.CursorOffset);
    o.SetDefault(Copy(page).viewMargin, o.ViewMargin);
    HN_OptionsBaseUnit() = MTH_Units::MM;
    // Takes effect at once, as the piece menu's place depends on it.
    o.SetDefault(o.ViewMenuInNest, o.ViewMenuInNest);
}

void Apply(HWND page, Options& o)
{
    SetFocus(page);
    o.x_size = Copy(page).x;
    o.y_size = Copy(page).y;
    o.reduce_points = IsDlgButtonChecked(page, IDC_MISC_REDUCE) == BST_CHECKED ? 1 : 0;
    o.cursor = IsDlgButtonChecked(page, IDC_MISC_DOUBLE) == BST_CHECKED ? 1 : 0;
    o.BaseUnit = HN_OptionsBaseUnit();
    o.min_dist_cursor_points = Copy(page).spacing;
    o.square_size = Copy(page).square < 196.0f ? 393.7f : Copy(page).square;
    o.area.left = Copy(page).left;
    o.area.right = Copy(page).right;
    o.area.top = Copy(page).top;
    o.area.bottom = Copy(page).bottom;
    o.CursorOffset = IsDlgButtonChecked(page, IDC_MISC_OFFSET) == BST_CHECKED ? 1 : 0;
    o.view_NestOnCentre = IsDlgButtonChecked(page, IDC_MISC_CENTRE) == BST_CHECKED ? 1 : 0;
    o.ViewMargin = IsDlgButtonChecked(page, IDC_MISC_VIEWMARGIN) == BST_CHECKED ? 1 : 0;
    o.auto_save_win_param = GetDlgItem(page, IDC_MISC_AUTOSAVE) && IsDlgButtonChecked(page, IDC_MISC_AUTOSAVE) == BST_CHECKED;
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

class MiscPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnInit() override
    {
        const HWND page = m_hDlg;
        HN_SetOptionsLastPage(0);
        if (Options* o = HN_SheetOptions())
            Fill(page, *o);
        ShowAll(page);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (code == EN_KILLFOCUS) {
            Commit(page, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_MISC_METRIC:
        case IDC_MISC_IMPERIAL: {
            const int unit = id == IDC_MISC_IMPERIAL ? MTH_Units::INCH : MTH_Units::MM;
            if (unit != HN_OptionsBaseUnit()) {
                HN_OptionsBaseUnit() = unit;
                ShowAll(page);
            }
            Changed();
            return TRUE;
        }
        case IDC_MISC_REDUCE:
            Copy(page).reduce = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), Copy(page).reduce ? TRUE : FALSE);
            Changed();
            return TRUE;
        case IDC_MISC_AUTOSAVE:
            Copy(page).autoSave = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_AUTOSAVE_DEP), Copy(page).autoSave ? FALSE : TRUE);
            Changed();
            return TRUE;
        case IDC_DEFAULT:
            if (Options* o = HN_SheetOptions())
                Defaults(page, *o);
            ShowAll(page);
            return TRUE;
        default:
            Changed();
            return TRUE;
        }
    }

    void Store(HWND page, Options& o) override { Apply(page, o); }
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeMiscPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<MiscPage>(t, param);
}
