// The frame's commands.
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_CutOrder.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "common/CLS_Language.h"
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/window/HN_MouseRoute.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_AutoNest.h"
#include "nesting/station/window/HN_AutoNestWin.h"
#include "nesting/station/model/HN_Nestomat.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_Placement.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"
#include "runtime/win/DSP_Magnify.h"
#include "runtime/win/YrnMessageBox.h"
#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The cut runs through the station's cutting entry; tests put a runner of their own in.
HN_CutRunFn g_cutRunner = ILCCut;

const char* const Names[][2] = {
    {"104", "IDC_OFFSET"}, {"450", "LM_START_PIECE"}, {"453", "LM_MENU"}, {"456", "LM_GROUP"}, {"457", "LM_COPY"},
    {"458", "LM_BUMPSHIFT"}, {"459", "LM_PROPERTIES"}, {"461", "LM_CLEAR"}, {"465", "LM_CALIBRAT_DIALOG"},
    {"469", "LM_CALIBRAT_SELROW"}, {"470", "LM_CALIBRAT_SELCOL"}, {"471", "LM_CALIBRAT_SEL"},
    {"472", "LM_CALIBRAT_MIRROR"}, {"473", "LM_CALIBRAT_NEST"}, {"474", "LM_CALIBRAT_NSTSCALEX"},
    {"475", "LM_CALIBRAT_NSTSCALEY"}, {"481", "LM_REPAINT"}, {"482", "LM_SEQUENCECUT"}, {"483", "LM_SAVENEST"},
    {"484", "LM_MAGNIFY"}, {"485", "LM_NESTOMATBUMP"}, {"486", "LM_NESTOMATSQ"}, {"491", "LM_NESTOMATCOLROW"}, {"487", "LM_LOADMAT"}, {"488", "LM_NOLOADMAT"}, {"489", "LM_VACUUM"}, {"490", "LM_LOADNEST"},
    {"503", "LM_CUT"}, {"504", "LM_FREECUR"}, {"505", "LM_DEACTBUMP"}, {"506", "LM_UP"},
    {"509", "LM_CHANGECOLOR"}, {"511", "LM_BADCUTED"}, {"513", "LM_SELALL"}, {"1234", "LM_PREVIEW"},
    {"40001", "LM_MBUTTONUP"}, {"40002", "LM_MBUTTONDBC"},
};

void LogStart(UINT id)
{
    char key[16];
    snprintf(key, sizeof key, "%u", id);
    for (const auto& n : Names)
        if (strcmp(n[0], key) == 0) {
            log_debug("REdev-ns->NS_Hlavni->%s, start", n[1]);
            return;
        }
}

void RefreshTools(HN_NestSession& s)
{
    if (s.windows->toolsWindow)
        SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
}

void CheckButton(HWND toolbar, UINT id, bool down)
{
    if (toolbar)
        SendMessageA(toolbar, TB_CHECKBUTTON, id, MAKELPARAM(down ? TRUE : FALSE, 0));
}

HWND CalibToolbar(HN_NestSession& s)
{
    HWND calib = s.windows->hwnd ? GetDlgItem(s.windows->hwnd, 463) : nullptr;
    return calib ? GetDlgItem(calib, 11000) : nullptr;
}

// Inverts a calibration toolbar button; its new state.
bool ToggleCalibButton(HN_NestSession& s, UINT id)
{
    HWND t = CalibToolbar(s);
    if (!t)
        return false;
    const bool down = SendMessageA(t, TB_ISBUTTONCHECKED, id, 0) == 0;
    CheckButton(t, id, down);
    return down;
}

void EnableCalibButton(HN_NestSession& s, UINT id, bool on)
{
    if (HWND t = CalibToolbar(s))
        SendMessageA(t, TB_ENABLEBUTTON, id, MAKELPARAM(on ? TRUE : FALSE, 0));
}

void ClearSelectionState(HN_NestSession& s)
{
    if (HN_HandState* h = s.pieceMenu) {
        h->selectionLast = -1;
        h->leftPressed = 0;
        h->rightDrag = 0;
    }
}

void EndGroupMode(HWND window, HN_NestSession& s)
{
    if (s.pieceMenu && s.pieceMenu->groupMode)
        SendMessageA(window, WM_COMMAND, LM_GROUP, 0);
}

void FreeCursor(HWND window)
{
    SendMessageA(window, WM_COMMAND, LM_FREECUR, 0);
}

void ResetCrosses(HN_NestView& v)
{
    v.cross2Pos = tagAPOINT();
    v.cross1Pos = v.cross2Pos;
}

void FreeCutSequence(HN_NestSession& s)
{
    if (s.cutSequence) {
        SvHeapFree(s.cutSequence - 2);
        s.cutSequence = nullptr;
        RefreshTools(s);
    }
}

int Message(HN_NestSession& s, HWND owner, uint16_t textId, const char* text, uint16_t captionId, const char* caption,
            UINT type)
{
    const std::string t = HN_String(textId, text);
    const std::string c = HN_String(captionId, caption);
    (void)s;
    return YrnMessageBox(owner, t.c_str(), c.c_str(), type, HN_ModuleInstance(), owner,
                         owner ? YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y : YRNMB_CENTER_DESKTOP);
}

void Offset(HWND window, HN_NestSession& s, UINT code)
{
    if (code != 1 && code != 4 && code != 5)
        return;
    HWND box = s.windows->toolbar ? GetDlgItem(s.windows->toolbar, IDC_OFFSET) : nullptr;
    if (!box)
        return;
    char text[50] = {};
    if (code == 4) {
        GetWindowTextA(box, text, sizeof text);
    } else {
        const LRESULT i = SendMessageA(box, CB_GETCURSEL, 0, 0);
        if (i == CB_ERR) {
            SetFocus(window);
            return;
        }
        const LRESULT n = SendMessageA(box, CB_GETLBTEXTLEN, WPARAM(i), 0);
        if (n == CB_ERR || n >= LRESULT(sizeof text))
            return;
        SendMessageA(box, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    }
    if (s.pieceMenu)
        s.pieceMenu->gap = HN_ParseOffsetText(text, s.options ? s.options->BaseUnit : MTH_Units::MILS);
}

void StartPiece(HWND window, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    if (!h || !s.layout)
        return;
    for (int32_t p = 1; p <= h->menuCount && size_t(p) < h->menuList.size(); ++p)
        if (h->menuList[size_t(p)] == s.layout->startPiece) {
            h->menuPicked = p - 1;
            PostMessageA(window, WM_MBUTTONUP, 0, 0);
            return;
        }
}

void Properties(HWND window, int page)
{
    const int r = ShowNestOptions(window, page);
    HN_NestSession* s = HN_FrameSession(window);
    if (r == -1 && s)
        Message(*s, window, 1008, "Failure creating property sheet!", 1001, "Manual Nesting", 0);
    else if (r == 1)
        BroadcastSessionCommand(CHA_PROPERTY, 0, 0);
}

void Clear(HWND window, HN_NestSession& s)
{
    HN_NestView* v = s.View();
    ClearSelectionState(s);
    if (s.pieceMenu)
        s.pieceMenu->repeatKus = nullptr;
    EndGroupMode(window, s);
    FreeCursor(window);
    if (!v)
        return;
    const INT_PTR answer = s.wholeNestMode ? 1 : HN_AskAfterCut(window, "CLEAR");
    if (answer != 1 && answer != 2)
        return;
    if (answer == 2) {
        log_debug("REdev-ns->NS_Hlavni->LM_CLEAR, ret plan");
        if (s.layout)
            for (int32_t i = 0; i < v->count; ++i)
                if (v->pieces[i])
                    s.layout->UncountKus(*v->pieces[i], v->pieces[i]->countSide, 0);
    }
    log_debug("REdev-ns->NS_Hlavni->LM_CLEAR, free");
    v->FreeKus();
    FreeCutSequence(s);
    // The emptied table lets go of what its vacuum still holds.
    TWC_HandVacuum(window, v->pieces, v->count, 1);
    ResetCrosses(*v);
    InvalidateRect(window, nullptr, TRUE);
    SendSessionCommand(s.key, CHA_PIECEUP, 0, 0);
}

void Vacuum(HWND window, HN_NestSession& s)
{
    ClearSelectionState(s);
    EndGroupMode(window, s);
    FreeCursor(window);
    InvalidateRect(window, nullptr, TRUE);
    RefreshTools(s);
    if (HN_NestView* v = s.View())
        TWC_HandVacuum(window, v->pieces, v->count, 0);
    RefreshTools(s);
}

void Cut(HWND window, HN_NestSession& s)
{
    HN_NestView* v = s.View();
    if (!v || v->count < 1) {
        Message(s, nullptr, 3727, "Pieces to cut cannot be found", 2709, "Sarvel Nesting", MB_ICONINFORMATION);
        return;
    }
    // The pieces a finished cut left marked (a nest brought back from its crash copy, a nest
    // kept by Re-nest) are not cut a second time without the operator's word, as at Start.
    int32_t done = 0, all = 0;
    for (int32_t i = 0; i < v->count; ++i)
        if (v->pieces[i]) {
            ++all;
            done += HN_CutState(v->pieces[i]->flags) == 3;
        }
    const HN_Recut recut = HN_AskRecut(window, done, all);
    if (recut == HN_Recut::Nothing)
        return;
    const bool leaveOut = recut == HN_Recut::LeaveOutCut;
    ClearSelectionState(s);
    EndGroupMode(window, s);
    FreeCursor(window);
    InvalidateRect(window, nullptr, TRUE);
    // The cut takes the pieces in its cutting order; the nest keeps the order they were laid in.
    // A pair laid over each other is cut by that order (the piece laid later is cut whole), and
    // a nest saved or brought back from its crash copy links its pieces again by it: sorted,
    // the pair would change places in the next cut.
    const std::vector<HN_NestKus*> laid(v->pieces, v->pieces + v->count);
    const std::vector<int32_t*> laidPoints(v->screenPoints, v->screenPoints + v->count);
    const std::vector<ATR*> laidAtrs(v->screenAtrs, v->screenAtrs + v->count);
    if (s.options && s.options->ManualAutoSequenceCut)
        SortCuttingSequence(s, s.options->SequenceCutDirection);
    std::vector<HN_NestKus*> pieces;
    for (int32_t i = 0; i < v->count; ++i)
        if (v->pieces[i] && (!leaveOut || HN_CutState(v->pieces[i]->flags) != 3))
            pieces.push_back(v->pieces[i]);
    for (size_t i = 0; i < laid.size(); ++i) {
        v->pieces[i] = laid[i];
        v->screenPoints[i] = laidPoints[i];
        v->screenAtrs[i] = laidAtrs[i];
    }
    s.cuttingActive = 1;
    RefreshTools(s);
    if (v->vacuum)
        v->vacuum->FreeDerOda();
    SaveCrashFile(s);
    // The cutting window runs the cut after this returns (on copies of the pieces): the copy
    // stays until the run's end (HN_CutClose) has taken its results, unless the cut never started.
    if (g_cutRunner(window, pieces.data(), int32_t(pieces.size())) == 0) {
        s.cuttingActive = 0;
        DeleteCrashFile(HN_CrashSide(s));
    }
    RefreshTools(s);
}

void SequenceCut(HWND window, HN_NestSession& s)
{
    FreeCursor(window);
    if (s.pieceMenu) {
        s.pieceMenu->repeatKus = nullptr;
        s.pieceMenu->selectionLast = -1;
    }
    HN_NestView* v = s.View();
    if (!v || v->count < 1 || s.cutSequence)
        return;
    const int32_t n = v->count;
    int32_t* block = SvHeapAllocArray<int32_t>(size_t(n) + 5);
    if (!block)
        return;
    block[0] = n;
    block[1] = 0;
    s.cutSequence = block + 2;
    for (int32_t i = 0; i < n; ++i)
        s.cutSequence[i] = i;
    RefreshTools(s);
    SendMessageA(window, WM_COMMAND, LM_REPAINT, 0);
}

void SaveNest(HWND window, HN_NestSession& s)
{
    HN_NestView* v = s.View();
    if (!v)
        return;
    if (s.mode != 10) {
        if (s.pieceMenu)
            s.pieceMenu->selectionLast = -1;
        FreeCursor(window);
        s.mode = 10;
        v->cross2Pos = v->cross1Pos;
        v->cross1Angle = v->cross2Angle = 0.0f;
        v->crossKind = 0;
        SetCrossCursorKus(1, window);
        if (s.pieceMenu && s.pieceMenu->cursor && s.pieceMenu->cursor->GetAngle() != 0.0f)
            s.pieceMenu->cursor->Rotate(-s.pieceMenu->cursor->GetAngle(), window);
    } else {
        NestSaveToHost(s);
        v->cross1Pos.x = v->cross1Pos.y = 0.0f;
        SetCrossCursorKus(0, window);
        s.mode = 0;
    }
    log_debug("REdev-ns->NS_Hlavni->LM_SAVENEST, stop");
}

void LoadNest(HN_NestSession& s)
{
    if (HN_NestView* v = s.View()) {
        v->cross2Pos = v->cross1Pos;
        v->cross1Angle = v->cross2Angle = 0.0f;
        v->crossKind = 0;
        NestLoadFromHost(s);
    }
    log_debug("REdev-ns->NS_Hlavni->LM_LOADNEST, stop");
}

void FreeCur(HN_NestSession& s, HWND window)
{
    if (HN_HandState* h = s.pieceMenu) {
        if (h->cursor) {
            if (h->cursor->IsShown())
                h->cursor->Draw(1, window);
            delete h->cursor;
            h->cursor = nullptr;
        }
    }
    if (HN_NestView* v = s.View())
        v->dragAngle = 0;
    if (s.windows->viewWindow)
        SendMessageA(s.windows->viewWindow, WM_VIEWPIECE, 0, 0);
}

void ChangeColour(HWND window, HN_NestSession& s)
{
    Options* o = s.options;
    if (!o)
        return;
    o->ActualColor = (o->ActualColor >= 0 && o->ActualColor < 7) ? o->ActualColor + 1 : 0;
    o->color = o->colorTemplate[o->ActualColor];
    HN_SetFrameBrush(window, o->color[Color::Background]);
    InvalidateRect(window, nullptr, TRUE);
}

void BadCut(HWND window, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    if (s.badCutMode == 0) {
        log_debug("REdev-ns->NS_Hlavni->LM_BADCUTED, start");
        s.badCutMode = 1;
        h->groupMode = 0;
        CheckButton(s.windows->toolbar, LM_GROUP, false);
        h->selectionLast = -1;
        FreeCursor(window);
        return;
    }
    log_debug("REdev-ns->NS_Hlavni->LM_BADCUTED, stop");
    s.badCutMode = 0;
    // Pieces cut well leave the nest; marked ones and those never cut stay.
    std::vector<char> leaves(size_t(v->count), 0);
    for (int32_t i = 0; i < v->count; ++i) {
        bool marked = false;
        for (int32_t j = 0; h->selection && j <= h->selectionLast; ++j)
            if (h->selection[j].viewIndex == i)
                marked = true;
        leaves[size_t(i)] = !marked && v->pieces[i] && HN_CutState(v->pieces[i]->flags) == 3;
    }
    // A piece that stays keeps no link to one that leaves: its next cut does not go round it.
    for (int32_t i = 0; i < v->count; ++i)
        for (int32_t j = 0; leaves[size_t(i)] && j < v->count; ++j)
            if (!leaves[size_t(j)] && v->pieces[j])
                v->pieces[j]->RemoveLink(v->pieces[i]);
    int32_t kept = 0;
    for (int32_t i = 0; i < v->count; ++i) {
        HN_NestKus* k = v->pieces[i];
        if (leaves[size_t(i)]) {
            delete k;
            SvHeapFree(v->screenPoints[i]);
            SvHeapFree(v->screenAtrs[i]);
            continue;
        }
        v->pieces[kept] = k;
        v->screenPoints[kept] = v->screenPoints[i];
        v->screenAtrs[kept] = v->screenAtrs[i];
        ++kept;
    }
    for (int32_t i = kept; i < v->count; ++i) {
        v->pieces[i] = nullptr;
        v->screenPoints[i] = nullptr;
        v->screenAtrs[i] = nullptr;
    }
    v->count = kept;
    h->repeatKus = nullptr;
    SendSessionCommand(s.key, CHA_PIECEUP, 0, 0);
    h->selectionLast = -1;
    if (s.windows->toolbar)
        PostMessageA(s.windows->toolbar, TB_ENABLEBUTTON, LM_BADCUTED, MAKELPARAM(FALSE, 0));
    InvalidateRect(window, nullptr, TRUE);
}

// The automatic nesting family: at once, or after the operator drew the area.
void AutoNest(HWND window, HN_NestSession& s, UINT id)
{
    HN_HandState* h = s.pieceMenu;
    if (!h || !s.options)
        return;
    h->areaNestCommand = id;
    if (s.options->TypeNestomat != 0) {
        if (s.areaNestMode == 0) {
            log_debug("REdev-ns->NS_Hlavni->LM_NESTOMATSQ, start");
            s.areaNestMode = 1;
            h->selectionLast = -1;
            h->rightDrag = 0;
            h->repeatKus = nullptr;
            FreeCursor(window);
            if (s.windows->curAnest)
                SetCursor(s.windows->curAnest);
            return;
        }
        log_debug("REdev-ns->NS_Hlavni->LM_NESTOMATSQ, stop");
        s.areaNestMode = 0;
    }
    const HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (id == LM_NESTOMATSQ)
        RunNestomat(s);
    else if (id == LM_NESTOMATBUMP)
        HN_RunBumpRepeat(s);
    else
        HN_RunRectRepeat(window, s);
    SetCursor(previous);
    RefreshTools(s);
    SendSessionCommand(s.key, CHA_PUT, 0, 0);
    InvalidateRect(window, nullptr, TRUE);
    if (id == LM_NESTOMATSQ)
        RefreshTools(s);
}

void SelectAll(HWND window, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    FreeCursor(window);
    if (!h || !v)
        return;
    h->repeatKus = nullptr;
    h->selectionLast = -1;
    for (int32_t i = 0; i < v->count; ++i) {
        const int32_t t = v->pieces[i] && s.layout ? s.layout->FindKus(*v->pieces[i]) : -1;
        if (!h->AppendSelection(i, t))
            break;
    }
    CheckButton(s.windows->toolbar, LM_GROUP, true);
    CheckButton(s.windows->menuToolbar, LM_GROUP, true);
    h->groupMode = 1;
    InvalidateRect(window, nullptr, FALSE);
}

// Re-nest: every piece counted again; one beyond the plan is kept only when the operator says so.
// partial: the run ended short, pieces that were not cut are not counted again.
void Renest(HWND window, HN_NestSession& s, HN_NestView& v, bool partial)
{
    HN_HandState& h = *s.pieceMenu;
    const int32_t side = h.side;
    HN_NestKus* const repeat = h.repeatKus;
    const int check = s.options ? s.options->system.CheckPlanNest : 0;
    for (int32_t i = 0; i < v.count;) {
        HN_NestKus* k = v.pieces[i];
        const int32_t t = k && s.layout ? s.layout->FindKus(*k) : -1;
        if (t < 0) {
            ++i;
            continue;
        }
        if (HN_CutState(k->flags) != 3 && partial) {
            // Never cut: it stays for the next cut, counted once as it was placed.
            HN_SetCutState(k->flags, 1);
            ++i;
            continue;
        }
        h.side = k->countSide;
        h.repeatKus = s.layout->pieces[t];
        bool keep = CheckKusQuantity(s, 1, 1, check) != 0;
        if (!keep)
            keep = Message(s, window, 2726, "Some pieces are exceeding the plan!\r\nNest them ?", 2727,
                           "Piece exceeding plan!", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
        if (!keep) {
            HN_RemoveNested(v, i);
            continue;
        }
        CountPlacedKus(s.key);
        ++i;
    }
    h.side = side;
    h.repeatKus = repeat;
}

// The calibration tools: which rows, columns and scales the next calibration moves.
bool CalibrationCommand(HWND window, HN_NestSession& s, UINT id)
{
    switch (id) {
    case LM_CALIBRAT_DIALOG:
        if (s.options) {
            s.options->ilcalib.OriginX = s.calibOriginX;
            s.options->ilcalib.OriginY = s.calibOriginY;
            s.options->ilcalib.ScalingX = s.calibScaleX;
            s.options->ilcalib.ScalingY = s.calibScaleY;
        }
        Properties(window, 7);
        return true;
    case LM_CALIBRAT_SELROW:
        s.calibSelColumn = ToggleCalibButton(s, LM_CALIBRAT_SELROW) ? s.calibCurColumn : -1;
        return true;
    case LM_CALIBRAT_SELCOL:
        s.calibSelRow = ToggleCalibButton(s, LM_CALIBRAT_SELCOL) ? s.calibCurRow : -1;
        return true;
    case LM_CALIBRAT_SEL:
        return true;
    case LM_CALIBRAT_MIRROR:
        s.flags &= ~uint32_t(HN_NestSession::FlagNestCalib);
        EnableCalibButton(s, LM_CALIBRAT_SELROW, true);
        EnableCalibButton(s, LM_CALIBRAT_SELCOL, true);
        EnableCalibButton(s, LM_CALIBRAT_NSTSCALEY, false);
        EnableCalibButton(s, LM_CALIBRAT_NSTSCALEX, false);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_CALIBRAT_NEST:
        s.flags |= HN_NestSession::FlagNestCalib;
        s.flags &= ~uint32_t(HN_NestSession::FlagScaleX | HN_NestSession::FlagScaleY);
        EnableCalibButton(s, LM_CALIBRAT_SELROW, false);
        EnableCalibButton(s, LM_CALIBRAT_SELCOL, false);
        EnableCalibButton(s, LM_CALIBRAT_NSTSCALEY, true);
        EnableCalibButton(s, LM_CALIBRAT_NSTSCALEX, true);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_CALIBRAT_NSTSCALEX:
        if (ToggleCalibButton(s, LM_CALIBRAT_NSTSCALEX))
            s.flags |= HN_NestSession::FlagScaleX;
        else
            s.flags &= ~uint32_t(HN_NestSession::FlagScaleX);
        return true;
    case LM_CALIBRAT_NSTSCALEY:
        if (ToggleCalibButton(s, LM_CALIBRAT_NSTSCALEY))
            s.flags |= HN_NestSession::FlagScaleY;
        else
            s.flags &= ~uint32_t(HN_NestSession::FlagScaleY);
        return true;
    default:
        return false;
    }
}

// The modes and windows the operator switches on and off.
bool ModeCommand(HWND window, HN_NestSession& s, UINT id)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    switch (id) {
    case LM_MENU:
        StartMenuNest(s);
        RefreshTools(s);
        if (h && h->menuWindow) {
            ShowWindow(h->menuWindow, SW_SHOW);
            UpdateWindow(h->menuWindow);
        }
        return true;
    case LM_OPENMENU:
        if (!s.windows->menuToolbar) {
            StartMenuNest(s);
            RefreshTools(s);
            if (h && h->menuWindow)
                ShowWindow(h->menuWindow, SW_SHOW);
        } else {
            Message(s, window, 2708, "Menu is running", 2709, "Sarvel Nesting", MB_ICONEXCLAMATION);
        }
        return true;
    case LM_GROUP:
        if (h) {
            h->groupMode = h->groupMode ? 0 : 1;
            CheckButton(s.windows->toolbar, LM_GROUP, h->groupMode != 0);
            CheckButton(s.windows->menuToolbar, LM_GROUP, h->groupMode != 0);
            h->selectionLast = -1;
        }
        FreeCursor(window);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_COPY:
        // Lifts copies of the selected pieces onto the cursor; the nested ones stay.
        if (h) {
            h->copyMode = 1;
            NS_RButtonDown(window, 0, 0);
        }
        return true;
    case LM_BUMPSHIFT:
        if (h) {
            h->bumpShift = h->bumpShift ? 0 : 1;
            CheckButton(s.windows->toolbar, LM_BUMPSHIFT, h->bumpShift != 0);
            CheckButton(s.windows->menuToolbar, LM_BUMPSHIFT, h->bumpShift != 0);
        }
        return true;
    case LM_MAGNIFY:
        if (s.windows->magnifier) {
            if (s.windows->magnifier->IsShow())
                s.windows->magnifier->Hide();
            else
                s.windows->magnifier->Show();
        }
        RefreshTools(s);
        return true;
    case LM_TOOLS:
        s.windows->toolsHidden = s.windows->toolsHidden ? 0 : 1;
        if (s.windows->toolsWindow)
            ShowWindow(s.windows->toolsWindow, s.windows->toolsHidden ? SW_HIDE : SW_SHOW);
        return true;
    case LM_DEACTBUMP:
        if (h) {
            h->leftPressed = 0;
            h->rightDrag = 0;
            if (v && h->captured)
                HN_DrawDragArrow(*v, s);
            ReleaseCapture();
            h->captured = 0;
        }
        return true;
    case LM_UP:
        s.windows->viewHidden = s.windows->viewHidden ? 0 : 1;
        if (s.windows->viewWindow)
            ShowWindow(s.windows->viewWindow, s.windows->viewHidden ? SW_HIDE : SW_SHOW);
        return true;
    case LM_PREVIEW:
        if (s.options) {
            s.options->pieceDescription = s.options->pieceDescription ? 0 : 1;
            CheckButton(s.windows->toolbar, LM_PREVIEW, s.options->pieceDescription != 0);
            CheckButton(s.windows->menuToolbar, LM_PREVIEW, s.options->pieceDescription != 0);
        }
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_MBUTTONUP:
        SendMessageA(window, WM_MBUTTONUP, 0, 0);
        return true;
    case LM_MBUTTONDBC:
        SendMessageA(window, WM_MBUTTONDBLCLK, 0, 0);
        return true;
    default:
        return false;
    }
}

// The commands that do one piece of work on the nest.
bool ActionCommand(HWND window, HN_NestSession& s, UINT id, UINT code)
{
    switch (id) {
    case IDC_OFFSET:
        Offset(window, s, code);
        return true;
    case LM_START_PIECE:
        StartPiece(window, s);
        return true;
    case LM_PROPERTIES:
        Properties(window, -1);
        return true;
    case LM_CLEAR:
        Clear(window, s);
        return true;
    case LM_REPAINT:
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_SEQUENCECUT:
        SequenceCut(window, s);
        return true;
    case LM_SAVENEST:
        SaveNest(window, s);
        return true;
    case LM_NESTOMATBUMP:
    case LM_NESTOMATSQ:
    case LM_NESTOMATCOLROW:
        AutoNest(window, s, id);
        return true;
    case LM_LOADMAT:
        LeatherMake(s);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_NOLOADMAT:
        ClearMaterial(s);
        InvalidateRect(window, nullptr, TRUE);
        return true;
    case LM_VACUUM:
        Vacuum(window, s);
        return true;
    case LM_LOADNEST:
        LoadNest(s);
        return true;
    case LM_LOADCRASHNEST:
        log_debug("REdev-ns->NS_Hlavni->LM_LOADCRASHNEST, start");
        LoadCrashFile(s);
        log_debug("REdev-ns->NS_Hlavni->LM_LOADCRASHNEST, stop");
        return true;
    case LM_CUT:
        Cut(window, s);
        return true;
    case LM_FREECUR:
        FreeCur(s, window);
        return true;
    case LM_CHANGECOLOR:
        ChangeColour(window, s);
        return true;
    case LM_BADCUTED:
        BadCut(window, s);
        return true;
    case LM_SELALL:
        SelectAll(window, s);
        return true;
    case LM_NONE_551:
    case LM_NONE_551 + 1:
    case LM_NONE_551 + 2:
    case LM_NONE_554:
        return true;
    default:
        return false;
    }
}

}  // namespace

LRESULT HN_CutClose(HWND window, HN_NestSession& s)
{
    log_debug("REdev-ns->NS_CHA, cut close");
    s.cuttingActive = 0;
    HN_NestView* v = s.View();
    if ((s.flags & HN_NestSession::FlagNoInputPieces) || GetDlgItem(window, 463) || !v || !s.pieceMenu) {
        DeleteCrashFile(HN_CrashSide(s));
        return 1;  // the cutter's calibration mode belongs to the vacuum table's code
    }
    // Only a piece whose outline went out whole is cut; a stopped or failed run leaves others.
    int32_t cut = 0;
    for (int32_t i = 0; i < v->count; ++i)
        if (v->pieces[i] && HN_CutState(v->pieces[i]->flags) == 3)
            ++cut;
    const bool partial = cut < v->count;
    // The cut has ended: the crash copy learns which pieces were cut, so that a nest brought
    // back after a crash from here on does not cut them again.
    if (cut > 0)
        SaveCrashFile(s);
    INT_PTR answer = 1;
    if (!s.wholeNestMode) {
        std::string text;
        if (partial)
            text = LangFormat(2744, "Only %d of %d pieces are cut.\r\nRe-nest keeps the others to cut again.", int(cut),
                              int(v->count));
        answer = HN_AskAfterCut(window, "ENDCUT", partial ? text.c_str() : nullptr);
    }
    if (answer == 1) {
        // Pieces that were not cut go back to the plan instead of counting as cut.
        if (partial && s.layout)
            for (int32_t i = 0; i < v->count; ++i)
                if (v->pieces[i] && HN_CutState(v->pieces[i]->flags) != 3)
                    s.layout->UncountKus(*v->pieces[i], v->pieces[i]->countSide, 0);
        v->FreeKus();
        ResetCrosses(*v);
        InvalidateRect(window, nullptr, TRUE);
    } else if (answer == 3) {
        Renest(window, s, *v, partial);
        InvalidateRect(window, nullptr, TRUE);
    } else {
        SendMessageA(window, WM_COMMAND, LM_BADCUTED, 0);
    }
    // The results are taken: the crash copy of the nest has served its run.
    DeleteCrashFile(HN_CrashSide(s));
    return 1;
}

HN_CutRunFn HN_SetCutRunner(HN_CutRunFn fn)
{
    const HN_CutRunFn old = g_cutRunner;
    g_cutRunner = fn ? fn : ILCCut;
    return old;
}

float HN_ParseOffsetText(const char* text, int32_t baseUnit)
{
    char number[50] = {};
    size_t n = 0;
    while (text && n + 1 < sizeof number && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) {
        number[n] = text[n];
        ++n;
    }
    const float value = n ? float(atof(number)) : 0.0f;
    const MTH_Units u(MTH_Units::MILS);
    return u.Convert(MTH_Units::UNITS(baseUnit), MTH_Units::MILS, value);
}


bool HN_NestCommand(HWND window, HN_NestSession& s, UINT id, LPARAM, UINT code)
{
    if (id != LM_TOOLS && id != LM_LOADCRASHNEST && id != LM_OPENMENU)
        LogStart(id);
    return CalibrationCommand(window, s, id) || ModeCommand(window, s, id) || ActionCommand(window, s, id, code);
}
