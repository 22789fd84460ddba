/*
 * Turns the blocks of a DXF drawing into pieces. Open parses the file into m_doc, and GetKus then
 * extracts one block, by the AAMA layer numbers when the format type is 1 and by the generic rules
 * otherwise. Markers, boundary flags, drill pens and layer assignments are settings that stay
 * between extractions; the format type has to be set before Open, because it decides how the
 * layers are numbered. What an extraction finds besides the piece (folds, open lines, far parts,
 * the texts of a refused block) is kept in mutable members that GetKus clears at its start. Reader
 * exceptions leave Open and GetKus as TEState types.
 */
#include "drivers/dxf/ImportDXF.h"
#include "common/geom/Plane.h"

#include "drivers/dxf/DxfOutline.h"
#include "drivers/dxf/DxfReader.h"
#include "runtime/Log.h"
#include "common/SvHeap.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

using namespace dxfimp;

namespace {

// Gives a new upper-case copy that the caller frees with delete[], or null when memory runs out.
// Markers are stored in this form so that a text can be compared after raising its own letters
// alone.
char* UpperCopy(const char* text)
{
    const size_t n = std::strlen(text);
    char* c = new (std::nothrow) char[n + 1];
    if (!c)
        return nullptr;
    // The loop runs to n inclusive, so the terminator is copied too. The cast matters because
    // toupper is undefined for negative values, which letters above 127 would give where char is
    // signed.
    for (size_t i = 0; i <= n; ++i)
        c[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    return c;
}

// Owns a piece until it is handed to the caller.
struct PieceHolder {
    // When an exception leaves the extraction half way, this frees the piece; release() at the end
    // passes it to the caller.
    std::unique_ptr<CLS_IOKUS> k;
    PieceHolder() : k(new (std::nothrow) CLS_IOKUS)
    {
        if (!k)
            throw DXFEx_Memory();
        k->pieceNumber = 1;
    }
};

// Runs f and turns what it throws into the TEState exceptions callers expect: lack of memory
// becomes TEMemory, an outline that does not close becomes TEFormat, and an unknown type becomes
// TEInternal. The three TEState types named here keep their type. A new reader exception needs its
// own handler before the last one, or it is reported as TEInternal.
template <class F> void Translate(F&& f)
{
    try {
        f();
    } catch (DXFEx_Memory&) {
        throw TEState::TEMemory();
    } catch (DXFEx_Boundary&) {
        throw TEState::TEFormat();
    } catch (std::bad_alloc&) {
        throw TEState::TEMemory();
    } catch (TEState::TEHw& hw) {
        throw TEState::TEHw(hw);
    } catch (TEState::TEMemory&) {
        throw;
    } catch (TEState::TEFormat&) {
        throw;
    } catch (...) {
        throw TEState::TEInternal();
    }
}

const DXFLayers* LayersOf(const DXFReader* d) { return d ? d->layers : nullptr; }

}  // namespace

// The default boundary flags are {false, true}, the same pair SetBoundaryLayer goes back to when
// it is given no flags.
ImportDXF::ImportDXF()
    : m_doc(nullptr), m_unit(1000.0), m_format(0), m_drill(), m_drillCount(0), m_nameMarker(nullptr),
      m_sizeMarker(nullptr), m_styleMarker(nullptr), m_useBoundaryFlags(0), m_flagCount(2), m_flags(nullptr),
      m_dropped(0)
{
    m_flags = new bool[2]{false, true};
}

// The format type is still 0 here, so a file opened this way does not get the preset AAMA layers.
// For AAMA, construct without a file, call SetFormatType(1) and then Open. When Open throws, the
// destructor still runs, because the delegated constructor has already finished.
ImportDXF::ImportDXF(const char* file) : ImportDXF()
{
    if (file)
        Open(file);
}

ImportDXF::~ImportDXF()
{
    delete m_doc;
    delete[] m_flags;
    m_flagCount = 0;
    delete[] m_nameMarker;
    delete[] m_sizeMarker;
    delete[] m_styleMarker;
    m_assign.RemoveAll();
}

void ImportDXF::Open(const char* file)
{
    Translate([&] {
        // A second Open replaces the document.
        delete m_doc;
        // Cleared before the new file is read: if parsing throws, the object holds no document,
        // and NumKusu gives 0 instead of using the deleted one.
        m_doc = nullptr;
        std::unique_ptr<DXFReader> doc(new DXFReader(file, 0));
        // The AAMA steps compare the layer index of an entity with fixed numbers such as 1, 4 or
        // 13. Adding the names "0" to "14" in order before Parse makes index and number agree,
        // whatever order the file names its layers in.
        if (m_format == 1) {
            // AAMA layer numbers are layer indexes: layers 0 to 14 come first.
            doc->layers = new DXFLayers;
            for (int i = 0; i < 15; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "%i", i);
                std::unique_ptr<DXFLayer> l(new DXFLayer(name, 0));
                if (!doc->layers->Add(l.get()))
                    throw DXFEx_Memory();
                // Ownership is given up after Add has succeeded; until then the unique_ptr frees
                // the layer if the exception is thrown.
                l.release();
            }
        }
        doc->Parse();
        doc->Close();
        // The document is taken over once Parse and Close have both passed, so m_doc does not
        // point to a half-read drawing.
        m_doc = doc.release();
    });
}

// Type 1 fills in the usual AAMA markers, but just where none is set, so markers given earlier by
// the caller stay. A marker cleared with null before this call gets the default again.
void ImportDXF::SetFormatType(unsigned int type)
{
    m_format = type;
    if (type == 1) {
        if (!m_nameMarker)
            SetMarker(m_nameMarker, "PIECE NAME:");
        if (!m_sizeMarker)
            SetMarker(m_sizeMarker, "SIZE:");
        if (!m_styleMarker)
            SetMarker(m_styleMarker, "STYLE NAME:");
    }
}

// Replaces a marker by an upper-case copy of the text; null removes it, and the names it would
// find are then not looked for. The slot is emptied before the copy is made, so a failed
// allocation leaves it null and not dangling.
void ImportDXF::SetMarker(char*& slot, const char* text)
{
    delete[] slot;
    slot = nullptr;
    if (!text)
        return;
    slot = UpperCopy(text);
    if (!slot)
        throw TEState::TEMemory();
}

void ImportDXF::SetPieceNameString(const char* text) { SetMarker(m_nameMarker, text); }
void ImportDXF::SetSizeNameString(const char* text) { SetMarker(m_sizeMarker, text); }
void ImportDXF::SetStyleNameString(const char* text) { SetMarker(m_styleMarker, text); }

// Copies the flags, so the caller keeps its array, which must hold n values. Null or a count of 0
// or less restores the two default flags.
void ImportDXF::SetBoundaryLayer(bool* flags, int n)
{
    if (!flags || n <= 0) {
        delete[] m_flags;
        m_flags = nullptr;
        m_flagCount = 0;
        bool* d = new (std::nothrow) bool[2]{false, true};
        if (!d)
            throw TEState::TEMemory();
        m_flags = d;
        m_flagCount = 2;
        return;
    }
    bool* c = new (std::nothrow) bool[size_t(n)];
    if (!c)
        throw TEState::TEMemory();
    // The copy is complete before the old array is deleted, so when memory runs out the former
    // flags and their count stay in force.
    std::memcpy(c, flags, size_t(n) * sizeof(bool));
    delete[] m_flags;
    m_flags = c;
    m_flagCount = uint32_t(n);
}

// Gives the new number of drill pens, from 1 to 32, so 0 can mean refusal: the table is full or
// the pen is 32 or more.
int ImportDXF::AddDrillLayer(int pen)
{
    if (m_drillCount >= 32 || pen >= 32)
        return 0;
    m_drill[m_drillCount++] = pen;
    return int(m_drillCount);
}

// Gives the number of assignments after adding, or 0 when the name is null, the pen is negative or
// the list cannot take it.
int ImportDXF::AddLayerAssignement(char* name, int pen)
{
    if (!name || pen < 0)
        return 0;
    ASSIGNMENT a;
    // The zeroed record provides the terminator when a name of 127 or more characters is cut by
    // strncpy.
    std::memset(&a, 0, sizeof a);
    std::strncpy(a.name, name, 127);
    a.number = pen;
    if (!m_assign.Add(&a))
        return 0;
    return m_assign.GetCount();
}

// Gives the pen assigned to a layer, or -1. Case is ignored and the comparison covers the length
// of the layer name, so layer "cut" also takes an assignment named "CUTLINE". The first match in
// list order wins, which makes the order of the AddLayerAssignement calls count.
int ImportDXF::CheckLayerAssignement(char* layerName)
{
    // An empty layer name matches nothing: it would otherwise take the first assignment.
    if (!layerName || !*layerName || !m_assign.GetCount())
        return -1;
    const size_t n = std::strlen(layerName);
    if (!m_assign.GoHead())
        return -1;
    do {
        const ASSIGNMENT* a = m_assign.GetCurrent();
        if (a && _strnicmp(a->name, layerName, n) == 0)
            return a->number;
    } while (m_assign.GoNext());
    return -1;
}

int ImportDXF::GetNumLayers() const
{
    const DXFLayers* l = LayersOf(m_doc);
    return l ? l->GetCount() : 0;
}

// Lists the layer names, each followed by a comma and a space, the last one too: layers A and B
// give "A, B, ". The text lives in m_layerText, so the pointer holds until the next call or the
// end of this object.
char* ImportDXF::GetEnumLayers()
{
    m_layerText.clear();
    if (const DXFLayers* l = LayersOf(m_doc))
        for (int i = 0; i < l->GetCount(); ++i) {
            const char* n = l->GetName(i);
            m_layerText += n ? n : "";
            m_layerText += ", ";
        }
    return &m_layerText[0];
}

unsigned int ImportDXF::NumKusu() const { return m_doc && m_doc->blocks ? m_doc->blocks->GetCount() : 0; }

// The name belongs to the document: the pointer is no longer valid after the next Open.
const char* ImportDXF::GetBlockName(unsigned int index) const
{
    if (!m_doc || !m_doc->blocks || index >= m_doc->blocks->GetCount() || !(*m_doc->blocks)[index])
        return nullptr;
    return (*m_doc->blocks)[index]->name;
}

// Clears the results of the former block, then extracts by the format type. The piece's points are
// less m_origin, which is handed out through origin; with no piece both values are 0. When the
// extraction throws, origin is not written, while the refused name, size and shape can still be
// asked for.
CLS_IOKUS* ImportDXF::GetKus(unsigned int index, float chord, int colourAsPen, double* origin)
{
    CLS_IOKUS* k = nullptr;
    m_origin[0] = m_origin[1] = 0;
    m_folds.clear();
    m_foldOnOutline = false;
    m_openLines = 0;
    m_far = FarLeft();
    m_notchLines = 0;
    m_refusedName.clear();
    m_refusedSize.clear();
    m_refusedShape = ShapeOpen;
    Translate([&] { k = m_format == 1 ? GetKusAAMA(index) : GetKusUnknown(index, chord, colourAsPen); });
    if (k && m_dropped)
        log_debug("IMP_DXF->block %u: %u entities passed over\n", index, m_dropped);
    if (origin) {
        origin[0] = k ? m_origin[0] : 0;
        origin[1] = k ? m_origin[1] : 0;
    }
    return k;
}

// Moves the piece back by its origin, to the place the drawing gives it. Far from zero the float
// coordinates round there; callers that need the exact shape use the overload with origin.
CLS_IOKUS* ImportDXF::GetKus(unsigned int index, float chord, int colourAsPen)
{
    double origin[2] = {0, 0};
    CLS_IOKUS* k = GetKus(index, chord, colourAsPen, origin);
    if (k && (origin[0] != 0 || origin[1] != 0)) {
        // Where the drawing has it.
        tagAPOINT at;
        at.x = float(origin[0]);
        at.y = float(origin[1]);
        MoveKus(k, at);
    }
    return k;
}

// Goes by the name and not the index: without the preset AAMA layers, the layer named 6 can stand
// at any index.
bool ImportDXF::IsFoldLayer(int layer) const
{
    const DXFLayers* ls = LayersOf(m_doc);
    if (!ls || layer < 0 || layer >= ls->GetCount())
        return false;
    const char* name = ls->GetName(layer);
    return name && std::strcmp(name, "6") == 0;
}

namespace {

// The mirror line of a fold layer, kept aside in stored points (two a segment) to be told when it
// lies on the outline.
void KeepFold(const Outline& o, const TEntity& e, std::vector<tagAPOINT>& folds)
{
    if (e.GetType() == DXFW_LINE) {
        const TEntLine& l = static_cast<const TEntLine&>(e);
        if (Finite(l.base) && Finite(l.end)) {
            folds.push_back(o.Stored(l.base.x, l.base.y));
            folds.push_back(o.Stored(l.end.x, l.end.y));
        }
    } else if (e.GetType() == DXFW_POLYLINE) {
        const TEntPolyline& pl = static_cast<const TEntPolyline&>(e);
        // Written as v + 1 < count because the count is unsigned: count - 1 would wrap round for a
        // polyline without vertices. Three vertices give two segments, so four stored points; a
        // vertex that is not finite drops the segments that touch it.
        for (uint32_t v = 0; v + 1 < pl.GetNumVertices(); ++v)
            if (Finite(pl.GetPoint(v)) && Finite(pl.GetPoint(v + 1))) {
                folds.push_back(o.Stored(pl.GetPoint(v).x, pl.GetPoint(v).y));
                folds.push_back(o.Stored(pl.GetPoint(v + 1).x, pl.GetPoint(v + 1).y));
            }
    }
}

}  // namespace

// A fold counts as lying on the outline when both its ends and its middle are within Tolerance of
// boundary edges. The middle is needed because a fold across the piece can end on the outline at
// both sides: in a square of side 100, the diagonal touches two corners, but its middle (50,50) is
// 50 from the nearest edge.
bool ImportDXF::FoldOnBoundary(const CLS_IOKUS& k) const
{
    const uint32_t b = std::min(k.outlineBoundaryCount, k.outline ? k.outlineCount : 0u);
    if (b < 2)
        return false;
    auto onBoundary = [&](const tagAPOINT& p) {
        for (uint32_t i = 0; i + 1 < b; ++i)
            if (geom::SegmentDistance(p.x, p.y, k.outline[i], k.outline[i + 1]) < Tolerance)
                return true;
        return false;
    };
    for (size_t f = 0; f + 1 < m_folds.size(); f += 2) {
        const tagAPOINT& a = m_folds[f];
        const tagAPOINT& e = m_folds[f + 1];
        // A segment shorter than Tolerance has no direction to speak of and would pass the test
        // wherever it touches the outline.
        if (std::hypot(double(e.x) - a.x, double(e.y) - a.y) < Tolerance)
            continue;
        tagAPOINT mid = a;
        mid.x = float((double(a.x) + e.x) / 2);
        mid.y = float((double(a.y) + e.y) / 2);
        if (onBoundary(a) && onBoundary(e) && onBoundary(mid))
            return true;
    }
    return false;
}

int ImportDXF::CheckTolerance(double a, double b) { return Near(a, b) ? 1 : 0; }
int ImportDXF::CheckTolerance(tagAPOINT& a, tagAPOINT& b) { return Near(a, b) ? 1 : 0; }

// Looks in the layer-1 texts of the ENTITIES section for the first that begins with marker and has
// something after it, and copies that rest into buffer. The text is raised to upper case and
// marker is not, so marker must be given in upper case. Without a match buffer is empty but is
// still returned; null means a missing argument, a size of 0 or no document.
char* ImportDXF::AAMAGetUnitString(const char* marker, char* buffer, unsigned int size) const
{
    if (!buffer)
        return nullptr;
    if (size)
        buffer[0] = '\0';
    if (!marker || !size || !m_doc)
        return nullptr;
    if (!m_doc->entities)
        return buffer;
    const size_t ml = std::strlen(marker);
    const DXFEntities& list = *m_doc->entities;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        const TEntity* e = list[i];
        if (!e || e->GetType() != DXFW_TEXT || e->layer != 1)
            continue;
        const char* t = static_cast<const TEntText*>(e)->text;
        if (!t || std::strlen(t) <= ml)
            continue;
        bool same = true;
        for (size_t c = 0; c < ml && same; ++c)
            same = char(std::toupper(static_cast<unsigned char>(t[c]))) == marker[c];
        if (!same)
            continue;
        // At most size - 2 characters are copied: a buffer of 16 takes 14. The next line sets the
        // terminator at the cut or at the end of the text, whichever comes first, and that index
        // stays inside the buffer even for size 1.
        const size_t room = size >= 2 ? size - 2 : 0;
        std::strncpy(buffer, t + ml, room);
        buffer[std::min(room, std::strlen(t + ml))] = '\0';
        return buffer;
    }
    return buffer;
}

// The outline's layer holds lines that do not close as one outline in their order: the largest
// closed chain among them is the outline, moved to the front, and the others follow it as inner
// lines (counted in m_openLines). DXFEx_Boundary when none closes.
uint32_t ImportDXF::CloseAmongOutlineLines(Outline& o) const
{
    const uint32_t n = o.Count();
    if (n < 4)
        throw DXFEx_Boundary();
    // A piece that only lends the outline's array to the chain search.
    struct Lent {
        CLS_IOKUS k;
        // The array belongs to the Outline. This body runs before k is destroyed, so the pointer
        // is gone by the time the piece's own destructor looks at it.
        ~Lent() { k.outline = nullptr; }
    } lent;
    lent.k.outline = &o[0];
    lent.k.outlineCount = n;
    ImportDXF& self = const_cast<ImportDXF&>(*this);
    unsigned bestFirst = 0, bestLast = 0;
    const float best = self.LargestChain(lent.k, false, bestFirst, bestLast);
    // A closed chain repeats its first point at the end, so even a triangle needs 4 points. The
    // negated comparison also refuses a size that is not a number.
    if (!(best > 0) || bestLast - bestFirst + 1 < 4)
        throw DXFEx_Boundary();
    const uint32_t B = self.MoveBoundary(&lent.k, bestFirst, bestLast);
    // A point without the pen begins a run, so this counts lines and not points: two separate
    // lines after the boundary add 2.
    for (uint32_t i = B; i < n; ++i)
        if (!o[i].atr.IsPen())
            ++m_openLines;
    return B;
}

// Takes out the runs and texts lying farther from the boundary's box than FarReach or the box's
// longer side, whichever is greater. With a box 10000 wide the reach is 39370, so a point 50000
// outside goes; with a box 80000 wide it stays. Boundary points are not tested, and without a
// boundary nothing is removed.
void ImportDXF::LeaveOutFar(CLS_IOKUS& k) const
{
    const uint32_t n = k.outline ? k.outlineCount : 0, B = std::min(k.outlineBoundaryCount, n);
    if (B == 0 || (B == n && !(k.texts && k.textCount)))
        return;  // no boundary, or nothing beside it
    FRECT box;
    Bounds(k.outline, 0, B, box);
    const double span = std::max(double(box.right) - box.left, double(box.top) - box.bottom);
    const double reach = std::max(FarReach, span);
    // How far a point lies beyond the outline's box, along the farther axis.
    const auto beyond = [&](double x, double y) {
        const double d = std::max({double(box.left) - x, x - double(box.right), double(box.bottom) - y,
                                   y - double(box.top), 0.0});
        if (d <= reach)
            return false;
        m_far.farthest = std::max(m_far.farthest, std::isfinite(d) ? d : HUGE_VAL);
        return true;
    };
    // The points kept are copied once a line is left out: until then they are the outline's own.
    std::vector<tagAPOINT> kept;
    bool leftOut = false;
    // A run is a point and the pen points that follow it. It is kept or left out whole, so one far
    // point takes its entire line with it.
    for (uint32_t i = B; i < n;) {
        uint32_t j = i + 1;
        while (j < n && k.outline[j].atr.IsPen())
            ++j;
        bool away = false;
        for (uint32_t q = i; q < j; ++q)
            away = beyond(k.outline[q].x, k.outline[q].y) || away;
        if (away && !leftOut) {
            // At the first run left out, all the points before it are copied, the boundary among
            // them; later runs are added as they prove near. A piece with nothing far away costs
            // no copy.
            leftOut = true;
            kept.assign(k.outline, k.outline + i);
        }
        if (!away) {
            if (leftOut)
                kept.insert(kept.end(), k.outline + i, k.outline + j);
        } else if (k.outline[i].atr.IsDrill()) {
            ++m_far.points;
        } else if (j - i > 1) {
            ++m_far.lines;
        }
        i = j;
    }
    if (leftOut && kept.size() != n && !k.SetPoints(kept.data(), int(kept.size()), int(B)))
        throw DXFEx_Memory();
    // Goes from the last text to the first, so that deleting one does not disturb the indexes
    // still to be visited.
    for (int t = int(k.texts ? k.textCount : 0) - 1; t >= 0; --t)
        if (k.texts[t].GetRecord() == 3 && beyond(k.texts[t].GetPosTxt_X(), k.texts[t].GetPosTxt_Y())) {
            k.DelOtherText(t);
            ++m_far.texts;
        }
}

// Tells why CloseAmongOutlineLines refused the outline. When a closed chain is found after all, it
// must have failed for enclosing nothing, and its distinct points decide which case it is: a chain
// A-B-B-A has 2 and gives ShapeFewPoints, while 3 or more give ShapeNoArea.
ImportDXF::RefusedShape ImportDXF::ClosedShape(Outline& o) const
{
    if (o.Count() < 4)
        return ShapeOpen;
    struct Lent {
        CLS_IOKUS k;
        ~Lent() { k.outline = nullptr; }
    } lent;
    lent.k.outline = &o[0];
    lent.k.outlineCount = o.Count();
    unsigned first = 0, last = 0;
    if (!const_cast<ImportDXF&>(*this).FindBoundary(&lent.k, 0, first, last))
        return ShapeOpen;
    // Fewer than 3 distinct points, else points on one line.
    const tagAPOINT* P = lent.k.outline;
    uint32_t distinct = 0;
    for (uint32_t i = first; i <= last && distinct < 3; ++i) {
        bool seen = false;
        // Points are compared exactly, without Tolerance, and the count stops at 3 because more
        // would not change the answer.
        for (uint32_t j = first; j < i && !seen; ++j)
            seen = P[j].x == P[i].x && P[j].y == P[i].y;
        distinct += seen ? 0 : 1;
    }
    return distinct < 3 ? ShapeFewPoints : ShapeNoArea;
}

// To be reached through GetKus, which clears the folds, counters and far parts that the steps add
// to and translates the exceptions. Gives null without a document; the caller owns the piece.
CLS_IOKUS* ImportDXF::GetKusAAMA(unsigned int index) const
{
    m_dropped = 0;
    if (!m_doc)
        return nullptr;
    const TBlock& blk = BlockAt(*m_doc, index);
    PieceHolder h;
    Outline o(m_unit, 30);
    ReadAAMABoundary(blk, o, *h.k);
    // Copies go before the closing test: an outline drawn twice would otherwise not pass as one
    // single chain.
    DropCopies(o, 0);
    const uint32_t B = CloseAAMABoundary(o, *h.k);
    ReadAAMAInnerLines(blk, o);
    DropCopies(o, 0);
    ChainRuns(o, B);
    // Points are marked after copies are dropped and runs are chained, so the marks land on the
    // points that remain. Drills are added here too, behind the chained lines, and so take no part
    // in the chaining.
    MarkAAMAPoints(blk, o);
    TakeAAMAStyleName(*h.k);
    m_origin[0] = o.OriginX();
    m_origin[1] = o.OriginY();
    o.GiveTo(h.k.get(), B);
    // Comes before SetRects, so that the rectangles are taken from the points that stay in the
    // piece.
    LeaveOutFar(*h.k);
    SetRects(h.k.get());
    m_foldOnOutline = FoldOnBoundary(*h.k);
    return h.k.release();
}

// The boundary from the layer-1 polylines, names from layer-1 texts.
void ImportDXF::ReadAAMABoundary(const TBlock& blk, Outline& o, CLS_IOKUS& k) const
{
    // Polylines of layer 1 alone make up the boundary. A LINE on that layer is read later by
    // ReadAAMAInnerLines, when the boundary is already settled, so it cannot help to close it.
    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        if (!e || e->layer != 1)
            continue;
        if (e->GetType() == DXFW_POLYLINE || e->GetType() == DXFW_LWPOLYLINE) {
            // The R2000 exports draw the outline as light-weight polylines.
            const uint32_t mark = o.Count();
            if (e->GetType() == DXFW_POLYLINE)
                AddPolyline(o, *static_cast<const TEntPolyline*>(e), 1, false, true);
            else
                AddLWPolyline(o, *static_cast<const TEntLWPolyline*>(e), 1);
            Settle(o, mark, *m_doc, e->GetType());
        } else if (e->GetType() == DXFW_TEXT) {
            const char* t = static_cast<const TEntText*>(e)->text;
            if (t)
                TakeAAMAName(k, t);
        }
    }
}

// The piece's name and size from a text that begins with their markers; the first of each holds.
void ImportDXF::TakeAAMAName(CLS_IOKUS& k, const char* t) const
{
    // The text must be longer than its marker: "SIZE:" alone is passed over and leaves the size
    // open for a later text, while "SIZE: 40" sets it.
    if (!k.name1 && m_nameMarker && std::strlen(t) > std::strlen(m_nameMarker) && BeginsWith(t, m_nameMarker))
        SetPieceName(&k, 0, AfterBlanks(t + std::strlen(m_nameMarker)));
    if (!k.name2 && m_sizeMarker && std::strlen(t) > std::strlen(m_sizeMarker) && BeginsWith(t, m_sizeMarker))
        SetPieceName(&k, 1, AfterBlanks(t + std::strlen(m_sizeMarker)));
}

// The count of boundary points: all the outline read so far when it closes, else the chain
// closed among its lines.
uint32_t ImportDXF::CloseAAMABoundary(Outline& o, const CLS_IOKUS& k) const
{
    // A triangle closes on four points. The whole layer is the boundary when it is one chain
    // (another outline after it, not a copy, makes it the largest of them).
    const uint32_t B = o.Count();
    uint32_t first = 0, last = 0;
    // The quick way out: at least 4 points, ends that meet, and a first chain that spans the whole
    // outline from 0 to B - 1. Otherwise the lines are searched for their largest closed chain.
    if (B >= 4 && Near(o[0], o.Last()) && NextChain(&o[0], B, 0, first, last) && first == 0 && last + 1 == B)
        return B;
    uint32_t closed = 0;
    try {
        closed = CloseAmongOutlineLines(o);
    } catch (DXFEx_Boundary&) {
        // Lines that close on nothing (A-B-A, points on one line) give the piece without a
        // boundary, for its caller to tell why; else it is refused, told by its name texts.
        m_refusedName = k.name1 ? k.name1 : "";
        m_refusedSize = k.name2 ? k.name2 : "";
        m_refusedShape = ClosedShape(o);
        throw;
    }
    return closed;
}

// Inner lines and contours, and the fold lines kept aside.
void ImportDXF::ReadAAMAInnerLines(const TBlock& blk, Outline& o) const
{
    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        if (!e)
            continue;
        const int L = e->layer;
        const uint32_t mark = o.Count();
        // Keeping a fold aside does not take it out of the piece: a LINE on layer 6 is also added
        // below as an inner line, whereas a polyline there is just kept for the fold test.
        if (IsFoldLayer(L))
            KeepFold(o, *e, m_folds);
        if (e->GetType() == DXFW_LINE) {
            if (L == 1 || L == 11)
                AddLine(o, *static_cast<const TEntLine*>(e), 1);
            else if ((L >= 5 && L <= 10) || L == 14)
                AddLine(o, *static_cast<const TEntLine*>(e), 2);
            else if (L == 4)
                ++m_notchLines;  // notches are points on their layer; a line there is not read
        } else if (e->GetType() == DXFW_POLYLINE && (L == 8 || L == 11 || L == 14)) {
            AddPolyline(o, *static_cast<const TEntPolyline*>(e), L == 11 ? 1 : 2, false, true);
        } else if (e->GetType() == DXFW_LWPOLYLINE && (L == 8 || L == 11 || L == 14)) {
            AddLWPolyline(o, *static_cast<const TEntLWPolyline*>(e), L == 11 ? 1 : 2);
        }
        Settle(o, mark, *m_doc, e->GetType());
    }
}

// Drills (layer 13) added; turn points (layer 2) and notches (layer 4) marked on the outline
// point they lie on.
void ImportDXF::MarkAAMAPoints(const TBlock& blk, Outline& o) const
{
    for (uint32_t i = 0; i < blk.GetCount(); ++i) {
        const TEntity* e = blk[i];
        if (!e || e->GetType() != DXFW_POINT || !Finite(e->base))
            continue;
        const int L = e->layer;
        if (L == 13) {
            const uint32_t mark = o.Count();
            o.GrowPoints(2);
            // A drill is a run of its own: a point with the pen up and one with the pen down at
            // the same place, both flagged F_DRILL.
            o.Add(e->base.x, e->base.y, 1, 0, F_DRILL);
            o.Add(e->base.x, e->base.y, 1, 1, F_DRILL);
            Settle(o, mark, *m_doc, DXFW_POINT);
        } else if (L >= 2 && L <= 4) {
            const tagAPOINT p = o.Stored(e->base.x, e->base.y);
            // The first point within tolerance takes the mark and the search ends. On a closed
            // outline, whose first and last points coincide, the mark goes to the first. Layer 3
            // comes this far but sets nothing.
            for (uint32_t q = 0; q < o.Count(); ++q)
                if (Near(o[q], p)) {
                    if (L == 2)
                        o[q].atr.SetTurn(1);
                    else if (L == 4)
                        o[q].atr.SetNotch(1);
                    break;
                }
        }
    }
}

// The style name from the layer-1 texts of the ENTITIES section.
void ImportDXF::TakeAAMAStyleName(CLS_IOKUS& k) const
{
    if (!m_styleMarker || !m_doc->entities)
        return;
    const size_t ml = std::strlen(m_styleMarker);
    const DXFEntities& list = *m_doc->entities;
    // Stops once name4 is set, so the first fitting text gives the style name. It is read from
    // ENTITIES and not from the block, so each piece of the drawing gets the same one.
    for (uint32_t i = 0; i < list.GetCount() && !k.name4; ++i) {
        const TEntity* e = list[i];
        if (!e || e->GetType() != DXFW_TEXT || e->layer != 1)
            continue;
        const char* t = static_cast<const TEntText*>(e)->text;
        if (t && std::strlen(t) > ml && BeginsWith(t, m_styleMarker))
            SetPieceName(&k, 3, AfterBlanks(t + ml));
    }
}

// Finds the pen of an entity in falling order: its colour when colourAsPen is set and the colour
// is above 0, the pen assigned to its layer, the first number in the layer name, and last the
// layer index. A layer the document does not have gives 0.
int ImportDXF::GetPen(int layer, int color, int colourAsPen)
{
    const DXFLayers* ls = LayersOf(m_doc);
    const bool known = ls && layer >= 0 && layer < ls->GetCount();
    if (colourAsPen) {
        // 256 is "by layer": the layer's own colour.
        if (color == 256)
            color = known && (*ls)[uint32_t(layer)] ? (*ls)[uint32_t(layer)]->color : 0;
        if (color > 0)
            return color;
    }
    if (!known)
        return 0;
    const DXFLayer* l = (*ls)[uint32_t(layer)];
    char* name = l ? l->name : nullptr;
    if (!name)
        return layer;
    const int a = CheckLayerAssignement(name);
    if (a >= 0)
        return a;
    // Reads from the first digit to the end of that number: "CUT12B" gives 12 and "A-7" gives 7,
    // as the sign is not part of it.
    for (const char* c = name; *c; ++c)
        if (*c >= '0' && *c <= '9')
            return std::atoi(c);
    return layer;
}
