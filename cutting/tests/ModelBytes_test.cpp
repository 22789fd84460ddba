// Every model's bytes for a plot sent the way the stations send a calibration plot and a cut:
// one point per call, pen up and down in turn, and short lines whose pens change inside them,
// held against the size and checksum of what the models wrote before the look-ups and the
// number writing of the output core were made faster. The device stream and the preview
// records of the same plot are both checked, with line types on and off.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

std::map<uint32_t, DRV_O_DriverCreator> DRV_O_ModelRows();

namespace {

struct Digest
{
    uint64_t hash = 1469598103934665603ull;
    uint64_t size = 0;
    void Add(const void* data, size_t n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
        size += n;
    }
    void Add(int32_t v) { Add(&v, sizeof v); }
};

// Marks as the calibration plot sends them, with pens and line types that change between
// blocks (a tool change, a pen without a tool, a line type on no layer), points on halves of a
// device step and below zero, and arc flags a mark never keeps.
struct MarkBlock
{
    DRV_O_DERODA::LineType lt;
    std::vector<tagLPOINT> points;
    std::vector<ATR> atrs;
};
// seedAfter: where the marks leave the generator, for what follows them.
std::vector<MarkBlock> PlotMarks(unsigned* seedAfter = nullptr)
{
    std::vector<MarkBlock> blocks;
    unsigned seed = 11;
    for (int i = 0; i < 1200; ++i) {
        const int block = i / 150;
        const uint16_t pen = static_cast<uint16_t>(block % 4 == 3 ? 7 : 1 + block % 2);
        const DRV_O_DERODA::LineType lt = static_cast<DRV_O_DERODA::LineType>(block < 4 ? 1 + block % 2 : 3 + block % 3);
        seed = seed * 1103515245u + 12345u;
        // 25 micrometres is a whole step at "unit" 40; the odd twelves and thirteens fall on
        // either side of a half.
        const int32_t x = static_cast<int32_t>((seed >> 8) % 60000) * 25 + (i % 3 == 0 ? 12 : i % 3 == 1 ? 13 : 0) - 20000;
        const int32_t y = static_cast<int32_t>((seed >> 4) % 40000) * 25 - (i % 5 == 0 ? 12 : 0);
        if (i % 150 == 0)
            blocks.push_back({lt, {}, {}});
        ATR a = Pen(pen, i % 2);
        if (i % 7 == 0)
            a.SetArc(1);
        blocks.back().points.push_back(tagLPOINT(x, y));
        blocks.back().atrs.push_back(a);
    }
    if (seedAfter)
        *seedAfter = seed;
    return blocks;
}

// The marks one per call, then lines of up to 7 points whose pens change inside them. Each
// call's result and error go into the digest with the bytes.
void Plot(DRV_O_DERODA& d, Digest& calls)
{
    calls.Add(d.NewPage(DRV_O_DERODA::ST_Job));
    unsigned seed = 0;
    for (const MarkBlock& b : PlotMarks(&seed))
        for (size_t i = 0; i < b.points.size(); ++i) {
            calls.Add(d.WritePoint(b.points[i], b.atrs[i], b.lt));
            calls.Add(d.GetError());
        }
    for (int l = 0; l < 60; ++l) {
        std::vector<tagL3POINT> pts;
        std::vector<ATR> atrs;
        RandomLine(seed, 1 + l % 7, [l](int i) { return Pen(static_cast<uint16_t>(1 + (l + i / 2) % 2), i > 0); }, pts, atrs);
        calls.Add(d.WriteLine(pts.data(), atrs.data(), static_cast<int>(pts.size()), static_cast<DRV_O_DERODA::LineType>(1 + l % 2)));
        calls.Add(d.GetError());
    }
    calls.Add(d.EndPage());
}

struct Expected
{
    uint32_t model;
    uint64_t size[4];
    uint64_t hash[4];
};

}  // namespace

TEST(CuttingModels, APlotSentPointByPointKeepsItsBytes)
{
    // Per model: the device stream with line types off and on, then the preview records alike.
    const Expected expected[] = {
        {0x1000, {23271, 20507, 64688, 59288}, {18429122209017407591ull, 14778942589206623792ull, 11557260770607007494ull, 747858337362357284ull}},
        {0x1001, {23338, 20574, 64688, 59288}, {7344019058572425805ull, 11457281866059268348ull, 2975018972477077946ull, 11834042277624618352ull}},
        {0x2001, {28274, 23218, 64688, 59288}, {10599209393979188077ull, 5709293585851829250ull, 4017960419569069323ull, 18126132704343664682ull}},
        {0x2002, {19587, 20897, 64688, 59288}, {6595842262653816787ull, 5679039300121156945ull, 11389028428282059485ull, 14742338819964171477ull}},
        {0x2003, {19442, 20761, 64688, 59288}, {8833068784808929916ull, 11239049933666883541ull, 6629993473245610563ull, 9348387625233610516ull}},
        {0x2004, {19597, 20907, 64688, 59288}, {7439772533924136190ull, 8055043539445367658ull, 1474281719539085484ull, 5164472882803814252ull}},
        {0x2005, {19015, 20357, 64688, 59288}, {684617321976870997ull, 7020177757777696114ull, 301174048207146164ull, 3800568816246609620ull}},
        {0x2006, {28655, 23851, 64688, 59288}, {6074853029649040020ull, 2654797422559577554ull, 13325548145770583354ull, 4562227767289622487ull}},
        {0x2007, {19015, 20357, 64688, 59288}, {684617321976870997ull, 7020177757777696114ull, 15657670484268881984ull, 7133083991954190840ull}},
        {0x2008, {5243, 16390, 20444, 48824}, {10052068408515265526ull, 17530036107046886509ull, 3281696513943685235ull, 14792169301569397442ull}},
        {0x2009, {28278, 23222, 64688, 59288}, {7741546404131668925ull, 8398332098359594290ull, 4017960419569069323ull, 18126132704343664682ull}},
        {0x3001, {32447, 26513, 64688, 59288}, {18180542216880885882ull, 9725392936352446266ull, 4890601090667735201ull, 7760467782691696364ull}},
        {0x3002, {32452, 26518, 64688, 59288}, {784377110752069869ull, 16111603969293648685ull, 9049971968903721541ull, 12592546694867093256ull}},
        {0x3003, {32443, 26509, 64688, 59288}, {17084226653973007690ull, 14715158098804055562ull, 6985406854303268926ull, 198470107791810407ull}},
        {0x3004, {32489, 26555, 64688, 59288}, {6006671363975756350ull, 15398962859331516566ull, 3382517119780041132ull, 14659496756958069929ull}},
        {0x3005, {33465, 27099, 64688, 59288}, {7839557849351442457ull, 11531717289990901833ull, 1018981951168457710ull, 15841881096007556663ull}},
        {0x3006, {5960, 18699, 20444, 48824}, {9400240402366223661ull, 11096962352087901200ull, 1672677463147223161ull, 1767422577345768720ull}},
        {0x3007, {28497, 27099, 52088, 59288}, {11215245890526312042ull, 11531717289990901833ull, 4602664243569725667ull, 10816890378969091151ull}},
        {0x3008, {32459, 26525, 64688, 59288}, {14323777350191709932ull, 16658774853079107076ull, 515890313926161421ull, 12562358499139801584ull}},
        {0x3009, {33446, 27090, 64688, 59288}, {6298758621463567903ull, 2904865416700339015ull, 8237562100881567064ull, 9097038109690419672ull}},
        {0x300a, {33446, 27090, 64688, 59288}, {6298758621463567903ull, 2904865416700339015ull, 6370037139767330750ull, 14552468117088424402ull}},
        {0x300b, {28497, 27099, 52088, 59288}, {11215245890526312042ull, 11531717289990901833ull, 712156201269191604ull, 8341421019180977212ull}},
        {0x4001, {25222, 21168, 64688, 59288}, {3983910985859791178ull, 9966129998560095116ull, 3543281913222200599ull, 8145279982868274030ull}},
        {0x4002, {25222, 21168, 64688, 59288}, {3983910985859791178ull, 9966129998560095116ull, 11785153846849125080ull, 6780621279868713730ull}},
        {0x4003, {25391, 21266, 64688, 59288}, {3824407332046435847ull, 6525319694235796228ull, 3543281913222200599ull, 8145279982868274030ull}},
        {0x4004, {25391, 21266, 64688, 59288}, {3824407332046435847ull, 6525319694235796228ull, 3543281913222200599ull, 8145279982868274030ull}},
        {0x5001, {24755, 19981, 64688, 59288}, {2255426041572767203ull, 14285787194053179388ull, 7777313050178027076ull, 13054649722422006378ull}},
        {0x5002, {24755, 19981, 64688, 59288}, {2255426041572767203ull, 14285787194053179388ull, 1876106977687358841ull, 10249352100807258779ull}},
        {0x6001, {23338, 20574, 64688, 59288}, {1794938660661575796ull, 12614616711595961457ull, 2975018972477077946ull, 11834042277624618352ull}},
        {0x6002, {27157, 27157, 64688, 64688}, {2788557753414078047ull, 8555803537398160069ull, 17633727685339072056ull, 13763942922725368083ull}},
        {0x7001, {82291, 75603, 79808, 78008}, {12681686169089654478ull, 229560498649874164ull, 10032285786130535746ull, 6009647065497266240ull}},
    };
    const bool print = getenv("SV_PRINT_MODEL_BYTES") != nullptr;
    size_t checked = 0;
    for (const auto& row : DRV_O_ModelRows()) {
        const uint32_t model = row.first;
        uint64_t sizes[4] = {}, hashes[4] = {};
        for (int run = 0; run < 4; ++run) {
            const int preview = run / 2, lineTypes = run % 2;
            RecordingOutput rec;
            Digest calls;
            {
                Station s(model, DRV_O_Output::M_FILE, TempPath("model_bytes.out"), SecondTool);
                EXPECT_EQ(1, s.d->SetLineTypeSupport(lineTypes));
                s.Connect(preview);
                Plot(*s.d, calls);
                s.Finish();
            }
            Digest out;
            out.Add(rec.Out().bytes.data(), rec.Out().bytes.size());
            for (const auto& r : rec.Out().records) {
                out.Add(r.code);
                out.Add(&r.x, sizeof r.x);
                out.Add(&r.y, sizeof r.y);
            }
            out.Add(&calls.hash, sizeof calls.hash);
            sizes[run] = out.size;
            hashes[run] = out.hash;
            if (!preview)
                EXPECT_GT(rec.Out().bytes.size(), 4000u) << std::hex << model;
            else
                EXPECT_GT(rec.Out().records.size(), 1000u) << std::hex << model;
        }
        if (print)
            printf("        {0x%x, {%llu, %llu, %llu, %llu}, {%lluull, %lluull, %lluull, %lluull}},\n", model,
                   (unsigned long long)sizes[0], (unsigned long long)sizes[1], (unsigned long long)sizes[2],
                   (unsigned long long)sizes[3], (unsigned long long)hashes[0], (unsigned long long)hashes[1],
                   (unsigned long long)hashes[2], (unsigned long long)hashes[3]);
        for (const Expected& e : expected) {
            if (e.model != model)
                continue;
            ++checked;
            for (int run = 0; run < 4; ++run) {
                EXPECT_EQ(e.size[run], sizes[run]) << std::hex << model << std::dec << " run " << run;
                EXPECT_EQ(e.hash[run], hashes[run]) << std::hex << model << std::dec << " run " << run;
            }
        }
    }
    EXPECT_EQ(DRV_O_ModelRows().size(), checked);
}

namespace {

// What the model wrote for the page that send(d) fills: the device bytes, or the preview records.
struct Written
{
    std::string bytes;
    std::vector<std::string> records;
    bool operator==(const Written& o) const { return bytes == o.bytes && records == o.records; }
};
Written Page(uint32_t model, int preview, int lineTypes, const std::function<void(DRV_O_DERODA&)>& send)
{
    RecordingOutput rec;
    {
        Station s(model, DRV_O_Output::M_FILE, TempPath("model_marks.out"), SecondTool);
        EXPECT_EQ(1, s.d->SetLineTypeSupport(lineTypes));
        s.Connect(preview);
        s.d->NewPage(DRV_O_DERODA::ST_Job);
        send(*s.d);
        s.d->EndPage();
        s.Finish();
    }
    Written w;
    w.bytes = rec.Out().bytes;
    for (const auto& r : rec.Out().records)
        w.records.push_back(std::to_string(r.code) + " " + std::to_string(r.x) + " " + std::to_string(r.y));
    return w;
}

struct Counter
{
    int written = 0;
    int stopAt = -1;  // the mark after which the caller ends the batch
    static int Told(void* c)
    {
        Counter& k = *static_cast<Counter*>(c);
        ++k.written;
        return k.written != k.stopAt;
    }
};

}  // namespace

// Marks sent in batches give every model the bytes and preview records of the same marks sent
// one per call: a failed mark (a pen without a tool) fails where its own call would, and the
// batch taken up after it goes on as the calls did. A batch ended by its caller after a mark
// leaves the device with exactly the marks up to it.
TEST(CuttingModels, MarksInBatchesKeepTheBytesOfOneCallAMarkAndStopBetweenMarks)
{
    const std::vector<MarkBlock> blocks = PlotMarks();
    for (const auto& row : DRV_O_ModelRows()) {
        const uint32_t model = row.first;
        for (int run = 0; run < 4; ++run) {
            const int preview = run / 2, lineTypes = run % 2;
            std::vector<std::string> single, batched;
            const Written one = Page(model, preview, lineTypes, [&](DRV_O_DERODA& d) {
                for (const MarkBlock& b : blocks)
                    for (size_t i = 0; i < b.points.size(); ++i)
                        if (d.WritePoint(b.points[i], b.atrs[i], b.lt) < 1)
                            single.push_back(std::to_string(&b - blocks.data()) + ":" + std::to_string(i) + " " +
                                             std::to_string(d.GetError()));
            });
            const Written many = Page(model, preview, lineTypes, [&](DRV_O_DERODA& d) {
                for (const MarkBlock& b : blocks) {
                    const int n = static_cast<int>(b.points.size());
                    for (int done = 0; done < n;) {
                        Counter c;
                        const int r = d.WriteMarks(&b.points[size_t(done)], &b.atrs[size_t(done)], n - done, b.lt,
                                                   &Counter::Told, &c);
                        done += c.written;
                        if (r >= 1) {
                            EXPECT_EQ(n, done);
                            break;
                        }
                        batched.push_back(std::to_string(&b - blocks.data()) + ":" + std::to_string(done) + " " +
                                          std::to_string(d.GetError()));
                        ++done;
                    }
                }
            });
            EXPECT_TRUE(one == many) << std::hex << model << std::dec << " run " << run;
            EXPECT_EQ(single, batched) << std::hex << model << std::dec << " run " << run;
            if (!preview)
                EXPECT_GT(one.bytes.size(), 4000u) << std::hex << model;
            else
                EXPECT_GT(one.records.size(), 1000u) << std::hex << model;

            // Ended by the caller after mark 37 of the second block: the first block and 37 marks.
            const MarkBlock& b = blocks[1];
            const Written head = Page(model, preview, lineTypes, [&](DRV_O_DERODA& d) {
                for (size_t i = 0; i < blocks[0].points.size(); ++i)
                    d.WritePoint(blocks[0].points[i], blocks[0].atrs[i], blocks[0].lt);
                for (size_t i = 0; i < 37; ++i)
                    d.WritePoint(b.points[i], b.atrs[i], b.lt);
            });
            Counter c;
            c.stopAt = 37;
            const Written stopped = Page(model, preview, lineTypes, [&](DRV_O_DERODA& d) {
                for (size_t i = 0; i < blocks[0].points.size(); ++i)
                    d.WritePoint(blocks[0].points[i], blocks[0].atrs[i], blocks[0].lt);
                EXPECT_EQ(1, d.WriteMarks(b.points.data(), b.atrs.data(), static_cast<int>(b.points.size()), b.lt,
                                          &Counter::Told, &c));
            });
            EXPECT_EQ(37, c.written);
            EXPECT_TRUE(head == stopped) << std::hex << model << std::dec << " run " << run;
        }
    }
}
