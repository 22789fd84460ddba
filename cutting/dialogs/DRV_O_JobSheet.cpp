// The job property sheet of one job record.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

// Runs the two-page sheet of one job and prepares the record its pages work on. FillJobSheet goes
// first: it clears the record, points it at the caller's job and adds the device's limits and
// modes. ShowJobSheet then gives that same record to both pages, so they share one job, and
// returns the sheet's result, or 0 when there is no record or job.
int DRV_O_SheetPages::ShowJobSheet(WORD penTemplate, DRV_O_JobSheetRec* record, HWND owner)
{
    if (!record || !record->JobRecord)
        return 0;
    const std::string general = DRV_O_Text(1291, "General setup");
    const std::string pen = DRV_O_Text(1292, "Pen setup");
    const std::string caption = DRV_O_Text(1290, "Job Properties");
    const std::unique_ptr<sv::PropertyPage> generalPage =
        DRV_O_NewGeneralSetupPage({DRV_O_ResourceModuleFor("SETJOBDLG"), "SETJOBDLG", general.c_str(), "JOB"}, record);
    const LPCSTR penName = MAKEINTRESOURCEA(penTemplate);
    const std::unique_ptr<sv::PropertyPage> penPage =
        DRV_O_NewPenPage({DRV_O_ResourceModuleFor(penName), penName, pen.c_str(), "PEN"}, record);
    sv::SheetExtras extras;
    extras.module = DRV_O_ResourceModuleFor("SETJOBDLG");
    extras.icon = "DERODA";
    return static_cast<int>(sv::ShowPropertySheet(owner, caption.c_str(), {*generalPage, *penPage}, 0, PSH_NOAPPLYNOW,
                                                  extras));
}

void DRV_O_SheetPages::FillJobSheet(DRV_O_Father* d, DRV_O_JobSheetRec* record, DRV_O_JobRec* job)
{
    // Clearing must come first, or it would wipe the fields set below.
    memset(record, 0, sizeof(*record));
    record->JobRecord = job;
    record->UserColors = d->m_userColors;
    record->AreaX = d->GetAreaX();
    record->AreaY = d->GetAreaY();
    record->CallerUnit = d->m_callerUnit;
    record->PageMode = d->GetJobPageMode();
    record->HwJob = job->HardwareJob;
    record->MaxTools = static_cast<uint8_t>(d->GetMaxTools());
    record->LineTypeSupport = d->m_lineTypeSupport;
    // -1 tells the pages that the device has no Z axis.
    record->ZAxis = d->HasZAxis() ? static_cast<int32_t>(d->m_zAxisFlag) : -1;
}
