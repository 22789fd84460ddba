// The Cutting page of the nesting options: the overcut and the paths of the cutting options.
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_Options.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Edits the global cutting options directly through the page's controls, with no working copy:
// Init shows the stored values, the controls hold the edits, and Apply reads them back and saves
// when the sheet calls Store. Commands mark the sheet as changed and keep the path fields enabled
// according to their check boxes. One browse button serves both path fields, so the field that
// last lost the focus is remembered to tell which one it fills.
enum : int {
    IDC_CUT_BOUNDARY = 1036,
    IDC_CUT_BOUNDARY_FULL = 1037,
    IDC_CUT_INTERNAL = 1061,
    IDC_CUT_INTERNAL_FULL = 1062,
    IDC_CUT_OTHERPATH = 1034,
    IDC_CUT_OTHERFILE = 1035,
    IDC_CUT_JOBS = 1038,
    IDC_CUT_BROWSE = 1015,
    IDC_CUT_TABLE = 1020,
    IDC_CUT_TRAVERSE = 1017,
    IDC_CUT_ONEPIECE0 = 1000,
    IDC_CUT_ONEPIECE1 = 1001,
    IDC_CUT_ONEPIECE2 = 1039,
    IDC_CUT_NOTIFIER = 1009,
};

struct Check
{
    int id;
    int32_t CUTOPT::*member;
};
// Init and Apply both run over this table, so a box added here is shown and stored alike. A
// nonzero UseDefaultPath ticks IDC_CUT_OTHERPATH, and Enables then opens the jobs field; a nonzero
// UseDefaultBin does the same for the table field.
const Check Checks[] = {{IDC_CUT_BOUNDARY, &CUTOPT::BackupDistanceBoundary},
                        {IDC_CUT_INTERNAL, &CUTOPT::BackupDistanceInternal},
                        {IDC_CUT_BOUNDARY_FULL, &CUTOPT::FullControlBoundary},
                        {IDC_CUT_INTERNAL_FULL, &CUTOPT::FullControlInternal},
                        {IDC_CUT_OTHERPATH, &CUTOPT::UseDefaultPath},
                        {IDC_CUT_OTHERFILE, &CUTOPT::UseDefaultBin}};

// Which path field lost the focus last: 1 the material table, 2 the jobs.
int g_lastField = 2;

void Enables(HWND page)
{
    const bool path = HN_Page(page).Checked(IDC_CUT_OTHERPATH);
    EnableWindow(GetDlgItem(page, IDC_CUT_JOBS), path);
    EnableWindow(GetDlgItem(page, IDC_CUT_BROWSE), path);
    EnableWindow(GetDlgItem(page, IDC_CUT_TABLE), HN_Page(page).Checked(IDC_CUT_OTHERFILE));
}

void Init(HWND page)
{
    HN_SetOptionsLastPage(5);
    const CUTOPT* c = g_CuttingOptions;
    SendDlgItemMessageA(page, IDC_CUT_JOBS, EM_LIMITTEXT, 260, 0);
    SendDlgItemMessageA(page, IDC_CUT_TABLE, EM_LIMITTEXT, 260, 0);
    if (!c)
        return;
    for (const Check& k : Checks)
        HN_Page(page).Check(k.id, c->*k.member != 0);
    SetDlgItemTextA(page, IDC_CUT_JOBS, c->JobPathFile);
    SetDlgItemTextA(page, IDC_CUT_TABLE, c->MatPathFile);
    // Values other than 0 and 1 show the third button; where the buttons exist, a stored 5 is
    // written back as 2 by Apply.
    const int radio = c->OnePiecePlotting == 0 ? IDC_CUT_ONEPIECE0 : c->OnePiecePlotting == 1 ? IDC_CUT_ONEPIECE1 : IDC_CUT_ONEPIECE2;
    HN_Page(page).Check(radio, true);
    SetDlgItemInt(page, IDC_CUT_TRAVERSE, UINT(c->NumberTraverse), FALSE);
    // Comes last because it reads two of the boxes the loop has just set.
    Enables(page);
}

void Browse(HWND page)
{
    int field;
    std::string filter;
    // Clicking the button takes the focus from the edit field first, so EN_KILLFOCUS has already
    // set g_lastField. Until a path field has been left it is 2, the jobs file.
    if (g_lastField == 1) {
        field = IDC_CUT_TABLE;
        filter = HN_String(19511, "Material tables  (*.TAB)|*.tab|All files (*.*)|*.*||");
    } else if (g_lastField == 2) {
        field = IDC_CUT_JOBS;
        filter = HN_String(19510, "Jobs files  (*.BIN)|*.bin|All files (*.*)|*.*||");
    } else {
        return;
    }
    char path[280] = {};
    GetDlgItemTextA(page, field, path, sizeof path);
    if (!HN_PageFileDialog(page, false, filter.c_str(), path, sizeof path, 0x100C, "c:\\", "", true))
        return;
    SetDlgItemTextA(page, field, path);
    HN_Page(page).Changed();
}

void Apply(HWND page, Options&)
{
    CUTOPT* c = g_CuttingOptions;
    if (!c)
        return;
    for (const Check& k : Checks)
        c->*k.member = HN_Page(page).Checked(k.id) ? 1 : 0;
    GetDlgItemTextA(page, IDC_CUT_JOBS, c->JobPathFile, 260);
    GetDlgItemTextA(page, IDC_CUT_TABLE, c->MatPathFile, 260);
    // Templates without the three buttons keep the stored choice.
    if (GetDlgItem(page, IDC_CUT_ONEPIECE0) || GetDlgItem(page, IDC_CUT_ONEPIECE1) || GetDlgItem(page, IDC_CUT_ONEPIECE2))
        c->OnePiecePlotting = HN_Page(page).Checked(IDC_CUT_ONEPIECE0) ? 0 : HN_Page(page).Checked(IDC_CUT_ONEPIECE1) ? 1 : 2;
    BOOL ok = FALSE;
    const UINT n = GetDlgItemInt(page, IDC_CUT_TRAVERSE, &ok, FALSE);
    // GetDlgItemInt clears ok for an empty or non-numeric field, which is then stored as 0; the
    // text 12 is stored as 12.
    c->NumberTraverse = ok ? int32_t(n) : 0;
    // Saves once all members are taken over; an earlier call would write a mix of new and old
    // values.
    c->Save();
}

class CuttingPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        Init(m_hDlg);
        return TRUE;
    }

    bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam) override { return HN_PageHelpAsked(msg, wParam, lParam); }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (code == EN_KILLFOCUS) {
            if (id == IDC_CUT_TABLE)
                g_lastField = 1;
            else if (id == IDC_CUT_JOBS)
                g_lastField = 2;
            return TRUE;
        }
        if (code == EN_CHANGE) {
            if (id == IDC_CUT_TRAVERSE || id == IDC_CUT_TABLE || id == IDC_CUT_JOBS)
                Changed();
            return TRUE;
        }
        // Has to stand before the click test: BN_CLICKED is 0, so this control's code 1 would
        // otherwise be answered with FALSE.
        if (id == IDC_CUT_NOTIFIER && code == 1) {
            Changed();
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_CUT_BROWSE:
            Browse(page);
            return TRUE;
        case IDC_CUT_OTHERPATH:
        case IDC_CUT_OTHERFILE:
            // These two boxes also decide which fields can be edited, unlike the four below, which
            // only mark the change.
            Enables(page);
            Changed();
            return TRUE;
        case IDC_CUT_BOUNDARY:
        case IDC_CUT_BOUNDARY_FULL:
        case IDC_CUT_INTERNAL:
        case IDC_CUT_INTERNAL_FULL:
            Changed();
            return TRUE;
        default:
            return FALSE;
        }
    }

    void Store(HWND page, Options& o) override { Apply(page, o); }
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeCuttingPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<CuttingPage>(t, param);
}
