// Settings kept in one section of an INI file, through the system's private-profile functions.
// The last argument of every operation mirrors the hive flag of the registry settings and is
// ignored. OPT_COMM keeps one serial port's settings in the section "COMM Port".
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

class CLS_API OPT_Options {
public:
    // A file path of 260 characters or more, or a section name of 150 or more, does not fit:
    // the object then names nothing, its writers return 0 and its readers their defaults.
    OPT_Options(const char* file, const char* section);
    OPT_Options(const OPT_Options& other) = default;
    OPT_Options& operator=(const OPT_Options& other);

    int IsValid() const { return file_[0] && section_[0] ? 1 : 0; }
    const char* GetFile() const { return file_; }
    const char* GetSection() const { return section_; }

    // Writers: the result of WritePrivateProfileStringA (non-zero on success).
    int WriteString(const char* key, const char* text, uint32_t flag) const;
    int WriteInt(const char* key, int value, uint32_t flag) const;
    int WriteLong(const char* key, long value, uint32_t flag) const;
    int WriteChar(const char* key, char ch, uint32_t flag) const;
    int WriteBool(const char* key, int value, uint32_t flag) const;
    int WriteDouble(const char* key, double value, uint32_t flag) const;
    int WriteLongDouble(const char* key, double value, uint32_t flag) const;
    int WriteColor(const char* key, COLORREF colour, uint32_t flag) const;

    DWORD GetString(const char* key, const char* def, char* out, DWORD size, uint32_t flag) const;
    int GetInt(const char* key, int def, uint32_t flag) const;
    long GetLong(const char* key, long def, uint32_t flag) const;
    char GetChar(const char* key, char def, uint32_t flag) const;
    int GetBool(const char* key, int def, uint32_t flag) const;
    double GetDouble(const char* key, double def, uint32_t flag) const;
    double GetLongDouble(const char* key, double def, uint32_t flag) const;
    COLORREF GetColor(const char* key, COLORREF def, uint32_t flag) const;

private:
    char file_[260];
    char section_[150];
};

#pragma pack(push, 1)
// The recent-files list kept through INI settings, declared for the library's callers; only its
// assignment exists and nothing in the system uses it (the registry list is OPT_RegLastFiles).
class CLS_API OPT_LastFiles : public OPT_Options {
public:
    OPT_LastFiles(const char* file, const char* section) : OPT_Options(file, section) {}
    OPT_LastFiles(const OPT_LastFiles& other) = default;
    OPT_LastFiles& operator=(const OPT_LastFiles& other)
    {
        OPT_Options::operator=(other);
        return *this;
    }
};

class CLS_API OPT_COMM {
public:
    // Reads the port's settings from file; without a file name nothing is read.
    explicit OPT_COMM(const char* file);
    OPT_COMM(const OPT_COMM& other) = default;
    OPT_COMM& operator=(const OPT_COMM& other);

    // Reads the thirteen keys; missing keys give the defaults of a 9600-baud 8N1 port.
    int Read();
    // Writes the thirteen keys; 1 when every key was written, 0 otherwise.
    int Write();

    DCB dcb;
    OPT_Options options;
    uint8_t device;
    uint32_t protocol;
    uint32_t inBuffer;
    uint32_t outBuffer;
};
#pragma pack(pop)

static_assert(sizeof(DCB) == 28, "DCB layout");
static_assert(sizeof(OPT_Options) == 410, "OPT_Options holds the two names only");
static_assert(sizeof(OPT_COMM) == 451, "OPT_COMM is packed");
