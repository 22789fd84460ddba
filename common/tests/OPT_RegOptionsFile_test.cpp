/*
 * Tests turning a registry branch into REGEDIT4 text and back. The usual path is to write values
 * through the settings class, take a snapshot with plain Windows registry calls, export, delete
 * the branch, import the file and compare snapshots. Import is given the key it may write below,
 * and after a refused file the branch has to be still absent. Two tests also exchange files with
 * the system's own registry editor, so that our writer and reader cannot agree on a private
 * dialect. The registry outlives the process, so test keys carry the process id in their names and
 * are deleted before and after each test.
 */
#include "common/OPT_RegOptions.h"
#include "common/tests/RunProgram.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Declared early because the control character test calls it well before its definition.
DWORD RunRegedit(const std::string& args);

using Values = std::map<std::string, std::pair<DWORD, std::vector<BYTE>>>;
using Tree = std::map<std::string, Values>;

// Everything below a key, as other programs see it.
void DumpTree(HKEY hive, const std::string& path, const std::string& rel, Tree& tree)
{
    HKEY key;
    // A key that cannot be opened adds nothing, so an empty tree stands for a missing branch. A
    // key that exists without values still gets an entry, through tree[rel].
    if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    Values& values = tree[rel];
    std::vector<std::string> subs;
    for (DWORD i = 0;; ++i) {
        char name[1024];
        std::vector<BYTE> data(70000);
        // The call overwrites both sizes with the actual lengths, so they are set again in each
        // round. Any failure ends the loop, so a value larger than the buffer would cut the
        // listing short; the largest one written by these tests has 5000 bytes.
        DWORD nameSize = sizeof name, dataSize = DWORD(data.size()), type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data.data(), &dataSize) !=
            ERROR_SUCCESS)
            break;
        data.resize(dataSize);
        values[name] = {type, data};
    }
    for (DWORD i = 0;; ++i) {
        char name[1024];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subs.push_back(name);
    }
    RegCloseKey(key);
    // Subkeys are visited after the parent has been closed, so this function holds one key handle
    // at a time however deep the tree is.
    for (const std::string& s : subs)
        DumpTree(hive, path + "\\" + s, rel + "\\" + s, tree);
}

class RegText : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = svtest::TempDir();
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        OPT_RegOptions o;
        o.DeleteKey(root.c_str(), "", "", 1);
        o.DeleteKey(root.c_str(), "", "", 0);
        // The sibling that the refusal test tries to reach through an import. It is removed here
        // in case an import ever does write it.
        o.DeleteKey((root + "Evil").c_str(), "", "", 1);
    }
    Tree Dump(uint32_t hive = 1)
    {
        Tree t;
        // Names in the snapshot are relative to root, which itself appears as the empty string.
        DumpTree(OPT_RegOptions::HiveKey(hive), (hive ? "Software\\" : "SOFTWARE\\") + root, "", t);
        return t;
    }
    // The settings of one cutting device: every kind the settings classes store.
    void WriteDevice()
    {
        // Written in name order, which is also the order the registry lists them in.
        BYTE blob[30];
        // Thirty bytes are just enough to make the export wrap: 25 fit on the first line and 5 go
        // on the second.
        for (int i = 0; i < 30; ++i)
            blob[i] = BYTE(i);
        ASSERT_EQ(1, dev.WriteBinary("Blob", blob, sizeof blob, 1));
        ASSERT_EQ(1, dev.WriteDword("Count", 26, 1));
        // A null pointer with length 0 stores a value that exists but is empty, which the export
        // has to tell apart from a missing one.
        ASSERT_EQ(1, dev.WriteBinary("Empty", nullptr, 0, 1));
        ASSERT_EQ(1, dev.WriteString("Name", "say \"hi\"", 1));
        ASSERT_EQ(1, dev.WriteString("Path", "C:\\temp", 1));
        ASSERT_EQ(1, sub.WriteDword("x", 1, 1));
    }
    std::string Allowed() const { return "HKEY_CURRENT_USER\\Software\\" + root; }

    // Stays above dev and sub, whose initialisers read it.
    std::string root = "SvTestText" + std::to_string(GetCurrentProcessId());
    std::string dir;
    OPT_RegOptions dev{root.c_str(), "Vcd", "Dev1"};
    OPT_RegOptions sub{root.c_str(), "Vcd", "Dev1\\Sub"};
};

TEST_F(RegText, ExportWritesTheExpectedText)
{
    WriteDevice();
    const std::string file = dir + "\\dev.reg";
    ASSERT_EQ(1, dev.ExportToFile(file.c_str(), 1));
    const std::string key = "HKEY_CURRENT_USER\\Software\\" + root + "\\Vcd\\Dev1";
    // Bytes are written as two lower-case hex digits and a dword as eight, so 26 becomes 0000001a.
    // Quotes and backslashes inside a string get a backslash in front, and an empty line closes
    // each section.
    const std::string expected =
        "REGEDIT4\r\n\r\n"
        "[" + key + "]\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,\\\r\n"
        "  19,1a,1b,1c,1d\r\n"
        "\"Count\"=dword:0000001a\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Name\"=\"say \\\"hi\\\"\"\r\n"
        "\"Path\"=\"C:\\\\temp\"\r\n"
        "\r\n"
        "[" + key + "\\Sub]\r\n"
        "\"x\"=dword:00000001\r\n"
        "\r\n";
    EXPECT_EQ(expected, svtest::ReadFileBytes(file));
    // The first line of a wrapped value is 80 characters long.
    size_t start = expected.find("hex:00");
    // Counted from "hex:", without the name in front: 4 characters, 25 bytes at 3 characters each
    // with their commas, and the closing backslash, 4 + 75 + 1 = 80.
    EXPECT_EQ(80u, expected.find("\r\n", start) - start);
}

TEST_F(RegText, ExportThenImportRestoresEveryValueWhateverItsLength)
{
    WriteDevice();
    // As 13 is odd, i * 13 cut to a byte passes through all 256 values before it repeats, so the
    // text form of each byte is covered.
    std::vector<BYTE> big(5000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(i * 13);
    ASSERT_EQ(1, dev.WriteBinary("Big", big.data(), DWORD(big.size()), 1));
    // Each backslash is doubled in the file, so this value takes 8000 characters there and tries
    // the reader with a very long line.
    ASSERT_EQ(1, dev.WriteString("Long", std::string(4000, '\\').c_str(), 1));
    // The empty name is the key's default value, which the text format writes as @ and not as a
    // quoted name.
    ASSERT_EQ(1, dev.WriteString("", "default value", 1));
    // Value names need the same escaping as string data, hence the backslash and the quotes in
    // this one.
    ASSERT_EQ(1, dev.WriteString("back\\slash \"name\"", "v", 1));
    OPT_RegOptions deeper(root.c_str(), "Vcd", "Dev1\\Sub\\Deeper");
    ASSERT_EQ(1, deeper.WriteDouble("d", 3.5, 1));
    const Tree before = Dump();

    const std::string file = dir + "\\all.reg";
    // This overload names the keys itself. The empty last part exports all of Vcd, with Dev1 and
    // what lies below it.
    ASSERT_EQ(1, dev.ExportToFile(file.c_str(), root.c_str(), "Vcd", "", 1));
    OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
    // If the branch were still there, the last comparison would pass on the old values even if the
    // import did nothing.
    ASSERT_TRUE(Dump().empty());
    ASSERT_EQ(1, dev.ImportFromFile(file.c_str(), Allowed().c_str()));
    EXPECT_EQ(before, Dump());
}

TEST_F(RegText, ExportReportsWhatCannotBeWrittenAndKeepsControlCharactersAsBytes)
{
    WriteDevice();
    // A missing key gives an empty file.
    OPT_RegOptions none(root.c_str(), "No", "Such");
    const std::string empty = dir + "\\empty.reg";
    // A missing key counts as success, unlike a file that cannot be created or a null file name
    // below.
    EXPECT_EQ(1, none.ExportToFile(empty.c_str(), 1));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES == GetFileAttributesA(empty.c_str()), false);
    EXPECT_EQ("", svtest::ReadFileBytes(empty));

    EXPECT_EQ(0, dev.ExportToFile((dir + "\\no\\such\\folder\\x.reg").c_str(), 1));
    EXPECT_EQ(0, none.ExportToFile(nullptr, 1));

    // Line breaks in a string would let the text say more than the value: such a string goes
    // as its bytes, and the file imports to the same value, here and in the system's editor.
    const std::string file = dir + "\\dev.reg";
    for (const char* text : {"a\r\n[HKEY_CURRENT_USER\\Evil]", "tab\there", "\x7f"}) {
        SCOPED_TRACE(text);
        // From the second round on, the branch is the one the editor's import restored at the end
        // of the round before. Only this value is replaced.
        ASSERT_EQ(1, sub.WriteString("Injected", text, 1));
        const Tree before = Dump();
        ASSERT_EQ(1, dev.ExportToFile(file.c_str(), 1));
        const std::string written = svtest::ReadFileBytes(file);
        // 1 is the type number of REG_SZ, so the bytes come back as a string and the snapshots
        // agree in type as well as in data.
        EXPECT_NE(std::string::npos, written.find("\"Injected\"=hex(1):")) << written;
        EXPECT_EQ(std::string::npos, written.find("[HKEY_CURRENT_USER\\Evil]"));
        OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
        ASSERT_EQ(1, dev.ImportFromFile(file.c_str(), Allowed().c_str())) << dev.GetImportError();
        EXPECT_EQ(before, Dump());
        // Cleared once more so that the editor's import is not judged by what ours left behind.
        OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
        // /S makes the editor import without asking, which an unattended test needs.
        ASSERT_EQ(0u, RunRegedit("/S \"" + file + "\""));
        EXPECT_EQ(before, Dump());
    }
}

TEST_F(RegText, ImportReadsTheFormsOtherEditorsWrite)
{
    const std::string key = "[HKEY_CURRENT_USER\\Software\\" + root + "\\Vcd\\Dev1]";
    const std::string text =
        "REGEDIT4\r\n\r\n" + key + "\n"                    // LF line ends
        "@=\"default\"\n"
        "\"Bin\"=hex:01,02,\\\n"
        "    03,04,\\\n"
        "  05\n"
        "\"Empty\"=hex:\n"
        "\"Expand\"=hex(2):25,00,\\\n"                     // a kind we leave out, wrapped
        "  41,00\n"
        "\"Quote\"=\"a\\\"b\\\\c\"\n"
        "\"Upper\"=dword:FFFFFFFF\n"
        "\n"
        "[HKEY_CURRENT_USER\\\\Software\\" + root + "\\VCD\\\\Dev1\\Sub]\n"  // doubled backslashes
        "\"x\"=dword:00000002";                              // no line end at the end
    const std::string file = dir + "\\other.reg";
    svtest::WriteFileBytes(file, text);
    std::string allowed = Allowed();
    for (char& c : allowed)
        c = char(toupper(c));  // keys compare without regard to case
    ASSERT_EQ(1, dev.ImportFromFile(file.c_str(), allowed.c_str()));

    char out[40];
    dev.GetString("", "", out, sizeof out, 1);
    EXPECT_STREQ("default", out);
    BYTE bin[10] = {};
    // The value spread over three lines arrives as one: 2 + 2 + 1 = 5 bytes.
    EXPECT_EQ(5u, dev.GetBinary("Bin", nullptr, 0, bin, sizeof bin, 1));
    EXPECT_EQ(5, bin[4]);
    EXPECT_EQ(1, dev.IsBinary("Empty", 1));
    // A stored value of length zero is returned as it is and not replaced by the one-byte default.
    EXPECT_EQ(0u, dev.GetBinary("Empty", "x", 1, bin, sizeof bin, 1));
    // The hex(2) value is passed over together with its second line, and the import still
    // succeeds. A 0 from both calls shows that it was not stored as either kind.
    EXPECT_EQ(0, dev.IsBinary("Expand", 1) + dev.IsString("Expand", 1));
    dev.GetString("Quote", "", out, sizeof out, 1);
    EXPECT_STREQ("a\"b\\c", out);
    EXPECT_EQ(0xffffffffu, dev.GetDword("Upper", 0, 1));
    // The section was written with VCD in capitals and doubled backslashes, and still reaches the
    // same subkey.
    EXPECT_EQ(2u, sub.GetDword("x", 0, 1));
}

TEST_F(RegText, ImportRefusesWholeFilesThatAreBadOrReachOutsideTheAllowedKey)
{
    // A good section inside the allowed key. Several cases put it in front of the bad part, so an
    // import that wrote while it was still reading would leave something behind.
    const std::string mine = "[HKEY_CURRENT_USER\\Software\\" + root + "\\Vcd\\Dev1]\r\n";
    const std::string value = "\"v\"=dword:00000001\r\n";
    // The label shows in failure messages, and its wording matters: one case is found again
    // further down by the 378 in it.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"bad header", "REGEDIT5\r\n\r\n" + mine + value},
        {"no header", mine + value},
        {"logon programs", "REGEDIT4\r\n\r\n" + mine + value +
                               "\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                               "\"x\"=\"calc.exe\"\r\n"},
        {"a sibling sharing the name's start",
         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\" + root + "Evil]\r\n" + value},
        {"parent step", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\" + root + "\\..\\..\\Evil]\r\n" + value},
        {"other hive", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\" + root + "\\Vcd]\r\n" + value},
        {"unknown hive", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\" + root + "]\r\n" + value},
        {"no empty line between sections", "REGEDIT4\r\n\r\n" + mine + value + mine + value},
        {"value before any section", "REGEDIT4\r\n\r\n" + value + mine},
        {"section without bracket", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\" + root + "\r\n" + value},
        {"bad byte", "REGEDIT4\r\n\r\n" + mine + "\"b\"=hex:01,0g\r\n"},
        {"three digits", "REGEDIT4\r\n\r\n" + mine + "\"b\"=hex:001\r\n"},
        {"short dword", "REGEDIT4\r\n\r\n" + mine + "\"d\"=dword:1a\r\n"},
        {"unterminated string", "REGEDIT4\r\n\r\n" + mine + "\"s\"=\"abc\r\n"},
        {"unterminated name", "REGEDIT4\r\n\r\n" + mine + "\"s=\"abc\"\r\n"},
        {"stray line", "REGEDIT4\r\n\r\n" + mine + value + "; comment\r\n"},
        // A linguistic comparison would take "Soft<soft hyphen>ware" for "Software".
        {"soft hyphen in the key", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Soft\xADware\\" + root + "]\r\n" + value},
        {"file ends inside a continued value", "REGEDIT4\r\n\r\n" + mine + value + "\"b\"=hex:01,02,\\\r\n"},
        {"file ends inside a continued value of another kind",
         "REGEDIT4\r\n\r\n" + mine + value + "\"e\"=hex(2):41,00,\\\r\n"},
        {"value name too long", "REGEDIT4\r\n\r\n" + mine + value + "\"" + std::string(16384, 'n') + "\"=dword:00000001\r\n"},
        {"key name part too long", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\" + root + "\\" +
                                       std::string(256, 'k') + "]\r\n" + value},
        // A key the registry cannot take, after a good section: nothing of either is written.
        {"a key path of 378 levels", "REGEDIT4\r\n\r\n" + mine + value + "\r\n[HKEY_CURRENT_USER\\Software\\" + root +
                                         [] {
                                             // Software and root come first, so 376 more parts
                                             // make the 378 levels.
                                             std::string deep;
                                             for (int k = 0; k < 376; ++k)
                                                 deep += "\\L" + std::to_string(k);
                                             return deep;
                                         }() + "]\r\n" + value},
        {"a value deletion", "REGEDIT4\r\n\r\n" + mine + value + "\"x\"=-\r\n"},
        {"an unknown kind", "REGEDIT4\r\n\r\n" + mine + "\"x\"=word:0001\r\n"},
    };
    const std::string file = dir + "\\bad.reg";
    for (const Case& c : cases) {
        svtest::WriteFileBytes(file, c.text);
        EXPECT_EQ(0, dev.ImportFromFile(file.c_str(), Allowed().c_str())) << c.what;
        EXPECT_STRNE("", dev.GetImportError()) << c.what;
        // Nothing is cleaned up between cases, so one that wrote a value would fail here and make
        // the cases after it fail as well.
        EXPECT_TRUE(Dump().empty()) << c.what;
    }
    // Dump looks only below root, so a key created beside Software has to be looked for
    // separately.
    HKEY softHyphen;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Soft\xADware", 0, KEY_READ, &softHyphen));
    // The reason names the line and what it holds.
    for (const Case& c : cases)
        if (std::string(c.what).find("378") != std::string::npos) {
            svtest::WriteFileBytes(file, c.text);
            EXPECT_EQ(0, dev.ImportFromFile(file.c_str(), Allowed().c_str()));
            EXPECT_EQ(0, std::string(dev.GetImportError()).find("line 6: a key path of 378 levels")) << dev.GetImportError();
        }
    // The deletion stands on line 5.
    svtest::WriteFileBytes(file, "REGEDIT4\r\n\r\n" + mine + value + "\"x\"=-\r\n");
    EXPECT_EQ(0, dev.ImportFromFile(file.c_str(), Allowed().c_str()));
    EXPECT_EQ(0, std::string(dev.GetImportError()).find("line 5:")) << dev.GetImportError();
    HKEY run;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_QUERY_VALUE, &run) == ERROR_SUCCESS) {
        // With null for all outputs the call only asks whether the value exists. The test expects
        // the account to have no value named x of its own here. If the key cannot be opened there
        // is nothing to check.
        EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(run, "x", nullptr, nullptr, nullptr, nullptr));
        RegCloseKey(run);
    }
    OPT_RegOptions evil(nullptr, nullptr, nullptr);
    evil.SetKeys((root + "Evil").c_str(), "", "");
    // This name begins with the whole text of the allowed key without lying below it, so a bare
    // prefix comparison would have let it through.
    EXPECT_EQ(0, evil.KeyExists(1));

    // A good file is refused too when told nothing or an unusable allowed key.
    svtest::WriteFileBytes(file, "REGEDIT4\r\n\r\n" + mine + value);
    EXPECT_EQ(0, dev.ImportFromFile(file.c_str(), nullptr));
    // A hive with no key below it is not accepted as the allowed key, since it would open
    // everything in that hive.
    EXPECT_EQ(0, dev.ImportFromFile(file.c_str(), "HKEY_CURRENT_USER"));
    EXPECT_EQ(0, dev.ImportFromFile((dir + "\\missing.reg").c_str(), Allowed().c_str()));
    EXPECT_TRUE(Dump().empty());
    // The same file is taken once the allowed key is right, so the refusals above came from the
    // arguments and not from the text.
    EXPECT_EQ(1, dev.ImportFromFile(file.c_str(), Allowed().c_str()));
    // A success also clears the reason left by the refused calls before it.
    EXPECT_STREQ("", dev.GetImportError());
    EXPECT_EQ(1u, dev.GetDword("v", 0, 1));
}

// --- the registry editor that comes with the system reads our files and writes files we read

DWORD RunRegedit(const std::string& args)
{
    // The path is built from the Windows folder, so the editor is found without a search, and it
    // is quoted in case the folder holds spaces. Callers put their own quotes around the file
    // names in args and take 0 as success.
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    return svtest::RunProgram(std::string("\"") + windows + "\\regedit.exe\" " + args);
}

// The editor writes version 5 text in UTF-16; the same lines in REGEDIT4 form.
std::string ToRegedit4(const std::string& utf16)
{
    // Skips the byte order mark FF FE if there is one. What follows is read as UTF-16 with the low
    // byte first, two bytes to a unit.
    size_t skip = utf16.size() >= 2 && BYTE(utf16[0]) == 0xff && BYTE(utf16[1]) == 0xfe ? 2 : 0;
    std::wstring wide((utf16.size() - skip) / 2, L'\0');
    memcpy(&wide[0], utf16.data() + skip, wide.size() * 2);
    // The first call only asks for the length and the second fills the string. The input length is
    // passed explicitly, so n counts no terminator.
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), &text[0], n, nullptr, nullptr);
    size_t eol = text.find("\r\n");
    EXPECT_EQ("Windows Registry Editor Version 5.00", text.substr(0, eol));
    // Only the first line is replaced. The text from its line end onwards is kept, as the value
    // forms used in these tests are read from it unchanged.
    return "REGEDIT4" + text.substr(eol);
}

TEST_F(RegText, TheSystemRegistryEditorAgreesWithOurText)
{
    WriteDevice();
    std::vector<BYTE> big(3000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(255 - i);
    ASSERT_EQ(1, dev.WriteBinary("Big", big.data(), DWORD(big.size()), 1));
    ASSERT_EQ(1, dev.WriteString("Long", std::string(2500, 'L').c_str(), 1));
    const Tree before = Dump();
    ASSERT_FALSE(before.empty());

    // Ours into the editor.
    const std::string ours = dir + "\\ours.reg";
    // With both lower parts empty the export starts at root itself, the same key the editor is
    // asked for further down.
    ASSERT_EQ(1, dev.ExportToFile(ours.c_str(), root.c_str(), "", "", 1));
    OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
    ASSERT_TRUE(Dump().empty());
    ASSERT_EQ(0u, RunRegedit("/S \"" + ours + "\""));
    EXPECT_EQ(before, Dump());

    // The editor's into ours.
    const std::string theirs = dir + "\\theirs.reg";
    // /E writes the named key and all below it to the file, also without a dialog.
    ASSERT_EQ(0u, RunRegedit("/E \"" + theirs + "\" \"HKEY_CURRENT_USER\\Software\\" + root + "\""));
    const std::string text = ToRegedit4(svtest::ReadFileBytes(theirs));
    // Guards the test itself: without a wrapped line in the editor's text, reading its continued
    // values would go untried.
    ASSERT_NE(std::string::npos, text.find("\\\r\n  "));  // it wraps long byte strings too
    const std::string converted = dir + "\\theirs4.reg";
    svtest::WriteFileBytes(converted, text);
    OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
    ASSERT_TRUE(Dump().empty());
    ASSERT_EQ(1, dev.ImportFromFile(converted.c_str(), Allowed().c_str()));
    EXPECT_EQ(before, Dump());
}

}  // namespace
