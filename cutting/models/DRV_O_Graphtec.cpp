/*
 * Drives the Graphtec cutters through one family class and a constant table entry per machine.
 * Each concrete constructor hands its entry to the family, which keeps a reference and reads type
 * code, names, units and variant from it. The variant number picks the speeds, forces and colours
 * of the default job. When the base class selects another tool outside the preview, that tool's
 * record goes out before the points that use it.
 */
#include "cutting/models/DRV_O_Graphtec.h"

DRV_O_GraphtecFamily::DRV_O_GraphtecFamily(const char* root, const char* product, const char* jobs,
                                           const char* materials, int32_t vcd, const Model& model)
    : DRV_O_HPGL_Family(root, product, jobs, materials, model.typeCode, vcd), m_model(model)
{
    // The base constructor has already set the HP-GL ending, so this replaces it for points and
    // tool commands alike.
    SetLineEnd("\x03\r\n");
    SetPointWords("D", "M");
    SetPageStringPause(4);
}

// The index counts from 0, the number sent from 1. Index 1 with speed 10, acceleration 4, force
// 38, blade offset 1, rotation force 2 and rotation 300 gives J2, !10,2, *4,38,2, FC1,2,2 and
// FD300, each closed by the line end. The casts drop fractions, since %d needs an int. On a failed
// send the 0 keeps SelectFound from recording the tool as sent.
int DRV_O_GraphtecFamily::SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t)
{
    const char* t = GetLineEnd();
    const int n = static_cast<int>(index) + 1;
    if (!Send(DRV_O_Format("J%d%s!%d,%d%s*%d,%d,%d%s", n, t, static_cast<int>(tool.PenSpeed), n, t,
                           static_cast<int>(tool.Acceleration), tool.PenForce, n, t)))
        return 0;
    return Send(DRV_O_Format("FC%d,%d,%d%sFD%d%s", tool.BladeOffset, tool.RotationForce, n, t,
                             static_cast<int>(tool.BladeRotation), t));
}

DRV_O_JobRec* DRV_O_GraphtecFamily::CreateDefaultJob()
{
    const int v = m_model.variant;
    DRV_O_ToolRec t;
    t.PenSpeed = v == 1 ? 4.0f : 10.0f;
    t.PenDownSpeed = t.PenUpSpeed = 10.0f;
    t.PenLiftAngle = -1.0f;
    t.BladeRotation = v == 1 ? 300.0f : 0.0f;
    t.OvercutDistance = -1.0f;
    t.Acceleration = v == 1 ? 3.0f : 5.0f;
    t.Offset = 0.0f;
    t.PenForce = 20;
    t.RotationForce = v == 1 ? 2 : 1;
    t.DeviceTool = 1;
    t.PathOffset = 1;
    t.BladeOffset = 1;
    if (v == 2) {
        t.LineStyle = 0;
        t.FixedPattern = 1;
    }
    t.Color = 0;
    // NewJob copies t into all 32 layers, so the changes below touch single layers and layer 0
    // keeps t.
    DRV_O_JobRec* job = NewJob(m_model.jobName, t);
    if (!job)
        return nullptr;
    DRV_O_ToolRec* l = job->Tools;
    // Layer 1, which NewJob's table gives to line types 1, 3 and 4, gets force 38 instead of 20
    // and speed 10 instead of 4.
    if (v == 1) {
        l[1].PenForce = 38;
        l[1].Acceleration = 4.0f;
        l[1].PenSpeed = 10.0f;
    }
    // Layers 0 to 3 alternate between device tools 1 and 2; the later ones stay on 1.
    if (v == 2) {
        l[1].DeviceTool = 2;
        l[2].DeviceTool = 1;
        l[3].DeviceTool = 2;
        const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x800000, 0x008000, 0x000080};
        for (int i = 0; i < 6; ++i)
            l[i + 1].Color = colours[i];
    } else {
        l[1].Color = 0x800000;
        l[2].Color = 0x008000;
        l[3].Color = 0x000080;
    }
    return job;
}

namespace {
const int32_t UNITS_2200[] = {10, 20, 40, 100, -1};
const int32_t UNITS_5000[] = {40, -1};
const DRV_O_GraphtecFamily::Model G2200 = {0x4001, "Graphtec 2200-50", UNITS_2200,
                                           "This is default job for Graphtec 2200-50", 0};
const DRV_O_GraphtecFamily::Model G5000 = {0x4002, "Graphtec 5000 series", UNITS_5000,
                                           "This is default job for Graphtec 5000 Series", 2};
const DRV_O_GraphtecFamily::Model G2200_90 = {0x4003, "Graphtec 2200-90", UNITS_2200,
                                              "This is default job for Graphtec 2200-90", 1};
// Has the same units and variant as the 2200-90 entry; just the type code and the names differ.
const DRV_O_GraphtecFamily::Model G2200_200 = {0x4004, "Graphtec 2200-200", UNITS_2200,
                                               "This is default job for Graphtec 2200-200", 1};
}  // namespace

DRV_O_GRAPHTEC2200::DRV_O_GRAPHTEC2200(const char* root, const char* product, const char* jobs,
                                       const char* materials, int32_t vcd)
    : DRV_O_GraphtecFamily(root, product, jobs, materials, vcd, G2200)
{
}

DRV_O_GRAPHTEC5000::DRV_O_GRAPHTEC5000(const char* root, const char* product, const char* jobs,
                                       const char* materials, int32_t vcd)
    : DRV_O_GraphtecFamily(root, product, jobs, materials, vcd, G5000)
{
}

DRV_O_GRAPHTEC2200_90::DRV_O_GRAPHTEC2200_90(const char* root, const char* product, const char* jobs,
                                             const char* materials, int32_t vcd)
    : DRV_O_GraphtecFamily(root, product, jobs, materials, vcd, G2200_90)
{
}

DRV_O_GRAPHTEC2200_200::DRV_O_GRAPHTEC2200_200(const char* root, const char* product, const char* jobs,
                                               const char* materials, int32_t vcd)
    : DRV_O_GraphtecFamily(root, product, jobs, materials, vcd, G2200_200)
{
}
