#include "PtyRig.h"

#include <windows.h>

#include <fstream>
#include <sstream>

namespace sv {
namespace pty {

namespace {
// Not "COMn.ext": Windows opens the port itself for such a name.
std::string InDir(const char* stem, const char* port, const char* ext)
{
    return std::string(SV_PTY_DIR) + "/" + stem + port + ext;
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

std::string DeviceName(const char* port)
{
    return std::string("\\\\.\\") + port;
}

}  // namespace pty
}  // namespace sv
