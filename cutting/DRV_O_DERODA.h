// The cutting interface: the one class SVCa exports. The nesting and digitizing stations drive
// every cutter, plotter and waterjet through it: they select a virtual cutting device (VCD),
// build its model driver, connect, send pages of points, lines, arcs and texts, and close.
// Lengths cross this interface in the caller's unit (MTH_Units::UNITS); inside the library they
// are micrometres.
//
// Every member leaves one API error code for GetError (0 none, -1 internal, 1..35 with a text
// from GetErrorTxt). Callers create the object with new and delete it; it is never copied.
#pragma once

#include <windows.h>

#include "common/CLS_OtherText.h"
#include "common/CLS_String.h"
#include "common/MTH_Units.h"
#include "common/Points.h"
#include "common/SvExport.h"
#include "runtime/Geometry.h"

#include "cutting/driver/DRV_O_Records.h"

#include <cstddef>
#include <cstdint>

class DRV_O_Father;
class DRV_O_MaterialTable;

// The page sizes (SizeType, ST_*) come from the drivers' records.
class SVCA_API DRV_O_DERODA : public DRV_O_PageSizes
{
public:
    // The kind of a line; each job maps a kind to one of its 32 layers.
    enum LineType : int32_t {
        LT_All = -1,
        LT_None = 0,
        LT_Boundary = 1,
        LT_Stencil = 2,
        LT_Drill = 3,
        LT_Text = 4,
        LT_Normal = 5,
        LT_Axis = 6,
        LT_Stitch = 7,
        LT_Kind8 = 8,
        LT_Kind9 = 9,
        LT_Kind10 = 10,
    };
    // The plot/cut system of a VCD ("plotsystem").
    enum PlotType : int32_t {
        PT_MultipleTools = 1,
        PT_InternalFirst = 2,  // internal lines first, boundary lines next
        PT_ToolSort = 3,
    };

    // Callers pass "-1", the brand root "Ombrel", the product key "Sarvel\DerOda" and their
    // length unit.
    DRV_O_DERODA(const char* deviceText, const char* brandRoot, const char* productKey, MTH_Units::UNITS units);
    ~DRV_O_DERODA();
    DRV_O_DERODA(const DRV_O_DERODA&) = delete;
    DRV_O_DERODA& operator=(const DRV_O_DERODA&) = delete;

    // Language and errors.
    int SetLanguage(uint16_t language);
    long GetSerialNumber();
    int32_t GetError();
    const char* GetErrorTxt(int32_t code);
    // Why the last ImportVCD, ConnectDriver or CloseDriver failed, beyond its code's text: the
    // refused line of a device file, or why the cutter loader library was not loaded. Empty
    // when there is nothing more to say.
    const char* GetErrorReason();

    // Virtual cutting devices.
    int SelectVCD(int number);
    int SelectVCD(DRV_O_DERODA_Info* info);
    int SetVCD(DRV_O_DERODA_Info* info);
    int NewVCD(HWND owner, const char* name);
    int CopyVCD(DRV_O_DERODA_Info* target, int source);
    int CopyVCD(DRV_O_DERODA_Info* target, DRV_O_DERODA_Info* source);
    int RemoveVCD(int number);
    int RemoveVCD(DRV_O_DERODA_Info* info);
    // Records and the null-terminated array come from the process heap; the caller frees them.
    DRV_O_DERODA_Info** GetAllVCD();
    // Valid until the next GetInfoVCD or the object's deletion.
    DRV_O_DERODA_InfoVCD* GetInfoVCD(int number, MTH_Units::UNITS unit);
    int ExportVCD(int number, const char* file);
    // A device file whose device numbers no list holds (outside 1 to 99) is refused with the
    // reason (GetErrorReason).
    int ImportVCD(const char* file);
    // After an ImportVCD that succeeded: the devices it wrote that are not in use (the device
    // list does not show them) and how they come into use; empty when there are none.
    const char* GetImportNote();

    // The driver.
    int InitDriver();
    int FreeDriver();
    int ConnectDriver(HWND owner, int previewFlag);
    int CloseDriver();
    int Options(HWND owner, int vcd, int choose);
    int EditJobs(HWND owner, int vcd, int flag);
    int Stop();
    // From another thread than the run's, which may be blocked writing to a device that takes
    // nothing. stop 1: that write, and any later one of this connection, gives up within a
    // moment, so that the run sees its stop at once. stop 0 (a pause): only the write in
    // flight, or else the next one, gives up as a time-out and is written again after the
    // pause. 1, or 0 without a connected driver.
    int CancelOutput(int stop);
    // Of the bytes of the current (or last) connection: how many the output channel took, and
    // how many of those have left the program and the port. 1, or 0 without a channel.
    int GetOutputCounts(uint64_t* taken, uint64_t* left);

    // Settings handed to the driver.
    int SetWMode(int mode);
    int SetUsePreview(int on);
    int SetLineTypeSupport(int on);
    int SetPenUPDOWN(int tool, LineType type, int flag);
    int SetCalibrateFn(DRV_O_CalibrateFn fn);
    int SetCalibrateFn(DRV_O_CalibrateFn fn, long userValue);
    void SetCalibLParam(long userValue);
    int SetTimeOut(int seconds);
    int SetPathJobs(const char* path);
    int SetPathMaterials(const char* path);

    // Getters; lengths in the unit given.
    char* GetJobName();
    float GetBackCutDistance(MTH_Units::UNITS units);
    float GetBackCutAngle();
    float GetMaxLenghtLine(MTH_Units::UNITS units);
    float GetScale();
    float GetCalibrationX();
    float GetCalibrationY();
    float GetCalibrationZ();
    float GetMoveOriginX(MTH_Units::UNITS units);
    float GetMoveOriginY(MTH_Units::UNITS units);
    float GetMoveOriginZ(MTH_Units::UNITS units);
    float GetOffsetPen(MTH_Units::UNITS units, int tool, LineType type);
    int GetDirectOffset(int tool, LineType type);
    int GetRealTool(int tool, LineType type);
    // The pen (1..32) of the current job that a drawn line of this type and pen goes to while
    // that pen has no device tool (the line would be sent as moves only); 0 when it has one or
    // the job does not cut lines of this type.
    int GetPenWithoutTool(int tool, LineType type);
    Label* GetLabelGeneration();
    int GetMetrics();
    float GetAreaX(MTH_Units::UNITS units, SizeType size);
    float GetAreaY(MTH_Units::UNITS units, SizeType size);
    PlotType GetPlotSystem();
    int ToolSort_GetTool(int position);
    int ToolSort_GetToolPause(int position);
    int ToolSort_GetMaxTools();

    // The cutter material table (owned by the interface) and output.
    MaterialInf* GetMaterialTable();
    int SetMaterial(int slot);
    int SetMaterialTable(MaterialInf* table);
    int ByPass(const char* bytes, int length);
    int NewPage(SizeType size);
    int EndPage();

    // Geometry, in micrometres as the caller's points carry them.
    int WritePoint(tagLPOINT point, ATR atr, LineType type);
    int WritePoint(tagL3POINT point, ATR atr, LineType type);
    int WritePoint(tagA3POINT point, LineType type);
    int WriteLine(tagLPOINT* points, ATR* atrs, int n, LineType type);
    int WriteLine(tagL3POINT* points, ATR* atrs, int n, LineType type);
    int WriteLine(tagA3POINT* points, int n, LineType type);
    // Marks of one point each, in order: every mark reaches the driver as its own point list,
    // as WritePoint sends it. After each mark, written(context) is called; a 0 from it ends the
    // batch there, between two marks (the caller's stop or pause). 1 when the batch ended so or
    // after its last mark; 0 when a mark failed (that mark and those after it not written, its
    // code kept as WritePoint keeps it).
    int WriteMarks(const tagLPOINT* points, const ATR* atrs, int n, LineType type, int (*written)(void* context),
                   void* context);
    // start, centre, end and a point the arc runs through between start and end.
    int WriteArc(tagLPOINT start, ATR startAtr, tagLPOINT centre, ATR centreAtr, tagLPOINT end, ATR endAtr,
                 tagLPOINT through, LineType type);
    int WriteArc(tagL3POINT start, ATR startAtr, tagL3POINT centre, ATR centreAtr, tagL3POINT end, ATR endAtr,
                 tagL3POINT through, LineType type);
    int WriteArc(tagA3POINT start, tagA3POINT centre, tagA3POINT end, tagA3POINT through, LineType type);
    int WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int slant, int pen);
    int WriteText(const char* text, tagL3POINT position, tagL3POINT direction, uint32_t size, int slant, int pen);
    int WriteText(CLS_OtherText* text, int pen);

    // The dialog procedure of the device choice dialog; its parameter is the interface.
    static LRESULT CALLBACK SetPlotterDlgProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend class DRV_O_PlotterDialog;
    int AcceptQuestion();
    int SetRetInfo(int driverCode);
    // The result of a call that may load the cutter loader library: r when it succeeded, else
    // 0 with the error and, for a library not loaded, the reason kept.
    int LoaderResult(int r);
    int Dummy();

    DRV_O_CalibrateFn m_calibrateFn;       // DRV_O_CALIB_BUILTIN after construction
    DRV_O_MaterialTable* m_materialTable;  // owned
    long m_calibUserValue;
    int32_t m_lastError;
    int32_t m_selectedVCD;  // -1 none
    int32_t m_typeCode;     // "TypDriver" of the selected VCD
    CLS_String m_productKey;
    CLS_String m_brandRoot;
    char m_deviceText[31];
    DRV_O_Father* m_driver;  // owned
    char* m_jobPath;         // process heap, or null
    char* m_materialPath;    // process heap, or null
    MTH_Units::UNITS m_units;
    Label m_label;
    int32_t m_vcdCount;  // "numVCD"
    DRV_O_DERODA_InfoVCD m_infoVCD;
    int32_t* m_vcdTable;  // 100 flags ("AccessVCD"), process heap, owned
    int32_t m_workMode;
    CLS_String m_reason;  // see GetErrorReason
    CLS_String m_importNote;  // see GetImportNote
};
