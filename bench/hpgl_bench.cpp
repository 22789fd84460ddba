// Reading HPGL plots beside hp2xx (an outside HP-GL interpreter, run on the same files): 1M
// points of PU/PD on a wandering line, a plot of 1.16M points in many short moves, CI200,2.5
// repeated 8,000 times, and a 10 MB plot of 500 pieces. Ours: the parse and every piece's
// points (as an import reads them), medians of 5; hp2xx: reading the plot and writing it as
// HP-GL again, medians of 5. Goals: the parse of the 1M points at most 0.3 x hp2xx, with the
// pieces at most 0.10 x; the short moves and the circles at most 0.3 x; the 500 pieces beside one
// ReadFile of the plot and a walk counting its lines.
#include "drivers/hpgl/DRV_HPGL.h"
#include "bench/BenchTimer.h"
#include "bench/NativeRun.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

struct Ours {
    double parse = 0, whole = 0;  // medians, seconds
    int points = 0, pieces = 0;
    long long read = 0;           // points handed over in the pieces
};

// Our driver on the file, 5 times: the parse, then every piece's points.
Ours Parse(const std::string& path, int detection)
{
    Ours o;
    std::vector<double> parse, whole;
    for (int run = 0; run < 5; ++run) {
        const double t0 = svbench::NowSeconds();
        DRV_HPGL d;
        d.SetTypeDetectorPiece(detection, 0, 0);
        d.Open(const_cast<char*>(path.c_str()));
        parse.push_back(svbench::NowSeconds() - t0);
        o.points = d.GetNumPoints();
        o.pieces = d.GetNumPieces();
        o.read = 0;
        while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr))
            if (d.ReadPointsEx(*k))
                o.read += k->outlineCount;
        whole.push_back(svbench::NowSeconds() - t0);
    }
    o.parse = svbench::Median(parse);
    o.whole = svbench::Median(whole);
    return o;
}

// hp2xx's median of 5 runs in seconds, timed on the Unix side by a small script; negative when
// it cannot run.
double Hp2xx(const std::string& dir, const std::string& path)
{
    const std::string script = dir + "hpgl_bench_hp2xx.sh";
    const std::string result = dir + "hpgl_bench_hp2xx.txt";
    DeleteFileA(result.c_str());
    const std::string out = svbench::UnixName(path + ".hp2xx"), in = svbench::UnixName(path),
                      res = svbench::UnixName(result), sh = svbench::UnixName(script);
    if (out.empty() || in.empty() || res.empty() || sh.empty())
        return -1;
    if (!WriteText(script, "for i in 1 2 3 4 5; do\n t0=$(date +%s.%N)\n /usr/bin/hp2xx -q -m hpgl -f " + out + " " +
                               in + " || exit 1\n t1=$(date +%s.%N)\n echo \"$t0 $t1\" >> " + res +
                               "\ndone\nrm -f " + out + "\n"))
        return -1;
    double t = -1;
    if (svbench::RunUnix({"/bin/sh", sh}) == 0) {
        if (FILE* f = std::fopen(result.c_str(), "rb")) {
            std::vector<double> runs;
            double t0 = 0, t1 = 0;
            while (std::fscanf(f, "%lf %lf", &t0, &t1) == 2)
                runs.push_back(t1 - t0);
            std::fclose(f);
            if (runs.size() == 5)
                t = svbench::Median(runs);
        }
    }
    DeleteFileA(result.c_str());
    DeleteFileA(script.c_str());
    return t;
}

// One plot beside hp2xx: false when either side could not run or our points are missing.
bool Compare(const std::string& dir, const std::string& name, const std::string& text, int detection,
             int expectedPoints, const char* what, double parseGoal, double wholeGoal)
{
    const std::string path = dir + name;
    if (!WriteText(path, text)) {
        std::printf("cannot write %s\n", path.c_str());
        return false;
    }
    const Ours o = Parse(path, detection);
    const double theirs = Hp2xx(dir, path);
    DeleteFileA(path.c_str());
    std::printf("%s (%.1f MB, %d points, %d pieces): ours %.3f s to parse, %.3f s with every piece's points; "
                "hp2xx %.3f s to read and write it again\n",
                what, text.size() / 1e6, o.points, o.pieces, o.parse, o.whole, theirs);
    if (o.points < expectedPoints || o.read < expectedPoints) {
        std::printf("  our reader gave %d points (%lld in the pieces), %d expected\n", o.points, o.read,
                    expectedPoints);
        return false;
    }
    if (theirs <= 0) {
        std::printf("  hp2xx could not be run: no ratio\n");
        return false;
    }
    if (parseGoal > 0)
        svbench::Figure((std::string(what) + ", parse as a multiple of hp2xx").c_str(), o.parse / theirs, " x",
                        parseGoal);
    svbench::Figure((std::string(what) + ", parse and pieces as a multiple of hp2xx").c_str(), o.whole / theirs,
                    " x", wholeGoal);
    return true;
}

// A plot of `pairs` pen-up moves, each followed by a short pen-down move of (dx, dy), the
// moves wandering over a field of width x height.
std::string Moves(int pairs, int width, int height, int dx, int dy, const char* end)
{
    std::string text = "IN;SP1;";
    text.reserve(size_t(pairs) * 32);
    for (int i = 0; i < pairs; ++i) {
        const int x = (i * 37) % width, y = (i * 53) % height;
        text += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD" + std::to_string(x + dx) + "," +
                std::to_string(y + dy) + end;
    }
    return text;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalBigPlot = 10.2;

int main()
{
    // The files go where hp2xx, outside Wine, reads them as well: the Unix /tmp.
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string dir = GetFileAttributesA("Z:\\tmp") != INVALID_FILE_ATTRIBUTES ? "Z:\\tmp\\" : tmp;
    svbench::PrintLoad("at the start");
    bool ok = true;

    // 1M points of pen moves on a wandering line, one piece.
    std::string text = Moves(500000, 20000, 15000, 120, 80, ";\r\n");
    ok = Compare(dir, "hpgl_bench_moves.plt", text, -1, 1000000, "1M PU/PD points", 0.3, 0.10) && ok;

    // Many short moves: 1.16M points of short numbers, 10.5 MB.
    text = Moves(580000, 1000, 1000, 12, 8, ";");
    ok = Compare(dir, "hpgl_bench_short.plt", text, -1, 1160000, "1.16M points in short moves", 0, 0.3) && ok;

    // 8,000 circles of 2.5 degree chords.
    text = "IN;SP1;";
    for (int i = 0; i < 8000; ++i)
        text += "PU" + std::to_string((i % 100) * 500) + "," + std::to_string((i / 100) * 500) + ";CI200,2.5;";
    ok = Compare(dir, "hpgl_bench_circles.plt", text, -1, 8000 * 145, "CI200,2.5 8000 times", 0, 0.3) && ok;

    // 500 pieces, each a closed outline with inner lines and labels, about 10 MB in all.
    text = "IN;SP1;";
    for (int p = 0; p < 500; ++p) {
        int ox = (p % 25) * 4000, oy = (p / 25) * 4000;
        text += "PU" + std::to_string(ox) + "," + std::to_string(oy) + ";LBNAME:P" + std::to_string(p) +
                "\x03" "LBSIZE:38\x03PU" + std::to_string(ox) + "," + std::to_string(oy) + ";PD";
        for (int i = 1; i <= 1700; ++i) {
            int x = ox + 1500 + (i % 2 ? 1400 : 1200) * (i % 4 < 2 ? 1 : -1) * ((i * 7) % 10) / 10;
            int y = oy + 1500 + (i % 3 ? 1300 : 1100) * (i % 5 < 2 ? 1 : -1) * ((i * 3) % 10) / 10;
            text += std::to_string(x) + "," + std::to_string(y) + ",";
        }
        text += std::to_string(ox) + "," + std::to_string(oy) + ";PU" + std::to_string(ox + 500) + "," +
                std::to_string(oy + 500) + ";PD" + std::to_string(ox + 900) + "," + std::to_string(oy + 900) +
                ";NR;\r\n";
    }
    const std::string big = dir + "hpgl_bench_pieces.plt";
    if (!WriteText(big, text)) {
        std::printf("cannot write %s\n", big.c_str());
        return 1;
    }
    const Ours o = Parse(big, 0);
    const double walk = svbench::ReadAndWalkMs(big.c_str());
    DeleteFileA(big.c_str());
    if (o.pieces != 500) {
        std::printf("the 10 MB plot gave %d pieces, 500 expected\n", o.pieces);
        ok = false;
    } else {
        std::printf("%.1f MB plot of %d pieces (%d points): %.3f s, %.3f s of it parsing\n", text.size() / 1e6,
                    o.pieces, o.points, o.whole, o.parse);
        svbench::Ratio("10 MB plot of 500 pieces, parse and pieces", o.whole * 1000.0,
                       "one ReadFile and a walk of its lines", walk, GoalBigPlot);
    }
    svbench::PrintLoad("at the end");
    return ok ? 0 : 1;
}
