// The nest-information file: 1,000 nested pieces of 500 points written and read back. Prints
// both times (median of 5) beside one WriteFile of the same bytes and one ReadFile of them.
#include "bench/BenchTimer.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include <windows.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalRead = 5.8;
const double GoalWrite = 5.6;

int main()
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string path = std::string(tmp) + "nestinfo_bench.hns";
    ATR down;
    down.SetPen(1, 1);
    std::vector<tagAPOINT> pts(500);
    // Sized once and never grown, because the list below keeps pointers to these elements.
    std::vector<HN_CLS_IOKUS> pieces(1000);
    std::vector<HN_CLS_IOKUS*> list;
    for (int i = 0; i < 1000; ++i) {
        // The angle ends at 499 * 0.0126 = 6.287, just past a full turn (6.283), so the ellipse
        // closes on itself to within about 3 units.
        for (int k = 0; k < 500; ++k)
            pts[size_t(k)] = tagAPOINT(float(1000 * std::cos(k * 0.0126)), float(600 * std::sin(k * 0.0126)), down);
        HN_CLS_IOKUS& p = pieces[size_t(i)];
        const std::string name = "PIECE" + std::to_string(i);
        p.SetName(name.c_str(), "36", "A", "STYLE");
        p.SetPoints(pts.data(), 500, 500);
        p.angle = float(i % 360);
        list.push_back(&p);
    }
    // The list ends with a null pointer that pieceCount leaves out: 1,001 entries for 1,000
    // pieces.
    list.push_back(nullptr);
    HN_NESTHEADER h{};
    char calib[] = "CALIB.TXT", set[] = "SET";
    h.calibFile = calib;
    h.calibSet = set;
    h.pieces = list.data();
    h.pieceCount = 1000;
    // Each run writes the same path; the file the last one leaves is what the reads below work on.
    const double write = svbench::MedianOfMs(5, [&] { WriteNestInfoFile(path.c_str(), h, "C:\\orders\\BENCH.ORD"); });
    int ok = 1;
    // Each run starts from an empty header and releases it inside the timed call, so the read
    // figure includes freeing the pieces.
    const double read = svbench::MedianOfMs(5, [&] {
        HN_NESTHEADER back{};
        ok &= ReadNestInfoFile(path.c_str(), &back, nullptr, 0, 0);
        ReleaseNestHeader(back);
    });
    // Taken before the file is deleted: these bytes are the payload of both plain references.
    const std::string bytes = svbench::PlainRead(path.c_str());
    DeleteFileA(path.c_str());
    const std::string plain = path + ".plain";
    const double plainWrite = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(plain.c_str(), bytes); });
    size_t back = 0;
    const double plainRead = svbench::MedianOfMs(5, [&] { back += svbench::PlainRead(plain.c_str()).size(); });
    DeleteFileA(plain.c_str());
    std::printf("nest-information file, 1,000 pieces x 500 points (%zu bytes): write %.1f ms, read %.1f ms; one "
                "WriteFile %.1f ms, one ReadFile %.1f ms%s\n",
                bytes.size(), write, read, plainWrite, plainRead, ok ? "" : " READ FAILED");
    // A single failed read clears ok for good, and without bytes the references would time
    // nothing, so no ratio is reported.
    if (!ok || bytes.empty())
        return 2;
    svbench::Ratio("nest-information file, write", write, "one WriteFile of its bytes", plainWrite, GoalWrite);
    svbench::Ratio("nest-information file, read", read, "one ReadFile of its bytes", plainRead, GoalRead);
    return 0;
}
