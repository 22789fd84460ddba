/*
 * Drives one cutter model through the cutting interface and checks that the same pages give the
 * same bytes whichever output takes them. A Station writes the VCD settings and any changed job
 * first, then brings the interface up; the caller must go on with Connect, the pages and Finish in
 * that order. FileAndPty and FilePtyAndPrinter repeat such a run with a new Station for each
 * output and compare the results with the file's bytes. A file-wide flag carries a refused page
 * from RefusedLinePage to the next Finish. Direct skips the interface and works a driver on the
 * recording channel.
 */
#include "cutting/tests/ModelStation.h"

#include "cutting/api/DRV_O_Factory.h"
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/SpoolerRig.h"

#include "common/tests/support/PtyRig.h"

#include <gtest/gtest.h>

#include <fstream>

ATR Pen(uint16_t pen, int down)
{
    ATR a;
    a.SetPen(pen, down);
    return a;
}

Station::Station(uint32_t model, int method, const std::string& outFile,
                 const std::function<void(DRV_O_JobRec&)>& jobChange, const std::function<void(ScratchRoot&)>& vcd)
{
    // The VCD must exist before the callback can change it. The values set further down are
    // written after the callback, so they win over the same values set there.
    root.AddVCD(1, model, "Model");
    if (vcd)
        vcd(root);
    std::string jobs = TempPath("model_jobs.bin");
    // Jobs stored by an earlier run under the same name must not be found by this one.
    DeleteFileA(jobs.c_str());
    // Stays -2 when no job change is given, which selects the model's default job.
    int32_t last = -2;
    if (jobChange) {
        // A short-lived driver of the same model makes the default job and stores it in the file
        // that the interface is pointed at below. It is gone before the interface is created; only
        // the stored job and its id carry over.
        std::unique_ptr<DRV_O_Father> keeper(DRV_O_FindCreator(model)(root.Root(), root.Product(), jobs.c_str(), "", 1));
        std::unique_ptr<DRV_O_JobRec> job(keeper->CreateDefaultJob());
        jobChange(*job);
        EXPECT_EQ(1, keeper->SaveJob(job.get()));
        last = job->JobId;
    }
    root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(last));
    root.SetDword("VCD\\VCD1\\out", "method", static_cast<DWORD>(method));
    if (!outFile.empty())
        root.SetString("VCD\\VCD1\\out", "OutFile", outFile.c_str());
    root.SetDword("VCD\\VCD1\\out", "Protocol type", 2);
    // The port sends no faster than its baud rate: a fast line keeps the runs short.
    root.SetDword("VCD\\VCD1\\out", "baud rate", 921600);
    d.reset(new DRV_O_DERODA("-1", root.Root(), root.Product(), MTH_Units::MM));
    d->SetLanguage(1033);
    EXPECT_GE(d->GetSerialNumber(), 12000);
    d->SetPathJobs(jobs.c_str());
    EXPECT_EQ(1, d->SelectVCD(1));
    d->SetCalibrateFn(DRV_O_CALIB_BUILTIN, 0);
    d->SetWMode(0);
    EXPECT_EQ(1, d->InitDriver());
    EXPECT_NE(nullptr, d->GetInfoVCD(1, MTH_Units::MM));
}

void Station::Connect(int preview)
{
    EXPECT_EQ(1, d->SetUsePreview(preview));
    EXPECT_EQ(1, d->ConnectDriver(nullptr, 1)) << d->GetError();
}

namespace {
// A page of the run was refused whole: its close says that nothing was cut.
bool g_nothingCut = false;
}  // namespace

void Station::Finish()
{
    // Cleared before the checks, so one refused page affects one close only. In FileAndPty the
    // page callback runs again for the second station and sets the flag again.
    if (g_nothingCut) {
        g_nothingCut = false;
        EXPECT_EQ(0, d->CloseDriver()) << "a run that cut nothing closes as a failure";
        EXPECT_EQ(19, d->GetError());
    } else {
        EXPECT_EQ(1, d->CloseDriver()) << d->GetError();
    }
    EXPECT_EQ(1, d->FreeDriver());
    // The interface is gone after this, so a finished Station can't be connected again.
    d.reset();
}

void SecondTool(DRV_O_JobRec& job)
{
    job.Tools[1].DeviceTool = 2;
}

namespace {
void OneLinePage(DRV_O_DERODA& d, std::initializer_list<tagL3POINT> points, int written, int32_t error)
{
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    std::vector<tagL3POINT> pts(points);
    std::vector<ATR> atrs;
    // The first point gets down = 0 and the later ones 1: three points give 0, 1, 1.
    for (size_t i = 0; i < pts.size(); ++i)
        atrs.push_back(Pen(1, i > 0));
    EXPECT_EQ(written,
              d.WriteLine(pts.data(), atrs.data(), static_cast<int>(pts.size()), DRV_O_DERODA::LT_Boundary));
    EXPECT_EQ(error, d.GetError());
    EXPECT_EQ(1, d.EndPage());
}
}  // namespace

void LinePage(DRV_O_DERODA& d, std::initializer_list<tagL3POINT> points)
{
    OneLinePage(d, points, 1, 0);
}

void RefusedLinePage(DRV_O_DERODA& d, std::initializer_list<tagL3POINT> points)
{
    OneLinePage(d, points, 0, 36);
    g_nothingCut = true;
}

std::string FileAndPty(uint32_t model, const std::function<void(DRV_O_DERODA&)>& page,
                       const std::function<void(DRV_O_JobRec&)>& job, const std::function<void(ScratchRoot&)>& vcd)
{
    std::string file = TempPath("model_run.out");
    {
        Station s(model, DRV_O_Output::M_FILE, file, job, vcd);
        s.Connect();
        page(*s.d);
        s.Finish();
    }
    std::string viaFile = ReadFileBytes(file);
    // The port's record runs on across stations, so the length before this run marks where its own
    // bytes start. With 500 bytes recorded and a file of 200, the wait is for 700 and the
    // comparison starts at 500.
    size_t at0 = sv::pty::Record("COM5").size();
    {
        Station t(model, 5, std::string(), job, vcd);
        t.Connect();
        page(*t.d);
        t.Finish();
    }
    EXPECT_EQ(viaFile, sv::pty::WaitRecord("COM5", at0 + viaFile.size()).substr(at0)) << std::hex << model;
    return viaFile;
}

std::string FilePtyAndPrinter(uint32_t model, const std::function<void(DRV_O_DERODA&)>& page,
                              const std::function<void(DRV_O_JobRec&)>& job, const std::function<void(ScratchRoot&)>& vcd)
{
    std::string viaFile = FileAndPty(model, page, job, vcd);
    EXPECT_TRUE(spoolrig::Install());
    DRV_O_SetPrinterChooser(&spoolrig::ChooseRig);
    std::string document = spoolrig::NewJobFile("model_run_printer.bin");
    {
        Station t(model, DRV_O_Output::M_PRINTER, std::string(), job, vcd);
        t.Connect();
        page(*t.d);
        t.Finish();
    }
    // Reset once the station has ended, so that later runs don't pick the rig's printer.
    DRV_O_SetPrinterChooser(nullptr);
    EXPECT_EQ(viaFile, spoolrig::WaitJob(document, viaFile.size())) << std::hex << model;
    return viaFile;
}

void FontOn(ScratchRoot& root)
{
    root.SetDword("VCD\\VCD1", "FontGenerator", 1);
}

void SquarePage(DRV_O_DERODA& d, bool label)
{
    SquarePage(d, label ? "AB" : nullptr, 10);
}

void SquarePage(DRV_O_DERODA& d, const char* label, uint32_t size)
{
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    // The fifth point repeats the first to close the outline. Coordinates are micrometres: 10000
    // to 50000 is the 40 mm side.
    tagL3POINT pts[5] = {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0), tagL3POINT(50000, 40000, 0),
                         tagL3POINT(10000, 40000, 0), tagL3POINT(10000, 20000, 0)};
    ATR atrs[5] = {Pen(1, 0), Pen(1, 1), Pen(1, 1), Pen(1, 1), Pen(1, 1)};
    EXPECT_EQ(1, d.WriteLine(pts, atrs, 5, DRV_O_DERODA::LT_Boundary));
    if (label) {
        EXPECT_EQ(1, d.WriteText(label, tagL3POINT(20000, 25000, 0), tagL3POINT(1, 0, 0), size, 0, 1));
    }
    EXPECT_EQ(1, d.EndPage());
}

void RandomLine(unsigned& seed, int n, const std::function<ATR(int)>& atr, std::vector<tagL3POINT>& pts,
                std::vector<ATR>& atrs)
{
    pts.clear();
    atrs.clear();
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps, so a given seed yields the same points on every run. Seed 5
        // becomes 1222621274, which gives the point (298491, 413829). The caller's seed is
        // advanced too, so its next line continues the sequence.
        seed = seed * 1103515245u + 12345u;
        pts.push_back(tagL3POINT(static_cast<int32_t>(seed >> 12) % 1500000, static_cast<int32_t>(seed >> 4) % 800000, 0));
        atrs.push_back(atr(i));
    }
}

void KeepStream(const std::string& name, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out on
    // return. Binary mode keeps line ends as they are, and an existing file of that name is
    // replaced.
    std::ofstream(std::string(SV_TEST_BINARY_DIR) + "/" + name, std::ios::binary) << bytes;
}

Direct::Direct(uint32_t model, int preview, const std::function<void(ScratchRoot&)>& vcd)
{
    root.AddVCD(1, model, "Model");
    if (vcd)
        vcd(root);
    root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    drv.reset(DRV_O_FindCreator(model)(root.Root(), root.Product(), TempPath("direct_jobs.bin").c_str(), "", 1));
    drv->SetDefaultJob(drv->CreateDefaultJob());
    // The settings (and the VCD's last work job) are read now, not over a job put in use later.
    drv->LoadSettings();
    if (preview)
        drv->SetUsePreview(1);
    EXPECT_EQ(1, drv->Connect(1, nullptr, 1));
    // Drops what connecting sent, so that a test sees only the output of its own calls.
    rec.Out().bytes.clear();
    rec.Out().records.clear();
}

int Direct::Line(std::initializer_list<std::pair<tagL3POINT, ATR>> pts)
{
    DRV_O_PointList list;
    for (const auto& p : pts)
        list.Append(p.first, p.second);
    list.SetLineType(5);
    return drv->WritePoints(&list);
}

void Direct::Job(const std::function<void(DRV_O_JobRec&)>& f)
{
    // Starts from the default job each time, so changes from an earlier call don't add up. Ids run
    // 100, 101 and so on. The driver is handed a pointer to this member, which the next call
    // overwrites in place.
    m_job = *drv->GetDefaultJob();
    m_job.JobId = m_jobId++;
    f(m_job);
    drv->UseJob(&m_job);
}
