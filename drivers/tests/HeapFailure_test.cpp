// An import and an export walked through every allocation of the driver library: each one is
// refused in turn, and each refusal must be reported as a failure, leave nothing on the heap and
// leave the file that was there before.
#include "common/IOKUS.h"
#include "common/MK_LIST.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "common/tests/support/SvTestSupport.h"
#include "drivers/tests/DxfTestUtil.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/dxf/ImportDXF.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fault switch and the counters of one module's copy of the heap helpers.
struct ModuleHeap {
    void (*failAfter)(long) = nullptr;
    uint64_t (*allocations)() = nullptr;
    long (*live)() = nullptr;

    explicit ModuleHeap(const char* module)
    {
        HMODULE m = GetModuleHandleA(module);
        if (!m)
            return;
        const SvHeapHooks hooks = SvHeapHooksOf(m);
        failAfter = hooks.failAfter;
        allocations = hooks.allocations;
        live = hooks.live;
    }
    bool Usable() const { return failAfter && allocations && live; }
};

// Blocks alive in every module a piece passes through: taken in the library, freed here.
long LiveEverywhere(const ModuleHeap& drivers, const ModuleHeap& runtime)
{
    return drivers.live() + runtime.live() + SvHeapLiveBlocks();
}

// What a run gave of each piece: its points, or the kind of failure it reported.
enum : long { kFormat = -1, kMemory = -2, kOther = -3, kNull = -4 };

std::vector<long> Import(const std::string& file)
{
    std::vector<long> out;
    try {
        ImportDXF imp(file.c_str());
        const unsigned n = imp.NumKusu();
        for (unsigned i = 0; i < n; ++i) {
            try {
                std::unique_ptr<CLS_IOKUS> k(imp.GetKus(i, 0, 0));
                out.push_back(k ? long(k->outlineCount) : kNull);
            } catch (const TEState::TEFormat&) {
                out.push_back(kFormat);
            } catch (const TEState::TEMemory&) {
                out.push_back(kMemory);
            } catch (...) {
                out.push_back(kOther);
            }
        }
    } catch (const TEState::TEMemory&) {
        out.assign(1, kMemory);
    } catch (...) {
        out.assign(1, kOther);
    }
    return out;
}

// A cut file of the pieces as the system writes one; false when a step said it failed.
bool WriteCut(const std::string& path, std::vector<CLS_IOKUS>& pieces)
{
    try {
        DRV_PltCut drv;
        std::string name = path;
        if (drv.Create(&name[0]) != 1 || drv.W_Job("SHOES.STY", "Shoes", 0, -25, 5) != 1)
            return false;
        for (CLS_IOKUS& k : pieces)
            if (drv.WriteKus(k, 1, 0) == 0)
                return false;
        return drv.W_Job("SHOES.STY", "Shoes", int(pieces.size()), -25, 5) == 1 && drv.W_JobEnd() == 1 &&
               drv.W_FileEnd() == 1;
    } catch (...) {
        return false;
    }
}

class HeapFailureWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(drivers_.Usable()) << "Drivers.dll exports no heap switch";
        ASSERT_TRUE(runtime_.Usable()) << "YRDLL.dll exports no heap switch";
    }
    void TearDown() override { drivers_.failAfter(-1); }

    ModuleHeap drivers_{"Drivers.dll"};
    ModuleHeap runtime_{"YRDLL.dll"};
};

TEST_F(HeapFailureWalk, EveryRefusedAllocationOfADxfImportIsReportedAndLeaksNothing)
{
    // Two pieces of lines, arcs and a polyline, with a drill point each.
    dxftest::Dxf d;
    d.Layers({{"0", 7}, {"DRILL", 1}}).BeginBlocks();
    d.Block("VAMP").Square("0", 0, 0, 40).Point("DRILL", 10, 10).EndBlock();
    d.Block("QUARTER")
        .Polyline("0", {{{0, 0, 0}, {60, 0, 0.4}, {60, 30, 0}, {0, 30, -0.3}}}, true)
        .Circle("DRILL", 20, 15, 2)
        .EndBlock();
    d.EndSection();
    const std::string file = d.Save("heapwalk.dxf");
    const uint64_t first = drivers_.allocations();
    const std::vector<long> whole = Import(file);
    const uint64_t asked = drivers_.allocations() - first;
    ASSERT_FALSE(whole.empty());
    ASSERT_GT(whole[0], 0) << "the fixture's first piece imports";
    ASSERT_GT(asked, 0u) << "the import takes nothing through the heap helpers";

    for (uint64_t n = 0; n < asked; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(asked) + " refused");
        const long before = LiveEverywhere(drivers_, runtime_);
        drivers_.failAfter(long(n));
        const std::vector<long> got = Import(file);
        drivers_.failAfter(-1);
        EXPECT_EQ(before, LiveEverywhere(drivers_, runtime_));
        // Each piece is what it was, or it says that memory ran out: never other points.
        if (got.size() == 1 && got[0] == kMemory)
            continue;
        ASSERT_EQ(whole.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i] != whole[i]) {
                EXPECT_EQ(kMemory, got[i]) << "piece " << i;
            }
        }
    }
}

TEST_F(HeapFailureWalk, EveryRefusedAllocationOfACutFileWriteIsReportedAndLeaksNothing)
{
    std::vector<CLS_IOKUS> pieces(3);
    for (size_t k = 0; k < pieces.size(); ++k) {
        std::vector<tagAPOINT> pts;
        for (int i = 0; i <= 40; ++i) {
            ATR a;
            a.SetUpDown(i ? 1 : 0);
            const float t = float(i) * 6.2831853f / 40.0f;
            pts.push_back(tagAPOINT(1000.0f * float(k) + 400.0f * std::cos(t), 400.0f * std::sin(t), a));
        }
        const std::string name = "Piece " + std::to_string(k);
        pieces[k].SetName(name.c_str(), "7", "M");
        pieces[k].SetPoints(pts.data(), int(pts.size()), int(pts.size()));
        pieces[k].boundaryBox = FRECT(1000.0f * float(k) - 400.0f, 400.0f, 1000.0f * float(k) + 400.0f, -400.0f);
    }
    const std::string path = svtest::TempDir() + "\\walk.cut";
    const uint64_t first = drivers_.allocations();
    ASSERT_TRUE(WriteCut(path, pieces));
    const uint64_t asked = drivers_.allocations() - first;
    const std::string whole = svtest::ReadFileBytes(path);
    ASSERT_GT(asked, 0u) << "the writer takes nothing through the heap helpers";

    for (uint64_t n = 0; n < asked; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(asked) + " refused");
        DeleteFileA(path.c_str());
        const long before = LiveEverywhere(drivers_, runtime_);
        drivers_.failAfter(long(n));
        const bool written = WriteCut(path, pieces);
        drivers_.failAfter(-1);
        EXPECT_EQ(before, LiveEverywhere(drivers_, runtime_));
        if (written) {
            EXPECT_EQ(whole, svtest::ReadFileBytes(path)) << "reported written, but the file differs";
        }
    }
}

}  // namespace
