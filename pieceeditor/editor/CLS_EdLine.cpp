// The piece editor's points and lines.
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/editor/YRPEResource.h"
#include "pieceeditor/view/KUK.h"
#include "common/CLS_Kuk.h"
#include "common/CLS_Language.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"
#include "drivers/offset/MTH_Offset.h"
#include "runtime/CLS_Spline.h"
#include "runtime/Geometry.h"
#include "common/Points.h"

#include <atomic>
#include <cfloat>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

// Keeps a polyline as a doubly linked list of points and edits, measures, smooths, offsets and
// draws it. Besides its own points a line can hold a smoothed and an offset version, which are
// lines themselves; Current() gives the list that reads and edits work on, and TakeCurrentAsOwn
// moves that list back into the line before a split or a merge. The points live in slots of one
// shared store guarded by a spin lock. Edits change the links first and then refresh what is
// derived from them: the selected count, the rectangle, the orientation and the point indexes,
// which run on through the following lines.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The linker places __ImageBase at the start of this module, and that address is the module's
// HINSTANCE. String resources are thus found in this module, whichever program loaded it.
HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

float Dist(float ax, float ay, float bx, float by)
{
    // The operands are widened before the subtraction, so the difference of two large, close
    // floats is squared in double precision.
    const double dx = double(ax) - bx, dy = double(ay) - by;
    return float(std::sqrt(dx * dx + dy * dy));
}

// Pens and brushes of one drawing pass.
struct MarkTools {
    HBRUSH selected;
    HBRUSH hollow;
};

// Puts the old brush and pen back before it returns, so the caller may delete the pen and the
// tools afterwards. A selected point is filled, any other is hollow.
void DrawMark(KUK* view, HDC dc, const CLS_EdPoint& p, HPEN pen, const MarkTools& tools)
{
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, p.IsSelected() ? tools.selected : tools.hollow);
    view->DrawPointMark(dc, int(p.point.x), int(p.point.y));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

}  // namespace

// ---------------------------------------------------------------------------------------- point

namespace {

// The store of the points: blocks of PointsABlock slots, and a stack of the free ones. A
// smoothing or an offset of a long line makes and frees its points by the ten thousand, and a
// block of the heap for each costs some ten times what a slot does; the free slots are kept in
// an array of their own, so that taking one does not wait for a read of the slot freed before
// it. The blocks go back to the heap when the last point is freed.
class PointStore {
public:
    void* Take()
    {
        Lock();
        void* p = TakeLocked();
        Unlock();
        return p;
    }

    // The points of a whole line taken or given back under one hold of the lock.
    class Run {
    public:
        // The lock is not recursive. While a Run lives, the same thread must not use new or delete
        // on a CLS_EdPoint, or it would spin forever on the lock it holds itself.
        explicit Run(PointStore& store) : store_(store) { store_.Lock(); }
        ~Run() { store_.Unlock(); }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        void* Take() { return store_.TakeLocked(); }
        void Give(void* p) { store_.GiveLocked(p); }

    private:
        PointStore& store_;
    };

    void Give(void* p)
    {
        if (!p)
            return;
        Lock();
        GiveLocked(p);
        Unlock();
    }

private:
    static const size_t PointsABlock = 1024;
    // The slots hold raw bytes: taking one runs no constructor, and giving one back runs no
    // destructor.
    struct alignas(CLS_EdPoint) Slot {
        unsigned char bytes[sizeof(CLS_EdPoint)];
    };
    struct Block {
        Block* next;
        Slot slots[PointsABlock];
    };

    // The editor runs on one thread; the lock only keeps another from breaking the stack.
    void Lock()
    {
        // Acquire here pairs with the release in Unlock, so the next holder sees the stack and the
        // counters as the last one left them. A waiting thread yields its time slice instead of
        // spinning hard.
        while (busy_.test_and_set(std::memory_order_acquire))
            SwitchToThread();
    }
    void Unlock() { busy_.clear(std::memory_order_release); }

    void* TakeLocked()
    {
        // Null only when the stack is empty and no new block could be had; live_ is raised only
        // after that test, so a failed take leaves the counters right.
        if (count_ == 0 && !Grow())
            return nullptr;
        ++live_;
        return free_[--count_];
    }

    void GiveLocked(void* p)
    {
        // The stack has room for every slot there is.
        free_[count_++] = p;
        // live_ counts the slots in use. At zero every slot is back on the stack, so no point can
        // still refer to a block and all of them can go. A caller must therefore not read a point
        // after giving it back.
        if (--live_ == 0)
            FreeBlocks();
    }

    // Only when no slot is free.
    bool Grow()
    {
        // The stack is enlarged before the block is allocated, so a slot can later be given back
        // without allocating. If the block then fails, slots_ is unchanged: the larger array stays
        // in use and the next call simply sizes it again.
        void** room = static_cast<void**>(std::realloc(free_, (slots_ + PointsABlock) * sizeof(void*)));
        if (!room)
            return false;
        // Stored at once, because realloc may have moved the array and the old pointer is no
        // longer valid even if the next allocation fails.
        free_ = room;
        Block* b = static_cast<Block*>(std::malloc(sizeof(Block)));
        if (!b)
            return false;
        b->next = blocks_;
        blocks_ = b;
        slots_ += PointsABlock;
        // Taken from the top: the slots of a new block go out in the order of their addresses.
        for (size_t i = PointsABlock; i-- > 0;)
            free_[count_++] = &b->slots[i];
        return true;
    }

    void FreeBlocks()
    {
        while (blocks_) {
            Block* n = blocks_->next;
            std::free(blocks_);
            blocks_ = n;
        }
        std::free(free_);
        free_ = nullptr;
        // The counters go to zero together with the pointers, so the next Take finds an empty
        // stack and starts again with a first block.
        count_ = slots_ = 0;
    }

    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
    void** free_ = nullptr;  // the free slots, room for slots_ of them
    size_t count_ = 0;
    size_t slots_ = 0;
    Block* blocks_ = nullptr;
    size_t live_ = 0;
};

PointStore g_points;

}  // namespace

void* CLS_EdPoint::operator new(size_t size)
{
    // Relies on the nothrow form for the slot and only turns its null into bad_alloc, so both
    // forms of new draw on the same store and either delete fits them.
    void* p = operator new(size, std::nothrow);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* CLS_EdPoint::operator new(size_t size, const std::nothrow_t&) noexcept
{
    // A slot fits exactly one CLS_EdPoint. A request of another size, as from a larger derived
    // class, is refused instead of overrunning the slot.
    return size == sizeof(CLS_EdPoint) ? g_points.Take() : nullptr;
}

void CLS_EdPoint::operator delete(void* p) noexcept { g_points.Give(p); }

void CLS_EdPoint::operator delete(void* p, const std::nothrow_t&) noexcept { g_points.Give(p); }

CLS_EdPoint::CLS_EdPoint() : point(), index(-1), prev(nullptr), next(nullptr), options(nullptr), state(0) {}

// Copies the place, attributes, index and state but leaves the links null, so a copy can be put
// into a list without pointing into the one it came from.
CLS_EdPoint::CLS_EdPoint(const CLS_EdPoint& other, OPT_Bod* opts)
    : point(other.point), index(other.index), prev(nullptr), next(nullptr), options(opts), state(other.state)
{
}

// Unlike the copy constructor this copies the links as well. Use it for loose points: assigning to
// a point that sits in a list would overwrite its place in the chain.
CLS_EdPoint& CLS_EdPoint::operator=(const CLS_EdPoint& other)
{
    point = other.point;
    index = other.index;
    prev = other.prev;
    next = other.next;
    options = other.options;
    state = other.state;
    return *this;
}

// Returns the whole old state word, not just the selected bit. The line's selectedCount is not
// touched, so the caller has to adjust it or call Recount.
uint32_t CLS_EdPoint::Select(int on)
{
    const uint32_t old = state;
    state = on ? (state | ST_SELECTED) : (state & ~ST_SELECTED);
    return old;
}

uint32_t CLS_EdPoint::Mark(int on)
{
    const uint32_t old = state;
    state = on ? (state | ST_MARKED) : (state & ~ST_MARKED);
    return old;
}

// Looks only at the two direct neighbours, the next one first. The two ends of a closed line are
// not neighbours in the list, so callers that care about the seam handle it themselves.
CLS_EdPoint* CLS_EdPoint::CoincidentNeighbour() const
{
    if (next && SameXY(next->point, point))
        return next;
    if (prev && SameXY(prev->point, point))
        return prev;
    return nullptr;
}

void CLS_EdPoint::Draw(KUK* view, HDC dc) const
{
    view->PrepareDC(dc);
    view->SetPointStyle(1, 3);
    LOGPEN current = {};
    // The mark takes its colour from the pen that is selected in the DC at this moment; only the
    // width is chosen here, 2 for a marked point and 1 otherwise.
    HGDIOBJ curPen = GetCurrentObject(dc, OBJ_PEN);
    GetObjectA(curPen, sizeof current, &current);
    HPEN pen = CreatePen(PS_SOLID, IsMarked() ? 2 : 1, current.lopnColor);
    MarkTools tools = {CreateSolidBrush(RGB(0, 0, 255)), static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))};
    const int oldFill = SetPolyFillMode(dc, WINDING);
    DrawMark(view, dc, *this, pen, tools);
    SetPolyFillMode(dc, oldFill);
    DeleteObject(tools.selected);
    DeleteObject(pen);
    view->RestoreDC(dc);
}

float CLS_EdPoint::Distance(float x, float y) const { return Dist(point.x, point.y, x, y); }

// Measures to the segment that ends in this point, that is from prev to here. Without a prev the
// distance is to the point itself.
float CLS_EdPoint::DistanceToSegment(float x, float y) const
{
    if (!prev)
        return Distance(x, y);
    const double ax = prev->point.x, ay = prev->point.y, bx = point.x, by = point.y;
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    // A segment of no length would divide by zero below; both its ends are the same place, so the
    // distance to either will do.
    if (len2 == 0.0)
        return prev->Distance(x, y);
    // t is the foot of the perpendicular along the segment, 0 at prev and 1 here. From (0,0) to
    // (10,0) the query (4,3) gives t = 0.4, a foot at (4,0) and a distance of 3.
    const double t = ((x - ax) * dx + (y - ay) * dy) / len2;
    const double fx = ax + t * dx, fy = ay + t * dy;
    const bool inX = fx >= std::min(ax, bx) && fx <= std::max(ax, bx);
    const bool inY = fy >= std::min(ay, by) && fy <= std::max(ay, by);
    // A foot outside the segment's box lies beyond an end, so the nearer end counts. For (0,0) to
    // (10,0) the query (13,4) has its foot at (13,0), and the result is 5, the distance to (10,0).
    if (inX && inY)
        return float(std::sqrt((x - fx) * (x - fx) + (y - fy) * (y - fy)));
    return std::min(prev->Distance(x, y), Distance(x, y));
}

float CLS_EdPoint::DistanceToNextSegment(float x, float y) const
{
    // The last point starts no segment; FLT_MAX keeps it from winning a search for the smallest
    // distance.
    return next ? next->DistanceToSegment(x, y) : FLT_MAX;
}

// This point's own index is the base and stays as it is; the points after it count up from there
// to the end of the list.
void CLS_EdPoint::RenumberFollowing()
{
    for (CLS_EdPoint* p = this; p->next; p = p->next)
        p->next->index = p->index + 1;
}

// Changes only the attributes flagged in the record: with add set they are switched on, otherwise
// off, and unflagged ones keep their value. SetAttributes differs in that it writes every flag and
// the position too.
void CLS_EdPoint::ApplyAttributes(const EdPointRecord& r)
{
    ATR& a = point.atr;
    if (r.add) {
        // Turn and smooth exclude each other, as do size notch and width notch below: setting one
        // clears the other. If a record flags both of a pair, the later line wins, so smooth beats
        // turn and width notch beats size notch.
        if (r.turn) { a.SetTurn(1); a.SetSm(0); }
        if (r.smooth) { a.SetSm(1); a.SetTurn(0); }
        if (r.arc) a.SetArc(1);
        if (r.drill) a.SetDrill(1);
        if (r.notch) a.SetNotch(1);
        if (r.stencil) a.SetSt(1);
        if (r.sizeNotch) { a.SetSNotch(1); a.SetWNotch(0); }
        if (r.widthNotch) { a.SetWNotch(1); a.SetSNotch(0); }
        if (r.penDown) a.SetUpDown(1);
        // A point has one type value, so axis, text and annotation compete for it, in that order
        // of preference.
        if (r.axis) a.SetTypPoint(13);
        else if (r.text) a.SetTypPoint(uint8_t(r.type));
        else if (r.annotation) a.SetTypPoint(17);
        return;
    }
    if (r.turn) a.SetTurn(0);
    if (r.smooth) a.SetSm(0);
    if (r.arc) a.SetArc(0);
    if (r.drill) a.SetDrill(0);
    if (r.notch) a.SetNotch(0);
    if (r.stencil) a.SetSt(0);
    if (r.sizeNotch) a.SetSNotch(0);
    if (r.widthNotch) a.SetWNotch(0);
    if (r.penDown) a.SetUpDown(0);
    const uint8_t t = a.GetTypPoint();
    // The type is cleared only if the record flags the kind the point has: 17 for an annotation,
    // 13 for an axis, any other value counted as text. Removing text thus leaves an axis point
    // alone.
    if ((t == 17 && r.annotation) || (t != 17 && t != 13 && r.text) || (t == 13 && r.axis))
        a.SetTypPoint(0);
}

void CLS_EdPoint::SetAttributes(EdPointRecord r)
{
    ATR& a = point.atr;
    a.SetTurn(r.turn);
    a.SetSm(r.smooth);
    a.SetArc(r.arc);
    a.SetDrill(r.drill);
    a.SetNotch(r.notch);
    a.SetSNotch(r.sizeNotch);
    a.SetWNotch(r.widthNotch);
    a.SetUpDown(r.penDown);
    a.SetSt(r.stencil);
    if (r.axis) a.SetTypPoint(13);
    else if (r.text) a.SetTypPoint(uint8_t(r.type));
    else if (r.annotation) a.SetTypPoint(17);
    point.x = r.x;
    point.y = r.y;
}

void CLS_EdPoint::GetAttributes(EdPointRecord* r) const
{
    const ATR& a = point.atr;
    r->penDown = uint8_t(a.IsPen());
    r->turn = uint8_t(a.IsTurn());
    r->smooth = uint8_t(a.IsSm());
    r->stencil = uint8_t(a.IsSt());
    r->drill = uint8_t(a.IsDrill());
    r->arc = uint8_t(a.IsArc());
    r->notch = uint8_t(a.IsNotch());
    r->sizeNotch = uint8_t(a.IsSNotch());
    r->widthNotch = uint8_t(a.IsWNotch());
    r->axis = uint8_t(a.IsAxis());
    r->text = uint8_t(a.IsText());
    r->annotation = uint8_t(a.IsAnnotation());
    r->type = a.GetTypPoint();
    r->x = point.x;
    r->y = point.y;
    r->index = index;
}

// ----------------------------------------------------------------------------------------- line

CLS_EdLine::CLS_EdLine() : CLS_EdLine(nullptr) {}

// A new line has no numbers yet (-1), counts as clockwise until UpdateOrientation has looked at
// its points, and is kept.
CLS_EdLine::CLS_EdLine(OPT_Line* opts)
    : firstSource(-1), lastSource(-1), number(-1), lineType(OTHER), pen(0), selectedCount(0),
      state(ST_CLOCKWISE | ST_KEPT), rect(), first(nullptr), last(nullptr), prevLine(nullptr),
      nextLine(nullptr), smoothed(nullptr), offsetVersion(nullptr), options(opts), markedSegment(nullptr)
{
}

// Frees the points and both versions but leaves the neighbours alone. A line that is linked into a
// list must be unlinked first, as Merge does, or the neighbours would point at freed memory.
CLS_EdLine::~CLS_EdLine()
{
    FreePoints();
    delete smoothed;
    delete offsetVersion;
}

void CLS_EdLine::FreePoints()
{
    // The points hold nothing of their own: their slots go back in one run.
    static_assert(std::is_trivially_destructible<CLS_EdPoint>::value, "a point freed by its slot alone");
    PointStore::Run run(g_points);
    for (CLS_EdPoint* p = first; p;) {
        // The next link is read before the slot goes back, because giving back the last live point
        // releases the blocks and p with them.
        CLS_EdPoint* n = p->next;
        run.Give(p);
        p = n;
    }
    first = last = nullptr;
    selectedCount = 0;
    markedSegment = nullptr;
}

// The neighbours are joined to each other before this line's own links are cleared. The line
// itself is not freed.
void CLS_EdLine::Unlink()
{
    if (prevLine)
        prevLine->nextLine = nextLine;
    if (nextLine)
        nextLine->prevLine = prevLine;
    prevLine = nextLine = nullptr;
}

void CLS_EdLine::SetSourceIndexes(int32_t f, int32_t l)
{
    firstSource = f;
    lastSource = l;
}

// Sets a field on the line and on both versions; the old value.
template <class T>
T CLS_EdLine::SetEverywhere(T CLS_EdLine::*field, T value)
{
    // The versions are lines too, so the call repeats itself on them and a version carries the
    // same number, type, pen and options as its line. Only this line's old value is returned.
    const T old = this->*field;
    this->*field = value;
    if (smoothed) smoothed->SetEverywhere(field, value);
    if (offsetVersion) offsetVersion->SetEverywhere(field, value);
    return old;
}

int32_t CLS_EdLine::SetNumber(int32_t n) { return SetEverywhere(&CLS_EdLine::number, n); }
int32_t CLS_EdLine::SetLineType(int32_t t) { return SetEverywhere(&CLS_EdLine::lineType, t); }
int32_t CLS_EdLine::SetPen(int32_t p) { return SetEverywhere(&CLS_EdLine::pen, p); }
OPT_Line* CLS_EdLine::SetLineOptions(OPT_Line* o) { return SetEverywhere(&CLS_EdLine::options, o); }

// With versions set, the bit is written to the smoothed and offset lines as well. Selection is
// kept on the line alone, while kept, highlight and segment marking go to all of them.
void CLS_EdLine::PutState(uint32_t bit, int on, bool versions)
{
    state = on ? (state | bit) : (state & ~bit);
    if (versions) {
        if (smoothed) smoothed->PutState(bit, on, true);
        if (offsetVersion) offsetVersion->PutState(bit, on, true);
    }
}

int CLS_EdLine::CountPoints() const
{
    int n = 0;
    for (const CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        ++n;
    return n;
}

CLS_EdPoint* CLS_EdLine::FirstSelectedPoint() const
{
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        if (p->IsSelected())
            return p;
    return nullptr;
}

// Puts two points in list order: the result is whichever is met first from the start, or null when
// neither is in the current list.
CLS_EdPoint* CLS_EdLine::FirstOf(CLS_EdPoint* a, CLS_EdPoint* b) const
{
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        if (p == a || p == b)
            return p;
    return nullptr;
}

int CLS_EdLine::SelectedCount() const { return FirstPoint() ? Current()->selectedCount : 0; }

int CLS_EdLine::HasSelectedPoints() const { return FirstPoint() && Current()->selectedCount > 0 ? 1 : 0; }

FRECT CLS_EdLine::GetRect() const { return Current()->rect; }

static bool InRect(const tagAPOINT& p, const FRECT& r)
{
    // All four edges count as inside. The y axis points up here, so bottom is the smaller value,
    // and a rectangle with top below bottom holds no point.
    return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top;
}

int CLS_EdLine::AnyPointInRect(const FRECT& r) const
{
    for (const CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        if (InRect(p->point, r))
            return 1;
    return 0;
}

CLS_EdPoint** CLS_EdLine::PointsInRect(const FRECT& r) const
{
    if (!FirstPoint())
        return nullptr;
    int n = 0;
    for (const CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        n += InRect(p->point, r) ? 1 : 0;
    // One element more than the matches is allocated, so a rectangle that holds no point still
    // gives an array. Null means an empty line or no memory.
    auto** out = SvHeapAllocArray<CLS_EdPoint*>(size_t(n) + 1);
    if (!out)
        return nullptr;
    int i = 0;
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        if (InRect(p->point, r))
            out[i++] = p;
    return out;
}

int CLS_EdLine::IsClosed() const
{
    const CLS_EdPoint* f = FirstPoint();
    const CLS_EdPoint* l = LastPoint();
    // A single point is its own first and last, so f != l keeps it from counting as closed.
    return f && l && f != l && SameXY(f->point, l->point) ? 1 : 0;
}

CLS_EdPoint* CLS_EdLine::NearestPoint(tagFPOINT q) const
{
    CLS_EdPoint* best = nullptr;
    float bd = FLT_MAX;
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next) {
        const float d = p->Distance(q.x, q.y);
        // The strict comparison leaves ties with the earlier point, so on a closed line a click on
        // the seam finds the first point and not the last.
        if (!best || d < bd) {
            best = p;
            bd = d;
        }
    }
    return best;
}

// A segment is named by the point it starts from, so the last point is not a candidate and a line
// of one point gives null.
CLS_EdPoint* CLS_EdLine::NearestSegment(tagFPOINT q) const
{
    CLS_EdPoint* best = nullptr;
    float bd = FLT_MAX;
    for (CLS_EdPoint* p = FirstPoint(); p && p->next; p = p->next) {
        const float d = p->DistanceToNextSegment(q.x, q.y);
        if (!best || d < bd) {
            best = p;
            bd = d;
        }
    }
    return best;
}

int CLS_EdLine::Contains(const CLS_EdPoint* node) const
{
    for (const CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        if (p == node)
            return 1;
    return 0;
}

float CLS_EdLine::DistanceTo(tagFPOINT q, int bySegments) const
{
    if (!FirstPoint())
        return 0.0f;
    float bd = FLT_MAX;
    for (const CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        bd = std::min(bd, bySegments ? p->DistanceToSegment(q.x, q.y) : p->Distance(q.x, q.y));
    return bd;
}

int CLS_EdLine::Select(int on)
{
    const int old = Selected();
    PutState(ST_SELECTED, on, false);
    return old;
}

int CLS_EdLine::SetKept(int on)
{
    const int old = Kept();
    PutState(ST_KEPT, on, true);
    return old;
}

int CLS_EdLine::Highlight(int on)
{
    const int old = Highlighted();
    PutState(ST_HIGHLIGHT, on, true);
    return old;
}

// The count moves by the difference between new and old state, so selecting a point that is
// selected already changes nothing. The node must belong to the current list, which is not
// checked.
void CLS_EdLine::SelectPoint(CLS_EdPoint* node, int on)
{
    if (!node)
        return;
    CLS_EdLine* c = Current();
    const int was = node->IsSelected();
    node->Select(on);
    c->selectedCount += (on ? 1 : 0) - was;
}

void CLS_EdLine::SelectAll(int on)
{
    CLS_EdLine* c = Current();
    int n = 0;
    for (CLS_EdPoint* p = c->first; p; p = p->next, ++n)
        p->Select(on);
    c->selectedCount = on ? n : 0;
}

void CLS_EdLine::ToggleNearestPoint(tagFPOINT q)
{
    CLS_EdLine* c = Current();
    CLS_EdPoint* n = NearestPoint(q);
    if (!n)
        return;
    // A click on coincident points should move both together, otherwise a drag would tear them
    // apart. On a closed line the two ends are such a pair too, though they are not neighbours in
    // the list.
    CLS_EdPoint* partner = n->CoincidentNeighbour();
    if (!partner && IsClosed()) {
        if (n == c->first)
            partner = c->last;
        else if (n == c->last)
            partner = c->first;
    }
    if (partner == n)
        partner = nullptr;
    // The nearest point decides the new state and its partner takes the same one, instead of each
    // being flipped for itself.
    const int on = n->IsSelected() ? 0 : 1;
    for (CLS_EdPoint* p : {n, partner}) {
        if (!p)
            continue;
        p->Select(on);
        c->selectedCount += on ? 1 : -1;
    }
}

void CLS_EdLine::TogglePointsInRect(const FRECT& r)
{
    CLS_EdLine* c = Current();
    for (CLS_EdPoint* p = c->first; p; p = p->next)
        if (InRect(p->point, r)) {
            const int on = p->IsSelected() ? 0 : 1;
            p->Select(on);
            c->selectedCount += on ? 1 : -1;
        }
}

void CLS_EdLine::Recount()
{
    selectedCount = 0;
    for (CLS_EdPoint* p = first; p; p = p->next)
        selectedCount += p->IsSelected();
}

// Selects the first point and then one after every x skipped. With x = 2 the points 0, 3, 6 and so
// on are selected; with x = 0 all of them.
void CLS_EdLine::SelectEvery(int x)
{
    CLS_EdLine* c = Current();
    if (!c->first)
        return;
    c->first->Select(1);
    int counter = 0;
    for (CLS_EdPoint* p = c->first->next; p; p = p->next) {
        if (counter != x) {
            p->Select(0);
            ++counter;
        } else {
            p->Select(1);
            counter = 0;
        }
    }
    c->Recount();
}

// The given point becomes the only marked one; null, or a point of another list, clears every
// mark.
void CLS_EdLine::MarkPoint(CLS_EdPoint* node)
{
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        p->Mark(p == node);
}

void CLS_EdLine::MarkFirstPoint(int on)
{
    if (FirstPoint())
        FirstPoint()->Mark(on);
}

void CLS_EdLine::MarkCoincidentPoints(int on)
{
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        p->Mark(on && p->CoincidentNeighbour() ? 1 : 0);
}

// markedSegment holds the point where the marked segment starts, and both its ends carry the mark.
// The result is 1 only when marking is switched on for a segment other than the one marked before,
// so a caller can tell a new choice from a repeated one.
int CLS_EdLine::MarkSegment(int on, CLS_EdPoint* node)
{
    CLS_EdLine* c = Current();
    const bool changed = markedSegment != node || !SegmentMarked();
    PutState(ST_SEGMARK, on, true);
    if (markedSegment) {
        markedSegment->Mark(0);
        if (c->Contains(markedSegment) && markedSegment->next)
            markedSegment->next->Mark(0);
    }
    markedSegment = on ? node : nullptr;
    if (on && node) {
        node->Mark(1);
        if (node->next)
            node->next->Mark(1);
    }
    return on && changed ? 1 : 0;
}

void WidenToPoint(FRECT& r, const tagAPOINT& p)
{
    r.left = std::min(r.left, p.x);
    r.right = std::max(r.right, p.x);
    r.bottom = std::min(r.bottom, p.y);
    r.top = std::max(r.top, p.y);
}

// Appends a copy of the template to the current list and keeps the count and the rectangle right,
// but the copy keeps the template's index. The caller renumbers once all its points are in. 0
// means no memory.
int CLS_EdLine::AddPoint(const CLS_EdPoint& tpl)
{
    CLS_EdLine* c = Current();
    CLS_EdPoint* n = new (std::nothrow) CLS_EdPoint(tpl, options ? options->GetPointOptions() : nullptr);
    if (!n) {
        RenumberPoints();
        return 0;
    }
    if (!c->first) {
        c->first = c->last = n;
        // The first point sets the rectangle to its own place. Widening an empty rectangle instead
        // would leave the origin inside it.
        c->rect = FRECT(n->point.x, n->point.y, n->point.x, n->point.y);
    } else {
        n->prev = c->last;
        c->last->next = n;
        c->last = n;
    }
    c->selectedCount += n->IsSelected();
    WidenToPoint(c->rect, n->point);
    return 1;
}

int CLS_EdLine::AddPoint(const tagAPOINT& p)
{
    CLS_EdPoint t;
    t.point = p;
    return AddPoint(t);
}

// A null position appends. Otherwise it must be a point of the current list, since only its links
// are used to find the place; inserting before the first point moves first.
int CLS_EdLine::InsertBefore(CLS_EdPoint* at, const CLS_EdPoint& tpl)
{
    CLS_EdLine* c = Current();
    if (!at)
        return AddPoint(tpl);
    CLS_EdPoint* n = new (std::nothrow) CLS_EdPoint(tpl, options ? options->GetPointOptions() : nullptr);
    if (!n) {
        RenumberPoints();
        return 0;
    }
    n->prev = at->prev;
    n->next = at;
    if (at->prev)
        at->prev->next = n;
    else
        c->first = n;
    at->prev = n;
    c->selectedCount += n->IsSelected();
    WidenToPoint(c->rect, n->point);
    return 1;
}

// Each selected point gets a new one halfway to its predecessor: between (0,0) and a selected
// (10,20) the new point is (5,10). The new points land before p, so the walk does not meet them.
// On failure the points inserted so far remain.
int CLS_EdLine::InsertBeforeSelected()
{
    CLS_EdLine* c = Current();
    if (!c->first)
        return 0;
    for (CLS_EdPoint* p = c->first; p; p = p->next) {
        if (!p->IsSelected())
            continue;
        CLS_EdPoint t;
        if (p->prev) {
            t = *p->prev;
            t.point.x = (p->prev->point.x + p->point.x) / 2.0f;
            t.point.y = (p->prev->point.y + p->point.y) / 2.0f;
        } else {
            // The first point has no predecessor to halve the distance to, so its new neighbour is
            // placed 10 units lower in both x and y.
            t = *p;
            t.point.x -= 10.0f;
            t.point.y -= 10.0f;
        }
        // The template may come from a selected point; clearing the bit keeps the new point out of
        // the selection and of selectedCount.
        t.state &= ~CLS_EdPoint::ST_SELECTED;
        if (!InsertBefore(p, t))
            return 0;
    }
    c->UpdateRect();
    return 1;
}

int CLS_EdLine::DeleteSelected(HWND owner)
{
    CLS_EdLine* c = Current();
    if (!c->first)
        return 0;
    // k is counted afresh from the points, and n is the length of the list. With n equal to k
    // nothing would be left, so the user is asked; any answer but Yes returns 0 with the line
    // unchanged.
    int k = 0, n = 0;
    for (CLS_EdPoint* p = c->first; p; p = p->next, ++n)
        k += p->IsSelected();
    if (c->selectedCount - k < 1 && n - k < 1) {
        std::string text, caption;
        if (!LoadWholeString(ModuleInstance(), IDS_ED_REMOVE_ALL, text))
            text = "All points of the line will be removed,\r\n the line will be removed!";
        if (!LoadWholeString(ModuleInstance(), IDS_ED_MESSAGE, caption))
            caption = "Editor Message";
        if (MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return 0;
    }
    for (CLS_EdPoint* p = c->first; p;) {
        CLS_EdPoint* nx = p->next;
        if (p->IsSelected()) {
            c->Unlinked(p);
            delete p;
        }
        p = nx;
    }
    c->selectedCount -= k;
    if (c->selectedCount < 0)
        c->selectedCount = 0;
    c->UpdateRect();
    // The result is 1 also when the list is now empty. The line object itself stays, and removing
    // it is up to the caller.
    return 1;
}

// Takes p out of this line's own list (not freed).
void CLS_EdLine::Unlinked(CLS_EdPoint* p)
{
    if (p->prev) p->prev->next = p->next; else first = p->next;
    if (p->next) p->next->prev = p->prev; else last = p->prev;
    if (markedSegment == p)
        markedSegment = nullptr;
    p->prev = p->next = nullptr;
}

int CLS_EdLine::DeletePoint(CLS_EdPoint* node)
{
    CLS_EdLine* c = Current();
    // Membership is checked by address before anything is read from the node, so a pointer from
    // another list is refused.
    if (!node || !c->Contains(node))
        return 0;
    if (node->IsSelected())
        --c->selectedCount;
    c->Unlinked(node);
    delete node;
    c->UpdateRect();
    return 1;
}

// Removes the node itself and all that follow it. To keep a point as the new last one, pass its
// next, as SplitAt does.
int CLS_EdLine::TruncateFrom(CLS_EdPoint* node)
{
    CLS_EdLine* c = Current();
    if (!node || !c->Contains(node))
        return 0;
    CLS_EdPoint* before = node->prev;
    for (CLS_EdPoint* p = node; p;) {
        CLS_EdPoint* nx = p->next;
        if (markedSegment == p)
            markedSegment = nullptr;
        delete p;
        p = nx;
    }
    if (before) {
        before->next = nullptr;
        c->last = before;
    } else {
        c->first = c->last = nullptr;
    }
    // The removed points were not looked at for selection, so the count is taken again from those
    // that remain.
    c->Recount();
    c->UpdateRect();
    return 1;
}

// Closes this list alone by appending a copy of the first point: (0,0), (10,0), (10,10) gains a
// fourth point at (0,0). Lists of fewer than two points and closed ones are left as they are.
int CLS_EdLine::OwnClose()
{
    int n = 0;
    for (CLS_EdPoint* p = first; p; p = p->next)
        ++n;
    if (n < 2 || SameXY(first->point, last->point))
        return 0;
    CLS_EdPoint* c = new (std::nothrow) CLS_EdPoint(*first, first->options);
    if (!c)
        return 0;
    c->point.atr = last->point.atr;
    // The pen flag tells whether a line is drawn to a point from the one before. The closing point
    // needs it for the last side to show, and the first point has nothing before it.
    c->point.atr.SetUpDown(1);
    c->prev = last;
    last->next = c;
    last = c;
    selectedCount += c->IsSelected();
    first->point.atr.SetUpDown(0);
    return 1;
}

int CLS_EdLine::Close()
{
    if (CountPoints() < 2 || IsClosed())
        return 0;
    // All the lists a line holds are closed, not just the current one, so the line stays closed
    // when a version is dropped by RestoreSmoothing or RestoreOffset.
    if (smoothed) smoothed->OwnClose();
    if (offsetVersion) offsetVersion->OwnClose();
    OwnClose();
    UpdateRect();
    RenumberPoints();
    UpdateOrientation();
    return 1;
}

int CLS_EdLine::OwnReverse()
{
    if (!first)
        return 0;
    for (CLS_EdPoint* p = first; p;) {
        // The old next is saved before the swap, since afterwards next leads back to where the
        // walk came from.
        CLS_EdPoint* nx = p->next;
        std::swap(p->next, p->prev);
        p = nx;
    }
    std::swap(first, last);
    // The ends have changed places, so their pen flags must too: nothing is drawn to the new first
    // point, while the new last one ends a segment.
    first->point.atr.SetUpDown(0);
    last->point.atr.SetUpDown(1);
    state ^= ST_CLOCKWISE;
    // A first-point mark belongs to the start of the line. The former first point is now last, so
    // its mark moves to the new first point.
    if (last->IsMarked()) {
        last->Mark(0);
        first->Mark(1);
    } else {
        first->Mark(0);
    }
    return 1;
}

int CLS_EdLine::Reverse()
{
    if (!FirstPoint())
        return 0;
    const int32_t start = FirstPoint()->index;  // the line keeps its range of numbers
    if (smoothed) smoothed->OwnReverse();
    if (offsetVersion) offsetVersion->OwnReverse();
    OwnReverse();
    UpdateRect();
    RenumberPoints(start);
    return 1;
}

// Moves the start of the line to node, or to the first selected point when node is null. The
// points keep their cyclic order. 0 if there is no such point, it is the first already, or memory
// runs out.
int CLS_EdLine::SetFirstPoint(CLS_EdPoint* node)
{
    CLS_EdLine* c = Current();
    const bool fromSelection = node == nullptr;
    if (!node)
        node = FirstSelectedPoint();
    if (!node || node == c->first || !c->Contains(node))
        return 0;
    const int32_t start = c->first->index;  // the line keeps its range of numbers
    // A ring first, so that the cut can fall anywhere.
    c->first->Mark(0);
    // Joining the ends before looking for a coincident neighbour lets the pair at the seam of a
    // closed line be found like any other.
    c->last->next = c->first;
    c->first->prev = c->last;
    CLS_EdPoint* d = node->CoincidentNeighbour();
    // A coincident pair already supplies both ends, so the ring is cut between the two and no
    // point is added. Which of them becomes first depends on whether the partner lies after or
    // before node.
    if (d && d == node->next) {
        node->next = nullptr;
        d->prev = nullptr;
        c->first = d;
        c->last = node;
        d->Mark(1);
    } else if (d && d == node->prev) {
        d->next = nullptr;
        node->prev = nullptr;
        c->first = node;
        c->last = d;
        node->Mark(1);
    } else {
        // Without a pair the point is doubled, node opening the line and the copy ending it. The
        // open line A B C D started at C becomes C D A B C, so it has one point more and is
        // closed.
        CLS_EdPoint* copy = new (std::nothrow) CLS_EdPoint(*node, node->options);
        if (!copy) {
            // Undo the ring.
            CLS_EdPoint* f = c->first;
            c->last->next = nullptr;
            f->prev = nullptr;
            return 0;
        }
        CLS_EdPoint* before = node->prev;
        before->next = copy;
        copy->prev = before;
        copy->next = nullptr;
        node->prev = nullptr;
        c->first = node;
        c->last = copy;
        node->Mark(1);
        copy->Select(1);
        if (fromSelection)
            node->point.atr.SetUpDown(0);
        c->Recount();
        c->selectedCount = 2;
    }
    c->UpdateRect();
    RenumberPoints(start);
    return 1;
}

// Moves the points of the current version into the line and drops both versions. The points are
// moved, not copied, so pointers to them stay valid, which SplitAt relies on.
void CLS_EdLine::TakeCurrentAsOwn()
{
    CLS_EdLine* c = Current();
    if (c == this)
        return;
    FreePoints();
    first = c->first;
    last = c->last;
    selectedCount = c->selectedCount;
    rect = c->rect;
    state = (state & ~ST_CLOCKWISE) | (c->state & ST_CLOCKWISE);
    markedSegment = c->markedSegment;
    // The version must let go of the points before it is deleted, or its destructor would free the
    // ones this line has just taken.
    c->first = c->last = nullptr;
    c->markedSegment = nullptr;
    delete smoothed;
    delete offsetVersion;
    smoothed = offsetVersion = nullptr;
}

// Makes an empty line with the same options, type and pen and links it right after this one. It
// gets number + 1, while the lines behind it keep their numbers until RenumberLines is called.
CLS_EdLine* CLS_EdLine::MakeNeighbour() const
{
    CLS_EdLine* n = new (std::nothrow) CLS_EdLine(options);
    if (!n)
        return nullptr;
    n->lineType = lineType;
    n->pen = pen;
    n->state |= ST_KEPT;
    n->number = number + 1;
    n->prevLine = const_cast<CLS_EdLine*>(this);
    n->nextLine = nextLine;
    if (nextLine)
        nextLine->prevLine = n;
    const_cast<CLS_EdLine*>(this)->nextLine = n;
    return n;
}

CLS_EdLine* CLS_EdLine::SplitAt(tagFPOINT q)
{
    CLS_EdPoint* s = NearestPoint(q);
    // A cut at either end would leave one part with a single point, so the ends are refused.
    if (!s || s == FirstPoint() || s == LastPoint())
        return nullptr;
    TakeCurrentAsOwn();
    CLS_EdLine* n = MakeNeighbour();
    if (!n)
        return nullptr;
    // The split point goes into both parts: points 0 to 4 cut at 2 give 0 1 2 here and 2 3 4 in
    // the new line. The copying comes before the truncation, which frees the originals.
    for (CLS_EdPoint* p = s; p; p = p->next)
        n->AddPoint(*p);
    n->UpdateOrientation();
    TruncateFrom(s->next);
    UpdateOrientation();
    return n;
}

// Appends the points of other to this line and deletes other, so on success the caller must drop
// its pointer. Versions of both are folded in first, as only one list can be joined.
int CLS_EdLine::Merge(CLS_EdLine* other)
{
    if (!other || other == this || !other->FirstPoint())
        return 0;
    TakeCurrentAsOwn();
    other->TakeCurrentAsOwn();
    // Both must run the same way round, so other is turned if needed before its points are
    // appended.
    if (Clockwise() != other->Clockwise())
        other->Reverse();
    for (CLS_EdPoint* p = other->first; p; p = p->next)
        AddPoint(*p);
    other->SetKept(0);
    other->Unlink();
    delete other;
    UpdateRect();
    RenumberPoints();
    return 1;
}

// A selected line moves as a whole; otherwise only its selected points do, and the segments
// between them and the rest stretch.
void CLS_EdLine::Move(tagFPOINT d)
{
    CLS_EdLine* c = Current();
    const bool all = Selected();
    for (CLS_EdPoint* p = c->first; p; p = p->next)
        if (all || p->IsSelected())
            p->Move(d);
    c->UpdateRect();
}

void CLS_EdLine::ApplyAttributes(const EdPointRecord& r)
{
    for (CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        if (p->IsSelected())
            p->ApplyAttributes(r);
}

void CLS_EdLine::ApplyLineProperties(int32_t newPen, int32_t newType, int clockwise)
{
    SetPen(newPen);
    SetLineType(newType);
    // The argument may be any non-zero value, so it is brought to 0 or 1 before it is compared
    // with the line's direction.
    if ((clockwise ? 1 : 0) != Clockwise())
        Reverse();
}

tagAPOINT* CLS_EdLine::CopyPoints(int* n) const
{
    *n = CountPoints();
    // The extra element keeps the allocation above zero, so an empty line gives an array with n =
    // 0, and null means no memory. The caller frees it with delete[].
    tagAPOINT* a = new (std::nothrow) tagAPOINT[size_t(*n) + 1];
    if (!a) {
        *n = 0;
        return nullptr;
    }
    int i = 0;
    for (const CLS_EdPoint* p = FirstPoint(); p; p = p->next)
        a[i++] = p->point;
    return a;
}

// Builds a line from plain points with this line's numbers, type, pen, state and options. It is
// not linked to the neighbours; the caller stores it as smoothed or offsetVersion and so owns it.
CLS_EdLine* CLS_EdLine::MakeVersion(const tagAPOINT* pts, int n) const
{
    CLS_EdLine* v = new (std::nothrow) CLS_EdLine(options);
    if (!v)
        return nullptr;
    v->firstSource = firstSource;
    v->lastSource = lastSource;
    v->number = number;
    v->lineType = lineType;
    v->pen = pen;
    v->state = state;
    if (n <= 0)
        return v;
    // The points appended as AddPoint appends them (a new point is not selected), their slots
    // taken in one run and the rectangle grown in place.
    OPT_Bod* pointOptions = options ? options->GetPointOptions() : nullptr;
    CLS_EdPoint blank;
    FRECT rect(pts[0].x, pts[0].y, pts[0].x, pts[0].y);
    CLS_EdPoint* tail = nullptr;
    int made = 0;
    {
        // The inner block ends the Run before a failed version is deleted below. FreePoints takes
        // the same lock, so deleting inside the block would hang.
        PointStore::Run run(g_points);
        for (; made < n; ++made) {
            void* slot = run.Take();
            if (!slot)
                break;
            blank.point = pts[made];
            // The global placement form is used because the class's own operator new would try to
            // take the lock that the Run already holds.
            CLS_EdPoint* p = ::new (slot) CLS_EdPoint(blank, pointOptions);
            p->prev = tail;
            if (tail)
                tail->next = p;
            else
                v->first = p;
            tail = p;
            WidenToPoint(rect, p->point);
        }
    }
    v->last = tail;
    v->rect = rect;
    // A chain cut short is still well formed, with first set and the tail's next null, so the
    // destructor gives back exactly the slots that were taken.
    if (made != n) {
        delete v;
        return nullptr;
    }
    return v;
}

int CLS_EdLine::Smooth()
{
    int n = 0;
    std::unique_ptr<tagAPOINT[]> pts(CopyPoints(&n));
    if (!pts)
        return 0;
    CLS_Spline spline;
    int count = 0;
    const tagAPOINT* r = spline.BetaSpline(pts.get(), n, count, 1);
    if (!r || count <= 0)
        return 0;
    CLS_EdLine* v = MakeVersion(r, count);
    if (!v)
        return 0;
    // The old version goes only once the new one stands, so a failure at any earlier step leaves
    // the line as it was. SmoothNonUniform and SmoothBetween keep the same order.
    delete smoothed;
    smoothed = v;
    return 1;
}

int CLS_EdLine::SmoothNonUniform(int mode)
{
    int n = 0;
    std::unique_ptr<tagAPOINT[]> pts(CopyPoints(&n));
    if (!pts || n < 2)
        return 0;
    CLS_Spline spline;
    int count = 0;
    const tagAPOINT* r = spline.NoUniformSpline(pts.get(), n, count, mode == 2 ? n : 0);
    if (!r || count <= 0)
        return 0;
    CLS_EdLine* v = MakeVersion(r, count);
    if (!v)
        return 0;
    delete smoothed;
    smoothed = v;
    return 1;
}

// Smooths only the stretch between the points nearest to p1 and p2 and joins it with the untouched
// rest into a new smoothed version. The clicks may come in either order.
int CLS_EdLine::SmoothBetween(tagFPOINT p1, tagFPOINT p2)
{
    const CLS_EdLine* src = offsetVersion ? offsetVersion : this;
    // Nearest points on the source, not on an existing smoothed version.
    CLS_EdPoint* a = nullptr;
    CLS_EdPoint* b = nullptr;
    float da = FLT_MAX, db = FLT_MAX;
    for (CLS_EdPoint* p = src->first; p; p = p->next) {
        const float d1 = p->Distance(p1.x, p1.y), d2 = p->Distance(p2.x, p2.y);
        if (!a || d1 < da) { a = p; da = d1; }
        if (!b || d2 < db) { b = p; db = d2; }
    }
    if (!a || !b)
        return 0;
    // f is whichever of the two comes first in the list and s is the other. When both clicks hit
    // the same point, f equals s and the span is that one point.
    CLS_EdPoint* f = nullptr;
    for (CLS_EdPoint* p = src->first; p && !f; p = p->next)
        if (p == a || p == b)
            f = p;
    CLS_EdPoint* s = f == a ? b : a;
    std::vector<tagAPOINT> span;
    for (CLS_EdPoint* p = f; p; p = p->next) {
        span.push_back(p->point);
        if (p == s)
            break;
    }
    CLS_Spline spline;
    int count = 0;
    const tagAPOINT* r = spline.BetaSpline(span.data(), int(span.size()), count, 1);
    if (!r || count <= 0)
        return 0;
    std::vector<tagAPOINT> all;
    // The rest is added around the spline: with f = 3 and s = 6 in a line of ten, points 0 to 2
    // come first, then the spline made from 3 to 6, then points 6 to 9.
    for (CLS_EdPoint* p = src->first; p != f; p = p->next)
        all.push_back(p->point);
    all.insert(all.end(), r, r + count);
    for (CLS_EdPoint* p = s; p; p = p->next)
        all.push_back(p->point);
    CLS_EdLine* v = MakeVersion(all.data(), int(all.size()));
    if (!v)
        return 0;
    delete smoothed;
    smoothed = v;
    return 1;
}

void CLS_EdLine::RestoreSmoothing()
{
    delete smoothed;
    smoothed = nullptr;
}

void CLS_EdLine::RestoreOffset()
{
    delete offsetVersion;
    offsetVersion = nullptr;
}

// Writes a parallel of the line at distance d, to its right for s = 1 and to its left for s = -1,
// and returns the number of points. d must be above zero. An inner point yields at most three
// points and each end one, so room for 3n is enough from two points on; Offset provides 4n + 4.
int PolylineOffset(const tagAPOINT* in, int n, float d, int s, tagAPOINT* out)
{
    std::vector<tagAPOINT> p(in, in + n);
    const double half = d / 2.0;
    // Points closer than half of d to the last kept one are dropped, which also rules out segments
    // of no length for normal(). With d = 10 and x = 0, 3, 8 the point at 3 goes (3 < 5) and the
    // one at 8 stays.
    for (size_t i = 0; i + 1 < p.size();) {
        if (Dist(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y) < half)
            p.erase(p.begin() + long(i) + 1);
        else
            ++i;
    }
    const int m = int(p.size());
    // With everything merged into one point there is no direction to offset along, so the input is
    // returned unchanged.
    if (m < 2) {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
        return n;
    }
    auto normal = [&](int i, double& nx, double& ny) {  // right-hand unit normal of segment i
        const double dx = double(p[i + 1].x) - p[i].x, dy = double(p[i + 1].y) - p[i].y;
        const double len = std::sqrt(dx * dx + dy * dy);
        // The direction turned a quarter clockwise, y pointing up: a segment along (1,0) has the
        // normal (0,-1).
        nx = dy / len;
        ny = -dx / len;
    };
    int k = 0;
    auto put = [&](double x, double y, const ATR& a) { out[k++] = tagAPOINT(float(x), float(y), a); };
    const double sd = double(s) * d;
    double nx, ny;
    normal(0, nx, ny);
    put(p[0].x + sd * nx, p[0].y + sd * ny, p[0].atr);
    for (int i = 1; i + 1 < m; ++i) {
        const tagAPOINT& P = p[i];
        double ax, ay, bx, by;
        normal(i - 1, ax, ay);
        normal(i, bx, by);
        // A and B are the corner P shifted along the normals of the segments before and after it.
        // M, halfway between them, lies on the line that bisects the corner.
        const double Ax = P.x + sd * ax, Ay = P.y + sd * ay;
        const double Bx = P.x + sd * bx, By = P.y + sd * by;
        const double Mx = (Ax + Bx) / 2, My = (Ay + By) / 2;
        const double L = std::sqrt((Mx - P.x) * (Mx - P.x) + (My - P.y) * (My - P.y));
        // r tells how sharp the corner is: 1 when straight on, about 1.41 at a right angle, and
        // growing without limit towards a full reversal. There A and B cancel out and L is near
        // zero, so 2.5 stands in for the quotient.
        const double r = L > 0.0001 ? d / L : 2.5;
        const double sax = double(P.x) - p[i - 1].x, say = double(P.y) - p[i - 1].y;
        const double sbx = double(p[i + 1].x) - P.x, sby = double(p[i + 1].y) - P.y;
        const double cross = sax * sby - sbx * say;
        // On a nearly straight stretch A and B almost coincide, so their midpoint alone will do.
        if (r <= 1.15) {
            put(Mx, My, P.atr);
        } else if ((cross > 0 && s == 1) || (cross <= 0 && s == -1)) {
            // The outer side is rounded with three points, the middle one at distance d from P.
            // For (0,0), (10,0), (10,10) with d = 2 and s = 1 the corner gives (10,-2), about
            // (11.41,-1.41), and (12,0).
            put(Ax, Ay, P.atr);
            if (L > 0.0001) {
                put(P.x + d * (Mx - P.x) / L, P.y + d * (My - P.y) / L, P.atr);
            } else {
                const double len = std::sqrt(sax * sax + say * say);
                put(P.x + d * sax / len, P.y + d * say / len, P.atr);
            }
            put(Bx, By, P.atr);
        } else if (r < 2.5) {
            if (L > 0.0001) {
                // On the inner side the two shifted segments meet at r times d from P. The same
                // corner with s = -1 has r = 1.41, a distance of about 2.83, and gives the single
                // point (8,2).
                put(P.x + r * d * (Mx - P.x) / L, P.y + r * d * (My - P.y) / L, P.atr);
            } else {
                const double len = std::sqrt(sbx * sbx + sby * sby);
                put(P.x + r * d * sbx / len, P.y + r * d * sby / len, P.atr);
            }
        } else {
            // For a very sharp inner corner the meeting point would lie far away from P, so A and
            // B are joined directly.
            put(Ax, Ay, P.atr);
            put(Bx, By, P.atr);
        }
    }
    normal(m - 2, nx, ny);
    put(p[m - 1].x + sd * nx, p[m - 1].y + sd * ny, p[m - 1].atr);
    // From the second point on, everything is drawn with the pen down, so the parallel is one
    // unbroken line even where the input had gaps.
    for (int i = 1; i < k; ++i)
        out[i].atr.SetUpDown(1);
    return k;
}

// A BOUNDARY line gets its offset as a version of itself, which RestoreOffset can take away again.
// For any other type the line stays as it is and the parallel becomes a new neighbour.
int CLS_EdLine::Offset(float value)
{
    int n = 0;
    std::unique_ptr<tagAPOINT[]> pts(CopyPoints(&n));
    if (!pts || n == 0)
        return 0;
    if (lineType == BOUNDARY) {
        CLS_IOKUS piece;
        if (!piece.SetPoints(pts.get(), n, n))
            return 0;
        MTH_Offset engine;
        std::unique_ptr<CLS_IOKUS> r(engine.OffsetKus(&piece, 2.0f * value, 1, 0));
        if (!r || !r->outline || r->outlineCount == 0)
            return 0;
        CLS_EdLine* v = MakeVersion(r->outline, int(r->outlineCount));
        if (!v)
            return 0;
        delete offsetVersion;
        offsetVersion = v;
        // The offset was made from the current points, so an older smoothed version no longer
        // belongs to it and is dropped.
        delete smoothed;
        smoothed = nullptr;
        return 1;
    }
    const float d = std::fabs(value);
    // Distances below one unit are refused here, which also keeps d above zero as PolylineOffset
    // needs.
    if (d < 1.0f)
        return 0;
    std::unique_ptr<tagAPOINT[]> out(new (std::nothrow) tagAPOINT[size_t(n) * 4 + 4]);
    if (!out)
        return 0;
    // The sign of value picks the side: zero or more goes to the right of the line's direction,
    // less to the left.
    const int k = PolylineOffset(pts.get(), n, d, value >= 0 ? 1 : -1, out.get());
    CLS_EdLine* nl = MakeNeighbour();
    if (!nl)
        return 0;
    for (int i = 0; i < k; ++i)
        nl->AddPoint(out[i]);
    nl->UpdateOrientation();
    return 1;
}

void CLS_EdLine::UpdateRect()
{
    CLS_EdLine* c = Current();
    if (!c->first) {
        c->rect = FRECT();
        return;
    }
    c->rect = FRECT(c->first->point.x, c->first->point.y, c->first->point.x, c->first->point.y);
    for (CLS_EdPoint* p = c->first; p; p = p->next)
        WidenToPoint(c->rect, p->point);
}

void CLS_EdLine::UpdateOrientation()
{
    int n = 0;
    const CLS_EdPoint* f = FirstPoint();
    for (const CLS_EdPoint* p = f; p; p = p->next)
        ++n;
    if (n == 0)
        return;
    std::vector<tagAPOINT> a;
    a.reserve(size_t(n) + 10);
    for (const CLS_EdPoint* p = f; p; p = p->next)
        a.push_back(p->point);
    // The test for direction gets a closed ring, so an open line has its first point repeated at
    // the end of the copy. The line itself is not changed.
    if (a.front().x != a.back().x || a.front().y != a.back().y)
        a.push_back(a.front());
    const int cw = ClockWise(a.data(), int(a.size()));
    CLS_EdLine* c = Current();
    const bool on = cw >= 1;
    c->state = on ? (c->state | ST_CLOCKWISE) : (c->state & ~ST_CLOCKWISE);
    // The bit is set on the line as well as on its current version, so both agree on the
    // direction. An empty line returned above and keeps its old bit.
    if (c != this)
        state = on ? (state | ST_CLOCKWISE) : (state & ~ST_CLOCKWISE);
}

// Numbers this line and all that follow it in one run: started at 5, a line of three points has 5,
// 6, 7 and the next line begins at 8. Lines before this one are not touched.
void CLS_EdLine::RenumberPoints(int32_t firstIndex)
{
    CLS_EdLine* line = this;
    int32_t next = firstIndex;
    while (line) {
        CLS_EdPoint* f = line->FirstPoint();
        if (f) {
            // A negative firstIndex keeps the index the line's first point already has and counts
            // on from there.
            if (next >= 0 || line != this)
                f->index = next;
            f->RenumberFollowing();
            next = line->LastPoint()->index + 1;
        }
        line = line->nextLine;
    }
}

// This line's number is the base and does not change. SetNumber passes each new number on to the
// versions of the line.
void CLS_EdLine::RenumberLines()
{
    for (CLS_EdLine* l = this; l->nextLine; l = l->nextLine)
        l->nextLine->SetNumber(l->number + 1);
}

void CLS_EdLine::Draw(KUK* view, HDC dc, int showBreaks, int showAllPoints, int showNumber, int showFirstPoint) const
{
    const CLS_EdLine* c = Current();
    const CLS_EdPoint* f = c->first;
    if (!f)
        return;
    view->PrepareDC(dc);
    view->SetPointStyle(1, 3);
    const COLORREF colour = options ? options->GetPenColor(pen, Selected()) : RGB(0, 0, 0);
    HPEN thin = CreatePen(PS_SOLID, 1, colour);
    HPEN scaled1 = CreatePen(PS_SOLID, 1, colour);
    HPEN thick = CreatePen(PS_SOLID, 3, colour);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HPEN markedPen = CreatePen(PS_SOLID, 2, colour);
    MarkTools tools = {CreateSolidBrush(RGB(0, 0, 255)), static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH))};
    HGDIOBJ oldPen = SelectObject(dc, thin);
    HGDIOBJ oldBrush = SelectObject(dc, tools.hollow);
    const int oldFill = SetPolyFillMode(dc, WINDING);
    const COLORREF numberColour = Highlighted() ? RGB(0, 0, 0x80) : RGB(0, 0x80, 0);
    // Points are mapped to device units before the shapes are placed, so arrows, triangles and
    // numbers keep their size whatever the zoom.
    auto dev = [&](const CLS_EdPoint* p) {
        POINT q = {view->WorldToDevX(int(p->point.x)), view->WorldToDevY(int(p->point.y))};
        return q;
    };
    auto polygon = [&](const CLS_EdPoint* p, const POINT* pts, int n, HPEN pn, HBRUSH br, bool fill) {
        const POINT o = dev(p);
        // Room for eight corners; the shapes below have at most five.
        POINT q[8];
        for (int i = 0; i < n; ++i)
            q[i] = POINT{o.x + pts[i].x, o.y + pts[i].y};
        // The pen stays selected after the call, so code that draws afterwards has to select its
        // own, as the segment loop does.
        SelectObject(dc, pn);
        HGDIOBJ ob = SelectObject(dc, br);
        if (fill)
            Polygon(dc, q, n);
        else
            Polyline(dc, q, n);
        SelectObject(dc, ob);
    };
    auto text = [&](const CLS_EdPoint* p, int dx, int dy) {
        char buf[16];
        snprintf(buf, sizeof buf, "%d", int(number));
        const POINT o = dev(p);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(dc, numberColour);
        const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BASELINE);
        TextOutA(dc, o.x + dx, o.y + dy, buf, lstrlenA(buf));
        SetTextAlign(dc, oldAlign);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
    };
    HBRUSH solid = CreateSolidBrush(colour);
    if (showBreaks && c->last) {
        static const POINT head[3] = {{0, 7}, {-3, 15}, {3, 15}};
        static const POINT tail[3] = {{0, -7}, {-3, -15}, {3, -15}};
        polygon(f, head, 3, scaled1, solid, true);
        const CLS_EdPoint* beforeLast = c->last->prev ? c->last->prev : c->last;
        polygon(beforeLast, tail, 3, scaled1, solid, true);
    }
    // The start arrow is left out when the line's two source indexes are consecutive and its first
    // two points lie in one place.
    const bool sameStart = lastSource == firstSource + 1 && f->next && SameXY(f->point, f->next->point);
    if (showFirstPoint && !sameStart) {
        static const POINT arrow[5] = {{-5, -20}, {0, -5}, {0, -30}, {0, -5}, {5, -20}};
        polygon(f, arrow, 5, red, tools.hollow, false);
    }
    if (showNumber)
        text(f, 0, 0);
    const CLS_EdPoint* seg = markedSegment;
    const bool segOn = SegmentMarked() && seg;
    for (const CLS_EdPoint* p = f; p; p = p->next) {
        const POINT q = dev(p);
        // A marked segment is the one whose end has seg before it. Highlighting makes the whole
        // line thick only while no single segment is marked, otherwise the marked one would not
        // stand out.
        const bool thickSeg = (segOn && p->prev == seg) || (Highlighted() && !segOn);
        if (thickSeg && p == f) {
            static const POINT head[4] = {{0, 3}, {-5, 18}, {0, 9}, {5, 18}};
            polygon(f, head, 4, scaled1, solid, true);
            text(f, 20, 20);
        }
        SelectObject(dc, thickSeg ? thick : thin);
        // A point without the pen flag only moves the position, which leaves a gap in the line.
        // The first point does so whatever its flag says.
        if (p != f && p->point.atr.IsPen())
            LineTo(dc, q.x, q.y);
        else
            MoveToEx(dc, q.x, q.y, nullptr);
    }
    // The marks are drawn in a second pass, so that no segment runs over them.
    for (const CLS_EdPoint* p = f; p; p = p->next) {
        const bool segEnd = segOn && (p == seg || p->prev == seg);
        if (showAllPoints || p->IsMarked() || segEnd)
            DrawMark(view, dc, *p, segEnd ? thick : (p->IsMarked() ? markedPen : thin), tools);
    }
    SetPolyFillMode(dc, oldFill);
    // GDI does not delete a pen or brush that is still selected, so the old ones go back into the
    // DC first. The hollow brush is a stock object and is not in the list.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    for (HGDIOBJ o : {HGDIOBJ(thin), HGDIOBJ(scaled1), HGDIOBJ(thick), HGDIOBJ(red), HGDIOBJ(markedPen),
                      HGDIOBJ(tools.selected), HGDIOBJ(solid)})
        DeleteObject(o);
    view->RestoreDC(dc);
}

// Draws the line's own points and not those of a version, with whatever pen the DC has and through
// the given mapping. Gaps are treated as in Draw.
void CLS_EdLine::DrawOutline(CLS_Kuk* mapping, HDC dc) const
{
    for (const CLS_EdPoint* p = first; p; p = p->next) {
        POINT q;
        mapping->WorldToDeviceF(&q, p->point.x, p->point.y);
        if (p != first && p->point.atr.IsPen())
            LineTo(dc, q.x, q.y);
        else
            MoveToEx(dc, q.x, q.y, nullptr);
    }
}
