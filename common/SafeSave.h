// Saving a whole file so that a crash leaves either the old file or the new one: the bytes go
// to a new file beside the target, which then replaces it.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdio>
#include <string>

namespace sv {

// A temporary file beside a target: written as a stream through Write, or closed and handed by
// path to a driver; Commit moves it over the target. One that was not committed is deleted when
// the owner goes. Its name is unique per process; leftovers of a killed save of the same target
// are removed when the next one is created (a live save keeps its file open, which protects it).
class TempFileBeside {
public:
    explicit TempFileBeside(const std::string& target);
    ~TempFileBeside();
    TempFileBeside(const TempFileBeside&) = delete;
    TempFileBeside& operator=(const TempFileBeside&) = delete;

    // Creates the temporary file empty and keeps it open for writing. false with *error set.
    bool Create(DWORD* error = nullptr);
    // Creates it and closes it again at once, for a writer that opens it by path.
    bool CreateClosed(DWORD* error = nullptr);
    const std::string& Path() const { return temp_; }
    const std::string& Target() const { return target_; }
    HANDLE Handle() const { return handle_; }
    bool Write(const void* data, size_t size, DWORD* error = nullptr);
    void Close();
    // Flushes the file to the disk (also one written by path), closes it and moves it over the
    // target. false with *error set: the target is then as it was.
    bool Commit(DWORD* error = nullptr);
    bool Committed() const { return committed_; }

private:
    void RemoveLeftovers() const;
    std::string target_;
    std::string temp_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool created_ = false;
    bool committed_ = false;
};

// Closes a stream the C library wrote: its buffer is flushed and its error state read before the
// close, as the runtime's fclose says 0 also when its own last flush failed (Wine's does). false
// when any write, the flush or the close failed; the stream is closed in every case.
bool CloseWrittenStream(FILE* fp);

// Removes the temporaries beside the target that saves of processes no longer running left
// (a save killed before its commit); those of running processes stay. For the first opening of
// a file, so that a killed save's leftovers do not wait for the next save of it.
void RemoveStaleTemporaries(const std::string& target);

// true when the file holds exactly the given bytes; on false the old file is unchanged and
// *error (when given) holds the system error code.
bool SaveFileReplacing(const std::string& path, const void* data, size_t size,
                       DWORD* error = nullptr);

// Reads a whole file of at most maxSize bytes; false when it cannot be read or is larger.
bool LoadWholeFile(const std::string& path, std::string& out, size_t maxSize,
                   DWORD* error = nullptr);

}  // namespace sv
