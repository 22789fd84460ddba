// The options sheet and its pages.
#include "OptionsSheet.h"
#include "OM_App.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include <commctrl.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What the pages edit until OK.
struct Working {
    CLOPTION_SYSTEM system;
    CLOPTION_DIR dirs;
    bool dirsShown = false;
};
Working& Copy()
{
    static Working working;
    return working;
}

const int kFolderEdits[5] = {4101, 4102, 4103, 4104, 4105};
constexpr int kUnitCombo = 4106;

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

void Changed(HWND page) { PropSheet_Changed(GetParent(page), page); }

bool IsOkNotify(LPARAM lParam) { return reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY; }

INT_PTR CALLBACK DirectoryPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CLOPTION_DIR& d = Copy().dirs;
    switch (msg) {
    case WM_INITDIALOG:
        Copy().dirsShown = true;
        for (int i = 0; i < 5; ++i) {
            SendDlgItemMessageA(page, kFolderEdits[i], EM_LIMITTEXT, 254, 0);
            SetDlgItemTextA(page, kFolderEdits[i], Folder(d, i));
        }
        for (int u = 0; u <= 7; ++u)
            SendDlgItemMessageA(page, kUnitCombo, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(MTH_Units::GetName(MTH_Units::UNITS(u))));
        SendDlgItemMessageA(page, kUnitCombo, CB_SETCURSEL, WPARAM(d.unit), 0);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE || HIWORD(wParam) == CBN_SELCHANGE)
            Changed(page);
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

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
void Enable(HWND page, int id, bool on) { EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE); }

void NestingTables(HWND page, bool two)
{
    if (two) {
        Check(page, kProjectorOne, false);
    } else {
        Check(page, kTwoOrders, false);
        Check(page, kProjectorTwo, false);
    }
    Enable(page, kProjectorOne, !two);
    Enable(page, kTwoOrders, two);
    Enable(page, kProjectorTwo, two);
}

INT_PTR CALLBACK NestingPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CLOPTION_SYSTEM& o = Copy().system;
    switch (msg) {
    case WM_INITDIALOG: {
        const bool two = o.doubleNestArea != 0;
        if (!two)
            o.doubleOrder = 0;
        Check(page, two ? kTwoTables : kOneTable, true);
        Check(page, kThreeScreen, o.threeScreen != 0);
        Check(page, two ? kProjectorTwo : kProjectorOne, o.doubleProjector != 0);
        Check(page, kTwoOrders, o.doubleOrder != 0);
        Check(page, kMaterialUse, o.materialUse != 0);
        Check(page, kMaterialDefault, o.materialDefault != 0);
        Enable(page, kProjectorOne, !two);
        Enable(page, kTwoOrders, two);
        Enable(page, kProjectorTwo, two);
        Enable(page, kMaterialDefault, o.materialUse != 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kOneTable:
        case kTwoTables:
            NestingTables(page, LOWORD(wParam) == kTwoTables);
            break;
        case kMaterialUse:
            if (!Checked(page, kMaterialUse))
                Check(page, kMaterialDefault, false);
            Enable(page, kMaterialDefault, Checked(page, kMaterialUse));
            break;
        default:
            break;
        }
        if (HIWORD(wParam) == BN_CLICKED)
            Changed(page);
        return FALSE;
    case WM_NOTIFY:
        if (IsOkNotify(lParam)) {
            o.doubleNestArea = Checked(page, kTwoTables) ? 1 : 0;
            o.doubleOrder = Checked(page, kTwoOrders) ? 1 : 0;
            o.doubleProjector = Checked(page, kProjectorOne) || Checked(page, kProjectorTwo) ? 1 : 0;
            o.threeScreen = Checked(page, kThreeScreen) ? 1 : 0;
            o.materialUse = Checked(page, kMaterialUse) ? 1 : 0;
            o.materialDefault = Checked(page, kMaterialDefault) ? 1 : 0;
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
        Check(page, kCircles, c.circleEnabled != 0);
        Check(page, kTransform, c.transformDrill != 0);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == CBN_SELCHANGE)
            Changed(page);
        return FALSE;
    case WM_NOTIFY:
        if (IsOkNotify(lParam)) {
            for (int i = 0; i < 5; ++i) {
                const LRESULT sel = SendDlgItemMessageA(page, kLayerCombos[i], CB_GETCURSEL, 0, 0);
                *CutLayer(c, i) = int32_t(sel > 0 ? sel : 0);
            }
            c.circleEnabled = Checked(page, kCircles) ? 1 : 0;
            c.transformDrill = Checked(page, kTransform) ? 1 : 0;
        }
        SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    return FALSE;
}

PROPSHEETPAGEA Page(const char* templateName, const char* title, int icon, DLGPROC procedure)
{
    PROPSHEETPAGEA p{};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_USETITLE | PSP_USEICONID;
    HINSTANCE resources = g_Language.GetResourceModule();
    if (!resources || !FindResourceA(resources, templateName, MAKEINTRESOURCEA(5)))
        resources = GetModuleHandleA(nullptr);
    p.hInstance = resources;
    p.pszTemplate = templateName;
    p.pszIcon = MAKEINTRESOURCEA(icon);
    p.pszTitle = title;
    p.pfnDlgProc = procedure;
    return p;
}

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
    std::vector<PROPSHEETPAGEA> pages;
    pages.push_back(Page("IDD_DIRECTORY", "Directories", 116, DirectoryPage));
    pages.push_back(Page("IDD_NESTING", "Nesting", 151, NestingPage));
    log_debug("IMP_DXF->PropertySheet,Get property for logging");
    log_InitOptionsLog(om::kRoot, om::kProduct, "", int32_t(om::kUser));
    log_SetFlagLog(log_LoadFlagLog(), nullptr);
    log_SetFlagLog(-1, (ProgramFolder() + "SV_Man.Log").c_str());
    log_LoadPathLog();
    if (PROPSHEETPAGEA* logging = log_GetLogSheet()) {
        pages.push_back(*logging);
        log_debug("IMP_DXF->PropertySheet,added property for logging");
    }
    pages.push_back(Page("IDD_CUTPLT", "PltCut import", 161, PltCutPage));
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    h.hwndParent = parent;
    h.hInstance = GetModuleHandleA(nullptr);
    h.pszCaption = "Properties";
    h.nPages = UINT(pages.size());
    h.nStartPage = 1;  // "Nesting"
    h.ppsp = pages.data();
    const INT_PTR result = PropertySheetA(&h);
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
