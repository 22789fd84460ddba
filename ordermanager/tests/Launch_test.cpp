// The module launches through the command table, against stand-ins of the modules built into
// a folder of their own: the tablet module, the piece editor's properties and the material
// database with the cutter's material jobs from the nesting station.
#include "ordermanager/tests/MainWindowState.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "ordermanager/tests/OrderFileTestUtil.h"
#include "ordermanager/tests/ImportTestUtil.h"
#include "ordermanager/OM_Nesting.h"
#include "ordermanager/order/NestInfoFile.h"
#include "common/tests/support/OperatorInput.h"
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
#include "digitizing/HandDgtParams.h"
#include "drivers/material/DRV_Material.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "common/SafeSave.h"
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

// Plays the tablet module. It copies the block for the test to look at, then fills the caller's
// own record through block->record. With g_tabletPoints false the record gets a name but no
// outline, which is the case where no file may be written.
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

// Plays the material database. The strings behind the block's pointers are copied into globals
// during the call, so the tests can compare them after the command has returned.
int SVBase(SVBaseParams* block)
{
    // Read before the choice below replaces the record, because this global must show what the
    // caller passed in.
    g_materialIn = block->Material.NAME;
    if (g_chooseJob >= 0) {
        block->Material = PIECE_INFO{};
        strcpy(block->Material.NAME, "CALF");
        // The job number travels back in the ARREA field as a float: g_chooseJob 3 comes back as
        // 3.0, and the caller is expected to turn it into index 3.
        block->Material.ARREA = float(g_chooseJob);
        block->nResult = 1;
    }
    // Taken after the choice, so g_svBase.Material holds CALF when a job was chosen. Its pointers
    // are the caller's; after the call the tests only compare them with null or with the window.
    g_svBase = *block;
    g_classTable = block->pszClassTable ? block->pszClassTable : "";
    g_materialTable = block->pszMaterialTable ? block->pszMaterialTable : "";
    g_status = block->pszOperator ? block->pszOperator : "";
    g_jobsSeen.clear();
    // The job names lie in one buffer of fixed 128-byte slots, so name i starts at byte i * 128:
    // the third name, i = 2, starts at byte 256. A null buffer ends the loop before the first read
    // and leaves g_jobsSeen empty.
    for (int32_t i = 0; block->pJobNames && i < block->nJobNames; ++i)
        g_jobsSeen.push_back(block->pJobNames + i * 128);
    return 0;
}

// Plays the station's list of materials. The caller owns the CLS_String objects and this function
// only assigns to them, never beyond capacity. The result is the number of names written, or -1
// when g_materials is negative, which stands for a table that can't be read.
int32_t Materials(CLS_String** names, int32_t capacity)
{
    if (g_materials < 0)
        return -1;
    int32_t n = 0;
    for (; n < g_materials && n < capacity; ++n)
        *names[n] = CLS_String(("Job " + std::to_string(n + 1)).c_str());
    return n;
}

// Takes the place of readPiecesFromCut in the command table. It reads the cut file back with the
// real reader and imports the records into the current order, so a test covers both the writing of
// the file and the joining of the order.
int ReadStandIn(HWND, const char* cutFile)
{
    g_imported.push_back(cutFile);
    DRV_PltCut reader(cutFile);
    std::vector<CLS_IOKUS> records;
    for (CLS_IOKUS* k; (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
        // The record is copied first and its points are read into the copy, before the next
        // ReadNextKusEx moves the reader on to another piece.
        CLS_IOKUS r(*k);
        reader.ReadPointsEx2(r);
        records.push_back(r);
    }
    reader.Close();
    ordertest::Import(*App().currentOrder, cutFile, "TABLETSTYLE", records);
    // 1 reports that pieces were read, 0 that the file held none.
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
        // A window class can be registered only once in a process under the same name, while SetUp
        // runs for each test, hence the static flag.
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
        ReloadMainMenu();
        ShowWindow(window, SW_SHOWNORMAL);
        SetModuleFolderForTests(DoubleFolder());
        // The order of the names fixes the indexes used below and in the derived fixtures: kept[0]
        // tablet, kept[1] piece editor, kept[2] material database, kept[3] nesting station,
        // kept[4] digitizing.
        for (const char* name : {"DIGITISE.DLL", "YRPE.DLL", "Hidebook.DLL", "SVNEST.DLL", "SVDIGIT.DLL"}) {
            HMODULE m = LoadLibraryA((DoubleFolder() + name).c_str());
            ASSERT_NE(nullptr, m) << name;
            kept.push_back(m);
        }
        DoubleEntry<void (*)(int (*)(DigitiseParams*))>(kept[0], "DoubleSetDigitise")(Digitise);
        DoubleEntry<void (*)(void (*)(HWND))>(kept[1], "DoubleSetProperties")(Properties);
        DoubleEntry<void (*)(int (*)(SVBaseParams*))>(kept[2], "DoubleSetSVBase")(SVBase);
        DoubleEntry<void (*)(int32_t (*)(CLS_String**, int32_t))>(kept[3], "DoubleSetMaterials")(Materials);
        // The whole command table is copied before one entry is replaced, so TearDown can put it
        // back whatever a test changed in it.
        saved = Work();
        Work().readPiecesFromCut = ReadStandIn;
        g_imported.clear();
    }
    void TearDown() override
    {
        // Undoes SetUp: the command table and the module folder go back first, then each
        // LoadLibrary gets its FreeLibrary, and the window goes last.
        Work() = saved;
        SetModuleFolderForTests("");
        for (HMODULE m : kept)
            FreeLibrary(m);
        omtest::ReleaseMainWindow(window);
    }
    // A command as the operator gives it, by the menu and the keyboard, and waited for until the
    // window has run it. The crash-nest command (40032) has no menu item or key: the program posts
    // it to itself at start (to offer a nest a station left behind), so it is sent.
    void Command(UINT id)
    {
        if (id == kCmdCrashNest) {
            SendMessageA(window, WM_COMMAND, id, 0);
            return;
        }
        EXPECT_TRUE(optest::CommandRun(window, int(id), [&] { return optest::ChooseMenuCommand(window, id); }))
            << "command " << id << " not chosen in the menu, or not run";
    }

    omtest::RegistrySandbox sandbox;
    HWND window = nullptr;
    std::vector<HMODULE> kept;
    CommandWork saved{};
};

// The tablet hands over a piece with a path in its name. The file name made from it must be
// cleaned, while the order must keep the name as it was typed.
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
    // Compares only the start, without regard to case: the temporary folder plus the 12 characters
    // of _TEMPDIGITOE. What follows is left open because it differs between files of the same
    // piece name.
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

// Pins the rules for turning a piece name into a file name: path characters go, a device name gets
// an underscore in front even in lower case or with an extension, and null, an empty text or only
// dots give "unnamed". Long names are cut, here from 68 characters to 64.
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
    // Editor > Properties is greyed for an operator without rights: a supervisor's installation.
    omtest::SetInstallation("SV", "install", 0, 1);
    // The menu states must be worked out again after the change of installation, or the item would
    // still be greyed and Command could not choose it.
    UpdateCommandStates();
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
    // The command opens the database for no particular piece, so the record passed in must be all
    // zero, byte for byte.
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
    // This note goes with the expectation that the dialog opens in typed mode. The later record,
    // which has no note, is answered as database mode.
    strcpy(info.NOTE, "typed material");
    strcpy(info.NAME, "OLD");
    info.PRICE = 7.5f;
    info.DBFCODE = 12;
    int32_t index = 1;
    g_materials = 3;
    bool typedOpen = false, editable = false;
    int comboCount = -1, comboSel = -1;
    // The answerer has to exist before the dialog call, since ShowUseMaterialDialog does not
    // return until the dialog closes. The lambda reads the opening state first and only then types
    // and clicks OK; the checks on it follow after the call.
    svtest::DialogAnswerer typed("Material setup", [&](HWND d) {
        typedOpen = IsDlgButtonChecked(d, 4207) == BST_CHECKED;
        editable = IsWindowEnabled(GetDlgItem(d, 4203)) != 0;
        comboCount = int(SendDlgItemMessageA(d, 1061, CB_GETCOUNT, 0, 0));
        comboSel = int(SendDlgItemMessageA(d, 1061, CB_GETCURSEL, 0, 0));
        SetDlgItemTextA(d, 4203, "KID");
        // This number must not reach the record: the checks below expect PRICE and DBFCODE to be
        // -1 and ARREA and COEF to be 0 after OK, in place of the 7.5 and 12 set above.
        SetDlgItemTextA(d, 4209, "99");
        // Moves the job from entry 1, the piece's own, to entry 2. The index handed back must be
        // 2.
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
        EXPECT_TRUE(optest::ClickButton(d, 4301));  // "Material database"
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

// Language and edit calls share one list, so a test can check their order as well as their number.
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
    // The block is copied before the outputs are written, so the test sees the inputs and texts as
    // the caller set them.
    g_editBlock = *b;
    g_inputNames.clear();
    for (int32_t k = 0; k < b->count; ++k)
        g_inputNames.push_back(std::string(b->inPieces[k]->name1) + "/" + b->inPieces[k]->name2);
    // Two inputs and g_addPiece give n = 3, and the arrays then get 4 elements. The spare one
    // stays zero and keeps the allocation above size 0 when there are no inputs.
    const int32_t n = b->count + (g_addPiece ? 1 : 0);
    auto* out = static_cast<CLS_IOKUS*>(SvHeapAlloc(sizeof(CLS_IOKUS) * size_t(n + 1)));
    auto* ok = static_cast<int32_t*>(SvHeapAlloc(sizeof(int32_t) * size_t(n + 1)));
    memset(static_cast<void*>(out), 0, sizeof(CLS_IOKUS) * size_t(n + 1));
    memset(ok, 0, sizeof(int32_t) * size_t(n + 1));
    // Placement new, because the heap block is raw memory and CLS_IOKUS has to be constructed in
    // it. A piece beyond the inputs is a copy of input 0: with three inputs and one added, k = 3
    // copies the first.
    for (int32_t k = 0; k < n; ++k)
        new (&out[k]) CLS_IOKUS(*b->inPieces[k < b->count ? k : 0]);
    // Only the second piece is changed and marked. The others come back with ok at 0, and the
    // caller must leave those alone.
    if (b->count > 1) {
        ordertest::SetSquare(out[1], 0, 0, 5000);
        ok[1] = 1;
    }
    *b->outPieces = out;
    *b->outOk = ok;
    b->countOut = n;
    // The arrays are filled even when this result is 0, so the failing case shows that the caller
    // goes by the result and not by the arrays it finds.
    return g_editResult;
}

TEST_F(Launch, EditorTakesTheChangedPiecesBack)
{
    DoubleEntry<void (*)(int (*)(EditPieceParams*), void (*)(uint16_t, int32_t))>(kept[1], "DoubleSetEdit")(EditStandIn,
                                                                                                         EditorLanguage);
    const std::string cut = svtest::TempDir() + "\\edit.cut";
    CLS_Order& order = *App().currentOrder;
    // Three records make two pieces: TOE with the variants 40 and 41, and HEEL with 40. The checks
    // below rely on that layout, with piece 0 holding the variants 0 and 1.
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
    // The language call has to come before the edit call, and once for the launch.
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
    // With pieces selected, the selection counts and not the current piece: all three variants go
    // in, although piece 0 alone is still current.
    order.pieces->GetPiece(1)->selected = 1;
    g_addPiece = true;
    std::string told;
    // The text of a message box is the control with id 0xFFFF, which is how these tests read what
    // the operator was told.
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
    // Cleared first, so that a mark found afterwards could only come from the failed edit.
    order.pieces->GetPiece(0)->edited = 0;
    EXPECT_EQ(0, EditOrderPieces(window));
    EXPECT_EQ(0, order.pieces->GetPiece(0)->edited);
    // Takes the callbacks out again. Launch::TearDown doesn't do this for the editor hooks, which
    // only this test sets.
    DoubleEntry<void (*)(int (*)(EditPieceParams*), void (*)(uint16_t, int32_t))>(kept[1], "DoubleSetEdit")(nullptr,
                                                                                                         nullptr);
}

}  // namespace

namespace {

// What the digitizing stand-in saw, and what it hands back.
struct DigitSeen {
    HandDgtParams block{};
    HandDgtArea areas[2]{};
    // For each side the width and then the length, read through the block's pointers during the
    // call. A null pointer is stored as 0, which the checks can tell from the -1 they expect.
    int32_t sizes[2][2] = {};
    std::string name, code, text;
    int calls = 0;
};
DigitSeen g_digit;

// One line of a digitizing result in short form. A record with 5 points becomes a closed square;
// another count gives an outline of two points, used to make the writing of a material fail.
struct DigitRecord {
    const char* name1;
    const char* width;
    const char* file;
    int32_t type;
    int32_t material;
    uint32_t flags;
    int points = 5;
};
// Results by side: index 0 is the left or only side, index 1 the right one. An empty side is
// reported as no result.
std::vector<DigitRecord> g_digitSides[2];
int32_t g_digitResult = 1;

// The result array of one side as the station leaves it: count + 1 zero-filled records on the
// process heap, with names and points set through the record's own setters.
HN_CLS_IOKUS* StationRecords(const std::vector<DigitRecord>& side)
{
    const size_t n = side.size();
    auto* out = static_cast<HN_CLS_IOKUS*>(SvHeapAlloc(sizeof(HN_CLS_IOKUS) * (n + 1)));
    memset(static_cast<void*>(out), 0, sizeof(HN_CLS_IOKUS) * (n + 1));
    // Runs to k <= n on purpose, so the extra record at the end is constructed like the others.
    for (size_t k = 0; k <= n; ++k)
        new (&out[k]) HN_CLS_IOKUS();
    for (size_t k = 0; k < n; ++k) {
        const DigitRecord& d = side[k];
        out[k].SetName(d.name1, "40", d.width, "DIGISTYLE", d.file);
        if (d.points == 5) {
            // The squares are 80 wide and start 100 apart, so they don't overlap: record 2 runs
            // from x = 200 to 280.
            ordertest::SetSquare(out[k], float(k) * 100, 0, 80);
        } else {
            tagAPOINT two[2] = {tagAPOINT(0, 0, ATR()), tagAPOINT(10, 0, ATR())};
            out[k].SetPoints(two, 2, 2);
        }
        out[k].pieceType = d.type;
        out[k].materialIndex = d.material;
        out[k].flags = d.flags;
    }
    return out;
}

// Plays the digitizing station for both digitizing and calibration. Each area is recorded before
// anything is written to it, then the side's records are handed over through the result pointer.
int32_t HandDgtStandIn(HandDgtParams* b, const char* text)
{
    ++g_digit.calls;
    g_digit.block = *b;
    g_digit.name = b->nameText ? b->nameText : "";
    g_digit.code = b->codeText ? b->codeText : "";
    g_digit.text = text ? text : "";
    for (int i = 0; i < 2; ++i) {
        g_digit.areas[i] = b->areas[i];
        g_digit.sizes[i][0] = b->areas[i].tableWidth ? *b->areas[i].tableWidth : 0;
        g_digit.sizes[i][1] = b->areas[i].tableLength ? *b->areas[i].tableLength : 0;
        // Calibration passes no result pointer, and a run with one area has none for the second,
        // so nothing is allocated for those.
        if (b->areas[i].result && !g_digitSides[i].empty()) {
            *b->areas[i].result = StationRecords(g_digitSides[i]);
            // Written to the caller's block, not to the copy in g_digit, since the caller needs
            // the count to walk the array.
            b->areas[i].resultCount = int32_t(g_digitSides[i].size());
        }
    }
    return g_digitResult;
}

HWND g_digitPropertiesParent = nullptr;
uint32_t g_digitPropertiesLanguage = 0;
int32_t g_digitPropertiesRestricted = -1;

void DigitPropertiesStandIn(HWND parent, uint32_t language, int32_t restricted)
{
    g_digitPropertiesParent = parent;
    g_digitPropertiesLanguage = language;
    g_digitPropertiesRestricted = restricted;
}

// Counts the pieces of a cut file. -1 means the file could not be opened, which keeps a missing
// file apart from an empty one with 0 pieces. The style name is filled in only when asked for and
// when the file opens.
int PiecesIn(const std::string& path, std::string* style = nullptr)
{
    DRV_PltCut reader(path.c_str());
    if (!reader.IsOpen())
        return -1;
    if (style)
        *style = reader.GetStyleName() ? reader.GetStyleName() : "";
    int n = 0;
    for (CLS_IOKUS* k; (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;)
        ++n;
    reader.Close();
    return n;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class DigitLaunch : public Launch {
protected:
    void SetUp() override
    {
        // The base goes first: it creates App().system and fills kept, and kept[4] is used on the
        // next line.
        Launch::SetUp();
        DoubleEntry<void (*)(int32_t (*)(HandDgtParams*, const char*), void (*)(HWND, uint32_t, int32_t))>(
            kept[4], "DoubleSetHooks")(HandDgtStandIn, DigitPropertiesStandIn);
        inputs = svtest::TempDir() + "\\digit_in";
        materials = svtest::TempDir() + "\\digit_mat";
        CreateDirectoryA(inputs.c_str(), nullptr);
        CreateDirectoryA(materials.c_str(), nullptr);
        App().dirs.reset(new CLOPTION_DIR());
        // One folder is set without a closing backslash and the other with one, so the path
        // building must cope with both forms.
        lstrcpynA(App().dirs->inputData, inputs.c_str(), 512);
        lstrcpynA(App().dirs->material, (materials + "\\").c_str(), 512);
        g_digit = DigitSeen{};
        g_digitSides[0].clear();
        g_digitSides[1].clear();
        g_digitResult = 1;
    }
    void TearDown() override
    {
        // Must run before Launch::TearDown, which frees the DLL that holds these hooks.
        DoubleEntry<void (*)(void*, void*)>(kept[4], "DoubleSetHooks")(nullptr, nullptr);
        App().dirs.reset();
        Launch::TearDown();
    }
    void Settings(bool area, bool order, bool projector)
    {
        App().system->doubleNestArea = area;
        App().system->doubleOrder = order;
        App().system->doubleProjector = projector;
    }
    std::string inputs, materials;
};

TEST_F(DigitLaunch, BlockAndAreasFollowTheTableSettings)
{
    // One row per table layout. Two windows are two areas only with doubleOrder; otherwise one
    // area spans both, with windows0 = 2 and windows1 = 0. Without doubleProjector the flags gain
    // 0x2000000; with it, a single nest area gains 0x4000000 instead. So area and order on and
    // projector off give 0x2000200 with 2 windows and 2 areas.
    struct Case {
        bool area, order, projector;
        uint32_t flags;
        int32_t windowCount, areaCount, windows0, windows1;
        bool secondResult;
    };
    const Case cases[] = {
        {true, true, true, 0x200, 2, 2, 1, 1, true},
        {true, false, true, 0x200, 2, 1, 2, 0, false},
        {false, false, true, 0x4000200, 1, 1, 1, 0, false},
        {false, false, false, 0x2000200, 1, 1, 1, 0, false},
        {true, true, false, 0x2000200, 2, 2, 1, 1, true},
    };
    for (const Case& c : cases) {
        for (UINT command : {40020u, 40022u}) {
            const bool calibration = command == 40022;
            SCOPED_TRACE(std::to_string(c.area) + std::to_string(c.order) + std::to_string(c.projector) +
                         (calibration ? " calibration" : " digitizing"));
            Settings(c.area, c.order, c.projector);
            g_digit.calls = 0;
            if (calibration)
                OM_DIGIT::Calibration(window);
            else
                Command(command);
            ASSERT_EQ(1, g_digit.calls);
            const HandDgtParams& b = g_digit.block;
            EXPECT_EQ(window, b.parent);
            EXPECT_EQ(g_Language.GetLanguage(), b.language);
            EXPECT_EQ("MARKER.ORD", g_digit.name);
            EXPECT_EQ("RUD", g_digit.code);
            EXPECT_EQ("-1", g_digit.text);
            EXPECT_EQ(c.windowCount, b.windowCount);
            EXPECT_EQ(c.areaCount, b.areaCount);
            EXPECT_EQ(nullptr, b.colours);
            EXPECT_EQ(0, b.colourCount);
            EXPECT_EQ(0u, b.status);
            EXPECT_EQ(1, b.restricted) << "the operator has no supervisor rights";
            EXPECT_EQ(c.windows0, g_digit.areas[0].windows);
            EXPECT_EQ(c.windows1, g_digit.areas[1].windows);
            for (int i = 0; i < 2; ++i) {
                const HandDgtArea& a = g_digit.areas[i];
                // Calibration adds 0x400 to the layout's flags: 0x200 becomes 0x600. Both areas
                // carry the same flags, even when only one is in use.
                EXPECT_EQ(c.flags | (calibration ? 0x400u : 0u), a.flags) << i;
                EXPECT_EQ(1, a.unitSystem);
                EXPECT_EQ(1, a.reserved1);
                EXPECT_EQ(0, a.reserved2);
                EXPECT_EQ(-1, g_digit.sizes[i][0]);
                EXPECT_EQ(-1, g_digit.sizes[i][1]);
                EXPECT_EQ(0, a.lengthReduction);
                EXPECT_EQ(1, a.widthMultiplier);
                EXPECT_NE(nullptr, a.callback);
                EXPECT_EQ(nullptr, a.restoreRecord);
                EXPECT_EQ(0u, a.areaStatus);
            }
            // Calibration expects no records back, so neither area may offer a result pointer. The
            // second area offers one only when it has an order of its own.
            EXPECT_EQ(!calibration, g_digit.areas[0].result != nullptr);
            EXPECT_EQ(!calibration && c.secondResult, g_digit.areas[1].result != nullptr);
            if (g_digit.areas[0].callback)
                g_digit.areas[0].callback(nullptr);
        }
    }
    // The option sheet of the station.
    Command(40021);
    EXPECT_EQ(window, g_digitPropertiesParent);
    EXPECT_EQ(uint32_t(g_Language.GetLanguage()), g_digitPropertiesLanguage);
    EXPECT_EQ(1, g_digitPropertiesRestricted);
}

TEST_F(DigitLaunch, RecordsBecomeMaterialFilesAndOneCutFilePerSide)
{
    Settings(true, true, true);
    // Type 5 with material -1 makes a material file; another type with a material of 0 or more
    // makes a cut piece. The two NEITHER rows mix the conditions and must be dropped. The flagged
    // HIDE2 and HIDE3 are expected as DefaultR and DefaultL, not under their own names. TOE and
    // HEEL share the file named after TOE, so no other.cut appears.
    g_digitSides[0] = {
        {"HIDE1", "L40", "..\\x", 5, -1, 0},
        {"HIDE2", "R40", "..\\x", 5, -1, 0x01000000},
        {"HIDE3", "L", "..\\x", 5, -1, 0x80000000},
        {"TOE", "M", "..\\x", 0, 0, 0},
        {"NEITHER", "M", "NEITHER", 5, 0, 0},
        {"NEITHER", "M", "NEITHER", 0, -1, 0},
        {"HEEL", "M", "other", 1, 2, 0},
    };
    // The file name is a device name, so this side's file must become _CON.cut.
    g_digitSides[1] = {{"VAMP", "M", "CON", 0, 3, 0}};
    // A failed run writes nothing.
    g_digitResult = 0;
    Command(40020);
    EXPECT_FALSE(Exists(inputs + "\\x.cut"));
    EXPECT_FALSE(Exists(materials + "\\HIDE1.mth"));

    g_digitResult = 1;
    Command(40020);
    std::string style;
    // Two pieces, TOE and HEEL: the hides and the NEITHER rows must not be counted in.
    EXPECT_EQ(2, PiecesIn(inputs + "\\x.cut", &style)) << "named after the first piece, in its folder";
    EXPECT_EQ("DIGISTYLE", style);
    EXPECT_EQ(1, PiecesIn(inputs + "\\_CON.cut")) << "the right side's own file";
    EXPECT_FALSE(Exists(inputs + "\\NEITHER.cut"));
    EXPECT_FALSE(Exists(inputs + "\\other.cut"));
    for (const char* name : {"HIDE1", "DefaultR", "DefaultL"}) {
        DRV_Material back((materials + "\\" + name + ".mth").c_str(), 0);
        EXPECT_EQ(1, back.GetNumLine()) << name;
    }
    EXPECT_FALSE(Exists(materials + "\\HIDE2.mth"));
    EXPECT_FALSE(Exists(materials + "\\NEITHER.mth"));

    // An existing cut file is asked for: No keeps it, Yes replaces it.
    Settings(true, false, true);
    // One piece now against the two in the existing file, so the count shows which file is on
    // disk: 2 after No, 1 after Yes. No has to come first, as Yes replaces the file.
    g_digitSides[0] = {{"TOE", "M", "..\\x", 0, 0, 0}};
    for (const bool yes : {false, true}) {
        std::string question;
        svtest::DialogAnswerer box("Digitizing", [&](HWND d) {
            question = svtest::WindowText(GetDlgItem(d, 0xFFFF));
            // Falls back to searching the box's child windows for the question when the usual text
            // control gives nothing.
            if (question.empty())
                for (HWND c = GetWindow(d, GW_CHILD); c && question.empty(); c = GetWindow(c, GW_HWNDNEXT))
                    if (svtest::WindowText(c).find("exist") != std::string::npos)
                        question = svtest::WindowText(c);
            svtest::ClickDialogButton(d, yes ? IDYES : IDNO);
        });
        Command(40020);
        EXPECT_TRUE(box.Answered());
        EXPECT_NE(std::string::npos, question.find("x.cut\" exist, overwrite it?")) << question;
        EXPECT_EQ(yes ? 1 : 2, PiecesIn(inputs + "\\x.cut"));
    }
    for (const char* f : {"\\x.cut", "\\_CON.cut"})
        DeleteFileA((inputs + f).c_str());
    for (const char* f : {"\\HIDE1.mth", "\\DefaultR.mth", "\\DefaultL.mth"})
        DeleteFileA((materials + f).c_str());
}

TEST_F(DigitLaunch, MaterialThatCannotBeWrittenIsToldAndLeavesNoFile)
{
    Settings(false, false, true);
    // The last value gives the record only two points, which is what makes the writing fail here.
    g_digitSides[0] = {{"BAD", "L", "f", 5, -1, 0, 2}};
    // The box has no caption of its own.
    std::string told;
    svtest::DialogAnswerer box(nullptr, [&](HWND d) {
        told = svtest::WindowText(GetDlgItem(d, 0xFFFF));
        svtest::ClickDialogButton(d, IDOK);
    });
    Command(40020);
    EXPECT_TRUE(box.Answered());
    EXPECT_EQ("Error in writing to material", told);
    WIN32_FIND_DATAA found;
    // The wildcard on both sides of the name also finds a temporary file that was named after the
    // material and left behind.
    HANDLE h = FindFirstFileA((materials + "\\*BAD*").c_str(), &found);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "no file, no temporary file";
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
}

}  // namespace

namespace {

struct ResumeSeen {
    int32_t resume;
    std::string order;
    int slot;
};
std::vector<ResumeSeen> g_resumes;

// Makes paths comparable without regard to case. The cast to unsigned char is needed because
// toupper is undefined for negative values, which a plain char above 127 can have.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(toupper(static_cast<unsigned char>(c)));
    return s;
}
std::vector<std::string> g_takenUp;  // the crash files the stand-in's runs take up, in turn

int32_t ResumeStandIn(HN_NESTINPUT* block, int32_t resume)
{
    OM_App& app = App();
    // The resumed nest cuts a piece: its order changes.
    if (block && block->areas[0].pieceCount > 0 && block->areas[0].pieces[0])
        ++block->areas[0].pieces[0]->cutOriginals;
    // An order without a file name is recorded as an empty text, since a std::string can't be
    // built from a null pointer.
    g_resumes.push_back({resume, app.currentOrder && app.currentOrder->files->fileName->c_str()
                                     ? app.currentOrder->files->fileName->c_str()
                                     : "",
                         app.currentOrder == app.orders[1].get() ? 1 : 0});
    // Deletes one crash file per run, as a station does that has taken the nest up. With the list
    // empty the file stays, which plays a station that keeps its nest.
    if (!g_takenUp.empty()) {
        DeleteFileA(g_takenUp.front().c_str());
        g_takenUp.erase(g_takenUp.begin());
    }
    return 1;
}

// Prepares what a broken-off station leaves behind: for each table a saved order with one piece,
// and a crash file that names that order and the table side. The tests then choose which of the
// two files the station reports.
class CrashResume : public Launch {
protected:
    void SetUp() override
    {
        Launch::SetUp();
        dir = svtest::TempDir();
        for (const char* name : {"left", "right"}) {
            CLS_Order& order = *App().currentOrder;
            // Emptied on each pass, so left.ord and right.ord hold one piece each, named after
            // their side.
            order.pieces->RemoveAll();
            const std::string cut = dir + "\\" + name + ".cut";
            ordertest::Import(order, cut, "OXFORD", ordertest::WriteCutFile(cut, "OXFORD", {{name, "38", "F", 0, 0, 900}}));
            *order.files->fileName = CLS_FileName((dir + "\\" + name + ".ord").c_str());
            ASSERT_EQ(1, SaveOrder(order, nullptr, -4));
            // Clears the order's change marks after saving; otherwise the program would ask to
            // save it when a crash nest's order is loaded, and the scripts below don't expect that
            // question.
            order.flags = 0;
            HN_NESTHEADER h{};
            h.tableSide = std::string(name) == "right" ? 1 : 0;
            ASSERT_EQ(0, WriteNestInfoFile(Crash(name).c_str(), h, (dir + "\\" + name + ".ord").c_str()));
        }
        // The tests start from an empty, unchanged order, so whatever is current during a run was
        // loaded by the resume itself.
        App().currentOrder->pieces->RemoveAll();
        App().currentOrder->flags = 0;
        setCrashFiles = DoubleEntry<void (*)(const char*, const char*)>(kept[3], "DoubleSetCrashFiles");
        setHooks = DoubleEntry<void (*)(int32_t (*)(HN_NESTINPUT*, int32_t), void*)>(kept[3], "DoubleSetHooks");
        ASSERT_NE(nullptr, setCrashFiles);
        setHooks(ResumeStandIn, nullptr);
        g_resumes.clear();
        g_takenUp.clear();
    }
    void TearDown() override
    {
        // The hooks are cleared while kept[3] is still loaded; the base's TearDown frees it.
        setCrashFiles(nullptr, nullptr);
        setHooks(nullptr, nullptr);
        for (const char* name : {"left", "right"})
            DeleteFileA(Crash(name).c_str());
        Launch::TearDown();
    }
    std::string Crash(const char* name) const { return dir + "\\crash_" + name + ".hns"; }
    std::string Order(const char* name) const { return dir + "\\" + name + ".ord"; }
    std::string dir;
    void (*setCrashFiles)(const char*, const char*) = nullptr;
    void (*setHooks)(int32_t (*)(HN_NESTINPUT*, int32_t), void*) = nullptr;
};

void Yes(HWND box) { svtest::ClickDialogButton(box, IDYES); }
void No(HWND box) { svtest::ClickDialogButton(box, IDNO); }

TEST_F(CrashResume, LeftTablesNestFirstThenTheRightOneOffered)
{
    setCrashFiles(Crash("left").c_str(), Crash("right").c_str());
    OM_NESTING::CrashNest first;
    // With both files present the left table's nest must be the one found, whatever the order of
    // the answers later.
    ASSERT_TRUE(OM_NESTING::GetCrashNest(first));
    EXPECT_EQ(Crash("left"), first.crashFile);
    EXPECT_EQ(Order("left"), first.orderFile);
    EXPECT_EQ(0, first.side);

    // One order: each nest resumed in a run of its own, the left table's first.
    g_takenUp = {Crash("left"), Crash("right")};
    {
        // The resumed left order changed: the operator is asked to save it before the right
        // table's order takes its place.
        imptest::Script s({{"Sarvel", Yes}, {"Sarvel", Yes}, {"Saving order", No}});
        Command(40032);
        // Two offers and one question to save, all answered. A missing question would leave the
        // count below 3.
        EXPECT_EQ(3u, s.Done());
    }
    ASSERT_EQ(2u, g_resumes.size());
    EXPECT_EQ(1, g_resumes[0].resume);
    EXPECT_EQ(Upper(Order("left")), Upper(g_resumes[0].order));
    EXPECT_EQ(Upper(Order("right")), Upper(g_resumes[1].order));
    // With a single order the right table's nest also runs in slot 0, after its order has replaced
    // the left one.
    EXPECT_EQ(0, g_resumes[1].slot);
    // Both crash files were deleted by the runs, so nothing may be left to offer.
    EXPECT_FALSE(OM_NESTING::IsCrashNestData());
}

TEST_F(CrashResume, TwoOrdersPutTheRightTablesNestIntoTheSecond)
{
    App().system->doubleNestArea = 1;
    App().system->doubleOrder = 1;
    // The second order needs pieces for a two-order run.
    const std::string cut = dir + "\\other.cut";
    ordertest::Import(*App().orders[1], cut, "OXFORD", ordertest::WriteCutFile(cut, "OXFORD", {{"OTHER", "38", "F", 0, 0, 900}}));
    // The import changed the second order. The mark is cleared so that no question to save it
    // comes up.
    App().orders[1]->flags = 0;
    setCrashFiles(Crash("left").c_str(), Crash("right").c_str());
    g_takenUp = {Crash("left"), Crash("right")};
    {
        // No question to save is expected here, unlike with one order: the right table's order
        // goes into the second slot and the changed left order stays loaded.
        imptest::Script s({{"Sarvel", Yes}, {"Sarvel", Yes}});
        Command(40032);
        EXPECT_EQ(2u, s.Done());
        // Each question names the nest it offers: its order and its table.
        ASSERT_EQ(2u, s.Texts().size());
        // The question must show the order's path, a line break and the table, in that sequence.
        // Both sides are put in capitals, so only the wording counts.
        EXPECT_NE(std::string::npos, Upper(s.Texts()[0]).find(Upper(Order("left")) + "\r\nLEFT TABLE"))
            << s.Texts()[0];
        EXPECT_NE(std::string::npos, Upper(s.Texts()[1]).find(Upper(Order("right")) + "\r\nRIGHT TABLE"))
            << s.Texts()[1];
    }
    ASSERT_EQ(2u, g_resumes.size());
    EXPECT_EQ(Upper(Order("left")), Upper(g_resumes[0].order));
    EXPECT_EQ(0, g_resumes[0].slot);
    EXPECT_EQ(Upper(Order("right")), Upper(g_resumes[1].order));
    EXPECT_EQ(1, g_resumes[1].slot) << "the right table's nest belongs to the second order";
    // The first slot must still hold the left order after the second run.
    EXPECT_EQ(Upper(Order("left")), Upper(App().orders[0]->files->fileName->c_str()));
    App().system->doubleNestArea = 0;
    App().system->doubleOrder = 0;
}

TEST_F(CrashResume, OnlyTheRightOneOrANestTheStationKeeps)
{
    // Only the right table's nest: offered at once. No keeps it.
    setCrashFiles(Crash("none").c_str(), Crash("right").c_str());
    {
        imptest::Script s({{"Sarvel", No}});
        Command(40032);
        EXPECT_EQ(1u, s.Done());
    }
    EXPECT_TRUE(g_resumes.empty());
    {
        // The same command again: since No left the crash file in place, the nest must be offered
        // once more, and this time it is taken.
        imptest::Script s({{"Sarvel", Yes}});
        Command(40032);
        EXPECT_EQ(1u, s.Done());
    }
    ASSERT_EQ(1u, g_resumes.size());
    EXPECT_EQ(Upper(Order("right")), Upper(g_resumes[0].order));
    // A station that keeps the nest it resumed: the same nest is not offered a second time.
    g_resumes.clear();
    setCrashFiles(Crash("left").c_str(), nullptr);
    {
        // The right table's order, changed by its run, is asked to be saved first.
        imptest::Script s({{"Sarvel", Yes}, {"Saving order", No}, {"Sarvel", Yes}});
        Command(40032);
        // The script holds a third answer that must stay unused. g_takenUp is empty, so left's
        // crash file is still there after the run, and a second offer of it would raise this count
        // to 3.
        EXPECT_EQ(2u, s.Done());
    }
    EXPECT_EQ(1u, g_resumes.size());
}

}  // namespace
