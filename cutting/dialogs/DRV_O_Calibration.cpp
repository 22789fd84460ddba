// The built-in calibration routine: the dialog "CALIBDLG" plots a test figure with a rectangle
// of known size and turns the sizes the operator measures into coefficients.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <map>
#include <string>

namespace {
enum {
    ID_CONNECTION = 1003,
    ID_RECT = 1048,
    ID_X = 1051,
    ID_Y = 1052,
    ID_Z = 1053,
    ID_ACCEPT = 1058,
    ID_PEN = 1059,
    ID_RESET = 1060,
};
// Pairs of control id and help topic, closed by a pair of zeros, as WinHelp expects them.
const DWORD HELP_IDS[] = {1058, 30, 1003, 31, 1048, 32, 1051, 33, 1052, 34, 1053, 125, 1059, 35, 0, 0};

// nominal is the number the operator reads in the rectangle's own unit, millimetres the length
// actually plotted. For "3x3in" these are 3 and 3 * 25.4 = 76.2.
struct Rect
{
    uint16_t text;
    const char* fallback;
    double nominal;     // N, in the unit of its text
    double millimetres;  // a, the side plotted
};
// The order matters: OnInit fills the combo box in this order, and RectSize is both the combo
// index and the index into this array.
const Rect RECTS[4] = {{710, "10x10cm", 10.0, 100.0},
                       {711, "100x100mm", 100.0, 100.0},
                       {712, "3x3in", 3.0, 76.2},
                       {713, "3000x3000in/1000", 3000.0, 76.2}};

// The open General pages and the driver each edits.
std::map<HWND, DRV_O_Father*>& GeneralPages()
{
    static std::map<HWND, DRV_O_Father*> pages;
    return pages;
}

void Show(HWND dialog, int id, double v)
{
    char text[64];
    snprintf(text, sizeof(text), "%.6f", v);
    SetDlgItemTextA(dialog, id, text);
}

// Switches the dialog between its two states. While measuring, the size fields and the accept
// button are enabled and the plot button and rectangle choice are locked, so the rectangle cannot
// change under the sizes being typed; otherwise it is the reverse.
void Measuring(HWND dialog, bool on)
{
    for (int id : {ID_X, ID_Y, ID_Z, ID_ACCEPT})
        EnableWindow(GetDlgItem(dialog, id), on);
    EnableWindow(GetDlgItem(dialog, ID_CONNECTION), !on);
    EnableWindow(GetDlgItem(dialog, ID_RECT), !on);
}

// Any id other than ID_X and ID_Y yields the Z coefficient, so callers pass one of the three size
// fields only.
float& Coefficient(DRV_O_CalibDlgRec* r, int id)
{
    return id == ID_X ? r->CalibX : id == ID_Y ? r->CalibY : r->CalibZ;
}
}  // namespace

// DRV_O_CalibrationDialog uses the stored pointer without further checks, so a page has to be
// registered again with null before its driver is deleted.
void DRV_O_RegisterGeneralPage(HWND page, DRV_O_Father* driver)
{
    if (driver)
        GeneralPages()[page] = driver;
    else
        GeneralPages().erase(page);
}

void DRV_O_SheetPages::PlotFigure(HWND dialog, DRV_O_CalibDlgRec* r)
{
    DRV_O_Father* d = r->Driver;
    const Rect& rect = RECTS[r->RectSize >= 0 && r->RectSize < 4 ? r->RectSize : 0];
    const LRESULT pen = SendDlgItemMessageA(dialog, ID_PEN, CB_GETCURSEL, 0, 0);
    // Combo positions count from 0 and pens from 1; with no selection pen 1 is used.
    const uint16_t p = static_cast<uint16_t>((pen == CB_ERR ? 0 : pen) + 1);
    // The figure in millimetres; the points carry micrometres, so the device receives
    // millimetres times its "unit" steps.
    const double X = rect.millimetres * r->CalibX, Y = rect.millimetres * r->CalibY, B = 50.0;
    // Each entry is a target in millimetres and whether the pen is down on the way there. The
    // strokes are the two axes from the origin, the rectangle with its corner at (50, 50), then a
    // Y and an X beside the axis ends. With the 10x10cm rectangle and CalibX 1.02, X is 102, so
    // the right side lies at 152 mm, sent as 152000.
    const struct
    {
        double x, y;
        int down;
    } figure[17] = {{0, 170, 0},      {0, 0, 1},         {200, 0, 1},       {B, B, 0},         {B, B + Y, 1},
                    {B + X, B + Y, 1}, {B + X, B, 1},     {B, B, 1},         {6, 170, 0},       {10, 164, 1},
                    {10, 156, 1},      {10, 164, 1},      {14, 170, 1},      {200, 6, 0},       {186, 20, 1},
                    {200, 20, 0},      {186, 6, 1}};
    DRV_O_PointList list;
    for (const auto& f : figure) {
        ATR a;
        a.SetPen(p, f.down);
        a.SetTurn(1);
        list.Append(tagL3POINT(static_cast<int32_t>(f.x * 1000.0), static_cast<int32_t>(f.y * 1000.0), 0), a);
    }
    list.SetLineType(-1);
    // Without a connection nothing is plotted and no page is begun; from here on every path
    // reaches Close.
    if (d->Connect(d->m_vcd, dialog, 1) < 1)
        return;
    if (d->m_output) {
        const char* job = d->GetCurrentJobName();
        d->m_output->SetPreviewInfo(job ? job : "", d->GetName(), static_cast<int>(d->m_unit), -1, -1);
    }
    d->BeginPage(static_cast<DRV_O_PageSizes::SizeType>(-1));
    d->WritePoints(&list);
    d->EndPage();
    d->Close();
}

namespace {

// "CALIBDLG" over its working record: the coefficients shown as the sizes measured on the
// rectangle chosen.
class CalibDialog : public sv::DialogObject {
public:
    // The record is held by reference and edited in place, so it must outlive the dialog.
    explicit CalibDialog(DRV_O_CalibDlgRec& rec) : m_rec(rec) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        char title[200];
        snprintf(title, sizeof(title), "%s %s", DRV_O_Text(1147, "Calibration for"), m_rec.Driver->GetName());
        SetWindowTextA(dialog, title);
        HWND rects = GetDlgItem(dialog, ID_RECT);
        for (const Rect& rect : RECTS)
            SendMessageA(rects, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DRV_O_Text(rect.text, rect.fallback)));
        SendMessageA(rects, CB_SETCURSEL, 0, 0);
        HWND pens = GetDlgItem(dialog, ID_PEN);
        const std::string layer = DRV_O_Text(1171, "Layer ");
        // Item i - 1 stands for pen i, which PlotFigure reverses by adding 1.
        for (int i = 1; i <= 32; ++i) {
            char text[64];
            snprintf(text, sizeof(text), "%s %d", layer.c_str(), i);
            SendMessageA(pens, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        }
        SendMessageA(pens, CB_SETCURSEL, 0, 0);
        m_rec.RectSize = 0;
        SendDlgItemMessageA(dialog, ID_CONNECTION, BM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(LoadBitmapA(DRV_O_OwnModule(), MAKEINTRESOURCEA(1779))));
        for (int id : {ID_X, ID_Y, ID_Z}) {
            SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 25, 0);
            Show(dialog, id, Coefficient(&m_rec, id) * RECTS[0].nominal);
        }
        Measuring(dialog, false);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        const HWND dialog = m_hDlg;
        switch (id) {
        case ID_CONNECTION:
            // The accept button has to be enabled before it can take the focus, and the focus has
            // to leave the plot button, which is now disabled.
            Measuring(dialog, true);
            SetFocus(GetDlgItem(dialog, ID_ACCEPT));
            DRV_O_SheetPages::PlotFigure(dialog, &m_rec);
            return TRUE;
        // Nothing is read here: clicking the button takes the focus from the size field, and its
        // EN_KILLFOCUS has already stored the value.
        case ID_ACCEPT:
            Measuring(dialog, false);
            return TRUE;
        case ID_X:
        case ID_Y:
        case ID_Z:
            if (code == EN_KILLFOCUS)
                Measured(id);
            return TRUE;
        case ID_RECT:
            if (code == CBN_SELCHANGE)
                RectangleChosen();
            return TRUE;
        case ID_RESET:
            Measuring(dialog, false);
            m_rec.CalibX = m_rec.CalibY = m_rec.CalibZ = 1.0f;
            for (int e : {ID_X, ID_Y, ID_Z})
                Show(dialog, e, RECTS[m_rec.RectSize].nominal);
            return TRUE;
        default:
            // OK ends the dialog with 1, Cancel with 0.
            return DialogObject::OnCommand(id, code, control);
        }
    }

    void OnDestroy() override { DropPicture(); }

    bool OnHelp(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return DRV_O_DialogHelp(message, wParam, lParam, HELP_IDS);
    }

private:
    // A size measured on the rectangle: its coefficient (1 for nothing sensible).
    void Measured(int id)
    {
        char text[32] = "";
        GetDlgItemTextA(m_hDlg, id, text, sizeof(text));
        // A measured 9.8 on the 10x10cm rectangle gives the ratio 0.98 and the coefficient 1 /
        // 0.98, about 1.0204. Text that is no number reads as 0.
        double ratio = strtod(text, nullptr) / RECTS[m_rec.RectSize].nominal;
        // Written as a negated comparison so that NaN is caught along with zero and negative
        // values; the division below then never sees them.
        if (!(ratio > 0.0))
            ratio = 1.0;
        Coefficient(&m_rec, id) = static_cast<float>(1.0 / ratio);
    }

    // Another rectangle: the sizes shown are scaled to it.
    void RectangleChosen()
    {
        LRESULT sel = SendDlgItemMessageA(m_hDlg, ID_RECT, CB_GETCURSEL, 0, 0);
        if (sel == CB_ERR || sel > 3)
            return;
        for (int e : {ID_X, ID_Y, ID_Z}) {
            char text[32] = "";
            GetDlgItemTextA(m_hDlg, e, text, sizeof(text));
            double v = strtod(text, nullptr);
            // A shown 10.2 on the 10x10cm rectangle becomes 10.2 / 10 * 100 = 102 on the 100x100mm
            // one. The proportion stays the same, so the coefficients need no change.
            Show(m_hDlg, e, v / RECTS[m_rec.RectSize].nominal * RECTS[sel].nominal);
        }
        // Set only after the loop, which still divides by the old rectangle's size.
        m_rec.RectSize = static_cast<int32_t>(sel);
    }

    void DropPicture()
    {
        // A button does not own the bitmap given to it with BM_SETIMAGE, so the one loaded in
        // OnInit is deleted here. The handle is fetched back from the button, which must therefore
        // still exist.
        HBITMAP b = reinterpret_cast<HBITMAP>(SendDlgItemMessageA(m_hDlg, ID_CONNECTION, BM_GETIMAGE, IMAGE_BITMAP, 0));
        if (b)
            DeleteObject(b);
    }

    DRV_O_CalibDlgRec& m_rec;
};

}  // namespace

int DRV_O_CalibrationDialog(HWND owner, DRV_O_DERODA_InfoCalib* info, long)
{
    // Only an open General page names a driver.
    if (!info || !owner)
        return 0;
    const auto open = GeneralPages().find(owner);
    if (open == GeneralPages().end())
        return 0;
    DRV_O_Father* driver = open->second;
    std::unique_ptr<DRV_O_CalibDlgRec> r(new (std::nothrow) DRV_O_CalibDlgRec());
    if (!r)
        return 0;
    // The dialog works on a copy, so Cancel or a dialog that fails to open leaves info as it was;
    // only a result above 0 copies the coefficients back.
    r->CalibX = info->CalibX;
    r->CalibY = info->CalibY;
    r->CalibZ = info->CalibZ;
    r->RectSize = 0;
    r->Driver = driver;
    CalibDialog dialog(*r);
    INT_PTR result = LangDialogBoxParam("CALIBDLG", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
    if (result > 0) {
        info->CalibX = r->CalibX;
        info->CalibY = r->CalibY;
        info->CalibZ = r->CalibZ;
    }
    return result > 0 ? static_cast<int>(result) : 0;
}

namespace {
// The comma expression installs the routine during static initialisation; the constant exists only
// to carry that call.
[[maybe_unused]] const bool g_installed = (DRV_O_Father::SetBuiltinCalibrate(&DRV_O_CalibrationDialog), true);
}  // namespace
