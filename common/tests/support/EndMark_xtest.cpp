// The runner's end mark: a test program that starts another test program still counts only when
// it ran to its own end. The second program's closing lines reach the same output, so they must
// not stand for the first one's.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

bool Env(const char* name)
{
    char v[8];
    return GetEnvironmentVariableA(name, v, sizeof v) != 0;
}

// Runs this program once more with one test; its output comes back through a pipe.
std::string RunChild()
{
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0))
        return "no pipe";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=EndMark.TheSecondProgram";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    SetEnvironmentVariableA("SV_END_MARK_CHILD", "1");
    const BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("SV_END_MARK_CHILD", nullptr);
    CloseHandle(writeEnd);
    std::string out;
    if (started) {
        char buf[4096];
        DWORD got = 0;
        while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got)
            out.append(buf, got);
        WaitForSingleObject(pi.hProcess, 30000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return started ? out : "not started";
}

}  // namespace

TEST(EndMark, TheSecondProgram)
{
    if (!Env("SV_END_MARK_CHILD"))
        GTEST_SKIP() << "only as the program another test starts";
}

// The entry end_mark_cut_short sets SV_END_MARK_STOP: the program then ends with 0 right after the
// second program passed, as it does when its Wine server goes away, and the runner must count it
// failed.
TEST(EndMark, TheSecondProgramDoesNotGetTheMark)
{
    const std::string out = RunChild();
    EXPECT_NE(std::string::npos, out.find("[  PASSED  ] 1 test.")) << out;
    EXPECT_EQ(std::string::npos, out.find("[ END MARK ]")) << out;
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    if (Env("SV_END_MARK_STOP"))
        ExitProcess(0);
}
