/*
 * Turns typed settings calls into operations on one registry key. The writers encode their value
 * and pass it to SetValue, while the readers and the Is tests go through QueryValue and check the
 * type that comes back. Both run their registry call inside OnKey, which gets an open handle from
 * Hold. QueryValue answers from a snapshot instead when TakeValues has made one for the same hive.
 * Writes, deletes, copies and a change of key parts drop that snapshot first, and a change of
 * parts also closes the held handles, because both belong to the old path. Tree copies open keys
 * of their own and use neither.
 */
#include "common/OPT_RegOptions.h"
#include "common/OPT_ColorText.h"
#include "common/OPT_RegKey.h"
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <vector>

// A constant-initialised pointer, so objects with static storage may use it in their constructors.
const char* const OPT_RegOptions::DefaultRoot = "OMBREL";

// The values of the key as TakeValues found them, by name. Value names compare without regard
// to case, as the registry compares them; a name with bytes above 127 is always asked of the
// registry.
struct OPT_RegOptions::TakenValues {
    // The bytes are kept exactly as the registry listed them: a string stored without a terminator
    // gets none here, and GetString deals with it.
    struct Value {
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    // A snapshot answers for this hive only; reads on the other hive still go to the registry.
    uint32_t hive = 0;
    std::map<std::string, Value> values;

    // Builds the map key by folding a-z to capitals, so "NumFiles" and "NUMFILES" both become
    // "NUMFILES". A null name becomes the empty name, which is the key's default value. False
    // means that the name cannot be looked up in the snapshot: TakeValues then leaves it out and
    // QueryValue asks the registry, so both must use this same function.
    static bool Key(const char* name, std::string& key)
    {
        key.clear();
        for (const char* p = name ? name : ""; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c > 127)
                return false;
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
        return true;
    }
};

namespace {

// Null stays null, which keeps a part that is not set apart from an empty one. The caller owns the
// copy and frees it with delete[].
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char* copy = new char[n];
    memcpy(copy, text, n);
    return copy;
}

// Two nulls are the same part, but null and "" differ, because IsValid accepts an empty part and
// not a null one. The comparison heeds case; parts that differ only in case merely cause the key
// to be opened again.
bool SamePart(const char* a, const char* b)
{
    return a && b ? strcmp(a, b) == 0 : a == b;
}

}  // namespace

OPT_RegOptions::OPT_RegOptions() = default;

OPT_RegOptions::OPT_RegOptions(const char* application, const char* section)
    : root_(CopyText(DefaultRoot)), application_(CopyText(application)),
      section_(CopyText(section))
{
}

OPT_RegOptions::OPT_RegOptions(const char* root, const char* application, const char* section)
    : root_(CopyText(root)), application_(CopyText(application)), section_(CopyText(section))
{
}

// Only the three names are copied. The new object opens its own handles when needed and starts
// without a snapshot or an import error.
OPT_RegOptions::OPT_RegOptions(const OPT_RegOptions& other)
    : root_(CopyText(other.root_)), application_(CopyText(other.application_)),
      section_(CopyText(other.section_))
{
}

// When the names are equal, SetKeys leaves this object's handles and snapshot in place; otherwise
// it drops them. Nothing but the names comes from the other object.
OPT_RegOptions& OPT_RegOptions::operator=(const OPT_RegOptions& other)
{
    if (this != &other)
        SetKeys(other.root_, other.application_, other.section_);
    return *this;
}

OPT_RegOptions::~OPT_RegOptions()
{
    ForgetValues();
    delete[] root_;
    delete[] application_;
    delete[] section_;
}

// An empty part counts as set: with section "" the object names the application key itself.
int OPT_RegOptions::IsValid() const
{
    return root_ && application_ && section_ ? 1 : 0;
}

int OPT_RegOptions::SetKeys(const char* root, const char* application, const char* section)
{
    if (!SamePart(root, root_) || !SamePart(application, application_) ||
        !SamePart(section, section_))
        CloseKeys();
    // Copy first: the new parts may be this object's own.
    char* r = CopyText(root);
    char* a = CopyText(application);
    char* s = CopyText(section);
    // The old parts are freed only now, after the comparison and the copies have read them;
    // SetKeys(GetRoot(), ...) passes these very pointers.
    delete[] root_;
    delete[] application_;
    delete[] section_;
    root_ = r;
    application_ = a;
    section_ = s;
    return 1;
}

// Null and empty parts both vanish, so "OMBREL", "" and "Main" with hive 1 give
// "Software\OMBREL\Main". A missing part therefore names a key higher up, which is why methods
// working on the object's own key test IsValid first. The two spellings of the first part name the
// same key, as the registry ignores case.
std::string OPT_RegOptions::KeyPath(const char* root, const char* application,
                                    const char* section, uint32_t hive)
{
    std::string path = hive ? "Software" : "SOFTWARE";
    for (const char* part : {root, application, section}) {
        if (part && *part) {
            path += '\\';
            path += part;
        }
    }
    return path;
}

std::string OPT_RegOptions::OwnPath(uint32_t hive) const
{
    return KeyPath(root_, application_, section_, hive);
}

// Opening the key costs far more than the value itself (a device reads some 300 values at
// connection), so the key stays open for the next call on the same hive. A key that is not
// there is not remembered: it is looked for again at the next call.
LONG OPT_RegOptions::Hold(Access access, uint32_t hive) const
{
    // Write and WriteExisting share one handle. Both ask for KEY_SET_VALUE, so a handle opened by
    // either serves the other.
    HeldKey& held = access == Access::Read ? reader_ : writer_;
    if (held.key && held.hive == hive)
        return ERROR_SUCCESS;
    // Released before the new attempt, so a failed open leaves nothing held and the next call
    // tries again.
    held.key.Reset();
    const std::string path = OwnPath(hive);
    HKEY key = nullptr;
    LONG rc;
    if (access == Access::Write) {
        // The class parameter of RegCreateKeyExA is a pointer to non-const characters, so a string
        // literal cannot be passed directly.
        char noClass[] = "";
        rc = RegCreateKeyExA(HiveKey(hive), path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE, nullptr, &key, nullptr);
    } else {
        // Only Access::Write may create the key; reads and deletes report ERROR_FILE_NOT_FOUND
        // when it is missing.
        rc = RegOpenKeyExA(HiveKey(hive), path.c_str(), 0,
                           access == Access::Read ? KEY_QUERY_VALUE : KEY_SET_VALUE, &key);
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    held.key.Reset(key);
    held.hive = hive;
    return ERROR_SUCCESS;
}

// Needed whenever the path changes or the key may be deleted: Hold compares only the hive, so it
// would otherwise hand out a handle to the former key.
void OPT_RegOptions::CloseKeys() const
{
    ForgetValues();
    reader_.key.Reset();
    writer_.key.Reset();
}

// Runs one call on the held key. When the key was deleted since it was opened (and perhaps
// made again), the call is repeated once on the key opened afresh, as a fresh open finds it.
template <class Call> LONG OPT_RegOptions::OnKey(Access access, uint32_t hive, Call call) const
{
    HeldKey& held = access == Access::Read ? reader_ : writer_;
    // This start value only lets the loop begin. Any other result, including a failure from Hold,
    // ends it after that pass.
    LONG rc = ERROR_KEY_DELETED;
    for (int pass = 0; pass < 2 && rc == ERROR_KEY_DELETED; ++pass) {
        // Without this reset Hold would return the same dead handle on the second pass.
        if (pass)
            held.key.Reset();
        rc = Hold(access, hive);
        if (rc == ERROR_SUCCESS)
            rc = call(held.key.Get());
    }
    return rc;
}

// The snapshot is built aside and stored in taken_ only when the whole listing succeeded, so
// readers never answer from a partial one.
int OPT_RegOptions::TakeValues(uint32_t hive) const
{
    ForgetValues();
    if (!IsValid())
        return 0;
    std::unique_ptr<TakenValues> taken(new (std::nothrow) TakenValues);
    if (!taken)
        return 0;
    taken->hive = hive;
    LONG rc = OnKey(Access::Read, hive, [&](HKEY key) {
        DWORD count = 0, longestName = 0, longestData = 0;
        LONG r = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                  &longestName, &longestData, nullptr, nullptr);
        if (r != ERROR_SUCCESS)
            return r;
        // The reported name length leaves out the terminator, which RegEnumValueA needs room for.
        std::vector<char> name(longestName + 2);
        std::vector<BYTE> data(longestData + 2);
        std::string k;
        for (DWORD i = 0; i < count; ++i) {
            // Both sizes are inputs and outputs of the call, so they are set to the full buffer
            // again for each value.
            DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
            r = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
            if (r == ERROR_MORE_DATA) {
                // Written since the count was taken: room for the longest there is now.
                name.resize(name.size() < 16384 ? 16384 : name.size());
                // When the reported data size exceeds the buffer, that size is used; otherwise the
                // name may have been what was too short, and the data buffer is simply doubled.
                // There is one retry: a second failure makes TakeValues return 0.
                data.resize(dataSize > data.size() ? dataSize + 2 : data.size() * 2);
                nameSize = DWORD(name.size());
                dataSize = DWORD(data.size());
                r = RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize);
            }
            if (r == ERROR_NO_MORE_ITEMS)
                break;
            if (r != ERROR_SUCCESS)
                return r;
            if (!TakenValues::Key(std::string(name.data(), nameSize).c_str(), k))
                continue;  // such a name is asked of the registry
            TakenValues::Value& v = taken->values[k];
            v.type = type;
            v.data.assign(data.begin(), data.begin() + dataSize);
        }
        return LONG(ERROR_SUCCESS);
    });
    // A missing key passes as success with an empty map, so later reads find no value and give
    // their defaults without a registry call.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
        return 0;
    taken_ = std::move(taken);
    return 1;
}

void OPT_RegOptions::ForgetValues() const
{
    taken_.reset();
}

// Follows the RegQueryValueExA contract in both branches: null data with a size asks for the
// length only, and a buffer that is too small gives ERROR_MORE_DATA with the needed length in
// *size.
LONG OPT_RegOptions::QueryValue(const char* name, DWORD* type, void* data, DWORD* size,
                                uint32_t hive) const
{
    if (!IsValid())
        return ERROR_INVALID_FUNCTION;
    std::string k;
    if (taken_ && taken_->hive == hive && TakenValues::Key(name, k)) {
        // What RegQueryValueExA gives for the value as it was taken.
        auto it = taken_->values.find(k);
        // The snapshot is final for names it can hold: one not in it is reported missing, even if
        // another process has written it since.
        if (it == taken_->values.end())
            return ERROR_FILE_NOT_FOUND;
        const TakenValues::Value& v = it->second;
        if (type)
            *type = v.type;
        const DWORD length = DWORD(v.data.size());
        if (data && !size)
            return ERROR_INVALID_PARAMETER;
        if (!size)
            return ERROR_SUCCESS;
        if (data && *size < length) {
            *size = length;
            return ERROR_MORE_DATA;
        }
        if (data && length)
            memcpy(data, v.data.data(), length);
        *size = length;
        return ERROR_SUCCESS;
    }
    // The call overwrites *size, so the caller's room is saved and put back before each pass; a
    // repeat would otherwise start from whatever the first pass left there.
    const DWORD room = size ? *size : 0;
    return OnKey(Access::Read, hive, [&](HKEY key) {
        if (size)
            *size = room;
        return RegQueryValueExA(key, name, nullptr, type, static_cast<BYTE*>(data), size);
    });
}

int OPT_RegOptions::SetValue(const char* name, DWORD type, const void* data, DWORD size,
                             uint32_t hive) const
{
    if (!IsValid())
        return 0;
    // Dropped before the write and even if the write fails, so the next read asks the registry.
    ForgetValues();
    // Access::Write creates the key on the first write, together with any missing keys above it.
    LONG rc = OnKey(Access::Write, hive, [&](HKEY key) {
        return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    });
    return rc == ERROR_SUCCESS ? 1 : 0;
}

int OPT_RegOptions::KeyExists(uint32_t hive) const
{
    if (!IsValid())
        return 0;
    // Opened afresh rather than through Hold, so neither a held handle nor the snapshot can stand
    // in for a key that has since been deleted.
    sv::RegKey key;
    return key.Open(HiveKey(hive), OwnPath(hive), KEY_READ) == ERROR_SUCCESS ? 1 : 0;
}

// Empty application and section widen the delete: root "OMBREL" alone removes Software\OMBREL with
// all its applications. A key that is not there gives 0.
int OPT_RegOptions::DeleteKey(const char* root, const char* application, const char* section,
                              uint32_t hive) const
{
    // Without a brand key this would name all of Software.
    if (!root || !*root)
        return 0;
    CloseKeys();  // our own key may lie in the tree
    return RegDeleteTreeA(HiveKey(hive), KeyPath(root, application, section, hive).c_str()) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

// Also 0 when the value was not there to delete.
int OPT_RegOptions::DeleteValue(const char* name, uint32_t hive) const
{
    if (!IsValid())
        return 0;
    ForgetValues();
    // Opened, not created: deleting from a missing key makes none.
    LONG rc = OnKey(Access::WriteExisting, hive, [&](HKEY key) { return RegDeleteValueA(key, name); });
    return rc == ERROR_SUCCESS ? 1 : 0;
}

// --- writers ---

int OPT_RegOptions::WriteString(const char* name, const char* text, uint32_t hive) const
{
    if (!text)
        return 0;
    // The terminator is part of the stored size: "abc" takes 4 bytes.
    return SetValue(name, REG_SZ, text, DWORD(strlen(text) + 1), hive);
}

int OPT_RegOptions::WriteChar(const char* name, char ch, uint32_t hive) const
{
    const char text[2] = {ch, 0};
    return SetValue(name, REG_SZ, text, 2, hive);
}

int OPT_RegOptions::WriteInt(const char* name, int value, uint32_t hive) const
{
    // The cast keeps the bits, so -1 is stored as 0xFFFFFFFF and GetInt casts it back to -1.
    return WriteDword(name, DWORD(value), hive);
}

int OPT_RegOptions::WriteDword(const char* name, DWORD value, uint32_t hive) const
{
    return SetValue(name, REG_DWORD, &value, sizeof value, hive);
}

int OPT_RegOptions::WriteBool(const char* name, int value, uint32_t hive) const
{
    // Only 1 counts as true; 2 or -1 is stored as 0. GetBool applies the same rule when reading.
    const BYTE b = value == 1 ? 1 : 0;
    return SetValue(name, REG_BINARY, &b, 1, hive);
}

int OPT_RegOptions::WriteDouble(const char* name, double value, uint32_t hive) const
{
    static_assert(sizeof(double) == 8, "stored doubles are 8 bytes");
    return SetValue(name, REG_BINARY, &value, sizeof value, hive);
}

// Stored in the same 8 bytes as WriteDouble, so either reader takes either value.
int OPT_RegOptions::WriteLongDouble(const char* name, double value, uint32_t hive) const
{
    return WriteDouble(name, value, hive);
}

int OPT_RegOptions::WriteColor(const char* name, COLORREF colour, uint32_t hive) const
{
    return WriteString(name, sv::ColorText(colour).text, hive);
}

int OPT_RegOptions::WriteBinary(const char* name, const void* data, DWORD size,
                                uint32_t hive) const
{
    // Null data is accepted with size 0, which stores an empty value.
    if (!data && size)
        return 0;
    return SetValue(name, REG_BINARY, data, size, hive);
}

// --- readers ---

DWORD OPT_RegOptions::GetString(const char* name, const char* def, char* out, DWORD size,
                                uint32_t hive) const
{
    // The result depends on the source: a stored string gives its bytes with the terminator, the
    // default gives its length without it. "A" is 2 when stored and 1 as the default.
    if (!out || size == 0)
        return 0;
    DWORD type = 0;
    DWORD got = size;
    if (QueryValue(name, &type, out, &got, hive) == ERROR_SUCCESS && type == REG_SZ) {
        // A value stored without its terminator still needs room for one.
        if (got == 0) {
            out[0] = 0;
            return 1;
        }
        if (out[got - 1] == 0)
            return got;
        // A string without terminator that fills the buffer exactly has no room for one, so the
        // default is used, as it is for one that is too long.
        if (got < size) {
            out[got] = 0;
            return got + 1;
        }
    }
    // Cuts the default to size - 1 characters and always terminates it.
    lstrcpynA(out, def ? def : "", int(size));
    return DWORD(strlen(out));
}

char OPT_RegOptions::GetChar(const char* name, char def, uint32_t hive) const
{
    const char defText[2] = {def, 0};
    char buffer[10];
    // One stored character gives 2 and the default gives 1, so both pass the test. A stored "AB"
    // gives 3 and falls back to def; a stored empty string gives character 0.
    return GetString(name, defText, buffer, sizeof buffer, hive) < 3 ? buffer[0] : def;
}

int OPT_RegOptions::GetInt(const char* name, int def, uint32_t hive) const
{
    return int(GetDword(name, DWORD(def), hive));
}

DWORD OPT_RegOptions::GetDword(const char* name, DWORD def, uint32_t hive) const
{
    DWORD type = 0, value = 0, size = sizeof value;
    if (QueryValue(name, &type, &value, &size, hive) == ERROR_SUCCESS && type == REG_DWORD &&
        size == sizeof value)
        return value;
    return def;
}

int OPT_RegOptions::GetBool(const char* name, int def, uint32_t hive) const
{
    const BYTE defByte = def == 1 ? 1 : 0;
    BYTE buffer[10] = {};
    // A missing value also gives 1 here, because GetBinary copies defByte; a default other than 1
    // then reads as 0. The last line is reached when the stored bytes fit the buffer but are not
    // exactly one.
    if (GetBinary(name, &defByte, 1, buffer, sizeof buffer, hive) == 1)
        return buffer[0] == 1 ? 1 : 0;
    return def;
}

double OPT_RegOptions::GetDouble(const char* name, double def, uint32_t hive) const
{
    double value = 0;
    // The default has the same 8 bytes, so this branch serves both cases; def is returned below
    // when a shorter binary value is stored.
    if (GetBinary(name, &def, sizeof def, &value, sizeof value, hive) == sizeof value)
        return value;
    return def;
}

double OPT_RegOptions::GetLongDouble(const char* name, double def, uint32_t hive) const
{
    return GetDouble(name, def, hive);
}

COLORREF OPT_RegOptions::GetColor(const char* name, COLORREF def, uint32_t hive) const
{
    char text[99];
    // The default goes through as text too, so stored and default colours pass the same parser.
    GetString(name, sv::ColorText(def).text, text, sizeof text, hive);
    return sv::ParseColorText(text);
}

// Returns the bytes placed in out, whether stored or default, so the caller cannot tell which it
// got. A stored value larger than outSize counts as absent, and the default is cut to fit: 8 bytes
// into a 4-byte buffer copies 4. With no default the result is 0, and out may already hold bytes
// of a value of another type.
DWORD OPT_RegOptions::GetBinary(const char* name, const void* def, DWORD defSize, void* out,
                                DWORD outSize, uint32_t hive) const
{
    DWORD type = 0;
    DWORD got = outSize;
    if (out && QueryValue(name, &type, out, &got, hive) == ERROR_SUCCESS && type == REG_BINARY)
        return got;
    DWORD n = defSize < outSize ? defSize : outSize;
    if (!def || !out)
        return 0;
    memcpy(out, def, n);
    return n;
}

// --- existence tests ---

namespace {

// A wanted size of DWORD(-1) accepts any length.
int HasValue(LONG rc, DWORD type, DWORD size, DWORD wantType, DWORD wantSize)
{
    return rc == ERROR_SUCCESS && type == wantType && (wantSize == DWORD(-1) || size == wantSize)
               ? 1
               : 0;
}

}  // namespace

// Passing null data fetches only type and size, so a test needs no buffer however long the value
// is.
#define SV_VALUE_TEST(member, wantType, wantSize)                                   \
    int OPT_RegOptions::member(const char* name, uint32_t hive) const               \
    {                                                                               \
        DWORD type = 0, size = 0;                                                   \
        LONG rc = QueryValue(name, &type, nullptr, &size, hive);                    \
        return HasValue(rc, type, size, wantType, wantSize);                        \
    }

// The tests overlap: a value from WriteChar also passes IsString, and one from WriteBool or
// WriteDouble also passes IsBinary.
SV_VALUE_TEST(IsDword, REG_DWORD, 4)
SV_VALUE_TEST(IsChar, REG_SZ, 2)
SV_VALUE_TEST(IsWord, REG_DWORD, 2)
SV_VALUE_TEST(IsBool, REG_BINARY, 1)
SV_VALUE_TEST(IsDouble, REG_BINARY, 8)
SV_VALUE_TEST(IsLongDouble, REG_BINARY, 8)
SV_VALUE_TEST(IsString, REG_SZ, DWORD(-1))
SV_VALUE_TEST(IsBinary, REG_BINARY, DWORD(-1))

#undef SV_VALUE_TEST

// --- copying key trees ---

namespace {

// Merges into the destination: values of the same name are overwritten and others stay. A failure
// on one value or subkey makes the result false, but the rest is still copied.
bool CopyTree(HKEY srcHive, const std::string& srcPath, HKEY dstHive, const std::string& dstPath)
{
    sv::RegKey src;
    if (src.Open(srcHive, srcPath, KEY_READ) != ERROR_SUCCESS)
        return true;  // nothing to copy
    sv::RegKey dst;
    if (dst.Create(dstHive, dstPath, KEY_SET_VALUE | KEY_CREATE_SUB_KEY) != ERROR_SUCCESS)
        return false;

    // Buffers sized from the key itself, so no value is too long to copy.
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(src.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr,
                         &values, &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    std::vector<char> name(maxName + 2);
    // The extra byte keeps the buffer from being empty when no value holds data.
    std::vector<BYTE> data(maxData + 1);
    for (DWORD i = 0; i < values; ++i) {
        DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
        LONG rc = RegEnumValueA(src.get(), i, name.data(), &nameSize, nullptr, &type,
                                data.data(), &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS ||
            RegSetValueExA(dst.get(), name.data(), 0, type, data.data(), dataSize) !=
                ERROR_SUCCESS)
            ok = false;
    }
    // Take the subkey names first: the destination may be written while we walk.
    std::vector<std::string> children;
    if (!src.SubKeyNames(subKeys, maxSubKey, children))
        ok = false;
    // Closed before descending, so open handles do not pile up with the depth of the tree.
    src.Close();
    dst.Close();
    for (const std::string& child : children)
        ok = CopyTree(srcHive, srcPath + '\\' + child, dstHive, dstPath + '\\' + child) && ok;
    return ok;
}

}  // namespace

// Needs no valid parts in this object. The test for a destination inside the source looks at the
// character after the common prefix: with source "Software\A", "Software\A\B" has a backslash
// there and is refused, while "Software\AB" is a sibling and is allowed.
int OPT_RegOptions::CopyKey(const char* dstRoot, const char* dstApplication,
                            const char* dstSection, const char* srcRoot,
                            const char* srcApplication, const char* srcSection, uint32_t dstHive,
                            uint32_t srcHive) const
{
    ForgetValues();  // the destination may be this object's own key
    std::string src = KeyPath(srcRoot, srcApplication, srcSection, srcHive);
    std::string dst = KeyPath(dstRoot, dstApplication, dstSection, srcHive);
    HKEY srcKey = HiveKey(srcHive), dstKey = HiveKey(dstHive);
    // A destination inside the source would grow with every level copied.
    if (srcKey == dstKey && dst.size() > src.size() &&
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, dst.c_str(), int(src.size()),
                       src.c_str(), int(src.size())) == CSTR_EQUAL &&
        dst[src.size()] == '\\')
        return 0;
    return CopyTree(srcKey, src, dstKey, dst) ? 1 : 0;
}

int OPT_RegOptions::CopyTo(const char* root, const char* application, const char* section,
                           uint32_t dstHive, uint32_t srcHive) const
{
    // Parts that are not set would drop out of the source path, and a larger tree would be copied.
    if (!IsValid())
        return 0;
    return CopyKey(root, application, section, root_, application_, section_, dstHive, srcHive);
}

int OPT_RegOptions::CopyToDefaultRoot(const char* application, const char* section,
                                      uint32_t dstHive, uint32_t srcHive) const
{
    return CopyTo(DefaultRoot, application, section, dstHive, srcHive);
}
