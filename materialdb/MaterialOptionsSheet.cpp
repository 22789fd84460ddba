// The property sheet "Material Database options": directory (shown only), miscellaneous
// settings and the custom column headers. Pages work on the options object and store on
// Apply, each page only its own values.
#include "HidebookIds.h"
#include "HidebookModule.h"
#include "MaterialOptions.h"

#include "common/MTH_Units.h"
#include "common/WinProc.h"

#include <commctrl.h>
#include <prsht.h>
#include <cstring>
#include <string>

namespace {

CLOPTION_SYSTEM* OptionsOf(HWND page)
{
    return reinterpret_cast<CLOPTION_SYSTEM*>(GetWindowLongPtrA(page, DWLP_USER));
}

// At WM_INITDIALOG of a page: the options object its PROPSHEETPAGE carries, kept with the page.
CLOPTION_SYSTEM* BindPage(HWND page, LPARAM lParam)
{
    CLOPTION_SYSTEM* o =
        reinterpret_cast<CLOPTION_SYSTEM*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    SetWindowLongPtrA(page, DWLP_USER, LONG_PTR(o));
    return o;
}

bool IsApply(LPARAM lParam)
{
    return reinterpret_cast<NMHDR*>(lParam)->code == UINT(PSN_APPLY);
}

// A page stores on Apply only what it changed since its last store (the sheet tells every
// page of an Apply).
const char kChanged[] = "SvPageChanged";
void MarkChanged(HWND page)
{
    SetPropA(page, kChanged, HANDLE(1));
    PropSheet_Changed(GetParent(page), page);
}
bool TakeChanged(HWND page)
{
    return RemovePropA(page, kChanged) != nullptr;
}

INT_PTR CALLBACK PathsPage(HWND page, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        CLOPTION_SYSTEM* o = BindPage(page, lParam);
        SetDlgItemTextA(page, IDC_MATERIAL_DIR, o->materialDirectory);
        SetDlgItemTextA(page, IDC_GROUP_DBF, o->nameGroupDbf);
        SetDlgItemTextA(page, IDC_MATERIAL_DBF, o->nameMaterialDbf);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK MiscPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        CLOPTION_SYSTEM* o = BindPage(page, lParam);
        HWND units = GetDlgItem(page, IDC_UNIT_SYSTEM);
        SendMessageA(units, CB_ADDSTRING, 0, LPARAM(HidebookText(IDS_IMPERIAL).c_str()));
        SendMessageA(units, CB_ADDSTRING, 0, LPARAM(HidebookText(IDS_METRIC).c_str()));
        SendMessageA(units, CB_SETCURSEL, WPARAM(o->unitSystem == 1 ? 1 : 0), 0);
        HWND area = GetDlgItem(page, IDC_AREA_UNIT);
        for (int u = 0; u <= 6; ++u)
            SendMessageA(area, CB_ADDSTRING, 0,
                         LPARAM(MTH_Units2::GetName(static_cast<MTH_Units2::UNITS>(u))));
        SendMessageA(area, CB_SETCURSEL, WPARAM(o->areaUnit >= 0 && o->areaUnit <= 6 ? o->areaUnit : 4), 0);
        CheckDlgButton(page, IDC_CUSTOM_NAMES, o->useCustomerColumnNames ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, IDC_TYPES_SUBCLASS, o->useTypesAsSubclass ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    case WM_DESTROY:
        RemovePropA(page, kChanged);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (((id == IDC_UNIT_SYSTEM || id == IDC_AREA_UNIT) && code == CBN_SELCHANGE) ||
            ((id == IDC_CUSTOM_NAMES || id == IDC_TYPES_SUBCLASS) && code == BN_CLICKED))
            MarkChanged(page);
        return FALSE;
    }
    case WM_NOTIFY:
        if (IsApply(lParam)) {
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            if (!TakeChanged(page))
                return TRUE;
            CLOPTION_SYSTEM* o = OptionsOf(page);
            o->unitSystem = int(SendDlgItemMessageA(page, IDC_UNIT_SYSTEM, CB_GETCURSEL, 0, 0)) == 1 ? 1 : 0;
            const int area = int(SendDlgItemMessageA(page, IDC_AREA_UNIT, CB_GETCURSEL, 0, 0));
            if (area >= 0)
                o->areaUnit = area;
            o->useCustomerColumnNames = IsDlgButtonChecked(page, IDC_CUSTOM_NAMES) == BST_CHECKED;
            o->useTypesAsSubclass = IsDlgButtonChecked(page, IDC_TYPES_SUBCLASS) == BST_CHECKED;
            o->Save(nullptr);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

const int kColumnEdits[6] = {IDC_COLNAME_NAME, IDC_COLNAME_CODE, IDC_COLNAME_TYPE,
                             IDC_COLNAME_COLOR, IDC_COLNAME_JOB, IDC_COLNAME_NOTE};

INT_PTR CALLBACK ColumnsPage(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        CLOPTION_SYSTEM* o = BindPage(page, lParam);
        for (int i = 0; i < 6; ++i) {
            SendDlgItemMessageA(page, kColumnEdits[i], EM_LIMITTEXT, 62, 0);
            SetDlgItemTextA(page, kColumnEdits[i], o->columnName[i]);
        }
        SetPropA(page, "SvPageReady", HANDLE(1));
        return TRUE;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE && GetPropA(page, "SvPageReady"))
            MarkChanged(page);
        return FALSE;
    case WM_DESTROY:
        RemovePropA(page, "SvPageReady");
        RemovePropA(page, kChanged);
        return FALSE;
    case WM_NOTIFY:
        if (IsApply(lParam)) {
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            if (!TakeChanged(page))
                return TRUE;
            CLOPTION_SYSTEM* o = OptionsOf(page);
            for (int i = 0; i < 6; ++i)
                GetDlgItemTextA(page, kColumnEdits[i], o->columnName[i], 63);
            o->SaveColumnNames();
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int CALLBACK CentreSheet(HWND sheet, UINT msg, LPARAM)
{
    if (msg == PSCB_INITIALIZED) {
        HWND owner = GetWindow(sheet, GW_OWNER);
        RECT o, s;
        if (owner && GetWindowRect(owner, &o) && GetWindowRect(sheet, &s)) {
            const int w = s.right - s.left, h = s.bottom - s.top;
            SetWindowPos(sheet, nullptr, o.left + ((o.right - o.left) - w) / 2,
                         o.top + ((o.bottom - o.top) - h) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    return 0;
}

}  // namespace

INT_PTR ShowOptions(HWND owner, CLOPTION_SYSTEM* options)
{
    if (!options)
        return -1;
    HINSTANCE module = HidebookModule();
    const std::string titles[3] = {HidebookText(IDS_PAGE_PATHS), HidebookText(IDS_PAGE_OPTIONS),
                                   HidebookText(IDS_PAGE_COLUMNS)};
    const char* templates[3] = {"PATHS", "OPTIONS", "COLUMNMATERIALNAME"};
    DLGPROC procs[3] = {sv::GuardedDlgProc<PathsPage>, sv::GuardedDlgProc<MiscPage>,
                        sv::GuardedDlgProc<ColumnsPage>};
    PROPSHEETPAGEA pages[3] = {};
    for (int i = 0; i < 3; ++i) {
        pages[i].dwSize = sizeof pages[i];
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = module;
        pages[i].pszTemplate = templates[i];
        pages[i].pfnDlgProc = procs[i];
        pages[i].pszTitle = titles[i].c_str();
        pages[i].lParam = LPARAM(options);
    }
    const std::string caption = HidebookText(IDS_OPTIONS_TITLE);
    PROPSHEETHEADERA h = {};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    h.hwndParent = owner;
    h.hInstance = module;
    h.pszCaption = caption.c_str();
    h.nPages = 3;
    h.nStartPage = 1;
    h.ppsp = pages;
    h.pfnCallback = CentreSheet;
    return PropertySheetA(&h);
}
