// Helpers of the calibration tests of both stations: corrections set through the nodes, message
// boxes answered with their text kept, and the files kept for the format reader.
#pragma once
#include "nesting/station/model/MirrCalib.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace calibtest {

// Sets every correction of one layer through the nodes, as the calibration window does.
inline void SetLayerCorrections(MirrCalib& c, int layer, const std::function<tagFPOINT(int r, int col)>& g)
{
    ASSERT_EQ(1, c.SetLayer(layer));
    ASSERT_EQ(1, c.AllocGrid(1));
    for (int r = 0; r < c.GetRows(); ++r)
        for (int col = 0; col < c.GetColumns(); ++col) {
            const tagFPOINT n = c.GetNominal(r, col), d = g(r, col);
            ASSERT_EQ(1, c.SetMeasured(r, col, tagFPOINT(n.x + d.x, n.y + d.y)));
        }
    ASSERT_EQ(1, c.AllocGrid(0));
}

// The text shown in a message box of this thread with that caption, answered with a button.
struct BoxAnswer {
    BoxAnswer(const char* caption, int button)
        : answer(caption, [this, button](HWND box) {
              EnumChildWindows(box, [](HWND w, LPARAM p) -> BOOL {
                  char cls[32] = {};
                  GetClassNameA(w, cls, sizeof cls);
                  auto* t = reinterpret_cast<std::string*>(p);
                  const bool icon = (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
                  if (_stricmp(cls, "Static") == 0 && !icon && t->empty())
                      *t = svtest::WindowText(w);
                  return TRUE;
              }, reinterpret_cast<LPARAM>(&text));
              svtest::ClickDialogButton(box, button);
          })
    {
    }
    std::string text;
    svtest::DialogAnswerer answer;
};

// What the format reader reads back: the file our writer made, under the name `as` in the
// test's calib_out folder, and the sets it should hold (<as>.expect).
inline void KeepForCrossCheck(const std::string& file, const char* as, const std::string& expect)
{
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\calib_out";
    CreateDirectoryA(out.c_str(), nullptr);
    ASSERT_TRUE(svtest::WriteFileBytes(out + "\\" + as, svtest::ReadFileBytes(file)));
    ASSERT_TRUE(svtest::WriteFileBytes(out + "\\" + as + ".expect", expect));
}

}  // namespace calibtest
