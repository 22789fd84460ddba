// The job selection: default job, single job, multiple job with its material slots.
#include "cutting/driver/DRV_O_Father.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/TestModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// The model opens its registry keys in its constructor, so the rig writes them first. root is
// declared before model and so outlives it.
struct JobRig
{
    ScratchRoot root;
    std::unique_ptr<TestModel> model;
    explicit JobRig(int lastWorkJob = -1)
    {
        root.AddVCD(2, TEST_MODEL_CODE, "Jobs");
        // -1 leaves the value unwritten, so the model starts with no job. -2 is stored as
        // 0xFFFFFFFE and reads back as -2, the default job.
        if (lastWorkJob != -1)
            root.SetDword("VCD\\VCD2", "LastWorkJob", static_cast<DWORD>(lastWorkJob));
        DeleteFileA(TempPath("select_jobs.bin").c_str());
        model.reset(new TestModel(root.Root(), root.Product(), TempPath("select_jobs.bin").c_str(), "", 2));
        model->SetDefaultJob(model->CreateDefaultJob());
    }
};
}  // namespace

TEST(CuttingJobs, Transitions)
{
    JobRig rig;
    TestModel& m = *rig.model;
    // No last work job: nothing is loaded.
    EXPECT_EQ(nullptr, m.GetCurrentJob());
    EXPECT_EQ(DRV_O_Jobs::ERR_NOJOB, m.GetError());
    // With no job loaded the getter gives -1, which sets this case apart from the 0 for a missing
    // tool record further down.
    EXPECT_EQ(-1, m.GetToolOffsetX(0));
    EXPECT_EQ(0, m.SelectMaterial(1));
    EXPECT_EQ(DRV_O_Jobs::ERR_NOJOB, m.GetError());
    // The default job.
    ASSERT_EQ(1, m.SelectJob(-2));
    DRV_O_JobRec* job = m.GetCurrentJob();
    ASSERT_NE(nullptr, job);
    EXPECT_STREQ("This is default job for Test Model", job->Name);
    EXPECT_EQ(0, m.SelectMaterial(1));
    EXPECT_EQ(DRV_O_Jobs::ERR_NOTMULTI, m.GetError());
    // A single job in use.
    DRV_O_JobRec single;
    single.JobId = 17;
    snprintf(single.Name, sizeof(single.Name), "single");
    single.Tools[3].OffsetX = 321;
    EXPECT_EQ(0, m.UseJob(nullptr));
    EXPECT_EQ(DRV_O_Jobs::ERR_NULL, m.GetError());
    ASSERT_EQ(1, m.UseJob(&single));
    EXPECT_STREQ("single", m.GetCurrentJobName());
    EXPECT_EQ(321, m.GetToolOffsetX(3));
    EXPECT_EQ(0, m.GetToolOffsetX(40));  // no record there: no offset
    EXPECT_EQ(0, m.GetToolOffsetY(-1));
    // A multiple job whose slots name the default job: DefaultSlot -1 takes slot 0.
    DRV_O_MJobRec multi;
    multi.JobId = 5;
    // A slot names the default job with -1, whereas SelectJob takes -2 for it.
    multi.SlotJob[0] = -1;
    multi.SlotJob[4] = -1;
    ASSERT_EQ(1, m.UseMultiJob(&multi));
    EXPECT_STREQ("Default Multiple Job", m.GetCurrentJobName());
    job = m.GetCurrentJob();
    ASSERT_NE(nullptr, job);
    // GetCurrentJob has resolved the slot by now: DefaultSlot -1 became 0.
    EXPECT_EQ(0, m.GetSelectedSlot());
    EXPECT_STREQ("This is default job for Test Model", job->Name);
    EXPECT_EQ(1, m.SelectMaterial(4));
    EXPECT_EQ(4, m.GetSelectedSlot());
    EXPECT_EQ(0, m.SelectMaterial(30));  // beyond the 30 slots
    EXPECT_EQ(DRV_O_Jobs::ERR_NULL, m.GetError());
    // The refused 30 leaves the earlier choice, slot 4, in place.
    EXPECT_EQ(4, m.GetSelectedSlot());
    multi.DefaultSlot = 7;
    m.UseMultiJob(&multi);
    // -1 asks for the job's own DefaultSlot, now 7, and not for slot 0 as before.
    EXPECT_EQ(1, m.SelectMaterial(-1));
    EXPECT_EQ(7, m.GetSelectedSlot());
}

TEST(CuttingJobs, LastWorkJobInTheRegistry)
{
    JobRig rig(-2);
    TestModel& m = *rig.model;
    EXPECT_EQ(-2, m.GetCurrentJobId());
    EXPECT_TRUE(m.IsJobLoaded());
    DRV_O_JobRec single;
    single.JobId = 12;
    m.UseJob(&single);
    EXPECT_EQ(1, m.WriteLastWorkJob(-1));
    // The id lands under VCD2, the number the rig gave the model, though the argument was -1.
    EXPECT_EQ(12u, rig.root.GetDword("VCD\\VCD2", "LastWorkJob", 0));
    rig.root.SetDword("VCD\\VCD2", "LastWorkJob", 44);
    EXPECT_EQ(1, m.ReadLastWorkJob(-1));
    // The job file holds no job 44. Reading the value back sets the current id all the same, and
    // the job itself is not asked for here.
    EXPECT_EQ(44, m.GetCurrentJobId());
}

TEST(CuttingJobs, BackCutAndLineLength)
{
    JobRig rig(-2);
    TestModel& m = *rig.model;
    DRV_O_JobRec job;
    job.JobId = 3;
    job.MaxLineLength = -5.0f;
    // The layer of line type 0 picks the tool record: 2 leads to Tools[2], whose 1500 and 30 are
    // expected below, while the negative line length reads as 0.
    job.LineTypeLayers[0] = 2;
    job.Tools[2].OvercutDistance = 1500.0f;
    job.Tools[2].PenLiftAngle = 30.0f;
    m.UseJob(&job);
    EXPECT_FLOAT_EQ(0.0f, m.GetMaxLineLength());
    EXPECT_FLOAT_EQ(1500.0f, m.GetBackCutDistance());
    EXPECT_FLOAT_EQ(30.0f, m.GetBackCutAngle());
    // Both values lie just outside the 32 tool records, 0 to 31. Tools[2] still holds 1500, so a 0
    // shows that no record was used.
    for (int16_t layer : {int16_t(-1), int16_t(32)}) {
        job.LineTypeLayers[0] = layer;
        m.UseJob(&job);
        EXPECT_FLOAT_EQ(0.0f, m.GetBackCutDistance());
    }
}
