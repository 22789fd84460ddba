// The pages of the nesting options sheet driven through the real sheet: Bump, Colors, System,
// Park tools and Labeling, what they show in the sheet's unit and what Apply stores.
#include "nesting/tests/OptionsSheetFixture.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/tests/support/OperatorInput.h"

#include <cstdlib>

namespace {

using OptionsPages = OptionsSheetTest;

// The colour dialog of this thread keeps its red, green and blue edits (706 to 708).
void AnswerColour(HWND dialog, COLORREF c)
{
    SetDlgItemInt(dialog, 706, GetRValue(c), FALSE);
    SetDlgItemInt(dialog, 707, GetGValue(c), FALSE);
    SetDlgItemInt(dialog, 708, GetBValue(c), FALSE);
    svtest::ClickDialogButton(dialog, IDOK);
}

// Red alone tells the rows apart as long as i stays below 52, so a colour kept under the wrong row
// is noticed. Row 7 gives 35, 220 and 259 % 256 = 3.
COLORREF ListColour(int i) { return RGB(i * 5, 255 - i * 5, (i * 37) % 256); }

// The colour at the middle of a control as it is drawn.
COLORREF Drawn(HWND control)
{
    // A pending paint is carried out first; otherwise the capture could still hold the colour from
    // before the change.
    UpdateWindow(control);
    const svtest::Bitmap b = svtest::CaptureWindow(control);
    const uint32_t p = b.At(b.width / 2, b.height / 2);
    // The bitmap holds 0xRRGGBB while a COLORREF keeps red in its lowest byte, so the parts are
    // taken out and put together again: 0xC86432 becomes RGB(200, 100, 50).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

TEST_F(OptionsPages, BumpEnableRulesDefaultAndTheSheetsUnit)
{
    // The lambda has to close the sheet itself; what OK stored is read back after Run with a
    // freshly loaded Options.
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Bump);
        ASSERT_NE(nullptr, page);
        // The remembered page number is not the tab position: Bump is tab 1 but reports 3, and
        // System, tab 6, reports 1.
        EXPECT_EQ(3, HN_OptionsLastPage());
        EXPECT_EQ("2.00", Text(page, 2201)) << "the default allowance in millimetres";
        EXPECT_EQ("2.00", Text(page, 2217)) << "no piece menu: the current allowance is the default one";
        // Each click and the states of the dependent fields after it; no piece menu, so the
        // current allowance stays disabled.
        const struct { int click; int control; bool enabled; } rules[] = {
            {0, 2201, false},    {0, 2217, false},   {0, 2218, true},      {0, 2214, true},
            {2208, 2201, true},  {0, 2217, false},   {2202, 2218, false},  {2202, 2218, true},
            {2215, 2214, false}, {2215, 2214, true}, {2208, 2201, false},
        };
        // The rows build on each other, so their order matters: 2208, clicked in the fifth row,
        // stays checked until the last row clicks it off. A click of 0 looks at a field without
        // touching anything.
        for (const auto& r : rules) {
            if (r.click)
                svtest::ClickDialogButton(page, r.click);
            EXPECT_EQ(r.enabled, Enabled(page, r.control)) << r.click << " " << r.control;
        }
        // The table ended with 2208 off and 2201 disabled, so the allowance is switched on again
        // before a value is typed.
        svtest::ClickDialogButton(page, 2208);
        Type(page, 2201, "3");
        EXPECT_EQ("3.00", Text(page, 2217)) << "without a piece menu the current allowance follows";
        svtest::ClickDialogButton(page, 200);
        EXPECT_EQ("2.00", Text(page, 2201));
        EXPECT_EQ("3.00", Text(page, 2217)) << "Default leaves the current allowance";
        EXPECT_EQ("127.00", Text(page, 2206));
        EXPECT_FALSE(Checked(page, 2208)) << "Default: no allowance";
        EXPECT_FALSE(Enabled(page, 2201));
        // Default has just cleared 2208; this click checks it again, which is why offset_acept is
        // stored as 1.
        svtest::ClickDialogButton(page, 2208);
        Type(page, 2206, "50.8");
        Type(page, 2207, "7");
        // Inches on the Miscellaneous page reach this page when it shows again.
        svtest::ClickDialogButton(Show(sheet, Misc), 208);
        page = Show(sheet, Bump);
        EXPECT_EQ("2.00", Text(page, 2206)) << "50.8 mm in inches";
        EXPECT_EQ("in", Text(page, 2211).substr(0, 2));
        Shot(sheet, "options_bump");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    const Options o = Stored();
    EXPECT_EQ(7, o.BaseUnit);
    EXPECT_EQ(7, o.bump.opakovani_uskok);
    // Lengths are stored in thousandths of an inch whatever unit the sheet shows: 50.8 / 25.4 *
    // 1000 = 2000, and the default allowance of 2 mm gives 2 / 25.4 * 1000 = 78.74.
    EXPECT_NEAR(2000.0f, o.bump.uskok, 0.5f);
    EXPECT_NEAR(78.74f, o.bump.offset, 0.01f);
    EXPECT_EQ(1, o.bump.offset_acept);
}

TEST_F(OptionsPages, EveryColourEntryTakesTheChosenColour)
{
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Colors);
        ASSERT_NE(nullptr, page);
        HWND list = GetDlgItem(page, 3201);
        // The loop below counts to Color::Count, so a list of another length ends the lambda here.
        ASSERT_EQ(int(Color::Count), SendMessageA(list, LB_GETCOUNT, 0, 0));
        char last[64] = {};
        SendMessageA(list, LB_GETTEXT, Color::Count - 1, LPARAM(last));
        EXPECT_STREQ("Style 10", last);
        for (int i = 0; i < Color::Count; ++i) {
            // LB_SETCURSEL sends no notification, so the message a user's click would cause is
            // sent by hand; without it the page would not learn of the new row.
            SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
            Command(page, 3201, LBN_SELCHANGE);
            // The answerer has to be in place before the click, because the colour dialog is modal
            // and waits for its answer.
            svtest::DialogAnswerer colour("Color", [i](HWND d) { AnswerColour(d, ListColour(i)); });
            svtest::ClickDialogButton(page, 3203);
            ASSERT_TRUE(colour.Answered()) << i;
            EXPECT_EQ(ListColour(i), Drawn(GetDlgItem(page, 3204))) << i;
        }
        Shot(sheet, "options_colors");
        // The sheet's own button: under Wine a pressed-button message right after the colour
        // dialog sometimes does nothing.
        svtest::ClickDialogButton(sheet, IDOK);
    });
    Options o = Stored();
    EXPECT_EQ(0, o.ActualColor);
    // Template 0 is the active one, so a chosen colour must be found twice: in the template and in
    // the current colours.
    for (int i = 0; i < Color::Count; ++i) {
        EXPECT_EQ(ListColour(i), *o.colorTemplate[0].ByListPosition(i)) << i;
        EXPECT_EQ(ListColour(i), *o.color.ByListPosition(i)) << i;
    }
}

TEST_F(OptionsPages, ATemplateSwitchStoresTheEditsIntoTheTemplateThatWasActive)
{
    {
        Color third;
        third.Init("Color3");
        // Load comes before Save so that the entries not changed here are written back with the
        // values they had.
        third.Load();
        *third.ByListPosition(0) = RGB(10, 20, 30);
        third.Save();
    }
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Colors);
        // No list row is selected first: the colour goes to entry 0, the one checked after the
        // run.
        svtest::DialogAnswerer colour("Color", [](HWND d) { AnswerColour(d, RGB(200, 100, 50)); });
        svtest::ClickDialogButton(page, 3203);
        EXPECT_TRUE(colour.Answered());
        HWND templates = GetDlgItem(page, 3206);
        // The combo box counts from zero, so index 2 is the template named Color3. CB_SETCURSEL
        // tells the page nothing either, hence the notification after it.
        SendMessageA(templates, CB_SETCURSEL, 2, 0);
        Command(page, 3206, CBN_SELCHANGE);
        EXPECT_EQ(RGB(10, 20, 30), Drawn(GetDlgItem(page, 3204))) << "template 3's background";
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    // Written at the switch, whatever the sheet ended with.
    Options o = Stored();
    EXPECT_EQ(RGB(200, 100, 50), *o.colorTemplate[0].ByListPosition(0));
    EXPECT_EQ(RGB(10, 20, 30), *o.colorTemplate[2].ByListPosition(0));
}

TEST_F(OptionsPages, SystemChecksDefaultSliderAndStoredPlaces)
{
    // Stored window places of the left side.
    const std::string settings = regtest::Path(regtest::NestKey, "Settings\\Left");
    // The checks below ask whether these values exist, not what they hold.
    const BYTE placement[44] = {44};
    for (const char* name : {"ToolWin", "ViewWin", "Menu"})
        regtest::Write(settings, name, REG_BINARY, placement, sizeof placement);
    Run(0, [&](HWND sheet) {
        HWND page = Show(sheet, System);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(1, HN_OptionsLastPage());
        EXPECT_FALSE(optest::OnDisplay(GetDlgItem(page, 4410), false)) << "Gen. 1st point in Int.Lines is hidden";
        // The boxes are clicked before Default, so the table is compared with states that Default
        // has set and not just with those the page opened with.
        for (int id = 4400; id <= 4413; ++id)
            svtest::ClickDialogButton(page, id);
        // Default: the table of the states it gives.
        svtest::ClickDialogButton(page, 200);
        const bool defaults[14] = {false, true, true, true, true, true, false, true, false, false, false, false, false, false};
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(defaults[i], Checked(page, 4400 + i)) << 4400 + i;
        // Default left both boxes unchecked, so one click checks each of them.
        svtest::ClickDialogButton(page, 4408);
        svtest::ClickDialogButton(page, 4413);
        // The slider moved by its keys (page size 10) to 250: the scale changes at once.
        HWND slider = GetDlgItem(page, 1075);
        EXPECT_EQ(100, SendMessageA(slider, TBM_GETPOS, 0, 0));
        SetFocus(slider);
        // Page Down moves the slider by 10, so 100 + 15 * 10 = 250; the scale is the position
        // divided by 100.
        for (int i = 0; i < 15; ++i)
            svtest::SendKey(slider, VK_NEXT);
        EXPECT_EQ(250, SendMessageA(slider, TBM_GETPOS, 0, 0));
        EXPECT_FLOAT_EQ(2.5f, HN_SheetOptions()->piece_menu_item_scale) << "before Apply";
        // The three default place buttons forget the places of the session's side.
        svtest::ClickDialogButton(page, 1015);
        EXPECT_FALSE(regtest::Read(settings, "ToolWin").found);
        EXPECT_TRUE(regtest::Read(settings, "ViewWin").found);
        svtest::ClickDialogButton(page, 1017);
        svtest::ClickDialogButton(page, 1018);
        EXPECT_FALSE(regtest::Read(settings, "ViewWin").found);
        EXPECT_FALSE(regtest::Read(settings, "Menu").found);
        Shot(sheet, "options_system");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    const Options o = Stored();
    EXPECT_EQ(1, o.system.ShowMagnify);
    EXPECT_EQ(1, o.ZerroPosFilter);
    EXPECT_EQ(0, o.system.NThide);
    EXPECT_EQ(1, o.ViewMenuInNest);
    EXPECT_FLOAT_EQ(2.5f, o.piece_menu_item_scale);
}

TEST_F(OptionsPages, TheSliderBuildsThePieceMenuAgainAtOnce)
{
    // A nesting window with one piece in its menu, the menu in the nest area.
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->layout->pieces = SvHeapAllocArray<HN_NestKus*>(2);
    HN_CLS_IOKUS piece;
    piece.SetName("Vamp", "40", "G", "S1");
    // The outline is closed by repeating its first point, so four points make a triangle. The box
    // set below has the same extent, 400 by 200.
    const tagAPOINT outline[] = {{0, 0, ATR()}, {400, 0, ATR()}, {400, 200, ATR()}, {0, 0, ATR()}};
    piece.SetPoints(outline, 4, 4);
    piece.boundaryBox.SetF(0.0f, 200.0f, 400.0f, 0.0f);
    piece.orderedOriginals = 1;
    s->layout->AddInputPiece(piece, false, true);
    s->options = new Options;
    // SetUp deleted the station's keys, so Load gives the defaults: the slider starts at 100 and
    // one Page Down makes the scale 1.1.
    s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    s->pieceMenu = new HN_HandState();
    s->matWidth = 4000;
    s->matLength = 2000;
    // The session must be active before the frame is created, as the menu window read below comes
    // into being with the frame.
    g_NestSessions.SetActive(s->key);
    HWND frame = CreateWindowExA(WS_EX_CLIENTEDGE, "TICPROCDLL", "Projector Nesting", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                                 900, 600, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, frame);
    const HWND before = s->pieceMenu->menuWindow;
    ASSERT_NE(nullptr, before);
    // Run is not used here, since the sheet has to be opened for this frame and its piece menu,
    // not for the fixture's plain owner window.
    svtest::DialogAnswerer answer("Nesting options", [&](HWND sheet) {
        HWND slider = GetDlgItem(Show(sheet, System), 1075);
        svtest::SendKey(slider, VK_NEXT);
        // The scale and the new menu are checked while the sheet is still open, so neither may
        // wait for OK.
        EXPECT_FLOAT_EQ(1.1f, s->options->piece_menu_item_scale);
        EXPECT_FALSE(IsWindow(before)) << "the old menu window is gone";
        EXPECT_TRUE(IsWindow(s->pieceMenu->menuWindow)) << "a new one stands in its place";
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(0, ShowNestOptions(frame, 1));
    EXPECT_TRUE(answer.Answered());
    DestroyWindow(frame);
    // The frame's end posts the run's quit message; it is no business of the next sheet.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // The test allocated these objects and frees them once the frame is gone. The cursor and the
    // selection are reached through pieceMenu, so they go before it.
    delete s->layout;
    delete s->options;
    delete s->pieceMenu->cursor;
    s->pieceMenu->FreeSelection();
    delete s->pieceMenu;
}

TEST_F(OptionsPages, ParkToolsKeepsBothSidesAndDrawsTheCross)
{
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Park);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(10, HN_OptionsLastPage());
        HWND x = GetDlgItem(page, 1070), y = GetDlgItem(page, 1071);
        // The default table is stored as 94487 by 39369 thousandths of an inch, which is 2399.97
        // by 999.97 mm.
        EXPECT_EQ(2399, SendMessageA(x, TBM_GETRANGEMAX, 0, 0)) << "the default table, cut to whole millimetres";
        EXPECT_EQ(999, SendMessageA(y, TBM_GETRANGEMAX, 0, 0));
        EXPECT_FALSE(Enabled(page, 1070)) << "parking off";
        svtest::ClickDialogButton(page, 1074);
        EXPECT_TRUE(Enabled(page, 1070));
        // Left: 600 mm across, 250 mm up (the slider counts from the top).
        SendMessageA(x, TBM_SETPOS, TRUE, 600);
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 600), LPARAM(x));
        // The stored height counts from the bottom: position 999 - 250 = 749 must come back as
        // YParkPos_mm 250.
        SendMessageA(y, TBM_SETPOS, TRUE, 999 - 250);
        SendMessageA(page, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 999 - 250), LPARAM(y));
        // The cross at the point: x = 600 / 2399 of the picture's width.
        HWND picture = GetDlgItem(page, 182);
        UpdateWindow(picture);
        RECT r;
        GetClientRect(picture, &r);
        const svtest::Bitmap b = svtest::CaptureWindow(picture);
        // The positions are scaled to pixels with the fraction cut: in a picture 240 wide the line
        // would lie at 600 * 240 / 2399 = 60.
        const int px = int(600 * r.right / 2399), py = int((999 - 250) * r.bottom / 999);
        int red = 0;
        for (int row = 0; row < b.height; ++row)
            if ((b.At(px, row) & 0xFFFFFF) == 0xFF0000)
                ++red;
        // The dashes leave gaps and the circle covers part of the line, so a quarter of the height
        // in red is enough.
        EXPECT_GT(red, b.height / 4) << "a dashed red line through x " << px;
        EXPECT_EQ(0x000000u, b.At(px, py) & 0xFFFFFF) << "the black circle on the point";
        Shot(sheet, "options_park");
        // Right: its own place.
        HWND side = GetDlgItem(page, 1044);
        SendMessageA(side, CB_SETCURSEL, 1, 0);
        Command(page, 1044, CBN_SELCHANGE);
        EXPECT_FALSE(Checked(page, 1074)) << "the right side parks nowhere yet";
        svtest::ClickDialogButton(page, 1074);
        // The height is not moved for the right side, so it is not checked after the run.
        SendMessageA(x, TBM_SETPOS, TRUE, 1800);
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 1800), LPARAM(x));
        // Back to the left: its values again.
        SendMessageA(side, CB_SETCURSEL, 0, 0);
        Command(page, 1044, CBN_SELCHANGE);
        // Both sides share these sliders, so 600 here shows that the 1800 went to the right side
        // and did not replace the left one.
        EXPECT_EQ(600, SendMessageA(x, TBM_GETPOS, 0, 0));
        EXPECT_EQ(999 - 250, SendMessageA(y, TBM_GETPOS, 0, 0));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    const std::string left = regtest::Path(regtest::NestKey, "ParkingHead\\Left");
    const std::string right = regtest::Path(regtest::NestKey, "ParkingHead\\Right");
    Options o;
    // Both calls fill the same fields of o, so the left side is checked before the right one is
    // loaded.
    o.LoadParkingHead(0);
    EXPECT_EQ(600, o.XParkPos_mm);
    EXPECT_EQ(250, o.YParkPos_mm);
    EXPECT_EQ(1, o.Use_Parking);
    o.LoadParkingHead(1);
    EXPECT_EQ(1800, o.XParkPos_mm);
    EXPECT_EQ(1, o.Use_Parking);
    EXPECT_TRUE(regtest::KeyExists(left));
    EXPECT_TRUE(regtest::KeyExists(right));
}

TEST_F(OptionsPages, ParkToolsNeverDividesByATableBelowOneMillimetre)
{
    Options tiny;
    tiny.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    tiny.x_size = 10;  // a quarter of a millimetre
    tiny.y_size = 10;
    tiny.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Park);
        svtest::ClickDialogButton(page, 1074);
        // The table's 0.254 mm is cut to a slider range of 0. Painting the picture with parking on
        // is where the point would be divided by that range.
        UpdateWindow(GetDlgItem(page, 182));
        EXPECT_EQ(0, SendMessageA(GetDlgItem(page, 1070), TBM_GETRANGEMAX, 0, 0));
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(OptionsPages, LabelingEnableRulesFontInInchesAndOnlyItsSection)
{
    {
        Options o;
        o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        o.BaseUnit = MTH_Units::INCH;
        o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Labeling);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(11, HN_OptionsLastPage());
        EXPECT_EQ("0.210", Text(page, 1020)) << "210 thousandths of an inch";
        EXPECT_EQ(MTH_Units::GetName(MTH_Units::INCH), Text(page, 999));
        // Place labels off: every other control is disabled.
        EXPECT_FALSE(Checked(page, 1034));
        for (int id : {1038, 1020, 1064, 1035, 1036, 1063, 1061, 1065, 1037, 1062, 1021})
            EXPECT_FALSE(Enabled(page, id)) << id;
        // From here the checks follow one rule: the user text 1021 is enabled when 1034 and 1037
        // are checked and 1062 is not.
        svtest::ClickDialogButton(page, 1034);
        EXPECT_TRUE(Enabled(page, 1037));
        EXPECT_FALSE(Enabled(page, 1062)) << "the style name follows the user text";
        EXPECT_FALSE(Enabled(page, 1021));
        svtest::ClickDialogButton(page, 1037);
        EXPECT_TRUE(Enabled(page, 1062));
        EXPECT_TRUE(Enabled(page, 1021));
        svtest::ClickDialogButton(page, 1062);
        EXPECT_FALSE(Enabled(page, 1021)) << "user text and style name both checked";
        svtest::ClickDialogButton(page, 1062);
        Type(page, 1020, "0.5");
        // These two fields are filled without the focus-loss message that Type sends, so the page
        // must pick up their values without it.
        SetDlgItemTextA(page, 1021, std::string(300, 'u').c_str());
        SetDlgItemTextA(page, 1038, "7");
        Shot(sheet, "options_labels");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    // There is no Load call: constructing Labels already reads the stored values.
    const Labels l;
    EXPECT_EQ(1, l.LabPlaceLabels);
    EXPECT_EQ(1, l.LabPlUserText);
    EXPECT_EQ(7, l.LabPenNumber);
    EXPECT_NEAR(500.0f, l.LabFontSize, 0.01f);
    EXPECT_EQ(std::string(254, 'u'), l.LabUserText.c_str()) << "255 typed at most, 254 kept";
}

TEST(OptionsCompare, CompareIntDescendingSortsTheLargestFirst)
{
    int v[] = {3, -1, 7, 3, 0};
    qsort(v, 5, sizeof v[0], CompareIntDescending);
    EXPECT_EQ(7, v[0]);
    EXPECT_EQ(3, v[1]);
    EXPECT_EQ(3, v[2]);
    EXPECT_EQ(0, v[3]);
    EXPECT_EQ(-1, v[4]);
    const int a = 2, b = 5;
    // A positive result puts the second value in front, so 2 against 5 gives 1. Exactly 1 and -1
    // are asked for, which is stricter than qsort needs.
    EXPECT_EQ(1, CompareIntDescending(&a, &b));
    EXPECT_EQ(-1, CompareIntDescending(&b, &a));
    EXPECT_EQ(0, CompareIntDescending(&a, &a));
}
