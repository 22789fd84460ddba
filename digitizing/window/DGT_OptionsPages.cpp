// The Miscellaneous, View, Colors and System pages of the station's options sheet. Each keeps
// working copies of its values from its opening; Apply stores them into the active session's
// options and saves them.
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/window/DGT_SheetPages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "common/ChooseColorDlg.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>

namespace {

// The active session is looked up again on each call, so a page holds no options pointer between
// messages and every caller has to handle null.
dgt::Options* SheetOptions()
{
    DGT_Session* s = dgt::SheetSession();
    return s ? s->options : nullptr;
}

// The whole options saved as a page's Apply does: the session's tool and info windows and the
// side of its calibration options.
void SaveOptions()
{
    // Without an active session or its options there is nothing to save, and the call quietly does
    // nothing.
    DGT_Session* s = dgt::SheetSession();
    if (s && s->options)
        s->options->Save(nullptr, s->toolWindow, s->infoWindow, s->options->ilcalib.GetSide());
}

// The unit sits behind HN_OptionsBaseUnit, outside the pages' copies: ShowDigitOptions sets it
// from the session's options before the sheet opens, and the Miscellaneous page changes it.
bool Inches()
{
    return HN_OptionsBaseUnit() == MTH_Units::INCH;
}

void Refuse(HWND page, uint16_t text, const char* fallback)
{
    HN_PageMessage(page, text, fallback, IDS_OPT_TITLE, "Manual Digitizing", MB_OK | MB_ICONEXCLAMATION);
}

// What the four pages share: a page records its code as the page shown last when it opens and
// loads its working copies from the session's options; Apply stores them (false: its values are
// refused and the operator stays on it); help is the language's.
class OptionsPage : public sv::PropertyPage {
public:
    OptionsPage(int code, const dgt::PageTemplate& t) : PropertyPage(t.module, t.name, t.title, t.icon), m_code(code)
    {
    }

protected:
    // The page opens over the session's options (null when there are none).
    virtual void Open(dgt::Options* o) = 0;
    // An implementation makes its checks before its first assignment, so a refused page leaves the
    // options as they were.
    virtual bool Store(dgt::Options& o) = 0;

    BOOL OnInit() override
    {
        // Recorded before Open, so the page counts as shown last even when there are no options to
        // load.
        dgt::SetOptionsLastPage(m_code);
        Open(SheetOptions());
        return TRUE;
    }

    LONG_PTR OnApply() override
    {
        // A field being typed in loses the focus and stores its value.
        SetFocus(m_hDlg);
        // SetFocus has by now sent EN_KILLFOCUS through OnCommand, so the working copies hold the
        // last typed value when Store reads them.
        dgt::Options* o = SheetOptions();
        // With no options there is nothing to store, and Apply counts as successful.
        const bool ok = !o || Store(*o);
        // PSNRET_INVALID_NOCHANGEPAGE makes the property sheet stay open on this page, so the
        // operator can correct the value.
        return ok ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override { return HN_PageHelpAsked(msg, wParam, lParam); }

private:
    int m_code;
};

// ---- Miscellaneous

class MiscPage : public OptionsPage {
public:
    // Lengths are held in mils whatever the display unit; Show formats them and Commit reads a
    // field back when it loses the focus.
    explicit MiscPage(const dgt::PageTemplate& t) : OptionsPage(dgt::PageMisc, t) {}

protected:
    void Open(dgt::Options* o) override
    {
        // Without options the copies stay zero, and Show still fills the fields from them.
        if (o)
            m_copy = {o->x_size, o->y_size, o->reduce_points, o->cursor, o->min_dist_cursor_points, o->square_size,
                      o->area};
        Show();
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        // Fields are taken over when they lose the focus, not at each keystroke, so a half-typed
        // number never reaches the copies. Commit ignores controls it doesn't know.
        if (code == EN_KILLFOCUS) {
            Commit(id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_MISC_SINGLE:
        case IDC_MISC_DOUBLE:
            m_copy.cursor = id == IDC_MISC_DOUBLE ? 1 : 0;
            Changed();
            return TRUE;
        case IDC_MISC_REDUCE:
            m_copy.reduce = Checked(id) ? 1 : 0;
            // The point spacing has a meaning only while points are reduced, so its field follows
            // the check box here and in Show.
            Enable(IDC_MISC_SPACING, m_copy.reduce != 0);
            Changed();
            return TRUE;
        case IDC_MISC_METRIC:
        case IDC_MISC_IMPERIAL:
            // The display unit changes at once, before any Apply; Store later copies it into the
            // options. The copies stay in mils, so Show only has to format them again, with no
            // conversion of the stored values.
            HN_OptionsBaseUnit() = Checked(IDC_MISC_IMPERIAL) ? MTH_Units::INCH : MTH_Units::MM;
            Show();
            Changed();
            return TRUE;
        case IDC_OPT_DEFAULT:
            Defaults(SheetOptions());
            return TRUE;
        default:
            return FALSE;
        }
    }

    bool Store(dgt::Options& o) override
    {
        // A table of no size divides by zero wherever the table is drawn.
        if (m_copy.x <= 0 || m_copy.y <= 0) {
            Refuse(m_hDlg, IDS_OPT_BAD_TABLE, "The table size must be greater than zero.");
            return false;
        }
        // Reached only with a valid table size: a refusal above returns before any option has been
        // written.
        o.x_size = m_copy.x;
        o.y_size = m_copy.y;
        o.cursor = m_copy.cursor;
        o.min_dist_cursor_points = m_copy.spacing;
        // The page has no field for the square size, so the copy comes from Open or Defaults. A
        // value under 196 mils is replaced by 393.7 (10 mm): 100 becomes 393.7, while 196 is kept.
        o.square_size = m_copy.square < 196.0f ? 393.7f : m_copy.square;
        o.area = m_copy.margins;
        o.BaseUnit = HN_OptionsBaseUnit();
        o.reduce_points = Checked(IDC_MISC_REDUCE) ? 1 : 0;
        // Cleared by every successful Apply of this page; no control here shows it.
        o.auto_save_win_param = 0;
        SaveOptions();
        return true;
    }

private:
    // Table sizes in metres in the metric display, in inches otherwise.
    void ShowTable(int id, int label, int32_t mils) const
    {
        // The default width of 94487 mils shows as 94.49 in inches; in the metric display it is
        // about 2399.97 mm, divided by 1000 to give 2.40 m.
        const MTH_Units u(MTH_Units::MILS);
        char t[64];
        if (Inches()) {
            snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::INCH, float(mils))));
            SetText(label, MTH_Units::GetShortName(MTH_Units::INCH));
        } else {
            snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::MM, float(mils))) / 1000.0);
            SetText(label, LangText(IDS_OPT_METRES, "m").c_str());
        }
        SetText(id, t);
    }

    // The inverse of ShowTable, with the fraction of a mil cut off. The text has two decimals, so
    // the round trip is not exact: 94487 mils shows as 2.40 m, and 2.40 m reads back as 2400 mm,
    // or 94488 mils.
    int32_t ReadTable(int id) const
    {
        const MTH_Units u(MTH_Units::MILS);
        const double t = HN_PageNumber(m_hDlg, id);
        // Metres are turned into millimetres first, because MTH_Units is asked for MM here just as
        // in ShowTable.
        return int32_t(Inches() ? u.FromUnit(MTH_Units::INCH, float(t)) : u.FromUnit(MTH_Units::MM, float(t * 1000.0)));
    }

    // Redraws every control from the copies and the shared unit. Whatever changes several copies
    // or the unit has to call it, or the fields would show old numbers beside the wrong unit.
    void Show() const
    {
        const HWND page = m_hDlg;
        // CheckRadioButton clears every button from the first id to the second and checks the
        // third, so the ids of a group must be consecutive in the resource header.
        CheckRadioButton(page, IDC_MISC_SINGLE, IDC_MISC_DOUBLE, m_copy.cursor ? IDC_MISC_DOUBLE : IDC_MISC_SINGLE);
        CheckRadioButton(page, IDC_MISC_METRIC, IDC_MISC_IMPERIAL, Inches() ? IDC_MISC_IMPERIAL : IDC_MISC_METRIC);
        Check(IDC_MISC_REDUCE, m_copy.reduce != 0);
        Enable(IDC_MISC_SPACING, m_copy.reduce != 0);
        HN_PageShowLength(page, IDC_MISC_SPACING, IDC_MISC_SPACING_UNIT, m_copy.spacing);
        ShowTable(IDC_MISC_X, IDC_MISC_X_UNIT, m_copy.x);
        ShowTable(IDC_MISC_Y, IDC_MISC_Y_UNIT, m_copy.y);
        HN_PageShowLength(page, IDC_MISC_LEFT, IDC_MISC_LEFT_UNIT, float(m_copy.margins.left));
        HN_PageShowLength(page, IDC_MISC_BOTTOM, IDC_MISC_BOTTOM_UNIT, float(m_copy.margins.bottom));
        HN_PageShowLength(page, IDC_MISC_RIGHT, IDC_MISC_RIGHT_UNIT, float(m_copy.margins.right));
        HN_PageShowLength(page, IDC_MISC_TOP, IDC_MISC_TOP_UNIT, float(m_copy.margins.top));
    }

    // Takes a single field into its copy, reading the text in the unit now displayed.
    void Commit(int id)
    {
        const HWND page = m_hDlg;
        switch (id) {
        case IDC_MISC_SPACING:
            m_copy.spacing = HN_PageReadLength(page, id);
            break;
        case IDC_MISC_X:
            m_copy.x = ReadTable(id);
            break;
        case IDC_MISC_Y:
            m_copy.y = ReadTable(id);
            break;
        case IDC_MISC_LEFT:
            // Margins are whole mils, so the cast drops the fraction: 10 mm, or 393.7 mils, is
            // kept as 393.
            m_copy.margins.left = int32_t(HN_PageReadLength(page, id));
            break;
        case IDC_MISC_BOTTOM:
            m_copy.margins.bottom = int32_t(HN_PageReadLength(page, id));
            break;
        case IDC_MISC_RIGHT:
            m_copy.margins.right = int32_t(HN_PageReadLength(page, id));
            break;
        case IDC_MISC_TOP:
            m_copy.margins.top = int32_t(HN_PageReadLength(page, id));
            break;
        default:
            // An unknown control returns here, so HN_PageFieldLeft runs only for the length fields
            // of this page.
            return;
        }
        HN_PageFieldLeft(page, id);
    }

    // Resets the copies to a table of about 2.4 m by 1 m, a spacing of 2 mm, squares of 10 mm and
    // no margins. The display unit and, when there are options, ViewMenuInNest change outside the
    // copies and so do not wait for Apply.
    void Defaults(dgt::Options* o)
    {
        m_copy.cursor = 0;
        m_copy.reduce = 0;
        m_copy.x = 94487;
        m_copy.y = 39369;
        m_copy.spacing = 78.74f;
        m_copy.square = 393.7f;
        m_copy.margins.Set(0, 0, 0, 0);
        // Set before Show, which picks the texts and unit labels by it.
        HN_OptionsBaseUnit() = MTH_Units::MM;
        // The piece menu's place depends on it: taken at once.
        if (o)
            o->GetDefault(o->ViewMenuInNest, o->ViewMenuInNest);
        Show();
    }

    // Open fills this by position from a braced list, so a field that is added or moved here must
    // be added or moved there too.
    struct Copies
    {
        int32_t x, y;  // table size, mils
        int32_t reduce, cursor;
        float spacing, square;
        LRECT margins;
    } m_copy{};
};

// ---- View

struct ViewButtons
{
    // Filled by position in Open and Defaults, so the order matters. The first seven are off at 0;
    // fill is 0 for boundary, 1 for solid and anything else for pattern.
    int32_t thread, dynamic, points, internal, axis, area, grid, fill;
};

// Only the grid values have working copies. The state of the buttons lives in the controls
// themselves, and Store reads it from there.
class ViewPage : public OptionsPage {
public:
    explicit ViewPage(const dgt::PageTemplate& t) : OptionsPage(dgt::PageView, t) {}

protected:
    void Open(dgt::Options* o) override
    {
        // Without options the controls keep the state their dialog template gives them.
        if (!o)
            return;
        m_copy = {o->grid_x, o->grid_y, o->grid_z, o->grid_angle};
        ShowGrid();
        ShowButtons({o->view_cursor_Thread, o->view_DrawDynamicLine, o->view_PointsOnLine, o->view_Digit_internal,
                     o->view_Digit_axis, o->view_work_area, o->view_grid, o->view_piece});
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        // The three spacings go into their copies here. The angle is let through without being
        // copied, since Store reads it straight from its field.
        if (code == EN_KILLFOCUS) {
            if (id == IDC_VIEW_GRID_X)
                m_copy.x = HN_PageReadLength(m_hDlg, id);
            else if (id == IDC_VIEW_GRID_Y)
                m_copy.y = HN_PageReadLength(m_hDlg, id);
            else if (id == IDC_VIEW_GRID_Z)
                m_copy.z = HN_PageReadLength(m_hDlg, id);
            else if (id != IDC_VIEW_ANGLE)
                return FALSE;
            HN_PageFieldLeft(m_hDlg, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_OPT_DEFAULT) {
            // The grid defaults are asked of the options object, so without one the button has no
            // effect.
            if (const dgt::Options* o = SheetOptions())
                Defaults(*o);
            return TRUE;
        }
        // A clicked button already holds its new state, so it is enough to report the change.
        Changed();
        return TRUE;
    }

    bool Store(dgt::Options& o) override
    {
        // A spacing below 1 mm draws the grid as millions of lines.
        const float mm = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::MM, 1.0f);
        // 1 mm is about 39.37 mils: a spacing of 20 is refused and 40 is accepted. Zero passes, as
        // it stands for no grid. All three are checked before any option is written.
        for (float g : {m_copy.x, m_copy.y, m_copy.z})
            if (g > 0.0f && g < mm) {
                Refuse(m_hDlg, IDS_OPT_BAD_GRID, "A grid spacing must be 0 (no grid) or at least 1 mm.");
                return false;
            }
        o.view_PointsOnLine = Checked(IDC_VIEW_POINTS) ? 1 : 0;
        o.view_cursor_Thread = Checked(IDC_VIEW_THREAD) ? 1 : 0;
        o.view_Digit_internal = Checked(IDC_VIEW_INTERNAL) ? 1 : 0;
        o.view_DrawDynamicLine = Checked(IDC_VIEW_DYNAMIC) ? 1 : 0;
        o.view_Digit_axis = Checked(IDC_VIEW_AXIS) ? 1 : 0;
        o.view_work_area = Checked(IDC_VIEW_AREA) ? 1 : 0;
        o.view_grid = Checked(IDC_VIEW_GRID) ? 1 : 0;
        // The inverse of the choice in ShowButtons: boundary 0, solid 1, pattern 2.
        o.view_piece = Checked(IDC_VIEW_BOUNDARY) ? 0 : Checked(IDC_VIEW_SOLID) ? 1 : 2;
        // A fixed value that no control of this page offers; each successful Apply writes it.
        o.print_piece_type = 1;
        o.grid_x = m_copy.x;
        o.grid_y = m_copy.y;
        o.grid_z = m_copy.z;
        // Taken from the field, because m_copy.angle serves only to display the loaded or default
        // angle.
        o.grid_angle = float(HN_PageNumber(m_hDlg, IDC_VIEW_ANGLE));
        SaveOptions();
        return true;
    }

private:
    void ShowGrid() const
    {
        HN_PageShowLength(m_hDlg, IDC_VIEW_GRID_X, IDC_VIEW_GRID_X_UNIT, m_copy.x);
        HN_PageShowLength(m_hDlg, IDC_VIEW_GRID_Y, IDC_VIEW_GRID_Y_UNIT, m_copy.y);
        HN_PageShowLength(m_hDlg, IDC_VIEW_GRID_Z, IDC_VIEW_GRID_Z_UNIT, m_copy.z);
        char t[64];
        snprintf(t, sizeof t, "%.2f", double(m_copy.angle));
        SetText(IDC_VIEW_ANGLE, t);
    }

    // Sets the buttons from given values instead of the options, so that Open and Defaults can
    // share it.
    void ShowButtons(const ViewButtons& b) const
    {
        CheckRadioButton(m_hDlg, IDC_VIEW_CROSS, IDC_VIEW_THREAD, b.thread ? IDC_VIEW_THREAD : IDC_VIEW_CROSS);
        Check(IDC_VIEW_DYNAMIC, b.dynamic != 0);
        Check(IDC_VIEW_POINTS, b.points != 0);
        Check(IDC_VIEW_INTERNAL, b.internal != 0);
        Check(IDC_VIEW_AXIS, b.axis != 0);
        Check(IDC_VIEW_AREA, b.area != 0);
        Check(IDC_VIEW_GRID, b.grid != 0);
        // A stored value other than 0 or 1 shows as pattern, and the next Apply writes it back as
        // 2.
        const int fill = b.fill == 0 ? IDC_VIEW_BOUNDARY : b.fill == 1 ? IDC_VIEW_SOLID : IDC_VIEW_PATTERN;
        // The range starts at the pattern button, so the ids run from pattern to boundary, against
        // the order of the stored values.
        CheckRadioButton(m_hDlg, IDC_VIEW_PATTERN, IDC_VIEW_BOUNDARY, fill);
    }

    void Defaults(const dgt::Options& o)
    {
        // In field order: cross cursor, dynamic line on, points on, internal and axis off, work
        // area on, grid on, solid fill.
        ShowButtons({0, 1, 1, 0, 0, 1, 1, 1});
        // The defaults land in the copies; o is const, so the options keep their own grid until
        // Apply.
        o.GetDefault(m_copy.x, o.grid_x);
        o.GetDefault(m_copy.y, o.grid_y);
        o.GetDefault(m_copy.z, o.grid_z);
        o.GetDefault(m_copy.angle, o.grid_angle);
        ShowGrid();
    }

    struct Copies
    {
        float x, y, z, angle;
    } m_copy{};
};

// ---- Colors

const char* const ColorNames[dgt::Color::Count] = {
    "Background", "Arrow", "Boundary line", "Internal line", "Bad material", "Thin material", "Grid",
    "Cursor axis", "Digitizing axis", "Working area", "Squares", "Menu background", "Calibration point",
    "Calibration point of selected", "Calibration center point"};

// Brings a stored or chosen index into the range of colorTemplate: -1 or TemplateCount gives 0,
// the first template.
int ValidTemplate(int t)
{
    return t >= 0 && t < dgt::Options::TemplateCount ? t : 0;
}

// Edits go to m_work, which holds the colours of one template at a time. They reach the options on
// Apply and also when another template is picked, since m_work is then needed for the new one.
class ColorsPage : public OptionsPage {
public:
    explicit ColorsPage(const dgt::PageTemplate& t) : OptionsPage(dgt::PageColors, t) {}

protected:
    void Open(dgt::Options* o) override
    {
        if (!o)
            return;
        m_templateIndex = ValidTemplate(o->ActualColor);
        HWND templates = Item(IDC_COLORS_TEMPLATES);
        SendMessageA(templates, CB_RESETCONTENT, 0, 0);
        // The names count from 1 but the rows from 0: "Template 1" is row 0, which is template
        // index 0.
        for (int i = 1; i <= dgt::Options::TemplateCount; ++i)
            SendMessageA(templates, CB_ADDSTRING, 0, LPARAM(LangFormat(IDS_OPT_TEMPLATE, "Template %d", i).c_str()));
        SendMessageA(templates, CB_SETCURSEL, WPARAM(m_templateIndex), 0);
        HWND list = Item(IDC_COLORS_LIST);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        // Row i stands for colour i, and OnCommand uses the selected row as the colour index. The
        // list box must therefore not sort its strings, and the text ids and ColorNames must
        // follow the order of dgt::Color.
        for (int i = 0; i < dgt::Color::Count; ++i)
            SendMessageA(list, LB_ADDSTRING, 0,
                         LPARAM(LangText(uint16_t(IDS_OPT_COLOR0 + i), ColorNames[i]).c_str()));
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        LoadWork(*o);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the selection is set here to match row 0.
        m_selected = 0;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& d) override
    {
        if (d.CtlID != IDC_COLORS_BOX)
            return false;
        DrawBox(d);
        return true;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        if (id == IDC_COLORS_LIST && code == LBN_SELCHANGE) {
            // LB_GETCURSEL gives LB_ERR (-1) when no row is selected; the previous colour then
            // stays selected.
            const LRESULT sel = SendMessageA(Item(id), LB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < dgt::Color::Count)
                m_selected = int(sel);
            RedrawBox();
            return TRUE;
        }
        if (id == IDC_COLORS_TEMPLATES && code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(Item(id), CB_GETCURSEL, 0, 0);
            dgt::Options* o = SheetOptions();
            // CB_ERR (-1) fails the range test, so the template changes only for a real row.
            if (o && sel >= 0 && sel < dgt::Options::TemplateCount)
                SwitchTemplate(*o, int(sel));
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_COLORS_CHOOSE) {
            // A reference into m_work: a new colour is written straight into the working set, and
            // the options are not touched here.
            COLORREF& c = m_work[m_selected];
            const COLORREF chosen = ChooseColorDlg(m_hDlg, c);
            if (chosen != c) {
                c = chosen;
                Changed();
                RedrawBox();
            }
            return TRUE;
        }
        if (id == IDC_OPT_DEFAULT) {
            // A default-constructed Color carries the default colours. They replace the working
            // set only.
            const dgt::Color defaults;
            for (int i = 0; i < dgt::Color::Count; ++i)
                m_work[i] = defaults[i];
            RedrawBox();
            return TRUE;
        }
        return FALSE;
    }

    bool Store(dgt::Options& o) override
    {
        StoreColors(o);
        return true;
    }

private:
    void RedrawBox() const
    {
        InvalidateRect(Item(IDC_COLORS_BOX), nullptr, TRUE);
    }

    void LoadWork(const dgt::Options& o)
    {
        for (int i = 0; i < dgt::Color::Count; ++i)
            m_work[i] = o.color[i];
    }

    // The working colours become the current ones and those of the template shown, which is
    // saved at once.
    void StoreColors(dgt::Options& o) const
    {
        // m_templateIndex must still name the template that m_work was loaded from, as it selects
        // the slot that is overwritten and saved.
        o.ActualColor = m_templateIndex;
        for (int i = 0; i < dgt::Color::Count; ++i)
            o.color[i] = m_work[i];
        o.colorTemplate[m_templateIndex] = o.color;
        o.colorTemplate[m_templateIndex].Save();
    }

    // The order matters. Going from template 0 to 2, StoreColors first writes the edits to slot 0,
    // because m_templateIndex is still 0; then the index becomes 2, slot 2 becomes the current
    // colours and m_work is loaded from them. Moving the index first would overwrite slot 2 with
    // the colours of slot 0.
    void SwitchTemplate(dgt::Options& o, int chosen)
    {
        // The edits belong to the template shown so far: saved now, whatever the sheet ends with.
        StoreColors(o);
        m_templateIndex = ValidTemplate(chosen);
        o.color = o.colorTemplate[m_templateIndex];
        LoadWork(o);
        RedrawBox();
    }

    void DrawBox(const DRAWITEMSTRUCT& d) const
    {
        if (HBRUSH b = CreateSolidBrush(m_work[m_selected])) {
            const HGDIOBJ old = SelectObject(d.hDC, b);
            Rectangle(d.hDC, d.rcItem.left, d.rcItem.top, d.rcItem.right, d.rcItem.bottom);
            // The old brush goes back first, because a GDI object must not be deleted while it is
            // selected into a device context.
            SelectObject(d.hDC, old);
            DeleteObject(b);
        }
    }

    // Kept within colorTemplate by ValidTemplate, since StoreColors indexes with it unchecked.
    int m_templateIndex = 0;
    int m_selected = 0;
    COLORREF m_work[dgt::Color::Count] = {};
};

// ---- System

struct SystemRow
{
    // The check box that shows the value.
    int id;
    int32_t dgt::System::*member;  // null: the options' menu-in-digitizing-area byte
    // The state the Default button gives the box; nonzero means checked.
    int32_t def;
};
// Open, the Default button and Store all loop over this table, so a further on/off option of
// dgt::System needs only its row here and its check box in the template.
const SystemRow SystemRows[] = {
    {IDC_SYS_NTHIDE, &dgt::System::NThide, 0},         {IDC_SYS_NIHIDE, &dgt::System::NIhide, 1},
    {IDC_SYS_INTERNAL, &dgt::System::Internal, 1},     {IDC_SYS_TOOLEXTENT, &dgt::System::ToolExtent, 1},
    {IDC_SYS_ORDERCOLOR, &dgt::System::NewMenuColor, 1}, {IDC_SYS_REALSIZE, &dgt::System::RealPSM, 0},
    {IDC_SYS_MENUINAREA, nullptr, 1},                  {IDC_SYS_MAGNIFY, &dgt::System::ShowMagnify, 0},
};

// Has no working copies: the check boxes hold the values from Open until Store reads them.
class SystemPage : public OptionsPage {
public:
    explicit SystemPage(const dgt::PageTemplate& t) : OptionsPage(dgt::PageSystem, t) {}

protected:
    void Open(dgt::Options* o) override
    {
        if (!o)
            return;
        // r.member is resolved before .* is applied, so this reads the field of o->system that the
        // row points to; a null pointer selects ViewMenuInNest.
        for (const SystemRow& r : SystemRows)
            Check(r.id, r.member ? o->system.*r.member != 0 : o->ViewMenuInNest != 0);
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_OPT_DEFAULT) {
            for (const SystemRow& r : SystemRows)
                Check(r.id, r.def != 0);
            Changed();
            return TRUE;
        }
        // The two window-position buttons carry no action.
        if (id == IDC_SYS_TOOLPOS || id == IDC_SYS_VIEWPOS)
            return TRUE;
        // Only check boxes in the table count as a change; any other button is left unhandled.
        for (const SystemRow& r : SystemRows)
            if (r.id == id) {
                Changed();
                return TRUE;
            }
        return FALSE;
    }

    bool Store(dgt::Options& o) override
    {
        // Every row is written, changed or not, as a plain 0 or 1.
        for (const SystemRow& r : SystemRows) {
            const bool on = Checked(r.id);
            if (r.member)
                o.system.*r.member = on ? 1 : 0;
            else
                o.ViewMenuInNest = on ? 1 : 0;
        }
        SaveOptions();
        return true;
    }
};

// Gives the page classes one creation form, so that they can stay private to this namespace. The
// caller owns the page and has to keep it until the sheet has closed.
template <class Page> std::unique_ptr<sv::PropertyPage> Make(const dgt::PageTemplate& t)
{
    return std::unique_ptr<sv::PropertyPage>(new Page(t));
}

}  // namespace

namespace dgt {

// These four share the signature of PageDef::make, through which the sheet creates its pages.
std::unique_ptr<sv::PropertyPage> MakeMiscPage(const PageTemplate& t) { return Make<MiscPage>(t); }
std::unique_ptr<sv::PropertyPage> MakeViewPage(const PageTemplate& t) { return Make<ViewPage>(t); }
std::unique_ptr<sv::PropertyPage> MakeColorsPage(const PageTemplate& t) { return Make<ColorsPage>(t); }
std::unique_ptr<sv::PropertyPage> MakeSystemPage(const PageTemplate& t) { return Make<SystemPage>(t); }

}  // namespace dgt
