// The cutting library's inner work: arc expansion (the 6,000 quarter circles of 5 mm of a
// 300-piece nest; the capped 10 km arc), each beside as many points computed by a plain cos/sin
// loop, and the job file (1,990 jobs of one owner: GetJobList, SelectJob, SaveJob of a new job),
// beside one ReadFile of the whole job file and one WriteFile of it.
#include "cutting/models/DRV_O_HPGL.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
const char* ROOT = "SvCutCoreBench";

// The least an expansion into n points needs: each point's cos and sin, in one plain loop.
double PlainArcMs(size_t n, int runs)
{
    volatile double sink = 0;
    return svbench::MedianOfMs(runs, [&] {
        double s = 0;
        for (size_t i = 0; i < n; ++i) {
            const double a = double(i % 97) * 0.016;
            s += std::lround(5000.0 * std::cos(a)) + std::lround(5000.0 * std::sin(a));
        }
        sink = s;
    });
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

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalCapped = 1.24;
const double GoalList = 1.5;
const double GoalQuarter = 1.65;
const double GoalSave = 1.13;
const double GoalSelect = 0.92;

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
    const double quarterRef = PlainArcMs(points, 5);
    std::printf("6000 quarter circles of 5 mm expanded: %.2f ms, %zu points; as many by a cos/sin loop %.2f ms\n",
                quarter, points, quarterRef);
    svbench::Ratio("6000 quarter circles expanded", quarter, "a cos/sin loop of as many points", quarterRef,
                   GoalQuarter);
    DRV_O_PointList huge = Arc(0, 0, 1000000000);  // 10 km
    double capped = svbench::MedianOfMs(3, [&] {
        std::unique_ptr<DRV_O_PointList> p(hp.MakeDevicePoints(&huge, 3));
        points = p ? static_cast<size_t>(p->GetCount()) : 0;
    });
    const double cappedRef = PlainArcMs(points, 3);
    std::printf("the 10 km arc, capped: %.2f ms, %zu points; as many by a cos/sin loop %.2f ms\n", capped, points,
                cappedRef);
    svbench::Ratio("the 10 km arc, capped", capped, "a cos/sin loop of as many points", cappedRef, GoalCapped);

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
    const std::string bytes = svbench::PlainRead(jobs.c_str()), plain = jobs + ".plain";
    svbench::PlainWrite(plain.c_str(), bytes);
    const double readRef = svbench::MedianOfMs(5, [&] { svbench::PlainRead(plain.c_str()); });
    std::printf("GetJobList of %zu jobs: %.2f ms; one ReadFile of the job file's %zu bytes %.2f ms\n", listed, list,
                bytes.size(), readRef);
    svbench::Ratio("GetJobList", list, "one ReadFile of the job file", readRef, GoalList);
    double select = svbench::MedianOfMs(5, [&] { hp.SelectJob(1500); });
    std::printf("SelectJob: %.2f ms\n", select);
    svbench::Ratio("SelectJob", select, "one ReadFile of the job file", readRef, GoalSelect);
    hp.DeleteJob(1000);
    // Each turn saves a new job into a file of as many jobs (the one of the turn before deleted
    // first, untimed) and writes the reference, so that a busy CPU weighs on both alike; medians.
    std::vector<double> saves, writes;
    for (int turn = 0; turn < 7; ++turn) {
        if (turn > 0)
            hp.DeleteJob(job.JobId);
        job.JobId = -1;
        double t0 = svbench::NowMs();
        hp.SaveJob(&job);
        saves.push_back(svbench::NowMs() - t0);
        t0 = svbench::NowMs();
        svbench::PlainWrite(plain.c_str(), bytes);
        writes.push_back(svbench::NowMs() - t0);
    }
    const double save = svbench::Median(saves), writeRef = svbench::Median(writes);
    DeleteFileA(plain.c_str());
    std::printf("SaveJob of a new job: %.2f ms; one WriteFile of the job file %.2f ms (medians of 7, by turns)\n",
                save, writeRef);
    svbench::Ratio("SaveJob of a new job", save, "one WriteFile of the job file", writeRef, GoalSave);
    DeleteFileA(jobs.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + ROOT).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\") + ROOT).c_str());
    return 0;
}
