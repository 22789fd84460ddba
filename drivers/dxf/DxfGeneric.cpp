// Generic block extraction: every drawing entity becomes runs of points; the largest closed
// chain of runs becomes the boundary at the front of the outline.
#include "drivers/dxf/DxfOutline.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/dxf/ImportDXF.h"
#include "common/SvHeap.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

using namespace dxfimp;

namespace {

std::string Upper(const char* t)
{
    std::string s(t ? t : "");
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void AddDrillPair(Outline& o, const DXFPOINT& p, int pen)
{
    o.GrowPoints(2);
    o.Add(p.x, p.y, pen, 0, F_DRILL);
    o.Add(p.x, p.y, pen, 1, F_DRILL);
}

// Every point of the piece stays in the float range through the insert's scale and move.
bool PlacementFits(const CLS_IOKUS& k, const TEntInsert& ins, double unit)
{
    const double bx = ins.base.x * unit, by = ins.base.y * unit;
    if (!FitsFloat(bx) || !FitsFloat(by))
        return false;
    const FRECT& r = k.fullBox;
    for (double x : {double(r.left), double(r.right)})
        for (double y : {double(r.bottom), double(r.top)}) {
            const double sx = x * ins.scaleX, sy = y * ins.scaleY;
            // The centring and the move add at most twice the scaled extent and the base.
            if (!FitsFloat(4 * sx) || !FitsFloat(4 * sy) || !FitsFloat(std::fabs(4 * sx) + std::fabs(bx)) ||
                !FitsFloat(std::fabs(4 * sy) + std::fabs(by)))
                return false;
        }
    return true;
}

// Turns a placed piece from the insert's own plane into the drawing's plane: its points (less
// the origin) by the plane's axes, the origin by the whole map.
void PlaceInPlane(CLS_IOKUS* piece, const Plane& plane, double unit, double* origin)
{
    const double z = plane.z * unit;
    for (uint32_t i = 0; piece->outline && i < piece->outlineCount; ++i) {
        double x, y;
        plane.Map3(piece->outline[i].x, piece->outline[i].y, 0, x, y);
        piece->outline[i].x = float(x);
        piece->outline[i].y = float(y);
    }
    for (uint32_t i = 0; piece->texts && i < piece->textCount; ++i) {
        CLS_OtherText& t = piece->texts[i];
        if (t.GetRecord() != 3)
            continue;
        double x, y;
        plane.Map3(t.GetPosTxt_X(), t.GetPosTxt_Y(), 0, x, y);
        t.SetPosition(float(x), float(y));
    }
    double x, y;
    plane.Map3(origin[0], origin[1], z, x, y);
    origin[0] = x;
    origin[1] = y;
    SetRects(piece);
}

}  // namespace

// A piece of the generic format: the block's texts and drawing entities, then its boundary,
// its placement by the drawing's first insert of the block, and its names.
CLS_IOKUS* ImportDXF::GetKusUnknown(unsigned int index, float chord, int colourAsPen)
{
    m_dropped = 0;
    if (!m_doc)
        return nullptr;
    const TBlock& blk = BlockAt(*m_doc, index);
    std::unique_ptr<CLS_IOKUS> k(new (std::nothrow) CLS_IOKUS);
    if (!k)
        throw DXFEx_Memory();
    k->pieceNumber = 1;
    Outline o(m_unit, 3500);
    PresetOrigin(o, blk, colourAsPen);
    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        if (e && e->GetType() != DXFW_TEXT && e->GetType() != DXFW_ATTDEF)
            AddBlockEntity(o, *e, chord, colourAsPen);
    }
    // What the block draws twice is taken once; the copy on a boundary pen gives the pen.
    DropCopies(o, 0, [](const void* self, uint16_t before, uint16_t now) {
        const ImportDXF& me = *static_cast<const ImportDXF*>(self);
        return me.BoundaryPen(now) && !me.BoundaryPen(before);
    }, this);
    if (o.Count() < 4)
        throw DXFEx_Boundary();
    m_origin[0] = o.OriginX();
    m_origin[1] = o.OriginY();
    o.GiveTo(k.get(), 0);
    // The texts after the drawing entities: they stand where the points do, less the origin.
    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        if (e && (e->GetType() == DXFW_TEXT || e->GetType() == DXFW_ATTDEF))
            TakeBlockText(*k, *e);
    }
    ChooseBoundary(*k);
    // The inner contours drawn as separate lines are cut in one stroke each.
    JoinRuns(k.get(), k->outlineBoundaryCount);
    LeaveOutFar(*k);
    m_foldOnOutline = FoldOnBoundary(*k);
    TakeStyleName(*k);
    SetRects(k.get());
    PlaceByInsert(*k, index);
    if (!k->name1)
        TakeFallbackName(*k, blk);
    return k.release();
}

// The points are kept less the first point of the first line on a boundary pen (of the first
// line, without boundary pens), so that a point drawn far from the piece before its outline
// does not round the outline's own points.
void ImportDXF::PresetOrigin(Outline& o, const TBlock& blk, int colourAsPen)
{
    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        const int type = e ? e->GetType() : 0;
        if (type != DXFW_LINE && type != DXFW_POLYLINE && type != DXFW_LWPOLYLINE)
            continue;
        int pen = GetPen(e->layer, e->color, colourAsPen);
        if (pen < 0)
            continue;
        if (pen == 0)
            pen = 1;
        if (m_useBoundaryFlags && !BoundaryPen(unsigned(pen)))
            continue;
        // Only its first point and whether all are in range matter.
        Outline first(m_unit, Outline::Probe{});
        if (type == DXFW_LINE)
            AddLine(first, static_cast<const TEntLine&>(*e), pen);
        else if (type == DXFW_POLYLINE)
            AddPolyline(first, static_cast<const TEntPolyline&>(*e), pen, true, false);
        else
            AddLWPolyline(first, static_cast<const TEntLWPolyline&>(*e), pen);
        if (first.Count() && !first.OutOfRange()) {
            o.SetOrigin(first.OriginX(), first.OriginY());
            return;
        }
    }
}

// A text names the piece or its size by the markers, and is kept as a text block; an attribute
// definition names them by its tag.
void ImportDXF::TakeBlockText(CLS_IOKUS& k, const TEntity& e)
{
    if (e.GetType() == DXFW_ATTDEF) {
        const TEntAttDef& a = static_cast<const TEntAttDef&>(e);
        const std::string g = Upper(a.tag);
        if (m_nameMarker && g.find(m_nameMarker) != std::string::npos)
            SetPieceName(&k, 0, a.text);
        if (!k.name2 && m_sizeMarker && g.find(m_sizeMarker) != std::string::npos)
            SetPieceName(&k, 1, a.text);
        return;
    }
    const TEntText& t = static_cast<const TEntText&>(e);
    const char* T = t.text ? t.text : "";
    if (!k.name1 && m_nameMarker) {
        const size_t ml = std::strlen(m_nameMarker);
        if (BeginsWith(T, m_nameMarker))
            SetPieceName(&k, 0, AfterBlanks(T + ml));
        else if (std::strstr("TEXT", m_nameMarker) || std::strstr("NAME", m_nameMarker))
            SetPieceName(&k, 0, T);
    }
    if (!k.name2 && m_sizeMarker && std::strlen(T) > std::strlen(m_sizeMarker) && BeginsWith(T, m_sizeMarker))
        SetPieceName(&k, 1, AfterBlanks(T + std::strlen(m_sizeMarker)));
    if (!FitsFloat(t.base.x * m_unit) || !FitsFloat(t.base.y * m_unit)) {
        m_doc->ReportEntity(e.GetType());
        return;
    }
    tagAPOINT pos;
    pos.x = float(t.base.x * m_unit - m_origin[0]);
    pos.y = float(t.base.y * m_unit - m_origin[1]);
    pos.atr.ClearAtr();
    pos.atr.SetPen(2, 0);
    pos.atr.SetTypPoint(3);
    const double hgt = Finite(t.height) && std::fabs(t.height) < 1e6 ? t.height : 0;
    // A turn of more than a float holds is taken modulo whole turns in double, as an insert's.
    const float turn = Finite(t.rotation) ? float(std::fmod(t.rotation, 360.0)) : 0.0f;
    CLS_OtherText block;
    block.Set(T, &pos, 3, turn, 0, int(hgt) * 8, 0, 1);
    if (!block.GetText() || !k.AddOtherText(block))
        throw DXFEx_Memory();
}

// A drawing entity on a pen that is taken: its points in the outline.
void ImportDXF::AddBlockEntity(Outline& o, const TEntity& e, float chord, int colourAsPen)
{
    int pen = GetPen(e.layer, e.color, colourAsPen);
    if (pen < 0)
        return;
    if (pen == 0)
        pen = 1;
    const int type = e.GetType();
    const uint32_t mark = o.Count();
    bool drillCircle = false;
    switch (type) {
    case DXFW_POINT: {
        if (!Finite(e.base))
            break;
        // A point that repeats the drill pair just before it adds nothing.
        const uint32_t n = o.Count();
        if (n >= 2) {
            const tagAPOINT& a = o[n - 2];
            const tagAPOINT& b = o[n - 1];
            const float x = float(e.base.x * m_unit), y = float(e.base.y * m_unit);
            tagAPOINT probe;
            probe.atr.SetPen(uint16_t(pen <= ATR::PEN_LIMIT ? pen : 0), 0);
            if (a.atr.IsDrill() && b.atr.IsDrill() && a.x == x && a.y == y && b.x == x && b.y == y &&
                a.atr.GetTypPenAll() == probe.atr.GetTypPenAll() && b.atr.GetTypPenAll() == probe.atr.GetTypPenAll())
                break;
        }
        AddDrillPair(o, e.base, pen);
        break;
    }
    case DXFW_LINE:
        AddLine(o, static_cast<const TEntLine&>(e), pen);
        break;
    case DXFW_CIRCLE: {
        bool& drill = drillCircle;
        for (uint32_t d = 0; d < m_drillCount; ++d)
            drill = drill || m_drill[d] == pen;
        if (drill) {
            PlaneScope plane(o, e);
            if (Finite(e.base))
                AddDrillPair(o, e.base, pen);
        } else {
            AddCircle(o, static_cast<const TEntCircle&>(e), pen, chord, true);
        }
        break;
    }
    case DXFW_ARC:
        AddArc(o, static_cast<const TEntArc&>(e), pen);
        break;
    case DXFW_POLYLINE:
        AddPolyline(o, static_cast<const TEntPolyline&>(e), pen, true, false);
        break;
    case DXFW_LWPOLYLINE:
        AddLWPolyline(o, static_cast<const TEntLWPolyline&>(e), pen);
        break;
    case DXFW_SPLINE:
        AddSpline(o, static_cast<const TEntSpline&>(e), pen, true);
        break;
    case DXFW_ELLIPSE:
        AddEllipse(o, static_cast<const TEntEllipse&>(e), pen);
        break;
    default:
        ++m_dropped;
        break;
    }
    const bool kept = Settle(o, mark, *m_doc, type);
    if (kept && IsFoldLayer(e.layer) && (type == DXFW_LINE || type == DXFW_POLYLINE || type == DXFW_LWPOLYLINE))
        // The mirror line's segments, kept aside to be told when one lies on the outline.
        for (uint32_t i = mark; i + 1 < o.Count(); ++i)
            if (o[i + 1].atr.IsPen()) {
                m_folds.push_back(o[i]);
                m_folds.push_back(o[i + 1]);
            }
}

bool ImportDXF::BoundaryPen(unsigned pen) const
{
    return m_useBoundaryFlags && m_flags && pen < m_flagCount && m_flags[pen];
}

// The largest closed chain of the piece (on a boundary pen when useFlags and the flags are used),
// the earlier one on equal areas, into first and last; its box's area, 0 when there is none.
float ImportDXF::LargestChain(CLS_IOKUS& k, bool useFlags, unsigned int& bestFirst, unsigned int& bestLast)
{
    unsigned start = 0, first = 0, last = 0;
    bestFirst = bestLast = 0;
    float best = 0;
    while (FindBoundary(&k, start, first, last)) {
        const tagAPOINT* P = k.outline;
        bool counts = true;
        if (useFlags && m_useBoundaryFlags) {
            const uint16_t pw = P[first].atr.GetTypPenAll();
            counts = pw < m_flagCount && m_flags && m_flags[pw];
        }
        if (counts) {
            FRECT r;
            Bounds(P, first, last + 1, r);
            const float area = (r.right - r.left) * (r.top - r.bottom);
            if (area > best) {
                best = area;
                bestFirst = first;
                bestLast = last;
            }
        }
        start = last;
    }
    return best;
}

// The boundary: the largest closed chain, moved to the front of the outline.
void ImportDXF::ChooseBoundary(CLS_IOKUS& k)
{
    unsigned first = 0, last = 0;
    const float best = LargestChain(k, true, first, last);
    k.outlineBoundaryCount = best > 0 ? MoveBoundary(&k, first, last) : 0;
}

// The style name from the drawing's texts by the style marker.
void ImportDXF::TakeStyleName(CLS_IOKUS& k)
{
    if (!m_styleMarker || !m_doc->entities)
        return;
    const size_t ml = std::strlen(m_styleMarker);
    for (uint32_t i = 0; i < m_doc->entities->GetCount() && !k.name4; ++i) {
        const TEntity* e = (*m_doc->entities)[i];
        if (!e || e->GetType() != DXFW_TEXT)
            continue;
        const char* t = static_cast<const TEntText*>(e)->text;
        if (t && std::strlen(t) > ml && BeginsWith(t, m_styleMarker))
            SetPieceName(&k, 3, AfterBlanks(t + ml));
    }
}

// Scale, centre, move and turn by the first INSERT of the block in the drawing, and through
// the insert's plane when it has its own.
void ImportDXF::PlaceByInsert(CLS_IOKUS& k, unsigned int index)
{
    const TEntInsert* ins = nullptr;
    if (m_doc->entities)
        for (uint32_t i = 0; i < m_doc->entities->GetCount() && !ins; ++i) {
            const TEntity* e = (*m_doc->entities)[i];
            if (e && e->GetType() == DXFW_INSERT && static_cast<const TEntInsert*>(e)->block == int32_t(index))
                ins = static_cast<const TEntInsert*>(e);
        }
    if (!ins || !Finite(ins->base) || !Finite(ins->scaleX) || !Finite(ins->scaleY) || !Finite(ins->rotation))
        return;
    if (!PlacementFits(k, *ins, m_unit)) {
        // A scale or an insertion point that takes the piece out of range: the placement is
        // left out, the piece stays where its block has it.
        m_doc->ReportEntity(DXFW_INSERT);
        return;
    }
    // Centred on its own box, the piece's place is the insertion point: kept as the origin, in
    // double, and turned with the piece.
    ScaleKus(&k, float(ins->scaleX), float(ins->scaleY));
    CenterKus(&k);
    m_origin[0] = ins->base.x * m_unit;
    m_origin[1] = ins->base.y * m_unit;
    // A turn of more than a float holds (3.5e38 degrees) would make every point NaN: whole
    // turns are taken off in double first.
    const float turn = float(std::fmod(ins->rotation, 360.0));
    RotateKus(&k, turn);
    const double a = turn / 57.29577951308;
    if (a != 0) {
        const double x = m_origin[0], y = m_origin[1];
        m_origin[0] = x * std::cos(a) - y * std::sin(a);
        m_origin[1] = y * std::cos(a) + x * std::sin(a);
    }
    if (ins->HasOwnPlane())
        PlaceInPlane(&k, Plane(*ins), m_unit, m_origin);
}

// A piece no text named: the block's name when it has more than two characters, else the
// name of the layer of its first point.
void ImportDXF::TakeFallbackName(CLS_IOKUS& k, const TBlock& blk)
{
    if (blk.name && std::strlen(blk.name) > 2) {
        SetPieceName(&k, 0, blk.name);
    } else if (m_doc->layers) {
        const int pw = k.outline[0].atr.GetTypPenAll();
        if (pw < m_doc->layers->GetCount() && m_doc->layers->GetName(pw))
            SetPieceName(&k, 0, m_doc->layers->GetName(pw));
    }
}

int ImportDXF::FindBoundary(CLS_IOKUS* piece, unsigned int start, unsigned int& first, unsigned int& last)
{
    if (!piece || !piece->outline)
        return 0;
    uint32_t f = first, l = last;
    if (!NextChain(piece->outline, piece->outlineCount, start, f, l))
        return 0;
    first = f;
    last = l;
    return 1;
}

unsigned int ImportDXF::MoveBoundary(CLS_IOKUS* piece, unsigned int first, unsigned int last)
{
    if (first == 0)
        return last + 1;
    tagAPOINT* P = piece->outline;
    std::unique_ptr<tagAPOINT[]> tmp(new (std::nothrow) tagAPOINT[first]);
    if (!tmp)
        throw DXFEx_Memory();
    std::memcpy(static_cast<void*>(tmp.get()), P, first * sizeof(tagAPOINT));
    std::memmove(static_cast<void*>(P), P + first, (last - first + 1) * sizeof(tagAPOINT));
    std::memcpy(static_cast<void*>(P + (last - first + 1)), tmp.get(), first * sizeof(tagAPOINT));
    return last - first + 1;
}

uint32_t JoinRuns(CLS_IOKUS* piece, uint32_t from)
{
    uint32_t joins = 0;
    if (piece && piece->outline)
        piece->outlineCount = ChainRuns(piece->outline, from, piece->outlineCount, joins);
    return joins;
}

void ScaleKus(CLS_IOKUS* piece, float sx, float sy)
{
    for (uint32_t i = 0; piece->outline && i < piece->outlineCount; ++i) {
        piece->outline[i].x *= sx;
        piece->outline[i].y *= sy;
    }
    SetRects(piece);
}

void CenterKus(CLS_IOKUS* piece)
{
    const FRECT& r = piece->fullBox;
    tagAPOINT d;
    d.x = -(r.left + r.right) / 2;
    d.y = -(r.top + r.bottom) / 2;
    MoveKus(piece, d);
}

void MoveKus(CLS_IOKUS* piece, tagAPOINT offset)
{
    for (uint32_t i = 0; piece->outline && i < piece->outlineCount; ++i) {
        piece->outline[i].x += offset.x;
        piece->outline[i].y += offset.y;
    }
    for (uint32_t i = 0; piece->texts && i < piece->textCount; ++i) {
        CLS_OtherText& t = piece->texts[i];
        if (t.GetRecord() == 3)
            t.SetPosition(t.GetPosTxt_X() + offset.x, t.GetPosTxt_Y() + offset.y);
    }
    SetRects(piece);
}

void RotateKus(CLS_IOKUS* piece, float degrees)
{
    const double a = degrees / 57.29577951308;
    if (a != 0) {
        const double c = std::cos(a), s = std::sin(a);
        for (uint32_t i = 0; piece->outline && i < piece->outlineCount; ++i) {
            const double x = piece->outline[i].x, y = piece->outline[i].y;
            piece->outline[i].x = float(x * c - y * s);
            piece->outline[i].y = float(y * c + x * s);
        }
    }
    SetRects(piece);
}
