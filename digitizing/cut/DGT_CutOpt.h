// The digitizing station's cutting options, under HKCU\Software\Ombrel\Sarvel\Digit, section
// "Digitize\Cutting": the last chosen cutting device and the values the station keeps and
// writes back. The nesting station has a class of the same name with other values; this one
// lives in namespace dgt.
#pragma once
#include "common/OPT_RegOptions.h"
#include <cstdint>

namespace dgt {

class CUTOPT : public OPT_RegOptions {
public:
    static const int PathSize = 260;  // 259 characters and the terminating zero

    // The station's key ("Ombrel", "Sarvel\Digit", "Digitize\Cutting") unless told; reads at once.
    CUTOPT();
    CUTOPT(const char* root, const char* application, const char* section);
    ~CUTOPT() override = default;
    CUTOPT(const CUTOPT&) = default;
    CUTOPT& operator=(const CUTOPT&) = default;

    // Every value from the registry, its default when absent.
    void Load();
    void Save() const;

    uint8_t UseDefaultPath;      // "use default path" (1-byte bool), kept
    uint8_t UseDefaultBin;       // "use default bin" (1-byte bool), kept
    int32_t OnePiecePlotting;    // "one piece plotting", kept
    int32_t ActualDevice;        // "actual device": number of the last chosen device, 0 none
    int32_t NumberTraverse;      // "number traverse", kept
    char DefaultBin[PathSize];   // "default bin"
    char DefaultPath[PathSize];  // "default path"
};

// The station's one object, made on first use.
CUTOPT& CuttingOptions();

}  // namespace dgt
