// Painting of the nest window and its overlays: pixels read back from a 32-bit memory context,
// and from a real frame window under the display (WM_PAINT after a resize, XOR drawings on the
// window, the magnifier's picture after mouse moves).
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_Paint.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/win/DSP_Magnify.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/DibCanvas.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

const COLORREF Back = RGB(10, 10, 10);

// A canvas filled with the background unless told otherwise.
class Canvas : public svtest::DibCanvas {
public:
    Canvas(int w, int h, COLORREF fill = Back) : DibCanvas(w, h, fill) {}
};

// Every pixel of a paint against the picture expected of it, which shows more than `painted`
// pixels off the background (so that an empty picture cannot pass).
void ExpectSamePixels(const Canvas& drawn, const Canvas& expected, int width, int height, int painted)
{
    int differ = 0, shown = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            differ += drawn.At(x, y) != expected.At(x, y);
            shown += expected.At(x, y) != Back;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(shown, painted);
}

// The colour slots the tests set, all distinct.
struct Slot {
    int index;
    COLORREF colour;
};
const Slot Slots[] = {
    {Color::Nested, RGB(200, 0, 0)},           {Color::NestedFlipped, RGB(0, 200, 0)},
    {Color::NestedBump, RGB(0, 0, 200)},       {Color::NestedBumpFlipped, RGB(200, 200, 0)},
    {Color::Selected, RGB(200, 0, 200)},       {Color::SelectedFlipped, RGB(0, 200, 200)},
    {Color::SelectedBump, RGB(100, 50, 0)},    {Color::SelectedBumpFlipped, RGB(50, 100, 150)},
    {Color::NestAxis, RGB(255, 128, 0)},       {Color::Leather, RGB(250, 250, 250)},
    {Color::LeatherBad, RGB(255, 60, 60)},     {Color::LeatherThin, RGB(60, 60, 255)},
    {Color::WorkArea, RGB(0, 255, 0)},         {Color::Grid, RGB(128, 128, 255)},
    {Color::Background, RGB(0, 0, 0)},         {Color::Arrow, RGB(255, 255, 0)},
};

COLORREF Colour(int index)
{
    for (const Slot& s : Slots)
        if (s.index == index)
            return s.colour;
    return 0;
}

class PaintTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        g_NestSessions.Alloc(2);
        for (int i = 0; i < 2; ++i)
            sessions.push_back(g_NestSessions.Add(i));
        // One area with two windows: the second session's view is the partner of the first.
        layout = new HN_NestLayout(int32_t(sessions[0]->key), int32_t(sessions[1]->key));
        for (HN_NestSession* s : sessions) {
            s->layout = layout;
            s->options = new Options;
            s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, int(s->key - 1000));
            s->pieceMenu = new HN_HandState();
            s->pieceMenu->Reset(*s->options);
            s->matWidth = 4000;
            s->matLength = 3000;
            Options& o = *s->options;
            for (const Slot& slot : Slots)
                o.color[slot.index] = slot.colour;
            o.view_work_area = 0;
            o.view_grid = 0;
            o.view_piece = 1;
            o.view_nest_internal = 1;
            o.view_nest_axis = 1;
            o.ilcalib.OriginX = o.ilcalib.OriginY = 0;
            HN_NestView* v = s->View();
            // 10 nest units to a pixel: x / 10, 300 - y / 10.
            v->m_World = LRECT(0, 3000, 4000, 0);
            v->m_Device = {0, 0, 400, 300};
        }
        s = sessions[0];
        v = s->View();
    }
    void TearDown() override
    {
        for (HWND w : frames)
            if (IsWindow(w))
                DestroyWindow(w);
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        for (HN_NestSession* t : sessions) {
            delete t->calib;
            delete t->options;
            if (t->pieceMenu)
                t->pieceMenu->FreeSelection();
            delete t->pieceMenu;
            if (t->cutSequence)
                SvHeapFree(t->cutSequence - 2);
        }
        delete layout;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }

    // A square nested piece from (x0, y0) to (x1, y1) with, on request, an inner line across its
    // middle and an axis stroke above it; window points made by UpdateScreenPoints.
    HN_NestKus* AddPiece(HN_NestView* view, float x0, float y0, float x1, float y1, uint16_t flags = 0,
                         bool inner = false)
    {
        auto* k = new HN_NestKus;
        std::vector<tagAPOINT> pts;
        ATR down;
        down.SetPen(1, 1);
        ATR up;
        up.SetPen(1, 0);
        for (const auto& c : {std::make_pair(x0, y0), std::make_pair(x0, y1), std::make_pair(x1, y1),
                              std::make_pair(x1, y0), std::make_pair(x0, y0)})
            pts.push_back(tagAPOINT(c.first, c.second, down));
        const float my = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
        if (inner) {
            pts.push_back(tagAPOINT(x0 + w / 5, my, up));
            pts.push_back(tagAPOINT(x1 - w / 5, my, down));
            ATR axisUp = up, axisDown = down;
            axisUp.SetTypPoint(13);
            axisDown.SetTypPoint(13);
            pts.push_back(tagAPOINT(x0 + w / 5, my + h / 4, axisUp));
            pts.push_back(tagAPOINT(x1 - w / 5, my + h / 4, axisDown));
        }
        k->pointCount = int32_t(pts.size());
        k->outerCount = 5;
        k->points = SvHeapAllocArray<tagAPOINT>(pts.size() + 1);
        std::copy(pts.begin(), pts.end(), k->points);
        k->box.SetF(x0, y1, x1, y0);
        k->position = tagAPOINT((x0 + x1) / 2, (y0 + y1) / 2, ATR());
        k->flags = flags;
        const int32_t i = view->count;
        if (uint32_t(i) >= view->capacity)
            view->Resize(view->capacity + 50);
        view->pieces[i] = k;
        view->screenPoints[i] = SvHeapAllocArray<int32_t>(2 * (pts.size() + 1));
        if (inner)
            view->screenAtrs[i] = SvHeapAllocArray<ATR>(pts.size() - 5 + 2);
        k->screenPointCount = inner ? k->pointCount : 5;
        k->screenInnerStart = 5;
        if (inner)
            for (size_t j = 5; j < pts.size(); ++j)
                view->screenAtrs[i][j - 5] = pts[j].atr;
        view->count = i + 1;
        HN_NestSession* owner = view == v ? s : sessions[1];
        view->UpdateScreenPoints(*owner);
        return k;
    }

    void PaintInto(Canvas& c, HN_NestSession* t = nullptr)
    {
        t = t ? t : s;
        HN_PaintNest(*t->View(), *t, c.dc(), nullptr);
    }

    HWND Frame(HN_NestSession* t, intptr_t param, int x, int w, int h)
    {
        g_NestSessions.SetActive(t->key);
        HWND f = CreateWindowExA(0, "TICPROCDLL", "Projector Nesting", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                 x, 0, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 reinterpret_cast<LPVOID>(param));
        if (f) {
            frames.push_back(f);
            ShowWindow(f, SW_SHOWNOACTIVATE);
            UpdateWindow(f);
        }
        return f;
    }

    std::vector<HN_NestSession*> sessions;
    std::vector<HWND> frames;
    HN_NestLayout* layout = nullptr;
    HN_NestSession* s = nullptr;
    HN_NestView* v = nullptr;
};

uint32_t Bgr(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A material file of one boundary line, one bad and one thin area, read back.
DRV_Material* MakeMaterial(const std::string& path, const std::vector<tagFPOINT>& boundary,
                           std::vector<tagFPOINT> bad, std::vector<tagFPOINT> thin)
{
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        w.PutBoundaryPoints(const_cast<tagFPOINT*>(boundary.data()), int(boundary.size()));
        w.PutBadPoints(bad.data(), int(bad.size()));
        w.PutThinPoints(thin.data(), int(thin.size()));
        w.PutMaterialInfo(const_cast<char*>("Hide"), const_cast<char*>(""), 0, 0, 0);
    }
    return new DRV_Material(path.c_str(), 0);
}

}  // namespace

TEST_F(PaintTest, InvertColorAndWindowPoints)
{
    EXPECT_EQ(HN_NestView::InvertColor(RGB(0, 100, 255)), RGB(255, 155, 0));
    EXPECT_EQ(HN_NestView::InvertColor(0xFF123456) >> 24, 0u);

    HN_NestKus* k = AddPiece(v, 1000, 1000, 2000, 2000, 0, true);
    const int32_t* p = v->screenPoints[0];
    EXPECT_EQ(p[0], 100);
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[4], 200);
    EXPECT_EQ(p[5], 100);
    EXPECT_EQ(k->screenInnerStart, 5);
    EXPECT_EQ(p[2 * 5], 120);  // first inner point: x0 + w / 5
    // A new mapping and origin: every point recomputed, the count left as placement set it.
    s->options->ilcalib.OriginX = 1000;
    v->m_Device = {0, 0, 200, 150};
    ASSERT_EQ(v->UpdateScreenPoints(*s), 1);
    EXPECT_FLOAT_EQ(v->originX, 1000.0f);
    EXPECT_EQ(p[0], 100);  // (1000 + 1000) / 20
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(k->screenPointCount, 9);
    // Without an attribute array only the outline is stored, and never past the buffer placement
    // sized (screenPointCount).
    HN_NestKus* plain = AddPiece(v, 0, 0, 500, 500);
    v->screenPoints[1][2 * 5] = -7;
    v->UpdateScreenPoints(*s);
    EXPECT_EQ(v->screenPoints[1][2 * 5], -7);
    EXPECT_EQ(plain->screenInnerStart, 5);
}

TEST_F(PaintTest, ColourSlotsBySelectionBumpAndMirror)
{
    struct Case {
        uint16_t flags;
        bool selected;
        int slot;
    } cases[] = {
        {0x0, false, Color::Nested},           {0x1, false, Color::NestedFlipped},
        {0x2, false, Color::NestedFlipped},    {0x3, false, Color::Nested},
        {0x4, false, Color::NestedBump},       {0x5, false, Color::NestedBumpFlipped},
        {0x0, true, Color::Selected},          {0x2, true, Color::SelectedFlipped},
        {0x4, true, Color::SelectedBump},      {0x6, true, Color::SelectedBumpFlipped},
        {0x7, true, Color::SelectedBump},
    };
    const int n = int(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; ++i) {
        const float x = float(200 + (i % 6) * 600), y = float(300 + (i / 6) * 1200);
        AddPiece(v, x, y, x + 400, y + 400, cases[i].flags);
        if (cases[i].selected) {
            ASSERT_EQ(s->pieceMenu->AppendSelection(i, 0), 1);
        }
    }
    Canvas c(420, 320);
    PaintInto(c);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const int px = (200 + (i % 6) * 600) / 10, py = 300 - (300 + (i / 6) * 1200) / 10;
        // Filled inside, outlined with the inverted colour ("view_piece" 1).
        EXPECT_EQ(c.At(px + 20, py - 20), Colour(cases[i].slot));
        EXPECT_EQ(c.At(px, py - 20), HN_NestView::InvertColor(Colour(cases[i].slot)));
    }
}

TEST_F(PaintTest, OutlineFillAndHatch)
{
    AddPiece(v, 1000, 1000, 2000, 2000, 0, true);
    AddPiece(v, 2500, 1000, 3500, 2000, 0x1, true);
    const COLORREF red = Colour(Color::Nested), green = Colour(Color::NestedFlipped);
    const RECT inside1 = {102, 102, 198, 148}, inside2 = {252, 102, 348, 148};  // above the inner line
    Canvas c(420, 320);

    // 1: filled; the inner lines inverted over the fill, the axis stroke in the axis pen (XOR'd
    // over the fill by the inversion: it shows as a line that is not the fill colour).
    PaintInto(c);
    EXPECT_EQ(c.At(150, 150), HN_NestView::InvertColor(red));  // inner line at y 1500
    EXPECT_EQ(c.At(150, 160), red);
    EXPECT_NE(c.At(150, 125), red);                            // axis stroke at y 1750

    // 0: outline only, inner lines in the piece pen; without "view_nest_axis" no axis stroke.
    c.Fill(Back);
    s->options->view_piece = 0;
    s->options->view_nest_axis = 0;
    PaintInto(c);
    EXPECT_EQ(c.At(150, 160), Back);
    EXPECT_EQ(c.At(100, 160), red);
    EXPECT_EQ(c.At(150, 150), red);
    EXPECT_EQ(c.At(150, 125), Back);
    s->options->view_nest_axis = 1;

    // 2: hatched, the slant flipped for the mirrored piece.
    c.Fill(Back);
    s->options->view_piece = 2;
    s->options->view_nest_internal = 0;
    PaintInto(c);
    const int area = int((inside1.right - inside1.left) * (inside1.bottom - inside1.top));
    for (auto t : {std::make_pair(inside1, red), std::make_pair(inside2, green)}) {
        const int share = 100 * c.Count(t.first, t.second) / area;
        EXPECT_GT(share, 5);
        EXPECT_LT(share, 60);
        EXPECT_EQ(c.Count(t.first, t.second) + c.Count(t.first, Back), area);  // nothing else shows
    }
    auto rising = [&](const RECT& r, COLORREF col) {
        int up = 0, down = 0;
        for (int y = r.top + 1; y < r.bottom - 1; ++y)
            for (int x = r.left; x < r.right - 1; ++x)
                if (c.At(x, y) == col) {
                    up += c.At(x + 1, y - 1) == col;
                    down += c.At(x + 1, y + 1) == col;
                }
        return up > down;
    };
    EXPECT_TRUE(rising(inside1, red));
    EXPECT_FALSE(rising(inside2, green));
    EXPECT_EQ(c.At(100, 160), red);  // the outline over the hatch
}

// Outlines of several points to a pixel, with straight runs along the axes and the diagonals
// both ways, corners that turn back and repeated points, draw the pixels that GDI draws from
// every one of their points: plain, filled (inner lines inverting over the fill) and hatched.
TEST_F(PaintTest, DenseOutlinesDrawThePixelsOfEveryPoint)
{
    // Window points along a path of corners, 0.3 pixels a step, then an inner line the same.
    const POINT corners[] = {{40, 40},  {160, 40},  {200, 80},  {200, 200}, {150, 250}, {150, 150}, {120, 180},
                             {60, 240}, {60, 120},  {90, 120},  {40, 70},   {40, 40}};
    const POINT innerCorners[] = {{70, 60}, {150, 60}, {180, 90}, {180, 190}, {100, 110}, {100, 200}};
    std::vector<int32_t> points;
    auto walk = [&points](const POINT* c, size_t n, bool wiggle) {
        for (size_t i = 0; i + 1 < n; ++i) {
            const int steps = int(std::hypot(double(c[i + 1].x - c[i].x), double(c[i + 1].y - c[i].y)) / 0.3);
            for (int k = 0; k < steps; ++k) {
                const double t = double(k) / steps;
                // A stretch that wiggles a pixel across its line now and then.
                const double w = wiggle && i == 6 ? std::round(std::sin(k * 0.7)) : 0.0;
                points.push_back(int32_t(std::lround(c[i].x + t * (c[i + 1].x - c[i].x) + w)));
                points.push_back(int32_t(std::lround(c[i].y + t * (c[i + 1].y - c[i].y))));
            }
        }
        points.push_back(c[n - 1].x);
        points.push_back(c[n - 1].y);
    };
    walk(corners, sizeof corners / sizeof corners[0], true);
    const int outer = int(points.size() / 2);
    walk(innerCorners, sizeof innerCorners / sizeof innerCorners[0], false);
    const int total = int(points.size() / 2);
    std::vector<ATR> atrs(size_t(total - outer));
    for (size_t j = 0; j < atrs.size(); ++j)
        atrs[j].SetPen(1, j % 400 < 5 ? 0 : 1);  // pen lifted at a few places: separate runs
    HN_NestKus k;
    k.screenPointCount = total;
    k.screenInnerStart = outer;
    const POINT* p = reinterpret_cast<const POINT*>(points.data());
    const COLORREF colour = Colour(Color::Nested);
    s->options->view_nest_internal = 1;
    s->options->view_nest_axis = 0;
    for (int style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        s->options->view_piece = style;
        Canvas drawn(260, 280), expected(260, 280);
        v->m_hDC = drawn.dc();
        HN_DrawNestKus(*v, *s, k, points.data(), atrs.data(), 0, -1);
        v->m_hDC = nullptr;
        // The same from every point, one GDI call per line.
        HDC dc = expected.dc();
        sv::ScopedPen pen(CreatePen(PS_SOLID, 1, style == 1 ? HN_NestView::InvertColor(colour) : colour));
        sv::ScopedBrush solid(CreateSolidBrush(colour));
        sv::ScopedBrush hatch(CreateHatchBrush(HS_BDIAGONAL, colour));
        sv::ScopedSelect keepPen(dc, pen.Get());
        sv::ScopedSelect keepBrush(dc, solid.Get());
        if (style == 1) {
            Polygon(dc, p, outer - 1);
        } else {
            if (style == 2) {
                sv::ScopedRgn region(CreatePolygonRgn(p, outer - 1, WINDING));
                SetBkMode(dc, TRANSPARENT);
                FillRgn(dc, region.Get(), hatch.Get());
            }
            Polyline(dc, p, outer);
        }
        if (style != 0)
            SetROP2(dc, R2_NOT);
        MoveToEx(dc, p[outer - 1].x, p[outer - 1].y, nullptr);
        for (int j = outer; j < total; ++j)
            if (atrs[size_t(j - outer)].IsPen())
                LineTo(dc, p[j].x, p[j].y);
            else
                MoveToEx(dc, p[j].x, p[j].y, nullptr);
        SetROP2(dc, R2_COPYPEN);
        GdiFlush();
        ExpectSamePixels(drawn, expected, 260, 280, 400);
    }
}

// The fills kept between paints follow every change of the pieces: a piece moved or reshaped
// with the same number of points, pieces swapped in the view's order, one taken off, and a
// change of style (a star filled alternately, then hatched with winding). After each change
// the nest is painted twice, each paint compared pixel for pixel with the pieces drawn one by
// one with plain GDI calls.
TEST_F(PaintTest, KeptFillsFollowEveryChangeOfThePieces)
{
    // Outlines of up to six nest points (the buffers AddPiece made hold six).
    auto reshape = [&](HN_NestKus* k, std::vector<std::pair<float, float>> corners) {
        ATR down;
        down.SetPen(1, 1);
        for (size_t j = 0; j < corners.size(); ++j)
            k->points[j] = tagAPOINT(corners[j].first, corners[j].second, down);
        k->pointCount = k->outerCount = k->screenPointCount = k->screenInnerStart = int32_t(corners.size());
        v->UpdateScreenPoints(*s);
    };
    // A nest so large that only one side letter shows, in a corner away from the pieces.
    s->matWidth = 40000;
    s->matLength = 30000;
    AddPiece(v, 500, 500, 1500, 1500);
    AddPiece(v, 1000, 1000, 2000, 2000, 0x1);
    HN_NestKus* star = AddPiece(v, 0, 0, 1, 1, 0x4);
    reshape(star, {{2500, 500}, {3100, 2400}, {1900, 1200}, {3400, 1200}, {2000, 2400}, {2500, 500}});
    AddPiece(v, 1200, 300, 2900, 1100);
    auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        // Painted twice: a changed outline is first filled as it stands, then from its region.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const int style = s->options->view_piece;
            Canvas drawn(420, 320), expected(420, 320);
            PaintInto(drawn);
            // The nest without its pieces (a side letter), then the pieces. (The pieces are
            // hidden, not counted off: that would drop what the paint keeps for them.)
            std::vector<HN_NestKus*> hidden(v->pieces, v->pieces + v->count);
            std::fill(v->pieces, v->pieces + v->count, nullptr);
            PaintInto(expected);
            std::copy(hidden.begin(), hidden.end(), v->pieces);
            HDC dc = expected.dc();
            SetBkMode(dc, TRANSPARENT);
            for (int32_t i = 0; i < v->count; ++i) {
                const HN_NestKus& k = *v->pieces[i];
                const bool flipped = (k.flags & 0x1) != 0, bumped = (k.flags & 0x4) != 0;
                const COLORREF colour =
                    Colour(bumped ? Color::NestedBump : flipped ? Color::NestedFlipped : Color::Nested);
                const POINT* p = reinterpret_cast<const POINT*>(v->screenPoints[i]);
                const int n = k.screenInnerStart;
                sv::ScopedPen pen(CreatePen(PS_SOLID, 1, style == 1 ? HN_NestView::InvertColor(colour) : colour));
                sv::ScopedBrush solid(CreateSolidBrush(colour));
                sv::ScopedBrush hatch(CreateHatchBrush(flipped ? HS_FDIAGONAL : HS_BDIAGONAL, colour));
                sv::ScopedSelect keepPen(dc, pen.Get());
                sv::ScopedSelect keepBrush(dc, solid.Get());
                if (style == 1) {
                    Polygon(dc, p, n - 1);
                } else {
                    sv::ScopedRgn region(CreatePolygonRgn(p, n - 1, WINDING));
                    FillRgn(dc, region.Get(), hatch.Get());
                    Polyline(dc, p, n);
                }
            }
            GdiFlush();
            ExpectSamePixels(drawn, expected, 420, 320, 2000);
        }
    };
    s->options->view_piece = 1;
    compare("first paint");
    compare("painted again");
    reshape(v->pieces[0], {{700, 600}, {700, 1600}, {1700, 1600}, {1700, 600}, {700, 600}});
    compare("moved");
    // The self-crossing star moved by whole pixels (its region moves with it).
    reshape(star, {{2800, 700}, {3400, 2600}, {2200, 1400}, {3700, 1400}, {2300, 2600}, {2800, 700}});
    compare("star moved");
    reshape(v->pieces[1], {{1000, 1000}, {1500, 2200}, {2000, 1000}, {1500, 1300}, {1000, 1000}});
    compare("reshaped");
    std::swap(v->pieces[0], v->pieces[3]);
    std::swap(v->screenPoints[0], v->screenPoints[3]);
    compare("swapped");
    v->count = 3;  // the last stays in the arrays, which free it with the view
    compare("one taken off");
    s->options->view_piece = 2;
    compare("hatched");
    reshape(v->pieces[1], {{1000, 1000}, {1000, 2000}, {2000, 2000}, {2000, 1000}, {1000, 1000}});
    compare("hatched, reshaped");
    s->options->view_piece = 1;
    compare("filled again");
}

// A kept fill goes through the context's clipping region where that fills what FillRgn fills;
// the paint must keep to a clip of the caller's, leave it as it was, and fill as before where
// logical and device coordinates differ.
TEST_F(PaintTest, KeptFillsKeepToTheContextsClipAndOrigin)
{
    s->matWidth = 40000;
    s->matLength = 30000;
    s->options->view_piece = 1;
    AddPiece(v, 500, 500, 1500, 1500);
    AddPiece(v, 1000, 1000, 2000, 2000, 0x1);
    AddPiece(v, 1200, 300, 2900, 1100);
    struct Case {
        const char* name;
        bool clip;     // a clip of the caller's, cutting through every piece
        POINT origin;  // the window origin
    };
    const Case cases[] = {
        {"no clip", false, {0, 0}},
        {"a clip of the caller's", true, {0, 0}},
        {"window origin moved", false, {-15, 10}},
        {"both", true, {-15, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto prepare = [&](Canvas& canvas) {
            HDC dc = canvas.dc();
            SetWindowOrgEx(dc, c.origin.x, c.origin.y, nullptr);
            if (c.clip) {
                sv::ScopedRgn clip(CreateRectRgn(0, 0, 420, 320));
                sv::ScopedRgn hole(CreateRectRgn(80, 60, 170, 140));
                CombineRgn(clip.Get(), clip.Get(), hole.Get(), RGN_DIFF);
                SelectClipRgn(dc, clip.Get());
            }
        };
        // Painted twice: the second fills from the kept regions.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Canvas drawn(420, 320), expected(420, 320);
            prepare(drawn);
            PaintInto(drawn);
            HDC dc = drawn.dc();
            // The caller's clip is back: the hole still refuses a fill after the paint.
            sv::ScopedRgn after(CreateRectRgn(0, 0, 0, 0));
            EXPECT_EQ(GetClipRgn(dc, after.Get()), c.clip ? 1 : 0);
            if (c.clip) {
                sv::ScopedRgn clip(CreateRectRgn(0, 0, 420, 320));
                sv::ScopedRgn hole(CreateRectRgn(80, 60, 170, 140));
                CombineRgn(clip.Get(), clip.Get(), hole.Get(), RGN_DIFF);
                EXPECT_TRUE(EqualRgn(after.Get(), clip.Get()));
            }
            POINT origin = {0, 0};
            GetWindowOrgEx(dc, &origin);
            EXPECT_EQ(origin.x, c.origin.x);
            EXPECT_EQ(origin.y, c.origin.y);

            std::vector<HN_NestKus*> hidden(v->pieces, v->pieces + v->count);
            std::fill(v->pieces, v->pieces + v->count, nullptr);
            prepare(expected);
            PaintInto(expected);
            std::copy(hidden.begin(), hidden.end(), v->pieces);
            HDC e = expected.dc();
            for (int32_t i = 0; i < v->count; ++i) {
                const HN_NestKus& k = *v->pieces[i];
                const COLORREF colour = Colour((k.flags & 0x1) ? Color::NestedFlipped : Color::Nested);
                sv::ScopedPen pen(CreatePen(PS_SOLID, 1, HN_NestView::InvertColor(colour)));
                sv::ScopedBrush solid(CreateSolidBrush(colour));
                sv::ScopedSelect keepPen(e, pen.Get());
                sv::ScopedSelect keepBrush(e, solid.Get());
                Polygon(e, reinterpret_cast<const POINT*>(v->screenPoints[i]), k.screenInnerStart - 1);
            }
            GdiFlush();
            ExpectSamePixels(drawn, expected, 420, 320, 2000);
        }
    }
}

TEST_F(PaintTest, NumbersOnlyForThePiecesInTheCuttingSequence)
{
    s->options->view_piece = 0;
    s->options->color[Color::Background] = HN_NestView::InvertColor(Back);  // side letters unseen
    for (int i = 0; i < 3; ++i)
        AddPiece(v, float(300 + 1200 * i), 1000, float(1300 + 1200 * i), 2500);
    auto textPixels = [&](const Canvas& c, int i) {
        const int x = (300 + 1200 * i) / 10;
        return c.CountNot(RECT{x + 3, 52, x + 97, 197}, Back);
    };
    Canvas c(420, 320);
    PaintInto(c);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(textPixels(c, i), 0);

    // Sequence: piece 2 first, then piece 0; piece 1 is not in the list.
    int32_t* block = SvHeapAllocArray<int32_t>(2 + 5);
    block[0] = 2;
    block[1] = 0;
    s->cutSequence = block + 2;
    s->cutSequence[0] = 2;
    s->cutSequence[1] = 0;
    c.Fill(Back);
    PaintInto(c);
    EXPECT_GT(textPixels(c, 0), 0);
    EXPECT_EQ(textPixels(c, 1), 0);
    EXPECT_GT(textPixels(c, 2), 0);
    const int numberPixels = textPixels(c, 0);

    // The description: name and size/width on the piece without a number only.
    layout->pieceNames.AddText("Vamp");
    layout->sizeNames.Add("42", 0);
    layout->widthNames.Add("F", 0);
    s->options->pieceDescription = 1;
    c.Fill(Back);
    PaintInto(c);
    EXPECT_EQ(textPixels(c, 0), numberPixels);
    EXPECT_GT(textPixels(c, 1), numberPixels);
    // Reloaded options start with it off.
    s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(s->options->pieceDescription, 0);
}

TEST_F(PaintTest, MaterialLinesInTheirColoursNeverFilled)
{
    v->material = MakeMaterial(svtest::TempDir() + "\\paint.mth",
                               {{100, 100}, {100, 2800}, {3500, 2800}, {3500, 100}, {100, 100}},
                               {{500, 500}, {500, 1500}, {1500, 1500}, {1500, 500}, {500, 500}},
                               {{2000, 500}, {2000, 1500}, {3000, 1500}, {3000, 500}, {2000, 500}});
    ASSERT_TRUE(v->material->IsOK());
    ASSERT_EQ(v->material->GetNumLine(), 3);
    // Where each line lies in the nest, read back from the material itself.
    auto rectOf = [&](int i) {
        v->material->SetOffset(0);
        tagAPOINT* p = v->material->GetAPoints(i);
        float l = 1e9f, t = -1e9f, r = -1e9f, b = 1e9f;
        for (int j = 0; j < v->material->GetNumPoint(i); ++j) {
            l = std::min(l, p[j].x);
            r = std::max(r, p[j].x);
            b = std::min(b, p[j].y);
            t = std::max(t, p[j].y);
        }
        v->material->FreePoints(p);
        return RECT{v->WorldToDevX(l), v->WorldToDevY(t), v->WorldToDevX(r), v->WorldToDevY(b)};
    };
    const RECT b = rectOf(1), t = rectOf(2);
    Canvas c(420, 320);
    v->material->SetOffset(50);
    PaintInto(c);
    EXPECT_EQ(c.At(b.left, (b.top + b.bottom) / 2), Colour(Color::LeatherBad));
    EXPECT_EQ(c.At(t.left, (t.top + t.bottom) / 2), Colour(Color::LeatherThin));
    EXPECT_EQ(c.At((b.left + b.right) / 2, (b.top + b.bottom) / 2), Back);  // not filled
    const RECT whole = rectOf(0);
    EXPECT_EQ(c.At(whole.left, (whole.top + whole.bottom) / 2), Colour(Color::Leather));
    v->material->SetOffset(0);

    // The picture is kept: a second paint reuses it; a material of other lines makes it anew.
    const std::vector<tagAPOINT> first = v->materialPicture.points;
    ASSERT_FALSE(first.empty());
    PaintInto(c);
    EXPECT_EQ(v->materialPicture.points.size(), first.size());
    // Thin areas counted as bad take the bad colour.
    v->material->SetThinAsBad(true);
    c.Fill(Back);
    PaintInto(c);
    EXPECT_EQ(c.At(t.left, (t.top + t.bottom) / 2), Colour(Color::LeatherBad));
    delete v->material;
    v->material = new DRV_Material();
    v->material->CreateDefaultRect(1000, 1000);
    c.Fill(Back);
    PaintInto(c);
    EXPECT_EQ(c.At(0, 250), Colour(Color::Leather));
    EXPECT_EQ(c.At(b.right, (b.top + b.bottom) / 2), Back);
    delete v->material;
    v->material = nullptr;
}

TEST_F(PaintTest, SideLettersAtTheirFivePlaces)
{
    // The letters are the inverse of the background: white on black.
    auto around = [](const Canvas& c, int x, int y) {
        RECT r = {std::max(0, x - 40), std::max(0, y - 40), std::min(c.w(), x + 40), std::min(c.h(), y + 40)};
        return c.Count(r, RGB(255, 255, 255));
    };
    Canvas c(420, 320);
    PaintInto(c);
    for (auto p : {std::make_pair(0, 300), std::make_pair(400, 300), std::make_pair(200, 150),
                   std::make_pair(400, 0), std::make_pair(0, 0)})
        EXPECT_GT(around(c, p.first, p.second), 10) << p.first << "," << p.second;
    EXPECT_EQ(around(c, 100, 75), 0);

    // Projector mode: the right window's letters in its half, and "Active Page" greyed below the
    // centre letter.
    HN_NestSession* r = sessions[1];
    s->partnerKey = r->key;
    r->partnerKey = s->key;
    r->projector = 1;
    c.Fill(Back);
    PaintInto(c, r);
    EXPECT_GT(around(c, 300, 150), 10);
    EXPECT_GT(around(c, 200, 300), 10);
    EXPECT_EQ(around(c, 40, 280), 0);
    EXPECT_GT(c.CountNot(RECT{240, 160, 360, 220}, Back), 0);
}

// "Active Page" and the centre letter mark the table half: a placed piece where they stand keeps
// its inside clear of them, while they show on the empty table around it.
TEST_F(PaintTest, ActivePageIsNotPaintedOverAPlacedPiece)
{
    HN_NestSession* r = sessions[1];
    s->partnerKey = r->key;
    r->partnerKey = s->key;
    r->projector = 1;
    r->options->view_piece = 0;  // outlines: the nest shows through a piece
    const RECT label = {240, 160, 360, 220};
    Canvas c(420, 320);
    PaintInto(c, r);
    ASSERT_GT(c.CountNot(label, Back), 0) << "no label to cover";
    const struct {
        float x0, y0, x1, y1;
    } pieces[] = {
        {2400, 800, 3600, 1400},  // the whole label
        {2900, 1000, 3100, 1400}, // its middle only
    };
    for (const auto& p : pieces) {
        HN_NestView* rv = r->View();
        AddPiece(rv, p.x0, p.y0, p.x1, p.y1);
        c.Fill(Back);
        PaintInto(c, r);
        const RECT inside = {LONG(p.x0 / 10) + 1, LONG(300 - p.y1 / 10) + 1, LONG(p.x1 / 10) - 1, LONG(300 - p.y0 / 10) - 1};
        EXPECT_EQ(c.CountNot(inside, Back), 0) << "label inside the piece at x " << p.x0;
        if (p.x1 - p.x0 < 1000) {
            EXPECT_GT(c.CountNot(RECT{label.left, label.top, inside.left - 1, label.bottom}, Back), 0)
                << "the label beside the piece is drawn";
        }
        rv->FreeKus();
    }
}

TEST_F(PaintTest, PartnerPiecesDashedInProjectorMode)
{
    s->projector = 1;
    s->options->view_piece = 0;
    HN_NestView* other = sessions[1]->View();
    AddPiece(other, 1000, 1000, 3000, 2000);
    Canvas c(420, 320);
    PaintInto(c);
    // Along the top edge (y 2000 -> pixel 100) the outline alternates between dash and gap.
    int runs = 0;
    COLORREF last = Back;
    for (int x = 105; x < 295; ++x) {
        const COLORREF p = c.At(x, 100);
        if (p != last && p == Colour(Color::Nested))
            ++runs;
        last = p;
    }
    EXPECT_GE(runs, 4);
    // Outside projector mode the partner's nest is not drawn.
    s->projector = 0;
    c.Fill(Back);
    PaintInto(c);
    EXPECT_EQ(c.Count(RECT{100, 95, 300, 205}, Colour(Color::Nested)), 0);
}

// The paint key, by which the window's kept picture is shown again or drawn anew, follows every
// rewrite of the window points in place, where the pieces, their buffers, counts and positions
// stay: a piece turned about its position, an outline reshaped and its points recomputed, the
// partner's piece reshaped in projector mode. The same points recomputed leave it as it was.
TEST_F(PaintTest, PaintKeyFollowsTheWindowPointsRewrittenInPlace)
{
    s->projector = 1;
    HN_NestView* other = sessions[1]->View();
    HN_NestKus* a = AddPiece(v, 1000, 1000, 3000, 1500);
    HN_NestKus* b = AddPiece(other, 500, 500, 1500, 2500);
    auto key = [&] { return HN_PaintKey(*s, *v, 400, 300, nullptr); };
    uint64_t before = key();
    EXPECT_EQ(key(), before);
    v->UpdateScreenPoints(*s);
    other->UpdateScreenPoints(*sessions[1]);
    EXPECT_EQ(key(), before) << "the same points recomputed";
    // The outline's upper side raised, the reference point left where it is.
    auto raise = [](HN_NestKus* k) {
        for (int32_t j = 0; j < k->outerCount; ++j)
            if (k->points[j].y > k->position.y)
                k->points[j].y += 400.0f;
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"turned about its position",
         [&] {
             const tagAPOINT at = a->position;
             ASSERT_EQ(v->MoveRotatePiece(tagAPOINT(), 0, 90.0f, false, nullptr, false), 1);
             EXPECT_EQ(a->position.x, at.x);
             EXPECT_EQ(a->position.y, at.y);
         }},
        {"reshaped, its points recomputed",
         [&] {
             raise(a);
             v->UpdateScreenPoints(*s);
         }},
        {"the partner's piece reshaped",
         [&] {
             raise(b);
             other->UpdateScreenPoints(*sessions[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        const uint64_t after = key();
        EXPECT_NE(after, before);
        before = after;
    }
}

TEST_F(PaintTest, FramesAndGridOnThePixelsOfTheViewMapping)
{
    Options& o = *s->options;
    o.view_work_area = 1;
    o.ViewMargin = 1;
    o.area.Set(500, 500, 1000, 300);  // work area x 500..3000, y 300..2500
    o.width_cursor_line = 1;
    Canvas c(420, 320);
    PaintInto(c);
    const COLORREF wa = Colour(Color::WorkArea);
    EXPECT_EQ(c.At(0, 150), wa);
    EXPECT_EQ(c.At(200, 300), wa);
    EXPECT_EQ(c.At(200, 0), wa);
    auto anyIn = [&](int x0, int x1, int y0, int y1, COLORREF col) {
        return c.Count(RECT{x0, y0, x1, y1}, col) > 0;
    };
    // Dash-dot work-area frame on x 50 and 300, y 50 and 270.
    EXPECT_TRUE(anyIn(50, 51, 60, 260, wa));
    EXPECT_TRUE(anyIn(300, 301, 60, 260, wa));
    EXPECT_TRUE(anyIn(60, 290, 50, 51, wa));
    EXPECT_TRUE(anyIn(60, 290, 270, 271, wa));
    EXPECT_FALSE(anyIn(51, 299, 60, 260, wa));

    // Grid: lines x = 1000 i and y = 1000 j, dotted.
    o.view_work_area = 0;
    o.view_grid = 1;
    o.grid_x = o.grid_y = 1000;
    o.grid_z = 0;
    c.Fill(Back);
    PaintInto(c);
    const COLORREF g = Colour(Color::Grid);
    for (int x : {100, 200, 300, 400})
        EXPECT_TRUE(anyIn(x, x + 1, 5, 295, g)) << x;
    for (int y : {200, 100, 0})
        EXPECT_TRUE(anyIn(5, 395, y, y + 1, g)) << y;
    EXPECT_FALSE(anyIn(101, 199, 101, 199, g));

    // Slanted lines at 45 degrees gridZ apart over the work area: from the bottom edge and
    // from the left edge.
    c.Fill(Back);
    v->m_hDC = c.dc();
    const LRECT none;
    HN_DrawGrid(*v, nullptr, c.dc(), 0, 0, 0, 1000, 45, PS_SOLID, 1, g, &none, 4000, 3000);
    const double step = 1000 / std::sin(3.14159265358979 / 4);  // along x
    auto onLine = [&](double c0, double y) {
        const int px = int((c0 + y) / 10), py = 300 - int(y / 10);
        return anyIn(px - 1, px + 2, py - 1, py + 2, g);
    };
    EXPECT_TRUE(onLine(step, 500));
    EXPECT_TRUE(onLine(2 * step, 1000));
    EXPECT_TRUE(onLine(-step, 2000));  // enters through the left edge
    EXPECT_FALSE(anyIn(int(step / 10) + 5, int(2 * step / 10) - 5, 299, 300, g));

    // The vacuum table's zones and table frame, drawn by the vacuum window's calls.
    c.Fill(Back);
    HN_DrawVacuumGrid(*v, nullptr, c.dc(), 0, 4000, 3000, 0, 0, g);
    for (int x : {0, 40, 360})
        EXPECT_TRUE(anyIn(x, x + 1, 5, 295, g)) << x;
    for (int y : {300 - 75, 300 - 150})
        EXPECT_TRUE(anyIn(5, 395, y, y + 1, g)) << y;
    EXPECT_FALSE(anyIn(400, 401, 5, 295, g));  // the frame draws the far edges
    c.Fill(Back);
    HN_DrawTableFrame(*v, nullptr, c.dc(), 0, &none, 4000, 3000, 1, wa, 1);
    EXPECT_TRUE(anyIn(0, 1, 5, 295, wa));
    EXPECT_TRUE(anyIn(400, 401, 5, 295, wa));
    EXPECT_TRUE(anyIn(5, 395, 0, 1, wa));
    EXPECT_TRUE(anyIn(199, 202, 20, 280, wa));  // the projector's middle line
    v->m_hDC = nullptr;
}

TEST_F(PaintTest, DenseGridKeepsFourPixelsApartAndThePenAtTwo)
{
    // A spacing of one nest unit on a table of 4000: 4000 lines unless widened.
    Canvas c(420, 320);
    v->m_hDC = c.dc();
    const COLORREF g = Colour(Color::Grid);
    HN_DrawGrid(*v, nullptr, c.dc(), 0, 1, 1, 0, 45, PS_SOLID, 9, g, nullptr, 4000, 3000);
    std::vector<int> starts;
    int width = 0, widest = 0;
    for (int x = 0; x < 410; ++x) {
        if (c.At(x, 150) == g) {
            if (width == 0)
                starts.push_back(x);
            widest = std::max(widest, ++width);
        } else {
            width = 0;
        }
    }
    ASSERT_GT(starts.size(), 10u);
    EXPECT_LE(starts.size(), 410u / 4 + 1);
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], 4) << starts[i];
    EXPECT_LE(widest, 2);
    v->m_hDC = nullptr;
}

TEST_F(PaintTest, MagnifierPictureFromTheOutlinePoints)
{
    HN_NestKus* k = AddPiece(v, 1000, 1000, 2000, 2000, 0x4, true);
    AddPiece(v, 30000, 30000, 31000, 31000);  // outside the visible rectangle
    v->pieces[1]->box.SetF(30000.0f, 31000.0f, 31000.0f, 30000.0f);
    ATR* atrs = v->screenAtrs[0];
    atrs[1].SetSt(1);  // the inner line in red
    s->pieceMenu->AppendSelection(0, 0);
    Canvas c(420, 320, RGB(255, 255, 255));
    // Logical units of the magnifier: nest units divided by 10; y up as in the nest.
    SetMapMode(c.dc(), MM_ANISOTROPIC);
    SetWindowExtEx(c.dc(), 400, 300, nullptr);
    SetViewportExtEx(c.dc(), 400, -300, nullptr);
    SetViewportOrgEx(c.dc(), 0, 300, nullptr);
    s->options->view_piece = 1;
    HN_PaintMagnified(*v, *s, c.dc(), LRECT(0, 3000, 4000, 0), 10);
    // A plain outline in the context's pen, whatever the state; nothing filled; the St inner
    // line red; no number or text.
    EXPECT_EQ(c.At(100, 150 + 10), RGB(0, 0, 0));
    EXPECT_EQ(c.At(150, 170), RGB(255, 255, 255));
    EXPECT_EQ(c.At(150, 150), RGB(255, 0, 0));
    EXPECT_EQ(c.Count(RECT{0, 0, 420, 320}, Colour(Color::SelectedBump)), 0);
    (void)k;
}

TEST_F(PaintTest, RealFrameWindowPaintsAfterAResizeAndXorDrawingsUndoThemselves)
{
    HWND f = Frame(s, 0, 0, 400, 300);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(s->windows->magnifier, nullptr);
    s->windows->magnifier->Hide();  // shown again for its own part below
    // The frame read its side's options when it was made: the test's colours and switches now.
    Options& o = *s->options;
    for (const Slot& slot : Slots)
        o.color[slot.index] = slot.colour;
    o.view_grid = 1;
    o.grid_x = o.grid_y = 1000;
    o.view_work_area = 1;
    o.view_piece = 1;
    o.view_nest_internal = 1;
    AddPiece(v, 1000, 1000, 2000, 2000, 0, true);
    AddPiece(v, 2200, 1000, 3200, 2000, 0x1);
    // A real resize: the size handler sets the mapping and rebuilds the window points.
    SetWindowPos(f, HWND_TOP, 0, 0, 600, 450, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    svtest::PumpMessages(50);
    RECT client;
    GetClientRect(f, &client);
    ASSERT_EQ(v->m_Device.right, client.right);
    const int px = v->screenPoints[0][0], py = v->screenPoints[0][1];
    EXPECT_EQ(px, v->WorldToDevX(1000.0f));
    const int cx = (v->WorldToDevX(1000.0f) + v->WorldToDevX(2000.0f)) / 2;
    const int cy = (v->WorldToDevY(1000.0f) + v->WorldToDevY(1700.0f)) / 2;
    // What WM_PAINT put on the display, and the same picture through PrintWindow.
    UpdateWindow(f);
    const svtest::Bitmap shown = stationtest::ShownPixels(f);
    ASSERT_GT(shown.width, cx);
    EXPECT_EQ(shown.At(cx, cy), Bgr(Colour(Color::Nested)));
    EXPECT_EQ(shown.At(px, (py + v->WorldToDevY(1500.0f)) / 2), Bgr(HN_NestView::InvertColor(Colour(Color::Nested))));
    const svtest::Bitmap printed = svtest::CaptureWindow(f, false);
    ASSERT_EQ(printed.width, shown.width);
    EXPECT_EQ(printed.At(cx, cy) & 0xFFFFFF, Bgr(Colour(Color::Nested)));
    const int fx = (v->WorldToDevX(2200.0f) + v->WorldToDevX(3200.0f)) / 2;
    EXPECT_EQ(printed.At(fx, cy) & 0xFFFFFF, Bgr(Colour(Color::NestedFlipped)));

    // XOR drawings on the window: once changes pixels, twice restores them.
    InvalidateRect(f, nullptr, TRUE);
    UpdateWindow(f);
    svtest::PumpMessages(50);
    const svtest::Bitmap before = stationtest::ShownPixels(f);
    v->dragStartX = 50;
    v->dragStartY = 200;
    v->dragEndX = 300;
    v->dragEndY = 80;
    s->pieceMenu->bandStart[0] = 20;
    s->pieceMenu->bandStart[1] = 20;
    s->pieceMenu->bandEnd[0] = 250;
    s->pieceMenu->bandEnd[1] = 180;
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        if (which == 0)
            HN_DrawDragArrow(*v, *s);
        else
            HN_DrawGridRect(*v, *s);
        GdiFlush();
        EXPECT_NE(stationtest::ShownPixels(f).pixels, before.pixels);
        if (which == 0)
            HN_DrawDragArrow(*v, *s);
        else
            HN_DrawGridRect(*v, *s);
        GdiFlush();
        EXPECT_EQ(stationtest::ShownPixels(f).pixels, before.pixels);
        EXPECT_EQ(s->pieceMenu->drawing, 0);
        EXPECT_EQ(v->m_hDC, nullptr);
    }
    // A zero-length arrow changes nothing.
    v->dragEndX = v->dragStartX;
    v->dragEndY = v->dragStartY;
    HN_DrawDragArrow(*v, *s);
    GdiFlush();
    EXPECT_EQ(stationtest::ShownPixels(f).pixels, before.pixels);
    HN_DrawDragArrow(*v, *s);

    // The magnifier follows real mouse moves and shows the pieces it covers.
    s->windows->magnifier->Show();
    s->windows->magnifier->Zoom(2);
    for (int i = 0; i < 5; ++i)
        svtest::SendMouseMove(f, cx - 20 + 10 * i, cy);
    svtest::PumpMessages(50);
    HWND mv = s->windows->magnifier->GetViewHandle();
    ASSERT_NE(mv, nullptr);
    const svtest::Bitmap m = svtest::CaptureWindow(mv);
    ASSERT_GT(m.width, 0);
    std::set<uint32_t> colours(m.pixels.begin(), m.pixels.end());
    EXPECT_GT(colours.size(), 1u);
    svtest::SaveScreenshot("NestPaint");
    // Off the pieces again: the hover index that every frame shares is back to none.
    svtest::SendMouseMove(f, 5, 5);
    svtest::PumpMessages(20);
    EXPECT_EQ(HN_LastHoverIndex(), -1);
}

TEST_F(PaintTest, ScreenshotOfAHideWithBadAreasGridAndPartnerPieces)
{
    std::vector<tagFPOINT> hide;
    for (int i = 0; i < 400; ++i) {
        const double a = 2 * 3.14159265358979 * i / 399;
        const double r = 1 + 0.1 * std::sin(5 * a);
        hide.push_back(tagFPOINT(float(2000 + 1800 * r * std::cos(a)), float(1500 + 1350 * r * std::sin(a))));
    }
    // Areas smaller than an inch keep their corners.
    DRV_Material* material = MakeMaterial(svtest::TempDir() + "\\shot.mth", hide,
                                          {{900, 900}, {900, 1300}, {1400, 1300}, {1400, 900}, {900, 900}},
                                          {{2600, 1800}, {2600, 2200}, {3100, 2200}, {3100, 1800}, {2600, 1800}});
    HWND f = Frame(s, 0, 0, 800, 600);
    ASSERT_NE(f, nullptr);
    ShowWindow(s->windows->toolsWindow, SW_HIDE);
    if (s->windows->magnifier)
        s->windows->magnifier->Hide();
    Options& o = *s->options;
    for (const Slot& slot : Slots)
        o.color[slot.index] = slot.colour;
    o.view_grid = 1;
    o.grid_x = o.grid_y = 500;
    o.grid_z = 700;
    o.grid_angle = 60;
    o.view_work_area = 1;
    o.ViewMargin = 1;
    o.area.Set(200, 200, 200, 200);
    o.view_piece = 2;
    o.view_nest_internal = 1;
    s->projector = 1;
    s->partnerKey = sessions[1]->key;
    v->material = material;
    AddPiece(v, 700, 1500, 1300, 2300, 0, true);
    AddPiece(v, 1500, 600, 2100, 1200, 0x1, true);
    AddPiece(sessions[1]->View(), 2400, 700, 3000, 1400);
    AddPiece(sessions[1]->View(), 3100, 700, 3600, 1400, 0x4);
    SetWindowPos(f, HWND_TOP, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    InvalidateRect(f, nullptr, TRUE);
    UpdateWindow(f);
    svtest::PumpMessages(50);
    const svtest::Bitmap shown = stationtest::ShownPixels(f);
    // The bad area's outline in its colour, its inside the nest's background.
    const int bx = v->WorldToDevX(900.0f), by = v->WorldToDevY(1100.0f);
    EXPECT_EQ(shown.At(bx, by), Bgr(Colour(Color::LeatherBad)));
    svtest::SaveScreenshot("NestPaintHide");
    s->partnerKey = 0;
    delete v->material;
    v->material = nullptr;
}

namespace {

// A calibration of 5 x 5 nodes over the table whose corrections are all d.
MirrCalib* ShiftedCalibration(float dx, float dy)
{
    auto* c = new MirrCalib(GetModuleHandleA(nullptr));
    EXPECT_EQ(c->Define("Test", "", 4000.0f, 3000.0f, 5, 5), 1);
    if (dx != 0 || dy != 0) {
        EXPECT_EQ(c->AllocGrid(1), 1);
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 5; ++k) {
                const tagFPOINT n = c->GetNominal(r, k);
                c->SetMeasured(r, k, tagFPOINT(n.x + dx, n.y + dy));
            }
        c->AllocGrid(0);
    }
    return c;
}

}  // namespace

TEST_F(PaintTest, ThroughTheCalibration)
{
    Options& o = *s->options;
    o.view_work_area = 1;
    o.ViewMargin = 1;
    o.area.Set(300, 300, 300, 300);
    o.view_grid = 1;
    o.grid_x = o.grid_y = 700;
    o.grid_z = 0;  // slanted lines get vertices at the grid levels: pixels off by one
    AddPiece(v, 1000, 1000, 2000, 2000, 0, true);
    Canvas plain(420, 320), mapped(420, 320);
    PaintInto(plain);

    // An identity calibration draws the same pixels and leaves the node arrays as they were.
    s->calib = ShiftedCalibration(0, 0);
    ASSERT_EQ(s->calib->IsGridAllocated(), 0);
    v->UpdateScreenPoints(*s);
    PaintInto(mapped);
    EXPECT_EQ(s->calib->IsGridAllocated(), 0);
    int differ = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 420; ++x)
            differ += plain.At(x, y) != mapped.At(x, y);
    EXPECT_EQ(differ, 0);

    // A calibration that moves every point 200 units right moves frames, grid and pieces by
    // 20 pixels.
    delete s->calib;
    s->calib = ShiftedCalibration(200, 0);
    v->UpdateScreenPoints(*s);
    mapped.Fill(Back);
    PaintInto(mapped);
    EXPECT_EQ(s->calib->IsGridAllocated(), 0);
    EXPECT_EQ(mapped.At(20, 150), Colour(Color::WorkArea));
    EXPECT_EQ(mapped.At(150 + 20, 160), Colour(Color::Nested));
    EXPECT_EQ(mapped.At(100 + 20, 160), HN_NestView::InvertColor(Colour(Color::Nested)));
    EXPECT_EQ(v->screenPoints[0][0], 120);
}

TEST_F(PaintTest, OpenCalibrationGridShowsTheCalibrationViewOnly)
{
    Options& o = *s->options;
    o.view_grid = 1;
    o.grid_x = o.grid_y = 1000;
    o.ilcalib.TypPoints = 3;
    o.ilcalib.SizePoints = 100;
    o.ilcalib.LineWidth = 1;
    o.ilcalib.Cross = 1;
    o.color[Color::CalibratePoint] = RGB(255, 0, 255);
    o.color[Color::CalibrateSelPoint] = RGB(0, 255, 255);
    o.color[Color::CalibrateCenterPoint] = RGB(255, 255, 0);
    AddPiece(v, 1000, 1000, 2000, 2000);
    s->calib = ShiftedCalibration(0, 0);
    ASSERT_EQ(s->calib->AllocGrid(1), 1);
    s->calibSelColumn = s->calibSelRow = s->calibCurColumn = s->calibCurRow = -1;
    s->calibSelRow = 0;  // the nodes on x = 0
    Canvas c(420, 320);
    PaintInto(c);
    EXPECT_EQ(c.Count(RECT{0, 0, 420, 320}, Colour(Color::Nested)), 0);
    EXPECT_EQ(c.Count(RECT{0, 0, 420, 320}, HN_NestView::InvertColor(Colour(Color::Nested))), 0);
    // Nodes every 1000 x 750 units, squares of 100; the centre node (2000, 1500) twice as big.
    EXPECT_EQ(c.At(100 + 5, 300 - 75 - 5), RGB(255, 0, 255));           // node (1, 1), its square's edge
    EXPECT_EQ(c.At(200 + 10, 145), RGB(255, 255, 0));                 // centre node's edge
    EXPECT_EQ(c.At(0 + 5, 300 - 150 - 5), RGB(0, 255, 255));          // a node of the selected row
    EXPECT_EQ(c.At(150, 300 - 150), Colour(Color::Grid));             // the lines joining the nodes
    EXPECT_EQ(c.At(150, 300 - 75 - 30), Back);                        // no grid lines, no pieces
    EXPECT_EQ(s->calib->IsGridAllocated(), 1);

    // Nest calibration: the origin figures at their place and moved by the origin.
    s->flags |= HN_NestSession::FlagNestCalib;
    s->calibOriginX = 1000;
    v->m_World = LRECT(0, 30000, 40000, 0);
    c.Fill(Back);
    PaintInto(c);
    EXPECT_EQ(c.At(39, 150), RGB(255, 255, 0));
    EXPECT_EQ(c.At(49, 150), RGB(255, 0, 255));
    s->calib->AllocGrid(0);
}

TEST_F(PaintTest, ScreenshotOfTheCalibrationView)
{
    HWND f = Frame(s, 0, 0, 800, 600);
    ASSERT_NE(f, nullptr);
    ShowWindow(s->windows->toolsWindow, SW_HIDE);
    if (s->windows->magnifier)
        s->windows->magnifier->Hide();
    delete s->calib;
    s->calib = ShiftedCalibration(120, -80);
    ASSERT_EQ(s->calib->AllocGrid(1), 1);
    Options& o = *s->options;
    o.view_work_area = 1;
    o.ilcalib.TypPoints = 4;
    o.ilcalib.SizePoints = 120;
    o.ilcalib.LineWidth = 2;
    o.ilcalib.Cross = 1;
    o.color[Color::CalibratePoint] = RGB(255, 0, 255);
    o.color[Color::CalibrateSelPoint] = RGB(0, 255, 255);
    o.color[Color::CalibrateCenterPoint] = RGB(255, 255, 0);
    o.color[Color::Grid] = RGB(128, 128, 255);
    o.color[Color::WorkArea] = RGB(0, 255, 0);
    s->calibCurColumn = 1;
    s->calibCurRow = 3;
    s->calibSelColumn = s->calibSelRow = -1;
    AddPiece(v, 1000, 1000, 2000, 2000);
    InvalidateRect(f, nullptr, TRUE);
    UpdateWindow(f);
    svtest::PumpMessages(50);
    const svtest::Bitmap shown = stationtest::ShownPixels(f);
    // The current node's circle in the selected colour; no piece.
    const tagFPOINT n = s->calib->GetMeasured(1, 3);
    const int nx = v->WorldToDevX(n.x), ny = v->WorldToDevY(n.y);
    int selected = 0;
    for (int y = ny - 12; y <= ny + 12; ++y)
        for (int x = nx - 12; x <= nx + 12; ++x)
            selected += shown.At(x, y) == 0x00FFFF;
    EXPECT_GT(selected, 4);
    svtest::SaveScreenshot("NestPaintCalibration");
    s->calib->AllocGrid(0);
}

TEST_F(PaintTest, ThePieceOnTheCursorSurvivesARepaint)
{
    HWND f = Frame(s, 0, 0, 600, 450);
    ASSERT_NE(f, nullptr);
    ShowWindow(s->windows->toolsWindow, SW_HIDE);
    if (s->windows->magnifier)
        s->windows->magnifier->Hide();
    AddPiece(v, 500, 500, 1500, 1500);
    std::unique_ptr<HN_NestKus> carried(new HN_NestKus(*v->pieces[0]));
    carried->Move(tagAPOINT(-1000, -1000, ATR()));
    s->pieceMenu->cursor = new DSP_CursorKus(s, carried.get());
    s->pieceMenu->cursor->SetPosition(300, 200);
    InvalidateRect(f, nullptr, TRUE);
    UpdateWindow(f);
    svtest::PumpMessages(30);
    const svtest::Bitmap without = stationtest::ShownPixels(f);
    s->pieceMenu->cursor->Draw(0, f);
    GdiFlush();
    const svtest::Bitmap with = stationtest::ShownPixels(f);
    ASSERT_NE(with.pixels, without.pixels);
    // A repaint of part of the window (as when another window uncovers it) keeps the image.
    RECT part = {0, 0, 320, 220};
    InvalidateRect(f, &part, TRUE);
    UpdateWindow(f);
    svtest::PumpMessages(30);
    EXPECT_EQ(stationtest::ShownPixels(f).pixels, with.pixels);
    // The picture into another context has no cursor and leaves the display as it is.
    const svtest::Bitmap printed = svtest::CaptureWindow(f, false);
    EXPECT_EQ(stationtest::ShownPixels(f).pixels, with.pixels);
    EXPECT_EQ(printed.At(300, 200) & 0xFFFFFF, without.At(300, 200));
    s->pieceMenu->cursor->Draw(1, f);
    GdiFlush();
    EXPECT_EQ(stationtest::ShownPixels(f).pixels, without.pixels);
    delete s->pieceMenu->cursor;
    s->pieceMenu->cursor = nullptr;
}
