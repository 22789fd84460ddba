// The HP-GL family: the point writer, label writer and page operations that the HP-GL models
// share (and the later models of the family reuse), and the one printer of device steps.
#pragma once

#include "cutting/driver/DRV_O_Father.h"

#include <string>

// A device step as HP-GL prints it: rounded to the nearest step, halves away from zero, never
// "-0".
std::string DRV_O_StepText(float steps);
// A decimal with up to three places and no trailing zeros ("90", "-89.9").
std::string DRV_O_AngleText(double degrees);
// The label text with every byte below 0x20 removed: no text can end a label or run as
// device commands.
std::string DRV_O_LabelText(const char* text);

class DRV_O_HPGL_Family : public DRV_O_Father
{
public:
    DRV_O_HPGL_Family(const char* root, const char* product, const char* jobs, const char* materials,
                      uint32_t typeCode, int32_t vcd);

    int32_t SelectTool(uint16_t pen) override;
    int32_t WritePoints(DRV_O_PointList* list) override;
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;
    int BeginPage(DRV_O_DERODA::SizeType size) override;
    int EndPage() override;
    uint8_t GetJobPageMode() override { return 0; }
    double GetDefaultScale() override { return 1.0; }
    uint32_t GetDefaultUnit() override { return 40; }
    const char* GetPageString() override { return ""; }
    const char* GetEndPageString() override { return "PU;\r\n"; }
    uint32_t GetDefaultPlotSystem() override { return 1; }
    bool UsesExternalDll() override { return false; }
    bool HasExternalJob() override { return false; }
    const char* GetExternalDllName() override { return ""; }
    bool HasZAxis() override { return false; }
    int32_t Stop() override { return 0; }
    char* FormatCommand(const char* source, char* target, int32_t size) override;

protected:
    // The expanded arc (chords on a device, four points on the preview).
    int32_t WriteExpandedArc(DRV_O_PointList* arc);
    // A job of the family's defaults: name, layer colours (count of coloured layers after 0).
    DRV_O_JobRec* MakeDefaultJob(const char* name, int colouredLayers);
    // Formats and writes one command.
    int Send(const std::string& command) { return WriteCommand(command.c_str()); }
    std::string End() const { return GetLineEnd(); }
};

class DRV_O_HP_General : public DRV_O_HPGL_Family
{
public:
    DRV_O_HP_General(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return 0x1000; }
    int32_t WriteArc(DRV_O_PointList* arc) override;
    const char* GetName() override { return "HP General"; }
    int32_t GetMaxTools() override { return 8; }
    int32_t GetAreaX() override;
    int32_t GetAreaY() override;
    const int32_t* GetUnitList() override;
    uint32_t GetDefaultFontGenerator() override { return 0; }
    const char* GetInitString() override { return ""; }
    const char* GetEndString() override { return "SP;NR;\r\n"; }
    uint32_t GetDefaultTimeOut() override { return 10; }
};

class DRV_O_HP_7475 : public DRV_O_HPGL_Family
{
public:
    DRV_O_HP_7475(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    DRV_O_JobRec* CreateDefaultJob() override;
    uint32_t GetTypeCode() override { return 0x1001; }
    int32_t WriteArc(DRV_O_PointList* arc) override { return WriteExpandedArc(arc); }
    const char* GetName() override { return "HP 7475"; }
    int32_t GetMaxTools() override { return 6; }
    int32_t GetAreaX() override;
    int32_t GetAreaY() override;
    const int32_t* GetUnitList() override;
    uint32_t GetDefaultFontGenerator() override { return 1; }
    const char* GetInitString() override;
    const char* GetEndString() override { return "SP;PU0,0;NR;\x1b.)\r\n"; }
    uint32_t GetDefaultTimeOut() override { return 20; }
};
