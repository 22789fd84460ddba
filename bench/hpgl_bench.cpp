// Parsing HPGL plots: 1M points of PU/PD beside hp2xx (an outside HP-GL interpreter, run on
// the same file once), and a 10 MB plot of 500 pieces. Goals: at most 0.3 x hp2xx's time;
// the 10 MB plot within 2 s.
#include "drivers/hpgl/DRV_HPGL.h"
#include "bench/BenchTimer.h"
#include "common/tests/support/WineDrive.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Seconds our driver takes to parse the file (*parse) and then to assemble every piece.
double Parse(const std::string& path, int detection, int* points, int* pieces, double* parse)
{
    double t0 = svbench::NowSeconds();
    DRV_HPGL d;
    d.SetTypeDetectorPiece(detection, 0, 0);
    d.Open(const_cast<char*>(path.c_str()));
    *parse = svbench::NowSeconds() - t0;
    *points = d.GetNumPoints();
    *pieces = d.GetNumPieces();
    while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr))
        d.ReadPointsEx(*k);
    return svbench::NowSeconds() - t0;
}

// The file's name as the Unix side sees it, for hp2xx.
std::string UnixName(const std::string& path)
{
    const std::string unix = svtest::WineUnixPath(path);
    return unix.empty() ? path : unix;
}

// Seconds hp2xx takes to read the plot and write it back as HP-GL; negative when it cannot run.
// hp2xx is a program of the Unix side: a small shell script times it there and leaves the
// time in a file, since Wine does not wait for the end of a Unix process it starts.
double Hp2xx(const std::string& dir, const std::string& path)
{
    const std::string script = dir + "hpgl_bench_hp2xx.sh";
    const std::string result = dir + "hpgl_bench_hp2xx.txt";
    DeleteFileA(result.c_str());
    const std::string out = UnixName(path + ".hp2xx");
    if (!WriteText(script, "t0=$(date +%s.%N)\n/usr/bin/hp2xx -q -m hpgl -f " + out + " " + UnixName(path) +
                               " || exit 1\nt1=$(date +%s.%N)\necho \"$t0 $t1\" > " + UnixName(result) + ".part\n"
                               "mv " + UnixName(result) + ".part " + UnixName(result) + "\nrm -f " + out + "\n"))
        return -1;
    std::string cmd = "/bin/sh " + UnixName(script);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    double t = -1;
    for (int waited = 0; waited < 120000; waited += 10) {
        FILE* f = std::fopen(result.c_str(), "rb");
        if (f) {
            double t0 = 0, t1 = 0;
            if (std::fscanf(f, "%lf %lf", &t0, &t1) == 2)
                t = t1 - t0;
            std::fclose(f);
            break;
        }
        Sleep(10);
    }
    DeleteFileA(result.c_str());
    DeleteFileA(script.c_str());
    return t;
}

}  // namespace

int main()
{
    // The files go where hp2xx, outside Wine, reads them as well: the Unix /tmp.
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string dir = GetFileAttributesA("Z:\\tmp") != INVALID_FILE_ATTRIBUTES ? "Z:\\tmp\\" : tmp;

    // 1M points of pen moves on a wandering line, one piece.
    std::string text = "IN;SP1;";
    text.reserve(16u << 20);
    for (int i = 0; i < 500000; ++i) {
        int x = (i * 37) % 20000, y = (i * 53) % 15000;
        text += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD" + std::to_string(x + 120) + "," +
                std::to_string(y + 80) + ";\r\n";
    }
    const std::string moves = dir + "hpgl_bench_moves.plt";
    if (!WriteText(moves, text)) {
        std::printf("cannot write %s\n", moves.c_str());
        return 1;
    }
    int points = 0, pieces = 0;
    double ours = 0;
    double whole = Parse(moves, -1, &points, &pieces, &ours);
    double theirs = Hp2xx(dir, moves);
    std::printf("1M PU/PD points (%zu bytes): ours %.3f s to parse (%d points; %.3f s with the piece record), "
                "hp2xx %.3f s to read and write it again\n",
                text.size(), ours, points, whole, theirs);
    if (theirs > 0)
        std::printf("ratio ours / hp2xx: %.3f (goal at most 0.3): %s\n", ours / theirs,
                    ours / theirs <= 0.3 ? "met" : "NOT met");
    else
        std::printf("hp2xx could not be run: no ratio\n");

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
    double parse = 0;
    double t = Parse(big, 0, &points, &pieces, &parse);
    std::printf("%.1f MB plot of %d pieces (%d points): %.3f s, %.3f s of it parsing (goal 2 s): %s\n",
                text.size() / 1e6, pieces, points, t, parse, t <= 2.0 ? "met" : "NOT met");
    DeleteFileA(moves.c_str());
    DeleteFileA(big.c_str());
    return 0;
}
