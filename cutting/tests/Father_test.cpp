// The driver base with the test model and a recording channel: connection byte order, the
// job check, the close order, the preview switch.
#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/TestModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Drives a driver through connect, write and close by hand and compares the recorder's bytes,
// counts and error codes with the expected ones. The rig writes the registry values of VCD 1
// first, then builds a model on them and gives it a default job. Members are destroyed in reverse
// order, so the model goes before the recorder and the registry root.
struct BaseRig
{
    ScratchRoot root;
    RecordingOutput out;
    std::unique_ptr<TestModel> model;
    explicit BaseRig(int lastWorkJob = -2)
    {
        root.AddVCD(1, TEST_MODEL_CODE, "Base");
        // The cast stores -2 as 0xFFFFFFFE. With it Connect goes ahead on the default job, while
        // -1 makes Connect stop with ERR_NOJOB.
        root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(lastWorkJob));
        root.SetString("VCD\\VCD1", "init string", "vcd-init");
        root.SetString("VCD\\VCD1", "end string", "vcd-end");
        model.reset(new TestModel(root.Root(), root.Product(), TempPath("base_jobs.bin").c_str(), "", 1));
        model->SetDefaultJob(model->CreateDefaultJob());
    }
};
}  // namespace

TEST(CuttingDriverBase, ConnectWritesModelInitThenFormattedVcdInit)
{
    BaseRig rig;
    EXPECT_EQ(1, rig.model->Connect(1, nullptr, 1));
    // The registry text vcd-init arrives as [vcd-init], after the model's own string. Close
    // mirrors this: the registry's end string comes first, the model's last.
    EXPECT_EQ("<model init>[vcd-init]", rig.out.Out().bytes);
    EXPECT_TRUE(rig.model->GetOutput()->IsOpen());
    rig.out.Out().bytes.clear();
    EXPECT_EQ(1, rig.model->Close());
    EXPECT_EQ("[vcd-end]<model end>", rig.out.Out().bytes);
    EXPECT_EQ(-1, rig.model->GetLastToolSent());
    // The channel stays for the next connection; the preview switch is refused from now on.
    EXPECT_EQ(0, rig.model->SetUsePreview(1));
    EXPECT_EQ(DRV_O_Father::ERR_CONNECTED, rig.model->GetError());
}

TEST(CuttingDriverBase, NoJobNoConnection)
{
    BaseRig rig(-1);
    EXPECT_EQ(0, rig.model->Connect(1, nullptr, 1));
    EXPECT_EQ(DRV_O_Jobs::ERR_NOJOB, rig.model->GetError());
    EXPECT_EQ("", rig.out.Out().bytes);
    // The job is checked before the channel is opened, so a refused connection leaves the device
    // untouched.
    EXPECT_EQ(0, rig.out.Out().opens);
    // Nothing connected: the preview switch is still free.
    EXPECT_EQ(1, rig.model->SetUsePreview(1));
}

TEST(CuttingDriverBase, WriteWithoutChannelAndByPassOnPreview)
{
    BaseRig rig;
    EXPECT_EQ(0, rig.model->WriteOutput("x", 1));
    EXPECT_EQ(DRV_O_Father::ERR_NOCHANNEL, rig.model->GetError());
    EXPECT_EQ(0, rig.model->HasOutput());
    EXPECT_EQ(1, rig.model->Close());  // no channel: nothing to do
    // This has to precede the first Connect, because the switch fails with ERR_CONNECTED once a
    // channel exists.
    EXPECT_EQ(1, rig.model->SetUsePreview(1));
    ASSERT_EQ(1, rig.model->Connect(1, nullptr, 1));
    EXPECT_TRUE(rig.model->IsPreview());
    EXPECT_EQ("", rig.out.Out().bytes);  // no init strings on the preview
    ASSERT_EQ(1u, rig.out.Out().titles.size());
    EXPECT_NE(std::string::npos, rig.out.Out().titles[0].find("This is default job for Test Model"));
    EXPECT_EQ(1, rig.model->ByPass("raw", 3));
    // ByPass reports success on the preview though its bytes go nowhere; a direct write of the
    // same three bytes fails with the channel's own code.
    EXPECT_EQ(0, rig.model->WriteOutput("raw", 3));
    EXPECT_EQ(DRV_O_Output::E_FAILED, rig.model->GetError());
    EXPECT_EQ(1, rig.model->Close());
    EXPECT_EQ("", rig.out.Out().bytes);
    EXPECT_FALSE(rig.model->GetOutput()->IsPreview());  // the override ends with the close
}

TEST(CuttingDriverBase, FailedInitWriteKeepsTheChannelCode)
{
    BaseRig rig;
    // One write passes and the second fails, so the model's init arrives and the VCD string does
    // not. Bytes already sent are not taken back.
    rig.out.Out().failWriteAfter = 1;
    rig.out.Out().failCode = DRV_O_Output::E_TIMEOUT;
    EXPECT_EQ(0, rig.model->Connect(1, nullptr, 1));
    EXPECT_EQ(DRV_O_Output::E_TIMEOUT, rig.model->GetError());
    EXPECT_EQ("<model init>", rig.out.Out().bytes);
}

TEST(CuttingDriverBase, TimeOutAndCalibration)
{
    BaseRig rig;
    ASSERT_EQ(1, rig.model->Connect(1, nullptr, 1));
    EXPECT_EQ(9000u, rig.model->GetOutput()->GetWriteWait());  // the model's default
    rig.model->Close();
    // Zero is a setting of its own: the next connection gets a wait of 0 and does not fall back to
    // the default 9000.
    rig.model->SetTimeOut(0);
    ASSERT_EQ(1, rig.model->Connect(1, nullptr, 1));
    EXPECT_EQ(0u, rig.model->GetOutput()->GetWriteWait());
    rig.model->Close();
    EXPECT_EQ(&DRV_O_Father::DefaultCalibrate, rig.model->GetCalibrateFn());
    rig.model->SetCalibrateFn(nullptr, 4);
    EXPECT_EQ(nullptr, rig.model->GetCalibrateFn());
    // Null stays null when read back, so this constant is needed to return to the built-in
    // function.
    rig.model->SetCalibrateFn(DRV_O_CALIB_BUILTIN, 5);
    EXPECT_EQ(&DRV_O_Father::DefaultCalibrate, rig.model->GetCalibrateFn());
    EXPECT_EQ(5, rig.model->GetCalibLParam());
}

TEST(CuttingDriverBase, FillInfoVCD)
{
    BaseRig rig;
    DRV_O_DERODA_InfoVCD info = {};
    // Unit is filled in by the caller before the call. No connection is needed for the rest.
    info.Unit = 2;
    ASSERT_EQ(1, rig.model->FillInfoVCD(&info));
    EXPECT_STREQ("Test Model", info.Model);
    EXPECT_EQ(7, info.MaxTools);
    EXPECT_EQ(32, info.JobTools);
    EXPECT_EQ(9, info.TimeOut);
    EXPECT_STREQ("NULL", info.Connection);
    EXPECT_STREQ("TestLoader.dll", info.ExternalDll);
    EXPECT_EQ(40u, info.Metrics);
    EXPECT_FLOAT_EQ(1200.0f, info.AreaX);
    EXPECT_FLOAT_EQ(800.0f, info.AreaY);
}
