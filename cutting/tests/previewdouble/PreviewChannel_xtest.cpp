// The output channel beside a Preview library in the program's folder: the double that
// records every call ("--variant=double"), the double without one entry ("--variant=partial")
// and the real library (no variant). Each runs from a folder of its own.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/ModulePath.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/ModelStation.h"
#include "cutting/tests/TestModel.h"

#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
enum Variant { V_DOUBLE, V_PARTIAL, V_REAL };

Variant TheVariant()
{
    const char* line = GetCommandLineA();
    if (strstr(line, "--variant=double"))
        return V_DOUBLE;
    if (strstr(line, "--variant=partial"))
        return V_PARTIAL;
    return V_REAL;
}

const char* VariantName()
{
    static const char* const names[] = {"double", "partial", "real"};
    return names[TheVariant()];
}

// The library stays loaded for the whole program, so the double keeps its record while the
// channels bind and free it.
const HMODULE g_library = LoadLibraryA((GetProgramFolder() + "Preview.DLL").c_str());

std::vector<std::string> Calls()
{
    typedef const char* (*CallsFn)();
    CallsFn f = reinterpret_cast<CallsFn>(reinterpret_cast<void*>(GetProcAddress(g_library, "DoubleCalls")));
    std::vector<std::string> lines;
    std::istringstream in(f ? f() : "");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ResetCalls()
{
    typedef void (*ResetFn)();
    ResetFn f = reinterpret_cast<ResetFn>(reinterpret_cast<void*>(GetProcAddress(g_library, "DoubleReset")));
    if (f)
        f();
}

void CloseWindowOfDouble(int32_t handle)
{
    typedef void (*CloseFn)(int32_t);
    CloseFn f = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(g_library, "DoubleCloseWindow")));
    ASSERT_NE(nullptr, f);
    f(handle);
}

int Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const std::string& c : calls)
        n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

// A page with a quarter circle of 50 mm radius about (100 mm, 100 mm).
void QuarterPage(DRV_O_DERODA& d)
{
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    ATR up = Pen(1, 0), down = Pen(1, 1);
    up.SetArc(1);
    down.SetArc(1);
    EXPECT_EQ(1, d.WriteArc(tagL3POINT(150000, 100000, 0), up, tagL3POINT(100000, 100000, 0), down,
                            tagL3POINT(100000, 150000, 0), down, tagL3POINT(135355, 135355, 0),
                            DRV_O_DERODA::LT_Normal));
    EXPECT_EQ(1, d.EndPage());
}

// A page with a square and a label, and a page with a quarter circle, of the HP 7475 (device
// labels on).
void PreviewPage(DRV_O_DERODA& d)
{
    SquarePage(d, true);
    QuarterPage(d);
}

BOOL CALLBACK FindFrame(HWND hwnd, LPARAM out)
{
    char cls[64];
    GetClassNameA(hwnd, cls, sizeof(cls));
    if (IsWindowVisible(hwnd) && strcmp(cls, "#32770") != 0) {
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The preview window this thread shows (the real library's frame).
HWND PreviewWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindFrame, reinterpret_cast<LPARAM>(&found));
    return found;
}

// A page of a vamp's square with the label "P1-42L" of size 8 inside it, and a page with a
// quarter circle: what a station sends for a piece.
void LabelPage(DRV_O_DERODA& d)
{
    SquarePage(d, "P1-42L", 8);
    QuarterPage(d);
}

std::string StatusPart(HWND frame, int part)
{
    HWND bar = FindWindowExA(frame, nullptr, STATUSCLASSNAMEA, nullptr);
    char text[512] = {};
    if (bar != nullptr && SendMessageA(bar, SB_GETTEXTLENGTHA, WPARAM(part), 0) < LRESULT(sizeof(text)))
        SendMessageA(bar, SB_GETTEXTA, WPARAM(part), LPARAM(text));
    return text;
}

HWND ViewOf(HWND frame) { return FindWindowExA(frame, nullptr, "_Preview_LIB_Kukuc", nullptr); }

RECT ScreenClient(HWND hwnd)
{
    RECT r = {};
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The box of the pixels of one colour inside a screen rectangle; empty when there are none.
RECT ColourBox(const svtest::Bitmap& screen, RECT r, uint32_t rgb, int* count = nullptr)
{
    RECT box = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    int n = 0;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(screen.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(screen.width, r.right); ++x)
            if ((screen.At(x, y) & 0xFFFFFF) == rgb) {
                ++n;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    if (count)
        *count = n;
    return box;
}

// Where the operator's pointer at a screen pixel is, as the preview's read-out shows it in mm.
bool PointerMm(HWND frame, int x, int y, double* mx, double* my)
{
    svtest::InputMouseMove(x, y);
    svtest::PumpMessages(30);
    const std::string text = StatusPart(frame, 0);
    char unit[16] = {};
    return sscanf(text.c_str(), "\t%lfX : %lfY %15s", mx, my, unit) == 3 && strcmp(unit, "mm") == 0;
}

void ClickToolbar(HWND frame, int id)
{
    HWND tb = FindWindowExA(frame, nullptr, TOOLBARCLASSNAMEA, nullptr);
    ASSERT_NE(nullptr, tb);
    RECT r = {};
    SendMessageA(tb, TB_GETITEMRECT, WPARAM(SendMessageA(tb, TB_COMMANDTOINDEX, WPARAM(id), 0)), LPARAM(&r));
    MapWindowPoints(tb, nullptr, reinterpret_cast<POINT*>(&r), 2);
    svtest::InputClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Pumps until the preview's drawing has ended ("Ready" for a while).
void UntilReady(HWND frame)
{
    for (int quiet = 0, i = 0; quiet < 5 && i < 500; ++i) {
        svtest::PumpMessages(20);
        quiet = StatusPart(frame, 3) == "\tReady" ? quiet + 1 : 0;
    }
}

struct DeviceCase {
    uint32_t model;
    int stepsPerMm;
    double widthMm, heightMm;
    const char* name;
    bool label;
    const char* driver = "Driver: HP";
    bool userPage = false;  // the job's user-defined page of 402 x 274 mm
};
}  // namespace

TEST(CuttingPreviewChannel, TheLibraryBesideTheProgram)
{
    ASSERT_NE(nullptr, g_library) << VariantName();
    char path[MAX_PATH];
    GetModuleFileNameA(g_library, path, sizeof(path));
    EXPECT_EQ(0, _stricmp((GetProgramFolder() + "Preview.DLL").c_str(), path)) << path;
    DRV_O_Output out("Ombrel", "Sarvel", 1, 0);
    bool isDouble = GetProcAddress(g_library, "DoubleCalls") != nullptr;
    EXPECT_EQ(TheVariant() != V_REAL, isDouble);
    EXPECT_EQ(TheVariant() != V_PARTIAL, out.HasPreviewLibrary() != 0);
    if (TheVariant() == V_PARTIAL) {
        // Without one entry the channel has no preview and no preview pages; nothing else is lost.
        EXPECT_EQ(nullptr, out.GetPreviewPage());
        EXPECT_EQ(nullptr, out.GetPreviewColorPage());
        ScratchRoot root;
        root.AddVCD(1, TEST_MODEL_CODE, "Partial");
        std::string file = TempPath("partial.out");
        root.SetDword("VCD\\VCD1\\out", "method", DRV_O_Output::M_FILE);
        root.SetString("VCD\\VCD1\\out", "OutFile", file.c_str());
        DRV_O_Output channel(root.Root(), root.Product(), 1, 0);
        EXPECT_EQ(0, channel.Open(1, 1, nullptr, 0));
        EXPECT_FALSE(channel.IsPreview());
        ASSERT_EQ(1, channel.Open(1, 0, nullptr, 0));
        EXPECT_EQ(3, channel.Write("PU;", 3));
        EXPECT_EQ(1, channel.Close(0));
        EXPECT_EQ("PU;", ReadFileBytes(file));
        EXPECT_EQ(1, channel.WriteSettings(1));
    }
}

TEST(CuttingPreviewChannel, RecordsBecomeCallsOfTheDouble)
{
    if (TheVariant() != V_DOUBLE)
        GTEST_SKIP() << "the double records the calls";
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "Prev");
    root.SetDword("VCD\\VCD1\\out", "method", DRV_O_Output::M_FILE);
    root.SetString("VCD\\VCD1\\out", "OutFile", TempPath("never.out").c_str());
    DRV_O_Output out(root.Root(), root.Product(), 1, 0);
    ASSERT_TRUE(out.HasPreviewLibrary());
    ResetCalls();
    ASSERT_EQ(1, out.Open(1, 1, nullptr, 7));
    EXPECT_TRUE(out.IsPreview());
    EXPECT_EQ(DRV_O_Output::E_FAILED, out.Write("PU;", 3));
    EXPECT_EQ(1, out.SetPreviewInfo("Job A", "HP 7475", 40, 1000, 800));
    for (const PreviewRecordCase& r : PreviewRecordRun())
        EXPECT_EQ(1, out.SendPreviewRecord(r.code, r.x, r.y)) << r.code;
    EXPECT_EQ(DRV_O_Output::E_FAILED, out.SendPreviewRecord(8, 0, 0));
    EXPECT_EQ(1, out.Close(0));
    // The override ends with the close: the stored method is back.
    EXPECT_FALSE(out.IsPreview());
    EXPECT_EQ(DRV_O_Output::M_FILE, out.GetMethod());
    const int32_t h = out.GetPreviewHandle();
    ASSERT_NE(-1, h);
    const std::string H = std::to_string(h);
    const std::string title =
        "Device 1 Job: Job A" + std::string(10, ' ') + " Driver: HP 7475" + std::string(8, ' ');
    const std::vector<std::string> want = {
        std::string("Alloc ") + root.Root() + " Sarvel\\DerOda 0 800 2000 0",
        "Open " + H + " 0 7 1 1", "StartData " + H, "Title " + H + " [" + title + "]",
        "Params " + H + " 1 40", "Table " + H + " 0 32000 40000 0", "Point 1 2 0 3", "Point 3 4 1 3",
        "ArcBeg 10 0 0 3", "ArcCenter 0 0", "ArcEnd 0 10", "ArcDirect 1", "NewPage", "ArcBeg 1 1 1 3",
        "Point 5 5 0 3", "EndData " + H, "Close " + H};
    EXPECT_EQ(want, Calls());

    // The operator closed the window, which frees the slot: the next opening takes a fresh
    // handle, starts with pen 1 and no part of an arc.
    CloseWindowOfDouble(h);
    ResetCalls();
    ASSERT_EQ(1, out.Open(1, 1, nullptr, 0));
    EXPECT_EQ(1, out.SendPreviewRecord(6, 7, 7));
    EXPECT_EQ(1, out.Close(0));
    const std::string H2 = std::to_string(out.GetPreviewHandle());
    const std::vector<std::string> again = {"Open " + H + " 0 0 1 1",
                                            std::string("Alloc ") + root.Root() + " Sarvel\\DerOda 0 800 2000 0",
                                            "Open " + H2 + " 0 0 1 1", "StartData " + H2, "ArcBeg 7 7 1 1",
                                            "EndData " + H2, "Close " + H2};
    EXPECT_EQ(again, Calls());

    // The settings stored with the channel's: the preview's sheets too; the pages come from
    // the library in the library's language.
    ResetCalls();
    EXPECT_EQ(1, out.WriteSettings(1));
    EXPECT_NE(nullptr, out.GetPreviewPage());
    EXPECT_NE(nullptr, out.GetPreviewColorPage());
    std::vector<std::string> calls = Calls();
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ("StoreSheets " + H2, calls[0]);
    EXPECT_EQ(0u, calls[1].find("Language " + H2 + " "));
    EXPECT_EQ("GetSheet " + H2, calls[2]);
    EXPECT_EQ("GetColorSheet " + H2, calls[4]);
}

TEST(CuttingPreviewChannel, AStationsRunOnThePreview)
{
    // The HP 7475 in the stations' order with the preview chosen at connection.
    {
        Station s(0x1001, DRV_O_Output::M_FILE, TempPath("preview_never.plt"));
        ResetCalls();
        EXPECT_EQ(1, s.d->SetUsePreview(1));
        if (TheVariant() == V_PARTIAL) {
            // No preview; the same VCD still cuts to its file.
            EXPECT_EQ(0, s.d->ConnectDriver(nullptr, 1));
            Station t(0x1001, DRV_O_Output::M_FILE, TempPath("preview_never.plt"));
            t.Connect();
            PreviewPage(*t.d);
            t.Finish();
            EXPECT_FALSE(ReadFileBytes(TempPath("preview_never.plt")).empty());
            return;
        }
        ASSERT_EQ(1, s.d->ConnectDriver(nullptr, 1)) << s.d->GetError();
        PreviewPage(*s.d);
        s.Finish();
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempPath("preview_never.plt").c_str()));
    if (TheVariant() == V_DOUBLE) {
        std::vector<std::string> calls = Calls();
        EXPECT_EQ(1, Count(calls, "Title "));
        EXPECT_EQ(0, Count(calls, "Text "));
        // The square: the first corner moved to, four sides drawn (at 40 steps a millimetre).
        EXPECT_EQ(1, Count(calls, "Point 400 800 0 "));
        EXPECT_EQ(1, Count(calls, "Point 2000 800 1 "));
        EXPECT_EQ(1, Count(calls, "Point 400 800 1 "));
        // The label stroked: more drawn strokes than the square's.
        EXPECT_GT(Count(calls, "Point ") - Count(calls, "Point 400 800 0 "), 8);
        // The quarter circle in its four parts.
        EXPECT_EQ(1, Count(calls, "ArcBeg 6000 4000 "));
        EXPECT_EQ(1, Count(calls, "ArcCenter 4000 4000"));
        EXPECT_EQ(1, Count(calls, "ArcEnd 4000 6000"));
        EXPECT_EQ(1, Count(calls, "ArcDirect "));
        EXPECT_EQ(2, Count(calls, "NewPage"));
        EXPECT_EQ(1, Count(calls, "Close "));
        return;
    }
    // The real library: its window shows the cut; closed by the operator, it frees its slot
    // and the next run takes a fresh one.
    svtest::PumpMessages(300);
    HWND window = PreviewWindow();
    ASSERT_NE(nullptr, window);
    svtest::SaveScreenshot("cutting_preview_real");
    SendMessageA(window, WM_CLOSE, 0, 0);
    svtest::PumpMessages(200);
    Station again(0x1001, DRV_O_Output::M_FILE, TempPath("preview_never.plt"));
    EXPECT_EQ(1, again.d->SetUsePreview(1));
    ASSERT_EQ(1, again.d->ConnectDriver(nullptr, 1)) << again.d->GetError();
    PreviewPage(*again.d);
    again.Finish();
    svtest::PumpMessages(200);
    window = PreviewWindow();
    ASSERT_NE(nullptr, window);
    SendMessageA(window, WM_CLOSE, 0, 0);
    svtest::PumpMessages(100);
}

TEST(CuttingPreviewChannel, TheOptionsSheetHasThePreviewPages)
{
    ScratchRoot root;
    root.AddVCD(1, 0x1000, "Sheet");
    DRV_O_DERODA d("-1", root.Root(), root.Product(), MTH_Units::MM);
    d.SetLanguage(1033);
    d.SetPathJobs(TempPath("sheet_jobs.bin").c_str());
    int pages = 0;
    svtest::DialogAnswerer sheet(nullptr, [&](HWND dlg) {
        pages = TabCtrl_GetItemCount(PropSheet_GetTabControl(dlg));
        if (pages == 7) {
            PropSheet_SetCurSel(dlg, nullptr, 3);
            svtest::PumpMessages(150);
        }
        svtest::SaveScreenshot(std::string("cutting_sheet_preview_") + VariantName());
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    EXPECT_EQ(1, d.Options(nullptr, 1, 0));
    EXPECT_TRUE(sheet.Answered());
    // General, Connection, COM Settings, the preview's two pages, Material Table, Paths. The
    // real library gives its pages once it has them.
    int want = TheVariant() == V_DOUBLE ? 7 : 5;
    if (TheVariant() == V_REAL) {
        DRV_O_Output probe(root.Root(), root.Product(), 1, 0);
        want = probe.GetPreviewPage() && probe.GetPreviewColorPage() ? 7 : 5;
    }
    EXPECT_EQ(want, pages);
}

TEST(CuttingPreviewChannel, TheRealPreviewShowsTheDevicesPageAndItsLabel)
{
    if (TheVariant() != V_REAL)
        GTEST_SKIP() << "the real library draws";
    // Devices with different steps: the HP 7475 (40 a millimetre, 402 x 274 mm) and an HP
    // General set to 20 (10 x 10 m). Each job goes to a file first (hp2xx renders it for the
    // check cutting_preview_label) and then to the preview.
    // The Graphtec 2200 (40 a millimetre) writes its labels in the stroke font: the preview draws
    // them as high as the plotter's own.
    const DeviceCase devices[] = {{0x1001, 40, 402, 274, "7475", true, "Driver: HP 7475"},
                                  {0x1000, 20, 10000, 10000, "general", false},
                                  {0x4001, 40, 402, 274, "graphtec", true, "Driver: Graphtec 2200-50", true}};
    for (const DeviceCase& dev : devices) {
        SCOPED_TRACE(dev.name);
        auto vcd = [&](ScratchRoot& root) {
            FontOn(root);  // the device writes its labels
            root.SetDword("VCD\\VCD1", "unit", static_cast<DWORD>(dev.stepsPerMm));
            root.SetDword("Preview2D", "View_Unit", 1);  // the pointer read-out in millimetres
        };
        std::function<void(DRV_O_JobRec&)> job;
        if (dev.userPage)
            job = [](DRV_O_JobRec& j) {
                j.PageSizeType = 3;
                j.PageSize[6] = 402000;
                j.PageSize[7] = 274000;
            };
        const std::string file = TempPath(std::string("preview_label_") + dev.name + ".plt");
        {
            Station s(dev.model, DRV_O_Output::M_FILE, file, job, vcd);
            s.Connect();
            LabelPage(*s.d);
            s.Finish();
        }
        KeepStream(std::string("preview_label_") + dev.name + ".plt", ReadFileBytes(file));
        Station s(dev.model, DRV_O_Output::M_FILE, TempPath("preview_never.plt"), job, vcd);
        ASSERT_EQ(1, s.d->SetUsePreview(1));
        ASSERT_EQ(1, s.d->ConnectDriver(nullptr, 1)) << s.d->GetError();
        LabelPage(*s.d);
        s.Finish();
        svtest::PumpMessages(200);
        HWND frame = PreviewWindow();
        ASSERT_NE(nullptr, frame);
        SetForegroundWindow(frame);
        UntilReady(frame);
        // The library shows the channel's title and both pages.
        const std::string title = svtest::WindowText(frame);
        EXPECT_EQ(0u, title.find("Device 1 Job: ")) << title;
        EXPECT_NE(std::string::npos, title.find(dev.driver)) << title;
        EXPECT_EQ("\tPage 1 of 2", StatusPart(frame, 1));
        // The page's dotted outline (red 192) is the device's area: its corners by the pointer.
        HWND view = ViewOf(frame);
        ASSERT_NE(nullptr, view);
        int redPixels = 0;
        const RECT outline = ColourBox(svtest::CaptureScreen(), ScreenClient(view), 0xC00000, &redPixels);
        ASSERT_GT(redPixels, 100);
        svtest::SaveScreenshot(std::string("cutting_preview_page_") + dev.name);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(PointerMm(frame, outline.left, outline.bottom, &x0, &y0)) << StatusPart(frame, 0);
        ASSERT_TRUE(PointerMm(frame, outline.right, outline.top, &x1, &y1)) << StatusPart(frame, 0);
        const double mmPerPixel = (x1 - x0) / std::max<LONG>(1, outline.right - outline.left);
        EXPECT_NEAR(dev.widthMm, x1 - x0, 2.5 * mmPerPixel) << x0 << " " << x1;
        EXPECT_NEAR(dev.heightMm, y1 - y0, 2.5 * mmPerPixel) << y0 << " " << y1;
        EXPECT_NEAR(0.0, x0, 2.5 * mmPerPixel);
        EXPECT_NEAR(0.0, y0, 2.5 * mmPerPixel);
        if (dev.label) {
            // Zoomed by the mouse onto 18..32 x 23..28 mm, the label's black strokes are measured
            // by the pointer; the check against hp2xx reads their box.
            auto px = [&](double mm) { return int(outline.left + (mm - x0) / mmPerPixel); };
            auto py = [&](double mm) { return int(outline.bottom - (mm - y0) / mmPerPixel); };
            ClickToolbar(frame, 2006);
            svtest::InputDrag(px(18), py(29), px(32), py(23));
            svtest::PumpMessages(200);
            UntilReady(frame);
            svtest::SaveScreenshot(std::string("cutting_preview_label_zoomed_") + dev.name);
            int black = 0;
            const RECT v = ScreenClient(view);
            const RECT label = ColourBox(svtest::CaptureScreen(), v, 0x000000, &black);
            ASSERT_GT(black, 200);
            double lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
            ASSERT_TRUE(PointerMm(frame, label.left, label.bottom, &lx0, &ly0));
            ASSERT_TRUE(PointerMm(frame, label.right, label.top, &lx1, &ly1));
            // Each pixel of the zoomed view is a small part of a millimetre.
            double ax = 0, ay = 0, bx = 0, by = 0;
            ASSERT_TRUE(PointerMm(frame, v.left + 10, v.top + 10, &ax, &ay));
            ASSERT_TRUE(PointerMm(frame, v.left + 110, v.top + 10, &bx, &by));
            EXPECT_LT((bx - ax) / 100.0, 0.05);
            std::ofstream(std::string(SV_TEST_BINARY_DIR) + "/preview_label_" + dev.name + ".box")
                << lx0 << " " << ly0 << " " << lx1 << " " << ly1 << "\n";
            // The cutter's characters are 1.42 mm high: the preview's too.
            EXPECT_NEAR(1.42, ly1 - ly0, 0.15);
        }
        // Closed by the operator with its toolbar button.
        ClickToolbar(frame, 16);
        svtest::PumpMessages(300);
        EXPECT_FALSE(IsWindow(frame));
    }
}
