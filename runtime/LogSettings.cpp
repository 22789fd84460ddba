/*
 * Keeps the log choice, a flag and a path, in file-wide globals and moves it between memory, the
 * stored settings and a property page. log_InitOptionsLog has to name the settings place first;
 * until then reading, writing and asking for the page return -1 or null. The page fills its
 * controls from the same globals the exported functions use, and its Apply puts them back and
 * calls log_WriteLog. Nothing here opens a log.
 */
#include "runtime/LogSettings.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "common/CLS_Language.h"
#include "common/OPT_RegOptions.h"
#include "runtime/YRDLLResource.h"
#include <commctrl.h>
#include <commdlg.h>
#include <cstring>
#include <new>

namespace {

const size_t kPathSize = 2500;

char* g_root = nullptr;
char* g_application = nullptr;
char* g_section = nullptr;
int32_t g_hive = 1;
int32_t g_initialised = 0;
// 0 disabled, 1 system log, 2 file, 3 standard error. These numbers are not those of LogMode in
// Log.cpp, where 1 is the file and 2 the system log.
int32_t g_flag = 0;
char g_path[kPathSize] = "";
PROPSHEETPAGEA g_page;

// Replaces *slot with a copy of text; false when the copy cannot be made.
bool StoreName(char*& slot, const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
    // The copy is made before the old text is freed, so a failed allocation leaves the slot's
    // earlier name in place.
    if (copy == nullptr)
        return false;
    std::memcpy(copy, text, n);
    delete[] slot;
    slot = copy;
    return true;
}

OPT_RegOptions Settings()
{
    return OPT_RegOptions(g_root, g_application, g_section);
}

// Reads both values; the path read becomes the path held.
int ReadSettings()
{
    // The path goes straight into g_path, but the flag is only returned: g_flag keeps its value.
    OPT_RegOptions settings = Settings();
    int flag = settings.GetInt("Syslog", g_flag, static_cast<uint32_t>(g_hive));
    char current[kPathSize];
    // A copy is passed beside g_path, so that the input text and the output buffer do not overlap.
    lstrcpynA(current, g_path, sizeof current);
    settings.GetString("SyslogPath", current, g_path, sizeof g_path, static_cast<uint32_t>(g_hive));
    return flag;
}

// The logging page, lent to the sheets of other modules.
class LogPage : public sv::PropertyPage {
public:
    LogPage() : PropertyPage(nullptr, "_YRLOG") {}
    PROPSHEETPAGEA Described(HINSTANCE resources, const char* title);

protected:
    BOOL OnInit() override;
    INT_PTR OnCommand(int id, int code, HWND control) override;
    LONG_PTR OnApply() override;

private:
    void EnablePath(bool enable) const;
    void PageChanged();
    void Browse();

    HINSTANCE m_resources = nullptr;
    std::string m_title;
    // The sheet sends Apply to every page it has shown: only a page the operator changed stores.
    bool m_changed = false;
    // The texts set while the page opens are no change of the user's.
    bool m_opening = false;
};

LogPage g_logPage;

// The returned struct points into m_title, so its title holds only until the next call and as long
// as this page object lives.
PROPSHEETPAGEA LogPage::Described(HINSTANCE resources, const char* title)
{
    m_resources = resources;
    m_title = title ? title : "";
    PROPSHEETPAGEA p = Describe();
    // Replaces the flags from Describe. Without these two the sheet would ignore pszIcon and
    // pszTitle.
    p.dwFlags = PSP_USEICONID | PSP_USETITLE;
    p.hInstance = m_resources;
    p.pszIcon = "_YRPROPERTY";
    p.pszTitle = m_title.c_str();
    return p;
}

void LogPage::EnablePath(bool enable) const
{
    Enable(IDC_LOG_PATH, enable);
    Enable(IDC_LOG_BROWSE, enable);
}

void LogPage::PageChanged()
{
    m_changed = true;
    Changed();
}

void LogPage::Browse()
{
    HWND page = Hwnd();
    char filter[256] = "";
    if (const LangString text = LangString(IDS_LOG_FILE_FILTER))
        lstrcpynA(filter, text, sizeof filter);
    // The filter's last character separates its parts.
    size_t n = std::strlen(filter);
    // With '|' as the separator, "Log|*.log|" becomes two strings, and the zero from the last '|'
    // plus the buffer's own terminator form the double zero that ends the list.
    if (n > 0) {
        char separator = filter[n - 1];
        for (size_t i = 0; i < n; ++i)
            if (filter[i] == separator)
                filter[i] = 0;
    }
    char file[280] = "undefine.log";
    char title[280] = "";
    char folder[280] = "c:\\";
    char current[259] = "";
    GetDlgItemTextA(page, IDC_LOG_PATH, current, sizeof current);
    if (current[0]) {
        const char* slash = std::strrchr(current, '\\');
        if (slash) {
            // The count includes the terminator, hence + 2 to keep the backslash: for
            // "c:\logs\a.log" slash - current is 7, so 9 copies the 8 characters "c:\logs\" and
            // file gets "a.log".
            lstrcpynA(folder, current, static_cast<int>(slash - current + 2));
            lstrcpynA(file, slash + 1, sizeof file);
        } else {
            // A bare file name has no folder, so the dialog gets a null initial directory below.
            folder[0] = 0;
            lstrcpynA(file, current, sizeof file);
        }
    }
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = page;
    ofn.hInstance = g_Language.GetResourceModule();
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    // The folder must exist but the file need not, so a log that is yet to be created can be
    // named.
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return;
    CharUpperA(file);
    SetText(IDC_LOG_PATH, file);
    PageChanged();
}

// Apply: the last checked button of the four wins; the path is taken whole or refused.
LONG_PTR LogPage::OnApply()
{
    if (!m_changed)
        return PSNRET_NOERROR;
    HWND edit = Item(IDC_LOG_PATH);
    int length = GetWindowTextLengthA(edit);
    // The longest path taken is 2499 characters plus the terminator. A refusal leaves m_changed
    // set, so the next Apply tries again.
    if (length >= static_cast<int>(kPathSize)) {
        MessageBeep(MB_ICONWARNING);
        SetFocus(edit);
        return PSNRET_INVALID_NOCHANGEPAGE;
    }
    int32_t flag = 0;
    if (Checked(IDC_LOG_STDERR))
        flag = 3;
    if (Checked(IDC_LOG_SYSTEM))
        flag = 1;
    if (Checked(IDC_LOG_FILE))
        flag = 2;
    if (Checked(IDC_LOG_DISABLED))
        flag = 0;
    g_flag = flag;
    GetWindowTextA(edit, g_path, sizeof g_path);
    // Comes after both globals are set, since log_WriteLog takes its values from them.
    log_WriteLog();
    m_changed = false;
    return PSNRET_NOERROR;
}

BOOL LogPage::OnInit()
{
    m_opening = true;
    auto opened = sv::MakeScopeExit([this] { m_opening = false; });
    m_changed = false;
    // A flag outside 1 to 3 is shown as disabled.
    int checked = g_flag == 1 ? IDC_LOG_SYSTEM
                  : g_flag == 2 ? IDC_LOG_FILE
                  : g_flag == 3 ? IDC_LOG_STDERR
                                : IDC_LOG_DISABLED;
    // Clears every button in the ID range before checking one, so the four IDs must stay together
    // with these two as the ends.
    CheckRadioButton(Hwnd(), IDC_LOG_DISABLED, IDC_LOG_STDERR, checked);
    EnablePath(g_flag == 2);
    // Limits what the user types, not text set by the program, so OnApply still measures the
    // length.
    SendDlgItemMessageA(Hwnd(), IDC_LOG_PATH, EM_LIMITTEXT, kPathSize - 1, 0);
    SetText(IDC_LOG_PATH, g_path);
    return TRUE;
}

INT_PTR LogPage::OnCommand(int id, int code, HWND)
{
    switch (id) {
    case IDC_LOG_DISABLED:
    case IDC_LOG_SYSTEM:
    case IDC_LOG_STDERR:
        EnablePath(false);
        PageChanged();
        return TRUE;
    case IDC_LOG_FILE:
        EnablePath(true);
        PageChanged();
        return TRUE;
    case IDC_LOG_PATH:
        if (code == EN_CHANGE && !m_opening)
            PageChanged();
        return TRUE;
    case IDC_LOG_DEFAULT:
        // Shows the default choice; only a change of another control marks the page.
        CheckRadioButton(Hwnd(), IDC_LOG_DISABLED, IDC_LOG_STDERR, IDC_LOG_DISABLED);
        EnablePath(false);
        return TRUE;
    case IDC_LOG_BROWSE:
        Browse();
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

extern "C" {

// A null text keeps the name stored earlier. With all three null the result is 0 and the settings
// count as not initialised.
int log_InitOptionsLog(const char* root, const char* application, const char* section, int32_t hive)
{
    g_initialised = 0;
    const char* texts[] = {root, application, section};
    char** slots[] = {&g_root, &g_application, &g_section};
    for (int i = 0; i < 3; ++i) {
        if (texts[i] == nullptr)
            continue;
        if (!StoreName(*slots[i], texts[i]))
            return 0;
        g_initialised = 1;
    }
    g_hive = hive;
    return g_initialised;
}

// Changes memory only; log_WriteLog stores it. A negative flag or a null path leaves that value as
// it was, and a path is cut to 2499 characters.
int log_SetFlagLog(int32_t flag, const char* path)
{
    if (flag >= 0)
        g_flag = flag;
    if (path)
        lstrcpynA(g_path, path, sizeof g_path);
    return 1;
}

int log_LoadFlagLog(void)
{
    if (!g_initialised)
        return -1;
    try {
        return ReadSettings();
    } catch (...) {
        return g_flag;
    }
}

// Returns the shared buffer itself, so later reads, an Apply or log_SetFlagLog change the text the
// caller sees.
const char* log_LoadPathLog(void)
{
    if (!g_initialised)
        return nullptr;
    try {
        ReadSettings();
    } catch (...) {
        // The path held stays.
        sv::ReportCurrentException("log_LoadPathLog");
    }
    return g_path;
}

// The result is that of writing the path, 0 after an exception and -1 before initialisation.
int log_WriteLog(void)
{
    if (!g_initialised)
        return -1;
    try {
        OPT_RegOptions settings = Settings();
        settings.WriteInt("Syslog", g_flag, static_cast<uint32_t>(g_hive));
        return settings.WriteString("SyslogPath", g_path, static_cast<uint32_t>(g_hive));
    } catch (...) {
        return 0;
    }
}

PROPSHEETPAGEA* log_GetLogSheet(void)
{
    if (!g_initialised)
        return nullptr;
    // Kept in a global so that the returned pointer outlives the call; the next call overwrites
    // it.
    g_page = g_logPage.Described(g_Language.GetResourceModule(), LangText(IDS_LOG_PAGE_TITLE).c_str());
    return &g_page;
}

}  // extern "C"

void LogSettingsRelease()
{
    delete[] g_root;
    delete[] g_application;
    delete[] g_section;
    // Nulling the pointers makes a second release harmless and lets StoreName fill the slots
    // again.
    g_root = g_application = g_section = nullptr;
}
