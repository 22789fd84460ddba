// The "Material Table" page: the cutter material table of the device, edited in place and
// written on the sheet's OK; and the "Target Row" dialog of "Copy row to".
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_MaterialTable.h"
#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
enum {
    ID_LIST = 1099,
    ID_NAME = 1054,
    ID_TRAVERSE = 1095,
    ID_SPREAD = 1096,
    ID_FLIPPED = 1100,
    ID_INDEX = 1101,
    ID_CLEAR = 1103,
    ID_COPY = 1017,
    ID_ROWS = 1104,
};
const DWORD HELP_IDS[] = {9300, 104, 1018, 105, 0, 0};

// The page's steps over the record its page object holds.

void WriteItem(HWND list, MaterialInf* table, int i)
{
    // The row must already be in the list, so Fill inserts it before it calls this. A null record
    // leaves the cells as they are.
    MaterialRec* r = DRV_O_MaterialRow(table, i);
    if (!r)
        return;
    DRV_O_SetListCell(list, i, 1, r->Name ? r->Name : "");
    DRV_O_SetListCell(list, i, 2, DRV_O_Padded(r->Traverse, 3));
    DRV_O_SetListCell(list, i, 3, DRV_O_Padded(r->Spread, 3));
    DRV_O_SetListCell(list, i, 4, DRV_O_Padded(r->Flipped, 3));
}

// Rebuilds the whole list from the table. Deleting the items also drops the selection, so each
// caller selects a row again afterwards. A null table leaves the list empty.
void Fill(HWND page, const DRV_O_MaterialPageRec& rec)
{
    MaterialInf* table = rec.table;
    HWND list = GetDlgItem(page, ID_LIST);
    ListView_DeleteAllItems(list);
    if (!table)
        return;
    for (int i = 0; i < table->Count; ++i) {
        LVITEMA it;
        memset(&it, 0, sizeof(it));
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = i;
        std::string index = DRV_O_Padded(i, 2);
        it.pszText = const_cast<char*>(index.c_str());
        it.lParam = i;
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
        WriteItem(list, table, i);
    }
}

// Copies the record of rec.row into the fields, so rec.row must be set before the call. With no
// record the fields keep their old text.
void ShowRow(HWND page, const DRV_O_MaterialPageRec& rec)
{
    const int row = rec.row;
    MaterialRec* r = DRV_O_MaterialRow(rec.table, row);
    if (!r)
        return;
    SetDlgItemTextA(page, ID_NAME, r->Name ? r->Name : "");
    SetDlgItemInt(page, ID_TRAVERSE, static_cast<UINT>(r->Traverse), FALSE);
    SetDlgItemInt(page, ID_SPREAD, static_cast<UINT>(r->Spread), FALSE);
    SetDlgItemInt(page, ID_FLIPPED, static_cast<UINT>(r->Flipped), FALSE);
    SetDlgItemInt(page, ID_INDEX, static_cast<UINT>(row), FALSE);
}

// The driver is asked only when no table is held, so a second call does not replace a table that
// is being edited.
void Load(DRV_O_MaterialPageRec& rec)
{
    if (!rec.table && rec.driver)
        rec.table = rec.driver->GetMaterialTable();
}

// The unsigned number at the start of an edit (0 for anything else).
int32_t Unsigned(HWND page, int id)
{
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(page, id, &ok, FALSE);
    return ok ? static_cast<int32_t>(v) : 0;
}

// Entry n of both arrays belongs to column n, in the order WriteItem fills the cells: 2 is
// Traverse, 3 Spread and 4 Flipped.
void Columns(HWND list)
{
    const uint16_t ids[5] = {800, 801, 802, 803, 804};
    const char* const fallbacks[5] = {"Material #", "Material Name", "Traverse", "Spread", "Flipped"};
    DRV_O_ListColumns(list, ids, fallbacks, 5);
    for (int c = 0; c < 5; ++c)
        ListView_SetColumnWidth(list, c, LVSCW_AUTOSIZE_USEHEADER);
}

BOOL OnInitPage(HWND page, DRV_O_MaterialPageRec& rec)
{
    Load(rec);
    HWND list = GetDlgItem(page, ID_LIST);
    ListView_DeleteAllItems(list);
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    Columns(list);
    Fill(page, rec);
    DRV_O_SelectListRow(GetDlgItem(page, ID_LIST), 0);
    // ShowRow takes the row from the record, so it is set before that call.
    rec.row = 0;
    ShowRow(page, rec);
    // 62 characters and the terminating zero are the 63 bytes TakeEdit reads. The limit of 3 below
    // keeps typed numbers at 999 or less.
    SendDlgItemMessageA(page, ID_NAME, EM_LIMITTEXT, 62, 0);
    for (int id : {ID_TRAVERSE, ID_SPREAD, ID_FLIPPED})
        SendDlgItemMessageA(page, id, EM_LIMITTEXT, 3, 0);
    return TRUE;
}

// An edit left: its value into the current row.
BOOL TakeEdit(HWND page, const DRV_O_MaterialPageRec& rec, int id, MaterialRec* r)
{
    // r must be the record of rec.row, since the list is updated at that row. An id that is none
    // of the four fields changes nothing and returns FALSE.
    if (id == ID_NAME) {
        char name[64];
        GetDlgItemTextA(page, ID_NAME, name, 63);
        DRV_O_SetMaterialName(r, name);
    } else if (id == ID_TRAVERSE)
        r->Traverse = Unsigned(page, id);
    else if (id == ID_SPREAD)
        r->Spread = Unsigned(page, id);
    else if (id == ID_FLIPPED)
        r->Flipped = Unsigned(page, id);
    else
        return FALSE;
    WriteItem(GetDlgItem(page, ID_LIST), rec.table, rec.row);
    return TRUE;
}

// "Copy row to": the current row into the row the operator chooses.
void CopyRow(HWND page, const DRV_O_MaterialPageRec& rec, const MaterialRec* r)
{
    const int& row = rec.row;
    DRV_O_RowChoiceRec choice{rec.table->Count, row};
    // Only 1 counts as OK, so Cancel copies nothing, and neither does choosing the same row. With
    // row 3 current and 7 chosen, row 7 takes the values of row 3, and row 3 is selected again.
    if (ChooseTargetRow(page, &choice) == 1 && choice.Row != row) {
        MaterialRec* t = DRV_O_MaterialRow(rec.table, choice.Row);
        if (t) {
            t->Traverse = r->Traverse;
            t->Flipped = r->Flipped;
            t->Spread = r->Spread;
            DRV_O_SetMaterialName(t, r->Name);
        }
        Fill(page, rec);
        DRV_O_SelectListRow(GetDlgItem(page, ID_LIST), row);
    }
}

// A field being left is recognised by its notification code before the button ids are looked at.
// Without a record for the current row nothing is handled.
BOOL OnCommand(HWND page, DRV_O_MaterialPageRec& rec, WPARAM wParam)
{
    DRV_O_Father* d = rec.driver;
    const int id = LOWORD(wParam);
    MaterialRec* r = DRV_O_MaterialRow(rec.table, rec.row);
    if (HIWORD(wParam) == EN_KILLFOCUS && r)
        return TakeEdit(page, rec, id, r);
    if (id == ID_CLEAR && r && d) {
        const MaterialRec* u = d->GetUndefinedMaterial();
        if (u) {
            DRV_O_SetMaterialName(r, u->Name);
            r->Spread = u->Spread;
            r->Traverse = u->Traverse;
            r->Flipped = u->Flipped;
        }
        ShowRow(page, rec);
        Fill(page, rec);
        DRV_O_SelectListRow(GetDlgItem(page, ID_LIST), rec.row);
        return TRUE;
    }
    if (id == ID_COPY && r) {
        CopyRow(page, rec, r);
        return TRUE;
    }
    return FALSE;
}

// The table is loaded in OnInit, changed in memory by the commands and passed to the driver in
// OnApply. OK and Cancel both set it to null, which is the sign for OnSetActive to load it again.
class MaterialPage : public DRV_O_Page {
public:
    MaterialPage(const DRV_O_PageTemplate& t, DRV_O_MaterialPageRec* rec) : DRV_O_Page(t, HELP_IDS), m_rec(rec) {}

protected:
    BOOL OnInit() override { return OnInitPage(m_hDlg, *m_rec); }

    // The list's selection; the sheet's Cancel forgets the loaded table.
    INT_PTR OnNotify(NMHDR* n) override
    {
        if (n->idFrom == ID_LIST && n->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW* v = reinterpret_cast<const NMLISTVIEW*>(n);
            // Only the change from unselected to selected moves the current row. An index of -1
            // stands for all items and names no row.
            if ((v->uNewState & LVIS_SELECTED) && !(v->uOldState & LVIS_SELECTED) && v->iItem >= 0) {
                m_rec->row = v->iItem;
                ShowRow(m_hDlg, *m_rec);
            } else if ((v->uOldState & LVIS_SELECTED) && ListView_GetSelectedCount(n->hwndFrom) == 0)
                SetFocus(n->hwndFrom);
            return TRUE;
        }
        if (n->code != UINT(PSN_RESET))
            return FALSE;
        m_rec->table = nullptr;
        return TRUE;
    }

    // The first activation comes after OnInit, when the table is normally loaded already, so this
    // works only after it was set to null or when the driver gave none. The row number is kept and
    // selected again.
    LONG_PTR OnSetActive() override
    {
        if (!m_rec->table) {
            Load(*m_rec);
            Fill(m_hDlg, *m_rec);
            DRV_O_SelectListRow(GetDlgItem(m_hDlg, ID_LIST), m_rec->row);
        }
        return 0;
    }

    LONG_PTR OnApply() override
    {
        if (m_rec->table && m_rec->driver)
            m_rec->driver->SaveMaterialTable(m_rec->table);
        m_rec->table = nullptr;
        return PSNRET_NOERROR;
    }

    // The :: is needed because the member hides the free function of the same name, which takes id
    // and code packed in one WPARAM.
    INT_PTR OnCommand(int id, int code, HWND) override { return ::OnCommand(m_hDlg, *m_rec, MAKEWPARAM(id, code)); }

private:
    // Not owned; the record must outlive the page.
    DRV_O_MaterialPageRec* m_rec;
};

// "Copy to row": the row chosen goes into the record on OK.
class TargetRowDialog : public sv::DialogObject {
public:
    explicit TargetRowDialog(DRV_O_RowChoiceRec& rec) : m_rec(rec) {}

protected:
    BOOL OnInit() override
    {
        HWND list = GetDlgItem(m_hDlg, ID_ROWS);
        // OnOk takes the list box index as the row number, so the box must hold the rows in the
        // order they are added here.
        for (int i = 0; i < m_rec.RowCount; ++i)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DRV_O_Padded(i, 2).c_str()));
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(m_rec.Row), 0);
        return TRUE;
    }

    // A double click on a row is OK.
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == ID_ROWS && code == LBN_DBLCLK) {
            OnOk();
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

    // OK takes the row selected (none: the dialog stays); Cancel ends with 0.
    void OnOk() override
    {
        LRESULT sel = SendDlgItemMessageA(m_hDlg, ID_ROWS, LB_GETCURSEL, 0, 0);
        if (sel == LB_ERR)
            return;
        // Written only here, so after Cancel the caller's record still holds the row it came with.
        m_rec.Row = static_cast<int32_t>(sel);
        EndDialog(m_hDlg, 1);
    }

private:
    DRV_O_RowChoiceRec& m_rec;
};
}  // namespace

std::unique_ptr<sv::PropertyPage> DRV_O_NewMaterialPage(const DRV_O_PageTemplate& t, DRV_O_MaterialPageRec* rec)
{
    return std::unique_ptr<sv::PropertyPage>(new MaterialPage(t, rec));
}

INT_PTR ChooseTargetRow(HWND owner, DRV_O_RowChoiceRec* rec)
{
    TargetRowDialog dialog(*rec);
    return LangDialogBoxParam("TARGET_ROW", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
