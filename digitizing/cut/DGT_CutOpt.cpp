/*
 * Keeps the cutting options in memory and moves them between the fields and the registry.
 * Constructing an object loads it at once; changes reach the registry only through Save.
 */
#include "digitizing/cut/DGT_CutOpt.h"

#include <cstdio>

namespace dgt {

namespace {

// Shared by all reads and writes, so Save stores where Load looks.
const uint32_t Hive = 1;

// Null becomes an empty text, and a text too long for the field is cut but still terminated.
void CopyText(char* out, size_t size, const char* text)
{
    snprintf(out, size, "%s", text ? text : "");
}

}  // namespace

CUTOPT::CUTOPT() : CUTOPT("Ombrel", "Sarvel\\Digit", "Digitize\\Cutting") {}

CUTOPT::CUTOPT(const char* root, const char* application, const char* section)
    : OPT_RegOptions(root, application, section)
{
    Load();
}

void CUTOPT::Load()
{
    UseDefaultPath = uint8_t(GetBool("use default path", 0, Hive) ? 1 : 0);
    UseDefaultBin = uint8_t(GetBool("use default bin", 0, Hive) ? 1 : 0);
    OnePiecePlotting = GetInt("one piece plotting", 1, Hive);
    ActualDevice = GetInt("actual device", 0, Hive);
    NumberTraverse = GetInt("number traverse", 1, Hive);
    char text[PathSize];
    GetString("default bin", "SV_Plot.bin", text, sizeof text, Hive);
    CopyText(DefaultBin, sizeof DefaultBin, text);
    GetString("default path", "", text, sizeof text, Hive);
    CopyText(DefaultPath, sizeof DefaultPath, text);
}

// Writes every value, so defaults that were absent become stored entries.
void CUTOPT::Save() const
{
    WriteBool("use default path", UseDefaultPath, Hive);
    WriteBool("use default bin", UseDefaultBin, Hive);
    WriteInt("one piece plotting", OnePiecePlotting, Hive);
    WriteInt("actual device", ActualDevice, Hive);
    WriteInt("number traverse", NumberTraverse, Hive);
    WriteString("default bin", DefaultBin, Hive);
    WriteString("default path", DefaultPath, Hive);
}

// Constructed on the first call, which is when the registry is read.
CUTOPT& CuttingOptions()
{
    static CUTOPT options;
    return options;
}

}  // namespace dgt
