// Library-wide state of the nesting station: the module its resources and window classes come
// from, the cutting options, the block's options mode and colours, the crash flag.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

class CUTOPT;

// The instance given at attach; the module holding this code when none was given.
HINSTANCE HN_ModuleInstance();
void HN_SetModuleInstance(HINSTANCE instance);

// Made at attach, deleted at detach; null outside.
extern CUTOPT* g_CuttingOptions;
// Set by LoadCrashCut before the run.
extern uint8_t g_CrashFlag;
// The block's optionsMode, for the options pages, the commands and the Tools window.
extern uint32_t g_OptionsMode;
// A copy of the block's colours (process heap, count + 2 entries) and their count.
extern uint32_t* g_HostColours;
extern int32_t g_HostColourCount;

// A string of the language library or the module, whole; fallback when neither has it.
std::string HN_String(uint16_t id, const char* fallback);
