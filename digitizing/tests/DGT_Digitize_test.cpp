// The operator's run from end to end: the host loads SVDigit.dll by full path and calls
// HandDgt; on the station's window a piece is started, named in its definition dialog,
// digitized by twenty left clicks, finished, and "Return to main menu and save" hands it back
// in the result record.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/PieceDefinition.h"
#include "common/ModulePath.h"
#include "common/tests/support/OperatorInput.h"
#include "nesting/tests/CutterRig.h"

#include <cmath>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::MainWindows;

class Digitize : public dgttest::EntryTest {};

// The operator's click on the button of a command in the station's tool window.
bool ClickTool(HWND main, int command)
{
    for (HWND tools = FindWindowExA(main, nullptr, "DTools", nullptr); tools;
         tools = FindWindowExA(main, tools, "DTools", nullptr))
        for (HWND bar = FindWindowExA(tools, nullptr, TOOLBARCLASSNAMEA, nullptr); bar;
             bar = FindWindowExA(tools, bar, TOOLBARCLASSNAMEA, nullptr))
            if (SendMessageA(bar, TB_COMMANDTOINDEX, WPARAM(command), 0) >= 0)
                return optest::ClickToolbarButton(bar, command, 2000);
    return false;
}

TEST_F(Digitize, APieceOfTwentyPointsComesBackInTheResultRecord)
{
    const std::string path = GetProgramFolder() + "SVDigit.dll";
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, dll) << path;
    auto handDgt = reinterpret_cast<HandDgtFn>(reinterpret_cast<void*>(GetProcAddress(dll, "HandDgt")));
    ASSERT_NE(nullptr, handDgt);
    // The run needs the station's own main and info windows in the library's loop.
    WNDCLASSA info{};
    ASSERT_TRUE(GetClassInfoA(dll, "DView", &info));
    ASSERT_NE(reinterpret_cast<void*>(DefWindowProcA), reinterpret_cast<void*>(info.lpfnWndProc))
        << "the library's info window has no procedure of its own";

    // The library's own cutting interface: a plotter on a file as device 1.
    cutrig::DefineFileDevice(svtest::TempDir() + "dgt_digitize_plot.plt");
    // An outline left open is told when the piece is finished, an outline closed with "Close
    // line" is not; the piece is kept either way.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed with Close line" : "left open");
        Call c(parent);
        HWND main = nullptr;
        int clicked = 0;
        bool closed = false;
        Driver d(parent, 30000);
        d.steps.push_back([&] {
            const std::vector<HWND> w = MainWindows();
            // The station takes the operator's input once it has come up.
            if (w.empty() || !IsWindowVisible(w.back()) || !optest::TakesInput(w.back()))
                return false;
            main = w.back();
            return ClickTool(main, 457);
        });
        svtest::DialogAnswerer define("Piece definition", [](HWND dialog) { dgttest::FillPieceDefinition(dialog, "F"); });
        // The station's other messages (its table size, at the start) are answered too.
        std::vector<std::string> said;
        svtest::DialogAnswerer told("Manual Digitizing", [&](HWND box) {
            std::string text = svtest::WindowText(box);
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                text += "|" + svtest::WindowText(child);
            if (text.find("no closed outline") != std::string::npos)
                said.push_back(text);
            optest::ClickButton(box, IDOK);
        }, 30000, 10);
        d.steps.push_back([&] {
            if (!define.Answered() || svtest::FindThreadDialog("Piece definition"))
                return false;
            RECT r;
            GetClientRect(main, &r);
            const int cx = r.right / 2, cy = r.bottom / 2, radius = std::min(r.right, r.bottom) / 4;
            // A step not done is tried again: each click is given once.
            for (; clicked < 20; ++clicked) {
                const double a = 2 * 3.14159265358979 * clicked / 20;
                POINT p{cx + int(radius * std::cos(a)), cy - int(radius * std::sin(a))};
                ClientToScreen(main, &p);
                if (!optest::ClickAt(main, p, 2000))
                    return false;
            }
            if (close && !closed)
                closed = ClickTool(main, 499);
            return (!close || closed) && ClickTool(main, 457);
        });
        d.steps.push_back([&] {
            // The message of an open outline is answered before the piece is handed back.
            if (!close && said.empty())
                return false;
            svtest::SaveScreenshot(close ? "dgt_digitize_end_to_end" : "dgt_digitize_open_outline");
            return ClickTool(main, 400);
        });
        ASSERT_EQ(1, handDgt(&c.block, "-1")) << "block status " << c.block.status << ", area status "
                                               << c.areas[0].areaStatus << ", steps done " << d.next;
        EXPECT_TRUE(d.Done());
        EXPECT_FALSE(d.timedOut);
        EXPECT_TRUE(define.Answered());
        if (close) {
            EXPECT_TRUE(said.empty()) << said.front();
        } else {
            ASSERT_EQ(1u, said.size());
            EXPECT_NE(std::string::npos, said[0].find("Vamp: no closed outline")) << said[0];
            EXPECT_NE(std::string::npos, said[0].find("the import takes no piece")) << said[0];
        }
        ASSERT_EQ(1, c.areas[0].resultCount);
        ASSERT_NE(nullptr, c.results[0]);
        const HN_CLS_IOKUS& piece = c.results[0][0];
        EXPECT_STREQ("Vamp", piece.name1);
        EXPECT_STREQ("42", piece.name2);
        EXPECT_STREQ("F", piece.name3);
        EXPECT_STREQ("Oxford", piece.name4);
        EXPECT_GE(piece.outlineCount, 20u);
        EXPECT_LE(piece.outlineCount, 21u);
        // Inside the table of 2400 x 1200, and a real outline.
        EXPECT_GE(piece.boundaryBox.left, 0.0f);
        EXPECT_LE(piece.boundaryBox.right, 2400.0f);
        EXPECT_GT(piece.boundaryBox.right - piece.boundaryBox.left, 100.0f);
        EXPECT_GT(piece.boundaryBox.top - piece.boundaryBox.bottom, 100.0f);
        c.FreeResults();
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    ASSERT_TRUE(FreeLibrary(dll));
}

}  // namespace
