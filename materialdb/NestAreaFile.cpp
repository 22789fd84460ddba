/*
 * Keeps a list of named widths and lengths in memory and moves it to and from a small binary file
 * of records, each a tag byte, a length byte and that many payload bytes. The constructor checks
 * the header, or creates the file, but loads no presets; ReadAll fills the list. Add, Remove and
 * AddDefaults change memory only, until WriteAll replaces the file. m_valid ties these together:
 * it is set once a header has been accepted or written, and WriteAll refuses without it.
 */
#include "materialdb/NestAreaFile.h"

#include "materialdb/DbEngine.h"

#include "common/SafeSave.h"

#include <cstring>

namespace {

const char kText[] = "Velmont Width_Length";      // 20 characters and a NUL at 2..22
const char kOldText[] = "QLT Width Length File";   // 21 characters and a NUL at 2..23
constexpr size_t kMaxFile = 1 << 20;

// Copied bytewise because the fields stand at unaligned offsets such as 23.
float GetFloat(const char* p)
{
    float f;
    memcpy(&f, p, 4);
    return f;
}

int32_t GetInt(const char* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

std::string NewHeader()
{
    std::string h(31, '\0');
    h[0] = char(CLS_NestAreaFile::kHeaderTag);
    // The header is itself a tagged record: 2 bytes of tag and length plus 29 of payload make 31,
    // where the first preset starts.
    h[1] = 29;
    memcpy(&h[2], kText, sizeof kText);
    const float version = 1.1f;
    const int32_t first = 31;
    memcpy(&h[23], &version, 4);
    memcpy(&h[27], &first, 4);
    return h;
}

bool KnownVersion(float v)
{
    // Exact comparison works because the file holds the bits of these same float constants.
    return v == 1.0f || v == 1.1f;
}

}  // namespace

CLS_NestAreaFile::CLS_NestAreaFile(const char* fileName) : m_fileName(fileName ? fileName : "")
{
    std::string bytes;
    DWORD err = 0;
    const bool exists = sv::LoadWholeFile(m_fileName.c_str(), bytes, kMaxFile, &err);
    // Any failure but a missing file leaves m_valid 0, so a file that merely could not be read is
    // not replaced by an empty one.
    if (!exists && err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
        return;
    if (bytes.empty()) {
        // A missing or empty file gets a header and an end record.
        m_header = NewHeader();
        const std::string file = m_header + std::string("\x27\0", 2);
        if (!sv::SaveFileReplacing(m_fileName.c_str(), file.data(), file.size()))
            return;
        // Set only after the save succeeded. The members' defaults (version 1.1, first record 31)
        // already match NewHeader, so no parse is needed.
        m_valid = 1;
        return;
    }
    ParseHeader(bytes);
}

CLS_NestAreaFile::~CLS_NestAreaFile() {}

int CLS_NestAreaFile::ParseHeader(const std::string& bytes)
{
    m_valid = 0;
    if (bytes.size() >= 31 && memcmp(bytes.data() + 2, kText, sizeof kText) == 0) {
        m_oldHeader = 0;
        m_version = GetFloat(bytes.data() + 23);
        m_firstRecord = GetInt(bytes.data() + 27);
    } else if (bytes.size() >= 32 && memcmp(bytes.data() + 2, kOldText, sizeof kOldText) == 0) {
        m_oldHeader = 1;
        m_version = GetFloat(bytes.data() + 24);
        m_firstRecord = GetInt(bytes.data() + 28);
    } else {
        return 0;
    }
    const int32_t headerSize = m_oldHeader ? 32 : 31;
    // The signed comparison comes first, so a negative offset is refused before the cast to
    // size_t.
    if (m_firstRecord < headerSize || size_t(m_firstRecord) > bytes.size())
        return 0;
    // Keeps any extra bytes between the fixed header and the first record, so WriteAll puts them
    // back.
    m_header = bytes.substr(0, size_t(m_firstRecord));
    m_valid = 1;
    return 1;
}

int CLS_NestAreaFile::ReadAll()
{
    std::string bytes;
    if (!sv::LoadWholeFile(m_fileName.c_str(), bytes, kMaxFile) || !ParseHeader(bytes))
        return 0;
    m_presets.clear();
    // An unknown version counts as read, with an empty list.
    if (!KnownVersion(m_version))
        return 1;
    size_t at = size_t(m_firstRecord);
    // Records until the end record; a short record ends the reading.
    while (at + 2 <= bytes.size()) {
        const uint8_t tag = uint8_t(bytes[at]);
        const size_t length = uint8_t(bytes[at + 1]);
        if (tag == kEndTag)
            break;
        if (at + 2 + length > bytes.size())
            break;
        // The two floats need 8 bytes; a shorter payload would make the name length below wrap
        // around.
        if (tag == kPresetTag && length >= 8) {
            NestAreaPreset p = {};
            p.width = GetFloat(bytes.data() + at + 2);
            p.length = GetFloat(bytes.data() + at + 6);
            const size_t nameBytes = std::min<size_t>(length, 32) - 8;
            memcpy(p.name, bytes.data() + at + 10, std::min<size_t>(nameBytes, 24));
            p.name[24] = 0;
            m_presets.push_back(p);
        }
        // Steps by the stored length, so unknown tags and longer payloads are passed over: a
        // 32-byte preset at 31 leads to 65.
        at += 2 + length;
    }
    return 1;
}

int CLS_NestAreaFile::WriteAll()
{
    if (!m_valid)
        return 0;
    std::string out = m_header;
    // Version 1.1 and the first-record offset at their place in this header's layout.
    const float version = 1.1f;
    memcpy(&out[m_oldHeader ? 24 : 23], &version, 4);
    memcpy(&out[m_oldHeader ? 28 : 27], &m_firstRecord, 4);
    for (const NestAreaPreset& p : m_presets) {
        char rec[34] = {};
        rec[0] = char(kPresetTag);
        rec[1] = 32;
        memcpy(rec + 2, &p.width, 4);
        memcpy(rec + 6, &p.length, 4);
        // At most 20 characters go into the 24-byte name field, so zeros always end it.
        strncpy(rec + 10, p.name, 20);
        out.append(rec, sizeof rec);
    }
    out.append("\x27\0", 2);
    if (!sv::SaveFileReplacing(m_fileName.c_str(), out.data(), out.size()))
        return 0;
    m_version = version;
    return 1;
}

void CLS_NestAreaFile::AddDefaults()
{
    // "36\" x m" twice, with other values, as the presets have always been delivered.
    static const struct {
        const char* name;
        float width, length;
    } defaults[] = {
        {"ft x ft", 12, 12},         {"m x m", 39.37f, 39.37f},  {"36\" x m", 39.37f, 39.37f},
        {"36\" x m", 36, 39.37f},    {"38\" x m", 38, 39.37f},   {"40\" x m", 40, 39.37f},
        {"42\" x m", 42, 39.37f},    {"44\" x m", 44, 39.37f},   {"54\" x m", 54, 39.37f},
        {"36\" x yd", 36, 36},       {"38\" x yd", 38, 36},      {"40\" x yd", 40, 36},
        {"42\" x yd", 42, 36},       {"44\" x yd", 44, 36},      {"54\" x yd", 54, 36},
    };
    // Appends without clearing, so a second call doubles the list.
    for (const auto& d : defaults)
        Add(d.width, d.length, d.name);
}

int CLS_NestAreaFile::Add(float width, float length, const char* name)
{
    NestAreaPreset p = {};
    p.width = width;
    p.length = length;
    if (name)
        strncpy(p.name, name, sizeof p.name - 1);
    m_presets.push_back(p);
    return int(m_presets.size()) - 1;
}

// Later presets move down by one index.
int CLS_NestAreaFile::Remove(int index)
{
    if (index < 0 || index >= Count())
        return 0;
    m_presets.erase(m_presets.begin() + index);
    return 1;
}

// Null outputs are skipped; name needs room for 29 bytes, the size of the stored array.
int CLS_NestAreaFile::Get(int index, float* width, float* length, char* name) const
{
    if (index < 0 || index >= Count())
        return -1;
    const NestAreaPreset& p = m_presets[size_t(index)];
    if (width)
        *width = p.width;
    if (length)
        *length = p.length;
    if (name)
        strcpy(name, p.name);
    return index;
}

// The pointer goes into the list and holds only until the list next changes.
const char* CLS_NestAreaFile::NameAt(int index) const
{
    if (index < 0 || index >= Count())
        return " ";
    return m_presets[size_t(index)].name;
}

int CLS_NestAreaFile::Find(const char* name) const
{
    if (!name)
        return -1;
    const size_t n = strlen(name);
    for (int i = 0; i < Count(); ++i) {
        const char* have = m_presets[size_t(i)].name;
        // Equal lengths are required first, so a mere prefix never matches. Among the defaults
        // alone, "36\" x m" gives index 2, the earlier of its two entries.
        if (strlen(have) == n && DbCompareNoCase(have, name, n) == 0)
            return i;
    }
    return -1;
}
