/*
 * Turns presses, drags and releases of the mouse into selecting, turning, placing and lifting
 * pieces. A nested piece is found under the point and selected, PickSelectedPieces lifts the
 * selection onto the cursor, and PlaceCursorKus bumps the cursor's pieces, puts copies of them in
 * the nest and makes the next cursor. Between messages the state lies in the session's hand
 * (cursor, selection, group, button flags, capture) and in the view's drag points. A press must
 * come before its release: CursorLButtonDown sets the flag PlaceCursorKus asks for, DragViewBegin
 * the one EndDragBeep asks for.
 */
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "common/CLS_Language.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_Placement.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// A release within this distance of the press (pixels, inclusive) is a click.
const double kClickDistance = 10.0;
// A rotation drag turns only farther than this from its start.
const double kTurnRadius = 10.0;
const double kTwoPi = 6.2831854;
// FindKusAtPoint stops collecting at this number, so where more boxes overlap at one point the
// pieces with higher indices are not considered.
const int kMaxCandidates = 19;
// The rubber band must be wider and taller than this to select anything.
const int kBandMinimum = 5;

HN_HandState* Hand(HN_NestSession& s)
{
    return s.pieceMenu;
}

// The nest point under a window point: the view, then back through the calibration.
tagAPOINT NestPoint(const HN_NestSession& s, const HN_NestView& v, int x, int y)
{
    float fx = float(v.DevToWorldX(x)), fy = float(v.DevToWorldY(y));
    if (s.calib)
        HN_CalibMap(s.calib, &fx, &fy, 1);
    tagAPOINT p;
    p.x = fx;
    p.y = fy;
    return p;
}

// The way back from NestPoint: the calibration is applied first and the view after it, the
// opposite order. x and y are copies, so the mapping does not touch the caller's values.
void WindowPoint(const HN_NestSession& s, const HN_NestView& v, float x, float y, long* wx, long* wy)
{
    if (s.calib)
        HN_CalibMap(s.calib, &x, &y, 0);
    *wx = v.WorldToDevX(x);
    *wy = v.WorldToDevY(y);
}

void PointerTo(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
}

int CheckPlan(const HN_NestSession& s)
{
    return s.options ? s.options->system.CheckPlanNest : 0;
}

// The angle is cut to whole degrees and goes out as a signed 16-bit low word, so -90.5 is sent as
// -90; the mirrors are the high word. A group, or a cursor without a first piece, reports the
// angle of the whole cursor.
void SendViewAngle(HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    if (!h || !h->cursor || !s.windows->viewWindow)
        return;
    const HN_NestKus* first = h->cursor->GetKus(0);
    const float a = h->cursor->IsGroup() || !first ? h->cursor->GetAngle() : first->angle;
    const WORD mirror = first ? WORD(first->flags & 3) : 0;
    SendMessageA(s.windows->viewWindow, WM_VIEWANGLE, 0, MAKELPARAM(WORD(int16_t(int32_t(a))), mirror));
}

int OverlapQuestion(HN_NestSession& s, uint16_t textId, const char* fallback)
{
    const std::string caption = HN_String(1924, "Overlapping pieces!");
    const std::string text = HN_String(textId, fallback);
    return YrnMessageBox(s.windows->hwnd, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONQUESTION, HN_ModuleInstance(), s.windows->hwnd,
                         YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
}

// Whether the point lies in the work area of the options (a session without material, or a
// group drag whatever the material), as window points: left and top inclusive.
bool InWorkArea(const HN_NestSession& s, const HN_NestView& v, const tagAPOINT& p)
{
    // The four values of the area are margins, not coordinates: with a material width of 1000 and
    // a right margin of 50 the area ends at 950. The options must be there, which PlaceCursorKus
    // checks before any placement begins.
    const LRECT& m = s.options->area;
    long l, t, r, b, px, py;
    WindowPoint(s, v, float(m.left), float(s.matLength - m.top), &l, &t);
    WindowPoint(s, v, float(s.matWidth - m.right), float(m.bottom), &r, &b);
    WindowPoint(s, v, p.x, p.y, &px, &py);
    // Minimum and maximum are taken because the mapping to the window may swap the sides, for
    // instance when y runs the other way.
    return px >= std::min(l, r) && px < std::max(l, r) && py >= std::min(t, b) && py < std::max(t, b);
}

// The limit test of a placement point: the work area, or the material's boundary at the
// accepted gap. A boundary that cannot be tested counts as outside.
bool PointFits(HN_NestSession& s, HN_NestView& v, const tagAPOINT& p)
{
    if (!s.hasMaterial || !v.material)
        return InWorkArea(s, v, p);
    DRV_Material& m = *v.material;
    bool in = false;
    try {
        // The offset is set on the material the view uses, just for this test. The reset stands
        // behind the catch, so it is done after a failure as well.
        m.SetOffset(GetAcceptedOffset(s, s.pieceMenu ? s.pieceMenu->gap : 0.0f));
        in = m.IsPointInBoundary(p) != 0;
    } catch (...) {
        in = false;
    }
    HN_ResetMaterialOffset(m);
    return in;
}

// A working copy of a layout piece as the cursor piece shows it: its own outline, no mirror,
// bump or cut bits, turned and mirrored like the cursor piece, relative to its reference point.
HN_NestKus* WorkingCopy(const HN_NestKus& layoutPiece, const HN_NestKus& cursorPiece)
{
    // The copy belongs to the caller. The mirror bits are cleared before the mirrors are applied,
    // so that they count from an unmirrored piece, and the mirrors come before the turn, since the
    // other order would give a different position.
    auto* c = new HN_NestKus(layoutPiece);
    c->flags &= uint16_t(~0x1Fu);
    c->countSide = -1;
    if (cursorPiece.IsMirroredX())
        c->MirrorX();
    if (cursorPiece.IsMirroredY())
        c->MirrorY();
    c->Rotate(cursorPiece.angle);
    c->MoveToOrigin();
    return c;
}

void DeleteCopies(std::vector<HN_NestKus*>& copies)
{
    for (HN_NestKus*& c : copies) {
        delete c;
        c = nullptr;
    }
    copies.clear();
}

// The hand owns both the pieces and the array. The pieces come from new and the array from SvHeap,
// so each needs its own release. Pointer and count are cleared together, which makes a second call
// do nothing.
void FreeGroupKus(HN_HandState& h)
{
    if (h.groupKus) {
        for (int32_t i = 0; i < h.groupCount; ++i)
            delete h.groupKus[i];
        SvHeapFree(h.groupKus);
    }
    h.groupKus = nullptr;
    h.groupCount = 0;
}

// The bound is inclusive because selectionLast is the last index; at -1 the loop does not run.
bool InSelection(const HN_HandState& h, int32_t viewIndex)
{
    for (int32_t i = 0; i <= h.selectionLast; ++i)
        if (h.selection[i].viewIndex == viewIndex)
            return true;
    return false;
}

void SetCurrentMaterialText(HN_NestLayout& layout, const HN_NestKus* copy)
{
    const CLS_String* name = copy ? layout.pieceNames.Get(copy->nameIndex) : nullptr;
    layout.currentMaterialText = name ? *name : CLS_String("");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hit test and selection

int32_t FindKusAtPoint(HN_NestSession& s, int x, int y)
{
    HN_NestView* v = s.View();
    if (!v)
        return -1;
    int32_t candidates[kMaxCandidates];
    int n = 0;
    // The first pass is coarse: it keeps the pieces whose bounding box takes the point. A box can
    // cover ground its piece does not, so several may remain.
    for (int32_t i = 0; i < v->count && n < kMaxCandidates; ++i) {
        const HN_NestKus* k = v->pieces[i];
        if (!k)
            continue;
        const LRECT b(k->box);
        if (v->HitBox(s.calib, x, y, b.left, b.top, b.right, b.bottom))
            candidates[n++] = i;
    }
    if (n == 0)
        return -1;
    if (n == 1)
        return candidates[0];
    // Among several boxes the piece at the least distance wins, the lower index on a tie. The
    // first candidate stands if no distance is below 32767, so a hit is returned in any case.
    int32_t best = candidates[0], nearest = 32767;
    for (int c = 0; c < n; ++c) {
        const int32_t d = v->DistanceToKus(x, y, candidates[c]);
        if (d < nearest) {
            nearest = d;
            best = candidates[c];
        }
    }
    return best;
}

// A piece already selected is taken out, any other is added with its index in the layout, or -1
// when there is no layout.
void ToggleInSelection(HN_NestSession& s, int32_t i)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v || i < 0 || i >= v->count)
        return;
    int32_t found = -1;
    for (int32_t e = 0; e <= h->selectionLast; ++e)
        if (h->selection[e].viewIndex == i)
            found = e;
    if (found >= 0)
        h->RemoveSelection(found);
    else
        h->AppendSelection(i, s.layout ? s.layout->FindKus(*v->pieces[i]) : -1);
}

void SelectKusAtPoint(HN_NestSession& s, int x, int y, bool toggle)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    const int32_t i = FindKusAtPoint(s, x, y);
    if (i < 0) {
        // A click on empty ground clears the selection and the View window, but not in group mode,
        // where a missed click must not lose the pieces gathered so far. The hand has to exist, as
        // SelectNestedPiece makes sure.
        if (!h->groupMode) {
            h->selectionLast = -1;
            if (s.windows->viewWindow)
                SendMessageA(s.windows->viewWindow, WM_VIEWPIECE, 0, 0);
        }
        return;
    }
    if (toggle) {
        ToggleInSelection(s, i);
    } else {
        h->selectionLast = -1;
        h->AppendSelection(i, s.layout ? s.layout->FindKus(*v->pieces[i]) : -1);
    }
    // The piece is shown whether it was just added or just taken out of the selection.
    if (s.windows->viewWindow)
        SendMessageA(s.windows->viewWindow, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(v->pieces[i]));
}

void SelectNestedPiece(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    SelectKusAtPoint(s, x, y, h->groupMode != 0);
    InvalidateRect(window, nullptr, FALSE);
    SendMessageA(window, HN_WM_SESSION, MAKEWPARAM(CHA_REDRAW, 0), 0);
}

// ---------------------------------------------------------------------------------------------
// Press, drag arrow and rotation drag

void CursorLButtonDown(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    // A left press during a turning drag is ignored, just as DragViewBegin ignores the right
    // button while the left one is down. So the two drags never share the drag points.
    if (!h || !v || h->rightDrag)
        return;
    h->leftPressed = 1;
    v->dragStartX = v->dragEndX = x;
    v->dragStartY = v->dragEndY = y;
    HN_DrawDragArrow(*v, s);
    if (!h->captured) {
        SetCapture(window);
        h->captured = 1;
    }
}

void DragCursorFrame(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v || !h->cursor)
        return;
    // The arrow is wiped by drawing it again at its old end point, so this call must come before
    // dragEndX and dragEndY change, and the second one after.
    HN_DrawDragArrow(*v, s);
    if (h->rightDrag) {
        const double dx = double(v->dragStartX) - x, dy = double(v->dragStartY) - y;
        const double r = std::hypot(dx, dy);
        // Close to the start one pixel would swing the angle widely, and at the start itself r is
        // 0 and could not be divided by.
        if (r > kTurnRadius) {
            // Rounded to whole degrees: truncating 89.99999 would turn a drag straight up by 89.
            int32_t a = int32_t(std::lround(std::asin(dy / r) * 360.0 / kTwoPi));
            // The arcsine covers only -90 to 90 degrees, the right half. With the pointer on the
            // left the angle is reflected: 30 pixels left and 30 up give 45 from the arcsine and
            // 180 - 45 = 135.
            if (dx > 0)
                a = 180 - a;
            if (a != v->dragAngle) {
                // The cursor is turned by the difference from the angle already applied: going
                // from 45 to 50 turns it by 5. dragAngle must therefore follow each turn.
                h->cursor->Rotate(float(a - v->dragAngle), window);
                v->dragAngle = a;
                h->cursor->Draw(0, window);
                SendViewAngle(s);
            }
        }
    }
    v->dragEndX = x;
    v->dragEndY = y;
    HN_DrawDragArrow(*v, s);
}

int DragViewBegin(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    // A second button while the left one drags is ignored.
    if (!h || !v || h->leftPressed)
        return 0;
    h->rightDrag = 1;
    v->dragStartX = v->dragEndX = x;
    v->dragStartY = v->dragEndY = y;
    // A new drag counts its turn from 0, whatever angle the pieces have; DragCursorFrame adds the
    // differences to that.
    v->dragAngle = 0;
    HN_DrawDragArrow(*v, s);
    SetCapture(window);
    h->captured = 1;
    return 0;
}

void EndDragBeep(HWND window, int, int, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v || !h->rightDrag)
        return;
    h->rightDrag = 0;
    HN_DrawDragArrow(*v, s);
    // The pointer returns to the point where the drag began, since during the drag it only served
    // to show the angle.
    PointerTo(window, v->dragStartX, v->dragStartY);
    ReleaseCapture();
    h->captured = 0;
    // An angle of 0 means the drag left the pieces unturned: it stayed within the turning radius,
    // pointed straight right, or came back to that.
    if (v->dragAngle == 0)
        HN_Beep();
}

// ---------------------------------------------------------------------------------------------
// Placement

namespace {

// Where a placement ends: the cursor drawn back at the point, the pointer on the drag start.
void Refuse(HWND window, HN_NestSession& s, HN_NestView& v, int px, int py, std::vector<HN_NestKus*>& copies)
{
    // The copies are released here as well, so a caller that has refused must not use them again.
    HN_HandState* h = Hand(s);
    if (h && h->cursor) {
        h->cursor->SetPosition(px, py);
        h->cursor->Draw(0, window);
    }
    PointerTo(window, v.dragStartX, v.dragStartY);
    DeleteCopies(copies);
}

// Step of a failed bump or a point outside: false when the placement is refused.
bool AcceptOverlap(HN_NestSession& s, bool click, uint16_t question, const char* fallback, bool materialTest,
                   const tagAPOINT& p, const HN_NestKus* first)
{
    HN_Beep();
    // A drag is refused without a question; only a click may overlap, and only if the options
    // allow overlapping.
    if (!click)
        return false;
    const Bump_opt& b = s.options->bump;
    if (!b.overlaped)
        return false;
    // When overlapping the material is not allowed nobody is asked: the piece is accepted if
    // IsKusInMaterial gives exactly 0 for it and refused otherwise.
    if (materialTest && !b.OverlapedMaterial)
        return first && IsKusInMaterial(s, p, *first) == 0;
    return OverlapQuestion(s, question, fallback) == IDOK;
}

// One placement of the cursor's pieces: where the button came up, where the cursor is drawn
// again when it is refused, and the working copies that are put.
struct Placement {
    // The steps of a placement share this object. It lives for one call of PlaceCursorKus and owns
    // nothing but the copies, which PlaceSingle, PlaceGroup or Refuse must delete.
    HWND window;
    HN_NestSession& s;
    HN_HandState& h;
    HN_NestView& v;
    // The cursor as it was when the placement began. PlaceSingle and PlaceGroup delete that object
    // once the pieces are put, and from then on h.cursor is the one to use.
    DSP_CursorKus& cursor;
    int x, y;
    // For a click this is the release point, for a drag the point of the press, so a refused or
    // renewed cursor appears where the movement started.
    int px, py;
    bool click;
    // The reference point in nest coordinates. The bump gets its address and may move it; the
    // tests and the put that follow use the result.
    tagAPOINT p;
    std::vector<HN_NestKus*> copies;
    bool placedAny;
    // The angle of the piece that was put, saved because the cursor holding it is deleted before
    // the next one is made.
    float keptAngle;

    void Refuse() { ::Refuse(window, s, v, px, py, copies); }
};

// A working copy of each of the cursor's pieces; false (and the placement refused) when one is
// no longer in the layout or memory runs out.
bool CopyCursorPieces(Placement& pl)
{
    HN_NestLayout& layout = *pl.s.layout;
    const int32_t n = pl.cursor.GetCount();
    try {
        for (int32_t i = 0; i < n; ++i) {
            const HN_NestKus* ck = pl.cursor.GetKus(i);
            const int32_t li = ck ? layout.FindKus(*ck) : -1;
            // A cursor piece may have lost its layout piece in the meantime. One such piece
            // refuses the whole placement, before anything is put.
            if (li < 0) {
                pl.Refuse();
                return false;
            }
            pl.copies.push_back(WorkingCopy(*layout.pieces[li], *ck));
            // WorkingCopy has set countSide to -1. The members of a group may lie on different
            // sides, so each brings its own along with its anchor.
            if (pl.h.groupMode) {
                pl.copies.back()->anchor = ck->anchor;
                pl.copies.back()->countSide = ck->countSide;
            }
        }
    } catch (const std::bad_alloc&) {
        HN_Beep();
        pl.Refuse();
        return false;
    }
    return true;
}

// One piece bumped and put; false when the placement ends here (refused, or put with no piece
// to repeat).
bool PlaceSingle(Placement& pl)
{
    HN_NestSession& s = pl.s;
    HN_HandState* h = &pl.h;
    HN_NestView* v = &pl.v;
    const bool click = pl.click;
    tagAPOINT& p = pl.p;
    // This piece belongs to the cursor, so everything needed from it must be read before the
    // cursor is deleted below.
    const HN_NestKus* ck = pl.cursor.GetKus(0);
    bool accepted = false;
    if (!v->BumpSingle(&p, pl.copies.data(), click ? 1 : 0, h->bumpShift, -1, nullptr)) {
        if (!AcceptOverlap(s, click, 1925, "Are you sure you want overlapping?", true, p, pl.copies[0])) {
            pl.Refuse();
            return false;
        }
        accepted = true;
    }
    // The limit is tested after the bump, because the bump may have moved the point.
    if (!PointFits(s, *v, p)) {
        if (!AcceptOverlap(s, click, 1926, "Piece is out of work area! \n\rAre you sure you want overlapping?",
                           false, p, pl.copies[0])) {
            pl.Refuse();
            return false;
        }
        accepted = true;
    }
    // A click puts the piece exactly where the button came up. The point is worked out afresh, so
    // for a click the bump is just a test of overlap and any shift it made is dropped.
    if (click)
        p = NestPoint(s, *v, pl.x, pl.y);
    if (!v->Putpiece(p, *pl.copies[0], ck->angle, uint16_t(ck->flags & 3), click ? 0 : 1, h->side,
                     ck->homePosition, h->selectionLast, false, false, s.calib, click && accepted)) {
        // Counted only once it is in the nest; the cursor stays.
        HN_Beep();
        pl.Refuse();
        return false;
    }
    CountPlacedKus(s.key);
    pl.placedAny = true;
    pl.keptAngle = ck->angle;
    SetCurrentMaterialText(*s.layout, pl.copies[0]);
    DeleteCopies(pl.copies);
    delete h->cursor;
    h->cursor = nullptr;
    h->cursorParked = 1;
    // False is no refusal here: the piece is in the nest, but there is nothing to repeat, so
    // PlaceCursorKus returns without its notification and without a new cursor.
    if (!h->repeatKus) {
        log_debug("Nest->PlaceCursorKus, stop");
        return false;
    }
    return true;
}

// The group bumped as one and put all or nothing; false when it is refused.
bool PlaceGroup(Placement& pl)
{
    HN_NestSession& s = pl.s;
    HN_HandState* h = &pl.h;
    HN_NestView* v = &pl.v;
    HN_NestLayout& layout = *s.layout;
    const bool click = pl.click;
    tagAPOINT& p = pl.p;
    const int32_t n = pl.cursor.GetCount();
    bool accepted = false;
    const FRECT groupBox = pl.cursor.GetBox();
    if (!v->BumpGroup(&p, pl.copies.data(), click ? 1 : 0, n, groupBox, h->bumpShift, -1, nullptr)) {
        if (!AcceptOverlap(s, click, 1925, "Are you sure you want overlapping?", true, p, pl.copies[0])) {
            pl.Refuse();
            return false;
        }
        accepted = true;
    }
    // A dragged group is held to the work area by its reference point. A clicked one is tested
    // below instead, member by member.
    if (!click && !InWorkArea(s, *v, p)) {
        HN_Beep();
        pl.Refuse();
        return false;
    }
    if (click)
        p = NestPoint(s, *v, pl.x, pl.y);
    // All or nothing: every member's box is tested before the first is put.
    if (click)
        for (HN_NestKus* c : pl.copies) {
            if (!HN_PutFits(s, *c, p, true)) {
                HN_Beep();
                pl.Refuse();
                return false;
            }
        }
    for (int32_t i = 0; i < n; ++i) {
        const HN_NestKus* ck = pl.cursor.GetKus(i);
        // CountPlacedKus is given just the session's key, so the hand is first set to this
        // member's layout piece and side. Otherwise each member would be counted with the values
        // of the one before.
        if (h->groupKus && i < h->groupCount && h->groupKus[i]) {
            const int32_t li = layout.FindKus(*h->groupKus[i]);
            h->repeatKus = li >= 0 ? layout.pieces[li] : nullptr;
        }
        h->side = ck->countSide;
        if (v->Putpiece(p, *pl.copies[size_t(i)], ck->angle, uint16_t(ck->flags & 3), click ? 0 : 1,
                        ck->countSide, ck->homePosition, h->selectionLast, true, click, s.calib,
                        click && accepted)) {
            CountPlacedKus(s.key);
            pl.placedAny = true;
        }
    }
    DeleteCopies(pl.copies);
    layout.currentMaterialText = CLS_String("");
    // It still points to the last member counted, and a group has no single piece to repeat.
    h->repeatKus = nullptr;
    delete h->cursor;
    h->cursor = nullptr;
    return true;
}

// After a group is put: the group made the cursor again, turned as it was, when the plan still
// has every member to place.
void RenewGroupCursor(Placement& pl, float cursorAngle)
{
    HN_NestSession& s = pl.s;
    HN_HandState* h = &pl.h;
    HN_NestLayout& layout = *s.layout;
    bool refused = false;
    for (int32_t i = 0; i < h->groupCount && h->groupKus && !refused; ++i) {
        const int32_t li = layout.FindKus(*h->groupKus[i]);
        // Equal members on the same side draw on the same quantity, so each is checked with its
        // running number: three alike are checked with 1, 2 and 3, and a plan with two left
        // refuses the third.
        int32_t count = 1;
        for (int32_t j = 0; j < i; ++j)
            if (layout.FindKus(*h->groupKus[j]) == li && h->groupKus[j]->countSide == h->groupKus[i]->countSide)
                ++count;
        h->side = h->groupKus[i]->countSide;
        h->repeatKus = li >= 0 ? layout.pieces[li] : nullptr;
        if (!CheckKusQuantity(s, count, 0, CheckPlan(s)))
            refused = true;
    }
    // PlaceGroup has normally deleted the cursor already. After a click with a hidden cursor it is
    // still there, and it goes here.
    delete h->cursor;
    h->cursor = nullptr;
    if (refused || !h->groupKus || h->groupCount <= 0)
        return;
    // The quantity loop has left the last member in repeatKus, which has to be emptied before the
    // group becomes the cursor again.
    h->repeatKus = nullptr;
    try {
        h->cursor = new DSP_CursorKus(&s, h->groupKus, h->groupCount);
    } catch (const TEState::TEMemory&) {
        // When memory runs out h->cursor is still null from above, so the operator hears a beep
        // and goes on without a cursor.
        HN_Beep();
    } catch (const std::bad_alloc&) {
        HN_Beep();
    }
    if (h->cursor) {
        h->cursorParked = 0;
        h->cursor->SetPosition(pl.px, pl.py);
        // A group comes back turned as the cursor was.
        h->cursor->Rotate(cursorAngle, pl.window);
        h->cursor->Draw(0, pl.window);
    }
}

}  // namespace

// Works in the order release, copy, bump and put, notify, renew. A refusal on the way returns
// early with the old cursor drawn again, so the notification and the new cursor come only after a
// finished put or after a click with a hidden cursor.
void PlaceCursorKus(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v || !h->cursor || !s.layout || !s.options)
        return;
    // The release that belongs to a double click must not place a second piece, and a release
    // without a press taken by CursorLButtonDown means nothing here.
    if (IsDblClick(window, WM_LBUTTONDBLCLK) || !h->leftPressed)
        return;
    log_debug("Nest->PlaceCursorKus, start");
    h->leftPressed = 0;
    HN_DrawDragArrow(*v, s);  // the arrow as it was drawn
    v->dragEndX = x;
    v->dragEndY = y;
    ReleaseCapture();
    h->captured = 0;
    // The distance decides between the two ways of placing: 6 pixels across and 8 down make
    // exactly 10 and still count as a click, anything longer is a drag that bumps.
    const double d = std::hypot(double(v->dragStartX) - v->dragEndX, double(v->dragStartY) - v->dragEndY);
    const bool click = d <= kClickDistance;
    DSP_CursorKus* cursor = h->cursor;
    // Read now because PlaceGroup deletes the cursor, while RenewGroupCursor needs its angle
    // afterwards.
    const float cursorAngle = cursor->GetAngle();
    Placement pl = {window, s, *h, *v, *cursor, x, y, x, y, click, tagAPOINT(), {}, false, 0.0f};

    if (click && !cursor->IsShown()) {
        // Nothing to place: the cursor is made again below.
    } else {
        if (cursor->IsShown())
            cursor->Draw(1, window);
        if (click) {
            // For a click the small slip between press and release is dropped: both drag points
            // become the release point, which is also where the pointer is set at the end.
            v->dragStartX = v->dragEndX = x;
            v->dragStartY = v->dragEndY = y;
            pl.p = NestPoint(s, *v, x, y);
        } else {
            // For a drag the piece starts from the point of the press; the release point stays in
            // the view as the end of the drag.
            pl.p = NestPoint(s, *v, v->dragStartX, v->dragStartY);
            h->cursorParked = 1;
            pl.px = v->dragStartX;
            pl.py = v->dragStartY;
        }
        if (!CopyCursorPieces(pl))
            return;
        if (!(h->groupMode ? PlaceGroup(pl) : PlaceSingle(pl)))
            return;
    }

    // Notify and renew.
    SendSessionCommand(s.key, uint16_t(click ? CHA_PUT : CHA_BUMP), 0, 0);
    if (!h->groupMode) {
        delete h->cursor;
        h->cursor = nullptr;
        // The next piece keeps the angle of the one just put. If nothing was put, after a click
        // with a hidden cursor, it starts at 0.
        NewRepeatCursorKus(s, window, pl.px, pl.py, pl.placedAny ? pl.keptAngle : 0.0f, true);
    } else {
        RenewGroupCursor(pl, cursorAngle);
    }
    PointerTo(window, v->dragStartX, v->dragStartY);
    if (h->cursor) {
        SendViewAngle(s);
        // The last piece of the view is the one put most recently, so the View window shows it.
        if (v->count > 0 && s.windows->viewWindow)
            SendMessageA(s.windows->viewWindow, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(v->pieces[v->count - 1]));
    }
    log_debug("Nest->PlaceCursorKus, stop");
}

// ---------------------------------------------------------------------------------------------
// Lifting, copying and the rubber band

namespace {

// A copy takes pieces the plan must still have: false (and the copy given up) when one of the
// selected pieces has none left.
bool CopiesAllowed(HN_NestSession& s, const std::vector<HN_SelectionEntry>& entries)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    HN_NestLayout& layout = *s.layout;
    const int check = CheckPlan(s);
    for (size_t i = 0; i < entries.size(); ++i) {
        const HN_NestKus& nk = *v->pieces[entries[i].viewIndex];
        const int32_t li = layout.UncountKus(nk, nk.countSide, 1);
        // An index at or beyond pieceCount means that no layout piece answers to this one. It is
        // passed over here, and the lifting functions pass over it too.
        if (li >= int32_t(layout.pieceCount))
            continue;
        // In group mode earlier entries of the same layout piece and side are counted in: the
        // second of two equal pieces is checked with 2, so the plan must have both.
        int32_t n = 1;
        if (h->groupMode)
            for (size_t j = 0; j < i; ++j)
                if (entries[j].layoutIndex == entries[i].layoutIndex &&
                    v->pieces[entries[j].viewIndex]->countSide == nk.countSide)
                    ++n;
        h->repeatKus = layout.pieces[li];
        h->side = nk.countSide;
        if (!CheckKusQuantity(s, n, 0, check)) {
            HN_Beep();
            // A refused copy leaves the hand without a repeat piece and out of copy mode, so the
            // next pick is an ordinary lift.
            h->repeatKus = nullptr;
            h->copyMode = 0;
            return false;
        }
    }
    return true;
}

// The selected piece taken off the nest (or copied) onto the cursor, turned and mirrored as it
// lay.
bool LiftSingle(HWND window, int x, int y, HN_NestSession& s, const std::vector<HN_SelectionEntry>& entries)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    HN_NestLayout& layout = *s.layout;
    HN_NestKus* lifted = nullptr;
    float angle = 0.0f;
    int32_t liftedIndex = -1;
    // If several entries are given, the last one with a layout piece ends up on the cursor.
    for (const HN_SelectionEntry& e : entries) {
        HN_NestKus& nk = *v->pieces[e.viewIndex];
        const int32_t li = layout.UncountKus(nk, nk.countSide, h->copyMode);
        if (li >= int32_t(layout.pieceCount))
            continue;
        lifted = layout.pieces[li];
        // The vacuum under a lifted piece goes off.
        HN_NestKus* one = &nk;
        // The vacuum call needs the nested piece, so it comes before HN_RemoveNested. Side and
        // angle are read for the same reason while the piece is still in the nest.
        TWC_HandVacuum(window, &one, 1, 1);
        h->side = nk.countSide;
        angle = nk.angle;
        liftedIndex = e.viewIndex;
    }
    if (!lifted)
        return false;
    if (!h->copyMode)
        HN_RemoveNested(*v, liftedIndex);
    h->repeatKus = lifted;
    delete h->cursor;
    h->cursor = nullptr;
    try {
        h->cursor = new DSP_CursorKus(&s, lifted);
    } catch (...) {
        HN_Beep();
        return false;
    }
    h->cursor->SetPosition(x, y);
    // The same order as in WorkingCopy, mirror first and then turn, so that the piece on the
    // cursor lies as it did in the nest.
    if (h->side)
        h->cursor->MirrorX();
    if (angle != 0.0f)
        h->cursor->Rotate(angle, window);
    return true;
}

// The hand's group: a copy of each selected piece's layout piece, laid as the nested one lies.
bool GatherGroup(HN_NestSession& s, const std::vector<HN_SelectionEntry>& entries)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    HN_NestLayout& layout = *s.layout;
    FreeGroupKus(*h);
    const int32_t n = int32_t(entries.size());
    // One slot more than there are entries, so that an empty list does not ask for a block of size
    // 0.
    h->groupKus = SvHeapAllocArray<HN_NestKus*>(size_t(n) + 1);
    if (!h->groupKus) {
        HN_Beep();
        return false;
    }
    try {
        for (const HN_SelectionEntry& e : entries) {
            const HN_NestKus& nk = *v->pieces[e.viewIndex];
            const int32_t li = layout.FindKus(nk);
            if (li < 0)
                continue;
            auto* g = new HN_NestKus(*layout.pieces[li]);
            // The count grows together with the array, so after a failure halfway FreeGroupKus
            // deletes exactly the pieces made so far.
            h->groupKus[h->groupCount++] = g;
            g->homePosition = nk.homePosition;
            g->countSide = nk.countSide;
            if (nk.IsMirroredX())
                g->MirrorX();
            if (nk.IsMirroredY())
                g->MirrorY();
            // MirrorX, MirrorY and Rotate have already changed the shape. Setting the flags here
            // and the angle below makes the copy carry exactly the nested piece's values, whatever
            // those calls left in them.
            g->flags = nk.flags;
            g->Rotate(nk.angle);
            g->angle = nk.angle;
            tagAPOINT d;
            // The distance the nested piece lies from its home: home (100, 50) and position (400,
            // 250) move the copy by (300, 200), so the members keep their places relative to one
            // another.
            d.x = nk.position.x - nk.homePosition.x;
            d.y = nk.position.y - nk.homePosition.y;
            g->Move(d);
        }
    } catch (const std::bad_alloc&) {
        FreeGroupKus(*h);
        HN_Beep();
        return false;
    }
    if (h->groupCount == 0) {
        FreeGroupKus(*h);
        return false;
    }
    return true;
}

// The selected pieces taken off the nest (or copied) onto the cursor as one group.
bool LiftGroup(HWND window, HN_NestSession& s, std::vector<HN_SelectionEntry>& entries)
{
    // The copies and the cursor are made before a piece leaves the nest, so if either fails all
    // pieces are still nested. The removal comes last.
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    HN_NestLayout& layout = *s.layout;
    if (!GatherGroup(s, entries))
        return false;
    // These pointers hold only until the removal below, so the vacuum call has to come first.
    std::vector<HN_NestKus*> selected;
    for (const HN_SelectionEntry& e : entries)
        selected.push_back(v->pieces[e.viewIndex]);
    TWC_HandVacuum(window, selected.data(), std::min(h->groupCount, int32_t(selected.size())), 1);
    delete h->cursor;
    h->cursor = nullptr;
    try {
        h->cursor = new DSP_CursorKus(&s, h->groupKus, h->groupCount);
    } catch (...) {
        HN_Beep();
        return false;
    }
    // From the largest view index down, so that the others keep theirs.
    std::sort(entries.begin(), entries.end(),
              [](const HN_SelectionEntry& a, const HN_SelectionEntry& b) { return a.viewIndex > b.viewIndex; });
    for (const HN_SelectionEntry& e : entries) {
        HN_NestKus& nk = *v->pieces[e.viewIndex];
        const int32_t li = layout.UncountKus(nk, nk.countSide, h->copyMode);
        if (li >= int32_t(layout.pieceCount))
            continue;
        h->side = nk.countSide;
        if (!h->copyMode)
            HN_RemoveNested(*v, e.viewIndex);
    }
    h->repeatKus = nullptr;
    return true;
}

}  // namespace

int PickSelectedPieces(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v || !s.layout)
        return 0;
    // With nothing selected there is nothing to lift. In group mode this starts a rubber band and
    // returns 1; in single mode, or when a copy was asked for, it beeps and ends copy mode.
    if (h->selectionLast < 0 || v->count <= 0) {
        if (!h->groupMode || h->copyMode) {
            HN_Beep();
            h->copyMode = 0;
            return 0;
        }
        if (!h->rubberBand) {
            h->rubberBand = 1;
            SetCapture(window);
            h->bandStart[0] = h->bandEnd[0] = int16_t(x);
            h->bandStart[1] = h->bandEnd[1] = int16_t(y);
        }
        return 1;
    }
    // Only entries that still name a nested piece.
    std::vector<HN_SelectionEntry> entries;
    for (int32_t i = 0; i <= h->selectionLast; ++i)
        if (h->selection[i].viewIndex >= 0 && h->selection[i].viewIndex < v->count)
            entries.push_back(h->selection[i]);
    if (h->copyMode && !CopiesAllowed(s, entries))
        return 0;
    if (!(h->groupMode ? LiftGroup(window, s, entries) : LiftSingle(window, x, y, s, entries)))
        return 0;
    h->copyMode = 0;
    SendSessionCommand(s.key, CHA_PIECEUP, 0, 0);
    // Lifting shifts the indices of the remaining pieces, so the old entries would now name other
    // ones.
    h->selectionLast = -1;
    h->cursorParked = 0;
    // Both lifting functions return true only after the cursor has been made, so it is not tested
    // here.
    h->cursor->SetPosition(x, y);
    SendViewAngle(s);
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}

void DragRubberBand(HWND, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    // Wipes the band at its old corner before bandEnd changes, as the drag arrow is wiped; the
    // second call draws it at the new one.
    HN_DrawGridRect(*v, s);
    h->bandEnd[0] = int16_t(x);
    h->bandEnd[1] = int16_t(y);
    HN_DrawGridRect(*v, s);
}

void EndRubberBand(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = Hand(s);
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    h->rubberBand = 0;
    HN_DrawGridRect(*v, s);
    h->bandEnd[0] = int16_t(x);
    h->bandEnd[1] = int16_t(y);
    // Both sides must exceed the minimum: a band 5 pixels wide selects nothing however tall it is,
    // one of 6 by 6 does. A shaky click is thus not taken for a band.
    if (std::abs(h->bandEnd[0] - h->bandStart[0]) > kBandMinimum &&
        std::abs(h->bandEnd[1] - h->bandStart[1]) > kBandMinimum) {
        // The band may be drawn in any direction, so the corners are sorted before the test.
        const int32_t l = std::min(h->bandStart[0], h->bandEnd[0]), r = std::max(h->bandStart[0], h->bandEnd[0]);
        const int32_t t = std::min(h->bandStart[1], h->bandEnd[1]), b = std::max(h->bandStart[1], h->bandEnd[1]);
        for (int32_t i = 0; i < v->count; ++i) {
            const HN_NestKus* k = v->pieces[i];
            // Pieces already selected are skipped, since a second entry would lift the same piece
            // twice. The band therefore adds to the selection and takes nothing out.
            if (!k || !h->groupMode || InSelection(*h, i))
                continue;
            const LRECT box(k->box);
            if (v->HitBoxEx(s.calib, l, t, r, b, box.left, box.top, box.right, box.bottom))
                h->AppendSelection(i, s.layout ? s.layout->FindKus(*k) : -1);
        }
        InvalidateRect(window, nullptr, FALSE);
    }
    // Released whatever the size of the band, because PickSelectedPieces took the capture when the
    // band began.
    ReleaseCapture();
}
