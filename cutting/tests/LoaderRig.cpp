/*
 * Gives a test its own copy of the loader library and exchanges everything with it through files
 * in that copy's folder: the script goes in, the call log and the received programs come out. The
 * constructor also redirects TMP and TEMP and replaces the loader's sleep, and the destructor
 * undoes this. The environment and the list of waits belong to the whole process, so a second rig
 * empties the list of the first.
 */
#include "cutting/tests/LoaderRig.h"

#include "cutting/output/DRV_O_Loader.h"

#include "common/tests/support/SvTestSupport.h"

#include "common/ModulePath.h"

#include <sstream>

namespace {
void CountWait(DWORD ms)
{
    LoaderRig::Waits().push_back(ms);
}

// A folder of its own below the install folder, where a loader library may be loaded from.
std::string LoaderFolder()
{
    const std::string base = GetProgramFolder() + "loaders\\";
    CreateDirectoryA(base.c_str(), nullptr);
    // The process id keeps parallel test runs apart and the counter keeps rigs of one run apart:
    // if 4120_0 exists, 4120_1 is tried. Any other error ends the search.
    for (unsigned i = 0;; ++i) {
        const std::string dir = base + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(i);
        if (CreateDirectoryA(dir.c_str(), nullptr))
            return dir + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return svtest::TempDir() + "\\";
    }
}

void RemoveFolder(const std::string& dir)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((dir + found.cFileName).c_str());
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    // Removes only an empty folder, so the files had to go first.
    RemoveDirectoryA(dir.c_str());
}

std::string GetEnv(const char* name)
{
    char value[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof(value));
    // An unset variable gives 0 and a value too long for the buffer gives the size needed; both
    // come back as an empty string.
    return n > 0 && n < sizeof(value) ? std::string(value) : std::string();
}
}  // namespace

std::vector<DWORD>& LoaderRig::Waits()
{
    static std::vector<DWORD> waits;
    return waits;
}

LoaderRig::LoaderRig(const char* variant)
{
    m_dir = LoaderFolder();
    std::string source = GetProgramFolder() + "wjloader\\" + variant + "\\WJLoader.dll";
    CopyFileA(source.c_str(), Library().c_str(), FALSE);
    m_temp = svtest::TempDir() + "\\";
    // The old values must be read before they are overwritten below.
    m_oldTmp = GetEnv("TMP");
    m_oldTemp = GetEnv("TEMP");
    SetEnvironmentVariableA("TMP", m_temp.c_str());
    SetEnvironmentVariableA("TEMP", m_temp.c_str());
    Waits().clear();
    DRV_O_SetLoaderSleep(&CountWait);
}

LoaderRig::~LoaderRig()
{
    DRV_O_SetLoaderSleep(nullptr);
    // Windows does not delete a library that is still loaded, so a channel using it has to be gone
    // before the rig.
    RemoveFolder(m_dir);
    // Empty stands for a variable that was not set; nullptr removes it again.
    SetEnvironmentVariableA("TMP", m_oldTmp.empty() ? nullptr : m_oldTmp.c_str());
    SetEnvironmentVariableA("TEMP", m_oldTemp.empty() ? nullptr : m_oldTemp.c_str());
}

void LoaderRig::Script(const std::string& text) const
{
    svtest::WriteFileBytes(m_dir + "WJLoader.script", text);
}

std::vector<std::string> LoaderRig::Calls() const
{
    std::vector<std::string> calls;
    std::istringstream in(svtest::ReadFileBytes(m_dir + "WJLoader.log"));
    std::string line;
    while (std::getline(in, line))
        calls.push_back(line);
    return calls;
}

void LoaderRig::ClearLog() const
{
    DeleteFileA((m_dir + "WJLoader.log").c_str());
}

std::string LoaderRig::Program(int k) const
{
    return svtest::ReadFileBytes(m_dir + "program" + std::to_string(k) + ".mcf");
}

int LoaderRig::ProgramFilesLeft() const
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((m_temp + "Excut*.MCF").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int n = 0;
    // The search handle already holds the first match, so counting comes before the next lookup.
    do
        ++n;
    while (FindNextFileA(h, &found));
    FindClose(h);
    return n;
}
