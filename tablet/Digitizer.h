// The tablets: each reads packets through its port, finds a packet's start again after an
// error, and decodes a packet into a position, a pressed flag and a button number.
#pragma once
#include "common/SvExport.h"
#include "tablet/DRV_Tablet.h"
#include <atomic>
#include <cstdint>
#include <memory>

class DIGITISE_API Digitizer {
public:
    Digitizer(uint32_t type, uint32_t buttons, std::unique_ptr<TabletPortApi> api = nullptr);
    virtual ~Digitizer();
    Digitizer(const Digitizer&) = delete;
    Digitizer& operator=(const Digitizer&) = delete;

    virtual int Init(uint32_t width, uint32_t height) = 0;
    // 1 a packet is in the buffer, -1 none (time-out or bad packet), 0 read error.
    virtual int ReadPacket() = 0;
    // Reads until the buffer holds a whole packet again (true) or the stop flag is set or the
    // packet stays incomplete (false).
    virtual bool Resync(const std::atomic<uint32_t>* stop) = 0;
    // False for a packet that does not decode or lies outside 0..65535: nothing is sent then.
    virtual bool DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button) = 0;
    virtual bool HasPortSettings() const = 0;
    virtual bool Close();
    virtual bool Open(HWND window, int port, int baud, int dataBits, int parity, int stopBits);

    bool SendString(const char* text);
    bool SendChar(char c);
    void Drain();
    bool IsOpen() const { return port_.IsOpen(); }
    bool IsReady() { return port_.IsReady(); }
    uint32_t GetSizeX() const { return width_; }
    uint32_t GetSizeY() const { return height_; }
    uint32_t GetButtons() const { return buttons_; }
    uint32_t GetType() const { return type_; }
    DRV_Tablet& Port() { return port_; }
    uint8_t* Buffer() { return buffer_; }
    // Waits between polls of a queue that has nothing (the Wintab tablet); returns early on a
    // stop. Tests replace it.
    void (*idleWait)(Digitizer* self) = nullptr;
    void SetStopEvent(HANDLE stop) { stopEvent_ = stop; }

protected:
    void WaitIdle();

    DRV_Tablet port_;
    uint32_t type_;
    uint32_t buttons_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint8_t buffer_[64];
    HANDLE stopEvent_ = nullptr;
};

// The 6-byte binary tablets.
class DIGITISE_API Dig_Binary : public Digitizer {
public:
    using Digitizer::Digitizer;
    int Init(uint32_t width, uint32_t height) override;
    int ReadPacket() override;
    bool Resync(const std::atomic<uint32_t>* stop) override;
    bool DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button) override;
    bool HasPortSettings() const override { return true; }
};

class DIGITISE_API Dig_GraphicMaster : public Dig_Binary {
public:
    explicit Dig_GraphicMaster(uint32_t buttons, std::unique_ptr<TabletPortApi> api = nullptr)
        : Dig_Binary(1, buttons, std::move(api)) {}
};

class DIGITISE_API Dig_Accugrid : public Dig_Binary {
public:
    explicit Dig_Accugrid(uint32_t buttons, std::unique_ptr<TabletPortApi> api = nullptr)
        : Dig_Binary(2, buttons, std::move(api)) {}
};

class DIGITISE_API Dig_GridMaster : public Dig_Binary {
public:
    explicit Dig_GridMaster(uint32_t buttons, std::unique_ptr<TabletPortApi> api = nullptr)
        : Dig_Binary(5, buttons, std::move(api)) {}
};

// The ASCII tablets: lines "x,y,c" of 14 to 17 bytes ending in a line feed.
class DIGITISE_API Dig_Ascii : public Digitizer {
public:
    using Digitizer::Digitizer;
    int ReadPacket() override;
    bool Resync(const std::atomic<uint32_t>* stop) override;
    bool HasPortSettings() const override { return type_ == 0; }

protected:
    // Port settings (SetPort's form) and a drain; the tablet sends nothing.
    int SetUp(uint32_t width, uint32_t height, int dataBits, int parity, int stopBits, bool pauses);
    // x, y and the button character of the line in the buffer; false when it does not scan.
    bool Scan(int32_t* x, int32_t* y, char* c) const;
    int length_ = 0;
};

class DIGITISE_API Dig_Universal : public Dig_Ascii {
public:
    explicit Dig_Universal(uint32_t buttons, std::unique_ptr<TabletPortApi> api = nullptr)
        : Dig_Ascii(0, buttons, std::move(api)) {}
    int Init(uint32_t width, uint32_t height) override;
    bool DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button) override;
};

class DIGITISE_API Dig_Graphtec_KD5000 : public Dig_Ascii {
public:
    explicit Dig_Graphtec_KD5000(uint32_t buttons, std::unique_ptr<TabletPortApi> api = nullptr)
        : Dig_Ascii(3, buttons, std::move(api)) {}
    int Init(uint32_t width, uint32_t height) override;
    bool DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button) override;
};

class DIGITISE_API Dig_WinTab : public Digitizer {
public:
    explicit Dig_WinTab(uint32_t buttons) : Digitizer(4, buttons) {}
    bool Open(HWND window, int port, int baud, int dataBits, int parity, int stopBits) override;
    int Init(uint32_t width, uint32_t height) override;
    int ReadPacket() override;
    bool Resync(const std::atomic<uint32_t>* stop) override;
    bool DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button) override;
    bool HasPortSettings() const override { return false; }
    int32_t GetKind() const { return kind_; }
    const char* GetDeviceName() const { return name_; }
    // 1 Numonics 6-byte binary, 2 GTCO CalComp DP5-compatible, -1 anything else.
    static int32_t KindOfName(const char* name);

private:
    char name_[256] = {};
    int32_t kind_ = -1;
};

// The tablet of a type of the options: 1 GraphicMaster, 2 Accugrid, 3 KD5000, 4 WinTab,
// 5 GridMaster, any other Universal.
DIGITISE_API std::unique_ptr<Digitizer> MakeDigitizer(int type, uint32_t buttons,
                                                      std::unique_ptr<TabletPortApi> api = nullptr);
