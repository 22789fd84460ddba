// Order files: an order of 5,000 pieces with outlines of 100-200 points in 10 stored cut files,
// saved and loaded (records and outlines). Prints both times beside one WriteFile of the order
// file's bytes and one ReadFile of them, and the cut-file reader alone on the source files.
// Then the growth with an order as pattern exports make it: a style of ten pieces (nine in three
// sizes) in one stored cut file, grown by renamed copies of its pieces to about 1,395, 3,160 and
// 6,320 variants, each saved by turns with one WriteFile of its file's bytes to a fresh file: at
// most 11 x from 1,395 variants on (the records are most of such a file).
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/order/OrderIO.h"
#include "bench/BenchTimer.h"
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Seconds(double since)
{
    return svbench::NowSeconds() - since;
}

// An order of one pattern export: ten pieces of 300 points in one stored cut file, nine in the
// sizes 7, 8 and 9 and one in size 8 (28 variants), at `dir`\\LOAFER.CUT.
bool PatternOrder(CLS_Order& order, const std::string& dir)
{
    const std::string path = dir + "\\LOAFER.CUT";
    DRV_PltCut w;
    std::string p = path;
    if (!w.Create(const_cast<char*>(p.c_str())) || !w.Lock(0, -1) || !w.W_Job("LOAFER.CUT", "LOAFER", 28, 0, 0))
        return false;
    const int k = order.files->cutFiles.Add(path.c_str(), -1, -1, 0);
    order.files->styles.Add("LOAFER", k, 1);
    const char* sizes[] = {"7", "8", "9"};
    ATR down;
    down.SetPen(1, 1);
    for (int piece = 0; piece < 10; ++piece)
        for (int z = piece < 9 ? 0 : 1; z < (piece < 9 ? 3 : 2); ++z) {
            std::vector<tagAPOINT> pts;
            const double scale = 0.95 + 0.05 * z;
            for (int q = 0; q < 300; ++q) {
                const double a = 6.283185307 * q / 300;
                pts.emplace_back(float(4000 * scale * cos(a)), float(2500 * scale * sin(a)), down);
            }
            char name[32];
            snprintf(name, sizeof name, "LOAFER-VAMP-%02d", piece);
            CLS_IOKUS r;
            r.SetName(name, sizes[z], "F", "LOAFER", path.c_str(), "LOAFER.CUT");
            r.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
            r.filePosition = uint32_t(w.WriteKus(r, 0, 1));
            order.pieces->AddOrMerge(r);
            order.sizes->Add(sizes[z], 0);
            order.widths->Add("F", 0);
        }
    w.W_JobEnd();
    w.W_FileEnd();
    return w.Close() == 1;
}

int VariantsOf(const CLS_Order& order)
{
    int n = 0;
    for (uint32_t i = 0; i < order.pieces->GetCount(); ++i)
        n += order.pieces->GetPiece(int(i))->GetVariantCount();
    return n;
}

// The pattern order grown by renamed copies of its pieces to `variants` variants at least,
// saved: its save beside one WriteFile of its file (medians); false when it cannot be made.
bool PatternGrowth(const std::string& dir, double goal)
{
    CLS_Order order;
    if (!PatternOrder(order, dir))
        return false;
    const int base = int(order.pieces->GetCount());
    int copy = 0;
    for (int target : {28, 1395, 3160, 6320}) {
        while (VariantsOf(order) < target) {
            const int n = int(order.pieces->GetCount());
            const int from = (n - base) % base;
            if (from == 0)
                ++copy;
            const int at = order.pieces->Duplicate(from);
            const std::string name = std::string(order.pieces->GetName(from)) + "-" + std::to_string(copy);
            if (at < 0 || order.pieces->SetName(name.c_str(), at) < 0)
                return false;
        }
        const int variants = VariantsOf(order);
        const std::string file = dir + "\\pattern" + std::to_string(target) + ".ord";
        bool saved = true;
        auto saveOnce = [&] {
            DeleteFileA(file.c_str());
            for (int k = 0; k < order.files->cutFiles.GetCount(); ++k)
                order.files->cutFiles.SetDataPos(k, -1);
            *order.files->fileName = CLS_FileName(file.c_str());
            saved = SaveOrder(order, nullptr, 0) == 1 && saved;
        };
        saveOnce();
        const std::string bytes = svbench::PlainRead(file.c_str()), plain = file + ".plain";
        if (!saved || bytes.empty())
            return false;
        // The save and its reference by turns, each to a fresh file, so that what else the
        // machine does weighs on both alike.
        const auto [save, write] = svbench::MediansByTurns(7, saveOnce, [&] {
            DeleteFileA(plain.c_str());
            svbench::PlainWrite(plain.c_str(), bytes);
        });
        if (!saved)
            return false;
        DeleteFileA(plain.c_str());
        DeleteFileA(file.c_str());
        printf("order_bench: pattern order of %d variants (%u pieces), its file %zu bytes: save %.2f ms, one "
               "WriteFile to a fresh file %.3f ms (medians of 7, by turns): %.2f x\n",
               variants, order.pieces->GetCount(), bytes.size(), save, write, save / write);
        if (target >= 1395) {
            char what[96];
            snprintf(what, sizeof what, "order save, pattern order of %d variants", variants);
            svbench::Ratio(what, save, "one WriteFile of the order file", write, goal);
        }
    }
    return true;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalLoad = 65.0;
const double GoalResave = 11.0;
const double GoalSave = 11.0;

int main()
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string dir = std::string(tmp) + "order_bench";
    CreateDirectoryA(dir.c_str(), nullptr);
    const char* sizes[] = {"6", "6,5", "7", "7,5", "8", "8,5", "9", "9,5", "10", "11"};
    const char* widths[] = {"E", "F", "G", "H", "K"};

    CLS_Order order;
    ATR down;
    down.SetPen(1, 1);
    unsigned seed = 12345;
    for (int f = 0; f < 10; ++f) {
        const std::string path = dir + "\\STYLE" + std::to_string(f) + ".CUT";
        const std::string style = "STYLE" + std::to_string(f);
        DRV_PltCut w;
        std::string p = path;
        // The whole file locked while it is made: one lock instead of one per record.
        if (!w.Create(const_cast<char*>(p.c_str())) || !w.Lock(0, -1) ||
            !w.W_Job("STYLE.CUT", style.c_str(), 500, 0, 0))
            return 1;
        const int k = order.files->cutFiles.Add(path.c_str(), -1, -1, 0);
        order.files->styles.Add(style.c_str(), k, 1);
        for (int i = 0; i < 500; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int n = 100 + int((seed >> 16) % 101);
            std::vector<tagAPOINT> pts;
            for (int q = 0; q < n; ++q) {
                const double a = 6.283185307 * q / n;
                pts.emplace_back(float(1000 + 800 * cos(a)), float(1000 + 500 * sin(a)), down);
            }
            const std::string name = "P" + std::to_string(f) + "_" + std::to_string(i);
            CLS_IOKUS r;
            r.SetName(name.c_str(), sizes[i % 10], widths[(i / 100) % 5], style.c_str(), path.c_str(), "STYLE.CUT");
            r.SetPoints(pts.data(), n, n);
            r.filePosition = uint32_t(w.WriteKus(r, 0, 1));
            order.pieces->AddOrMerge(r);
            order.sizes->Add(sizes[i % 10], 0);
            order.widths->Add(widths[(i / 100) % 5], 0);
        }
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    size_t variants = 0;
    for (uint32_t i = 0; i < order.pieces->GetCount(); ++i)
        variants += size_t(order.pieces->GetPiece(int(i))->GetVariantCount());

    const std::string file = dir + "\\bench.ord";
    DeleteFileA(file.c_str());
    *order.files->fileName = CLS_FileName(file.c_str());
    double t0 = svbench::NowSeconds();
    if (!SaveOrder(order, nullptr, 0))
        return 2;
    const double save = Seconds(t0);
    // A second save keeps the stored copies and rewrites the records.
    t0 = svbench::NowSeconds();
    if (!SaveOrder(order, nullptr, 0))
        return 3;
    const double resave = Seconds(t0);

    CLS_Order loaded;
    t0 = svbench::NowSeconds();
    if (!LoadOrder(loaded, nullptr, file.c_str()))
        return 4;
    const double load = Seconds(t0);
    size_t points = 0;
    for (uint32_t i = 0; i < loaded.pieces->GetCount(); ++i)
        for (int j = 0; j < loaded.pieces->GetPiece(int(i))->GetVariantCount(); ++j)
            points += loaded.pieces->GetVariant(int(i), j)->outlineCount;
    // For comparison: the cut-file reader alone on the source files.
    t0 = svbench::NowSeconds();
    for (uint32_t i = 0; i < order.pieces->GetCount(); ++i) {
        static DRV_PltCut* cut = nullptr;
        static std::string open;
        CLS_PieceVariant* v = order.pieces->GetVariant(int(i), 0);
        if (open != v->name5) {
            delete cut;
            cut = new DRV_PltCut(v->name5);
            open = v->name5;
        }
        CLS_IOKUS copy;
        copy.filePosition = v->filePosition;
        cut->ReadPointsEx2(copy);
    }
    const double reader = Seconds(t0);
    printf("order_bench: the cut-file reader alone %.3f s\n", reader);
    printf("order_bench: %u pieces (%zu variants, %zu points read back) in 10 stored cut files\n",
           loaded.pieces->GetCount(), variants, points);
    const std::string bytes = svbench::PlainRead(file.c_str()), plain = file + ".plain";
    if (bytes.empty())
        return 5;
    const double plainWrite = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(plain.c_str(), bytes); });
    const double plainRead = svbench::MedianOfMs(5, [&] { svbench::PlainRead(plain.c_str()); });
    DeleteFileA(plain.c_str());
    printf("order_bench: save %.3f s, save again %.3f s, load %.3f s; the order file's %zu bytes: one WriteFile "
           "%.2f ms, one ReadFile %.2f ms\n",
           save, resave, load, bytes.size(), plainWrite, plainRead);
    svbench::Ratio("order save", save * 1000.0, "one WriteFile of the order file", plainWrite, GoalSave);
    svbench::Ratio("order save again", resave * 1000.0, "one WriteFile of the order file", plainWrite, GoalResave);
    svbench::Ratio("order load", load * 1000.0, "one ReadFile of the order file", plainRead, GoalLoad);
    if (!PatternGrowth(dir, GoalSave)) {
        printf("order_bench: the pattern order could not be made or saved\n");
        return 6;
    }
    return 0;
}
