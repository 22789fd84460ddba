#include "digitizing/window/DGT_Entry.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_Results.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_Frame.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/window/HN_StationRun.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>


namespace {

DGT_RestoreFn g_restore = nullptr;

// An object the station cannot work without: a refusal becomes the out-of-memory failure of the
// area in hand.
template <class T> T* Need(T* p)
{
    if (!p)
        throw TEState::TEMemory();
    return p;
}

// Windows of an area: two for a projector area or one asking for more than one; an area asking
// for none is not used.
int WindowsOf(const HandDgtArea& a)
{
    if (a.flags & HandDgtArea::FLAG_PROJECTOR)
        return 2;
    return a.windows >= 2 ? 2 : a.windows == 1 ? 1 : 0;
}

void SetBaseUnit(DGT_Session& s, const HandDgtArea& a)
{
    if (!s.options)
        return;
    if (a.unitSystem == 0)
        s.options->BaseUnit = MTH_Units::INCH;
    else if (a.unitSystem == 1)
        s.options->BaseUnit = MTH_Units::MM;
}

HWND ActiveMainWindow()
{
    const DGT_Session* s = g_DgtSessions.GetActive();
    return s ? s->mainWindow : nullptr;
}

void DeleteWorkObjects(DGT_Session& s)
{
    delete s.sines;
    s.sines = nullptr;
    delete s.units;
    s.units = nullptr;
    delete s.cutting;
    s.cutting = nullptr;
}

// Everything one call holds, so that every way out takes it down.
class DigitRun {
public:
    explicit DigitRun(HandDgtParams& b) : b_(b) {}
    ~DigitRun() { TakeDown(); }
    int32_t Run(const char* text);
    // The area whose sessions were being made when a failure struck; -1 outside.
    int AreaInHand() const { return areaInHand_; }

private:
    void MeasureScreen();
    bool CheckBlock();
    int WindowsOfCall() const;
    bool OpenMaterialTable();
    void MakeSessions(int a, HandDgtArea& area);
    bool PrepareArea(int a, HandDgtArea& area);
    bool PrepareWindow(HandDgtArea& area, int j, DGT_Session& s, int windows);
    void ShowWindows();
    int32_t Finish();
    void TakeDown();

    HandDgtParams& b_;
    int W_ = 0, H_ = 0;
    int32_t windowCount_ = 0;
    HN_SplashSteps splash_;
    bool logOpen_ = false;
    HACCEL accel_ = nullptr;
    int windowsOfCall_ = 0;
    int areaInHand_ = -1;
    DGT_Session* last_ = nullptr;
    bool finished_ = false;
};

void DigitRun::MeasureScreen()
{
    W_ = GetSystemMetrics(SM_CXSCREEN);
    H_ = GetSystemMetrics(SM_CYSCREEN);
    if (GetSystemMetrics(SM_CMONITORS) > 1 && (b_.areas[0].flags & HandDgtArea::FLAG_PROJECTOR)) {
        W_ = std::max(W_, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        H_ = std::max(H_, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    }
}

// The station windows the call asks for, over all its areas.
int DigitRun::WindowsOfCall() const
{
    int n = 0;
    for (int a = 0; a < b_.areaCount; ++a)
        if (b_.areas[a].flags & HandDgtArea::FLAG_WINDOWS)
            n += WindowsOf(b_.areas[a]);
    return n;
}

// The window count and the projector rule; false with the status set.
bool DigitRun::CheckBlock()
{
    windowCount_ = b_.windowCount;
    if (windowCount_ > 2) {
        b_.status = HandDgtParams::BLOCK_INPUT;
        log_debug("HandDgt->window count %d refused", int(windowCount_));
        return false;
    }
    if (b_.areas[0].flags & HandDgtArea::FLAG_PROJECTOR) {
        if (windowCount_ > 1 || b_.areaCount > 1) {
            b_.areas[0].areaStatus |= HandDgtArea::AREA_NO_RESULT;
            b_.status = HandDgtParams::BLOCK_INPUT;
            log_debug("HandDgt->projector mode refused");
            return false;
        }
        windowCount_ = 2;
    }
    return true;
}

// The cutter's material table copied; false with the status set (and, for an interface too old,
// the operator told).
bool DigitRun::OpenMaterialTable()
{
    const int table = ReadMaterialTable();
    if (table == 0)
        return true;
    if (table == 1) {
        log_debug("HandDgt->Chybna verze Deroda");
        b_.status |= HandDgtParams::BLOCK_VERSION;
        HN_ReportCuttingModuleVersion(b_.parent, "Sarvel Digitizing");
    } else {
        log_debug("HandDgt->Inicializace Tabulky materialu, pamet");
        b_.status |= HandDgtParams::BLOCK_MATERIAL_TABLE;
    }
    return false;
}

// Step A: the sessions of an area with their layout, vacuum tables, calibration objects,
// options and work records.
void DigitRun::MakeSessions(int a, HandDgtArea& area)
{
    const bool two = WindowsOf(area) == 2;
    const bool projector = (area.flags & HandDgtArea::FLAG_PROJECTOR) != 0;
    DGT_Session* s[2] = {g_DgtSessions.Add(a), two ? g_DgtSessions.Add(a) : nullptr};
    // One layout for the area; both records hold it, the first frees it.
    DGT_Layout* layout = new DGT_Layout(s[0]->key, two ? s[1]->key : -1);
    for (int i = 0; i < (two ? 2 : 1); ++i) {
        DGT_Session& t = *s[i];
        t.layout = layout;
        DGT_View* view = DGT_SessionView(&t);
        if (i == 0 || !projector)
            view->vacuum = Need(new (std::nothrow) VacuumTable);
        else
            view->vacuum = DGT_SessionView(s[0])->vacuum;
        view->notify = area.callback;
        t.mirror = Need(new (std::nothrow) MirrCalib(HMODULE(HN_ModuleInstance())));
        t.calibFlags = 0;
        t.options = Need(new (std::nothrow) dgt::Options);
        t.options->Load(nullptr, nullptr, nullptr, i);
        t.work = Need(static_cast<DGT_WorkRecord*>(SvHeapAlloc(sizeof(DGT_WorkRecord))));
    }
}

// Steps A and B for one area; false when the call must end (the statuses tell why).
bool DigitRun::PrepareArea(int a, HandDgtArea& area)
{
    const int windows = WindowsOf(area);
    if (windows == 0) {
        log_debug("HandDgt->area %d has no window, not used", a);
        return true;
    }
    areaInHand_ = a;
    MakeSessions(a, area);
    area.areaStatus = 0;
    const std::vector<DGT_Session*> sessions = DGT_AreaSessions(a);
    bool madeOne = false;
    for (int j = 0; j < windows; ++j) {
        DGT_Session& s = *sessions[j == 0 ? 0 : 1];
        if (!PrepareWindow(area, j, s, windows))
            return false;
        madeOne = madeOne || s.mainWindow != nullptr;
    }
    // Applied once, into the session that is active after the area's last window.
    if (madeOne && area.restoreRecord && g_restore)
        g_restore(area.restoreRecord);
    areaInHand_ = -1;
    return true;
}

// Step B for window j of an area; false when the call must end.
bool DigitRun::PrepareWindow(HandDgtArea& area, int j, DGT_Session& s, int windows)
{
    splash_.Advance();
    SetBaseUnit(s, area);
    const bool calibration = (area.flags & HandDgtArea::FLAG_CALIBRATION) != 0;
    if (!calibration) {
        if (!area.result)
            area.areaStatus |= HandDgtArea::AREA_NO_RESULT;
        s.widthMultiplier = area.widthMultiplier;
        s.lengthReduction = area.lengthReduction;
        if (j == 0 && !s.layout->Reserve(500))
            throw TEState::TEMemory();
        s.exitCommand = 0;
    } else {
        s.widthMultiplier = 1;
        s.lengthReduction = 1;
    }
    s.sines = Need(new (std::nothrow) MTH_Gonio(90));
    s.units = Need(new (std::nothrow) MTH_Units(MTH_Units::MILS));
    // The session's one cutting job, closed until the calibration plot opens it.
    s.cutting = Need(new (std::nothrow) Cutclass);

    const int32_t* w = area.tableWidth;
    const int32_t* l = area.tableLength;
    if (!w || !l || *w == 0 || *l == 0 || *w < -1 || *l < -1) {
        area.areaStatus |= HandDgtArea::AREA_TABLE_SIZE;
    } else {
        s.tableWidth = (*w == -1 ? s.options->x_size : *w) * s.widthMultiplier;
        s.tableLength = (*l == -1 ? s.options->y_size : *l) - s.lengthReduction;
    }
    if (area.areaStatus != 0) {
        b_.status = 0;
        return true;
    }
    if (calibration)
        s.calibFlags |= DGT_Session::CALIB_SESSION;
    splash_.Advance();

    if (!(area.flags & HandDgtArea::FLAG_WINDOWS)) {
        area.areaStatus |= HandDgtArea::AREA_NO_WINDOW;
        DeleteWorkObjects(s);
        b_.status = 0;
        return true;
    }
    const bool first = windowsOfCall_ == 0;
    ++windowsOfCall_;
    g_DgtSessions.SetActive(s.key);
    s.secondScreen = (area.flags & HandDgtArea::FLAG_SECOND_SCREEN) ? 1 : 0;
    s.projector = (area.flags & HandDgtArea::FLAG_PROJECTOR) ? 1 : 0;
    const bool full = s.secondScreen || s.projector;
    // The first window takes the left half whenever a second one shares the screen with it, also
    // when that one is another area's: at the whole screen's size it would lie over the second,
    // the side that starts on screen.
    const bool half = !full && (windows == 2 || WindowsOfCall() == 2);
    // Made at its place: the palettes inside it take their places from its client area.
    const RECT place = first ? RECT{0, 0, half ? W_ / 2 : W_, H_}
                             : full ? RECT{0, 0, W_, H_} : RECT{W_ / 2, 0, W_, H_};
    const HWND window = CreateWindowExA(WS_EX_CLIENTEDGE, "DigitArrea", "Projector Digitizing",
                                        WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place.left, place.top,
                                        place.right - place.left, place.bottom - place.top, b_.parent,
                                        nullptr, HN_ModuleInstance(),
                                        first ? nullptr : reinterpret_cast<LPVOID>(INT_PTR(s.key)));
    if (first) {
        if (!window) {
            log_debug("HandDgt->first window not created");
            return false;
        }
        MoveWindow(window, 0, 0, place.right, H_, FALSE);
    } else {
        if (!window) {
            area.areaStatus |= HandDgtArea::AREA_NO_WINDOW;
            DeleteWorkObjects(s);
            b_.status = 0;
            return true;
        }
        if (full)
            MoveWindow(window, 0, 0, W_, H_, FALSE);
        else
            MoveWindow(window, W_ / 2, 0, W_ / 2, H_, FALSE);
    }
    s.mainWindow = window;
    last_ = &s;
    InvalidateRect(window, nullptr, TRUE);

    DGT_View* view = DGT_SessionView(&s);
    view->xOffset = 0;
    if (s.projector) {
        const DGT_Session* firstSession = DGT_AreaSessions(s.areaIndex)[0];
        const DGT_View* firstView = DGT_SessionView(firstSession);
        const long d = firstView->ToDeviceX(long((s.tableWidth - s.options->area.right) / 2));
        view->xOffset = int32_t(first ? -d : d);
    }
    const int side = first ? 0 : 1;
    s.options->Load(nullptr, nullptr, nullptr, side);
    dgt::LoadCalibration(*s.mirror, s.options->ilcalib, side);

    SetBaseUnit(s, area);
    HN_SetFrameBrush(window, s.options->color[dgt::Color::Background]);
    return true;
}

// Step 13: the last session made is the one on screen.
void DigitRun::ShowWindows()
{
    DGT_Session* s = last_;
    if (!s || !s->mainWindow)
        return;
    SetFocus(s->mainWindow);
    SetActiveWindow(s->mainWindow);
    ShowWindow(s->mainWindow, SW_SHOW);
    DGT_Session* partner = s->partnerKey ? FindDgtSession(s->partnerKey) : nullptr;
    const bool calibration = (s->calibFlags & DGT_Session::CALIB_SESSION) != 0;
    if (s->work && s->work->pieceMenu) {
        if (calibration && !partner) {
            DestroyWindow(s->work->pieceMenu);
            s->work->pieceMenu = nullptr;
        } else {
            ShowWindow(s->work->pieceMenu, SW_SHOW);
        }
    }
    if (!(b_.areas[0].flags & HandDgtArea::FLAG_SECOND_SCREEN) && !s->projector && partner && partner->mainWindow) {
        ShowWindow(partner->mainWindow, SW_SHOW);
        UpdateWindow(partner->mainWindow);
    }
    // The companions came up with their side while its frame was hidden: the frame's show lifts
    // them above it (its watch of its stacking, HN_OwnedAbove.h).
}

int32_t DigitRun::Run(const char* text)
{
    (void)atoi(text ? text : "0");
    if (!b_.parent) {
        b_.status |= HandDgtParams::BLOCK_NO_PARENT;
        log_debug("HandDgt->DGT_ERROR_PARENTWINDOW");
        return 0;
    }
    // No area to read is an input error before anything is made.
    if (!b_.areas || b_.areaCount < 1 || b_.areaCount > 2) {
        b_.status = HandDgtParams::BLOCK_INPUT;
        return 0;
    }
    MeasureScreen();
    const bool colours = b_.colours && b_.colourCount > 0;
    int total = 5 + (colours ? 1 : 0);
    for (int a = 0; a < b_.areaCount; ++a)
        total += WindowsOf(b_.areas[a]) == 2 ? 3 : 2;
    splash_.Open(HN_ModuleInstance(), b_.parent, 133, 2, total);

    g_DgtRestricted = b_.restricted;
    logOpen_ = HN_OpenStationLog("Sarvel\\Digit", "Digitize", "HndDgt", "HndDgt.Log");
    splash_.Advance();
    splash_.Advance();
    if (colours) {
        g_HostColours = Need(SvHeapAllocArray<uint32_t>(size_t(b_.colourCount) + 2));
        memcpy(g_HostColours, b_.colours, size_t(b_.colourCount) * sizeof(uint32_t));
        g_HostColourCount = b_.colourCount;
        log_debug("HandDgt->ALLOC COLORS %d", int(b_.colourCount));
        splash_.Advance();
    } else {
        g_HostColours = nullptr;
        g_HostColourCount = 0;
    }
    b_.status = 0;
    accel_ = LoadAcceleratorsA(HN_ModuleInstance(), "GACCELN");
    splash_.Advance();
    if (b_.language == 0)
        b_.language = 0x409;
    if (g_Language.IsLoaded())
        g_Language.Load(b_.language, 0);
    else
        g_Language.Init("SVD", b_.language, 0x409);

    if (!CheckBlock() || !OpenMaterialTable())
        return 0;

    // A failure before the first area counts as the first area's.
    areaInHand_ = 0;
    g_DgtSessions.Free();
    g_DgtSessions.Alloc(windowCount_);
    splash_.Advance();
    log_debug("Prepare %d Area(s), I'v %d Input(s)", int(windowCount_), int(b_.areaCount));
    for (int a = 0; a < b_.areaCount; ++a)
        if (!PrepareArea(a, b_.areas[a]))
            return 0;

    log_debug("HandDgt->Startuji provoz");
    splash_.Close(b_.parent);
    if (DGT_MainWindowCount() == 0) {
        // Nothing could end the loop: the call ends here.
        log_debug("HandDgt->no window made");
        for (int a = 0; a < b_.areaCount; ++a)
            if (WindowsOf(b_.areas[a]) > 0)
                b_.areas[a].areaStatus |= HandDgtArea::AREA_NO_WINDOW;
        return 0;
    }
    EnableWindow(b_.parent, FALSE);
    ShowWindows();
    HN_RunStationLoop(accel_, ActiveMainWindow);
    return Finish();
}

// Step 15: the loop ended.
int32_t DigitRun::Finish()
{
    HN_MaterialTable::Free();
    EnableWindow(b_.parent, TRUE);
    SetFocus(b_.parent);
    // Every session gives back its own table size as the caller gave it.
    for (int32_t i = 0; i < g_DgtSessions.GetCount(); ++i) {
        DGT_Session& s = *g_DgtSessions.At(i);
        if (s.widthMultiplier != 0)
            s.tableWidth /= s.widthMultiplier;
        s.tableLength += s.lengthReduction;
    }
    SvHeapRelease(g_HostColours);
    g_HostColourCount = 0;
    if (const DGT_Session* active = g_DgtSessions.GetActive())
        if (DGT_View* view = DGT_SessionView(active))
            if (view->vacuum)
                view->vacuum->Close();
    const int32_t result = EndDigit(&b_);
    finished_ = true;
    if (logOpen_)
        log_close();
    logOpen_ = false;
    return result;
}

// Everything made so far, after a failure: windows, sessions and their objects, tables, splash
// and log; the parent enabled again.
void DigitRun::TakeDown()
{
    if (finished_)
        return;
    finished_ = true;
    for (int32_t i = 0; i < g_DgtSessions.GetCount(); ++i) {
        DGT_Session& s = *g_DgtSessions.At(i);
        if (s.mainWindow && IsWindow(s.mainWindow))
            DestroyWindow(s.mainWindow);
        s.mainWindow = nullptr;
    }
    // The quit message of the destroyed windows belongs to this call only.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    for (int32_t i = 0; i < g_DgtSessions.GetCount(); ++i)
        FreeDgtSession(g_DgtSessions.At(i));
    for (int32_t i = 0; i < g_DgtSessions.GetCount(); ++i) {
        const int32_t area = g_DgtSessions.At(i)->areaIndex;
        if (DGT_AreaSessions(area)[0] == g_DgtSessions.At(i))
            DGT_FreeAreaObjects(DGT_AreaSessions(area));
    }
    g_DgtSessions.Free();
    HN_MaterialTable::Free();
    SvHeapRelease(g_HostColours);
    g_HostColourCount = 0;
    splash_.Close(b_.parent);
    if (logOpen_)
        log_close();
    logOpen_ = false;
    EnableWindow(b_.parent, TRUE);
    SetFocus(b_.parent);
}

}  // namespace

void DGT_SetRestore(DGT_RestoreFn restore)
{
    g_restore = restore;
}

int32_t DGT_HandDgt(HandDgtParams* block, const char* text)
{
    if (!block)
        return 0;
    DigitRun run(*block);
    try {
        return run.Run(text);
    } catch (const TEState::TERange&) {
        log_debug("HandDgt->table of sessions full");
    } catch (const TEState::TENextAccess&) {
        log_debug("HandDgt->table of sessions allocated twice");
    } catch (const TEState::TEMemory&) {
        log_debug("HandDgt->memory");
    } catch (const TEState::TEInvalidParam&) {
        log_debug("HandDgt->invalid session key");
    } catch (const std::bad_alloc&) {
        log_debug("HandDgt->memory");
    } catch (...) {
        log_debug("HandDgt->unexpected failure");
    }
    const int a = run.AreaInHand();
    if (a >= 0 && block->areas && a < block->areaCount)
        block->areas[a].areaStatus |= HandDgtArea::AREA_NO_MEMORY;
    return 0;
}
