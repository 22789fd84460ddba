#include "common/LangMessageBox.h"
#include "common/ScopedWin.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

typedef int(__cdecl* MessageBoxFn)(HWND, const char*, const char*, UINT, HINSTANCE, const void*, UINT);

// The common library is compiled into modules that do not link the runtime library, so its
// message box is found at run time: the loaded copy first, else the one beside the program.
int CallRuntimeBox(HWND owner, const char* text, const char* caption, UINT style)
{
    sv::ScopedModule loaded;
    HMODULE runtime = GetModuleHandleA("YRDLL.dll");
    if (runtime == nullptr) {
        loaded.Reset(LoadModuleFromProgramFolder("YRDLL.dll"));
        runtime = loaded.Get();
    }
    if (runtime == nullptr)
        return -1;
    int result = -1;
    MessageBoxFn box = reinterpret_cast<MessageBoxFn>(reinterpret_cast<void*>(GetProcAddress(runtime, "YrnMessageBox")));
    if (box != nullptr) {
        // Centred on the owner (flags 3); a box without an owner goes to the desktop's centre.
        if (owner != nullptr)
            result = box(owner, text, caption, style, GetOwnModule(), owner, 3);
        else
            result = box(nullptr, text, caption, style, GetOwnModule(), nullptr, 0x10);
    }
    return result;
}

}  // namespace

int LangMessageBox(HWND owner, uint16_t textId, uint16_t captionId, UINT style, ...)
{
    try {
        std::string text;
        if (LangText(textId).empty()) {
            // A missing text still tells which one it was.
            text = "message " + std::to_string(static_cast<unsigned>(textId));
        } else {
            va_list args;
            va_start(args, style);
            text = LangFormatV(textId, "", args);  // whole, whatever its length
            va_end(args);
        }
        const LangString captionText(captionId);
        std::string caption = captionText != nullptr ? captionText : "";
        return CallRuntimeBox(owner, text.c_str(), caption.c_str(), style);
    } catch (...) {
        return -1;
    }
}
