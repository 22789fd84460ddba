// The Miscellaneous, View, Colors and System pages of the station's options sheet. Each keeps
// working copies of its values from its opening; Apply stores them into the active session's
// options and saves them.
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "common/ChooseColorDlg.h"
#include "common/MTH_Units.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>

namespace {

dgt::Options* SheetOptions()
{
    DGT_Session* s = dgt::SheetSession();
    return s ? s->options : nullptr;
}

// The whole options saved as a page's Apply does: the session's tool and info windows and the
// side of its calibration options.
void SaveOptions()
{
    DGT_Session* s = dgt::SheetSession();
    if (s && s->options)
        s->options->Save(nullptr, s->toolWindow, s->infoWindow, s->options->ilcalib.GetSide());
}

bool Inches()
{
    return HN_OptionsBaseUnit() == MTH_Units::INCH;
}

// Applies the page (false: its values are refused and the operator stays on it); the sheet's
// other notifications are accepted.
INT_PTR Notify(HWND page, LPARAM lParam, bool (*apply)(HWND page, dgt::Options& options))
{
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (!h || h->code != UINT(PSN_APPLY))
        return FALSE;
    // A field being typed in loses the focus and stores its value.
    SetFocus(page);
    dgt::Options* o = SheetOptions();
    const bool ok = !o || apply(page, *o);
    return HN_Page(page).Result(ok ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
}

void Refuse(HWND page, uint16_t text, const char* fallback)
{
    HN_PageMessage(page, text, fallback, IDS_OPT_TITLE, "Manual Digitizing", MB_OK | MB_ICONEXCLAMATION);
}

void Check(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// ---- Miscellaneous

struct MiscCopies
{
    int32_t x, y;  // table size, mils
    int32_t reduce, cursor;
    float spacing, square;
    LRECT margins;
} g_misc;

// Table sizes in metres in the metric display, in inches otherwise.
void ShowTable(HWND page, int id, int label, int32_t mils)
{
    const MTH_Units u(MTH_Units::MILS);
    char t[64], m[16];
    if (Inches()) {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::INCH, float(mils))));
        SetDlgItemTextA(page, label, MTH_Units::GetShortName(MTH_Units::INCH));
    } else {
        snprintf(t, sizeof t, "%.2f", double(u.ToUnit(MTH_Units::MM, float(mils))) / 1000.0);
        SetDlgItemTextA(page, label, HN_String(IDS_OPT_METRES, "m", m, sizeof m));
    }
    SetDlgItemTextA(page, id, t);
}

int32_t ReadTable(HWND page, int id)
{
    const MTH_Units u(MTH_Units::MILS);
    const double t = HN_PageNumber(page, id);
    return int32_t(Inches() ? u.FromUnit(MTH_Units::INCH, float(t)) : u.FromUnit(MTH_Units::MM, float(t * 1000.0)));
}

void ShowMisc(HWND page)
{
    CheckRadioButton(page, IDC_MISC_SINGLE, IDC_MISC_DOUBLE, g_misc.cursor ? IDC_MISC_DOUBLE : IDC_MISC_SINGLE);
    CheckRadioButton(page, IDC_MISC_METRIC, IDC_MISC_IMPERIAL, Inches() ? IDC_MISC_IMPERIAL : IDC_MISC_METRIC);
    Check(page, IDC_MISC_REDUCE, g_misc.reduce != 0);
    EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), g_misc.reduce ? TRUE : FALSE);
    HN_PageShowLength(page, IDC_MISC_SPACING, IDC_MISC_SPACING_UNIT, g_misc.spacing);
    ShowTable(page, IDC_MISC_X, IDC_MISC_X_UNIT, g_misc.x);
    ShowTable(page, IDC_MISC_Y, IDC_MISC_Y_UNIT, g_misc.y);
    HN_PageShowLength(page, IDC_MISC_LEFT, IDC_MISC_LEFT_UNIT, float(g_misc.margins.left));
    HN_PageShowLength(page, IDC_MISC_BOTTOM, IDC_MISC_BOTTOM_UNIT, float(g_misc.margins.bottom));
    HN_PageShowLength(page, IDC_MISC_RIGHT, IDC_MISC_RIGHT_UNIT, float(g_misc.margins.right));
    HN_PageShowLength(page, IDC_MISC_TOP, IDC_MISC_TOP_UNIT, float(g_misc.margins.top));
}

void CommitMisc(HWND page, int id)
{
    switch (id) {
    case IDC_MISC_SPACING:
        g_misc.spacing = HN_PageReadLength(page, id);
        break;
    case IDC_MISC_X:
        g_misc.x = ReadTable(page, id);
        break;
    case IDC_MISC_Y:
        g_misc.y = ReadTable(page, id);
        break;
    case IDC_MISC_LEFT:
        g_misc.margins.left = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_BOTTOM:
        g_misc.margins.bottom = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_RIGHT:
        g_misc.margins.right = int32_t(HN_PageReadLength(page, id));
        break;
    case IDC_MISC_TOP:
        g_misc.margins.top = int32_t(HN_PageReadLength(page, id));
        break;
    default:
        return;
    }
    HN_PageFieldLeft(page, id);
}

void MiscDefaults(HWND page, dgt::Options* o)
{
    g_misc.cursor = 0;
    g_misc.reduce = 0;
    g_misc.x = 94487;
    g_misc.y = 39369;
    g_misc.spacing = 78.74f;
    g_misc.square = 393.7f;
    g_misc.margins.Set(0, 0, 0, 0);
    HN_OptionsBaseUnit() = MTH_Units::MM;
    // The piece menu's place depends on it: taken at once.
    if (o)
        o->GetDefault(o->ViewMenuInNest, o->ViewMenuInNest);
    ShowMisc(page);
}

bool ApplyMisc(HWND page, dgt::Options& o)
{
    // A table of no size divides by zero wherever the table is drawn.
    if (g_misc.x <= 0 || g_misc.y <= 0) {
        Refuse(page, IDS_OPT_BAD_TABLE, "The table size must be greater than zero.");
        return false;
    }
    o.x_size = g_misc.x;
    o.y_size = g_misc.y;
    o.cursor = g_misc.cursor;
    o.min_dist_cursor_points = g_misc.spacing;
    o.square_size = g_misc.square < 196.0f ? 393.7f : g_misc.square;
    o.area = g_misc.margins;
    o.BaseUnit = HN_OptionsBaseUnit();
    o.reduce_points = Checked(page, IDC_MISC_REDUCE) ? 1 : 0;
    o.auto_save_win_param = 0;
    SaveOptions();
    return true;
}

// ---- View

struct ViewCopies
{
    float x, y, z, angle;
} g_view;

void ShowGrid(HWND page)
{
    HN_PageShowLength(page, IDC_VIEW_GRID_X, IDC_VIEW_GRID_X_UNIT, g_view.x);
    HN_PageShowLength(page, IDC_VIEW_GRID_Y, IDC_VIEW_GRID_Y_UNIT, g_view.y);
    HN_PageShowLength(page, IDC_VIEW_GRID_Z, IDC_VIEW_GRID_Z_UNIT, g_view.z);
    char t[64];
    snprintf(t, sizeof t, "%.2f", double(g_view.angle));
    SetDlgItemTextA(page, IDC_VIEW_ANGLE, t);
}

struct ViewButtons
{
    int32_t thread, dynamic, points, internal, axis, area, grid, fill;
};

void ShowViewButtons(HWND page, const ViewButtons& b)
{
    CheckRadioButton(page, IDC_VIEW_CROSS, IDC_VIEW_THREAD, b.thread ? IDC_VIEW_THREAD : IDC_VIEW_CROSS);
    Check(page, IDC_VIEW_DYNAMIC, b.dynamic != 0);
    Check(page, IDC_VIEW_POINTS, b.points != 0);
    Check(page, IDC_VIEW_INTERNAL, b.internal != 0);
    Check(page, IDC_VIEW_AXIS, b.axis != 0);
    Check(page, IDC_VIEW_AREA, b.area != 0);
    Check(page, IDC_VIEW_GRID, b.grid != 0);
    const int fill = b.fill == 0 ? IDC_VIEW_BOUNDARY : b.fill == 1 ? IDC_VIEW_SOLID : IDC_VIEW_PATTERN;
    CheckRadioButton(page, IDC_VIEW_PATTERN, IDC_VIEW_BOUNDARY, fill);
}

void InitView(HWND page, const dgt::Options& o)
{
    g_view = {o.grid_x, o.grid_y, o.grid_z, o.grid_angle};
    ShowGrid(page);
    ShowViewButtons(page, {o.view_cursor_Thread, o.view_DrawDynamicLine, o.view_PointsOnLine, o.view_Digit_internal,
                           o.view_Digit_axis, o.view_work_area, o.view_grid, o.view_piece});
}

void ViewDefaults(HWND page, const dgt::Options& o)
{
    ShowViewButtons(page, {0, 1, 1, 0, 0, 1, 1, 1});
    o.GetDefault(g_view.x, o.grid_x);
    o.GetDefault(g_view.y, o.grid_y);
    o.GetDefault(g_view.z, o.grid_z);
    o.GetDefault(g_view.angle, o.grid_angle);
    ShowGrid(page);
}

bool ApplyView(HWND page, dgt::Options& o)
{
    // A spacing below 1 mm draws the grid as millions of lines.
    const float mm = MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::MM, 1.0f);
    for (float g : {g_view.x, g_view.y, g_view.z})
        if (g > 0.0f && g < mm) {
            Refuse(page, IDS_OPT_BAD_GRID, "A grid spacing must be 0 (no grid) or at least 1 mm.");
            return false;
        }
    o.view_PointsOnLine = Checked(page, IDC_VIEW_POINTS) ? 1 : 0;
    o.view_cursor_Thread = Checked(page, IDC_VIEW_THREAD) ? 1 : 0;
    o.view_Digit_internal = Checked(page, IDC_VIEW_INTERNAL) ? 1 : 0;
    o.view_DrawDynamicLine = Checked(page, IDC_VIEW_DYNAMIC) ? 1 : 0;
    o.view_Digit_axis = Checked(page, IDC_VIEW_AXIS) ? 1 : 0;
    o.view_work_area = Checked(page, IDC_VIEW_AREA) ? 1 : 0;
    o.view_grid = Checked(page, IDC_VIEW_GRID) ? 1 : 0;
    o.view_piece = Checked(page, IDC_VIEW_BOUNDARY) ? 0 : Checked(page, IDC_VIEW_SOLID) ? 1 : 2;
    o.print_piece_type = 1;
    o.grid_x = g_view.x;
    o.grid_y = g_view.y;
    o.grid_z = g_view.z;
    o.grid_angle = float(HN_PageNumber(page, IDC_VIEW_ANGLE));
    SaveOptions();
    return true;
}

// ---- Colors

const char* const ColorNames[dgt::Color::Count] = {
    "Background", "Arrow", "Boundary line", "Internal line", "Bad material", "Thin material", "Grid",
    "Cursor axis", "Digitizing axis", "Working area", "Squares", "Menu background", "Calibration point",
    "Calibration point of selected", "Calibration center point"};

struct ColorCopies
{
    int templateIndex;
    int selected;
    COLORREF work[dgt::Color::Count];
} g_colors;

int ValidTemplate(int t)
{
    return t >= 0 && t < dgt::Options::TemplateCount ? t : 0;
}

void RedrawBox(HWND page)
{
    InvalidateRect(GetDlgItem(page, IDC_COLORS_BOX), nullptr, TRUE);
}

void LoadWork(const dgt::Options& o)
{
    for (int i = 0; i < dgt::Color::Count; ++i)
        g_colors.work[i] = o.color[i];
}

// The working colours become the current ones and those of the template shown, which is
// saved at once.
void StoreColors(dgt::Options& o)
{
    o.ActualColor = g_colors.templateIndex;
    for (int i = 0; i < dgt::Color::Count; ++i)
        o.color[i] = g_colors.work[i];
    o.colorTemplate[g_colors.templateIndex] = o.color;
    o.colorTemplate[g_colors.templateIndex].Save();
}

bool ApplyColors(HWND, dgt::Options& o)
{
    StoreColors(o);
    return true;
}

void InitColors(HWND page, const dgt::Options& o)
{
    g_colors.templateIndex = ValidTemplate(o.ActualColor);
    HWND templates = GetDlgItem(page, IDC_COLORS_TEMPLATES);
    SendMessageA(templates, CB_RESETCONTENT, 0, 0);
    char format[64], text[128];
    HN_String(IDS_OPT_TEMPLATE, "Template %d", format, sizeof format);
    for (int i = 1; i <= dgt::Options::TemplateCount; ++i) {
        snprintf(text, sizeof text, format, i);
        SendMessageA(templates, CB_ADDSTRING, 0, LPARAM(text));
    }
    SendMessageA(templates, CB_SETCURSEL, WPARAM(g_colors.templateIndex), 0);
    HWND list = GetDlgItem(page, IDC_COLORS_LIST);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < dgt::Color::Count; ++i)
        SendMessageA(list, LB_ADDSTRING, 0,
                     LPARAM(HN_String(uint16_t(IDS_OPT_COLOR0 + i), ColorNames[i], text, sizeof text)));
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    LoadWork(o);
    g_colors.selected = 0;
}

void SwitchTemplate(HWND page, dgt::Options& o, int chosen)
{
    // The edits belong to the template shown so far: saved now, whatever the sheet ends with.
    StoreColors(o);
    g_colors.templateIndex = ValidTemplate(chosen);
    o.color = o.colorTemplate[g_colors.templateIndex];
    LoadWork(o);
    RedrawBox(page);
}

void DrawColorBox(const DRAWITEMSTRUCT& d)
{
    if (HBRUSH b = CreateSolidBrush(g_colors.work[g_colors.selected])) {
        const HGDIOBJ old = SelectObject(d.hDC, b);
        Rectangle(d.hDC, d.rcItem.left, d.rcItem.top, d.rcItem.right, d.rcItem.bottom);
        SelectObject(d.hDC, old);
        DeleteObject(b);
    }
}

// ---- System

struct SystemRow
{
    int id;
    int32_t dgt::System::*member;  // null: the options' menu-in-digitizing-area byte
    int32_t def;
};
const SystemRow SystemRows[] = {
    {IDC_SYS_NTHIDE, &dgt::System::NThide, 0},         {IDC_SYS_NIHIDE, &dgt::System::NIhide, 1},
    {IDC_SYS_INTERNAL, &dgt::System::Internal, 1},     {IDC_SYS_TOOLEXTENT, &dgt::System::ToolExtent, 1},
    {IDC_SYS_ORDERCOLOR, &dgt::System::NewMenuColor, 1}, {IDC_SYS_REALSIZE, &dgt::System::RealPSM, 0},
    {IDC_SYS_MENUINAREA, nullptr, 1},                  {IDC_SYS_MAGNIFY, &dgt::System::ShowMagnify, 0},
};

void ShowSystem(HWND page, const dgt::Options& o)
{
    for (const SystemRow& r : SystemRows)
        Check(page, r.id, r.member ? o.system.*r.member != 0 : o.ViewMenuInNest != 0);
}

bool ApplySystem(HWND page, dgt::Options& o)
{
    for (const SystemRow& r : SystemRows) {
        const bool on = Checked(page, r.id);
        if (r.member)
            o.system.*r.member = on ? 1 : 0;
        else
            o.ViewMenuInNest = on ? 1 : 0;
    }
    SaveOptions();
    return true;
}

}  // namespace

INT_PTR CALLBACK DigitMiscPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    dgt::Options* o = SheetOptions();
    switch (msg) {
    case WM_INITDIALOG:
        dgt::SetOptionsLastPage(dgt::PageMisc);
        if (o)
            g_misc = {o->x_size, o->y_size, o->reduce_points, o->cursor, o->min_dist_cursor_points, o->square_size,
                      o->area};
        ShowMisc(page);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == EN_KILLFOCUS) {
            CommitMisc(page, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_MISC_SINGLE:
        case IDC_MISC_DOUBLE:
            g_misc.cursor = id == IDC_MISC_DOUBLE ? 1 : 0;
            HN_Page(page).Changed();
            return TRUE;
        case IDC_MISC_REDUCE:
            g_misc.reduce = Checked(page, id) ? 1 : 0;
            EnableWindow(GetDlgItem(page, IDC_MISC_SPACING), g_misc.reduce ? TRUE : FALSE);
            HN_Page(page).Changed();
            return TRUE;
        case IDC_MISC_METRIC:
        case IDC_MISC_IMPERIAL:
            HN_OptionsBaseUnit() = Checked(page, IDC_MISC_IMPERIAL) ? MTH_Units::INCH : MTH_Units::MM;
            ShowMisc(page);
            HN_Page(page).Changed();
            return TRUE;
        case IDC_OPT_DEFAULT:
            MiscDefaults(page, o);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_NOTIFY:
        return Notify(page, lParam, ApplyMisc);
    default:
        return dgt::PageHelp(msg, wParam, lParam);
    }
}

INT_PTR CALLBACK DigitViewPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    dgt::Options* o = SheetOptions();
    switch (msg) {
    case WM_INITDIALOG:
        dgt::SetOptionsLastPage(dgt::PageView);
        if (o)
            InitView(page, *o);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == EN_KILLFOCUS) {
            if (id == IDC_VIEW_GRID_X)
                g_view.x = HN_PageReadLength(page, id);
            else if (id == IDC_VIEW_GRID_Y)
                g_view.y = HN_PageReadLength(page, id);
            else if (id == IDC_VIEW_GRID_Z)
                g_view.z = HN_PageReadLength(page, id);
            else if (id != IDC_VIEW_ANGLE)
                return FALSE;
            HN_PageFieldLeft(page, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_OPT_DEFAULT) {
            if (o)
                ViewDefaults(page, *o);
            return TRUE;
        }
        HN_Page(page).Changed();
        return TRUE;
    }
    case WM_NOTIFY:
        return Notify(page, lParam, ApplyView);
    default:
        return dgt::PageHelp(msg, wParam, lParam);
    }
}

INT_PTR CALLBACK DigitColorsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    dgt::Options* o = SheetOptions();
    switch (msg) {
    case WM_INITDIALOG:
        dgt::SetOptionsLastPage(dgt::PageColors);
        if (o)
            InitColors(page, *o);
        return TRUE;
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!d || d->CtlID != IDC_COLORS_BOX)
            return FALSE;
        DrawColorBox(*d);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_COLORS_LIST && code == LBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(page, id), LB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < dgt::Color::Count)
                g_colors.selected = int(sel);
            RedrawBox(page);
            return TRUE;
        }
        if (id == IDC_COLORS_TEMPLATES && code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0);
            if (o && sel >= 0 && sel < dgt::Options::TemplateCount)
                SwitchTemplate(page, *o, int(sel));
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_COLORS_CHOOSE) {
            COLORREF& c = g_colors.work[g_colors.selected];
            const COLORREF chosen = ChooseColorDlg(page, c);
            if (chosen != c) {
                c = chosen;
                HN_Page(page).Changed();
                RedrawBox(page);
            }
            return TRUE;
        }
        if (id == IDC_OPT_DEFAULT) {
            const dgt::Color defaults;
            for (int i = 0; i < dgt::Color::Count; ++i)
                g_colors.work[i] = defaults[i];
            RedrawBox(page);
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY:
        return Notify(page, lParam, ApplyColors);
    default:
        return dgt::PageHelp(msg, wParam, lParam);
    }
}

INT_PTR CALLBACK DigitSystemPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    dgt::Options* o = SheetOptions();
    switch (msg) {
    case WM_INITDIALOG:
        dgt::SetOptionsLastPage(dgt::PageSystem);
        if (o)
            ShowSystem(page, *o);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_OPT_DEFAULT) {
            for (const SystemRow& r : SystemRows)
                Check(page, r.id, r.def != 0);
            HN_Page(page).Changed();
            return TRUE;
        }
        // The two window-position buttons carry no action.
        if (id == IDC_SYS_TOOLPOS || id == IDC_SYS_VIEWPOS)
            return TRUE;
        for (const SystemRow& r : SystemRows)
            if (r.id == id) {
                HN_Page(page).Changed();
                return TRUE;
            }
        return FALSE;
    }
    case WM_NOTIFY:
        return Notify(page, lParam, ApplySystem);
    default:
        return dgt::PageHelp(msg, wParam, lParam);
    }
}
