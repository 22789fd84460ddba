// Saving a whole file so that a crash leaves either the old file or the new one: the bytes go
// to a new file beside the target, which then replaces it.
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

namespace sv {

// The temporary file beside path that a save of this process writes first
// ("<path>.~<process id>.new"): unique per process, so two processes saving one target never
// write into one temporary file.
std::string SaveTempName(const std::string& path);

// Removes what saves of path killed before they finished left beside it: the temporary files
// of processes that no longer run (and the one name every process used before).
void RemoveSaveLeftovers(const std::string& path);

// true when the file holds exactly the given bytes; on false the old file is unchanged and
// *error (when given) holds the system error code.
bool SaveFileReplacing(const std::string& path, const void* data, size_t size,
                       DWORD* error = nullptr);

// Reads a whole file of at most maxSize bytes; false when it cannot be read or is larger.
bool LoadWholeFile(const std::string& path, std::string& out, size_t maxSize,
                   DWORD* error = nullptr);

}  // namespace sv
