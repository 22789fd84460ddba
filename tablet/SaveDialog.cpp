// The save dialogs of the window's file commands with the favourite folders and the preview.
#include "tablet/SaveDialog.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "common/CLS_Language.h"
#include "common/FileDlgGoToFolder.h"
#include "common/OPT_RegLastFiles.h"
#include "common/WinProc.h"
#include "common/OwnedDialog.h"
#include "drivers/cutfile/Pltcut.h"
#include <commdlg.h>
#include <cstdio>
#include <cstring>

namespace {

// Runs the Windows save dialog with an added panel for a file preview and favourite folders.
// AskSavePath builds the dialog and names SaveDialogHook as its hook; the SaveHook object then
// reacts to notifications of the file dialog and to the panel's own controls. The favourites live
// in the shared options, so without options the list stays empty and nothing can be added. The
// preview reads style data from cut files and shows the bare path for others.
OPT_RegListString* Favourites()
{
    CL_OPT* o = DigiOptions();
    return o ? o->favourites : nullptr;
}

// Emptying the list first lets AddFavourite call this again without doubling entries. Entries go
// in by list order because GoToFavourite uses the combo selection as the item index.
void FillFavourites(HWND hook)
{
    HWND list = GetDlgItem(hook, IDC_SAVE_FAVOURITES);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    OPT_RegListString* fav = Favourites();
    if (!fav)
        return;
    for (int i = 0; i < fav->NumItems(); ++i) {
        char dir[MAX_PATH] = {};
        uint32_t size = sizeof dir;
        if (fav->GetItem(i, dir, &size))
            SendMessageA(list, CB_ADDSTRING, 0, LPARAM(dir));
    }
}

bool IsCutFamily(const char* path)
{
    const char* dot = strrchr(path, '.');
    // A separator after the last dot means the dot belongs to a folder: in "C:\v1.2\front" the
    // rest is ".2\front", so the file has no extension.
    if (!dot || strpbrk(dot, "\\/"))
        return false;
    static const char* const kinds[] = {".COS", ".PLT", ".CUT", ".SEW"};
    for (const char* k : kinds)
        if (lstrcmpiA(dot, k) == 0)
            return true;
    return false;
}

void ShowPreview(HWND hook, HWND dialog)
{
    char path[MAX_PATH] = {};
    // CDM_ messages must go to the file dialog itself, not to the panel. The result is a length,
    // or negative on failure, and the zeroed buffer is one longer than the size passed.
    if (SendMessageA(dialog, CDM_GETFILEPATH, MAX_PATH - 1, LPARAM(path)) <= 0 || !path[0])
        return;
    std::string text;
    if (ReadFilePreview(path, &text))
        SetDlgItemTextA(hook, IDC_SAVE_PREVIEW, text.c_str());
}

void GoToFavourite(HWND hook, HWND dialog)
{
    const LRESULT sel = SendDlgItemMessageA(hook, IDC_SAVE_FAVOURITES, CB_GETCURSEL, 0, 0);
    OPT_RegListString* fav = Favourites();
    char dir[MAX_PATH] = {};
    uint32_t size = sizeof dir;
    // With no selection CB_GETCURSEL gives CB_ERR, which is -1 and ends here.
    if (sel < 0 || !fav || !fav->GetItem(int(sel), dir, &size))
        return;
    // Only to a folder that is there: OK on a missing one would save a file of that name.
    const DWORD attributes = GetFileAttributesA(dir);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        MessageBeep(UINT(-1));
        return;
    }
    FileDlgGoToFolder(dialog, dir);
}

void AddFavourite(HWND hook, HWND dialog)
{
    char dir[MAX_PATH] = {};
    OPT_RegListString* fav = Favourites();
    if (!fav || SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH - 1, LPARAM(dir)) <= 0 || !dir[0])
        return;
    fav->Add(dir);  // a folder already listed (in any case) is not added again
    // The combo is rebuilt from the stored list, so it shows what Add really kept.
    FillFavourites(hook);
}

}  // namespace

bool ReadFilePreview(const char* path, std::string* text)
{
    // Opened for reading with others reading too: the driver gets the handle, so a file on a
    // network drive is not copied to a working copy for a preview.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // On this failure the caller's text is left as it was.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    *text = path;
    // The path set above is the final text for other file kinds, and the fallback when the driver
    // does not accept a cut file.
    if (!IsCutFamily(path)) {
        CloseHandle(h);
        return true;
    }
    // No CloseHandle may follow here, as the handle now belongs to the driver.
    DRV_PltCut driver(h);  // takes the handle over
    if (driver.IsOK())
        *text = CutFilePreviewText(path, driver.GetStyleName(), driver.GetStyleFileName(), driver.GetNumPieces());
    return true;
}

std::string CutFilePreviewText(const char* path, const char* styleName, const char* styleFileName, int pieces)
{
    std::string head = std::string(path ? path : "") + "\r\nStyle Name : " + (styleName ? styleName : "") +
                       "\r\nStyle File Name : " + (styleFileName ? styleFileName : "") + "\r\nNum. pieces";
    char text[260];
    // The result is cut to 259 characters. As the piece count stands last, a long path or long
    // names push it out.
    snprintf(text, sizeof text, "%s : %d", head.c_str(), pieces);
    return text;
}

// Pass ext with its dot: "C:\v1.2\front.plt" and ".dgt" give "C:\v1.2\front.dgt". A path without
// an extension simply gets one.
std::string ReplaceExtension(const std::string& path, const char* ext)
{
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {};
    _splitpath(path.c_str(), drive, dir, name, nullptr);
    return std::string(drive) + dir + name + ext;
}

namespace {

// The panel of the save dialog: the preview and the favourite folders. It answers every
// message with 0, WM_INITDIALOG too.
class SaveHook : public sv::DialogObject {
protected:
    // FALSE tells Windows not to set the focus to a control of the panel.
    BOOL OnInit() override { return FALSE; }

    INT_PTR OnNotify(NMHDR* header) override
    {
        const HWND hook = m_hDlg;
        // The panel is a child of the file dialog, so the parent is the window that answers the
        // CDM_ messages.
        HWND dialog = GetParent(hook);
        // NMHDR is the first member of OFNOTIFYA, so the code can be read through this cast. The
        // other members are valid for CDN_ codes alone.
        const OFNOTIFYA* n = reinterpret_cast<const OFNOTIFYA*>(header);
        if (n->hdr.code == UINT(CDN_INITDONE))
            FillFavourites(hook);
        else if (n->hdr.code == UINT(CDN_FOLDERCHANGE))
            SetDlgItemTextA(hook, IDC_SAVE_PREVIEW, "");
        else if (n->hdr.code == UINT(CDN_SELCHANGE))
            ShowPreview(hook, dialog);
        // Zero lets the file dialog carry on by itself, for example accepting the name on
        // CDN_FILEOK.
        return 0;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND hook = m_hDlg;
        HWND dialog = GetParent(hook);
        if (id == IDC_SAVE_FAVOURITES && code == CBN_SELCHANGE)
            GoToFavourite(hook, dialog);
        else if (id == IDC_SAVE_ADD && code == BN_CLICKED)
            AddFavourite(hook, dialog);
        return 0;
    }
};

}  // namespace

// The hook dialog makes its own object, so a caller may hand this procedure to any dialog call.
INT_PTR CALLBACK SaveDialogHook(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<SaveHook>::Proc(hook, msg, wParam, lParam);
}

bool AskSavePath(HWND owner, uint16_t filterId, bool appending, SaveChoice* choice)
{
    CL_OPT* o = DigiOptions();
    const LangString loaded(filterId);
    std::string filter = loaded ? loaded : "";
    if (!filter.empty()) {
        // The last character of the loaded text defines the separator, so the text must end with
        // it. "Cut|*.cut|" becomes "Cut" and "*.cut", each closed by a zero.
        const char sep = filter.back();
        for (char& c : filter)
            if (c == sep)
                c = 0;
    }
    // Windows expects a second zero at the end of the filter list. An empty text also ends up with
    // two, this one and the string's own.
    filter.push_back(0);
    char file[MAX_PATH] = {}, title[MAX_PATH] = {};
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = g_Language.GetResourceModule();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    // A null folder leaves the choice of the starting folder to Windows.
    ofn.lpstrInitialDir = (o && o->lastDir[0]) ? o->lastDir : nullptr;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK;
    // Appending needs an existing file, so it must be there and no overwrite question is asked. A
    // normal save asks before replacing one.
    ofn.Flags |= appending ? (OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR) : OFN_OVERWRITEPROMPT;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_SAVE_EXTENSION);
    ofn.lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(SaveDialogHook);
    // Cancel and a dialog error both end here, with choice unchanged.
    if (!GetSaveFileNameA(&ofn))
        return false;
    choice->path = file;
    // The index counts from 1, in filter pairs.
    choice->filterIndex = ofn.nFilterIndex;
    return true;
}
