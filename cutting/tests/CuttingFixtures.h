// Shared pieces of the cutting tests: a scratch brand root in the registry, a recording
// output destination, the test model's factory row.
#pragma once

#include "cutting/DRV_O_DERODA.h"
#include "cutting/output/DRV_O_Output.h"

#include <windows.h>

#include <string>
#include <vector>

// A brand root of this test program's own under HKEY_CURRENT_USER\Software, deleted on
// construction and destruction.
class ScratchRoot
{
public:
    ScratchRoot();
    ~ScratchRoot();
    const char* Root() const { return m_root.c_str(); }
    static const char* Product() { return "Sarvel\\DerOda"; }
    // HKEY_CURRENT_USER path below Software of root\product[\sub].
    std::string Key(const std::string& sub = std::string()) const;
    void SetDword(const std::string& sub, const char* name, DWORD value) const;
    void SetString(const std::string& sub, const char* name, const char* value) const;
    DWORD GetDword(const std::string& sub, const char* name, DWORD def) const;
    bool Exists(const std::string& sub) const;
    // A VCD with its flag set in "AccessVCD" and "numVCD" (written before the interface exists).
    void AddVCD(int n, uint32_t typeCode, const char* name) const;
    // Every key and value below root\product as text, for before/after comparisons.
    std::string Dump() const;

private:
    std::string m_root;
};

// What a recording destination saw.
struct RecordedOutput
{
    std::string bytes;
    struct Record
    {
        int code;
        float x, y;
    };
    std::vector<Record> records;
    std::vector<std::string> titles;
    int opens = 0;
    int closes = 0;
    int failWriteAfter = -1;  // writes that succeed before every later one fails with failCode
    int failOnce = -1;        // writes that succeed before one fails with failCode (the later ones succeed)
    int failCode = -1004;
    int writes = 0;
    uint32_t blockRoom = 0;  // > 0: the channel may gather the commands into blocks of this size
};

// Puts a recording destination in place of every output method until destruction.
class RecordingOutput
{
public:
    RecordingOutput();
    ~RecordingOutput();
    RecordedOutput& Out() { return m_out; }

private:
    RecordedOutput m_out;
};

// Preview records of every code: pen 3, a move and a draw, the three points of an arc and its
// direction, a new page, an end of page, and an arc begun and then cut off by a move.
struct PreviewRecordCase
{
    int code;
    float x, y;
};
const std::vector<PreviewRecordCase>& PreviewRecordRun();

// The test model's type code (outside the device list).
const uint32_t TEST_MODEL_CODE = 0x7f01;
void InstallTestModelRow();

// The folder of the test program (with a trailing backslash) and a file name in it.
std::string TestFolder();
std::string TempPath(const std::string& name);
std::string ReadFileBytes(const std::string& path);
