// The VCD list: numbering, selection, renaming, copying, removal, listing, description,
// export and import, and the driver factory.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/output/DRV_O_VCDNumbers.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/TestModel.h"

#include "common/OPT_RegOptions.h"
#include "common/SvHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
std::unique_ptr<DRV_O_DERODA> Make(const ScratchRoot& root)
{
    return std::unique_ptr<DRV_O_DERODA>(new DRV_O_DERODA("-1", root.Root(), root.Product(), MTH_Units::MM));
}

// Reads the device list into pairs that can be compared in one go. GetAllVCD hands over an array
// ended by a null pointer; the entries and the array are separate heap blocks, so each entry is
// freed first and the array last.
std::vector<std::pair<int, std::string>> List(DRV_O_DERODA& d)
{
    std::vector<std::pair<int, std::string>> out;
    DRV_O_DERODA_Info** all = d.GetAllVCD();
    // A null result looks the same as an empty list here, which is why the first test below checks
    // the raw array itself.
    if (!all)
        return out;
    for (DRV_O_DERODA_Info** p = all; *p; ++p) {
        out.push_back({(*p)->Number, (*p)->Name});
        SvHeapFree(*p);
    }
    SvHeapFree(all);
    return out;
}

DRV_O_DERODA_Info Info(int n, const char* name)
{
    // A name longer than the field is cut, and the rest of the record stays zero.
    DRV_O_DERODA_Info i = {};
    snprintf(i.Name, sizeof(i.Name), "%s", name);
    i.Number = n;
    return i;
}
}  // namespace

TEST(CuttingVCD, NumberingAndSelection)
{
    ScratchRoot root;
    {
        auto d = Make(root);
        DRV_O_DERODA_Info** all = d->GetAllVCD();
        ASSERT_NE(nullptr, all);
        // With no devices the result is an array holding just the end marker, not a null pointer.
        EXPECT_EQ(nullptr, all[0]);
        SvHeapFree(all);
        EXPECT_EQ(0, d->SelectVCD(1));
        // Error 6 stands for a number that is in range but not in use; numbers out of range give
        // 25, as checked further down.
        EXPECT_EQ(6, d->GetError());
    }
    int32_t table[100] = {};
    // Index 0 is not a device number, so an empty table gives 1 and a result of 0 can mean that
    // nothing is free.
    EXPECT_EQ(1, DRV_O_LowestFreeVCD(table));
    table[1] = table[2] = table[4] = 1;
    // With 1, 2 and 4 taken the gap at 3 is found; freeing 2 below makes that the lowest again.
    EXPECT_EQ(3, DRV_O_LowestFreeVCD(table));
    table[2] = 0;
    EXPECT_EQ(2, DRV_O_LowestFreeVCD(table));
    for (int i = 1; i < 100; ++i)
        table[i] = 1;
    EXPECT_EQ(0, DRV_O_LowestFreeVCD(table));

    root.AddVCD(1, TEST_MODEL_CODE, "One");
    root.AddVCD(2, TEST_MODEL_CODE, nullptr);
    root.AddVCD(4, TEST_MODEL_CODE, "Four");
    auto d = Make(root);
    // Device 2 was added without a name and is listed under a substitute text. The unused number 3
    // is left out rather than shown as a gap.
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "One"}, {2, "Undefined Name"}, {4, "Four"}}), List(*d));
    EXPECT_EQ(4, d->SelectVCD(4));
    DRV_O_DERODA_Info bad = Info(100, "x");
    // One number above the range and one below it; selecting, renaming, describing and removing
    // must all turn them down with the same error.
    for (int n : {100, -5}) {
        SCOPED_TRACE(n);
        bad.Number = n;
        EXPECT_EQ(0, d->SelectVCD(n));
        EXPECT_EQ(25, d->GetError());
        EXPECT_EQ(0, d->SetVCD(&bad));
        EXPECT_EQ(25, d->GetError());
        EXPECT_EQ(nullptr, d->GetInfoVCD(n, MTH_Units::MM));
        EXPECT_EQ(25, d->GetError());
        EXPECT_EQ(0, d->RemoveVCD(n));
        EXPECT_EQ(25, d->GetError());
    }
    EXPECT_EQ(0, d->SelectVCD(nullptr));
    EXPECT_EQ(2, d->GetError());
    DRV_O_DERODA_Info two = Info(2, "Second");
    EXPECT_EQ(1, d->SetVCD(&two));
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "One"}, {2, "Second"}, {4, "Four"}}), List(*d));
    EXPECT_EQ(1, d->RemoveVCD(2));
    // The count falls from 3 to 2, and 2 + 1 is the 3 compared here.
    EXPECT_EQ(3u, root.GetDword("VCD", "numVCD", 0) + 1);
    EXPECT_EQ(0, d->SelectVCD(2));
    EXPECT_EQ(6, d->GetError());
}

TEST(CuttingVCD, CopyAndRemove)
{
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "Source");
    // This value sits in a subkey of the source, so finding it under VCD3 later shows that the
    // copy takes subkeys along.
    root.SetDword("VCD\\VCD1\\out", "method", 9);
    root.AddVCD(3, 0x1000, "Old three");
    // Only the target has "unit", which makes it the value that tells copying over from replacing
    // the whole key.
    root.SetDword("VCD\\VCD3", "unit", 40);
    auto d = Make(root);
    // Onto a number in use: values overwritten, renamed, count kept.
    DRV_O_DERODA_Info target = Info(3, "Copy");
    EXPECT_EQ(1, d->CopyVCD(&target, 1));
    EXPECT_EQ(2u, root.GetDword("VCD", "numVCD", 0));
    EXPECT_EQ(TEST_MODEL_CODE, root.GetDword("VCD\\VCD3", "TypDriver", 0));
    EXPECT_EQ(9u, root.GetDword("VCD\\VCD3\\out", "method", 0));
    EXPECT_EQ(40u, root.GetDword("VCD\\VCD3", "unit", 0));  // copied over, not removed first
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{1, "Source"}, {3, "Copy"}}), List(*d));
    // From an absent source nothing is copied; the new number is named and in use.
    DRV_O_DERODA_Info fresh = Info(5, "Fresh");
    // Number 60 is in range but has no key. The call still succeeds, the driver code reads back as
    // the default 0, and the count rises from 2 to 3.
    EXPECT_EQ(1, d->CopyVCD(&fresh, 60));
    EXPECT_EQ(0u, root.GetDword("VCD\\VCD5", "TypDriver", 0));
    EXPECT_EQ(3u, root.GetDword("VCD", "numVCD", 0));
    // Out of range: nothing written.
    std::string before = root.Dump();
    // These are the nearest numbers outside the valid range of 1 to 99.
    for (int n : {0, 100}) {
        DRV_O_DERODA_Info t = Info(n, "Never");
        EXPECT_EQ(0, d->CopyVCD(&t, 1));
        EXPECT_EQ(25, d->GetError());
    }
    EXPECT_EQ(before, root.Dump());
    // Removing a number whose key is absent changes nothing.
    root.AddVCD(7, TEST_MODEL_CODE, "Seven");
    // A new object is built after VCD7 was added, so that its list includes the number.
    auto e = Make(root);
    // The key is deleted through the registry itself, without e being told.
    RegDeleteTreeA(HKEY_CURRENT_USER, root.Key("VCD\\VCD7").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, root.Key("VCD\\VCD7").c_str());
    EXPECT_EQ(0, e->RemoveVCD(7));
    // Numbers 1, 3, 5 and 7 still count as in use, since a removal that fails must not lower the
    // count.
    EXPECT_EQ(4u, root.GetDword("VCD", "numVCD", 0));
    // The object still accepts 7 with its key gone, so the numbers in use are held in memory and
    // not looked up again for each selection.
    EXPECT_EQ(7, e->SelectVCD(7));
    // A VCD with subkeys of every kind goes as a whole tree.
    root.SetDword("VCD\\VCD3\\preview", "x", 1);
    root.SetDword("VCD\\VCD3\\extra\\deeper", "y", 2);
    // The nested key "extra\deeper" makes a removal that handles only known subkeys, or only one
    // level, fail the check that follows.
    EXPECT_EQ(1, e->RemoveVCD(3));
    EXPECT_FALSE(root.Exists("VCD\\VCD3"));
    EXPECT_EQ(3u, root.GetDword("VCD", "numVCD", 0));
    EXPECT_EQ(0, e->SelectVCD(3));
}

TEST(CuttingVCD, NewVcdWithEveryNumberTaken)
{
    ScratchRoot root;
    // Fills 1 to 99, the whole range, so that no free number is left for NewVCD.
    for (int n = 1; n < 100; ++n)
        root.AddVCD(n, TEST_MODEL_CODE, nullptr);
    auto d = Make(root);
    EXPECT_EQ(0, d->NewVCD(nullptr, "full"));
    EXPECT_EQ(25, d->GetError());
    // The list is still full, yet the error is now 2 and not 25: the missing name is noticed
    // before a free number is looked for.
    EXPECT_EQ(0, d->NewVCD(nullptr, nullptr));
    EXPECT_EQ(2, d->GetError());
}

// Describing a device asks its driver for the model name and the area, while the caller may be
// connected to another device. The test connects device 1, describes device 2 twice, and then
// sends bytes through the first connection.
TEST(CuttingVCD, InfoLeavesTheCallersDriverConnected)
{
    ScratchRoot root;
    RecordingOutput out;
    root.AddVCD(1, TEST_MODEL_CODE, "Caller");
    root.AddVCD(2, TEST_MODEL_CODE, "Described");
    // The setting is stored as an unsigned value, so -2 is written as 0xFFFFFFFE.
    root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    auto d = Make(root);
    d->SetPathJobs(TempPath("info_jobs.bin").c_str());
    // The order matters: InitDriver builds the driver of the selected number, and ConnectDriver
    // then opens the output for that driver.
    ASSERT_EQ(1, d->SelectVCD(1));
    ASSERT_EQ(1, d->InitDriver());
    ASSERT_EQ(1, d->ConnectDriver(nullptr, 1));
    DRV_O_DERODA_InfoVCD* info = d->GetInfoVCD(2, MTH_Units::MM_1000);
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("Described", info->Name);
    EXPECT_STREQ("Test Model", info->Model);
    EXPECT_EQ(2, info->Number);
    EXPECT_EQ(30300, info->Version);
    // The model reports 1200000 by 800000. In thousandths of a millimetre the figure stays as it
    // is; in millimetres, below, it is divided by 1000 to give 1200 by 800.
    EXPECT_FLOAT_EQ(1200000.0f, info->AreaX);
    info = d->GetInfoVCD(2, MTH_Units::MM);
    ASSERT_NE(nullptr, info);
    EXPECT_FLOAT_EQ(1200.0f, info->AreaX);
    EXPECT_FLOAT_EQ(800.0f, info->AreaY);
    // The caller's driver is still there, still connected, still on VCD 1.
    out.Out().bytes.clear();
    // Five is the length of the text without its final null. The bytes must arrive exactly so,
    // without the line end that the model sets for itself.
    EXPECT_EQ(1, d->ByPass("still", 5));
    EXPECT_EQ("still", out.Out().bytes);
    EXPECT_EQ(1, d->CloseDriver());
    EXPECT_EQ(1, d->FreeDriver());
    EXPECT_EQ(0, d->GetError());
}

// Follows drivers from building to deletion through the shared call log: devices whose driver
// can't be built come first, then one driver that replaces another.
TEST(CuttingFactory, BuildsAndFreesDrivers)
{
    ScratchRoot root;
    RecordingOutput out;
    root.AddVCD(1, TEST_MODEL_CODE, "Model");
    root.AddVCD(2, 0, "No model");
    root.AddVCD(3, 0x2010, "Unknown model");
    root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    auto d = Make(root);
    d->SetPathJobs(TempPath("factory_jobs.bin").c_str());
    // No driver exists yet at this point. These settings have to be kept and handed to the driver
    // built later, which is checked on first below.
    d->SetCalibrateFn(nullptr, 11);
    d->SetWMode(0);
    d->SelectVCD(2);
    EXPECT_EQ(0, d->InitDriver());
    // A driver code of 0 is reported like a device not in use, while a code that no class answers
    // to gives 16.
    EXPECT_EQ(6, d->GetError());
    d->SelectVCD(3);
    EXPECT_EQ(0, d->InitDriver());
    EXPECT_EQ(16, d->GetError());
    EXPECT_EQ(0, d->GetMetrics());
    EXPECT_EQ(1, d->GetError());  // no driver was left behind

    d->SelectVCD(1);
    // The log is shared by all test models and may hold entries from earlier tests; the counts of
    // "Destroy" below need it to start empty.
    TestModel::Calls().clear();
    ASSERT_EQ(1, d->InitDriver());
    TestModel* first = TestModel::Last();
    EXPECT_EQ(nullptr, first->GetCalibrateFn());
    EXPECT_EQ(11, first->GetCalibLParam());
    EXPECT_EQ(0, first->GetWMode());
    ASSERT_NE(nullptr, first->GetDefaultJob());
    EXPECT_STREQ("This is default job for Test Model", first->GetDefaultJob()->Name);
    ASSERT_EQ(1, d->ConnectDriver(nullptr, 1));
    int closesBefore = out.Out().closes;
    // A second InitDriver closes the first driver, then deletes it: one driver remains.
    ASSERT_EQ(1, d->InitDriver());
    // From here on first points to a deleted driver, so the checks below go through Last()
    // instead.
    EXPECT_EQ(closesBefore + 1, out.Out().closes);
    EXPECT_EQ(1, std::count(TestModel::Calls().begin(), TestModel::Calls().end(), std::string("Destroy")));
    d->SetCalibrateFn(DRV_O_CALIB_BUILTIN, 0);
    // With a driver in place the setting reaches it at once, and the built-in marker is turned
    // into the address of the default function.
    EXPECT_EQ(&DRV_O_Father::DefaultCalibrate, TestModel::Last()->GetCalibrateFn());
    ASSERT_EQ(1, d->ConnectDriver(nullptr, 1));
    EXPECT_EQ(1, d->CloseDriver());
    EXPECT_EQ(1, d->FreeDriver());
    EXPECT_EQ(0, d->GetError());
    // The second "Destroy" comes from FreeDriver; CloseDriver alone does not delete the driver.
    EXPECT_EQ(2, std::count(TestModel::Calls().begin(), TestModel::Calls().end(), std::string("Destroy")));
}

// Walks the factory's own table, so a class added there is tested without a change here.
TEST(CuttingFactory, EveryLandedCodeBuildsItsClass)
{
    int n = 0;
    const uint32_t* codes = DRV_O_FactoryCodes(&n);
    // An empty table would let the loop pass without checking anything.
    ASSERT_GE(n, 1);
    ScratchRoot root;
    for (int i = 0; i < n; ++i) {
        DRV_O_DriverCreator make = DRV_O_FindCreator(codes[i]);
        ASSERT_NE(nullptr, make);
        // The creator hands over ownership, and each driver is deleted at the end of its pass.
        std::unique_ptr<DRV_O_Father> driver(make(root.Root(), root.Product(), "", "", 1));
        ASSERT_NE(nullptr, driver);
        // A table row that pairs a code with the wrong class is caught here, because the class
        // reports its own code.
        EXPECT_EQ(codes[i], driver->GetTypeCode());
        EXPECT_NE(std::string(), driver->GetName());
    }
    EXPECT_EQ(nullptr, DRV_O_FindCreator(0x2010));
    EXPECT_EQ(nullptr, DRV_O_FindCreator(0));
}

namespace {
std::string WriteText(const std::string& name, const std::string& text)
{
    std::string path = TempPath(name);
    // Binary mode keeps each "\r\n" as written instead of turning it into "\r\r\n". The unnamed
    // stream closes at the end of the statement, so the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Imports a file with regedit and returns its exit code, or -1 when the process can't be started.
int RunRegedit(const std::string& file)
{
    // /S suppresses the prompts that would otherwise hold up the test, and the quotes allow spaces
    // in the path.
    std::string cmd = "regedit.exe /S \"" + file + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes a writable command line, hence the address of the string's own buffer.
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // Waits 30 seconds at most. If regedit is still running then, the exit code read below is
    // STILL_ACTIVE (259), which the caller's comparison with 0 turns into a failure.
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
}  // namespace

TEST(CuttingVCD, ExportAndImport)
{
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "First");
    root.AddVCD(2, 0x1001, "Second");
    root.SetDword("VCD\\VCD1\\out", "method", 9);
    root.SetString("VCD\\VCD1\\out", "OutFile", "C:\\cut\\out.plt");
    root.SetDword("VCD\\VCD2\\preview", "zoom", 3);
    // This picture of the whole scratch root is what both ways of importing must bring back,
    // including the subkeys and the device count.
    std::string before = root.Dump();
    std::string file = TempPath("vcds.reg");
    {
        auto d = Make(root);
        // The number -1 asks for all devices, so the file must also hold the subkey of device 2.
        ASSERT_EQ(1, d->ExportVCD(-1, file.c_str()));
        std::string text = ReadFileBytes(file);
        EXPECT_EQ(0u, text.find("REGEDIT4"));
        EXPECT_NE(std::string::npos, text.find("\\VCD\\VCD2\\preview]"));
        EXPECT_EQ(0, d->ExportVCD(-1, "Z:\\no\\such\\folder\\x.reg"));
        EXPECT_EQ(19, d->GetError());
    }
    // The exporting object is already gone, so the next one can't fall back on numbers held in
    // memory.
    RegDeleteTreeA(HKEY_CURRENT_USER, root.Key("VCD").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, root.Key("VCD").c_str());
    {
        auto d = Make(root);  // an empty list (its construction writes "Version")
        EXPECT_EQ(0, d->SelectVCD(2));
        ASSERT_EQ(1, d->ImportVCD(file.c_str()));
        EXPECT_EQ(2, d->SelectVCD(2));  // usable at once
        EXPECT_EQ(0, d->ImportVCD("Z:\\no\\such\\file.reg"));
        EXPECT_EQ(19, d->GetError());
    }
    EXPECT_EQ(before, root.Dump());
    // Wine's own regedit reads the same file into the same values.
    RegDeleteTreeA(HKEY_CURRENT_USER, root.Key("VCD").c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, root.Key("VCD").c_str());
    // No list object exists at this point, so the values compared next come from regedit alone.
    EXPECT_EQ(0, RunRegedit(file));
    EXPECT_EQ(before, root.Dump());
}

// A device file naming a device longer than the device list holds is refused whole, in words
// naming the value and the limit: imported, it would be a device the list never shows. A name
// the list holds is taken whole.
TEST(CuttingVCD, DeviceNamesTheListCannotHoldAreRefused)
{
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "First");
    auto d = Make(root);
    // 99 is the longest name that fits a field of 100 with its final null, and 100 is the first
    // that doesn't. The accepted length comes last because it leaves VCD9 in the registry.
    for (const size_t length : {size_t(300), size_t(100), size_t(99)}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        const std::string path = WriteText("longname.reg", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + root.Key("VCD\\VCD9") +
                                                               "]\r\n\"NameVCD\"=\"" + name + "\"\r\n");
        const std::string before = root.Dump();
        if (length > 99) {
            EXPECT_EQ(0, d->ImportVCD(path.c_str()));
            const std::string why = d->GetErrorReason();
            // The reason must name the value, its length and the limit, so that a user can mend
            // the file.
            EXPECT_NE(std::string::npos, why.find("\"NameVCD\" refused")) << why;
            EXPECT_NE(std::string::npos, why.find(std::to_string(length) + " characters")) << why;
            EXPECT_NE(std::string::npos, why.find("99")) << why;
            EXPECT_EQ(before, root.Dump());
            continue;
        }
        ASSERT_EQ(1, d->ImportVCD(path.c_str()));
        // The buffer holds 99 characters and the null, so a name cut short anywhere on the way
        // would show in the comparison.
        char read[100] = "";
        OPT_RegOptions(root.Root(), root.Product(), "VCD\\VCD9").GetString("NameVCD", "", read, sizeof read, 1);
        EXPECT_EQ(name, read);
        // Number 9 is not in use: the list does not show it, and the import says so.
        EXPECT_EQ(0, d->SelectVCD(9));
        const std::string note = d->GetImportNote();
        EXPECT_NE(std::string::npos, note.find("VCD9 \"" + name + "\":\n")) << note;
        // Only device 1 exists and new devices take the lowest free number: seven more fill 2 to
        // 8, and the eighth gets 9.
        EXPECT_NE(std::string::npos, note.find("with the 8th device added")) << note;
    }
}

// A device file whose keys are spelled in another case than the list's ("vcd\VCD100",
// "VCD\Vcd7"): the registry takes them for VCD100 and VCD7, and so does the import, by the rule
// of every device number: one no list holds is refused whole in words, a free one is written and
// named in the note, the template device is taken as it is.
TEST(CuttingVCD, DeviceKeysInAnotherCaseAreTheDevicesTheRegistryMakesOfThem)
{
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "First");
    auto d = Make(root);
    struct Case {
        const char* keys;  // as the file spells them
        int number;        // the device the registry makes of them
        bool refused;
    };
    const Case cases[] = {
        {"vcd\\VCD100", 100, true}, {"VCD\\vcd100", 100, true}, {"Vcd\\vcd0", 0, true},
        {"VCD\\Vcd7", 7, false},    {"Vcd\\VCD8", 8, false},    {"vcd\\vcd-1", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // The device key and its "out" subkey are both spelled the odd way, so the import has to
        // match the case of a subkey's parents as well.
        const std::string key = "[HKEY_CURRENT_USER\\" + root.Key() + "\\" + c.keys;
        const std::string path = WriteText("keycase.reg", "REGEDIT4\r\n\r\n" + key + "]\r\n\"NameVCD\"=\"Spelled\"\r\n\r\n" +
                                                              key + "\\out]\r\n\"method\"=dword:00000009\r\n");
        // Accepted cases leave their keys behind for the next pass, so the comparison needs a
        // fresh picture each time.
        const std::string before = root.Dump();
        const int imported = d->ImportVCD(path.c_str());
        const std::string note = d->GetImportNote();
        char read[100] = "";
        // Reads back under the usual spelling, whatever the file used, to show that the values
        // landed in the same key.
        OPT_RegOptions(root.Root(), root.Product(), ("VCD\\VCD" + std::to_string(c.number)).c_str())
            .GetString("NameVCD", "", read, sizeof read, 1);
        if (c.refused) {
            EXPECT_EQ(0, imported);
            EXPECT_EQ(2, d->GetError());
            const std::string why = d->GetErrorReason();
            // The message gives the device in the list's own spelling, not in that of the file.
            EXPECT_NE(std::string::npos, why.find("device VCD" + std::to_string(c.number) + " refused")) << why;
            EXPECT_EQ(before, root.Dump());
            EXPECT_STREQ("", read);
            continue;
        }
        ASSERT_EQ(1, imported);
        EXPECT_STREQ("Spelled", read);
        // VCD0 was refused above, so only -1 gets here. It is no number in the list, and no note
        // is due about when it would appear.
        if (c.number < 1) {
            EXPECT_EQ("", note);
            continue;
        }
        // The values are written, but the number is still not in use, so the device can't be
        // selected yet.
        EXPECT_EQ(0, d->SelectVCD(c.number));
        EXPECT_NE(std::string::npos, note.find("VCD" + std::to_string(c.number) + " \"Spelled\":\n")) << note;
    }
}

TEST(CuttingVCD, HostileImportsAreRefused)
{
    ScratchRoot root;
    root.AddVCD(1, TEST_MODEL_CODE, "First");
    auto d = Make(root);
    // A valid device section opens each file. If the import wrote as it read, VCD9 would exist by
    // the time the bad part is reached.
    std::string vcd = std::string("[HKEY_CURRENT_USER\\") + root.Key("VCD\\VCD9") + "]\r\n\"NameVCD\"=\"Nine\"\r\n";
    // The bad parts are a key in another hive, a key of the current user outside the program's
    // root, a value in the root itself instead of below its device list, and a line that is no
    // registry syntax.
    const std::pair<const char*, std::string> files[] = {
        {"machine", "REGEDIT4\r\n\r\n" + vcd + "\r\n[HKEY_LOCAL_MACHINE\\Software\\Evil]\r\n\"x\"=\"y\"\r\n"},
        {"run", "REGEDIT4\r\n\r\n" + vcd +
                    "\r\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n\"x\"=\"c:\\\\evil.exe\"\r\n"},
        {"jobpath", "REGEDIT4\r\n\r\n" + vcd + "\r\n[HKEY_CURRENT_USER\\" + root.Key() +
                        "]\r\n\"JobPathFile\"=\"c:\\\\elsewhere.bin\"\r\n"},
        {"badline", "REGEDIT4\r\n\r\n" + vcd + "this is not a registry line\r\n"},
    };
    // One picture serves all four files, because none of them may leave anything behind.
    std::string before = root.Dump();
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        std::string path = WriteText(std::string(f.first) + ".reg", f.second);
        EXPECT_EQ(0, d->ImportVCD(path.c_str()));
        EXPECT_EQ(2, d->GetError());
        EXPECT_EQ(before, root.Dump());
        EXPECT_EQ(0, d->SelectVCD(9));
    }
}
