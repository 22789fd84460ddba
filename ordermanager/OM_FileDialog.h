// The one file dialog of the order manager (orders, imports, exports, nest files), its panel
// with the favourite folders and the preview of the selected file, and the two favourites
// dialogs.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <string>

// Flags of OrderFileDialog; 0x02 and 0x04 are passed by some callers and change nothing.
enum : uint32_t {
    kFdImport = 0x01,  // DXF: the Lectra filter when the DXF import mode is 2
    kFdOpen = 0x08,    // else a save dialog
    kFdPltCut = 0x10,
    kFdOrder = 0x20,
    kFdDxf = 0x40,
    kFdHpgl = 0x80,
};
constexpr size_t kFileDialogBufferSize = 800;
constexpr int kFileDialogTemplate = 9055;
constexpr int kFavouritesBox = 1145;
constexpr int kFavouritesAdd = 1146;
constexpr int kPreviewText = 1088;
constexpr int kPreviewLabel = 1077;

// The chosen file (for imports the import cut file it was converted into) in one buffer of
// the program, valid until the next dialog; null when cancelled or the conversion failed.
char* OrderFileDialog(HWND owner, const char* initialName, uint32_t flags);

// Appends to fileName (room for size characters) the extension of the index-th pattern of the
// filter (its parts separated by NULs, filterLength characters): "*.hpg;*.hpgl" gives ".hpg".
void AppendFilterExtension(char* fileName, size_t size, int filterIndex, const char* filter, size_t filterLength);

// The hook of the explorer-style dialog with the child template 9055.
UINT_PTR CALLBACK OpenDialogHookProc(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam);

// Makes the file dialog change to the folder (the typed name stays).
void NavigateFileDialog(HWND fileDialog, const char* folder);

// The preview of a file: its path and what the PLT/CUT or DXF reader finds in it; empty when
// the file cannot be opened. Never shows a message box.
std::string BuildPreviewText(const char* path);

// "IDD_FavDirs": 1 after OK (the list stored), 0 after Cancel.
INT_PTR ShowFavouriteFolders(HWND owner);
// "IDD_FavDirsNew": buffer holds at least 260 characters; 1 after OK with the folder in it.
INT_PTR ShowNewFavouriteFolder(HWND owner, char* buffer);
