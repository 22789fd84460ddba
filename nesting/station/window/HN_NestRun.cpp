#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/window/HN_PieceView.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include "nesting/station/window/CalibRunWin.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/CLS_Language.h"
#include "drivers/material/DRV_Material.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NameList.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_StationRun.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/geom/TEState.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include "common/MTH_Units.h"
#include "common/ScopedWin.h"
#include "common/ModulePath.h"
#include "runtime/win/Splash.h"
#include "runtime/win/YrnMessageBox.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "runtime/YRDLLMain.h"

#include <algorithm>
#include <commctrl.h>
#include <cstdio>
#include <memory>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The one nesting session of the options sheet outside a run.
const uint32_t PropertiesKey = 10;

// The frame class's background brush made by a run; deleted when replaced or at detach.
HBRUSH g_frameBrush = nullptr;

// Window classes of the station: the frame and its companions (the calibration and vacuum
// windows with the default procedure until they are built).
const char* const FrameClass = "TICPROCDLL";
const char* const CompanionClasses[] = {"View", "Tools", "Calib", "WCvacuum", "VacuumMenu"};
// Unregistered at detach, in this order.
const char* const DetachOrder[] = {"HANDNESTDLL", "TICPROCDLL", "NestArrea", "HN_View", "View", "Tools",
                                   "Calib", "VacuumMenu", "WCvacuum", "kukkus", "kukilckus"};

int RegisterClasses(HINSTANCE instance)
{
    int ok = 1;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = HN_FrameWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "HNEST");
    wc.hIconSm = wc.hIcon;
    wc.hCursor = LoadCursorA(instance, "CROSS");
    if (!wc.hCursor)
        wc.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = FrameClass;
    if (!RegisterClassExA(&wc))
        ok = 0;
    for (const char* name : CompanionClasses) {
        WNDCLASSEXA c{};
        c.cbSize = sizeof c;
        const bool vacuum = strcmp(name, "WCvacuum") == 0;
        c.style = vacuum ? wc.style : CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT;
        // The companions and the vacuum window with its tool window bind their objects through
        // the procedure base.
        c.lpfnWndProc = strcmp(name, "Tools") == 0  ? ToolsWndProc
                        : strcmp(name, "View") == 0 ? ViewWndProc
                        : vacuum || strcmp(name, "VacuumMenu") == 0 ? sv::WindowObject::Proc
                        : strcmp(name, "Calib") == 0                ? HN_CalibWindowProc
                                                                    : DefWindowProcA;
        c.hInstance = instance;
        const bool companion = strcmp(name, "View") == 0 || strcmp(name, "Tools") == 0;
        c.hIcon = LoadIconA(instance, companion ? "TWCZ" : "CMI_NEST");
        c.hIconSm = companion ? HICON(LoadImageA(instance, "TWCSMZ", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED))
                              : c.hIcon;
        c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        c.hbrBackground = HBRUSH(GetStockObject(vacuum ? BLACK_BRUSH : LTGRAY_BRUSH));
        c.lpszClassName = name;
        if (!RegisterClassExA(&c))
            ok = 0;
    }
    return ok;
}

}  // namespace

void HN_Attach(HINSTANCE instance)
{
    HN_SetModuleInstance(instance);
    RegisterClasses(instance);
    g_Language.Init("SVN", 1033, 1033);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_PAGESCROLLER_CLASS};
    InitCommonControlsEx(&icc);
    HN_RegisterPieceView(instance);
    if (!g_CuttingOptions)
        g_CuttingOptions = new (std::nothrow) CUTOPT("Ombrel", "Sarvel\\Nest", "Cutting");
}

void HN_Detach()
{
    const HINSTANCE instance = HN_ModuleInstance();
    for (const char* name : DetachOrder)
        UnregisterClassA(name, instance);
    HN_FreeFrameBrush();
    delete g_CuttingOptions;
    g_CuttingOptions = nullptr;
}

HN_FramePlace HN_FramePlacement(bool firstOfRun, bool singleLayout, int screenSplit, bool screenFlagA,
                                bool projector, int W)
{
    if (firstOfRun) {
        if (singleLayout) {
            if (!screenSplit)
                return {0, W};
            if (screenFlagA && !projector)
                return {W / 2, W / 2};
            return {W / 3, 2 * W / 3};
        }
        return screenSplit ? HN_FramePlace{W / 3, W / 3} : HN_FramePlace{0, W / 2};
    }
    if (!screenFlagA && !projector)
        return screenSplit ? HN_FramePlace{2 * W / 3, W / 3} : HN_FramePlace{W / 2, W / 2};
    if (!screenSplit)
        return {0, W};
    if (screenFlagA && !projector)
        return {W / 2, W / 2};
    return {W / 3, 2 * W / 3};
}

std::string HN_DerivedMaterialName(const char* materialFile, bool laterWindow)
{
    const std::string file = materialFile ? materialFile : "";
    const size_t slash = file.rfind('\\');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    char out[MAX_PATH * 2];
    snprintf(out, sizeof out, "%s%s%c.mth", dir.c_str(), name.c_str(), laterWindow ? 'R' : 'L');
    return out;
}

namespace {

// Everything one run holds, so that every way out releases it.
class NestRun {
public:
    explicit NestRun(HN_NESTINPUT& b) : b_(b) {}
    ~NestRun() { Release(); }
    int32_t Run();

private:
    void Advance();
    void OpenLog();
    void CloseLog();
    bool PrepareArea(int a, HN_LOADAREA& area);
    bool PrepareWindow(int a, HN_LOADAREA& area, int w, HN_NestSession& s, bool twoWindows);
    void Material(HN_LOADAREA& area, HN_NestSession& s);
    bool MaterialPath(HN_LOADAREA& area, HN_NestSession& s, std::string& path);
    void LoadMaterial(HN_LOADAREA& area, HN_NestSession& s, const std::string& path);
    void ReadMaterial(HN_LOADAREA& area, HN_NestSession& s, const std::string& path, std::string& refusal);
    bool TakeInputPieces(HN_LOADAREA& area, int w, HN_NestSession& s);
    bool MakeLayoutPieces(HN_LOADAREA& area, HN_NestSession& s);
    void TakeMaterialSize(HN_LOADAREA& area, HN_NestSession& s);
    int FindCurrentSize(HN_LOADAREA& area, HN_NestSession& s);
    bool OpenFrame(HN_LOADAREA& area, HN_NestSession& s, bool twoWindows, int sizeFound);
    void MeasureScreen(const HN_LOADAREA* first);
    bool CheckInput(const HN_LOADAREA* first, int& sessions, int& asked);
    bool OpenMaterialTable();
    void StartSplashAndColours();
    void ShowAndLoop(const HN_LOADAREA* first);
    int32_t Finish();
    void FreeSessionObjects(HN_NestSession& s);
    void DestroyWindows();
    void Release();
    void Loop();
    static HWND ActiveFrame();

    HN_NESTINPUT& b_;
    int W_ = 0, H_ = 0;
    int total_ = 1;
    bool logOpen_ = false;
    HN_SplashSteps splash_;
    bool twoWindowRun_ = false;
    int windowsCreated_ = 0;
    int lastWindowCount_ = 0;
    HACCEL accel_ = nullptr;
    HN_NestSession* last_ = nullptr;
    std::vector<HWND> frames_;
    bool released_ = false;
};

int WindowsOf(const HN_LOADAREA& area)
{
    return (area.flags & HN_LOADAREA::Projector) || area.windows >= 2 ? 2 : 1;
}

// A text of at most n characters that need not be terminated.
std::string Bounded(const char* text, size_t n)
{
    return std::string(text, strnlen(text, n));
}

void CopyBounded(char* out, size_t size, const char* text)
{
    snprintf(out, size, "%s", text ? text : "");
}

void NestRun::Advance()
{
    splash_.Advance();
}

void NestRun::OpenLog()
{
    logOpen_ = HN_OpenStationLog("Sarvel\\Nest", "", "HndHest", "HndNest.Log");
}

void NestRun::CloseLog()
{
    if (logOpen_)
        log_close();
    logOpen_ = false;
}

void NestRun::FreeSessionObjects(HN_NestSession& s)
{
    delete s.units;
    s.units = nullptr;
    SvHeapFree(s.matDir);
    SvHeapFree(s.matName);
    s.matDir = s.matName = nullptr;
    delete s.options;
    s.options = nullptr;
    delete s.cutting;
    s.cutting = nullptr;
    delete s.calib;
    s.calib = nullptr;
    if (s.pieceMenu) {
        s.pieceMenu->FreeSelection();
        delete s.pieceMenu;
        s.pieceMenu = nullptr;
    }
    SvHeapFree(s.cutSequence ? s.cutSequence - 2 : nullptr);
    s.cutSequence = nullptr;
}

void NestRun::DestroyWindows()
{
    for (HWND w : frames_) {
        char cls[32] = "";
        if (IsWindow(w) && GetClassNameA(w, cls, sizeof cls) && strcmp(cls, FrameClass) == 0)
            DestroyWindow(w);
    }
    frames_.clear();
    // The quit messages of the destroyed frames belong to this run only.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void NestRun::Release()
{
    if (released_)
        return;
    released_ = true;
    DestroyWindows();
    splash_.Close(b_.parentWindow);
    // Layouts are shared by the two sessions of an area: delete each once.
    std::vector<HN_NestLayout*> layouts;
    for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i) {
        HN_NestSession& s = *g_NestSessions.At(i);
        FreeSessionObjects(s);
        if (s.layout) {
            bool seen = false;
            for (HN_NestLayout* l : layouts)
                seen = seen || l == s.layout;
            if (!seen)
                layouts.push_back(s.layout);
            s.layout = nullptr;
        }
    }
    for (HN_NestLayout* l : layouts) {
        for (HN_NestView* v : l->views)
            if (v) {
                delete v->material;
                v->material = nullptr;
            }
        delete l;
    }
    g_NestSessions.Free();
    HN_MaterialTable::Free();
    SvHeapFree(g_HostColours);
    g_HostColours = nullptr;
    g_HostColourCount = 0;
    if (b_.parentWindow) {
        EnableWindow(b_.parentWindow, TRUE);
        SetFocus(b_.parentWindow);
    }
    CloseLog();
}

void NestRun::Material(HN_LOADAREA& area, HN_NestSession& s)
{
    log_debug("Nesting->Leather Mode");
    if (!area.materialFile) {
        log_debug("Nesting->Leather neni definovan");
        area.status |= HN_LOADAREA::StatusNoLeatherFile;
        return;
    }
    log_debug("Nesting->Leather Name :%s", area.materialFile);
    std::string path;
    if (!MaterialPath(area, s, path))
        return;
    s.hasMaterial = 1;
    LoadMaterial(area, s, path);
}

// The material file's folder and name kept in the session (the name derived for a later window
// when the area asks for it); false when they cannot be kept.
bool NestRun::MaterialPath(HN_LOADAREA& area, HN_NestSession& s, std::string& path)
{
    const std::string file = area.materialFile;
    const size_t slash = file.rfind('\\');
    const std::string dir = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (area.flags & HN_LOADAREA::DeriveMaterialName) {
        const std::string derived = HN_DerivedMaterialName(area.materialFile, windowsCreated_ > 0);
        name = derived.substr(dir.size());
        log_debug("Nesting->Leather Default name :%s", name.c_str());
    }
    SvHeapFree(s.matDir);
    SvHeapFree(s.matName);
    s.matDir = SvHeapStrDup(dir.c_str());
    s.matName = SvHeapStrDup(name.c_str());
    if (!s.matDir || !s.matName) {
        area.status |= HN_LOADAREA::StatusNoObject;
        return false;
    }
    path = dir + name;
    return true;
}

// The material read into the view; a file that cannot be opened gives a default rectangle of the
// table's size, any other fault leaves the window without material.
void NestRun::LoadMaterial(HN_LOADAREA& area, HN_NestSession& s, const std::string& path)
{
    HN_NestView* view = s.View();
    const int32_t xs = s.options->x_size;
    const int32_t ys = s.options->y_size;
    // The operator is told which hide cannot be used and why: the order manager only learns
    // that the run failed.
    auto fail = [&](const char* text, const std::string& why) {
        HN_Beep();
        area.status |= HN_LOADAREA::StatusMaterialFile;
        if (view) {
            delete view->material;
            view->material = nullptr;
        }
        s.hasMaterial = 0;
        log_debug("%s: %s", text, why.c_str());
        const std::string caption = HN_String(1001, "Manual Nesting");
        const std::string said = LangFormat(3760, "%s\r\ncannot be used as a hide: %s", path.c_str(), why.c_str());
        HWND owner = b_.parentWindow;
        YrnMessageBox(owner, said.c_str(), caption.c_str(), MB_ICONEXCLAMATION, HN_ModuleInstance(), owner,
                      YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    };
    auto text = [](uint16_t id, const char* fallback) {
        return HN_String(id, fallback);
    };
    std::string refusal;  // what the reader found wrong in the file
    try {
        ReadMaterial(area, s, path, refusal);
    } catch (const DRV_Material::TEMemory&) {
        fail("Nesting -> material error - memory allocation problem", text(3761, "there is not enough memory for it"));
    } catch (const DRV_Material::TERange&) {
        fail("Nesting -> material error - material too big", text(3762, "it is too large"));
    } catch (const DRV_Material::TEOpen&) {
        // Why it did not open: most often the file is not there (a table whose hide was never
        // digitized), which is no memory problem.
        log_debug("Nesting -> material error - open file problem - %s: %s", path.c_str(),
                  HN_HideNotOpened(s.matName && s.matName[0] ? path.c_str() : "").c_str());
        if (view) {
            delete view->material;
            view->material = new (std::nothrow) DRV_Material();
            if (view->material) {
                view->material->CreateDefaultRect(float(xs), float(ys));
                log_debug("Nesting -> material error - default square done");
            } else {
                s.hasMaterial = 0;
                log_debug("Nesting -> material error - memory problem - default square not done");
            }
        }
        s.matWidth = xs;
        s.matLength = ys;
    } catch (const DRV_Material::TEFormat&) {
        fail("Nesting -> Read material error - wrong format", refusal);
    } catch (const DRV_Material::TERead&) {
        fail("Nesting -> Read material error", refusal);
    }
}

// The material file opened into the view; a file whose boundary cannot be used is replaced by a
// default rectangle when it only failed to open. Throws what the material throws, and TEFormat
// for a hide without a boundary line; for a refused file `refusal` says what is wrong in it.
void NestRun::ReadMaterial(HN_LOADAREA& area, HN_NestSession& s, const std::string& path, std::string& refusal)
{
    HN_NestView* view = s.View();
    const int32_t xs = s.options->x_size;
    const int32_t ys = s.options->y_size;
    log_debug("Nesting->Leather file :%s", path.c_str());
    if (s.matName[0] == 0)
        throw DRV_Material::TEOpen();
    std::unique_ptr<DRV_Material> reading(new (std::nothrow) DRV_Material());
    if (!reading) {
        area.status |= HN_LOADAREA::StatusNoObject;
        return;
    }
    HN_OpenHide(*reading, path.c_str(), refusal);
    DRV_Material* m = reading.release();
    if (view) {
        delete view->material;
        view->material = m;
    } else {
        delete m;
        return;
    }
    if (HN_HideUsable(*m)) {
        s.matWidth = xs;
        s.matLength = ys;
        return;
    }
    try {
        m->ErrorEvent();
    } catch (const DRV_Material::TEOpen&) {
        log_debug("Nesting->Chyba v matrosu(open)");
        m->CreateDefaultRect(float(xs - 2), float(ys - 2));
        log_debug("Nesting->Chyba v matrosu- vytvoren default ctverec");
        s.matWidth = xs;
        s.matLength = ys;
        return;
    } catch (...) {
    }
    // Read whole, but with nothing to nest on: refused in words as a damaged file is.
    refusal = HN_HideNoBoundary();
    throw DRV_Material::TEFormat();
}

bool NestRun::PrepareWindow(int a, HN_LOADAREA& area, int w, HN_NestSession& s, bool twoWindows)
{
    Advance();
    if (area.unitMode == 0)
        s.options->BaseUnit = MTH_Units::INCH;
    else if (area.unitMode == 1)
        s.options->BaseUnit = 2;

    if (!TakeInputPieces(area, w, s))
        return false;
    TakeMaterialSize(area, s);
    if (area.status != 0) {
        FreeNestWindow(s);
        FreeSessionObjects(s);
        b_.status = HN_NESTINPUT::StatusInputError;
        return true;
    }
    if (area.flags & HN_LOADAREA::NoInputPieces)
        s.flags |= HN_NestSession::FlagNoInputPieces;
    Advance();
    const int sizeFound = FindCurrentSize(area, s);
    if (!(area.flags & HN_LOADAREA::ShowWindow)) {
        area.status |= HN_LOADAREA::StatusNoWindow;
        delete s.units;
        s.units = nullptr;
        return true;
    }
    (void)a;
    return OpenFrame(area, s, twoWindows, sizeFound);
}

// The area's pieces taken into the layout (by the first window of the area) and the results
// of an earlier run placed; false when memory runs out.
bool NestRun::TakeInputPieces(HN_LOADAREA& area, int w, HN_NestSession& s)
{
    if (!(area.flags & HN_LOADAREA::NoInputPieces)) {
        s.withQuantities = area.quantityMode >= 1 ? 1 : 0;
        s.matScale = area.widthFactor;
        s.matOffset = area.lengthOffset;
        // A factor below 1 would make the table width 0 or negative, and the end of the run
        // divides by it.
        if (area.widthFactor < 1)
            area.status |= HN_LOADAREA::StatusMaterialSize;
        s.units = new (std::nothrow) MTH_Units(MTH_Units::MILS);
        if (!s.units) {
            area.status |= HN_LOADAREA::StatusNoObject;
            return false;
        }
        if (w == 0 && !MakeLayoutPieces(area, s))
            return false;
        if (area.previousResults && area.previousResults->entries && area.previousResults->count > 0)
            PlaceResultPieces(s, *area.previousResults);
        s.inputMark = 11035;
    } else {
        s.units = new (std::nothrow) MTH_Units(MTH_Units::MILS);
        if (!s.units) {
            area.status |= HN_LOADAREA::StatusNoObject;
            return false;
        }
        s.matScale = 1;
        s.matOffset = 1;
    }
    return true;
}

// One layout piece per input record, with the first record's size, width and style names.
bool NestRun::MakeLayoutPieces(HN_LOADAREA& area, HN_NestSession& s)
{
    HN_NestLayout& layout = *s.layout;
    const int32_t n = area.pieceCount > 0 ? area.pieceCount : 0;
    layout.pieces = SvHeapAllocArray<HN_NestKus*>(size_t(n) + 1);
    if (!layout.pieces) {
        area.status |= HN_LOADAREA::StatusNoObject;
        return false;
    }
    layout.pieceCount = 0;
    if (n > 0 && area.pieces && area.pieces[0]) {
        const HN_CLS_IOKUS& first = *area.pieces[0];
        CopyBounded(layout.firstSize, sizeof layout.firstSize, first.name2);
        CopyBounded(layout.firstWidth, sizeof layout.firstWidth, first.name3);
        CopyBounded(layout.firstStyle, sizeof layout.firstStyle, first.name4);
    }
    // One layout piece per record, in input order (the end of the run writes the
    // counts back by position); a missing record gives an empty piece.
    const bool pairMode = (area.flags & HN_LOADAREA::PairQuantities) != 0;
    const bool limits = area.quantityMode >= 1;
    const HN_CLS_IOKUS empty;
    for (int32_t i = 0; i < n; ++i) {
        const HN_CLS_IOKUS& record = area.pieces && area.pieces[i] ? *area.pieces[i] : empty;
        if (!layout.AddInputPiece(record, pairMode, limits)) {
            area.status |= HN_LOADAREA::StatusNoObject;
            return false;
        }
        Advance();
    }
    return true;
}

// The material's size: from the area's values for a table, from the material file in leather
// mode.
void NestRun::TakeMaterialSize(HN_LOADAREA& area, HN_NestSession& s)
{
    if (!area.resultValueRef)
        area.status |= HN_LOADAREA::StatusNoResultValue;

    if (!(area.flags & HN_LOADAREA::LeatherMode)) {
        const bool valid = area.widthRef && area.lengthRef && (*area.widthRef == -1 || *area.widthRef > 0) &&
                           (*area.lengthRef == -1 || *area.lengthRef > 0);
        if (!valid) {
            area.status |= HN_LOADAREA::StatusMaterialSize;
        } else {
            s.matWidth = *area.widthRef == -1 ? s.options->x_size : *area.widthRef;
            s.matLength = *area.lengthRef == -1 ? s.options->y_size : *area.lengthRef;
            s.matWidth *= s.matScale;
            s.matLength -= s.matOffset;
        }
    } else {
        Material(area, s);
    }
}

// The layout's current size and width from the area's names; the index of the size, or -1.
int NestRun::FindCurrentSize(HN_LOADAREA& area, HN_NestSession& s)
{
    int sizeFound = -1;
    if (area.currentSize[0]) {
        const std::string size = Bounded(area.currentSize, sizeof area.currentSize);
        const std::string width = Bounded(area.currentWidth, sizeof area.currentWidth);
        const int si = s.layout->sizeNames.Find(size.c_str());
        const int wi = s.layout->widthNames.Find(width.c_str());
        s.layout->currentSizeWidth = si >= 0 && wi >= 0 ? MakeNameCode(si, wi) : 0;
        sizeFound = si;
    }
    return sizeFound;
}

// The session's frame window made, placed beside its partner and given its colour and stored
// nest; false when the first window of the run cannot be made.
bool NestRun::OpenFrame(HN_LOADAREA& area, HN_NestSession& s, bool twoWindows, int sizeFound)
{
    const bool firstOfRun = windowsCreated_ == 0;
    ++windowsCreated_;
    g_NestSessions.SetActive(s.key);
    s.screenFlagA = (area.flags & HN_LOADAREA::ScreenModeA) ? 1 : 0;
    s.projector = (area.flags & HN_LOADAREA::Projector) ? 1 : 0;
    s.screenSplit = (area.flags & HN_LOADAREA::SplitScreen) ? 1 : 0;
    if (s.screenSplit) {
        s.options->ViewMenuInNest = 1;
        s.options->Save(nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    }
    log_debug("Nesting->Inicializace okna");
    const LPVOID param = firstOfRun ? nullptr : reinterpret_cast<LPVOID>(uintptr_t(s.key));
    const bool single = (!twoWindowRun_ && !twoWindows) || s.screenFlagA || s.projector;
    const HN_FramePlace place = HN_FramePlacement(firstOfRun, single, s.screenSplit, s.screenFlagA, s.projector, W_);
    // Made at its place: the palettes inside it take their places from its client area.
    HWND frame = CreateWindowExA(WS_EX_CLIENTEDGE, FrameClass, "Projector Nesting",
                                 WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place.x, 0, place.width, H_,
                                 b_.parentWindow, nullptr, HN_ModuleInstance(), param);
    s.windows->hwnd = frame;
    if (frame)
        frames_.push_back(frame);
    log_debug("Nesting->Inicializace okna s HWND %p", static_cast<void*>(frame));
    if (!frame) {
        area.status |= HN_LOADAREA::StatusNoWindow;
        b_.status = HN_NESTINPUT::StatusInputError;
        return !firstOfRun;
    }
    if (area.currentSize[0] && area.currentText[0]) {
        const std::string text = Bounded(area.currentText, sizeof area.currentText);
        const int32_t start = sizeFound >= 0 ? s.layout->FindKusByPrefix(sizeFound, text.c_str()) : -1;
        if (start >= 0) {
            s.layout->startPiece = start;
            PostMessageA(frame, WM_COMMAND, LM_START_PIECE, 0);
        }
    }
    SetWindowPos(frame, nullptr, place.x, 0, place.width, H_, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(frame, nullptr, TRUE);
    if (HN_NestView* v = s.View()) {
        v->windowOffsetX = 0;
        if (s.projector) {
            // The middle of the usable material width, on the area's first view.
            const HN_NestView* first = s.layout->views[0];
            const int32_t middle = (s.matWidth - s.options->area.right) / 2;
            const int32_t x = first ? int32_t(first->WorldToDevXi(middle)) : 0;
            v->windowOffsetX = firstOfRun ? -x : x;
        }
    }
    if (area.unitMode == 0)
        s.options->BaseUnit = MTH_Units::INCH;
    else if (area.unitMode == 1)
        s.options->BaseUnit = 2;
    // The class holds one brush of ours at a time: the one it replaces is deleted.
    HN_SetFrameBrush(frame, s.options->color[Color::Background]);
    // Each side's stored nest arrives once, in the window of its side.
    if (area.storedNest)
        HN_LoadNest(area.storedNest, false);
    return true;
}

bool NestRun::PrepareArea(int a, HN_LOADAREA& area)
{
    const int windows = WindowsOf(area);
    HN_NestSession* s1 = g_NestSessions.Add(a);
    HN_NestSession* s2 = windows == 2 ? g_NestSessions.Add(a) : nullptr;

    if (area.storedNest && area.previousResults) {
        area.status |= HN_LOADAREA::StatusInconsistent;
        if (s2)
            log_debug("Nesting->NEST_ERROR_INPUTDATA pLoadArrear=%p,pNestLayout=%p",
                      static_cast<void*>(area.storedNest), static_cast<void*>(area.previousResults));
        return false;
    }
    HN_NestLayout* layout = nullptr;
    try {
        layout = new HN_NestLayout(int32_t(s1->key), s2 ? int32_t(s2->key) : -1);
    } catch (...) {
        area.status |= HN_LOADAREA::StatusNoObject;
        return false;
    }
    HN_NestSession* sessions[2] = {s1, s2};
    for (int i = 0; i < windows; ++i) {
        HN_NestSession& s = *sessions[i];
        s.layout = layout;
        s.flags = 0;
        s.calib = new (std::nothrow) MirrCalib(HMODULE(HN_ModuleInstance()));
        if (!s.calib) {
            area.status |= HN_LOADAREA::StatusNoObject;
            log_debug("Nesting->Chyba calibrace");
            return false;
        }
        s.options = new (std::nothrow) Options;
        s.pieceMenu = new (std::nothrow) HN_HandState();
        if (!s.options || !s.pieceMenu) {
            area.status |= HN_LOADAREA::StatusNoObject;
            return false;
        }
        s.options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, i);
        s.cutting = new (std::nothrow) Cutclass;
        if (HN_NestView* v = s.View()) {
            v->saveNestFn = area.saveNestFn;
            v->loadNestFn = area.loadNestFn;
        }
    }

    // The vacuum tables: one per view, one for both views of a projector area.
    HN_NestView* views[2] = {layout->GetView(s1->key), s2 ? layout->GetView(s2->key) : nullptr};
    views[0]->vacuum = new (std::nothrow) VacuumTable;
    if (views[1])
        views[1]->vacuum = (area.flags & HN_LOADAREA::Projector) ? views[0]->vacuum : new (std::nothrow) VacuumTable;
    if (!views[0]->vacuum || (views[1] && !views[1]->vacuum)) {
        area.status |= HN_LOADAREA::StatusNoObject;
        return false;
    }

    area.status = 0;
    twoWindowRun_ = twoWindowRun_ || (a == 0 ? b_.windowCount == 2 || windows == 2 : lastWindowCount_ == 2);
    for (int w = 0; w < windows; ++w) {
        HN_NestSession& s = *sessions[w];
        last_ = &s;
        if (!PrepareWindow(a, area, w, s, windows == 2))
            return false;
    }
    lastWindowCount_ = windows;
    return true;
}

HWND NestRun::ActiveFrame()
{
    const HN_NestSession* active = g_NestSessions.GetActive();
    return active ? active->windows->hwnd : nullptr;
}

void NestRun::Loop()
{
    HN_RunStationLoop(accel_, ActiveFrame);
}

int32_t NestRun::Run()
{
    const HN_LOADAREA* first = b_.areas && b_.areaCount > 0 ? &b_.areas[0] : nullptr;
    MeasureScreen(first);
    OpenLog();
    int N = 0, asked = 0;
    if (!CheckInput(first, N, asked) || !OpenMaterialTable())
        return 0;
    StartSplashAndColours();

    b_.status = 0;
    accel_ = LoadAcceleratorsA(HN_ModuleInstance(), "GACCELN");
    Advance();
    if (b_.languageId == 0)
        b_.languageId = 0x409;
    g_Language.Load(b_.languageId, 0);
    YRDLLSetLanguage(b_.languageId);

    const bool projectorRun = first && (first->flags & HN_LOADAREA::Projector);
    if (N > 2 || N < 1 || (!projectorRun && asked > b_.windowCount))
        b_.status = HN_NESTINPUT::StatusInputError;
    if (b_.status != 0)
        return 0;

    g_NestSessions.Free();
    g_NestSessions.Alloc(N);
    Advance();
    log_debug("Pripravuji %d ploch, mam %d vstupu", b_.windowCount, b_.areaCount);

    for (int a = 0; a < b_.areaCount; ++a) {
        if (!PrepareArea(a, b_.areas[a])) {
            b_.status = HN_NESTINPUT::StatusInputError;
            return 0;
        }
    }

    splash_.Close(b_.parentWindow);
    if (b_.status != 0) {
        log_debug("Nesting -> Input error");
        return 0;
    }

    ShowAndLoop(first);
    return Finish();
}

// The screen the frames share: the whole desktop when the area spreads over more monitors.
void NestRun::MeasureScreen(const HN_LOADAREA* first)
{
    W_ = GetSystemMetrics(SM_CXSCREEN);
    H_ = GetSystemMetrics(SM_CYSCREEN);
    if (GetSystemMetrics(SM_CMONITORS) > 1 && first) {
        const uint32_t f = first->flags;
        if ((f & (HN_LOADAREA::Projector | HN_LOADAREA::SplitScreen)) ||
            ((f & HN_LOADAREA::ShowWindow) && !(f & HN_LOADAREA::ScreenModeA))) {
            W_ = std::max(W_, GetSystemMetrics(SM_CXVIRTUALSCREEN));
            H_ = std::max(H_, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        }
    }
}

// The block's parent, windows and areas checked, and the splash's steps counted; false (with
// the block's status set) on an input error.
bool NestRun::CheckInput(const HN_LOADAREA* first, int& N, int& asked)
{
    if (!b_.parentWindow) {
        b_.status |= HN_NESTINPUT::StatusNoParent;
        log_debug("Nesting->DGT_ERROR_PARENTWINDOW");
        return false;
    }
    g_OptionsMode = b_.optionsMode;
    N = b_.windowCount;
    if (first && (first->flags & HN_LOADAREA::Projector)) {
        if (b_.windowCount > 1 || b_.areaCount > 1) {
            b_.areas[0].status |= HN_LOADAREA::StatusInconsistent;
            b_.status = HN_NESTINPUT::StatusInputError;
            return false;
        }
        N = 2;
    }
    // The table holds windowCount sessions: a block that asks for more windows than it counts,
    // or gives no areas, is an input error before anything is made.
    if (b_.areaCount < 0 || (b_.areaCount > 0 && !b_.areas)) {
        b_.status = HN_NESTINPUT::StatusInputError;
        return false;
    }
    asked = 0;
    for (int a = 0; a < b_.areaCount; ++a)
        asked += WindowsOf(b_.areas[a]);
    total_ = 0;
    for (int a = 0; a < b_.areaCount; ++a)
        total_ += 2 + std::max(0, b_.areas[a].pieceCount) + ((b_.areas[a].flags & HN_LOADAREA::Projector) ? 2 : b_.areas[a].windows);
    return true;
}

// The cutting module's material table read; false (with the status and, for a module of
// another version, a message) when it cannot be.
bool NestRun::OpenMaterialTable()
{
    const int table = ReadMaterialTable();
    if (table != 0) {
        if (table == 1) {
            log_debug("Nesting->Chybna verze Deroda");
            b_.status |= HN_NESTINPUT::StatusCuttingInterface;
            HN_ReportCuttingModuleVersion(b_.parentWindow, "Sarvel Nesting");
        } else if (table == 2) {
            log_debug("Nesting->Inicializace Tabulky materialu, pamet");
            b_.status |= HN_NESTINPUT::StatusMaterialTable;
        } else {
            log_debug("Nesting->Inicializace Tabulky materialu, VCD");
            b_.status |= HN_NESTINPUT::StatusCuttingInterface;
        }
        return false;
    }
    return true;
}

// The splash shown with its range, and the host's colours taken.
void NestRun::StartSplashAndColours()
{
    const bool colours = b_.colours && b_.colourCount > 0;
    total_ += colours ? 3 : 2;
    splash_.Open(HN_ModuleInstance(), b_.parentWindow, 133, 1, total_);
    if (colours) {
        g_HostColours = SvHeapAllocArray<uint32_t>(size_t(b_.colourCount) + 2);
        if (g_HostColours) {
            memcpy(g_HostColours, b_.colours, size_t(b_.colourCount) * sizeof(uint32_t));
            g_HostColourCount = b_.colourCount;
        }
        Advance();
        log_debug("Nesting->ALLOC COLORS %p and Num COLORS %d", static_cast<void*>(g_HostColours), b_.colourCount);
    } else {
        g_HostColours = nullptr;
        g_HostColourCount = 0;
        log_debug("Nesting->Num COLORS %d", 0);
    }
}

// The frames shown and the message loop run until the last frame closes; the interrupted nests
// of the tables in this run deleted once it ends.
void NestRun::ShowAndLoop(const HN_LOADAREA* first)
{
    EnableWindow(b_.parentWindow, FALSE);
    HN_NestSession* s = last_;
    if (!s || !s->windows->hwnd)
        for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i)
            if (g_NestSessions.At(i)->windows->hwnd)
                s = g_NestSessions.At(i);
    // Without a frame window nothing would end the loop.
    if (s && s->windows->hwnd) {
        HN_NestSession* partner = s->partnerKey ? FindNestSession(s->partnerKey) : nullptr;
        // The tables of a pair that share the screen (one screen, the projector) show one frame
        // at a time, and the second hands over to the first at once: the first comes up alone,
        // and the second's frame is never shown over the first's Tools window.
        const bool handOver = partner && partner->windows->hwnd && s->partnerKey < s->key &&
                              (s->screenFlagA || s->projector);
        const HN_LOADAREA& lastArea = b_.areas[b_.areaCount - 1];
        if (handOver) {
            SwitchActive(s->partnerKey);
        } else {
            SetFocus(s->windows->hwnd);
            SetActiveWindow(s->windows->hwnd);
            ShowWindow(s->windows->hwnd, SW_SHOW);
            HN_ShowTools(*s);
            if (s->pieceMenu && s->pieceMenu->menuWindow) {
                if ((lastArea.flags & HN_LOADAREA::NoInputPieces) && !partner) {
                    DestroyWindow(s->pieceMenu->menuWindow);
                    s->pieceMenu->menuWindow = nullptr;
                } else {
                    ShowWindow(s->pieceMenu->menuWindow, SW_SHOW);
                }
            }
            if (first && !(first->flags & HN_LOADAREA::ScreenModeA) && !s->projector && partner && partner->windows->hwnd) {
                ShowWindow(partner->windows->hwnd, SW_SHOW);
                UpdateWindow(partner->windows->hwnd);
            }
            HN_KeepToolsInSight(*s);
            PostMessageA(s->windows->hwnd, HN_WM_SESSION, MAKEWPARAM(CHA_ACTIVATE, 0), 0);
        }
        if (g_CrashFlag)
            PostMessageA(s->windows->hwnd, WM_COMMAND, LM_LOADCRASHNEST, 0);
        else if (CrashFileExistsAny())
            DeleteCrashFiles();
        // The tables with a window in this run: only their interrupted nests are taken up.
        bool tableInRun[2] = {false, false};
        for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i) {
            const HN_NestSession& t = *g_NestSessions.At(i);
            const int side = HN_CrashSide(t);
            if (t.windows->hwnd && (side == 0 || side == 1))
                tableInRun[side] = true;
        }
        // The nest the order manager offered is the one this run takes up.
        const int resumed = g_CrashFlag ? HN_OfferedCrashSide() : -1;
        log_debug("Nesting->Start nesting, end of init");
        // A frame closed from outside (its close message) ends the loop alone: the other frame
        // of a pair still stands, with its piece menu's clock, and goes in Release.
        Loop();
        // A recovered nest is kept until the run that brought it back ends; the other table's
        // nest stays to be offered by its own name, in a run that has its window.
        if (resumed >= 0 && tableInRun[resumed])
            DeleteCrashFile(resumed);
    }
}

// The run ended: the parent enabled again and every session's values handed back to the host.
int32_t NestRun::Finish()
{
    log_debug("Nesting->Koncim provoz");
    log_debug("Nesting->Likviduji Tabulky materialu");
    HN_MaterialTable::Free();
    EnableWindow(b_.parentWindow, TRUE);
    SetFocus(b_.parentWindow);
    // Every session gives the host its own scale back, not only the one active last.
    for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i) {
        HN_NestSession& t = *g_NestSessions.At(i);
        if (t.matScale > 0)
            t.matWidth /= t.matScale;
        t.matLength += t.matOffset;
    }
    SvHeapFree(g_HostColours);
    g_HostColours = nullptr;
    g_HostColourCount = 0;
    log_debug("Nesting->Jiz jen EndNest");
    const int32_t result = EndNest(&b_);
    CloseLog();
    return result;
}

}  // namespace

int32_t HN_HandNest(HN_NESTINPUT* block)
{
    if (!block)
        return 0;
    NestRun run(*block);
    try {
        return run.Run();
    } catch (const TEState::TERange&) {
        log_debug("Nesting->table of nesting sessions full");
    } catch (const TEState::TENextAccess&) {
        log_debug("Nesting->table of nesting sessions allocated twice");
    } catch (const TEState::TEMemory&) {
        log_debug("Nesting->memory");
    } catch (...) {
        log_debug("Nesting->unexpected failure");
    }
    block->status = HN_NESTINPUT::StatusInputError;
    return 0;
}

void HN_Properties(HWND parent, uint16_t languageId, uint32_t optionsMode)
{
    g_Language.Load(languageId, 0);
    // The table is freed by every run at its start; an earlier Properties call left its record.
    g_NestSessions.Free();
    g_NestSessions.Alloc(1);
    HN_NestSession& s = *g_NestSessions.Add(0);
    s.key = PropertiesKey;
    g_NestSessions.SetActive(PropertiesKey);
    auto release = sv::MakeScopeExit([&s] {
        delete s.units;
        delete s.options;
        delete s.calib;
        s.units = nullptr;
        s.options = nullptr;
        s.calib = nullptr;
    });
    s.options = new Options;
    s.options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    s.units = new MTH_Units(MTH_Units::MILS);
    s.calib = new MirrCalib(HMODULE(HN_ModuleInstance()));
    g_OptionsMode = optionsMode;
    if (ShowNestOptions(parent, -1) == -1) {
        const std::string text = HN_String(1008, "Failure creating property sheet!");
        const std::string caption = HN_String(1001, "Manual Nesting");
        YrnMessageBox(parent, text.c_str(), caption.c_str(), 0, HN_ModuleInstance(), parent,
                      YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y);
    }
}

void HN_SetFrameBrush(HWND frame, COLORREF colour)
{
    if (HBRUSH brush = CreateSolidBrush(colour)) {
        const HBRUSH old =
            reinterpret_cast<HBRUSH>(SetClassLongPtrA(frame, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(brush)));
        if (old && old == g_frameBrush)
            DeleteObject(old);
        g_frameBrush = brush;
    }
}

void HN_FreeFrameBrush()
{
    if (g_frameBrush)
        DeleteObject(g_frameBrush);
    g_frameBrush = nullptr;
}
