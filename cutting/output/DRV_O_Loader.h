// The external cutter loader library: the calls with which the output channel probes the
// machine at opening, hands the program files over at closing and stops a running program.
// The library is loaded by full path for each use and freed at its end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The full path of the library: the directory (absolute, with or without its trailing
// separator) and the model's file name joined with a separator. 1, or -1010 when either part is
// refused (a folder DRV_O_LoaderFolderRefused refuses, no plain file name).
int DRV_O_LoaderPath(const char* directory, const char* fileName, std::string& path);

// Code run from a loader library runs inside this program: it may come only from the install
// folder (the program's) or a folder below it. Why `directory` may not hold one (a network or
// device path, a relative one, one with "..", one outside the install folder), or null.
const char* DRV_O_LoaderFolderRefused(const char* directory);
// The same rule for a VCD value of an imported device file: the reason "pathExtendCutterDriver"
// is refused, or null (also for every other value). Fits OPT_RegOptions::ImportValueCheck.
const char* DRV_O_LoaderImportCheck(const std::string& key, const std::string& name, DWORD type,
                                    const std::string& data);

// Why this thread's last loader call refused the library (the folder or file name refused, a
// library outside the install folder or not a 64-bit image, the system's load error), for the
// operator; empty after DRV_O_ForgetLoaderRefusal and until the next refusal.
const char* DRV_O_LoaderRefusal();
void DRV_O_ForgetLoaderRefusal();

// At opening: 1, -1010 (not loaded) or -1004 (the machine stayed busy).
int DRV_O_LoaderProbe(const std::string& path, int port);
// At closing: 1, -1010, -1011 (an entry missing), -1012 (OpenDll refused) or -1003 (a program
// was refused).
int DRV_O_LoaderHandOver(const std::string& path, int port, uint16_t language, const std::vector<std::string>& files);
// Stop: 1, -1010 or -1011.
int DRV_O_LoaderStop(const std::string& path);

// Every wait of the loader calls goes through this function (tests count the waits instead of
// sleeping). Null restores Sleep.
typedef void (*DRV_O_LoaderSleepFn)(DWORD milliseconds);
void DRV_O_SetLoaderSleep(DRV_O_LoaderSleepFn fn);
