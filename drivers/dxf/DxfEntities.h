// Drawing elements of a DXF document: each reads its own group pairs from the reader and keeps
// what the piece extraction uses (layer, colour, plane coordinates, texts, bulges, spline data).
#pragma once

#include "common/SvExport.h"
#include "common/SvHeap.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// A copy of s in a new[] block (freed with delete[]).
char* DxfDupText(const char* s);

class DXFReader;

// The growable array of the document. Elements are stored by value in a zero-filled block of the
// process heap; pointer elements are not deleted by the vector. The block is taken on the first
// Add and grows geometrically (at least by `step`), so a polyline of a million vertices is not
// copied a million times.
template <class T>
class TVector {
public:
    uint32_t step;
    uint32_t count;
    uint32_t capacity;
    T* data;

    explicit TVector(uint32_t initialCapacity = 100, uint32_t growStep = 50)
        : step(growStep ? growStep : 1), count(0), capacity(initialCapacity ? initialCapacity : 1),
          data(nullptr)
    {
    }
    TVector(const TVector&) = delete;
    TVector& operator=(const TVector&) = delete;
    virtual ~TVector()
    {
        if (!data)
            return;
        if (!std::is_trivially_destructible<T>::value)
            for (uint32_t i = 0; i < count; ++i)
                data[i].~T();
        SvHeapFree(data);
    }

    uint32_t GetCount() const { return count; }
    T& operator[](uint32_t i) { return data[i]; }
    const T& operator[](uint32_t i) const { return data[i]; }

    // 1 when appended; 0 when the array cannot grow (the vector is then unchanged).
    int Add(const T& item)
    {
        if (!data || count >= capacity) {
            uint32_t want = capacity;
            if (data) {
                const uint64_t grown = uint64_t(capacity) + (capacity / 2 > step ? capacity / 2 : step);
                if (grown > 0x7FFFFFFFu / sizeof(T))
                    return 0;
                want = uint32_t(grown);
            }
            if (!Reallocate(want))
                return 0;
        }
        new (&data[count]) T(item);
        ++count;
        return 1;
    }

    // Room for `want` elements taken at once (a count the file announced), so that they are not
    // copied on the way; nothing when the vector has that much or the block cannot be had.
    void Reserve(uint32_t want)
    {
        if (want > capacity && want <= 0x7FFFFFFFu / sizeof(T))
            Reallocate(want);
    }

    // Gives back what the growth left unused once an element list is complete; the document
    // then holds about what the file described.
    void Trim()
    {
        if (data && count && count < capacity)
            Reallocate(count);
    }

private:
    bool Reallocate(uint32_t want)
    {
        const SIZE_T bytes = SIZE_T(want) * sizeof(T);
        void* p = SvHeapRealloc(data, bytes);
        if (!p)
            return false;
        data = static_cast<T*>(p);
        capacity = want;
        return true;
    }
};

// A direction in space: the extrusion of an entity (groups 210, 220, 230).
struct DXFVECTOR {
    double x;
    double y;
    double z;
    DXFVECTOR() : x(0), y(0), z(1) {}
    DXFVECTOR(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
};

struct DXFPOINT {
    double x;
    double y;
    DXFPOINT() : x(0), y(0) {}
    DXFPOINT(double px, double py) : x(px), y(py) {}
};

// Segment counts of curves are bounded so that a damaged radius or scale cannot ask for
// billions of points.
const int DXF_MAX_CURVE_SEGMENTS = 20000;
// Largest knot, control and fit counts a spline may announce.
const int32_t DXF_MAX_SPLINE_COUNT = 1 << 20;

class DRIVERS_API TEntity {
public:
    int16_t layer;
    int32_t color;
    DXFPOINT base;
    // Plane of the entities drawn in their own coordinate system (arcs, circles, 2-D
    // polylines, inserts): its normal and the height of the entity above the origin along it.
    // Coordinates of those entities are in that system; (0, 0, 1) is the drawing's own plane.
    DXFVECTOR extrusion;
    double elevation;

    TEntity() : layer(0), color(0), elevation(0) {}
    virtual ~TEntity();
    virtual int GetType() const;
    // The extrusion is other than (0, 0, 1).
    bool HasOwnPlane() const { return extrusion.x != 0 || extrusion.y != 0 || extrusion.z != 1; }

protected:
    // Groups 8 and 62, shared by every reader; true when the current pair was one of them.
    bool ReadLayerColor(DXFReader& r);
    // Groups 210, 220, 230 and the elevation group; true when the current pair was one of them.
    bool ReadPlane(DXFReader& r, int elevationCode);
    // The pairs of the entity up to the next entity: layer and colour, and with an elevation
    // code the plane, are taken here; every other pair goes to `take` (the reader holds it).
    // 1 at the next entity, 0 at the end of the file or when `take` answers false.
    static const int kNoPlane = -1;
    template <class Take> int ReadGroups(DXFReader& r, int elevationCode, Take take);
};

class DRIVERS_API TEntPoint : public TEntity {
public:
    int GetType() const override;
    int Read(DXFReader& r);
};

class DRIVERS_API TEntLine : public TEntity {
public:
    DXFPOINT end;
    int GetType() const override;
    int Read(DXFReader& r);
};

class DRIVERS_API TEntCircle : public TEntity {
public:
    double radius;
    TEntCircle() : radius(0) {}
    int GetType() const override;
    int Read(DXFReader& r);
    DXFPOINT& GetPoint(double angle, DXFPOINT& out) const;
    int GetSegments(double scale, float step) const;
    float GetAngleStep(double& stepDeg, double scale, float step) const;
};

class DRIVERS_API TEntArc : public TEntCircle {
public:
    double startAngle;
    double endAngle;
    TEntArc() : startAngle(0), endAngle(0) {}
    int GetType() const override;
    int Read(DXFReader& r);
};

// Centre and axis of an ellipse are given in world coordinates (with their z in `elevation`
// and `axisZ`); the extrusion only turns the direction of its minor axis.
class DRIVERS_API TEntEllipse : public TEntity {
public:
    DXFPOINT axis;
    double axisZ = 0;
    double ratio;
    double startParam;
    double endParam;
    TEntEllipse() : ratio(0), startParam(0), endParam(0) {}
    int GetType() const override;
    int Read(DXFReader& r);
};

class DRIVERS_API TEntText : public TEntity {
public:
    double height;
    double rotation;
    char* text;
    TEntText() : height(0), rotation(0), text(nullptr) {}
    TEntText(const TEntText&) = delete;
    TEntText& operator=(const TEntText&) = delete;
    ~TEntText() override;
    int GetType() const override;
    int Read(DXFReader& r);

protected:
    // One reader for texts, attributes and attribute definitions.
    int ReadText(DXFReader& r, bool rotation, bool tag, bool prompt);
};

class DRIVERS_API TEntAttrib : public TEntText {
public:
    char* tag;
    TEntAttrib() : tag(nullptr) {}
    ~TEntAttrib() override;
    int GetType() const override;
    int Read(DXFReader& r);
};

class DRIVERS_API TEntAttDef : public TEntAttrib {
public:
    char* prompt;
    TEntAttDef() : prompt(nullptr) {}
    ~TEntAttDef() override;
    int GetType() const override;
    int Read(DXFReader& r);
};

class DRIVERS_API TEntVertex : public TEntPoint {
public:
    double bulge;
    TEntVertex() : bulge(0) {}
    int GetType() const override;
    int Read(DXFReader& r);
};

// Its vertices are kept compact, as a drawing of a million vertices needs them: the points in
// one array, the bulges up to the last vertex with one, and the layer and colour as runs (a
// vertex takes those of the vertex before it unless it has its own).
class DRIVERS_API TEntPolyline : public TEntity {
public:
    int32_t flags;
    TEntPolyline() : flags(0), points(100, 50), bulges(16, 16), looks(4, 4) {}
    int GetType() const override;
    int Read(DXFReader& r);
    uint32_t GetNumVertices() const { return points.count; }
    // Vertex i as read (i below the count).
    TEntVertex operator[](uint32_t i) const;
    const DXFPOINT& GetPoint(uint32_t i) const { return points.data[i]; }
    double GetBulge(uint32_t i) const { return i < bulges.count ? bulges.data[i] : 0.0; }
    // Centre of the arc from p1 to p2 with that bulge; (0, 0) for a bulge of 0 and p1 for two
    // coincident points. Returned by value so that no caller shares a result.
    static DXFPOINT GetBulgeCenter(const DXFPOINT& p1, const DXFPOINT& p2, double bulge);

private:
    // The layer and colour from vertex `first` on.
    struct Look {
        uint32_t first;
        int16_t layer;
        int32_t color;
    };
    // 1 when the vertex was kept; 0 when an array cannot grow.
    int AddVertex(const TEntVertex& v);
    TVector<DXFPOINT> points;
    TVector<double> bulges;
    TVector<Look> looks;
};

class DRIVERS_API TEntLWPolyline : public TEntity, public TVector<DXFPOINT> {
public:
    int32_t flags;
    // Bulge of the segment that starts at each point (group 42); filled only up to the last
    // point with a bulge, so straight outlines cost nothing. GetBulge gives 0 beyond it.
    TVector<double> bulges;
    TEntLWPolyline() : TVector<DXFPOINT>(100, 50), flags(0), bulges(16, 16) {}
    int GetType() const override;
    int Read(DXFReader& r);
    uint32_t GetNumVertices() const { return count; }
    double GetBulge(uint32_t i) const { return i < bulges.count ? bulges.data[i] : 0.0; }

private:
    int32_t announced = 0;
};

class DRIVERS_API TEntSpline : public TEntity {
public:
    int32_t flags;
    int32_t degree;
    int32_t knotCount;
    int32_t controlCount;
    int32_t fitCount;
    double knotTolerance;
    double controlTolerance;
    double fitTolerance;
    DXFPOINT normal;
    DXFPOINT startTangent;
    DXFPOINT endTangent;
    int32_t knotsRead;
    double* knots;
    int32_t controlRead;
    DXFPOINT* control;
    int32_t fitRead;
    DXFPOINT* fit;
    // Weights of the control points of a rational spline (group 41, one per control point);
    // null when the file gives none, which means every weight is 1.
    int32_t weightsRead;
    double* weights;

    TEntSpline();
    TEntSpline(const TEntSpline&) = delete;
    TEntSpline& operator=(const TEntSpline&) = delete;
    ~TEntSpline() override;
    int GetType() const override;
    int Read(DXFReader& r);
    int GetNumPoints() const;
    void GetBasis(double* table, double t) const;
};

class DRIVERS_API TEntInsert : public TEntity {
public:
    int32_t block;
    double rotation;
    double scaleX;
    double scaleY;
    double scaleZ = 1.0;
    TEntInsert() : block(-1), rotation(0), scaleX(1.0), scaleY(1.0) {}
    int GetType() const override;
    int Read(DXFReader& r);
};
