// The tablet holder and the reader thread.
#include "tablet/DigitizerHolder.h"
#include "common/WinProc.h"
#include <process.h>

// Owns the module's open tablet and runs one thread that reads it. Open makes and opens the
// tablet, Start launches the thread, and Run sets the tablet up and turns its packets into
// messages for the notify window; SendMessage holds the reader until the window has handled each
// one. The window's side and the reader share stop_, running_ and the stop event. Stop has to come
// before Close or Delete, because Run works through a plain pointer to the tablet.
DigitizerHolder& TabletHolder()
{
    static DigitizerHolder holder;
    return holder;
}

DigitizerHolder::~DigitizerHolder()
{
    // Nothing waits here: the window ends the reader before Digitise returns.
    if (running_.load())
        stop_.store(1);
    if (thread_)
        CloseHandle(thread_);
    if (stopEvent_)
        CloseHandle(stopEvent_);
}

bool DigitizerHolder::Open(HWND window, int port, DCB settings, int type, uint32_t buttons)
{
    openWindow_ = window;
    type_ = uint32_t(type);
    buttons_ = buttons;
    tablet_ = MakeDigitizer(type, buttons, portFactory ? portFactory() : nullptr);
    if (tablet_->Open(window, port, int(settings.BaudRate), settings.ByteSize, settings.Parity, settings.StopBits)) {
        buttons_ = tablet_->GetButtons();
        return true;
    }
    tablet_->Close();
    return false;
}

bool DigitizerHolder::Start(HWND notify, uint32_t width, uint32_t height)
{
    if (running_.load() || !tablet_)
        return false;
    // A handle still here belongs to a reader that ended by itself, for instance after a read
    // error.
    if (thread_) {
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (!stopEvent_)
        stopEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!stopEvent_)
        return false;
    // The event is manual-reset, so a stop of the last run would still be signalled and end the
    // new idle waits at once.
    ResetEvent(stopEvent_);
    tablet_->Port().ResetCancel();
    tablet_->SetStopEvent(stopEvent_);
    notify_ = notify;
    width_ = width;
    height_ = height;
    // Both flags are set before the thread exists: the reader clears them as it ends, and a quick
    // end would otherwise be overwritten with running_ = 1.
    stop_.store(0);
    running_.store(1);
    const uintptr_t t = _beginthreadex(nullptr, 0, &DigitizerHolder::ThreadMain, this, 0, nullptr);
    if (!t) {
        running_.store(0);
        return false;
    }
    thread_ = reinterpret_cast<HANDLE>(t);
    return true;
}

void DigitizerHolder::RequestStop()
{
    if (running_.load()) {
        // The flag goes first, so that a reader woken by the event finds it set.
        stop_.store(1);
        if (stopEvent_)
            SetEvent(stopEvent_);
    }
}

void DigitizerHolder::StopAndYield()
{
    RequestStop();
    Sleep(0);
}

void DigitizerHolder::Stop()
{
    RequestStop();
    if (tablet_)
        tablet_->Port().CancelRead();
    if (!thread_)
        return;
    // The reader may sit in SendMessage to a window of this thread: keep handling sent
    // messages while waiting.
    for (;;) {
        const DWORD w = MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE);
        if (w != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        // The peek itself makes Windows deliver the waiting sent messages; PM_NOREMOVE leaves the
        // posted ones in the queue.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(thread_);
    thread_ = nullptr;
}

bool DigitizerHolder::Close()
{
    return tablet_ ? tablet_->Close() : false;
}

void DigitizerHolder::Delete()
{
    tablet_.reset();
}

unsigned __stdcall DigitizerHolder::ThreadMain(void* self)
{
    auto* holder = static_cast<DigitizerHolder*>(self);
    try {
        holder->Run();
    } catch (...) {
        sv::ReportCurrentException("tablet reader");
    }
    holder->stop_.store(0);
    holder->running_.store(0);
    return 0;
}

void DigitizerHolder::Run()
{
    Digitizer* tablet = tablet_.get();
    if (!tablet || !tablet->Init(width_, height_))
        return;
    if (notify_ && !stop_.load())
        SendMessageA(notify_, TABLET_SIZE, WPARAM(tablet->GetSizeX()), LPARAM(tablet->GetSizeY()));
    while (!stop_.load()) {
        const int r = tablet->ReadPacket();
        if (r == 0)
            break;
        // After a true Resync the buffer holds a whole packet, which is decoded below; false goes
        // back to the loop test, which sees a stop.
        if (r < 0 && !tablet->Resync(&stop_))
            continue;
        if (stop_.load())
            break;
        int32_t x = 0, y = 0;
        uint8_t pressed = 0;
        uint32_t button = 0;
        if (!tablet->DecodePacket(&x, &y, &pressed, &button)) {
            MessageBeep(UINT(-1));
            continue;
        }
        if (notify_ && !stop_.load())
            SendMessageA(notify_, TABLET_PACKET, MakeTabletWParam(x, y), MakeTabletLParam(pressed, button));
    }
}
