// Import time of a flat knife drawing against its copies: coin purses of LINEs (an outline of
// 400 segments and 68 stitch holes of 60 each, 4,480 LINEs), 2 and 16 times as many (32) side by
// side, read as pieces apart (copies looked for, holes joined into runs); the reference of the
// second figure is the same 32 purses as light-weight polylines.
#include "drivers/dxf/ImportDXF.h"
#include "bench/BenchTimer.h"

#include <windows.h>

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

void Pair(std::string& s, int code, const char* v) { s += std::to_string(code) + "\n" + v + "\n"; }

struct P {
    double x, y;
};

void Ring(std::string& s, const std::vector<P>& r, bool lines)
{
    if (lines) {
        for (size_t i = 0; i < r.size(); ++i) {
            const P& a = r[i];
            const P& b = r[(i + 1) % r.size()];
            Pair(s, 0, "LINE");
            Pair(s, 8, "0");
            Pair(s, 10, a.x);
            Pair(s, 20, a.y);
            Pair(s, 11, b.x);
            Pair(s, 21, b.y);
        }
        return;
    }
    Pair(s, 0, "LWPOLYLINE");
    Pair(s, 8, "0");
    Pair(s, 90, std::to_string(r.size()).c_str());
    Pair(s, 70, "1");
    for (const P& p : r) {
        Pair(s, 10, p.x);
        Pair(s, 20, p.y);
    }
}

// The purse at (x0, 0): a rounded outline of 400 points and 68 holes round its edge.
void Purse(std::string& s, double x0, bool lines)
{
    std::vector<P> outline;
    for (int i = 0; i < 400; ++i) {
        const double a = 6.283185307179586 * i / 400;
        outline.push_back({x0 + 100 + 95 * std::cos(a), 60 + 55 * std::sin(a)});
    }
    Ring(s, outline, lines);
    for (int h = 0; h < 68; ++h) {
        const double a = 6.283185307179586 * h / 68;
        const double cx = x0 + 100 + 85 * std::cos(a), cy = 60 + 47 * std::sin(a);
        std::vector<P> hole;
        for (int i = 0; i < 60; ++i)
            hole.push_back({cx + 0.8 * std::cos(6.283185307179586 * i / 60),
                            cy + 0.8 * std::sin(6.283185307179586 * i / 60)});
        Ring(s, hole, lines);
    }
}

std::string Drawing(const char* name, int copies, bool lines)
{
    std::string s;
    Pair(s, 0, "SECTION");
    Pair(s, 2, "ENTITIES");
    for (int c = 0; c < copies; ++c)
        Purse(s, 250.0 * c, lines);
    Pair(s, 0, "ENDSEC");
    Pair(s, 0, "EOF");
    return svbench::SaveTemp(name, s);
}

int g_pieces = 0;
void Take(void*, CLS_IOKUS* piece, const double*)
{
    delete piece;
    ++g_pieces;
}

double ReadMs(const std::string& path, int& pieces)
{
    const double ms = svbench::MedianOfMs(5, [&] {
        g_pieces = 0;
        unsigned out = 0;
        ReadSimpleDXFApart(path.c_str(), 39.37f, 0, &Take, nullptr, &out);
    });
    pieces = g_pieces;
    return ms;
}

}  // namespace

// The goals: linear in the copies (16 times the purses within 1.5 times 16 times the time; the
// pairwise search of the outlines before took 120 to 190 times), and LINEs (twice the points of the
// polylines, and the short chains that the stitch holes' tiny segments close) within 8 times the
// same outlines as polylines.
const double GoalCopies = 24.0;
const double GoalLines = 8.0;

int main()
{
    // One purse alone is the drawing's one piece: two are read apart.
    const std::string one = Drawing("dxfcopies_bench_1.dxf", 2, true);
    const std::string many = Drawing("dxfcopies_bench_16.dxf", 32, true);
    const std::string poly = Drawing("dxfcopies_bench_16lw.dxf", 32, false);
    int p1 = 0, p16 = 0, plw = 0;
    const double t1 = ReadMs(one, p1), t16 = ReadMs(many, p16), tlw = ReadMs(poly, plw);
    std::printf("purses of LINEs: 2 read in %.1f ms (%d pieces), 32 in %.1f ms (%d pieces); 32 as polylines "
                "%.1f ms (%d pieces)\n",
                t1, p1, t16, p16, tlw, plw);
    const double parse = svbench::MedianOfMs(3, [&] { ImportDXF imp(many.c_str()); });
    const double simple = svbench::MedianOfMs(3, [&] {
        CLS_IOKUS k;
        ReadSimpleDXF(many.c_str(), &k, 39.37f, 0);
    });
    std::printf("32 purses of LINEs: the drawing parsed alone in %.1f ms, read as one outline in %.1f ms\n", parse,
                simple);
    svbench::Ratio("32 purses of LINEs", t16, "2 of them", t1, GoalCopies);
    svbench::Ratio("32 purses of LINEs", t16, "the same as polylines", tlw, GoalLines);
    return 0;
}
