/*
 * Checks a cutter loader library before any of its code runs, then drives the cutting machine
 * through the entries it exports. The folder is judged by its text and by where it really lies,
 * then the file's final path and image header are read, and after that the module is loaded.
 * Probe, hand-over and stop each load it anew and hold it in a scoped guard until they return, so
 * entry pointers must not outlive the call. The text of a refusal is kept per thread for the
 * caller to fetch after an error code.
 */
#include "cutting/output/DRV_O_Loader.h"

#include "cutting/output/DRV_O_Destination.h"

#include "common/ModulePath.h"
#include "common/ScopedWin.h"
#include "runtime/Log.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {
// Null means the system's Sleep. All threads share it without a lock, so it is to be set while no
// loader call runs.
DRV_O_LoaderSleepFn g_sleep = nullptr;

void Wait(DWORD ms)
{
    if (g_sleep)
        g_sleep(ms);
    else
        Sleep(ms);
}

// No calling convention is named: on 64-bit Windows cdecl and stdcall are the same, and
// IsImageOfThisMachine turns 32-bit images away.
typedef int (*LoaderFn)(int);
typedef int (*LoadProgramFn)(int, const char*);

std::string Lower(std::string s)
{
    // The cast matters: tolower is undefined for negative values, which a plain char above 127
    // would give.
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// A folder name compared by its letters, separators as backslashes, with a trailing one.
std::string FolderKey(const std::string& folder)
{
    std::string k = Lower(folder);
    for (char& c : k)
        if (c == '/')
            c = '\\';
    // The closing separator makes a prefix test stop at the folder's end: "c:\app\" does not begin
    // "c:\app2\", while "c:\app" would. An empty name becomes a lone backslash.
    if (k.empty() || k.back() != '\\')
        k += '\\';
    return k;
}

bool IsInside(const std::string& folder, const std::string& base)
{
    // A text comparison that also counts a folder as inside itself. It follows no links and
    // expands no short names, so callers must bring both sides to the same form first.
    const std::string f = FolderKey(folder), b = FolderKey(base);
    return f.compare(0, b.size(), b) == 0;
}

// The install folder in its long form.
std::string InstallFolder()
{
    std::string folder = GetProgramFolder();
    char full[MAX_PATH * 4];
    // The call gives 0 on failure and the needed size when the buffer is too small; in both cases
    // the folder keeps the form it had.
    const DWORD n = GetLongPathNameA(folder.c_str(), full, sizeof(full));
    if (n > 0 && n < sizeof(full))
        folder = full;
    return folder;
}

thread_local std::string g_refusal;

// A refusal goes to the log and is kept for the caller to show.
void Refuse(const std::string& why)
{
    // Replaces the previous text, so a pointer from DRV_O_LoaderRefusal holds until this thread's
    // next refusal.
    g_refusal = why;
    log_error("%s", why.c_str());
}

// The path the system reached when it opened `path` (links and junctions followed), or empty;
// missing: it is not there.
std::string FinalPath(const char* path, bool directory, bool* missing = nullptr)
{
    // Access 0 asks for the name alone, and full sharing lets the open succeed while others use
    // the file. A folder can be opened this way only with FILE_FLAG_BACKUP_SEMANTICS.
    sv::ScopedHandle h(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, directory ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
    if (!h) {
        const DWORD error = GetLastError();
        // Written only when the open fails, so the caller must set it to false beforehand.
        if (missing)
            *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return std::string();
    }
    char out[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleA(h.Get(), out, sizeof(out), VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof(out))
        return std::string();
    std::string p(out, n);
    // "\\?\C:\App" becomes "C:\App", the form in which the paths are compared and shown to the
    // operator.
    if (p.compare(0, 4, "\\\\?\\") == 0)
        p.erase(0, 4);
    return p;
}

// The library file itself, as the system finds it, must lie in the install folder too: a link
// or junction below it may lead out.
bool LibraryStaysInside(const std::string& path)
{
    bool missing = false;
    const std::string real = FinalPath(path.c_str(), false, &missing);
    if (missing) {
        Refuse("Cutting library " + path + " not loaded: it is not there");
        return false;
    }
    // The install folder is resolved the same way as the file; if it is itself reached through a
    // link, an unresolved base would match nothing.
    const std::string base = FinalPath(GetProgramFolder().c_str(), true);
    if (real.empty() || base.empty()) {
        Refuse("Cutting library " + path + " not loaded: where it lies cannot be told");
        return false;
    }
    // The folder part is compared: "C:\App\drv\x.dll" is cut to "C:\App\drv\" and tested against
    // "C:\App".
    if (!IsInside(real.substr(0, real.find_last_of("\\/") + 1), base)) {
        Refuse("Cutting library " + path + " not loaded: it leads to " + real + ", outside the install folder " + base);
        return false;
    }
    return true;
}

// A 64-bit image of this machine: a 32-bit loader cannot be loaded into this process.
bool IsImageOfThisMachine(const std::string& path)
{
    sv::ScopedHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) {
        const DWORD error = GetLastError();
        Refuse("Cutting library " + path + " cannot be read (error " + std::to_string(error) + ")");
        return false;
    }
    IMAGE_DOS_HEADER dos;
    DWORD n = 0;
    // A header offset below the size of the DOS header, negative ones included, is refused before
    // it is used to seek.
    if (!ReadFile(f.Get(), &dos, sizeof(dos), &n, nullptr) || n != sizeof(dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
        dos.e_lfanew < static_cast<LONG>(sizeof(dos))) {
        Refuse("Cutting library " + path + " is not a program image");
        return false;
    }
    // Laid out as in the file: the 4-byte signature directly followed by the 20-byte file header,
    // so one read fills both.
    struct
    {
        DWORD signature;
        IMAGE_FILE_HEADER file;
    } nt;
    // Seeking past the end of the file succeeds; it is the short read after it that catches an
    // offset pointing there.
    if (SetFilePointer(f.Get(), dos.e_lfanew, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !ReadFile(f.Get(), &nt, sizeof(nt), &n, nullptr) || n != sizeof(nt) || nt.signature != IMAGE_NT_SIGNATURE) {
        Refuse("Cutting library " + path + " is not a program image");
        return false;
    }
    if (nt.file.Machine != IMAGE_FILE_MACHINE_AMD64) {
        char machine[16];
        snprintf(machine, sizeof machine, "0x%04x", unsigned(nt.file.Machine));
        Refuse("Cutting library " + path + " is built for machine " + machine + ", not for this 64-bit program");
        return false;
    }
    return true;
}

// The library loaded by its full path, or an empty guard.
sv::ScopedModule LoadLoader(const std::string& path)
{
    if (path.empty()) {
        Refuse("No cutting library is named");
        return sv::ScopedModule();
    }
    // A path without a separator gives an empty folder here (npos + 1 is 0) and is refused as
    // such.
    if (const char* why = DRV_O_LoaderFolderRefused(path.substr(0, path.find_last_of("\\/") + 1).c_str())) {
        Refuse("Cutting library " + path + " refused: " + why);
        return sv::ScopedModule();
    }
    // Both tests must come before the load, because loading already runs the library's start-up
    // code.
    if (!LibraryStaysInside(path) || !IsImageOfThisMachine(path))
        return sv::ScopedModule();
    // With this flag the libraries it depends on are looked for in its own folder instead of the
    // program's. It needs an absolute path, which the folder test has ensured.
    sv::ScopedModule m(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!m) {
        const DWORD error = GetLastError();
        Refuse("Cutting library " + path + " not loaded (error " + std::to_string(error) + ")");
    }
    return m;
}

// The entries of one loaded library. The pointers hold only while its module guard lives, and
// those not named to Bind stay null, so a caller must list each entry it is going to call.
struct Entries
{
    LoaderFn StartProgram = nullptr, OpenDll = nullptr, CloseDll = nullptr, CurrentProgram = nullptr,
             ClearProgram = nullptr, Status = nullptr, LanguageDll = nullptr, StopProgram = nullptr,
             ClearFault = nullptr;
    LoadProgramFn LoadProgram = nullptr;

    // Looks the named entries up; false when one is missing.
    bool Bind(HMODULE m, std::initializer_list<const char*> names)
    {
        // Ties each name to its field. LoadProgram has another signature and is handled apart in
        // the loop. A name found in neither place is passed over without counting as missing, so a
        // new entry needs a row here.
        static const struct
        {
            const char* name;
            LoaderFn Entries::*field;
        } table[] = {{"StartProgram", &Entries::StartProgram}, {"OpenDll", &Entries::OpenDll},
                     {"CloseDll", &Entries::CloseDll},         {"CurrentProgram", &Entries::CurrentProgram},
                     {"ClearProgram", &Entries::ClearProgram}, {"Status", &Entries::Status},
                     {"LanguageDll", &Entries::LanguageDll},   {"StopProgram", &Entries::StopProgram},
                     {"ClearFault", &Entries::ClearFault}};
        // Joined with &=, which does not cut short: the remaining names are still looked up after
        // a miss.
        bool all = true;
        for (const char* name : names) {
            if (strcmp(name, "LoadProgram") == 0) {
                all &= ::BindEntry(m, name, LoadProgram);
                continue;
            }
            for (const auto& t : table)
                if (strcmp(t.name, name) == 0)
                    all &= ::BindEntry(m, name, this->*t.field);
        }
        return all;
    }
};
}  // namespace

const char* DRV_O_LoaderRefusal()
{
    return g_refusal.c_str();
}

void DRV_O_ForgetLoaderRefusal()
{
    g_refusal.clear();
}

void DRV_O_SetLoaderSleep(DRV_O_LoaderSleepFn fn)
{
    g_sleep = fn;
}

const char* DRV_O_LoaderFolderRefused(const char* directory)
{
    const std::string dir = directory ? directory : "";
    if (dir.empty())
        return "no folder is given";
    // Catches "\\server\share" and "\\?\C:\x", and also "\temp", which depends on the current
    // drive.
    if (dir.find_first_of("\\/") == 0)
        return "a network or device path is not a folder of this installation";
    // "C:\" is the shortest form accepted. "C:drv" is refused because it is relative to that
    // drive's current folder.
    if (!(dir.size() >= 3 && isalpha(static_cast<unsigned char>(dir[0])) && dir[1] == ':' && (dir[2] == '\\' || dir[2] == '/')))
        return "the folder is not an absolute path";
    // Compares whole parts between separators, so "C:\App\..\x" is refused while a folder called
    // "a..b" passes.
    for (size_t at = 0; at <= dir.size();) {
        size_t end = dir.find_first_of("\\/", at);
        if (end == std::string::npos)
            end = dir.size();
        if (dir.compare(at, end - at, "..") == 0)
            return "a folder with \"..\" in it is refused";
        at = end + 1;
    }
    // The search for a colon starts at index 2, behind the one of the drive letter.
    if (dir.find_first_of("*?\"<>|") != std::string::npos || dir.find(':', 2) != std::string::npos)
        return "the folder name holds a character no folder has";
    char full[MAX_PATH * 4];
    // Brings separators and odd spellings to the system's own form before the comparison; a return
    // of at least the buffer's size means the result did not fit.
    DWORD n = GetFullPathNameA(dir.c_str(), sizeof(full), full, nullptr);
    if (n == 0 || n >= sizeof(full))
        return "the folder name cannot be resolved";
    std::string canonical = full;
    // Short names are expanded on both sides, or "PROGRA~1" would not match its long form. This
    // fails for a folder that does not exist, which then keeps its full name.
    n = GetLongPathNameA(canonical.c_str(), full, sizeof(full));
    if (n > 0 && n < sizeof(full))
        canonical = full;
    if (!IsInside(canonical, InstallFolder()))
        return "the folder lies outside the install folder";
    // A link or junction below the install folder may lead out of it: where the folder really
    // is counts (a folder that is not there yet is judged by its name alone).
    if (GetFileAttributesA(canonical.c_str()) != INVALID_FILE_ATTRIBUTES) {
        const std::string real = FinalPath(canonical.c_str(), true);
        const std::string base = FinalPath(GetProgramFolder().c_str(), true);
        if (real.empty() || base.empty() || !IsInside(real, base))
            return "the folder leads out of the install folder";
    }
    return nullptr;
}

const char* DRV_O_LoaderImportCheck(const std::string& key, const std::string& name, DWORD type,
                                    const std::string& data)
{
    (void)key;
    // Registry value names ignore letter case, so the comparison does too.
    if (Lower(name) != "pathextendcutterdriver")
        return nullptr;
    if (type != REG_SZ)
        return "\"pathExtendCutterDriver\" must be a text";
    const std::string folder(data.c_str());  // up to its terminating zero
    if (folder.empty())
        return nullptr;  // no external library
    if (const char* why = DRV_O_LoaderFolderRefused(folder.c_str())) {
        // Keeps the text alive after the return; it holds until this thread's next refused value.
        static thread_local std::string reason;
        reason = "\"pathExtendCutterDriver\" refused: " + std::string(why);
        return reason.c_str();
    }
    return nullptr;
}

int DRV_O_LoaderPath(const char* directory, const char* fileName, std::string& path)
{
    // Cleared first, so a refused call leaves an empty path, which LoadLoader refuses in turn.
    path.clear();
    const char* dir = directory ? directory : "";
    const char* name = fileName ? fileName : "";
    // The folder is judged first: it is the operator's setting, and a folder outside the
    // installation is refused whatever the file's name.
    if (const char* why = DRV_O_LoaderFolderRefused(dir)) {
        Refuse("Cutting library \"" + std::string(name) + "\" in \"" + dir + "\" refused: " + why);
        return DRV_O_OutputCodes::E_NOLIB;
    }
    // A separator or colon in the name could lead away from the folder just judged.
    if (!*name || strpbrk(name, "\\/:")) {
        Refuse("Cutting library \"" + std::string(name) + "\" in \"" + dir + "\" refused: a plain file name is needed");
        return DRV_O_OutputCodes::E_NOLIB;
    }
    path = dir;
    // back() needs a non-empty string; the folder test above has already refused an empty one.
    if (path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += name;
    return 1;
}

int DRV_O_LoaderProbe(const std::string& path, int port)
{
    sv::ScopedModule lib = LoadLoader(path);
    if (!lib)
        return DRV_O_OutputCodes::E_NOLIB;
    Entries e;
    const HMODULE m = lib.Get();
    if (!e.Bind(m, {"StartProgram", "OpenDll", "CloseDll", "CurrentProgram", "LoadProgram", "ClearProgram", "Status"}))
        return 1;  // no probe; the hand-over reports the missing entry
    int result = 1;
    // A refusal of OpenDll still gives 1 here; the hand-over turns the same refusal into
    // E_LIBINIT.
    if (e.OpenDll(port)) {
        int busy = e.Status(0);
        // waited runs from 0 to 20000 in steps of 2000: at most eleven waits, 22 seconds, before
        // E_TIMEOUT.
        for (int waited = 0; busy && waited <= 20000; waited += 2000) {
            Wait(2000);
            busy = e.Status(0);
        }
        if (busy)
            result = DRV_O_OutputCodes::E_TIMEOUT;
    }
    e.CloseDll(0);
    return result;
}

int DRV_O_LoaderHandOver(const std::string& path, int port, uint16_t language, const std::vector<std::string>& files)
{
    sv::ScopedModule lib = LoadLoader(path);
    if (!lib)
        return DRV_O_OutputCodes::E_NOLIB;
    Entries e;
    const HMODULE m = lib.Get();
    if (!e.Bind(m, {"StartProgram", "OpenDll", "CloseDll", "CurrentProgram", "LoadProgram", "ClearProgram", "Status",
                     "LanguageDll", "ClearFault"})) {
        log_error("Cutting library %s lacks an entry", path.c_str());
        return DRV_O_OutputCodes::E_NOENTRY;
    }
    if (!e.OpenDll(port)) {
        e.CloseDll(0);
        return DRV_O_OutputCodes::E_LIBINIT;
    }
    e.LanguageDll(language);
    // The buffers are meant to be loaded while the machine works: the operator may stop waiting.
    for (int counter = 0; e.Status(0);) {
        // Ten waits of a second, then the question, which blocks this thread until answered. Yes
        // begins ten more; No goes on to the loading while Status still reports busy.
        ++counter;
        Wait(1000);
        if (counter >= 10) {
            int answer = MessageBoxA(nullptr, "Device is busy! \r\nWait of the device?", "Cutting API",
                                     MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND | MB_TOPMOST);
            if (answer != IDYES)
                break;
            counter = 0;
        }
    }
    int result = 1;
    const size_t n = files.size();
    e.ClearProgram(0);
    for (size_t i = 0; i < n; ++i) {
        // Files alternate between buffers 1 and 2: of five accepted files, the first, third and
        // fifth go to 1, the others to 2. Zero means accepted. A refused file is skipped and the
        // next one is tried in buffer 1.
        if (e.LoadProgram(1, files[i].c_str()) != 0) {
            log_error("Cutting library refused program %s", files[i].c_str());
            result = DRV_O_OutputCodes::E_FAILED;
            continue;
        }
        e.CurrentProgram(0);
        // Left out for the first file: ClearProgram(0) has just run and nothing has been loaded
        // into buffer 2.
        if (i > 0)
            e.ClearProgram(2);
        e.StartProgram(1);
        // Moves on to the partner for buffer 2. With an odd count i reaches n here, and the loop's
        // own step to n + 1 still ends it.
        ++i;
        bool second = false;
        if (i < n) {
            second = e.LoadProgram(2, files[i].c_str()) == 0;
            if (!second) {
                log_error("Cutting library refused program %s", files[i].c_str());
                result = DRV_O_OutputCodes::E_FAILED;
            }
        }
        e.CurrentProgram(0);
        e.ClearProgram(1);
        // A buffer that refused its program is not started: it would run what it held before.
        if (second)
            e.StartProgram(2);
    }
    e.CurrentProgram(0);
    e.CloseDll(0);
    return result;
}

int DRV_O_LoaderStop(const std::string& path)
{
    sv::ScopedModule lib = LoadLoader(path);
    if (!lib)
        return DRV_O_OutputCodes::E_NOLIB;
    Entries e;
    const HMODULE m = lib.Get();
    if (!e.Bind(m, {"StartProgram", "OpenDll", "CloseDll", "Status", "StopProgram", "ClearFault"}))
        return DRV_O_OutputCodes::E_NOENTRY;
    // The entry's answer is not looked at: 1 means the stop was passed on, not that the machine
    // stands still.
    e.StopProgram(0);
    return 1;
}
