/*
 * Reads named texts from version resources and splits the process's command line into arguments.
 * Both version readers obtain a private copy of the resource, look the key up through QueryValue
 * and copy the text out before the block is freed; they differ in where the resource comes from
 * and in how they treat a text that is too long. The argument list is kept in static storage and
 * points into one heap copy of the command line.
 */
#include "runtime/Version.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include <windows.h>
#include <cstdio>
#include <cstring>

namespace {

// The value of key under the block's first translation; null when there is none. Four digits
// each, zero-padded: a language-neutral (0000) resource gives "0000" too.
const char* QueryValue(void* block, const char* key, UINT* length)
{
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* translation = nullptr;
    UINT size = 0;
    if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &size) ||
        !translation || size < sizeof(Translation))
        return nullptr;
    char path[300];
    // Language 0x0409 with code page 0x04b0 and key FileVersion gives
    // \StringFileInfo\040904b0\FileVersion.
    snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
             translation->codePage, key);
    char* value = nullptr;
    *length = 0;
    if (!VerQueryValueA(block, path, reinterpret_cast<void**>(&value), length) || !value)
        return nullptr;
    // The text lies inside block, so it is valid only while the block lives.
    return value;
}

// The length of a value without its terminator (the reported length may or may not count it).
UINT TextLength(const char* value, UINT length)
{
    UINT n = 0;
    while (n < length && value[n])
        ++n;
    return n;
}

}  // namespace

extern "C" int GetVersionFile(const char* fileName, const char* key, char* text, uint32_t size)
{
    if (text && size)
        text[0] = 0;
    if (!fileName || !key || !text || !size)
        return 0;
    DWORD handle = 0;
    DWORD infoSize = GetFileVersionInfoSizeA(fileName, &handle);
    if (infoSize == 0)
        return 0;
    sv::HeapPtr<void> block(SvHeapAlloc(size_t(infoSize) + 10));
    if (!block || !GetFileVersionInfoA(fileName, 0, infoSize, block.get()))
        return 0;
    UINT length = 0;
    const char* value = QueryValue(block.get(), key, &length);
    if (!value)
        return 0;
    UINT n = TextLength(value, length);
    if (n == 0)
        return 0;
    // With size 8 a text of 10 characters is cut to 7, leaving room for the terminator.
    if (n >= size)
        n = size - 1;
    memcpy(text, value, n);
    text[n] = 0;
    return 1;
}

extern "C" int GetVersionModule(const char* moduleName, const char* key, char* text, uint32_t size)
{
    if (text && size)
        text[0] = 0;
    if (!moduleName || !key || !text || !size)
        return 0;
    // GetModuleHandleA adds no reference to the module, so there is nothing to release on any
    // return path.
    HMODULE module = GetModuleHandleA(moduleName);
    if (!module)
        return 0;
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16) /* RT_VERSION */);
    if (!resource)
        return 0;
    DWORD resourceSize = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || resourceSize <= 10)
        return 0;
    // The version functions write into the block, so they get a copy (with room to spare for
    // the ANSI texts they add).
    sv::HeapPtr<void> block(SvHeapAlloc(size_t(resourceSize) * 2));
    if (!block)
        return 0;
    memcpy(block.get(), data, resourceSize);
    UINT length = 0;
    const char* value = QueryValue(block.get(), key, &length);
    if (!value)
        return 0;
    UINT n = TextLength(value, length);
    if (n == 0 || n >= size)
        return 0;
    memcpy(text, value, n);
    text[n] = 0;
    return 1;
}

namespace {

const int kMaxArguments = 128;
// The entries point into g_line, so both are replaced together. The extra slot holds the closing
// null.
char* g_arguments[kMaxArguments + 1];
char* g_line = nullptr;

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

extern "C" char** ConvertCommandLineToArgcArgv(uint32_t* count)
{
    memset(g_arguments, 0, sizeof g_arguments);
    if (count)
        *count = 0;
    if (g_line) {
        SvHeapRelease(g_line);
    }
    const char* line = GetCommandLineA();
    if (!line)
        return nullptr;
    g_line = SvHeapStrDup(line);
    if (!g_line)
        return nullptr;

    char* p = g_line;
    if (*p == '"') {
        char* end = strchr(p + 1, '"');
        if (!end)
            return nullptr;
        g_arguments[0] = p + 1;
        *end = 0;
        p = end + 1;
    } else {
        g_arguments[0] = p;
        while (*p && !Blank(*p))
            ++p;
        if (*p)
            *p++ = 0;
    }
    uint32_t held = 1;
    // held counts the program too and stops at 128, so the null written after the last argument
    // lands at most in slot 128, the last one.
    while (held < uint32_t(kMaxArguments)) {
        while (Blank(*p))
            ++p;
        if (!*p)
            break;
        char* start;
        char* end;
        // A quote groups only at the start of an argument: "b c" gives one argument, x"b c" gives
        // x"b and c", and "ab"cd gives ab and cd.
        if (*p == '"') {
            start = p + 1;
            end = strchr(start, '"');
            if (!end)
                end = start + strlen(start);  // an open quote runs to the end of the line
        } else {
            start = p;
            end = p;
            while (*end && !Blank(*end))
                ++end;
        }
        // p must be set before the terminator overwrites *end: at the end of the line it stays on
        // the closing zero, which ends the loop.
        p = *end ? end + 1 : end;
        *end = 0;
        g_arguments[held++] = start;
        g_arguments[held] = nullptr;
    }
    if (count)
        *count = held;
    return g_arguments;
}
