/*
 * Lets the user look through the sets of a calibration file, switch the active one, and add or
 * delete sets, in two modal dialogs that share one kind of parameter block. Reload collects the
 * sets in sets_ through the OnSet callback and puts pointers to its entries into the list box;
 * selecting, drawing, activating and removing work through those pointers. They hold until the
 * next MCM_RELOAD, which empties sets_. Creating a set opens the second dialog on a temporary
 * MirrCalib, which the controls edit directly and which counts only when the dialog returns 1.
 */
#include "nesting/station/window/MirrCalDlg.h"
#include "nesting/station/window/MirrCalDlgRes.h"
#include "nesting/station/model/HN_Module.h"
#include "common/OnScreen.h"
#include "common/OwnedDialog.h"
#include "common/CLS_Language.h"
#include "common/LangMessageBox.h"
#include "common/MTH_Units.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include <new>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A length in thousandths of an inch shown in the display unit, and back.
float ToDisplay(int32_t unit, float mils)
{
    return MTH_Units(MTH_Units::MILS).ToUnit(MTH_Units::UNITS(unit), mils);
}

float FromDisplay(int32_t unit, float v)
{
    return MTH_Units(MTH_Units::MILS).FromUnit(MTH_Units::UNITS(unit), v);
}

const char* UnitName(int32_t unit)
{
    return MTH_Units::GetShortName(MTH_Units::UNITS(unit));
}

// "sx x sy unit\n" of the cell size of a grid.
std::string CellSizeText(const MirrCalib& c, int32_t unit, int32_t precision)
{
    // Columns and rows count grid lines, so there is one cell fewer: 4 columns over a width of
    // 60000 mils give 60000 / 3 = 20000 mils per cell. A single line has no cell and shows as 0
    // instead of dividing by zero.
    const float cx = c.GetColumns() > 1 ? c.GetSize().x / float(c.GetColumns() - 1) : 0.0f;
    const float cy = c.GetRows() > 1 ? c.GetSize().y / float(c.GetRows() - 1) : 0.0f;
    char buf[160];
    snprintf(buf, sizeof buf, "%.*f x %.*f %s\n", int(precision), double(ToDisplay(unit, cx)), int(precision),
             double(ToDisplay(unit, cy)), UnitName(unit));
    return buf;
}

// ---- the set manager --------------------------------------------------------------------

class SetManager : public sv::DialogObject {
public:
    explicit SetManager(MirrCalDlgParams* p) : p_(p) {}

protected:
    BOOL OnInit() override;
    INT_PTR OnCommand(int id, int code, HWND) override;
    // MCM_RELOAD.
    INT_PTR OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnDrawItem(int id, const DRAWITEMSTRUCT& item) override;
    bool OnClose() override;

private:
    void Reload(WPARAM wParam);
    void Details(const MirrCalib* s);
    void Activate();
    void NewSet();
    void Remove();
    MirrCalib* Selected() const;
    // The active set is recognised by its name alone, and case counts, so two sets of one file
    // must not share a name.
    bool IsActive(const MirrCalib& s) const { return strcmp(s.GetName(), p_->calibration->GetName()) == 0; }
    HWND List() const { return GetDlgItem(m_hDlg, IDC_MC_LIST); }
    static int OnSet(const char* name, void* self);

    MirrCalDlgParams* p_;
    // Name of the active set when the dialog opened; OnClose compares against it.
    std::string opened_;
    // Holds the objects the list box items point to, so it may be emptied only after the list box
    // is.
    MirrCalList sets_;
    bool listing_ = false;
};

int SetManager::OnSet(const char* name, void* self)
{
    SetManager& m = *static_cast<SetManager*>(self);
    // The entry starts from the active calibration, and LoadSet then fills it with the named set,
    // so the active object itself stays as it is during the listing.
    MirrCalEntry entry(*m.p_->calibration);
    if (!entry.calib.LoadSet(name))
        return 0;  // it said why; the listing ends here
    return m.sets_.Add(&entry) ? 1 : 0;
}

// Gets the set from the item data of the selected line, or null when nothing is selected. The
// pointer leads into sets_ and must not be used after a reload.
MirrCalib* SetManager::Selected() const
{
    const LRESULT sel = SendMessageA(List(), LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return nullptr;
    const LRESULT data = SendMessageA(List(), LB_GETITEMDATA, WPARAM(sel), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<MirrCalib*>(data);
}

BOOL SetManager::OnInit()
{
    if (!p_ || !p_->calibration) {
        EndDialog(m_hDlg, -1);
        return TRUE;
    }
    opened_ = p_->calibration->GetName();
    std::string title = LangText(201) + "  " + p_->calibration->GetFileName() + " :";
    SetDlgItemTextA(m_hDlg, IDC_MC_TITLE, title.c_str());
    // Sent, not posted, so the list is filled and has the focus before this handler returns.
    SendMessageA(m_hDlg, MCM_RELOAD, MAKEWPARAM(1, 1), 0);
    return FALSE;  // the list has the focus
}

// Rebuilds the list from the calibration file. The low word of wParam is the 1-based position to
// select, where 0 selects nothing; a non-zero high word gives the list the focus.
void SetManager::Reload(WPARAM wParam)
{
    const int wanted = LOWORD(wParam);
    HWND list = List();
    // The items go before the entries they point to; the other way round, a repaint could reach a
    // removed set.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    sets_.RemoveAll();
    p_->calibration->EnumSets(&SetManager::OnSet, this);
    int added = 0;
    for (int ok = sets_.GoHead(); ok; ok = sets_.GoNext()) {
        // The list box is expected to be owner-drawn without stored strings: LB_ADDSTRING then
        // keeps this pointer as the item data that Selected and OnDrawItem read back.
        const LRESULT r = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&sets_.GetCurrent()->calib));
        if (r == LB_ERR || r == LB_ERRSPACE)
            break;
        ++added;
    }
    // The position is checked against the lines really added, which are fewer than sets_ holds if
    // the list box ran out of memory.
    if (wanted >= 1 && wanted <= added)
        SendMessageA(list, LB_SETCURSEL, WPARAM(wanted - 1), 0);
    if (sets_.GetCount() > 0) {
        // GetAt counts from 0 while the message counts from 1, so wanted = 1 asks for entry 0.
        MirrCalEntry* e = wanted >= 1 ? sets_.GetAt(uint16_t(wanted - 1)) : nullptr;
        Details(e ? &e->calib : nullptr);
    }
    if (HIWORD(wParam))
        SetFocus(list);
}

// Shows one set beside the list; with null the fields keep what they showed. The values are joined
// in the same order as the four label lines, one per line, so both texts must change together.
void SetManager::Details(const MirrCalib* s)
{
    if (!s)
        return;
    SetDlgItemTextA(m_hDlg, IDC_MC_COMMENT, s->GetComment());
    const std::string labels = LangText(19161) + "\n" + LangText(19162) + "\n" + LangText(19163) + "\n" + LangText(19164);
    SetDlgItemTextA(m_hDlg, IDC_MC_LABELS, labels.c_str());
    const int32_t u = p_->unit, n = p_->precision;
    char size[160], grid[80];
    snprintf(size, sizeof size, "%.*f x %.*f %s\n", int(n), double(ToDisplay(u, s->GetSize().x)), int(n),
             double(ToDisplay(u, s->GetSize().y)), UnitName(u));
    // Cells are shown, not grid lines: a set with 4 columns and 4 rows reads "3 columns x 3 rows".
    snprintf(grid, sizeof grid, "%d columns x %d rows\n", int(s->GetColumns() - 1), int(s->GetRows() - 1));
    const bool active = IsActive(*s);
    const std::string values = std::string(size) + grid + CellSizeText(*s, u, n) + (active ? "Yes" : "No");
    SetDlgItemTextA(m_hDlg, IDC_MC_VALUES, values.c_str());
    // The active set cannot be activated again. Activate calls Details after loading, which
    // refreshes this button too.
    EnableWindow(GetDlgItem(m_hDlg, IDC_MC_ACTIVATE), active ? FALSE : TRUE);
}

// Paints one line of the list: background, then the name, in bold for the active set. False leaves
// the message of another control unhandled.
bool SetManager::OnDrawItem(int id, const DRAWITEMSTRUCT& d)
{
    if (id != IDC_MC_LIST)
        return false;
    // An empty list box asks for item -1 to show its focus; there is no set behind it.
    if (d.itemID == UINT(-1))
        return true;
    if (d.itemAction & ODA_FOCUS) {
        // DrawFocusRect works by XOR, so the same call draws the rectangle when the focus comes
        // and removes it when the focus goes.
        DrawFocusRect(d.hDC, &d.rcItem);
        return true;
    }
    if (!(d.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
        return true;
    const MirrCalib* s = reinterpret_cast<const MirrCalib*>(d.itemData);
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    sv::ScopedBrush back(CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)));
    FillRect(d.hDC, &d.rcItem, back.Get());
    if (!s)
        return true;
    // Declared before the select below, so it is destroyed after it and the font outlives its use
    // in the context.
    sv::ScopedFont bold;
    if (IsActive(*s)) {
        LOGFONTA lf{};
        HFONT current = HFONT(GetCurrentObject(d.hDC, OBJ_FONT));
        if (current && GetObjectA(current, sizeof lf, &lf)) {
            lf.lfWeight = FW_BOLD;
            bold.Reset(CreateFontIndirectA(&lf));
        }
    }
    sv::ScopedSelect font(d.hDC, bold.Get());
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    TEXTMETRICA tm{};
    GetTextMetricsA(d.hDC, &tm);
    // Centres the text: an item from 20 to 36 with text 12 high starts at (20 + 36 - 12) / 2 = 22,
    // leaving 2 above and below.
    const int y = (d.rcItem.top + d.rcItem.bottom - tm.tmHeight) / 2;
    TextOutA(d.hDC, d.rcItem.left + 2, y, s->GetName(), int(strlen(s->GetName())));
    return true;
}

void SetManager::Activate()
{
    MirrCalib* s = Selected();
    if (!s)
        return;
    const std::string name = s->GetName();
    p_->calibration->LoadSet(name.c_str());
    Details(s);
    // The whole list is repainted because the bold face moves from one line to another.
    InvalidateRect(List(), nullptr, TRUE);
    SetFocus(List());
}

// Offers the selected set as a template, or a grid of 4 by 4 lines at the default size when none
// is selected, and stores the result if the dialog is confirmed.
void SetManager::NewSet()
{
    MirrCalib fresh(p_->calibration->GetModule());
    if (const MirrCalib* s = Selected()) {
        fresh.SetName(s->GetName());
        fresh.SetComment(s->GetComment());
        fresh.SetSize(s->GetSize());
        fresh.SetRows(s->GetRows());
        fresh.SetColumns(s->GetColumns());
    } else {
        fresh.SetRows(4);
        fresh.SetColumns(4);
        if (p_->defaultSize)
            fresh.SetSize(*p_->defaultSize);
    }
    // Passing sets_ makes the dialog refuse names already listed. That includes the name copied
    // from the template, so OK is refused until the user changes it.
    MirrCalDlgParams block{&fresh, p_->unit, p_->precision, nullptr, &sets_};
    if (MirrCalNewSet(m_hDlg, &block) == 1) {
        MirrCalEntry entry(fresh);
        if (sets_.Add(&entry)) {
            MirrCalib& c = sets_.GetCurrent()->calib;
            const std::string name = fresh.GetName(), comment = fresh.GetComment();
            int saved = c.Define(name.c_str(), comment.c_str(), fresh.GetSize().x, fresh.GetSize().y, fresh.GetRows(),
                                 fresh.GetColumns());
            // Each step runs only if the one before succeeded, so nothing is written for a set
            // that could not be defined or given its file name.
            saved = saved && c.SetFileName(p_->calibration->GetFileName());
            saved = saved && c.SaveCurrentSet();
            if (!saved)
                LangMessageBox(m_hDlg, 19201, 0, MB_OK | MB_ICONEXCLAMATION);
            // The new entry was counted by Add, so the count is its 1-based position: the fourth
            // set is selected as 4. The reload then drops the entry made here and lists the sets
            // again.
            SendMessageA(m_hDlg, MCM_RELOAD, MAKEWPARAM(sets_.GetCount(), 1), 0);
        }
    }
    SetFocus(List());
}

void SetManager::Remove()
{
    MirrCalib* s = Selected();
    if (!s)
        return;
    // Refused before the question is asked, because p_->calibration still stands for this set.
    if (IsActive(*s)) {
        LangMessageBox(m_hDlg, 19191, 19190, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (LangMessageBox(m_hDlg, 19196, 19195, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // A copy of the name, so the argument does not depend on the object DeleteSet is working
        // on.
        const std::string name = s->GetName();
        s->DeleteSet(name.c_str());
        // The reload empties sets_, so s is not to be used from here on.
        SendMessageA(m_hDlg, MCM_RELOAD, MAKEWPARAM(1, 0), 0);
        SetFocus(List());
    }
}

INT_PTR SetManager::OnCommand(int id, int code, HWND)
{
    switch (id) {
    case IDC_MC_LIST:
        if (code == LBN_SELCHANGE)
            Details(Selected());
        break;
    case IDC_MC_ACTIVATE:
        Activate();
        break;
    case IDC_MC_NEW:
        NewSet();
        break;
    case IDC_MC_REMOVE:
        Remove();
        break;
    case IDC_MC_CLOSE:
        // Leaves through WM_CLOSE, so that OnClose works out the result for the button as well.
        PostMessageA(m_hDlg, WM_CLOSE, 0, 0);
        break;
    default:
        break;  // Escape (IDCANCEL) does not close the manager
    }
    return TRUE;
}

INT_PTR SetManager::OnUserMessage(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg != MCM_RELOAD)
        return FALSE;
    Reload(wParam);
    return TRUE;
}

bool SetManager::OnClose()
{
    // Compares the text of the names, not pointers. Going from set A to B and back to A therefore
    // counts as unchanged and returns 0.
    EndDialog(m_hDlg, opened_ != p_->calibration->GetName() ? 1 : 0);
    return true;
}

// ---- the new-set dialog -----------------------------------------------------------------

class NewSetDialog : public sv::DialogObject {
public:
    explicit NewSetDialog(MirrCalDlgParams* p) : p_(p) {}

protected:
    BOOL OnInit() override;
    INT_PTR OnCommand(int id, int code, HWND) override;
    // MCM_CELLSIZE.
    INT_PTR OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnClose() override;

private:
    std::string ItemText(int id, int limit) const;
    void Check(int textId);

    MirrCalDlgParams* p_;
    // True while OnInit fills the controls; OnCommand then ignores their change notifications.
    bool filling_ = false;
};

// The extra character is for the terminator. With a buffer of 256, limit must not exceed 255.
std::string NewSetDialog::ItemText(int id, int limit) const
{
    char buf[256] = {};
    GetDlgItemTextA(m_hDlg, id, buf, limit + 1);
    return buf;
}

BOOL NewSetDialog::OnInit()
{
    if (!p_ || !p_->calibration) {
        EndDialog(m_hDlg, -1);
        return TRUE;
    }
    MirrCalib& c = *p_->calibration;
    // Setting an edit text sends EN_CHANGE at once. Without the flag the rounded text would be
    // written back: 1234.567 mils, shown in inches as "1.23", would become 1230.
    filling_ = true;
    SendDlgItemMessageA(m_hDlg, IDC_MCN_NAME, EM_LIMITTEXT, MirrCalib::NameChars, 0);
    SendDlgItemMessageA(m_hDlg, IDC_MCN_COMMENT, EM_LIMITTEXT, MirrCalib::CommentChars, 0);
    SetDlgItemTextA(m_hDlg, IDC_MCN_NAME, c.GetName());
    SetDlgItemTextA(m_hDlg, IDC_MCN_COMMENT, c.GetComment());
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", int(p_->precision), double(ToDisplay(p_->unit, c.GetSize().x)));
    SetDlgItemTextA(m_hDlg, IDC_MCN_SIZEX, buf);
    snprintf(buf, sizeof buf, "%.*f", int(p_->precision), double(ToDisplay(p_->unit, c.GetSize().y)));
    SetDlgItemTextA(m_hDlg, IDC_MCN_SIZEY, buf);
    for (int id : {IDC_MCN_COLUMNS, IDC_MCN_ROWS})
        for (int n = 2; n <= 50; ++n) {
            snprintf(buf, sizeof buf, "%d", n);
            SendDlgItemMessageA(m_hDlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(buf));
        }
    // The boxes offer 2 to 50 cells from index 0, while the object stores lines, one more than
    // cells. 4 stored columns are 3 cells, at index 4 - 3 = 1.
    SendDlgItemMessageA(m_hDlg, IDC_MCN_COLUMNS, CB_SETCURSEL, WPARAM(c.GetColumns() - 3), 0);
    SendDlgItemMessageA(m_hDlg, IDC_MCN_ROWS, CB_SETCURSEL, WPARAM(c.GetRows() - 3), 0);
    SetDlgItemTextA(m_hDlg, IDC_MCN_UNIT, UnitName(p_->unit));
    filling_ = false;
    PostMessageA(m_hDlg, MCM_CELLSIZE, 0, 0);
    return TRUE;
}

void NewSetDialog::Check(int textId)
{
    LangMessageBox(m_hDlg, uint16_t(textId), 19180, MB_OK | MB_ICONEXCLAMATION);
}

// Writes each edit straight into the calibration object, so OK only has to check it. After a
// cancel the object keeps the edits, and the caller has to go by the result.
INT_PTR NewSetDialog::OnCommand(int id, int code, HWND)
{
    MirrCalib& c = *p_->calibration;
    switch (id) {
    case IDC_MCN_NAME:
    case IDC_MCN_COMMENT:
        if (code == EN_CHANGE && !filling_) {
            const std::string t = ItemText(id, MirrCalib::CommentChars);
            if (id == IDC_MCN_NAME)
                c.SetName(t.substr(0, MirrCalib::NameChars).c_str());
            else
                c.SetComment(t.c_str());
        }
        break;
    case IDC_MCN_SIZEX:
    case IDC_MCN_SIZEY:
        if (code == EN_CHANGE && !filling_) {
            // atof gives 0 for text that is not a number, and OK refuses a size of 0.
            const float v = FromDisplay(p_->unit, float(atof(ItemText(id, 60).c_str())));
            tagFPOINT size = c.GetSize();
            (id == IDC_MCN_SIZEX ? size.x : size.y) = v;
            c.SetSize(size);
            SendMessageA(m_hDlg, MCM_CELLSIZE, 0, 0);
        }
        break;
    case IDC_MCN_COLUMNS:
    case IDC_MCN_ROWS: {
        if (filling_)
            break;
        const LRESULT sel = SendDlgItemMessageA(m_hDlg, id, CB_GETCURSEL, 0, 0);
        char buf[16] = {};
        // The length must stay below 16, which leaves room for the terminator CB_GETLBTEXT adds.
        if (sel != CB_ERR && SendDlgItemMessageA(m_hDlg, id, CB_GETLBTEXTLEN, WPARAM(sel), 0) < LRESULT(sizeof buf))
            SendDlgItemMessageA(m_hDlg, id, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(buf));
        const int n = atoi(buf);
        // Without a selection buf stays empty, atoi gives 0 and the grid is left alone. Otherwise
        // a chosen 3 is stored as 4 lines.
        if (n != 0) {
            if (id == IDC_MCN_COLUMNS)
                c.SetColumns(n + 1);
            else
                c.SetRows(n + 1);
            SendMessageA(m_hDlg, MCM_CELLSIZE, 0, 0);
        }
        break;
    }
    case IDOK: {
        bool taken = false;
        if (p_->existing)
            for (const MirrCalEntry& e : *p_->existing)
                if (strcmp(e.calib.GetName(), c.GetName()) == 0) {
                    taken = true;
                    break;
                }
        if (taken)
            Check(19181);
        else if (c.GetName()[0] == 0)
            Check(19182);
        else if (!(c.GetSize().x > 0.0f) || !(c.GetSize().y > 0.0f))
            Check(19183);
        else
            EndDialog(m_hDlg, 1);
        break;
    }
    case IDCANCEL:
        EndDialog(m_hDlg, 0);
        break;
    default:
        break;
    }
    return TRUE;
}

INT_PTR NewSetDialog::OnUserMessage(UINT msg, WPARAM, LPARAM)
{
    if (msg != MCM_CELLSIZE)
        return FALSE;
    SetDlgItemTextA(m_hDlg, IDC_MCN_CELL, CellSizeText(*p_->calibration, p_->unit, p_->precision).c_str());
    return TRUE;
}

bool NewSetDialog::OnClose()
{
    EndDialog(m_hDlg, 0);
    return true;
}

// The answer of a dialog procedure; at WM_INITDIALOG a dialog left without its object (no
// memory for it) ends at once with -1, as one without a block does.
INT_PTR EndUnbound(HWND dialog, UINT msg, INT_PTR answer)
{
    if (msg == WM_INITDIALOG && !sv::DialogObject::FromHandle(dialog))
        EndDialog(dialog, -1);
    return answer;
}

}  // namespace

INT_PTR CALLBACK MirrCalMngProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The dialog object's own procedure runs first, as an argument, so at WM_INITDIALOG EndUnbound
    // looks for the object after the attempt to bind it.
    return EndUnbound(dialog, msg, OwnedDialog<SetManager, MirrCalDlgParams>::Proc(dialog, msg, wParam, lParam));
}

INT_PTR CALLBACK MirrCalNewProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return EndUnbound(dialog, msg, OwnedDialog<NewSetDialog, MirrCalDlgParams>::Proc(dialog, msg, wParam, lParam));
}

INT_PTR MirrCalManage(HWND owner, MirrCalDlgParams* params)
{
    if (!params || !params->calibration)
        return -1;
    return LangDialogBoxParam("MCDLG_MNG", owner, sv::OnScreenDlgProc<MirrCalMngProc>, reinterpret_cast<LPARAM>(params));
}

INT_PTR MirrCalNewSet(HWND owner, MirrCalDlgParams* params)
{
    if (!params || !params->calibration)
        return -1;
    HMODULE module = params->calibration->GetModule();
    // Lives until the modal call has returned, so it spans the whole life of the dialog.
    const sv::OnScreenDialogs onScreen;
    return DialogBoxParamA(module ? HINSTANCE(module) : HN_ModuleInstance(), "MCDLG_NEW", owner, MirrCalNewProc,
                           reinterpret_cast<LPARAM>(params));
}
