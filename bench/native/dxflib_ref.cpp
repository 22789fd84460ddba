// The reference side of DxfReader_bench: reads the same generated DXF files with dxflib
// (libdxflib-dev), keeping every polyline's vertices as a document would, and writes one line
// per file to the result file: milliseconds, polylines, vertices. Built and run natively by
// bench/native/dxflib_run, which the Windows benchmark starts.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Keep : DL_CreationAdapter {
    struct Poly {
        std::vector<double> xy;
    };
    std::vector<Poly> polys;
    void addPolyline(const DL_PolylineData&) override { polys.emplace_back(); }
    void addVertex(const DL_VertexData& v) override
    {
        if (polys.empty())
            polys.emplace_back();
        polys.back().xy.push_back(v.x);
        polys.back().xy.push_back(v.y);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 2;
    for (int i = 2; i < argc; ++i) {
        // The median of 5 reads, as the reader it is compared with is timed.
        std::vector<double> ms;
        size_t polylines = 0, vertices = 0;
        bool ok = true;
        for (int run = 0; run < 5; ++run) {
            Keep keep;
            DL_Dxf dxf;
            const auto t0 = std::chrono::steady_clock::now();
            ok = dxf.in(argv[i], &keep) && ok;
            const auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            vertices = 0;
            for (const auto& p : keep.polys)
                vertices += p.xy.size() / 2;
            polylines = keep.polys.size();
        }
        std::sort(ms.begin(), ms.end());
        std::fprintf(out, "%.3f %zu %zu %d\n", ms[2], polylines, vertices, ok ? 1 : 0);
    }
    std::fclose(out);
    return 0;
}
