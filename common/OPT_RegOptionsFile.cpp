// REGEDIT4 text of settings key trees: export of a tree to a file and import of such a file.
#include "common/OPT_RegKey.h"
#include "common/OPT_RegOptions.h"
#include "common/SafeSave.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kHeader[] = "REGEDIT4\r\n\r\n";
const size_t kHeaderSize = sizeof kHeader - 1;
// Settings files are small; this only keeps a stray huge file from being read whole.
const size_t kMaxImportSize = 64u << 20;

const char* HiveName(uint32_t hive)
{
    return hive == 1 ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// Quoted text with backslashes and double quotes escaped; false for control characters,
// which would break the line structure of the file.
bool AppendQuoted(std::string& out, const char* text, size_t n)
{
    out += '"';
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        if (c == '\\' || c == '"')
            out += '\\';
        out += char(c);
    }
    out += '"';
    return true;
}

bool HasControl(const char* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

// Bytes as "hex:" (or "hex(1):" for a string) lists of at most 80 characters a line.
void AppendHex(std::string& out, const BYTE* data, DWORD size, const char* kind = "hex:")
{
    out += kind;
    size_t c = std::strlen(kind);  // characters of the value text, line breaks included
    size_t line = 1;
    char byte[4];
    for (DWORD i = 0; i < size; ++i) {
        if (c + 3 >= 80 * line) {
            out += "\\\r\n  ";
            c += 5;
            ++line;
        }
        snprintf(byte, sizeof byte, "%.2x,", unsigned(data[i]));
        out += byte;
        c += 3;
    }
    if (size)
        out.pop_back();  // the last comma
    out += "\r\n";
}

bool ExportKey(HKEY hive, uint32_t hiveFlag, const std::string& path, std::string& out)
{
    sv::RegKey key;
    if (key.Open(hive, path, KEY_READ) != ERROR_SUCCESS)
        return false;
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                         &values, &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    out += '[';
    out += HiveName(hiveFlag);
    out += '\\';
    out += path;
    out += "]\r\n";
    std::vector<char> name(maxName + 2);
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
        LONG rc = RegEnumValueA(key.get(), i, name.data(), &nameSize, nullptr, &type,
                                data.data(), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            return false;
        if (type != REG_SZ && type != REG_BINARY && !(type == REG_DWORD && dataSize == 4))
            continue;  // kinds the settings classes never write
        if (nameSize == 0)
            out += '@';
        else if (!AppendQuoted(out, name.data(), nameSize))
            return false;
        out += '=';
        if (type == REG_SZ) {
            const char* text = reinterpret_cast<const char*>(data.data());
            size_t n = strnlen(text, dataSize);
            if (HasControl(text, n)) {
                // A line break or another control character cannot stand between quotes: the
                // string goes as its bytes (with the closing zero), which imports to the same.
                AppendHex(out, data.data(), DWORD(n + 1), "hex(1):");
            } else {
                if (!AppendQuoted(out, text, n))
                    return false;
                out += "\r\n";
            }
        } else if (type == REG_BINARY) {
            AppendHex(out, data.data(), dataSize);
        } else {
            DWORD v;
            memcpy(&v, data.data(), 4);
            char text[24];
            snprintf(text, sizeof text, "dword:%.8lx\r\n", static_cast<unsigned long>(v));
            out += text;
        }
    }
    out += "\r\n";
    std::vector<std::string> children;
    if (!key.SubKeyNames(subKeys, maxSubKey, children))
        return false;
    key.Close();
    for (const std::string& child : children)
        if (!ExportKey(hive, hiveFlag, path + '\\' + child, out))
            return false;
    return true;
}

// --- import ---

struct KeyName {
    HKEY hive = nullptr;
    std::vector<std::string> parts;
};

// Ordinal comparison that folds only the ASCII letters: a linguistic comparison ignores
// characters such as the soft hyphen, which would let "Soft\xADware" pass for "Software".
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Limits of the registry: longer names are refused when written, so they are refused while
// parsing, before anything is written. A key path is created in one call, which takes at most
// 255 characters below the hive.
const size_t kMaxKeyPart = 255;
const size_t kMaxKeyPath = 255;
const size_t kMaxValueName = 16383;

// "HIVE\a\b" into its hive and path parts; doubled backslashes collapse, "." and ".." refused.
bool ParseKeyName(const std::string& text, KeyName& key)
{
    size_t slash = text.find('\\');
    if (slash == std::string::npos)
        return false;
    std::string hive = text.substr(0, slash);
    if (SameText(hive, "HKEY_CURRENT_USER"))
        key.hive = HKEY_CURRENT_USER;
    else if (SameText(hive, "HKEY_LOCAL_MACHINE"))
        key.hive = HKEY_LOCAL_MACHINE;
    else
        return false;
    key.parts.clear();
    size_t start = slash + 1;
    while (start <= text.size()) {
        size_t end = text.find('\\', start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "." || part == ".." || part.size() > kMaxKeyPart)
            return false;
        if (!part.empty())
            key.parts.push_back(part);
        start = end + 1;
    }
    return !key.parts.empty();
}

bool IsInside(const KeyName& key, const KeyName& allowed)
{
    if (key.hive != allowed.hive || key.parts.size() < allowed.parts.size())
        return false;
    for (size_t i = 0; i < allowed.parts.size(); ++i)
        if (!SameText(key.parts[i], allowed.parts[i]))
            return false;
    return true;
}

std::string JoinPath(const KeyName& key)
{
    std::string path;
    for (const std::string& part : key.parts) {
        if (!path.empty())
            path += '\\';
        path += part;
    }
    return path;
}

struct ImportStep {
    bool isKey = false;
    KeyName key;          // for a key
    std::string name;     // for a value
    DWORD type = 0;
    std::vector<BYTE> data;
    size_t line = 0;      // where the key or value begins
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void TrimRight(std::string& s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
}

// One line's share of a byte string: "xx,xx,...", maybe ending in a backslash that continues
// the value on the next line. false for anything that is not a byte list.
bool ParseHexPiece(std::string piece, std::vector<BYTE>& out, bool& continues)
{
    TrimRight(piece);
    continues = !piece.empty() && piece.back() == '\\';
    if (continues)
        piece.pop_back();
    size_t start = 0;
    while (true) {
        size_t end = piece.find(',', start);
        bool last = end == std::string::npos;
        if (last)
            end = piece.size();
        size_t a = start, b = end;
        while (a < b && (piece[a] == ' ' || piece[a] == '\t'))
            ++a;
        while (b > a && (piece[b - 1] == ' ' || piece[b - 1] == '\t'))
            --b;
        if (a == b) {
            // Only the piece after the last comma may be empty ("hex:", "..,\").
            if (!last)
                return false;
        } else {
            if (b - a > 2 || !IsHexDigit(piece[a]) || !IsHexDigit(piece[b - 1]))
                return false;
            out.push_back(BYTE(strtol(piece.substr(a, b - a).c_str(), nullptr, 16)));
        }
        if (last)
            return true;
        start = end + 1;
    }
}

// Text between double quotes starting at line[pos] (the opening quote), backslash escapes for
// backslash and double quote. With toEnd the closing quote must end the line.
bool ParseQuoted(const std::string& line, size_t pos, bool toEnd, std::string& out, size_t& next)
{
    out.clear();
    size_t i = pos + 1;
    while (i < line.size()) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"')) {
            out += line[i + 1];
            i += 2;
            continue;
        }
        if (c == '"' && (!toEnd || i + 1 == line.size())) {
            next = i + 1;
            return true;
        }
        out += c;
        ++i;
    }
    return false;
}

// The key line "[name]" at lineNo as its step; false with the reason when it names no valid key
// inside allowed, or one deeper than the registry takes.
bool ParseKeyLine(const std::string& trimmed, size_t lineNo, const KeyName& allowed, ImportStep& step,
                  const char*& reason)
{
    step.isKey = true;
    step.line = lineNo;
    if (!ParseKeyName(trimmed.substr(1, trimmed.size() - 2), step.key)) {
        reason = "not a valid key name";
        return false;
    }
    if (JoinPath(step.key).size() > kMaxKeyPath) {
        static thread_local char deep[120];
        std::snprintf(deep, sizeof deep, "a key path of %u levels and %u characters, more than the registry takes",
                      unsigned(step.key.parts.size()), unsigned(JoinPath(step.key).size()));
        reason = deep;
        return false;
    }
    if (!IsInside(step.key, allowed)) {
        reason = "key outside the allowed key";
        return false;
    }
    return true;
}

// What a value line's data came to.
enum class ValueData { Kept, LeftOut, Bad };

// The data of a value line after its "=", of the kind before its first ':' or '"' (at stop): a
// string, hex bytes (inHex when they go on to the next line) or a dword into step; a kind the
// settings classes do not use is left out (skipping when it goes on); anything else is bad.
ValueData ParseValueData(const std::string& value, size_t stop, const std::string& kind, const std::string& trimmed,
                         ImportStep& step, bool& inHex, bool& skipping)
{
    if (kind.empty() && !value.empty() && value[0] == '"') {
        std::string s;
        size_t after = 0;
        if (!ParseQuoted(value, 0, true, s, after))
            return ValueData::Bad;
        step.type = REG_SZ;
        step.data.assign(s.begin(), s.end());
        step.data.push_back(0);
    } else if (stop != std::string::npos && value[stop] == ':' &&
               (SameText(kind, "hex") || SameText(kind, "hex(1)"))) {
        step.type = SameText(kind, "hex") ? REG_BINARY : REG_SZ;
        bool continues = false;
        if (!ParseHexPiece(value.substr(stop + 1), step.data, continues))
            return ValueData::Bad;
        inHex = continues;
    } else if (stop != std::string::npos && value[stop] == ':' && SameText(kind, "dword")) {
        std::string digits = value.substr(stop + 1);
        if (digits.size() != 8)
            return ValueData::Bad;
        for (char c : digits)
            if (!IsHexDigit(c))
                return ValueData::Bad;
        DWORD v = DWORD(strtoul(digits.c_str(), nullptr, 16));
        step.type = REG_DWORD;
        step.data.resize(4);
        memcpy(step.data.data(), &v, 4);
    } else if (stop != std::string::npos && value[stop] == ':' && kind.size() > 5 &&
               SameText(kind.substr(0, 4), "hex(") && kind.back() == ')' &&
               kind.find_first_not_of("0123456789abcdefABCDEF", 4) == kind.size() - 1) {
        // A kind the settings classes do not use (hex(2):, hex(7):, ...): left out.
        skipping = trimmed.back() == '\\';
        return ValueData::LeftOut;
    } else {
        // Anything else ("x"=-, which would delete a value, or a misspelt kind).
        return ValueData::Bad;
    }
    return ValueData::Kept;
}

bool ParseLines(const std::string& text, const KeyName& allowed, std::vector<ImportStep>& steps,
                size_t& lineNo, const char*& reason)
{
    lineNo = 2;  // the header and its empty line
    reason = "";
    bool haveKey = false;
    bool inHex = false;   // a byte string continues on the next line
    bool skipping = false;  // the continuation of a value of a kind we leave out
    size_t pos = kHeaderSize;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = next;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        if (inHex) {
            size_t a = line.find_first_not_of(" \t");
            bool continues = false;
            if (!ParseHexPiece(a == std::string::npos ? std::string() : line.substr(a),
                               steps.back().data, continues)) {
                reason = "not a list of bytes";
                return false;
            }
            inHex = continues;
            continue;
        }
        if (skipping) {
            std::string t = line;
            TrimRight(t);
            skipping = !t.empty() && t.back() == '\\';
            continue;
        }
        std::string trimmed = line;
        TrimRight(trimmed);
        if (trimmed.empty()) {
            haveKey = false;
            continue;
        }
        if (trimmed[0] == '[') {
            if (haveKey || trimmed.back() != ']') {
                reason = "not a key line";
                return false;
            }
            ImportStep step;
            if (!ParseKeyLine(trimmed, lineNo, allowed, step, reason))
                return false;
            steps.push_back(std::move(step));
            haveKey = true;
            continue;
        }
        reason = "not a value line";
        if (trimmed[0] != '"' && trimmed[0] != '@')
            return false;
        if (!haveKey) {
            reason = "a value outside a key";
            return false;
        }
        ImportStep step;
        step.line = lineNo;
        size_t at = 1;
        if (trimmed[0] == '"' && !ParseQuoted(trimmed, 0, false, step.name, at))
            return false;
        if (at >= trimmed.size() || trimmed[at] != '=')
            return false;
        if (step.name.size() > kMaxValueName) {
            reason = "value name too long";
            return false;
        }
        reason = "not a valid value";
        std::string value = trimmed.substr(at + 1);
        size_t stop = value.find_first_of(":\"");
        std::string kind = value.substr(0, stop == std::string::npos ? value.size() : stop);
        const ValueData data = ParseValueData(value, stop, kind, trimmed, step, inHex, skipping);
        if (data == ValueData::Bad)
            return false;
        if (data == ValueData::LeftOut)
            continue;
        steps.push_back(std::move(step));
    }
    if (inHex || skipping) {
        reason = "the file ends inside a continued value";
        return false;
    }
    reason = "";
    return true;
}

}  // namespace

int OPT_RegOptions::ExportToFile(const char* file, const char* root, const char* application,
                                 const char* section, uint32_t hive) const
{
    if (!file || !*file)
        return 0;
    std::string path = KeyPath(root, application, section, hive);
    std::string text;
    sv::RegKey probe;
    if (probe.Open(HiveKey(hive), path, KEY_READ) == ERROR_SUCCESS) {
        probe.Close();
        text = kHeader;
        if (!ExportKey(HiveKey(hive), hive, path, text))
            return 0;
    }
    return sv::SaveFileReplacing(file, text.data(), text.size()) ? 1 : 0;
}

int OPT_RegOptions::ExportToFile(const char* file, uint32_t hive) const
{
    if (!IsValid())
        return 0;
    return ExportToFile(file, root_, application_, section_, hive);
}

int OPT_RegOptions::ImportFromFile(const char* file, const char* allowedKey) const
{
    return ImportFromFile(file, allowedKey, nullptr);
}

int OPT_RegOptions::ImportFromFile(const char* file, const char* allowedKey, ImportValueCheck check) const
{
    ForgetValues();  // the import may write this object's own key
    importError_.clear();
    if (!file || !allowedKey) {
        importError_ = "no file or allowed key";
        return 0;
    }
    KeyName allowed;
    if (!ParseKeyName(allowedKey, allowed)) {
        importError_ = "the allowed key is not a key name";
        return 0;
    }
    std::string text;
    if (!sv::LoadWholeFile(file, text, kMaxImportSize)) {
        importError_ = "the file cannot be read";
        return 0;
    }
    if (text.compare(0, kHeaderSize, kHeader) != 0) {
        importError_ = "line 1: not a REGEDIT4 file";
        return 0;
    }
    std::vector<ImportStep> steps;
    size_t line = 0;
    const char* reason = "";
    if (!ParseLines(text, allowed, steps, line, reason)) {
        char why[200];
        std::snprintf(why, sizeof why, "line %u: %s", unsigned(line), reason);
        importError_ = why;
        OutputDebugStringA(("REGEDIT4 import of " + std::string(file) + " refused, " + why + "\n").c_str());
        return 0;
    }
    if (check) {
        std::string keyPath;
        for (const ImportStep& step : steps) {
            if (step.isKey) {
                keyPath = JoinPath(step.key);
                continue;
            }
            const std::string data(step.data.begin(), step.data.end());
            if (const char* refused = check(keyPath, step.name, step.type, data)) {
                char why[300];
                std::snprintf(why, sizeof why, "line %u: %s", unsigned(step.line), refused);
                importError_ = why;
                OutputDebugStringA(("REGEDIT4 import of " + std::string(file) + " refused, " + why + "\n").c_str());
                return 0;
            }
        }
    }

    // Every line was checked; what the registry still refuses here (no access, a full
    // registry) is named as well.
    sv::RegKey key;
    for (const ImportStep& step : steps) {
        const LONG r = step.isKey ? key.Create(step.key.hive, JoinPath(step.key), KEY_SET_VALUE)
                                  : RegSetValueExA(key.get(), step.name.empty() ? nullptr : step.name.c_str(), 0,
                                                   step.type, step.data.data(), DWORD(step.data.size()));
        if (r != ERROR_SUCCESS) {
            char why[200];
            std::snprintf(why, sizeof why, "line %u: the registry refused the %s (error %ld)", unsigned(step.line),
                          step.isKey ? "key" : "value", long(r));
            importError_ = why;
            OutputDebugStringA(("REGEDIT4 import of " + std::string(file) + " stopped, " + why + "\n").c_str());
            return 0;
        }
    }
    return 1;
}
