#include "runtime/CLS_LK.h"
#include "runtime/tests/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

using outline::Poly;
using outline::Pt;

namespace {

// Points named by letters: 'a' at x = 1, 'b' at x = 2 ...; 'q' .. 't' are the inserted ones.
std::vector<tagAPOINT> Named(const std::string& names)
{
    std::vector<tagAPOINT> v;
    for (char c : names)
        v.push_back(Pt(float(c - 'a' + 1), 0));
    return v;
}

std::string Names(const CLS_LK& line)
{
    std::string s;
    for (int i = 0; i < line.count; ++i)
        s += char('a' + int(line.points[i].x) - 1);
    return s;
}

void Fill(CLS_LK& line, const std::vector<tagAPOINT>& pts)
{
    ASSERT_EQ(0, line.AppendPoints(const_cast<tagAPOINT*>(pts.data()), int(pts.size())));
}

}  // namespace

TEST(CLS_LK, InsertAppendAndDeleteKeepOrderAndBounds)
{
    struct {
        const char* start;
        const char* op;
        int i, n;  // index (or first), count (or last for "delete-range")
        int result;
        const char* after;
    } cases[] = {
        {"abcd", "before", 2, 2, 2, "abqrcd"},
        {"abcd", "before", 0, 1, 0, "qabcd"},
        {"abcd", "after", 3, 1, 4, "abcdq"},  // after the last point appends
        {"abcd", "after", 1, 1, 1, "abqcd"},
        {"abcd", "after", 0, 3, 0, "aqrsbcd"},
        {"abcd", "before", 4, 1, -1, "abcd"},  // no point 4
        {"abcd", "after", -1, 1, -1, "abcd"},
        {"abcd", "append", 0, 2, 4, "abcdqr"},
        {"abcd", "delete", -1, 0, 1, "abc"},  // -1: the last point
        {"abcd", "delete", 0, 0, 1, "bcd"},
        {"abcd", "delete", 4, 0, -1, "abcd"},
        {"a", "delete", 0, 0, 0, ""},
        {"abcde", "delete-range", 1, -1, 1, "a"},
        {"abcde", "delete-range", 0, -1, 0, ""},
        {"abcde", "delete-range", 1, 2, 1, "ade"},
        {"abcde", "delete-range", 3, 1, -1, "abcde"},
    };
    std::vector<tagAPOINT> q = Named("qrst");
    for (auto& c : cases) {
        CLS_LK line;
        Fill(line, Named(c.start));
        const std::string op = c.op;
        int r = -99;
        if (op == "before")
            r = line.InsertPointsBefore(c.i, q.data(), c.n);
        else if (op == "after")
            r = line.InsertPointsAfter(c.i, q.data(), c.n);
        else if (op == "append")
            r = line.AppendPoints(q.data(), c.n);
        else if (op == "delete")
            r = line.DeletePoint(c.i);
        else
            r = line.DeletePoints(c.i, c.n);
        SCOPED_TRACE(std::string(c.start) + " " + op + " " + std::to_string(c.i));
        EXPECT_EQ(c.result, r);
        EXPECT_EQ(c.after, Names(line));
        // The box follows every change, deletions included.
        CLS_LK fresh;
        if (line.count > 0) {
            fresh.AppendPoints(line.points, line.count);
            EXPECT_TRUE(fresh.rect == line.rect);
        } else {
            EXPECT_TRUE(line.rect == FRECT(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    CLS_LK empty;
    EXPECT_EQ(-1, empty.DeletePoint(-1));
    EXPECT_EQ(-1, empty.InsertPointsBefore(0, q.data(), 1));
    EXPECT_EQ(0, empty.AppendPoints(q.data(), 1));
}

TEST(CLS_LK, GrowsByAddedPlusTenWhenFull)
{
    CLS_LK line;
    Fill(line, Named("abcd"));
    EXPECT_EQ(14, line.capacity);  // an empty line takes n + 10
    std::vector<tagAPOINT> many = Named("qrstqrstqr");
    EXPECT_EQ(2, line.InsertPointsBefore(2, many.data(), 9));  // 13 < 14: no growth
    EXPECT_EQ(14, line.capacity);
    EXPECT_EQ(13, line.AppendPoints(many.data(), 1));  // 13 + 1 >= 14: grows by 1 + 10
    EXPECT_EQ(25, line.capacity);
    EXPECT_EQ("abqrstqrstqcdq", Names(line));

    // Points taken from the line's own array while it grows are copied first.
    CLS_LK self;
    Fill(self, Named("abcdefghijkl"));
    while (self.count + 3 < self.capacity)
        self.AppendPoints(self.points, 1);
    const std::string before = Names(self);
    EXPECT_EQ(1, self.InsertPointsBefore(1, self.points + self.count - 3, 3));
    EXPECT_EQ(before.substr(0, 1) + before.substr(before.size() - 3) + before.substr(1), Names(self));
}

TEST(CLS_LK, CopiesAreDeepAndEqualityComparesPoints)
{
    CLS_LK a;
    Fill(a, Poly({{0, 0}, {10, 0}, {10, 10}}));
    a.type = CLS_LK::LINE_INNER;
    a.param = 5;
    CLS_LK b(a);
    EXPECT_NE(a.points, b.points);
    EXPECT_TRUE(a == b);
    b.points[1].atr.SetPenAll(8);
    EXPECT_TRUE(a != b);
    EXPECT_EQ(1, a.points[1].atr.GetTypPenAll());
    b = a;
    EXPECT_TRUE(a == b);
    b.param = 6;  // the line parameter counts only for the kinds 2 and 3
    EXPECT_TRUE(a == b);
    a.type = b.type = CLS_LK::LINE_PARAM2;
    EXPECT_TRUE(a != b);
    b = a;
    b = b;
    EXPECT_TRUE(a == b);
    CLS_LK none;
    none.count = a.count;
    none.rect = a.rect;
    none.type = a.type;
    none.param = a.param;
    none.pen = a.pen;
    EXPECT_TRUE(none != a);
}

TEST(CLS_LK, ChangeDirectReversesAndMovesNearPenUpMarks)
{
    // a pen-up move from c to the point beside it, 1 unit away
    std::vector<tagAPOINT> pts = {Pt(0, 0, false), Pt(10, 0), Pt(20, 0), Pt(21, 0, false), Pt(30, 0), Pt(40, 0)};
    CLS_LK line;
    Fill(line, pts);
    line.direct = 0;
    ASSERT_EQ(1, line.ChangeDirect());
    EXPECT_EQ(1, line.direct);
    const float xs[] = {40, 30, 21, 20, 10, 0};
    const int pens[] = {0, 1, 1, 0, 1, 1};  // first up, last down; the mark moved from 21 to 20
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(xs[i], line.points[i].x) << i;
        EXPECT_EQ(pens[i], line.points[i].atr.IsPen()) << i;
    }
    EXPECT_EQ(6, line.count);
    EXPECT_EQ(1, line.ChangeDirect());
    EXPECT_EQ(0, line.direct);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pts[i].x, line.points[i].x);
    CLS_LK empty;
    EXPECT_EQ(0, empty.ChangeDirect());
}

TEST(CLS_LK, NearestPointAndSegmentIndexes)
{
    CLS_LK line;
    Fill(line, Poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}}));
    struct {
        float x, y;
        int point, vector;
    } cases[] = {{-3, 1, 0, -1}, {1, 1, 0, -1}, {29, 4, 3, 2}, {55, 0, 5, 5}, {45, 0, 4, 3}};
    for (auto& c : cases) {
        tagAPOINT p = Pt(c.x, c.y);
        EXPECT_EQ(c.point, line.SearcheNearPointIndex(p)) << c.x;
        EXPECT_EQ(c.vector, line.SearcheNearVectorIndex(p)) << c.x;
    }
    tagAPOINT tie = Pt(15, 0);  // equally near to points 1 and 2: the first wins
    EXPECT_EQ(1, line.SearcheNearPointIndex(tie));
    CLS_LK one;
    Fill(one, Poly({{5, 5}}));
    EXPECT_EQ(-2, one.SearcheNearVectorIndex(tie));
    CLS_LK empty;
    EXPECT_EQ(-1, empty.SearcheNearVectorIndex(tie));
}

TEST(CLS_LK, PlumbAndDistanceOnOpenAndClosedLines)
{
    CLS_LK open;
    Fill(open, Poly({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    CLS_LK square;
    Fill(square, Poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true));
    square.closed = 1;
    struct {
        const CLS_LK* line;
        float x, y;
        int result;
        float fx, fy;
        float distance;
    } cases[] = {
        // inner segments
        {&open, 15, 0, 0, 15, 0, 0},
        {&open, 12, 3, 0, 12, 0, 3},
        // on the first segment, nearest to point 0: the foot is the point itself
        {&open, 3, 0, -1, 3, 0, 0},
        // before the start on the first segment's extension: foot there, distance to point 0
        {&open, -3, 4, -1, -3, 0, 5},
        // beyond the end, off the last segment: no foot; the distance is to the last point
        {&open, 35, 5, -2, 0, 0, 7.0710678f},
        // a closed line wraps at its seam: the nearest point is point 0 = the last
        {&square, -5, 10, -1, 0, 10, 5},
        {&square, 10, -5, -1, 10, 0, 5},
        {&square, 90, -4, 0, 90, 0, 4},
    };
    for (auto& c : cases) {
        tagAPOINT p = Pt(c.x, c.y), foot = Pt(-1, -1, true, true);
        int seg = -7;
        const int r = c.line->ComputePlumbNear(p, &foot, &seg);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(c.result, r);
        if (r != -2) {
            EXPECT_FLOAT_EQ(c.fx, foot.x);
            EXPECT_FLOAT_EQ(c.fy, foot.y);
            EXPECT_EQ(0, foot.atr.GetAtr());
        }
        EXPECT_NEAR(c.distance, c.line->ComputeDistance(p), 1e-4);
    }
    tagAPOINT away = Pt(34, 3);
    CLS_LK empty;
    EXPECT_EQ(FLT_MAX, empty.ComputeDistance(away));
    EXPECT_EQ(-2, empty.ComputePlumbNear(away, nullptr, nullptr));
    EXPECT_EQ(-1, open.ComputePlumbFar(away, nullptr, nullptr));
    EXPECT_FLOAT_EQ(5.0f, open.ComputeDistancePoint(3, away));
    EXPECT_EQ(FLT_MAX, open.ComputeDistancePoint(4, away));
}

TEST(CLS_LK, PointInsideOnlyForClosedLinesAndMarks)
{
    CLS_LK line;
    std::vector<tagAPOINT> pts = Poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    pts[2].atr.SetNotch(1);
    Fill(line, pts);
    tagAPOINT in = Pt(50, 50), out = Pt(150, 50);
    EXPECT_FALSE(line.IsPointIn(in));  // open lines have no inside
    line.closed = 1;
    EXPECT_TRUE(line.IsPointIn(in));
    EXPECT_FALSE(line.IsPointIn(out));
    EXPECT_EQ(0, line.HasNotch());  // the plain notch does not count
    EXPECT_EQ(0, line.HasDrill());
    line.points[1].atr.SetWNotch(1);
    line.points[3].atr.SetDrill(1);
    EXPECT_EQ(1, line.HasNotch());
    EXPECT_EQ(1, line.HasDrill());
    EXPECT_EQ(1, line.IsReady(4));
    EXPECT_EQ(0, line.IsReady(5));
}
