// The base of every cutter model driver: the VCD's device settings, the output channel, the
// tool order and the geometry output core shared by all models. A model fills the 29 virtual
// operations with its command language.
#pragma once

#include "cutting/driver/DRV_O_Jobs.h"
#include "cutting/driver/DRV_O_PointList.h"

#include "cutting/driver/DRV_O_Records.h"

#include "common/CLS_String.h"
#include "common/MTH_Units.h"
#include "common/Points.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DRV_O_Output;

// One position of the VCD's tool order.
struct DRV_O_ToolSortRec
{
    int32_t StopAfter;
    CLS_String Note;
    int32_t Tool;
    DRV_O_ToolSortRec() : StopAfter(0), Note(""), Tool(0) {}
};

// The code of one preview record.
enum DRV_O_PreviewCode {
    PC_MOVE = 0,
    PC_DRAW = 1,
    PC_NEWPAGE = 2,
    PC_ENDPAGE = 3,
    PC_PEN = 4,
    PC_ARC_UP = 5,
    PC_ARC_DOWN = 6,
    PC_ARC_DIRECTION = 7,
};

class DRV_O_Father : public DRV_O_Jobs
{
public:
    enum {
        ERR_NOCHANNEL = -800,
        ERR_CREATE = -801,
        ERR_SETTINGS = -802,
        ERR_AXIS = -804,
        ERR_CONNECTED = -805,
    };
    enum { TOOL_ORDER = 91, COMMAND_SIZE = 500 };

    DRV_O_Father(const char* company, const char* product, const char* jobFile, const char* materialFile,
                 uint32_t typeCode, int32_t vcd);
    ~DRV_O_Father() override;

    // The model's contract, in slot order (slot 0 is CreateDefaultJob of DRV_O_Jobs).
    virtual int32_t SelectTool(uint16_t pen) = 0;
    virtual uint32_t GetTypeCode() = 0;
    virtual int32_t WritePoints(DRV_O_PointList* list) = 0;
    virtual int32_t WriteArc(DRV_O_PointList* arc) = 0;
    virtual int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                              int32_t slant, int32_t pen) = 0;
    virtual int BeginPage(DRV_O_PageSizes::SizeType size) = 0;
    virtual int EndPage() = 0;
    virtual const char* GetName() = 0;
    virtual int32_t GetMaxTools() = 0;
    virtual int32_t GetAreaX() = 0;
    virtual int32_t GetAreaY() = 0;
    virtual uint8_t GetJobPageMode() = 0;
    virtual const int32_t* GetUnitList() = 0;
    virtual double GetDefaultScale() = 0;
    virtual uint32_t GetDefaultUnit() = 0;
    virtual uint32_t GetDefaultFontGenerator() = 0;
    virtual const char* GetInitString() = 0;
    virtual const char* GetEndString() = 0;
    virtual const char* GetPageString() = 0;
    virtual const char* GetEndPageString() = 0;
    virtual uint32_t GetDefaultPlotSystem() = 0;
    virtual uint32_t GetDefaultTimeOut() = 0;
    virtual bool UsesExternalDll() = 0;
    virtual bool HasExternalJob() = 0;
    virtual const char* GetExternalDllName() = 0;
    virtual bool HasZAxis() = 0;
    virtual int32_t Stop() = 0;
    virtual char* FormatCommand(const char* source, char* target, int32_t size) = 0;

    // Not a slot of the contract: marks [from, to) of the list, each a point of its own, in
    // order; each as WritePoints writes a one-point list of the list's line type. After each
    // mark written(context) is told, and its 0 ends the marks there. 1, or the result below 1
    // of the mark that failed. A model may write them in one pass when the bytes stay the same.
    virtual int32_t WriteMarks(const DRV_O_PointList& marks, int from, int to, int (*written)(void*), void* context);

    // Connection.
    int32_t Connect(int32_t vcd, HWND owner, int flag);
    int32_t Close();
    int WriteOutput(const void* bytes, uint32_t length);
    // Writes a NUL-terminated command.
    int WriteCommand(const char* command);
    int ByPass(const void* bytes, uint32_t length);
    int HasOutput();
    int SetUsePreview(int flag);
    bool IsPreview() const;
    DRV_O_Output* GetOutput() { return m_output; }
    // The geometry of this connection (lines, arcs, labels, marks the interface took, refused
    // ones too): a connection given geometry of which nothing reached the device has cut
    // nothing, and its close says so instead of answering success. A label (device text or the
    // strokes of the text line type) cuts nothing: a connection whose other geometry reached
    // the device in no part has cut nothing either, whatever labels went.
    void GeometryAsked(bool label)
    {
        m_geometryAsked = true;
        m_cutAsked = m_cutAsked || !label;
    }
    void GeometryWritten(bool label)
    {
        m_geometryWritten = true;
        m_cutWritten = m_cutWritten || !label;
    }
    // The bytes the channel took since the opening (0 without a channel).
    uint64_t OutputTaken() const;
    int SetCalibrateFn(DRV_O_CalibrateFn fn, long userValue);
    void SetCalibLParam(long userValue) { m_calibUserValue = static_cast<int32_t>(userValue); }
    // The built-in calibration routine: the routine the dialogs installed (the calibration dialog,
    // DRV_O_CalibrationDialog of dialogs/DRV_O_Dialogs.h); 0 while none is.
    static int DefaultCalibrate(HWND owner, DRV_O_DERODA_InfoCalib* info, long userValue);
    // The dialogs install the built-in routine (the driver base shows no dialog of its own); a
    // driver starts with DefaultCalibrate once one is installed, and DRV_O_CALIB_BUILTIN names it.
    static void SetBuiltinCalibrate(DRV_O_CalibrateFn fn);
    DRV_O_CalibrateFn GetCalibrateFn() const { return m_calibrateFn; }
    long GetCalibLParam() const { return m_calibUserValue; }
    int SetTimeOut(int seconds);
    int SetWMode(int mode)
    {
        m_workMode = mode;
        return 1;
    }
    int GetWMode() const { return m_workMode; }
    int SetLineTypeSupport(int flag)
    {
        m_lineTypeSupport = flag >= 1 ? 1 : 0;
        return 1;
    }
    int SetMaterial(int slot);
    int32_t GetError() const { return m_error; }
    void SetError(int32_t code) { m_error = code; }
    float GetScale();
    uint32_t GetMetrics();
    uint32_t GetPlotSystem();
    float GetCalibrationX();
    float GetCalibrationY();
    float GetCalibrationZ();
    float GetMoveOriginX();
    float GetMoveOriginY();
    float GetMoveOriginZ();
    uint32_t GetLabelGeneration();
    uint32_t GetZAxisFlag();
    const char* GetJobName();
    int FillInfoVCD(DRV_O_DERODA_InfoVCD* info);
    int StopExternal();
    int32_t GetCallerUnit() const { return m_callerUnit; }
    // The Paths page's two files (each kept only where the interface gave none).
    void SetFilePaths(const char* jobFile, const char* materialFile);

    // Settings, paths and tool order.
    DRV_O_Father* LoadSettings();
    int ReadSettings(int32_t vcd);
    int WriteSettings(int32_t vcd);
    int ReadJobPath();
    int ReadMaterialPath();
    static int DefaultJobFile(char* path);
    static int DefaultMaterialFile(char* path);
    MaterialInf* GetMaterialTable();
    int32_t ToolSort_GetTool(int position);
    int32_t ToolSort_GetToolPause(int position);
    int32_t ToolSort_GetMaxTools() { return TOOL_ORDER; }
    DRV_O_ToolSortRec* GetToolOrder() { return m_toolOrder; }
    const char* GetJobFilePath() const { return m_jobPath; }
    const char* GetMaterialFilePath() const { return m_materialPath; }
    int IsJobPathGiven() const { return m_jobPathGiven; }
    int IsMaterialPathGiven() const { return m_materialPathGiven; }
    const uint32_t* GetUserColors() const { return m_userColors; }
    const char* GetLineEnd() const { return m_lineEnd; }

    // Geometry output core.
    int32_t LayerOfLineType(int32_t lineType);
    int32_t LayerOfCurrentLineType() { return LayerOfLineType(m_currentLineType); }
    int32_t GetToolRecord(uint32_t pen, DRV_O_ToolRec* out, DRV_O_JobRec* jobCopy);
    // GetToolRecord without the copies: the pen's tool record where it lies (a cleared one when
    // the pen has none), good until the job in force changes; the index in *index.
    const DRV_O_ToolRec* FindToolRecord(uint32_t pen, int32_t* index);
    int32_t GetRealTool(uint32_t pen, int32_t lineType);
    // The pen (1..32) whose tool record a drawn line of this type and pen goes to when that record
    // has no device tool, so the line would reach the device as moves only; 0 when the line has a
    // device tool or the job leaves its type out on purpose.
    int32_t PenWithoutTool(uint32_t pen, int32_t lineType);
    float GetOffsetPen(uint32_t tool, int32_t lineType);
    int32_t GetDirectOffset(uint32_t tool, int32_t lineType);
    int32_t SetPenUPDOWN(uint32_t tool, int32_t lineType, uint8_t flag);
    int32_t GetPageArea(uint32_t axis, int32_t sizeType);
    static bool IsPenDown(const DRV_O_ToolRec* tool, int32_t flag);
    float ToDevice(int32_t micrometres) const
    {
        return static_cast<float>(m_unit) * (static_cast<float>(micrometres) / 1000.0f);
    }
    int ClipToArea(float* x, float* y);
    DRV_O_PointList* MakeDevicePoints(const DRV_O_PointList* arc, int32_t perMillimetre);
    DRV_O_PointList* MakePreviewPoints(const DRV_O_PointList* arc, int32_t extra, int32_t ignored);
    int WritePreview(int32_t code, float a, float b);
    int PreviewPoint(const tagL3POINT& point, const ATR& atr, float ox, float oy);
    int PreviewNewPage(DRV_O_PageSizes::SizeType size);
    int32_t PutText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                    int32_t pen);
    int32_t WriteTextLine(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                          int32_t slant, int32_t pen);
    // A text's strokes (micrometres, pen up or down in their attributes) written under the pen's
    // tool on the text line type; they are made only when the pen is in use.
    int32_t WriteTextStrokes(const char* text, int32_t pen, const std::function<std::vector<tagAPOINT>()>& make);

    // Page state of the option pages.
    int32_t m_rememberedJob;
    int32_t m_editCurrentJob;

    // The model values the settings read when a VCD has none; tests check them.
    uint32_t GetFontGenerator();
    int32_t GetCurrentLineType() const { return m_currentLineType; }
    void SetCurrentLineType(int32_t t) { m_currentLineType = t; }
    int32_t GetLastToolSent() const { return m_lastTool; }
    void SetLastToolSent(int32_t t) { m_lastTool = t; }
    int32_t GetArcCounter() const { return m_arcCounter; }
    int IsSettingsLoaded() const { return m_settingsLoaded; }
    int GetClipping();

protected:
    friend class DRV_O_SheetPages;
    void SetLineEnd(const char* end);
    void EnsureSettings()
    {
        if (!m_settingsLoaded)
            LoadSettings();
    }
    // A device setting as the getters give it: the settings read first, the error cleared.
    template <class T> T Setting(const T& field)
    {
        EnsureSettings();
        m_error = 0;
        return field;
    }
    void HandMaterialPath();
    // The record and job a pen's look-up reads (null when none) and the index it gives.
    int32_t ToolOf(uint32_t pen, const DRV_O_ToolRec** record, const DRV_O_JobRec** owner);
    // A look-up on the preview tells the pen to the preview.
    void PreviewTool(const DRV_O_ToolRec* record, int32_t index);

    int32_t m_arcCounter;
    int32_t m_settingsLoaded;
    int32_t m_usePreview;
    DRV_O_CalibrateFn m_calibrateFn;
    int32_t m_calibUserValue;
    int32_t m_workMode;
    int32_t m_timeOut;
    DRV_O_Output* m_output;
    bool m_geometryAsked = false;
    bool m_geometryWritten = false;
    bool m_cutAsked = false;  // of it, geometry other than labels
    bool m_cutWritten = false;
    char m_lineEnd[10];
    int32_t m_currentLineType;
    int32_t m_lastTool;
    float m_scaling;
    uint32_t m_unit;
    char m_jobPath[260];
    char m_materialPath[260];
    int32_t m_jobPathGiven;
    int32_t m_materialPathGiven;
    uint32_t m_fontGenerator;
    uint32_t m_labelWriter;
    uint32_t m_zAxisFlag;
    float m_originX, m_originY, m_originZ;
    float m_calibX, m_calibY, m_calibZ;
    int32_t m_clipping;
    uint32_t m_plotSystem;
    char m_initString[100];
    char m_endString[100];
    char m_pageString[100];
    char m_endPageString[100];
    DRV_O_ToolSortRec m_toolOrder[TOOL_ORDER];
    uint32_t m_userColors[16];
    int32_t m_lineTypeSupport;
    int32_t m_callerUnit;  // the sheets' length unit (MTH_Units::UNITS)
    std::unique_ptr<DRV_O_JobRec> m_freshDefault;  // a look-up's default job when none is installed
};
