// A Universal tablet on a real pseudo-terminal (COM6 of the rig, played by tablet_peer.py):
// the Win32 serial calls of the port, the reader thread and a stop while a read waits.
#include "tablet/DigitizerHolder.h"
#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct PtyRecorder {
    std::vector<std::pair<WPARAM, LPARAM>> packets;
    bool ready = false;  // the reader has set the tablet up
    HWND hwnd = nullptr;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<PtyRecorder*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == TABLET_PACKET) {
            self->packets.emplace_back(wp, lp);
            return 0;
        }
        if (self && m == TABLET_SIZE) {
            self->ready = true;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    PtyRecorder()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PtyRecorder";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "PtyRecorder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
    ~PtyRecorder() { DestroyWindow(hwnd); }
};

}  // namespace

TEST(SerialPty, PacketsFromATabletOnAPseudoTerminalAndAStopWhileAReadWaits)
{
    PtyRecorder rec;
    DigitizerHolder holder;
    DCB dcb = {};
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    ASSERT_TRUE(holder.Open(rec.hwnd, 6, dcb, 0, 16)) << holder.GetTablet()->Port().GetStatus();
    ASSERT_TRUE(holder.Start(rec.hwnd));
    // The set-up purges the line: the command goes once it is done.
    const DWORD setUp = GetTickCount() + 10000;
    while (!rec.ready && int(setUp - GetTickCount()) > 0)
        svtest::PumpMessages(5);
    ASSERT_TRUE(rec.ready);
    ASSERT_TRUE(holder.GetTablet()->SendString("GO40\r"));
    const DWORD end = GetTickCount() + 10000;
    while (rec.packets.size() < 40 && int(end - GetTickCount()) > 0)
        svtest::PumpMessages(5);
    ASSERT_EQ(40u, rec.packets.size());
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(100 * (i + 1), HIWORD(rec.packets[i].first)) << i;
        EXPECT_EQ(50 * (i + 1), LOWORD(rec.packets[i].first)) << i;
        EXPECT_EQ(1, HIWORD(rec.packets[i].second)) << i;
        EXPECT_EQ('1', LOWORD(rec.packets[i].second)) << i;
    }
    EXPECT_NE(std::string::npos, sv::pty::WaitRecord("COM6", 5).find("GO40\r"));
    // The line is silent now: the reader waits in a read, and a stop reaches it at once.
    svtest::PumpMessages(200);
    const DWORD start = GetTickCount();
    holder.Stop();
    EXPECT_LT(GetTickCount() - start, 250u);
    EXPECT_FALSE(holder.IsRunning());
    EXPECT_TRUE(holder.Close());
    holder.Delete();
}
