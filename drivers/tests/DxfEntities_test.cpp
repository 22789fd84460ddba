/*
 * Feeds small hand-written DXF texts, and at the end three fixture drawings, to DXFReader and
 * checks what the entities keep of them. For the texts, Doc wraps the entity groups in an ENTITIES
 * section, writes a temporary file and parses it; the tests then fetch entities by their position
 * in the reader's list and compare fields, report counts and the parse result. Damaged input is
 * part of this: it should leave a report and a usable entity while Parse() still returns 1. The
 * circle and bulge tests need no file and call the geometry functions directly.
 */
#include "drivers/dxf/DxfEntities.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/tests/DxfTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using dxftest::Crlf;
using dxftest::Fixture;
using dxftest::Reports;
using dxftest::WriteTemp;

namespace {

// A reader over an ENTITIES section holding `body`, parsed.
struct Doc {
    // Members are built in this order and destroyed in reverse, so the reports are there before
    // the reader starts and outlive it.
    Reports reports;
    std::unique_ptr<DXFReader> r;
    int parse = 0;
    explicit Doc(const std::string& body, const std::string& before = "")
    {
        // `before` goes ahead of the ENTITIES section, which lets a test supply BLOCKS first.
        // `body` has to end with a line break, else the closing "  0" would run into its last
        // value.
        const std::string text = before + "  0\nSECTION\n  2\nENTITIES\n" + body + "  0\nENDSEC\n  0\nEOF\n";
        r.reset(new DXFReader(WriteTemp("ent.dxf", Crlf(text)).c_str()));
        parse = r->Parse();
    }
    template <class T>
    T* At(uint32_t i)
    {
        // Null for an index past the end as well as for another type, so a test asserts the
        // pointer before relying on it. The cast also accepts a derived type; tests that care
        // about the exact kind compare GetType() as well.
        if (!r->entities || i >= r->entities->GetCount())
            return nullptr;
        return dynamic_cast<T*>((*r->entities)[i]);
    }
};

}  // namespace

TEST(DxfEntities, LwPolylineSequence)
{
    // Points count as whole x, y pairs. In the fourth case a second x comes while the first still
    // waits for its y, and no point is kept; in the fifth a y without an x follows a whole point,
    // and that point stays.
    struct {
        const char* body;
        uint32_t points;
        size_t reports;
    } cases[] = {
        {"  0\nLWPOLYLINE\n 90\n2\n 70\n1\n 10\n1\n 20\n2\n 10\n3\n 20\n4\n", 2, 0},
        // No point may come before the count.
        {"  0\nLWPOLYLINE\n 10\n1\n 20\n2\n 90\n1\n", 0, 1},
        // Five points where four were announced: reported at the fifth x, four kept.
        {"  0\nLWPOLYLINE\n 90\n4\n 10\n0\n 20\n0\n 10\n1\n 20\n0\n 10\n1\n 20\n1\n 10\n0\n 20\n1\n"
         " 10\n5\n 20\n5\n",
         4, 1},
        {"  0\nLWPOLYLINE\n 90\n3\n 10\n0\n 10\n1\n 20\n0\n", 0, 1},
        {"  0\nLWPOLYLINE\n 90\n3\n 10\n0\n 20\n0\n 20\n1\n", 1, 1},
    };
    for (auto& c : cases) {
        Doc d(c.body);
        TEntLWPolyline* p = d.At<TEntLWPolyline>(0);
        ASSERT_TRUE(p) << c.body;
        EXPECT_EQ(c.points, p->GetNumVertices()) << c.body;
        EXPECT_EQ(c.reports, d.reports.size()) << c.body;
        // A wrong point sequence costs the polyline its later points and leaves a report, but does
        // not fail the file.
        EXPECT_EQ(1, d.parse) << c.body;
    }
}

TEST(DxfEntities, LwPolylineBulgesFollowTheirPoints)
{
    Doc d("  0\nLWPOLYLINE\n 90\n4\n 10\n0\n 20\n0\n 10\n1\n 20\n0\n 10\n1\n 20\n1\n 42\n-0.5\n"
          " 10\n0\n 20\n1\n 42\n1\n");
    TEntLWPolyline* p = d.At<TEntLWPolyline>(0);
    ASSERT_TRUE(p);
    // Group 42 belongs to the point read just before it: -0.5 comes after the third point and 1
    // after the fourth, so indexes 2 and 3 hold them. Index 4 is past the last point and has to
    // answer 0.
    const double want[] = {0, 0, -0.5, 1, 0};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(want[i], p->GetBulge(i)) << i;
}

TEST(DxfEntities, PolylineVertices)
{
    Doc d("  0\nPOLYLINE\n  8\nP\n 66\n1\n 10\n0\n 20\n0\n 70\n1\n"
          "  0\nVERTEX\n  8\nV\n 62\n4\n 10\n1\n 20\n2\n 42\n0.5\n"
          "  0\nVERTEX\n 10\n3\n"
          "  0\nSEQEND\n  8\nP\n"
          "  0\nPOLYLINE\n 10\n0\n  0\nVERTEX\n 10\n1\n  0\nLINE\n 10\n7\n");
    EXPECT_EQ(1, d.parse);
    // Two polylines and the line. The VERTEX items go into their polyline and SEQEND adds no
    // entity, so neither shifts the indexes used below.
    ASSERT_EQ(3u, d.r->entities->GetCount());
    TEntPolyline* p = d.At<TEntPolyline>(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(1, p->flags);
    ASSERT_EQ(2u, p->GetNumVertices());
    const TEntVertex& a = (*p)[0];
    const TEntVertex& b = (*p)[1];
    EXPECT_EQ(DXFW_VERTEX, a.GetType());
    EXPECT_EQ(0.5, a.bulge);
    EXPECT_EQ(0.0, b.bulge);  // a vertex without 42 has no bulge
    EXPECT_EQ(3.0, b.base.x);
    EXPECT_EQ(2.0, b.base.y);  // the rest carries over from the vertex before
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(4, b.color);
    EXPECT_STREQ("V", d.r->layers->GetName(a.layer));
    // A polyline broken by another entity keeps its vertex; the entity is still read.
    ASSERT_EQ(1u, d.reports.size());
    EXPECT_EQ(1u, d.At<TEntPolyline>(1)->GetNumVertices());
    EXPECT_EQ(7.0, d.At<TEntLine>(2)->base.x);
}

TEST(DxfEntities, TextsAttributesAndInserts)
{
    Doc d("  0\nTEXT\n 50\n89.6\n  1\nfirst\n  1\nsecond\n 40\n2.5\n"
          "  0\nTEXT\n 50\n30.4\n  0\nTEXT\n 50\n30.5\n  0\nTEXT\n 50\n-10.7\n"
          "  0\nATTRIB\n 50\n45\n  2\nTAG\n  1\nv\n"
          "  0\nATTDEF\n  2\nT\n  3\nPrompt?\n  1\ndef\n"
          "  0\nINSERT\n  2\nLATER\n 41\n2\n 50\n30\n"
          "  0\nLINE\n 10\n1\n 20\n2\n");
    EXPECT_EQ(1, d.parse);
    EXPECT_EQ(90.0, d.At<TEntText>(0)->rotation);
    // A repeated group 1 replaces the text before it.
    EXPECT_STREQ("second", d.At<TEntText>(0)->text);
    EXPECT_EQ(2.5, d.At<TEntText>(0)->height);
    EXPECT_EQ(30.0, d.At<TEntText>(1)->rotation);
    EXPECT_EQ(31.0, d.At<TEntText>(2)->rotation);
    // The four angles agree with adding 0.5 and dropping the fraction: 30.4 gives 30.9 and so 30,
    // 30.5 gives 31, and -10.7 gives -10.2 and so -10, not -11.
    EXPECT_EQ(-10.0, d.At<TEntText>(3)->rotation);
    TEntAttrib* at = d.At<TEntAttrib>(4);
    ASSERT_TRUE(at);
    EXPECT_EQ(DXFW_ATTRIB, at->GetType());
    // The file gives 45 in group 50, but unlike a TEXT an ATTRIB keeps rotation 0.
    EXPECT_EQ(0.0, at->rotation);
    EXPECT_STREQ("TAG", at->tag);
    TEntAttDef* ad = d.At<TEntAttDef>(5);
    ASSERT_TRUE(ad);
    EXPECT_EQ(DXFW_ATTDEF, ad->GetType());
    EXPECT_STREQ("Prompt?", ad->prompt);
    EXPECT_STREQ("def", ad->text);
    TEntInsert* in = d.At<TEntInsert>(6);
    ASSERT_TRUE(in);
    EXPECT_EQ(-1, in->block);  // no blocks in this document
    EXPECT_EQ(2.0, in->scaleX);
    // No group 42 was given, so the y scale stays at its default of 1 and does not follow the x
    // scale.
    EXPECT_EQ(1.0, in->scaleY);
    EXPECT_EQ(30.0, in->rotation);
    TEntLine* l = d.At<TEntLine>(7);
    // The line has no groups 11 and 21: its end is 0, 0, not a copy of its start.
    EXPECT_EQ(0.0, l->end.x);
    EXPECT_EQ(0.0, l->end.y);
}

TEST(DxfEntities, InsertFindsOnlyBlocksReadBeforeIt)
{
    Doc d("  0\nINSERT\n  2\nb\n  0\nINSERT\n  2\nA_LATER_ONE\n",
          "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nA\n  0\nENDBLK\n"
          "  0\nBLOCK\n  2\nB\n 10\n1\n 20\n2\n  0\nPOINT\n 10\n5\n  0\nENDBLK\n  0\nENDSEC\n");
    EXPECT_EQ(1, d.parse);
    // Blocks are numbered in the order read, A as 0 and B as 1, and "b" finds "B" because case is
    // ignored. A name not found gives -1.
    EXPECT_EQ(1, d.At<TEntInsert>(0)->block);
    EXPECT_EQ(-1, d.At<TEntInsert>(1)->block);
    const TBlock* b = (*d.r->blocks)[1];
    EXPECT_EQ(DXFW_BLOCK, b->GetType());
    // Group 10 ahead of the block's first entity is the block's own base point; the 5 that follows
    // belongs to the POINT.
    EXPECT_EQ(1.0, b->base.x);
    ASSERT_EQ(1u, b->GetCount());
    EXPECT_EQ(5.0, (*b)[0]->base.x);
}

TEST(DxfEntities, CircleSegments)
{
    // The count is the circumference times scale over step, cut to a whole number: 2 * pi * 100 =
    // 628.3 gives 628. Step 0 selects a default step. The result stays between 6 and
    // DXF_MAX_CURVE_SEGMENTS, and the limits must act before the conversion to int, since neither
    // NaN nor a value from a radius of 1e30 fits one.
    struct {
        double radius, scale;
        float step;
        int segments;
    } cases[] = {
        {1, 1, 0, 6}, {1, 1, 200000, 6}, {100, 1, 1, 628}, {100, 39.37, 0, 628},
        {-5, 1, 1, 6}, {1e30, 1, 1, DXF_MAX_CURVE_SEGMENTS}, {NAN, 1, 1, 6},
    };
    for (auto& c : cases) {
        TEntCircle circle;
        circle.radius = c.radius;
        EXPECT_EQ(c.segments, circle.GetSegments(c.scale, c.step)) << c.radius;
    }
    TEntCircle circle;
    circle.radius = 100;
    double deg = 0;
    // The step comes back twice, in full precision through `deg` and as the float result; it is
    // 360 / 628, about 0.573 degrees.
    const float f = circle.GetAngleStep(deg, 1, 1);
    EXPECT_NEAR(360.0 / 628, deg, 1e-6);
    EXPECT_FLOAT_EQ(float(deg), f);
    circle.base = DXFPOINT(1, 1);
    DXFPOINT p;
    // GetPoint fills the caller's point and returns a reference to that same object. At 90 degrees
    // the point lies one radius above the centre: 1 + 100 = 101.
    EXPECT_EQ(&p, &circle.GetPoint(90, p));
    EXPECT_NEAR(1.0, p.x, 1e-9);
    EXPECT_NEAR(101.0, p.y, 1e-9);
}

TEST(DxfEntities, BulgeCentre)
{
    // A bulge is the tangent of a quarter of the arc's angle. The centre lies (1 - b * b) / (4 *
    // b) chord lengths from the chord's middle, to the left of a to b for a positive bulge below
    // 1: for b = 0.5 and chord 2 that is 0.75 / 2 * 2 = 0.75, hence (1, 0.75). At bulge 1, a half
    // circle, it is the middle itself. Bulge 0 has no centre and answers the first point.
    struct {
        DXFPOINT a, b;
        double bulge;
        DXFPOINT centre;
    } cases[] = {
        {{0, 0}, {2, 0}, 0.5, {1, 0.75}},
        {{0, 0}, {2, 0}, -0.5, {1, -0.75}},
        {{0, 0}, {2, 0}, 1, {1, 0}},
        {{0, 0}, {2, 0}, 0, {0, 0}},
        {{3, 4}, {3, 4}, 0.5, {3, 4}},  // no chord: no division by zero
        {{0, 0}, {0, 2}, 0.5, {-0.75, 1}},
    };
    for (auto& c : cases) {
        const DXFPOINT p = TEntPolyline::GetBulgeCenter(c.a, c.b, c.bulge);
        EXPECT_NEAR(c.centre.x, p.x, 1e-7) << c.bulge;
        EXPECT_NEAR(c.centre.y, p.y, 1e-7) << c.bulge;
    }
}

TEST(DxfEntities, SplineData)
{
    Doc d("  0\nSPLINE\n 71\n3\n 40\n9\n 72\n8\n 40\n0\n 40\n0\n 40\n0\n 40\n0\n 40\n1\n 40\n1\n"
          " 40\n1\n 40\n1\n 40\n5\n 73\n4\n 10\n0\n 20\n0\n 41\n1\n 10\n1\n 20\n2\n 41\n2\n"
          " 10\n2\n 20\n2\n 10\n3\n 20\n0\n 10\n9\n 20\n9\n 74\n0\n 11\n1\n 21\n1\n"
          "  0\nSPLINE\n 72\n2000000000\n 73\n-1\n 71\n2000000000\n"
          "  0\nSPLINE\n 72\n4\n 40\n0\n 40\n0\n 40\n1\n 71\n1\n");
    TEntSpline* s = d.At<TEntSpline>(0);
    ASSERT_TRUE(s);
    // The knot 9 comes before its count and the knot 5 after the eighth, so neither is stored.
    EXPECT_EQ(8, s->knotsRead);
    EXPECT_EQ(4, s->controlRead);
    EXPECT_EQ(2.0, s->control[1].y);
    EXPECT_EQ(3.0, s->control[3].x);  // the fifth point was beyond the count
    // Group 10 fills the control points here and leaves the entity's base alone, though the last x
    // read was 9.
    EXPECT_EQ(0.0, s->base.x);
    ASSERT_TRUE(s->weights);
    EXPECT_EQ(2.0, s->weights[1]);
    // The file gives weights for the first two control points; the others default to 1.
    EXPECT_EQ(1.0, s->weights[3]);
    EXPECT_EQ(nullptr, s->fit);
    EXPECT_EQ(11, s->GetNumPoints());
    // Basis weights of a clamped cubic add up to 1 inside the knot range.
    std::vector<double> table(4 * 7, -1);
    // The table has a row for each degree from 0 to 3 and 7 columns, one for each interval between
    // the 8 knots. The last row starts at 3 * 7 = 21, and its first four entries belong to the
    // four control points. Filling with -1 beforehand makes an entry left unwritten show up in the
    // sum.
    for (double t : {0.0, 0.25, 0.5, 0.99}) {
        s->GetBasis(table.data(), t);
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += table[3 * 7 + i];
        EXPECT_NEAR(1.0, sum, 1e-6) << t;
    }
    // A count beyond reason allocates nothing and is reported; a damaged degree cannot run away.
    TEntSpline* big = d.At<TEntSpline>(1);
    ASSERT_TRUE(big);
    EXPECT_EQ(nullptr, big->knots);
    EXPECT_EQ(0, big->GetNumPoints());
    // This counts the whole document: the surplus knots and points of the first spline and the
    // missing knot of the third add no report.
    EXPECT_EQ(1u, d.reports.size());
    // Knots never given are 0, not whatever was in memory.
    TEntSpline* part = d.At<TEntSpline>(2);
    ASSERT_TRUE(part);
    EXPECT_EQ(0.0, part->knots[3]);
    EXPECT_EQ(0, part->GetNumPoints());  // no control points
    std::vector<double> t2(2 * 3, -1);
    part->GetBasis(t2.data(), 0.5);
    // The knots are 0, 0, 1, 0, so 0.5 falls between the second and third, and in the row of
    // degree 0 the entry of that interval, index 1, is 1.
    EXPECT_EQ(1.0, t2[1]);
}

// The ezdxf-made fixtures: what each entity kind keeps.
TEST(DxfEntities, FixtureGeometry)
{
    {
        Reports reports;
        DXFReader r(Fixture("bulges_r2000.dxf").c_str());
        ASSERT_EQ(1, r.Parse());
        const TEntLWPolyline* lw = dynamic_cast<const TEntLWPolyline*>((*r.entities)[0]);
        ASSERT_TRUE(lw);
        EXPECT_EQ(4u, lw->GetNumVertices());
        EXPECT_EQ(1, lw->flags & 1);
        EXPECT_EQ(1.0, lw->GetBulge(0));
        EXPECT_EQ(0.0, lw->GetBulge(1));
        EXPECT_EQ(-0.5, lw->GetBulge(2));
        // BYLAYER: no group 62 in the file, the colour comes from the layer table.
        EXPECT_EQ(0, lw->color);
        EXPECT_STREQ("CUT", r.layers->GetName(lw->layer));
        EXPECT_EQ(1, r.layers->data[lw->layer]->color);
        const TEntPolyline* p = dynamic_cast<const TEntPolyline*>((*r.entities)[1]);
        ASSERT_TRUE(p);
        EXPECT_EQ(3u, p->GetNumVertices());
        EXPECT_EQ(0.5, (*p)[0].bulge);
        EXPECT_EQ(20.0, (*p)[0].base.y);
        EXPECT_EQ(2, p->color);
        EXPECT_GE(r.FindLayer("NotInTable"), 0);
    }
    {
        Reports reports;
        DXFReader r(Fixture("blocks_r2000.dxf").c_str());
        ASSERT_EQ(1, r.Parse());
        const int piece = r.FindBlock("piece_1");
        // Must hold before the cast below: a negative answer would turn into a huge unsigned
        // index.
        ASSERT_GE(piece, 0);
        const TBlock* b = (*r.blocks)[uint32_t(piece)];
        EXPECT_EQ(1.0, b->base.x);
        EXPECT_EQ(2.0, b->base.y);
        std::vector<int> kinds;
        for (uint32_t i = 0; i < b->GetCount(); ++i)
            kinds.push_back((*b)[i]->GetType());
        // The block keeps its entities in file order; the indexes 2, 4 and 6 below rest on it.
        EXPECT_EQ((std::vector<int>{DXFW_LWPOLYLINE, DXFW_CIRCLE, DXFW_ARC, DXFW_POINT, DXFW_TEXT,
                                    DXFW_ATTDEF, DXFW_ELLIPSE}),
                  kinds);
        const TEntArc* arc = dynamic_cast<const TEntArc*>((*b)[2]);
        EXPECT_EQ(30.0, arc->startAngle);
        EXPECT_EQ(150.0, arc->endAngle);
        EXPECT_EQ(90.0, dynamic_cast<const TEntText*>((*b)[4])->rotation);
        const TEntEllipse* el = dynamic_cast<const TEntEllipse*>((*b)[6]);
        EXPECT_EQ(4.0, el->axis.x);
        EXPECT_EQ(0.5, el->ratio);
        const TEntInsert* in = dynamic_cast<const TEntInsert*>((*r.entities)[0]);
        ASSERT_TRUE(in);
        EXPECT_EQ(piece, in->block);
        EXPECT_EQ(2.0, in->scaleX);
        EXPECT_EQ(0.5, in->scaleY);
        EXPECT_EQ(30.0, in->rotation);
        // The attribute of an INSERT is an entity of its own in the list, right after it.
        const TEntAttrib* at = dynamic_cast<const TEntAttrib*>((*r.entities)[1]);
        ASSERT_TRUE(at);
        EXPECT_STREQ("42", at->text);
    }
    {
        Reports reports;
        DXFReader r(Fixture("polyline_r12.dxf").c_str());
        ASSERT_EQ(1, r.Parse());
        const TEntPolyline* p = dynamic_cast<const TEntPolyline*>((*r.entities)[0]);
        ASSERT_TRUE(p);
        EXPECT_EQ(4u, p->GetNumVertices());
        EXPECT_EQ(-1.0, (*p)[1].bulge);
        // The vertex before has bulge -1, so this also shows that a bulge does not carry over in a
        // file of this kind.
        EXPECT_EQ(0.0, (*p)[2].bulge);
        // Index 1 directly follows the polyline, as its four vertices take no places in the list.
        const TEntInsert* in = dynamic_cast<const TEntInsert*>((*r.entities)[1]);
        ASSERT_TRUE(in);
        EXPECT_EQ(r.FindBlock("P12"), in->block);
        EXPECT_EQ(90.0, in->rotation);
    }
}
