// The calibration set dialogs under the display, driven by real messages: the set manager over a
// file of three sets, the new-set dialog and its checks.
#include "nesting/station/window/MirrCalDlg.h"
#include "nesting/station/window/MirrCalDlgRes.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/tests/CalibTestSupport.h"
#include "common/MTH_Units.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the modal set manager and the new-set dialog it opens with clicks and typed keys, then
// checks the calibration file and the active object they leave behind. The fixture writes SetA,
// SetB and SetC into a fresh file, loads SetB as the active set and makes an owner window. Run
// blocks in the manager until it closes, so a test creates its DialogAnswerer before Run and does
// its work in the callback while the dialog is up. The helpers read the list box through its
// messages and its pixels.
class CalibDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        stationtest::EnsureAttached();
        path = svtest::TempDir() + "\\Sets.bin";
        // Sets left by an earlier run would add to the three below and upset the counts. The call
        // fails harmlessly when there is no file.
        DeleteFileA(path.c_str());
        for (const char* name : {"SetA", "SetB", "SetC"}) {
            MirrCalib c = Object();
            // Four rows and five columns count nodes, which makes 3 x 4 cells. At 0.0254003 mm per
            // unit, 3000 x 2000 units are the 76.20 x 50.80 mm that the manager shows.
            ASSERT_EQ(1, c.Define(name, (std::string("About ") + name).c_str(), 3000.0f, 2000.0f, 4, 5));
            ASSERT_EQ(1, c.SaveCurrentSet());
        }
        active = Object();
        // The active set is the middle one, so there is an inactive line on either side of it: one
        // to compare with and one to remove.
        ASSERT_EQ(1, active.LoadSet("SetB"));
        owner = stationtest::MakeWindow("Nest", 0, 0, 800, 600);
    }
    void TearDown() override { DestroyWindow(owner); }

    MirrCalib Object() const
    {
        MirrCalib c(GetModuleHandleA(nullptr));
        c.SetFileName(path.c_str());
        return c;
    }
    // Answers 1 after another set was activated and 0 when the manager closed without that. The
    // parameters can live on this stack frame because the call returns only once the dialog has
    // closed.
    INT_PTR Run()
    {
        MirrCalDlgParams p{&active, MTH_Units::MM, 2, &tableSize, nullptr};
        return MirrCalManage(owner, &p);
    }
    // Present set names of the file.
    std::vector<std::string> FileSets()
    {
        std::vector<std::string> names;
        MirrCalib c = Object();
        // The lambda captures nothing, so it converts to a plain callback; the vector travels
        // through the void pointer. Returning 1 asks for the next set.
        c.EnumSets([](const char* n, void* p) {
            static_cast<std::vector<std::string>*>(p)->push_back(n);
            return 1;
        }, &names);
        return names;
    }

    std::string path;
    MirrCalib active;
    // The size a new set starts from when no line is selected: 40000 units give the 1016.01 mm
    // expected in the second test.
    tagFPOINT tableSize{40000.0f, 20000.0f};
    HWND owner = nullptr;
};

HWND Item(HWND d, int id) { return GetDlgItem(d, id); }

int ListCount(HWND d) { return int(SendMessageA(Item(d, IDC_MC_LIST), LB_GETCOUNT, 0, 0)); }

// Each line carries a pointer to a MirrCalib as its item data, not a text of its own, so the name
// is read through that pointer and copied. A line that does not exist gives LB_ERR and hence an
// empty name.
std::string ListName(HWND d, int i)
{
    const LRESULT data = SendMessageA(Item(d, IDC_MC_LIST), LB_GETITEMDATA, WPARAM(i), 0);
    return data && data != LB_ERR ? reinterpret_cast<const MirrCalib*>(data)->GetName() : "";
}

// A click on a line of the list, as the mouse gives it.
void ClickLine(HWND d, int line)
{
    HWND list = Item(d, IDC_MC_LIST);
    RECT r;
    // The rectangle comes in client coordinates of the list, which is why the click goes to the
    // list and not to the dialog.
    SendMessageA(list, LB_GETITEMRECT, WPARAM(line), LPARAM(&r));
    svtest::SendMouseClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Ink pixels (darker than mid-grey) of one unselected line of the list.
int Ink(HWND d, int line)
{
    HWND list = Item(d, IDC_MC_LIST);
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, WPARAM(line), LPARAM(&r));
    const svtest::Bitmap b = svtest::CaptureWindow(list);
    int n = 0;
    // The line's rectangle is clamped to the bitmap, since a line may be partly scrolled out of
    // the captured area.
    for (int y = std::max(0, int(r.top)); y < std::min(b.height, int(r.bottom)); ++y)
        for (int x = 0; x < b.width; ++x) {
            const uint32_t p = b.At(x, y);
            // Compares the sum of the three channels with 3 * 128 = 384: a grey of 100 sums to 300
            // and counts, white sums to 765 and does not. The dark background of a selected line
            // would count too, so only unselected lines compare fairly.
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 128)
                ++n;
        }
    return n;
}

using calibtest::BoxAnswer;

}  // namespace

TEST_F(CalibDialogs, ManagerShowsActivatesRemovesAndCreates)
{
    // An ASSERT in the callback leaves only the callback, and a callback that never ran would fail
    // nothing, so this flag proves that it was entered.
    bool ran = false;
    svtest::DialogAnswerer manager("Calibration", [&](HWND d) {
        ran = true;
        svtest::PumpMessages(50);
        ASSERT_EQ(3, ListCount(d));
        EXPECT_EQ("SetA", ListName(d, 0));
        EXPECT_EQ(0, SendMessageA(Item(d, IDC_MC_LIST), LB_GETCURSEL, 0, 0));
        // The first line is selected: another set than the active one.
        EXPECT_TRUE(IsWindowEnabled(Item(d, IDC_MC_ACTIVATE)));
        const std::string values = svtest::WindowText(Item(d, IDC_MC_VALUES));
        // Grid and element size are given in cells, one fewer than the nodes each way: 76.20 / 4 =
        // 19.05 and 50.80 / 3 = 16.93.
        EXPECT_EQ("76.20 x 50.80 mm\n4 columns x 3 rows\n19.05 x 16.93 mm\nNo", values);
        EXPECT_EQ("About SetA", svtest::WindowText(Item(d, IDC_MC_COMMENT)));
        EXPECT_EQ("Size\nGeometry\nElement size\nActive", svtest::WindowText(Item(d, IDC_MC_LABELS)));
        // The active set is drawn bold (both lines unselected: the selection moves to SetC).
        ClickLine(d, 2);
        svtest::PumpMessages(50);
        // Bold must give over a tenth more ink: if SetA has 200 dark pixels, SetB needs at least
        // 221.
        EXPECT_GT(Ink(d, 1), Ink(d, 0) * 11 / 10) << "SetB in bold, SetA not";
        ClickLine(d, 1);
        svtest::PumpMessages(50);
        EXPECT_NE(std::string::npos, svtest::WindowText(Item(d, IDC_MC_VALUES)).find("\nYes"));
        EXPECT_FALSE(IsWindowEnabled(Item(d, IDC_MC_ACTIVATE)));
        svtest::SaveScreenshot("calib_set_manager");
        {
            // The answerer has to exist before the click, because the box is modal and its text is
            // read as soon as the click returns.
            BoxAnswer refused("Removal refused", IDOK);
            svtest::ClickDialogButton(d, IDC_MC_REMOVE);
            EXPECT_TRUE(refused.answer.Answered());
            EXPECT_EQ("Cannot remove active set.\nPlease select another active set first.", refused.text);
        }
        EXPECT_EQ(3, ListCount(d));
        // Another set goes, after Yes.
        ClickLine(d, 2);
        {
            BoxAnswer sure("Removal confirmation", IDYES);
            svtest::ClickDialogButton(d, IDC_MC_REMOVE);
            EXPECT_EQ("Do you really want to remove the selected calibration set?", sure.text);
        }
        ASSERT_EQ(2, ListCount(d));
        // A new set from SetA: its name is refused until changed; a long name is cut to 49.
        ClickLine(d, 0);
        bool newRan = false;
        svtest::DialogAnswerer fresh("Calibration settings", [&](HWND n) {
            newRan = true;
            svtest::PumpMessages(50);
            EXPECT_EQ("SetA", svtest::WindowText(Item(n, IDC_MCN_NAME)));
            EXPECT_EQ("76.20", svtest::WindowText(Item(n, IDC_MCN_SIZEX)));
            // The combo boxes start at 3 nodes, so the index is the node count less 3: SetA's five
            // columns stand at index 2.
            EXPECT_EQ(5 - 3, SendMessageA(Item(n, IDC_MCN_COLUMNS), CB_GETCURSEL, 0, 0));
            EXPECT_EQ(4 - 3, SendMessageA(Item(n, IDC_MCN_ROWS), CB_GETCURSEL, 0, 0));
            EXPECT_EQ("mm", svtest::WindowText(Item(n, IDC_MCN_UNIT)));
            {
                BoxAnswer taken("New set check failed", IDOK);
                svtest::ClickDialogButton(n, IDOK);
                EXPECT_EQ("A set of this name exists and cannot be overwritten.\nPlease, choose a unique name.",
                          taken.text);
            }
            ASSERT_TRUE(IsWindow(n)) << "the refused OK keeps the dialog open";
            HWND name = Item(n, IDC_MCN_NAME);
            SetFocus(name);
            SendMessageA(name, EM_SETSEL, 0, -1);
            SendMessageA(name, WM_CLEAR, 0, 0);
            {
                BoxAnswer empty("New set check failed", IDOK);
                svtest::ClickDialogButton(n, IDOK);
                EXPECT_EQ("A name for a new set must be entered.", empty.text);
            }
            // Sixty typed letters, running through the alphabet and starting again at a, go past
            // the limit of the name.
            for (int k = 0; k < 60; ++k)
                svtest::SendChar(name, char('a' + k % 26));
            // A grid of 9 x 6 cells and a table of zero depth, refused, then 500 mm.
            SendMessageA(Item(n, IDC_MCN_COLUMNS), CB_SETCURSEL, 7, 0);
            // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand; without it
            // the dialog would not learn of the choice. Index 7 means 10 nodes, or 9 cells.
            SendMessageA(n, WM_COMMAND, MAKEWPARAM(IDC_MCN_COLUMNS, CBN_SELCHANGE), LPARAM(Item(n, IDC_MCN_COLUMNS)));
            SendMessageA(Item(n, IDC_MCN_ROWS), CB_SETCURSEL, 4, 0);
            SendMessageA(n, WM_COMMAND, MAKEWPARAM(IDC_MCN_ROWS, CBN_SELCHANGE), LPARAM(Item(n, IDC_MCN_ROWS)));
            SetWindowTextA(Item(n, IDC_MCN_SIZEY), "0");
            {
                BoxAnswer size("New set check failed", IDOK);
                svtest::ClickDialogButton(n, IDOK);
                EXPECT_EQ("Table size must be greater than zero.", size.text);
            }
            SetWindowTextA(Item(n, IDC_MCN_SIZEY), "500");
            svtest::PumpMessages(50);
            // The element size follows the edited values: 76.20 / 9 = 8.47 and 500 / 6 = 83.33.
            EXPECT_EQ("8.47 x 83.33 mm\n", svtest::WindowText(Item(n, IDC_MCN_CELL)));
            svtest::SaveScreenshot("calib_new_set");
            svtest::ClickDialogButton(n, IDOK);
        }, 30000);
        svtest::ClickDialogButton(d, IDC_MC_NEW);
        EXPECT_TRUE(newRan);
        ASSERT_EQ(3, ListCount(d));
        const std::string longName = ListName(d, 2);
        EXPECT_EQ(49u, longName.size());
        EXPECT_EQ(2, SendMessageA(Item(d, IDC_MC_LIST), LB_GETCURSEL, 0, 0));
        EXPECT_NE(std::string::npos, svtest::WindowText(Item(d, IDC_MC_VALUES)).find("9 columns x 6 rows"));
        // Escape leaves the manager open; SetA becomes the active set; Close.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // what Escape sends
        svtest::PumpMessages(100);
        ASSERT_TRUE(IsWindow(d));
        ClickLine(d, 0);
        svtest::ClickDialogButton(d, IDC_MC_ACTIVATE);
        // The selected set has just become the active one, so there is nothing left to activate.
        EXPECT_FALSE(IsWindowEnabled(Item(d, IDC_MC_ACTIVATE)));
        svtest::ClickDialogButton(d, IDC_MC_CLOSE);
    }, 60000);
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(manager.Failed());
    // The manager changes the caller's own object: it held SetB before Run.
    EXPECT_STREQ("SetA", active.GetName());
    const std::vector<std::string> sets = FileSets();
    ASSERT_EQ(3u, sets.size());
    EXPECT_EQ("SetA", sets[0]);
    EXPECT_EQ("SetB", sets[1]);
    // The new set comes last because its record was added behind the deleted one, which the
    // enumeration skips.
    EXPECT_EQ(49u, sets[2].size());
    // SetC's record stays, tagged deleted.
    const std::string bytes = svtest::ReadFileBytes(path);
    // The size of one record here: 217 bytes plus 16 for each of the 4 x 5 nodes, 537 in all. With
    // the 16 bytes of file header, the third record starts at 16 + 2 * 537 = 1090, and its first
    // byte is the tag.
    const size_t record = 217 + 16 * 20;
    EXPECT_EQ('!', bytes[16 + 2 * record]);
    MirrCalib created = Object();
    ASSERT_EQ(1, created.LoadSet(sets[2].c_str()));
    EXPECT_EQ(10, created.GetColumns());
    EXPECT_EQ(7, created.GetRows());
    // The millimetres typed are stored in units: 500 / 0.0254003 is about 19684.8.
    EXPECT_NEAR(500.0f / 0.0254003f, created.GetSize().y, 1.0f);
    // Indices count from zero, so row 6, column 9 is the last node of the 7 x 10 grid.
    EXPECT_EQ(tagFPOINT(), created.GetCorrection(1, 6, 9));
}

TEST_F(CalibDialogs, ClosingWithoutActivatingAnswersZeroAndEscapeEndsOnlyTheNewSetDialog)
{
    svtest::DialogAnswerer manager("Calibration", [&](HWND d) {
        svtest::PumpMessages(50);
        // Nothing selected: a new set starts from 4 x 4 nodes and the default table size.
        SendMessageA(Item(d, IDC_MC_LIST), LB_SETCURSEL, WPARAM(-1), 0);
        bool seen = false;
        svtest::DialogAnswerer fresh("Calibration settings", [&](HWND n) {
            seen = true;
            svtest::PumpMessages(50);
            EXPECT_EQ(1, SendMessageA(Item(n, IDC_MCN_COLUMNS), CB_GETCURSEL, 0, 0));
            EXPECT_EQ("1016.01", svtest::WindowText(Item(n, IDC_MCN_SIZEX)));
            // Posted and not sent, so that the key passes through the dialog's message loop, where
            // Escape becomes a cancel. Sent directly, it would reach only the edit control.
            PostMessageA(Item(n, IDC_MCN_NAME), WM_KEYDOWN, VK_ESCAPE, 0);
        });
        svtest::ClickDialogButton(d, IDC_MC_NEW);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(IsWindow(d));
        EXPECT_EQ(3, ListCount(d));
        // Posted, so the callback can finish before the manager starts to close.
        PostMessageA(d, WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(0, Run());
    EXPECT_FALSE(manager.Failed());
    EXPECT_EQ(3u, FileSets().size());
    EXPECT_EQ(-1, MirrCalManage(owner, nullptr));
    // Parameters without an active object get the same -1 as no parameters at all, distinct from
    // the 0 of a manager closed without a change.
    MirrCalDlgParams empty{nullptr, 2, 2, nullptr, nullptr};
    EXPECT_EQ(-1, MirrCalManage(owner, &empty));
}
