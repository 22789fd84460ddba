// Pieces out of a DXF file: one piece per block, by the generic layer rules or by the AAMA/ASTM
// pattern-exchange layers; and the simple reading of a drawing without blocks into one outline.
#pragma once

#include "common/IOKUS.h"
#include "common/MK_LIST.h"
#include "common/SvExport.h"
#include "common/geom/TEState.h"
#include "drivers/dxf/DxfLimits.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DXFReader;
class TBlock;
class TEntity;
namespace dxfimp {
class Outline;
}

class DRIVERS_API ImportDXF {
public:
    ImportDXF();
    explicit ImportDXF(const char* file);
    ImportDXF(const ImportDXF&) = delete;
    ImportDXF& operator=(const ImportDXF&) = delete;
    ~ImportDXF();

    void Open(const char* file);

    void SetUnit(double f) { m_unit = f; }
    double GetUnit() const { return m_unit; }
    void SetFormatType(unsigned int type);
    void SetPieceNameString(const char* text);
    void SetSizeNameString(const char* text);
    void SetStyleNameString(const char* text);
    void SetBoundaryLayer(bool* flags, int n);
    void SetUseBoundaryLayer(int use) { m_useBoundaryFlags = use; }
    int AddDrillLayer(int pen);
    int AddLayerAssignement(char* name, int pen);

    int GetNumLayers() const;
    char* GetEnumLayers();
    unsigned int NumKusu() const;
    // The name of block `index` as the drawing gives it; null when it has none.
    const char* GetBlockName(unsigned int index) const;
    CLS_IOKUS* GetKus(unsigned int index, float chord, int colourAsPen);
    // The piece of block index less an origin (output units, into origin[0] and origin[1]): the
    // piece as drawn is its points plus the origin. A piece drawn far from the drawing's origin
    // keeps its shape exactly where the floats of its place would round it.
    CLS_IOKUS* GetKus(unsigned int index, float chord, int colourAsPen, double* origin);
    char* AAMAGetUnitString(const char* marker, char* buffer, unsigned int size) const;

    CLS_IOKUS* GetKusAAMA(unsigned int index) const;
    CLS_IOKUS* GetKusUnknown(unsigned int index, float chord, int colourAsPen);
    int GetPen(int layer, int color, int colourAsPen);
    int CheckLayerAssignement(char* layerName);
    static int CheckTolerance(tagAPOINT& a, tagAPOINT& b);
    static int CheckTolerance(double a, double b);
    int FindBoundary(CLS_IOKUS* piece, unsigned int start, unsigned int& first, unsigned int& last);
    unsigned int MoveBoundary(CLS_IOKUS* piece, unsigned int first, unsigned int last);

    // Entities of the last extracted block that no rule takes (kinds not read, damaged values).
    unsigned int GetDroppedCount() const { return m_dropped; }
    // Whether a fold line (a line on the layer named 6, the mirror line of the pattern-exchange
    // layers) of the last extracted block lies on an edge of its outline: a half piece, drawn
    // to be unfolded.
    bool GetFoldOnOutline() const { return m_foldOnOutline; }
    // Lines on the outline's layer of the last AAMA block that do not close with the outline
    // and were taken as inner lines.
    unsigned int GetOpenOutlineLines() const { return m_openLines; }

    // What the last extracted piece left out because it lies beyond the piece's reach (farther
    // from its outline's box than FarReach, or than the outline's own span): texts, points and
    // lines, and the farthest of them from the outline (output units).
    struct FarLeft {
        unsigned texts = 0, points = 0, lines = 0;
        double farthest = 0;
        bool Any() const { return texts + points + lines > 0; }
    };
    const FarLeft& GetFarLeft() const { return m_far; }
    // The least reach of a piece beyond its outline's box (output units: a metre).
    static constexpr double FarReach = 39370.0;
    // Lines on the notch layer (4) of the last AAMA block: only points are notches there.
    unsigned int GetNotchLines() const { return m_notchLines; }
    // The name and size texts of the last block refused (empty when its texts named none).
    const std::string& GetRefusedName() const { return m_refusedName; }
    const std::string& GetRefusedSize() const { return m_refusedSize; }
    // Why the last AAMA block was refused: its outline does not close (ShapeOpen), or it closes
    // on fewer than 3 distinct points or on points of one line.
    enum RefusedShape { ShapeOpen, ShapeFewPoints, ShapeNoArea };
    RefusedShape GetRefusedShape() const { return m_refusedShape; }

    // Outline points one piece may hold; a damaged file that asks for more fails with TEFormat.
    static const uint32_t MaxPiecePoints = dxfimp::MaxPiecePoints;

    // Read-only access for callers that look at the document themselves (preview, tests).
    const DXFReader* GetDocument() const { return m_doc; }

private:
    void SetMarker(char*& slot, const char* text);
    // The steps of GetKusUnknown.
    void TakeBlockText(CLS_IOKUS& piece, const TEntity& e);
    void AddBlockEntity(dxfimp::Outline& outline, const TEntity& e, float chord, int colourAsPen);
    float LargestChain(CLS_IOKUS& piece, bool useFlags, unsigned int& first, unsigned int& last);
    void ChooseBoundary(CLS_IOKUS& piece);
    void TakeStyleName(CLS_IOKUS& piece);
    void PlaceByInsert(CLS_IOKUS& piece, unsigned int index);
    // Whether a segment of the fold lines lies on the first `boundary` points of the piece.
    bool FoldOnBoundary(const CLS_IOKUS& piece) const;
    bool IsFoldLayer(int layer) const;
    uint32_t CloseAmongOutlineLines(dxfimp::Outline& o) const;
    // The shape of the outline's first closed chain, when it was refused for enclosing nothing.
    RefusedShape ClosedShape(dxfimp::Outline& o) const;
    void TakeFallbackName(CLS_IOKUS& piece, const TBlock& block);
    bool BoundaryPen(unsigned pen) const;
    void PresetOrigin(dxfimp::Outline& o, const TBlock& block, int colourAsPen);
    // Takes out of the piece (its boundary chosen) what lies beyond its reach, into m_far.
    void LeaveOutFar(CLS_IOKUS& piece) const;
    // The steps of GetKusAAMA.
    void ReadAAMABoundary(const TBlock& block, dxfimp::Outline& o, CLS_IOKUS& piece) const;
    void TakeAAMAName(CLS_IOKUS& piece, const char* text) const;
    uint32_t CloseAAMABoundary(dxfimp::Outline& o, const CLS_IOKUS& piece) const;
    void ReadAAMAInnerLines(const TBlock& block, dxfimp::Outline& o) const;
    void MarkAAMAPoints(const TBlock& block, dxfimp::Outline& o) const;
    void TakeAAMAStyleName(CLS_IOKUS& piece) const;

    DXFReader* m_doc;
    double m_unit;
    uint32_t m_format;
    MK_LIST<ASSIGNMENT> m_assign;
    int32_t m_drill[32];
    uint32_t m_drillCount;
    char* m_nameMarker;
    char* m_sizeMarker;
    char* m_styleMarker;
    int32_t m_useBoundaryFlags;
    uint32_t m_flagCount;
    bool* m_flags;
    std::string m_layerText;
    mutable unsigned int m_dropped;
    // The last piece's origin (see GetKus with origin), its fold lines (pairs of points in its
    // stored coordinates) and its open outline lines.
    mutable double m_origin[2] = {0, 0};
    mutable std::vector<tagAPOINT> m_folds;
    mutable bool m_foldOnOutline = false;
    mutable unsigned int m_openLines = 0;
    mutable FarLeft m_far;
    mutable unsigned int m_notchLines = 0;
    mutable std::string m_refusedName, m_refusedSize;
    mutable RefusedShape m_refusedShape = ShapeOpen;
};

// Placement of a piece; each recomputes both rectangles from the points.
DRIVERS_API void ScaleKus(CLS_IOKUS* piece, float sx, float sy);
DRIVERS_API void CenterKus(CLS_IOKUS* piece);
DRIVERS_API void MoveKus(CLS_IOKUS* piece, tagAPOINT offset);
DRIVERS_API void RotateKus(CLS_IOKUS* piece, float degrees);

// The runs of the piece's points from `from` on whose ends meet, in any order and direction,
// joined into one run each (a contour drawn as separate lines is cut in one stroke); the
// piece's count follows. The number of joins.
DRIVERS_API uint32_t JoinRuns(CLS_IOKUS* piece, uint32_t from);

// Every drawing entity of the ENTITIES section as one outline without boundary. 1 when the
// outline holds a point, else 0. chord is the chord length of full circles (<= 0 or >= 100000:
// one millimetre at the usual unit factors).
DRIVERS_API int ReadSimpleDXF(const char* file, CLS_IOKUS* piece, float scale, float chord);
// The same, the outline less an origin (output units, into origin[0] and origin[1]) as GetKus
// with an origin gives it.
DRIVERS_API int ReadSimpleDXF(const char* file, CLS_IOKUS* piece, float scale, float chord, double* origin);
// A drawing without blocks whose closed outlines lie apart (none within another), as knife and
// laser files draw several pieces: each outline a piece of its own with the lines and points
// within it, its boundary first, its points less its own origin (output units), handed to sink,
// which owns the piece. The number of pieces; 0 when fewer than two outlines lie apart and
// nothing lies beyond the reach of the one (the drawing is then one piece, ReadSimpleDXF), or
// the drawing cannot be read. leftOut: the entities that lie within no outline (with one
// outline: beyond its reach, see ImportDXF::GetFarLeft), left out. crossing: the pairs of
// outlines whose edges cross each other, by their pieces' numbers (from 1, the smaller first);
// each of them is a piece of its own, within none and holding none.
typedef void (*DxfApartSink)(void* context, CLS_IOKUS* piece, const double* origin);
DRIVERS_API int ReadSimpleDXFApart(const char* file, float scale, float chord, DxfApartSink sink, void* context,
                                   unsigned* leftOut, std::vector<std::pair<int, int>>* crossing = nullptr);
