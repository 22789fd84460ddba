/*
 * Drives DeviceChoice::Show through a real dialog while a scripted cutter double supplies the
 * devices. Each dialog test installs the double, then registers an answerer, and only then calls
 * Show, which blocks until the answerer's callback has closed the dialog. The callback copies what
 * it sees into locals, because the window no longer exists when the expectations run. The centring
 * arithmetic is checked separately, without a window.
 */
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/cut/HN_StationRes.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/CLS_Language.h"

#include <gtest/gtest.h>

namespace {

class DeviceChoiceTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, so the registry is ready for as long
        // as the owner window lives.
        regtest::StationRegistry::SetUp();
        // The nesting window stand-in: x from 0 to 1000.
        owner = stationtest::MakeWindow("Nest", 0, 100, 1000, 600);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        regtest::StationRegistry::TearDown();
    }

    static CutDeviceScript ThreeDevices()
    {
        // The numbers 1, 3 and 4 differ from the line positions 0, 1 and 2, so code that returns a
        // position instead of a number fails the tests.
        CutDeviceScript s;
        s.devices = {{"Zund", 1}, {"Plotter three", 3}, {"Knife four", 4}};
        return s;
    }

    HWND owner = nullptr;
};

LRESULT Selected(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_DEVICE_LIST);
    const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Gives the device number kept as item data, not the line. No selection gives -1, which no
    // scripted device uses.
    return sel == LB_ERR ? -1 : SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0);
}

// A double click on a line, as the mouse gives it.
void DoubleClickLine(HWND dialog, int line)
{
    HWND list = GetDlgItem(dialog, IDC_DEVICE_LIST);
    RECT r;
    SendMessageA(list, LB_GETITEMRECT, WPARAM(line), LPARAM(&r));
    // The item rectangle is in the list's client coordinates, which mouse messages also expect, so
    // no conversion is needed.
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(list, WM_LBUTTONUP, 0, at);
}

}  // namespace

TEST(DeviceChoicePlacement, CentresInTheOperatorsPart)
{
    // The split is an x in the same coordinates as left and right, not an offset from left. The
    // last row gives the part 100 to 600, whose middle 350 less half the width 100 is 250; a
    // positive 300 gives 300 to 1000, so 650 - 100 = 550.
    const struct { int left, right, split, width, want; } rows[] = {
        {0, 1000, 300, 200, 550},   // right of the split
        {0, 1000, -300, 200, 50},   // left of it
        {0, 1000, 0, 200, 400},     // the whole window
        {100, 1100, 0, 200, 500},
        {100, 1100, -600, 200, 250},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DeviceChoiceX(r.left, r.right, r.split, r.width), r.want) << r.split;
}

TEST_F(DeviceChoiceTest, PreselectsTheActualDeviceAndADoubleClickPicks)
{
    CutDeviceScript script = ThreeDevices();
    ScopedCutDeviceDouble device(script);
    CUTOPT cut("Ombrel", "Sarvel\\Nest", "Cutting");
    cut.ActualDevice = 3;

    LRESULT preselected = 0;
    RECT placed{};
    int lines = 0;
    svtest::DialogAnswerer answer("Device", [&](HWND d) {
        preselected = Selected(d);
        lines = int(SendDlgItemMessageA(d, IDC_DEVICE_LIST, LB_GETCOUNT, 0, 0));
        // The rectangle must be read before the double click, which ends the dialog.
        GetWindowRect(d, &placed);
        svtest::SaveScreenshot("DeviceChoice");
        // Lines count from 0, so this is "Knife four" with number 4.
        DoubleClickLine(d, 2);
    });
    DeviceChoice choice{};
    const int32_t r = choice.Show(owner, DeviceChoicePlace{owner, 300}, &cut, 5);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.Failed());
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(preselected, 3);
    // The VCD number, not the line position, comes back and is stored.
    EXPECT_EQ(r, 4);
    EXPECT_EQ(choice.vcd, 4);
    EXPECT_STREQ(choice.name, "Knife four");
    EXPECT_EQ(cut.ActualDevice, 4);
    EXPECT_EQ(regtest::Read(regtest::Path(regtest::NestKey, "Cutting"), "actual device").Dword(), 4u);

    // Over the operator's part right of the split, vertically centred.
    const int width = placed.right - placed.left;
    // The size comes from the dialog itself, so the expected place holds whatever its font or
    // scaling. A height of 200 would give a top of 100 + 200 = 300.
    const int height = placed.bottom - placed.top;
    EXPECT_EQ(placed.left, DeviceChoiceX(0, 1000, 300, width));
    EXPECT_EQ(placed.top, 100 + (600 - height) / 2);

    // The interface was made with the caller's unit, in window mode 0 and the library's language.
    EXPECT_EQ(script.made, 1);
    EXPECT_EQ(script.lastUnit, 5);
    // The lines below index the vector, so a wrong size has to stop the test here.
    ASSERT_EQ(script.calls.size(), 3u);
    EXPECT_EQ(script.calls[0], "SetWMode 0");
    EXPECT_EQ(script.calls[1], "SetLanguage " + std::to_string(g_Language.GetLanguage()));
    EXPECT_EQ(script.calls[2], "GetAllVCD");
}

TEST_F(DeviceChoiceTest, SelectionRulesAndPlotWithoutALine)
{
    const struct { bool withCutopt; int32_t actual; LRESULT want; } rows[] = {
        {false, 0, 1},   // no options object: the first line
        {true, 0, -1},   // "actual device" 0: none
        {true, 2, -1},   // a number no device has: none
        {true, 1, 1},
    };
    for (const auto& row : rows) {
        CutDeviceScript script = ThreeDevices();
        ScopedCutDeviceDouble device(script);
        CUTOPT cut("Ombrel", "Sarvel\\Nest", "Cutting");
        cut.ActualDevice = row.actual;
        // No row expects -5, so a callback that never ran cannot pass as a result.
        LRESULT preselected = -5;
        bool stillOpen = false;
        svtest::DialogAnswerer answer("Device", [&](HWND d) {
            preselected = Selected(d);
            // Only without a selection is Plot pressed; with one it would end the dialog before
            // Cancel is reached.
            if (preselected == -1) {
                // Plot with nothing selected does nothing.
                svtest::ClickDialogButton(d, IDOK);
                // Gives a dialog that wrongly accepted Plot the time to close before it is looked
                // at.
                svtest::PumpMessages(50);
                stillOpen = IsWindow(d) && IsWindowVisible(d);
            }
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        DeviceChoice choice{};
        choice.vcd = 99;
        const int32_t r = choice.Show(owner, DeviceChoicePlace{owner, 0}, row.withCutopt ? &cut : nullptr, 2);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(preselected, row.want) << row.actual;
        if (row.want == -1) {
            EXPECT_TRUE(stillOpen) << row.actual;
        }
        EXPECT_EQ(r, 0);
        EXPECT_EQ(choice.vcd, 99);  // Cancel fills nothing
        EXPECT_FALSE(regtest::Read(regtest::Path(regtest::NestKey, "Cutting"), "actual device").found);
    }
}

TEST_F(DeviceChoiceTest, WithoutDevicesOnlyCancelEnds)
{
    // An interface that lists no device and one that cannot be made must look alike to the
    // operator: an empty list, and 0 after Cancel.
    for (bool makeFails : {false, true}) {
        CutDeviceScript script;  // no device
        script.makeFails = makeFails;
        ScopedCutDeviceDouble device(script);
        CUTOPT cut("Ombrel", "Sarvel\\Nest", "Cutting");
        int lines = -1;
        bool stillOpen = false;
        svtest::DialogAnswerer answer("Device", [&](HWND d) {
            lines = int(SendDlgItemMessageA(d, IDC_DEVICE_LIST, LB_GETCOUNT, 0, 0));
            svtest::ClickDialogButton(d, IDOK);
            svtest::PumpMessages(50);
            stillOpen = IsWindow(d) && IsWindowVisible(d);
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        DeviceChoice choice{};
        EXPECT_EQ(choice.Show(owner, DeviceChoicePlace{owner, -300}, &cut, 2), 0);
        EXPECT_EQ(lines, 0);
        EXPECT_TRUE(stillOpen);
    }
}
