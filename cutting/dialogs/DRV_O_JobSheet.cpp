// The job property sheet of one job record.
#include "DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

int DRV_O_Father::ShowJobSheet(WORD penTemplate, DRV_O_JobSheetRec* record, HWND owner)
{
    if (!record || !record->JobRecord)
        return 0;
    const std::string general = DRV_O_Text(1291, "General setup");
    const std::string pen = DRV_O_Text(1292, "Pen setup");
    const std::string caption = DRV_O_Text(1290, "Job Properties");
    PROPSHEETPAGEA pages[2];
    memset(pages, 0, sizeof(pages));
    const LPCSTR templates[2] = {"SETJOBDLG", MAKEINTRESOURCEA(penTemplate)};
    const LPCSTR icons[2] = {"JOB", "PEN"};
    const char* titles[2] = {general.c_str(), pen.c_str()};
    const DLGPROC procs[2] = {&GeneralSetupPageProc, &PenSetupPageProc};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEA);
        pages[i].dwFlags = PSP_USETITLE | PSP_USEICONID;
        pages[i].hInstance = DRV_O_ResourceModuleFor(templates[i]);
        pages[i].pszTemplate = templates[i];
        pages[i].pszIcon = icons[i];
        pages[i].pszTitle = titles[i];
        pages[i].pfnDlgProc = procs[i];
        pages[i].lParam = reinterpret_cast<LPARAM>(record);
    }
    PROPSHEETHEADERA h;
    memset(&h, 0, sizeof(h));
    h.dwSize = sizeof(h);
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USEICONID;
    h.hwndParent = owner;
    h.hInstance = DRV_O_ResourceModuleFor("SETJOBDLG");
    h.pszIcon = "DERODA";
    h.pszCaption = caption.c_str();
    h.nPages = 2;
    h.ppsp = pages;
    return static_cast<int>(PropertySheetA(&h));
}

void DRV_O_Father::FillJobSheet(DRV_O_JobSheetRec* record, DRV_O_JobRec* job)
{
    memset(record, 0, sizeof(*record));
    record->JobRecord = job;
    record->UserColors = m_userColors;
    record->AreaX = GetAreaX();
    record->AreaY = GetAreaY();
    record->CallerUnit = m_callerUnit;
    record->PageMode = GetJobPageMode();
    record->HwJob = job->HardwareJob;
    record->MaxTools = static_cast<uint8_t>(GetMaxTools());
    record->LineTypeSupport = m_lineTypeSupport;
    record->ZAxis = HasZAxis() ? static_cast<int32_t>(m_zAxisFlag) : -1;
}
