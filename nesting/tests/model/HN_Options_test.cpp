/*
 * Checks how the station's option classes exchange their values with the registry, and two
 * calculations that need no registry. The registry tests work from both ends: they write raw
 * values and look at the members after Load, or change members, call Save and read back the raw
 * type, size and bytes. The side number passed to Load and Save decides which Left or Right
 * sections take part, while the shared sections stay the same. The tests that expect defaults
 * count on the station's keys being absent when they start. The remaining tests compare
 * SetDefault, copying, the accepted offset and the polygon area with values worked out by hand.
 */
#include "nesting/station/model/HN_Options.h"
#include "nesting/tests/RegistryFixture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

using regtest::Path;
using regtest::Read;
using regtest::NestKey;
using regtest::CalibKey;

namespace {

// TEST_F takes its suite name from the class, so the empty subclass gives these tests a name of
// their own while they keep what StationRegistry provides.
class OptionsRegistry : public regtest::StationRegistry {};

// The cases are brace-initialised, so a member must convert to int32_t without narrowing. One-byte
// flags and 32-bit signed members fit in the same table; a float or an unsigned 32-bit member
// would not compile here.
struct IntCase { const char* what; int32_t got; int32_t want; };
struct RealCase { const char* what; float got; float want; };

// EXPECT rather than ASSERT lets the loop go on after a mismatch. All failures come from the same
// source line, so the label is what tells them apart.
void ExpectInts(const std::vector<IntCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// The tolerance is absolute. Near the largest value compared here, 10000, neighbouring floats lie
// about 0.00098 apart, so 1e-3 allows a single rounding step there and several steps for the
// smaller values.
void ExpectReals(const std::vector<RealCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_NEAR(c.got, c.want, 1e-3) << c.what;
}

std::string ExeFolder()
{
    char path[MAX_PATH];
    // A null module handle asks for the executable of the running process, so under test this is
    // the folder of the test program.
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.rfind('\\') + 1);
}

}  // namespace

TEST_F(OptionsRegistry, FreshRegistryYieldsEveryDefault)
{
    Options o;
    // The last argument is the side. 1 selects the Right sections, 0 the Left ones.
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    // The strings are only labels for failure messages; the lookup by registry name happens inside
    // Load. GetSide is the odd one out in the list: it reports the 1 passed to Load, not a
    // default.
    ExpectInts({
        {"Area left", o.area.left, 0}, {"Area bottom", o.area.bottom, 0},
        {"cursor", o.cursor, 0}, {"width_cursor_line", o.width_cursor_line, 1},
        {"view_piece", o.view_piece, 1}, {"SequenceCutDirection", o.SequenceCutDirection, 0},
        {"NestomatDirection", o.NestomatDirection, 0}, {"TypeNestomat", o.TypeNestomat, 0},
        {"MethodNestomat", o.MethodNestomat, 1}, {"RotateNestomat", o.RotateNestomat, 3},
        {"StartXNestomat", o.StartXNestomat, 0}, {"StartYNestomat", o.StartYNestomat, 0},
        {"SizeXNestomat", o.SizeXNestomat, 94487}, {"SizeYNestomat", o.SizeYNestomat, 39369},
        {"Manual/AutoSequenceCut", o.ManualAutoSequenceCut, 1},
        {"view_work_area", o.view_work_area, 1}, {"view_cursor_axis", o.view_cursor_axis, 0},
        {"view_nest_internal", o.view_nest_internal, 0}, {"view_cursor_internal", o.view_cursor_internal, 0},
        {"ViewMargin", o.ViewMargin, 0}, {"reduce_points", o.reduce_points, 0},
        {"view_nest_axis", o.view_nest_axis, 0}, {"print_piece_type", o.print_piece_type, 1},
        {"auto save win param", o.auto_save_win_param, 0}, {"state", o.state, 0},
        {"CursorOffset", o.CursorOffset, 0}, {"CursorFill", o.CursorFill, 0},
        {"ZerroPosFilter", o.ZerroPosFilter, 0}, {"x_size", o.x_size, 94487}, {"y_size", o.y_size, 39369},
        {"Actual color", o.ActualColor, 0}, {"Waste method", o.WasteMethod, 1},
        {"piece view left", o.piece_view_left, 150}, {"piece view top", o.piece_view_top, 150},
        {"view grid", o.view_grid, 1}, {"view piece xaxis", o.view_piece_xaxis, 0},
        {"view piece yaxis", o.view_piece_yaxis, 0}, {"ViewMenuInNest", o.ViewMenuInNest, 1},
        {"view_NestOnCentre", o.view_NestOnCentre, 0}, {"XParkPos_mm", o.XParkPos_mm, 0},
        {"YParkPos_mm", o.YParkPos_mm, 0}, {"Use_Parking", o.Use_Parking, 0},
        {"new piece menu", o.new_piece_menu, 0}, {"Base unit", o.BaseUnit, 2},
        // Bump
        {"opakovani_uskok", o.bump.opakovani_uskok, 5}, {"shift", o.bump.shift, 1},
        {"overlaped", o.bump.overlaped, 1}, {"OverlapedMaterial", o.bump.OverlapedMaterial, 1},
        {"offset acept", o.bump.offset_acept, 0}, {"offset mat acept", o.bump.offset_mat_acept, 1},
        {"all offset ignore if material", o.bump.all_offset_ignore, 0},
        // System
        {"NThide", o.system.NThide, 0}, {"NIhide", o.system.NIhide, 1}, {"Internal", o.system.Internal, 1},
        {"SavePieceMenu", o.system.SavePieceMenu, 1}, {"ShowMagnify", o.system.ShowMagnify, 0},
        {"RealPSM", o.system.RealPSM, 0}, {"ToolExtent", o.system.ToolExtent, 1},
        {"NewMenuColor", o.system.NewMenuColor, 1}, {"ChooseVCD", o.system.ChooseVCD, 1},
        {"RightVCD", o.system.RightVCD, 0}, {"LeftVCD", o.system.LeftVCD, 0},
        {"CheckPlanNest", o.system.CheckPlanNest, 0}, {"FirstPointIntLines", o.system.FirstPointIntLines, 0},
        {"VacuumSelCol", o.system.VacuumSelCol, 0}, {"DownCountCutPieces", o.system.DownCountCutPieces, 0},
        // Ilcalib
        {"side", o.ilcalib.GetSide(), 1}, {"Line Width", o.ilcalib.LineWidth, 2}, {"Tool", o.ilcalib.Tool, 2},
        {"VCD cut", o.ilcalib.VCDcut, 1}, {"TypPoints", o.ilcalib.TypPoints, 1}, {"Cross", o.ilcalib.Cross, 1},
        {"Plot Grid", o.ilcalib.PlotGrid, 1},
        // Labels
        {"Lab Place Labels", o.labels.LabPlaceLabels, 0}, {"Lab Rotate", o.labels.LabRotate, 0},
        {"Lab Pen Number", o.labels.LabPenNumber, 2}, {"Lab Pl Sequence Numbers", o.labels.LabPlSequenceNumbers, 0},
        {"Lab Pl SizeWidth", o.labels.LabPlSizeWidth, 1}, {"Lab Pl Width", o.labels.LabPlWidth, 0},
        {"Lab Pl User Text", o.labels.LabPlUserText, 0}, {"Lab Pl Piece", o.labels.LabPlPiece, 1},
        {"Lab Pl Perimeter", o.labels.LabPlPerimeter, 0}, {"Lab Use Style Name", o.labels.LabUseStyleName, 0},
    });
    ExpectReals({
        {"min_dist_cursor_points", o.min_dist_cursor_points, 78.74f}, {"square size", o.square_size, 393.7f},
        {"grid x", o.grid_x, 3936.96f}, {"grid y", o.grid_y, 3936.96f}, {"grid z", o.grid_z, 0.0f},
        {"grid angle", o.grid_angle, 45.0f}, {"piece menu item scale", o.piece_menu_item_scale, 1.0f},
        {"uskok", o.bump.uskok, 5000.0f}, {"odskok", o.bump.odskok, 2500.0f}, {"doraz", o.bump.doraz, 10000.0f},
        {"offset", o.bump.offset, 78.74f},
        {"OriginX", o.ilcalib.OriginX, 0.0f}, {"OriginY", o.ilcalib.OriginY, 0.0f},
        {"ScalingX", o.ilcalib.ScalingX, 1.0f}, {"ScalingY", o.ilcalib.ScalingY, 1.0f},
        {"SizePoints", o.ilcalib.SizePoints, 393.70078f}, {"Lab FontSize", o.labels.LabFontSize, 210.0f},
    });
    // This default depends on where the program runs, so the expected text is built at run time
    // instead of being written out.
    EXPECT_EQ(std::string(o.ilcalib.CalibFile), ExeFolder() + "SV_Calib.bin");
    EXPECT_STREQ(o.ilcalib.CalibScheme, "default");
    EXPECT_STREQ(o.labels.LabUserText.c_str(), "");

    // The current set is template Color1 with the default colours.
    const struct { int index; COLORREF want; } colours[] = {
        {Color::Background, RGB(192, 192, 192)}, {Color::NestedBumpFlipped, RGB(255, 0, 255)},
        {Color::NestAxis, RGB(255, 255, 255)},   {Color::Leather, RGB(0, 255, 64)},
        {Color::WorkArea, RGB(128, 0, 64)},      {Color::Grid, RGB(128, 128, 128)},
        {Color::MenuBackground, RGB(192, 192, 192)}, {Color::Material1 + 5, RGB(255, 128, 0)},
        {Color::StylDefault, RGB(0, 0, 0)},      {Color::Styl1 + 9, RGB(0, 128, 0)},
    };
    // Templates count from 0 but their sections from 1, so "Actual color" 0 means
    // colorTemplate[0], stored under Color1. Both copies are compared because Load fills the
    // template and then copies the chosen one into the current set.
    for (const auto& c : colours) {
        EXPECT_EQ(o.color[c.index], c.want) << Color::RegistryName(c.index);
        EXPECT_EQ(o.colorTemplate[0][c.index], c.want) << Color::RegistryName(c.index);
    }
    // The option page's list order differs from the declaration order around the grid.
    EXPECT_EQ(o.color.ByListPosition(20), &o.color.colors[Color::MenuBackground]);
    EXPECT_EQ(o.color.ByListPosition(21), &o.color.colors[Color::Grid]);
    // A position past the end of the list yields null, so a caller has to test the pointer before
    // using it. Valid positions yield an address inside the object's own colors array, which is
    // why the checks above compare addresses.
    EXPECT_EQ(o.color.ByListPosition(47), nullptr);

    // CUTOPT reads its values in the constructor, so no Load call follows. The three strings
    // together lead to the Cutting section under NestKey.
    CUTOPT cut("Ombrel", "Sarvel\\Nest", "Cutting");
    ExpectInts({
        {"use default bin", cut.UseDefaultBin, 0}, {"use default path", cut.UseDefaultPath, 0},
        {"BackupDistance Boundary", cut.BackupDistanceBoundary, 1},
        {"BackupDistance Internal", cut.BackupDistanceInternal, 0},
        {"BackupDistance FullControl Boundary", cut.FullControlBoundary, 0},
        {"BackupDistance FullControl Internal", cut.FullControlInternal, 0},
        {"one piece plotting", cut.OnePiecePlotting, 1}, {"actual device", cut.ActualDevice, 0},
        {"number traverse", cut.NumberTraverse, 1},
    });
    EXPECT_STREQ(cut.JobPathFile, "");
    EXPECT_STREQ(cut.MatPathFile, "");
}

// Fixes the stored format, which existing registry entries depend on: changing the type or size of
// a value would make Load refuse what was saved before and fall back to the default.
TEST_F(OptionsRegistry, ValuesAreStoredWithTheirTypesAndSizes)
{
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    // Each value changed here differs from its default, so one that was not stored would show up
    // in the second object as the default.
    o.view_piece = 2;
    // 30.5 is exact in both float and double, so the stored double can later be compared without
    // rounding trouble.
    o.grid_angle = 30.5f;
    o.ManualAutoSequenceCut = 0;
    o.labels.LabUserText = CLS_String("Lot 7");
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    CUTOPT cut("Ombrel", "Sarvel\\Nest", "Cutting");
    cut.ActualDevice = 4;
    snprintf(cut.JobPathFile, sizeof cut.JobPathFile, "%s", "C:\\jobs");
    cut.Save();

    // Integers are stored as 4-byte DWORDs, flags as a single binary byte and float members
    // widened to an 8-byte binary double. Text sizes include the terminating null: "Lot 7" takes 5
    // + 1 = 6 bytes, "0 255 64" takes 8 + 1 = 9. RightVCD is a DWORD although its neighbours
    // NThide and FirstPointIntLines are single bytes.
    const struct { const char* base; const char* sub; const char* name; DWORD type; size_t size; } rows[] = {
        {NestKey, "Settings", "Area right", REG_DWORD, 4},
        {NestKey, "Settings", "view_piece", REG_DWORD, 4},
        {NestKey, "Settings", "view_work_area", REG_BINARY, 1},
        {NestKey, "Settings", "Manual/AutoSequenceCut", REG_BINARY, 1},
        {NestKey, "Settings", "ZerroPosFilter", REG_BINARY, 1},
        {NestKey, "Settings", "grid angle", REG_BINARY, 8},
        {NestKey, "Settings", "piece view top", REG_DWORD, 4},
        {NestKey, "Settings", "Base unit", REG_DWORD, 4},
        {NestKey, "Settings", "NThide", REG_BINARY, 1},
        {NestKey, "Settings", "RightVCD", REG_DWORD, 4},
        {NestKey, "Settings", "FirstPointIntLines", REG_BINARY, 1},
        {NestKey, "Settings\\Labels", "Lab FontSize", REG_BINARY, 8},
        {NestKey, "Settings\\Labels", "Lab User Text", REG_SZ, 6},
        {NestKey, "Color1", "Leather", REG_SZ, 9},
        {NestKey, "Color8", "Sty10", REG_SZ, 8},
        {NestKey, "Bump", "uskok", REG_BINARY, 8},
        {NestKey, "Bump", "offset acept", REG_BINARY, 1},
        {NestKey, "Nestomat\\Right", "SizeXNestomat", REG_DWORD, 4},
        {NestKey, "ParkingHead\\Right", "Use_Parking", REG_BINARY, 1},
        {NestKey, "ParkingHead\\Right", "XParkPos_mm", REG_DWORD, 4},
        {NestKey, "Cutting", "actual device", REG_DWORD, 4},
        {NestKey, "Cutting", "BackupDistance Boundary", REG_BINARY, 1},
        {NestKey, "Cutting", "JobPathFile", REG_SZ, 8},
        {CalibKey, "Right", "ScalingX", REG_BINARY, 8},
        {CalibKey, "Right", "Line Width", REG_DWORD, 4},
        {CalibKey, "Right", "Cross", REG_BINARY, 1},
        {CalibKey, "Right", "CalibScheme", REG_SZ, 8},
    };
    for (const auto& r : rows) {
        const regtest::Value v = Read(Path(r.base, r.sub), r.name);
        EXPECT_TRUE(v.found) << r.sub << "\\" << r.name;
        EXPECT_EQ(v.type, r.type) << r.name;
        EXPECT_EQ(v.data.size(), r.size) << r.name;
    }
    EXPECT_EQ(Read(Path(NestKey, "Settings"), "view_piece").Dword(), 2u);
    EXPECT_DOUBLE_EQ(Read(Path(NestKey, "Settings"), "grid angle").Double(), 30.5);
    EXPECT_EQ(Read(Path(NestKey, "Settings"), "Manual/AutoSequenceCut").data, std::vector<BYTE>{0});
    // Colours are stored as decimal red, green and blue separated by spaces, not as the COLORREF
    // number, which for this colour would be 0x0040FF00.
    EXPECT_EQ(Read(Path(NestKey, "Color1"), "Leather").Text(), "0 255 64");
    // "piece view left" sits where Load reads it, not in a per-side section.
    EXPECT_FALSE(Read(Path(NestKey, "Nestomat\\Right"), "piece view left").found);

    // Everything comes back.
    Options back;
    // A new object is needed here, since the old one still holds the changed values in memory and
    // would pass even if nothing were read.
    back.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(back.view_piece, 2);
    EXPECT_FLOAT_EQ(back.grid_angle, 30.5f);
    EXPECT_EQ(back.ManualAutoSequenceCut, 0);
    EXPECT_STREQ(back.labels.LabUserText.c_str(), "Lot 7");
    CUTOPT cutBack("Ombrel", "Sarvel\\Nest", "Cutting");
    EXPECT_EQ(cutBack.ActualDevice, 4);
    EXPECT_STREQ(cutBack.JobPathFile, "C:\\jobs");
}

// Load takes a value only if both its type and its size match, and a text only up to the limit of
// its member. The texts sit at a limit or just past one, except the colour, which is far too long.
// Refusing one value does not disturb the others, as the good "grid z" among the bad ones shows.
TEST_F(OptionsRegistry, ValuesOfAnotherTypeOrSizeAndOverlongTextsGiveTheDefault)
{
    const std::string settings = Path(NestKey, "Settings");
    const DWORD seven = 7;
    const BYTE two[2] = {1, 1};
    const double d = 3.0;
    const float f = 3.0f;
    regtest::WriteText(settings, "view_piece", "2");                         // text for a DWORD
    regtest::Write(settings, "view_work_area", REG_BINARY, two, 2);           // 2-byte bool
    regtest::Write(settings, "view_cursor_axis", REG_DWORD, &seven, 4);       // DWORD for a bool
    regtest::Write(settings, "grid x", REG_BINARY, &f, 4);                    // 4-byte double
    regtest::Write(settings, "grid y", REG_DWORD, &seven, 4);                 // DWORD for a double
    regtest::Write(settings, "grid z", REG_BINARY, &d, 8);                    // a good one
    regtest::WriteText(Path(NestKey, "Color1"), "Leather", std::string(120, '1'));  // over-long colour
    regtest::Write(Path(NestKey, "Color1"), "arrow", REG_DWORD, &seven, 4);   // colour not text
    regtest::WriteText(Path(CalibKey, "Left"), "CalibFile", "C:\\" + std::string(256, 'c'));  // 259: fits
    regtest::WriteText(Path(CalibKey, "Left"), "CalibScheme", std::string(299, 's'));           // over 298
    regtest::WriteText(Path(NestKey, "Settings\\Labels"), "Lab User Text", std::string(255, 'u'));  // over 254
    regtest::WriteText(Path(NestKey, "Cutting"), "JobPathFile", std::string(258, 'j'));  // 258: fits
    regtest::WriteText(Path(NestKey, "Cutting"), "MatPathFile", std::string(259, 'm'));  // over 258

    Options o;
    // Side 0, because the calibration texts above were written to the Left section.
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // The default 1 differs from the stored text "2", so converting the text to a number would be
    // noticed.
    EXPECT_EQ(o.view_piece, 1);
    EXPECT_EQ(o.view_work_area, 1);
    EXPECT_EQ(o.view_cursor_axis, 0);
    EXPECT_FLOAT_EQ(o.grid_x, 3936.96f);
    EXPECT_FLOAT_EQ(o.grid_y, 3936.96f);
    EXPECT_FLOAT_EQ(o.grid_z, 3.0f);
    EXPECT_EQ(o.color[Color::Leather], RGB(0, 255, 64));
    // Taken as a COLORREF, the stored DWORD 7 would be a very dark red; black shows that it was
    // refused.
    EXPECT_EQ(o.color[Color::Arrow], RGB(0, 0, 0));
    EXPECT_EQ(std::string(o.ilcalib.CalibFile), "C:\\" + std::string(256, 'c'));
    EXPECT_STREQ(o.ilcalib.CalibScheme, "default");
    EXPECT_STREQ(o.labels.LabUserText.c_str(), "");
    CUTOPT cut("Ombrel", "Sarvel\\Nest", "Cutting");
    EXPECT_EQ(std::string(cut.JobPathFile), std::string(258, 'j'));
    EXPECT_STREQ(cut.MatPathFile, "");

    // A calibration file name one character over its limit gives the default again.
    regtest::WriteText(Path(CalibKey, "Left"), "CalibFile", "C:\\" + std::string(257, 'c'));
    // A new object, because Load can fall back on what the member already holds. The object o
    // would bring along the 259-character name it has just loaded.
    Ilcalib fresh;
    fresh.Load(0);
    EXPECT_EQ(std::string(fresh.CalibFile), ExeFolder() + "SV_Calib.bin");
    // A path in memory longer than the read limit (the options page takes longer ones) stays
    // whole when the stored one is refused: cut, it would name another file.
    const std::string longPath = "D:\\" + std::string(300, 'p') + "\\SV_Calib.bin";
    // The path has 3 + 300 + 13 = 316 characters. CalibFile must have room for it and its null, or
    // snprintf would cut it and the comparison below would fail. The refused 260-character name is
    // still in the registry.
    snprintf(fresh.CalibFile, sizeof fresh.CalibFile, "%s", longPath.c_str());
    fresh.Load(0);
    EXPECT_EQ(std::string(fresh.CalibFile), longPath);
}

// Templates 0 to 7 are the valid choices. 8 is the first value past the end, and DWORD(-1) becomes
// -1 in a signed member, which a check of the upper bound alone would let through. Out of range,
// Load leaves the current colours as they were.
TEST_F(OptionsRegistry, ActualColourPicksATemplateOnlyInRange)
{
    regtest::WriteText(Path(NestKey, "Color3"), "Leather", "1 2 3");
    const struct { DWORD actual; bool copied; COLORREF leather; } cases[] = {
        {2, true, RGB(1, 2, 3)}, {0, true, RGB(0, 255, 64)}, {8, false, 0}, {DWORD(-1), false, 0},
    };
    for (const auto& c : cases) {
        regtest::Write(Path(NestKey, "Settings"), "Actual color", REG_DWORD, &c.actual, 4);
        Options o;
        // These two marks show whether the template was copied. Choice 2 replaces them with 1 2 3
        // from Color3 and the default background, since only Leather is stored there; choice 8
        // leaves both in place.
        o.color[Color::Leather] = 0;
        o.color[Color::Background] = RGB(9, 9, 9);
        o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(o.color[Color::Leather], c.leather) << int(c.actual);
        EXPECT_EQ(o.color[Color::Background], c.copied ? RGB(192, 192, 192) : RGB(9, 9, 9)) << int(c.actual);
    }
}

// Side 0 writes the Left sections and any positive side tried, 1 or 7, the Right ones. Side -1
// writes neither, but the shared sections are still saved.
TEST_F(OptionsRegistry, SideSelectsTheSectionsAndANegativeSideWritesNoneOfThem)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "HnOptionsPlacement";
    RegisterClassA(&wc);
    // Save needs a real window to take a placement from. Without WS_VISIBLE the popup does not
    // appear on the screen.
    HWND tool = CreateWindowExA(0, wc.lpszClassName, "tool", WS_POPUP, 10, 10, 100, 80, nullptr, nullptr,
                                wc.hInstance, nullptr);
    // ASSERT ends the test here, since a null window would make the placement checks below fail
    // for an unrelated reason.
    ASSERT_NE(tool, nullptr);

    const struct { int side; bool left; bool right; } cases[] = {{0, true, false}, {1, false, true},
                                                                 {7, false, true}, {-1, false, false}};
    for (const auto& c : cases) {
        // Sections left by the case before would otherwise be found again and spoil the checks for
        // absent keys.
        regtest::DeleteStationKeys();
        Options o;
        o.Save(tool, nullptr, nullptr, nullptr, nullptr, c.side);
        // Each entry is a printf format with one %s for the side name, so "Nestomat\\%s" gives the
        // Left and Right variants of that section.
        for (const char* section : {"Nestomat\\%s", "ParkingHead\\%s", "Settings\\%s"}) {
            char left[64], right[64];
            snprintf(left, sizeof left, section, "Left");
            snprintf(right, sizeof right, section, "Right");
            EXPECT_EQ(regtest::KeyExists(Path(NestKey, left)), c.left) << c.side << " " << left;
            EXPECT_EQ(regtest::KeyExists(Path(NestKey, right)), c.right) << c.side << " " << right;
        }
        EXPECT_EQ(regtest::KeyExists(Path(CalibKey, "Left")), c.left) << c.side;
        EXPECT_EQ(regtest::KeyExists(Path(CalibKey, "Right")), c.right) << c.side;
        // Creating a subkey also creates its parents, so with side -1 even the calibration key
        // itself must be missing.
        EXPECT_EQ(regtest::KeyExists(CalibKey), c.left || c.right) << c.side;
        // What both sides share is written whatever the side.
        EXPECT_TRUE(Read(Path(NestKey, "Settings"), "view_piece").found) << c.side;
        EXPECT_TRUE(Read(Path(NestKey, "Color8"), "arrow").found) << c.side;
        EXPECT_TRUE(Read(Path(NestKey, "Bump"), "doraz").found) << c.side;
        EXPECT_TRUE(Read(Path(NestKey, "Settings\\Labels"), "Lab Rotate").found) << c.side;
        if (c.left || c.right) {
            const std::string placements = Path(NestKey, c.left ? "Settings\\Left" : "Settings\\Right");
            // 44 bytes is the size of a WINDOWPLACEMENT: three 4-byte fields, two points of 8
            // bytes and a rectangle of 16. The other windows were passed as null, and ViewWin
            // accordingly has no value.
            EXPECT_EQ(Read(placements, "ToolWin").data.size(), 44u);
            EXPECT_FALSE(Read(placements, "ViewWin").found);
        }
    }
    DestroyWindow(tool);

    // Loaded with side 1, saved with the side it reports: the "Right" sections.
    regtest::DeleteStationKeys();
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(o.ilcalib.GetSide(), 1);
    o.ilcalib.OriginX = 12.5f;
    // Passing GetSide back to Save keeps a station's calibration in the section it was loaded
    // from.
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, o.ilcalib.GetSide());
    EXPECT_DOUBLE_EQ(Read(Path(CalibKey, "Right"), "OriginX").Double(), 12.5);
    EXPECT_FALSE(regtest::KeyExists(Path(CalibKey, "Left")));
    // Side -1 reads the "Right" sections and reports -1.
    Options neg;
    // Load and Save treat a negative side differently: Load reads the Right sections, Save skips
    // both. Values loaded this way therefore do not go back to a side section when saved with the
    // reported side.
    neg.Load(nullptr, nullptr, nullptr, nullptr, nullptr, -1);
    EXPECT_EQ(neg.ilcalib.GetSide(), -1);
    EXPECT_FLOAT_EQ(neg.ilcalib.OriginX, 12.5f);
}

TEST_F(OptionsRegistry, WrittenOnlyAndFromZeroValues)
{
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    o.system.FirstPointIntLines = 1;
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Read(Path(NestKey, "Settings"), "FirstPointIntLines").data, std::vector<BYTE>{1});
    // The byte 1 is in the registry and the member is 1 as well, yet the member ends up 0. Load
    // resets this flag instead of reading it, so it does not outlast a reload.
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(o.system.FirstPointIntLines, 0);

    // "ZerroPosFilter" is read with default 0, other flags keep the member's value.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, Path(NestKey, "Settings").c_str(), "ZerroPosFilter");
    // Both values are deleted and both members set to 1 before the Load, so the only difference
    // left is the fallback: a fixed 0 for the first flag, the member's own value for the second.
    RegDeleteKeyValueA(HKEY_CURRENT_USER, Path(NestKey, "Settings").c_str(), "CursorFill");
    o.ZerroPosFilter = 1;
    o.CursorFill = 1;
    // Set in memory after the Save, so the Load has to replace it.
    o.state = 77;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(o.ZerroPosFilter, 0);
    EXPECT_EQ(o.CursorFill, 1);
    EXPECT_EQ(o.state, 0);
}

// SetDefault writes the default of the member given as second argument into the first and returns
// 1. The member is recognised by its address, not its value, so it must be passed as a reference
// to the object's own field; a local variable or the same field of another object returns 0.
TEST(NestOptions, DefaultsComeFromOnePlace)
{
    Options o;
    int32_t i = -5;
    uint8_t b = 9;
    float f = -1.0f;
    EXPECT_EQ(o.SetDefault(i, o.RotateNestomat), 1);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(o.SetDefault(i, o.print_piece_type), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(o.SetDefault(b, o.ViewMenuInNest), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(o.SetDefault(f, o.grid_angle), 1);
    EXPECT_FLOAT_EQ(f, 45.0f);
    int32_t notAMember = 0;
    EXPECT_EQ(o.SetDefault(i, notAMember), 0);
    // A member of another object is not this object's member.
    Options other;
    EXPECT_EQ(o.SetDefault(i, other.view_piece), 0);

    EXPECT_EQ(o.bump.SetDefault(f, o.bump.odskok), 1);
    EXPECT_FLOAT_EQ(f, 2500.0f);
    EXPECT_EQ(o.system.SetDefault(i, o.system.NIhide), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(o.ilcalib.SetDefault(i, o.ilcalib.VCDcut), 1);
    EXPECT_EQ(i, 1);
    char scheme[40];
    // The text overload also takes the size of the target buffer. "default" needs 8 of the 40
    // bytes.
    EXPECT_EQ(o.ilcalib.SetDefault(scheme, sizeof scheme, o.ilcalib.CalibScheme), 1);
    EXPECT_STREQ(scheme, "default");
    COLORREF c = 0;
    EXPECT_EQ(o.color.SetDefault(c, o.color.colors[Color::LeatherThin]), 1);
    EXPECT_EQ(c, RGB(255, 255, 0));

    // Copies take the values, not the keys.
    Color a, z;
    a.Init("Color4");
    z.Init("Color6");
    z[Color::Arrow] = RGB(1, 1, 1);
    // Assignment copies the colours but leaves the section alone, so saving a afterwards would go
    // to Color4 and not overwrite Color6.
    a = z;
    EXPECT_EQ(a[Color::Arrow], RGB(1, 1, 1));
    EXPECT_STREQ(a.GetSection(), "Color4");
    Ilcalib l, r;
    // This reads whatever calibration is stored. ScalingY and CalibScheme are overwritten before
    // the copy, and the side comes from the argument, so the checks below do not depend on the
    // registry.
    r.Load(1);
    r.ScalingY = 2.5f;
    snprintf(r.CalibScheme, sizeof r.CalibScheme, "%s", "night");
    l = r;
    EXPECT_EQ(l.GetSide(), 1);
    EXPECT_FLOAT_EQ(l.ScalingY, 2.5f);
    EXPECT_STREQ(l.CalibScheme, "night");
    EXPECT_STREQ(l.GetSection(), "");
}

TEST(NestOptions, AcceptedOffsetFollowsTheAllowanceFlags)
{
    // I = ignore within material, M = material allowance, A = use allowance.
    const struct { int I, M, A; float a; float want; } rows[] = {
        {1, 0, 1, 10.0f, 10.0f},  {1, 1, 1, 10.0f, 10.0f},  // accepted
        {1, 1, 0, 10.0f, 0.0f},                             // not accepted
        {0, 1, 1, 10.0f, 0.0f},   {0, 1, 0, 10.0f, -5.0f},
        {0, 0, 1, 10.0f, -5.0f},  {0, 0, 0, 10.0f, 0.0f},
        // A negative allowance is never accepted.
        {0, 0, 1, -10.0f, 0.0f},  {0, 1, 1, -10.0f, 5.0f},  {1, 0, 1, -10.0f, 0.0f},
        {0, 0, 1, 0.0f, 0.0f},
    };
    for (const auto& r : rows) {
        Bump_opt b;
        b.all_offset_ignore = r.I;
        b.offset_mat_acept = r.M;
        b.offset_acept = r.A;
        // The message prints the three flags as digits and then the offset, so "010 10" points to
        // one row.
        EXPECT_FLOAT_EQ(GetAcceptedOffset(b, r.a), r.want) << r.I << r.M << r.A << " " << r.a;
    }
}

TEST(NestOptions, PolygonAreaOfClosedOutlines)
{
    // The first point is repeated at the end, so four corners make five entries.
    const tagAPOINT square[] = {{0, 0, ATR()}, {10, 0, ATR()}, {10, 10, ATR()}, {0, 10, ATR()}, {0, 0, ATR()}};
    EXPECT_DOUBLE_EQ(PolygonArea(square, 5), 100.0);
    // The closing edge is not added: an open outline counts without it.
    const tagAPOINT open[] = {{5, 10, ATR()}, {10, 10, ATR()}, {10, 20, ATR()}, {0, 20, ATR()}, {0, 10, ATR()}};
    // Adding up (x2 - x1) * (y1 + y2) / 2 over the four edges gives 50 + 0 - 200 + 0 = -150, and
    // the size of that is returned. The edge back from (0, 10) to (5, 10) would add 50 and bring
    // it to the true 100, so callers have to repeat the first point.
    EXPECT_DOUBLE_EQ(PolygonArea(open, 5), 150.0);
    const tagAPOINT closed[] = {{5, 10, ATR()}, {10, 10, ATR()}, {10, 20, ATR()}, {0, 20, ATR()},
                                {0, 10, ATR()}, {5, 10, ATR()}};
    EXPECT_DOUBLE_EQ(PolygonArea(closed, 6), 100.0);
    const tagAPOINT clockwise[] = {{0, 0, ATR()}, {0, 4, ATR()}, {3, 0, ATR()}, {0, 0, ATR()}};
    // The square above runs the other way round and is positive too, so the direction of the
    // outline does not affect the sign. The triangle has 3 * 4 / 2 = 6.
    EXPECT_DOUBLE_EQ(PolygonArea(clockwise, 4), 6.0);
    // A single point has no edge to add.
    EXPECT_DOUBLE_EQ(PolygonArea(square, 1), 0.0);
    // A null array gives 0 even with a count of 5, so the pointer is checked before any point is
    // read.
    EXPECT_DOUBLE_EQ(PolygonArea(nullptr, 5), 0.0);
}
