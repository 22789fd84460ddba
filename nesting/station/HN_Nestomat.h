// The bridge to the automatic nesting library: the pieces still to be nested handed to its entry
// in one block, and the copies it places put on the window's nest.
#pragma once
#include "common/Points.h"
#include <string>

struct HN_NestSession;
struct HN_NestKus;

// 0 when the library cannot be loaded, else 1 (also when it has no entry).
int RunNestomat(HN_NestSession& s);
// Whether the library's file is in the program's folder (asked once).
bool IsNestomatPresent();
// The library's full path: the folder of the module that carries the station, or the folder
// given (tests; null or empty goes back to the module's folder). The presence is asked again.
std::string HN_NestomatPath();
void HN_SetNestomatFolder(const char* folder);

// Puts a copy of piece moved by pos (its outline's origin, the reference point, goes there) (the automatic placement's copies and the
// library's results); 1 put, 0 refused. check 1 tests the gap to the nested pieces. The default
// tests the material fit and appends the copy; the previous one is returned.
using HN_AutoPutFn = int (*)(HN_NestSession& s, const HN_NestKus& piece, tagAPOINT pos, int check);
HN_AutoPutFn HN_SetAutoPut(HN_AutoPutFn fn);
int HN_AutoPut(HN_NestSession& s, const HN_NestKus& piece, tagAPOINT pos, int check);
