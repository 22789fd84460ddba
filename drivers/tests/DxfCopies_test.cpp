// Outlines drawn twice, as pattern exports and hand-made drawings hold them, and what only looks
// like a copy: every form read flat and in a block, in the generic and in the AAMA mode.
#include "drivers/dxf/ImportDXF.h"
#include "drivers/tests/DxfTestUtil.h"
#include "common/geom/Plane.h"
#include "common/geom/SameChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using dxftest::Dxf;

const double kMm = 39.37;  // outline units per millimetre

struct Pt {
    double x, y;
};
typedef std::vector<Pt> Ring;  // a closed outline, its first point not repeated

// An outline as an export draws it: its ring, the runs it is drawn in (each a polyline on the
// outline's layer; the slit's two runs among them), and what lies inside it.
struct Fixture {
    const char* what;
    Ring ring;                        // the outline as the piece has it (its area and box)
    std::vector<std::vector<Pt>> runs;  // how layer 1 draws it, in order
    std::function<void(Dxf&)> inner;  // fold and grain lines, drills, inner contours
};

// A graded shoe-upper-like piece whose bottom edge has a 10 mm slit drawn out and back.
Fixture SlitPiece()
{
    Fixture f;
    f.what = "graded piece with a slit";
    f.ring = {{0, 0}, {60, 0}, {60, 10}, {60, 0}, {140, 0}, {180, 30}, {170, 90}, {120, 120}, {40, 110}, {5, 60}};
    f.runs = {{{0, 0}, {60, 0}}, {{60, 0}, {60, 10}}, {{60, 10}, {60, 0}},
              {{60, 0}, {140, 0}, {180, 30}, {170, 90}, {120, 120}, {40, 110}, {5, 60}, {0, 0}}};
    f.inner = [](Dxf& d) { d.Point("13", 90, 50); };
    return f;
}

// A half piece with its fold line along the straight edge, a grain line and drills.
Fixture FoldPiece()
{
    Fixture f;
    f.what = "fold, grain line and drills";
    f.ring = {{0, 0}, {80, -10}, {130, 20}, {120, 70}, {60, 95}, {0, 100}};
    f.runs = {{{0, 0}, {80, -10}, {130, 20}, {120, 70}, {60, 95}, {0, 100}, {0, 0}}};
    f.inner = [](Dxf& d) {
        d.Line("6", 0, 0, 0, 100);  // the fold, on the outline's edge
        d.Line("7", 30, 40, 90, 40);
        d.Point("13", 40, 20).Point("13", 40, 60);
    };
    return f;
}

// An outline drawn as four polylines, with an inner contour of its own.
Fixture ManyPolylines()
{
    Fixture f;
    f.what = "outline of four polylines";
    f.ring = {{0, 0}, {50, 0}, {100, 0}, {100, 40}, {100, 80}, {50, 80}, {0, 80}, {0, 40}};
    f.runs = {{{0, 0}, {50, 0}, {100, 0}}, {{100, 0}, {100, 40}, {100, 80}}, {{100, 80}, {50, 80}, {0, 80}},
              {{0, 80}, {0, 40}, {0, 0}}};
    f.inner = [](Dxf& d) { d.Polyline("8", {{{20, 20, 0}}, {{40, 20, 0}}, {{40, 30, 0}}, {{20, 30, 0}}}, true); };
    return f;
}

// The copy of a ring the forms draw: a closed ring of points.
Ring Resampled(const Ring& r)
{
    Ring out;
    for (size_t i = 0; i < r.size(); ++i) {
        const Pt a = r[i], b = r[(i + 1) % r.size()];
        out.push_back(a);
        out.push_back({a.x + (b.x - a.x) * 0.37, a.y + (b.y - a.y) * 0.37});
        out.push_back({a.x + (b.x - a.x) * 0.81, a.y + (b.y - a.y) * 0.81});
    }
    return out;
}
Ring FromAnother(const Ring& r)
{
    Ring out(r);
    std::rotate(out.begin(), out.begin() + long(out.size() / 2), out.end());
    return out;
}
Ring Reversed(const Ring& r)
{
    Ring out(r.rbegin(), r.rend());
    std::rotate(out.begin(), out.begin() + 1, out.end());
    return out;
}
Ring Shifted(const Ring& r, double d)
{
    Ring out(r);
    for (Pt& p : out)
        p.x += d, p.y += d;
    return out;
}

void ClosedPolyline(Dxf& d, const std::string& layer, const Ring& r)
{
    std::vector<std::array<double, 3>> v;
    for (const Pt& p : r)
        v.push_back({{p.x, p.y, 0}});
    d.Polyline(layer, v, true);
}
void ClosedLWPolyline(Dxf& d, const std::string& layer, const Ring& r)
{
    std::vector<std::array<double, 3>> v;
    for (const Pt& p : r)
        v.push_back({{p.x, p.y, 0}});
    d.LWPolyline(layer, v, true);
}
void Lines(Dxf& d, const std::string& layer, const Ring& r)
{
    for (size_t i = 0; i < r.size(); ++i)
        d.Line(layer, r[i].x, r[i].y, r[(i + 1) % r.size()].x, r[(i + 1) % r.size()].y);
}

struct Form {
    const char* what;
    std::function<void(Dxf&, const Ring&)> copy;  // null: drawn once
};

std::vector<Form> CopyForms()
{
    return {
        {"drawn once", nullptr},
        {"on layer 84, resampled", [](Dxf& d, const Ring& r) { ClosedPolyline(d, "84", Resampled(r)); }},
        {"same layer, resampled", [](Dxf& d, const Ring& r) { ClosedLWPolyline(d, "1", Resampled(r)); }},
        {"from another first point", [](Dxf& d, const Ring& r) { ClosedPolyline(d, "1", FromAnother(r)); }},
        {"reversed", [](Dxf& d, const Ring& r) { ClosedLWPolyline(d, "1", Reversed(r)); }},
        {"as lines", [](Dxf& d, const Ring& r) { Lines(d, "1", FromAnother(r)); }},
        {"shifted 0.001 mm", [](Dxf& d, const Ring& r) { ClosedPolyline(d, "1", Shifted(r, 0.001)); }},
    };
}

void Draw(Dxf& d, const Fixture& f, const Form& form)
{
    for (const auto& run : f.runs) {
        std::vector<std::array<double, 3>> v;
        for (const Pt& p : run)
            v.push_back({{p.x, p.y, 0}});
        d.Polyline("1", v, false);
    }
    if (form.copy)
        form.copy(d, f.ring);
    f.inner(d);
}

const std::vector<std::pair<std::string, int>> kLayers = {{"1", 7}, {"6", 7}, {"7", 7}, {"8", 7}, {"13", 7}, {"84", 7}};

std::string Flat(const std::string& name, const std::function<void(Dxf&)>& body)
{
    Dxf d;
    d.Layers(kLayers).BeginEntities();
    body(d);
    d.EndSection();
    return d.Save(name);
}

std::string InBlock(const std::string& name, const std::function<void(Dxf&)>& body)
{
    Dxf d;
    d.Layers(kLayers).BeginBlocks().Block("PIECE");
    body(d);
    d.EndBlock().EndSection();
    return d.Save(name);
}

struct Shape {
    double area = 0;
    double left = HUGE_VAL, bottom = HUGE_VAL, right = -HUGE_VAL, top = -HUGE_VAL;
};

Shape RingShape(const Ring& r)
{
    std::vector<tagAPOINT> p;
    for (const Pt& q : r)
        p.push_back(tagAPOINT(float(q.x * kMm), float(q.y * kMm), ATR()));
    Shape s;
    s.area = geom::Area(p.data(), p.size());
    for (const tagAPOINT& q : p) {
        s.left = std::min(s.left, double(q.x));
        s.right = std::max(s.right, double(q.x));
        s.bottom = std::min(s.bottom, double(q.y));
        s.top = std::max(s.top, double(q.y));
    }
    return s;
}

// The closed chains of a piece's points, each its shape.
std::vector<Shape> ClosedChains(CLS_IOKUS& k)
{
    std::vector<Shape> out;
    ImportDXF finder;
    unsigned start = 0, first = 0, last = 0;
    while (finder.FindBoundary(&k, start, first, last)) {
        start = last;
        Shape s;
        s.area = geom::Area(k.outline + first, last - first + 1);
        for (unsigned i = first; i <= last; ++i) {
            s.left = std::min(s.left, double(k.outline[i].x));
            s.right = std::max(s.right, double(k.outline[i].x));
            s.bottom = std::min(s.bottom, double(k.outline[i].y));
            s.top = std::max(s.top, double(k.outline[i].y));
        }
        if (s.area > 0)
            out.push_back(s);
    }
    return out;
}

// How many of the chains are the outline (its area within 1 %), and that the first of them has
// the outline's area (0.01 %) and box (0.01 mm).
void ExpectTheOutlineOnce(const std::vector<Shape>& chains, const Shape& want)
{
    std::vector<Shape> same;
    for (const Shape& s : chains)
        if (std::fabs(s.area - want.area) < 0.01 * want.area)
            same.push_back(s);
    ASSERT_EQ(1u, same.size()) << "closed chains of the outline's area";
    EXPECT_NEAR(want.area, same[0].area, 1e-4 * want.area);
    const double box = 0.01 * kMm;
    EXPECT_NEAR(want.left, same[0].left, box);
    EXPECT_NEAR(want.right, same[0].right, box);
    EXPECT_NEAR(want.bottom, same[0].bottom, box);
    EXPECT_NEAR(want.top, same[0].top, box);
}

struct Read {
    int apart = -1;  // flat: ReadSimpleDXFApart's count (0: the drawing is one piece)
    std::unique_ptr<CLS_IOKUS> piece;
    std::string refused;
};

Read ReadFlat(const std::string& file)
{
    Read r;
    struct Sink {
        static void Take(void* self, CLS_IOKUS* p, const double*) { static_cast<Sink*>(self)->n.emplace_back(p); }
        std::vector<std::unique_ptr<CLS_IOKUS>> n;
    } sink;
    unsigned out = 0;
    r.apart = ReadSimpleDXFApart(file.c_str(), float(kMm), 0, &Sink::Take, &sink, &out);
    r.piece.reset(new CLS_IOKUS);
    if (ReadSimpleDXF(file.c_str(), r.piece.get(), float(kMm), 0) != 1)
        r.refused = "nothing read";
    return r;
}

Read ReadBlock(const std::string& file, bool aama)
{
    Read r;
    ImportDXF imp;
    imp.SetUnit(kMm);
    if (aama)
        imp.SetFormatType(1);
    imp.Open(file.c_str());
    try {
        double origin[2] = {0, 0};
        r.piece.reset(imp.GetKus(0, 0, 0, origin));
        if (r.piece)
            MoveKus(r.piece.get(), tagAPOINT(float(origin[0]), float(origin[1]), ATR()));
    } catch (...) {
        r.refused = "refused";
    }
    if (!r.refused.empty())
        return r;
    if (!r.piece || r.piece->outlineBoundaryCount == 0)
        r.refused = "no boundary";
    return r;
}

// What the running test has recorded so far (its failures), to count the rows that failed.
int Failures() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

}  // namespace

// Every outline of the fixtures, drawn once or with a copy in each form, is one piece with the
// outline's area and box, whatever reads it.
TEST(DxfCopies, AnOutlineDrawnTwiceIsOnePiece)
{
    int failed = 0, rows = 0;
    for (const Fixture& f : {SlitPiece(), FoldPiece(), ManyPolylines()}) {
        const Shape want = RingShape(f.ring);
        for (const Form& form : CopyForms()) {
            const auto body = [&](Dxf& d) { Draw(d, f, form); };
            for (int where = 0; where < 3; ++where) {
                const char* how[] = {"flat", "block, generic", "block, AAMA"};
                SCOPED_TRACE(std::string(f.what) + " / " + form.what + " / " + how[where]);
                const int before = Failures();
                ++rows;
                if (where == 0) {
                    Read r = ReadFlat(Flat("copies.dxf", body));
                    EXPECT_EQ(0, r.apart) << "outlines apart";
                    ASSERT_EQ("", r.refused);
                    ExpectTheOutlineOnce(ClosedChains(*r.piece), want);
                } else {
                    Read r = ReadBlock(InBlock("copies.dxf", body), where == 2);
                    EXPECT_EQ("", r.refused);
                    if (r.refused.empty()) {
                        CLS_IOKUS& k = *r.piece;
                        // The boundary is the outline; no second pass of it among the inner lines.
                        std::vector<Shape> chains = ClosedChains(k);
                        ExpectTheOutlineOnce(chains, want);
                        CLS_IOKUS boundary;
                        boundary.outline = k.outline;
                        boundary.outlineCount = k.outlineBoundaryCount;
                        ExpectTheOutlineOnce(ClosedChains(boundary), want);
                        boundary.outline = nullptr;
                    }
                }
                if (Failures() > before)
                    ++failed;
            }
        }
    }
    std::printf("copy table: %d of %d rows failed\n", failed, rows);
}

namespace {

// A flat drawing's pieces as the reading apart gives them: the area of each one's boundary and
// of the closed chains inside it (its holes), in mm², largest piece first.
struct FlatPiece {
    double area;
    std::vector<double> holes;
};

std::vector<FlatPiece> PiecesApart(const std::string& file, int& apart,
                                   std::vector<std::pair<int, int>>* crossing = nullptr)
{
    struct Sink {
        static void Take(void* self, CLS_IOKUS* p, const double*) { static_cast<Sink*>(self)->n.emplace_back(p); }
        std::vector<std::unique_ptr<CLS_IOKUS>> n;
    } sink;
    unsigned out = 0;
    apart = ReadSimpleDXFApart(file.c_str(), float(kMm), 0, &Sink::Take, &sink, &out, crossing);
    std::vector<FlatPiece> pieces;
    for (auto& k : sink.n) {
        FlatPiece p;
        p.area = geom::Area(k->outline, k->outlineBoundaryCount) / (kMm * kMm);
        std::vector<Shape> chains = ClosedChains(*k);
        for (size_t c = 1; c < chains.size(); ++c)
            p.holes.push_back(std::round(chains[c].area / (kMm * kMm)));
        p.area = std::round(p.area);
        pieces.push_back(p);
    }
    std::sort(pieces.begin(), pieces.end(), [](const FlatPiece& a, const FlatPiece& b) { return a.area > b.area; });
    return pieces;
}

Ring Square(double x, double y, double w) { return {{x, y}, {x + w, y}, {x + w, y + w}, {x, y + w}}; }

}  // namespace

// What only looks like a copy stays as drawn, and closed outlines nest by depth: a piece, its
// holes, a piece of its own in a hole, and so on. Outlines whose edges cross are named by their
// pieces' numbers and nest with none; outlines that only touch are not crossing.
TEST(DxfCopies, WhatIsNoCopyStaysAndOutlinesNestByDepth)
{
    using Pairs = std::vector<std::pair<int, int>>;
    struct Case {
        const char* what;
        std::function<void(Dxf&)> body;
        int apart;                      // ReadSimpleDXFApart's count: 0 the drawing is one piece
        std::vector<FlatPiece> pieces;  // when apart
        Pairs crossing;                 // the pieces whose outlines cross
    } cases[] = {
        {"two pieces touching along an edge",
         [](Dxf& d) { ClosedPolyline(d, "1", Square(0, 0, 50)), ClosedPolyline(d, "1", Square(50, 0, 50)); }, 2,
         {{2500, {}}, {2500, {}}}, {}},
        {"a piece touching another's edge with its own, corners on it",
         [](Dxf& d) { ClosedPolyline(d, "1", Square(0, 0, 50)), Lines(d, "1", Square(50, 10, 30)); }, 2,
         {{2500, {}}, {900, {}}}, {}},
        {"two squares crossing each other",
         [](Dxf& d) { ClosedPolyline(d, "1", Square(0, 0, 50)), ClosedLWPolyline(d, "1", Square(25, 25, 50)); }, 2,
         {{2500, {}}, {2500, {}}}, {{1, 2}}},
        {"a square crossing a ring's hole: the ring, the hole and the square each a piece",
         [](Dxf& d) {
             ClosedPolyline(d, "1", Square(0, 0, 100)), ClosedPolyline(d, "1", Square(20, 20, 60));
             Lines(d, "1", Square(10, 10, 20));
         },
         3, {{10000, {}}, {3600, {}}, {400, {}}}, {{2, 3}}},
        {"a letter with its counter and one without",
         [](Dxf& d) {
             ClosedLWPolyline(d, "1", Square(0, 0, 60)), ClosedLWPolyline(d, "1", Square(20, 20, 20));
             Lines(d, "1", Square(100, 0, 60));
         },
         2, {{3600, {400}}, {3600, {}}}, {}},
        {"a ring with a piece in its hole",
         [](Dxf& d) {
             ClosedPolyline(d, "1", Square(0, 0, 100)), ClosedPolyline(d, "1", Square(20, 20, 60));
             ClosedPolyline(d, "1", Square(40, 40, 20));
         },
         2, {{10000, {3600}}, {400, {}}}, {}},
        {"three levels: a ring, a ring in its hole, a piece in that one's",
         [](Dxf& d) {
             Lines(d, "1", Square(0, 0, 100)), Lines(d, "1", Square(10, 10, 80));
             Lines(d, "1", Square(20, 20, 60)), Lines(d, "1", Square(30, 30, 40));
             ClosedPolyline(d, "1", Square(45, 45, 10));
         },
         3, {{10000, {6400}}, {3600, {1600}}, {100, {}}}, {}},
        {"the ring's outline again, shifted 0.001 mm, with a piece in the hole",
         [](Dxf& d) {
             ClosedPolyline(d, "1", Square(0, 0, 100)), ClosedPolyline(d, "1", Square(20, 20, 60));
             ClosedPolyline(d, "84", Shifted(Square(0, 0, 100), 0.001));
             ClosedPolyline(d, "1", Square(40, 40, 20));
         },
         2, {{10000, {3600}}, {400, {}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int apart = -1;
        Pairs crossing;
        const std::vector<FlatPiece> got = PiecesApart(Flat("nested.dxf", c.body), apart, &crossing);
        EXPECT_EQ(c.apart, apart);
        EXPECT_EQ(c.crossing, crossing);
        if (got.size() != c.pieces.size()) {
            ADD_FAILURE() << got.size() << " pieces";
            continue;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.pieces[i].area, got[i].area) << "piece " << i;
            EXPECT_EQ(c.pieces[i].holes, got[i].holes) << "piece " << i;
        }
    }
}

// A fold line along the outline's edge, drawn there and back, is the piece's own line in both
// modes, and the import still tells that it lies on the outline.
TEST(DxfCopies, AFoldLineAlongAnEdgeIsKept)
{
    const Fixture f = FoldPiece();
    const Form once{"once", nullptr};
    for (bool aama : {false, true}) {
        SCOPED_TRACE(aama ? "AAMA" : "generic");
        ImportDXF imp;
        imp.SetUnit(kMm);
        if (aama)
            imp.SetFormatType(1);
        const std::string file = InBlock("fold.dxf", [&](Dxf& d) {
            Draw(d, f, once);
            d.Line("6", 0, 100, 0, 0);  // the fold drawn again the other way: no copy either
        });
        imp.Open(file.c_str());
        std::unique_ptr<CLS_IOKUS> k(imp.GetKus(0, 0, 0));
        ASSERT_TRUE(k);
        EXPECT_TRUE(imp.GetFoldOnOutline());
        // The fold's two lines beyond the boundary, both on the left edge.
        int onEdge = 0;
        for (uint32_t i = k->outlineBoundaryCount; i + 1 < k->outlineCount; ++i)
            if (k->outline[i + 1].atr.IsPen() && k->outline[i].x == 0 && k->outline[i + 1].x == 0 &&
                std::fabs(k->outline[i].y - k->outline[i + 1].y) > 99 * kMm)
                ++onEdge;
        EXPECT_EQ(2, onEdge);
    }
}

namespace {

// Pen-down runs of points [from, n): how many, and how many of them end where they began.
void Runs(const CLS_IOKUS& k, uint32_t from, int& runs, int& closed)
{
    runs = closed = 0;
    for (uint32_t i = from; i + 1 < k.outlineCount;) {
        if (k.outline[i].atr.IsPen() || !k.outline[i + 1].atr.IsPen()) {
            ++i;
            continue;
        }
        uint32_t j = i + 1;
        while (j + 1 < k.outlineCount && k.outline[j + 1].atr.IsPen())
            ++j;
        ++runs;
        closed += std::hypot(k.outline[j].x - k.outline[i].x, k.outline[j].y - k.outline[i].y) < 1 ? 1 : 0;
        i = j + 1;
    }
}

Ring Polygon(double cx, double cy, double r, int n)
{
    Ring out;
    for (int i = 0; i < n; ++i)
        out.push_back({cx + r * std::cos(6.283185307179586 * i / n), cy + r * std::sin(6.283185307179586 * i / n)});
    return out;
}

}  // namespace

// A knife drawing of LINEs: every hole cut in one stroke (one plunge), whatever the order and the
// direction of its segments, in a flat drawing of pieces apart and in a block.
TEST(DxfCopies, AContourOfLinesIsOneRunInAnyOrderAndDirection)
{
    const auto body = [](Dxf& d) {
        Lines(d, "1", Square(0, 0, 100));
        Lines(d, "1", Polygon(25, 25, 5, 60));                       // in order
        Lines(d, "1", Reversed(Polygon(75, 25, 5, 60)));             // the other way
        Ring h = Polygon(50, 70, 8, 40);                             // shuffled, some reversed
        std::vector<std::array<double, 4>> segs;
        for (size_t i = 0; i < h.size(); ++i) {
            const Pt a = h[i], b = h[(i + 1) % h.size()];
            if (i % 3 == 0)
                segs.push_back({{b.x, b.y, a.x, a.y}});
            else
                segs.push_back({{a.x, a.y, b.x, b.y}});
        }
        for (size_t i = 0; i < segs.size(); ++i) {
            const auto& s = segs[(i * 17) % segs.size()];
            d.Line("1", s[0], s[1], s[2], s[3]);
        }
    };
    {
        // Beside a second piece, so that the drawing is read as pieces apart.
        SCOPED_TRACE("flat");
        struct Sink {
            static void Take(void* self, CLS_IOKUS* p, const double*) { static_cast<Sink*>(self)->n.emplace_back(p); }
            std::vector<std::unique_ptr<CLS_IOKUS>> n;
        } sink;
        const std::string file = Flat("knife.dxf", [&](Dxf& d) {
            body(d);
            Lines(d, "1", Square(200, 0, 50));
        });
        unsigned out = 0;
        ASSERT_EQ(2, ReadSimpleDXFApart(file.c_str(), float(kMm), 0, &Sink::Take, &sink, &out));
        int runs = 0, closed = 0;
        Runs(*sink.n[0], sink.n[0]->outlineBoundaryCount, runs, closed);
        EXPECT_EQ(3, runs);
        EXPECT_EQ(3, closed);
    }
    {
        SCOPED_TRACE("block");
        Read r = ReadBlock(InBlock("knife.dxf", body), false);
        ASSERT_EQ("", r.refused);
        int runs = 0, closed = 0;
        Runs(*r.piece, r.piece->outlineBoundaryCount, runs, closed);
        EXPECT_EQ(3, runs);
        EXPECT_EQ(3, closed);
        EXPECT_NEAR(100 * kMm, r.piece->boundaryBox.right - r.piece->boundaryBox.left, 0.01 * kMm);
    }
}
