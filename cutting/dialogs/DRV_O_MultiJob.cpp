// The "Multiple jobs" dialog: one multiple job's 30 material slots with the cutter material
// table; the table is written on OK.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_MaterialTable.h"
#include "cutting/driver/DRV_O_Father.h"

#include "common/CLS_Language.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {
enum {
    ID_LIST = 1099,
    ID_JOBNAME = 1038,
    ID_NAME = 1054,
    ID_TRAVERSE = 1095,
    ID_SPREAD = 1096,
    ID_FLIPPED = 1100,
    ID_INDEX = 1101,
    ID_ACCESS = 1068,
    ID_JOBS = 1070,
    ID_EDIT = 1055,
    ID_COPY = 1017,
    ID_CLEAR = 1103,
};
const DWORD HELP_IDS[] = {0, 0};

// The job name, SlotJob and DefaultSlot are changed in work and reach the caller's record only on
// OK. Material values are changed in the rows of table itself, which OK hands to
// SaveMaterialTable. row is the slot the fields show and stored edits go to; it indexes SlotJob
// without a check, so it must stay within 0 to SLOTS - 1.
struct State
{
    DRV_O_MJobDlgRec* rec = nullptr;
    DRV_O_MJobRec work;
    MaterialInf* table = nullptr;
    int row = 0;
};

MaterialRec* Material(State* s, int i)
{
    return DRV_O_MaterialRow(s->table, i);
}




// One list row joins two sources: cells 1 to 4 come from the material table, 5 and 6 from the
// working copy. Without a material record the job and status are still written. The row must
// already be in the list.
void WriteRow(HWND dialog, State* s, int i)
{
    HWND list = GetDlgItem(dialog, ID_LIST);
    if (MaterialRec* m = Material(s, i)) {
        DRV_O_SetListCell(list, i, 1, m->Name ? m->Name : "");
        DRV_O_SetListCell(list, i, 2, DRV_O_Padded(m->Traverse, 3));
        DRV_O_SetListCell(list, i, 3, DRV_O_Padded(m->Spread, 3));
        DRV_O_SetListCell(list, i, 4, DRV_O_Padded(m->Flipped, 3));
    }
    char job[80];
    FormatSlotJob(s->rec->Driver, s->work.SlotJob[i], job, sizeof(job));
    DRV_O_SetListCell(list, i, 5, job);
    DRV_O_SetListCell(list, i, 6, s->work.DefaultSlot == i ? DRV_O_Text(1167, "Default") : DRV_O_Text(1168, "None  "));
}

// Runs over the slots and not over the table's Count, so a slot without a material record still
// gets a row. The selection is lost, and each caller follows with SelectRow.
void FillList(HWND dialog, State* s)
{
    HWND list = GetDlgItem(dialog, ID_LIST);
    ListView_DeleteAllItems(list);
    for (int i = 0; i < DRV_O_MJobRec::SLOTS; ++i) {
        LVITEMA it;
        memset(&it, 0, sizeof(it));
        it.mask = LVIF_TEXT;
        it.iItem = i;
        std::string n = DRV_O_Padded(i, 2);
        it.pszText = const_cast<char*>(n.c_str());
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
        WriteRow(dialog, s, i);
    }
}

// The data of an item is what a slot stores for it: -1 for the default job, the job's key for a
// listed one. Multiple jobs are left out, so a slot cannot be given one here. "Add Job" must stay
// the last item, because ChooseJob and EditJob recognise it by its index, count - 1.
void FillJobs(HWND dialog, State* s)
{
    HWND jobs = GetDlgItem(dialog, ID_JOBS);
    SendMessageA(jobs, CB_RESETCONTENT, 0, 0);
    std::unique_ptr<DRV_O_JobRec> def(s->rec->Driver->CreateDefaultJob());
    LRESULT at = SendMessageA(jobs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(def ? def->Name : ""));
    SendMessageA(jobs, CB_SETITEMDATA, static_cast<WPARAM>(at), -1);
    if (DRV_O_JobListItem** list = s->rec->Driver->GetJobList()) {
        for (DRV_O_JobListItem** p = list; *p; ++p)
            if (!(*p)->MultiJob) {
                at = SendMessageA(jobs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((*p)->Name));
                SendMessageA(jobs, CB_SETITEMDATA, static_cast<WPARAM>(at), (*p)->Key);
            }
        DRV_O_Jobs::FreeJobList(list);
    }
    // "Add Job" carries no key (a slot's key never selects it).
    at = SendMessageA(jobs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DRV_O_Text(1159, "Add Job")));
    SendMessageA(jobs, CB_SETITEMDATA, static_cast<WPARAM>(at), -3);
}

// Makes row the current slot before it fills the fields. Access index 0 is "Default" and 1 is
// "None", the order in which OnInit adds them.
void ShowRow(HWND dialog, State* s, int row)
{
    s->row = row;
    if (MaterialRec* m = Material(s, row)) {
        SetDlgItemTextA(dialog, ID_NAME, m->Name ? m->Name : "");
        SetDlgItemInt(dialog, ID_TRAVERSE, static_cast<UINT>(m->Traverse), FALSE);
        SetDlgItemInt(dialog, ID_SPREAD, static_cast<UINT>(m->Spread), FALSE);
        SetDlgItemInt(dialog, ID_FLIPPED, static_cast<UINT>(m->Flipped), FALSE);
    }
    SendDlgItemMessageA(dialog, ID_ACCESS, CB_SETCURSEL, s->work.DefaultSlot == row ? 0 : 1, 0);
    SelectItemByData(GetDlgItem(dialog, ID_JOBS), s->work.SlotJob[row]);
    SetDlgItemInt(dialog, ID_INDEX, static_cast<UINT>(row), FALSE);
    // ChooseJob turns this button off for "Add Job"; showing a slot never selects that item, so
    // the button goes on again.
    EnableWindow(GetDlgItem(dialog, ID_EDIT), TRUE);
}

// Index -1 addresses all items and so clears the old selection. ShowRow is called directly, so
// s->row and the fields are set without relying on the list's notification.
void SelectRow(HWND dialog, State* s, int row)
{
    HWND list = GetDlgItem(dialog, ID_LIST);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowRow(dialog, s, row);
}

// Gives a row that can be shown in any case: a DefaultSlot of 12 gives 12, while -1, for no
// default, gives 0.
int DefaultRow(State* s)
{
    return s->work.DefaultSlot >= 0 && s->work.DefaultSlot < DRV_O_MJobRec::SLOTS ? s->work.DefaultSlot : 0;
}

int32_t Unsigned(HWND dialog, int id)
{
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
    return ok ? static_cast<int32_t>(v) : 0;
}

// Offers a copy of the driver's default job for editing as a new job. Its JobId is set to -1
// first, so that the test at the end cannot take the default job's own id for that of a stored
// job.
void AddJob(HWND dialog, State* s)
{
    DRV_O_Father* d = s->rec->Driver;
    std::unique_ptr<DRV_O_JobRec> def(d->CreateDefaultJob());
    if (!def)
        return;
    std::unique_ptr<DRV_O_JobRec> job(new (std::nothrow) DRV_O_JobRec(*def));
    if (!job)
        return;
    job->JobId = -1;
    DRV_O_JobSheetRec sheet;
    DRV_O_SheetPages::FillJobSheet(d, &sheet, job.get());
    // Both the 0 of a sheet that was not confirmed and a negative error result store nothing.
    if (DRV_O_SheetPages::ShowJobSheet(static_cast<WORD>(d->GetTypeCode()), &sheet, dialog) > 0) {
        if (d->SaveJob(job.get())) {
            // The new job must be in the combo before its key can be selected below.
            FillJobs(dialog, s);
        } else {
            if (d->GetError() == DRV_O_Jobs::ERR_READONLY) {
                std::string t = DRV_O_Text(1158, "Job file is Read-Only !");
                std::string c = DRV_O_Text(1159, "Add Job");
                MessageBoxA(dialog, t.c_str(), c.c_str(), MB_OK | MB_ICONSTOP);
            }
            job->JobId = -1;
        }
    }
    // A job that was not stored leaves the slot on the default job.
    s->work.SlotJob[s->row] = job->JobId >= 0 ? job->JobId : -1;
    SelectItemByData(GetDlgItem(dialog, ID_JOBS), s->work.SlotJob[s->row]);
    WriteRow(dialog, s, s->row);
}

// Opens the sheet on a copy of the chosen job and saves that copy when the sheet is confirmed.
// With the items default, A, B and "Add Job", count is 4 and index 3 returns at once; the default
// job, key -1, is not edited either. The slot's own entry is not touched.
void EditJob(HWND dialog, State* s)
{
    HWND jobs = GetDlgItem(dialog, ID_JOBS);
    LRESULT sel = SendMessageA(jobs, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR || sel == SendMessageA(jobs, CB_GETCOUNT, 0, 0) - 1)
        return;
    int32_t key = static_cast<int32_t>(SendMessageA(jobs, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    if (key == -1)
        return;
    DRV_O_Father* d = s->rec->Driver;
    int multi = 0;
    void* copy = d->ReadJobCopy(key, &multi);
    if (!copy) {
        std::string t = DRV_O_Text(1143, "Job not found.\r\n Job is possibly deleted.");
        std::string c = DRV_O_Text(1144, "Job selection error");
        MessageBoxA(dialog, t.c_str(), c.c_str(), MB_OK | MB_ICONSTOP);
        return;
    }
    DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(copy);
    DRV_O_JobSheetRec sheet;
    DRV_O_SheetPages::FillJobSheet(d, &sheet, job);
    if (DRV_O_SheetPages::ShowJobSheet(static_cast<WORD>(d->GetTypeCode()), &sheet, dialog) > 0)
        d->SaveJob(job);
    // The copy belongs to this function and is freed whether it was saved or not.
    SvHeapFree(copy);
}

void Columns(HWND list)
{
    const uint16_t ids[7] = {800, 801, 802, 803, 804, 805, 806};
    const char* const fallbacks[7] = {"Material #", "Material Name", "Traverse", "Spread", "Flipped", "Job", "Status"};
    DRV_O_ListColumns(list, ids, fallbacks, 7);
}

// The dialog: its working copy of the multiple job lives in the object, the dialog's own
// record is written on OK.
class MultiJobDialog : public sv::DialogObject {
public:
    explicit MultiJobDialog(DRV_O_MJobDlgRec* rec)
    {
        m_s.rec = rec;
        // Working on a copy lets Cancel leave the caller's job as it was. Neither rec nor its
        // MultiJob may be null.
        m_s.work = *rec->MultiJob;
    }

protected:
    BOOL OnInit() override;
    INT_PTR OnNotify(NMHDR* n) override;
    INT_PTR OnCommand(int id, int code, HWND) override;
    bool OnHelp(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return DRV_O_DialogHelp(message, wParam, lParam, HELP_IDS);
    }

private:
    State m_s;

    bool StoreField(int id, MaterialRec* m);
    void ChooseAccess();
    void ChooseJob();
    void CopyRow(MaterialRec* m);
    void ClearRow(MaterialRec* m);
};

// The order matters: the list rows need the table, and SelectRow at the end picks items in both
// combos and a row in the list, so all three must be filled by then.
BOOL MultiJobDialog::OnInit()
{
    HWND dialog = m_hDlg;
    State* s = &m_s;
    s->table = s->rec->Driver->GetMaterialTable();
    SendDlgItemMessageA(dialog, ID_JOBNAME, EM_LIMITTEXT, 62, 0);
    SendDlgItemMessageA(dialog, ID_NAME, EM_LIMITTEXT, 62, 0);
    for (int id : {ID_TRAVERSE, ID_SPREAD, ID_FLIPPED})
        SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 3, 0);
    SetDlgItemTextA(dialog, ID_JOBNAME, s->work.Name);
    HWND list = GetDlgItem(dialog, ID_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    Columns(list);
    HWND access = GetDlgItem(dialog, ID_ACCESS);
    SendMessageA(access, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DRV_O_Text(1167, "Default")));
    SendMessageA(access, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DRV_O_Text(1168, "None  ")));
    FillJobs(dialog, s);
    FillList(dialog, s);
    SelectRow(dialog, s, DefaultRow(s));
    return TRUE;
}

INT_PTR MultiJobDialog::OnNotify(NMHDR* n)
{
    if (n->idFrom != ID_LIST || n->code != LVN_ITEMCHANGED)
        return FALSE;
    const NMLISTVIEW* v = reinterpret_cast<const NMLISTVIEW*>(n);
    // The upper bound is needed as well, since ShowRow indexes SlotJob with this number.
    if ((v->uNewState & LVIS_SELECTED) && !(v->uOldState & LVIS_SELECTED) && v->iItem >= 0 &&
        v->iItem < DRV_O_MJobRec::SLOTS)
        ShowRow(m_hDlg, &m_s, v->iItem);
    else if ((v->uOldState & LVIS_SELECTED) && ListView_GetSelectedCount(n->hwndFrom) == 0)
        SetFocus(n->hwndFrom);
    return TRUE;
}

// An edit field left: its value into the working copy. False for a field that is not one.
bool MultiJobDialog::StoreField(int id, MaterialRec* m)
{
    HWND dialog = m_hDlg;
    if (id == ID_JOBNAME)
        GetDlgItemTextA(dialog, ID_JOBNAME, m_s.work.Name, 63);
    else if (id == ID_NAME && m) {
        char name[64];
        GetDlgItemTextA(dialog, ID_NAME, name, 63);
        DRV_O_SetMaterialName(m, name);
    } else if (id == ID_TRAVERSE && m)
        m->Traverse = Unsigned(dialog, id);
    else if (id == ID_SPREAD && m)
        m->Spread = Unsigned(dialog, id);
    else if (id == ID_FLIPPED && m)
        m->Flipped = Unsigned(dialog, id);
    else
        return false;
    WriteRow(dialog, &m_s, m_s.row);
    return true;
}

// One index holds the default, so marking a slot takes the mark from any other, and the whole list
// is written again. With slot 4 as default, choosing "None" there sets -1, and DefaultRow then
// moves the selection to row 0.
void MultiJobDialog::ChooseAccess()
{
    State* s = &m_s;
    LRESULT sel = SendDlgItemMessageA(m_hDlg, ID_ACCESS, CB_GETCURSEL, 0, 0);
    if (s->work.DefaultSlot == s->row && sel == 1)
        s->work.DefaultSlot = -1;
    else
        s->work.DefaultSlot = s->row;
    FillList(m_hDlg, s);
    SelectRow(m_hDlg, s, DefaultRow(s));
}

void MultiJobDialog::ChooseJob()
{
    HWND dialog = m_hDlg;
    State* s = &m_s;
    HWND jobs = GetDlgItem(dialog, ID_JOBS);
    LRESULT sel = SendMessageA(jobs, CB_GETCURSEL, 0, 0);
    LRESULT count = SendMessageA(jobs, CB_GETCOUNT, 0, 0);
    // "Edit Select Job" has nothing to edit while "Add Job" is chosen.
    EnableWindow(GetDlgItem(dialog, ID_EDIT), sel != count - 1);
    if (sel == count - 1)
        AddJob(dialog, s);
    else if (sel != CB_ERR) {
        // "Add Job" was handled above, so its -3 never gets into a slot.
        s->work.SlotJob[s->row] =
            static_cast<int32_t>(SendMessageA(jobs, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        WriteRow(dialog, s, s->row);
    }
}

// The job goes along with the material, even when a material record is missing, but the default
// mark does not. Copying row 2 to row 5 while slot 9 is the default leaves the mark on 9 and moves
// the selection there.
void MultiJobDialog::CopyRow(MaterialRec* m)
{
    HWND dialog = m_hDlg;
    State* s = &m_s;
    DRV_O_RowChoiceRec choice{DRV_O_MJobRec::SLOTS, s->row};
    if (ChooseTargetRow(dialog, &choice) == 1 &&
        choice.Row != s->row && choice.Row >= 0 && choice.Row < DRV_O_MJobRec::SLOTS) {
        MaterialRec* t = Material(s, choice.Row);
        if (t && m) {
            t->Traverse = m->Traverse;
            t->Flipped = m->Flipped;
            t->Spread = m->Spread;
            DRV_O_SetMaterialName(t, m->Name);
        }
        s->work.SlotJob[choice.Row] = s->work.SlotJob[s->row];
        FillList(dialog, s);
        SelectRow(dialog, s, DefaultRow(s));
    }
}

// Puts the slot back to the undefined material and the default job and takes the default mark off
// it. Without an undefined material from the driver the material values stay, but job and mark are
// still reset. Unlike CopyRow, it keeps the selection on this row.
void MultiJobDialog::ClearRow(MaterialRec* m)
{
    State* s = &m_s;
    if (const MaterialRec* u = s->rec->Driver->GetUndefinedMaterial())
        if (m) {
            DRV_O_SetMaterialName(m, u->Name);
            m->Spread = u->Spread;
            m->Traverse = u->Traverse;
            m->Flipped = u->Flipped;
        }
    s->work.SlotJob[s->row] = -1;
    if (s->work.DefaultSlot == s->row)
        s->work.DefaultSlot = -1;
    FillList(m_hDlg, s);
    SelectRow(m_hDlg, s, s->row);
}

INT_PTR MultiJobDialog::OnCommand(int id, int code, HWND)
{
    HWND dialog = m_hDlg;
    State* s = &m_s;
    MaterialRec* m = Material(s, s->row);
    if (code == EN_KILLFOCUS)
        return StoreField(id, m) ? TRUE : FALSE;
    if (id == ID_ACCESS && code == CBN_SELCHANGE)
        ChooseAccess();
    else if (id == ID_JOBS && code == CBN_SELCHANGE)
        ChooseJob();
    else if (id == ID_EDIT)
        EditJob(dialog, s);
    else if (id == ID_COPY)
        CopyRow(m);
    else if (id == ID_CLEAR)
        ClearRow(m);
    else if (id == IDOK) {
        // Enter can press OK while the name field still has the focus. No EN_KILLFOCUS has stored
        // its text then, so it is read again.
        GetDlgItemTextA(dialog, ID_JOBNAME, s->work.Name, 63);
        if (s->work.JobId == -2)
            s->work.JobId = -1;
        *s->rec->MultiJob = s->work;
        if (s->table)
            s->rec->Driver->SaveMaterialTable(s->table);
        s->table = nullptr;
        EndDialog(dialog, 1);
    } else if (id == IDCANCEL) {
        s->table = nullptr;
        EndDialog(dialog, 0);
    } else
        return FALSE;
    return TRUE;
}
}  // namespace

// Turns a slot's value into list text: -1 names the driver's default job, any other number is read
// as a job key, and a job that cannot be read gives a message in place of its name.
void FormatSlotJob(DRV_O_Father* driver, int32_t slotJob, char* out, size_t size)
{
    std::string name;
    if (slotJob == -1) {
        std::unique_ptr<DRV_O_JobRec> def(driver->CreateDefaultJob());
        name = def ? def->Name : "";
    } else {
        int multi = 0;
        void* copy = driver->ReadJobCopy(slotJob, &multi);
        if (copy) {
            name = multi ? static_cast<DRV_O_MJobRec*>(copy)->Name : static_cast<DRV_O_JobRec*>(copy)->Name;
            SvHeapFree(copy);
        } else
            name = DRV_O_Text(1166, "Sorry, job does not exist (probably deleted)!");
    }
    // Pads to at least 44 characters, so "Cut" gets 41 spaces. A longer name is cut only at size -
    // 1, which is 79 for WriteRow's buffer.
    snprintf(out, size, "%-44s", name.c_str());
}

// Picks the first item that carries this data. Without a match, such as a job that is not in the
// combo, index -1 clears the selection.
void SelectItemByData(HWND combo, LPARAM data)
{
    int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The dialog ends with 1 on OK and 0 on Cancel; the caller's MultiJob is written only in the first
// case.
INT_PTR ShowMultiJobDialog(HWND owner, DRV_O_MJobDlgRec* rec)
{
    MultiJobDialog dialog(rec);
    return LangDialogBoxParam("EDITMJOBDLG", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
