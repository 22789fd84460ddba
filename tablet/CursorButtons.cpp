// What each cursor button does, by the function code the settings give it.
#include "tablet/CursorButtons.h"
#include "tablet/CL_DIGPIECE.h"
#include "tablet/CL_OPT.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "tablet/DigitiseState.h"
#include "tablet/DigitiseWnd.h"

namespace {

// Turns a press of one of the sixteen cursor buttons into an action on the digitise window.
// CursorButtonDispatch looks up the button's function code, finds its row in TABLE and calls the
// handler there. Handlers either send a WM_COMMAND or set fields of the shared DigitiseState
// around a call of DigitizePoint, which takes the position. The command is sent, not posted, so it
// has been handled before the next statement runs, and handlers that place a point afterwards
// depend on that. A handler returning false has declined the press.
void Run(HWND w, int command)
{
    SendMessageA(w, WM_COMMAND, WPARAM(command), 0);
}

bool PointOfKind(HWND w, int32_t x, int32_t y, bool curve)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (st.mode == MODE_GRADING && piece && piece->GetGradeCount() >= CL_DIGPIECE::MAX_GRADES) {
        DigiMessageBox(w, IDS_TOO_MANY_GRADES, IDS_DIGITISE_WARNING, MB_OK | MB_ICONEXCLAMATION);
        Run(w, CMD_GRADING);
    }
    // The command goes out only while the flag of the wanted kind is off, so repeated presses of
    // the same button do not send it again.
    if (curve ? !st.curvePoint : !st.turnPoint)
        Run(w, curve ? CMD_CURVE : CMD_TURN);
    DigitizePoint(w, x, y);
    st.pointSinceNewLine = true;
    return true;
}

bool Curve(HWND w, int32_t x, int32_t y, int)
{
    return PointOfKind(w, x, y, true);
}

bool Turn(HWND w, int32_t x, int32_t y, int)
{
    return PointOfKind(w, x, y, false);
}

bool Stencil(HWND w, int32_t x, int32_t y, int)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (st.mode != MODE_POINT_TO_POINT || st.drillLayer != 0 || !piece)
        return false;
    // The flag is up only while the point is taken; left set, it would make Drill decline its next
    // press.
    st.stencilPoint = true;
    DigitizePoint(w, x, y);
    // After NewLine the line's start point has no stencil mark yet, so the first stencil press
    // marks it too. With the start at index 3 and this point at 4, the count is 5 and 5 - 2 gives
    // 3.
    if (st.cursorNewLine) {
        piece->SetPointFlag(DIGPOINT::F_STENCIL, piece->GetPointCount() - 2);
        st.cursorNewLine = false;
    }
    st.stencilPoint = false;
    st.pointSinceNewLine = true;
    return true;
}

bool Drill(HWND w, int32_t x, int32_t y, int layer)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (st.mode != MODE_POINT_TO_POINT || st.stencilPoint || !piece)
        return false;
    st.drillLayer = layer;
    DigitizePoint(w, x, y);
    if (st.cursorNewLine) {
        const int before = piece->GetPointCount() - 2;
        piece->SetPointFlag(DIGPOINT::F_DRILL, before);
        // Layer 1 sets only the drill flag and leaves the start point's pen as it is; layers 2 to
        // 4 also store their number as the pen.
        if (layer >= 2)
            piece->SetPointPen(uint16_t(layer), before);
        st.cursorNewLine = false;
    }
    st.drillLayer = 0;
    st.pointSinceNewLine = true;
    return true;
}

// The dispatcher passes the button number as the last argument, so these wrappers drop it and
// supply the layer instead.
bool Drill1(HWND w, int32_t x, int32_t y, int) { return Drill(w, x, y, 1); }
bool Drill2(HWND w, int32_t x, int32_t y, int) { return Drill(w, x, y, 2); }
bool Drill3(HWND w, int32_t x, int32_t y, int) { return Drill(w, x, y, 3); }
bool Drill4(HWND w, int32_t x, int32_t y, int) { return Drill(w, x, y, 4); }

bool NewLine(HWND w, int32_t x, int32_t y, int)
{
    Run(w, CMD_NEW_LINE);
    DigitizePoint(w, x, y);
    // Tells the next Stencil or Drill press to mark this start point as well; Boundary clears it
    // if no such press comes.
    DigiState().cursorNewLine = true;
    return true;
}

bool NewLineNumber(HWND w, int32_t, int32_t, int)
{
    Run(w, CMD_NEW_LINE_NUMBER);
    return true;
}

bool Grading(HWND w, int32_t x, int32_t y, int)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    // In another mode nothing is placed, yet the press counts as handled and the dispatcher keeps
    // its time.
    if (st.mode != MODE_IDLE && st.mode != MODE_GRADING)
        return true;
    if (piece && piece->GetGradeCount() < CL_DIGPIECE::MAX_GRADES) {
        const bool switched = st.mode == MODE_IDLE;
        if (switched)
            st.mode = MODE_GRADING;  // for this one point; the status text stays
        DigitizePoint(w, x, y);
        if (switched)
            st.mode = MODE_IDLE;
    } else {
        DigiMessageBox(w, IDS_TOO_MANY_GRADES, IDS_DIGITISE_WARNING, MB_OK | MB_ICONEXCLAMATION);
        if (st.mode == MODE_GRADING)
            Run(w, CMD_GRADING);
    }
    return true;
}

bool Axis(HWND w, int32_t x, int32_t y, int)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (!piece || (st.mode != MODE_IDLE && st.mode != MODE_FIRST_AXIS && st.mode != MODE_SECOND_AXIS))
        return false;
    // The limit on axes applies only while the piece's axes are not hidden.
    if (piece->GetAxisCount() >= CL_DIGPIECE::MAX_AXES && !piece->axesHidden) {
        DigiMessageBox(w, IDS_TOO_MANY_AXES, IDS_INPUT_ERROR, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    // The entry was already set up by the first point, so the second needs only its position.
    if (st.mode == MODE_SECOND_AXIS) {
        DigitizePoint(w, x, y);
        return true;
    }
    st.axisEntry = true;
    CheckCommand(w, CMD_AXIS, true);
    // Only a start from idle drops the line number and switches the mode; this has to precede
    // DigitizePoint, which is to find the axis mode set.
    if (st.mode == MODE_IDLE) {
        piece->lineNumber = CL_DIGPIECE::NO_LINE_NUMBER;
        SetDigitiseMode(w, MODE_FIRST_AXIS);
    }
    DigitizePoint(w, x, y);
    return true;
}

bool RubOut(HWND w, int32_t, int32_t, int)
{
    Run(w, CMD_RUB_OUT);
    return true;
}

bool Boundary(HWND w, int32_t, int32_t, int)
{
    DigitiseState& st = DigiState();
    if (st.stencilPoint) {
        st.stencilPoint = false;
        CheckCommand(w, CMD_STENCIL, false);
    }
    if (st.drillLayer) {
        st.drillLayer = 0;
        CheckCommand(w, CMD_DRILL, false);
    }
    RightButtonRelease(w);
    st.cursorNewLine = false;
    InvalidateRect(w, nullptr, TRUE);
    return true;
}

bool CloseLine(HWND w, int32_t, int32_t, int)
{
    DigitiseState& st = DigiState();
    st.closeLine = !st.closeLine;
    CheckCommand(w, CMD_CLOSE_LINE, st.closeLine);
    return true;
}

bool EndLine(HWND w, int32_t, int32_t, int)
{
    Run(w, CMD_END_LINE);
    return true;
}

// The row with code 0 ends the search and also serves buttons without a function, so it must stay
// last and no real function may use code 0.
const CursorFunction TABLE[] = {
    {10, Curve},   {20, Turn},   {30, Stencil}, {40, NewLine},  {41, NewLineNumber}, {50, Drill1},
    {51, Drill2},  {52, Drill3}, {53, Drill4},  {60, Grading},  {70, Axis},          {80, RubOut},
    {90, Boundary}, {100, CloseLine}, {110, EndLine}, {0, nullptr},
};

}  // namespace

const CursorFunction* CursorFunctions()
{
    return TABLE;
}

bool CursorButtonDispatch(HWND w, int32_t x, int32_t y, int button)
{
    if (button < 0 || button > 15)
        return false;
    CL_OPT* o = DigiOptions();
    const int32_t code = o ? int32_t(o->buttonFunctions[button]) : int32_t(CL_OPT::DEFAULT_BUTTON_FUNCTIONS[button]);
    // A code without a row, such as 99, runs on to the end row, whose missing handler makes the
    // press return false. By default button 5 has code 50 and so reaches Drill1.
    const CursorFunction* f = TABLE;
    while (f->code != 0 && f->code != code)
        ++f;
    if (!f->handler || !f->handler(w, x, y, button))
        return false;
    DigiState().lastButtonTime = DigitiseNow();
    return true;
}
