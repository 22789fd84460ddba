// A session's mirror calibration in the digitizing library: a set saved by a station object and
// loaded through the session's calibration options into a second one, the mapping of the
// loaded layer, and the set manager from the library's own resources under the display. The
// files written here are read back by the format reader of the calibration tests.
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DigitCalib.h"
#include "nesting/station/window/MirrCalDlgRes.h"
#include "nesting/tests/CalibTestSupport.h"
#include "digitizing/tests/StationModule.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using calibtest::BoxAnswer;
using calibtest::KeepForCrossCheck;
using calibtest::SetLayerCorrections;

namespace {

HMODULE Library() { return StationModule(); }

// A calibration object of the station, on the given file.
MirrCalib StationObject(const std::string& file)
{
    MirrCalib c(Library());
    c.SetFileName(file.c_str());
    return c;
}

// One line of what the format reader must find: present flag, name, comment, rows, columns and
// the sum of every correction of both layers.
std::string ExpectLine(int present, const MirrCalib& c)
{
    double sum = 0;
    for (int layer = 0; layer < 2; ++layer)
        for (int r = 0; r < c.GetRows(); ++r)
            for (int col = 0; col < c.GetColumns(); ++col) {
                const tagFPOINT g = c.GetCorrection(layer, r, col);
                sum += double(g.x) + double(g.y);
            }
    char line[400];
    snprintf(line, sizeof line, "%d|%s|%s|%d|%d|%.3f\n", present, c.GetName(), c.GetComment(), int(c.GetRows()),
             int(c.GetColumns()), sum);
    return line;
}

// Any dialog or message box this thread shows while it lives is noted and answered.
struct NoBoxes {
    NoBoxes()
        : any(nullptr, [this](HWND box) {
              shown = svtest::WindowText(box);
              SendMessageA(box, WM_COMMAND, IDOK, 0);
          }, 3000)
    {
    }
    std::string shown;
    svtest::DialogAnswerer any;
};

}  // namespace

// Layer 0 and layer 1 of a 3 x 4 node grid (steps of 1000) with corrections of their own: the
// session's load gives both layers back and maps with the layer of the session's side.
TEST(DigitCalibration, SessionLoadsTheNamedSetAndMapsWithItsLayer)
{
    const std::string file = svtest::TempDir() + "\\Sets.bin";
    DeleteFileA(file.c_str());
    MirrCalib saved = StationObject(file);
    ASSERT_EQ(1, saved.Define("Both tables", "left and right", 3000.0f, 2000.0f, 3, 4));
    SetLayerCorrections(saved, 0, [](int r, int c) { return tagFPOINT(float(10 * r + c), float(-c)); });
    SetLayerCorrections(saved, 1, [](int r, int c) { return tagFPOINT(float(100 + 2 * c), float(5 * r)); });
    ASSERT_EQ(1, saved.SaveCurrentSet());
    MirrCalib other = StationObject(file);
    ASSERT_EQ(1, other.Define("Other", "", 1000.0f, 1000.0f, 2, 2));
    ASSERT_EQ(1, other.SaveCurrentSet());

    dgt::Options options;
    snprintf(options.ilcalib.CalibFile, sizeof options.ilcalib.CalibFile, "%s", file.c_str());
    snprintf(options.ilcalib.CalibScheme, sizeof options.ilcalib.CalibScheme, "Both tables");
    for (int layer : {0, 1}) {
        MirrCalib session(Library());
        ASSERT_EQ(1, dgt::LoadCalibration(session, options.ilcalib, layer)) << layer;
        EXPECT_EQ(layer, session.GetLayer());
        EXPECT_STREQ(file.c_str(), session.GetFileName());
        EXPECT_STREQ("Both tables", session.GetName());
        EXPECT_STREQ("left and right", session.GetComment());
        ASSERT_EQ(3, session.GetRows());
        ASSERT_EQ(4, session.GetColumns());
        for (int l = 0; l < 2; ++l)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    EXPECT_EQ(saved.GetCorrection(l, r, c), session.GetCorrection(l, r, c)) << l << r << c;

        // Inside a cell, beside an edge of the grid, beyond a corner.
        const struct { const char* where; tagFPOINT in, out[2]; } points[] = {
            {"inside", {1500, 500}, {{1506.5f, 498.5f}, {1603.0f, 502.5f}}},
            {"left of the grid", {-200, 1500}, {{-185.0f, 1500.0f}, {-100.0f, 1507.5f}}},
            {"below the grid", {2250, -300}, {{2252.25f, -302.25f}, {2354.5f, -300.0f}}},
            {"beyond the far corner", {3500, 2500}, {{3523.0f, 2497.0f}, {3606.0f, 2510.0f}}},
            {"beyond the near corner", {-10, -10}, {{-10.0f, -10.0f}, {90.0f, -10.0f}}},
        };
        for (const auto& p : points) {
            tagFPOINT q = p.in;
            EXPECT_EQ(1, session.Map(&q, 0));
            EXPECT_NEAR(p.out[layer].x, q.x, 1e-3) << p.where << " layer " << layer;
            EXPECT_NEAR(p.out[layer].y, q.y, 1e-3) << p.where << " layer " << layer;
        }
    }

    // A set the file does not hold: nothing is said, nothing loaded, the layer is selected.
    snprintf(options.ilcalib.CalibScheme, sizeof options.ilcalib.CalibScheme, "Evening");
    MirrCalib missing(Library());
    {
        NoBoxes boxes;
        EXPECT_EQ(0, dgt::LoadCalibration(missing, options.ilcalib, 1));
        svtest::PumpMessages(50);
        EXPECT_FALSE(boxes.any.Answered()) << boxes.shown;
    }
    EXPECT_EQ(0, missing.IsDefined());
    EXPECT_EQ(1, missing.GetLayer());
    tagFPOINT q(5, 5);
    EXPECT_EQ(0, missing.Map(&q, 0));
    EXPECT_EQ(tagFPOINT(5, 5), q);

    KeepForCrossCheck(file, "digit_session.bin", ExpectLine(1, saved) + ExpectLine(1, other));
}

// The set manager run by the library, with its own dialogs and texts: the active set cannot be
// removed, another one can; a new set is made from the selected one; activating another set
// makes the manager answer 1.
TEST(DigitCalibration, SetManagerFromTheLibrarysResources)
{
    const std::string file = svtest::TempDir() + "\\Manager.bin";
    DeleteFileA(file.c_str());
    std::string expect;
    for (const char* name : {"SetA", "SetB", "SetC"}) {
        MirrCalib c = StationObject(file);
        ASSERT_EQ(1, c.Define(name, (std::string("About ") + name).c_str(), 3000.0f, 2000.0f, 4, 5));
        ASSERT_EQ(1, c.SaveCurrentSet());
        expect += ExpectLine(std::string(name) == "SetC" ? 0 : 1, c);
    }
    dgt::Options options;
    snprintf(options.ilcalib.CalibFile, sizeof options.ilcalib.CalibFile, "%s", file.c_str());
    snprintf(options.ilcalib.CalibScheme, sizeof options.ilcalib.CalibScheme, "SetB");
    MirrCalib session(Library());
    ASSERT_EQ(1, dgt::LoadCalibration(session, options.ilcalib, 0));
    HWND owner = CreateWindowExA(0, "STATIC", "Station", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);

    auto item = [](HWND d, int id) { return GetDlgItem(d, id); };
    auto count = [&](HWND d) { return int(SendMessageA(item(d, IDC_MC_LIST), LB_GETCOUNT, 0, 0)); };
    auto name = [&](HWND d, int line) {
        const LRESULT data = SendMessageA(item(d, IDC_MC_LIST), LB_GETITEMDATA, WPARAM(line), 0);
        return data && data != LB_ERR ? std::string(reinterpret_cast<const MirrCalib*>(data)->GetName()) : "";
    };
    auto click = [&](HWND d, int line) {
        HWND list = item(d, IDC_MC_LIST);
        RECT r;
        SendMessageA(list, LB_GETITEMRECT, WPARAM(line), LPARAM(&r));
        svtest::SendMouseClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        svtest::PumpMessages(30);
    };

    bool ran = false, newRan = false;
    svtest::DialogAnswerer manager("Calibration", [&](HWND d) {
        ran = true;
        svtest::PumpMessages(50);
        EXPECT_EQ("Available calibration sets in file  " + file + " :", svtest::WindowText(item(d, IDC_MC_TITLE)));
        ASSERT_EQ(3, count(d));
        EXPECT_EQ("SetA", name(d, 0));
        // The active set stays.
        click(d, 1);
        EXPECT_FALSE(IsWindowEnabled(item(d, IDC_MC_ACTIVATE)));
        {
            BoxAnswer refused("Removal refused", IDOK);
            svtest::ClickDialogButton(d, IDC_MC_REMOVE);
            EXPECT_TRUE(refused.answer.Answered());
            EXPECT_NE(std::string::npos, refused.text.find("active set")) << refused.text;
        }
        EXPECT_EQ(3, count(d));
        // Another set goes.
        click(d, 2);
        {
            BoxAnswer sure("Removal confirmation", IDYES);
            svtest::ClickDialogButton(d, IDC_MC_REMOVE);
            EXPECT_EQ("Do you really want to remove the selected calibration set?", sure.text);
        }
        ASSERT_EQ(2, count(d));
        // A new set from SetA, under a name of its own.
        click(d, 0);
        svtest::DialogAnswerer fresh("Calibration settings", [&](HWND n) {
            newRan = true;
            svtest::PumpMessages(50);
            EXPECT_EQ("SetA", svtest::WindowText(item(n, IDC_MCN_NAME)));
            HWND edit = item(n, IDC_MCN_NAME);
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            SendMessageA(edit, WM_CLEAR, 0, 0);
            for (char ch : std::string("SetD"))
                svtest::SendChar(edit, ch);
            svtest::PumpMessages(30);
            svtest::ClickDialogButton(n, IDOK);
        }, 20000);
        svtest::ClickDialogButton(d, IDC_MC_NEW);
        EXPECT_TRUE(newRan);
        ASSERT_EQ(3, count(d));
        EXPECT_EQ("SetD", name(d, 2));
        // SetA becomes the active set.
        click(d, 0);
        EXPECT_TRUE(IsWindowEnabled(item(d, IDC_MC_ACTIVATE)));
        svtest::ClickDialogButton(d, IDC_MC_ACTIVATE);
        svtest::PumpMessages(50);
        EXPECT_FALSE(IsWindowEnabled(item(d, IDC_MC_ACTIVATE)));
        EXPECT_NE(std::string::npos, svtest::WindowText(item(d, IDC_MC_VALUES)).find("\nYes"));
        svtest::SaveScreenshot("digit_calib_set_manager");
        svtest::ClickDialogButton(d, IDC_MC_CLOSE);
    }, 60000);
    EXPECT_EQ(1, dgt::ManageCalibration(owner, session, options, tagFPOINT(40000.0f, 20000.0f)));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(manager.Failed());
    EXPECT_STREQ("SetA", session.GetName());
    DestroyWindow(owner);

    // The file: SetC tagged deleted where it was, SetD appended.
    std::vector<std::string> sets;
    MirrCalib reader = StationObject(file);
    reader.EnumSets([](const char* n, void* p) {
        static_cast<std::vector<std::string>*>(p)->push_back(n);
        return 1;
    }, &sets);
    EXPECT_EQ((std::vector<std::string>{"SetA", "SetB", "SetD"}), sets);
    MirrCalib d = StationObject(file);
    ASSERT_EQ(1, d.LoadSet("SetD"));
    EXPECT_EQ(4, d.GetRows());
    EXPECT_EQ(5, d.GetColumns());
    KeepForCrossCheck(file, "digit_manager.bin", expect + ExpectLine(1, d));
}
