// Tests that write the editor's settings start and end with an empty "Sarvel\EditPiece".
#pragma once
#include "common/OPT_RegOptions.h"
#include <gtest/gtest.h>
#include <windows.h>

struct EditorRegistry : ::testing::Test {
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        OPT_RegOptions any;
        any.DeleteKey("Ombrel", "Sarvel\\EditPiece", nullptr, 1);
    }
    static bool KeyThere()
    {
        HKEY k;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\EditPiece", 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }
};
