// Every deliverable is a real module in the program's folder: it loads by full path, and
// the libraries that carry no logic export nothing.
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>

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
