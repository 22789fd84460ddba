// The module libraries that have landed, loaded for real by full path from the program's folder
// through the module table: each offers the entries the order manager binds, and the calls
// that need no operator answer as they should.
#include "common/CLS_String.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Launch.h"
#include "ordermanager/OM_Modules.h"
#include "ordermanager/OM_Nesting.h"
#include "pieceeditor/EditPieceParams.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string ExeFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\') + 1);
}

struct RealModules : ::testing::Test {
    void SetUp() override { SetModuleFolderForTests(ExeFolder()); }
    void TearDown() override { SetModuleFolderForTests(""); }
};

TEST_F(RealModules, OfferTheEntriesTheOrderManagerBinds)
{
    const struct {
        OmModule module;
        std::vector<const char*> entries;
    } modules[] = {
        // The digitizing station's entries are not exported yet: its launches are tested
        // against the double.
        {OmModule::Nest, {"HandNest", "LoadCrashCut", "IsCrashCut", "GetCrashCutName", "GetMaterialTable", "Properties"}},
        {OmModule::Editor, {"EditPiece", "SetLanguage", "Properties", "Print"}},
        {OmModule::Digit, {}},
        {OmModule::Tablet, {"Digitise"}},
        {OmModule::Material, {"SVBase"}},
    };
    for (const auto& m : modules) {
        ASSERT_EQ(1, IsModulePresent(m.module)) << ModuleFileName(m.module) << " beside the program";
        HMODULE library = LoadOmModule(m.module);
        ASSERT_NE(nullptr, library) << ModuleFileName(m.module);
        for (const char* entry : m.entries)
            EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(library, entry)))
                << ModuleFileName(m.module) << " " << entry;
        FreeLibrary(library);
    }
}

TEST_F(RealModules, TheEditorRefusesABlockWithoutCallerWindow)
{
    HMODULE library = LoadOmModule(OmModule::Editor);
    ASSERT_NE(nullptr, library);
    auto edit = reinterpret_cast<EditPieceFn>(reinterpret_cast<void*>(GetProcAddress(library, "EditPiece")));
    auto language = reinterpret_cast<EditorSetLanguageFn>(reinterpret_cast<void*>(GetProcAddress(library, "SetLanguage")));
    ASSERT_NE(nullptr, edit);
    ASSERT_NE(nullptr, language);
    language(1033, 1);
    CLS_IOKUS* outputs = reinterpret_cast<CLS_IOKUS*>(uintptr_t(1));
    EditPieceParams block{};
    block.title = "";
    block.flags = EditPieceParams::FLAG_POINT_MENU;
    block.outPieces = &outputs;
    block.brand = "Ombrel";
    block.product = "Sarvel\\Manager";
    EXPECT_EQ(0, edit(&block));
    EXPECT_EQ(3u, block.error) << "no caller window, no input pieces";
    EXPECT_EQ(reinterpret_cast<CLS_IOKUS*>(uintptr_t(1)), outputs) << "nothing written";
    FreeLibrary(library);
}

TEST_F(RealModules, DigitizingStationWithoutItsEntriesDoesNothing)
{
    // The station binds no HandDgt yet: the launches load it, find nothing and free it again.
    OM_DIGIT::Digitizing(nullptr);
    EXPECT_EQ(1, OM_DIGIT::Calibration(nullptr));
    EXPECT_EQ(1, OM_DIGIT::Property(nullptr));
}

TEST_F(RealModules, TheStationAnswersForItsCrashNestAndMaterialTable)
{
    // No interrupted nest on this machine: nothing to resume, no order named.
    char name[260] = "x";
    OM_NESTING::GetCrashNestName(name, sizeof name);
    if (!OM_NESTING::IsCrashNestData()) {
        EXPECT_STREQ("", name);
    }
    // The cutter's material names through the order manager's own call.
    std::vector<std::string> jobs;
    const bool listed = CutterMaterialJobs(nullptr, jobs);
    EXPECT_LE(jobs.size(), 30u);
    if (!listed) {
        EXPECT_TRUE(jobs.empty());
    }
}

}  // namespace
