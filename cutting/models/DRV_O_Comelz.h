// The Comelz cutter: in HP-GL it is the HP 7475 with its own values; in G-code one line per
// point in millimetres, the move word chosen by the device tool.
#pragma once

#include "cutting/models/DRV_O_HPGL.h"

class DRV_O_COMELZ : public DRV_O_HP_7475
{
public:
    DRV_O_COMELZ(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override { return MakeDefaultJob("This is default job for Comelz", 5); }
    uint32_t GetTypeCode() override { return 0x6001; }
    const char* GetName() override { return "Comelz"; }
    int32_t GetMaxTools() override { return 2; }
    uint32_t GetDefaultTimeOut() override { return 100; }
    const char* GetInitString() override;
};

class DRV_O_COMELZ_GCODE : public DRV_O_HPGL_Family
{
public:
    DRV_O_COMELZ_GCODE(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return 0x6002; }
    const char* GetName() override { return "Comelz G-code"; }
    int32_t WriteArc(DRV_O_PointList* arc) override { return WriteExpandedArc(arc); }
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;
    int32_t GetMaxTools() override { return 2; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(402.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(274.0f); }
    const int32_t* GetUnitList() override;
    uint32_t GetDefaultUnit() override { return 100; }
    uint32_t GetDefaultFontGenerator() override { return 1; }
    const char* GetInitString() override { return ""; }
    const char* GetEndString() override { return ""; }
    const char* GetEndPageString() override { return ""; }
    uint32_t GetDefaultTimeOut() override { return 100; }

protected:
    // A tool change is only remembered: the move words carry the tool.
    int SendToolBlock(int32_t, const DRV_O_ToolRec&, uint16_t) override { return 1; }
    int WriteDevicePoint(const tagL3POINT& p, const ATR& a, bool down, float ox, float oy) override;
};
