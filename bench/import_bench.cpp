// Imports into orders: a 500-piece DXF drawing (made with ezdxf at build time) converted and
// every piece taken into an empty order, budget 2 s, with ezdxf's own reading time of the file
// beside it; a 500-piece HPGL plot and a 5,000-piece cut file imported, and an order of 5,000
// variants exported, budget 1 s each.
#include "bench/BenchTimer.h"
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/import/Import.h"
#include "ordermanager/order/OrderIO.h"
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Chooses every piece in the piece list whenever it opens.
void CALLBACK ChooseAll(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND d = FindWindowA("#32770", "Pieces"))
        PostMessageA(d, WM_COMMAND, IDOK, 0);
}

void FreshOrders()
{
    CreateOrders();
    SetCurrentOrder(App().currentOrder);
}

int Variants()
{
    int n = 0;
    const CLS_OrderPieces& pieces = *App().currentOrder->pieces;
    for (uint32_t i = 0; i < pieces.GetCount(); ++i)
        n += pieces.GetPiece(int(i))->GetVariantCount();
    return n;
}

std::string CutFileOf(const std::string& path, int pieces, int points)
{
    DRV_PltCut w;
    std::string p = path;
    w.Create(&p[0]);
    w.Lock(0, -1);
    w.W_Job("BENCH.CUT", "BENCH", pieces, -25, 5);
    std::vector<tagAPOINT> pts(size_t(points) + 1);
    for (int i = 0; i < pieces; ++i) {
        for (int k = 0; k <= points; ++k) {
            ATR a;
            a.SetPen(1, k == 0 ? 0 : 1);
            const double t = 6.283185307 * (k % points) / points;
            pts[size_t(k)] = tagAPOINT(float(1000 * std::cos(t)), float(600 * std::sin(t)), a);
        }
        CLS_IOKUS r;
        const std::string name = "P" + std::to_string(i / 10), size = std::to_string(36 + i % 10);
        r.SetName(name.c_str(), size.c_str(), "M", "BENCH", path.c_str(), "BENCH.CUT");
        r.SetPoints(pts.data(), points + 1, points + 1);
        w.WriteKus(r, 1, 0);
    }
    w.W_JobEnd();
    w.W_FileEnd();
    w.Close();
    return path;
}

}  // namespace

int main()
{
    OM_App& app = App();
    app.instance = GetModuleHandleA(nullptr);
    app.system.reset(new CLOPTION_SYSTEM());  // defaults: nothing is read from the registry
    app.system->hpg.convertValue = 1;
    app.system->hpg.separator = 2;
    FreshOrders();
    SetTimer(nullptr, 0, 10, ChooseAll);
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string folder = tmp;
    bool ok = true;

    // DXF.
    const std::string drawing = folder + "IMPORT500.DXF";
    CopyFileA(SV_BENCH_DRAWING, drawing.c_str(), FALSE);
    int ezdxf = 0;
    std::ifstream(std::string(SV_BENCH_DRAWING) + ".txt") >> ezdxf;
    int pieces = 0;
    const double dxf = svbench::BestOfMs(3, [&] {
        FreshOrders();
        char name[kImportNameSize];
        lstrcpynA(name, drawing.c_str(), int(sizeof name));
        const double t0 = svbench::NowMs();
        const int converted = IMP_DXF::IMP_DXF(nullptr, name);
        const double t1 = svbench::NowMs();
        if (converted == 1)
            ReadPiecesFromCut(nullptr, name);
        std::printf("  (conversion %.0f ms, reading into the order %.0f ms)\n", t1 - t0, svbench::NowMs() - t1);
        pieces = int(App().currentOrder->pieces->GetCount());
    });
    ok = ok && pieces == 500 && dxf <= 2000.0;
    std::printf("DXF import, 500 pieces of about 300 points into an empty order: %.0f ms (budget 2000 ms, "
                "%d pieces); ezdxf reads the file in %d ms\n", dxf, pieces, ezdxf);

    // HPGL.
    std::string plot;
    for (int i = 0; i < 500; ++i) {
        const int x = (i % 25) * 3000, y = (i / 25) * 3000;
        char piece[256];
        std::snprintf(piece, sizeof piece, "SP1;PU%d,%d;PD%d,%d,%d,%d,%d,%d,%d,%d;PU%d,%d;LBPIECE: H%d\x03NR;", x, y,
                      x + 2000, y, x + 2000, y + 2000, x, y + 2000, x, y, x + 100, y + 100, i);
        plot += piece;
    }
    const std::string plotFile = folder + "IMPORT500.HPG";
    { std::ofstream(plotFile, std::ios::binary) << "IN;" << plot; }
    const double hpgl = svbench::BestOfMs(3, [&] {
        FreshOrders();
        char name[kImportNameSize];
        lstrcpynA(name, plotFile.c_str(), int(sizeof name));
        if (imp_hpgl::ReadHPG(nullptr, name, *app.system) == 1)
            ReadPiecesFromCut(nullptr, name);
        pieces = int(App().currentOrder->pieces->GetCount());
    });
    ok = ok && pieces == 500 && hpgl <= 1000.0;
    std::printf("HPGL import, 500 pieces: %.0f ms (budget 1000 ms, %d pieces)\n", hpgl, pieces);

    // PLT/CUT.
    const std::string cut = CutFileOf(folder + "IMPORT5000.PLT", 5000, 40);
    const double plt = svbench::BestOfMs(3, [&] {
        FreshOrders();
        char name[kImportNameSize];
        lstrcpynA(name, cut.c_str(), int(sizeof name));
        const double t0 = svbench::NowMs();
        const int converted = imp_PltCut::ReadCUT(nullptr, name, *app.system);
        const double t1 = svbench::NowMs();
        if (converted == 1)
            ReadPiecesFromCut(nullptr, name);
        std::printf("  (conversion %.0f ms, reading into the order %.0f ms)\n", t1 - t0, svbench::NowMs() - t1);
        pieces = Variants();
    });
    ok = ok && pieces == 5000 && plt <= 1000.0;
    std::printf("PLT/CUT import, 5,000 pieces: %.0f ms (budget 1000 ms, %d variants)\n", plt, pieces);

    // Export of the order just imported.
    const std::string out = folder + "EXPORT5000.CUT";
    int exported = 0;
    const double exportMs = svbench::BestOfMs(3, [&] { exported = ExportToCut(nullptr, out.c_str()); });
    ok = ok && exported == 1 && exportMs <= 1000.0;
    std::printf("export of an order of 5,000 variants: %.0f ms (budget 1000 ms)\n", exportMs);

    for (const std::string& f : {drawing, folder + "IMPORT500_dxf.cut", plotFile, folder + "IMPORT500_hpg.cut", cut,
                                 folder + "IMPORT5000.cut", out})
        DeleteFileA(f.c_str());
    return ok ? 0 : 2;
}
