// The options sheet and its pages.
#include "OptionsSheet.h"
#include "OM_App.h"
#include "OM_Commands.h"
#include "OM_FileDialog.h"
#include "OM_Launch.h"
#include "import/Import.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/DlgClassProc.h"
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

// What the pages edit until OK.
struct Working {
    CLOPTION_SYSTEM system;
    CLOPTION_DIR dirs;
    bool dirsShown = false;
    int currentFolder = 0;  // the folder edit that last lost the focus
};
Working& Copy()
{
    static Working working;
    return working;
}

const int kFolderEdits[5] = {4101, 4102, 4103, 4104, 4105};
constexpr int kUnitCombo = 4106;
constexpr int kFavourites = 4107;
constexpr int kBrowse = 4108;
constexpr int kFolderChooserTemplate = 131;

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
    if (!root && !s.empty() && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

// The page object the base bound to a page.
sv::ProcedurePage& PageOf(HWND page) { return *sv::ProcedurePage::Of(page); }

bool IsOkNotify(LPARAM lParam) { return reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY; }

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
        col.cx = (r.right - r.left) * share / parts - 4;
        col.pszText = const_cast<char*>(title);
        ListView_InsertColumn(list, c++, &col);
    }
}

// The eight length units, the given one selected.
void FillUnits(HWND page, int id, int unit)
{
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
    char file[MAX_PATH] = "nic.tt";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = App().instance ? App().instance : GetModuleHandleA(nullptr);
    ofn.lpstrFile = file;
    ofn.nMaxFile = DWORD(sizeof file);
    ofn.lpstrInitialDir = start;
    ofn.lpstrTitle = "Paths";
    ofn.lpfnHook = FolderChooserHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kFolderChooserTemplate);
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn))
        return false;
    // The folder is what stands before the file name, whatever name was left in the field.
    size_t end = ofn.nFileOffset > 0 && ofn.nFileOffset < sizeof file ? ofn.nFileOffset : strlen(file);
    std::string chosen(file, end);
    folder = WithoutTrailingBackslash(chosen);
    return !folder.empty();
}

INT_PTR CALLBACK DirectoryPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CLOPTION_DIR& d = Copy().dirs;
    switch (msg) {
    case WM_INITDIALOG:
        Copy().dirsShown = true;
        Copy().currentFolder = 0;
        for (int i = 0; i < 5; ++i) {
            SendDlgItemMessageA(page, kFolderEdits[i], EM_LIMITTEXT, 254, 0);
            SetDlgItemTextA(page, kFolderEdits[i], Folder(d, i));
        }
        FillUnits(page, kUnitCombo, d.unit);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == kFavourites && HIWORD(wParam) == BN_CLICKED)
            ShowFavouriteFolders(page);
        if (HIWORD(wParam) == EN_KILLFOCUS)
            for (int i = 0; i < 5; ++i)
                if (LOWORD(wParam) == kFolderEdits[i])
                    Copy().currentFolder = i;
        if (LOWORD(wParam) == kBrowse && HIWORD(wParam) == BN_CLICKED) {
            const int i = Copy().currentFolder;
            std::string folder;
            if (ChooseFolder(page, Folder(d, i), folder))
                SetDlgItemTextA(page, kFolderEdits[i], folder.c_str());
        }
        if (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == CBN_SELCHANGE)
            PageOf(page).Changed();
        return FALSE;
    case WM_NOTIFY:
        if (IsOkNotify(lParam)) {
            for (int i = 0; i < 5; ++i) {
                char text[256] = "";
                GetDlgItemTextA(page, kFolderEdits[i], text, 255);
                lstrcpynA(Folder(d, i), WithoutTrailingBackslash(text).c_str(), 512);
            }
            const LRESULT unit = SendDlgItemMessageA(page, kUnitCombo, CB_GETCURSEL, 0, 0);
            if (unit >= 0)
                d.unit = int32_t(unit);
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

enum { kOneTable = 4201, kTwoTables = 4202, kProjectorOne = 4203, kTwoOrders = 4204, kProjectorTwo = 4205,
       kMaterialUse = 4206, kMaterialDefault = 4207, kThreeScreen = 4208 };


void NestingTables(HWND page, bool two)
{
    if (two) {
        PageOf(page).Check(kProjectorOne, false);
    } else {
        PageOf(page).Check(kTwoOrders, false);
        PageOf(page).Check(kProjectorTwo, false);
    }
    PageOf(page).Enable(kProjectorOne, !two);
    PageOf(page).Enable(kTwoOrders, two);
    PageOf(page).Enable(kProjectorTwo, two);
}

INT_PTR CALLBACK NestingPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CLOPTION_SYSTEM& o = Copy().system;
    switch (msg) {
    case WM_INITDIALOG: {
        const bool two = o.doubleNestArea != 0;
        if (!two)
            o.doubleOrder = 0;
        PageOf(page).Check(two ? kTwoTables : kOneTable, true);
        PageOf(page).Check(kThreeScreen, o.threeScreen != 0);
        PageOf(page).Check(two ? kProjectorTwo : kProjectorOne, o.doubleProjector != 0);
        PageOf(page).Check(kTwoOrders, o.doubleOrder != 0);
        PageOf(page).Check(kMaterialUse, o.materialUse != 0);
        PageOf(page).Check(kMaterialDefault, o.materialDefault != 0);
        PageOf(page).Enable(kProjectorOne, !two);
        PageOf(page).Enable(kTwoOrders, two);
        PageOf(page).Enable(kProjectorTwo, two);
        PageOf(page).Enable(kMaterialDefault, o.materialUse != 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kOneTable:
        case kTwoTables:
            NestingTables(page, LOWORD(wParam) == kTwoTables);
            break;
        case kMaterialUse:
            if (!PageOf(page).Checked(kMaterialUse))
                PageOf(page).Check(kMaterialDefault, false);
            PageOf(page).Enable(kMaterialDefault, PageOf(page).Checked(kMaterialUse));
            break;
        default:
            break;
        }
        if (HIWORD(wParam) == BN_CLICKED)
            PageOf(page).Changed();
        return FALSE;
    case WM_NOTIFY:
        if (IsOkNotify(lParam)) {
            o.doubleNestArea = PageOf(page).Checked(kTwoTables) ? 1 : 0;
            o.doubleOrder = PageOf(page).Checked(kTwoOrders) ? 1 : 0;
            o.doubleProjector = PageOf(page).Checked(kProjectorOne) || PageOf(page).Checked(kProjectorTwo) ? 1 : 0;
            o.threeScreen = PageOf(page).Checked(kThreeScreen) ? 1 : 0;
            o.materialUse = PageOf(page).Checked(kMaterialUse) ? 1 : 0;
            o.materialDefault = PageOf(page).Checked(kMaterialDefault) ? 1 : 0;
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

const int kLayerCombos[5] = {4701, 4702, 4703, 4704, 4705};
constexpr int kCircles = 4706, kTransform = 4707;

int32_t* CutLayer(OPT_CUTImport& c, int i)
{
    int32_t* fields[5] = {&c.boundIdx, &c.stencIdx, &c.intIdx, &c.anottIdx, &c.drillIdx};
    return fields[i];
}

INT_PTR CALLBACK PltCutPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    OPT_CUTImport& c = Copy().system.cut;
    switch (msg) {
    case WM_INITDIALOG:
        for (int i = 0; i < 5; ++i) {
            HWND combo = GetDlgItem(page, kLayerCombos[i]);
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("from file"));
            for (int n = 1; n <= 32; ++n)
                SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n).c_str()));
            const int32_t v = *CutLayer(c, i);
            SendMessageA(combo, CB_SETCURSEL, WPARAM(v >= 0 && v <= 32 ? v : 0), 0);
        }
        PageOf(page).Check(kCircles, c.circleEnabled != 0);
        PageOf(page).Check(kTransform, c.transformDrill != 0);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == CBN_SELCHANGE)
            PageOf(page).Changed();
        return FALSE;
    case WM_NOTIFY:
        if (IsOkNotify(lParam)) {
            for (int i = 0; i < 5; ++i) {
                const LRESULT sel = SendDlgItemMessageA(page, kLayerCombos[i], CB_GETCURSEL, 0, 0);
                *CutLayer(c, i) = int32_t(sel > 0 ? sel : 0);
            }
            c.circleEnabled = PageOf(page).Checked(kCircles) ? 1 : 0;
            c.transformDrill = PageOf(page).Checked(kTransform) ? 1 : 0;
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}


// ---- The layer picker and the table buttons ------------------------------------------------

constexpr int kLayerList = 4801;

struct LayerPick {
    const char* kind;
    OPT_LayerTable* table;
};

INT_PTR CALLBACK LayerPicker(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const LayerPick* pick = reinterpret_cast<const LayerPick*>(lParam);
        SetWindowTextA(dialog, pick->kind);
        HWND list = GetDlgItem(dialog, kLayerList);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Undefine"));
        for (int n = 0; n < 32; ++n)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n).c_str()));
        for (int n = 0; n < 32; ++n)
            if (pick->table->on[n])
                SendMessageA(list, LB_SETSEL, TRUE, n + 1);
        return TRUE;
    }
    case WM_COMMAND: {
        HWND list = GetDlgItem(dialog, kLayerList);
        if (LOWORD(wParam) == kLayerList && HIWORD(wParam) == LBN_SELCHANGE) {
            // "Undefine" and the layers exclude each other: the entry just touched wins.
            const LRESULT caret = SendMessageA(list, LB_GETCARETINDEX, 0, 0);
            if (caret == 0 && SendMessageA(list, LB_GETSEL, 0, 0) > 0) {
                for (int n = 1; n <= 32; ++n)
                    SendMessageA(list, LB_SETSEL, FALSE, n);
            } else if (caret > 0) {
                SendMessageA(list, LB_SETSEL, FALSE, 0);
            }
            return TRUE;
        }
        if (LOWORD(wParam) == IDOK) {
            LayerPick* pick = reinterpret_cast<LayerPick*>(sv::ProcedureDialog::ParamOf(dialog));
            const bool undefine = SendMessageA(list, LB_GETSEL, 0, 0) > 0;
            for (int n = 0; n < 32; ++n)
                pick->table->on[n] = !undefine && SendMessageA(list, LB_GETSEL, WPARAM(n + 1), 0) > 0 ? 1 : 0;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// "Undefine", or the layers of the table joined by commas ("4,31").
std::string TableCaption(const OPT_LayerTable& t)
{
    std::string caption;
    for (int n = 0; n < 32; ++n)
        if (t.on[n])
            caption += (caption.empty() ? "" : ",") + std::to_string(n);
    return caption.empty() ? "Undefine" : caption;
}

INT_PTR PickLayers(HWND owner, const char* kind, OPT_LayerTable& table)
{
    LayerPick pick{kind, &table};
    sv::ProcedureDialog dialog(LayerPicker, reinterpret_cast<LPARAM>(&pick));
    return LangDialogBoxParam("IDD_SELLAYERS", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

// ---- HPGL ----------------------------------------------------------------------------------------

enum { kZundAuto = 4501, kZund = 4502, kOther = 4503, kSeparator = 4504, kNumLabels = 4505, kLabelsAtEnd = 4506,
       kFirstName = 4507, kHpglIgnore = 4508, kFirstText = 4511, kFirstPen = 4521, kFilter = 4531, kConversion = 4532 };
constexpr int kUserSetting = 10;

OPT_LayerTable* HpglTable(OPT_HPGImport& h, int i)
{
    OPT_LayerTable* tables[6] = {&h.boundary, &h.notch, &h.text, &h.drill, &h.stencil, &h.internal};
    return tables[i];
}
const char* const kTableKinds[6] = {"Boundary", "Notch", "Text", "Drill", "Stencil", "Internal"};

char* HpglText(OPT_HPGImport& h, int i)
{
    char* texts[4] = {h.pieceString, h.sizeString, h.widthString, h.styleString};
    return texts[i];
}

void HpglEnabling(HWND page)
{
    const bool zund = PageOf(page).Checked(kZund);
    const bool labels = SendDlgItemMessageA(page, kSeparator, CB_GETCURSEL, 0, 0) == 1;
    PageOf(page).Enable(kSeparator, !zund);
    PageOf(page).Enable(kFirstName, !zund);
    PageOf(page).Enable(kNumLabels, !zund && labels);
    PageOf(page).Enable(kLabelsAtEnd, !zund && labels);
    for (int i = 0; i < 4; ++i)
        PageOf(page).Enable(kFirstText + i, !zund && !PageOf(page).Checked(kFirstName));
    for (int i = 0; i < 6; ++i)
        PageOf(page).Enable(kFirstPen + i, i != 1 && !PageOf(page).Checked(kHpglIgnore));
}

void HpglCaptions(HWND page, OPT_HPGImport& h)
{
    for (int i = 0; i < 6; ++i)
        SetDlgItemTextA(page, kFirstPen + i, TableCaption(*HpglTable(h, i)).c_str());
}

INT_PTR CALLBACK HpglPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    OPT_HPGImport& h = Copy().system.hpg;
    switch (msg) {
    case WM_INITDIALOG: {
        PageOf(page).Check(h.fmt == 1 ? kZund : h.fmt == 2 ? kOther : kZundAuto, true);
        for (const char* t : {"Undefine", "Label", "NewPage", "Pen UP 0,0"})
            SendDlgItemMessageA(page, kSeparator, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        SendDlgItemMessageA(page, kSeparator, CB_SETCURSEL, WPARAM(h.separator >= 0 && h.separator <= 3 ? h.separator : 0), 0);
        SetDlgItemInt(page, kNumLabels, UINT(h.numLB), TRUE);
        PageOf(page).Check(kLabelsAtEnd, h.lbPrevPiece != 0);
        PageOf(page).Check(kFirstName, h.name1LB != 0);
        PageOf(page).Check(kHpglIgnore, h.penIgnore != 0);
        for (int i = 0; i < 4; ++i) {
            SendDlgItemMessageA(page, kFirstText + i, EM_LIMITTEXT, 62, 0);
            SetDlgItemTextA(page, kFirstText + i, HpglText(h, i));
        }
        for (const char* t : {"Undefine", "PenUp Filter", "Boundary Filter", "PenUP & Boundary Filters"})
            SendDlgItemMessageA(page, kFilter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        SendDlgItemMessageA(page, kFilter, CB_SETCURSEL, WPARAM(h.filter >= 0 && h.filter <= 3 ? h.filter : 0), 0);
        for (const char* t : {"Manual Selection", "Without conversion", "1", "5", "10", "15", "20", "25", "40", "100",
                              "User Setting"})
            SendDlgItemMessageA(page, kConversion, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
        const int c = h.convertValue < 0 ? kUserSetting : h.convertValue <= 9 ? h.convertValue : 0;
        SendDlgItemMessageA(page, kConversion, CB_SETCURSEL, WPARAM(c), 0);
        HpglCaptions(page, h);
        HpglEnabling(page);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id >= kZundAuto && id <= kOther && HIWORD(wParam) == BN_CLICKED)
            h.fmt = id - kZundAuto;
        else if (id == kSeparator && HIWORD(wParam) == CBN_SELCHANGE)
            h.separator = int32_t(SendDlgItemMessageA(page, kSeparator, CB_GETCURSEL, 0, 0));
        else if (id == kFilter && HIWORD(wParam) == CBN_SELCHANGE)
            h.filter = int32_t(SendDlgItemMessageA(page, kFilter, CB_GETCURSEL, 0, 0));
        else if (id == kHpglIgnore && HIWORD(wParam) == BN_CLICKED)
            h.penIgnore = PageOf(page).Checked(kHpglIgnore) ? 1 : 0;
        else if (id == kConversion && HIWORD(wParam) == CBN_SELCHANGE) {
            const int c = int(SendDlgItemMessageA(page, kConversion, CB_GETCURSEL, 0, 0));
            if (c == kUserSetting) {
                float v = 0.0f;
                if (imp_hpgl::AskConversion(page, &v) == 1 && int(v) != 0) {
                    h.convertValue = -int(v);
                } else {
                    SendDlgItemMessageA(page, kConversion, CB_SETCURSEL, 1, 0);
                    h.convertValue = 1;
                }
            } else if (c >= 0) {
                h.convertValue = c;
            }
        } else if (id >= kFirstPen && id < kFirstPen + 6 && HIWORD(wParam) == BN_CLICKED) {
            if (PickLayers(page, kTableKinds[id - kFirstPen], *HpglTable(h, id - kFirstPen)) == 1)
                HpglCaptions(page, h);
        }
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == EN_CHANGE) {
            HpglEnabling(page);
            PageOf(page).Changed();
        }
        return FALSE;
    }
    case WM_NOTIFY:
        if (IsOkNotify(lParam)) {
            BOOL read = FALSE;
            h.numLB = int32_t(GetDlgItemInt(page, kNumLabels, &read, TRUE));
            if (!read)
                h.numLB = 0;
            h.lbPrevPiece = PageOf(page).Checked(kLabelsAtEnd) ? 1 : 0;
            h.name1LB = PageOf(page).Checked(kFirstName) ? 1 : 0;
            for (int i = 0; i < 4; ++i)
                GetDlgItemTextA(page, kFirstText + i, HpglText(h, i), 64);
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

// ---- Material assignments ------------------------------------------------------------------

enum { kMatList = 4901, kMatAdd = 4902, kMatEdit = 4903, kMatDelete = 4904, kMatName = 4911, kMatType = 4912,
       kMatClass = 4913, kMatCode = 4914, kMatColor = 4915, kMatPiece = 4916, kMatJob = 4917, kMatDatabase = 4918 };

struct MatEdit {
    OPT_MatAssign* record;
    std::vector<std::string> jobs;
};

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

INT_PTR CALLBACK MaterialEditDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    MatEdit* edit = reinterpret_cast<MatEdit*>(sv::ProcedureDialog::ParamOf(dialog));
    switch (msg) {
    case WM_INITDIALOG:
        edit = reinterpret_cast<MatEdit*>(lParam);
        CutterMaterialJobs(dialog, edit->jobs);
        for (const std::string& j : edit->jobs)
            SendDlgItemMessageA(dialog, kMatJob, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(j.c_str()));
        ShowMaterial(dialog, *edit->record);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kMatDatabase: {
            PIECE_INFO chosen = edit->record->info;
            if (RunMaterialDatabase(dialog, &chosen, edit->jobs.empty() ? nullptr : &edit->jobs) == 1) {
                edit->record->info = chosen;
                edit->record->job = int32_t(chosen.ARREA);
                ShowMaterial(dialog, *edit->record);
            }
            return TRUE;
        }
        case IDOK: {
            OPT_MatAssign& r = *edit->record;
            GetDlgItemTextA(dialog, kMatName, r.info.NAME, 33);
            GetDlgItemTextA(dialog, kMatType, r.info.TYPE, 17);
            GetDlgItemTextA(dialog, kMatClass, r.info.GROUP, 33);
            GetDlgItemTextA(dialog, kMatCode, r.info.CODE, 11);
            GetDlgItemTextA(dialog, kMatColor, r.info.COLOR, 11);
            GetDlgItemTextA(dialog, kMatPiece, r.piece, 33);
            r.job = int32_t(SendDlgItemMessageA(dialog, kMatJob, CB_GETCURSEL, 0, 0));
            EndDialog(dialog, 1);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

void FillMaterials(HWND list, OPT_MatToPiece& table, int select)
{
    ListView_DeleteAllItems(list);
    for (int i = 0; i < table.Count(); ++i) {
        OPT_MatAssign r{};
        table.GetEntry(&r, i);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = r.piece;
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, i, 1, r.info.NAME);
        std::string job = std::to_string(r.job);
        ListView_SetItemText(list, i, 2, &job[0]);
    }
    if (select >= 0 && select < table.Count())
        ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

INT_PTR CALLBACK MaterialPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    OPT_MatToPiece& table = Copy().system.matToPiece;
    HWND list = GetDlgItem(page, kMatList);
    auto editEntry = [&](int index) {
        OPT_MatAssign r{};
        if (index >= 0)
            table.GetEntry(&r, index);
        else
            r.job = -1;
        MatEdit edit{&r, {}};
        sv::ProcedureDialog dialog(MaterialEditDialog, reinterpret_cast<LPARAM>(&edit));
        if (LangDialogBoxParam("IDD_MATTOPIECEEDIT", page, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog)) != 1)
            return;
        const int at = table.SetEntry(r, index);
        FillMaterials(list, table, index >= 0 ? index : at - 1);
        PageOf(page).Changed();
    };
    switch (msg) {
    case WM_INITDIALOG: {
        AddColumns(list, 3, {{"Piece short", 1}, {"Material", 1}, {"Job", 1}});
        FillMaterials(list, table, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        switch (LOWORD(wParam)) {
        case kMatAdd:
            editEntry(-1);
            return TRUE;
        case kMatEdit:
            if (selected >= 0)
                editEntry(selected);
            return TRUE;
        case kMatDelete:
            if (selected >= 0 && MessageBoxA(page, "Are you sure delete actual item ?", "Delete", MB_YESNO) == IDYES) {
                table.DeleteEntry(selected);
                FillMaterials(list, table, selected > 0 ? selected - 1 : 0);
                PageOf(page).Changed();
            }
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->idFrom == kMatList && n->code == NM_DBLCLK) {
            const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
            if (selected >= 0)
                editEntry(selected);
            return TRUE;
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    }
    return FALSE;
}

// ---- DXF import ------------------------------------------------------------------------------

enum { kDxfIgnore = 4301, kDxfMode = 4302, kDxfUnit = 4303, kDxfFirstText = 4311, kDxfFirstTable = 4321,
       kLayerAssignments = 4331, kLayerAdd = 4332, kLayerEdit = 4333, kLayerDelete = 4334, kLayerName = 4341,
       kLayerNumber = 4342, kLayerNote = 4343 };

OPT_LayerTable* DxfTable(OPT_DXFImport& d, int i)
{
    OPT_LayerTable* tables[6] = {&d.boundary, &d.notch, &d.text, &d.drill, &d.stencil, &d.internal};
    return tables[i];
}

char* DxfText(OPT_DXFImport& d, int i)
{
    char* texts[4] = {d.unitString, d.pieceString, d.sizeString, d.styleString};
    return texts[i];
}

// AAMA takes no pen settings: "Ignore settings" is off and the tables count as ignored.
bool DxfTablesIgnored(const OPT_DXFImport& d) { return d.modeImport == 1 || d.penIgnore != 0; }

void DxfTableButtons(HWND page, OPT_DXFImport& d)
{
    PageOf(page).Enable(kDxfIgnore, d.modeImport != 1);
    for (int i = 0; i < 6; ++i) {
        SetDlgItemTextA(page, kDxfFirstTable + i, TableCaption(*DxfTable(d, i)).c_str());
        PageOf(page).Enable(kDxfFirstTable + i, !DxfTablesIgnored(d));
    }
}

struct LayerEntryEdit {
    char name[128];
    int32_t number;
    char note[128];
};

INT_PTR CALLBACK LayerAssignDialog(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    LayerEntryEdit* e = reinterpret_cast<LayerEntryEdit*>(sv::ProcedureDialog::ParamOf(dialog));
    switch (msg) {
    case WM_INITDIALOG:
        e = reinterpret_cast<LayerEntryEdit*>(lParam);
        SendDlgItemMessageA(dialog, kLayerName, EM_LIMITTEXT, 64, 0);
        SendDlgItemMessageA(dialog, kLayerNote, EM_LIMITTEXT, 64, 0);
        SendDlgItemMessageA(dialog, kLayerNumber, EM_LIMITTEXT, 16, 0);
        SetDlgItemTextA(dialog, kLayerName, e->name);
        SetDlgItemTextA(dialog, kLayerNote, e->note);
        if (e->number >= 0)
            SetDlgItemInt(dialog, kLayerNumber, UINT(e->number), FALSE);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            GetDlgItemTextA(dialog, kLayerName, e->name, 65);
            GetDlgItemTextA(dialog, kLayerNote, e->note, 65);
            BOOL read = FALSE;
            const UINT n = GetDlgItemInt(dialog, kLayerNumber, &read, FALSE);
            e->number = read ? int32_t(n) : 0;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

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

INT_PTR CALLBACK DxfPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    OPT_DXFImport& d = Copy().system.dxf;
    OPT_LayerToNumber& layers = Copy().system.layerToNumber;
    HWND list = GetDlgItem(page, kLayerAssignments);
    auto editEntry = [&](int index) {
        LayerEntryEdit e{};
        e.number = -1;
        if (index >= 0)
            layers.GetEntry(e.name, &e.number, e.note, index);
        sv::ProcedureDialog dialog(LayerAssignDialog, reinterpret_cast<LPARAM>(&e));
        if (LangDialogBoxParam("IDD_LAYTONUMEDIT", page, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog)) != 1)
            return;
        const int at = layers.SetEntry(e.name, e.number, e.note, index);
        FillLayerAssignments(list, layers, index >= 0 ? index : at - 1);
        PageOf(page).Changed();
    };
    switch (msg) {
    case WM_INITDIALOG: {
        PageOf(page).Check(kDxfIgnore, d.penIgnore != 0);
        for (int i = 0; i < 4; ++i) {
            SendDlgItemMessageA(page, kDxfFirstText + i, EM_LIMITTEXT, 62, 0);
            SetDlgItemTextA(page, kDxfFirstText + i, DxfText(d, i));
        }
        FillUnits(page, kDxfUnit, d.unit);
        for (const char* m : {"Normal", "AAMA", "Lectra"})
            SendDlgItemMessageA(page, kDxfMode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
        SendDlgItemMessageA(page, kDxfMode, CB_SETCURSEL, WPARAM(d.modeImport), 0);
        AddColumns(list, 8, {{"Layer name", 3}, {"Layer #", 2}, {"Note", 3}});
        FillLayerAssignments(list, layers, 0);
        DxfTableButtons(page, d);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
        if (id == kDxfIgnore && HIWORD(wParam) == BN_CLICKED) {
            d.penIgnore = PageOf(page).Checked(kDxfIgnore) ? 1 : 0;
        } else if (id == kDxfMode && HIWORD(wParam) == CBN_SELCHANGE) {
            d.modeImport = int32_t(SendDlgItemMessageA(page, kDxfMode, CB_GETCURSEL, 0, 0));
        } else if (id == kDxfUnit && HIWORD(wParam) == CBN_SELCHANGE) {
            d.unit = int32_t(SendDlgItemMessageA(page, kDxfUnit, CB_GETCURSEL, 0, 0));
        } else if (id >= kDxfFirstTable && id < kDxfFirstTable + 6 && HIWORD(wParam) == BN_CLICKED) {
            PickLayers(page, kTableKinds[id - kDxfFirstTable], *DxfTable(d, id - kDxfFirstTable));
        } else if (id == kLayerAdd) {
            editEntry(-1);
        } else if (id == kLayerEdit && selected >= 0) {
            editEntry(selected);
        } else if (id == kLayerDelete && selected >= 0 &&
                   MessageBoxA(page, "Are you sure delete actual item ?", "Delete", MB_YESNO) == IDYES) {
            layers.DeleteEntry(selected);
            FillLayerAssignments(list, layers, selected > 0 ? selected - 1 : 0);
            PageOf(page).Changed();
        }
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == CBN_SELCHANGE) {
            DxfTableButtons(page, d);
            PageOf(page).Changed();
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->code == PSN_SETACTIVE) {
            PageOf(page).Check(kDxfIgnore, d.penIgnore != 0);
            DxfTableButtons(page, d);
        } else if (IsOkNotify(lParam)) {
            for (int i = 0; i < 4; ++i)
                GetDlgItemTextA(page, kDxfFirstText + i, DxfText(d, i), 64);
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    }
    return FALSE;
}

// ---- DXF filters -----------------------------------------------------------------------------

enum { kNotchLayer = 4401, kNotchSize = 4402, kNotchUnit = 4403, kNotchFirstType = 4404, kDrillLayer = 4411,
       kDrillSize = 4412, kDrillUnit = 4413, kDrillFirstType = 4414, kDrillPen = 4419, kRemove = 4421,
       kTolerance = 4422, kToleranceUnit = 4423, kSearchLayers = 4424, kFilterIgnore = 4431, kFilterFirstTable = 4441 };
const int kNotchTypeIds[4] = {4404, 4405, 4406, 4407};  // Ignore, I, V, U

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
    snprintf(text, sizeof text, "%f", double(v));
    SetDlgItemTextA(page, id, text);
}
float ReadFloat(HWND page, int id)
{
    char text[64] = "";
    GetDlgItemTextA(page, id, text, int(sizeof text));
    return float(atof(text));  // not a number: 0
}
int FirstLayer(const OPT_LayerTable& t)
{
    for (int n = 0; n < 32; ++n)
        if (t.on[n])
            return n;
    return -1;
}
int ChosenLayer(HWND page, int id) { return int(SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0)); }

void ShowFilterRecords(HWND page, OPT_DXFImport& d)
{
    const int notch = ChosenLayer(page, kNotchLayer), drill = ChosenLayer(page, kDrillLayer);
    for (int i = 0; i < 4; ++i)
        PageOf(page).Check(kNotchTypeIds[i], notch >= 0 && d.notches[notch].type == i);
    if (notch >= 0)
        ShowFloat(page, kNotchSize, ToShown(d, d.notches[notch].size));
    for (int i = 0; i < 5; ++i)
        PageOf(page).Check(kDrillFirstType + i, drill >= 0 && d.drills[drill].type == i);
    if (drill >= 0) {
        ShowFloat(page, kDrillSize, ToShown(d, d.drills[drill].size));
        SetDlgItemInt(page, kDrillPen, UINT(std::max(0, d.drills[drill].pen)), FALSE);
    }
}

void FilterEnabling(HWND page, OPT_DXFImport& d)
{
    const bool ignored = DxfTablesIgnored(d);
    PageOf(page).Enable(kFilterIgnore, d.modeImport != 1);
    PageOf(page).Enable(kRemove, d.modeImport != 1);
    for (int i = 0; i < 6; ++i) {
        SetDlgItemTextA(page, kFilterFirstTable + i, TableCaption(*DxfTable(d, i)).c_str());
        PageOf(page).Enable(kFilterFirstTable + i, !ignored);
    }
    const bool remove = PageOf(page).Checked(kRemove) && !ignored;
    for (int id : {kTolerance, kToleranceUnit, kSearchLayers})
        PageOf(page).Enable(id, remove);
    const bool notch = FirstLayer(d.notch) >= 0 && !ignored, drill = FirstLayer(d.drill) >= 0 && !ignored;
    for (int id : {int(kNotchLayer), int(kNotchSize), int(kNotchUnit), 4404, 4405, 4406, 4407})
        PageOf(page).Enable(id, notch);
    for (int id : {int(kDrillLayer), int(kDrillSize), int(kDrillUnit), 4414, 4415, 4416, 4417, 4418, int(kDrillPen)})
        PageOf(page).Enable(id, drill);
}

void FilterShow(HWND page, OPT_DXFImport& d)
{
    const char* unit = MTH_Units::GetShortName(MTH_Units::UNITS(d.unit));
    for (int id : {kNotchUnit, kDrillUnit, kToleranceUnit})
        SetDlgItemTextA(page, id, unit);
    PageOf(page).Check(kFilterIgnore, d.penIgnore != 0);
    PageOf(page).Check(kRemove, d.filterSecBoundary == 2);
    ShowFloat(page, kTolerance, ToShown(d, d.toleranceSecBoundary));
    SendDlgItemMessageA(page, kNotchLayer, CB_SETCURSEL, WPARAM(FirstLayer(d.notch)), 0);
    SendDlgItemMessageA(page, kDrillLayer, CB_SETCURSEL, WPARAM(FirstLayer(d.drill)), 0);
    ShowFilterRecords(page, d);
    FilterEnabling(page, d);
}

INT_PTR CALLBACK DxfFilterPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    OPT_DXFImport& d = Copy().system.dxf;
    switch (msg) {
    case WM_INITDIALOG: {
        for (int n = 0; n < 32; ++n) {
            const std::string t = std::to_string(n);
            SendDlgItemMessageA(page, kNotchLayer, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            SendDlgItemMessageA(page, kDrillLayer, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
            SendDlgItemMessageA(page, kSearchLayers, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(n + 1).c_str()));
        }
        for (int i = 0; i < 32 && d.filterSecBoundaryLayer[i] != -1; ++i)
            if (d.filterSecBoundaryLayer[i] >= 1 && d.filterSecBoundaryLayer[i] <= 32)
                SendDlgItemMessageA(page, kSearchLayers, LB_SETSEL, TRUE, d.filterSecBoundaryLayer[i] - 1);
        FilterShow(page, d);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        const int notch = ChosenLayer(page, kNotchLayer), drill = ChosenLayer(page, kDrillLayer);
        if ((id == kNotchLayer || id == kDrillLayer) && code == CBN_SELCHANGE) {
            ShowFilterRecords(page, d);
        } else if (id >= 4404 && id <= 4407 && code == BN_CLICKED && notch >= 0) {
            d.notches[notch].type = id - 4404;
        } else if (id >= kDrillFirstType && id < kDrillFirstType + 5 && code == BN_CLICKED && drill >= 0) {
            d.drills[drill].type = id - kDrillFirstType;
        } else if (code == EN_KILLFOCUS || code == EN_CHANGE) {
            if (id == kNotchSize && notch >= 0)
                d.notches[notch].size = FromShown(d, ReadFloat(page, id));
            else if (id == kDrillSize && drill >= 0)
                d.drills[drill].size = FromShown(d, ReadFloat(page, id));
            else if (id == kDrillPen && drill >= 0)
                d.drills[drill].pen = int32_t(GetDlgItemInt(page, id, nullptr, FALSE));
            else if (id == kTolerance)
                d.toleranceSecBoundary = FromShown(d, ReadFloat(page, id));
        } else if (id == kRemove && code == BN_CLICKED) {
            d.filterSecBoundary = PageOf(page).Checked(kRemove) ? 2 : 0;
        } else if (id == kFilterIgnore && code == BN_CLICKED) {
            d.penIgnore = PageOf(page).Checked(kFilterIgnore) ? 1 : 0;
        } else if (id >= kFilterFirstTable && id < kFilterFirstTable + 6 && code == BN_CLICKED) {
            if (PickLayers(page, kTableKinds[id - kFilterFirstTable], *DxfTable(d, id - kFilterFirstTable)) == 1)
                FilterShow(page, d);
        }
        if (code == BN_CLICKED) {
            FilterEnabling(page, d);
            PageOf(page).Changed();
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->code == PSN_SETACTIVE) {
            FilterShow(page, d);
        } else if (IsOkNotify(lParam)) {
            int k = 0;
            for (int layer = 1; layer <= 32; ++layer)
                if (SendDlgItemMessageA(page, kSearchLayers, LB_GETSEL, WPARAM(layer - 1), 0) > 0)
                    d.filterSecBoundaryLayer[k++] = layer;
            if (k < 32)
                d.filterSecBoundaryLayer[k] = -1;
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    }
    return FALSE;
}

// Context help of a page: F1 and the context menu ask HTML Help for the control under the
// cursor, in the program's help file, with the page's table of help ids (page * 10000 + the
// control's id, made from the page's controls when first asked).
const DWORD* PageHelpIds(HWND page, int number)
{
    static std::vector<DWORD> tables[9];
    std::vector<DWORD>& t = tables[number];
    if (t.empty()) {
        for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            const int id = GetDlgCtrlID(c);
            if (id > 0 && id != 0xFFFF) {
                t.push_back(DWORD(id));
                t.push_back(DWORD(number * 10000 + id));
            }
        }
        t.push_back(0);
        t.push_back(0);
    }
    return t.data();
}

HINSTANCE TemplateModule(const char* templateName)
{
    HINSTANCE resources = g_Language.GetResourceModule();
    if (!resources || !FindResourceA(resources, templateName, MAKEINTRESOURCEA(5)))
        resources = GetModuleHandleA(nullptr);
    return resources;
}

// A page of the sheet: its procedure behind the page base; the pages with a help number answer
// F1 and the context menu of their controls from the help file.
class OptionsPage : public sv::ProcedurePage {
public:
    OptionsPage(const char* templateName, const char* title, int icon, DLGPROC procedure, int helpNumber = 0)
        : ProcedurePage(TemplateModule(templateName), templateName, title, MAKEINTRESOURCEA(icon), procedure),
          m_helpNumber(helpNumber)
    {
    }

protected:
    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (m_helpNumber == 0 || (msg != WM_HELP && msg != WM_CONTEXTMENU))
            return false;
        HWND page = Hwnd();
        HWND control = nullptr;
        UINT command = 0;
        if (msg == WM_HELP) {
            const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
            if (info && info->iContextType == HELPINFO_WINDOW)
                control = static_cast<HWND>(info->hItemHandle);
            command = 0x0011;  // HH_TP_HELP_WM_HELP
        } else {
            control = reinterpret_cast<HWND>(wParam);
            if (control == page) {
                POINT at{int(short(LOWORD(lParam))), int(short(HIWORD(lParam)))};
                ScreenToClient(page, &at);
                control = ChildWindowFromPointEx(page, at, CWP_SKIPINVISIBLE);
                if (control == page)
                    control = nullptr;
            }
            command = 0x0010;  // HH_TP_HELP_CONTEXTMENU
        }
        if (control && GetParent(control) == page && Work().htmlHelp)
            Work().htmlHelp(control, Frame().helpPath, command,
                            reinterpret_cast<DWORD_PTR>(PageHelpIds(page, m_helpNumber)));
        return true;
    }

private:
    int m_helpNumber;
};

}  // namespace

int ShowOptionsSheet(HWND parent)
{
    log_debug("IMP_DXF->PropertySheet,Start");
    OM_App& app = App();
    if (!app.system || !app.dirs)
        return -1;
    Working& w = Copy();
    w.system = *app.system;
    w.dirs = *app.dirs;
    w.dirsShown = false;
    OptionsPage directories("IDD_DIRECTORY", "Directories", 116, DirectoryPage, 1);
    OptionsPage nesting("IDD_NESTING", "Nesting", 151, NestingPage, 2);
    OptionsPage dxf("IDD_DXF", "DXF Import", 152, DxfPage, 3);
    OptionsPage dxfFilters("IDD_DXF_FILTER", "DXF Filters", 152, DxfFilterPage, 4);
    OptionsPage hpgl("IDD_HPGL", "HPGL import", 161, HpglPage, 5);
    OptionsPage pltCut("IDD_CUTPLT", "PltCut import", 161, PltCutPage, 7);
    OptionsPage material("IDD_MATTOPIECE", "Material assignment", 162, MaterialPage);
    std::vector<sv::SheetPage> pages{directories, nesting, dxf, dxfFilters, hpgl};
    log_debug("IMP_DXF->PropertySheet,Get property for logging");
    log_InitOptionsLog(om::kRoot, om::kProduct, "", int32_t(om::kUser));
    log_SetFlagLog(log_LoadFlagLog(), nullptr);
    log_SetFlagLog(-1, (ProgramFolder() + "SV_Man.Log").c_str());
    log_LoadPathLog();
    if (PROPSHEETPAGEA* logging = log_GetLogSheet()) {
        pages.push_back(logging);
        log_debug("IMP_DXF->PropertySheet,added property for logging");
    }
    pages.push_back(pltCut);
    pages.push_back(material);
    sv::SheetExtras extras;
    extras.module = GetModuleHandleA(nullptr);
    // Starts on "Nesting".
    const INT_PTR result = sv::ShowPropertySheet(parent, "Properties", pages, 1, PSH_NOAPPLYNOW, extras);
    if (result > 0) {
        *app.system = w.system;
        app.system->Save();
        if (w.dirsShown) {
            *app.dirs = w.dirs;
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
