// Pens without a device tool: what the cutting interface answers before a run, so that a cut
// whose lines would reach the device as moves only can be refused before anything is sent.
#include "cutting/output/DRV_O_Output.h"

#include "ModelStation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using LT = DRV_O_DERODA::LineType;

struct Ask {
    int lineTypeSupport;
    int pen;
    LT type;
    int answer;  // the pen without a tool, 0 none
};

void Check(uint32_t model, const std::function<void(DRV_O_JobRec&)>& job, std::initializer_list<Ask> asks,
           const char* what)
{
    Station st(model, DRV_O_Output::M_FILE, TempPath("pen_tools.plt"), job);
    for (const Ask& a : asks) {
        ASSERT_EQ(1, st.d->SetLineTypeSupport(a.lineTypeSupport));
        EXPECT_EQ(a.answer, st.d->GetPenWithoutTool(a.pen, a.type))
            << what << ", model " << std::hex << model << std::dec << ", line types " << a.lineTypeSupport
            << ", pen " << a.pen << ", type " << int(a.type);
    }
}

}  // namespace

// A new device of either model: the outline (pen 1) and the inner lines (pen 2) each reach a
// device tool, with line types or without.
TEST(PenTools, ANewDeviceOfEveryModelHasAToolForTheOutlineAndTheInnerLines)
{
    for (uint32_t model : {0x2001u, 0x2008u, 0x2009u, 0x3005u, 0x3006u, 0x3007u})
        Check(model, nullptr,
              {{0, 1, LT::LT_Boundary, 0}, {0, 2, LT::LT_Normal, 0}, {1, 1, LT::LT_Boundary, 0},
               {1, 2, LT::LT_Normal, 0}},
              "default job");
}

// A job that really maps a pen to no tool names that pen; a line type the job leaves out on
// purpose (no layer) and pens above the job's 32 are not its fault.
TEST(PenTools, AJobWithoutAToolForAPenNamesIt)
{
    auto noTools = [](DRV_O_JobRec& j) {
        j.Tools[0].DeviceTool = 0;
        j.Tools[1].DeviceTool = 0;
        j.LineTypeLayers[LT::LT_Drill - 1] = -1;
        j.LineTypeLayers[LT::LT_Normal - 1] = 1;
    };
    for (uint32_t model : {0x2008u, 0x3006u})
        Check(model, noTools,
              {{0, 1, LT::LT_Boundary, 1}, {0, 2, LT::LT_Normal, 2}, {0, 3, LT::LT_Normal, 0},
               {0, 40, LT::LT_Normal, 0}, {1, 1, LT::LT_Boundary, 1}, {1, 3, LT::LT_Normal, 2},
               {1, 1, LT::LT_Drill, 0}},
              "job without tools");
}
