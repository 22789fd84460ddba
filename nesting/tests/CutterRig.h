// A cutter of the cutting interface defined in the registry, on a file or a serial port, and
// what the tests read back of it: the moves of its HP-GL stream and whether the pseudo-terminal
// rig of a port runs.
#pragma once
#include "common/tests/support/PtyRig.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace cutrig {

constexpr const char* DerOdaKey = "Software\\Ombrel\\Sarvel\\DerOda";

inline void SetValue(const std::string& sub, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    const std::string path = std::string(DerOdaKey) + (sub.empty() ? "" : "\\" + sub);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}
inline void SetDword(const std::string& sub, const char* name, DWORD v) { SetValue(sub, name, REG_DWORD, &v, sizeof v); }
inline void SetText(const std::string& sub, const char* name, const std::string& v)
{
    SetValue(sub, name, REG_SZ, v.c_str(), DWORD(v.size() + 1));
}

// VCD 1: a device of the model (an HP-GL plotter unless told) writing to a file (method 9) or a
// serial port (methods 1 to 8 for COM1 to COM8).
inline void DefineFileDevice(const std::string& file, DWORD model = 0x1000, DWORD method = 9)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
    SetDword("VCD\\VCD1", "TypDriver", model);
    SetText("VCD\\VCD1", "NameVCD", "HP on file");
    SetDword("VCD\\VCD1", "LastWorkJob", DWORD(-2));
    SetDword("VCD\\VCD1\\out", "method", method);
    SetText("VCD\\VCD1\\out", "OutFile", file);
    SetDword("VCD\\VCD1\\out", "Protocol type", 2);
    // The port sends no faster than its baud rate: a fast line keeps the long runs of the tests
    // short.
    if (method >= 1 && method <= 8)
        SetDword("VCD\\VCD1\\out", "baud rate", 921600);
    int32_t table[100] = {};
    table[1] = 1;
    SetValue("VCD", "AccessVCD", REG_BINARY, table, sizeof table);
    SetDword("VCD", "numVCD", 1);
    SetDword("VCD", "Version", 30300);
}

// The coordinate pairs of the PU and PD commands of an HP-GL stream, with the pen state.
inline std::vector<std::array<long, 3>> HpglMoves(const std::string& s)
{
    std::vector<std::array<long, 3>> out;
    size_t i = 0;
    while ((i = s.find('P', i)) != std::string::npos) {
        if (i + 1 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'D')) {
            const long down = s[i + 1] == 'D';
            size_t j = i + 2;
            while (j < s.size() && s[j] != ';') {
                char* e = nullptr;
                const long x = strtol(s.c_str() + j, &e, 10);
                if (e == s.c_str() + j || *e != ',')
                    break;
                const long y = strtol(e + 1, &e, 10);
                out.push_back({x, y, down});
                j = size_t(e - s.c_str());
                if (s[j] == ',')
                    ++j;
            }
        }
        ++i;
    }
    return out;
}

// Plotter units of one thousandth of an inch (the HP-GL unit is 0.025 mm).
constexpr double Unit = 1.016;

struct Stroke
{
    double x0, y0, x1, y1;
};

// The knife's or the pen's strokes of an HP-GL stream (a PD from where the tool stands), in
// thousandths of an inch; a stroke of no length is a touch in place.
inline std::vector<Stroke> Strokes(const std::string& hpgl)
{
    std::vector<Stroke> out;
    double x = 0, y = 0;
    for (const auto& m : HpglMoves(hpgl)) {
        const double nx = m[0] / Unit, ny = m[1] / Unit;
        if (m[2])
            out.push_back({x, y, nx, ny});
        x = nx, y = ny;
    }
    return out;
}

inline double Length(const Stroke& s) { return std::hypot(s.x1 - s.x0, s.y1 - s.y0); }

// The pseudo-terminal rig plays a device on the port (ctest's fixture started it): its record
// exists and its process file lies beside it. (Names that begin with the port's name open the
// port itself on Windows, so the folder is listed instead.)
inline bool RigOn(const char* port)
{
    const std::string record = sv::pty::RecordPath(port);
    if (GetFileAttributesA(record.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    const std::string pattern = record.substr(0, record.find_last_of("/\\") + 1) + "*.socat.pid";
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(pattern.c_str(), &f);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do
        found = found || _strnicmp(f.cFileName, port, strlen(port)) == 0;
    while (FindNextFileA(h, &f));
    FindClose(h);
    return found;
}

// A file of one device (an Export answered No) as another station would carry it: device `from`
// named `was` becomes device `number` (its number text, as the file spells it) named `name`; its
// keys spelled `keys` before the number ("vcd\\VCD" as another program may write them).
inline std::string RenumberedDeviceFile(std::string text, int from, const std::string& was, const std::string& number,
                                        const std::string& name, const std::string& keys = "VCD\\VCD")
{
    const std::string key = "\\VCD\\VCD" + std::to_string(from);
    const std::string now = "\\" + keys + number;
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        const size_t end = at + key.size();
        if (end == text.size() || text[end] == ']' || text[end] == '\\') {
            text.replace(at, key.size(), now);
            at += now.size();
        } else {
            at = end;  // another device: VCD2 in VCD21
        }
    }
    const size_t quoted = text.find("\"" + was + "\"");
    if (quoted != std::string::npos)
        text.replace(quoted, was.size() + 2, "\"" + name + "\"");
    return text;
}

// A device file imported at a station's device page, and what comes of it.
struct ImportedDeviceCase
{
    const char* number;  // the device number as the file spells it
    std::string name;
    bool listed;         // then in the device list
    const char* words;   // else what the operator is told
    bool written;
    const char* keys;    // the keys as the file spells them before the number
};

// The registry names keys without regard to case: a file that spells them otherwise names the
// same devices, and the import takes them so (devices 1 to 3 in use, 4 the lowest free one).
inline std::vector<ImportedDeviceCase> DeviceKeysInAnotherCase()
{
    return {
        {"100", "Hundred in small letters", false, "device VCD100 refused: no device list holds it", false,
         "VCD\\vcd"},
        {"100", "Hundred below a small list key", false, "device VCD100 refused: no device list holds it", false,
         "vcd\\VCD"},
        {"7", "Seven", false, "Add takes the lowest free number (now 4), so number 7 comes into use", true,
         "VCD\\Vcd"},
        {"8", "Eight", false, "Add takes the lowest free number (now 4), so number 8 comes into use", true,
         "Vcd\\VCD"},
    };
}

// The texts of a box's static controls, in order.
inline std::string BoxText(HWND box)
{
    std::string text;
    EnumChildWindows(box, [](HWND w, LPARAM p) -> BOOL {
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (_stricmp(cls, "Static") == 0 && (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
            char t[2048] = {};
            GetWindowTextA(w, t, sizeof t);
            *reinterpret_cast<std::string*>(p) += std::string(t) + "\n";
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&text));
    return text;
}

}  // namespace cutrig
