// The tool order dialogs: "TOOLSORTDLG" (the 91 positions) and "TOOLSORTITEMDLG" (one position).
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
enum { ID_LIST = 1099, ID_UP = 1015, ID_DOWN = 1017, ID_EDIT = 1018, ID_ITEM_TEXT = 1104, ID_PAUSE = 1034, ID_NOTE = 1038 };
// Private to ToolSortDialog, which posts it to itself to fill the list once OnInit is done.
const UINT WM_REFILL = WM_APP + 1;

std::string Cell(HWND list, int item, int column, int limit = 512)
{
    // One more than the limit for the terminator, which cchTextMax counts too. The resize below
    // trims the string to the text received.
    std::string text(static_cast<size_t>(limit) + 1, '\0');
    LVITEMA it;
    memset(&it, 0, sizeof(it));
    it.iSubItem = column;
    it.pszText = &text[0];
    it.cchTextMax = limit + 1;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
    text.resize(strlen(text.c_str()));
    return text;
}


// Two digits with a leading zero: 7 becomes "07", and atoi in Edit and Store turns it back into 7.
std::string ToolText(int tool)
{
    char text[16];
    snprintf(text, sizeof(text), "%02d", tool);
    return text;
}

// Fixes the text form that Edit and Store read back: column 0 the tool number, column 1 "ON" or
// "OFF", column 2 the note, cut to 249 characters. Changing a word or column here means changing
// the readers too.
void WriteRow(HWND list, int item, int tool, int pause, const std::string& note)
{
    DRV_O_SetListCell(list, item, 0, ToolText(tool));
    DRV_O_SetListCell(list, item, 1, pause ? "ON" : "OFF");
    DRV_O_SetListCell(list, item, 2, note.substr(0, 249));
}


// Exchanges the three texts and leaves the rows themselves in place. Both cells are read before
// either is written, so nothing is lost. The count of 3 has to follow the number of columns.
void SwapRows(HWND list, int a, int b)
{
    for (int c = 0; c < 3; ++c) {
        std::string ta = Cell(list, a, c), tb = Cell(list, b, c);
        DRV_O_SetListCell(list, a, c, tb);
        DRV_O_SetListCell(list, b, c, ta);
    }
}

// "TOOLSORTITEMDLG": one position's pause and note into the record.
class ToolSortItemDialog : public sv::DialogObject {
public:
    explicit ToolSortItemDialog(DRV_O_ToolSortRec& rec) : m_rec(rec) {}

protected:
    BOOL OnInit() override
    {
        char text[32];
        snprintf(text, sizeof(text), "Tool %02d", m_rec.Tool);
        SetDlgItemTextA(m_hDlg, ID_ITEM_TEXT, text);
        CheckDlgButton(m_hDlg, ID_PAUSE, m_rec.StopAfter ? BST_CHECKED : BST_UNCHECKED);
        SendDlgItemMessageA(m_hDlg, ID_NOTE, EM_LIMITTEXT, 512, 0);
        SetDlgItemTextA(m_hDlg, ID_NOTE, m_rec.Note.c_str());
        return TRUE;
    }

    // The caller's record is changed here and nowhere else in the dialog, so Cancel leaves it as
    // it was passed in.
    void OnOk() override
    {
        m_rec.StopAfter = IsDlgButtonChecked(m_hDlg, ID_PAUSE) ? 1 : 0;
        char note[511];
        GetDlgItemTextA(m_hDlg, ID_NOTE, note, sizeof(note));
        m_rec.Note = note;
        EndDialog(m_hDlg, 1);
    }

    void OnCancel() override { EndDialog(m_hDlg, 2); }

private:
    // A reference to the caller's record, which has to live until the dialog closes.
    DRV_O_ToolSortRec& m_rec;
};

// "TOOLSORTDLG": the driver's 91 positions in a list; OK writes the order back into the driver.
class ToolSortDialog : public sv::DialogObject {
public:
    // The list's texts are the working copy: Refill loads them from the driver, Move and Edit
    // change only the list, and Store writes them back on OK. Cancel therefore leaves the driver's
    // order alone.
    explicit ToolSortDialog(DRV_O_Father* driver) : m_driver(driver) {}

protected:
    BOOL OnInit() override
    {
        HWND list = List();
        ListView_DeleteAllItems(list);
        ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        const uint16_t ids[3] = {1178, 1179, 1180};
        const char* const fallbacks[3] = {"Tool #", "Pause after", "Note"};
        DRV_O_ListColumns(list, ids, fallbacks, 3);
        // Posted, not sent, so the list is filled after the dialog's initialisation has finished.
        PostMessageA(m_hDlg, WM_REFILL, 0, 0);
        return TRUE;
    }

    INT_PTR OnNotify(NMHDR* n) override
    {
        if (n->idFrom == ID_LIST && n->code == NM_DBLCLK) {
            // Takes the same path as the Edit button, so both run Edit().
            SendMessageA(m_hDlg, WM_COMMAND, ID_EDIT, 0);
            return TRUE;
        }
        if (n->idFrom == ID_LIST && n->code == LVN_ITEMCHANGED) {
            if (ListView_GetSelectedCount(List()) == 0)
                SetFocus(List());
            return TRUE;
        }
        return FALSE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        switch (id) {
        case ID_UP:
            Move(-1);
            return TRUE;
        case ID_DOWN:
            Move(1);
            return TRUE;
        case ID_EDIT:
            Edit();
            return TRUE;
        case IDOK:
            Store();
            EndDialog(m_hDlg, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(m_hDlg, 2);
            return TRUE;
        default:
            return FALSE;
        }
    }

    INT_PTR OnUserMessage(UINT message, WPARAM, LPARAM) override
    {
        if (message != WM_REFILL)
            return FALSE;
        Refill();
        return TRUE;
    }

private:
    HWND List() const { return GetDlgItem(m_hDlg, ID_LIST); }

    void Refill()
    {
        if (!m_driver)
            return;
        HWND list = List();
        // Points into the driver's own array of TOOL_ORDER records; here it is only read.
        const DRV_O_ToolSortRec* order = m_driver->GetToolOrder();
        ListView_DeleteAllItems(list);
        for (int n = 0; n < DRV_O_Father::TOOL_ORDER; ++n) {
            LVITEMA it;
            memset(&it, 0, sizeof(it));
            it.mask = LVIF_TEXT | LVIF_PARAM;
            it.iItem = n;
            // A named string, because pszText points into it until the insert message has
            // returned.
            std::string tool = ToolText(order[n].Tool);
            it.pszText = const_cast<char*>(tool.c_str());
            it.lParam = n;
            SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
            // The insert sets just the first column; this adds the pause and the note.
            WriteRow(list, n, order[n].Tool, order[n].StopAfter, order[n].Note.c_str());
        }
        DRV_O_SelectListRow(list, 0);
    }

    // Up (-1) or down (1): the selected row swaps with its neighbour and stays selected.
    void Move(int step)
    {
        HWND list = List();
        const int s = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        const int count = ListView_GetItemCount(list);
        if (count >= 2 && s >= 0) {
            const int to = s + step;
            // At either end there is no neighbour: row 0 moved up gives -1, so nothing is swapped
            // and row 0 is selected again.
            const bool inside = to >= 0 && to < count;
            if (inside)
                SwapRows(list, s, to);
            DRV_O_SelectListRow(list, inside ? to : s);
        }
        // Clicking the button took the focus; giving it back keeps the selected row ready for the
        // keyboard.
        SetFocus(list);
    }

    void Edit()
    {
        HWND list = List();
        const int s = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        // No row is selected, for example after a double click on the empty part of the list.
        if (s < 0)
            return;
        DRV_O_ToolSortRec rec;
        // The record is rebuilt from the row's texts, not from the driver, so changes not yet
        // stored are what the item dialog shows.
        rec.Tool = atoi(Cell(list, s, 0).c_str());
        rec.StopAfter = Cell(list, s, 1) == "ON" ? 1 : 0;
        rec.Note = Cell(list, s, 2).c_str();
        INT_PTR r = ShowToolSortItemDialog(m_hDlg, &rec);
        // 1 is OK and 2 is Cancel. After Cancel the record is unchanged, so the row gets its own
        // values again; any other result leaves the row untouched.
        if (r == 1 || r == 2)
            WriteRow(list, s, rec.Tool, rec.StopAfter, rec.Note.c_str());
        DRV_O_SelectListRow(list, s);
    }

    // The row index becomes the position: whatever stands in row 0 is written to order[0], and so
    // on. The values go straight into the driver's array.
    void Store()
    {
        if (!m_driver)
            return;
        HWND list = List();
        const int count = ListView_GetItemCount(list);
        DRV_O_ToolSortRec* order = m_driver->GetToolOrder();
        // Bounded by both the array and the list, so a list that is still empty changes nothing.
        for (int p = 0; p < DRV_O_Father::TOOL_ORDER && p < count; ++p) {
            order[p].Tool = atoi(Cell(list, p, 0).c_str());
            order[p].StopAfter = Cell(list, p, 1) == "ON" ? 1 : 0;
            order[p].Note = Cell(list, p, 2, 511).c_str();
        }
    }

    DRV_O_Father* m_driver;
};

}  // namespace

INT_PTR ShowToolSortDialog(HWND owner, DRV_O_Father* driver)
{
    // A local object is enough because the call returns only when the dialog has ended. Its
    // address goes through the LPARAM to DialogObject::Proc. The result is 1 for OK and 2 for
    // Cancel.
    ToolSortDialog dialog(driver);
    return LangDialogBoxParam("TOOLSORTDLG", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

// On OK the pause and note are written into rec, which must not be null; the tool number is only
// displayed.
INT_PTR ShowToolSortItemDialog(HWND owner, DRV_O_ToolSortRec* rec)
{
    ToolSortItemDialog dialog(*rec);
    return LangDialogBoxParam("TOOLSORTITEMDLG", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
