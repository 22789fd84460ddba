// Numbered temporary files: prefix, three digits and an extension in one folder
// ("Excut000.MCF"). The numbers of files already there are taken; the lowest free one is given.
#pragma once

#include <cstdint>

class DRV_O_TempNames
{
public:
    enum { COUNT = 1000 };

    DRV_O_TempNames(const char* folder, const char* prefix, const char* extension);
    DRV_O_TempNames(const DRV_O_TempNames& other) = default;
    DRV_O_TempNames& operator=(const DRV_O_TempNames& other) = default;

    // out receives folder\prefixNNN.EXT of the lowest free number, which becomes taken and the
    // last one; 1. 0 with out unchanged when all numbers are taken.
    int NextName(char* out);
    // The name of the number given out last; 0 when none was given out yet.
    int CurrentName(char* out) const;
    // Room a caller's buffer needs for any name of this object.
    static int MaxName() { return 2000 + 64 + 8; }

private:
    void Scan();
    void FormName(int number, char* out) const;

    int32_t m_used[COUNT];
    char m_extension[256];
    char m_prefix[64];
    char m_folder[2000];  // after the scan: the search pattern
    int32_t m_last;
};
