// SVDigit.dll as the order manager loads it: its entry by name, and the station's window
// classes registered while it is loaded and gone after it is freed.
#include "digitizing/HandDgtParams.h"
#include "common/ModulePath.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <string>

namespace {

// The test loads the DLL from the program's folder, finds HandDgt by its plain exported name and
// checks each registered window class against a table of style, extra bytes and brush. One call
// with an incomplete block then shows how the entry refuses. After FreeLibrary the same table is
// walked again and each lookup must fail. The order counts, since handDgt points into the DLL and
// may be called only while it is loaded.
TEST(DigitModule, OffersHandDgtAndRegistersItsClassesWhileLoaded)
{
    const std::string path = GetProgramFolder() + "SVDigit.dll";
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, dll) << path;
    auto handDgt = reinterpret_cast<HandDgtFn>(reinterpret_cast<void*>(GetProcAddress(dll, "HandDgt")));
    ASSERT_NE(nullptr, handDgt);
    const struct {
        const char* name;
        UINT style;
        int extra;
        int brush;
    } classes[] = {
        {"DigitArrea", CS_BYTEALIGNCLIENT | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, int(sizeof(LONG_PTR)), BLACK_BRUSH},
        {"DView", CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW, 0, LTGRAY_BRUSH},
        {"DTools", CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW, 0, LTGRAY_BRUSH},
        {"DCalib", CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW, 0, LTGRAY_BRUSH},
        {"WCvacuum", CS_BYTEALIGNCLIENT | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 0, BLACK_BRUSH},
        {"VacuumMenu", CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW, 0, LTGRAY_BRUSH},
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        ASSERT_TRUE(GetClassInfoExA(dll, c.name, &wc));
        EXPECT_EQ(c.style, wc.style);
        EXPECT_EQ(c.extra, wc.cbWndExtra) << "a pointer fits the main window's extra word";
        EXPECT_EQ(HBRUSH(GetStockObject(c.brush)), wc.hbrBackground);
        EXPECT_NE(nullptr, wc.hIcon) << "the module's icon";
        EXPECT_NE(nullptr, wc.hCursor);
    }
    // A block without parent window is refused before anything is made.
    HandDgtParams block{};
    HandDgtArea area{};
    block.areas = &area;
    block.areaCount = 1;
    block.windowCount = 1;
    // A nonzero marker, so that a status left alone can be told from one written as zero: the
    // refusal sets the block's status to 1 and must leave the area's at 0x55.
    area.areaStatus = 0x55;
    EXPECT_EQ(0, handDgt(&block, "-1"));
    EXPECT_EQ(1u, block.status);
    EXPECT_EQ(0x55u, area.areaStatus);
    ASSERT_TRUE(FreeLibrary(dll));
    // Windows does not drop a DLL's classes when the DLL is unloaded, so these lookups fail only
    // if the module unregistered the classes itself.
    for (const auto& c : classes) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        EXPECT_FALSE(GetClassInfoExA(dll, c.name, &wc)) << c.name << " unregistered";
    }
}

}  // namespace
