// Generic block extraction: every drawing entity becomes runs of points; the largest closed
// chain of runs becomes the boundary at the front of the outline.
#include "DxfOutline.h"
#include "DxfReader.h"
#include "ImportDXF.h"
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
    o.Reserve(2);
    o.Add(p.x, p.y, pen, 0, F_DRILL);
    o.Add(p.x, p.y, pen, 1, F_DRILL);
}

}  // namespace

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

    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        if (!e)
            continue;
        const int type = e->GetType();
        if (type == DXFW_TEXT || type == DXFW_ATTDEF) {
            if (type == DXFW_ATTDEF) {
                const TEntAttDef& a = *static_cast<const TEntAttDef*>(e);
                const std::string g = Upper(a.tag);
                if (m_nameMarker && g.find(m_nameMarker) != std::string::npos)
                    SetPieceName(k.get(), 0, a.text);
                if (!k->name2 && m_sizeMarker && g.find(m_sizeMarker) != std::string::npos)
                    SetPieceName(k.get(), 1, a.text);
                continue;
            }
            const TEntText& t = *static_cast<const TEntText*>(e);
            const char* T = t.text ? t.text : "";
            if (!k->name1 && m_nameMarker) {
                const size_t ml = std::strlen(m_nameMarker);
                if (BeginsWith(T, m_nameMarker))
                    SetPieceName(k.get(), 0, T + ml);
                else if (std::strstr("TEXT", m_nameMarker) || std::strstr("NAME", m_nameMarker))
                    SetPieceName(k.get(), 0, T);
            }
            if (!k->name2 && m_sizeMarker && std::strlen(T) > std::strlen(m_sizeMarker) &&
                BeginsWith(T, m_sizeMarker))
                SetPieceName(k.get(), 1, T + std::strlen(m_sizeMarker));
            tagAPOINT pos;
            pos.x = float(t.base.x * m_unit);
            pos.y = float(t.base.y * m_unit);
            pos.atr.ClearAtr();
            pos.atr.SetPen(2, 0);
            pos.atr.SetTypPoint(3);
            const double hgt = Finite(t.height) && std::fabs(t.height) < 1e6 ? t.height : 0;
            CLS_OtherText block;
            block.Set(T, &pos, 3, float(t.rotation), 0, int(hgt) * 8, 0, 1);
            if (!block.GetText() || !k->AddOtherText(block))
                throw DXFEx_Memory();
            continue;
        }

        int pen = GetPen(e->layer, e->color, colourAsPen);
        if (pen < 0)
            continue;
        if (pen == 0)
            pen = 1;
        switch (type) {
        case DXFW_POINT: {
            if (!Finite(e->base))
                break;
            const uint32_t n = o.Count();
            if (n >= 2) {
                const tagAPOINT& a = o[n - 2];
                const tagAPOINT& b = o[n - 1];
                const float x = float(e->base.x * m_unit), y = float(e->base.y * m_unit);
                tagAPOINT probe;
                probe.atr.SetPen(uint16_t(pen <= ATR::PEN_LIMIT ? pen : 0), 0);
                if (a.atr.IsDrill() && b.atr.IsDrill() && a.x == x && a.y == y && b.x == x && b.y == y &&
                    a.atr.GetTypPenAll() == probe.atr.GetTypPenAll() &&
                    b.atr.GetTypPenAll() == probe.atr.GetTypPenAll())
                    break;
            }
            AddDrillPair(o, e->base, pen);
            break;
        }
        case DXFW_LINE:
            AddLine(o, *static_cast<const TEntLine*>(e), pen);
            break;
        case DXFW_CIRCLE: {
            bool drill = false;
            for (uint32_t d = 0; d < m_drillCount; ++d)
                drill = drill || m_drill[d] == pen;
            if (drill) {
                if (Finite(e->base))
                    AddDrillPair(o, e->base, pen);
            } else {
                AddCircle(o, *static_cast<const TEntCircle*>(e), pen, chord, true);
            }
            break;
        }
        case DXFW_ARC:
            AddArc(o, *static_cast<const TEntArc*>(e), pen);
            break;
        case DXFW_POLYLINE:
            AddPolyline(o, *static_cast<const TEntPolyline*>(e), pen, true, false);
            break;
        case DXFW_LWPOLYLINE:
            AddLWPolyline(o, *static_cast<const TEntLWPolyline*>(e), pen);
            break;
        case DXFW_SPLINE:
            AddSpline(o, *static_cast<const TEntSpline*>(e), pen, true);
            break;
        case DXFW_ELLIPSE:
            AddEllipse(o, *static_cast<const TEntEllipse*>(e), pen);
            break;
        default:
            ++m_dropped;
            break;
        }
    }

    if (o.Count() < 4)
        throw DXFEx_Boundary();
    o.GiveTo(k.get(), 0);

    // The boundary: the largest closed chain, the earlier one on equal areas.
    unsigned start = 0, first = 0, last = 0, bestFirst = 0, bestLast = 0;
    float best = 0;
    while (FindBoundary(k.get(), start, first, last)) {
        const tagAPOINT* P = k->outline;
        bool counts = true;
        if (m_useBoundaryFlags) {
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
    k->outlineBoundaryCount = best > 0 ? MoveBoundary(k.get(), bestFirst, bestLast) : 0;

    // Placement by the first INSERT of this block in the drawing.
    const TEntInsert* ins = nullptr;
    if (m_doc->entities)
        for (uint32_t i = 0; i < m_doc->entities->GetCount() && !ins; ++i) {
            const TEntity* e = (*m_doc->entities)[i];
            if (e && e->GetType() == DXFW_INSERT && static_cast<const TEntInsert*>(e)->block == int32_t(index))
                ins = static_cast<const TEntInsert*>(e);
        }

    if (m_styleMarker && m_doc->entities) {
        const size_t ml = std::strlen(m_styleMarker);
        for (uint32_t i = 0; i < m_doc->entities->GetCount() && !k->name4; ++i) {
            const TEntity* e = (*m_doc->entities)[i];
            if (!e || e->GetType() != DXFW_TEXT)
                continue;
            const char* t = static_cast<const TEntText*>(e)->text;
            if (t && std::strlen(t) > ml && BeginsWith(t, m_styleMarker))
                SetPieceName(k.get(), 3, t + ml);
        }
    }

    SetRects(k.get());
    if (ins && Finite(ins->base) && Finite(ins->scaleX) && Finite(ins->scaleY) && Finite(ins->rotation)) {
        ScaleKus(k.get(), float(ins->scaleX), float(ins->scaleY));
        CenterKus(k.get());
        tagAPOINT at;
        at.x = float(ins->base.x * m_unit);
        at.y = float(ins->base.y * m_unit);
        MoveKus(k.get(), at);
        RotateKus(k.get(), float(ins->rotation));
    }

    if (!k->name1) {
        if (blk.name && std::strlen(blk.name) > 2) {
            SetPieceName(k.get(), 0, blk.name);
        } else if (m_doc->layers) {
            const int pw = k->outline[0].atr.GetTypPenAll();
            if (pw < m_doc->layers->GetCount() && m_doc->layers->GetName(pw))
                SetPieceName(k.get(), 0, m_doc->layers->GetName(pw));
        }
    }
    return k.release();
}

int ImportDXF::FindBoundary(CLS_IOKUS* piece, unsigned int start, unsigned int& first, unsigned int& last)
{
    if (!piece || !piece->outline)
        return 0;
    const unsigned n = piece->outlineCount;
    const tagAPOINT* P = piece->outline;
    if (n < 4 || start > n - 4)
        return 0;
    unsigned i = start;
    bool firstRun = true;
    for (;;) {
        while (i <= n - 2 && !(!P[i].atr.IsPen() && P[i + 1].atr.IsPen()))
            ++i;
        if (i > n - 2)
            return 0;
        if (firstRun || !Near(P[i], P[last]))
            first = i;
        firstRun = false;
        unsigned j = i;
        while (j < n - 1 && !(P[j].atr.IsPen() && !P[j + 1].atr.IsPen()))
            ++j;
        i = j;
        last = j;
        if (j < n - 1 && P[j].atr.IsArc() && P[j + 1].atr.IsArc() && !P[j + 1].atr.IsPen() && Near(P[j], P[j + 1]))
            last = j + 1;
        if (last - first < 3)
            continue;
        if (Near(P[first], P[last]))
            return 1;
    }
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
