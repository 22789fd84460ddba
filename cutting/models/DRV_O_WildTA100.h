// The Wild TA100 series and the TA30: HP-GL with the pen parameters and stored jobs of these
// devices, and a page extent that the page end and the close move to.
#pragma once

#include "cutting/models/DRV_O_HPGL.h"

class DRV_O_WildTA100Family : public DRV_O_HPGL_Family
{
public:
    // The extent of a page on which nothing was written yet.
    static const int32_t UNSET = -999999;

    DRV_O_WildTA100Family(const char* root, const char* product, const char* jobs, const char* materials,
                          uint32_t typeCode, int32_t vcd);

    int32_t WriteArc(DRV_O_PointList* arc) override { return WriteExpandedArc(arc); }
    int BeginPage(DRV_O_PageSizes::SizeType size) override;
    int32_t GetMaxTools() override { return 4; }
    uint32_t GetDefaultTimeOut() override { return 10; }
    int32_t GetMaxX() const { return MaxX; }
    int32_t GetMaxY() const { return MaxY; }

protected:
    void LineWritten(const DRV_O_PointList& list) override;
    // The delays with the pen number, the lift flag, and the lift angle when there is one.
    int SendDelaysAndLift(int32_t index, const DRV_O_ToolRec& tool);
    // The extent as the moves print it: an unset coordinate moves to 0.
    int MoveX() const { return MaxX == UNSET ? 0 : MaxX; }
    int MoveY() const { return MaxY == UNSET ? 0 : MaxY; }
    // The TA100 classes select the stored job at each page start.
    virtual bool HasHardwareJobs() const { return true; }
    // Formats into the text that the string getters return.
    const char* Hold(std::string* keep, const std::string& text)
    {
        *keep = text;
        return keep->c_str();
    }

    int32_t MaxX = UNSET;
    int32_t MaxY = UNSET;
    std::string m_endText, m_endPageText;
};

class DRV_O_WILDTA100 : public DRV_O_WildTA100Family
{
public:
    DRV_O_WILDTA100(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return m_typeCode; }
    const char* GetName() override { return "Wild TA 100 series"; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(2440.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(1670.0f); }
    uint8_t GetJobPageMode() override { return 9; }
    const int32_t* GetUnitList() override;
    uint32_t GetDefaultUnit() override { return 100; }
    uint32_t GetDefaultFontGenerator() override { return 1; }
    const char* GetInitString() override { return "IN\r\nPM 0\r\nPI 100\r\nPA\r\n"; }
    const char* GetEndString() override;
    const char* GetPageString() override { return "FO 1\r\n"; }
    const char* GetEndPageString() override;

protected:
    DRV_O_WILDTA100(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd,
                    uint32_t typeCode);
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;
    DRV_O_JobRec* MakeJob(const char* name, int16_t deviceTool);

private:
    uint32_t m_typeCode;
};

class DRV_O_WILDTA100BL : public DRV_O_WILDTA100
{
public:
    DRV_O_WILDTA100BL(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    const char* GetName() override { return "Wild TA 100BL"; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(1800.0f); }
};

class DRV_O_WILDTA100BXL : public DRV_O_WILDTA100
{
public:
    DRV_O_WILDTA100BXL(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    const char* GetName() override { return "Wild TA 100BXL"; }
    const char* GetEndPageString() override;
};

class DRV_O_WILDTA30 : public DRV_O_WildTA100Family
{
public:
    DRV_O_WILDTA30(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return 0x2006; }
    const char* GetName() override { return "Wild TA 30"; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(10000.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(10000.0f); }
    const int32_t* GetUnitList() override;
    uint32_t GetDefaultUnit() override { return 200; }
    uint32_t GetDefaultFontGenerator() override { return 0; }
    uint32_t GetDefaultPlotSystem() override { return 3; }
    const char* GetInitString() override { return "\r\nSP 1\r\nVU 10\r\nAS 2\r\nPU 0,0\r\nPA\r\n"; }
    const char* GetEndString() override;
    const char* GetEndPageString() override;
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override
    {
        return WriteTextLine(text, position, direction, size, slant, pen);
    }

protected:
    bool HasHardwareJobs() const override { return false; }
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;
};
