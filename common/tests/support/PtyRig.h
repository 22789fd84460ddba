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
// The rig on the port runs now: its record is there and its pair and device script are alive
// (their pid files name running processes). A rig stopped earlier leaves its files behind, so
// the files alone do not say it.
bool Running(const char* port);
// The run is a CI run (the environment's CI is "true" or "1"): there a test that needs a rig and
// finds none fails instead of skipping, since a rig that did not start is a fault of the run.
bool InCi();
// "\\\\.\\COMn"
std::string DeviceName(const char* port);
// The device script sends XOFF once it has `bytes` bytes (and reads on); off: XON.
void XoffAfter(const char* port, size_t bytes, bool on = true);
// The script reads no faster than this (0: as fast as it can).
void ReadRate(const char* port, unsigned bytesPerSecond);
// The line goes away once the script has `bytes` bytes; the rig then starts again by itself.
void HangUpAfter(const char* port, size_t bytes);
// What the script had received when it hung up (empty before a hang-up).
std::string HungRecord(const char* port);
// Waits until the rig plays the device again after a hang-up.
bool WaitRigBack(const char* port, unsigned ms = 20000);

}  // namespace pty
}  // namespace sv

// At the top of a test (or its SetUp) that needs the rig on a port: without the rig, a skip
// that names it, or in CI a failure.
#define SV_REQUIRE_RIG(on, port)                                                         \
    do {                                                                                 \
        if (!(on)) {                                                                     \
            if (sv::pty::InCi())                                                         \
                GTEST_FAIL() << "no pseudo-terminal rig on " << (port) << " in a CI run"; \
            else                                                                         \
                GTEST_SKIP() << "no pseudo-terminal rig on " << (port);                  \
        }                                                                                \
    } while (0)
