// The station's narrow view of the cutting interface: exactly the calls the station makes, made
// by one factory function. The product's factory wraps the cutting interface of SVCa
// (DRV_O_DERODA); tests install a scripted double.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One defined virtual cutting device (VCD).
struct HN_VCDEntry
{
    std::string name;
    int32_t number;  // 1..99; removed devices leave gaps
};

// One material of the cutter's material table.
struct HN_CutMaterial
{
    std::string name;
    int32_t stratification;  // pieces on the normal side one placement counts as
    int32_t traverse;
    int32_t flipped;         // pieces on the flipped side one placement counts as
};

// What the station reads of one VCD (GetInfoVCD), lengths in the unit asked for.
struct HN_VCDInfo
{
    float areaX = 0.0f;
    float areaY = 0.0f;
    std::string name;
    std::string model;
    int32_t resolution = 0;  // device steps per millimetre
};

class HN_CutDevice {
public:
    virtual ~HN_CutDevice() = default;
    virtual int SetWMode(int mode) = 0;
    virtual int SetLanguage(uint16_t language) = 0;
    // Every defined VCD in the order of the VCD numbers; empty when none is defined.
    virtual std::vector<HN_VCDEntry> GetAllVCD() = 0;
    // The interface version.
    virtual long GetSerialNumber() = 0;
    // 1 when the device was selected.
    virtual int SelectVCD(int number) = 0;
    // The new device's number.
    virtual int NewVCD(HWND owner, const char* name) = 0;
    // The interface's own calibration dialog.
    virtual int UseBuiltInCalibration() = 0;
    virtual int InitDriver() = 0;
    // The cutter's materials; false when the table cannot be read.
    virtual bool GetMaterialTable(std::vector<HN_CutMaterial>& out) = 0;
    // The last error's text, with its reason when the interface gives one.
    virtual std::string GetErrorText() = 0;
    // Why the last import, connect or close failed, beyond its code's text (a refused line of
    // a device file, a cutter loader library not loaded); empty when there is nothing more.
    virtual std::string GetErrorReason() { return std::string(); }
    // The VCD's record in the given unit; false with the error kept.
    virtual bool GetInfoVCD(int number, int unit, HN_VCDInfo& out) = 0;
    // Opens the selected VCD's output channel; below 1 is a failure.
    virtual int ConnectDriver(HWND owner, int flag) = 0;
    // Sends the bytes unchanged to the output channel; 0 on failure.
    virtual int ByPass(const char* bytes, int length) = 0;

    // The calls of a cutting run and of its preparation. The defaults answer as an interface
    // without a model driver (failure, nothing set), so a stand-in needs only what it plays.
    virtual int FreeDriver() { return 0; }
    // Sends the end string and closes the output channel; below 1 is a failure.
    virtual int CloseDriver() { return 0; }
    virtual int SetUsePreview(int) { return 0; }
    // No calibration routine of the caller: the interface's own dialog.
    virtual int NoCalibrateFn() { return 0; }
    // The last interface code (0 none).
    virtual int32_t GetError() { return 0; }
    // The text of an interface code.
    virtual std::string GetErrorTextOf(int32_t) { return GetErrorText(); }
    // The VCD's "plotsystem": 1 multiple tools, 2 internal lines first, 3 tool sort; 0 none.
    virtual int32_t GetPlotSystem() { return 0; }
    virtual int SetMaterial(int) { return 0; }
    virtual int NewPage(int) { return 0; }
    virtual int EndPage() { return 0; }
    // One point with its attribute and line type; below 1 is a failure with the code kept.
    virtual int WritePoint(tagLPOINT, ATR, int) { return 0; }
    // Marks of one point each, in order, each sent as WritePoint sends it; after each mark
    // written(context) is called, and its 0 ends the batch there (a stop or pause between
    // marks). 1 when the batch ended so or after its last mark; below 1 when a mark failed
    // (that mark and those after it not written, its code kept).
    virtual int WriteMarks(const tagLPOINT* points, const ATR* atrs, int n, int type, int (*written)(void*),
                           void* context)
    {
        for (int i = 0; i < n; ++i) {
            const int r = WritePoint(points[i], atrs[i], type);
            if (r < 1)
                return r;
            if (!written(context))
                break;
        }
        return 1;
    }
    virtual int WriteArc(tagLPOINT, ATR, tagLPOINT, ATR, tagLPOINT, ATR, tagLPOINT, int) { return 0; }
    virtual int ToolSort_GetMaxTools() { return 0; }
    virtual int ToolSort_GetTool(int) { return 0; }
    virtual int ToolSort_GetToolPause(int) { return 0; }
    virtual int GetRealTool(int, int) { return 0; }
    // The job's pen (1..32) that a drawn line of this pen and line type goes to while that pen
    // has no device tool; 0 when it has one or the job does not cut that line type.
    virtual int PenWithoutTool(int, int) { return 0; }
    virtual float GetScale() { return 1.0f; }
    virtual float GetCalibrationX() { return 1.0f; }
    virtual float GetCalibrationY() { return 1.0f; }
    virtual float GetMoveOriginX(int) { return 0.0f; }
    virtual float GetMoveOriginY(int) { return 0.0f; }
    virtual float GetBackCutDistance(int) { return 0.0f; }
    virtual float GetBackCutAngle() { return -1.0f; }
    // The current job's name; false when there is none.
    virtual bool GetJobName(std::string&) { return false; }
    // The device settings dialogs of the interface.
    virtual int Options(HWND, int, int) { return 0; }
    virtual int Stop() { return 0; }
    // Called by the user-interface thread while the run's thread may be blocked in a write.
    virtual int CancelOutput(int stop) { (void)stop; return 0; }
    // Of the bytes of the run's connection: how many the output took, and how many of those have
    // left the program and the port (after the close: what had left when it ended). false when
    // the interface cannot tell.
    virtual bool OutputCounts(uint64_t& taken, uint64_t& left) { (void)taken; (void)left; return false; }

    // The device management of the options sheet: the job dialogs (flag 0 all jobs, 1 the
    // current one), a new name for a device (at most 98 characters kept), removal, and the
    // device settings as registry text (-1 every device) and back.
    virtual int EditJobs(HWND, int, int) { return 0; }
    virtual int RenameVCD(int, const char*) { return 0; }
    virtual int RemoveVCD(int) { return 0; }
    virtual int ExportVCD(int, const char*) { return 0; }
    virtual int ImportVCD(const char*) { return 0; }
    // After an import: the devices it wrote that are not in use, and how they come into use.
    virtual std::string GetImportNote() { return std::string(); }
};

using HN_CutDeviceFactory = std::unique_ptr<HN_CutDevice> (*)(int unit);

// The interface object for the station's device "-1", brand "Ombrel", product key
// "Sarvel\DerOda" and the caller's length unit (MTH_Units code); null when it cannot be made.
std::unique_ptr<HN_CutDevice> HN_MakeCutDevice(int unit);
// Replaces the factory (tests); null restores the product's. Returns the previous one.
HN_CutDeviceFactory HN_SetCutDeviceFactory(HN_CutDeviceFactory factory);
