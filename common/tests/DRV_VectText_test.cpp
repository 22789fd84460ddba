/*
 * Checks how text becomes pen strokes of a vector font: as integer points with attributes, as
 * float points and as finished outline records. The digit 1, a single line from (30, 105) to (20,
 * 35), is the yardstick from which the expected numbers for scaling, slanting, turning and records
 * are worked out. Point buffers are sized beforehand at 12 points a character, and the stroke
 * calls return how many they filled. The character set test also draws a picture, saved only where
 * SV_SCREENSHOT_DIR is defined.
 */
#include "common/DRV_VectText.h"

#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// 72 characters. A character listed twice would fail the distinct shape test, and the picture cuts
// the string at 26 and 52, so it has to stay longer than 52.
const char kCharset[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._=|()*:/-";

struct Stroke
{
    // 0 moves to the point without drawing, 1 draws a line from the previous point to it.
    int pen;
    int x, y;
    // Lets whole stroke vectors be compared with EXPECT_EQ.
    bool operator==(const Stroke& o) const { return pen == o.pen && x == o.x && y == o.y; }
};

// Strokes in font units: size 15 scales by 1 and direction (1, 0) does not turn.
std::vector<Stroke> Strokes(const char* text, int italic = 0, int x = 0, int y = 0)
{
    DRV_VectText vt;
    // The extra element keeps the buffers non-empty when the text is empty.
    std::vector<tagLPOINT> pts(vt.GetTextLength(text) + 1);
    std::vector<ATR> atrs(pts.size());
    int n = vt.MakeStrokes(x, y, 1, 0, text, 15, italic, pts.data(), atrs.data(), 3);
    std::vector<Stroke> out;
    for (int i = 0; i < n; ++i)
        out.push_back({atrs[i].IsPen(), pts[i].x, pts[i].y});
    return out;
}

// Draws the strokes into a white bitmap (y up), for a person to look at.
void Draw(svtest::Bitmap& bmp, const tagLPOINT* pts, const ATR* atrs, int n, int ox, int oy)
{
    // Starts at 1 because a line needs the point before it.
    for (int i = 1; i < n; ++i) {
        if (!atrs[i].IsPen())
            continue;
        int x0 = pts[i - 1].x, y0 = pts[i - 1].y, x1 = pts[i].x, y1 = pts[i].y;
        // One step more than the longer side, so neighbouring samples lie less than a pixel apart
        // and the line has no gaps; a line of zero length still divides by 1.
        int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        for (int s = 0; s <= steps; ++s) {
            int x = ox + x0 + (x1 - x0) * s / steps;
            // Font y grows upwards and bitmap rows grow downwards, hence the subtraction.
            int y = oy - (y0 + (y1 - y0) * s / steps);
            if (x >= 0 && y >= 0 && x < bmp.width && y < bmp.height)
                bmp.pixels[size_t(y) * bmp.width + x] = 0xFF000000;
        }
    }
}

} // namespace

TEST(DRV_VectText, EveryGlyphIsADistinctShapeInsideItsCell)
{
    // Nested pairs rather than Stroke, because a set needs an ordering and Stroke has only
    // equality.
    std::set<std::vector<std::pair<int, std::pair<int, int>>>> shapes;
    for (const char* c = kCharset; *c; ++c) {
        const char text[2] = {*c, 0};
        std::vector<Stroke> s = Strokes(text);
        // Has to be an ASSERT: s[0] is read below and would not exist for a glyph without strokes.
        ASSERT_GE(s.size(), 2u) << text;
        EXPECT_LE(s.size(), 12u) << text;
        EXPECT_EQ(0, s[0].pen) << text << ": a glyph starts with the pen up";
        std::vector<std::pair<int, std::pair<int, int>>> shape;
        for (const Stroke& p : s) {
            EXPECT_TRUE(p.x >= 0 && p.x <= 50 && p.y >= 0 && p.y <= 105)
                << text << " " << p.x << "," << p.y;
            shape.push_back({p.pen, {p.x, p.y}});
        }
        EXPECT_TRUE(shapes.insert(shape).second) << text << " looks like another glyph";
    }
    // The character set, as the cutter and the preview get it.
    DRV_VectText vt;
    svtest::Bitmap bmp;
    // 26 cells of 80 with a margin of 20 on both sides; the height likewise holds three lines of
    // 130.
    bmp.width = 26 * 80 + 40;
    bmp.height = 3 * 130 + 40;
    bmp.pixels.assign(size_t(bmp.width) * bmp.height, 0xFFFFFFFF);
    const std::string rows[] = {std::string(kCharset, 26), std::string(kCharset + 26, 26),
                                std::string(kCharset + 52) + " #"};
    for (int r = 0; r < 3; ++r) {
        std::vector<tagLPOINT> pts(vt.GetTextLength(rows[r].c_str()));
        std::vector<ATR> atrs(pts.size());
        int n = vt.MakeStrokes(0, 0, 1, 0, rows[r].c_str(), 15, r == 2, pts.data(), atrs.data(), 1);
        // Baselines fall on rows 140, 270 and 400, so a glyph 105 high stays inside its own line.
        Draw(bmp, pts.data(), atrs.data(), n, 20, 20 + (r + 1) * 130 - 10);
    }
#ifdef SV_SCREENSHOT_DIR
    EXPECT_TRUE(svtest::SavePng(bmp, svtest::ScreenshotDir() + "\\VectText_charset.png"));
#endif
}

TEST(DRV_VectText, StrokesOfTheDigitOne)
{
    struct Case
    {
        int italic;
        std::vector<Stroke> strokes;
    };
    // Italic shifts a point right by 40/105 of its height: at y 105 by 40, so 30 becomes 70; at y
    // 35 by 13.33, so 20 becomes 33.33, which the integer form cuts to 33.
    const Case cases[] = {
        {0, {{0, 30, 105}, {1, 20, 35}}},
        {1, {{0, 70, 105}, {1, 33, 35}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.strokes, Strokes("1", c.italic)) << "italic " << c.italic;
        DRV_VectText vt;
        tagAPOINT f[13];
        ASSERT_EQ(2, vt.MakeStrokesF(0, 0, 1, 0, "1", 15, c.italic, f, 3));
        EXPECT_NEAR(c.italic ? 70.0f : 30.0f, f[0].x, 1e-4);
        EXPECT_NEAR(c.italic ? 33.333f : 20.0f, f[1].x, 1e-3) << "the float form keeps the fraction";
        EXPECT_EQ(35.0f, f[1].y);
    }
    DRV_VectText vt;
    tagLPOINT p[12];
    ATR a[12];
    // Set before the call and checked after it, to show that MakeStrokes changes its own flags and
    // does not clear the whole attribute.
    a[1].SetDrill(1);  // the other flags stay as the caller's array held them
    ASSERT_EQ(2, vt.MakeStrokes(0, 0, 1, 0, "1", 15, 0, p, a, 9));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(9, a[i].GetTypPenAll());
        EXPECT_EQ(17, a[i].GetTypPoint());
        EXPECT_EQ(1, a[i].IsTurn());
        EXPECT_EQ(i, a[i].IsPen());
    }
    EXPECT_EQ(1, a[1].IsDrill());
}

TEST(DRV_VectText, MeasuresAndAdvances)
{
    DRV_VectText vt;
    EXPECT_EQ(24, vt.GetTextLength("42"));
    EXPECT_EQ(0, vt.GetTextLength(nullptr));
    EXPECT_EQ(440, vt.GetBoxWidth("42", 30));
    EXPECT_EQ(240, vt.GetBoxHeight("42", 30));
    // The height depends on the size alone: empty text still has 120 at size 15, and 240 at size
    // 30 is twice that.
    EXPECT_EQ(120, vt.GetBoxHeight("", 15));

    // Characters outside the font advance without strokes, the next ones land a cell on.
    EXPECT_TRUE(Strokes("#").empty());
    // A byte above 0x7F is negative where char is signed, so it must not reach a glyph table as an
    // index.
    EXPECT_TRUE(Strokes("\xE9 ").empty());
    // The second 1 stands two cells of 80 further on: 30 + 160 = 190 and 20 + 160 = 180.
    const std::vector<Stroke> expected = {{0, 30, 105}, {1, 20, 35}, {0, 190, 105}, {1, 180, 35}};
    EXPECT_EQ(expected, Strokes("1#1"));
    // The literal is split because a hex escape takes in all hex digits that follow, and "\xE91"
    // would be one oversized character.
    EXPECT_EQ(expected, Strokes("1\xE9" "1"));
    tagLPOINT p[1];
    ATR a[1];
    EXPECT_EQ(0, vt.MakeStrokes(0, 0, 1, 0, "", 15, 0, p, a, 1));
    // Size 30: twice the font units, cells of 160.
    tagLPOINT q[24];
    ATR b[24];
    ASSERT_EQ(4, vt.MakeStrokes(10, 20, 1, 0, "11", 30, 0, q, b, 1));
    EXPECT_EQ(10 + 60 + 160, q[2].x);
    EXPECT_EQ(20 + 210, q[2].y);
}

TEST(DRV_VectText, DirectionsTurnTheText)
{
    DRV_VectText vt;
    tagLPOINT p[24];
    ATR a[24];
    // Up, and (0, 0) which counts as up: the first stroke point lands on the start.
    for (short dy : {1, 0}) {
        // Turned integer text pivots on its first stroke point. From there the digit's other end
        // is (-10, -70), which a quarter turn makes (70, -10), giving (170, 190).
        ASSERT_EQ(2, vt.MakeStrokes(100, 200, 0, dy, "1", 15, 0, p, a, 1));
        EXPECT_EQ(100, p[0].x);
        EXPECT_EQ(200, p[0].y);
        EXPECT_NEAR(170, p[1].x, 1);
        EXPECT_NEAR(190, p[1].y, 1);
    }
    // Backwards and down.
    const struct
    {
        short dx, dy;
        int sx, sy;  // signs of the step from the first character to the second
    } dirs[] = {{-1, 0, -1, 0}, {0, -1, 0, -1}, {1, 1, 1, 1}, {-1, -1, -1, -1}};
    for (const auto& d : dirs) {
        ASSERT_EQ(4, vt.MakeStrokes(0, 0, d.dx, d.dy, "11", 15, 0, p, a, 1));
        EXPECT_EQ(0, p[0].x);
        int stepX = p[2].x - p[0].x, stepY = p[2].y - p[0].y;
        // Gives the sign of the step as -1, 0 or 1, counting up to 5 units as none so that
        // rounding cannot upset it.
        EXPECT_EQ(d.sx, (stepX > 5) - (stepX < -5)) << d.dx << "," << d.dy;
        EXPECT_EQ(d.sy, (stepY > 5) - (stepY < -5)) << d.dx << "," << d.dy;
        // The advance stays one cell of 80 in any of these directions; a diagonal (1, 1) moves
        // about 57 on both axes. The tolerance covers integer rounding.
        EXPECT_NEAR(80.0, std::hypot(stepX, stepY), 1.5);
    }
    // The float form turns about the start.
    tagAPOINT f[12];
    // Unlike the integer form, the first point keeps its offset from the start: (30, 105) turns
    // into (-105, 30).
    ASSERT_EQ(2, vt.MakeStrokesF(10, 20, 0, 1, "1", 15, 0, f, 1));
    EXPECT_NEAR(10 - 105, f[0].x, 1e-3);
    EXPECT_NEAR(20 + 30, f[0].y, 1e-3);
}

TEST(DRV_VectText, TextRecords)
{
    DRV_VectText vt;
    EXPECT_EQ(nullptr, vt.TextToIOKUS(1, 0, nullptr, 30, 0, 1));
    EXPECT_EQ(nullptr, vt.TextToIOKUS(nullptr, 1));
    EXPECT_EQ(nullptr, vt.TextToKus(0, 0, 1, 0, nullptr, 30, 0, 1));

    IOKUS* r = vt.TextToIOKUS(5, 7, 1, 0, "1.", 15, 0, 2);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("1.", r->name1);
    EXPECT_EQ(65535, r->code);
    EXPECT_EQ(2, r->originKind);
    EXPECT_EQ(1u, r->nestFlag);
    EXPECT_EQ(4u, r->pointCount);
    EXPECT_EQ(0u, r->boundaryCount);
    EXPECT_EQ(nullptr, r->texts);
    // Left, top, right, bottom with y upwards, so top (112) is greater than bottom (42).
    EXPECT_TRUE(r->bounds == LRECT(5 + 20, 7 + 105, 5 + 80 + 20, 7 + 35));
    EXPECT_EQ(17, r->attributes[3].GetTypPoint());
    EXPECT_EQ(0, r->attributes[24].GetAtr()) << "room for 12 points a character and a spare";

    IOKUS* again = vt.TextToIOKUS(1, 0, "", 15, 0, 2);
    EXPECT_EQ(r, again) << "the object's record is reused";
    EXPECT_STREQ("", again->name1);
    EXPECT_EQ(0u, again->pointCount);
    EXPECT_TRUE(again->bounds == LRECT());
    // Has to be a copy, since the next call on vt refills the record that the returned pointer
    // refers to.
    IOKUS kept(*vt.TextToIOKUS(1, 0, "A", 15, 0, 2));
    DRV_VectText other;
    other.TextToIOKUS(1, 0, "BB", 15, 0, 2);
    EXPECT_STREQ("A", vt.TextToIOKUS(1, 0, "A", 15, 0, 2)->name1) << "objects keep their own records";
    EXPECT_TRUE(kept == *vt.TextToIOKUS(1, 0, "A", 15, 0, 2));

    CLS_IOKUS* k = vt.TextToKus(5.5f, 7.0f, 1.9f, 0.4f, "1", 15, 0, 2);
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(2u, k->outlineCount);
    EXPECT_EQ(65535, k->code);
    EXPECT_EQ(nullptr, k->secondContour);
    EXPECT_NEAR(5.5f + 30, k->outline[0].x, 1e-4) << "direction (1.9, 0.4) is cut to (1, 0)";
    EXPECT_TRUE(k->boundaryBox == FRECT(5.5f + 20, 7.0f + 105, 5.5f + 30, 7.0f + 35));
    EXPECT_TRUE(k->fullBox == k->boundaryBox);
}

TEST(DRV_VectText, TextBlocksFollowTheirBoxDirection)
{
    DRV_VectText vt;
    tagAPOINT pos(100.7f, -50.9f, ATR());
    struct Case
    {
        float angle;
        int stepSignX, stepSignY;
    };
    // 60 degrees expects no sideways step: at the true angle a cell of 80 would move 40 across, so
    // the text snaps to straight up. 135 degrees does run diagonally.
    const Case cases[] = {{0, 1, 0}, {90, 0, 1}, {180, -1, 0}, {270, 0, -1}, {60, 0, 1}, {135, -1, 1}};
    for (const Case& c : cases) {
        CLS_OtherText t("11", &pos, 8, c.angle, 0, 15, 0, 1);
        IOKUS* r = vt.TextToIOKUS(&t, 4);
        ASSERT_NE(nullptr, r);
        ASSERT_EQ(4u, r->pointCount);
        int stepX = r->points[2].x - r->points[0].x, stepY = r->points[2].y - r->points[0].y;
        EXPECT_EQ(c.stepSignX, (stepX > 5) - (stepX < -5)) << c.angle;
        EXPECT_EQ(c.stepSignY, (stepY > 5) - (stepY < -5)) << c.angle;
        EXPECT_EQ(4, r->attributes[0].GetTypPenAll());
    }
    CLS_OtherText slanted("1", &pos, 8, 0, 0, 15, 1, 1);
    IOKUS* r = vt.TextToIOKUS(&slanted, 1);
    EXPECT_EQ(100 + 70, r->points[0].x) << "position truncated, mode as italic";
    // -50.9 becomes -50, so the cut goes towards zero; rounding down would give -51.
    EXPECT_EQ(-50 + 105, r->points[0].y);
}
