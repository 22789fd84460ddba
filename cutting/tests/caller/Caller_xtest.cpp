// A station's view: only the exported header and SVCa.dll.
#include "cutting/DRV_O_DERODA.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(CuttingCaller, ConstructLanguageVersionTextsDelete)
{
    char root[64];
    // The process id gives concurrent runs separate registry keys; 11 letters plus at most 10
    // digits fit the 64 bytes.
    snprintf(root, sizeof(root), "SvCutCaller%lu", GetCurrentProcessId());
    DRV_O_DERODA* d = new DRV_O_DERODA("-1", root, "Sarvel\\DerOda", MTH_Units::MM);
    d->SetLanguage(1033);
    EXPECT_EQ(30300, d->GetSerialNumber());
    EXPECT_EQ(0, d->GetError());
    EXPECT_STREQ("Device timeout.", d->GetErrorTxt(21));
    // A negative code still yields a text, the internal error one.
    EXPECT_STREQ("Internal error.", d->GetErrorTxt(-1));
    EXPECT_EQ(0, d->InitDriver());
    // Read before CloseDriver, whose own failure replaces this 6 with 1.
    EXPECT_EQ(6, d->GetError());
    EXPECT_EQ(0, d->CloseDriver());
    EXPECT_EQ(1, d->GetError());
    delete d;
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + root).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\") + root).c_str());
}
