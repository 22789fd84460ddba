#include "digitizing/model/DGT_Options.h"
#include "nesting/station/model/HN_OptionFields.h"
#include "runtime/Log.h"

#include <cstring>
#include <string>
#include <vector>

using namespace hn_opt;

namespace dgt {

namespace {

const char* const Root = "Ombrel";
const char* const DigitApp = "Sarvel\\Digit";

// ---------------------------------------------------------------------------------------------
// Color

const HN_ColorRow ColorRows[Color::Count] = {
    {"background of digitizing window", RGB(192, 192, 192), 0},
    {"arrow", RGB(0, 0, 0), 1},
    {"BoundaryLine", RGB(0, 0, 0), 2},
    {"InternalLine", RGB(0, 0, 255), 3},
    {"BadAreaOfMaterial", RGB(255, 0, 0), 4},
    {"ThinAreaOfMaterial", RGB(0, 255, 0), 5},
    {"Grid", RGB(128, 128, 128), 6},
    {"cursor axis", RGB(255, 0, 0), 7},
    {"Digit axis", RGB(255, 255, 255), 8},
    {"work area", RGB(128, 0, 64), 9},
    {"squares", RGB(0, 0, 0), 10},
    {"MenuBackground", RGB(192, 192, 192), 11},
    {"CalibratePoint", RGB(0, 0, 0), 12},
    {"CalibrateSelPoint", RGB(255, 0, 0), 13},
    {"CalibrateCenterPoint", RGB(0, 255, 0), 14},
};

// ---------------------------------------------------------------------------------------------
// Options, section "Settings": what only this station keeps there

const IntField<Options> OptionInts[] = {
    {&Options::piece_view_left, "piece view left", 150},
    {&Options::piece_view_top, "piece view top", 150},
};
const FlagField<Options> OptionFlags[] = {
    {&Options::view_Digit_internal, "view_Digit_internal", 0},
    {&Options::view_cursor_Thread, "view_cursor_Thread(Cross)", 0},
    {&Options::view_Digit_axis, "view_Digit_axis", 0},
};
const ByteField<Options> OptionBytes[] = {
    {&Options::ViewMenuInNest, "view_ViewMenuInNest", 1},
    {&Options::view_PointsOnLine, "view_PointsOnLine", 1},
    {&Options::view_DrawDynamicLine, "view_DrawDynamicLine", 1},
};

// ---------------------------------------------------------------------------------------------
// A save whole or not at all
//
// A save writes value after value into several keys; a station stopped in the middle would
// leave some values of the new save beside others of the one before. So that a reader only
// ever takes a whole set, a save first keeps every value of the keys it writes, as they are,
// in one value ("Undo", written in one step), then writes, then names its generation
// ("Saved"). A reader (or the next save) that finds an undo record of a generation not named
// saved puts those keys back as they were before that save. Saves and the reads that may undo
// one take a lock shared by every process of the user, so that no save is undone while it runs.

const char* const SaveStateKey = "Software\\Ombrel\\Sarvel\\Digit\\Options save";
const char* const UndoValue = "Undo";
const char* const SavedValue = "Saved";
const uint32_t UndoMagic = 0x31554744;  // "DGU1"

struct KeptValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};
struct KeptKey {
    std::string path;  // below HKEY_CURRENT_USER
    bool exists = false;
    std::vector<KeptValue> values;
};

// The keys a save of a table side writes.
std::vector<std::string> KeysOfSave(int side)
{
    std::vector<std::string> keys;
    keys.push_back(OPT_RegOptions::KeyPath(Root, DigitApp, "Settings", 1));
    keys.push_back(OPT_RegOptions::KeyPath(Root, DigitApp, SideSettings(side), 1));
    for (int t = 1; t <= Options::TemplateCount; ++t)
        keys.push_back(OPT_RegOptions::KeyPath(Root, DigitApp, ("Color" + std::to_string(t)).c_str(), 1));
    keys.push_back(OPT_RegOptions::KeyPath(Root, DigitApp, "Window Positions", 1));
    keys.push_back(OPT_RegOptions::KeyPath(Root, "Sarvel\\Calibrate", HN_SideName(side), 1));
    return keys;
}

// Every value of a key; false when the key is there but cannot be read whole.
bool KeepKey(const std::string& path, KeptKey& out)
{
    out.path = path;
    out.values.clear();
    HKEY key;
    const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    out.exists = opened == ERROR_SUCCESS;
    if (!out.exists)
        return opened == ERROR_FILE_NOT_FOUND;
    DWORD count = 0, nameMax = 0, dataMax = 0;
    bool ok = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &nameMax, &dataMax,
                               nullptr, nullptr) == ERROR_SUCCESS;
    std::vector<char> name(nameMax + 2);
    std::vector<BYTE> data(dataMax + 2);
    for (DWORD i = 0; ok && i < count; ++i) {
        DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
        ok = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) == ERROR_SUCCESS;
        if (ok)
            out.values.push_back({std::string(name.data(), nameSize), type,
                                  std::string(reinterpret_cast<const char*>(data.data()), dataSize)});
    }
    RegCloseKey(key);
    return ok;
}

// Puts a key back as it was kept: its values as they were, the others it holds now removed.
// A key that was not there keeps no value.
bool RestoreKey(const KeptKey& kept)
{
    HKEY key;
    if (!kept.exists) {
        const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kept.path.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key);
        if (opened == ERROR_FILE_NOT_FOUND)
            return true;
        if (opened != ERROR_SUCCESS)
            return false;
    } else if (RegCreateKeyExA(HKEY_CURRENT_USER, kept.path.c_str(), 0, nullptr, 0, KEY_READ | KEY_SET_VALUE,
                               nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = true;
    KeptKey now;
    if (KeepKey(kept.path, now)) {
        for (const KeptValue& v : now.values) {
            bool keep = false;
            for (const KeptValue& k : kept.values)
                keep |= _stricmp(k.name.c_str(), v.name.c_str()) == 0;
            if (!keep && RegDeleteValueA(key, v.name.c_str()) != ERROR_SUCCESS)
                ok = false;
        }
    } else {
        ok = false;
    }
    for (const KeptValue& v : kept.values)
        if (RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                           DWORD(v.data.size())) != ERROR_SUCCESS)
            ok = false;
    RegCloseKey(key);
    return ok;
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, const std::string& text)
{
    Put32(out, uint32_t(text.size()));
    out += text;
}

uint32_t Checksum(const std::string& data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= uint8_t(data[i]);
        h *= 16777619u;
    }
    return h;
}

std::string UndoRecord(uint32_t generation, const std::vector<KeptKey>& keys)
{
    std::string out;
    Put32(out, UndoMagic);
    Put32(out, generation);
    Put32(out, uint32_t(keys.size()));
    for (const KeptKey& k : keys) {
        PutText(out, k.path);
        out.push_back(k.exists ? 1 : 0);
        Put32(out, uint32_t(k.values.size()));
        for (const KeptValue& v : k.values) {
            PutText(out, v.name);
            Put32(out, v.type);
            PutText(out, v.data);
        }
    }
    Put32(out, Checksum(out, out.size()));
    return out;
}

// Reads an undo record; false for one that is not whole (every length checked first).
class UndoReader {
public:
    explicit UndoReader(const std::string& data) : m_data(data) {}
    bool Parse(uint32_t& generation, std::vector<KeptKey>& keys)
    {
        if (m_data.size() < 16 || Checksum(m_data, m_data.size() - 4) != Get32At(m_data.size() - 4))
            return false;
        m_end = m_data.size() - 4;
        uint32_t magic = 0, count = 0;
        if (!Next32(magic) || magic != UndoMagic || !Next32(generation) || !Next32(count))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            KeptKey k;
            uint32_t values = 0;
            if (!NextText(k.path) || m_pos >= m_end)
                return false;
            k.exists = m_data[m_pos++] != 0;
            if (!Next32(values))
                return false;
            for (uint32_t j = 0; j < values; ++j) {
                KeptValue v;
                uint32_t type = 0;
                if (!NextText(v.name) || !Next32(type) || !NextText(v.data))
                    return false;
                v.type = type;
                k.values.push_back(std::move(v));
            }
            keys.push_back(std::move(k));
        }
        return m_pos == m_end;
    }

private:
    const std::string& m_data;
    size_t m_pos = 0;
    size_t m_end = 0;
    uint32_t Get32At(size_t at) const
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(m_data[at + size_t(i)])) << (8 * i);
        return v;
    }
    bool Next32(uint32_t& v)
    {
        if (m_end - m_pos < 4)
            return false;
        v = Get32At(m_pos);
        m_pos += 4;
        return true;
    }
    bool NextText(std::string& text)
    {
        uint32_t n = 0;
        if (!Next32(n) || m_end - m_pos < n)
            return false;
        text.assign(m_data, m_pos, n);
        m_pos += n;
        return true;
    }
};

bool ReadState(std::string& undo, DWORD& saved)
{
    undo.clear();
    saved = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, SaveStateKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof saved;
    if (RegQueryValueExA(key, SavedValue, nullptr, &type, reinterpret_cast<BYTE*>(&saved), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof saved)
        saved = 0;
    size = 0;
    if (RegQueryValueExA(key, UndoValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        undo.resize(size);
        if (RegQueryValueExA(key, UndoValue, nullptr, &type, reinterpret_cast<BYTE*>(&undo[0]), &size) != ERROR_SUCCESS)
            undo.clear();
        undo.resize(size);
    }
    RegCloseKey(key);
    return true;
}

bool WriteState(const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, SaveStateKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const bool ok = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// The lock of the saves, taken also when its holder was stopped (the mutex is then abandoned).
class SaveLock {
public:
    SaveLock() : m_mutex(CreateMutexA(nullptr, FALSE, "Sarvel digitizing options save"))
    {
        const DWORD got = m_mutex ? WaitForSingleObject(m_mutex, 30000) : WAIT_FAILED;
        m_held = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
        if (!m_held)
            log_msg("Digitizing options: the lock of the options' saves could not be had; going on without it");
    }
    ~SaveLock()
    {
        if (m_held)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    HANDLE m_mutex;
    bool m_held = false;
};

// Under the lock: a save that did not end is undone. The generation of the last whole save.
DWORD UndoUnfinishedSave()
{
    std::string undo;
    DWORD saved = 0;
    if (!ReadState(undo, saved) || undo.empty())
        return saved;
    uint32_t generation = 0;
    std::vector<KeptKey> keys;
    if (!UndoReader(undo).Parse(generation, keys)) {
        log_msg("Digitizing options: the record of the last save is damaged and is not used");
        return saved;
    }
    if (generation == saved)
        return saved;
    bool ok = true;
    for (const KeptKey& k : keys)
        ok &= RestoreKey(k);
    if (!ok) {
        log_msg("Digitizing options: a save that stopped before its end could not be undone entirely");
        return saved;
    }
    log_msg("Digitizing options: a save that stopped before its end was undone; the options are those saved before it");
    const DWORD done = generation;
    WriteState(SavedValue, REG_DWORD, &done, sizeof done);
    return done;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Color

const HN_ColorRow* Color::Rows()
{
    return ColorRows;
}

const char* Color::Application()
{
    return DigitApp;
}

// ---------------------------------------------------------------------------------------------
// System

System::System()
    : OPT_RegOptions(Root, DigitApp, "Settings"),
      ToolWin(Root, DigitApp, SideSettings(0)),
      ViewWin(Root, DigitApp, SideSettings(0))
{
    Defaults(static_cast<HN_SharedSwitches&>(*this));
}

void System::Load(HWND tool, HWND info, int side)
{
    const SidePlacement rows[] = {{&ToolWin, tool, "ToolWin", nullptr}, {&ViewWin, info, "ViewWin", nullptr}};
    PlaceOnSide(DigitApp, side, rows, 2, false);
    Read(static_cast<HN_SharedSwitches&>(*this), *this);
}

void System::Save(HWND tool, HWND info, int side)
{
    const SidePlacement rows[] = {{&ToolWin, tool, "ToolWin", nullptr}, {&ViewWin, info, "ViewWin", nullptr}};
    PlaceOnSide(DigitApp, side, rows, 2, true);
    Write(static_cast<const HN_SharedSwitches&>(*this), *this);
}

int System::GetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSwitches&>(*this), member, target);
}

// ---------------------------------------------------------------------------------------------
// Options

Options::Options() : OPT_RegOptions(Root, DigitApp, "Settings"), windowPos(Root, DigitApp, "Window Positions")
{
    Defaults(static_cast<HN_SharedSettings&>(*this));
    Defaults(*this, OptionInts);
    Defaults(*this, OptionFlags);
    Defaults(*this, OptionBytes);
    // The templates know their sections from the start, so that a save before any load writes
    // them where a load reads them.
    Color::TemplatesToDefaults(colorTemplate, TemplateCount);
}

void Options::Load(HWND main, HWND tool, HWND info, int side)
{
    SaveLock lock;  // no save runs while the values are read
    UndoUnfinishedSave();
    Read(static_cast<HN_SharedSettings&>(*this), *this);
    Read(*this, *this, OptionInts);
    Read(*this, *this, OptionFlags);
    Read(*this, *this, OptionBytes);

    Color::TemplatesToDefaults(colorTemplate, TemplateCount);
    for (Color& c : colorTemplate)
        c.Load();
    if (ActualColor >= 0 && ActualColor < TemplateCount)
        color = colorTemplate[ActualColor];

    system.Load(tool, info, side);
    ilcalib.Load(side);
    if (main)
        windowPos.Restore("Main", main);
}

void Options::Save(HWND main, HWND tool, HWND info, int side)
{
    SaveLock lock;
    const DWORD generation = UndoUnfinishedSave() + 1;
    std::vector<KeptKey> kept;
    bool keptAll = true;
    for (const std::string& path : KeysOfSave(side)) {
        kept.emplace_back();
        keptAll &= KeepKey(path, kept.back());
    }
    const std::string undo = UndoRecord(generation, kept);
    const bool undoable = keptAll && WriteState(UndoValue, REG_BINARY, undo.data(), DWORD(undo.size()));
    if (!undoable)
        log_msg("Digitizing options: the values before this save could not be kept; a stop in the middle of it "
                "would leave them mixed");
    Write(static_cast<const HN_SharedSettings&>(*this), *this);
    Write(*this, *this, OptionInts);
    Write(*this, *this, OptionFlags);
    Write(*this, *this, OptionBytes);
    for (const Color& c : colorTemplate)
        c.Save();
    system.Save(tool, info, side);
    ilcalib.Save(side);
    if (auto_save_win_param == 1 && main)
        windowPos.Save("MainWin", main);
    // The save is whole: from here on it is what a reader takes. (Without its undo record the
    // record of the save before stays the one named saved.)
    if (undoable)
        WriteState(SavedValue, REG_DWORD, &generation, sizeof generation);
}

int Options::GetDefault(int32_t& target, const int32_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionInts, OptionFlags);
}

int Options::GetDefault(uint8_t& target, const uint8_t& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target) ||
           FindDefaultIn(*this, &member, target, OptionBytes);
}

int Options::GetDefault(float& target, const float& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target);
}

int Options::GetDefault(LRECT& target, const LRECT& member) const
{
    return FindDefault(static_cast<const HN_SharedSettings&>(*this), member, target);
}

// ---------------------------------------------------------------------------------------------
// Calibration of a session

int LoadCalibration(MirrCalib& calib, const Ilcalib& calibration, int32_t layer)
{
    calib.SetFileName(calibration.CalibFile[0] ? calibration.CalibFile : nullptr);
    const int loaded = calib.LoadSet(calibration.CalibScheme);
    calib.SetLayer(layer);
    return loaded;
}

}  // namespace dgt
