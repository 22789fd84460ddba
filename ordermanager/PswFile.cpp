/*
 * Keeps accounts in one scrambled file that several stations may hold open, and answers whether a
 * password belongs to one of them. The psw functions turn a password into a hash text, split and
 * compare such texts, and scramble bytes; the class applies them to whole records. Reads go
 * through ReadAllUnlocked, which turns the file into Record values. Changes, apart from Clear,
 * read the file again under an exclusive lock, alter the records in memory and hand them to
 * WriteWhole, which writes from the first byte. A record's raw bytes go back as they stand, so
 * code that alters a record must empty raw first.
 */
#include "ordermanager/PswFile.h"
#include "ordermanager/OM_Options.h"
#include "runtime/Log.h"
#include <bcrypt.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace psw {

// The text lies in the file from byte 1 with its NUL. kSigLength below must stay equal to its
// length, since every header offset is counted from it.
const char* const kSignature = "Velmont Security File";

namespace {

const char kPrefix[] = "$pbkdf2-sha256$";
// Leaves out the terminating NUL, so the prefix counts 15 characters.
const size_t kPrefixSize = sizeof kPrefix - 1;
const size_t kKeySize = 32;

// Standard base64 with padding (older hash records) or the adapted alphabet of the modular
// form ('.' for '+', no padding).
std::string Base64(const uint8_t* data, size_t n, bool adapted)
{
    // Takes three bytes at a time as 24 bits and writes four characters of 6 bits. A short last
    // group gives fewer characters in the adapted form: 16 salt bytes become 22 characters and 32
    // key bytes become 43.
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < n; i += 3) {
        const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < n ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < n ? uint32_t(data[i + 2]) : 0);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        // With one byte left in the group the third character holds no data: the standard form
        // writes '=' there and the adapted form nothing. The fourth character follows the same
        // rule for the third byte.
        if (i + 1 < n || !adapted)
            out += i + 1 < n ? table[(v >> 6) & 63] : '=';
        if (i + 2 < n || !adapted)
            out += i + 2 < n ? table[v & 63] : '=';
    }
    if (adapted)
        for (char& c : out)
            if (c == '+')
                c = '.';
    return out;
}

// Either alphabet, padding optional; false on any other character or a stray bit.
bool Unbase64(const std::string& text, std::string& out)
{
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    size_t end = text.size();
    // Padding is only dropped, not checked against the length; more than two '=' are refused
    // below.
    while (end > 0 && text[end - 1] == '=')
        --end;
    if (text.size() - end > 2)
        return false;
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+' || c == '.')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            return false;
        // Old bits run out at the top of acc without harm, because only the lowest bits, at most
        // 12 at this point, are read again.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    // Six bits left over mean a lone last character, which cannot hold a byte. Other leftover bits
    // must be zero, so two texts that differ only there are not both accepted: 22 characters carry
    // 132 bits, 128 for the salt and 4 that must be zero.
    return bits < 6 && (acc & ((1u << bits) - 1)) == 0;
}

// The parts of a hash text; false when it is not one of the two shapes this program reads.
// Only the iteration count this program writes is taken: a changed count would otherwise make
// one look-up run for minutes.
bool SplitHash(const std::string& field, std::string* salt, std::string* key, bool* machine)
{
    if (field.compare(0, kPrefixSize, kPrefix) != 0)
        return false;
    const std::string rest = field.substr(kPrefixSize);
    const std::string count = std::to_string(kIterations) + "$";
    // The '$' is part of the comparison, so a longer number that merely begins with the same
    // digits is refused too.
    if (rest.compare(0, count.size(), count) != 0)
        return false;
    const std::string tail = rest.substr(count.size());
    // The '$' between salt and key decides the form: without one, the whole tail must be the key.
    // A further '$' lands in the key text and is refused by Unbase64.
    const size_t dollar = tail.find('$');
    std::string k;
    if (dollar == std::string::npos) {
        *machine = true;
        // The machine form carries no salt; the caller has to fetch it with Salt before it can
        // derive anything.
        salt->clear();
        if (!Unbase64(tail, k) || k.size() != kKeySize)
            return false;
    } else {
        *machine = false;
        if (!Unbase64(tail.substr(0, dollar), *salt) || salt->size() != kSaltSize)
            return false;
        if (!Unbase64(tail.substr(dollar + 1), k) || k.size() != kKeySize)
            return false;
    }
    *key = k;
    // The key is set only on success, but salt and machine may already have been changed when
    // false is returned, so callers must not use them then.
    return true;
}

// Runs PBKDF2 with HMAC-SHA-256 over the password's bytes up to its NUL. The result is repeatable
// for the same password, salt and kIterations, which is what lets VerifyPassword compare keys.
bool Derive(const char* password, const std::string& salt, uint8_t (&key)[kKeySize])
{
    BCRYPT_ALG_HANDLE alg = nullptr;
    // The HMAC flag is required: BCryptDeriveKeyPBKDF2 takes a hash provider opened for HMAC.
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG)))
        return false;
    const NTSTATUS st = BCryptDeriveKeyPBKDF2(alg, reinterpret_cast<PUCHAR>(const_cast<char*>(password)),
                                              ULONG(strlen(password)),
                                              reinterpret_cast<PUCHAR>(const_cast<char*>(salt.data())),
                                              ULONG(salt.size()), ULONGLONG(kIterations), key, sizeof key, 0);
    BCryptCloseAlgorithmProvider(alg, 0);
    return BCRYPT_SUCCESS(st);
}

// Builds the text that SplitHash reads back as the salted form. With a 16-byte salt and a 32-byte
// key it is 15 + 7 + 22 + 1 + 43 = 88 characters long.
std::string SaltedText(const std::string& salt, const uint8_t* key, size_t keySize)
{
    return kPrefix + std::to_string(kIterations) + "$" +
           Base64(reinterpret_cast<const uint8_t*>(salt.data()), salt.size(), true) + "$" + Base64(key, keySize, true);
}

// A damaged hash record is told once per run, not at every look-up. The log names no part of
// the stored field: its start is the record's salt, the rest its hash.
void ReportDamaged(const std::string& field)
{
    // insert tells whether the field is new, which gives the one report per field. The limit of
    // 1000 keeps the set from growing without end; after that nothing more is reported.
    static std::set<std::string> told;
    if (told.size() < 1000 && told.insert(field).second)
        log_error("Sarvel->password record with a damaged hash (%u characters): it matches no password",
                  unsigned(field.size()));
}

}  // namespace

uint8_t ScrambleConstant()
{
    // Only the low byte of the setting is used, so 0x1A7 acts as 0xA7. Stations that share a file
    // must agree on it, or one reads wrong lengths and flags from the other's records.
    return uint8_t(om::SystemKey().GetInt("psw scramble", kDefaultScramble, om::kMachine));
}

// The callers here pass create as false: a new salt could not check a hash made with another one,
// so a missing salt has to show as empty.
std::string Salt(bool create)
{
    const OPT_RegOptions key = om::SystemKey();
    uint8_t salt[kSaltSize];
    uint8_t probe[kSaltSize + 1];
    DWORD got = key.GetBinary("psw salt", nullptr, 0, probe, sizeof probe, om::kMachine);
    // Only a value of exactly 16 bytes counts as the salt; any other size is treated as if there
    // were none.
    if (got == sizeof salt)
        return std::string(reinterpret_cast<char*>(probe), sizeof salt);
    if (!create)
        return std::string();
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, salt, sizeof salt, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::string();
    // The new salt is handed out only once it is stored. Otherwise a hash could be made with a
    // salt that is lost when the program ends.
    if (!key.WriteBinary("psw salt", salt, sizeof salt, om::kMachine))
        return std::string();
    return std::string(reinterpret_cast<char*>(salt), sizeof salt);
}

// Two calls with the same password give different texts because each draws its own salt. Hash
// texts can therefore be compared only as stored fields; a typed password has to go through
// VerifyPassword.
std::string HashPassword(const char* password)
{
    if (!password)
        return std::string();
    std::string salt(kSaltSize, '\0');
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&salt[0]), ULONG(kSaltSize),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return std::string();
    uint8_t key[kKeySize];
    if (!Derive(password, salt, key))
        return std::string();
    std::string out = SaltedText(salt, key, sizeof key);
    SecureZeroMemory(key, sizeof key);
    return out;
}

Form FormOf(const std::string& field)
{
    // An empty field has no prefix and so counts as Clear; callers for whom that matters test for
    // empty themselves.
    if (field.compare(0, kPrefixSize, kPrefix) != 0)
        return Form::Clear;
    std::string salt, key;
    bool machine = false;
    if (!SplitHash(field, &salt, &key, &machine))
        return Form::Damaged;
    return machine ? Form::MachineSalted : Form::Salted;
}

bool IsHashText(const char* field)
{
    return field && strncmp(field, kPrefix, kPrefixSize) == 0;
}

// The text must keep the shape SplitHash accepts as salted. LogIn repeats VerifyPassword on it
// until the derivation counter is high enough, and the counter moves only when the record gets as
// far as Derive.
const std::string& StandInRecord()
{
    // A fixed salt and a key of zeros: a derived key that is all zeros is not to be met.
    static const std::string record = [] {
        const std::string salt(kSaltSize, '\x5A');
        const uint8_t key[kKeySize] = {};
        return SaltedText(salt, key, sizeof key);
    }();
    return record;
}

bool VerifyPassword(const char* typed, const std::string& stored, int* derivations)
{
    if (!typed)
        return false;
    // A field without the hash prefix is compared directly and leaves the derivation counter
    // alone.
    if (!IsHashText(stored.c_str()))
        return SameText(stored, typed);
    std::string salt, key;
    bool machine = false;
    if (!SplitHash(stored, &salt, &key, &machine)) {
        ReportDamaged(stored);
        return false;
    }
    if (machine) {
        salt = Salt(false);
        if (salt.empty())
            return false;  // made on a machine whose salt this one does not have
    }
    uint8_t derived[kKeySize];
    // Counted before the call, so an attempt whose derivation fails counts as well.
    if (derivations)
        ++*derivations;
    if (!Derive(typed, salt, derived))
        return false;
    // Both sides are 32 raw bytes that may contain zeros, hence the string built with an explicit
    // size.
    const bool same = SameText(std::string(reinterpret_cast<char*>(derived), sizeof derived), key);
    SecureZeroMemory(derived, sizeof derived);
    return same;
}

// The key is kept and this machine's salt is put in front of it; no password is needed. Without a
// machine salt the field comes back unchanged and then matches only an identical field.
std::string StoredForm(const std::string& field)
{
    std::string salt, key;
    bool machine = false;
    if (!SplitHash(field, &salt, &key, &machine) || !machine)
        return field;
    salt = Salt(false);
    if (salt.empty())
        return field;
    return SaltedText(salt, reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

// Swaps the two halves of each byte, then XORs it with the constant plus its position, modulo 256.
// With constant 0xA7 a first byte 0x56 becomes 0x65, then 0xC2. The position starts at 0 in each
// call, so a block must be unscrambled in the same pieces in which it was scrambled.
void ScrambleSecurityFile(uint8_t* bytes, size_t count, uint8_t constant)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = uint8_t((bytes[i] << 4) | (bytes[i] >> 4));
        bytes[i] = uint8_t(b ^ uint8_t(constant + i));
    }
}

// Undoes the two steps in reverse order: the XOR first, then the swap, so 0xC2 with 0xA7 gives
// 0x65 and then 0x56.
void UnscrambleSecurityFile(uint8_t* bytes, size_t count, uint8_t constant)
{
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = uint8_t(bytes[i] ^ uint8_t(constant + i));
        bytes[i] = uint8_t((b << 4) | (b >> 4));
    }
}

// Goes through the longer text to its end and gathers the differences instead of stopping at the
// first, so the time taken does not show where the texts part.
bool SameText(const std::string& a, const std::string& b)
{
    const size_t n = a.size() > b.size() ? a.size() : b.size();
    // The sizes must count too: past its end the shorter text is read as zeros, so a text with an
    // extra NUL would otherwise equal the one without it.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (size_t i = 0; i < n; ++i)
        diff |= unsigned(uint8_t(i < a.size() ? a[i] : 0) ^ uint8_t(i < b.size() ? b[i] : 0));
    return diff == 0;
}

}  // namespace psw

using psw::Record;

namespace {

const size_t kSigLength = 21;  // strlen of the signature
// Byte 0 is not checked, bytes 1 to 22 hold the signature and its NUL, 23 to 26 the version, 27
// and 28 the record count. Records therefore start at 21 + 8 = 29.
const uint32_t kRecordsAt = kSigLength + 8;

std::string Cut(const std::string& s, size_t n)
{
    return s.size() > n ? s.substr(0, n) : s;
}

}  // namespace

// Ends either with an open file whose header has been read or with a closed one. There is no error
// result, so the other methods test IsOpen themselves.
CLS_PswFile::CLS_PswFile(const CLS_String& path) : signature_(psw::kSignature), constant_(psw::ScrambleConstant())
{
    const char* name = path.c_str() ? path.c_str() : "";
    const OPT_RegOptions install(om::kRoot, om::kProduct, "System");
    const bool created = install.GetInt("psw created", 0, om::kMachine) == 1;
    // Has to be asked before Open, because OPEN_ALWAYS makes a missing file; the answer later
    // decides whether that file is deleted again.
    const bool exists = GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
    // A file that was made once and is gone again is not made anew with a known account.
    if (!exists && created) {
        log_debug("Sarvel->password file missing after it was set up");
        return;
    }
    if (!Open(name, OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL)) {
        // Access 0 asks only whether the file can be reached. If it can, the failed open is taken
        // as missing write access and tried again for reading only.
        HANDLE probe = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return;
        CloseHandle(probe);
        readOnly_ = 1;
        if (!Open(name, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL))
            return;
    }
    if (CheckSignature()) {
        uint8_t header[6];
        Seek(int32_t(kSigLength + 2), FILE_BEGIN);
        if (Read(header, sizeof header) != int32_t(sizeof header)) {
            Close();
            return;
        }
        memcpy(&version_, header, 4);
        memcpy(&count_, header + 4, 2);
        return;
    }
    // CreateNew stands last so that it runs only for an empty, writable file on an installation
    // that has not made one before. A file with other content is closed and left as it is.
    if (GetLength() != 0 || readOnly_ || created || CreateNew() != 1) {
        // The handle was opened without delete sharing, so DeleteFileA can succeed only after
        // this.
        Close();
        if (!exists)
            DeleteFileA(name);
    }
}

// Makes the first file from the install account in the settings. Returns 0, with nothing written,
// when that account is incomplete.
int CLS_PswFile::CreateNew()
{
    const OPT_RegOptions install(om::kRoot, om::kProduct, "System");
    char initials[64] = "", hash[128] = "";
    install.GetString("install initials", "", initials, sizeof initials, om::kMachine);
    install.GetString("install password", "", hash, sizeof hash, om::kMachine);
    const psw::Form form = psw::FormOf(hash);
    // The setting must already be a hash this machine can check. A missing password reads as
    // empty, which is the Clear form, and is refused with other clear or damaged ones.
    if (!initials[0] || !(form == psw::Form::Salted || (form == psw::Form::MachineSalted && !psw::Salt(false).empty()))) {
        log_debug("Sarvel->no install account is set up: the password file is not made");
        return 0;
    }
    version_ = 1.0f;
    count_ = 0;
    Record installRecord = MakeRecord(psw::kInstall, hash, initials, "Ombrel");
    if (Rewrite(&installRecord) != 1)
        return 0;
    // Set only after the file is written, so a failed attempt can be repeated at the next start.
    install.WriteInt("psw created", 1, om::kMachine);
    return 1;
}

CLS_PswFile::~CLS_PswFile()
{
    if (IsOpen())
        Flush();
}

// Waits until the lock is granted, as no immediate-failure flag is given. When it returns false
// the readers go on without a lock, while the writers give up.
bool CLS_PswFile::LockWhole(bool exclusive)
{
    OVERLAPPED ov{};
    return LockFileEx(GetHandle(), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, MAXDWORD, MAXDWORD, &ov) != 0;
}

void CLS_PswFile::UnlockWhole()
{
    OVERLAPPED ov{};
    // Windows releases a lock only for exactly the range that was locked, so these numbers must
    // match those in LockWhole.
    UnlockFileEx(GetHandle(), 0, MAXDWORD, MAXDWORD, &ov);
}

int CLS_PswFile::CheckSignature()
{
    if (!IsOpen())
        return 0;
    const bool locked = LockWhole(false);
    int ok = 0;
    Seek(0, FILE_BEGIN);
    uint8_t head[kSigLength + 2];
    // The comparison starts at byte 1 and includes the NUL, so a longer text that merely begins
    // with the signature does not pass.
    if (GetLength() > 0 && Read(head, sizeof head) == int32_t(sizeof head))
        ok = memcmp(head + 1, signature_.c_str(), kSigLength + 1) == 0 ? 1 : 0;
    if (locked)
        UnlockWhole();
    return ok;
}

// Takes no lock itself: ReadAll calls it under a shared one, the writers under the exclusive lock
// they keep until their write is done. On false, records holds what was read before the damage.
bool CLS_PswFile::ReadAllUnlocked(std::vector<Record>* records)
{
    records->clear();
    uint8_t head[kRecordsAt];
    Seek(0, FILE_BEGIN);
    if (Read(head, sizeof head) != int32_t(sizeof head) || memcmp(head + 1, signature_.c_str(), kSigLength + 1) != 0)
        return false;
    // Refreshes the members too, so a following WriteWhole carries on the version the file has
    // now.
    memcpy(&version_, head + kSigLength + 2, 4);
    memcpy(&count_, head + kSigLength + 6, 2);
    const uint32_t length = GetLength();
    uint32_t pos = kRecordsAt;
    for (uint16_t k = 0; k < count_; ++k) {
        uint8_t rh[4];
        if (pos + 4 > length || Read(rh, 4) != 4)
            return false;
        // A copy is unscrambled because the scrambled header bytes are kept in raw for writing
        // back.
        uint8_t plain[4];
        memcpy(plain, rh, 4);
        psw::UnscrambleSecurityFile(plain, 4, constant_);
        uint16_t textLength, flags;
        memcpy(&textLength, plain, 2);
        memcpy(&flags, plain + 2, 2);
        if (uint64_t(pos) + 4 + textLength > length)
            return false;  // the length runs past the end: the file is damaged here
        Record r;
        r.flags = flags;
        r.raw.assign(rh, rh + 4);
        r.raw.resize(4 + size_t(textLength));
        if (textLength && Read(r.raw.data() + 4, textLength) != int32_t(textLength))
            return false;
        // pos follows the file pointer and must move on before a record is skipped, or the length
        // checks of the next records would be wrong.
        pos += 4 + textLength;
        if (textLength > psw::kMaxRecordText) {
            log_debug("Sarvel->password record of %u bytes skipped", unsigned(textLength));
            continue;
        }
        std::string text(r.raw.begin() + 4, r.raw.end());
        psw::UnscrambleSecurityFile(reinterpret_cast<uint8_t*>(&text[0]), text.size(), constant_);
        text = std::string(text.c_str());  // up to its NUL
        const size_t a = text.find('\x03');
        const size_t b = a == std::string::npos ? a : text.find('\x03', a + 1);
        // Two \x03 marks part the text: "abc\x03XY\x03Ann" has them at 3 and 6 and gives password
        // abc, initials XY, name Ann. With fewer marks the whole text is the password, and the
        // record cannot log in because its initials are empty.
        if (b == std::string::npos) {
            r.password = text;
        } else {
            r.password = text.substr(0, a);
            r.initials = text.substr(a + 1, b - a - 1);
            r.name = text.substr(b + 1);
        }
        records->push_back(std::move(r));
        SecureZeroMemory(&text[0], text.size());
    }
    return true;
}

bool CLS_PswFile::ReadAll(std::vector<Record>* records)
{
    if (!IsOpen())
        return false;
    const bool locked = LockWhole(false);
    const bool ok = ReadAllUnlocked(records);
    if (locked)
        UnlockWhole();
    return ok;
}

int CLS_PswFile::ReadList(CLS_ListNames& passwords, CLS_ListNames& initials, CLS_ListNames& names, uint8_t bit)
{
    std::vector<Record> records;
    const bool ok = ReadAll(&records);
    // Adds to the three lists in step, so one index names the same record in each. Records read
    // before a damaged place are still added although the result is then 0.
    for (const Record& r : records) {
        if (!(r.flags & (1u << bit)))
            continue;
        passwords.AddText(r.password.c_str());
        initials.AddText(r.initials.c_str());
        names.AddText(r.name.c_str());
    }
    return ok ? 1 : 0;
}

// bit must be 0 to 15: kSuperUsers gives flags 0x8000, kInstall gives 1. raw stays empty, which
// tells Stored to build the bytes from the fields.
Record CLS_PswFile::MakeRecord(uint8_t bit, const std::string& password, const std::string& initials,
                               const std::string& name)
{
    Record r;
    r.flags = uint16_t(1u << bit);
    r.password = Cut(password, psw::kMaxRecordText);
    r.initials = Cut(initials, psw::kMaxInitials);
    r.name = Cut(name, psw::kMaxName);
    return r;
}

namespace {

// The stored bytes of a record made here (raw is empty) or kept as it was read.
std::vector<uint8_t> Stored(const Record& r, uint8_t constant)
{
    // Returning the old bytes keeps an untouched record identical, but also hides any change to
    // its fields unless raw was cleared.
    if (!r.raw.empty())
        return r.raw;
    std::string text = r.password + '\x03' + r.initials + '\x03' + r.name;
    if (text.size() + 1 > psw::kMaxRecordText)
        text.resize(psw::kMaxRecordText - 1);
    // The length counts the NUL. A hash of 88 characters, two marks, 50 initials and a name of 50
    // make 190, so 191 is stored and the record takes 195 bytes.
    const uint16_t length = uint16_t(text.size() + 1);
    std::vector<uint8_t> out(4 + size_t(length));
    memcpy(out.data(), &length, 2);
    memcpy(out.data() + 2, &r.flags, 2);
    // Header and text are scrambled separately because the reader must know the length before it
    // can read the text.
    psw::ScrambleSecurityFile(out.data(), 4, constant);
    memcpy(out.data() + 4, text.c_str(), length);
    psw::ScrambleSecurityFile(out.data() + 4, length, constant);
    SecureZeroMemory(&text[0], text.size());
    return out;
}

}  // namespace

// The caller must hold the exclusive lock. The whole file is built in memory first, so a failed
// hash returns before anything on disk has changed.
int CLS_PswFile::WriteWhole(const std::vector<Record>& records)
{
    if (!IsOpen() || readOnly_ || records.size() > 0xFFFF)
        return 0;
    std::vector<uint8_t> file(kRecordsAt, 0);
    memcpy(file.data() + 1, signature_.c_str(), kSigLength + 1);
    const uint16_t count = uint16_t(records.size());
    memcpy(file.data() + kSigLength + 2, &version_, 4);
    memcpy(file.data() + kSigLength + 6, &count, 2);
    for (const Record& kept : records) {
        // No rewrite leaves a password readable. A hash made with a machine's salt stays as it
        // is: which station's salt made it is known only when its password checks (at its
        // log-in), and moving it with this station's salt would lock out an operator made on
        // another station that shares the file.
        Record r = kept;
        if (psw::FormOf(r.password) == psw::Form::Clear && !r.password.empty()) {
            const std::string hash = psw::HashPassword(r.password.c_str());
            if (hash.empty())
                return 0;
            SecureZeroMemory(&r.password[0], r.password.size());
            r.password = hash;
            // Without this Stored would write the old bytes, with the password still in them.
            r.raw.clear();
        }
        const std::vector<uint8_t> bytes = Stored(r, constant_);
        file.insert(file.end(), bytes.begin(), bytes.end());
    }
    Seek(0, FILE_BEGIN);
    if (Write(file.data(), uint32_t(file.size())) != int32_t(file.size()))
        return 0;
    // Cuts off what is left of a longer earlier file; it comes after the write so that the new
    // content is in place first.
    SetLength(int32_t(file.size()));
    Flush();
    count_ = count;
    return 1;
}

int CLS_PswFile::Rewrite(const Record* install, int replaceBit, const std::vector<Record>* replacement)
{
    if (!IsOpen() || readOnly_)
        return 0;
    if (!LockWhole(true))
        return 0;
    std::vector<Record> old;
    // An empty file is allowed, since CreateNew starts from one. If some records could be read
    // before the damage, the rewrite goes on with those.
    if (GetLength() != 0 && !ReadAllUnlocked(&old) && old.empty()) {
        // A damaged file is not rewritten from nothing.
        UnlockWhole();
        return 0;
    }
    static const uint8_t order[] = {psw::kSuperUsers, psw::kOperators, psw::kReserved, psw::kCosting};
    std::vector<Record> lists[4];
    const Record* oldInstall = nullptr;
    for (const Record& r : old) {
        // The install flag is tested first, so such a record joins no other list, and only the
        // first one found is remembered.
        if (r.flags & 1u) {
            if (!oldInstall)
                oldInstall = &r;
            continue;
        }
        for (int k = 0; k < 4; ++k)
            if (r.flags & (1u << order[k])) {
                // The break files a record once, under the first list in order: flags 0xC000 go to
                // the super users and not also to the operators.
                lists[k].push_back(r);
                break;
            }
    }
    if (replacement)
        for (int k = 0; k < 4; ++k)
            if (order[k] == replaceBit)
                lists[k] = *replacement;
    std::vector<Record> out;
    // Comes after the replacement, so lists[0] is already the new super user list when it decides
    // whether the old install account stays.
    if (install)
        out.push_back(*install);
    else if (oldInstall && lists[0].empty())
        out.push_back(*oldInstall);
    for (const std::vector<Record>& list : lists)
        out.insert(out.end(), list.begin(), list.end());
    const int ok = WriteWhole(out);
    UnlockWhole();
    return ok;
}

// A password already in the given list counts as success and returns 1 without touching the file.
// Otherwise the record goes to the very end, whatever its list.
int CLS_PswFile::AddRecord(CLS_ListNames& passwords, const CLS_String& password, const CLS_String& initials,
                           const CLS_String& name, uint8_t bit)
{
    const std::string pw = password.c_str() ? password.c_str() : "";
    for (uint32_t k = passwords.GetCount(); k-- > 0;)
        if (const CLS_String* s = passwords.Get(k))
            if (s->c_str() && psw::SameText(s->c_str(), pw))
                return 1;
    if (!IsOpen() || readOnly_ || !LockWhole(true))
        return 0;
    std::vector<Record> records;
    int ok = 0;
    // Read again under the lock, so records another station has added meanwhile are kept.
    if (ReadAllUnlocked(&records)) {
        records.push_back(MakeRecord(bit, pw, initials.c_str() ? initials.c_str() : "", name.c_str() ? name.c_str() : ""));
        ok = WriteWhole(records);
    }
    UnlockWhole();
    return ok;
}

int CLS_PswFile::AddToList(const CLS_String& p, const CLS_String& i, const CLS_String& n, uint8_t bit)
{
    CLS_ListNames passwords(0), initials(0), names(0);
    ReadList(passwords, initials, names, bit);
    return AddRecord(passwords, p, i, n, bit);
}

int CLS_PswFile::Clear()
{
    if (!IsOpen() || readOnly_ || !LockWhole(true))
        return 0;
    // Leaves a valid header with a count of 0, so records can still be added afterwards.
    const int ok = WriteWhole({});
    UnlockWhole();
    return ok;
}

int CLS_PswFile::SetInstallAccount(const CLS_String& password, const CLS_String& initials, const CLS_String& name)
{
    Record install = MakeRecord(psw::kInstall, password.c_str() ? password.c_str() : "",
                                initials.c_str() ? initials.c_str() : "", name.c_str() ? name.c_str() : "");
    return Rewrite(&install);
}

int CLS_PswFile::Find(uint8_t bit, const CLS_String& password, CLS_String* initials, CLS_String* name,
                      const char* only)
{
    std::vector<Record> records;
    ReadAll(&records);
    const std::string pw = password.c_str() ? password.c_str() : "";
    if (pw.empty())
        return 0;
    // From the last record to the first, so of several matches the latest wins.
    for (size_t k = records.size(); k-- > 0;) {
        const Record& r = records[k];
        if (!(r.flags & (1u << bit)) || (only && r.initials != only))
            continue;
        // The current operator is known by the stored field; a record that a rewrite moved
        // into the salted form still matches, and an older record that holds the password
        // itself matches its hash.
        bool match;
        // When the record holds a clear password and pw is a hash, the roles are swapped: the
        // record's field is checked as if typed, against pw. In the other cases both go through
        // StoredForm, so a machine-salted field equals its salted counterpart.
        const psw::Form form = psw::FormOf(r.password);
        if (form == psw::Form::Damaged)
            match = false;
        else if (form == psw::Form::Clear && psw::IsHashText(pw.c_str()))
            match = psw::VerifyPassword(r.password.c_str(), pw);
        else
            match = psw::FormOf(pw) != psw::Form::Damaged && psw::SameText(psw::StoredForm(r.password), psw::StoredForm(pw));
        if (match) {
            if (initials)
                *initials = CLS_String(r.initials.c_str());
            if (name)
                *name = CLS_String(r.name.c_str());
            return 1;
        }
    }
    return 0;
}

int CLS_PswFile::FindTyped(uint8_t bit, const char* typed, std::string* initials, std::string* name,
                           std::string* stored)
{
    std::vector<Record> records;
    ReadAll(&records);
    if (!typed || !*typed)
        return -1;
    // No initials narrow the search, so each hashed record of the list can cost a full key
    // derivation until one matches.
    for (size_t k = records.size(); k-- > 0;) {
        const Record& r = records[k];
        if (!(r.flags & (1u << bit)))
            continue;
        if (psw::VerifyPassword(typed, r.password)) {
            if (initials)
                *initials = r.initials;
            if (name)
                *name = r.name;
            if (stored)
                *stored = r.password;
            return int(k);
        }
    }
    return -1;
}

int CLS_PswFile::LogIn(const char* initials, const char* typed, std::string* name, std::string* stored)
{
    if (!initials || !*initials || !typed || !*typed)
        return -1;
    std::vector<Record> records;
    ReadAll(&records);
    const uint8_t lists[] = {psw::kSuperUsers, psw::kOperators, psw::kInstall};
    int index = -1;
    int derivations = 0;
    for (uint8_t bit : lists) {
        for (size_t k = records.size(); index < 0 && k-- > 0;) {
            const Record& r = records[k];
            // The initials are compared before the password, so only records with those initials
            // cost a derivation.
            if ((r.flags & (1u << bit)) && r.initials == initials &&
                psw::VerifyPassword(typed, r.password, &derivations))
                index = int(k);
        }
        if (index >= 0)
            break;
    }
    if (index < 0) {
        // A refusal costs the same for initials the file does not know as for an operator's
        // wrong password: as many key derivations as the initials with the most records to
        // try would cost, made up over a stand-in record, so that the time of the answer does
        // not tell which initials exist.
        std::map<std::string, int> tries;
        // Starts at 1 so that a refusal costs at least one derivation even with an empty file. If
        // XY has two records and no initials have more, unknown initials are made up from 0 to 2,
        // the same as a wrong password for XY.
        int most = 1;
        for (const Record& r : records)
            for (uint8_t bit : lists)
                if (r.flags & (1u << bit))
                    most = std::max(most, ++tries[r.initials]);
        while (derivations < most)
            psw::VerifyPassword(typed, psw::StandInRecord(), &derivations);
        return -1;
    }
    std::string field = records[size_t(index)].password;
    const psw::Form form = psw::FormOf(field);
    if (form == psw::Form::Clear || form == psw::Form::MachineSalted) {
        const std::string hash = psw::HashPassword(typed);
        if (!hash.empty()) {
            // A file that cannot take the new field keeps the old one; the operator is still
            // known by a hash rather than by the password itself.
            if ((CanWrite() && Rehash(index, field, hash) == 1) || form == psw::Form::Clear)
                field = hash;
        }
    }
    if (name)
        *name = records[size_t(index)].name;
    if (stored)
        *stored = field;
    SecureZeroMemory(&field[0], field.size());
    return index;
}

int CLS_PswFile::Rehash(int index, const std::string& was, const std::string& hash)
{
    // The lock is asked for last, so each earlier refusal returns without one to release.
    if (!IsOpen() || readOnly_ || psw::FormOf(hash) != psw::Form::Salted || !LockWhole(true))
        return 0;
    std::vector<Record> records;
    int ok = 0;
    // The index counts the records as ReadAll delivers them and may be out of date, hence the
    // range check here and the comparison with the old field below.
    if (ReadAllUnlocked(&records) && index >= 0 && size_t(index) < records.size()) {
        Record& r = records[size_t(index)];
        const psw::Form form = psw::FormOf(r.password);
        // Another station may have rewritten the file since it was read.
        if ((form == psw::Form::Clear || form == psw::Form::MachineSalted) && psw::SameText(r.password, was)) {
            r.password = hash;
            r.raw.clear();
            ok = WriteWhole(records);
        }
    }
    UnlockWhole();
    return ok;
}

int EveryoneIsSuperUser()
{
    // A start switch other than 0 settles the answer, and the second switch is then not read.
    return ReadStartSwitch() == 0 && ReadStxSwitch() != 0 ? 1 : 0;
}

// current.password must be the stored field that LogIn gives out, not the typed password. An
// operator without initials gets no rights from the file, as Holds then returns 0.
int HasSupervisorRights(CLS_PswFile* file, const OM_Operator& current)
{
    if (EveryoneIsSuperUser())
        return 1;
    if (!file)
        return 0;
    // By the operator's own record: another record with the same password grants nothing.
    return file->Holds(psw::kSuperUsers, current.password, current.initials) ||
                   file->Holds(psw::kInstall, current.password, current.initials)
               ? 1
               : 0;
}
