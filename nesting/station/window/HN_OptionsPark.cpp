// The Park tools page of the nesting options: where the tool head parks on each table side,
// picked with two sliders over a picture of the table.
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_Options.h"
#include "common/MTH_Units.h"

#include <commctrl.h>
#include <algorithm>

namespace {

enum : int {
    IDC_PARK_USE = 1074,
    IDC_PARK_SIDE = 1044,
    IDC_PARK_X = 1070,
    IDC_PARK_Y = 1071,
    IDC_PARK_PICTURE = 182,
    IDC_DEFAULT = 200,
};

struct Place
{
    // Y is counted up from the bottom edge of the table, the opposite of the slider.
    int32_t x, y;  // millimetres
    uint8_t use;
};

// The working state, kept for the library's lifetime.
struct State
{
    int side;           // 0 left, 1 right
    // The entry of the side being edited lags behind the sliders until StoreEdit runs.
    Place sides[2];
    int32_t sliderX, sliderY;  // slider Y from the top of the picture
    uint8_t use;
    int32_t width, height;     // the table in whole millimetres
} g;

// The casts drop the fraction: a width of 1999.996 mm counts as 1999.
void TableSize(const Options& o)
{
    const MTH_Units u(MTH_Units::MILS);
    g.width = int32_t(u.ToUnit(MTH_Units::MM, float(o.x_size)));
    g.height = int32_t(u.ToUnit(MTH_Units::MM, float(o.y_size)));
}

void Ranges(HWND page)
{
    HWND x = GetDlgItem(page, IDC_PARK_X), y = GetDlgItem(page, IDC_PARK_Y);
    // The range travels as two 16-bit words, in which a negative size would turn into a large
    // positive one, hence the floor at 0. No redraw is asked for here, as ShowEdit follows.
    SendMessageA(x, TBM_SETRANGE, FALSE, MAKELPARAM(0, std::max(g.width, 0)));
    SendMessageA(y, TBM_SETRANGE, FALSE, MAKELPARAM(0, std::max(g.height, 0)));
    SendMessageA(x, TBM_SETPAGESIZE, 0, 100);
    SendMessageA(y, TBM_SETPAGESIZE, 0, 100);
}

void Redraw(HWND page) { InvalidateRect(GetDlgItem(page, IDC_PARK_PICTURE), nullptr, TRUE); }

// Needs the ranges set first, because a trackbar holds its position within its range. Setting a
// position this way sends no scroll message, so SlidersMoved does not run and the page is not
// marked changed.
void ShowEdit(HWND page)
{
    SendMessageA(GetDlgItem(page, IDC_PARK_X), TBM_SETPOS, TRUE, g.sliderX);
    SendMessageA(GetDlgItem(page, IDC_PARK_Y), TBM_SETPOS, TRUE, g.sliderY);
    HN_Page(page).Check(IDC_PARK_USE, g.use != 0);
    for (int id : {IDC_PARK_X, IDC_PARK_Y, IDC_PARK_PICTURE})
        EnableWindow(GetDlgItem(page, id), g.use ? TRUE : FALSE);
    Redraw(page);
}

void LoadEdit()
{
    const Place& p = g.sides[g.side];
    g.sliderX = p.x;
    // Turns the height above the bottom edge into a distance from the top: on a table 2000 high, y
    // 300 puts the slider at 1700. TableSize must have run before.
    g.sliderY = g.height - p.y;
    g.use = p.use;
}

// The inverse of LoadEdit: slider 1700 on a height of 2000 gives y 300 again. It writes to the
// side in g.side, so it has to run before that index changes.
void StoreEdit()
{
    g.sides[g.side] = {g.sliderX, g.height - g.sliderY, g.use};
}

// The options hold the parking place of one side at a time. Loading a side overwrites these
// members, so the caller must load the wanted side again afterwards.
void TakeSide(Options& o, int side)
{
    o.LoadParkingHead(side);
    g.sides[side] = {o.XParkPos_mm, o.YParkPos_mm, o.Use_Parking};
}

void Init(HWND page, Options* o)
{
    HN_SetOptionsLastPage(10);
    HWND list = GetDlgItem(page, IDC_PARK_SIDE);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // The order of the two entries matters: the list index is used as the side number.
    SendMessageA(list, CB_ADDSTRING, 0, LPARAM(HN_String(2715, "Left (Single)").c_str()));
    SendMessageA(list, CB_ADDSTRING, 0, LPARAM(HN_String(2716, "Right").c_str()));
    if (!o)
        return;
    g.side = o->ilcalib.GetSide() ? 1 : 0;
    TakeSide(*o, 0);
    TakeSide(*o, 1);
    // Puts the current side back into the options after both were read through them.
    o->LoadParkingHead(g.side);
    SendMessageA(list, CB_SETCURSEL, WPARAM(g.side), 0);
    // LoadEdit needs the table height, so the size is taken first.
    TableSize(*o);
    LoadEdit();
    g.use = o->Use_Parking;
    Ranges(page);
    ShowEdit(page);
}

// The table size in the options may have changed since the page was last shown. The new ranges are
// set and the sliders pulled inside them: with the width down from 3000 to 2000, a slider at 2500
// moves to 2000.
void Activated(HWND page)
{
    if (const Options* o = HN_SheetOptions())
        TableSize(*o);
    Ranges(page);
    g.sliderX = std::min(g.sliderX, g.width);
    g.sliderY = std::min(g.sliderY, g.height);
    ShowEdit(page);
}

// Reads both sliders whichever one moved, so horizontal and vertical scrolling share it. The
// values reach g.sides only with StoreEdit.
void SlidersMoved(HWND page)
{
    g.sliderX = int32_t(SendMessageA(GetDlgItem(page, IDC_PARK_X), TBM_GETPOS, 0, 0));
    g.sliderY = int32_t(SendMessageA(GetDlgItem(page, IDC_PARK_Y), TBM_GETPOS, 0, 0));
    Redraw(page);
    HN_Page(page).Changed();
}

void Apply(HWND, Options& o)
{
    // The side on the screen exists only in the edit values until this call.
    StoreEdit();
    for (int side = 0; side < 2; ++side) {
        o.XParkPos_mm = g.sides[side].x;
        o.YParkPos_mm = g.sides[side].y;
        o.Use_Parking = g.sides[side].use;
        o.SaveParkingHead(side);
    }
    // The loop leaves the right side's place in the options, so the place of the side in use is
    // loaded again before they are saved.
    o.LoadParkingHead(o.ilcalib.GetSide());
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

void Draw(const DRAWITEMSTRUCT& d)
{
    const RECT& r = d.rcItem;
    const int w = r.right - r.left, h = r.bottom - r.top;
    FillRect(d.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(d.hDC, &r, HBRUSH(GetStockObject(g.use ? BLACK_BRUSH : GRAY_BRUSH)));
    // A table below 1 mm is drawn as 1 mm.
    const int px = r.left + int(int64_t(g.sliderX) * w / std::max(g.width, 1));
    // The slider already counts from the top, like the picture, so nothing is flipped: 500 of 2000
    // in a picture 200 pixels high lies 50 pixels down. The product is formed in 64 bits so that
    // it cannot overflow.
    const int py = r.top + int(int64_t(g.sliderY) * h / std::max(g.height, 1));
    const COLORREF grey = RGB(128, 128, 128);
    // A dashed pen needs a width of 1; a wider one would draw solid lines.
    if (HPEN pen = CreatePen(PS_DASH, 1, g.use ? RGB(255, 0, 0) : grey)) {
        HGDIOBJ old = SelectObject(d.hDC, pen);
        // Keeps the gaps between the dashes from being filled with the background colour.
        const int oldBk = SetBkMode(d.hDC, TRANSPARENT);
        MoveToEx(d.hDC, px, r.top, nullptr);
        LineTo(d.hDC, px, r.bottom);
        MoveToEx(d.hDC, r.left, py, nullptr);
        LineTo(d.hDC, r.right, py);
        SetBkMode(d.hDC, oldBk);
        // The pen must be out of the device context before it can be deleted.
        SelectObject(d.hDC, old);
        DeleteObject(pen);
    }
    if (HBRUSH fill = CreateSolidBrush(g.use ? RGB(191, 191, 170) : grey)) {
        HGDIOBJ old = SelectObject(d.hDC, fill);
        Rectangle(d.hDC, px - 5, py - 8, px + 5, py + 8);
        SelectObject(d.hDC, old);
        DeleteObject(fill);
    }
    HGDIOBJ old = SelectObject(d.hDC, GetStockObject(g.use ? BLACK_BRUSH : GRAY_BRUSH));
    Ellipse(d.hDC, px - 3, py - 3, px + 3, py + 3);
    SelectObject(d.hDC, old);
}

class ParkPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        Init(m_hDlg, HN_SheetOptions());
        return TRUE;
    }

    bool OnHScroll(int, int, HWND) override
    {
        SlidersMoved(m_hDlg);
        return true;
    }

    bool OnVScroll(int, int, HWND) override
    {
        SlidersMoved(m_hDlg);
        return true;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& d) override
    {
        if (d.CtlID != IDC_PARK_PICTURE)
            return false;
        Draw(d);
        return true;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (id == IDC_PARK_SIDE && code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(page, id), CB_GETCURSEL, 0, 0);
            // Covers CB_ERR when nothing is selected, and keeps the index within g.sides.
            if (sel != 0 && sel != 1)
                return TRUE;
            // The old side is stored before g.side moves on, otherwise its edits would land on the
            // other side. Switching changes no value, so the page is not marked changed.
            StoreEdit();
            g.side = int(sel);
            LoadEdit();
            ShowEdit(page);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_PARK_USE:
            g.use = Checked(id) ? 1 : 0;
            ShowEdit(page);
            Changed();
            return TRUE;
        case IDC_PARK_PICTURE:
            Redraw(page);
            Changed();
            return TRUE;
        case IDC_DEFAULT:
            // Resets the shown side only. The sliders go to the left and bottom edges, and parking
            // is turned off, which disables them.
            g.sides[g.side] = {0, 0, 0};
            LoadEdit();
            ShowEdit(page);
            Changed();
            return TRUE;
        default:
            return FALSE;
        }
    }

    // The qualifier is needed: inside the class the plain name means this method, not the function
    // above.
    void Activated() override { ::Activated(m_hDlg); }
    void Store(HWND page, Options& o) override { Apply(page, o); }
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeParkPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<ParkPage>(t, param);
}
