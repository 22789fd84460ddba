/*
 * Pins down the memory layout, bit positions and arithmetic of the point, attribute and rectangle
 * types. Layout is checked at compile time and by comparing raw bytes, and the rest mostly by
 * tables of inputs and expected results. Rectangles usually have y growing upward, with top above
 * bottom, but y-down and reversed ones are tested too, because several operations depend on the
 * orientation.
 */
#include "common/Points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// The layouts other modules and files depend on.
static_assert(offsetof(ATR, type) == 2 && offsetof(ATR, flags) == 3, "ATR field order");
// The attributes follow the two floats without a gap.
static_assert(offsetof(tagAPOINT, atr) == 8, "tagAPOINT field order");
static_assert(offsetof(LRECT, top) == 4 && offsetof(LRECT, bottom) == 12, "RECT field order");
static_assert(offsetof(FRECT, right) == 8, "FRECT field order");

TEST(ATR, BytesOfAnOutlineArray)
{
    tagAPOINT pts[2];
    pts[1] = tagAPOINT(1.5f, -2.0f, ATR());
    pts[1].atr.SetPen(23, 1);
    pts[1].atr.SetTypPoint(13);
    pts[1].atr.SetNotch(1);
    // Two points of 13 bytes each: eight for the coordinates and five for the attributes. With
    // normal alignment a point would be larger and the second would not start at 13.
    unsigned char raw[26];
    memcpy(raw, pts, sizeof raw);
    const float x = 1.5f, y = -2.0f;
    EXPECT_EQ(0, memcmp(raw + 13, &x, 4));
    EXPECT_EQ(0, memcmp(raw + 17, &y, 4));
    // The pen word 23 comes first, low byte leading, then point type 13. The flags are 0x0021: bit
    // 0 for the pen and bit 5 for the notch.
    const unsigned char atr[5] = {23, 0, 13, 0x21, 0};
    EXPECT_EQ(0, memcmp(raw + 21, atr, 5));
    const unsigned char zero[13] = {};
    EXPECT_EQ(0, memcmp(raw, zero, 13));
}

TEST(ATR, PenWordLayerAndPenType)
{
    ATR a;
    a.SetPen(32700, 1);
    EXPECT_EQ(32700, a.GetTypPenAll());
    EXPECT_EQ(1, a.IsPen());
    a.SetPen(32701, 1);  // beyond the limit: stored as 0, pen still down
    EXPECT_EQ(0, a.GetTypPenAll());
    EXPECT_EQ(1, a.IsPen());
    a.SetPen(5, 0);
    EXPECT_EQ(0, a.IsPen());

    struct Case { uint16_t pen; int typ; uint16_t expect; };
    // The pen word is layer times 7 plus type. Setting a type keeps the layer and adds the new
    // type unchecked: 14 is layer 2, so type 9 gives 2 * 7 + 9 = 23.
    const Case typ[] = {
        {14, 9, 23},   // layer 2, type 9 carries into layer 3, type 2
        {14, 4, 18},   // keeps the layer
        {20, 0, 14},
        {0, 6, 6},
        {21, -1, 20},  // signed division: layer 3 - 0, type -1
    };
    for (const Case& c : typ) {
        ATR t;
        t.SetPenAll(c.pen);
        t.SetTypPen(c.typ);
        EXPECT_EQ(c.expect, t.GetTypPenAll()) << c.pen << " " << c.typ;
    }
    ATR l;
    l.SetPenAll(23);
    EXPECT_EQ(3, l.GetLayer());
    EXPECT_EQ(2, l.GetTypPen());
    // Type 2 is kept, so the word becomes 5 * 7 + 2 = 37.
    l.SetLayer(5);
    EXPECT_EQ(37, l.GetTypPenAll());
}

TEST(ATR, FlagSettersUseOnlyTheLowestBit)
{
    using Get = int (ATR::*)() const;
    using Set = void (ATR::*)(int);
    struct Flag { int bit; Get get; Set set; };
    const Flag flags[] = {
        {0, &ATR::IsPen, &ATR::SetUpDown},   {1, &ATR::IsTurn, &ATR::SetTurn},
        {2, &ATR::IsSm, &ATR::SetSm},        {3, &ATR::IsSt, &ATR::SetSt},
        {4, &ATR::IsDrill, &ATR::SetDrill},  {5, &ATR::IsNotch, &ATR::SetNotch},
        {6, &ATR::IsSNotch, &ATR::SetSNotch}, {7, &ATR::IsWNotch, &ATR::SetWNotch},
        {8, &ATR::IsArc, &ATR::SetArc},      {15, &ATR::IsTemp, &ATR::SetTemp},
    };
    for (const Flag& f : flags) {
        ATR a;
        // This pattern has some of the tested bits set and others clear, so both directions of
        // change occur and a disturbed neighbor shows.
        a.SetAtr(0x5A5A);
        const uint16_t others = 0x5A5A & ~(1u << f.bit);
        (a.*f.set)(3);
        // The value 3 has two bits set. Shifted in without a mask it would also set the next
        // higher flag, which the comparison below would catch.
        EXPECT_EQ(1, (a.*f.get)()) << f.bit;
        EXPECT_EQ(others | (1u << f.bit), a.GetAtr()) << f.bit;
        (a.*f.set)(2);  // even: clears
        EXPECT_EQ(0, (a.*f.get)()) << f.bit;
        EXPECT_EQ(others, a.GetAtr()) << f.bit;
    }
    ATR t;
    t.SetTemp(1);
    t.SetTemp(2);
    EXPECT_EQ(0, t.GetAtr());
}

TEST(ATR, PointTypeTests)
{
    for (int v = 0; v < 256; ++v) {
        ATR a;
        a.SetTypPoint(static_cast<uint8_t>(v));
        const bool text = v == 3 || v == 7 || v == 8 || v == 9 || v == 23;
        EXPECT_EQ(text ? 1 : 0, a.IsText()) << v;
        EXPECT_EQ(v == 13 ? 1 : 0, a.IsAxis()) << v;
        EXPECT_EQ(v == 17 ? 1 : 0, a.IsAnnotation()) << v;
    }
    ATR a;
    a.SetPen(100, 1);
    a.SetTypPoint(9);
    a.SetAtr(0xFFFF);
    ATR b(a);
    // Comparing bytes covers the pen word, the point type and the flags together.
    EXPECT_EQ(0, memcmp(&a, &b, sizeof a));
    b.ClearAtr();
    const unsigned char zero[5] = {};
    EXPECT_EQ(0, memcmp(&b, zero, 5));
}

TEST(Points, ConversionsTruncateTowardZero)
{
    struct Case { float x, y; int32_t ix, iy; };
    const Case cases[] = {{-2.7f, 2.7f, -2, 2}, {0.999f, -0.999f, 0, 0}, {1e6f, -1e6f, 1000000, -1000000}};
    for (const Case& c : cases) {
        const tagLPOINT p(tagFPOINT(c.x, c.y));
        EXPECT_EQ(c.ix, p.x);
        EXPECT_EQ(c.iy, p.y);
    }
    const LRECT r(FRECT(-2.7f, 9.9f, 3.5f, -0.5f));
    EXPECT_EQ(LRECT(-2, 9, 3, 0), r);
    const tagFPOINT f(tagLPOINT(-7, 3));
    EXPECT_EQ(tagFPOINT(-7.0f, 3.0f), f);
    // Points compare as floats, not as bytes, so a NaN coordinate makes a point unequal even to an
    // identical one.
    EXPECT_NE(tagFPOINT(std::nanf(""), 0.0f), tagFPOINT(std::nanf(""), 0.0f));
    // The widest float rectangle does not make the integer one undefined.
    FRECT huge;
    // Converting a float beyond the int range is undefined in C++, so the conversion has to clamp
    // to the nearest limit.
    huge.SetMax();
    const RECT wr = huge;
    EXPECT_EQ(2147483647, wr.left);
    EXPECT_EQ(-2147483647 - 1, wr.top);
}

TEST(LRECT, CornersMoveAndCenter)
{
    LRECT r;
    // Any two opposite corners will do: left is the smaller x and top the larger y.
    r.Set(tagLPOINT(10, -5), tagLPOINT(-3, 8));
    EXPECT_EQ(LRECT(-3, 8, 10, -5), r);
    EXPECT_EQ(13, r.dX());
    EXPECT_EQ(13, r.dY());
    r.Move(tagLPOINT(3, 5));
    EXPECT_EQ(LRECT(0, 13, 13, 0), r);
    const RECT w = r;
    EXPECT_EQ(0, w.left);
    EXPECT_EQ(13, w.top);
    EXPECT_EQ(13, w.right);
    EXPECT_EQ(0, w.bottom);

    struct Case { LRECT r; int32_t cx, cy; };
    // The third case adds up to more than 32 bits hold: 2147483600 + 2147483646 = 4294967246, and
    // half of that is 2147483623.
    const Case centres[] = {
        {LRECT(-3, 0, 0, -3), -1, -1},  // halves truncate toward zero
        {LRECT(0, 10, 10, 0), 5, 5},
        {LRECT(2147483600, 2147483647, 2147483646, 2147483600), 2147483623, 2147483623},
    };
    for (const Case& c : centres) {
        EXPECT_EQ(c.cx, c.r.Center().x);
        EXPECT_EQ(c.cy, c.r.Center().y);
    }
    EXPECT_EQ(1, r.IsPointIn(0, 0));
    // Points on the border count as inside, and so a rectangle contains itself.
    EXPECT_EQ(1, r.IsPointIn(13, 13));
    EXPECT_EQ(0, r.IsPointIn(14, 5));
    EXPECT_EQ(1, r.IsRectIn(LRECT(1, 12, 12, 1)));
    EXPECT_EQ(1, r.IsRectIn(r));
    EXPECT_EQ(0, r.IsRectIn(LRECT(1, 14, 12, 1)));
}

TEST(LRECT, InflatePercent)
{
    struct Case { LRECT in; uint32_t p; LRECT out; };
    // Every side moves by the given percentage of the width or height: 10 percent of 200 is 20. In
    // the last case 100000 * 50000 is 5000000000, which needs more than 32 bits before the
    // division by 100.
    const Case cases[] = {
        {LRECT(0, 100, 200, 0), 10, LRECT(-20, 110, 220, -10)},
        {LRECT(0, 100, 200, 0), 0, LRECT(0, 100, 200, 0)},
        {LRECT(10, 0, 0, 10), 50, LRECT(15, -5, -5, 15)},  // reversed: shrinks, signed
        {LRECT(0, 100000, 100000, 0), 50000, LRECT(-50000000, 50100000, 50100000, -50000000)},
    };
    for (const Case& c : cases) {
        LRECT r = c.in;
        r.InflatePercent(c.p);
        EXPECT_EQ(c.out, r) << c.p;
    }
}

TEST(Rectangles, UnionKeepsOrientation)
{
    LRECT up(0, 10, 10, 0);
    EXPECT_EQ(1, up.Union(LRECT(-5, 3, 2, -1)));
    EXPECT_EQ(LRECT(-5, 10, 10, -1), up);

    LRECT down(0, 0, 10, 10);  // y-down rectangle
    // With y growing downward the outer top is the smaller value, so the union takes -2 and not 0.
    EXPECT_EQ(1, down.Union(LRECT(5, -2, 20, 5)));
    EXPECT_EQ(LRECT(0, -2, 20, 10), down);

    // Opposite orientations are refused and change nothing.
    LRECT a(0, 10, 10, 0);
    EXPECT_EQ(0, a.Union(LRECT(0, 0, 10, 10)));
    EXPECT_EQ(LRECT(0, 10, 10, 0), a);
    LRECT m;
    m.SetMax();
    const LRECT before = m;
    // SetMax puts left at the top of the range and top at the bottom, which is no y-up rectangle.
    // The union with one is therefore refused, so SetMax is no starting value for collecting
    // bounds this way.
    EXPECT_EQ(0, m.Union(LRECT(0, 10, 10, 0)));
    EXPECT_EQ(before, m);
    EXPECT_EQ(2147483647, m.left);
    EXPECT_EQ(-2147483647, m.top);

    FRECT f(0.0f, 10.0f, 10.0f, 0.0f);
    EXPECT_EQ(1, f.Union(FRECT(2.5f, 12.5f, 11.0f, 1.0f)));
    EXPECT_EQ(FRECT(0.0f, 12.5f, 11.0f, 0.0f), f);
    EXPECT_EQ(0, f.Union(FRECT(0.0f, 0.0f, 1.0f, 1.0f)));
    FRECT fm;
    fm.SetMax();
    EXPECT_EQ(0, fm.Union(FRECT(0.0f, 10.0f, 10.0f, 0.0f)));
    EXPECT_EQ(FLT_MAX, fm.left);
    EXPECT_EQ(-FLT_MAX, fm.top);
}

TEST(FRECT, IntersectAndOverlaps)
{
    struct Case { FRECT a, b; int overlaps; FRECT common; };
    // The first pair shares just the corner (10,10), which counts as an overlap of zero size. The
    // last two pairs show that y-down and fully reversed rectangles keep their orientation in the
    // result.
    const Case cases[] = {
        {FRECT(0.0f, 10.0f, 10.0f, 0.0f), FRECT(10.0f, 20.0f, 20.0f, 10.0f), 1, FRECT(10.0f, 10.0f, 10.0f, 10.0f)},
        {FRECT(0.0f, 10.0f, 10.0f, 0.0f), FRECT(5.0f, 15.0f, 15.0f, 5.0f), 1, FRECT(5.0f, 10.0f, 10.0f, 5.0f)},
        {FRECT(0.0f, 10.0f, 10.0f, 0.0f), FRECT(10.5f, 5.0f, 20.0f, 0.0f), 0, FRECT()},
        {FRECT(0.0f, 10.0f, 10.0f, 0.0f), FRECT(2.0f, 30.0f, 3.0f, 11.0f), 0, FRECT()},
        {FRECT(0.0f, 0.0f, 10.0f, 10.0f), FRECT(5.0f, 5.0f, 15.0f, 15.0f), 1, FRECT(5.0f, 5.0f, 10.0f, 10.0f)},
        {FRECT(10.0f, 10.0f, 0.0f, 0.0f), FRECT(15.0f, 15.0f, 5.0f, 5.0f), 1, FRECT(10.0f, 10.0f, 5.0f, 5.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.overlaps, c.a.Overlaps(c.b));
        // The filler shows that the output is left untouched when nothing overlaps.
        FRECT out(-1.0f, -1.0f, -1.0f, -1.0f);
        EXPECT_EQ(c.overlaps, c.a.Intersect(c.b, out));
        EXPECT_EQ(c.overlaps ? c.common : FRECT(-1.0f, -1.0f, -1.0f, -1.0f), out);
    }
}

TEST(FRECT, ConstructionMeasuresAndComparisons)
{
    ATR marked;
    marked.SetPen(3, 1);
    EXPECT_EQ(FRECT(-1.0f, 7.0f, 4.0f, 2.0f), FRECT(tagAPOINT(4.0f, 2.0f, marked), tagAPOINT(-1.0f, 7.0f, ATR())));
    EXPECT_EQ(FRECT(-1, 7, 4, 2), FRECT(tagLPOINT(-1, 2), tagLPOINT(4, 7)));
    EXPECT_EQ(FRECT(-1.0, 7.0, 4.0, 2.0), FRECT(tagFPOINT(4.0f, 7.0f), tagFPOINT(-1.0f, 2.0f)));
    EXPECT_EQ(FRECT(1, 2, 3, 4), FRECT(LRECT(1, 2, 3, 4)));

    FRECT r(0.0f, 10.0f, 20.0f, 0.0f);
    r.InflatePercent(10);
    EXPECT_EQ(FRECT(-2.0f, 11.0f, 22.0f, -1.0f), r);
    r.MovePoint(tagAPOINT(2.0f, 1.0f, ATR()));
    EXPECT_EQ(FRECT(0.0f, 12.0f, 24.0f, 0.0f), r);
    const tagAPOINT c = r.Center();
    // The cast makes a copy. EXPECT_EQ takes its arguments by reference, which does not suit a
    // float inside a packed 13-byte point.
    EXPECT_EQ(12.0f, float(c.x));
    EXPECT_EQ(6.0f, float(c.y));
    EXPECT_EQ(0, c.atr.GetTypPenAll());
    EXPECT_EQ(1, r.ContainsPoint(tagAPOINT(24.0f, 0.0f, ATR())));
    EXPECT_EQ(0, r.ContainsPoint(tagAPOINT(24.5f, 0.0f, ATR())));
    EXPECT_EQ(1, r.Contains(FRECT(0.0f, 12.0f, 24.0f, 0.0f)));
    EXPECT_EQ(0, r.Contains(FRECT(0.0f, 12.5f, 24.0f, 0.0f)));
    const RECT w = FRECT(-1.9f, 2.9f, 3.9f, -4.9f);
    EXPECT_EQ(-1, w.left);
    EXPECT_EQ(2, w.top);
    EXPECT_EQ(3, w.right);
    EXPECT_EQ(-4, w.bottom);

    struct Cmp { FRECT a, b; int smaller, smallerOrEqual, largerOrEqual; };
    const FRECT base(0.0f, 10.0f, 10.0f, 0.0f);
    // To be smaller, a rectangle must be less in both width and height. With equal height and less
    // width it is only smaller or equal.
    const Cmp cmps[] = {
        {base, FRECT(0.0f, 11.0f, 11.0f, 0.0f), 1, 1, 0},
        {base, FRECT(0.0f, 10.0f, 11.0f, 0.0f), 0, 1, 0},  // wider, not taller
        {base, base, 0, 1, 1},
        {base, FRECT(0.0f, 5.0f, 5.0f, 0.0f), 0, 0, 1},
    };
    for (const Cmp& c : cmps) {
        EXPECT_EQ(c.smaller, IsSmaller(c.a, c.b));
        EXPECT_EQ(!c.smaller, IsNotSmaller(c.a, c.b));
        EXPECT_EQ(c.smallerOrEqual, IsSmallerOrEqual(c.a, c.b));
        EXPECT_EQ(c.largerOrEqual, IsLargerOrEqual(c.a, c.b));
    }
}
