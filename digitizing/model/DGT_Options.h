// Settings of the digitizing station, kept in the registry under HKCU\Software\Ombrel:
//   Sarvel\Digit\Settings               the Options values and the System switches
//   Sarvel\Digit\Settings\Right|Left    the tool and info window placements of a table side
//   Sarvel\Digit\Color1 ... Color4      the four colour templates
//   Sarvel\Digit\Window Positions       the main-window placement
//   Sarvel\Calibrate\Right|Left         the calibration options of a table side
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
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include <windows.h>
#include <cstdint>

namespace dgt {

// The calibration options of one table side ("Sarvel\Calibrate", section "Right" or "Left").
using ::Ilcalib;

// A set of fifteen drawing colours, each stored as a colour string.
class SVDIGIT_API Color : public OPT_RegOptions {
public:
    static const int Count = 15;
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

    Color();  // section "Color", every colour its default
    ~Color() override = default;
    Color(const Color& other);
    // Copies the colours, not the keys.
    Color& operator=(const Color& other);

    // Section "Color1" ... "Color4" (or any other) and every colour to its default.
    void SetDefaults(const char* section);
    // Reads the colours, the values in memory serving as defaults.
    void Load();
    void Save() const;
    // The default of the colour `member` (one of this object's) into target; 0 for another.
    int GetDefault(COLORREF& target, const COLORREF& member) const;
    static const char* RegistryName(int index);  // null outside 0 to 14

    COLORREF& operator[](int index) { return colors[index]; }
    COLORREF operator[](int index) const { return colors[index]; }

    COLORREF colors[Count];
};

// Window and menu switches, shared by both table sides; the tool and info window placements
// are kept per side.
class SVDIGIT_API System : public OPT_RegOptions {
public:
    System();
    ~System() override = default;
    System(const System&) = default;
    System& operator=(const System&) = default;

    // Window handles may be 0: only given windows are placed (or their placement saved).
    void Load(HWND tool, HWND info, int side);
    void Save(HWND tool, HWND info, int side);
    int GetDefault(int32_t& target, const int32_t& member) const;

    int32_t NThide;                    // hide the tool window
    int32_t NIhide;                    // hide the info window
    int32_t Internal;                  // show internal lines
    int32_t ShowMagnify;               // magnified view while digitizing
    int32_t RealPSM;                   // real size in the piece menu
    int32_t ToolExtent;                // the tool window shows the full toolbar
    int32_t NewMenuColor;              // colours given by the order
    int32_t ChooseVCD;                 // ask for the cutting device at each cut
    int32_t RightVCD;                  // 1-based device position of the right table, 0 none
    int32_t LeftVCD;                   // the same for the left (single) table
    OPT_WindowPos ToolWin;             // "ToolWin" in Settings\Right|Left
    OPT_WindowPos ViewWin;             // "ViewWin" in Settings\Right|Left
};

// The settings of one station session.
class SVDIGIT_API Options : public OPT_RegOptions {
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
    // its placement restored from "Main".
    void Load(HWND main, HWND tool, HWND info, int side);
    // Writes everything but the current colours; with "auto save win param" on, a main window
    // given has its placement saved as "MainWin".
    void Save(HWND main, HWND tool, HWND info, int side);

    // The default of `member` (one of this object's values) into target; 0 for another.
    int GetDefault(int32_t& target, const int32_t& member) const;
    int GetDefault(uint8_t& target, const uint8_t& member) const;
    int GetDefault(float& target, const float& member) const;
    int GetDefault(LRECT& target, const LRECT& member) const;

    LRECT area;                        // table margins: "Area left", "Area top", ...
    int32_t cursor;                    // 0 single cross, 1 double cross
    int32_t width_cursor_line;
    int32_t view_piece;                // 0 boundary only, 1 solid fill, 2 pattern fill
    int32_t view_work_area;            // draw the nest-area boundary
    int32_t view_Digit_internal;       // internal lines of nested pieces
    int32_t view_cursor_Thread;        // 1 thread cursor, 0 cross cursor
    int32_t reduce_points;             // thin out points closer than the point spacing
    int32_t view_Digit_axis;           // axis of nested pieces
    int32_t print_piece_type;
    int32_t auto_save_win_param;       // save the main-window placement with the options
    int32_t x_size;                    // table extent along X
    int32_t y_size;                    // table extent along Y
    float min_dist_cursor_points;      // point spacing
    float square_size;
    Color color;                       // current colours: a copy of the template in use
    Color colorTemplate[TemplateCount];
    int32_t ActualColor;               // template in use, 0 to 3
    OPT_WindowPos windowPos;           // "Window Positions": restored from "Main", saved as "MainWin"
    System system;
    Ilcalib ilcalib;
    int32_t WasteMethod;               // initial waste method of a session's work record
    int32_t piece_view_left;           // piece menu position
    int32_t piece_view_top;
    uint8_t view_grid;
    uint8_t view_piece_xaxis;          // kept for the registry only
    uint8_t view_piece_yaxis;          // kept for the registry only
    uint8_t ViewMenuInNest;            // the piece menu lies inside the digitizing area
    uint8_t view_PointsOnLine;         // draw the points of digitized lines
    uint8_t view_DrawDynamicLine;      // the line from the last point to the cursor
    uint8_t view_NestOnCentre;         // kept for the registry only
    float grid_x;
    float grid_y;
    float grid_z;                      // spacing along the free axis
    float grid_angle;                  // angle of the free axis, degrees
    int32_t BaseUnit;                  // MTH_Units code of the display unit: 2 mm, 7 inches
};

// Gives a session's calibration object the file of the calibration options (the default file
// beside the module when none is named), loads the set they name and selects the layer
// (0 left, 1 right). The result of the load: 1 loaded, 0 failed (reported by the load).
SVDIGIT_API int LoadCalibration(MirrCalib& calib, const Ilcalib& calibration, int32_t layer);

}  // namespace dgt
