// The Wintab tablet against the test library (tests/wintab), put where the module looks for the
// real one: Wintab32.dll in the system folder, taken as native by Wine.
#include "tablet/DigitizerHolder.h"
#include "tablet/Digitizer.h"
#include "tablet/DRV_Tablet.h"
#include "tablet/Wintab.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that is missing or cannot be opened gives an empty string, which the checks for an empty
// log rely on. Binary mode keeps "\r\n" as it stands, so the report's line ends are compared too.
std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The search resumes one character after each hit, so overlapping hits would each count.
int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// The window the reader thread reports to: it records every tablet message.
struct Recorder {
    std::vector<std::pair<WPARAM, LPARAM>> packets;
    int sizes = 0;
    WPARAM width = 0;
    LPARAM height = 0;
    HWND hwnd = nullptr;
    // Messages arrive here already during CreateWindowExA, before the constructor has stored its
    // pointer. The user data is still zero then, so those messages go to DefWindowProcA.
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == TABLET_PACKET) {
            self->packets.emplace_back(wp, lp);
            return 0;
        }
        if (self && m == TABLET_SIZE) {
            ++self->sizes;
            self->width = wp;
            self->height = lp;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    Recorder()
    {
        // The class stays registered for the life of the process. A second Recorder therefore
        // fails to register it and creates its window from the existing class, which is why the
        // result is not checked.
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TabletRecorder";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "TabletRecorder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        // The window keeps the raw address of this object, so a Recorder must stay where it was
        // built. The tests declare it before the holder, so it also outlives the holder.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
    ~Recorder() { DestroyWindow(hwnd); }
    // Messages are recorded only while this thread pumps them, so the wait has to pump and not
    // just sleep. It returns false when the time runs out first.
    bool WaitFor(size_t n, DWORD ms = 10000)
    {
        // The signed difference in the loop survives the wrap of the tick count. Starting at
        // 0xFFFFFFF0 with 10000 ms, end wraps to 0x2700, and end minus the start is still 10000.
        const DWORD end = GetTickCount() + ms;
        while (packets.size() < n && int(end - GetTickCount()) > 0)
            svtest::PumpMessages(5);
        return packets.size() >= n;
    }
};

class Wintab : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = svtest::TempDir();
        scenario = folder + "\\scenario.txt";
        log = folder + "\\wintab.log";
        // The library looks up both paths in the environment of this process, so they must be set
        // before the first call that reaches it.
        SetEnvironmentVariableA("SV_WINTAB_SCENARIO", scenario.c_str());
        SetEnvironmentVariableA("SV_WINTAB_LOG", log.c_str());
        GetCurrentDirectoryA(sizeof previousDir, previousDir);
        // The module's wintab.rep is looked for in this folder, so the current directory has to be
        // the test's own before a tablet is opened.
        SetCurrentDirectoryA(folder.c_str());
    }
    void TearDown() override
    {
        // The library is let go first, because Windows will not delete a DLL that is still loaded.
        // Removing the copy leaves the next test with no library until it installs one.
        WintabUnbind();
        SetCurrentDirectoryA(previousDir);
        char path[MAX_PATH];
        if (WintabLibraryPath(path, sizeof path))
            DeleteFileA(path);
    }
    // A new scenario starts a new log.
    void Scenario(const std::string& text)
    {
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // library can read it.
        std::ofstream(scenario) << text;
        DeleteFileA(log.c_str());
    }
    // Call this after Scenario. The library reads its scenario once per load, so the unbinding
    // both frees the file for overwriting and makes the new scenario count.
    static bool Install(const char* variant)
    {
        char path[MAX_PATH];
        if (!WintabLibraryPath(path, sizeof path))
            return false;
        WintabUnbind();
        return CopyFileA((GetProgramFolder() + variant + ".dll").c_str(), path, FALSE) != 0;
    }
    std::string Log() const { return ReadAll(log); }

    std::string folder, scenario, log;
    char previousDir[MAX_PATH] = {};
};

// The first cursor is inactive and has 16 buttons, the second is active and has 4. A count of 4
// therefore shows that the active cursor was the one asked.
const char* const BASIC =
    "interface Test Wintab 1.4\n"
    "device Numonics Tablet;Model 2200;Format: 6-byte binary\n"
    "xaxis 0 20000 1 1000\n"
    "yaxis 0 15000 1 1000\n"
    "inext 20000 15000\n"
    "cursor 0 16\n"
    "cursor 1 4\n";

}  // namespace

TEST_F(Wintab, TheContextIsTheDefaultOneWithTheModulesChanges)
{
    Scenario(BASIC);
    ASSERT_TRUE(Install("Wintab32Double"));
    {
        Dig_WinTab tablet(16);
        ASSERT_TRUE(tablet.Open(nullptr, 0, 0, 0, 0, 0));
        EXPECT_EQ(4u, tablet.GetButtons());  // the active cursor's count, not the options'
        EXPECT_TRUE(tablet.IsOpen());
        const std::string l = Log();
        // The closing blank makes a number match as a whole: "lcOptions=4 " would not be found in
        // "lcOptions=40 ".
        for (const char* want :
             {"lcName=Velmont Tablet Drv ", "lcMsgBase=0x7FF0 ", "lcPktData=0x15E2 ", "lcPktMode=0 ",
              "lcMoveMask=0x15E2 ", "lcBtnDnMask=0xFFFFFFFF ", "lcBtnUpMask=0xFFFFFFFF ", "lcOutOrgX=0 ",
              "lcOutOrgY=0 ", "lcOutExtX=20000 ", "lcOutExtY=15000", "enable=1 ",
              // as the default context
              "lcOptions=4 ", "lcStatus=1 ", "lcPktRate=100 ", "lcInExtX=20000 ", "lcInExtZ=77 ", "lcSensX=65536 ",
              "lcSysExtX=1280 ", "lcSysExtY=1024", "WTEnable ctx 1", "WTOverlap ctx 1"})
            EXPECT_NE(std::string::npos, l.find(want)) << want;
        EXPECT_EQ(0, CountOf(l, "WTClose"));
        // Writing in Wintab mode sends nothing and succeeds.
        EXPECT_TRUE(tablet.SendString(":ST\r\n"));
        EXPECT_TRUE(tablet.Close());
        EXPECT_EQ(1, CountOf(Log(), "WTClose ctx"));
    }
    // "Act CURS" is an index from zero, so 1 is the second cursor line of the scenario.
    EXPECT_EQ("ID: Test Wintab 1.4\r\nDEV NAME: Numonics Tablet;Model 2200;Format: 6-byte binary\r\nNUM CURS: 2\r\n"
              "Act CURS: 1\r\nNum butts: 4\r\n",
              ReadAll(folder + "\\wintab.rep"));
}

TEST_F(Wintab, ScalesAndExtents)
{
    // 1000 / resolution in 16.16, centimetre axes in inches.
    struct Case {
        double resolution;
        UINT units;
        LONG inExtent;
        double scale;
    };
    // For 400 lines per centimetre the scale is 1000 / 400 * 0.3937, about 0.984, so an extent of
    // 20000 becomes about 19685.
    const Case cases[] = {
        {1000, TU_INCHES, 20000, 1.0},       {2000, TU_INCHES, 20000, 0.5},
        {400, TU_CENTIMETERS, 20000, 2.5 * 0.3937}, {500, TU_INCHES, 30000, 2.0},  // 60,000 wraps in 32 bits
        {2540, TU_INCHES, 65535, 1000.0 / 2540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        const uint32_t s = DRV_Tablet::WintabScale(FIX32(c.resolution * 65536.0), c.units);
        EXPECT_NEAR(c.scale, s / 65536.0, 1e-3);
        // The expected extent is worked out from the returned scale, not from the table, so
        // rounding already accepted in the scale is not counted again here.
        const double extent = std::floor(s / 65536.0 * c.inExtent);
        EXPECT_NEAR(std::min(extent, 65535.0), double(DRV_Tablet::WintabOutExtent(s, c.inExtent)), 1.0);
    }
    // Resolution 0 must give scale 0 and not a division by zero.
    EXPECT_EQ(0u, DRV_Tablet::WintabScale(0, TU_INCHES));
    // The product 131072 * 30000 is 3,932,160,000, more than a signed 32-bit value holds, so it
    // needs a wider type before it is shifted down to 60000.
    EXPECT_EQ(60000, DRV_Tablet::WintabOutExtent(2u << 16, 30000));

    // Through the library: 2000 lines per inch halves the extent; resolution 0 is refused.
    Scenario("xaxis 0 20000 1 2000\nyaxis 0 15000 1 400\ninext 20000 15000\ncursor 1 16\n");
    ASSERT_TRUE(Install("Wintab32Double"));
    {
        // The block ends this port before the next Install replaces the library under it.
        DRV_Tablet port;
        ASSERT_TRUE(port.OpenWintab(nullptr));
        EXPECT_NE(std::string::npos, Log().find("lcOutExtX=10000 "));
        // 400 lines per inch give a scale of 2.5, and 15000 * 2.5 is 37500, so the output extent
        // may exceed the input extent.
        EXPECT_NE(std::string::npos, Log().find("lcOutExtY=37500"));
    }
    Scenario("xaxis 0 20000 1 0\nyaxis 0 15000 1 1000\ncursor 1 16\n");
    ASSERT_TRUE(Install("Wintab32Double"));
    DRV_Tablet port;
    EXPECT_FALSE(port.OpenWintab(nullptr));
    // The refusal has to come before a context is opened, not after.
    EXPECT_EQ(0, CountOf(Log(), "WTOpenA"));
}

TEST_F(Wintab, ButtonCountsAndAContextOfTheWrongSize)
{
    struct Case {
        const char* cursors;
        uint32_t buttons;
        const char* report;
    };
    // Counts of 0 and 200 are reported as they are, but GetButtons falls back to the 16 of an
    // unset count. With no active cursor the index runs on to the number of cursors, here 2, and
    // the count is reported as 255.
    const Case cases[] = {
        {"cursor 1 4\n", 4, "Act CURS: 0\r\nNum butts: 4\r\n"},
        {"cursor 1 0\n", 16, "Act CURS: 0\r\nNum butts: 0\r\n"},
        {"cursor 0 4\ncursor 1 200\n", 16, "Act CURS: 1\r\nNum butts: 200\r\n"},
        {"cursor 0 4\ncursor 0 4\n", 16, "Act CURS: 2\r\nNum butts: 255\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursors);
        Scenario(std::string("xaxis 0 20000 1 1000\nyaxis 0 15000 1 1000\n") + c.cursors);
        ASSERT_TRUE(Install("Wintab32Double"));
        DRV_Tablet port;
        port.OpenWintab(nullptr);
        EXPECT_EQ(c.buttons, port.GetButtons());
        // The port is still open here, so the report must be complete on disk when OpenWintab
        // returns.
        const std::string rep = ReadAll(folder + "\\wintab.rep");
        EXPECT_NE(std::string::npos, rep.find(c.report)) << rep;
    }
    // The context structure has 172 bytes. A library reporting 160 has another layout, and the
    // port must refuse it before WTOpenA.
    Scenario("ctxsize 160\ncursor 1 4\n");
    ASSERT_TRUE(Install("Wintab32Double"));
    DRV_Tablet port;
    EXPECT_FALSE(port.OpenWintab(nullptr));
    EXPECT_EQ(0, CountOf(Log(), "WTOpenA"));
}

TEST_F(Wintab, PacketRecordsAndTheirDecoding)
{
    Scenario(std::string(BASIC) + "packet 1234 5678 8\npacket 10 20 0\npacket 30 40 65536\npacket 70000 5 1\n"
                                  "packet 100 200 1\n");
    ASSERT_TRUE(Install("Wintab32Double"));
    Dig_WinTab tablet(4);
    ASSERT_TRUE(tablet.Open(nullptr, 0, 0, 0, 0, 0));
    ASSERT_EQ(1, tablet.Init(0, 0));
    EXPECT_EQ(1, tablet.GetKind());
    EXPECT_EQ(20000u, tablet.GetSizeX());
    EXPECT_EQ(15000u, tablet.GetSizeY());
    // Buttons 8 has bit 3 as its lowest, which counted from 1 is button 4. Buttons 65536 has only
    // bit 16 set, and x 70000 does not fit 16 bits; both packets are refused.
    struct Want {
        bool ok;
        int32_t x, y;
        uint8_t pressed;
        uint32_t button;
    };
    // Numonics with a 4-button cursor: buttons count from 1.
    const Want wants[] = {{true, 1234, 5678, 1, 4}, {true, 10, 20, 0, 1}, {false, 0, 0, 0, 0},
                          {false, 0, 0, 0, 0}, {true, 100, 200, 1, 1}};
    for (const Want& w : wants) {
        // Reading succeeds for the refused packets as well. Only the decoding turns them down, and
        // the packet after them still arrives intact.
        ASSERT_EQ(1, tablet.ReadPacket());
        // The odd starting values show that a refused packet still sets all four outputs to zero.
        int32_t x = -1, y = -1;
        uint8_t pressed = 9;
        uint32_t button = 99;
        EXPECT_EQ(w.ok, tablet.DecodePacket(&x, &y, &pressed, &button));
        EXPECT_EQ(w.x, x);
        EXPECT_EQ(w.y, y);
        EXPECT_EQ(w.pressed, pressed);
        EXPECT_EQ(w.button, button);
    }
    // The raw record of the port: marker, x, y, pressed, lowest button bit.
    Scenario(std::string(BASIC) + "packet 1234 5678 8\n");
    tablet.Close();
    ASSERT_TRUE(Install("Wintab32Double"));
    DRV_Tablet port;
    ASSERT_TRUE(port.OpenWintab(nullptr));
    uint8_t record[14] = {};
    ASSERT_TRUE(port.Read(record, 14));
    // Numbers are little-endian: 1234 is 0x04D2 and 5678 is 0x162E. The button is the bit index, 3
    // for the mask 8, not yet counted from 1.
    const uint8_t expected[14] = {0xAF, 0xD2, 0x04, 0, 0, 0x2E, 0x16, 0, 0, 1, 3, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, record, 14));
    // The only packet is used up, so this read times out and leaves 0xFF in place of the 0xAF
    // marker.
    EXPECT_THROW(port.Read(record, 14), DRV_Tablet::Error_Event::TETimeOut);
    EXPECT_EQ(0xFF, record[0]);
    EXPECT_THROW(port.Read(record, 15), DRV_Tablet::Error_Event::TERead);
}

TEST_F(Wintab, TheKindOfTheDevice)
{
    struct Case {
        const char* name;
        int32_t kind;
    };
    // The second and third names differ only in the blank before "Format", so the format field
    // must match to the character. A name lacking the middle field is not recognised either.
    const Case cases[] = {
        {"Numonics Tablet;anything;Format: 6-byte binary", 1},
        {"GTCO Calcomp DP5 Compatible Tablet;x; Format: DP5", 2},
        {"GTCO Calcomp DP5 Compatible Tablet;x;Format: DP5", -1},
        {"Numonics Tablet;Format: 6-byte binary", -1},
        {"Numonics Tablet", -1},
        {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, Dig_WinTab::KindOfName(c.name)) << c.name;
    // A 300-byte name is cut to its field without harm.
    Scenario(std::string(BASIC) + "namesize 300\n");
    ASSERT_TRUE(Install("Wintab32Double"));
    Dig_WinTab tablet(16);
    ASSERT_TRUE(tablet.Open(nullptr, 0, 0, 0, 0, 0));
    ASSERT_EQ(1, tablet.Init(0, 0));
    // The reported 300 bytes include the closing zero, so 299 letters are offered and 255 are
    // kept.
    EXPECT_EQ(255u, strlen(tablet.GetDeviceName()));
    EXPECT_EQ(-1, tablet.GetKind());
}

namespace {

// Atomic, because the reader thread counts while the test thread resets and reads.
std::atomic<int> g_waits{0};
void CountingWait(Digitizer*)
{
    ++g_waits;
    Sleep(2);
}

}  // namespace

TEST_F(Wintab, AnEmptyQueueSendsNothingAndWaitsBeforeEachPoll)
{
    Scenario(BASIC);
    ASSERT_TRUE(Install("Wintab32Double"));
    Recorder rec;
    DigitizerHolder holder;
    DCB dcb = {};
    ASSERT_TRUE(holder.Open(rec.hwnd, 2, dcb, 4, 16));
    EXPECT_EQ(4u, holder.GetButtons());
    // The hook is set before Start, so that the wait before the very first poll is counted too.
    holder.GetTablet()->idleWait = CountingWait;
    g_waits = 0;
    ASSERT_TRUE(holder.Start(rec.hwnd));
    EXPECT_FALSE(holder.Start(rec.hwnd));
    svtest::PumpMessages(300);
    // The log and the counter are compared only after Stop; with the reader still running, a wait
    // could be counted whose poll is not yet logged.
    holder.Stop();
    EXPECT_FALSE(holder.IsRunning());
    EXPECT_TRUE(rec.packets.empty());
    EXPECT_EQ(1, rec.sizes);
    EXPECT_EQ(20000u, rec.width);
    const int polls = CountOf(Log(), "WTPacketsGet");
    EXPECT_GT(polls, 5);
    EXPECT_EQ(polls, g_waits.load());
    holder.Close();
    holder.Delete();
}

TEST_F(Wintab, PacketsReachTheWindowInOrder)
{
    std::string s = BASIC;
    // x rises while y falls, so swapped coordinates or a changed order would show. Odd packets
    // press bit 1, even ones press nothing.
    for (int i = 0; i < 200; ++i)
        s += "packet " + std::to_string(100 + i) + " " + std::to_string(5000 - i) + " " + (i % 2 ? "2" : "0") + "\n";
    Scenario(s);
    ASSERT_TRUE(Install("Wintab32Double"));
    Recorder rec;
    DigitizerHolder holder;
    DCB dcb = {};
    ASSERT_TRUE(holder.Open(rec.hwnd, 2, dcb, 4, 16));
    ASSERT_TRUE(holder.Start(rec.hwnd));
    ASSERT_TRUE(rec.WaitFor(200));
    holder.Stop();
    holder.Close();
    holder.Delete();
    ASSERT_EQ(200u, rec.packets.size());
    for (int i = 0; i < 200; ++i) {
        // For i = 3 the message carries 103 and 4997 in wp, then 1 for pressed and button 2 in lp.
        const WPARAM wp = rec.packets[size_t(i)].first;
        const LPARAM lp = rec.packets[size_t(i)].second;
        EXPECT_EQ(100 + i, int(HIWORD(wp)));
        EXPECT_EQ(5000 - i, int(LOWORD(wp)));
        EXPECT_EQ(i % 2, int(HIWORD(lp)));
        // Button bit 1 is button 1; a Numonics tablet with a 4-button cursor counts from 1.
        EXPECT_EQ(i % 2 + 1, int(LOWORD(lp)));
    }
    // Stop, Close and Delete together must close the context exactly once.
    EXPECT_EQ(1, CountOf(Log(), "WTClose ctx"));
}

TEST_F(Wintab, TheLibraryComesOnlyFromTheSystemFolderAndWhole)
{
    Scenario(BASIC);
    // None there: no context and no report.
    char path[MAX_PATH];
    ASSERT_TRUE(WintabLibraryPath(path, sizeof path));
    // The result is ignored, since having no file there is the normal case.
    DeleteFileA(path);
    // A library of that name in the current folder is never taken.
    ASSERT_TRUE(CopyFileA((GetProgramFolder() + "Wintab32Double.dll").c_str(), (folder + "\\Wintab32.dll").c_str(),
                          FALSE));
    {
        DRV_Tablet port;
        EXPECT_FALSE(port.OpenWintab(nullptr));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.IsReady());
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\wintab.rep").c_str()));
    EXPECT_EQ("", Log());
    // One without WTOverlap is not used at all.
    ASSERT_TRUE(Install("Wintab32NoOverlap"));
    {
        DRV_Tablet port;
        EXPECT_FALSE(port.OpenWintab(nullptr));
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\wintab.rep").c_str()));
    // The library logs each WTInfoA call, so an empty log means it was turned down before it was
    // asked anything.
    EXPECT_EQ("", Log());
    // Holder: type 4 fails to open, so nothing is started.
    DigitizerHolder holder;
    DCB dcb = {};
    EXPECT_FALSE(holder.Open(nullptr, 2, dcb, 4, 16));
    // Delete is also called after a failed Open.
    holder.Delete();
}
