/*
 * Drives the windows of a test's own thread and reads back what they and the display show. Input
 * goes in at three depths: messages sent straight to a window procedure, events through SendInput,
 * and commands to a Linux helper that acts on the X display. Modal dialogs are answered from a
 * thread timer, because the dialog's own message loop still dispatches timer messages while the
 * test is blocked. The display's stacking order comes from Python helpers that report through
 * scratch files, so each call starts a helper, waits for its file, then parses and deletes it.
 * Much of the code relies on PumpMessages, since the windows belong to the calling thread and
 * react only while it runs messages.
 */
#include "common/tests/support/SvTestSupport.h"
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace svtest {
namespace {

// A timer callback without a window is given only the timer's id, so this map leads from the id
// back to its answerer. An entry exists exactly as long as the answerer's timer_ is set.
std::map<UINT_PTR, DialogAnswerer*>& Answerers()
{
    static std::map<UINT_PTR, DialogAnswerer*> map;
    return map;
}

// In and out data of FindDialogProc: a null caption accepts any visible dialog, and found stays
// null when the enumeration ends without a match.
struct FindState {
    const char* caption;
    HWND found;
};

// "#32770" is the window class of standard Windows dialogs. Returning TRUE goes on to the next
// window and FALSE ends the enumeration, so the first match is kept.
BOOL CALLBACK FindDialogProc(HWND hwnd, LPARAM lp)
{
    auto* st = reinterpret_cast<FindState*>(lp);
    char cls[32];
    if (!IsWindowVisible(hwnd) || GetClassNameA(hwnd, cls, sizeof cls) == 0 || lstrcmpA(cls, "#32770") != 0)
        return TRUE;
    if (st->caption != nullptr && WindowText(hwnd) != st->caption)
        return TRUE;
    st->found = hwnd;
    return FALSE;
}

// Returns TRUE even after a hit, so every dialog of the thread is ended, nested ones included.
BOOL CALLBACK CancelDialogProc(HWND hwnd, LPARAM)
{
    char cls[32];
    if (GetClassNameA(hwnd, cls, sizeof cls) && lstrcmpA(cls, "#32770") == 0) {
        // A broken test's way out when nothing was answered in time, not an operator's step:
        // the dialog ends whatever its state, and a loop that ignores EndDialog gets the command.
        EndDialog(hwnd, IDCANCEL);
        PostMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

// Copies a rectangle of a device context into plain 32-bit pixels. An empty or negative size, or a
// failed bitmap, gives a Bitmap whose pixels were never filled.
Bitmap FromDC(HDC source, int x, int y, int w, int h)
{
    Bitmap bmp;
    if (w <= 0 || h <= 0)
        return bmp;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // The negative height makes the rows run from the top down, so pixel (x, y) lies at index y *
    // w + x. At 32 bits a pixel the rows have no padding, which lets one assign copy them all.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, w, h, source, x, y, SRCCOPY);
        // GDI may batch drawing calls; the copy must be finished before the bits are read directly
        // from memory.
        GdiFlush();
        bmp.width = w;
        bmp.height = h;
        bmp.pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(w) * h);
        // The bitmap must be out of the device context before DeleteObject, which fails on a
        // selected one.
        SelectObject(mem, old);
    }
    if (dib)
        DeleteObject(dib);
    DeleteDC(mem);
    return bmp;
}

}  // namespace

// The first deadline runs from construction, so the answerer has to be made just before the step
// that opens the dialog. A null caption answers whichever dialog comes first.
DialogAnswerer::DialogAnswerer(const char* caption, std::function<void(HWND)> act, DWORD timeoutMs,
                               int times)
    : caption_(caption ? caption : ""), anyCaption_(caption == nullptr), act_(std::move(act)),
      deadline_(GetTickCount() + timeoutMs), answerTimeoutMs_(timeoutMs), times_(times)
{
    // With no window the system picks the timer id, and the ticks arrive through whatever message
    // loop this thread runs, a modal dialog's included.
    timer_ = SetTimer(nullptr, 0, 50, &DialogAnswerer::OnTimer);
    Answerers()[timer_] = this;
}

DialogAnswerer::~DialogAnswerer()
{
    // timer_ is already 0 when Tick has seen the last dialog go. Otherwise the map entry must go
    // with the object, or a later tick would call into a destroyed answerer.
    if (timer_) {
        KillTimer(nullptr, timer_);
        Answerers().erase(timer_);
    }
}

void CALLBACK DialogAnswerer::OnTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // KillTimer does not remove a timer message that is already queued, so a late tick may find no
    // entry and is dropped.
    auto it = Answerers().find(id);
    if (it != Answerers().end())
        it->second->Tick();
}

// Alternates between two states: waiting for a dialog to appear, and waiting for the answered one
// to close. With times_ at 2 and done_ starting at 0, the first close gives 1 < 2 and the wait
// starts again; the second gives 2 < 2, which is false, and the timer is removed. Once failed_ is
// set, ticks do nothing more.
void DialogAnswerer::Tick()
{
    if (failed_)
        return;
    if (answered_) {
        // The answer must end the dialog; one that is still there after the time-out is
        // ended by force so that the test fails instead of hanging.
        if (!IsWindow(answeredDialog_) && ++done_ < times_) {
            // Wait for the next dialog of this caption.
            answeredDialog_ = nullptr;
            answered_ = false;
            deadline_ = GetTickCount() + answerTimeoutMs_;
        } else if (!IsWindow(answeredDialog_)) {
            KillTimer(nullptr, timer_);
            Answerers().erase(timer_);
            timer_ = 0;
        } else if (LONG(GetTickCount() - deadline_) > 0) {
            failed_ = true;
            EndDialog(answeredDialog_, IDCANCEL);
            PostMessageA(answeredDialog_, WM_CLOSE, 0, 0);
        }
        return;
    }
    HWND dlg = FindThreadDialog(anyCaption_ ? nullptr : caption_.c_str());
    if (dlg) {
        // This state must be set before act_ runs. The action may itself run messages, and a tick
        // delivered then must find the dialog already answered instead of answering it again.
        answered_ = true;
        answeredDialog_ = dlg;
        deadline_ = GetTickCount() + answerTimeoutMs_;
        act_(dlg);
        return;
    }
    if (LONG(GetTickCount() - deadline_) > 0) {
        failed_ = true;
        // No matching dialog came in time. Dialogs with other captions are cancelled as well,
        // since one of those may be what blocks the thread.
        EnumThreadWindows(GetCurrentThreadId(), CancelDialogProc, 0);
    }
}

// Looks only at windows of the calling thread, so it has to run on the thread that owns the
// dialog. Gives null when none matches.
HWND FindThreadDialog(const char* caption)
{
    FindState st = {caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindDialogProc, reinterpret_cast<LPARAM>(&st));
    return st.found;
}

// With a button the click is sent, so the call returns only after the dialog has handled it.
// Without one the command is posted and takes effect when the thread next runs its messages.
void ClickDialogButton(HWND dialog, int controlId)
{
    HWND button = GetDlgItem(dialog, controlId);
    if (button)
        SendMessageA(button, BM_CLICK, 0, 0);
    else  // a command of the dialog with no button of its own (IDCANCEL of a box without Cancel)
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(controlId, BN_CLICKED), 0);
}

std::string WindowText(HWND hwnd)
{
    int n = GetWindowTextLengthA(hwnd);
    // One character more than the text, for the terminating null that GetWindowTextA writes; the
    // resize below cuts it off and keeps the length really copied.
    std::string s(size_t(n) + 1, '\0');
    n = GetWindowTextA(hwnd, &s[0], n + 1);
    s.resize(n > 0 ? size_t(n) : 0);
    return s;
}

// A row that is empty or whose length cannot be read still adds an empty string, so an index in
// the result is the row's index in the box. A count of -1 (LB_ERR) gives no rows.
std::vector<std::string> ListBoxLines(HWND box)
{
    std::vector<std::string> out;
    const int n = int(SendMessageA(box, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        const LRESULT length = SendMessageA(box, LB_GETTEXTLEN, WPARAM(i), 0);
        std::string row(length > 0 ? size_t(length) + 1 : 1, '\0');
        if (length > 0)
            SendMessageA(box, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&row[0]));
        row.resize(length > 0 ? size_t(length) : 0);
        out.push_back(row);
    }
    return out;
}

// The coordinates are client coordinates, and the messages go directly to the window procedure:
// the cursor does not move, and a window lying in front makes no difference.
void SendMouseClick(HWND hwnd, int x, int y, bool right)
{
    LPARAM pos = MAKELPARAM(x, y);
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, pos);
    SendMessageA(hwnd, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, pos);
    SendMessageA(hwnd, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, pos);
}

void SendMouseMove(HWND hwnd, int x, int y, WPARAM keys)
{
    SendMessageA(hwnd, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
}

void SendKey(HWND hwnd, UINT vk)
{
    // The scan code goes into bits 16 to 23 above a repeat count of 1. The key-up adds bits 30 and
    // 31 (was down, now released): scan code 0x1C gives 0x001C0001 and then 0xC01C0001. No WM_CHAR
    // follows, as nothing translates a sent message; SendChar supplies that.
    UINT scan = MapVirtualKeyA(vk, 0);
    SendMessageA(hwnd, WM_KEYDOWN, vk, 1 | (LPARAM(scan) << 16));
    SendMessageA(hwnd, WM_KEYUP, vk, 1 | (LPARAM(scan) << 16) | (LPARAM(3) << 30));
}

void SendChar(HWND hwnd, char c)
{
    // The cast keeps a byte above 0x7F from being sign-extended: 0xE9 must arrive as 0xE9, not as
    // 0xFFFFFFE9.
    SendMessageA(hwnd, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
}

namespace {

// A screen point as SendInput's absolute coordinates.
void Absolute(INPUT& in, int x, int y)
{
    // The absolute range is 65536 units across the screen, and the added 32768 aims at the middle
    // of the pixel so that rounding down cannot land on its neighbour. On a width of 1024, x = 512
    // gives 32800, which maps back to 512.5 and so to pixel 512. The product is 64-bit because it
    // outgrows 32 bits from x = 32768 on.
    in.mi.dx = LONG((int64_t(x) * 65536 + 32768) / std::max(1, GetSystemMetrics(SM_CXSCREEN)));
    in.mi.dy = LONG((int64_t(y) * 65536 + 32768) / std::max(1, GetSystemMetrics(SM_CYSCREEN)));
}

}  // namespace

// Movement and button travel in one event, so the button acts at the given screen point wherever
// the cursor was. It runs no messages; the callers pump afterwards.
void InputButton(DWORD button, int x, int y)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = button | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Absolute(in, x, y);
    SendInput(1, &in, sizeof in);
}

void InputMouseMove(int x, int y)
{
    SetCursorPos(x, y);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    Absolute(in, x, y);
    SendInput(1, &in, sizeof in);
    PumpMessages(30);
}

void InputClick(int x, int y, bool doubleClick)
{
    InputMouseMove(x, y);
    // Both presses of a double click are queued with no pumping in between, so that a slow handler
    // of the first cannot stretch the gap beyond the double-click time.
    for (int i = 0; i < (doubleClick ? 2 : 1); ++i) {
        InputButton(MOUSEEVENTF_LEFTDOWN, x, y);
        InputButton(MOUSEEVENTF_LEFTUP, x, y);
    }
    PumpMessages(50);
}

void InputDrag(int x0, int y0, int x1, int y1)
{
    InputMouseMove(x0, y0);
    InputButton(MOUSEEVENTF_LEFTDOWN, x0, y0);
    PumpMessages(30);
    // Four steps give the target real movement to follow. Multiplying before dividing keeps them
    // even and ends exactly on the goal: from 10 to 30 the stops are 15, 20, 25 and 30.
    for (int k = 1; k <= 4; ++k)
        InputMouseMove(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
    InputButton(MOUSEEVENTF_LEFTUP, x1, y1);
    PumpMessages(50);
}

void InputKey(UINT vk)
{
    INPUT in[2] = {};
    for (INPUT& i : in) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = WORD(vk);
        i.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
    }
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    // Press and release go in one SendInput call, so no other input can come between them.
    SendInput(2, in, sizeof in[0]);
    PumpMessages(30);
}

void InputKeyWith(UINT modifier, UINT vk)
{
    InputChord({modifier, vk});
}

void InputText(const std::wstring& text)
{
    // Unicode events carry the character itself, independent of the keyboard layout. Each UTF-16
    // unit is its own press and release, so a surrogate pair goes out as two.
    for (wchar_t c : text) {
        INPUT in[2] = {};
        for (INPUT& i : in) {
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = WORD(c);
            i.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof in[0]);
    }
    PumpMessages(30);
}

// Presses the keys in the given order and releases them in reverse, as a hand does: Ctrl, Shift, A
// is released as A, Shift, Ctrl. All events go out in a single call.
void InputChord(std::initializer_list<UINT> keys)
{
    std::vector<INPUT> in;
    for (UINT vk : keys) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = WORD(vk);
        i.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
        in.push_back(i);
    }
    for (auto k = keys.end(); k != keys.begin();) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        // The decrement happens here, and the scan code on the next line reads the same element,
        // so the order of these two lines matters.
        i.ki.wVk = WORD(*--k);
        i.ki.wScan = WORD(MapVirtualKeyA(*k, 0));
        i.ki.dwFlags = KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    SendInput(UINT(in.size()), in.data(), sizeof in[0]);
    PumpMessages(30);
}

// Types through real key presses of the current layout, unlike the wide version. VkKeyScanA
// returns the virtual key in the low byte and Shift as 0x100: on a US layout 'a' is 0x41 and 'A'
// is 0x141. A character with no key (-1) is left out.
void InputText(const std::string& text)
{
    for (char c : text) {
        const SHORT key = VkKeyScanA(c);
        if (key == -1)
            continue;
        if (key & 0x100)
            InputChord({VK_SHIFT, UINT(key & 0xFF)});
        else
            InputKey(UINT(key & 0xFF));
    }
}

namespace {

// A file name of the temporary folder for the display's Linux helpers, unique in this process.
std::string DisplayScratch(const char* kind)
{
    // The counter separates calls, also from several threads through the interlocked increment,
    // and the process id separates programs that share a temporary folder.
    static LONG calls = 0;
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    return std::string(temp) + kind + "_" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(InterlockedIncrement(&calls)) + ".txt";
}

// The Linux path of a path of this program's; empty when Wine gives none.
std::string UnixPathOf(const std::string& path)
{
    using UnixName = char*(CDECL*)(const WCHAR*);
    // Looked up once. Only Wine's kernel32 exports this function, so elsewhere the pointer is null
    // and every helper call ends early on an empty path.
    static const auto unixName =
        reinterpret_cast<UnixName>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return {};
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* unix = unixName(wide);
    if (!unix)
        return {};
    std::string out = unix;
    // The name was allocated on the process heap for the caller, who must free it there.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Starts one of the display's Linux helpers (a Python script of the test support) with its
// arguments, Linux paths.
bool StartDisplayHelper(const char* script, const std::string& arguments)
{
    std::string command = std::string("/usr/bin/python3 " SV_SUPPORT_DIR "/") + script + " " + arguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // A Linux process: Wine forks and runs it and makes no handles for it. What it hands back in
    // the process information is whatever its own stack held there (handles of earlier calls,
    // stray numbers), so the fields are left alone: a close would end an unrelated handle of
    // this program, the job that ends its children with it among them, and with that job the
    // program itself (killed with exit code 0 in the middle of a test). Its file is the answer.
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi) != FALSE;
}

// Looks before it sleeps, so a file that is already there costs no wait, and a limit of 0 means a
// single look.
bool WaitForFile(const std::string& path, DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount() - start >= ms)
            return false;
        Sleep(10);
    }
    return true;
}

// Runs x_input.py with its command and waits for its word.
bool XInput(const std::string& command)
{
    const std::string done = DisplayScratch("sv_xinput");
    const std::string unixDone = UnixPathOf(done);
    if (unixDone.empty() || !StartDisplayHelper("x_input.py", unixDone + " " + command))
        return false;
    // The result needs no check: after a time-out there is no file, ReadFileBytes gives an empty
    // string and the comparison below fails.
    WaitForFile(done, 10000);
    const std::string said = ReadFileBytes(done);
    DeleteFileA(done.c_str());
    return said.compare(0, 4, "done") == 0;
}

// One stacking order's lines (as x_stack.py writes them) from `at` on, up to a line that is none.
std::vector<DisplayWindow> ParseStack(const std::string& text, size_t& at)
{
    // The windows stay in file order, which the callers take as front to back. On return `at`
    // stands at the first line that is no window, which lets DisplayWatch::Stop go on with the
    // next moment from there.
    std::vector<DisplayWindow> stack;
    for (size_t end; at < text.size() && (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        DisplayWindow w;
        int viewable = 0;
        long l = 0, t = 0, r = 0, b = 0;
        // The count of six is what tells a window from a header line: in "at 120" the "a" alone
        // would pass as a hexadecimal id, but the "t" then stops the scan at one field.
        if (sscanf(text.c_str() + at, "%llx %d %ld %ld %ld %ld", &w.id, &viewable, &l, &t, &r, &b) != 6)
            break;
        w.viewable = viewable != 0;
        w.rect = RECT{l, t, r, b};
        stack.push_back(w);
    }
    return stack;
}

// The X stacking order read by x_stack.py (a Linux program: Wine starts it as one) into a file
// of the temporary folder.
std::vector<DisplayWindow> ReadDisplayStack()
{
    const std::string out = DisplayScratch("sv_xstack");
    const std::string unixOut = UnixPathOf(out);
    if (unixOut.empty() || !StartDisplayHelper("x_stack.py", unixOut))
        return {};
    WaitForFile(out, 10000);
    const std::string text = ReadFileBytes(out);
    DeleteFileA(out.c_str());
    size_t at = text.find('\n');
    // The first line has to be the word "display"; anything else, an empty file included, counts
    // as a failed reading and gives an empty stack.
    if (at == std::string::npos || text.compare(0, at, "display") != 0)
        return {};
    ++at;
    return ParseStack(text, at);
}

// Turns an X window id back into a class and title for messages, by asking each top-level window
// for its id until one matches.
std::string DisplayName(unsigned long long id)
{
    struct Seek {
        unsigned long long id;
        HWND found;
    } seek{id, nullptr};
    EnumWindows([](HWND w, LPARAM l) -> BOOL {
        Seek& s = *reinterpret_cast<Seek*>(l);
        if (DisplayWindowOf(w) != s.id)
            return TRUE;
        s.found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&seek));
    if (!seek.found)
        return "a window of no program's";
    char cls[64] = "";
    GetClassNameA(seek.found, cls, sizeof cls);
    return std::string(cls) + " '" + WindowText(seek.found) + "'";
}

}  // namespace

// Takes screen coordinates and tells only that the helper reported success. No messages are run
// here, so the caller has to pump before the click shows any effect.
bool XInputClick(int x, int y)
{
    return XInput("click " + std::to_string(x) + " " + std::to_string(y));
}

bool XInputKey(UINT vk)
{
    unsigned long keysym = 0;
    // X numbers the function keys in sequence from F1 at 0xFFBE, so F5 is 0xFFBE + 4 = 0xFFC2. A
    // key outside the ranges handled here returns false without starting the helper.
    if (vk >= VK_F1 && vk <= VK_F24)
        keysym = 0xFFBE + (vk - VK_F1);
    else if (vk == VK_ESCAPE)
        keysym = 0xFF1B;
    else if (vk == VK_RETURN)
        keysym = 0xFF0D;
    else if (vk == VK_TAB)
        keysym = 0xFF09;
    else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        keysym = vk >= 'A' ? vk - 'A' + 'a' : vk;  // the unshifted letter
    if (!keysym)
        return false;
    return XInput("key " + std::to_string(keysym));
}

std::vector<DisplayWindow> DisplayStack()
{
    return ReadDisplayStack();
}

unsigned long long DisplayWindowOf(HWND window)
{
    // Wine's X11 driver keeps the X window id in this property of a top-level window. A window
    // without it, such as a child, gives 0.
    return reinterpret_cast<uintptr_t>(GetPropA(window, "__wine_x11_whole_window"));
}

DisplayWatch::~DisplayWatch()
{
    // Ends a helper that the test left running and removes its files; the recorded moments are
    // dropped.
    if (running_)
        Stop();
}

bool DisplayWatch::Start()
{
    out_ = DisplayScratch("sv_xwatch");
    stop_ = out_ + ".stop";
    const std::string unixOut = UnixPathOf(out_), unixStop = UnixPathOf(stop_);
    if (unixOut.empty() || unixStop.empty() || !StartDisplayHelper("x_stack_watch.py", unixOut + " " + unixStop))
        return false;
    // Set before the wait for readiness, so that even when Start returns false after a time-out,
    // Stop or the destructor still tells the helper to end.
    running_ = true;
    const std::string ready = out_ + ".ready";
    const bool listens = WaitForFile(ready, 20000);
    DeleteFileA(ready.c_str());
    return listens;
}

std::vector<DisplayMoment> DisplayWatch::Stop()
{
    std::vector<DisplayMoment> moments;
    if (!running_)
        return moments;
    // Cleared first, so a second Stop, or the destructor after it, returns at once with nothing.
    running_ = false;
    WriteFileBytes(stop_, "stop\n");
    WaitForFile(out_, 20000);
    const std::string text = ReadFileBytes(out_);
    DeleteFileA(out_.c_str());
    DeleteFileA(stop_.c_str());
    size_t at = text.find('\n');
    if (at == std::string::npos || text.compare(0, at, "display") != 0)
        return moments;
    ++at;
    unsigned long ms = 0;
    // Each moment is a line "at <ms>" followed by its window lines. ParseStack moves `at` past
    // those, so the next pass begins on the next header; a moment without windows gets an empty
    // stack.
    while (at < text.size() && sscanf(text.c_str() + at, "at %lu", &ms) == 1) {
        at = text.find('\n', at);
        if (at == std::string::npos)
            break;
        ++at;
        DisplayMoment m;
        m.at = DWORD(ms);
        m.stack = ParseStack(text, at);
        moments.push_back(std::move(m));
    }
    return moments;
}

// Finds the longest stretch in which the window was hidden or overlapped by one of the windows in
// `over`, counted from its first uncovered moment. Uncovered at 100, covered at 150, uncovered at
// 400, covered from 500 with `until` at 600: the stretches are 250 and 100, so longest is 250 and
// at is 150.
Covering LongestCovered(const std::vector<DisplayMoment>& moments, unsigned long long window,
                        const std::vector<unsigned long long>& over, DWORD until)
{
    Covering c;
    bool covered = false;
    DWORD began = 0;
    for (size_t i = 0; i < moments.size(); ++i) {
        const std::vector<DisplayWindow>& stack = moments[i].stack;
        auto self = std::find_if(stack.begin(), stack.end(), [window](const DisplayWindow& w) { return w.id == window; });
        if (self == stack.end()) {
            // Gone from the display: an earlier window of the same number (a program that ended
            // just before, whose numbers the display hands to the next) is no part of the watch.
            c = Covering{};
            covered = false;
            continue;
        }
        bool hidden = !self->viewable;
        if (!hidden) {
            RECT both{};
            // Only windows stacked before this one can cover it. Any overlap counts, however
            // small, but rectangles that merely share an edge do not intersect.
            for (auto w = stack.begin(); w != self && !hidden; ++w)
                hidden = w->viewable && std::find(over.begin(), over.end(), w->id) != over.end() &&
                         IntersectRect(&both, &w->rect, &self->rect);
        }
        const DWORD at = moments[i].at;
        // ~0u marks that the window has not yet been seen uncovered. Until then a cover is not
        // counted, as the window may still be on its way to the screen.
        if (c.since == ~0u) {
            if (!hidden)
                c.since = at;
            continue;
        }
        if (hidden && !covered) {
            covered = true;
            began = at;
        } else if (!hidden && covered) {
            covered = false;
            // The strict comparison keeps the earliest of several equally long stretches.
            if (at - began > c.longest) {
                c.longest = at - began;
                c.at = began;
            }
        }
    }
    // A cover that lasts past the final moment is closed at `until`. Testing until > began first
    // keeps the unsigned difference from wrapping to a huge value.
    if (covered && until > began && until - began > c.longest) {
        c.longest = until - began;
        c.at = began;
    }
    return c;
}

// Tells whether the user would see the window at the point, or at its centre when point is null.
// The reason for a false result goes to why, which may be null; on success why is left as it was.
bool InFrontOnDisplay(HWND window, std::string* why, const POINT* point)
{
    std::string scratch;
    std::string& said = why ? *why : scratch;
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        // A child has no window of its own on the display: it is drawn into its parent, in front
        // of the siblings that follow it in the z-order.
        RECT mine{};
        if (!IsWindowVisible(window) || !GetWindowRect(window, &mine)) {
            said = "it is not shown";
            return false;
        }
        const POINT p = point ? *point : POINT{(mine.left + mine.right) / 2, (mine.top + mine.bottom) / 2};
        // GW_HWNDPREV walks towards the front, so exactly the siblings above this one are visited.
        // They are compared by rectangle, not by the point.
        for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
            RECT other{}, both{};
            if (IsWindowVisible(w) && GetWindowRect(w, &other) && IntersectRect(&both, &mine, &other)) {
                char cls[64] = "";
                GetClassNameA(w, cls, sizeof cls);
                said = std::string("the window ") + cls + " '" + WindowText(w) + "' inside the same window covers it";
                return false;
            }
        }
        // The parent is judged at the child's point, not at its own centre, since another window
        // may cover the one and not the other.
        return InFrontOnDisplay(GetParent(window), why, &p);
    }
    const unsigned long long id = DisplayWindowOf(window);
    if (!id) {
        said = "the display has no window for it";
        return false;
    }
    const std::vector<DisplayWindow> stack = DisplayStack();
    if (stack.empty()) {
        said = "the display's stacking order could not be read";
        return false;
    }
    auto self = std::find_if(stack.begin(), stack.end(), [id](const DisplayWindow& w) { return w.id == id; });
    if (self == stack.end()) {
        said = "its window is not on the display";
        return false;
    }
    if (!self->viewable) {
        said = "the display does not show it (not mapped)";
        return false;
    }
    const RECT& r = self->rect;
    // The whole window must fit on the screen, not just the point. Right and bottom are exclusive,
    // so a right edge of 1024 on a screen 1024 wide still passes.
    if (r.left < 0 || r.top < 0 || r.right > GetSystemMetrics(SM_CXSCREEN) || r.bottom > GetSystemMetrics(SM_CYSCREEN)) {
        said = "it lies off the screen (" + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
        return false;
    }
    const POINT p = point ? *point : POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!PtInRect(&r, p)) {
        said = "the point lies outside it";
        return false;
    }
    for (auto w = stack.begin(); w != self; ++w)
        if (w->viewable && PtInRect(&w->rect, p)) {
            said = "the display shows " + DisplayName(w->id) + " in front of it";
            return false;
        }
    return true;
}

// Takes a window as drawn once its area on the screen shows at least `colours` different colours.
// A blank area of one colour yields 1 and fails for 2. Parts beyond the screen's edges are left
// out, and counting stops as soon as enough are seen.
bool DrawnOnScreen(HWND window, int colours)
{
    RECT r{};
    if (!GetWindowRect(window, &r))
        return false;
    const Bitmap screen = CaptureScreen();
    std::set<uint32_t> seen;
    for (int y = std::max(0L, r.top); y < std::min(LONG(screen.height), r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min(LONG(screen.width), r.right); ++x) {
            // The top byte of a 32-bit GDI pixel carries no colour and is masked, so it cannot
            // make equal colours differ.
            seen.insert(screen.At(x, y) & 0xFFFFFF);
            if (int(seen.size()) >= colours)
                return true;
        }
    return false;
}

// Handles what is queued and keeps doing so until ms have passed; with 0 it empties the queue once
// and returns. Timers fire in here too, so a DialogAnswerer can act during any pump.
void PumpMessages(DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ms == 0 || LONG(GetTickCount() - end) >= 0)
            break;
        // Sleeps until input arrives, but at most 10 ms, so the end time is still noticed when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// The window draws itself into a bitmap, so windows in front of it do not appear in the picture,
// unlike with CaptureScreen.
Bitmap CaptureWindow(HWND hwnd, bool clientOnly)
{
    RECT r;
    if (clientOnly)
        GetClientRect(hwnd, &r);
    else {
        GetWindowRect(hwnd, &r);
        // Moved to the origin, so right and bottom become the width and height, as they already
        // are in a client rectangle.
        OffsetRect(&r, -r.left, -r.top);
    }
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with mem: a new memory context holds a monochrome
    // bitmap, and one made to match it would lose the colours.
    HBITMAP bm = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bm);
    RECT fill = {0, 0, r.right, r.bottom};
    // Gives the areas the window leaves unpainted a fixed white instead of undefined content.
    FillRect(mem, &fill, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (clientOnly)
        SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
    else
        PrintWindow(hwnd, mem, 0);
    Bitmap out = FromDC(mem, 0, 0, r.right, r.bottom);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return out;
}

Bitmap CaptureScreen()
{
    HDC screen = GetDC(nullptr);
    Bitmap out = FromDC(screen, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    ReleaseDC(nullptr, screen);
    return out;
}

bool SaveScreenshotTo(const std::string& folder, const std::string& name)
{
    // The result is ignored because the folder may exist already. Only the last level is created;
    // its parent has to be there.
    CreateDirectoryA(folder.c_str(), nullptr);
    return SavePng(CaptureScreen(), folder + "\\" + name + ".png");
}

// Walks the export table of a module loaded as an image, where the handle is the base address that
// the table's relative addresses are added to. Functions exported by ordinal alone have no name
// and do not appear. A null module or one without exports gives an empty list.
std::vector<std::string> ListExports(HMODULE module)
{
    std::vector<std::string> names;
    auto* base = reinterpret_cast<const uint8_t*>(module);
    if (!base)
        return names;
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0 || dir.Size == 0)
        return names;
    auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* nameRvas = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
    for (DWORD i = 0; i < exp->NumberOfNames; ++i)
        names.emplace_back(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
}

DWORD RunWithInput(const std::string& command, const std::string& input)
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0))
        return DWORD(-1);
    // The child must not inherit the write end: holding a writer itself, it would never see the
    // end of its input.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = readEnd;
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string line = command;
    const BOOL ok = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child has its own copy by now. With this one closed, a write fails once the child is
    // gone instead of waiting for a reader.
    CloseHandle(readEnd);
    if (!ok) {
        CloseHandle(writeEnd);
        return DWORD(-1);
    }
    DWORD written = 0;
    const std::string text = input + "\n";
    WriteFile(writeEnd, text.data(), DWORD(text.size()), &written, nullptr);
    // Closing the only write end is what gives the child its end of input, so it has to come
    // before the wait.
    CloseHandle(writeEnd);
    WaitForSingleObject(pi.hProcess, 120000);
    // Stays at -1 if the code cannot be read, the same value as for a pipe or process that could
    // not be made. A child still running after the 120 seconds gives STILL_ACTIVE (259).
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// A missing file and an empty one both give an empty string. Write sharing allows reading while
// another program still has the file open for writing.
std::string ReadFileBytes(const std::string& path)
{
    std::string out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
        out.append(buf, got);
    CloseHandle(h);
    return out;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr);
    // CloseHandle stands first so that the handle is closed whatever the write gave; a short write
    // counts as failure.
    return CloseHandle(h) && ok && put == bytes.size();
}

std::string TempDir()
{
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    char name[MAX_PATH];
    // A name that is a short name already ("S" and seven hex digits): Wine makes up the short
    // name of a longer one from a hash of it, and among many folders of like names two get the
    // same one, so that a path through the short name can lead into the other folder.
    const unsigned start = (GetCurrentProcessId() & 0xFFFu) << 16;
    for (unsigned i = 0;; ++i) {
        // The process id's low 12 bits lead the number, so programs start 65536 names apart: id
        // 0x1234 begins at "S2340000". The mask keeps it at seven digits when the count runs over.
        wsprintfA(name, "%sS%07X", base, (start + i) & 0xFFFFFFFu);
        if (CreateDirectoryA(name, nullptr))
            return name;
        // Only a name already taken leads to the next number. Any other error would repeat for
        // every name, so the loop ends with the temporary folder itself.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return base;
    }
}

}  // namespace svtest
