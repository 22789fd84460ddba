// The export command's save dialog: the favourite folders in the real common dialog.
#include "materialdb/MaterialCsv.h"
#include "materialdb/MaterialOptions.h"
#include "materialdb/tests/DbXcheck.h"

#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>

// Fills an empty pair of tables with one class and one material, then exports them through the
// real save dialog. ExportCsv stays in that dialog until it closes, so the answerer, set up
// beforehand, picks the second favourite, adds it again and saves under a bare file name. The
// values the callback gathers are checked once the export returns, and the CSV must lie in the
// picked folder.
TEST(MaterialExport, FavouriteFolderMovesTheSaveDialogAndTheFileIsWrittenThere)
{
    const std::string dir = TestFolder("export", "tables");
    for (const char* f : {"\\DILCE.DBF", "\\MATERIAL.DBF", "\\MATERIAL.CDX"})
        DeleteFileA((dir + f).c_str());
    auto backslashed = [](std::string s) {
        for (char& c : s)
            if (c == '/')
                c = '\\';
        return s;
    };
    const std::string a = backslashed(TestFolder("export", "first"));
    const std::string b = backslashed(TestFolder("export", "second"));
    // A file left by an earlier run would bring up an overwrite question and could pass for this
    // run's export.
    DeleteFileA((b + "\\Out.csv").c_str());
    // This list is not handed to ExportCsv: the dialog finds the entries in the store both share,
    // so they must be added before the export.
    OPT_RegListString fav = MakeFavouriteDirs();
    fav.RemoveAll();
    fav.Add(a.c_str());
    fav.Add(b.c_str());

    const std::string classes = dir + "\\DILCE.DBF", materials = dir + "\\MATERIAL.DBF";
    SVBaseParams block = {};
    block.pszClassTable = classes.c_str();
    block.pszMaterialTable = materials.c_str();
    int rc = 0;
    CLS_MaterialDb db(nullptr, &block, &rc);
    ASSERT_EQ(1, rc);
    ASSERT_EQ(1, db.AddClass("Leather"));
    CLS_MaterialRecord r;
    PIECE_INFO p = r.Block();
    strcpy(p.GROUP, "Leather");
    strcpy(p.NAME, "Nappa");
    ASSERT_EQ(1, db.WriteMaterial(p, 0, 2));
    CLOPTION_SYSTEM options;
    strcpy(options.materialDirectory, a.c_str());

    int entries = -1, afterAdd = -1;
    std::string folderAfterPick;
    svtest::DialogAnswerer answer("Export database to", [&](HWND dialog) {
        HWND hook = nullptr;
        // The favourites controls sit in a child window of the common dialog, so GetDlgItem on the
        // dialog itself would not find them.
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgItem(c, 1145))
                hook = c;
        // Leaves entries and afterAdd at -1, so the count checks fail.
        if (!hook)
            return;
        HWND favourites = GetDlgItem(hook, 1145);
        entries = int(SendMessageA(favourites, CB_GETCOUNT, 0, 0));
        EXPECT_TRUE(optest::ChooseInCombo(favourites, 1));
        auto folder = [dialog] {
            char path[MAX_PATH] = {};
            SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(path));
            return std::string(path);
        };
        // The folder changes some time after the pick; a wait that runs out shows up in the later
        // comparison of folderAfterPick.
        optest::WaitUntil([&] { return _stricmp(folder().c_str(), b.c_str()) == 0; });
        folderAfterPick = folder();
        // The list is filled anew once the folder has been added: no entry is chosen then.
        EXPECT_TRUE(optest::ClickButton(hook, 1146));
        EXPECT_TRUE(optest::WaitUntil([&] { return SendMessageA(favourites, CB_GETCURSEL, 0, 0) == CB_ERR; }));
        afterAdd = int(SendMessageA(favourites, CB_GETCOUNT, 0, 0));
        svtest::SaveScreenshot("materialdb_export_dialog");
        HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
        SetWindowTextA(name, "Out.csv");
        svtest::ClickDialogButton(dialog, IDOK);
    });
    ExportCsv(nullptr, db, options);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.Failed());
    EXPECT_EQ(2, entries);
    EXPECT_EQ(2, afterAdd);  // the folder was already a favourite
    EXPECT_EQ(0, _stricmp(folderAfterPick.c_str(), (b).c_str())) << folderAfterPick;
    const std::string csv = ReadBytes(b + "\\Out.csv");
    EXPECT_NE(std::string::npos, csv.find("Leather,Nappa,")) << csv;
    fav.RemoveAll();
}
