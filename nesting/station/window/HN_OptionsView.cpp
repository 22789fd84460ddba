// The View page of the nesting options: what the cursor and the nest show, the print fill and
// the grid of the nest area.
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
    IDC_VIEW_PATTERN = 4406,
    IDC_VIEW_SOLID = 4407,
    IDC_VIEW_BOUNDARY = 4408,
    IDC_VIEW_PRINTFILL = 4409,
    IDC_VIEW_GRID = 4414,
    IDC_VIEW_ANGLE = 4413,
    IDC_VIEW_ANGLE_UNIT = 4418,
    IDC_DEFAULT = 200,
};

// The check boxes that hold an option as they are.
struct Check
{
    int id;
    int32_t Options::*member;
};
// Show, Apply and Defaults all loop over this table, so a plain check box added here is shown,
// stored and defaulted without further code.
const Check Checks[] = {
    {4405, &Options::view_cursor_internal}, {4401, &Options::view_cursor_axis}, {4419, &Options::CursorFill},
    {4404, &Options::view_nest_internal},   {4402, &Options::view_nest_axis},   {4403, &Options::view_work_area},
};

// The grid lengths: field, unit label, option.
struct Length
{
    int id;
    int label;
    float Options::*member;
};
// The order x, y, z is also the index into ViewCopy::grid, so entries must not be reordered on
// their own.
const Length Lengths[] = {{4410, 4415, &Options::grid_x}, {4411, 4416, &Options::grid_y}, {4412, 4417, &Options::grid_z}};

// The page's working copies of the grid lengths.
struct ViewCopy
{
    float grid[3] = {};
};

// Also each time the page shows again: the Miscellaneous page may have changed the unit.
void ShowLengths(HWND page, ViewCopy& copy)
{
    for (int i = 0; i < 3; ++i)
        HN_PageShowLength(page, Lengths[i].id, Lengths[i].label, copy.grid[i]);
}

// The values outside Checks come as separate arguments because Defaults shows values that its
// Options copy does not hold.
void Show(HWND page, ViewCopy& copy, const Options& o, int32_t viewPiece, int32_t print, uint8_t grid, float angle)
{
    for (const Check& c : Checks)
        CheckDlgButton(page, c.id, o.*c.member ? BST_CHECKED : BST_UNCHECKED);
    // The call clears the other buttons between the first and last id, so the three radio ids must
    // stay consecutive (4406 to 4408).
    CheckRadioButton(page, IDC_VIEW_PATTERN, IDC_VIEW_BOUNDARY,
                     viewPiece == 0 ? IDC_VIEW_BOUNDARY : viewPiece == 1 ? IDC_VIEW_SOLID : IDC_VIEW_PATTERN);
    // The option is inverted against the box: 0 means checked, and Apply writes it back the same
    // way round.
    CheckDlgButton(page, IDC_VIEW_PRINTFILL, print == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_VIEW_GRID, grid ? BST_CHECKED : BST_UNCHECKED);
    char t[64];
    snprintf(t, sizeof t, "%.2f", double(angle));
    SetDlgItemTextA(page, IDC_VIEW_ANGLE, t);
    ShowLengths(page, copy);
}

void Apply(HWND page, ViewCopy& copy, Options& o)
{
    // Taking the focus off an edit field sends its EN_KILLFOCUS at once, and OnCommand then reads
    // a length still being typed into copy.grid. This has to come before the loop below that
    // stores copy.grid.
    SetFocus(page);
    for (const Check& c : Checks)
        o.*c.member = HN_Page(page).Checked(c.id) ? 1 : 0;
    // With neither Boundary nor Solid checked the value is 2, which Show turns back into Pattern.
    o.view_piece = HN_Page(page).Checked(IDC_VIEW_BOUNDARY) ? 0 : HN_Page(page).Checked(IDC_VIEW_SOLID) ? 1 : 2;
    o.print_piece_type = HN_Page(page).Checked(IDC_VIEW_PRINTFILL) ? 0 : 1;
    o.view_grid = HN_Page(page).Checked(IDC_VIEW_GRID) ? 1 : 0;
    for (int i = 0; i < 3; ++i)
        o.*Lengths[i].member = copy.grid[i];
    o.grid_angle = float(HN_PageNumber(page, IDC_VIEW_ANGLE));
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

// Puts the defaults on the page and into the working lengths; the options themselves are const
// here and change when Apply runs.
void Defaults(HWND page, ViewCopy& copy, const Options& o)
{
    Options d(o);
    for (const Check& c : Checks)
        o.SetDefault(d.*c.member, o.*c.member);
    int32_t viewPiece = 1, print = 1;
    uint8_t grid = 1;
    float angle = 45.0f;
    o.SetDefault(viewPiece, o.view_piece);
    o.SetDefault(print, o.print_piece_type);
    o.SetDefault(grid, o.view_grid);
    o.SetDefault(angle, o.grid_angle);
    for (int i = 0; i < 3; ++i)
        o.SetDefault(copy.grid[i], o.*Lengths[i].member);
    Show(page, copy, d, viewPiece, print, grid, angle);
}

class ViewPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        const HWND page = m_hDlg;
        HN_SetOptionsLastPage(2);
        // Without options the controls are left alone and the working lengths stay 0.
        if (Options* o = HN_SheetOptions()) {
            for (int i = 0; i < 3; ++i)
                m_copy.grid[i] = o->*Lengths[i].member;
            ::Show(page, m_copy, *o, o->view_piece, o->print_piece_type, o->view_grid, o->grid_angle);
        }
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        // Leaving a length field refreshes its working copy; the other edit fields, such as the
        // angle, match no entry and go straight to HN_PageFieldLeft.
        if (code == EN_KILLFOCUS) {
            for (int i = 0; i < 3; ++i) {
                if (Lengths[i].id != id)
                    continue;
                m_copy.grid[i] = HN_PageReadLength(page, id);
            }
            HN_PageFieldLeft(page, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_DEFAULT) {
            if (Options* o = HN_SheetOptions())
                Defaults(page, m_copy, *o);
            return TRUE;
        }
        // A click on any control other than Default counts as a change, so a new button on this
        // page would too.
        Changed();
        return TRUE;
    }

    void Activated() override { ShowLengths(m_hDlg, m_copy); }
    void Store(HWND page, Options& o) override { Apply(page, m_copy, o); }

private:
    // Apply stores these floats, not the text shown, so a length whose field never had the focus
    // goes back as it was loaded, without rounding from the display.
    ViewCopy m_copy;
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeViewPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<ViewPage>(t, param);
}
