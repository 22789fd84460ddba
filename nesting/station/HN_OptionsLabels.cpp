// The Labeling page of the nesting options: what the labels placed on the nested pieces carry.
// Its page parameter is the Labels object of the active session's options.
#include "HN_NestOptionsSheet.h"
#include "HN_Options.h"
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

// Ties a check box to the Labels member behind it, so that Init and Apply can each handle the
// boxes in one loop through the member pointer.
struct Check
{
    int id;
    int32_t Labels::*member;
};
// A box needs a row here to be loaded and stored. To grey out with "Place labels" it also needs
// its id in Others; the style name box is left out there because Rules gives it a stricter
// condition.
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

// Working copy of the font size: filled by Init, replaced when the font field loses the focus, and
// written to the Labels object only by Apply. It stays in one unit whatever unit the page
// displays.
float g_fontSize = 0.0f;  // thousandths of an inch

Labels* Of(HWND page) { return reinterpret_cast<Labels*>(GetWindowLongPtrA(page, DWLP_USER)); }

// Derives the enabled state from the check boxes alone, so it must run after Init has set them and
// again after a click on one of the three boxes it reads.
void Rules(HWND page)
{
    const bool place = HN_PageChecked(page, IDC_LABELS_PLACE);
    const bool user = HN_PageChecked(page, IDC_LABELS_USERTEXT);
    const bool style = HN_PageChecked(page, IDC_LABELS_STYLENAME);
    for (int id : Others)
        EnableWindow(GetDlgItem(page, id), place);
    // With place and user text checked, the style name box is enabled and the text field is open
    // only while style name is unchecked. With place unchecked both are disabled, whatever the
    // other two say.
    EnableWindow(GetDlgItem(page, IDC_LABELS_STYLENAME), place && user);
    EnableWindow(GetDlgItem(page, IDC_LABELS_TEXT), place && user && !style);
}

// Works from g_fontSize and the current base unit, not from the Labels object, so an edit not yet
// applied survives when the sheet calls it through HN_PageNotify.
void ShowFont(HWND page)
{
    HN_PageShowLength(page, IDC_LABELS_FONT, 0, g_fontSize, "%.3f");
    SetDlgItemTextA(page, IDC_LABELS_FONT_UNIT, MTH_Units::GetName(MTH_Units::UNITS(HN_OptionsBaseUnit())));
}

void Init(HWND page, LPARAM lParam)
{
    HN_SetOptionsLastPage(11);
    const PROPSHEETPAGEA* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
    Labels* l = sheetPage ? reinterpret_cast<Labels*>(sheetPage->lParam) : nullptr;
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(l));
    SendDlgItemMessageA(page, IDC_LABELS_SPIN, UDM_SETBUDDY, WPARAM(GetDlgItem(page, IDC_LABELS_PEN)), 0);
    SendDlgItemMessageA(page, IDC_LABELS_SPIN, UDM_SETRANGE32, 1, 32);
    SendDlgItemMessageA(page, IDC_LABELS_TEXT, EM_LIMITTEXT, 255, 0);
    // Without a Labels object the controls keep their initial state, and Apply returns early for
    // the same reason.
    if (!l)
        return;
    for (const Check& c : Checks)
        HN_PageCheck(page, c.id, l->*c.member != 0);
    SetDlgItemInt(page, IDC_LABELS_PEN, UINT(l->LabPenNumber), FALSE);
    SetDlgItemTextA(page, IDC_LABELS_TEXT, l->LabUserText.c_str());
    g_fontSize = l->LabFontSize;
    ShowFont(page);
    Rules(page);
}

// Stores into the Labels object kept in the window's user data; the Options argument is not used.
void Apply(HWND page, Options&)
{
    Labels* l = Of(page);
    if (!l)
        return;
    // Taking the focus from an edit field makes it send EN_KILLFOCUS before SetFocus returns. A
    // font size still being typed thus reaches g_fontSize before it is stored below.
    SetFocus(page);
    for (const Check& c : Checks)
        l->*c.member = HN_PageChecked(page, c.id) ? 1 : 0;
    BOOL ok = FALSE;
    const UINT pen = GetDlgItemInt(page, IDC_LABELS_PEN, &ok, FALSE);
    // Text that does not convert to an unsigned number is stored as pen 0.
    l->LabPenNumber = ok ? int32_t(pen) : 0;
    l->LabFontSize = g_fontSize;
    char text[Labels::UserTextRead + 1] = {};
    GetDlgItemTextA(page, IDC_LABELS_TEXT, text, sizeof text);
    l->LabUserText = CLS_String(text);
    // Only the labels' own section is written.
    l->Save();
}

}  // namespace

INT_PTR CALLBACK LabelsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        Init(page, lParam);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (code == EN_KILLFOCUS) {
            // The font size is read into the working copy before the sheet is told that the field
            // was left.
            if (id == IDC_LABELS_FONT)
                g_fontSize = HN_PageReadLength(page, id);
            if (id == IDC_LABELS_FONT || id == IDC_LABELS_TEXT || id == IDC_LABELS_PEN)
                HN_PageFieldLeft(page, id);
            return TRUE;
        }
        if (code != BN_CLICKED)
            return FALSE;
        if (id == IDC_LABELS_PLACE || id == IDC_LABELS_USERTEXT || id == IDC_LABELS_STYLENAME)
            Rules(page);
        HN_PageChanged(page);
        return TRUE;
    }
    case WM_NOTIFY:
        return HN_PageNotify(page, lParam, ShowFont, Apply);
    default:
        return FALSE;
    }
}
