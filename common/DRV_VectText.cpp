/*
 * Turns text into the strokes of a built-in vector font, as points that carry a pen attribute, in
 * integer or float coordinates. A character leads through GlyphOf to a glyph number and through
 * kIndex to its place in kStrokes; the triples from there up to '!' are slanted, scaled, moved to
 * the pen position and finally turned to the text direction. The record builders allocate for the
 * longest possible result, let MakeStrokes or MakeStrokesF fill the arrays, then set the counts
 * and bounds. The records belong to the object, so a later build of the same kind frees what an
 * earlier result pointed to.
 */
#include "common/DRV_VectText.h"
#include "common/SvHeap.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The stroke font: per glyph, strokes of (pen, x, y) in font units, pen 0 moving with the
// tool up and pen 1 drawing; '!' ends a glyph. Glyph order: digits, capitals, small letters,
// blank, then . _ = | ( ) * : / -
const signed char kStrokes[] = {
    /*  0 '0' */ 0,0,35, 1,10,105, 1,50,105, 1,40,35, 1,0,35, 1,50,105, '!',
    /*  1 '1' */ 0,30,105, 1,20,35, '!',
    /*  2 '2' */ 0,8,90, 1,20,105, 1,40,105, 1,48,90, 1,46,75, 1,0,35, 1,40,35, '!',
    /*  3 '3' */ 0,9,95, 1,20,105, 1,40,105, 1,48,92, 1,35,72, 1,20,72, 0,35,72, 1,43,55, 1,30,35, 1,10,35, 1,1,45, '!',
    /*  4 '4' */ 0,30,35, 1,40,105, 1,3,55, 1,43,55, '!',
    /*  5 '5' */ 0,50,105, 1,15,105, 1,5,72, 1,31,75, 1,44,62, 1,41,45, 1,28,35, 1,10,35, 1,1,45, '!',
    /*  6 '6' */ 0,47,100, 1,35,105, 1,19,100, 1,6,80, 1,1,45, 1,10,35, 1,30,35, 1,41,45, 1,44,60, 1,35,70, 1,15,70, 1,4,60, '!',
    /*  7 '7' */ 0,10,105, 1,50,105, 1,15,35, '!',
    /*  8 '8' */ 0,17,72, 1,10,84, 1,20,105, 1,40,105, 1,44,84, 1,33,72, 1,17,72, 1,3,55, 1,10,35, 1,30,35, 1,43,55, 1,33,72, '!',
    /*  9 '9' */ 0,3,40, 1,15,35, 1,31,40, 1,44,60, 1,49,95, 1,40,105, 1,20,105, 1,9,95, 1,6,80, 1,15,70, 1,35,70, 1,46,80, '!',
    /* 10 'A' */ 0,0,35, 1,10,75, 1,35,105, 1,50,75, 1,40,35, 0,10,75, 1,50,75, '!',
    /* 11 'B' */ 0,0,35, 1,10,105, 1,40,105, 1,50,95, 1,45,80, 1,35,70, 1,45,60, 1,40,45, 1,30,35, 1,0,35, 0,5,70, 1,35,70, '!',
    /* 12 'C' */ 0,49,95, 1,40,105, 1,20,105, 1,9,95, 1,1,45, 1,10,35, 1,30,35, 1,41,45, '!',
    /* 13 'D' */ 0,0,35, 1,10,105, 1,35,105, 1,48,90, 1,42,50, 1,25,35, 1,0,35, '!',
    /* 14 'E' */ 0,50,105, 1,10,105, 1,0,35, 1,40,35, 0,5,70, 1,35,70, '!',
    /* 15 'F' */ 0,50,105, 1,10,105, 1,0,35, 0,5,70, 1,35,70, '!',
    /* 16 'G' */ 0,49,95, 1,40,105, 1,20,105, 1,9,95, 1,1,45, 1,10,35, 1,30,35, 1,41,45, 1,44,65, 1,26,65, '!',
    /* 17 'H' */ 0,0,35, 1,10,105, 0,50,105, 1,40,35, 0,5,70, 1,45,70, '!',
    /* 18 'I' */ 0,20,105, 1,40,105, 0,30,105, 1,20,35, 0,10,35, 1,30,35, '!',
    /* 19 'J' */ 0,50,105, 1,42,48, 1,28,35, 1,12,35, 1,2,48, '!',
    /* 20 'K' */ 0,0,35, 1,10,105, 0,50,105, 1,4,60, 0,17,72, 1,40,35, '!',
    /* 21 'L' */ 0,10,105, 1,0,35, 1,40,35, '!',
    /* 22 'M' */ 0,0,35, 1,10,105, 1,25,70, 1,50,105, 1,40,35, '!',
    /* 23 'N' */ 0,0,35, 1,10,105, 1,40,35, 1,50,105, '!',
    /* 24 'O' */ 0,10,35, 1,2,50, 1,8,90, 1,20,105, 1,40,105, 1,48,90, 1,42,50, 1,30,35, 1,10,35, '!',
    /* 25 'P' */ 0,0,35, 1,10,105, 1,40,105, 1,49,95, 1,46,78, 1,35,68, 1,5,68, '!',
    /* 26 'Q' */ 0,10,35, 1,2,50, 1,8,90, 1,20,105, 1,40,105, 1,48,90, 1,42,50, 1,30,35, 1,10,35, 0,27,50, 1,41,30, '!',
    /* 27 'R' */ 0,0,35, 1,10,105, 1,40,105, 1,49,95, 1,46,78, 1,35,68, 1,5,68, 0,25,68, 1,40,35, '!',
    /* 28 'S' */ 0,49,95, 1,40,105, 1,20,105, 1,9,95, 1,6,80, 1,15,72, 1,35,68, 1,44,60, 1,41,45, 1,30,35, 1,10,35, 1,1,45, '!',
    /* 29 'T' */ 0,10,105, 1,50,105, 0,30,105, 1,20,35, '!',
    /* 30 'U' */ 0,10,105, 1,2,48, 1,12,35, 1,28,35, 1,42,48, 1,50,105, '!',
    /* 31 'V' */ 0,10,105, 1,20,35, 1,50,105, '!',
    /* 32 'W' */ 0,10,105, 1,10,35, 1,26,80, 1,30,35, 1,50,105, '!',
    /* 33 'X' */ 0,10,105, 1,40,35, 0,0,35, 1,50,105, '!',
    /* 34 'Y' */ 0,10,105, 1,25,70, 1,50,105, 0,25,70, 1,20,35, '!',
    /* 35 'Z' */ 0,10,105, 1,50,105, 1,0,35, 1,40,35, '!',
    /* 36 'a' */ 0,45,65, 1,30,70, 1,10,67, 1,5,40, 1,20,35, 1,40,39, 0,46,70, 1,40,35, '!',
    /* 37 'b' */ 0,10,105, 1,0,35, 0,3,58, 1,17,70, 1,35,70, 1,44,60, 1,41,45, 1,30,35, 1,12,35, 1,2,47, '!',
    /* 38 'c' */ 0,44,63, 1,35,70, 1,15,70, 1,4,60, 1,1,45, 1,10,35, 1,30,35, 1,41,42, '!',
    /* 39 'd' */ 0,50,105, 1,40,35, 0,43,58, 1,33,70, 1,15,70, 1,4,60, 1,1,45, 1,10,35, 1,28,35, 1,42,47, '!',
    /* 40 'e' */ 0,3,53, 1,43,53, 1,44,62, 1,35,70, 1,15,70, 1,4,60, 1,1,45, 1,10,35, 1,30,35, 1,41,40, '!',
    /* 41 'f' */ 0,45,102, 1,38,105, 1,30,102, 1,24,95, 1,15,35, 0,8,70, 1,35,70, '!',
    /* 42 'g' */ 0,45,70, 1,36,10, 1,25,0, 1,3,0, 0,43,58, 1,33,70, 1,15,70, 1,4,60, 1,1,45, 1,10,35, 1,28,35, 1,42,47, '!',
    /* 43 'h' */ 0,10,105, 1,0,35, 0,3,58, 1,17,70, 1,35,70, 1,44,60, 1,40,35, '!',
    /* 44 'i' */ 0,25,70, 1,20,35, 0,27,85, 1,28,92, '!',
    /* 45 'j' */ 0,35,70, 1,26,8, 1,15,0, 1,3,3, 0,37,85, 1,38,92, '!',
    /* 46 'k' */ 0,10,105, 1,0,35, 0,40,70, 1,2,48, 0,15,56, 1,38,35, '!',
    /* 47 'l' */ 0,25,105, 1,16,42, 1,22,35, 1,30,36, '!',
    /* 48 'm' */ 0,0,35, 1,5,70, 0,4,60, 1,13,70, 1,21,70, 1,24,60, 1,20,35, 0,24,60, 1,33,70, 1,41,70, 1,44,60, 1,40,35, '!',
    /* 49 'n' */ 0,0,35, 1,5,70, 0,3,58, 1,17,70, 1,35,70, 1,44,60, 1,40,35, '!',
    /* 50 'o' */ 0,10,35, 1,1,45, 1,4,60, 1,15,70, 1,35,70, 1,44,60, 1,41,45, 1,30,35, 1,10,35, '!',
    /* 51 'p' */ 0,10,70, 1,0,0, 0,8,58, 1,22,70, 1,40,70, 1,49,60, 1,46,45, 1,35,35, 1,17,35, 1,7,47, '!',
    /* 52 'q' */ 0,45,70, 1,35,0, 0,43,58, 1,33,70, 1,15,70, 1,4,60, 1,1,45, 1,10,35, 1,28,35, 1,42,47, '!',
    /* 53 'r' */ 0,0,35, 1,5,70, 0,3,55, 1,20,70, 1,35,70, 1,42,64, '!',
    /* 54 's' */ 0,42,64, 1,33,70, 1,15,70, 1,4,63, 1,5,55, 1,40,50, 1,41,42, 1,30,35, 1,10,35, 1,1,41, '!',
    /* 55 't' */ 0,24,95, 1,16,42, 1,22,35, 1,32,36, 0,8,70, 1,37,70, '!',
    /* 56 'u' */ 0,5,70, 1,1,45, 1,10,35, 1,28,35, 1,42,47, 0,45,70, 1,40,35, '!',
    /* 57 'v' */ 0,5,70, 1,20,35, 1,45,70, '!',
    /* 58 'w' */ 0,5,70, 1,10,35, 1,24,60, 1,30,35, 1,45,70, '!',
    /* 59 'x' */ 0,5,70, 1,40,35, 0,0,35, 1,45,70, '!',
    /* 60 'y' */ 0,5,70, 1,22,35, 0,45,70, 1,0,0, '!',
    /* 61 'z' */ 0,5,70, 1,45,70, 1,0,35, 1,40,35, '!',
    /* 62 ' ' */ '!',
    /* 63 '.' */ 0,10,45, 1,20,45, '!',
    /* 64 '_' */ 0,0,30, 1,40,30, '!',
    /* 65 '=' */ 0,4,60, 1,44,60, 0,6,80, 1,46,80, '!',
    /* 66 '|' */ 0,19,30, 1,30,105, '!',
    /* 67 '(' */ 0,38,105, 1,23,90, 1,17,70, 1,17,50, 1,28,35, '!',
    /* 68 ')' */ 0,22,105, 1,33,90, 1,33,70, 1,27,50, 1,12,35, '!',
    /* 69 '*' */ 0,22,50, 1,28,90, 0,9,80, 1,41,60, 0,7,60, 1,43,80, '!',
    /* 70 ':' */ 0,10,45, 1,20,45, 0,14,70, 1,24,70, '!',
    /* 71 '/' */ 0,0,35, 1,50,105, '!',
    /* 72 '-' */ 0,5,70, 1,45,70, '!',
};

// Must match the number of '!' terminators in kStrokes: a larger value makes BuildIndex read past
// the table, which stops compilation, and a smaller one leaves the last glyphs without an index.
const int kGlyphCount = 73;
// Holds nothing but the terminator, so it draws no stroke while the pen still advances. It also
// stands in for characters the font lacks.
const int kBlank = 62;

// Byte offset in kStrokes of the first triple of each glyph. With 16-bit offsets the table has to
// stay below 65536 bytes.
struct GlyphIndex
{
    uint16_t start[kGlyphCount];
};

// Walks the table once at compile time, so finding a glyph at run time is a plain array access.
// Glyph 0 has 6 triples and a terminator, 19 bytes, so glyph 1 starts at 19; that one takes 7
// bytes, so glyph 2 starts at 26.
constexpr GlyphIndex BuildIndex()
{
    GlyphIndex index{};
    size_t i = 0;
    for (int g = 0; g < kGlyphCount; ++g) {
        index.start[g] = uint16_t(i);
        // Only the pen byte, 0 or 1, is compared with '!'. Stepping by whole triples matters
        // because '!' is 33 in ASCII and 33 also occurs as a coordinate, for example in glyph 8.
        while (kStrokes[i] != '!')
            i += 3;
        ++i;
    }
    return index;
}

constexpr GlyphIndex kIndex = BuildIndex();

// The ranges follow the order of kStrokes: digits from 0, capitals from 10, small letters from 36,
// blank at 62, signs from 63. A glyph inserted in the table shifts the numbers after it, and they
// must be changed here too.
int GlyphOf(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return 10 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 36 + (c - 'a');
    // Same order as the glyphs from 63 on: '.' gives 63 and '-', at position 9, gives 72.
    static const char kSigns[] = "._=|()*:/-";
    // strchr also finds the terminating zero, which would give 63 + 10 = 73, one past the last
    // glyph.
    if (c != 0)
        if (const char* p = strchr(kSigns, c))
            return 63 + int(p - kSigns);
    return kBlank;
}

const signed char* Glyph(unsigned char c)
{
    return kStrokes + kIndex.start[GlyphOf(c)];
}

// Factor from font units to output units: size 15 gives 1, size 30 gives 2. Capitals run from y 35
// to y 105, so they come out 70 units high at size 15.
float Scale(uint32_t size)
{
    return float(size) * 7.0f / 105.0f;
}

size_t Length(const char* text)
{
    return text ? strlen(text) : 0;
}

// The direction as an angle: (0, 0) counts as straight up, as it always has.
double DirectionAngle(short dirX, short dirY)
{
    // atan covers only the right half plane, so a leftward direction is moved by half a turn: (-1,
    // 1) gives -45 + 180 = 135 degrees. A zero dirX is kept out of the division and handled below
    // as straight up or down.
    if (dirX != 0) {
        double a = std::atan(double(dirY) / double(dirX));
        if (dirX < 0)
            a = dirY <= 0 ? a - 3.1415927 : a + 3.1415927;
        return a;
    }
    return dirY < 0 ? 4.712389 : 1.5707963;
}

// Toward zero, held to the 32-bit range.
int32_t TruncD(double v)
{
    // Only NaN differs from itself. It has to be caught before the clamp, since converting it to
    // an integer is undefined.
    if (!(v == v))
        return 0;
    return int32_t(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

// The rectangle around points, y up (left min x, top max y, right max x, bottom min y).
template <class R, class P> R BoundsOf(const P* pts, int n)
{
    R b;
    if (n <= 0)
        return b;
    b.left = b.right = pts[0].x;
    b.top = b.bottom = pts[0].y;
    for (int i = 1; i < n; ++i) {
        b.left = std::min(b.left, pts[i].x);
        b.right = std::max(b.right, pts[i].x);
        b.bottom = std::min(b.bottom, pts[i].y);
        b.top = std::max(b.top, pts[i].y);
    }
    return b;
}

// Strokes of one text differ only in the down flag, taken from the pen byte of the triple; the
// other settings are the same throughout.
void StrokeAttribute(ATR& a, uint16_t pen, int down)
{
    a.SetPen(pen, down);
    a.SetTurn(1);
    a.SetTypPoint(17);
}

// Room for the strokes of n characters plus a spare entry; 0 when it does not fit a count.
size_t StrokeSlots(size_t n)
{
    // Dividing first keeps the check itself from overflowing. The limit is 32 bits because the
    // records store their point count in that width. MaxStrokesPerChar must not be below 12, the
    // length of the longest glyphs, such as 'B'. An empty text still gets 1 slot, so 0 always
    // means too long.
    if (n > (UINT32_MAX - 1) / DRV_VectText::MaxStrokesPerChar)
        return 0;
    return n * DRV_VectText::MaxStrokesPerChar + 1;
}

} // namespace

// An upper bound on the strokes, not the number of characters: it counts the maximum for every
// character, even a blank, and stops at INT32_MAX. Null text gives 0.
int DRV_VectText::GetTextLength(const char* text) const
{
    return int(std::min<size_t>(Length(text) * MaxStrokesPerChar, INT32_MAX));
}

// 80 units per character plus 60 units of margin, measured along the text without regard to
// direction. "AB" at size 15 gives 160 + 60 = 220.
int DRV_VectText::GetBoxWidth(const char* text, int size) const
{
    float k = float(size) * 7.0f / 105.0f;
    return TruncD(k * 80.0f * float(Length(text)) + 2.0f * k * 30.0f);
}

// The glyphs lie between y 0 and y 105, so 120 units hold descenders and capitals alike. The text
// itself plays no part.
int DRV_VectText::GetBoxHeight(const char*, int size) const
{
    float k = float(size) * 7.0f / 105.0f;
    return TruncD(k * 120.0f);
}

// Writes one point and one attribute per stroke and returns their number. It does not know the
// size of the arrays, so the caller must provide room for the worst case. Empty or null text and
// null arrays give 0.
int DRV_VectText::MakeStrokes(int32_t x, int32_t y, short dirX, short dirY, const char* text,
                              uint32_t size, int italic, tagLPOINT* points, ATR* attrs,
                              uint16_t pen) const
{
    size_t n = Length(text);
    if (n == 0 || !points || !attrs)
        return 0;
    float k = Scale(size);
    // The step is cut to a whole number, so the characters are evenly spaced: at size 10 it is 53,
    // where MakeStrokesF keeps 53.33.
    int32_t advance = TruncD(80.0f * k);
    double penX = x;
    int count = 0;
    for (size_t c = 0; c < n; ++c) {
        // The cast keeps characters above 127 from turning negative where char is signed; GlyphOf
        // then maps them to the blank.
        for (const signed char* s = Glyph(static_cast<unsigned char>(text[c])); *s != '!'; s += 3) {
            int fx = s[1];
            int fy = s[2];
            // Slants by shifting x in proportion to the height, before scaling: 40 units at y 105,
            // and 13 at y 35 in integer division.
            if (italic)
                fx += fy * 40 / 105;
            StrokeAttribute(attrs[count], pen, s[0]);
            points[count].x = TruncD(double(float(fx) * k) + penX);
            points[count].y = TruncD(double(float(fy) * k) + double(y));
            ++count;
        }
        penX += advance;
    }
    double a = DirectionAngle(dirX, dirY);
    // Direction (1, 0) gives exactly 0 and needs no turn. A text of blanks alone has no strokes,
    // so points[0], read below, would not have been set.
    if (a != 0.0 && count > 0) {
        double ca = std::cos(a), sa = std::sin(a);
        // Turns about the coordinate origin, which also carries the whole text away from its
        // place; the shift that follows brings it back.
        for (int i = 0; i < count; ++i) {
            double px = points[i].x, py = points[i].y;
            points[i].x = TruncD(px * ca - py * sa);
            points[i].y = TruncD(py * ca + px * sa);
        }
        // The first stroke point goes onto the start position.
        int64_t dx = int64_t(x) - points[0].x;
        int64_t dy = int64_t(y) - points[0].y;
        for (int i = 0; i < count; ++i) {
            points[i].x = TruncD(double(points[i].x + dx));
            points[i].y = TruncD(double(points[i].y + dy));
        }
    }
    return count;
}

// Float counterpart of MakeStrokes with the attribute inside the point. Nothing is rounded to
// whole units, and a turned text keeps its offset from the start position instead of having its
// first stroke point moved there.
int DRV_VectText::MakeStrokesF(float x, float y, short dirX, short dirY, const char* text,
                               uint32_t size, int italic, tagAPOINT* points, uint16_t pen) const
{
    size_t n = Length(text);
    if (n == 0 || !points)
        return 0;
    float k = Scale(size);
    float advance = 80.0f * k;
    float penX = x;
    int count = 0;
    for (size_t c = 0; c < n; ++c) {
        for (const signed char* s = Glyph(static_cast<unsigned char>(text[c])); *s != '!'; s += 3) {
            float fx = s[1];
            float fy = s[2];
            if (italic)
                fx += fy * 40.0f / 105.0f;
            StrokeAttribute(points[count].atr, pen, s[0]);
            points[count].x = fx * k + penX;
            points[count].y = fy * k + y;
            ++count;
        }
        penX += advance;
    }
    double a = DirectionAngle(dirX, dirY);
    if (a != 0.0) {
        // Turned about the start position.
        double ca = std::cos(a), sa = std::sin(a);
        // The shift that maps (x, y) onto itself after the turn. For (100, 0) turned straight up,
        // the rotation gives (0, 100), so dx is 100 and dy is -100.
        double dx = x - (x * ca - y * sa);
        double dy = y - (y * ca + x * sa);
        for (int i = 0; i < count; ++i) {
            double px = points[i].x, py = points[i].y;
            points[i].x = float(px * ca - py * sa + dx);
            points[i].y = float(py * ca + px * sa + dy);
        }
    }
    return count;
}

// The result points to m_iokus and stays owned by this object; the next call with a text frees its
// arrays. Null text returns before that, leaving the earlier result in place. An empty text gives
// a record with no points, not null.
IOKUS* DRV_VectText::TextToIOKUS(int32_t x, int32_t y, short dirX, short dirY, const char* text,
                                 uint32_t size, int italic, uint16_t pen)
{
    if (!text)
        return nullptr;
    if (!m_iokus.IsFree())
        m_iokus.Free();
    size_t slots = StrokeSlots(strlen(text));
    if (!slots)
        return nullptr;
    m_iokus.name1 = SvHeapStrDup(text);
    m_iokus.points = SvHeapAllocArray<tagLPOINT>(slots);
    m_iokus.attributes = SvHeapAllocArray<ATR>(slots);
    // All three blocks or none: a partly filled record is freed before null is returned.
    if (!m_iokus.name1 || !m_iokus.points || !m_iokus.attributes) {
        m_iokus.Free();
        return nullptr;
    }
    m_iokus.code = 65535;
    m_iokus.originKind = 2;
    m_iokus.nestFlag = 1;
    int n = MakeStrokes(x, y, dirX, dirY, text, size, italic, m_iokus.points, m_iokus.attributes, pen);
    m_iokus.pointCount = uint32_t(n);
    m_iokus.boundaryCount = 0;
    m_iokus.bounds = BoundsOf<LRECT>(m_iokus.points, n);
    return &m_iokus;
}

// Places the text at the origin and fills the same m_iokus, so it replaces the result of the other
// overloads.
IOKUS* DRV_VectText::TextToIOKUS(short dirX, short dirY, const char* text, uint32_t size,
                                 int italic, uint16_t pen)
{
    return TextToIOKUS(0, 0, dirX, dirY, text, size, italic, pen);
}

// Takes position, direction, size and slant from the text object; position and direction are cut
// to whole numbers first.
IOKUS* DRV_VectText::TextToIOKUS(CLS_OtherText* t, uint16_t pen)
{
    if (!t)
        return nullptr;
    float dx = 0.0f, dy = 0.0f;
    t->GetBoxDirection(&dx, &dy);
    return TextToIOKUS(TruncD(t->GetPosTxt_X()), TruncD(t->GetPosTxt_Y()), short(TruncD(dx)),
                       short(TruncD(dy)), t->GetText(), uint32_t(t->GetSize()), t->GetMode(), pen);
}

// Works like TextToIOKUS but fills m_kus, so the two kinds of result do not disturb each other.
// One point array is enough, since the attributes sit inside the points.
CLS_IOKUS* DRV_VectText::TextToKus(float x, float y, float dirX, float dirY, const char* text,
                                   uint32_t size, int italic, uint16_t pen)
{
    if (!text)
        return nullptr;
    if (!m_kus.IsFree())
        m_kus.Free();
    size_t slots = StrokeSlots(strlen(text));
    if (!slots)
        return nullptr;
    m_kus.name1 = SvHeapStrDup(text);
    m_kus.outline = SvHeapAllocArray<tagAPOINT>(slots);
    if (!m_kus.name1 || !m_kus.outline) {
        m_kus.Free();
        return nullptr;
    }
    m_kus.code = 65535;
    // Limited to the range of short before the cast, which would otherwise wrap: 40000 becomes
    // 32767, not -25536.
    short dirXi = short(std::max(-32768, std::min(32767, TruncD(dirX))));
    short dirYi = short(std::max(-32768, std::min(32767, TruncD(dirY))));
    int n = MakeStrokesF(x, y, dirXi, dirYi, text, size, italic, m_kus.outline, pen);
    m_kus.outlineCount = uint32_t(n);
    m_kus.outlineBoundaryCount = 0;
    // All points are strokes, so both boxes cover them.
    m_kus.boundaryBox = BoundsOf<FRECT>(m_kus.outline, n);
    m_kus.fullBox = m_kus.boundaryBox;
    return &m_kus;
}
