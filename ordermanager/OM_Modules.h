// The module libraries the order manager launches: one table of their file names, loaded by
// full path from the program's folder. Whether a module is there is tested once per run.
#pragma once
#include <windows.h>
#include <string>

enum class OmModule { Nest, Digit, Editor, Tablet, Material, Count };

// "SVNEST.DLL", "SVDIGIT.DLL", "YRPE.DLL", "DIGITISE.DLL", "Hidebook.DLL".
const char* ModuleFileName(OmModule module);
// The folder the modules are loaded from, with its trailing backslash.
std::string ModuleFolder();
// Loads the module by its full path; null when the file is missing or does not load (the
// caller frees a module it got).
HMODULE LoadOmModule(OmModule module);
// 1 when the module's file is there and loads (tested on the first call, then remembered; a
// file that is there but does not load is logged once).
int IsModulePresent(OmModule module);
int IsNestModulePresent();
int IsDigitModulePresent();
int IsEditorModulePresent();
int IsTabletModulePresent();
int IsMaterialModulePresent();

// For tests: load the modules from another folder (empty: the program's again); forgets what
// was remembered.
void SetModuleFolderForTests(const std::string& folder);
void ClearModulePresenceForTests();
