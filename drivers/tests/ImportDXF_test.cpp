/*
 * Writes small DXF drawings to disk, reads them back through ImportDXF or ReadSimpleDXF, and
 * checks the outline points, boundary, names, pens and reports that come out. In the block tests
 * the path runs from a Dxf builder through Save to a file path, then into ImportDXF and out of
 * GetKus as a Piece. The format type, name markers and drill layers are set before Open, while the
 * unit and the boundary flags may change between two GetKus calls on an open drawing. With no unit
 * set, one drawing unit comes out as 1000 outline units, which is where most expected numbers come
 * from.
 */
#include "drivers/dxf/DxfReader.h"
#include "drivers/tests/DxfTestUtil.h"
#include "drivers/dxf/ImportDXF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dxftest::Dxf;

// Owns one imported piece and shortens access to its outline. The first B() points are the
// boundary and those from B() up to n() are what lies inside. The accessors follow k without a
// check, so test k first.
struct Piece {
    std::unique_ptr<CLS_IOKUS> k;
    // The index is not checked against n(); callers have to stay below it.
    const tagAPOINT& operator[](uint32_t i) const { return k->outline[i]; }
    uint32_t n() const { return k->outlineCount; }
    uint32_t B() const { return k->outlineBoundaryCount; }
};

// Takes over the raw pointer from GetKus, so each call yields a piece of its own that is freed
// with the Piece. A null result is kept as a null k, and an exception from GetKus passes straight
// through to the test.
Piece Get(ImportDXF& imp, unsigned index, float chord = 0, int colourAsPen = 0)
{
    return Piece{std::unique_ptr<CLS_IOKUS>(imp.GetKus(index, chord, colourAsPen))};
}

// Wraps the entities that body adds in a single block named PIECE and hands back the path the
// importer opens. The block name matters, because a piece without a naming text takes it as its
// name. Block index 0 is the one to ask for.
std::string OneBlock(const std::string& name, const std::function<void(Dxf&)>& body,
                     const std::vector<std::pair<std::string, int>>& layers = {{"0", 7}})
{
    Dxf d;
    d.Layers(layers).BeginBlocks().Block("PIECE");
    body(d);
    d.EndBlock().EndSection();
    return d.Save(name);
}

}  // namespace

TEST(ImportDXF, NewObjectAndSetters)
{
    ImportDXF imp;
    EXPECT_EQ(0u, imp.NumKusu());
    EXPECT_EQ(0, imp.GetNumLayers());
    EXPECT_STREQ("", imp.GetEnumLayers());
    // Without an opened drawing GetKus answers null; once a drawing is open, an index past its
    // blocks throws instead, as FailuresArriveAsStateExceptions shows.
    EXPECT_EQ(nullptr, imp.GetKus(0, 0, 0));
    // The buffer starts out non-empty, so the check below proves that it is cleared even when null
    // is returned.
    char buf[8] = "x";
    EXPECT_EQ(nullptr, imp.AAMAGetUnitString("UNITS:", buf, sizeof buf));
    EXPECT_STREQ("", buf);

    // The return value is the number of drill layers held so far. Repeating layer 13 still uses a
    // new slot each time, so 32 calls fill the table and the 33rd gets 0.
    for (int i = 1; i <= 32; ++i)
        ASSERT_EQ(i, imp.AddDrillLayer(13));
    EXPECT_EQ(0, imp.AddDrillLayer(13));
    // A second object is needed because the first has no free slot. The refused 40 takes no slot,
    // so -2 is counted as the first entry.
    ImportDXF other;
    EXPECT_EQ(0, other.AddDrillLayer(40));
    EXPECT_EQ(1, other.AddDrillLayer(-2));

    EXPECT_EQ(0, imp.AddLayerAssignement(nullptr, 3));
    char name[] = "boundary";
    EXPECT_EQ(0, imp.AddLayerAssignement(name, -1));
    EXPECT_EQ(1, imp.AddLayerAssignement(name, 7));
    char layerB[] = "B", layerBnd[] = "BND", empty[] = "", whole[] = "BOUNDARY";
    // The lookup ignores case and accepts a shortened name: B finds the entry made for boundary.
    // BND is not the beginning of that name and finds nothing, and an empty name must not match
    // every entry.
    EXPECT_EQ(7, imp.CheckLayerAssignement(whole));
    EXPECT_EQ(7, imp.CheckLayerAssignement(layerB));
    EXPECT_EQ(-1, imp.CheckLayerAssignement(layerBnd));
    EXPECT_EQ(-1, imp.CheckLayerAssignement(empty));
}

TEST(ImportDXF, FormatTypeKeepsAMarkerSetBefore)
{
    // Seen through the names of an AAMA piece.
    const std::string f = OneBlock("aama_markers.dxf", [](Dxf& d) {
        d.Polyline("1", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 0}}, {{0, 5, 0}}}, true);
        d.Text("1", "PIECE NAME:FRONT").Text("1", "MY:BACK").Text("1", "size:42");
    });
    // Selecting the AAMA format fills in its own name marker only where none was set. Without the
    // early call PIECE NAME: applies and gives FRONT; with it my: survives SetFormatType and gives
    // BACK. The size marker is untouched in both runs.
    for (bool early : {false, true}) {
        ImportDXF imp;
        if (early)
            imp.SetPieceNameString("my:");
        imp.SetFormatType(1);
        imp.Open(f.c_str());
        Piece p = Get(imp, 0);
        ASSERT_TRUE(p.k);
        EXPECT_STREQ(early ? "BACK" : "FRONT", p.k->name1);
        EXPECT_STREQ("42", p.k->name2);
    }
}

TEST(ImportDXF, BoundaryChains)
{
    // B is the expected number of boundary points. A square is four separate lines of two points,
    // so a closed chain counts 8, and 0 means that no chain closed. The box is in outline units:
    // the tie case starts at x = 3, hence 3000 to 4000.
    struct Case {
        const char* what;
        std::function<void(Dxf&)> body;
        uint32_t B;
        float left, bottom, right, top;
    } cases[] = {
        {"head to tail", [](Dxf& d) { d.Square("0", 0, 0, 1); }, 8, 0, 0, 1000, 1000},
        {"one line reversed", [](Dxf& d) { d.Square("0", 0, 0, 1, true); }, 0, 0, 0, 0, 0},
        {"larger wins wherever it is", [](Dxf& d) { d.Square("0", 5, 5, 0.1).Square("0", 0, 0, 1); }, 8, 0, 0,
         1000, 1000},
        {"ties go to the earlier", [](Dxf& d) { d.Square("0", 3, 0, 1).Square("0", 0, 0, 1); }, 8, 3000, 0, 4000,
         1000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = OneBlock("chains.dxf", c.body);
        ImportDXF imp(f.c_str());
        ASSERT_EQ(1u, imp.NumKusu());
        Piece p = Get(imp, 0);
        ASSERT_TRUE(p.k);
        EXPECT_EQ(c.B, p.B());
        // With no boundary there is no box to compare, so the zeros in that row are only fillers.
        if (c.B) {
            EXPECT_FLOAT_EQ(c.left, p.k->boundaryBox.left);
            EXPECT_FLOAT_EQ(c.bottom, p.k->boundaryBox.bottom);
            EXPECT_FLOAT_EQ(c.right, p.k->boundaryBox.right);
            EXPECT_FLOAT_EQ(c.top, p.k->boundaryBox.top);
        }
    }
}

TEST(ImportDXF, BoundaryFlagsChooseTheLayer)
{
    // The layer names carry their pens: the square of side 2 is on pen 3 and the one of side 1,
    // starting at x = 5, is on pen 1. Size and flags therefore point to different squares.
    const std::string f = OneBlock("flags.dxf", [](Dxf& d) { d.Square("3", 0, 0, 2).Square("1", 5, 0, 1); },
                                   {{"0", 7}, {"1", 7}, {"3", 7}});
    ImportDXF imp;
    // The array index is the pen number, so this allows pen 1 and refuses pen 0. Pen 3 lies past
    // the two entries passed in.
    bool flags[] = {false, true};
    imp.SetBoundaryLayer(flags, 2);
    imp.Open(f.c_str());
    Piece all = Get(imp, 0);
    EXPECT_FLOAT_EQ(2000, all.k->boundaryBox.right);  // the larger square, flags not in use
    // The drawing is not opened again: GetKus applies the flags in force at the time of the call.
    imp.SetUseBoundaryLayer(1);
    Piece onPen1 = Get(imp, 0);
    EXPECT_EQ(8u, onPen1.B());
    EXPECT_FLOAT_EQ(5000, onPen1.k->boundaryBox.left);
    // A new array replaces the earlier choice. With every pen refused the piece still arrives, but
    // without a boundary.
    bool none[] = {false, false, false, false};
    imp.SetBoundaryLayer(none, 4);
    EXPECT_EQ(0u, Get(imp, 0).B());
    imp.SetBoundaryLayer(nullptr, 32);  // back to the defaults: pen 1 only
    EXPECT_FLOAT_EQ(5000, Get(imp, 0).k->boundaryBox.left);
}

TEST(ImportDXF, PenRules)
{
    const std::string f = OneBlock(
        "pens.dxf",
        [](Dxf& d) {
            // Six lines apart (a line drawn twice is taken once).
            d.Line("CUT12A", 0, 0, 1, 0).Line("PLAIN", 0, 1, 1, 1).Line("MAPPED7", 0, 2, 1, 2);
            // Here the fifth number is the entity's colour: 3 is its own, 256 means the colour of
            // the layer, and 0 must not displace the number in the layer name.
            d.Line("PLAIN", 0, 3, 1, 3, 3).Line("RED", 0, 4, 1, 4, 256).Line("CUT12A", 0, 5, 1, 5, 0);
        },
        {{"0", 7}, {"CUT12A", 7}, {"X", 7}, {"Y", 7}, {"Z", 7}, {"PLAIN", 7}, {"MAPPED7", 7}, {"RED", 1}});
    ImportDXF imp;
    char mapped[] = "mapped7";
    imp.AddLayerAssignement(mapped, 20);
    imp.Open(f.c_str());
    // An assignment beats the digits in a name (MAPPED7 gives 20, not 7), and digits beat both
    // colour and position (CUT12A gives 12). A name without digits falls back to its place in the
    // layer table, counted from 0: PLAIN is 5 and RED is 7. The fillers X, Y and Z push PLAIN to
    // that place.
    const int byLayer[] = {12, 5, 20, 5, 7, 12};
    // Only two lines change when colour serves as pen: the PLAIN line with colour 3 of its own,
    // and the RED line, which takes colour 1 from its layer. The first PLAIN line has no colour
    // given and keeps 5.
    const int byColour[] = {12, 5, 20, 3, 1, 12};
    for (int colourAsPen : {0, 1}) {
        Piece p = Get(imp, 0, 0, colourAsPen);
        // Six lines of two points each, so line i begins at point 2 * i.
        ASSERT_EQ(12u, p.n());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ((colourAsPen ? byColour : byLayer)[i], p[2 * i].atr.GetTypPenAll()) << i << " " << colourAsPen;
    }
}

TEST(ImportDXF, CurvesChainAndCount)
{
    // An arc drawn against the outline turns itself; the chain is then closed.
    const std::string f = OneBlock("arc.dxf", [](Dxf& d) {
        // The three lines run up, across and down to (1, 0), leaving the chain open at the bottom.
        d.Line("0", -1, 0, -1, 1).Line("0", -1, 1, 1, 1).Line("0", 1, 1, 1, 0);
        // Drawn from 180 to 0 degrees, the arc starts at (-1, 0) and passes through (0, -1), so it
        // can continue the chain only when taken backwards.
        d.Arc("0", 0, 0, 1, 180, 0);  // its end (1, 0) is where the lines stopped
        d.Circle("0", 5, 5, 1);
    });
    ImportDXF imp(f.c_str());
    Piece p = Get(imp, 0);
    ASSERT_TRUE(p.k);
    // The lines give 6 points, and an arc reduced to its two ends would make 8; more than that
    // means its curve is in the boundary.
    EXPECT_GT(p.B(), 8u);
    EXPECT_FLOAT_EQ(-1000, p.k->boundaryBox.left);
    // The sampled points need not hit the lowest point of the arc exactly, hence the tolerance.
    EXPECT_NEAR(-1000, p.k->boundaryBox.bottom, 1);
    // The circle: 159 segments at unit 1000 and chord 0, its first point twice more (down, up).
    uint32_t arcPts = 0;
    // Counting starts behind the boundary, whose arc points would otherwise be candidates too. The
    // circle spans x from 4000 to 6000, within 1100 of its centre.
    for (uint32_t i = p.B(); i < p.n(); ++i)
        arcPts += p[i].atr.IsArc() && std::fabs(p[i].x - 5000) < 1100 ? 1 : 0;
    EXPECT_EQ(159u + 2u, arcPts);
    EXPECT_FALSE(p[p.n() - 1].atr.IsPen());
}

TEST(ImportDXF, LightWeightPolylinesKeepBulgesAndClose)
{
    const std::string f = OneBlock("lw.dxf", [](Dxf& d) {
        d.LWPolyline("0", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 0}}, {{0, 5, 0}}}, true);
        // A half circle of radius 1 around (20, 0) over the top.
        d.LWPolyline("0", {{{21, 0, 1}}, {{19, 0, 0}}}, false);
    });
    ImportDXF imp(f.c_str());
    Piece p = Get(imp, 0);
    ASSERT_TRUE(p.k);
    // Four vertices and the first one repeated to close the outline, unlike the 8 points of a
    // square made of lines.
    EXPECT_EQ(5u, p.B());
    EXPECT_TRUE(p[0].atr.IsTurn());
    EXPECT_TRUE(p[4].atr.IsTurn());
    EXPECT_FLOAT_EQ(0, p[4].x);
    double top = 0;
    for (uint32_t i = p.B(); i < p.n(); ++i) {
        // Every point, the two ends included, must lie on the circle; a straight chord in place of
        // the bulge would give two points only and fail the count below.
        EXPECT_NEAR(1000, std::hypot(p[i].x - 20000, p[i].y), 1) << i;
        top = std::max(top, double(p[i].y));
    }
    EXPECT_GT(p.n() - p.B(), 20u);
    EXPECT_NEAR(1000, top, 5);
    EXPECT_TRUE(p[p.n() - 1].atr.IsTurn());
}

TEST(ImportDXF, SplineSamplesItsWholeRange)
{
    // Cubic Bezier on a normalised knot vector, weighted in the middle, and no origin points.
    const std::string f = OneBlock("spline.dxf", [](Dxf& d) {
        // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots. The counts stated here have to
        // agree with the values added in the two loops below.
        d.P(0, "SPLINE").P(8, "0").P(70, "8").P(71, "3").P(72, "8").P(73, "4");
        for (double k : {0, 0, 0, 0, 1, 1, 1, 1})
            d.P(40, k);
        for (auto& c : std::vector<std::array<double, 2>>{{{10, 10}}, {{11, 12}}, {{13, 12}}, {{14, 10}}})
            d.P(10, c[0]).P(20, c[1]);
        // Adds two points at the end of the outline. The checks below step over them: the last
        // curve point is at n() - 3, and the loop stops before the line, which starts at x = 0.
        d.Line("0", 0, 0, 1, 0);
    });
    ImportDXF imp(f.c_str());
    Piece p = Get(imp, 0);
    ASSERT_TRUE(p.k);
    ASSERT_GT(p.n(), 30u);
    EXPECT_FLOAT_EQ(10000, p[0].x);
    EXPECT_FALSE(p[0].atr.IsPen());
    const tagAPOINT& end = p[p.n() - 3];
    EXPECT_NEAR(14000, end.x, 0.5);
    EXPECT_NEAR(10000, end.y, 0.5);
    // The control points begin at x = 10, so a sample outside the knot range, or an unset one at
    // the origin, would fall well below 9999.
    for (uint32_t i = 0; i + 2 < p.n(); ++i)
        EXPECT_GE(p[i].x, 9999) << i;
}

TEST(ImportDXF, TextsNameThePiece)
{
    // The marker is matched at the start of the text without regard to case, and blanks after it
    // are dropped. A bare marker gives an empty name. With NAME a text that lacks the marker is
    // taken whole, while with PIECE: it is passed over and the block name stays.
    struct Case {
        const char* marker;
        const char* text;
        const char* name;
    } cases[] = {
        {"PIECE:", "PIECE: A12", "A12"}, {"PIECE:", "piece:x", "x"}, {"PIECE:", "PIECE:", ""},
        {"NAME", "NAMEVAMP", "VAMP"},     {"NAME", "TOE CAP", "TOE CAP"}, {"PIECE:", "OTHER", "PIECE"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string f = OneBlock("text.dxf", [&](Dxf& d) { d.Square("0", 0, 0, 1).Text("0", c.text, 1, 2, 3.7); });
        ImportDXF imp;
        imp.SetPieceNameString(c.marker);
        imp.Open(f.c_str());
        Piece p = Get(imp, 0);
        ASSERT_TRUE(p.k);
        ASSERT_TRUE(p.k->name1);
        EXPECT_STREQ(c.name, p.k->name1);
        // A text that names the piece is still kept, in full and with its marker, among the
        // piece's texts.
        ASSERT_EQ(1u, p.k->textCount);
        EXPECT_STREQ(c.text, p.k->texts[0].GetText());
        EXPECT_EQ(24, p.k->texts[0].GetSize());
        EXPECT_FLOAT_EQ(1000, p.k->texts[0].GetPosTxt_X());
    }
}

TEST(ImportDXF, InsertScalesCentresMovesAndTurns)
{
    Dxf d;
    d.Layers({{"0", 7}}).BeginBlocks();
    d.Block("ONE").Square("0", 0, 0, 1).EndBlock();
    d.Block("TWO").Square("0", 0, 0, 1).Line("0", 0, 0, 1, 0).EndBlock().EndSection();
    // Only TWO is inserted; ONE has no insert and must keep the coordinates of its block.
    d.BeginEntities().Insert("TWO", 10, 0, 2, 2, 90).EndSection();
    const std::string f = d.Save("insert.dxf");
    ImportDXF imp(f.c_str());
    ASSERT_EQ(2u, imp.NumKusu());
    Piece one = Get(imp, 0);
    EXPECT_FLOAT_EQ(0, one.k->boundaryBox.left);
    // In numbers: the unit square becomes 2 wide and covers x 9 to 11 and y -1 to 1 around (10,
    // 0). A quarter turn takes (x, y) to (-y, x), which leaves x -1 to 1 and y 9 to 11.
    Piece two = Get(imp, 1);
    // Doubled, centred on (10, 0), then turned a quarter about the drawing origin.
    EXPECT_NEAR(-1000, two.k->boundaryBox.left, 0.5);
    EXPECT_NEAR(1000, two.k->boundaryBox.right, 0.5);
    EXPECT_NEAR(9000, two.k->boundaryBox.bottom, 0.5);
    EXPECT_NEAR(11000, two.k->boundaryBox.top, 0.5);
    EXPECT_STREQ("TWO", two.k->name1);
}

TEST(ImportDXF, UnitsScaleTheMillimetreDrawing)
{
    const std::string f = OneBlock("mm.dxf", [](Dxf& d) {
        d.LWPolyline("0", {{{0, 0, 0}}, {{250, 0, 0}}, {{250, 100, 0}}, {{0, 100, 0}}}, true);
    });
    ImportDXF imp(f.c_str());
    // The unit is the factor from drawing to outline units and takes effect although the file is
    // already open. The width becomes 250 * 39.37 = 9842.5, and dividing by the factor brings back
    // the millimetres.
    imp.SetUnit(39.37);
    Piece p = Get(imp, 0);
    EXPECT_NEAR(250.0, (p.k->boundaryBox.right - p.k->boundaryBox.left) / 39.37, 1e-3);
    EXPECT_NEAR(100.0, (p.k->boundaryBox.top - p.k->boundaryBox.bottom) / 39.37, 1e-3);
}

TEST(ImportDXF, FailuresArriveAsStateExceptions)
{
    dxftest::Reports quiet;
    const std::string f = OneBlock("short.dxf", [](Dxf& d) { d.Line("0", 0, 0, 1, 0); });
    ImportDXF imp(f.c_str());
    // A block holding a single line is too little for a piece. This is reported by a throw, not by
    // a null result.
    EXPECT_THROW(imp.GetKus(0, 0, 0), TEState::TEFormat);
    // The object stays usable, and an index past the blocks is a format failure, not a crash.
    EXPECT_THROW(imp.GetKus(7, 0, 0), TEState::TEFormat);
    // A file that cannot be opened does not make the constructor throw; the object is simply left
    // without pieces.
    ImportDXF missing("C:\\no\\such\\file.dxf");
    EXPECT_EQ(0u, missing.NumKusu());
}

TEST(ImportDXF, DrillsFromPointsAndDrillCircles)
{
    const std::string f = OneBlock(
        "drills.dxf",
        [](Dxf& d) {
            // Two points on one layer at the same spot count once, but the point on D5 is kept
            // beside them. That makes two drills here, and the circle on drill layer 5 adds a
            // third, taken at its centre instead of as a curve.
            d.Square("0", 0, 0, 1).Point("0", 0.5, 0.5).Point("0", 0.5, 0.5).Point("D5", 0.5, 0.5);
            d.Circle("D5", 0.2, 0.2, 0.05);
        },
        {{"0", 7}, {"D5", 7}});
    ImportDXF imp;
    imp.AddDrillLayer(5);
    imp.Open(f.c_str());
    Piece p = Get(imp, 0);
    ASSERT_EQ(8u + 6u, p.n());  // one pair per layer at that spot, one for the drill circle
    for (uint32_t i = 8; i < p.n(); ++i)
        EXPECT_TRUE(p[i].atr.IsDrill());
    // Each drill takes two outline points, so the third starts at 8 + 4 = 12; its x is 0.2 * 1000.
    EXPECT_FLOAT_EQ(200, p[12].x);
}

TEST(ImportDXF, LayersAreListed)
{
    const std::string f = OneBlock("layers.dxf", [](Dxf& d) { d.Square("0", 0, 0, 1); }, {{"CUT", 7}, {"PEN2", 7}});
    ImportDXF imp(f.c_str());
    // The square sits on layer 0, which the table lacks, so that layer is added behind the two
    // listed ones. The separator also follows the last name.
    EXPECT_EQ(3, imp.GetNumLayers());
    EXPECT_STREQ("CUT, PEN2, 0, ", imp.GetEnumLayers());
}

TEST(ImportDXFAama, LayerRules)
{
    Dxf d;
    d.Layers({{"1", 7}, {"8", 7}}).BeginBlocks().Block("P");
    d.Polyline("1", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 0}}, {{0, 5, 0}}}, true);
    d.Line("11", 1, 1, 2, 1).Line("7", 1, 2, 2, 2).Line("2", 0, 0, 3, 3).Line("12", 0, 0, 3, 3);
    d.Polyline("8", {{{3, 3, 0}}, {{4, 3, 0}}, {{4, 4, 0}}}, true);
    // In AAMA drawings the layer of a point tells its meaning. The one on layer 4 marks the corner
    // (10, 0) as a notch, the one on 2 marks (10, 5) as a turn, 13 is a drill, and 3 leaves no
    // trace.
    d.Point("4", 10, 0).Point("2", 10, 5).Point("13", 5, 2).Point("3", 0, 0);
    d.Text("1", "PIECE NAME:FRONT").Text("15", "SIZE:9").EndBlock();
    // Q ends away from its start and is not flagged closed, so it has no outline. R is not flagged
    // either but repeats its first point, which is enough.
    d.Block("Q").Polyline("1", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 0}}}, false).EndBlock();
    d.Block("R").Polyline("1", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 0}}, {{0, 0, 0}}}, false).EndBlock();
    d.EndSection().BeginEntities().Text("1", "UNITS:mm").Text("1", "STYLE NAME:OXFORD").EndSection();
    const std::string f = d.Save("aama.dxf");

    ImportDXF imp;
    imp.SetFormatType(1);
    imp.Open(f.c_str());
    // The 15 prepared layers, the table's two, and layer 15 met on a text.
    EXPECT_EQ(15 + 2 + 1, imp.GetNumLayers());
    EXPECT_EQ(3u, imp.NumKusu());
    char buf[100];
    EXPECT_STREQ("mm", imp.AAMAGetUnitString("UNITS:", buf, sizeof buf));
    // This marker is matched with its case. When a drawing is open and the marker is missing, the
    // result is an empty string, not null.
    EXPECT_STREQ("", imp.AAMAGetUnitString("units:", buf, sizeof buf));

    Piece p = Get(imp, 0);
    ASSERT_TRUE(p.k);
    EXPECT_EQ(5u, p.B());
    // 5 boundary, 2 + 2 lines, 4 points of the closed layer-8 polyline, 2 drill points.
    ASSERT_EQ(5u + 4u + 4u + 2u, p.n());
    EXPECT_EQ(1, p[5].atr.GetTypPenAll());
    EXPECT_EQ(2, p[7].atr.GetTypPenAll());
    EXPECT_EQ(2, p[9].atr.GetTypPenAll());
    EXPECT_TRUE(p[1].atr.IsNotch());
    EXPECT_TRUE(p[2].atr.IsTurn());
    EXPECT_FALSE(p[0].atr.IsNotch() || p[0].atr.IsTurn());
    EXPECT_TRUE(p[13].atr.IsDrill() && p[14].atr.IsDrill());
    EXPECT_STREQ("FRONT", p.k->name1);
    // The size text is on layer 15, not layer 1, so it does not count and the name stays null. The
    // style name comes from the entities section and applies to the piece all the same.
    EXPECT_EQ(nullptr, p.k->name2);
    EXPECT_STREQ("OXFORD", p.k->name4);
    EXPECT_FLOAT_EQ(10000, p.k->boundaryBox.right);

    EXPECT_THROW(imp.GetKus(1, 0, 0), TEState::TEFormat);  // open
    // A triangle that closes on itself in four points is an outline.
    Piece triangle = Get(imp, 2);
    ASSERT_TRUE(triangle.k);
    EXPECT_EQ(4u, triangle.B());
}

TEST(ImportDXFAama, NamesBeginAfterTheBlanksThatFollowTheMarker)
{
    struct Case {
        const char* name;  // the layer-1 texts of the block
        const char* size;
        const char* wantName;
        const char* wantSize;
    } cases[] = {
        {"PIECE NAME: TOE", "SIZE: 42", "TOE", "42"},
        {"PIECE NAME:TOE", "SIZE:42", "TOE", "42"},
        {"PIECE NAME:   TOE", "SIZE:\t 7.5", "TOE", "7.5"},
        {"piece name: TOE CAP", "size: 42 W", "TOE CAP", "42 W"},  // blanks inside the value stay
        {"PIECE NAME: TOE ", "SIZE: 42 ", "TOE ", "42 "},           // so do blanks after it
        {"PIECE NAME: ", "SIZE:  ", "", ""},                        // blanks only: an empty name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dxf d;
        d.Layers({{"0", 7}}).BeginBlocks().Block("P");
        d.Polyline("1", {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 0}}, {{0, 5, 0}}}, true);
        d.Text("1", c.name).Text("1", c.size).EndBlock().EndSection();
        d.BeginEntities().Text("1", "STYLE NAME:OXFORD").EndSection();
        const std::string f = d.Save("aama_names.dxf");
        ImportDXF imp;
        imp.SetFormatType(1);
        imp.Open(f.c_str());
        Piece p = Get(imp, 0);
        ASSERT_TRUE(p.k);
        // A marker followed by blanks only must give an empty string, not null: null is what a
        // missing text leaves.
        ASSERT_TRUE(p.k->name1);
        ASSERT_TRUE(p.k->name2);
        EXPECT_STREQ(c.wantName, p.k->name1);
        EXPECT_STREQ(c.wantSize, p.k->name2);
        EXPECT_STREQ("OXFORD", p.k->name4);
    }
}

TEST(ReadSimpleDXF, EntitiesOfTheDrawing)
{
    Dxf d;
    d.Layers({{"0", 7}, {"X", 7}, {"Y", 7}, {"PEN7", 7}}).BeginEntities();
    // These entities fill the outline in drawing order with 2, 2, 2 and 160 points, so the checks
    // below can address them by fixed index.
    d.Line("0", 0, 0, 1, 0).Point("PEN7", 2, 2).Line("PEN7", 0, 0, 0, 1).Circle("0", 5, 5, 1);
    std::vector<std::array<double, 3>> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back({{double(i) / 100, double(i % 2), 0}});
    d.Polyline("0", many, false).EndSection();
    const std::string f = d.Save("simple.dxf");
    CLS_IOKUS k;
    ASSERT_EQ(1, ReadSimpleDXF(f.c_str(), &k, 1000, 0));
    // The simple reading picks no boundary, whatever the entities form.
    EXPECT_EQ(0u, k.outlineBoundaryCount);
    // The circle counts its 159 segments plus the starting point, one fewer than in the block
    // import, which adds a pen-up point.
    EXPECT_EQ(6u + 160u + 10000u, k.outlineCount);
    EXPECT_EQ(1, k.outline[0].atr.GetTypPenAll());
    EXPECT_EQ(3, k.outline[2].atr.GetTypPenAll());  // a point takes the layer index
    EXPECT_EQ(7, k.outline[4].atr.GetTypPenAll());  // a line the layer's number
    EXPECT_TRUE(k.outline[6 + 159].atr.IsPen());    // no closing pen-up point on the circle
    EXPECT_FLOAT_EQ(99990, k.outline[k.outlineCount - 1].x);

    // The chord is a plain float value.
    CLS_IOKUS coarse;
    // A coarser chord leaves 12 segments and the starting point; the lines, the point and the
    // polyline keep their counts.
    ASSERT_EQ(1, ReadSimpleDXF(f.c_str(), &coarse, 1000, 500.0f));
    EXPECT_EQ(6u + 13u + 10000u, coarse.outlineCount);

    const std::string eof = dxftest::WriteTemp("eof.dxf", "0\nEOF\n");
    CLS_IOKUS none;
    // A drawing without entities returns 0, as does a null path, and leaves the target empty.
    EXPECT_EQ(0, ReadSimpleDXF(eof.c_str(), &none, 1000, 0));
    EXPECT_EQ(0u, none.outlineCount);
    EXPECT_EQ(0, ReadSimpleDXF(nullptr, &none, 1000, 0));
}

// ---- Entities in planes of their own --------------------------------------------------------

namespace {

const double kMm = 39.37;  // outline units per millimetre

// Outline points of each fixture read by the simple reading and by the block import, in
// millimetres, for the ezdxf check of the build (planes_check.py): "file key x y" a line.
class PlanePoints {
public:
    PlanePoints() : f_(std::fopen((std::string(SV_TEST_BINARY_DIR) + "/dxf_planes.txt").c_str(), "w")) {}
    ~PlanePoints()
    {
        if (f_)
            std::fclose(f_);
    }
    // Writes one line for each outline point. With byPen the pen of each point serves as the key
    // and the key argument is ignored. The assertion ends only this method, not the test that
    // called it.
    void Write(const char* file, const std::string& key, const CLS_IOKUS& k, bool byPen)
    {
        ASSERT_NE(nullptr, f_);
        for (uint32_t i = 0; i < k.outlineCount; ++i) {
            const std::string name = byPen ? std::to_string(k.outline[i].atr.GetTypPenAll()) : key;
            std::fprintf(f_, "%s %s %.6f %.6f\n", file, name.c_str(), k.outline[i].x / kMm, k.outline[i].y / kMm);
        }
    }

private:
    // Owned here and null if the file could not be opened; the output is complete once the
    // destructor has closed it.
    FILE* f_;
};

}  // namespace

TEST(DxfPlanes, EntitiesAndInsertsInTheirOwnPlanes)
{
    PlanePoints out;
    // Simple reading: every entity is alone on a numbered layer, so its pen names it.
    CLS_IOKUS k;
    ASSERT_EQ(1, ReadSimpleDXF(dxftest::Fixture("extrusion_r2000.dxf").c_str(), &k, float(kMm), 0));
    out.Write("extrusion_r2000.dxf", "", k, true);
    // The mirrored arc of pen 1: centre (10, 5) of its plane is (-10, 5) in the drawing, and
    // it runs clockwise there, from 160 degrees down to 45.
    ASSERT_GT(k.outlineCount, 0u);
    const tagAPOINT& first = k.outline[0];
    EXPECT_EQ(1, first.atr.GetTypPenAll());
    // The angle is divided by the degrees in a radian. With radius 4 the arc starts near (-13.76,
    // 6.37); starting from the other end, at 45 degrees, would fail here.
    EXPECT_NEAR(-10 + 4 * std::cos(160 / 57.29577951308), first.x / kMm, 1e-3);
    EXPECT_NEAR(5 + 4 * std::sin(160 / 57.29577951308), first.y / kMm, 1e-3);

    // Block import with inserts in the mirrored and in a tilted plane.
    ImportDXF imp(dxftest::Fixture("insert_planes_r2000.dxf").c_str());
    imp.SetUnit(kMm);
    for (const char* name : {"MIRROR", "TILT"}) {
        SCOPED_TRACE(name);
        // The block's position is also the index GetKus expects. It is negative for an unknown
        // name, so it has to be checked before the cast to unsigned.
        const int b = imp.GetDocument()->FindBlock(name);
        ASSERT_GE(b, 0);
        Piece p = Get(imp, unsigned(b));
        ASSERT_TRUE(p.k);
        EXPECT_EQ(5u, p.B()) << "the rectangle is the boundary";
        out.Write("insert_planes_r2000.dxf", name, *p.k, false);
    }
}

TEST(DxfPlanes, MirroredArcsCloseTheBoundary)
{
    // Lines and two half-circles drawn in the mirrored plane: in the drawing they join up.
    ImportDXF imp(dxftest::Fixture("arc_slot_r2000.dxf").c_str());
    imp.SetUnit(kMm);
    const int b = imp.GetDocument()->FindBlock("SLOT");
    ASSERT_GE(b, 0);
    Piece p = Get(imp, unsigned(b));
    ASSERT_TRUE(p.k);
    ASSERT_GT(p.B(), 8u) << "the arc-bounded slot is the boundary";
    // From x = -5 (the arc at x = 0 bulges out) to 40 (the other one bulges in), centred on
    // the insertion point by the placement.
    const FRECT& r = p.k->boundaryBox;
    // Only the extents are compared, because the placement has moved the slot away from its block
    // coordinates.
    EXPECT_NEAR(45.0, (r.right - r.left) / kMm, 1e-3);
    EXPECT_NEAR(10.0, (r.top - r.bottom) / kMm, 1e-3);
    // The two points left over are the ends of the cross line; any arc or line missing from the
    // chain would raise that number.
    EXPECT_EQ(p.B(), p.n() - 2) << "only the cross line is left inside";
}

TEST(DxfHostileNumbers, OutOfRangeEntitiesAreDroppedAndReported)
{
    // Each drawing holds a good square and one entity whose numbers are finite in the file but
    // not once the unit factor or the insert's scale is applied.
    struct Case {
        const char* what;
        std::function<void(Dxf&)> bad;
        bool insert;  // the bad number is the insert's scale, on a block of 10 km
    };
    // The outline stores floats, which end near 3.4e38. 1e39 is already past that, and 1e300 is
    // far beyond it. For the insert it takes the product: 1e7 * 39.37 * 1e30 is about 3.9e38,
    // whereas a block of side 10 would still fit.
    const Case cases[] = {
        {"a 1e300 coordinate", [](Dxf& d) { d.Line("0", 1e300, 0, 1, 1); }, false},
        {"a 1e39 radius", [](Dxf& d) { d.Circle("0", 0, 0, 1e39); }, false},
        {"a 1e300 polyline vertex", [](Dxf& d) { d.LWPolyline("0", {{{0, 0, 0}}, {{1e300, 0, 0}}, {{1, 1, 0}}}, true); }, false},
        {"a 1e39 arc", [](Dxf& d) { d.Arc("0", 1e39, 0, 1, 0, 90); }, false},
        {"an insert scale of 1e30", [](Dxf&) {}, true},
    };
    // The same drawing without the bad entity, for comparison.
    auto drawing = [](const std::function<void(Dxf&)>& bad, bool big, bool insert, const char* name) {
        // The bad entity goes into the block, for the import, and again into the entities section,
        // for the simple reading. The short line in that section is always good, so the simple
        // reading has something to return.
        Dxf d;
        d.Layers({{"0", 7}}).BeginBlocks().Block("PIECE").Square("0", 0, 0, big ? 1e7 : 10);
        bad(d);
        d.EndBlock().EndSection().BeginEntities();
        if (insert)
            d.Insert("PIECE", 5, 5, 1e30, 1e30, 0);
        d.Line("0", 0, 0, 1, 1);
        if (insert)
            d.Square("0", 0, 0, 1e300);
        else
            bad(d);
        d.EndSection();
        return d.Save(name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clean drawing keeps the same square size but has no insert, so equal counts mean
        // that the bad insert was dropped while its block was kept.
        const std::string cleanFile = drawing([](Dxf&) {}, c.insert, false, "clean.dxf");
        ImportDXF cleanImp(cleanFile.c_str());
        cleanImp.SetUnit(kMm);
        Piece clean = Get(cleanImp, 0);
        ASSERT_TRUE(clean.k);
        const std::string f = drawing(c.bad, c.insert, c.insert, "hostile.dxf");
        // Created after the clean piece has been read, so it counts only what the second drawing
        // causes.
        dxftest::Reports reports;
        ImportDXF imp(f.c_str());
        imp.SetUnit(kMm);
        Piece p = Get(imp, 0);
        ASSERT_TRUE(p.k);
        // Exactly one report is expected, although the bad entity is in the file twice. The text
        // is read only if there is one.
        EXPECT_EQ(1u, reports.size()) << (reports.size() ? reports.texts[0] : "");
        EXPECT_EQ(clean.B(), p.B()) << "the square stays the boundary";
        EXPECT_EQ(clean.n(), p.n());
        for (uint32_t i = 0; i < p.n(); ++i)
            ASSERT_TRUE(std::isfinite(p[i].x) && std::isfinite(p[i].y)) << i;
        // The simple reading drops the entities of the drawing alike.
        CLS_IOKUS simple;
        // Reports go on adding up in the same object, so the simple reading is measured from here.
        // It may add several, as the oversized square consists of more than one line.
        const size_t before = reports.size();
        ASSERT_EQ(1, ReadSimpleDXF(f.c_str(), &simple, float(kMm), 0));
        EXPECT_LE(before + 1, reports.size());
        for (uint32_t i = 0; i < simple.outlineCount; ++i)
            ASSERT_TRUE(std::isfinite(simple.outline[i].x) && std::isfinite(simple.outline[i].y)) << i;
    }
}
