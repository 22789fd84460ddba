// The output channel beside a Preview library in the program's folder: the double that
// records every call ("--variant=double"), the double without one entry ("--variant=partial")
// and the real library (no variant). Each runs from a folder of its own.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/ModulePath.h"

#include "CuttingFixtures.h"
#include "ModelStation.h"
#include "TestModel.h"

#include "SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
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

// A page with a square, a label and a quarter circle of the HP 7475 (device labels on).
void PreviewPage(DRV_O_DERODA& d)
{
    SquarePage(d, true);
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    ATR up = Pen(1, 0), down = Pen(1, 1);
    up.SetArc(1);
    down.SetArc(1);
    EXPECT_EQ(1, d.WriteArc(tagL3POINT(150000, 100000, 0), up, tagL3POINT(100000, 100000, 0), down,
                            tagL3POINT(100000, 150000, 0), down, tagL3POINT(135355, 135355, 0),
                            DRV_O_DERODA::LT_Normal));
    EXPECT_EQ(1, d.EndPage());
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
        "Table " + H + " 0 800 1000 0", "Params " + H + " 1 40", "Point 1 2 0 3", "Point 3 4 1 3",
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
