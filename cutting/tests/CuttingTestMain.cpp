// Start-up of the library's objects inside the test program, as SVCa.dll's attach does it.
#include "cutting/api/DRV_O_Factory.h"

#include "cutting/tests/CuttingFixtures.h"

#include <gtest/gtest.h>

namespace {
class CuttingEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SVCaStartup(GetModuleHandleA(nullptr));
        InstallTestModelRow();
    }
    void TearDown() override { SVCaShutdown(); }
};
const ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new CuttingEnvironment);
}  // namespace
