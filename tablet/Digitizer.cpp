// The tablets and their packet families.
#include "tablet/Digitizer.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// DC1 and DC3 are the ASCII XON and XOFF characters, by convention "resume sending" and "stop
// sending".
const char DC1 = 0x11;
const char DC3 = 0x13;

// Takes 64 bits so that a parsed number is checked before it is narrowed to int32_t; 65536 or -1
// fails here instead of wrapping.
bool InTabletRange(int64_t v)
{
    return v >= 0 && v <= 65535;
}

}  // namespace

Digitizer::Digitizer(uint32_t type, uint32_t buttons, std::unique_ptr<TabletPortApi> api)
    : port_(std::move(api)), type_(type), buttons_(buttons)
{
    // A zeroed first byte is no packet start for the binary tablets, so a Resync before any read
    // searches the port instead of trusting leftovers.
    std::memset(buffer_, 0, sizeof buffer_);
    port_.SetTimeouts(5000, 1000);
}

Digitizer::~Digitizer()
{
    if (port_.IsOpen())
        port_.Close();
}

bool Digitizer::Close()
{
    return port_.Close();
}

bool Digitizer::Open(HWND, int port, int baud, int dataBits, int parity, int stopBits)
{
    return port_.OpenWith(port, baud, dataBits, parity, stopBits);
}

bool Digitizer::SendString(const char* text)
{
    // A timeout and a write error both become false, which Init turns into 0; any other exception
    // passes through to the caller. The length comes from strlen, so text must be non-null and a
    // zero byte cannot be sent.
    try {
        return port_.Write(text, int(strlen(text)));
    } catch (const DRV_Tablet::Error_Event::TETimeOut&) {
        return false;
    } catch (const DRV_Tablet::Error_Event::TEWrite&) {
        return false;
    }
}

bool Digitizer::SendChar(char c)
{
    const char text[2] = {c, 0};
    return SendString(text);
}

void Digitizer::Drain()
{
    // Discards what waits in the input queue, in chunks of its own buffer.
    if (const COMSTAT* stat = port_.GetComStat()) {
        // The count is taken once, so bytes arriving meanwhile are not read by this loop. With 600
        // waiting it reads 256, 256 and 88. A failed read only ends the loop: ClearError and Purge
        // below still run.
        DWORD waiting = stat->cbInQue;
        char chunk[256];
        while (waiting > 0) {
            const DWORD n = waiting < sizeof chunk ? waiting : DWORD(sizeof chunk);
            try {
                port_.Read(chunk, int(n));
            } catch (...) {
                break;
            }
            waiting -= n;
        }
    }
    port_.ClearError();
    port_.Purge();
}

void Digitizer::WaitIdle()
{
    // The hook wins over the stop event, and the event over a plain sleep. A signalled event ends
    // the 10 ms wait early, but nothing is returned, so the caller has to test its stop flag
    // afterwards.
    if (idleWait)
        idleWait(this);
    else if (stopEvent_)
        WaitForSingleObject(stopEvent_, 10);
    else
        Sleep(10);
}

// --- the 6-byte binary tablets ---

int Dig_Binary::Init(uint32_t width, uint32_t height)
{
    // Returns 1 once every command has been sent and 0 at the first failed send. Each send is
    // followed by Drain, so that replies do not stay queued and get read as packets later.
    if (!port_.IsOpen() || !port_.IsReady())
        return 0;
    const bool accugrid = type_ == 2;
    port_.SetPort(-1, 9600, 8, 0, 1);
    port_.SetDelays(0, 300);
    // DC3 goes out ahead of the set-up commands, so a tablet that honours it is quiet while it is
    // being configured.
    const char one[2] = {DC3, 0};
    if (!SendString(one))
        return 0;
    Drain();
    if (!SendString(":Z\r\n:PB1\r\n:NF\r\n"))
        return 0;
    Drain();
    if (!SendString(one))
        return 0;
    Drain();
    if (!SendString(":8N\r\n"))
        return 0;
    Drain();
    port_.SetPort(-1, 9600, 8, 0, 1);
    if (accugrid) {
        port_.Pause(2000);
        port_.SetDelays(0, 300);
    } else {
        port_.SetDelays(1000, 300);
    }
    if (!SendString(":8N\r\n:PB1\r\n"))
        return 0;
    Drain();
    port_.SetDelays(0, 300);
    if (!SendChar(DC3) || !SendString(":NF\r\n:ST\r\n"))
        return 0;
    Drain();
    port_.SetDelays(100, accugrid ? 300 : 600);
    const bool sixteen = buttons_ == 16;
    // Any button count other than 16 takes the ":4B" string. The Accugrid strings end each command
    // with a carriage return alone, the others with carriage return and line feed.
    const char* mode = accugrid ? (sixteen ? ":NF\r:ST\r:TM02\r:EN\r:XD\r:BP1\r:BS\r:6B\r"
                                           : ":NF\r:ST\r:TM02\r:EN\r:XD\r:BP1\r:BS\r:4B\r")
                                : (sixteen ? ":ST\r\n:TM02\r\n:EN\r\n:BE\r\n:6B\r\n"
                                           : ":ST\r\n:TM02\r\n:EN\r\n:BE\r\n:4B\r\n");
    if (!SendString(mode))
        return 0;
    Drain();
    port_.SetDelays(0, 200);
    if (!SendChar(DC1))
        return 0;
    Drain();
    if (!SendString(":BP00446\r\n"))
        return 0;
    Drain();
    if (!SendString(":BS\r\n"))
        return 0;
    Drain();
    // The size is stored only after the whole sequence has succeeded; a failed Init leaves the
    // earlier values in place.
    width_ = width;
    height_ = height;
    return 1;
}

int Dig_Binary::ReadPacket()
{
    // Returns 1 for a packet, -1 when there is none and Resync is needed, and 0 for a read error.
    try {
        port_.Read(buffer_, 6);
    } catch (const DRV_Tablet::Error_Event::TETimeOut&) {
        buffer_[0] = 0;  // what arrived is no packet: Resync looks for the next start
        return -1;
    } catch (const DRV_Tablet::Error_Event::TERead&) {
        return 0;
    }
    // Bit 7 marks the first byte of a packet. Without it the read began mid-packet, and the same
    // clear bit makes Resync start its search.
    if (!(buffer_[0] & 0x80)) {
        MessageBeep(UINT(-1));
        return -1;
    }
    return 1;
}

bool Dig_Binary::Resync(const std::atomic<uint32_t>* stop)
{
    // Reads one byte at a time until one has bit 7 set. Failed reads count as "no start yet", so
    // with a null stop only a start byte ends the loop. Call this after a -1 from ReadPacket: if
    // buffer_ still holds a good packet, the search is skipped and the next five bytes are taken
    // as the rest of it.
    while (!(buffer_[0] & 0x80)) {
        if (stop && stop->load())
            return false;
        try {
            port_.Read(buffer_, 1);
        } catch (...) {
            buffer_[0] = 0;
        }
    }
    try {
        // The start byte is already in buffer_[0], so only the five that follow are fetched.
        port_.Read(buffer_ + 1, 5);
    } catch (...) {
        buffer_[0] = 0;  // cut short: no packet, the next read starts again
        return false;
    }
    return true;
}

bool Dig_Binary::DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button)
{
    // Each coordinate is 2 + 7 + 7 bits, so it cannot leave 0 to 65535 and no range check is
    // needed. For x, bytes C5 02 10 (hex) give 1 << 14 | 2 << 7 | 16 = 16656; the same C5 has bit
    // 6 set, so pressed is 1, and bits 2 to 5 give button 1.
    const uint8_t* b = buffer_;
    *x = int32_t((b[0] & 3) << 14 | (b[1] & 0x7F) << 7 | (b[2] & 0x7F));
    *y = int32_t((b[3] & 3) << 14 | (b[4] & 0x7F) << 7 | (b[5] & 0x7F));
    *pressed = (b[0] >> 6) & 1;
    *button = uint32_t((b[0] & 0x3C) >> 2);
    return true;
}

// --- the ASCII tablets ---

int Dig_Ascii::ReadPacket()
{
    // length_ outlives the call: after a timeout Resync uses it to tell silence (0) from a line
    // cut short.
    length_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    while (length_ < 18) {
        try {
            port_.ReadByte(buffer_ + length_);
        } catch (const DRV_Tablet::Error_Event::TETimeOut&) {
            return -1;
        } catch (const DRV_Tablet::Error_Event::TERead&) {
            return 0;
        }
        ++length_;
        if (buffer_[length_ - 1] == '\n')
            break;
    }
    // At least one byte has been read here, so the index is valid. The length includes the line
    // ending: "12345,12345,1" with carriage return and line feed is 15 bytes and passes. Eighteen
    // bytes without a line feed fail.
    if (buffer_[length_ - 1] == '\n' && length_ >= 14 && length_ <= 17)
        return 1;
    MessageBeep(UINT(-1));
    return -1;
}

bool Dig_Ascii::Resync(const std::atomic<uint32_t>* stop)
{
    // A bad line that ended in its line feed is already at a packet boundary; so is a read
    // that the line's silence ended before any byte came: the next line is a whole packet.
    if (length_ == 0 || buffer_[length_ - 1] == '\n')
        buffer_[0] = '\n';
    else
        buffer_[0] = 0;
    // Skips the rest of a broken line, with buffer_[0] as scratch space. Read errors are swallowed
    // here, while in the loop below a read error ends the resync with false.
    while (buffer_[0] != '\n') {
        if (stop && stop->load())
            return false;
        try {
            port_.ReadByte(buffer_);
        } catch (...) {
            buffer_[0] = 0;
        }
    }
    // On true, buffer_ already holds a whole new line, ready for DecodePacket. A complete line of
    // the wrong length just leads to the next one.
    while (!(stop && stop->load())) {
        const int r = ReadPacket();
        if (r == 1)
            return true;
        if (r == 0)
            return false;
        if (length_ == 0)
            continue;  // silence: wait for the next line
        // Cut off or too long: the position is mid-line again, so the search for a line feed
        // starts over.
        if (buffer_[length_ - 1] != '\n')
            return Resync(stop);
    }
    return false;
}

bool Dig_Ascii::Scan(int32_t* x, int32_t* y, char* c) const
{
    // The copy gets its own terminator, because sscanf needs one and a full 18-byte read has none.
    char line[20];
    std::memcpy(line, buffer_, 18);
    line[18] = 0;
    // "00120,04500,3" gives 120, 4500 and '3'. %n is not counted in sscanf's result, hence 3 and
    // not 4. %c skips no white space, so it takes whatever follows the second comma. On failure
    // the outputs stay untouched.
    long long vx = 0, vy = 0;
    char ch = 0;
    int used = 0;
    // All three fields must scan, and the numbers stay within what a packet can carry.
    if (sscanf(line, "%lld,%lld,%c%n", &vx, &vy, &ch, &used) != 3 || used <= 0)
        return false;
    if (!InTabletRange(vx) || !InTabletRange(vy))
        return false;
    *x = int32_t(vx);
    *y = int32_t(vy);
    *c = ch;
    return true;
}

int Dig_Ascii::SetUp(uint32_t width, uint32_t height, int dataBits, int parity, int stopBits, bool pauses)
{
    // Sends nothing to the tablet: it only sets the line format, empties the input and stores the
    // size.
    if (!port_.IsOpen() || !port_.IsReady())
        return 0;
    port_.SetPort(-1, 9600, dataBits, parity, stopBits);
    if (pauses)
        port_.SetDelays(0, 300);
    Drain();
    width_ = width;
    height_ = height;
    return 1;
}

int Dig_Universal::Init(uint32_t width, uint32_t height)
{
    return SetUp(width, height, 8, 0, 1, true);
}

bool Dig_Universal::DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button)
{
    // A line carries no separate pressed flag, so each one that scans counts as a press. 'B' gives
    // button 11, while '%' gives its code, 37. The uint8_t cast keeps characters above 0x7F from
    // becoming huge through sign extension.
    char c = 0;
    if (!Scan(x, y, &c))
        return false;
    *pressed = 1;
    // The cursor names its button by a hexadecimal digit ('0' to '9', 'A' to 'F'), as the
    // button functions count them (0 to 15); any other character keeps its code, which no
    // function takes.
    if (c >= '0' && c <= '9')
        *button = uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F')
        *button = uint32_t(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f')
        *button = uint32_t(c - 'a' + 10);
    else
        *button = uint8_t(c);
    return true;
}

int Dig_Graphtec_KD5000::Init(uint32_t width, uint32_t height)
{
    // 7 data bits, even parity, two stop bits; no command and no pauses.
    return SetUp(width, height, 7, 1, 2, false);
}

bool Dig_Graphtec_KD5000::DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button)
{
    char c = 0;
    if (!Scan(x, y, &c))
        return false;
    *pressed = 1;
    // '0' is the one character that reports a position without a press. On a four-button cursor
    // '4' and '8' give 1 and 2, the same as '2' and '3'; otherwise they give 3 and 7. '5' to '7'
    // give 4 to 6, and 'A' to 'G' give 9 to 15.
    const bool four = buttons_ == 4;
    switch (c) {
    case '0': *pressed = 0; *button = 0; break;
    case '1': *button = 0; break;
    case '2': *button = 1; break;
    case '3': *button = 2; break;
    case '4': *button = four ? 1 : 3; break;
    case '5': case '6': case '7': *button = uint32_t(c - '5' + 4); break;
    case '8': *button = four ? 2 : 7; break;
    case '9': *button = 8; break;
    default:
        // Since *button may stay unset here, the caller must give it a value before the call.
        if (c >= 'A' && c <= 'G')
            *button = uint32_t(c - 'A' + 9);
        // any other character leaves the button as it was
        break;
    }
    return true;
}

// --- the Wintab tablet ---

bool Dig_WinTab::Open(HWND window, int, int, int, int, int)
{
    // The serial parameters are ignored, and the button count given to the constructor is replaced
    // by the one the port reports.
    const bool ok = port_.OpenWintab(window);
    buttons_ = port_.GetButtons();
    return ok;
}

int32_t Dig_WinTab::KindOfName(const char* name)
{
    // Splits the name at semicolons and compares the first and third parts exactly; the second is
    // ignored, and text after a third semicolon is dropped. Parts are not trimmed, so the leading
    // space in " Format: DP5" matters. Fewer than two semicolons give -1.
    std::string parts[3];
    int k = 0;
    for (const char* p = name; *p && k < 3; ++p) {
        if (*p == ';')
            ++k;
        else if (k < 3)
            parts[k] += *p;
    }
    if (k < 2)
        return -1;
    if (parts[0] == "Numonics Tablet" && parts[2] == "Format: 6-byte binary")
        return 1;
    if (parts[0] == "GTCO Calcomp DP5 Compatible Tablet" && parts[2] == " Format: DP5")
        return 2;
    return -1;
}

int Dig_WinTab::Init(uint32_t, uint32_t)
{
    if (!port_.IsOpen() || !port_.IsReady())
        return 0;
    UINT device = 0;
    WT_AXIS ax = {}, ay = {};
    // WTInfoA with a null buffer returns the size needed. Each item is fetched only if that
    // matches the variable's size, so a differing layout cannot overrun it.
    if (WTInfoA(WTI_DEFCONTEXT, CTX_DEVICE, nullptr) != sizeof device ||
        WTInfoA(WTI_DEFCONTEXT, CTX_DEVICE, &device) != sizeof device)
        return 0;
    if (WTInfoA(WTI_DEVICES + device, DVC_X, nullptr) != sizeof ax ||
        WTInfoA(WTI_DEVICES + device, DVC_X, &ax) != sizeof ax ||
        WTInfoA(WTI_DEVICES + device, DVC_Y, nullptr) != sizeof ay ||
        WTInfoA(WTI_DEVICES + device, DVC_Y, &ay) != sizeof ay)
        return 0;
    // The size comes from the tablet's own axes, not from the arguments. A negative maximum
    // becomes 0 instead of wrapping to a huge unsigned value.
    width_ = ax.axMax > 0 ? uint32_t(ax.axMax) : 0;
    height_ = ay.axMax > 0 ? uint32_t(ay.axMax) : 0;
    std::memset(name_, 0, sizeof name_);
    const UINT size = WTInfoA(WTI_DEVICES + device, DVC_NAME, nullptr);
    if (size > 0 && size <= sizeof name_) {
        WTInfoA(WTI_DEVICES + device, DVC_NAME, name_);
    } else if (size > sizeof name_) {
        // A longer name is read whole and cut to the field.
        std::string whole(size, '\0');
        WTInfoA(WTI_DEVICES + device, DVC_NAME, &whole[0]);
        std::memcpy(name_, whole.data(), sizeof name_ - 1);
    }
    name_[sizeof name_ - 1] = 0;
    // An unknown name gives kind -1, which does not fail Init; it only leaves button numbers
    // unshifted in DecodePacket.
    kind_ = KindOfName(name_);
    return 1;
}

int Dig_WinTab::ReadPacket()
{
    try {
        port_.Read(buffer_, DRV_Tablet::WT_RECORD_SIZE);
    } catch (const DRV_Tablet::Error_Event::TETimeOut&) {
        return -1;
    } catch (const DRV_Tablet::Error_Event::TERead&) {
        return 0;
    }
    // A record without the packet marker is reported as -1, like a timeout.
    return buffer_[0] == DRV_Tablet::WT_MARKER_PACKET ? 1 : -1;
}

bool Dig_WinTab::Resync(const std::atomic<uint32_t>* stop)
{
    // Only a fetched packet counts; an empty queue waits before it is asked again.
    while (buffer_[0] != DRV_Tablet::WT_MARKER_PACKET) {
        // Waiting before the stop test means that a stop raised during the wait is seen before
        // another read.
        WaitIdle();
        if (stop && stop->load())
            return false;
        try {
            port_.Read(buffer_, DRV_Tablet::WT_RECORD_SIZE);
        } catch (...) {
            // Clears the marker so that a failed read cannot pass for a packet.
            buffer_[0] = DRV_Tablet::WT_MARKER_NONE;
        }
    }
    return true;
}

bool Dig_WinTab::DecodePacket(int32_t* x, int32_t* y, uint8_t* pressed, uint32_t* button)
{
    int32_t vx, vy;
    uint32_t b;
    // The record holds the marker at byte 0, x at 1, y at 5, pressed at 9 and the button at 10.
    // These offsets are unaligned, hence memcpy.
    std::memcpy(&vx, buffer_ + 1, 4);
    std::memcpy(&vy, buffer_ + 5, 4);
    std::memcpy(&b, buffer_ + 10, 4);
    if (b > 15 || !InTabletRange(vx) || !InTabletRange(vy)) {
        *x = *y = 0;
        *pressed = 0;
        *button = 0;
        return false;
    }
    // For kind 1 with four buttons, 0 to 3 become 1 to 4. The range check above applies to the
    // number before this shift.
    if (kind_ == 1 && buttons_ == 4)
        ++b;
    *x = vx;
    *y = vy;
    *pressed = buffer_[9];
    *button = b;
    return true;
}

std::unique_ptr<Digitizer> MakeDigitizer(int type, uint32_t buttons, std::unique_ptr<TabletPortApi> api)
{
    // Type 4 does not use api, which is destroyed with the parameter. Any number not listed, 0 and
    // negatives included, gives the universal tablet, so the result is never null.
    switch (type) {
    case 1: return std::unique_ptr<Digitizer>(new Dig_GraphicMaster(buttons, std::move(api)));
    case 2: return std::unique_ptr<Digitizer>(new Dig_Accugrid(buttons, std::move(api)));
    case 3: return std::unique_ptr<Digitizer>(new Dig_Graphtec_KD5000(buttons, std::move(api)));
    case 4: return std::unique_ptr<Digitizer>(new Dig_WinTab(buttons));
    case 5: return std::unique_ptr<Digitizer>(new Dig_GridMaster(buttons, std::move(api)));
    default: return std::unique_ptr<Digitizer>(new Dig_Universal(buttons, std::move(api)));
    }
}
