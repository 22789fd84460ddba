// The save dialogs of the window's file commands: the common save dialog with the module's
// favourite folders and, for cut files, a preview of the selected file.
#pragma once
#include "tablet/DigitiseRes.h"
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>
#include <string>

class OPT_RegListString;


struct SaveChoice
{
    std::string path;     // as the dialog gave it
    DWORD filterIndex;    // 1 for the first filter
};

// Runs the save dialog owned by owner with the filter string filterId (its last character
// separates the parts). appending: the file must exist, no overwrite question, the current
// folder is kept. False when cancelled.
DIGITISE_API bool AskSavePath(HWND owner, uint16_t filterId, bool appending, SaveChoice* choice);

// path with its extension replaced by ext (".CUT").
DIGITISE_API std::string ReplaceExtension(const std::string& path, const char* ext);

// The preview text of a cut file: its path, style name, style file name and piece count, cut
// to 259 characters.
DIGITISE_API std::string CutFilePreviewText(const char* path, const char* styleName,
                                            const char* styleFileName, int pieces);

// What the preview box shows for a selected file: its path, and for a file of the cut-file family
// the preview text. False when the file cannot be opened for reading.
DIGITISE_API bool ReadFilePreview(const char* path, std::string* text);

// The hook procedure of the dialogs (the favourites list, "Add" and the preview).
DIGITISE_API INT_PTR CALLBACK SaveDialogHook(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam);
