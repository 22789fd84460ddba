// The colour sets and side placements that both stations' option classes take from one home, in
// both configurations: each under its own station's key, never the other's.
#include "digitizing/model/DGT_Options.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/tests/RegistryFixture.h"

#include <gtest/gtest.h>
#include <string>

using regtest::Path;
using regtest::Read;

namespace {

const char* const NestKey = "Software\\Ombrel\\Sarvel\\Nest";
const char* const DigitKey = "Software\\Ombrel\\Sarvel\\Digit";

void ClearBoth()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, NestKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, DigitKey);
}

// A changed colour of the last template, saved, lands in that template's section of the
// station's key and comes back into a fresh set; a copy takes the colours and keeps its section.
template <class Set>
void ColourTemplates(const char* key, int templates)
{
    Set sets[8];
    Set::TemplatesToDefaults(sets, templates);
    Set& last = sets[templates - 1];
    const std::string section = "Color" + std::to_string(templates);
    EXPECT_STREQ(section.c_str(), last.GetSection());
    last[Set::Count - 1] = RGB(1, 2, 3);
    last.Save();
    EXPECT_EQ("1 2 3", Read(Path(key, section.c_str()), Set::RegistryName(Set::Count - 1)).Text());
    EXPECT_EQ(nullptr, Set::RegistryName(Set::Count));

    Set fresh[8];
    Set::TemplatesToDefaults(fresh, templates);
    fresh[templates - 1].Load();
    EXPECT_EQ(RGB(1, 2, 3), fresh[templates - 1][Set::Count - 1]);
    fresh[0] = last;
    EXPECT_EQ(RGB(1, 2, 3), fresh[0][Set::Count - 1]);
    EXPECT_STREQ("Color1", fresh[0].GetSection());
}

int defaultsAsked = 0;
void AskDefault(OPT_WindowPos&, HWND)
{
    ++defaultsAsked;
}

// Side 0 places under Settings\Left, any other side under Settings\Right of the station's key; a
// window not given is neither saved nor restored, and the default place is asked for before a
// restore only.
TEST(OptionSets, ColoursAndPlacementsOfBothStationsKeepToTheirOwnKeys)
{
    HWND shown = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "shown", WS_POPUP, 30, 40, 200, 120, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, shown);
    const struct {
        const char* application;
        const char* key;
        const char* otherKey;
        void (*colours)(const char*, int);
        int templates;
        int side;
        const char* section;
        const char* otherSection;
    } cases[] = {
        {"Sarvel\\Nest", NestKey, DigitKey, ColourTemplates<::Color>, 8, 0, "Settings\\Left", "Settings\\Right"},
        {"Sarvel\\Nest", NestKey, DigitKey, ColourTemplates<::Color>, 8, 3, "Settings\\Right", "Settings\\Left"},
        {"Sarvel\\Digit", DigitKey, NestKey, ColourTemplates<dgt::Color>, 4, 0, "Settings\\Left", "Settings\\Right"},
        {"Sarvel\\Digit", DigitKey, NestKey, ColourTemplates<dgt::Color>, 4, 1, "Settings\\Right", "Settings\\Left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.application) + " side " + std::to_string(c.side));
        ClearBoth();
        c.colours(c.key, c.templates);

        defaultsAsked = 0;
        OPT_WindowPos tool("Ombrel", c.application, "Settings"), view("Ombrel", c.application, "Settings");
        const hn_opt::SidePlacement rows[] = {{&tool, shown, "ToolWin", AskDefault}, {&view, nullptr, "ViewWin", AskDefault}};
        SetWindowPos(shown, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        hn_opt::PlaceOnSide(c.application, c.side, rows, 2, true);
        EXPECT_EQ(0, defaultsAsked);
        EXPECT_STREQ("Settings", view.GetSection());
        EXPECT_EQ(44u, Read(Path(c.key, c.section), "ToolWin").data.size());
        EXPECT_FALSE(Read(Path(c.key, c.section), "ViewWin").found);
        EXPECT_FALSE(regtest::KeyExists(Path(c.key, c.otherSection)));
        EXPECT_FALSE(regtest::KeyExists(c.otherKey));

        SetWindowPos(shown, nullptr, 300, 310, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        hn_opt::PlaceOnSide(c.application, c.side, rows, 2, false);
        EXPECT_EQ(1, defaultsAsked);
        RECT r{};
        GetWindowRect(shown, &r);
        EXPECT_EQ(30, r.left);
        EXPECT_EQ(40, r.top);
    }
    DestroyWindow(shown);
    ClearBoth();
}

}  // namespace
