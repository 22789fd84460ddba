// Small file helpers shared by the driver tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/Points.h"
#include "drivers/cutfile/PltcutFormat.h"
#include "common/tests/support/SvTestSupport.h"

namespace drvtest {

// A cut file's point record: its flag word and position.
inline PLT_RecordBuf PointRecord(uint16_t flags, float x, float y)
{
    PLT_RecordBuf r(PLT_POINT);
    r.U16(flags);
    r.F32(x);
    r.F32(y);
    r.Finish();
    return r;
}

inline char* Str(const std::string& s)
{
    return const_cast<char*>(s.c_str());
}

// A point attribute: pen word, pen down, point type and further flag bits.
inline ATR Atr(int pen, int down, uint8_t type = 0, uint16_t extraFlags = 0)
{
    ATR a;
    a.SetPen(static_cast<uint16_t>(pen), down);
    a.SetTypPoint(type);
    a.SetAtr(static_cast<uint16_t>(a.GetAtr() | extraFlags));
    return a;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

// How many temporary files of a safe save (common/SafeSave) lie beside the target.
inline int TempFilesBeside(const std::string& target)
{
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((target + ".~*.svtmp").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    do
        ++n;
    while (FindNextFileA(find, &fd));
    FindClose(find);
    return n;
}

inline std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// "0a 02 05 00": bytes as spaced lower-case hex, the form the expected values are written in.
inline std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
        s += b;
    }
    return s;
}

inline std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    unsigned v;
    int n;
    const char* p = hex.c_str();
    while (std::sscanf(p, " %2x%n", &v, &n) == 1) {
        bytes.push_back(static_cast<uint8_t>(v));
        p += n;
    }
    return bytes;
}

// A scratch folder of this test process.
inline const std::string& Scratch()
{
    static const std::string dir = svtest::TempDir();
    return dir;
}

inline std::string ScratchFile(const std::string& name)
{
    return Scratch() + "\\" + name;
}

// Where the tests leave cut files for the outside layout check.
inline std::string OutputFile(const std::string& name)
{
    std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\cutfiles";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\" + name;
}

inline std::string DataFile(const std::string& name)
{
    return std::string(SV_TEST_SOURCE_DIR) + "\\tests\\data\\" + name;
}

}  // namespace drvtest
