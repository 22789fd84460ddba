// The Wild TA2 and TA10: their own terse language of "U" and "D" moves, "P" pen selection,
// colon parameter commands and semicolon labels. The tool block starts where the pen stands;
// the page end moves along one edge of the page extent.
#pragma once

#include "cutting/models/DRV_O_HPGL.h"

class DRV_O_WildTA2Family : public DRV_O_HPGL_Family
{
public:
    struct Model
    {
        uint32_t typeCode;
        const char* name;
        float areaX, areaY;  // mm
        int32_t unit;        // steps per millimetre, the only one
        bool ta10;           // TA10 strings; else TA2
        const char* jobName;
    };
    // The extent of a page on which nothing was written yet.
    static const int32_t UNSET = -999999;

    DRV_O_WildTA2Family(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd,
                        const Model& model);

    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return m_model.typeCode; }
    const char* GetName() override { return m_model.name; }
    int32_t WriteArc(DRV_O_PointList* arc) override { return WriteExpandedArc(arc); }
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;
    int BeginPage(DRV_O_PageSizes::SizeType size) override;
    int32_t GetMaxTools() override { return 4; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(m_model.areaX); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(m_model.areaY); }
    const int32_t* GetUnitList() override { return m_units; }
    uint32_t GetDefaultUnit() override { return static_cast<uint32_t>(m_model.unit); }
    uint32_t GetDefaultFontGenerator() override { return 0; }
    const char* GetInitString() override { return m_model.ta10 ? "\\0\r\n:B3\r\n" : "\\0\r\n"; }
    const char* GetEndString() override { return m_model.ta10 ? "P0\r\nU0,0\r\n:B1\r\n" : "P0\r\nU0,0\r\n"; }
    const char* GetEndPageString() override;
    uint32_t GetDefaultTimeOut() override { return 30; }
    int32_t GetMaxX() const { return MaxX; }
    int32_t GetMaxY() const { return MaxY; }
    int32_t GetLastX() const { return LastX; }
    int32_t GetLastY() const { return LastY; }

    // The device values of the tool block.
    static int DelayCode(int16_t ms) { return static_cast<int>(static_cast<double>(ms) / 1.25); }
    static int AccelerationCode(float a) { return a == 1.0f ? 1 : 2; }
    static int SpeedCode(float speed);
    static int LabelAngle(float dx, float dy);
    static int LabelHeight(uint32_t size);

protected:
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;
    void PointWritten(const tagL3POINT& p) override;

private:
    const Model& m_model;
    int32_t m_units[2];
    int32_t MaxX = UNSET, MaxY = UNSET;
    int32_t LastX = 0, LastY = 0;
    std::string m_endPageText;
};

class DRV_O_WILDTA10 : public DRV_O_WildTA2Family
{
public:
    DRV_O_WILDTA10(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_WILDTA10BL : public DRV_O_WildTA2Family
{
public:
    DRV_O_WILDTA10BL(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_WILDTA10BXL : public DRV_O_WildTA2Family
{
public:
    DRV_O_WILDTA10BXL(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_WILDTA2 : public DRV_O_WildTA2Family
{
public:
    DRV_O_WILDTA2(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_WILDTA2BL : public DRV_O_WildTA2Family
{
public:
    DRV_O_WILDTA2BL(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};
