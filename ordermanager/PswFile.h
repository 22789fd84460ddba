// The operator password file "Sarvel.PSW": a header and scrambled records of five lists
// (super users, operators, a reserved list, costing users, the install account), shared by
// every station that has it open. Passwords this program writes are slow hashes, each with a
// random salt of its own kept in the record ("$pbkdf2-sha256$<iterations>$<salt>$<key>"), so
// that every station sharing the file can check them. Older records (the password itself, or a
// hash made with the salt of one machine) are still read; every rewrite of the file hashes the
// former, and the latter is moved into the record's own form at its own log-in.
#pragma once
#include "common/CLS_File.h"
#include "common/CLS_ListNames.h"
#include "common/CLS_String.h"
#include <cstdint>
#include <string>
#include <vector>

namespace psw {
constexpr uint8_t kSuperUsers = 15;
constexpr uint8_t kOperators = 14;
constexpr uint8_t kReserved = 13;
constexpr uint8_t kCosting = 12;
constexpr uint8_t kInstall = 0;
constexpr size_t kMaxRecordText = 512;
constexpr size_t kMaxPassword = 18;
constexpr size_t kMaxInitials = 50;
constexpr size_t kMaxName = 50;
constexpr int kIterations = 200000;
// The format's scramble constant, used unless the installation names another.
constexpr uint8_t kDefaultScramble = 0xA7;
extern const char* const kSignature;  // "Velmont Security File"

// The installation's settings of the file (HKEY_LOCAL_MACHINE\SOFTWARE\Ombrel\Sarvel\Manager\System).
uint8_t ScrambleConstant();
constexpr size_t kSaltSize = 16;
// The machine's salt of older hash records (HKLM "psw salt"); one is made (and stored) when the
// installation has none and create is set. Empty when neither.
std::string Salt(bool create);
// The stored hash text of a password with a fresh random salt:
// "$pbkdf2-sha256$200000$<salt>$<key>", salt and key in the adapted base64 of that form
// ('.' for '+', no padding). Empty when no hash could be made.
std::string HashPassword(const char* password);

// What a stored password field holds.
enum class Form {
    Clear,          // the password itself (files of older programs)
    Salted,         // "$pbkdf2-sha256$200000$<salt>$<key>"
    MachineSalted,  // "$pbkdf2-sha256$200000$<key>": salted with the machine's salt
    Damaged,        // a hash text of any other shape or iteration count: never matches
};
Form FormOf(const std::string& field);
// Any hash text, damaged ones included: none of them is a password.
bool IsHashText(const char* field);
// Whether a typed password is the one a stored field holds (any form; a damaged one never).
// `derivations`, when given, counts the keys derived for the answer (0 or 1).
bool VerifyPassword(const char* typed, const std::string& stored, int* derivations = nullptr);
// A salted hash record that no password opens: verifying against it costs what verifying
// against an operator's record costs.
const std::string& StandInRecord();
// A machine-salted hash in the salted form with this machine's salt (the same key, so the same
// password when this machine's salt made it); any other field as it is. For comparing stored
// fields only: it is never written.
std::string StoredForm(const std::string& field);

void ScrambleSecurityFile(uint8_t* bytes, size_t count, uint8_t constant);
void UnscrambleSecurityFile(uint8_t* bytes, size_t count, uint8_t constant);

// One record as it lies in the file (scrambled header and text) and as it reads.
struct Record {
    uint16_t flags = 0;
    std::vector<uint8_t> raw;  // the header and text bytes as stored
    std::string password, initials, name;
};

// Constant-time equality of two texts.
bool SameText(const std::string& a, const std::string& b);
}  // namespace psw

class CLS_PswFile : public CLS_File {
public:
    explicit CLS_PswFile(const CLS_String& path);
    ~CLS_PswFile();

    int CheckSignature();
    int CanWrite() const { return readOnly_ ? 0 : 1; }

    int ReadList(CLS_ListNames& passwords, CLS_ListNames& initials, CLS_ListNames& names, uint8_t bit);
    int ReadSuperUsers(CLS_ListNames& p, CLS_ListNames& i, CLS_ListNames& n) { return ReadList(p, i, n, psw::kSuperUsers); }
    int ReadOperators(CLS_ListNames& p, CLS_ListNames& i, CLS_ListNames& n) { return ReadList(p, i, n, psw::kOperators); }
    int ReadReservedUsers(CLS_ListNames& p, CLS_ListNames& i, CLS_ListNames& n) { return ReadList(p, i, n, psw::kReserved); }
    int ReadCostingUsers(CLS_ListNames& p, CLS_ListNames& i, CLS_ListNames& n) { return ReadList(p, i, n, psw::kCosting); }

    // Appends one record unless the list's passwords hold it. The password given is stored as
    // it is: callers pass the hash text.
    int AddRecord(CLS_ListNames& passwords, const CLS_String& password, const CLS_String& initials,
                  const CLS_String& name, uint8_t bit);
    int AddSuperUser(const CLS_String& p, const CLS_String& i, const CLS_String& n) { return AddToList(p, i, n, psw::kSuperUsers); }
    int AddOperator(const CLS_String& p, const CLS_String& i, const CLS_String& n) { return AddToList(p, i, n, psw::kOperators); }
    int AddReservedUser(const CLS_String& p, const CLS_String& i, const CLS_String& n) { return AddToList(p, i, n, psw::kReserved); }
    int AddCostingUser(const CLS_String& p, const CLS_String& i, const CLS_String& n) { return AddToList(p, i, n, psw::kCosting); }

    int Clear();
    // Rewrites the file: the install account, then the four lists as they are now.
    int SetInstallAccount(const CLS_String& password, const CLS_String& initials, const CLS_String& name);

    // Look-ups by the stored password field (the hash text of the current operator).
    int IsSuperUser(const CLS_String& password, CLS_String* initials, CLS_String* name) { return Find(psw::kSuperUsers, password, initials, name); }
    int IsOperator(const CLS_String& password, CLS_String* initials, CLS_String* name) { return Find(psw::kOperators, password, initials, name); }
    int IsReservedUser(const CLS_String& password, CLS_String* initials, CLS_String* name) { return Find(psw::kReserved, password, initials, name); }
    int IsCostingUser(const CLS_String& password, CLS_String* initials, CLS_String* name) { return Find(psw::kCosting, password, initials, name); }
    int IsInstallAccount(const CLS_String& password, CLS_String* initials, CLS_String* name) { return Find(psw::kInstall, password, initials, name); }

    // The look-up of a typed password in one list, checked against each record's own form.
    // Index of the record in the file (the later of equal ones), or -1; the stored field comes
    // out in *stored.
    int FindTyped(uint8_t bit, const char* typed, std::string* initials, std::string* name, std::string* stored);
    // The log-in. The typed initials (case-sensitive) choose the records: super users, then
    // operators, then the install account, each list from its last record to its first, since
    // initials need not be unique. The typed password is checked against those records alone,
    // and the first it opens is the operator: its name and stored field come out. An older
    // record (the password itself, or a hash made with this machine's salt) is then stored
    // anew with a salt of its own, now that its password is known to be right; *stored is
    // then the new field. Index of the record in the file, or -1.
    int LogIn(const char* initials, const char* typed, std::string* name, std::string* stored);
    // Writes record `index` again with the hash in place of an older password field (the
    // password itself or a machine-salted hash), when it still holds `was`.
    int Rehash(int index, const std::string& was, const std::string& hash);

    // All records in file order; false on a damaged file (the records before the damage stay).
    bool ReadAll(std::vector<psw::Record>* records);
    // The whole file anew in one locked write, from the lists as they are in the file at that
    // moment: the install account, super users, operators, reserved and costing users, each
    // list in file order and its records byte for byte, except that the list of bit
    // `replaceBit` (when replacement is given) becomes replacement. The install account is the
    // one given, or else the file's own, which stays only while there is no super user: no
    // rewrite leaves the file without a way in.
    int Rewrite(const psw::Record* install, int replaceBit = -1, const std::vector<psw::Record>* replacement = nullptr);
    static psw::Record MakeRecord(uint8_t bit, const std::string& password, const std::string& initials,
                                  const std::string& name);

    uint16_t GetCount() const { return count_; }
    // Whether the list holds this operator: the stored field and the initials of one record.
    int Holds(uint8_t bit, const CLS_String& password, const CLS_String& initials)
    {
        return initials.c_str() && *initials.c_str() ? Find(bit, password, nullptr, nullptr, initials.c_str()) : 0;
    }

private:
    int AddToList(const CLS_String& p, const CLS_String& i, const CLS_String& n, uint8_t bit);
    // `only`, when given, takes only the records of those initials.
    int Find(uint8_t bit, const CLS_String& password, CLS_String* initials, CLS_String* name,
             const char* only = nullptr);
    bool ReadAllUnlocked(std::vector<psw::Record>* records);
    int WriteWhole(const std::vector<psw::Record>& records);
    bool LockWhole(bool exclusive);
    void UnlockWhole();
    int CreateNew();

    uint8_t scratch_ = 0;
    std::string signature_;
    float version_ = 1.0f;
    uint16_t count_ = 0;
    uint8_t readOnly_ = 0;
    uint8_t constant_ = psw::kDefaultScramble;
};

// The operator of this run. The password is kept only as its stored form (hash text).
struct OM_Operator {
    CLS_String password;
    CLS_String initials;
    CLS_String name;
};

// 1 when "start" is 0 and "stx" is not, both as the installation set them.
int EveryoneIsSuperUser();
int HasSupervisorRights(CLS_PswFile* file, const OM_Operator& current);
