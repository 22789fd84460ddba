#include "digitizing/window/DGT_Commands.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Dialogs.h"
#include "digitizing/window/DGT_DialogsRes.h"
#include "digitizing/window/DGT_Restricted.h"
#include "digitizing/window/DGT_CalibFlags.h"
#include "digitizing/model/DGT_Digitized.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/window/DGT_Vacuum.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/window/DigitCalib.h"
#include "common/CLS_Language.h"
#include "common/LangMessageBox.h"
#include "common/ScopedWin.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestRun.h"
#include "runtime/Log.h"
#include "runtime/win/DSP_Magnify.h"
#include "runtime/win/YrnMessageBox.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace dgt {

namespace {

void Invalidate(HWND window, BOOL erase = TRUE)
{
    InvalidateRect(window, nullptr, erase);
}

// The cursor cross taken away before a command and drawn again after it; a window that draws
// meanwhile keeps its cross until the next move.
bool Cross(HWND window, DGT_Session& s, int flags)
{
    DGT_View* v = DGT_SessionView(&s);
    if (!v || !s.work || s.work->drawingBusy || !IsWindow(window))
        return false;
    s.work->drawingBusy = 1;
    {
        sv::ScopedGetDC dc(window);
        DGT_DrawCursorCross(*v, s, dc.Get(), v->crossX, v->crossY, flags);
    }
    s.work->drawingBusy = 0;
    return true;
}

// A message box of the commands: on the main window, centred over the session's part of it.
int Box(HWND window, DGT_Session& s, const std::string& text, const std::string& caption, UINT type)
{
    const DGT_View* v = DGT_SessionView(&s);
    const YrnMsgBoxPlacement place{v ? v->xOffset : 0, 0, window};
    return YrnMessageBox(window, text.c_str(), caption.c_str(), type, HN_ModuleInstance(), &place,
                         YRNMB_SPAN_X | YRNMB_SPAN_Y);
}

const char* const kNoOutline =
    "The material has no closed outline: no boundary line.\r\nIt stays open with its points: give the open line its "
    "kind again or mend it, then finish the material.";

const char* const kReturnsThroughFirst =
    "Line %d of the material comes back through its first point at its point %d, and %d more points follow it: "
    "a line ends where it comes back to its first point, so they would fold into it.\r\nThe material stays open "
    "with its points: take the %d points after the return away with \"Delete last digitized point\", give the "
    "line back its kind (\"Material boundary line\" for the outline) if it lost it, start the next line with \"Material new line\", choose that line's kind "
    "and digitize its points; then finish the material.";

// The advice on a line that meets itself, after what is wrong with it.
#define DGT_MEND_LINE(object, outline)                                                                          \
    "\r\nThe " object " stays open with its points: take the points away with \"Delete last digitized point\" " \
    "back to point %d, give the line back its kind (\"" outline "\" for the outline) if it lost it, digitize "  \
    "the rest of the line again so that it does not cross or touch itself, close it and go on; then finish "    \
    "the " object "."

const char* const kCrossesItself =
    "Line %d of the material crosses itself: its segment from point %d crosses its segment from point %d, so the "
    "hide would take a wrong area." DGT_MEND_LINE("material", "Material boundary line");
const char* const kTouchesItself =
    "Line %d of the material touches itself: its segment from point %d meets its segment from point %d, so the "
    "hide would take a wrong area." DGT_MEND_LINE("material", "Material boundary line");
const char* const kPieceCrossesItself =
    "Line %d of the piece crosses itself: its segment from point %d crosses its segment from point %d, so the "
    "piece would be cut wrong." DGT_MEND_LINE("piece", "Piece Boundary line");
const char* const kPieceTouchesItself =
    "Line %d of the piece touches itself: its segment from point %d meets its segment from point %d, so the "
    "piece would be cut wrong." DGT_MEND_LINE("piece", "Piece Boundary line");

// The advice on a line that must be digitized again: every point of it taken away, back
// through the lines after it.
#define DGT_REDO_LINE(again)                                                                                    \
    "\r\nThe material stays open with its points: press \"Delete last digitized point\" until line %d has no "  \
    "points left (a press on an empty line goes back to the line before it, which keeps its points), give it "  \
    "its kind if it lost it, " again ", close it and go on; then finish the material."

const char* const kEnclosesNothing =
    "Line %d of the material encloses nothing: fewer than three of its points lie apart." DGT_REDO_LINE(
        "digitize it again with three points or more");
const char* const kZoneOutside =
    "Line %d of the material, a zone of the hide, lies outside its boundary (line %d), so the hide would take a "
    "wrong area." DGT_REDO_LINE("digitize the zone again inside the boundary and the lines after it");
const char* const kZoneAcross =
    "Line %d of the material, a zone of the hide, reaches out of its boundary (line %d), so the hide would take a "
    "wrong area." DGT_REDO_LINE("digitize the zone again inside the boundary and the lines after it");
const char* const kZonesOverlap =
    "Lines %d and %d of the material overlap, so the hide would take their common part away twice." DGT_REDO_LINE(
        "digitize it again apart from the other zone, and the lines after it");
const char* const kNoAreaLeft =
    "The zones of the material leave its boundary (line %d) no area." DGT_REDO_LINE(
        "digitize the zones again inside the boundary");
const char* const kAroundBoundary =
    "Line %d of the material lies around its boundary (line %d): the boundary is the outermost line of a hide, "
    "so the hide would be taken inside out.\r\nThe material stays open with its points: press \"Delete last "
    "digitized point\" until line %d is the open line (a press on an empty line goes back to the line before "
    "it, which keeps its points), give it the kind \"Material boundary line\", start the next line with "
    "\"Material new line\", choose its kind and digitize the zones again; then finish the material.";

// What is wrong with a line, in words: a hide's line that comes back to its first point and
// goes on, or encloses nothing; any outline (a hide's every line) that crosses or touches itself.
// Empty when the line is sound.
std::string LineFault(const DGT_Line& line, int32_t number, bool material)
{
    if (line.count < 2 || line.IsLoneDrill())
        return std::string();
    if (!material && line.GetKind() != DGT_Line::KindBoundary)
        return std::string();  // a piece's inner lines are drawn as they are
    const int32_t at = material ? ReturnThroughFirstPoint(line) : -1;
    if (at >= 0) {
        const int32_t after = line.count - 1 - at;
        return LangFormat(IDS_DGT_LINE_RETURNS, kReturnsThroughFirst, int(number), int(at + 1), int(after), int(after));
    }
    if (material && DgtRingPoints(line).size() < 3)
        return LangFormat(IDS_DGT_LINE_NO_RING, kEnclosesNothing, int(number), int(number));
    int32_t earlier = 0, later = 0;
    bool crossing = false;
    if (!FindSelfCrossing(line, &earlier, &later, &crossing))
        return std::string();
    const int id = material ? (crossing ? IDS_DGT_LINE_CROSSES : IDS_DGT_LINE_TOUCHES)
                            : (crossing ? IDS_DGT_PIECE_CROSSES : IDS_DGT_PIECE_TOUCHES);
    const char* text = material ? (crossing ? kCrossesItself : kTouchesItself)
                                : (crossing ? kPieceCrossesItself : kPieceTouchesItself);
    return LangFormat(id, text, int(number), int(earlier + 1), int(later + 1), int(earlier + 1));
}

// What keeps the hide's lines from being the hide the file holds, in words; empty when nothing.
std::string ZoneFault(const DGT_LineSet& set, int32_t lines)
{
    const DgtHideFault f = CheckHideZones(set, lines);
    const int line = int(f.line + 1), other = int(f.other + 1);
    switch (f.kind) {
    case DgtHideFault::Outside: return LangFormat(IDS_DGT_ZONE_OUTSIDE, kZoneOutside, line, other, line);
    case DgtHideFault::Across: return LangFormat(IDS_DGT_ZONE_ACROSS, kZoneAcross, line, other, line);
    case DgtHideFault::Around: return LangFormat(IDS_DGT_ZONE_AROUND, kAroundBoundary, line, other, line);
    case DgtHideFault::Overlap: return LangFormat(IDS_DGT_ZONES_OVERLAP, kZonesOverlap, other, line, line);
    case DgtHideFault::NoArea: return LangFormat(IDS_DGT_NO_AREA, kNoAreaLeft, other, line);
    case DgtHideFault::None: break;
    }
    return std::string();
}

void Tell(HWND window, DGT_Session& s, const std::string& said)
{
    s.modal = 1;
    Box(window, s, said, LangText(2709, "Sarvel Digitizing"), MB_ICONEXCLAMATION);
    s.modal = 0;
    Invalidate(window);
    RefreshTools(s);
}

// A line that LineFault finds wrong is refused in words, with what undoes it; the first of the
// first `lines` lines of the set, or the current one when `lines` is -1. True when one was
// refused. Without a boundary line among them that is said first.
bool RefuseFaultyLine(HWND window, DGT_Session& s, int32_t lines, bool noOutline)
{
    const DGT_LineSet& set = *s.lines;
    const int32_t from = lines < 0 ? set.currentLine : 0;
    const int32_t to = lines < 0 ? set.currentLine + 1 : std::min(lines, set.lineCapacity);
    for (int32_t i = std::max(from, 0); i < to && i < set.lineCapacity; ++i) {
        std::string said = LineFault(set.lines[i], i + 1, set.materialMode != 0);
        if (said.empty())
            continue;
        if (noOutline) {
            const std::string first = LangText(IDS_DGT_NO_OUTLINE_LINE, "The material has no closed outline: no boundary line.");
            said = first + "\r\n" + said;
        }
        Tell(window, s, said);
        return true;
    }
    return false;
}

void Log(const char* name)
{
    log_debug("REdev-ns->NS_Hlavni->%s, start", name);
}

void CopyText(char* to, size_t size, const char* from)
{
    snprintf(to, size, "%s", from ? from : "");
}

HWND CalibToolbar(HWND window)
{
    const HWND calib = GetDlgItem(window, int(CMD_CALIB_CHILD));
    return calib ? GetDlgItem(calib, ToolbarId) : nullptr;
}

// Toggles a check button of the calibration toolbar; whether it is now checked. Without the
// toolbar the state comes from was (the session's own record of it) and is turned over.
bool ToggleCalibButton(HWND window, UINT command, bool was)
{
    const HWND bar = CalibToolbar(window);
    if (!bar)
        return !was;
    const bool now = SendMessageA(bar, TB_ISBUTTONCHECKED, command, 0) == 0;
    SendMessageA(bar, TB_CHECKBUTTON, command, MAKELONG(now ? TRUE : FALSE, 0));
    return now;
}

void EnableCalibButtons(HWND window, bool rowsAndColumns)
{
    const HWND bar = CalibToolbar(window);
    if (!bar)
        return;
    for (UINT c : {CMD_CALIB_SELROW, CMD_CALIB_SELCOL})
        SendMessageA(bar, TB_ENABLEBUTTON, c, MAKELONG(rowsAndColumns ? TRUE : FALSE, 0));
    for (UINT c : {CMD_CALIB_SCALEX, CMD_CALIB_SCALEY})
        SendMessageA(bar, TB_ENABLEBUTTON, c, MAKELONG(rowsAndColumns ? FALSE : TRUE, 0));
}

void SetFlag(DGT_Session& s, uint16_t flag, bool on)
{
    s.calibFlags = uint16_t(on ? (s.calibFlags | flag) : (s.calibFlags & ~flag));
}

void Properties(HWND window, DGT_Session& s, int page)
{
    const int r = ShowDigitOptions(window, page);
    if (r == -1)
        Box(window, s, LangText(20001, "Failure creating Property sheet!"), LangText(20000, "Manual Digitizing"), MB_OK);
    else if (r == 1)
        BroadcastDgtMessage(DGT_MSG_SETTINGS, 0, 0);
}

void OpenMenu(DGT_Session& s, bool show)
{
    OpenPieceMenu(s);
    RefreshTools(s);
    if (show)
        if (const HWND menu = PieceMenu(s)) {
            ShowWindow(menu, SW_SHOW);
            UpdateWindow(menu);
        }
}

void LineTypes(HWND window, DGT_Session& s, HWND control, bool material)
{
    const HWND from = control ? control : s.toolsToolbar;
    const int type = material ? GetMaterialLineType(from) : GetPieceLineType(from);
    if (DGT_Line* line = s.lines ? s.lines->Current() : nullptr)
        line->SetKind(type);
    for (HWND bar : {s.toolsToolbar, s.menuToolbar})
        if (bar)
            material ? SetMaterialLineType(bar, type) : SetPieceLineType(bar, type);
    Invalidate(window);
}

void Palette(HWND window, DGT_Session& s)
{
    if (!s.options)
        return;
    Options& o = *s.options;
    o.ActualColor = NextPalette(o.ActualColor);
    o.color = o.colorTemplate[o.ActualColor];
    HN_SetFrameBrush(window, o.color[Color::Background]);
    Invalidate(window);
}

void SelectLine(HWND window, DGT_Session& s, bool row)
{
    Log(row ? "LM_CALIBRAT_SELROW" : "LM_CALIBRAT_SELCOL");
    int32_t& selected = row ? s.calibRow : s.calibColumn;
    const bool on = ToggleCalibButton(window, row ? CMD_CALIB_SELROW : CMD_CALIB_SELCOL, selected >= 0);
    selected = on ? (row ? s.calibNodeRow : s.calibNodeColumn) : -1;
    Invalidate(window);
}

void Scaling(HWND window, DGT_Session& s, bool x)
{
    Log(x ? "LM_CALIBRAT_NSTSCALEX" : "LM_CALIBRAT_NSTSCALEY");
    const uint16_t flag = x ? CAL_SCALE_X : CAL_SCALE_Y;
    SetFlag(s, flag, ToggleCalibButton(window, x ? CMD_CALIB_SCALEX : CMD_CALIB_SCALEY, (s.calibFlags & flag) != 0));
}

// The commands of the side: leaving, the piece menu, a new object, the options, the other side.
bool SideCommand(HWND window, DGT_Session& s, UINT id)
{
    switch (id) {
    case CMD_SAVE_RETURN:
        s.exitCommand = CMD_SAVE_RETURN;
        if (DGT_Session* p = s.partnerKey ? FindSide(s.partnerKey) : nullptr)
            p->exitCommand = CMD_SAVE_RETURN;
        CloseDgtSession(s.key);
        return true;
    case CMD_RETURN:
    case CMD_RETURN_KEY:
        CloseDgtSession(s.key);
        return true;
    case CMD_OPEN_MENU:
        OpenMenu(s, true);
        return true;
    case CMD_MENU_KEY:
        if (!PieceMenu(s))
            OpenMenu(s, false);
        else
            LangMessageBox(window, 2708, 2709, MB_ICONEXCLAMATION);
        return true;
    case CMD_NEW_PIECE:
    case CMD_NEW_MATERIAL:
        StartOrFinishObject(window, s, id == CMD_NEW_PIECE);
        return true;
    case CMD_PROPERTIES:
        Properties(window, s, -1);
        return true;
    case CMD_SWITCH:
        ActivateDgtSession(s.partnerKey);
        return true;
    default:
        return false;
    }
}

// The calibration mode's commands.
bool CalibrationCommand(HWND window, DGT_Session& s, UINT id, bool* keepCross)
{
    switch (id) {
    case CMD_CALIB_OPTIONS:
        Properties(window, s, 7);
        return true;
    case CMD_CALIBRATION:
        if (g_DgtRestricted) {
            *keepCross = false;
            return true;
        }
        OpenCalibWindow(&s);
        for (HWND w : {s.toolWindow, s.infoWindow})
            if (w)
                ShowWindow(w, SW_HIDE);
        if (PieceMenu(s))
            EnableWindow(PieceMenu(s), FALSE);
        Invalidate(window);
        return true;
    case CMD_CALIB_QUIT:
        QuitCalibration(window, s);
        return true;
    case CMD_CALIB_CUT:
        Log("LM_CALIBRAT_CUT");
        ILCCalibrate(window, &s);
        return true;
    case CMD_CALIB_RESET:
        Log("LM_CALIBRAT_RESET");
        ResetCalibGrid(&s);
        SetFlag(s, CAL_MODIFIED, true);
        Invalidate(window);
        return true;
    case CMD_CALIB_SAVE:
        Log("LM_CALIBRAT_SAVE");
        SetFlag(s, CAL_MODIFIED, false);
        SaveCalibOrigin(&s);
        return true;
    case CMD_CALIB_SELROW:
    case CMD_CALIB_SELCOL:
        SelectLine(window, s, id == CMD_CALIB_SELROW);
        return true;
    case CMD_CALIB_MIRROR:
        Log("LM_CALIBRAT_MIRROR");
        SetFlag(s, CAL_NEST_SCALE, false);
        EnableCalibButtons(window, true);
        Invalidate(window);
        *keepCross = false;
        return true;
    case CMD_CALIB_NEST:
        Log("LM_CALIBRAT_NEST");
        SetFlag(s, CAL_NEST_SCALE, true);
        SetFlag(s, CAL_SCALE_X | CAL_SCALE_Y, false);
        EnableCalibButtons(window, false);
        Invalidate(window);
        *keepCross = false;
        return true;
    case CMD_CALIB_SCALEX:
    case CMD_CALIB_SCALEY:
        Scaling(window, s, id == CMD_CALIB_SCALEX);
        *keepCross = false;
        return true;
    default:
        return false;
    }
}

// The commands on the table's view: clearing, drawing, the magnifier, the palette, the tools, the
// vacuum.
bool ViewCommand(HWND window, DGT_Session& s, UINT id, bool* keepCross)
{
    switch (id) {
    case CMD_CLEAR:
        if (s.work)
            s.work->current = nullptr;
        // The pieces a restore record placed leave the table here, after a question: a side
        // that holds them cannot be closed.
        if (DGT_View* v = DGT_SessionView(&s)) {
            const bool cutting = s.cutting && !s.cutting->IsClosed();
            if (v->pieceCount > 0 && !cutting &&
                Box(window, s, LangText(3745, "Are you sure you want to remove the nested pieces ?"),
                    LangText(1542, "Clear screen"), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                log_debug("REdev-ns->NS_Hlavni->LM_CLEAR, free");
                v->FreeKus();
                Invalidate(window);
                RefreshTools(s);
            }
        }
        return true;
    case CMD_REDRAW:
        Invalidate(window);
        return true;
    case CMD_MAGNIFY:
        if (s.magnifier) {
            if (s.magnifier->IsShow())
                s.magnifier->Hide();
            else
                s.magnifier->Show();
        }
        RefreshTools(s);
        return true;
    case CMD_PALETTE:
        Palette(window, s);
        return true;
    case CMD_TOOLS:
        if (s.toolWindow)
            SendMessageA(s.toolWindow, WM_SYSCOMMAND, SC_TOOLS_HIDE, 0);
        return true;
    case CMD_VACUUM:
        Log("LM_CUT");
        Invalidate(window);
        RefreshTools(s);
        TWC_HandVacuum(window);
        RefreshTools(s);
        *keepCross = false;
        return true;
    default:
        return false;
    }
}

// The commands on the lines being digitized and the next object or size.
bool LineCommand(HWND window, DGT_Session& s, UINT id, HWND control)
{
    switch (id) {
    case CMD_MAT_BOUNDARY:
    case CMD_MAT_BAD:
    case CMD_MAT_THIN:
        LineTypes(window, s, control, true);
        return true;
    case CMD_PIECE_BOUNDARY:
    case CMD_PIECE_INTERNAL:
        LineTypes(window, s, control, false);
        return true;
    case CMD_MAT_NEW_LINE:
    case CMD_PIECE_NEW_LINE:
        NewLine(window, s);
        return true;
    case CMD_POINT_SETTINGS:
        s.modal = 1;
        PointAttrDialog(window, &s.pointAttr);
        s.modal = 0;
        return true;
    case CMD_CLOSE_LINE:
        if (DGT_Line* line = s.lines ? s.lines->Current() : nullptr)
            line->AddFirstPoint();
        Invalidate(window, FALSE);
        return true;
    case CMD_DELETE_POINT:
        DeleteLastPoint(window, s);
        return true;
    case CMD_NEXT_OBJECT:
        SendMessageA(window, WM_MBUTTONUP, 0, 0);
        return true;
    case CMD_NEXT_SIZE:
        SendMessageA(window, WM_MBUTTONDBLCLK, 0, 0);
        return true;
    default:
        return false;
    }
}

// The command itself; false for an id it has no branch for. *keepCross false leaves the cross
// taken away.
bool Run(HWND window, DGT_Session& s, UINT id, HWND control, bool* keepCross)
{
    return SideCommand(window, s, id) || CalibrationCommand(window, s, id, keepCross) ||
           ViewCommand(window, s, id, keepCross) || LineCommand(window, s, id, control);
}

}  // namespace

int32_t NextPalette(int32_t index)
{
    return index >= 0 && index < Options::TemplateCount - 1 ? index + 1 : 0;
}

void StartOrFinishObject(HWND window, DGT_Session& s, bool piece)
{
    if (!s.lines)
        return;
    DGT_LineSet& set = *s.lines;
    if (!set.active) {
        s.modal = 1;
        set.materialMode = piece ? 0 : 1;
        if (!piece) {
            CopyText(set.size, sizeof set.size, "MAT");
            CopyText(set.width, sizeof set.width, "M");
        }
        CopyText(set.style, sizeof set.style, "SVDgt");
        CopyText(set.fileName, sizeof set.fileName, s.fileName);
        CopyText(set.name, sizeof set.name, s.objectName);
        if (DigitPieceDefDialog(window, &set)) {
            DGT_Session* p = s.partnerKey > 0 ? FindSide(s.partnerKey) : nullptr;
            if (p)
                CopyText(p->fileName, sizeof p->fileName, set.fileName);
            CopyText(s.fileName, sizeof s.fileName, set.fileName);
            CopyText(s.objectName, sizeof s.objectName, set.name);
            set.active = 1;
            set.currentLine = 0;
            if (piece)
                InsertPieceLineButtons(s.toolsToolbar, s.menuToolbar, s.toolWindow);
            else
                InsertMaterialLineButtons(s.toolsToolbar, s.menuToolbar, s.toolWindow);
            if (DGT_Line* line = set.Current())
                line->SetKind(0);
        }
        s.modal = 0;
    } else {
        const int32_t open = set.currentLine;
        if (DGT_Line* line = set.Current())
            if (line->count > 1 || (!set.materialMode && line->IsLoneDrill()))
                ++set.currentLine;
        // A hide without a boundary line would be dropped, and one whose line comes back through
        // its first point and goes on would fold the rest into it: it stays open, its lines and
        // the current one as they were, for the operator to mend (the open line's kind can be
        // set again, its points taken away) and to finish again.
        const bool noOutline = set.materialMode && !HasDigitizedOutline(set, set.currentLine);
        if (RefuseFaultyLine(window, s, set.currentLine, noOutline)) {
            set.currentLine = open;
            return;
        }
        if (noOutline) {
            set.currentLine = open;
            Tell(window, s, LangText(IDS_DGT_NO_OUTLINE, kNoOutline));
            return;
        }
        // The hide as the file will hold it: its zones inside its boundary, apart, some area left.
        if (set.materialMode) {
            const std::string said = ZoneFault(set, set.currentLine);
            if (!said.empty()) {
                set.currentLine = open;
                Tell(window, s, said);
                return;
            }
        }
        set.active = 0;
        if (set.materialMode)
            RemoveMaterialLineButtons(s.toolsToolbar, s.menuToolbar, s.toolWindow);
        else
            RemovePieceLineButtons(s.toolsToolbar, s.menuToolbar, s.toolWindow);
        const bool material = set.materialMode != 0;
        const DGT_Kus* made = material ? MakeDigitizedMaterial(&s) : MakeDigitizedPiece(&s);
        if (PieceMenu(s))
            SendMessageA(PieceMenu(s), WM_SIZE, 0, 0);
        set.Clear();
        Invalidate(window);
        if (made && !material && !HasClosedOutline(*made)) {
            // Said now, as the import would say it when it leaves the piece out.
            const std::string text =
                LangFormat(20040, "%s: no closed outline\r\nThe piece is kept, but the import takes no piece "
                                  "whose outline is open: end the outline with Close line before the piece is "
                                  "finished.",
                           s.objectName);
            s.modal = 1;
            Box(window, s, text, LangText(20000, "Manual Digitizing"), MB_OK | MB_ICONEXCLAMATION);
            s.modal = 0;
        }
    }
    RefreshTools(s);
}

void NewLine(HWND window, DGT_Session& s)
{
    if (!s.lines || !s.lines->active)
        return;
    DGT_LineSet& set = *s.lines;
    DGT_Line* line = set.Current();
    if (!line) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    // A hide's line that comes back to its first point and goes on, or an outline that crosses
    // or touches itself, stays the current line, for its points to be taken away.
    if (RefuseFaultyLine(window, s, -1, false))
        return;
    // A line of one point is dropped, unless that point is a drill: a hole of its own.
    if (line->count > 1 || (!set.materialMode && line->IsLoneDrill())) {
        // The last slot stays the current line: there is no slot after it.
        if (set.currentLine + 1 >= set.lineCapacity) {
            MessageBeep(0xFFFFFFFF);
            return;
        }
        ++set.currentLine;
        line = set.Current();
    } else {
        line->Clear();
    }
    if (line)
        line->SetKind(set.materialMode ? GetMaterialLineType(s.toolsToolbar) : GetPieceLineType(s.toolsToolbar));
    Invalidate(window);
}

void DeleteLastPoint(HWND window, DGT_Session& s)
{
    DGT_LineSet* set = s.lines;
    DGT_Line* line = set ? set->Current() : nullptr;
    if (line && line->count == 0 && set->active && set->currentLine > 0) {
        // An empty line gives way to the line before it, which is the open line again with its
        // points: a finished line can be mended as the station's words say.
        line->Clear();
        --set->currentLine;
        const int kind = set->Current()->GetKind();
        for (HWND bar : {s.toolsToolbar, s.menuToolbar})
            if (bar)
                set->materialMode ? SetMaterialLineType(bar, kind) : SetPieceLineType(bar, kind);
    } else if (line) {
        line->DeletePoint(line->count - 1);
    }
    Invalidate(window);
}

void QuitCalibration(HWND window, DGT_Session& s)
{
    if (s.calibFlags & CAL_MODIFIED) {
        const int answer = Box(window, s, LangText(2720, "Modifications were not saved !\r\nSave ?"),
                               LangText(2710, "Calibration"), MB_YESNO | MB_ICONEXCLAMATION);
        if (answer == IDYES)
            SaveCalibOrigin(&s);
    }
    if (const HWND calib = GetDlgItem(window, int(CMD_CALIB_CHILD)))
        DestroyWindow(calib);
    if (s.mirror && s.mirror->IsGridAllocated())
        s.mirror->AllocGrid(0);
    if (s.infoWindow && !s.infoHidden)
        ShowWindow(s.infoWindow, SW_SHOW);
    // The calibration hid the tool window with the info window; it comes back with it.
    if (s.toolWindow && !s.toolsHidden)
        ShowWindow(s.toolWindow, SW_SHOW);
    if (PieceMenu(s))
        EnableWindow(PieceMenu(s), TRUE);
    if (s.mirror && s.options)
        LoadCalibration(*s.mirror, s.options->ilcalib, s.options->ilcalib.GetSide() ? 1 : 0);
    Invalidate(window);
}

LRESULT NS_Hlavni(HWND window, UINT id, HWND control, UINT code)
{
    DGT_Session* s = SideOfWindow(window);
    if (!s)
        return DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    if (s->modal)
        return 0;
    const bool removed = Cross(window, *s, 1);
    bool keepCross = true;
    if (!Run(window, *s, id, control, &keepCross)) {
        Cross(window, *s, 2 | 4);
        return DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }
    // A command that closed the side took its window.
    if (!IsWindow(window) || SideOfWindow(window) != s)
        return 0;
    if (keepCross) {
        Cross(window, *s, 2 | 4);
    } else if (removed) {
        // Off the screen until the next move draws it anew.
        if (DGT_View* v = DGT_SessionView(s))
            v->crossX = v->crossY = DGT_View::NoCross;
    }
    return 0;
}

}  // namespace dgt
