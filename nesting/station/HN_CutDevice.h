// The station's narrow view of the cutting interface: exactly the calls the station makes, made
// by one factory function. The product's factory wraps the cutting interface of SVCa
// (DRV_O_DERODA); tests install a scripted double.
#pragma once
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
    // The last error's text.
    virtual std::string GetErrorText() = 0;
    // The VCD's record in the given unit; false with the error kept.
    virtual bool GetInfoVCD(int number, int unit, HN_VCDInfo& out) = 0;
    // Opens the selected VCD's output channel; below 1 is a failure.
    virtual int ConnectDriver(HWND owner, int flag) = 0;
    // Sends the bytes unchanged to the output channel; 0 on failure.
    virtual int ByPass(const char* bytes, int length) = 0;
};

using HN_CutDeviceFactory = std::unique_ptr<HN_CutDevice> (*)(int unit);

// The interface object for the station's device "-1", brand "Ombrel", product key
// "Sarvel\DerOda" and the caller's length unit (MTH_Units code); null when it cannot be made.
std::unique_ptr<HN_CutDevice> HN_MakeCutDevice(int unit);
// Replaces the factory (tests); null restores the product's. Returns the previous one.
HN_CutDeviceFactory HN_SetCutDeviceFactory(HN_CutDeviceFactory factory);
