// The crash-recovery nest: while a nest is cut, a copy of it is kept in the user's temporary
// folder, so that a nest cut when the program died can be brought back by the next start. One
// file per cutting table: the left (or only) table's and the right table's, so that a cut on one
// table never replaces or deletes the other's.
#pragma once
#include <cstddef>
#include <cstdint>

struct HN_NestSession;

// The file of a table side (0 left, 1 right) into out (at most size bytes with the NUL); 0 when
// the temporary folder or the name does not fit, or the name is longer than a path may be (it
// is then reported, and counts as absent).
int HN_CrashFileName(int side, char* out, size_t size);
// 1 when the side's file is there: a failure to read its attributes counts as absent only for
// file not found, path not found, too many open files and access denied.
uint8_t CrashFileExists(int side);
// Either side's file is there.
uint8_t CrashFileExistsAny();
// The side whose nest the order manager offers to resume (GetCrashCutName names its file): the
// left table's while it is there, else the right one's; -1 when neither is there.
int HN_OfferedCrashSide();
// The side whose file a session cuts into: its calibration side.
int HN_CrashSide(const HN_NestSession& s);
// The session's nest saved under its side's file.
void SaveCrashFile(HN_NestSession& s);
// The offered side's file loaded, when the run has a window for that table (a header of the
// other side goes to the partner); the other table's nest is left for a resume of its own, in
// which it is offered by its own order's name. The side loaded, or -1. The file stays until the
// run ends or the next cut replaces it.
int LoadCrashFile(HN_NestSession& s);
// The side's file removed; failures ignored.
void DeleteCrashFile(int side);
// Both files removed.
void DeleteCrashFiles();
