/*
 * Shows the open and save dialogs for order, cut, HPGL and DXF files, with a side panel that
 * previews the chosen file and jumps to favourite folders. OrderFileDialog picks filter and start
 * folder by file type, runs the Windows dialog with OpenDialogHookProc hooked in, and after an
 * open passes the name to the conversion registered for that type. The hook serves the panel and
 * also subclasses the file dialog itself, so that overlong names are stopped before the dialog
 * takes them. Name and result share one static buffer. Two further dialogs edit the favourites
 * list that the panel reads from the system options.
 */
#include "ordermanager/OM_FileDialog.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "common/BrowseFolder.h"
#include "common/CLS_Language.h"
#include "common/FileDlgGoToFolder.h"
#include "common/OwnedDialog.h"
#include "common/WinProc.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/dxf/ImportDXF.h"
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// OrderFileDialog returns a pointer to this buffer, so the next call overwrites the name an
// earlier caller still holds. A caller that needs it longer must copy it.
char g_fileName[kFileDialogBufferSize];

// One file type of the dialog: the flag that asks for it, the language text number of its filter
// with the English fallback, and the filter selected at first. That index counts from 1, as
// OPENFILENAME does, so a translated filter must keep its pairs in the same order.
struct TypeRow {
    uint32_t flag;
    uint16_t filter;
    const char* english;
    DWORD preselected;
};

// OrderFileDialog takes the first row whose flag is set, so the order of rows decides when several
// flags are given. It also falls back on kTypes[3], the order files, which must therefore stay at
// that place.
const TypeRow kTypes[] = {
    {kFdDxf, 26, "All files (*.*)|*.*|DXF files (*.DXF)|*.dxf|Lectra DXF files (*.l2n)|*.l2n|", 2},
    {kFdHpgl, 25, "All files (*.*)|*.*|HPGL files (*.HPG)|*.hpg;*.hpgl|", 2},
    {kFdPltCut, 3,
     "All files (*.*)|*.*|Plot files (*.PLT)|*.plt|Cut files (*.CUT)|*.cut|Plot and Cut files (*.PLT;*.CUT)|*.plt;*.cut|", 4},
    {kFdOrder, 2, "All files (*.*)|*.*|Order files (*.ORD)|*.ord|", 2},
};

// Null when the folder options are not loaded; the dialog then chooses its own start folder. Types
// without a case of their own get the order folder.
const char* StartFolder(uint32_t type)
{
    const CLOPTION_DIR* dirs = App().dirs.get();
    if (!dirs)
        return nullptr;
    switch (type) {
    case kFdDxf:
        return dirs->inputDxf;
    case kFdHpgl:
        return dirs->inputHpgl;
    case kFdPltCut:
        return dirs->inputData;
    default:
        return dirs->inputOrder;
    }
}

// Looks for a dot only behind the last backslash, so the dot of a folder does not count:
// "C:\v1.2\shirt" has no extension, "C:\v1.2\shirt.ord" has one.
bool HasExtension(const char* name)
{
    const char* slash = strrchr(name, '\\');
    const char* base = slash ? slash + 1 : name;
    return strchr(base, '.') != nullptr;
}

// The conversion of an import and its history line.
struct Conversion {
    uint32_t type;
    // Points to a member of CommandWork that itself holds a function pointer. The table thus names
    // the slot, and the routine in it is read at the time of the import; an empty slot is allowed.
    int (*CommandWork::*routine)(HWND, char*, size_t);
    const char* history;
};

// Order files have no row here, so an opened order passes through the loop in OrderFileDialog
// untouched and its name is returned at once.
const Conversion kConversions[] = {
    {kFdDxf, &CommandWork::convertDxf, "Import DXF: %s \r\n"},
    {kFdHpgl, &CommandWork::convertHpgl, "Import HPGL: %s \r\n"},
    {kFdPltCut, &CommandWork::convertPltCut, "Import PLT/CUT: %s \r\n"},
};

}  // namespace

// Returns the chosen name in g_fileName, or null when the operator cancels, the filter text is
// empty or the conversion of an opened file does not return 1. Saving never converts; opening a
// DXF, HPGL or cut file does so whether or not kFdImport is set.
char* OrderFileDialog(HWND owner, const char* initialName, uint32_t flags)
{
    OM_App& app = App();
    g_fileName[0] = '\0';
    if (initialName) {
        // A name in a folder that is gone starts in the type's folder instead.
        char folder[MAX_PATH] = "";
        CLS_FileName(initialName).GetPath(folder, sizeof folder);
        const DWORD attributes = folder[0] ? GetFileAttributesA(folder) : 0;
        if (folder[0] && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)))
            CLS_FileName(initialName).GetNameExt(g_fileName, sizeof g_fileName);
        else
            lstrcpynA(g_fileName, initialName, int(sizeof g_fileName));
    }
    const TypeRow* type = &kTypes[3];
    for (const TypeRow& row : kTypes)
        if (flags & row.flag) {
            type = &row;
            break;
        }
    std::string filter = LangText(type->filter, type->english);
    // An empty text has no last character, and back() on it would be undefined.
    if (filter.empty())
        return nullptr;
    // The last character of the filter text is its separator, whichever one a translation uses.
    // Turning each into NUL gives the name and pattern pairs Windows expects, and the string's own
    // terminator after the last one makes the closing double NUL. A text that does not end in its
    // separator would be cut up at the wrong characters.
    const char separator = filter.back();
    for (char& c : filter)
        if (c == separator)
            c = '\0';
    DWORD preselected = type->preselected;
    // In import mode 2 a DXF import starts on the third filter, which is *.l2n in the English
    // text, instead of the second, *.dxf.
    if (type->flag == kFdDxf && (flags & kFdImport) && app.system && app.system->dxf.modeImport == 2)
        preselected = 3;

    char title[256] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = app.instance ? app.instance : GetModuleHandleA(nullptr);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = preselected;
    ofn.lpstrFile = g_fileName;
    ofn.nMaxFile = DWORD(sizeof g_fileName);
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = DWORD(sizeof title);
    ofn.lpstrInitialDir = StartFolder(type->flag);
    ofn.lpfnHook = OpenDialogHookProc;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kFileDialogTemplate);
    const bool open = (flags & kFdOpen) != 0;
    if (open) {
        ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST |
                    OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
        if (!GetOpenFileNameA(&ofn))
            return nullptr;
    } else {
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE |
                    OFN_EXTENSIONDIFFERENT | OFN_EXPLORER | OFN_ENABLESIZING;
        if (!GetSaveFileNameA(&ofn))
            return nullptr;
        // The first filter is "*.*" and gives no usable extension, so a name typed under it stays
        // as it is. The filter length is passed along because the text now holds NULs and strlen
        // would stop at the first.
        if (!HasExtension(g_fileName) && ofn.nFilterIndex > 1)
            AppendFilterExtension(g_fileName, sizeof g_fileName, int(ofn.nFilterIndex), filter.c_str(), filter.size());
        return g_fileName;
    }
    for (const Conversion& c : kConversions) {
        if (c.type != type->flag)
            continue;
        int (*convert)(HWND, char*, size_t) = Work().*c.routine;
        // The routine gets the buffer itself with its size, so the history line and the caller see
        // whatever name it leaves there. A missing routine counts as 0 and ends in the "No piece
        // detected" message.
        const int converted = convert ? convert(owner, g_fileName, sizeof g_fileName) : 0;
        if (converted != 1) {
            // A negative result: the conversion has said what is wrong in a message of its own.
            if (converted >= 0)
                MessageBoxA(owner, LangText(12070, "No piece detected").c_str(), LangText(12071, "Import problem").c_str(),
                            MB_ICONSTOP | MB_OK);
            return nullptr;
        }
        HistoryPrintf(app.history.get(), c.history, g_fileName);
    }
    return g_fileName;
}

// Appends the first extension of filter filterIndex, counted from 1, to fileName. For "All files
// (*.*)", "*.*", "Order files (*.ORD)", "*.ord" and index 2 it passes three NULs, reads "*.ord"
// and appends ".ord". The name stays unchanged when the filter does not exist, its pattern is too
// short or the result would not fit.
void AppendFilterExtension(char* fileName, size_t size, int filterIndex, const char* filter, size_t filterLength)
{
    if (!fileName || !filter || filterIndex < 1)
        return;
    // The pattern list of filter n follows 2n - 1 NULs.
    const size_t wanted = size_t(2 * filterIndex - 1);
    size_t nuls = 0, i = 0;
    while (i < filterLength && nuls < wanted) {
        if (filter[i] == '\0')
            ++nuls;
        ++i;
    }
    // Fewer NULs than wanted means that the text has no filter of that number.
    if (nuls < wanted)
        return;
    char pattern[6] = {};
    size_t n = 0;
    // Takes at most five characters, an asterisk, a dot and three letters, and stops at the
    // semicolon of a list: "*.plt;*.cut" gives "*.plt".
    while (i < filterLength && n < 5 && filter[i] != ';' && filter[i] != '\0')
        pattern[n++] = filter[i++];
    if (n < 2)
        return;
    const size_t length = strlen(fileName);
    // The n - 1 characters after the asterisk and the closing NUL must fit; otherwise nothing is
    // appended, rather than half an extension.
    if (length + n - 1 >= size)
        return;
    memcpy(fileName + length, pattern + 1, n - 1);
    fileName[length + n - 1] = '\0';
}

// ---- Preview -------------------------------------------------------------------------------

namespace {

void Silent(void*, const char*, const char*) {}

// The reports of both readers go nowhere while the preview reads.
class QuietReaders {
public:
    // Each call installs Silent and hands back the former hook and its context. The calls must
    // stay in the body: in an initializer list the null initializers of the contexts, declared
    // after their hooks, would run later and wipe the saved values.
    QuietReaders()
    {
        dxf_ = DXFReader::SetReportHook(Silent, nullptr, &dxfContext_);
        plt_ = DRV_PltCut::SetReportHook(Silent, nullptr, &pltContext_);
    }
    // Puts the former hooks back on every way out of the scope, an exception included, so that
    // later imports report as before.
    ~QuietReaders()
    {
        DXFReader::SetReportHook(dxf_, dxfContext_);
        DRV_PltCut::SetReportHook(plt_, pltContext_);
    }
    // A copy would restore the hooks a second time when it is destroyed, perhaps over newer ones.
    QuietReaders(const QuietReaders&) = delete;
    QuietReaders& operator=(const QuietReaders&) = delete;

private:
    DXFReportHook dxf_;
    void* dxfContext_ = nullptr;
    PltReportHook plt_;
    void* pltContext_ = nullptr;
};

// The part after the last dot of the file name, with a to z made capital, so that "shirt.v2.Plt"
// gives "PLT". Empty without a dot; a dot in a folder name is ignored.
std::string Extension(const char* path)
{
    const char* slash = strrchr(path, '\\');
    const char* base = slash ? slash + 1 : path;
    const char* dot = strrchr(base, '.');
    std::string ext = dot ? dot + 1 : "";
    for (char& c : ext)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return ext;
}

std::string Count(const char* label, long value)
{
    char text[64];
    snprintf(text, sizeof text, "%s : %ld", label, value);
    return text;
}

// Adds nothing when the reader cannot open the file, and the preview then shows the path alone.
// Missing names become empty text, because a null pointer must not be appended to a std::string.
void AddCutFileLines(std::string& text, const char* path)
{
    DRV_PltCut reader(path);
    if (!reader.IsOpen())
        return;
    const char* style = reader.GetStyleName();
    const char* styleFile = reader.GetStyleFileName();
    text += "\r\nStyle Name : ";
    text += style ? style : "";
    text += "\r\nStyle File Name : ";
    text += styleFile ? styleFile : "";
    text += "\r\n" + Count("Num. pieces", reader.GetNumPieces());
    reader.Close();
}

// The import options go to the reader before Open, so that they are in place when it reads the
// file. Without loaded options the reader keeps its own settings.
void AddDxfLines(std::string& text, const char* path)
{
    ImportDXF reader;
    if (const CLOPTION_SYSTEM* system = App().system.get()) {
        bool boundary[32];
        for (int i = 0; i < 32; ++i)
            boundary[i] = system->dxf.boundary.on[i] != 0;
        reader.SetBoundaryLayer(boundary, 32);
        // The chosen boundary layers count only when the import mode is not 1 and pens are not
        // ignored.
        reader.SetUseBoundaryLayer(system->dxf.modeImport != 1 && system->dxf.penIgnore == 0 ? 1 : 0);
    }
    reader.Open(path);
    text += "\r\n" + Count("Num. layers", reader.GetNumLayers());
    text += "\r\nLayer enum. : ";
    if (const char* layers = reader.GetEnumLayers())
        text += layers;
    text += "\r\n" + Count("Num. pieces", long(reader.NumKusu()));
}

}  // namespace

// Gives the path followed by the details of a cut or DXF file; other types give the path alone.
// Empty when the path is not a disk file that can be opened for reading. The work runs inside the
// call, so the dialog waits while a large file is read.
std::string BuildPreviewText(const char* path)
{
    if (!path || !*path)
        return std::string();
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    // A name such as CON opens as a device, which the readers must not be given. Folders have
    // already failed in CreateFileA, which needs a special flag to open them.
    const bool isFile = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!isFile)
        return std::string();
    std::string text = path;
    const std::string ext = Extension(path);
    QuietReaders quiet;
    try {
        if (ext == "PLT" || ext == "CUT" || ext == "SEW")
            AddCutFileLines(text, path);
        else if (ext == "DXF" || ext == "L2N")
            AddDxfLines(text, path);
    } catch (...) {
        // Lines added before the exception stay, so the note follows whatever could be read.
        text += " \r\n\r\nUNDOCUMENTED ERROR IN READ FILE";
    }
    return text;
}

// ---- The hook ------------------------------------------------------------------------------

namespace {

// The stored favourite folders into a list (LB_ADDSTRING) or combo box (CB_ADDSTRING).
void AddFavourites(HWND control, UINT addMessage)
{
    const CLOPTION_SYSTEM* system = App().system.get();
    OPT_RegListString* list = system ? system->Favourites() : nullptr;
    if (!list)
        return;
    for (int i = 0; i < list->NumItems(); ++i) {
        char folder[260] = "";
        uint32_t size = sizeof folder;
        // size is set anew for each item because GetItem takes it by address and may change it. An
        // item that cannot be fetched is skipped and the rest still appear.
        if (list->GetItem(i, folder, &size))
            SendMessageA(control, addMessage, 0, reinterpret_cast<LPARAM>(folder));
    }
}

// Empties the box first, so it can be called again after a folder is added without showing entries
// twice.
void FillFavourites(HWND hook)
{
    HWND box = GetDlgItem(hook, kFavouritesBox);
    SendMessageA(box, CB_RESETCONTENT, 0, 0);
    AddFavourites(box, CB_ADDSTRING);
}

// The panel of the open dialog: the preview of the file chosen and the favourite folders. Its
// object is made with the panel (its WM_INITDIALOG carries the file dialog's description).
class HookPanel : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        if (const LangString label = LangString(11350))
            SetDlgItemTextA(m_hDlg, kPreviewLabel, label);
        // No focus of the panel's own: the keyboard belongs to the file name (below).
        return FALSE;
    }

    INT_PTR OnNotify(NMHDR* header) override
    {
        const HWND hook = m_hDlg;
        // The panel is a child of the file dialog. The CDM_ messages and the name box belong to
        // the parent, while the preview and favourites controls belong to the panel.
        HWND fileDialog = GetParent(hook);
        const auto* note = reinterpret_cast<const OFNOTIFYA*>(header);
        switch (note->hdr.code) {
        case CDN_INITDONE: {
            FillFavourites(hook);
            // A typed name and Enter go to the file name, not to the favourites box.
            HWND name = GetDlgItem(fileDialog, cmb13);
            if (!name || !IsWindowVisible(name))
                name = GetDlgItem(fileDialog, edt1);
            if (name)
                SetFocus(name);
            break;
        }
        case CDN_FOLDERCHANGE:
            // The preview describes a file of the folder just left, so it is cleared.
            SetDlgItemTextA(hook, kPreviewText, "");
            break;
        case CDN_SELCHANGE: {
            char path[260] = "";
            const LRESULT n = SendMessageA(fileDialog, CDM_GETFILEPATH, sizeof path - 1, reinterpret_cast<LPARAM>(path));
            // The returned count includes the NUL and can exceed the buffer when the path is too
            // long; it is negative on failure. Both cases leave the preview alone, as does an
            // empty preview text, for instance for a folder.
            if (n > 0 && n < LRESULT(sizeof path)) {
                const std::string text = BuildPreviewText(path);
                if (!text.empty())
                    SetDlgItemTextA(hook, kPreviewText, text.c_str());
            }
            break;
        }
        default:
            return FALSE;
        }
        // A dialog procedure passes a notification's result through DWLP_MSGRESULT and returns
        // TRUE to say that it is set.
        SetWindowLongPtrA(hook, DWLP_MSGRESULT, 0);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND hook = m_hDlg;
        HWND fileDialog = GetParent(hook);
        if (id == kFavouritesBox && code == CBN_SELCHANGE) {
            HWND box = GetDlgItem(hook, kFavouritesBox);
            const LRESULT sel = SendMessageA(box, CB_GETCURSEL, 0, 0);
            char folder[260] = "";
            // The length comes without the NUL, so up to 259 characters fit. CB_GETLBTEXT takes no
            // buffer size, which makes this check the only limit.
            if (sel != CB_ERR && SendMessageA(box, CB_GETLBTEXTLEN, WPARAM(sel), 0) < LRESULT(sizeof folder)) {
                SendMessageA(box, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(folder));
                NavigateFileDialog(fileDialog, folder);
            }
            return TRUE;
        }
        if (id == kFavouritesAdd && code == BN_CLICKED) {
            char folder[260] = "";
            const LRESULT n = SendMessageA(fileDialog, CDM_GETFOLDERPATH, sizeof folder - 1, reinterpret_cast<LPARAM>(folder));
            const CLOPTION_SYSTEM* system = App().system.get();
            if (n > 0 && n < LRESULT(sizeof folder) && folder[0] && system && system->Favourites()) {
                // Stored at once, without waiting for the file dialog to be confirmed. The box is
                // then filled again from the stored list.
                system->Favourites()->Add(folder);
                FillFavourites(hook);
            }
            return TRUE;
        }
        return FALSE;
    }
};

// The file dialog joins its folder and the typed name in a path buffer of MAX_PATH characters
// of its own, whatever size the name buffer handed to it has (a longer path overran it and
// ended the program). A name that does not fit, with its folder and the extension a save may
// append, is refused here in words before the dialog takes it.
constexpr int kFileNameBox = 0x47c, kFileNameEdit = 0x480;  // cmb13, edt1
// MAX_PATH counts the closing NUL, so a path of 259 characters passes and one of 260 is refused.
constexpr int kLongestPath = MAX_PATH - 1;
constexpr int kAppendedExtension = 4;  // ".ord", ".plt", ".hpg", ".cut"

// The length of the full path the typed name would make, or 0 when nothing is typed. "A12" in
// "C:\Orders" gives 3 for the name, 9 for the folder, 1 for the backslash and 4 for an extension,
// together 17.
int ChosenPathLength(HWND fileDialog)
{
    HWND box = GetDlgItem(fileDialog, kFileNameBox);
    if (!box || !IsWindowVisible(box))
        box = GetDlgItem(fileDialog, kFileNameEdit);
    const int typed = box ? GetWindowTextLengthW(box) : 0;
    if (typed <= 0)
        return 0;
    std::wstring name(size_t(typed) + 1, L'\0');
    // Cut to the number of characters really copied, which drops the place kept for the NUL and
    // allows for a text shorter than announced.
    name.resize(size_t(GetWindowTextW(box, &name[0], typed + 1)));
    if (name.empty())
        return 0;
    int length = int(name.size());
    // A name with a drive or a leading backslash is not joined to the current folder, so it is
    // counted as typed.
    const bool absolute = (name.size() >= 2 && name[1] == L':') || name[0] == L'\\';
    if (!absolute) {
        char folder[kFileDialogBufferSize] = "";
        const LRESULT n = SendMessageA(fileDialog, CDM_GETFOLDERPATH, sizeof folder - 1, reinterpret_cast<LPARAM>(folder));
        // n includes the NUL. When the folder cannot be had, only the name and extension are
        // counted.
        if (n > 1)
            length += int(n - 1) + 1;  // the folder and its backslash
    }
    const size_t slash = name.find_last_of(L"\\/");
    if (name.find(L'.', slash == std::wstring::npos ? 0 : slash + 1) == std::wstring::npos)
        length += kAppendedExtension;
    return length;
}

// Hooked into the file dialog by its panel; it goes with the file dialog.
class LongNameGuard : public sv::SubclassObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The object frees itself with its window's last message, so once attached it must come from
    // new and nobody else may delete it.
    void OnFinalMessage() override { delete this; }
};

LRESULT LongNameGuard::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND fileDialog = m_hWnd;
    // Both the button and Enter arrive as this command. Returning 0 without calling Default keeps
    // it from the file dialog, which stays open with the typed name and gets the focus back on its
    // name box.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        const int length = ChosenPathLength(fileDialog);
        if (length > kLongestPath) {
            char text[400];
            snprintf(text, sizeof text,
                     "The name is too long: with its folder it makes a path of %d characters, and a path can have "
                     "at most %d.\r\nChoose a shorter name or a folder nearer the top of the drive.",
                     length, kLongestPath);
            char caption[128] = "";
            GetWindowTextA(fileDialog, caption, sizeof caption);
            MessageBoxA(fileDialog, text, caption, MB_ICONEXCLAMATION | MB_OK);
            HWND box = GetDlgItem(fileDialog, kFileNameBox);
            SetFocus(box && IsWindowVisible(box) ? box : GetDlgItem(fileDialog, kFileNameEdit));
            return 0;
        }
    }
    return Default(msg, wParam, lParam);
}

}  // namespace

// The guard is attached at WM_INITDIALOG, when the panel's parent already exists and no name can
// have been confirmed yet. The message then goes on to HookPanel like the others.
UINT_PTR CALLBACK OpenDialogHookProc(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        // Without memory for the guard the dialog runs without it, as a plain file dialog.
        auto* guard = new (std::nothrow) LongNameGuard();
        // A guard that was not attached gets no final message and would never free itself.
        if (guard && !guard->Attach(GetParent(hook)))
            delete guard;
    }
    return UINT_PTR(OwnedDialog<HookPanel>::Proc(hook, msg, wParam, lParam));
}

void NavigateFileDialog(HWND fileDialog, const char* folder)
{
    FileDlgGoToFolder(fileDialog, folder);
}

// ---- Favourite folders -----------------------------------------------------------------------

namespace {

constexpr int kFavList = 1057;
constexpr int kFavAdd = 1067;
constexpr int kFavDelete = 1068;
constexpr int kFavNewEdit = 1072;
// The same number as kFavAdd, but the two do not meet: each is handled by the class of its own
// dialog.
constexpr int kFavBrowse = 1067;

// "IDD_FavDirs": the favourite folders, stored on OK.
class FavouriteFolders : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        HWND list = GetDlgItem(m_hDlg, kFavList);
        AddFavourites(list, LB_ADDSTRING);
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        const HWND dialog = m_hDlg;
        HWND list = GetDlgItem(dialog, kFavList);
        OPT_RegListString* stored = App().system ? App().system->Favourites() : nullptr;
        switch (id) {
        case kFavAdd: {
            char folder[261] = "";
            if (ShowNewFavouriteFolder(dialog, folder) == 1 && folder[0]) {
                const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
                // The new folder goes below the selected one: with entry 2 selected it becomes
                // entry 3. Without a selection -1 makes LB_INSERTSTRING append it at the end.
                const LRESULT at = sel == LB_ERR ? -1 : sel + 1;
                const LRESULT added = SendMessageA(list, LB_INSERTSTRING, WPARAM(at), reinterpret_cast<LPARAM>(folder));
                if (added >= 0)
                    SendMessageA(list, LB_SETCURSEL, WPARAM(added), 0);
            }
            return TRUE;
        }
        case kFavDelete: {
            const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (sel == LB_ERR)
                return TRUE;
            const LRESULT left = SendMessageA(list, LB_DELETESTRING, WPARAM(sel), 0);
            // LB_DELETESTRING returns how many entries are left. The selection stays at the same
            // place or moves to the new last entry: deleting entry 2 of three leaves two and
            // selects entry 1.
            if (left > 0)
                SendMessageA(list, LB_SETCURSEL, WPARAM(sel < left ? sel : left - 1), 0);
            return TRUE;
        }
        case IDOK:
            if (stored) {
                // The stored list is replaced as a whole by the list box, in its order. Until OK
                // the changes live in the list box alone, so leaving the dialog another way keeps
                // the stored folders.
                stored->RemoveAll();
                const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
                for (LRESULT i = 0; i < n; ++i) {
                    char folder[261] = "";
                    if (SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0) < LRESULT(sizeof folder)) {
                        SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(folder));
                        stored->Add(folder);
                    }
                }
            }
            EndDialog(dialog, 1);
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }
};

// "IDD_FavDirsNew": a new favourite folder into the caller's buffer of 261 characters.
class NewFavouriteFolder : public sv::DialogObject {
public:
    explicit NewFavouriteFolder(char* buffer) : m_buffer(buffer) {}

protected:
    BOOL OnInit() override
    {
        // 260 characters and the NUL fill the caller's 261 exactly.
        SendDlgItemMessageA(m_hDlg, kFavNewEdit, EM_LIMITTEXT, 260, 0);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        const HWND dialog = m_hDlg;
        char* buffer = m_buffer;
        switch (id) {
        case kFavBrowse: {
            char folder[MAX_PATH] = "";
            GetDlgItemTextA(dialog, kFavNewEdit, folder, sizeof folder);
            if (BrowseFolder(dialog, LangText(11351, "Favourite directory").c_str(), folder))
                SetDlgItemTextA(dialog, kFavNewEdit, folder);
            return TRUE;
        }
        case IDOK:
            // The buffer is written only on OK. A caller that sets it empty beforehand can thus
            // test its first character, which also covers OK with nothing typed.
            if (buffer)
                GetDlgItemTextA(dialog, kFavNewEdit, buffer, 261);
            EndDialog(dialog, 1);
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

private:
    char* m_buffer;
};

}  // namespace

INT_PTR ShowFavouriteFolders(HWND owner)
{
    // The dialog is modal, so this local object outlives the window that receives its address.
    FavouriteFolders dialog;
    return LangDialogBoxParam("IDD_FavDirs", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

INT_PTR ShowNewFavouriteFolder(HWND owner, char* buffer)
{
    NewFavouriteFolder dialog(buffer);
    return LangDialogBoxParam("IDD_FavDirsNew", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}
