// The nest window's opening as the order grows: the demo order's pieces repeated under new names
// (each with the demo's three sizes) into orders of about 28, 3,160 and 6,320 variants, each
// opened from the order manager's menu and watched as bench/NestOpening.h does, three runs each.
// Goal: the opening of the two large orders at most 1.2 times that of the small one (medians).
// Beside it, the layout pieces made from as many input records (HN_NestLayout::AddInputPiece, one
// record per variant with the names of a pattern export): goal, the time a record at 6,320
// records at most 1.5 times the time a record at 1,395 (it grows with its work, linearly).
#include "bench/NestOpening.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "ordermanager/order/OrderIO.h"
#include "ordermanager/order/OrderFiles.h"
#include "ordermanager/order/OrderPieces.h"
#include "common/SvHeap.h"

#include <cmath>

using namespace nestopen;

namespace {

const int kRuns = 3;

// The demo order with its pieces repeated under new names until it holds at least `pieces`
// pieces, saved as `name` in the orders folder: its variants, or -1 when it cannot be made.
int GrowOrder(int pieces, const std::string& name)
{
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof before, before);
    // The order names its cut files relative to the workspace.
    SetCurrentDirectoryA(kWorkspace);
    int variants = -1;
    CLS_Order order;
    if (LoadOrder(order, nullptr, kOrder) == 1) {
        const int demo = int(order.pieces->GetCount());
        for (int i = demo, copy = 1; i < pieces; ++i) {
            const int from = (i - demo) % demo;
            if (i > demo && from == 0)
                ++copy;
            const int at = order.pieces->Duplicate(from);
            const std::string n = std::string(order.pieces->GetName(from)) + "-" + std::to_string(copy);
            if (at < 0 || order.pieces->SetName(n.c_str(), at) < 0)
                break;
        }
        variants = 0;
        for (uint32_t i = 0; i < order.pieces->GetCount(); ++i)
            for (int v = 0; order.pieces->GetVariant(int(i), v); ++v)
                ++variants;
        *order.files->fileName = CLS_FileName((std::string(kWorkspace) + "\\orders\\" + name).c_str());
        if (SaveOrder(order, nullptr, 0) != 1)
            variants = -1;
    }
    SetCurrentDirectoryA(before);
    return variants;
}

// The median opening of the order, kRuns runs; -1 when a run failed.
double Openings(const std::string& order, int variants)
{
    PROCESS_INFORMATION program{};
    HWND main = StartProgram(order.c_str(), program);
    if (!main)
        return -1;
    const DWORD pid = program.dwProcessId;
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        Shown o;
        if (!OpenOnce(pid, main, &o))
            break;
        ms.push_back(o.ms);
        std::printf("%d variants, run %d: nest window %.0f ms (%d captures)\n", variants, run + 1, o.ms, o.captures);
    }
    EndProgram(main, program);
    return int(ms.size()) == kRuns ? Median(ms) : -1;
}

// Input records as a pattern export gives them: piece names of the style's prefix and a number
// (joined by a hyphen or not), three sizes, one width, a few hundred points each.
std::vector<HN_CLS_IOKUS> Records(int n, bool hyphens)
{
    std::vector<HN_CLS_IOKUS> out(static_cast<size_t>(n));
    std::vector<tagAPOINT> outline(300);
    const char* sizes[] = {"7", "8", "9"};
    for (int p = 0; p < n; ++p) {
        const double scale = 0.95 + 0.05 * (p % 3);
        for (size_t i = 0; i < outline.size(); ++i) {
            const double a = 2 * 3.14159265358979 * double(i) / double(outline.size() - 1);
            ATR at;
            at.SetPen(1, i > 0);
            outline[i] = tagAPOINT(float(4000 * scale * std::cos(a)), float(2500 * scale * std::sin(a)), at);
        }
        HN_CLS_IOKUS& r = out[size_t(p)];
        char name[32];
        snprintf(name, sizeof name, hyphens ? "LOAFER-VAMP-%04d" : "LOAFERVAMP%04d", p / 3);
        r.SetName(name, sizes[p % 3], "F", "LOAFER");
        snprintf(r.materialText, sizeof r.materialText, "%s", "CALF");
        r.SetPoints(outline.data(), int(outline.size()), int(outline.size()));
        r.boundaryBox.SetF(float(-4200 * scale), float(2700 * scale), float(4200 * scale), float(-2700 * scale));
        r.orderedOriginals = r.orderedFlipped = 1;
    }
    return out;
}

// The median time of making the layout pieces of n records, in ms.
double AddAll(int n, bool hyphens)
{
    const std::vector<HN_CLS_IOKUS> records = Records(n, hyphens);
    std::vector<double> ms;
    for (int run = 0; run < 5; ++run) {
        HN_NestLayout layout(1, 0);
        layout.pieces = SvHeapAllocArray<HN_NestKus*>(size_t(n) + 1);
        const double t0 = svbench::NowMs();
        for (const HN_CLS_IOKUS& r : records)
            layout.AddInputPiece(r, false, true);
        ms.push_back(svbench::NowMs() - t0);
    }
    return Median(ms);
}

}  // namespace

int main()
{
    // The layout pieces first: they need no display.
    const int counts[] = {28, 1395, 3160, 6320};
    for (bool hyphens : {false, true}) {
        const char* names = hyphens ? "names with hyphens" : "names of letters and digits";
        double perRecord[4] = {};
        for (int i = 0; i < 4; ++i) {
            const double ms = AddAll(counts[i], hyphens);
            perRecord[i] = ms / counts[i];
            std::printf("layout pieces of %d records, %s: median %.2f ms, %.2f us a record\n", counts[i], names, ms,
                        1000.0 * perRecord[i]);
        }
        const double growth = perRecord[1] > 0 ? perRecord[3] / perRecord[1] : 0.0;
        std::printf("layout pieces, %s: the time a record at 6320 records against 1395: %.2f times (goal at most "
                    "1.5) %s\n",
                    names, growth, growth <= 1.5 ? "met" : "missed");
    }

    bool available = false;
    if (const int rc = Prepare(&available); !available)
        return rc;
    // Demo pieces of three sizes each: 9, 1054 and 2107 pieces.
    const int pieces[] = {9, 1054, 2107};
    double opening[3] = {};
    int variants[3] = {};
    bool failed = false;
    for (int i = 0; i < 3 && !failed; ++i) {
        const std::string name = "Grown" + std::to_string(pieces[i]) + ".ord";
        variants[i] = GrowOrder(pieces[i], name);
        if (variants[i] < 0) {
            std::printf("the order of %d pieces cannot be made\n", pieces[i]);
            failed = true;
            break;
        }
        opening[i] = Openings(std::string(kWorkspace) + "\\orders\\" + name, variants[i]);
        failed = opening[i] < 0;
    }
    systest::ClearInstallation(kWorkspace);
    if (failed)
        return 1;
    for (int i = 1; i < 3; ++i) {
        const double ratio = opening[0] > 0 ? opening[i] / opening[0] : 0.0;
        std::printf("nest window opening at %d variants: median %.0f ms, %.2f times the opening at %d variants "
                    "(%.0f ms) (goal at most 1.2) %s\n",
                    variants[i], opening[i], ratio, variants[0], opening[0], ratio <= 1.2 ? "met" : "missed");
    }
    return 0;
}
