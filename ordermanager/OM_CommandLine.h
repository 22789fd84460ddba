// The command line of the order manager and the small path helpers of its start-up.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

class CLS_CommandLine {
public:
    explicit CLS_CommandLine(const char* commandLine);
    CLS_CommandLine(const CLS_CommandLine&) = delete;
    CLS_CommandLine& operator=(const CLS_CommandLine&) = delete;

    int Count() const { return int(args_.size()); }
    // Argument i, or null when i is negative or not below the count.
    const char* Get(int i) const;

private:
    void Parse(const char* commandLine);

    int32_t last_ = 0;  // last character examined
    std::vector<std::string> args_;
};

// 0 for null; 1 when the attributes can be read; otherwise 0 for the errors "not found",
// "path not found", "too many open files" and "access denied", 1 for any other.
int FileExists(const char* path);
// Drive and directory of path, concatenated (at most 2 + 255 characters).
char* GetDriveDir(const char* path, char* destination);
// The path with its file name as stored on disk (a short name becomes the long one). Returns
// the length of the name found (also when it did not fit and nothing was copied); 0 when the
// path was not found (it is then copied as it is, when it fits).
int GetLongFileName(const char* path, char* destination, int size);

extern "C" __declspec(dllexport) char* MakePathName(HMODULE module, const char* fileName, char* destination,
                                                    int size);
