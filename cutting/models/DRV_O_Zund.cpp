/*
 * Drives two groups of HP-GL cutters from one family class that supplies the tool block and the
 * base of the default job. Constant Model records carry what differs between machines; the LC2400
 * has none and adds stored jobs instead. The M-Line group can exchange the axes, turning the
 * drawing by a quarter turn. Points, preview and labels each apply that turn in their own method,
 * so the three must be changed together. BeginLine has to run before the points of a line, as it
 * fetches the page height they are turned with.
 */
#include "cutting/models/DRV_O_Zund.h"

#include <cstdio>
#include <memory>

DRV_O_ZundFamily::DRV_O_ZundFamily(const char* root, const char* product, const char* jobs, const char* materials,
                                   uint32_t typeCode, int32_t vcd)
    : DRV_O_HPGL_Family(root, product, jobs, materials, typeCode, vcd)
{
    SetBlankAfterWords(true);
    SetPreviewPageMustOpen(true);
}

const int32_t* DRV_O_ZundFamily::GetUnitList()
{
    // One resolution only; the -1 ends the list.
    static const int32_t units[] = {100, -1};
    return units;
}

// Sends the block in up to four writes and stops with 0 at the first that fails, so a failure can
// leave the device with part of the block. The pen number is unused here; the LC2400 checks it for
// a stored job before it calls this method.
int DRV_O_ZundFamily::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t)
{
    const char* t = GetLineEnd();
    const bool lift = tool.PenLiftAngle >= 0.0f;
    // The pen goes up before the tool changes. The default layer 0 gives "PU", "SP 1", "AS 3", "VS
    // 25.00" and "VU 50.00". The acceleration is cut to a whole number, so 3.9 would also be sent
    // as 3.
    if (!Send(DRV_O_Format("PU%sSP %d%sAS %d%sVS %.2f%sVU %.2f%s", t, static_cast<int>(index) + 1, t,
                           static_cast<int>(tool.Acceleration), t, static_cast<double>(tool.PenDownSpeed), t,
                           static_cast<double>(tool.PenUpSpeed), t)))
        return 0;
    // The pen force line is joined to the delays and goes out in the same write. PW carries four
    // delays here, without the pen number that the TA100 adds.
    if (!Send(DRV_O_Format("PW %d,%d,%d,%d%sTR %d%s", tool.PenDownDelayBefore, tool.PenDownDelayAfter,
                           tool.PenUpDelayBefore, tool.PenUpDelayAfter, t, lift ? 1 : 0, t) +
              PenForceLine(tool)))
        return 0;
    // An angle of 0 counts as a lift and is sent as "AU 0"; only a negative one leaves the line
    // out, with "TR 0" before it.
    if (lift && !Send(DRV_O_Format("AU %.0f%s", static_cast<double>(tool.PenLiftAngle), t)))
        return 0;
    const uint32_t wait = tool.ToolWait;
    // The wait is sent in tenths of its stored value by whole division: the default 100 gives "SD
    // 10", and 1 to 9 give "SD 0". A wait of 0 sends no line.
    if (wait != 0 && !Send(DRV_O_Format("SD %d%s", static_cast<int>(wait / 10), t)))
        return 0;
    return 1;
}

// Fills one record for NewJob, then changes layers 1 to 3 in the job it returns. The caller picks
// the tool of layer 3 and the pen force of the record. Returns null when no job could be made.
DRV_O_JobRec* DRV_O_ZundFamily::MakeZundJob(const char* name, int16_t layer3Tool, int16_t penForce)
{
    DRV_O_ToolRec t;
    t.PenSpeed = 0.0f;
    t.PenDownSpeed = 25.0f;
    t.PenUpSpeed = 50.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = 0.0f;
    t.OvercutDistance = 0.0f;
    t.Acceleration = 3.0f;
    t.Offset = 0.0f;
    t.PenDownDelayBefore = 1;
    t.PenDownDelayAfter = 20;
    t.PenUpDelayBefore = 1;
    t.PenUpDelayAfter = 20;
    t.PenForce = penForce;
    t.RotationForce = 1;
    t.DeviceTool = 1;
    t.LineStyle = 0;
    t.FixedPattern = 1;
    t.Color = 0;
    t.PathOffset = 1;
    t.ToolWait = 100;
    DRV_O_JobRec* job = NewJob(name, t);
    // The pointer to the layers taken next needs a job.
    if (!job)
        return nullptr;
    DRV_O_ToolRec* l = job->Tools;
    // Layer 1 waits only 1 after each pen move, against 20 in the base record and 50 in layers 2
    // and 3.
    l[1].PenDownDelayAfter = 1;
    l[1].PenUpDelayAfter = 1;
    l[1].DeviceTool = 2;
    l[1].Color = 0xFF0000;
    l[2].PenDownDelayAfter = 50;
    l[2].PenUpDelayAfter = 50;
    l[2].DeviceTool = 3;
    l[2].Color = 0x00FF00;
    // Layer 3 is the only one given its own cutting speed: its tool block prints "VS 45.00"
    // instead of "VS 25.00".
    l[3].PenDownSpeed = 45.0f;
    l[3].PenDownDelayAfter = 50;
    l[3].PenUpDelayAfter = 50;
    l[3].DeviceTool = layer3Tool;
    l[3].Color = 0x0000FF;
    return job;
}

DRV_O_ZundPLC::DRV_O_ZundPLC(const char* root, const char* product, const char* jobs, const char* materials,
                             int32_t vcd, const Model& model)
    : DRV_O_ZundFamily(root, product, jobs, materials, model.typeCode, vcd), m_model(model)
{
}

namespace {
// The records are filled by position and hold several strings in a row. The compiler would not
// notice two swapped strings, so keep the order of the fields when adding a machine.
const DRV_O_ZundPLC::Model ZUND1200 = {0x3001,           "Zund 1200", 1180.0f, 1000.0f, "IN;\r\nPA;\r\n",
                                       "SP; PU;\r\n",    "",          "PU;\r\n", "This is default job for Zund 1200",
                                       2};
const DRV_O_ZundPLC::Model ZUND700 = {0x3002,  "Zund 700", 770.0f, 1000.0f, "IN;\r\nPA;\r\n", "SP;\r\nPU 0,0;\r\n",
                                      "",      "PU;\r\n",  "This is default job for Zund 700", 3};
const DRV_O_ZundPLC::Model ZUNDLC1800 = {
    0x3003, "Zund LC1800", 1800.0f, 700.0f, "IN;\r\nPA;\r\n", "PU;\r\n", "", "PU;\r\n",
    "This is default job for Zund LC 1800", 3};
// Unlike the three records above, the first string has TW in place of PA, and the last two command
// strings are a pair, PS 1,1 and PS 1,0.
const DRV_O_ZundPLC::Model ZUNDLC1400 = {
    0x3008,     "Zund LC1400", 1400.0f, 700.0f, "IN;\r\nTW 50,2000;\r\n", "", "PS 1,1;\r\n",
    "PS 1,0;\r\n", "This is default job for Zund LC 1400", 3};
}  // namespace

DRV_O_ZUND1200::DRV_O_ZUND1200(const char* root, const char* product, const char* jobs, const char* materials,
                               int32_t vcd)
    : DRV_O_ZundPLC(root, product, jobs, materials, vcd, ZUND1200)
{
}

DRV_O_ZUND700::DRV_O_ZUND700(const char* root, const char* product, const char* jobs, const char* materials,
                             int32_t vcd)
    : DRV_O_ZundPLC(root, product, jobs, materials, vcd, ZUND700)
{
}

DRV_O_ZUNDLC1800::DRV_O_ZUNDLC1800(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_ZundPLC(root, product, jobs, materials, vcd, ZUNDLC1800)
{
}

DRV_O_ZUNDLC1400::DRV_O_ZUNDLC1400(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_ZundPLC(root, product, jobs, materials, vcd, ZUNDLC1400)
{
}

// Derives straight from the family and has no Model record, so its type code stands here.
DRV_O_ZUNDLC2400::DRV_O_ZUNDLC2400(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_ZundFamily(root, product, jobs, materials, 0x3004, vcd)
{
}

int DRV_O_ZUNDLC2400::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen)
{
    // A stored job for the pen means selecting the tool is enough: index 2 sends "PU;SP3" and none
    // of the speeds, delays or waits of the record.
    if (HardwareJobOf(pen) >= 0)
        return Send(DRV_O_Format("PU;SP%d%s", static_cast<int>(index) + 1, GetLineEnd()));
    return DRV_O_ZundFamily::SendToolBlock(index, tool, pen);
}

int DRV_O_ZUNDLC2400::BeginPage(DRV_O_PageSizes::SizeType size)
{
    // The job can be selected only after the page has opened; a failed page sends no SJ line.
    if (!DRV_O_ZundFamily::BeginPage(size))
        return 0;
    // The stored job is selected on the cutter only: the preview has no use for it.
    const DRV_O_JobRec* job = IsPreview() ? nullptr : GetCurrentJob();
    // Stored jobs count from 0 here and from 1 on the device, so 4 goes out as "SJ 5". A negative
    // number selects none. If the write fails, the page start fails too and the line type is not
    // reset.
    if (job && job->HardwareJob >= 0 &&
        !Send(DRV_O_Format("SJ %d%s", static_cast<int>(job->HardwareJob) + 1, GetLineEnd())))
        return 0;
    SetCurrentLineType(0);
    return 1;
}

DRV_O_ZundMLine::DRV_O_ZundMLine(const char* root, const char* product, const char* jobs, const char* materials,
                                 int32_t vcd, const Model& model)
    : DRV_O_ZundFamily(root, product, jobs, materials, model.typeCode, vcd), m_model(model)
{
}

// Starts from the common Zund job with a pen force of 500, then replaces the tools of all layers
// and sets the page sizes from the model.
DRV_O_JobRec* DRV_O_ZundMLine::CreateDefaultJob()
{
    DRV_O_JobRec* job = MakeZundJob(m_model.jobName, m_model.tools[3], 500);
    if (!job)
        return nullptr;
    // Layers 0 to 3 take their own entry and layers 4 to 31 share the fifth. With {1, 2, 3, 4, 0}
    // the first four get tools 1, 2, 3 and 4, and the other 28 get tool 0. This also overwrites
    // the tools MakeZundJob had set.
    for (int i = 0; i < 32; ++i)
        job->Tools[i].DeviceTool = m_model.tools[i < 4 ? i : 4];
    for (int i = 0; i < 4; ++i) {
        // The sizes lie in one flat array as X, Y pairs: page 2 fills entries 4 and 5. The model
        // gives them in millimetres.
        job->PageSize[2 * i] = DRV_O_Millimetres(m_model.pages[i][0]);
        job->PageSize[2 * i + 1] = DRV_O_Millimetres(m_model.pages[i][1]);
    }
    return job;
}

// The default force gives "FS 500".
std::string DRV_O_ZundMLine::PenForceLine(const DRV_O_ToolRec& tool)
{
    return DRV_O_Format("FS %d%s", tool.PenForce, GetLineEnd());
}

// Fetches the height once, so that all points of a line are turned about the same value. DeviceXY
// and PreviewListPoint read it from m_height; without this call they would use the one from an
// earlier line.
void DRV_O_ZundMLine::BeginLine()
{
    if (m_model.exchanged)
        m_height = GetPageArea(1, 3);
}

// Takes off the offset first and then exchanges the axes. With height 1300 and no offset, the
// point 200, 300 goes to X 300 and Y 1100, before scaling to device steps. This is a turn by -90
// degrees, not a mirror image, so shapes keep their handedness.
void DRV_O_ZundMLine::DeviceXY(const tagL3POINT& p, float ox, float oy, float* x, float* y)
{
    // The offset is cut to whole units before it is taken off: 2.7 moves the point by 2.
    int32_t px = p.x - static_cast<int32_t>(ox);
    int32_t py = p.y - static_cast<int32_t>(oy);
    // Height and coordinate are scaled separately and then subtracted, just as LabelPlace does it,
    // so labels and lines round alike.
    if (m_model.exchanged) {
        *x = ToDevice(py);
        *y = ToDevice(m_height) - ToDevice(px);
    } else {
        *x = ToDevice(px);
        *y = ToDevice(py);
    }
}

// Makes the same turn as DeviceXY, but in drawing units, since the point is handed on unscaled.
int DRV_O_ZundMLine::PreviewListPoint(const tagL3POINT& p, const ATR& a, float ox, float oy)
{
    if (!m_model.exchanged)
        return PreviewPoint(p, a, ox, oy);
    // The preview shows the places the device receives.
    tagL3POINT e(p.y - static_cast<int32_t>(oy), m_height - (p.x - static_cast<int32_t>(ox)), p.z);
    // The offset is already taken off in e; passing ox and oy again would shift the point twice.
    return PreviewPoint(e, a, 0.0f, 0.0f);
}

// Gives the start and direction of a label on the device. A label running along X, direction 1, 0,
// comes out as 0, -1. The height is asked for here rather than read from m_height, which only
// BeginLine sets.
void DRV_O_ZundMLine::LabelPlace(const tagA3POINT& position, const tagA3POINT& direction, int* x, int* y,
                                 float* dx, float* dy)
{
    if (!m_model.exchanged) {
        DRV_O_ZundFamily::LabelPlace(position, direction, x, y, dx, dy);
        return;
    }
    // Labels follow the exchange of the points: X = y, Y = H - x, the direction turned by -90.
    int32_t h = GetPageArea(1, 3);
    *x = static_cast<int>(ToDevice(static_cast<int32_t>(position.y)));
    *y = static_cast<int>(ToDevice(h) - ToDevice(static_cast<int32_t>(position.x)));
    *dx = direction.y;
    *dy = -direction.x;
}

int32_t DRV_O_ZundMLine::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                                   int32_t slant, int32_t pen)
{
    // The preview draws no labels, but reports success so that the caller carries on.
    if (IsPreview())
        return 1;
    return DRV_O_ZundFamily::WriteText(text, position, direction, size, slant, pen);
}

namespace {
// After the job name come the five tools, the four page sizes as X, Y pairs, and the flag that
// exchanges the axes.
const DRV_O_ZundMLine::Model M_LINE = {0x3005,
                                       "Zund M-Line",
                                       1620.0f,
                                       1300.0f,
                                       "This is default job for Zund M-Line",
                                       {1, 2, 3, 3, 1},
                                       {{800, 1300}, {1200, 1300}, {1620, 1300}, {1620, 1300}},
                                       false};
// Layer 0 and layers 4 to 31 get tool 0 here, where the M-Line has tool 1.
const DRV_O_ZundMLine::Model L_LINE = {0x3006,
                                       "Zund L-Line",
                                       1650.0f,
                                       1800.0f,
                                       "This is default job for Zund L-Line",
                                       {0, 1, 3, 3, 0},
                                       {{800, 1800}, {1200, 1800}, {1650, 1800}, {1650, 1800}},
                                       false};
const DRV_O_ZundMLine::Model XL_LINE = {0x3007,
                                        "Zund XL-Line",
                                        2500.0f,
                                        2200.0f,
                                        "This is default job for Zund XL-Line",
                                        {1, 2, 3, 4, 0},
                                        {{2200, 1200}, {2200, 1600}, {2200, 2500}, {2500, 2200}},
                                        false};
// The true at the end turns on the exchange in BeginLine, DeviceXY, PreviewListPoint and
// LabelPlace together. The M_1200 record has it as well; the other four do not.
const DRV_O_ZundMLine::Model M_800 = {0x3009,
                                      "Zund M-800 X<->Y",
                                      800.0f,
                                      1300.0f,
                                      "This is default job for Zund M-800 X<->Y",
                                      {1, 2, 3, 3, 1},
                                      {{800, 800}, {800, 1000}, {800, 1300}, {800, 1300}},
                                      true};
const DRV_O_ZundMLine::Model M_1200 = {0x300a,
                                       "Zund M-1200 X<->Y",
                                       1200.0f,
                                       1300.0f,
                                       "This is default job for Zund M-1200 X<->Y",
                                       {1, 2, 3, 3, 1},
                                       {{1200, 800}, {1200, 1000}, {1200, 1300}, {1200, 1300}},
                                       true};
// The axes are not exchanged here, although the area is wider than it is high. Pages 0 and 1 are
// the same size, and so are pages 2 and 3.
const DRV_O_ZundMLine::Model XL_1200 = {0x300b,
                                        "Zund XL-1200",
                                        2200.0f,
                                        1200.0f,
                                        "This is default job for Zund XL-1200",
                                        {1, 2, 3, 4, 0},
                                        {{1100, 1200}, {1100, 1200}, {2200, 1200}, {2200, 1200}},
                                        false};
}  // namespace

// Like the five constructors after it, only ties the class to its record, from which the base
// takes the type code. A new machine of this group needs a record and a class of this kind.
DRV_O_ZUND_M_LINE::DRV_O_ZUND_M_LINE(const char* root, const char* product, const char* jobs,
                                     const char* materials, int32_t vcd)
    : DRV_O_ZundMLine(root, product, jobs, materials, vcd, M_LINE)
{
}

DRV_O_ZUND_L_LINE::DRV_O_ZUND_L_LINE(const char* root, const char* product, const char* jobs,
                                     const char* materials, int32_t vcd)
    : DRV_O_ZundMLine(root, product, jobs, materials, vcd, L_LINE)
{
}

DRV_O_ZUND_XL_LINE::DRV_O_ZUND_XL_LINE(const char* root, const char* product, const char* jobs,
                                       const char* materials, int32_t vcd)
    : DRV_O_ZundMLine(root, product, jobs, materials, vcd, XL_LINE)
{
}

DRV_O_ZUND_M_800::DRV_O_ZUND_M_800(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_ZundMLine(root, product, jobs, materials, vcd, M_800)
{
}

DRV_O_ZUND_M_1200::DRV_O_ZUND_M_1200(const char* root, const char* product, const char* jobs,
                                     const char* materials, int32_t vcd)
    : DRV_O_ZundMLine(root, product, jobs, materials, vcd, M_1200)
{
}

DRV_O_ZUND_XL_1200::DRV_O_ZUND_XL_1200(const char* root, const char* product, const char* jobs,
                                       const char* materials, int32_t vcd)
    : DRV_O_ZundMLine(root, product, jobs, materials, vcd, XL_1200)
{
}
