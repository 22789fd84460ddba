#include "common/CLS_Kuk.h"
#include "common/PixelRun.h"
#include "common/tests/support/DibCanvas.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>

namespace {

CLS_Kuk Mapping(LRECT world, RECT device)
{
    CLS_Kuk k;
    k.m_World = world;
    k.m_Device = device;
    return k;
}

// A white 32-bit memory bitmap to draw marks into with a black pen.
class Canvas : public svtest::DibCanvas {
public:
    Canvas(int w, int h) : DibCanvas(w, h, RGB(255, 255, 255)) { Clear(); }
    void Clear()
    {
        Fill(RGB(255, 255, 255));
        SelectObject(dc(), GetStockObject(BLACK_PEN));
        SelectObject(dc(), GetStockObject(NULL_BRUSH));
    }
    bool Black(int x, int y) const { return At(x, y) == RGB(0, 0, 0); }
    // The first pixel where two canvases of one size differ (x, y), or (-1, -1).
    POINT FirstDifference(const Canvas& o) const
    {
        for (int y = 0; y < h(); ++y)
            for (int x = 0; x < w(); ++x)
                if (At(x, y) != o.At(x, y))
                    return POINT{x, y};
        return POINT{-1, -1};
    }
    int BlackCount() const { return Count(RGB(0, 0, 0)); }
    // The black pixels as rows of '#' and '.' for a readable failure.
    std::string Picture(int x0, int y0, int x1, int y1) const
    {
        std::string s;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                s += Black(x, y) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

}  // namespace

TEST(CLS_Kuk, WorldAndDeviceMapBothWays)
{
    CLS_Kuk k = Mapping(LRECT(0, 1000, 1000, 0), RECT{0, 0, 500, 500});
    POINT p;
    k.WorldToDevice(&p, 500, 500);
    EXPECT_EQ(250, p.x);
    EXPECT_EQ(250, p.y);
    k.WorldToDevice(&p, 0, 0);
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(500, p.y);
    tagLPOINT w;
    k.DeviceToWorld(&w, 250, 250);
    EXPECT_EQ(500, w.x);
    EXPECT_EQ(500, w.y);
    k.WorldToDeviceF(&p, 999.9f, 0.5f);
    EXPECT_EQ(499, p.x);  // truncated, not rounded
    EXPECT_EQ(500, p.y);
    tagFPOINT f;
    k.DeviceToWorldF(&f, 1, 499);
    EXPECT_FLOAT_EQ(2.0f, f.x);
    EXPECT_FLOAT_EQ(2.0f, f.y);

    // Mouse points: both halves sign-extended (0xFFFF is -1, above the window).
    k.LParamToWorld(&w, MAKELPARAM(0xFFFF, 0xFFFF));
    EXPECT_EQ(-2, w.x);
    EXPECT_EQ(1002, w.y);
    k.LParamToWorldF(&f, MAKELPARAM(100, 400));
    EXPECT_FLOAT_EQ(200.0f, f.x);
    EXPECT_FLOAT_EQ(200.0f, f.y);

    // A view placed away from the device origin maps back onto the same world point.
    CLS_Kuk offset = Mapping(LRECT(100, 600, 600, 100), RECT{40, 30, 540, 530});
    for (long x : {100L, 123L, 350L, 600L}) {
        long px = offset.ToDeviceX(x);
        EXPECT_EQ(x, offset.ToWorldX(px)) << x;
        EXPECT_FLOAT_EQ(float(x), offset.ToWorldXF(px)) << x;
    }
    EXPECT_EQ(40, offset.ToDeviceX(100));
    EXPECT_EQ(530, offset.ToDeviceY(100));
    EXPECT_EQ(30, offset.ToDeviceY(600));

    RECT r;
    k.WorldRectToDevice(&r, 0, 1000, 500, 500);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(250, r.right);
    EXPECT_EQ(250, r.bottom);
    LRECT lr;
    k.DeviceRectToWorld(&lr, 0, 0, 250, 250);
    EXPECT_EQ(LRECT(0, 1000, 500, 500), lr);
    POINTS ps;
    k.WorldToPoints(&ps, 1000, 1000);
    EXPECT_EQ(500, ps.x);
    EXPECT_EQ(0, ps.y);
}

TEST(CLS_Kuk, LargeWorldsAndEmptyRectanglesStaySound)
{
    // A 3 m table in thousandths of a millimetre on a 2000-pixel view.
    CLS_Kuk table = Mapping(LRECT(0, 3000000, 3000000, 0), RECT{0, 0, 2000, 2000});
    EXPECT_EQ(2000, table.ToDeviceX(3000000));
    EXPECT_EQ(1000, table.ToDeviceX(1500000));
    EXPECT_EQ(0, table.ToDeviceY(3000000));
    EXPECT_EQ(3000000, table.ToWorldX(2000));
    EXPECT_EQ(1500000, table.ToWorldY(1000));
    EXPECT_FLOAT_EQ(3000000.0f, table.ToWorldYF(0));

    // Zero-sized rectangles put everything on an edge instead of dividing by zero.
    CLS_Kuk flat = Mapping(LRECT(5, 5, 5, 5), RECT{10, 20, 10, 20});
    EXPECT_EQ(10, flat.ToDeviceX(100));
    EXPECT_EQ(20, flat.ToDeviceY(100));
    EXPECT_EQ(5, flat.ToWorldX(7));
    EXPECT_EQ(5, flat.ToWorldY(7));
    EXPECT_EQ(10, flat.ToDeviceXF(1.0f));
    EXPECT_FLOAT_EQ(5.0f, flat.ToWorldYF(3));
    flat.KeepAspect();
    EXPECT_EQ(LRECT(5, 5, 5, 5), flat.m_World);
}

TEST(CLS_Kuk, NormalRectangles)
{
    EXPECT_EQ(LRECT(1, 9, 5, 2), CLS_Kuk::NormRectWorld(5, 2, 1, 9));
    EXPECT_EQ(LRECT(1, 2, 5, 9), CLS_Kuk::NormRectDevice(5, 2, 1, 9));
    EXPECT_EQ(LRECT(1, 9, 5, 2), CLS_Kuk::NormRectWorld(tagLPOINT(1, 2), tagLPOINT(5, 9)));
    EXPECT_EQ(LRECT(1, 2, 5, 9), CLS_Kuk::NormRectDevice(tagLPOINT(1, 9), tagLPOINT(5, 2)));
    EXPECT_EQ(FRECT(1.5f, 9.0f, 5.0f, 2.0f), CLS_Kuk::NormFRectWorld(5.0f, 2.0f, 1.5f, 9.0f));
    EXPECT_EQ(FRECT(1.5f, 2.0f, 5.0f, 9.0f), CLS_Kuk::NormFRectDevice(5.0f, 9.0f, 1.5f, 2.0f));
}

TEST(CLS_Kuk, KeepAspectWidensTheWorldCentred)
{
    const struct {
        LRECT world;
        RECT device;
        LRECT expected;
    } cases[] = {
        {LRECT(0, 100, 200, 0), RECT{0, 0, 300, 300}, LRECT(0, 150, 200, -50)},
        {LRECT(0, 200, 100, 0), RECT{0, 0, 300, 300}, LRECT(-50, 200, 150, 0)},
        {LRECT(0, 100, 200, 0), RECT{0, 0, 400, 200}, LRECT(0, 100, 200, 0)},
        {LRECT(0, 100, 100, 0), RECT{0, 0, 400, 200}, LRECT(-50, 100, 150, 0)},
    };
    for (const auto& c : cases) {
        CLS_Kuk k = Mapping(c.world, c.device);
        k.KeepAspect();
        EXPECT_EQ(c.expected, k.m_World) << c.world.left << "," << c.world.top << "," << c.world.right;
    }
}

TEST(CLS_Kuk, MarksAreDrawnAtThePointAndLeaveThePositionThere)
{
    Canvas canvas(32, 32);
    CLS_Kuk k = Mapping(LRECT(0, 32, 32, 0), RECT{0, 0, 32, 32});
    k.m_hDC = canvas.dc();
    k.SetPointType(CLS_Kuk::MARK_SQUARE);
    k.SetPointWidth(3);
    EXPECT_EQ(4, k.GetPointType());
    EXPECT_EQ(3, k.GetPointWidth());
    k.DrawMark(10, 10);
    // The square from (7, 7) to (13, 13), hollow.
    for (int i = 7; i <= 13; ++i) {
        EXPECT_TRUE(canvas.Black(i, 7) && canvas.Black(i, 13) && canvas.Black(7, i) && canvas.Black(13, i))
            << canvas.Picture(5, 5, 15, 15);
    }
    EXPECT_EQ(24, canvas.BlackCount()) << canvas.Picture(5, 5, 15, 15);
    POINT at;
    GetCurrentPositionEx(canvas.dc(), &at);
    EXPECT_EQ(10, at.x);
    EXPECT_EQ(10, at.y);

    // The upright cross, and nothing for an unknown type or a size out of range (the position
    // still moves to the point for the unknown type).
    canvas.Clear();
    k.SetPointType(CLS_Kuk::MARK_CROSS);
    k.DrawMark(20, 20);
    EXPECT_TRUE(canvas.Black(20, 18) && canvas.Black(20, 23) && canvas.Black(23, 20) && canvas.Black(18, 20))
        << canvas.Picture(15, 15, 25, 25);
    EXPECT_FALSE(canvas.Black(21, 21));
    const struct {
        int type, width;
    } nothing[] = {{7, 3}, {0, 3}, {4, 0}, {4, 2000}};
    for (const auto& c : nothing) {
        canvas.Clear();
        k.SetPointType(c.type);
        k.SetPointWidth(c.width);
        MoveToEx(canvas.dc(), 1, 1, nullptr);
        k.DrawMark(16, 16);
        EXPECT_EQ(0, canvas.BlackCount()) << c.type << " " << c.width;
        GetCurrentPositionEx(canvas.dc(), &at);
        EXPECT_EQ(c.type == 7 ? 16 : 1, at.x) << c.type << " " << c.width;
    }

    // A rectangle through the mapping: its outline and a mark at every corner.
    canvas.Clear();
    k.SetPointType(CLS_Kuk::MARK_DIAMOND);
    k.SetPointWidth(2);
    k.Rectangle(8.0f, 24.0f, 24.0f, 8.0f);
    EXPECT_TRUE(canvas.Black(16, 24) && canvas.Black(16, 8) && canvas.Black(8, 16) && canvas.Black(24, 16))
        << canvas.Picture(4, 4, 28, 28);
    EXPECT_TRUE(canvas.Black(8, 26) && canvas.Black(26, 8)) << canvas.Picture(4, 4, 28, 28);  // diamond tips
    EXPECT_FALSE(canvas.Black(16, 16));
}

TEST(PixelRun, ThinnedRunsDrawWhatALineToAtEveryVertexDraws)
{
    // Dense outlines in device pixels, drawn once with MoveToEx/LineTo at every vertex and once
    // through a thinned run: the same pixels, also where pens go up, where a run doubles back
    // over itself (which an inverting pen would show), and the same current position after.
    struct Case {
        const char* name;
        int points, radius, penUpEvery, rop;
        bool zigzag;
    } cases[] = {
        {"dense circle", 3000, 20, 0, R2_COPYPEN, false},
        {"dense circle, inverting", 3000, 20, 0, R2_NOT, false},
        {"pen up every 97 vertices", 2000, 25, 97, R2_COPYPEN, false},
        {"pen up every 5 vertices, inverting", 600, 28, 5, R2_NOT, false},
        {"sparse, nothing to thin", 40, 28, 0, R2_NOT, false},
        {"doubling back", 1200, 24, 0, R2_NOT, true},
    };
    for (const Case& c : cases) {
        std::vector<POINT> v;
        for (int i = 0; i <= c.points; ++i) {
            // Doubling back: 30 steps on, 10 back over the same pixels.
            const int at = c.zigzag ? (i / 40) * 20 + (i % 40 < 30 ? i % 40 : 60 - i % 40) : i;
            const double a = 2 * 3.14159265358979 * at / (c.zigzag ? c.points / 2 : c.points);
            v.push_back(POINT{long(32 + c.radius * std::cos(a)), long(32 + c.radius * std::sin(a))});
        }
        auto penUp = [&](size_t i) { return c.penUpEvery > 0 && i % size_t(c.penUpEvery) == 0; };
        Canvas plain(64, 64), thinned(64, 64);
        SetROP2(plain.dc(), c.rop);
        SetROP2(thinned.dc(), c.rop);
        MoveToEx(plain.dc(), v[0].x, v[0].y, nullptr);
        sv::PixelRun run;
        run.Restart(v[0].x, v[0].y);
        size_t drawn = 0;
        for (size_t i = 1; i < v.size(); ++i) {
            if (penUp(i)) {
                MoveToEx(plain.dc(), v[i].x, v[i].y, nullptr);
                drawn += run.Size();
                run.Draw(thinned.dc());
                run.Restart(v[i].x, v[i].y);
            } else {
                LineTo(plain.dc(), v[i].x, v[i].y);
                run.Add(v[i]);
            }
        }
        drawn += run.Size();
        run.Draw(thinned.dc());
        const POINT d = plain.FirstDifference(thinned);
        EXPECT_EQ(-1, d.x) << c.name << ": first difference at " << d.x << ", " << d.y << "\n"
                           << plain.Picture(0, 0, 63, 63) << "\n" << thinned.Picture(0, 0, 63, 63);
        EXPECT_GT(plain.BlackCount(), 0) << c.name;
        POINT a{}, b{};
        GetCurrentPositionEx(plain.dc(), &a);
        GetCurrentPositionEx(thinned.dc(), &b);
        EXPECT_EQ(a.x, b.x) << c.name;
        EXPECT_EQ(a.y, b.y) << c.name;
        // A dense outline keeps about one vertex for each pixel step of its length.
        if (c.points >= 1000 && !c.zigzag) {
            EXPECT_LT(drawn, v.size() / 4) << c.name;
        }
    }
}

TEST(PixelRun, RunsOfOnePixelDrawNothingAndAddSkipsOnlyTheRepeatedPixel)
{
    Canvas canvas(16, 16);
    sv::PixelRun run;
    run.Restart(5, 5);
    run.Add(5, 5);
    run.Add(5, 5);
    EXPECT_EQ(1u, run.Size());
    run.Draw(canvas.dc());
    EXPECT_EQ(0, canvas.BlackCount());
    POINT at{};
    GetCurrentPositionEx(canvas.dc(), &at);
    EXPECT_EQ(5, at.x);
    // A return to an earlier pixel is kept: only the pixel just reached repeats nothing.
    const POINT steps[] = {{6, 5}, {6, 5}, {5, 5}, {6, 5}, {6, 6}};
    for (const POINT& p : steps)
        run.Add(p);
    EXPECT_EQ(5u, run.Size());
    run.DrawAndClear(canvas.dc());
    EXPECT_EQ(0u, run.Size());
    EXPECT_TRUE(canvas.Black(5, 5) && canvas.Black(6, 5)) << canvas.Picture(3, 3, 8, 8);
    run.DrawAndClear(canvas.dc());
    run.Draw(canvas.dc());
}
