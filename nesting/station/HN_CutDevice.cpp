#include "HN_CutDevice.h"

namespace {

// The cutting interface of SVCa is not part of this build yet: without it no device can be
// made, and the station behaves as with no device defined.
std::unique_ptr<HN_CutDevice> ProductFactory(int)
{
    return nullptr;
}

HN_CutDeviceFactory g_factory = ProductFactory;

}  // namespace

std::unique_ptr<HN_CutDevice> HN_MakeCutDevice(int unit)
{
    try {
        return g_factory(unit);
    } catch (...) {
        return nullptr;
    }
}

HN_CutDeviceFactory HN_SetCutDeviceFactory(HN_CutDeviceFactory factory)
{
    HN_CutDeviceFactory old = g_factory;
    g_factory = factory ? factory : ProductFactory;
    return old == ProductFactory ? nullptr : old;
}
