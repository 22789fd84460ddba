// The digitising window driven as the tablet and the operator drive it: TABLET_PACKET messages
// as the reader sends them, commands, mouse messages; the piece read back, and its drawing read
// back from the window's pixels.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseParams.h"
#include "tablet/DigitiseState.h"
#include "tablet/DigitiseWnd.h"
#include "tablet/DigitizerHolder.h"
#include "tablet/LeatherFile.h"
#include "tablet/DigitiseAbout.h"
#include "tablet/PieceDefinition.h"
#include "tablet/SaveDialog.h"
#include "tablet/SavePltCut.h"
#include "drivers/cutfile/Pltcut.h"
#include "common/FileDlgGoToFolder.h"
#include "common/OPT_RegLastFiles.h"
#include "common/tests/support/PtyRig.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include <commctrl.h>
#include <commdlg.h>
#include <map>
#include <memory>
#include <vector>
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

// The window's clock while a test runs, in milliseconds. Press moves it forward, so the interval
// between two presses is exact however slowly the test runs. It is not set back between tests and
// only grows, so tests compare differences or saved values, not absolute times.
DWORD g_now = 100000;
DWORD FakeClock()
{
    return g_now;
}

// BodyTimer is a plain callback without a user pointer, so the test body reaches it through this
// global. InWindow fills it before the timer starts and empties it after the window has gone.
std::function<void(HWND)> g_body;

// Callback for EnumThreadWindows: stores the first visible window of the digitising class through
// lp and returns FALSE to stop the search. Without a match the caller's handle stays null.
// Visibility is asked for so that a body does not start on a window still being built.
BOOL CALLBACK FindShown(HWND w, LPARAM lp)
{
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    if (strcmp(name, "DigitiseWnd") == 0 && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(lp) = w;
        return FALSE;
    }
    return TRUE;
}

// Runs from the message loop inside Digitise, because InWindow itself is blocked in that call.
// Each tick looks for the window and gives up until one is shown; the first tick that finds it
// runs the body, then destroys the window, which is what lets Digitise return.
void CALLBACK BodyTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND main = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShown, LPARAM(&main));
    if (!main)
        return;
    // Stopped before the body runs: bodies pump messages, and another tick delivered then would
    // start the same body again inside itself.
    KillTimer(nullptr, id);
    // The copy keeps the closure and its captures alive for the whole call, whatever happens to
    // the global meanwhile.
    auto body = g_body;
    if (body)
        body(main);
    // The body may already have closed the window, so the handle is tested again before it is
    // destroyed.
    if (IsWindow(main))
        DestroyWindow(main);
}

// Runs Digitise (no tablet: port 99) with the test body inside its window; with a port and a
// tablet type, on that tablet.
void InWindow(std::function<void(HWND)> body, int com = 99, int tabletType = 0)
{
    // The stored settings are deleted before and after the run. Each window so starts from the
    // defaults plus the two values written below, and settings changed by one test do not reach
    // the next.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OMBREL\\Digitise");
    {
        CL_OPT o(OMBREL, "Digitise", "System");
        o.WriteDword("COM", DWORD(com), 1);
        o.WriteDword("Tablet type", DWORD(tabletType), 1);
    }
    HWND parent = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    DigitiseParams params = {};
    params.parent = parent;
    params.flags = 0x50000;
    g_body = std::move(body);
    SetDigitiseClock(FakeClock);
    // A timer without a window posts its ticks to this thread's queue, so nothing fires until
    // Digitise starts dispatching messages. The id is chosen by the system and must be kept, as
    // the 0 passed here cannot be used to stop the timer.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, BodyTimer);
    {
        // Held by pointer because only port 99 needs it: opening that port fails with a "COM
        // error" box, and unless something presses OK the window would wait there. The block keeps
        // the answerer alive until Digitise returns.
        std::unique_ptr<svtest::DialogAnswerer> noTablet;
        if (com == 99)
            noTablet.reset(new svtest::DialogAnswerer("COM error", [](HWND b) { svtest::ClickDialogButton(b, IDOK); }));
        // GetModuleHandle finds a module but does not load it, so the DLL must already be in the
        // process. The cast goes through void* because GetProcAddress returns another function
        // type.
        auto fn = reinterpret_cast<DigitiseFn>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("Digitise.dll"), "Digitise")));
        fn(&params);
    }
    // Needed when the window was never shown and the timer is still ticking. After a normal run
    // BodyTimer has stopped it already and this call just fails.
    KillTimer(nullptr, timer);
    // A null clock puts the window back on real time. It is cleared even when the body has changed
    // the clock itself, as the tablet tests do.
    SetDigitiseClock(nullptr);
    g_body = nullptr;
    DestroyWindow(parent);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OMBREL\\Digitise");
}

// A cursor press as the reader sends it, past the double-press interval.
void Press(HWND w, int x, int y, int button, DWORD after = 1000)
{
    // The clock moves before the message is sent, so "after" is the time since the previous press,
    // whether that one was taken or ignored. The default of 1000 is beyond both intervals tested
    // below: 200 ms for ordinary buttons and the longer one of the Axis button.
    g_now += after;
    SendMessageA(w, TABLET_PACKET, MakeTabletWParam(x, y), MakeTabletLParam(1, uint32_t(button)));
}

void Move(HWND w, int x, int y)
{
    // A packet with 0 where Press sends 1 is a movement without a button. The clock stands still
    // here, so movements do not use up the interval between presses.
    SendMessageA(w, TABLET_PACKET, MakeTabletWParam(x, y), MakeTabletLParam(0, 0));
}

// A command of the window as the operator gives it: a click on its toolbar's button, else its
// menu item chosen by the keyboard; waited for until the window has run it.
void Command(HWND w, int id)
{
    EXPECT_TRUE(optest::CommandRun(w, id, [&] {
        HWND bar = GetDlgItem(w, 500);
        // TB_COMMANDTOINDEX gives -1 for a command the toolbar lacks, and 0 is the valid index of
        // its first button, hence the test for 0 or more. Otherwise the menu is used.
        if (bar && SendMessageA(bar, TB_COMMANDTOINDEX, WPARAM(id), 0) >= 0)
            return optest::ClickToolbarButton(bar, id);
        return optest::ChooseMenuCommand(w, UINT(id));
    })) << "command " << id << " not given by its button or menu, or not run";
}

// Reads one part of the status bar; the tests use part 1 for the prompt and part 3 for the last
// button. SB_GETTEXT is not told the buffer size, so a status text must fit into 255 characters.
std::string Part(HWND w, int part)
{
    char text[256] = {};
    SendMessageA(GetDlgItem(w, 20000), SB_GETTEXTA, WPARAM(part), LPARAM(text));
    return text;
}

// Default buttons: 0 curve, 1 turn, 2 stencil, 3 new line, 4 unused, 5 drill, 6 new line with
// number, 7 grading, 8 axis, 9 rub out, 11-13 drill layers 2-4, 14 start/close boundary,
// 15 close line.
enum { B_CURVE = 0, B_TURN = 1, B_STENCIL = 2, B_NEWLINE = 3, B_UNUSED = 4, B_DRILL = 5, B_GRADING = 7,
       B_AXIS = 8, B_DRILL3 = 12, B_BOUNDARY = 14, B_CLOSE = 15 };

// Drops the top byte, so that a captured pixel compares equal to Want whatever its alpha byte
// holds.
uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}
// Builds a colour with red in the high byte, the order of the captured pixels and not that of a
// COLORREF. Want(255, 132, 0), for example, is 0xFF8400.
uint32_t Want(int r, int g, int b)
{
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

}  // namespace

TEST(DigitiseWindow, ModesStatusTextsAndDistances)
{
    InWindow([](HWND w) {
        CL_DIGPIECE& piece = *DigiPiece();
        EXPECT_EQ("Select action ", Part(w, 1));
        Command(w, 8263);
        Command(w, 8263);  // twice without a point: one line
        EXPECT_EQ(1, piece.GetLineCount());
        EXPECT_EQ(MODE_POINT_TO_POINT, DigiState().mode);
        EXPECT_EQ("Select point on the piece", Part(w, 1));
        Press(w, 1000, 1000, B_TURN);
        EXPECT_EQ("button #1", Part(w, 3));
        Press(w, 1039, 1000, B_TURN);  // 39 counts: dropped
        EXPECT_EQ(1, piece.GetPointCount());
        Press(w, 1040, 1000, B_TURN);
        EXPECT_EQ(2, piece.GetPointCount());
        // A second press within 200 ms is ignored and leaves the status; after 300 ms it counts.
        Press(w, 3000, 1000, B_CURVE, 1000);
        Press(w, 5000, 1000, B_STENCIL, 100);
        EXPECT_EQ("button #0", Part(w, 3));
        EXPECT_EQ(3, piece.GetPointCount());
        // This press comes 300 ms after the ignored one and 400 ms after the last accepted one, so
        // it passes the 200 ms interval measured from either.
        Press(w, 5000, 1000, B_TURN, 300);
        EXPECT_EQ(4, piece.GetPointCount());
        Command(w, 8266);  // End line
        EXPECT_EQ(MODE_IDLE, DigiState().mode);
        EXPECT_EQ("Select action ", Part(w, 1));
        // Grading leaves the status text alone.
        Command(w, 8258);
        EXPECT_EQ(MODE_GRADING, DigiState().mode);
        EXPECT_EQ("Select action ", Part(w, 1));
        Command(w, 8258);
        EXPECT_EQ(MODE_IDLE, DigiState().mode);

        // Trace: spacing 80 between traced points.
        Command(w, 8265);
        EXPECT_EQ("Select start point for tracing", Part(w, 1));
        Press(w, 8000, 8000, B_TURN);
        EXPECT_EQ(MODE_TRACING, DigiState().mode);
        EXPECT_EQ("Tracing method", Part(w, 1));
        // Taken after the start press, so whatever that press added is already counted and the
        // checks below see only the points that movements add.
        const int before = piece.GetPointCount();
        Move(w, 8079, 8000);
        EXPECT_EQ(before + 1, piece.GetPointCount());  // the first traced point: nothing to measure from
        Move(w, 8079 + 79, 8000);
        EXPECT_EQ(before + 1, piece.GetPointCount());
        // The spacing is measured from the last point kept, not from the last movement. 8159 is 80
        // counts from the kept 8079 but only 1 from the dropped 8158, so measuring from the latter
        // would lose this point and every slow trace.
        Move(w, 8079 + 80, 8000);
        EXPECT_EQ(before + 2, piece.GetPointCount());
        SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
        EXPECT_EQ(MODE_IDLE, DigiState().mode);
    });
}

TEST(DigitiseWindow, AxisLinesAndTheirLimits)
{
    InWindow([](HWND w) {
        CL_DIGPIECE& piece = *DigiPiece();
        std::string shown;
        // The Axis button keeps the longer interval: 500 ms ignored, 700 taken.
        Press(w, 1000, 1000, B_AXIS);
        EXPECT_EQ(MODE_SECOND_AXIS, DigiState().mode);
        EXPECT_EQ("Set second axis point", Part(w, 1));
        {
            svtest::DialogAnswerer tooShort("Digitise warning", [&shown](HWND b) {
                // 0xFFFF is the id Windows gives to the text control of a message box, so this
                // reads the message itself. The tests below read their boxes the same way.
                shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            });
            // 1220 counts from the first point is refused, while 1221 is accepted below. The press
            // comes 700 ms after the first, past the Axis interval, so the distance alone refuses
            // it. The mode stays at the second point and the operator can try again.
            Press(w, 2220, 1000, B_AXIS, 700);
            EXPECT_TRUE(tooShort.Answered());
        }
        EXPECT_EQ("Too short distance between points", shown);
        EXPECT_EQ(MODE_SECOND_AXIS, DigiState().mode);
        // The distance is long enough now, but the press is ignored for time. It comes 500 ms
        // after the refused press and 1200 ms after the first one, so a press refused for its
        // distance still starts the interval anew.
        Press(w, 2221, 1000, B_AXIS, 500);
        EXPECT_EQ(MODE_SECOND_AXIS, DigiState().mode);
        Press(w, 2221, 1000, B_AXIS, 700);
        EXPECT_EQ(MODE_IDLE, DigiState().mode);
        EXPECT_EQ(1, piece.GetAxisCount());
        // Four more lines at y = 3000, 5000, 7000 and 9000, given by the command and ordinary turn
        // presses, bring the count from 1 to 5. That is the limit: the next command is refused at
        // once, before any point is pressed.
        for (int i = 1; i < 5; ++i) {
            Command(w, 8261);
            Press(w, 1000, 1000 + 2000 * i, B_TURN);
            Press(w, 5000, 1000 + 2000 * i, B_TURN);
        }
        EXPECT_EQ(5, piece.GetAxisCount());
        svtest::DialogAnswerer tooMany("Input error", [&shown](HWND b) {
            shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
            svtest::ClickDialogButton(b, IDOK);
        });
        Command(w, 8261);
        EXPECT_EQ("Too many axis points", shown);
        EXPECT_EQ(MODE_IDLE, DigiState().mode);
        // Save to DGT has axis lines now: no message.
    });
}

TEST(DigitiseWindow, CursorFunctionsEdgeCases)
{
    InWindow([](HWND w) {
        CL_DIGPIECE& piece = *DigiPiece();
        DigitiseState& st = DigiState();
        Press(w, 500, 500, B_UNUSED);  // the very first press sets the time
        const DWORD first = st.lastButtonTime;
        Press(w, 500, 500, B_UNUSED);
        // A press of a button without a function leaves the stored time alone, so it cannot cause
        // the next useful press to be ignored. The stencil and drill presses in Idle below behave
        // alike.
        EXPECT_EQ(first, st.lastButtonTime);
        Press(w, 500, 500, B_STENCIL);  // stencil and drill do nothing in Idle
        Press(w, 500, 500, B_DRILL);
        EXPECT_EQ(first, st.lastButtonTime);
        EXPECT_EQ(0, piece.GetPointCount());
        // Grading point in Idle adds one and stays Idle.
        Press(w, 9000, 9000, B_GRADING);
        EXPECT_EQ(1, piece.GetGradeCount());
        EXPECT_EQ(MODE_IDLE, st.mode);
        // Curve point in Grading adds a grading point.
        Command(w, 8258);
        Press(w, 12000, 9000, B_CURVE);
        EXPECT_EQ(2, piece.GetGradeCount());
        Command(w, 8258);
        // New line, then Drill point layer 3: the line's first point is marked too.
        Press(w, 1000, 1000, B_NEWLINE);
        Press(w, 2000, 1000, B_DRILL3);
        // The two grading points set above are not in this count, as they are kept apart from the
        // line points. A failed ASSERT in a body returns from the body only: BodyTimer still
        // closes the window and the test goes on after InWindow.
        ASSERT_EQ(2, piece.GetPointCount());
        for (int i = 0; i < 2; ++i) {
            EXPECT_NE(0, piece.Point(i).flags & DIGPOINT::F_DRILL) << i;
            EXPECT_EQ(3, piece.Point(i).pen) << i;
        }
        // The layer holds for one drill point; it is back to 0 once the point is stored, so the
        // turn point that follows is not drilled.
        EXPECT_EQ(0, st.drillLayer);
        Press(w, 3000, 3000, B_TURN);
        // Close line only raises a flag here and stores no point. The line has three points at
        // this stage, and the boundary press then adds the copy of (1000, 1000) as the fourth.
        // Neither press at (1000, 3000) leaves its own position in the piece.
        Press(w, 1000, 3000, B_CLOSE);
        EXPECT_TRUE(st.closeLine);
        Press(w, 1000, 3000, B_BOUNDARY);  // ends the line: a closing copy of its first point
        EXPECT_EQ(MODE_IDLE, st.mode);
        ASSERT_EQ(4, piece.GetPointCount());
        EXPECT_EQ(1000, piece.Point(3).x);
        EXPECT_EQ(1000, piece.Point(3).y);
    });
}

TEST(DigitiseWindow, ClearPieceAndSaveToDgtMessages)
{
    InWindow([](HWND w) {
        CL_DIGPIECE& piece = *DigiPiece();
        std::string shown;
        Command(w, 8263);
        // One point is stored and the line is left open, so a process is still running when Clear
        // piece is chosen. The refusal must keep that point; after End line the same command asks
        // first and clears on Yes.
        Press(w, 1000, 1000, B_TURN);
        {
            svtest::DialogAnswerer busy("Digitise warning", [&shown](HWND b) {
                shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            });
            Command(w, 8264);
        }
        EXPECT_EQ("Finish all processes before erasing!", shown);
        EXPECT_EQ(1, piece.GetPointCount());
        Command(w, 8266);
        {
            svtest::DialogAnswerer noAxis("Save to DGT Error", [&shown](HWND b) {
                shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            });
            Command(w, 1219);
        }
        EXPECT_EQ("The axis points are missing", shown);
        {
            svtest::DialogAnswerer ask("Digitise warning", [&shown](HWND b) {
                shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDYES);
            });
            Command(w, 8264);
        }
        EXPECT_EQ("Are you sure you want to delete all points?", shown);
        EXPECT_EQ(0, piece.GetPointCount());
        // Clearing resets the stored cross position together with the points.
        EXPECT_EQ(0, DigiState().crossPos[0]);
    });
}

TEST(DigitiseWindow, LineNumberDialog)
{
    InWindow([](HWND w) {
        CL_DIGPIECE& piece = *DigiPiece();
        struct Step {
            const char* typed;
            bool ok;       // press OK (else Cancel)
            bool closes;   // the dialog ends
        };
        // Types each step's text and presses its button until the dialog disappears. The result
        // holds one entry per step carried out, false where the dialog refused the input and
        // stayed open, so its length also shows where the run ended.
        auto run = [&](std::vector<Step> steps) {
            std::vector<bool> closed;
            svtest::DialogAnswerer dlg("Line number", [&](HWND d) {
                for (const Step& s : steps) {
                    SetDlgItemTextA(d, 1002, s.typed);
                    svtest::ClickDialogButton(d, s.ok ? IDOK : IDCANCEL);
                    closed.push_back(!IsWindowVisible(d));
                    // Once the dialog has closed its controls must not be touched again, so any
                    // steps left over are skipped.
                    if (closed.back())
                        break;
                }
            });
            Command(w, 8267);
            return closed;
        };
        // 40000 and 65537 are both refused and 12 is taken. 65537 cut to 16 bits would be 1, a
        // number that looks valid, so its refusal shows that the typed value is judged before any
        // such cut.
        auto closed = run({{"40000", true, false}, {"65537", true, false}, {"12", true, true}});
        EXPECT_EQ((std::vector<bool>{false, false, true}), closed);
        EXPECT_EQ(12, piece.lineNumber);
        Press(w, 1000, 1000, B_TURN);
        EXPECT_EQ(12, piece.Point(0).line);
        Command(w, 8266);
        // Cancel keeps none (the reset before the dialog) and the value shown was 12.
        Press(w, 1000, 1000, B_TURN);  // a point since the last New line
        closed = run({{"7", false, true}});
        // 0xFFFF stands for "no line number". The typed 7 is dropped with Cancel, and the earlier
        // 12 does not come back either.
        EXPECT_EQ(0xFFFF, int(piece.lineNumber));
    });
}

TEST(DigitiseWindow, DrawingAndTheMouse)
{
    InWindow([](HWND w) {
        CL_DIGPIECE& piece = *DigiPiece();
        MoveWindow(w, 0, 0, 900, 700, TRUE);
        RECT tb = {};
        GetWindowRect(GetDlgItem(w, 500), &tb);
        EXPECT_GT(tb.bottom - tb.top, 20);
        EXPECT_TRUE(optest::OnDisplay(GetDlgItem(w, 500)));
        // TB_BUTTONCOUNT counts separators as well as buttons, so adding or removing a separator
        // changes this number too.
        EXPECT_EQ(28, SendDlgItemMessageA(w, 500, TB_BUTTONCOUNT, 0, 0));
        // Points of each drill layer, then a closed outline.
        Command(w, 8263);
        Press(w, 2000, 2000, B_TURN);
        Press(w, 6000, 2000, B_DRILL);
        Press(w, 10000, 2000, 11);  // layer 2
        Press(w, 14000, 2000, B_DRILL3);
        Press(w, 14000, 6000, 13);  // layer 4
        // This is the point with index 5, the one clicked and dragged below. Adding or removing a
        // press above shifts that index.
        Press(w, 10000, 9000, B_TURN);
        Press(w, 2000, 2000, B_BOUNDARY);
        Command(w, 8261);
        Press(w, 3000, 4000, B_TURN);
        Press(w, 9000, 4000, B_TURN);
        Command(w, 8261);
        Press(w, 3000, 7000, B_TURN);
        Press(w, 9000, 7000, B_TURN);
        ASSERT_EQ(2, piece.GetAxisCount());
        svtest::Bitmap bmp = svtest::CaptureWindow(w);
        // Takes a position in tablet counts and an offset in pixels. The bitmap is captured by
        // reference, so after bmp is assigned a new capture the same lambda reads the new picture.
        auto at = [&](int x, int y, int dx, int dy) {
            const POINT p = piece.ToDevice(x, y);
            return Rgb(bmp.At(p.x + dx, p.y + dy));
        };
        EXPECT_EQ(Want(255, 0, 0), at(6000, 2000, -4, 0));
        EXPECT_EQ(Want(255, 132, 0), at(10000, 2000, -4, 0));
        EXPECT_EQ(Want(255, 207, 0), at(14000, 2000, -4, 1));
        EXPECT_EQ(Want(0, 251, 225), at(14000, 6000, -4, 0));
        // The second axis line in (215, 0, 255), somewhere along its dash-dot pattern.
        bool second = false;
        for (int x = 4000; x < 8000 && !second; x += 10)
            second = at(x, 7000, 0, 0) == Want(215, 0, 255);
        EXPECT_TRUE(second);
        svtest::PumpMessages(200);
        svtest::SaveScreenshot("tablet_window_piece");

        // A click on a turn point's marker selects it (black square); without data points
        // only the lines are painted.
        const POINT p = piece.ToDevice(10000, 9000);
        // The click lands 2 pixels right of and 1 below the point, so selection has to work near a
        // marker and not only on its exact centre.
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x + 2, p.y + 1));
        SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 2, p.y + 1));
        EXPECT_NE(0, piece.Point(5).flags & DIGPOINT::F_SELECTED);
        bmp = svtest::CaptureWindow(w);
        EXPECT_EQ(Want(0, 0, 0), at(10000, 9000, 0, 0));
        // A drag moves the selected point by the dragged distance in counts.
        const long before = piece.Point(5).x;
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 20, p.y));
        SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 20, p.y));
        // The expected shift is the difference of the two converted pixels and not 20 times a
        // scale, so that rounding in the view's conversion is the same on both sides of the
        // comparison.
        const long moved = piece.View().ToWorldX(p.x + 20) - piece.View().ToWorldX(p.x);
        EXPECT_EQ(before + moved, piece.Point(5).x);
        Command(w, 1216);
        EXPECT_FALSE(DigiState().showDataPoints);
        bmp = svtest::CaptureWindow(w);
        // The outline from (2000, 2000) to (6000, 2000) still runs through this pixel, so the test
        // can only ask that the red of the drill marker is gone, not that the pixel is background.
        EXPECT_NE(Want(255, 0, 0), at(6000, 2000, -4, 0));
    });
}

TEST(DigitiseWindow, SaveToDgtThroughTheSaveDialog)
{
    const std::string folder = svtest::TempDir();
    const std::string typed = folder + "\\shoe.txt";
    std::string written;
    InWindow([&](HWND w) {
        Command(w, 8261);
        Press(w, 1000, 1000, B_TURN);
        Press(w, 5000, 1000, B_TURN);
        Command(w, 8263);
        Press(w, 2000, 2000, B_TURN);
        Press(w, 3000, 2000, B_TURN);
        Command(w, 8266);
        svtest::DialogAnswerer save(nullptr, [&](HWND d) {
            // The common file dialog keeps the name in control 1148 (a combo box) or 1152 (an edit
            // field), depending on its style. Both are set, and the call for the one that does not
            // exist simply fails.
            SetDlgItemTextA(d, 1148, typed.c_str());
            SetDlgItemTextA(d, 1152, typed.c_str());
            svtest::ClickDialogButton(d, IDOK);
        });
        Command(w, 1219);
        EXPECT_TRUE(save.Answered());
        CL_OPT* o = DigiOptions();
        written = o ? o->lastDir : "";
    });
    // Read after InWindow has returned, when the window is gone. The name typed was shoe.txt, so
    // finding shoe.DGT also shows that the extension was replaced.
    std::ifstream f(folder + "\\shoe.DGT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A result of 0 means that the file begins with this text; what follows is left open. Axis
    // points come first as AX, then the line's first point as NL and its next as TP, with
    // coordinates padded to five digits.
    EXPECT_EQ(0u, bytes.find("shoe.DGT\r\nAX,01000,01000\r\nAX,05000,01000\r\nNL,02000,02000\r\nTP,03000,02000\r\n"))
        << bytes;
    EXPECT_EQ(folder + "\\", written);
}

TEST(DigitiseWindow, SaveToLeatherWithTheLeatherDefinition)
{
    const std::string folder = svtest::TempDir();
    InWindow([&](HWND w) {
        Command(w, 8263);
        Press(w, 1000, 1000, B_TURN);
        Press(w, 2000, 1000, B_TURN);
        Press(w, 2000, 2000, B_TURN);
        Press(w, 1000, 2000, B_TURN);
        Command(w, 8266);
        std::string digitized, warning;
        // Both answerers are set up before the command, because Command returns only after the
        // window has run it, with the save dialog and the definition dialog already over.
        svtest::DialogAnswerer save(nullptr, [&](HWND d) {
            const std::string typed = folder + "\\hide.dat";
            SetDlgItemTextA(d, 1148, typed.c_str());
            SetDlgItemTextA(d, 1152, typed.c_str());
            svtest::ClickDialogButton(d, IDOK);
        });
        svtest::DialogAnswerer def("Leather Definition", [&](HWND d) {
            digitized = svtest::WindowText(GetDlgItem(d, 1001));
            SetDlgItemTextA(d, 1004, "Calf");
            CheckDlgButton(d, 1003, BST_CHECKED);
            SetDlgItemTextA(d, 1002, "0");
            // Created inside the handler because the warning appears while the OK click below is
            // still being handled. Its answerer has to be waiting before that click, or the click
            // would not return.
            svtest::DialogAnswerer wrong("Warning!", [&](HWND b) {
                warning = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            });
            svtest::ClickDialogButton(d, IDOK);  // refused: the dialog stays
            SetDlgItemTextA(d, 1002, "4.0");
            svtest::ClickDialogButton(d, IDOK);
        });
        Command(w, 1220);
        EXPECT_TRUE(def.Answered());
        EXPECT_EQ("1.000000", digitized);  // the closed square of 1000 counts: one square inch
        EXPECT_EQ("Wrong area defined!", warning);
    });
    LeatherFile r((folder + "\\hide.LTH").c_str(), false);
    ASSERT_TRUE(r.HasData());
    EXPECT_STREQ("Calf", r.Header().leatherName);
    EXPECT_STREQ("hide.LTH", r.Header().fileName);
    // Scale 2 (4 square inches requested of 1): 2000 counts a side, 254 units a half side.
    EXPECT_EQ(254, r.Header().halfWidth);
    // The figure comes in square counts: 2000 by 2000 is 4.0e6, that is 4 square inches of 1000 by
    // 1000 counts. The tolerance is half a percent.
    EXPECT_NEAR(4.0e6, r.GetAreaSqInch(), 0.02e6);
}

// ---- cut files through the window's dialogs -----------------------------------------------------

namespace {

// A line of three points digitized point to point and ended.
void DigitizeLine(HWND w)
{
    Command(w, 8263);
    Press(w, 1000, 1000, B_TURN);
    Press(w, 2000, 1000, B_TURN);
    Press(w, 2000, 3000, B_TURN);
    Command(w, 8266);
}

// Chooses the file type (0-based) in the save dialog as the operator does.
void ChooseFileType(HWND dialog, int index)
{
    EXPECT_TRUE(optest::ChooseInCombo(GetDlgItem(dialog, 1136), index));
}

void TypeFileName(HWND dialog, const std::string& name)
{
    SetDlgItemTextA(dialog, 1148, name.c_str());
    SetDlgItemTextA(dialog, 1152, name.c_str());
}

// Finds the module's own child dialog inside the file dialog by looking for the child that owns
// button 1146. GetDlgItem searches direct children only, so the button must sit immediately in
// that dialog. Returns null when no child has it.
HWND HookDialog(HWND dialog)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgItem(c, 1146))
            return c;
    return nullptr;
}

// Fills in name, size and width and presses OK. The style in field 610 is left as the dialog
// offers it, so that a test can read the proposed style and have it saved unchanged.
void DefinePiece(HWND d, const char* name, const char* size, const char* width)
{
    SetDlgItemTextA(d, 616, name);
    SetDlgItemTextA(d, 612, size);
    SetDlgItemTextA(d, 614, width);
    svtest::ClickDialogButton(d, IDOK);
}

// Gives -1 for a file that cannot be read as a cut file, which keeps that case apart from a
// readable file with 0 pieces.
int PiecesIn(const std::string& path)
{
    DRV_PltCut r(path.c_str());
    return r.IsOK() ? r.GetNumPieces() : -1;
}

}  // namespace

TEST(DigitiseWindow, SaveToCutThroughTheDialogs)
{
    const std::string folder = svtest::TempDir();
    std::string style;
    InWindow([&](HWND w) {
        DigitizeLine(w);
        svtest::DialogAnswerer save(nullptr, [&](HWND d) {
            ChooseFileType(d, 1);  // "Cutter files (*.CUT)"
            TypeFileName(d, folder + "\\shoe.txt");
            svtest::SaveScreenshot("tablet_save_dialog");
            svtest::ClickDialogButton(d, IDOK);
        });
        svtest::DialogAnswerer define("New piece definition", [&](HWND d) {
            style = svtest::WindowText(GetDlgItem(d, 610));
            DefinePiece(d, "VAMP", "42", "g");
        });
        Command(w, 1202);
        EXPECT_TRUE(save.Answered());
        EXPECT_TRUE(define.Answered());
    });
    EXPECT_EQ("Digitized", style) << "the default style";
    const std::string path = folder + "\\shoe.CUT";
    ASSERT_EQ(1, PiecesIn(path)) << "the typed extension gives way to the chosen type's";
    DRV_PltCut r(path.c_str());
    CLS_IOKUS* read = r.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, read);
    EXPECT_STREQ("VAMP", read->name1);
    EXPECT_STREQ("42", read->name2);
    // The width was typed as a small "g" and is stored as a capital.
    EXPECT_STREQ("G", read->name3);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\shoe.txt").c_str()));
}

TEST(DigitiseWindow, AppendToCutAndCancelOnTheDefinition)
{
    const std::string folder = svtest::TempDir();
    const std::string path = folder + "\\order.CUT";
    InWindow([&](HWND w) {
        DigitizeLine(w);
        // A file of three pieces made by the module's own writers.
        PieceDefinition pd = {};
        lstrcpynA(pd.style, "SANDAL", sizeof pd.style);
        lstrcpynA(pd.name, "P", sizeof pd.name);
        lstrcpynA(pd.size, "38", sizeof pd.size);
        lstrcpynA(pd.width, "F", sizeof pd.width);
        // The first call creates the file with one piece and the two appends make three. The line
        // must be digitized first, since the writers take it from the window's current piece.
        ASSERT_EQ(1, WritePieceCutFile(*DigiPiece(), pd, path.c_str(), true));
        ASSERT_EQ(1, AppendPieceCutFile(*DigiPiece(), pd, path.c_str(), true));
        ASSERT_EQ(1, AppendPieceCutFile(*DigiPiece(), pd, path.c_str(), true));
        const std::string before = svtest::ReadFileBytes(path);

        auto pick = [&](HWND d) {
            ChooseFileType(d, 1);
            TypeFileName(d, path);
            svtest::ClickDialogButton(d, IDOK);
        };
        {
            // Cancel at the definition: not a byte changes.
            svtest::DialogAnswerer save(nullptr, pick);
            svtest::DialogAnswerer cancel("New piece definition", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
            Command(w, 1215);
            EXPECT_TRUE(cancel.Answered());
        }
        EXPECT_EQ(before, svtest::ReadFileBytes(path));
        std::string style;
        {
            svtest::DialogAnswerer save(nullptr, pick);
            svtest::DialogAnswerer define("New piece definition", [&](HWND d) {
                style = svtest::WindowText(GetDlgItem(d, 610));
                DefinePiece(d, "TOE", "39", "F");
            });
            Command(w, 1215);
            EXPECT_TRUE(define.Answered());
        }
        EXPECT_EQ("SANDAL", style) << "the file's style comes first";
        {
            // A file of that name that is no cut file: the read error, nothing asked further.
            const std::string junk = folder + "\\junk.CUT";
            ASSERT_TRUE(svtest::WriteFileBytes(junk, "not a cut file"));
            svtest::DialogAnswerer save(nullptr, [&](HWND d) {
                ChooseFileType(d, 1);
                TypeFileName(d, junk);
                svtest::ClickDialogButton(d, IDOK);
            });
            std::string text;
            svtest::DialogAnswerer error("Output error", [&](HWND b) {
                text = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            });
            // Only the save dialog and the error box have an answerer here. The file is checked
            // before a definition is asked for, and its bytes must stay as they were.
            Command(w, 1215);
            EXPECT_TRUE(error.Answered());
            EXPECT_EQ("Error reading Plt/Cut file !", text);
            EXPECT_EQ("not a cut file", svtest::ReadFileBytes(junk));
        }
    });
    // Three pieces from the writers and one from the completed dialog. The cancelled attempt and
    // the one on the other file add nothing.
    EXPECT_EQ(4, PiecesIn(path));
}

TEST(DigitiseWindow, FavouriteFoldersOfTheSaveDialog)
{
    const std::string base = svtest::TempDir();
    const std::string first = base + "\\first", second = base + "\\second";
    CreateDirectoryA(first.c_str(), nullptr);
    CreateDirectoryA(second.c_str(), nullptr);
    // The favourites lie under a different key from the one InWindow clears, so this test deletes
    // them itself: first for the empty list it expects, and at the end so that nothing is left
    // behind.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OMBREL\\PVX Varnelsworth\\Favourite Dirs");
    std::vector<std::string> shown;
    InWindow([&](HWND w) {
        DigitizeLine(w);
        svtest::DialogAnswerer save(nullptr, [&](HWND d) {
            HWND hook = HookDialog(d);
            ASSERT_NE(nullptr, hook);
            HWND list = GetDlgItem(hook, 1145);
            EXPECT_EQ(0, SendMessageA(list, CB_GETCOUNT, 0, 0)) << "empty on first use";
            for (const std::string* folder : {&first, &first, &second}) {
                FileDlgGoToFolder(d, folder->c_str());
                // The dialog changes folder through its own messages. They have to be handled
                // before button 1146 is pressed, since that button adds the folder the dialog is
                // showing.
                svtest::PumpMessages(100);
                svtest::ClickDialogButton(hook, 1146);
            }
            for (LRESULT i = 0; i < SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
                char text[MAX_PATH] = {};
                SendMessageA(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                shown.push_back(text);
            }
            // Going to a favourite: the dialog then shows that folder.
            EXPECT_TRUE(optest::ChooseInCombo(list, 0));
            char now[MAX_PATH] = {};
            // The folder changes some time after the choice, so the dialog is asked again until it
            // reports the new one. Paths are compared without regard to case, as Windows treats
            // them.
            optest::WaitUntil([&] {
                SendMessageA(d, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(now));
                return lstrcmpiA(first.c_str(), now) == 0;
            });
            EXPECT_EQ(0, lstrcmpiA(first.c_str(), now)) << now;
            svtest::SaveScreenshot("tablet_save_favourites");
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        Command(w, 1202);  // Save to PLT/CUT
        EXPECT_TRUE(save.Answered());
    });
    ASSERT_EQ(2u, shown.size()) << "a folder added twice is listed once";
    EXPECT_EQ(0, lstrcmpiA(first.c_str(), shown[0].c_str()));
    EXPECT_EQ(0, lstrcmpiA(second.c_str(), shown[1].c_str()));
    // Reads the list back from the registry after the window has closed, which shows that the
    // favourites were stored and not just held in the dialog.
    OPT_RegListString stored(OMBREL, "PVX Varnelsworth", "Favourite Dirs", 1);
    EXPECT_EQ(2, stored.NumItems());
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OMBREL\\PVX Varnelsworth\\Favourite Dirs");
}

namespace {

// A stand-in for the common dialog around the hook's child dialog: it answers the two questions
// the hook asks with what the test sets.
std::string g_dialogFile, g_dialogFolder;

// Follows the contract of the real messages: wp is the buffer size, lp the buffer, and the result
// is the size needed with the closing null. A path of 4 characters needs 5; given a smaller
// buffer, nothing is copied and 5 is still returned.
LRESULT CALLBACK FakeFileDialog(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == CDM_GETFILEPATH || msg == CDM_GETFOLDERPATH) {
        const std::string& s = msg == CDM_GETFILEPATH ? g_dialogFile : g_dialogFolder;
        if (s.size() + 1 > size_t(wp))
            return LRESULT(s.size() + 1);
        memcpy(reinterpret_cast<char*>(lp), s.c_str(), s.size() + 1);
        return LRESULT(s.size() + 1);
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Sends the hook a notification shaped like one from the common dialog, with the parent window as
// its sender. The lpOFN member stays null, so a hook that read it for these codes would need it
// filled in here.
void Notify(HWND hook, UINT code)
{
    OFNOTIFYA n = {};
    n.hdr.hwndFrom = GetParent(hook);
    n.hdr.code = code;
    SendMessageA(hook, WM_NOTIFY, 0, LPARAM(&n));
}

}  // namespace

TEST(SaveDialogHook, PreviewOfTheSelectedFile)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FakeFileDialog;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SvFakeFileDialog";
    RegisterClassA(&wc);
    HWND fake = CreateWindowExA(0, "SvFakeFileDialog", "Save As", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 300,
                                nullptr, nullptr, wc.hInstance, nullptr);
    // The template is loaded from the module's own instance, not from the test program. The fake
    // dialog is made the parent, so the hook's questions about the selected file reach
    // FakeFileDialog.
    HWND hook = CreateDialogParamA(DigiInstance(), MAKEINTRESOURCEA(9054), fake, SaveDialogHook, 0);
    ASSERT_NE(nullptr, hook);
    const std::string folder = svtest::TempDir();
    const std::string cut = folder + "\\three.cut";
    {
        ResetDigiState();
        CL_DIGPIECE piece;
        // No window is running to keep this flag, so the test sets it by hand: true for the point
        // that starts the line, false for the next one. The state is shared by the whole module
        // and is therefore reset before and after.
        DigiState().firstPointOfLine = true;
        piece.NewLine();
        piece.AddPoint(tagLPOINT(0, 0), 0);
        DigiState().firstPointOfLine = false;
        piece.AddPoint(tagLPOINT(100, 0), 0);
        ResetDigiState();
        PieceDefinition pd = {};
        lstrcpynA(pd.style, "BOOT", sizeof pd.style);
        ASSERT_EQ(1, WritePieceCutFile(piece, pd, cut.c_str(), true));
        ASSERT_EQ(1, AppendPieceCutFile(piece, pd, cut.c_str(), true));
        ASSERT_EQ(1, AppendPieceCutFile(piece, pd, cut.c_str(), true));
    }
    const std::string dgt = folder + "\\piece.DGT";
    ASSERT_TRUE(svtest::WriteFileBytes(dgt, "piece.DGT\r\nJB\r\n\x1A"));

    auto preview = [&] { return svtest::WindowText(GetDlgItem(hook, 1088)); };
    g_dialogFile = cut;
    Notify(hook, UINT(CDN_SELCHANGE));
    EXPECT_EQ(cut + "\r\nStyle Name : BOOT\r\nStyle File Name : Digitise\r\nNum. pieces : 3", preview());
    svtest::SaveScreenshot("tablet_save_preview");
    // A change of folder empties the box. The next check therefore starts from an empty preview
    // and cannot pass on text left over from the cut file.
    Notify(hook, UINT(CDN_FOLDERCHANGE));
    EXPECT_EQ("", preview());
    g_dialogFile = dgt;
    Notify(hook, UINT(CDN_SELCHANGE));
    EXPECT_EQ(dgt, preview()) << "a file of another kind shows its path only";
    g_dialogFile = folder + "\\gone.cut";
    Notify(hook, UINT(CDN_SELCHANGE));
    EXPECT_EQ(dgt, preview()) << "a file that cannot be opened leaves the box as it was";
    DestroyWindow(hook);
    DestroyWindow(fake);
}

// ---- About ----------------------------------------------------------------------------------------

TEST(DigitiseWindow, AboutSwapsTheMakerLinesAndAnimatesTheLogo)
{
    std::vector<std::string> visibleAfterClicks;
    std::vector<uint32_t> logo;
    std::string os;
    int firstStep = -1;
    InWindow([&](HWND w) {
        svtest::DialogAnswerer about("About the Digitizing Module", [&](HWND d) {
            // Joins the names of the lines that are visible. Comparing with exactly "maker" or
            // "system" so also fails when both lines are shown or neither is.
            auto visible = [&] {
                return std::string(IsWindowVisible(GetDlgItem(d, 1105)) ? "maker" : "") +
                       (IsWindowVisible(GetDlgItem(d, 1110)) ? "system" : "");
            };
            os = svtest::WindowText(GetDlgItem(d, 1110));
            visibleAfterClicks.push_back(visible());
            RECT r;
            GetWindowRect(GetDlgItem(d, 1108), &r);
            POINT c = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            // The icon's rectangle is in screen coordinates, while a mouse message carries client
            // coordinates of the window that receives it.
            ScreenToClient(d, &c);
            for (int i = 0; i < 2; ++i) {
                SendMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
                visibleAfterClicks.push_back(visible());
            }
            SendMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(0, 0));  // outside the icon: nothing
            visibleAfterClicks.push_back(visible());
            // Four ticks of the logo timer, each read from the display at the logo's place.
            firstStep = AboutLogoStep();
            GetWindowRect(GetDlgItem(d, 666), &r);
            for (int i = 0; i < 4; ++i) {
                // The step moves on once the tick has drawn its icon.
                const int step = AboutLogoStep();
                // A limit of 5 seconds per tick, so that a stopped timer ends in a failed colour
                // comparison and not in an endless wait.
                const DWORD until = GetTickCount() + 5000;
                while (AboutLogoStep() == step && GetTickCount() < until)
                    svtest::PumpMessages(20);
                const svtest::Bitmap screen = svtest::CaptureScreen();
                logo.push_back(Rgb(screen.At(r.left + 8, r.top + 8)));
            }
            svtest::SaveScreenshot("tablet_about");
            svtest::ClickDialogButton(d, IDOK);
        }, 15000);
        Command(w, 1206);
        EXPECT_TRUE(about.Answered());
    });
    EXPECT_EQ(std::vector<std::string>({"maker", "system", "maker", "maker"}), visibleAfterClicks);
    EXPECT_EQ(0u, os.find("Windows NT, Version ")) << os;
    const std::map<std::string, uint32_t> colour = {
        {"LogoIcon", Want(200, 30, 30)}, {"LogoIcon2", Want(30, 160, 40)}, {"LogoIcon3", Want(30, 60, 200)}};
    ASSERT_EQ(4u, logo.size());
    // Wait number i ends when the step has moved on from firstStep + i, whose icon is then on the
    // display, so sample i is compared with the icon of that step and not of the next.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colour.at(AboutLogoName(firstStep + i)), logo[size_t(i)]) << "tick " << i;
}

TEST(AboutTexts, SystemAndProcessorLines)
{
    // The first argument is the Windows platform id: 0 for Win32s, 1 for the 9x line and 2 for NT.
    EXPECT_EQ("Win32s, Version 3.1", AboutSystemLine(0, 3, 1));
    EXPECT_EQ("Windows 9x, Version 4.10", AboutSystemLine(1, 4, 10));
    EXPECT_EQ("Windows NT, Version 6.1", AboutSystemLine(2, 6, 1));
    EXPECT_EQ("Pentium processor", AboutProcessorLine(586));
    EXPECT_EQ("Alpha 21064 processor", AboutProcessorLine(21064));
    // A processor number without a text of its own falls back to "unknown"; 8664 is the number
    // Windows uses for x64.
    EXPECT_EQ("unknown processor", AboutProcessorLine(8664));
    EXPECT_STREQ("LogoIcon3", AboutLogoName(1));
    EXPECT_STREQ("LogoIcon2", AboutLogoName(2));
    // Step 4 gives LogoIcon where step 1 gave LogoIcon3, so the names do not simply repeat every
    // three steps.
    EXPECT_STREQ("LogoIcon", AboutLogoName(4));
}

// Sends the presses to the running tablet on the rig and waits for the line they digitise;
// returns its points.
static std::vector<DIGPOINT> DigitisePresses(const char* presses, const char* shot)
{
    std::vector<DIGPOINT> points;
    EXPECT_TRUE(TabletHolder().GetTablet()->SendString(presses));
    const DWORD done = GetTickCount() + 15000;
    // The difference is taken as a signed number, so the limit also holds when the tick count
    // wraps round to 0 between the two readings.
    while (DigiPiece()->GetPointCount() < 3 && int(done - GetTickCount()) > 0)
        svtest::PumpMessages(20);
    svtest::PumpMessages(1200);  // the closing press
    svtest::SaveScreenshot(shot);
    LRECT box;
    DigiPiece()->CopyOut(&box, false);
    for (int i = 0; i < DigiPiece()->GetPointCount(); ++i) {
        DIGPOINT p;
        DigiPiece()->GetCopyPoint(i, &p);
        points.push_back(p);
    }
    return points;
}

// The line both rig tests press: a new line at (1000, 1000), turns at (4000, 1000) and
// (4000, 3000).
static void ExpectTheDigitisedLine(const std::vector<DIGPOINT>& points)
{
    // At least three, because the closing press may add a point of its own. The check also guards
    // the indexing below when the presses never arrived.
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(1000, points[0].x);
    EXPECT_EQ(1000, points[0].y);
    EXPECT_EQ(4000, points[1].x);
    EXPECT_EQ(1000, points[1].y);
    EXPECT_EQ(4000, points[2].x);
    EXPECT_EQ(3000, points[2].y);
}

TEST(DigitiseWindow, TheUniversalTabletsButtonDigitsReachTheirFunctions)
{
    // The default tablet on the rig's COM6 sends its buttons as hexadecimal digits: New line
    // (button 3) with its first point, two turn points (button 1), and the line closed (button
    // 14, "E"), as the default functions of those buttons say.
    std::vector<DIGPOINT> points;
    bool running = false;
    InWindow([&](HWND) {
        SetDigitiseClock(nullptr);
        const DWORD until = GetTickCount() + 10000;
        while (!TabletHolder().IsRunning() && int(until - GetTickCount()) > 0)
            svtest::PumpMessages(20);
        svtest::PumpMessages(500);  // the set-up's pause and drain
        running = TabletHolder().IsRunning();
        // DigitisePresses uses the tablet pointer at once, so it is called only when the reader is
        // running. Otherwise the points stay empty and the ASSERT after the window reports the
        // reason.
        if (running)
            points = DigitisePresses("ASC3:1000:1000;1:4000:1000;1:4000:3000;E:4000:3000\r",
                                     "tablet_window_universal_tablet");
        SetDigitiseClock(FakeClock);
    }, 6, 0);
    ASSERT_TRUE(running);
    ExpectTheDigitisedLine(points);
}

TEST(DigitiseWindow, ABinaryTabletOnTheSerialLineDigitizesALine)
{
    // A GraphicMaster tablet on the rig's COM6: the window opens it, the reader sets it up, and
    // the presses of its cursor become the points of a line.
    std::vector<DIGPOINT> points;
    InWindow([&](HWND) {
        SetDigitiseClock(nullptr);  // the tablet's presses come in real time
        const DWORD until = GetTickCount() + 20000;
        // Waits until the end of the set-up shows up in what the rig recorded on the port, at most
        // 20 seconds. Presses sent earlier could fall into the set-up.
        while (sv::pty::Record("COM6").find(":BP00446\r\n:BS\r\n") == std::string::npos &&
               int(until - GetTickCount()) > 0)
            svtest::PumpMessages(20);
        svtest::PumpMessages(300);  // the set-up's last pause
        // On failure this leaves the body before the fake clock is put back, which does no harm
        // since InWindow clears the clock itself. The points are then empty and the check after
        // the window fails too.
        ASSERT_TRUE(TabletHolder().IsRunning());
        // New line (button 3) with its first point, two turn points (button 1), then the line is
        // closed (button 14).
        points = DigitisePresses("BIN3:1000:1000;1:4000:1000;1:4000:3000;14:4000:3000\r",
                                 "tablet_window_binary_tablet");
        SetDigitiseClock(FakeClock);
    }, 6, 1);
    ExpectTheDigitisedLine(points);
}
