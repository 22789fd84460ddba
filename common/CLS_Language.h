// Language resources: every module shows its texts, menus and dialogs from the language
// resource library of the chosen language ("<prefix><abbreviation><id as %04x>.DLL" beside the
// main program) and falls back to its own resources for anything that library lacks.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include "common/SvExport.h"

class CLS_API CLS_Language {
public:
    CLS_Language();
    // Returns to the module's own resources (frees a loaded library unless the process is
    // exiting) and frees the prefix.
    ~CLS_Language();
    CLS_Language(const CLS_Language&) = delete;
    CLS_Language& operator=(const CLS_Language&) = delete;

    // Stores prefix and default, then loads language (keeping nothing); 1 when that load worked.
    int Init(const char* prefix, uint16_t language, uint16_t defaultLanguage);
    // 1 on success, -1 when language is already current, -3 when its library cannot be
    // loaded (the current language stays). keep != 0 leaves the previous library mapped.
    int Load(uint16_t language, uint32_t keep);
    // "<prefix><abbreviation><id %04x>" and, when extension is given, "." extension. 0 with out
    // empty when the locale has no abbreviation or the name does not fit, else 1.
    int MakeFileName(char* out, uint16_t language, const char* extension = nullptr,
                     size_t outSize = MAX_PATH) const;
    uint16_t GetLanguage() const { return current_; }
    uint16_t GetDefault() const { return default_; }
    int IsLoaded() const { return loaded_ != 0; }
    // The default language first, then every installed library of this prefix; item data is
    // the language id, the current language is selected.
    void FillLanguageList(HWND list) const;
    // The dialog "LangSelBox"; 0 when it ended with 0, else 1.
    int SelectLanguage(HWND owner);
    // The module resources come from now: the loaded language library or the module itself.
    HINSTANCE GetResourceModule() const;

private:
    char* prefix_;
    uint16_t default_;
    uint16_t current_;
    uint32_t loaded_;
};

// The module's language object (one per module: the common library is compiled into each).
extern CLS_Language g_Language;

// Help file of the current language ("<prefix><abbreviation><id>.HLP"), empty before a load.
CLS_API const char* LangGetHelpFile();

// The string id from the language library, else from the module itself, whole whatever its
// length; null when neither has it. Three buffers are handed out in turn, so a result keeps its
// text for two more calls only (a buffer is never freed while the library is loaded). For the
// callers outside the system: its own code holds LangText or LangString.
CLS_API char* LangLoadString(uint16_t id);
// The string id of module, whole, into out; false (out as it was) when module lacks it.
CLS_API bool LoadWholeString(HINSTANCE module, UINT id, std::string& out);
// The string id as LangText finds it, formatted like printf with the further arguments, whole.
CLS_API std::string LangFormat(uint16_t id, const char* fallback, ...);
CLS_API std::string LangFormatV(uint16_t id, const char* fallback, va_list args);
// The string id as LangLoadString finds it, else fallback; a copy of its own, so it outlives the
// next calls.
inline std::string LangText(uint16_t id, const char* fallback = "")
{
    const char* s = LangLoadString(id);
    return s ? s : (fallback ? fallback : "");
}
// The string id as LangLoadString finds it, or none, owned by its holder: it reads as the text
// (null when none) for as long as the holder keeps it. A temporary does not read as a pointer,
// which would outlive it.
class LangString {
public:
    LangString() = default;
    explicit LangString(uint16_t id)
    {
        if (const char* s = LangLoadString(id)) {
            m_text = s;
            m_found = true;
        }
    }
    operator const char*() const& { return m_found ? m_text.c_str() : nullptr; }
    operator const char*() const&& = delete;

private:
    std::string m_text;
    bool m_found = false;
};
// The string id as LangText finds it, else fallback, for an interface that hands out a pointer:
// one copy of each distinct text, kept while the library is loaded.
CLS_API const char* LangKeptText(uint16_t id, const char* fallback);
CLS_API HMENU LangLoadMenu(LPCSTR name);
CLS_API INT_PTR LangDialogBoxParam(LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter);
CLS_API INT_PTR LangDialogBoxIndirectParam(LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC procedure,
                                           LPARAM parameter);
CLS_API HWND LangCreateDialogParam(LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter);
CLS_API HWND LangCreateDialogIndirectParam(LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC procedure,
                                           LPARAM parameter);

// Waits up to the double-click time for message to reach window while the cursor stays
// within the double-click rectangle; the message is removed from the queue. 1 when it came.
CLS_API int IsDblClick(HWND window, UINT message);
CLS_API int IsDblClickEx(HWND window, UINT message, HCURSOR cursor);

// Control ids of the language selection dialog "LangSelBox".
#define IDC_LANGSEL_LIST 1120
