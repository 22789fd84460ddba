/*
 * Builds the nesting options property sheet from a table of pages and gives those pages their
 * shared helpers. ShowNestOptions takes the active session, filters the table, makes the page
 * objects and hands them to the sheet with the page to open first. While the sheet is up, lengths
 * pass between mils and the current base unit through one shared variable, and applying a page
 * stores its fields into the options of the session active at that moment. The last page shown is
 * kept as a page id between openings, so a call with a negative first page returns to it.
 */
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/CLS_File.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/ModulePath.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Holds a PageDef id, not a position in the sheet; -1 matches no page, so the sheet then opens on
// its first one.
int g_lastPage = -1;
// Shared by the length helpers and by the pages that get its address; ShowNestOptions reloads it
// from the session's options at each opening.
int g_baseUnit = MTH_Units::MM;

// Chooses the LPARAM given to a page's maker: 0 for None, the address of g_baseUnit for BaseUnit.
enum class Param { None, BaseUnit };

// The pages of the sheet in the order they are added; id -1 is the runtime's logging page.
struct PageDef
{
    // Callers name the first page by this id, so rows can be reordered without changing them.
    int id;
    // Null marks the logging row, which has no maker and is taken from LogPage instead.
    const char* templateName;
    const char* icon;
    uint16_t title;
    const char* fallback;
    bool always;  // also while the station's options are restricted
    Param param;
    HN_PageMaker make;
    bool records;  // the page records itself as the page shown last (the others do it themselves)
};

// Row order is tab order. With restricted options the rows marked always remain, so System,
// Nestomat, Park tools and Labeling become positions 0 to 3.
const PageDef Pages[] = {
    {0, "MISC", "MISC", 1201, "Miscellaneous", false, Param::None, HN_MakeMiscPage, false},
    {3, "BUMP", "BUMP", 1202, "Bump", false, Param::None, HN_MakeBumpPage, false},
    {2, "VIEW", "VIEW", 1203, "View", false, Param::None, HN_MakeViewPage, false},
    {4, "COLORS", "COLOR", 1204, "Colors", false, Param::None, HN_MakeColorsPage, false},
    {5, "PLOTOPT", "PROPDIR", 2105, "Cutting", false, Param::None, HN_MakeCuttingPage, false},
    {6, "PLOTOPTDEVICE", "DEVICE", 2104, "Devices", false, Param::None, HN_MakeDevicesPage, false},
    {1, "SYSTEM", "SYSTEM", 2103, "System", true, Param::None, HN_MakeSystemPage, false},
    {9, "AUNEST", "NESTOMAT", 1199, "Nestomat", true, Param::BaseUnit,
     HN_MakeAunestPage, true},
    {10, "PARKHEAD", "HEAD", 1255, "Park tools", true, Param::None, HN_MakeParkPage, false},
    {11, "LABELS", "LABELS", 1021, "Labeling", true, Param::None, HN_MakeLabelsPage, false},
    {7, "CALIOPTIONS", "CALIBRATE", 2713, "Calibration", false, Param::None, HN_MakeCalibPage, false},
    {8, "CUTSEQUENCE", "SEQUENCE", 1200, "Sequencer", false, Param::BaseUnit,
     HN_MakeCutSequencePage, true},
    {-1, nullptr, nullptr, 0, nullptr, false, Param::None, nullptr, false},
};
// The titles array in ShowNestOptions has 13 slots, one for each row; a new row needs both numbers
// raised.
static_assert(sizeof Pages / sizeof Pages[0] == 13, "at most 13 pages");

MTH_Units::UNITS Unit() { return MTH_Units::UNITS(g_baseUnit); }

// The runtime's logging page, pointed at the station's log settings; null when it has none.
const PROPSHEETPAGEA* LogPage()
{
    log_InitOptionsLog("Ombrel", "Sarvel\\Nest", "", 1);
    log_SetFlagLog(log_LoadFlagLog(), nullptr);
    // The name is appended with no separator, so the folder must already end in one.
    log_SetFlagLog(-1, (GetProgramFolder() + "HndNest.Log").c_str());
    log_LoadPathLog();
    return log_GetLogSheet();
}

}  // namespace

int HN_OptionsLastPage() { return g_lastPage; }
int& HN_OptionsBaseUnit() { return g_baseUnit; }

void HN_SetOptionsLastPage(int id) { g_lastPage = id; }


// Looks the session up on each call, so the result is null when none is active and should not be
// kept across a change of session.
Options* HN_SheetOptions()
{
    HN_NestSession* s = g_NestSessions.GetActive();
    return s ? s->options : nullptr;
}

double HN_PageNumber(HWND page, int id, int maxChars)
{
    char t[64] = {};
    // The count includes the terminating null, hence the + 1: with maxChars 5 the text "123456" is
    // read as 12345. The buffer caps it at 63 characters.
    GetDlgItemTextA(page, id, t, maxChars + 1 < int(sizeof t) ? maxChars + 1 : int(sizeof t));
    // Reading stops at the first character that is not part of a number, so "12.5 mm" gives 12.5,
    // and an empty field gives 0.
    return strtod(t, nullptr);
}

// The format must hold one floating-point conversion, since the converted value is passed as a
// double. A label of 0 leaves out the unit name.
void HN_PageShowLength(HWND page, int id, int label, float mils, const char* format)
{
    char t[64];
    snprintf(t, sizeof t, format, double(MTH_Units(MTH_Units::MILS).ToUnit(Unit(), mils)));
    SetDlgItemTextA(page, id, t);
    if (label)
        SetDlgItemTextA(page, label, MTH_Units::GetShortName(Unit()));
}

// Inverse of HN_PageShowLength. Both use the base unit of the moment, so a field must be shown
// again after the unit changes, before it is read.
float HN_PageReadLength(HWND page, int id, int maxChars)
{
    return MTH_Units(MTH_Units::MILS).FromUnit(Unit(), float(HN_PageNumber(page, id, maxChars)));
}

bool HN_PageFileDialog(HWND owner, bool save, const char* filterText, char* path, size_t size, DWORD flags,
                       const char* fallbackFolder, const char* fallbackName, bool noPlacesBar)
{
    std::string filter = filterText ? filterText : "";
    if (!filter.empty()) {
        // The filter's last character serves as its separator: in "Cuts|*.cut|" each bar becomes a
        // null, and c_str adds the second null that ends the list. It is copied first because the
        // loop overwrites that character too.
        const char separator = filter.back();
        for (char& c : filter)
            if (c == separator)
                c = '\0';
    }
    char folder[280] = "", file[280] = "", title[280] = "";
    // A path passed in supplies the starting folder and name; the fallbacks count only when it is
    // empty.
    if (path[0]) {
        const CLS_FileName name(path);
        name.GetPath(folder, sizeof folder);
        name.GetNameExt(file, sizeof file);
    } else {
        snprintf(folder, sizeof folder, "%s", fallbackFolder ? fallbackFolder : "");
        snprintf(file, sizeof file, "%s", fallbackName ? fallbackName : "");
    }
    snprintf(title, sizeof title, "%s", file);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.Flags = flags;
    if (noPlacesBar)
        ofn.FlagsEx = OFN_EX_NOPLACESBAR;
    const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok) {
        CommDlgExtendedError();  // read and dropped
        return false;
    }
    // The chosen path comes back in capitals, cut to the caller's size; on cancel or error the
    // caller's path stays as it was.
    CharUpperA(file);
    snprintf(path, size, "%s", file);
    return true;
}

int HN_PageMessage(HWND owner, uint16_t textId, const char* text, uint16_t captionId, const char* caption, UINT type)
{
    const std::string t = HN_String(textId, text);
    const std::string c = HN_String(captionId, caption);
    return YrnMessageBox(owner, t.c_str(), c.c_str(), type, HN_ModuleInstance(), owner, YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
}

void HN_PageListDevices(HWND list, HN_CutDevice& device)
{
    for (const HN_VCDEntry& e : device.GetAllVCD()) {
        char line[128];
        snprintf(line, sizeof line, "%s", e.name.c_str());
        const LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line));
        // The device number travels with the item, so a selection can be resolved whatever
        // position the list gave it. A negative index means the item was not added.
        if (i >= 0)
            SendMessageA(list, LB_SETITEMDATA, WPARAM(i), LPARAM(e.number));
    }
}

int HN_PageImportDevices(HWND page, HN_CutDevice& device, const char* path, uint16_t captionId, const char* caption)
{
    if (device.ImportVCD(path))
        return 1;
    const std::string t = HN_String(5007, "The device file was not imported:");
    const std::string c = HN_String(captionId, caption);
    const std::string why = device.GetErrorReason();
    // The specific reason is preferred; the general error text fills in when there is none.
    const std::string text = std::string(t) + "\n" + (why.empty() ? device.GetErrorText() : why);
    YrnMessageBox(page, text.c_str(), c.c_str(), MB_OK | MB_ICONSTOP, HN_ModuleInstance(), page,
                  YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    return 0;
}

void HN_PageHelp(UINT msg, WPARAM wParam, LPARAM lParam)
{
    static const DWORD topics[] = {0, 0};
    const char* file = LangGetHelpFile();
    if (!file || !*file)
        return;
    if (msg == WM_HELP) {
        const HELPINFO* h = reinterpret_cast<const HELPINFO*>(lParam);
        // The handle is a window only for this context type; for a menu it would be something
        // else.
        if (h && h->iContextType == HELPINFO_WINDOW)
            WinHelpA(HWND(h->hItemHandle), file, HELP_WM_HELP, ULONG_PTR(topics));
    } else if (msg == WM_CONTEXTMENU) {
        WinHelpA(HWND(wParam), file, HELP_CONTEXTMENU, ULONG_PTR(topics));
    }
}

// Returns true for both help messages even when no help file is set, so the caller can treat them
// as handled.
bool HN_PageHelpAsked(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_HELP && msg != WM_CONTEXTMENU)
        return false;
    HN_PageHelp(msg, wParam, lParam);
    return true;
}

void HN_PageFieldLeft(HWND page, int id)
{
    HWND edit = GetDlgItem(page, id);
    if (edit && SendMessageA(edit, EM_GETMODIFY, 0, 0)) {
        HN_Page(page).Changed();
        // Clearing the flag makes one edit count once: leaving the field again without typing does
        // not mark the page as changed.
        SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    }
}

// With no active session nothing is stored, yet the sheet is still told that applying succeeded.
LONG_PTR HN_OptionsPage::OnApply()
{
    if (Options* o = HN_SheetOptions())
        Store(m_hDlg, *o);
    return PSNRET_NOERROR;
}

BOOL HN_OptionsPage::OnInit()
{
    // A negative m_records leaves the last page untouched.
    if (m_records >= 0)
        g_lastPage = m_records;
    return OnOpen();
}

int ShowNestOptions(HWND owner, int firstPage)
{
    HN_NestSession* s = g_NestSessions.GetActive();
    if (!s || !s->options) {
        log_debug("Nesting->ShowNestOptions, no active session");
        return -1;
    }
    const int start = firstPage < 0 ? g_lastPage : firstPage;
    const bool restricted = g_OptionsMode != 0;
    std::vector<std::unique_ptr<HN_OptionsPage>> objects;
    std::vector<sv::SheetPage> pages;
    // The pages are given pointers into these strings. A fixed static array keeps them from moving
    // as later titles are filled in.
    static std::string titles[13];
    UINT n = 0, startIndex = 0;
    for (const PageDef& d : Pages) {
        if (restricted && !d.always)
            continue;
        if (!d.templateName) {
            const PROPSHEETPAGEA* log = LogPage();
            if (!log)
                continue;
            pages.push_back(log);
            ++n;
            continue;
        }
        // n counts only the pages really added, so startIndex is a sheet position: with restricted
        // options, id 9 gives 1. A start page that was filtered out leaves it at 0.
        if (d.id == start)
            startIndex = n;
        titles[n] = HN_String(d.title, d.fallback);
        LPARAM param = 0;
        if (d.param == Param::BaseUnit)
            param = reinterpret_cast<LPARAM>(&g_baseUnit);
        // The objects vector owns the pages and must outlive the ShowPropertySheet call, as the
        // sheet's entries are made from these objects.
        objects.push_back(d.make({HN_ModuleInstance(), d.templateName, titles[n].c_str(), d.icon}, param));
        if (d.records)
            objects.back()->RecordAs(d.id);
        pages.push_back(*objects.back());
        ++n;
    }
    if (n == 0)
        return -1;
    // Pages hold the variable's address, not its value, so setting it after they are made is
    // enough, but it must happen before the sheet opens.
    g_baseUnit = s->options->BaseUnit;
    static std::string caption;
    caption = HN_String(1205, "Nesting options");
    sv::SheetExtras extras;
    extras.module = HN_ModuleInstance();
    extras.icon = "PROPERTY";
    // Placed by its owner, the sheet may hang off a one-screen desk (a table half's shift).
    extras.callback = sv::OnScreenSheetCallback;
    const INT_PTR r = sv::ShowPropertySheet(owner, caption.c_str(), pages, startIndex, 0, extras);
    return r < 0 ? -1 : int(r);
}
