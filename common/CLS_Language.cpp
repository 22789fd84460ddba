#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/ScopedWin.h"
#include "common/ModulePath.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Module-wide state: each module carries its own copy of this library, so each has its own.
HINSTANCE g_resourceModule = nullptr;  // null: the module itself
char g_helpFile[MAX_PATH] = "";
// The string buffers grow to the longest string they have held. Plain data that needs no
// constructor: a module's strings can be asked for before its static objects are made.
// The buffers LangLoadString hands out in turn. A buffer only grows, into new storage: the old
// storage stays (with the text it held) while the library is loaded, so a pointer held past its
// turn never points at freed memory.
struct StringBuffer {
    char* text;
    size_t capacity;
    std::vector<std::unique_ptr<char[]>> storage;  // every storage it had, the last in use
};
StringBuffer g_stringBuffers[3];
int g_lastBuffer = 0;

HINSTANCE ResourceModule()
{
    return g_resourceModule ? g_resourceModule : GetOwnModule();
}

bool IsLanguageLibrary(HINSTANCE module)
{
    return module != nullptr && module != GetOwnModule();
}

// At process exit the loader lock is held and other modules may already be gone: leave the
// mapped language library to the system then.
bool ProcessExiting()
{
    using Fn = BOOLEAN(WINAPI*)();
    static Fn fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
    return fn != nullptr && fn() != 0;
}

// Runs call with the resource module and, when that gives failed, once more with the module's
// own resources.
template <typename Call, typename Result>
Result FromResourcesOrOwn(Call call, Result failed)
{
    HINSTANCE resources = ResourceModule();
    Result result = call(resources);
    if (result == failed && resources != GetOwnModule())
        result = call(GetOwnModule());
    return result;
}

void FreeLanguageLibrary(HINSTANCE module)
{
    if (IsLanguageLibrary(module) && !ProcessExiting())
        FreeLibrary(module);
}

// Language libraries hold only resources: they are mapped as data from the program's folder,
// so no code of theirs runs and no search path is consulted.
HINSTANCE LoadLanguageLibrary(const char* fileName)
{
    return LoadModuleFromProgramFolder(fileName, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

bool LanguageName(uint16_t language, char* out, int size)
{
    return GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_SLANGUAGE | LOCALE_NOUSEROVERRIDE, out, size) > 0;
}

void AddLanguage(HWND list, uint16_t language, uint16_t current)
{
    char name[31];
    if (!LanguageName(language, name, sizeof name))
        return;
    LRESULT item = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (item < 0)
        return;
    if (language == current)
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(item), language);
}

// "LangSelBox" over the language object that loads the chosen language.
class LangSelBoxDialog : public sv::DialogObject {
public:
    explicit LangSelBoxDialog(CLS_Language* language) : m_language(language) {}

protected:
    BOOL OnInit() override
    {
        if (m_language)
            m_language->FillLanguageList(GetDlgItem(m_hDlg, IDC_LANGSEL_LIST));
        return TRUE;
    }

    INT_PTR OnCommand(int id, int code, HWND control) override
    {
        const bool choose = id == IDOK || (id == IDC_LANGSEL_LIST && code == LBN_DBLCLK);
        if (choose) {
            HWND list = GetDlgItem(m_hDlg, IDC_LANGSEL_LIST);
            LRESULT item = SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (item == LB_ERR)
                return TRUE;
            LRESULT id16 = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
            int loaded = m_language ? m_language->Load(static_cast<uint16_t>(id16), 0) : 0;
            EndDialog(m_hDlg, loaded == 1 ? 1 : 0);
            return TRUE;
        }
        return DialogObject::OnCommand(id, code, control);
    }

private:
    CLS_Language* m_language;
};

}  // namespace

CLS_Language g_Language;

CLS_Language::CLS_Language() : prefix_(nullptr), default_(0), current_(0), loaded_(0) {}

CLS_Language::~CLS_Language()
{
    Load(default_, 0);
    delete[] prefix_;
}

int CLS_Language::Init(const char* prefix, uint16_t language, uint16_t defaultLanguage)
{
    char* copy = nullptr;
    if (prefix) {
        size_t n = std::strlen(prefix) + 1;
        copy = new char[n];
        std::memcpy(copy, prefix, n);
    }
    delete[] prefix_;
    prefix_ = copy;
    default_ = defaultLanguage;
    current_ = 0;
    loaded_ = Load(language, 1) == 1 ? 1 : 0;
    return static_cast<int>(loaded_);
}

int CLS_Language::Load(uint16_t language, uint32_t keep)
{
    if (language == current_)
        return -1;
    char helpFile[MAX_PATH];
    if (!MakeFileName(helpFile, language, "HLP", sizeof helpFile))
        helpFile[0] = 0;
    if (language == default_) {
        FreeLanguageLibrary(g_resourceModule);
        g_resourceModule = GetOwnModule();
    } else {
        char libraryName[MAX_PATH];
        if (!MakeFileName(libraryName, language, "DLL", sizeof libraryName))
            return -3;
        HINSTANCE library = LoadLanguageLibrary(libraryName);
        if (library == nullptr)
            return -3;
        if (!keep)
            FreeLanguageLibrary(g_resourceModule);
        g_resourceModule = library;
    }
    current_ = language;
    lstrcpynA(g_helpFile, helpFile, sizeof g_helpFile);
    return 1;
}

int CLS_Language::MakeFileName(char* out, uint16_t language, const char* extension, size_t outSize) const
{
    if (out == nullptr || outSize == 0)
        return 0;
    out[0] = 0;
    char abbreviation[16];
    if (GetLocaleInfoA(MAKELCID(language, SORT_DEFAULT), LOCALE_SABBREVLANGNAME | LOCALE_NOUSEROVERRIDE,
                       abbreviation, sizeof abbreviation) <= 0)
        return 0;
    int n = extension ? std::snprintf(out, outSize, "%s%s%04x.%s", prefix_ ? prefix_ : "", abbreviation,
                                      static_cast<unsigned>(language), extension)
                      : std::snprintf(out, outSize, "%s%s%04x", prefix_ ? prefix_ : "", abbreviation,
                                      static_cast<unsigned>(language));
    if (n < 0 || static_cast<size_t>(n) >= outSize) {
        out[0] = 0;
        return 0;
    }
    return 1;
}

void CLS_Language::FillLanguageList(HWND list) const
{
    AddLanguage(list, default_, current_);
    std::string folder = GetProgramFolder();
    if (folder.empty())
        return;
    std::string pattern = folder + (prefix_ ? prefix_ : "") + "???????.DLL";
    WIN32_FIND_DATAA found;
    sv::ScopedFind search(FindFirstFileA(pattern.c_str(), &found));
    if (!search)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const char* dot = std::strchr(found.cFileName, '.');
        if (dot == nullptr || dot - found.cFileName < 4)
            continue;
        char digits[5];
        std::memcpy(digits, dot - 4, 4);
        digits[4] = 0;
        unsigned id = 0;
        if (std::sscanf(digits, "%x", &id) == 1 && id <= 0xffff)
            AddLanguage(list, static_cast<uint16_t>(id), current_);
    } while (FindNextFileA(search.Get(), &found));
}

int CLS_Language::SelectLanguage(HWND owner)
{
    LangSelBoxDialog dialog(this);
    INT_PTR r = LangDialogBoxParam("LangSelBox", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
    return r == 0 ? 0 : 1;
}

HINSTANCE CLS_Language::GetResourceModule() const
{
    return ResourceModule();
}

const char* LangGetHelpFile()
{
    return g_helpFile;
}

bool LoadWholeString(HINSTANCE module, UINT id, std::string& out)
{
    // With no buffer LoadStringW hands out the resource's own text and its length, so the ANSI
    // copy below is given room for all of it (two bytes a character covers a double-byte code page).
    const wchar_t* resource = nullptr;
    const int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0)
        return false;
    std::string text(static_cast<size_t>(length) * 2 + 1, '\0');
    const int copied = LoadStringA(module, id, &text[0], static_cast<int>(text.size()));
    if (copied <= 0)
        return false;
    text.resize(static_cast<size_t>(copied));
    out.swap(text);
    return true;
}

char* LangLoadString(uint16_t id)
{
    std::string text;
    HINSTANCE resources = ResourceModule();
    if (!LoadWholeString(resources, id, text) &&
        !(resources != GetOwnModule() && LoadWholeString(GetOwnModule(), id, text)))
        return nullptr;
    g_lastBuffer = (g_lastBuffer + 1) % 3;
    StringBuffer& buffer = g_stringBuffers[g_lastBuffer];
    if (buffer.capacity < text.size() + 1) {
        size_t capacity = std::max<size_t>(256, buffer.capacity);
        while (capacity < text.size() + 1)
            capacity *= 2;
        buffer.storage.emplace_back(new char[capacity]);
        buffer.text = buffer.storage.back().get();
        buffer.capacity = capacity;
    }
    std::memcpy(buffer.text, text.c_str(), text.size() + 1);
    return buffer.text;
}

const char* LangKeptText(uint16_t id, const char* fallback)
{
    // A set's elements never move: each text stays where it was handed out. The cutting threads
    // ask too.
    static std::mutex guard;
    static std::set<std::string> kept;
    std::string text = LangText(id, fallback);
    const std::lock_guard<std::mutex> lock(guard);
    return kept.insert(std::move(text)).first->c_str();
}

std::string LangFormatV(uint16_t id, const char* fallback, va_list args)
{
    const std::string format = LangText(id, fallback);
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format.c_str(), measure);
    va_end(measure);
    if (n <= 0)
        return n == 0 ? std::string() : format;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format.c_str(), args);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string LangFormat(uint16_t id, const char* fallback, ...)
{
    va_list args;
    va_start(args, fallback);
    std::string text = LangFormatV(id, fallback, args);
    va_end(args);
    return text;
}

HMENU LangLoadMenu(LPCSTR name)
{
    return FromResourcesOrOwn([&](HINSTANCE m) { return LoadMenuA(m, name); }, HMENU(nullptr));
}

INT_PTR LangDialogBoxParam(LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    return FromResourcesOrOwn(
        [&](HINSTANCE m) { return DialogBoxParamA(m, templateName, owner, procedure, parameter); }, INT_PTR(-1));
}

INT_PTR LangDialogBoxIndirectParam(LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    return FromResourcesOrOwn(
        [&](HINSTANCE m) { return DialogBoxIndirectParamA(m, dialogTemplate, owner, procedure, parameter); },
        INT_PTR(-1));
}

HWND LangCreateDialogParam(LPCSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    return FromResourcesOrOwn(
        [&](HINSTANCE m) { return CreateDialogParamA(m, templateName, owner, procedure, parameter); }, HWND(nullptr));
}

HWND LangCreateDialogIndirectParam(LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    return FromResourcesOrOwn(
        [&](HINSTANCE m) { return CreateDialogIndirectParamA(m, dialogTemplate, owner, procedure, parameter); },
        HWND(nullptr));
}

int IsDblClick(HWND window, UINT message)
{
    return IsDblClickEx(window, message, nullptr);
}

int IsDblClickEx(HWND window, UINT message, HCURSOR cursor)
{
    const DWORD start = GetTickCount();
    const DWORD limit = GetDoubleClickTime();
    POINT origin = {};
    GetCursorPos(&origin);
    const LONG dx = GetSystemMetrics(SM_CXDOUBLECLK);
    const LONG dy = GetSystemMetrics(SM_CYDOUBLECLK);
    if (cursor)
        SetCursor(cursor);
    for (;;) {
        MSG msg;
        if (PeekMessageA(&msg, window, message, message, PM_REMOVE))
            return 1;
        POINT now = {};
        GetCursorPos(&now);
        if (now.x < origin.x - dx || now.x > origin.x + dx || now.y < origin.y - dy || now.y > origin.y + dy)
            return 0;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed > limit)
            return 0;
        // Sleep until input arrives, but wake often enough to see the cursor leave.
        DWORD wait = limit - elapsed + 1;
        if (wait > 10)
            wait = 10;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}
