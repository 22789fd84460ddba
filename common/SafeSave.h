// Saving a whole file so that a crash leaves either the old file or the new one: the bytes go
// to a new file beside the target, which then replaces it.
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

namespace sv {

// true when the file holds exactly the given bytes; on false the old file is unchanged and
// *error (when given) holds the system error code.
bool SaveFileReplacing(const std::string& path, const void* data, size_t size,
                       DWORD* error = nullptr);

// Reads a whole file of at most maxSize bytes; false when it cannot be read or is larger.
bool LoadWholeFile(const std::string& path, std::string& out, size_t maxSize,
                   DWORD* error = nullptr);

}  // namespace sv
