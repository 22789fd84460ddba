// The password file against legacy fixtures made by an independent scrambler (psw_tool.py),
// and what this program writes, which psw_tool.py checks afterwards.
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "runtime/Log.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Fixtures()
{
    return std::string(SV_TEST_BINARY_DIR) + "\\psw";
}

class PswFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        omtest::SetInstallation("IN", "inst-pw", 1, 0);
        dir = svtest::TempDir();
    }
    // A copy of a fixture in the scratch folder.
    // A copy of a fixture in the test's folder, under its own name or `as`.
    std::string Copy(const char* fixture, const char* as = nullptr)
    {
        const std::string to = dir + "\\" + (as ? as : fixture);
        EXPECT_TRUE(CopyFileA((Fixtures() + "\\" + fixture).c_str(), to.c_str(), FALSE)) << fixture;
        return to;
    }
    static std::vector<psw::Record> Records(CLS_PswFile& f)
    {
        std::vector<psw::Record> r;
        f.ReadAll(&r);
        return r;
    }
    omtest::RegistrySandbox sandbox;
    std::string dir;
};

std::string Names(CLS_ListNames& names)
{
    std::string s;
    for (uint32_t i = 0; i < names.GetCount(); ++i)
        s += std::string(names.Get(i)->c_str()) + ";";
    return s;
}

TEST_F(PswFile, NewFileGetsHeaderAndInstallAccountOnlyWhenSetUp)
{
    const std::string path = dir + "\\Sarvel.PSW";
    {
        CLS_PswFile f(CLS_String(path.c_str()));
        ASSERT_EQ(1, f.CheckSignature());
        EXPECT_EQ(1, f.GetCount());
    }
    std::string bytes = omtest::ReadFile(path);
    ASSERT_GT(bytes.size(), 29u);
    EXPECT_EQ(1, uint8_t(bytes[27]));
    uint8_t header[4];
    memcpy(header, bytes.data() + 29, 4);
    psw::UnscrambleSecurityFile(header, 4, psw::kDefaultScramble);
    EXPECT_EQ(1, header[2] | header[3] << 8) << "the first record, at 29, is the install account";
    EXPECT_EQ(size_t(29 + 4 + (header[0] | header[1] << 8)), bytes.size());

    // A file of length 0 is new too, but only the first time: afterwards it is refused.
    OPT_RegOptions(om::kRoot, om::kProduct, "System").DeleteValue("psw created", om::kMachine);
    const std::string empty = dir + "\\empty.PSW";
    omtest::WriteFile(empty, "");
    EXPECT_EQ(1, CLS_PswFile(CLS_String(empty.c_str())).CheckSignature());
    omtest::WriteFile(empty, "");
    EXPECT_EQ(0, CLS_PswFile(CLS_String(empty.c_str())).CheckSignature());
    EXPECT_EQ("", omtest::ReadFile(empty));

    // Without an install account in the installation's key nothing is made.
    sandbox.Clear();
    const std::string none = dir + "\\none.PSW";
    EXPECT_EQ(0, CLS_PswFile(CLS_String(none.c_str())).CheckSignature());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(none.c_str()));
}

TEST_F(PswFile, ForeignSignatureIsNeverWrittenAndByteZeroIsNotExamined)
{
    std::string legacy = omtest::ReadFile(Copy("legacy.psw"));
    const std::string foreign = dir + "\\foreign.PSW";
    std::string other = legacy;
    other[5] = 'X';
    omtest::WriteFile(foreign, other);
    {
        CLS_PswFile f(CLS_String(foreign.c_str()));
        EXPECT_EQ(0, f.CheckSignature());
        EXPECT_EQ(0, f.SetInstallAccount(CLS_String("x"), CLS_String("y"), CLS_String("z")));
    }
    EXPECT_EQ(other, omtest::ReadFile(foreign));
    std::string first = legacy;
    first[0] = '\x7f';
    omtest::WriteFile(foreign, first);
    EXPECT_EQ(1, CLS_PswFile(CLS_String(foreign.c_str())).CheckSignature());
}

TEST_F(PswFile, ReadsLegacyListsAndLooksUpTheLaterRecord)
{
    const std::string path = Copy("legacy.psw");
    CLS_PswFile f(CLS_String(path.c_str()));
    ASSERT_EQ(1, f.CheckSignature());
    CLS_ListNames p(0), i(0), n(0);
    EXPECT_EQ(1, f.ReadSuperUsers(p, i, n));
    EXPECT_EQ("Boss One;Chef Two;Third;", Names(n));
    EXPECT_STREQ("boss-pw", p.Get(0)->c_str());
    CLS_ListNames p2(0), i2(0), n2(0);
    EXPECT_EQ(1, f.ReadOperators(p2, i2, n2));
    EXPECT_EQ("Operator;Dup First;Dup Second;", Names(n2));
    CLS_String initials, name;
    EXPECT_EQ(1, f.IsOperator(CLS_String("dup-pw"), &initials, &name)) << "a legacy record holds the text";
    EXPECT_STREQ("D2", initials.c_str()) << "the later of two equal passwords";
    std::string typedInitials, typedName, stored;
    const std::string hash = psw::HashPassword("dup-pw");
    EXPECT_EQ(9, f.FindTyped(psw::kOperators, "dup-pw", &typedInitials, &typedName, &stored));
    EXPECT_EQ(-1, f.FindTyped(psw::kSuperUsers, "dup-pw", nullptr, nullptr, nullptr));
    EXPECT_EQ(1, f.IsInstallAccount(CLS_String("inst-pw"), &initials, nullptr));
    EXPECT_STREQ("IN", initials.c_str());
    EXPECT_EQ(0, f.IsSuperUser(CLS_String(hash.c_str()), nullptr, nullptr)) << "the hash of another password";

    // Appending: a password the list holds changes nothing; another list takes it.
    const std::string before = omtest::ReadFile(path);
    EXPECT_EQ(1, f.AddSuperUser(CLS_String("boss-pw"), CLS_String("BO"), CLS_String("Boss")));
    EXPECT_EQ(before, omtest::ReadFile(path));
    EXPECT_EQ(1, f.AddOperator(CLS_String("boss-pw"), CLS_String("BO"), CLS_String("Boss")));
    EXPECT_EQ(11, f.GetCount());

    EXPECT_EQ(1, f.Clear());
    EXPECT_EQ(29u, omtest::ReadFile(path).size());
    CLS_ListNames e1(0), e2(0), e3(0);
    EXPECT_EQ(1, f.ReadCostingUsers(e1, e2, e3));
    EXPECT_EQ(0u, e1.GetCount());
    EXPECT_EQ(0, f.IsSuperUser(CLS_String("boss-pw"), nullptr, nullptr));
}

TEST_F(PswFile, SetInstallAccountPutsItFirstAndKeepsTheLists)
{
    const std::string path = Copy("three_two.psw");
    CLS_PswFile f(CLS_String(path.c_str()));
    const std::vector<psw::Record> before = Records(f);
    ASSERT_EQ(1, f.SetInstallAccount(CLS_String(psw::HashPassword("new-install").c_str()), CLS_String("NI"),
                                     CLS_String("Ombrel")));
    const std::vector<psw::Record> after = Records(f);
    ASSERT_EQ(6u, after.size());
    const char* order[] = {"NI", "S1", "S2", "S3", "K1", "K2"};
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ(order[k], after[k].initials) << k;
    // The costing records stay, their readable passwords hashed.
    for (size_t k : {1u, 3u}) {
        const psw::Record& kept = after[k == 1 ? 4 : 5];
        EXPECT_EQ(before[k].flags, kept.flags);
        EXPECT_EQ(before[k].name, kept.name);
        EXPECT_EQ(psw::Form::Salted, psw::FormOf(kept.password));
        EXPECT_TRUE(psw::VerifyPassword(before[k].password.c_str(), kept.password));
    }
    const std::string out = Fixtures() + "\\out_install.psw";
    ASSERT_TRUE(CopyFileA(path.c_str(), out.c_str(), FALSE));
    omtest::WriteFile(Fixtures() + "\\out_install.json",
                      R"({"file": "out_install.psw", "passwords": ["new-install"],
                          "hashed": [{"bit": 0, "initials": "NI", "password": "new-install"}],
                          "all_hashed": true, "kept_from": [{"file": "three_two.psw"}]})");
}

// One file, two stations with salts of their own in their installations: every record carries
// its salt, so a password set on one logs in on the other.
TEST_F(PswFile, TwoStationsShareOneFile)
{
    const std::string path = Copy("machine.psw");
    OPT_RegOptions install(om::kRoot, om::kProduct, "System");
    std::vector<psw::Record> set;
    {
        // Station A: its machine salt made the older hashes of the file.
        CLS_PswFile a(CLS_String(path.c_str()));
        ASSERT_EQ(1, a.CheckSignature());
        EXPECT_EQ(0, a.FindTyped(psw::kSuperUsers, "ms-pw", nullptr, nullptr, nullptr));
        EXPECT_EQ(2, a.FindTyped(psw::kOperators, "mo-pw", nullptr, nullptr, nullptr));
        // Two operators with one password, set on A.
        set = {CLS_PswFile::MakeRecord(psw::kSuperUsers, psw::HashPassword("same-pw"), "A1", "Alpha"),
               CLS_PswFile::MakeRecord(psw::kSuperUsers, psw::HashPassword("same-pw"), "A2", "Beta")};
        EXPECT_NE(set[0].password, set[1].password) << "equal passwords, equal hashes";
        std::vector<psw::Record> supers = Records(a);
        supers.erase(std::remove_if(supers.begin(), supers.end(),
                                    [](const psw::Record& r) { return !(r.flags & (1u << psw::kSuperUsers)); }),
                     supers.end());
        supers.insert(supers.end(), set.begin(), set.end());
        ASSERT_EQ(1, a.Rewrite(nullptr, psw::kSuperUsers, &supers));
    }
    // Nothing readable is left; the hashes of A's salt stay until their operators log in.
    const std::string bytes = omtest::ReadFile(path);
    for (const psw::Record& r : [&] {
             CLS_PswFile f(CLS_String(path.c_str()));
             return Records(f);
         }())
        EXPECT_EQ(r.initials == "MS" || r.initials == "MO" ? psw::Form::MachineSalted : psw::Form::Salted,
                  psw::FormOf(r.password))
            << r.initials << " " << r.password;
    for (const char* pw : {"clear-pw", "k1", "ms-pw", "mo-pw", "same-pw"}) {
        EXPECT_EQ(std::string::npos, bytes.find(pw)) << pw;
        std::string scrambled(pw);
        psw::ScrambleSecurityFile(reinterpret_cast<uint8_t*>(&scrambled[0]), scrambled.size(), psw::kDefaultScramble);
        EXPECT_EQ(std::string::npos, bytes.find(scrambled)) << pw;
    }

    // Station B: another machine salt.
    const uint8_t station[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // A's
    const uint8_t other[16] = {9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6};
    ASSERT_TRUE(install.WriteBinary("psw salt", other, sizeof other, om::kMachine));
    CLS_PswFile b(CLS_String(path.c_str()));
    ASSERT_EQ(1, b.CheckSignature());
    // Made on A and not logged in there yet: B cannot check them.
    EXPECT_EQ(-1, b.FindTyped(psw::kSuperUsers, "ms-pw", nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, b.LogIn("MO", "mo-pw", nullptr, nullptr));
    ASSERT_TRUE(install.WriteBinary("psw salt", station, sizeof station, om::kMachine));
    {
        CLS_PswFile a(CLS_String(path.c_str()));
        EXPECT_GE(a.LogIn("MS", "ms-pw", nullptr, nullptr), 0);
        EXPECT_GE(a.LogIn("MO", "mo-pw", nullptr, nullptr), 0);
    }
    ASSERT_TRUE(install.WriteBinary("psw salt", other, sizeof other, om::kMachine));
    const struct {
        uint8_t bit;
        const char* typed;
        const char* initials;
    } logins[] = {
        {psw::kSuperUsers, "same-pw", "A2"},  // the later of the two
        {psw::kSuperUsers, "ms-pw", "MS"},    // moved at its log-in on A
        {psw::kSuperUsers, "clear-pw", "CL"},
        {psw::kOperators, "mo-pw", "MO"},
        {psw::kCosting, "k1", "K1"},
    };
    for (const auto& l : logins) {
        std::string initials, stored;
        EXPECT_GE(b.FindTyped(l.bit, l.typed, &initials, nullptr, &stored), 0) << l.typed;
        EXPECT_EQ(l.initials, initials) << l.typed;
        // The stored field is how the current operator is known afterwards.
        CLS_String found;
        EXPECT_EQ(1, l.bit == psw::kSuperUsers ? b.IsSuperUser(CLS_String(stored.c_str()), &found, nullptr) : 1);
    }
    EXPECT_EQ(-1, b.FindTyped(psw::kSuperUsers, "wrong", nullptr, nullptr, nullptr));
    const std::string out = Fixtures() + "\\out_stations.psw";
    ASSERT_TRUE(CopyFileA(path.c_str(), out.c_str(), FALSE));
    omtest::WriteFile(Fixtures() + "\\out_stations.json",
                      R"({"file": "out_stations.psw", "passwords": ["clear-pw", "k1", "same-pw"],
                          "hashed": [{"bit": 15, "initials": "A1", "password": "same-pw"},
                                     {"bit": 15, "initials": "A2", "password": "same-pw"},
                                     {"bit": 15, "initials": "CL", "password": "clear-pw"},
                                     {"bit": 15, "initials": "MS", "password": "ms-pw"},
                                     {"bit": 14, "initials": "MO", "password": "mo-pw"}],
                          "all_hashed": true, "kept_from": [{"file": "machine.psw"}]})");
}

// Files that stations with machine salts of their own shared under older programs: an
// operator whose record holds a hash of one station's salt logs in as themself on that
// station, and from then on on every station; no rewrite moves a record it cannot check.
TEST_F(PswFile, OlderSharedFilesKeepEveryStationsOperators)
{
    uint8_t saltA[16], saltB[16];
    for (uint8_t k = 0; k < 16; ++k) {
        saltA[k] = uint8_t(1 + k);  // the fixtures' station A, as SetUp installed it
        saltB[k] = uint8_t(101 + k);
    }
    OPT_RegOptions install(om::kRoot, om::kProduct, "System");
    auto station = [&](const uint8_t* salt) { return install.WriteBinary("psw salt", salt, 16, om::kMachine) != 0; };
    struct Who {
        std::string initials, password, name;
        char made;  // the station whose salt made the record, 0 when any station checks it
    };
    for (int n : {1, 10, 40, 100}) {
        SCOPED_TRACE("operators: " + std::to_string(n));
        ASSERT_TRUE(station(saltA));
        const std::string path = Copy(("stations" + std::to_string(n) + ".psw").c_str());
        // The super users made on A and on B, and operators of every form at both ends of the
        // file (each operator's record form goes round: own salt, A, B, the password itself).
        std::vector<Who> sample = {{"SA", "pw-0", "Super A", 'A'}, {"SB", "pw-0", "Super B", 'B'}};
        for (int k : {0, 1, 2, 3, n - 4, n - 3, n - 2, n - 1}) {
            if (k < 0 || k >= n)
                continue;
            char initials[8];
            snprintf(initials, sizeof initials, "O%03d", k);
            if (std::any_of(sample.begin(), sample.end(), [&](const Who& w) { return w.initials == initials; }))
                continue;
            sample.push_back({initials, "pw-" + std::to_string(k % 3), "Operator " + std::to_string(k),
                              k % 4 == 1 ? 'A' : k % 4 == 2 ? 'B' : char(0)});
        }
        // An operator made on A who first tries on B.
        const bool late = n >= 10;
        const Who lateA{"O005", "pw-2", "Operator 5", 'A'};
        auto logIn = [&](const Who& w) {
            CLS_PswFile f(CLS_String(path.c_str()));
            std::string name, stored;
            const int index = f.LogIn(w.initials.c_str(), w.password.c_str(), &name, &stored);
            if (index >= 0) {
                EXPECT_EQ(w.name, name) << w.initials;
                EXPECT_EQ(psw::Form::Salted, psw::FormOf(stored)) << w.initials;
            }
            return index >= 0;
        };
        auto recordsNow = [&] {
            CLS_PswFile f(CLS_String(path.c_str()));
            return Records(f);
        };
        // What B made, as the file first had it: its super user, a costing user, and every
        // fourth operator.
        std::vector<std::vector<uint8_t>> madeOnB;
        for (const psw::Record& r : recordsNow())
            if (r.initials == "SB" || r.initials == "KB" ||
                (r.initials.size() == 4 && r.initials[0] == 'O' && atoi(r.initials.c_str() + 1) % 4 == 2))
                madeOnB.push_back(r.raw);
        auto bKept = [&] {
            size_t kept = 0;
            for (const psw::Record& r : recordsNow())
                kept += std::count(madeOnB.begin(), madeOnB.end(), r.raw) > 0;
            return kept;
        };
        const size_t allOfB = bKept();

        // Station A, before any rewrite: its own records and the salted ones open; B's do not,
        // and stay as they are.
        for (const Who& w : sample)
            EXPECT_EQ(w.made != 'B', logIn(w)) << "A: " << w.initials;
        EXPECT_FALSE(logIn({"O000", "pw-1", "", 0})) << "another's password";
        EXPECT_EQ(allOfB, bKept());
        // A rewrite on A (the security dialog's OK, and a new operator).
        {
            CLS_PswFile f(CLS_String(path.c_str()));
            std::vector<psw::Record> operators;
            for (const psw::Record& r : Records(f))
                if (r.flags & (1u << psw::kOperators))
                    operators.push_back(r);
            ASSERT_EQ(1, f.Rewrite(nullptr, psw::kOperators, &operators));
            ASSERT_EQ(1, f.AddOperator(CLS_String(psw::HashPassword("new-pw").c_str()), CLS_String("NW"), CLS_String("New")));
        }
        EXPECT_EQ(allOfB, bKept()) << "a rewrite on A moved what B made";
        for (const psw::Record& r : recordsNow())
            EXPECT_NE(psw::Form::Clear, psw::FormOf(r.password)) << r.initials;

        // Station B, after A's rewrite: its own records open, and those of A that logged in
        // there; an A record that never did is refused until it does.
        ASSERT_TRUE(station(saltB));
        for (const Who& w : sample)
            EXPECT_TRUE(logIn(w)) << "B: " << w.initials;
        EXPECT_TRUE(logIn({"NW", "new-pw", "New", 0}));
        if (late) {
            EXPECT_FALSE(logIn(lateA)) << "B: an A record that never logged in on A";
            ASSERT_TRUE(station(saltA));
            EXPECT_TRUE(logIn(lateA)) << "A: " << lateA.initials;
            ASSERT_TRUE(station(saltB));
            EXPECT_TRUE(logIn(lateA)) << "B, after A: " << lateA.initials;
        }
        // Back on A: what logged in on B opens on A too; the rest of B's records still wait.
        ASSERT_TRUE(station(saltA));
        for (const Who& w : sample)
            EXPECT_TRUE(logIn(w)) << "A again: " << w.initials;
        const size_t movedOnB = size_t(std::count_if(sample.begin(), sample.end(), [](const Who& w) { return w.made == 'B'; }));
        EXPECT_EQ(allOfB - movedOnB, bKept());
    }
}

// Only the iteration count this program writes is taken: a changed count would make one try at
// the log-in run for seconds or hours. Such a record matches nothing, also its own text.
TEST_F(PswFile, AChangedIterationCountMatchesNothingAndCostsNothing)
{
    const std::string path = Copy("legacy.psw");
    CLS_PswFile f(CLS_String(path.c_str()));
    const std::string good = psw::HashPassword("count-pw");
    ASSERT_EQ(0u, good.find("$pbkdf2-sha256$200000$"));
    const std::string rest = good.substr(std::string("$pbkdf2-sha256$200000").size());  // "$salt$key"
    const char* const counts[] = {"0", "-1", "1", "200001", "20000040abc", "2147483647", "99999999999", "", "0200000"};
    std::vector<psw::Record> supers;
    for (const char* count : counts)
        supers.push_back(CLS_PswFile::MakeRecord(psw::kSuperUsers, std::string("$pbkdf2-sha256$") + count + rest,
                                                 std::string("X") + count, "Damaged"));
    // A key that is not 32 bytes, a salt that is not 16, a stray character: damaged as well.
    supers.push_back(CLS_PswFile::MakeRecord(psw::kSuperUsers, good.substr(0, good.size() - 4), "XK", "Short key"));
    supers.push_back(CLS_PswFile::MakeRecord(psw::kSuperUsers, "$pbkdf2-sha256$200000$AAAA" + rest.substr(rest.find('$', 1)),
                                             "XS", "Short salt"));
    supers.push_back(CLS_PswFile::MakeRecord(psw::kSuperUsers, good + "!", "XC", "Stray"));
    ASSERT_EQ(1, f.Rewrite(nullptr, psw::kSuperUsers, &supers));
    // Only the damaged records are left to look through (a sound one costs its derivation).
    const std::vector<psw::Record> none;
    ASSERT_EQ(1, f.Rewrite(nullptr, psw::kOperators, &none));
    for (const psw::Record& r : supers) {
        SCOPED_TRACE(r.password);
        EXPECT_EQ(psw::Form::Damaged, psw::FormOf(r.password));
        const DWORD start = GetTickCount();
        EXPECT_FALSE(psw::VerifyPassword("count-pw", r.password));
        EXPECT_EQ(0, f.IsSuperUser(CLS_String(r.password.c_str()), nullptr, nullptr));
        EXPECT_LT(GetTickCount() - start, 1000u);
    }
    // The look-up of the whole file, as the log-in makes it, answers at once and finds no one.
    const DWORD start = GetTickCount();
    for (uint8_t bit : {psw::kSuperUsers, psw::kOperators, psw::kInstall})
        EXPECT_EQ(-1, f.FindTyped(bit, "count-pw", nullptr, nullptr, nullptr));
    EXPECT_LT(GetTickCount() - start, 1000u);
    // The damaged records are kept as they are for whoever can mend them.
    const std::vector<psw::Record> after = Records(f);
    size_t damaged = 0;
    for (const psw::Record& r : after)
        damaged += psw::FormOf(r.password) == psw::Form::Damaged;
    EXPECT_EQ(supers.size(), damaged);
}

// The log of a damaged record says so once, and holds nothing of its stored field: neither the
// salt at its start nor the hash after it.
TEST_F(PswFile, TheLogOfADamagedRecordHoldsNoSaltOrHash)
{
    const std::string good = psw::HashPassword("secret-pw");
    const size_t saltAt = good.find('$', 1 + good.find('$', 1));  // after "$pbkdf2-sha256$200000"
    const std::string salt = good.substr(saltAt + 1, good.find('$', saltAt + 1) - saltAt - 1);
    const std::string key = good.substr(good.rfind('$') + 1);
    ASSERT_GE(salt.size(), 16u);
    const std::string damaged[] = {good + "!", good.substr(0, good.size() - 4), "$pbkdf2-sha256$1" + good.substr(saltAt)};
    const std::string log = dir + "\\psw.log";
    DeleteFileA(log.c_str());
    log_init(nullptr, log.c_str(), 0, 1, 0, 4);
    for (const std::string& d : damaged) {
        EXPECT_FALSE(psw::VerifyPassword("secret-pw", d));
        EXPECT_FALSE(psw::VerifyPassword("secret-pw", d));
    }
    log_close();
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t told = 0;
    for (size_t at = text.find("damaged hash"); at != std::string::npos; at = text.find("damaged hash", at + 1))
        ++told;
    EXPECT_EQ(3u, told) << text;
    for (size_t i = 0; i + 8 <= salt.size(); i += 4)
        EXPECT_EQ(std::string::npos, text.find(salt.substr(i, 8))) << text;
    for (size_t i = 0; i + 8 <= key.size(); i += 4)
        EXPECT_EQ(std::string::npos, text.find(key.substr(i, 8))) << text;
}

TEST_F(PswFile, DamagedLengthsNeitherOverrunNorShiftTheRecords)
{
    CLS_PswFile f(CLS_String(Copy("long600.psw").c_str()));
    CLS_ListNames p(0), i(0), n(0);
    EXPECT_EQ(1, f.ReadOperators(p, i, n));
    EXPECT_EQ("B;", Names(n)) << "the 600-byte record is skipped, the next one read";
    CLS_PswFile g(CLS_String(Copy("pastend.psw").c_str()));
    CLS_ListNames p2(0), i2(0), n2(0), p3(0), i3(0), n3(0);
    EXPECT_EQ(0, g.ReadOperators(p2, i2, n2));
    EXPECT_EQ(0, g.ReadSuperUsers(p3, i3, n3));
    EXPECT_EQ("A;", Names(n3)) << "records before the damage stay";
    EXPECT_EQ(0, g.Rehash(0, "a-pw", psw::HashPassword("a-pw")));
}

TEST_F(PswFile, ReadOnlyFileReadsButNeverWrites)
{
    const std::string path = Copy("legacy.psw");
    const std::string before = omtest::ReadFile(path);
    {
        // Another program has the file open for reading and lets nobody write to it.
        sv::ScopedHandle reader(omtest::HoldForReading(path));
        CLS_PswFile f(CLS_String(path.c_str()));
        EXPECT_EQ(1, f.CheckSignature());
        EXPECT_EQ(0, f.CanWrite());
        EXPECT_EQ(1, f.IsSuperUser(CLS_String("chef-pw"), nullptr, nullptr));
        EXPECT_EQ(0, f.AddOperator(CLS_String("zz"), CLS_String("Z"), CLS_String("Z")));
        EXPECT_EQ(0, f.Clear());
    }
    EXPECT_EQ(before, omtest::ReadFile(path));
}

// Run by the test below as a second process: reads the file in a loop and reports any list
// that is not one of the two the writer alternates between.
TEST(PswReaderChild, ReadsInALoop)
{
    const char* path = getenv("SV_PSW_READER");
    if (!path)
        GTEST_SKIP() << "runs only as the child of PswFile.ReaderNeverSeesAPartialList";
    CLS_PswFile f{CLS_String(path)};
    int bad = 0, reads = 0;
    const std::string stop = std::string(path) + ".stop";
    do {
        std::vector<psw::Record> r;
        const bool ok = f.ReadAll(&r);
        ++reads;
        if (!ok || (r.size() != 3 && r.size() != 5))
            ++bad;
        // The writer starts once the first list has been read.
        if (reads == 1)
            omtest::WriteFile(std::string(path) + ".ready", "1");
    } while (GetFileAttributesA(stop.c_str()) == INVALID_FILE_ATTRIBUTES && reads < 100000);
    omtest::WriteFile(std::string(path) + ".result", std::to_string(bad) + " " + std::to_string(reads));
}

TEST_F(PswFile, ReaderNeverSeesAPartialList)
{
    const std::string path = Copy("legacy.psw");
    CLS_PswFile f(CLS_String(path.c_str()));
    std::vector<psw::Record> two, four;
    for (int k = 0; k < 4; ++k)
        (k < 2 ? two : four).push_back(CLS_PswFile::MakeRecord(psw::kSuperUsers, "$pbkdf2-sha256$200000$x" + std::to_string(k),
                                                                "S" + std::to_string(k), "Super " + std::to_string(k)));
    four.insert(four.begin(), two.begin(), two.end());
    // Only super users stay: the writer then alternates between three and five records.
    std::vector<psw::Record> none;
    f.Rewrite(nullptr, psw::kOperators, &none);
    f.Rewrite(nullptr, psw::kReserved, &none);
    f.Rewrite(nullptr, psw::kCosting, &none);
    std::vector<psw::Record> three(two.begin(), two.end());
    three.push_back(two[0]);
    three.back().initials = "S9";
    three.back().raw.clear();
    std::vector<psw::Record> five = four;
    five.push_back(three.back());
    ASSERT_EQ(1, f.Rewrite(nullptr, psw::kSuperUsers, &three));
    ASSERT_EQ(3u, Records(f).size());

    sv::ScopedHandle child(omtest::StartChildTest("PswReaderChild.ReadsInALoop", "SV_PSW_READER", path));
    ASSERT_TRUE(child);
    const std::string ready = path + ".ready";
    for (int i = 0; i < 400 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(child.Get(), 50)) << "the reader ended before its first read";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ready.c_str())) << "the reader did not start reading in 20 s";
    for (int k = 0; k < 100; ++k)
        ASSERT_EQ(1, f.Rewrite(nullptr, psw::kSuperUsers, k % 2 ? &three : &five)) << k;
    omtest::WriteFile(path + ".stop", "1");
    WaitForSingleObject(child.Get(), 30000);
    const std::string result = omtest::ReadFile(path + ".result");
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(0, atoi(result.c_str())) << result;
    EXPECT_GT(atoi(result.c_str() + result.find(' ')), 0) << result;
}

}  // namespace

// A refused log-in takes as long for initials the file does not know as for a known operator's
// wrong password, whatever form the operator's record holds: the time does not tell which
// initials exist. (The look-up the log-in dialog makes, timed alone.)
TEST_F(PswFile, ARefusedLogInTakesAsLongWhetherTheInitialsExistOrNot)
{
    // The file as a rewrite leaves it (hashes of their own salt, one of them damaged), and the
    // file as older programs left it, every record holding its password itself.
    const std::string path = Copy("legacy.psw");
    CLS_PswFile f(CLS_String(path.c_str()));
    const std::vector<psw::Record> supers = {
        CLS_PswFile::MakeRecord(psw::kSuperUsers, psw::HashPassword("boss-pw"), "BO", "Boss"),
        CLS_PswFile::MakeRecord(psw::kSuperUsers, "$pbkdf2-sha256$7$AAAA$BBBB", "DA", "Damaged"),
    };
    const std::vector<psw::Record> operators = {
        CLS_PswFile::MakeRecord(psw::kOperators, psw::HashPassword("op-pw"), "OP", "Operator"),
    };
    ASSERT_EQ(1, f.Rewrite(nullptr, psw::kSuperUsers, &supers));
    ASSERT_EQ(1, f.Rewrite(nullptr, psw::kOperators, &operators));
    CLS_PswFile legacy(CLS_String(Copy("legacy.psw", "legacy_clear.psw").c_str()));
    // The shortest of `runs` answers, in ms.
    auto refusal = [&](CLS_PswFile& file, const char* initials, int runs) {
        double best = 1e9;
        for (int run = 0; run < runs; ++run) {
            LARGE_INTEGER a, b, hz;
            QueryPerformanceFrequency(&hz);
            QueryPerformanceCounter(&a);
            EXPECT_EQ(-1, file.LogIn(initials, "wrong", nullptr, nullptr)) << initials;
            QueryPerformanceCounter(&b);
            best = std::min(best, double(b.QuadPart - a.QuadPart) * 1000.0 / double(hz.QuadPart));
        }
        return best;
    };
    const double wrong = refusal(f, "BO", 2);
    const struct {
        const char* what;
        CLS_PswFile& file;
        const char* initials;
    } cases[] = {
        {"unknown initials", f, "ZZ"},
        {"initials in another case", f, "bo"},
        {"an operator's wrong password", f, "OP"},
        {"a damaged record", f, "DA"},
        {"a record that holds the password itself", legacy, "OP"},
        {"unknown initials, older file", legacy, "ZZ"},
    };
    for (const auto& c : cases) {
        const double ms = refusal(c.file, c.initials, 1);
        EXPECT_GT(ms, wrong * 0.6) << c.what << ": " << ms << " ms against " << wrong << " ms";
        EXPECT_LT(ms, wrong * 1.6) << c.what << ": " << ms << " ms against " << wrong << " ms";
    }
    // The right password still opens.
    EXPECT_GE(f.LogIn("OP", "op-pw", nullptr, nullptr), 0);
}
