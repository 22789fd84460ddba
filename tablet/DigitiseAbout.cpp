// The About box of the tablet module.
#include "tablet/DigitiseAbout.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "common/AboutBox.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/OwnedDialog.h"
#include <cstdio>

namespace {

// Fills the About box with the operating system and processor lines, centres it and keeps a small
// logo animation running. ShowAboutBox opens the dialog, AboutDlgProc serves it through a dialog
// template that takes AboutInit as its argument, and AboutInit starts a one-second timer. Each
// tick draws the icon that AboutLogoName gives for g_logoStep and then moves the step on.
int g_logoStep = 1;  // kept between showings

void CALLBACK AboutLogoTimer(HWND dialog, UINT, UINT_PTR, DWORD)
{
    HWND place = GetDlgItem(dialog, IDC_ABOUT_LOGO);
    if (place) {
        RECT r;
        GetWindowRect(place, &r);
        // GetWindowRect answers in screen coordinates, while the dialog's DC draws in client
        // coordinates.
        POINT at = {r.left, r.top};
        ScreenToClient(dialog, &at);
        if (HICON icon = LoadIconA(DigiInstance(), AboutLogoName(g_logoStep))) {
            if (HDC dc = GetDC(dialog)) {
                DrawIcon(dc, at.x, at.y, icon);
                ReleaseDC(dialog, dc);
            }
        }
    }
    // The step cycles through 0 to 3 and moves on even when nothing could be drawn. From 1 the
    // ticks draw LogoIcon3, LogoIcon2, LogoIcon3, LogoIcon.
    g_logoStep = (g_logoStep + 1) % 4;
}

void AboutInit(HWND dialog)
{
    // Centred on the client area of the main window (or the owner).
    HWND main = DigiMainWindow() ? DigiMainWindow() : GetParent(dialog);
    RECT area = {}, box = {};
    if (main && GetClientRect(main, &area)) {
        MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&area), 2);
        GetWindowRect(dialog, &box);
        // With an area from 100 to 900 and a box 300 wide, x is 100 + (800 - 300) / 2 = 350.
        const int x = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
        const int y = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
        SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    }
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is set first; the system line then keeps its text.
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(&version))
#pragma GCC diagnostic pop
        SetDlgItemTextA(dialog, IDC_ABOUT_OS,
                        AboutSystemLine(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion).c_str());
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    SetDlgItemTextA(dialog, IDC_ABOUT_CPU, AboutProcessorLine(info.dwProcessorType).c_str());
    char count[32];
    snprintf(count, sizeof count, "%ld processor(s)", long(info.dwNumberOfProcessors));
    SetDlgItemTextA(dialog, IDC_ABOUT_CPUS, count);
    SetTimer(dialog, ABOUT_TIMER, 1000, AboutLogoTimer);
}

}  // namespace

std::string AboutSystemLine(DWORD platform, DWORD major, DWORD minor)
{
    const char* name = platform == 0 ? "Win32s" : platform == 2 ? "Windows NT" : "Windows 9x";
    char text[64];
    snprintf(text, sizeof text, "%s, Version %d.%d", name, int(major), int(minor));
    return text;
}

std::string AboutProcessorLine(DWORD type)
{
    const char* name = type == 386     ? "80386"
                       : type == 486   ? "80486"
                       : type == 586   ? "Pentium"
                       : type == 4000  ? "R4000"
                       : type == 21064 ? "Alpha 21064"
                                       : "unknown";
    return std::string(name) + " processor";
}

const char* AboutLogoName(int step)
{
    static const char* const names[4] = {"LogoIcon", "LogoIcon3", "LogoIcon2", "LogoIcon3"};
    // The unsigned cast keeps a negative step inside the table: -1 becomes 4294967295, which gives
    // index 3.
    return names[unsigned(step) % 4];
}

int AboutLogoStep()
{
    return g_logoStep;
}

// Exported: the dialog makes its own object, whoever opens it.
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<sv::AboutBoxDialog<AboutInit>>::Proc(dialog, msg, wParam, lParam);
}

INT_PTR ShowAboutBox(HWND owner)
{
    return LangDialogBoxParam(IDD_ABOUT_NAME, owner, AboutDlgProc, 0);
}
