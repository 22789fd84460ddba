#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/window/DGT_SheetPages.h"
#include "digitizing/window/DGT_Devices.h"
#include "digitizing/window/DGT_Restricted.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace {

int g_lastPage = dgt::PageMisc;

// The pages of the full sheet in their order; the log settings follow them.
struct PageDef
{
    int code;
    const char* templateName;
    const char* icon;
    uint16_t title;
    const char* fallback;
    std::unique_ptr<sv::PropertyPage> (*make)(const dgt::PageTemplate& t);
    bool languageTemplate;  // the template comes from the language resources
};

const PageDef Pages[] = {
    {dgt::PageMisc, "MISC", "PROPERTY", IDS_OPT_MISC, "Miscellaneous", dgt::MakeMiscPage, false},
    {dgt::PageView, "VIEW", "VIEW", IDS_OPT_VIEW, "View", dgt::MakeViewPage, false},
    {dgt::PageColors, "COLORS", "COLOR", IDS_OPT_COLORS, "Colors", dgt::MakeColorsPage, false},
    {dgt::PageDevices, dgt::DeviceOptionsTemplate, "DEVICE", IDS_OPT_DEVICES, "Devices", dgt::MakeDevicesPage, true},
    {dgt::PageSystem, "SYSTEM", "SYSTEM", IDS_OPT_SYSTEM, "System", dgt::MakeSystemPage, true},
    {dgt::PageCalibration, "CALIOPTIONS", "CALIBRATE", IDS_OPT_CALIBRATION, "Calibration", dgt::MakeCalibPage, true},
};

// The module whose resources hold the page's template: the language resources (the library
// itself when they lack it) or the library; null when neither has it, so that the page is left
// out and the start page is found among the pages shown.
HINSTANCE TemplateModule(const PageDef& d)
{
    const HINSTANCE station = HN_ModuleInstance();
    if (d.languageTemplate) {
        const HINSTANCE language = g_Language.GetResourceModule();
        if (language && FindResourceA(language, d.templateName, MAKEINTRESOURCEA(5)))
            return language;
    }
    return FindResourceA(station, d.templateName, MAKEINTRESOURCEA(5)) ? station : nullptr;
}

// The log settings of the station, its log file beside the running program by default.
const PROPSHEETPAGEA* LogPage()
{
    log_InitOptionsLog("Ombrel", "Sarvel\\Digit", "Digitize", 1);
    log_SetFlagLog(log_LoadFlagLog(), nullptr);
    log_SetFlagLog(-1, (GetProgramFolder() + "HndDgt.Log").c_str());
    log_LoadPathLog();
    return log_GetLogSheet();
}

}  // namespace

namespace dgt {

int OptionsLastPage()
{
    return g_lastPage;
}

void SetOptionsLastPage(int code)
{
    g_lastPage = code;
}

DGT_Session* SheetSession()
{
    return g_DgtSessions.GetActive();
}

}  // namespace dgt

int ShowDigitOptions(HWND parent, int startPage)
{
    DGT_Session* s = dgt::SheetSession();
    if (!s || !s->options) {
        log_debug("Digit->ShowDigitOptions, no active session");
        return -1;
    }
    const int start = startPage < 0 ? g_lastPage : startPage;
    const bool restricted = g_DgtRestricted != 0;
    std::vector<std::unique_ptr<sv::PropertyPage>> objects;
    std::vector<sv::SheetPage> pages;
    UINT startIndex = 0;
    for (const PageDef& d : Pages) {
        if (restricted && d.code != dgt::PageSystem)
            continue;
        const HINSTANCE module = TemplateModule(d);
        if (!module) {
            log_debug("Digit->ShowDigitOptions, no template %s", d.templateName);
            continue;
        }
        const std::string title = LangText(d.title, d.fallback);
        if (d.code == start)
            startIndex = UINT(pages.size());
        objects.push_back(d.make({module, d.templateName, title.c_str(), d.icon}));
        pages.push_back(*objects.back());
    }
    if (!restricted)
        if (const PROPSHEETPAGEA* log = LogPage())
            pages.push_back(log);
    if (pages.empty())
        return -1;
    HN_OptionsBaseUnit() = s->options->BaseUnit;
    const std::string caption = LangText(IDS_OPT_CAPTION, "Digitize options");
    sv::SheetExtras extras;
    extras.module = HN_ModuleInstance();
    extras.icon = "PROPERTY";
    extras.callback = sv::OnScreenSheetCallback;
    const INT_PTR r = sv::ShowPropertySheet(parent, caption.c_str(), pages, startIndex, 0, extras);
    return r < 0 ? -1 : int(r);
}
