// RENAME, PIECELIST and the About dialog through the dialog answerer.
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "ordermanager/SmallDialogs.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// The answerer is set up before the blocking dialog call, and its callback works the dialog while
// that call runs. What the callback reads goes into locals that are checked after the dialog has
// returned.
TEST(SmallDialogs, RenameKeepsThirtyTwoCharacters)
{
    char name[34] = "OLD";
    std::string shown;
    svtest::DialogAnswerer answer("New name", [&](HWND d) {
        shown = svtest::WindowText(GetDlgItem(d, 40016));
        SetDlgItemTextA(d, 40016, "");
        // WM_CHAR goes through the edit control's typing limit, which setting the text directly
        // would bypass.
        for (char c : std::string(33, 'a'))  // typed: the field takes 33
            SendMessageA(GetDlgItem(d, 40016), WM_CHAR, WPARAM(c), 0);
        SendMessageA(GetDlgItem(d, 40016), WM_CHAR, 'z', 0);
        svtest::SaveScreenshot("om_rename_dialog");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowRenameDialog(nullptr, name));
    EXPECT_EQ("OLD", shown);
    EXPECT_EQ(std::string(32, 'a'), name);
    // The buffer still holds the 32 letters of the first run, so a cancel that copied NEW out
    // would show.
    svtest::DialogAnswerer cancel("New name", [&](HWND d) {
        SetDlgItemTextA(d, 40016, "NEW");
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(0, ShowRenameDialog(nullptr, name));
    EXPECT_EQ(std::string(32, 'a'), name);
}

TEST(SmallDialogs, PieceListChoosesSelectedEntries)
{
    CLS_ListNames names(0);
    for (const char* n : {"VAMP", "QUARTER", "LINING"})
        names.AddText(n);
    // One slot more than the three names, filled with -1 so that an index written by the dialog
    // stands out.
    int32_t chosen[4] = {-1, -1, -1, -1};
    int32_t count = 0;
    PieceListBlock block{&names, chosen, &count};
    struct Step {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR result;
        int32_t countIn;
    };
    // Both start as true, so the final checks for false pass only if the invert step really ran.
    bool okAfterInvert = true, previousEnabled = true;
    Step steps[] = {
        {"all selected at the start", [](HWND d) { svtest::ClickDialogButton(d, IDOK); }, 1, 0},
        {"invert disables OK", [&](HWND d) {
             previousEnabled = IsWindowEnabled(GetDlgItem(d, 1186));
             svtest::ClickDialogButton(d, 1184);
             okAfterInvert = IsWindowEnabled(GetDlgItem(d, IDOK));
             EXPECT_TRUE(optest::ToggleInList(GetDlgItem(d, 1182), 2));
             svtest::SaveScreenshot("om_piecelist_dialog");
             svtest::ClickDialogButton(d, IDOK);
         }, 1, 0},
        {"previous", [](HWND d) { svtest::ClickDialogButton(d, 1186); }, kPieceListPrevious, 5},
        {"cancel", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }, 2, 0},
    };
    for (Step& s : steps) {
        // The count is input and output at once: the first OK leaves 3 in it, so each step sets
        // its own value again.
        count = s.countIn;
        svtest::DialogAnswerer answer("Pieces", s.act);
        EXPECT_EQ(s.result, ShowPieceListDialog(nullptr, &block)) << s.what;
        if (s.result == 1 && std::string(s.what) == "all selected at the start") {
            EXPECT_EQ(3, count);
            // Indices count from 0 in list order: with all three chosen, the third slot holds 2.
            EXPECT_EQ(2, chosen[2]);
        }
    }
    EXPECT_FALSE(previousEnabled) << "greyed for a count of 0";
    EXPECT_FALSE(okAfterInvert);
    CLS_ListNames empty(0);
    PieceListBlock none{&empty, chosen, &count};
    count = 0;
    // The command goes straight to the dialog, so it arrives whatever the state of the OK button;
    // the result is still 2, as for cancel.
    svtest::DialogAnswerer answer("Pieces", [](HWND d) { SendMessageA(d, WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(2, ShowPieceListDialog(nullptr, &none)) << "an empty list";
}

TEST(SmallDialogs, AboutDetailsToggleByCommandAndClick)
{
    std::vector<bool> visible;
    svtest::DialogAnswerer answer("About Sarvel", [&](HWND d) {
        visible.push_back(IsWindowVisible(GetDlgItem(d, 1104)));
        SendMessageA(d, WM_COMMAND, 1108, 0);
        visible.push_back(IsWindowVisible(GetDlgItem(d, 1104)));
        RECT r;
        GetWindowRect(GetDlgItem(d, 1108), &r);
        // WM_LBUTTONUP carries client coordinates, so both corners of the screen rectangle are
        // converted first. The click goes to the dialog itself, two pixels inside the control's
        // corner.
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        SendMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(r.left + 2, r.top + 2));
        visible.push_back(IsWindowVisible(GetDlgItem(d, 1104)));
        EXPECT_NE(optest::OnDisplay(GetDlgItem(d, 1104), false), optest::OnDisplay(GetDlgItem(d, 1105)));
        svtest::SaveScreenshot("om_about_dialog");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(0, ShowAboutDialog(nullptr));
    // Hidden at first, shown by the command, hidden again by the click.
    EXPECT_EQ((std::vector<bool>{false, true, false}), visible);
}

}  // namespace
