// The "Paths" page: the job file and the cutter material table of the device.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The values have to match the controls of the "PATHFILE" template.
enum { ID_JOBS = 1038, ID_JOBS_BROWSE = 1015, ID_MATERIALS = 1020, ID_MATERIALS_BROWSE = 1017 };
// Pairs of control id and help id, closed by a pair of zeros; both Browse buttons share help id
// 43.
const DWORD HELP_IDS[] = {ID_JOBS, 41, ID_MATERIALS, 42, ID_JOBS_BROWSE, 43, ID_MATERIALS_BROWSE, 43, 0, 0};

// Fills the edit from the open dialog; true when a file was chosen.
bool BrowseInto(HWND page, int edit, uint16_t filterId, const char* fallback)
{
    std::string filter = DRV_O_FileFilter(filterId, fallback);
    char current[MAX_PATH] = "";
    GetDlgItemTextA(page, edit, current, sizeof(current));
    std::string path = current;
    size_t slash = path.find_last_of("\\/");
    // Three cases: an empty edit starts in the root of drive C, a bare file name gives an empty
    // folder, and a path gives its folder with the trailing separator. The empty folder is passed
    // on as nullptr, leaving the start folder to the dialog.
    std::string folder = path.empty() ? "c:\\" : slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    char file[MAX_PATH];
    // Only the name part is proposed, as the folder travels separately in lpstrInitialDir.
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
    // On Cancel or failure the edit keeps its text, and the caller does not mark the page as
    // changed.
    if (!GetOpenFileNameA(&ofn))
        return false;
    SetDlgItemTextA(page, edit, file);
    return true;
}

// The edits are the working copy: the driver's paths are read once in OnInit and written back
// together in OnApply, so leaving the sheet with Cancel does not touch them.
class PathsPage : public DRV_O_Page {
public:
    PathsPage(const DRV_O_PageTemplate& t, DRV_O_Father* driver) : DRV_O_Page(t, HELP_IDS), m_driver(driver) {}

protected:
    BOOL OnInit() override
    {
        const HWND page = m_hDlg;
        DRV_O_Father* driver = m_driver;
        // EM_LIMITTEXT restricts what the user types, not text set by SetDlgItemTextA.
        SendDlgItemMessageA(page, ID_JOBS, EM_LIMITTEXT, 260, 0);
        SendDlgItemMessageA(page, ID_MATERIALS, EM_LIMITTEXT, 260, 0);
        SetDlgItemTextA(page, ID_JOBS, driver->GetJobFilePath());
        SetDlgItemTextA(page, ID_MATERIALS, driver->GetMaterialFilePath());
        // A path the driver reports as given is shown but cannot be edited or browsed; the two
        // paths are locked independently.
        const BOOL jobs = !driver->IsJobPathGiven();
        const BOOL materials = !driver->IsMaterialPathGiven();
        EnableWindow(GetDlgItem(page, ID_JOBS), jobs);
        EnableWindow(GetDlgItem(page, ID_JOBS_BROWSE), jobs);
        EnableWindow(GetDlgItem(page, ID_MATERIALS), materials);
        EnableWindow(GetDlgItem(page, ID_MATERIALS_BROWSE), materials);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        switch (id) {
        case ID_JOBS:
        case ID_MATERIALS:
            // Other notifications from the edits, such as focus changes, are taken as handled
            // without marking the page.
            if (code == EN_CHANGE)
                Changed();
            return TRUE;
        case ID_JOBS_BROWSE:
            if (BrowseInto(m_hDlg, ID_JOBS, 19510, "Jobs files  (*.BIN)|*.bin|All files (*.*)|*.*||"))
                Changed();
            return TRUE;
        case ID_MATERIALS_BROWSE:
            if (BrowseInto(m_hDlg, ID_MATERIALS, 19511, "Material tables  (*.TAB)|*.tab|All files (*.*)|*.*||"))
                Changed();
            return TRUE;
        default:
            return FALSE;
        }
    }

    LONG_PTR OnApply() override
    {
        if (m_driver) {
            char jobs[260], materials[260];
            GetDlgItemTextA(m_hDlg, ID_JOBS, jobs, sizeof(jobs));
            GetDlgItemTextA(m_hDlg, ID_MATERIALS, materials, sizeof(materials));
            // Both texts are passed, including that of a disabled edit, which still holds the
            // driver's own path from OnInit.
            m_driver->SetFilePaths(jobs, materials);
        }
        return PSNRET_NOERROR;
    }

private:
    // Borrowed; the driver has to outlive the page.
    DRV_O_Father* m_driver;
};

}  // namespace

std::unique_ptr<sv::PropertyPage> DRV_O_NewPathsPage(const DRV_O_PageTemplate& t, DRV_O_Father* driver)
{
    return std::unique_ptr<sv::PropertyPage>(new PathsPage(t, driver));
}
