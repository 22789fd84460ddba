// Reading half of the DXF group-code family: pairs, items and the arcs of a bulge.
#include "drivers/dxf/DxfWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Reads DXF group pairs, a code line followed by a value line, from a stdio stream, collects the
// fields of one table entry or entity at a time, and turns a polyline bulge into a circular arc.
// An item reader is called once the 0 pair naming its item has been consumed; it presets its
// outputs and takes pairs until the next 0 pair, whose text goes out through `next` so that the
// caller can choose the following reader. Results are 0, -1 for the end of the file and -2 for a
// malformed number. Malformed input is reported to the console stream kept here.
FILE* g_console = nullptr;  // null: the standard output

FILE* Diagnostics() { return DxfConsole(); }

// One line without its line end (a carriage return before it goes too); at most
// DXF_PAIR_LINE - 1 characters are kept, the rest of a longer line is read over. False at the
// end of the file when nothing was read.
bool ReadLine(FILE* fp, char* line)
{
    int n = 0, c;
    bool any = false;
    while ((c = std::fgetc(fp)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        // Characters past the limit are still consumed, so the next call starts on a real line;
        // stopping early would put code and value lines out of step.
        if (n < DXF_PAIR_LINE - 1)
            line[n++] = char(c);
    }
    if (n > 0 && line[n - 1] == '\r')
        --n;
    line[n] = '\0';
    // An empty line gives "" and true, which tells an empty value from the end of the file.
    return any;
}

// The line, every byte of it with its terminator in hex, and where the stream stands.
void Report(const char* what, const char* line, FILE* fp)
{
    FILE* out = Diagnostics();
    std::fprintf(out, "\n%s: %s\n", what, line);
    const size_t n = std::strlen(line);
    for (size_t i = 0; i <= n; ++i)
        std::fprintf(out, " %02X", unsigned(static_cast<unsigned char>(line[i])));
    std::fprintf(out, " hex\n");
    // The line has already been read, so this is the offset just after it.
    std::fprintf(out, "File offset=%ld\n", std::ftell(fp));
    std::fflush(out);
}

// The text between leading and trailing blanks.
void Trim(const char* line, const char*& b, const char*& e)
{
    // Both pointers stay inside `line` and nothing is copied; a blank line gives b == e.
    b = line;
    e = line + std::strlen(line);
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
        --e;
}

// The whole trimmed field must be a number that fits an int: " 62" gives 62, while "" and "62x"
// fail. A failure can still change `value`: "62x" leaves 62 in it.
bool ParseInt(const char* line, int& value)
{
    const char *b, *e;
    Trim(line, b, e);
    // std::from_chars takes a minus sign but no plus sign, so a plus is stepped over first.
    if (b < e && *b == '+')
        ++b;
    const std::from_chars_result r = std::from_chars(b, e, value);
    return b < e && r.ec == std::errc() && r.ptr == e;
}

// Parsed as a double with a decimal point whatever the locale, then narrowed; `value` changes only
// on success.
bool ParseReal(const char* line, float& value)
{
    const char *b, *e;
    Trim(line, b, e);
    if (b < e && *b == '+')
        ++b;
    double d = 0.0;
    const std::from_chars_result r = std::from_chars(b, e, d);
    if (b == e || r.ec != std::errc() || r.ptr != e)
        return false;
    value = float(d);
    return true;
}

// The three code ranges do not overlap, so the order in which DxfReadPair tests them does not
// matter.
bool IsTextCode(int c) { return (c >= 0 && c <= 9) || (c >= 1000 && c <= 1009); }
bool IsRealCode(int c)
{
    return (c >= 10 && c <= 59) || (c >= 140 && c <= 147) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059);
}
bool IsIntCode(int c) { return (c >= 60 && c <= 79) || (c >= 170 && c <= 175) || (c >= 1060 && c <= 1079); }

// The code line of a pair: -1 at the end, -2 (reported, the line in `text`) when no number.
int ReadCode(FILE* fp, int* code, char* text)
{
    char line[DXF_PAIR_LINE];
    if (!ReadLine(fp, line))
        return -1;
    if (!ParseInt(line, *code)) {
        Report("Data error on group code", line, fp);
        // `text` is written only on this failure and needs room for DXF_PAIR_LINE characters.
        std::strcpy(text, line);
        return -2;
    }
    return 0;
}

void ReportWidth(float width)
{
    // A width is announced and dropped; it does not stop the reading.
    if (width != 0.0f) {
        std::fprintf(Diagnostics(), "Non-zero polyline width ignored!\n");
        std::fflush(Diagnostics());
    }
}

// What one item reader keeps of a pair.
struct Pair {
    // Only the member that matches the code's range carries the value; the others hold the presets
    // of DxfReadPair.
    int code;
    char text[DXF_PAIR_LINE];
    float real;
    int integer;
};

// A null `out` skips the field, which lets one reader serve items with fewer fields. Otherwise it
// must have room for DXF_PAIR_LINE characters, the longest text a pair can hold.
void Copy(char* out, const char* text)
{
    if (out)
        std::strcpy(out, text);
}

// T is deduced from both arguments, so the value must have exactly the pointer's type: 0.0f for a
// float, not 0.
template <class T> void Set(T* out, T value)
{
    if (out)
        *out = value;
}

// Reads the pairs of an item up to the next 0 pair, giving each to `take`.
template <class F> int ReadItem(char* next, FILE* fp, F&& take)
{
    // Cleared first, so that a stop at the end of the file or on an error does not leave an
    // earlier item's name in it.
    Copy(next, "");
    Pair p;
    for (;;) {
        const int rc = DxfReadPair(fp, &p.code, p.text, &p.real, &p.integer);
        // Fields gathered before the stop stay in the caller's outputs.
        if (rc < 0)
            return rc;
        if (p.code == 0) {
            Copy(next, p.text);
            return 0;
        }
        // When a code repeats within an item, each pair overwrites the one before and the last one
        // stands.
        take(p);
    }
}

}  // namespace

// Returns the previous setting as stored, null included, so passing it back restores it. The old
// stream is not closed.
FILE* DxfSetConsole(FILE* out)
{
    FILE* old = g_console;
    g_console = out;
    return old;
}

FILE* DxfConsole() { return g_console ? g_console : stdout; }

int DxfReadPair(FILE* fp, int* code, char* text, float* real, int* integer)
{
    for (;;) {
        // Preset again on each pass, so the outputs that do not belong to the code never show an
        // earlier pair's value.
        text[0] = '\0';
        *real = -999999.0f;
        *integer = -1;
        int rc = ReadCode(fp, code, text);
        if (rc < 0)
            return rc;
        char line[DXF_PAIR_LINE];
        // A code with no value line after it counts as the end of the file.
        if (!ReadLine(fp, line))
            return -1;
        // Comment pairs are skipped only after their value line is read, which keeps codes and
        // values in step.
        if (*code == 999)
            continue;
        if (IsTextCode(*code)) {
            const char *b, *e;
            Trim(line, b, e);
            // Blanks around a text are kept; only a text of nothing but blanks becomes empty.
            std::strcpy(text, b == e ? "" : line);
        } else if (IsRealCode(*code)) {
            if (!ParseReal(line, *real)) {
                Report("Data error on floating-point value", line, fp);
                std::strcpy(text, line);
                return -2;
            }
        } else if (IsIntCode(*code)) {
            if (!ParseInt(line, *integer)) {
                Report("Data error on integer value", line, fp);
                std::strcpy(text, line);
                return -2;
            }
        }
        // A code outside the three ranges, such as 100 or 330, also arrives here: its value line
        // is consumed and the outputs keep their presets.
        return 0;
    }
}

// Gives the value line as it stands whatever its code, so numbers are not checked and 999 comments
// are passed on too.
int DxfReadPairText(FILE* fp, int* code, char* text)
{
    text[0] = '\0';
    const int rc = ReadCode(fp, code, text);
    if (rc < 0)
        return rc;
    return ReadLine(fp, text) ? 0 : -1;
}

// The skipped pairs are still parsed, so a malformed number among them ends the call with -2.
int DxfReadNextItem(char* next, FILE* fp)
{
    return ReadItem(next, fp, [](const Pair&) {});
}

int DxfReadLayerItem(char* name, char* lineType, int* color, int* flags, char* next, FILE* fp)
{
    Copy(name, "");
    Copy(lineType, "");
    Set(color, 0);
    Set(flags, 0);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 2: Copy(name, p.text); break;
        case 6: Copy(lineType, p.text); break;
        case 62: Set(color, p.integer); break;
        case 70: Set(flags, p.integer); break;
        default: break;
        }
    });
}

// `count` is the number the file declares; it is not compared with the entries that follow.
int DxfReadTableItem(char* name, int* count, char* next, FILE* fp)
{
    Copy(name, "");
    Set(count, 0);
    return ReadItem(next, fp, [&](const Pair& p) {
        if (p.code == 2)
            Copy(name, p.text);
        else if (p.code == 70)
            Set(count, p.integer);
    });
}

int DxfReadBlockItem(char* layer, char* name, float* x, float* y, int* flags, char* next, FILE* fp)
{
    Copy(layer, "");
    Copy(name, "");
    Set(x, 0.0f);
    Set(y, 0.0f);
    Set(flags, 0);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        case 2: Copy(name, p.text); break;
        case 10: Set(x, p.real); break;
        case 20: Set(y, p.real); break;
        case 70: Set(flags, p.integer); break;
        default: break;
        }
    });
}

int DxfReadPointItem(char* layer, float* x, float* y, char* next, FILE* fp)
{
    // The null radius is passed down to DxfReadArcItem, so a change to the arc's codes or presets
    // affects points and circles as well.
    return DxfReadCircleItem(layer, x, y, nullptr, next, fp);
}

int DxfReadLineItem(char* layer, float* x1, float* y1, float* x2, float* y2, char* next, FILE* fp)
{
    Copy(layer, "");
    Set(x1, 0.0f);
    Set(y1, 0.0f);
    Set(x2, 0.0f);
    Set(y2, 0.0f);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        case 10: Set(x1, p.real); break;
        case 20: Set(y1, p.real); break;
        case 11: Set(x2, p.real); break;
        case 21: Set(y2, p.real); break;
        default: break;
        }
    });
}

int DxfReadCircleItem(char* layer, float* x, float* y, float* radius, char* next, FILE* fp)
{
    return DxfReadArcItem(layer, x, y, radius, nullptr, nullptr, next, fp);
}

int DxfReadArcItem(char* layer, float* x, float* y, float* radius, float* start, float* end, char* next, FILE* fp)
{
    Copy(layer, "");
    Set(x, 0.0f);
    Set(y, 0.0f);
    Set(radius, 0.0f);
    Set(start, 0.0f);
    Set(end, 0.0f);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        case 10: Set(x, p.real); break;
        case 20: Set(y, p.real); break;
        case 40: Set(radius, p.real); break;
        case 50: Set(start, p.real); break;
        case 51: Set(end, p.real); break;
        default: break;
        }
    });
}

int DxfReadTextItem(char* layer, char* text, float* x, float* y, float* height, float* rotation, char* next,
                    FILE* fp)
{
    // With no `tag` and no `flags`, 2 and 70 pairs are read and dropped.
    return DxfReadAttribItem(layer, text, nullptr, x, y, height, rotation, nullptr, next, fp);
}

int DxfReadAttribItem(char* layer, char* value, char* tag, float* x, float* y, float* height, float* rotation,
                      int* flags, char* next, FILE* fp)
{
    Copy(layer, "");
    Copy(value, "");
    Copy(tag, "");
    Set(x, 0.0f);
    Set(y, 0.0f);
    Set(height, 0.0f);
    Set(rotation, 0.0f);
    Set(flags, 0);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        case 1: Copy(value, p.text); break;
        case 2: Copy(tag, p.text); break;
        case 10: Set(x, p.real); break;
        case 20: Set(y, p.real); break;
        case 40: Set(height, p.real); break;
        case 50: Set(rotation, p.real); break;
        case 70: Set(flags, p.integer); break;
        default: break;
        }
    });
}

int DxfReadInsertItem(char* layer, char* blockName, float* x, float* y, float* scaleX, float* scaleY,
                      float* rotation, char* next, FILE* fp)
{
    Copy(layer, "");
    Copy(blockName, "");
    Set(x, 0.0f);
    Set(y, 0.0f);
    // The scales start at 1, because an insert without 41 or 42 pairs is unscaled and 0 would
    // collapse the block to a point.
    Set(scaleX, 1.0f);
    Set(scaleY, 1.0f);
    Set(rotation, 0.0f);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        case 2: Copy(blockName, p.text); break;
        case 10: Set(x, p.real); break;
        case 20: Set(y, p.real); break;
        case 41: Set(scaleX, p.real); break;
        case 42: Set(scaleY, p.real); break;
        case 50: Set(rotation, p.real); break;
        default: break;
        }
    });
}

// Stops at the first vertex, whose name comes back in `next`; the vertices are read one by one
// with DxfReadVertexItem.
int DxfReadPolylineItem(char* layer, int* closed, char* next, FILE* fp)
{
    Copy(layer, "");
    Set(closed, 0);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        // Only the lowest bit tells closed from open: 129 gives 1, 128 gives 0.
        case 70: Set(closed, p.integer & 1); break;
        case 41:
        case 42: ReportWidth(p.real); break;
        default: break;
        }
    });
}

int DxfReadVertexItem(char* layer, float* x, float* y, float* bulge, int* flags, char* next, FILE* fp)
{
    Copy(layer, "");
    Set(x, 0.0f);
    Set(y, 0.0f);
    // A vertex without a 42 pair starts a straight segment, which DxfArcFromBulge answers with -1.
    Set(bulge, 0.0f);
    Set(flags, 0);
    return ReadItem(next, fp, [&](const Pair& p) {
        switch (p.code) {
        case 8: Copy(layer, p.text); break;
        case 10: Set(x, p.real); break;
        case 20: Set(y, p.real); break;
        case 42: Set(bulge, p.real); break;
        case 70: Set(flags, p.integer); break;
        case 40:
        case 41: ReportWidth(p.real); break;
        default: break;
        }
    });
}

int DxfReadSeqEndItem(char* layer, char* next, FILE* fp)
{
    Copy(layer, "");
    return ReadItem(next, fp, [&](const Pair& p) {
        if (p.code == 8)
            Copy(layer, p.text);
    });
}

// ---- arcs of a bulge ----------------------------------------------------------------------------

namespace {
const double kPi = 3.141592653589793;
}

float DxfDirectionAngle(float dx, float dy)
{
    // Components this small count as zero, which keeps the division below defined and puts nearly
    // axial directions exactly on the axis.
    double x = std::fabs(dx) <= 9e-7f ? 0.0 : dx;
    double y = std::fabs(dy) <= 9e-7f ? 0.0 : dy;
    if (x == 0.0)
        return y < 0.0 ? 270.0f : 90.0f;  // straight up (or no direction at all) is 90
    if (y == 0.0)
        return x < 0.0 ? 180.0f : 0.0f;
    // The quotient loses the quadrant, which the signs restore: (-1, 1) gives -45 and so 135, (-1,
    // -1) gives 45 and so 225, (1, -1) gives -45 and so 315.
    const double a = std::atan(y / x) * 180.0 / kPi;
    if (x < 0.0)
        return float(180.0 + a);  // second quadrant (a negative) and third (a positive)
    if (y < 0.0)
        return float(360.0 + a);  // fourth quadrant, a negative
    return float(a);
}

// `start` and `end` are the directions in degrees from the centre to the first and second point,
// in that order even for a negative bulge, whose arc runs clockwise; the caller needs the bulge's
// sign to know the sense. On -1 the outputs are untouched.
int DxfArcFromBulge(float x1, float y1, float x2, float y2, float bulge, float* cx, float* cy, float* radius,
                    float* start, float* end)
{
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double chord = std::hypot(dx, dy);
    if (bulge == 0.0f || !std::isfinite(bulge) || chord == 0.0)
        return -1;
    // A bulge is the tangent of a quarter of the included angle, so 1 gives 180 degrees, and its
    // sign carries over.
    const double included = 4.0 * std::atan(double(bulge));
    // A negative bulge makes the sine negative, hence the absolute value. A chord of 2 with bulge
    // 1 gives 1 / sin 90 = 1.
    const double r = std::fabs(chord / 2.0 / std::sin(included / 2.0));
    // The centre lies on the chord's perpendicular bisector, where it meets the line from the
    // first point at the chord's angle minus 90 degrees minus half the included angle.
    const double chordAngle = std::fabs(dx) < 1e-5 ? kPi / 2.0 : std::atan(dy / dx);
    // Only the direction of the line matters, not its sense, so the quadrant lost by atan does no
    // harm: t just changes sign. From (0,0) to (2,0) with bulge 1 the angle is 0 - 90 - 90 = -180
    // degrees, so u is (-1, 0).
    const double a = chordAngle - kPi / 2.0 - included / 2.0;
    const double ux = std::cos(a), uy = std::sin(a);        // the line from the first point
    const double mx = (double(x1) + x2) / 2.0, my = (double(y1) + y2) / 2.0;
    const double px = -dy / chord, py = dx / chord;          // the bisector's direction
    // x1 + t u = m + s p: solve for t (Cramer's rule).
    const double det = ux * (-py) - uy * (-px);
    // Both directions are unit vectors, so det is in size about the sine of half the included
    // angle; near 0 the lines are almost parallel and give no usable centre.
    if (std::fabs(det) < 1e-12)
        return -1;
    // In the same example m is (1, 0), p is (0, 1) and det is 1, so t is -1 and the centre (1, 0),
    // with start 180 and end 0.
    const double t = ((mx - x1) * (-py) - (my - y1) * (-px)) / det;
    const double ccx = x1 + t * ux, ccy = y1 + t * uy;
    Set(cx, float(ccx));
    Set(cy, float(ccy));
    Set(radius, float(r));
    Set(start, DxfDirectionAngle(float(x1 - ccx), float(y1 - ccy)));
    Set(end, DxfDirectionAngle(float(x2 - ccx), float(y2 - ccy)));
    return 0;
}
