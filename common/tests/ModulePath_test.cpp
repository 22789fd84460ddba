/*
 * Checks the folder lookup against the path Windows reports for the running program, and that
 * loading a module answers null for an empty, null, unknown or path-bearing name.
 */
#include "common/ModulePath.h"
#include <gtest/gtest.h>

TEST(ModulePath, ProgramFolderEndsWithBackslashAndHoldsTheProgram)
{
    std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('\\', folder.back());
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(0, std::string(exe).rfind(folder, 0));
    EXPECT_EQ(folder, GetModuleFolder(GetOwnModule()));
}

TEST(ModulePath, RefusesNamesWithAPath)
{
    for (const char* bad : {"", "a\\b.dll", "../x.dll", "C:x.dll"})
        EXPECT_EQ(nullptr, LoadModuleFromProgramFolder(bad)) << bad;
    EXPECT_EQ(nullptr, LoadModuleFromProgramFolder(nullptr));
    EXPECT_EQ(nullptr, LoadModuleFromProgramFolder("NoSuchModule.dll"));
}
