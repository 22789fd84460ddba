// The nest window's opening from the order manager's menu on the demo order, beside the least
// that the platform does to show the same screen the same way (the bare pair of
// bench/NestOpening.h: a bare splash made and destroyed, two bare full-screen frames shown and
// handed over as the station's start-up shows its pair), all watched the same way, by turns,
// five runs each. The station's splash stays its minimum of one second whatever the
// preparation takes, so the figure is the opening less that second. Goal: at most 3 times the
// bare pair (the ratio of the medians). The earlier reference, one bare full-screen window, is
// timed beside them and shown for comparison.
#include "bench/NestOpening.h"

using namespace nestopen;

namespace {

const int kRuns = 5;

}  // namespace

int main()
{
    bool available = false;
    if (const int rc = Prepare(&available); !available)
        return rc;
    PROCESS_INFORMATION program{};
    HWND main = StartProgram(kOrder, program);
    if (!main) {
        systest::ClearInstallation(kWorkspace);
        return 0;
    }
    const DWORD pid = program.dwProcessId;
    std::vector<double> opening, pair, bare, before, splash, after;
    int nestCaptures = 0, pairCaptures = 0, bareCaptures = 0;
    bool failed = false;
    for (int run = 0; run < kRuns && !failed; ++run) {
        Shown o;
        if (!OpenOnce(pid, main, &o)) {
            std::printf("run %d failed\n", run + 1);
            failed = true;
            break;
        }
        const Shown p = PairRun();
        const Shown b = BareRun();
        if (p.ms < 0 || b.ms < 0) {
            std::printf("run %d: a bare reference did not show the hide\n", run + 1);
            failed = true;
            break;
        }
        opening.push_back(o.ms);
        pair.push_back(p.ms);
        bare.push_back(b.ms);
        before.push_back(o.splashCame);
        splash.push_back(o.splashWent - o.splashCame);
        after.push_back(o.ms - o.splashWent);
        nestCaptures += o.captures;
        pairCaptures += p.captures;
        bareCaptures += b.captures;
        std::printf("run %d: nest window %.0f ms (%d captures; the splash seen at %.0f ms, gone at %.0f ms), bare "
                    "pair %.1f ms (%d captures), one bare window %.1f ms (%d captures)\n",
                    run + 1, o.ms, o.captures, o.splashCame, o.splashWent, p.ms, p.captures, b.ms, b.captures);
    }
    EndProgram(main, program);
    systest::ClearInstallation(kWorkspace);
    if (failed || opening.empty())
        return 1;
    const double o = Median(opening), p = Median(pair), b = Median(bare);
    const double beyond = o - kSplashMinimumMs;
    const double ratio = p > 0 ? beyond / p : 0.0;
    std::printf("nest window from the menu to its first whole paint: median %.0f ms (%d captures in all); bare pair "
                "with its splash %.1f ms (%d captures in all); one bare full-screen window %.1f ms (%d captures in "
                "all)\n",
                o, nestCaptures, p, pairCaptures, b, bareCaptures);
    std::printf("of the opening: %.0f ms until the splash is seen, %.0f ms of splash, %.0f ms from its going to the "
                "whole paint (medians)\n",
                Median(before), Median(splash), Median(after));
    std::printf("nest window opening less the splash's minimum of %.0f ms: %.0f ms; %.2f times one bare window "
                "(the earlier reference, compared only)\n",
                kSplashMinimumMs, beyond, b > 0 ? beyond / b : 0.0);
    std::printf("nest window opening less the splash's minimum: %.0f ms, %.2f times the bare pair (goal at most 3) "
                "%s\n",
                beyond, ratio, ratio <= 3.0 ? "met" : "missed");
    return 0;
}
