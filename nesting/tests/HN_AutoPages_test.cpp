// The automatic nesting's option pages in a property sheet and the rectangular repeat's dialog,
// driven by real messages.
#include "nesting/station/window/HN_AutoPages.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/MTH_Units.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <prsht.h>
#include <string>

namespace {

// Each test gets one active nesting session with its own Options, opens the real pages or dialog,
// sends them messages and then checks what came back. The pages work on that session's options, so
// a value set there before OpenSheet is what the page shows, and Apply brings the edits back.
class AutoPages : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        g_NestSessions.Alloc(1);
        s = g_NestSessions.Add(0);
        s->options = new Options;
        s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        g_NestSessions.SetActive(s->key);
    }
    // The order matters: the sheet goes first, while the options its pages work on still exist,
    // and the options are deleted while s still points into the session list that Free empties.
    void TearDown() override
    {
        // Stays null in a test that never calls OpenSheet, such as the one for the rectangular
        // dialog.
        if (sheet)
            DestroyWindow(sheet);
        delete s->options;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }

    // A modeless sheet with the two pages; the page shown first is AUNEST.
    void OpenSheet()
    {
        PROPSHEETPAGEA pages[2] = {};
        const char* templates[2] = {"AUNEST", "CUTSEQUENCE"};
        DLGPROC procs[2] = {HN_AunestPageProc, HN_CutSequencePageProc};
        for (int i = 0; i < 2; ++i) {
            pages[i].dwSize = sizeof pages[i];
            pages[i].hInstance = GetModuleHandleA(nullptr);
            pages[i].pszTemplate = templates[i];
            pages[i].pfnDlgProc = procs[i];
            // The modeless sheet outlives this function, so the page is given the address of a
            // fixture member and not of a local.
            pages[i].lParam = reinterpret_cast<LPARAM>(&unit);
        }
        PROPSHEETHEADERA h = {};
        h.dwSize = sizeof h;
        // PSH_MODELESS makes PropertySheetA return at once with the window handle, hence the cast
        // below. Without it the call would block until the sheet is closed.
        h.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
        h.hInstance = GetModuleHandleA(nullptr);
        h.pszCaption = "Options";
        h.nPages = 2;
        h.ppsp = pages;
        sheet = reinterpret_cast<HWND>(PropertySheetA(&h));
        // A fatal assertion leaves only this helper, not the test that called it, so the tests
        // also check Page() for null before using it.
        ASSERT_NE(sheet, nullptr);
        ShowWindow(sheet, SW_SHOW);
        svtest::PumpMessages(100);
    }
    HWND Page() { return PropSheet_GetCurrentPageHwnd(sheet); }
    void Apply()
    {
        // PSM_APPLY acts like the Apply button even though the sheet hides it, and leaves the
        // sheet open, so a test can go on clicking and apply again.
        SendMessageA(sheet, PSM_APPLY, 0, 0);
        svtest::PumpMessages(50);
    }
    // Types a value into an edit and moves the focus on, as the operator does.
    void Type(HWND page, int id, const char* text)
    {
        HWND edit = GetDlgItem(page, id);
        SetFocus(edit);
        // Selects the whole text, so that the first typed character replaces the old value.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        for (const char* c = text; *c; ++c)
            svtest::SendChar(edit, *c);
        // Leaving the edit makes it send EN_KILLFOCUS. The target is a control of the AUNEST page,
        // so this helper fits that page only.
        SetFocus(GetDlgItem(page, IDC_AUNEST_MOUSE));
        svtest::PumpMessages(20);
    }

    int32_t unit = MTH_Units::MM;
    HN_NestSession* s = nullptr;
    HWND sheet = nullptr;
};

}  // namespace

TEST_F(AutoPages, NestomatPageEditsBothSidesWithTheirOwnValues)
{
    Options& o = *s->options;
    o.StartXNestomat = 1000;   // 25.40 mm
    o.SizeXNestomat = 20000;
    o.RotateNestomat = 1;
    o.TypeNestomat = 1;
    o.SaveNestomat(0);
    // The same object is reused for side 1, so fields not set again, such as SizeXNestomat, are
    // stored there with the values of side 0.
    o.StartXNestomat = 3937;
    o.RotateNestomat = 7;      // an unknown code: shown as free, kept as it is
    o.TypeNestomat = 0;
    o.SaveNestomat(1);
    // Puts side 0 back into the live options, which still hold the values of side 1 after the
    // second save.
    o.LoadNestomat(0);
    OpenSheet();
    HWND page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(svtest::WindowText(GetDlgItem(page, IDC_AUNEST_STARTX)), "25.40");
    EXPECT_EQ(svtest::WindowText(GetDlgItem(page, IDC_AUNEST_UNIT4)), MTH_Units::GetShortName(MTH_Units::MM));
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_AUNEST_ROT_NONE + 1), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_AUNEST_MOUSE), BST_CHECKED);
    svtest::SaveScreenshot("AutoPagesNestomat");

    // The right side: its own values.
    HWND combo = GetDlgItem(page, IDC_AUNEST_SIDE);
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_AUNEST_SIDE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    // 3937 thousandths of an inch are 99.9998 mm, shown rounded to two decimals.
    EXPECT_EQ(svtest::WindowText(GetDlgItem(page, IDC_AUNEST_STARTX)), "100.00");
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_AUNEST_ROT_NONE + 3), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_AUNEST_MOUSE), BST_UNCHECKED);
    Type(page, IDC_AUNEST_SIZEY, "50.9");
    // Back to the left side: typed there too.
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_AUNEST_SIDE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Type(page, IDC_AUNEST_STARTY, "2.6");
    svtest::ClickDialogButton(page, IDC_AUNEST_ROT_NONE + 2);
    Apply();

    // A fresh object proves that the values were stored and not just left in the session's
    // options.
    Options check;
    check.LoadNestomat(0);
    EXPECT_EQ(check.StartXNestomat, 1000);
    EXPECT_EQ(check.StartYNestomat, 102) << "2.6 mm in thousandths of an inch, truncated";
    EXPECT_EQ(check.SizeXNestomat, 20000);
    EXPECT_EQ(check.RotateNestomat, 2);
    EXPECT_EQ(check.TypeNestomat, 1);
    check.LoadNestomat(1);
    EXPECT_EQ(check.StartXNestomat, 3937);
    // 50.9 mm / 0.0254 = 2003.9, truncated. It was typed before the switch back to the left side
    // and must survive it.
    EXPECT_EQ(check.SizeYNestomat, 2003);
    EXPECT_EQ(check.RotateNestomat, 7) << "written back as it was";
    EXPECT_EQ(HN_LastOptionsPage(), 9);
}

TEST_F(AutoPages, SequencerPageCyclesOriginAndDirection)
{
    s->options->SequenceCutDirection = 2;
    s->options->ManualAutoSequenceCut = 1;
    OpenSheet();
    PropSheet_SetCurSel(sheet, nullptr, 1);
    svtest::PumpMessages(50);
    // Fetched after the switch, because the current page is now another window.
    HWND page = Page();
    ASSERT_NE(page, nullptr);
    // Already recorded when the page is shown, before any Apply.
    EXPECT_EQ(HN_LastOptionsPage(), 8);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_SEQ_ENABLE), BST_CHECKED);
    svtest::SaveScreenshot("AutoPagesSequencer");
    // Four origin clicks and two direction clicks are full cycles, so the direction code comes
    // back to 2.
    for (int i = 0; i < 4; ++i)
        svtest::ClickDialogButton(page, IDC_SEQ_ORIGIN);
    for (int i = 0; i < 2; ++i)
        svtest::ClickDialogButton(page, IDC_SEQ_DIRECTION);
    Apply();
    EXPECT_EQ(s->options->SequenceCutDirection, 2);
    // One step each: the next corner of the family, then the other direction there.
    svtest::ClickDialogButton(page, IDC_SEQ_ORIGIN);
    Apply();
    EXPECT_EQ(s->options->SequenceCutDirection, 3);
    svtest::ClickDialogButton(page, IDC_SEQ_ORIGIN);
    svtest::ClickDialogButton(page, IDC_SEQ_DIRECTION);
    svtest::ClickDialogButton(page, IDC_SEQ_DISABLE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SEQ_ORIGIN)));
    Apply();
    // Disabling greys the origin button, but the steps clicked before it are still saved.
    EXPECT_EQ(s->options->SequenceCutDirection, 4);
    EXPECT_EQ(s->options->ManualAutoSequenceCut, 0);
}

TEST_F(AutoPages, RectangularDialogShowsAndReturnsItsParametersAndRefusesNoRows)
{
    s->options->BaseUnit = MTH_Units::MM;
    RectAutoParams p{0, 0, 1000.0f, 500.0f};  // a failed measure: no rows, no columns
    std::string rowsShown, distanceShown;
    bool refusedAndOpen = false;
    // Both answerers must exist before DialogBoxParamA, which does not return until the dialog
    // closes. This one closes the message box raised by the first OK, when rows and columns are
    // still 0.
    svtest::DialogAnswerer refusal("Sarvel Nesting", [](HWND box) { svtest::ClickDialogButton(box, IDOK); });
    svtest::DialogAnswerer answer("Rectangular Nestomat", [&](HWND d) {
        rowsShown = svtest::WindowText(GetDlgItem(d, IDC_AUNESTCR_ROWS));
        distanceShown = svtest::WindowText(GetDlgItem(d, IDC_AUNESTCR_ROWDIST));
        svtest::SaveScreenshot("AutoPagesRectangular");
        svtest::ClickDialogButton(d, IDOK);
        refusedAndOpen = IsWindow(d) && IsWindowVisible(d);
        SetDlgItemTextA(d, IDC_AUNESTCR_ROWS, "3");
        SetDlgItemTextA(d, IDC_AUNESTCR_COLUMNS, "4");
        // 25.4 mm become 1000 thousandths of an inch, replacing the 500 passed in. The row
        // distance is left alone and must return as 1000.
        SetDlgItemTextA(d, IDC_AUNESTCR_COLDIST, "25.4");
        svtest::ClickDialogButton(d, IDOK);
    });
    const INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), "AUNESTCR", nullptr, HN_AunestCrProc,
                                      reinterpret_cast<LPARAM>(&p));
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(refusal.Answered());
    EXPECT_TRUE(refusedAndOpen);
    EXPECT_EQ(rowsShown, "0");
    EXPECT_EQ(distanceShown.substr(0, 6), "25.400");
    EXPECT_EQ(p.rows, 3);
    EXPECT_EQ(p.columns, 4);
    EXPECT_NEAR(p.rowDistance, 1000.0f, 0.01f);
    EXPECT_NEAR(p.columnDistance, 1000.0f, 0.05f);
}
