#include "LogSettings.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "common/CLS_Language.h"
#include "common/OPT_RegOptions.h"
#include "YRDLLResource.h"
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
int32_t g_flag = 0;
char g_path[kPathSize] = "";
PROPSHEETPAGEA g_page;
char g_title[256];
// The sheet sends Apply to every page it has shown: only a page the operator changed stores.
bool g_pageChanged = false;

// Replaces *slot with a copy of text; false when the copy cannot be made.
bool StoreName(char*& slot, const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[n];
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
    OPT_RegOptions settings = Settings();
    int flag = settings.GetInt("Syslog", g_flag, static_cast<uint32_t>(g_hive));
    char current[kPathSize];
    lstrcpynA(current, g_path, sizeof current);
    settings.GetString("SyslogPath", current, g_path, sizeof g_path, static_cast<uint32_t>(g_hive));
    return flag;
}

void EnablePath(HWND page, bool enable)
{
    EnableWindow(GetDlgItem(page, IDC_LOG_PATH), enable);
    EnableWindow(GetDlgItem(page, IDC_LOG_BROWSE), enable);
}

void PageChanged(HWND page)
{
    g_pageChanged = true;
    PropSheet_Changed(GetParent(page), page);
}

void Browse(HWND page)
{
    char filter[256] = "";
    if (const char* text = LangLoadString(IDS_LOG_FILE_FILTER))
        lstrcpynA(filter, text, sizeof filter);
    // The filter's last character separates its parts.
    size_t n = std::strlen(filter);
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
            lstrcpynA(folder, current, static_cast<int>(slash - current + 2));
            lstrcpynA(file, slash + 1, sizeof file);
        } else {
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
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn))
        return;
    CharUpperA(file);
    SetDlgItemTextA(page, IDC_LOG_PATH, file);
    PageChanged(page);
}

// Apply: the last checked button of the four wins; the path is taken whole or refused.
bool Apply(HWND page)
{
    if (!g_pageChanged)
        return true;
    HWND edit = GetDlgItem(page, IDC_LOG_PATH);
    int length = GetWindowTextLengthA(edit);
    if (length >= static_cast<int>(kPathSize)) {
        MessageBeep(MB_ICONWARNING);
        SetFocus(edit);
        return false;
    }
    int32_t flag = 0;
    if (IsDlgButtonChecked(page, IDC_LOG_STDERR) == BST_CHECKED)
        flag = 3;
    if (IsDlgButtonChecked(page, IDC_LOG_SYSTEM) == BST_CHECKED)
        flag = 1;
    if (IsDlgButtonChecked(page, IDC_LOG_FILE) == BST_CHECKED)
        flag = 2;
    if (IsDlgButtonChecked(page, IDC_LOG_DISABLED) == BST_CHECKED)
        flag = 0;
    g_flag = flag;
    GetWindowTextA(edit, g_path, sizeof g_path);
    log_WriteLog();
    g_pageChanged = false;
    return true;
}

INT_PTR CALLBACK LogPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    static bool opening = false;
    switch (message) {
    case WM_INITDIALOG: {
        // The texts set here are no change of the user's, even if setting them fails.
        opening = true;
        auto opened = sv::MakeScopeExit([] { opening = false; });
        g_pageChanged = false;
        int checked = g_flag == 1 ? IDC_LOG_SYSTEM
                      : g_flag == 2 ? IDC_LOG_FILE
                      : g_flag == 3 ? IDC_LOG_STDERR
                                    : IDC_LOG_DISABLED;
        CheckRadioButton(page, IDC_LOG_DISABLED, IDC_LOG_STDERR, checked);
        EnablePath(page, g_flag == 2);
        SendDlgItemMessageA(page, IDC_LOG_PATH, EM_LIMITTEXT, kPathSize - 1, 0);
        SetDlgItemTextA(page, IDC_LOG_PATH, g_path);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LOG_DISABLED:
        case IDC_LOG_SYSTEM:
        case IDC_LOG_STDERR:
            EnablePath(page, false);
            PageChanged(page);
            return TRUE;
        case IDC_LOG_FILE:
            EnablePath(page, true);
            PageChanged(page);
            return TRUE;
        case IDC_LOG_PATH:
            if (HIWORD(wParam) == EN_CHANGE && !opening)
                PageChanged(page);
            return TRUE;
        case IDC_LOG_DEFAULT:
            // Shows the default choice; only a change of another control marks the page.
            CheckRadioButton(page, IDC_LOG_DISABLED, IDC_LOG_STDERR, IDC_LOG_DISABLED);
            EnablePath(page, false);
            return TRUE;
        case IDC_LOG_BROWSE:
            Browse(page);
            return TRUE;
        default:
            break;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == PSN_APPLY) {
            SetWindowLongPtrA(page, DWLP_MSGRESULT, Apply(page) ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
            return TRUE;
        }
        if (header->code == PSN_KILLACTIVE) {
            SetWindowLongPtrA(page, DWLP_MSGRESULT, FALSE);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

}  // namespace

extern "C" {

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
    const char* title = LangLoadString(IDS_LOG_PAGE_TITLE);
    lstrcpynA(g_title, title ? title : "", sizeof g_title);
    g_page = PROPSHEETPAGEA{};
    g_page.dwSize = sizeof(PROPSHEETPAGEA);
    g_page.dwFlags = PSP_USEICONID | PSP_USETITLE;
    g_page.hInstance = g_Language.GetResourceModule();
    g_page.pszTemplate = "_YRLOG";
    g_page.pszIcon = "_YRPROPERTY";
    g_page.pszTitle = g_title;
    g_page.pfnDlgProc = sv::GuardedDlgProc<LogPageProc>;
    g_page.lParam = 0;
    return &g_page;
}

}  // extern "C"

void LogSettingsRelease()
{
    delete[] g_root;
    delete[] g_application;
    delete[] g_section;
    g_root = g_application = g_section = nullptr;
}
