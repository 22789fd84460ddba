// The System page of the nesting options: what the station's windows show, the size of the piece
// menu's items and the stored places of its windows.
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "common/OPT_RegOptions.h"

#include <commctrl.h>
#include <cstdio>

namespace {

enum : int {
    IDC_SYSTEM_SLIDER = 1075,
    IDC_SYSTEM_TOOLPOS = 1015,
    IDC_SYSTEM_VIEWPOS = 1017,
    IDC_SYSTEM_MENUPOS = 1018,
    IDC_DEFAULT = 200,
};

// A check box and the value it holds: a member of the System options or of the Options.
struct Check
{
    // Each row sets one of the four member pointers and leaves the others null, which lets int32
    // and byte members of both classes share one table.
    int id;
    int32_t System::*sys;
    uint8_t System::*sysByte;
    int32_t Options::*opt;
    uint8_t Options::*optByte;
    bool def;  // state after Default
};
// Init, Apply and Default walk this table, so a new check box needs just a row here.
const Check Checks[] = {
    {4400, &System::NThide, nullptr, nullptr, nullptr, false},
    {4401, &System::NIhide, nullptr, nullptr, nullptr, true},
    {4402, &System::Internal, nullptr, nullptr, nullptr, true},
    {4403, &System::SavePieceMenu, nullptr, nullptr, nullptr, true},
    {4404, &System::ToolExtent, nullptr, nullptr, nullptr, true},
    {4405, &System::NewMenuColor, nullptr, nullptr, nullptr, true},
    {4406, &System::RealPSM, nullptr, nullptr, nullptr, false},
    {4407, nullptr, nullptr, nullptr, &Options::ViewMenuInNest, true},
    {4408, &System::ShowMagnify, nullptr, nullptr, nullptr, false},
    {4409, &System::CheckPlanNest, nullptr, nullptr, nullptr, false},
    {4410, nullptr, &System::FirstPointIntLines, nullptr, nullptr, false},
    {4411, &System::DownCountCutPieces, nullptr, nullptr, nullptr, false},
    {4412, nullptr, &System::VacuumSelCol, nullptr, nullptr, false},
    {4413, nullptr, nullptr, &Options::ZerroPosFilter, nullptr, false},
};

// Picks the member by the first pointer that is set. The last line has no test of its own and
// relies on the row having optByte.
int Value(const Options& o, const Check& c)
{
    if (c.sys)
        return o.system.*c.sys;
    if (c.sysByte)
        return o.system.*c.sysByte;
    if (c.opt)
        return o.*c.opt;
    return o.*c.optByte;
}

// Must test the pointers in the same order as Value, so that a box is written to the member it was
// read from. The members receive 0 or 1.
void Store(Options& o, const Check& c, bool on)
{
    if (c.sys)
        o.system.*c.sys = on;
    else if (c.sysByte)
        o.system.*c.sysByte = on;
    else if (c.opt)
        o.*c.opt = on;
    else
        o.*c.optByte = on;
}

void Init(HWND page, const Options* o)
{
    HN_SetOptionsLastPage(1);
    HWND slider = GetDlgItem(page, IDC_SYSTEM_SLIDER);
    // The slider holds the item scale in hundredths, from 1.00 to 3.00.
    SendMessageA(slider, TBM_SETRANGE, FALSE, MAKELPARAM(100, 300));
    SendMessageA(slider, TBM_SETPAGESIZE, 0, 10);
    if (!o)
        return;
    for (const Check& c : Checks)
        HN_Page(page).Check(c.id, Value(*o, c) != 0);
    // The half rounds to the nearest step: a scale of 1.15 held as slightly less gives 115 instead
    // of 114.
    SendMessageA(slider, TBM_SETPOS, TRUE, LPARAM(o->piece_menu_item_scale * 100.0f + 0.5f));
}

// The piece menu built again, so that a new item size shows at once.
void RebuildPieceMenu(HN_NestSession& s)
{
    if (!s.pieceMenu || !s.options)
        return;
    // The menu is left alone only when ViewMenuInNest is off, screenFlagA is set and the session
    // has a partner, all three together.
    if (!(s.options->ViewMenuInNest || !s.screenFlagA || !s.partnerKey))
        return;
    // The stored handle may belong to a window already gone, so it is checked before the old menu
    // is destroyed and a new one started.
    if (s.pieceMenu->menuWindow && IsWindow(s.pieceMenu->menuWindow))
        DestroyWindow(s.pieceMenu->menuWindow);
    StartMenuNest(s);
}

void SliderDropped(HWND page, Options& o)
{
    const LRESULT p = SendMessageA(GetDlgItem(page, IDC_SYSTEM_SLIDER), TBM_GETPOS, 0, 0);
    if (p >= 100 && p < 600) {
        // Goes straight into the options, not at Apply, because the menu rebuilt below should show
        // the new size: position 150 becomes a scale of 1.5.
        o.piece_menu_item_scale = float(p) / 100.0f;
        HN_Page(page).Changed();
    }
    if (HN_NestSession* s = g_NestSessions.GetActive())
        RebuildPieceMenu(*s);
}

// Forgets a stored window place of the active session's side.
void ForgetPlace(const char* name)
{
    const HN_NestSession* s = g_NestSessions.GetActive();
    // Of two partnered sessions the one with the higher key is the right one: with keys 1 and 2, 2
    // is right. A session without a partner, or no active session, counts as left.
    const bool right = s && s->partnerKey && s->key >= s->partnerKey;
    char section[32];
    snprintf(section, sizeof section, "Settings\\%s", right ? "Right" : "Left");
    OPT_RegOptions("Ombrel", "Sarvel\\Nest", section).DeleteValue(name, 1);
}

// Reads every box of the table from the screen, so clicks need no working copy and merely mark the
// page changed.
void Apply(HWND page, Options& o)
{
    for (const Check& c : Checks)
        Store(o, c, HN_Page(page).Checked(c.id));
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

class SystemPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        Init(m_hDlg, HN_SheetOptions());
        return TRUE;
    }

    bool OnHScroll(int code, int, HWND bar) override
    {
        Options* o = HN_SheetOptions();
        // Waits for the end of the movement, so the piece menu is rebuilt once and not at every
        // step of a drag.
        if (bar == GetDlgItem(m_hDlg, IDC_SYSTEM_SLIDER) && code == TB_ENDTRACK && o)
            SliderDropped(m_hDlg, *o);
        return true;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_SYSTEM_TOOLPOS:
            // The three place buttons act on the stored settings at once; they do not wait for
            // Apply and do not mark the page changed.
            ForgetPlace("ToolWin");
            return TRUE;
        case IDC_SYSTEM_VIEWPOS:
            ForgetPlace("ViewWin");
            return TRUE;
        case IDC_SYSTEM_MENUPOS:
            ForgetPlace("Menu");
            return TRUE;
        case IDC_DEFAULT:
            // The qualified name is the table's row type, since inside the class the plain name is
            // the method that sets a box. The options keep their check box values until Apply.
            for (const ::Check& c : Checks)
                Check(c.id, c.def);
            SendMessageA(GetDlgItem(m_hDlg, IDC_SYSTEM_SLIDER), TBM_SETPOS, TRUE, 100);
            Changed();
            return TRUE;
        default:
            Changed();
            return TRUE;
        }
    }

    // Hides the function of the same name that writes a single box; Apply, being outside the
    // class, still reaches that one.
    void Store(HWND page, Options& o) override { Apply(page, o); }
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeSystemPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<SystemPage>(t, param);
}
