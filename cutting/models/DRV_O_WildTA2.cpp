/*
 * Writes pages for five cutters that share all their code and differ only in a constant Model
 * record. BeginPage resets the position and the extent, and PointWritten updates both as points go
 * out. SendToolBlock then reads the position and GetEndPageString the extent, so neither is right
 * unless BeginPage ran first and the points were reported. The static code functions turn speeds,
 * angles and label sizes into the whole numbers the commands carry.
 */
#include "cutting/models/DRV_O_WildTA2.h"

#include "common/MTH_Units.h"

#include <cmath>

// The model is kept by reference, not copied, so it must outlive the driver. The constants below
// do; a temporary would not.
DRV_O_WildTA2Family::DRV_O_WildTA2Family(const char* root, const char* product, const char* jobs,
                                         const char* materials, int32_t vcd, const Model& model)
    : DRV_O_HPGL_Family(root, product, jobs, materials, model.typeCode, vcd), m_model(model)
{
    SetLineEnd("\r\n");
    // The same "U" is written out by hand in SendToolBlock, WriteText and GetEndPageString, so a
    // change here must be made there too.
    SetPointWords("D", "U");
    m_units[0] = model.unit;
    // Ends the unit list, whose single entry is also the default unit.
    m_units[1] = -1;
}

// One code per 8 units of speed, cut to a whole number and held within 1 to 37: 240 gives 30, 80
// gives 10, 300 gives 37, and 5 gives 1 rather than 0.
int DRV_O_WildTA2Family::SpeedCode(float speed)
{
    int code = static_cast<int>(speed / 8.0f);
    return code > 37 ? 37 : (code < 1 ? 1 : code);
}

// Scales a full turn of 6.2831853 to 36000, hundredths of a degree, and drops the fraction.
int DRV_O_WildTA2Family::LabelAngle(float dx, float dy)
{
    return static_cast<int>(360.0 * DRV_O_LabelAngle(dx, dy) / 6.2831853 * 100.0);
}

// A size unit counts as 7 mils. Size 10 is 70 mils or 1.778 mm, which is 14.8 steps and gives 15.
int DRV_O_WildTA2Family::LabelHeight(uint32_t size)
{
    MTH_Units u(MTH_Units::MM);
    float mm = u.Convert(MTH_Units::MILS, MTH_Units::MM, static_cast<float>(size) * 7.0f);
    // The nearest step of 0.12 mm: a truncated one stood up to a step lower than the label.
    return static_cast<int>(std::lround(mm / 0.12f));
}

int DRV_O_WildTA2Family::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t)
{
    const char* t = GetLineEnd();
    // Right after BeginPage the position is 0, 0, so index 1 sends "U0,0", "P2" and ":83".
    if (!Send(DRV_O_Format("U%d,%d%sP%d%s:83%s", LastX, LastY, t, static_cast<int>(index) + 1, t, t)))
        return 0;
    // Delays are divided by 1.25 and cut: 150 gives 120 and 300 gives 240. An acceleration of
    // exactly 1 has code 1, and every other value has code 2.
    if (!Send(DRV_O_Format(":5%d,%d%s:2%d%s", DelayCode(tool.PenDownDelayAfter), DelayCode(tool.PenUpDelayAfter), t,
                           AccelerationCode(tool.Acceleration), t)))
        return 0;
    // The angle goes out in hundredths, so 35 at speed 80 gives ":E3500" and ":710".
    return Send(DRV_O_Format(":E%d%s:7%d%s", static_cast<int>(tool.PenLiftAngle * 100.0f), t,
                             SpeedCode(tool.PenDownSpeed), t));
}

// The position follows every point, while the extent only grows. Both are in device steps, as the
// commands print them.
void DRV_O_WildTA2Family::PointWritten(const tagL3POINT& p)
{
    LastX = static_cast<int32_t>(ToDevice(p.x));
    LastY = static_cast<int32_t>(ToDevice(p.y));
    if (LastX > MaxX)
        MaxX = LastX;
    if (LastY > MaxY)
        MaxY = LastY;
}

int32_t DRV_O_WildTA2Family::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                                       int32_t slant, int32_t pen)
{
    int32_t done;
    // LabelStart must set done whenever it returns false, because done has no value of its own
    // before that.
    if (!LabelStart(text, position, direction, size, slant, pen, &done))
        return done;
    int x = static_cast<int>(ToDevice(static_cast<int32_t>(position.x)));
    int y = static_cast<int>(ToDevice(static_cast<int32_t>(position.y)));
    const char* t = GetLineEnd();
    // The place is printed twice, once for the pen-up move and once inside the label command.
    // Slant and pen are not part of the command; only LabelStart receives them.
    return Send(DRV_O_Format("U%d,%d%s;%d,%d,%d,%d,%s%s", x, y, t, LabelAngle(direction.x, direction.y),
                             LabelHeight(size), x, y, DRV_O_LabelText(text).c_str(), t))
               ? 1
               : 0;
}

int DRV_O_WildTA2Family::BeginPage(DRV_O_PageSizes::SizeType size)
{
    int r = DRV_O_HPGL_Family::BeginPage(size);
    // A failed write leaves the page as it was; a preview page that did not open still starts.
    if (r < 1 && !IsPreview())
        return r;
    // Also reached by a preview page whose result is below 1. The caller still gets that result
    // unchanged.
    SetCurrentLineType(0);
    MaxX = MaxY = UNSET;
    LastX = LastY = 0;
    return r;
}

const char* DRV_O_WildTA2Family::GetEndPageString()
{
    // An unset extent moves to the origin's edge, never metres off the table.
    int x = MaxX == UNSET ? 0 : MaxX;
    int y = MaxY == UNSET ? 0 : MaxY;
    // An extent of 500, 300 gives "U500,0" on a TA10 and "U0,300" on a TA2.
    m_endPageText = m_model.ta10 ? DRV_O_Format("U%d,0\r\n", x) : DRV_O_Format("U0,%d\r\n", y);
    return m_endPageText.c_str();
}

DRV_O_JobRec* DRV_O_WildTA2Family::CreateDefaultJob()
{
    DRV_O_ToolRec t;
    t.PenSpeed = 10.0f;
    t.PenDownSpeed = 240.0f;
    t.PenUpSpeed = 10.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = t.OvercutDistance = t.Offset = 0.0f;
    t.Acceleration = 1.0f;
    t.PenDownDelayAfter = t.PenUpDelayAfter = 150;
    t.PenForce = t.RotationForce = 1;
    t.DeviceTool = 2;
    t.LineStyle = 0;
    t.FixedPattern = t.PathOffset = 1;
    t.Color = 0;
    DRV_O_JobRec* job = NewJob(m_model.jobName, t);
    // Must come before the layer changes below, which write into the job.
    if (!job)
        return nullptr;
    // Layers 1 and 3 run slower, with a lift angle and longer delays: speed code 10 instead of 30
    // and delay code 240 instead of 120. Layer 2 gets only a colour here.
    for (int i : {1, 3}) {
        DRV_O_ToolRec& l = job->Tools[i];
        l.PenDownSpeed = 80.0f;
        l.PenLiftAngle = 35.0f;
        l.Acceleration = 2.0f;
        l.PenDownDelayAfter = l.PenUpDelayAfter = 300;
        l.DeviceTool = 1;
    }
    job->Tools[1].Color = 0xFF0000;
    job->Tools[2].Color = 0x00FF00;
    job->Tools[3].Color = 0x0000FF;
    return job;
}

namespace {
// The flag before the job name picks the init and end strings and the edge that the page end moves
// along.
const DRV_O_WildTA2Family::Model TA10 = {0x2004, "Wild TA 10", 1200.0f, 1000.0f, 50, true,
                                         "This is default job for WILD TA 10"};
const DRV_O_WildTA2Family::Model TA10BL = {0x2005, "Wild TA 10BL", 1760.0f, 1600.0f, 25, true,
                                           "This is default job for WILD TA 10BL"};
// 12440 mm as the maker's table gives it; see the notes (ten times the TA100BXL).
const DRV_O_WildTA2Family::Model TA10BXL = {0x2007, "Wild TA 10BXL", 12440.0f, 1600.0f, 25, true,
                                            "This is default job for WILD TA 10BXL"};
const DRV_O_WildTA2Family::Model TA2 = {0x2002, "Wild TA 2", 1200.0f, 1200.0f, 50, false,
                                        "This is default job for WILD TA 2"};
const DRV_O_WildTA2Family::Model TA2BL = {0x2003, "Wild TA 2BL", 1200.0f, 1638.0f, 40, false,
                                          "This is default job for WILD TA 2BL"};
}  // namespace

DRV_O_WILDTA10::DRV_O_WILDTA10(const char* root, const char* product, const char* jobs, const char* materials,
                               int32_t vcd)
    : DRV_O_WildTA2Family(root, product, jobs, materials, vcd, TA10)
{
}

DRV_O_WILDTA10BL::DRV_O_WILDTA10BL(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_WildTA2Family(root, product, jobs, materials, vcd, TA10BL)
{
}

DRV_O_WILDTA10BXL::DRV_O_WILDTA10BXL(const char* root, const char* product, const char* jobs,
                                     const char* materials, int32_t vcd)
    : DRV_O_WildTA2Family(root, product, jobs, materials, vcd, TA10BXL)
{
}

DRV_O_WILDTA2::DRV_O_WILDTA2(const char* root, const char* product, const char* jobs, const char* materials,
                             int32_t vcd)
    : DRV_O_WildTA2Family(root, product, jobs, materials, vcd, TA2)
{
}

DRV_O_WILDTA2BL::DRV_O_WILDTA2BL(const char* root, const char* product, const char* jobs, const char* materials,
                                 int32_t vcd)
    : DRV_O_WildTA2Family(root, product, jobs, materials, vcd, TA2BL)
{
}
