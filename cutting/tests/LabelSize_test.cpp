// A piece label on every cutter model: the streams of one page (a square of 100 x 40 mm and the
// label "P1-42L" inside it) at three sizes, kept for label_size_check.py, which reads them back
// with the outside readers and holds every model's label box against the HP plotter's.
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct Model {
    uint32_t code;
    const char* name;  // the stream's name and dialect, as the check reads it
    bool deviceText;   // the model's own text commands ("FontGenerator" 1)
};

// Every model of the factory, each with the label its default setting draws (the stroke font
// for "FontGenerator" 0).
const Model MODELS[] = {
    {0x1001, "hp7475", true},  // the reference: the plotter's own label text
    {0x1000, "hpgeneral", false},
    {0x2001, "ta100", true},
    {0x2002, "ta2", false},
    {0x2003, "ta2bl", false},
    {0x2004, "ta10", false},
    {0x2005, "ta10bl", false},
    {0x2006, "ta30", false},
    {0x2007, "ta10bxl", false},
    {0x2008, "ta100bl", true},
    {0x2009, "ta100bxl", true},
    {0x3001, "zund1200", false},
    {0x3002, "zund700", false},
    {0x3003, "zundlc1800", false},
    {0x3004, "zundlc2400", false},
    {0x3005, "zundmline", false},
    {0x3006, "zundlline", false},
    {0x3007, "zundxlline", false},
    {0x3008, "zundlc1400", false},
    {0x3009, "zundm800", false},
    {0x300a, "zundm1200", false},
    {0x300b, "zundxl1200", false},
    {0x4001, "graphtec2200", false},
    {0x4002, "graphtec5000", false},
    {0x4003, "graphtec2200_90", false},
    {0x4004, "graphtec2200_200", false},
    {0x5001, "rolandpnc1610", true},
    {0x5002, "rolandpnc1910", true},
    {0x6001, "comelz", true},
    {0x6002, "comelzgcode", true},
    {0x7001, "waterjet", false},
};

// A device tool for every layer that has none: the default jobs of some models cut nothing on
// the outline's layer (the TA100BL, the L-Line, the Comelz G-code).
void EveryLayerCuts(DRV_O_JobRec& job)
{
    for (DRV_O_ToolRec& t : job.Tools)
        if (t.DeviceTool == 0)
            t.DeviceTool = 1;
}

void LabelPage(DRV_O_DERODA& d, uint32_t size)
{
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    tagL3POINT pts[5] = {tagL3POINT(10000, 20000, 0), tagL3POINT(110000, 20000, 0), tagL3POINT(110000, 60000, 0),
                         tagL3POINT(10000, 60000, 0), tagL3POINT(10000, 20000, 0)};
    ATR atrs[5] = {Pen(1, 0), Pen(1, 1), Pen(1, 1), Pen(1, 1), Pen(1, 1)};
    EXPECT_EQ(1, d.WriteLine(pts, atrs, 5, DRV_O_DERODA::LT_Boundary));
    EXPECT_EQ(1, d.WriteText("P1-42L", tagL3POINT(15000, 30000, 0), tagL3POINT(1, 0, 0), size, 0, 1));
    EXPECT_EQ(1, d.EndPage());
}

}  // namespace

TEST(CuttingLabels, StreamsOfOneLabelOnEveryModel)
{
    for (const Model& m : MODELS) {
        for (uint32_t size : {5u, 10u, 30u}) {
            const std::string file = TempPath("label_size.out");
            {
                Station s(m.code, DRV_O_Output::M_FILE, file, EveryLayerCuts,
                          [&](ScratchRoot& r) { r.SetDword("VCD\\VCD1", "FontGenerator", m.deviceText ? 1 : 0); });
                s.Connect();
                LabelPage(*s.d, size);
                s.Finish();
            }
            const std::string bytes = ReadFileBytes(file);
            EXPECT_FALSE(bytes.empty()) << m.name << " " << size;
            char name[64];
            snprintf(name, sizeof name, "label_%s_%u.out", m.name, size);
            KeepStream(name, bytes);
        }
    }
}
