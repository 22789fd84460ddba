// The export command's save dialog: the favourite folders in the real common dialog.
#include "materialdb/MaterialCsv.h"
#include "materialdb/MaterialOptions.h"
#include "materialdb/tests/DbXcheck.h"

#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>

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
    DeleteFileA((b + "\\Out.csv").c_str());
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
        for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetDlgItem(c, 1145))
                hook = c;
        if (!hook)
            return;
        entries = int(SendDlgItemMessageA(hook, 1145, CB_GETCOUNT, 0, 0));
        SendDlgItemMessageA(hook, 1145, CB_SETCURSEL, 1, 0);
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(1145, CBN_SELCHANGE), LPARAM(GetDlgItem(hook, 1145)));
        char folder[MAX_PATH] = {};
        SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, LPARAM(folder));
        folderAfterPick = folder;
        SendMessageA(hook, WM_COMMAND, MAKEWPARAM(1146, BN_CLICKED), LPARAM(GetDlgItem(hook, 1146)));
        afterAdd = int(SendDlgItemMessageA(hook, 1145, CB_GETCOUNT, 0, 0));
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
