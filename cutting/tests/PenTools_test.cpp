// Pens without a device tool: what the cutting interface answers before a run, so that a cut
// whose lines would reach the device as moves only can be refused before anything is sent.
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>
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

// A new device of every model: the outline (pen 1) and the inner lines (pen 2) reach a device
// tool, with line types or without, except on the TA100BL, whose default job gives no pen a tool,
// and the L-Line, whose default job gives the outline none; the station names that pen before it
// sends anything.
TEST(PenTools, ANewDeviceNamesThePensItsDefaultJobGivesNoTool)
{
    struct Model {
        uint32_t code;
        int outline, inner;  // the pen named, 0 none
    };
    for (const Model& m : {Model{0x2001u, 0, 0}, Model{0x2008u, 1, 2}, Model{0x2009u, 0, 0}, Model{0x3005u, 0, 0},
                           Model{0x3006u, 1, 0}, Model{0x3007u, 0, 0}})
        Check(m.code, nullptr,
              {{0, 1, LT::LT_Boundary, m.outline}, {0, 2, LT::LT_Normal, m.inner},
               {1, 1, LT::LT_Boundary, m.outline}, {1, 2, LT::LT_Normal, m.inner}},
              "default job");
}

// The same two models with a job that puts pen 1 on device tool 1: the line is cut (pen down in
// the file). With the default job the interface refuses the line, names the fault and sends
// none of it, where it used to send it as moves and answer success (a nest of pieces went out as
// an 80-byte file of set-up commands, every call answering 1).
TEST(PenTools, AJobWithATool1ForPen1CutsOnTheModelsWithoutOne)
{
    const std::initializer_list<tagL3POINT> line = {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0)};
    auto page = [&](DRV_O_DERODA& d) { LinePage(d, line); };
    auto moveTo = [](const std::string& s) {
        return s.find("5000,2000") != std::string::npos;
    };
    auto stroke = [](const std::string& s) {
        return s.find("PD5000,2000") != std::string::npos || s.find("PD 5000,2000") != std::string::npos;
    };
    auto tool1 = [](DRV_O_JobRec& j) { j.Tools[0].DeviceTool = 1; };
    for (uint32_t model : {0x2008u, 0x3006u}) {
        const std::string cut = FileAndPty(model, page, tool1);
        EXPECT_TRUE(stroke(cut)) << std::hex << model << ": " << cut;

        const std::string file = TempPath("pen_tools_refused.plt");
        {
            Station s(model, DRV_O_Output::M_FILE, file);
            s.Connect();
            ASSERT_EQ(1, s.d->NewPage(DRV_O_DERODA::ST_Job));
            std::vector<tagL3POINT> pts(line);
            ATR atrs[2] = {Pen(1, 0), Pen(1, 1)};
            EXPECT_EQ(0, s.d->WriteLine(pts.data(), atrs, 2, DRV_O_DERODA::LT_Boundary)) << std::hex << model;
            EXPECT_EQ(36, s.d->GetError()) << std::hex << model;
            EXPECT_STREQ("Error, a pen of the cut has no tool in the job.", s.d->GetErrorTxt(s.d->GetError()));
            // A pen-up move of that pen is no fault: nothing of it is cut.
            EXPECT_EQ(1, s.d->WriteLine(pts.data(), atrs, 1, DRV_O_DERODA::LT_Boundary)) << std::hex << model;
            EXPECT_EQ(1, s.d->EndPage());
            EXPECT_EQ(0, s.d->CloseDriver()) << std::hex << model << ": nothing was cut";
            EXPECT_EQ(1, s.d->FreeDriver());
        }
        EXPECT_FALSE(moveTo(ReadFileBytes(file))) << std::hex << model << ": " << ReadFileBytes(file);
    }
}

// A job that really maps a pen to no tool names that pen; a line type the job leaves out on
// purpose (no layer) and pens above the job's 32 are not its fault.
TEST(PenTools, AJobWithoutAToolForAPenNamesIt)
{
    auto noTools = [](DRV_O_JobRec& j) {
        j.Tools[0].DeviceTool = 0;
        j.Tools[1].DeviceTool = 0;
        j.Tools[2].DeviceTool = 1;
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

// A run whose drawing reached the device in no part cut nothing and ends as a failure ("Error,
// operation not completed."), where its close used to answer success after a file of set-up
// commands: the TA100BL's default job gives no pen a tool (its labels go nowhere either), the
// L-Line's none to the outline. The same runs on a job with a tool cut and close well, and so
// does a run of moves only or none at all.
TEST(PenTools, ARunThatCutsNothingSaysSoAtItsEnd)
{
    auto tool1 = [](DRV_O_JobRec& j) {
        for (DRV_O_ToolRec& t : j.Tools)
            if (t.DeviceTool == 0)
                t.DeviceTool = 1;
    };
    enum Page { Square, Moves, None };
    struct Case
    {
        uint32_t model;
        const char* what;
        bool tools;
        Page page;
        int closed;
    };
    const Case cases[] = {
        {0x2008, "TA100BL, default job", false, Square, 0},
        {0x3006, "L-Line, default job", false, Square, 0},
        {0x2008, "TA100BL, a tool for every pen", true, Square, 1},
        {0x3006, "L-Line, a tool for every pen", true, Square, 1},
        {0x2008, "TA100BL, moves only", false, Moves, 1},
        {0x3006, "L-Line, no page", false, None, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = TempPath("pen_tools_nothing.plt");
        {
            Station s(c.model, DRV_O_Output::M_FILE, file, c.tools ? std::function<void(DRV_O_JobRec&)>(tool1) : nullptr,
                      FontOn);
            s.Connect();
            if (c.page != None) {
                ASSERT_EQ(1, s.d->NewPage(DRV_O_DERODA::ST_Job));
                tagL3POINT pts[5] = {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0),
                                     tagL3POINT(50000, 40000, 0), tagL3POINT(10000, 40000, 0),
                                     tagL3POINT(10000, 20000, 0)};
                ATR atrs[5];
                for (int i = 0; i < 5; ++i)
                    atrs[i] = Pen(1, c.page == Square && i > 0);
                EXPECT_EQ(c.page == Moves || c.tools ? 1 : 0, s.d->WriteLine(pts, atrs, 5, DRV_O_DERODA::LT_Boundary));
                if (c.page == Square)
                    s.d->WriteText("P1-42L", tagL3POINT(20000, 25000, 0), tagL3POINT(1, 0, 0), 10, 0, 1);
                EXPECT_EQ(1, s.d->EndPage());
            }
            EXPECT_EQ(c.closed, s.d->CloseDriver());
            if (!c.closed) {
                EXPECT_EQ(19, s.d->GetError());
                EXPECT_STREQ("Error, operation not completed.", s.d->GetErrorTxt(s.d->GetError()));
            }
            EXPECT_EQ(1, s.d->FreeDriver());
        }
        const std::string bytes = ReadFileBytes(file);
        std::printf("%s: %zu bytes, close %d\n", c.what, bytes.size(), c.closed);
        if (c.page == Square) {
            EXPECT_EQ(c.tools, bytes.find("PD") != std::string::npos) << bytes;
        }
    }
}

// A job whose outlines reach the device in no part, while its label does (on a pen the job gives
// a tool): nothing was cut, and the close says so, where it used to answer success after a file
// of an LB and no pen-down move. The label is a device label or strokes on the text line type;
// the outline's line itself still answers 36, and a label alone counts as done (1).
TEST(PenTools, AJobThatSentOnlyItsLabelCutNothing)
{
    enum Label { Device, Strokes };
    struct Case
    {
        uint32_t model;
        const char* what;
        int lineTypes;     // SetLineTypeSupport
        uint16_t outline;  // a pen the default job gives no tool
        Label kind;
    };
    const Case cases[] = {
        {0x3007, "0x3007, outline on pen 5", 0, 5, Device},
        {0x3007, "0x3007, outline on pen 5, label as strokes", 0, 5, Strokes},
        {0x300b, "0x300b, outline on pen 5", 0, 5, Device},
        {0x3006, "L-Line, outline on pen 1", 0, 1, Device},
        {0x3006, "L-Line, line types, outline on pen 1", 1, 1, Device},
        {0x3006, "L-Line, line types, outline on pen 1, label as strokes", 1, 1, Strokes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = TempPath("pen_tools_label_only.plt");
        {
            Station s(c.model, DRV_O_Output::M_FILE, file, nullptr, FontOn);
            ASSERT_EQ(1, s.d->SetLineTypeSupport(c.lineTypes));
            ASSERT_NE(0, s.d->GetPenWithoutTool(c.outline, DRV_O_DERODA::LT_Boundary)) << "the outline's pen has no tool";
            // The label on the first pen that has a tool for it.
            uint16_t label = 0;
            for (uint16_t pen = 1; pen <= 8 && !label; ++pen)
                if (s.d->GetPenWithoutTool(pen, DRV_O_DERODA::LT_Text) == 0)
                    label = pen;
            ASSERT_NE(0, label) << "a pen has a tool for the label";
            s.Connect();
            ASSERT_EQ(1, s.d->NewPage(DRV_O_DERODA::ST_Job));
            tagL3POINT pts[5] = {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0), tagL3POINT(50000, 40000, 0),
                                 tagL3POINT(10000, 40000, 0), tagL3POINT(10000, 20000, 0)};
            ATR atrs[5];
            for (int i = 0; i < 5; ++i)
                atrs[i] = Pen(c.outline, i > 0);
            EXPECT_EQ(0, s.d->WriteLine(pts, atrs, 5, DRV_O_DERODA::LT_Boundary));
            EXPECT_EQ(36, s.d->GetError());
            if (c.kind == Device) {
                EXPECT_EQ(1, s.d->WriteText("P1-42L", tagL3POINT(20000, 25000, 0), tagL3POINT(1, 0, 0), 10, 0, label));
            } else {
                tagL3POINT stroke[2] = {tagL3POINT(20000, 25000, 0), tagL3POINT(22000, 25000, 0)};
                ATR pen[2] = {Pen(label, 0), Pen(label, 1)};
                EXPECT_EQ(1, s.d->WriteLine(stroke, pen, 2, DRV_O_DERODA::LT_Text));
            }
            EXPECT_EQ(1, s.d->EndPage());
            EXPECT_EQ(0, s.d->CloseDriver()) << "nothing was cut";
            EXPECT_EQ(19, s.d->GetError());
            EXPECT_EQ(1, s.d->FreeDriver());
        }
        const std::string bytes = ReadFileBytes(file);
        std::printf("%s: %zu bytes\n", c.what, bytes.size());
        EXPECT_GT(bytes.size(), 0u);
    }
}
