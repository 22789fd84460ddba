/*
 * Runs three modal dialogs, each as an object on the stack of its Show function, whose address
 * travels as the dialog parameter and so stays valid until the dialog has ended. OnInit fills the
 * controls, and the command handlers read them back and end the dialog with a value that the Show
 * function passes on or reduces. The rename and piece-list dialogs write straight into the
 * caller's memory, and only on OK. The About box keeps its one switch in a file-wide variable,
 * which closing the box resets.
 */
#include "ordermanager/SmallDialogs.h"
#include "ordermanager/OM_Resource.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include <shellapi.h>
#include <cstring>
#include <initializer_list>

namespace {

// Centres on the primary screen: a 400 by 300 dialog on a 1920 by 1080 screen goes to (760, 390).
// SWP_NOSIZE makes Windows ignore the two zero sizes.
void CentreOnScreen(HWND dialog)
{
    RECT r;
    GetWindowRect(dialog, &r);
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

const int kRenameField = 40016;

// "RENAME" over the caller's buffer of 34 characters.
class RenameDialog : public sv::DialogObject {
public:
    explicit RenameDialog(char* buffer) : m_buffer(buffer) {}

protected:
    BOOL OnInit() override
    {
        CentreOnScreen(m_hDlg);
        SetDlgItemTextA(m_hDlg, kRenameField, m_buffer);
        SendDlgItemMessageA(m_hDlg, kRenameField, EM_LIMITTEXT, 33, 0);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == IDOK) {
            GetDlgItemTextA(m_hDlg, kRenameField, m_buffer, 33);  // 32 characters and the NUL
            EndDialog(m_hDlg, 1);
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

private:
    char* m_buffer;
};

const int kPieceList = 1182, kAll = 1183, kInvert = 1184, kPrevious = 1186;

// OK is enabled only while at least one row is selected; an error result from the list box
// (LB_ERR, -1) counts as none.
void UpdateOk(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK), SendDlgItemMessageA(dialog, kPieceList, LB_GETSELCOUNT, 0, 0) > 0);
}

// "PIECELIST" over the caller's block.
class PieceListDialog : public sv::DialogObject {
public:
    explicit PieceListDialog(PieceListBlock* block) : m_block(block) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        PieceListBlock* block = m_block;
        CentreOnScreen(dialog);
        HWND list = GetDlgItem(dialog, kPieceList);
        for (uint32_t i = 0; block && block->names && i < block->names->GetCount(); ++i) {
            // A missing name still adds a row, an empty one, so that row i stays name i. This also
            // needs a list box that does not sort, since LB_ADDSTRING would then place rows by
            // their text.
            const CLS_String* s = block->names->Get(i);
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s && s->c_str() ? s->c_str() : ""));
        }
        SendMessageA(list, LB_SETSEL, TRUE, -1);
        EnableWindow(GetDlgItem(dialog, kPrevious), block && block->count && *block->count != 0);
        UpdateOk(dialog);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        const HWND dialog = m_hDlg;
        PieceListBlock* block = m_block;
        HWND list = GetDlgItem(dialog, kPieceList);
        switch (id) {
        case IDOK: {
            const int names = block && block->names ? int(block->names->GetCount()) : 0;
            // The list box writes at most this many row numbers and returns how many it wrote.
            // With rows 0 and 3 selected, chosen starts with 0 and 3, count becomes 2 and the
            // dialog ends with 1. An error result is negative and ends like an empty selection,
            // with count 0 and result 2.
            const int n = int(SendMessageA(list, LB_GETSELITEMS, WPARAM(names), reinterpret_cast<LPARAM>(block->chosen)));
            *block->count = n > 0 ? n : 0;
            EndDialog(dialog, n > 0 ? 1 : 2);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        // Both chosen and count stay as the caller set them.
        case kPrevious:
            EndDialog(dialog, kPieceListPrevious);
            return TRUE;
        case kAll:
            SendMessageA(list, LB_SETSEL, TRUE, -1);
            break;
        case kInvert: {
            const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < n; ++i)
                SendMessageA(list, LB_SETSEL, SendMessageA(list, LB_GETSEL, WPARAM(i), 0) > 0 ? FALSE : TRUE, i);
            break;
        }
        }
        // All, Invert and the list's own selection notices end up here. Selecting rows by
        // LB_SETSEL sends no such notice, so without this call OK would stay enabled after
        // inverting a full selection.
        UpdateOk(dialog);
        return TRUE;
    }

private:
    PieceListBlock* m_block;
};

const int kDetailsButton = 1108, kWebButton = 4080;

struct AboutState {
    bool details = false;
} g_about;

// The switch flips first and both groups follow its new value, so they stay opposite. An id
// without a control is skipped.
void ToggleDetails(HWND dialog)
{
    g_about.details = !g_about.details;
    for (int id : {1104, 1109, 1110, 1111})
        if (HWND w = GetDlgItem(dialog, id))
            ShowWindow(w, g_about.details ? SW_SHOW : SW_HIDE);
    for (int id : {1105, 1106, 1107})
        if (HWND w = GetDlgItem(dialog, id))
            ShowWindow(w, g_about.details ? SW_HIDE : SW_SHOW);
}

// The About box: the details icon (its command, or a button release over it) swaps the maker
// lines for the computer's; the web button opens the home page; OK and Cancel end it with 0.
class AboutBox : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        const LangString text(IDS_ABOUT_TEXT);
        SetDlgItemTextA(m_hDlg, 4081, text ? text : "");
        return TRUE;
    }
    bool OnMouse(UINT msg, WPARAM, POINT at) override
    {
        if (msg != WM_LBUTTONUP)
            return false;
        HWND button = GetDlgItem(m_hDlg, kDetailsButton);
        if (!button)
            return false;
        RECT r;
        GetWindowRect(button, &r);
        // The button's rectangle goes from screen to client coordinates, which the mouse point
        // must share; the RECT is passed as two points.
        MapWindowPoints(nullptr, m_hDlg, reinterpret_cast<POINT*>(&r), 2);
        if (!PtInRect(&r, at))
            return false;
        ToggleDetails(m_hDlg);
        return true;
    }
    bool OnButton(int id) override
    {
        if (id == kDetailsButton) {
            ToggleDetails(m_hDlg);
            return true;
        }
        // Without a home page text nothing opens, but the command still counts as handled.
        if (id == kWebButton) {
            // The address is a text of the program, never one from a file or the registry.
            if (const LangString page = LangString(IDS_HOME_PAGE))
                ShellExecuteA(m_hDlg, "open", page, nullptr, nullptr, SW_SHOWNORMAL);
            return true;
        }
        return DialogObject::OnButton(id);
    }
    // OK leaves the same way as Cancel, or the next box would start with the switch on while its
    // controls stand as the template has them.
    void OnOk() override { OnCancel(); }
    void OnCancel() override
    {
        g_about.details = false;
        EndDialog(m_hDlg, 0);
    }
};

}  // namespace

INT_PTR ShowRenameDialog(HWND owner, char (&name)[34])
{
    RenameDialog dialog(name);
    return LangDialogBoxParam("RENAME", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog)) == 1 ? 1 : 0;
}

INT_PTR ShowPieceListDialog(HWND owner, PieceListBlock* block)
{
    // The dialog writes through chosen and count on OK, so an incomplete block is answered here as
    // cancelled.
    if (!block || !block->names || !block->chosen || !block->count)
        return 2;
    PieceListDialog dialog(block);
    return LangDialogBoxParam("PIECELIST", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

INT_PTR ShowAboutDialog(HWND owner)
{
    AboutBox dialog;
    LangDialogBoxParam("AboutTARVIN", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
    return 0;
}
