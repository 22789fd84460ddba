// The material data layer, its options and the list and look-up requests of SVBase.
#include "materialdb/MaterialDb.h"
#include "materialdb/MaterialOptions.h"
#include "materialdb/SVBaseParams.h"
#include "materialdb/tests/DbXcheck.h"
#include "common/ModulePath.h"
#include "common/SvHeap.h"

#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <prsht.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Dir(const std::string& name)
{
    const std::string d = TestFolder("materialdb", name);
    for (const char* f : {"\\DILCE.DBF", "\\MATERIAL.DBF", "\\MATERIAL.CDX"})
        DeleteFileA((d + f).c_str());
    return d;
}

PIECE_INFO Info(const char* group, const char* type, const char* name, int32_t code = -1)
{
    CLS_MaterialRecord r;
    PIECE_INFO p = r.Block();
    strcpy(p.GROUP, group);
    strcpy(p.TYPE, type);
    strcpy(p.NAME, name);
    strcpy(p.CODE, "C");
    p.PRICE = 1.5f;
    p.ARREA = 2;
    p.COEF = 100;
    p.DBFCODE = code;
    return p;
}

struct Tables {
    std::string dir;
    SVBaseParams block = {};
    std::string classes, materials;
    explicit Tables(const std::string& name)
        : dir(Dir(name)), classes(dir + "\\DILCE.DBF"), materials(dir + "\\MATERIAL.DBF")
    {
        block.pszClassTable = classes.c_str();
        block.pszMaterialTable = materials.c_str();
    }
};

std::vector<std::string> RowNames(CLS_MaterialDb& db)
{
    std::vector<std::string> out;
    for (int i = 0; i < db.Rows().Count(); ++i) {
        CLS_MaterialRecord r;
        r.Load(db.ReadRecord(db.Rows().RecordNumber(i)));
        out.push_back(r.Block().NAME);
    }
    return out;
}

}  // namespace

TEST(MaterialDb, NewAndCopiedMaterialsAreNumberedAfterTheLastPhysicalRecord)
{
    Tables t("numbering");
    int rc = 0;
    CLS_MaterialDb db(nullptr, &t.block, &rc);
    ASSERT_EQ(1, rc);
    EXPECT_EQ(8, db.MaterialTable()->Index()->TagCount());
    struct Step {
        int mode;
        int32_t record;  // source of a copy, target of an edit
        int32_t expectedCode;
    };
    ASSERT_EQ(1, db.WriteMaterial(Info("Leather", "", "one"), 0, 2));
    ASSERT_EQ(1, db.WriteMaterial(Info("Leather", "", "two"), 0, 2));
    ASSERT_EQ(1, db.WriteMaterial(Info("Leather", "", "copy of one"), 1, 1));
    std::vector<int32_t> codes;
    for (int32_t r = 1; r <= db.RecordCount(); ++r) {
        CLS_MaterialRecord rec;
        ASSERT_EQ(1, rec.Load(db.ReadRecord(r)));
        codes.push_back(rec.Block().DBFCODE);
    }
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), codes);
    // The last physical record deleted: its number is not given again.
    db.MaterialTable()->Go(3);
    db.MaterialTable()->Delete();
    ASSERT_EQ(1, db.WriteMaterial(Info("Leather", "", "four"), 0, 2));
    CLS_MaterialRecord rec;
    rec.Load(db.ReadRecord(4));
    EXPECT_EQ(4, rec.Block().DBFCODE);
    EXPECT_EQ(0, rec.IsDeleted());
    // An edit keeps the number it is given and every field round-trips.
    PIECE_INFO e = Info("Leather", "Cow", "edited", 2);
    strcpy(e.UNIT, "m2");
    strcpy(e.CURRENCY, "EUR");
    strcpy(e.DIMENSION, "54\" x m");
    strcpy(e.NOTE, "a note");
    e.PRICE = 12.25f;
    e.ARREA = -1;
    ASSERT_EQ(1, db.WriteMaterial(e, 2, 0));
    rec.Load(db.ReadRecord(2));
    EXPECT_EQ(0, memcmp(&e, &rec.Block(), sizeof e));
    // A price that does not fit N(10,3) is refused and the record left as it was.
    PIECE_INFO big = e;
    big.PRICE = 1e7f;
    EXPECT_EQ(0, db.WriteMaterial(big, 2, 0));
    rec.Load(db.ReadRecord(2));
    EXPECT_FLOAT_EQ(12.25f, rec.Block().PRICE);
    EXPECT_EQ(nullptr, db.ReadRecord(5));
    EXPECT_EQ(nullptr, db.ReadRecord(-1));
}

// Tables the data layer wrote, with a deleted material and a reordered class list, for the
// outside readers.
TEST(MaterialDb, WrittenTablesAreLeftForOutsideReaders)
{
    Tables t("readers");
    {
        int rc = 0;
        CLS_MaterialDb db(nullptr, &t.block, &rc);
        ASSERT_EQ(1, rc);
        for (const char* c : {"Leather", "Lining", "Sole"})
            ASSERT_EQ(1, db.AddClass(c));
        db.LoadClassNames();
        db.ClassNames().Delete(0);
        db.ClassNames().AddText("Leather");
        ASSERT_EQ(1, db.ReorderClasses());
        PIECE_INFO p = Info("Leather", "Cow", "Nappa");
        strcpy(p.COLOR, "black");
        strcpy(p.NOTE, "St. Gallen");
        ASSERT_EQ(1, db.WriteMaterial(p, 0, 2));
        ASSERT_EQ(1, db.WriteMaterial(Info("Lining", "", "Pig"), 0, 2));
        ASSERT_EQ(1, db.WriteMaterial(Info("Sole", "Rubber", "Crepe"), 0, 2));
        db.MaterialTable()->Go(2);
        db.MaterialTable()->Delete();
    }
    CLS_DbContext ctx;
    CLS_DbTable* m = ctx.OpenTable(t.materials.c_str());
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, m->OpenIndex((t.dir + "\\MATERIAL.CDX").c_str()));
    ASSERT_EQ(8, m->Index()->TagCount());
    LeaveForReaders(ctx, m, "MATERIAL");
    CLS_DbTable* c = ctx.OpenTable(t.classes.c_str());
    ASSERT_NE(nullptr, c);
    c->Go(3);
    EXPECT_STREQ("Leather", Trim(c->Field("GROUPNAME")->Str()).c_str());
    LeaveForReaders(ctx, c, "DILCE");
}

TEST(MaterialDb, RowsOfAClassAndTypeInTheTagOfTheSortMode)
{
    Tables t("rows");
    int rc = 0;
    CLS_MaterialDb db(nullptr, &t.block, &rc);
    ASSERT_EQ(1, rc);
    const std::string longClass(32, 'L');
    ASSERT_EQ(1, db.AddClass(longClass.c_str()));
    ASSERT_EQ(1, db.AddClass("S"));
    ASSERT_EQ(1, db.AddClass("Sole"));  // "S" must not select it
    const PIECE_INFO rows[] = {
        Info(longClass.c_str(), "", "zebra"), Info("S", "Cow", "beta"), Info("s", "", "alpha"),
        Info("Sole", "", "gamma"), Info("S", "cow", "Aardvark"), Info("S", "", "deleted"),
    };
    for (const PIECE_INFO& p : rows)
        ASSERT_EQ(1, db.WriteMaterial(p, 0, 2));
    db.MaterialTable()->Go(6);
    db.MaterialTable()->Delete();
    using Names = std::vector<std::string>;
    ASSERT_EQ(1, db.SetClass(1));
    db.SetType("default", 1);
    db.FillRows(0);
    EXPECT_EQ(Names{"zebra"}, RowNames(db));
    // Types as sub-classes: the class itself shows its materials without a type.
    ASSERT_EQ(1, db.SetClass(2));
    db.FillRows(0);
    EXPECT_EQ(Names{"alpha"}, RowNames(db));
    db.SetType("COW", 2);
    db.FillRows(0);
    EXPECT_EQ((Names{"Aardvark", "beta"}), RowNames(db));
    // Without sub-classes: the whole class, in the tag of the sort kind.
    db.SetTypesAsSubclass(0);
    EXPECT_EQ(1, db.SetSortMode(0));
    EXPECT_EQ(4, db.SortMode());
    EXPECT_EQ((Names{"Aardvark", "alpha", "beta"}), RowNames(db));
    EXPECT_EQ(0, db.SetSortMode(0));
    EXPECT_EQ(0, db.SetSortMode(7));
    EXPECT_EQ(1, db.SetSortMode(1));
    EXPECT_EQ(0, db.SortMode());
    db.SetTypesAsSubclass(1);
    EXPECT_EQ(1, db.SetSortMode(2));
    EXPECT_EQ(2, db.SortMode());
    EXPECT_EQ(0, db.SetClass(0));
    EXPECT_EQ(0, db.SetClass(4));

    // Deleting the selected row moves the selection up.
    db.SetType("default", 1);
    db.SetTypesAsSubclass(0);
    db.SetSortMode(0);
    ASSERT_EQ(3, db.Rows().Count());
    db.Rows().SetSelected(1);
    ASSERT_EQ(1, db.DeleteMaterial(-1));
    EXPECT_EQ((Names{"Aardvark", "beta"}), RowNames(db));
    EXPECT_EQ(0, db.Rows().Selected());
    // Return the selected one into the block.
    ASSERT_EQ(1, db.ReturnSelected());
    EXPECT_EQ(1, t.block.nResult);
    EXPECT_STREQ("Aardvark", t.block.Material.NAME);
    db.Rows().SetSelected(-1);
    EXPECT_EQ(0, db.DeleteMaterial(-1));
}

TEST(MaterialDb, LookupResultCodes)
{
    Tables t("lookup");
    int rc = 0;
    CLS_MaterialDb db(nullptr, &t.block, &rc);
    ASSERT_EQ(1, rc);
    t.block.Material = Info("X", "", "any", 5);
    EXPECT_EQ(34, db.Lookup());  // empty table
    ASSERT_EQ(1, db.WriteMaterial(Info("B", "", "Second"), 0, 2));  // 1
    ASSERT_EQ(1, db.WriteMaterial(Info("A", "", "first"), 0, 2));   // 2
    ASSERT_EQ(1, db.WriteMaterial(Info("C", "", "gone"), 0, 2));    // 3
    db.MaterialTable()->Go(3);
    db.MaterialTable()->Delete();
    // Record 1 also gets number 2: the look-up answers for the first in "TYPES" order.
    ASSERT_EQ(1, db.WriteMaterial(Info("B", "", "Second", 2), 1, 0));
    struct Case {
        PIECE_INFO key;
        int result;
        const char* foundName;
    };
    const Case cases[] = {
        {Info("A", "", "x", -1), 31, nullptr},
        {Info("", "", "x", 1), 32, nullptr},
        {Info("A", "", "FIRST", 2), 1, "first"},
        {Info("A", "", "other", 2), 37, "first"},
        {Info("A", "", "Gone", 3), 35, "gone"},
        {Info("A", "", "else", 3), 36, "gone"},
        {Info("A", "", "x", 99), 34, nullptr},
    };
    for (const Case& c : cases) {
        t.block.Material = c.key;
        EXPECT_EQ(c.result, db.Lookup()) << c.key.NAME << " " << c.key.DBFCODE;
        EXPECT_STREQ(c.foundName ? c.foundName : c.key.NAME, t.block.Material.NAME);
    }
}

TEST(MaterialDb, TypeListClassesAndIndexPath)
{
    Tables t("types");
    int rc = 0;
    CLS_MaterialDb db(nullptr, &t.block, &rc);
    ASSERT_EQ(1, rc);
    for (const char* type : {"Cow", "", "Pig", "Cow", "Goat"})
        ASSERT_EQ(1, db.WriteMaterial(Info("A", type, "m"), 0, 2));
    db.MaterialTable()->Go(5);
    db.MaterialTable()->Delete();  // deleted records still count
    // A given buffer of one entry grows; a NULL one is made.
    char* buf = static_cast<char*>(SvHeapAlloc(128));
    memset(buf, 0, 128);
    int32_t count = 1;
    ASSERT_EQ(1, db.ReadTypeList(&buf, &count, 0));
    ASSERT_EQ(4, count);
    EXPECT_STREQ("", buf);
    EXPECT_STREQ("Cow", buf + 128);
    EXPECT_STREQ("Goat", buf + 256);
    EXPECT_STREQ("Pig", buf + 384);
    SvHeapFree(buf);
    buf = nullptr;
    count = 0;
    ASSERT_EQ(1, db.ReadTypeList(&buf, &count, 0));
    EXPECT_EQ(4, count);
    SvHeapFree(buf);

    // Classes: added, found without case, deleted, reordered in one rewrite.
    for (const char* c : {"One", "Two", "Three"})
        ASSERT_EQ(1, db.AddClass(c));
    db.LoadClassNames();
    EXPECT_EQ(1, db.FindClassName("TWO"));
    EXPECT_EQ(-1, db.FindClassName("Four"));
    ASSERT_EQ(1, db.DeleteClass(2));
    EXPECT_EQ(2, db.ClassCount());
    EXPECT_EQ(0, db.DeleteClass(-1));
    CLS_ListNames& names = db.ClassNames();
    ASSERT_EQ(2u, names.GetCount());
    names.DeleteAll();
    names.AddText("Three");
    names.AddText("One");
    ASSERT_EQ(1, db.ReorderClasses());
    char name[33];
    ASSERT_EQ(1, db.GetClassNameAt(1, name));
    EXPECT_EQ(std::string("Three") + std::string(27, ' '), name);
    EXPECT_EQ(2, db.ClassCount());

    // The index path replaces only the table's extension.
    struct P {
        const char* table;
        const char* index;
    };
    for (const P& p : {P{"D:\\Data.2024\\MATERIAL.DBF", "D:\\Data.2024\\MATERIAL.CDX"},
                       P{"MATERIAL.DBF", "MATERIAL.CDX"}, P{"C:\\a.b\\NOEXT", "C:\\a.b\\NOEXT.CDX"},
                       P{"x.y.dbf", "x.y.CDX"}})
        EXPECT_EQ(p.index, CLS_MaterialDb::IndexPathFor(p.table));
    // Reindex builds the file anew.
    EXPECT_EQ(1, db.Reindex());
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(5, db.MaterialTable()->Tag("NAMES")->KeyCount());
}

TEST(MaterialDb, ForeignTablesAreRefusedWithNothingOpen)
{
    struct Case {
        const char* name;
        std::vector<DbFieldInfo> fields;
    };
    std::vector<DbFieldInfo> longer = {
        {"GROUP", 'C', 32, 0},   {"NAME", 'C', 32, 0},    {"CODE", 'C', 16, 0},
        {"CHARACT", 'C', 16, 0}, {"TYPE", 'C', 16, 0},    {"COLOR", 'C', 12, 0},
        {"UNIT", 'C', 5, 0},     {"CURRENCY", 'C', 5, 0}, {"DIMENSION", 'C', 16, 0},
        {"PRICE", 'N', 10, 3},   {"ARREA", 'N', 10, 3},   {"COEF", 'N', 10, 3},
        {"NOTE", 'C', 32, 0},    {"DBFCODE", 'N', 8, 0},
    };
    std::vector<DbFieldInfo> missing(longer.begin(), longer.end() - 1);
    missing.push_back({"OTHER", 'N', 8, 0});
    std::vector<DbFieldInfo> width = longer;
    width[1].width = 40;
    width[2].width = 8;
    longer.push_back({"EXTRA", 'C', 10, 0});
    for (const Case& c : {Case{"longer", longer}, Case{"missing", missing}, Case{"width", width}}) {
        Tables t(std::string("foreign_") + c.name);
        {
            CLS_DbContext ctx;
            ASSERT_NE(nullptr, ctx.CreateTable(t.materials.c_str(), c.fields.data(), int(c.fields.size())));
        }
        int rc = 0;
        CLS_MaterialDb db(nullptr, &t.block, &rc);
        EXPECT_EQ(MDB_ERR_LAYOUT, rc) << c.name;
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((t.dir + "\\MATERIAL.CDX").c_str()));
    }
}

namespace {

SVBaseFn LoadSVBase()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    dir = dir.substr(0, dir.rfind('\\'));
    HMODULE m = LoadLibraryA((dir + "\\Hidebook.dll").c_str());
    if (!m)
        return nullptr;
    return reinterpret_cast<SVBaseFn>(reinterpret_cast<void*>(GetProcAddress(m, "SVBase")));
}

}  // namespace

TEST(SVBaseEntry, ListAndLookupRequests)
{
    SVBaseFn fn = LoadSVBase();
    ASSERT_NE(nullptr, fn);
    Tables t("entry");
    {
        int rc = 0;
        CLS_MaterialDb db(nullptr, &t.block, &rc);
        ASSERT_EQ(1, rc);
        for (const char* type : {"Pig", "Cow"})
            ASSERT_EQ(1, db.WriteMaterial(Info("A", type, "m"), 0, 2));
    }
    // The type list into a NULL buffer, also with the look-up flag set.
    for (uint32_t flags : {uint32_t(SVBASE_TYPE_LIST), uint32_t(SVBASE_TYPE_LIST | SVBASE_LOOKUP)}) {
        SVBaseParams p = t.block;
        p.dwFlags = flags;
        p.nResult = 77;
        ASSERT_EQ(1, fn(&p));
        EXPECT_EQ(0, p.nResult);
        ASSERT_EQ(2, p.nJobNames);
        EXPECT_STREQ("Cow", p.pJobNames);
        EXPECT_STREQ("Pig", p.pJobNames + 128);
        SvHeapFree(p.pJobNames);
    }
    // The look-up.
    SVBaseParams p = t.block;
    p.dwFlags = SVBASE_LOOKUP;
    p.Material = Info("A", "", "M", 2);
    ASSERT_EQ(1, fn(&p));
    EXPECT_EQ(1, p.nResult);
    EXPECT_STREQ("Cow", p.Material.TYPE);

    // No table path: message and nResult 2; a foreign table: its code and nResult 3.
    std::string seen;
    for (int k = 0; k < 2; ++k) {
        SVBaseParams q = t.block;
        q.dwFlags = SVBASE_LOOKUP;
        std::string foreign = Dir("entry_foreign") + "\\MATERIAL.DBF";
        if (k == 0) {
            q.pszMaterialTable = nullptr;
        } else {
            CLS_DbContext ctx;
            const DbFieldInfo f = {"X", 'C', 3, 0};
            ASSERT_NE(nullptr, ctx.CreateTable(foreign.c_str(), &f, 1));
            q.pszMaterialTable = foreign.c_str();
        }
        svtest::DialogAnswerer answer("Error", [&](HWND dlg) {
            seen = svtest::WindowText(GetDlgItem(dlg, 0xFFFF));
            svtest::ClickDialogButton(dlg, IDOK);
        });
        EXPECT_EQ(0, fn(&q));
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(k == 0 ? 2 : 3, q.nResult);
        EXPECT_EQ(k == 0 ? "Error during opening of database" : "Error  No.: 20000", seen);
    }
}

TEST(MaterialOptions, DefaultsAndOddStoredValues)
{
    OPT_RegOptions root("Ombrel", "Sarvel\\Database", "");
    root.DeleteKey("Ombrel", "Sarvel\\Database", "", 1);
    CLOPTION_SYSTEM o;
    o.Load();
    o.LoadColumnWidths();
    o.LoadColumnNames();
    EXPECT_STREQ("GROUP.DBF", o.nameGroupDbf);
    EXPECT_STREQ("MATERIAL.DBF", o.nameMaterialDbf);
    EXPECT_EQ(4, o.areaUnit);
    EXPECT_EQ(1, o.unitSystem);
    EXPECT_EQ(1, o.useTypesAsSubclass);
    EXPECT_EQ(0, o.useCustomerColumnNames);
    EXPECT_EQ(int(0x80000000u), o.width);
    EXPECT_EQ(75, o.columnWidth[5]);
    EXPECT_STREQ("", o.columnName[0]);

    root.WriteInt("unit system", 2, 1);
    root.WriteInt("material database column width 1", 5000, 1);
    root.WriteInt("material database column width 2", -1, 1);
    root.WriteInt("material database column width 3", 1000, 1);
    root.WriteString("material database column name 4", "Farbe", 1);
    o.Load();
    o.LoadColumnWidths();
    o.LoadColumnNames();
    EXPECT_EQ(0, o.unitSystem);
    EXPECT_EQ(75, o.columnWidth[0]);
    EXPECT_EQ(75, o.columnWidth[1]);
    EXPECT_EQ(1000, o.columnWidth[2]);
    EXPECT_STREQ("Farbe", o.columnName[3]);
    // Save writes the main values back; the favourites live under the old root.
    o.areaUnit = 6;
    o.Save(nullptr);
    EXPECT_EQ(6, root.GetInt("area unit", 0, 1));
    OPT_RegListString fav = MakeFavouriteDirs();
    fav.RemoveAll();
    EXPECT_EQ(1, fav.Add("C:\\Data"));
    EXPECT_EQ(1, fav.Add("c:\\data"));
    EXPECT_STREQ("Velmont", fav.GetRoot());
    EXPECT_STREQ("Favourite Dirs", fav.GetSection());
    fav.RemoveAll();
    root.DeleteKey("Ombrel", "Sarvel\\Database", "", 1);
}

TEST(MaterialOptions, SheetOpensOnItsSecondPageAndEachApplyStoresItsOwnValues)
{
    OPT_RegOptions root("Ombrel", "Sarvel\\Database", "");
    root.DeleteKey("Ombrel", "Sarvel\\Database", "", 1);
    CLOPTION_SYSTEM o;
    o.Load();
    strcpy(o.materialDirectory, "C:\\Materials\\");
    bool secondFirst = false, dirShown = false;
    int unitAfterMisc = -1, namesAfterMisc = -1;
    std::string nameAfterColumns;
    int unitAfterColumns = -1;
    svtest::DialogAnswerer answer("Material Database options", [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        secondFirst = GetDlgItem(page, 5109) != nullptr;
        svtest::SaveScreenshot("materialdb_options");
        // Miscellaneous: imperial, then Apply.
        EXPECT_TRUE(optest::ChooseInCombo(GetDlgItem(page, 5109), 0));
        EXPECT_TRUE(optest::ClickButton(sheet, 0x3021));  // Apply
        optest::WaitUntil([&] { return root.GetInt("unit system", -1, 1) == 0; });
        unitAfterMisc = root.GetInt("unit system", -1, 1);
        namesAfterMisc = root.IsString("material database column name 1", 1);
        // Directory page: shown only.
        PropSheet_SetCurSel(sheet, nullptr, 0);
        char dir[MAX_PATH] = {};
        GetDlgItemTextA(PropSheet_GetCurrentPageHwnd(sheet), 1160, dir, MAX_PATH);
        dirShown = std::string(dir) == "C:\\Materials\\";
        // Column headers: a name, then Apply writes only the names.
        root.WriteInt("unit system", 1, 1);
        PropSheet_SetCurSel(sheet, nullptr, 2);
        page = PropSheet_GetCurrentPageHwnd(sheet);
        EXPECT_TRUE(optest::TypeInto(GetDlgItem(page, 8401), "Material"));
        EXPECT_TRUE(optest::WaitUntil([&] { return IsWindowEnabled(GetDlgItem(sheet, 0x3021)) != FALSE; }))
            << "typing a name does not enable Apply";
        EXPECT_TRUE(optest::ClickButton(sheet, 0x3021));
        char buf[64] = {};
        optest::WaitUntil([&] {
            root.GetString("material database column name 1", "", buf, sizeof buf, 1);
            return std::string(buf) == "Material";
        });
        nameAfterColumns = buf;
        unitAfterColumns = root.GetInt("unit system", -1, 1);
        svtest::ClickDialogButton(sheet, IDCANCEL);
    });
    const INT_PTR rc = ShowOptions(nullptr, &o);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.Failed());
    EXPECT_NE(-1, rc);
    EXPECT_TRUE(secondFirst);
    EXPECT_TRUE(dirShown);
    EXPECT_EQ(0, unitAfterMisc);
    EXPECT_EQ(0, namesAfterMisc);
    EXPECT_EQ("Material", nameAfterColumns);
    EXPECT_EQ(1, unitAfterColumns);
    root.DeleteKey("Ombrel", "Sarvel\\Database", "", 1);
}

// Two stations on one database: a station that opened it while it held no material finds one
// the other added since (in the look-up, the rows of its class and the class's types), and a
// new material is numbered after the last one either station added.
TEST(MaterialDb, TwoStationsSeeEachOthersMaterials)
{
    Tables t("two_stations");
    int rc = 0;
    CLS_MaterialDb here(nullptr, &t.block, &rc);
    ASSERT_EQ(1, rc);
    ASSERT_EQ(1, here.AddClass("Leather"));
    SVBaseParams otherBlock = t.block;
    CLS_MaterialDb other(nullptr, &otherBlock, &rc);
    ASSERT_EQ(1, rc);
    ASSERT_EQ(1, other.WriteMaterial(Info("Leather", "Calf", "Box calf"), 0, 2));

    t.block.Material = Info("Leather", "", "Box calf", 1);
    EXPECT_EQ(1, here.Lookup());
    EXPECT_STREQ("Calf", t.block.Material.TYPE);
    EXPECT_EQ(std::vector<std::string>{"Calf"}, here.ClassTypes(1));
    ASSERT_EQ(1, here.SetClass(1));
    here.SetTypesAsSubclass(0);
    here.FillRows(0);
    EXPECT_EQ(std::vector<std::string>{"Box calf"}, RowNames(here));

    ASSERT_EQ(1, other.WriteMaterial(Info("Leather", "", "Nappa"), 0, 2));
    ASSERT_EQ(1, here.WriteMaterial(Info("Leather", "", "Suede"), 0, 2));
    const struct {
        int32_t code;
        const char* name;
    } numbered[] = {{1, "Box calf"}, {2, "Nappa"}, {3, "Suede"}};
    for (const auto& n : numbered) {
        t.block.Material = Info("Leather", "", n.name, n.code);
        EXPECT_EQ(1, here.Lookup()) << n.name;
        otherBlock.Material = Info("Leather", "", n.name, n.code);
        EXPECT_EQ(1, other.Lookup()) << n.name;
    }
}

// A class deleted while another station has the class table open stays marked (every list
// skips it), the database says the table is in use, and the pack runs once the table is free.
TEST(MaterialDb, AClassTableInUseElsewhereIsPackedWhenFree)
{
    Tables t("inuse");
    const std::string stop = t.dir + "\\stop", ready = stop + ".ready";
    DeleteFileA(stop.c_str());
    DeleteFileA(ready.c_str());
    {
        int rc = 0;
        CLS_MaterialDb db(nullptr, &t.block, &rc);
        ASSERT_EQ(1, rc);
        for (const char* c : {"One", "Two", "Three"})
            ASSERT_EQ(1, db.AddClass(c));
        db.LoadClassNames();
        const std::string cmd = "\"" + GetProgramFolder() + "DbStress.exe\" hold \"" + t.classes + "\" \"" + stop + "\"";
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::string line = cmd;
        ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        CloseHandle(pi.hThread);
        // The other station says when it has the class table open (its ready file); its end
        // before that fails the test.
        for (int i = 0; i < 3000 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 10))
                << "the other station ended before it had the class table open";
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ready.c_str()))
            << "the other station never had the class table open";
        const int32_t records = db.ClassTable()->RecordCount();
        ASSERT_EQ(1, db.DeleteClass(2));
        EXPECT_TRUE(db.ClassTableInUse());
        EXPECT_EQ(records, db.ClassTable()->RecordCount()) << "nothing packed";
        EXPECT_EQ(2u, db.ClassNames().GetCount()) << "the marked class is skipped";
        svtest::WriteFileBytes(stop, "1");
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
        CloseHandle(pi.hProcess);
    }  // closed: the pack runs now
    CLS_DbContext ctx;
    CLS_DbTable* classes = ctx.OpenTable(t.classes.c_str());
    ASSERT_NE(nullptr, classes);
    for (int32_t r = 1; r <= classes->RecordCount(); ++r) {
        ASSERT_EQ(0, classes->Go(r));
        EXPECT_FALSE(classes->Deleted()) << r;
    }
}

// Another station (a process of its own) edits one field of a material, and ends.
int OtherStation(const std::string& args)
{
    std::string line = "\"" + GetProgramFolder() + "DbStress.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    DWORD code = 99;
    if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return int(code);
}

// Station B has the list open (its records read) when station A changes a material and saves.
// B's next read of that record by number shows A's value; an edit B saves writes the fields B
// changed over what is stored then, so A's field stays, whether B read the record before or
// after A saved; a field both changed, or a material A deleted, is refused and stays as A left it.
TEST(MaterialDb, AnEditKeepsWhatAnotherStationSavedSince)
{
    Tables t("stations");
    int rc = 0;
    CLS_MaterialDb db(nullptr, &t.block, &rc);
    ASSERT_EQ(1, rc);
    ASSERT_EQ(1, db.AddClass("Leather"));
    for (const char* n : {"Box calf", "Nappa", "Suede"})
        ASSERT_EQ(1, db.WriteMaterial(Info("Leather", "", n), 0, 2));
    db.LoadClassNames();
    db.SetTypesAsSubclass(0);
    ASSERT_EQ(1, db.SetClass(1));
    db.FillRows(4);
    ASSERT_EQ(3, db.Rows().Count());
    auto stored = [&](int32_t rec) {
        CLS_MaterialRecord r;
        EXPECT_TRUE(r.Load(db.ReadRecord(rec)));
        return r.Block();
    };
    const std::string table = "\"" + t.materials + "\" ";
    const PIECE_INFO before = stored(1);  // B opens the edit before A saves
    ASSERT_EQ(0, OtherStation("set " + table + "1 PRICE 9.75"));
    EXPECT_FLOAT_EQ(9.75f, stored(1).PRICE) << "B reads the record as B had it";
    PIECE_INFO edited = before;
    strcpy(edited.NAME, "Box calf soft");
    ASSERT_EQ(1, db.WriteMaterial(edited, 1, 0, &before));
    {
        CLS_DbContext ctx;  // what a station that opens the table now reads
        CLS_DbTable* m = ctx.OpenTable(t.materials.c_str());
        ASSERT_NE(nullptr, m);
        ASSERT_EQ(0, m->Go(1));
        EXPECT_EQ("Box calf soft", Trim(m->Field("NAME")->Str()));
        EXPECT_DOUBLE_EQ(9.75, m->Field("PRICE")->Double()) << "A's price put back";
        EXPECT_EQ(1, m->Field("DBFCODE")->Int());
    }
    // B opens the edit after A saved: it shows A's value, and saves it.
    ASSERT_EQ(0, OtherStation("set " + table + "2 COLOR black"));
    PIECE_INFO nappa = stored(2);
    EXPECT_STREQ("black", nappa.COLOR);
    strcpy(nappa.NOTE, "soft");
    const PIECE_INFO nappaRead = stored(2);
    ASSERT_EQ(1, db.WriteMaterial(nappa, 2, 0, &nappaRead));
    EXPECT_STREQ("black", stored(2).COLOR);
    EXPECT_STREQ("soft", stored(2).NOTE);

    struct Clash {
        const char* other;  // what A does after B read the record
        const char* field;  // the field B then changes ...
        const char* text;   // ... to this
        int error;          // the refusal
    };
    const Clash clashes[] = {
        {"set %s3 PRICE 4.25", "PRICE", "5", DB_ERR_CHANGED},
        {"set %s3 NAME Velours", "NAME", "Suede fine", DB_ERR_CHANGED},
        {"delete %s3", "NOTE", "gone?", DB_ERR_DELETED},
    };
    for (const Clash& c : clashes) {
        SCOPED_TRACE(c.other);
        const PIECE_INFO read = stored(3);
        char args[600];
        snprintf(args, sizeof args, c.other, table.c_str());
        ASSERT_EQ(0, OtherStation(args));
        const PIECE_INFO afterA = stored(3);
        PIECE_INFO mine = read;
        if (strcmp(c.field, "PRICE") == 0)
            mine.PRICE = float(atof(c.text));
        else if (strcmp(c.field, "NAME") == 0)
            strcpy(mine.NAME, c.text);
        else
            strcpy(mine.NOTE, c.text);
        EXPECT_EQ(0, db.WriteMaterial(mine, 3, 0, &read));
        EXPECT_EQ(c.error, db.EngineError());
        const PIECE_INFO now = stored(3);
        EXPECT_EQ(0, memcmp(&afterA, &now, sizeof now)) << "the refused edit wrote something";
    }
    EXPECT_TRUE(db.MaterialTable()->Deleted());
}

// A station killed while it saved the tables leaves its temporaries beside them: the next opening
// of the database removes those of processes that have ended and leaves those of a station that
// is still saving.
TEST(MaterialDb, TemporariesOfAKilledSaveGoAtTheNextStart)
{
    Tables t("stale");
    {
        int rc = 0;
        CLS_MaterialDb db(nullptr, &t.block, &rc);
        ASSERT_EQ(1, rc);
        ASSERT_EQ(1, db.AddClass("One"));
    }
    auto start = [](const std::string& command, PROCESS_INFORMATION& pi) {
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        std::string line = command;
        const bool ok = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
        if (ok)
            CloseHandle(pi.hThread);
        return ok;
    };
    // An ended process (its handle kept, so that its number is not given to another) and one
    // that runs.
    PROCESS_INFORMATION ended = {}, running = {};
    ASSERT_TRUE(start("cmd.exe /c exit 0", ended));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ended.hProcess, 30000));
    const std::string stop = t.dir + "\\stop";
    DeleteFileA(stop.c_str());
    ASSERT_TRUE(start("\"" + GetProgramFolder() + "DbStress.exe\" hold \"" + t.classes + "\" \"" + stop + "\"", running));
    auto temporary = [](const std::string& table, DWORD pid, int n) {
        return table + ".~" + std::to_string(pid) + "-" + std::to_string(n) + ".svtmp";
    };
    const std::string stale[] = {temporary(t.classes, ended.dwProcessId, 0), temporary(t.materials, ended.dwProcessId, 1)};
    const std::string live = temporary(t.classes, running.dwProcessId, 2);
    const std::string other = t.classes + ".~notes.svtmp";  // not a name a save gives
    for (const std::string& f : {stale[0], stale[1], live, other})
        ASSERT_TRUE(svtest::WriteFileBytes(f, "half a table"));
    {
        int rc = 0;
        CLS_MaterialDb db(nullptr, &t.block, &rc);
        ASSERT_EQ(1, rc);
        db.LoadClassNames();
        EXPECT_EQ(1u, db.ClassNames().GetCount());
    }
    for (const std::string& f : stale)
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(f.c_str())) << f << " stays";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(live.c_str())) << "a running station's save was removed";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(other.c_str()));
    svtest::WriteFileBytes(stop, "1");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(running.hProcess, 30000));
    CloseHandle(running.hProcess);
    CloseHandle(ended.hProcess);
    for (const std::string& f : {live, other})
        DeleteFileA(f.c_str());
}
