// The job file: fixtures written by make_jobfiles.py from the file layout; our writes read
// back by the same script's reader; conversions answered through the message boxes.
#include "cutting/driver/DRV_O_JobFile.h"
#include "cutting/models/DRV_O_HPGL.h"

#include "cutting/tests/CuttingFixtures.h"

#include "common/tests/support/SvTestSupport.h"

#include "common/SvHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern bool g_JobFileFailConversionWrite;

namespace {
std::string Fixture(const char* name)
{
    return ReadFileBytes(std::string(SV_TEST_SOURCE_DIR) + "/data/jobfiles/" + name);
}

// A copy of a fixture in the temporary folder (or an empty file).
std::string Copy(const char* fixture, const char* as)
{
    std::string path = TempPath(as);
    DeleteFileA(path.c_str());
    SetFileAttributesA((TempPath("") + "old_jobs.job").c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA((TempPath("") + "old_jobs.job").c_str());
    DeleteFileA((TempPath("") + "old_jobs1.job").c_str());
    svtest::WriteFileBytes(path, fixture ? Fixture(fixture) : std::string());
    return path;
}

struct Jobs
{
    ScratchRoot root;
    std::unique_ptr<DRV_O_HP_General> hp;
    explicit Jobs(const std::string& file)
    {
        hp.reset(new DRV_O_HP_General(root.Root(), root.Product(), "", "", 1));
        hp->SetDefaultJob(hp->CreateDefaultJob());
        hp->SetJobFile(file.c_str());
    }
    std::vector<std::pair<int, std::string>> List()
    {
        std::vector<std::pair<int, std::string>> out;
        DRV_O_JobListItem** l = hp->GetJobList();
        for (DRV_O_JobListItem** p = l; p && *p; ++p)
            out.push_back({(*p)->Key * ((*p)->MultiJob ? -1 : 1), (*p)->Name});
        DRV_O_Jobs::FreeJobList(l);
        return out;
    }
    std::string Name(int key)
    {
        int multi = 0;
        void* copy = hp->ReadJobCopy(key, &multi);
        if (!copy)
            return "(none)";
        std::string name = static_cast<const char*>(copy) + (multi ? 4 : 29);
        SvHeapFree(copy);
        return name;
    }
};

DRV_O_JobRec Named(const char* name)
{
    DRV_O_JobRec job;
    job.JobId = -1;
    snprintf(job.Name, sizeof(job.Name), "%s", name);
    return job;
}

// Answers the job file's message boxes in turn: each entry of `answers` is the button for the
// next box; the texts seen are collected. A screenshot of the first box is kept.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(std::vector<int> answers) : m_answers(std::move(answers))
    {
        s_self = this;
        m_timer = SetTimer(nullptr, 0, 50, &BoxAnswerer::Tick);
        m_deadline = GetTickCount() + 15000;
    }
    ~BoxAnswerer()
    {
        KillTimer(nullptr, m_timer);
        s_self = nullptr;
    }
    std::vector<std::string> texts;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        BoxAnswerer* self = s_self;
        if (!self)
            return;
        HWND box = svtest::FindThreadDialog("DerOda - Jobs");
        if (box && self->m_next < self->m_answers.size()) {
            HWND text = GetDlgItem(box, 0xFFFF);
            self->texts.push_back(text ? svtest::WindowText(text) : std::string());
            if (self->m_next == 0)
                svtest::SaveScreenshot("cutting_jobfile_question");
            svtest::ClickDialogButton(box, self->m_answers[self->m_next++]);
        } else if (box && static_cast<LONG>(GetTickCount() - self->m_deadline) > 0) {
            svtest::ClickDialogButton(box, IDCANCEL);
        }
    }
    static BoxAnswerer* s_self;
    std::vector<int> m_answers;
    size_t m_next = 0;
    UINT_PTR m_timer = 0;
    DWORD m_deadline = 0;
};
BoxAnswerer* BoxAnswerer::s_self = nullptr;
}  // namespace

TEST(CuttingJobFile, EmptyFileGetsTheHeaderAndKeyOne)
{
    std::string file = Copy(nullptr, "empty.job");
    Jobs j(file);
    std::string bytes = ReadFileBytes(file);
    ASSERT_EQ(250u, bytes.size());
    EXPECT_EQ(std::string("\x66\x10\x05", 3), bytes.substr(0, 3));
    int32_t version;
    memcpy(&version, bytes.data() + 3, 4);
    EXPECT_EQ(306, version);
    EXPECT_EQ(std::string(DRV_O_JobFile::SIGNATURE, 24), bytes.substr(7, 24));
    DRV_O_JobRec job = Named("first");
    ASSERT_EQ(1, j.hp->SaveJob(&job));
    EXPECT_EQ(1, job.JobId);
    size_t size = ReadFileBytes(file).size();
    snprintf(job.Name, sizeof(job.Name), "renamed");
    ASSERT_EQ(1, j.hp->SaveJob(&job));  // the same entry again
    EXPECT_EQ(size, ReadFileBytes(file).size());
    EXPECT_EQ("renamed", j.Name(1));
    EXPECT_EQ("(none)", j.Name(7));
    EXPECT_EQ(0, j.hp->SelectJob(7));
    EXPECT_EQ(0, j.hp->GetError());  // an absent key is no error
}

// Reading a job file that is not there makes none: the list is empty, a key is absent, and only
// the first job stored makes the file (header and entry).
TEST(CuttingJobFile, MissingFileIsMadeOnlyByAWrite)
{
    std::string file = TempPath("missing.job");
    DeleteFileA(file.c_str());
    Jobs j(file);
    EXPECT_EQ(1, j.hp->SetJobFile(file.c_str()));
    EXPECT_TRUE(j.List().empty());
    EXPECT_EQ(0, j.hp->GetError());
    EXPECT_EQ(0, j.hp->SelectJob(3));
    EXPECT_EQ(0, j.hp->GetError());
    EXPECT_EQ(nullptr, j.hp->ReadJobCopy(3, nullptr));
    EXPECT_EQ(0, j.hp->DeleteJob(3));
    EXPECT_EQ(1, j.hp->SelectJob(-2));  // the default job needs no file
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str())) << "a reader made the job file";
    // A folder that is not there either: still nothing made, and no failure to read.
    const std::string deeper = TempPath("no_such_folder\\jobs.bin");
    EXPECT_EQ(1, j.hp->SetJobFile(deeper.c_str()));
    EXPECT_TRUE(j.List().empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(TempPath("no_such_folder").c_str()));

    j.hp->SetJobFile(file.c_str());
    DRV_O_JobRec job = Named("first");
    ASSERT_EQ(1, j.hp->SaveJob(&job));
    EXPECT_EQ(1, job.JobId);
    EXPECT_EQ(250u + 24u + sizeof(DRV_O_JobRec), ReadFileBytes(file).size());
    EXPECT_EQ("first", j.Name(1));
}

TEST(CuttingJobFile, ReusedPlacesLoseNoJob)
{
    std::string file = Copy("keys_1_3_4del_5.job", "lost.job");
    Jobs j(file);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "one"}, {3, "three"}, {5, "five"}}), j.List());
    DRV_O_JobRec a = Named("new a");
    ASSERT_EQ(1, j.hp->SaveJob(&a));
    EXPECT_EQ(2, a.JobId);
    EXPECT_EQ(25301u, ReadFileBytes(file).size());  // in the deleted job's place
    ASSERT_EQ(1, j.hp->DeleteJob(3));
    DRV_O_JobRec b = Named("new b");
    ASSERT_EQ(1, j.hp->SaveJob(&b));
    EXPECT_EQ(3, b.JobId);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "one"}, {3, "new b"}, {2, "new a"}, {5, "five"}}),
              j.List());
    EXPECT_EQ("new a", j.Name(2));
    // A multiple job reuses the deleted multiple job's place, a job never does.
    DRV_O_JobRec c = Named("new c");
    ASSERT_EQ(1, j.hp->SaveJob(&c));
    EXPECT_EQ(4, c.JobId);
    EXPECT_EQ(25301u + 24 + 4509, ReadFileBytes(file).size());
    DRV_O_MJobRec m;
    m.JobId = -1;
    ASSERT_EQ(1, j.hp->SaveMultiJob(&m));
    EXPECT_EQ(25301u + 24 + 4509, ReadFileBytes(file).size());
    // Another owner's entry is untouched.
    EXPECT_NE(std::string::npos, ReadFileBytes(file).find("other owner"));
}

TEST(CuttingJobFile, JobsThroughTheFile)
{
    std::string file = Copy("out_of_order.job", "order.job");
    Jobs j(file);
    EXPECT_EQ("two", j.Name(2));
    EXPECT_EQ("multi", j.Name(9));
    ASSERT_EQ(1, j.hp->SelectJob(2));
    EXPECT_EQ(300, j.hp->GetToolOffsetX(3));
    // Deleting the current job: the getters give -1 with -903.
    ASSERT_EQ(1, j.hp->DeleteJob(2));
    EXPECT_EQ(-1, j.hp->GetToolOffsetX(3));
    EXPECT_EQ(DRV_O_Jobs::ERR_NOJOB, j.hp->GetError());
    // A multiple job whose slot names a job: one file read while that job stays current.
    DRV_O_MJobRec m;
    m.JobId = 9;
    m.SlotJob[0] = 5;
    ASSERT_EQ(1, j.hp->UseMultiJob(&m));
    uint32_t reads = j.hp->GetFileReads();
    ASSERT_NE(nullptr, j.hp->GetCurrentJob());
    ASSERT_NE(nullptr, j.hp->GetCurrentJob());
    EXPECT_EQ(reads + 1, j.hp->GetFileReads());
    EXPECT_STREQ("five", j.hp->GetCurrentJob()->Name);
    // A read-only empty file cannot be set up.
    std::string ro = Copy(nullptr, "readonly.job");
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, j.hp->SetJobFile(ro.c_str()));
    EXPECT_EQ(DRV_O_Jobs::ERR_READONLY, j.hp->GetError());
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CuttingJobFile, DamagedFilesAreRefusedAndLeftAsTheyWere)
{
    for (const char* name : {"damaged_size10.job", "damaged_size2g.job", "damaged_cycle.job", "damaged_truncated.job"}) {
        SCOPED_TRACE(name);
        std::string file = Copy(name, "damaged.job");
        std::string before = ReadFileBytes(file);
        Jobs j(file);
        EXPECT_EQ(0, j.hp->SelectJob(1));
        EXPECT_EQ(DRV_O_Jobs::ERR_FILE, j.hp->GetError());
        DRV_O_JobRec job = Named("never");
        EXPECT_EQ(0, j.hp->SaveJob(&job));
        EXPECT_EQ(DRV_O_Jobs::ERR_FILE, j.hp->GetError());
        EXPECT_EQ(nullptr, j.hp->GetJobList());
        EXPECT_EQ(before, ReadFileBytes(file));
    }
}

TEST(CuttingJobFile, ConversionsAfterTheQuestion)
{
    // No: the refusal, -900, the file as it was; the question comes again next time.
    std::string file = Copy("v305.job", "convert.job");
    std::string before = ReadFileBytes(file);
    ScratchRoot root;
    DRV_O_HP_General hp(root.Root(), root.Product(), "", "", 1);
    {
        BoxAnswerer answer({IDNO, IDOK});
        EXPECT_EQ(0, hp.SetJobFile(file.c_str()));
        EXPECT_EQ(DRV_O_Jobs::ERR_FILE, hp.GetError());
        ASSERT_EQ(2u, answer.texts.size());
        EXPECT_EQ("File is obsolete version!\r\n Convert this file into new format ?", answer.texts[0]);
        EXPECT_EQ("Please, remove the old job file !", answer.texts[1]);
    }
    EXPECT_EQ(before, ReadFileBytes(file));
    // A conversion whose write fails: -900, the original stays.
    g_JobFileFailConversionWrite = true;
    {
        BoxAnswerer answer({IDYES});
        EXPECT_EQ(0, hp.SetJobFile(file.c_str()));
    }
    g_JobFileFailConversionWrite = false;
    EXPECT_EQ(before, ReadFileBytes(file));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((TempPath("") + "old_jobs.job").c_str()));
    // Yes: version 306 with the original beside it.
    {
        BoxAnswerer answer({IDYES});
        EXPECT_EQ(1, hp.SetJobFile(file.c_str()));
        EXPECT_EQ(1u, answer.texts.size());
    }
    EXPECT_EQ(before, ReadFileBytes(TempPath("") + "old_jobs.job"));
    std::string after = ReadFileBytes(file);
    int32_t version;
    memcpy(&version, after.data() + 3, 4);
    EXPECT_EQ(306, version);
    int multi = 0;
    DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(hp.ReadJobCopy(1, &multi));
    ASSERT_NE(nullptr, job);
    EXPECT_STREQ("old305", job->Name);
    EXPECT_FLOAT_EQ(32.0f, job->Tools[31].PenSpeed);
    EXPECT_EQ(1031, job->Tools[31].OffsetX);
    EXPECT_EQ('\0', job->Tools[31].Note[0]);
    EXPECT_EQ(50, job->PageSize[4]);
    EXPECT_EQ(2, job->PageSizeType);
    SvHeapFree(job);
    EXPECT_EQ(nullptr, hp.ReadJobCopy(3, &multi));  // deleted entries are dropped
    // A second conversion keeps the first backup: the next free name.
    Copy("v304_tools3.job", "convert.job");
    svtest::WriteFileBytes(TempPath("") + "old_jobs.job", "earlier");
    {
        BoxAnswerer answer({IDYES});
        EXPECT_EQ(1, hp.SetJobFile(file.c_str()));
    }
    EXPECT_EQ("earlier", ReadFileBytes(TempPath("") + "old_jobs.job"));
    EXPECT_EQ(Fixture("v304_tools3.job"), ReadFileBytes(TempPath("") + "old_jobs1.job"));
    job = static_cast<DRV_O_JobRec*>(hp.ReadJobCopy(1, &multi));
    ASSERT_NE(nullptr, job);
    EXPECT_STREQ("old304", job->Name);
    for (int t = 0; t < 32; ++t)
        EXPECT_FLOAT_EQ(float(t % 3 + 1), job->Tools[t].PenSpeed) << t;  // records 0, 1, 2 repeated
    SvHeapFree(job);
}

TEST(CuttingJobFile, OldestAndOverlongToolCounts)
{
    ScratchRoot root;
    DRV_O_HP_General hp(root.Root(), root.Product(), "", "", 1);
    std::string file = Copy("headerless.job", "oldest.job");
    {
        BoxAnswerer answer({IDYES});
        EXPECT_EQ(1, hp.SetJobFile(file.c_str()));
        EXPECT_EQ(1u, answer.texts.size());  // one question for every step
    }
    int multi = 0;
    DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(hp.ReadJobCopy(2, &multi));
    ASSERT_NE(nullptr, job);
    EXPECT_EQ(2, job->JobId);
    EXPECT_STREQ("oldest 2", job->Name);
    EXPECT_FLOAT_EQ(2.0f, job->Tools[3].PenSpeed);  // tool count 2: records 0, 1 repeated
    SvHeapFree(job);
    file = Copy("v303_tools40.job", "many.job");
    {
        BoxAnswerer answer({IDYES});
        EXPECT_EQ(1, hp.SetJobFile(file.c_str()));
    }
    job = static_cast<DRV_O_JobRec*>(hp.ReadJobCopy(1, &multi));
    ASSERT_NE(nullptr, job);
    EXPECT_FLOAT_EQ(16.0f, job->Tools[15].PenSpeed);  // the count clamped to the 16 records
    EXPECT_FLOAT_EQ(1.0f, job->Tools[16].PenSpeed);
    SvHeapFree(job);
}

TEST(CuttingJobFile, OurWritesReadByTheLayoutScript)
{
    std::string file = Copy(nullptr, "script.job");
    Jobs j(file);
    DRV_O_JobRec a = Named("alpha");
    DRV_O_JobRec b = Named("beta");
    ASSERT_EQ(1, j.hp->SaveJob(&a));
    ASSERT_EQ(1, j.hp->SaveJob(&b));
    j.hp->DeleteJob(1);
    std::ofstream(std::string(SV_TEST_BINARY_DIR) + "/jobfile_written.job", std::ios::binary) << ReadFileBytes(file);
}
