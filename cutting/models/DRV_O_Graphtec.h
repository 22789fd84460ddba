// The Graphtec cutting plotters: GP-GL moves ended by ETX CR LF, a two-command tool block, page
// marks with a short pause before the VCD's page strings; texts are always stroked.
#pragma once

#include "cutting/models/DRV_O_HPGL.h"

// Holds what the models share; where they differ, it reads the Model given to the constructor.
class DRV_O_GraphtecFamily : public DRV_O_HPGL_Family
{
public:
    // Entries are filled by position, so a new or moved field means changing each table entry too.
    struct Model
    {
        uint32_t typeCode;
        const char* name;
        // The list ends at -1, which is not a unit.
        const int32_t* units;
        const char* jobName;
        int variant;  // 0 the 2200-50, 1 the 2200-90 and 2200-200, 2 the 5000 series
    };
    DRV_O_GraphtecFamily(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd,
                         const Model& model);

    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return m_model.typeCode; }
    const char* GetName() override { return m_model.name; }
    // Arcs go out as lines: WriteExpandedArc turns the arc's points into a point list for
    // WritePoints, and returns 0 for a null arc or fewer than four points.
    int32_t WriteArc(DRV_O_PointList* arc) override { return WriteExpandedArc(arc); }
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override
    {
        return WriteTextLine(text, position, direction, size, slant, pen);
    }
    int32_t GetMaxTools() override { return 2; }
    // The areas are in thousandths of a millimetre, so 590 mm stands for 590000. NewJob copies
    // both sides into the four page sizes of a default job.
    int32_t GetAreaX() override { return DRV_O_Millimetres(590.0f); }
    int32_t GetAreaY() override { return DRV_O_Millimetres(430.0f); }
    const int32_t* GetUnitList() override { return m_model.units; }
    uint32_t GetDefaultFontGenerator() override { return 0; }
    const char* GetInitString() override { return ""; }
    const char* GetEndString() override { return ""; }
    // The ending is spelled out in both page strings, so a change to SetLineEnd in the constructor
    // has to be repeated here.
    const char* GetPageString() override { return ":\x03\r\n"; }
    const char* GetEndPageString() override { return "H\x03\r\n"; }
    uint32_t GetDefaultTimeOut() override { return 100; }

protected:
    int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen) override;

private:
    // A reference, not a copy: the Model must outlive the driver, so it needs static storage and
    // cannot be a temporary.
    const Model& m_model;
};

class DRV_O_GRAPHTEC2200 : public DRV_O_GraphtecFamily
{
public:
    DRV_O_GRAPHTEC2200(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

// Its unit list holds 40 alone, where the 2200 models offer four units.
class DRV_O_GRAPHTEC5000 : public DRV_O_GraphtecFamily
{
public:
    DRV_O_GRAPHTEC5000(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
};

class DRV_O_GRAPHTEC2200_90 : public DRV_O_GraphtecFamily
{
public:
    DRV_O_GRAPHTEC2200_90(const char* root, const char* product, const char* jobs, const char* materials,
                          int32_t vcd);
};

// Runs as variant 1 like the 2200-90, so both start from the same default tool values.
class DRV_O_GRAPHTEC2200_200 : public DRV_O_GraphtecFamily
{
public:
    DRV_O_GRAPHTEC2200_200(const char* root, const char* product, const char* jobs, const char* materials,
                           int32_t vcd);
};
