/*
 * Implements three forms of a piece record that own their strings, point arrays and text blocks on
 * the Sv heap: one with whole-number points and separate attributes, two with float points that
 * carry their attributes. Templates and helpers local to the file do the shared work on fields the
 * member functions pass in. Assignments and conversions fill a local record first and hand it over
 * with Take as the last step, so a bad_alloc on the way leaves the target unchanged. Setters
 * follow the same order: new memory first, then the old is freed.
 */
#include "common/IOKUS.h"
#include "common/SvHeap.h"
#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

LRECT TruncRect(const FRECT& r)
{
    return LRECT(r);  // each side toward zero, held to the 32-bit range
}

// The nine texts of a record: names 1..6, die-break texts 1..3.
template <class R> void TextSlots(R& r, char** slots[9])
{
    // Slots 0 to 5 must stay the names and 6 to 8 the die breaks, because SetDieBreaks reaches its
    // three by adding 6. The slots are addresses of the record's own fields, so writing through
    // them changes the record.
    slots[0] = &r.name1;
    slots[1] = &r.name2;
    slots[2] = &r.name3;
    slots[3] = &r.name4;
    slots[4] = &r.name5;
    slots[5] = &r.name6;
    slots[6] = &r.dieBreak1;
    slots[7] = &r.dieBreak2;
    slots[8] = &r.dieBreak3;
}

// The pointers are left dangling, so the caller must reset the record right afterwards, as the
// Free methods do through Init.
template <class R> void FreeTextSlots(R& r)
{
    char** slots[9];
    TextSlots(r, slots);
    for (char** s : slots)
        SvHeapFree(*s);
}

// Copies the nine texts of src into dst (whose slots are null); false when one cannot be made.
template <class D, class S> bool CopyTextSlots(D& dst, const S& src)
{
    char** to[9];
    char** from[9];
    TextSlots(dst, to);
    // The cast only lets the one slot function serve const records too; the source strings are
    // just read.
    TextSlots(const_cast<S&>(src), from);
    for (int i = 0; i < 9; ++i) {
        // Copies made before a failure stay in dst, whose destructor frees them.
        if (*from[i] && !(*to[i] = SvHeapStrDup(*from[i])))
            return false;
    }
    return true;
}

// Null matches only null: a missing text and an empty one count as different.
template <class R> bool TextSlotsEqual(const R& a, const R& b)
{
    char** sa[9];
    char** sb[9];
    TextSlots(const_cast<R&>(a), sa);
    TextSlots(const_cast<R&>(b), sb);
    for (int i = 0; i < 9; ++i) {
        const char* x = *sa[i];
        const char* y = *sb[i];
        if ((x == nullptr) != (y == nullptr) || (x && strcmp(x, y) != 0))
            return false;
    }
    return true;
}

// Replaces the texts of the given slots by copies of the non-null values, all or none.
int SetTexts(char** slots[], const char* const values[], int n)
{
    // All copies are made before the first old text is freed. A failure therefore changes nothing,
    // and a value may point at a text the record holds now. A null value keeps the text of its
    // slot: with {null, "B"} only the second slot changes.
    char* copies[9] = {};
    for (int i = 0; i < n; ++i) {
        if (values[i] && !(copies[i] = SvHeapStrDup(values[i]))) {
            for (int j = 0; j < i; ++j)
                SvHeapFree(copies[j]);
            return 0;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (values[i]) {
            SvHeapFree(*slots[i]);
            *slots[i] = copies[i];
        }
    }
    return 1;
}

template <class R> int SetNames(R& r, const char* n1, const char* n2, const char* n3,
                                const char* n4, const char* n5, const char* n6)
{
    char** slots[9];
    TextSlots(r, slots);
    const char* values[6] = {n1, n2, n3, n4, n5, n6};
    return SetTexts(slots, values, 6);
}

template <class R> int SetDieBreaks(R& r, const char* t1, const char* t2, const char* t3)
{
    char** slots[9];
    TextSlots(r, slots);
    const char* values[3] = {t1, t2, t3};
    // Three values go to slots 6, 7 and 8.
    return SetTexts(slots + 6, values, 3);
}

// A zero-filled copy of n elements with one spare; null src gives null. False on refusal.
template <class T> bool CopyArray(const T* src, uint32_t n, T*& out)
{
    out = nullptr;
    if (!src)
        return true;
    // With the spare element a non-null source of zero elements still gets a block of its own, so
    // the copy stays non-null like its source.
    out = SvHeapAllocArray<T>(size_t(n) + 1);
    if (!out)
        return false;
    if (n)
        memcpy(static_cast<void*>(out), src, size_t(n) * sizeof(T));
    return true;
}

// Text blocks live in heap arrays: each element is constructed in place and its string freed
// before the array goes.
void DestroyTexts(CLS_OtherText* texts, uint32_t slots)
{
    if (!texts)
        return;
    // Each of these slots must hold a constructed element, since its destructor runs here.
    for (uint32_t i = 0; i < slots; ++i)
        texts[i].~CLS_OtherText();
    SvHeapFree(texts);
}

// Pointer and count are taken by reference and reset together, so a second call finds null and
// does nothing.
void FreeTexts(CLS_OtherText*& texts, uint32_t& count)
{
    DestroyTexts(texts, count);
    texts = nullptr;
    count = 0;
}

// Assigns src to a constructed element; false when its text could not be copied.
bool AssignText(CLS_OtherText& dst, const CLS_OtherText& src)
{
    // CopyTexts holds a raw array that no destructor would release, so running out of memory has
    // to come back as a return value and not as an exception.
    try {
        dst = src;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return dst.GetText() != nullptr;
}

// A copy of n texts with one spare element; null src gives null. False on refusal.
bool CopyTexts(const CLS_OtherText* src, uint32_t n, CLS_OtherText*& out)
{
    out = nullptr;
    if (!src)
        return true;
    CLS_OtherText* a = SvHeapAllocArray<CLS_OtherText>(size_t(n) + 1);
    if (!a)
        return false;
    // The spare is constructed too, and all of them before the first assignment, so the failure
    // path below can destroy n + 1 elements wherever it stopped.
    for (uint32_t i = 0; i <= n; ++i)
        new (&a[i]) CLS_OtherText();
    for (uint32_t i = 0; i < n; ++i) {
        if (!AssignText(a[i], src[i])) {
            DestroyTexts(a, n + 1);
            return false;
        }
    }
    out = a;
    return true;
}

// Two null arrays are equal whatever their counts say, while a null array and an empty one are
// not. The order of the texts matters.
bool TextsEqual(const CLS_OtherText* a, uint32_t na, const CLS_OtherText* b, uint32_t nb)
{
    if (!a || !b)
        return a == b;
    if (na != nb)
        return false;
    for (uint32_t i = 0; i < na; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

int AddText(CLS_OtherText*& texts, uint32_t& count, const CLS_OtherText& t)
{
    // One more would wrap the count to 0.
    if (count == UINT32_MAX)
        return 0;
    // The copy is taken before the array can move, so t may itself be an element of texts.
    CLS_OtherText tmp;
    if (!AssignText(tmp, t))
        return 0;
    // The elements may move as plain bytes here without their constructors running, so
    // CLS_OtherText must not hold pointers into itself.
    void* grown = SvHeapRealloc(texts, (size_t(count) + 1) * sizeof(CLS_OtherText));
    if (!grown)
        return 0;
    texts = static_cast<CLS_OtherText*>(grown);
    CLS_OtherText* slot = new (&texts[count]) CLS_OtherText();
    // The copy made above moves into the slot as it is, so nothing can fail past this point.
    memcpy(static_cast<void*>(slot), &tmp, sizeof tmp);
    // The slot now owns the string. Without this fresh construction the destructor of tmp would
    // free it under the slot.
    new (&tmp) CLS_OtherText();
    ++count;
    return 1;
}

// With four texts and i = 1, element 1 is destroyed, 2 and 3 move to 1 and 2, slot 3 is
// constructed empty and the count becomes 3. The array itself does not shrink. An index out of
// range changes nothing and gives 0.
int DelTextAt(CLS_OtherText* texts, uint32_t& count, int i)
{
    if (!texts || i < 0 || uint32_t(i) >= count)
        return 0;
    // The later elements move down as they are; the slot that falls out of the count is
    // left empty (its string went with the deleted element).
    texts[i].~CLS_OtherText();
    memmove(static_cast<void*>(&texts[i]), &texts[i + 1], (count - 1 - uint32_t(i)) * sizeof(CLS_OtherText));
    new (&texts[count - 1]) CLS_OtherText();
    --count;
    return 1;
}

// Removes only the first equal text; later duplicates stay. The result is 0 when none matches.
int DelText(CLS_OtherText* texts, uint32_t& count, const CLS_OtherText& t)
{
    if (!texts)
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (texts[i] == t)
            return DelTextAt(texts, count, int(i));
    return 0;
}

bool SameAtr(const ATR& a, const ATR& b)
{
    return a.flags == b.flags && a.type == b.type && a.pen == b.pen;
}

// One count serves both arrays, so the callers must have found their counts equal before they get
// here.
bool SamePoints(const tagAPOINT* a, const tagAPOINT* b, uint32_t n)
{
    if (!a || !b)
        return a == b;
    for (uint32_t i = 0; i < n; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || !SameAtr(a[i].atr, b[i].atr))
            return false;
    return true;
}

// The points that HasSWNotch looks at: the boundary, or all points when none is recorded.
uint32_t NotchScanCount(uint32_t count, uint32_t boundary)
{
    // With 10 points a boundary of 4 gives 4, while 0 or 12 gives 10, so the scan never runs past
    // the array.
    return boundary == 0 || boundary > count ? count : boundary;
}

bool IsSWNotch(const ATR& a)
{
    return a.IsSNotch() || a.IsWNotch();
}

// The callback supplies the offset from the wanted position to point i. The result is a squared
// distance: offsets of 3 and 4 give 25. No points give 0, the same as an exact hit.
template <class F> float MinDist2Of(uint32_t n, F point)
{
    if (n == 0)
        return 0.0f;
    // Squares are never negative, so -1 can mean that no point has been measured yet.
    double best = -1.0;
    for (uint32_t i = 0; i < n; ++i) {
        double dx, dy;
        point(i, dx, dy);
        double d = dx * dx + dy * dy;
        if (best < 0.0 || d < best)
            best = d;
    }
    return float(best);
}

float MinDist2Apoints(const tagAPOINT* pts, uint32_t n, float x, float y)
{
    if (!pts)
        return 0.0f;
    return MinDist2Of(n, [&](uint32_t i, double& dx, double& dy) {
        dx = double(x) - pts[i].x;
        dy = double(y) - pts[i].y;
    });
}

// Bounds of points in the y-up order (left min x, top max y, right max x, bottom min y).
LRECT BoundsOf(const tagAPOINT* pts, uint32_t n)
{
    if (!pts || n == 0)
        return LRECT();
    // Starting from the first point, not from zero, keeps the box right when all coordinates are
    // negative.
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (uint32_t i = 1; i < n; ++i) {
        minX = std::fmin(minX, pts[i].x);
        maxX = std::fmax(maxX, pts[i].x);
        minY = std::fmin(minY, pts[i].y);
        maxY = std::fmax(maxY, pts[i].y);
    }
    return TruncRect(FRECT(minX, maxY, maxX, minY));
}

// The contour of a CLS_IOKUS that the other two forms take: the second contour unless the
// selector asks for the outline.
struct ChosenContour
{
    // Borrowed from the source record, not owned: valid only while that record keeps its arrays.
    const tagAPOINT* points;
    uint32_t count;
    uint32_t boundary;
    // Tells the NESTKUS conversion that the stored boundary box does not describe these points.
    bool second;
};

// Selector 3 means the outline or nothing: without an outline the result is empty even if a second
// contour exists. With another selector a missing second contour falls back to the outline.
ChosenContour ChooseContour(const CLS_IOKUS& s)
{
    if (s.secondContour && s.GetContourSelector() != 3)
        return {s.secondContour, s.secondCount, s.secondBoundaryCount, true};
    if (s.outline)
        return {s.outline, s.outlineCount, s.outlineBoundaryCount, false};
    return {nullptr, 0, 0, false};
}

// The scalars that IOKUS and NESTKUS take from a CLS_IOKUS.
template <class R> void TakeScalars(R& r, const CLS_IOKUS& s, const ChosenContour& c)
{
    // The bounds are left to the caller, because IOKUS takes the full box and NESTKUS the boundary
    // box. The cut counters and the nest fields have no counterpart here and keep their initial
    // values.
    r.pointCount = c.points ? c.count : 0;
    r.boundaryCount = c.points ? c.boundary : 0;
    r.pieceNumber = s.pieceNumber;
    r.code = s.code;
    r.originKind = 2;
    r.contourSelector = s.GetContourSelector();
    r.filePosition = s.filePosition;
}

// Counts of points are compared here, which lets the callers walk both point arrays with one
// count. The number of texts is not; TextsEqual checks that.
template <class R> bool NestScalarsEqual(const R& a, const R& b)
{
    if (a.pointCount != b.pointCount || a.boundaryCount != b.boundaryCount ||
        a.pieceNumber != b.pieceNumber || a.originalsCut != b.originalsCut ||
        a.flippedCut != b.flippedCut || a.code != b.code || a.nestWord != b.nestWord ||
        a.originKind != b.originKind || a.contourSelector != b.contourSelector ||
        a.filePosition != b.filePosition || a.nestFlag != b.nestFlag || a.bounds != b.bounds)
        return false;
    for (int i = 0; i < 14; ++i)
        if (a.nestValues[i] != b.nestValues[i])
            return false;
    return true;
}

template <class R> bool NestScalarsZero(const R& r)
{
    if (r.pointCount || r.boundaryCount || r.bounds != LRECT() || r.code || r.originKind ||
        r.filePosition || r.nestFlag || r.contourSelector || r.pieceNumber || r.originalsCut ||
        r.flippedCut || r.nestWord)
        return false;
    for (float v : r.nestValues)
        if (v != 0.0f)
            return false;
    return true;
}

// Forgets the strings without freeing them. It is meant for a record just filled by a flat copy,
// whose strings still belong to the source.
template <class R> void ClearTextSlots(R& r)
{
    char** slots[9];
    TextSlots(r, slots);
    for (char** s : slots)
        *s = nullptr;
}

template <class R> bool TextSlotsNull(const R& r)
{
    char** slots[9];
    TextSlots(const_cast<R&>(r), slots);
    for (char** s : slots)
        if (*s)
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------- IOKUS

IOKUS::IOKUS() { Init(); }

IOKUS::IOKUS(const IOKUS& src)
{
    // Assignment ends by freeing what this record holds, so its pointers must be in their initial
    // state first.
    Init();
    *this = src;
}

IOKUS::~IOKUS() { Free(); }

// Overwrites the fields without freeing, so it may run only on a new record or once the owned
// memory has been freed or handed on.
void IOKUS::Init()
{
    static_cast<IOKUS_Data&>(*this) = IOKUS_Data();
}

// Init comes last because DestroyTexts still needs the count; after it a second Free or the
// destructor finds nothing to release.
void IOKUS::Free()
{
    FreeTextSlots(*this);
    SvHeapFree(attributes);
    SvHeapFree(points);
    DestroyTexts(texts, textCount);
    Init();
}

int IOKUS::IsFree() const
{
    return TextSlotsNull(*this) && !attributes && !points && !texts && NestScalarsZero(*this);
}

// Moves ownership without allocating, so it cannot run out of memory. Resetting src keeps its
// destructor from freeing what this record now owns. src must be another record, or its contents
// would be lost.
void IOKUS::Take(IOKUS& src)
{
    Free();
    static_cast<IOKUS_Data&>(*this) = src;
    src.Init();
}

IOKUS& IOKUS::operator=(const IOKUS& src)
{
    if (this == &src)
        return *this;
    IOKUS copy;
    // The flat copy brings the scalars but also the source's pointers. These must be cleared
    // before anything can throw, or the destructor of copy would free memory that belongs to src.
    static_cast<IOKUS_Data&>(copy) = src;
    ClearTextSlots(copy);
    copy.attributes = nullptr;
    copy.points = nullptr;
    copy.texts = nullptr;
    if (!CopyTextSlots(copy, src) || !CopyArray(src.attributes, src.pointCount, copy.attributes) ||
        !CopyArray(src.points, src.pointCount, copy.points) ||
        !CopyTexts(src.texts, src.textCount, copy.texts))
        throw std::bad_alloc();
    Take(copy);
    return *this;
}

// Each float point with its attribute is split into the two parallel arrays. The target's old
// contents go entirely, its nest values included, since Take replaces the whole record.
IOKUS& IOKUS::operator=(const CLS_IOKUS& s)
{
    IOKUS copy;
    ChosenContour c = ChooseContour(s);
    TakeScalars(copy, s, c);
    copy.bounds = TruncRect(s.fullBox);
    if (!CopyTextSlots(copy, s))
        throw std::bad_alloc();
    if (c.points) {
        copy.attributes = SvHeapAllocArray<ATR>(size_t(c.count) + 1);
        copy.points = SvHeapAllocArray<tagLPOINT>(size_t(c.count) + 1);
        // Whichever of the two blocks was obtained is freed by the destructor of copy.
        if (!copy.attributes || !copy.points)
            throw std::bad_alloc();
        for (uint32_t i = 0; i < c.count; ++i) {
            copy.points[i] = tagLPOINT(tagFPOINT(c.points[i].x, c.points[i].y));
            copy.attributes[i] = c.points[i].atr;
        }
    }
    if (!CopyTexts(s.texts, s.textCount, copy.texts))
        throw std::bad_alloc();
    // Set only once the texts exist; a source without a text array gives 0 whatever its count
    // says.
    copy.textCount = copy.texts ? s.textCount : 0;
    Take(copy);
    return *this;
}

bool IOKUS::operator==(const IOKUS& o) const
{
    if (!NestScalarsEqual(*this, o) || !TextSlotsEqual(*this, o))
        return false;
    // Both arrays must be present or absent alike. The loops below may then use this record's
    // pointCount for both sides, since NestScalarsEqual has found the counts equal.
    if ((points == nullptr) != (o.points == nullptr) ||
        (attributes == nullptr) != (o.attributes == nullptr))
        return false;
    for (uint32_t i = 0; points && i < pointCount; ++i)
        if (points[i].x != o.points[i].x || points[i].y != o.points[i].y)
            return false;
    for (uint32_t i = 0; attributes && i < pointCount; ++i)
        if (!SameAtr(attributes[i], o.attributes[i]))
            return false;
    return TextsEqual(texts, textCount, o.texts, o.textCount);
}

int IOKUS::SetName(const char* n1, const char* n2, const char* n3, const char* n4,
                   const char* n5, const char* n6)
{
    return SetNames(*this, n1, n2, n3, n4, n5, n6);
}

int IOKUS::SetDieBreak(const char* t1, const char* t2, const char* t3)
{
    return SetDieBreaks(*this, t1, t2, t3);
}

// A null array or n below 1 counts as success and changes nothing, so points cannot be removed
// this way. A negative boundary keeps the old boundary count. The stored bounds are not measured
// again.
int IOKUS::SetPoints(const tagLPOINT* pts, int n, int boundary)
{
    if (!pts || n < 1)
        return 1;
    tagLPOINT* newPoints = nullptr;
    if (!CopyArray(pts, uint32_t(n), newPoints))
        return 0;
    // The attributes follow the points, so that every point keeps one.
    ATR* newAtrs = SvHeapAllocArray<ATR>(size_t(n) + 1);
    if (!newAtrs) {
        SvHeapFree(newPoints);
        return 0;
    }
    // Going from 5 points to 8 keeps the first five attributes; going from 8 to 5 drops the last
    // three.
    if (attributes)
        memcpy(static_cast<void*>(newAtrs), attributes, size_t(std::min<uint32_t>(pointCount, uint32_t(n))) * sizeof(ATR));
    SvHeapFree(points);
    SvHeapFree(attributes);
    points = newPoints;
    attributes = newAtrs;
    pointCount = uint32_t(n);
    if (boundary >= 0)
        boundaryCount = uint32_t(boundary);
    return 1;
}

// Replaces the whole array: with n = 3 and 5 points, three attributes are copied and the old
// values of the other two are not carried over. pointCount stays as it is, even when n is larger.
int IOKUS::SetAttributes(const ATR* atrs, int n)
{
    if (!atrs || n < 0)
        return 1;
    // Never shorter than the points, whatever n says.
    uint32_t slots = std::max<uint32_t>(uint32_t(n), pointCount);
    ATR* newAtrs = SvHeapAllocArray<ATR>(size_t(slots) + 1);
    if (!newAtrs)
        return 0;
    if (n)
        memcpy(static_cast<void*>(newAtrs), atrs, size_t(n) * sizeof(ATR));
    SvHeapFree(attributes);
    attributes = newAtrs;
    return 1;
}

int IOKUS::AddOtherText(const CLS_OtherText& t) { return AddText(texts, textCount, t); }
int IOKUS::DelOtherText(const CLS_OtherText& t) { return DelText(texts, textCount, t); }
int IOKUS::DelOtherText(int i) { return DelTextAt(texts, textCount, i); }

int IOKUS::FreeOtherText()
{
    FreeTexts(texts, textCount);
    return 1;
}

int IOKUS::HasSWNotch() const
{
    if (!attributes)
        return 0;
    uint32_t n = NotchScanCount(pointCount, boundaryCount);
    for (uint32_t i = 0; i < n; ++i)
        if (IsSWNotch(attributes[i]))
            return 1;
    return 0;
}

// Looks at all points, also those beyond the boundary, where HasSWNotch stops.
int IOKUS::HasDrill() const
{
    for (uint32_t i = 0; attributes && i < pointCount; ++i)
        if (attributes[i].IsDrill())
            return 1;
    return 0;
}

float IOKUS::MinDist2(tagLPOINT p) const
{
    if (!points)
        return 0.0f;
    // The offsets are formed in double, so far-apart 32-bit coordinates cannot overflow:
    // 2000000000 and -2000000000 give 4000000000.
    return MinDist2Of(pointCount, [&](uint32_t i, double& dx, double& dy) {
        dx = double(p.x) - points[i].x;
        dy = double(p.y) - points[i].y;
    });
}

// -------------------------------------------------------------------------------- NESTKUS

NESTKUS::NESTKUS() { Init(); }

NESTKUS::NESTKUS(const NESTKUS& src)
{
    Init();
    *this = src;
}

NESTKUS::~NESTKUS() { Free(); }

void NESTKUS::Init()
{
    static_cast<NESTKUS_Data&>(*this) = NESTKUS_Data();
}

void NESTKUS::Free()
{
    FreeTextSlots(*this);
    SvHeapFree(points);
    DestroyTexts(texts, textCount);
    Init();
}

int NESTKUS::IsFree() const
{
    return TextSlotsNull(*this) && !points && !texts && NestScalarsZero(*this);
}

// Same handover as IOKUS::Take: free, copy the fields flat, then reset the source so that one
// owner remains.
void NESTKUS::Take(NESTKUS& src)
{
    Free();
    static_cast<NESTKUS_Data&>(*this) = src;
    src.Init();
}

NESTKUS& NESTKUS::operator=(const NESTKUS& src)
{
    if (this == &src)
        return *this;
    NESTKUS copy;
    // As in IOKUS, the borrowed pointers are cleared before the first allocation that may fail.
    static_cast<NESTKUS_Data&>(copy) = src;
    ClearTextSlots(copy);
    copy.points = nullptr;
    copy.texts = nullptr;
    if (!CopyTextSlots(copy, src) || !CopyArray(src.points, src.pointCount, copy.points) ||
        !CopyTexts(src.texts, src.textCount, copy.texts))
        throw std::bad_alloc();
    Take(copy);
    return *this;
}

// Points keep their float coordinates and attributes; only the bounds are cut to whole numbers.
// Without a chosen contour the point array stays null with count 0.
NESTKUS& NESTKUS::operator=(const CLS_IOKUS& s)
{
    NESTKUS copy;
    ChosenContour c = ChooseContour(s);
    TakeScalars(copy, s, c);
    copy.bounds = TruncRect(s.boundaryBox);
    if (c.second) {
        // The boundary box belongs to the outline: measure the second contour's boundary,
        // or the whole contour when it records no boundary.
        uint32_t n = c.boundary && c.boundary <= c.count ? c.boundary : c.count;
        // With 10 points and a boundary of 4 the first four are measured; a boundary of 0 or 12
        // takes all ten.
        copy.bounds = BoundsOf(c.points, n);
    }
    if (!CopyTextSlots(copy, s) || !CopyArray(c.points, c.count, copy.points) ||
        !CopyTexts(s.texts, s.textCount, copy.texts))
        throw std::bad_alloc();
    copy.textCount = copy.texts ? s.textCount : 0;
    Take(copy);
    return *this;
}

bool NESTKUS::operator==(const NESTKUS& o) const
{
    return NestScalarsEqual(*this, o) && TextSlotsEqual(*this, o) &&
           SamePoints(points, o.points, pointCount) &&
           TextsEqual(texts, textCount, o.texts, o.textCount);
}

int NESTKUS::SetName(const char* n1, const char* n2, const char* n3, const char* n4,
                     const char* n5, const char* n6)
{
    return SetNames(*this, n1, n2, n3, n4, n5, n6);
}

int NESTKUS::SetDieBreak(const char* t1, const char* t2, const char* t3)
{
    return SetDieBreaks(*this, t1, t2, t3);
}

namespace {
// The new array is complete before the old one is freed, so a refusal keeps the old points and pts
// may be the current array. Null or n below 1 is accepted without a change, and a negative
// boundary keeps the recorded one.
template <class T> int ReplacePoints(T*& array, uint32_t& count, uint32_t& boundaryCount,
                                     const T* pts, int n, int boundary)
{
    if (!pts || n < 1)
        return 1;
    T* fresh = nullptr;
    if (!CopyArray(pts, uint32_t(n), fresh))
        return 0;
    SvHeapFree(array);
    array = fresh;
    count = uint32_t(n);
    if (boundary >= 0)
        boundaryCount = uint32_t(boundary);
    return 1;
}

int ApointsHaveSWNotch(const tagAPOINT* pts, uint32_t count, uint32_t boundary)
{
    if (!pts)
        return 0;
    uint32_t n = NotchScanCount(count, boundary);
    for (uint32_t i = 0; i < n; ++i)
        if (IsSWNotch(pts[i].atr))
            return 1;
    return 0;
}

int ApointsHaveDrill(const tagAPOINT* pts, uint32_t count)
{
    for (uint32_t i = 0; pts && i < count; ++i)
        if (pts[i].atr.IsDrill())
            return 1;
    return 0;
}
} // namespace

int NESTKUS::SetPoints(const tagAPOINT* pts, int n, int boundary)
{
    return ReplacePoints(points, pointCount, boundaryCount, pts, n, boundary);
}

// Accepted without effect: here attributes are part of the points and arrive through SetPoints.
int NESTKUS::SetAttributes(const ATR*, int) { return 1; }
int NESTKUS::AddOtherText(const CLS_OtherText& t) { return AddText(texts, textCount, t); }
int NESTKUS::DelOtherText(const CLS_OtherText& t) { return DelText(texts, textCount, t); }
int NESTKUS::DelOtherText(int i) { return DelTextAt(texts, textCount, i); }

int NESTKUS::FreeOtherText()
{
    FreeTexts(texts, textCount);
    return 1;
}

int NESTKUS::HasSWNotch() const { return ApointsHaveSWNotch(points, pointCount, boundaryCount); }
int NESTKUS::HasDrill() const { return ApointsHaveDrill(points, pointCount); }

// The position is cut to float precision first, so whole numbers above 16777216 may be rounded:
// 16777217 becomes 16777216.
float NESTKUS::MinDist2(tagLPOINT p) const
{
    return MinDist2Apoints(points, pointCount, float(p.x), float(p.y));
}

// ------------------------------------------------------------------------------ CLS_IOKUS

CLS_IOKUS::CLS_IOKUS() { Init(); }

CLS_IOKUS::CLS_IOKUS(const CLS_IOKUS& src)
{
    Init();
    *this = src;
}

CLS_IOKUS::~CLS_IOKUS() { Free(); }

void CLS_IOKUS::Init()
{
    static_cast<CLS_IOKUS_Data&>(*this) = CLS_IOKUS_Data();
}

void CLS_IOKUS::Free()
{
    FreeTextSlots(*this);
    SvHeapFree(outline);
    SvHeapFree(secondContour);
    DestroyTexts(texts, textCount);
    // Init clears the flag word, so the bits that outlive the contents are saved first. All bits
    // but the winding one survive.
    uint32_t keep = flags & ~uint32_t(FLAG_WINDING);
    Init();
    flags = keep;
}

// The flag word counts as well, so a record with other bits than the winding one set is not free
// even right after Free.
int CLS_IOKUS::IsFree() const
{
    return TextSlotsNull(*this) && !outline && !secondContour && !texts && !outlineCount &&
           !outlineBoundaryCount && !secondCount && !secondBoundaryCount &&
           boundaryBox == FRECT() && fullBox == FRECT() && !code && !filePosition &&
           !pieceNumber && markValue == 0.0f && !flags;
}

// The flag word comes from src as well, replacing the bits that Free has just kept.
void CLS_IOKUS::Take(CLS_IOKUS& src)
{
    Free();
    static_cast<CLS_IOKUS_Data&>(*this) = src;
    src.Init();
}

CLS_IOKUS& CLS_IOKUS::operator=(const CLS_IOKUS& src)
{
    if (this == &src)
        return *this;
    CLS_IOKUS copy;
    // Flags and mark value come from the source with this flat copy; the pointers are dropped
    // again below before anything can throw.
    static_cast<CLS_IOKUS_Data&>(copy) = src;
    ClearTextSlots(copy);
    copy.outline = nullptr;
    copy.secondContour = nullptr;
    copy.texts = nullptr;
    if (!CopyTextSlots(copy, src) || !CopyArray(src.outline, src.outlineCount, copy.outline) ||
        !CopyArray(src.secondContour, src.secondCount, copy.secondContour) ||
        !CopyTexts(src.texts, src.textCount, copy.texts))
        throw std::bad_alloc();
    Take(copy);
    return *this;
}

// The points become the outline, and any second contour and mark value of this record are dropped.
// Because Take overwrites the flag word, bits that should survive have to be put into the copy
// beforehand.
CLS_IOKUS& CLS_IOKUS::operator=(const IOKUS& s)
{
    CLS_IOKUS copy;
    // The flag word keeps what Free leaves of this record's bits.
    copy.flags = flags & ~uint32_t(FLAG_WINDING);
    copy.SetContourSelector(s.contourSelector);
    copy.outlineCount = s.pointCount;
    copy.outlineBoundaryCount = s.boundaryCount;
    copy.pieceNumber = s.pieceNumber;
    copy.code = s.code;
    copy.filePosition = s.filePosition;
    // IOKUS has a single box, so both boxes receive it.
    copy.boundaryBox = FRECT(s.bounds);
    copy.fullBox = FRECT(s.bounds);
    if (!CopyTextSlots(copy, s))
        throw std::bad_alloc();
    if (s.points) {
        copy.outline = SvHeapAllocArray<tagAPOINT>(size_t(s.pointCount) + 1);
        if (!copy.outline)
            throw std::bad_alloc();
        for (uint32_t i = 0; i < s.pointCount; ++i) {
            copy.outline[i].x = float(s.points[i].x);
            copy.outline[i].y = float(s.points[i].y);
            // Without an attribute array the points keep the attributes they were allocated with.
            if (s.attributes)
                copy.outline[i].atr = s.attributes[i];
        }
    }
    if (!CopyTexts(s.texts, s.textCount, copy.texts))
        throw std::bad_alloc();
    copy.textCount = copy.texts ? s.textCount : 0;
    Take(copy);
    return *this;
}

// Flags take part, so two records with the same contours but different flag bits are unequal. The
// counts come first because SamePoints relies on them being equal.
bool CLS_IOKUS::operator==(const CLS_IOKUS& o) const
{
    return outlineCount == o.outlineCount && outlineBoundaryCount == o.outlineBoundaryCount &&
           secondCount == o.secondCount && secondBoundaryCount == o.secondBoundaryCount &&
           pieceNumber == o.pieceNumber && code == o.code && markValue == o.markValue &&
           filePosition == o.filePosition && flags == o.flags && TextSlotsEqual(*this, o) &&
           boundaryBox == o.boundaryBox && fullBox == o.fullBox &&
           SamePoints(outline, o.outline, outlineCount) &&
           SamePoints(secondContour, o.secondContour, secondCount) &&
           TextsEqual(texts, textCount, o.texts, o.textCount);
}

int CLS_IOKUS::SetName(const char* n1, const char* n2, const char* n3, const char* n4,
                       const char* n5, const char* n6)
{
    return SetNames(*this, n1, n2, n3, n4, n5, n6);
}

int CLS_IOKUS::SetDieBreak(const char* t1, const char* t2, const char* t3)
{
    return SetDieBreaks(*this, t1, t2, t3);
}

int CLS_IOKUS::SetPoints(const tagAPOINT* pts, int n, int boundary)
{
    return ReplacePoints(outline, outlineCount, outlineBoundaryCount, pts, n, boundary);
}

// Outline and boxes are untouched; unless the selector is 3, later conversions take this contour
// in place of the outline.
int CLS_IOKUS::SetPoints2(const tagAPOINT* pts, int n, int boundary)
{
    return ReplacePoints(secondContour, secondCount, secondBoundaryCount, pts, n, boundary);
}

// The counts go with the pointer, and conversions fall back to the outline afterwards.
int CLS_IOKUS::FreePoints2()
{
    SvHeapFree(secondContour);
    secondContour = nullptr;
    secondCount = 0;
    secondBoundaryCount = 0;
    return 1;
}

int CLS_IOKUS::AddOtherText(const CLS_OtherText& t) { return AddText(texts, textCount, t); }
int CLS_IOKUS::DelOtherText(const CLS_OtherText& t) { return DelText(texts, textCount, t); }
int CLS_IOKUS::DelOtherText(int i) { return DelTextAt(texts, textCount, i); }

int CLS_IOKUS::FreeOtherText()
{
    FreeTexts(texts, textCount);
    return 1;
}

// Only the outline is searched; notches in the second contour are not reported. The same holds for
// HasDrill and the distances below.
int CLS_IOKUS::HasSWNotch() const
{
    return ApointsHaveSWNotch(outline, outlineCount, outlineBoundaryCount);
}

int CLS_IOKUS::HasDrill() const { return ApointsHaveDrill(outline, outlineCount); }

float CLS_IOKUS::MinDist2(tagLPOINT p) const
{
    return MinDist2Apoints(outline, outlineCount, float(p.x), float(p.y));
}

float CLS_IOKUS::MinDist2(tagFPOINT p) const
{
    return MinDist2Apoints(outline, outlineCount, p.x, p.y);
}
