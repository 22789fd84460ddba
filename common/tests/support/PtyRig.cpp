#include "common/tests/support/PtyRig.h"

#include <windows.h>
#include <algorithm>
#include <cstdlib>

#include <fstream>
#include <sstream>

namespace sv {
namespace pty {

namespace {
// The rigs' folder: the test slot's, which the runner names in the environment (tools/winerun),
// or the build's for a program run by hand.
std::string RigDir()
{
    char dir[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("SV_PTY_DIR", dir, sizeof dir);
    if (n > 0 && n < sizeof dir)
        return std::string(dir, n);
    return SV_PTY_DIR;
}

// Not "COMn.ext": Windows opens the port itself for such a name.
std::string InDir(const char* stem, const char* port, const char* ext)
{
    return RigDir() + "/" + stem + port + ext;
}
}  // namespace

std::string RecordPath(const char* port)
{
    return InDir("rec_", port, ".bin");
}

std::string Record(const char* port)
{
    std::ifstream f(RecordPath(port), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string WaitRecord(const char* port, size_t bytes, unsigned ms)
{
    DWORD end = GetTickCount() + ms;
    std::string r = Record(port);
    while (r.size() < bytes && static_cast<LONG>(end - GetTickCount()) > 0) {
        Sleep(20);
        r = Record(port);
    }
    return r;
}

void Hold(const char* port, bool hold)
{
    std::string path = InDir("hold_", port, "");
    if (hold)
        std::ofstream(path) << "hold";
    else
        DeleteFileA(path.c_str());
}

namespace {
void WriteControl(const char* stem, const char* port, size_t value, bool on)
{
    const std::string path = InDir(stem, port, "");
    if (on)
        std::ofstream(path) << value;
    else
        DeleteFileA(path.c_str());
}
}  // namespace

void XoffAfter(const char* port, size_t bytes, bool on)
{
    WriteControl("xoff_", port, bytes, on);
}

void ReadRate(const char* port, unsigned bytesPerSecond)
{
    WriteControl("slow_", port, bytesPerSecond, bytesPerSecond != 0);
}

void HangUpAfter(const char* port, size_t bytes)
{
    DeleteFileA(InDir("hung_", port, ".bin").c_str());
    WriteControl("hangup_", port, bytes, true);
}

std::string HungRecord(const char* port)
{
    std::ifstream f(InDir("hung_", port, ".bin"), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool WaitRigBack(const char* port, unsigned ms)
{
    // Its ready file goes with the hang-up and comes back with the new pair ("COMn.ready"
    // would open the port: the folder is listed).
    const std::string dir = RigDir() + "/";
    const std::string want = std::string(port) + ".ready";
    DWORD end = GetTickCount() + ms;
    do {
        WIN32_FIND_DATAA f;
        HANDLE h = FindFirstFileA((dir + "*.ready").c_str(), &f);
        bool found = false;
        if (h != INVALID_HANDLE_VALUE) {
            do
                found = found || _stricmp(f.cFileName, want.c_str()) == 0;
            while (FindNextFileA(h, &f));
            FindClose(h);
        }
        if (found)
            return true;
        Sleep(50);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
    return false;
}

namespace {
// The process whose id the file holds is alive (its folder in the Linux /proc). The file is
// opened by its literal path: "COMn.socat.pid" by its plain name is the port COMn itself, whose
// open waits on the rig.
bool Alive(const std::string& pidFile)
{
    std::string literal = "\\\\?\\" + pidFile;
    std::replace(literal.begin(), literal.end(), '/', '\\');
    HANDLE h = CreateFileA(literal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    char text[32] = "";
    DWORD got = 0;
    const BOOL read = ReadFile(h, text, sizeof text - 1, &got, nullptr);
    CloseHandle(h);
    const long pid = read ? std::strtol(text, nullptr, 10) : 0;
    if (pid <= 0)
        return false;
    const DWORD a = GetFileAttributesA(("Z:\\proc\\" + std::to_string(pid)).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

bool Running(const char* port)
{
    const std::string nearEnd = RigDir() + "/" + port;
    return GetFileAttributesA(RecordPath(port).c_str()) != INVALID_FILE_ATTRIBUTES && Alive(nearEnd + ".socat.pid") &&
           Alive(nearEnd + ".peer.pid");
}

bool InCi()
{
    char value[16] = "";
    const DWORD n = GetEnvironmentVariableA("CI", value, sizeof value);
    return n > 0 && n < sizeof value && (lstrcmpiA(value, "true") == 0 || lstrcmpA(value, "1") == 0);
}

std::string DeviceName(const char* port)
{
    return std::string("\\\\.\\") + port;
}

}  // namespace pty
}  // namespace sv
