// Options file of the PVX plot, cut and stitch family: unit of measure, width names, size names
// per gender, backup flag, drill type and paper sizes. Read only; the file is opened for each
// request and closed again.
#pragma once

#include "common/SvExport.h"

#include "common/CLS_File.h"
#include "common/MTH_Units.h"

#include <cstdint>

class DRIVERS_API DRV_PVXOption : public CLS_File
{
public:
    static const uint32_t HeaderSize = 388;
    static const uint32_t GenderSize = 132;
    static const int MaxGender = 99;
    static const int SizeNames = 26;
    static const int WidthNames = 13;

    // Paper-size numbers: the paper pairs lie at 60 + 8*s (plot) and 84 + 8*s (cut).
    enum PapSize : int32_t {
        PAP_A4 = 0,
        PAP_A3 = 1,
        PAP_A2 = 2,
        PAP_A1 = 3,
        PAP_A0 = 4,
        PAP_USER = 5,
    };
    // The drill type byte as stored.
    enum DrillTyp : int32_t {
        DRILL_NONE = 0,
        DRILL_ROUND = 1,
        DRILL_CROSS = 2,
    };

    DRV_PVXOption();
    explicit DRV_PVXOption(const char* file);
    // A copy owns its own name and buffers; it never shares the file handle.
    DRV_PVXOption(const DRV_PVXOption& other);
    DRV_PVXOption& operator=(const DRV_PVXOption& other);
    ~DRV_PVXOption();

    // 1 read; -1 the file cannot be opened or is shorter than the header; -2 no name; -3 memory.
    int Open(const char* file);
    int IsOK() const { return ok; }

    // The 26 size names (4 characters at most) of gender g and a null, on the process heap and
    // owned by the caller; null when g is out of 1..99, the file cannot be read or the record
    // carries another number.
    char** GetGender(int g);
    // The 13 width names and a null, owned by the caller; null before a successful Open.
    char** GetWidth() const;
    int GetBackup() const;
    MTH_Units::UNITS GetMeasure() const;
    DrillTyp GetTypeDrill() const;
    float GetPlotPaper(int which, PapSize s, MTH_Units::UNITS units) const;
    float GetCutPaper(int which, PapSize s, MTH_Units::UNITS units) const;

    // The caller frees what GetGender and GetWidth gave.
    static void FreeNames(char** names);

    int GetLastGender() const { return gender; }

private:
    float PaperValue(uint32_t base, int which, PapSize s, MTH_Units::UNITS units) const;
    int OpenForRead();

    char* fileName;
    int32_t gender;
    int32_t ok;
    uint8_t* header;
    uint8_t* record;
};
