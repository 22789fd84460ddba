// The Windows side of the pseudo-terminal rig (pty_rig.py): COM5 to COM8 lead to
// pseudo-terminals whose far end a device script plays. These helpers read what the script
// recorded and make it stop or resume reading.
#pragma once

#include <cstddef>
#include <string>

namespace sv {
namespace pty {

// "Z:<build>/pty/rec_COMn.bin", the bytes the device script received.
std::string RecordPath(const char* port);
// The record as it stands.
std::string Record(const char* port);
// Waits until the record holds at least `bytes` bytes (or `ms` milliseconds pass).
std::string WaitRecord(const char* port, size_t bytes, unsigned ms = 10000);
// While held, the script reads nothing: the writer's side fills up and stalls.
void Hold(const char* port, bool hold);
// "\\\\.\\COMn"
std::string DeviceName(const char* port);

}  // namespace pty
}  // namespace sv
