// Speed and peak memory of the DXF reader on 2,000 pieces of 500 vertices, written once as R2000
// LWPOLYLINE and once as R12 POLYLINE/VERTEX, beside dxflib (libdxflib-dev, run natively through
// bench/native/dxflib_run) on the same files. One run each; each parse runs in a fresh process
// of its own so that the peak memory is that of one parse.
#include "drivers/dxf/DxfReader.h"
#include "bench/BenchTimer.h"
#include "common/tests/support/WineDrive.h"

#include <windows.h>
#include <psapi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kPieces = 2000;
const int kVertices = 500;

void Quiet(void*, const char* text, const char*) { std::fprintf(stderr, "report: %s\n", text); }

void Outline(int piece, int i, double& x, double& y)
{
    const double a = 6.283185307179586 * i / kVertices;
    const double r = 40.0 + 5.0 * std::sin(8 * a) + (piece % 7);
    x = (piece % 50) * 100.0 + r * std::cos(a);
    y = (piece / 50) * 100.0 + r * std::sin(a);
}

bool Generate(const std::string& path, bool r12)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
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
            std::fprintf(f, "  0\nPOLYLINE\n  8\nCUT\n 66\n1\n 70\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
            for (int i = 0; i < kVertices; ++i) {
                Outline(p, i, x, y);
                std::fprintf(f, "  0\nVERTEX\n  8\nCUT\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n", x, y);
            }
            std::fprintf(f, "  0\nSEQEND\n  8\nCUT\n");
        } else {
            std::fprintf(f, "  0\nLWPOLYLINE\n  5\n%X\n100\nAcDbEntity\n  8\nCUT\n100\nAcDbPolyline\n 90\n%d\n 70\n1\n",
                         handle++, kVertices);
            for (int i = 0; i < kVertices; ++i) {
                Outline(p, i, x, y);
                std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n", x, y);
            }
        }
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// Child: parse one file, print milliseconds, peak working-set growth, polylines, vertices.
int ParseOne(const char* path)
{
    DXFReader::SetReportHook(&Quiet, nullptr);
    PROCESS_MEMORY_COUNTERS before = {}, after = {};
    before.cb = after.cb = sizeof before;
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    const double t0 = svbench::NowMs();
    size_t polylines = 0, vertices = 0;
    int ok;
    {
        DXFReader r(path);
        ok = r.Parse();
        const double t1 = svbench::NowMs();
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
        std::printf("%.3f %.0f %zu %zu %d\n", t1 - t0,
                    double(after.PeakWorkingSetSize) - double(before.WorkingSetSize), polylines, vertices, ok);
    }
    return ok ? 0 : 1;
}

bool RunChild(const std::string& file, double& ms, double& peak, size_t& polylines, size_t& vertices)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE rd, wr;
    if (!CreatePipe(&rd, &wr, &sa, 0))
        return false;
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = wr;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string cmd = std::string("\"") + exe + "\" parse \"" + file + "\"";
    PROCESS_INFORMATION pi = {};
    const BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(wr);
    std::string text;
    if (started) {
        char buf[512];
        DWORD n;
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

std::string UnixPath(const std::string& windowsPath)
{
    return svtest::WineUnixPath(windowsPath);
}

// Runs dxflib natively on the files; false when this is not Wine or the reference cannot run.
bool RunDxflib(const std::string& folder, const std::string files[2], double ms[2], size_t vertices[2])
{
    typedef LONG(CDECL * Spawn)(char* const argv[], int wait);
    const Spawn spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
    char root[MAX_PATH];
    if (!spawn || !GetEnvironmentVariableA("SV_ROOT", root, sizeof root))
        return false;
    const std::string result = folder + "\\dxflib.txt";
    DeleteFileA(result.c_str());
    std::string script = std::string(root) + "/bench/native/dxflib_run";
    std::string res = UnixPath(result), f0 = UnixPath(files[0]), f1 = UnixPath(files[1]);
    // The C locale for the native side: the Windows side's locale name need not exist there.
    std::string env = "/usr/bin/env", locale = "LC_ALL=C", sh = "/bin/bash";
    if (res.empty() || f0.empty() || f1.empty())
        return false;
    char* argv[] = {&env[0], &locale[0], &sh[0], &script[0], &res[0], &f0[0], &f1[0], nullptr};
    if (spawn(argv, 1) != 0)
        return false;
    FILE* f = std::fopen(result.c_str(), "r");
    if (!f)
        return false;
    bool ok = true;
    for (int i = 0; i < 2; ++i) {
        size_t polylines = 0;
        int good = 0;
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
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "parse") == 0)
        return ParseOne(argv[2]);

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string folder = std::string(temp) + "sv_dxf_bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string files[2] = {folder + "\\pieces_lwpolyline_r2000.dxf", folder + "\\pieces_polyline_r12.dxf"};
    const char* names[2] = {"R2000 LWPOLYLINE", "R12 POLYLINE/VERTEX"};
    for (int i = 0; i < 2; ++i)
        if (!Generate(files[i], i == 1)) {
            std::printf("DXFReader: cannot write %s\n", files[i].c_str());
            return 1;
        }
    double dxflibMs[2] = {0, 0};
    size_t dxflibVertices[2] = {0, 0};
    const bool haveDxflib = RunDxflib(folder, files, dxflibMs, dxflibVertices);
    int rc = 0;
    for (int i = 0; i < 2; ++i) {
        double ms = 0, peak = 0;
        size_t polylines = 0, vertices = 0;
        if (!RunChild(files[i], ms, peak, polylines, vertices)) {
            std::printf("DXFReader %s: parse failed\n", names[i]);
            rc = 1;
            continue;
        }
        const double size = double(FileSize(files[i]));
        std::printf("DXFReader %s, %d pieces x %d vertices (%.1f MB): %.1f ms, %zu polylines, %zu vertices, "
                    "peak memory %.1f MB = %.2f x file size\n",
                    names[i], kPieces, kVertices, size / 1048576.0, ms, polylines, vertices, peak / 1048576.0,
                    peak / size);
        if (haveDxflib)
            std::printf("  dxflib (native): %.1f ms, %zu vertices; ratio ours / dxflib = %.3f\n", dxflibMs[i],
                        dxflibVertices[i], ms / dxflibMs[i]);
        else
            std::printf("  dxflib reference not run (needs Wine, SV_ROOT and libdxflib-dev)\n");
        if (vertices != size_t(kPieces) * kVertices)
            rc = 1;
    }
    for (const std::string& f : files)
        DeleteFileA(f.c_str());
    DeleteFileA((folder + "\\dxflib.txt").c_str());
    RemoveDirectoryA(folder.c_str());
    return rc;
}
