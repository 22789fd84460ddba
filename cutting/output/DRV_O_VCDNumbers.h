// Numbering of the VCD list (the table of 100 in-use flags).
#pragma once

#include <cstdint>
#include <string>

// The lowest number 1..99 whose flag is zero; 0 when every number is in use.
int DRV_O_LowestFreeVCD(const int32_t* table);
// The number of flags set.
int DRV_O_CountVCD(const int32_t* table);
// "VCD\\VCD" followed by the number: the registry section of one VCD.
std::string DRV_O_VcdSection(int n);
