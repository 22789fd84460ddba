// Outline building shared by the block import and the simple reading: a growing zero-filled
// point array and the rules that turn drawing entities into runs of attributed points.
#pragma once

#include "drivers/dxf/DxfEntities.h"
#include "drivers/dxf/DxfLimits.h"
#include "drivers/dxf/DxfReader.h"
#include "common/IOKUS.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace dxfimp {

// Arc step and tolerance of the import, in output units (a millimetre and a quarter of one at
// the usual unit factors).
const double ArcStep = 39.369998931884766;
const double Tolerance = 10.0;

inline bool Near(double a, double b) { return a - b < Tolerance && b - a < Tolerance; }
inline bool Near(const tagAPOINT& a, const tagAPOINT& b) { return Near(a.x, b.x) && Near(a.y, b.y); }

enum : uint16_t { F_NONE = 0, F_ARC = ATR::FL_ARC, F_DRILL = ATR::FL_DRILL, F_TURN = ATR::FL_TURN };

// The map from an entity's own coordinate system (the arbitrary-axis rule of the format: its
// x axis is world y (or world z, for normals near the z axis) crossed with the normal) to the
// drawing's plane, z dropped.
struct Plane {
    double ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    double z = 0;
    bool identity = true;

    Plane() {}
    // The plane of an entity with that normal and elevation; a normal of no length (damaged)
    // counts as (0, 0, 1).
    Plane(const DXFVECTOR& normal, double elevation);
    explicit Plane(const TEntity& e) : Plane(e.extrusion, e.elevation) {}
    void Map(double x, double y, double& wx, double& wy) const
    {
        if (identity) {
            wx = x;
            wy = y;
            return;
        }
        wx = x * ax[0] + y * ay[0] + z * az[0];
        wy = x * ax[1] + y * ay[1] + z * az[1];
    }
    // A point given in three coordinates of this system.
    void Map3(double x, double y, double zz, double& wx, double& wy) const
    {
        wx = x * ax[0] + y * ay[0] + zz * az[0];
        wy = x * ax[1] + y * ay[1] + zz * az[1];
    }
};

// A value that the unit factor (or a scale) takes out of the float range. A NaN compares false
// and an infinity is beyond the largest float, so one comparison tells both.
inline bool FitsFloat(double v) { return std::fabs(v) <= double(FLT_MAX); }

// The outline of a piece under construction. Throws DXFEx_Memory when the heap refuses and
// DXFEx_Boundary when a piece would outgrow ImportDXF::MaxPiecePoints.
//
// Points are given in the coordinates of the current plane (see PlaneScope) and drawing units.
// A point that leaves the float range once mapped and multiplied by the unit factor is not
// stored as such: the outline notes it, and Settle drops the entity that gave it.
//
// The points are stored less an origin, the first point stored (in output units, kept in
// double): a piece drawn far from the drawing's origin keeps its shape to the last digit of
// its floats, where the float of its place has a step of a tenth of a millimetre.
class Outline {
public:
    Outline(double unit, uint32_t initial);
    // A probe: it takes the points as an outline does (their count, their range, the origin, the
    // limit of a piece's points) but keeps only the first and the latest of them.
    struct Probe {};
    Outline(double unit, Probe);
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;
    ~Outline();

    // Room for `budget` more points.
    void GrowPoints(uint64_t budget);
    // A point in drawing units (multiplied by the unit factor here).
    void Add(double x, double y, int pen, int down, uint16_t flags = F_NONE);
    void AddStored(const tagAPOINT& p);
    // The coordinates Add would store for (x, y).
    tagAPOINT Stored(double x, double y) const;
    uint32_t Count() const { return n; }
    // Drops the points from `mark` on.
    void Truncate(uint32_t mark) { n = mark < n ? mark : n; }
    // A point out of range was given since the last Settle.
    bool OutOfRange() const { return outOfRange; }
    void ClearOutOfRange() { outOfRange = false; }
    tagAPOINT& operator[](uint32_t i) { return p[i]; }
    tagAPOINT& Last() { return p[n - 1 < keep ? n - 1 : keep]; }
    // Hands the array (count + 1 entries at least) to the piece; the outline is then empty.
    // The points stay less the origin.
    void GiveTo(CLS_IOKUS* piece, uint32_t boundary);
    // The origin the points are stored less (output units), when no point is stored yet.
    void SetOrigin(double x, double y)
    {
        if (n == 0 && FitsFloat(x) && FitsFloat(y)) {
            hasOrigin = true;
            ox = x;
            oy = y;
        }
    }
    // What the stored points are less (output units); (0, 0) before the first point.
    double OriginX() const { return ox; }
    double OriginY() const { return oy; }

    double unit;
    const Plane* plane = nullptr;

private:
    bool outOfRange = false;
    bool hasOrigin = false;
    double ox = 0, oy = 0;
    tagAPOINT* p;
    uint32_t n;
    uint32_t cap;
    // Points from this index on are kept in its slot (a probe keeps the first and the latest).
    uint32_t keep = 0xFFFFFFFFu;
};

// Puts the plane of an entity in force for the points added while it lives.
class PlaneScope {
public:
    PlaneScope(Outline& o, const TEntity& e) : m_o(o), m_old(o.plane), m_plane(e)
    {
        if (!m_plane.identity)
            o.plane = &m_plane;
    }
    ~PlaneScope() { m_o.plane = m_old; }
    PlaneScope(const PlaneScope&) = delete;
    PlaneScope& operator=(const PlaneScope&) = delete;

private:
    Outline& m_o;
    const Plane* m_old;
    Plane m_plane;
};

// The next closed chain of runs of the points [0, n) from `start` on: runs that follow each other,
// each beginning where the one before it ended (within Tolerance), until one ends where the
// first began; [first, last] its points. false when none closes.
bool NextChain(const tagAPOINT* P, uint32_t n, uint32_t start, uint32_t& first, uint32_t& last);

// What a drawing holds twice taken once (pattern exports draw every outline again on a layer of
// their own, often with other vertices; hand-made drawings repeat lines): among the points from
// `from` on, a run that repeats an earlier run point for point in the same direction, and then a
// closed chain that copies an earlier one by the copy rule (common/geom/SameChain.h), are taken
// out. A run and its reverse (a slit out and back), a line along an edge and pieces that only
// touch stay. better(context, earlier pen, copy's pen): the kept line takes the copy's pen (the
// copy on a boundary layer names the outline's pen). Returns the points taken out.
uint32_t DropCopies(Outline& o, uint32_t from, bool (*better)(const void* context, uint16_t, uint16_t) = nullptr,
                    const void* context = nullptr);

// Runs of the points [from, n) whose ends meet (within Tolerance), in whatever order and direction
// the drawing has them, joined into one run of their pen: a contour drawn as separate lines is cut
// without lifting the knife. A run already followed by its continuation stays first; drills and
// runs of other pens are left where they are. A joint drawn twice is kept once, so the points may
// be fewer: returns where they now end; joins: how many runs were joined to others.
uint32_t ChainRuns(tagAPOINT* P, uint32_t from, uint32_t n, uint32_t& joins);
inline void ChainRuns(Outline& o, uint32_t from)
{
    uint32_t joins = 0;
    if (o.Count())
        o.Truncate(ChainRuns(&o[0], from, o.Count(), joins));
}

// Ends the points of one entity begun at `mark`: when one of them was out of range the entity's
// points are dropped and the document reports it once. true when the entity was kept.
bool Settle(Outline& o, uint32_t mark, const DXFReader& doc, int type);

// Counts of segments for curves of damaged files are capped; a non-finite value gives none.
int ArcSegments(double length);
inline bool Finite(double v) { return std::isfinite(v); }
inline bool Finite(const DXFPOINT& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

void AddLine(Outline& o, const TEntLine& e, int pen);
// withClosingUp: the closing pen-up point after the polygon (block import, not simple reading).
void AddCircle(Outline& o, const TEntCircle& e, int pen, float chord, bool withClosingUp);
void AddArc(Outline& o, const TEntArc& e, int pen);
// endWritten: after a bulge arc its end is written down and up (generic); else the next vertex
// follows directly (AAMA). closeAlways: the closing vertex is written even on the first point.
void AddPolyline(Outline& o, const TEntPolyline& e, int pen, bool endWritten, bool closeAlways);
void AddLWPolyline(Outline& o, const TEntLWPolyline& e, int pen);
// closeByEnds: a spline whose first and last control points meet counts as closed.
void AddSpline(Outline& o, const TEntSpline& e, int pen, bool closeByEnds);
void AddEllipse(Outline& o, const TEntEllipse& e, int pen);

// Block index of the document; DXFEx_Boundary when there is no such block.
const TBlock& BlockAt(const DXFReader& doc, unsigned index);
// Name slot 0 to 3 of the piece (null gives an empty name); DXFEx_Memory when refused.
void SetPieceName(CLS_IOKUS* k, int slot, const char* v);
// t begins with the upper-case marker, regardless of the case of t.
bool BeginsWith(const char* t, const char* upperMarker);
// The value after a marker: pattern exports write a blank between a label and its value
// ("PIECE NAME: TOE"); the value starts at its first character that is not a blank.
inline const char* AfterBlanks(const char* afterMarker)
{
    while (*afterMarker == ' ' || *afterMarker == '\t')
        ++afterMarker;
    return afterMarker;
}

// Bounds of points [from, to) into r; the inverted extreme when the range is empty.
void Bounds(const tagAPOINT* p, uint32_t from, uint32_t to, FRECT& r);
void SetRects(CLS_IOKUS* piece);

}  // namespace dxfimp
