// Imports into orders: a 500-piece DXF drawing (made with ezdxf at build time) converted and
// every piece taken into an empty order, with ezdxf's own reading time of the file beside it; a
// 500-piece HPGL plot and a 5,000-piece cut file imported, and an order of 5,000 variants
// exported. Each beside the platform's least for its file: one ReadFile of the file imported,
// one WriteFile of the bytes exported.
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

// A pattern export's cut file: `pieces` pieces of the style LOAFER in the sizes 7, 8 and 9, 100
// points each, named LOAFER-VAMP-0000 on with `suffix` after the number; before them, `plain`
// pieces so named without it.
std::string PatternCutFile(const std::string& path, int pieces, const char* suffix, int plain)
{
    DRV_PltCut w;
    std::string p = path;
    w.Create(&p[0]);
    w.Lock(0, -1);
    w.W_Job("LOAFER.CUT", "LOAFER", 3 * (plain + pieces), -25, 5);
    const char* sizes[] = {"7", "8", "9"};
    std::vector<tagAPOINT> pts(101);
    for (int i = 0; i < plain + pieces; ++i)
        for (int z = 0; z < 3; ++z) {
            const double scale = 0.95 + 0.05 * z;
            for (int k = 0; k <= 100; ++k) {
                ATR a;
                a.SetPen(1, k == 0 ? 0 : 1);
                const double t = 6.283185307 * (k % 100) / 100;
                pts[size_t(k)] = tagAPOINT(float(4000 * scale * std::cos(t)), float(2500 * scale * std::sin(t)), a);
            }
            char name[40];
            std::snprintf(name, sizeof name, "LOAFER-VAMP-%04d%s", i < plain ? i : i - plain, i < plain ? "" : suffix);
            CLS_IOKUS r;
            r.SetName(name, sizes[z], "F", "LOAFER", path.c_str(), "LOAFER.CUT");
            r.SetPoints(pts.data(), 101, 101);
            w.WriteKus(r, 1, 0);
        }
    w.W_JobEnd();
    w.W_FileEnd();
    w.Close();
    return path;
}

// A case's figure beside its reference, or what failed and no figure.
bool Report(bool ran, const char* what, double ms, const char* reference, double refMs, double goal,
            const std::string& failure)
{
    if (!ran) {
        std::printf("%s: failed (%s); no figure\n", what, failure.c_str());
        return false;
    }
    svbench::Ratio(what, ms, reference, refMs, goal);
    return true;
}

// The median time of one ReadFile of the whole file.
double ReadMs(const std::string& path)
{
    return svbench::MedianOfMs(5, [&] { svbench::PlainRead(path.c_str()); });
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalDxf = 44.0;
const double GoalExport = 14.0;
const double GoalHpgl = 1200.0;
const double GoalPlt = 265.0;
const double GoalSecondHalf = 1.2;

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
    bool converted = true;
    double conversion = 0, reading = 0;
    const double dxf = svbench::MedianOfMs(3, [&] {
        FreshOrders();
        char name[kImportNameSize];
        lstrcpynA(name, drawing.c_str(), int(sizeof name));
        const double t0 = svbench::NowMs();
        const int done = IMP_DXF::IMP_DXF(nullptr, name);
        const double t1 = svbench::NowMs();
        converted = converted && done == 1;
        if (done == 1)
            ReadPiecesFromCut(nullptr, name);
        conversion = t1 - t0;
        reading = svbench::NowMs() - t1;
        pieces = int(App().currentOrder->pieces->GetCount());
    });
    bool ran = converted && pieces == 500;
    if (ran)
        std::printf("DXF import: conversion %.0f ms, reading into the order %.0f ms (last run); ezdxf reads the "
                    "file in %d ms\n", conversion, reading, ezdxf);
    ok = Report(ran, "DXF import, 500 pieces of about 300 points into an empty order", dxf, "one ReadFile of the drawing",
                ReadMs(drawing), GoalDxf,
                (converted ? "" : "the conversion failed; ") + std::to_string(pieces) + " pieces of 500") && ok;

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
    converted = true;
    const double hpgl = svbench::MedianOfMs(3, [&] {
        FreshOrders();
        char name[kImportNameSize];
        lstrcpynA(name, plotFile.c_str(), int(sizeof name));
        const int done = imp_hpgl::ReadHPG(nullptr, name, *app.system);
        converted = converted && done == 1;
        if (done == 1)
            ReadPiecesFromCut(nullptr, name);
        pieces = int(App().currentOrder->pieces->GetCount());
    });
    ran = converted && pieces == 500;
    ok = Report(ran, "HPGL import, 500 pieces", hpgl, "one ReadFile of the plot", ReadMs(plotFile), GoalHpgl,
                (converted ? "" : "the conversion failed; ") + std::to_string(pieces) + " pieces of 500") && ok;

    // PLT/CUT.
    const std::string cut = CutFileOf(folder + "IMPORT5000.PLT", 5000, 40);
    converted = true;
    const double plt = svbench::MedianOfMs(3, [&] {
        FreshOrders();
        char name[kImportNameSize];
        lstrcpynA(name, cut.c_str(), int(sizeof name));
        const double t0 = svbench::NowMs();
        const int done = imp_PltCut::ReadCUT(nullptr, name, *app.system);
        const double t1 = svbench::NowMs();
        converted = converted && done == 1;
        if (done == 1)
            ReadPiecesFromCut(nullptr, name);
        conversion = t1 - t0;
        reading = svbench::NowMs() - t1;
        pieces = Variants();
    });
    ran = converted && pieces == 5000;
    if (ran)
        std::printf("PLT/CUT import: conversion %.0f ms, reading into the order %.0f ms (last run)\n", conversion,
                    reading);
    ok = Report(ran, "PLT/CUT import, 5,000 pieces", plt, "one ReadFile of the cut file", ReadMs(cut), GoalPlt,
                (converted ? "" : "the conversion failed; ") + std::to_string(pieces) + " variants of 5000") && ok;

    // Export of the order just imported (only an order that was imported whole).
    const std::string out = folder + "EXPORT5000.CUT";
    int exported = 1;
    const double exportMs = ran ? svbench::MedianOfMs(3, [&] { exported = exported && ExportToCut(nullptr, out.c_str()) == 1; }) : 0;
    const std::string written = svbench::PlainRead(out.c_str()), plain = out + ".plain";
    const double writeMs = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(plain.c_str(), written); });
    DeleteFileA(plain.c_str());
    ok = Report(ran && exported == 1 && !written.empty(), "export of an order of 5,000 variants", exportMs,
                "one WriteFile of its bytes", writeMs, GoalExport,
                ran ? "the export failed" : "no order was imported to export") && ok;

    // An order of a pattern export grown to 6,324 variants: the style's 1,054 pieces in three
    // sizes imported into an empty order, then the same pieces renamed (copies of the style)
    // into the order of the first: the second half at most 1.2 x the first (the import does not
    // grow with the order).
    const std::string firstHalf = PatternCutFile(folder + "PATTERNA.PLT", 1054, "", 0);
    const std::string secondHalf = PatternCutFile(folder + "PATTERNB.PLT", 1054, "-1", 0);
    std::vector<double> halves[2];
    bool imported = true;
    auto importOne = [&](const std::string& source) {
        char name[kImportNameSize];
        lstrcpynA(name, source.c_str(), int(sizeof name));
        const double t0 = svbench::NowMs();
        imported = imported && imp_PltCut::ReadCUT(nullptr, name, *app.system) == 1 &&
                   ReadPiecesFromCut(nullptr, name) == 1;
        const double ms = svbench::NowMs() - t0;
        DeleteFileA(name);
        return ms;
    };
    for (int run = 0; run < 5 && imported; ++run) {
        FreshOrders();
        halves[0].push_back(importOne(firstHalf));
        halves[1].push_back(importOne(secondHalf));
        imported = imported && Variants() == 6 * 1054;
    }
    if (imported) {
        const double first = svbench::Median(halves[0]), second = svbench::Median(halves[1]);
        std::printf("pattern order: import of the first half (3,162 variants) %.1f ms, of the second half (renamed "
                    "copies, into the order of the first) %.1f ms (medians of 5, by turns)\n",
                    first, second);
        svbench::Ratio("PLT/CUT import of the second half of a 6,324-variant order", second, "the first half", first,
                       GoalSecondHalf);
    } else {
        std::printf("PLT/CUT import of a pattern order in two halves: failed (%d variants); no figure\n", Variants());
        ok = false;
    }

    for (const std::string& f : {drawing, folder + "IMPORT500_dxf.cut", plotFile, folder + "IMPORT500_hpg.cut", cut,
                                 folder + "IMPORT5000.cut", out, firstHalf, secondHalf})
        DeleteFileA(f.c_str());
    return ok ? 0 : 2;
}
