// Every deliverable is a real module in the program's folder: it loads by full path, and
// the libraries that carry no logic export nothing.
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kLibraries[] = {"SVNest.dll", "SVCa.dll", "SVDigit.dll", "Drivers.dll", "Hidebook.dll",
                                  "YRPE.dll", "Digitise.dll", "YRDLL.dll", "Preview.dll", "Nestomat.dll"};

TEST(Deliverables, EveryLibraryLoadsByFullPath)
{
    for (const char* name : kLibraries) {
        HMODULE m = LoadModuleFromProgramFolder(name);
        EXPECT_NE(nullptr, m) << name << " error " << GetLastError();
        if (m)
            FreeLibrary(m);
    }
    std::string exe = GetProgramFolder() + "SarvelMan.exe";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(exe.c_str()));
}

// Every named resource that the module's directory lists is found again by name: the loader
// searches names in sorted order, so one out of order cannot be found.
struct NamedResource {
    std::string type, name;
};

BOOL CALLBACK CollectName(HMODULE, LPCSTR type, LPSTR name, LONG_PTR out)
{
    if (!IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<NamedResource>*>(out)->push_back(
            {IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(type)) : type, name});
    return TRUE;
}

BOOL CALLBACK CollectType(HMODULE module, LPSTR type, LONG_PTR out)
{
    EnumResourceNamesA(module, type, CollectName, out);
    return TRUE;
}

TEST(Deliverables, EveryNamedResourceIsFoundByName)
{
    std::vector<std::string> files(std::begin(kLibraries), std::end(kLibraries));
    files.push_back("SarvelMan.exe");
    for (const std::string& file : files) {
        HMODULE m = LoadLibraryExA((GetProgramFolder() + file).c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(nullptr, m) << file;
        std::vector<NamedResource> names;
        EnumResourceTypesA(m, CollectType, reinterpret_cast<LONG_PTR>(&names));
        for (const NamedResource& r : names)
            EXPECT_NE(nullptr, FindResourceA(m, r.name.c_str(), r.type.c_str())) << file << ": " << r.type << " " << r.name;
        // The language selection dialog that every module with the common library carries.
        if (file != "Nestomat.dll") {
            EXPECT_NE(nullptr, FindResourceA(m, "LANGSELBOX", MAKEINTRESOURCEA(5))) << file;
        }
        FreeLibrary(m);
    }
}

TEST(Deliverables, NestomatExportsNothing)
{
    HMODULE m = LoadModuleFromProgramFolder("Nestomat.dll");
    ASSERT_NE(nullptr, m);
    EXPECT_TRUE(svtest::ListExports(m).empty());
    EXPECT_EQ(nullptr, GetProcAddress(m, "NestomatDll"));
    FreeLibrary(m);
}

TEST(Deliverables, ExportListingReadsNames)
{
    HMODULE m = LoadModuleFromProgramFolder("CrossProbe.dll");
    ASSERT_NE(nullptr, m);
    std::vector<std::string> names = svtest::ListExports(m);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "_Z11CreateProbev"));
    FreeLibrary(m);
}

}  // namespace
