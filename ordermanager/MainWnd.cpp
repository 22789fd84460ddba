// The main window "OrderManager": its class and the hand-over of file names.
#include "OM_App.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include <cstring>
#include <string>

const char kMainClassName[] = "OrderManager";

OM_App& App()
{
    static OM_App app;
    return app;
}

std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path, n < sizeof path ? n : 0);
    const size_t cut = s.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

namespace {

std::string ProcessImage(DWORD pid)
{
    sv::ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return std::string();
    char image[MAX_PATH * 2] = "";
    DWORD size = sizeof image;
    if (!QueryFullProcessImageNameA(process.Get(), 0, image, &size))
        return std::string();
    return std::string(image, size);
}

LRESULT CALLBACK MainWindowProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        App().fileToOpen[0] = '\0';
        return 0;
    case WM_COPYDATA:
        return MainWnd_OnCopyData(window, reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::GuardedWndProc<MainWindowProcedure>(window, msg, wParam, lParam);
}

ATOM RegisterMainWindowClass(HINSTANCE instance)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_SAVEBITS | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(101));
    wc.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(9334));
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kMainClassName;
    return RegisterClassExA(&wc);
}

bool SameProgram(HWND sender)
{
    if (!sender || !IsWindow(sender))
        return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(sender, &pid);
    if (!pid)
        return false;
    const std::string theirs = ProcessImage(pid);
    const std::string ours = ProcessImage(GetCurrentProcessId());
    return !theirs.empty() && !ours.empty() && _stricmp(theirs.c_str(), ours.c_str()) == 0;
}

bool IsPlainExistingFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    sv::ScopedHandle file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && GetFileType(file.Get()) == FILE_TYPE_DISK;
}

LRESULT MainWnd_OnCopyData(HWND window, HWND sender, const COPYDATASTRUCT* data)
{
    // Any process on the desktop can send this message: only a file name from another start
    // of this same program is taken, and only while no dialog or module holds the window.
    const char* reason = nullptr;
    std::string path;
    if (!data || data->dwData != 0)
        reason = "data type";
    else if (!data->lpData || data->cbData < 2 || data->cbData > kFileToOpenSize)
        reason = "size";
    else {
        const char* bytes = static_cast<const char*>(data->lpData);
        const void* firstNul = memchr(bytes, 0, data->cbData);
        if (firstNul != bytes + data->cbData - 1)
            reason = "not one terminated text";
        else
            path.assign(bytes);
    }
    if (!reason && !IsWindowEnabled(window))
        reason = "window busy";
    if (!reason && !SameProgram(sender))
        reason = "sender";
    if (!reason && !IsPlainExistingFile(path.c_str()))
        reason = "no such file";
    if (reason) {
        log_debug("Sarvel->copy data refused (%s)", reason);
        return 0;
    }
    memcpy(App().fileToOpen, path.c_str(), path.size() + 1);
    log_debug("Sarvel->copy data accepted: %s", path.c_str());
    PostMessageA(window, WM_COMMAND, kCmdOpenOrder, 0);
    return 1;
}

void RegisterPaneClasses(HINSTANCE) {}

void SetMainTitle(const char* fileName)
{
    OM_App& app = App();
    if (!app.mainWindow)
        return;
    std::string title = "Sarvel Manager - ";
    title += fileName && *fileName ? fileName : "untitled";
    title += sizeof(void*) == 8 ? " (64-bit) " : " (32-bit) ";
    SetWindowTextA(app.mainWindow, title.c_str());
}
