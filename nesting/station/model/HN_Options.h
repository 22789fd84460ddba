// Settings of the nesting station, kept in the registry under HKCU\Software\Ombrel\Sarvel\Nest
// and ...\Sarvel\Calibrate. One Options object per nesting area (cutting table side); one CUTOPT
// object for the library. Settings that differ per table side live under a sub-key "Right" or
// "Left": side 0 is left, any other side right.
//
// Lengths are thousandths of an inch. Each class takes every default from one place (its
// SetDefault / table), used by its constructor and by the Default buttons of the option pages.
#pragma once
#include "nesting/station/model/HN_OptionSets.h"
#include "common/CLS_String.h"
#include "common/OPT_RegOptions.h"
#include "common/OPT_WindowPos.h"
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

struct tagAPOINT;
struct HN_NestSession;

// The word a side selects: "Left" for 0, "Right" for any other side.
const char* HN_SideName(int side);

class Color : public HN_ColorSet<Color, 47> {
public:
    Color() : HN_ColorSet(false) {}  // keys root "Ombrel", "Sarvel\Nest", section "Color"; every colour 0
    ~Color() override = default;
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;  // the colours, not the keys

    // Keys "Ombrel", "Sarvel\Nest", section; every colour to its default.
    void Init(const char* section) { ToDefaults(section); }
    // The default of the colour `member` (a member of this object) into target; 0 when member
    // is none of the colours.
    int SetDefault(COLORREF& target, const COLORREF& member) const { return DefaultOf(target, member); }
    // The registry names and defaults in declaration order, with their list positions (0 to 46).
    static const HN_ColorRow* Rows();
    static const char* Application();

    // Colours by their declaration index.
    enum Index {
        Background,            // "background of nesting window"
        Arrow,
        PieceCursor,
        PieceCursorFlipped,
        NestedBump,
        Nested,
        NestedBumpFlipped,
        NestedFlipped,
        SelectedBump,
        Selected,
        SelectedBumpFlipped,
        SelectedFlipped,
        CursorAxis,
        NestAxis,
        Ruber,                 // rubber band
        Leather,               // material boundary
        LeatherBad,
        LeatherThin,
        WorkArea,
        Squares,
        Grid,
        CalibratePoint,
        CalibrateSelPoint,
        CalibrateCenterPoint,
        MenuBackground,
        MaterialDefault,
        Material1,             // Material1 + i for materials 1 to 10
        StylDefault = Material1 + 10,
        Styl1,                 // Styl1 + i for styles 1 to 10
    };
    static_assert(Styl1 + 10 == Count, "47 colours");
};

class Bump_opt : public OPT_RegOptions {
public:
    Bump_opt();
    ~Bump_opt() override = default;
    Bump_opt(const Bump_opt&) = default;
    Bump_opt& operator=(const Bump_opt&) = default;

    void Load();
    void Save() const;
    int SetDefault(int32_t& target, const int32_t& member) const;
    int SetDefault(float& target, const float& member) const;

    int32_t opakovani_uskok;           // number of side steps
    float uskok;                       // side step distance
    float odskok;                      // back distance
    float doraz;                       // maximum distance
    float offset;                      // default allowance
    int32_t shift;
    int32_t overlaped;
    int32_t OverlapedMaterial;
    int32_t offset_acept;              // use allowance
    int32_t offset_mat_acept;          // material allowance
    int32_t all_offset_ignore;         // ignore all allowances within material
};

class System : public OPT_RegOptions, public HN_SharedSwitches {
public:
    System();
    ~System() override = default;
    System(const System&) = default;
    System& operator=(const System&) = default;

    // Window handles may be 0; placements are kept per side under "Settings\Right|Left".
    void Load(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side);
    void Save(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side);
    int SetDefault(int32_t& target, const int32_t& member) const;
    int SetDefault(uint8_t& target, const uint8_t& member) const;

    // Besides the values both stations keep alike (HN_SharedSwitches):
    int32_t SavePieceMenu;
    int32_t CheckPlanNest;
    uint8_t FirstPointIntLines;        // written, never read back
    uint8_t VacuumSelCol;
    int32_t DownCountCutPieces;
    OPT_WindowPos ToolWin;
    OPT_WindowPos ViewWin;
    OPT_WindowPos CutWin;
    OPT_WindowPos VacuumWin;
    OPT_WindowPos AfterCutWin;

private:
    // Points each placement of a non-zero handle at the side's section and saves or restores it.
    void Placements(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side, bool save);
};

class Ilcalib : public OPT_RegOptions {
public:
    static const int CalibFileSize = 2500;
    static const int CalibFileRead = 259;
    static const int CalibSchemeSize = 300;
    static const int CalibSchemeRead = 298;
    // The scales a stored calibration may hold; Load keeps the scale it had for any other.
    static constexpr float kMinScale = 0.001f;
    static constexpr float kMaxScale = 1000.0f;

    Ilcalib();
    ~Ilcalib() override = default;
    Ilcalib(const Ilcalib& other) : OPT_RegOptions(other) { *this = other; }
    // Copies the strings, the side and the numbers, not the keys.
    Ilcalib& operator=(const Ilcalib& other);

    void Load(int side);
    void Save(int side);
    int GetSide() const { return side; }
    int SetDefault(int32_t& target, const int32_t& member) const;
    int SetDefault(float& target, const float& member) const;
    // "CalibFile" and "CalibScheme"; 0 for other members.
    int SetDefault(char* target, size_t size, const char* member) const;
    // The folder of the module that holds this code followed by "SV_Calib.bin".
    static void DefaultCalibFile(char* out, size_t size);

    int8_t side;
    float OriginX;
    float OriginY;
    float ScalingX;
    float ScalingY;
    float SizePoints;
    int32_t LineWidth;
    int32_t Tool;
    int32_t VCDcut;
    int32_t TypPoints;
    int32_t Cross;
    int32_t PlotGrid;
    char CalibFile[CalibFileSize];
    char CalibScheme[CalibSchemeSize];
};

class Labels : public OPT_RegOptions {
public:
    static const int UserTextRead = 254;

    Labels();  // reads the registry
    ~Labels() override = default;
    Labels(const Labels&) = default;
    Labels& operator=(const Labels&) = default;

    void Load();
    void Save() const;

    int32_t LabPlaceLabels;
    int32_t LabRotate;
    int32_t LabPenNumber;
    float LabFontSize;
    int32_t LabPlSequenceNumbers;
    int32_t LabPlSizeWidth;
    int32_t LabPlWidth;
    int32_t LabPlUserText;
    int32_t LabPlPiece;
    int32_t LabPlPerimeter;
    CLS_String LabUserText;
    int32_t LabUseStyleName;
};

class Options : public OPT_RegOptions, public HN_SharedSettings {
public:
    Options();
    ~Options() override = default;
    Options(const Options&) = default;
    Options& operator=(const Options&) = default;

    // Reads everything; non-zero handles get their placements restored. A negative side reads
    // the "Right" sections.
    void Load(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side);
    // Writes everything; a negative side writes only what both sides share.
    void Save(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side);
    void LoadNestomat(int side);
    void SaveNestomat(int side);
    void LoadParkingHead(int side);
    void SaveParkingHead(int side);
    void SavePieceViewPos();
    int SetDefault(int32_t& target, const int32_t& member) const;
    int SetDefault(uint8_t& target, const uint8_t& member) const;
    int SetDefault(float& target, const float& member) const;
    int SetDefault(LRECT& target, const LRECT& member) const;

    // Besides the values both stations keep alike (HN_SharedSettings):
    int32_t SequenceCutDirection;
    int32_t NestomatDirection;         // per side
    int32_t TypeNestomat;
    int32_t MethodNestomat;
    int32_t RotateNestomat;
    int32_t StartXNestomat;
    int32_t StartYNestomat;
    int32_t SizeXNestomat;
    int32_t SizeYNestomat;
    uint8_t ManualAutoSequenceCut;
    int32_t view_cursor_axis;
    int32_t view_nest_internal;
    int32_t view_cursor_internal;
    int32_t ViewMargin;
    int32_t view_nest_axis;
    int32_t state;                     // run-time state word of the station's windows
    int32_t CursorOffset;
    int32_t CursorFill;
    int32_t ZerroPosFilter;
    Color color;                       // current colour set: a copy of the active template
    Color colorTemplate[8];
    Bump_opt bump;
    OPT_WindowPos windowPos;
    System system;
    Ilcalib ilcalib;
    Labels labels;
    int32_t piece_view_left;
    int32_t piece_view_top;
    uint8_t ViewMenuInNest;
    float piece_menu_item_scale;
    int32_t XParkPos_mm;               // per side, millimetres
    int32_t YParkPos_mm;
    uint8_t Use_Parking;
    int32_t new_piece_menu;
    uint8_t pieceDescription;          // not stored: off after every load, toggled by a command

private:
    void PointAtSettings();
    void InitTemplates();
};

class CUTOPT : public OPT_RegOptions {
public:
    static const int PathSize = 260;
    static const int PathRead = 258;

    CUTOPT(const char* root, const char* application, const char* section);  // reads at once
    ~CUTOPT() override = default;
    CUTOPT(const CUTOPT&) = default;
    CUTOPT& operator=(const CUTOPT&) = default;

    void Load();
    void Save() const;

    int32_t UseDefaultBin;             // "use default bin"
    int32_t UseDefaultPath;            // "use default path"
    int32_t BackupDistanceBoundary;
    int32_t BackupDistanceInternal;
    int32_t FullControlBoundary;
    int32_t FullControlInternal;
    int32_t OnePiecePlotting;          // 0, 1, 2
    int32_t ActualDevice;              // "actual device": a VCD number, 0 none
    int32_t NumberTraverse;
    char JobPathFile[PathSize];
    char MatPathFile[PathSize];
};

// The offset the placement code applies to a piece outline for the allowance a, decided by the
// allowance flags of the bump options.
float GetAcceptedOffset(const Bump_opt& bump, float a);
// The same with the session's bump options; 0 for a session without options.
float GetAcceptedOffset(const HN_NestSession& session, float a);

// Area enclosed by a closed outline (its last point repeats the first): the closing edge is not
// added.
double PolygonArea(const tagAPOINT* points, int count);
