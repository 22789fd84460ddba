// The device choice dialog "CHOOSEPLOTTER" of the interface (DRV_O_ChooseDialog.cpp): its models
// and their pictures.
#pragma once

#include <windows.h>

#include <cstdint>

// The models of the device choice, in the order shown.
struct DRV_O_ModelEntry
{
    uint32_t typeCode;
    const char* name;  // null: string 1139
};
const DRV_O_ModelEntry* DRV_O_ChoiceModels(int* count);
// The display name of a type code ("" for a code outside the list).
const char* DRV_O_ModelDisplayName(uint32_t typeCode);
// The resource name of the family picture of a type code.
LPCSTR DRV_O_FamilyPicture(uint32_t typeCode);
