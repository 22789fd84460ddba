// The nesting window's keys.
#include "nesting/station/window/HN_Keys.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The command is sent and not posted, so it has run when this returns. A caller must read again
// whatever the command may have freed, the cursor above all.
void Command(HWND window, UINT id)
{
    SendMessageA(window, WM_COMMAND, id, 0);
}

// The query can only be read by swapping: the setter returns the old function, which is put back
// at once. Without a cutting object or without a query the cutting counts as closed.
bool CuttingClosed(const HN_NestSession& s)
{
    const HN_CutclassClosedFn query = HN_SetCutclassClosedQuery(nullptr);
    HN_SetCutclassClosedQuery(query);
    return !s.cutting || !query || query(s.cutting) != 0;
}

// The function keys (whole nest: only F4, F9 to F12).
bool FunctionKey(HWND window, HN_NestSession& s, UINT vk, bool wholeNest)
{
    if (vk < VK_F2 || vk > VK_F12)
        return false;
    // In whole-nest mode F2, F3 and F5 to F8 are left unhandled, as if they were not function
    // keys.
    if (wholeNest && vk != VK_F4 && vk < VK_F9)
        return false;
    const ToolbarState st = ToolbarState::Take(s);
    const bool plain = st.CanPlain();
    const struct {
        UINT vk;
        UINT id;
        bool available;
    } keys[] = {
        {VK_F2, LM_SAVENEST, st.CanSave()},
        {VK_F3, LM_LOADNEST, st.CanLoad()},
        {VK_F4, LM_SWITCHNEST, true},
        {VK_F5, LM_BUMPSHIFT, plain},
        {VK_F6, LM_COPY, plain},
        {VK_F7, LM_SELALL, plain},
        {VK_F8, LM_GROUP, plain},
        {VK_F9, LM_CUT, !s.badCutMode && !s.areaNestMode && CuttingClosed(s) && st.CanCut()},
        {VK_F10, LM_VACUUM, true},
        {VK_F11, LM_MENU, st.MenuButtonOn()},
        {VK_F12, LM_CHANGECOLOR, true},
    };
    for (const auto& k : keys)
        if (k.vk == vk) {
            if (k.available)
                Command(window, k.id);
            // A key whose command is not available at the moment still counts as handled, so it
            // does nothing and does not reach the window's default procedure.
            return true;
        }
    return false;
}

// Escape gives up the mark and ends the mode. NS_KeyDown returns this result directly, so while a
// mark is being placed no other handler sees the remaining keys.
bool MarkKeys(HWND window, HN_NestSession& s, UINT vk)
{
    if (vk != VK_ESCAPE)
        return false;
    SetCrossCursorKus(0, window);
    s.mode = 0;
    return true;
}

bool CalibrationKeys(HWND window, HN_NestSession& s, UINT vk)
{
    // The pointer's place on the screen, moved below by 1 pixel with the arrows and by 5 with
    // Home, End, Page Up and Page Down, then set at the end.
    POINT p;
    GetCursorPos(&p);
    const bool prefix = (s.flags & HN_NestSession::FlagCalibPrefix) != 0;
    auto clearPrefix = [&s] { s.flags &= ~uint32_t(HN_NestSession::FlagCalibPrefix); };
    switch (vk) {
    case VK_ESCAPE:
        Command(window, LM_CALIBRAT_QUIT);
        break;
    case VK_LEFT: p.x -= 1; break;
    case VK_RIGHT: p.x += 1; break;
    case VK_UP: p.y -= 1; break;
    case VK_DOWN: p.y += 1; break;
    case VK_HOME: p.x -= 5; break;
    case VK_END: p.x += 5; break;
    case VK_PRIOR: p.y -= 5; break;
    case VK_NEXT: p.y += 5; break;
    case VK_INSERT:
    case VK_DELETE:
        break;
    case 'F':
        // F arms or disarms a prefix that gives the next C, R or S its second meaning: C alone
        // cuts, F then C selects a column. The prefix survives other keys and is cleared when C, R
        // or S uses it.
        s.flags ^= HN_NestSession::FlagCalibPrefix;
        break;
    case 'C':
        if (prefix) {
            Command(window, LM_CALIBRAT_SELCOL);
            clearPrefix();
        } else {
            Command(window, LM_CALIBRAT_CUT);
        }
        break;
    case 'R':
        if (prefix) {
            Command(window, LM_CALIBRAT_SELROW);
            clearPrefix();
        } else {
            Command(window, LM_CALIBRAT_RESET);
        }
        break;
    case 'S':
        if (prefix) {
            // The right-button message carries client coordinates while p is in screen
            // coordinates. Converting a copy leaves p fit for SetCursorPos below.
            POINT c = p;
            ScreenToClient(window, &c);
            SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(c.x, c.y));
            clearPrefix();
        } else {
            Command(window, LM_CALIBRAT_SAVE);
        }
        break;
    case 'P':
        Command(window, LM_CALIBRAT_DIALOG);
        break;
    case 'M':
        // M switches measuring on and off. Switching it on makes the pointer's client position the
        // start of the drag, as if a button had been pressed there.
        if (!(s.flags & HN_NestSession::FlagMeasuring)) {
            POINT c = p;
            ScreenToClient(window, &c);
            if (HN_NestView* v = s.View()) {
                v->dragStartX = c.x;
                v->dragStartY = c.y;
            }
            s.dragActive = 1;
            s.flags |= HN_NestSession::FlagMeasuring;
        } else {
            s.dragActive = 0;
            s.flags &= ~uint32_t(HN_NestSession::FlagMeasuring);
        }
        break;
    default:
        return false;
    }
    // Reached by each handled key, also by those that sent a command. The pointer then returns to
    // where it was when the key went down, even if it was moved while the command ran.
    SetCursorPos(p.x, p.y);
    return true;
}

// The low word of lParam is the angle in whole degrees and the bits above it are the mirrors: 90
// degrees with mirror 1 is 0x1005A, and -90 degrees has the low word 0xFFA6. In group mode the
// angle is that of the whole cursor, otherwise that of its first piece.
void TellViewAngle(HN_NestSession& s)
{
    HN_HandState& h = *s.pieceMenu;
    if (!h.cursor || !s.windows->viewWindow)
        return;
    const HN_NestKus* first = h.cursor->GetKus(0);
    const float a = h.groupMode ? h.cursor->GetAngle() : (first ? first->angle : 0.0f);
    const int m = first ? first->flags & 3 : 0;
    const long angle = lroundf(a);
    SendMessageA(s.windows->viewWindow, WM_VIEWANGLE, 0, LPARAM((angle & 0xFFFF) | (long(m & 3) << 16)));
}

// NS_KeyDown calls this only while there is a cursor. The reference c holds only until a command
// is sent, which is why the code after the switch asks h.cursor again.
bool CursorKeys(HWND window, HN_NestSession& s, UINT vk)
{
    HN_HandState& h = *s.pieceMenu;
    DSP_CursorKus& c = *h.cursor;
    float turn = 0.0f;
    switch (vk) {
    case VK_ESCAPE:
        // With no button held Escape frees the cursor; during a press or a turning drag it sends
        // the other command instead.
        Command(window, !h.leftPressed && !h.rightDrag ? LM_FREECUR : LM_DEACTBUMP);
        break;
    case VK_PRIOR:
    case VK_NEXT: turn = 180.0f; break;
    case VK_HOME: turn = 90.0f; break;
    case VK_END: turn = -90.0f; break;
    case VK_LEFT: turn = 2.0f; break;
    case VK_RIGHT: turn = -2.0f; break;
    case VK_UP: turn = 5.0f; break;
    case VK_DOWN: turn = -5.0f; break;
    case VK_INSERT:
    case VK_DELETE:
        // The picture must come off while the piece still has its old shape, because the inverting
        // pen wipes by drawing the same lines again.
        if (c.IsShown())
            c.Draw(1, window);
        FlipCursorPiece(vk == VK_INSERT ? 0 : 1, s);
        if (h.cursor)
            h.cursor->Draw(0, window);
        break;
    default:
        if (FunctionKey(window, s, vk, false))
            break;
        // FunctionKey returned false, so no command has run and c is still valid here.
        c.Draw(0, window);
        return false;
    }
    if (turn != 0.0f && h.cursor)
        h.cursor->Rotate(turn, window);
    if (h.cursor)
        TellViewAngle(s);
    return true;
}

// The move and turn of the selection and whole-nest keys; false for other keys.
bool StepKey(HN_HandState& h, UINT vk, tagAPOINT* move, float* turn)
{
    switch (vk) {
    case VK_PRIOR: *turn = -h.rotateStep; return true;
    case VK_NEXT: *turn = h.rotateStep; return true;
    case VK_LEFT: move->x = -h.moveStep; return true;
    case VK_RIGHT: move->x = h.moveStep; return true;
    case VK_UP: move->y = h.moveStep; return true;
    case VK_DOWN: move->y = -h.moveStep; return true;
    }
    return false;
}

// Plus and minus change both steps together within fixed limits: turning from 0.1 to 1.0, moving
// from 5 to 40. A step of 38 grows to 40 and not to 43.
bool StepChange(HN_HandState& h, UINT vk)
{
    if (vk == VK_ADD) {
        h.rotateStep = std::min(1.0f, h.rotateStep + 0.1f);
        h.moveStep = std::min(40.0f, h.moveStep + 5.0f);
        return true;
    }
    if (vk == VK_SUBTRACT) {
        h.rotateStep = std::max(0.1f, h.rotateStep - 0.1f);
        h.moveStep = std::max(5.0f, h.moveStep - 5.0f);
        return true;
    }
    return false;
}

bool SelectionKeys(HWND window, HN_NestSession& s, UINT vk)
{
    HN_HandState& h = *s.pieceMenu;
    if (StepChange(h, vk))
        return true;
    tagAPOINT move;
    float turn = 0.0f;
    if (vk == VK_ESCAPE) {
        // selectionLast is the index of the last entry, not a count, so -1 is the empty selection.
        h.selectionLast = -1;
    } else if (StepKey(h, vk, &move, &turn)) {
        for (int32_t i = 0; h.selection && i <= h.selectionLast; ++i)
            if (HN_NestView* v = s.View())
                v->MoveRotatePiece(move, h.selection[i].viewIndex, turn, true, s.calib, true);
    } else {
        return FunctionKey(window, s, vk, false);
    }
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

bool WholeNestKeys(HWND window, HN_NestSession& s, UINT vk)
{
    HN_HandState& h = *s.pieceMenu;
    HN_NestView* v = s.View();
    if (StepChange(h, vk))
        return true;
    tagAPOINT move;
    float turn = 0.0f;
    if (vk == VK_ESCAPE) {
        h.selectionLast = -1;
    } else if (StepKey(h, vk, &move, &turn)) {
        if (v && (move.x != 0.0f || move.y != 0.0f)) {
            // The marks travel with the pieces. Their old places are kept so that a refused move
            // restores them exactly, free of the rounding that adding and subtracting a float step
            // could leave.
            const tagAPOINT m1 = v->cross1Pos, m2 = v->cross2Pos;
            v->cross1Pos.x += move.x;
            v->cross1Pos.y += move.y;
            v->cross2Pos.x += move.x;
            v->cross2Pos.y += move.y;
            const tagAPOINT back(-move.x, -move.y, ATR());
            for (int32_t i = 0; i < v->count; ++i)
                if (!v->MoveLoadPiece(move, i, true, s.calib, true)) {
                    // All or nothing: the pieces moved already go back, and the marks.
                    for (int32_t j = 0; j < i; ++j)
                        v->MoveLoadPiece(back, j, false, s.calib, true);
                    v->cross1Pos = m1;
                    v->cross2Pos = m2;
                    break;
                }
        }
        if (turn != 0.0f && v)
            v->RotateLoadPiece(turn, true, s.calib, 0);
    } else {
        return FunctionKey(window, s, vk, true);
    }
    InvalidateRect(window, nullptr, TRUE);
    return true;
}

// Escape works in two stages: if there is a cut sequence it is dropped and nothing is asked;
// without one the operator is asked whether to end the nest.
bool IdleKeys(HWND window, HN_NestSession& s, UINT vk)
{
    if (vk != VK_ESCAPE)
        return FunctionKey(window, s, vk, false);
    if (s.cutSequence) {
        // cutSequence points two elements past the start of its heap block, so the block has to be
        // freed from there.
        SvHeapFree(s.cutSequence - 2);
        s.cutSequence = nullptr;
        if (s.windows->toolsWindow)
            SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    }
    const std::string text = HN_String(1102, "End nesting");
    const std::string caption = HN_String(2739, "Nesting");
    // Centred on the frame, or on its table's half of a projector pair's frame.
    const HN_NestView* v = s.View();
    YrnMsgBoxPlacement place = {v ? v->windowOffsetX : 0, 0, window};
    if (YrnMessageBox(window, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION | MB_TOPMOST, HN_ModuleInstance(), &place,
                      YRNMB_SPAN_X | YRNMB_SPAN_Y) == IDOK)
        Command(window, LM_RETURN);
    return true;
}

}  // namespace

int FlipCursorPiece(int axis, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    if (!h || !h->repeatKus) {
        HN_Beep();
        return 0;
    }
    // The side is switched before the quantity check, so that the check is made for the side the
    // piece is going to. Each refusal below must switch it back.
    h->side = h->side ? 0 : 1;
    const int check = s.options ? s.options->system.CheckPlanNest : 0;
    if (!CheckKusQuantity(s, 1, 1, check)) {
        h->side = h->side ? 0 : 1;
        HN_Beep();
        return 0;
    }
    DSP_CursorKus* c = h->cursor;
    HN_NestKus* k = c && !c->IsGroup() && c->GetCount() == 1 ? c->GetKus(0) : nullptr;
    if (!k) {
        h->side = h->side ? 0 : 1;
        HN_Beep();
        return 0;
    }
    // A mirror reverses the sense of turning, so 30 degrees becomes 330.
    k->angle = 360.0f - k->angle;
    if (axis == 0)
        c->MirrorX();
    else
        c->MirrorY();
    // Mirrors in x and y together equal a half turn, so they are replaced by one: both bits are
    // cleared and 180 degrees added. An angle of 330 gives 33000 + 18000 = 51000 hundredths, less
    // a full turn 15000, which is 150 degrees.
    if ((k->flags & 3) == 3) {
        k->flags &= uint16_t(~3u);
        const long hundredths = (long(k->angle * 100.0f) + 18000) % 36000;
        k->angle = float(hundredths) / 100.0f;
    }
    return 1;
}

// The first state that matches takes the key, and the order is the priority: a cursor, for
// example, wins over whole-nest mode and over a selection.
bool NS_KeyDown(HWND window, UINT vk)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->pieceMenu)
        return false;
    if (s->mode == 10)
        return MarkKeys(window, *s, vk);
    if (HN_CalibIsGridAllocated(s->calib))
        return CalibrationKeys(window, *s, vk);
    if (s->pieceMenu->cursor)
        return CursorKeys(window, *s, vk);
    if (s->wholeNestMode)
        return WholeNestKeys(window, *s, vk);
    // While a cut sequence exists the selection does not get the keys, so that Escape reaches
    // IdleKeys and drops the sequence first.
    if (!s->cutSequence && s->pieceMenu->selectionLast >= 0)
        return SelectionKeys(window, *s, vk);
    return IdleKeys(window, *s, vk);
}

bool NS_RButtonDblClk(HWND window, int x, int y)
{
    HN_NestSession* s = HN_FrameSession(window);
    HN_NestView* v = s ? s->View() : nullptr;
    if (!s || !s->pieceMenu || !v)
        return false;
    HN_HandState& h = *s->pieceMenu;
    if (!IsActiveAndIdle(s->key))
        return false;
    if (HN_CalibIsGridAllocated(s->calib)) {
        if (s->windows->curCalib)
            SetCursor(s->windows->curCalib);
        return false;
    }
    if (!h.cursor) {
        float wx = float(v->DevToWorldX(x)), wy = float(v->DevToWorldY(y));
        if (s->calib)
            HN_CalibMap(s->calib, &wx, &wy, 1);
        int best = -1;
        // A piece has to be nearer than 2000 to be found at all. Distances are cut to whole units
        // and compared strictly, so of two pieces at 12.3 and 12.9 the one with the lower index is
        // shown.
        long bestDistance = 2000;
        for (int32_t i = 0; i < v->count; ++i) {
            const HN_NestKus* k = v->pieces[i];
            if (!k)
                continue;
            const double dx = k->position.x - wx, dy = k->position.y - wy;
            const long d = long(std::sqrt(dx * dx + dy * dy));
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        if (best >= 0 && s->windows->viewWindow)
            SendMessageA(s->windows->viewWindow, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(v->pieces[best]));
        return false;
    }
    DSP_CursorKus& c = *h.cursor;
    if (c.IsShown())
        c.Draw(1, window);
    // clickStep changes only when a flip succeeds. Both branches flip in x, so a second successful
    // double click undoes the first; the else keeps one double click from doing both.
    if (v->clickStep == 0 && FlipCursorPiece(0, *s))
        v->clickStep = 1;
    else if (v->clickStep == 1 && FlipCursorPiece(0, *s))
        v->clickStep = 0;
    if (h.cursor) {
        const HN_NestKus* first = h.cursor->GetKus(0);
        const float a = h.groupMode ? h.cursor->GetAngle() : (first ? first->angle : 0.0f);
        const int m = first ? first->flags & 3 : 0;
        if (s->windows->viewWindow)
            SendMessageA(s->windows->viewWindow, WM_VIEWANGLE, 0, LPARAM((long(a) & 0xFFFF) | (long(m) << 16)));
        h.cursor->Draw(0, window);
    }
    return true;
}
