// Records and model snapshots for the order-model tests.
#pragma once
#include "ordermanager/order/OrderPieces.h"
#include <sstream>
#include <string>
#include <vector>

namespace ordertest {

// A record with the six names (null leaves a name unset) and an optional outline.
inline CLS_IOKUS Record(const char* piece, const char* size, const char* width, const char* style,
                        const char* source = nullptr, const char* styleFile = nullptr)
{
    // The strings go to SetName in the order piece, size, width, style, source, style file; the
    // last two stay null unless a test passes them.
    CLS_IOKUS r;
    r.SetName(piece, size, width, style, source, styleFile);
    return r;
}

// Builds a closed square from five points: a pen-up move to the corner, then four pen-down points
// that end back at the start. With x0 = y0 = 0 and side 10 these are (0,0), (10,0), (10,10),
// (0,10), (0,0).
inline void SetSquare(CLS_IOKUS& r, float x0, float y0, float side, bool withInner = false)
{
    std::vector<tagAPOINT> pts;
    ATR down;
    down.SetPen(1, 1);
    ATR up;
    up.SetPen(1, 0);
    pts.emplace_back(x0, y0, up);
    pts.emplace_back(x0 + side, y0, down);
    pts.emplace_back(x0 + side, y0 + side, down);
    pts.emplace_back(x0, y0 + side, down);
    pts.emplace_back(x0, y0, down);
    // Counted before the inner points are appended, so the boundary stays at 5 points while the
    // total becomes 7 with the inner line.
    int boundary = int(pts.size());
    if (withInner) {
        // The inner line is a diagonal one unit inside the square, (1,1) to (9,9) for side 10; a
        // side above 2 is needed to keep its direction.
        pts.emplace_back(x0 + 1, y0 + 1, up);
        pts.emplace_back(x0 + side - 1, y0 + side - 1, down);
    }
    r.SetPoints(pts.data(), int(pts.size()), boundary);
}

// Null gets a text of its own so that a snapshot tells an unset name from an empty one.
inline std::string Str(const char* s) { return s ? s : "<null>"; }

// Everything the model lets a caller see, as text, to compare before and after an operation.
inline std::string Snapshot(const CLS_OrderPieces& ps)
{
    std::ostringstream o;
    o << "count " << ps.GetCount() << " cap " << ps.GetCapacity() << " cur " << ps.current << "\n";
    for (uint32_t i = 0; i < ps.GetCount(); ++i) {
        const CLS_OrderPiece* p = ps.GetPiece(int(i));
        o << Str(p->name.c_str()) << "|" << Str(p->originalName.c_str()) << " t" << p->type << " "
          << p->originalCount << "/" << p->flippedCount << " s" << p->selected << " m"
          << p->materialIndex << " info " << Str(p->info.NAME) << " " << p->info.COEF << " "
          << p->info.DBFCODE << "\n";
        // The loop below uses one index for all three lists, so their lengths are printed first
        // and a list out of step shows up in a comparison.
        o << "  lists " << p->sizes.GetCount() << " " << p->widths.GetCount() << " "
          << p->variants.GetCount() << "\n";
        for (int j = 0; j < p->GetVariantCount(); ++j) {
            const CLS_PieceVariant* v = p->variants.GetAt(j);
            o << "  " << Str(p->sizes.GetName(j)) << "/" << Str(p->widths.GetName(j)) << " ["
              << Str(v->name1) << "," << Str(v->name2) << "," << Str(v->name3) << ","
              << Str(v->name4) << "," << Str(v->name5) << "] " << v->originals << " "
              << v->flipped << " " << v->pairs << " d" << v->dieBreak << " c" << v->cutOriginals
              << " " << v->cutFlipped << " pts" << v->outlineCount << " db "
              << Str(v->dieBreak1) << "," << Str(v->dieBreak2) << "," << Str(v->dieBreak3)
              << " pos" << v->filePosition << "\n";
        }
    }
    return o.str();
}

}  // namespace ordertest
