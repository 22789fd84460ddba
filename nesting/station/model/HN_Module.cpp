#include "nesting/station/model/HN_Module.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"

#include <cstdio>

namespace {
HINSTANCE g_instance = nullptr;
}

CUTOPT* g_CuttingOptions = nullptr;
uint8_t g_CrashFlag = 0;
uint32_t g_OptionsMode = 0;
uint32_t* g_HostColours = nullptr;
int32_t g_HostColourCount = 0;

HINSTANCE HN_ModuleInstance()
{
    return g_instance ? g_instance : HINSTANCE(GetOwnModule());
}

void HN_SetModuleInstance(HINSTANCE instance)
{
    g_instance = instance;
}

const char* HN_String(uint16_t id, const char* fallback, char* out, size_t size)
{
    const char* text = LangLoadString(id);
    snprintf(out, size, "%s", text ? text : (fallback ? fallback : ""));
    return out;
}
