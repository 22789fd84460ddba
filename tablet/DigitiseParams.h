// The parameter block of the tablet module's entry Digitise: the caller owns it and passes it
// by pointer; the module clears and fills the result bits and, when asked, the piece record.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

struct CLS_IOKUS;

#pragma pack(push, 1)
struct DigitiseParams
{
    HWND parent;          // the caller's main window, disabled while the module runs; required
    uint16_t language;    // language id of the module's texts, 0 for 1033
    const char* title;    // window title, null for "2D Digitize"
    uint32_t flags;       // DigitiseParams::HAND_BACK: the piece goes back in record
    int32_t option;       // reserved, not read by the module
    CLS_IOKUS* record;    // the caller's piece record, written only under HAND_BACK
    uint32_t result;      // written by the module: RESULT_NO_PARENT, RESULT_NO_WINDOW

    enum : uint32_t {
        HAND_BACK = 0x40000u,
        RESULT_NO_PARENT = 1u,
        RESULT_NO_WINDOW = 4u,
    };
};
#pragma pack(pop)

static_assert(sizeof(DigitiseParams) == 38, "DigitiseParams is a packed 38-byte block");
static_assert(offsetof(DigitiseParams, parent) == 0, "DigitiseParams layout");
static_assert(offsetof(DigitiseParams, language) == 8, "DigitiseParams layout");
static_assert(offsetof(DigitiseParams, title) == 10, "DigitiseParams layout");
static_assert(offsetof(DigitiseParams, flags) == 18, "DigitiseParams layout");
static_assert(offsetof(DigitiseParams, option) == 22, "DigitiseParams layout");
static_assert(offsetof(DigitiseParams, record) == 26, "DigitiseParams layout");
static_assert(offsetof(DigitiseParams, result) == 34, "DigitiseParams layout");

// The entry as the caller binds it by name.
typedef int(__cdecl* DigitiseFn)(DigitiseParams*);
