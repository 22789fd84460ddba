/*
 * Turns a piece's flat point list into separately owned lines, and copies, compares, edits and
 * flattens the result. Assigning a record runs TakeHead, which clears the object and copies
 * scalars, boxes and strings, then TakePoints, which cuts the points into lines, then CopyTexts.
 * Both line sets share the same helpers, chosen by the argument which, and grow through Room. The
 * object owns its strings, line arrays, point arrays and text blocks until Free; Init only
 * overwrites fields, so it must not run on an object that still holds memory.
 */
#include "runtime/CLS_LineKus.h"
#include "runtime/Geometry.h"
#include "common/SvHeap.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

const int kNames = 6;
const int kTexts = 9;  // six names, then three die-break texts

// Line ends that close a line: under 10 apart in x and in y.
bool EndsMeet(const tagAPOINT& a, const tagAPOINT& b)
{
    // The test is on each axis, not on the distance: ends 9 apart in both x and y meet, though
    // they lie about 12.7 apart, while a gap of exactly 10 on one axis does not.
    return std::fabs(a.x - b.x) < 10.0f && std::fabs(a.y - b.y) < 10.0f;
}

// A later match overwrites an earlier one, so the order of the tests is the precedence. A point
// that is both drill and notch becomes SUB_NOTCH, and one that is also text becomes SUB_TEXT.
CLS_LK::TSLine SubtypeOf(const ATR& a)
{
    CLS_LK::TSLine t = CLS_LK::SUB_PLAIN;
    if (a.IsDrill())
        t = CLS_LK::SUB_DRILL;
    if (a.IsNotch() || a.IsWNotch() || a.IsSNotch())
        t = CLS_LK::SUB_NOTCH;
    if (a.IsArc())
        t = CLS_LK::SUB_ARC;
    if (a.IsAxis())
        t = CLS_LK::SUB_AXIS;
    if (a.IsAnnotation())
        t = CLS_LK::SUB_ANNOTATION;
    if (a.IsText())
        t = CLS_LK::SUB_TEXT;
    return t;
}

bool SameText(const char* a, const char* b)
{
    // Null equals only null, so a missing text and an empty one count as different.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

}  // namespace

// One stretch of the flat point list that becomes a line.
struct CLS_LineKus::Split {
    int start, end;
    uint8_t closed, direct;
    FRECT rect;
};

CLS_LineKus::CLS_LineKus() : rect(), rectAll() { Init(); }

CLS_LineKus::CLS_LineKus(const CLS_LineKus& s) : rect(), rectAll()
{
    // The assignment asks IsFree, which reads the pointers, and may go on to Free, so they must be
    // null before it runs.
    Init();
    *this = s;
}

CLS_LineKus::~CLS_LineKus() { Free(); }

void CLS_LineKus::Init()
{
    code = 0;
    filePosition = 0;
    pieceNumber = 0;
    markValue = 0.0f;
    flags = 0;
    for (int i = 0; i < kTexts; ++i)
        PutText(i, nullptr);
    numLines = numLines2 = 0;
    rect = FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    rectAll = FRECT(0.0f, 0.0f, 0.0f, 0.0f);
    lines = lines2 = nullptr;
    texts = nullptr;
    textCount = 0;
}

// Maps slots 0 to 5 to the names and 6 to 8 to the die-break texts, so that loops can treat nine
// separate fields as one array. PutText must keep the same mapping.
char* CLS_LineKus::Text(int slot) const
{
    switch (slot) {
    case 0: return name1;
    case 1: return name2;
    case 2: return name3;
    case 3: return name4;
    case 4: return name5;
    case 5: return name6;
    case 6: return dieBreak1;
    case 7: return dieBreak2;
    default: return dieBreak3;
    }
}

void CLS_LineKus::PutText(int slot, char* t)
{
    switch (slot) {
    case 0: name1 = t; break;
    case 1: name2 = t; break;
    case 2: name3 = t; break;
    case 3: name4 = t; break;
    case 4: name5 = t; break;
    case 5: name6 = t; break;
    case 6: dieBreak1 = t; break;
    case 7: dieBreak2 = t; break;
    default: dieBreak3 = t; break;
    }
}

// The former array is neither freed nor looked at; the caller must have dealt with it.
void CLS_LineKus::PutSet(int which, CLS_LK* set, int count)
{
    if (which) {
        lines2 = set;
        numLines2 = count;
    } else {
        lines = set;
        numLines = count;
    }
}

int CLS_LineKus::IsFree() const
{
    for (int i = 0; i < kTexts; ++i)
        if (Text(i))
            return 0;
    if (lines || lines2 || texts || numLines || numLines2)
        return 0;
    if (code || filePosition || pieceNumber || markValue != 0.0f || flags)
        return 0;
    const FRECT zero(0.0f, 0.0f, 0.0f, 0.0f);
    return (rect == zero && rectAll == zero) ? 1 : 0;
}

void CLS_LineKus::Free()
{
    for (int i = 0; i < kTexts; ++i)
        SvHeapFree(Text(i));
    for (int which = 0; which < 2; ++which) {
        CLS_LK* set = Set(which);
        // The set is released as a plain heap block, without destructor calls, so the point arrays
        // of its lines have to go first.
        for (int i = 0; set && i < Count(which); ++i)
            set[i].FreePoints();
        SvHeapFree(set);
    }
    if (texts) {
        for (int i = 0; i < textCount; ++i)
            texts[i].~CLS_OtherText();
        SvHeapFree(texts);
    }
    Init();
}

// An earlier array is not released here; the callers run TakeHead first, which leaves texts null.
void CLS_LineKus::CopyTexts(const CLS_OtherText* src, int n)
{
    if (!src || n < 0)
        return;
    CLS_OtherText* a = SvHeapAllocArray<CLS_OtherText>(size_t(n) + 1);
    if (!a)
        return;
    // The block is raw memory, so each element, the spare at index n included, must be constructed
    // before it can be assigned to.
    for (int i = 0; i <= n; ++i)
        new (&a[i]) CLS_OtherText();
    for (int i = 0; i < n; ++i)
        a[i] = src[i];
    texts = a;
    textCount = n;
}

CLS_LineKus& CLS_LineKus::operator=(const CLS_LineKus& s)
{
    // TakeHead frees the target before it copies, so a self-assignment would destroy its own
    // source.
    if (this == &s)
        return *this;
    TakeHead({s.code, s.filePosition, s.pieceNumber, s.markValue, s.flags, s.rect, s.rectAll,
              {s.name1, s.name2, s.name3, s.name4, s.name5, s.name6, s.dieBreak1, s.dieBreak2, s.dieBreak3}});
    for (int which = 0; which < 2; ++which) {
        const CLS_LK* from = s.Set(which);
        const int n = s.Count(which);
        if (!from)
            continue;
        // A set that exists but has no lines still gets an array of one spare element, because
        // operator== tells an empty array from a null one.
        CLS_LK* set = SvHeapAllocArray<CLS_LK>(size_t(n > 0 ? n : 0) + 1);
        if (!set)
            continue;
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            CLS_LK& line = set[kept];
            // The raw copy brings over kind, flags, pen and rectangle along with the source's
            // pointer. Pointer and counts are cleared at once, so that SetPoints starts from an
            // empty line and cannot touch the source's array.
            std::memcpy(static_cast<void*>(&line), &from[i], sizeof(CLS_LK));
            line.points = nullptr;
            line.count = line.capacity = 0;
            if (from[i].points && !line.SetPoints(from[i].points, from[i].count))
                continue;  // out of memory: the line is left out rather than shared
            ++kept;
        }
        PutSet(which, set, kept);
    }
    CopyTexts(s.texts, s.textCount);
    return *this;
}

// The strings in h are duplicated after Free has run, so they must not belong to this object.
void CLS_LineKus::TakeHead(const RecordHead& h)
{
    if (!IsFree())
        Free();
    code = h.code;
    filePosition = h.filePosition;
    pieceNumber = h.pieceNumber;
    markValue = h.markValue;
    flags = h.flags;
    rect = h.rect;
    rectAll = h.rectAll;
    for (int i = 0; i < kTexts; ++i)
        PutText(i, SvHeapStrDup(h.texts[i]));
}

// The outline line from the boundary points, the inner lines from the rest.
void CLS_LineKus::TakePoints(int which, const tagAPOINT* pts, int n, int boundary)
{
    if (!pts || n < 1)
        return;
    // With n = 10 and boundary = 4, points 0 to 3 become the outline and points 4 to 9 go to
    // PrepareInto. A boundary beyond n is cut to n, which leaves no inner points.
    if (boundary > n)
        boundary = n;
    if (boundary > 0)
        AddTo(which, pts, boundary, CLS_LK::LINE_OUTLINE, CLS_LK::SUB_PLAIN, true);
    PrepareInto(which, pts + boundary, n - boundary, false);
}

CLS_LineKus& CLS_LineKus::operator=(const CLS_IOKUS& r)
{
    TakeHead({r.code, r.filePosition, r.pieceNumber, r.markValue, r.flags, r.boundaryBox, r.fullBox,
              {r.name1, r.name2, r.name3, r.name4, r.name5, r.name6, r.dieBreak1, r.dieBreak2, r.dieBreak3}});
    TakePoints(0, r.outline, int(r.outlineCount), int(r.outlineBoundaryCount));
    // A second contour fills the second line set the same way.
    TakePoints(1, r.secondContour, int(r.secondCount), int(r.secondBoundaryCount));
    CopyTexts(r.texts, int(r.textCount));
    return *this;
}

CLS_LineKus& CLS_LineKus::operator=(const IOKUS& r)
{
    // As a CLS_IOKUS made from the record: only the contour selector of the flag word, no mark.
    const uint32_t selector = (uint32_t(r.contourSelector) << CLS_IOKUS::FLAG_SELECTOR_SHIFT) & CLS_IOKUS::FLAG_SELECTOR;
    TakeHead({r.code, r.filePosition, r.pieceNumber, 0.0f, selector, FRECT(r.bounds), FRECT(r.bounds),
              {r.name1, r.name2, r.name3, r.name4, r.name5, r.name6, r.dieBreak1, r.dieBreak2, r.dieBreak3}});
    const int n = int(r.pointCount);
    if (r.points && n > 0) {
        // The temporary array pairs each coordinate with its attribute. The lines store copies, so
        // it can be released straight after.
        tagAPOINT* tmp = SvHeapAllocArray<tagAPOINT>(size_t(n) + 1);
        if (tmp) {
            for (int i = 0; i < n; ++i)
                tmp[i] = tagAPOINT(float(r.points[i].x), float(r.points[i].y), r.attributes ? r.attributes[i] : ATR());
            TakePoints(0, tmp, n, int(r.boundaryCount));
            SvHeapFree(tmp);
        }
    }
    CopyTexts(r.texts, int(r.textCount));
    return *this;
}

int CLS_LineKus::operator==(const CLS_LineKus& s) const
{
    if (numLines != s.numLines || numLines2 != s.numLines2)
        return 0;
    if (code != s.code || pieceNumber != s.pieceNumber || markValue != s.markValue ||
        filePosition != s.filePosition || flags != s.flags)
        return 0;
    for (int i = 0; i < kTexts; ++i)
        if (!SameText(Text(i), s.Text(i)))
            return 0;
    if (rect != s.rect || rectAll != s.rectAll)
        return 0;
    for (int which = 0; which < 2; ++which) {
        const CLS_LK* a = Set(which);
        const CLS_LK* b = s.Set(which);
        // Two null sets match; a null one against an allocated one does not, even when both counts
        // are 0.
        if (!a || !b) {
            if (a != b)
                return 0;
            continue;
        }
        for (int i = 0; i < Count(which); ++i)
            if (a[i] != b[i])
                return 0;
    }
    if (!texts || !s.texts)
        return texts == s.texts ? 1 : 0;
    if (textCount != s.textCount)
        return 0;
    for (int i = 0; i < textCount; ++i)
        if (texts[i] != s.texts[i])
            return 0;
    return 1;
}

int CLS_LineKus::operator!=(const CLS_LineKus& s) const { return *this == s ? 0 : 1; }

// Each text given replaces its slot with an own copy; a null one leaves the slot as it is.
int CLS_LineKus::ReplaceTexts(int first, const char* const* in, int n)
{
    int ok = 1;
    for (int i = 0; i < n; ++i) {
        if (!in[i])
            continue;
        // The copy is made before the old text is freed, so an input may be the slot's present
        // text. When memory runs out the slot keeps its old text, the rest are still handled and
        // the result is 0.
        char* copy = SvHeapStrDup(in[i]);
        if (!copy) {
            ok = 0;
            continue;
        }
        SvHeapFree(Text(first + i));
        PutText(first + i, copy);
    }
    return ok;
}

int CLS_LineKus::SetName(char* n1, char* n2, char* n3, char* n4, char* n5, char* n6)
{
    const char* in[kNames] = {n1, n2, n3, n4, n5, n6};
    return ReplaceTexts(0, in, kNames);
}

int CLS_LineKus::SetDieBreak(char* t1, char* t2, char* t3)
{
    const char* in[3] = {t1, t2, t3};
    return ReplaceTexts(kNames, in, 3);
}

int CLS_LineKus::AddOtherText(CLS_OtherText* t)
{
    if (!t)
        return 0;
    // The array keeps one spare element; it grows by one, and a refusal changes nothing.
    void* grown = SvHeapRealloc(texts, (size_t(textCount) + 2) * sizeof(CLS_OtherText));
    if (!grown)
        return 0;
    texts = static_cast<CLS_OtherText*>(grown);
    // Slots from the count on hold no string (spare or emptied by a removal): constructing
    // them again loses nothing.
    new (&texts[textCount]) CLS_OtherText();
    new (&texts[textCount + 1]) CLS_OtherText();
    // The reallocation may have moved the array, so t must point outside it.
    texts[textCount] = *t;
    ++textCount;
    return 1;
}

int CLS_LineKus::DelOtherText(CLS_OtherText* t)
{
    if (!texts || !t)
        return 0;
    for (int i = 0; i < textCount; ++i)
        if (texts[i] == *t)
            return DelOtherText(i);
    return 0;
}

int CLS_LineKus::DelOtherText(int i)
{
    if (!texts || i < 0 || i >= textCount)
        return 0;
    // Order is kept: with 4 blocks and i = 1, blocks 2 and 3 are assigned to slots 1 and 2, then
    // slot 3 is emptied. The array itself does not shrink.
    for (int k = i; k + 1 < textCount; ++k)
        texts[k] = texts[k + 1];
    texts[textCount - 1].Free();
    --textCount;
    return 1;
}

void CLS_LineKus::FreeOtherText()
{
    if (texts) {
        for (int i = 0; i < textCount; ++i)
            texts[i].~CLS_OtherText();
        SvHeapFree(texts);
    }
    texts = nullptr;
    textCount = 0;
}

// The set's array replaced by one with room for `more` lines and one spare; null when the heap
// refuses (the set stays as it was).
CLS_LK* CLS_LineKus::Room(int which, int more)
{
    const int n = Count(which);
    CLS_LK* bigger = SvHeapAllocArray<CLS_LK>(size_t(n) + size_t(more) + 1);
    if (!bigger)
        return nullptr;
    // The lines move as raw bytes: ownership of their point arrays passes to the new block, and
    // the old one is freed without FreePoints. Pointers taken earlier from GetLine or GetLine2 are
    // invalid afterwards.
    if (Set(which) && n > 0)
        std::memcpy(static_cast<void*>(bigger), Set(which), size_t(n) * sizeof(CLS_LK));
    SvHeapFree(Set(which));
    PutSet(which, bigger, n);
    return bigger;
}

int CLS_LineKus::AddTo(int which, const tagAPOINT* points, int n, CLS_LK::TLine type, CLS_LK::TSLine subtype,
                       bool full)
{
    if (!points || n < 1)
        return 1;
    CLS_LK* set = Room(which, 1);
    if (!set)
        return 0;
    // The line is written just behind the counted ones and becomes visible only when the count is
    // raised at the end. If copying the points fails, the set keeps its former lines.
    CLS_LK& line = set[Count(which)];
    line.type = type;
    line.subtype = subtype;
    if (!line.SetPoints(points, n)) {
        line.type = CLS_LK::LINE_UNUSED;
        return 0;
    }
    if (subtype == CLS_LK::SUB_FROM_POINT)
        line.subtype = SubtypeOf(line.points[0].atr);
    // Without full, closed, direct, pen and rect are not computed here; AddLine2 takes this route.
    if (full) {
        // Closed when the ends meet (in x and in y), the last point is no drill and there are
        // at least three points.
        line.closed = 0;
        line.direct = 0;
        if (n > 2 && EndsMeet(points[0], points[n - 1]) && !points[n - 1].atr.IsDrill()) {
            line.closed = 1;
            line.direct = ClockWise(line.points, n) == 1 ? 1 : 0;
        }
        line.pen = points[0].atr.GetTypPenAll();
        line.ComputeRect();
    }
    PutSet(which, set, Count(which) + 1);
    return 1;
}

int CLS_LineKus::PrepareInto(int which, const tagAPOINT* p, int n, bool second)
{
    // A null list fails with 0, while an empty one succeeds with 1.
    if (!p)
        return 0;
    if (n < 1)
        return 1;
    std::vector<Split> splits;
    try {
        splits.reserve(64);
        Split cur{0, 0, 0, 0, FRECT(p[0], p[0])};
        auto close = [&](Split& s) {
            s.closed = 0;
            s.direct = 0;
            // This asks for at least four points, for example indexes 0 to 3, whereas AddTo closes
            // a line from three points on.
            if (s.end - s.start > 2 && EndsMeet(p[s.start], p[s.end]) && !p[s.end].atr.IsDrill()) {
                s.closed = 1;
                s.direct = ClockWise(p + s.start, s.end - s.start + 1) == 1 ? 1 : 0;
            }
        };
        auto grow = [](FRECT& r, const tagAPOINT& q) {
            if (q.x < r.left) r.left = q.x;
            if (q.x > r.right) r.right = q.x;
            if (q.y < r.bottom) r.bottom = q.y;
            if (q.y > r.top) r.top = q.y;
        };
        for (int i = 1; i < n; ++i) {
            // A line breaks when the pen lifts and moves more than 10 in x or y, or when two
            // pen-up points follow each other. Pens down, down, down, up, down with a move of 50
            // before the fourth point give lines of 3 and 2 points; with a move of 5 there, all
            // five stay together.
            const bool downPrev = p[i - 1].atr.IsPen() != 0, down = p[i].atr.IsPen() != 0;
            const bool jump = downPrev && !down &&
                              (std::fabs(p[i].x - p[i - 1].x) > 10.0f || std::fabs(p[i].y - p[i - 1].y) > 10.0f);
            const bool twoUp = !downPrev && !down;
            if (twoUp && second) {
                // Isolated pen-up points make no line: the segment starts again here.
                cur = Split{i, i, 0, 0, FRECT(p[i], p[i])};
                continue;
            }
            // Point i opens the next stretch, so without second a list of three pen-up points
            // gives three lines of one point each.
            if (jump || twoUp) {
                cur.end = i - 1;
                close(cur);
                splits.push_back(cur);
                cur = Split{i, i, 0, 0, FRECT(p[i], p[i])};
                continue;
            }
            grow(cur.rect, p[i]);
        }
        cur.end = n - 1;
        close(cur);
        // With second, the last stretch is kept only when it starts after point 0 and has more
        // than one point.
        if (!second || (cur.start > 0 && cur.end > cur.start))
            splits.push_back(cur);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (splits.empty())
        return 1;
    // Room is made once for all stretches, so set stays valid through the loop while PutSet raises
    // the count line by line. If a line cannot be stored, those before it stay in the set.
    CLS_LK* set = Room(which, int(splits.size()));
    if (!set)
        return 0;
    for (const Split& s : splits) {
        CLS_LK& line = set[Count(which)];
        line.type = CLS_LK::LINE_INNER;
        if (!line.SetPoints(p + s.start, s.end - s.start + 1)) {
            line.type = CLS_LK::LINE_UNUSED;
            return 0;
        }
        line.closed = s.closed;
        line.direct = s.direct;
        line.rect = s.rect;
        line.pen = p[s.start].atr.GetTypPenAll();
        line.param = 0;
        line.subtype = SubtypeOf(p[s.start].atr);
        PutSet(which, set, Count(which) + 1);
    }
    return 1;
}

int CLS_LineKus::Prepare(tagAPOINT* points, int n) { return PrepareInto(0, points, n, false); }

int CLS_LineKus::Prepare2(tagAPOINT* points, int n) { return PrepareInto(1, points, n, true); }

int CLS_LineKus::AddLine(tagAPOINT* points, int n, CLS_LK::TLine type, CLS_LK::TSLine subtype)
{
    return AddTo(0, points, n, type, subtype, true);
}

int CLS_LineKus::AddLine2(tagAPOINT* points, int n, CLS_LK::TLine type, CLS_LK::TSLine subtype)
{
    return AddTo(1, points, n, type, subtype, false);
}

int CLS_LineKus::GetNumLines() const { return numLines; }
int CLS_LineKus::GetNumLines2() const { return numLines2; }

// Null for an index out of range. The line stays owned by this object, and the pointer holds only
// until the set grows or is freed.
CLS_LK* CLS_LineKus::GetLine(int i) { return (lines && i >= 0 && i < numLines) ? &lines[i] : nullptr; }

CLS_LK* CLS_LineKus::GetLine2(int i) { return (lines2 && i >= 0 && i < numLines2) ? &lines2[i] : nullptr; }

FRECT CLS_LineKus::GetRect() const { return rect; }
FRECT CLS_LineKus::GetRectAll() const { return rectAll; }

// The outline is the last line of kind 0; every other line in use follows in line order, an
// earlier line of kind 0 too, so the total counts exactly the points copied.
int CLS_LineKus::MakeArray(tagAPOINT** points, int* outlineCount, int* total)
{
    if (!points)
        return 0;
    *points = nullptr;
    int sum = 0, outline = -1;
    // With lines outline (4 points), inner (3), outline (5), the last outline leads: the result
    // holds 5 + 4 + 3 = 12 points and outlineCount is 5.
    for (int i = 0; lines && i < numLines; ++i) {
        if (lines[i].type == CLS_LK::LINE_UNUSED)
            continue;
        sum += lines[i].count;
        if (lines[i].type == CLS_LK::LINE_OUTLINE)
            outline = i;
    }
    // The extra element keeps the request above zero, so a piece without points still gets an
    // array and the result 1.
    tagAPOINT* out = SvHeapAllocArray<tagAPOINT>(size_t(sum) + 1);
    if (!out)
        return 0;
    int k = 0;
    auto copy = [&](const CLS_LK& line) {
        if (line.points && line.count > 0)
            std::memcpy(out + k, line.points, size_t(line.count) * sizeof(tagAPOINT));
        k += line.count;
    };
    if (outlineCount)
        *outlineCount = 0;
    if (outline >= 0) {
        copy(lines[outline]);
        if (outlineCount)
            *outlineCount = lines[outline].count;
    }
    for (int i = 0; lines && i < numLines; ++i)
        if (i != outline && lines[i].type != CLS_LK::LINE_UNUSED)
            copy(lines[i]);
    if (total)
        *total = sum;
    *points = out;
    return 1;
}

int CLS_LineKus::FreeArray(tagAPOINT* points)
{
    SvHeapFree(points);
    return 1;
}
