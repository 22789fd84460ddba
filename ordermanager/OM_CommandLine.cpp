/*
 * Splits a command line into arguments with a small state machine and builds or completes paths
 * for the start-up code. The parser runs once, in the constructor, and the arguments are read by
 * index afterwards. The path helpers are free functions that write into the caller's buffer;
 * GetLongFileName relies on GetDriveDir for the folder part.
 */
#include "ordermanager/OM_CommandLine.h"
#include "common/CLS_File.h"
#include "common/ScopedWin.h"
#include <cstring>

CLS_CommandLine::CLS_CommandLine(const char* commandLine)
{
    Parse(commandLine ? commandLine : "");
}

const char* CLS_CommandLine::Get(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return args_[size_t(i)].c_str();
}

void CLS_CommandLine::Parse(const char* commandLine)
{
    // A quoted argument keeps its quotes while it is scanned; they come off when it ends.
    enum State { None, Plain, Quoted, Closed } state = None;
    std::string current;
    const std::string line(commandLine);
    // Strips one pair of outer quotes, so "" becomes an empty argument that still counts.
    auto finish = [&]() {
        if (current.size() >= 2 && current.front() == '"' && current.back() == '"')
            current = current.substr(1, current.size() - 2);
        args_.push_back(current);
        current.clear();
        state = None;
    };
    // Runs one step past the end with a zero character, which closes the last argument. The line a
    // "b c" "d gives a and b c; the unclosed third is dropped.
    for (size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : '\0';
        last_ = c;
        switch (state) {
        case None:
            if (c == ' ' || c == '\0')
                break;
            current.assign(1, c);
            state = c == '"' ? Quoted : Plain;
            break;
        // A quote inside a plain argument is an ordinary character, so x"y z" splits at the space.
        case Plain:
            if (c == ' ' || c == '\0')
                finish();
            else
                current += c;
            break;
        case Quoted:
            if (c == '\0') {  // the quotation was never closed: the argument is dropped
                current.clear();
                state = None;
            } else {
                current += c;
                if (c == '"')
                    state = Closed;
            }
            break;
        case Closed:
            if (c == ' ' || c == '\0') {
                finish();
            } else {
                // Text right after the closing quote, a quote included, re-opens the quotation.
                current += c;
                state = Quoted;
            }
            break;
        }
    }
}

int FileExists(const char* path)
{
    return PathIsTaken(path) ? 1 : 0;
}

// There is no size parameter: the destination needs 258 bytes, for 2 of drive, 255 of folder and
// the terminator.
char* GetDriveDir(const char* path, char* destination)
{
    std::string drive, dir;
    const char* p = path ? path : "";
    if (p[0] && p[1] == ':') {
        drive.assign(p, 2);
        p += 2;
    }
    const char* lastSep = nullptr;
    for (const char* q = p; *q; ++q)
        if (*q == '\\' || *q == '/')
            lastSep = q;
    if (lastSep)
        dir.assign(p, size_t(lastSep - p + 1));
    if (dir.size() > 255)
        dir.resize(255);
    const std::string out = drive + dir;
    memcpy(destination, out.c_str(), out.size() + 1);
    return destination;
}

int GetLongFileName(const char* path, char* destination, int size)
{
    if (!path || !destination || size <= 0)
        return 0;
    WIN32_FIND_DATAA found;
    sv::ScopedFind find(FindFirstFileA(path, &found));
    // A path that is not found returns 0 when its copy fitted, and its own length when it did not.
    if (!find.IsValid()) {
        const int length = int(strlen(path));
        if (length < size)
            memcpy(destination, path, size_t(length) + 1);
        return length < size ? 0 : length;
    }
    char dir[260];
    // The search yields the bare name only, so the folder is taken from the path as given; short
    // folder names in it stay short.
    GetDriveDir(path, dir);
    const std::string full = std::string(dir) + found.cFileName;
    if (int(full.size()) < size)
        memcpy(destination, full.c_str(), full.size() + 1);
    return int(full.size());
}

extern "C" char* MakePathName(HMODULE module, const char* fileName, char* destination, int size)
{
    if (!destination || size <= 0)
        return destination;
    destination[0] = '\0';
    const DWORD got = GetModuleFileNameA(module, destination, DWORD(size));
    // A result equal to the size means the path was truncated, so the terminator is set by hand
    // before the string is scanned.
    if (got == 0 || got >= DWORD(size))
        destination[got ? size - 1 : 0] = '\0';
    char* cut = nullptr;
    for (char* q = destination; *q; ++q)
        if (*q == '\\' || *q == ':')
            cut = q + 1;
    if (cut)
        *cut = '\0';
    else
        destination[0] = '\0';
    const size_t dirLength = strlen(destination);
    // With size 260 a folder of 246 characters still takes the file name, while one of 247 gets
    // "?" instead.
    const char* tail = (dirLength + 13 >= size_t(size)) ? "?" : (fileName ? fileName : "");
    // Never past the end: a file name longer than the room left is cut.
    const size_t room = size_t(size) - 1 - dirLength;
    strncat(destination, tail, room);
    return destination;
}
