// The virtual cutting devices: the VCD list in the registry and the members that keep it.
#include "cutting/DRV_O_DERODA.h"

#include "cutting/output/DRV_O_VCDNumbers.h"

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Loader.h"

#include "common/OPT_RegOptions.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <string>

namespace {

std::unique_ptr<OPT_RegOptions> Reg(const CLS_String& root, const CLS_String& product, const std::string& section)
{
    std::unique_ptr<OPT_RegOptions> r(new (std::nothrow) OPT_RegOptions(root.c_str(), product.c_str(), section.c_str()));
    if (r && !r->IsValid())
        r.reset();
    return r;
}
}  // namespace

int DRV_O_DERODA::SelectVCD(int number)
{
    m_lastError = 0;
    if (number < 0 || number > 99) {
        m_lastError = 25;
        return 0;
    }
    if (!m_vcdTable || m_vcdTable[number] == 0) {
        m_lastError = 6;
        return 0;
    }
    m_selectedVCD = number;
    return number;
}

int DRV_O_DERODA::SelectVCD(DRV_O_DERODA_Info* info)
{
    m_lastError = 0;
    if (!info) {
        m_lastError = 2;
        return 0;
    }
    return SelectVCD(info->Number);
}

int DRV_O_DERODA::SetVCD(DRV_O_DERODA_Info* info)
{
    m_lastError = 0;
    if (!info) {
        m_lastError = 2;
        return 0;
    }
    if (info->Number < 0 || info->Number > 99) {
        m_lastError = 25;
        return 0;
    }
    if (!m_vcdTable || m_vcdTable[info->Number] == 0) {
        m_lastError = 6;
        return 0;
    }
    std::unique_ptr<OPT_RegOptions> vcd = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(info->Number));
    std::unique_ptr<OPT_RegOptions> list = Reg(m_brandRoot, m_productKey, "VCD");
    if (!vcd || !list) {
        m_lastError = 16;
        return 0;
    }
    char name[100];
    snprintf(name, sizeof(name), "%s", info->Name);
    if (!vcd->WriteString("NameVCD", name, 1) || !list->WriteDword("numVCD", static_cast<DWORD>(m_vcdCount), 1)) {
        m_lastError = 17;
        return 0;
    }
    return 1;
}

int DRV_O_DERODA::NewVCD(HWND owner, const char* name)
{
    m_lastError = 0;
    if (!name) {
        m_lastError = 2;
        return 0;
    }
    int n = DRV_O_LowestFreeVCD(m_vcdTable);
    if (n == 0) {
        m_lastError = 25;
        return 0;
    }
    if (!Options(owner, n, 1))
        return 0;
    std::unique_ptr<OPT_RegOptions> vcd = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(n));
    std::unique_ptr<OPT_RegOptions> list = Reg(m_brandRoot, m_productKey, "VCD");
    if (!vcd || !list) {
        m_lastError = 16;
        return 0;
    }
    vcd->WriteString("NameVCD", name, 1);
    m_vcdTable[n] = 1;
    m_vcdCount = DRV_O_CountVCD(m_vcdTable);
    list->WriteDword("numVCD", static_cast<DWORD>(m_vcdCount), 1);
    list->WriteBinary("AccessVCD", m_vcdTable, 400, 1);
    return n;
}

int DRV_O_DERODA::CopyVCD(DRV_O_DERODA_Info* target, int source)
{
    m_lastError = 0;
    if (!target) {
        m_lastError = 2;
        return 0;
    }
    // The target is checked before anything is copied.
    if (target->Number < 1 || target->Number > 99 || !m_vcdTable) {
        m_lastError = 25;
        return 0;
    }
    std::unique_ptr<OPT_RegOptions> src = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(source));
    std::unique_ptr<OPT_RegOptions> dst = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(target->Number));
    std::unique_ptr<OPT_RegOptions> list = Reg(m_brandRoot, m_productKey, "VCD");
    if (!src || !dst || !list) {
        m_lastError = 16;
        return 0;
    }
    // Within this object's own brand root.
    if (src->KeyExists(1))
        src->CopyTo(m_brandRoot.c_str(), m_productKey.c_str(), DRV_O_VcdSection(target->Number).c_str(), 1, 1);
    char name[100];
    snprintf(name, sizeof(name), "%s", target->Name);
    dst->WriteString("NameVCD", name, 1);
    if (m_vcdTable[target->Number] == 0) {
        m_vcdTable[target->Number] = 1;
        m_vcdCount = DRV_O_CountVCD(m_vcdTable);
        list->WriteDword("numVCD", static_cast<DWORD>(m_vcdCount), 1);
        list->WriteBinary("AccessVCD", m_vcdTable, 400, 1);
    }
    return 1;
}

int DRV_O_DERODA::CopyVCD(DRV_O_DERODA_Info* target, DRV_O_DERODA_Info* source)
{
    m_lastError = 0;
    if (!target || !source) {
        m_lastError = 2;
        return 0;
    }
    return CopyVCD(target, source->Number);
}

int DRV_O_DERODA::RemoveVCD(int number)
{
    m_lastError = 0;
    if (number < 0 || number > 99) {
        m_lastError = 25;
        return 0;
    }
    std::unique_ptr<OPT_RegOptions> list = Reg(m_brandRoot, m_productKey, "VCD");
    std::unique_ptr<OPT_RegOptions> vcd = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(number));
    if (!list || !vcd) {
        m_lastError = 16;
        return 0;
    }
    // The whole tree goes, or nothing changes.
    if (!vcd->KeyExists(1))
        return 0;
    if (!list->DeleteKey(m_brandRoot.c_str(), m_productKey.c_str(), DRV_O_VcdSection(number).c_str(), 1) || vcd->KeyExists(1))
        return 0;
    if (m_vcdTable && m_vcdTable[number]) {
        m_vcdTable[number] = 0;
        m_vcdCount = DRV_O_CountVCD(m_vcdTable);
        list->WriteDword("numVCD", static_cast<DWORD>(m_vcdCount), 1);
        list->WriteBinary("AccessVCD", m_vcdTable, 400, 1);
    }
    return 1;
}

int DRV_O_DERODA::RemoveVCD(DRV_O_DERODA_Info* info)
{
    m_lastError = 0;
    if (!info) {
        m_lastError = 2;
        return 0;
    }
    return RemoveVCD(info->Number);
}

DRV_O_DERODA_Info** DRV_O_DERODA::GetAllVCD()
{
    m_lastError = 0;
    int count = DRV_O_CountVCD(m_vcdTable);
    DRV_O_DERODA_Info** list = SvHeapAllocArray<DRV_O_DERODA_Info*>(static_cast<size_t>(count) + 1);
    if (!list) {
        m_lastError = 16;
        return nullptr;
    }
    int k = 0;
    for (int n = 1; n <= 99 && k < count; ++n) {
        if (!m_vcdTable[n])
            continue;
        std::unique_ptr<OPT_RegOptions> vcd = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(n));
        DRV_O_DERODA_Info* info = static_cast<DRV_O_DERODA_Info*>(SvHeapAlloc(sizeof(DRV_O_DERODA_Info)));
        if (!vcd || !info) {
            SvHeapFree(info);
            m_lastError = 16;
            return list;
        }
        vcd->GetString("NameVCD", "Undefined Name", info->Name, sizeof(info->Name), 1);
        info->Number = n;
        list[k++] = info;
    }
    return list;
}

DRV_O_DERODA_InfoVCD* DRV_O_DERODA::GetInfoVCD(int number, MTH_Units::UNITS unit)
{
    m_lastError = 0;
    if (number < 0 || number > 99) {
        m_lastError = 25;
        return nullptr;
    }
    if (!m_vcdTable || !m_vcdTable[number]) {
        m_lastError = 6;
        return nullptr;
    }
    memset(&m_infoVCD, 0, sizeof(m_infoVCD));
    m_infoVCD.Version = static_cast<int32_t>(GetSerialNumber());
    m_infoVCD.Number = number;
    m_infoVCD.Unit = unit;
    {
        std::unique_ptr<OPT_RegOptions> vcd = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(number));
        if (!vcd) {
            m_lastError = 16;
            return nullptr;
        }
        vcd->GetString("NameVCD", "Undefined Name", m_infoVCD.Name, sizeof(m_infoVCD.Name), 1);
    }
    int32_t keptVCD = m_selectedVCD;
    int32_t keptType = m_typeCode;
    DRV_O_Father* keptDriver = m_driver;
    m_selectedVCD = number;
    m_driver = nullptr;
    if (!InitDriver()) {
        m_selectedVCD = keptVCD;
        m_typeCode = keptType;
        m_driver = keptDriver;
        return nullptr;
    }
    int ok = m_driver->FillInfoVCD(&m_infoVCD);
    int32_t code = m_driver->GetError();
    FreeDriver();
    m_selectedVCD = keptVCD;
    m_typeCode = keptType;
    m_driver = keptDriver;
    if (!ok) {
        SetRetInfo(code);
        return nullptr;
    }
    return &m_infoVCD;
}

int DRV_O_DERODA::ExportVCD(int number, const char* file)
{
    if (!file) {
        m_lastError = 2;
        return 0;
    }
    std::unique_ptr<OPT_RegOptions> reg = Reg(m_brandRoot, m_productKey, "VCD");
    if (!reg) {
        m_lastError = 16;
        return 0;
    }
    std::string section = number == -1 ? std::string("VCD") : DRV_O_VcdSection(number);
    if (!reg->ExportToFile(file, m_brandRoot.c_str(), m_productKey.c_str(), section.c_str(), 1)) {
        m_lastError = 19;
        return 0;
    }
    return 1;
}

namespace {

// The device numbers that the check of an imported device file saw it write.
thread_local std::set<int>* t_seen = nullptr;

// The device a key of the file belongs to ("...\VCD\VCD<n>" and below): true with its number
// text; false for a key above the devices (the list's own key). The registry names keys
// without regard to case, and so does this ("...\Vcd\vcd7" is device 7).
bool DeviceKeyNumber(const std::string& key, std::string& number)
{
    const std::string mark = "\\VCD\\VCD";
    std::string upper(key);
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    const size_t at = upper.rfind(mark);
    if (at == std::string::npos)
        return false;
    const size_t from = at + mark.size();
    const size_t end = key.find('\\', from);
    number = key.substr(from, end == std::string::npos ? std::string::npos : end - from);
    return true;
}

// The values of an imported device file: a device name longer than the device list holds would
// make a device the list never shows, and so would a device number the list never holds; the
// loader folder as DRV_O_LoaderImportCheck judges it.
const char* DeviceFileCheck(const std::string& key, const std::string& name, DWORD type, const std::string& data)
{
    static thread_local std::string reason;
    std::string number;
    if (DeviceKeyNumber(key, number)) {
        // "VCD-1" is the template device the device dialogs start from, not a device of the list.
        const long n = number.empty() ? -2 : strtol(number.c_str(), nullptr, 10);
        if (number != "-1") {
            if (std::to_string(n) != number || n < 1 || n > 99) {
                reason = "device VCD" + number +
                         " refused: no device list holds it (the devices are numbered 1 to 99), so nothing could "
                         "ever put it in use";
                return reason.c_str();
            }
            if (t_seen)
                t_seen->insert(int(n));
        }
    }
    if (lstrcmpiA(name.c_str(), "NameVCD") == 0) {
        const size_t longest = sizeof(DRV_O_DERODA_Info::Name) - 1;
        if (type != REG_SZ)
            return "\"NameVCD\" must be a text";
        if (strlen(data.c_str()) > longest) {
            reason = "\"NameVCD\" refused: a device name of " + std::to_string(strlen(data.c_str())) +
                     " characters is longer than the " + std::to_string(longest) + " the device list shows";
            return reason.c_str();
        }
    }
    return DRV_O_LoaderImportCheck(key, name, type, data);
}

}  // namespace

const char* DRV_O_DERODA::GetImportNote()
{
    return m_importNote.c_str() ? m_importNote.c_str() : "";
}

int DRV_O_DERODA::ImportVCD(const char* file)
{
    m_reason = CLS_String("");
    m_importNote = CLS_String("");
    if (!file) {
        m_lastError = 2;
        return 0;
    }
    std::unique_ptr<OPT_RegOptions> reg = Reg(m_brandRoot, m_productKey, "VCD");
    if (!reg) {
        m_lastError = 16;
        return 0;
    }
    if (GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) {
        m_lastError = 19;
        return 0;
    }
    // Only the VCD list of this product may be written by a file.
    std::string allowed = "HKEY_CURRENT_USER\\" + OPT_RegOptions::KeyPath(m_brandRoot.c_str(), m_productKey.c_str(), "VCD", 1);
    // A device file may not make the next connect load code from outside the installation, nor
    // make a device the device list cannot show.
    std::set<int> seen;
    t_seen = &seen;
    const int imported = reg->ImportFromFile(file, allowed.c_str(), &DeviceFileCheck);
    t_seen = nullptr;
    if (!imported) {
        log_error("Device file %s refused, %s", file, reg->GetImportError());
        m_reason = CLS_String(reg->GetImportError());
        m_lastError = 2;
        return 0;
    }
    // Imported devices are usable at once.
    if (m_vcdTable) {
        reg->GetBinary("AccessVCD", m_vcdTable, 400, m_vcdTable, 400, 1);
        m_vcdCount = DRV_O_CountVCD(m_vcdTable);
    }
    // A device the file wrote whose number the list has not in use stays out of the list until
    // a device added takes its number (Add takes the lowest free one) or a whole list that holds
    // it is imported: the operator is told which and how.
    std::string note;
    for (int n : seen) {
        if (m_vcdTable && m_vcdTable[n] != 0)
            continue;
        int before = 1;  // the Adds until this number: the free numbers up to it
        for (int k = 1; k < n; ++k)
            before += m_vcdTable && m_vcdTable[k] == 0 ? 1 : 0;
        char name[100] = {};
        if (std::unique_ptr<OPT_RegOptions> vcd = Reg(m_brandRoot, m_productKey, DRV_O_VcdSection(n)))
            vcd->GetString("NameVCD", "Undefined Name", name, sizeof name, 1);
        // The name on a line of its own: it may be 99 characters long.
        char line[400];
        if (before == 1)
            snprintf(line, sizeof line,
                     "VCD%d \"%s\":\n    the next device added (Add) takes number %d and starts from these settings\n"
                     "    (with the name typed there, and when the same model is chosen).\n",
                     n, name, n);
        else {
            const int last = before % 100 >= 11 && before % 100 <= 13 ? 0 : before % 10;
            const char* th = last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
            snprintf(line, sizeof line,
                     "VCD%d \"%s\":\n    Add takes the lowest free number (now %d), so number %d comes into use\n"
                     "    with the %d%s device added from now, from these settings.\n",
                     n, name, DRV_O_LowestFreeVCD(m_vcdTable), n, before, th);
        }
        note += line;
    }
    if (!note.empty()) {
        note = "Written, but not in use, so the device list does not show them:\n" + note +
               "A file of the whole device list (Export, answered Yes) puts its devices in use\nas it is imported.";
        log_debug("Device file %s: %s", file, note.c_str());
        m_importNote = CLS_String(note.c_str());
    }
    return 1;
}
