// The Miscellaneous page of the nesting options: the base unit, the cursor, the point spacing,
// the default table size and the nest-area margins.
#include "HN_Module.h"
#include "HN_NestOptionsSheet.h"
#include "HN_NestSession.h"
#include "HN_Options.h"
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

// The page's working copies, kept for the library's lifetime.
struct Copy
{
    int32_t cursor;
    int32_t reduce;
    float spacing;
    int32_t x, y;  // thousandths of an inch
    int32_t left, right, top, bottom;
    float square;
    int32_t viewMargin, offset, autoSave;
    uint8_t centre;
} g_copy;

// Reads the shared base unit on each call, so a unit click changes how lengths are shown and read
// at once, before anything is applied.
bool Inches() { return HN_OptionsBaseUnit() == MTH_Units::INCH; }

// Table sizes: metres when metric, inches otherwise.
void ShowTable(HWND page, int id, int label, int32_t mils)
{
    const MTH_Units u(MTH_Units::MILS);
    char t[64], m[16];
    // The stored size is in mils in both cases. For example, 39370 mils shows as "39.37" in
    // inches, or as 999.998 mm divided by 1000, "1.00", in metres.
    if (Inches()) {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::INCH, float(mils))));
        SetDlgItemTextA(page, label, MTH_Units::GetShortName(MTH_Units::INCH));
    } else {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::MM, float(mils))) / 1000.0);
        SetDlgItemTextA(page, label, HN_String(1206, "m", m, sizeof m));
    }
    SetDlgItemTextA(page, id, t);
}

// The inverse of ShowTable, reading the field in the unit now in force. The cast drops the
// fraction: 1.5 m becomes 1500 mm, then 59055.1 mils, and 59055 is returned.
int32_t ReadTable(HWND page, int id)
{
    const MTH_Units u(MTH_Units::MILS);
    const double v = HN_PageNumber(page, id);
    const float mils = Inches() ? u.FromUnit(MTH_Units::INCH, float(v)) : u.FromUnit(MTH_Units::MM, float(v * 1000.0));
    return int32_t(mils);
}

// Rewrites the controls from g_copy and the base unit. Whoever changes several copies or the unit
// calls this afterwards; text typed but not yet committed would be overwritten.
void ShowAll(HWND page)
{
    CheckRadioButton(page, IDC_MISC_METRIC, IDC_MISC_IMPERIAL, Inches() ? IDC_MISC_IMPERIAL : IDC_MISC_METRIC);
    CheckRadioButton(page, IDC_MISC_SINGLE, IDC_MISC_DOUBLE, g_copy.cursor ? IDC_MISC_DOUBLE : IDC_MISC_SINGLE);
    CheckDlgButton(page, IDC_MISC_REDUCE, g_copy.reduce ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), g_copy.reduce ? TRUE : FALSE);
    HN_PageShowLength(page, IDC_MISC_SPACING, IDC_MISC_SPACING_UNIT, g_copy.spacing);
    ShowTable(page, IDC_MISC_X, IDC_MISC_X_UNIT, g_copy.x);
    ShowTable(page, IDC_MISC_Y, IDC_MISC_Y_UNIT, g_copy.y);
    HN_PageShowLength(page, IDC_MISC_LEFT, 221, float(g_copy.left));
    HN_PageShowLength(page, IDC_MISC_RIGHT, 222, float(g_copy.right));
    HN_PageShowLength(page, IDC_MISC_TOP, 223, float(g_copy.top));
    HN_PageShowLength(page, IDC_MISC_BOTTOM, 224, float(g_copy.bottom));
    // The square size field is optional in the dialog, so it is filled only where the control
    // exists.
    if (GetDlgItem(page, IDC_MISC_SQUARE))
        HN_PageShowLength(page, IDC_MISC_SQUARE, IDC_MISC_SQUARE_UNIT, g_copy.square);
    CheckDlgButton(page, IDC_MISC_AUTOSAVE, g_copy.autoSave ? BST_CHECKED : BST_UNCHECKED);
    // The dependent control works the opposite way to the spacing field above: it is disabled
    // while auto-save is checked.
    EnableWindow(GetDlgItem(page, IDC_MISC_AUTOSAVE_DEP), g_copy.autoSave ? FALSE : TRUE);
    CheckDlgButton(page, IDC_MISC_VIEWMARGIN, g_copy.viewMargin ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_MISC_OFFSET, g_copy.offset ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_MISC_CENTRE, g_copy.centre ? BST_CHECKED : BST_UNCHECKED);
}

// A field that lost the focus: its value into the working copy.
void Commit(HWND page, int id)
{
    switch (id) {
    case IDC_MISC_SPACING:
        g_copy.spacing = HN_PageReadLength(page, id);
        break;
    case IDC_MISC_X:
    case IDC_MISC_Y: {
        // A table of no size is refused: the old value stays.
        const int32_t v = ReadTable(page, id);
        int32_t& target = id == IDC_MISC_X ? g_copy.x : g_copy.y;
        // The test sees the truncated value, so an entry below one mil counts as no size too.
        // Showing the target again replaces the refused text with the value still held.
        if (v > 0) {
            target = v;
        } else {
            HN_Beep();
            ShowTable(page, id, id == IDC_MISC_X ? IDC_MISC_X_UNIT : IDC_MISC_Y_UNIT, target);
        }
        break;
    }
    case IDC_MISC_LEFT:
        g_copy.left = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_RIGHT:
        g_copy.right = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_TOP:
        g_copy.top = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_BOTTOM:
        g_copy.bottom = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_SQUARE:
        g_copy.square = HN_PageReadLength(page, id);
        break;
    default:
        // Ids without a working copy leave here, so HN_PageFieldLeft below is reached only for the
        // length fields handled above.
        return;
    }
    HN_PageFieldLeft(page, id);
}

// Loads the working copies when the page opens. The base unit is not among them, since it lives in
// HN_OptionsBaseUnit and is shared with the other pages.
void Fill(const Options& o)
{
    g_copy.cursor = o.cursor;
    g_copy.reduce = o.reduce_points;
    g_copy.spacing = o.min_dist_cursor_points;
    g_copy.x = o.x_size;
    g_copy.y = o.y_size;
    g_copy.left = o.area.left;
    g_copy.right = o.area.right;
    g_copy.top = o.area.top;
    g_copy.bottom = o.area.bottom;
    g_copy.square = o.square_size;
    g_copy.viewMargin = o.ViewMargin;
    g_copy.offset = o.CursorOffset;
    g_copy.autoSave = o.auto_save_win_param;
    g_copy.centre = o.view_NestOnCentre;
}

// Puts the defaults into the working copies, so the controls still show the old values until the
// caller runs ShowAll. Apart from the last call, the results wait in g_copy and the shared base
// unit until Apply stores them.
void Defaults(Options& o)
{
    o.SetDefault(g_copy.autoSave, o.auto_save_win_param);
    o.SetDefault(g_copy.centre, o.view_NestOnCentre);
    o.SetDefault(g_copy.cursor, o.cursor);
    o.SetDefault(g_copy.reduce, o.reduce_points);
    o.SetDefault(g_copy.x, o.x_size);
    o.SetDefault(g_copy.y, o.y_size);
    o.SetDefault(g_copy.spacing, o.min_dist_cursor_points);
    o.SetDefault(g_copy.square, o.square_size);
    // The nest-area margins take plain zeros here instead of going through SetDefault.
    g_copy.left = g_copy.right = g_copy.top = g_copy.bottom = 0;
    o.SetDefault(g_copy.offset, o.CursorOffset);
    o.SetDefault(g_copy.viewMargin, o.ViewMargin);
    HN_OptionsBaseUnit() = MTH_Units::MM;
    // Takes effect at once, as the piece menu's place depends on it.
    o.SetDefault(o.ViewMenuInNest, o.ViewMenuInNest);
}

// Gathers the page into the options and saves them. Lengths come from g_copy, where Commit left
// them, while the check boxes and the cursor choice are read from the controls themselves.
void Apply(HWND page, Options& o)
{
    // Must come first: the field being edited loses the focus and Commit runs inside this call, so
    // the copies below already hold its value.
    SetFocus(page);
    o.x_size = g_copy.x;
    o.y_size = g_copy.y;
    o.reduce_points = IsDlgButtonChecked(page, IDC_MISC_REDUCE) == BST_CHECKED ? 1 : 0;
    o.cursor = IsDlgButtonChecked(page, IDC_MISC_DOUBLE) == BST_CHECKED ? 1 : 0;
    o.BaseUnit = HN_OptionsBaseUnit();
    o.min_dist_cursor_points = g_copy.spacing;
    // Sizes below 196 are replaced by 393.7: a square of 100 is stored as 393.7, while 196 and 200
    // are stored as they are.
    o.square_size = g_copy.square < 196.0f ? 393.7f : g_copy.square;
    o.area.left = g_copy.left;
    o.area.right = g_copy.right;
    o.area.top = g_copy.top;
    o.area.bottom = g_copy.bottom;
    o.CursorOffset = IsDlgButtonChecked(page, IDC_MISC_OFFSET) == BST_CHECKED ? 1 : 0;
    o.view_NestOnCentre = IsDlgButtonChecked(page, IDC_MISC_CENTRE) == BST_CHECKED ? 1 : 0;
    o.ViewMargin = IsDlgButtonChecked(page, IDC_MISC_VIEWMARGIN) == BST_CHECKED ? 1 : 0;
    // A dialog without the auto-save box stores the setting as off.
    o.auto_save_win_param = GetDlgItem(page, IDC_MISC_AUTOSAVE) && IsDlgButtonChecked(page, IDC_MISC_AUTOSAVE) == BST_CHECKED;
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

}  // namespace

// Keeps edits in g_copy until the sheet asks for Apply through HN_PageNotify. Lost focus commits a
// field, while clicks on the unit, reduce and auto-save controls also refresh what depends on
// them.
INT_PTR CALLBACK MiscPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Options* o = HN_SheetOptions();
    switch (msg) {
    case WM_INITDIALOG:
        HN_SetOptionsLastPage(0);
        // Without options the page shows what g_copy already holds, which is zeros if nothing has
        // filled it yet.
        if (o)
            Fill(*o);
        ShowAll(page);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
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
                // The unit has to change before ShowAll, which converts by it. When the mouse is
                // used, the edited field has already lost the focus to the button, so Commit read
                // it in the old unit. The copies stay in mils, so switching back and forth adds no
                // rounding.
                HN_OptionsBaseUnit() = unit;
                ShowAll(page);
            }
            HN_PageChanged(page);
            return TRUE;
        }
        case IDC_MISC_REDUCE:
            // The copy is updated along with the control, so a later ShowAll enables the spacing
            // field the same way.
            g_copy.reduce = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), g_copy.reduce ? TRUE : FALSE);
            HN_PageChanged(page);
            return TRUE;
        case IDC_MISC_AUTOSAVE:
            g_copy.autoSave = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_AUTOSAVE_DEP), g_copy.autoSave ? FALSE : TRUE);
            HN_PageChanged(page);
            return TRUE;
        case IDC_DEFAULT:
            if (o)
                Defaults(*o);
            ShowAll(page);
            return TRUE;
        default:
            HN_PageChanged(page);
            return TRUE;
        }
    }
    case WM_NOTIFY:
        return HN_PageNotify(page, lParam, nullptr, Apply);
    default:
        return FALSE;
    }
}
