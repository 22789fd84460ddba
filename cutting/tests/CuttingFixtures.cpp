/*
 * Gives the cutting tests a private registry tree, an output that records in memory, and temporary
 * files. A ScratchRoot writes settings below a key named after the process, and its dump lets a
 * test compare the tree before and after an action. A RecordingOutput installs a destination
 * factory whose objects share one record, so it has to live as long as the outputs made through
 * it. Registry and folder names carry the process id, which keeps test programs running side by
 * side apart.
 */
#include "cutting/tests/CuttingFixtures.h"

#include "cutting/tests/TestModel.h"

#include "cutting/api/DRV_O_Factory.h"

#include "common/ModulePath.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// Results are ignored because the tree may not exist yet, as on a first construction.
void DeleteTree(const std::string& path)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}

// Writes a key's values before its subkeys, then recurses, so two dumps of an unchanged tree
// compare equal as text. A DWORD value "baud rate" of 110 appears as "baud rate 4 6e000000": name,
// type, then the bytes in hex, lowest first.
void DumpKey(HKEY parent, const std::string& name, const std::string& shown, std::ostringstream& out)
{
    HKEY key;
    if (RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    out << "[" << shown << "]\n";
    for (DWORD i = 0;; ++i) {
        char vname[512];
        // Both lengths are reset on each round because the call replaces them with the sizes it
        // found.
        DWORD vlen = sizeof(vname), type = 0;
        BYTE data[4096];
        DWORD dlen = sizeof(data);
        if (RegEnumValueA(key, i, vname, &vlen, nullptr, &type, data, &dlen) != ERROR_SUCCESS)
            break;
        out << vname << " " << type << " ";
        for (DWORD k = 0; k < dlen; ++k) {
            char hex[4];
            snprintf(hex, sizeof(hex), "%02x", data[k]);
            out << hex;
        }
        out << "\n";
    }
    std::vector<std::string> subs;
    for (DWORD i = 0;; ++i) {
        char sname[512];
        DWORD slen = sizeof(sname);
        if (RegEnumKeyExA(key, i, sname, &slen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subs.push_back(sname);
    }
    for (const std::string& s : subs)
        DumpKey(key, s, shown + "\\" + s, out);
    RegCloseKey(key);
}
}  // namespace

ScratchRoot::ScratchRoot()
{
    char name[64];
    snprintf(name, sizeof(name), "SvCutTest%lu", GetCurrentProcessId());
    m_root = name;
    DeleteTree("Software\\" + m_root);
}

ScratchRoot::~ScratchRoot()
{
    DeleteTree("Software\\" + m_root);
}

std::string ScratchRoot::Key(const std::string& sub) const
{
    // With sub "VCD\VCD1" and process 1234 this gives
    // Software\SvCutTest1234\Sarvel\DerOda\VCD\VCD1. An empty sub gives the product key without a
    // trailing backslash.
    std::string k = "Software\\" + m_root + "\\" + Product();
    if (!sub.empty())
        k += "\\" + sub;
    return k;
}

void ScratchRoot::SetDword(const std::string& sub, const char* name, DWORD value) const
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key(sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
}

void ScratchRoot::SetString(const std::string& sub, const char* name, const char* value) const
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key(sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
        // The stored length counts the terminating zero, as REG_SZ data should.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
        RegCloseKey(key);
    }
}

DWORD ScratchRoot::GetDword(const std::string& sub, const char* name, DWORD def) const
{
    DWORD v = def, size = sizeof(v), type = 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Key(sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return def;
    // A value of another type counts as missing, so the caller gets def and not reinterpreted
    // bytes.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        v = def;
    RegCloseKey(key);
    return v;
}

bool ScratchRoot::Exists(const std::string& sub) const
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Key(sub).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void ScratchRoot::AddVCD(int n, uint32_t typeCode, const char* name) const
{
    char sub[32];
    snprintf(sub, sizeof(sub), "VCD\\VCD%d", n);
    SetDword(sub, "TypDriver", typeCode);
    if (name)
        SetString(sub, "NameVCD", name);
    // Stays zero when "AccessVCD" does not exist yet. Otherwise the stored flags are read first,
    // so adding VCD 2 after VCD 1 keeps both and "numVCD" becomes 2. n indexes this table and must
    // be 0 to 99.
    int32_t table[100] = {};
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, Key("VCD").c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        DWORD size = sizeof(table), type = 0;
        RegQueryValueExA(key, "AccessVCD", nullptr, &type, reinterpret_cast<BYTE*>(table), &size);
        table[n] = 1;
        RegSetValueExA(key, "AccessVCD", 0, REG_BINARY, reinterpret_cast<const BYTE*>(table), sizeof(table));
        DWORD count = 0;
        for (int i = 0; i < 100; ++i)
            count += table[i] ? 1 : 0;
        RegSetValueExA(key, "numVCD", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof(count));
        DWORD version = 30300;
        RegSetValueExA(key, "Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version), sizeof(version));
        RegCloseKey(key);
    }
}

std::string ScratchRoot::Dump() const
{
    std::ostringstream out;
    DumpKey(HKEY_CURRENT_USER, Key(), Product(), out);
    return out.str();
}

namespace {
class RecordingDestination : public DRV_O_Destination
{
public:
    explicit RecordingDestination(RecordedOutput& out) : m_out(out) {}
    int Open() override
    {
        ++m_out.opens;
        return 1;
    }
    int Write(const void* data, uint32_t length) override
    {
        // Refused writes are not counted, so once the limit is reached the later writes fail too.
        // With failWriteAfter 0 the first write already fails.
        if (m_out.failWriteAfter >= 0 && m_out.writes >= m_out.failWriteAfter)
            return m_out.failCode;
        // The count stands still on a failure, so without the flag the same condition would refuse
        // the next write as well.
        if (m_out.failOnce >= 0 && m_out.writes == m_out.failOnce && !m_failedOnce) {
            m_failedOnce = true;
            return m_out.failCode;
        }
        ++m_out.writes;
        m_out.bytes.append(static_cast<const char*>(data), length);
        return static_cast<int>(length);
    }
    uint32_t BlockRoom() const override { return m_out.blockRoom; }
    int PreviewRecord(int code, float x, float y) override
    {
        m_out.records.push_back({code, x, y});
        return 1;
    }
    int SetPreviewInfo(const char* title, int, int, int) override
    {
        m_out.titles.push_back(title);
        return 1;
    }
    int Close() override
    {
        ++m_out.closes;
        return 1;
    }

private:
    RecordedOutput& m_out;
    bool m_failedOnce = false;
};
}  // namespace

RecordingOutput::RecordingOutput()
{
    // The factory captures the address of m_out, and the destinations it makes write there. The
    // output method passed in is ignored.
    RecordedOutput* out = &m_out;
    DRV_O_Output::SetDestinationFactory(
        [out](int) { return std::unique_ptr<DRV_O_Destination>(new RecordingDestination(*out)); });
}

RecordingOutput::~RecordingOutput()
{
    DRV_O_Output::SetDestinationFactory(nullptr);
}

namespace {
DRV_O_Father* MakeTestModel(const char* root, const char* product, const char* jobs, const char* materials,
                            int32_t vcd)
{
    return new TestModel(root, product, jobs, materials, vcd);
}
}  // namespace

void InstallTestModelRow()
{
    DRV_O_AddDriverRow(TEST_MODEL_CODE, &MakeTestModel);
}

const std::vector<PreviewRecordCase>& PreviewRecordRun()
{
    static const std::vector<PreviewRecordCase> run = {{4, 255.0f, 3.0f}, {0, 1, 2}, {1, 3, 4}, {5, 10, 0},
                                                       {6, 0, 0},         {6, 0, 10}, {7, 0, 1}, {2, 0, 0},
                                                       {3, 0, 0},         {6, 1, 1}, {0, 5, 5}};
    return run;
}

std::string TestFolder()
{
    return GetProgramFolder();
}

std::string TempPath(const std::string& name)
{
    // Builds a path in a folder of this process below the user's temporary folder. Creating that
    // folder again on later calls simply fails, which is ignored.
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    char sub[64];
    snprintf(sub, sizeof(sub), "svcut%lu\\", GetCurrentProcessId());
    std::string folder = std::string(dir) + sub;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder + name;
}

std::string ReadFileBytes(const std::string& path)
{
    // Binary mode keeps the \r\n pairs that tests search for. A file that cannot be opened gives
    // an empty string.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
