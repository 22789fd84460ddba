/*
 * Holds the names and defaults of the shared settings and switches in tables, and runs defaults,
 * reading, writing and default lookup over those same tables. The values are split by member type
 * and storage form, because each table has a single type. The area margins are a nested rectangle
 * outside the tables, so each settings function treats them separately. Reading falls back on what
 * is in memory, so an object needs its defaults before its first read. Window placements are
 * handled apart, by pointing each record at its side's section.
 */
#include "nesting/station/model/HN_OptionSets.h"

namespace hn_opt {

namespace {

// The names are registry keys, some with spaces and some with underscores; changing one would
// orphan the values users have already stored.
const IntField<HN_SharedSettings> SettingInts[] = {
    {&HN_SharedSettings::cursor, "cursor", 0},
    {&HN_SharedSettings::width_cursor_line, "width_cursor_line", 1},
    {&HN_SharedSettings::view_piece, "view_piece", 1},
    {&HN_SharedSettings::x_size, "x_size", 94487},
    {&HN_SharedSettings::y_size, "y_size", 39369},
    {&HN_SharedSettings::ActualColor, "Actual color", 0},
    {&HN_SharedSettings::WasteMethod, "Waste method", 1},
    {&HN_SharedSettings::BaseUnit, "Base unit", 2},
};
// Held as 4-byte integers but stored as one-byte values, so moving a row to SettingInts would
// change its stored form.
const FlagField<HN_SharedSettings> SettingFlags[] = {
    {&HN_SharedSettings::view_work_area, "view_work_area", 1},
    {&HN_SharedSettings::reduce_points, "reduce_points", 0},
    {&HN_SharedSettings::print_piece_type, "print_piece_type", 1},
    {&HN_SharedSettings::auto_save_win_param, "auto save win param", 0},
};
const ByteField<HN_SharedSettings> SettingBytes[] = {
    {&HN_SharedSettings::view_grid, "view grid", 1},
    {&HN_SharedSettings::view_piece_xaxis, "view piece xaxis", 0},
    {&HN_SharedSettings::view_piece_yaxis, "view piece yaxis", 0},
    {&HN_SharedSettings::view_NestOnCentre, "view_NestOnCentre", 0},
};
// Floats in memory, doubles in the registry; ReadValue keeps the current value when the stored one
// is not finite or does not fit a float.
const RealField<HN_SharedSettings> SettingReals[] = {
    {&HN_SharedSettings::min_dist_cursor_points, "min_dist_cursor_points", 78.74f},
    {&HN_SharedSettings::square_size, "square size", 393.7f},
    {&HN_SharedSettings::grid_x, "grid x", 3936.96f},
    {&HN_SharedSettings::grid_y, "grid y", 3936.96f},
    {&HN_SharedSettings::grid_z, "grid z", 0.0f},
    {&HN_SharedSettings::grid_angle, "grid angle", 45.0f},
};

const FlagField<HN_SharedSwitches> SwitchFlags[] = {
    {&HN_SharedSwitches::NThide, "NThide", 0},
    {&HN_SharedSwitches::NIhide, "NIhide", 1},
    {&HN_SharedSwitches::Internal, "Internal", 1},
    {&HN_SharedSwitches::ShowMagnify, "ShowMagnify", 0},
    {&HN_SharedSwitches::RealPSM, "RealPSM", 0},
    {&HN_SharedSwitches::ToolExtent, "ToolExtent", 1},
    {&HN_SharedSwitches::NewMenuColor, "NewMenuColor", 1},
    {&HN_SharedSwitches::ChooseVCD, "ChooseVCD", 1},
};
const IntField<HN_SharedSwitches> SwitchInts[] = {
    {&HN_SharedSwitches::RightVCD, "RightVCD", 0},
    {&HN_SharedSwitches::LeftVCD, "LeftVCD", 0},
};

// Names and fields are paired by index, so both arrays must keep the same order or margins would
// be swapped.
const char* const AreaNames[4] = {"Area left", "Area top", "Area right", "Area bottom"};
int32_t LRECT::*const AreaFields[4] = {&LRECT::left, &LRECT::top, &LRECT::right, &LRECT::bottom};

}  // namespace

void Defaults(HN_SharedSettings& s)
{
    s.area.Set(0, 0, 0, 0);
    Defaults(s, SettingInts);
    Defaults(s, SettingFlags);
    Defaults(s, SettingBytes);
    Defaults(s, SettingReals);
}

void Defaults(HN_SharedSwitches& s)
{
    Defaults(s, SwitchFlags);
    Defaults(s, SwitchInts);
}

void Read(HN_SharedSettings& s, const OPT_RegOptions& reg)
{
    // Each margin passes its current value as the default, as the table rows do.
    for (int i = 0; i < 4; ++i)
        s.area.*AreaFields[i] = reg.GetInt(AreaNames[i], s.area.*AreaFields[i], Hive);
    Read(s, reg, SettingInts);
    Read(s, reg, SettingFlags);
    Read(s, reg, SettingBytes);
    Read(s, reg, SettingReals);
}

void Read(HN_SharedSwitches& s, const OPT_RegOptions& reg)
{
    Read(s, reg, SwitchFlags);
    Read(s, reg, SwitchInts);
}

void Write(const HN_SharedSettings& s, const OPT_RegOptions& reg)
{
    for (int i = 0; i < 4; ++i)
        reg.WriteInt(AreaNames[i], s.area.*AreaFields[i], Hive);
    Write(s, reg, SettingInts);
    Write(s, reg, SettingFlags);
    Write(s, reg, SettingBytes);
    Write(s, reg, SettingReals);
}

void Write(const HN_SharedSwitches& s, const OPT_RegOptions& reg)
{
    Write(s, reg, SwitchFlags);
    Write(s, reg, SwitchInts);
}

int FindDefault(const HN_SharedSettings& s, const int32_t& member, int32_t& target)
{
    // The lookup compares addresses, so member must refer to the field inside s itself; a copy
    // with the same value is not found. Both tables hold int32_t members, so both are searched
    // here.
    return FindDefaultIn(s, &member, target, SettingInts, SettingFlags);
}

int FindDefault(const HN_SharedSettings& s, const uint8_t& member, uint8_t& target)
{
    return FindDefaultIn(s, &member, target, SettingBytes);
}

int FindDefault(const HN_SharedSettings& s, const float& member, float& target)
{
    return FindDefaultIn(s, &member, target, SettingReals);
}

int FindDefault(const HN_SharedSettings& s, const LRECT& member, LRECT& target)
{
    // The area as a whole is recognised by its address; its four margins have no defaults of their
    // own in the tables.
    if (&member != &s.area)
        return 0;
    target.Set(0, 0, 0, 0);
    return 1;
}

int FindDefault(const HN_SharedSwitches& s, const int32_t& member, int32_t& target)
{
    return FindDefaultIn(s, &member, target, SwitchFlags, SwitchInts);
}

const char* SideSettings(int side)
{
    return side == 0 ? "Settings\\Left" : "Settings\\Right";
}

void PlaceOnSide(const char* application, int side, const SidePlacement* rows, size_t count, bool save)
{
    for (size_t i = 0; i < count; ++i) {
        const SidePlacement& row = rows[i];
        // A row without a window is skipped before its record is touched, so the record keeps its
        // earlier keys.
        if (!row.window)
            continue;
        // The keys are set before saving or restoring, since they decide which side's section the
        // record uses.
        row.record->SetKeys("Ombrel", application, SideSettings(side));
        if (save) {
            row.record->Save(row.name, row.window);
            continue;
        }
        // The default place goes first so that Restore, coming after it, has the last word.
        if (row.defaultPlace)
            row.defaultPlace(*row.record, row.window);
        row.record->Restore(row.name, row.window);
    }
}

}  // namespace hn_opt
