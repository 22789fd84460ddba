// What the option classes of both stations keep alike: the settings and window switches both
// keep under "Settings" with the same names and defaults, a colour set stored as colour strings,
// and the window placements of a table side under "Settings\Left" or "Settings\Right". Each
// station passes what differs: its registry application ("Sarvel\Nest", "Sarvel\Digit"), its
// colour table, its windows and the tables of its own values.
#pragma once
#include "nesting/station/model/HN_OptionFields.h"
#include "common/OPT_RegOptions.h"
#include "common/OPT_WindowPos.h"
#include "common/Points.h"
#include <windows.h>
#include <cstddef>
#include <cstdio>

// One colour of a set: its registry name, its default and its place in the option page's list.
struct HN_ColorRow {
    const char* name;
    COLORREF def;
    int listPosition;
};

// A set of Count colours under the keys "Ombrel", the station's application and a section
// ("Color", "Color1" ...). Set names the station's class, which gives its table as
// `static const HN_ColorRow* Rows()` (Count rows) and its application as `static const char*
// Application()`. Copies take the colours, not the keys.
template <class Set, int N> class HN_ColorSet : public OPT_RegOptions {
public:
    static const int Count = N;

    HN_ColorSet(const HN_ColorSet& other) : OPT_RegOptions(other) { *this = other; }
    HN_ColorSet& operator=(const HN_ColorSet& other)
    {
        if (this != &other)
            for (int i = 0; i < Count; ++i)
                colors[i] = other.colors[i];
        return *this;
    }

    void Load()
    {
        for (int i = 0; i < Count; ++i)
            colors[i] = GetColor(Set::Rows()[i].name, colors[i], hn_opt::Hive);
    }
    void Save() const
    {
        for (int i = 0; i < Count; ++i)
            WriteColor(Set::Rows()[i].name, colors[i], hn_opt::Hive);
    }
    // Colour by its position in the option page's list; null outside.
    COLORREF* ByListPosition(int position)
    {
        for (int i = 0; i < Count; ++i)
            if (Set::Rows()[i].listPosition == position)
                return &colors[i];
        return nullptr;
    }
    // Null outside 0 to Count - 1.
    static const char* RegistryName(int index) { return index >= 0 && index < Count ? Set::Rows()[index].name : nullptr; }

    COLORREF& operator[](int index) { return colors[index]; }
    COLORREF operator[](int index) const { return colors[index]; }
    COLORREF* Colors() { return colors; }
    const COLORREF* Colors() const { return colors; }

    COLORREF colors[Count];

protected:
    // Section "Color"; every colour 0 or its default.
    explicit HN_ColorSet(bool defaults) : OPT_RegOptions("Ombrel", Set::Application(), "Color")
    {
        for (int i = 0; i < Count; ++i)
            colors[i] = defaults ? Set::Rows()[i].def : 0;
    }
    ~HN_ColorSet() override = default;

    // The keys at section and every colour its default.
    void ToDefaults(const char* section)
    {
        SetKeys("Ombrel", Set::Application(), section);
        for (int i = 0; i < Count; ++i)
            colors[i] = Set::Rows()[i].def;
    }
    // The default of the colour `member` (one of this set's) into target; 0 for another.
    int DefaultOf(COLORREF& target, const COLORREF& member) const
    {
        const ptrdiff_t i = &member - colors;
        if (i < 0 || i >= Count)
            return 0;
        target = Set::Rows()[i].def;
        return 1;
    }

public:
    // The colour templates 1 to n, each at its defaults in section "Color<i>".
    static void TemplatesToDefaults(Set* templates, int n)
    {
        for (int i = 0; i < n; ++i) {
            char section[16];
            snprintf(section, sizeof section, "Color%d", i + 1);
            templates[i].ToDefaults(section);
        }
    }
};

// The values of section "Settings" both stations keep with the same names and defaults. A
// station's Options derives from it and reads, writes and defaults them with the hn_opt calls
// below besides its own tables.
struct HN_SharedSettings {
    LRECT area;                        // table margins: "Area left", "Area top", ...
    int32_t cursor;                    // 0 single cross, 1 double cross
    int32_t width_cursor_line;
    int32_t view_piece;                // 0 boundary only, 1 solid fill, 2 pattern fill
    int32_t x_size;                    // table extent along X
    int32_t y_size;                    // table extent along Y
    int32_t ActualColor;               // colour template in use
    int32_t WasteMethod;
    int32_t BaseUnit;                  // MTH_Units code of the display unit: 2 mm, 7 inches
    int32_t view_work_area;            // draw the work-area boundary
    int32_t reduce_points;             // thin out points closer than the point spacing
    int32_t print_piece_type;
    int32_t auto_save_win_param;
    uint8_t view_grid;
    uint8_t view_piece_xaxis;
    uint8_t view_piece_yaxis;
    uint8_t view_NestOnCentre;
    float min_dist_cursor_points;      // point spacing
    float square_size;
    float grid_x;
    float grid_y;
    float grid_z;                      // spacing along the free axis
    float grid_angle;                  // angle of the free axis, degrees
};

// The window and menu switches of section "Settings" both stations keep alike.
struct HN_SharedSwitches {
    int32_t NThide;                    // hide the tool window
    int32_t NIhide;                    // hide the info (view) window
    int32_t Internal;                  // show internal lines
    int32_t ShowMagnify;               // magnified view
    int32_t RealPSM;                   // real size in the piece menu
    int32_t ToolExtent;                // the tool window shows the full toolbar
    int32_t NewMenuColor;              // colours given by the order
    int32_t ChooseVCD;                 // ask for the cutting device at each cut
    int32_t RightVCD;                  // device of the right table, 0 none
    int32_t LeftVCD;                   // the same for the left (single) table
};

namespace hn_opt {

// Every shared value at its default (the margins 0).
void Defaults(HN_SharedSettings& s);
void Defaults(HN_SharedSwitches& s);
// Reads the shared values from reg's section, the values in memory serving as defaults.
void Read(HN_SharedSettings& s, const OPT_RegOptions& reg);
void Read(HN_SharedSwitches& s, const OPT_RegOptions& reg);
void Write(const HN_SharedSettings& s, const OPT_RegOptions& reg);
void Write(const HN_SharedSwitches& s, const OPT_RegOptions& reg);
// The default of the shared value at `member` of s into target; 0 when it is none of them.
int FindDefault(const HN_SharedSettings& s, const int32_t& member, int32_t& target);
int FindDefault(const HN_SharedSettings& s, const uint8_t& member, uint8_t& target);
int FindDefault(const HN_SharedSettings& s, const float& member, float& target);
int FindDefault(const HN_SharedSettings& s, const LRECT& member, LRECT& target);
int FindDefault(const HN_SharedSwitches& s, const int32_t& member, int32_t& target);

// The section of a table side: "Settings\Left" for side 0, "Settings\Right" for any other.
const char* SideSettings(int side);

// A window whose placement is kept per table side.
struct SidePlacement {
    OPT_WindowPos* record;
    HWND window;                                   // 0: left alone
    const char* name;                              // "ToolWin" ...
    void (*defaultPlace)(OPT_WindowPos&, HWND);    // before a restore; may be null
};
// Points each record of a given window at the side's section of the application and saves or
// restores its placement there.
void PlaceOnSide(const char* application, int side, const SidePlacement* rows, size_t count, bool save);

}  // namespace hn_opt
