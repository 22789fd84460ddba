// The piece editor opened on 100 pieces of 2,000 points each through its export, as the order
// manager opens it: from the call to the first painted frame within 1 s. Needs a display.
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

}  // namespace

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
    for (CLS_IOKUS* p : in)
        delete p;
    DestroyWindow(caller);
    if (!ok) {
        // Without a display, or when the editor did not come up whole: no figure.
        std::printf("EditPiece_bench: a run failed (no painted frame, or not every piece came back); no figure\n");
        return 1;
    }
    std::printf("EditPiece on %d pieces of %d points:\n", count, points);
    const double best = firsts.empty() ? 1e300 : svbench::Median(firsts);
    svbench::Figure("  call to first painted frame, median of 3", best, " ms", 1000.0);
    return 0;
}
