// The cutting library's inner work: arc expansion (the 6,000 quarter circles of 5 mm of a
// 300-piece nest in under 15 ms; the capped 10 km arc in under 100 ms) and the job file
// (1,990 jobs of one owner: GetJobList under 150 ms, SelectJob under 20 ms, SaveJob of a new
// job under 50 ms).
#include "cutting/models/DRV_O_HPGL.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {
const char* ROOT = "SvCutCoreBench";

const char* Verdict(double ms, double goal)
{
    return ms < goal ? "ok" : "OVER";
}

DRV_O_PointList Arc(int32_t cx, int32_t cy, int32_t r)
{
    DRV_O_PointList arc;
    ATR a;
    a.SetPen(1, 1);
    arc.Append(tagL3POINT(cx + r, cy, 0), a);
    arc.Append(tagL3POINT(cx, cy, 0), a);
    arc.Append(tagL3POINT(cx, cy + r, 0), a);
    arc.Append(tagL3POINT(cx + r * 7 / 10, cy + r * 7 / 10, 0), a);
    return arc;
}
}  // namespace

int main()
{
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string jobs = std::string(tmp) + "cutting_core_bench_jobs.bin";
    DeleteFileA(jobs.c_str());
    DRV_O_HP_General hp(ROOT, "Sarvel\\DerOda", jobs.c_str(), "", 1);
    hp.SetDefaultJob(hp.CreateDefaultJob());

    DRV_O_PointList arc = Arc(100000, 100000, 5000);
    size_t points = 0;
    double quarter = svbench::MedianOfMs(5, [&] {
        points = 0;
        for (int i = 0; i < 6000; ++i) {
            std::unique_ptr<DRV_O_PointList> p(hp.MakeDevicePoints(&arc, 3));
            points += p ? static_cast<size_t>(p->GetCount()) : 0;
        }
    });
    std::printf("6000 quarter circles of 5 mm expanded: %.2f ms, %zu points (goal 15 ms) %s\n", quarter, points,
                Verdict(quarter, 15.0));
    svbench::Figure("6000 quarter circles expanded", quarter, " ms", 15.0);
    DRV_O_PointList huge = Arc(0, 0, 1000000000);  // 10 km
    double capped = svbench::MedianOfMs(3, [&] {
        std::unique_ptr<DRV_O_PointList> p(hp.MakeDevicePoints(&huge, 3));
        points = p ? static_cast<size_t>(p->GetCount()) : 0;
    });
    std::printf("the 10 km arc, capped: %.2f ms, %zu points (goal 100 ms) %s\n", capped, points, Verdict(capped, 100.0));
    svbench::Figure("the 10 km arc, capped", capped, " ms", 100.0);

    // 1,990 jobs of one owner.
    DRV_O_JobRec job = *hp.GetDefaultJob();
    double fill0 = svbench::NowMs();
    for (int i = 0; i < 1990; ++i) {
        job.JobId = -1;
        snprintf(job.Name, sizeof(job.Name), "job %d", i);
        if (!hp.SaveJob(&job)) {
            std::printf("the job file could not be filled (%d)\n", hp.GetError());
            return 1;
        }
    }
    std::printf("1990 jobs stored: %.0f ms\n", svbench::NowMs() - fill0);
    size_t listed = 0;
    double list = svbench::MedianOfMs(5, [&] {
        DRV_O_JobListItem** l = hp.GetJobList();
        listed = 0;
        for (DRV_O_JobListItem** p = l; p && *p; ++p)
            ++listed;
        DRV_O_Jobs::FreeJobList(l);
    });
    std::printf("GetJobList of %zu jobs: %.2f ms (goal 150 ms) %s\n", listed, list, Verdict(list, 150.0));
    svbench::Figure("GetJobList", list, " ms", 150.0);
    double select = svbench::MedianOfMs(5, [&] { hp.SelectJob(1500); });
    std::printf("SelectJob: %.2f ms (goal 20 ms) %s\n", select, Verdict(select, 20.0));
    svbench::Figure("SelectJob", select, " ms", 20.0);
    hp.DeleteJob(1000);
    double save = svbench::MedianOfMs(1, [&] {
        job.JobId = -1;
        hp.SaveJob(&job);
    });
    std::printf("SaveJob of a new job: %.2f ms (goal 50 ms) %s\n", save, Verdict(save, 50.0));
    svbench::Figure("SaveJob of a new job", save, " ms", 50.0);
    DeleteFileA(jobs.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + ROOT).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\") + ROOT).c_str());
    return 0;
}
