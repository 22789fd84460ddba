/*
 * Drives two cutter models: one takes everything but its start-up string from the HP 7475 driver,
 * the other writes lines of text commands in place of its base family's output. In the second,
 * each point becomes one line whose prefix depends on the last tool sent and on whether the tool
 * is down. Points and labels share the line end set in the constructor and the division of device
 * steps by 100, which belongs with the single unit offered, 100.
 */
#include "cutting/models/DRV_O_Comelz.h"

#include "common/MTH_Units.h"

#include <cmath>
#include <cstdio>

DRV_O_COMELZ::DRV_O_COMELZ(const char* root, const char* product, const char* jobs, const char* materials,
                           int32_t vcd)
    : DRV_O_HP_7475(root, product, jobs, materials, 0x6001, vcd)
{
}

const char* DRV_O_COMELZ::GetInitString()
{
    return "\x1b.(\x1b.@9999;2:\x1b.P3:\x1b.J\x1b.KIN;\x1b.M50;;10:\x1b.@9999;1:\r\nDF;AP7;\r\n";
}

DRV_O_COMELZ_GCODE::DRV_O_COMELZ_GCODE(const char* root, const char* product, const char* jobs,
                                       const char* materials, int32_t vcd)
    : DRV_O_HPGL_Family(root, product, jobs, materials, 0x6002, vcd)
{
    SetLineEnd("\r\n");
}

const int32_t* DRV_O_COMELZ_GCODE::GetUnitList()
{
    // The -1 closes the list. Another unit here would also need the divisor 100 in
    // WriteDevicePoint and WriteText changed.
    static const int32_t units[] = {100, -1};
    return units;
}

int DRV_O_COMELZ_GCODE::WriteDevicePoint(const tagL3POINT& p, const ATR& a, bool down, float ox, float oy)
{
    // The origin is cut to a whole number before it is subtracted: 10.9 shifts by 10. A ToDevice
    // result of 1234 is then written as 12.34.
    const int32_t tool = GetLastToolSent();
    const double x = ToDevice(p.x - static_cast<int32_t>(ox)) / 100.0;
    const double y = ToDevice(p.y - static_cast<int32_t>(oy)) / 100.0;
    char line[160];
    char* q = line;
    // A drill point without the pen attribute writes nothing and still counts as success. Tools 0,
    // 1 and others give N09, N49 and N30 for drilling, G01, G06 and G05 for a move with the tool
    // up; a cut with the tool down has no prefix.
    if (a.IsDrill()) {
        if (!a.IsPen())
            return 1;
        q += snprintf(q, 8, "N%02d ", tool == 0 ? 9 : (tool == 1 ? 49 : 30));
    } else if (!down) {
        q += snprintf(q, 8, "G0%d ", tool == 0 ? 1 : (tool == 1 ? 6 : 5));
    }
    *q++ = 'X';
    q = DRV_O_PutFixed(q, x, 2);
    *q++ = ' ';
    *q++ = 'Y';
    q = DRV_O_PutFixed(q, y, 2);
    for (const char* e = GetLineEnd(); *e; ++e)
        *q++ = *e;
    // The text has no terminator after the line end, so its length comes from q.
    return WriteOutput(line, static_cast<uint32_t>(q - line));
}

int32_t DRV_O_COMELZ_GCODE::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                                      int32_t, int32_t)
{
    if (IsPreview())
        return 1;
    // As high as the plotters' own label text: size x 7 plotter steps (mils), in millimetres.
    MTH_Units u(MTH_Units::MM);
    // Size 10 gives 70 mils, or 1.778 mm, printed as H1.78.
    double h = u.Convert(MTH_Units::MILS, MTH_Units::MM, static_cast<float>(size) * 7.0f);
    double x = ToDevice(static_cast<int32_t>(position.x)) / 100.0;
    double y = ToDevice(static_cast<int32_t>(position.y)) / 100.0;
    return Send(DRV_O_Format("T01 X%.2f Y%.2f H%.2f R%.2f A%.2f %s%s", x, y, h, 0.76,
                             DRV_O_LabelAngle(direction.x, direction.y), DRV_O_LabelText(text).c_str(), GetLineEnd()))
               ? 1
               : 0;
}

DRV_O_JobRec* DRV_O_COMELZ_GCODE::CreateDefaultJob()
{
    DRV_O_JobRec* job = MakeDefaultJob("This is default job for Comelz G-code", 3);
    if (!job)
        return nullptr;
    // Layer 0 on device tool 1: with none the default job would cut nothing.
    const int16_t layers[10] = {0, 2, 0, 2, 2, -1, -1, -1, -1, -1};
    for (int i = 0; i < 10; ++i)
        job->LineTypeLayers[i] = layers[i];
    // Width and height in millimetres, stored flat: pair 2 fills PageSize[4] and PageSize[5]. The
    // type 3 set below picks the last pair, 1500 by 1000.
    const float pages[4][2] = {{402, 274}, {760, 508}, {914, 588}, {1500, 1000}};
    for (int i = 0; i < 4; ++i) {
        job->PageSize[2 * i] = DRV_O_Millimetres(pages[i][0]);
        job->PageSize[2 * i + 1] = DRV_O_Millimetres(pages[i][1]);
    }
    job->PageSizeType = 3;
    return job;
}
