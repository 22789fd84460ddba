// The module's open tablet and its reader thread, which sets the tablet up, reads its packets
// and sends each decoded one to the window as TABLET_PACKET.
#pragma once
#include "common/SvExport.h"
#include "tablet/Digitizer.h"
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// wParam: x in the high 16 bits, y in the low 16; lParam: pressed flag in bit 16, button number
// in the low 16 bits.
const UINT TABLET_PACKET = 0x2012;
// The tablet's size after its set-up (wParam width, lParam height), sent before the first packet
// so that only the window's thread touches the piece.
const UINT TABLET_SIZE = 0x2013;

inline WPARAM MakeTabletWParam(int32_t x, int32_t y)
{
    return WPARAM((uint32_t(uint16_t(x)) << 16) | uint16_t(y));
}
inline LPARAM MakeTabletLParam(uint8_t pressed, uint32_t button)
{
    return LPARAM((uint32_t(pressed & 1) << 16) | uint16_t(button));
}

class DIGITISE_API DigitizerHolder {
public:
    DigitizerHolder() = default;
    ~DigitizerHolder();
    DigitizerHolder(const DigitizerHolder&) = delete;
    DigitizerHolder& operator=(const DigitizerHolder&) = delete;

    bool Open(HWND window, int port, DCB settings, int type, uint32_t buttons);
    // Starts the reader with the tablet size it hands to Init; false when one runs already.
    bool Start(HWND notify, uint32_t width = 18000, uint32_t height = 12000);
    void RequestStop();
    void StopAndYield();
    // Asks the reader to stop, wakes a read that waits on the line and waits for the thread to
    // end while handling messages sent to this thread (the reader may be sending one).
    void Stop();
    bool Close();
    void Delete();
    bool IsOpen() const { return tablet_ && tablet_->IsOpen(); }
    bool IsReady() { return tablet_ && tablet_->IsReady(); }
    bool IsRunning() const { return running_.load() != 0; }
    uint32_t GetSizeX() const { return tablet_ ? tablet_->GetSizeX() : 0; }
    uint32_t GetSizeY() const { return tablet_ ? tablet_->GetSizeY() : 0; }
    uint32_t GetButtons() const { return buttons_; }
    int Init(uint32_t width, uint32_t height) { return tablet_ ? tablet_->Init(width, height) : 0; }
    Digitizer* GetTablet() { return tablet_.get(); }
    // Tests: the port calls of a serial tablet made next.
    std::function<std::unique_ptr<TabletPortApi>()> portFactory;

private:
    static unsigned __stdcall ThreadMain(void* self);
    void Run();

    std::unique_ptr<Digitizer> tablet_;
    HANDLE thread_ = nullptr;
    HWND notify_ = nullptr;
    HWND openWindow_ = nullptr;
    uint32_t type_ = 0;
    uint32_t buttons_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::atomic<uint32_t> running_{0};
    std::atomic<uint32_t> stop_{0};
    HANDLE stopEvent_ = nullptr;
};

// The module's one holder.
DIGITISE_API DigitizerHolder& TabletHolder();
