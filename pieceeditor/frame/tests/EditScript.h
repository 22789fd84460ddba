// Scripted operator steps for a modal editor run on the test's own thread: each step runs from a
// thread timer inside the editor's message loop (or inside a dialog's loop it opened), one at a
// time, until the script ends or its deadline passes; then every editor window is closed so a
// broken test fails instead of hanging.
#pragma once
#include "common/tests/support/OperatorInput.h"
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace edtest {

class Script {
public:
    // A step answers true when it is done, false to be asked again on the next tick.
    using Step = std::function<bool()>;

    explicit Script(DWORD timeoutMs = 20000) : deadline_(GetTickCount() + timeoutMs)
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 15, OnTimer);
    }
    ~Script()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& Then(Step s)
    {
        steps_.push_back(std::move(s));
        return *this;
    }
    // A step that always finishes at once.
    Script& Do(std::function<void()> f)
    {
        return Then([f] {
            f();
            return true;
        });
    }
    bool Finished() const { return next_ >= steps_.size(); }
    bool TimedOut() const { return timedOut_; }
    size_t StepsDone() const { return next_; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current_)
            current_->Tick();
    }
    void Tick()
    {
        if (busy_)
            return;
        if (GetTickCount() > deadline_ && !Finished()) {
            timedOut_ = true;
            next_ = steps_.size();
            // A broken test's way out, not an operator's step: every dialog is cancelled and
            // the editor closed, whatever is in front.
            HWND w = nullptr;
            while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr)
                if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId())
                    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            if (HWND f = FindWindowA("YRPE_EDITPIECE", nullptr))
                PostMessageA(f, WM_CLOSE, 0, 0);
            return;
        }
        if (Finished())
            return;
        busy_ = true;
        const bool done = steps_[next_]();
        busy_ = false;
        if (done)
            ++next_;
    }

    static inline Script* current_ = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    DWORD deadline_;
    UINT_PTR timer_ = 0;
    bool busy_ = false;
    bool timedOut_ = false;
};

inline HWND EditorFrame()
{
    HWND w = FindWindowA("YRPE_EDITPIECE", nullptr);
    return w && IsWindowVisible(w) ? w : nullptr;
}

// The visible dialog of this thread with that caption.
inline HWND ThreadDialog(const char* caption)
{
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "#32770", nullptr)) != nullptr) {
        if (GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId() || !IsWindowVisible(w))
            continue;
        char text[256] = "";
        GetWindowTextA(w, text, sizeof text);
        if (!caption || std::string(text) == caption)
            return w;
    }
    return nullptr;
}

// The text of a message box's message (its static control 0xFFFF).
inline std::string MessageText(HWND box)
{
    char text[512] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

}  // namespace edtest
