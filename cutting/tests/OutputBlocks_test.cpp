// The channel's blocks: a destination that takes its bytes in blocks (a file, nowhere) gets the
// commands, written one a call, gathered into blocks; they must reach it whole and in order at
// every point where the run hands them on (a full block, the page's end, the close), and the
// counts of what the channel took and of what has left must stay those of one write a command.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"
#include "cutting/tests/SpoolerRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

std::map<uint32_t, DRV_O_DriverCreator> DRV_O_ModelRows();

namespace {

// Commands of 1 to 42 bytes, and now and then one larger than a block.
std::string Command(int i)
{
    if (i % 1500 == 700)
        return std::string(100000, static_cast<char>('a' + i % 26));
    std::string c;
    for (int k = 0; k <= i % 41; ++k)
        c += static_cast<char>(' ' + (i * 7 + k) % 95);
    return c;
}

bool StartsWith(const std::string& all, const std::string& head)
{
    return all.size() >= head.size() && all.compare(0, head.size(), head) == 0;
}

}  // namespace

// Each write the channel takes is counted taken at once; what the destination holds has left
// (the recording keeps nothing back), and it is always the head of what was written. A hand-over
// that fails is reported by the write that made it, which takes nothing, and its bytes are never
// counted as left; later writes go on as they would on a file.
TEST(CuttingOutputBlocks, GatheredCommandsArriveInOrderAndTheCountsStay)
{
    struct Case
    {
        bool blocks;
        int failAfter;  // hand-overs that succeed before every later one fails (-1: none fails)
    };
    for (const Case c : {Case{false, -1}, Case{true, -1}, Case{true, 2}}) {
        SCOPED_TRACE(std::string(c.blocks ? "blocks" : "one write a command") + ", fail after " +
                     std::to_string(c.failAfter));
        ScratchRoot root;
        root.SetDword("VCD\\VCD1\\out", "method", DRV_O_Output::M_FILE);
        RecordingOutput rec;
        rec.Out().blockRoom = c.blocks ? 65536 : 0;
        rec.Out().failWriteAfter = c.failAfter;
        DRV_O_Output out(root.Root(), root.Product(), 1, 0);
        ASSERT_EQ(1, out.Open(1, 0, nullptr, 0));
        std::string want;  // what the channel took
        int failures = 0;
        const int commands = 8000;
        for (int i = 0; i < commands; ++i) {
            if (i == commands / 2) {
                // The page's end: everything taken so far reaches the destination.
                const int r = out.Flush();
                if (c.failAfter < 0) {
                    EXPECT_EQ(1, r);
                    EXPECT_EQ(want, rec.Out().bytes);
                }
            }
            const std::string cmd = Command(i);
            const int r = out.Write(cmd.data(), static_cast<uint32_t>(cmd.size()));
            if (r < 1) {
                EXPECT_EQ(-1004, r) << i;
                ++failures;
            } else {
                EXPECT_EQ(static_cast<int>(cmd.size()), r) << i;
                want += cmd;
            }
            ASSERT_EQ(want.size(), out.GetTaken()) << i;
            ASSERT_TRUE(StartsWith(want, rec.Out().bytes)) << i;
            if (!c.blocks) {
                ASSERT_EQ(want, rec.Out().bytes) << i;
            }
            if (c.failAfter < 0) {
                ASSERT_EQ(rec.Out().bytes.size(), out.GetLeft()) << i;
            }
        }
        const uint64_t leftBefore = out.GetLeft();
        const int closed = out.Close(0);
        if (c.failAfter < 0) {
            EXPECT_EQ(1, closed);
            EXPECT_EQ(0, failures);
            EXPECT_EQ(want, rec.Out().bytes);
            EXPECT_EQ(want.size(), out.GetLeft());
            if (c.blocks)
                EXPECT_LT(rec.Out().writes, commands / 50);
            else
                EXPECT_EQ(commands, rec.Out().writes);
        } else {
            // Two blocks left; the rest was lost, and said so, never counted as left.
            EXPECT_EQ(-1004, closed);
            EXPECT_GT(failures, 0);
            EXPECT_EQ(2, rec.Out().writes);
            EXPECT_TRUE(StartsWith(want, rec.Out().bytes));
            EXPECT_LT(rec.Out().bytes.size(), want.size());
            EXPECT_LE(out.GetLeft(), static_cast<uint64_t>(rec.Out().bytes.size()));
            EXPECT_EQ(leftBefore, out.GetLeft());
        }
    }
}

// The edges of a block (the recording's, 65,536 bytes): a command that fills it to the last byte waits, the next
// one hands it on; a command of a whole block goes after the bytes before it, one larger than a
// block straight after them; the page's end and the close hand on what is left. When the n-th
// hand-over fails, the step that makes it says so, the destination keeps exactly the bytes of
// the hand-overs before, and only those count as left.
TEST(CuttingOutputBlocks, BlockEdgesAndAFailedHandOver)
{
    const uint32_t kBlock = 65536;
    struct Step
    {
        uint32_t write;  // bytes of the command; 0: the page's end
        size_t held;     // what the destination has after it
    };
    const Step steps[] = {
        {kBlock - 1, 0},                // gathered
        {1, 0},                         // the block full to its last byte
        {1, kBlock},                    // does not fit: the block handed on
        {kBlock, kBlock + 1},           // the byte before it goes first
        {kBlock + 1, 3 * kBlock + 2},   // the block, then the command itself
        {10, 3 * kBlock + 2},           // gathered
        {0, 3 * kBlock + 12},           // the page's end
        {7, 3 * kBlock + 12},           // gathered; the close hands it on
    };
    // The hand-overs of a run that fails nowhere, in order, and the step that makes each (8: the
    // close). A run whose hand-over fails stops at the step that reports it.
    const size_t handed[] = {kBlock, 1, kBlock, kBlock + 1, 10, 7};
    const size_t madeBy[] = {2, 3, 4, 4, 6, 8};
    for (int failAfter = -1; failAfter < 6; ++failAfter) {
        SCOPED_TRACE("hand-overs before the failure: " + std::to_string(failAfter));
        ScratchRoot root;
        root.SetDword("VCD\\VCD1\\out", "method", DRV_O_Output::M_FILE);
        RecordingOutput rec;
        rec.Out().blockRoom = kBlock;
        rec.Out().failWriteAfter = failAfter;
        DRV_O_Output out(root.Root(), root.Product(), 1, 0);
        ASSERT_EQ(1, out.Open(1, 0, nullptr, 0));
        const size_t failingStep = failAfter < 0 ? SIZE_MAX : madeBy[failAfter];
        size_t kept = 0;  // what the destination must keep
        for (int k = 0; k < failAfter; ++k)
            kept += handed[k];
        std::string want;  // what the channel took
        for (size_t s = 0; s < sizeof(steps) / sizeof(steps[0]) && s <= failingStep; ++s) {
            int r;
            if (steps[s].write == 0) {
                r = out.Flush();
            } else {
                const std::string cmd(steps[s].write, static_cast<char>('A' + s));
                r = out.Write(cmd.data(), steps[s].write);
                if (r >= 1) {
                    EXPECT_EQ(static_cast<int>(steps[s].write), r) << "step " << s;
                    want += cmd;
                }
            }
            EXPECT_EQ(want.size(), out.GetTaken()) << "step " << s;
            if (s == failingStep) {
                EXPECT_EQ(-1004, r) << "step " << s << " made the failing hand-over";
            } else {
                EXPECT_EQ(1, r >= 1 ? 1 : r) << "step " << s;
                EXPECT_EQ(steps[s].held, rec.Out().bytes.size()) << "step " << s;
                EXPECT_TRUE(rec.Out().bytes == want.substr(0, rec.Out().bytes.size())) << "step " << s;
                EXPECT_EQ(rec.Out().bytes.size(), out.GetLeft()) << "step " << s;
            }
        }
        const int closed = out.Close(0);
        if (failAfter < 0) {
            EXPECT_EQ(1, closed);
            EXPECT_TRUE(want == rec.Out().bytes);
            EXPECT_EQ(6, rec.Out().writes);
        } else {
            // The close fails too: of its own hand-over, or, when the run stopped at the step
            // that reported the one before, as an output with a lost block. A write that went
            // past the block (the fourth hand-over) was never taken: nothing of what the channel
            // took is lost then.
            EXPECT_EQ(failAfter == 5 ? -1004 : failAfter == 3 ? 1 : -1009, closed);
            EXPECT_EQ(kept, rec.Out().bytes.size());
            EXPECT_TRUE(rec.Out().bytes == want.substr(0, kept));
        }
        EXPECT_EQ(rec.Out().bytes.size(), out.GetLeft());
    }
}

namespace {

// Three pages of lines of random points, each with a command passed by, in the stations' order;
// after each line and page the channel's counts, and at each page's end what the destination
// has (when recorded).
struct PagesRun
{
    std::vector<uint64_t> taken, left;
    std::vector<std::string> atPageEnd;
};
PagesRun Pages(DRV_O_DERODA& d, const RecordedOutput* rec)
{
    PagesRun run;
    unsigned seed = 5;
    std::vector<tagL3POINT> pts;
    std::vector<ATR> atrs;
    for (int page = 0; page < 3; ++page) {
        EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
        for (int line = 0; line < 250; ++line) {
            RandomLine(seed, 20 + line % 17, [](int i) { return Pen(2, i > 0); }, pts, atrs);
            EXPECT_EQ(1, d.WriteLine(pts.data(), atrs.data(), static_cast<int>(pts.size()), DRV_O_DERODA::LT_Boundary)) << d.GetError();
            if (line == 125) {
                EXPECT_EQ(1, d.ByPass("\r\n;passed by;\r\n", 15));
            }
            uint64_t taken = 0, left = 0;
            EXPECT_EQ(1, d.GetOutputCounts(&taken, &left));
            run.taken.push_back(taken);
            run.left.push_back(left);
        }
        EXPECT_EQ(1, d.EndPage());
        uint64_t taken = 0, left = 0;
        EXPECT_EQ(1, d.GetOutputCounts(&taken, &left));
        run.taken.push_back(taken);
        run.left.push_back(left);
        if (rec)
            run.atPageEnd.push_back(rec->bytes);
    }
    return run;
}

}  // namespace

// Every model: the File method (its commands gathered into blocks) writes the very bytes that a
// destination taking one write a command gets; a recording that takes blocks has, at each page's
// end, exactly the bytes written up to it, and the counts after every line are the same.
TEST(CuttingOutputBlocks, EveryModelWritesTheSameBytesInBlocksAsOneWriteACommand)
{
    const std::string file = TempPath("output_blocks.out");
    for (const auto& row : DRV_O_ModelRows()) {
        const uint32_t model = row.first;
        SCOPED_TRACE(std::to_string(model));
        std::string one;
        PagesRun single;
        {
            RecordingOutput rec;
            Station s(model, DRV_O_Output::M_FILE, file, SecondTool);
            s.Connect();
            single = Pages(*s.d, &rec.Out());
            s.Finish();
            one = rec.Out().bytes;
        }
        ASSERT_GT(one.size(), 3u * 65536u) << "the pages fill several blocks";
        {
            RecordingOutput rec;
            rec.Out().blockRoom = 65536;
            Station s(model, DRV_O_Output::M_FILE, file, SecondTool);
            s.Connect();
            const PagesRun blocks = Pages(*s.d, &rec.Out());
            s.Finish();
            EXPECT_TRUE(one == rec.Out().bytes);
            EXPECT_LT(rec.Out().writes, 40);
            EXPECT_EQ(single.taken, blocks.taken);
            ASSERT_EQ(3u, blocks.atPageEnd.size());
            for (size_t page = 0; page < 3; ++page) {
                EXPECT_TRUE(single.atPageEnd[page] == blocks.atPageEnd[page]) << "page " << page;
            }
            for (size_t i = 0; i < blocks.left.size(); ++i) {
                ASSERT_LE(blocks.left[i], blocks.taken[i]) << i;
                ASSERT_LE(i == 0 ? 0 : blocks.left[i - 1], blocks.left[i]) << i;
            }
            // At a page's end everything taken has left.
            for (size_t page = 1; page <= 3; ++page) {
                const size_t at = page * 251 - 1;
                EXPECT_EQ(blocks.taken[at], blocks.left[at]) << "page " << page;
            }
        }
        {
            DeleteFileA(file.c_str());
            Station s(model, DRV_O_Output::M_FILE, file, SecondTool);
            s.Connect();
            const PagesRun toFile = Pages(*s.d, nullptr);
            s.Finish();
            EXPECT_EQ(single.taken, toFile.taken);
            EXPECT_TRUE(one == ReadFileBytes(file)) << "the file differs from the commands written";
        }
    }
    DeleteFileA(file.c_str());
}

// A destination that fails one hand-over and takes the next ones (a disk that filled for a
// moment during the run and was freed): the run writes its line again, as the stations do after
// a time-out, and goes on; the output has a hole where the block was lost. The close says so,
// on a nest of one page (the lost block a full one) and on pages of 20 pieces (lost at a page's
// end), where it used to answer success; the count of what left never passes what the
// destination holds. The rig's raw printer on a full disk: the spooler takes every write and
// loses the bytes as the document ends; its close says so as the file's does, and nothing is
// counted as left.
TEST(CuttingOutputBlocks, ABlockLostOnTheWayFailsTheClose)
{
    struct Case
    {
        const char* what;
        int pages;
        int piecesPerPage;
        int pointsPerPiece;
    };
    enum Kind { kNoneFails, kOneFails, kSpoolerOnAFullDisk };
    const char* const kinds[] = {", none fails", ", one hand-over fails", ", the spooler on a full disk"};
    const Case cases[] = {{"one page", 1, 60, 120}, {"pages of 20", 3, 20, 20}};
    for (const Case& c : cases) {
        for (const Kind kind : {kNoneFails, kOneFails, kSpoolerOnAFullDisk}) {
            SCOPED_TRACE(std::string(c.what) + kinds[kind]);
            std::unique_ptr<RecordingOutput> rec;
            if (kind == kSpoolerOnAFullDisk) {
                ASSERT_TRUE(spoolrig::Install());
                spoolrig::FullDiskJob();
                DRV_O_SetPrinterChooser(&spoolrig::ChooseRig);
            } else {
                rec.reset(new RecordingOutput);
                rec->Out().blockRoom = 16384;
                rec->Out().failOnce = kind == kOneFails ? 1 : -1;
            }
            Station st(0x1000, kind == kSpoolerOnAFullDisk ? DRV_O_Output::M_PRINTER : DRV_O_Output::M_FILE);
            st.Connect();
            int failed = 0;
            for (int page = 0; page < c.pages; ++page) {
                ASSERT_EQ(1, st.d->NewPage(DRV_O_DERODA::ST_Job));
                for (int piece = 0; piece < c.piecesPerPage; ++piece) {
                    std::vector<tagL3POINT> pts;
                    std::vector<ATR> atrs;
                    for (int i = 0; i < c.pointsPerPiece; ++i) {
                        pts.push_back(tagL3POINT(piece * 20000 + (i % 10) * 1000, page * 200000 + (i / 10) * 1000, 0));
                        atrs.push_back(Pen(1, i > 0));
                    }
                    const int n = static_cast<int>(pts.size());
                    if (st.d->WriteLine(pts.data(), atrs.data(), n, DRV_O_DERODA::LT_Boundary) < 1) {
                        ++failed;
                        EXPECT_EQ(1, st.d->WriteLine(pts.data(), atrs.data(), n, DRV_O_DERODA::LT_Boundary));
                    }
                }
                if (st.d->EndPage() < 1)
                    ++failed;
            }
            uint64_t taken = 0, left = 0;
            const int closed = st.d->CloseDriver();
            DRV_O_SetPrinterChooser(nullptr);
            EXPECT_EQ(1, st.d->GetOutputCounts(&taken, &left));
            // A full disk holds nothing of the document.
            const size_t held = rec ? rec->Out().bytes.size() : 0;
            std::printf("%s: %zu of %llu bytes reached the destination, %llu counted as left, close %d\n",
                        (std::string(c.what) + kinds[kind]).c_str(), held, static_cast<unsigned long long>(taken),
                        static_cast<unsigned long long>(left), closed);
            EXPECT_LE(left, static_cast<uint64_t>(held));
            if (kind == kNoneFails) {
                EXPECT_EQ(1, closed);
                EXPECT_EQ(0, failed);
                EXPECT_EQ(taken, static_cast<uint64_t>(held));
                continue;
            }
            EXPECT_EQ(kind == kOneFails ? 1 : 0, failed) << "the failing hand-over is reported by the step that made it";
            EXPECT_LT(held, taken) << "the output has a hole";
            EXPECT_EQ(0, closed) << "a lost block is no success";
            EXPECT_EQ(20, st.d->GetError()) << st.d->GetErrorTxt(st.d->GetError());
            EXPECT_EQ(1, st.d->FreeDriver());
        }
    }
}
