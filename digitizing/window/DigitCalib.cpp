/*
 * Plots the digitizing station's calibration marks and runs the child window used while its grid,
 * origin and scaling are adjusted. OpenCalibWindow copies origin and scaling from the options into
 * the session, ResetCalibGrid changes the working values in memory, and SaveCalibOrigin writes
 * them back. ILCCalibrate reads the device's scale and origin over a short connection of its own,
 * has CalibMarks turn them into marks, and gives those to the session's cutting job. The window
 * holds no calibration state itself: its toolbar commands are posted on to the main window.
 */
#include "digitizing/window/DigitCalib.h"
#include "digitizing/window/DGT_BoundWindow.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "nesting/station/cut/CalibRun.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/CalibRunWin.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/window/MirrCalDlg.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <cstdio>
#include <memory>
#include <string>

namespace dgt {

namespace {

// Micrometres per thousandth of an inch, as the plot has always used it.
const float MicronsPerMil = 25.40031f;
// A cross of 10 mm arms (20 mm at the centre node).
const float CrossSize = 787.40156f;

// The index under which Ilcalib::Save keeps a side's options; both saves below must use it, or one
// side would overwrite the other's.
int SideOf(const DGT_Session& s)
{
    return s.IsLeftSide() ? 0 : 1;
}

void Box(HWND owner, const std::string& text, const std::string& caption, UINT style)
{
    YrnMessageBox(owner, text.c_str(), caption.c_str(), style, HN_ModuleInstance(), owner,
                  owner ? YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y : YRNMB_CENTER_DESKTOP);
}

const char* const MirrorProblem = "Problem in running Mirror Calibratons";

// Where the Calibrations window goes in the main window's client area: at (10, 10), over a
// piece-menu strip that is a child window; below a piece menu of its own that lies
// over the main window (no child is drawn over another top-level window).
POINT CalibWindowPlace(const DGT_Session& s)
{
    // The default place stands unless the menu is a visible top-level window.
    POINT at{10, 10};
    const HWND menu = PieceMenu(s);
    if (!menu || !IsWindowVisible(menu) || (GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD))
        return at;
    RECT m{}, client{};
    GetWindowRect(menu, &m);
    GetClientRect(s.mainWindow, &client);
    // Screen to client coordinates; the count of 2 converts both corners of the rectangle.
    MapWindowPoints(nullptr, s.mainWindow, reinterpret_cast<POINT*>(&m), 2);
    // One pixel wide and a caption high: only the left end of the title bar is tested against the
    // menu. With a client bottom of 600, a menu ending at 200 moves the window to y = 210; one
    // ending at 595 leaves it at 10, since 605 would be outside.
    RECT place{at.x, at.y, at.x + 1, at.y + GetSystemMetrics(SM_CYCAPTION)}, both{};
    if (IntersectRect(&both, &place, &m) && m.bottom + 10 < client.bottom)
        at.y = m.bottom + 10;
    return at;
}

}  // namespace

// Without a calibration set or options the result is empty, not an error. The device values come
// in as plain numbers, so no connection is needed here.
std::vector<tagAPOINT> CalibMarks(const DGT_Session& s, const CalibDevice& device)
{
    if (!s.mirror || !s.options)
        return {};
    const Ilcalib& cal = s.options->ilcalib;
    CalibPlotSettings settings{};
    settings.originScale = (s.calibFlags & DGT_Session::CALIB_SCALE_MODE) != 0;
    settings.plotGrid = cal.Cross != 0;
    settings.sizePoints = CrossSize;
    settings.tool = cal.Tool;
    settings.k = device.k;
    settings.originX = device.originX;
    settings.originY = device.originY;
    settings.measured = true;
    return HN_CalibPlot(*s.mirror, settings);
}

int ILCCalibrate(HWND window, DGT_Session* s)
{
    if (!s || !s->options)
        return 0;
    const Ilcalib& cal = s->options->ilcalib;
    const HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Puts the previous cursor back on every return path, the early refusals included.
    struct Restore {
        HCURSOR c;
        ~Restore() { SetCursor(c); }
    } restore{previous};
    // Declared outside the block below because they are used after the connection made there has
    // gone.
    std::vector<tagAPOINT> marks;
    std::string name;
    {
        int failure = 0;
        // When no device comes back, the code left in failure is the function's result.
        std::unique_ptr<HN_CutDevice> o = HN_ConnectCalibDevice(window, cal.VCDcut, failure);
        if (!o)
            return failure;
        CalibDevice device;
        // A device scale of 2 gives k = 50.80062.
        device.k = o->GetScale() * MicronsPerMil;
        device.originX = o->GetMoveOriginX(MTH_Units::MILS);
        device.originY = o->GetMoveOriginY(MTH_Units::MILS);
        marks = CalibMarks(*s, device);
        // The driver is closed, and the object destroyed at the end of this block, before the
        // cutting job is started on the same VCD.
        o->CloseDriver();
        HN_VCDInfo info;
        // If the lookup fails the name stays empty and the plot still goes on.
        if (o->GetInfoVCD(cal.VCDcut, MTH_Units::MILS, info))
            name = info.name;
    }
    if (!s->cutting) {
        Box(window, "Wrong action !\r\nObject of the cutting has not been initialized",
            LangText(2709, "Sarvel Digitizing"), MB_ICONHAND);
        return 0;
    }
    if (!s->cutting->IsClosed()) {
        Box(window, LangText(1121, "Sorry, device is already open."), "Device Error ...", MB_ICONSTOP);
        return 0;
    }
    log_debug("DigitCalib->ILCCalibrate, %d marks on VCD %d", int(marks.size()), int(cal.VCDcut));
    s->cutting->Calibrate(nullptr, window, cal.VCDcut, name.c_str(), cal.VCDcut, "", marks.data(),
                          int32_t(marks.size()), cal.Tool, Cutclass::Form::Digitizing);
    return 1;
}

void OpenCalibWindow(DGT_Session* s)
{
    if (!s || !s->mainWindow || !s->mirror || !s->options)
        return;
    const HWND main = s->mainWindow;
    const POINT at = CalibWindowPlace(*s);
    // Created only two borders wide; CalibWndProc handles its sizing messages. The session goes in
    // as the creation parameter, which DCalibProc binds to the window's object.
    const HWND window =
        CreateWindowExA(0, "DCalib", "Calibrations",
                        WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, at.x, at.y,
                        2 * GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER),
                        main, reinterpret_cast<HMENU>(intptr_t(CALIB_WINDOW_ID)), HN_ModuleInstance(), s);
    // A new child goes below its older siblings: the piece-menu strip inside the window would
    // cover it (and, disabled, hand it the clicks it hides).
    if (window)
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    MirrCalib& c = *s->mirror;
    Ilcalib& cal = s->options->ilcalib;
    // The set manager is needed only when the grid cannot be allocated from what the session
    // already has; outside a calibration session that is just reported.
    if (!c.AllocGrid(1)) {
        if (s->calibFlags & DGT_Session::CALIB_SESSION) {
            c.SetFileName(cal.CalibFile[0] ? cal.CalibFile : nullptr);
            const tagFPOINT size(float(s->tableWidth), float(s->tableLength));
            // Below 1 covers both "nothing changed" (0) and "the dialog could not run" (-1). The
            // grid is tried again in either case.
            if (ManageCalibration(main, c, *s->options, size) < 1) {
                Box(main, MirrorProblem, "Rozedizedar Odevezi Vaveze Calibration", MB_ICONEXCLAMATION);
                PostMessageA(main, WM_COMMAND, 489, 0);
            }
            if (!c.AllocGrid(1)) {
                Box(main, MirrorProblem, "Mirror Management", MB_ICONEXCLAMATION);
                PostMessageA(main, WM_COMMAND, 464, 0);
            }
            // A name longer than the field is cut, and stays terminated.
            snprintf(cal.CalibScheme, sizeof cal.CalibScheme, "%s", c.GetName());
            cal.Save(SideOf(*s));
        } else {
            Box(main, MirrorProblem, "Rozedizedar Odevezi Vaveze Calibration", MB_ICONEXCLAMATION);
            PostMessageA(main, WM_COMMAND, 464, 0);
        }
    }
    // -1 means no grid cell is selected. The origin and scaling that follow are working copies:
    // the options keep the old values until SaveCalibOrigin.
    s->calibColumn = s->calibRow = -1;
    s->calibNodeColumn = s->calibNodeRow = 0;
    s->calibOffsetX = cal.OriginX;
    s->calibOffsetY = cal.OriginY;
    s->calibScaleX = cal.ScalingX;
    s->calibScaleY = cal.ScalingY;
    // Opens in grid mode and unmodified, since the mask (0xEE) includes the origin-and-scale and
    // modified bits. Flags of 0x29 become 0x01.
    s->calibFlags &= uint16_t(~CALIB_MODES);
}

void ResetCalibGrid(DGT_Session* s)
{
    if (!s)
        return;
    // In this mode only the session's offsets and factors are reset, to values that change
    // nothing; the grid's measured nodes are left alone.
    if (s->calibFlags & DGT_Session::CALIB_SCALE_MODE) {
        s->calibOffsetX = s->calibOffsetY = 0.0f;
        s->calibScaleX = s->calibScaleY = 1.0f;
        return;
    }
    MirrCalib* c = s->mirror;
    if (!c || !c->IsGridAllocated())
        return;
    for (int32_t r = 0; r < c->GetRows(); ++r)
        for (int32_t col = 0; col < c->GetColumns(); ++col)
            c->SetMeasured(r, col, c->GetNominal(r, col));
}

void SaveCalibOrigin(DGT_Session* s)
{
    if (!s || !s->options)
        return;
    // A refused grid save does not stop the function: origin and scaling are still written below.
    if (s->mirror && s->mirror->SaveCurrentSet() != 1) {
        // A refused or failed save is told, and the grid stays marked as not saved.
        const int32_t code = s->mirror->GetLastResult();
        // The result code selects the message, so code 3 loads string 19233. CAL_EMPTY, or a
        // string that is missing, falls back to the general text.
        const LangString text = code != CAL_EMPTY ? LangString(uint16_t(19230 + code)) : LangString();
        Box(s->mainWindow, text ? std::string(text) : std::string(MirrorProblem), "Mirror Management",
            MB_ICONEXCLAMATION);
        s->calibFlags |= CALIB_MODIFIED;
    }
    Ilcalib& cal = s->options->ilcalib;
    cal.OriginX = s->calibOffsetX;
    cal.OriginY = s->calibOffsetY;
    cal.ScalingX = s->calibScaleX;
    cal.ScalingY = s->calibScaleY;
    cal.Save(SideOf(*s));
}

BOOL DCalib_OnCreate(HWND window, LPCREATESTRUCTA create)
{
    // FALSE becomes -1 for WM_CREATE, which makes CreateWindowExA destroy the window and return
    // null.
    if (!create || !create->lpCreateParams)
        return FALSE;
    CompanionSystemMenu(window);
    CreateAppToolbarILCCal(window, CALIB_TOOLBAR_ID);
    return TRUE;
}

namespace {

// The window's object: its session, the creation parameter.
class CalibWindow final : public sv::WindowObject {
public:
    explicit CalibWindow(void* param) : s_(static_cast<DGT_Session*>(param)) {}
    const DGT_Session* Session() const { return s_; }

protected:
    // The object frees itself with its window, so no pointer to it may be kept beyond that.
    void OnFinalMessage() override { delete this; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            return DCalib_OnCreate(m_hWnd, reinterpret_cast<LPCREATESTRUCTA>(lParam)) ? 0 : -1;
        // The window keeps the nesting station's calibration window's size: one row of its toolbar.
        case WM_SIZE:
        case WM_GETMINMAXINFO:
            return CalibWndProc(m_hWnd, msg, wParam, lParam);
        case WM_COMMAND:
            DCalib_OnCommand(m_hWnd, LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return DCalib_OnNotify(m_hWnd, int(wParam), reinterpret_cast<LPNMHDR>(lParam));
        default:
            return Default(msg, wParam, lParam);
        }
    }

private:
    // Borrowed, not owned: the session must outlive the window.
    DGT_Session* s_;
};

}  // namespace

void DCalib_OnCommand(HWND window, int id, HWND control, UINT)
{
    // Looked up afresh for each command; a handle bound to no CalibWindow gives null, and the
    // parent window then takes the command.
    const auto* w = dynamic_cast<const CalibWindow*>(sv::WindowObject::FromHandle(window));
    const DGT_Session* s = w ? w->Session() : nullptr;
    const HWND main = s && s->mainWindow ? s->mainWindow : GetParent(window);
    // Posted, so the command runs after this handler has returned, even if it destroys this
    // window. The notification code is dropped: the high word arrives as 0.
    if (main)
        PostMessageA(main, WM_COMMAND, WPARAM(id), reinterpret_cast<LPARAM>(control));
}

LRESULT DCalib_OnNotify(HWND window, int, LPNMHDR header)
{
    // The notification structure begins with its NMHDR, which makes the cast valid for this code
    // only.
    if (header && header->code == TTN_NEEDTEXTA)
        return StationCompanions().toolTipText(window, reinterpret_cast<NMTTDISPINFOA*>(header));
    return 0;
}

LRESULT CALLBACK DCalibProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The object has to be bound at WM_NCCREATE so that WM_CREATE already reaches its OnMessage.
    return msg == WM_NCCREATE ? CreateBoundObject<CalibWindow>(window, msg, wParam, lParam)
                              : sv::WindowObject::Proc(window, msg, wParam, lParam);
}

INT_PTR ManageCalibration(HWND owner, MirrCalib& calib, const Options& options, tagFPOINT tableSize)
{
    // The block points at the caller's set and at this function's own copy of the table size, so
    // its pointers hold only until MirrCalManage returns.
    MirrCalDlgParams block{&calib, options.BaseUnit, 2, &tableSize, nullptr};
    return MirrCalManage(owner, &block);
}

}  // namespace dgt
