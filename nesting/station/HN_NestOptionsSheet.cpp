/*
 * Builds and shows the modal property sheet for the active session's options. ShowNestOptions
 * turns the page table into property sheet pages, leaving out those the restricted mode forbids,
 * and sets the base unit before the sheet runs. Shared helpers give the pages the options to edit,
 * mark the sheet as changed and report a finished Apply.
 */
#include "HN_NestOptionsSheet.h"
#include "HN_Module.h"
#include "HN_NestSession.h"
#include "HN_Options.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include "runtime/Log.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

namespace {

int g_lastPage = -1;
int g_baseUnit = MTH_Units::MM;

// The pages of the sheet in the order they are added (the pages not listed are not part of the
// station yet).
struct PageDef
{
    int id;
    const char* templateName;
    uint16_t title;
    const char* fallback;
    bool always;  // also while the station's options are restricted
    DLGPROC proc;
};

const PageDef Pages[] = {
    {0, "MISC", 1201, "Miscellaneous", false, sv::GuardedDlgProc<MiscPageProc>},
    {2, "VIEW", 1203, "View", false, sv::GuardedDlgProc<ViewPageProc>},
};

}  // namespace

int HN_OptionsLastPage() { return g_lastPage; }
int& HN_OptionsBaseUnit() { return g_baseUnit; }

void HN_SetOptionsLastPage(int id) { g_lastPage = id; }

Options* HN_SheetOptions()
{
    HN_NestSession* s = g_NestSessions.GetActive();
    return s ? s->options : nullptr;
}

void HN_PageFieldLeft(HWND page, int id)
{
    HWND edit = GetDlgItem(page, id);
    // Clearing the mark afterwards keeps a later loss of focus without new typing from reporting a
    // change again.
    if (edit && SendMessageA(edit, EM_GETMODIFY, 0, 0)) {
        PropSheet_Changed(GetParent(page), page);
        SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    }
}

INT_PTR HN_PageApply(HWND page, void (*apply)(HWND page, Options& options))
{
    if (Options* o = HN_SheetOptions())
        apply(page, *o);
    // A dialog procedure returns a notification result through DWLP_MSGRESULT, and TRUE tells the
    // sheet to read it there.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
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
    // Both arrays hold 13 entries, so Pages must not grow beyond that.
    PROPSHEETPAGEA pages[13];
    static char titles[13][128];
    UINT n = 0, startIndex = 0;
    for (const PageDef& d : Pages) {
        if (restricted && !d.always)
            continue;
        // The id is matched to the position among the pages kept: id 2 gives index 1 when both
        // pages are shown, while an unknown id leaves index 0.
        if (d.id == start)
            startIndex = n;
        HN_String(d.title, d.fallback, titles[n], sizeof titles[n]);
        PROPSHEETPAGEA& p = pages[n];
        memset(&p, 0, sizeof p);
        p.dwSize = sizeof p;
        p.dwFlags = PSP_USETITLE;
        p.hInstance = HN_ModuleInstance();
        p.pszTemplate = d.templateName;
        p.pfnDlgProc = d.proc;
        p.pszTitle = titles[n];
        ++n;
    }
    // Both pages have always set to false, so the restricted mode ends here.
    if (n == 0)
        return -1;
    g_baseUnit = s->options->BaseUnit;
    static char caption[128];
    HN_String(1205, "Nesting options", caption, sizeof caption);
    PROPSHEETHEADERA h;
    memset(&h, 0, sizeof h);
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.hwndParent = owner;
    h.hInstance = HN_ModuleInstance();
    h.pszCaption = caption;
    h.nPages = n;
    h.nStartPage = startIndex;
    h.ppsp = pages;
    const INT_PTR r = PropertySheetA(&h);
    return r < 0 ? -1 : int(r);
}
