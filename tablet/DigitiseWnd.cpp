// The digitising window: toolbar, status bar, the piece, the tablet's packets and the commands.
#include "tablet/DigitiseWnd.h"
#include "tablet/CL_DIGPIECE.h"
#include "tablet/CL_OPT.h"
#include "tablet/CursorButtons.h"
#include "tablet/DigitiseModule.h"
#include "tablet/DigitiseRes.h"
#include "tablet/DigitiseState.h"
#include "tablet/DigitizerHolder.h"
#include "tablet/DigitiseAbout.h"
#include "tablet/SaveDgt.h"
#include "tablet/SaveDialog.h"
#include "tablet/SavePltCut.h"
#include "tablet/LeatherFile.h"
#include "tablet/LeatherDef.h"
#include <vector>
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <commdlg.h>
#include <new>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs the digitising window: it builds the toolbar and status bar, opens the tablet, and turns
// packets, mouse messages and commands into changes of the piece. DigitiseWndProc binds a window
// object at creation, whose messages go to DigitiseMessage; from there packets reach OnPacket and
// commands reach OnCommand, which tries three handlers in turn. They share the state behind
// DigiState(), whose mode decides which points and commands are accepted. The piece and the
// options belong to the running call and must exist before the window is created. OnDestroy shuts
// the tablet down and posts the quit message that ends the caller's loop.
const char* const CLASS_NAME = "DigitiseWnd";
// Takes the place of GetTickCount in DigitiseNow while it is not null.
DWORD (*g_clock)() = nullptr;
bool g_stopping = false;  // the window is being destroyed: packets are ignored

// One toolbar slot: the command it sends and the index of its picture in the IDB_TOOLBAR bitmap.
struct ToolEntry {
    int command;  // 0: separator
    int image;
};
// The length 28 is repeated in CreateToolbar, in the button array, the loop and TB_ADDBUTTONS, so
// they change together. The highest image index is 16, which fits the 17 pictures that
// TB_ADDBITMAP announces.
const ToolEntry TOOLBAR[28] = {
    {0, 0},           {CMD_EXIT, 13},   {CMD_SAVE_AND_EXIT, 15}, {CMD_PROPERTIES, 14}, {0, 0},
    {CMD_NEW_LINE, 3}, {CMD_NEW_LINE_NUMBER, 16}, {CMD_TRACE, 10}, {CMD_END_LINE, 12}, {0, 0},
    {0, 0},           {CMD_CURVE, 0},   {CMD_TURN, 1},          {0, 0},              {0, 0},
    {CMD_STENCIL, 2}, {CMD_DRILL, 5},   {CMD_GRADING, 6},       {CMD_AXIS, 8},       {0, 0},
    {0, 0},           {CMD_RUB_OUT, 7}, {0, 0},                 {CMD_CLOSE_LINE, 9}, {0, 0},
    {0, 0},           {CMD_CLEAR, 11},  {0, 0},
};

HWND Toolbar(HWND w)
{
    return GetDlgItem(w, IDC_TOOLBAR);
}

HWND StatusBar(HWND w)
{
    return GetDlgItem(w, IDC_STATUSBAR);
}

// For texts without printf placeholders, since no further arguments are passed on.
int Say(HWND w, uint16_t text, uint16_t caption, UINT style)
{
    return DigiMessageBox(w, text, caption, style);
}

void ModeText(HWND w, int mode)
{
    uint16_t id = 0;
    switch (mode) {
    case MODE_IDLE: id = IDS_MODE_IDLE; break;
    case MODE_POINT_TO_POINT: id = IDS_MODE_POINT; break;
    case MODE_TRACE_START: id = IDS_MODE_TRACE_START; break;
    case MODE_TRACING: id = IDS_MODE_TRACING; break;
    case MODE_FIRST_AXIS: id = IDS_MODE_AXIS1; break;
    case MODE_SECOND_AXIS: id = IDS_MODE_AXIS2; break;
    // MODE_GRADING and unknown modes have no text, so the status bar keeps what it shows.
    default: return;
    }
    SetStatusText(StatusBar(w), LangText(id).c_str(), IDC_STATUSBAR + 1, 0);
}

// Every mode but Grading shows its text; entering or leaving Grading leaves it.
void SetMode(HWND w, int mode)
{
    DigitiseState& st = DigiState();
    // Worked out before st.mode changes, because leaving Grading counts as well. Grading starts
    // from idle, so the idle text is still standing when it ends.
    const bool grading = mode == MODE_GRADING || st.mode == MODE_GRADING;
    st.mode = mode;
    if (!grading)
        ModeText(w, mode);
}

int SmoothingPoints()
{
    CL_OPT* o = DigiOptions();
    // 0 means no smoothing: either there are no options or the spline is switched off.
    return (o && o->useSpline) ? int(o->smoothingPoints) : 0;
}

void HelpTopic(HWND w, DWORD topic)
{
    // The help file beside the module, by its full path, when one is there.
    const std::string path = GetModuleFolder(DigiInstance()) + LangGetHelpFile();
    // The name is tested first because an empty one would leave just the folder path, which exists
    // and would pass the attribute test.
    if (LangGetHelpFile()[0] && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        WinHelpA(w, path.c_str(), HELP_CONTEXT, topic);
}

void CreateToolbar(HWND w)
{
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | CCS_TOP, 0, 0, 0,
                              0, w, HMENU(IDC_TOOLBAR), DigiInstance(), nullptr);
    if (!tb)
        return;
    // The control needs the size of TBBUTTON before any button is added, as it tells the
    // structure's version by it.
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // The picture size has to be set before the bitmap is added, or the strip would be cut up at
    // the default size.
    SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELPARAM(20, 20));
    SendMessageA(tb, TB_SETBUTTONSIZE, 0, MAKELPARAM(22, 22));
    TBADDBITMAP bitmap = {DigiInstance(), IDB_TOOLBAR};
    SendMessageA(tb, TB_ADDBITMAP, 17, LPARAM(&bitmap));
    TBBUTTON buttons[28] = {};
    for (int i = 0; i < 28; ++i) {
        buttons[i].idCommand = TOOLBAR[i].command;
        // For a separator iBitmap is a width, not a picture; 0 leaves it at the default width.
        buttons[i].iBitmap = TOOLBAR[i].command ? TOOLBAR[i].image : 0;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = TOOLBAR[i].command ? BTNS_BUTTON : BTNS_SEP;
    }
    SendMessageA(tb, TB_ADDBUTTONS, 28, LPARAM(buttons));
    SendMessageA(tb, TB_AUTOSIZE, 0, 0);
}

void CreateStatusBar(HWND w)
{
    HWND sb = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, w, HMENU(IDC_STATUSBAR),
                              DigiInstance(), nullptr);
    if (!sb)
        return;
    HWND tb = Toolbar(w);
    // The toolbar is created first, so its font can be taken over and both bars look alike.
    if (HFONT font = HFONT(SendMessageA(tb, WM_GETFONT, 0, 0)))
        SendMessageA(sb, WM_SETFONT, WPARAM(font), FALSE);
    const std::string message = LangText(IDS_STATUS_MESSAGE);
    // Width of the first part if the text cannot be measured. Otherwise it is the text width plus
    // 8, so a text of 60 pixels gives 68.
    int first = 50;
    if (HDC dc = GetDC(sb)) {
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(sb, WM_GETFONT, 0, 0)));
        SIZE size;
        if (GetTextExtentPoint32A(dc, message.c_str(), int(message.size()), &size))
            first = size.cx + 8;
        // The old font goes back into the DC before the DC is released.
        SelectObject(dc, old);
        ReleaseDC(sb, dc);
    }
    // These are right edges, not widths: the mode text runs from the first edge to 500, the cursor
    // label to 650 and the button text to 1050.
    int parts[4] = {first, 500, 650, 1050};
    SendMessageA(sb, SB_SETPARTS, 4, LPARAM(parts));
    SetStatusText(sb, message.c_str(), IDC_STATUSBAR + 0, SBT_POPOUT);
    SetStatusText(sb, LangText(IDS_STATUS_CURSOR).c_str(), IDC_STATUSBAR + 2, SBT_POPOUT);
    SetStatusText(sb, LangText(IDS_MODE_IDLE).c_str(), IDC_STATUSBAR + 1, 0);
}

// Runs inside CreateWindowExA. A tablet that does not open is reported but does not stop the
// window, so pieces can still be looked at and properties changed.
void OnCreate(HWND w)
{
    DigitiseState& st = DigiState();
    // The flag outlives a window, so the one set by an earlier OnDestroy has to be cleared, or
    // this window would ignore its packets.
    g_stopping = false;
    CreateToolbar(w);
    CreateStatusBar(w);
    // Without both bars the tablet is not opened either.
    if (!Toolbar(w) || !StatusBar(w))
        return;
    st.curvePoint = false;
    st.turnPoint = true;
    CheckCommand(w, CMD_TURN, true);
    st.closeLine = false;
    EnableCommand(w, CMD_RUB_OUT, false);
    CL_OPT* o = DigiOptions();
    DigitizerHolder& holder = TabletHolder();
    bool opened = false;
    if (o) {
        // Start is tried only after Open has succeeded.
        opened = holder.Open(w, int(o->comPort), o->port, int(o->tabletType), o->cursorButtons) &&
                 holder.Start(w, o->xSize, o->ySize);
    }
    if (!opened) {
        // Reached alike when the options are missing, Open failed or Start failed.
        holder.Delete();
        // The port that was tried, so that the operator can tell a wrong port from a busy one.
        const LangString t(IDS_NO_TABLET);
        std::string text = t ? t : "";
        // A Wintab tablet has no COM port to name.
        if (o && o->tabletType != TABLET_WINTAB)
            text += "\n\nCOM" + std::to_string(o->comPort);
        DigiMessageText(w, text.c_str(), IDS_COM_ERROR, MB_OK | MB_ICONINFORMATION);
    }
    // The cross functions zero cursorPos once they have drawn, so this gives the first of them a
    // place to draw at.
    st.cursorPos[0] = st.cursorPos[1] = 1000;
}

void OnDestroy(HWND w)
{
    // Set before the tablet is stopped, so that packets arriving during the shutdown are dropped
    // by OnPacket. Stop comes before Close and Delete, so that nothing still reads from a port
    // that is going away.
    g_stopping = true;
    DigitizerHolder& holder = TabletHolder();
    holder.Stop();
    holder.Close();
    holder.Delete();
    if (CL_OPT* o = DigiOptions()) {
        // The window handle is still valid during WM_DESTROY, so its placement can still be read.
        if (o->autoSavePlacement)
            o->placement.Save("Main", w);
    }
    // Ends the message loop in RunDigitise, or is taken out by EndWindow.
    PostQuitMessage(0);
}

// Draws with XOR, so a second call at the same position removes the cross again. That works only
// while crossPos holds the place last drawn and the piece's scale has not changed in between.
void XorCross(HWND w, HDC dc, int32_t x, int32_t y)
{
    CL_DIGPIECE* piece = DigiPiece();
    if (!piece)
        return;
    const POINT p = piece->ToDevice(x, y);
    // The pen is declared before the selection, so on leaving it is deselected first and deleted
    // afterwards.
    sv::ScopedPen pen(CreatePen(PS_DOT, 1, GetSysColor(COLOR_ACTIVECAPTION)));
    sv::ScopedSelect sel(dc, pen.Get());
    const int oldRop = SetROP2(dc, R2_XORPEN);
    MoveToEx(dc, p.x - 30, p.y, nullptr);
    LineTo(dc, p.x + 30, p.y);
    MoveToEx(dc, p.x, p.y - 30, nullptr);
    LineTo(dc, p.x, p.y + 30);
    // The DC can be the one WM_PAINT is using, so its drawing mode is put back.
    SetROP2(dc, oldRop);
    (void)w;
}

void CrossAt(HWND w, int32_t x, int32_t y)
{
    sv::ScopedGetDC dc(w);
    if (dc)
        XorCross(w, dc.Get(), x, y);
}

// Handles one tablet packet: moves the cross, then either passes a button press on or feeds a
// running trace. wp holds x in its high word and y in its low word, so 0x03E807D0 is x 1000, y
// 2000. In lp the low word is the button and bit 16 tells whether it is pressed: 0x00010002 is
// button 2, pressed.
void OnPacket(HWND w, WPARAM wp, LPARAM lp)
{
    if (g_stopping)
        return;
    DigitiseState& st = DigiState();
    const int32_t x = int32_t(HIWORD(wp)), y = int32_t(LOWORD(wp));
    const int button = int(LOWORD(lp));
    const bool pressed = (lp >> 16) & 1;
    st.cursorPos[0] = x;
    st.cursorPos[1] = y;
    // Time in milliseconds that must pass after lastButtonTime before a press counts; it is longer
    // for a button whose function is 70. The range test keeps the table index below 16.
    DWORD interval = 200;
    if (CL_OPT* o = DigiOptions())
        if (button >= 0 && button < 16 && o->buttonFunctions[button] == 70)
            interval = 600;
    // A crossPos of 0, 0 is taken as no cross to erase, so the new one is simply drawn.
    if (st.crossPos[0] == 0 && st.crossPos[1] == 0) {
        DrawCursorCross(w);
    } else if (st.cursorPos[0] != st.crossPos[0] || st.cursorPos[1] != st.crossPos[1]) {
        // The first XOR takes the old cross away and the second draws the new one. An unmoved
        // cursor skips both, which avoids flicker.
        CrossAt(w, st.crossPos[0], st.crossPos[1]);
        CrossAt(w, st.cursorPos[0], st.cursorPos[1]);
        st.crossPos[0] = st.cursorPos[0];
        st.crossPos[1] = st.cursorPos[1];
        st.cursorPos[0] = st.cursorPos[1] = 0;
    }
    if (pressed) {
        const DWORD now = DigitiseNow();
        // The unsigned subtraction also holds when the tick count wraps: last 4294967200 and now
        // 100 give 196, still under 200, so the press is dropped. A lastButtonTime of 0 means no
        // press so far.
        if (st.lastButtonTime != 0 && now - st.lastButtonTime < interval)
            return;
        if (st.lastButtonTime == 0)
            st.lastButtonTime = now;
        const std::string text = LangFormat(IDS_STATUS_BUTTON, "", button);
        SetStatusText(StatusBar(w), text.c_str(), IDC_STATUSBAR + 3, 0);
        CursorButtonDispatch(w, x, y, button);
        // A press never goes on to the trace code below; the dispatch deals with it alone.
        return;
    }
    // DigitizePoint sets traceActive when the trace begins and EndTrace clears it. A segment is
    // drawn only when AddTracePoint returns true.
    if (st.traceActive) {
        CL_DIGPIECE* piece = DigiPiece();
        CL_OPT* o = DigiOptions();
        if (piece && o && piece->AddTracePoint(tagLPOINT(x, y), o->traceSpace))
            piece->DrawLastSegment(w);
    }
}

// The save dialog with the filter string filterId; the chosen path with its extension replaced
// by ext. False when cancelled.
bool AskSavePath(HWND w, uint16_t filterId, const char* ext, char* path, size_t size)
{
    SaveChoice choice;
    if (!AskSavePath(w, filterId, false, &choice))
        return false;
    // A path too long for the buffer is cut to size - 1 characters.
    lstrcpynA(path, ReplaceExtension(choice.path, ext).c_str(), int(size));
    return true;
}

// "Save to DGT": the common save dialog, then the file written whole.
int SavePieceToDgt(HWND w)
{
    CL_OPT* o = DigiOptions();
    CL_DIGPIECE* piece = DigiPiece();
    char path[MAX_PATH];
    // The tests run from left to right, so no dialog appears without options and a piece.
    // Cancelling also returns 0, but without a message.
    if (!o || !piece || !AskSavePath(w, IDS_DGT_FILTER, ".DGT", path, sizeof path))
        return 0;
    if (!WritePieceDgt(*piece, path)) {
        Say(w, IDS_WRITE_ERROR, IDS_DGT_ERROR, MB_OK);
        return 0;
    }
    // The folder is remembered only after the file has been written.
    o->SaveLastDir(path);
    return 1;
}

// "Save to Leather": the save dialog, the leather definition, then the leather file.
int SavePieceToLeather(HWND w)
{
    CL_OPT* o = DigiOptions();
    CL_DIGPIECE* piece = DigiPiece();
    char path[MAX_PATH];
    if (!o || !piece || !AskSavePath(w, IDS_LTH_FILTER, ".LTH", path, sizeof path))
        return 0;
    LRECT extent;
    // The copy has to be made before GetCopyPoint is called below.
    if (!piece->CopyOut(&extent, false))
        return 0;
    // Flat x, y pairs, so it holds twice as many numbers as there are points; the calls below take
    // the point count.
    std::vector<int32_t> pts;
    for (int i = 0; i < piece->GetPointCount(); ++i) {
        DIGPOINT p;
        piece->GetCopyPoint(i, &p);
        pts.push_back(p.x);
        pts.push_back(p.y);
    }
    LeatherDefinition def = {};
    // Brings the outline area into the unit of the definition dialog: 2500000 becomes 2.5.
    def.digitized = float(LeatherFile::OutlineArea(pts.data(), piece->GetPointCount()) / 1000000.0);
    const INT_PTR r = RunLeatherDefinition(w, &def);
    if (r == 0)
        return 0;
    double scale = 1.0;
    // Area grows with the square of length, so the factor is a root: 4 digitized and 9 requested
    // give sqrt(2.25) = 1.5. The test for more than 0 prevents a division by zero; a result other
    // than 2 keeps the scale at 1.
    if (r == 2 && def.digitized > 0.0f)
        scale = std::sqrt(double(def.requested) / double(def.digitized));
    LeatherFile file(path, true);
    if (file.Write(pts.data(), piece->GetPointCount(), nullptr, def.name, scale) != 1)
        Say(w, IDS_WRITE_ERROR, IDS_LTH_ERROR, MB_OK);
    o->SaveLastDir(path);
    return 1;
}

void EndPointLine(HWND w)
{
    DigitiseState& st = DigiState();
    // Sent as a command so that the toolbar follows the flags. SendMessageA returns only when it
    // is done, so the next point is a turn again before the line is ended.
    if (!st.turnPoint)
        SendMessageA(w, WM_COMMAND, CMD_TURN, 0);
    if (CL_DIGPIECE* piece = DigiPiece())
        piece->EndLine(w, SmoothingPoints());
    SetMode(w, MODE_IDLE);
}

void EndTrace(HWND w)
{
    DigitiseState& st = DigiState();
    // Traced points are added without smoothing, so the line is ended with 0 as well, whatever the
    // options say.
    if (CL_DIGPIECE* piece = DigiPiece())
        piece->EndLine(w, 0);
    st.traceActive = false;
    SetMode(w, MODE_IDLE);
}

// The LINENUMBER dialog over the caller's value: -1 (none) or 0 to 32767.
class LineNumberDialog : public sv::DialogObject {
public:
    explicit LineNumberDialog(int* value) : m_value(value) {}

protected:
    BOOL OnInit() override
    {
        char text[16];
        snprintf(text, sizeof text, "%d", *m_value);
        // Ten characters are enough for any number in range and fit the 16-byte buffers.
        SendDlgItemMessageA(m_hDlg, IDC_LINENUMBER, EM_LIMITTEXT, 10, 0);
        SetDlgItemTextA(m_hDlg, IDC_LINENUMBER, text);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        if (id == IDOK) {
            char text[16] = {};
            GetDlgItemTextA(m_hDlg, IDC_LINENUMBER, text, sizeof text);
            char* end = nullptr;
            const long v = strtol(text, &end, 10);
            // An empty field leaves end at text, "12a" leaves it at the "a", and a number too big
            // for strtol comes back as the largest long. All three are refused with a beep, the
            // dialog stays open and the caller's value is untouched.
            if (end == text || *end != 0 || v < -1 || v > 32767) {
                MessageBeep(UINT(-1));
                return TRUE;
            }
            *m_value = int(v);
            EndDialog(m_hDlg, 1);
            return TRUE;
        }
        // Other commands, Cancel among them, are left to the base class.
        return DialogObject::OnCommand(id, code, control);
    }

private:
    // Belongs to the caller and must outlive the dialog; it is written only on a valid OK.
    int* m_value;
};

// Begins a line, ending the one being drawn if there is one. pointSinceNewLine is cleared here, so
// a second new line is refused until the flag has been set again. Only the idle and point-to-point
// modes are accepted.
void NewLineCommand(HWND w, bool withNumber)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (!piece || !st.pointSinceNewLine || (st.mode != MODE_IDLE && st.mode != MODE_POINT_TO_POINT))
        return;
    // Kept because lineNumber is reset before the dialog, which offers the old number as its start
    // value.
    const uint16_t previous = piece->lineNumber;
    st.pointSinceNewLine = false;
    st.firstPointOfLine = true;
    piece->NewLine();
    // The count already includes the line just begun, so 2 means there is an earlier one to end.
    if (piece->GetLineCount() >= 2 && st.mode == MODE_POINT_TO_POINT) {
        // The line being drawn ends (the pending new line makes a closing copy take the first
        // point of that line); the new one starts after its last point.
        EndPointLine(w);
        piece->RestartLastLine();
    }
    // firstPointOfLine is set by now, and CMD_CURVE then always switches to turn instead of
    // toggling.
    if (st.curvePoint)
        SendMessageA(w, WM_COMMAND, CMD_CURVE, 0);
    if (!st.turnPoint)
        SendMessageA(w, WM_COMMAND, CMD_TURN, 0);
    // No number is the default, and it stays if the dialog is cancelled.
    piece->lineNumber = CL_DIGPIECE::NO_LINE_NUMBER;
    if (withNumber) {
        // The dialog shows "no number" as -1; the marker is turned into -1 here and back after OK.
        int value = previous == CL_DIGPIECE::NO_LINE_NUMBER ? -1 : int(previous);
        LineNumberDialog dialog(&value);
        if (LangDialogBoxParam(IDD_LINENUMBER_NAME, w, sv::DialogObject::Proc, LPARAM(&dialog)) == 1)
            piece->lineNumber = value < 0 ? CL_DIGPIECE::NO_LINE_NUMBER : uint16_t(value);
    }
    // EndPointLine may have set the mode to idle, so the mode is set after it.
    SetMode(w, MODE_POINT_TO_POINT);
}

bool InIdleWithPoints()
{
    CL_DIGPIECE* piece = DigiPiece();
    return DigiState().mode == MODE_IDLE && piece && piece->GetPointCount() > 0;
}

// Declared ahead because MenuCommand sends some menu items round again under the ids of their
// toolbar buttons.
void OnCommand(HWND w, int id);

// The file commands, and the menu items that stand for a tablet button.
bool MenuCommand(HWND w, int id)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    // The result tells whether the id belongs here, not whether anything was done. A command the
    // mode refuses still gives true, so that the other handlers are not tried.
    switch (id) {
    case CMD_EXIT:
        DestroyWindow(w);
        break;
    case CMD_SAVE_AND_EXIT:
        // Has to be set before the window goes: RunDigitise looks at it after its loop and hands
        // the piece back only then. CMD_EXIT leaves it false.
        st.exitWithPiece = true;
        DestroyWindow(w);
        break;
    case CMD_SAVE_PLTCUT:
    case CMD_APPEND_PLTCUT:
        if (InIdleWithPoints())
            SavePieceToPltCut(w, id);
        break;
    case CMD_SAVE_LEATHER:
        if (InIdleWithPoints())
            SavePieceToLeather(w);
        break;
    case CMD_SAVE_DGT:
        // A DGT file needs at least one axis. Outside idle the command does nothing and gives no
        // message.
        if (st.mode == MODE_IDLE && piece && piece->GetAxisCount() < 1)
            Say(w, IDS_AXES_MISSING, IDS_DGT_ERROR, MB_OK | MB_ICONEXCLAMATION);
        else if (st.mode == MODE_IDLE && piece)
            SavePieceToDgt(w);
        break;
    case CMD_PROPERTIES:
        if (st.mode == MODE_IDLE && ShowOptionsSheet(w, DigiOptions()) == -1)
            MessageBeep(UINT(-1));
        break;
    case CMD_SHOW_POINTS:
        st.showDataPoints = !st.showDataPoints;
        InvalidateRect(w, nullptr, TRUE);
        break;
    case CMD_CLEAR_MENU:
        OnCommand(w, CMD_CLEAR);
        break;
    case CMD_UNDO:
        OnCommand(w, CMD_RUB_OUT);
        break;
    case CMD_NEW_LINE_MENU:
        // The menu item works only from idle, whereas the toolbar command is also accepted in the
        // middle of a line.
        if (st.mode == MODE_IDLE)
            OnCommand(w, CMD_NEW_LINE);
        break;
    case CMD_LINE_NUMBER_MENU:
        if (st.mode == MODE_IDLE)
            OnCommand(w, CMD_NEW_LINE_NUMBER);
        break;
    case CMD_CLOSE_LINE_MENU:
        // This ends the line being drawn, while CMD_CLOSE_LINE only toggles the closeLine flag.
        // Rubbing out works only in point-to-point mode, so its button is greyed once the line has
        // ended.
        if (st.mode == MODE_POINT_TO_POINT) {
            EndPointLine(w);
            EnableCommand(w, CMD_RUB_OUT, false);
        }
        break;
    case CMD_AXIS_MENU:
        OnCommand(w, CMD_AXIS);
        break;
    case CMD_TRACE_MENU:
        OnCommand(w, CMD_TRACE);
        break;
    case CMD_HELP:
        HelpTopic(w, 1);
        break;
    case CMD_ABOUT:
        ShowAboutBox(w);
        break;
    default:
        return false;
    }
    return true;
}

// What the next point is: curve or turn, stencil, drill, grade shift.
bool PointKindCommand(HWND w, int id)
{
    DigitiseState& st = DigiState();
    switch (id) {
    case CMD_CURVE:
        // For the first point of a line and during axis entry the result is always a turn;
        // otherwise the command toggles between curve and turn.
        if (st.firstPointOfLine || st.axisEntry) {
            st.curvePoint = false;
            st.turnPoint = true;
        } else {
            st.curvePoint = !st.curvePoint;
            st.turnPoint = !st.turnPoint;
        }
        CheckCommand(w, CMD_CURVE, st.curvePoint);
        CheckCommand(w, CMD_TURN, st.turnPoint);
        break;
    case CMD_TURN:
        // The other way round from CMD_CURVE: within a line this always sets turn, and repeating
        // it changes nothing. While the first point is still pending it toggles both flags.
        if (!st.firstPointOfLine) {
            st.curvePoint = false;
            st.turnPoint = true;
        } else {
            st.curvePoint = !st.curvePoint;
            st.turnPoint = !st.turnPoint;
        }
        CheckCommand(w, CMD_CURVE, st.curvePoint);
        CheckCommand(w, CMD_TURN, st.turnPoint);
        break;
    case CMD_STENCIL:
        // Stencil and drill exclude each other: each can be switched only while the other is off.
        if (st.mode == MODE_POINT_TO_POINT && st.drillLayer == 0) {
            st.stencilPoint = !st.stencilPoint;
            CheckCommand(w, CMD_STENCIL, st.stencilPoint);
        }
        break;
    case CMD_GRADE_SHIFT:
        st.gradeShift = !st.gradeShift;
        CheckCommand(w, CMD_GRADE_SHIFT, st.gradeShift);
        break;
    case CMD_DRILL:
        if (st.mode == MODE_POINT_TO_POINT && !st.stencilPoint) {
            // Toggles between none and layer 1; a higher layer also goes back to 0.
            st.drillLayer = st.drillLayer == 0 ? 1 : 0;
            CheckCommand(w, CMD_DRILL, st.drillLayer >= 1);
        }
        break;
    default:
        return false;
    }
    return true;
}

// The entry of lines, axes and grading.
bool EntryCommand(HWND w, int id)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    switch (id) {
    case CMD_GRADING:
        if (piece && (st.mode == MODE_IDLE || st.mode == MODE_GRADING)) {
            piece->lineNumber = CL_DIGPIECE::NO_LINE_NUMBER;
            // The new mode is chosen from the old one before SetMode changes it. gradingOn flips
            // along with it, so the button shows whether Grading is running.
            SetMode(w, st.mode == MODE_IDLE ? MODE_GRADING : MODE_IDLE);
            st.gradingOn = !st.gradingOn;
            CheckCommand(w, CMD_GRADING, st.gradingOn);
        }
        break;
    case CMD_RUB_OUT:
        if (piece && st.mode == MODE_POINT_TO_POINT) {
            // The marks on screen are removed while the last point still exists, because its flags
            // tell which kind was drawn. DeleteLast must come after them.
            if (st.showDataPoints) {
                if (piece->GetLastFlags() & DIGPOINT::F_TURN)
                    piece->EraseLastMarker(w);
                if (piece->GetLastFlags() & DIGPOINT::F_CURVE)
                    piece->EraseLastCross(w);
            }
            piece->DeleteLast(w);
            if (piece->GetPointCount() == 0)
                EnableCommand(w, CMD_RUB_OUT, false);
        }
        break;
    case CMD_AXIS:
        if (piece && (st.mode == MODE_IDLE || st.mode == MODE_SECOND_AXIS)) {
            // The limit is checked when an axis is asked for, not when its points arrive. Only
            // idle starts an entry; during the second axis point the command changes nothing.
            if (piece->GetAxisCount() >= CL_DIGPIECE::MAX_AXES && !piece->axesHidden) {
                Say(w, IDS_TOO_MANY_AXES, IDS_INPUT_ERROR, MB_OK | MB_ICONEXCLAMATION);
            } else if (st.mode == MODE_IDLE) {
                piece->lineNumber = CL_DIGPIECE::NO_LINE_NUMBER;
                // While axisEntry is set, CMD_CURVE cannot switch to curve points.
                st.axisEntry = true;
                CheckCommand(w, CMD_AXIS, true);
                SetMode(w, MODE_FIRST_AXIS);
            }
        }
        break;
    case CMD_CLOSE_LINE:
        st.closeLine = !st.closeLine;
        CheckCommand(w, CMD_CLOSE_LINE, st.closeLine);
        break;
    case CMD_NEW_LINE:
        NewLineCommand(w, false);
        break;
    case CMD_NEW_LINE_NUMBER:
        NewLineCommand(w, true);
        break;
    case CMD_CLEAR:
        // Clearing is refused in the middle of a line, an axis or Grading, and in idle it is done
        // only after a Yes.
        if (st.mode != MODE_IDLE) {
            Say(w, IDS_FINISH_FIRST, IDS_DIGITISE_WARNING, MB_OK | MB_ICONEXCLAMATION);
        } else if (piece && Say(w, IDS_CLEAR_ASK, IDS_DIGITISE_WARNING, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            piece->Clear();
            st.firstPointOfLine = false;
            EnableCommand(w, CMD_RUB_OUT, false);
            InvalidateRect(w, nullptr, TRUE);
            // The repaint wipes the old cross; 0, 0 keeps the next packet from trying to erase it.
            st.crossPos[0] = st.crossPos[1] = 0;
        }
        break;
    case CMD_TRACE:
        if (piece && st.mode == MODE_IDLE) {
            // The line is begun at once, but points are collected only after DigitizePoint has
            // moved the mode from MODE_TRACE_START to MODE_TRACING.
            piece->NewLine();
            SetMode(w, MODE_TRACE_START);
        }
        break;
    case CMD_END_LINE:
        if (st.mode != MODE_IDLE) {
            // Stencil and drill are switched off so that they do not carry over into the next
            // line.
            if (st.stencilPoint) {
                st.stencilPoint = false;
                CheckCommand(w, CMD_STENCIL, false);
            }
            if (st.drillLayer) {
                st.drillLayer = 0;
                CheckCommand(w, CMD_DRILL, false);
            }
            // Ends the line just as the right mouse button does. In MODE_TRACE_START, the axis
            // modes and Grading this call changes nothing.
            RightButtonRelease(w);
        }
        break;
    default:
        return false;
    }
    return true;
}

void OnCommand(HWND w, int id)
{
    // The handlers are tried in this order until one knows the id; an unknown id is ignored.
    if (!MenuCommand(w, id) && !PointKindCommand(w, id))
        EntryCommand(w, id);
}

LRESULT OnNotify(HWND, NMHDR* hdr)
{
    if (hdr->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(hdr);
        // The button's command id is also the id of its tooltip text. The text is copied into the
        // structure, so it is still there when the LangString is gone, and is cut to fit szText.
        const LangString text(uint16_t(hdr->idFrom));
        lstrcpynA(info->szText, text ? text : "", sizeof info->szText);
        info->lpszText = info->szText;
    }
    return 0;
}

void OnLeftButton(HWND w, UINT msg, LPARAM lp)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (!piece || st.mode != MODE_IDLE)
        return;
    // The casts through short keep the sign: a captured mouse can be left of or above the window,
    // where 0xFFF6 means -10, not 65526.
    const int x = int(short(LOWORD(lp))), y = int(short(HIWORD(lp)));
    if (msg == WM_LBUTTONDOWN) {
        // With the capture, the moves and the release still arrive when the mouse leaves the
        // window during a drag.
        SetCapture(w);
        piece->MoveSelected(w, 1, x, y);
    } else if (msg == WM_MOUSEMOVE) {
        piece->MoveSelected(w, 2, x, y);
    } else {
        ReleaseCapture();
        // A drag is passed on in phases, 1 for press, 2 for move and 3 for release. If phase 3
        // returns false, the click counts as a selection instead.
        if (!piece->MoveSelected(w, 3, x, y))
            piece->ToggleSelect(w, x, y);
    }
}

// Draws the cross into the DC of the running paint. The background is fresh there, so no old cross
// has to be removed first.
void PaintCross(HWND w, HDC dc)
{
    DigitiseState& st = DigiState();
    XorCross(w, dc, st.cursorPos[0], st.cursorPos[1]);
    st.crossPos[0] = st.cursorPos[0];
    st.crossPos[1] = st.cursorPos[1];
    st.cursorPos[0] = st.cursorPos[1] = 0;
}

}  // namespace

void SetDigitiseMode(HWND w, int mode)
{
    SetMode(w, mode);
}

DWORD DigitiseNow()
{
    return g_clock ? g_clock() : GetTickCount();
}

// Null brings GetTickCount back.
void SetDigitiseClock(DWORD (*clock)())
{
    g_clock = clock;
}

void SetStatusText(HWND statusBar, const char* text, int partId, int style)
{
    // partId is IDC_STATUSBAR plus the part's index. The message wants the index in the low byte
    // and the style above it: part 2 with SBT_POPOUT gives 0x0202.
    if (statusBar)
        SendMessageA(statusBar, SB_SETTEXTA, WPARAM((partId - IDC_STATUSBAR) | style), LPARAM(text));
}

// Changes only the look of the button; the flag itself lives in DigitiseState and is set by the
// caller.
void CheckCommand(HWND w, int command, bool checked)
{
    SendMessageA(Toolbar(w), TB_CHECKBUTTON, WPARAM(command), MAKELPARAM(checked ? TRUE : FALSE, 0));
}

// Greying stops clicks on the toolbar only. Menu items and SendMessageA still reach the handlers,
// which therefore test the mode themselves.
void EnableCommand(HWND w, int command, bool enabled)
{
    SendMessageA(Toolbar(w), TB_ENABLEBUTTON, WPARAM(command), MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

// Draws without erasing, so it is meant for when no cross is on screen; calling it twice at one
// position would remove the cross.
void DrawCursorCross(HWND w)
{
    DigitiseState& st = DigiState();
    CrossAt(w, st.cursorPos[0], st.cursorPos[1]);
    st.crossPos[0] = st.cursorPos[0];
    st.crossPos[1] = st.cursorPos[1];
    st.cursorPos[0] = st.cursorPos[1] = 0;
}

// Moves the entry on by one step: a pending first point starts point-to-point mode, and a line or
// trace under way is ended. Other modes are left as they are.
void RightButtonRelease(HWND w)
{
    DigitiseState& st = DigiState();
    if (st.mode == MODE_IDLE && st.firstPointOfLine) {
        SetMode(w, MODE_POINT_TO_POINT);
    } else if (st.mode == MODE_POINT_TO_POINT) {
        EndPointLine(w);
        EnableCommand(w, CMD_RUB_OUT, false);
    } else if (st.mode == MODE_TRACING) {
        EndTrace(w);
        EnableCommand(w, CMD_RUB_OUT, false);
        InvalidateRect(w, nullptr, TRUE);
    }
}

// Takes one digitised point, and the mode decides what becomes of it: a line point, the start of a
// trace, an end of an axis or a grade point. In idle it is ignored.
void DigitizePoint(HWND w, int32_t x, int32_t y)
{
    DigitiseState& st = DigiState();
    CL_DIGPIECE* piece = DigiPiece();
    if (!piece)
        return;
    const tagLPOINT p(x, y);
    switch (st.mode) {
    case MODE_POINT_TO_POINT: {
        int32_t lx = 0, ly = 0;
        if (piece->GetLastPoint(&lx, &ly)) {
            // The sum of squares is formed in 64 bits, since two differences of 65535 already
            // exceed 32 bits. Points nearer than 40 counts to the last one are dropped: 24 and 31
            // give 39, which is too close, while 24 and 32 give exactly 40 and pass.
            const int64_t dx = int64_t(x) - lx, dy = int64_t(y) - ly;
            if (int64_t(std::sqrt(double(dx * dx + dy * dy))) < 40)
                return;
        }
        piece->AddPoint(p, SmoothingPoints());
        if (!st.firstPointOfLine)
            piece->DrawLastSegment(w);
        // Cleared only after AddPoint, because the piece reads the state as it stores a point. The
        // first point of a line also has no segment to draw, which is what the test above relies
        // on.
        st.firstPointOfLine = false;
        if (st.showDataPoints)
            piece->DrawLastMarker(w);
        if (piece->GetPointCount() > 0)
            EnableCommand(w, CMD_RUB_OUT, true);
        break;
    }
    case MODE_TRACE_START:
        // The press that starts a trace stores no point itself; later packets supply them through
        // OnPacket.
        SetMode(w, MODE_TRACING);
        st.traceActive = true;
        break;
    case MODE_TRACING:
        // A press during a trace stores its point directly, without the spacing that AddTracePoint
        // is given.
        piece->SetCurrentPosition(p);
        piece->AddPoint(p, 0);
        piece->DrawLastSegment(w);
        break;
    case MODE_FIRST_AXIS:
        // Flipped from 0 to 1 for the time between the two axis points and flipped back when the
        // second one is accepted.
        piece->axesHidden ^= 1u;
        if (!piece->BeginAxisLine())
            break;
        piece->AddAxisPoint(w, 0, p);
        SetMode(w, MODE_SECOND_AXIS);
        break;
    case MODE_SECOND_AXIS:
        // If the second point is refused, the mode stays, so the operator can give it again.
        if (!piece->AddAxisPoint(w, 1, p)) {
            Say(w, IDS_TOO_SHORT, IDS_DIGITISE_WARNING, MB_OK | MB_ICONSTOP);
            break;
        }
        if (piece->axesHidden) {
            // The axis is complete: back to idle, with the button released and curve points
            // allowed again.
            SetMode(w, MODE_IDLE);
            piece->axesHidden ^= 1u;
            st.axisEntry = false;
            CheckCommand(w, CMD_AXIS, false);
        }
        break;
    case MODE_GRADING:
        piece->AddGradePoint(w, p);
        break;
    default:
        break;
    }
}

namespace {

LRESULT DigitiseMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate(w);
        return 0;
    case TABLET_PACKET:
        OnPacket(w, wp, lp);
        return 0;
    case TABLET_SIZE:
        if (CL_DIGPIECE* piece = DigiPiece()) {
            piece->SetTabletSize(int(wp), int(lp));
            InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    case WM_COMMAND:
        OnCommand(w, LOWORD(wp));
        return 0;
    case WM_NOTIFY:
        return OnNotify(w, reinterpret_cast<NMHDR*>(lp));
    case WM_RBUTTONUP:
        RightButtonRelease(w);
        return 0;
    case WM_MBUTTONDOWN:
        if (DigiState().mode == MODE_TRACING)
            EndTrace(w);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        OnLeftButton(w, msg, lp);
        return 0;
    case WM_MOUSEMOVE:
        // Moves matter only while the left button is held, that is during a drag.
        if (wp & MK_LBUTTON)
            OnLeftButton(w, msg, lp);
        return 0;
    case WM_KEYDOWN:
        return 0;
    case WM_KEYUP:
        if (wp == VK_CONTROL)
            return 0;
        break;
    case WM_PAINT: {
        // Made even without a piece: beginning and ending the paint validates the window, and
        // otherwise WM_PAINT would keep coming.
        sv::ScopedPaint paint(w);
        if (CL_DIGPIECE* piece = DigiPiece()) {
            // Lets the piece draw the cross on top as its last step. If Paint returns false, the
            // cross is drawn here instead.
            piece->afterPaint = PaintCross;
            if (!piece->Paint(w, false, paint.Get()))
                PaintCross(w, paint.Get());
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        if (CL_DIGPIECE* piece = DigiPiece()) {
            RECT rc;
            GetClientRect(w, &rc);
            // No background is erased for this message, so it is filled here. The hook is taken
            // out meanwhile to keep the cross out of the picture, and is put back afterwards.
            FillRect(HDC(wp), &rc, GetSysColorBrush(COLOR_WINDOW));
            piece->afterPaint = nullptr;
            piece->Paint(w, false, HDC(wp));
            piece->afterPaint = PaintCross;
        }
        return 0;
    case WM_SIZE:
        // The two bars do not follow the window by themselves; each has to be told of the new
        // size.
        SendMessageA(Toolbar(w), TB_AUTOSIZE, 0, 0);
        SendMessageA(StatusBar(w), WM_SIZE, wp, lp);
        if (CL_DIGPIECE* piece = DigiPiece())
            piece->Resize(w);
        DrawCursorCross(w);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_HELP:
        HelpTopic(w, 253);
        return TRUE;
    case WM_NCDESTROY:
        // Tells WinHelp that this window no longer needs it. The message then still goes on to the
        // default procedure.
        WinHelpA(w, nullptr, HELP_QUIT, 0);
        break;
    case WM_DESTROY:
        OnDestroy(w);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// The window's object. The window is made without a creation parameter (its procedure is the
// class's own), so the procedure makes the object at creation; it goes after the last message.
class DigitiseWindow : public sv::WindowObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override { return DigitiseMessage(m_hWnd, msg, wp, lp); }
    // The object was made with new at WM_NCCREATE and has no other owner; nothing may use it after
    // this.
    void OnFinalMessage() override { delete this; }
};

}  // namespace

LRESULT CALLBACK DigitiseWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Only the first WM_NCCREATE makes an object. Messages that come before it, such as
    // WM_GETMINMAXINFO, pass through unbound.
    if (msg != WM_NCCREATE || sv::WindowObject::FromHandle(w))
        return sv::WindowObject::Proc(w, msg, wp, lp);
    // The object in place of the caller's parameter, which the window never reads. Without memory
    // for it the window runs unbound, on the default procedure.
    CREATESTRUCTA cs = *reinterpret_cast<const CREATESTRUCTA*>(lp);
    cs.lpCreateParams = new (std::nothrow) DigitiseWindow;
    return sv::WindowObject::Proc(w, msg, wp, LPARAM(&cs));
}

int RegisterDigitiseWnd(HINSTANCE module, DWORD reason)
{
    if (reason == DLL_PROCESS_ATTACH) {
        WNDCLASSA wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
        wc.lpfnWndProc = DigitiseWndProc;
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(IDI_DIGITISE));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        // A system colour used as a class brush is given as its index plus 1.
        wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
        wc.lpszClassName = CLASS_NAME;
        RegisterClassA(&wc);
        // Registers the toolbar and status bar classes, without which CreateToolbar and
        // CreateStatusBar would get no window.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
        InitCommonControlsEx(&icc);
    } else if (reason == DLL_PROCESS_DETACH) {
        // Windows does not remove a DLL's classes when it is unloaded, and a class left behind
        // would point to a procedure no longer in memory.
        UnregisterClassA(CLASS_NAME, module);
    }
    // The result is 1 even if registration failed; that shows later, when the window cannot be
    // created and RunDigitise sets RESULT_NO_WINDOW.
    return 1;
}
