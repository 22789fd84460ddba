// The rig itself: bytes written to the mapped port arrive unchanged at the recorder.
#include "common/tests/support/PtyRig.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

TEST(PtyRig, BytesReachTheRecorderUnchanged)
{
    HANDLE h = CreateFileA(sv::pty::DeviceName("COM8").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << GetLastError();
    PurgeComm(h, PURGE_TXCLEAR | PURGE_RXCLEAR);
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    bytes += "\x03\x1b\r\n";
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    EXPECT_EQ(bytes.size(), put);
    EXPECT_EQ(bytes, sv::pty::WaitRecord("COM8", bytes.size()));
    CloseHandle(h);
}

// Whether a rig runs is told at once, for a running rig and for a port without one: the question
// must not open the port (a name that begins with "COMn." is the port itself).
TEST(PtyRig, WhetherARigRunsIsToldAtOnce)
{
    struct Ask {
        const char* port;
        bool running = false;
    };
    for (const char* port : {"COM8", "COM9"}) {
        Ask ask{port};
        HANDLE t = CreateThread(
            nullptr, 0,
            [](void* p) -> DWORD {
                auto* a = static_cast<Ask*>(p);
                a->running = sv::pty::Running(a->port);
                return 0;
            },
            &ask, 0, nullptr);
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 5000)) << port << ": no answer in 5 s";
        CloseHandle(t);
        EXPECT_EQ(std::string(port) == "COM8", ask.running) << port;
    }
}
