// The module entry as the order manager uses it: Digitise.dll loaded by full path, the entries
// bound by name, the block filled from the shared header, the piece handed back through dialog
// 600. The window is a stand-in of the test (class DigitiseWnd) that runs a script.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseParams.h"
#include "tablet/DigitiseState.h"
#include "tablet/DigitiseWnd.h"
#include "tablet/PieceDefinition.h"
#include "common/IOKUS.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the next module window is to do. It is global because a timer callback carries no context
// of its own. Tests set it before the call, ScriptTimer runs it, and TearDown clears it so that
// captured references do not outlive their test.
std::function<void(HWND)> g_script;

// Callback for EnumThreadWindows; lp points to the HWND that receives the match. A window that
// exists but is not yet shown is passed over, so a script does not run halfway through the
// module's start-up.
BOOL CALLBACK FindMainWindow(HWND w, LPARAM lp)
{
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    if (strcmp(name, "DigitiseWnd") == 0 && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(lp) = w;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

// Runs the script on the module window once it is shown, from inside the module's loop.
void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // Stays null until the window is visible. The timer is then left running and the search is
    // repeated at its next tick.
    HWND main = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMainWindow, LPARAM(&main));
    if (!main)
        return;
    // Stopped before the script runs, because a script may open dialogs whose message loops would
    // fire the timer again and start the script a second time.
    KillTimer(nullptr, id);
    // Without a script the window is destroyed at once, so the module's loop ends and the call
    // returns.
    if (g_script)
        g_script(main);
    else
        DestroyWindow(main);
}

struct Line {
    std::vector<std::pair<int, int>> points;
    // The default of -1 equals no index, so such a line has no drill point.
    int drillAt = -1;  // index of a drill point, layer 3
    bool close = false;
};

// Builds the piece as the window would: New line, points, End line (closed: the copy of the
// first point).
void Build(CL_DIGPIECE& piece, const std::vector<Line>& lines)
{
    // The same state object the module works with, so the flags set here steer NewLine, AddPoint
    // and EndLine just as the window's own handling would.
    DigitiseState& st = DigiState();
    for (const Line& l : lines) {
        st.firstPointOfLine = true;
        piece.NewLine();
        for (size_t i = 0; i < l.points.size(); ++i) {
            // Set anew for each point, so only the chosen one is entered on layer 3 and the next
            // is back on 0.
            st.drillLayer = int(i) == l.drillAt ? 3 : 0;
            piece.AddPoint(tagLPOINT(l.points[i].first, l.points[i].second), 0);
            st.firstPointOfLine = false;
        }
        // Cleared before EndLine, since the last point may have been the drill point and the
        // closing copy must not be entered on its layer.
        st.drillLayer = 0;
        // Raised only around EndLine, so a closed line does not close the one after it.
        st.closeLine = l.close;
        piece.EndLine(nullptr, 0);
        st.closeLine = false;
    }
}

// The module is loaded once for the suite, while registry, parent window, parameter block and
// record are new for each test. Tests set g_script, run the entry through Call or RunWith, and
// then look at params.result and record.
class Entry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string path = GetProgramFolder() + "Digitise.dll";
        module = LoadLibraryA(path.c_str());
        ASSERT_NE(nullptr, module) << path;
        // GetProcAddress returns a pointer to a function of a general type; the step through void*
        // converts it to the real signature.
        digitise = reinterpret_cast<DigitiseFn>(reinterpret_cast<void*>(GetProcAddress(module, "Digitise")));
    }
    static void TearDownTestSuite()
    {
        FreeLibrary(module);
    }
    void SetUp() override
    {
        // An ASSERT that fails in SetUpTestSuite leaves digitise null, so this stops the test
        // before it calls through a null pointer.
        ASSERT_NE(nullptr, digitise);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OMBREL\\Digitise");
        // A port that is not there: the window says so and goes on without a tablet.
        CL_OPT o(OMBREL, "Digitise", "System");
        o.WriteDword("COM", 99, 1);
        parent = CreateWindowExA(0, "STATIC", "order manager", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        params = DigitiseParams{};
        params.parent = parent;
        params.title = "Sarvel - Digitize";
        params.flags = 0x50000;
        params.option = 1;
        params.record = &record;
        // A value that none of the tests expect back, so a result of 0 proves the module wrote it.
        params.result = 0xFFFF;
    }
    void TearDown() override
    {
        g_script = nullptr;
        DestroyWindow(parent);
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OMBREL\\Digitise");
    }
    // Runs Digitise with a window script that builds the lines and leaves with the piece.
    int RunWith(const std::vector<Line>& lines, bool exitWithPiece = true)
    {
        // The lines are captured by value because g_script stays set after RunWith has returned.
        // The exit flag has to be set before DestroyWindow, which ends the module's loop and lets
        // Digitise go on to the hand-back.
        g_script = [lines, exitWithPiece](HWND w) {
            Build(*DigiPiece(), lines);
            DigiState().exitWithPiece = exitWithPiece;
            DestroyWindow(w);
        };
        return Call();
    }
    // Digitise with the window script, the missing tablet's message answered.
    int Call()
    {
        // Digitise blocks until its window is gone, so the script has to come from inside its
        // message loop. A timer without a window is delivered there.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, ScriptTimer);
        // Must exist before the call, because the message box appears while Digitise is running
        // and would otherwise wait for a user.
        svtest::DialogAnswerer noTablet("COM error", [this](HWND box) {
            // 0xFFFF is the control id of the text in a system message box.
            comMessage = svtest::WindowText(GetDlgItem(box, 0xFFFF));
            svtest::ClickDialogButton(box, IDOK);
        });
        const int r = digitise(&params);
        // Needed when no window appeared and ScriptTimer did not stop the timer itself, as in a
        // call without a parent.
        KillTimer(nullptr, timer);
        return r;
    }
    std::string comMessage;

    static HMODULE module;
    static DigitiseFn digitise;
    HWND parent = nullptr;
    DigitiseParams params{};
    CLS_IOKUS record;
};

HMODULE Entry::module = nullptr;
DigitiseFn Entry::digitise = nullptr;

// Answers dialog 600 with the given texts and OK (or Cancel).
svtest::DialogAnswerer AnswerPieceDefinition(bool ok = true, bool screenshot = false)
{
    // The flags are captured by value, since the answerer is returned and runs after this
    // function's arguments are gone. The four texts reach the record as name4, name1, name2 and
    // name3, in the order they are set here.
    return svtest::DialogAnswerer("New piece definition", [ok, screenshot](HWND d) {
        SetDlgItemTextA(d, 610, "Boot 12");
        SetDlgItemTextA(d, 616, "Vamp");
        SetDlgItemTextA(d, 612, "42");
        SetDlgItemTextA(d, 614, "F");
        if (screenshot) {
            // Forces the dialog and its controls to paint now, since the picture is taken before
            // control returns to the message loop.
            RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            svtest::SaveScreenshot("tablet_piece_definition");
        }
        svtest::ClickDialogButton(d, ok ? IDOK : IDCANCEL);
    });
}

}  // namespace

TEST_F(Entry, TheEntriesAreExportedByName)
{
    for (const char* name : {"Digitise", "DigiProperty", "QWShowProperties", "QWSetLanguage"})
        EXPECT_NE(nullptr, GetProcAddress(module, name)) << name;
}

TEST_F(Entry, NoParentShowsNothing)
{
    bool ran = false;
    // No window is expected, but if one came up it would have to be destroyed or the call would
    // not return and the test would hang.
    g_script = [&ran](HWND w) {
        ran = true;
        DestroyWindow(w);
    };
    params.parent = nullptr;
    EXPECT_EQ(0, Call());
    EXPECT_EQ(1u, params.result);
    svtest::PumpMessages(50);
    EXPECT_FALSE(ran);
}

TEST_F(Entry, WindowCaptionParentAndTheSaveAndExitButton)
{
    std::string caption;
    bool parentEnabled = true;
    // Starts at -1, which differs from both answers of the toolbar, so a script that did not run
    // cannot pass for a disabled button.
    LRESULT buttonEnabled = -1;
    g_script = [&](HWND w) {
        caption = svtest::WindowText(w);
        parentEnabled = IsWindowEnabled(parent) != 0;
        buttonEnabled = SendDlgItemMessageA(w, 500, TB_ISBUTTONENABLED, 1221, 0);
        Build(*DigiPiece(), {{{{0, 0}, {1000, 0}, {1000, 1000}}}});
        // A finished piece and a set exit flag are everything a hand-back needs from the window,
        // so it is the zero in params.flags alone that keeps the record empty.
        DigiState().exitWithPiece = true;
        DestroyWindow(w);
    };
    params.language = 0;
    // With no title given and language 0 the module uses its own caption, "2D Digitize".
    params.title = nullptr;
    params.flags = 0;  // the caller takes no piece back
    EXPECT_EQ(0, Call());
    EXPECT_EQ("Tablet not found or COM port already in use !\n\nCOM99", comMessage) << "names the port tried";
    EXPECT_EQ(0u, params.result);
    EXPECT_EQ("2D Digitize", caption);
    EXPECT_FALSE(parentEnabled);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(0, buttonEnabled);
    EXPECT_EQ(0u, record.outlineCount);  // untouched: no dialog was shown either

    // With the hand-back flag the button stays enabled.
    params.flags = 0x50000;
    params.title = "Sarvel - Digitize";
    g_script = [&](HWND w) {
        caption = svtest::WindowText(w);
        buttonEnabled = SendDlgItemMessageA(w, 500, TB_ISBUTTONENABLED, 1221, 0);
        DestroyWindow(w);
    };
    EXPECT_EQ(0, Call());
    EXPECT_EQ("Sarvel - Digitize", caption);
    EXPECT_NE(0, buttonEnabled);
}

TEST_F(Entry, AWindowThatCannotBeMadeGivesResultFour)
{
    // With the window class gone CreateWindow fails. The entry is called directly, without timer
    // or answerer, because no window comes up to script. The return value is still 0; only
    // params.result tells of the failure.
    UnregisterClassA("DigitiseWnd", DigiInstance());
    EXPECT_EQ(0, digitise(&params));
    EXPECT_EQ(4u, params.result);
    EXPECT_TRUE(IsWindowEnabled(parent));
    // The module stays loaded for the whole suite, so without this the tests that follow could not
    // create the window either.
    RegisterDigitiseWnd(DigiInstance(), DLL_PROCESS_ATTACH);
}

namespace {

// One expected outline point. The pen is up (down is false) on the first point of a line, and pen
// is 1 for ordinary points and 3 for drill points.
struct Out {
    float x, y;
    bool down;
    bool drill;
    uint16_t pen;
};

struct HandBackCase {
    const char* what;
    std::vector<Line> lines;
    // Expected number of points in the boundary line at the start of the outline, closing copy
    // included; 0 when no line is closed.
    int boundary;
    std::vector<Out> points;  // x, y after the move to 0,0
};

// Gives four corners without the closing one; a Line with close set brings it to five points.
std::vector<std::pair<int, int>> Square(int x, int y, int side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

}  // namespace

TEST_F(Entry, ThePieceIsHandedBackBestClosedLineFirst)
{
    // The closed line of largest area goes first and the rest keep their order. In the last case
    // the closed lines have areas of 1,000,000 and 9,000,000, so the second leads, then the open
    // line, then the small square. The whole piece is moved by its lowest x and y: in the first
    // case 5000,5000 is subtracted, so 9000,7000 becomes 4000,2000. An inner drill point of an
    // open line comes twice, first with the pen up and then down.
    const HandBackCase cases[] = {
        {"open line of 5 points",
         {{{{5000, 5000}, {6000, 5000}, {7000, 6000}, {8000, 6000}, {9000, 7000}}}},
         0,
         {{0, 0, false, false, 1}, {1000, 0, true, false, 1}, {2000, 1000, true, false, 1},
          {3000, 1000, true, false, 1}, {4000, 2000, true, false, 1}}},
        {"two closed lines, the second larger",
         {{Square(1000, 1000, 1000), -1, true}, {Square(0, 0, 3000), -1, true}},
         5,
         {{0, 0, false, false, 1}, {3000, 0, true, false, 1}, {3000, 3000, true, false, 1},
          {0, 3000, true, false, 1}, {0, 0, true, false, 1},
          {1000, 1000, false, false, 1}, {2000, 1000, true, false, 1}, {2000, 2000, true, false, 1},
          {1000, 2000, true, false, 1}, {1000, 1000, true, false, 1}}},
        {"two closed lines of equal area: the first",
         {{Square(0, 0, 1000), -1, true}, {Square(2000, 0, 1000), -1, true}},
         5,
         {{0, 0, false, false, 1}, {1000, 0, true, false, 1}, {1000, 1000, true, false, 1},
          {0, 1000, true, false, 1}, {0, 0, true, false, 1},
          {2000, 0, false, false, 1}, {3000, 0, true, false, 1}, {3000, 1000, true, false, 1},
          {2000, 1000, true, false, 1}, {2000, 0, true, false, 1}}},
        {"drill points: doubled on an open line, once on the best line",
         {{Square(0, 0, 2000), 1, true}, {{{500, 500}, {1000, 500}, {1500, 500}}, 1, false}},
         5,
         {{0, 0, false, false, 1}, {2000, 0, true, true, 3}, {2000, 2000, true, false, 1},
          {0, 2000, true, false, 1}, {0, 0, true, false, 1},
          {500, 500, false, false, 1}, {1000, 500, false, true, 3}, {1000, 500, true, true, 3},
          {1500, 500, true, false, 1}}},
        {"an open line of large area does not make the next closed line the boundary",
         {{{{0, 30000}, {10000, 30000}}}, {Square(0, 0, 1000), -1, true}, {Square(2000, 0, 3000), -1, true}},
         5,
         {{2000, 0, false, false, 1}, {5000, 0, true, false, 1}, {5000, 3000, true, false, 1},
          {2000, 3000, true, false, 1}, {2000, 0, true, false, 1},
          {0, 30000, false, false, 1}, {10000, 30000, true, false, 1},
          {0, 0, false, false, 1}, {1000, 0, true, false, 1}, {1000, 1000, true, false, 1},
          {0, 1000, true, false, 1}, {0, 0, true, false, 1}}},
    };
    for (const HandBackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is shared by all cases of this test, so the previous piece is dropped first.
        record.Free();
        auto answer = AnswerPieceDefinition();
        ASSERT_EQ(0, RunWith(c.lines));
        ASSERT_TRUE(answer.Answered());
        EXPECT_EQ(0u, params.result);
        EXPECT_STREQ("Vamp", record.name1);
        EXPECT_STREQ("42", record.name2);
        EXPECT_STREQ("F", record.name3);
        EXPECT_STREQ("Boot 12", record.name4);
        EXPECT_EQ(uint32_t(c.boundary), record.outlineBoundaryCount);
        ASSERT_EQ(c.points.size(), size_t(record.outlineCount));
        for (size_t i = 0; i < c.points.size(); ++i) {
            const tagAPOINT& p = record.outline[i];
            const Out& e = c.points[i];
            EXPECT_EQ(e.x, p.x) << i;
            EXPECT_EQ(e.y, p.y) << i;
            EXPECT_EQ(e.down, p.atr.IsPen() != 0) << i;
            EXPECT_EQ(e.drill, p.atr.IsDrill() != 0) << i;
            EXPECT_EQ(e.pen, p.atr.GetTypPenAll()) << i;
        }
    }
}

TEST_F(Entry, APieceFarFromTheOriginComesBackAtIt)
{
    auto answer = AnswerPieceDefinition(true, true);
    ASSERT_EQ(0, RunWith({{{{5000, 3000}, {9000, 3000}, {9000, 8000}, {5000, 8000}}, -1, true}}));
    ASSERT_EQ(5u, record.outlineCount);
    // The piece spans 5000..9000 by 3000..8000, so it is 4000 wide and 5000 high once moved. The
    // second argument is the upper y, as y grows upwards.
    const FRECT expected(0.0f, 5000.0f, 4000.0f, 0.0f);
    EXPECT_EQ(expected, record.boundaryBox);
    EXPECT_EQ(expected, record.fullBox);
    EXPECT_EQ(4000.0f, record.outline[1].x);
    // OK stored the texts as the next defaults.
    CL_OPT o(OMBREL, "Digitise", "System");
    o.Load(nullptr);
    EXPECT_STREQ("Boot 12", o.defaultStyle);
    EXPECT_STREQ("42", o.defaultSize);
    EXPECT_STREQ("F", o.defaultWidth);
}

TEST_F(Entry, CancelOrNoPieceKeepsTheRecord)
{
    // A one-point piece with a name, so that any write to the record by either run would show.
    tagAPOINT keep(1.0f, 2.0f, ATR());
    record.SetPoints(&keep, 1, 1);
    record.SetName("KEEP");
    {
        // Cancel in the dialog leaves params.result at 0, the same as a piece handed back, so the
        // caller cannot tell the two apart by the result.
        auto answer = AnswerPieceDefinition(false);
        ASSERT_EQ(0, RunWith({{{{0, 0}, {1000, 0}}}}));
        EXPECT_TRUE(answer.Answered());
    }
    // Leaving without "Save piece and Exit" shows no dialog.
    ASSERT_EQ(0, RunWith({{{{0, 0}, {1000, 0}}}}, false));
    EXPECT_EQ(1u, record.outlineCount);
    EXPECT_STREQ("KEEP", record.name1);
    EXPECT_EQ(0u, params.result);
}

TEST_F(Entry, EveryCallStartsFromTheStartState)
{
    // Leaves the shared state altered on purpose; the second call has to reset it before its
    // window is shown.
    g_script = [](HWND w) {
        DigiState().traceActive = true;
        DigiState().mode = MODE_TRACING;
        DigiState().drillLayer = 2;
        DestroyWindow(w);
    };
    Call();
    DigitiseState seen;
    g_script = [&seen](HWND w) {
        // Copied while the window is still open, so the values are those the window starts with
        // and not what is left after the call.
        seen = DigiState();
        DestroyWindow(w);
    };
    Call();
    EXPECT_FALSE(seen.traceActive);
    EXPECT_EQ(MODE_IDLE, seen.mode);
    EXPECT_EQ(0, seen.drillLayer);
    EXPECT_TRUE(seen.turnPoint);
}

namespace {

// Runs dialog 600 on a block and hands the dialog to act.
INT_PTR RunDialog(PieceDefinition* pd, std::function<void(HWND)> act)
{
    // The dialog is modal, so the answerer has to be in place before it opens. Act must close the
    // dialog, or RunPieceDefinition does not return; the result is 1 for OK and 0 for Cancel.
    svtest::DialogAnswerer answer("New piece definition", std::move(act));
    return RunPieceDefinition(nullptr, pd);
}

}  // namespace

TEST(PieceDefinitionDialog, MissingFieldsAreNamedInOrderAndTheDialogStays)
{
    struct Case {
        const char* style;
        const char* name;
        const char* size;
        const char* width;
        const char* message;
    };
    // Each missing field adds a line break and its sentence, in the order style, name, size,
    // width. With only style and size filled in, the message names the piece name and then the
    // width.
    const Case cases[] = {
        {"", "", "", "",
         "\nStyle Descriptor must be entered !\nPiece Name must be entered !\nSize must be entered !\nWidth must be "
         "entered !"},
        {"Boot", "Vamp", "", "F", "\nSize must be entered !"},
        {"Boot", "", "40", "", "\nPiece Name must be entered !\nWidth must be entered !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PieceDefinition pd = {};
        std::string shown;
        bool stayed = false;
        const INT_PTR r = RunDialog(&pd, [&](HWND d) {
            SetDlgItemTextA(d, 610, c.style);
            SetDlgItemTextA(d, 616, c.name);
            SetDlgItemTextA(d, 612, c.size);
            SetDlgItemTextA(d, 614, c.width);
            // Set up before OK is clicked, because the warning box opens inside that click and
            // holds it until the box is answered.
            svtest::DialogAnswerer box("Digitise warning", [&shown](HWND b) {
                shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            });
            svtest::ClickDialogButton(d, IDOK);
            stayed = IsWindow(d) && IsWindowVisible(d);
            // The warning left the dialog open, so Cancel is what ends its modal loop and gives
            // the result 0.
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        EXPECT_EQ(0, r);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(c.message, shown);
    }
}

TEST(PieceDefinitionDialog, LimitsCapitalsAndTheTextsReadBack)
{
    PieceDefinition pd = {};
    // Size is preset and not touched by the script, so reading back "38" shows that the block
    // fills the dialog as well as receiving from it.
    lstrcpyA(pd.size, "38");
    LRESULT limits[4] = {};
    std::string width;
    const INT_PTR r = RunDialog(&pd, [&](HWND d) {
        limits[0] = SendDlgItemMessageA(d, 610, EM_GETLIMITTEXT, 0, 0);
        limits[1] = SendDlgItemMessageA(d, 616, EM_GETLIMITTEXT, 0, 0);
        limits[2] = SendDlgItemMessageA(d, 612, EM_GETLIMITTEXT, 0, 0);
        limits[3] = SendDlgItemMessageA(d, 614, EM_GETLIMITTEXT, 0, 0);
        HWND edit = GetDlgItem(d, 614);
        SetFocus(edit);
        // Sent as typed characters, because an edit control turns input into capitals as it is
        // typed.
        for (char ch : std::string("fx"))
            SendMessageA(edit, WM_CHAR, WPARAM(ch), 1);
        width = svtest::WindowText(edit);
        SetDlgItemTextA(d, 610, "Style");
        // The limit of an edit control holds for typing, not for text set by program. All 42
        // characters go in, and the cut to 33 happens when the text is read back.
        SetDlgItemTextA(d, 616, "A name longer than thirty-three characters");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, r);
    EXPECT_EQ(33, limits[0]);
    EXPECT_EQ(33, limits[1]);
    EXPECT_EQ(5, limits[2]);
    EXPECT_EQ(3, limits[3]);
    EXPECT_EQ("FX", width);
    EXPECT_STREQ("Style", pd.style);
    EXPECT_STREQ("38", pd.size);
    EXPECT_STREQ("FX", pd.width);
    EXPECT_EQ(33u, strlen(pd.name));
}
