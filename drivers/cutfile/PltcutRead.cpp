// Reading side of the cut-file driver: opening and accepting a file, the piece search and the
// point reader that puts the outer boundary first.
//
// Everything taken from the file is bounds-checked: a damaged file ends in a clean result or in
// one of the driver's exceptions, never in a fault.
#include "drivers/cutfile/Pltcut.h"

#include <memory>
#include <windows.h>

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "common/CLS_File.h"
#include "common/CLS_OtherText.h"
#include "common/CLS_String.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "common/Points.h"

struct PLT_NameIndex {
    struct Entry {
        std::string name, size, width;
        long scanStart;  // where the search that returns this piece begins
        uint16_t page;   // the page counter at that point
    };
    std::vector<Entry> entries;
    std::unordered_multimap<std::string, size_t> byName;
    uint32_t fileLength = 0;
};

// The allocator of the reader's point list: a point made without a value is left as the heap
// gives it, so that the scan writes each point once, where it lies, without clearing it first.
template <class T> struct PLT_UnclearedAlloc : std::allocator<T> {
    template <class U> struct rebind {
        using other = PLT_UnclearedAlloc<U>;
    };
    PLT_UnclearedAlloc() = default;
    template <class U> PLT_UnclearedAlloc(const PLT_UnclearedAlloc<U>&) noexcept {}
    template <class U> void construct(U*) noexcept {}
    template <class U, class... A> void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};

// The point list of the piece being read and the room of the text table, kept from piece to
// piece: one block each for the driver's life instead of blocks taken and dropped for every piece.
struct PLT_PointScratch {
    std::vector<tagYRPOINT, PLT_UnclearedAlloc<tagYRPOINT>> raw;
    std::vector<CLS_OtherText> texts;
};

namespace {

const int kNameField = 35;         // heap texts of names 1 to 3: 34 characters and a zero
const uint32_t kMaxTexts = 49;     // text blocks kept per piece
// Points reserved for a piece at first; the list grows from there. Kept small: a large block
// taken and dropped for every piece breaks up the heap between the outlines a caller keeps.
const size_t kFirstRoom = 256;
const size_t kMaxPoints = DRV_PltCut::kMaxPoints;
const int32_t kClose = 1000;       // raw units within which a contour counts as closed
const int32_t kFaultLine = 1814;

// Failures inside the readers; the public operations turn them into the driver's exceptions.
struct ReadFault {
    int code;  // 1 memory, 2 a record that cannot be read in full, 3 a value out of range
    DRV_PltCut::FormatFault field;  // with 3: which value
};

[[noreturn]] void Fail(int code, DRV_PltCut::FormatFault field = DRV_PltCut::FaultPoint)
{
    throw ReadFault{code, field};
}

// Stands in for the processor fault that an index outside the point list would cause.
[[noreturn]] void Fault()
{
    throw TEState::TEHw("Pltcut", kFaultLine, static_cast<int32_t>(EXCEPTION_ACCESS_VIOLATION), 0);
}

DriverReportHook g_report;

// The message of a piece with too many points, through the report hook.
void ReportTooManyPoints()
{
    g_report.Show("Too many points on piece !!", " ERROR IN PLT OR CUT ", MB_OK | MB_ICONERROR);
}

void Trace(const char* what, const char* name)
{
    char text[512];
    std::snprintf(text, sizeof text, "Pltcut: %s %s\n", what, name ? name : "");
    OutputDebugStringA(text);
}


// A text field of the file: at most `field` bytes, ended by a zero or by the field.
std::string Field(const uint8_t* p, size_t field)
{
    const char* c = reinterpret_cast<const char*>(p);
    return std::string(c, strnlen(c, field));
}

void CopyName(char* to, const std::string& from)
{
    std::memset(to, 0, kNameField);
    std::memcpy(to, from.data(), std::min<size_t>(from.size(), kNameField - 1));
}

// The label's direction as an angle in degrees.
float LabelAngle(int16_t dx, int16_t dy)
{
    if (dx == 0 && dy == 0)
        return 0.0f;
    return static_cast<float>(std::atan2(double(dy), double(dx)) * 180.0 / 3.14159265358979323846);
}

// The exact quotient, for the few values where the product below may round otherwise.
[[gnu::noinline]] float FromRawFar(int32_t v)
{
    return static_cast<float>(double(v) / 100.0);
}

inline float FromRaw(int32_t v)
{
    // Below 2^28 the product rounds to the same float as the quotient v / 100 for every v (a
    // quotient there is never a float's half-way point, nor near enough to one for the
    // product's last-bit difference to matter); a division per coordinate was most of a read.
    if (v < (1 << 28) && v > -(1 << 28))
        return static_cast<float>(double(v) * 0.01);
    return FromRawFar(v);
}

// ToRaw for the floats beyond the common range, and for those that fail.
[[gnu::noinline]] int32_t ToRawFar(float f)
{
    // Not a number and the infinities fail both comparisons.
    const double v = double(f) * 100.0;
    if (!(v < 2147483648.0 && v > -2147483649.0))
        Fail(3);
    const int32_t raw = static_cast<int32_t>(v);
    // A float that is the next hundredth itself (3511.65 is 3511.6499 as a float) is that
    // hundredth: truncated, every point written from a read piece would move by one hundredth
    // toward zero at each reading.
    const int64_t away = v >= 0 ? int64_t(raw) + 1 : int64_t(raw) - 1;
    if (away <= INT32_MAX && away >= INT32_MIN && FromRaw(int32_t(away)) == f)
        return int32_t(away);
    return raw;
}

inline int32_t ToRaw(float f)
{
    // Within +-(2^28 - 1) hundredths (never a failure there) both candidates lie where FromRaw
    // takes its product: one comparison before the conversion instead of six, and the choice
    // made without a jump. The same result as ToRawFar for every float.
    const double v = double(f) * 100.0;
    if (!(std::fabs(v) < double((1 << 28) - 1)))
        return ToRawFar(f);
    const int32_t raw = static_cast<int32_t>(v);
    const int32_t away = raw + (v >= 0 ? 1 : -1);
    return static_cast<float>(double(away) * 0.01) == f ? away : raw;
}

// Both coordinates of a point record's payload (x at p, y at p + 4) as ToRaw gives them: the
// same operations on the two at once, so the same results; a pair with a coordinate outside
// ToRaw's short form takes ToRaw itself.
[[gnu::always_inline]] inline void ToRawPair(const uint8_t* p, int32_t& x, int32_t& y)
{
    const __m128 f = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m128d v = _mm_mul_pd(_mm_cvtps_pd(f), _mm_set1_pd(100.0));
    const __m128d size = _mm_and_pd(v, _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX)));
    if (_mm_movemask_pd(_mm_cmplt_pd(size, _mm_set1_pd(double((1 << 28) - 1)))) != 3) {
        x = ToRaw(PLT_GetF32(p));
        y = ToRaw(PLT_GetF32(p + 4));
        return;
    }
    const __m128i raw = _mm_cvttpd_epi32(v);
    // The step away from zero: -1 where the float is below zero (so where v is), else +1.
    const __m128i below = _mm_castps_si128(_mm_cmplt_ps(f, _mm_setzero_ps()));
    const __m128i away = _mm_add_epi32(raw, _mm_or_si128(below, _mm_set1_epi32(1)));
    const __m128 back = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(away), _mm_set1_pd(0.01)));
    const __m128i same = _mm_castps_si128(_mm_cmpeq_ps(back, f));
    const __m128i r = _mm_or_si128(_mm_and_si128(same, away), _mm_andnot_si128(same, raw));
    x = _mm_cvtsi128_si32(r);
    y = _mm_cvtsi128_si32(_mm_srli_si128(r, 4));
}

// The coordinates of two point records side by side (a at rec, b at rec + 12) as ToRawPair
// gives them, the four at once: x and y of a in lanes 0 and 1 of out, of b in lanes 2 and 3.
// False, with nothing given, when one lies outside ToRaw's short form.
[[gnu::always_inline]] inline bool ToRawQuad(const uint8_t* rec, __m128i& out)
{
    const uint8_t* a = rec + PLT_HEADER_SIZE + 2;
    const __m128 f = _mm_castsi128_ps(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + PLT_POINT_SIZE))));
    const __m128d hundred = _mm_set1_pd(100.0);
    const __m128d v0 = _mm_mul_pd(_mm_cvtps_pd(f), hundred);
    const __m128d v1 = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(f, f)), hundred);
    const __m128d sign = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    const __m128d limit = _mm_set1_pd(double((1 << 28) - 1));
    if ((_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(v0, sign), limit)) &
         _mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(v1, sign), limit))) != 3)
        return false;
    const __m128i raw = _mm_unpacklo_epi64(_mm_cvttpd_epi32(v0), _mm_cvttpd_epi32(v1));
    const __m128i below = _mm_castps_si128(_mm_cmplt_ps(f, _mm_setzero_ps()));
    const __m128i away = _mm_add_epi32(raw, _mm_or_si128(below, _mm_set1_epi32(1)));
    const __m128d hundredth = _mm_set1_pd(0.01);
    const __m128 back = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(away), hundredth)),
                                      _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(away, 8)), hundredth)));
    const __m128i same = _mm_castps_si128(_mm_cmpeq_ps(back, f));
    out = _mm_or_si128(_mm_and_si128(same, away), _mm_andnot_si128(same, raw));
    return true;
}

// Lane by lane, the smaller and the larger of two sets of four integers.
[[gnu::always_inline]] inline __m128i Min4(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

[[gnu::always_inline]] inline __m128i Max4(__m128i a, __m128i b)
{
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

// The outline point of a raw one, both coordinates as FromRaw gives them, at once where both
// lie in its product's range.
[[gnu::always_inline]] inline void ToOutline(const tagYRPOINT& p, tagAPOINT& out)
{
    static_assert(offsetof(tagYRPOINT, y) == 4 && offsetof(tagAPOINT, y) == 4, "x and y side by side");
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p));
    const __m128i inside = _mm_and_si128(_mm_cmplt_epi32(v, _mm_set1_epi32(1 << 28)),
                                         _mm_cmpgt_epi32(v, _mm_set1_epi32(-(1 << 28))));
    if ((_mm_movemask_ps(_mm_castsi128_ps(inside)) & 3) == 3) {
        const __m128 f = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), _mm_set1_pd(0.01)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), _mm_castps_si128(f));
    } else {
        out.x = FromRaw(p.x);
        out.y = FromRaw(p.y);
    }
    out.atr = p.atr;
}

tagAPOINT ToOutline(const tagYRPOINT& p)
{
    return tagAPOINT(FromRaw(p.x), FromRaw(p.y), p.atr);
}

// Where the run of point records of the usual size lying whole in buf[at, fill) from at ends
// (most records of a file); at itself when there is none. Four headers are checked at a time.
int32_t PointRunEnd(const uint8_t* buf, int32_t at, int32_t fill)
{
    if (at < 0)
        return at;
    const uint16_t head = PLT_POINT | uint16_t((PLT_POINT_SIZE - PLT_HEADER_SIZE) << 8);
    auto header = [buf](int32_t i) {
        uint16_t h;
        std::memcpy(&h, buf + i, sizeof h);
        return h;
    };
    const int32_t step = int32_t(PLT_POINT_SIZE);
    while (at + 4 * step <= fill &&
           ((header(at) ^ head) | (header(at + step) ^ head) | (header(at + 2 * step) ^ head) |
            (header(at + 3 * step) ^ head)) == 0)
        at += 4 * step;
    while (at + step <= fill && header(at) == head)
        at += step;
    return at;
}

// A label record's text block (general, style, piece-name and size/width labels).
CLS_OtherText LabelBlock(uint8_t type, const uint8_t* p, int length, float x, float y,
                         uint16_t pointFlags, int pointIndex)
{
    const uint16_t word = PLT_GetU16(p);
    std::string text(reinterpret_cast<const char*>(p + 6), static_cast<size_t>(length - 6));
    text.resize(strnlen(text.c_str(), text.size()));
    ATR a;
    a.SetPenAll(2);
    a.SetAtr(pointFlags);
    tagAPOINT pos(x, y, a);
    return CLS_OtherText(text.c_str(), &pos, static_cast<char>(type),
                         LabelAngle(PLT_GetI16(p + 2), PLT_GetI16(p + 4)), pointIndex, word & 0xFF,
                         (word >> 15) & 1, 1);
}

CLS_OtherText FixedBlock(const std::string& text, float x, float y, char record, int pointIndex)
{
    ATR a;
    a.SetPenAll(2);
    tagAPOINT pos(x, y, a);
    return CLS_OtherText(text.c_str(), &pos, record, 0.0f, pointIndex, 30, 0, 1);
}

// The text blocks of one piece, at most kMaxTexts of them. The table's room may be lent by the
// driver (keep), which has it back when the table goes.
class TextTable {
public:
    explicit TextTable(std::vector<CLS_OtherText>* keep = nullptr) : keep(keep)
    {
        if (keep)
            blocks.swap(*keep);
        blocks.clear();
    }
    ~TextTable()
    {
        if (keep) {
            blocks.clear();
            blocks.swap(*keep);
        }
    }
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;
    void Add(CLS_OtherText&& t, const char* pieceName)
    {
        if (blocks.size() < kMaxTexts) {
            blocks.push_back(std::move(t));
        } else if (!warned) {
            Trace("more labels than a piece keeps, dropped on", pieceName);
            warned = true;
        }
    }
    void Clear()
    {
        blocks.clear();
        warned = false;
    }
    // Replaces the texts of piece by these, which pass over (the table is left with blank
    // blocks): one array of their number, as adding them one by one leaves it.
    void GiveTo(CLS_IOKUS& piece)
    {
        CLS_IOKUS fresh;
        if (!blocks.empty()) {
            CLS_OtherText* a = SvHeapAllocArray<CLS_OtherText>(blocks.size());
            if (!a)
                Fail(1);
            for (size_t i = 0; i < blocks.size(); ++i)
                new (&a[i]) CLS_OtherText(std::move(blocks[i]));
            fresh.texts = a;
            fresh.textCount = static_cast<uint32_t>(blocks.size());
        }
        std::swap(piece.texts, fresh.texts);
        std::swap(piece.textCount, fresh.textCount);
    }
    std::vector<CLS_OtherText> blocks;
    bool warned = false;

private:
    std::vector<CLS_OtherText>* keep;
};

// A zero-filled heap text for a piece's name, size or width, owned until handed over.
sv::HeapPtr<char> NameField()
{
    sv::HeapPtr<char> p(static_cast<char*>(SvHeapAlloc(kNameField)));
    if (!p)
        throw DRV_PltCut::TEMemory();
    return p;
}

// ---- Point list helpers ---------------------------------------------------------------------

using Raw = std::vector<tagYRPOINT, PLT_UnclearedAlloc<tagYRPOINT>>;

tagYRPOINT& At(Raw& r, long i)
{
    if (i < 0 || static_cast<size_t>(i) >= r.size())
        Fault();
    return r[static_cast<size_t>(i)];
}

bool Near(int32_t a, int32_t b, double limit)
{
    return std::fabs(double(a) - double(b)) < limit;
}

// Drills, St points, text points and annotation points neither end nor carry a contour.
[[gnu::always_inline]] inline bool IsMark(const ATR& a)
{
    return a.IsDrill() || a.IsSt() || a.IsText() || a.IsAnnotation();
}

// A pen-down point that is no mark: the boundary search only adds its area term.
[[gnu::always_inline]] inline bool PlainStroke(const ATR& a)
{
    const uint32_t markTypes = (1u << 3) | (1u << 7) | (1u << 8) | (1u << 9) | (1u << 23) | (1u << 17);
    const bool markType = a.type < 32 && ((markTypes >> a.type) & 1u);
    return (a.flags & (ATR::FL_PEN | ATR::FL_ST | ATR::FL_DRILL)) == ATR::FL_PEN && !markType;
}

// Most points of a stroke, told in one load: point type 0, pen down, neither St nor drill (bytes
// 9 to 12 of the point: the pen word's high byte, the type and the flags).
[[gnu::always_inline]] inline bool PlainPoint(const tagYRPOINT& p)
{
    static_assert(offsetof(tagYRPOINT, atr) == 8 && offsetof(ATR, type) == 2 && offsetof(ATR, flags) == 3,
                  "the point's attribute bytes");
    uint32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + 9, sizeof v);
    const uint32_t flags = ATR::FL_PEN | ATR::FL_ST | ATR::FL_DRILL;
    return (v & (0xFF00u | flags << 16)) == uint32_t(ATR::FL_PEN) << 16;
}

struct Contour {
    long start = -1, end = -1;
    // Why the largest closed run passed over was not taken (a line drawn out and back, a short
    // stroke whose ends meet): the piece's fault when no other is found.
    DRV_PltCut::BoundaryFault rejected = DRV_PltCut::BoundarySound;
    double area = 0.0;
    // The run's area sum as the boundary copy takes it, when the search's sum is that one.
    double sum = 0.0;
    bool sumKnown = false;
    bool Found() const { return start >= 0; }
};

// The area terms (x[k+1] - x[k]) * (y[k+1] + y[k]) of k in [lo, hi] summed in 64-bit integers,
// two at a time (0 for an empty range). Only for sums that are exact (see SumsExact).
int64_t RunSum(const tagYRPOINT* pts, long lo, long hi)
{
    auto term = [pts](long k) {
        return (int64_t(pts[k + 1].x) - int64_t(pts[k].x)) * (int64_t(pts[k + 1].y) + int64_t(pts[k].y));
    };
    int64_t a = 0, b = 0;
    long k = lo;
    for (; k < hi; k += 2) {
        a += term(k);
        b += term(k + 1);
    }
    if (k == hi)
        a += term(k);
    return a + b;
}

// What a run of n points is as a boundary, closed from its last point to its first; unit is one
// file unit in the points' units.
template <class P>
DRV_PltCut::BoundaryFault RunShape(const P* pts, long n, double unit)
{
    if (n < 3)
        return DRV_PltCut::BoundaryFewPoints;
    // Three distinct points at least.
    const double x0 = double(pts[0].x), y0 = double(pts[0].y);
    long second = -1, third = -1;
    for (long k = 1; k < n && third < 0; ++k) {
        const double x = double(pts[k].x), y = double(pts[k].y);
        if (x == x0 && y == y0)
            continue;
        if (second < 0)
            second = k;
        else if (x != double(pts[second].x) || y != double(pts[second].y))
            third = k;
    }
    if (third < 0)
        return DRV_PltCut::BoundaryFewPoints;
    // Twice the area and the box, about the first point.
    double twice = 0, lo[2] = {0, 0}, hi[2] = {0, 0};
    for (long k = 0; k < n; ++k) {
        const long j = k + 1 < n ? k + 1 : 0;
        const double ax = double(pts[k].x) - x0, ay = double(pts[k].y) - y0;
        const double bx = double(pts[j].x) - x0, by = double(pts[j].y) - y0;
        twice += (bx - ax) * (by + ay);
        lo[0] = std::min(lo[0], ax);
        hi[0] = std::max(hi[0], ax);
        lo[1] = std::min(lo[1], ay);
        hi[1] = std::max(hi[1], ay);
    }
    // No area: on average narrower than one unit, and a sliver of its own box (a line drawn out
    // and back). A tiny piece of a sound shape keeps its area.
    const double diagonal2 = (hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]);
    const double area = std::fabs(twice) / 2;
    if (!(area >= 0))
        return DRV_PltCut::BoundaryNoArea;
    if (area >= 1e-3 * diagonal2)
        return DRV_PltCut::BoundarySound;
    // A sliver of its box: the way round decides. Summed only here, as the runtime's hypot
    // costs more than the rest of a cut file's reading together.
    double around = 0;
    for (long k = 0; k < n; ++k) {
        const long j = k + 1 < n ? k + 1 : 0;
        const double ax = double(pts[k].x) - x0, ay = double(pts[k].y) - y0;
        const double bx = double(pts[j].x) - x0, by = double(pts[j].y) - y0;
        around += std::hypot(bx - ax, by - ay);
    }
    return std::fabs(twice) >= around * unit ? DRV_PltCut::BoundarySound : DRV_PltCut::BoundaryNoArea;
}

// The closed contour of the largest area, searched from the end of the piece (cut files).
// Every index of the walk lies in [0, end] with end below the point count. Acc is the type
// the area is summed in: double, or int64_t where every sum is exact (see SumsExact).
template <class Acc>
Contour FindBoundaryCutIn(const Raw& r, bool arcEnds)
{
    Contour best;
    if (r.empty())
        return best;
    const tagYRPOINT* pts = r.data();
    long last = static_cast<long>(r.size()) - 1;
    auto candidate = [&](long i) {
        const ATR& a = pts[i].atr;
        if (IsMark(a))
            return false;
        return a.IsPen() || (arcEnds && a.IsArc());
    };
    auto keep = [&](long start, long end, double a, double sum) {
        best.start = start;
        best.end = end;
        best.area = a;
        best.sum = sum;
    };
    // A run that is no boundary (a line drawn out and back, a short stroke whose ends meet) is
    // passed over, whatever its area sum.
    auto sound = [&](long start, long end) {
        const DRV_PltCut::BoundaryFault f = RunShape(pts + start, end - start + 1, 100.0);
        if (f != DRV_PltCut::BoundarySound && best.rejected == DRV_PltCut::BoundarySound)
            best.rejected = f;
        return f == DRV_PltCut::BoundarySound;
    };
    for (;;) {
        long end = 0;
        for (long i = last; i >= 1; --i)
            if (candidate(i)) {
                end = i;
                break;
            }
        const tagYRPOINT& e = pts[end];
        Acc area = 0;
        long i = end - 1;
        auto term = [pts](long k) {
            return (Acc(pts[k + 1].x) - Acc(pts[k].x)) * (Acc(pts[k + 1].y) + Acc(pts[k].y));
        };
        for (;; --i) {
            // Most points first, as the walk below takes them: an exact sum is free of its
            // order, so the run of them is found first and its terms summed apart.
            if constexpr (std::is_integral<Acc>::value) {
                long j = i;
                while (j >= 0 && (PlainPoint(pts[j]) || PlainStroke(pts[j].atr)))
                    --j;
                area += RunSum(pts, j + 1, i);
                i = j;
            }
            while (i >= 0 && PlainStroke(pts[i].atr)) {
                area += term(i);
                --i;
            }
            if (i < 0)
                return best;
            const tagYRPOINT& p = pts[i];
            if (IsMark(p.atr)) {
                if (i < 4)
                    return best;
                break;
            }
            const tagYRPOINT& q = pts[i + 1];
            area += (Acc(q.x) - Acc(p.x)) * (Acc(q.y) + Acc(p.y));
            if (p.atr.IsPen())
                continue;
            if (Near(p.x, e.x, kClose) && Near(p.y, e.y, kClose)) {
                const double sum = double(area);
                const double a = std::fabs(sum);
                if (i < 4) {
                    if ((!best.Found() || a >= best.area) && sound(i, end))
                        keep(i, end, a, sum);
                    return best;
                }
                if ((a > best.area || !best.Found()) && sound(i, end))
                    keep(i, end, a, sum);
                break;
            }
            if (i < 1)
                return best;
            const tagYRPOINT& before = pts[i - 1];
            if (Near(before.x, p.x, kClose) && Near(before.y, p.y, kClose))
                continue;  // a short gap in the stroke is bridged
            if (i < 4)
                return best;
            break;
        }
        last = i - 1;
    }
}

// Whether every area sum over the points (terms (x1 - x0) * (y1 + y0) added in any order) is
// exact in double: all terms and partial sums integers below 2^53. Then the sum does not
// depend on its order, and an integer sum gives the same value.
bool SumsExact(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, size_t n)
{
    if (n == 0 || minX > maxX)
        return true;
    const double w = double(maxX) - double(minX);
    const double h = 2.0 * std::max(std::fabs(double(minY)), std::fabs(double(maxY)));
    return double(n) * w * h < 4503599627370496.0;  // 2^52, a margin for the product's rounding
}

Contour FindBoundaryCut(const Raw& r, bool arcEnds, bool exact)
{
    if (!exact)
        return FindBoundaryCutIn<double>(r, arcEnds);
    Contour c = FindBoundaryCutIn<int64_t>(r, arcEnds);
    c.sumKnown = c.Found();
    return c;
}

// The last closed stroke (plot files).
Contour FindBoundaryPlot(Raw& r)
{
    Contour c;
    long end = 0;
    for (long i = static_cast<long>(r.size()) - 1; i >= 1; --i)
        if (At(r, i).atr.IsPen()) {
            end = i;
            break;
        }
    if (r.empty())
        return c;
    const tagYRPOINT& e = At(r, end);
    for (long i = end - 1; i >= 0; --i) {
        const tagYRPOINT& p = At(r, i);
        if (!p.atr.IsPen() && Near(p.x, e.x, 3) && Near(p.y, e.y, 3)) {
            c.rejected = RunShape(r.data() + i, end - i + 1, 100.0);
            if (c.rejected == DRV_PltCut::BoundarySound) {
                c.start = i;
                c.end = end;
            }
            return c;
        }
    }
    return c;
}

// Closes arc runs with a pen-up copy of their last point and drops repeated pen-up points.
bool ArcPass(Raw& r)
{
    Raw out;
    out.reserve(r.size() + 2);
    bool open = false;
    auto closeRun = [&]() {
        if (out.empty())
            Fault();
        tagYRPOINT copy = out.back();
        out.back().atr.SetUpDown(1);
        copy.atr.SetUpDown(0);
        out.push_back(copy);
        open = false;
    };
    for (size_t i = 0; i < r.size(); ++i) {
        tagYRPOINT p = r[i];
        if (open && !p.atr.IsArc())
            closeRun();
        if (!open && i > 0 && !p.atr.IsPen() && SameXY(p, r[i - 1])) {
            if (p.atr.IsArc() && !r[i - 1].atr.IsArc())
                p.atr.SetUpDown(1);
            else
                continue;
        }
        if (p.atr.IsArc())
            open = true;
        out.push_back(p);
        if (out.size() >= kMaxPoints)
            return false;
    }
    if (open)
        closeRun();
    if (out.size() >= kMaxPoints)
        return false;
    r.swap(out);
    return true;
}

// Reverses a boundary run in place, keeping arc runs closed the way the arc pass closes them.
void ReverseRun(Raw& all, long start, long end)
{
    Raw r(all.begin() + start, all.begin() + end + 1);
    std::reverse(r.begin(), r.end());
    const long m = static_cast<long>(r.size());
    bool open = false;
    long runLast = -1;
    for (long j = m - 1; j >= 0; --j) {
        ATR& a = At(r, j).atr;
        if (!a.IsArc())
            continue;
        if (!open) {
            open = true;
            runLast = j;
            continue;
        }
        if (a.IsPen() || j + 1 >= m || !SameXY(r[j], r[j + 1]) || !r[j + 1].atr.IsArc())
            continue;
        // j is the closing copy of the run.
        for (long k = j; k < runLast; ++k)
            At(r, k) = At(r, k + 1);
        tagYRPOINT copy = At(r, runLast - 1);
        copy.atr.SetUpDown(0);
        At(r, runLast) = copy;
        std::swap(At(r, runLast - 1).atr, At(r, j).atr);
        if (j >= 3 && At(r, j - 3).atr.IsArc() && !At(r, j - 2).atr.IsArc()) {
            std::swap(At(r, j - 2).atr, At(r, j - 1).atr);
        } else if (j >= 1 && !At(r, j - 1).atr.IsArc() && !At(r, j - 1).atr.IsPen()) {
            At(r, j - 1).atr.SetUpDown(1);
            At(r, j).atr.SetUpDown(0);
        }
        open = false;
    }
    if (m > 0) {
        r[0].atr.SetUpDown(0);
        r[m - 1].atr.SetUpDown(r[m - 1].atr.IsArc() ? 0 : 1);
    }
    for (long i = 2; i < m - 1; ++i) {
        tagYRPOINT& p = r[i];
        tagYRPOINT& q = r[i - 1];
        if (SameXY(p, q) && p.atr.IsPen() != q.atr.IsPen() && !p.atr.IsArc() && !q.atr.IsArc()) {
            p.atr.SetUpDown(0);
            q.atr.SetUpDown(1);
        }
    }
    std::copy(r.begin(), r.end(), all.begin() + start);
}

void Extend(FRECT& box, bool& any, float x, float y)
{
    if (!any) {
        box = FRECT(x, y, x, y);
        any = true;
        return;
    }
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::max(box.top, y);
    box.bottom = std::min(box.bottom, y);
}

// The box of raw points. The hundredths are turned into floats that keep their order, so the
// box of the floats is the floats of the box.
struct RawBox {
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    void Add(int32_t x, int32_t y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    void Add(const tagYRPOINT& p) { Add(p.x, p.y); }
    void Add(const RawBox& b)
    {
        minX = std::min(minX, b.minX);
        maxX = std::max(maxX, b.maxX);
        minY = std::min(minY, b.minY);
        maxY = std::max(maxY, b.maxY);
    }
    FRECT Rect() const
    {
        if (minX > maxX)
            return FRECT();
        return FRECT(FromRaw(minX), FromRaw(maxY), FromRaw(maxX), FromRaw(minY));
    }
};

// Whether every point of a piece with this box lies where ToOutline takes its product.
bool NearBox(const RawBox& b)
{
    return b.minX > -(1 << 28) && b.maxX < (1 << 28) && b.minY > -(1 << 28) && b.maxY < (1 << 28);
}

// p[from, to) into out as ToOutline gives them, every point known to lie in its product's reach (NearBox). Each
// point but the last is taken and put as 16 bytes, its own 13 and 3 of the next (written over
// by the next point's own).
void ToOutlineNear(const tagYRPOINT* p, long from, long to, tagAPOINT* out)
{
    static_assert(sizeof(tagYRPOINT) == sizeof(tagAPOINT) && offsetof(tagAPOINT, atr) == 8, "the same layout");
    const __m128d hundredth = _mm_set1_pd(0.01);
    long i = from;
    for (; i + 1 < to; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128 f = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(v), hundredth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (i - from)),
                         _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(v), _mm_castps_pd(f))));
    }
    if (i < to)
        ToOutline(p[i], out[i - from]);
}

// r[from, to) into out as outline points, their box added to box (inReach: NearBox holds for them).
void CopyPoints(const Raw& r, long from, long to, tagAPOINT* out, RawBox& box, bool inReach)
{
    const tagYRPOINT* p = r.data();
    RawBox b = box;
    if (inReach) {
        ToOutlineNear(p, from, to, out);
        for (long i = from; i < to; ++i)
            b.Add(p[i]);
        box = b;
        return;
    }
    for (long i = from; i < to; ++i) {
        ToOutline(p[i], out[i - from]);
        b.Add(p[i]);
    }
    box = b;
}

// The run r[start, end] into out in its order, its box into box; gives the run's area sum,
// whose sign tells the way it runs (0 or more: clockwise). One walk for all three; the sum is
// not taken again when the boundary search already has it (known).
// The box is not taken again either when the caller knows it (knownBox: the run is every
// point of the piece).
double CopyRun(const Raw& r, long start, long end, tagAPOINT* out, RawBox& box, bool inReach, const double* known = nullptr,
               const RawBox* knownBox = nullptr)
{
    const tagYRPOINT* p = r.data();
    RawBox b = box;
    if (known && knownBox) {
        if (inReach)
            ToOutlineNear(p, start, end + 1, out);
        else
            for (long i = start; i <= end; ++i)
                ToOutline(p[i], out[i - start]);
        b.Add(*knownBox);
        box = b;
        return *known;
    }
    if (known) {
        if (inReach) {
            CopyPoints(r, start, end + 1, out, b, true);
            box = b;
            return *known;
        }
        for (long i = start; i <= end; ++i) {
            ToOutline(p[i], out[i - start]);
            b.Add(p[i]);
        }
        box = b;
        return *known;
    }
    double s = 0.0;
    for (long i = start; i < end; ++i) {
        ToOutline(p[i], out[i - start]);
        b.Add(p[i]);
        s += (double(p[i + 1].x) - double(p[i].x)) * (double(p[i + 1].y) + double(p[i].y));
    }
    ToOutline(p[end], out[end - start]);
    b.Add(p[end]);
    box = b;
    return s;
}

bool IsShell(const char* name)
{
    return name && std::strcmp(name, "SHELL") == 0;
}

}  // namespace

// ---- Opening ---------------------------------------------------------------------------------

DRV_PltCut::DRV_PltCut(const char* name) : DRV_PltCut()
{
    Init(name);
}

DRV_PltCut::DRV_PltCut(CLS_String& name) : DRV_PltCut(name.c_str()) {}

DRV_PltCut::DRV_PltCut(CLS_FileName* name) : DRV_PltCut(name ? name->c_str() : nullptr) {}

DRV_PltCut::DRV_PltCut(HANDLE handle) : DRV_PltCut()
{
    Init(handle);
}

char* DRV_PltCut::ExtractRoot(const char* path, char* out)
{
    return CLS_BFile::GetRoot(path, out);
}

int DRV_PltCut::Open(const char* name)
{
    Init(name);
    return m_ok;
}

void DRV_PltCut::InitReading()
{
    if (m_tempCopy)
        ReleaseReading();
    delete m_nameIndex;
    m_nameIndex = nullptr;
    DropBuffer();
    SvHeapRelease(m_styleName);
    SvHeapRelease(m_styleFileName);
    SvHeapRelease(m_fileName);
    SvHeapRelease(m_workName);
    m_tempCopy = 0;
    m_fileKind = -1;
    m_ok = 0;
    m_end = 0;
    m_page = 1;
    m_readMode = 1;
    SetOption(0, CLS_BFile::FlagUnbuffered);
}

namespace {

bool Stamp(const char* name, uint64_t& size, uint64_t& time)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &d))
        return false;
    size = (uint64_t(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    time = (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Puts a changed working copy in place of the network file: copied beside it first, then
// moved over it, so a failure half-way leaves the network file as it was.
bool CopyWorkBack(const char* copy, const char* original)
{
    char folder[MAX_PATH], side[MAX_PATH];
    CLS_FileName(original).GetPath(folder, sizeof folder);
    if (!folder[0])
        std::strcpy(folder, ".");
    if (!GetTempFileNameA(folder, "Drv", 0, side))
        return false;
    if (CopyFileA(copy, side, FALSE) &&
        MoveFileExA(side, original, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(side);
    return false;
}

}  // namespace

void DRV_PltCut::ReleaseReading()
{
    delete m_nameIndex;
    m_nameIndex = nullptr;
    delete m_scratch;
    m_scratch = nullptr;
    if (!m_tempCopy || !m_workName)
        return;
    Close();
    bool keep = false;
    uint64_t size = 0, time = 0;
    if (m_write && m_fileName && Stamp(m_workName, size, time) &&
        (size != m_copySize || time != m_copyTime)) {
        // Pieces appended through the driver must reach the network file.
        if (!CopyWorkBack(m_workName, m_fileName)) {
            Trace("working copy could not be written back, kept as", m_workName);
            keep = true;
        }
    }
    if (!keep)
        DeleteFileA(m_workName);
    m_tempCopy = 0;
}

int DRV_PltCut::Init(const char* name)
{
    InitReading();
    if (!name || !(m_fileName = SvHeapStrNDup(name, std::strlen(name))))
        return 0;
    SetName(name);
    char root[MAX_PATH];
    if (ExtractRoot(name, root)[0] && GetDriveTypeA(root) == DRIVE_REMOTE) {
        char folder[MAX_PATH], temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof folder, folder);
        if (n && n < sizeof folder && GetTempFileNameA(folder, "Drv", 0, temp)) {
            if (CopyFileA(name, temp, FALSE) && (m_workName = SvHeapStrNDup(temp, MAX_PATH))) {
                m_tempCopy = 1;
                Stamp(temp, m_copySize, m_copyTime);
            } else {
                DeleteFileA(temp);
            }
        }
    }
    if (!m_workName && !(m_workName = SvHeapStrNDup(name, std::strlen(name))))
        return 0;
    if (!IsOpen()) {
        if (CLS_BFile::Open(m_workName, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, 0) == 1) {
            m_write = 1;
        } else if (CLS_BFile::Open(m_workName, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ,
                                   0) == 1) {
            m_write = 0;
        } else {
            return 0;
        }
    }
    return AcceptJobRecord(name);
}

int DRV_PltCut::Init(HANDLE handle)
{
    InitReading();
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return 0;
    CLS_BFile::Close();
    SetHandle(handle);
    return AcceptJobRecord(nullptr);
}

int DRV_PltCut::AcceptJobRecord(const char* displayName)
{
    const uint32_t length = CLS_BFile::GetLength();
    const int capacity = length < 20000 ? 4000 : length < 100000 ? 8000 : length < 1500000 ? 15000 : 30000;
    // Room past the window: a record is read where it lies and never beyond its length, but
    // a reader's look past a short record stays inside the block.
    m_buffer = static_cast<uint8_t*>(SvHeapAlloc(size_t(capacity) + 256));
    if (!m_buffer)
        return 0;
    m_bufCapacity = m_bufRoom = m_bufAsk = capacity;
    SeekToBegin();
    m_bufLength = length;

    long at;
    uint8_t type;
    const uint8_t* p = nullptr;
    int len;
    if (!ReadRecord(at, type, p, len) || (type != PLT_JOB && type != PLT_JOBHEADER))
        return 0;
    std::string style, styleFile;
    if (type == PLT_JOBHEADER) {
        if (len < 80)
            return 0;
        m_numPieces = PLT_GetI16(p + 78);
        style = Field(p + 4, static_cast<size_t>(len - 4));
        m_fileKind = 1;
    } else {
        if (len != 54 && len != 58)
            return 0;
        // Both lengths hold the count at the same place.
        m_numPieces = PLT_GetI16(p + PLT_JOB_COUNT_AT - PLT_HEADER_SIZE);
        style = Field(p + PLT_JOB_STYLENAME_AT - PLT_HEADER_SIZE, PLT_JOB_STYLENAME - 1);
        styleFile = Field(p + PLT_JOB_STYLEFILE_AT - PLT_HEADER_SIZE, PLT_JOB_STYLEFILE - 1);
        if (len == 54 && style.empty()) {
            const char* from = !styleFile.empty() ? styleFile.c_str() : displayName;
            if (from) {
                char out[32];
                CLS_FileName(from).GetName(out, sizeof out);
                style = out;
            }
        }
        m_fileKind = 0;
    }
    if (style.empty() && styleFile.empty() && !displayName)
        style = "Style";
    if (!(m_styleName = SvHeapStrNDup(style.c_str(), style.size())) ||
        !(m_styleFileName = SvHeapStrNDup(styleFile.c_str(), styleFile.size())))
        return 0;
    m_ok = 1;
    return 1;
}

int DRV_PltCut::ReadRecord(long& offset, uint8_t& type, const uint8_t*& payload, int& length)
{
    if (m_buffer) {
        offset = m_bufPos;
        const uint32_t loads = m_loads;
        for (;;) {
            // In place: the header and the whole payload in the window, nothing copied.
            const int32_t cursor = m_bufPos - m_bufOffset;
            if (!(m_bufLoaded && cursor >= 0 && cursor + 2 <= m_bufFill &&
                  cursor + 2 + m_buffer[cursor + 1] <= m_bufFill)) {
                if (Have(2) != 2)
                    return 0;
                const int n = m_buffer[m_bufPos - m_bufOffset + 1];
                if (Have(2 + n) != 2 + n)
                    return 0;
            }
            const uint8_t* r = m_buffer + (m_bufPos - m_bufOffset);
            // Records before the job end stay as they are while others append; the end
            // itself is taken from a window read before this call only while the file keeps
            // its length (an append writes over it).
            if ((r[0] == PLT_JOBEND || r[0] == PLT_FILEEND) && loads == m_loads && EndRecordStale()) {
                m_bufLoaded = 0;
                continue;
            }
            type = r[0];
            length = r[1];
            payload = r + 2;
            m_bufPos += 2 + length;
            return 1;
        }
    }
    offset = Position();
    uint8_t h[2];
    if (Read(h, 2) != 2)
        return 0;
    type = h[0];
    length = h[1];
    payload = m_record;
    return Read(m_record, length) == length ? 1 : 0;
}

// ---- Piece search ----------------------------------------------------------------------------

// What the search has seen of the piece it is in: its names and texts, where it started and
// the point record before a label (whose position the label takes).
struct DRV_PltCut::PieceSearch {
    const char* name;
    const char* size;
    const char* width;
    sv::HeapPtr<char> pieceName = NameField(), pieceSize = NameField(), pieceWidth = NameField();
    TextTable texts;
    bool started = false, header = false;
    long filePos = 0;
    bool pointBefore = false;
    uint8_t point[10] = {};

    PieceSearch(const char* n, const char* s, const char* w, std::vector<CLS_OtherText>* keep)
        : name(n), size(s), width(w), texts(keep)
    {
    }
    bool Matches() const
    {
        return CompNames(name, size, width, nullptr, pieceName.get(), pieceSize.get(), pieceWidth.get(), nullptr) != 0;
    }
    void SetSizeWidth(const std::string& sw)
    {
        char copy[256] = {};
        std::memcpy(copy, sw.data(), std::min<size_t>(sw.size(), sizeof copy - 1));
        MakeSWNames(copy, pieceSize.get(), pieceWidth.get());
    }
    // A new piece begins while the one before did not match: nothing of it carries over.
    void NextPiece(long at)
    {
        filePos = at;
        texts.Clear();
        std::memset(pieceName.get(), 0, kNameField);
        std::memset(pieceSize.get(), 0, kNameField);
        std::memset(pieceWidth.get(), 0, kNameField);
    }
};

CLS_IOKUS* DRV_PltCut::ReadKusEx(char* name, char* size, char* width, char* fourth, int cont)
{
    (void)fourth;
    if (!cont && (name || size || width) && m_ok)
        return LookUp(name, size, width);
    TakeFilePosition();
    auto leave = sv::MakeScopeExit([this] { LeaveFilePosition(); });
    m_formatFault = FaultNone;
    m_boundaryFault = BoundarySound;
    try {
        if (!m_scratch)
            m_scratch = new PLT_PointScratch;
        PieceSearch search(name, size, width, &m_scratch->texts);
        m_kusEx.Free();
        if (!cont) {
            SeekToBegin();
            m_end = 0;
            m_page = 1;
        }
        if (m_end) {
            m_end = 0;
            return nullptr;
        }
        for (;;) {
            if (m_bufLoaded) {
                // Most records: only the last point before a label is wanted.
                const int32_t from = m_bufPos - m_bufOffset;
                const int32_t end = PointRunEnd(m_buffer, from, m_bufFill);
                if (end != from) {
                    m_bufPos = m_bufOffset + end;
                    search.pointBefore = true;
                    std::memcpy(search.point, m_buffer + end - PLT_POINT_SIZE + PLT_HEADER_SIZE, sizeof search.point);
                    continue;
                }
            }
            long at;
            uint8_t type;
            const uint8_t* p = nullptr;
            int len;
            if (!ReadRecord(at, type, p, len))
                return nullptr;
            if (type == PLT_POINT) {
                // Most records: only the last point before a label is wanted.
                search.pointBefore = len >= 10;
                if (search.pointBefore)
                    std::memcpy(search.point, p, sizeof search.point);
                continue;
            }
            if (type == PLT_PIECESTART || type == PLT_PIECEHEADER)
                m_keepFrom = static_cast<int32_t>(at);
            const int step = SearchRecord(search, at, type, p, len);
            if (step < 0)
                return nullptr;
            if (step > 0)
                return DeliverFoundPiece(search);
        }
    } catch (const ReadFault&) {
        throw TEMemory();
    } catch (const std::bad_alloc&) {
        throw TEMemory();
    }
}

// One record of the search: 0 read on, 1 the piece is complete (the file is positioned at the
// record that ends it), -1 no piece (a damaged record, or a job end before a matching piece).
int DRV_PltCut::SearchRecord(PieceSearch& s, long at, uint8_t type, const uint8_t* p, int len)
{
    // The names are compared only at the records that end a piece (each before it changes
    // them), not at every point.
    int step = 0;
    switch (type) {
    case PLT_PIECESTART:
        if (s.header)
            break;
        if (!s.started) {
            s.started = true;
            s.filePos = at;
        } else if (s.Matches()) {
            MoveTo(at);
            step = 1;
        } else {
            s.NextPiece(at);
        }
        break;
    case PLT_GENERALLABEL:
    case PLT_STYLELABEL: {
        if (len < 6)
            return -1;
        float x = 0.0f, y = 0.0f;
        uint16_t flags = 0;
        if (s.pointBefore) {
            flags = PLT_GetU16(s.point);
            x = PLT_GetF32(s.point + 2);
            y = PLT_GetF32(s.point + 6);
        }
        s.texts.Add(LabelBlock(type, p, len, x, y, flags, 0), s.pieceName.get());
        break;
    }
    case PLT_JOBEND:
    case PLT_FILEEND:
        m_end = 1;
        if (!s.started || !s.Matches())
            return -1;  // an empty job holds no piece
        step = 1;
        break;
    case PLT_NEWPAGE:
        if (s.started && s.Matches()) {
            MoveTo(at);
            step = 1;
        } else {
            ++m_page;
        }
        break;
    case PLT_PIECELABEL:
        if (len < 6)
            return -1;
        CopyName(s.pieceName.get(), Field(p + 6, static_cast<size_t>(len - 6)));
        break;
    case PLT_SIZEWIDTH:
        if (len < 6)
            return -1;
        s.SetSizeWidth(Field(p + 6, static_cast<size_t>(len - 6)));
        break;
    case PLT_PIECEDIR:
        if (len < 62)
            return -1;
        CopyName(s.pieceName.get(), Field(p, PLT_DIR_NAME));
        s.SetSizeWidth(Field(p + PLT_DIR_NAME, PLT_DIR_SIZEWIDTH));
        break;
    case PLT_PIECEHEADER:
        if (len < 46)
            return -1;
        if (s.header) {
            if ((!s.name && !s.size && !s.width) || s.Matches()) {
                MoveTo(at);
                return 1;
            }
            s.NextPiece(at);
        } else {
            s.header = true;
            s.started = true;
            s.filePos = at;
        }
        m_fileKind = 1;
        CopyName(s.pieceName.get(), Field(p, PLT_DIR_NAME));
        s.SetSizeWidth(Field(p + PLT_DIR_NAME, PLT_DIR_SIZEWIDTH));
        break;
    default:
        break;
    }
    s.pointBefore = type == PLT_POINT && len >= 10;
    if (s.pointBefore)
        std::memcpy(s.point, p, sizeof s.point);
    return step;
}

// The found piece as the driver's own record: its names (handed over), style names, source
// position, page and texts.
CLS_IOKUS* DRV_PltCut::DeliverFoundPiece(PieceSearch& s)
{
    m_kusEx.Free();
    if (!m_kusEx.SetName(nullptr, nullptr, nullptr, m_styleName, nullptr, m_styleFileName))
        throw TEMemory();
    m_kusEx.name1 = s.pieceName.release();
    m_kusEx.name2 = s.pieceSize.release();
    m_kusEx.name3 = s.pieceWidth.release();
    m_kusEx.filePosition = static_cast<uint32_t>(s.filePos);
    m_foundStart = static_cast<int32_t>(s.filePos);
    m_foundEnd = m_bufPos;
    m_kusEx.pieceNumber = m_page;
    s.texts.GiveTo(m_kusEx);
    m_kusEx.code = 65535;
    m_kusEx.flags &= ~uint32_t(CLS_IOKUS::FLAG_SELECTOR);
    return &m_kusEx;
}

CLS_IOKUS* DRV_PltCut::LookUp(char* name, char* size, char* width)
{
    const uint32_t length = CLS_BFile::GetLength();
    if (!m_nameIndex || m_nameIndex->fileLength != length) {
        delete m_nameIndex;
        m_nameIndex = nullptr;
        std::unique_ptr<PLT_NameIndex> index(new (std::nothrow) PLT_NameIndex);
        if (!index)
            throw TEMemory();
        try {
            index->fileLength = length;
            for (int first = 1;; first = 0) {
                const long start = first ? 0 : Position();
                const uint16_t page = first ? 1 : m_page;
                CLS_IOKUS* k = ReadKusEx(nullptr, nullptr, nullptr, nullptr, first ? 0 : 1);
                if (!k)
                    break;
                index->entries.push_back({k->name1, k->name2, k->name3, start, page});
                index->byName.emplace(k->name1, index->entries.size() - 1);
            }
        } catch (const std::bad_alloc&) {
            throw TEMemory();
        }
        m_nameIndex = index.release();
    }
    const PLT_NameIndex& ix = *m_nameIndex;
    auto matches = [&](const PLT_NameIndex::Entry& e) {
        return CompNames(name, size, width, nullptr, e.name.c_str(), e.size.c_str(),
                         e.width.c_str(), nullptr) != 0;
    };
    size_t found = ix.entries.size();
    if (name) {
        auto range = ix.byName.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second < found && matches(ix.entries[it->second]))
                found = it->second;
    } else {
        for (size_t i = 0; i < ix.entries.size() && found == ix.entries.size(); ++i)
            if (matches(ix.entries[i]))
                found = i;
    }
    // Without a match the search runs out at the job end from the last piece on.
    if (found == ix.entries.size() && ix.entries.empty()) {
        SeekToBegin();
        m_page = 1;
    } else {
        const PLT_NameIndex::Entry& e = ix.entries[found < ix.entries.size() ? found : ix.entries.size() - 1];
        Seek(e.scanStart, 0);
        m_page = e.page;
    }
    m_end = 0;
    return ReadKusEx(name, size, width, nullptr, 1);
}

CLS_IOKUS* DRV_PltCut::ReadNextKusEx(char* name, char* size, char* width, char* fourth)
{
    return ReadKusEx(name, size, width, fourth, 1);
}

CLS_IOKUS* DRV_PltCut::ReadKusEx(long offset)
{
    Seek(offset, 0);
    m_end = 0;
    return ReadKusEx(nullptr, nullptr, nullptr, nullptr, 1);
}

IOKUS* DRV_PltCut::ReadKus(char* name, char* size, char* width, char* fourth, int cont)
{
    CLS_IOKUS* k = ReadKusEx(name, size, width, fourth, cont);
    if (!k)
        return nullptr;
    m_kus.Free();
    try {
        m_kus = *k;
    } catch (const std::bad_alloc&) {
        throw TEMemory();
    }
    return &m_kus;
}

IOKUS* DRV_PltCut::ReadNextKus(char* name, char* size, char* width, char* fourth)
{
    return ReadKus(name, size, width, fourth, 1);
}

IOKUS* DRV_PltCut::ReadKus(long offset)
{
    Seek(offset, 0);
    return ReadKus(nullptr, nullptr, nullptr, nullptr, 1);
}

// ---- Point reader ----------------------------------------------------------------------------

CLS_IOKUS* DRV_PltCut::ReadPointsEx(CLS_IOKUS& piece)
{
    return ReadPiecePoints(piece, false);
}

CLS_IOKUS* DRV_PltCut::ReadPointsEx2(CLS_IOKUS& piece)
{
    return ReadPiecePoints(piece, true);
}

CLS_IOKUS* DRV_PltCut::ReadPointsEx(long offset)
{
    m_kusEx.Free();
    m_kusEx.filePosition = static_cast<uint32_t>(offset);
    return ReadPointsEx(m_kusEx);
}

IOKUS* DRV_PltCut::ReadPoints(IOKUS& piece)
{
    CLS_IOKUS work;
    try {
        work = piece;
    } catch (const std::bad_alloc&) {
        throw TEMemory();
    }
    CLS_IOKUS* done = ReadPointsEx(work);
    try {
        piece = work;
    } catch (const std::bad_alloc&) {
        throw TEMemory();
    }
    return done ? &piece : nullptr;
}

IOKUS* DRV_PltCut::ReadPoints(long offset)
{
    m_kus.Free();
    m_kus.filePosition = static_cast<uint32_t>(offset);
    return ReadPoints(m_kus);
}

// What the scan of one piece's records collected, and where its walk stands.
struct DRV_PltCut::PieceScan {
    explicit PieceScan(PLT_PointScratch& keep) : raw(keep.raw), texts(&keep.texts) { raw.clear(); }
    Raw& raw;
    RawBox box;  // of every point read
    bool boxOfAll = true;  // box is that of the points in raw (no pass has changed them)
    TextTable texts;
    bool haveAxes = false;
    float axes[6] = {};
    bool truncated = false;
    Contour contour;
    // The walk: a piece header seen, the piece's own start seen, annotation on, the pen of
    // the points, arc bits dropped (ReadPointsEx2 with arcs off), the piece not ended yet.
    bool header = false, ownStart = false, annotation = false, dropArcs = false, more = true;
    uint16_t pen = 1;

    // A point record's payload; false once the piece holds as many points as a piece may.
    bool AddPoint(const uint8_t* p)
    {
        RawBox b = box;
        const bool on = Add(p, b, pen, annotation ? 17 : 0, dropArcs ? uint16_t(~ATR::FL_ARC) : uint16_t(0xFFFF));
        box = b;
        return on;
    }

    // The point records of the usual size lying whole in buf[at, fill) from at (most records
    // of a file), as AddPoint takes them; where the run ends.
    int32_t AddRun(const uint8_t* buf, int32_t at, int32_t fill)
    {
        // The walk's state in locals, so that it stays in registers through the run.
        RawBox b = box;
        const uint16_t keep = dropArcs ? uint16_t(~ATR::FL_ARC) : uint16_t(0xFFFF);
        // A point's pen word and type, bytes 8 to 10 of the point, with its flags after them.
        const uint64_t attr = uint64_t(pen) | uint64_t(annotation ? 17 : 0) << 16;
        const uint16_t head = PLT_POINT | uint16_t((PLT_POINT_SIZE - PLT_HEADER_SIZE) << 8);
        const int32_t step = int32_t(PLT_POINT_SIZE);
        while (more && at >= 0 && fill - at >= step) {
            // The points go straight into the list's room, a block of them at a time; one
            // element is kept spare, as each point's last store runs three bytes past it.
            const size_t base = raw.size();
            if (raw.capacity() - base < 2)
                raw.reserve(std::max<size_t>(2 * raw.capacity(), base + kFirstRoom));
            const size_t n = std::min({size_t(fill - at) / size_t(step), kMaxPoints - base, raw.capacity() - base - 1});
            raw.resize(base + n);
            uint8_t* out = reinterpret_cast<uint8_t*>(raw.data() + base);
            size_t j = 0;
            // The box of the points taken two at a time, lane by lane (x, y, x, y).
            __m128i low = _mm_set1_epi32(INT32_MAX), high = _mm_set1_epi32(INT32_MIN);
            auto rest = [&](uint16_t flags) { return attr | uint64_t(uint16_t(flags & keep)) << 24; };
            while (j < n && PLT_GetU16(buf + at) == head) {
                // Two records at a time where both are points with their coordinates in the
                // short form, else one. Each point's x and y, then its last five bytes.
                __m128i c;
                uint8_t* q = out + j * sizeof(tagYRPOINT);
                if (j + 2 <= n && PLT_GetU16(buf + at + step) == head && ToRawQuad(buf + at, c)) {
                    const uint64_t r0 = rest(PLT_GetU16(buf + at + PLT_HEADER_SIZE));
                    const uint64_t r1 = rest(PLT_GetU16(buf + at + step + PLT_HEADER_SIZE));
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(q), c);
                    std::memcpy(q + 8, &r0, 8);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + sizeof(tagYRPOINT)), _mm_unpackhi_epi64(c, c));
                    std::memcpy(q + sizeof(tagYRPOINT) + 8, &r1, 8);
                    low = Min4(low, c);
                    high = Max4(high, c);
                    j += 2;
                    at += 2 * step;
                    continue;
                }
                int32_t x, y;
                ToRawPair(buf + at + PLT_HEADER_SIZE + 2, x, y);
                const uint64_t xy = uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32;
                const uint64_t r = rest(PLT_GetU16(buf + at + PLT_HEADER_SIZE));
                std::memcpy(q, &xy, 8);
                std::memcpy(q + 8, &r, 8);
                b.Add(x, y);
                ++j;
                at += step;
            }
            int32_t lanes[8];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), high);
            b.minX = std::min({b.minX, lanes[0], lanes[2]});
            b.minY = std::min({b.minY, lanes[1], lanes[3]});
            b.maxX = std::max({b.maxX, lanes[4], lanes[6]});
            b.maxY = std::max({b.maxY, lanes[5], lanes[7]});
            raw.resize(base + j);
            if (raw.size() >= kMaxPoints) {
                truncated = true;
                more = false;
            }
            if (j < n)
                break;
        }
        box = b;
        return at;
    }

    [[gnu::always_inline]] bool Add(const uint8_t* p, RawBox& b, uint16_t penNow, uint8_t type, uint16_t keep)
    {
        int32_t x, y;
        ToRawPair(p + 2, x, y);
        b.Add(x, y);
        return Store(x, y, PLT_GetU16(p), penNow, type, keep);
    }

    [[gnu::always_inline]] bool Store(int32_t x, int32_t y, uint16_t flags, uint16_t penNow, uint8_t type,
                                      uint16_t keep)
    {
        // Stored field by field where it lies: a point built apart and copied in whole was
        // read back before its parts had reached memory, a stall at every point.
        tagYRPOINT& q = raw.emplace_back();
        q.x = x;
        q.y = y;
        q.atr.pen = penNow;
        q.atr.type = type;
        q.atr.flags = static_cast<uint16_t>(flags & keep);
        if (raw.size() < kMaxPoints)
            return true;
        truncated = true;
        more = false;
        return false;
    }

    // A piece that cannot be processed is handed over with its points as read.
    void HandOverAsRead(CLS_IOKUS& piece, const Raw& pts)
    {
        // Every point is written below, and the spare room after them cleared.
        tagAPOINT* out = SvHeapAllocArrayUncleared<tagAPOINT>(pts.size() + 6);
        if (!out)
            Fail(1);
        std::memset(static_cast<void*>(out + pts.size()), 0, 6 * sizeof(tagAPOINT));
        FRECT box;
        bool any = false;
        for (size_t i = 0; i < pts.size(); ++i) {
            out[i] = ToOutline(pts[i]);
            Extend(box, any, out[i].x, out[i].y);
        }
        texts.GiveTo(piece);
        SvHeapFree(piece.outline);
        piece.outline = out;
        piece.outlineCount = static_cast<uint32_t>(pts.size());
        piece.outlineBoundaryCount = 0;
        piece.boundaryBox = box;
        piece.fullBox = box;
    }
};

DRV_PltCut::BoundaryFault DRV_PltCut::BoundaryShape(const tagAPOINT* points, uint32_t n)
{
    return points ? RunShape(points, long(n), 1.0) : BoundaryFewPoints;
}

PltReportHook DRV_PltCut::SetReportHook(PltReportHook hook, void* context, void** oldContext)
{
    return g_report.Set(hook, context, oldContext);
}

CLS_IOKUS* DRV_PltCut::ReadPiecePoints(CLS_IOKUS& piece, bool extended)
{
    // The logical position is put back however the reader leaves.
    const long at = Position();
    auto keep = sv::MakeScopeExit([this, at] {
        MoveTo(at);
        LeaveFilePosition();
    });
    m_formatFault = FaultNone;
    m_boundaryFault = BoundarySound;
    try {
        if (!m_scratch)
            m_scratch = new PLT_PointScratch;
        PieceScan scan(*m_scratch);
        ScanPieceRecords(piece, extended, scan);
        if (scan.truncated) {
            Trace("too many points, delivered unprocessed:", piece.name1);
            scan.HandOverAsRead(piece, scan.raw);
            ReportTooManyPoints();
            return &piece;
        }
        if (extended && IsShell(piece.name1)) {
            scan.HandOverAsRead(piece, scan.raw);
            return &piece;
        }
        if (!FindPieceContour(piece, extended, scan)) {
            ReportTooManyPoints();
            return &piece;
        }
        if (!scan.contour.Found()) {
            m_boundaryFault = scan.contour.rejected != BoundarySound ? scan.contour.rejected : BoundaryNone;
            scan.HandOverAsRead(piece, scan.raw);
            return &piece;
        }
        AssemblePiece(piece, extended, scan);
        return &piece;
    } catch (const ReadFault& f) {
        if (f.code == 1)
            throw TEMemory();
        if (f.code == 2)
            throw TERead();
        m_formatFault = f.field;
        throw TEFormat();
    } catch (const std::bad_alloc&) {
        throw TEMemory();
    }
}

// The records from the piece's start to the next piece: points, pens, axes, labels, marks.
void DRV_PltCut::ScanPieceRecords(CLS_IOKUS& piece, bool extended, PieceScan& scan)
{
    scan.dropArcs = extended && m_arc == 0;
    // Room for the points of the piece the search just found, by the bytes it spans.
    const long start = static_cast<long>(piece.filePosition);
    size_t room = kFirstRoom;
    if (m_buffer && start == m_foundStart && m_foundEnd > start)
        room = std::min<size_t>(kMaxPoints, size_t(m_foundEnd - start) / PLT_POINT_SIZE + 1);
    scan.raw.reserve(room);
    MoveTo(start);
    while (scan.more) {
        if (m_bufLoaded) {
            // Most records: the points, taken where they lie.
            m_bufPos = m_bufOffset + scan.AddRun(m_buffer, m_bufPos - m_bufOffset, m_bufFill);
            if (!scan.more)
                break;
        }
        long at;
        uint8_t type;
        const uint8_t* p = nullptr;
        int len;
        if (!ReadRecord(at, type, p, len))
            Fail(2);
        ScanRecord(piece, scan, type, p, len);
    }
}

// One record of the piece's scan; a record that ends the piece clears scan.more.
void DRV_PltCut::ScanRecord(CLS_IOKUS& piece, PieceScan& scan, uint8_t type, const uint8_t* p, int len)
{
    auto need = [len](int n) {
        if (len < n)
            Fail(2);
    };
    const int pointsSoFar = static_cast<int>(scan.raw.size());
    switch (type) {
    case PLT_POINT:
        need(10);
        scan.AddPoint(p);
        break;
    case PLT_TOOL:
        need(2);
        scan.pen = PLT_GetU16(p) & 31;
        break;
    case PLT_AXES:
        need(24);
        for (int i = 0; i < 6; ++i) {
            scan.axes[i] = PLT_GetF32(p + 4 * i);
            // The axes become points of the piece: a number that is none, infinite or farther
            // out than a point may lie (a text record's bytes under this type) is damage.
            if (!InReach(scan.axes[i]))
                Fail(3, FaultAxes);
        }
        scan.haveAxes = true;
        break;
    case PLT_GENERALLABEL:
    case PLT_STYLELABEL:
    case PLT_PIECELABEL:
    case PLT_SIZEWIDTH: {
        need(6);
        // The label stands at the last point, which takes the label's type.
        float x = 0.0f, y = 0.0f;
        uint16_t flags = 0;
        if (!scan.raw.empty()) {
            tagYRPOINT& last = scan.raw.back();
            x = FromRaw(last.x);
            y = FromRaw(last.y);
            flags = last.atr.GetAtr();
            last.atr.SetTypPoint(type);
        }
        scan.texts.Add(LabelBlock(type, p, len, x, y, flags, pointsSoFar), piece.name1);
        break;
    }
    case PLT_PIECEMARK:
        need(6);
        piece.flags = (piece.flags & ~uint32_t(CLS_IOKUS::FLAG_MARK)) | (PLT_GetU16(p) & CLS_IOKUS::FLAG_MARK);
        piece.markValue = PLT_GetF32(p + 2);
        if (!scan.raw.empty())
            scan.raw.back().atr.SetTypPoint(PLT_PIECEMARK);
        break;
    case PLT_PIECEDIR: {
        need(62);
        CLS_OtherText t = FixedBlock(Field(p, PLT_DIR_NAME), PLT_GetF32(p + 46), PLT_GetF32(p + 50), PLT_PIECEDIR,
                                     pointsSoFar + 1);
        t.SetBox(PLT_GetF32(p + 54), PLT_GetF32(p + 58));
        scan.texts.Add(std::move(t), piece.name1);
        break;
    }
    case PLT_PIECEHEADER:
        need(46);
        if (scan.header) {
            scan.more = false;
            break;
        }
        scan.header = true;
        m_fileKind = 1;
        scan.texts.Add(FixedBlock(Field(p, PLT_DIR_NAME), 0.0f, 0.0f, PLT_PIECEHEADER, pointsSoFar), piece.name1);
        scan.texts.Add(FixedBlock(Field(p + PLT_DIR_NAME, PLT_DIR_SIZEWIDTH), 0.0f, -250.0f, PLT_PIECEHEADER,
                                  pointsSoFar),
                       piece.name1);
        break;
    case PLT_PIECESTART:
        // The piece's own start record is the first one met; any later one ends the
        // piece, an empty one too, so an empty piece never reads on into the next.
        if (!scan.header && (scan.ownStart || !scan.raw.empty()))
            scan.more = false;
        scan.ownStart = true;
        break;
    case PLT_JOBEND:
    case PLT_FILEEND:
    case PLT_NEWPAGE:
        scan.more = false;
        break;
    case PLT_ANOTSTART:
        scan.annotation = true;
        break;
    case PLT_ANOTEND:
        scan.annotation = false;
        break;
    default:
        break;
    }
}

// The arc pass where arcs are kept, then the boundary by the file's kind.
bool DRV_PltCut::FindPieceContour(CLS_IOKUS& piece, bool extended, PieceScan& scan)
{
    if (extended && m_arc == 1) {
        scan.boxOfAll = false;
        Raw original = scan.raw;
        if (!ArcPass(scan.raw)) {
            Trace("too many points, delivered unprocessed:", piece.name1);
            scan.HandOverAsRead(piece, original);
            return false;
        }
    }
    const RawBox& b = scan.box;
    scan.contour = m_fileKind == 1 ? FindBoundaryPlot(scan.raw)
                                   : FindBoundaryCut(scan.raw, extended && m_arc != -1,
                                                     SumsExact(b.minX, b.maxX, b.minY, b.maxY, scan.raw.size()));
    return true;
}

namespace {

// The boundary run at the front of out, clockwise, its box into box; gives the area sum of
// the run as read (below 0: it ran the other way and was turned). arc: the arc setting, for
// ReadPointsEx2 (extended); knownBox: the run's box when the caller has it.
double PlaceBoundary(Raw& raw, const Contour& c, bool extended, int arc, tagAPOINT* out, RawBox& box,
                     const RawBox* knownBox, bool inReach)
{
    const long bc = c.end - c.start + 1;
    const double s = CopyRun(raw, c.start, c.end, out, box, inReach, c.sumKnown ? &c.sum : nullptr, knownBox);
    if (!extended) {
        if (s < 0) {
            std::reverse(out, out + bc);
            out[0].atr.SetUpDown(0);
            out[bc - 1].atr.SetUpDown(1);
            for (long i = 2; i <= bc - 2; ++i) {
                tagAPOINT& p = out[i];
                tagAPOINT& q = out[i - 1];
                const bool close2 = std::fabs(p.x - q.x) < 2.0f && std::fabs(p.y - q.y) < 2.0f;
                if (p.atr.IsPen() != q.atr.IsPen() && close2) {
                    p.atr.SetUpDown(0);
                    q.atr.SetUpDown(1);
                }
                const bool close15 = std::fabs(p.x - q.x) < 15.0f && std::fabs(p.y - q.y) < 15.0f;
                if (!p.atr.IsPen() && !q.atr.IsPen() && close15) {
                    p.atr.SetUpDown(0);
                    q.atr.SetUpDown(1);
                }
            }
        }
        return s;
    }
    if (s < 0) {
        // Turned in the raw list, arc runs kept closed, and copied again.
        ReverseRun(raw, c.start, c.end);
        box = RawBox();
        CopyRun(raw, c.start, c.end, out, box, inReach);
    }
    if (arc == 0)
        for (long i = 0; i < bc; ++i) {
            out[i].atr.SetArc(0);
            out[i].atr.SetUpDown(i ? 1 : 0);
        }
    out[bc - 1].atr.SetUpDown(1);
    return s;
}

// The four axis points after the k points of out; the new count.
size_t PlaceAxes(const float* ax, tagAPOINT* out, size_t k)
{
    auto axis = [&](float x, float y, int down) {
        ATR a;
        a.SetTypPoint(13);
        a.SetUpDown(down);
        out[k++] = tagAPOINT(x, y, a);
    };
    const bool secondAtOrigin = ax[4] == 0.0f && ax[5] == 0.0f;
    axis(ax[0], ax[1], 0);
    axis(ax[2], ax[3], 1);
    axis(ax[0], ax[1], 0);
    axis(secondAtOrigin ? ax[0] : ax[4], secondAtOrigin ? ax[1] : ax[5], 1);
    return k;
}

// Small direction boxes get a second copy that marks them as such.
void MarkSmallDirections(TextTable& texts, const FRECT& boundaryBox, const char* pieceName)
{
    const double area = double(boundaryBox.dX()) * double(boundaryBox.dY());
    const size_t count = texts.blocks.size();
    for (size_t i = 0; i < count; ++i) {
        const CLS_OtherText& t = texts.blocks[i];
        if (t.GetRecord() == PLT_PIECEDIR && double(t.GetBoxLength()) * double(t.GetBoxWidth()) * 2.0 < area) {
            CLS_OtherText copy = t;
            copy.SetRecord('X');
            texts.Add(std::move(copy), pieceName);
        }
    }
}

}  // namespace

// The boundary first (turned to run one way), then every other point, the axes, the texts.
void DRV_PltCut::AssemblePiece(CLS_IOKUS& piece, bool extended, PieceScan& scan)
{
    const Contour& c = scan.contour;
    const size_t n = scan.raw.size();
    const long bc = c.end - c.start + 1;
    // Every point is written below, and the spare room after them cleared.
    tagAPOINT* out = SvHeapAllocArrayUncleared<tagAPOINT>(n + 6);
    if (!out)
        Fail(1);
    RawBox boundary;
    // A boundary that is the whole piece has the box of every point read.
    const bool whole = scan.boxOfAll && c.start == 0 && size_t(c.end) + 1 == n;
    // Every point lies within the box of those read (the passes only copy and move them).
    const bool inReach = NearBox(scan.box);
    const double s = PlaceBoundary(scan.raw, c, extended, m_arc, out, boundary, whole ? &scan.box : nullptr, inReach);
    // The other points in their order, around the boundary's run.
    RawBox all = boundary;
    CopyPoints(scan.raw, 0, c.start, out + bc, all, inReach);
    CopyPoints(scan.raw, c.end + 1, long(n), out + bc + c.start, all, inReach);
    size_t k = n;
    if (scan.haveAxes)
        k = PlaceAxes(scan.axes, out, k);
    std::memset(static_cast<void*>(out + k), 0, (n + 6 - k) * sizeof(tagAPOINT));
    const FRECT boundaryBox = boundary.Rect();
    if (extended)
        MarkSmallDirections(scan.texts, boundaryBox, piece.name1);
    try {
        scan.texts.GiveTo(piece);
    } catch (...) {
        SvHeapFree(out);
        throw;
    }
    SvHeapFree(piece.outline);
    piece.outline = out;
    piece.outlineCount = static_cast<uint32_t>(k);
    piece.outlineBoundaryCount = static_cast<uint32_t>(bc);
    piece.boundaryBox = boundaryBox;
    piece.fullBox = all.Rect();
    if (s >= 0)
        piece.flags |= CLS_IOKUS::FLAG_WINDING;
    else
        piece.flags &= ~uint32_t(CLS_IOKUS::FLAG_WINDING);

    if (extended && m_arc != -1)
        AssignPieceLayers(piece, uint32_t(bc));
}

// The layers the options give to boundary, drills, St points, annotation, axes and the rest.
void DRV_PltCut::AssignPieceLayers(CLS_IOKUS& piece, uint32_t boundaryCount)
{
    for (size_t i = 0; i < piece.outlineCount; ++i) {
        ATR& a = piece.outline[i].atr;
        int layer;
        if (i < boundaryCount)
            layer = m_boundaryLayer;
        else if (a.IsDrill())
            layer = m_drillLayer;
        else if (a.IsSt())
            layer = m_stencilLayer;
        else if (a.IsAnnotation())
            layer = m_annotationLayer;
        else if (a.IsAxis())
            layer = m_axesLayer;
        else
            layer = m_internalLayer;
        if (layer > 0)
            a.SetPenAll(static_cast<uint16_t>(layer));
    }
}

