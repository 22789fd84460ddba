// The bridge to the automatic nesting library: the pieces still to be nested handed to its entry
// in one block, and the copies it places put on the window's nest.
#pragma once
#include <string>

struct HN_NestSession;

// 0 when the library cannot be loaded, else 1 (also when it has no entry).
int RunNestomat(HN_NestSession& s);
// Whether the library's file is in the program's folder (asked once).
bool IsNestomatPresent();
// The library's full path: the folder of the module that carries the station, or the folder
// given (tests; null or empty goes back to the module's folder). The presence is asked again.
std::string HN_NestomatPath();
void HN_SetNestomatFolder(const char* folder);
