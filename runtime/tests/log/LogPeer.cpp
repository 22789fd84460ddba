// A second module of the process that opens and closes a log of its own, as a module
// library called by the program does.
#include "runtime/Log.h"

extern "C" __declspec(dllexport) int PeerOpen(const char* path)
{
    log_init(nullptr, path, 0, 1, 0, 4);
    return 1;
}

extern "C" __declspec(dllexport) void PeerWrite(const char* text)
{
    log_msg("%s", text);
}

// Ends in a tail call of log_close, as an entry of a module may.
extern "C" __declspec(dllexport) void PeerClose()
{
    log_close();
}
