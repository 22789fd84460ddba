// The test loader library in a folder of its own below the install folder, as a VCD's
// "pathExtendCutterDriver" names it, with its script and call log; the program files go to a temporary folder of the rig's own
// and the loader's waits are counted instead of slept.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class LoaderRig
{
public:
    // variant: "full" or "nofault" (the library without ClearFault).
    explicit LoaderRig(const char* variant = "full");
    ~LoaderRig();
    LoaderRig(const LoaderRig&) = delete;
    LoaderRig& operator=(const LoaderRig&) = delete;

    // The library's folder, with a trailing backslash.
    const std::string& Dir() const { return m_dir; }
    std::string Library() const { return m_dir + "WJLoader.dll"; }
    // The folder the program files are made in, with a trailing backslash.
    const std::string& TempFolder() const { return m_temp; }
    void Script(const std::string& text) const;
    // The calls logged so far, one a line; ClearLog forgets them.
    std::vector<std::string> Calls() const;
    void ClearLog() const;
    // The k-th program the library received (from 1), as bytes.
    std::string Program(int k) const;
    // Files named Excut*.MCF in the program folder.
    int ProgramFilesLeft() const;

    // The waits asked for since the rig was made, in milliseconds.
    static std::vector<DWORD>& Waits();

private:
    std::string m_dir;
    std::string m_temp;
    std::string m_oldTmp;
    std::string m_oldTemp;
};
