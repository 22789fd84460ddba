// The Bump page of the nesting options: the steps and distances of the bump and the allowances.
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"

#include <commctrl.h>

namespace {

enum : int {
    IDC_BUMP_STEPS = 2207,
    IDC_BUMP_ALLOWANCE = 2201,
    IDC_BUMP_ALLOWANCE_UNIT = 2213,
    IDC_BUMP_CURRENT = 2217,
    IDC_BUMP_CURRENT_UNIT = 2216,
    IDC_BUMP_SHIFT = 2203,
    IDC_BUMP_OVERLAP = 2202,
    IDC_BUMP_OVERLAP_AREA = 2218,
    IDC_BUMP_USE_ALLOWANCE = 2208,
    IDC_BUMP_MAT_ALLOWANCE = 2214,
    IDC_BUMP_IGNORE = 2215,
    IDC_DEFAULT = 200,
};

// The distances: field, unit label, option.
struct Length
{
    int id;
    int label;
    float Bump_opt::*member;
};
// ShowLengths, Commit, Defaults and Apply all walk this table, so a distance entered here is
// shown, read, reset and stored without further code. The current allowance is absent because it
// is kept in the hand state, not in Bump_opt.
const Length Lengths[] = {{2206, 2211, &Bump_opt::uskok}, {2205, 2209, &Bump_opt::odskok}, {2204, 2210, &Bump_opt::doraz},
                          {IDC_BUMP_ALLOWANCE, IDC_BUMP_ALLOWANCE_UNIT, &Bump_opt::offset}};

struct Check
{
    int id;
    int32_t Bump_opt::*member;
};
// Walked by ShowAll, Defaults, Apply and OnCommand; a checkbox missing here would neither be shown
// nor stored. The options hold 1 or 0.
const Check Checks[] = {{IDC_BUMP_SHIFT, &Bump_opt::shift},
                        {IDC_BUMP_OVERLAP, &Bump_opt::overlaped},
                        {IDC_BUMP_OVERLAP_AREA, &Bump_opt::OverlapedMaterial},
                        {IDC_BUMP_USE_ALLOWANCE, &Bump_opt::offset_acept},
                        {IDC_BUMP_MAT_ALLOWANCE, &Bump_opt::offset_mat_acept},
                        {IDC_BUMP_IGNORE, &Bump_opt::all_offset_ignore}};

// The working copies: the numbers of the bump options and the current allowance.
struct BumpCopy
{
    Bump_opt bump;
    float current = 0.0f;
};

// Null both without an active session and for a session without a piece menu, so callers need a
// single test. It is looked up afresh on each call because the active session can change while the
// page is open.
HN_HandState* PieceMenu()
{
    HN_NestSession* s = g_NestSessions.GetActive();
    return s ? s->pieceMenu : nullptr;
}

void ShowLengths(HWND page, BumpCopy& copy)
{
    for (const Length& l : Lengths)
        HN_PageShowLength(page, l.id, l.label, copy.bump.*l.member);
    HN_PageShowLength(page, IDC_BUMP_CURRENT, IDC_BUMP_CURRENT_UNIT, copy.current);
}

void AllowanceRules(HWND page)
{
    const bool use = HN_Page(page).Checked(IDC_BUMP_USE_ALLOWANCE);
    EnableWindow(GetDlgItem(page, IDC_BUMP_ALLOWANCE), use);
    // The current allowance is stored in the piece menu's state, so its field also needs a piece
    // menu, not just the checkbox.
    EnableWindow(GetDlgItem(page, IDC_BUMP_CURRENT), use && PieceMenu());
}

void OverlapRule(HWND page)
{
    EnableWindow(GetDlgItem(page, IDC_BUMP_OVERLAP_AREA), HN_Page(page).Checked(IDC_BUMP_OVERLAP));
}

void MaterialRule(HWND page)
{
    // Opposite sense to the other rules: ticking the box disables the dependent one.
    EnableWindow(GetDlgItem(page, IDC_BUMP_MAT_ALLOWANCE), !HN_Page(page).Checked(IDC_BUMP_IGNORE));
}

void ShowAll(HWND page, BumpCopy& copy)
{
    // Values go in before the rules run, because the rules read the checkboxes from the page and
    // not from the copy.
    SetDlgItemInt(page, IDC_BUMP_STEPS, UINT(copy.bump.opakovani_uskok), TRUE);
    for (const Check& c : Checks)
        HN_Page(page).Check(c.id, copy.bump.*c.member != 0);
    ShowLengths(page, copy);
    AllowanceRules(page);
    OverlapRule(page);
    MaterialRule(page);
}

// Takes one field into the working copy when it loses the focus. An id that is neither the steps,
// the current allowance nor in Lengths returns before HN_PageFieldLeft.
void Commit(HWND page, BumpCopy& copy, int id)
{
    if (id == IDC_BUMP_STEPS) {
        copy.bump.opakovani_uskok = int32_t(HN_PageNumber(page, id));
    } else if (id == IDC_BUMP_CURRENT) {
        copy.current = HN_PageReadLength(page, id);
    } else {
        const Length* l = nullptr;
        for (const Length& x : Lengths)
            if (x.id == id)
                l = &x;
        if (!l)
            return;
        copy.bump.*l->member = HN_PageReadLength(page, id);
        // Without a piece menu the current allowance follows the default one.
        if (id == IDC_BUMP_ALLOWANCE && !PieceMenu()) {
            copy.current = copy.bump.offset;
            HN_PageShowLength(page, IDC_BUMP_CURRENT, IDC_BUMP_CURRENT_UNIT, copy.current);
        }
    }
    HN_PageFieldLeft(page, id);
}

void Defaults(BumpCopy& copy)
{
    // A freshly constructed Bump_opt supplies the default values; the sheet's options stay as they
    // are until Apply.
    Bump_opt d;
    d.SetDefault(copy.bump.opakovani_uskok, d.opakovani_uskok);
    for (const Length& l : Lengths)
        d.SetDefault(copy.bump.*l.member, d.*l.member);
    for (const Check& c : Checks)
        d.SetDefault(copy.bump.*c.member, d.*c.member);
}

void Apply(HWND page, BumpCopy& copy, Options& o)
{
    // Moving the focus makes a field still being typed in send EN_KILLFOCUS, which runs Commit
    // before the copy is read below.
    SetFocus(page);
    o.bump.opakovani_uskok = copy.bump.opakovani_uskok;
    for (const Length& l : Lengths)
        o.bump.*l.member = copy.bump.*l.member;
    // Checkboxes are taken from the page itself, the numbers above from the copy.
    for (const Check& c : Checks)
        o.bump.*c.member = HN_Page(page).Checked(c.id) ? 1 : 0;
    // The current allowance goes to the active session's piece menu; without one it has nowhere to
    // be stored and is dropped.
    if (HN_HandState* h = PieceMenu())
        h->gap = copy.current;
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
}

// The Miscellaneous page may have changed the unit.
void Activated(HWND page, BumpCopy& copy)
{
    ShowLengths(page, copy);
    AllowanceRules(page);
}

// Edits m_copy only; the sheet's options change when Store calls Apply, so leaving without storing
// discards the edits.
class BumpPage : public HN_OptionsPage {
public:
    using HN_OptionsPage::HN_OptionsPage;

protected:
    BOOL OnOpen() override
    {
        const HWND page = m_hDlg;
        HN_SetOptionsLastPage(3);
        if (Options* o = HN_SheetOptions()) {
            m_copy.bump = o->bump;
            const HN_HandState* h = PieceMenu();
            // The live gap wins over the default allowance: with a gap of 5 and an offset of 3 the
            // page shows 5 as current, and 3 only when there is no piece menu.
            m_copy.current = h ? h->gap : m_copy.bump.offset;
        }
        ShowAll(page, m_copy);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (code == EN_KILLFOCUS) {
            Commit(page, m_copy, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        switch (id) {
        case IDC_DEFAULT:
            Defaults(m_copy);
            ShowAll(page, m_copy);
            return TRUE;
        case IDC_BUMP_SHIFT:
        case IDC_BUMP_OVERLAP:
        case IDC_BUMP_MAT_ALLOWANCE:
        case IDC_BUMP_OVERLAP_AREA:
            OverlapRule(page);
            break;
        case IDC_BUMP_IGNORE:
            MaterialRule(page);
            break;
        case IDC_BUMP_USE_ALLOWANCE:
            AllowanceRules(page);
            break;
        default:
            break;
        }
        // The qualified name selects the struct of this file whatever members the base class has.
        // Buttons that are not in the table match nothing here.
        for (const ::Check& c : Checks)
            if (c.id == id)
                m_copy.bump.*c.member = Checked(id) ? 1 : 0;
        Changed();
        return TRUE;
    }

    // The qualification is needed: a plain Activated would find this member, not the function
    // above.
    void Activated() override { ::Activated(m_hDlg, m_copy); }
    void Store(HWND page, Options& o) override { Apply(page, m_copy, o); }

private:
    BumpCopy m_copy;
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeBumpPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<BumpPage>(t, param);
}
