// The HP-GL family: the point writer, label writer and page operations that the HP-GL models
// share (and the later models of the family reuse), and the one printer of device steps.
#pragma once

#include "cutting/driver/DRV_O_Father.h"

#include <string>

// A device step as HP-GL prints it: rounded to the nearest step, halves away from zero, never
// "-0".
std::string DRV_O_StepText(float steps);
// Appends v as "%.*f" prints it with 0 to 3 decimals; returns the end (at most 63 characters).
char* DRV_O_PutFixed(char* p, double v, int decimals);
// A decimal with up to three places and no trailing zeros ("90", "-89.9").
std::string DRV_O_AngleText(double degrees);
// The label text with every byte below 0x20 removed: no text can end a label or run as
// device commands.
std::string DRV_O_LabelText(const char* text);

// Formats a command into a string that grows to fit.
std::string DRV_O_Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Millimetres as integer micrometres, truncated.
int32_t DRV_O_Millimetres(float mm);
// The label direction as an angle in radians, as the label writers of every model take it.
double DRV_O_LabelAngle(float dx, float dy);

class DRV_O_HPGL_Family : public DRV_O_Father
{
public:
    DRV_O_HPGL_Family(const char* root, const char* product, const char* jobs, const char* materials,
                      uint32_t typeCode, int32_t vcd);

    int32_t SelectTool(uint16_t pen) override;
    int32_t WritePoints(DRV_O_PointList* list) override;
    int32_t WriteMarks(const DRV_O_PointList& marks, int from, int to, int (*written)(void*), void* context) override;
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;
    int BeginPage(DRV_O_PageSizes::SizeType size) override;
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

    // Appends the step text of a device coordinate at p; returns the end.
    static char* PutStep(char* p, float steps);

protected:
    // The expanded arc (chords on a device, four points on the preview).
    int32_t WriteExpandedArc(DRV_O_PointList* arc);
    // A job of the family's defaults: name, layer colours (count of coloured layers after 0).
    DRV_O_JobRec* MakeDefaultJob(const char* name, int colouredLayers);
    // A new job: the header every model's default job shares, layer 0 copied to all 32 layers,
    // the four page sizes the working area. Null when out of memory.
    DRV_O_JobRec* NewJob(const char* name, const DRV_O_ToolRec& layer0);
    // Formats and writes one command.
    int Send(const std::string& command) { return WriteCommand(command.c_str()); }
    std::string End() const { return GetLineEnd(); }

    // The dialect's words: pen down and pen up ("PD", "PU"), and whether a blank follows the
    // point and label command words (the Zund cutters).
    void SetPointWords(const char* down, const char* up)
    {
        m_downWord = down;
        m_upWord = up;
    }
    void SetBlankAfterWords(bool blank) { m_blank = blank ? " " : ""; }
    const char* Blank() const { return m_blank; }
    // Milliseconds between the model's page strings and the VCD's.
    void SetPageStringPause(uint32_t ms) { m_pagePause = ms; }
    // Whether a preview page that cannot be opened fails BeginPage.
    void SetPreviewPageMustOpen(bool must) { m_previewPageMustOpen = must; }

    // The tool change on a device, after the index and the tool record were fetched and the
    // tool differs from the last one sent: 1 when written. The family writes "PU;SP%d".
    virtual int SendToolBlock(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen);
    // SelectTool after the look-up: the pen's index and record.
    int32_t SelectFound(int32_t index, const DRV_O_ToolRec& tool, uint16_t pen);
    // Called once per point list, after its first point's tool record was fetched.
    virtual void BeginLine() {}
    // The device steps of a point (before rounding).
    virtual void DeviceXY(const tagL3POINT& p, float ox, float oy, float* x, float* y);
    // One point of a list on a device; down is the pen-down test of the point.
    virtual int WriteDevicePoint(const tagL3POINT& p, const ATR& a, bool down, float ox, float oy);
    // One point of a list on the preview.
    virtual int PreviewListPoint(const tagL3POINT& p, const ATR& a, float ox, float oy)
    {
        return PreviewPoint(p, a, ox, oy);
    }
    // After each point written (device or preview), and after each list.
    virtual void PointWritten(const tagL3POINT&) {}
    virtual void LineWritten(const DRV_O_PointList&) {}
    // The device steps of a label's position and its writing direction.
    virtual void LabelPlace(const tagA3POINT& position, const tagA3POINT& direction, int* x, int* y, float* dx,
                            float* dy);
    // The start every device label shares: stroked on the preview, else the text line type and
    // the pen's tool. False when nothing more is to be written; result then holds the answer.
    bool LabelStart(const char* text, const tagA3POINT& position, const tagA3POINT& direction, uint32_t size,
                    int32_t slant, int32_t pen, int32_t* result);
    // The hardware job of the job the pen's tool record comes from (-1 none).
    int HardwareJobOf(uint16_t pen);

private:
    const char* m_downWord = "PD";
    const char* m_upWord = "PU";
    const char* m_blank = "";
    uint32_t m_pagePause = 0;
    bool m_selected = false;  // the last SelectTool ended with its tool in force
    bool m_previewPageMustOpen = false;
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
    // The 7475's code under another model's type code (models that speak it with their own values).
    DRV_O_HP_7475(const char* root, const char* product, const char* jobs, const char* materials, uint32_t typeCode,
                  int32_t vcd);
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
