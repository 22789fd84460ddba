// The editor's About box and the language selection of the module.
#include "pieceeditor/editor/EdAbout.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "common/AboutBox.h"
#include "common/CLS_Language.h"
#include "common/OwnedDialog.h"
#include "common/ModulePath.h"
#include "common/WinProc.h"
#include "runtime/Version.h"
#include <cstdio>
#include <string>

namespace {

// Runs the About box and the dialog that switches the language. ShowEditorAbout opens the box
// modally; AboutInit then notes the module the box came from, fills in the version and system
// texts and starts the timer that cycles the icons. The module, the string buffers and the icon
// step are shared by the whole file, so they serve one open box at a time. LangSelectDialog works
// separately and passes the chosen language to g_Language.
HINSTANCE g_aboutModule = nullptr;  // the module the open box came from
std::string g_aboutStrings[3];  // whole, whatever their length
// Index into kIcons, kept within 0 to 4 by the timer.
int g_iconStep = 0;

const char* const kIcons[5] = {"ICO1", "ICO2", "ICO3", "ICO4", "ICO5"};

// Draws straight onto the dialog at the top left corner of the logo control, outside WM_PAINT, so
// an erased icon returns only with a later tick. An icon missing from the box's module is taken
// from this code's own. LoadIconA returns shared icons, which must not be destroyed.
void CALLBACK AboutTimer(HWND dialog, UINT, UINT_PTR, DWORD)
{
    HWND place = GetDlgItem(dialog, IDC_AB_LOGO);
    if (place) {
        RECT r;
        GetWindowRect(place, &r);
        POINT at = {r.left, r.top};
        ScreenToClient(dialog, &at);
        HICON icon = LoadIconA(g_aboutModule, kIcons[g_iconStep]);
        if (!icon)
            icon = LoadIconA(GetOwnModule(), kIcons[g_iconStep]);
        if (icon) {
            if (HDC dc = GetDC(dialog)) {
                DrawIcon(dc, at.x, at.y, icon);
                ReleaseDC(dialog, dc);
            }
        }
    }
    g_iconStep = (g_iconStep + 1) % 5;
}

// Centres on the parent's client area, converted to screen coordinates. With that area starting at
// x = 100 and 800 wide, a box 300 wide goes to 100 + (800 - 300) / 2 = 350. Without a parent the
// box stays where it is.
void CentreOverParent(HWND dialog)
{
    HWND parent = GetParent(dialog);
    RECT area = {}, box = {};
    if (!parent || !GetClientRect(parent, &area))
        return;
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
    GetWindowRect(dialog, &box);
    const int x = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string SystemLine()
{
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&v))
        return std::string();
#pragma GCC diagnostic pop
    // Version 5 is tested before the platform, since those systems also report the NT platform.
    // Version 5.1 with "Service Pack 3" gives "Windows XP, Ver. 5.1, Service Pack 3".
    const char* name = v.dwMajorVersion == 5 && v.dwMinorVersion != 0 ? "Windows XP"
                       : v.dwMajorVersion == 5                        ? "Windows 2000"
                       : v.dwPlatformId == VER_PLATFORM_WIN32_NT      ? "Windows NT"
                                                                      : "Windows 9x/Me";
    char text[256];
    std::snprintf(text, sizeof text, "%s, Ver. %d.%d, %s", name, int(v.dwMajorVersion), int(v.dwMinorVersion),
                  v.szCSDVersion);
    return text;
}

// The file of the loaded runtime library, else its name in the program's folder.
std::string RuntimeFile()
{
    char path[MAX_PATH] = {};
    if (HMODULE m = GetModuleHandleA("YRDLL.DLL")) {
        // A length equal to the buffer size means the path was cut off, so the fallback below is
        // used instead.
        const DWORD n = GetModuleFileNameA(m, path, sizeof path);
        if (n > 0 && n < sizeof path)
            return path;
    }
    return GetProgramFolder() + "YRDLL.DLL";
}

// The module is noted first because AboutLoadString reads from it. A version that can't be read
// leaves its control as the dialog template has it, or the module list without an entry.
void AboutInit(HWND dialog)
{
    g_aboutModule = HINSTANCE(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    CentreOverParent(dialog);
    char version[128];
    if (GetVersionModule("YRPE.DLL", "ProductVersion", version, sizeof version)) {
        char text[160];
        std::snprintf(text, sizeof text, "Version %s", version);
        SetDlgItemTextA(dialog, IDC_AB_VERSION, text);
    }
    SetDlgItemTextA(dialog, IDC_AB_OS, SystemLine().c_str());
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    // The two texts use different slots, since a second load into the same slot would replace the
    // first while its pointer may still be needed.
    const std::string cpu = std::string(AboutLoadString(info.dwProcessorType == 586 ? IDS_AB_PENTIUM : IDS_AB_UNKNOWN, 0)) +
                            " " + AboutLoadString(IDS_AB_PROCESSOR, 1);
    SetDlgItemTextA(dialog, IDC_AB_CPU, cpu.c_str());
    const std::string cpus = std::to_string(long(info.dwNumberOfProcessors)) + " " + AboutLoadString(IDS_AB_PROCESSORS, 2);
    SetDlgItemTextA(dialog, IDC_AB_CPUS, cpus.c_str());
    char text[256];
    if (GetVersionFile(RuntimeFile().c_str(), "FileVersion", version, sizeof version)) {
        std::snprintf(text, sizeof text, "%s -> ver. %s", "YRDLL.DLL", version);
        SendDlgItemMessageA(dialog, IDC_AB_MODULES, CB_ADDSTRING, 0, LPARAM(text));
        SendDlgItemMessageA(dialog, IDC_AB_MODULES, CB_SETCURSEL, 0, 0);
    }
    // Each opening starts with the first icon, drawn when the first 500 ms have passed.
    g_iconStep = 0;
    SetTimer(dialog, ABOUT_TIMER, 500, AboutTimer);
}

}  // namespace

// The pointer is good until the same slot is loaded again. With no About box open, the text comes
// from the current language module.
const char* AboutLoadString(UINT id, int slot)
{
    if (slot < 0 || slot > 2)
        return "Invalid string!";
    std::string& buffer = g_aboutStrings[slot];
    HINSTANCE module = g_aboutModule ? g_aboutModule : g_Language.GetResourceModule();
    if (!LoadWholeString(module, id, buffer)) {
        // A language library without the text: the module's own.
        const LangString own{uint16_t(id)};
        buffer = own ? own : "";
    }
    return buffer.c_str();
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<sv::AboutBoxDialog<AboutInit>>::Proc(dialog, msg, wParam, lParam);
}

INT_PTR ShowEditorAbout(HWND owner)
{
    const INT_PTR r = LangDialogBoxParam("About", owner, AboutDlgProc, 0);
    // Without this, later AboutLoadString calls would still read from the closed box's module,
    // even after a language change.
    g_aboutModule = nullptr;
    return r;
}

namespace {

// "LANGSELBOX": OK loads the language chosen.
class LangSelectDialog : public sv::DialogObject {
protected:
    // Id 0 stands for the dialog itself, whose text is its caption. A missing string keeps the
    // template's text.
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        const struct { int id; UINT text; } texts[] = {{0, IDS_LANG_CAPTION}, {IDOK, IDS_LANG_OK}, {IDCANCEL, IDS_LANG_CANCEL}};
        for (const auto& t : texts)
            if (const LangString s = LangString(uint16_t(t.text)))
                SetWindowTextA(t.id ? GetDlgItem(dialog, t.id) : dialog, s);
        g_Language.FillLanguageList(GetDlgItem(dialog, IDC_LANGSEL_LIST));
        return TRUE;
    }

    // A double click in the list counts as OK. With nothing selected the dialog stays open;
    // otherwise it ends with 1 if the language loaded and 0 if not. The language id is read from
    // the entry's item data, not from its position.
    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        HWND list = GetDlgItem(m_hDlg, IDC_LANGSEL_LIST);
        if (id == IDOK || (id == IDC_LANGSEL_LIST && code == LBN_DBLCLK)) {
            const LRESULT item = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (item != LB_ERR) {
                const auto language = uint16_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(item), 0));
                EndDialog(m_hDlg, g_Language.Load(language, 0) == 1 ? 1 : 0);
            }
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }
};

}  // namespace

INT_PTR ShowLanguageSelection(HWND owner)
{
    // The object may live on the stack because the modal call returns only after the dialog has
    // ended.
    LangSelectDialog box;
    return LangDialogBoxParam("LANGSELBOX", owner, sv::DialogObject::Proc, LPARAM(&box));
}

HINSTANCE GetResourceModule()
{
    return g_Language.GetResourceModule();
}
