// A nesting run as the order manager starts it: a block with one shown area of the given input
// records, and a fixture with the owner window and the cutting interface's stand-in.
#pragma once
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"

#include <memory>
#include <utility>
#include <vector>

namespace stationtest {

// The input record points into this object: in at area, area at width, length, resultValue and the
// pointer list. It must therefore outlive the run, and copying is deleted because a copy would
// still point into the first one.
struct ShownArea {
    HN_NESTINPUT in{};
    HN_LOADAREA area{};
    int32_t width = 2400, length = 1200;
    uint32_t resultValue = 7;
    std::vector<HN_CLS_IOKUS> records;
    std::vector<HN_CLS_IOKUS*> pointers;
    ShownArea(HWND parent, std::vector<HN_CLS_IOKUS> input) : records(std::move(input))
    {
        // Pointers are taken once the records lie in their final place; growing the vector later
        // would leave them dangling.
        for (auto& r : records)
            pointers.push_back(&r);
        in.parentWindow = parent;
        in.windowCount = 1;
        in.areas = &area;
        in.areaCount = 1;
        area.flags = HN_LOADAREA::ShowWindow;
        area.windows = 1;
        area.unitMode = 1;
        area.quantityMode = 1;
        area.widthRef = &width;
        area.lengthRef = &length;
        area.widthFactor = 1;
        area.resultValueRef = &resultValue;
        area.pieces = pointers.data();
        area.pieceCount = int32_t(pointers.size());
    }
    ShownArea(const ShownArea&) = delete;
    ShownArea& operator=(const ShownArea&) = delete;
};

class RunTest : public regtest::StationRegistry {
protected:
    // A derived fixture's SetUp has to check HasFatalFailure after this one, as a failed assertion
    // returns from here alone.
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        EnsureAttached();
        parent = MakeWindow("Order manager", 0, 0, 300, 200);
        ASSERT_NE(parent, nullptr);
        device.reset(new ScopedCutDeviceDouble(script));
    }
    // Goes back in the reverse order; the keys are deleted last, so that what the earlier steps
    // may have stored goes too.
    void TearDown() override
    {
        device.reset();
        DestroyWindow(parent);
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }
    HWND parent = nullptr;
    CutDeviceScript script;
    // Declared after the script, so it is destroyed before the script it was given.
    std::unique_ptr<ScopedCutDeviceDouble> device;
};

}  // namespace stationtest
