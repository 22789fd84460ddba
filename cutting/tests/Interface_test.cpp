// The cutting interface without and with a driver: failure values, error codes and texts,
// the one-time adoption of older VCD numbers.
#include "cutting/DRV_O_DERODA.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/TestModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {
// Exercises the public cutting interface in two states: with no driver, where calls must fail in a
// fixed way, and with the test model behind it, where the driver's failure codes must come out
// translated. Tests without a driver start from this helper, which builds an interface on a
// scratch registry root in millimetres. ModelRig adds a registered VCD, a job path and InitDriver
// on top of it. The last test builds two interfaces on one root, since the adoption of older VCD
// numbers happens during construction and leaves its mark in the registry.
std::unique_ptr<DRV_O_DERODA> Make(const ScratchRoot& root)
{
    return std::unique_ptr<DRV_O_DERODA>(new DRV_O_DERODA("-1", root.Root(), root.Product(), MTH_Units::MM));
}
}  // namespace

TEST(CuttingInterface, MembersThatNeedADriverFailWithErrorOne)
{
    ScratchRoot root;
    auto d = Make(root);
    ATR atr;
    tagLPOINT lp(1, 2);
    tagL3POINT l3(1, 2, 3);
    tagA3POINT a3;
    struct Case
    {
        const char* name;
        // Returning double lets one table hold integer, float and pointer results; the pointer
        // getters are reduced to 1 or 0 first. The lambdas capture the locals above by reference,
        // so the table must not outlive them.
        std::function<double()> call;
        double failure;
    };
    // The failure value differs by member: SetTimeOut and the calibration and origin getters give
    // -1, the others 0. A new member needs its own value here, as callers may test for it.
    const Case cases[] = {
        {"ConnectDriver", [&] { return d->ConnectDriver(nullptr, 1); }, 0},
        {"CloseDriver", [&] { return d->CloseDriver(); }, 0},
        {"Stop", [&] { return d->Stop(); }, 0},
        {"SetUsePreview", [&] { return d->SetUsePreview(1); }, 0},
        {"SetLineTypeSupport", [&] { return d->SetLineTypeSupport(1); }, 0},
        {"SetPenUPDOWN", [&] { return d->SetPenUPDOWN(1, DRV_O_DERODA::LT_Boundary, 1); }, 0},
        {"SetTimeOut", [&] { return d->SetTimeOut(5); }, -1},
        {"GetJobName", [&] { return d->GetJobName() ? 1.0 : 0.0; }, 0},
        {"GetBackCutDistance", [&] { return d->GetBackCutDistance(MTH_Units::MM); }, 0},
        {"GetBackCutAngle", [&] { return d->GetBackCutAngle(); }, 0},
        {"GetMaxLenghtLine", [&] { return d->GetMaxLenghtLine(MTH_Units::MM); }, 0},
        {"GetScale", [&] { return d->GetScale(); }, 0},
        {"GetCalibrationX", [&] { return d->GetCalibrationX(); }, -1},
        {"GetCalibrationY", [&] { return d->GetCalibrationY(); }, -1},
        {"GetCalibrationZ", [&] { return d->GetCalibrationZ(); }, -1},
        {"GetMoveOriginX", [&] { return d->GetMoveOriginX(MTH_Units::MM); }, -1},
        {"GetMoveOriginY", [&] { return d->GetMoveOriginY(MTH_Units::MM); }, -1},
        {"GetMoveOriginZ", [&] { return d->GetMoveOriginZ(MTH_Units::MM); }, -1},
        {"GetOffsetPen", [&] { return d->GetOffsetPen(MTH_Units::MM, 1, DRV_O_DERODA::LT_Boundary); }, 0},
        {"GetDirectOffset", [&] { return d->GetDirectOffset(1, DRV_O_DERODA::LT_Boundary); }, 0},
        {"GetRealTool", [&] { return d->GetRealTool(1, DRV_O_DERODA::LT_Boundary); }, 0},
        {"GetLabelGeneration", [&] { return d->GetLabelGeneration() ? 1.0 : 0.0; }, 0},
        {"GetMetrics", [&] { return d->GetMetrics(); }, 0},
        {"GetAreaX", [&] { return d->GetAreaX(MTH_Units::MM, DRV_O_DERODA::ST_Large); }, 0},
        {"GetAreaY", [&] { return d->GetAreaY(MTH_Units::MM, DRV_O_DERODA::ST_Large); }, 0},
        {"GetPlotSystem", [&] { return d->GetPlotSystem(); }, 0},
        {"ToolSort_GetTool", [&] { return d->ToolSort_GetTool(3); }, 0},
        {"ToolSort_GetToolPause", [&] { return d->ToolSort_GetToolPause(3); }, 0},
        {"ToolSort_GetMaxTools", [&] { return d->ToolSort_GetMaxTools(); }, 0},
        {"GetMaterialTable", [&] { return d->GetMaterialTable() ? 1.0 : 0.0; }, 0},
        {"SetMaterial", [&] { return d->SetMaterial(1); }, 0},
        {"SetMaterialTable", [&] { return d->SetMaterialTable(nullptr); }, 0},
        {"ByPass", [&] { return d->ByPass("x", 1); }, 0},
        {"NewPage", [&] { return d->NewPage(DRV_O_DERODA::ST_Job); }, 0},
        {"EndPage", [&] { return d->EndPage(); }, 0},
        {"WritePoint L", [&] { return d->WritePoint(lp, atr, DRV_O_DERODA::LT_Normal); }, 0},
        {"WritePoint L3", [&] { return d->WritePoint(l3, atr, DRV_O_DERODA::LT_Normal); }, 0},
        {"WritePoint A3", [&] { return d->WritePoint(a3, DRV_O_DERODA::LT_Normal); }, 0},
        {"WriteLine", [&] { return d->WriteLine(&l3, &atr, 1, DRV_O_DERODA::LT_Normal); }, 0},
        {"WriteArc", [&] { return d->WriteArc(l3, atr, l3, atr, l3, atr, l3, DRV_O_DERODA::LT_Normal); }, 0},
        {"WriteText", [&] { return d->WriteText("A", a3, a3, 10, 0, 1); }, 0},
    };
    // All cases run on the same interface in table order, so no entry may leave a driver behind
    // for those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.failure, c.call());
        EXPECT_EQ(1, d->GetError());
    }
    // The calibration setters store and succeed, yet say that no driver took the value.
    EXPECT_EQ(1, d->SetCalibrateFn(nullptr, 7));
    // Success and error are separate here: the call returns 1, yet GetError still gives 1 for the
    // absent driver.
    EXPECT_EQ(1, d->GetError());
    // Freeing with no driver present counts as success and also clears the error that the previous
    // call left.
    EXPECT_EQ(1, d->FreeDriver());
    EXPECT_EQ(0, d->GetError());
}

TEST(CuttingInterface, ErrorTexts)
{
    ScratchRoot root;
    auto d = Make(root);
    // Codes without a text of their own share "Undefined error.", and so does 0. That includes 1,
    // the code for an absent driver, and 7 and 24, which the driver codes -906 and -905 map to.
    const std::pair<int32_t, const char*> texts[] = {
        {0, "Undefined error."},
        {-1, "Internal error."},
        {1, "Undefined error."},
        {2, "Error, invalid parameter."},
        {3, "Undefined error."},
        {4, "Error on selected output device."},
        {5, "Full queue, please wait."},
        {6, "Error. VCD undefined or unassigned. Check setting : Options -> Devices"},
        {7, "Undefined error."},
        {16, "Memory allocation error."},
        {17, "Database registry error."},
        {19, "Error, operation not completed."},
        {20, "Error, writing incomplete."},
        {21, "Device timeout."},
        {22, "Device not connected."},
        {23, "Device connected."},
        {24, "Undefined error."},
        {25, "Error. VCD is out of range (or undefined)."},
        {32, "Cutting DLL not loaded."},
        {33, "Cutting DLL function missing."},
        {34, "Cutting DLL not initialized."},
        {35, "Error, could not set the job in VCD."},
        {99, "Undefined error."},
    };
    // The text is looked up from the code passed in, so the interface need not have failed with
    // it. STREQ compares the characters, not the pointers.
    for (const auto& t : texts)
        EXPECT_STREQ(t.second, d->GetErrorTxt(t.first)) << t.first;
}

namespace {
// An interface with the test model built for VCD 1 and a recording channel.
struct ModelRig
{
    // The interface is declared last and so destroyed first, while the recorder and the registry
    // root still exist.
    ScratchRoot root;
    RecordingOutput out;
    std::unique_ptr<DRV_O_DERODA> d;
    // The order matters: the VCD must be in the registry before SelectVCD can find it, and must be
    // selected before InitDriver builds its model. EXPECT is used because the ASSERT macros return
    // from the function and cannot stand in a constructor.
    ModelRig()
    {
        root.AddVCD(1, TEST_MODEL_CODE, "Rig");
        root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
        d = Make(root);
        d->SetPathJobs(TempPath("rig_jobs.bin").c_str());
        d->SelectVCD(1);
        // The call list and the failure switch are static and outlive a rig, so both are reset
        // before the driver is built.
        TestModel::Calls().clear();
        TestModel::Fail() = false;
        EXPECT_EQ(1, d->InitDriver());
    }
    // Runs before the members are destroyed, so the driver is torn down without forced failures,
    // and a test that returns early leaves no failure switch on for the next one.
    ~ModelRig() { TestModel::Fail() = false; }
};
}  // namespace

TEST(CuttingInterface, DriverCodesMapToApiCodes)
{
    ModelRig rig;
    // Many driver codes fold into one interface code: -1006, -1003 and -900 all read as 19. Codes
    // with no entry of their own, such as -999, become -1, and so does 0, so a failed call is not
    // reported as error 0. Traced through both tables, -1004 gives 21, whose text is "Device
    // timeout."
    const std::pair<int32_t, int32_t> map[] = {
        {0, -1},      {-1, -1},     {-1020, 23}, {-805, 23},  {-1012, 34}, {-1011, 33}, {-1010, 32},
        {-1009, 20},  {-1008, 2},   {-907, 2},   {-902, 2},   {-1007, 17}, {-904, 17},  {-802, 17},
        {-1006, 19},  {-1003, 19},  {-900, 19},  {-1005, 4},  {-1004, 21}, {-1002, 5},  {-1001, 16},
        {-901, 16},   {-801, 16},   {-1000, 22}, {-800, 22},  {-906, 7},   {-905, 24},  {-903, 35},
        {-804, -1},   {-999, -1},
    };
    TestModel::Fail() = true;
    for (const auto& m : map) {
        TestModel::FailCode() = m.first;
        // Stop carries the codes because it reaches the driver without a connection. It returns 0
        // for each code, so the cause can be read from GetError alone.
        EXPECT_EQ(0, rig.d->Stop()) << m.first;
        EXPECT_EQ(m.second, rig.d->GetError()) << m.first;
    }
    // Pages map the driver's own code too: a time-out at a page end reads as one.
    TestModel::Fail() = false;
    // Connecting has to succeed before the failure switch goes back on, otherwise the page calls
    // would not be tested on a connected driver.
    ASSERT_EQ(1, rig.d->ConnectDriver(nullptr, 0));
    TestModel::Fail() = true;
    TestModel::FailCode() = -1004;
    EXPECT_EQ(0, rig.d->NewPage(DRV_O_DERODA::ST_Job));
    EXPECT_EQ(21, rig.d->GetError());
    EXPECT_EQ(0, rig.d->EndPage());
    EXPECT_EQ(21, rig.d->GetError());
    TestModel::Fail() = false;
    EXPECT_EQ(1, rig.d->NewPage(DRV_O_DERODA::ST_Job));
    // A successful page clears the earlier 21, so an old time-out does not linger.
    EXPECT_EQ(0, rig.d->GetError());
}

TEST(CuttingInterface, SettersAndPaths)
{
    ScratchRoot root;
    auto d = Make(root);
    EXPECT_EQ(30300, d->GetSerialNumber());
    // A null path is refused with code 2, invalid parameter, while the setters accept their values
    // with no driver built.
    EXPECT_EQ(0, d->SetPathJobs(nullptr));
    EXPECT_EQ(2, d->GetError());
    EXPECT_EQ(1, d->SetPathJobs("C:\\jobs.bin"));
    EXPECT_EQ(0, d->SetPathMaterials(nullptr));
    EXPECT_EQ(2, d->GetError());
    EXPECT_EQ(1, d->SetWMode(5));
}

TEST(CuttingInterface, AdoptsOlderVcdNumbersOnce)
{
    ScratchRoot root;
    std::string older = std::string("Software\\Harnot\\") + root.Product() + "\\VCD";
    // Adoption goes by the number in the key name: 3 and 12 are taken over. The set also holds a
    // name without a number and the large number 140.
    for (const char* sub : {"\\VCD3", "\\VCD12", "\\VCDX", "\\VCD140"}) {
        HKEY k;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (older + sub).c_str(), 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &k, nullptr));
        // No values are written; the existence of the key is enough for its number to be adopted.
        RegCloseKey(k);
    }
    // Version 0 marks the root as not yet adopted, which makes the next construction read the
    // older key.
    root.SetDword("VCD", "Version", 0);
    {
        auto d = Make(root);
        EXPECT_EQ(3, d->SelectVCD(3));
        EXPECT_EQ(12, d->SelectVCD(12));
        // SelectVCD returns the number itself on success. Number 4 was in neither place, so it
        // gives 0 and error 6.
        EXPECT_EQ(0, d->SelectVCD(4));
        EXPECT_EQ(6, d->GetError());
    }
    // The constructor raised the mark from 0 to 30300, the same figure GetSerialNumber returns.
    // The fallback 0 makes a lost value fail too.
    EXPECT_EQ(30300u, root.GetDword("VCD", "Version", 0));
    // A second construction adopts nothing: a number added to the older key stays free.
    HKEY k;
    RegCreateKeyExA(HKEY_CURRENT_USER, (older + "\\VCD5").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    RegCloseKey(k);
    {
        auto d = Make(root);
        EXPECT_EQ(0, d->SelectVCD(5));
        // Number 3 is still found although this construction adopted nothing, so the first
        // adoption was stored in the registry and not just in the object.
        EXPECT_EQ(3, d->SelectVCD(3));
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, std::string("Software\\Harnot\\Sarvel").c_str());
}
