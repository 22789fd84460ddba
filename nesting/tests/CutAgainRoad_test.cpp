// A pair of pieces laid over each other cut again, with pieces as the order brings them from an
// import: outlines of many polylines whose first point is no corner, an outline drawn twice (a
// pattern export draws it again over itself) or not closed by a repeated point, lines after the
// outline (a slot cut with the knife, a grain line, a drill). The overlap step on such pieces
// alone, then the station's cuts of the pair by the operator's clicks and keys, Re-nest and Start
// again, on the plotter on a file and on the serial cutter chosen at F9.
#include "nesting/tests/CutAgainFixture.h"
#include "drivers/cutfile/Pltcut.h"

#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace {

// A point of an imported outline or line, thousandths of an inch; pen 1 the knife.
struct Mark
{
    float x, y;
    int down;
    uint16_t pen = 1;
    bool drill = false;
};

// What an import gives for a piece: its outline, and the lines after it.
struct Drawn
{
    std::vector<Mark> outline, lines;
};

// A w x h rectangle as a pattern export draws it: each side of `segments` polylines' segments,
// the outline starting at `start` (a part of the bottom side, 0 its corner), drawn `passes`
// times over itself, ended on its first point when closed.
Drawn Outline(float w, float h, int segments, float start, int passes = 1, bool closed = true)
{
    std::vector<Mark> ring;
    const float cx[5] = {0, w, w, 0, 0}, cy[5] = {0, 0, h, h, 0};
    for (int e = 0; e < 4; ++e)
        for (int i = 0; i < segments; ++i) {
            const float f = float(i) / float(segments);
            ring.push_back({cx[e] + (cx[e + 1] - cx[e]) * f, cy[e] + (cy[e + 1] - cy[e]) * f, 1});
        }
    const size_t first = size_t(start * float(segments));
    Drawn d;
    for (int p = 0; p < passes; ++p)
        for (size_t i = 0; i < ring.size(); ++i)
            d.outline.push_back(ring[(first + i) % ring.size()]);
    if (closed)
        d.outline.push_back(d.outline.front());
    d.outline.front().down = 0;
    return d;
}

std::vector<tagAPOINT> Points(const std::vector<Mark>& marks, float dx = 0, float dy = 0)
{
    std::vector<tagAPOINT> p;
    for (const Mark& m : marks) {
        ATR a;
        a.SetPen(m.pen, m.down);
        a.SetDrill(m.drill ? 1 : 0);
        p.emplace_back(m.x + dx, m.y + dy, a);
    }
    return p;
}

// The strip of 150 x 17.2 mm and the square piece of 61 mm laid over its end, as imported.
Drawn Strip(bool slot)
{
    Drawn d = Outline(5906, 677, 12, 0.5f);
    // A grain line (pen 2) and a drill far from the strip's ends.
    d.lines = {{2500, 338, 0, 2}, {4500, 338, 1, 2}, {3500, 200, 1, 1, true}};
    if (slot) {
        // A slot cut with the knife from under the square piece's middle to beyond its side.
        d.lines.push_back({600, 338, 0});
        d.lines.push_back({1800, 338, 1});
    }
    return d;
}

// The strip drawn twice, as a pattern export draws it again over itself: the second pass with
// other vertices, from another point of the outline.
Drawn StripDrawnTwice()
{
    Drawn d = Strip(true);
    Drawn again = Outline(5906, 677, 5, 0.3f);
    again.outline.front().down = 1;
    d.outline.insert(d.outline.end(), again.outline.begin(), again.outline.end());
    return d;
}

Drawn CapWithAHole()
{
    Drawn d = Outline(2400, 2400, 12, 0.5f);
    d.lines = {{1100, 850, 0}, {2300, 850, 1}, {2300, 1550, 1}, {1100, 1550, 1}, {1100, 850, 1}};
    return d;
}

HN_CLS_IOKUS Record(const char* name, const Drawn& d, float w, float h, int32_t ordered = 20)
{
    HN_CLS_IOKUS r;
    r.SetName(name, "38", "G", "Oxford");
    std::vector<tagAPOINT> p = Points(d.outline);
    const std::vector<tagAPOINT> lines = Points(d.lines);
    p.insert(p.end(), lines.begin(), lines.end());
    r.SetPoints(p.data(), int32_t(p.size()), int32_t(d.outline.size()));
    r.boundaryBox.SetF(0.0f, h, w, 0.0f);
    r.fullBox = r.boundaryBox;
    r.orderedOriginals = r.orderedFlipped = ordered;
    return r;
}

// The pieces of a row: the strip (the menu's first cell) and the square piece (its second), and
// how many of the square piece the order plans.
struct RoadPieces
{
    Drawn strip, cap;
    int32_t capOrdered = 20;
    // The records through a cut file written and read back (the cut file keeps one pass of an
    // outline as the outline), or as the import made them.
    bool viaCutFile = true;
};

const std::map<std::string, RoadPieces>& Pieces()
{
    static const std::map<std::string, RoadPieces> rows = {
        {"CapDrawnTwice", {Strip(false), Outline(2400, 2400, 12, 0.5f, 2)}},
        {"SlotUnderTheCap", {Strip(true), Outline(2400, 2400, 12, 0.25f)}},
        {"CapDrawnTwiceFileThenRig", {Strip(true), Outline(2400, 2400, 12, 0.5f, 2)}},
        // One square piece planned: Re-nest asks to keep it beyond the plan, and it is kept.
        {"CapOverThePlanKept", {Strip(true), Outline(2400, 2400, 12, 0.5f, 2), 1}},
        {"StripDrawnTwiceUnderTheCap", {StripDrawnTwice(), Outline(2400, 2400, 12, 0.5f), 20, false}},
        // A patch the square piece laid on it covers wholly, its edges apart from the square's.
        {"PatchUnderTheCap", {Outline(1000, 500, 3, 0.5f), Outline(2400, 2400, 12, 0.5f)}},
        // The same patch in a hole of the square piece (the square's middle falls on the patch's
        // left end: the hole 100 around the patch).
        {"PatchInTheCapsHole", {Outline(1000, 500, 3, 0.5f), CapWithAHole()}},
    };
    return rows;
}

// The records as the order keeps them: written to a cut file of the style and read back from it.
std::vector<HN_CLS_IOKUS> FromCutFile(std::vector<HN_CLS_IOKUS> records)
{
    const std::string path = svtest::TempDir() + "\\road_pair.CUT";
    DeleteFileA(path.c_str());
    std::vector<HN_CLS_IOKUS> read;
    {
        DRV_PltCut w;
        if (w.Create(const_cast<char*>(path.c_str())) != 1)
            return read;
        w.W_Job("road_pair.CUT", "Oxford", int(records.size()), 0, 0);
        for (HN_CLS_IOKUS& r : records)
            if (w.WriteKus(r, 1, 1) <= 0)
                return read;
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    DRV_PltCut reader(path.c_str());
    for (CLS_IOKUS* k; reader.IsOK() && (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
        HN_CLS_IOKUS r;
        static_cast<CLS_IOKUS&>(r) = *k;
        reader.ReadPointsEx2(r);
        const HN_CLS_IOKUS& written = records[read.size() < records.size() ? read.size() : 0];
        r.boundaryBox = r.fullBox = written.boundaryBox;
        r.orderedOriginals = r.orderedFlipped = written.orderedOriginals;
        read.push_back(r);
    }
    reader.Close();
    DeleteFileA(path.c_str());
    return read;
}

// The far corner of a drawn outline (it starts at the origin).
float Far(const Drawn& d, bool y)
{
    float m = 0;
    for (const Mark& p : d.outline)
        m = std::max(m, y ? p.y : p.x);
    return m;
}

std::vector<HN_CLS_IOKUS> Records(const RoadPieces& p)
{
    std::vector<HN_CLS_IOKUS> r = {Record("Strip", p.strip, Far(p.strip, false), Far(p.strip, true)),
                                   Record("Cap", p.cap, Far(p.cap, false), Far(p.cap, true), p.capOrdered)};
    return p.viaCutFile ? FromCutFile(r) : r;
}

struct RoadArea : stationtest::ShownArea {
    RoadArea(HWND parent, const RoadPieces& p)
        : ShownArea(parent,
                    Records(p))
    {
        area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
        width = 24000;
        length = 12000;
        stationtest::MoveOwnerAside(parent);
    }
};

class CutAgainRoad : public CutAgainPair {
protected:
    // The plan is checked at Re-nest when the row's order plans fewer square pieces than it cuts.
    bool OverThePlan() const { return Pieces().at(GetParam().name).capOrdered < 2; }
    void Seed(Options& o) override
    {
        CutAgainPair::Seed(o);
        o.system.CheckPlanNest = OverThePlan() ? 1 : 0;
    }
    // The pair laid by clicks, cut, and cut again on the row's road; every cut of the strip keeps
    // its knife out of the square piece laid on it, and the square piece is cut whole.
    void CutsOfTheImportedPair()
    {
        const PairRow& row = GetParam();
        if (row.chooseRigLater) {
            if (!cutrig::RigOn("COM7"))
                GTEST_SKIP() << "no pseudo-terminal rig on COM7";
            DefineRigAsSecondDevice(row.model);
        }
        RoadArea run(parent, Pieces().at(row.name));
        ASSERT_EQ(2u, run.records.size()) << "the cut file gave back no pair";
        {
            // The cut file keeps the outline as drawn, and the lines after it.
            const Drawn& cap = Pieces().at(row.name).cap;
            EXPECT_EQ(cap.outline.size(), run.records[1].outlineBoundaryCount);
            EXPECT_EQ(Pieces().at(row.name).strip.lines.size(),
                      run.records[0].outlineCount - run.records[0].outlineBoundaryCount);
        }
        std::vector<Sent> cuts;
        CutAlongTheRoad(row, cuts, OverThePlan());
        RunTheStation(run);
        ExpectEachCutAsTheFirst(row, cuts);
        // The strip's outline outside the square cut once, however often the import drew it:
        // all of it but its end under the square (the square's middle on that end).
        const double w = std::abs(first.right - first.left), h = std::abs(first.top - first.bottom);
        const double outside = 2 * (w + h) - h - std::abs(second.right - second.left);
        for (size_t i = 0; i < cuts.size(); ++i)
            EXPECT_NEAR(outside, cuts[i].stripEdge, 100.0) << "cut " << i + 1 << ": the strip's outline outside the square";
    }
};

}  // namespace

// The overlap step alone on pieces as imported: the knife (and the pen) of the piece laid first
// is up wherever it lies on or inside the piece laid on it, and down along the rest of it.
TEST(CutOverlapImported, TheKnifeOfThePieceUnderIsUpInsideTheOneLaidOnIt)
{
    // The square piece over the strip's left end: x -1200..1200, y -862..1538.
    const float cx = -1200, cy = -862;
    const double outsideOutline = 2 * (5906 + 677) - (677 + 2 * 1200);
    const struct Row {
        const char* what;
        Drawn strip, cap;
        float capX, capY;
        int result;
        double outline, lines;  // the knife down along the strip's outline and its lines, outside the square
    } rows[] = {
        {"the square drawn twice", Strip(false), Outline(2400, 2400, 12, 0.5f, 2), cx, cy, 1, outsideOutline, 2000},
        {"the square drawn twice, from its corner", Strip(false), Outline(2400, 2400, 1, 0, 2), cx, cy, 1,
         outsideOutline, 2000},
        {"the square not closed by a repeated point", Strip(false), Outline(2400, 2400, 1, 0, 1, false), cx, cy, 1,
         outsideOutline, 2000},
        {"the square of many segments drawn twice, not closed", Strip(false), Outline(2400, 2400, 40, 0.3f, 2, false),
         cx, cy, 1, outsideOutline, 2000},
        {"a slot of the strip under the square", Strip(true), Outline(2400, 2400, 12, 0.25f), cx, cy, 1,
         outsideOutline, 2000 + 600},
        // A patch inside the strip over its slot: the outlines do not cross.
        {"a patch inside the strip over its slot", Strip(true), Outline(300, 300, 3, 0.5f), 1000, 188, 1,
         2 * (5906 + 677), 2000 + 1200 - 300},
        {"a patch drawn twice inside the strip over its slot", Strip(true), Outline(300, 300, 3, 0.5f, 2), 1000, 188,
         1, 2 * (5906 + 677), 2000 + 1200 - 300},
        // Nothing of the strip under the square: nothing changes.
        {"the square beside the strip", Strip(true), Outline(2400, 2400, 12, 0.5f, 2), 7000, cy, -1, 2 * (5906 + 677),
         2000 + 1200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HN_NestKus a, b;
        for (auto [k, d, dx, dy] : {std::tuple<HN_NestKus*, const Drawn*, float, float>{&a, &row.strip, 0.0f, 0.0f},
                                    {&b, &row.cap, row.capX, row.capY}}) {
            std::vector<tagAPOINT> p = Points(d->outline, dx, dy);
            const std::vector<tagAPOINT> lines = Points(d->lines, dx, dy);
            p.insert(p.end(), lines.begin(), lines.end());
            k->outerCount = int32_t(d->outline.size());
            k->pointCount = int32_t(p.size());
            k->points = SvHeapAllocArray<tagAPOINT>(p.size() + 1);
            std::copy(p.begin(), p.end(), k->points);
        }
        // The square's box.
        const tagAPOINT* C = b.points;
        const float x0 = row.capX, y0 = row.capY;
        float x1 = x0, y1 = y0;
        for (int32_t j = 0; j < b.outerCount; ++j) {
            x1 = std::max(x1, C[j].x);
            y1 = std::max(y1, C[j].y);
        }
        ASSERT_EQ(row.result, CutOverlap(&a, &b));
        double outline = 0, lines = 0, inside = 0;
        for (int32_t i = 1; i < a.pointCount; ++i) {
            const tagAPOINT &p = a.points[i - 1], &q = a.points[i];
            // A knife-down move; the move to the first line after the outline is none.
            if (!q.atr.IsPen() || q.atr.IsDrill() || i == a.outerCount)
                continue;
            const double len = std::hypot(double(q.x) - p.x, double(q.y) - p.y);
            const int n = 100;
            for (int k = 0; k < n; ++k) {
                const double f = (k + 0.5) / n;
                const double mx = p.x + (double(q.x) - p.x) * f, my = p.y + (double(q.y) - p.y) * f;
                if (mx > x0 + 1 && mx < x1 - 1 && my > y0 + 1 && my < y1 - 1)
                    inside += len / n;
                else
                    (i < a.outerCount ? outline : lines) += len / n;
            }
        }
        EXPECT_LT(inside, 1.0) << "the knife inside the square";
        EXPECT_NEAR(row.outline, outline, 2.0) << "the strip's outline outside the square";
        EXPECT_NEAR(row.lines, lines, 2.0) << "the strip's lines outside the square";
    }
}

namespace {

// How an import draws a piece's outline: once, twice (the second pass with other vertices, from
// another point of the outline), or not closed by a repeated point.
enum class Form { Once, Twice, Open, TwiceOpen };

const char* FormName(Form f)
{
    return f == Form::Once ? "drawn once" : f == Form::Twice ? "drawn twice with other vertices"
                                          : f == Form::Open ? "not closed" : "drawn twice, the second pass not closed";
}

std::vector<Mark> Drawing(float w, float h, Form f, float x = 0, float y = 0)
{
    const bool closed = f == Form::Once || f == Form::Twice;
    Drawn d = Outline(w, h, 12, 0.5f, 1, closed);
    if (f == Form::Twice || f == Form::TwiceOpen) {
        if (f == Form::TwiceOpen) {
            d.outline.push_back(d.outline.front());
            d.outline.back().down = 1;
        }
        Drawn again = Outline(w, h, 5, 0.3f, 1, closed);
        again.outline.front().down = 1;
        d.outline.insert(d.outline.end(), again.outline.begin(), again.outline.end());
    }
    for (Mark& m : d.outline)
        m.x += x, m.y += y;
    return d.outline;
}

void Fill(HN_NestKus& k, const std::vector<Mark>& outline, const std::vector<Mark>& lines)
{
    std::vector<tagAPOINT> p = Points(outline);
    const std::vector<tagAPOINT> l = Points(lines);
    p.insert(p.end(), l.begin(), l.end());
    SvHeapFree(k.points);
    k.outerCount = int32_t(outline.size());
    k.pointCount = int32_t(p.size());
    k.points = SvHeapAllocArray<tagAPOINT>(p.size() + 1);
    std::copy(p.begin(), p.end(), k.points);
}

// A closed square of lines after the outline (a hole cut with the knife), and a line (pen 2).
std::vector<Mark> Hole(float x, float y, float a, uint16_t pen = 1)
{
    return {{x, y, 0, pen}, {x + a, y, 1, pen}, {x + a, y + a, 1, pen}, {x, y + a, 1, pen}, {x, y, 1, pen}};
}
std::vector<Mark> Line(float x0, float y0, float x1, float y1, uint16_t pen = 2)
{
    return {{x0, y0, 0, pen}, {x1, y1, 1, pen}};
}
std::vector<Mark> Drill(float x, float y)
{
    return {{x, y, 0, 1, true}, {x, y, 1, 1, true}};
}
std::vector<Mark> Join(std::initializer_list<std::vector<Mark>> parts)
{
    std::vector<Mark> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What the knife, the pen and the drill do with a piece, in thousandths of an inch of down moves
// inside a box (the piece laid on it, or beyond the piece's own square) and outside it.
struct Work
{
    double outline = 0, lines = 0;  // down along the outline and along the lines, outside the box
    double inside = 0;              // down inside the box, outline and lines
    int drillsOutside = 0, drillsInside = 0;
};

Work Measure(const HN_NestKus& a, float x0, float y0, float x1, float y1)
{
    Work w;
    auto in = [&](double x, double y) { return x > x0 + 1 && x < x1 - 1 && y > y0 + 1 && y < y1 - 1; };
    for (int32_t i = 1; i < a.pointCount; ++i) {
        const tagAPOINT &p = a.points[i - 1], &q = a.points[i];
        if (!q.atr.IsPen())
            continue;
        if (q.atr.IsDrill()) {
            (in(q.x, q.y) ? w.drillsInside : w.drillsOutside) += 1;
            continue;
        }
        // The move to the first line after the outline is none.
        if (i == a.outerCount)
            continue;
        const double len = std::hypot(double(q.x) - p.x, double(q.y) - p.y);
        const int n = 100;
        for (int k = 0; k < n; ++k) {
            const double f = (k + 0.5) / n;
            if (in(p.x + (double(q.x) - p.x) * f, p.y + (double(q.y) - p.y) * f))
                w.inside += len / n;
            else
                (i < a.outerCount ? w.outline : w.lines) += len / n;
        }
    }
    return w;
}

}  // namespace

// F9's clip keeps every inner line of a piece inside its outline, whatever the form the import
// gave the outline: a 1000 x 1000 square with a pen line, a line across its side, a hole and a
// drill. Nothing is left beyond the square; all of each line inside it is kept.
TEST(CutClipImported, EveryInnerLineInsideIsKeptWhateverTheOutlinesForm)
{
    const struct Lines {
        const char* what;
        std::vector<Mark> lines;
        double kept;  // of them inside the square
        int drills;
    } sets[] = {
        {"a pen line inside", Line(200, 500, 800, 500), 600, 0},
        {"a pen line across the side", Line(500, 200, 500, 1400), 800, 0},
        {"a hole and a drill", Join({Hole(300, 300, 400), Drill(150, 150)}), 1600, 1},
    };
    for (Form f : {Form::Once, Form::Twice, Form::Open, Form::TwiceOpen})
        for (const Lines& l : sets) {
            SCOPED_TRACE(std::string(FormName(f)) + ", " + l.what);
            HN_NestKus k;
            Fill(k, Drawing(1000, 1000, f), l.lines);
            ASSERT_LE(0, CutClipInnerLines(&k));
            const Work w = Measure(k, 0, 0, 1000, 1000);
            EXPECT_NEAR(l.kept, w.inside, 2.0) << "the lines inside the square";
            EXPECT_NEAR(0.0, w.lines, 2.0) << "the lines beyond the square";
            EXPECT_EQ(l.drills, w.drillsInside);
        }
}

// F9's steps on a piece laid first, in each form an import gives its outline, under a piece laid
// on it (once or drawn twice): the clip, then the overlap. Nothing of the piece under (knife,
// pen, drill) is down inside the piece laid on it; the rest of its outline is cut once and its
// lines outside are kept. A piece wholly under the other keeps nothing down and counts as lying
// wholly on it; one in the other's hole is cut as it stands.
TEST(CutOverlapImported, NothingOfThePieceUnderIsDownInsideTheOneLaidOnItWhateverTheirForms)
{
    // The strip of 5906 x 677 and the square of 2400 over its left end (x -1200..1200).
    const float cx = -1200, cy = -862, side = 2400;
    const double outsideOutline = 2 * (5906 + 677) - (677 + 2 * 1200);
    const struct Lines {
        const char* what;
        std::vector<Mark> lines;
        double outside;  // of them, outside the square
        int drillsOutside;
    } sets[] = {
        // A grain line from under the square to beyond it, a drill under it and one beyond.
        {"a line and drills", Join({Line(600, 338, 2500, 338), Drill(400, 300), Drill(3500, 300)}), 2500 - 1200, 1},
        // A hole cut with the knife across the square's side, a slot under the square.
        {"a hole across the side and a slot", Join({Hole(1000, 150, 400, 1), Line(300, 500, 900, 500, 1)}),
         400 + 2 * 200, 0},
    };
    for (Form under : {Form::Once, Form::Twice, Form::Open, Form::TwiceOpen})
        for (Form over : {Form::Once, Form::Twice})
            for (const Lines& l : sets) {
                SCOPED_TRACE(std::string("the strip ") + FormName(under) + ", the square " + FormName(over) + ", " +
                             l.what);
                HN_NestKus a, b;
                Fill(a, Drawing(5906, 677, under), l.lines);
                Fill(b, Drawing(side, side, over, cx, cy), {});
                ASSERT_LE(0, CutClipInnerLines(&a));
                ASSERT_EQ(1, CutOverlap(&a, &b));
                const Work w = Measure(a, cx, cy, cx + side, cy + side);
                EXPECT_LT(w.inside, 1.0) << "the knife or the pen inside the square";
                EXPECT_EQ(0, w.drillsInside) << "a drill down inside the square";
                EXPECT_EQ(l.drillsOutside, w.drillsOutside);
                EXPECT_NEAR(outsideOutline, w.outline, 2.0) << "the strip's outline outside the square, once";
                EXPECT_NEAR(l.outside, w.lines, 2.0) << "the strip's lines outside the square";
                EXPECT_FALSE(CutOutlineRemoved(a));
            }
    // A patch laid first wholly under the square, its edges apart from the square's: none of it
    // is cut, and it lies wholly on the other.
    for (Form under : {Form::Once, Form::Twice, Form::Open})
        for (Form over : {Form::Once, Form::Twice}) {
            SCOPED_TRACE(std::string("a patch ") + FormName(under) + " wholly under the square " + FormName(over));
            HN_NestKus a, b;
            Fill(a, Drawing(1000, 800, under, 400, 500), Join({Line(600, 900, 1200, 900), Drill(800, 700),
                                                               Hole(900, 600, 300, 1)}));
            Fill(b, Drawing(side, side, over), {});
            ASSERT_LE(0, CutClipInnerLines(&a));
            EXPECT_EQ(1, CutOverlap(&a, &b));
            const Work w = Measure(a, 0, 0, side, side);
            EXPECT_LT(w.inside, 1.0) << "the knife or the pen inside the square";
            EXPECT_EQ(0, w.drillsInside) << "a drill down inside the square";
            EXPECT_TRUE(CutOutlineRemoved(a)) << "the patch is not named as lying wholly on the square";
        }
    // The same patch in a hole of the square (its leather shows through it): cut as it stands,
    // its drill down, and not lying on the square.
    for (Form under : {Form::Once, Form::Twice, Form::Open})
        for (Form over : {Form::Once, Form::Twice}) {
            SCOPED_TRACE(std::string("a patch ") + FormName(under) + " in a hole of the square " + FormName(over));
            HN_NestKus a, b;
            Fill(a, Drawing(1000, 800, under, 400, 500), Join({Line(600, 900, 1200, 900), Drill(800, 700),
                                                               Hole(900, 600, 300, 1)}));
            Fill(b, Drawing(side, side, over), Hole(200, 300, 1400, 1));
            ASSERT_LE(0, CutClipInnerLines(&a));
            EXPECT_GE(1, CutOverlap(&a, &b));
            const Work w = Measure(a, 0, 0, side, side);
            EXPECT_LT(3600.0 - 100.0 + 600.0 + 1200.0, w.inside) << "the patch's outline and its lines";
            EXPECT_EQ(1, w.drillsInside) << "the patch's drill";
            EXPECT_FALSE(CutOutlineRemoved(a)) << "the patch is named as lying wholly on the square";
        }
}

TEST_P(CutAgainRoad, EveryCutOfTheImportedPairCutsItAsTheFirst)
{
    CutsOfTheImportedPair();
}

// By clicks: a patch laid, the square piece laid over all of it, F9. Before the cut the station
// names the patch as lying wholly on other pieces, and the cut holds no knife of it; in a hole
// of the square the patch shows, nothing is named and the patch is cut whole. The square is cut
// whole.
class CutAgainRoadCovered : public CutAgainRoad {};

TEST_P(CutAgainRoadCovered, APieceUnderTheOneLaidOnItIsCutOnlyWhereItShows)
{
    const bool inHole = std::string(GetParam().name) == "PatchInTheCapsHole";
    RoadArea run(parent, Pieces().at(GetParam().name));
    ASSERT_EQ(2u, run.records.size()) << "the cut file gave back no pair";
    std::vector<Sent> cuts;
    std::string told;
    d.deadline = GetTickCount() + 60000;
    LayThePair();
    F9();
    if (!inHole) {
        WaitStep(10000, [&told] {
            HWND box = svtest::FindThreadDialog("Overlapping");
            if (box)
                told = cutrig::BoxText(box);
            return box != nullptr;
        }, "no box naming the pieces that lie on others");
        Answer("Overlapping", 0, IDOK);
    }
    WaitDialog();
    Cut(cuts, false);
    ExitAnswering(IDC_CLEAR_KEEP);
    RunTheStation(run);
    ASSERT_EQ(1u, cuts.size());
    if (inHole) {
        EXPECT_NEAR(3000.0, cuts[0].stripEdge, 50.0) << "the patch's outline\n" << cuts[0].hpgl;
    } else {
        EXPECT_NE(std::string::npos, told.find("1 piece(s) lie wholly on other pieces")) << told;
        EXPECT_NE(std::string::npos, told.find("Strip")) << told;
        EXPECT_LT(cuts[0].stripInside, 5.0) << "the knife of the patch inside the square\n" << cuts[0].hpgl;
    }
    const float w = std::abs(second.right - second.left), h = std::abs(second.top - second.bottom);
    EXPECT_GT(cuts[0].capEdge, 2 * (w + h) - 100) << "the square is cut whole\n" << cuts[0].hpgl;
}

INSTANTIATE_TEST_SUITE_P(Rows, CutAgainRoadCovered,
                         ::testing::Values(PairRow{"PatchUnderTheCap", false, 12, false, false, false, {}},
                                           PairRow{"PatchInTheCapsHole", false, 12, false, false, false, {}}),
                         [](const ::testing::TestParamInfo<PairRow>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Rows, CutAgainRoad,
    ::testing::Values(
        PairRow{"CapDrawnTwice", false, 12, false, true, false, {Again::ReNest, Again::ReNest}},
        PairRow{"SlotUnderTheCap", false, 12, false, false, false, {Again::ReNest, Again::StartAgain}},
        // The road: the first cut on the plotter on a file, the cuts after Re-nest on the
        // cutter chosen in the "Device" box.
        PairRow{"CapDrawnTwiceFileThenRig", false, 12, false, true, false, {Again::ReNest, Again::ReNest}, 0x1000,
                cutrig::Unit, {}, {}, true},
        PairRow{"CapOverThePlanKept", false, 12, false, true, false, {Again::ReNest, Again::ReNest}},
        PairRow{"StripDrawnTwiceUnderTheCap", false, 12, false, false, false, {Again::ReNest}}),
    [](const ::testing::TestParamInfo<PairRow>& i) { return std::string(i.param.name); });
