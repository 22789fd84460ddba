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
                const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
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
                if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > before)
                    ++failed;
            }
        }
    }
    std::printf("copy table: %d of %d rows failed\n", failed, rows);
}
