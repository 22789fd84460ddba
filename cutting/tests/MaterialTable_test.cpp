// The cutter material table: its INI file, rows, limits and write failures, and the
// interface's members on top of it.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/api/DRV_O_MaterialTable.h"

#include "CuttingFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

TEST(CuttingMaterialTable, RowsInTheIniFile)
{
    std::string file = TempPath("materials.tab");
    DeleteFileA(file.c_str());
    DRV_O_MaterialTable t("Ombrel", "Sarvel\\DerOda");
    t.SetFile(file.c_str());
    MaterialInf* table = t.ReadTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(30, table->Count);
    EXPECT_EQ(64, table->NameSize);
    for (int i = 0; i < 30; ++i) {
        EXPECT_STREQ("Undefined Material", table->Rows[i]->Name);
        EXPECT_EQ(1, table->Rows[i]->Spread);
        EXPECT_EQ(1, table->Rows[i]->Traverse);
        EXPECT_EQ(0, table->Rows[i]->Flipped);
    }
    // A name of 70 characters is written as 64 and read back as 63; Count says nothing.
    std::string longName(70, 'n');
    snprintf(table->Rows[7]->Name, 65, "%s", "Leather 7");
    table->Rows[7]->Spread = 3;
    table->Rows[7]->Traverse = 4;
    table->Rows[7]->Flipped = 1;
    char name[80];
    snprintf(name, sizeof(name), "%s", longName.c_str());
    MaterialRec wide = {name, 2, 2, 2};
    MaterialRec* saved = table->Rows[29];
    table->Rows[29] = &wide;
    MaterialRec* skipped = table->Rows[12];
    table->Rows[12] = nullptr;
    table->Count = 5;
    ASSERT_EQ(1, t.WriteTable(table));
    table->Rows[29] = saved;
    table->Rows[12] = skipped;
    EXPECT_EQ(64u, strlen(name));
    char value[128];
    GetPrivateProfileStringA("Sarvel\\DerOda", "MatName07", "", value, sizeof(value), file.c_str());
    EXPECT_STREQ("Leather 7", value);
    EXPECT_EQ(3u, GetPrivateProfileIntA("Sarvel\\DerOda", "MatStratification07", 0, file.c_str()));
    EXPECT_EQ(4u, GetPrivateProfileIntA("Sarvel\\DerOda", "MatTraverse07", 0, file.c_str()));
    EXPECT_EQ(1u, GetPrivateProfileIntA("Sarvel\\DerOda", "MatFliped07", 0, file.c_str()));
    GetPrivateProfileStringA("Sarvel\\DerOda", "MatName12", "absent", value, sizeof(value), file.c_str());
    EXPECT_STREQ("absent", value);  // a null row is skipped
    MaterialInf* again = t.ReadTable();
    EXPECT_EQ(table, again);  // one table, read afresh
    EXPECT_EQ(std::string(63, 'n'), std::string(again->Rows[29]->Name));
    EXPECT_STREQ("Leather 7", again->Rows[7]->Name);
}

TEST(CuttingMaterialTable, AFileThatCannotBeWrittenIsReported)
{
    DRV_O_MaterialTable t("Ombrel", "Sarvel\\DerOda");
    t.SetFile("Z:\\no\\such\\folder\\materials.tab");
    MaterialInf* table = t.ReadTable();
    ASSERT_NE(nullptr, table);
    snprintf(table->Rows[0]->Name, 65, "%s", "Edited");
    EXPECT_EQ(0, t.WriteTable(table));
    EXPECT_STREQ("Edited", table->Rows[0]->Name);  // the rows stay
    MaterialInf empty = {nullptr, 30, 64};
    EXPECT_THROW(t.WriteTable(&empty), int);
    char buffer[MAX_PATH];
    EXPECT_EQ(TestFolder() + "SV_CAMAT.TAB", std::string(DRV_O_MaterialTable::DefaultFile(buffer, sizeof(buffer))));
}

TEST(CuttingMaterialTable, ThroughTheInterface)
{
    ScratchRoot root;
    root.AddVCD(1, 0x1000, "HP");
    std::string file = TempPath("vcd_materials.tab");
    DeleteFileA(file.c_str());
    root.SetString("", "MatPathFile", file.c_str());
    DRV_O_DERODA d("-1", root.Root(), root.Product(), MTH_Units::MM);
    d.SetPathJobs(TempPath("material_jobs.bin").c_str());
    d.SelectVCD(1);
    ASSERT_EQ(1, d.InitDriver());
    MaterialInf* table = d.GetMaterialTable();
    ASSERT_NE(nullptr, table);
    snprintf(table->Rows[2]->Name, 65, "%s", "Suede");
    ASSERT_EQ(1, d.SetMaterialTable(table));
    char value[128];
    GetPrivateProfileStringA(root.Product(), "MatName02", "", value, sizeof(value), file.c_str());
    EXPECT_STREQ("Suede", value);
    EXPECT_EQ(0, d.SetMaterialTable(nullptr));
    EXPECT_EQ(2, d.GetError());
    // A table file that cannot be written: 0 with error 19, nothing reported as saved.
    root.SetString("", "MatPathFile", "Z:\\no\\such\\folder\\m.tab");
    ASSERT_EQ(1, d.InitDriver());
    table = d.GetMaterialTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(0, d.SetMaterialTable(table));
    EXPECT_EQ(19, d.GetError());
}
