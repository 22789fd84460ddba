// The device options sheet and the jobs sheet of a driver.
#include "cutting/dialogs/DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/CLS_Language.h"
#include "common/WinProc.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
// Where one of the driver's own pages is and its title.
DRV_O_PageTemplate Template(const char* templateName, const char* icon, uint16_t titleId, const char* fallback)
{
    return {DRV_O_ResourceModuleFor(templateName), templateName, DRV_O_Text(titleId, fallback), icon};
}

// A page description handed out by the preview library, copied as far as it reaches.
bool CopyPage(const void* source, PROPSHEETPAGEA& out)
{
    if (!source)
        return false;
    // Zeroed first, so fields beyond the end of a shorter source structure read as 0 and not as
    // leftover memory.
    memset(&out, 0, sizeof(out));
    // dwSize tells which PROPSHEETPAGEA layout the library was built with. Anything below the
    // first version's size is rejected; a larger one than ours is cut to our size and dwSize
    // lowered to match.
    DWORD size = static_cast<const PROPSHEETPAGEA*>(source)->dwSize;
    if (size < PROPSHEETPAGEA_V1_SIZE)
        return false;
    memcpy(&out, source, size < sizeof(out) ? size : sizeof(out));
    out.dwSize = size < sizeof(out) ? size : static_cast<DWORD>(sizeof(out));
    return true;
}

INT_PTR RunSheet(HWND owner, const char* modelName, const std::vector<sv::SheetPage>& pages)
{
    char caption[256];
    snprintf(caption, sizeof(caption), "%s - %s", DRV_O_Text(501, "Properties"), modelName);
    sv::SheetExtras extras;
    extras.module = DRV_O_ResourceModuleFor("SETCUTDLG");
    extras.icon = "DERODA";
    // PSH_NOAPPLYNOW removes the Apply button, so pages are applied by OK. Callers treat a result
    // above 0 as a reason to save.
    return sv::ShowPropertySheet(owner, caption, pages, 0, PSH_NOAPPLYNOW, extras);
}
}  // namespace

// Points the driver at vcd and loads its settings. The material path and the job file come after
// ReadSettings so that they work from the values it leaves; a job path marked as given is not set
// again.
void DRV_O_SheetPages::PrepareSheet(DRV_O_Father* d, int32_t vcd, int32_t callerUnit)
{
    d->m_vcd = vcd;
    d->m_callerUnit = callerUnit;
    d->ReadSettings(vcd);
    d->HandMaterialPath();
    if (!d->m_jobPathGiven)
        d->SetJobFile(d->m_jobPath);
}

int DRV_O_SheetPages::ShowOptionsSheet(DRV_O_Father* d, HWND owner, int32_t vcd, int32_t callerUnit, int modelChanged)
{
    // An existing channel means the driver is already in use, and this function must not replace
    // or delete it. The 0 tells the caller that no sheet was shown.
    if (d->m_output)
        return 0;
    d->m_editCurrentJob = 0;
    // Remembered before PrepareSheet overwrites it, for the way back at the end.
    const int32_t kept = d->m_vcd;
    PrepareSheet(d, vcd, callerUnit);
    if (modelChanged) {
        // The new model's defaults go in after PrepareSheet, so the settings read there do not
        // come on top of them.
        d->m_scaling = static_cast<float>(d->GetDefaultScale());
        d->m_unit = d->GetDefaultUnit();
        d->m_fontGenerator = d->GetDefaultFontGenerator();
        d->m_plotSystem = d->GetDefaultPlotSystem();
    }
    d->m_output = new (std::nothrow) DRV_O_Output(d->m_company.c_str(), d->m_product.c_str(), vcd, d->m_workMode);
    if (!d->m_output)
        return 0;
    d->m_output->Setup(owner, vcd, d->UsesExternalDll(), d->GetExternalDllName());
    if (modelChanged)
        d->m_output->ClearExternalDirectory();

    // This record, the page objects and the preview copies below are locals on purpose: the sheet
    // uses them by address until RunSheet returns.
    DRV_O_MaterialPageRec material{d, nullptr, 0};
    auto general = DRV_O_NewGeneralPage(Template("SETCUTDLG", "JOB", 523, "General"), d);
    auto connection = DRV_O_NewConnectionPage(Template("OUTCUTG", "NUZ", 500, "Connection"), d->m_output);
    auto comm = DRV_O_NewCommSettingsPage(Template("COMMOPTIONSBOX", "CONNECT", 522, "COM Settings"), d->m_output);
    auto materials = DRV_O_NewMaterialPage(Template("EDITMATERIAL", "MATROS", 820, "Material Table"), &material);
    auto paths = DRV_O_NewPathsPage(Template("PATHFILE", "PATH", 525, "Paths"), d);
    std::vector<sv::SheetPage> pages{*general, *connection, *comm};
    // The preview's own pages keep their titles.
    PROPSHEETPAGEA preview{}, previewColours{};
    // The preview pages are optional; one that is absent or too short is left out and the rest of
    // the sheet still opens.
    if (d->m_output->HasPreviewLibrary()) {
        if (CopyPage(d->m_output->GetPreviewPage(), preview))
            pages.push_back(&preview);
        if (CopyPage(d->m_output->GetPreviewColorPage(), previewColours))
            pages.push_back(&previewColours);
    }
    pages.push_back(*materials);
    pages.push_back(*paths);
    INT_PTR r = RunSheet(owner, d->GetName(), pages);
    // OK has already run each opened page's OnApply, so driver and channel hold the new values.
    // They are saved under vcd before the driver goes back to its former one.
    if (r > 0) {
        d->WriteSettings(vcd);
        d->m_output->WriteSettings(vcd);
    }
    // Deleted only after the sheet has closed, since the Connection and COM Settings pages point
    // to it. The nullptr lets the next call pass the check at the top.
    delete d->m_output;
    d->m_output = nullptr;
    d->m_vcd = kept;
    d->ReadSettings(kept);
    return 1;
}

// The smaller sheet: it needs no output channel, so it has just the General and Material Table
// pages and saves only the driver's settings. The refusal while a channel exists and the return to
// the former m_vcd work as in ShowOptionsSheet.
int DRV_O_SheetPages::ShowJobsSheet(DRV_O_Father* d, HWND owner, int32_t vcd, int32_t callerUnit, int editCurrentJob)
{
    if (d->m_output)
        return 0;
    d->m_editCurrentJob = editCurrentJob;
    const int32_t kept = d->m_vcd;
    PrepareSheet(d, vcd, callerUnit);
    DRV_O_MaterialPageRec material{d, nullptr, 0};
    auto general = DRV_O_NewGeneralPage(Template("SETCUTDLG", "JOB", 523, "General"), d);
    auto materials = DRV_O_NewMaterialPage(Template("EDITMATERIAL", "MATROS", 820, "Material Table"), &material);
    const std::vector<sv::SheetPage> pages{*general, *materials};
    INT_PTR r = RunSheet(owner, d->GetName(), pages);
    if (r > 0)
        d->WriteSettings(vcd);
    // Reset so that the edit mode lasts only for this sheet.
    d->m_editCurrentJob = 0;
    d->m_vcd = kept;
    d->ReadSettings(kept);
    return 1;
}
