// A drawing without blocks read as one outline: every drawing entity of the ENTITIES section,
// no boundary, names or layer assignments.
#include "drivers/dxf/DxfOutline.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/dxf/ImportDXF.h"
#include "runtime/Log.h"
#include "common/SvHeap.h"

#include <cstdlib>
#include <memory>
#include <new>

using namespace dxfimp;

namespace {

// The pen of a layer: the number its name holds, else its index; 0 without a layer list.
int LayerPen(const DXFReader& doc, int layer)
{
    if (!doc.layers || layer < 0 || layer >= doc.layers->GetCount())
        return 0;
    const char* name = doc.layers->GetName(layer);
    if (!name)
        return 0;
    for (const char* c = name; *c; ++c)
        if (*c >= '0' && *c <= '9')
            return std::atoi(c);
    return layer;
}

int Read(const char* file, CLS_IOKUS* piece, float scale, float chord, double* origin)
{
    std::unique_ptr<DXFReader> doc(new DXFReader(file, 0));
    doc->Parse();
    doc->Close();
    Outline o(scale, 4000);
    unsigned dropped = 0;
    if (doc->entities) {
        const DXFEntities& list = *doc->entities;
        for (uint32_t i = 0; i < list.GetCount(); ++i) {
            const TEntity* e = list[i];
            if (!e)
                continue;
            const int type = e->GetType();
            const uint32_t mark = o.Count();
            if (type == DXFW_POINT) {
                if (!Finite(e->base))
                    continue;
                const int pen = e->layer == 0 ? 1 : e->layer;
                if (pen < 0)
                    continue;
                o.GrowPoints(2);
                o.Add(e->base.x, e->base.y, pen, 0, F_DRILL);
                o.Add(e->base.x, e->base.y, pen, 1, F_DRILL);
                Settle(o, mark, *doc, type);
                continue;
            }
            int pen = LayerPen(*doc, e->layer);
            if (pen < 0)
                continue;
            if (pen == 0)
                pen = 1;
            switch (type) {
            case DXFW_LINE: AddLine(o, *static_cast<const TEntLine*>(e), pen); break;
            case DXFW_CIRCLE: AddCircle(o, *static_cast<const TEntCircle*>(e), pen, chord, false); break;
            case DXFW_ARC: AddArc(o, *static_cast<const TEntArc*>(e), pen); break;
            case DXFW_POLYLINE: AddPolyline(o, *static_cast<const TEntPolyline*>(e), pen, true, false); break;
            case DXFW_LWPOLYLINE: AddLWPolyline(o, *static_cast<const TEntLWPolyline*>(e), pen); break;
            case DXFW_SPLINE: AddSpline(o, *static_cast<const TEntSpline*>(e), pen, false); break;
            case DXFW_ELLIPSE: AddEllipse(o, *static_cast<const TEntEllipse*>(e), pen); break;
            case DXFW_TEXT: case DXFW_INSERT: case DXFW_ATTDEF: case DXFW_ATTRIB: break;
            default: ++dropped; break;
            }
            Settle(o, mark, *doc, type);
        }
    }
    if (dropped)
        log_debug("IMP_DXF->%u entities passed over in %s\n", dropped, file);
    const uint32_t n = o.Count();
    origin[0] = o.OriginX();
    origin[1] = o.OriginY();
    o.GiveTo(piece, 0);
    return n >= 1 ? 1 : 0;
}

}  // namespace

int ReadSimpleDXF(const char* file, CLS_IOKUS* piece, float scale, float chord)
{
    double origin[2] = {0, 0};
    const int r = ReadSimpleDXF(file, piece, scale, chord, origin);
    if (r == 1 && (origin[0] != 0 || origin[1] != 0)) {
        // Where the drawing has it.
        tagAPOINT at;
        at.x = float(origin[0]);
        at.y = float(origin[1]);
        MoveKus(piece, at);
    }
    return r;
}

int ReadSimpleDXF(const char* file, CLS_IOKUS* piece, float scale, float chord, double* origin)
{
    double none[2];
    if (!origin)
        origin = none;
    origin[0] = origin[1] = 0;
    if (!file || !piece)
        return 0;
    try {
        return Read(file, piece, scale, chord, origin);
    } catch (...) {
        // Memory ran out (or the outline grew past its limit): the piece stays as it was.
        log_debug("IMP_DXF->simple reading of %s failed\n", file);
        return 0;
    }
}
