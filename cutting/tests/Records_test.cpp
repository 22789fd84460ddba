// The stored records against golden files written from the layout tables by make_records.py.
#include "cutting/driver/DRV_O_JobRec.h"

#include "cutting/tests/CuttingFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Fills job records with known values and compares their memory with golden files, so a moved,
// resized or reordered field fails the test. Golden() loads the file from the data folder under
// the test sources. The comparison covers unused bytes behind short strings as well, so these must
// match too. The last test checks the values a newly constructed record starts with.
std::string Golden(const char* name)
{
    return ReadFileBytes(std::string(SV_TEST_SOURCE_DIR) + "/data/" + name);
}
}  // namespace

TEST(CuttingRecords, JobMatchesTheLayoutByteForByte)
{
    DRV_O_JobRec job;
    job.JobId = 7;
    job.HardwareJob = -1;
    job.MaxLineLength = 1234.5f;
    const int16_t layers[10] = {-1, 0, 1, 2, 3, 4, 5, 31, 32, 9};
    memcpy(job.LineTypeLayers, layers, sizeof(layers));
    snprintf(job.Name, sizeof(job.Name), "Golden job");
    // Most values depend on the index, so tools stored in the wrong order show up. The fractions
    // are halves and quarters, which a float holds exactly, as a byte comparison needs.
    for (int i = 0; i < 32; ++i) {
        DRV_O_ToolRec& t = job.Tools[i];
        t.PenSpeed = i + 0.5f;
        t.PenDownSpeed = i + 1.5f;
        t.PenUpSpeed = i + 2.5f;
        t.PenLiftAngle = 45.0f;
        t.BladeRotation = 0.25f * i;
        t.OvercutDistance = 100.0f * i;
        t.Acceleration = 3.0f;
        t.Offset = 250.0f + i;
        t.PenDownDelayBefore = 1;
        t.PenDownDelayAfter = 2;
        t.PenUpDelayBefore = 3;
        t.PenUpDelayAfter = 4;
        t.PenForce = static_cast<int16_t>(100 + i);
        t.RotationForce = static_cast<int16_t>(50 + i);
        t.DeviceTool = static_cast<int16_t>(i + 1);
        t.LineStyle = i % 8;
        t.FixedPattern = static_cast<uint8_t>(i % 2);
        t.Color = 0x00112233u + static_cast<uint32_t>(i);
        t.PathOffset = 2;
        t.BladeOffset = -3;
        t.ToolUp = i == 5 ? 1 : 0;
        t.OffsetX = 1000 + i;
        t.OffsetY = -2000 - i;
        t.ZDown = 300;
        t.ZUp = -300;
        snprintf(t.Note, sizeof(t.Note), "note %d", i);
        t.ToolOff = i == 7 ? 1 : 0;
        t.ToolWait = 10u * static_cast<uint32_t>(i);
    }
    const int32_t sizes[8] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
    memcpy(job.PageSize, sizes, sizeof(sizes));
    job.PageSizeType = 2;
    std::string golden = Golden("job_golden.bin");
    // Stops the test on a size mismatch, as memcmp would otherwise read past the end of the
    // shorter side.
    ASSERT_EQ(sizeof(job), golden.size());
    EXPECT_EQ(0, memcmp(&job, golden.data(), golden.size()));
}

TEST(CuttingRecords, MultipleJobMatchesTheLayoutByteForByte)
{
    DRV_O_MJobRec m;
    m.JobId = 3;
    // The constructor's "Default Multiple Job" is longer than the new name, so without clearing, "
    // Job" would stay behind the terminator and fail the comparison.
    memset(m.Name, 0, sizeof(m.Name));
    snprintf(m.Name, sizeof(m.Name), "Golden multiple");
    for (int i = 0; i < 30; ++i) {
        memset(m.SlotName[i], 0, sizeof(m.SlotName[i]));
        snprintf(m.SlotName[i], sizeof(m.SlotName[i]), "slot %d", i);
        // Runs from -1 for slot 0 to 86 for slot 29, so a negative number is covered too.
        m.SlotJob[i] = 3 * i - 1;
    }
    m.DefaultSlot = 4;
    std::string golden = Golden("mjob_golden.bin");
    ASSERT_EQ(sizeof(m), golden.size());
    EXPECT_EQ(0, memcmp(&m, golden.data(), golden.size()));
}

TEST(CuttingRecords, ConstructedRecords)
{
    DRV_O_JobRec job;
    EXPECT_EQ(-2, job.JobId);
    EXPECT_EQ(-1, job.HardwareJob);
    // The last tool is checked, which shows that construction reaches the end of the array.
    EXPECT_EQ('\0', job.Tools[31].Note[0]);
    DRV_O_MJobRec m;
    EXPECT_EQ(-2, m.JobId);
    EXPECT_STREQ("Default Multiple Job", m.Name);
    EXPECT_STREQ("material 29", m.SlotName[29]);
    EXPECT_EQ(30, DRV_O_MJobRec::GetSlotCount());
}
