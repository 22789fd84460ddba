// DXF piece import: a 500-block AAMA drawing opened and every piece extracted, beside one ReadFile
// of the drawing and a walk counting its lines, and one generic piece of 20,000 outline points
// extracted from an open drawing, beside as many points copied.
#include "drivers/dxf/ImportDXF.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

void Pair(std::string& s, int code, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%d\n%.6f\n", code, v);
    s += b;
}

void Pair(std::string& s, int code, const char* v)
{
    s += std::to_string(code) + "\n" + v + "\n";
}

// A closed polyline of n vertices round an ellipse-like outline, on layer `layer`.
void Outline(std::string& s, const char* layer, int n, double cx, double cy, double r)
{
    Pair(s, 0, "POLYLINE");
    Pair(s, 8, layer);
    Pair(s, 66, "1");
    Pair(s, 70, "1");
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        Pair(s, 0, "VERTEX");
        Pair(s, 8, layer);
        Pair(s, 10, cx + r * std::cos(a));
        Pair(s, 20, cy + 0.6 * r * std::sin(a));
    }
    Pair(s, 0, "SEQEND");
}

std::string Save(const char* name, const std::string& s) { return svbench::SaveTemp(name, s); }

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalAama = 5.1;
const double GoalGeneric = 21.7;

int main()
{
    std::string aama;
    Pair(aama, 0, "SECTION");
    Pair(aama, 2, "BLOCKS");
    for (int b = 0; b < 500; ++b) {
        Pair(aama, 0, "BLOCK");
        Pair(aama, 8, "1");
        Pair(aama, 2, ("P" + std::to_string(b)).c_str());
        Pair(aama, 10, 0.0);
        Pair(aama, 20, 0.0);
        Outline(aama, "1", 200, 0, 0, 5);
        Outline(aama, "8", 40, 0, 0, 2);
        for (int k = 0; k < 4; ++k) {
            Pair(aama, 0, "POINT");
            Pair(aama, 8, "4");
            Pair(aama, 10, 5 * std::cos(k * 1.5707963));
            Pair(aama, 20, 3 * std::sin(k * 1.5707963));
        }
        Pair(aama, 0, "TEXT");
        Pair(aama, 8, "1");
        Pair(aama, 10, 0.0);
        Pair(aama, 20, 0.0);
        Pair(aama, 40, 0.2);
        Pair(aama, 1, ("Piece Name:P" + std::to_string(b)).c_str());
        Pair(aama, 0, "ENDBLK");
    }
    Pair(aama, 0, "ENDSEC");
    Pair(aama, 0, "EOF");
    const std::string aamaPath = Save("dximport_bench_aama.dxf", aama);

    std::string big;
    Pair(big, 0, "SECTION");
    Pair(big, 2, "BLOCKS");
    Pair(big, 0, "BLOCK");
    Pair(big, 8, "0");
    Pair(big, 2, "BIG");
    Pair(big, 10, 0.0);
    Pair(big, 20, 0.0);
    Outline(big, "0", 20000, 0, 0, 10);
    Pair(big, 0, "ENDBLK");
    Pair(big, 0, "ENDSEC");
    Pair(big, 0, "EOF");
    const std::string bigPath = Save("dximport_bench_big.dxf", big);

    const double t0 = svbench::NowSeconds();
    unsigned pieces = 0;
    {
        ImportDXF imp;
        imp.SetFormatType(1);
        imp.Open(aamaPath.c_str());
        for (unsigned i = 0; i < imp.NumKusu(); ++i) {
            std::unique_ptr<CLS_IOKUS> k(imp.GetKus(i, 0, 0));
            pieces += k && k->outlineBoundaryCount == 201 ? 1 : 0;
        }
    }
    const double t1 = svbench::NowSeconds();
    std::printf("AAMA 500 blocks: open and extract %.3f s (%u pieces with their boundary)\n", t1 - t0, pieces);
    svbench::Ratio("AAMA 500 blocks, open and extract", (t1 - t0) * 1000.0, "one ReadFile and a walk of its lines",
                   svbench::ReadAndWalkMs(aamaPath.c_str()), GoalAama);

    ImportDXF imp(bigPath.c_str());
    const int rounds = 21;
    uint32_t points = 0, boundary = 0;
    {
        // Once before the timed runs, for the number of points the reference copies.
        std::unique_ptr<CLS_IOKUS> k(imp.GetKus(0, 0, 0));
        points = k ? k->outlineCount : 0;
        boundary = k ? k->outlineBoundaryCount : 0;
    }
    // The reference: as many points copied into a new array of the piece; both by turns, so that
    // another program on the CPU weighs on them alike, medians.
    std::vector<tagAPOINT> from(points);
    const auto turns = svbench::MediansByTurns(
        rounds,
        [&] {
            std::unique_ptr<CLS_IOKUS> k(imp.GetKus(0, 0, 0));
            points = k ? k->outlineCount : 0;
        },
        [&] {
            std::unique_ptr<tagAPOINT[]> to(new tagAPOINT[from.size()]);
            std::copy(from.begin(), from.end(), to.get());
        });
    const double extraction = turns.first, copy = turns.second;
    std::printf("generic piece of %u points (boundary %u): %.3f ms per extraction; as many points copied %.3f ms "
                "(medians of %d, by turns)\n",
                points, boundary, extraction, copy, rounds);
    svbench::Ratio("generic piece, one extraction", extraction, "its points copied", copy, GoalGeneric);
    return 0;
}
