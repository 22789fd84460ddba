// A hide digitized as the operator does it, by real clicks: New Material, its definition
// answered, the outline's points clicked and closed, then Bad pressed without a new line first
// (it turns the open outline into a bad-zone line) and the zone's points clicked into it. Finished
// so, the material has no boundary line: the station says so, the material stays open with every
// point, and once the operator gives the line its kind back and takes the zone's points away, the
// material is stored.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/PieceDefinition.h"
#include "common/tests/support/OperatorInput.h"
#include "digitizing/window/DGT_DialogsRes.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Session.h"
#include "drivers/material/DRV_Material.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"

#include <cmath>
#include <memory>

#include <commctrl.h>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::MainWindows;

class MaterialOutline : public dgttest::EntryTest {};

// The screen point at the middle of the button of a command on a toolbar; false without one.
bool CommandPoint(HWND bar, UINT command, POINT* p)
{
    const LRESULT i = bar ? SendMessageA(bar, TB_COMMANDTOINDEX, command, 0) : -1;
    if (i < 0)
        return false;
    RECT b{};
    SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b));
    *p = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(bar, p);
    return true;
}

// Every text of a dialog's controls, one after another.
std::string TextsOf(HWND dialog)
{
    std::string all;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        all += svtest::WindowText(c) + "\n";
    return all;
}

// The material definition answered with a name and the style "Calf", `times` times at most.
std::unique_ptr<svtest::DialogAnswerer> DefineMaterial(const char* name, int times = 1)
{
    return std::unique_ptr<svtest::DialogAnswerer>(new svtest::DialogAnswerer("Material definition", [name](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_DGT_NAME, name);
        SetDlgItemTextA(dlg, IDC_DGT_STYLE, "Calf");
        optest::ClickButton(dlg, IDOK);
    }, 20000, times));
}

// Every word of the station (its boxes "Sarvel Digitizing") kept in told, and answered OK.
std::unique_ptr<svtest::DialogAnswerer> KeepWords(std::vector<std::string>& told, DWORD ms)
{
    return std::unique_ptr<svtest::DialogAnswerer>(new svtest::DialogAnswerer("Sarvel Digitizing", [&told](HWND dlg) {
        told.push_back(TextsOf(dlg));
        optest::ClickButton(dlg, IDOK);
    }, ms, 10));
}

// The operator's hand on the station: clicks on the tool window's buttons and on the table
// (screen offsets from a third of the window's width and half its height); a missing button is
// noted as a problem.
struct Hand {
    DGT_Session*& s;
    HWND& main;
    std::vector<std::string>& problems;
    // `pump` false leaves the click to the station's own loop: a click that ends the station
    // posts the quit its loop waits for, which a pump here would take.
    bool Click(UINT command, bool pump = true) const
    {
        POINT p{};
        if (!CommandPoint(s->toolsToolbar, command, &p)) {
            problems.push_back("no button " + std::to_string(command) + " on the tool window");
            return false;
        }
        if (!pump) {
            svtest::InputMouseMove(p.x, p.y);
            svtest::InputButton(MOUSEEVENTF_LEFTDOWN, p.x, p.y);
            svtest::InputButton(MOUSEEVENTF_LEFTUP, p.x, p.y);
            return true;
        }
        svtest::InputClick(p.x, p.y);
        svtest::PumpMessages(50);
        return true;
    }
    // Once the station shows its window and tool window: New Material clicked (true), or the
    // station ended when the button is missing. False while the station is not there yet.
    bool NewMaterial() const
    {
        s = g_DgtSessions.GetActive();
        main = s ? s->mainWindow : nullptr;
        if (!main || !IsWindowVisible(main) || !s->toolWindow || !IsWindowVisible(s->toolWindow))
            return false;
        return Click(dgt::CMD_NEW_MATERIAL) || (dgttest::DestroyMainWindows(), true);
    }
    void Table(const std::vector<POINT>& points) const
    {
        RECT r;
        GetClientRect(main, &r);
        for (POINT p : points) {
            p.x = r.right / 3 + p.x;
            p.y = r.bottom / 2 + p.y;
            ClientToScreen(main, &p);
            svtest::InputClick(p.x, p.y);
            svtest::PumpMessages(50);
        }
    }
};

// The station under the operator's hand: its session and window once it shows them, what the
// hand notes as problems, and every word the station says, kept for `wordsMs`.
struct Station {
    explicit Station(DWORD wordsMs) : box(KeepWords(told, wordsMs)) {}
    std::vector<std::string> told;
    const std::unique_ptr<svtest::DialogAnswerer> box;
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    const Hand hand{s, main, problems};
};

}  // namespace

TEST_F(MaterialOutline, AMaterialWithoutABoundaryLineIsToldAndKeptOpenUntilMended)
{
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
    Driver d(parent, 60000);
    svtest::DialogAnswerer define("Material definition", [](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_DGT_NAME, "Hide 7");
        SetDlgItemTextA(dlg, IDC_DGT_STYLE, "Calf");
        optest::ClickButton(dlg, IDOK);
    }, 20000);
    std::vector<std::string> told;
    svtest::DialogAnswerer box("Sarvel Digitizing", [&](HWND dlg) {
        told.push_back(TextsOf(dlg));
        svtest::SaveScreenshot("dgt_material_without_outline");
        optest::ClickButton(dlg, IDOK);
    }, 40000);
    // Whatever the close asks once the hide is stored, its shot is kept and it is answered No.
    bool closing = false;
    const auto other = dgttest::AnswerClosing(&closing, "dgt_material_close_question", 60000);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    int32_t storedAfterMend = -1;
    const Hand hand{s, main, problems};
    const auto click = [&](UINT command) { return hand.Click(command); };
    const auto table = [&](const std::vector<POINT>& points) { hand.Table(points); };
    d.steps.push_back([&] { return hand.NewMaterial(); });
    d.steps.push_back([&] {
        if (!s->lines || !s->lines->active)
            return false;
        // The outline, closed; then Bad on the line still open, and the zone's three points.
        table({{0, 0}, {200, 0}, {200, 150}, {0, 150}});
        if (!click(dgt::CMD_CLOSE_LINE) || !click(dgt::CMD_MAT_BAD)) {
            dgttest::DestroyMainWindows();
            return true;
        }
        table({{50, 40}, {90, 40}, {70, 80}});
        click(dgt::CMD_NEW_MATERIAL);
        return true;
    });
    d.steps.push_back([&] {
        if (!box.Answered())
            return false;
        svtest::PumpMessages(100);
        const DGT_LineSet& set = *s->lines;
        if (!set.active)
            problems.push_back("the material was closed without a boundary line");
        if (s->layout->objectCount != 0)
            problems.push_back("a material was stored");
        const DGT_Line* line = set.Current();
        if (set.currentLine != 0 || !line || line->count != 8)
            problems.push_back("the open line is " + std::to_string(set.currentLine) + " with " +
                               std::to_string(line ? line->count : -1) + " points, not line 0 with all 8");
        // Mended: the line a boundary again, the zone's three points taken away, finished.
        click(dgt::CMD_MAT_BOUNDARY);
        for (int k = 0; k < 3; ++k)
            click(dgt::CMD_DELETE_POINT);
        click(dgt::CMD_NEW_MATERIAL);
        return true;
    });
    d.steps.push_back([&] {
        if (s->lines->active && s->layout->objectCount == 0)
            return false;
        storedAfterMend = s->layout->objectCount;
        if (storedAfterMend == 1) {
            const DGT_Kus* k = s->layout->objects[0];
            if (!k || k->outerCount != 5)
                problems.push_back("the hide's outline has " + std::to_string(k ? k->outerCount : -1) +
                                   " points, not the closed 5");
        }
        svtest::SaveScreenshot("dgt_material_mended");
        if (DGT_View* v = s->layout->GetView(s->key))
            v->FreeKus();
        closing = true;
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_FALSE(d.timedOut);
    EXPECT_TRUE(define.Answered()) << "the material definition was not asked";
    ASSERT_EQ(1u, told.size()) << "the station said nothing of the material without an outline";
    EXPECT_NE(std::string::npos, told[0].find("no closed outline")) << told[0];
    EXPECT_EQ(1, storedAfterMend) << "the mended material was not stored";
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

namespace {

// What the order manager makes of the station's hide: the file it writes from the record (as
// it writes a digitized hide), read back. Its lines: kind, points, area, and how often the line
// passes through its first point.
struct StoredLine {
    int kind;
    int points;
    double area;
    int throughFirst;
};

std::vector<StoredLine> StoreAndReadBack(HN_CLS_IOKUS& record, const std::string& path)
{
    std::vector<StoredLine> lines;
    {
        DRV_Material writer;
        writer.CreateF2(const_cast<char*>(path.c_str()));
        writer.PutMaterial(&record);
        writer.Close();
    }
    DRV_Material hide(path.c_str(), 0);
    for (int i = 0; i < hide.GetNumLine(); ++i) {
        const int n = hide.GetNumPoint(i);
        tagAPOINT* p = hide.GetAPoints(i);
        int through = 0;
        for (int j = 0; j < n; ++j)
            through += p[j].x == p[0].x && p[j].y == p[0].y ? 1 : 0;
        hide.FreePoints(p);
        lines.push_back({hide.IsBoundary(i) ? 1 : hide.IsBad(i) ? 3 : 2, n, hide.GetArea(i) * 0.0393696 * 0.0393696,
                         through});
    }
    return lines;
}

// The lines of each hide the station handed back, as the order manager stores and reads it.
std::vector<std::vector<StoredLine>> HidesOf(dgttest::Call& c, const char* file)
{
    std::vector<std::vector<StoredLine>> hides;
    for (int32_t k = 0; c.results[0] && k < c.areas[0].resultCount; ++k) {
        HN_CLS_IOKUS& r = c.results[0][k];
        if (r.pieceType == 5 && r.materialIndex == -1)
            hides.push_back(StoreAndReadBack(r, svtest::TempDir() + "\\" + file));
    }
    return hides;
}

}  // namespace

// The slip "Close line, then Bad without New" (the outline closed, Bad pressed while it is still
// the open line, the bad zone's points clicked into it) and what the operator does after the
// station's word, each by real clicks, then Return and save: each way ends in the hide that was
// meant, one closed boundary and one bad area, or in a refusal in words and no hide at all;
// never in a boundary that runs through its first point again and takes the zone in as a notch.
TEST_F(MaterialOutline, EverySlipAfterAClosedOutlineEndsInTheRightHideOrInWords)
{
    // Screen offsets from a third of the window's width and half its height.
    const std::vector<POINT> outline = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
    const std::vector<POINT> zone = {{50, 40}, {90, 40}, {70, 80}};
    enum Act { Bnd, Bad, Del, New, Zone, Mat };
    const struct Row {
        const char* what;
        bool bad;               // the slip presses Bad after Close line (else the zone goes on the outline)
        std::vector<Act> then;  // after the slip and the station's first word
        bool stored;            // a hide is stored (else: refused in words, nothing stored)
        bool exact;             // the stored hide is the outline and the zone as clicked
    } rows[] = {
        {"Bnd only (the kind given back)", true, {Bnd, Mat}, false, false},
        // Five points taken away leave the outline a triangle that the zone reaches out of.
        {"Bnd, Del x5, New, Bad, the zone", true, {Bnd, Del, Del, Del, Del, Del, New, Bad, Zone, Mat}, false, false},
        {"as the station says: Del x3, Bnd, New, Bad, the zone", true, {Del, Del, Del, Bnd, New, Bad, Zone, Mat}, true,
         true},
        {"New before the points are taken away", true, {Bnd, New, Del, Del, Del, New, Bad, Zone, Mat}, true, true},
        {"without Bad, as the station says: Del x3, New, Bad, the zone", false, {Del, Del, Del, New, Bad, Zone, Mat},
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
        Driver d(parent, 60000);
        const auto define = DefineMaterial("Hide 8");
        Station st(40000);
        const auto click = [&](UINT command, bool pump = true) { return st.hand.Click(command, pump); };
        const auto table = [&](const std::vector<POINT>& points) { st.hand.Table(points); };
        d.steps.push_back([&] { return st.hand.NewMaterial(); });
        d.steps.push_back([&] {
            if (!st.s->lines || !st.s->lines->active)
                return false;
            table(outline);
            click(dgt::CMD_CLOSE_LINE);
            if (row.bad)
                click(dgt::CMD_MAT_BAD);
            table(zone);
            click(dgt::CMD_NEW_MATERIAL);
            return true;
        });
        d.steps.push_back([&] {
            if (!st.box->Answered())
                return false;
            for (Act a : row.then) {
                switch (a) {
                case Bnd: click(dgt::CMD_MAT_BOUNDARY); break;
                case Bad: click(dgt::CMD_MAT_BAD); break;
                case Del: click(dgt::CMD_DELETE_POINT); break;
                case New: click(dgt::CMD_MAT_NEW_LINE); break;
                case Zone: table(zone); break;
                case Mat: click(dgt::CMD_NEW_MATERIAL); break;
                }
            }
            return true;
        });
        d.steps.push_back([&] {
            svtest::PumpMessages(100);
            if (st.s->lines->active == row.stored)
                st.problems.push_back(row.stored ? "the hide is still open" : "the hide was finished");
            svtest::SaveScreenshot(row.stored ? "dgt_material_slip_stored" : "dgt_material_slip_refused");
            click(dgt::CMD_SAVE_RETURN, false);
            return true;
        });
        c.Run();
        EXPECT_FALSE(d.timedOut);
        for (const std::string& p : st.problems)
            ADD_FAILURE() << p;
        ASSERT_FALSE(st.told.empty()) << "the slip was not told";
        EXPECT_EQ(row.bad, st.told[0].find("no closed outline") != std::string::npos) << st.told[0];
        EXPECT_NE(std::string::npos, st.told[0].find("comes back through its first point at its point 5")) << st.told[0];
        const std::vector<std::vector<StoredLine>> stored = HidesOf(c, "slip.mth");
        const int hides = int(stored.size());
        for (const std::vector<StoredLine>& lines : stored) {
            ASSERT_EQ(2u, lines.size());
            EXPECT_EQ(1, lines[0].kind) << "the boundary first";
            EXPECT_EQ(2, lines[0].throughFirst) << "the boundary passes its first point at its ends only";
            EXPECT_EQ(3, lines[1].kind) << "then the bad zone";
            EXPECT_EQ(2, lines[1].throughFirst);
            EXPECT_EQ(4, lines[1].points) << "the zone's three points, closed";
            if (row.exact) {
                // As clicked: a 200 x 150 pixel outline and a zone of 40 x 40 / 2, in whatever table
                // units a pixel is.
                EXPECT_EQ(5, lines[0].points);
                ASSERT_GT(lines[1].area, 0);
                EXPECT_NEAR(lines[0].area / lines[1].area, (200.0 * 150) / (40.0 * 40 / 2), 0.5);
            }
        }
        if (row.stored) {
            EXPECT_EQ(1, hides) << "no hide was handed back";
        } else {
            EXPECT_EQ(0, hides) << "a refused hide was handed back";
            EXPECT_GE(st.told.size(), 2u) << "the second finish was refused without a word";
        }
    }
}

namespace {

// The operator's acts in the rows of the tables below: clicks on the table, the last click beside
// the first point, and the tool window's buttons, each `times` times.
enum ActKind { Points, Beside, Cls, Bnd, Bad, Del, New, Mat };
struct Act {
    ActKind kind;
    std::vector<POINT> points;  // Points only
    int times;
};
Act Pts(const std::vector<POINT>& p) { return Act{Points, p, 1}; }
Act Dels(int n) { return Act{Del, {}, n}; }
const Act kBeside{Beside, {}, 1}, kCls{Cls, {}, 1}, kBnd{Bnd, {}, 1}, kBad{Bad, {}, 1}, kNew{New, {}, 1},
    kDel{Del, {}, 1}, kMat{Mat, {}, 1};

void Do(const Hand& hand, const Act& a, POINT beside)
{
    static const UINT commands[] = {0, 0, dgt::CMD_CLOSE_LINE, dgt::CMD_MAT_BOUNDARY, dgt::CMD_MAT_BAD,
                                    dgt::CMD_DELETE_POINT, dgt::CMD_MAT_NEW_LINE, dgt::CMD_NEW_MATERIAL};
    for (int t = 0; t < a.times; ++t) {
        if (a.kind == Points)
            hand.Table(a.points);
        else if (a.kind == Beside)
            hand.Table({beside});
        else
            hand.Click(commands[a.kind]);
    }
}

// The demo's table of 1600 x 1000 mm (mils), so that a pixel is as far on the table as the
// operator's hand is off.
void DemoTable(Call& c)
{
    for (auto& size : c.sizes) {
        size[0] = 62992;
        size[1] = 39370;
    }
}

double MilsPerPixel(const DGT_Session& s)
{
    const DGT_View* v = s.layout->GetView(s.key);
    return v ? std::fabs(v->DevToWorldXF(100) - v->DevToWorldXF(0)) / 100 : 0;
}

// The station's n-th word awaited: true once it came, or ten seconds after the first ask without
// it (the run then goes on, and the count of words tells).
struct WordWait {
    const std::vector<std::string>& told;
    DWORD until = 0;
    bool operator()(size_t n)
    {
        if (told.size() >= n) {
            until = 0;
            return true;
        }
        if (!until)
            until = GetTickCount() + 10000;
        return GetTickCount() > until;
    }
};

// A step for each run of acts, each once the word that ended the run before has come. The steps
// keep `waitWords`, `runs` and `act` by reference: they run before the caller's scope ends.
template <class DoAct>
void PushRuns(Driver& d, WordWait& waitWords, const std::vector<std::vector<Act>>& runs, const DoAct& act)
{
    for (size_t k = 0; k < runs.size(); ++k)
        d.steps.push_back([&, k] {
            if (!waitWords(k))
                return false;
            svtest::PumpMessages(100);
            for (const Act& a : runs[k])
                act(a);
            return true;
        });
}

}  // namespace

// A hand on a table never lands on the same point twice: the outline's last click beside its
// first point (exact, 1 px, 2 px, 3 mm off: within the close distance, so the first point itself)
// instead of Close line, then Bad without a new line
// and the bad zone, Close line, finished; and an outline drawn as an hourglass. By real clicks,
// then Return and save: each ends in the hide that was meant or in a refusal in words and no
// hide, never in a boundary that runs through the zone or crosses itself.
TEST_F(MaterialOutline, ReturnsBesideTheFirstPointAndCrossingOutlinesAreRefusedInWords)
{
    // Screen offsets from a third of the window's width and half its height.
    const std::vector<POINT> outline = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
    const std::vector<POINT> hourglass = {{0, 0}, {200, 150}, {200, 0}, {0, 150}};
    const std::vector<POINT> hourglassRest = {{200, 0}, {200, 150}, {0, 150}};
    const std::vector<POINT> zone = {{50, 40}, {90, 40}, {70, 80}};
    const auto pts = Pts;
    const Act &beside = kBeside, &cls = kCls, &bnd = kBnd, &bad = kBad, &del = kDel, &nl = kNew, &mat = kMat;
    const struct Row {
        const char* what;
        double besideMm;  // how far the click beside the first point lies (pixels when negative)
        // Runs of the operator's acts; each run but the last ends in a word of the station.
        std::vector<std::vector<Act>> runs;
        const char* first;     // what the first word says
        bool stored;           // the last run stores the hide (else it is refused in words)
        int boundaryPoints;    // of the stored hide
    } rows[] = {
        {"exact, then as the station says", -0.0,
         {{pts(outline), beside, bad, pts(zone), cls, mat}, {del, del, del, del, bnd, nl, bad, pts(zone), mat}},
         "comes back through its first point at its point 5, and 4 more points follow it", true, 5},
        {"1 px off, then as the station says", -1,
         {{pts(outline), beside, bad, pts(zone), cls, mat}, {del, del, del, del, bnd, nl, bad, pts(zone), mat}},
         "comes back through its first point at its point 5, and 4 more points follow it", true, 5},
        {"2 px off, then Bnd only", -2,
         {{pts(outline), beside, bad, pts(zone), cls, mat}, {bnd, mat}},
         "comes back through its first point at its point 5, and 4 more points follow it", false, 0},
        {"2 px off, then as the station says", -2,
         {{pts(outline), beside, bad, pts(zone), cls, mat}, {del, del, del, del, bnd, nl, bad, pts(zone), mat}},
         "comes back through its first point at its point 5, and 4 more points follow it", true, 5},
        {"3 mm off, then as the station says", 3,
         {{pts(outline), beside, bad, pts(zone), cls, mat}, {del, del, del, del, bnd, nl, bad, pts(zone), mat}},
         "comes back through its first point at its point 5, and 4 more points follow it", true, 5},
        {"hourglass, then on as before", 0,
         {{pts(hourglass), cls, nl}, {bad, pts(zone), cls, mat}},
         "crosses itself: its segment from point 1 crosses its segment from point 3", false, 0},
        {"hourglass, then as the station says", 0,
         {{pts(hourglass), cls, nl}, {del, del, del, del, pts(hourglassRest), cls, nl, bad, pts(zone), mat}},
         "crosses itself: its segment from point 1 crosses its segment from point 3", true, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
        DemoTable(c);
        Driver d(parent, 90000);
        const auto define = DefineMaterial("Hide 9", 3);
        // A station that took a wrong hide asks at the end whether to keep the nest: No.
        svtest::DialogAnswerer ending("End digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); }, 90000);
        Station st(60000);
        int besidePx = 0;
        const auto act = [&](const Act& a) { Do(st.hand, a, POINT{-besidePx, besidePx}); };
        d.steps.push_back([&] { return st.hand.NewMaterial(); });
        d.steps.push_back([&] {
            if (!st.s->lines || !st.s->lines->active)
                return false;
            const double milsPerPixel = MilsPerPixel(*st.s);
            besidePx = row.besideMm <= 0 ? int(-row.besideMm)
                                         : int(std::lround(row.besideMm * 39.37 / std::sqrt(2.0) / milsPerPixel));
            // The click beside lies within the station's close distance, yet off the first point.
            if (std::sqrt(2.0) * besidePx * milsPerPixel > 196.0 || (row.besideMm > 0 && besidePx < 1))
                st.problems.push_back("the click beside the first point lies " +
                                   std::to_string(std::sqrt(2.0) * besidePx * milsPerPixel / 39.37) + " mm off");
            return true;
        });
        WordWait waitWords{st.told};
        PushRuns(d, waitWords, row.runs, act);
        d.steps.push_back([&] {
            if (!waitWords(row.runs.size() - (row.stored ? 1 : 0)))
                return false;
            svtest::PumpMessages(200);
            if (st.s->lines->active == row.stored)
                st.problems.push_back(row.stored ? "the hide is still open" : "the hide was finished");
            svtest::SaveScreenshot(row.stored ? "dgt_material_beside_stored" : "dgt_material_beside_refused");
            st.hand.Click(dgt::CMD_SAVE_RETURN, false);
            return true;
        });
        c.Run();
        EXPECT_FALSE(d.timedOut);
        for (const std::string& p : st.problems)
            ADD_FAILURE() << p;
        if (st.told.empty()) {
            ADD_FAILURE() << "the slip was not told";
            continue;
        }
        EXPECT_NE(std::string::npos, st.told[0].find(row.first)) << st.told[0];
        EXPECT_EQ(row.runs.size() - (row.stored ? 1 : 0), st.told.size()) << "words of the station";
        const std::vector<std::vector<StoredLine>> stored = HidesOf(c, "beside.mth");
        const int hides = int(stored.size());
        for (const std::vector<StoredLine>& lines : stored) {
            if (lines.size() != 2u) {
                ADD_FAILURE() << "the hide has " << lines.size() << " lines, not a boundary and a bad zone";
                continue;
            }
            EXPECT_EQ(1, lines[0].kind) << "the boundary first";
            EXPECT_EQ(row.boundaryPoints, lines[0].points);
            EXPECT_EQ(2, lines[0].throughFirst) << "the boundary passes its first point at its ends only";
            EXPECT_EQ(3, lines[1].kind) << "then the bad zone";
            EXPECT_EQ(4, lines[1].points) << "the zone's three points, closed";
            EXPECT_GT(lines[1].area, 0);
            // A 200 x 150 pixel outline (with a sliver where the last click missed the first point)
            // and a zone of 40 x 40 / 2.
            EXPECT_NEAR(lines[0].area / lines[1].area, (200.0 * 150) / (40.0 * 40 / 2), 0.5);
        }
        EXPECT_EQ(row.stored ? 1 : 0, hides) << (row.stored ? "no hide was handed back" : "a refused hide was handed back");
    }
}

namespace {

// The hide file's own area (in table units, as the header keeps it): the boundary's less its bad
// zones.
double FileArea(HN_CLS_IOKUS& record, const std::string& path)
{
    {
        DRV_Material writer;
        writer.CreateF2(const_cast<char*>(path.c_str()));
        writer.PutMaterial(&record);
        writer.Close();
    }
    DRV_Material hide(path.c_str(), 0);
    return hide.GetArea();
}

}  // namespace

// One table of the operator's slips, each by real clicks on the demo's table and followed by
// what the operator does next: only "Bnd" (the kind given back), or every word of the station
// followed as it stands. Each ends in the hide that was drawn, read back from the file the order
// manager writes (one boundary, its zones, the file's area the boundary's less the zone's), or in
// words and no hide; never in a hide inside out, a zone lost or reaching out of the hide.
TEST_F(MaterialOutline, EverySlipAndEveryAdviceEndsInTheDrawnHideOrInWords)
{
    // Screen offsets from a third of the window's width and half its height.
    const std::vector<POINT> outline = {{0, 0}, {200, 0}, {200, 150}, {0, 150}};
    const std::vector<POINT> zone = {{50, 40}, {90, 40}, {70, 80}};
    const std::vector<POINT> zoneTwice = {{50, 40}, {50, 40}, {90, 40}, {70, 80}};
    const std::vector<POINT> zoneAfterFirst = {{50, 40}, {90, 40}, {70, 80}};  // its first point clicked again
    const std::vector<POINT> zoneHourglass = {{50, 40}, {90, 80}, {90, 40}, {50, 80}};
    const std::vector<POINT> zoneAcross = {{150, 40}, {250, 40}, {200, 100}};
    const std::vector<POINT> zoneOutside = {{250, 40}, {290, 40}, {270, 80}};
    const std::vector<POINT> loopAtOneEnd = {{0, 0}, {200, 0}, {200, 150}, {240, 190}, {240, 150}, {200, 190}, {0, 150}};
    const std::vector<POINT> onTheCrossing = {{0, 0}, {200, 150}, {200, 0}, {100, 75}, {0, 150}};
    const std::vector<POINT> afterFirst = {{200, 0}, {200, 150}, {0, 150}};
    const auto pts = Pts;
    const auto del = Dels;
    const Act &beside = kBeside, &cls = kCls, &bnd = kBnd, &bad = kBad, &nl = kNew, &mat = kMat;
    // The slip of the outline's last click beside its first point, then Bad without a new line
    // and the zone's points into the same line.
    const std::vector<Act> besideSlip = {pts(outline), beside, bad, pts(zone), cls, mat};
    const char* const returns = "comes back through its first point at its point 5";
    const struct Row {
        const char* what;
        POINT beside;     // the last click's offset from the first point, in pixels
        double besideMm;  // or in mm, off along the diagonal, when not 0
        std::vector<std::vector<Act>> runs;  // each run but a stored hide's last ends in a word
        std::vector<const char*> words;     // what each word says
        int zones;           // of the stored hide; -1: refused, no hide
        int boundaryPoints;  // of the stored hide, closed
    } rows[] = {
        {"4 mm off, then Bnd only", {}, 4, {besideSlip, {bnd, mat}}, {returns, returns}, -1, 0},
        {"4 mm off, then as the station says", {}, 4,
         {besideSlip, {del(4), bnd, nl, bad, pts(zone), mat}}, {returns}, 1, 5},
        {"6 mm off, then Bnd only", {}, 6, {besideSlip, {bnd, mat}}, {"crosses itself", "crosses itself"}, -1, 0},
        {"6 mm off, then as the station says", {}, 6,
         {besideSlip, {del(4), bnd, cls, nl, bad, pts(zone), cls, mat}},
         {"crosses itself: its segment from point 5"}, 1, 6},
        {"6 mm off, mended without the kind, then each word as it stands", {}, 6,
         {besideSlip, {del(4), cls, nl, bad, pts(zone), cls, mat}, {bnd, mat},
          {del(5), bnd, nl, bad, pts(zone), cls, mat}},
         {"back to point 5", "no closed outline", "Line 1 of the material lies around its boundary (line 2)"}, 1, 6},
        {"1 px off on the first edge", {1, 0}, 0, {{pts(outline), beside, mat}}, {}, 0, 5},
        {"2 px off on the first edge, a zone", {2, 0}, 0, {{pts(outline), beside, nl, bad, pts(zone), cls, mat}}, {}, 1, 5},
        {"the zone's first point clicked twice", {}, 0, {{pts(outline), cls, nl, bad, pts(zoneTwice), cls, mat}}, {}, 1, 5},
        {"a zone crossing itself, then as the station says, its first point clicked again", {}, 0,
         {{pts(outline), cls, nl, bad, pts(zoneHourglass), cls, mat}, {del(4), pts(zoneAfterFirst), cls, mat}},
         {"Line 2 of the material crosses itself: its segment from point 1"}, 1, 5},
        {"a loop at one end, then Bnd only", {}, 0, {{pts(loopAtOneEnd), cls, mat}, {bnd, mat}},
         {"crosses itself", "crosses itself"}, -1, 0},
        {"a loop at one end, then as the station says", {}, 0,
         {{pts(loopAtOneEnd), cls, mat}, {del(5), pts({{0, 150}}), cls, nl, bad, pts(zone), cls, mat}},
         {"its segment from point 3 crosses its segment from point 5"}, 1, 5},
        {"a click on the crossing, then as the station says", {}, 0,
         {{pts(onTheCrossing), cls, nl}, {del(5), pts(afterFirst), cls, nl, bad, pts(zone), cls, mat}},
         {"itself: its segment from point 1"}, 1, 5},
        {"a zone across the boundary, then Bnd only", {}, 0,
         {{pts(outline), cls, nl, bad, pts(zoneAcross), cls, mat}, {bnd, mat}},
         {"reaches out of its boundary (line 1)", "reaches out of its boundary"}, -1, 0},
        {"a zone across the boundary, then as the station says", {}, 0,
         {{pts(outline), cls, nl, bad, pts(zoneAcross), cls, mat}, {del(4), pts(zone), cls, mat}},
         {"Line 2 of the material, a zone of the hide, reaches out of its boundary (line 1)"}, 1, 5},
        {"a zone outside the boundary, then as the station says", {}, 0,
         {{pts(outline), cls, nl, bad, pts(zoneOutside), cls, mat}, {del(4), pts(zone), cls, mat}},
         {"Line 2 of the material, a zone of the hide, lies outside its boundary (line 1)"}, 1, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
        DemoTable(c);
        Driver d(parent, 90000);
        const auto define = DefineMaterial("Hide 10", 3);
        svtest::DialogAnswerer ending("End digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); }, 90000);
        Station st(60000);
        POINT besidePx = row.beside;
        const auto act = [&](const Act& a) { Do(st.hand, a, besidePx); };
        d.steps.push_back([&] { return st.hand.NewMaterial(); });
        d.steps.push_back([&] {
            if (!st.s->lines || !st.s->lines->active)
                return false;
            if (row.besideMm > 0) {
                const double milsPerPixel = MilsPerPixel(*st.s);
                const int b = int(std::lround(row.besideMm * 39.37 / std::sqrt(2.0) / milsPerPixel));
                besidePx = POINT{-b, b};
                const double mm = std::sqrt(2.0) * b * milsPerPixel / 39.37;
                if (std::fabs(mm - row.besideMm) > 0.7)
                    st.problems.push_back("the click beside lies " + std::to_string(mm) + " mm off");
            }
            return true;
        });
        WordWait waitWords{st.told};
        const bool stored = row.zones >= 0;
        PushRuns(d, waitWords, row.runs, act);
        d.steps.push_back([&] {
            if (!waitWords(row.words.size()))
                return false;
            svtest::PumpMessages(200);
            if (st.s->lines->active == stored)
                st.problems.push_back(stored ? "the hide is still open" : "the hide was finished");
            st.hand.Click(dgt::CMD_SAVE_RETURN, false);
            return true;
        });
        c.Run();
        EXPECT_FALSE(d.timedOut);
        for (const std::string& p : st.problems)
            ADD_FAILURE() << p;
        EXPECT_EQ(row.words.size(), st.told.size()) << "words of the station: " << (st.told.empty() ? "" : st.told.back());
        for (size_t k = 0; k < row.words.size() && k < st.told.size(); ++k)
            EXPECT_NE(std::string::npos, st.told[k].find(row.words[k])) << st.told[k];
        const std::vector<std::vector<StoredLine>> hides = HidesOf(c, "slips.mth");
        EXPECT_EQ(stored ? 1u : 0u, hides.size()) << (stored ? "no hide was handed back" : "a refused hide was handed back");
        if (!stored || hides.size() != 1)
            continue;
        const std::vector<StoredLine>& lines = hides[0];
        if (lines.size() != size_t(1 + row.zones)) {
            ADD_FAILURE() << "the hide has " << lines.size() << " lines, not the boundary and " << row.zones << " zones";
            continue;
        }
        EXPECT_EQ(1, lines[0].kind) << "the boundary first";
        EXPECT_EQ(row.boundaryPoints, lines[0].points);
        EXPECT_EQ(2, lines[0].throughFirst) << "the boundary passes its first point at its ends only";
        double zones = 0;
        for (size_t z = 1; z < lines.size(); ++z) {
            EXPECT_EQ(3, lines[z].kind) << "a bad zone";
            EXPECT_EQ(4, lines[z].points) << "the zone's three points, closed";
            EXPECT_EQ(2, lines[z].throughFirst);
            zones += lines[z].area;
        }
        // A 200 x 150 pixel outline (with a sliver where the last click missed the first point by
        // more than the close distance) and a zone of 40 x 40 / 2, in whatever table units a pixel is.
        if (row.zones == 1) {
            EXPECT_NEAR(lines[0].area / lines[1].area, (200.0 * 150) / (40.0 * 40 / 2), 0.5);
        }
        for (int32_t k = 0; c.results[0] && k < c.areas[0].resultCount; ++k) {
            if (c.results[0][k].pieceType != 5 || c.results[0][k].materialIndex != -1)
                continue;
            const double area = FileArea(c.results[0][k], svtest::TempDir() + "\\slips_area.mth");
            EXPECT_GT(area, 0);
            EXPECT_NEAR(area, lines[0].area - zones, 1e-3 * lines[0].area) << "the file's area";
        }
    }
}

// A piece's outline drawn as an hourglass, by real clicks: Pce refuses it in words and stores
// nothing, as a hide's line is refused; done as the words say (the points taken away back to the
// first, the rest clicked again), the piece is stored with its outline as drawn. A piece's inner
// line is drawn as it is, crossing itself or not.
TEST_F(MaterialOutline, APieceOutlineThatCrossesItselfIsRefusedInWords)
{
    const std::vector<POINT> hourglass = {{0, 0}, {200, 150}, {200, 0}, {0, 150}};
    const std::vector<POINT> rest = {{200, 0}, {200, 150}, {0, 150}};
    const std::vector<POINT> innerCross = {{40, 40}, {120, 100}, {120, 40}, {40, 100}};
    for (const bool mended : {false, true}) {
        SCOPED_TRACE(mended ? "as the station says" : "Pce again");
        Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
        DemoTable(c);
        Driver d(parent, 60000);
        svtest::DialogAnswerer define("Piece definition", [](HWND dlg) { dgttest::FillPieceDefinition(dlg); }, 60000);
        svtest::DialogAnswerer ending("End digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); }, 60000);
        Station st(60000);
        int32_t stored = -1, outer = -1;
        d.steps.push_back([&] {
            st.s = g_DgtSessions.GetActive();
            st.main = st.s ? st.s->mainWindow : nullptr;
            if (!st.main || !IsWindowVisible(st.main) || !st.s->toolWindow || !IsWindowVisible(st.s->toolWindow))
                return false;
            st.hand.Click(dgt::CMD_NEW_PIECE);
            return true;
        });
        d.steps.push_back([&] {
            if (!st.s->lines || !st.s->lines->active)
                return false;
            st.hand.Table(hourglass);
            st.hand.Click(dgt::CMD_CLOSE_LINE);
            st.hand.Click(dgt::CMD_NEW_PIECE);
            return true;
        });
        d.steps.push_back([&] {
            if (st.told.empty())
                return false;
            svtest::PumpMessages(100);
            if (mended) {
                Do(st.hand, Dels(4), POINT{});
                st.hand.Table(rest);
                st.hand.Click(dgt::CMD_CLOSE_LINE);
                st.hand.Click(dgt::CMD_PIECE_NEW_LINE);
                st.hand.Click(dgt::CMD_PIECE_INTERNAL);
                st.hand.Table(innerCross);
            }
            st.hand.Click(dgt::CMD_NEW_PIECE);
            return true;
        });
        d.steps.push_back([&] {
            if (!mended && st.told.size() < 2)
                return false;
            if (mended && st.s->lines->active)
                return false;
            stored = st.s->layout->objectCount;
            outer = stored > 0 ? st.s->layout->objects[0]->outerCount : -1;
            if (DGT_View* v = st.s->layout->GetView(st.s->key))
                v->FreeKus();
            st.hand.Click(dgt::CMD_SAVE_RETURN, false);
            return true;
        });
        c.Run();
        EXPECT_FALSE(d.timedOut);
        for (const std::string& p : st.problems)
            ADD_FAILURE() << p;
        ASSERT_FALSE(st.told.empty()) << "the hourglass was not told";
        EXPECT_NE(std::string::npos, st.told[0].find("Line 1 of the piece crosses itself: its segment from point 1"))
            << st.told[0];
        EXPECT_EQ(mended ? 1u : 2u, st.told.size()) << st.told.back();
        EXPECT_EQ(mended ? 1 : 0, stored) << "pieces stored";
        if (mended) {
            EXPECT_EQ(5, outer) << "the outline as drawn again, closed";
        }
    }
}
