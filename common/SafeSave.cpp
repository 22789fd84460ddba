/*
 * Puts new file contents in place by writing a temporary in the target's folder, flushing it and
 * renaming it over the target. A TempFileBeside goes through Create and Write, or CreateClosed and
 * an outside writer using Path, and then Commit; its destructor deletes what was not committed.
 * Leftover temporaries are found by name pattern, either when the next one is created or through
 * RemoveStaleTemporaries, which reads the process id out of the name. SaveFileReplacing does a
 * whole save in one call under its own ".new" name, and LoadWholeFile is the reading side.
 * Failures come back as false plus a system error code.
 */
#include "common/SafeSave.h"
#include "common/ScopedWin.h"
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sv {

namespace {

// A code of 0 becomes ERROR_GEN_FAILURE, so a failure can't read as success, for instance after a
// short write that set no error.
bool Fail(DWORD* error, DWORD code)
{
    if (error)
        *error = code ? code : ERROR_GEN_FAILURE;
    return false;
}

bool Succeed(DWORD* error)
{
    if (error)
        *error = 0;
    return true;
}

// Temporary names: <target>.~<process>-<n>.svtmp
const char kTempSuffix[] = ".svtmp";
// Taken once per object, so two saves of the same target within one process get different names.
std::atomic<unsigned> g_tempCounter{0};

// Keeps the trailing separator, so a found name can be appended directly; a bare file name gives
// an empty folder.
std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TempFileBeside::TempFileBeside(const std::string& target) : target_(target)
{
    char tail[64];
    snprintf(tail, sizeof tail, ".~%lu-%u%s", static_cast<unsigned long>(GetCurrentProcessId()),
             g_tempCounter.fetch_add(1), kTempSuffix);
    temp_ = target + tail;
}

TempFileBeside::~TempFileBeside()
{
    Close();
    if (created_ && !committed_)
        DeleteFileA(temp_.c_str());
}

void TempFileBeside::RemoveLeftovers() const
{
    const std::string pattern = target_ + ".~*" + kTempSuffix;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA(pattern.c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // The search returns names without their folder, so it has to be put back before deleting.
    const std::string folder = FolderOf(target_);
    do {
        const std::string path = folder + fd.cFileName;
        if (path != temp_ && !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileA(path.c_str());  // refused while another save still has it open
    } while (FindNextFileA(find, &fd));
    FindClose(find);
}

namespace {

bool ProcessRunning(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so its exit
    // code decides.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& target)
{
    if (target.empty())
        return;
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((target + ".~*" + kTempSuffix).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    const std::string folder = FolderOf(target);
    // For "C:\a\plan.dat" this is 13 - 5 + 2 = 10, the index of the first id digit in
    // "plan.dat.~1234-0.svtmp".
    const size_t from = target.size() - FolderOf(target).size() + 2;  // past "<name>.~"
    do {
        // In this do-while, continue still evaluates the condition and so moves on to the next
        // file.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string name = fd.cFileName;
        char* end = nullptr;
        const unsigned long pid = name.size() > from ? strtoul(name.c_str() + from, &end, 10) : 0;
        // end stays null when the name is too short to hold an id; otherwise strtoul must have
        // stopped at the dash.
        if (!end || *end != '-' || pid == 0)
            continue;  // not a temporary of ours
        // Temporaries of this process may belong to a save in progress. An id reused by a running
        // process keeps its file too.
        if (pid == GetCurrentProcessId() || ProcessRunning(DWORD(pid)))
            continue;
        DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(find, &fd));
    FindClose(find);
}

bool TempFileBeside::Create(DWORD* error)
{
    if (target_.empty())
        return Fail(error, ERROR_INVALID_NAME);
    Close();
    RemoveLeftovers();
    handle_ = CreateFileA(temp_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return Fail(error, GetLastError());
    // Set only once the file exists, so the destructor never deletes a file this object failed to
    // create.
    created_ = true;
    committed_ = false;
    return Succeed(error);
}

bool TempFileBeside::CreateClosed(DWORD* error)
{
    if (!Create(error))
        return false;
    Close();
    return true;
}

bool TempFileBeside::Write(const void* data, size_t size, DWORD* error)
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return Fail(error, ERROR_INVALID_HANDLE);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // WriteFile takes a 32-bit count, so large blocks go in pieces: 2.5 GiB is written as 1, 1
        // and 0.5 GiB.
        DWORD chunk = size > 0x40000000u ? 0x40000000u : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(handle_, p, chunk, &written, nullptr) || written != chunk)
            return Fail(error, GetLastError());
        p += chunk;
        size -= chunk;
    }
    return Succeed(error);
}

void TempFileBeside::Close()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

bool TempFileBeside::Commit(DWORD* error)
{
    if (!created_)
        return Fail(error, ERROR_FILE_NOT_FOUND);
    if (handle_ == INVALID_HANDLE_VALUE) {
        // Written by path: open it once more to have its bytes on the disk.
        handle_ = CreateFileA(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            return Fail(error, GetLastError());
    }
    if (!FlushFileBuffers(handle_)) {
        // Read before Close, whose CloseHandle could overwrite it.
        DWORD code = GetLastError();
        Close();
        return Fail(error, code);
    }
    // The handle does not share delete access, so the rename below would fail while it is open.
    Close();
    // A read-only target stays (Windows refuses to replace it; not every file system does).
    const DWORD attributes = GetFileAttributesA(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Fail(error, ERROR_ACCESS_DENIED);
    if (!MoveFileExA(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail(error, GetLastError());
    // The temporary name no longer exists after the move; this keeps the destructor from deleting
    // by it.
    committed_ = true;
    return Succeed(error);
}

bool CloseWrittenStream(FILE* fp)
{
    if (!fp)
        return false;
    bool ok = std::fflush(fp) == 0;
    ok = !std::ferror(fp) && ok;
    // fclose stands first so that it runs even when ok is already false.
    return std::fclose(fp) == 0 && ok;
}

bool SaveFileReplacing(const std::string& path, const void* data, size_t size, DWORD* error)
{
    if (path.empty())
        return Fail(error, ERROR_INVALID_NAME);
    // Keeps the size within the single DWORD-sized write below.
    if (size > 0x7fffffff)
        return Fail(error, ERROR_FILE_TOO_LARGE);
    const std::string temp = path + ".new";
    {
        // Opened without sharing; the inner scope closes it before the move, which needs the file
        // free.
        ScopedHandle f(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE, nullptr));
        if (!f)
            return Fail(error, GetLastError());
        DWORD written = 0;
        // With size 0 nothing is written and written stays 0, so an empty file is a valid save.
        if ((size && !WriteFile(f.Get(), data, DWORD(size), &written, nullptr)) || written != size ||
            !FlushFileBuffers(f.Get())) {
            DWORD code = GetLastError();
            // The file must be closed before it can be deleted.
            f.Reset();
            DeleteFileA(temp.c_str());
            return Fail(error, code);
        }
    }
    if (!MoveFileExA(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD code = GetLastError();
        DeleteFileA(temp.c_str());
        return Fail(error, code);
    }
    if (error)
        *error = 0;
    return true;
}

bool LoadWholeFile(const std::string& path, std::string& out, size_t maxSize, DWORD* error)
{
    // Cleared first, so out is empty whenever false is returned.
    out.clear();
    ScopedHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f)
        return Fail(error, GetLastError());
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.Get(), &size))
        return Fail(error, GetLastError());
    // Checked before the resize, so an oversized file costs no allocation.
    if (size.QuadPart < 0 || uint64_t(size.QuadPart) > maxSize)
        return Fail(error, ERROR_FILE_TOO_LARGE);
    out.resize(size_t(size.QuadPart));
    DWORD got = 0;
    // An empty file skips the read and succeeds with out empty.
    if (!out.empty() && (!ReadFile(f.Get(), &out[0], DWORD(out.size()), &got, nullptr) ||
                         got != out.size())) {
        out.clear();
        return Fail(error, GetLastError());
    }
    if (error)
        *error = 0;
    return true;
}

}  // namespace sv
