// DXF group-code writer.
#include "drivers/dxf/DxfWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The error flag of a stream stays set until it is cleared, so a failure of any earlier write on
// the same stream also makes this return -1.
int Status(FILE* fp) { return std::ferror(fp) ? -1 : 0; }

// The stream may be in error from an earlier write: each pair is tested on its own so that an
// item stops at the first failed pair.
#define DXF_TRY(call)          \
    do {                       \
        if ((call) < 0)        \
            return -1;         \
    } while (0)

// Adds whole turns to a negative angle: -90 becomes 270. Angles from 0 up pass unchanged, so 450
// stays 450, and rounding can turn a tiny negative angle into exactly 360.
float NonNegativeAngle(float a)
{
    // Down to this bound the loop needs about ten additions at most. NaN fails the comparison and
    // takes the path below.
    if (a >= -3600.0f) {
        while (a < 0)
            a += 360.0f;
        return a;
    }
    // Far below zero (or minus infinity) steps of 360 would never arrive.
    double d = std::fmod(double(a), 360.0);
    // The remainder of an infinity or of NaN is NaN; both are written as angle 0.
    if (!std::isfinite(d))
        return 0.0f;
    // fmod keeps the sign of its first argument: -3700 leaves -100, which becomes 260.
    if (d < 0)
        d += 360.0;
    return float(d);
}

// An integer right-aligned in `width` columns and a line end, as "%*d\n" writes it; the end of
// what was written. The formatted printf family of the runtime is slow enough to dominate
// large drawings, so pairs are built by hand and written with one fwrite each.
char* PutAligned(char* p, int value, int width)
{
    // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of room
    // and its error code needs no test.
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    int n = int(r.ptr - digits);
    // A number wider than the column gets no padding and is never cut. Code 5 in width 3 gives two
    // spaces and the digit.
    for (int i = n; i < width; ++i)
        *p++ = ' ';
    std::memcpy(p, digits, size_t(n));
    p += n;
    *p++ = '\n';
    return p;
}

// Writes the bytes from buf up to, not including, end. 0 means the stream took them all and
// carries no error; they may still sit in its buffer, so a full disk can show only at a later
// flush or close.
int PutLine(const char* buf, const char* end, FILE* fp)
{
    const size_t n = size_t(end - buf);
    if (std::fwrite(buf, 1, n, fp) != n)
        return -1;
    return Status(fp);
}

}  // namespace

// Writes one pair, the code line and the value line: code 10 with 1.5 gives " 10" and "1.500000".
int DxfPutReal(int code, float value, FILE* fp)
{
    // "%.6f" in the C locale, whatever locale the process runs in.
    char buf[400];
    char* p = PutAligned(buf, code, 3);
    // The largest float has 39 digits before the point, so with sign and six decimals it fits
    // easily. The reduced end keeps room for the line end added below.
    const std::to_chars_result r = std::to_chars(p, buf + sizeof buf - 2, double(value), std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return -1;
    char* e = r.ptr;
    *e++ = '\n';
    return PutLine(buf, e, fp);
}

int DxfPutInt(int code, int value, FILE* fp)
{
    // Two ints of up to 11 characters, each with a line end, need at most 24 bytes.
    char buf[48];
    char* e = PutAligned(PutAligned(buf, code, 3), value, 6);
    return PutLine(buf, e, fp);
}

// A null value is written as an empty line, so the code still has its value line and the pairs
// after it stay in step.
int DxfPutText(int code, const char* value, FILE* fp)
{
    char buf[320];
    char* e = PutAligned(buf, code, 3);
    const char* text = value ? value : "";
    // A value is one line: a line break (or any other control character) in a name would split
    // the pair and every pair after it, so each becomes a space.
    for (;;) {
        // The last byte stays free for the closing line end. After a four-byte code line the first
        // piece holds 315 characters, later ones 319.
        char* const stop = buf + sizeof buf - 1;
        while (e < stop && *text) {
            // Without the unsigned cast, bytes from 0x80 up would be negative where char is
            // signed, and accented letters would turn into spaces.
            const unsigned char c = static_cast<unsigned char>(*text++);
            *e++ = c < 0x20 || c == 0x7F ? ' ' : char(c);
        }
        // Also ends the loop when the text exactly fills the buffer; the line end then takes the
        // reserved byte.
        if (!*text)
            break;
        // A long value goes out in pieces.
        if (PutLine(buf, e, fp) < 0)
            return -1;
        // Later pieces carry neither code nor line end, so the reader still sees one value line.
        e = buf;
    }
    *e++ = '\n';
    return PutLine(buf, e, fp);
}

int DxfWriteSection(const char* name, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "SECTION", fp));
    return DxfPutText(2, name, fp);
}

int DxfWriteEndSec(FILE* fp) { return DxfPutText(0, "ENDSEC", fp); }

// The count goes out before the entries and is not compared with them. The caller writes the
// entries next and closes with DxfWriteEndTab.
int DxfWriteTable(const char* name, int count, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "TABLE", fp));
    DXF_TRY(DxfPutText(2, name, fp));
    return DxfPutInt(70, count, fp);
}

int DxfWriteEndTab(FILE* fp) { return DxfPutText(0, "ENDTAB", fp); }

int DxfWriteLayer(const char* name, int flags, int color, const char* lineType, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "LAYER", fp));
    DXF_TRY(DxfPutText(2, name, fp));
    DXF_TRY(DxfPutInt(70, flags, fp));
    DXF_TRY(DxfPutInt(62, color, fp));
    return DxfPutText(6, lineType, fp);
}

// Entities written after this belong to the block until DxfWriteEndBlk; x and y are its base
// point.
int DxfWriteBlock(const char* layer, const char* name, int flags, float x, float y, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "BLOCK", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutText(2, name, fp));
    DXF_TRY(DxfPutInt(70, flags, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    return DxfPutReal(20, y, fp);
}

int DxfWriteEndBlk(const char* layer, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "ENDBLK", fp));
    return DxfPutText(8, layer, fp);
}

int DxfWriteInsert(const char* layer, const char* blockName, float x, float y, float scaleX,
                   float scaleY, float rotation, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "INSERT", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutText(2, blockName, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    DXF_TRY(DxfPutReal(20, y, fp));
    // Scales of 1 and a rotation of 0 are what DXF assumes when the group is absent, so they are
    // left out.
    if (scaleX != 1.0f)
        DXF_TRY(DxfPutReal(41, scaleX, fp));
    if (scaleY != 1.0f)
        DXF_TRY(DxfPutReal(42, scaleY, fp));
    if (rotation != 0.0f)
        DXF_TRY(DxfPutReal(50, rotation, fp));
    return 0;
}

int DxfWriteAttDef(const char* layer, const char* tag, const char* prompt, const char* defaultValue,
                   int flags, float height, float x, float y, float rotation, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "ATTDEF", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    DXF_TRY(DxfPutReal(20, y, fp));
    DXF_TRY(DxfPutReal(40, height, fp));
    DXF_TRY(DxfPutText(1, defaultValue, fp));
    DXF_TRY(DxfPutText(3, prompt, fp));
    DXF_TRY(DxfPutText(2, tag, fp));
    DXF_TRY(DxfPutInt(70, flags, fp));
    if (rotation != 0.0f)
        DXF_TRY(DxfPutReal(50, rotation, fp));
    return 0;
}

int DxfWriteText(const char* layer, const char* text, float height, float x, float y, float rotation,
                 FILE* fp)
{
    DXF_TRY(DxfPutText(0, "TEXT", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    DXF_TRY(DxfPutReal(20, y, fp));
    DXF_TRY(DxfPutReal(40, height, fp));
    if (rotation != 0.0f)
        DXF_TRY(DxfPutReal(50, rotation, fp));
    return DxfPutText(1, text, fp);
}

int DxfWritePoint(const char* layer, float x, float y, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "POINT", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    return DxfPutReal(20, y, fp);
}

int DxfWriteLine(const char* layer, float x1, float y1, float x2, float y2, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "LINE", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x1, fp));
    DXF_TRY(DxfPutReal(20, y1, fp));
    DXF_TRY(DxfPutReal(11, x2, fp));
    return DxfPutReal(21, y2, fp);
}

int DxfWriteCircle(const char* layer, float x, float y, float radius, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "CIRCLE", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    DXF_TRY(DxfPutReal(20, y, fp));
    return DxfPutReal(40, radius, fp);
}

// DXF arcs run counterclockwise from start to end. A clockwise arc from 90 to 0 is therefore
// written with its ends swapped, as 0 to 90.
int DxfWriteArc(const char* layer, float x, float y, float radius, float start, float end, int direction,
                FILE* fp)
{
    if (direction < 0) {
        const float t = start;
        start = end;
        end = t;
    }
    // Each angle is lifted on its own, so start may exceed end: -90 to 0 goes out as 270 to 0, an
    // arc passing through zero.
    start = NonNegativeAngle(start);
    end = NonNegativeAngle(end);
    DXF_TRY(DxfPutText(0, "ARC", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    DXF_TRY(DxfPutReal(20, y, fp));
    DXF_TRY(DxfPutReal(40, radius, fp));
    DXF_TRY(DxfPutReal(50, start, fp));
    return DxfPutReal(51, end, fp);
}

// Group 66 announces that vertices follow: the caller must write them with DxfWriteVertex and
// finish with DxfWriteSeqEnd. Any nonzero closed sets the flag to 1.
int DxfWritePolyline(const char* layer, int closed, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "POLYLINE", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutInt(66, 1, fp));
    DXF_TRY(DxfPutInt(70, closed ? 1 : 0, fp));
    DXF_TRY(DxfPutReal(40, 0.0f, fp));
    return DxfPutReal(41, 0.0f, fp);
}

// The zero bulge in group 42 makes the segment to the next vertex straight.
int DxfWriteVertex(const char* layer, float x, float y, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "VERTEX", fp));
    DXF_TRY(DxfPutText(8, layer, fp));
    DXF_TRY(DxfPutReal(10, x, fp));
    DXF_TRY(DxfPutReal(20, y, fp));
    DXF_TRY(DxfPutReal(42, 0.0f, fp));
    return DxfPutInt(70, 0, fp);
}

int DxfWriteSeqEnd(const char* layer, FILE* fp)
{
    DXF_TRY(DxfPutText(0, "SEQEND", fp));
    return DxfPutText(8, layer, fp);
}

// Must be the last pair of the file; the stream is neither flushed nor closed here.
int DxfWriteEof(FILE* fp) { return DxfPutText(0, "EOF", fp); }

int DxfWriteHeader(int metric, FILE* fp)
{
    DXF_TRY(DxfWriteSection("HEADER", fp));
    DXF_TRY(DxfPutText(9, "$PDMODE", fp));
    DXF_TRY(DxfPutInt(70, 34, fp));
    DXF_TRY(DxfPutText(9, "$PDSIZE", fp));
    DXF_TRY(DxfPutReal(40, metric ? 5.0f : 0.2f, fp));
    return DxfWriteEndSec(fp);
}

// Both arrays must hold count entries, matched by index. A count of 0 gives a table without
// layers.
int DxfWriteTables(int count, const char (*names)[32], const int* colors, FILE* fp)
{
    DXF_TRY(DxfWriteSection("TABLES", fp));
    // The declared number exceeds the entries written, 13 for 3 layers; ENDTAB marks the real end
    // of the table.
    DXF_TRY(DxfWriteTable("LAYER", count + 10, fp));
    for (int i = 0; i < count; ++i) {
        // A name field filled to its end has no terminator: never read past the field.
        char name[33];
        // Copies the whole field, including whatever follows an early terminator; DxfPutText stops
        // at the first zero byte.
        std::memcpy(name, names[i], 32);
        name[32] = '\0';
        DXF_TRY(DxfWriteLayer(name, 0, colors[i], "CONTINUOUS", fp));
    }
    DXF_TRY(DxfWriteEndTab(fp));
    return DxfWriteEndSec(fp);
}
