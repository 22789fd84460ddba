// The cutting runs of the nesting station as their tests drive them: pieces of points, the
// nesting window that records the run's piece notices, and the fixture with the "Cutting" dialog
// on the scripted or the real cutting interface.
#pragma once
#include "nesting/tests/CutRunDouble.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/QueuedPort.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/station/model/CutPage.h"
#include "nesting/station/cut/CutThreads.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/SvHeap.h"
#include "runtime/Geometry.h"
#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Pt
{
    float x, y;
    int down;
    uint16_t pen = 1;
    uint8_t type = 0;
    uint16_t extra = 0;  // further flag bits (arc 0x100, drill 0x10)
};

inline ATR Atr(const Pt& p)
{
    ATR a;
    a.SetPen(p.pen, p.down);
    a.SetTypPoint(p.type);
    a.SetAtr(uint16_t(a.GetAtr() | p.extra));
    return a;
}

// A piece of the outline and the internal points after it, named by nameIndex.
inline HN_NestKus MakePiece(uint32_t name, int32_t material, const std::vector<Pt>& outline, const std::vector<Pt>& inner = {})
{
    HN_NestKus k;
    k.nameIndex = name;
    k.materialIndex = material;
    k.pointCount = int32_t(outline.size() + inner.size());
    k.outerCount = int32_t(outline.size());
    k.points = SvHeapAllocArray<tagAPOINT>(size_t(k.pointCount) + 1);
    int i = 0;
    for (const Pt& p : outline)
        k.points[i++] = tagAPOINT(p.x, p.y, Atr(p));
    for (const Pt& p : inner)
        k.points[i++] = tagAPOINT(p.x, p.y, Atr(p));
    return k;
}

const uint16_t ArcFlag = 0x100, DrillFlag = 0x10;

// The nesting window of the tests: records the piece notices of the run.
std::vector<std::string> g_notices;

inline LRESULT CALLBACK NestProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == HN_WM_SESSION) {
        const HN_NestKus* k = reinterpret_cast<const HN_NestKus*>(lParam);
        g_notices.push_back(std::to_string(LOWORD(wParam)) + ":" + (k ? std::to_string(k->nameIndex) : "-"));
        return 1;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

inline HWND MakeNest()
{
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = NestProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(GetStockObject(DKGRAY_BRUSH));
        wc.lpszClassName = "CutRunNest";
        RegisterClassA(&wc);
        return "CutRunNest";
    }();
    return CreateWindowExA(0, cls, "Nest", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// The bytes the cutter's record holds (read without reading them: it grows over the program).
inline size_t RecordSize(const char* port)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(sv::pty::RecordPath(port).c_str(), GetFileExInfoStandard, &a))
        return 0;
    return size_t(a.nFileSizeLow);
}

// How long a count has stood still: the cutter has stopped taking or sending bytes.
struct StillFor {
    uint64_t last = 0;
    DWORD since = GetTickCount();
    // Milliseconds since the count last changed.
    DWORD Ms(uint64_t now)
    {
        if (now != last) {
            last = now;
            since = GetTickCount();
        }
        return GetTickCount() - since;
    }
};

class CutRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        stationtest::EnsureAttached();
        regtest::DeleteStationKeys();
        g_notices.clear();
        nest = MakeNest();
        options.reset(new Options);
        options->ZerroPosFilter = 0;
        options->labels.LabPlaceLabels = 0;
        session = HN_NestSession{};
        session.key = 1000;
        session.options = options.get();
        session.windows->hwnd = nest;
        script.materials = {{"Three", 1, 3, 0}, {"Zero", 1, 0, 0}, {"Minus", 1, -1, 0}};
        scope.reset(new ScopedRunDouble(script));
        ASSERT_EQ(0, ReadMaterialTable());
        script.calls.clear();
    }
    void TearDown() override
    {
        cut.reset();
        scope.reset();
        DestroyWindow(nest);
        EXPECT_EQ(0, script.live.load()) << "every interface object is deleted";
    }

    // Opens the cutting session on the pieces.
    HWND Open(std::vector<HN_NestKus>& pieces)
    {
        MK_LIST<HN_NestKus> list;
        for (HN_NestKus& k : pieces)
            list.Add(&k);
        cut.reset(new Cutclass);
        session.cutting = cut.get();
        cut->Open(&session, nest, &list, 1, "Plotter", 1, nullptr);
        return cut->GetDialog();
    }
    // Pumps until cond holds or ms pass; presses the boxes given meanwhile.
    bool PumpUntil(const std::function<bool()>& cond, DWORD ms = 10000, std::vector<BoxPresser*> boxes = {})
    {
        const DWORD end = GetTickCount() + ms;
        while (GetTickCount() < end) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            for (BoxPresser* b : boxes)
                b->Tick();
            if (cond())
                return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        return false;
    }
    std::string Status() const { return svtest::WindowText(GetDlgItem(cut->GetDialog(), IDC_CUT_STATUS)); }
    // 4,000 points: more than the port and the terminal hold while the cutter reads nothing.
    static std::vector<Pt> Zig(int points = 4000)
    {
        std::vector<Pt> zig;
        for (int i = 0; i < points; ++i)
            zig.push_back({float(i % 400) * 10.0f, float(i / 400) * 100.0f + (i % 2) * 50.0f, i > 0});
        return zig;
    }
    // One piece of the points cut on the held cutter of COM7: the dialog once the port and the
    // terminal are full and a write waits on the cutter (null when the dialog did not open).
    HWND StartAgainstAHeldCutter(const std::vector<Pt>& points)
    {
        pieces_.clear();
        pieces_.push_back(MakePiece(1, 1, points));
        HWND d = Open(pieces_);
        if (!d)
            return nullptr;
        sv::pty::Hold("COM7", true);
        svtest::ClickDialogButton(d, IDC_CUT_START);
        // The channel takes no more bytes: a write waits on the cutter.
        StillFor taken;
        PumpUntil([&] {
            const uint64_t n = Taken();
            return taken.Ms(n) > 700 && n > 0;
        }, 20000);
        return d;
    }
    // The bytes the run's channel has taken.
    uint64_t Taken() const
    {
        uint64_t n = 0, left = 0;
        if (cut && cut->derOda)
            cut->derOda->OutputCounts(n, left);
        return n;
    }
    // Start pressed on a run the station refuses: the text of its "Cutting error" box, answered.
    std::string StartRefused()
    {
        std::string text;
        {
            svtest::DialogAnswerer a("Cutting error", [&](HWND b) {
                text = BoxText(b);
                optest::ClickButton(b, IDOK);
            });
            svtest::ClickDialogButton(cut->GetDialog(), IDC_CUT_START);
            EXPECT_TRUE(a.Answered()) << "the \"Cutting error\" box";
        }
        return text;
    }
    // The cutter's record from `at` once it reads again, as fast as it can, and has read what was
    // on its way (nothing came for a while).
    std::string ReceivedOnceItReadsAgain(size_t at, std::vector<BoxPresser*> boxes)
    {
        sv::pty::Hold("COM7", false);
        sv::pty::ReadRate("COM7", 0);
        StillFor got{RecordSize("COM7")};
        PumpUntil([&] { return got.Ms(RecordSize("COM7")) > 700; }, 30000, boxes);
        return sv::pty::Record("COM7").substr(at);
    }
    std::vector<HN_NestKus> pieces_;
    // The run's end: done, or ended short by a stop or a device error.
    bool Done() const
    {
        return cut && !cut->WorkerAlive() && cut->GetDialog() &&
               (Status() == "Cutting done" || Status().rfind("Cutting not completed", 0) == 0 ||
                Status().rfind("Cutting stopped", 0) == 0);
    }
    // Start pressed; the run to its end.
    bool Cut(std::vector<BoxPresser*> boxes = {})
    {
        svtest::ClickDialogButton(cut->GetDialog(), IDC_CUT_START);
        return PumpUntil([this] { return Done(); }, 10000, boxes);
    }

    HWND nest = nullptr;
    std::unique_ptr<Options> options;
    HN_NestSession session{};
    RunScript script;
    std::unique_ptr<ScopedRunDouble> scope;
    std::unique_ptr<Cutclass> cut;
};

// Three pieces of 8,000 points each unless told (some 100 KB of commands, more than the port
// and the terminals hold), apart on x: piece k's plotter x lies in [k, k + 1) * 30480.
inline std::vector<HN_NestKus> ThreeLongPieces(int points = 8000)
{
    std::vector<HN_NestKus> v;
    for (uint32_t k = 0; k < 3; ++k) {
        std::vector<Pt> pts;
        for (int i = 0; i < points; ++i)
            pts.push_back({float(k) * 30000.0f + float(i % 400) * 10.0f, float(i / 400) * 100.0f + (i % 2) * 50.0f, i > 0});
        v.push_back(MakePiece(k + 1, 1, pts));
    }
    return v;
}
}  // namespace
