// The piece editor opened on 100 pieces of 2,000 points each through its export, as the order
// manager opens it: from the call to the first painted frame, beside the platform's least for
// it: a top-level window made, shown and painted with every piece's points drawn by one
// PolyPolyline (the pieces copied first). Needs a display.
#include "pieceeditor/EditPieceParams.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"

#include <windows.h>

#include "bench/BenchTimer.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double g_start = 0;
double g_painted = 0;

// Thread timers come only when nothing else waits, paint included: the first one that finds
// the editor shown with nothing left to paint marks the first painted frame.
void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD)
{
    HWND frame = FindWindowA("YRPE_EDITPIECE", nullptr);
    if (!frame || !IsWindowVisible(frame))
        return;
    HWND view = GetDlgItem(frame, 1556);
    RECT dirty = {};
    if (g_painted == 0 && view && !GetUpdateRect(view, &dirty, FALSE) && !GetUpdateRect(frame, &dirty, FALSE)) {
        g_painted = svbench::NowMs();
        PostMessageA(frame, WM_COMMAND, 10101, 0);
    }
}

CLS_IOKUS* MakePiece(int k, int points)
{
    std::vector<tagAPOINT> pts(static_cast<size_t>(points));
    const float r = 2000.0f + float(k);
    for (int i = 0; i < points; ++i) {
        const float a = 6.2831853f * float(i) / float(points - 1);
        ATR atr;
        atr.SetUpDown(i ? 1 : 0);
        pts[size_t(i)] = tagAPOINT(r * std::cos(a) * (1.0f + 0.1f * std::sin(7 * a)), r * std::sin(a), atr);
    }
    CLS_IOKUS* p = new CLS_IOKUS();
    p->SetName(("B" + std::to_string(k)).c_str(), "40", "W", "Style", "bench.cut");
    p->SetPoints(pts.data(), points, points);
    const float e = 1.1f * r;
    p->boundaryBox.SetF(-e, e, e, -e);
    p->fullBox.SetF(-e, e, e, -e);
    return p;
}

// The reference window: on WM_PAINT every point of g_plain drawn by one PolyPolyline.
std::vector<POINT> g_plain;
std::vector<DWORD> g_plainCounts;
bool g_plainPainted = false;

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m != WM_PAINT)
        return DefWindowProcA(w, m, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    PolyPolyline(dc, g_plain.data(), g_plainCounts.data(), DWORD(g_plainCounts.size()));
    EndPaint(w, &ps);
    g_plainPainted = true;
    return 0;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalFirst = 7.7;

int main()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    folder = folder.substr(0, folder.find_last_of('\\') + 1);
    HMODULE lib = LoadLibraryA((folder + "YRPE.dll").c_str());
    auto edit = lib ? reinterpret_cast<int (*)(EditPieceParams*)>(reinterpret_cast<void*>(GetProcAddress(lib, "EditPiece"))) : nullptr;
    if (!edit) {
        std::printf("EditPiece_bench: YRPE.dll or its EditPiece is missing\n");
        return 1;
    }
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EditPieceBenchCaller";
    RegisterClassA(&wc);
    HWND caller = CreateWindowExA(0, wc.lpszClassName, "caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    const int count = 100, points = 2000;
    std::vector<CLS_IOKUS*> in;
    for (int k = 0; k < count; ++k)
        in.push_back(MakePiece(k, points));
    std::vector<double> firsts;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        CLS_IOKUS* out = nullptr;
        EditPieceParams b{};
        b.parent = caller;
        b.title = "";
        b.flags = EditPieceParams::FLAG_POINT_MENU;
        b.inPieces = in.data();
        b.outPieces = &out;
        b.count = count;
        b.brand = "Ombrel";
        b.product = "Sarvel\\Manager";
        g_painted = 0;
        const UINT_PTR timer = SetTimer(nullptr, 0, 1, Watch);
        g_start = svbench::NowMs();
        const int r = edit(&b);
        KillTimer(nullptr, timer);
        ok = ok && r == 1 && b.countOut == count && g_painted > 0;
        if (g_painted > 0)
            firsts.push_back(g_painted - g_start);
        for (int i = 0; out && i <= b.countOut; ++i)
            out[i].Free();
        SvHeapFree(out);
    }
    // The reference: the pieces copied, their points mapped into a window made, shown and painted.
    WNDCLASSA pc = {};
    pc.lpfnWndProc = PlainProc;
    pc.hInstance = GetModuleHandleA(nullptr);
    pc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    pc.lpszClassName = "EditPieceBenchPlain";
    RegisterClassA(&pc);
    std::vector<double> plains;
    for (int run = 0; run < 3 && ok; ++run) {
        const double t0 = svbench::NowMs();
        std::vector<CLS_IOKUS> copies;
        copies.reserve(in.size());
        g_plain.clear();
        g_plainCounts.clear();
        for (size_t k = 0; k < in.size(); ++k) {
            copies.push_back(*in[k]);
            const CLS_IOKUS& c = copies.back();
            for (uint32_t i = 0; i < c.outlineCount; ++i)
                g_plain.push_back(POINT{LONG(40 + (k % 10) * 90 + c.outline[i].x / 60),
                                        LONG(40 + (k / 10) * 70 + c.outline[i].y / 60)});
            g_plainCounts.push_back(DWORD(c.outlineCount));
        }
        g_plainPainted = false;
        HWND w = CreateWindowExA(0, pc.lpszClassName, "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1024, 768,
                                 nullptr, nullptr, pc.hInstance, nullptr);
        svbench::PumpUntil([] { return g_plainPainted; }, 10000.0);
        plains.push_back(svbench::NowMs() - t0);
        DestroyWindow(w);
        svbench::PumpPending();
    }
    for (CLS_IOKUS* p : in)
        delete p;
    DestroyWindow(caller);
    if (!ok) {
        // Without a display, or when the editor did not come up whole: no figure.
        std::printf("EditPiece_bench: a run failed (no painted frame, or not every piece came back); no figure\n");
        return 1;
    }
    const double best = firsts.empty() ? 1e300 : svbench::Median(firsts), plain = svbench::Median(plains);
    std::printf("EditPiece on %d pieces of %d points: call to first painted frame %.1f ms; a window made, shown and "
                "painted with their points by one PolyPolyline %.1f ms (medians of 3)\n",
                count, points, best, plain);
    svbench::Ratio("  call to first painted frame, median of 3", best, "a window painted with the points", plain,
                   GoalFirst);
    return 0;
}
