// The bottom of the output channels: the codes a channel and its destinations answer with, and
// the destination one opening writes into.
#pragma once

#include <cstdint>

// The channel's codes (DRV_O_Output::E_FAILED and the others, for the channel inherits them).
struct DRV_O_OutputCodes
{
    enum Code {
        E_NOTOPEN = -1000,
        E_STORE = -1001,
        E_QUEUE = -1002,
        E_FAILED = -1003,
        E_TIMEOUT = -1004,
        E_METHOD = -1005,
        E_EVENT = -1006,
        E_READSETTINGS = -1007,
        E_TEMPLATE = -1008,
        E_INCOMPLETE = -1009,
        E_NOLIB = -1010,
        E_NOENTRY = -1011,
        E_LIBINIT = -1012,
        E_OPEN = -1020,
    };
};

// Where the bytes of one opening go. One implementation per method; tests put their own in.
class DRV_O_Destination
{
public:
    virtual ~DRV_O_Destination() {}
    // 1, or 0 / a negative channel code.
    virtual int Open() = 0;
    // The byte count written (> 0), or 0 / a negative channel code.
    virtual int Write(const void* data, uint32_t length) = 0;
    // One preview record (only the preview method gets them); 1 or a negative code.
    virtual int PreviewRecord(int code, float x, float y)
    {
        (void)code;
        (void)x;
        (void)y;
        return 1;
    }
    virtual int SetPreviewInfo(const char* title, int stepsPerMm, int width, int height)
    {
        (void)title;
        (void)stepsPerMm;
        (void)width;
        (void)height;
        return 1;
    }
    // Hands what the destination holds back on (a page's commands) on; 1, or a negative code.
    virtual int Flush() { return 1; }
    // Of the bytes written since the opening, how many have not left yet: a port's output queue,
    // a file's block not yet handed to the system. After the close, what was left behind when it
    // ended. -1 when it cannot be told (the port went away).
    virtual int64_t Queued() { return 0; }
    // 1, or a negative channel code.
    virtual int Close() = 0;
    // From any thread, while another may be in Write. stop: the run was stopped; a write of the
    // job blocked on the device gives up at once, and the run's end that follows (the rest of a
    // command cut short, the pen up, the device's end) and the close's drain wait for the device
    // as long as one write may, in all; a stop asked again (the station closing under the run)
    // gives the end up: its waits are a moment then. Otherwise the run pauses: the write in
    // flight, or else the next one, gives up as a time-out, so that the caller writes the same
    // bytes again after the pause.
    virtual void Cancel(bool stop) { (void)stop; }
    // Above 0: nothing but the bytes and their order matters to this destination (no pacing, no
    // handshake, no answer read between commands), so the channel may hand it the commands
    // gathered into blocks of up to this many bytes instead of one write each. 0: one write a
    // command.
    virtual uint32_t BlockRoom() const { return 0; }
};
