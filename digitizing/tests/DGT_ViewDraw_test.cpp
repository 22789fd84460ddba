// The digitizing view's conversions and drawings: conversions as a table of cases, drawings into
// a 32-bit memory bitmap with the pixels read back.
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Kus.h"
#include "common/SvHeap.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/window/DGT_KeptPicture.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/tests/support/DibCanvas.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cmath>
#include <set>
#include <vector>

namespace {

const COLORREF White = RGB(255, 255, 255);

// A canvas filled white unless told otherwise.
class Canvas : public svtest::DibCanvas {
public:
    Canvas(int w, int h, COLORREF fill = White) : DibCanvas(w, h, fill) {}
};

// A view of a world (0, top, right, 0) on a device rectangle of w x h pixels.
void Frame(DGT_View& v, int32_t right, int32_t top, int w, int h)
{
    v.m_World = LRECT(0, top, right, 0);
    v.m_Device = RECT{0, 0, w, h};
}

// A 4 x 4 calibration set over 3000 x 2000 units with its nodes moved by known amounts.
void MakeCalibration(MirrCalib& c, float shift)
{
    ASSERT_EQ(1, c.Define("test", "", 3000.0f, 2000.0f, 4, 4));
    ASSERT_EQ(1, c.AllocGrid(1));
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) {
            const tagFPOINT n = c.GetNominal(r, k);
            ASSERT_EQ(1, c.SetMeasured(r, k, tagFPOINT(n.x + shift * float(k), n.y - shift * float(r))));
        }
}

dgt::PaintState Colours()
{
    dgt::PaintState s;
    s.arrow = RGB(0, 0, 0);
    s.background = White;
    s.boundaryLine = RGB(200, 0, 0);
    s.internalLine = RGB(0, 200, 0);
    s.badArea = RGB(0, 0, 200);
    s.grid = RGB(100, 100, 100);
    s.workArea = RGB(128, 0, 64);
    s.calibPoint = RGB(10, 20, 30);
    s.calibSelPoint = RGB(250, 0, 250);
    s.calibCentre = RGB(0, 250, 250);
    s.pieceFill = 0;
    s.tableWidth = 3000;
    s.tableHeight = 2000;
    return s;
}

}  // namespace

TEST(DgtViewConvert, TableToDeviceAndBack)
{
    struct Case {
        float originX, originY, scaleX, scaleY;
        float x, y;
        long devX, devY;  // expected device point without calibration
    };
    // World 600 x 400 on 600 x 400 pixels: one unit a pixel, y down on the device.
    const Case cases[] = {
        {0, 0, 1, 1, 100, 100, 100, 300},
        {10, 20, 1, 1, 100, 100, 110, 280},
        {0, 0, 2, 0.5f, 100, 100, 200, 350},
        {-50, 25, 0.5f, 2, 250, 50, 100, 250},
        {0, 0, 1, 1, 0, 0, 0, 400},
    };
    for (const Case& c : cases) {
        DGT_View v(1000);
        Frame(v, 600, 400, 600, 400);
        v.originX = c.originX;
        v.originY = c.originY;
        v.scaleX = c.scaleX;
        v.scaleY = c.scaleY;
        SCOPED_TRACE(testing::Message() << "origin " << c.originX << "," << c.originY << " scale " << c.scaleX << ","
                                        << c.scaleY << " point " << c.x << "," << c.y);
        EXPECT_EQ(c.devX, v.WorldToDevX(c.x));
        EXPECT_EQ(c.devY, v.WorldToDevY(c.y));
        EXPECT_EQ(c.devX, v.WorldToDevX(int32_t(c.x)));
        EXPECT_EQ(c.devY, v.WorldToDevY(int32_t(c.y)));
        const tagFPOINT back = v.DevToWorldF(int32_t(c.devX), int32_t(c.devY));
        EXPECT_NEAR(c.x, back.x, 1.0f);
        EXPECT_NEAR(c.y, back.y, 1.0f);
        const tagLPOINT ib = v.DevToWorld(MAKELPARAM(c.devX, c.devY));
        EXPECT_NEAR(c.x, float(ib.x), 1.0f);
        EXPECT_NEAR(c.y, float(ib.y), 1.0f);
        const POINT m = v.MapToDevice(c.x, c.y);
        EXPECT_EQ(c.devX, m.x);
        EXPECT_EQ(c.devY, m.y);
    }
}

TEST(DgtViewConvert, ThroughCalibrationAndBack)
{
    MirrCalib calib;
    MakeCalibration(calib, 15.0f);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 3000, 2000);
    v.originX = 5;
    v.scaleX = v.scaleY = 1;
    const tagFPOINT points[] = {{100, 100}, {1500, 1000}, {2999, 1}, {10, 1990}, {1234.5f, 777.25f}};
    for (const tagFPOINT& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        float x = p.x, y = p.y;
        ASSERT_EQ(1, calib.Map(&x, &y, 0));
        EXPECT_TRUE(x != p.x || y != p.y);  // the set moves every point off the nominal grid
        const tagLPOINT d = v.WorldToDev(x, y);
        tagFPOINT back = v.DevToWorldF(d.x, d.y);
        ASSERT_EQ(1, calib.Map(&back.x, &back.y, 1));
        EXPECT_NEAR(p.x, back.x, 1.0f);
        EXPECT_NEAR(p.y, back.y, 1.0f);
    }
}

TEST(DgtViewConvert, ScalesAndNegativeNegativeRectangles)
{
    DGT_View v(1000);
    Frame(v, 3000, 2000, 600, 400);
    EXPECT_FLOAT_EQ(5.0f, v.ScaleX());
    EXPECT_FLOAT_EQ(-5.0f, v.ScaleY());
    // A device rectangle back to the table and on to the device again.
    const FRECT r = v.DevToWorldRectF(60, 40, 120, 100);
    EXPECT_FLOAT_EQ(300.0f, r.left);
    EXPECT_FLOAT_EQ(1800.0f, r.top);
    EXPECT_FLOAT_EQ(600.0f, r.right);
    EXPECT_FLOAT_EQ(1500.0f, r.bottom);
    const LRECT d = v.WorldToDevRect(r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(60, d.left);
    EXPECT_EQ(40, d.top);
    EXPECT_EQ(120, d.right);
    EXPECT_EQ(100, d.bottom);
    // A zero scale gives no division by zero on the way back.
    v.scaleX = 0;
    EXPECT_EQ(300, v.DevToWorldX(60));
    // Hit test: the box meets the rectangle, or lies beside it.
    v.scaleX = 1;
    EXPECT_EQ(1, v.IsKusInRect(nullptr, 0, 1000, 1000, 0, 900.0f, 500.0f, 1500.0f, 100.0f));
    EXPECT_EQ(0, v.IsKusInRect(nullptr, 0, 1000, 1000, 0, 1100.0f, 500.0f, 1500.0f, 100.0f));
}

// ---------------------------------------------------------------------------------------------
// Raster

TEST(DgtViewDraw, RasterNeedsBothStepsAndFreeAxisAnAngleInside)
{
    struct Case {
        float gx, gy, gz, angle;
        bool drawn;
    };
    const Case cases[] = {
        {500, 500, 0, 45, true},  {0, 500, 0, 45, false},  {500, 0, 0, 45, false},
        {0, 0, 300, 0, false},    {0, 0, 300, 180, false}, {0, 0, 300, 45, true},
        {0, 0, 300, 135, true},   {0, 0, 300, 90, true},   {0, 0, 0, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gx << " " << c.gy << " " << c.gz << " " << c.angle);
        Canvas canvas(300, 200);
        DGT_View v(1000);
        Frame(v, 3000, 2000, 300, 200);
        DGT_DrawRaster(v, nullptr, canvas.dc(), 0, c.gx, c.gy, c.gz, c.angle, PS_SOLID, 1, RGB(0, 0, 0));
        EXPECT_EQ(c.drawn, canvas.Count(RGB(0, 0, 0)) > 0);
    }
}

TEST(DgtViewDraw, RasterLinesLieOnTheGrid)
{
    Canvas canvas(300, 200);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    DGT_DrawRaster(v, nullptr, canvas.dc(), 0, 500, 1000, 0, 45, PS_SOLID, 1, RGB(0, 0, 0));
    // Lines at x = 500, 1000, ... 3000 (the last on the right edge, off the bitmap).
    for (int x : {50, 100, 150, 200, 250})
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(x, 150)) << x;
    EXPECT_EQ(White, canvas.At(75, 150));
    // Along at y = 1000 (device row 100).
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(75, 100));
    EXPECT_EQ(White, canvas.At(75, 50));
}

TEST(DgtViewDraw, TinyRasterIsWidenedNotHung)
{
    Canvas canvas(600, 400);
    DGT_View v(1000);
    Frame(v, 3000000, 2000000, 600, 400);
    const auto t0 = std::chrono::steady_clock::now();
    DGT_DrawRaster(v, nullptr, canvas.dc(), 0, 1.0f, 1.0f, 1.0f, 30.0f, PS_SOLID, 1, RGB(0, 0, 0));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(ms, 5000.0);
    EXPECT_GT(canvas.Count(RGB(0, 0, 0)), 0);
}

// ---------------------------------------------------------------------------------------------
// Frames and zones

TEST(DgtViewDraw, WorkAreaFrameAndMiddleLine)
{
    for (int middle : {0, 1}) {
        Canvas canvas(300, 200);
        DGT_View v(1000);
        Frame(v, 3000, 2000, 300, 200);
        const COLORREF c = RGB(128, 0, 64);
        DGT_DrawWorkArea(v, nullptr, canvas.dc(), 0, 100, 200, 300, 400, 3000, 2000, 1, c, middle);
        // Left edge at x = 100 (device 10), right at 2700 (270), bottom at 400 (row 160), top at
        // 1800 (row 20).
        EXPECT_EQ(c, canvas.At(10, 100));
        EXPECT_EQ(c, canvas.At(270, 100));
        EXPECT_EQ(c, canvas.At(150, 160));
        EXPECT_EQ(c, canvas.At(150, 20));
        EXPECT_EQ(White, canvas.At(5, 100));
        // The middle line at (width - right) / 2 = 1350 (device 135), dashed.
        int onMiddle = 0;
        for (int y = 21; y < 160; ++y)
            onMiddle += canvas.At(135, y) == c;
        if (middle) {
            EXPECT_GT(onMiddle, 20);
        } else {
            EXPECT_EQ(0, onMiddle);
        }
    }
}

TEST(DgtViewDraw, VacuumGridElevenByFiveLines)
{
    Canvas canvas(301, 201);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    DGT_DrawVacuumGrid(v, nullptr, canvas.dc(), 0, 3000, 2000, 0, 0, RGB(0, 0, 0));
    // Vertical lines every 300 units (30 pixels), the table's right edge included.
    const std::set<int> cols = canvas.ColumnsWith(RGB(0, 0, 0));
    for (int i = 0; i <= 10; ++i)
        EXPECT_TRUE(cols.count(i * 30)) << i;
    // A dotted line: some of its pixels stay white, many are drawn.
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        drawn += canvas.At(90, y) == RGB(0, 0, 0);
    EXPECT_GT(drawn, 40);
    EXPECT_LT(drawn, 200);
}

TEST(DgtViewDraw, VacuumGridMovesWithTheOriginShiftAsItsZones)
{
    // A device origin 100 units to the right and 50 up: zone c starts at c * 300 - 100.
    Canvas canvas(301, 201);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    DGT_DrawVacuumGrid(v, nullptr, canvas.dc(), 0, 3000, 2000, 100, 50, RGB(0, 0, 0));
    // A column line is dotted down the whole table; a row line leaves one pixel in a column.
    auto lineAt = [&](int x) {
        int drawn = 0;
        for (int y = 0; y < 200; ++y)
            drawn += canvas.At(x, y) == RGB(0, 0, 0);
        return drawn > 40;
    };
    for (int i = 1; i <= 10; ++i) {
        EXPECT_TRUE(lineAt(i * 30 - 10)) << i;
        EXPECT_FALSE(lineAt(i * 30)) << i;
    }
    // The rows: y = r * 500 - 50 up from the bottom (device 200 - (r * 50 - 5)).
    auto rowAt = [&](int y) {
        int drawn = 0;
        for (int x = 0; x < 300; ++x)
            drawn += canvas.At(x, y) == RGB(0, 0, 0);
        return drawn > 60;
    };
    for (int r = 1; r <= 3; ++r) {
        EXPECT_TRUE(rowAt(200 - (r * 50 - 5))) << r;
        EXPECT_FALSE(rowAt(200 - r * 50)) << r;
    }
}

TEST(DgtViewDraw, ZoomDrawsCalibratedPointsDividedByTheZoom)
{
    Canvas canvas(300, 200);
    DGT_View v(1000);
    Frame(v, 1, 1, 1, 1);  // the view's mapping must not matter with a zoom
    DGT_DrawWorkArea(v, nullptr, canvas.dc(), 10, 100, 200, 300, 400, 3000, 2000, 1, RGB(0, 0, 0), 0);
    // Left edge x = 100 / 10, from y = 40 to 180 (device context coordinates, no y flip).
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(10, 100));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(150, 40));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(270, 100));
}

// ---------------------------------------------------------------------------------------------
// The full picture

TEST(DgtViewDraw, CalibrationGridShowsLettersFrameAndMarksOnly)
{
    MirrCalib calib;
    MakeCalibration(calib, 0.0f);
    const tagFPOINT line[] = {{500, 500}, {2500, 500}, {2500, 1500}};
    for (bool gridActive : {false, true}) {
        SCOPED_TRACE(gridActive);
        if (!gridActive) {
            ASSERT_EQ(1, calib.AllocGrid(0));
        } else {
            ASSERT_EQ(1, calib.AllocGrid(1));
        }
        Canvas canvas(300, 200);
        DGT_View v(1000);
        Frame(v, 3000, 2000, 300, 200);
        dgt::PaintState s = Colours();
        s.calib = &calib;
        s.gridShown = true;
        s.gridX = s.gridY = 500;
        s.linesActive = true;
        s.lines.push_back(dgt::DrawLine{0, line, 3});
        s.drawPoints = false;
        s.calibDrawGrid = false;
        s.area = LRECT(100, 100, 100, 100);
        DGT_Paint(v, s, canvas.dc(), nullptr);
        EXPECT_GT(canvas.Count(s.workArea), 0);
        EXPECT_EQ(!gridActive, canvas.Count(s.boundaryLine) > 0);
        EXPECT_EQ(!gridActive, canvas.Count(s.grid) > 0);
        EXPECT_EQ(gridActive, canvas.Count(s.calibCentre) > 0);
        EXPECT_EQ(gridActive, canvas.Count(s.calibPoint) > 0);
        // The side letters in the inverse of the background: black on white.
        EXPECT_GT(canvas.Count(RGB(0, 0, 0)), 0);
    }
}

namespace {

void SaveCanvas(const Canvas& c, int w, int h, const char* name);

// FNV-1a over the pixels of a picture that differ from a picture without the lines (the side
// letters depend on the fonts of the Wine prefix, the lines do not).
uint64_t LinesChecksum(const std::vector<uint32_t>& picture, const std::vector<uint32_t>& without)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t p = picture[i] != without[i] ? picture[i] : 0xFFFFFFFFu;
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

}  // namespace

// The digitized lines with their point marks, pixel for pixel as a line to every point and two
// strokes for every mark draw them, and as the drawing of one call a point drew them before
// (its checksums).
TEST(DgtViewDraw, DigitizedLinesAndPointMarksPixelForPixel)
{
    const int w = 400, h = 300;
    MirrCalib calib;
    MakeCalibration(calib, 15.0f);
    ASSERT_EQ(1, calib.AllocGrid(0));
    // A zigzag leaving the picture to the left and below; points repeated and points a fraction
    // of a pixel apart; a single point; a line without points; a line out over the top right
    // corner with its marks cut by the edges; a line back over the first in another colour.
    std::vector<tagFPOINT> zigzag;
    for (int i = 0; i < 30; ++i)
        zigzag.push_back(tagFPOINT(float(1500 - i * 60), float(i % 2 ? 1400 - i * 50 : 1100 - i * 50)));
    const tagFPOINT dense[] = {{600, 600},  {600, 600},  {602, 601},  {640, 640},  {640, 640},
                               {641, 642},  {700, 700},  {900, 650},  {900, 650},  {1200, 1000}};
    const tagFPOINT single[] = {{2200, 300}};
    const tagFPOINT corner[] = {{2600, 1700}, {2950, 1950}, {2990, 1999}, {3005, 2010}, {2998, 1960}, {2700, 1990}};
    const tagFPOINT across[] = {{200, 1800}, {1500, 1100}, {2800, 200}, {7, 3}};
    struct Case {
        const char* name;
        bool calibrated;
        RECT clip;  // the update rectangle; empty: the whole picture
        uint64_t checksum;
    };
    const Case cases[] = {
        {"calibrated", true, RECT{0, 0, 0, 0}, 0x507106b49cd9bb3dull},
        {"plain", false, RECT{0, 0, 0, 0}, 0x29022da2738a5b29ull},
        {"calibrated, update rectangle", true, RECT{60, 40, 250, 220}, 0xde518edca7352e35ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DGT_View v(1000);
        Frame(v, 3000, 2000, w, h);
        dgt::PaintState s = Colours();
        s.calib = c.calibrated ? &calib : nullptr;
        s.originX = 40;
        s.originY = -30;
        s.scaleX = 1.02f;
        s.scaleY = 0.97f;
        s.gridShown = true;
        s.gridX = s.gridY = 500;
        s.area = LRECT(100, 100, 100, 100);
        s.drawPoints = true;
        s.linesActive = true;
        s.lines.push_back(dgt::DrawLine{0, zigzag.data(), int32_t(zigzag.size())});
        s.lines.push_back(dgt::DrawLine{1, dense, 10});
        s.lines.push_back(dgt::DrawLine{2, single, 1});
        s.lines.push_back(dgt::DrawLine{1, nullptr, 0});
        s.lines.push_back(dgt::DrawLine{7, corner, 6});
        s.lines.push_back(dgt::DrawLine{1, across, 4});
        auto clipped = [&](const Canvas& canvas) {
            if (c.clip.right > c.clip.left)
                IntersectClipRect(canvas.dc(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
        };

        Canvas painted(w, h);
        clipped(painted);
        DGT_Paint(v, s, painted.dc(), nullptr);

        // The same picture without the lines, then the lines point by point.
        Canvas without(w, h);
        clipped(without);
        dgt::PaintState bare = s;
        bare.linesActive = false;
        DGT_Paint(v, bare, without.dc(), nullptr);
        Canvas expected(w, h);
        clipped(expected);
        DGT_Paint(v, bare, expected.dc(), nullptr);
        HDC dc = expected.dc();
        for (const dgt::DrawLine& l : s.lines) {
            if (l.count <= 0)
                continue;
            HPEN pen = CreatePen(PS_SOLID, 1, dgt::LineColour(s, l.kind));
            HGDIOBJ old = SelectObject(dc, pen);
            std::vector<POINT> at;
            for (int32_t k = 0; k < l.count; ++k) {
                float x = l.points[k].x, y = l.points[k].y;
                if (s.calib)
                    calib.Map(&x, &y, 0);
                at.push_back(v.MapToDevice(x, y));
            }
            MoveToEx(dc, at[0].x, at[0].y, nullptr);
            for (const POINT& p : at)
                LineTo(dc, p.x, p.y);
            for (const POINT& p : at) {
                MoveToEx(dc, p.x - 4, p.y - 4, nullptr);
                LineTo(dc, p.x + 5, p.y + 5);
                MoveToEx(dc, p.x - 4, p.y + 4, nullptr);
                LineTo(dc, p.x + 5, p.y - 5);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }

        const std::vector<uint32_t> got = painted.Pixels(), want = expected.Pixels(), bg = without.Pixels();
        int differ = 0, lines = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            differ += got[i] != want[i];
            lines += got[i] != bg[i];
        }
        EXPECT_EQ(0, differ) << "pixels unlike the point-by-point drawing";
        EXPECT_GT(lines, 300);
        // Outside the update rectangle nothing was drawn.
        if (c.clip.right > c.clip.left) {
            EXPECT_EQ(0, painted.CountNot(RECT{c.clip.right, 0, w, h}, White));
        }
        const uint64_t sum = LinesChecksum(got, bg);
        EXPECT_EQ(c.checksum, sum) << std::hex << "0x" << sum;
        // For a person to look at.
        if (&c == &cases[0])
            SaveCanvas(painted, w, h, "DigitLinesMarked");
    }
}

// A 32-bit bitmap of w x h, either a DIB section (top-down or bottom-up: its marks are written
// into its pixels straight) or a bitmap of the screen's format (GDI draws every stroke), with a
// memory context; the pixels read back top row first.
class AnyBitmap {
public:
    enum Kind { TopDown, BottomUp, Screen };
    AnyBitmap(Kind kind, int w, int h) : w_(w), h_(h)
    {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        if (kind == Screen) {
            bmp_ = CreateCompatibleBitmap(screen, w, h);
        } else {
            BITMAPINFO bi = Info(kind == TopDown ? -h : h);
            void* bits = nullptr;
            bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        }
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bmp_);
        RECT r{0, 0, w, h};
        FillRect(dc_, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~AnyBitmap()
    {
        SelectObject(dc_, old_);
        DeleteObject(bmp_);
        DeleteDC(dc_);
    }
    AnyBitmap(const AnyBitmap&) = delete;
    AnyBitmap& operator=(const AnyBitmap&) = delete;
    HDC dc() const { return dc_; }
    bool Made() const { return bmp_ != nullptr; }
    std::vector<uint32_t> Pixels() const
    {
        GdiFlush();
        std::vector<uint32_t> p(size_t(w_) * size_t(h_));
        BITMAPINFO bi = Info(-h_);
        SelectObject(dc_, old_);
        GetDIBits(dc_, bmp_, 0, UINT(h_), p.data(), &bi, DIB_RGB_COLORS);
        SelectObject(dc_, bmp_);
        for (uint32_t& v : p)
            v &= 0xFFFFFFu;
        return p;
    }

private:
    BITMAPINFO Info(int height) const
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w_;
        bi.bmiHeader.biHeight = height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        return bi;
    }
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The lines and marks of many points written into a DIB section's pixels light the pixels GDI's
// strokes light in a bitmap of the screen: lines of every slope and length (short steps of every
// direction among them, ties between two pixels included), with and without marks, wholly
// inside, cut by the picture's edges and by an update rectangle, of three colours over each
// other; a clip of two rectangles and a context that draws inverting are left to GDI and agree as
// well.
TEST(DgtViewDraw, PointMarksInThePixelsEqualGdiStrokes)
{
    const int w = 320, h = 200;
    std::vector<std::vector<tagFPOINT>> store;
    dgt::PaintState s = Colours();
    s.drawPoints = true;
    s.linesActive = true;
    for (int l = 0; l < 40; ++l) {
        std::vector<tagFPOINT> line;
        for (int i = 0; i < 25; ++i)
            line.push_back(tagFPOINT(float((l * 71 + i * 137) % 3100) - 40.0f, float((l * 53 + i * 97) % 2100) - 40.0f));
        store.push_back(line);
    }
    // Walks of short steps, up to some 16 pixels either way, inside the picture.
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(2 * range + 1)) - range;
    };
    for (int l = 0; l < 6; ++l) {
        std::vector<tagFPOINT> line;
        float x = 500.0f + 400.0f * float(l), y = 1000.0f;
        for (int i = 0; i < 150; ++i) {
            line.push_back(tagFPOINT(x, y));
            x = std::min(2900.0f, std::max(100.0f, x + float(next(150))));
            y = std::min(1900.0f, std::max(100.0f, y + float(next(150))));
        }
        store.push_back(line);
    }
    for (size_t l = 0; l < store.size(); ++l)
        s.lines.push_back(dgt::DrawLine{int32_t(l % 3), store[l].data(), int32_t(store[l].size())});
    DGT_View v(1000);
    Frame(v, 3000, 2000, w, h);
    struct Case {
        const char* name;
        std::function<void(HDC)> prepare;
        bool marks;
    };
    const Case cases[] = {
        {"whole picture", [](HDC) {}, true},
        {"whole picture, lines alone", [](HDC) {}, false},
        {"update rectangle", [](HDC dc) { IntersectClipRect(dc, 37, 21, 250, 163); }, true},
        {"update rectangle, lines alone", [](HDC dc) { IntersectClipRect(dc, 37, 21, 250, 163); }, false},
        {"two rectangles", [](HDC dc) {
             HRGN a = CreateRectRgn(10, 10, 120, 90), b = CreateRectRgn(150, 60, 300, 190);
             CombineRgn(a, a, b, RGN_OR);
             SelectClipRgn(dc, a);
             DeleteObject(a);
             DeleteObject(b);
         }, true},
        {"inverting", [](HDC dc) { SetROP2(dc, R2_NOT); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.drawPoints = c.marks;
        AnyBitmap screen(AnyBitmap::Screen, w, h), top(AnyBitmap::TopDown, w, h), bottom(AnyBitmap::BottomUp, w, h);
        ASSERT_TRUE(screen.Made() && top.Made() && bottom.Made());
        for (const AnyBitmap* b : {&screen, &top, &bottom}) {
            c.prepare(b->dc());
            DGT_PaintLines(v, s, b->dc(), 0, s.lines.size());
        }
        const std::vector<uint32_t> want = screen.Pixels();
        size_t lit = 0;
        for (uint32_t p : want)
            lit += p != 0xFFFFFFu;
        EXPECT_GT(lit, 2000u);
        EXPECT_TRUE(top.Pixels() == want) << "a top-down section differs from GDI's strokes";
        EXPECT_TRUE(bottom.Pixels() == want) << "a bottom-up section differs from GDI's strokes";
    }
}

TEST(DgtViewDraw, PaintCopiesTheOriginAndScaleOfTheOptions)
{
    Canvas canvas(300, 200);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    dgt::PaintState s = Colours();
    s.workAreaShown = false;
    s.gridShown = false;
    s.originX = 1000;
    s.scaleX = 0.5f;
    const tagFPOINT line[] = {{0, 1000}, {0, 1500}};
    s.linesActive = true;
    s.lines.push_back(dgt::DrawLine{1, line, 2});
    s.drawPoints = false;
    DGT_Paint(v, s, canvas.dc(), nullptr);
    EXPECT_EQ(1000.0f, v.originX);
    EXPECT_EQ(0.5f, v.scaleX);
    // x = (0 + 1000) * 0.5 = 500: device column 50.
    EXPECT_EQ(s.internalLine, canvas.At(50, 70));
}

TEST(DgtViewDraw, CalibrationMarksByKindAndTheTestFigure)
{
    MirrCalib calib;
    MakeCalibration(calib, 0.0f);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    dgt::PaintState s = Colours();
    s.calib = &calib;
    s.calibLineWidth = 1;
    s.calibDrawGrid = false;
    s.selRow = 0;
    for (int type : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        Canvas canvas(301, 201);
        s.calibPointType = type;
        DGT_DrawCalibMarks(v, s, canvas.dc(), 0);
        // The centre node (row 2, column 2: 2000, 1333) in the centre colour, row 0 selected.
        EXPECT_GT(canvas.Count(s.calibCentre), 0);
        EXPECT_GT(canvas.Count(s.calibSelPoint), 0);
        EXPECT_GT(canvas.Count(s.calibPoint), 0);
        EXPECT_EQ(0, canvas.Count(s.grid));
    }
    {
        Canvas canvas(301, 201);
        s.calibDrawGrid = true;
        DGT_DrawCalibMarks(v, s, canvas.dc(), 0);
        EXPECT_GT(canvas.Count(s.grid), 100);
    }
    {
        Canvas canvas(301, 201);
        s.calibFlags = dgt::CalibScaleMode;
        s.calibOffsetX = 1000;
        DGT_DrawCalibMarks(v, s, canvas.dc(), 0);
        EXPECT_EQ(0, canvas.Count(s.calibSelPoint));
        // The nominal corner at 3937, 3937 lies off this 3000-wide table; the square's left side
        // at 7874 too: the moved figure (x + 1000) as well. Only what falls inside shows.
        Canvas wide(1001, 1001);
        Frame(v, 30000, 30000, 1000, 1000);
        DGT_DrawCalibMarks(v, s, wide.dc(), 0);
        EXPECT_EQ(s.calibCentre, wide.At(131, 1000 - 200));  // nominal L's upright at x = 3937
        EXPECT_EQ(s.calibPoint, wide.At(164, 1000 - 200));   // moved by 1000: x = 4937
    }
}

// ---------------------------------------------------------------------------------------------
// Marks that follow the mouse

TEST(DgtViewDraw, CursorCrossRemovalAndRedrawing)
{
    Canvas canvas(300, 200);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    dgt::PaintState s = Colours();
    s.drawLineDynamically = false;
    const std::vector<uint32_t> blank = canvas.Pixels();
    // Nothing stored yet: the removal changes no pixel.
    DGT_DrawCursorCross(v, s, canvas.dc(), 100, 100, 1);
    EXPECT_EQ(blank, canvas.Pixels());
    EXPECT_EQ(int32_t(DGT_View::NoCross), v.crossX);
    // Drawn: 32-pixel arms; the position is stored.
    DGT_DrawCursorCross(v, s, canvas.dc(), 100, 100, 2);
    EXPECT_EQ(100, v.crossX);
    EXPECT_EQ(100, v.crossY);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(90, 100));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(100, 110));
    // Moved: the old one goes, the new one comes.
    DGT_DrawCursorCross(v, s, canvas.dc(), 200, 50, 1 | 2);
    EXPECT_EQ(White, canvas.At(90, 100));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(190, 50));
    // Drawn twice at one place it is gone.
    DGT_DrawCursorCross(v, s, canvas.dc(), 200, 50, 2);
    EXPECT_EQ(blank, canvas.Pixels());
    // The thread cursor crosses the whole window.
    s.threadCursor = true;
    DGT_DrawCursorCross(v, s, canvas.dc(), 150, 60, 2);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(5, 60));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(150, 195));
    DGT_DrawCursorCross(v, s, canvas.dc(), 10, 10, 1);
    EXPECT_EQ(blank, canvas.Pixels());
}

TEST(DgtViewDraw, RubberBandAndLastSegment)
{
    Canvas canvas(300, 200);
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    dgt::PaintState s = Colours();
    // The band inverts with the background colour: on white it shows in that colour.
    s.background = RGB(192, 192, 192);
    const tagFPOINT one[] = {{1000, 1000}};
    s.linesActive = true;
    s.lines.push_back(dgt::DrawLine{0, one, 1});
    const std::vector<uint32_t> blank = canvas.Pixels();
    // One point: no segment, but its mark, as a paint of the lines draws it (a lone drill shows
    // as it is clicked); the cross is not touched.
    {
        Canvas first(300, 200);
        DGT_DrawLastSegment(v, s, first.dc());
        EXPECT_EQ(s.boundaryLine, first.At(97, 97));
        EXPECT_EQ(s.boundaryLine, first.At(103, 97));
        EXPECT_EQ(s.boundaryLine, first.At(97, 103));
        EXPECT_EQ(White, first.At(100, 90));
        EXPECT_EQ(int32_t(DGT_View::NoCross), v.crossX);
    }
    // The cross with its rubber band from the line's last point (100, 100) to the cursor.
    DGT_DrawCursorCross(v, s, canvas.dc(), 200, 100, 2);
    EXPECT_EQ(s.background, canvas.At(150, 100));
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(200, 90));
    DGT_DrawCursorCross(v, s, canvas.dc(), 200, 100, 1);
    EXPECT_EQ(blank, canvas.Pixels());
    // In calibration the cross comes without the band, as the lines are not drawn.
    {
        MirrCalib calib;
        ASSERT_EQ(1, calib.Define("test", "", 3000.0f, 2000.0f, 4, 4));
        ASSERT_EQ(1, calib.AllocGrid(1));
        s.calib = &calib;
        DGT_DrawCursorCross(v, s, canvas.dc(), 200, 100, 2);
        EXPECT_EQ(RGB(255, 255, 255), canvas.At(150, 100));
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(v.crossX, v.crossY - 10));
        DGT_DrawCursorCross(v, s, canvas.dc(), 200, 100, 1);
        EXPECT_EQ(blank, canvas.Pixels());
        s.calib = nullptr;
    }
    // Two points: the segment is drawn, the cross stays as it was.
    const tagFPOINT two[] = {{1000, 1000}, {2000, 1000}};
    s.lines.back() = dgt::DrawLine{0, two, 2};
    s.drawLineDynamically = false;
    DGT_DrawCursorCross(v, s, canvas.dc(), 250, 30, 2);
    DGT_DrawLastSegment(v, s, canvas.dc());
    EXPECT_EQ(s.boundaryLine, canvas.At(150, 100));
    EXPECT_EQ(250, v.crossX);
    EXPECT_EQ(RGB(0, 0, 0), canvas.At(240, 30));
    // With the point marks: an "x" at the new point (200, 100).
    s.drawPoints = true;
    Canvas marked(300, 200);
    DGT_DrawLastSegment(v, s, marked.dc());
    EXPECT_EQ(s.boundaryLine, marked.At(197, 97));
    EXPECT_EQ(s.boundaryLine, marked.At(203, 97));
}

TEST(DgtViewDraw, ArrowWithoutGridAndOfLengthZero)
{
    DGT_View v(1000);
    Frame(v, 3000, 2000, 300, 200);
    dgt::PaintState s = Colours();
    MirrCalib empty;  // no set: no rows, no columns
    for (MirrCalib* c : {static_cast<MirrCalib*>(nullptr), &empty}) {
        Canvas canvas(300, 200);
        s.calib = c;
        v.anchorX = 20;
        v.anchorY = 150;
        v.cursorX = 220;
        v.cursorY = 150;
        DGT_DrawArrow(v, s, canvas.dc());
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(120, 150));
        // The head: two strokes back from the tip.
        EXPECT_GT(canvas.Count(RGB(0, 0, 0)), 200);
        // Drawn again it is gone.
        DGT_DrawArrow(v, s, canvas.dc());
        EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0)));
    }
    Canvas canvas(300, 200);
    v.cursorX = v.anchorX;
    v.cursorY = v.anchorY;
    DGT_DrawArrow(v, s, canvas.dc());
    EXPECT_EQ(0, canvas.Count(RGB(0, 0, 0)));
    // With a grid the arrow bends through the calibration cells and still ends at the cursor.
    MirrCalib calib;
    MakeCalibration(calib, 10.0f);
    s.calib = &calib;
    v.cursorX = 220;
    v.cursorY = 30;
    Canvas bent(300, 200);
    DGT_DrawArrow(v, s, bent.dc());
    EXPECT_GT(bent.Count(RGB(0, 0, 0)), 150);
}

// ---------------------------------------------------------------------------------------------
// Pictures for a person to look at

namespace {

void SaveCanvas(const Canvas& c, int w, int h, const char* name)
{
    svtest::Bitmap b;
    b.width = w;
    b.height = h;
    b.pixels = c.Pixels();
#ifdef SV_SCREENSHOT_DIR
    EXPECT_TRUE(svtest::SavePng(b, svtest::ScreenshotDir() + "/" + name + ".png"));
#endif
}

}  // namespace

TEST(DgtViewDraw, TableAndCalibrationPictures)
{
    const int w = 960, h = 400;
    MirrCalib calib;
    MakeCalibration(calib, 25.0f);
    DGT_View v(1000);
    Frame(v, 94487, 39369, w, h);
    dgt::PaintState s = Colours();
    s.background = RGB(192, 192, 192);
    s.calib = &calib;
    s.tableWidth = 94487;
    s.tableHeight = 39369;
    s.area = LRECT(2000, 2000, 2000, 2000);
    s.gridX = s.gridY = 3936.96f;
    s.gridZ = 3936.96f;
    s.gridAngle = 45.0f;
    s.projector = true;
    std::vector<tagFPOINT> star;
    for (int i = 0; i <= 10; ++i) {
        const double a = 3.14159265358979 * i / 5;
        const double r = i % 2 ? 6000 : 12000;
        star.push_back(tagFPOINT(float(30000 + r * std::cos(a)), float(20000 + r * std::sin(a))));
    }
    const tagFPOINT hole[] = {{28000, 18000}, {32000, 18000}, {32000, 22000}, {28000, 22000}, {28000, 18000}};
    s.linesActive = true;
    s.lines.push_back(dgt::DrawLine{0, star.data(), int32_t(star.size())});
    s.lines.push_back(dgt::DrawLine{1, hole, 5});
    // The calibration set covers 3000 x 2000 units: stretch it over this table.
    calib.SetSize(tagFPOINT(94487.0f, 39369.0f));
    ASSERT_EQ(1, calib.AllocGrid(0));
    {
        Canvas c(w, h, s.background);
        DGT_Paint(v, s, c.dc(), nullptr);
        EXPECT_GT(c.Count(s.boundaryLine), 100);
        EXPECT_GT(c.Count(s.internalLine), 20);
        SaveCanvas(c, w, h, "DigitTable");
    }
    ASSERT_EQ(1, calib.AllocGrid(1));
    {
        Canvas c(w, h, s.background);
        DGT_Paint(v, s, c.dc(), nullptr);
        EXPECT_EQ(0, c.Count(s.boundaryLine));
        EXPECT_GT(c.Count(s.calibCentre), 10);
        SaveCanvas(c, w, h, "DigitCalibration");
    }
}

// ---------------------------------------------------------------------------------------------
// The kept picture of a window

namespace {

struct KeptWindow {
    DGT_View* view = nullptr;
    dgt::PaintState* state = nullptr;
    dgt::KeptPicture picture;
};

LRESULT CALLBACK KeptWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* k = reinterpret_cast<KeptWindow*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (msg == WM_PAINT && k) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        k->picture.Paint(*k->view, *k->state, dc, w, HBRUSH(GetStockObject(LTGRAY_BRUSH)));
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// The window's client area as the screen shows it (alpha left out).
std::vector<uint32_t> OnScreen(HWND w)
{
    RECT rc;
    GetClientRect(w, &rc);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    std::vector<uint32_t> out;
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x) {
            const int sx = o.x + x, sy = o.y + y;
            const bool in = sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height;
            out.push_back(in ? screen.At(sx, sy) & 0xFFFFFF : 0xFF000000u);
        }
    return out;
}

}  // namespace

// A window painting through its kept picture shows, after every change of what it shows, the
// picture a full drawing onto its erased background makes; and the picture is really kept:
// repaints that changed nothing of it, or only the current line, copy it; a line finished is
// drawn onto it.
TEST(DgtViewDraw, KeptPictureEqualsAFreshDrawingAfterEveryChange)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = KeptWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "SvKeptPictureTest";
    RegisterClassA(&wc);
    const int w = 400, h = 300;
    HWND win = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "kept", WS_POPUP, 40, 40, w, h, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_TRUE(win);

    MirrCalib calib;
    MakeCalibration(calib, 15.0f);
    ASSERT_EQ(1, calib.AllocGrid(0));
    DGT_View v(1000);
    Frame(v, 3000, 2000, w, h);
    dgt::PaintState s = Colours();
    s.background = RGB(192, 192, 192);
    s.calib = &calib;
    s.gridShown = true;
    s.gridX = s.gridY = 500;
    s.area = LRECT(100, 100, 100, 100);
    s.drawPoints = true;
    s.linesActive = true;
    s.hasCurrent = true;
    // Three finished lines (one crossing the others in another colour) and the current one.
    std::vector<std::vector<tagFPOINT>> lines = {
        {{300, 300}, {900, 400}, {1500, 300}, {2100, 900}},
        {{400, 1600}, {1200, 700}, {2600, 500}},
        {{200, 1000}, {2800, 1200}, {2850, 1900}},
        {{1000, 1500}, {1400, 1700}},
    };
    const int32_t kinds[] = {0, 1, 2, 0, 1, 0};
    // Each line's change count, as its own functions give a line a new one.
    std::vector<uint64_t> revisions = {1, 2, 3, 4};
    auto gather = [&] {
        s.lines.clear();
        for (size_t i = 0; i < lines.size(); ++i)
            s.lines.push_back(
                dgt::DrawLine{kinds[i % 6], lines[i].data(), int32_t(lines[i].size()), revisions[i]});
    };
    gather();
    // A placed piece of the given corners, the pen down from the second on.
    auto place = [&](std::initializer_list<tagFPOINT> corners) {
        auto* k = new DGT_Kus;
        k->pointCount = k->outerCount = int32_t(corners.size());
        k->points = SvHeapAllocArray<tagAPOINT>(corners.size());
        int i = 0;
        for (const tagFPOINT& c : corners) {
            ATR a;
            a.SetPen(0, i > 0);
            k->points[i++] = tagAPOINT(c.x, c.y, a);
        }
        v.pieces[v.pieceCount++] = k;
        v.PiecesChanged();
        return k;
    };
    // A square outline.
    ASSERT_TRUE(v.Reserve(1));
    DGT_Kus* piece = place({{1700, 1300}, {2500, 1300}, {2500, 1800}, {1700, 1800}, {1700, 1300}});
    KeptWindow kept;
    kept.view = &v;
    kept.state = &s;
    SetWindowLongPtrA(win, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&kept));
    ShowWindow(win, SW_SHOW);
    SetForegroundWindow(win);

    using Use = dgt::KeptPicture::Use;
    struct Step {
        const char* name;
        std::function<void()> change;
        Use use;
        RECT update;  // empty: the whole window
    };
    const Step steps[] = {
        {"first paint", [] {}, Use::Made, {}},
        {"nothing changed", [] {}, Use::Copied, {}},
        {"a point added to the current line", [&] { lines[3].push_back(tagFPOINT(1900, 1500)); }, Use::Copied, {}},
        {"a new line: the current one finished",
         [&] {
             lines.push_back({{2300, 200}, {2500, 400}});
             revisions.push_back(5);
         },
         Use::Extended, {}},
        {"a part of the window", [] {}, Use::Copied, RECT{30, 20, 180, 140}},
        {"a point of a finished line moved in place",
         [&] {
             lines[1][1] = tagFPOINT(1250, 650);
             revisions[1] = 6;
         },
         Use::Made, {}},
        {"the last finished line taken back",
         [&] {
             lines.erase(lines.end() - 2);
             revisions.erase(revisions.end() - 2);
         },
         Use::Made, {}},
        {"zoomed in", [&] { Frame(v, 2000, 1500, w, h); }, Use::Made, {}},
        {"scrolled", [&] { s.originX = 150; s.originY = -80; }, Use::Made, {}},
        {"a calibration node moved",
         [&] {
             ASSERT_EQ(1, calib.AllocGrid(1));
             const tagFPOINT n = calib.GetNominal(1, 1);
             ASSERT_EQ(1, calib.SetMeasured(1, 1, tagFPOINT(n.x + 90, n.y + 60)));
             ASSERT_EQ(1, calib.AllocGrid(0));
         },
         Use::Made, {}},
        {"a placed piece's corner moved",
         [&] {
             piece->points[2].x = 2600;
             v.PiecesChanged();
         },
         Use::Made, {}},
        {"a side of a placed piece lifted",
         [&] {
             piece->points[3].atr.SetPen(0, 0);
             v.PiecesChanged();
         },
         Use::Made, {}},
        {"a second piece placed",
         [&] {
             ASSERT_TRUE(v.Reserve(2));
             place({{300, 1800}, {900, 1900}, {600, 1400}});
         },
         Use::Made, {}},
        {"the placed pieces cleared", [&] { v.FreeKus(); }, Use::Made, {}},
        {"a line colour", [&] { s.internalLine = RGB(250, 120, 0); }, Use::Made, {}},
        {"point marks off", [&] { s.drawPoints = false; }, Use::Made, {}},
        {"every line finished", [&] { s.hasCurrent = false; }, Use::Extended, {}},
        {"a larger window",
         [&] { SetWindowPos(win, nullptr, 0, 0, w + 60, h + 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); },
         Use::Made, {}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        st.change();
        gather();
        if (st.update.right > st.update.left)
            InvalidateRect(win, &st.update, TRUE);
        else
            InvalidateRect(win, nullptr, TRUE);
        UpdateWindow(win);
        EXPECT_EQ(int(st.use), int(kept.picture.LastUse()));

        RECT rc;
        GetClientRect(win, &rc);
        Canvas fresh(rc.right, rc.bottom, s.background);
        DGT_Paint(v, s, fresh.dc(), win);
        std::vector<uint32_t> want = fresh.Pixels();
        for (uint32_t& p : want)
            p &= 0xFFFFFF;
        EXPECT_GT(fresh.Count(s.boundaryLine), 50);
        // The screen shows the window's surface a moment after the paint.
        std::vector<uint32_t> got;
        const DWORD until = GetTickCount() + 5000;
        do {
            svtest::PumpMessages();
            got = OnScreen(win);
        } while (got != want && GetTickCount() < until);
        size_t differ = 0;
        for (size_t i = 0; i < got.size() && i < want.size(); ++i)
            differ += got[i] != want[i];
        EXPECT_EQ(want.size(), got.size());
        EXPECT_EQ(0u, differ) << "pixels unlike a fresh drawing";
    }
    svtest::SaveScreenshot("DigitKeptPicture");
    DestroyWindow(win);
}
