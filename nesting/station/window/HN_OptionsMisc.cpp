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
struct MiscCopy
{
    // 0 is the single cursor, anything else the double one.
    int32_t cursor;
    // Also decides whether the spacing field is enabled.
    int32_t reduce;
    float spacing;
    int32_t x, y;  // thousandths of an inch
    // Whole numbers: Commit drops the fraction of what it reads.
    int32_t left, right, top, bottom;
    float square;
    int32_t viewMargin, offset, autoSave;
    uint8_t centre;
};

// Asks the sheet's shared unit on each call, so a switch of unit takes effect with the next field
// shown or read.
bool Inches() { return HN_OptionsBaseUnit() == MTH_Units::INCH; }

// Table sizes: metres when metric, inches otherwise.
void ShowTable(HWND page, int id, int label, int32_t mils)
{
    // 78740 mils come to 78.74 inches, or to 1999.996 mm, which is divided by 1000 and shown as
    // 2.00 m.
    const MTH_Units u(MTH_Units::MILS);
    char t[64];
    if (Inches()) {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::INCH, float(mils))));
        SetDlgItemTextA(page, label, MTH_Units::GetShortName(MTH_Units::INCH));
    } else {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::MM, float(mils))) / 1000.0);
        SetDlgItemTextA(page, label, HN_String(1206, "m").c_str());
    }
    SetDlgItemTextA(page, id, t);
}

// The reverse of ShowTable, and it must use the same units: 2.00 read as metres becomes 2000 mm,
// about 78740.16 mils, and the cast keeps 78740. The text is taken to be in the current base unit,
// so a field has to be read before the unit changes.
int32_t ReadTable(HWND page, int id)
{
    const MTH_Units u(MTH_Units::MILS);
    const double v = HN_PageNumber(page, id);
    const float mils = Inches() ? u.FromUnit(MTH_Units::INCH, float(v)) : u.FromUnit(MTH_Units::MM, float(v * 1000.0));
    return int32_t(mils);
}

// Writes the working copy to the controls in the current base unit. It serves the opening of the
// page, a change of unit and Default, and it also sets the enabling that follows from the reduce
// and autosave values.
void ShowAll(HWND page, MiscCopy& copy)
{
    CheckRadioButton(page, IDC_MISC_METRIC, IDC_MISC_IMPERIAL, Inches() ? IDC_MISC_IMPERIAL : IDC_MISC_METRIC);
    CheckRadioButton(page, IDC_MISC_SINGLE, IDC_MISC_DOUBLE, copy.cursor ? IDC_MISC_DOUBLE : IDC_MISC_SINGLE);
    CheckDlgButton(page, IDC_MISC_REDUCE, copy.reduce ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), copy.reduce ? TRUE : FALSE);
    HN_PageShowLength(page, IDC_MISC_SPACING, IDC_MISC_SPACING_UNIT, copy.spacing);
    ShowTable(page, IDC_MISC_X, IDC_MISC_X_UNIT, copy.x);
    ShowTable(page, IDC_MISC_Y, IDC_MISC_Y_UNIT, copy.y);
    HN_PageShowLength(page, IDC_MISC_LEFT, 221, float(copy.left));
    HN_PageShowLength(page, IDC_MISC_RIGHT, 222, float(copy.right));
    HN_PageShowLength(page, IDC_MISC_TOP, 223, float(copy.top));
    HN_PageShowLength(page, IDC_MISC_BOTTOM, 224, float(copy.bottom));
    // The square size is shown only where the page's template has the field.
    if (GetDlgItem(page, IDC_MISC_SQUARE))
        HN_PageShowLength(page, IDC_MISC_SQUARE, IDC_MISC_SQUARE_UNIT, copy.square);
    CheckDlgButton(page, IDC_MISC_AUTOSAVE, copy.autoSave ? BST_CHECKED : BST_UNCHECKED);
    // This control works the other way round from the spacing field: it is enabled while autosave
    // is off.
    EnableWindow(GetDlgItem(page, IDC_MISC_AUTOSAVE_DEP), copy.autoSave ? FALSE : TRUE);
    CheckDlgButton(page, IDC_MISC_VIEWMARGIN, copy.viewMargin ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_MISC_OFFSET, copy.offset ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_MISC_CENTRE, copy.centre ? BST_CHECKED : BST_UNCHECKED);
}

// A field that lost the focus: its value into the working copy.
void Commit(HWND page, MiscCopy& copy, int id)
{
    // Each value is read in the unit it was shown in. Ids without a case return at once and skip
    // the common handling at the end.
    switch (id) {
    case IDC_MISC_SPACING:
        copy.spacing = HN_PageReadLength(page, id);
        break;
    case IDC_MISC_X:
    case IDC_MISC_Y: {
        // A table of no size is refused: the old value stays.
        const int32_t v = ReadTable(page, id);
        int32_t& target = id == IDC_MISC_X ? copy.x : copy.y;
        // Sizes that come to zero or less after the cast are refused too. With 78740 in the copy,
        // entering 0 beeps and puts 2.00 m back; the field then goes through HN_PageFieldLeft like
        // an accepted one.
        if (v > 0) {
            target = v;
        } else {
            HN_Beep();
            ShowTable(page, id, id == IDC_MISC_X ? IDC_MISC_X_UNIT : IDC_MISC_Y_UNIT, target);
        }
        break;
    }
    case IDC_MISC_LEFT:
        copy.left = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_RIGHT:
        copy.right = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_TOP:
        copy.top = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_BOTTOM:
        copy.bottom = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_SQUARE:
        copy.square = HN_PageReadLength(page, id);
        break;
    default:
        return;
    }
    HN_PageFieldLeft(page, id);
}

// Takes the options into the working copy, so that edits stay on the page until Apply. The base
// unit is absent because the sheet holds it for its pages.
void Fill(MiscCopy& copy, const Options& o)
{
    copy.cursor = o.cursor;
    copy.reduce = o.reduce_points;
    copy.spacing = o.min_dist_cursor_points;
    copy.x = o.x_size;
    copy.y = o.y_size;
    copy.left = o.area.left;
    copy.right = o.area.right;
    copy.top = o.area.top;
    copy.bottom = o.area.bottom;
    copy.square = o.square_size;
    copy.viewMargin = o.ViewMargin;
    copy.offset = o.CursorOffset;
    copy.autoSave = o.auto_save_win_param;
    copy.centre = o.view_NestOnCentre;
}

// The defaults go into the working copy, and the options passed as second arguments keep their
// values until Apply; ViewMenuInNest at the end is the exception. The caller has to run ShowAll
// afterwards to make the result visible.
void Defaults(MiscCopy& copy, Options& o)
{
    o.SetDefault(copy.autoSave, o.auto_save_win_param);
    o.SetDefault(copy.centre, o.view_NestOnCentre);
    o.SetDefault(copy.cursor, o.cursor);
    o.SetDefault(copy.reduce, o.reduce_points);
    o.SetDefault(copy.x, o.x_size);
    o.SetDefault(copy.y, o.y_size);
    o.SetDefault(copy.spacing, o.min_dist_cursor_points);
    o.SetDefault(copy.square, o.square_size);
    // The margins have no default looked up in the options; they are simply zero.
    copy.left = copy.right = copy.top = copy.bottom = 0;
    o.SetDefault(copy.offset, o.CursorOffset);
    o.SetDefault(copy.viewMargin, o.ViewMargin);
    // Changes the unit for the sheet at once, not just for this page.
    HN_OptionsBaseUnit() = MTH_Units::MM;
    // Takes effect at once, as the piece menu's place depends on it.
    o.SetDefault(o.ViewMenuInNest, o.ViewMenuInNest);
}

void Apply(HWND page, MiscCopy& copy, Options& o)
{
    // Taking the focus from an edit field sends its EN_KILLFOCUS before SetFocus returns, so
    // OnCommand commits the last typed value into copy. This must precede the reads below, and
    // copy must stay a reference, or that value would be missed.
    SetFocus(page);
    o.x_size = copy.x;
    o.y_size = copy.y;
    o.reduce_points = IsDlgButtonChecked(page, IDC_MISC_REDUCE) == BST_CHECKED ? 1 : 0;
    // Read from the button because a click on the cursor choice only marks the page changed and
    // does not touch copy.cursor. The offset, centre and view margin boxes below are read directly
    // for the same reason.
    o.cursor = IsDlgButtonChecked(page, IDC_MISC_DOUBLE) == BST_CHECKED ? 1 : 0;
    o.BaseUnit = HN_OptionsBaseUnit();
    o.min_dist_cursor_points = copy.spacing;
    // A square under 196 is replaced by 393.7, which is 10 mm in thousandths of an inch: 100 is
    // stored as 393.7, while 196 is stored as it is.
    o.square_size = copy.square < 196.0f ? 393.7f : copy.square;
    o.area.left = copy.left;
    o.area.right = copy.right;
    o.area.top = copy.top;
    o.area.bottom = copy.bottom;
    o.CursorOffset = IsDlgButtonChecked(page, IDC_MISC_OFFSET) == BST_CHECKED ? 1 : 0;
    o.view_NestOnCentre = IsDlgButtonChecked(page, IDC_MISC_CENTRE) == BST_CHECKED ? 1 : 0;
    o.ViewMargin = IsDlgButtonChecked(page, IDC_MISC_VIEWMARGIN) == BST_CHECKED ? 1 : 0;
    // Where the template has no autosave box, 0 is stored.
    o.auto_save_win_param = GetDlgItem(page, IDC_MISC_AUTOSAVE) && IsDlgButtonChecked(page, IDC_MISC_AUTOSAVE) == BST_CHECKED;
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

class MiscPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        const HWND page = m_hDlg;
        HN_SetOptionsLastPage(0);
        if (Options* o = HN_SheetOptions())
            Fill(m_copy, *o);
        ShowAll(page, m_copy);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (code == EN_KILLFOCUS) {
            // Fields are committed as they lose the focus, so a click on a unit button finds the
            // edited field already read in the old unit.
            Commit(page, m_copy, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_MISC_METRIC:
        case IDC_MISC_IMPERIAL: {
            const int unit = id == IDC_MISC_IMPERIAL ? MTH_Units::INCH : MTH_Units::MM;
            // A click on the unit already in use redraws nothing. Otherwise the fields are only
            // formatted anew: the working copy holds its lengths independently of the display unit
            // and needs no conversion.
            if (unit != HN_OptionsBaseUnit()) {
                HN_OptionsBaseUnit() = unit;
                ShowAll(page, m_copy);
            }
            Changed();
            return TRUE;
        }
        case IDC_MISC_REDUCE:
            // Followed in the working copy at once, since the spacing field depends on it.
            m_copy.reduce = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), m_copy.reduce ? TRUE : FALSE);
            Changed();
            return TRUE;
        case IDC_MISC_AUTOSAVE:
            m_copy.autoSave = IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_AUTOSAVE_DEP), m_copy.autoSave ? FALSE : TRUE);
            Changed();
            return TRUE;
        case IDC_DEFAULT:
            // Without options there are no defaults to take, and the controls just show the
            // working copy again.
            if (Options* o = HN_SheetOptions())
                Defaults(m_copy, *o);
            ShowAll(page, m_copy);
            return TRUE;
        default:
            // Covers the buttons whose state is read when the page is applied.
            Changed();
            return TRUE;
        }
    }

    void Store(HWND page, Options& o) override { Apply(page, m_copy, o); }

private:
    MiscCopy m_copy;
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeMiscPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<MiscPage>(t, param);
}
