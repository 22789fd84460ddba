// Pasting the clipboard's piece and line items into the editor.
#include "pieceeditor/editor/EdPaste.h"
#include "pieceeditor/ClipData.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "common/IOKUS.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The item's points as 13-byte points: read as they stand (float form) or joined from the
// integer points and the attributes there are (integer form; missing attributes are clear).
std::vector<tagAPOINT> ItemPoints(const uint8_t* item, int form)
{
    const ClipItemHeader h = ClipData::ItemHeader(item);
    // A negative count is taken as none. When the item has a count but no point data, the result
    // still has that many points, as their default construction leaves them.
    std::vector<tagAPOINT> pts(size_t(std::max(h.firstCount, 0)));
    const uint8_t* src = ClipData::ItemPoints(item);
    if (!src || pts.empty())
        return pts;
    if (form == ClipData::FORM_FLOAT) {
        // Copies the block as it stands, which relies on tagAPOINT having exactly the 13-byte
        // layout of the stored points.
        memcpy(pts.data(), src, pts.size() * sizeof(tagAPOINT));
        return pts;
    }
    const uint8_t* atr = ClipData::ItemAttributes(item);
    const size_t atrCount = atr ? std::min(size_t(h.secondCount), pts.size()) : 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        int32_t xy[2];
        // Each point is two 32-bit integers, so point 2 starts at byte 16. Copying avoids any
        // demand on the alignment of the item.
        memcpy(xy, src + 8 * i, sizeof xy);
        pts[i].x = float(xy[0]);
        pts[i].y = float(xy[1]);
        // Attributes are 5 bytes apart. With 10 points and 4 attributes, points 4 to 9 keep the
        // ones they were built with.
        if (i < atrCount)
            memcpy(&pts[i].atr, atr + 5 * i, sizeof(ATR));
    }
    return pts;
}

}  // namespace

// Builds the record in three steps: names, points, then the boxes computed here. The float form
// fills the record directly; the integer form goes through an IOKUS and is converted by
// assignment.
CLS_IOKUS* PastePiece(const uint8_t* item, int form)
{
    if (!item || (form != ClipData::FORM_FLOAT && form != ClipData::FORM_INT))
        return nullptr;
    try {
        const ClipPieceHeader h = ClipData::PieceHeader(item);
        const std::vector<tagAPOINT> pts = ItemPoints(item, form);
        const int n = int(pts.size());
        // Limits the outline to the points there are: with 10 points, a count of 14 becomes 10 and
        // -1 becomes 0. The box loops below index by it.
        const int outline = std::min(std::max(h.outlineCount, 0), n);
        // Owned here until release, so every early return and an exception free it.
        std::unique_ptr<CLS_IOKUS> r(new CLS_IOKUS());
        if (form == ClipData::FORM_FLOAT) {
            if (!r->SetName(h.GetName1(), h.GetName2(), h.GetName3(), h.GetName4(), nullptr, h.GetName5()))
                return nullptr;
            if (n > 0 && !r->SetPoints(pts.data(), n, outline))
                return nullptr;
        } else {
            IOKUS i;
            if (!i.SetName(h.GetName1(), h.GetName2(), h.GetName3(), h.GetName4(), nullptr, h.GetName5()))
                return nullptr;
            if (n > 0) {
                std::vector<tagLPOINT> lp(pts.size());
                std::vector<ATR> atr(pts.size());
                for (size_t k = 0; k < pts.size(); ++k) {
                    // ItemPoints returns floats in both forms, while IOKUS takes whole
                    // coordinates, so they are converted back.
                    lp[k] = tagLPOINT(int32_t(pts[k].x), int32_t(pts[k].y));
                    atr[k] = pts[k].atr;
                }
                if (!i.SetPoints(lp.data(), n, outline) || !i.SetAttributes(atr.data(), n))
                    return nullptr;
            }
            *r = i;
        }
        // Both boxes run from point 0: over the outline, then over the rest.
        if (n > 0) {
            // Starts at point 0 and not at the origin, which would otherwise be included in every
            // box.
            FRECT box(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
            for (int k = 1; k < outline; ++k)
                WidenToPoint(box, pts[size_t(k)]);
            r->boundaryBox = box;
            // Goes on with the same box, so fullBox contains boundaryBox. With 10 points and an
            // outline of 6, the first loop takes 1 to 5 and this one 6 to 9; with an outline of 0
            // it starts at 1, as point 0 is already in.
            for (int k = std::max(outline, 1); k < n; ++k)
                WidenToPoint(box, pts[size_t(k)]);
            r->fullBox = box;
        }
        r->pieceNumber = 1;
        return r.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int PasteLine(CLS_EdPiece* piece, const uint8_t* item, int form)
{
    if (!piece || !item)
        return 0;
    const ClipItemHeader h = ClipData::ItemHeader(item);
    // The extra data must hold at least the two 32-bit words read below: the line type, then the
    // pen.
    if (h.kind != ClipItemHeader::KIND_LINE || h.extraSize < 8)
        return 0;
    const uint8_t* extra = ClipData::ItemExtra(item, form);
    if (!extra)
        return 0;
    uint32_t words[2];
    memcpy(words, extra, sizeof words);
    // A piece without lines gives its own line options to the first one.
    OPT_Line* lineOptions = piece->GetFirstLine() ? piece->GetFirstLine()->GetLineOptions()
                            : piece->GetOptions()  ? piece->GetOptions()->GetLineOptions()
                                                   : nullptr;
    CLS_EdLine* line = new (std::nothrow) CLS_EdLine(lineOptions);
    if (!line)
        return 0;
    try {
        for (const tagAPOINT& p : ItemPoints(item, form))
            line->AddPoint(p);
    } catch (const std::bad_alloc&) {
        // The piece does not have the line yet, so it is deleted here and the piece stays
        // unchanged.
        delete line;
        return 0;
    }
    line->SetLineType(int32_t(words[0]));
    line->SetPen(int32_t(words[1]));
    line->SetSourceIndexes(-1, -1);
    // Kept, so that the pasted line goes back with the piece.
    line->SetKept(1);
    // Comes after the loop because the orientation depends on the points.
    line->UpdateOrientation();
    piece->AppendLine(line);
    // Counted after appending, so the number includes the new line: in a piece that had 3 lines it
    // becomes 4.
    line->SetNumber(piece->GetLineCount());
    piece->UpdateRect();
    return 1;
}

int PasteFromClipboard(HWND window, EdPasteTarget* target)
{
    if (!target)
        return 0;
    ClipData clip;
    if (!clip.GetFromClipboard(window))
        return 0;
    const int form = ClipData::FormOfTag(clip.Tag());
    // The block is checked before the walk, because the item functions read counts and sizes from
    // its data.
    if (!clip.IsValid() || clip.ItemCount() <= 0 || form < 0)
        return 0;
    int pasted = 0;
    for (const uint8_t* item = clip.FirstItem(); item; item = clip.NextItem(form)) {
        const ClipItemHeader h = ClipData::ItemHeader(item);
        if (h.typeWord == ClipItemHeader::TYPE_PIECE) {
            // The record is deleted at the end of this branch, so the target has to copy whatever
            // it keeps.
            std::unique_ptr<CLS_IOKUS> r(PastePiece(item, form));
            if (r && target->AddPastedPiece(*r))
                ++pasted;
        } else if (h.typeWord == ClipItemHeader::TYPE_LINE) {
            // The current piece is asked for again for each line, so a target that changes it
            // during the paste is followed. Without one, PasteLine returns 0 and the walk goes on.
            pasted += PasteLine(target->CurrentPiece(), item, form);
        }
    }
    return pasted;
}
