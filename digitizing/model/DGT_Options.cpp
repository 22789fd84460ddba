#include "digitizing/model/DGT_Options.h"
#include "nesting/station/model/HN_OptionFields.h"


using namespace hn_opt;

namespace dgt {

namespace {

const char* const Root = "Ombrel";
const char* const DigitApp = "Sarvel\\Digit";

// ---------------------------------------------------------------------------------------------
// Color

const HN_ColorRow ColorRows[Color::Count] = {
    {"background of digitizing window", RGB(192, 192, 192), 0},
    {"arrow", RGB(0, 0, 0), 1},
    {"BoundaryLine", RGB(0, 0, 0), 2},
    {"InternalLine", RGB(0, 0, 255), 3},
    {"BadAreaOfMaterial", RGB(255, 0, 0), 4},
    {"ThinAreaOfMaterial", RGB(0, 255, 0), 5},
    {"Grid", RGB(128, 128, 128), 6},
    {"cursor axis", RGB(255, 0, 0), 7},
    {"Digit axis", RGB(255, 255, 255), 8},
    {"work area", RGB(128, 0, 64), 9},
    {"squares", RGB(0, 0, 0), 10},
    {"MenuBackground", RGB(192, 192, 192), 11},
    {"CalibratePoint", RGB(0, 0, 0), 12},
    {"CalibrateSelPoint", RGB(255, 0, 0), 13},
    {"CalibrateCenterPoint", RGB(0, 255, 0), 14},
};

// ---------------------------------------------------------------------------------------------
// Options, section "Settings": what only this station keeps there

const IntField<Options> OptionInts[] = {
    {&Options::piece_view_left, "piece view left", 150},
    {&Options::piece_view_top, "piece view top", 150},
};
const FlagField<Options> OptionFlags[] = {
    {&Options::view_Digit_internal, "view_Digit_internal", 0},
    {&Options::view_cursor_Thread, "view_cursor_Thread(Cross)", 0},
    {&Options::view_Digit_axis, "view_Digit_axis", 0},
};
const ByteField<Options> OptionBytes[] = {
    {&Options::ViewMenuInNest, "view_ViewMenuInNest", 1},
    {&Options::view_PointsOnLine, "view_PointsOnLine", 1},
    {&Options::view_DrawDynamicLine, "view_DrawDynamicLine", 1},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Color

const HN_ColorRow* Color::Rows()
{
    return ColorRows;
}

const char* Color::Application()
{
    return DigitApp;
}

// ---------------------------------------------------------------------------------------------
// System

System::System()
    : OPT_RegOptions(Root, DigitApp, "Settings"),
      ToolWin(Root, DigitApp, SideSettings(0)),
      ViewWin(Root, DigitApp, SideSettings(0))
{
    Defaults(static_cast<HN_SharedSwitches&>(*this));
}

void System::Load(HWND tool, HWND info, int side)
{
    const SidePlacement rows[] = {{&ToolWin, tool, "ToolWin", nullptr}, {&ViewWin, info, "ViewWin", nullptr}};
    PlaceOnSide(DigitApp, side, rows, 2, false);
    Read(static_cast<HN_SharedSwitches&>(*this), *this);
}

void System::Save(HWND tool, HWND info, int side)
{
    const SidePlacement rows[] = {{&ToolWin, tool, "ToolWin", nullptr}, {&ViewWin, info, "ViewWin", nullptr}};
    PlaceOnSide(DigitApp, side, rows, 2, true);
    Write(static_cast<const HN_SharedSwitches&>(*this), *this);
}

int System::GetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSwitches&>(*this), member, target);
}

// ---------------------------------------------------------------------------------------------
// Options

Options::Options() : OPT_RegOptions(Root, DigitApp, "Settings"), windowPos(Root, DigitApp, "Window Positions")
{
    Defaults(static_cast<HN_SharedSettings&>(*this));
    Defaults(*this, OptionInts);
    Defaults(*this, OptionFlags);
    Defaults(*this, OptionBytes);
    // The templates know their sections from the start, so that a save before any load writes
    // them where a load reads them.
    Color::TemplatesToDefaults(colorTemplate, TemplateCount);
}

void Options::Load(HWND main, HWND tool, HWND info, int side)
{
    Read(static_cast<HN_SharedSettings&>(*this), *this);
    Read(*this, *this, OptionInts);
    Read(*this, *this, OptionFlags);
    Read(*this, *this, OptionBytes);

    Color::TemplatesToDefaults(colorTemplate, TemplateCount);
    for (Color& c : colorTemplate)
        c.Load();
    if (ActualColor >= 0 && ActualColor < TemplateCount)
        color = colorTemplate[ActualColor];

    system.Load(tool, info, side);
    ilcalib.Load(side);
    if (main)
        windowPos.Restore("Main", main);
}

void Options::Save(HWND main, HWND tool, HWND info, int side)
{
    Write(static_cast<const HN_SharedSettings&>(*this), *this);
    Write(*this, *this, OptionInts);
    Write(*this, *this, OptionFlags);
    Write(*this, *this, OptionBytes);
    for (const Color& c : colorTemplate)
        c.Save();
    system.Save(tool, info, side);
    ilcalib.Save(side);
    if (auto_save_win_param == 1 && main)
        windowPos.Save("MainWin", main);
}

int Options::GetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionInts, OptionFlags);
}

int Options::GetDefault(uint8_t& target, const uint8_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionBytes);
}

int Options::GetDefault(float& target, const float& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target);
}

int Options::GetDefault(LRECT& target, const LRECT& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target);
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
