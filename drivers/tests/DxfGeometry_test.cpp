#include "common/geom/DxfGeometry.h"
#include "common/geom/TEState.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>

TEST(DxfGeometry, DistanceIsComputedInDoublePrecision)
{
    EXPECT_DOUBLE_EQ(5.0, DistanceXY(1, 1, 4, 5));
    EXPECT_DOUBLE_EQ(5.0, DistanceXY(4, 5, 1, 1));
    // Squares of these differences overflow a float.
    EXPECT_NEAR(std::sqrt(2.0) * double(1e20f), DistanceXY(0, 0, 1e20f, 1e20f), 1e8);
    // Two floats 1 apart near 2^24 whose difference a float sum of squares would lose.
    EXPECT_DOUBLE_EQ(2.0, DistanceXY(16777216.0f, 0, 16777218.0f, 0));
}

TEST(DxfGeometry, LineCircleIntersectTable)
{
    struct Case {
        float x1, y1, x2, y2, cx, cy, r;
        int result;
        float t1, px1, py1, t2, px2, py2;
    } cases[] = {
        // through the centre
        {0, 0, 10, 0, 5, 0, 2, 0, 0.3f, 3, 0, 0.7f, 7, 0},
        // same line given backwards: parameters still ascending, points follow them
        {10, 0, 0, 0, 5, 0, 2, 0, 0.3f, 7, 0, 0.7f, 3, 0},
        // tangent: both parameters equal, second point is the first
        {0, 2, 10, 2, 5, 0, 2, 0, 0.5f, 5, 2, 0.5f, 5, 2},
        // crossings beyond the second point are reported on the line
        {0, 0, 10, 0, 20, 0, 2, 0, 1.8f, 18, 0, 2.2f, 22, 0},
        // first point inside the circle: one parameter negative
        {5, 0, 15, 0, 5, 0, 5, 0, -0.5f, 0, 0, 0.5f, 10, 0},
        // misses, and coinciding points
        {0, 5, 10, 5, 5, 0, 2, -1, 0, 0, 0, 0, 0, 0},
        {3, 3, 3, 3, 3, 3, 1, -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        float t1 = 99, x1 = 99, y1 = 99, t2 = 99, x2 = 99, y2 = 99;
        int r = LineCircleIntersect(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r, t1, x1, y1, t2, x2, y2);
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(c.result, r);
        EXPECT_NEAR(c.t1, t1, 1e-5);
        EXPECT_NEAR(c.px1, x1, 1e-4);
        EXPECT_NEAR(c.py1, y1, 1e-4);
        EXPECT_NEAR(c.t2, t2, 1e-5);
        EXPECT_NEAR(c.px2, x2, 1e-4);
        EXPECT_NEAR(c.py2, y2, 1e-4);
    }
}

TEST(DxfGeometry, PathRunLengthStopsAtFlaggedPointOrTheLast)
{
    const float xs[] = {0, 3, 3, 10, 10};
    const float ys[] = {0, 4, 10, 10, 20};
    const uint8_t flags[] = {1, 0, 1, 0, 0};
    struct {
        int start, end;
        float length;
    } cases[] = {
        {0, 2, 11},   // 5 + 6, the flag of the start point itself does not stop the run
        {2, 4, 17},   // 7 + 10 to the last point
        {1, 2, 6},
        {4, 4, 0},    // already at the last point
    };
    for (auto& c : cases) {
        int end = -7;
        EXPECT_FLOAT_EQ(c.length, PathRunLength(xs, ys, flags, 5, c.start, end)) << c.start;
        EXPECT_EQ(c.end, end) << c.start;
    }
    int end = -7;
    EXPECT_EQ(0.0f, PathRunLength(xs, ys, flags, 5, 9, end));
    EXPECT_EQ(9, end);
}

TEST(DxfGeometry, FitStepDividesIntoWholeSteps)
{
    struct {
        float step, length, fitted;
    } cases[] = {
        {10, 100, 10},       // 10 + 2/3 -> 10 steps
        {40, 100, 100.0f / 3},  // 2.5 + 2/3 -> 3 steps
        {10, 45, 9},         // 4.5 + 2/3 -> 5 steps
        {10, 43, 43.0f / 4}, // 4.3 + 2/3 -> 4 steps
        {40, 10, 10},        // no whole step: the length itself
        {0, 25, 25},         // a zero step has no count either
    };
    for (auto& c : cases) {
        float fitted = -1;
        EXPECT_EQ(0, FitStep(c.step, c.length, fitted));
        EXPECT_FLOAT_EQ(c.fitted, fitted) << c.step << " " << c.length;
    }
}

TEST(DxfGeometry, SnapToStepRoundsHalvesAwayFromZero)
{
    struct {
        float value, step, snapped;
    } cases[] = {
        {1.25f, 0.5f, 1.5f}, {-1.25f, 0.5f, -1.5f}, {1.2f, 0.5f, 1.0f}, {-1.2f, 0.5f, -1.0f},
        {0.2f, 0.5f, 0.0f}, {-0.25f, 0.5f, -0.5f}, {7.0f, 0.5f, 7.0f},
        {33.333333f, 0.08f, 33.36f}, {-33.333333f, 0.08f, -33.36f}, {0.03f, 0.08f, 0.0f},
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(c.snapped, SnapToStep(c.value, c.step)) << c.value << " " << c.step;
    EXPECT_EQ(3.7f, SnapToStep(3.7f, 0.0f));
}

TEST(TEState, FaultObjectCarriesSourceLineCodeAndFullAddress)
{
    const TEState::TEHw tmpl("Pltcut", 1814);
    TEState::TEHw raised(tmpl);
    raised.code = int32_t(0xC0000005u);
    raised.address = uintptr_t(0x7FF612345678ull);
    try {
        throw TEState::TEHw(raised);
    } catch (const TEState::TEHw& hw) {
        EXPECT_STREQ("Pltcut", hw.text);
        EXPECT_EQ(1814, hw.line);
        EXPECT_EQ(int32_t(0xC0000005u), hw.code);
        EXPECT_EQ(uintptr_t(0x7FF612345678ull), hw.address);
    }
    std::string tooLong(600, 'x');
    TEState::TEHw cut(tooLong.c_str(), 1);
    EXPECT_EQ(511u, std::strlen(cut.text));
}
