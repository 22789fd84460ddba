// Settings of the digitizing station, kept in the registry under HKCU\Software\Ombrel:
//   Sarvel\Digit\Settings               the Options values and the System switches
//   Sarvel\Digit\Settings\Right|Left    the tool and info window placements of a table side
//   Sarvel\Digit\Color1 ... Color4      the four colour templates
//   Sarvel\Digit\Window Positions       the main-window placement
//   Sarvel\Calibrate\Right|Left         the calibration options of a table side
//   Sarvel\Digit\Options save           the record that makes a save whole or nothing: the
//                                       values before the last save ("Undo") and the number
//                                       of the last save that ended ("Saved")
// Side 0 is the left (single) table, any other side the right one.
//
// The nesting station has classes of the same names with other contents, compiled into this
// library as well; these live in namespace dgt. The calibration options are the nesting
// station's own class (same key, names and defaults), so both stations keep each other's values.
//
// Lengths are thousandths of an inch. Every default lives in one table per class, which the
// constructors and the Default buttons of the option pages (GetDefault) share.
#pragma once
#include "common/OPT_RegOptions.h"
#include "common/OPT_WindowPos.h"
#include "common/Points.h"
#include "common/SvExport.h"
#include "nesting/station/model/HN_OptionSets.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include <windows.h>
#include <cstdint>

namespace dgt {

// The calibration options of one table side ("Sarvel\Calibrate", section "Right" or "Left").
using ::Ilcalib;

// A set of fifteen drawing colours, each stored as a colour string.
class SVDIGIT_API Color : public HN_ColorSet<Color, 15> {
public:
    enum Index {
        Background,            // "background of digitizing window"
        Arrow,
        BoundaryLine,
        InternalLine,
        BadArea,               // bad area of the material
        ThinArea,              // thin area of the material
        Grid,
        CursorAxis,
        DigitAxis,
        WorkArea,
        Squares,
        MenuBackground,
        CalibratePoint,
        CalibrateSelPoint,
        CalibrateCenterPoint,
    };

    Color() : HN_ColorSet(true) {}  // section "Color", every colour its default
    ~Color() override = default;
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;  // the colours, not the keys

    // Section "Color1" ... "Color4" (or any other) and every colour to its default.
    void SetDefaults(const char* section) { ToDefaults(section); }
    // The default of the colour `member` (one of this object's) into target; 0 for another.
    int GetDefault(COLORREF& target, const COLORREF& member) const { return DefaultOf(target, member); }
    // The registry names and defaults, in the page's order; "Sarvel\Digit".
    static const HN_ColorRow* Rows();
    static const char* Application();
};

// Window and menu switches, shared by both table sides; the tool and info window placements
// are kept per side.
class SVDIGIT_API System : public OPT_RegOptions, public HN_SharedSwitches {
public:
    System();
    ~System() override = default;
    System(const System&) = default;
    System& operator=(const System&) = default;

    // Window handles may be 0: only given windows are placed (or their placement saved).
    void Load(HWND tool, HWND info, int side);
    void Save(HWND tool, HWND info, int side);
    int GetDefault(int32_t& target, const int32_t& member) const;

    // Besides the values both stations keep alike (HN_SharedSwitches):
    OPT_WindowPos ToolWin;             // "ToolWin" in Settings\Right|Left
    OPT_WindowPos ViewWin;             // "ViewWin" in Settings\Right|Left
};

// The settings of one station session.
class SVDIGIT_API Options : public OPT_RegOptions, public HN_SharedSettings {
public:
    static const int TemplateCount = 4;

    // Every value at its default; the templates and the current colours at the colour defaults.
    Options();
    ~Options() override = default;
    Options(const Options&) = default;
    Options& operator=(const Options&) = default;

    // Reads everything (the values in memory serving as defaults), copies the template chosen
    // by "Actual color" into the current colours (nothing for a value outside 0 to 3) and
    // loads the switches and the calibration options of the side. A main window given gets
    // its placement restored from "Main". A save that was stopped before its end is undone
    // first (the values are those of the last save that ended), and no save runs meanwhile.
    void Load(HWND main, HWND tool, HWND info, int side);
    // Writes everything but the current colours; with "auto save win param" on, a main window
    // given has its placement saved as "MainWin". Whole or not at all: stopped at any moment,
    // the next load (or save) finds the values of the save before.
    void Save(HWND main, HWND tool, HWND info, int side);

    // The default of `member` (one of this object's values) into target; 0 for another.
    int GetDefault(int32_t& target, const int32_t& member) const;
    int GetDefault(uint8_t& target, const uint8_t& member) const;
    int GetDefault(float& target, const float& member) const;
    int GetDefault(LRECT& target, const LRECT& member) const;

    // Besides the values both stations keep alike (HN_SharedSettings):
    int32_t view_Digit_internal;       // internal lines of nested pieces
    int32_t view_cursor_Thread;        // 1 thread cursor, 0 cross cursor
    int32_t view_Digit_axis;           // axis of nested pieces
    Color color;                       // current colours: a copy of the template in use
    Color colorTemplate[TemplateCount];
    OPT_WindowPos windowPos;           // "Window Positions": restored from "Main", saved as "MainWin"
    System system;
    Ilcalib ilcalib;
    int32_t piece_view_left;           // piece menu position
    int32_t piece_view_top;
    uint8_t ViewMenuInNest;            // the piece menu lies inside the digitizing area
    uint8_t view_PointsOnLine;         // draw the points of digitized lines
    uint8_t view_DrawDynamicLine;      // the line from the last point to the cursor
};

// Gives a session's calibration object the file of the calibration options (the default file
// beside the module when none is named), loads the set they name and selects the layer
// (0 left, 1 right). The result of the load: 1 loaded, 0 failed (reported by the load).
SVDIGIT_API int LoadCalibration(MirrCalib& calib, const Ilcalib& calibration, int32_t layer);

}  // namespace dgt
