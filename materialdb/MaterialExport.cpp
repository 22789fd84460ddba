// The "Export to CSV" command: the save dialog with its favourite folders, then the file.
#include "materialdb/HidebookIds.h"
#include "materialdb/HidebookModule.h"
#include "materialdb/MaterialCsv.h"
#include "materialdb/MaterialOptions.h"

#include "common/FileDlgGoToFolder.h"
#include "common/WinProc.h"
#include "common/OwnedDialog.h"

#include <commdlg.h>
#include <cstring>
#include <string>

namespace {

// Rebuilds the combo from the stored list, both when the panel opens and after a folder is added.
// The reset comes first, since otherwise an added folder would bring the older ones in a second
// time.
void FillFavourites(HWND hook)
{
    HWND combo = GetDlgItem(hook, IDC_FAVOURITES);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    OPT_RegListString fav = MakeFavouriteDirs();
    for (int i = 0; i < fav.NumItems(); ++i) {
        char dir[MAX_PATH] = {};
        // Set afresh for each item, because GetItem gets its address and could leave another value
        // there.
        uint32_t size = sizeof dir;
        if (fav.GetItem(i, dir, &size))
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(dir));
    }
}

// The panel of the export's save dialog: the favourite folders and the path chosen.
class SaveHook : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        FillFavourites(m_hDlg);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND hook = m_hDlg;
        // An Explorer-style hook runs in a child dialog, so the CDM_ messages have to go to the
        // parent, which is the file dialog itself.
        HWND dialog = GetParent(hook);
        if (id == IDC_FAVOURITES && code == CBN_SELCHANGE) {
            const LRESULT sel = SendDlgItemMessageA(hook, IDC_FAVOURITES, CB_GETCURSEL, 0, 0);
            char dir[MAX_PATH] = {};
            // CB_GETCURSEL gives -1 when nothing is selected. CB_GETLBTEXT takes no buffer size,
            // so the length is asked first: 259 characters plus the terminator just fill dir, and
            // 260 are refused.
            if (sel >= 0 &&
                SendDlgItemMessageA(hook, IDC_FAVOURITES, CB_GETLBTEXTLEN, WPARAM(sel), 0) < MAX_PATH) {
                SendDlgItemMessageA(hook, IDC_FAVOURITES, CB_GETLBTEXT, WPARAM(sel), LPARAM(dir));
                FileDlgGoToFolder(dialog, dir);
            }
            return TRUE;
        }
        if (id == IDC_ADD_FAVOURITE && code == BN_CLICKED) {
            char dir[MAX_PATH] = {};
            // The result is negative when the dialog can't give a folder path, and then nothing is
            // added.
            if (SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(dir)) > 0) {
                OPT_RegListString fav = MakeFavouriteDirs();
                fav.Add(dir);  // no duplicates, compared without case
                // The combo is filled through a new list object, so this has to follow Add for the
                // new folder to show.
                FillFavourites(hook);
            }
            return TRUE;
        }
        return FALSE;
    }

    INT_PTR OnNotify(NMHDR* header) override
    {
        const HWND hook = m_hDlg;
        HWND dialog = GetParent(hook);
        const OFNOTIFYA* n = reinterpret_cast<const OFNOTIFYA*>(header);
        // The path shown belonged to a file of the folder just left, so it is emptied until a file
        // is picked in the new one.
        if (n->hdr.code == UINT(CDN_FOLDERCHANGE)) {
            SetDlgItemTextA(hook, IDC_CHOSEN_PATH, "");
        } else if (n->hdr.code == UINT(CDN_SELCHANGE)) {
            char path[MAX_PATH] = {};
            // The selection can also be a folder or a name that doesn't exist. Only an existing
            // file passes the three tests; otherwise the path shown before stays.
            if (SendMessageA(dialog, CDM_GETFILEPATH, MAX_PATH, LPARAM(path)) > 0 &&
                GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES &&
                !(GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY)) {
                SetDlgItemTextA(hook, IDC_CHOSEN_PATH, path);
                ShowWindow(GetDlgItem(hook, IDC_CHOSEN_LABEL), SW_SHOW);
            }
        }
        return FALSE;
    }
};

// The hook dialog's object, made at its WM_INITDIALOG and gone with it.
UINT_PTR CALLBACK ExportHook(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A zero result lets the common dialog do its own handling of the message, which is what
    // OnNotify's FALSE leads to.
    return UINT_PTR(OwnedDialog<SaveHook>::Proc(hook, msg, wParam, lParam));
}

}  // namespace

// Returns false when the dialog is cancelled or fails, leaving chosen as it was; chosen may be
// null. Bit 0x200 of flags selects the CSV filter and is also needed for initialDir to count.
bool ChooseFile(HWND owner, const char* suggested, uint32_t flags, const char* title,
                const char* initialDir, std::string* chosen)
{
    // The filter's last character separates its parts.
    std::string filter = (flags & 0x200) ? "CSV (*.CSV)|*.csv|" : "All files (*.*)|*.*|";
    // Taken as a copy, because the loop overwrites the last character too. "CSV (*.CSV)|*.csv|"
    // becomes two zero-terminated strings, and the terminator of c_str() adds the second zero that
    // ends the list.
    const char sep = filter.back();
    for (char& c : filter)
        if (c == sep)
            c = '\0';
    // Zero-filled, and the copy stops at MAX_PATH - 1, so a long suggestion is cut but stays
    // terminated. The dialog writes its result into the same buffer.
    char file[MAX_PATH] = {};
    if (suggested)
        strncpy(file, suggested, MAX_PATH - 1);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = HidebookModule();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title;
    ofn.lpstrInitialDir = (flags & 0x200) && initialDir && *initialDir ? initialDir : nullptr;
    // OFN_NOCHANGEDIR keeps browsing from moving the process's current directory. The template and
    // hook flags make the dialog use lpTemplateName, looked up in hInstance, and lpfnHook.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    ofn.lpTemplateName = MAKEINTRESOURCEA(9054);
    ofn.lpfnHook = ExportHook;
    if (!GetSaveFileNameA(&ofn))
        return false;
    std::string path = file;
    // A name without extension gets the chosen filter's (from the second filter on).
    if (ofn.nFileExtension == 0 && ofn.nFilterIndex >= 2) {
        const char* f = filter.c_str();
        for (DWORD i = 1; i < ofn.nFilterIndex * 2 && *f; ++i)
            f += strlen(f) + 1;
        const char* star = strchr(f, '*');
        if (star) {
            std::string ext(star + 1);
            ext = ext.substr(0, std::min<size_t>(ext.find(';'), 4));
            path += ext;
        }
    }
    if (chosen)
        *chosen = path;
    return true;
}

// Asks for the file, settles the seven headings and has the database written. Cancelling the
// dialog ends the command without a message.
void ExportCsv(HWND owner, CLS_MaterialDb& db, const CLOPTION_SYSTEM& options)
{
    std::string path;
    if (!ChooseFile(owner, "Export.CSV", 0x200, HidebookText(IDS_EXPORT_TITLE, "Export database to").c_str(),
                    options.materialDirectory, &path))
        return;
    static const char* const defaults[6] = {"Name", "Code", "Type", "Color", "Material job", "Note"};
    // Slot 0 holds the class and the six material columns follow, so column i goes to slot i + 1.
    // For i = 2 that is headings[3]: columnName[2], or else text 2703 with "Type" as its default.
    std::string headings[7];
    headings[0] = HidebookText(2700, "Class");
    for (int i = 0; i < 6; ++i) {
        // Decided column by column: with custom names switched on, a column whose name is empty
        // still gets the standard heading.
        if (options.useCustomerColumnNames && options.columnName[i][0])
            headings[i + 1] = options.columnName[i];
        else
            headings[i + 1] = HidebookText(UINT(2701 + i), defaults[i]);
    }
    std::string error;
    if (!WriteMaterialCsv(db, path.c_str(), CsvListSeparator(), headings, &error)) {
        // Looking for the text at position 0 only makes this a "starts with" test. Such errors are
        // shown in full, the others just beep.
        if (error.rfind("record", 0) == 0)
            MessageBoxA(owner, error.c_str(), nullptr, MB_OK | MB_ICONSTOP);
        else
            MessageBeep(MB_ICONEXCLAMATION);
    }
}
