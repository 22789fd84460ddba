// The calibration of the digitizing table through the whole program: on a fresh installation
// with the demo workspace, the demo operator (a super user) gives the order manager's
// Digitize Calibration command; the real SVDigit, loaded by full path, opens its station in
// calibration mode on the demo set "default". The station's Calibration command opens the
// grid; a node is chosen with the right button and dragged with the left, then saved: it is in
// SV_Calib.bin, and the calibration options in the registry name that file and that set. The
// calibration plot goes through the real SVCa to the demo device's file and then, the same
// device led to COM7, to the serial rig. calibration_check.py reads the file back with hp2xx
// and checks the marks against the saved set's nodes, and the port's bytes against the file's.
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/OPT_RegOptions.h"
#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"
#include "tests/system/SystemSteps.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using systest::Settle;
using systest::WindowOf;

const char* const kWorkspace = "C:\\SvCalibration";
const char* const kProgram = "C:\\SvCalibration\\program";
const char* const kDemoPassword = "calib-demo-pw";
const std::initializer_list<int> kDigitCalibration = {5, 2};  // Digitize > Calibration (no access key)
// The station's commands.
const int kCalibToolbar = 11000;  // the Calibrations window's toolbar
const int kCalibration = 460, kCalibWindow = 463, kCalibQuit = 464, kCalibCut = 466, kCalibReset = 467,
          kCalibSave = 468;
const int kReturn = 487;
// The cutting dialog's buttons and texts.
const int kCutDevice = 1005, kCutStart = 1044, kCutExit = 1049, kCutStatus = 135;
// The demo table (thousandths of an inch) and the node the operator drags.
const float kTableX = 62992.0f, kTableY = 39370.0f;
const float kMilsPerMm = 39.37008f;
const int kRow = 2, kColumn = 3;
const int kDragX = 16, kDragY = -12;  // pixels

const char* const kDevice = "Software\\Ombrel\\Sarvel\\DerOda\\VCD\\VCD1\\out";
const char* const kSides[2] = {"Software\\Ombrel\\Sarvel\\Calibrate\\Left",
                               "Software\\Ombrel\\Sarvel\\Calibrate\\Right"};

// A text value of a key of the current user; "<none>" when it is not there.
std::string TextValue(const char* key, const char* name)
{
    char text[MAX_PATH + 1] = "";
    DWORD size = sizeof text - 1, type = 0;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "<none>";
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "<none>";
}

void SetMethod(DWORD method)
{
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kDevice, 0, KEY_ALL_ACCESS, &k));
    RegSetValueExA(k, "method", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&method), sizeof method);
    RegCloseKey(k);
}

void Shot(HWND window, const char* name)
{
    if (window) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Settle(window);
    }
    svtest::SaveScreenshot(std::string("calibration_") + name);
}

// The set as the station saved it: the correction of every node of a layer (millimetres), or
// an empty list with the code of the refusal.
std::vector<tagFPOINT> SavedCorrections(const std::string& file, int32_t layer, int32_t* code, int32_t* rows,
                                        int32_t* columns)
{
    MirrCalib set;
    set.SetFileName(file.c_str());
    std::vector<tagFPOINT> out;
    if (set.LoadSet("default") != 1) {
        *code = set.GetLastResult();
        return out;
    }
    *code = CAL_OK;
    *rows = set.GetRows();
    *columns = set.GetColumns();
    for (int32_t r = 0; r < set.GetRows(); ++r)
        for (int32_t c = 0; c < set.GetColumns(); ++c) {
            const tagFPOINT g = set.GetCorrection(layer, r, c);
            out.emplace_back(g.x / kMilsPerMm, g.y / kMilsPerMm);
        }
    return out;
}

// A bitmap resource of a module as the toolbars map it (its greys, black and white to the
// system's colours), pixels 0x00RRGGBB from the top row down; empty when it cannot be read.
svtest::Bitmap MappedBitmap(const std::string& module, int id)
{
    svtest::Bitmap out;
    HMODULE m = LoadLibraryExA(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HBITMAP b = m ? CreateMappedBitmap(m, id, 0, nullptr, 0) : nullptr;
    BITMAP info{};
    if (b && GetObjectA(b, sizeof info, &info)) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = info.bmWidth;
        bi.bmiHeader.biHeight = -info.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        out.width = info.bmWidth;
        out.height = info.bmHeight;
        out.pixels.assign(size_t(out.width) * out.height, 0);
        HDC dc = GetDC(nullptr);
        if (GetDIBits(dc, b, 0, UINT(out.height), out.pixels.data(), &bi, DIB_RGB_COLORS) != out.height)
            out = svtest::Bitmap();
        ReleaseDC(nullptr, dc);
    }
    if (b)
        DeleteObject(b);
    if (m)
        FreeLibrary(m);
    return out;
}

// The share of a picture of the strip (index, size x size pixels) that the screen shows inside
// a button's rectangle, at the best of the places the picture can take there. The picture's
// pixels of the button face colour are its transparent ones and do not count.
double PictureShown(const svtest::Bitmap& screen, const RECT& button, const svtest::Bitmap& strip, int index,
                    int size)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const uint32_t transparent = (uint32_t(GetRValue(face)) << 16) | (uint32_t(GetGValue(face)) << 8) | GetBValue(face);
    double best = 0.0;
    for (int dy = 0; button.top + dy + size <= button.bottom; ++dy)
        for (int dx = 0; button.left + dx + size <= button.right; ++dx) {
            int same = 0, n = 0;
            for (int y = 0; y < size && y < strip.height; ++y)
                for (int x = 0; x < size; ++x) {
                    const uint32_t c = strip.At(index * size + x, y) & 0xFFFFFF;
                    const int sx = button.left + dx + x, sy = button.top + dy + y;
                    if (c == transparent || sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                        continue;
                    ++n;
                    same += c == (screen.At(sx, sy) & 0xFFFFFF);
                }
            if (n > 0)
                best = std::max(best, double(same) / n);
        }
    return best;
}

class Calibration : public ::testing::Test {
protected:
    void SetUp() override
    {
        started = std::chrono::steady_clock::now();
        systest::ClearInstallation(kWorkspace);
        for (const char* f : {"calibration.expect", "calibration.bin", "calibration_file.plt", "calibration_port.plt"})
            DeleteFileA((std::string(SV_TEST_BINARY_DIR "\\") + f).c_str());
        CreateDirectoryA(kWorkspace, nullptr);
        systest::InstallProgram(systest::BinFolder(), kProgram, "install-calibration");
        const std::string demo = "\"" + systest::BinFolder() + "SvDemoWorkspace.exe\" " + kWorkspace + " " + kProgram;
        ASSERT_EQ(0u, svtest::RunWithInput(demo, kDemoPassword));
    }

    void TearDown() override
    {
        systest::EndProgram(program);
        systest::ClearInstallation(kWorkspace);
        std::printf("calibration: %.1f s\n",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }

    DWORD Pid() const { return program.dwProcessId; }

    // SarvelMan on a fresh installation, the demo operator logged in; its main window.
    HWND Start() { return systest::StartLoggedIn(kProgram, nullptr, "DEMO", kDemoPassword, program); }

    // Every shown top-level window of the process but the order manager's lies on the screen
    // and, on the display, in front of its owner; a screenshot of them is kept.
    void CheckWindows(HWND main, const char* shot)
    {
        Shot(nullptr, shot);
        systest::ProcessWindow(Pid(), [&](HWND w) {
            if (w == main || !IsWindowVisible(w) || systest::ClassOf(w) == "tooltips_class32")
                return false;
            const std::string what = systest::ClassOf(w) + " '" + svtest::WindowText(w) + "'";
            EXPECT_TRUE(systest::Inside(w)) << what << " lies off the screen (" << shot << ")";
            if (HWND owner = GetWindow(w, GW_OWNER)) {
                std::string why;
                EXPECT_TRUE(systest::WaitFor([&] { return systest::AboveOnDisplay(w, owner, &why); }, 5000))
                    << what << " does not lie in front of its owner: " << why << " (" << shot << ")";
            }
            return false;
        });
    }

    // A button of the station's tool window, clicked once the display shows it.
    void ClickTool(int command)
    {
        HWND tools = systest::PaletteOf(Pid(), "DigitArrea", "DTools");
        ASSERT_NE(nullptr, tools) << "no tool window; the windows:\n" << systest::WindowsOf(Pid());
        std::string why;
        ASSERT_TRUE(systest::ClickToolbarButtonInSight(FindWindowExA(tools, nullptr, "ToolbarWindow32", nullptr),
                                                       command, &why))
            << why;
    }

    // A button of the Calibrations window's own toolbar, clicked once the display shows it.
    void ClickCalibButton(HWND calib, int command)
    {
        std::string why;
        ASSERT_TRUE(systest::ClickToolbarButtonInSight(GetDlgItem(calib, kCalibToolbar), command, &why)) << why;
    }

    PROCESS_INFORMATION program{};
    std::chrono::steady_clock::time_point started;
};

}  // namespace

TEST_F(Calibration, ANodeDraggedAndSavedIsInTheFileAndThePlotDrawsIt)
{
    const std::string file = std::string(kProgram) + "\\SV_Calib.bin";
    int32_t code = 0, rows = 0, columns = 0;
    const std::vector<tagFPOINT> before = SavedCorrections(file, 0, &code, &rows, &columns);
    ASSERT_EQ(CAL_OK, code) << "the demo workspace has the set \"default\"";
    ASSERT_GT(rows, kRow);
    ASSERT_GT(columns, kColumn);
    for (const char* side : kSides)
        EXPECT_EQ("<none>", TextValue(side, "CalibScheme")) << "a fresh installation names no set";

    HWND main = Start();
    ASSERT_NE(nullptr, main) << "the demo operator did not get in; the windows:\n" << systest::WindowsOf(Pid());

    // The order manager's command: the station in calibration mode.
    std::string why;
    ASSERT_TRUE(systest::ChooseMenu(main, kDigitCalibration, &why)) << why;
    HWND station = nullptr;
    // Up once its splash has gone.
    ASSERT_TRUE(systest::WaitFor([&] {
        return (station = WindowOf(Pid(), "DigitArrea")) != nullptr && !WindowOf(Pid(), "#32770", "SplashLoader");
    })) << "no station window; the windows:\n" << systest::WindowsOf(Pid());
    // Settled once its tool window has stayed in front of it, with no dialog of the start left,
    // for a second.
    systest::WaitSteady([&] {
        HWND tools = systest::PaletteOf(Pid(), "DigitArrea", "DTools");
        return tools && systest::InFront(tools, station) && !WindowOf(Pid(), "#32770", nullptr);
    }, 1000);
    Settle(station);
    EXPECT_EQ(main, GetWindow(station, GW_OWNER)) << "the station belongs to the order manager";
    CheckWindows(main, "1_station");

    // The station's Calibration command: the grid of the set and the Calibrations window.
    ClickTool(kCalibration);
    HWND calib = nullptr;
    ASSERT_TRUE(systest::WaitFor([&] { return (calib = GetDlgItem(station, kCalibWindow)) != nullptr; }, 20000))
        << "no Calibrations window; the windows:\n" << systest::WindowsOf(Pid());
    // Drawn on the screen, in front: not only made.
    ASSERT_TRUE(systest::WaitShows(calib, 20000, &why)) << "the Calibrations window is not in sight: " << why;
    EXPECT_EQ("Calibrations", svtest::WindowText(calib));
    EXPECT_TRUE(systest::Inside(calib));
    EXPECT_EQ(nullptr, WindowOf(Pid(), "#32770")) << "the set was found: no set manager, no message";
    CheckWindows(main, "2_calibration_window");
    // What the screen shows where its buttons lie is their own pictures (the module's bitmap
    // 105, 26 pixels a picture), not the piece-menu strip or the grid the window would lie under.
    {
        const svtest::Bitmap strip = MappedBitmap(std::string(kProgram) + "\\SVDigit.dll", 105);
        ASSERT_GE(strip.width, 5 * 26) << "no pictures of the Calibrations window's toolbar in the module";
        const struct { int command, picture; const char* name; } buttons[] = {
            {kCalibCut, 1, "Cut"}, {kCalibReset, 3, "Rst"}, {kCalibSave, 4, "Sav"}, {kCalibQuit, 0, "Ret"}};
        for (const auto& b : buttons) {
            RECT r{};
            ASSERT_TRUE(systest::ToolbarButtonRect(GetDlgItem(calib, kCalibToolbar), b.command, r)) << b.name;
            double shown = 0.0;
            systest::WaitFor([&] { return (shown = PictureShown(svtest::CaptureScreen(), r, strip, b.picture, 26)) >= 0.9; },
                             5000);
            EXPECT_GE(shown, 0.9) << "the screen shows " << int(shown * 100.0 + 0.5) << " % of the " << b.name
                                  << " button's picture where the button lies";
        }
    }
    // Reset by a real click: the grid stays the nominal one and the window stays.
    ClickCalibButton(calib, kCalibReset);
    Settle(station);
    EXPECT_EQ(calib, GetDlgItem(station, kCalibWindow)) << "Rst ended the calibration";
    EXPECT_EQ(nullptr, WindowOf(Pid(), "#32770")) << "Rst asks nothing";

    // Where the node lies: the table fitted into the client area below the station's menu
    // strip, its far side at the top.
    RECT client{};
    GetClientRect(station, &client);
    for (HWND c = GetWindow(station, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && systest::ClassOf(c) == "NEWMenuDigit") {
            RECT strip{};
            GetWindowRect(c, &strip);
            MapWindowPoints(nullptr, station, reinterpret_cast<POINT*>(&strip), 2);
            client.top = std::max(client.top, strip.bottom);
        }
    const float perPixel =
        std::max(kTableX / float(client.right - client.left), kTableY / float(client.bottom - client.top));
    const float nodeX = kColumn * kTableX / float(columns - 1), nodeY = kRow * kTableY / float(rows - 1);
    POINT at{LONG(nodeX / perPixel + 0.5f), client.top + LONG((kTableY - nodeY) / perPixel + 0.5f)};
    ClientToScreen(station, &at);
    // The right button chooses the nearest node, the left one drags it.
    systest::InputRightClick(at.x, at.y);
    Settle(station);
    Sleep(GetDoubleClickTime() + 100);  // input timing, not a wait: the drag's press is no double click
    svtest::InputDrag(at.x, at.y, at.x + kDragX, at.y + kDragY);
    Settle(station);
    Shot(station, "3_node_dragged");

    // Saved: the options of the station's table side in the registry, the node in the file, in
    // that side's layer.
    ClickCalibButton(calib, kCalibSave);
    int side = -1;
    ASSERT_TRUE(systest::WaitFor([&] {
        for (int k = 0; k < 2; ++k)
            if (TextValue(kSides[k], "CalibScheme") != "<none>")
                side = k;
        return side >= 0;
    }, 20000)) << "the save wrote no calibration options";
    EXPECT_EQ("<none>", TextValue(kSides[1 - side], "CalibScheme")) << "the other side's options are untouched";
    const char* const options = kSides[side];
    std::vector<tagFPOINT> saved;
    const size_t moved = size_t(kRow * columns + kColumn);
    systest::WaitFor([&] {
        saved = SavedCorrections(file, side, &code, &rows, &columns);
        return code == CAL_OK && saved.size() > moved && (saved[moved].x != 0.0f || saved[moved].y != 0.0f);
    }, 20000);
    ASSERT_EQ(CAL_OK, code);
    ASSERT_EQ(before.size(), saved.size());
    for (const tagFPOINT& g : SavedCorrections(file, 1 - side, &code, &rows, &columns))
        EXPECT_TRUE(g.x == 0.0f && g.y == 0.0f) << "the other side's layer moved";
    // The drag's pixels in table millimetres, within two pixels (the test's scale is its own
    // estimate of the view's).
    const float wantX = kDragX * perPixel / kMilsPerMm, wantY = -kDragY * perPixel / kMilsPerMm;
    const float tolerance = 2.0f * perPixel / kMilsPerMm;
    EXPECT_NEAR(wantX, saved[moved].x, tolerance) << "node " << kRow << "," << kColumn;
    EXPECT_NEAR(wantY, saved[moved].y, tolerance) << "node " << kRow << "," << kColumn;
    for (size_t k = 0; k < saved.size(); ++k)
        if (k != moved) {
            EXPECT_TRUE(saved[k].x == 0.0f && saved[k].y == 0.0f) << "node " << k / size_t(columns) << ","
                                                                 << k % size_t(columns) << " moved too";
        }
    const std::string namedFile = TextValue(options, "CalibFile");
    EXPECT_EQ("default", TextValue(options, "CalibScheme"));
    EXPECT_EQ(0, _stricmp(file.c_str(), namedFile.c_str())) << namedFile;

    // The calibration plot: the demo device's file first.
    ClickCalibButton(calib, kCalibCut);
    HWND cutting = nullptr;
    ASSERT_TRUE(systest::WaitFor([&] { return (cutting = WindowOf(Pid(), "#32770", "Cutting")) != nullptr; }, 20000))
        << "no cutting dialog; the windows:\n" << systest::WindowsOf(Pid());
    Settle(cutting);
    EXPECT_NE(std::string::npos, svtest::WindowText(GetDlgItem(cutting, kCutDevice)).find("Demo HP-GL to file"))
        << svtest::WindowText(GetDlgItem(cutting, kCutDevice));
    CheckWindows(main, "4_cutting_dialog");
    const std::string demoFile = std::string(kWorkspace) + "\\cut\\demo.plt";
    DeleteFileA(demoFile.c_str());
    HWND start = GetDlgItem(cutting, kCutStart);
    ASSERT_TRUE(systest::ClickButton(cutting, kCutStart, &why)) << why;
    std::string plot;
    const auto done = [&] {
        return IsWindowEnabled(start) && svtest::WindowText(GetDlgItem(cutting, kCutStatus)) == "Cutting done";
    };
    const bool written = systest::WaitFor([&] {
        plot = svtest::ReadFileBytes(demoFile);
        return !plot.empty() && done();
    }, 60000);
    Shot(cutting, "5_plotted_to_the_file");
    ASSERT_TRUE(written) << svtest::WindowText(GetDlgItem(cutting, kCutStatus)) << "\n" << plot;

    // Then the same device on COM7: the rig records what it gets.
    SetMethod(7);
    const size_t at0 = sv::pty::Record("COM7").size();
    ASSERT_TRUE(systest::ClickButton(cutting, kCutStart, &why)) << why;
    std::string port;
    const bool sent = systest::WaitFor([&] {
        port = sv::pty::Record("COM7").substr(std::min(at0, sv::pty::Record("COM7").size()));
        return port.size() >= plot.size() && done();
    }, 60000);
    SetMethod(9);
    Shot(cutting, "6_plotted_to_the_port");
    EXPECT_TRUE(sent) << svtest::WindowText(GetDlgItem(cutting, kCutStatus)) << ": " << port.size() << " of "
                      << plot.size() << " bytes on the port";

    // For calibration_check.py: the plot, the port's bytes, the file the registry names and what
    // the drag asked for.
    ASSERT_TRUE(svtest::WriteFileBytes(SV_TEST_BINARY_DIR "\\calibration_file.plt", plot));
    ASSERT_TRUE(svtest::WriteFileBytes(SV_TEST_BINARY_DIR "\\calibration_port.plt", port));
    ASSERT_TRUE(CopyFileA(namedFile.c_str(), SV_TEST_BINARY_DIR "\\calibration.bin", FALSE));
    {
        std::ofstream expect(SV_TEST_BINARY_DIR "\\calibration.expect");
        expect << "scheme " << TextValue(options, "CalibScheme") << "\n"
               << "layer " << side << "\n"
               << "moved " << kRow << " " << kColumn << " " << wantX << " " << wantY << " " << tolerance << "\n";
        ASSERT_TRUE(bool(expect));
    }

    // Exit, out of the calibration, back to the order manager.
    ASSERT_TRUE(systest::ClickButton(cutting, kCutExit, &why)) << why;
    ASSERT_TRUE(systest::WaitFor([&] { return !IsWindow(cutting); }, 20000)) << "Exit left the cutting dialog";
    ClickCalibButton(calib, kCalibQuit);
    ASSERT_TRUE(systest::WaitFor([&] { return !GetDlgItem(station, kCalibWindow); }, 20000))
        << "the Calibrations window stays; the windows:\n" << systest::WindowsOf(Pid());
    EXPECT_EQ(nullptr, WindowOf(Pid(), "#32770")) << "saved: nothing to ask";
    Settle(station);
    CheckWindows(main, "7_calibration_ended");
    ClickTool(kReturn);
    ASSERT_TRUE(systest::WaitFor([&] { return !IsWindow(station) && IsWindowEnabled(main); }))
        << "the station stays; the windows:\n" << systest::WindowsOf(Pid());
    // The order manager logs the module's end after the station's window has gone.
    std::string log;
    systest::WaitFor([&] {
        log = svtest::ReadFileBytes(std::string(kProgram) + "\\SV_Man.Log");
        return log.find("OM_DIGIT->Calibration,stop Module") != std::string::npos ||
               log.find("OM_DIGIT->Calibration,error in Module") != std::string::npos;
    }, 20000);
    EXPECT_NE(std::string::npos, log.find("OM_DIGIT->Calibration,stop Module")) << log;
    EXPECT_EQ(std::string::npos, log.find("OM_DIGIT->Calibration,error in Module")) << log;

    // Afterwards: the registry still names the set, and the set holds the node.
    EXPECT_EQ("default", TextValue(options, "CalibScheme"));
    EXPECT_EQ(0, _stricmp(file.c_str(), TextValue(options, "CalibFile").c_str()));
    const std::vector<tagFPOINT> after = SavedCorrections(file, side, &code, &rows, &columns);
    ASSERT_EQ(saved.size(), after.size());
    EXPECT_TRUE(after[moved] == saved[moved]) << "the set on leaving is the one saved";

    ASSERT_TRUE(systest::CloseByKeys(main)) << "the order manager does not take the focus";
    const bool ended = systest::WaitFor([&] {
        if (WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0)
            return true;
        if (HWND box = WindowOf(Pid(), "#32770", nullptr, [](HWND w) { return !GetPropA(w, "calibration answered"); })) {
            SetPropA(box, "calibration answered", HANDLE(1));
            systest::ClickButton(box, GetDlgItem(box, IDNO) ? IDNO : IDOK);
        }
        return false;
    }, 30000);
    EXPECT_TRUE(ended) << "the program still runs; the windows:\n" << systest::WindowsOf(Pid());
}
