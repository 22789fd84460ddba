// The digitizing station's options in the real registry (the station's keys are deleted around
// every case): the defaults of every table, the one-byte bools, a full round trip, the side keys
// and what the nesting station keeps there; the default calibration file of the library.
#include "digitizing/model/DGT_Options.h"
#include "nesting/tests/RegistryFixture.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include "runtime/Log.h"
#include "digitizing/tests/StationModule.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using regtest::Path;
using regtest::Read;

namespace {

const char* const DigitKey = "Software\\Ombrel\\Sarvel\\Digit";
const char* const CalibKey = "Software\\Ombrel\\Sarvel\\Calibrate";

class DigitRegistry : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, DigitKey);
        RegDeleteTreeA(HKEY_CURRENT_USER, CalibKey);
    }
};

// The tables as the station's settings are documented: registry name, member, default.
struct IntRow { const char* name; int32_t dgt::Options::*member; int32_t def; };
struct FlagRow { const char* name; int32_t dgt::Options::*member; int32_t def; };
struct ByteRow { const char* name; uint8_t dgt::Options::*member; uint8_t def; };
struct RealRow { const char* name; float dgt::Options::*member; float def; };

const IntRow OptionInts[] = {
    {"cursor", &dgt::Options::cursor, 0},
    {"width_cursor_line", &dgt::Options::width_cursor_line, 1},
    {"view_piece", &dgt::Options::view_piece, 1},
    {"x_size", &dgt::Options::x_size, 94487},
    {"y_size", &dgt::Options::y_size, 39369},
    {"Actual color", &dgt::Options::ActualColor, 0},
    {"Waste method", &dgt::Options::WasteMethod, 1},
    {"piece view left", &dgt::Options::piece_view_left, 150},
    {"piece view top", &dgt::Options::piece_view_top, 150},
    {"Base unit", &dgt::Options::BaseUnit, 2},
};
const FlagRow OptionFlags[] = {
    {"view_work_area", &dgt::Options::view_work_area, 1},
    {"view_Digit_internal", &dgt::Options::view_Digit_internal, 0},
    {"view_cursor_Thread(Cross)", &dgt::Options::view_cursor_Thread, 0},
    {"reduce_points", &dgt::Options::reduce_points, 0},
    {"view_Digit_axis", &dgt::Options::view_Digit_axis, 0},
    {"print_piece_type", &dgt::Options::print_piece_type, 1},
    {"auto save win param", &dgt::Options::auto_save_win_param, 0},
};
const ByteRow OptionBytes[] = {
    {"view grid", &dgt::Options::view_grid, 1},
    {"view piece xaxis", &dgt::Options::view_piece_xaxis, 0},
    {"view piece yaxis", &dgt::Options::view_piece_yaxis, 0},
    {"view_ViewMenuInNest", &dgt::Options::ViewMenuInNest, 1},
    {"view_PointsOnLine", &dgt::Options::view_PointsOnLine, 1},
    {"view_DrawDynamicLine", &dgt::Options::view_DrawDynamicLine, 1},
    {"view_NestOnCentre", &dgt::Options::view_NestOnCentre, 0},
};
const RealRow OptionReals[] = {
    {"min_dist_cursor_points", &dgt::Options::min_dist_cursor_points, 78.74f},
    {"square size", &dgt::Options::square_size, 393.7f},
    {"grid x", &dgt::Options::grid_x, 3936.96f},
    {"grid y", &dgt::Options::grid_y, 3936.96f},
    {"grid z", &dgt::Options::grid_z, 0.0f},
    {"grid angle", &dgt::Options::grid_angle, 45.0f},
};
const char* const AreaNames[4] = {"Area left", "Area top", "Area right", "Area bottom"};

struct SystemRow { const char* name; int32_t dgt::System::*member; int32_t def; bool flag; };
const SystemRow SystemRows[] = {
    {"NThide", &dgt::System::NThide, 0, true},
    {"NIhide", &dgt::System::NIhide, 1, true},
    {"Internal", &dgt::System::Internal, 1, true},
    {"ShowMagnify", &dgt::System::ShowMagnify, 0, true},
    {"RealPSM", &dgt::System::RealPSM, 0, true},
    {"ToolExtent", &dgt::System::ToolExtent, 1, true},
    {"NewMenuColor", &dgt::System::NewMenuColor, 1, true},
    {"ChooseVCD", &dgt::System::ChooseVCD, 1, true},
    {"RightVCD", &dgt::System::RightVCD, 0, false},
    {"LeftVCD", &dgt::System::LeftVCD, 0, false},
};

struct ColorRow { const char* name; COLORREF def; };
const ColorRow ColorRows[dgt::Color::Count] = {
    {"background of digitizing window", 0xC0C0C0}, {"arrow", 0x000000},
    {"BoundaryLine", 0x000000},      {"InternalLine", 0xFF0000},
    {"BadAreaOfMaterial", 0x0000FF}, {"ThinAreaOfMaterial", 0x00FF00},
    {"Grid", 0x808080},              {"cursor axis", 0x0000FF},
    {"Digit axis", 0xFFFFFF},        {"work area", 0x400080},
    {"squares", 0x000000},           {"MenuBackground", 0xC0C0C0},
    {"CalibratePoint", 0x000000},    {"CalibrateSelPoint", 0x0000FF},
    {"CalibrateCenterPoint", 0x00FF00},
};

std::string ColorText(COLORREF c)
{
    char t[32];
    snprintf(t, sizeof t, "%u %u %u", unsigned(GetRValue(c)), unsigned(GetGValue(c)), unsigned(GetBValue(c)));
    return t;
}

std::string Folder(HMODULE module)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.rfind('\\') + 1);
}

HWND MakeWindow(const char* title, int x, int y)
{
    return CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", title, WS_POPUP | WS_VISIBLE | WS_CAPTION, x, y, 240, 160,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

RECT WindowRect(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Every value of an options object put off its default, each to another number.
void Scribble(dgt::Options& o)
{
    int32_t k = 0;
    o.area.Set(11, 22, 33, 44);
    for (const auto& r : OptionInts)
        o.*r.member = r.def + 3 + k++;
    o.ActualColor = 2;
    for (const auto& r : OptionFlags)
        o.*r.member = !r.def;
    for (const auto& r : OptionBytes)
        o.*r.member = uint8_t(!r.def);
    for (const auto& r : OptionReals)
        o.*r.member = r.def + 0.5f + float(k++);
    for (const auto& r : SystemRows)
        o.system.*r.member = r.flag ? !r.def : r.def + 2 + k++;
    for (int t = 0; t < dgt::Options::TemplateCount; ++t)
        for (int i = 0; i < dgt::Color::Count; ++i)
            o.colorTemplate[t][i] = RGB(10 * t + 1, i * 7, 200 - i);
    o.ilcalib.OriginX = 12.5f;
    o.ilcalib.OriginY = -7.25f;
    o.ilcalib.ScalingX = 1.125f;
    o.ilcalib.ScalingY = 0.875f;
    o.ilcalib.LineWidth = 5;
    o.ilcalib.Tool = 7;
    o.ilcalib.VCDcut = 3;
    o.ilcalib.TypPoints = 4;
    o.ilcalib.Cross = 0;
    snprintf(o.ilcalib.CalibFile, sizeof o.ilcalib.CalibFile, "D:\\calib\\Table.bin");
    snprintf(o.ilcalib.CalibScheme, sizeof o.ilcalib.CalibScheme, "Morning");
}

}  // namespace

// A fresh registry gives every default, and each default is also what GetDefault answers for
// the value of an object whose values are all changed. A save then writes each value under its
// name with its type and size.
TEST_F(DigitRegistry, FreshRegistryGivesEveryDefaultOfTheFourTables)
{
    dgt::Options o;
    o.Load(nullptr, nullptr, nullptr, 0);
    dgt::Options changed;
    Scribble(changed);

    {
        LRECT want(0, 0, 0, 0), got(1, 1, 1, 1);
        EXPECT_EQ(want, o.area);
        EXPECT_EQ(1, changed.GetDefault(got, changed.area));
        EXPECT_EQ(want, got);
    }
    for (const auto& r : OptionInts) {
        int32_t d = -99;
        EXPECT_EQ(r.def, o.*r.member) << r.name;
        EXPECT_EQ(1, changed.GetDefault(d, changed.*r.member)) << r.name;
        EXPECT_EQ(r.def, d) << r.name;
    }
    for (const auto& r : OptionFlags) {
        int32_t d = -99;
        EXPECT_EQ(r.def, o.*r.member) << r.name;
        EXPECT_EQ(1, changed.GetDefault(d, changed.*r.member)) << r.name;
        EXPECT_EQ(r.def, d) << r.name;
    }
    for (const auto& r : OptionBytes) {
        uint8_t d = 99;
        EXPECT_EQ(r.def, o.*r.member) << r.name;
        EXPECT_EQ(1, changed.GetDefault(d, changed.*r.member)) << r.name;
        EXPECT_EQ(r.def, d) << r.name;
    }
    for (const auto& r : OptionReals) {
        float d = -99;
        EXPECT_FLOAT_EQ(r.def, o.*r.member) << r.name;
        EXPECT_EQ(1, changed.GetDefault(d, changed.*r.member)) << r.name;
        EXPECT_FLOAT_EQ(r.def, d) << r.name;
    }
    for (const auto& r : SystemRows) {
        int32_t d = -99;
        EXPECT_EQ(r.def, o.system.*r.member) << r.name;
        EXPECT_EQ(1, changed.system.GetDefault(d, changed.system.*r.member)) << r.name;
        EXPECT_EQ(r.def, d) << r.name;
    }
    for (int i = 0; i < dgt::Color::Count; ++i) {
        COLORREF d = 1;
        EXPECT_EQ(ColorRows[i].def, o.color[i]) << ColorRows[i].name;
        for (const dgt::Color& t : o.colorTemplate)
            EXPECT_EQ(ColorRows[i].def, t[i]) << ColorRows[i].name;
        EXPECT_EQ(1, changed.colorTemplate[3].GetDefault(d, changed.colorTemplate[3][i])) << ColorRows[i].name;
        EXPECT_EQ(ColorRows[i].def, d) << ColorRows[i].name;
        EXPECT_STREQ(ColorRows[i].name, dgt::Color::RegistryName(i));
    }
    // A member of another object has no default here.
    int32_t d = -99;
    EXPECT_EQ(0, changed.GetDefault(d, o.cursor));
    EXPECT_EQ(0, changed.GetDefault(d, changed.system.NThide));
    EXPECT_EQ(-99, d);

    const dgt::Ilcalib& c = o.ilcalib;
    const struct { const char* name; float got, want; } reals[] = {
        {"OriginX", c.OriginX, 0.0f}, {"OriginY", c.OriginY, 0.0f}, {"ScalingX", c.ScalingX, 1.0f}, {"ScalingY", c.ScalingY, 1.0f}};
    for (const auto& r : reals)
        EXPECT_FLOAT_EQ(r.want, r.got) << r.name;
    const struct { const char* name; int32_t got, want; } ints[] = {
        {"Line Width", c.LineWidth, 2}, {"Tool", c.Tool, 2}, {"VCD cut", c.VCDcut, 1}, {"TypPoints", c.TypPoints, 1},
        {"Cross", c.Cross, 1}, {"side", c.GetSide(), 0}};
    for (const auto& r : ints)
        EXPECT_EQ(r.want, r.got) << r.name;
    EXPECT_STREQ("default", c.CalibScheme);
    EXPECT_EQ(Folder(StationModule()) + "SV_Calib.bin", c.CalibFile);

    // The stored forms: DWORDs, one-byte bools, eight-byte doubles, colour strings.
    o.Save(nullptr, nullptr, nullptr, 0);
    const std::string settings = Path(DigitKey, "Settings");
    auto expectForm = [](const std::string& key, const char* name, DWORD type, size_t size) {
        const regtest::Value v = Read(key, name);
        EXPECT_TRUE(v.found) << name;
        EXPECT_EQ(type, v.type) << name;
        EXPECT_EQ(size, v.data.size()) << name;
        return v;
    };
    for (const char* name : AreaNames)
        EXPECT_EQ(0u, expectForm(settings, name, REG_DWORD, 4).Dword()) << name;
    for (const auto& r : OptionInts)
        EXPECT_EQ(DWORD(r.def), expectForm(settings, r.name, REG_DWORD, 4).Dword()) << r.name;
    for (const auto& r : OptionFlags)
        EXPECT_EQ(r.def, expectForm(settings, r.name, REG_BINARY, 1).data.at(0)) << r.name;
    for (const auto& r : OptionBytes)
        EXPECT_EQ(r.def, expectForm(settings, r.name, REG_BINARY, 1).data.at(0)) << r.name;
    for (const auto& r : OptionReals)
        EXPECT_DOUBLE_EQ(double(r.def), expectForm(settings, r.name, REG_BINARY, 8).Double()) << r.name;
    for (const auto& r : SystemRows) {
        const regtest::Value v = expectForm(settings, r.name, r.flag ? REG_BINARY : REG_DWORD, r.flag ? 1 : 4);
        EXPECT_EQ(r.def, r.flag ? int32_t(v.data.at(0)) : int32_t(v.Dword())) << r.name;
    }
    for (int t = 1; t <= 4; ++t)
        for (const auto& r : ColorRows)
            EXPECT_EQ(ColorText(r.def), Read(Path(DigitKey, ("Color" + std::to_string(t)).c_str()), r.name).Text())
                << t << " " << r.name;
    const std::string left = Path(CalibKey, "Left");
    for (const char* name : {"OriginX", "OriginY", "ScalingX", "ScalingY"})
        expectForm(left, name, REG_BINARY, 8);
    for (const char* name : {"Line Width", "Tool", "VCD cut", "TypPoints"})
        expectForm(left, name, REG_DWORD, 4);
    expectForm(left, "Cross", REG_BINARY, 1);
    EXPECT_EQ(std::string(c.CalibFile), Read(left, "CalibFile").Text());
    EXPECT_EQ("default", Read(left, "CalibScheme").Text());
    // No current colour set and no window placement without windows.
    EXPECT_FALSE(regtest::KeyExists(Path(DigitKey, "Color")));
    EXPECT_FALSE(regtest::KeyExists(Path(DigitKey, "Window Positions")));
}

// The one-byte bools, for an i32 value and a u8 value of the settings: only the byte 1 reads
// 1; a binary of another size gives the value in memory exactly; anything else (absent, a
// DWORD) gives the value in memory as a bool (1 only when it is 1).
TEST_F(DigitRegistry, BoolsReadTheOneByteFormOnly)
{
    enum Form { Absent, Byte, FourBytes, Dword };
    const struct { const char* what; Form form; BYTE stored; int32_t inMemory; int32_t want; } cases[] = {
        {"byte 1", Byte, 1, 0, 1},
        {"byte 2", Byte, 2, 1, 0},
        {"byte 0", Byte, 0, 1, 0},
        {"four bytes, default 0", FourBytes, 1, 0, 0},
        {"four bytes, default 1", FourBytes, 0, 1, 1},
        {"four bytes, default 2 as passed", FourBytes, 1, 2, 2},
        {"DWORD 1, default 0", Dword, 1, 0, 0},
        {"DWORD 0, default 1", Dword, 0, 1, 1},
        {"DWORD, default 2 normalised", Dword, 1, 2, 0},
        {"absent, default 1", Absent, 0, 1, 1},
        {"absent, default 0", Absent, 0, 0, 0},
        {"absent, default 2 normalised", Absent, 0, 2, 0},
    };
    const std::string settings = Path(DigitKey, "Settings");
    for (const auto& c : cases) {
        RegDeleteTreeA(HKEY_CURRENT_USER, DigitKey);
        for (const char* name : {"view_work_area", "view grid"}) {
            const BYTE four[4] = {c.stored, 0, 0, 0};
            const DWORD dword = c.stored;
            if (c.form == Byte)
                regtest::Write(settings, name, REG_BINARY, &c.stored, 1);
            else if (c.form == FourBytes)
                regtest::Write(settings, name, REG_BINARY, four, 4);
            else if (c.form == Dword)
                regtest::Write(settings, name, REG_DWORD, &dword, 4);
        }
        dgt::Options o;
        o.view_work_area = c.inMemory;
        o.view_grid = uint8_t(c.inMemory);
        o.Load(nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(c.want, o.view_work_area) << c.what;
        EXPECT_EQ(c.want, int32_t(o.view_grid)) << c.what;
    }
    // Writing stores 1 only for 1.
    dgt::Options o;
    o.view_work_area = 2;
    o.view_grid = 1;
    o.system.ToolExtent = -1;
    o.Save(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(std::vector<BYTE>{0}, Read(settings, "view_work_area").data);
    EXPECT_EQ(std::vector<BYTE>{1}, Read(settings, "view grid").data);
    EXPECT_EQ(std::vector<BYTE>{0}, Read(settings, "ToolExtent").data);
}

// A stored scale or origin that is no number, infinite or beyond a float is not taken: the
// calibration keeps its defaults (a scale of infinity would place every point nowhere), and a
// sound stored value next to it still reads.
TEST_F(DigitRegistry, CalibrationNumbersOutOfRangeKeepTheirDefaults)
{
    const std::string left = Path(CalibKey, "Left");
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300};
    for (double v : bad) {
        SCOPED_TRACE(v);
        RegDeleteTreeA(HKEY_CURRENT_USER, CalibKey);
        for (const char* name : {"OriginX", "OriginY", "ScalingX", "ScalingY"})
            regtest::Write(left, name, REG_BINARY, &v, 8);
        const double sound = 25.0;
        regtest::Write(left, "SizePoints", REG_BINARY, &sound, 8);
        dgt::Options o;
        o.Load(nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(0.0f, o.ilcalib.OriginX);
        EXPECT_EQ(0.0f, o.ilcalib.OriginY);
        EXPECT_EQ(1.0f, o.ilcalib.ScalingX);
        EXPECT_EQ(1.0f, o.ilcalib.ScalingY);
        EXPECT_EQ(25.0f, o.ilcalib.SizePoints);
    }
}

// A stored scale that is no factor near 1 (0 would put every point at the origin, a negative or
// huge one nowhere on the table) keeps the scale as it was; sound scales at the ends are taken.
TEST_F(DigitRegistry, CalibrationScalesThatAreNoFactorKeepTheirDefaults)
{
    const std::string left = Path(CalibKey, "Left");
    const struct {
        double stored;
        float read;
    } cases[] = {{0.0, 1.0f}, {-1e9, 1.0f}, {-1.0, 1.0f}, {1e-9, 1.0f}, {1e9, 1.0f},
                 {0.001, 0.001f}, {1000.0, 1000.0f}, {0.985, 0.985f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RegDeleteTreeA(HKEY_CURRENT_USER, CalibKey);
        regtest::Write(left, "ScalingX", REG_BINARY, &c.stored, 8);
        regtest::Write(left, "ScalingY", REG_BINARY, &c.stored, 8);
        dgt::Options o;
        o.Load(nullptr, nullptr, nullptr, 0);
        EXPECT_FLOAT_EQ(c.read, o.ilcalib.ScalingX);
        EXPECT_FLOAT_EQ(c.read, o.ilcalib.ScalingY);
    }
}

// Every value off its default survives a save and a load by a second object; the template
// chosen by "Actual color" becomes the current colours, and a choice outside 0 to 3 leaves
// them as they were.
TEST_F(DigitRegistry, EveryValueRoundTripsAndActualColourPicksItsTemplate)
{
    dgt::Options a;
    Scribble(a);
    a.Save(nullptr, nullptr, nullptr, 1);

    dgt::Options b;
    b.Load(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(a.area, b.area);
    for (const auto& r : OptionInts)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.name;
    for (const auto& r : OptionFlags)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.name;
    for (const auto& r : OptionBytes)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.name;
    for (const auto& r : OptionReals)
        EXPECT_EQ(a.*r.member, b.*r.member) << r.name;
    for (const auto& r : SystemRows)
        EXPECT_EQ(a.system.*r.member, b.system.*r.member) << r.name;
    for (int t = 0; t < dgt::Options::TemplateCount; ++t)
        for (int i = 0; i < dgt::Color::Count; ++i)
            EXPECT_EQ(a.colorTemplate[t][i], b.colorTemplate[t][i]) << t << " " << i;
    for (int i = 0; i < dgt::Color::Count; ++i)
        EXPECT_EQ(a.colorTemplate[2][i], b.color[i]) << "Color3 is in use: " << i;
    const dgt::Ilcalib &x = a.ilcalib, &y = b.ilcalib;
    EXPECT_EQ(x.OriginX, y.OriginX);
    EXPECT_EQ(x.OriginY, y.OriginY);
    EXPECT_EQ(x.ScalingX, y.ScalingX);
    EXPECT_EQ(x.ScalingY, y.ScalingY);
    EXPECT_EQ(x.LineWidth, y.LineWidth);
    EXPECT_EQ(x.Tool, y.Tool);
    EXPECT_EQ(x.VCDcut, y.VCDcut);
    EXPECT_EQ(x.TypPoints, y.TypPoints);
    EXPECT_EQ(x.Cross, y.Cross);
    EXPECT_STREQ(x.CalibFile, y.CalibFile);
    EXPECT_STREQ(x.CalibScheme, y.CalibScheme);
    EXPECT_EQ(1, y.GetSide());

    // A template outside 0 to 3: the templates load, the current colours stay.
    const DWORD seven = 7;
    regtest::Write(Path(DigitKey, "Settings"), "Actual color", REG_DWORD, &seven, 4);
    dgt::Options c;
    for (int i = 0; i < dgt::Color::Count; ++i)
        c.color[i] = RGB(1, 2, i);
    c.Load(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(7, c.ActualColor);
    for (int i = 0; i < dgt::Color::Count; ++i) {
        EXPECT_EQ(RGB(1, 2, i), c.color[i]) << i;
        EXPECT_EQ(a.colorTemplate[0][i], c.colorTemplate[0][i]) << i;
    }
    // A copy of a colour set takes the colours, not the section.
    dgt::Color copy;
    copy = c.colorTemplate[3];
    EXPECT_STREQ("Color", copy.GetSection());
    EXPECT_EQ(c.colorTemplate[3][dgt::Color::Grid], copy[dgt::Color::Grid]);
}

// A right-table session keeps its placements under Settings\Right and its calibration options
// under Calibrate\Right; the switches lie in Settings for both sides. What the nesting station
// keeps beside the calibration options stays.
TEST_F(DigitRegistry, SideKeysAndWhatTheNestingStationKeeps)
{
    const std::string right = Path(CalibKey, "Right");
    const double sizePoints = 512.25;
    const BYTE plotGrid = 0;
    regtest::Write(right, "SizePoints", REG_BINARY, &sizePoints, 8);
    regtest::Write(right, "Plot Grid", REG_BINARY, &plotGrid, 1);

    HWND tool = MakeWindow("Tools", 40, 50);
    HWND info = MakeWindow("Info", 300, 60);
    HWND main = MakeWindow("Main", 120, 200);
    dgt::Options o;
    o.Load(nullptr, nullptr, nullptr, 1);
    o.system.NThide = 1;
    o.ilcalib.OriginX = 250.0f;
    o.Save(main, tool, info, 1);  // "auto save win param" is off: no main window placement

    const std::string settings = Path(DigitKey, "Settings");
    for (const char* name : {"ToolWin", "ViewWin"}) {
        const regtest::Value v = Read(Path(DigitKey, "Settings\\Right"), name);
        EXPECT_EQ(DWORD(REG_BINARY), v.type) << name;
        EXPECT_EQ(44u, v.data.size()) << name;
        EXPECT_FALSE(Read(settings, name).found) << name;
    }
    EXPECT_FALSE(regtest::KeyExists(Path(DigitKey, "Settings\\Left")));
    EXPECT_EQ(std::vector<BYTE>{1}, Read(settings, "NThide").data);
    EXPECT_FALSE(Read(Path(DigitKey, "Settings\\Right"), "NThide").found);
    EXPECT_DOUBLE_EQ(250.0, Read(right, "OriginX").Double());
    EXPECT_FALSE(regtest::KeyExists(Path(CalibKey, "Left")));
    EXPECT_FALSE(Read(Path(DigitKey, "Window Positions"), "MainWin").found);
    // The nesting station's two values come through the digitizing load and save unchanged.
    EXPECT_DOUBLE_EQ(sizePoints, Read(right, "SizePoints").Double());
    EXPECT_EQ(std::vector<BYTE>{0}, Read(right, "Plot Grid").data);
    ::Ilcalib nest;
    nest.Load(1);
    EXPECT_FLOAT_EQ(float(sizePoints), nest.SizePoints);
    EXPECT_EQ(0, nest.PlotGrid);
    EXPECT_FLOAT_EQ(250.0f, nest.OriginX);

    // The left side's switches are the same ones; its placements are its own.
    dgt::Options left;
    left.Load(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(1, left.system.NThide);
    EXPECT_FLOAT_EQ(0.0f, left.ilcalib.OriginX);

    // Placements come back from the side's key; the main window's from "Main", saved as
    // "MainWin" when "auto save win param" is on.
    const RECT toolAt = WindowRect(tool);
    SetWindowPos(tool, nullptr, 500, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    o.auto_save_win_param = 1;
    o.Save(main, nullptr, nullptr, 1);
    const regtest::Value mainWin = Read(Path(DigitKey, "Window Positions"), "MainWin");
    ASSERT_EQ(44u, mainWin.data.size());
    regtest::Write(Path(DigitKey, "Window Positions"), "Main", REG_BINARY, mainWin.data.data(), 44);
    const RECT mainAt = WindowRect(main);
    SetWindowPos(main, nullptr, 600, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dgt::Options again;
    again.Load(main, tool, nullptr, 1);
    EXPECT_EQ(toolAt.left, WindowRect(tool).left);
    EXPECT_EQ(toolAt.top, WindowRect(tool).top);
    EXPECT_EQ(mainAt.left, WindowRect(main).left);
    EXPECT_EQ(mainAt.top, WindowRect(main).top);
    DestroyWindow(tool);
    DestroyWindow(info);
    DestroyWindow(main);
}

// A stored calibration file path is never cut: 259 characters are taken, 260 are refused, the
// default stays and the refusal is logged.
TEST_F(DigitRegistry, OverlongCalibrationFileIsRefusedWholeAndLogged)
{
    const std::string left = Path(CalibKey, "Left");
    const std::string fits = "C:\\" + std::string(256, 'f');
    regtest::WriteText(left, "CalibFile", fits);
    dgt::Options a;
    a.Load(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(fits, a.ilcalib.CalibFile);

    const std::string log = svtest::TempDir() + "\\options.log";
    DeleteFileA(log.c_str());
    log_init("digitizing options test", log.c_str(), 0, 0, 0, 0);
    regtest::WriteText(left, "CalibFile", "C:\\" + std::string(257, 'x'));
    dgt::Options b;
    b.Load(nullptr, nullptr, nullptr, 0);
    log_close();
    EXPECT_EQ(Folder(StationModule()) + "SV_Calib.bin", b.ilcalib.CalibFile);
    const std::string logged = svtest::ReadFileBytes(log);
    EXPECT_NE(std::string::npos, logged.find("\"CalibFile\" is longer than 259 characters")) << logged;
}

// The library's default calibration file lies beside the library, wherever it was loaded from:
// a copy of it in a folder of its own, loaded by full path, names that folder.
TEST(DigitLibrary, DefaultCalibrationFileLiesBesideTheLibrary)
{
    const std::string folder = svtest::TempDir() + "\\copy";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string copy = folder + "\\SVDigit.dll";
    ASSERT_TRUE(CopyFileA((Folder(StationModule()) + "SVDigit.dll").c_str(), copy.c_str(), FALSE));
    HMODULE m = LoadLibraryExA(copy.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(nullptr, m);
    ASSERT_NE(StationModule(), m) << "the copy is a module of its own";
    EXPECT_EQ(folder + "\\", Folder(m));
    // The options of the copy, made by the copy's own constructor.
    using Make = void (*)(dgt::Options*);
    Make construct = nullptr;
    ASSERT_TRUE(BindEntry(m, "_ZN3dgt7OptionsC1Ev", construct));
    alignas(dgt::Options) unsigned char storage[sizeof(dgt::Options)];
    dgt::Options* o = reinterpret_cast<dgt::Options*>(storage);
    construct(o);
    const std::string file = o->ilcalib.CalibFile;
    o->~Options();  // through the copy's own table of virtual functions
    FreeLibrary(m);
    EXPECT_EQ(folder + "\\SV_Calib.bin", file);
}

namespace {

const char* const SaverVariable = "SV_DGT_OPTIONS_SAVER";

// Every value of the options set from one number, each its own way, so that values of two saves
// never pass for one: the area's left edge is the number. The calibration numbers stay in their
// ranges.
void FillGeneration(dgt::Options& o, int32_t g)
{
    int32_t k = 0;
    o.area.Set(g, g + 1, g + 2, g + 3);
    for (const auto& r : OptionInts)
        o.*r.member = 1000 * ++k + g;
    o.ActualColor = g % 4;
    for (const auto& r : OptionFlags)
        o.*r.member = (g + ++k) % 2;
    for (const auto& r : OptionBytes)
        o.*r.member = uint8_t((g + ++k) % 2);
    for (const auto& r : OptionReals)
        o.*r.member = float(g) + 0.25f * float(++k);
    for (const auto& r : SystemRows)
        o.system.*r.member = r.flag ? (g + ++k) % 2 : 100 * ++k + g;
    for (int t = 0; t < dgt::Options::TemplateCount; ++t)
        for (int i = 0; i < dgt::Color::Count; ++i)
            o.colorTemplate[t][i] = RGB(g % 256, (g / 256) % 256, 16 * t + i);
    dgt::Ilcalib& c = o.ilcalib;
    c.OriginX = float(g) + 0.5f;
    c.OriginY = -float(g);
    c.ScalingX = 1.0f + float(g % 100) / 128.0f;
    c.ScalingY = 1.0f + float((g + 7) % 100) / 128.0f;
    c.LineWidth = 1 + g % 5;
    c.Tool = 1 + g % 8;
    c.VCDcut = 1 + g % 9;
    c.TypPoints = g % 5;
    c.Cross = g % 2;
    snprintf(c.CalibFile, sizeof c.CalibFile, "C:\\calib\\table %ld.bin", long(g));
    snprintf(c.CalibScheme, sizeof c.CalibScheme, "set %ld", long(g));
}

// "" when every value read is the one save of number `g` wrote (g from the area), else the
// first value that is not.
std::string NotOfOneSave(const dgt::Options& o, int32_t& g)
{
    g = o.area.left;
    dgt::Options e;
    FillGeneration(e, g);
    if (!(o.area == e.area))
        return "area";
    for (const auto& r : OptionInts)
        if (o.*r.member != e.*r.member)
            return r.name;
    for (const auto& r : OptionFlags)
        if (o.*r.member != e.*r.member)
            return r.name;
    for (const auto& r : OptionBytes)
        if (o.*r.member != e.*r.member)
            return r.name;
    for (const auto& r : OptionReals)
        if (o.*r.member != e.*r.member)
            return r.name;
    for (const auto& r : SystemRows)
        if (o.system.*r.member != e.system.*r.member)
            return r.name;
    for (int t = 0; t < dgt::Options::TemplateCount; ++t)
        for (int i = 0; i < dgt::Color::Count; ++i)
            if (o.colorTemplate[t][i] != e.colorTemplate[t][i])
                return "Color" + std::to_string(t + 1) + " " + ColorRows[i].name;
    for (int i = 0; i < dgt::Color::Count; ++i)
        if (o.color[i] != e.colorTemplate[g % 4][i])
            return std::string("current colour ") + ColorRows[i].name;
    const dgt::Ilcalib &x = o.ilcalib, &y = e.ilcalib;
    const struct { const char* name; bool same; } calib[] = {
        {"OriginX", x.OriginX == y.OriginX},     {"OriginY", x.OriginY == y.OriginY},
        {"ScalingX", x.ScalingX == y.ScalingX},  {"ScalingY", x.ScalingY == y.ScalingY},
        {"Line Width", x.LineWidth == y.LineWidth}, {"Tool", x.Tool == y.Tool},
        {"VCD cut", x.VCDcut == y.VCDcut},       {"TypPoints", x.TypPoints == y.TypPoints},
        {"Cross", x.Cross == y.Cross},           {"CalibFile", strcmp(x.CalibFile, y.CalibFile) == 0},
        {"CalibScheme", strcmp(x.CalibScheme, y.CalibScheme) == 0},
    };
    for (const auto& c : calib)
        if (!c.same)
            return c.name;
    return "";
}

// The number of the last whole save, and whether a save was stopped before its end (its undo
// record is of another number), as the registry holds them.
DWORD SavedNumber(bool* unfinished = nullptr)
{
    const std::string state = Path(DigitKey, "Options save");
    const regtest::Value saved = Read(state, "Saved");
    const regtest::Value undo = Read(state, "Undo");
    if (unfinished)
        *unfinished = undo.data.size() >= 8 && *reinterpret_cast<const DWORD*>(undo.data.data() + 4) != saved.Dword();
    return saved.found ? saved.Dword() : 0;
}

}  // namespace

// The second process of AKilledSaveLeavesTheOptionsOfOneSave: saves the right table's options,
// a new number each time, until it is killed.
TEST(DigitOptionsSaver, SavesUntilKilled)
{
    if (!GetEnvironmentVariableA(SaverVariable, nullptr, 0))
        GTEST_SKIP() << "only as the second process of AKilledSaveLeavesTheOptionsOfOneSave";
    dgt::Options o;
    o.Load(nullptr, nullptr, nullptr, 1);
    for (int32_t g = std::max<int32_t>(o.area.left, 0) + 1;; ++g) {
        FillGeneration(o, g);
        o.Save(nullptr, nullptr, nullptr, 1);
    }
}

// A station killed at any moment of a save leaves the options of one save, whole: the one it
// was making or the one before, never values of both; a reading while a save runs is whole too.
TEST_F(DigitRegistry, AKilledSaveLeavesTheOptionsOfOneSave)
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof program);
    SetEnvironmentVariableA(SaverVariable, "1");
    srand(129);
    int32_t last = 0;
    int unfinished = 0;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string command = std::string("\"") + program + "\" --gtest_filter=DigitOptionsSaver.SavesUntilKilled";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        // Killed at some moment while it saves, once it has begun to save (the first value of
        // a save is the area's left edge, its number).
        const std::string settings = Path(DigitKey, "Settings");
        auto begun = [&] {
            const regtest::Value v = Read(settings, "Area left");
            return v.found && v.Dword() > DWORD(last);
        };
        for (int wait = 0; wait < 6000 && !begun(); ++wait)
            if (WaitForSingleObject(pi.hProcess, 5) != WAIT_TIMEOUT)
                break;
        EXPECT_TRUE(begun()) << "the saver did not save";
        {
            dgt::Options during;
            during.Load(nullptr, nullptr, nullptr, 1);
            int32_t g = 0;
            EXPECT_EQ("", NotOfOneSave(during, g)) << "read while a save ran, of save " << g;
        }
        WaitForSingleObject(pi.hProcess, DWORD(rand() % 25));
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, 10000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        ASSERT_EQ(9u, code) << "the saver stopped by itself";
        bool stopped = false;
        SavedNumber(&stopped);
        unfinished += stopped;
        dgt::Options o;
        o.Load(nullptr, nullptr, nullptr, 1);
        int32_t g = 0;
        EXPECT_EQ("", NotOfOneSave(o, g)) << "after the kill, values of save " << g << " and another";
        EXPECT_GE(g, last) << "an older save came back";
        last = g;
        // What the reading found is what the registry holds now, for the nesting station too.
        bool still = true;
        SavedNumber(&still);
        EXPECT_FALSE(still);
        ::Ilcalib nest;
        nest.Load(1);
        EXPECT_EQ("set " + std::to_string(g), nest.CalibScheme);
        EXPECT_FLOAT_EQ(float(g) + 0.5f, nest.OriginX);
    }
    SetEnvironmentVariableA(SaverVariable, nullptr);
    std::printf("%d of %d kills stopped a save before its end\n", unfinished, rounds);
    EXPECT_GT(unfinished, 0) << "no kill landed inside a save: the test proved nothing";
}
