/*
 * Finds and loads the order manager's module libraries by full path. A module number picks a file
 * name from one table, while the folder and the remembered answers sit in one state shared by the
 * whole process. The presence test loads a library once, releases it and keeps the answer until
 * the folder is set again or the memory is cleared.
 */
#include "ordermanager/OM_Modules.h"
#include "common/ModulePath.h"
#include "runtime/Log.h"

namespace {

// Indexed by the OmModule value, so the order must follow the enum.
const char* const kFileNames[int(OmModule::Count)] = {"SVNEST.DLL", "SVDIGIT.DLL", "YRPE.DLL", "DIGITISE.DLL",
                                                      "Hidebook.DLL"};

struct Presence {
    std::string folder;  // empty: the program's folder
    // -1 means not tested yet. Each module needs its own -1 here: an omitted one would start as 0
    // and read as absent.
    signed char known[int(OmModule::Count)] = {-1, -1, -1, -1, -1};
};

Presence& State()
{
    static Presence state;
    return state;
}

bool Valid(OmModule module)
{
    return int(module) >= 0 && module < OmModule::Count;
}

}  // namespace

const char* ModuleFileName(OmModule module)
{
    return Valid(module) ? kFileNames[int(module)] : "";
}

std::string ModuleFolder()
{
    const std::string& folder = State().folder;
    return folder.empty() ? GetProgramFolder() : folder;
}

HMODULE LoadOmModule(OmModule module)
{
    if (!Valid(module))
        return nullptr;
    const std::string folder = ModuleFolder();
    if (folder.empty())
        return nullptr;
    // The module's own folder is searched for the libraries it needs.
    return LoadLibraryExA((folder + kFileNames[int(module)]).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

int IsModulePresent(OmModule module)
{
    if (!Valid(module))
        return 0;
    signed char& known = State().known[int(module)];
    if (known < 0) {
        const std::string path = ModuleFolder() + kFileNames[int(module)];
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // Set before the tests, so a missing file or a failed load is remembered as 0 and not
        // tried again.
        known = 0;
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (HMODULE loaded = LoadOmModule(module)) {
                FreeLibrary(loaded);
                known = 1;
            } else {
                log_debug("Sarvel->module %s does not load (error %lu)", path.c_str(), GetLastError());
            }
        }
    }
    return known;
}

int IsNestModulePresent()
{
    return IsModulePresent(OmModule::Nest);
}

int IsDigitModulePresent()
{
    return IsModulePresent(OmModule::Digit);
}

int IsEditorModulePresent()
{
    return IsModulePresent(OmModule::Editor);
}

int IsTabletModulePresent()
{
    return IsModulePresent(OmModule::Tablet);
}

int IsMaterialModulePresent()
{
    return IsModulePresent(OmModule::Material);
}

void SetModuleFolderForTests(const std::string& folder)
{
    State().folder = folder.empty() || folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\";
    ClearModulePresenceForTests();
}

void ClearModulePresenceForTests()
{
    for (signed char& k : State().known)
        k = -1;
}
