// The runtime library once loaded: its window classes, its string table, and the switch of
// its own language with real language libraries (YRDDEU0407.DLL; YRDITA0410.DLL is missing).
#include "runtime/YRDLLMain.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>

namespace {

HMODULE Yrdll()
{
    return GetModuleHandleA("YRDLL.dll");
}

// The library's own string loader (each module carries its own one).
std::string YrdllString(uint16_t id)
{
    using Fn = char* (*)(uint16_t);
    auto load = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(Yrdll(), "_Z14LangLoadStringt")));
    if (load == nullptr)
        return "<no loader>";
    const char* s = load(id);
    return s ? s : "<null>";
}

TEST(Startup, RegistersTheMagnifierClassesWithTheLibraryInstance)
{
    WNDCLASSEXA frame = {};
    frame.cbSize = sizeof frame;
    ASSERT_TRUE(GetClassInfoExA(Yrdll(), "YRN_DSP_Magnify", &frame));
    EXPECT_EQ(UINT(CS_BYTEALIGNCLIENT), frame.style);
    EXPECT_EQ(GetStockObject(LTGRAY_BRUSH), frame.hbrBackground);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), frame.hCursor);
    WNDCLASSEXA view = {};
    view.cbSize = sizeof view;
    ASSERT_TRUE(GetClassInfoExA(Yrdll(), "MagnifyKukuc", &view));
    EXPECT_EQ(0u, view.style);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), view.hbrBackground);
}

TEST(Startup, StringTableHoldsTheLibraryTexts)
{
    const char* const texts[] = {
        "Distance", "&Move", "Zoom", "Zoom &Input", "Measure", "&Size", "&Hide", "&Reset zoom", "Logging",
        "Logging Files (*.log)|*.log|All files (*.*)|*.*||", "Do not open privacy log file %s\n",
        "Unrecognized internal syslog facility code %d\n", "syslog_severity: bad severity %d", "Severity debug",
        "Severity info", "Severity notice", "Severity warning", "Severity error", "Severity critical",
        "syslog_severity: bad severity %d", "fatal_remove_cleanup: no such cleanup function: 0x%llx 0x%llx\n",
        "&Abort", "&Retry", "&Ignore", "&Cancel", "&Yes", "&No", "&Ok"};
    for (int id = 1; id <= 28; ++id) {
        char text[256] = "";
        LoadStringA(Yrdll(), id, text, sizeof text);
        EXPECT_STREQ(texts[id - 1], text) << "string " << id;
    }
}

TEST(Startup, SetLanguageSwitchesTheLibraryTexts)
{
    struct Step {
        uint16_t language;
        const char* move;
        const char* measure;
    } steps[] = {
        {0x409, "&Move", "Measure"},          // the default: nothing to do
        {0x407, "&Verschieben", "Messen"},    // from the German library
        {0x410, "&Verschieben", "Messen"},    // no Italian library: German stays
        {0x407, "&Verschieben", "Messen"},    // the same again
        {0x409, "&Move", "Measure"},          // back to the own resources
    };
    for (const Step& s : steps) {
        YRDLLSetLanguage(s.language);
        EXPECT_EQ(s.move, YrdllString(2)) << std::hex << s.language;
        EXPECT_EQ(s.measure, YrdllString(5)) << std::hex << s.language;
    }
}

}  // namespace
