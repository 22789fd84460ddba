// A stand-in for SVNEST.DLL in the order manager's tests: the entries of the station, each
// handing its call to a hook that the test set (the test keeps the library loaded, so the hook
// survives the order manager's load and free around each call).
#include "nesting/station/model/HN_NestInput.h"
#include <windows.h>
#include <cstdint>
#include <cstring>

class CLS_String;

extern "C" {

typedef int32_t (*DoubleNestHook)(HN_NESTINPUT* block, int32_t resume);
typedef void (*DoublePropertiesHook)(HWND parent, uint32_t language, int32_t restricted);

static DoubleNestHook g_nest = nullptr;
static DoublePropertiesHook g_properties = nullptr;
static int32_t g_crash = 0;
static char g_crashName[1024] = "";

__declspec(dllexport) void DoubleSetHooks(DoubleNestHook nest, DoublePropertiesHook properties)
{
    g_nest = nest;
    g_properties = properties;
}

__declspec(dllexport) void DoubleSetCrash(int32_t present, const char* name)
{
    g_crash = present;
    lstrcpynA(g_crashName, name ? name : "", sizeof g_crashName);
}

__declspec(dllexport) int32_t HandNest(HN_NESTINPUT* block, const char*)
{
    return g_nest ? g_nest(block, 0) : 0;
}

__declspec(dllexport) int32_t LoadCrashCut(HN_NESTINPUT* block, const char*)
{
    return g_nest ? g_nest(block, 1) : 0;
}

__declspec(dllexport) void Properties(HWND parent, uint32_t language, int32_t restricted)
{
    if (g_properties)
        g_properties(parent, language, restricted);
}

// Crash files of the two tables, as the station keeps them: present while the file is on the
// disk; the left table's is named while it is there, else the right table's.
static char g_crashFiles[2][1024] = {"", ""};
static int32_t g_crashFileMode = 0;

__declspec(dllexport) void DoubleSetCrashFiles(const char* left, const char* right)
{
    lstrcpynA(g_crashFiles[0], left ? left : "", sizeof g_crashFiles[0]);
    lstrcpynA(g_crashFiles[1], right ? right : "", sizeof g_crashFiles[1]);
    g_crashFileMode = left || right ? 1 : 0;
}

static const char* PresentCrashFile()
{
    for (const char* f : g_crashFiles)
        if (*f && GetFileAttributesA(f) != INVALID_FILE_ATTRIBUTES)
            return f;
    return nullptr;
}

__declspec(dllexport) int32_t IsCrashCut()
{
    return g_crashFileMode ? (PresentCrashFile() ? 1 : 0) : g_crash;
}

__declspec(dllexport) char* GetCrashCutName(char* buffer, int32_t size)
{
    if (buffer && size > 0) {
        const char* present = PresentCrashFile();
        lstrcpynA(buffer, g_crashFileMode ? (present ? present : g_crashFiles[0]) : g_crashName, size);
    }
    return buffer;
}

// The cutter's material table: names filled by the test's hook.
typedef int32_t (*DoubleMaterialsHook)(CLS_String** names, int32_t capacity);
static DoubleMaterialsHook g_materials = nullptr;

__declspec(dllexport) void DoubleSetMaterials(DoubleMaterialsHook hook)
{
    g_materials = hook;
}

__declspec(dllexport) int32_t GetMaterialTable(void*, CLS_String** names, int32_t capacity)
{
    return g_materials ? g_materials(names, capacity) : -1;
}

}  // extern "C"
