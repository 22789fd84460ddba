// The output channel's external loader methods against the test loader library: the probe at
// opening, the hand-over at closing, the stop, and the program files in every case.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/output/DRV_O_Loader.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/LoaderRig.h"
#include "cutting/tests/ModelStation.h"

#include "common/tests/support/SvTestSupport.h"

#include "common/ModulePath.h"
#include "common/OPT_RegOptions.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace {
const int EXT_COM5 = 17;

// A channel of VCD 1 on the external method of COM5 with the rig's folder.
struct Channel
{
    ScratchRoot root;
    std::unique_ptr<DRV_O_Output> out;
    explicit Channel(const std::string& folder, int method = EXT_COM5, const char* library = "WJLoader.dll")
    {
        root.SetDword("VCD\\VCD1\\out", "method", static_cast<DWORD>(method));
        root.SetString("VCD\\VCD1\\out", "pathExtendCutterDriver", folder.c_str());
        out.reset(new DRV_O_Output(root.Root(), root.Product(), 1, 0));
        out->SetExternalLibrary(1, library);
    }
    int Open() { return out->Open(1, 0, nullptr, 0); }
    void Write(const std::string& s) { EXPECT_EQ(static_cast<int>(s.size()), out->Write(s.data(), static_cast<uint32_t>(s.size()))); }
};

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> v;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('|', at);
        if (end == std::string::npos)
            end = text.size();
        v.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return v;
}

// The calls of a probe that found the machine free at once.
const char* const PROBE = "OpenDll(5)|Status(0)|CloseDll()";
}  // namespace

TEST(CuttingLoader, ThreeProgramsInTheOrderOfTheLoader)
{
    LoaderRig rig;
    rig.Script("status 0\n");
    Channel c(rig.Dir());
    ASSERT_EQ(1, c.Open());
    EXPECT_EQ(Split(PROBE), rig.Calls());
    c.Write("first\r\n");
    ASSERT_EQ(1, c.out->NewProgramFile());
    c.Write("second\r\n");
    ASSERT_EQ(1, c.out->NewProgramFile());
    c.Write("third\r\n");
    std::vector<std::string> files = c.out->GetProgramFiles();
    ASSERT_EQ(3u, files.size());
    EXPECT_EQ(rig.TempFolder() + "Excut000.MCF", files[0]);
    EXPECT_EQ(rig.TempFolder() + "Excut002.MCF", files[2]);
    rig.ClearLog();
    EXPECT_EQ(1, c.out->Close(1));
    const std::string f0 = files[0], f1 = files[1], f2 = files[2];
    std::vector<std::string> expected = Split(
        "OpenDll(5)|LanguageDll(1033)|Status(0)|ClearProgram(0)|LoadProgram(1, " + f0 +
        ")|CurrentProgram()|StartProgram(1)|LoadProgram(2, " + f1 +
        ")|CurrentProgram()|ClearProgram(1)|StartProgram(2)|LoadProgram(1, " + f2 +
        ")|CurrentProgram()|ClearProgram(2)|StartProgram(1)|CurrentProgram()|ClearProgram(1)|CurrentProgram()|"
        "CloseDll()");
    EXPECT_EQ(expected, rig.Calls());
    EXPECT_EQ("first\r\n", rig.Program(1));
    EXPECT_EQ("second\r\n", rig.Program(2));
    EXPECT_EQ("third\r\n", rig.Program(3));
    EXPECT_EQ(0, rig.ProgramFilesLeft());
    EXPECT_TRUE(LoaderRig::Waits().empty());
}

TEST(CuttingLoader, ARefusedProgramFailsTheCloseAndTheOthersStillGo)
{
    struct Case
    {
        const char* answers;
        const char* calls;  // after ClearProgram(0); f0..f2 stand for the files
    } cases[] = {
        // Buffer 1 refuses the first program: the second goes into buffer 1, the third into 2.
        {"load 1 0 0\n",
         "LoadProgram(1, f0)|LoadProgram(1, f1)|CurrentProgram()|ClearProgram(2)|StartProgram(1)|"
         "LoadProgram(2, f2)|CurrentProgram()|ClearProgram(1)|StartProgram(2)|CurrentProgram()|CloseDll()"},
        // Buffer 2 refuses the second: it is not started; the third goes on in buffer 1.
        {"load 0 1 0\n",
         "LoadProgram(1, f0)|CurrentProgram()|StartProgram(1)|LoadProgram(2, f1)|CurrentProgram()|"
         "ClearProgram(1)|LoadProgram(1, f2)|CurrentProgram()|ClearProgram(2)|StartProgram(1)|CurrentProgram()|"
         "ClearProgram(1)|CurrentProgram()|CloseDll()"},
    };
    for (const Case& k : cases) {
        LoaderRig rig;
        rig.Script(std::string("status 0\n") + k.answers);
        Channel c(rig.Dir());
        ASSERT_EQ(1, c.Open());
        c.Write("a");
        ASSERT_EQ(1, c.out->NewProgramFile());
        c.Write("b");
        ASSERT_EQ(1, c.out->NewProgramFile());
        c.Write("c");
        std::vector<std::string> files = c.out->GetProgramFiles();
        rig.ClearLog();
        EXPECT_EQ(DRV_O_Output::E_FAILED, c.out->Close(1)) << k.answers;
        std::string expected = k.calls;
        for (int i = 0; i < 3; ++i) {
            std::string f = "f" + std::to_string(i);
            for (size_t at; (at = expected.find(f)) != std::string::npos;)
                expected.replace(at, f.size(), files[static_cast<size_t>(i)]);
        }
        std::vector<std::string> calls = rig.Calls();
        ASSERT_GT(calls.size(), 4u);
        calls.erase(calls.begin(), calls.begin() + 4);  // OpenDll, LanguageDll, Status, ClearProgram(0)
        EXPECT_EQ(Split(expected), calls) << k.answers;
        EXPECT_EQ(0, rig.ProgramFilesLeft());
    }
}

TEST(CuttingLoader, TheProbeWaitsElevenTimesThenTimesOut)
{
    LoaderRig rig;
    rig.Script("rest 1\n");
    Channel c(rig.Dir());
    EXPECT_EQ(DRV_O_Output::E_TIMEOUT, c.Open());
    EXPECT_FALSE(c.out->IsOpen());
    EXPECT_EQ(std::vector<DWORD>(11, 2000), LoaderRig::Waits());
    std::vector<std::string> calls = rig.Calls();
    ASSERT_EQ(14u, calls.size());  // OpenDll, 12 x Status, CloseDll
    EXPECT_EQ("CloseDll()", calls.back());
    EXPECT_EQ(0, rig.ProgramFilesLeft());
    // Free after ten waits: the opening goes on.
    LoaderRig again;
    again.Script("status 1 1 1 1 1 1 1 1 1 1 0\n");
    Channel d(again.Dir());
    EXPECT_EQ(1, d.Open());
    EXPECT_EQ(10u, LoaderRig::Waits().size());
    EXPECT_EQ(1, d.out->Close(0));
    EXPECT_EQ(0, again.ProgramFilesLeft());
}

TEST(CuttingLoader, MissingEntryOpenDllRefusedAndStop)
{
    {
        // Without ClearFault: no error at opening, -1011 at closing and at stopping.
        LoaderRig rig("nofault");
        rig.Script("status 0\n");
        Channel c(rig.Dir());
        ASSERT_EQ(1, c.Open());
        c.Write("x");
        rig.ClearLog();
        EXPECT_EQ(DRV_O_Output::E_NOENTRY, c.out->StopExternalJob());
        EXPECT_EQ(DRV_O_Output::E_NOENTRY, c.out->Close(1));
        EXPECT_TRUE(rig.Calls().empty());
        EXPECT_EQ(0, rig.ProgramFilesLeft());
    }
    {
        // OpenDll refused: the probe lets the opening go on, the hand-over gives -1012.
        LoaderRig rig;
        rig.Script("open 0\n");
        Channel c(rig.Dir());
        ASSERT_EQ(1, c.Open());
        EXPECT_EQ(Split("OpenDll(5)|CloseDll()"), rig.Calls());
        c.Write("x");
        rig.ClearLog();
        EXPECT_EQ(DRV_O_Output::E_LIBINIT, c.out->Close(1));
        EXPECT_EQ(Split("OpenDll(5)|CloseDll()"), rig.Calls());
        EXPECT_EQ(0, rig.ProgramFilesLeft());
    }
    {
        // The stop calls StopProgram alone; a channel of another method stops at once.
        LoaderRig rig;
        rig.Script("status 0\n");
        Channel c(rig.Dir());
        ASSERT_EQ(1, c.Open());
        rig.ClearLog();
        EXPECT_EQ(1, c.out->StopExternalJob());
        EXPECT_EQ(Split("StopProgram()"), rig.Calls());
        EXPECT_EQ(1, c.out->Close(0));
        Channel n(rig.Dir(), DRV_O_Output::M_NULL);
        rig.ClearLog();
        EXPECT_EQ(1, n.out->StopExternalJob());
        EXPECT_TRUE(rig.Calls().empty());
    }
}

TEST(CuttingLoader, OnlyThisConnectionsFilesAndNoneAfterDestruction)
{
    LoaderRig rig;
    rig.Script("status 0\n");
    Channel c(rig.Dir());
    ASSERT_EQ(1, c.Open());
    c.Write("run 1");
    ASSERT_EQ(1, c.out->Close(1));
    ASSERT_EQ(1, c.Open());
    c.Write("run 2");
    rig.ClearLog();
    ASSERT_EQ(1, c.out->Close(1));
    int loads = 0;
    for (const std::string& call : rig.Calls())
        loads += call.compare(0, 12, "LoadProgram(") == 0;
    EXPECT_EQ(1, loads);  // the first run's program is not handed over (and cut) again
    EXPECT_EQ("run 2", rig.Program(1));
    // Destroyed while open (a run aborted): nothing handed over, the files are gone.
    ASSERT_EQ(1, c.Open());
    c.Write("aborted");
    EXPECT_EQ(1, rig.ProgramFilesLeft());
    rig.ClearLog();
    c.out.reset();
    EXPECT_TRUE(rig.Calls().empty());
    EXPECT_EQ(0, rig.ProgramFilesLeft());
}

TEST(CuttingLoader, TheBusyQuestion)
{
    struct Case
    {
        int answer;
        const char* status;
        size_t waits;
    } cases[] = {
        // Yes: the operator waits on; the machine is free after five more seconds.
        {IDYES, "status 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0\n", 15},
        // No: the programs are handed over at once.
        {IDNO, "rest 1\n", 10},
    };
    for (const Case& k : cases) {
        LoaderRig rig;
        rig.Script("status 0\n");
        Channel c(rig.Dir());
        ASSERT_EQ(1, c.Open());
        c.Write("program");
        // The library reads its script at each loading: busy from the hand-over on.
        rig.Script(k.status);
        std::string text;
        int questions = 0;
        svtest::DialogAnswerer answer("Cutting API", [&](HWND box) {
            ++questions;
            text = svtest::WindowText(GetDlgItem(box, 0xFFFF));
            if (k.answer == IDYES)
                svtest::SaveScreenshot("cutting_loader_busy_question");
            svtest::ClickDialogButton(box, k.answer);
        });
        EXPECT_EQ(1, c.out->Close(1));
        EXPECT_TRUE(answer.Answered());
        EXPECT_FALSE(answer.Failed());
        EXPECT_EQ(1, questions);
        EXPECT_EQ("Device is busy! \r\nWait of the device?", text);
        EXPECT_EQ(k.waits, LoaderRig::Waits().size());
        EXPECT_EQ("program", rig.Program(1));
        EXPECT_EQ(0, rig.ProgramFilesLeft());
    }
}

TEST(CuttingLoader, LibraryPaths)
{
    LoaderRig rig;
    std::string dir = rig.Dir();
    std::string noSlash = dir.substr(0, dir.size() - 1);
    std::string path;
    struct Case
    {
        std::string directory;
        const char* name;
        int result;
        std::string path;
    } cases[] = {
        {dir, "WJLoader.dll", 1, dir + "WJLoader.dll"},
        {noSlash, "WJLoader.dll", 1, dir + "WJLoader.dll"},
        {"", "WJLoader.dll", -1010, ""},
        {"loaders\\wj", "WJLoader.dll", -1010, ""},
        {"C:loaders", "WJLoader.dll", -1010, ""},
        {dir, "", -1010, ""},
        {dir, "..\\WJLoader.dll", -1010, ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.result, DRV_O_LoaderPath(k.directory.c_str(), k.name, path)) << k.directory << " " << k.name;
        EXPECT_EQ(k.path, path);
    }
    // The refusal names the first reason: a folder outside the installation before the file's
    // name, also at the opening of a connection; a sound folder and no name names the name.
    const std::string outside = svtest::TempDir() + "\\";
    const struct
    {
        std::string folder;
        const char* library;
        const char* said;
        const char* notSaid;
    } reasons[] = {
        {outside, "", "outside the install folder", "plain file name"},
        {outside, "..\\WJLoader.dll", "outside the install folder", "plain file name"},
        {dir, "", "a plain file name is needed", "install folder"},
    };
    for (const auto& k : reasons) {
        SCOPED_TRACE(k.folder + " " + k.library);
        DRV_O_ForgetLoaderRefusal();
        EXPECT_EQ(-1010, DRV_O_LoaderPath(k.folder.c_str(), k.library, path));
        std::string why = DRV_O_LoaderRefusal();
        EXPECT_NE(std::string::npos, why.find(k.said)) << why;
        EXPECT_EQ(std::string::npos, why.find(k.notSaid)) << why;
        Channel c(k.folder, EXT_COM5, k.library);
        DRV_O_ForgetLoaderRefusal();
        EXPECT_EQ(DRV_O_Output::E_NOLIB, c.Open());
        why = DRV_O_LoaderRefusal();
        EXPECT_NE(std::string::npos, why.find(k.said)) << why;
    }
    // At opening: a relative folder, a missing file, an image of another machine, no library name.
    rig.Script("status 0\n");
    LoaderRig second;
    std::string other = second.Dir();
    std::string image = svtest::ReadFileBytes(rig.Library());
    ASSERT_GT(image.size(), 0x200u);
    uint32_t pe = 0;
    memcpy(&pe, &image[0x3c], 4);
    image[pe + 4] = 0x4c;  // IMAGE_FILE_MACHINE_I386
    image[pe + 5] = 0x01;
    ASSERT_TRUE(svtest::WriteFileBytes(other + "WJLoader.dll", image));
    // Each says why: a library missing from the install folder is not there (it used to read
    // "where it lies cannot be told").
    struct Opening
    {
        std::string folder;
        const char* library;
        const char* said;
    } openings[] = {{"wjloader", "WJLoader.dll", ""},
                    {dir, "Missing.dll", "Missing.dll not loaded: it is not there"},
                    {other, "WJLoader.dll", "not for this 64-bit program"},
                    {dir, "", ""}};
    for (const Opening& o : openings) {
        rig.ClearLog();
        Channel c(o.folder, EXT_COM5, o.library);
        DRV_O_ForgetLoaderRefusal();
        EXPECT_EQ(DRV_O_Output::E_NOLIB, c.Open()) << o.folder << o.library;
        EXPECT_FALSE(c.out->IsOpen());
        EXPECT_TRUE(rig.Calls().empty());
        const std::string why = DRV_O_LoaderRefusal();
        EXPECT_NE(std::string::npos, why.find(o.said)) << why;
        EXPECT_EQ(std::string::npos, why.find("cannot be told")) << why;
    }
    EXPECT_EQ(0, rig.ProgramFilesLeft());
}

TEST(CuttingLoader, NoFreeProgramNumber)
{
    LoaderRig rig;
    rig.Script("status 0\n");
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "Excut%03d.MCF", i);
        ASSERT_TRUE(svtest::WriteFileBytes(rig.TempFolder() + name, "old"));
    }
    Channel c(rig.Dir());
    EXPECT_EQ(DRV_O_Output::E_FAILED, c.Open());
    EXPECT_FALSE(c.out->IsOpen());
    // The programs of earlier runs are left alone.
    EXPECT_EQ(1000, rig.ProgramFilesLeft());
    EXPECT_EQ("old", svtest::ReadFileBytes(rig.TempFolder() + "Excut000.MCF"));
}

// Code of a loader library runs inside the program: only a copy below the install folder is
// ever loaded, whatever the VCD names or a device file tries to set.
TEST(CuttingLoader, OnlyTheInstallFolderHoldsLoaderCode)
{
    LoaderRig rig;
    rig.Script("status 0\n");
    const std::string program = GetProgramFolder();
    const std::string source = program + "wjloader\\full\\WJLoader.dll";
    // Planted copies: in the temporary folder, and beside the install folder (reached with ".."
    // and through a link below the install folder that leads there).
    const std::string temp = svtest::TempDir() + "\\";
    const std::string beside = program + "..\\loader_planted\\";
    std::string besideFull(MAX_PATH * 2, '\0');
    besideFull.resize(GetFullPathNameA(beside.c_str(), DWORD(besideFull.size()), &besideFull[0], nullptr));
    for (const std::string& dir : {temp, besideFull}) {
        ASSERT_TRUE(CopyFileA(source.c_str(), (dir + "WJLoader.dll").c_str(), FALSE)) << dir;
        DeleteFileA((dir + "WJLoader.attached").c_str());
    }
    const struct
    {
        const char* what;
        std::string folder;
        std::string planted;  // where the copy that must not run lies
    } refused[] = {
        {"outside", temp, temp},
        {"device path", "\\\\?\\" + temp, temp},
        {"forward device path", "//?/" + temp, temp},
        {"network share", "\\\\127.0.0.1\\c$\\", temp},
        {"dot-dot", beside, besideFull},
        {"link out", program + "loader_link_out\\", besideFull},
    };
    for (const auto& k : refused) {
        SCOPED_TRACE(k.what);
        std::string path;
        EXPECT_EQ(DRV_O_Output::E_NOLIB, DRV_O_LoaderPath(k.folder.c_str(), "WJLoader.dll", path));
        Channel c(k.folder);
        DRV_O_ForgetLoaderRefusal();
        EXPECT_EQ(DRV_O_Output::E_NOLIB, c.Open());
        EXPECT_NE(std::string::npos, std::string(DRV_O_LoaderRefusal()).find(" refused: ")) << DRV_O_LoaderRefusal();
        EXPECT_FALSE(c.out->IsOpen());
        EXPECT_EQ(DRV_O_Output::E_NOLIB, DRV_O_LoaderStop(k.planted + "WJLoader.dll"));
        EXPECT_EQ(DRV_O_Output::E_NOLIB, DRV_O_LoaderHandOver(k.planted + "WJLoader.dll", 5, 1033, {}));
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((k.planted + "WJLoader.attached").c_str()))
            << "the planted library ran";
    }
    // ".." is refused also where it would lead back inside.
    EXPECT_NE(nullptr, DRV_O_LoaderFolderRefused((program + "loaders\\..\\wjloader\\full\\").c_str()));
    // The copy below the install folder still runs, also named in another case and with "/".
    std::string mixed = rig.Dir();
    for (char& ch : mixed)
        ch = ch == '\\' ? '/' : static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    for (const std::string& folder : {rig.Dir(), mixed}) {
        rig.ClearLog();
        Channel c(folder);
        EXPECT_EQ(1, c.Open()) << folder;
        EXPECT_EQ(Split(PROBE), rig.Calls());
        c.out->Close(0);
    }
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((rig.Dir() + "WJLoader.attached").c_str()));

    // A device file that points a VCD at a planted folder is refused whole, naming the line.
    ScratchRoot root;
    root.AddVCD(1, 0x1000, "First");
    std::unique_ptr<DRV_O_DERODA> d(new DRV_O_DERODA("-1", root.Root(), root.Product(), MTH_Units::MM));
    const std::string before = root.Dump();
    auto escape = [](std::string s) {
        std::string out;
        for (char ch : s)
            out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        return out;
    };
    auto deviceFile = [&](const std::string& folder) {
        return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + root.Key("VCD\\VCD9\\out") +
               "]\r\n\"method\"=dword:0000000d\r\n\"pathExtendCutterDriver\"=\"" + escape(folder) + "\"\r\n";
    };
    const std::string allowed = "HKEY_CURRENT_USER\\" + root.Key("VCD");
    for (const auto& k : refused) {
        SCOPED_TRACE(k.what);
        const std::string file = temp + "device.reg";
        ASSERT_TRUE(svtest::WriteFileBytes(file, deviceFile(k.folder)));
        EXPECT_EQ(0, d->ImportVCD(file.c_str()));
        EXPECT_EQ(0u, std::string(d->GetErrorReason()).find("line 5: \"pathExtendCutterDriver\" refused"))
            << d->GetErrorReason();
        EXPECT_EQ(before, root.Dump());
        OPT_RegOptions reg(root.Root(), root.Product(), "VCD");
        EXPECT_EQ(0, reg.ImportFromFile(file.c_str(), allowed.c_str(), &DRV_O_LoaderImportCheck));
        EXPECT_EQ(0u, std::string(reg.GetImportError()).find("line 5: \"pathExtendCutterDriver\" refused"))
            << reg.GetImportError();
    }
    const std::string file = temp + "device.reg";
    ASSERT_TRUE(svtest::WriteFileBytes(file, deviceFile(rig.Dir())));
    EXPECT_EQ(1, d->ImportVCD(file.c_str()));
    EXPECT_STREQ("", d->GetErrorReason());
    EXPECT_NE(before, root.Dump());
}

// A waterjet device on a loader method whose folder is the install folder, with no WJLoader.dll
// in it: the connection is refused, and the reason says the library is not there.
TEST(CuttingLoader, ALoaderMissingFromTheInstallFolderIsSaidToBeNotThere)
{
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((GetProgramFolder() + "WJLoader.dll").c_str()));
    Station s(0x7001, EXT_COM5, std::string(), nullptr, [](ScratchRoot& root) {
        root.SetString("VCD\\VCD1\\out", "pathExtendCutterDriver", GetProgramFolder().c_str());
    });
    EXPECT_EQ(0, s.d->ConnectDriver(nullptr, 0));
    EXPECT_STREQ("Cutting DLL not loaded.", s.d->GetErrorTxt(s.d->GetError()));
    const std::string why = s.d->GetErrorReason();
    EXPECT_NE(std::string::npos, why.find("WJLoader.dll not loaded: it is not there")) << why;
    EXPECT_EQ(std::string::npos, why.find("cannot be told")) << why;
    EXPECT_EQ(1, s.d->FreeDriver());
}
