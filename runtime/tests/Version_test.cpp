#include "runtime/Version.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string BinFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.rfind('\\') + 1);
}

// Runs the peer with the command line given and reads back how it split it.
std::vector<std::string> SplitInPeer(const std::string& commandLine)
{
    std::string exe = BinFolder() + "RuntimePeer.exe";
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string out = std::string(temp) + "svpeer_" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(out.c_str());
    SetEnvironmentVariableA("SV_PEER_OUT", out.c_str());
    std::string line = commandLine;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<std::string> lines;
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return {"<not started>"};
    // A loaded machine can take long to start a process under Wine; ctest's time-out bounds this.
    DWORD waited = WaitForSingleObject(pi.hProcess, 180000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (waited != WAIT_OBJECT_0)
        return {"<did not end>"};
    SetEnvironmentVariableA("SV_PEER_OUT", nullptr);
    std::ifstream in(out);
    std::string s;
    while (std::getline(in, s))
        lines.push_back(s);
    DeleteFileA(out.c_str());
    return lines;
}

}  // namespace

TEST(Version, ValuesOfFilesAndModulesForBothTranslationKinds)
{
    std::string neutral = BinFolder() + "VerNeutral.DLL";
    std::string us = BinFolder() + "VerUS.DLL";
    char text[56];
    const struct {
        const std::string* file;
        const char* key;
        const char* value;  // null: not found
    } cases[] = {
        {&neutral, "FileVersion", "1.2.3.4"},
        {&neutral, "ProductVersion", "5.6"},
        {&neutral, "Empty", nullptr},
        {&neutral, "Missing", nullptr},
        {&us, "FileVersion", "7.8.9.10"},
        {&us, "ProductVersion", "7.8 US"},
    };
    HMODULE a = LoadLibraryA(neutral.c_str());
    HMODULE b = LoadLibraryA(us.c_str());
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    for (const auto& c : cases) {
        memset(text, 'x', sizeof text);
        int found = GetVersionFile(c.file->c_str(), c.key, text, sizeof text);
        EXPECT_EQ(c.value != nullptr, found != 0) << *c.file << " " << c.key;
        EXPECT_STREQ(c.value ? c.value : "", text) << *c.file << " " << c.key;

        std::string module = c.file->substr(c.file->rfind('\\') + 1);
        memset(text, 'x', sizeof text);
        found = GetVersionModule(module.c_str(), c.key, text, sizeof text);
        EXPECT_EQ(c.value != nullptr, found != 0) << module << " " << c.key;
        EXPECT_STREQ(c.value ? c.value : "", text) << module << " " << c.key;
    }

    // A value too long for the buffer: the file form cuts it, the module form gives nothing.
    char small[8];
    EXPECT_NE(0, GetVersionFile(neutral.c_str(), "LongValue", small, sizeof small));
    EXPECT_STREQ("ABCDEFG", small);
    memset(small, 'x', sizeof small);
    EXPECT_EQ(0, GetVersionModule("VerNeutral.DLL", "LongValue", small, sizeof small));
    EXPECT_STREQ("", small);
    char exact[21];
    EXPECT_NE(0, GetVersionModule("VerNeutral.DLL", "LongValue", exact, sizeof exact));
    EXPECT_STREQ("ABCDEFGHIJKLMNOPQRST", exact);
    FreeLibrary(a);
    FreeLibrary(b);

    // Files and modules without version information.
    memset(text, 'x', sizeof text);
    EXPECT_EQ(0, GetVersionFile((BinFolder() + "RuntimePeer.exe").c_str(), "FileVersion", text, sizeof text));
    EXPECT_STREQ("", text);
    EXPECT_EQ(0, GetVersionFile((BinFolder() + "none.dll").c_str(), "FileVersion", text, sizeof text));
    EXPECT_EQ(0, GetVersionModule("VerNeutral.DLL", "FileVersion", text, sizeof text));  // unloaded
    EXPECT_EQ(0, GetVersionModule(nullptr, "FileVersion", text, sizeof text));
    EXPECT_STREQ("", text);
}

TEST(CommandLine, SplitsAtBlanksWithQuotedArguments)
{
    const struct {
        const char* line;
        std::vector<std::string> expected;  // count, the arguments, then end
    } cases[] = {
        {"\"C:\\Program Files\\Sarvel\\prog.exe\" a \"b c\" d",
         {"4", "C:\\Program Files\\Sarvel\\prog.exe", "a", "b c", "d", "end"}},
        {"prog.exe\t one  \t two ", {"3", "prog.exe", "one", "two", "end"}},
        {"prog.exe", {"1", "prog.exe", "end"}},
        {"prog.exe \"\" x", {"3", "prog.exe", "", "x", "end"}},
        {"prog.exe \"open", {"2", "prog.exe", "open", "end"}},
        {"prog.exe a\\\"b", {"2", "prog.exe", "a\\\"b", "end"}},  // no escapes
        {"\"C:\\prog.exe a b", {"null 0"}},                       // the program's quote never closes
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SplitInPeer(c.line)) << c.line;

    // At most 128 arguments after the program are kept.
    std::string many = "prog.exe";
    for (int i = 0; i < 140; ++i)
        many += " " + std::to_string(i);
    std::vector<std::string> got = SplitInPeer(many);
    ASSERT_EQ(130u, got.size());
    EXPECT_EQ("128", got[0]);
    EXPECT_EQ("126", got[128]);
    EXPECT_EQ("end", got[129]);

    // In this process too, entry 0 is the program.
    uint32_t count = 0;
    char** list = ConvertCommandLineToArgcArgv(&count);
    ASSERT_NE(nullptr, list);
    ASSERT_GE(count, 1u);
    EXPECT_NE(std::string::npos, std::string(list[0]).find("runtime_tests"));
    EXPECT_EQ(nullptr, list[count]);
}
