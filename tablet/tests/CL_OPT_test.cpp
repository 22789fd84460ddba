// The module's registry settings under HKEY_CURRENT_USER\Software\OMBREL\Digitise.
#include "tablet/CL_OPT.h"
#include <gtest/gtest.h>
#include <cstring>

namespace {

const char* const KEY = "Software\\OMBREL\\Digitise";
const char* const FAV_KEY = "Software\\OMBREL\\PVX Varnelsworth";

// Both registry trees are deleted before and after each test, so a test starts with nothing stored
// and leaves nothing behind. These are real keys of the current user, so a run also wipes settings
// kept there.
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The results are ignored because deleting a tree that does not exist fails, which is the
        // normal state here.
        RegDeleteTreeA(HKEY_CURRENT_USER, KEY);
        RegDeleteTreeA(HKEY_CURRENT_USER, FAV_KEY);
    }
    void TearDown() override { SetUp(); }
    // Writes a value past CL_OPT, so a test can store a type or size that Load does not accept.
    // The size is in bytes and for REG_SZ includes the closing null. A failed ASSERT leaves only
    // this function, not the calling test.
    static void Raw(const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\OMBREL\\Digitise\\System", 0,
                                                 nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
};

}  // namespace

TEST_F(Options, AnEmptyKeyGivesTheDefaults)
{
    CL_OPT o(OMBREL, "Digitise", "System");
    o.Load(nullptr);
    EXPECT_EQ(1u, o.autoSavePlacement);
    EXPECT_EQ(7u, o.baseUnit);
    EXPECT_EQ(18000u, o.xSize);
    EXPECT_EQ(12000u, o.ySize);
    EXPECT_FLOAT_EQ(80.0f, o.traceSpace);
    EXPECT_EQ(2u, o.comPort);
    EXPECT_STREQ("COM2", o.comText);
    EXPECT_EQ(9600u, o.port.BaudRate);
    EXPECT_EQ(8, o.port.ByteSize);
    EXPECT_EQ(0, o.port.Parity);
    EXPECT_EQ(0, o.port.StopBits);
    EXPECT_EQ(2u, o.port.fRtsControl);
    EXPECT_EQ(0u, o.useSpline);
    EXPECT_EQ(2u, o.smoothingPoints);
    EXPECT_EQ(16u, o.cursorButtons);
    EXPECT_EQ(0u, o.tabletType);
    EXPECT_STREQ("Digitized", o.defaultStyle);
    EXPECT_STREQ("", o.defaultSize);
    EXPECT_STREQ("", o.defaultWidth);
    EXPECT_STREQ("", o.lastDir);
    EXPECT_EQ(0, std::memcmp(CL_OPT::DEFAULT_BUTTON_FUNCTIONS, o.buttonFunctions, sizeof o.buttonFunctions));
    EXPECT_EQ(70u, o.buttonFunctions[8]);
}

TEST_F(Options, SavedValuesComeBack)
{
    {
        // The inner block ends the saving object, so what the second object loads can only have
        // come from the registry.
        CL_OPT o(OMBREL, "Digitise", "System");
        o.smoothingPoints = 5;
        o.useSpline = 1;
        o.comPort = 5;
        o.tabletType = TABLET_KD5000;
        o.traceSpace = 120.5f;
        o.port.BaudRate = 19200;
        o.port.fRtsControl = 1;
        o.buttonFunctions[3] = 90;
        lstrcpyA(o.defaultStyle, "Boot");
        lstrcpyA(o.defaultSize, "42");
        lstrcpyA(o.defaultWidth, "F");
        o.Save(nullptr);
        o.SaveDefaults();
    }
    CL_OPT o(OMBREL, "Digitise", "System");
    o.Load(nullptr);
    EXPECT_EQ(5u, o.smoothingPoints);
    EXPECT_EQ(1u, o.useSpline);
    EXPECT_EQ(5u, o.comPort);
    // Only comPort was set, to 5; the text is derived from the number on loading.
    EXPECT_STREQ("COM5", o.comText);
    EXPECT_EQ(3u, o.tabletType);
    EXPECT_FLOAT_EQ(120.5f, o.traceSpace);
    EXPECT_EQ(19200u, o.port.BaudRate);
    EXPECT_EQ(1u, o.port.fRtsControl);
    EXPECT_EQ(90u, o.buttonFunctions[3]);
    EXPECT_STREQ("Boot", o.defaultStyle);
    EXPECT_STREQ("42", o.defaultSize);
    EXPECT_STREQ("F", o.defaultWidth);
}

TEST_F(Options, ValuesOfAnotherTypeOrSizeKeepTheField)
{
    const float shortTrace = 5.0f;
    Raw("Trace space", REG_BINARY, &shortTrace, 4);
    Raw("COM", REG_SZ, "7", 2);
    // Sixteen bytes are fewer than the table needs. A partial copy would put 1 in entry 0; the 10
    // expected below shows that the stored table is taken whole or not at all.
    const uint32_t fewButtons[4] = {1, 2, 3, 4};
    Raw("CursorButtonsFc", REG_BINARY, fewButtons, sizeof fewButtons);
    Raw("Smoothing points", REG_BINARY, "\x05", 1);
    Raw("default style", REG_DWORD, "\x01\0\0\0", 4);
    CL_OPT o(OMBREL, "Digitise", "System");
    o.Load(nullptr);
    EXPECT_FLOAT_EQ(80.0f, o.traceSpace);
    EXPECT_EQ(2u, o.comPort);
    EXPECT_EQ(2u, o.smoothingPoints);
    EXPECT_EQ(10u, o.buttonFunctions[0]);
    EXPECT_STREQ("Digitized", o.defaultStyle);
}

TEST_F(Options, SaveLastDirKeepsDriveAndFolder)
{
    CL_OPT o(OMBREL, "Digitise", "System");
    // Everything after the last backslash is cut and the backslash itself kept. There is no call
    // to Save: the folder is in the registry once this returns, as the second object shows.
    o.SaveLastDir("C:\\data\\cut files\\piece.cut");
    EXPECT_STREQ("C:\\data\\cut files\\", o.lastDir);
    CL_OPT again(OMBREL, "Digitise", "System");
    again.Load(nullptr);
    EXPECT_STREQ("C:\\data\\cut files\\", again.lastDir);
}

TEST_F(Options, FavouriteFoldersAreDistinctRegardlessOfCase)
{
    OPT_RegListString list(OMBREL, "PVX Varnelsworth", "Favourite Dirs", 1);
    EXPECT_EQ(1, list.Add("C:\\Cut\\Shoes"));
    EXPECT_EQ(2, list.Add("D:\\Leather"));
    // Add returns the number of items after the call, so a folder that differs only in case leaves
    // it at 2, and the first spelling is the one kept.
    EXPECT_EQ(2, list.Add("c:\\cut\\SHOES"));
    OPT_RegListString reread(OMBREL, "PVX Varnelsworth", "Favourite Dirs", 1);
    ASSERT_EQ(2, reread.NumItems());
    char buffer[260];
    uint32_t size = sizeof buffer;
    ASSERT_NE(nullptr, reread.GetItem(0, buffer, &size));
    EXPECT_STREQ("C:\\Cut\\Shoes", buffer);
    // Clears the stored list and not just this object's view of it, which is why a fresh object
    // counts 0.
    reread.RemoveAll();
    OPT_RegListString after(OMBREL, "PVX Varnelsworth", "Favourite Dirs", 1);
    EXPECT_EQ(0, after.NumItems());
}

TEST_F(Options, TheWindowPlacementIsKeptAsMain)
{
    HWND w = CreateWindowExA(0, "STATIC", "placement", WS_OVERLAPPEDWINDOW, 120, 80, 400, 300, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, w);
    {
        CL_OPT o(OMBREL, "Digitise", "System");
        o.Save(w);
    }
    // Moves the window off the saved place, so the width of 400 and the left edge of 120 checked
    // below can only come from Load.
    MoveWindow(w, 10, 10, 200, 150, FALSE);
    CL_OPT o(OMBREL, "Digitise", "System");
    o.Load(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(400, r.right - r.left);
    EXPECT_EQ(120, r.left);
    DestroyWindow(w);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\OMBREL\\Digitise\\Window Positions", 0,
                                           KEY_READ, &key));
    DWORD size = 0;
    // A null data pointer asks only for the size; 44 bytes is the size of a WINDOWPLACEMENT.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Main", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(44u, size);
    RegCloseKey(key);
}
