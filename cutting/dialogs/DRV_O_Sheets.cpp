// The device options sheet and the jobs sheet of a driver.
#include "DRV_O_Dialogs.h"

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/CLS_Language.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {
PROPSHEETPAGEA Page(const char* templateName, const char* icon, uint16_t titleId, const char* fallback,
                    DLGPROC procedure, LPARAM parameter, std::vector<std::string>& titles)
{
    PROPSHEETPAGEA p;
    memset(&p, 0, sizeof(p));
    p.dwSize = sizeof(p);
    p.dwFlags = PSP_USETITLE | PSP_USEICONID;
    p.hInstance = DRV_O_ResourceModuleFor(templateName);
    p.pszTemplate = templateName;
    p.pszIcon = icon;
    titles.push_back(DRV_O_Text(titleId, fallback));
    p.pszTitle = nullptr;  // set when the page array is complete (the titles must not move)
    p.pfnDlgProc = procedure;
    p.lParam = parameter;
    return p;
}

// A page description handed out by the preview library, copied as far as it reaches.
bool CopyPage(const void* source, PROPSHEETPAGEA& out)
{
    if (!source)
        return false;
    memset(&out, 0, sizeof(out));
    DWORD size = static_cast<const PROPSHEETPAGEA*>(source)->dwSize;
    if (size < PROPSHEETPAGEA_V1_SIZE)
        return false;
    memcpy(&out, source, size < sizeof(out) ? size : sizeof(out));
    out.dwSize = size < sizeof(out) ? size : static_cast<DWORD>(sizeof(out));
    return true;
}

INT_PTR RunSheet(HWND owner, const char* modelName, std::vector<PROPSHEETPAGEA>& pages)
{
    char caption[256];
    snprintf(caption, sizeof(caption), "%s - %s", DRV_O_Text(501, "Properties"), modelName);
    PROPSHEETHEADERA h;
    memset(&h, 0, sizeof(h));
    h.dwSize = sizeof(h);
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USEICONID;
    h.hwndParent = owner;
    h.hInstance = DRV_O_ResourceModuleFor("SETCUTDLG");
    h.pszIcon = "DERODA";
    h.pszCaption = caption;
    h.nPages = static_cast<UINT>(pages.size());
    h.nStartPage = 0;
    h.ppsp = pages.data();
    return PropertySheetA(&h);
}
}  // namespace

void DRV_O_Father::PrepareSheet(int32_t vcd, int32_t callerUnit)
{
    m_vcd = vcd;
    m_callerUnit = callerUnit;
    ReadSettings(vcd);
    HandMaterialPath();
    if (!m_jobPathGiven)
        SetJobFile(m_jobPath);
}

int DRV_O_Father::ShowOptionsSheet(HWND owner, int32_t vcd, int32_t callerUnit, int modelChanged)
{
    if (m_output)
        return 0;
    m_editCurrentJob = 0;
    const int32_t kept = m_vcd;
    PrepareSheet(vcd, callerUnit);
    if (modelChanged) {
        m_scaling = static_cast<float>(GetDefaultScale());
        m_unit = GetDefaultUnit();
        m_fontGenerator = GetDefaultFontGenerator();
        m_plotSystem = GetDefaultPlotSystem();
    }
    m_output = new (std::nothrow) DRV_O_Output(m_company.c_str(), m_product.c_str(), vcd, m_workMode);
    if (!m_output)
        return 0;
    m_output->Setup(owner, vcd, UsesExternalDll(), GetExternalDllName());
    if (modelChanged)
        m_output->ClearExternalDirectory();

    std::vector<std::string> titles;
    titles.reserve(8);
    std::vector<PROPSHEETPAGEA> pages;
    const LPARAM self = reinterpret_cast<LPARAM>(this);
    const LPARAM channel = reinterpret_cast<LPARAM>(m_output);
    pages.push_back(Page("SETCUTDLG", "JOB", 523, "General", &GeneralPageProc, self, titles));
    pages.push_back(Page("OUTCUTG", "NUZ", 500, "Connection", &ConnectionPageProc, channel, titles));
    pages.push_back(Page("COMMOPTIONSBOX", "CONNECT", 522, "COM Settings", &CommSettingsPageProc, channel, titles));
    if (m_output->HasPreviewLibrary()) {
        PROPSHEETPAGEA p;
        if (CopyPage(m_output->GetPreviewPage(), p))
            pages.push_back(p);
        if (CopyPage(m_output->GetPreviewColorPage(), p))
            pages.push_back(p);
    }
    pages.push_back(Page("EDITMATERIAL", "MATROS", 820, "Material Table", &MaterialPageProc, self, titles));
    pages.push_back(Page("PATHFILE", "PATH", 525, "Paths", &PathsPageProc, self, titles));
    // The preview's own pages keep their titles; ours take theirs in order.
    size_t t = 0;
    for (PROPSHEETPAGEA& p : pages)
        if (p.pfnDlgProc == &GeneralPageProc || p.pfnDlgProc == &ConnectionPageProc ||
            p.pfnDlgProc == &CommSettingsPageProc || p.pfnDlgProc == &MaterialPageProc || p.pfnDlgProc == &PathsPageProc)
            p.pszTitle = titles[t++].c_str();
    INT_PTR r = RunSheet(owner, GetName(), pages);
    if (r > 0) {
        WriteSettings(vcd);
        m_output->WriteSettings(vcd);
    }
    delete m_output;
    m_output = nullptr;
    m_vcd = kept;
    ReadSettings(kept);
    return 1;
}

int DRV_O_Father::ShowJobsSheet(HWND owner, int32_t vcd, int32_t callerUnit, int editCurrentJob)
{
    if (m_output)
        return 0;
    m_editCurrentJob = editCurrentJob;
    const int32_t kept = m_vcd;
    PrepareSheet(vcd, callerUnit);
    std::vector<std::string> titles;
    titles.reserve(4);
    std::vector<PROPSHEETPAGEA> pages;
    const LPARAM self = reinterpret_cast<LPARAM>(this);
    pages.push_back(Page("SETCUTDLG", "JOB", 523, "General", &GeneralPageProc, self, titles));
    pages.push_back(Page("EDITMATERIAL", "MATROS", 820, "Material Table", &MaterialPageProc, self, titles));
    pages[0].pszTitle = titles[0].c_str();
    pages[1].pszTitle = titles[1].c_str();
    INT_PTR r = RunSheet(owner, GetName(), pages);
    if (r > 0)
        WriteSettings(vcd);
    m_editCurrentJob = 0;
    m_vcd = kept;
    ReadSettings(kept);
    return 1;
}
