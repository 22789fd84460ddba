/*
 * Runs the shell's folder dialog and copies the chosen path back to the caller's buffer only on
 * success. The starting folder travels through lParam to the callback, which selects it once the
 * dialog exists.
 */
#include "common/BrowseFolder.h"

#include <shlobj.h>

namespace {

int CALLBACK StartAt(HWND browser, UINT msg, LPARAM, LPARAM start)
{
    if (msg == BFFM_INITIALIZED && start && *reinterpret_cast<const char*>(start))
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

}  // namespace

int BrowseFolder(HWND owner, const char* title, char* buffer)
{
    if (!buffer)
        return 0;
    // A private copy of the start path, alive for the whole modal call.
    char start[MAX_PATH] = {};
    lstrcpynA(start, buffer, MAX_PATH);
    char display[MAX_PATH] = {};
    BROWSEINFOA info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = display;
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = StartAt;
    info.lParam = reinterpret_cast<LPARAM>(start);
    // Only a successful call is balanced by CoUninitialize; that includes S_FALSE, when COM was
    // already initialized on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int chosen = 0;
    if (LPITEMIDLIST item = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(item, path) && path[0]) {
            lstrcpynA(buffer, path, MAX_PATH);
            chosen = 1;
        }
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return chosen;
}
