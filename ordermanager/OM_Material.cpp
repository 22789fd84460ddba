/*
 * Sets the material of one piece, either chosen in the material database or typed by hand,
 * together with the index of a material job. UseMaterialDialog passes its events to
 * UseMaterialDlg_Init and UseMaterialDlg_Command, which work through the pointers of a
 * UseMaterialBlock on the caller's own record and index. Both stay untouched until OK is pressed
 * or the database returns a choice, so Cancel needs no undo.
 */
#include "ordermanager/OM_Material.h"
#include "ordermanager/OM_Launch.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDatabase = 4206;
constexpr int kTyped = 4207;
constexpr int kDatabaseButton = 4301;
constexpr int kName = 4203, kType = 4204, kClass = 4205, kPrice = 4209, kCode = 4211, kColor = 4210;
constexpr int kJobs = 1061;
const int kEdits[] = {kName, kType, kClass, kPrice, kCode, kColor};

std::string TypedMaterialText()
{
    return LangText(12023, "typed material");
}

// Switches between the two ways of entry: the fields and the database button are never enabled
// together.
void EnableFields(HWND dialog, bool typed)
{
    for (int id = 9001; id <= 9006; ++id)
        EnableWindow(GetDlgItem(dialog, id), typed);
    for (int id : kEdits)
        EnableWindow(GetDlgItem(dialog, id), typed);
    EnableWindow(GetDlgItem(dialog, kDatabaseButton), !typed);
}

// Reads at most limit characters, then cuts them to the target's size with a closing zero. The
// limit must stay below 64, the size of the local buffer; the callers pass 32 at most.
void Field(HWND dialog, int id, char* field, size_t size, int limit)
{
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, limit + 1);
    lstrcpynA(field, text, int(size));
}

void LaunchForPiece(HWND dialog, UseMaterialBlock* block)
{
    std::vector<std::string> jobs;
    HWND combo = GetDlgItem(dialog, kJobs);
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    // Takes the job names back from the combo box in its order. A name of 128 characters or more
    // is added as an empty text instead of being skipped, so later jobs keep their positions.
    for (LRESULT i = 0; i < n; ++i) {
        char text[128] = "";
        if (SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof text))
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        jobs.push_back(text);
    }
    // With no jobs in the combo box, the database is offered "Material job 1" to "Material job 30"
    // instead.
    if (jobs.empty())
        for (int i = 1; i <= 30; ++i) {
            char text[32];
            snprintf(text, sizeof text, "Material job %d", i);
            jobs.push_back(text);
        }
    // The database works on a copy, so leaving it without a choice does not alter the piece's
    // record.
    PIECE_INFO record = *block->info;
    // A choice closes this dialog at once, without OK. The job index then comes from ARREA of the
    // returned record, cut to a whole number (3.0 gives 3), and not from the combo box.
    if (RunMaterialDatabase(dialog, &record, &jobs) == 1) {
        *block->info = record;
        *block->materialIndex = int32_t(record.ARREA);
        EndDialog(dialog, 1);
    }
}

}  // namespace

BOOL UseMaterialDlg_Init(HWND dialog, UseMaterialBlock* block)
{
    const PIECE_INFO& info = *block->info;
    CheckRadioButton(dialog, kDatabase, kTyped, kDatabase);
    EnableFields(dialog, false);
    EnableWindow(GetDlgItem(dialog, kDatabaseButton), TRUE);
    const struct {
        int id;
        const char* text;
        size_t size;
        int limit;
    } edits[] = {{kName, info.NAME, sizeof info.NAME, 32}, {kType, info.TYPE, sizeof info.TYPE, 16},
                 {kClass, info.GROUP, sizeof info.GROUP, 32}, {kCode, info.CODE, sizeof info.CODE, 10},
                 {kColor, info.COLOR, sizeof info.COLOR, 10}};
    for (const auto& e : edits) {
        // strnlen stops at the array's end, so a field filled to its last byte without a closing
        // zero is still read within bounds.
        SetDlgItemTextA(dialog, e.id, std::string(e.text, strnlen(e.text, e.size)).c_str());
        SendDlgItemMessageA(dialog, e.id, EM_LIMITTEXT, WPARAM(e.limit), 0);
    }
    SendDlgItemMessageA(dialog, kPrice, EM_LIMITTEXT, 10, 0);
    // A typed material is recognised by its NOTE, where the OK step stores this same text; the two
    // places must keep using one source.
    if (std::string(info.NOTE, strnlen(info.NOTE, sizeof info.NOTE)) == TypedMaterialText()) {
        CheckRadioButton(dialog, kDatabase, kTyped, kTyped);
        // Posted rather than called, so the fields are enabled through the normal command path
        // once initialisation is over. The zero notification code is BN_CLICKED, which the kTyped
        // case tests for.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kTyped, 0), 0);
    }
    HWND combo = GetDlgItem(dialog, kJobs);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> jobs;
    if (CutterMaterialJobs(dialog, jobs)) {
        for (const std::string& job : jobs)
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(job.c_str()));
        // The jobs must be in the box before this. An index of -1 leaves nothing selected, which
        // matches what OK stores for no selection.
        SendMessageA(combo, CB_SETCURSEL, WPARAM(*block->materialIndex), 0);
    }
    return TRUE;
}

void UseMaterialDlg_Command(HWND dialog, UseMaterialBlock* block, int id, int code)
{
    switch (id) {
    case kDatabase:
        if (code == 0)
            EnableFields(dialog, false);
        break;
    case kTyped:
        if (code == 0)
            EnableFields(dialog, true);
        break;
    case kDatabaseButton:
        LaunchForPiece(dialog, block);
        break;
    case IDOK: {
        PIECE_INFO& info = *block->info;
        // With the database option checked, OK leaves the record as it is and updates only the job
        // index.
        if (IsDlgButtonChecked(dialog, kTyped) == BST_CHECKED) {
            // A typed material has fixed values whatever was there.
            info = PIECE_INFO{};
            lstrcpynA(info.NOTE, TypedMaterialText().c_str(), int(sizeof info.NOTE));
            info.PRICE = -1.0f;
            info.ARREA = 0.0f;
            info.COEF = 0.0f;
            info.DBFCODE = -1;
            Field(dialog, kType, info.TYPE, sizeof info.TYPE, 16);
            Field(dialog, kName, info.NAME, sizeof info.NAME, 32);
            Field(dialog, kClass, info.GROUP, sizeof info.GROUP, 32);
            Field(dialog, kCode, info.CODE, sizeof info.CODE, 9);
            Field(dialog, kColor, info.COLOR, sizeof info.COLOR, 9);
        }
        const LRESULT sel = SendDlgItemMessageA(dialog, kJobs, CB_GETCURSEL, 0, 0);
        *block->materialIndex = sel == CB_ERR ? -1 : int32_t(sel);
        EndDialog(dialog, 1);
        break;
    }
    case IDCANCEL:
        EndDialog(dialog, 0);
        break;
    }
}

namespace {

// Its two handlers are the dialog's own functions (tests call them straight).
class UseMaterialDialog : public sv::DialogObject {
public:
    // The block is copied, but its pointers still lead to the caller's record and index, which
    // must outlive the dialog.
    explicit UseMaterialDialog(UseMaterialBlock block) : block_(block) {}

protected:
    BOOL OnInit() override { return UseMaterialDlg_Init(m_hDlg, &block_); }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        UseMaterialDlg_Command(m_hDlg, &block_, id, code);
        return TRUE;
    }

private:
    UseMaterialBlock block_;
};

}  // namespace

// Gives 1 when the record or index was taken over and 0 on Cancel.
INT_PTR ShowUseMaterialDialog(HWND owner, PIECE_INFO& info, int32_t& materialIndex)
{
    UseMaterialDialog dialog(UseMaterialBlock{&info, &materialIndex});
    return LangDialogBoxParam("USEMATERIAL", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
