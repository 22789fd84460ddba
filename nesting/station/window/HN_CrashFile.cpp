// The crash-recovery nest file.
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/CLS_File.h"
#include "runtime/Log.h"
#include <windows.h>
#include <cstdio>
#include <cstring>

namespace {

const char* const FileNames[2] = {"Tmp_Save_Cut.HNS", "Tmp_Save_Cut_R.HNS"};

}  // namespace

int HN_CrashFileName(int side, char* out, size_t size)
{
    if (!out || size == 0)
        return 0;
    out[0] = '\0';
    char folder[1024] = {};
    const DWORD n = GetTempPathA(1004, folder);
    if (n == 0 || n >= 1004)
        return 0;
    const int written = snprintf(out, size, "%s%s", folder, FileNames[side ? 1 : 0]);
    if (written < 0 || size_t(written) >= size) {
        out[0] = '\0';
        return 0;
    }
    // A name longer than a path may be cannot exist: asked about, the system answers with an
    // error that would count as "there".
    if (size_t(written) >= MAX_PATH) {
        static bool told = false;
        if (!told)
            log_error("Crash file %s: %d characters, longer than a path may be; no crash file can be kept there", out,
                      written);
        told = true;
        out[0] = '\0';
        return 0;
    }
    return 1;
}

uint8_t CrashFileExists(int side)
{
    char name[1100];
    if (!HN_CrashFileName(side, name, sizeof name))
        return 0;
    return PathIsTaken(name) ? 1 : 0;
}

uint8_t CrashFileExistsAny()
{
    return CrashFileExists(0) || CrashFileExists(1) ? 1 : 0;
}

int HN_OfferedCrashSide()
{
    return CrashFileExists(0) ? 0 : CrashFileExists(1) ? 1 : -1;
}

int HN_CrashSide(const HN_NestSession& s)
{
    return s.options && s.options->ilcalib.GetSide() ? 1 : 0;
}

void SaveCrashFile(HN_NestSession& s)
{
    char name[1100];
    if (HN_CrashFileName(HN_CrashSide(s), name, sizeof name))
        CrashNestSave(s, name);
}

int LoadCrashFile(HN_NestSession& s)
{
    // Only the nest the operator was asked about: the order manager opened its order for this
    // run. The other table's nest waits to be offered by its own name.
    const int side = HN_OfferedCrashSide();
    if (side < 0)
        return -1;
    const HN_NestSession* partner = s.partnerKey ? FindNestSession(s.partnerKey) : nullptr;
    // A table without a window here keeps its file for a run that has one.
    if (HN_CrashSide(s) != side && !(partner && HN_CrashSide(*partner) == side))
        return -1;
    char name[1100];
    if (!HN_CrashFileName(side, name, sizeof name))
        return -1;
    CrashNestLoad(s, name);
    return side;
}

void DeleteCrashFile(int side)
{
    char name[1100];
    if (HN_CrashFileName(side, name, sizeof name))
        DeleteFileA(name);
}

void DeleteCrashFiles()
{
    DeleteCrashFile(0);
    DeleteCrashFile(1);
}
