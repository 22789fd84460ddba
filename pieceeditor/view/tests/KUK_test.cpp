// The mapping, the limits and the history of the view classes, without windows.
#include "pieceeditor/view/tests/ViewFixture.h"
#include <cmath>

namespace {

KUK Mapped(LRECT world, int width, int height, int centre)
{
    KUK k;
    k.SetWorldRect(world);  // no device yet: only stored
    k.SetDeviceRect(0, 0, width, height, centre);
    return k;
}

TEST(KUK, FitsTheWorldToTheDevice)
{
    for (int centre : {0, 1}) {
        KUK k = Mapped(LRECT(0, 3000, 4000, 0), 800, 600, centre);
        EXPECT_DOUBLE_EQ(5.0, k.GetScale()) << centre;
        EXPECT_EQ(LRECT(0, 3000, 4000, 0), k.GetWorldRect()) << centre;
        EXPECT_EQ(0, k.WorldToDevY(3000));
        EXPECT_EQ(600, k.WorldToDevY(0));
        EXPECT_EQ(0, k.WorldToDevX(0));
        EXPECT_EQ(800, k.WorldToDevX(4000));
    }
    // A world wider than the device's shape: the height grows, down from the top (or about
    // the centre).
    KUK top = Mapped(LRECT(0, 1000, 4000, 0), 800, 600, 0);
    EXPECT_EQ(LRECT(0, 1000, 4000, -2000), top.GetWorldRect());
    KUK centred = Mapped(LRECT(0, 1000, 4000, 0), 800, 600, 1);
    EXPECT_EQ(LRECT(0, 2000, 4000, -1000), centred.GetWorldRect());
    // A zero right or bottom edge only stores the device rectangle.
    KUK none = Mapped(LRECT(0, 1000, 4000, 0), 0, 600, 1);
    EXPECT_EQ(0.0, none.GetScale());
    EXPECT_EQ(LRECT(0, 1000, 4000, 0), none.GetWorldRect());
}

TEST(KUK, ConversionsRoundTrip)
{
    const struct {
        LRECT world;
        int width, height;
    } cases[] = {
        {LRECT(-5000, 2000, 3000, -4000), 800, 600},
        // Five tables of ten metres (thousandths of an inch) on a wide screen: the products
        // overflow 32 bits.
        {LRECT(-984252, 1000000, 984252, -100000), 1920, 1080},
        {LRECT(0, 1968504, 1968504, 0), 1920, 1080},
    };
    for (const auto& c : cases) {
        KUK k = Mapped(c.world, c.width, c.height, 0);
        LRECT w = k.GetWorldRect();
        double s = k.GetScale();
        EXPECT_EQ(0, k.WorldToDevX(w.left));
        EXPECT_EQ(c.width, k.WorldToDevX(w.right));
        EXPECT_EQ(0, k.WorldToDevY(w.top));
        EXPECT_EQ(c.height, k.WorldToDevY(w.bottom));
        for (int x = 0; x <= c.width; x += c.width / 8)
            for (int y = 0; y <= c.height; y += c.height / 6) {
                tagLPOINT p;
                k.DevToWorld(&p, x, y);
                EXPECT_NEAR(x, k.WorldToDevX(p.x), 1) << x << "," << y;
                EXPECT_NEAR(y, k.WorldToDevY(p.y), 1) << x << "," << y;
                tagFPOINT f;
                k.DevToWorldF(&f, x, y);
                EXPECT_EQ(p.x, static_cast<int>(f.x));
                EXPECT_EQ(p.y, static_cast<int>(f.y));
                EXPECT_NEAR(w.left + x * s, f.x, s + 1 + std::fabs(f.x) * 1e-6);
                EXPECT_NEAR(w.top - y * s, f.y, s + 1 + std::fabs(f.y) * 1e-6);
            }
        // World points back and forth.
        for (int i = 0; i <= 10; ++i) {
            int wx = static_cast<int>(w.left + (static_cast<int64_t>(w.right) - w.left) * i / 10);
            int wy = static_cast<int>(w.bottom + (static_cast<int64_t>(w.top) - w.bottom) * i / 10);
            EXPECT_NEAR(wx, k.DevToWorldX(k.WorldToDevX(wx)), s + 1);
            EXPECT_NEAR(wy, k.DevToWorldY(k.WorldToDevY(wy)), s + 1);
        }
    }
}

TEST(KUK, ZeroExtentsAndZeroDevicesStayFinite)
{
    // One point and a straight line: an extent of 0 counts as 1.
    for (LRECT world : {LRECT(100, 100, 100, 100), LRECT(0, 500, 4000, 500), LRECT(7, 900, 7, -900)}) {
        KUK k = Mapped(world, 800, 600, 1);
        EXPECT_TRUE(std::isfinite(k.GetScale()));
        EXPECT_GT(k.GetScale(), 0.0);
        tagFPOINT f;
        k.DevToWorldF(&f, 400, 300);
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y));
        int dx = k.WorldToDevX(world.left), dy = k.WorldToDevY(world.top);
        EXPECT_TRUE(dx >= -1 && dx <= 801 && dy >= -1 && dy <= 601) << dx << "," << dy;
    }
    // A device of no size maps every point to the world's corner.
    KUK k;
    k.SetWorldRect(LRECT(10, 20, 30, 0));
    EXPECT_EQ(10, k.DevToWorldX(55));
    EXPECT_EQ(0, k.DevToWorldY(55));
    EXPECT_EQ(0, k.WorldToDevX(25));
}

TEST(KUKUC, ClampToExtentPrecedence)
{
    RecordingOwner owner;
    TestView v(&owner);
    const struct {
        LRECT world;
        LRECT expected;
        const char* what;
    } cases[] = {
        {LRECT(500, 800, 1500, 200), LRECT(500, 800, 1500, 200), "inside: unchanged"},
        {LRECT(1500, 800, 2500, 200), LRECT(1100, 800, 2100, 200), "past the right: shifted left"},
        {LRECT(-300, 800, 700, 200), LRECT(-100, 800, 900, 200), "past the left: shifted right"},
        {LRECT(-500, 800, 2500, 200), LRECT(-100, 800, 2900, 200), "wider: the left edge wins"},
        {LRECT(500, 500, 1500, -300), LRECT(500, 750, 1500, -50), "below the bottom: shifted up"},
        {LRECT(500, 1300, 1500, 900), LRECT(500, 1050, 1500, 650), "above the top: shifted down"},
        {LRECT(500, 1500, 1500, -500), LRECT(500, 1050, 1500, -950), "taller: the top edge wins"},
    };
    for (const auto& c : cases) {
        v.SetExtentRaw(LRECT(0, 1000, 2000, 0), 100, 50);
        v.SetWorldRaw(c.world);
        v.ClampToExtent();
        EXPECT_EQ(c.expected, v.GetWorldRect()) << c.what;
    }
}

TEST(KUKUC, ZoomLimits)
{
    RecordingOwner owner;
    TestView v(&owner);
    v.SetPixelSize(1.0);
    v.SetExtent(0, 3000, 4000, 0, 0, 0, 0);
    v.KUK::SetDeviceRect(0, 0, 800, 600, 1);
    v.SetExtent(0, 3000, 4000, 0, 0, 0, 0);
    ASSERT_DOUBLE_EQ(5.0, v.GetScale());
    // A percentage p gives the scale 100 / p (one world unit per pixel at 100 here): at least
    // 0.125, and the device at most five times the extent (scale 25 for 800 x 600 on 4000 x 3000).
    const struct {
        double percent;
        bool accepted;
    } percents[] = {{800.0, true}, {800.5, false}, {4.0, true}, {3.99, false}, {100.0, true}, {-5.0, false}};
    for (const auto& c : percents) {
        v.SetExtent(0, 3000, 4000, 0, 0, 0, 0);
        EXPECT_EQ(c.accepted ? 1 : 0, v.ZoomPercent(c.percent)) << c.percent;
        EXPECT_DOUBLE_EQ(c.accepted ? 100.0 / c.percent : 5.0, v.GetScale()) << c.percent;
    }
    // The same limits through SetView.
    const struct {
        double scale;
        bool accepted;
    } views[] = {{0.125, true}, {0.1249, false}, {25.0, true}, {25.01, false}};
    for (const auto& c : views) {
        v.SetExtent(0, 3000, 4000, 0, 0, 0, 0);
        KUKUCView view = {100, 2000, c.scale};
        EXPECT_EQ(c.accepted ? 1 : 0, v.SetView(&view)) << c.scale;
        KUKUCView now;
        ASSERT_EQ(1, v.GetView(&now));
        EXPECT_DOUBLE_EQ(c.accepted ? c.scale : 5.0, now.scale);
        if (c.accepted && c.scale < 1.0) {  // small enough to stay inside the extent unclamped
            EXPECT_EQ(100, now.left);
            EXPECT_EQ(2000, now.top);
        }
    }
    EXPECT_EQ(0, v.SetView(nullptr));
    EXPECT_EQ(0, v.GetView(nullptr));
    // Rectangles: more than 50 x 30 world units, at most five times the extent.
    const struct {
        LRECT r;
        bool accepted;
    } rects[] = {
        {LRECT(1000, 1030, 1050, 1000), false}, {LRECT(1000, 1031, 1051, 1000), true},
        {LRECT(1000, 1031, 1050, 1000), false}, {LRECT(1000, 1030, 1051, 1000), false},
        {LRECT(-8000, 9000, 12000, -6000), true}, {LRECT(-8000, 9000, 12001, -6000), false},
        {LRECT(-8000, 9001, 12000, -6000), false},
    };
    for (const auto& c : rects) {
        v.SetExtent(0, 3000, 4000, 0, 0, 0, 0);
        LRECT before = v.GetWorldRect();
        EXPECT_EQ(c.accepted ? 1 : 0, v.Zoom(6, reinterpret_cast<LONG_PTR>(&c.r)));
        if (!c.accepted) {
            EXPECT_EQ(before, v.GetWorldRect());
            continue;
        }
        // The rectangle is shown whole, about its centre (unless held to the extent).
        if (!LRECT(0, 3000, 4000, 0).IsRectIn(c.r))
            continue;
        LRECT w = v.GetWorldRect();
        EXPECT_LE(w.left, c.r.left);
        EXPECT_GE(w.right, c.r.right);
        EXPECT_NEAR((int64_t(c.r.left) + c.r.right) / 2.0, (int64_t(w.left) + w.right) / 2.0, 1.0);
    }
    EXPECT_EQ(0, v.Zoom(6, 0));
}

TEST(KUKUC, HistoryKeepsFiveViews)
{
    RecordingOwner owner;
    TestView v(&owner);
    v.KUK::SetDeviceRect(0, 0, 800, 600, 0);
    v.SetExtent(0, 30000, 40000, 0, 0, 0, 0);  // the first entry
    EXPECT_EQ(1, v.HistoryCount());
    EXPECT_EQ(0, v.ZoomPrevious());  // one entry: nothing before it
    std::vector<KUKUCView> pushed;
    for (int i = 1; i <= 6; ++i) {
        KUKUCView view = {1000 * i, 20000 + 100 * i, 1.0 + i};
        ASSERT_EQ(1, v.SetView(&view));
        pushed.push_back(view);
    }
    EXPECT_EQ(5, v.HistoryCount());
    // Two steps back from five: the third newest.
    EXPECT_EQ(1, v.Zoom(4, 0));
    EXPECT_EQ(1, v.ZoomPrevious());
    KUKUCView now;
    v.GetView(&now);
    EXPECT_EQ(pushed[3].left, now.left);
    EXPECT_EQ(pushed[3].top, now.top);
    EXPECT_DOUBLE_EQ(pushed[3].scale, now.scale);
    EXPECT_EQ(3, v.HistoryCount());
    EXPECT_EQ(1, v.ZoomPrevious());
    EXPECT_EQ(1, v.ZoomPrevious());  // the oldest kept: the second pushed view
    v.GetView(&now);
    EXPECT_EQ(pushed[1].left, now.left);
    EXPECT_EQ(0, v.ZoomPrevious());
    EXPECT_EQ(0, v.Zoom(4, 0));
}

TEST(KUKUC, SetExtentFitsThenCentres)
{
    RecordingOwner owner;
    TestView v(&owner);
    v.KUK::SetDeviceRect(0, 0, 800, 600, 0);
    v.SetExtent(0, 1000, 4000, 0, 100, 50, 0);
    // The widened extent (-100, 1050, 4100, -50) fitted from its top-left corner (scale
    // 4200 / 800, 3150 high); centring the fitted rectangle keeps it, and the top edge is held.
    EXPECT_DOUBLE_EQ(4200.0 / 800.0, v.GetScale());
    LRECT w = v.GetWorldRect();
    EXPECT_EQ(LRECT(-100, 1050, 4100, -2100), w);
    EXPECT_EQ(w, v.GetScrollRange());
    EXPECT_EQ(1, v.HistoryCount());
    // Whole extent again after a zoom.
    LRECT r(1000, 800, 2000, 200);
    ASSERT_EQ(1, v.Zoom(6, reinterpret_cast<LONG_PTR>(&r)));
    ASSERT_EQ(1, v.Zoom(1, 0));
    EXPECT_EQ(w, v.GetWorldRect());
    EXPECT_EQ(2, v.scrolled);
}

TEST(KUKUC, RecordSizes)
{
    EXPECT_EQ(48u, sizeof(KUKUCMouseNS));
    EXPECT_EQ(16u, sizeof(KUKUCView));
    EXPECT_EQ(24u, sizeof(ZoomPercRecord));
}

}  // namespace
