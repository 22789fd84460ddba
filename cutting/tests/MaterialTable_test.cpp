// The cutter material table: its INI file, rows, limits and write failures, and the
// interface's members on top of it.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/driver/DRV_O_MaterialTable.h"

#include "cutting/tests/CuttingFixtures.h"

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

// A number of the table that no row can hold is refused in words naming the file and the key,
// by the table and through the interface; the profile functions wrapped it or read 1 or 0.
// Sound numbers at the ends of the range, with blanks around them, read as they stand.
TEST(CuttingMaterialTable, NumbersNoRowCanHoldAreRefusedByName)
{
    const std::string file = TempPath("damaged_materials.tab");
    struct Case {
        const char* key;
        const char* value;
        bool sound;
        int32_t read;
    } cases[] = {
        {"MatStratification03", "99999999999999999999", false, 0},
        {"MatTraverse03", "2147483648", false, 0},
        {"MatFliped03", "-2147483649", false, 0},
        {"MatTraverse03", "1e309", false, 0},
        {"MatStratification03", "nan", false, 0},
        {"MatFliped03", "12abc", false, 0},
        {"MatTraverse03", " 2147483647 ", true, 2147483647},
        {"MatStratification03", "-2147483648", true, INT32_MIN},
        {"MatFliped03", "+7", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        DeleteFileA(file.c_str());
        ASSERT_TRUE(WritePrivateProfileStringA("Sarvel\\DerOda", c.key, c.value, file.c_str()));
        DRV_O_MaterialTable t("Ombrel", "Sarvel\\DerOda");
        t.SetFile(file.c_str());
        if (c.sound) {
            MaterialInf* table = t.ReadTable();
            ASSERT_NE(nullptr, table);
            const MaterialRec& r = *table->Rows[3];
            EXPECT_EQ(c.read, std::string(c.key) == "MatTraverse03" ? r.Traverse
                              : std::string(c.key) == "MatFliped03" ? r.Flipped : r.Spread);
            EXPECT_TRUE(t.GetFault().empty());
            continue;
        }
        int thrown = 0;
        try {
            t.ReadTable();
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(13, thrown);
        for (const std::string& part : {file, std::string(c.key)})
            EXPECT_NE(std::string::npos, t.GetFault().find(part)) << t.GetFault();
        thrown = 0;
        try {
            t.ReadRow(3);
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(13, thrown);
        EXPECT_NO_THROW(t.ReadRow(4));
    }
    // Through the interface: no table, the file error.
    ScratchRoot root;
    root.AddVCD(1, 0x1000, "HP");
    root.SetString("", "MatPathFile", file.c_str());
    DeleteFileA(file.c_str());
    ASSERT_TRUE(WritePrivateProfileStringA(root.Product(), "MatTraverse05", "2147483648", file.c_str()));
    DRV_O_DERODA d("-1", root.Root(), root.Product(), MTH_Units::MM);
    d.SetPathJobs(TempPath("damaged_material_jobs.bin").c_str());
    d.SelectVCD(1);
    ASSERT_EQ(1, d.InitDriver());
    EXPECT_EQ(nullptr, d.GetMaterialTable());
    EXPECT_EQ(19, d.GetError());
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

namespace {
const char* const SAVER_VARIABLE = "SV_MATERIAL_SAVER";

// Every row of generation g: the reader can tell which save a row came from.
void FillGeneration(MaterialInf* table, int g)
{
    for (int i = 0; i < 30; ++i) {
        snprintf(table->Rows[i]->Name, 65, "Leather %d of save %d", i, g);
        table->Rows[i]->Spread = g;
        table->Rows[i]->Traverse = g + i;
        table->Rows[i]->Flipped = g % 2;
    }
}

// The generation every row of the file holds, or -1 when the rows differ (or one is missing).
int GenerationOf(const std::string& file)
{
    DRV_O_MaterialTable t("Ombrel", "Sarvel\\DerOda");
    t.SetFile(file.c_str());
    MaterialInf* table = t.ReadTable();
    int g = table->Rows[0]->Spread;
    for (int i = 0; i < 30; ++i) {
        char name[80];
        snprintf(name, sizeof(name), "Leather %d of save %d", i, g);
        if (strcmp(name, table->Rows[i]->Name) != 0 || table->Rows[i]->Spread != g ||
            table->Rows[i]->Traverse != g + i || table->Rows[i]->Flipped != g % 2)
            return -1;
    }
    return g;
}

// Started as a child of the test below: saves one generation after the other until killed.
// It runs before the test program's start-up, so it reads nothing through the library.
bool SaveUntilKilled()
{
    char file[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(SAVER_VARIABLE, file, sizeof(file));
    if (n == 0 || n >= sizeof(file))
        return false;
    static char names[30][65];
    static MaterialRec rows[30];
    static MaterialRec* pointers[30];
    for (int i = 0; i < 30; ++i) {
        rows[i].Name = names[i];
        pointers[i] = &rows[i];
    }
    MaterialInf table = {pointers, 30, 64};
    DRV_O_MaterialTable t("Ombrel", "Sarvel\\DerOda");
    t.SetFile(file);
    for (int g = int(GetPrivateProfileIntA("Sarvel\\DerOda", "MatStratification00", 0, file)) + 1;; ++g) {
        FillGeneration(&table, g);
        if (!t.WriteTable(&table))
            ExitProcess(3);
    }
}
const bool g_saver = SaveUntilKilled();
}  // namespace

// A save stopped at any moment leaves the old table or the new one, each whole, in the format
// the rows are written in one by one.
TEST(CuttingMaterialTable, AKilledSaveLeavesAWholeTable)
{
    EXPECT_FALSE(g_saver);
    const std::string file = TempPath("killed.tab");
    const std::string single = TempPath("single.tab");
    DeleteFileA(file.c_str());
    DeleteFileA(single.c_str());
    {
        DRV_O_MaterialTable t("Ombrel", "Sarvel\\DerOda");
        t.SetFile(file.c_str());
        MaterialInf* table = t.ReadTable();
        FillGeneration(table, 1);
        ASSERT_EQ(1, t.WriteTable(table));
        DRV_O_MaterialTable rows("Ombrel", "Sarvel\\DerOda");
        rows.SetFile(single.c_str());
        for (int i = 0; i < 30; ++i) {
            const MaterialRec* r = table->Rows[i];
            ASSERT_EQ(1, rows.WriteRow(i, r->Name, r->Spread, r->Traverse, r->Flipped));
        }
    }
    EXPECT_EQ(ReadFileBytes(single), ReadFileBytes(file));
    // Another section of the file stays as it was.
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "kept", "yes", file.c_str()));
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());

    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, sizeof(program));
    SetEnvironmentVariableA(SAVER_VARIABLE, file.c_str());
    srand(88);
    int last = 1, moved = 0;
    for (int round = 0; round < 20; ++round) {
        std::string command = std::string("\"") + program + "\" --gtest_filter=None";
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        // Killed at some moment while it saves: once a save of its own has landed.
        for (int wait = 0; wait < 300 && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; ++wait) {
            const int seen = GenerationOf(file);
            EXPECT_NE(-1, seen) << "a reader saw a table mixed of two saves in round " << round;
            if (seen > last)
                break;
            Sleep(50);
        }
        Sleep(DWORD(rand() % 40));
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, 10000);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        EXPECT_EQ(9u, code) << "the saver stopped by itself in round " << round;
        const int g = GenerationOf(file);
        ASSERT_GE(g, last) << "round " << round << ": a table mixed of two saves or lost";
        moved += g > last;
        last = g;
        char kept[8] = "";
        GetPrivateProfileStringA("Other", "kept", "", kept, sizeof(kept), file.c_str());
        EXPECT_STREQ("yes", kept) << "round " << round;
    }
    SetEnvironmentVariableA(SAVER_VARIABLE, nullptr);
    EXPECT_EQ(20, moved) << "a saver did not save";
}
