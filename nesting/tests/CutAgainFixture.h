// The station's cut of a pair of pieces laid over each other, as the cut-again tests drive it:
// the pieces and the table, the cutter's stream read back, and the operator's clicks and keys from
// laying the pair to the answers after its cut; and the table of ways to cut the pair again.
#pragma once
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/HN_StationRes.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/station/model/HN_Module.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/RunFixture.h"
#include "nesting/tests/StationClicks.h"
#include "nesting/tests/StationCutFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>


namespace {

using stationtest::ClickAt;
using stationtest::ClickControlAt;
using stationtest::ClickMiddle;
using stationtest::KeyPress;

// A rectangle drawn as a pattern export draws it, its long sides of many short segments when
// asked (a piece whose bytes take the serial line a while).
inline HN_CLS_IOKUS Rectangle(const char* name, float w, float h, int segments = 1)
{
    HN_CLS_IOKUS r;
    r.SetName(name, "38", "G", "Oxford");
    ATR up, down;
    up.SetPen(1, 0);
    down.SetPen(1, 1);
    std::vector<tagAPOINT> pts = {{0, 0, up}, {0, h, down}};
    for (int i = 1; i <= segments; ++i)
        pts.push_back({w * float(i) / float(segments), h, down});
    pts.push_back({w, 0, down});
    for (int i = segments - 1; i >= 0; --i)
        pts.push_back({w * float(i) / float(segments), 0, down});
    r.SetPoints(pts.data(), int32_t(pts.size()), int32_t(pts.size()));
    r.boundaryBox.SetF(0.0f, h, w, 0.0f);
    r.fullBox = r.boundaryBox;
    r.orderedOriginals = r.orderedFlipped = 20;
    return r;
}

// The knife's strokes (tool 1) of a cutter's stream, the pen's (labels, inner lines) left out:
// HP-GL and its kin (commands ended by ';' or a line end, "SP1" or "SP 1"; a stream that names
// no tool cuts with the knife) and GP-GL ("J1" the tool, "M" a move, "D" a cut), all in the same
// unit (steps per thousandth of an inch).
inline std::vector<cutrig::Stroke> KnifeStrokes(const std::string& stream, double unit = cutrig::Unit)
{
    std::vector<cutrig::Stroke> out;
    int tool = 1;
    double x = 0, y = 0;
    size_t i = 0;
    while (i < stream.size()) {
        size_t end = stream.find_first_of(";\r\n", i);
        if (end == std::string::npos)
            end = stream.size();
        std::string c = stream.substr(i, end - i);
        i = end + 1;
        c.erase(0, c.find_first_not_of(' '));
        bool down;
        size_t at;
        if (c.rfind("SP", 0) == 0 || (c.size() > 1 && c[0] == 'J' && isdigit(static_cast<unsigned char>(c[1])))) {
            tool = atoi(c.c_str() + (c[0] == 'J' ? 1 : 2));
            continue;
        } else if (c.rfind("PU", 0) == 0 || c.rfind("PD", 0) == 0) {
            down = c[1] == 'D';
            at = 2;
        } else if (c.size() > 1 && (c[0] == 'M' || c[0] == 'D') && (isdigit(static_cast<unsigned char>(c[1])) || c[1] == '-')) {
            down = c[0] == 'D';
            at = 1;
        } else {
            continue;
        }
        const char* p = c.c_str() + at;
        char* e = nullptr;
        for (;;) {
            const long nx = strtol(p, &e, 10);
            if (e == p || *e != ',')
                break;
            const long ny = strtol(e + 1, &e, 10);
            const double fx = nx / unit, fy = ny / unit;
            if (down && tool == 1)
                out.push_back({x, y, fx, fy});
            x = fx, y = fy;
            p = *e == ',' ? e + 1 : e;
            if (*e != ',')
                break;
        }
    }
    return out;
}

// The length of the strokes where the test holds, thousandths of an inch.
inline double LengthWhere(const std::vector<cutrig::Stroke>& strokes, const std::function<bool(double, double)>& where)
{
    double length = 0;
    for (const cutrig::Stroke& s : strokes) {
        const int n = 200;
        for (int k = 0; k < n; ++k) {
            const double f = (k + 0.5) / n;
            if (where(s.x0 + (s.x1 - s.x0) * f, s.y0 + (s.y1 - s.y0) * f))
                length += cutrig::Length(s) / n;
        }
    }
    return length;
}

// The length of the strokes that run inside the box (its edges left out).
inline double InsideLength(const std::vector<cutrig::Stroke>& strokes, const FRECT& box)
{
    const double l = std::min(box.left, box.right) + 3, r = std::max(box.left, box.right) - 3;
    const double b = std::min(box.top, box.bottom) + 3, t = std::max(box.top, box.bottom) - 3;
    return LengthWhere(strokes, [=](double x, double y) { return x > l && x < r && y > b && y < t; });
}

// The length of the strokes that run along the box's outline.
inline double OnOutline(const std::vector<cutrig::Stroke>& strokes, const FRECT& box)
{
    const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const double b = std::min(box.top, box.bottom), t = std::max(box.top, box.bottom);
    return LengthWhere(strokes, [=](double x, double y) {
        const bool inX = x > l - 2 && x < r + 2, inY = y > b - 2 && y < t + 2;
        return (inY && (std::abs(x - l) < 2 || std::abs(x - r) < 2)) || (inX && (std::abs(y - b) < 2 || std::abs(y - t) < 2));
    });
}

// What one cut sent: the file's stream, and its knife on each of the two pieces.
struct Sent
{
    std::string hpgl;
    double stripInside = -1;  // the strip's knife inside the piece laid on it
    double capEdge = 0;       // the knife along the cap's outline
    double stripEdge = 0;     // the knife along the strip's outline outside the cap
};

// The strip and the square piece on a table of 24 x 12 inches, opened as the order manager
// opens one table; the order manager's stand-in out of the way.
struct TwoPieces : stationtest::ShownArea {
    explicit TwoPieces(HWND parent, int segments = 1)
        : ShownArea(parent, {Rectangle("Strip", 6000, 600, segments), Rectangle("Cap", 2400, 2400, segments)})
    {
        area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
        width = 24000;
        length = 12000;
        stationtest::MoveOwnerAside(parent);
    }
};

// The order manager's nest callbacks as the order manager keeps them: a crash copy is a nest
// information file of its own.
struct CrashHost {
    static void Save(HN_NESTHEADER* h)
    {
        if (h->direct)
            WriteNestInfoFile(h->fileName, *h, "order.ord");
    }
    static void Load(HN_NESTHEADER* h, uint8_t mode)
    {
        if (mode)
            ReleaseNestHeader(*h);
        else if (h->direct)
            ReadNestInfoFile(h->fileName, h, nullptr, 0, 0);
    }
};

class CutAgain : public stationtest::CutAtTheStation {
protected:
    CutAgain() : CutAtTheStation("cut_again.plt") {}
    void Seed(Options& o) override { o.bump.overlaped = 1; }
    void SetUp() override
    {
        CutAtTheStation::SetUp();
        f9Taken = 0;
        f9TakenBy = nullptr;
        f9Hook = SetWindowsHookExA(WH_GETMESSAGE, F9Taken, nullptr, GetCurrentThreadId());
    }
    void TearDown() override
    {
        if (f9Hook)
            UnhookWindowsHookEx(f9Hook);
        f9Hook = nullptr;
        // Every press the display lost, and what it cost, for the run's record.
        std::printf("F9 pressed %d times (%d taken by the station's loop) for %d opens: %d pressed again after "
                    "the display lost the key\n",
                    f9Pressed, f9Taken, f9Opens, f9Lost);
        RecordProperty("F9Pressed", f9Pressed);
        RecordProperty("F9Lost", f9Lost);
        CutAtTheStation::TearDown();
    }

    static std::string Status()
    {
        HWND c = CutDialog();
        return c ? svtest::WindowText(GetDlgItem(c, IDC_CUT_STATUS)) : std::string();
    }
    static int CountedCut()
    {
        int n = 0;
        if (HN_NestView* v = Session() ? Session()->View() : nullptr)
            for (int32_t i = 0; i < v->count; ++i)
                n += v->pieces[i] && HN_CutState(v->pieces[i]->flags) == 3;
        return n;
    }

    // A box of this caption (holding the control, when one is named) answered by a real click on
    // the button; its text kept. A missing box is a problem unless optional.
    void Answer(const char* caption, int control, int button, std::string* text = nullptr, bool optional = false)
    {
        Step([=] {
            HWND q = svtest::FindThreadDialog(caption);
            if (!q || (control && !GetDlgItem(q, control)) || !GetDlgItem(q, button) ||
                !IsWindowVisible(GetDlgItem(q, button))) {
                if (!since)
                    since = GetTickCount();
                if (GetTickCount() - since < (optional ? 2000u : 10000u))
                    return false;
                if (!optional)
                    problems.push_back(std::string("no box \"") + caption + "\"");
                since = 0;
                return true;
            }
            since = 0;
            if (text)
                *text = svtest::WindowText(GetDlgItem(q, control ? control : 0xFFFF));
            ClickControlAt(GetDlgItem(q, button));
            return true;
        });
        WaitStep(5000, [caption, control] {
            HWND q = svtest::FindThreadDialog(caption);
            return !q || (control && !GetDlgItem(q, control));
        }, std::string("the click did not answer \"") + caption + "\"");
    }

    // The screen point of a nest point of the table.
    static POINT OnTable(float x, float y)
    {
        HN_NestView* v = Session()->View();
        POINT p{v->WorldToDevX(x), v->WorldToDevY(y)};
        ClientToScreen(Frame(), &p);
        return p;
    }
    // The piece of the menu's cell (1 first) put down by real clicks at the nest point; Esc drops
    // the copy that hangs on the cursor after it. With overlap, the station's question is
    // answered OK.
    void Put(int cell, std::function<tagFPOINT()> at, int32_t countAfter, bool overlap, std::vector<WORD> keys = {})
    {
        Step([cell] {
            HN_NestSession* s = Session();
            if (!s || !Frame() || !IsWindowVisible(Frame()) || !s->pieceMenu->menuWindow ||
                !s->windows->toolsWindow || !IsWindowVisible(s->windows->toolsWindow))
                return false;
            HWND c = GetDlgItem(s->pieceMenu->menuWindow, MENU_CELL_BASE + cell);
            if (!c)
                return false;
            ClickMiddle(c);
            return true;
        });
        WaitStep(8000, [] { return Session()->pieceMenu->cursor != nullptr; }, "the cell gave no piece");
        // The keys that turn or flip the piece on the cursor.
        for (WORD vk : keys)
            Key(vk);
        if (!keys.empty())
            WaitStep(5000, [] {
                const HN_NestKus* k = Session()->pieceMenu->cursor ? Session()->pieceMenu->cursor->GetKus(0) : nullptr;
                return k && (k->angle != 0.0f || (k->flags & 3));
            }, "the keys did not turn the piece on the cursor");
        Step([at] {
            const tagFPOINT n = at();
            const POINT p = OnTable(n.x, n.y);
            svtest::InputMouseMove(p.x - 20, p.y - 20);
            svtest::InputMouseMove(p.x, p.y);
            ClickAt(p);
            return true;
        });
        if (overlap)
            Answer("Overlapping pieces!", 0, IDOK);
        WaitStep(8000, [countAfter] { return Session()->View() && Session()->View()->count == countAfter; },
                 "the click put no piece");
        Key(VK_ESCAPE);
        WaitStep(3000, [] { return Session()->pieceMenu->cursor == nullptr; }, "Esc left a piece on the cursor");
    }
    // The two pieces: a strip and, laid over its left end, a square piece (first in the cutting
    // order of the table's strips, so that a cut by that order would change their places).
    void PutThePair()
    {
        Put(1, [] {
            HN_NestSession* s = Session();
            return tagFPOINT{float(s->matWidth) * 0.35f, float(s->matLength) * 0.45f};
        }, 1, false);
        Step([this] {
            strip = Session()->View()->pieces[0]->box;
            return true;
        });
        Put(2, [this] { return tagFPOINT{strip.left, (strip.top + strip.bottom) / 2}; }, 2, true);
        Step([this] {
            HN_NestView* v = Session()->View();
            if (v->count == 2)
                cap = v->pieces[1]->box;
            svtest::SaveScreenshot("cut_again_the_pair");
            return true;
        });
    }
    // Start (the operator's click) and the run to its end; what the file got.
    void StartAndTake(Sent* out)
    {
        Step([this] {
            DeleteFileA(plot.c_str());
            if (HWND c = CutDialog())
                ClickControlAt(GetDlgItem(c, IDC_CUT_START));
            return true;
        });
        TakeTheRun(out);
    }
    void TakeTheRun(Sent* out)
    {
        WaitRunDone("the run did not end");
        Step([this, out] {
            *out = Measure(svtest::ReadFileBytes(plot), strip, cap);
            return true;
        });
    }
    // The run (or preview) ends done and the dialog takes the operator's clicks again.
    void WaitRunDone(const char* miss)
    {
        WaitStep(30000, [] {
            HWND c = CutDialog();
            HN_NestSession* s = Session();
            return c && Status() == "Cutting done" && IsWindowEnabled(GetDlgItem(c, IDC_CUT_EXIT)) &&
                   !s->cutting->WorkerAlive();
        }, miss);
    }
    // The knife of a stream on the piece laid under and on the one laid over it.
    static Sent Measure(const std::string& hpgl, const FRECT& under, const FRECT& over, double unit = cutrig::Unit)
    {
        Sent r;
        r.hpgl = hpgl;
        const std::vector<cutrig::Stroke> s = KnifeStrokes(r.hpgl, unit);
        r.stripInside = InsideLength(s, over);
        r.capEdge = OnOutline(s, over);
        r.stripEdge = OnOutline(s, under);
        return r;
    }
    // F9, and Start on the rig's cutter that reads slowly; Stop once the station counts a piece
    // cut, and the run's end waited for. *at takes the rig's record size before the run, *counted
    // the count of pieces cut at the stop, *sent what the rig got of the run (what was on its way
    // arrives first).
    void CutOnTheRigAndStopAfterOne(size_t* at, int* counted, std::string* sent)
    {
        F9();
        WaitDialog();
        Step([at] {
            *at = sv::pty::Record("COM7").size();
            sv::pty::ReadRate("COM7", 20000);
            ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_START));
            return true;
        });
        WaitStep(30000, [] { return CountedCut() >= 1; }, "no piece was counted cut");
        Step([counted] {
            *counted = CountedCut();
            ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_STOP));
            return true;
        });
        WaitStep(30000, [] {
            HWND c = CutDialog();
            return c && !Session()->cutting->WorkerAlive() && IsWindowEnabled(GetDlgItem(c, IDC_CUT_START)) &&
                   IsWindowEnabled(GetDlgItem(c, IDC_CUT_EXIT));
        }, "the stopped run did not end");
        Step([at, sent] {
            sv::pty::ReadRate("COM7", 0);
            *sent = sv::pty::WaitRecord("COM7", size_t(-1), 1500).substr(*at);
            return true;
        });
    }
    // What the rig got since *from once the last run has ended, then Exit (Drop All) and the
    // station's end; the rig reads at full speed again.
    void EndOnTheRig(stationtest::ShownArea& run, std::string* rest, const size_t* from)
    {
        Step([rest, from] {
            *rest = sv::pty::WaitRecord("COM7", size_t(-1), 1500).substr(*from);
            return true;
        });
        ExitAnswering(IDC_CLEAR_KEEP);
        RunTheStation(run);
        sv::pty::ReadRate("COM7", 0);
    }
    // The cut on the rig's cutter that reads slowly stopped once a piece of the two on the table is
    // counted cut, Exit, Re-nest and F9: the station tells that the piece counted cut is left out,
    // and Start cuts the rest; then Exit and the station's end. *firstRun takes what the rig got
    // of the stopped run, *rest what it got of the run after Re-nest.
    void StopReNestAndCutTheRest(stationtest::ShownArea& run, std::string* firstRun, std::string* rest)
    {
        size_t at = 0, atStart = 0;
        int countedAtStop = -1;
        std::string told;
        CutOnTheRigAndStopAfterOne(&at, &countedAtStop, firstRun);
        ExitAnswering(IDC_CLEAR_NO);  // Re-nest
        F9();
        Answer("Sarvel Nesting", 59999, IDOK, &told);
        WaitDialog();
        Step([&atStart] {
            atStart = sv::pty::Record("COM7").size();
            ClickControlAt(GetDlgItem(CutDialog(), IDC_CUT_START));
            return true;
        });
        WaitRunDone("the run after Re-nest did not end");
        EndOnTheRig(run, rest, &atStart);
        EXPECT_EQ(1, countedAtStop);
        EXPECT_EQ("1 of the 2 pieces on the table are marked cut: they are left out of this cut.", told);
    }
    // The cutter on the serial rig (COM7) instead of the file; false when the rig is not there.
    static bool CutterOnTheRig(DWORD model = 0x1000)
    {
        if (!cutrig::RigOn("COM7"))
            return false;
        cutrig::DefineFileDevice("", model, 7);
        return true;
    }
    // F9 opens the cutting dialog (or the question before it, or the choice of the device),
    // pressed on the frame as the operator presses it.
    //
    // The test display is Xvfb with no window manager, where Wine hands the X input focus round
    // itself. Under load a box over the frame can open and close before Wine has read the X focus
    // going from the frame to the box; when it reads it, after the box has gone and the frame is
    // the foreground window again, no window of its own holds the X focus, and Wine gives the
    // foreground to the desktop window. The station's thread is left with no active window and no
    // focus, and a key goes to the desktop's thread, never to the station (which opens the
    // question or the dialog for every F9 that reaches the frame). An operator's display has a
    // window manager, and an operator who finds the frame inactive clicks on it first: the frame
    // is made the active window, as that click does, when the station's thread has lost the
    // foreground.
    static void ActivateFrameIfTheDisplayTookIt()
    {
        HWND f = Frame();
        HWND fg = GetForegroundWindow();
        if (f && (!fg || GetWindowThreadProcessId(fg, nullptr) != GetCurrentThreadId())) {
            SetForegroundWindow(f);
            SetFocus(f);
        }
    }
    void F9()
    {
        // Once the frame has the keyboard again (a box that just closed gives it back a moment
        // later on a loaded machine).
        Step([this] {
            ActivateFrameIfTheDisplayTookIt();
            HWND f = GetFocus();
            if (!since)
                since = GetTickCount();
            if (!(Frame() && f && (f == Frame() || IsChild(Frame(), f))) && GetTickCount() - since < 5000)
                return false;
            since = 0;
            return true;
        });
        // F9 by the keyboard. A press that reached the frame (its key-down taken by the
        // station's loop for the frame or a window in it) opens the question or the dialog; one
        // that did not within 8 s is a fault of the station, never pressed again. A press the
        // display lost (the key never came to the station's thread, or came to a window that was
        // not the frame's, see above) is pressed again, twice at most, counted and printed.
        Step([this] {
            // (A box naming pieces that lie wholly on others comes before the dialog.)
            const bool opened = svtest::FindThreadDialog("Sarvel Nesting") || svtest::FindThreadDialog("Device") ||
                                svtest::FindThreadDialog("Overlapping") || CutDialog();
            if (opened || (since && GetTickCount() - since < 8000)) {
                if (opened) {
                    since = 0, f9Presses = 0;
                    ++f9Opens;
                }
                return opened;
            }
            if (f9Presses > 0) {
                if (f9Taken > f9TakenBefore && f9TakenByFrame) {
                    problems.push_back("F9 reached the frame and opened nothing within 8 s (press " +
                                       std::to_string(f9Pressed) + ")");
                    since = 0, f9Presses = 0;
                    return true;
                }
                ++f9Lost;
                std::printf("F9 press %d lost by the display (%s): pressed again\n", f9Pressed,
                            f9Taken > f9TakenBefore ? "taken by a window not the frame's" : "never came to the station");
                if (f9Presses == 3) {
                    problems.push_back("F9 lost by the display three times");
                    since = 0, f9Presses = 0;
                    return true;
                }
            }
            ++f9Presses;
            ++f9Pressed;
            ActivateFrameIfTheDisplayTookIt();
            f9TakenBefore = f9Taken;
            f9TakenByFrame = false;
            KeyPress(VK_F9);
            since = GetTickCount();
            return false;
        });
    }
    // The key-downs of F9 that the station's thread took from its queue, and whether the last
    // one went to the frame or a window in it.
    static LRESULT CALLBACK F9Taken(int code, WPARAM remove, LPARAM l)
    {
        const MSG* m = reinterpret_cast<const MSG*>(l);
        if (code == HC_ACTION && (remove & PM_REMOVE) && m && m->message == WM_KEYDOWN && m->wParam == VK_F9) {
            ++f9Taken;
            f9TakenBy = m->hwnd;
            HWND f = Frame();
            f9TakenByFrame = f && m->hwnd && (m->hwnd == f || IsChild(f, m->hwnd));
        }
        return CallNextHookEx(nullptr, code, remove, l);
    }
    static inline int f9Taken = 0;
    static inline HWND f9TakenBy = nullptr;
    static inline bool f9TakenByFrame = false;
    HHOOK f9Hook = nullptr;
    int f9TakenBefore = 0;
    int f9Presses = 0;  // of the F9 in progress
    int f9Pressed = 0, f9Opens = 0, f9Lost = 0;  // of the test
    void WaitDialog()
    {
        WaitStep(10000, [] { return CutDialog() != nullptr; }, "no cutting dialog");
    }
    // Exit, and the answer to "Pieces are cut.".
    void ExitAnswering(int button)
    {
        Step([] {
            if (HWND c = CutDialog())
                ClickControlAt(GetDlgItem(c, IDC_CUT_EXIT));
            return true;
        });
        Answer("Sarvel Nest", IDC_CLEAR_KEEP, button);
    }
    void RunTheStation(stationtest::ShownArea& run)
    {
        CutAtTheStation::RunTheStation(run);
        ReportProblems();
    }

    FRECT strip, cap;
};

}  // namespace

namespace {

// How the operator comes to cut the pair once more after its first cut.
enum class Again {
    ReNest,      // Exit, "Pieces are cut." answered Re-nest, F9, "Cut them again?" Yes, Start
    StartAgain,  // Start in the same dialog, "Cut them again?" Yes
};

struct PairRow
{
    const char* name;
    bool capFirst;           // the square piece laid first, the strip over its middle
    int segments;            // segments of each long side (a pattern export's many polylines)
    bool labels;             // a label drawn on every cut piece (the demo's settings)
    bool sequence;           // the automatic cutting order on ("Manual/AutoSequenceCut")
    bool rig;                // the cutter on the serial rig (COM7), not on a file
    std::vector<Again> road; // the cuts after the first
    DWORD model = 0x1000;    // the cutter's model (an HP-GL plotter unless told)
    double unit = cutrig::Unit;  // its steps per thousandth of an inch
    std::vector<WORD> firstKeys = {}, secondKeys = {};  // turn or flip each piece on the cursor
    // The device asked at every cut ("ChooseVCD"): the first cut chosen on the plotter on a
    // file, every later one on a second device, the cutter on the serial rig (COM7).
    bool chooseRigLater = false;
};

inline std::ostream& operator<<(std::ostream& o, const PairRow& r) { return o << r.name; }

class CutAgainPair : public CutAgain, public ::testing::WithParamInterface<PairRow> {
protected:
    void Seed(Options& o) override
    {
        CutAgain::Seed(o);
        o.labels.LabPlaceLabels = GetParam().labels ? 1 : 0;
        o.labels.LabPenNumber = 2;
        o.ManualAutoSequenceCut = GetParam().sequence ? 1 : 0;
        o.system.ChooseVCD = GetParam().chooseRigLater ? 1 : 0;
    }
    // A second device beside the plotter on the file: VCD 2, the model's cutter on COM7.
    static void DefineRigAsSecondDevice(DWORD model)
    {
        cutrig::SetDword("VCD\\VCD2", "TypDriver", model);
        cutrig::SetText("VCD\\VCD2", "NameVCD", "Cutter on COM7");
        cutrig::SetDword("VCD\\VCD2", "LastWorkJob", DWORD(-2));
        cutrig::SetDword("VCD\\VCD2\\out", "method", 7);
        cutrig::SetText("VCD\\VCD2\\out", "OutFile", "");
        cutrig::SetDword("VCD\\VCD2\\out", "Protocol type", 2);
        cutrig::SetDword("VCD\\VCD2\\out", "baud rate", 921600);
        int32_t table[100] = {};
        table[1] = table[2] = 1;
        cutrig::SetValue("VCD", "AccessVCD", REG_BINARY, table, sizeof table);
        cutrig::SetDword("VCD", "numVCD", 2);
    }
    // The device's line in the "Device" box clicked, and Plot.
    void ChooseDevice(int32_t vcd)
    {
        Step([vcd] {
            HWND q = svtest::FindThreadDialog("Device");
            HWND l = q ? GetDlgItem(q, IDC_DEVICE_LIST) : nullptr;
            if (!l || !IsWindowVisible(l))
                return false;
            const LRESULT n = SendMessageA(l, LB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < n; ++i) {
                if (SendMessageA(l, LB_GETITEMDATA, WPARAM(i), 0) != vcd)
                    continue;
                RECT r{};
                SendMessageA(l, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
                POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                ClientToScreen(l, &p);
                ClickAt(p);
            }
            return true;
        });
        WaitStep(5000, [vcd] {
            HWND q = svtest::FindThreadDialog("Device");
            HWND l = q ? GetDlgItem(q, IDC_DEVICE_LIST) : nullptr;
            const LRESULT i = l ? SendMessageA(l, LB_GETCURSEL, 0, 0) : LB_ERR;
            return i != LB_ERR && SendMessageA(l, LB_GETITEMDATA, WPARAM(i), 0) == vcd;
        }, "the click chose no device");
        Answer("Device", IDC_DEVICE_LIST, IDOK);
    }
    // Whether the cut goes to the rig: the row's device, or the second device once chosen.
    bool OnRig() const { return GetParam().rig || (GetParam().chooseRigLater && cutsDone > 0); }
    // What one cut sent to the device: the file, or what the rig got since `from`.
    std::string Output(size_t from) const
    {
        if (!OnRig())
            return svtest::ReadFileBytes(plot);
        return sv::pty::WaitRecord("COM7", size_t(-1), 1500).substr(from);
    }
    // Start, "Cut them again?" answered Yes when it is asked, and what the run sent.
    void Cut(std::vector<Sent>& cuts, bool asked)
    {
        Step([this] {
            DeleteFileA(plot.c_str());
            at = OnRig() ? sv::pty::WaitRecord("COM7", size_t(-1), 300).size() : 0;
            if (HWND c = CutDialog())
                ClickControlAt(GetDlgItem(c, IDC_CUT_START));
            return true;
        });
        if (asked)
            Answer("Sarvel Nesting", 59999, IDYES);
        WaitRunDone("the run did not end");
        Step([this, &cuts] {
            cuts.push_back(Measure(Output(at), first, second, OnRig() ? GetParam().unit : cutrig::Unit));
            ++cutsDone;
            return true;
        });
    }
    // The pair by real clicks: the piece laid first, and the other laid over one end of it.
    void LayThePair()
    {
        const PairRow& row = GetParam();
        const int a = row.capFirst ? 2 : 1, b = row.capFirst ? 1 : 2;
        Put(a, [] {
            HN_NestSession* s = Session();
            return tagFPOINT{float(s->matWidth) * 0.35f, float(s->matLength) * 0.45f};
        }, 1, false, row.firstKeys);
        Step([this] {
            first = Session()->View()->pieces[0]->box;
            return true;
        });
        Put(b, [this, row] {
            const float l = std::min(first.left, first.right), r = std::max(first.left, first.right);
            const float y = (first.top + first.bottom) / 2;
            // The strip's left end over the square's middle; the square's middle on the strip's end.
            return row.capFirst ? tagFPOINT{(l + r) / 2 + 3000, y} : tagFPOINT{l, y};
        }, 2, true, row.secondKeys);
        Step([this] {
            HN_NestView* v = Session()->View();
            if (v->count == 2)
                second = v->pieces[1]->box;
            return true;
        });
    }

    FRECT first, second;
    size_t at = 0;
    int cutsDone = 0;

public:
    // Every cut of a pair laid over each other cuts it as its first cut did: the piece laid later
    // whole, the knife of the one under it up where it runs inside it; however the operator comes to
    // cut it again, with the demo's labels, with and without the automatic cutting order, on a file
    // and on a serial cutter.
    // Every cut of the row's road as its first: the piece laid later cut whole, the knife of the
    // one under it up where it runs inside it, and its outline cut alike each time.
    void ExpectEachCutAsTheFirst(const PairRow& row, const std::vector<Sent>& cuts)
    {
        ASSERT_EQ(row.road.size() + 1, cuts.size());
        const float w = std::abs(second.right - second.left), h = std::abs(second.top - second.bottom);
        for (size_t i = 0; i < cuts.size(); ++i) {
            SCOPED_TRACE("cut " + std::to_string(i + 1));
            EXPECT_GT(cuts[i].capEdge, 2 * (w + h) - 100) << "the piece laid later is cut whole\n" << cuts[i].hpgl;
            // The test's job draws the labels with the knife's tool: a labelled piece has strokes
            // inside it of its own, the same in every cut.
            if (!row.labels) {
                EXPECT_LT(cuts[i].stripInside, 5.0) << "the knife of the piece under it inside it\n" << cuts[i].hpgl;
            }
            EXPECT_NEAR(cuts[0].stripInside, cuts[i].stripInside, 5.0) << cuts[i].hpgl;
            EXPECT_NEAR(cuts[0].stripEdge, cuts[i].stripEdge, 5.0);
        }
    }

    // The operator's steps of the row: the pair laid by clicks, cut, and cut again on the row's
    // road (Re-nest and F9, answering Yes to cut the pieces again; or Start again in the Cutting
    // dialog), each cut's stream kept in `cuts`; the nest kept at the end. When Re-nest finds a
    // piece beyond the plan, the station asks first and the piece is kept.
    void CutAlongTheRoad(const PairRow& row, std::vector<Sent>& cuts, bool overThePlan = false)
    {
        d.deadline = GetTickCount() + 60000 + 40000 * DWORD(row.road.size());
        LayThePair();
        F9();
        if (row.chooseRigLater)
            ChooseDevice(1);
        WaitDialog();
        Cut(cuts, false);
        for (Again a : row.road) {
            if (a == Again::ReNest) {
                ExitAnswering(IDC_CLEAR_NO);
                if (overThePlan)
                    Answer("Piece exceeding plan!", 0, IDYES);
                F9();
                Answer("Sarvel Nesting", 59999, IDYES);
                if (row.chooseRigLater)
                    ChooseDevice(2);
                WaitDialog();
                Cut(cuts, false);
            } else {
                Cut(cuts, true);
            }
        }
        ExitAnswering(IDC_CLEAR_KEEP);
    }

    void CutsOfThePair()
    {
        const PairRow& row = GetParam();
        if (row.rig || row.chooseRigLater) {
            if (!cutrig::RigOn("COM7"))
                GTEST_SKIP() << "no pseudo-terminal rig on COM7";
            if (row.rig)
                cutrig::DefineFileDevice("", row.model, 7);
            else
                DefineRigAsSecondDevice(row.model);
        }
        TwoPieces run(parent, row.segments);
        std::vector<Sent> cuts;
        CutAlongTheRoad(row, cuts);
        RunTheStation(run);
        ExpectEachCutAsTheFirst(row, cuts);
    }
};

}  // namespace
