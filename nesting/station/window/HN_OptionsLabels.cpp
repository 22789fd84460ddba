// The Labeling page of the nesting options: what the labels placed on the nested pieces carry.
// Its page parameter is the Labels object of the active session's options.
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/model/HN_Options.h"
#include "common/MTH_Units.h"

#include <commctrl.h>
#include <cstdio>

namespace {

enum : int {
    IDC_LABELS_PLACE = 1034,
    IDC_LABELS_SPIN = 1004,
    IDC_LABELS_PEN = 1038,
    IDC_LABELS_FONT = 1020,
    IDC_LABELS_FONT_UNIT = 999,
    IDC_LABELS_USERTEXT = 1037,
    IDC_LABELS_STYLENAME = 1062,
    IDC_LABELS_TEXT = 1021,
};

// Ties a check box to the Labels member it shows, so that Init and Apply walk one table in
// opposite directions. A box added as a row is loaded and stored without further code.
struct Check
{
    int id;
    int32_t Labels::*member;
};
const Check Checks[] = {{IDC_LABELS_PLACE, &Labels::LabPlaceLabels},
                        {1064, &Labels::LabRotate},
                        {1035, &Labels::LabPlSequenceNumbers},
                        {1036, &Labels::LabPlSizeWidth},
                        {1063, &Labels::LabPlWidth},
                        {1061, &Labels::LabPlPiece},
                        {1065, &Labels::LabPlPerimeter},
                        {IDC_LABELS_USERTEXT, &Labels::LabPlUserText},
                        {IDC_LABELS_STYLENAME, &Labels::LabUseStyleName}};

// The other controls, which follow "Place labels".
const int Others[] = {IDC_LABELS_SPIN, IDC_LABELS_PEN, IDC_LABELS_FONT, IDC_LABELS_FONT_UNIT, 1064, 1035,
                      1036, 1063, 1061, 1065, IDC_LABELS_USERTEXT};

// Works from the boxes on the screen, not from the Labels object, so the boxes must be set before
// it runs. With "Place labels" and the user text both checked, the style name box is enabled, and
// checking that one in turn disables the text field.
void Rules(HWND page)
{
    const bool place = HN_Page(page).Checked(IDC_LABELS_PLACE);
    const bool user = HN_Page(page).Checked(IDC_LABELS_USERTEXT);
    const bool style = HN_Page(page).Checked(IDC_LABELS_STYLENAME);
    for (int id : Others)
        EnableWindow(GetDlgItem(page, id), place);
    // Kept out of Others because it depends on two boxes; the loop would enable it on "Place
    // labels" alone.
    EnableWindow(GetDlgItem(page, IDC_LABELS_STYLENAME), place && user);
    EnableWindow(GetDlgItem(page, IDC_LABELS_TEXT), place && user && !style);
}

void ShowFont(HWND page, float fontSize)
{
    HN_PageShowLength(page, IDC_LABELS_FONT, 0, fontSize, "%.3f");
    SetDlgItemTextA(page, IDC_LABELS_FONT_UNIT, MTH_Units::GetName(MTH_Units::UNITS(HN_OptionsBaseUnit())));
}

// Hands the stored font size to the page's working copy through fontSize. Without a Labels object
// the spin control and text limit are still set up, but no values are shown.
void Init(HWND page, float& fontSize, Labels* l)
{
    HN_SetOptionsLastPage(11);
    SendDlgItemMessageA(page, IDC_LABELS_SPIN, UDM_SETBUDDY, WPARAM(GetDlgItem(page, IDC_LABELS_PEN)), 0);
    // The arrows step the pen number from 1 to 32.
    SendDlgItemMessageA(page, IDC_LABELS_SPIN, UDM_SETRANGE32, 1, 32);
    SendDlgItemMessageA(page, IDC_LABELS_TEXT, EM_LIMITTEXT, 255, 0);
    if (!l)
        return;
    for (const Check& c : Checks)
        HN_Page(page).Check(c.id, l->*c.member != 0);
    SetDlgItemInt(page, IDC_LABELS_PEN, UINT(l->LabPenNumber), FALSE);
    SetDlgItemTextA(page, IDC_LABELS_TEXT, l->LabUserText.c_str());
    fontSize = l->LabFontSize;
    ShowFont(page, fontSize);
    // Comes last because it reads the check boxes filled above.
    Rules(page);
}

void Apply(HWND page, float fontSize, Labels* l)
{
    if (!l)
        return;
    SetFocus(page);
    for (const Check& c : Checks)
        l->*c.member = HN_Page(page).Checked(c.id) ? 1 : 0;
    BOOL ok = FALSE;
    const UINT pen = GetDlgItemInt(page, IDC_LABELS_PEN, &ok, FALSE);
    // An empty or non-numeric pen field is stored as 0.
    l->LabPenNumber = ok ? int32_t(pen) : 0;
    l->LabFontSize = fontSize;
    // The extra byte holds the terminating zero, so up to UserTextRead characters of the field are
    // kept.
    char text[Labels::UserTextRead + 1] = {};
    GetDlgItemTextA(page, IDC_LABELS_TEXT, text, sizeof text);
    l->LabUserText = CLS_String(text);
    // Only the labels' own section is written.
    l->Save();
}

// The page edits the labels of the options the sheet opened on.
class LabelsPage : public HN_OptionsPage {
public:
    LabelsPage(const HN_PageTemplate& t, LPARAM param) : HN_OptionsPage(t, param)
    {
        // Points into the sheet's options and is not owned, so those options must outlive the
        // page. It stays null when the sheet has none, and Init and Apply then return early.
        if (Options* o = HN_SheetOptions())
            m_labels = &o->labels;
    }

protected:
    BOOL OnOpen() override
    {
        Init(m_hDlg, m_fontSize, m_labels);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND) override
    {
        const HWND page = m_hDlg;
        if (code == EN_KILLFOCUS) {
            // The size is taken in the unit now shown, before the common handling of a left field
            // runs.
            if (id == IDC_LABELS_FONT)
                m_fontSize = HN_PageReadLength(page, id);
            if (id == IDC_LABELS_FONT || id == IDC_LABELS_TEXT || id == IDC_LABELS_PEN)
                HN_PageFieldLeft(page, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        // These three boxes decide what Rules enables; clicks on the others just mark the page
        // changed.
        if (id == IDC_LABELS_PLACE || id == IDC_LABELS_USERTEXT || id == IDC_LABELS_STYLENAME)
            Rules(page);
        Changed();
        return TRUE;
    }

    // The base unit is shared by the sheet and may have changed on another page, so the size is
    // written again from the working copy, which does not depend on the unit.
    void Activated() override { ShowFont(m_hDlg, m_fontSize); }
    // The options passed in are not used: the values go through m_labels.
    void Store(HWND page, Options&) override { Apply(page, m_fontSize, m_labels); }

private:
    Labels* m_labels = nullptr;
    // The working copy of the font size, thousandths of an inch.
    float m_fontSize = 0.0f;
};

}  // namespace

std::unique_ptr<HN_OptionsPage> HN_MakeLabelsPage(const HN_PageTemplate& t, LPARAM param)
{
    return HN_NewPage<LabelsPage>(t, param);
}
