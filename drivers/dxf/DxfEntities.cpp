// Entity readers and the few curve helpers the piece extraction uses.
#include "drivers/dxf/DxfEntities.h"

#include "drivers/dxf/DxfReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

// The names and texts of the entities and tables.
char* DxfDupText(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    char* p = new char[n];
    std::memcpy(p, s, n);
    return p;
}

namespace {

// The copy is made before the old text goes, so a throwing allocation leaves `field` valid, and
// `s` may even point into it.
void Replace(char*& field, const char* s)
{
    char* p = DxfDupText(s);
    delete[] field;
    field = p;
}

// Reads the next pair: -1 at the end of the file, 0 at the next entity (code 0), 1 otherwise.
int Next(DXFReader& r)
{
    r.ReadPair();
    if (r.code == -1)
        return -1;
    return r.code == 0 ? 0 : 1;
}

// Turns the state from Next into a reader's result: stopping at a following entity is success (1),
// running out of file is 0.
int Done(int state) { return state == 0 ? 1 : 0; }

}  // namespace

// On success the reader still holds the code 0 pair that ended the loop, so the caller can look at
// the next entity without reading again. This is how TEntPolyline::Read walks from vertex to
// vertex.
template <class Take>
int TEntity::ReadGroups(DXFReader& r, int elevationCode, Take take)
{
    int s;
    while ((s = Next(r)) == 1) {
        // Coordinates are most pairs: the shared groups are only looked for where they can be.
        const int c = r.code;
        // The test for 210 and above is just a quick filter: ReadPlane turns down codes it does
        // not know, and those still reach `take`. With kNoPlane the plane groups go to `take` as
        // well.
        if (((c == 8 || c == 62) && ReadLayerColor(r)) ||
            (elevationCode != kNoPlane && (c >= 210 || c == elevationCode) && ReadPlane(r, elevationCode)))
            continue;
        // A `take` that returns nothing cannot stop the loop; one that returns bool ends it with 0
        // on false, before the rest of the entity is read.
        if constexpr (std::is_same_v<decltype(take()), bool>) {
            if (!take())
                return 0;
        } else {
            take();
        }
    }
    return Done(s);
}

namespace {

// A count announced by the file, checked before anything is allocated for it.
template <class T>
T* AllocCount(DXFReader& r, int32_t& declared)
{
    // A count of zero or less is no error: the caller gets null, and must test the pointer before
    // it stores values.
    if (declared < 1)
        return nullptr;
    if (declared > DXF_MAX_SPLINE_COUNT) {
        r.ReportError();
        declared = 0;
        return nullptr;
    }
    // The parentheses zero the elements, so values the file announces but never delivers read as
    // 0.
    return new T[size_t(declared)]();
}

}  // namespace

TEntity::~TEntity() {}

int TEntity::GetType() const { return 0; }

bool TEntity::ReadLayerColor(DXFReader& r)
{
    if (r.code == 8) {
        const int i = r.GetLayerIndex(r.value, color);
        // An index that does not fit the entity's field names no layer rather than another one.
        layer = i <= INT16_MAX ? int16_t(i) : int16_t(-1);
        return true;
    }
    if (r.code == 62) {
        color = r.integer;
        return true;
    }
    return false;
}

namespace {

// Groups 210 to 239 count as integers in the reader's table of kinds: their real value is taken
// from the text of the line. A value that is not a finite number gives 0.
double RealOfValue(const DXFReader& r)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped here.
    // Text after the number is ignored: " +1.0 " gives 1.
    const char* b = r.value;
    while (*b == ' ' || *b == '\t')
        ++b;
    if (*b == '+')
        ++b;
    double d = 0;
    const char* end = b + std::strlen(b);
    if (std::from_chars(b, end, d).ec != std::errc() || !std::isfinite(d))
        return 0;
    return d;
}

}  // namespace

bool TEntity::ReadPlane(DXFReader& r, int elevationCode)
{
    switch (r.code) {
    case 210: extrusion.x = RealOfValue(r); return true;
    case 220: extrusion.y = RealOfValue(r); return true;
    case 230: extrusion.z = RealOfValue(r); return true;
    default:
        // The elevation code differs per entity (30 or 38 among the callers), so it cannot be a
        // case label.
        if (r.code == elevationCode) {
            elevation = r.real;
            return true;
        }
        return false;
    }
}

int TEntPoint::GetType() const { return DXFW_POINT; }

int TEntPoint::Read(DXFReader& r)
{
    return ReadGroups(r, kNoPlane, [&] {
        if (r.code == 10)
            base.x = r.real;
        else if (r.code == 20)
            base.y = r.real;
    });
}

int TEntLine::GetType() const { return DXFW_LINE; }

int TEntLine::Read(DXFReader& r)
{
    return ReadGroups(r, kNoPlane, [&] {
        switch (r.code) {
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 11: end.x = r.real; break;
        case 21: end.y = r.real; break;
        default: break;
        }
    });
}

int TEntCircle::GetType() const { return DXFW_CIRCLE; }

int TEntCircle::Read(DXFReader& r)
{
    // Group 30, the z of the centre, is taken as the elevation; `base` keeps just x and y.
    return ReadGroups(r, 30, [&] {
        switch (r.code) {
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 40: radius = r.real; break;
        default: break;
        }
    });
}

DXFPOINT& TEntCircle::GetPoint(double angle, DXFPOINT& out) const
{
    // Degrees to radians: an angle of 90 gives the point straight above the centre, at base.y +
    // radius.
    const double a = angle * 0.01745329251994;
    out.x = base.x + std::cos(a) * radius;
    out.y = base.y + std::sin(a) * radius;
    return out;
}

int TEntCircle::GetSegments(double scale, float step) const
{
    // A step that is zero, negative, NaN or 100000 and more is replaced by the default length.
    const double s = (step > 0 && step < 100000) ? double(step) : 39.369998931884766;
    // Circumference in scaled units divided by the wanted segment length: radius 100, scale 1 and
    // step 10 give 62.8, hence 62 segments.
    const double n = 6.2831854 * radius * scale / s;
    // Written as a negation so that NaN also ends here, as does a negative radius; no circle gets
    // fewer than 6 segments.
    if (!(n >= 6))
        return 6;
    // The limit is tested before the cast, because converting a double too large for int is
    // undefined.
    if (n >= DXF_MAX_CURVE_SEGMENTS)
        return DXF_MAX_CURVE_SEGMENTS;
    return int(n);
}

float TEntCircle::GetAngleStep(double& stepDeg, double scale, float step) const
{
    const int n = GetSegments(scale, step);
    // One full turn in degrees shared among the segments: 62 segments give about 5.806. The caller
    // gets the double through `stepDeg` and the same value rounded to float as the result.
    stepDeg = 6.2831854 / n * 57.29577951308;
    return float(stepDeg);
}

int TEntArc::GetType() const { return DXFW_ARC; }

int TEntArc::Read(DXFReader& r)
{
    // The angles are kept as the file gives them, in degrees and without ordering, so `endAngle`
    // may be smaller than `startAngle` for an arc that crosses 0.
    return ReadGroups(r, 30, [&] {
        switch (r.code) {
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 40: radius = r.real; break;
        case 50: startAngle = r.real; break;
        case 51: endAngle = r.real; break;
        default: break;
        }
    });
}

int TEntEllipse::GetType() const { return DXFW_ELLIPSE; }

int TEntEllipse::Read(DXFReader& r)
{
    // The axis is the end of the major axis relative to the centre, and the ratio is minor to
    // major length. The start and end parameters are radians, unlike the degrees of an arc.
    return ReadGroups(r, 30, [&] {
        switch (r.code) {
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 11: axis.x = r.real; break;
        case 21: axis.y = r.real; break;
        case 31: axisZ = r.real; break;
        case 40: ratio = r.real; break;
        case 41: startParam = r.real; break;
        case 42: endParam = r.real; break;
        default: break;
        }
    });
}

TEntText::~TEntText() { delete[] text; }

int TEntText::GetType() const { return DXFW_TEXT; }

// The flags must match the real class of the object, since the static_casts below are valid just
// for that: `withTag` for TEntAttrib and what derives from it, `withPrompt` for TEntAttDef. A
// group whose flag is off is passed over.
int TEntText::ReadText(DXFReader& r, bool withRotation, bool withTag, bool withPrompt)
{
    return ReadGroups(r, kNoPlane, [&] {
        switch (r.code) {
        case 1: Replace(text, r.value); break;
        case 2:
            if (withTag)
                Replace(static_cast<TEntAttrib*>(this)->tag, r.value);
            break;
        case 3:
            if (withPrompt)
                Replace(static_cast<TEntAttDef*>(this)->prompt, r.value);
            break;
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 40: height = r.real; break;
        case 50:
            // Whole degrees, halves rounded up.
            if (withRotation)
                rotation = std::trunc(r.real + 0.5);
            break;
        default: break;
        }
    });
}

int TEntText::Read(DXFReader& r) { return ReadText(r, true, false, false); }

TEntAttrib::~TEntAttrib() { delete[] tag; }

int TEntAttrib::GetType() const { return DXFW_ATTRIB; }

// Rotation is not taken for attributes, so it keeps the 0 of the constructor; attribute
// definitions do the same.
int TEntAttrib::Read(DXFReader& r) { return ReadText(r, false, true, false); }

TEntAttDef::~TEntAttDef() { delete[] prompt; }

int TEntAttDef::GetType() const { return DXFW_ATTDEF; }

int TEntAttDef::Read(DXFReader& r) { return ReadText(r, false, true, true); }

int TEntVertex::GetType() const { return DXFW_VERTEX; }

int TEntVertex::Read(DXFReader& r)
{
    // The polyline reader reuses one vertex object. Layer, colour and position may carry over, but
    // a bulge must not, or a straight segment after an arc would become curved.
    bulge = 0;
    return ReadGroups(r, kNoPlane, [&] {
        switch (r.code) {
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 42: bulge = r.real; break;
        default: break;
        }
    });
}

int TEntPolyline::GetType() const { return DXFW_POLYLINE; }

int TEntPolyline::Read(DXFReader& r)
{
    // The polyline's own groups end at the first code 0 pair; the vertices follow as separate
    // entities.
    const int header = ReadGroups(r, 30, [&] {
        switch (r.code) {
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 70: flags = r.integer; break;
        default: break;
        }
    });
    if (!header)
        return 0;
    // One working vertex: a vertex without its own layer, colour or position keeps those of the
    // vertex before it.
    TEntVertex v;
    auto trim = [&] {
        points.Trim();
        bulges.Trim();
        looks.Trim();
    };
    for (;;) {
        // `word` names the entity whose code 0 pair the reader now holds. On SEQEND the reader
        // stays on that pair, and any groups of SEQEND are left to the caller.
        if (r.word == DXFW_SEQEND) {
            trim();
            return 1;
        }
        // Any other entity inside the sequence means the closing SEQEND is missing; the vertices
        // read so far are kept, but the result is 0.
        if (r.word != DXFW_VERTEX) {
            r.ReportError();
            trim();
            return 0;
        }
        const int ok = v.Read(r);
        // The vertex is stored before `ok` is looked at, so one cut short by the end of the file
        // still counts.
        if (!AddVertex(v))
            throw std::bad_alloc();
        if (!ok) {
            trim();
            return 0;
        }
    }
}

// Keeps the three arrays in step: `bulges` never runs past `points`, and a look's `first` is the
// index of an existing vertex. The point goes in last, so the vertex count grows after the side
// arrays have what they need.
int TEntPolyline::AddVertex(const TEntVertex& v)
{
    const uint32_t i = points.count;
    // Zeros fill the gap so that a bulge's index equals its vertex's index. If vertices 0 to 3 are
    // straight and vertex 4 has 0.5, four zeros are added and 0.5 lands at index 4.
    if (v.bulge != 0)
        while (bulges.count < i)
            if (!bulges.Add(0.0))
                return 0;
    // A run starts at the first vertex and wherever layer or colour changes, so a thousand
    // vertices of one look need one entry.
    const bool newLook = !looks.count || looks.data[looks.count - 1].layer != v.layer ||
                         looks.data[looks.count - 1].color != v.color;
    if ((v.bulge != 0 && !bulges.Add(v.bulge)) || (newLook && !looks.Add(Look{i, v.layer, v.color})))
        return 0;
    return points.Add(v.base);
}

// Rebuilds the vertex from the three arrays and returns a copy; changing it does not change the
// polyline. The index is not checked.
TEntVertex TEntPolyline::operator[](uint32_t i) const
{
    TEntVertex v;
    v.base = points.data[i];
    v.bulge = GetBulge(i);
    // The last run that starts at or before i.
    uint32_t lo = 0, hi = looks.count;
    // Halves the range while looks[lo].first <= i holds; it is true at the start because the first
    // run begins at 0. With runs starting at 0, 5 and 9 and i = 7, lo moves to 1, then hi to 2,
    // and run 1 is the answer.
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (looks.data[mid].first <= i)
            lo = mid;
        else
            hi = mid;
    }
    if (looks.count) {
        v.layer = looks.data[lo].layer;
        v.color = looks.data[lo].color;
    }
    return v;
}

DXFPOINT TEntPolyline::GetBulgeCenter(const DXFPOINT& p1, const DXFPOINT& p2, double bulge)
{
    if (bulge == 0)
        return DXFPOINT(0, 0);
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double l = std::hypot(dx, dy);
    if (!(l > 0))
        return p1;  // no chord, no arc: the two points are its centre
    // A bulge is the tangent of a quarter of the arc's angle, so `a` is the full angle swept.
    const double a = 4 * std::atan(std::fabs(bulge));
    const double g = 1.57079635 - a / 2;
    // Distance from the middle of the chord to the centre, measured along the normal below. It
    // turns negative for arcs over a half circle (bulge above 1), which puts the centre on the
    // other side without a special case.
    const double h = std::tan(g) * l / 2;
    double nx, ny;
    // The normal points left of p1 to p2 for a positive bulge and right for a negative one. From
    // (0, 0) to (2, 0) a bulge of 1 gives h = 0 and centre (1, 0); a bulge of 0.41421, a quarter
    // circle, gives h = 1 and centre (1, 1).
    if (bulge > 0) {
        nx = -dy / l;
        ny = dx / l;
    } else {
        nx = dy / l;
        ny = -dx / l;
    }
    return DXFPOINT((p1.x + p2.x) / 2 + h * nx, (p1.y + p2.y) / 2 + h * ny);
}

int TEntLWPolyline::GetType() const { return DXFW_LWPOLYLINE; }

int TEntLWPolyline::Read(DXFReader& r)
{
    // x and y arrive in separate pairs, so the half-read point has to outlive one call of the
    // lambda.
    bool waiting = false;
    double x = 0;
    const int rc = ReadGroups(r, 38, [&]() -> bool {
        switch (r.code) {
        case 70: flags = r.integer; break;
        case 90:
            // The count must come before the points: `announced` starts at 0, and a first x
            // without it is reported as an error.
            announced = r.integer;
            // The points are taken in one block; a count beyond any real outline (a damaged
            // file) is left to the growth as the points come.
            if (count == 0 && announced > 0 && announced <= DXF_MAX_SPLINE_COUNT)
                Reserve(uint32_t(announced));
            break;
        case 10:
            // Every point needs its y before the next x, and no more points than announced.
            if (waiting || announced < 0 || count >= uint32_t(announced)) {
                r.ReportError();
                return false;
            }
            x = r.real;
            waiting = true;
            break;
        case 20:
            if (!waiting) {
                r.ReportError();
                return false;
            }
            if (!Add(DXFPOINT(x, r.real)))
                throw std::bad_alloc();
            waiting = false;
            break;
        case 42:
            // The bulge of the segment that starts at the point just read.
            if (count > 0 && r.real != 0) {
                // Fills up to the point before the current one. With four points read and no
                // bulges yet, three zeros are added and the new value takes index 3.
                while (bulges.count + 1 < count)
                    if (!bulges.Add(0.0))
                        throw std::bad_alloc();
                if (bulges.count + 1 == count) {
                    if (!bulges.Add(r.real))
                        throw std::bad_alloc();
                } else {
                    // The current point already has a bulge, so a second nonzero group 42 replaces
                    // it.
                    bulges.data[count - 1] = r.real;
                }
            }
            break;
        default: break;
        }
        return true;
    });
    // Runs after a failed read too, so the points kept from a broken outline hold no spare room.
    Trim();
    bulges.Trim();
    return rc;
}

TEntSpline::TEntSpline()
    : flags(0), degree(0), knotCount(0), controlCount(0), fitCount(0), knotTolerance(1e-7),
      controlTolerance(1e-7), fitTolerance(1e-10), knotsRead(0), knots(nullptr), controlRead(0),
      control(nullptr), fitRead(0), fit(nullptr), weightsRead(0), weights(nullptr)
{
}

TEntSpline::~TEntSpline()
{
    delete[] knots;
    delete[] control;
    delete[] fit;
    delete[] weights;
}

int TEntSpline::GetType() const { return DXFW_SPLINE; }

int TEntSpline::Read(DXFReader& r)
{
    return ReadGroups(r, kNoPlane, [&] {
        switch (r.code) {
        case 70: flags = r.integer; break;
        case 71: degree = r.integer; break;
        case 42: knotTolerance = r.real; break;
        case 43: controlTolerance = r.real; break;
        case 44: fitTolerance = r.real; break;
        case 12: startTangent.x = r.real; break;
        case 22: startTangent.y = r.real; break;
        case 13: endTangent.x = r.real; break;
        case 23: endTangent.y = r.real; break;
        case 210: normal.x = r.real; break;
        case 220: normal.y = r.real; break;
        case 72:
            // The old array is freed and its pointer cleared before allocating, so a repeated
            // count does not leak and a throwing `new` leaves nothing for the destructor to free
            // twice. Values that come before their count find a null pointer and are dropped.
            delete[] knots;
            knots = nullptr;
            knotsRead = 0;
            knotCount = r.integer;
            knots = AllocCount<double>(r, knotCount);
            break;
        case 73:
            delete[] control;
            control = nullptr;
            // The weights are sized by the control count, so a new count makes them invalid as
            // well.
            delete[] weights;
            weights = nullptr;
            controlRead = weightsRead = 0;
            controlCount = r.integer;
            control = AllocCount<DXFPOINT>(r, controlCount);
            break;
        case 74:
            delete[] fit;
            fit = nullptr;
            fitRead = 0;
            fitCount = r.integer;
            fit = AllocCount<DXFPOINT>(r, fitCount);
            break;
        case 40:
            // Knots beyond the announced count are ignored; the fill position never passes the end
            // of the array.
            if (knots && knotsRead < knotCount)
                knots[knotsRead++] = r.real;
            break;
        case 41:
            if (control && weightsRead < controlCount) {
                // Allocated at the first weight, so ordinary splines carry none. Starting at 1.0
                // gives control points without a group 41 the neutral weight.
                if (!weights) {
                    weights = new double[size_t(controlCount)];
                    for (int32_t i = 0; i < controlCount; ++i)
                        weights[i] = 1.0;
                }
                weights[weightsRead++] = r.real;
            }
            break;
        case 10:
            // x goes to the current slot and y below closes it by advancing the index, so group 10
            // has to come before its 20. The fit points work the same way with 11 and 21.
            if (control && controlRead < controlCount)
                control[controlRead].x = r.real;
            break;
        case 20:
            if (control && controlRead < controlCount)
                control[controlRead++].y = r.real;
            break;
        case 11:
            if (fit && fitRead < fitCount)
                fit[fitRead].x = r.real;
            break;
        case 21:
            if (fit && fitRead < fitCount)
                fit[fitRead++].y = r.real;
            break;
        default: break;
        }
    });
}

int TEntSpline::GetNumPoints() const
{
    if (!knots || !control || knotCount < 1)
        return 0;
    // One sample per 0.1 of the parameter from 0 to the last knot, plus one for the start: a last
    // knot of 5 gives 51.
    const double n = knots[knotCount - 1] / 0.1 + 1;
    // Catches NaN and a sufficiently negative last knot before the cast to int.
    if (!(n > 0))
        return 0;
    if (n >= DXF_MAX_CURVE_SEGMENTS)
        return DXF_MAX_CURVE_SEGMENTS;
    return int(n);
}

// Evaluates the B-spline basis functions at `t` by the Cox-de Boor recurrence. Row k of `table`
// holds those of degree k and is knotCount - 1 wide, so the caller must supply (degree + 1) *
// (knotCount - 1) doubles. Row k has one valid entry fewer than the row before; the cells after
// them are not written.
void TEntSpline::GetBasis(double* table, double t) const
{
    if (!table || !knots || knotCount < 2)
        return;
    const int32_t m = knotCount;
    const int32_t w = m - 1;
    // Degree 0 marks the knot span that contains `t`. The half-open test gives a value on an inner
    // knot to one span, and spans between equal knots stay 0.
    for (int32_t i = 0; i <= m - 2; ++i)
        table[i] = (knots[i] <= t && t < knots[i + 1]) ? 1.0 : 0.0;
    const double ts = double(float(t));
    // Rows past m - 2 would have no entries; a damaged degree cannot make the loop run longer.
    const int32_t rows = degree < m - 2 ? degree : m - 2;
    // Each row needs just the one before it. For knots 0, 0, 1, 1, degree 1 and t = 0.25, row 0 is
    // 0, 1, 0 and row 1 becomes 0.75, 0.25.
    for (int32_t k = 1; k <= rows; ++k) {
        const double* prev = table + size_t(k - 1) * size_t(w);
        double* row = table + size_t(k) * size_t(w);
        for (int32_t i = 0; i <= m - 2 - k; ++i) {
            double a = 0, b = 0;
            const double d1 = knots[i + k] - knots[i];
            // Repeated knots make the span zero; its term then counts as 0 instead of dividing by
            // zero.
            if (d1 != 0)
                a = (ts - knots[i]) * prev[i] / d1;
            const double d2 = knots[i + k + 1] - knots[i + 1];
            if (d2 != 0)
                b = (knots[i + k + 1] - ts) * prev[i + 1] / d2;
            row[i] = a + b;
        }
    }
}

int TEntInsert::GetType() const { return DXFW_INSERT; }

int TEntInsert::Read(DXFReader& r)
{
    return ReadGroups(r, 30, [&] {
        switch (r.code) {
        // The block is kept as the number FindBlock returns for the name; an insert without group
        // 2 keeps -1. Scales the file leaves out stay at 1.
        case 2: block = r.FindBlock(r.value); break;
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 41: scaleX = r.real; break;
        case 42: scaleY = r.real; break;
        case 43: scaleZ = r.real; break;
        case 50: rotation = r.real; break;
        default: break;
        }
    });
}
