// The records the cutting interface and its drivers share: the VCD list entry and description,
// the label setting, the calibration record and routine, and the cutter material table. The
// interface (cutting/DRV_O_DERODA.h) hands them to its callers; the drivers fill them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One VCD of the list GetAllVCD returns; also names a VCD for SelectVCD, SetVCD, CopyVCD and
// RemoveVCD.
struct DRV_O_DERODA_Info
{
    char Name[100];  // "NameVCD"
    int32_t Number;  // 1..99
};
static_assert(sizeof(DRV_O_DERODA_Info) == 104, "DRV_O_DERODA_Info is 104 bytes");
static_assert(offsetof(DRV_O_DERODA_Info, Number) == 100, "DRV_O_DERODA_Info::Number at 100");

// The description of one VCD that GetInfoVCD fills (natural layout).
struct DRV_O_DERODA_InfoVCD
{
    int32_t Unit;             // MTH_Units::UNITS of the two areas; -1 micrometres
    float AreaX;              // working width of the model, in Unit
    float AreaY;              // working height, in Unit
    int32_t Version;          // interface version, 30300
    int32_t MaxTools;         // tools of the model
    int32_t JobTools;         // tool records per job: 32
    int32_t JobCount;         // jobs of this VCD in its job file
    int32_t Number;           // the VCD number
    int32_t UsesExternalDll;  // nonzero: programs go to an external cutter loader library
    int32_t TimeOut;          // the model's default time-out, seconds
    char Name[100];           // "NameVCD"; "Undefined Name" when absent
    char Model[100];          // the model's display name
    char Connection[2030];    // display text of the output method
    char ExternalDll[2000];   // loader folder followed by the model's loader file name
    uint8_t ZAxisFlag;        // "ZAxisFlag"
    uint32_t Metrics;         // "unit": device steps per millimetre
};
static_assert(sizeof(DRV_O_DERODA_InfoVCD) == 4276, "DRV_O_DERODA_InfoVCD is 4276 bytes");
static_assert(offsetof(DRV_O_DERODA_InfoVCD, AreaX) == 4 && offsetof(DRV_O_DERODA_InfoVCD, AreaY) == 8 &&
                  offsetof(DRV_O_DERODA_InfoVCD, Version) == 12 && offsetof(DRV_O_DERODA_InfoVCD, MaxTools) == 16 &&
                  offsetof(DRV_O_DERODA_InfoVCD, JobTools) == 20 && offsetof(DRV_O_DERODA_InfoVCD, JobCount) == 24 &&
                  offsetof(DRV_O_DERODA_InfoVCD, Number) == 28 &&
                  offsetof(DRV_O_DERODA_InfoVCD, UsesExternalDll) == 32 &&
                  offsetof(DRV_O_DERODA_InfoVCD, TimeOut) == 36,
              "DRV_O_DERODA_InfoVCD numeric fields");
static_assert(offsetof(DRV_O_DERODA_InfoVCD, Name) == 40 && offsetof(DRV_O_DERODA_InfoVCD, Model) == 140 &&
                  offsetof(DRV_O_DERODA_InfoVCD, Connection) == 240 &&
                  offsetof(DRV_O_DERODA_InfoVCD, ExternalDll) == 2270 &&
                  offsetof(DRV_O_DERODA_InfoVCD, ZAxisFlag) == 4270 &&
                  offsetof(DRV_O_DERODA_InfoVCD, Metrics) == 4272,
              "DRV_O_DERODA_InfoVCD text fields");

// The label generation setting of a VCD ("LabelWriter").
struct Label
{
    uint32_t LabelWriter;
};
static_assert(sizeof(Label) == 4, "Label is 4 bytes");

// The record a calibration routine receives and fills.
struct DRV_O_DERODA_InfoCalib
{
    float CalibX;  // coefficients
    float CalibY;
    float CalibZ;
    float OriginX;  // origin shifts, in Unit
    float OriginY;
    float OriginZ;
    int32_t Unit;  // the caller's MTH_Units::UNITS
};
static_assert(sizeof(DRV_O_DERODA_InfoCalib) == 28, "DRV_O_DERODA_InfoCalib is 28 bytes");
static_assert(offsetof(DRV_O_DERODA_InfoCalib, OriginX) == 12 && offsetof(DRV_O_DERODA_InfoCalib, Unit) == 24,
              "DRV_O_DERODA_InfoCalib fields");

// One row of the cutter material table. The name lives in a 65-byte buffer of the table.
struct MaterialRec
{
    char* Name;
    int32_t Spread;
    int32_t Traverse;
    int32_t Flipped;
};
static_assert(sizeof(MaterialRec) == 24, "MaterialRec is 24 bytes");
static_assert(offsetof(MaterialRec, Spread) == 8 && offsetof(MaterialRec, Traverse) == 12 &&
                  offsetof(MaterialRec, Flipped) == 16,
              "MaterialRec fields");

// The cutter material table: 30 rows, names of at most 64 characters. It belongs to the
// interface; callers read it and do not free it.
struct MaterialInf
{
    MaterialRec** Rows;
    int32_t Count;     // 30
    int32_t NameSize;  // 64
};
static_assert(sizeof(MaterialInf) == 16, "MaterialInf is 16 bytes");
static_assert(offsetof(MaterialInf, Count) == 8 && offsetof(MaterialInf, NameSize) == 12, "MaterialInf fields");

// A calibration routine: (owner window, record to fill, the caller's user value) -> 1 accepted,
// 0 cancelled. A null routine means none (the Calibration button is disabled);
// DRV_O_CALIB_BUILTIN selects the library's own calibration dialog.
typedef int (*DRV_O_CalibrateFn)(HWND owner, DRV_O_DERODA_InfoCalib* info, long userValue);
inline const DRV_O_CalibrateFn DRV_O_CALIB_BUILTIN = reinterpret_cast<DRV_O_CalibrateFn>(static_cast<intptr_t>(-1));

// The page sizes of a job; the interface names them DRV_O_DERODA::SizeType and DRV_O_DERODA::ST_*.
struct DRV_O_PageSizes
{
    enum SizeType : int32_t {
        ST_Job = -1,  // the size selected in the current job
        ST_Large = 0,
        ST_Medium = 1,
        ST_Small = 2,
        ST_User = 3,
    };
};
