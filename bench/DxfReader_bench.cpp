// Speed and peak memory of the DXF reader on 2,000 pieces of 500 vertices, written as R2000
// LWPOLYLINE and as R12 POLYLINE/VERTEX, each once with six decimals (as this system writes) and
// once with 17 significant digits (as pattern-design programs and ezdxf write,
// "91.88495165308662"), beside dxflib (libdxflib-dev, run natively through
// bench/native/dxflib_run) on the same files. Medians of 5 on both sides; each of our parses
// runs in a fresh process of its own so that the peak memory is that of one parse. Goals: at
// most 0.08 x dxflib's time on six decimals and 0.06 x on 17 digits, peak memory at most 0.5 x
// the file.
#include "drivers/dxf/DxfReader.h"
#include "bench/BenchTimer.h"
#include "bench/NativeRun.h"

#include <windows.h>
#include <psapi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kPieces = 2000;
const int kVertices = 500;
// The index is shared by files, names, goals and the dxflib results, so their orders must agree:
// odd entries are R12, and entries 2 and 3 carry 17 digits.
const int kFiles = 4;

// Reports go to stderr because a child's stdout is the pipe from which RunChild scans the figures;
// a message there would spoil the scan.
void Quiet(void*, const char* text, const char*) { std::fprintf(stderr, "report: %s\n", text); }

// Pieces stand on a grid of 50 columns with a pitch of 100, and the radius varies with piece % 7
// so that neighbours differ. Piece 123 has its centre at (2300, 200) and a radius between 39 and
// 49. Point kVertices would fall on point 0 again, so the ring is left open here and closed by the
// flag in the file.
void Outline(int piece, int i, double& x, double& y)
{
    const double a = 6.283185307179586 * i / kVertices;
    const double r = 40.0 + 5.0 * std::sin(8 * a) + (piece % 7);
    x = (piece % 50) * 100.0 + r * std::cos(a);
    y = (piece / 50) * 100.0 + r * std::sin(a);
}

// Writes the same geometry in either form; returns false when the file cannot be opened or any
// write fails.
bool Generate(const std::string& path, bool r12, bool longNumbers)
{
    // "%.17g" of a coordinate is the 17 digits a shortest round-trip writer gives at most.
    const char* v = longNumbers ? " 10\n%.17g\n 20\n%.17g\n" : " 10\n%.6f\n 20\n%.6f\n";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    // Static, since a megabyte is too much for a default Windows stack and the stream uses the
    // buffer until fclose. It has to be set before the first write.
    static char buf[1 << 20];
    std::setvbuf(f, buf, _IOFBF, sizeof buf);
    std::fprintf(f, "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\n%s\n  0\nENDSEC\n", r12 ? "AC1009" : "AC1015");
    std::fprintf(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
                    "  0\nLAYER\n  2\nCUT\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n");
    std::fprintf(f, "  0\nSECTION\n  2\nENTITIES\n");
    int handle = 0x100;
    for (int p = 0; p < kPieces; ++p) {
        double x, y;
        if (r12) {
            // Group 66 announces that VERTEX entities follow and 70 = 1 closes the polyline; the
            // list runs until SEQEND.
            std::fprintf(f, "  0\nPOLYLINE\n  8\nCUT\n 66\n1\n 70\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
            for (int i = 0; i < kVertices; ++i) {
                Outline(p, i, x, y);
                std::fprintf(f, "  0\nVERTEX\n  8\nCUT\n");
                std::fprintf(f, v, x, y);
                std::fprintf(f, " 30\n0.0\n");
            }
            std::fprintf(f, "  0\nSEQEND\n  8\nCUT\n");
        } else {
            // Each LWPOLYLINE gets its own hexadecimal handle, from 100 up to 8CF for the last of
            // 2,000 pieces. Group 90 gives the vertex count ahead of the coordinates.
            std::fprintf(f, "  0\nLWPOLYLINE\n  5\n%X\n100\nAcDbEntity\n  8\nCUT\n100\nAcDbPolyline\n 90\n%d\n 70\n1\n",
                         handle++, kVertices);
            for (int i = 0; i < kVertices; ++i) {
                Outline(p, i, x, y);
                std::fprintf(f, v, x, y);
            }
        }
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    // The error flag has to be read while the stream is still open. fclose writes out the last
    // buffer, so its result counts as well.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// Child: parse one file, print milliseconds, peak working-set growth, polylines, vertices.
int ParseOne(const char* path)
{
    DXFReader::SetReportHook(&Quiet, nullptr);
    PROCESS_MEMORY_COUNTERS before = {}, after = {};
    before.cb = after.cb = sizeof before;
    // The baseline is the working set before the reader exists; the growth printed below is the
    // process's later peak less this value.
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    const double t0 = svbench::NowMs();
    size_t polylines = 0, vertices = 0;
    int ok;
    {
        // The clock started before the constructor, so construction counts towards the time along
        // with Parse.
        DXFReader r(path);
        ok = r.Parse();
        const double t1 = svbench::NowMs();
        // Time and memory are both taken before the entities are walked, so the counting below
        // adds to neither.
        GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
        for (uint32_t i = 0; r.entities && i < r.entities->GetCount(); ++i) {
            const TEntity* e = (*r.entities)[i];
            if (e->GetType() == DXFW_LWPOLYLINE) {
                ++polylines;
                vertices += static_cast<const TEntLWPolyline*>(e)->GetNumVertices();
            } else if (e->GetType() == DXFW_POLYLINE) {
                ++polylines;
                vertices += static_cast<const TEntPolyline*>(e)->GetNumVertices();
            }
        }
        // The order and number of these five fields must match the sscanf in RunChild.
        std::printf("%.3f %.0f %zu %zu %d\n", t1 - t0,
                    double(after.PeakWorkingSetSize) - double(before.WorkingSetSize), polylines, vertices, ok);
    }
    return ok ? 0 : 1;
}

// Starts this same program in its parse mode and reads the one line it prints. The outputs are
// meaningful only when it returns true.
bool RunChild(const std::string& file, double& ms, double& peak, size_t& polylines, size_t& vertices)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE rd, wr;
    if (!CreatePipe(&rd, &wr, &sa, 0))
        return false;
    // The child needs the write end alone, so the inheritance that sa gave to both ends is taken
    // back from the read end.
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    // The quotes keep a path with spaces as one argument, so that main sees argc == 3.
    std::string cmd = std::string("\"") + exe + "\" parse \"" + file + "\"";
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The parent's copy of the write end must go before the loop below: while it is open, ReadFile
    // would wait on after the child has ended instead of failing.
    CloseHandle(wr);
    std::string text;
    if (started) {
        char buf[512];
        DWORD n;
        // The pipe is emptied before the wait; the other way round, a child blocked on a full pipe
        // would never end.
        while (ReadFile(rd, buf, sizeof buf, &n, nullptr) && n)
            text.append(buf, n);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(rd);
    int ok = 0;
    return started && std::sscanf(text.c_str(), "%lf %lf %zu %zu %d", &ms, &peak, &polylines, &vertices, &ok) == 5 && ok;
}

// Runs dxflib natively on the files; false when this is not Wine or the reference cannot run.
bool RunDxflib(const std::string& folder, const std::string files[kFiles], double ms[kFiles],
               size_t vertices[kFiles])
{
    const std::string result = folder + "\\dxflib.txt";
    // Removes an earlier run's result, so that old figures cannot be read as new ones.
    DeleteFileA(result.c_str());
    const std::string script = svbench::NativeScript("dxflib_run");
    const std::string res = svbench::UnixName(result);
    if (script.empty() || res.empty())
        return false;
    std::vector<std::string> command = {"/bin/bash", script, res};
    for (int i = 0; i < kFiles; ++i) {
        command.push_back(svbench::UnixName(files[i]));
        if (command.back().empty())
            return false;
    }
    if (svbench::RunUnix(command) != 0)
        return false;
    FILE* f = std::fopen(result.c_str(), "r");
    if (!f)
        return false;
    bool ok = true;
    for (int i = 0; i < kFiles; ++i) {
        size_t polylines = 0;
        int good = 0;
        // Once one line fails, the rest are not read. The polyline count is read only to step over
        // it.
        ok = ok && std::fscanf(f, "%lf %zu %zu %d", &ms[i], &polylines, &vertices[i], &good) == 4 && good;
    }
    std::fclose(f);
    return ok;
}

long long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return 0;
    // The cast comes before the shift because the high half is a 32-bit value: high 1 and low 5
    // give 4,294,967,301.
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv)
{
    // The child branch comes first, so a child neither writes the drawings nor starts children of
    // its own.
    if (argc == 3 && std::strcmp(argv[1], "parse") == 0)
        return ParseOne(argv[2]);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // GetTempPathA ends its path with a backslash, so none is added.
    const std::string folder = std::string(temp) + "sv_dxf_bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string files[kFiles] = {folder + "\\pieces_lwpolyline_r2000.dxf", folder + "\\pieces_polyline_r12.dxf",
                                       folder + "\\pieces_lwpolyline_r2000_17.dxf",
                                       folder + "\\pieces_polyline_r12_17.dxf"};
    const char* names[kFiles] = {"R2000 LWPOLYLINE", "R12 POLYLINE/VERTEX", "R2000 LWPOLYLINE 17 digits",
                                 "R12 POLYLINE/VERTEX 17 digits"};
    const double goals[kFiles] = {0.08, 0.08, 0.06, 0.06};
    for (int i = 0; i < kFiles; ++i)
        if (!Generate(files[i], i % 2 == 1, i >= 2)) {
            std::printf("DXFReader: cannot write %s\n", files[i].c_str());
            return 1;
        }
    svbench::PrintLoad("at the start");
    double dxflibMs[kFiles] = {};
    size_t dxflibVertices[kFiles] = {};
    // One call covers all four files, ahead of our own runs. A failure here does not stop the
    // benchmark: our times and memory are still printed.
    const bool haveDxflib = RunDxflib(folder, files, dxflibMs, dxflibVertices);
    int rc = 0;
    for (int i = 0; i < kFiles; ++i) {
        std::vector<double> times, peaks;
        size_t polylines = 0, vertices = 0;
        bool parsed = true;
        for (int run = 0; run < 5 && parsed; ++run) {
            double ms = 0, peak = 0;
            parsed = RunChild(files[i], ms, peak, polylines, vertices);
            times.push_back(ms);
            peaks.push_back(peak);
        }
        // A parse that reports success but lost vertices gets no figure either: each file must
        // give 2,000 x 500 = 1,000,000.
        if (!parsed || vertices != size_t(kPieces) * kVertices) {
            std::printf("DXFReader %s: parse failed (%zu vertices of %d); no figure\n", names[i], vertices,
                        kPieces * kVertices);
            rc = 1;
            continue;
        }
        // The two medians are taken separately, so they may come from different runs.
        const double ms = svbench::Median(times), peak = svbench::Median(peaks);
        const double size = double(FileSize(files[i]));
        std::printf("DXFReader %s, %d pieces x %d vertices (%.1f MB): %.1f ms, %zu polylines, %zu vertices, "
                    "peak memory %.1f MB (medians of 5)\n",
                    names[i], kPieces, kVertices, size / 1048576.0, ms, polylines, vertices, peak / 1048576.0);
        svbench::Figure((std::string("DXFReader ") + names[i] + ", peak memory as a multiple of the file").c_str(),
                        peak / size, " x", 0.5);
        // The times are compared only when both readers found the same number of vertices;
        // otherwise there is no ratio and the exit code is 1.
        if (haveDxflib && dxflibVertices[i] == vertices) {
            std::printf("  dxflib (native): %.1f ms, %zu vertices\n", dxflibMs[i], dxflibVertices[i]);
            svbench::Figure((std::string("DXFReader ") + names[i] + ", time as a multiple of dxflib's").c_str(),
                            ms / dxflibMs[i], " x", goals[i]);
        } else {
            std::printf("  dxflib reference not run (needs Wine, SV_ROOT and libdxflib-dev): no ratio\n");
            rc = 1;
        }
    }
    svbench::PrintLoad("at the end");
    for (const std::string& f : files)
        DeleteFileA(f.c_str());
    DeleteFileA((folder + "\\dxflib.txt").c_str());
    // RemoveDirectoryA takes only an empty folder, hence the drawings and the dxflib result are
    // deleted first.
    RemoveDirectoryA(folder.c_str());
    return rc;
}
