#include "digitizing/model/DGT_Options.h"
#include "nesting/station/model/HN_OptionFields.h"

#include <cstdio>

using namespace hn_opt;

namespace dgt {

namespace {

const char* const Root = "Ombrel";
const char* const DigitApp = "Sarvel\\Digit";

// ---------------------------------------------------------------------------------------------
// Color

struct ColorRow {
    const char* name;
    COLORREF def;
};

const ColorRow ColorRows[Color::Count] = {
    {"background of digitizing window", RGB(192, 192, 192)},
    {"arrow", RGB(0, 0, 0)},
    {"BoundaryLine", RGB(0, 0, 0)},
    {"InternalLine", RGB(0, 0, 255)},
    {"BadAreaOfMaterial", RGB(255, 0, 0)},
    {"ThinAreaOfMaterial", RGB(0, 255, 0)},
    {"Grid", RGB(128, 128, 128)},
    {"cursor axis", RGB(255, 0, 0)},
    {"Digit axis", RGB(255, 255, 255)},
    {"work area", RGB(128, 0, 64)},
    {"squares", RGB(0, 0, 0)},
    {"MenuBackground", RGB(192, 192, 192)},
    {"CalibratePoint", RGB(0, 0, 0)},
    {"CalibrateSelPoint", RGB(255, 0, 0)},
    {"CalibrateCenterPoint", RGB(0, 255, 0)},
};

// ---------------------------------------------------------------------------------------------
// System

const FlagField<System> SystemFlags[] = {
    {&System::NThide, "NThide", 0},
    {&System::NIhide, "NIhide", 1},
    {&System::Internal, "Internal", 1},
    {&System::ShowMagnify, "ShowMagnify", 0},
    {&System::RealPSM, "RealPSM", 0},
    {&System::ToolExtent, "ToolExtent", 1},
    {&System::NewMenuColor, "NewMenuColor", 1},
    {&System::ChooseVCD, "ChooseVCD", 1},
};
const IntField<System> SystemInts[] = {
    {&System::RightVCD, "RightVCD", 0},
    {&System::LeftVCD, "LeftVCD", 0},
};

// ---------------------------------------------------------------------------------------------
// Options, section "Settings"

const IntField<Options> OptionInts[] = {
    {&Options::cursor, "cursor", 0},
    {&Options::width_cursor_line, "width_cursor_line", 1},
    {&Options::view_piece, "view_piece", 1},
    {&Options::x_size, "x_size", 94487},
    {&Options::y_size, "y_size", 39369},
    {&Options::ActualColor, "Actual color", 0},
    {&Options::WasteMethod, "Waste method", 1},
    {&Options::piece_view_left, "piece view left", 150},
    {&Options::piece_view_top, "piece view top", 150},
    {&Options::BaseUnit, "Base unit", 2},
};
const FlagField<Options> OptionFlags[] = {
    {&Options::view_work_area, "view_work_area", 1},
    {&Options::view_Digit_internal, "view_Digit_internal", 0},
    {&Options::view_cursor_Thread, "view_cursor_Thread(Cross)", 0},
    {&Options::reduce_points, "reduce_points", 0},
    {&Options::view_Digit_axis, "view_Digit_axis", 0},
    {&Options::print_piece_type, "print_piece_type", 1},
    {&Options::auto_save_win_param, "auto save win param", 0},
};
const ByteField<Options> OptionBytes[] = {
    {&Options::view_grid, "view grid", 1},
    {&Options::view_piece_xaxis, "view piece xaxis", 0},
    {&Options::view_piece_yaxis, "view piece yaxis", 0},
    {&Options::ViewMenuInNest, "view_ViewMenuInNest", 1},
    {&Options::view_PointsOnLine, "view_PointsOnLine", 1},
    {&Options::view_DrawDynamicLine, "view_DrawDynamicLine", 1},
    {&Options::view_NestOnCentre, "view_NestOnCentre", 0},
};
const RealField<Options> OptionReals[] = {
    {&Options::min_dist_cursor_points, "min_dist_cursor_points", 78.74f},
    {&Options::square_size, "square size", 393.7f},
    {&Options::grid_x, "grid x", 3936.96f},
    {&Options::grid_y, "grid y", 3936.96f},
    {&Options::grid_z, "grid z", 0.0f},
    {&Options::grid_angle, "grid angle", 45.0f},
};

const char* const AreaNames[4] = {"Area left", "Area top", "Area right", "Area bottom"};
int32_t LRECT::*const AreaFields[4] = {&LRECT::left, &LRECT::top, &LRECT::right, &LRECT::bottom};

// The section of a table side under "Settings".
const char* SideSettings(int side)
{
    return side == 0 ? "Settings\\Left" : "Settings\\Right";
}

// Points a placement record at the side's key and saves or restores a given window there.
void Place(OPT_WindowPos& record, const char* name, HWND window, int side, bool save)
{
    if (!window)
        return;
    record.SetKeys(Root, DigitApp, SideSettings(side));
    if (save)
        record.Save(name, window);
    else
        record.Restore(name, window);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Color

Color::Color() : OPT_RegOptions(Root, DigitApp, "Color")
{
    for (int i = 0; i < Count; ++i)
        colors[i] = ColorRows[i].def;
}

Color::Color(const Color& other) : OPT_RegOptions(other)
{
    *this = other;
}

Color& Color::operator=(const Color& other)
{
    if (this != &other)
        for (int i = 0; i < Count; ++i)
            colors[i] = other.colors[i];
    return *this;
}

void Color::SetDefaults(const char* section)
{
    SetKeys(Root, DigitApp, section);
    for (int i = 0; i < Count; ++i)
        colors[i] = ColorRows[i].def;
}

void Color::Load()
{
    for (int i = 0; i < Count; ++i)
        colors[i] = GetColor(ColorRows[i].name, colors[i], Hive);
}

void Color::Save() const
{
    for (int i = 0; i < Count; ++i)
        WriteColor(ColorRows[i].name, colors[i], Hive);
}

int Color::GetDefault(COLORREF& target, const COLORREF& member) const
{
    for (int i = 0; i < Count; ++i)
        if (&member == &colors[i]) {
            target = ColorRows[i].def;
            return 1;
        }
    return 0;
}

const char* Color::RegistryName(int index)
{
    return index >= 0 && index < Count ? ColorRows[index].name : nullptr;
}

// ---------------------------------------------------------------------------------------------
// System

System::System()
    : OPT_RegOptions(Root, DigitApp, "Settings"),
      ToolWin(Root, DigitApp, SideSettings(0)),
      ViewWin(Root, DigitApp, SideSettings(0))
{
    Defaults(*this, SystemFlags);
    Defaults(*this, SystemInts);
}

void System::Load(HWND tool, HWND info, int side)
{
    Place(ToolWin, "ToolWin", tool, side, false);
    Place(ViewWin, "ViewWin", info, side, false);
    Read(*this, *this, SystemFlags);
    Read(*this, *this, SystemInts);
}

void System::Save(HWND tool, HWND info, int side)
{
    Place(ToolWin, "ToolWin", tool, side, true);
    Place(ViewWin, "ViewWin", info, side, true);
    Write(*this, *this, SystemFlags);
    Write(*this, *this, SystemInts);
}

int System::GetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(*this, &member, target, SystemFlags) ||
           FindDefault(*this, &member, target, SystemInts);
}

// ---------------------------------------------------------------------------------------------
// Options

Options::Options() : OPT_RegOptions(Root, DigitApp, "Settings"), windowPos(Root, DigitApp, "Window Positions")
{
    area.Set(0, 0, 0, 0);
    Defaults(*this, OptionInts);
    Defaults(*this, OptionFlags);
    Defaults(*this, OptionBytes);
    Defaults(*this, OptionReals);
    // The templates know their sections from the start, so that a save before any load writes
    // them where a load reads them.
    for (int i = 0; i < TemplateCount; ++i) {
        char section[16];
        snprintf(section, sizeof section, "Color%d", i + 1);
        colorTemplate[i].SetDefaults(section);
    }
}

void Options::Load(HWND main, HWND tool, HWND info, int side)
{
    for (int i = 0; i < 4; ++i)
        area.*AreaFields[i] = GetInt(AreaNames[i], area.*AreaFields[i], Hive);
    Read(*this, *this, OptionInts);
    Read(*this, *this, OptionFlags);
    Read(*this, *this, OptionBytes);
    Read(*this, *this, OptionReals);

    for (int i = 0; i < TemplateCount; ++i) {
        char section[16];
        snprintf(section, sizeof section, "Color%d", i + 1);
        colorTemplate[i].SetDefaults(section);
        colorTemplate[i].Load();
    }
    if (ActualColor >= 0 && ActualColor < TemplateCount)
        color = colorTemplate[ActualColor];

    system.Load(tool, info, side);
    ilcalib.Load(side);
    if (main)
        windowPos.Restore("Main", main);
}

void Options::Save(HWND main, HWND tool, HWND info, int side)
{
    for (int i = 0; i < 4; ++i)
        WriteInt(AreaNames[i], area.*AreaFields[i], Hive);
    Write(*this, *this, OptionInts);
    Write(*this, *this, OptionFlags);
    Write(*this, *this, OptionBytes);
    Write(*this, *this, OptionReals);
    for (const Color& c : colorTemplate)
        c.Save();
    system.Save(tool, info, side);
    ilcalib.Save(side);
    if (auto_save_win_param == 1 && main)
        windowPos.Save("MainWin", main);
}

int Options::GetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(*this, &member, target, OptionInts) ||
           FindDefault(*this, &member, target, OptionFlags);
}

int Options::GetDefault(uint8_t& target, const uint8_t& member) const
{
    return FindDefault(*this, &member, target, OptionBytes);
}

int Options::GetDefault(float& target, const float& member) const
{
    return FindDefault(*this, &member, target, OptionReals);
}

int Options::GetDefault(LRECT& target, const LRECT& member) const
{
    if (&member != &area)
        return 0;
    target.Set(0, 0, 0, 0);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Calibration of a session

int LoadCalibration(MirrCalib& calib, const Ilcalib& calibration, int32_t layer)
{
    calib.SetFileName(calibration.CalibFile[0] ? calibration.CalibFile : nullptr);
    const int loaded = calib.LoadSet(calibration.CalibScheme);
    calib.SetLayer(layer);
    return loaded;
}

}  // namespace dgt
