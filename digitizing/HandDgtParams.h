// The parameter block of the digitizing station's entry HandDgt: the caller builds it with one
// or two input areas, the station writes back the language and the status.
#pragma once
#include "digitizing/HandDgtArea.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct HandDgtParams
{
    HWND parent;           // the caller's main window, disabled while the station runs; required
    uint16_t language;     // in/out: language id of the station's texts, 0 becomes 0x409
    const char* nameText;  // order name ("MARKER.ORD"), not used by the station
    const char* codeText;  // order text ("RUD"), not used by the station
    int32_t windowCount;   // session windows of the whole call, 1 or 2
    HandDgtArea* areas;
    int32_t areaCount;     // input areas, 1 or 2
    const uint32_t* colours;  // colour values, or null
    int32_t colourCount;
    uint32_t status;       // out: HandDgtParams::BLOCK_*, 0 when the station ran
    int32_t restricted;    // non-zero: the station's options and commands are limited

    enum : uint32_t {
        BLOCK_NO_PARENT = 1u,
        BLOCK_INPUT = 2u,
        BLOCK_MATERIAL_TABLE = 0x100u,
        BLOCK_VERSION = 0x400u,
    };
};
#pragma pack(pop)

static_assert(sizeof(HandDgtParams) == 62, "HandDgtParams is a packed 62-byte block");
static_assert(offsetof(HandDgtParams, language) == 8 && offsetof(HandDgtParams, nameText) == 10 &&
                  offsetof(HandDgtParams, codeText) == 18 && offsetof(HandDgtParams, windowCount) == 26 &&
                  offsetof(HandDgtParams, areas) == 30 && offsetof(HandDgtParams, areaCount) == 38 &&
                  offsetof(HandDgtParams, colours) == 42 && offsetof(HandDgtParams, colourCount) == 50 &&
                  offsetof(HandDgtParams, status) == 54 && offsetof(HandDgtParams, restricted) == 58,
              "HandDgtParams layout");

// The entries as the caller binds them by name: HandDgt with the block and the text "-1" (1 when
// the station ran and wrote its results); Properties with (parent, language id, restricted).
typedef int32_t(__cdecl* HandDgtFn)(HandDgtParams* block, const char* text);
typedef void(__cdecl* DigitPropertiesFn)(HWND parent, uint32_t language, int32_t restricted);
