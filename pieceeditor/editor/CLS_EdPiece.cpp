// The piece editor's pieces: building from the caller's records, write-back, the piece-wide
// operations, and the piece list box.
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "common/CLS_Kuk.h"
#include "common/CLS_OtherText.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"

#include <commctrl.h>
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// The drag origin is one for the whole editor.
tagFPOINT g_moveAnchor;

// A piece can have no options (the default constructor leaves them null), and its lines are then
// made with null line options.
OPT_Line* LineOptionsOf(OPT_Dilec* o) { return o ? o->GetLineOptions() : nullptr; }

// Even an empty name gets its own heap block, so the destructor and SetName can free a name slot
// without asking where its text came from.
char* EmptyName() { return SvHeapStrDup(""); }

}  // namespace

// ------------------------------------------------------------------------------------ building

void CLS_EdPiece::InitFields()
{
    // The constructors run this first because these members have no initialisers of their own. The
    // destructor walks names, firstLine and texts, so they must hold null until something is put
    // in them.
    for (char*& n : names)
        n = nullptr;
    state = 0;
    recordWord = 0;
    textCapacity = 0;
    lineCount = 0;
    reservedFloat = 0.0f;
    recordFloat = 0.0f;
    twoWords[0] = twoWords[1] = 0;
    rect = FRECT();
    centre = tagFPOINT();
    firstLine = nullptr;
    texts = nullptr;
    options = nullptr;
    secondPoint = tagFPOINT();
    linesBuilt = 0;
    recordFlagA = 0;
    recordFlagB = 0;
    reorderAnchor = nullptr;
    lineA = lineB = nullptr;
    savedViewBits = 0;
}

CLS_EdPiece::CLS_EdPiece()
{
    InitFields();
    for (char*& n : names)
        n = EmptyName();
    state = ST_OK;
    recordWord = 1;
    linesBuilt = 1;
}

CLS_EdPiece::CLS_EdPiece(const CLS_IOKUS& r, OPT_Dilec* opts)
{
    InitFields();
    options = opts;
    // The order here fixes which record name lands under which NAME_ index; WriteRecord hands them
    // back in the same order. A null name becomes an empty one.
    const char* src[NAME_COUNT] = {r.name1, r.name2, r.name3, r.name4, r.name5};
    for (int i = 0; i < NAME_COUNT; ++i)
        names[i] = SvHeapStrDup(src[i] ? src[i] : "");
    recordWord = r.pieceNumber;
    recordFloat = r.markValue;
    // Bits 0 and 1 are merged into one flag, bit 2 stands alone: flags 2 gives A = 1 and B = 0,
    // flags 4 gives A = 0 and B = 1, flags 7 sets both.
    recordFlagA = (r.flags & 0x3u) ? 1 : 0;
    recordFlagB = (r.flags & 0x4u) ? 1 : 0;
    rect = r.fullBox;
    // This is half the width and half the height, not a position on the sheet: left 10 and right
    // 50 give 20, not 30. UpdateRect uses the same formula.
    centre = tagFPOINT((rect.right - rect.left) / 2.0f, (rect.bottom - rect.top) / 2.0f);
    textCapacity = int32_t(r.textCount) + 10;
    if (r.textCount > 0 && r.texts) {
        // Readers of this array stop at the first null entry, so the texts must stay packed from
        // the front. k therefore advances only for a text that was made, while i goes through the
        // record.
        texts = SvHeapAllocArray<CLS_OtherText*>(size_t(textCapacity));
        // A text that cannot be copied is left out rather than ending the array early.
        if (texts)
            for (uint32_t i = 0, k = 0; i < r.textCount; ++i)
                if (CLS_OtherText* t = new (std::nothrow) CLS_OtherText(r.texts[i]))
                    texts[k++] = t;
    }
    // A null outline counts as zero points whatever the record's count says, and the boundary
    // count is cut to the total, so MakeLine stays inside the array: 8 points with a boundary
    // count of 12 give a boundary of 8.
    const int total = r.outline ? int(r.outlineCount) : 0;
    int outline = int(r.outlineBoundaryCount);
    if (outline > total)
        outline = total;
    BuildLines(r.outline, total, outline);
    // The snapshot has to come last, when names and lines are in place, because IsEdited compares
    // the later state with it. The other constructors leave fromRecord false, which makes their
    // pieces count as edited.
    fromRecord = true;
    builtShape = Shape();
}

CLS_EdPiece::CLS_EdPiece(const tagAPOINT* points, int count, int number, OPT_Dilec* opts)
{
    InitFields();
    options = opts;
    // The longest 32-bit number, -2147483648, needs 12 characters with its terminator, so the
    // buffer has room to spare.
    char buf[35];
    snprintf(buf, sizeof buf, "%d", number);
    names[0] = SvHeapStrDup(buf);
    for (int i = 1; i < NAME_COUNT; ++i)
        names[i] = EmptyName();
    state = ST_OK;
    // With an outline of 0 no boundary line is made. There is no record to supply a box, so the
    // rectangle is worked out from the points afterwards.
    BuildLines(points, points ? count : 0, 0);
    UpdateRect();
}

CLS_EdPiece::~CLS_EdPiece()
{
    for (char* n : names)
        SvHeapFree(n);
    for (CLS_EdLine* l = firstLine; l;) {
        // The next pointer is read before the delete, since the line that holds it is gone
        // afterwards.
        CLS_EdLine* nx = l->GetNext();
        delete l;
        l = nx;
    }
    if (texts) {
        for (CLS_OtherText** t = texts; *t; ++t)
            delete *t;
        SvHeapFree(texts);
    }
}

// Appends a line made of points [from, to) with its type; the pen and source indexes come from
// its points.
static CLS_EdLine* MakeLine(OPT_Line* lineOptions, const tagAPOINT* pts, int from, int to, int type)
{
    // A failed allocation returns null, which AppendLine ignores, so the piece is then built
    // without that line.
    CLS_EdLine* line = new (std::nothrow) CLS_EdLine(lineOptions);
    if (!line)
        return nullptr;
    line->SetLineType(type);
    // The first point's pen becomes the pen of the whole line, and Collect later writes the line's
    // pen back to its points. The caller must pass from < to, or this would read a point that is
    // not part of the line.
    line->SetPen(pts[from].atr.GetTypPenAll());
    // The end is exclusive in the parameters but inclusive in the stored indexes: from 5 and to 9
    // store 5 and 8.
    line->SetSourceIndexes(from, to - 1);
    for (int i = from; i < to; ++i)
        line->AddPoint(pts[i]);
    // Done after the loop, so that the orientation is worked out with the points already in the
    // line.
    line->UpdateOrientation();
    return line;
}

void CLS_EdPiece::BuildLines(const tagAPOINT* pts, int total, int outline)
{
    if (!pts || total <= 0)
        return;
    OPT_Line* lo = LineOptionsOf(options);
    if (outline > 0)
        AppendLine(MakeLine(lo, pts, 0, outline, CLS_EdLine::BOUNDARY));
    // Internal lines start at every pen-up point. A final single point (a drill, a notch) is
    // kept as a line of its own.
    int start = outline;
    // Testing i == total first keeps pts[total] from being read. With 10 points, an outline of 4
    // and pen-ups at 4 and 7, the loop starts at 5, closes 4 to 6 at i = 7 and 7 to 9 at i = 10.
    // Point 4 starts a line whatever its pen says. If the outline takes up the whole array, the
    // loop does not run.
    for (int i = outline + 1; i <= total; ++i)
        if (i == total || !pts[i].atr.IsPen()) {
            AppendLine(MakeLine(lo, pts, start, i, CLS_EdLine::INTERNAL));
            start = i;
        }
    if (firstLine) {
        Renumber();
        linesBuilt = 1;
    }
}

void CLS_EdPiece::AppendLine(CLS_EdLine* line)
{
    if (!line)
        return;
    // The tail is found by walking the chain, so it must be fetched before the new line is linked
    // in.
    CLS_EdLine* last = GetLastLine();
    line->SetPrev(last);
    line->SetNext(nullptr);
    if (last)
        last->SetNext(line);
    else
        firstLine = line;
    ++lineCount;
    line->SetNumber(last ? last->GetNumber() + 1 : 1);
    line->RenumberPoints(last && last->LastPoint() ? last->LastPoint()->index + 1 : 1);
}

CLS_EdLine* CLS_EdPiece::GetLastLine() const
{
    CLS_EdLine* l = firstLine;
    while (l && l->GetNext())
        l = l->GetNext();
    return l;
}

void CLS_EdPiece::Renumber()
{
    if (!firstLine)
        return;
    // The first line gets its number before RenumberLines runs, because that call counts on from
    // the line it is started on.
    firstLine->SetNumber(1);
    firstLine->RenumberLines();
    firstLine->RenumberPoints(1);
}

const char* CLS_EdPiece::GetName(int i) const
{
    // A name slot can be null when its heap copy failed in a constructor, so that case also
    // answers with an empty string.
    if (i < 0 || i >= NAME_COUNT || !names[i])
        return "";
    return names[i];
}

int CLS_EdPiece::SetName(int i, const char* text)
{
    if (i < 0 || i >= NAME_COUNT)
        return 0;
    // The copy is made before the old text is freed. That keeps the old name if memory runs out,
    // and it lets text point at this very name.
    char* copy = SvHeapStrDup(text ? text : "");
    if (!copy)
        return 0;
    SvHeapFree(names[i]);
    names[i] = copy;
    return 1;
}

// ---------------------------------------------------------------------------------- write-back

namespace {

// The points that go back: the first kept boundary line first, then every other kept line in
// chain order (a further boundary line too, so that nothing is left out of the record).
struct Output {
    std::vector<tagAPOINT> points;
    int outline = 0;
};

void Collect(const CLS_EdLine* line, std::vector<tagAPOINT>& out)
{
    for (const CLS_EdPoint* p = line->FirstPoint(); p; p = p->next) {
        // A copy is changed, not the point in the line. The line's pen replaces the point's own,
        // so a pen changed on the line reaches the written points; the other attributes go out as
        // the point has them.
        tagAPOINT q = p->point;
        q.atr.SetPenAll(uint16_t(line->GetPen()));
        out.push_back(q);
    }
}

Output Gather(const CLS_EdLine* first)
{
    Output o;
    const CLS_EdLine* boundary = nullptr;
    // Lines that are not kept are passed over, so if the first boundary was dropped a later kept
    // one takes its place.
    for (const CLS_EdLine* l = first; l; l = l->GetNext())
        if (l->Kept() && l->GetLineType() == CLS_EdLine::BOUNDARY) {
            boundary = l;
            break;
        }
    if (boundary) {
        Collect(boundary, o.points);
        // Taken before the other lines are added, so it counts the boundary alone: a boundary of 4
        // points and an internal line of 3 give outline 4 and 7 points. It stays 0 when no
        // boundary line is kept.
        o.outline = int(o.points.size());
    }
    // The boundary is excluded by pointer, not by type, which is how a second boundary line still
    // gets in here.
    for (const CLS_EdLine* l = first; l; l = l->GetNext())
        if (l->Kept() && l != boundary)
            Collect(l, o.points);
    return o;
}

}  // namespace

// Flattens what IsEdited compares into one byte string. It uses Gather, as WriteRecord does, so
// the points compared are the ones that would be written. The texts, the rectangle and the OK mark
// are not part of it, so setting the mark does not count as an edit.
std::string CLS_EdPiece::Shape() const
{
    std::string s;
    for (const char* n : names) {
        s += n ? n : "";
        // The terminator keeps neighbouring names apart: without it "A" and "BC" would give the
        // same bytes as "AB" and "C".
        s += '\0';
    }
    const Output o = Gather(firstLine);
    s.append(reinterpret_cast<const char*>(&o.outline), sizeof o.outline);
    if (!o.points.empty())
        s.append(reinterpret_cast<const char*>(o.points.data()), o.points.size() * sizeof(tagAPOINT));
    return s;
}

int CLS_EdPiece::IsEdited() const
{
    try {
        return !fromRecord || Shape() != builtShape ? 1 : 0;
    } catch (const std::bad_alloc&) {
        // If the comparison cannot be made for lack of memory, the piece is reported as edited, so
        // a caller does not take it for unchanged.
        return 1;
    }
}

IOKUS* CLS_EdPiece::WriteRecord(const IOKUS* input) const
{
    try {
        // Without the OK mark the input is copied, or an empty record returned when there is none.
        // With the mark the record is built from the piece and input is not read.
        if (!IsOk())
            return input ? new IOKUS(*input) : new IOKUS();
        std::unique_ptr<IOKUS> r(new IOKUS());
        if (!r->SetName(GetName(0), GetName(1), GetName(2), GetName(3), GetName(4)))
            return nullptr;
        if (texts)
            for (CLS_OtherText** t = texts; *t; ++t)
                r->AddOtherText(**t);
        // The stored word is wider than the record's field, so only the low 16 bits go out: 70000
        // would become 4464.
        r->pieceNumber = uint16_t(recordWord);
        r->bounds = LRECT(rect);
        const Output o = Gather(firstLine);
        const size_t n = o.points.size();
        if (n > 0) {
            std::vector<tagLPOINT> lp(n);
            std::vector<ATR> atr(n);
            for (size_t i = 0; i < n; ++i) {
                // The cast drops a fraction towards zero, so 12.7 becomes 12 and -12.7 becomes
                // -12; it does not round.
                lp[i] = tagLPOINT(int32_t(o.points[i].x), int32_t(o.points[i].y));
                atr[i] = o.points[i].atr;
            }
            if (!r->SetPoints(lp.data(), int(n), o.outline) || !r->SetAttributes(atr.data(), int(n)))
                return nullptr;
        }
        // Set outside the block above, so a piece with no kept points still writes both counts, as
        // zero.
        r->pointCount = uint32_t(n);
        r->boundaryCount = uint32_t(o.outline);
        return r.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLS_IOKUS* CLS_EdPiece::WriteClsRecord(const CLS_IOKUS* input) const
{
    try {
        // The work is done by WriteRecord on an IOKUS, with a conversion on the way in and another
        // on the way out. A null input becomes an empty IOKUS, so a piece without the OK mark then
        // gives back an empty record.
        std::unique_ptr<IOKUS> in(new IOKUS());
        if (input)
            *in = *input;
        std::unique_ptr<IOKUS> out(WriteRecord(in.get()));
        if (!out)
            return nullptr;
        std::unique_ptr<CLS_IOKUS> r(new CLS_IOKUS());
        *r = *out;
        return r.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

tagAPOINT* CLS_EdPiece::WriteArray(const tagAPOINT* input, int count, int* outCount) const
{
    // Cleared first, so that a caller who gets null also sees a count of 0.
    if (outCount)
        *outCount = 0;
    if (!IsOk()) {
        if (!input || count < 0)
            return nullptr;
        // The extra element keeps the request above zero bytes, so a count of 0 still asks for a
        // real block; null is left to mean failure.
        tagAPOINT* a = SvHeapAllocArray<tagAPOINT>(size_t(count) + 1);
        if (!a)
            return nullptr;
        memcpy(a, input, sizeof(tagAPOINT) * size_t(count));
        if (outCount)
            *outCount = count;
        return a;
    }
    std::vector<tagAPOINT> pts;
    try {
        // Lines go out in plain chain order here, whereas WriteRecord moves the first kept
        // boundary line to the front. The array has no boundary count to go with it.
        for (const CLS_EdLine* l = firstLine; l; l = l->GetNext())
            if (l->Kept())
                Collect(l, pts);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    tagAPOINT* a = SvHeapAllocArray<tagAPOINT>(pts.size() + 1);
    if (!a)
        return nullptr;
    if (!pts.empty())
        memcpy(a, pts.data(), sizeof(tagAPOINT) * pts.size());
    if (outCount)
        *outCount = int(pts.size());
    return a;
}

// ------------------------------------------------------------------------------------- queries

template <class F> void CLS_EdPiece::ForAll(F f)
{
    // The next pointer is read after f has run, so f must not delete the line it is given. Loops
    // that remove lines fetch the next one beforehand instead.
    for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
        f(l);
}

template <class F> void CLS_EdPiece::ForSelected(F f)
{
    // Selection is tested as the walk reaches a line, so a change f makes to a later line's
    // selection still takes effect in the same pass.
    for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
        if (l->Selected())
            f(l);
}

void CLS_EdPiece::UpdateRect()
{
    bool any = false;
    FRECT u;
    for (const CLS_EdLine* l = firstLine; l; l = l->GetNext()) {
        // A line without points has no extent of its own and must not pull the rectangle towards a
        // default one.
        if (!l->FirstPoint())
            continue;
        const FRECT r = l->GetRect();
        if (!any) {
            u = r;
            any = true;
        } else {
            // With y up, bottom takes the smaller value and top the larger. Lines spanning x 0 to
            // 10 and 5 to 20 join to 0 to 20.
            u.left = std::min(u.left, r.left);
            u.right = std::max(u.right, r.right);
            u.bottom = std::min(u.bottom, r.bottom);
            u.top = std::max(u.top, r.top);
        }
    }
    // When no line has points the last rectangle is kept.
    if (any)
        rect = u;
    centre = tagFPOINT((rect.right - rect.left) / 2.0f, (rect.bottom - rect.top) / 2.0f);
}

CLS_EdLine* CLS_EdPiece::FirstLineWithSelectedPoints() const
{
    for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
        if (l->HasSelectedPoints())
            return l;
    return nullptr;
}

CLS_EdLine* CLS_EdPiece::FirstSelectedLine() const
{
    for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
        if (l->Selected())
            return l;
    return nullptr;
}

CLS_EdLine* CLS_EdPiece::NextSelectedLine(const CLS_EdLine* after) const
{
    // A null argument ends the search at once, so a loop over the selected lines has to begin with
    // FirstSelectedLine.
    for (CLS_EdLine* l = after ? after->GetNext() : nullptr; l; l = l->GetNext())
        if (l->Selected())
            return l;
    return nullptr;
}

int CLS_EdPiece::SelectedPointCount() const
{
    int n = 0;
    for (const CLS_EdLine* l = firstLine; l; l = l->GetNext())
        n += l->SelectedCount();
    return n;
}

// This asks about selected points and AnyLineSelected about selected lines; the two are separate
// tests on a line.
int CLS_EdPiece::AnySelected() const { return FirstLineWithSelectedPoints() ? 1 : 0; }

int CLS_EdPiece::AnyLineSelected() const { return FirstSelectedLine() ? 1 : 0; }

CLS_EdLine* CLS_EdPiece::LineContaining(const CLS_EdPoint* node) const
{
    if (!node)
        return nullptr;
    for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
        if (l->Contains(node))
            return l;
    return nullptr;
}

static CLS_EdLine* Nearest(CLS_EdLine* first, tagFPOINT p, int bySegments)
{
    CLS_EdLine* best = nullptr;
    float bestD = FLT_MAX;
    for (CLS_EdLine* l = first; l; l = l->GetNext()) {
        if (!l->FirstPoint())
            continue;
        const float d = l->DistanceTo(p, bySegments);
        // The strict comparison lets the earlier line in the chain win a tie. Testing best as well
        // accepts the first line with points whatever its distance, so the result is null only
        // when no line has points.
        if (!best || d < bestD) {
            best = l;
            bestD = d;
        }
    }
    return best;
}

CLS_EdLine* CLS_EdPiece::NearestLineByPoints(tagFPOINT p) const { return Nearest(firstLine, p, 0); }

CLS_EdLine* CLS_EdPiece::NearestLineBySegments(tagFPOINT p) const { return Nearest(firstLine, p, 1); }

template <class Pred> static CLS_EdLine** LinesWhere(CLS_EdLine* first, Pred pred)
{
    size_t n = 0;
    // The predicate runs twice, once to count and once to fill, so it must give the same answers
    // both times or the second pass would not match the size of the array.
    for (CLS_EdLine* l = first; l; l = l->GetNext())
        n += pred(l) ? 1 : 0;
    if (n == 0)
        return nullptr;
    // One slot more than the matches is reserved for the terminating null. Null as the result can
    // mean no match or no memory.
    CLS_EdLine** out = SvHeapAllocArray<CLS_EdLine*>(n + 1);
    if (!out)
        return nullptr;
    size_t i = 0;
    for (CLS_EdLine* l = first; l; l = l->GetNext())
        if (pred(l))
            out[i++] = l;
    return out;
}

CLS_EdLine** CLS_EdPiece::LinesInRect(const FRECT& r) const
{
    return LinesWhere(firstLine, [&](const CLS_EdLine* l) {
        if (!l->FirstPoint())
            return false;
        // The line's rectangle goes through LRECT first, so the test sees the coordinates as that
        // conversion leaves them.
        const FRECT lr = FRECT(LRECT(l->GetRect()));
        return r.Contains(lr) != 0;
    });
}

CLS_EdLine** CLS_EdPiece::LinesTouchingRect(const FRECT& r) const
{
    // This goes by the line's points, where LinesInRect wants the whole rectangle of the line
    // inside r.
    return LinesWhere(firstLine, [&](const CLS_EdLine* l) { return l->AnyPointInRect(r) != 0; });
}

// ----------------------------------------------------------------------------- selection, marks

int CLS_EdPiece::SelectLine(int32_t number, int on)
{
    // The range test relies on lines being numbered 1 to lineCount, which AppendLine and Unchain
    // keep up.
    if (number < 1 || number > lineCount)
        return 0;
    for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
        if (l->GetNumber() == number) {
            l->Select(on);
            return 1;
        }
    return 0;
}

void CLS_EdPiece::SelectAllLines(int on) { ForAll([&](CLS_EdLine* l) { l->Select(on); }); }

void CLS_EdPiece::SelectAllPoints(int on) { ForAll([&](CLS_EdLine* l) { l->SelectAll(on); }); }

void CLS_EdPiece::HighlightOnly(CLS_EdLine* line)
{
    // Passing null matches no line and so clears the highlight on the whole piece.
    ForAll([&](CLS_EdLine* l) { l->Highlight(l == line ? 1 : 0); });
}

void CLS_EdPiece::ClearMarks()
{
    ForAll([](CLS_EdLine* l) {
        l->MarkSegment(0, nullptr);
        l->MarkPoint(nullptr);
        l->Highlight(0);
    });
}

void CLS_EdPiece::MarkFirstPoints(int on) { ForAll([&](CLS_EdLine* l) { l->MarkFirstPoint(on); }); }

void CLS_EdPiece::MarkCoincidentPoints(int on) { ForAll([&](CLS_EdLine* l) { l->MarkCoincidentPoints(on); }); }

// ------------------------------------------------------------------------------------- edits

void CLS_EdPiece::Move(tagFPOINT position, int start)
{
    // A drag begins with a start call that only records the position. Later calls move by the
    // difference and then reset the anchor: from (10, 10) to (13, 12) moves by (3, 2), and on to
    // (14, 12) by (1, 0). Without the reset the first step would be applied again.
    if (start) {
        g_moveAnchor = position;
        return;
    }
    const tagFPOINT d(position.x - g_moveAnchor.x, position.y - g_moveAnchor.y);
    ForAll([&](CLS_EdLine* l) {
        if (l->Selected() || l->HasSelectedPoints())
            l->Move(d);
    });
    g_moveAnchor = position;
    UpdateRect();
}

static void SmoothLine(CLS_EdLine* l, int mode)
{
    // Modes other than 0, 1 and 2 leave the line as it is.
    if (mode == 0)
        l->Smooth();
    else if (mode == 1 || mode == 2)
        l->SmoothNonUniform(mode);
}

void CLS_EdPiece::Smooth(int mode)
{
    ForAll([&](CLS_EdLine* l) { SmoothLine(l, mode); });
    UpdateRect();
}

void CLS_EdPiece::SmoothSelected(int mode)
{
    ForSelected([&](CLS_EdLine* l) { SmoothLine(l, mode); });
    UpdateRect();
}

void CLS_EdPiece::RestoreSmoothingSelected()
{
    ForSelected([](CLS_EdLine* l) { l->RestoreSmoothing(); });
    UpdateRect();
}

void CLS_EdPiece::RestoreSmoothingAll()
{
    ForAll([](CLS_EdLine* l) { l->RestoreSmoothing(); });
    UpdateRect();
}

void CLS_EdPiece::RestoreOffset(CLS_EdLine* line)
{
    // A line passed in is restored whether or not it is selected; null means the selected lines.
    if (line)
        line->RestoreOffset();
    else
        ForSelected([](CLS_EdLine* l) { l->RestoreOffset(); });
    UpdateRect();
}

void CLS_EdPiece::RestoreOffsetAll()
{
    ForAll([](CLS_EdLine* l) { l->RestoreOffset(); });
    UpdateRect();
}

void CLS_EdPiece::OffsetSelected(float value)
{
    ForSelected([&](CLS_EdLine* l) { l->Offset(value); });
    UpdateRect();
}

void CLS_EdPiece::ReverseSelected() { ForSelected([](CLS_EdLine* l) { l->Reverse(); }); }

void CLS_EdPiece::CloseSelected()
{
    ForSelected([](CLS_EdLine* l) { l->Close(); });
    UpdateRect();
}

void CLS_EdPiece::SelectEverySelected(int x) { ForSelected([&](CLS_EdLine* l) { l->SelectEvery(x); }); }

void CLS_EdPiece::InsertPoints()
{
    ForAll([](CLS_EdLine* l) {
        if (l->HasSelectedPoints())
            l->InsertBeforeSelected();
    });
    // New points upset the running point indexes from there on. The lines themselves are
    // unchanged, so their numbers can stay.
    if (firstLine)
        firstLine->RenumberPoints(1);
    UpdateRect();
}

void CLS_EdPiece::RemovePoints(CLS_EdPoint* node, HWND owner)
{
    // A given node is deleted alone and the selection is ignored; a node that belongs to no line
    // of this piece changes nothing.
    if (node) {
        if (CLS_EdLine* l = LineContaining(node))
            l->DeletePoint(node);
    } else {
        ForAll([&](CLS_EdLine* l) {
            if (l->HasSelectedPoints())
                l->DeleteSelected(owner);
        });
    }
    // A line that has lost its last point is removed here. RemoveLines deletes it, hence the next
    // pointer is taken first.
    for (CLS_EdLine* l = firstLine; l;) {
        CLS_EdLine* nx = l->GetNext();
        if (!l->FirstPoint())
            RemoveLines(l);
        l = nx;
    }
    // Needed even when no line went, since deleting single points leaves gaps in the indexes.
    if (firstLine)
        firstLine->RenumberPoints(1);
    UpdateRect();
}

void CLS_EdPiece::Unchain(CLS_EdLine* line)
{
    // Everything that depends on the line, its predecessor and the piece's pointers to it, is
    // settled before the delete; a pointer left behind would refer to freed memory.
    CLS_EdLine* prev = line->GetPrev();
    if (line == firstLine)
        firstLine = line->GetNext();
    if (lineA == line)
        lineA = nullptr;
    if (lineB == line)
        lineB = nullptr;
    // The anchor goes back to the start marker rather than to null, because null is a separate
    // state.
    if (reorderAnchor == line)
        reorderAnchor = ReorderStart();
    line->Unlink();
    delete line;
    --lineCount;
    if (!firstLine) {
        lineCount = 0;
        return;
    }
    // Renumber from the predecessor's predecessor (its number kept), else from the start.
    CLS_EdLine* from = prev ? prev->GetPrev() : nullptr;
    if (from) {
        from->RenumberLines();
        from->RenumberPoints(from->FirstPoint() ? from->FirstPoint()->index : -1);
    } else {
        Renumber();
    }
}

void CLS_EdPiece::RemoveLines(CLS_EdLine* line)
{
    if (line) {
        // The pointer is looked up in the chain before use, so a line of another piece is ignored.
        // The loop must stop after the removal because l has been deleted.
        for (CLS_EdLine* l = firstLine; l; l = l->GetNext())
            if (l == line) {
                Unchain(line);
                break;
            }
    } else {
        for (CLS_EdLine* l = firstLine; l;) {
            CLS_EdLine* nx = l->GetNext();
            if (l->Selected())
                Unchain(l);
            l = nx;
        }
    }
    UpdateRect();
}

void CLS_EdPiece::ApplyLineProperties(int32_t pen, int32_t lineType, int clockwise)
{
    ForSelected([&](CLS_EdLine* l) { l->ApplyLineProperties(pen, lineType, clockwise); });
}

void CLS_EdPiece::ApplyAttributes(const EdPointRecord& record)
{
    ForAll([&](CLS_EdLine* l) {
        if (l->HasSelectedPoints())
            l->ApplyAttributes(record);
    });
}

// ------------------------------------------------------------------------------------- drawing

void CLS_EdPiece::Draw(KUK* view, HDC dc, int showBreaks, int showAllPoints, int showFirstPoint) const
{
    for (const CLS_EdLine* l = firstLine; l; l = l->GetNext()) {
        // During a drag the lines that stay put are skipped; the test mirrors the one in Move, so
        // the lines drawn are the ones being moved.
        if (IsMoving() && !l->Selected() && !l->HasSelectedPoints())
            continue;
        l->Draw(view, dc, showBreaks, showAllPoints, 0, showFirstPoint);
    }
}

void CLS_EdPiece::DrawOutline(CLS_Kuk* mapping, HDC dc) const
{
    if (!firstLine) {
        TextOutA(dc, 30, 30, "No Lines", 8);
        return;
    }
    for (const CLS_EdLine* l = firstLine; l; l = l->GetNext())
        l->DrawOutline(mapping, dc);
}

// ---------------------------------------------------------------------------------- piece list

namespace {

// The list box's hook: tooltips see its mouse messages, a right-button release toggles the OK mark
// of the piece under it, and its notifications go on to the frame. The host owns it.
class PieceListHook : public sv::SubclassObject {
public:
    explicit PieceListHook(EdPieceListHost& host) : m_host(host) {}

protected:
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override
    {
        switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            if (m_host.toolTip) {
                // The relayed message is rebuilt by hand. The casts through short keep coordinates
                // left of or above the list negative, as can happen while the mouse is captured:
                // 0xFFFB becomes -5, not 65531.
                MSG m = {m_hWnd, msg, wp, lp, DWORD(GetMessageTime()), {}};
                m.pt.x = short(LOWORD(lp));
                m.pt.y = short(HIWORD(lp));
                SendMessageA(m_host.toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
            }
            if (msg == WM_RBUTTONUP)
                ToggleOk(lp);
            break;
        case WM_NOTIFY:
            // The tooltip's tools name the list as their window, so its requests for text arrive
            // here; passing them to the parent lets the frame fill in the same structure through
            // lp.
            SendMessageA(GetParent(m_hWnd), msg, wp, lp);
            break;
        default:
            break;
        }
        // Reached by every case above, so the list box still does its own work, such as selecting
        // on a click.
        return Default(msg, wp, lp);
    }

private:
    void ToggleOk(LPARAM at)
    {
        const LRESULT hit = SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, at);
        const int item = int(LOWORD(hit));
        // The high word is nonzero when the point lies outside the client area. The low word is
        // used directly as a piece index, since items are added in piece order and the list is not
        // sorted.
        if (!HIWORD(hit) && item >= 0 && item < m_host.PieceCount()) {
            if (CLS_EdPiece* p = m_host.PieceAt(item))
                p->SetOk(!p->IsOk());
            // The list is owner-drawn, so it has to be repainted for the changed mark to show.
            InvalidateRect(m_hWnd, nullptr, TRUE);
        }
    }

    EdPieceListHost& m_host;
};

}  // namespace

int PieceListItemHeight() { return 3 * GetSystemMetrics(SM_CYVSCROLL); }

int CreatePieceList(HWND frame, EdPieceListHost* host)
{
    if (!host)
        return 0;
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(frame, GWLP_HINSTANCE));
    // Without LBS_HASSTRINGS an owner-drawn list keeps the value passed for an item instead of a
    // text, which is what lets AddPieceListItem store a piece index.
    HWND list = CreateWindowExA(0, "LISTBOX", "",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                    LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
                                0, 0, 0, 0, frame, reinterpret_cast<HMENU>(INT_PTR(PIECE_LIST_ID)), inst, nullptr);
    if (!list)
        return 0;
    SendMessageA(list, LB_SETITEMHEIGHT, 0, PieceListItemHeight() + 1);
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame, nullptr, inst, nullptr);
    // A missing tooltip is not treated as failure: the list is still set up, and the hook and
    // AddPieceListItem skip the tooltip when its handle is null.
    if (tip) {
        // The automatic setting derives all three delays from one value, so it must precede the
        // two specific ones, which then replace the initial and autopop times. The reshow time
        // stays at a fifth of 1000, that is 200 ms.
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1000);
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
        SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 15000);
        SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    }
    host->pieceList = list;
    host->toolTip = tip;
    // Read before the hook is attached; afterwards the window would report the hook's procedure
    // instead of the list's own.
    host->listProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(list, GWLP_WNDPROC));
    std::unique_ptr<PieceListHook> hook(new PieceListHook(*host));
    // If attaching fails, the hook is destroyed with the local pointer and the list goes on
    // without it.
    if (hook->Attach(list))
        host->listHook = std::move(hook);
    // The handles must already be in the host, because AddPieceListItem takes both from there.
    for (int32_t i = 0; i < host->PieceCount(); ++i)
        AddPieceListItem(host, i);
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    SendMessageA(list, LB_SETTOPINDEX, 0, 0);
    return 1;
}

int AddPieceListItem(EdPieceListHost* host, int32_t index)
{
    if (!host || !host->pieceList)
        return 0;
    const LRESULT item = SendMessageA(host->pieceList, LB_ADDSTRING, 0, LPARAM(index));
    // LB_ERR and LB_ERRSPACE are both negative, so one test covers them; no tool is then added for
    // the missing item.
    if (item < 0)
        return 0;
    if (host->toolTip) {
        const int h = PieceListItemHeight();
        TOOLINFOA ti = {};
        // The version 1 size is accepted by the older common controls library too, which can
        // reject the larger structure.
        ti.cbSize = TTTOOLINFOA_V1_SIZE;
        ti.hwnd = host->pieceList;
        // Tool ids run on from the list's id, so piece 3 has tool 12003 and the index can be found
        // again by subtracting PIECE_LIST_ID.
        ti.uId = UINT_PTR(PIECE_LIST_ID + index);
        ti.rect = {0, index * h, h, (index + 1) * h};
        // No text is stored; the tooltip asks for it when it is about to show, through the
        // WM_NOTIFY that the hook passes on to the frame.
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(host->toolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    return 1;
}
