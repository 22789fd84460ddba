// The module launches through the command table, against stand-ins of the modules built into
// a folder of their own: the tablet module, the piece editor's properties and the material
// database with the cutter's material jobs from the nesting station.
#include "MainWindowState.h"
#include "OmTestSupport.h"
#include "OrderFileTestUtil.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/CLS_Language.h"
#include "materialdb/SVBaseParams.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OM_Launch.h"
#include "ordermanager/OM_Material.h"
#include "ordermanager/OM_Modules.h"
#include "ordermanager/order/OrderIO.h"
#include "tablet/DigitiseParams.h"
#include "pieceeditor/EditPieceParams.h"
#include "common/SvHeap.h"
#include <gtest/gtest.h>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

std::string DoubleFolder()
{
    std::string s = SV_TEST_BINARY_DIR "/nestdouble/";
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

template <class Fn> Fn DoubleEntry(HMODULE m, const char* name)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// What the stand-ins saw.
DigitiseParams g_digitise{};
std::string g_tabletName;
bool g_tabletPoints = true;
HWND g_propertiesParent = nullptr;
int g_propertiesCalls = 0;
SVBaseParams g_svBase{};
std::vector<std::string> g_jobsSeen;
std::string g_classTable, g_materialTable, g_status;
int32_t g_materials = 2;
std::vector<std::string> g_imported;

int Digitise(DigitiseParams* block)
{
    g_digitise = *block;
    CLS_IOKUS& r = *block->record;
    r.SetName(g_tabletName.c_str(), "40", "M", "TABLETSTYLE");
    if (g_tabletPoints)
        ordertest::SetSquare(r, 0, 0, 1000);
    return 0;
}

void Properties(HWND parent)
{
    g_propertiesParent = parent;
    ++g_propertiesCalls;
}

int g_chooseJob = -1;  // >= 0: the database returns a material cut with that job
std::string g_materialIn;

int SVBase(SVBaseParams* block)
{
    g_materialIn = block->Material.NAME;
    if (g_chooseJob >= 0) {
        block->Material = PIECE_INFO{};
        strcpy(block->Material.NAME, "CALF");
        block->Material.ARREA = float(g_chooseJob);
        block->nResult = 1;
    }
    g_svBase = *block;
    g_classTable = block->pszClassTable ? block->pszClassTable : "";
    g_materialTable = block->pszMaterialTable ? block->pszMaterialTable : "";
    g_status = block->pszOperator ? block->pszOperator : "";
    g_jobsSeen.clear();
    for (int32_t i = 0; block->pJobNames && i < block->nJobNames; ++i)
        g_jobsSeen.push_back(block->pJobNames + i * 128);
    return 0;
}

int32_t Materials(CLS_String** names, int32_t capacity)
{
    if (g_materials < 0)
        return -1;
    int32_t n = 0;
    for (; n < g_materials && n < capacity; ++n)
        *names[n] = CLS_String(("Job " + std::to_string(n + 1)).c_str());
    return n;
}

int ReadStandIn(HWND, const char* cutFile)
{
    g_imported.push_back(cutFile);
    DRV_PltCut reader(cutFile);
    std::vector<CLS_IOKUS> records;
    for (CLS_IOKUS* k; (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
        CLS_IOKUS r(*k);
        reader.ReadPointsEx2(r);
        records.push_back(r);
    }
    reader.Close();
    ordertest::Import(*App().currentOrder, cutFile, "TABLETSTYLE", records);
    return records.empty() ? 0 : 1;
}

class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.system.reset(new CLOPTION_SYSTEM());
        app.current.reset(new OM_Operator());
        CreateOrders();
        SetCurrentOrder(app.currentOrder);
        static bool registered = false;
        if (!registered) {
            RegisterMainWindowClass(app.instance);
            RegisterPaneClasses(app.instance);
            registered = true;
        }
        app.menu = LangLoadMenu("MENU_ORDMAN");
        window = CreateWindowExA(0, kMainClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                 app.instance, nullptr);
        ASSERT_NE(nullptr, window);
        SetModuleFolderForTests(DoubleFolder());
        for (const char* name : {"DIGITISE.DLL", "YRPE.DLL", "Hidebook.DLL", "SVNEST.DLL"}) {
            HMODULE m = LoadLibraryA((DoubleFolder() + name).c_str());
            ASSERT_NE(nullptr, m) << name;
            kept.push_back(m);
        }
        DoubleEntry<void (*)(int (*)(DigitiseParams*))>(kept[0], "DoubleSetDigitise")(Digitise);
        DoubleEntry<void (*)(void (*)(HWND))>(kept[1], "DoubleSetProperties")(Properties);
        DoubleEntry<void (*)(int (*)(SVBaseParams*))>(kept[2], "DoubleSetSVBase")(SVBase);
        DoubleEntry<void (*)(int32_t (*)(CLS_String**, int32_t))>(kept[3], "DoubleSetMaterials")(Materials);
        saved = Work();
        Work().readPiecesFromCut = ReadStandIn;
        g_imported.clear();
    }
    void TearDown() override
    {
        Work() = saved;
        SetModuleFolderForTests("");
        for (HMODULE m : kept)
            FreeLibrary(m);
        omtest::ReleaseMainWindow(window);
    }
    void Command(UINT id) { SendMessageA(window, WM_COMMAND, id, 0); }

    omtest::RegistrySandbox sandbox;
    HWND window = nullptr;
    std::vector<HMODULE> kept;
    CommandWork saved{};
};

TEST_F(Launch, TabletPieceJoinsTheOrderThroughACutFile)
{
    g_tabletName = "..\\TOE";
    g_tabletPoints = true;
    Command(40036);
    EXPECT_EQ(0x50000u, g_digitise.flags);
    EXPECT_STREQ("Sarvel - Digitize", g_digitise.title);
    EXPECT_EQ(1, g_digitise.option);
    EXPECT_EQ(window, g_digitise.parent);
    ASSERT_EQ(1u, g_imported.size());
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    EXPECT_EQ(0, _strnicmp(g_imported[0].c_str(), (std::string(temp) + "_TEMPDIGITOE").c_str(), strlen(temp) + 12))
        << g_imported[0] << ": the name stays in the temporary folder";
    EXPECT_EQ(1u, App().currentOrder->pieces->GetCount());
    EXPECT_STREQ("..\\TOE", App().currentOrder->pieces->GetName(0));
    // A second piece of the same name takes the next free file name.
    Command(40036);
    ASSERT_EQ(2u, g_imported.size());
    EXPECT_NE(g_imported[0], g_imported[1]);
    for (const std::string& f : g_imported)
        DeleteFileA(f.c_str());
    // A piece without points gives neither a file nor an import.
    g_tabletPoints = false;
    g_imported.clear();
    Command(40036);
    EXPECT_TRUE(g_imported.empty());
}

TEST(SafeBaseName, NamesStayInTheirFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"TOE", "TOE"},       {"..\\x", "x"},          {"a/b:c", "abc"}, {"CON", "_CON"}, {"com1.cut", "_com1.cut"},
        {"", "unnamed"},      {"..", "unnamed"},       {nullptr, "unnamed"},
        {"12345678901234567890123456789012345678901234567890123456789012345678", "1234567890123456789012345678901234567890123456789012345678901234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, SafeBaseName(c.first)) << (c.first ? c.first : "null");
}

TEST_F(Launch, EditorPropertiesAndMaterialDatabase)
{
    g_propertiesCalls = 0;
    Command(40025);
    EXPECT_EQ(1, g_propertiesCalls);
    EXPECT_EQ(window, g_propertiesParent);

    g_materials = 2;
    Command(40044);
    EXPECT_EQ(window, g_svBase.hwndParent);
    EXPECT_EQ(4u, g_svBase.dwFlags);
    EXPECT_EQ(1u, g_svBase.dwReserved);
    EXPECT_EQ(nullptr, g_svBase.pszNestAreaFile);
    const std::string folder = ProgramFolder();
    EXPECT_EQ(folder + "DILCE.DBF", g_classTable);
    EXPECT_EQ(folder + "MATERIAL.DBF", g_materialTable);
    EXPECT_EQ("Ombrel", g_status);
    EXPECT_EQ((std::vector<std::string>{"Job 1", "Job 2"}), g_jobsSeen);
    PIECE_INFO empty{};
    EXPECT_EQ(0, memcmp(&empty, &g_svBase.Material, sizeof empty)) << "no material record";
    // The station's table unavailable: no job list; an operator's name is the status text.
    g_materials = -1;
    App().current->name = CLS_String("Anna Rossi");
    Command(40044);
    EXPECT_EQ(0, g_svBase.nJobNames);
    EXPECT_EQ(nullptr, g_svBase.pJobNames);
    EXPECT_EQ("Anna Rossi", g_status);
}

TEST_F(Launch, UseMaterialTypedDatabaseAndJobs)
{
    g_chooseJob = -1;
    // A typed material opens typed; OK writes the fixed values whatever was there.
    PIECE_INFO info{};
    strcpy(info.NOTE, "typed material");
    strcpy(info.NAME, "OLD");
    info.PRICE = 7.5f;
    info.DBFCODE = 12;
    int32_t index = 1;
    g_materials = 3;
    bool typedOpen = false, editable = false;
    int comboCount = -1, comboSel = -1;
    svtest::DialogAnswerer typed("Material setup", [&](HWND d) {
        typedOpen = IsDlgButtonChecked(d, 4207) == BST_CHECKED;
        editable = IsWindowEnabled(GetDlgItem(d, 4203)) != 0;
        comboCount = int(SendDlgItemMessageA(d, 1061, CB_GETCOUNT, 0, 0));
        comboSel = int(SendDlgItemMessageA(d, 1061, CB_GETCURSEL, 0, 0));
        SetDlgItemTextA(d, 4203, "KID");
        SetDlgItemTextA(d, 4209, "99");
        SendDlgItemMessageA(d, 1061, CB_SETCURSEL, 2, 0);
        svtest::SaveScreenshot("om_use_material");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowUseMaterialDialog(window, info, index));
    EXPECT_TRUE(typedOpen);
    EXPECT_TRUE(editable);
    EXPECT_EQ(3, comboCount) << "the station's names";
    EXPECT_EQ(1, comboSel) << "the piece's job";
    EXPECT_STREQ("KID", info.NAME);
    EXPECT_STREQ("typed material", info.NOTE);
    EXPECT_EQ(-1.0f, info.PRICE);
    EXPECT_EQ(0.0f, info.ARREA);
    EXPECT_EQ(0.0f, info.COEF);
    EXPECT_EQ(-1, info.DBFCODE);
    EXPECT_EQ(2, index);

    // No material table: an empty list, the index -1 after OK; the database then gets 30
    // default job names and its choice (ARREA 3.0) sets the index 3.
    g_materials = -1;
    g_chooseJob = 3;
    PIECE_INFO piece{};
    strcpy(piece.NAME, "VAMP LEATHER");
    index = 0;
    svtest::DialogAnswerer database("Material setup", [&](HWND d) {
        comboCount = int(SendDlgItemMessageA(d, 1061, CB_GETCOUNT, 0, 0));
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(4301, BN_CLICKED), 0);
    });
    EXPECT_EQ(1, ShowUseMaterialDialog(window, piece, index));
    EXPECT_EQ(0, comboCount);
    ASSERT_EQ(30u, g_jobsSeen.size());
    EXPECT_EQ("Material job 1", g_jobsSeen[0]);
    EXPECT_EQ("Material job 30", g_jobsSeen[29]);
    EXPECT_EQ("VAMP LEATHER", g_materialIn) << "the piece's record goes in";
    EXPECT_STREQ("CALF", piece.NAME);
    EXPECT_EQ(3, index);
    g_chooseJob = -1;

    // Database mode, no table: OK leaves the material and gives index -1.
    index = 5;
    svtest::DialogAnswerer plain("Material setup", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
    EXPECT_EQ(1, ShowUseMaterialDialog(window, piece, index));
    EXPECT_EQ(-1, index);
    EXPECT_STREQ("CALF", piece.NAME);
}

}  // namespace

namespace {

std::vector<std::string> g_editCalls;
EditPieceParams g_editBlock{};
std::vector<std::string> g_inputNames;
int g_editResult = 1;
bool g_addPiece = false;

void EditorLanguage(uint16_t language, int32_t flag)
{
    g_editCalls.push_back("language " + std::to_string(language) + " " + std::to_string(flag));
}

// The editor: every input back, the second one grown and marked OK, and one piece more when
// asked; the arrays on the process heap as the editor leaves them.
int EditStandIn(EditPieceParams* b)
{
    g_editCalls.push_back("edit");
    g_editBlock = *b;
    g_inputNames.clear();
    for (int32_t k = 0; k < b->count; ++k)
        g_inputNames.push_back(std::string(b->inPieces[k]->name1) + "/" + b->inPieces[k]->name2);
    const int32_t n = b->count + (g_addPiece ? 1 : 0);
    auto* out = static_cast<CLS_IOKUS*>(SvHeapAlloc(sizeof(CLS_IOKUS) * size_t(n + 1)));
    auto* ok = static_cast<int32_t*>(SvHeapAlloc(sizeof(int32_t) * size_t(n + 1)));
    memset(static_cast<void*>(out), 0, sizeof(CLS_IOKUS) * size_t(n + 1));
    memset(ok, 0, sizeof(int32_t) * size_t(n + 1));
    for (int32_t k = 0; k < n; ++k)
        new (&out[k]) CLS_IOKUS(*b->inPieces[k < b->count ? k : 0]);
    if (b->count > 1) {
        ordertest::SetSquare(out[1], 0, 0, 5000);
        ok[1] = 1;
    }
    *b->outPieces = out;
    *b->outOk = ok;
    b->countOut = n;
    return g_editResult;
}

TEST_F(Launch, EditorTakesTheChangedPiecesBack)
{
    DoubleEntry<void (*)(int (*)(EditPieceParams*), void (*)(uint16_t, int32_t))>(kept[1], "DoubleSetEdit")(EditStandIn,
                                                                                                         EditorLanguage);
    const std::string cut = svtest::TempDir() + "\\edit.cut";
    CLS_Order& order = *App().currentOrder;
    ordertest::Import(order, cut, "OXFORD",
                      ordertest::WriteCutFile(cut, "OXFORD",
                                              {{"TOE", "40", "M", 0, 0, 2000}, {"TOE", "41", "M", 0, 0, 2100}, {"HEEL", "40", "M", 0, 0, 900}}));
    order.pieces->current = 0;
    const uint32_t before = order.pieces->GetVariant(0, 0)->outlineCount;
    // No piece selected: the current piece's variants.
    g_editCalls.clear();
    g_editResult = 1;
    g_addPiece = false;
    EXPECT_NE(0, EditOrderPieces(window));
    EXPECT_EQ((std::vector<std::string>{"language 1033 1", "edit"}), g_editCalls);
    EXPECT_EQ((std::vector<std::string>{"TOE/40", "TOE/41"}), g_inputNames);
    EXPECT_EQ(1u, g_editBlock.flags);
    EXPECT_STREQ("", g_editBlock.title);
    EXPECT_STREQ("Ombrel", g_editBlock.brand);
    EXPECT_STREQ("Sarvel\\Manager", g_editBlock.product);
    EXPECT_EQ(2, g_editBlock.count);
    EXPECT_EQ(5u, order.pieces->GetVariant(0, 1)->outlineCount);
    EXPECT_FLOAT_EQ(5000.0f, order.pieces->GetVariant(0, 1)->outline[1].x) << "the OK piece's outline";
    EXPECT_EQ(before, order.pieces->GetVariant(0, 0)->outlineCount) << "not marked OK: unchanged";
    EXPECT_EQ(1, order.pieces->GetPiece(0)->edited);
    // Selected pieces in table order; a piece added in the editor is told and left out.
    order.pieces->GetPiece(0)->selected = 1;
    order.pieces->GetPiece(1)->selected = 1;
    g_addPiece = true;
    std::string told;
    svtest::DialogAnswerer box("Piece editor", [&](HWND b) {
        told = svtest::WindowText(GetDlgItem(b, 0xFFFF));
        svtest::ClickDialogButton(b, IDOK);
    });
    EXPECT_NE(0, EditOrderPieces(window));
    EXPECT_EQ((std::vector<std::string>{"TOE/40", "TOE/41", "HEEL/40"}), g_inputNames);
    EXPECT_EQ("1 piece(s) added in the editor were left out.", told);
    EXPECT_EQ(2u, order.pieces->GetCount());
    // A failed edit changes nothing.
    g_addPiece = false;
    g_editResult = 0;
    order.pieces->GetPiece(0)->edited = 0;
    EXPECT_EQ(0, EditOrderPieces(window));
    EXPECT_EQ(0, order.pieces->GetPiece(0)->edited);
    DoubleEntry<void (*)(int (*)(EditPieceParams*), void (*)(uint16_t, int32_t))>(kept[1], "DoubleSetEdit")(nullptr,
                                                                                                         nullptr);
}

}  // namespace
