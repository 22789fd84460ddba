/*
 * Drives the cutters of this series over HP-GL, with one shared base for the page extent, delays
 * and lift, and subclasses for the tool block, default job and end strings. BeginPage clears the
 * extent, LineWritten widens it as lists go out, and the end strings print a pen-up move to it, so
 * they must be asked for after the lines of the page. A tool block sends speeds first and leaves
 * the rest to SendDelaysAndLift. Texts built by the string getters live in members, so a returned
 * pointer holds only until the same text is built again.
 */
#include "cutting/models/DRV_O_WildTA100.h"

#include <cmath>

DRV_O_WildTA100Family::DRV_O_WildTA100Family(const char* root, const char* product, const char* jobs,
                                             const char* materials, uint32_t typeCode, int32_t vcd)
    : DRV_O_HPGL_Family(root, product, jobs, materials, typeCode, vcd)
{
    // Reaches only the lines built with GetLineEnd(). The init, page and end strings and the SJ
    // line spell out \r\n themselves and would have to be changed along with it.
    SetLineEnd("\r\n");
}

int DRV_O_WildTA100Family::BeginPage(DRV_O_PageSizes::SizeType size)
{
    // A page that fails to open keeps the extent and line type of the page before.
    if (!DRV_O_HPGL_Family::BeginPage(size))
        return 0;
    // The stored job is selected on the device only (a write to the preview fails it).
    const DRV_O_JobRec* job = HasHardwareJobs() && !IsPreview() ? GetCurrentJob() : nullptr;
    // HardwareJob counts from 0 and the device from 1, so stored job 0 goes out as "SJ 1;". A
    // negative number means no stored job, and no line is sent.
    if (job && job->HardwareJob >= 0 && !Send(DRV_O_Format("SJ %d;\r\n", static_cast<int>(job->HardwareJob) + 1)))
        return 0;
    SetCurrentLineType(0);
    // A page on which nothing is written keeps UNSET, which MoveX() and MoveY() turn into 0.
    MaxX = MaxY = UNSET;
    return 1;
}

// Index 0 with delays 1, 20, 1, 20 and no lift gives "PW 1,20,1,20,1" and "TR 0". A failed send
// returns 0 at once, and lines sent before it are not taken back.
int DRV_O_WildTA100Family::SendDelaysAndLift(int32_t index, const DRV_O_ToolRec& tool)
{
    const char* t = GetLineEnd();
    // Only a negative angle turns the lift off: 0 still gives "TR 1" and "AU 0", while the -1 of
    // the default layers gives "TR 0" and no AU line.
    const bool lift = tool.PenLiftAngle >= 0.0f;
    if (!Send(DRV_O_Format("PW %d,%d,%d,%d,%d%sTR %d%s", tool.PenDownDelayBefore, tool.PenDownDelayAfter,
                           tool.PenUpDelayBefore, tool.PenUpDelayAfter, static_cast<int>(index) + 1, t,
                           lift ? 1 : 0, t)))
        return 0;
    if (lift && !Send(DRV_O_Format("AU %.0f%s", static_cast<double>(tool.PenLiftAngle), t)))
        return 0;
    return 1;
}

// The list must hold at least one point, since the index is the count less one.
void DRV_O_WildTA100Family::LineWritten(const DRV_O_PointList& list)
{
    const tagL3POINT& p = list.Point(list.GetCount() - 1);
    int32_t x = static_cast<int32_t>(ToDevice(p.x));
    int32_t y = static_cast<int32_t>(ToDevice(p.y));
    // UNSET lies far below normal coordinates, so the first list sets both maxima. They may stay
    // negative: a page ending only at X -50 has the extent -50, not 0.
    if (x > MaxX)
        MaxX = x;
    if (y > MaxY)
        MaxY = y;
}

DRV_O_WILDTA100::DRV_O_WILDTA100(const char* root, const char* product, const char* jobs, const char* materials,
                                 int32_t vcd)
    : DRV_O_WILDTA100(root, product, jobs, materials, vcd, 0x2001)
{
}

// Lets the BL and BXL classes pass their own type code, which goes to the base and is also kept
// for GetTypeCode().
DRV_O_WILDTA100::DRV_O_WILDTA100(const char* root, const char* product, const char* jobs, const char* materials,
                                 int32_t vcd, uint32_t typeCode)
    : DRV_O_WildTA100Family(root, product, jobs, materials, typeCode, vcd), m_typeCode(typeCode)
{
}

const int32_t* DRV_O_WILDTA100::GetUnitList()
{
    // The -1 ends the list. The array is static so that the returned pointer stays valid.
    static const int32_t units[] = {100, 50, -1};
    return units;
}

const char* DRV_O_WILDTA100::GetEndString()
{
    // The extent outlives the page end, as only BeginPage clears it, so the close moves to the
    // place reached by the last page. An extent of 500, 300 gives "PU 500,300".
    return Hold(&m_endText, DRV_O_Format("\r\nPU %d,%d\r\nSP\r\n", MoveX(), MoveY()));
}

const char* DRV_O_WILDTA100::GetEndPageString()
{
    // FO 0 is the counterpart of the FO 1 in GetPageString().
    return Hold(&m_endPageText, DRV_O_Format("\r\nPU %d,%d\r\nFO 0\r\n", MoveX(), MoveY()));
}

int DRV_O_WILDTA100::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen)
{
    const char* t = GetLineEnd();
    const int n = static_cast<int>(index) + 1;
    // With a stored job for this pen only the pen is selected, "PU;SP2" for index 1, and the
    // speeds, delays and lift of the record stay unsent.
    if (HardwareJobOf(pen) >= 0)
        return Send(DRV_O_Format("PU;SP%d%s", n, t));
    if (!Send(DRV_O_Format("PU%sSP %d%sAS %.2f%sVS %.2f%sVU %.2f%s", t, n, t, static_cast<double>(tool.Acceleration),
                           t, static_cast<double>(tool.PenDownSpeed), t, static_cast<double>(tool.PenUpSpeed), t)))
        return 0;
    return SendDelaysAndLift(index, tool);
}

namespace {
DRV_O_ToolRec WildLayer0(float penSpeed, float downSpeed, int16_t deviceTool)
{
    DRV_O_ToolRec t;
    t.PenSpeed = penSpeed;
    t.PenDownSpeed = downSpeed;
    t.PenUpSpeed = 10.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = t.OvercutDistance = t.Offset = 0.0f;
    t.Acceleration = 1.25f;
    t.PenForce = t.RotationForce = 1;
    t.DeviceTool = deviceTool;
    t.LineStyle = 0;
    t.FixedPattern = t.PathOffset = 1;
    t.Color = 0;
    return t;
}

// Colours layers 1 to count and leaves layer 0 as it is. The table holds six colours, so count
// must not exceed 6. A null job passes through untouched, which lets the callers return a failed
// NewJob as it is.
void ColourLayers(DRV_O_JobRec* job, int count)
{
    const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x800000, 0x008000, 0x000080};
    for (int i = 0; job && i < count; ++i)
        job->Tools[i + 1].Color = colours[i];
}
}  // namespace

DRV_O_JobRec* DRV_O_WILDTA100::MakeJob(const char* name, int16_t deviceTool)
{
    DRV_O_JobRec* job = NewJob(name, WildLayer0(0.0f, 1.0f, deviceTool));
    ColourLayers(job, 3);
    return job;
}

DRV_O_JobRec* DRV_O_WILDTA100::CreateDefaultJob()
{
    return MakeJob("This is default job for WILD TA100", 1);
}

DRV_O_WILDTA100BL::DRV_O_WILDTA100BL(const char* root, const char* product, const char* jobs,
                                     const char* materials, int32_t vcd)
    : DRV_O_WILDTA100(root, product, jobs, materials, vcd, 0x2008)
{
}

DRV_O_JobRec* DRV_O_WILDTA100BL::CreateDefaultJob()
{
    return MakeJob("This is default job for WILD TA100BL", 0);
}

DRV_O_WILDTA100BXL::DRV_O_WILDTA100BXL(const char* root, const char* product, const char* jobs,
                                       const char* materials, int32_t vcd)
    : DRV_O_WILDTA100(root, product, jobs, materials, vcd, 0x2009)
{
}

DRV_O_JobRec* DRV_O_WILDTA100BXL::CreateDefaultJob()
{
    return MakeJob("This is default job for WILD TA100BXL", 1);
}

const char* DRV_O_WILDTA100BXL::GetEndPageString()
{
    // Adds an SP without a number to each page end; the inherited close string sends one again.
    return Hold(&m_endPageText, DRV_O_Format("\r\nPU %d,%d\r\nFO 0\r\nSP\r\n", MoveX(), MoveY()));
}

DRV_O_WILDTA30::DRV_O_WILDTA30(const char* root, const char* product, const char* jobs, const char* materials,
                               int32_t vcd)
    : DRV_O_WildTA100Family(root, product, jobs, materials, 0x2006, vcd)
{
}

DRV_O_JobRec* DRV_O_WILDTA30::CreateDefaultJob()
{
    DRV_O_JobRec* job = NewJob("This is default job for WILD TA 30", WildLayer0(10.0f, 10.0f, 1));
    ColourLayers(job, 6);
    return job;
}

const int32_t* DRV_O_WILDTA30::GetUnitList()
{
    static const int32_t units[] = {200, -1};
    return units;
}

const char* DRV_O_WILDTA30::GetEndString()
{
    // Y is fixed at 0, so an extent of 500, 300 gives "PU 500,0".
    return Hold(&m_endText, DRV_O_Format("\r\nPU %d,%d\r\n", MoveX(), 0));
}

const char* DRV_O_WILDTA30::GetEndPageString()
{
    return Hold(&m_endPageText, DRV_O_Format("\r\nPU %d,%d\r\n", MoveX(), 0));
}

// This block has no SP line: the pen number goes out only as the last value of PW. The
// acceleration is cut to a whole number, so 1.25 is sent as "AS 1" where the TA100 sends "AS
// 1.25".
int DRV_O_WILDTA30::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t)
{
    const char* t = GetLineEnd();
    if (!Send(DRV_O_Format("PU%sAS %d%sVS %.2f%sVU %.2f%s", t, static_cast<int>(tool.Acceleration), t,
                           static_cast<double>(tool.PenDownSpeed), t, static_cast<double>(tool.PenUpSpeed), t)))
        return 0;
    return SendDelaysAndLift(index, tool);
}
