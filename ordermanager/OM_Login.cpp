// The operator dialogs: log-in, the security dialog that edits one list of the password file
// and the switches "start" and "stx", and the dialog that takes one new operator.
#include "ordermanager/OM_Login.h"
#include "ordermanager/OM_App.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// The control numbers of the two log-in fields, the security dialog and the operator dialog. They
// must match the dialog templates, since the handlers find their controls only by these numbers.
const int kLoginInitials = 7107, kLoginPassword = 7106;
const int kSetTitle = 7108, kSetList = 7109, kSetDelete = 7110, kSetAdd = 7111, kSetStart = 7112, kSetStx = 1120;
const int kEditInitials = 7113, kEditPassword = 7114, kEditName = 7115;

// A text typed into a dialog field, wiped when it goes.
struct Secret {
    std::vector<char> text;
    // Sizes the buffer from the field's text length plus one for the closing zero. Even an empty
    // field thus gives one character, which is why text[0] can be read without a size check.
    explicit Secret(HWND field)
    {
        const int n = GetWindowTextLengthA(field);
        text.assign(size_t(n) + 1, '\0');
        GetWindowTextA(field, text.data(), n + 1);
    }
    // Overwrites the whole buffer before the vector frees it. SecureZeroMemory is used because a
    // plain memset just before the release could be dropped by the optimizer.
    ~Secret() { SecureZeroMemory(text.data(), text.size()); }
    const char* c_str() const { return text.data(); }
    bool empty() const { return text[0] == '\0'; }
};

void ClearField(HWND dialog, int id)
{
    SetDlgItemTextA(dialog, id, "");
}

// --- log-in ---

struct LoginState {
    // Denied log-ins so far in this showing of the dialog; OnInit sets it back to 0.
    int attempts = 0;
};

// "Password": the log-in.
class LoginDialog : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        HWND owner = GetWindow(dialog, GW_OWNER);
        RECT d, c;
        GetWindowRect(dialog, &d);
        // Centres the dialog over the owner's client area; without an owner it stays where the
        // template put it. GetClientRect counts from the client corner, so ClientToScreen supplies
        // the screen offset. With a client area 1000 wide and a dialog 400 wide, the left edge
        // lands 300 to the right of that corner.
        if (owner && GetClientRect(owner, &c)) {
            POINT origin{0, 0};
            ClientToScreen(owner, &origin);
            SetWindowPos(dialog, nullptr, origin.x + ((c.right - c.left) - (d.right - d.left)) / 2,
                         origin.y + ((c.bottom - c.top) - (d.bottom - d.top)) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
        }
        SetForegroundWindow(dialog);
        SetActiveWindow(dialog);
        SendDlgItemMessageA(dialog, kLoginPassword, EM_LIMITTEXT, psw::kMaxPassword, 0);
        m_state.attempts = 0;
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND dialog = m_hDlg;
        LoginState& state = m_state;
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (id != IDOK)
            return FALSE;
        {
            Secret initials(GetDlgItem(dialog, kLoginInitials));
            if (initials.empty()) {
                if (state.attempts > 0)
                    --state.attempts;
                return TRUE;
            }
            Secret typed(GetDlgItem(dialog, kLoginPassword));
            // A blank password is not sent to the password file and shows no message; the dialog
            // stays open with the focus on the password field.
            if (typed.empty()) {
                SetFocus(GetDlgItem(dialog, kLoginPassword));
                if (state.attempts > 0)
                    --state.attempts;
                return TRUE;
            }
            OM_App& app = App();
            CLS_PswFile* file = app.pswFile.get();
            std::string foundName, stored;
            // A missing password file is treated like a wrong password, because the null test
            // comes first and leaves ok false. LogIn reports success with a value of zero or more
            // and fills in the name and the stored password.
            const bool ok = file && file->LogIn(initials.c_str(), typed.c_str(), &foundName, &stored) >= 0;
            if (ok) {
                app.current->initials = CLS_String(initials.c_str());
                // The current operator gets the password as the file stores it, not the text that
                // was typed. The local copy is wiped only after this assignment has read it.
                app.current->password = CLS_String(stored.c_str());
                app.current->name = CLS_String(foundName.c_str());
                SecureZeroMemory(&stored[0], stored.size());
                ClearField(dialog, kLoginPassword);
                EndDialog(dialog, 1);
                return TRUE;
            }
            const std::string text = LangText(11326, "Access denied"), caption = LangText(11327, "PASSWORD ERROR");
            MessageBoxA(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
            ClearField(dialog, kLoginPassword);
            // The count is tested before it is raised. With three denials in a row, the first
            // finds 0 and leaves 1, the second finds 1 and leaves 2, and the third finds 2 and
            // closes the dialog with -1.
            if (state.attempts >= 2) {
                EndDialog(dialog, -1);
                return TRUE;
            }
            ++state.attempts;
            ClearField(dialog, kLoginInitials);
            SetFocus(GetDlgItem(dialog, kLoginInitials));
        }
        return TRUE;
    }

private:
    LoginState m_state;
};

// --- one new operator ---

struct OperatorEntry {
    char password[19] = {};
    char initials[51] = {};
    char name[51] = {};
    ~OperatorEntry() { SecureZeroMemory(password, sizeof password); }
};

// "PasswordEdit" over the entry it fills.
class PasswordEditDialog : public sv::DialogObject {
public:
    // The entry is borrowed, not owned, and must outlive the dialog.
    explicit PasswordEditDialog(OperatorEntry* entry) : m_entry(entry) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        SendDlgItemMessageA(dialog, kEditPassword, EM_LIMITTEXT, psw::kMaxPassword, 0);
        SendDlgItemMessageA(dialog, kEditInitials, EM_LIMITTEXT, psw::kMaxInitials, 0);
        SendDlgItemMessageA(dialog, kEditName, EM_LIMITTEXT, psw::kMaxName, 0);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND dialog = m_hDlg;
        OperatorEntry* entry = m_entry;
        if (id == IDCANCEL) {
            SetFocus(GetDlgItem(dialog, IDCANCEL));
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (id != IDOK || !entry)
            return FALSE;
        // The sizes passed here bound the copies whatever the edit limits allow. A refused OK
        // leaves the texts in the entry, and the next OK overwrites them.
        GetDlgItemTextA(dialog, kEditPassword, entry->password, sizeof entry->password);
        GetDlgItemTextA(dialog, kEditInitials, entry->initials, sizeof entry->initials);
        GetDlgItemTextA(dialog, kEditName, entry->name, sizeof entry->name);
        // The record separates its texts with 0x03: a text holding one would shift them.
        const bool separator = strchr(entry->password, 3) || strchr(entry->initials, 3) || strchr(entry->name, 3);
        // An empty text and a text holding the separator are refused with the same message, and
        // the dialog stays open for another try.
        if (entry->password[0] && entry->initials[0] && entry->name[0] && !separator) {
            SetFocus(GetDlgItem(dialog, IDOK));
            EndDialog(dialog, 1);
            return TRUE;
        }
        const std::string text = LangText(11328, "All item must be set !"), caption = LangText(11327, "PASSWORD ERROR");
        MessageBoxA(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    }

private:
    OperatorEntry* m_entry;
};

// --- the security dialog ---

const uint8_t kListBits[4] = {psw::kSuperUsers, psw::kOperators, psw::kReserved, psw::kCosting};

// State shared by the handlers of the security dialog. The number in list picks the entry of
// lists, of kListBits and of the titles alike, so the three must keep the same order and list must
// stay within 0 to 3.
struct SecurityState {
    int list = 0;
    std::vector<psw::Record> lists[4];
};

// Deals the file's records out to the four lists and shows the chosen one. Without a password file
// the lists stay empty.
INT_PTR SecurityInit(HWND dialog, SecurityState* s)
{
    OM_App& app = App();
    std::vector<psw::Record> records;
    if (app.pswFile)
        app.pswFile->ReadAll(&records);
    // The entries of kListBits are bit positions, hence the shift. The break puts a record into
    // the first list that matches: one with both the super user and the operator bit appears only
    // in lists[0]. A record with none of the four bits is left out.
    for (const psw::Record& r : records)
        for (int k = 0; k < 4; ++k)
            if (r.flags & (1u << kListBits[k])) {
                s->lists[k].push_back(r);
                break;
            }
    SendDlgItemMessageA(dialog, kSetList, LB_RESETCONTENT, 0, 0);
    for (const psw::Record& r : s->lists[s->list])
        SendDlgItemMessageA(dialog, kSetList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.name.c_str()));
    static const char* const titles[4] = {"Super Users", "Sarvel Users", "", "Costing Users"};
    // Title texts are numbered in list order from 11322, so list 3 asks for text 11325, with
    // "Costing Users" as the fallback.
    SetDlgItemTextA(dialog, kSetTitle, LangText(uint16_t(11322 + s->list), titles[s->list]).c_str());
    SendDlgItemMessageA(dialog, kSetList, LB_SETCURSEL, 0, 0);
    CheckDlgButton(dialog, kSetStart, ReadStartSwitch() ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kSetStx, ReadStxSwitch() ? BST_CHECKED : BST_UNCHECKED);
    // The two switches can be changed only from the super user list. For other lists they are
    // greyed but still show their state, so SecurityOk reads the same values back.
    EnableWindow(GetDlgItem(dialog, kSetStart), s->list == 0);
    EnableWindow(GetDlgItem(dialog, kSetStx), s->list == 0);
    return TRUE;
}

// Adds an operator to the list in memory only; the password file changes when SecurityOk rewrites
// it. A cancelled entry, a failed hash or a password already in this list leaves the list as it
// was.
void SecurityAdd(HWND dialog, SecurityState* s)
{
    OperatorEntry entry;
    PasswordEditDialog edit(&entry);
    if (LangDialogBoxParam("PasswordEdit", dialog, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&edit)) != 1)
        return;
    const std::string hash = psw::HashPassword(entry.password);
    if (hash.empty()) {
        log_debug("Sarvel->password could not be derived");
        return;
    }
    std::vector<psw::Record>& list = s->lists[s->list];
    for (const psw::Record& r : list) {
        // Each record has its salt: the typed password is checked against each.
        if (psw::VerifyPassword(entry.password, r.password)) {
            const std::string text = LangText(11329, "Password already used !"), caption = LangText(11327, "PASSWORD ERROR");
            MessageBoxA(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // The record gets the bit of the list being edited. It is appended to the vector and to the
    // list box together, because SecurityDelete uses the row number as the vector index.
    list.push_back(CLS_PswFile::MakeRecord(kListBits[s->list], hash, entry.initials, entry.name));
    SendDlgItemMessageA(dialog, kSetList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name));
}

void SecurityDelete(HWND dialog, SecurityState* s)
{
    const LRESULT sel = SendDlgItemMessageA(dialog, kSetList, LB_GETCURSEL, 0, 0);
    std::vector<psw::Record>& list = s->lists[s->list];
    // With nothing selected the list box answers LB_ERR, which is negative and would be an invalid
    // index for erase.
    if (sel == LB_ERR || size_t(sel) >= list.size())
        return;
    SendDlgItemMessageA(dialog, kSetList, LB_DELETESTRING, WPARAM(sel), 0);
    list.erase(list.begin() + sel);
    // Clears the selection, so pressing Delete again without picking a row removes nothing.
    SendDlgItemMessageA(dialog, kSetList, LB_SETCURSEL, WPARAM(-1), 0);
}

// Writes the edited list first, then the switches, then checks for super users. Only a successful
// rewrite reaches the later steps and the result 1.
void SecurityOk(HWND dialog, SecurityState* s)
{
    OM_App& app = App();
    // An empty super user list is never written: the dialog closes with 0 and the file keeps its
    // records.
    if (s->list == 0 && s->lists[0].empty()) {
        EndDialog(dialog, 0);
        return;
    }
    // A missing file or a failed rewrite ends here, before the switches are touched, so they keep
    // their old values.
    if (!app.pswFile || app.pswFile->Rewrite(nullptr, kListBits[s->list], &s->lists[s->list]) != 1) {
        log_debug("Sarvel->password file not rewritten");
        EndDialog(dialog, 0);
        return;
    }
    if (app.system) {
        app.system->start = IsDlgButtonChecked(dialog, kSetStart) == BST_CHECKED ? 1 : 0;
        app.system->stx = IsDlgButtonChecked(dialog, kSetStx) == BST_CHECKED ? 1 : 0;
        // Falls back to an empty name when there is no current operator or no name text. The copy
        // below is cut to the size of operatorName and closed with a zero.
        const char* name = app.current && app.current->name.c_str() ? app.current->name.c_str() : "";
        lstrcpynA(app.system->operatorName, name, sizeof app.system->operatorName);
        if (!app.system->SaveLogin())
            log_debug("Sarvel->log-in switches not stored in the installation's key");
    }
    // The super users as the file has them now.
    CLS_ListNames p(0), i(0), n(0);
    app.pswFile->ReadSuperUsers(p, i, n);
    // Also matters when another list was edited, since the file may hold no super user at all.
    // This only warns; the dialog still reports 1.
    if (p.GetCount() == 0) {
        const std::string text = LangText(11330, "Do not forget set supervisor !"), caption = LangText(11331, "Password warning");
        MessageBoxA(dialog, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
    }
    EndDialog(dialog, 1);
}

// "PasswordSet" over the lists it edits.
class PasswordSetDialog : public sv::DialogObject {
public:
    explicit PasswordSetDialog(SecurityState* state) : m_state(state) {}

protected:
    BOOL OnInit() override { return BOOL(SecurityInit(m_hDlg, m_state)); }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND dialog = m_hDlg;
        SecurityState* s = m_state;
        if (!s)
            return FALSE;
        switch (id) {
        case kSetAdd:
            SecurityAdd(dialog, s);
            break;
        case kSetDelete:
            SecurityDelete(dialog, s);
            break;
        case IDOK:
            SecurityOk(dialog, s);
            break;
        case IDCANCEL:
            EndDialog(dialog, 0);
            break;
        default:
            return FALSE;
        }
        // Reached after OK and Cancel too. EndDialog only marks the dialog for closing, so the
        // window handle is still valid here.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
    }

private:
    SecurityState* m_state;
};

}  // namespace

// The dialog object lives on this stack frame, which holds as long as the call returns only after
// the dialog has closed.
INT_PTR ShowLoginDialog(HWND owner)
{
    LoginDialog dialog;
    return LangDialogBoxParam("Password", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

INT_PTR ShowSecurityDialog(HWND owner, int list)
{
    SecurityState state;
    // A list number outside 0 to 3 falls back to the super users, so 7 or -1 opens list 0. This
    // keeps the array accesses of the handlers in range.
    state.list = list >= 0 && list <= 3 ? list : 0;
    PasswordSetDialog dialog(&state);
    const INT_PTR result =
        LangDialogBoxParam("PasswordSet", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
    // Callers see only 1 or 0; a result such as -1 also counts as not rewritten.
    return result == 1 ? 1 : 0;
}
