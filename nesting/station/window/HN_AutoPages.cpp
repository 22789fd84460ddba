// The automatic nesting's option pages and the rectangular repeat's dialog.
#include "nesting/station/window/HN_AutoPages.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/window/HN_OwnedProc.h"
#include "common/OwnedDialog.h"
#include "common/MTH_Units.h"
#include "runtime/win/YrnMessageBox.h"
#include <commctrl.h>
#include <prsht.h>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

int g_lastPage = -1;

// The eight automatic-nesting values of a side, in their registry order.
enum { Direction, Type, Method, Rotate, StartX, StartY, SizeX, SizeY, ValueCount };

void FromOptions(const Options& o, int32_t* v)
{
    v[Direction] = o.NestomatDirection;
    v[Type] = o.TypeNestomat;
    v[Method] = o.MethodNestomat;
    v[Rotate] = o.RotateNestomat;
    v[StartX] = o.StartXNestomat;
    v[StartY] = o.StartYNestomat;
    v[SizeX] = o.SizeXNestomat;
    v[SizeY] = o.SizeYNestomat;
}

void ToOptions(Options& o, const int32_t* v)
{
    o.NestomatDirection = v[Direction];
    o.TypeNestomat = v[Type];
    o.MethodNestomat = v[Method];
    o.RotateNestomat = v[Rotate];
    o.StartXNestomat = v[StartX];
    o.StartYNestomat = v[StartY];
    o.SizeXNestomat = v[SizeX];
    o.SizeYNestomat = v[SizeY];
}

Options* ActiveOptions()
{
    HN_NestSession* s = g_NestSessions.GetActive();
    return s ? s->options : nullptr;
}

// The display unit a page was given (millimetres when none).
MTH_Units::UNITS PageUnit(LPARAM param)
{
    const auto* unit = reinterpret_cast<const int32_t*>(param);
    return unit ? MTH_Units::UNITS(*unit) : MTH_Units::MM;
}

void ShowLength(HWND dialog, int id, MTH_Units::UNITS unit, double internal, const char* format)
{
    const MTH_Units u(MTH_Units::MILS);
    char text[64];
    snprintf(text, sizeof text, format, u.Convert(MTH_Units::MILS, unit, internal));
    SetDlgItemTextA(dialog, id, text);
}

double ReadLength(HWND dialog, int id, MTH_Units::UNITS unit, int maxChars)
{
    char text[72] = {};
    GetDlgItemTextA(dialog, id, text, maxChars + 1);
    const MTH_Units u(MTH_Units::MILS);
    return u.Convert(unit, MTH_Units::MILS, atof(text));
}

// The picture of a start corner and first direction (codes 0 to 7): the table frame, the two
// axes and the arrow along the named edge.
void DrawDirection(const DRAWITEMSTRUCT& d, int code, bool lettersActive)
{
    HDC dc = d.hDC;
    RECT r = d.rcItem;
    HBRUSH fill = CreateSolidBrush(RGB(191, 191, 170));
    FillRect(dc, &r, fill);
    const int L = r.left + 5, B = r.bottom - 5;
    const POINT axes[9] = {{L, r.top + 40}, {L - 4, r.top + 48}, {L, r.top + 40}, {L + 4, r.top + 48}, {L, r.top + 40},
                           {L, B}, {r.right - 40, B}, {r.right - 48, B - 4}, {r.right - 48, B + 4}};
    Polyline(dc, axes, 7);
    MoveToEx(dc, r.right - 40, B, nullptr);
    LineTo(dc, r.right - 48, B + 4);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(lettersActive ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    TextOutA(dc, r.right - 20, B - 16, "X", 1);
    TextOutA(dc, r.left + 11, r.top + 4, "Y", 1);
    RECT t = r;
    t.left += 30;
    t.bottom -= 30;
    FrameRect(dc, &t, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // Corner 0 bottom left, 1 top left, 2 top right, 3 bottom right; codes 0-3 run clockwise
    // along the next edge, 4-7 the other way.
    const int corner = code & 3;
    const bool horizontal = (code < 4) ? (corner == 0 || corner == 2) : (corner == 1 || corner == 3);
    const int midX = (t.left + t.right) / 2, midY = (t.top + t.bottom) / 2;
    const bool atLeft = corner == 0 || corner == 1, atTop = corner == 1 || corner == 2;
    POINT a[7];
    if (horizontal) {
        const int y0 = atTop ? t.top + 10 : t.bottom - 30, y1 = y0 + 20;
        const int from = atLeft ? t.left + 20 : t.right - 20, to = atLeft ? midX + 10 : midX - 10;
        const int head = atLeft ? to - 10 : to + 10;
        const int ym = (y0 + y1) / 2;
        a[0] = {from, y0 + 5};
        a[1] = {head, y0 + 5};
        a[2] = {head, y0};
        a[3] = {to, ym};
        a[4] = {head, y1};
        a[5] = {head, y1 - 5};
        a[6] = {from, y1 - 5};
    } else {
        const int x0 = atLeft ? t.left + 10 : t.right - 30, x1 = x0 + 20;
        const int from = atTop ? t.top + 20 : t.bottom - 20, to = atTop ? midY + 10 : midY - 10;
        const int head = atTop ? to - 10 : to + 10;
        const int xm = (x0 + x1) / 2;
        a[0] = {x0 + 5, from};
        a[1] = {x0 + 5, head};
        a[2] = {x0, head};
        a[3] = {xm, to};
        a[4] = {x1, head};
        a[5] = {x1 - 5, head};
        a[6] = {x1 - 5, from};
    }
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    HGDIOBJ old = SelectObject(dc, black);
    Polygon(dc, a, 7);
    SelectObject(dc, old);
    DeleteObject(fill);
}

// ---------------------------------------------------------------------------------------------
// "AUNEST"

struct AunestState {
    MTH_Units::UNITS unit = MTH_Units::MM;
    int32_t values[2][ValueCount] = {};
    int side = 0;
};

void ShowAunest(HWND page, const AunestState& st, bool radios)
{
    const int32_t* v = st.values[st.side];
    ShowLength(page, IDC_AUNEST_STARTX, st.unit, v[StartX], "%.2f");
    ShowLength(page, IDC_AUNEST_SIZEX, st.unit, v[SizeX], "%.2f");
    ShowLength(page, IDC_AUNEST_SIZEY, st.unit, v[SizeY], "%.2f");
    ShowLength(page, IDC_AUNEST_STARTY, st.unit, v[StartY], "%.2f");
    for (int id = IDC_AUNEST_UNIT4; id <= IDC_AUNEST_UNIT4 + 3; ++id)
        SetDlgItemTextA(page, id, MTH_Units::GetShortName(st.unit));
    CheckDlgButton(page, IDC_AUNEST_MOUSE, v[Type] == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (radios) {
        for (int id = IDC_AUNEST_ROT_NONE; id <= IDC_AUNEST_ROT_NONE + 3; ++id)
            CheckDlgButton(page, id, BST_UNCHECKED);
        const int code = v[Rotate] > 2 ? 3 : v[Rotate] < 0 ? 0 : v[Rotate];
        CheckDlgButton(page, IDC_AUNEST_ROT_NONE + code, BST_CHECKED);
    }
    InvalidateRect(GetDlgItem(page, IDC_AUNEST_PICTURE), nullptr, TRUE);
}

void InitAunest(HWND page, AunestState* st, LPARAM param)
{
    g_lastPage = 9;
    Options* o = ActiveOptions();
    st->unit = PageUnit(param);
    if (o) {
        st->side = o->ilcalib.GetSide() ? 1 : 0;
        o->LoadNestomat(0);
        FromOptions(*o, st->values[0]);
        o->LoadNestomat(1);
        FromOptions(*o, st->values[1]);
        o->LoadNestomat(st->side);
    }
    HWND combo = GetDlgItem(page, IDC_AUNEST_SIDE);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(HN_String(2715, "Left (Single)").c_str()));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(HN_String(2716, "Right").c_str()));
    SendMessageA(combo, CB_SETCURSEL, WPARAM(st->side), 0);
    ShowAunest(page, *st, true);
}

void AunestEditDone(HWND page, AunestState& st, int id)
{
    int index;
    switch (id) {
    case IDC_AUNEST_STARTX: index = StartX; break;
    case IDC_AUNEST_STARTY: index = StartY; break;
    case IDC_AUNEST_SIZEX: index = SizeX; break;
    default: index = SizeY; break;
    }
    st.values[st.side][index] = int32_t(ReadLength(page, id, st.unit, 64));
    HWND edit = GetDlgItem(page, id);
    if (SendMessageA(edit, EM_GETMODIFY, 0, 0)) {
        PropSheet_Changed(GetParent(page), page);
        SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// "CUTSEQUENCE"

void EnableSequencer(HWND page, bool on)
{
    EnableWindow(GetDlgItem(page, IDC_SEQ_ORIGIN), on);
    EnableWindow(GetDlgItem(page, IDC_SEQ_DIRECTION), on);
}

class AunestPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        InitAunest(m_hDlg, &m_st, Param());
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        AunestState* st = &m_st;
        if (id == IDC_AUNEST_SIDE && code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(GetDlgItem(page, IDC_AUNEST_SIDE), CB_GETCURSEL, 0, 0);
            if (sel == 0 || sel == 1) {
                st->side = int(sel);
                ShowAunest(page, *st, true);
            }
            return TRUE;
        }
        if ((id == IDC_AUNEST_STARTX || id == IDC_AUNEST_STARTY || id == IDC_AUNEST_SIZEX || id == IDC_AUNEST_SIZEY) &&
            code == EN_KILLFOCUS) {
            AunestEditDone(page, *st, id);
            return TRUE;
        }
        if (id >= IDC_AUNEST_ROT_NONE && id <= IDC_AUNEST_ROT_NONE + 3 && code == BN_CLICKED) {
            st->values[st->side][Rotate] = id - IDC_AUNEST_ROT_NONE;
            PropSheet_Changed(GetParent(page), page);
            return TRUE;
        }
        if (id == IDC_AUNEST_MOUSE && code == BN_CLICKED) {
            st->values[st->side][Type] = IsDlgButtonChecked(page, IDC_AUNEST_MOUSE) == BST_CHECKED ? 1 : 0;
            PropSheet_Changed(GetParent(page), page);
            InvalidateRect(GetDlgItem(page, IDC_AUNEST_PICTURE), nullptr, TRUE);
            return TRUE;
        }
        return FALSE;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& d) override
    {
        DrawDirection(d, m_st.values[m_st.side][Direction] & 7, m_st.values[m_st.side][Type] != 0);
        return true;
    }

    INT_PTR OnNotify(NMHDR* header) override
    {
        return header->code == UINT(PSN_RESET) ? Result(PSNRET_NOERROR) : FALSE;
    }

    void Activated() override { ShowAunest(m_hDlg, m_st, false); }

    void Store(HWND, Options& o) override
    {
        ToOptions(o, m_st.values[0]);
        o.SaveNestomat(0);
        ToOptions(o, m_st.values[1]);
        o.SaveNestomat(1);
        o.LoadNestomat(o.ilcalib.GetSide() ? 1 : 0);
    }

private:
    AunestState m_st;
};

class CutSequencePage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        const HWND page = m_hDlg;
        g_lastPage = 8;
        const Options* o = ActiveOptions();
        m_dir = o ? o->SequenceCutDirection : 0;
        const bool on = o && o->ManualAutoSequenceCut;
        CheckRadioButton(page, IDC_SEQ_DISABLE, IDC_SEQ_ENABLE, on ? IDC_SEQ_ENABLE : IDC_SEQ_DISABLE);
        EnableSequencer(page, on);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (code != BN_CLICKED)
            return FALSE;
        int32_t dir = m_dir;
        switch (id) {
        case IDC_SEQ_DISABLE:
        case IDC_SEQ_ENABLE:
            EnableSequencer(page, id == IDC_SEQ_ENABLE);
            break;
        case IDC_SEQ_ORIGIN:
            dir = dir == 3 ? 0 : dir == 7 ? 4 : dir + 1;
            break;
        case IDC_SEQ_DIRECTION:
            dir = (dir + 4) % 8;
            break;
        default:
            return FALSE;
        }
        m_dir = dir;
        InvalidateRect(GetDlgItem(page, IDC_SEQ_PICTURE), nullptr, TRUE);
        PropSheet_Changed(GetParent(page), page);
        return TRUE;
    }

    bool OnDrawItem(int, const DRAWITEMSTRUCT& d) override
    {
        DrawDirection(d, int(m_dir) & 7, true);
        return true;
    }

    INT_PTR OnNotify(NMHDR* header) override
    {
        return header->code == UINT(PSN_RESET) ? Result(PSNRET_NOERROR) : FALSE;
    }

    void Store(HWND page, Options& o) override
    {
        o.SequenceCutDirection = m_dir;
        o.ManualAutoSequenceCut = IsDlgButtonChecked(page, IDC_SEQ_ENABLE) == BST_CHECKED ? 1 : 0;
        o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    }

private:
    // The cut direction the page shows until it is applied.
    int32_t m_dir = 0;
};

// "AUNESTCR" over the caller's RectAutoParams (the dialog's parameter), made at WM_INITDIALOG by
// OwnedDialog<AunestCrDialog, RectAutoParams>::Proc and deleted with the window.
class AunestCrDialog : public sv::DialogObject {
public:
    explicit AunestCrDialog(RectAutoParams* params) : m_params(params) {}

protected:
    bool OnClose() override
    {
        EndDialog(m_hDlg, 0);
        return true;
    }

private:
    static MTH_Units::UNITS Unit()
    {
        const HN_NestSession* s = g_NestSessions.GetActive();
        return s && s->options ? MTH_Units::UNITS(s->options->BaseUnit) : MTH_Units::MM;
    }

    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        RectAutoParams* p = m_params;
        const HN_NestSession* s = g_NestSessions.GetActive();
        const MTH_Units::UNITS unit = Unit();
        // Over the nesting window, or over the half of it that shows this table.
        RECT w, me;
        if (s && s->windows->hwnd && GetWindowRect(s->windows->hwnd, &w) && GetWindowRect(dialog, &me)) {
            const HN_NestView* v = s->View();
            const int shift = v ? v->windowOffsetX : 0;
            if (shift > 0)
                w.left += shift;
            else if (shift < 0)
                w.right = w.left - shift;
            SetWindowPos(dialog, nullptr, (w.left + w.right - (me.right - me.left)) / 2,
                         (w.top + w.bottom - (me.bottom - me.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        if (p) {
            SetDlgItemInt(dialog, IDC_AUNESTCR_ROWS, UINT(p->rows), TRUE);
            SetDlgItemInt(dialog, IDC_AUNESTCR_COLUMNS, UINT(p->columns), TRUE);
            ShowLength(dialog, IDC_AUNESTCR_ROWDIST, unit, p->rowDistance, "%f");
            ShowLength(dialog, IDC_AUNESTCR_COLDIST, unit, p->columnDistance, "%f");
        }
        SetDlgItemTextA(dialog, IDC_AUNESTCR_UNIT1, MTH_Units::GetShortName(unit));
        SetDlgItemTextA(dialog, IDC_AUNESTCR_UNIT2, MTH_Units::GetShortName(unit));
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND dialog = m_hDlg;
        RectAutoParams* p = m_params;
        const MTH_Units::UNITS unit = Unit();
        if (id == IDOK && p) {
            BOOL ok1 = FALSE, ok2 = FALSE;
            const UINT rows = GetDlgItemInt(dialog, IDC_AUNESTCR_ROWS, &ok1, FALSE);
            const UINT cols = GetDlgItemInt(dialog, IDC_AUNESTCR_COLUMNS, &ok2, FALSE);
            const float rd = float(ReadLength(dialog, IDC_AUNESTCR_ROWDIST, unit, 20));
            const float cd = float(ReadLength(dialog, IDC_AUNESTCR_COLDIST, unit, 20));
            const std::string caption = HN_String(2709, "Sarvel Nesting");
            // Zero rows would stack every copy on one point, a distance below the sample's
            // size would lay copies over each other. A small tolerance for the display rounding.
            const float tol = 0.01f;
            if (!ok1 || !ok2 || rows < 1 || cols < 1 || rows > 100000 || cols > 100000) {
                const std::string text = HN_String(3750, "Rows and columns must be 1 or more.");
                YrnMessageBox(dialog, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION, HN_ModuleInstance(), dialog,
                              YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
                return TRUE;
            }
            if (rd + tol < p->rowDistance || cd + tol < p->columnDistance) {
                const std::string text = HN_String(3751, "A distance cannot be below the size of the sample.");
                YrnMessageBox(dialog, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION, HN_ModuleInstance(), dialog,
                              YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
                return TRUE;
            }
            p->rows = int32_t(rows);
            p->columns = int32_t(cols);
            p->rowDistance = rd;
            p->columnDistance = cd;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }

    RectAutoParams* m_params;
};

}  // namespace

int HN_LastOptionsPage()
{
    return g_lastPage;
}

INT_PTR CALLBACK HN_AunestPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return HN_OwnedPage<AunestPage>::Proc(page, msg, wParam, lParam);
}

INT_PTR CALLBACK HN_CutSequencePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return HN_OwnedPage<CutSequencePage>::Proc(page, msg, wParam, lParam);
}

std::unique_ptr<HN_OptionsPage> HN_MakeAunestPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<AunestPage>(t, param);
}

std::unique_ptr<HN_OptionsPage> HN_MakeCutSequencePage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<CutSequencePage>(t, param);
}

INT_PTR CALLBACK HN_AunestCrProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<AunestCrDialog, RectAutoParams>::Proc(dialog, msg, wParam, lParam);
}
