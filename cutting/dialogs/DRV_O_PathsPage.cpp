// The "Paths" page: the job file and the cutter material table of the device.
#include "DRV_O_Dialogs.h"

#include "cutting/api/DRV_O_Factory.h"
#include "cutting/driver/DRV_O_Father.h"

#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
enum { ID_JOBS = 1038, ID_JOBS_BROWSE = 1015, ID_MATERIALS = 1020, ID_MATERIALS_BROWSE = 1017 };
const DWORD HELP_IDS[] = {ID_JOBS, 41, ID_MATERIALS, 42, ID_JOBS_BROWSE, 43, ID_MATERIALS_BROWSE, 43, 0, 0};

void Changed(HWND page)
{
    sv::ProcedurePage::Of(page)->Changed();
}

void BrowseInto(HWND page, int edit, uint16_t filterId, const char* fallback)
{
    std::string filter = DRV_O_FileFilter(filterId, fallback);
    char current[MAX_PATH] = "";
    GetDlgItemTextA(page, edit, current, sizeof(current));
    std::string path = current;
    size_t slash = path.find_last_of("\\/");
    std::string folder = path.empty() ? "c:\\" : slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    char file[MAX_PATH];
    snprintf(file, sizeof(file), "%s", slash == std::string::npos ? path.c_str() : path.substr(slash + 1).c_str());
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = page;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn))
        return;
    SetDlgItemTextA(page, edit, file);
    Changed(page);
}

INT_PTR PathsMessage(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    DRV_O_Father* driver = reinterpret_cast<DRV_O_Father*>(sv::ProcedurePage::ParamOf(page));
    switch (message) {
    case WM_INITDIALOG: {
        driver = reinterpret_cast<DRV_O_Father*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
        SendDlgItemMessageA(page, ID_JOBS, EM_LIMITTEXT, 260, 0);
        SendDlgItemMessageA(page, ID_MATERIALS, EM_LIMITTEXT, 260, 0);
        SetDlgItemTextA(page, ID_JOBS, driver->GetJobFilePath());
        SetDlgItemTextA(page, ID_MATERIALS, driver->GetMaterialFilePath());
        const BOOL jobs = !driver->IsJobPathGiven();
        const BOOL materials = !driver->IsMaterialPathGiven();
        EnableWindow(GetDlgItem(page, ID_JOBS), jobs);
        EnableWindow(GetDlgItem(page, ID_JOBS_BROWSE), jobs);
        EnableWindow(GetDlgItem(page, ID_MATERIALS), materials);
        EnableWindow(GetDlgItem(page, ID_MATERIALS_BROWSE), materials);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_JOBS:
        case ID_MATERIALS:
            if (HIWORD(wParam) == EN_CHANGE)
                Changed(page);
            return TRUE;
        case ID_JOBS_BROWSE:
            BrowseInto(page, ID_JOBS, 19510, "Jobs files  (*.BIN)|*.bin|All files (*.*)|*.*||");
            return TRUE;
        case ID_MATERIALS_BROWSE:
            BrowseInto(page, ID_MATERIALS, 19511, "Material tables  (*.TAB)|*.tab|All files (*.*)|*.*||");
            return TRUE;
        default:
            return FALSE;
        }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (n->code == PSN_APPLY && driver) {
            char jobs[260], materials[260];
            GetDlgItemTextA(page, ID_JOBS, jobs, sizeof(jobs));
            GetDlgItemTextA(page, ID_MATERIALS, materials, sizeof(materials));
            driver->SetFilePaths(jobs, materials);
            SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        if (n->code == PSN_KILLACTIVE) {
            SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return DRV_O_DialogHelp(message, wParam, lParam, HELP_IDS) ? TRUE : FALSE;
    }
}

}  // namespace

INT_PTR CALLBACK PathsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PathsMessage(page, message, wParam, lParam);
}
