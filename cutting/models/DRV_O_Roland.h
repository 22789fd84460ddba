// The Roland PNC vinyl cutters: the HP 7475's HP-GL with Roland's tool commands, or the pen
// alone when the job names a job stored in the cutter.
#pragma once

#include "cutting/models/DRV_O_HPGL.h"

// Points, labels and arcs go out exactly as on the HP 7475. This layer replaces the tool block,
// the tool limit, the page mode, the time-out and the start and end strings.
class DRV_O_RolandFamily : public DRV_O_HP_7475
{
public:
    // The code is handed down so that the base is built under the Roland model's code and not
    // under 0x1001.
    DRV_O_RolandFamily(const char* root, const char* product, const char* jobs, const char* materials,
                       uint32_t typeCode, int32_t vcd);

    int32_t GetMaxTools() override { return 2; }
    uint8_t GetJobPageMode() override { return 255; }
    const char* GetInitString() override { return "IN;\r\nPU;\r\n"; }
    const char* GetEndString() override { return "PU 0,0;\r\n"; }
    const char* GetEndPageString() override { return "PU 0,0;\r\n"; }
    uint32_t GetDefaultTimeOut() override { return 10; }

protected:
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;
    // Returns null when out of memory. The name is the only thing that differs between the models'
    // jobs.
    DRV_O_JobRec* MakeRolandJob(const char* name);
};

// Differs from its sibling only in type code, names and area.
class DRV_O_ROLPNC1610 : public DRV_O_RolandFamily
{
public:
    DRV_O_ROLPNC1610(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override { return MakeRolandJob("This is default job for Roland PNC 1610"); }
    // Must stay equal to the code the constructor passes down.
    uint32_t GetTypeCode() override { return 0x5001; }
    const char* GetName() override { return "Roland PNC-1610"; }
    // Micrometres: 923 mm gives 923000.
    int32_t GetAreaX() override { return DRV_O_Millimetres(923.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(618.0f); }
};

// The larger area: 1228 mm by 1000 mm, or 1228000 by 1000000 micrometres.
class DRV_O_ROLPNC1910 : public DRV_O_RolandFamily
{
public:
    DRV_O_ROLPNC1910(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override { return MakeRolandJob("This is default job for Roland PNC 1910"); }
    uint32_t GetTypeCode() override { return 0x5002; }
    const char* GetName() override { return "Roland PNC-1910"; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(1228.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(1000.0f); }
};
