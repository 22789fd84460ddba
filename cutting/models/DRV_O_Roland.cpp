/*
 * Turns a tool record into the Roland cutters' commands and builds the default job their models
 * share. Everything else a page needs comes from the HP 7475 base, which reaches SendToolBlock
 * only when the tool has changed.
 */
#include "cutting/models/DRV_O_Roland.h"

DRV_O_RolandFamily::DRV_O_RolandFamily(const char* root, const char* product, const char* jobs,
                                       const char* materials, uint32_t typeCode, int32_t vcd)
    : DRV_O_HP_7475(root, product, jobs, materials, typeCode, vcd)
{
}

// Returns 1 when every command was written and 0 at the first failure, so a later command is not
// sent after a failed one.
int DRV_O_RolandFamily::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen)
{
    const char* t = GetLineEnd();
    // With a stored job only the pen is named, and the record's speed and force are not sent. The
    // index counts from 0 and the pen from 1: index 0 gives "PU;SP1".
    if (HardwareJobOf(pen) >= 0)
        return Send(DRV_O_Format("PU;SP%d%s", static_cast<int>(index) + 1, t));
    if (!Send(DRV_O_Format("!ST0%sVS%.0f%s!FS%d%s", t, static_cast<double>(tool.PenSpeed), t, tool.PenForce, t)))
        return 0;
    // A negative angle means no AU command. The default job's -1 therefore sends none, while 0 is
    // still sent.
    if (tool.PenLiftAngle >= 0.0f && !Send(DRV_O_Format("AU %.0f%s", static_cast<double>(tool.PenLiftAngle), t)))
        return 0;
    return 1;
}

DRV_O_JobRec* DRV_O_RolandFamily::MakeRolandJob(const char* name)
{
    DRV_O_ToolRec t;
    t.PenSpeed = 70.0f;
    t.PenDownSpeed = 1.0f;
    t.PenUpSpeed = 10.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = t.OvercutDistance = t.Offset = 0.0f;
    t.Acceleration = 1.0f;
    t.PenForce = 10;
    t.RotationForce = 1;
    t.DeviceTool = 1;
    t.LineStyle = 0;
    t.FixedPattern = t.PathOffset = 1;
    t.Color = 0;
    DRV_O_JobRec* job = NewJob(name, t);
    if (!job)
        return nullptr;
    const int16_t layers[10] = {0, 0, -1, 0, 0, -1, -1, -1, -1, -1};
    for (int i = 0; i < 10; ++i)
        job->LineTypeLayers[i] = layers[i];
    // Colours come after NewJob, which copies layer 0 over all the layers.
    job->Tools[1].Color = 0xFF0000;
    job->Tools[2].Color = 0x00FF00;
    job->Tools[3].Color = 0x0000FF;
    return job;
}

DRV_O_ROLPNC1610::DRV_O_ROLPNC1610(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_RolandFamily(root, product, jobs, materials, 0x5001, vcd)
{
}

DRV_O_ROLPNC1910::DRV_O_ROLPNC1910(const char* root, const char* product, const char* jobs, const char* materials,
                                   int32_t vcd)
    : DRV_O_RolandFamily(root, product, jobs, materials, 0x5002, vcd)
{
}
