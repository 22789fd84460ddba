/*
 * Moves the nesting station's settings between memory and the registry, driven by tables that tie
 * a member to its value name and its default. The same tables serve the constructors, Load, Save
 * and the SetDefault lookups, so the four cannot disagree about a name or a default. Options is
 * the hub: its Load and Save handle their own "Settings" values first, then the per-side sections,
 * the eight colour templates and the nested option objects, which hold their own keys. Ilcalib
 * points its keys at a side before each transfer, while Options reaches its side sections through
 * temporary key objects. Two functions at the end work out a piece's offset from the bump flags
 * and the area of an outline.
 */
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_OptionFields.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "common/ModulePath.h"
#include "common/geom/Plane.h"
#include "runtime/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace hn_opt;

namespace {

const char* const Root = "Ombrel";
const char* const NestApp = "Sarvel\\Nest";
const char* const CalibApp = "Sarvel\\Calibrate";

// A copy of at most size - 1 characters, always terminated.
void CopyText(char* out, size_t size, const char* text)
{
    // A zero size leaves out untouched, without even a terminator.
    if (!size)
        return;
    // The text goes through "%s" and not in as the format, so a percent sign in a path is copied
    // as it stands. Null gives an empty string.
    snprintf(out, size, "%s", text ? text : "");
}

// The side's section under a pattern such as "Nestomat\%s".
std::string SideSection(const char* pattern, int side)
{
    // The longest section built here, "ParkingHead\Right", takes 17 characters. A pattern that
    // outgrew the buffer would be cut, not overrun it, and would then name another section. The
    // pattern must hold exactly one %s.
    char section[64];
    snprintf(section, sizeof section, pattern, HN_SideName(side));
    return section;
}

}  // namespace

// The word becomes part of registry section names, so changing it would leave the stored per-side
// settings behind under the old name.
const char* HN_SideName(int side)
{
    return side == 0 ? "Left" : "Right";
}

// ---------------------------------------------------------------------------------------------
// Color

namespace {

// Rows must stay in the order of Color::Index, because a colour is found by its row. The last
// number is a separate list position and need not match: Grid is row 20 but has position 21, while
// MenuBackground is row 24 with position 20. The texts are registry names, so respelling one loses
// the colours stored under it.
const HN_ColorRow ColorRows[Color::Count] = {
    {"background of nesting window", RGB(192, 192, 192), 0},
    {"arrow", RGB(0, 0, 0), 1},
    {"piece cursor", RGB(0, 0, 0), 2},
    {"piece cursor - flipped", RGB(0, 0, 255), 3},
    {"nested Bump piece", RGB(255, 0, 0), 4},
    {"nested piece", RGB(0, 0, 0), 5},
    {"nested Bump piece - flipped", RGB(255, 0, 255), 6},
    {"nested piece - flipped", RGB(0, 0, 255), 7},
    {"selected nested Bump piece", RGB(0, 255, 255), 8},
    {"selected nested piece", RGB(0, 255, 255), 9},
    {"selected nested Bump piece - flipped", RGB(0, 255, 255), 10},
    {"selected nested piece - flipped", RGB(0, 255, 255), 11},
    {"cursor axis", RGB(255, 0, 0), 12},
    {"nest axis", RGB(255, 255, 255), 13},
    {"Ruber", RGB(0, 255, 255), 14},
    {"Leather", RGB(0, 255, 64), 15},
    {"LeatherBad", RGB(255, 0, 0), 16},
    {"LeatherThin", RGB(255, 255, 0), 17},
    {"work area", RGB(128, 0, 64), 18},
    {"squares", RGB(0, 0, 0), 19},
    {"Grid", RGB(128, 128, 128), 21},
    {"CalibratePoint", RGB(0, 0, 0), 22},
    {"CalibrateSelPoint", RGB(255, 0, 0), 23},
    {"CalibrateCenterPoint", RGB(0, 255, 0), 24},
    {"MenuBackground", RGB(192, 192, 192), 20},
    {"Mataterialdefault", RGB(0, 0, 0), 25},
    {"Material1", RGB(0, 0, 255), 26},
    {"Material2", RGB(0, 255, 0), 27},
    {"Material3", RGB(128, 255, 0), 28},
    {"Material4", RGB(128, 0, 0), 29},
    {"Material5", RGB(255, 0, 255), 30},
    {"Material6", RGB(255, 128, 0), 31},
    {"Material7", RGB(255, 255, 0), 32},
    {"Material8", RGB(128, 0, 128), 33},
    {"Material9", RGB(0, 0, 128), 34},
    {"Material10", RGB(0, 128, 0), 35},
    {"Styldefault", RGB(0, 0, 0), 36},
    {"Styl1", RGB(0, 0, 255), 37},
    {"Styl2", RGB(0, 255, 0), 38},
    {"Styl3", RGB(128, 255, 0), 39},
    {"Styl4", RGB(128, 0, 0), 40},
    {"Styl5", RGB(255, 0, 255), 41},
    {"Styl6", RGB(255, 128, 0), 42},
    {"Styl7", RGB(255, 255, 0), 43},
    {"Styl8", RGB(128, 0, 128), 44},
    {"Styl9", RGB(0, 0, 128), 45},
    {"Sty10", RGB(0, 128, 0), 46},
};

}  // namespace

const HN_ColorRow* Color::Rows()
{
    return ColorRows;
}

const char* Color::Application()
{
    return NestApp;
}

// ---------------------------------------------------------------------------------------------
// Bump_opt

namespace {

// A setting is added with a member in the class and one row in the table of its type; the
// constructor, Load, Save and SetDefault then pick it up without further code.
const IntField<Bump_opt> BumpInts[] = {
    {&Bump_opt::opakovani_uskok, "opakovani_uskok", 5},
};
// Lengths in thousandths of an inch: 5000 is 5 inches, and the offset of 78.74 is about 2 mm.
const RealField<Bump_opt> BumpReals[] = {
    {&Bump_opt::uskok, "uskok", 5000.0f},
    {&Bump_opt::odskok, "odskok", 2500.0f},
    {&Bump_opt::doraz, "doraz", 10000.0f},
    {&Bump_opt::offset, "offset", 78.74f},
};
// The three offset flags steer GetAcceptedOffset. With the defaults here (0, 1, 0) an allowance of
// 100 gives an offset of -50.
const FlagField<Bump_opt> BumpFlags[] = {
    {&Bump_opt::shift, "shift", 1},
    {&Bump_opt::overlaped, "overlaped", 1},
    {&Bump_opt::OverlapedMaterial, "OverlapedMaterial", 1},
    {&Bump_opt::offset_acept, "offset acept", 0},
    {&Bump_opt::offset_mat_acept, "offset mat acept", 1},
    {&Bump_opt::all_offset_ignore, "all offset ignore if material", 0},
};

}  // namespace

// Sets defaults only. Stored values arrive with the first Load.
Bump_opt::Bump_opt() : OPT_RegOptions(Root, NestApp, "Bump")
{
    Defaults(*this, BumpInts);
    Defaults(*this, BumpReals);
    Defaults(*this, BumpFlags);
}

// Reads over the present values without going back to the defaults first, unlike Labels::Load.
void Bump_opt::Load()
{
    Read(*this, *this, BumpInts);
    Read(*this, *this, BumpReals);
    Read(*this, *this, BumpFlags);
}

void Bump_opt::Save() const
{
    Write(*this, *this, BumpInts);
    Write(*this, *this, BumpReals);
    Write(*this, *this, BumpFlags);
}

// The row is found by the address of member, so the caller must pass the field of this very
// object. A copy of the value, or the same field of another object, matches nothing; target then
// stays as it was and the result is 0.
int Bump_opt::SetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefaultIn(*this, &member, target, BumpInts, BumpFlags);
}

int Bump_opt::SetDefault(float& target, const float& member) const
{
    return FindDefault(*this, &member, target, BumpReals);
}

// ---------------------------------------------------------------------------------------------
// System

namespace {

const FlagField<System> SystemFlags[] = {
    {&System::SavePieceMenu, "SavePieceMenu", 1},
    {&System::CheckPlanNest, "CheckPlanNest", 0},
    {&System::DownCountCutPieces, "DownCountCutPieces", 0},
};
// Read and written.
const ByteField<System> SystemBytes[] = {
    {&System::VacuumSelCol, "VacuumSelCol", 0},
};
// Written only: every session starts with it clear.
const ByteField<System> SystemWrittenOnly[] = {
    {&System::FirstPointIntLines, "FirstPointIntLines", 0},
};

}  // namespace

// The five window placements only start out at "Window Positions"; Placements moves them to the
// section of a side when they are used.
System::System()
    : OPT_RegOptions(Root, NestApp, "Settings"),
      ToolWin(Root, NestApp, "Window Positions"),
      ViewWin(Root, NestApp, "Window Positions"),
      CutWin(Root, NestApp, "Window Positions"),
      VacuumWin(Root, NestApp, "Window Positions"),
      AfterCutWin(Root, NestApp, "Window Positions")
{
    // The cast picks the shared base part, whose values have no rows in the tables above and need
    // this separate call. Load, Save and SetDefault make the same split.
    Defaults(static_cast<HN_SharedSwitches&>(*this));
    Defaults(*this, SystemFlags);
    Defaults(*this, SystemBytes);
    Defaults(*this, SystemWrittenOnly);
}

// Load and Save share this one list, so a window is restored under the name it was saved with;
// save picks the direction. Only the tool window brings a function for a default place.
void System::Placements(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side, bool save)
{
    const SidePlacement rows[] = {{&ToolWin, tool, "ToolWin", HN_DefaultToolsPlace},
                                  {&ViewWin, view, "ViewWin", nullptr},
                                  {&CutWin, cut, "CutWin", nullptr},
                                  {&VacuumWin, vacuum, "VacuumWin", nullptr},
                                  {&AfterCutWin, afterCut, "AfterCutWin", nullptr}};
    PlaceOnSide(NestApp, side, rows, sizeof rows / sizeof rows[0], save);
}

void System::Load(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side)
{
    Placements(tool, view, cut, vacuum, afterCut, side, false);
    Read(static_cast<HN_SharedSwitches&>(*this), *this);
    Read(*this, *this, SystemFlags);
    Read(*this, *this, SystemBytes);
    // Reset in place of a read: a FirstPointIntLines of 1 that Save wrote is still 0 after the
    // next Load.
    Defaults(*this, SystemWrittenOnly);
}

void System::Save(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side)
{
    Placements(tool, view, cut, vacuum, afterCut, side, true);
    Write(static_cast<const HN_SharedSwitches&>(*this), *this);
    Write(*this, *this, SystemFlags);
    Write(*this, *this, SystemBytes);
    Write(*this, *this, SystemWrittenOnly);
}

// The shared switches are searched first, and the tables here only when that finds nothing. The ||
// also turns the result into a plain 0 or 1.
int System::SetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSwitches&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, SystemFlags);
}

int System::SetDefault(uint8_t& target, const uint8_t& member) const
{
    return FindDefaultIn(*this, &member, target, SystemBytes, SystemWrittenOnly);
}

// ---------------------------------------------------------------------------------------------
// Ilcalib

namespace {

// A scale of 1 and an origin of 0 leave coordinates unchanged. SizePoints is in thousandths of an
// inch, so 393.70078 is 10 mm.
const RealField<Ilcalib> IlcalibReals[] = {
    {&Ilcalib::OriginX, "OriginX", 0.0f},
    {&Ilcalib::OriginY, "OriginY", 0.0f},
    {&Ilcalib::ScalingX, "ScalingX", 1.0f},
    {&Ilcalib::ScalingY, "ScalingY", 1.0f},
    {&Ilcalib::SizePoints, "SizePoints", 393.70078f},
};
const IntField<Ilcalib> IlcalibInts[] = {
    {&Ilcalib::LineWidth, "Line Width", 2},
    {&Ilcalib::Tool, "Tool", 2},
    {&Ilcalib::VCDcut, "VCD cut", 1},
    {&Ilcalib::TypPoints, "TypPoints", 1},
};
const FlagField<Ilcalib> IlcalibFlags[] = {
    {&Ilcalib::Cross, "Cross", 1},
    {&Ilcalib::PlotGrid, "Plot Grid", 1},
};
const char* const DefaultScheme = "default";

}  // namespace

void Ilcalib::DefaultCalibFile(char* out, size_t size)
{
    char path[MAX_PATH + 1] = {};
    // The call returns 0 on failure and the full buffer size when the path had to be cut. Both
    // cases skip the folder, and the result is the bare file name.
    const DWORD n = GetModuleFileNameA(GetOwnModule(), path, MAX_PATH);
    std::string result;
    if (n > 0 && n < MAX_PATH) {
        const char* slash = strrchr(path, '\\');
        // The + 1 keeps the backslash. For "C:\App\nest.dll" the last one is at index 6, so 7
        // characters stay and the result becomes "C:\App\SV_Calib.bin".
        if (slash)
            result.assign(path, size_t(slash - path) + 1);
    }
    result += "SV_Calib.bin";
    CopyText(out, size, result.c_str());
}

// The section is empty because the side is not known yet; Load and Save set it.
Ilcalib::Ilcalib() : OPT_RegOptions(Root, CalibApp, "")
{
    side = 0;
    Defaults(*this, IlcalibReals);
    Defaults(*this, IlcalibInts);
    Defaults(*this, IlcalibFlags);
    // The buffers are cleared whole because operator= copies them whole, including the bytes
    // behind the terminator.
    memset(CalibFile, 0, sizeof CalibFile);
    memset(CalibScheme, 0, sizeof CalibScheme);
    DefaultCalibFile(CalibFile, sizeof CalibFile);
    CopyText(CalibScheme, sizeof CalibScheme, DefaultScheme);
}

// Written by hand so that the target keeps its own registry keys. A new member must be added here
// as well: the copy constructor relies on this operator, and would otherwise leave that member
// unset in the copy.
Ilcalib& Ilcalib::operator=(const Ilcalib& other)
{
    // Needed for the memcpy calls below, which must not get overlapping source and target.
    if (this == &other)
        return *this;
    side = other.side;
    OriginX = other.OriginX;
    OriginY = other.OriginY;
    ScalingX = other.ScalingX;
    ScalingY = other.ScalingY;
    SizePoints = other.SizePoints;
    LineWidth = other.LineWidth;
    Tool = other.Tool;
    VCDcut = other.VCDcut;
    TypPoints = other.TypPoints;
    Cross = other.Cross;
    PlotGrid = other.PlotGrid;
    memcpy(CalibFile, other.CalibFile, sizeof CalibFile);
    memcpy(CalibScheme, other.CalibScheme, sizeof CalibScheme);
    return *this;
}

// Switches the keys to the section of the side, such as Sarvel\Calibrate\Left, before anything is
// read. They stay there afterwards.
void Ilcalib::Load(int sideArg)
{
    SetKeys(Root, CalibApp, HN_SideName(sideArg));
    // Keeps the number as given: a side of -1 reads the "Right" section but is remembered as -1.
    side = int8_t(sideArg);
    // Must be taken before the read, which overwrites both members.
    const float scales[2] = {ScalingX, ScalingY};
    Read(*this, *this, IlcalibReals);
    // A scale is a factor near 1: a stored 0 would put every point at the origin, a negative or
    // huge one nowhere on the table. Such a value keeps the scale as it was, and is logged.
    float* const read[2] = {&ScalingX, &ScalingY};
    // The test is written as "not inside the range" so that a NaN, which fails both comparisons,
    // is refused too. The limits themselves pass: 1000 is kept, while a stored 0 over an earlier 1
    // ends as 1.
    for (int i = 0; i < 2; ++i)
        if (!(*read[i] >= kMinScale && *read[i] <= kMaxScale)) {
            // Logged before the member is put back, since the message shows the refused value
            // beside the one that stays.
            log_msg("Calibration options %s: the stored \"%s\" %g is no scale; it stays %g", HN_SideName(sideArg),
                    i == 0 ? "ScalingX" : "ScalingY", double(*read[i]), double(scales[i]));
            *read[i] = scales[i];
        }
    Read(*this, *this, IlcalibInts);
    Read(*this, *this, IlcalibFlags);
    // A stored path longer than the read limit is never cut (a cut path names another file):
    // the member keeps its text, whole, and the refusal is logged.
    static const char NotRead[] = "\x01";
    // Room for 259 characters and the terminator, far less than the member itself can hold.
    char text[CalibFileRead + 1];
    // The marker given as default shows whether a text was delivered. A stored empty text is not
    // the marker and so replaces the member. If the marker comes back, IsString separates a value
    // that exists but was refused, which is logged, from one that is missing, which passes
    // silently.
    GetString("CalibFile", NotRead, text, sizeof text, Hive);
    if (strcmp(text, NotRead) != 0)
        CopyText(CalibFile, sizeof CalibFile, text);
    else if (IsString("CalibFile", Hive))
        log_msg("Calibration options %s: the stored \"CalibFile\" is longer than %d characters and is not "
                "used; the file stays %s",
                HN_SideName(sideArg), CalibFileRead, CalibFile);
    // The present scheme is the default here, so a missing value changes nothing. The local buffer
    // holds 298 characters and the terminator and therefore fits the member of 300.
    char scheme[CalibSchemeRead + 1];
    GetString("CalibScheme", CalibScheme, scheme, sizeof scheme, Hive);
    CopyText(CalibScheme, sizeof CalibScheme, scheme);
}

// Writes under the side given and leaves the member side alone, so the values of one side can be
// stored for the other. It is not const because SetKeys changes this object's keys.
void Ilcalib::Save(int sideArg)
{
    SetKeys(Root, CalibApp, HN_SideName(sideArg));
    Write(*this, *this, IlcalibReals);
    Write(*this, *this, IlcalibInts);
    Write(*this, *this, IlcalibFlags);
    WriteString("CalibFile", CalibFile, Hive);
    WriteString("CalibScheme", CalibScheme, Hive);
}

int Ilcalib::SetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefaultIn(*this, &member, target, IlcalibInts, IlcalibFlags);
}

int Ilcalib::SetDefault(float& target, const float& member) const
{
    return FindDefault(*this, &member, target, IlcalibReals);
}

// Compares pointers, not text: member must be the CalibFile or CalibScheme array of this object.
// For anything else target is not touched.
int Ilcalib::SetDefault(char* target, size_t size, const char* member) const
{
    if (member == CalibFile) {
        DefaultCalibFile(target, size);
        return 1;
    }
    if (member == CalibScheme) {
        CopyText(target, size, DefaultScheme);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Labels

namespace {

const FlagField<Labels> LabelFlags[] = {
    {&Labels::LabPlaceLabels, "Lab Place Labels", 0},
    {&Labels::LabRotate, "Lab Rotate", 0},
    {&Labels::LabPlSequenceNumbers, "Lab Pl Sequence Numbers", 0},
    {&Labels::LabPlSizeWidth, "Lab Pl SizeWidth", 1},
    {&Labels::LabPlWidth, "Lab Pl Width", 0},
    {&Labels::LabPlUserText, "Lab Pl User Text", 0},
    {&Labels::LabPlPiece, "Lab Pl Piece", 1},
    {&Labels::LabPlPerimeter, "Lab Pl Perimeter", 0},
    {&Labels::LabUseStyleName, "Lab Use Style Name", 0},
};
const IntField<Labels> LabelInts[] = {
    {&Labels::LabPenNumber, "Lab Pen Number", 2},
};
const RealField<Labels> LabelReals[] = {
    {&Labels::LabFontSize, "Lab FontSize", 210.0f},
};

}  // namespace

// Reads the registry at once, so in a freshly built Options the labels already hold stored values
// while the bump, system and calibration parts still hold defaults.
Labels::Labels() : OPT_RegOptions(Root, NestApp, "Settings\\Labels")
{
    Load();
}

void Labels::Load()
{
    // Starting from the defaults makes the result independent of earlier contents: an unsaved
    // change is dropped even when the registry has no value for it.
    Defaults(*this, LabelFlags);
    Defaults(*this, LabelInts);
    Defaults(*this, LabelReals);
    Read(*this, *this, LabelFlags);
    Read(*this, *this, LabelInts);
    Read(*this, *this, LabelReals);
    char text[UserTextRead + 1];
    GetString("Lab User Text", "", text, sizeof text, Hive);
    LabUserText = CLS_String(text);
}

void Labels::Save() const
{
    Write(*this, *this, LabelFlags);
    Write(*this, *this, LabelInts);
    Write(*this, *this, LabelReals);
    WriteString("Lab User Text", LabUserText.c_str(), Hive);
}

// ---------------------------------------------------------------------------------------------
// Options

namespace {

// Section "Settings": what only this station keeps there.
const IntField<Options> OptionInts[] = {
    {&Options::SequenceCutDirection, "SequenceCutDirection", 0},
};
const FlagField<Options> OptionFlags[] = {
    {&Options::view_cursor_axis, "view_cursor_axis", 0},
    {&Options::view_nest_internal, "view_nest_internal", 0},
    {&Options::view_cursor_internal, "view_cursor_internal", 0},
    {&Options::ViewMargin, "ViewMargin", 0},
    {&Options::view_nest_axis, "view_nest_axis", 0},
    {&Options::CursorOffset, "CursorOffset", 0},
    {&Options::CursorFill, "CursorFill", 0},
    {&Options::new_piece_menu, "new piece menu", 0},
};
// Read with default 0 whatever the member holds.
const FlagField<Options> OptionFlagsFromZero[] = {
    {&Options::ZerroPosFilter, "ZerroPosFilter", 0},
};
const ByteField<Options> OptionBytes[] = {
    {&Options::ManualAutoSequenceCut, "Manual/AutoSequenceCut", 1},
    {&Options::ViewMenuInNest, "ViewMenuInNest", 1},
};
const RealField<Options> OptionReals[] = {
    {&Options::piece_menu_item_scale, "piece menu item scale", 1.0f},
};
// Written by SavePieceViewPos.
const IntField<Options> PieceViewInts[] = {
    {&Options::piece_view_left, "piece view left", 150},
    {&Options::piece_view_top, "piece view top", 150},
};
// Section "Nestomat\Right|Left".
const IntField<Options> NestomatInts[] = {
    {&Options::NestomatDirection, "NestomatDirection", 0},
    {&Options::TypeNestomat, "TypeNestomat", 0},
    {&Options::MethodNestomat, "MethodNestomat", 1},
    {&Options::RotateNestomat, "RotateNestomat", 3},
    {&Options::StartXNestomat, "StartXNestomat", 0},
    {&Options::StartYNestomat, "StartYNestomat", 0},
    {&Options::SizeXNestomat, "SizeXNestomat", 94487},
    {&Options::SizeYNestomat, "SizeYNestomat", 39369},
};
// Section "ParkingHead\Right|Left".
const IntField<Options> ParkingInts[] = {
    {&Options::XParkPos_mm, "XParkPos_mm", 0},
    {&Options::YParkPos_mm, "YParkPos_mm", 0},
};
// Apart from the table of positions only because the member is a single byte; both tables go to
// the same section.
const ByteField<Options> ParkingBytes[] = {
    {&Options::Use_Parking, "Use_Parking", 0},
};

}  // namespace

Options::Options() : OPT_RegOptions(Root, NestApp, "Settings"), windowPos(Root, NestApp, "Window Positions")
{
    // These two have no table row and no registry value, so they must be set by hand here and
    // again in Load.
    state = 0;
    pieceDescription = 0;
    Defaults(static_cast<HN_SharedSettings&>(*this));
    Defaults(*this, OptionInts);
    Defaults(*this, OptionFlags);
    Defaults(*this, OptionFlagsFromZero);
    Defaults(*this, OptionBytes);
    Defaults(*this, OptionReals);
    Defaults(*this, PieceViewInts);
    Defaults(*this, NestomatInts);
    Defaults(*this, ParkingInts);
    Defaults(*this, ParkingBytes);
    // The templates know their sections from the start, so a save before any load writes
    // them where they belong.
    InitTemplates();
}

// Discards whatever colours the templates hold. The 8 must match the size of colorTemplate.
void Options::InitTemplates()
{
    Color::TemplatesToDefaults(colorTemplate, 8);
}

// Must run before any transfer that uses this object as its own key source, so that the values
// land in "Settings" whatever the keys pointed at before.
void Options::PointAtSettings()
{
    SetKeys(Root, NestApp, "Settings");
}

// Replaces all unsaved changes that have a stored value. The order matters for the colours:
// templates are reset, then read, and only then is the current set copied from them.
void Options::Load(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side)
{
    PointAtSettings();
    Read(static_cast<HN_SharedSettings&>(*this), *this);
    Read(*this, *this, OptionInts);
    Read(*this, *this, OptionFlags);
    // Without this reset a ZerroPosFilter of 1 set during the session could outlive a load that
    // finds nothing stored.
    Defaults(*this, OptionFlagsFromZero);
    Read(*this, *this, OptionFlagsFromZero);
    Read(*this, *this, OptionBytes);
    Read(*this, *this, OptionReals);
    Read(*this, *this, PieceViewInts);

    LoadNestomat(side);
    LoadParkingHead(side);
    state = 0;
    pieceDescription = 0;

    // Resetting first keeps colours of an earlier load from lingering where the registry has none.
    InitTemplates();
    for (Color& c : colorTemplate)
        c.Load();
    // Color is a copy, so it has to be taken after the templates are read, and later edits to a
    // template do not reach it. An ActualColor outside 0 to 7, such as 8, leaves the current set
    // as it was.
    if (ActualColor >= 0 && ActualColor <= 7)
        color = colorTemplate[ActualColor];

    bump.Load();
    system.Load(tool, view, cut, vacuum, afterCut, side);
    ilcalib.Load(side);
    labels.Load();
}

void Options::Save(HWND tool, HWND view, HWND cut, HWND vacuum, HWND afterCut, int side)
{
    PointAtSettings();
    Write(static_cast<const HN_SharedSettings&>(*this), *this);
    Write(*this, *this, OptionInts);
    Write(*this, *this, OptionFlags);
    Write(*this, *this, OptionFlagsFromZero);
    Write(*this, *this, OptionBytes);
    Write(*this, *this, OptionReals);
    SavePieceViewPos();

    // The check protects the right side: HN_SideName turns -1 into "Right", so without it a save
    // meant for shared values would overwrite that side's settings.
    if (side >= 0) {
        SaveNestomat(side);
        SaveParkingHead(side);
    }
    // Only the templates are stored. A change made in color alone is lost unless it is also put
    // into its template.
    for (const Color& c : colorTemplate)
        c.Save();
    bump.Save();
    // System is saved as a whole, window placements included, so with a negative side its switches
    // are not written either.
    if (side >= 0) {
        system.Save(tool, view, cut, vacuum, afterCut, side);
        ilcalib.Save(side);
    }
    labels.Save();
}

// Here *this supplies the members and reg the keys, so the object's own keys do not move. There is
// one set of members for both sides: loading side 1 replaces the values of side 0, which must be
// saved first if they are to be kept.
void Options::LoadNestomat(int side)
{
    const OPT_RegOptions reg(Root, NestApp, SideSection("Nestomat\\%s", side).c_str());
    Read(*this, reg, NestomatInts);
}

void Options::SaveNestomat(int side)
{
    const OPT_RegOptions reg(Root, NestApp, SideSection("Nestomat\\%s", side).c_str());
    Write(*this, reg, NestomatInts);
}

void Options::LoadParkingHead(int side)
{
    const OPT_RegOptions reg(Root, NestApp, SideSection("ParkingHead\\%s", side).c_str());
    Read(*this, reg, ParkingInts);
    Read(*this, reg, ParkingBytes);
}

// Writes the members as they stand, so they must belong to this side; after a load of the other
// side its positions would be stored here.
void Options::SaveParkingHead(int side)
{
    const OPT_RegOptions reg(Root, NestApp, SideSection("ParkingHead\\%s", side).c_str());
    Write(*this, reg, ParkingInts);
    Write(*this, reg, ParkingBytes);
}

// Can be called by itself to store just the position of the piece view without writing the other
// settings.
void Options::SavePieceViewPos()
{
    // The per-side sections are written through their own key objects, so this object's keys
    // stay at "Settings", where Load reads the piece view position.
    PointAtSettings();
    Write(*this, *this, PieceViewInts);
}

int Options::SetDefault(int32_t& target, const int32_t& member) const
{
    // The state word is in no table, so its default is given here.
    if (&member == &state) {
        target = 0;
        return 1;
    }
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionInts, OptionFlags, OptionFlagsFromZero, PieceViewInts,
                         NestomatInts, ParkingInts);
}

// pieceDescription has no row in these tables, so asking for its default returns 0.
int Options::SetDefault(uint8_t& target, const uint8_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionBytes, ParkingBytes);
}

int Options::SetDefault(float& target, const float& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionReals);
}

// Options declares no rectangle of its own, so the shared settings are the only place to look.
int Options::SetDefault(LRECT& target, const LRECT& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target);
}

// ---------------------------------------------------------------------------------------------
// CUTOPT

namespace {

const FlagField<CUTOPT> CutFlags[] = {
    {&CUTOPT::UseDefaultBin, "use default bin", 0},
    {&CUTOPT::UseDefaultPath, "use default path", 0},
    {&CUTOPT::BackupDistanceBoundary, "BackupDistance Boundary", 1},
    {&CUTOPT::BackupDistanceInternal, "BackupDistance Internal", 0},
    {&CUTOPT::FullControlBoundary, "BackupDistance FullControl Boundary", 0},
    {&CUTOPT::FullControlInternal, "BackupDistance FullControl Internal", 0},
};
// OnePiecePlotting is kept among the integers and not the flags because it takes the values 0, 1
// and 2.
const IntField<CUTOPT> CutInts[] = {
    {&CUTOPT::OnePiecePlotting, "one piece plotting", 1},
    {&CUTOPT::ActualDevice, "actual device", 0},
    {&CUTOPT::NumberTraverse, "number traverse", 1},
};

}  // namespace

// The caller chooses the keys, and the registry is read before the constructor returns, so the
// keys must be right from the start.
CUTOPT::CUTOPT(const char* root, const char* application, const char* section)
    : OPT_RegOptions(root, application, section)
{
    Load();
}

void CUTOPT::Load()
{
    Defaults(*this, CutFlags);
    Defaults(*this, CutInts);
    Read(*this, *this, CutFlags);
    Read(*this, *this, CutInts);
    // Holds 258 characters and the terminator, which fits the members of 260. Both paths pass
    // through this one buffer, so the first must be copied out before the second is read.
    char text[PathRead + 1];
    // The default is empty and not the present path, so a missing value clears the member, in line
    // with the resets above.
    GetString("JobPathFile", "", text, sizeof text, Hive);
    CopyText(JobPathFile, sizeof JobPathFile, text);
    GetString("MatPathFile", "", text, sizeof text, Hive);
    CopyText(MatPathFile, sizeof MatPathFile, text);
}

void CUTOPT::Save() const
{
    Write(*this, *this, CutFlags);
    Write(*this, *this, CutInts);
    WriteString("JobPathFile", JobPathFile, Hive);
    WriteString("MatPathFile", MatPathFile, Hive);
}

// ---------------------------------------------------------------------------------------------

float GetAcceptedOffset(const Bump_opt& bump, float a)
{
    // An allowance of 0 can be accepted, a negative one cannot, whatever the flag says.
    const bool accepted = bump.offset_acept != 0 && a >= 0.0f;
    // This flag overrides the material flag. An allowance of 100 is passed on whole and positive
    // when accepted, otherwise the offset is 0.
    if (bump.all_offset_ignore)
        return accepted ? a : 0.0f;
    // For 100 the result is 0 when accepted and -50 when not. An allowance of -100 is not accepted
    // and gives +50.
    if (bump.offset_mat_acept)
        return accepted ? 0.0f : -a / 2.0f;
    // The reverse of the case above: 100 gives -50 when accepted and 0 when not, so a negative
    // allowance has no effect here.
    return accepted ? -a / 2.0f : 0.0f;
}

// A count below 2 has no edge and gives 0. The check also stops a negative count before the cast
// to size_t, where it would become a huge number.
double PolygonArea(const tagAPOINT* points, int count)
{
    // The edges drawn only: an outline that does not end on its first point counts without the
    // closing edge.
    return count < 2 ? 0.0 : geom::Area(points, size_t(count), false);
}
