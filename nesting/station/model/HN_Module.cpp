/*
 * Holds process-wide values and hands out the module instance, falling back to the module that
 * contains this code while none is set.
 */
#include "nesting/station/model/HN_Module.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"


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

std::string HN_String(uint16_t id, const char* fallback)
{
    return LangText(id, fallback);
}
