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
};

const std::map<std::string, RoadPieces>& Pieces()
{
    static const std::map<std::string, RoadPieces> rows = {
        {"CapDrawnTwice", {Strip(false), Outline(2400, 2400, 12, 0.5f, 2)}},
        {"SlotUnderTheCap", {Strip(true), Outline(2400, 2400, 12, 0.25f)}},
        {"CapDrawnTwiceFileThenRig", {Strip(true), Outline(2400, 2400, 12, 0.5f, 2)}},
        // One square piece planned: Re-nest asks to keep it beyond the plan, and it is kept.
        {"CapOverThePlanKept", {Strip(true), Outline(2400, 2400, 12, 0.5f, 2), 1}},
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

struct RoadArea : stationtest::ShownArea {
    RoadArea(HWND parent, const RoadPieces& p)
        : ShownArea(parent,
                    FromCutFile({Record("Strip", p.strip, 5906, 677), Record("Cap", p.cap, 2400, 2400, p.capOrdered)}))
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

TEST_P(CutAgainRoad, EveryCutOfTheImportedPairCutsItAsTheFirst)
{
    CutsOfTheImportedPair();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CutAgainRoad,
    ::testing::Values(
        PairRow{"CapDrawnTwice", false, 12, false, true, false, {Again::ReNest, Again::ReNest}},
        PairRow{"SlotUnderTheCap", false, 12, false, false, false, {Again::ReNest, Again::StartAgain}},
        // The road: the first cut on the plotter on a file, the cuts after Re-nest on the
        // cutter chosen in the "Device" box.
        PairRow{"CapDrawnTwiceFileThenRig", false, 12, false, true, false, {Again::ReNest, Again::ReNest}, 0x1000,
                cutrig::Unit, {}, {}, true},
        PairRow{"CapOverThePlanKept", false, 12, false, true, false, {Again::ReNest, Again::ReNest}}),
    [](const ::testing::TestParamInfo<PairRow>& i) { return std::string(i.param.name); });
