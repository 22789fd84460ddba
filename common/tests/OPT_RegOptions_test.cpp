/*
 * Runs the option class against the real registry, in both HKCU and HKLM, so the tests need the
 * right to write to HKLM. Values go in through one object and are checked through the same object,
 * a second object, plain Win32 calls or a separate reg.exe process. The fixture supplies a root
 * name and a ready object, and after each test it deletes the tree below that root from both
 * hives. Work done below the default brand key lies outside that tree, so the tests that use it
 * delete it themselves. Several tests are one sequence in which later checks rest on what earlier
 * lines wrote or deleted.
 */
#include "common/OPT_RegOptions.h"
#include "common/tests/RunProgram.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every test works below a brand key of its own, per process, and removes it afterwards.
std::string TestRoot()
{
    // The process id keeps two runs on one machine apart. Tests within one process get the same
    // name, so each depends on the deletion done after the one before.
    return "SvTestReg" + std::to_string(GetCurrentProcessId());
}

// The type and data count only when rc is ERROR_SUCCESS. Starting rc at -1 keeps an unfilled
// record from passing for a successful read.
struct RawValue {
    LONG rc = -1;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Reads a value with Win32 calls alone, so that a mistake shared by the class's own writers and
// readers cannot hide. A key that cannot be opened returns early, with the error in rc and no
// data.
RawValue ReadRaw(HKEY hive, const std::string& path, const char* name)
{
    RawValue v;
    HKEY key;
    v.rc = RegOpenKeyExA(hive, path.c_str(), 0, KEY_QUERY_VALUE, &key);
    if (v.rc != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    // Without a buffer this call reports only the type and the byte count. The call below then
    // fills a buffer of exactly that size, so the vector's length is the stored length, including
    // a string's terminating zero.
    v.rc = RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size);
    v.data.resize(size);
    if (v.rc == ERROR_SUCCESS)
        v.rc = RegQueryValueExA(key, name, nullptr, &v.type, v.data.data(), &size);
    RegCloseKey(key);
    return v;
}

class RegOptions : public ::testing::Test {
protected:
    void TearDown() override
    {
        // DeleteKey goes by the names it is given, so an object without keys will do. The
        // fixture's own object may have been pointed at other keys by the test.
        OPT_RegOptions o;
        // The results are ignored because many tests leave nothing in one of the hives, and
        // deleting a missing key returns 0.
        o.DeleteKey(root.c_str(), "", "", 1);
        o.DeleteKey(root.c_str(), "", "", 0);
    }
    // Must stay declared before opt: members are initialized in order of declaration, and opt's
    // initializer reads this string.
    std::string root = TestRoot();
    OPT_RegOptions opt{root.c_str(), "App\\Sub", "Section"};
};

TEST_F(RegOptions, TypedValuesRoundTripWithTheirRegistryTypes)
{
    // Hive 1 is HKCU and 0 is HKLM. Running the whole body for both shows that type and content do
    // not depend on the hive.
    for (uint32_t hive : {1u, 0u}) {
        SCOPED_TRACE(hive);
        // Spelled out by hand to check where the class puts its key. Registry key names ignore
        // case, so the two spellings of the first part reach the same key within a hive.
        const std::string path = (hive ? "Software\\" : "SOFTWARE\\") + root + "\\App\\Sub\\Section";
        HKEY h = OPT_RegOptions::HiveKey(hive);
        ASSERT_EQ(1, opt.WriteString("s", "abc", hive));
        ASSERT_EQ(1, opt.WriteChar("c", 'x', hive));
        ASSERT_EQ(1, opt.WriteInt("i", -5, hive));
        // The top bit is set, so a value that was limited to the positive signed range on its way
        // would not come back equal.
        ASSERT_EQ(1, opt.WriteDword("d", 0xfedcba98u, hive));
        ASSERT_EQ(1, opt.WriteBool("b1", 1, hive));
        ASSERT_EQ(1, opt.WriteBool("b2", 2, hive));  // only exactly 1 is true
        ASSERT_EQ(1, opt.WriteDouble("f", 0.1, hive));
        ASSERT_EQ(1, opt.WriteLongDouble("lf", -2.5e300, hive));
        ASSERT_EQ(1, opt.WriteColor("col", RGB(1, 200, 255), hive));
        const BYTE bin[5] = {0, 1, 2, 0xfe, 0xff};
        ASSERT_EQ(1, opt.WriteBinary("bin", bin, sizeof bin, hive));

        char out[50];
        // For a stored string the count includes the terminating zero, so "abc" gives 4. When the
        // default is used the count leaves it out, as the test of defaults below shows with 3.
        EXPECT_EQ(4u, opt.GetString("s", "zz", out, sizeof out, hive));
        EXPECT_STREQ("abc", out);
        EXPECT_EQ('x', opt.GetChar("c", 'q', hive));
        EXPECT_EQ(-5, opt.GetInt("i", 0, hive));
        EXPECT_EQ(0xfedcba98u, opt.GetDword("d", 0, hive));
        EXPECT_EQ(1, opt.GetBool("b1", 0, hive));
        EXPECT_EQ(0, opt.GetBool("b2", 1, hive));
        EXPECT_EQ(0.1, opt.GetDouble("f", 0, hive));
        EXPECT_EQ(-2.5e300, opt.GetLongDouble("lf", 0, hive));
        EXPECT_EQ(RGB(1, 200, 255), opt.GetColor("col", 0, hive));
        BYTE back[10] = {};
        EXPECT_EQ(5u, opt.GetBinary("bin", nullptr, 0, back, sizeof back, hive));
        EXPECT_EQ(0, memcmp(bin, back, 5));

        // What other programs see in the registry.
        struct { const char* name; DWORD type; std::vector<BYTE> data; } stored[] = {
            {"s", REG_SZ, {'a', 'b', 'c', 0}},
            {"c", REG_SZ, {'x', 0}},
            {"i", REG_DWORD, {0xfb, 0xff, 0xff, 0xff}},
            {"b1", REG_BINARY, {1}},
            {"b2", REG_BINARY, {0}},
            {"col", REG_SZ, {'1', ' ', '2', '0', '0', ' ', '2', '5', '5', 0}},
        };
        // The table pins the stored form. For example, -5 is 0xfffffffb and lies in memory lowest
        // byte first as fb ff ff ff, while a color is text with its three parts in decimal.
        for (const auto& s : stored) {
            RawValue v = ReadRaw(h, path, s.name);
            EXPECT_EQ(ERROR_SUCCESS, v.rc) << s.name;
            EXPECT_EQ(s.type, v.type) << s.name;
            EXPECT_EQ(s.data, v.data) << s.name;
        }
        // Looked at apart from the table because the eight bytes are easier to judge as a number.
        // They are copied into a double, since a byte buffer should not be read through a double
        // pointer.
        RawValue f = ReadRaw(h, path, "f");
        ASSERT_EQ(8u, f.data.size());
        double d;
        memcpy(&d, f.data.data(), 8);
        EXPECT_EQ(0.1, d);

        // Member pointers let one loop run tests of different kinds. The entries pair each kind
        // with a value that fits and mostly one that does not: "bin" has five bytes, so it is
        // neither a one-byte boolean nor an eight-byte double.
        struct { const char* name; int (OPT_RegOptions::*test)(const char*, uint32_t) const; int want; } tests[] = {
            {"d", &OPT_RegOptions::IsDword, 1},   {"s", &OPT_RegOptions::IsDword, 0},
            {"c", &OPT_RegOptions::IsChar, 1},    {"s", &OPT_RegOptions::IsChar, 0},
            {"d", &OPT_RegOptions::IsWord, 0},    {"b1", &OPT_RegOptions::IsBool, 1},
            {"bin", &OPT_RegOptions::IsBool, 0},  {"f", &OPT_RegOptions::IsDouble, 1},
            {"lf", &OPT_RegOptions::IsLongDouble, 1}, {"bin", &OPT_RegOptions::IsDouble, 0},
            {"s", &OPT_RegOptions::IsString, 1},  {"bin", &OPT_RegOptions::IsString, 0},
            {"bin", &OPT_RegOptions::IsBinary, 1}, {"missing", &OPT_RegOptions::IsBinary, 0},
        };
        for (const auto& t : tests)
            EXPECT_EQ(t.want, (opt.*t.test)(t.name, hive)) << t.name;
    }
}

TEST_F(RegOptions, ReadersGiveTheirDefaultsOnMissingMismatchedOrOversizedValues)
{
    const BYTE four[4] = {1, 2, 3, 4};
    // Four bytes, the size of a DWORD, but written as binary. GetDword below still answers 99, so
    // a matching size is not enough without the matching type.
    ASSERT_EQ(1, opt.WriteBinary("dwordAsBinary", four, 4, 1));
    ASSERT_EQ(1, opt.WriteString("ab", "ab", 1));
    ASSERT_EQ(1, opt.WriteString("empty", "", 1));
    ASSERT_EQ(1, opt.WriteString("twoNumbers", "10 20", 1));
    ASSERT_EQ(1, opt.WriteString("long", "0123456789", 1));
    const BYTE two[2] = {1, 1};
    ASSERT_EQ(1, opt.WriteBinary("twoBytes", two, 2, 1));
    ASSERT_EQ(1, opt.WriteDword("dword", 7, 1));

    EXPECT_EQ(99u, opt.GetDword("dwordAsBinary", 99, 1));
    // Text is not converted to a number: a string under the name gives the caller's default.
    EXPECT_EQ(99, opt.GetInt("ab", 99, 1));
    EXPECT_EQ(0, opt.GetBool("missing", 2, 1));   // default byte 0 read back
    EXPECT_EQ(1, opt.GetBool("missing", 1, 1));
    EXPECT_EQ(2, opt.GetBool("twoBytes", 2, 1));  // not a boolean: the default itself
    EXPECT_EQ(2.5, opt.GetDouble("dwordAsBinary", 2.5, 1));
    EXPECT_EQ(2.5, opt.GetDouble("dword", 2.5, 1));
    // A character is stored as a string of at most one character. "ab" is too long and gives the
    // default, while the empty string is accepted and gives its terminating zero.
    EXPECT_EQ('d', opt.GetChar("ab", 'd', 1));
    EXPECT_EQ(0, opt.GetChar("empty", 'd', 1));
    EXPECT_EQ('d', opt.GetChar("missing", 'd', 1));
    // Each color part that the text does not supply falls back to a fixed 9, 55 or 33. "10 20"
    // sets the first two and keeps 33, and "ab" sets none. The caller's default is used only when
    // the value is missing, as the third line shows.
    EXPECT_EQ(RGB(10, 20, 33), opt.GetColor("twoNumbers", RGB(1, 1, 1), 1));
    EXPECT_EQ(RGB(9, 55, 33), opt.GetColor("ab", RGB(1, 1, 1), 1));
    EXPECT_EQ(RGB(4, 5, 6), opt.GetColor("missing", RGB(4, 5, 6), 1));

    char out[8];
    EXPECT_EQ(3u, opt.GetString("missing", "abc", out, sizeof out, 1));
    EXPECT_STREQ("abc", out);
    // Ten characters and the zero need 11 bytes, and the buffer has 8. The result is the whole
    // default, not a shortened copy of the stored text.
    EXPECT_EQ(3u, opt.GetString("long", "abc", out, sizeof out, 1));  // does not fit
    EXPECT_STREQ("abc", out);
    // A limit of 4 leaves room for three characters and the zero, so the count is 3 although the
    // default has eleven characters.
    EXPECT_EQ(3u, opt.GetString("dword", "abcdefghijk", out, 4, 1));  // default cut to fit
    EXPECT_STREQ("abc", out);

    BYTE def[3] = {7, 8, 9}, back[2] = {};
    // The default has three bytes and the buffer two, so two are copied and two are reported.
    EXPECT_EQ(2u, opt.GetBinary("dword", def, 3, back, 2, 1));  // the smaller size
    EXPECT_EQ(7, back[0]);
    EXPECT_EQ(8, back[1]);
    // Unlike a default, a stored value is not cut: four bytes do not fit into two, so the default
    // is used and its first two bytes are counted.
    EXPECT_EQ(2u, opt.GetBinary("dwordAsBinary", def, 3, back, 2, 1));  // too large for out

    // Under HKLM nothing was written: the same names give defaults there.
    EXPECT_EQ(5, opt.GetInt("dword", 5, 0));
}

// Every reader and test on the names below, as text, to compare two ways of reading.
std::vector<std::string> EveryRead(const OPT_RegOptions& o, uint32_t hive)
{
    std::vector<std::string> r;
    // "S" and "D" are here beside "s" and "d" because value names ignore case. The empty name asks
    // for the key's unnamed default value.
    const char* names[] = {"s", "S", "long", "empty", "d", "D", "b1", "b2", "dbl", "col", "big",
                           "dwordAsBinary", "missing", ""};
    for (const char* n : names) {
        // Each value is read into a small and a large buffer, so that both the fitting and the
        // oversized path are compared. Zeroing them first makes bytes that a reader leaves alone
        // compare equal.
        char text[8] = {}, wide[600] = {};
        BYTE bin[4] = {}, binWide[600] = {};
        const BYTE def[3] = {7, 8, 9};
        std::string line = std::string(n) + ":";
        // The buffer's text is appended when operator+ runs, which is after the call in its left
        // operand has filled the buffer.
        line += std::to_string(o.GetString(n, "def", text, sizeof text, hive)) + text;
        line += "|" + std::to_string(o.GetString(n, "", wide, sizeof wide, hive)) + wide;
        line += "|" + std::to_string(o.GetInt(n, -3, hive)) + "|" + std::to_string(o.GetDword(n, 11, hive));
        line += "|" + std::to_string(o.GetBool(n, 2, hive)) + "|" + std::to_string(o.GetDouble(n, 0.5, hive));
        line += "|" + std::to_string(int(o.GetChar(n, 'z', hive))) + "|" + std::to_string(o.GetColor(n, 5, hive));
        line += "|" + std::to_string(o.GetBinary(n, def, 3, bin, sizeof bin, hive));
        line += "|" + std::to_string(o.GetBinary(n, def, 3, binWide, sizeof binWide, hive));
        for (BYTE b : bin)
            line += "," + std::to_string(b);
        // Samples 17 bytes, at 0, 37 and so on up to 592. The last three lie beyond the 512 bytes
        // of "big", so a copy that runs too far there would show as well.
        for (int i = 0; i < 600; i += 37)
            line += "," + std::to_string(binWide[i]);
        line += "|" + std::to_string(o.IsDword(n, hive)) + std::to_string(o.IsChar(n, hive)) +
                std::to_string(o.IsWord(n, hive)) + std::to_string(o.IsBool(n, hive)) +
                std::to_string(o.IsDouble(n, hive)) + std::to_string(o.IsString(n, hive)) +
                std::to_string(o.IsBinary(n, hive));
        r.push_back(line);
    }
    return r;
}

TEST_F(RegOptions, TakenValuesAnswerAsTheRegistryDoes)
{
    const BYTE four[4] = {1, 2, 3, 4};
    std::vector<BYTE> big(512);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(i * 7);
    ASSERT_EQ(1, opt.WriteString("s", "abc", 1));
    ASSERT_EQ(1, opt.WriteString("long", "0123456789", 1));
    ASSERT_EQ(1, opt.WriteString("empty", "", 1));
    // Written in upper case here and in lower case to the other hive below, so a lookup that
    // respects case or mixes up the hives gives a different line.
    ASSERT_EQ(1, opt.WriteDword("D", 0xfedcba98u, 1));
    ASSERT_EQ(1, opt.WriteBool("b1", 1, 1));
    // Two bytes under a name that is also read as a boolean: GetBool must fall back to its default
    // in both ways of reading.
    ASSERT_EQ(1, opt.WriteBinary("b2", four, 2, 1));
    ASSERT_EQ(1, opt.WriteDouble("dbl", -2.25, 1));
    ASSERT_EQ(1, opt.WriteColor("col", RGB(10, 20, 30), 1));
    ASSERT_EQ(1, opt.WriteBinary("big", big.data(), DWORD(big.size()), 1));
    ASSERT_EQ(1, opt.WriteBinary("dwordAsBinary", four, 4, 1));
    ASSERT_EQ(1, opt.WriteString("", "default value", 1));
    ASSERT_EQ(1, opt.WriteInt("d", 4, 0));  // the other hive

    // This object never takes values, so its answers come from the registry and serve as the
    // reference.
    OPT_RegOptions direct(root.c_str(), "App\\Sub", "Section");
    OPT_RegOptions taken(root.c_str(), "App\\Sub", "Section");
    ASSERT_EQ(1, taken.TakeValues(1));
    EXPECT_EQ(EveryRead(direct, 1), EveryRead(taken, 1));
    // Values were taken for hive 1 only. Questions about hive 0 must not be answered from them:
    // "d" is 4 there, not 0xfedcba98.
    EXPECT_EQ(EveryRead(direct, 0), EveryRead(taken, 0));

    // What others write meanwhile is seen once the values are let go; what this object
    // writes, at once. ("d" above is "D": names are the same in either case.)
    ASSERT_EQ(1, direct.WriteInt("fresh", 6, 1));
    // Still the default, because the name was absent when the values were taken and another
    // object's write does not reach them.
    EXPECT_EQ(-3, taken.GetInt("fresh", -3, 1));
    taken.ForgetValues();
    EXPECT_EQ(6, taken.GetInt("fresh", -3, 1));
    ASSERT_EQ(1, taken.TakeValues(1));
    // The object's own write must either update or drop what it took, or the next read would still
    // give 6.
    ASSERT_EQ(1, taken.WriteInt("fresh", 7, 1));
    EXPECT_EQ(7, taken.GetInt("fresh", -3, 1));
    // Taken again so that the deletion, too, is tested against held values.
    ASSERT_EQ(1, taken.TakeValues(1));
    ASSERT_EQ(1, taken.DeleteValue("fresh", 1));
    EXPECT_EQ(-3, taken.GetInt("fresh", -3, 1));

    // A key that is not there is taken as empty: every reader gives its default.
    OPT_RegOptions none(root.c_str(), "App\\Sub", "Nothing");
    OPT_RegOptions noneTaken(root.c_str(), "App\\Sub", "Nothing");
    ASSERT_EQ(1, noneTaken.TakeValues(1));
    EXPECT_EQ(EveryRead(none, 1), EveryRead(noneTaken, 1));
    // Neither reading nor taking values may create the key.
    EXPECT_EQ(0, none.KeyExists(1));
}

TEST_F(RegOptions, AnObjectWithoutKeyPartsReadsDefaultsAndWritesNothing)
{
    OPT_RegOptions none;
    // A null section alone is enough to make the object invalid, even though the other two parts
    // are given.
    OPT_RegOptions partial(root.c_str(), "App", nullptr);
    for (const OPT_RegOptions* o : {&none, &partial}) {
        EXPECT_EQ(0, o->IsValid());
        EXPECT_EQ(0, o->WriteInt("x", 1, 1));
        EXPECT_EQ(0, o->WriteString("x", "a", 1));
        EXPECT_EQ(4, o->GetInt("x", 4, 1));
        EXPECT_EQ(0, o->KeyExists(1));
        EXPECT_EQ(0, o->DeleteValue("x", 1));
    }
    EXPECT_EQ(1, opt.IsValid());
    // Naming a key does not create it: the fixture's object is valid, but nothing has been written
    // through it yet.
    EXPECT_EQ(0, opt.KeyExists(1));
}

TEST_F(RegOptions, KeysLieUnderBrandProductAndSectionOfEitherHive)
{
    // The process's own name comes first below the default brand key, so one DeleteKey on it
    // removes everything this test makes there and touches nothing else.
    const std::string app = root + "\\Nest";
    OPT_RegOptions brand(app.c_str(), "Settings");  // default brand key
    EXPECT_STREQ("OMBREL", brand.GetRoot());
    // Only hive 1 leads to HKCU here. Hive 2 falls to HKLM like 0, and its spelling names the same
    // key.
    struct { uint32_t hive; HKEY h; const char* path; } cases[] = {
        {1, HKEY_CURRENT_USER, "Software\\OMBREL\\"},
        {0, HKEY_LOCAL_MACHINE, "SOFTWARE\\OMBREL\\"},
        {2, HKEY_LOCAL_MACHINE, "Software\\OMBREL\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hive);
        // Writes 11, 10 and 12. The last two go to the same value, so reading 12 in the third
        // round proves that hive 2 really wrote there.
        ASSERT_EQ(1, brand.WriteInt("v", int(c.hive) + 10, c.hive));
        RawValue v = ReadRaw(c.h, c.path + app + "\\Settings", "v");
        ASSERT_EQ(ERROR_SUCCESS, v.rc);
        EXPECT_EQ(DWORD(REG_DWORD), v.type);
        EXPECT_EQ(BYTE(c.hive + 10), v.data[0]);
        EXPECT_EQ(1, brand.KeyExists(c.hive));
    }
    EXPECT_EQ(0, OPT_RegOptions::HiveKey(0) == HKEY_CURRENT_USER);
    // The fixture deletes only below its own root used as a brand, so this tree has to be removed
    // here, in both hives.
    EXPECT_EQ(1, brand.DeleteKey("OMBREL", root.c_str(), "", 1));
    EXPECT_EQ(1, brand.DeleteKey("OMBREL", root.c_str(), "", 0));
    EXPECT_EQ(0, brand.KeyExists(1));
    EXPECT_EQ(0, brand.KeyExists(0));

    // Copies and assignment name the same key and own their parts.
    OPT_RegOptions copy(opt);
    OPT_RegOptions assigned;
    assigned = opt;
    // Changing the source after copying shows whether the copies hold strings of their own. Shared
    // ones would now read "x", "y" and "z".
    opt.SetKeys("x", "y", "z");
    EXPECT_STREQ(root.c_str(), copy.GetRoot());
    EXPECT_STREQ("App\\Sub", assigned.GetApplication());
    EXPECT_STREQ("Section", assigned.GetSection());
    // Self-assignment is the case where releasing the old strings before copying would destroy the
    // source.
    assigned = assigned;
    EXPECT_STREQ("Section", assigned.GetSection());
}

TEST_F(RegOptions, DeleteValueAndDeleteKeyRemoveWholeTrees)
{
    // Lies below App\Section, whereas the fixture's object lies below App\Sub. One branch can
    // therefore be deleted while the other must survive.
    OPT_RegOptions deep(root.c_str(), "App", "Section\\Deeper\\Deepest");
    ASSERT_EQ(1, deep.WriteInt("x", 1, 1));
    ASSERT_EQ(1, opt.WriteInt("y", 1, 1));
    EXPECT_EQ(1, opt.DeleteValue("y", 1));
    // The value is gone after the first call, so the second reports 0. The key itself stays, even
    // without values.
    EXPECT_EQ(0, opt.DeleteValue("y", 1));
    EXPECT_EQ(1, opt.KeyExists(1));

    EXPECT_EQ(0, opt.DeleteKey("", "App", "", 1));  // would name all of Software
    // The key still has two levels of subkeys. RegDeleteKey refuses a key that has subkeys, so
    // they must be removed along with it.
    EXPECT_EQ(1, opt.DeleteKey(root.c_str(), "App", "Section", 1));
    EXPECT_EQ(0, deep.KeyExists(1));
    OPT_RegOptions app(root.c_str(), "App", "");
    EXPECT_EQ(0, app.DeleteKey(root.c_str(), "App", "Section", 1));  // already gone
    EXPECT_EQ(1, opt.KeyExists(1));  // App\Sub\Section stays
}

TEST_F(RegOptions, CopyKeyCopiesWholeTreesWithValuesOfAnySize)
{
    OPT_RegOptions src(root.c_str(), "Src", "Top");
    OPT_RegOptions child(root.c_str(), "Src", "Top\\Child");
    OPT_RegOptions grandChild(root.c_str(), "Src", "Top\\Child\\Grand");
    std::vector<BYTE> big(20000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(i * 7);
    // Longer than the 255 characters allowed for a key name but valid for a value name, so a copy
    // loop with buffers sized for key names would fail on it.
    const std::string longName(400, 'n');
    const std::string longText(5000, 't');
    ASSERT_EQ(1, src.WriteBinary("big", big.data(), DWORD(big.size()), 1));
    ASSERT_EQ(1, src.WriteString(longName.c_str(), longText.c_str(), 1));
    ASSERT_EQ(1, src.WriteDword("d", 42, 1));
    ASSERT_EQ(1, child.WriteString("c", "child", 1));
    ASSERT_EQ(1, grandChild.WriteDouble("g", 1.25, 1));

    // Across hives, and onto the default brand key.
    ASSERT_EQ(1, src.CopyTo(root.c_str(), "Dst", "", 0, 1));
    ASSERT_EQ(1, src.CopyToDefaultRoot(root.c_str(), "Copy", 1, 1));
    struct { const char* root; const char* app; const char* sec; uint32_t hive; } dests[] = {
        {root.c_str(), "Dst", "", 0},
        {"OMBREL", root.c_str(), "Copy", 1},
    };
    for (const auto& d : dests) {
        SCOPED_TRACE(d.root);
        OPT_RegOptions top(d.root, d.app, d.sec);
        // The separator is added only after a non-empty section, giving "Child" or "Copy\Child"
        // and never a leading backslash.
        std::string childSec = std::string(d.sec) + (*d.sec ? "\\" : "") + "Child";
        OPT_RegOptions c(d.root, d.app, childSec.c_str());
        OPT_RegOptions g(d.root, d.app, (childSec + "\\Grand").c_str());
        if (!*d.sec)
            top.SetKeys(d.root, "", d.app);  // a path shortened by its empty section
        // Ten bytes larger than needed, so the returned count can equal the stored size only if
        // that is what is reported, not the size of the buffer.
        std::vector<BYTE> back(big.size() + 10);
        EXPECT_EQ(big.size(), top.GetBinary("big", nullptr, 0, back.data(), DWORD(back.size()), d.hive));
        back.resize(big.size());
        EXPECT_EQ(big, back);
        std::vector<char> text(6000);
        // 5000 characters and the terminating zero.
        EXPECT_EQ(5001u, top.GetString(longName.c_str(), "", text.data(), DWORD(text.size()), d.hive));
        EXPECT_EQ(42u, top.GetDword("d", 0, d.hive));
        char out[20];
        c.GetString("c", "", out, sizeof out, d.hive);
        EXPECT_STREQ("child", out);
        EXPECT_EQ(1.25, g.GetDouble("g", 0, d.hive));
    }
    // The second copy lies below the default brand key, out of the fixture's reach. The loop above
    // uses EXPECT, which does not end the test, so a failed comparison still gets here.
    OPT_RegOptions cleanup;
    cleanup.DeleteKey("OMBREL", root.c_str(), "", 1);

    // A destination inside the source is refused instead of growing without end.
    EXPECT_EQ(0, src.CopyTo(root.c_str(), "Src", "Top\\Child\\Again", 1, 1));
    OPT_RegOptions again(root.c_str(), "Src", "Top\\Child\\Again");
    EXPECT_EQ(0, again.KeyExists(1));
    // A missing source copies nothing and creates nothing.
    OPT_RegOptions missing(root.c_str(), "Nothing", "Here");
    EXPECT_EQ(1, missing.CopyTo(root.c_str(), "NotMade", "", 1, 1));
    OPT_RegOptions notMade(root.c_str(), "NotMade", "");
    // An empty section would make the object name no usable key, so the name moves into the
    // section and the check looks at a real path.
    notMade.SetKeys(root.c_str(), "", "NotMade");
    EXPECT_EQ(0, notMade.KeyExists(1));
}

// The system's registry tool as another process changing our key.
DWORD RunReg(const std::string& args)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    // The full path avoids a search for the program, and the quotes allow for spaces in it.
    // Callers compare the result with 0, the exit code of reg.exe for success.
    return svtest::RunProgram(std::string("\"") + system + "\\reg.exe\" " + args);
}

// The key stays open between calls; what others do to it must show as if it were opened anew.
TEST_F(RegOptions, AKeyHeldOpenSeesWhatOthersDoToIt)
{
    const std::string key = "HKCU\\Software\\" + root + "\\App\\Sub\\Section";
    OPT_RegOptions other(root.c_str(), "App\\Sub", "Section");

    // Missing at first: defaults, and the key is looked for again at the next read.
    EXPECT_EQ(7, opt.GetInt("v", 7, 1));
    // The read above found no key. Had that result been remembered, the next read would still give
    // 7.
    ASSERT_EQ(1, other.WriteInt("v", 1, 1));
    EXPECT_EQ(1, opt.GetInt("v", 7, 1));

    // Changed and deleted by another process.
    ASSERT_EQ(0u, RunReg("add " + key + " /v v /t REG_DWORD /d 2 /f"));
    // The change came from another process, so nothing in this one could have told the object
    // about it.
    EXPECT_EQ(2, opt.GetInt("v", 7, 1));
    ASSERT_EQ(0u, RunReg("delete HKCU\\Software\\" + root + " /f"));
    EXPECT_EQ(7, opt.GetInt("v", 7, 1));
    EXPECT_EQ(0, opt.KeyExists(1));

    // Deleted while held for writing too, then made again by another process: reads and writes
    // reach the new key.
    ASSERT_EQ(1, opt.WriteInt("w", 3, 1));
    EXPECT_EQ(3, opt.GetInt("w", 0, 1));
    // Deleted through a second object while the first may still hold its handle. Windows fails
    // calls on a handle to a deleted key, and that must turn into the default, not an old value.
    ASSERT_EQ(1, other.DeleteKey(root.c_str(), "", "", 1));
    EXPECT_EQ(0, opt.GetInt("w", 0, 1));
    EXPECT_EQ(0, opt.DeleteValue("w", 1));  // deleting makes no key
    EXPECT_EQ(0, opt.KeyExists(1));
    ASSERT_EQ(0u, RunReg("add " + key + " /v w /t REG_DWORD /d 4 /f"));
    EXPECT_EQ(4, opt.GetInt("w", 0, 1));
    ASSERT_EQ(1, other.DeleteKey(root.c_str(), "", "", 1));
    // The write has to notice that its key is gone and create it again. The raw read below
    // confirms that the value arrived at the path and not just in the object.
    ASSERT_EQ(1, opt.WriteInt("w", 5, 1));
    RawValue v = ReadRaw(HKEY_CURRENT_USER, "Software\\" + root + "\\App\\Sub\\Section", "w");
    ASSERT_EQ(ERROR_SUCCESS, v.rc);
    EXPECT_EQ(BYTE(5), v.data[0]);
    EXPECT_EQ(1, opt.DeleteValue("w", 1));
    EXPECT_EQ(0, other.GetInt("w", 0, 1));

    // Another key, and the other hive, are not read through the key held before.
    OPT_RegOptions elsewhere(root.c_str(), "App\\Sub", "Other");
    ASSERT_EQ(1, elsewhere.WriteInt("v", 8, 1));
    ASSERT_EQ(1, opt.WriteInt("v", 9, 1));
    // The same name holds 9 in HKCU and 10 in HKLM, so a handle used for the wrong hive shows at
    // once.
    ASSERT_EQ(1, opt.WriteInt("v", 10, 0));
    opt.SetKeys(root.c_str(), "App\\Sub", "Other");
    EXPECT_EQ(8, opt.GetInt("v", 0, 1));
    opt.SetKeys(root.c_str(), "App\\Sub", "Section");
    EXPECT_EQ(9, opt.GetInt("v", 0, 1));
    EXPECT_EQ(10, opt.GetInt("v", 0, 0));
    OPT_RegOptions copy(opt);
    // Assignment must let go of the key that the copy named before, without disturbing opt, which
    // named the same one and still reads 9 below.
    copy = elsewhere;
    EXPECT_EQ(8, copy.GetInt("v", 0, 1));
    EXPECT_EQ(9, opt.GetInt("v", 0, 1));
}

}  // namespace
