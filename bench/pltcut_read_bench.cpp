// Reading cut files: listing and reading every piece of a 20 MB file of 2,000 pieces, reading
// one piece of 40,000 points, and 2,000 look-ups of pieces by name; the first case once more
// with every outline kept, as loading an order keeps them. Medians of 5. The first case beside
// a plain native walk of the same file's records over 64 KB blocks read by hand
// (bench/native/pltcut_walk.cpp, which also times a walk through stdio, shown beside it);
// goal: at most 1.5 times the block walk's time.
#include "common/IOKUS.h"
#include "bench/BenchTimer.h"
#include "bench/NativeRun.h"
#include "drivers/cutfile/Pltcut.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds the image of a cut file in memory, record after record. Each method fills a
// PLT_RecordBuf, calls Finish and appends the bytes, so the order of the calls is the order in the
// file: Job, the pieces, then the empty PLT_JOBEND and PLT_FILEEND records. Save writes the image
// out in one go.
struct File {
    std::vector<uint8_t> b;
    void Add(const PLT_RecordBuf& r) { b.insert(b.end(), r.Data(), r.Data() + r.Size()); }
    void Empty(uint8_t type)
    {
        PLT_RecordBuf r(type);
        r.Finish();
        Add(r);
    }
    // The count is stored in 16 bits, so it must not exceed 65535, and it should equal the number
    // of Piece calls that follow.
    void Job(int count)
    {
        PLT_RecordBuf r(PLT_JOB);
        r.I16(-25);
        r.U16(5);
        r.Text("bench.sty", PLT_JOB_STYLEFILE);
        r.Text("Bench", PLT_JOB_STYLENAME);
        r.U16(static_cast<uint16_t>(count));
        r.Finish();
        Add(r);
    }
    void Point(int down, float x, float y)
    {
        PLT_RecordBuf r(PLT_POINT);
        r.U16(static_cast<uint16_t>(down));
        r.F32(x);
        r.F32(y);
        r.Finish();
        Add(r);
    }
    // A clockwise circle of n points, closed.
    void Piece(const std::string& name, int n)
    {
        Empty(PLT_PIECESTART);
        for (int i = 0; i < n; ++i) {
            // With n - 1 as the divisor the last point lands on the first, which closes the
            // circle; n must therefore be at least 2. The minus sign makes it run clockwise. Only
            // point 0 is written with down = 0.
            const double a = -2.0 * 3.14159265358979 * i / (n - 1);
            Point(i ? 1 : 0, float(500 + 300 * std::cos(a)), float(500 + 300 * std::sin(a)));
        }
        // The directory record with the name and size comes after the points of its piece, not
        // before them.
        PLT_RecordBuf d(PLT_PIECEDIR);
        d.Text(name.c_str(), PLT_DIR_NAME);
        d.Text("38 F", PLT_DIR_SIZEWIDTH);
        for (int i = 0; i < 4; ++i)
            d.F32(10.0f);
        d.Finish();
        Add(d);
    }
    std::string Save(const char* leaf) const
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        std::string path = std::string(folder) + leaf;
        // Binary mode keeps the records intact: in text mode each byte of value 10 would be
        // written as two.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        return path;
    }
};

}  // namespace

int main()
{
    const int pieces = 2000;
    File big;
    big.Job(pieces);
    // 2000 pieces of 870 points make 1,740,000 points, the total checked after the runs.
    for (int i = 0; i < pieces; ++i)
        big.Piece("piece" + std::to_string(i), 870);
    big.Empty(PLT_JOBEND);
    big.Empty(PLT_FILEEND);
    const std::string bigPath = big.Save("pltcut_bench_big.cut");

    File one;
    one.Job(1);
    one.Piece("large", 40000);
    one.Empty(PLT_JOBEND);
    one.Empty(PLT_FILEEND);
    const std::string onePath = one.Save("pltcut_bench_one.cut");

    svbench::PrintLoad("at the start");
    std::vector<double> times[4];
    long points = 0;
    int found = 0;
    bool ok = true;
    for (int run = 0; run < 5; ++run) {
        const double t0 = svbench::NowMs();
        {
            // The inner scope destroys the reader before the next clock reading, so opening and
            // closing the file are part of the time. A new reader for each case keeps one case
            // from using another's state.
            DRV_PltCut d(bigPath.c_str());
            points = 0;
            while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
                // The outline is read into a copy that dies with each turn of the loop, so only
                // one piece's points are held here at a time; the fourth case keeps them all.
                CLS_IOKUS piece = *k;
                if (d.ReadPointsEx2(piece))
                    points += piece.outlineCount;
            }
        }
        const double t1 = svbench::NowMs();
        {
            DRV_PltCut d(onePath.c_str());
            CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
            if (k) {
                CLS_IOKUS piece = *k;
                ok = ok && d.ReadPointsEx2(piece) && piece.outlineCount == 40000;
            } else {
                ok = false;
            }
        }
        const double t2 = svbench::NowMs();
        {
            DRV_PltCut d(bigPath.c_str());
            found = 0;
            for (int i = 0; i < pieces; ++i) {
                // 7919 shares no factor with 2000, so the look-ups hit every piece exactly once
                // but out of file order: 0, 1919, 1838, 1757 and so on. That is why found must
                // equal pieces.
                std::string name = "piece" + std::to_string((i * 7919) % pieces);
                if (d.ReadKusEx(const_cast<char*>(name.c_str()), nullptr, nullptr, nullptr, 0))
                    ++found;
            }
        }
        const double t3 = svbench::NowMs();
        {
            std::vector<CLS_IOKUS> kept;
            // Room for every piece up front, so that growth of the vector does not move the kept
            // records and add to the time.
            kept.reserve(pieces);
            DRV_PltCut d(bigPath.c_str());
            while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
                kept.push_back(*k);
                d.ReadPointsEx2(kept.back());
            }
            ok = ok && kept.size() == size_t(pieces);
            // Read inside the scope, so freeing the kept outlines and closing the reader are not
            // counted, unlike in the other three cases.
            times[3].push_back(svbench::NowMs() - t3);
        }
        times[0].push_back(t1 - t0);
        times[1].push_back(t2 - t1);
        times[2].push_back(t3 - t2);
    }
    if (!ok || points != long(pieces) * 870 || found != pieces) {
        std::printf("pltcut_read_bench: the reader did not give every piece and point (%ld points, %d found)\n",
                    points, found);
        DeleteFileA(bigPath.c_str());
        DeleteFileA(onePath.c_str());
        return 1;
    }
    // The native walk over the same file, medians of 5 there as well.
    double walk = -1, blocks = -1;
    long walkPoints = 0;
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        const std::string result = std::string(folder) + "pltcut_bench_walk.txt";
        // Removes a result left by an earlier run, which could otherwise be read as this one's.
        DeleteFileA(result.c_str());
        const std::string script = svbench::NativeScript("pltcut_walk_run");
        const std::string file = svbench::UnixName(bigPath), res = svbench::UnixName(result);
        if (!script.empty() && !file.empty() && !res.empty() && svbench::RunUnix({"/bin/bash", script, file, res}) == 0)
            if (FILE* f = std::fopen(result.c_str(), "r")) {
                long walkPieces = 0;
                if (std::fscanf(f, "%lf %lf %ld %ld", &walk, &blocks, &walkPieces, &walkPoints) != 4)
                    walk = -1;
                std::fclose(f);
            }
        DeleteFileA(result.c_str());
    }
    std::printf("cut file of %zu bytes, %d pieces, %ld points: list and read all, median of 5 %.1f ms\n",
                big.b.size(), pieces, points, svbench::Median(times[0]));
    std::printf("the same with every outline kept: median of 5 %.1f ms\n", svbench::Median(times[3]));
    std::printf("one piece of 40000 points: median of 5 %.1f ms\n", svbench::Median(times[1]));
    std::printf("%d look-ups by name (%d found): median of 5 %.1f ms\n", pieces, found, svbench::Median(times[2]));
    int rc = 0;
    // Equal point counts show that both sides went through the same records; without that the
    // ratio would mean nothing. For example, 30 ms against 20 ms for the blocks gives 1.5 x, just
    // at the goal.
    if (walk > 0 && blocks > 0 && walkPoints == points) {
        std::printf("plain native walk of the same records over 64 KB blocks: median of 5 %.1f ms; the same walk "
                    "through stdio (a call per header and payload): %.1f ms\n", blocks, walk);
        svbench::Figure("cut file list and read all, as a multiple of the native walk over 64 KB blocks",
                        svbench::Median(times[0]) / blocks, " x", 1.5);
        std::printf("  (as a multiple of the walk through stdio: %.2f x)\n", svbench::Median(times[0]) / walk);
    } else {
        std::printf("the native walk could not be run (needs Wine, SV_ROOT and g++): no ratio\n");
        rc = 1;
    }
    svbench::PrintLoad("at the end");
    DeleteFileA(bigPath.c_str());
    DeleteFileA(onePath.c_str());
    return rc;
}
