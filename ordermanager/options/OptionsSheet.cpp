// The options sheet and its pages.
#include "ordermanager/options/OptionsSheet.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OM_FileDialog.h"
#include "ordermanager/OM_Launch.h"
#include "ordermanager/import/Import.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include <commctrl.h>
#include <commdlg.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The position in this array is the index Folder() takes, so both orders must change together.
const int kFolderEdits[5] = {4101, 4102, 4103, 4104, 4105};
constexpr int kUnitCombo = 4106;
constexpr int kFavourites = 4107;
constexpr int kBrowse = 4108;
constexpr int kFolderChooserTemplate = 131;

// Gives a writable pointer into d, valid as long as d is. The index must be 0 to 4; it is not
// checked.
char* Folder(CLOPTION_DIR& d, int i)
{
    char* folders[5] = {d.inputData, d.inputOrder, d.material, d.inputDxf, d.inputHpgl};
    return folders[i];
}

// One trailing backslash goes, except from a root ("C:\" stays: "C:" names the drive's
// current folder, not its root).
std::string WithoutTrailingBackslash(std::string s)
{
    const bool root = s.size() == 3 && s[1] == ':' && s[2] == '\\';
    // Only one separator is removed, and the test for an empty string must come before back().
    // "D:\Jobs\" becomes "D:\Jobs".
    if (!root && !s.empty() && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

// The columns of a report list view, each `share` parts of `parts` of the list's width, less 4.
void AddColumns(HWND list, int parts, std::initializer_list<std::pair<const char*, int>> columns)
{
    ListView_SetExtendedListViewStyle(list, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    RECT r;
    GetClientRect(list, &r);
    int c = 0;
    for (const auto& [title, share] : columns) {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        // Multiplying before dividing keeps the rounding loss below one pixel: a list 404 wide
        // with share 3 of 8 gives 1212 / 8 = 151, less 4 is 147.
        col.cx = (r.right - r.left) * share / parts - 4;
        // The structure wants a writable pointer, but inserting a column only reads the title.
        col.pszText = const_cast<char*>(title);
        ListView_InsertColumn(list, c++, &col);
    }
}

// The eight length units, the given one selected.
void FillUnits(HWND page, int id, int unit)
{
    // Entries are added in the order of the UNITS values, so the combo's index is the unit itself
    // and callers store CB_GETCURSEL without a lookup. This holds only while the combo does not
    // sort its entries.
    for (int u = 0; u <= 7; ++u)
        SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(MTH_Units::GetName(MTH_Units::UNITS(u))));
    SendDlgItemMessageA(page, id, CB_SETCURSEL, WPARAM(unit), 0);
}

UINT_PTR CALLBACK FolderChooserHook(HWND, UINT, WPARAM, LPARAM)
{
    // The hook only lets the dialog show the program's panel: every message keeps its default.
    return sv::GuardedCall<UINT_PTR>("FolderChooserHook", 0, [] { return UINT_PTR(0); });
}

// The folder chooser: the file dialog with the program's panel 131 and a placeholder file name,
// opened in start; true with the folder the operator opened (a root keeps its backslash).
bool ChooseFolder(HWND owner, const char* start, std::string& folder)
{
    // The dialog needs some file name before it accepts OK. The flags below ask for an existing
    // path but not for an existing file, so this name need not exist.
    char file[MAX_PATH] = "nic.tt";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    // The module named here must contain the panel's template, because OFN_ENABLETEMPLATE looks up
    // lpTemplateName in it.
    ofn.hInstance = App().instance ? App().instance : GetModuleHandleA(nullptr);
    ofn.lpstrFile = file;
    ofn.nMaxFile = DWORD(sizeof file);
    ofn.lpstrInitialDir = start;
    ofn.lpstrTitle = "Paths";
    ofn.lpfnHook = FolderChooserHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kFolderChooserTemplate);
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR;
    // Cancel and a dialog error both end here and leave the caller's folder unchanged.
    if (!GetOpenFileNameA(&ofn))
        return false;
    // The folder is what stands before the file name, whatever name was left in the field.
    size_t end = ofn.nFileOffset > 0 && ofn.nFileOffset < sizeof file ? ofn.nFileOffset : strlen(file);
    // nFileOffset counts the characters before the file name: "D:\Jobs\nic.tt" has 8, which leaves
    // "D:\Jobs\" and then "D:\Jobs". For "C:\nic.tt" it is 3, and the root "C:\" stays as it is.
    std::string chosen(file, end);
    folder = WithoutTrailingBackslash(chosen);
    return !folder.empty();
}

// Prefers the language module, but only when it really holds the template. A dialog without a
// translation thus comes from the program's own module instead of failing to open.
HINSTANCE TemplateModule(const char* templateName)
{
    HINSTANCE resources = g_Language.GetResourceModule();
    if (!resources || !FindResourceA(resources, templateName, MAKEINTRESOURCEA(5)))
        resources = GetModuleHandleA(nullptr);
    return resources;
}

// A page of the sheet. Every notification it does not handle answers "no error"; the pages
// with a help number answer F1 and the context menu of their controls from the help file.
class OptionsPage : public sv::PropertyPage {
public:
    // A help number of 0, the default, switches context help off for the page. Any other number
    // becomes the leading part of its help ids, see HelpIds().
    OptionsPage(const char* templateName, const char* title, int icon, int helpNumber = 0)
        : PropertyPage(TemplateModule(templateName), templateName, title, MAKEINTRESOURCEA(icon)),
          m_helpNumber(helpNumber)
    {
    }

protected:
    INT_PTR OnNotify(NMHDR*) override { return Result(PSNRET_NOERROR); }
    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT Send(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendDlgItemMessageA(Hwnd(), id, msg, wParam, lParam);
    }

private:
    const DWORD* HelpIds();

    int m_helpNumber;
    // Pairs of control id and help id, closed by two zeros. Kept as a member because its address
    // is handed to the help call, which a local table might not outlast.
    std::vector<DWORD> m_helpIds;
};

// Context help of a page: F1 and the context menu ask HTML Help for the control under the
// cursor, in the program's help file, with the page's table of help ids.
bool OptionsPage::OnHelp(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // False leaves the message unhandled: the page has no help, or the message is not about help.
    if (m_helpNumber == 0 || (msg != WM_HELP && msg != WM_CONTEXTMENU))
        return false;
    HWND page = Hwnd();
    HWND control = nullptr;
    UINT command = 0;
    if (msg == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        // Only for a window does hItemHandle hold a control's handle; for a menu it is something
        // else, so control stays null.
        if (info && info->iContextType == HELPINFO_WINDOW)
            control = static_cast<HWND>(info->hItemHandle);
        command = 0x0011;  // HH_TP_HELP_WM_HELP
    } else {
        control = reinterpret_cast<HWND>(wParam);
        // Windows names the page itself when the click hit a control that takes no mouse input,
        // such as a disabled one. The child is then looked up by position.
        if (control == page) {
            // The casts through short keep the sign: on a monitor left of the main one, a low word
            // of 0xFFF6 must become -10, not 65526.
            POINT at{int(short(LOWORD(lParam))), int(short(HIWORD(lParam)))};
            ScreenToClient(page, &at);
            control = ChildWindowFromPointEx(page, at, CWP_SKIPINVISIBLE);
            // The search returns the page itself when no child lies under the point, and then
            // there is nothing to ask help for.
            if (control == page)
                control = nullptr;
        }
        command = 0x0010;  // HH_TP_HELP_CONTEXTMENU
    }
    // Only direct children of the page qualify, because HelpIds() lists no others. Without a
    // control or a loaded help function nothing opens, yet the message still counts as handled.
    if (control && GetParent(control) == page && Work().htmlHelp)
        Work().htmlHelp(control, Frame().helpPath, command, reinterpret_cast<DWORD_PTR>(HelpIds()));
    return true;
}

// The page's table of help ids: page * 10000 + the control's id, made from the page's controls
// when first asked.
const DWORD* OptionsPage::HelpIds()
{
    std::vector<DWORD>& t = m_helpIds;
    // Filled once per page object. The closing zeros make the table non-empty even for a page
    // without usable controls, so it is not built again.
    if (t.empty()) {
        for (HWND c = GetWindow(Hwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            const int id = GetDlgCtrlID(c);
            // Leaves out controls without an id of their own: 0, negative ids, and 0xFFFF, which
            // is -1 in 16 bits and common for static texts.
            if (id > 0 && id != 0xFFFF) {
                t.push_back(DWORD(id));
                // Control 4301 on the page with help number 3 gets 3 * 10000 + 4301 = 34301. Ids
                // must stay below 10000, or they would run into the range of the next page.
                t.push_back(DWORD(m_helpNumber * 10000 + id));
            }
        }
        t.push_back(0);
        t.push_back(0);
    }
    return t.data();
}

// A dialog a page opens: it answers WM_INITDIALOG (OnInit) and WM_COMMAND (OnCommand); every other
// message keeps its default.
class OptionsDialog : public sv::DialogObject {
protected:
    // Fills the controls; TRUE lets the dialog manager set the focus.
    virtual BOOL OnInit() { return TRUE; }
    // Answers as a dialog procedure does.
    virtual INT_PTR OnCommand(int id, int code, HWND control) = 0;
    LRESULT Send(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return SendDlgItemMessageA(Hwnd(), id, msg, wParam, lParam);
    }
    // Ends the dialog with `result`; TRUE for the dialog procedure.
    INT_PTR End(INT_PTR result) const
    {
        EndDialog(Hwnd(), result);
        return TRUE;
    }
};

// ---- Directories ------------------------------------------------------------------------------

// Edits its own copy of the folders and the unit: they are stored only when the page was shown.
class DirectoryPage : public OptionsPage {
public:
    // Copies the folders into m_dirs. Unlike the other pages, this one does not work on the
    // options of its caller, which must fetch the result through Dirs().
    explicit DirectoryPage(const CLOPTION_DIR& dirs)
        : OptionsPage("IDD_DIRECTORY", "Directories", 116, 1), m_dirs(dirs)
    {
    }
    bool Shown() const { return m_shown; }
    const CLOPTION_DIR& Dirs() const { return m_dirs; }

protected:
    BOOL OnInit() override
    {
        // Initialisation happens when the page is first opened, so a page that was never visited
        // leaves this false and ShowOptionsSheet then stores no folders.
        m_shown = true;
        m_currentFolder = 0;
        for (int i = 0; i < 5; ++i) {
            // 254 characters and the terminator make the 255 that OnApply reads at most.
            Send(kFolderEdits[i], EM_LIMITTEXT, 254, 0);
            SetDlgItemTextA(Hwnd(), kFolderEdits[i], Folder(m_dirs, i));
        }
        FillUnits(Hwnd(), kUnitCombo, m_dirs.unit);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        if (id == kFavourites && code == BN_CLICKED)
            ShowFavouriteFolders(Hwnd());
        // Clicking the browse button takes the focus from the edit, so this notification comes
        // before the click and tells which folder the button is for. Before any edit has lost the
        // focus, it is the first.
        if (code == EN_KILLFOCUS)
            for (int i = 0; i < 5; ++i)
                if (id == kFolderEdits[i])
                    m_currentFolder = i;
        if (id == kBrowse && code == BN_CLICKED) {
            const int i = m_currentFolder;
            std::string folder;
            // The chooser starts in the folder held in m_dirs, not in text typed since. Its answer
            // goes only into the edit; OnApply carries it into m_dirs.
            if (ChooseFolder(Hwnd(), Folder(m_dirs, i), folder))
                SetDlgItemTextA(Hwnd(), kFolderEdits[i], folder.c_str());
        }
        if (code == EN_CHANGE || code == CBN_SELCHANGE)
            Changed();
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        for (int i = 0; i < 5; ++i) {
            char text[256] = "";
            GetDlgItemTextA(Hwnd(), kFolderEdits[i], text, 255);
            // The source holds at most 254 characters here, so the limit of 512 never cuts it.
            lstrcpynA(Folder(m_dirs, i), WithoutTrailingBackslash(text).c_str(), 512);
        }
        const LRESULT unit = Send(kUnitCombo, CB_GETCURSEL);
        // CB_GETCURSEL answers -1 when nothing is selected, and the former unit then stays.
        if (unit >= 0)
            m_dirs.unit = int32_t(unit);
        return PSNRET_NOERROR;
    }

private:
    CLOPTION_DIR m_dirs;
    bool m_shown = false;
    int m_currentFolder = 0;  // the folder edit that last lost the focus
};

// ---- Nesting ----------------------------------------------------------------------------------

enum { kOneTable = 4201, kTwoTables = 4202, kProjectorOne = 4203, kTwoOrders = 4204, kProjectorTwo = 4205,
       kMaterialUse = 4206, kMaterialDefault = 4207, kThreeScreen = 4208 };

class NestingPage : public OptionsPage {
public:
    // Keeps a reference, so the options passed in must outlive the page. In this sheet they are a
    // working copy that is dropped on Cancel.
    explicit NestingPage(CLOPTION_SYSTEM& options) : OptionsPage("IDD_NESTING", "Nesting", 151, 2), m_options(options)
    {
    }

protected:
    BOOL OnInit() override
    {
        CLOPTION_SYSTEM& o = m_options;
        // Two orders need two tables, so a stored doubleOrder without them is cleared before the
        // boxes are shown.
        const bool two = o.doubleNestArea != 0;
        if (!two)
            o.doubleOrder = 0;
        Check(two ? kTwoTables : kOneTable, true);
        Check(kThreeScreen, o.threeScreen != 0);
        // One stored flag serves two boxes: it appears at the projector box of the present table
        // layout, and the other box stays unchecked.
        Check(two ? kProjectorTwo : kProjectorOne, o.doubleProjector != 0);
        Check(kTwoOrders, o.doubleOrder != 0);
        Check(kMaterialUse, o.materialUse != 0);
        Check(kMaterialDefault, o.materialDefault != 0);
        Enable(kProjectorOne, !two);
        Enable(kTwoOrders, two);
        Enable(kProjectorTwo, two);
        Enable(kMaterialDefault, o.materialUse != 0);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        switch (id) {
        case kOneTable:
        case kTwoTables:
            Tables(id == kTwoTables);
            break;
        case kMaterialUse:
            // The default material depends on material use, so switching use off also clears the
            // dependent box. Otherwise a disabled but checked box would still be saved.
            if (!Checked(kMaterialUse))
                Check(kMaterialDefault, false);
            Enable(kMaterialDefault, Checked(kMaterialUse));
            break;
        default:
            break;
        }
        if (code == BN_CLICKED)
            Changed();
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        CLOPTION_SYSTEM& o = m_options;
        o.doubleNestArea = Checked(kTwoTables) ? 1 : 0;
        o.doubleOrder = Checked(kTwoOrders) ? 1 : 0;
        // Either box sets the flag. Tables() clears the box of the layout that was left, so a
        // stale choice there does not count.
        o.doubleProjector = Checked(kProjectorOne) || Checked(kProjectorTwo) ? 1 : 0;
        o.threeScreen = Checked(kThreeScreen) ? 1 : 0;
        o.materialUse = Checked(kMaterialUse) ? 1 : 0;
        o.materialDefault = Checked(kMaterialDefault) ? 1 : 0;
        return PSNRET_NOERROR;
    }

private:
    // Moves the page to one or two tables. The boxes that belong only to the other layout are
    // cleared as well as disabled, because OnApply reads disabled boxes too. Going to one table
    // with both two-table boxes checked leaves doubleOrder and doubleProjector at 0.
    void Tables(bool two)
    {
        if (two) {
            Check(kProjectorOne, false);
        } else {
            Check(kTwoOrders, false);
            Check(kProjectorTwo, false);
        }
        Enable(kProjectorOne, !two);
        Enable(kTwoOrders, two);
        Enable(kProjectorTwo, two);
    }

    CLOPTION_SYSTEM& m_options;
};

// ---- PltCut import ----------------------------------------------------------------------------

const int kLayerCombos[5] = {4701, 4702, 4703, 4704, 4705};
constexpr int kCircles = 4706, kTransform = 4707;

// The order here must follow kLayerCombos, since the page uses one index for both. The result
// points into c, so callers can write through it.
int32_t* CutLayer(OPT_CUTImport& c, int i)
{
    int32_t* fields[5] = {&c.boundIdx, &c.stencIdx, &c.intIdx, &c.anottIdx, &c.drillIdx};
    return fields[i];
}

class PltCutPage : public OptionsPage {
public:
    // Holds a reference to the caller's options. Nothing is written to them before OnApply.
    explicit PltCutPage(OPT_CUTImport& cut) : OptionsPage("IDD_CUTPLT", "PltCut import", 161, 7), m_cut(cut) {}

protected:
    BOOL OnInit() override
    {
        for (int i = 0; i < 5; ++i) {
            HWND combo = Item(kLayerCombos[i]);
            // "from file" takes entry 0, so each layer number from 1 to 32 stands at the entry of
            // the same number and the index can be stored as it is.
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("from file"));
            for (int n = 1; n <= 32; ++n)
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n).c_str()));
            const int32_t v = *CutLayer(m_cut, i);
            // A stored value outside 0 to 32 is shown as "from file" and will be saved as 0 when
            // the page is applied.
            SendMessageA(combo, CB_SETCURSEL, WPARAM(v >= 0 && v <= 32 ? v : 0), 0);
        }
        Check(kCircles, m_cut.circleEnabled != 0);
        Check(kTransform, m_cut.transformDrill != 0);
        return TRUE;
    }
    INT_PTR OnCommand(int, int code, HWND) override
    {
        if (code == BN_CLICKED || code == CBN_SELCHANGE)
            Changed();
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        for (int i = 0; i < 5; ++i) {
            // No selection (-1) and "from file" (0) both store 0.
            const LRESULT sel = Send(kLayerCombos[i], CB_GETCURSEL);
            *CutLayer(m_cut, i) = int32_t(sel > 0 ? sel : 0);
        }
        m_cut.circleEnabled = Checked(kCircles) ? 1 : 0;
        m_cut.transformDrill = Checked(kTransform) ? 1 : 0;
        return PSNRET_NOERROR;
    }

private:
    OPT_CUTImport& m_cut;
};

// ---- The layer picker and the table buttons ------------------------------------------------

constexpr int kLayerList = 4801;

// The layers of a table chosen from a list, "Undefine" for none; the table changes on OK only.
class LayerPicker : public OptionsDialog {
public:
    // Keeps the pointer and the reference only; the title text and the table must live until the
    // dialog has closed.
    LayerPicker(const char* kind, OPT_LayerTable& table) : m_kind(kind), m_table(table) {}

protected:
    BOOL OnInit() override
    {
        SetWindowTextA(Hwnd(), m_kind);
        HWND list = GetDlgItem(Hwnd(), kLayerList);
        // "Undefine" takes entry 0, which moves each layer up by one: layer 4 stands at entry 5.
        // The selection below and the reading on OK both add this 1.
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Undefine"));
        for (int n = 0; n < 32; ++n)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n).c_str()));
        for (int n = 0; n < 32; ++n)
            if (m_table.on[n])
                SendMessageA(list, LB_SETSEL, TRUE, n + 1);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        HWND list = GetDlgItem(Hwnd(), kLayerList);
        // LB_SETSEL sends no LBN_SELCHANGE, so correcting the selection here does not call this
        // branch again.
        if (id == kLayerList && code == LBN_SELCHANGE) {
            // "Undefine" and the layers exclude each other: the entry just touched wins.
            const LRESULT caret = SendMessageA(list, LB_GETCARETINDEX, 0, 0);
            // Clears the layers only when "Undefine" has become selected; when it was switched
            // off, nothing else changes. Touching a layer clears "Undefine" in the branch below,
            // whether the layer went on or off.
            if (caret == 0 && SendMessageA(list, LB_GETSEL, 0, 0) > 0) {
                for (int n = 1; n <= 32; ++n)
                    SendMessageA(list, LB_SETSEL, FALSE, n);
            } else if (caret > 0) {
                SendMessageA(list, LB_SETSEL, FALSE, 0);
            }
            return TRUE;
        }
        if (id == IDOK) {
            // "Undefine" switches all 32 flags off, and so does an empty selection. Comparing with
            // > 0 also treats the error answer -1 as not selected.
            const bool undefine = SendMessageA(list, LB_GETSEL, 0, 0) > 0;
            for (int n = 0; n < 32; ++n)
                m_table.on[n] = !undefine && SendMessageA(list, LB_GETSEL, WPARAM(n + 1), 0) > 0 ? 1 : 0;
            return End(1);
        }
        if (id == IDCANCEL)
            return End(0);
        return FALSE;
    }

private:
    const char* m_kind;
    OPT_LayerTable& m_table;
};

// "Undefine", or the layers of the table joined by commas ("4,31").
std::string TableCaption(const OPT_LayerTable& t)
{
    std::string caption;
    for (int n = 0; n < 32; ++n)
        if (t.on[n])
            caption += (caption.empty() ? "" : ",") + std::to_string(n);
    // An empty table gets the same word as the picker's first entry.
    return caption.empty() ? "Undefine" : caption;
}

// Runs the picker as a modal dialog, so the object on the stack outlives it. The answer is 1 after
// OK, with the table rewritten, and 0 after Cancel; callers compare with 1 to decide whether their
// captions need refreshing.
INT_PTR PickLayers(HWND owner, const char* kind, OPT_LayerTable& table)
{
    LayerPicker dialog(kind, table);
    return LangDialogBoxParam("IDD_SELLAYERS", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

// ---- HPGL ----------------------------------------------------------------------------------------

enum { kZundAuto = 4501, kZund = 4502, kOther = 4503, kSeparator = 4504, kNumLabels = 4505, kLabelsAtEnd = 4506,
       kFirstName = 4507, kHpglIgnore = 4508, kFirstText = 4511, kFirstPen = 4521, kFilter = 4531, kConversion = 4532 };
constexpr int kUserSetting = 10;

// The index is the distance of a table's button from kFirstPen: button 4524 is index 3, the drill
// table. kTableKinds has the same order and supplies the picker's title, so the three must change
// together.
OPT_LayerTable* HpglTable(OPT_HPGImport& h, int i)
{
    OPT_LayerTable* tables[6] = {&h.boundary, &h.notch, &h.text, &h.drill, &h.stencil, &h.internal};
    return tables[i];
}
// Shared by the HPGL page and both DXF pages, so HpglTable() and DxfTable() must both keep this
// order.
const char* const kTableKinds[6] = {"Boundary", "Notch", "Text", "Drill", "Stencil", "Internal"};

// Index 0 to 3 matches the edits from kFirstText on. Each buffer must hold 64 bytes, the count
// OnApply reads with.
char* HpglText(OPT_HPGImport& h, int i)
{
    char* texts[4] = {h.pieceString, h.sizeString, h.widthString, h.styleString};
    return texts[i];
}

// Stores in two ways: format, lists, pen setting and layer tables go into the options as soon as
// they change, while the label fields and the four texts wait for OnApply. Both end in the options
// passed in, so undoing a change depends on the caller handing over a copy.
class HpglPage : public OptionsPage {
public:
    explicit HpglPage(OPT_HPGImport& hpgl) : OptionsPage("IDD_HPGL", "HPGL import", 161, 5), m_hpgl(hpgl) {}

protected:
    BOOL OnInit() override
    {
        const OPT_HPGImport& h = m_hpgl;
        // Format 1 selects the second button and 2 the third; any other value counts as the
        // automatic one. OnCommand reverses this by subtraction: 4502 - 4501 = 1.
        Check(h.fmt == 1 ? kZund : h.fmt == 2 ? kOther : kZundAuto, true);
        for (const char* t : {"Undefine", "Label", "NewPage", "Pen UP 0,0"})
            Send(kSeparator, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // A stored value outside the four entries is shown as "Undefine"; the option itself
        // changes only when the operator selects an entry.
        Send(kSeparator, CB_SETCURSEL, WPARAM(h.separator >= 0 && h.separator <= 3 ? h.separator : 0), 0);
        SetDlgItemInt(Hwnd(), kNumLabels, UINT(h.numLB), TRUE);
        Check(kLabelsAtEnd, h.lbPrevPiece != 0);
        Check(kFirstName, h.name1LB != 0);
        Check(kHpglIgnore, h.penIgnore != 0);
        for (int i = 0; i < 4; ++i) {
            Send(kFirstText + i, EM_LIMITTEXT, 62, 0);
            SetDlgItemTextA(Hwnd(), kFirstText + i, HpglText(m_hpgl, i));
        }
        for (const char* t : {"Undefine", "PenUp Filter", "Boundary Filter", "PenUP & Boundary Filters"})
            Send(kFilter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        Send(kFilter, CB_SETCURSEL, WPARAM(h.filter >= 0 && h.filter <= 3 ? h.filter : 0), 0);
        for (const char* t : {"Manual Selection", "Without conversion", "1", "5", "10", "15", "20", "25", "40", "100",
                              "User Setting"})
            Send(kConversion, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        // A negative value marks one the operator typed, so -30 shows "User Setting". Values 0 to
        // 9 are entry numbers, not factors: 3 selects the entry "5". Anything above 9 falls back
        // to entry 0.
        const int c = h.convertValue < 0 ? kUserSetting : h.convertValue <= 9 ? h.convertValue : 0;
        Send(kConversion, CB_SETCURSEL, WPARAM(c), 0);
        Captions();
        Enabling();
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        OPT_HPGImport& h = m_hpgl;
        if (id >= kZundAuto && id <= kOther && code == BN_CLICKED)
            h.fmt = id - kZundAuto;
        else if (id == kSeparator && code == CBN_SELCHANGE)
            h.separator = int32_t(Send(kSeparator, CB_GETCURSEL));
        else if (id == kFilter && code == CBN_SELCHANGE)
            h.filter = int32_t(Send(kFilter, CB_GETCURSEL));
        else if (id == kHpglIgnore && code == BN_CLICKED)
            h.penIgnore = Checked(kHpglIgnore) ? 1 : 0;
        else if (id == kConversion && code == CBN_SELCHANGE)
            Conversion();
        else if (id >= kFirstPen && id < kFirstPen + 6 && code == BN_CLICKED) {
            // Only OK changes the table, so a cancelled picker needs no new captions.
            if (PickLayers(Hwnd(), kTableKinds[id - kFirstPen], *HpglTable(h, id - kFirstPen)) == 1)
                Captions();
        }
        // Several controls depend on others, so their state is worked out again after any change
        // instead of in each branch.
        if (code == BN_CLICKED || code == CBN_SELCHANGE || code == EN_CHANGE) {
            Enabling();
            Changed();
        }
        return FALSE;
    }
    LONG_PTR OnApply() override
    {
        OPT_HPGImport& h = m_hpgl;
        BOOL read = FALSE;
        // The last argument allows a sign. Empty text or text that is no number gives 0.
        h.numLB = int32_t(GetDlgItemInt(Hwnd(), kNumLabels, &read, TRUE));
        if (!read)
            h.numLB = 0;
        h.lbPrevPiece = Checked(kLabelsAtEnd) ? 1 : 0;
        h.name1LB = Checked(kFirstName) ? 1 : 0;
        for (int i = 0; i < 4; ++i)
            GetDlgItemTextA(Hwnd(), kFirstText + i, HpglText(h, i), 64);
        return PSNRET_NOERROR;
    }

private:
    // The conversion chosen; "User Setting" asks for the value ("Without conversion" when none).
    void Conversion()
    {
        // The stored value and the visible entry must agree on every path. CB_SETCURSEL sends no
        // CBN_SELCHANGE, so the fallback to entry 1 has to set convertValue itself.
        const int c = int(Send(kConversion, CB_GETCURSEL));
        if (c == kUserSetting) {
            float v = 0.0f;
            // The value is cut to a whole number before the test: 0.4 becomes 0 and counts as no
            // value, while 30.5 is stored as -30.
            if (imp_hpgl::AskConversion(Hwnd(), &v) == 1 && int(v) != 0) {
                m_hpgl.convertValue = -int(v);
            } else {
                Send(kConversion, CB_SETCURSEL, 1, 0);
                m_hpgl.convertValue = 1;
            }
        } else if (c >= 0) {
            m_hpgl.convertValue = c;
        }
    }
    // The Zund format disables the separator, the label fields and the texts. The label fields
    // also need the separator "Label", entry 1, and the texts are disabled while the first-name
    // box is checked.
    void Enabling() const
    {
        const bool zund = Checked(kZund);
        const bool labels = Send(kSeparator, CB_GETCURSEL) == 1;
        Enable(kSeparator, !zund);
        Enable(kFirstName, !zund);
        Enable(kNumLabels, !zund && labels);
        Enable(kLabelsAtEnd, !zund && labels);
        for (int i = 0; i < 4; ++i)
            Enable(kFirstText + i, !zund && !Checked(kFirstName));
        // The pen buttons follow only the ignore box, whatever the format. Index 1, the notch
        // table, stays disabled in either case.
        for (int i = 0; i < 6; ++i)
            Enable(kFirstPen + i, i != 1 && !Checked(kHpglIgnore));
    }
    void Captions() const
    {
        for (int i = 0; i < 6; ++i)
            SetDlgItemTextA(Hwnd(), kFirstPen + i, TableCaption(*HpglTable(m_hpgl, i)).c_str());
    }

    OPT_HPGImport& m_hpgl;
};

// ---- Material assignments ------------------------------------------------------------------

enum { kMatList = 4901, kMatAdd = 4902, kMatEdit = 4903, kMatDelete = 4904, kMatName = 4911, kMatType = 4912,
       kMatClass = 4913, kMatCode = 4914, kMatColor = 4915, kMatPiece = 4916, kMatJob = 4917, kMatDatabase = 4918 };

// Used when the dialog opens and again after a choice from the database. The limits are the
// lengths without terminator, so the reads on OK pass one more: 32 here, 33 there. A job of -1
// leaves the combo without a selection.
void ShowMaterial(HWND dialog, const OPT_MatAssign& r)
{
    const struct {
        int id;
        const char* text;
        int limit;
    } edits[] = {{kMatName, r.info.NAME, 32}, {kMatType, r.info.TYPE, 16}, {kMatClass, r.info.GROUP, 32},
                 {kMatCode, r.info.CODE, 10}, {kMatColor, r.info.COLOR, 10}, {kMatPiece, r.piece, 32}};
    for (const auto& e : edits) {
        SendDlgItemMessageA(dialog, e.id, EM_LIMITTEXT, WPARAM(e.limit), 0);
        SetDlgItemTextA(dialog, e.id, e.text);
    }
    SendDlgItemMessageA(dialog, kMatJob, CB_SETCURSEL, WPARAM(r.job), 0);
}

// One material assignment edited; the record changes on OK (or when the database chose one).
class MaterialEditDialog : public OptionsDialog {
public:
    // Writes straight into the caller's record, even before OK when the database supplied a
    // material. A caller that wants Cancel to undo this must pass a copy, as
    // MaterialPage::EditEntry does.
    explicit MaterialEditDialog(OPT_MatAssign& record) : m_record(record) {}

protected:
    BOOL OnInit() override
    {
        // The combo must be filled before ShowMaterial selects the job, because the job is stored
        // as the entry's index.
        CutterMaterialJobs(Hwnd(), m_jobs);
        for (const std::string& j : m_jobs)
            Send(kMatJob, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(j.c_str()));
        ShowMaterial(Hwnd(), m_record);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int, HWND) override
    {
        switch (id) {
        case kMatDatabase: {
            // The database works on a copy, so leaving it without a choice keeps the record as it
            // was.
            PIECE_INFO chosen = m_record.info;
            if (RunMaterialDatabase(Hwnd(), &chosen, m_jobs.empty() ? nullptr : &m_jobs) == 1) {
                m_record.info = chosen;
                // The job travels in the ARREA field of the chosen material and must be taken over
                // before ShowMaterial selects it in the combo.
                m_record.job = int32_t(chosen.ARREA);
                ShowMaterial(Hwnd(), m_record);
            }
            return TRUE;
        }
        case IDOK: {
            OPT_MatAssign& r = m_record;
            GetDlgItemTextA(Hwnd(), kMatName, r.info.NAME, 33);
            GetDlgItemTextA(Hwnd(), kMatType, r.info.TYPE, 17);
            GetDlgItemTextA(Hwnd(), kMatClass, r.info.GROUP, 33);
            GetDlgItemTextA(Hwnd(), kMatCode, r.info.CODE, 11);
            GetDlgItemTextA(Hwnd(), kMatColor, r.info.COLOR, 11);
            GetDlgItemTextA(Hwnd(), kMatPiece, r.piece, 33);
            // Without a selection this stores -1, the same value a new entry starts with.
            r.job = int32_t(Send(kMatJob, CB_GETCURSEL));
            return End(1);
        }
        case IDCANCEL:
            return End(0);
        }
        return FALSE;
    }

private:
    OPT_MatAssign& m_record;
    std::vector<std::string> m_jobs;
};

// Rebuilds the whole list so that row i shows table entry i. The page uses the selected row
// directly as the table index, so the list must not be sorted. A select outside the table, as with
// an empty one, selects nothing.
void FillMaterials(HWND list, OPT_MatToPiece& table, int select)
{
    ListView_DeleteAllItems(list);
    for (int i = 0; i < table.Count(); ++i) {
        OPT_MatAssign r{};
        table.GetEntry(&r, i);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        // The list view copies the text on insertion, so pointing into a record that lives for one
        // pass of the loop is enough.
        item.pszText = r.piece;
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, i, 1, r.info.NAME);
        std::string job = std::to_string(r.job);
        // The macro wants a writable pointer, which c_str() would not give.
        ListView_SetItemText(list, i, 2, &job[0]);
    }
    if (select >= 0 && select < table.Count())
        ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

class MaterialPage : public OptionsPage {
public:
    // Passes no help number, so OnHelp() leaves the help messages of this page unhandled.
    explicit MaterialPage(OPT_MatToPiece& table)
        : OptionsPage("IDD_MATTOPIECE", "Material assignment", 162), m_table(table)
    {
    }

protected:
    BOOL OnInit() override
    {
        AddColumns(Item(kMatList), 3, {{"Piece short", 1}, {"Material", 1}, {"Job", 1}});
        FillMaterials(Item(kMatList), m_table, 0);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int, HWND) override
    {
        HWND list = Item(kMatList);
        // Gives -1 when no row is selected; edit and delete then do nothing but still count as
        // handled.
        const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        switch (id) {
        case kMatAdd:
            EditEntry(-1);
            return TRUE;
        case kMatEdit:
            if (selected >= 0)
                EditEntry(selected);
            return TRUE;
        case kMatDelete:
            if (selected >= 0 && MessageBoxA(Hwnd(), "Are you sure delete actual item ?", "Delete", MB_YESNO) == IDYES) {
                m_table.DeleteEntry(selected);
                // Selects the row before the deleted one: after row 3 is gone it is row 2. After
                // row 0 it is the new row 0, and if none is left, FillMaterials selects nothing.
                FillMaterials(list, m_table, selected > 0 ? selected - 1 : 0);
                Changed();
            }
            return TRUE;
        }
        return FALSE;
    }
    INT_PTR OnNotify(NMHDR* n) override
    {
        if (n->idFrom == kMatList && n->code == NM_DBLCLK) {
            // A double click on empty space can arrive with no row selected, so the index is
            // tested before editing.
            const int selected = ListView_GetNextItem(Item(kMatList), -1, LVNI_SELECTED);
            if (selected >= 0)
                EditEntry(selected);
            return TRUE;
        }
        return OptionsPage::OnNotify(n);
    }

private:
    // Entry index edited (-1: a new one appended) and the list shown again with it selected.
    void EditEntry(int index)
    {
        // The dialog edits this local record and the table changes only after OK. That also
        // discards a material taken from the database when the operator then cancels.
        OPT_MatAssign r{};
        if (index >= 0)
            m_table.GetEntry(&r, index);
        else
            r.job = -1;
        MaterialEditDialog dialog(r);
        if (LangDialogBoxParam("IDD_MATTOPIECEEDIT", Hwnd(), sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog)) != 1)
            return;
        const int at = m_table.SetEntry(r, index);
        // An edited entry keeps its row. For a new one, the answer of SetEntry is taken as a
        // position counted from 1, hence the - 1 to get the row.
        FillMaterials(Item(kMatList), m_table, index >= 0 ? index : at - 1);
        Changed();
    }

    OPT_MatToPiece& m_table;
};

// ---- DXF import ------------------------------------------------------------------------------

enum { kDxfIgnore = 4301, kDxfMode = 4302, kDxfUnit = 4303, kDxfFirstText = 4311, kDxfFirstTable = 4321,
       kLayerAssignments = 4331, kLayerAdd = 4332, kLayerEdit = 4333, kLayerDelete = 4334, kLayerName = 4341,
       kLayerNumber = 4342, kLayerNote = 4343 };

// Same order as kTableKinds. The DXF page and the filter page both reach the tables through this,
// so a change on one is seen by the other once it refreshes.
OPT_LayerTable* DxfTable(OPT_DXFImport& d, int i)
{
    OPT_LayerTable* tables[6] = {&d.boundary, &d.notch, &d.text, &d.drill, &d.stencil, &d.internal};
    return tables[i];
}

// Index 0 to 3 matches the edits from kDxfFirstText on. Each buffer must hold the 64 bytes that
// OnApply reads with.
char* DxfText(OPT_DXFImport& d, int i)
{
    char* texts[4] = {d.unitString, d.pieceString, d.sizeString, d.styleString};
    return texts[i];
}

// AAMA takes no pen settings: "Ignore settings" is off and the tables count as ignored.
bool DxfTablesIgnored(const OPT_DXFImport& d) { return d.modeImport == 1 || d.penIgnore != 0; }

// The dialog's working form of one assignment. The texts are limited to 64 characters on entry,
// well within the 128 bytes, and a number below 0 stands for "not given yet".
struct LayerEntryEdit {
    char name[128];
    int32_t number;
    char note[128];
};

// One layer assignment edited (a number below 0 shows none); the entry changes on OK.
class LayerAssignDialog : public OptionsDialog {
public:
    explicit LayerAssignDialog(LayerEntryEdit& entry) : m_entry(entry) {}

protected:
    BOOL OnInit() override
    {
        // The limit of 64 characters plus the terminator gives the 65 used when reading on OK.
        Send(kLayerName, EM_LIMITTEXT, 64, 0);
        Send(kLayerNote, EM_LIMITTEXT, 64, 0);
        Send(kLayerNumber, EM_LIMITTEXT, 16, 0);
        SetDlgItemTextA(Hwnd(), kLayerName, m_entry.name);
        SetDlgItemTextA(Hwnd(), kLayerNote, m_entry.note);
        // A new entry carries -1, which leaves the field empty instead of showing a number the
        // operator did not type.
        if (m_entry.number >= 0)
            SetDlgItemInt(Hwnd(), kLayerNumber, UINT(m_entry.number), FALSE);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int, HWND) override
    {
        if (id == IDOK) {
            GetDlgItemTextA(Hwnd(), kLayerName, m_entry.name, 65);
            GetDlgItemTextA(Hwnd(), kLayerNote, m_entry.note, 65);
            BOOL read = FALSE;
            const UINT n = GetDlgItemInt(Hwnd(), kLayerNumber, &read, FALSE);
            // An empty or unreadable number is stored as 0, so the -1 of a new entry does not get
            // past OK.
            m_entry.number = read ? int32_t(n) : 0;
            return End(1);
        }
        if (id == IDCANCEL)
            return End(0);
        return FALSE;
    }

private:
    LayerEntryEdit& m_entry;
};

// Row i must stay table entry i, because the page passes the selected row straight to GetEntry,
// SetEntry and DeleteEntry.
void FillLayerAssignments(HWND list, const OPT_LayerToNumber& table, int select)
{
    ListView_DeleteAllItems(list);
    for (int i = 0; i < table.Count(); ++i) {
        LayerEntryEdit e{};
        table.GetEntry(e.name, &e.number, e.note, i);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = e.name;
        ListView_InsertItem(list, &item);
        std::string number = std::to_string(e.number);
        ListView_SetItemText(list, i, 1, &number[0]);
        ListView_SetItemText(list, i, 2, e.note);
    }
    if (select >= 0 && select < table.Count())
        ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

class DxfPage : public OptionsPage {
public:
    // Keeps references to both option parts. The filter page works on the same DXF options, which
    // is why each of the two refreshes itself when it becomes active.
    DxfPage(OPT_DXFImport& dxf, OPT_LayerToNumber& layers)
        : OptionsPage("IDD_DXF", "DXF Import", 152, 3), m_dxf(dxf), m_layers(layers)
    {
    }

protected:
    BOOL OnInit() override
    {
        OPT_DXFImport& d = m_dxf;
        Check(kDxfIgnore, d.penIgnore != 0);
        for (int i = 0; i < 4; ++i) {
            Send(kDxfFirstText + i, EM_LIMITTEXT, 62, 0);
            SetDlgItemTextA(Hwnd(), kDxfFirstText + i, DxfText(d, i));
        }
        FillUnits(Hwnd(), kDxfUnit, d.unit);
        for (const char* m : {"Normal", "AAMA", "Lectra"})
            Send(kDxfMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
        // The entry's index is the stored mode, so the order of the names matters: AAMA must stay
        // entry 1, the value DxfTablesIgnored() tests for.
        Send(kDxfMode, CB_SETCURSEL, WPARAM(d.modeImport), 0);
        AddColumns(Item(kLayerAssignments), 8, {{"Layer name", 3}, {"Layer #", 2}, {"Note", 3}});
        FillLayerAssignments(Item(kLayerAssignments), m_layers, 0);
        // Comes last because it derives captions and enabled states from the options shown above.
        TableButtons();
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        OPT_DXFImport& d = m_dxf;
        HWND list = Item(kLayerAssignments);
        const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        if (id == kDxfIgnore && code == BN_CLICKED) {
            d.penIgnore = Checked(kDxfIgnore) ? 1 : 0;
        } else if (id == kDxfMode && code == CBN_SELCHANGE) {
            d.modeImport = int32_t(Send(kDxfMode, CB_GETCURSEL));
        } else if (id == kDxfUnit && code == CBN_SELCHANGE) {
            d.unit = int32_t(Send(kDxfUnit, CB_GETCURSEL));
        } else if (id >= kDxfFirstTable && id < kDxfFirstTable + 6 && code == BN_CLICKED) {
            // The answer can be ignored: this branch runs on BN_CLICKED, so TableButtons() below
            // writes the captions anew in any case.
            PickLayers(Hwnd(), kTableKinds[id - kDxfFirstTable], *DxfTable(d, id - kDxfFirstTable));
        } else if (id == kLayerAdd) {
            EditEntry(-1);
        } else if (id == kLayerEdit && selected >= 0) {
            EditEntry(selected);
        } else if (id == kLayerDelete && selected >= 0 &&
                   MessageBoxA(Hwnd(), "Are you sure delete actual item ?", "Delete", MB_YESNO) == IDYES) {
            m_layers.DeleteEntry(selected);
            // The row before the deleted one becomes selected, or row 0 when the first was
            // deleted.
            FillLayerAssignments(list, m_layers, selected > 0 ? selected - 1 : 0);
            Changed();
        }
        if (code == BN_CLICKED || code == CBN_SELCHANGE) {
            TableButtons();
            Changed();
        }
        return FALSE;
    }
    // "Ignore settings" may have changed on the filter page.
    LONG_PTR OnSetActive() override
    {
        Check(kDxfIgnore, m_dxf.penIgnore != 0);
        TableButtons();
        return 0;
    }
    // Only the four texts are still to be fetched. The mode, the unit, the ignore flag, the tables
    // and the assignments were stored when they changed.
    LONG_PTR OnApply() override
    {
        for (int i = 0; i < 4; ++i)
            GetDlgItemTextA(Hwnd(), kDxfFirstText + i, DxfText(m_dxf, i), 64);
        return PSNRET_NOERROR;
    }

private:
    // Writes the captions from the tables and disables the six buttons when the tables are
    // ignored, either through AAMA or through the box. The box itself is disabled for AAMA only,
    // so it can be cleared again in the other modes.
    void TableButtons() const
    {
        Enable(kDxfIgnore, m_dxf.modeImport != 1);
        for (int i = 0; i < 6; ++i) {
            SetDlgItemTextA(Hwnd(), kDxfFirstTable + i, TableCaption(*DxfTable(m_dxf, i)).c_str());
            Enable(kDxfFirstTable + i, !DxfTablesIgnored(m_dxf));
        }
    }
    // Entry index edited (-1: a new one appended) and the list shown again with it selected.
    void EditEntry(int index)
    {
        // The dialog changes this local copy; m_layers is written only after OK. The -1 makes the
        // number field of a new entry start empty.
        LayerEntryEdit e{};
        e.number = -1;
        if (index >= 0)
            m_layers.GetEntry(e.name, &e.number, e.note, index);
        LayerAssignDialog dialog(e);
        if (LangDialogBoxParam("IDD_LAYTONUMEDIT", Hwnd(), sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog)) != 1)
            return;
        const int at = m_layers.SetEntry(e.name, e.number, e.note, index);
        // A changed entry keeps its row, while for a new one the answer of SetEntry less 1 is the
        // row.
        FillLayerAssignments(Item(kLayerAssignments), m_layers, index >= 0 ? index : at - 1);
        Changed();
    }

    OPT_DXFImport& m_dxf;
    OPT_LayerToNumber& m_layers;
};

// ---- DXF filters -----------------------------------------------------------------------------

enum { kNotchLayer = 4401, kNotchSize = 4402, kNotchUnit = 4403, kNotchFirstType = 4404, kDrillLayer = 4411,
       kDrillSize = 4412, kDrillUnit = 4413, kDrillFirstType = 4414, kDrillPen = 4419, kRemove = 4421,
       kTolerance = 4422, kToleranceUnit = 4423, kSearchLayers = 4424, kFilterIgnore = 4431, kFilterFirstTable = 4441 };
const int kNotchTypeIds[4] = {4404, 4405, 4406, 4407};  // Ignore, I, V, U

// Sizes stay stored in MILS whatever unit is chosen. Choosing another unit on the DXF page
// therefore changes only the numbers shown, and FromShown() must turn each input back before it is
// stored.
float ToShown(const OPT_DXFImport& d, float thousandths)
{
    return MTH_Units(MTH_Units::UNITS(d.unit)).Convert(MTH_Units::MILS, MTH_Units::UNITS(d.unit), thousandths);
}
float FromShown(const OPT_DXFImport& d, float shown)
{
    return MTH_Units(MTH_Units::UNITS(d.unit)).Convert(MTH_Units::UNITS(d.unit), MTH_Units::MILS, shown);
}
void ShowFloat(HWND page, int id, float v)
{
    char text[64];
    // Shows six decimals, 0.25 as "0.250000"; finer digits are lost when the text is read back.
    snprintf(text, sizeof text, "%f", double(v));
    SetDlgItemTextA(page, id, text);
}
float ReadFloat(HWND page, int id)
{
    char text[64] = "";
    GetDlgItemTextA(page, id, text, int(sizeof text));
    return float(atof(text));  // not a number: 0
}
// The lowest layer that is on, or -1. Show() passes the result on as a combo index, where -1
// clears the selection, and Enabling() takes -1 as "no layer, nothing to set".
int FirstLayer(const OPT_LayerTable& t)
{
    for (int n = 0; n < 32; ++n)
        if (t.on[n])
            return n;
    return -1;
}

// Shows one notch record and one drill record at a time, those of the layers selected in the two
// combos. Input goes into the shared DXF options at once; only the list of search layers waits for
// OnApply.
class DxfFilterPage : public OptionsPage {
public:
    explicit DxfFilterPage(OPT_DXFImport& dxf) : OptionsPage("IDD_DXF_FILTER", "DXF Filters", 152, 4), m_dxf(dxf) {}

protected:
    BOOL OnInit() override
    {
        const OPT_DXFImport& d = m_dxf;
        // The two combos offer layers 0 to 31, so their index is the layer. The search list shows
        // 1 to 32, so there entry n stands for layer n + 1.
        for (int n = 0; n < 32; ++n) {
            const std::string t = std::to_string(n);
            Send(kNotchLayer, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            Send(kDrillLayer, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            Send(kSearchLayers, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n + 1).c_str()));
        }
        // The stored list ends at -1 or after 32 entries. Numbers outside 1 to 32 are passed over,
        // since they have no entry in the list box.
        for (int i = 0; i < 32 && d.filterSecBoundaryLayer[i] != -1; ++i)
            if (d.filterSecBoundaryLayer[i] >= 1 && d.filterSecBoundaryLayer[i] <= 32)
                Send(kSearchLayers, LB_SETSEL, TRUE, d.filterSecBoundaryLayer[i] - 1);
        Show();
        return TRUE;
    }
    INT_PTR OnCommand(int id, int code, HWND) override
    {
        OPT_DXFImport& d = m_dxf;
        // Both are indexes into the record arrays and -1 when nothing is selected, so the branches
        // below test them before use.
        const int notch = ChosenLayer(kNotchLayer), drill = ChosenLayer(kDrillLayer);
        if ((id == kNotchLayer || id == kDrillLayer) && code == CBN_SELCHANGE) {
            ShowRecords();
        } else if (id >= 4404 && id <= 4407 && code == BN_CLICKED && notch >= 0) {
            // The button's distance from the first is the stored type: 4406 gives 2, which is V.
            d.notches[notch].type = id - 4404;
        } else if (id >= kDrillFirstType && id < kDrillFirstType + 5 && code == BN_CLICKED && drill >= 0) {
            d.drills[drill].type = id - kDrillFirstType;
        } else if (code == EN_KILLFOCUS || code == EN_CHANGE) {
            if (id == kNotchSize && notch >= 0)
                d.notches[notch].size = FromShown(d, ReadFloat(Hwnd(), id));
            else if (id == kDrillSize && drill >= 0)
                d.drills[drill].size = FromShown(d, ReadFloat(Hwnd(), id));
            else if (id == kDrillPen && drill >= 0)
                d.drills[drill].pen = int32_t(GetDlgItemInt(Hwnd(), id, nullptr, FALSE));
            else if (id == kTolerance)
                d.toleranceSecBoundary = FromShown(d, ReadFloat(Hwnd(), id));
        } else if (id == kRemove && code == BN_CLICKED) {
            // The option is a number, not a flag: checked stores 2, and Show() checks the box for
            // 2 alone.
            d.filterSecBoundary = Checked(kRemove) ? 2 : 0;
        } else if (id == kFilterIgnore && code == BN_CLICKED) {
            d.penIgnore = Checked(kFilterIgnore) ? 1 : 0;
        } else if (id >= kFilterFirstTable && id < kFilterFirstTable + 6 && code == BN_CLICKED) {
            // A changed table can have another first layer, so the whole page is shown again, not
            // just the caption.
            if (PickLayers(Hwnd(), kTableKinds[id - kFilterFirstTable], *DxfTable(d, id - kFilterFirstTable)) == 1)
                Show();
        }
        if (code == BN_CLICKED) {
            Enabling();
            Changed();
        }
        return FALSE;
    }
    // The DXF page may have changed the unit, the mode and the tables.
    LONG_PTR OnSetActive() override
    {
        // Records, captions, unit names and enabled states are all derived from the shared
        // options, so one call brings the page up to date.
        Show();
        return 0;
    }
    LONG_PTR OnApply() override
    {
        OPT_DXFImport& d = m_dxf;
        int k = 0;
        for (int layer = 1; layer <= 32; ++layer)
            if (Send(kSearchLayers, LB_GETSEL, WPARAM(layer - 1), 0) > 0)
                d.filterSecBoundaryLayer[k++] = layer;
        // The -1 ends a shorter list: layers 2 and 5 give 2, 5, -1. With all 32 selected there is
        // no room for it, and the reading loop stops at its own bound.
        if (k < 32)
            d.filterSecBoundaryLayer[k] = -1;
        return PSNRET_NOERROR;
    }

private:
    int ChosenLayer(int id) const { return int(Send(id, CB_GETCURSEL)); }
    void ShowRecords() const
    {
        const OPT_DXFImport& d = m_dxf;
        const int notch = ChosenLayer(kNotchLayer), drill = ChosenLayer(kDrillLayer);
        // With no layer selected the comparison fails for every button, so none stays checked from
        // the layer shown before.
        for (int i = 0; i < 4; ++i)
            Check(kNotchTypeIds[i], notch >= 0 && d.notches[notch].type == i);
        if (notch >= 0)
            ShowFloat(Hwnd(), kNotchSize, ToShown(d, d.notches[notch].size));
        for (int i = 0; i < 5; ++i)
            Check(kDrillFirstType + i, drill >= 0 && d.drills[drill].type == i);
        if (drill >= 0) {
            ShowFloat(Hwnd(), kDrillSize, ToShown(d, d.drills[drill].size));
            // The field is shown without a sign, so a negative pen appears as 0 instead of a huge
            // number.
            SetDlgItemInt(Hwnd(), kDrillPen, UINT(std::max(0, d.drills[drill].pen)), FALSE);
        }
    }
    void Enabling() const
    {
        OPT_DXFImport& d = m_dxf;
        // AAMA counts as ignored even when the box is clear, so the filter controls are disabled
        // there too.
        const bool ignored = DxfTablesIgnored(d);
        Enable(kFilterIgnore, d.modeImport != 1);
        Enable(kRemove, d.modeImport != 1);
        for (int i = 0; i < 6; ++i) {
            SetDlgItemTextA(Hwnd(), kFilterFirstTable + i, TableCaption(*DxfTable(d, i)).c_str());
            Enable(kFilterFirstTable + i, !ignored);
        }
        // Tolerance and search layers matter only while removal is checked and the tables are in
        // use.
        const bool remove = Checked(kRemove) && !ignored;
        for (int id : {kTolerance, kToleranceUnit, kSearchLayers})
            Enable(id, remove);
        // Notch and drill settings belong to layers, so they are enabled only when their table
        // names at least one and the tables are not ignored.
        const bool notch = FirstLayer(d.notch) >= 0 && !ignored, drill = FirstLayer(d.drill) >= 0 && !ignored;
        for (int id : {int(kNotchLayer), int(kNotchSize), int(kNotchUnit), 4404, 4405, 4406, 4407})
            Enable(id, notch);
        for (int id : {int(kDrillLayer), int(kDrillSize), int(kDrillUnit), 4414, 4415, 4416, 4417, 4418, int(kDrillPen)})
            Enable(id, drill);
    }
    void Show() const
    {
        const OPT_DXFImport& d = m_dxf;
        const char* unit = MTH_Units::GetShortName(MTH_Units::UNITS(d.unit));
        for (int id : {kNotchUnit, kDrillUnit, kToleranceUnit})
            SetDlgItemTextA(Hwnd(), id, unit);
        Check(kFilterIgnore, d.penIgnore != 0);
        Check(kRemove, d.filterSecBoundary == 2);
        ShowFloat(Hwnd(), kTolerance, ToShown(d, d.toleranceSecBoundary));
        // The index equals the layer number here. Both selections must be made before
        // ShowRecords(), which reads them back to find the records to show.
        Send(kNotchLayer, CB_SETCURSEL, WPARAM(FirstLayer(d.notch)), 0);
        Send(kDrillLayer, CB_SETCURSEL, WPARAM(FirstLayer(d.drill)), 0);
        ShowRecords();
        // Must follow the line that sets the remove box, since the tolerance controls are enabled
        // according to it.
        Enabling();
    }

    OPT_DXFImport& m_dxf;
};

}  // namespace

// Runs the sheet on copies and stores them only after OK. Returns 1 after OK, 0 after Cancel, and
// -1 when the sheet fails or the program has no options loaded.
int ShowOptionsSheet(HWND parent)
{
    log_debug("IMP_DXF->PropertySheet,Start");
    OM_App& app = App();
    if (!app.system || !app.dirs)
        return -1;
    // What the pages edit until OK.
    CLOPTION_SYSTEM working;
    // The pages keep references into this copy, so it is declared before them and outlives them.
    working = *app.system;
    DirectoryPage directories(*app.dirs);
    NestingPage nesting(working);
    // This page and the next one share working.dxf, so a change on one is already there when the
    // operator turns to the other.
    DxfPage dxf(working.dxf, working.layerToNumber);
    DxfFilterPage dxfFilters(working.dxf);
    HpglPage hpgl(working.hpg);
    PltCutPage pltCut(working.cut);
    MaterialPage material(working.matToPiece);
    // The order here is the order of the tabs. "Nesting" has index 1, the start page passed to
    // ShowPropertySheet, so a page put in front of it would shift the start.
    std::vector<sv::SheetPage> pages{directories, nesting, dxf, dxfFilters, hpgl};
    log_debug("IMP_DXF->PropertySheet,Get property for logging");
    log_InitOptionsLog(om::kRoot, om::kProduct, "", int32_t(om::kUser));
    log_SetFlagLog(log_LoadFlagLog(), nullptr);
    log_SetFlagLog(-1, (ProgramFolder() + "SV_Man.Log").c_str());
    log_LoadPathLog();
    // The logging page is left out when there is none. It is added behind the first five, so the
    // start index stays right either way.
    if (PROPSHEETPAGEA* logging = log_GetLogSheet()) {
        pages.push_back(logging);
        log_debug("IMP_DXF->PropertySheet,added property for logging");
    }
    pages.push_back(pltCut);
    pages.push_back(material);
    // With PSH_NOAPPLYNOW the sheet has no Apply button, so OnApply runs only on OK. Pages the
    // operator did not open are not asked, and their part of the copy keeps the values it started
    // with.
    sv::SheetExtras extras;
    extras.module = GetModuleHandleA(nullptr);
    // Starts on "Nesting".
    const INT_PTR result = sv::ShowPropertySheet(parent, "Properties", pages, 1, PSH_NOAPPLYNOW, extras);
    if (result > 0) {
        *app.system = working;
        // Saved only after the working copy has replaced the program's options, so memory and
        // storage hold the same values.
        app.system->Save();
        // The folders come from the page's own copy, not from working. If the page was not opened,
        // nothing there can have changed and nothing is written.
        if (directories.Shown()) {
            *app.dirs = directories.Dirs();
            app.dirs->Save();
        }
        log_debug("IMP_DXF->PropertySheet,Stop (PropertySheet ok from user)");
        return 1;
    }
    if (result == 0) {
        log_debug("IMP_DXF->PropertySheet,Stop (PropertySheet cancel from user)");
        return 0;
    }
    log_debug("IMP_DXF->PropertySheet,Stop (PropertySheet error from system)");
    return -1;
}
