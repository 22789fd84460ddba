// The vacuum window: a full-size window over the nesting window, shown on the table by the
// projector, with the zones of the vacuum table; the operator toggles zones, rows, columns or
// all of them and switches the pump. "VacuumMenu" is its floating tool window with the vacuum
// toolbar. SetVacuum (VacuumTable) creates it and runs its loop.
#pragma once
#include "nesting/station/cut/VacuumTable.h"
#include "common/WinProc.h"
#include <windows.h>

class HN_NestView;
class MirrCalib;

// Commands of the menu "MANUALVACUUM" and the vacuum toolbar.
enum : int {
    ID_VC_EXIT = 1003,
    ID_VC_REDRAV = 1004,
    ID_VC_CLRROW = 1006,
    ID_VC_CLRCOL = 1007,
    ID_VC_CLRALL = 1008,
    ID_VC_SETROW = 1009,
    ID_VC_SETCOL = 1010,
    ID_VC_SETALL = 1011,
    ID_VC_CANCEL = 1012,
    ID_VC_PUMPON = 1013,
    ID_VC_PUMPOFF = 1014,
};

// The grid and the toolbar of the window. The grid's stand-in draws the zone borders dotted,
// with the origin shift, through the calibration; without a toolbar maker the tool window
// carries none.
struct HN_VacuumHooks {
    void (*drawGrid)(HN_NestView* view, const MirrCalib* calib, HDC dc, int divisor, float W, float D, float dx,
                     float dy, COLORREF colour);
    HWND (*createToolbar)(HWND parent, int id);
    LRESULT (*tooltip)(int id, NMHDR* request);
};
// Replaces the hooks (null members: the stand-ins); returns the previous ones.
HN_VacuumHooks HN_SetVacuumHooks(const HN_VacuumHooks& hooks);

// What the vacuum window needs of the station it is shown for: the table, a click's device
// point as a table point, the picture, and what happens around the zones. The nesting
// window's view is the one used when the creation record names none.
class VacuumView {
public:
    virtual ~VacuumView() = default;
    virtual VacuumTable* Table() = 0;
    // Device point to table point (the view's conversion, then the calibration); false: no view.
    virtual bool DevToTable(int x, int y, float& tx, float& ty) = 0;
    // Everything the window shows: the view, the zones that are on and the zone grid.
    virtual void Paint(HWND window, HDC dc, const VacuumWindowParams& params) = 0;
    // The window and its tool window (null when it could not be made) were made.
    virtual void Created(HWND window, HWND tool) { (void)window, (void)tool; }
    // Exit: the window is about to be destroyed.
    virtual void Exiting(HWND window) { (void)window; }
    // The commands On (ID_VC_PUMPON) and Off (ID_VC_PUMPOFF); pumpFlag is the window's flag.
    virtual void Pump(HWND window, int id, int& pumpFlag) = 0;
};

// Makes the vacuum window over `cover` (screen rectangle) with the record and runs its loop
// with the record's parent disabled, until the window is gone.
void RunVacuumWindow(VacuumWindowParams& params, const RECT& cover);

class VacuumWindow : public sv::WindowObject {
public:
    explicit VacuumWindow(VacuumWindowParams& params);
    ~VacuumWindow() override;
    // The creation record of a vacuum window; null for any other window.
    static const VacuumWindowParams* ParamsOf(HWND window);
    // The pending row or column selection (0 none) and the pump flag of the window.
    static int SelectionMode();
    static int PumpFlag();
    static void SetPumpFlag(int on);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    int VC_Create();
    void VC_Paint();
    void VC_KeyUp(WPARAM key, LPARAM lParam);
    void VC_Hlavni(int id);
    void VC_MouseMove();
    void VC_LBUP(int x, int y);
    void VC_RBUP();
    VacuumTable* Table() const;

    VacuumWindowParams& p_;
    VacuumView* view_;
    VacuumView* ownView_ = nullptr;  // the nesting window's, when the record names none
};

class VacuumMenuWindow : public sv::WindowObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage() override { delete this; }

private:
    void VM_Create();
    void VM_Size(WPARAM wParam, LPARAM lParam);
    void VM_GetMinMaxInfo(MINMAXINFO* info);
    HWND toolbar_ = nullptr;
};
