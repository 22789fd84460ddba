// The Zund cutters: the P and LC series, the LC2400 with the jobs stored in the cutter, and the
// M-Line family (pen force, the layer's tool offsets on the device, and two models whose axes
// are exchanged against the drawing). One command language: HP-GL words followed by a blank,
// and Zund's tool parameters.
#pragma once

#include "cutting/models/DRV_O_HPGL.h"

class DRV_O_ZundFamily : public DRV_O_HPGL_Family
{
public:
    DRV_O_ZundFamily(const char* root, const char* product, const char* jobs, const char* materials,
                     uint32_t typeCode, int32_t vcd);

    int32_t WriteArc(DRV_O_PointList* arc) override { return WriteExpandedArc(arc); }
    int32_t GetMaxTools() override { return 91; }
    const int32_t* GetUnitList() override;
    uint32_t GetDefaultUnit() override { return 100; }
    uint32_t GetDefaultFontGenerator() override { return 0; }
    uint32_t GetDefaultPlotSystem() override { return 3; }
    uint32_t GetDefaultTimeOut() override { return 30; }
    const char* GetInitString() override { return "IN;\r\nPA;\r\n"; }
    const char* GetPageString() override { return ""; }
    const char* GetEndPageString() override { return "PU;\r\n"; }

protected:
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;
    // The pen force line of the M-Line family's block ("" for the others).
    virtual std::string PenForceLine(const DRV_O_ToolRec&) { return std::string(); }
    // The family's default job: name, device tool of layer 3, pen force of layer 0.
    DRV_O_JobRec* MakeZundJob(const char* name, int16_t layer3Tool, int16_t penForce = 1);
};

// The P and LC series: a table of values each.
class DRV_O_ZundPLC : public DRV_O_ZundFamily
{
public:
    struct Model
    {
        uint32_t typeCode;
        const char* name;
        float areaX, areaY;  // mm
        const char* init;
        const char* end;
        const char* page;
        const char* endPage;
        const char* jobName;
        int16_t layer3Tool;
    };
    DRV_O_ZundPLC(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd,
                  const Model& model);
    DRV_O_JobRec* CreateDefaultJob() override { return MakeZundJob(m_model.jobName, m_model.layer3Tool); }
    uint32_t GetTypeCode() override { return m_model.typeCode; }
    const char* GetName() override { return m_model.name; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(m_model.areaX); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(m_model.areaY); }
    const char* GetInitString() override { return m_model.init; }
    const char* GetEndString() override { return m_model.end; }
    const char* GetPageString() override { return m_model.page; }
    const char* GetEndPageString() override { return m_model.endPage; }

private:
    const Model& m_model;
};

class DRV_O_ZUND1200 : public DRV_O_ZundPLC
{
public:
    DRV_O_ZUND1200(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUND700 : public DRV_O_ZundPLC
{
public:
    DRV_O_ZUND700(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUNDLC1800 : public DRV_O_ZundPLC
{
public:
    DRV_O_ZUNDLC1800(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUNDLC1400 : public DRV_O_ZundPLC
{
public:
    DRV_O_ZUNDLC1400(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

// The LC2400: with a hardware job named, "SJ" selects it at each page start and a tool change
// is the tool alone.
class DRV_O_ZUNDLC2400 : public DRV_O_ZundFamily
{
public:
    DRV_O_ZUNDLC2400(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override { return MakeZundJob("This is default job for Zund LC 2400", 3); }
    uint32_t GetTypeCode() override { return 0x3004; }
    const char* GetName() override { return "Zund LC2400"; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(2400.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(1000.0f); }
    uint8_t GetJobPageMode() override { return 9; }
    uint32_t GetDefaultTimeOut() override { return 10; }
    const char* GetInitString() override { return "PA;\r\nSV 50000;\r\nVD 100;\r\n"; }
    const char* GetEndString() override { return ""; }
    const char* GetPageString() override { return "PB 2,1;\r\nSD 100;\r\n"; }
    const char* GetEndPageString() override { return "PU;\r\nPB 2,0;\r\nSD 100;\r\n"; }
    int BeginPage(DRV_O_PageSizes::SizeType size) override;

protected:
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;
};

// The M-Line family: the tool block adds the pen force, every point sent to the device has the
// layer's tool offsets subtracted, and no device label goes to the preview.
class DRV_O_ZundMLine : public DRV_O_ZundFamily
{
public:
    struct Model
    {
        uint32_t typeCode;
        const char* name;
        float areaX, areaY;  // mm
        const char* jobName;
        int16_t tools[5];     // device tools of layers 0 to 3 and of layers 4 to 31
        float pages[4][2];    // Small, Medium, Large, User defined (mm)
        bool exchanged;       // the X<->Y models
    };
    DRV_O_ZundMLine(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd,
                    const Model& model);
    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return m_model.typeCode; }
    const char* GetName() override { return m_model.name; }
    int32_t GetAreaX() override { return DRV_O_Millimetres(m_model.areaX); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(m_model.areaY); }
    uint32_t GetDefaultTimeOut() override { return 10; }
    const char* GetEndString() override { return "SP;\r\nPU;\r\n"; }
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;

protected:
    std::string PenForceLine(const DRV_O_ToolRec& tool) override;
    void BeginLine() override;
    void DeviceXY(const tagL3POINT& p, float ox, float oy, float* x, float* y) override;
    int PreviewListPoint(const tagL3POINT& p, const ATR& a, float ox, float oy) override;
    void LabelPlace(const tagA3POINT& position, const tagA3POINT& direction, int* x, int* y, float* dx,
                    float* dy) override;

private:
    const Model& m_model;
    int32_t m_height = 0;  // the X<->Y exchange height of the current list, micrometres
};

class DRV_O_ZUND_M_LINE : public DRV_O_ZundMLine
{
public:
    DRV_O_ZUND_M_LINE(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUND_L_LINE : public DRV_O_ZundMLine
{
public:
    DRV_O_ZUND_L_LINE(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUND_XL_LINE : public DRV_O_ZundMLine
{
public:
    DRV_O_ZUND_XL_LINE(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUND_M_800 : public DRV_O_ZundMLine
{
public:
    DRV_O_ZUND_M_800(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUND_M_1200 : public DRV_O_ZundMLine
{
public:
    DRV_O_ZUND_M_1200(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_ZUND_XL_1200 : public DRV_O_ZundMLine
{
public:
    DRV_O_ZUND_XL_1200(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};
