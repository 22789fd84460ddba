// Pieces into orders through import cut files: the reading with its dialogs, the PLT/CUT import
// and its names, the drill shapes for punchers, the export of an order and the renewal of the
// stored copies.
#include "ordermanager/tests/ImportTestUtil.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "ordermanager/tests/OrderFileTestUtil.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OM_Progress.h"
#include "ordermanager/import/Import.h"
#include "ordermanager/order/OrderFile.h"
#include "ordermanager/order/OrderIO.h"
#include "common/tests/support/OperatorInput.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using imptest::Script;
using ordertest::CutPiece;

// The fixture of the frame tests: it adds to ImportTest the system's temporary folder, where the
// PLT/CUT import puts its converted files, and a list of files to remove there. The helpers work
// on App().currentOrder at the moment of the call, so they also hold after FreshOrders().
class ImportFrame : public imptest::ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA ends its path with a backslash, so the tests append a file name directly to
        // tempFolder, while folder needs "\\" in between.
        tempFolder = temp;
    }
    void TearDown() override
    {
        // The result of DeleteFileA is ignored, so a test may register a name before the file
        // exists or after it has been deleted. Registering early also covers a test that an ASSERT
        // ends halfway.
        for (const std::string& f : tempFiles)
            DeleteFileA(f.c_str());
        ImportTest::TearDown();
    }
    CLS_Order& Order() { return *App().currentOrder; }
    // Writes an import cut file below the test folder and gives its full path. The name may hold a
    // subfolder, as in "one\\SHOE.PLT"; the test that does so creates the folder first.
    std::string Cut(const std::string& name, const char* style, std::vector<CutPiece> pieces)
    {
        const std::string path = folder + "\\" + name;
        ordertest::WriteCutFile(path, style, pieces);
        return path;
    }
    // Reads the file with every piece chosen.
    int ReadAll(const std::string& path)
    {
        // The script must live until the reading returns. The return expression is evaluated
        // before s is destroyed, so the dialog still finds its answer.
        Script s({{"Pieces", imptest::Ok}});
        return ReadPiecesFromCut(nullptr, path.c_str());
    }
    // The position of the piece in the order's list, or -1 when there is none. The comparison is
    // exact, letter case included, unlike the import's own clash check, which takes "vamp" and
    // "VAMP" for the same name.
    int PieceIndex(const char* name)
    {
        for (uint32_t i = 0; i < Order().pieces->GetCount(); ++i)
            if (std::string(Order().pieces->GetName(int(i))) == name)
                return int(i);
        return -1;
    }
    // Gives 0 for a name the order does not have, so a test can expect a piece to be absent
    // without first looking up its index.
    int Variants(const char* name)
    {
        const int i = PieceIndex(name);
        return i < 0 ? 0 : Order().pieces->GetPiece(i)->GetVariantCount();
    }

    // Ends with a backslash; set anew in SetUp for each test.
    std::string tempFolder;
    // Full paths outside the test folder that TearDown has to delete.
    std::vector<std::string> tempFiles;
};

TEST_F(ImportFrame, ChosenPiecesComeWithSizesWidthsMaterialsAndTheirFile)
{
    // The assignment names the piece "va" while the file holds "VAMP". Index 3 and the name CALF
    // expected further down therefore also show that part of a name is enough and that letter case
    // does not count.
    OPT_MatAssign calf{};
    lstrcpynA(calf.info.NAME, "CALF", int(sizeof calf.info.NAME));
    calf.job = 3;
    lstrcpynA(calf.piece, "va", int(sizeof calf.piece));
    App().system->matToPiece.SetEntry(calf, -1);
    // Three records but two names: the dialog lists names, so VAMP in sizes 38 and 39 is one entry
    // and QUARTER is the second, index 1.
    const std::string a = Cut("A.CUT", "OXFORD",
                              {{"VAMP", "38", "M", 0, 0, 2000}, {"QUARTER", "38", "M", 3000, 0, 1500},
                               {"VAMP", "39", "M", 0, 3000, 2100}});
    {
        Script s({{"Pieces", [](HWND d) {
                       // QUARTER (the second name) left out.
                       EXPECT_TRUE(optest::ToggleInList(GetDlgItem(d, 1182), 1));
                       svtest::SaveScreenshot("om_import_piecelist");
                       imptest::Ok(d);
                   }}});
        EXPECT_EQ(1, ReadPiecesFromCut(nullptr, a.c_str()));
        // Done() counts the dialogs the script has answered, so this also proves that the piece
        // list really appeared.
        EXPECT_EQ(1u, s.Done());
    }
    // With QUARTER left out, two records remain: one piece VAMP with two variants, which bring the
    // sizes 38 and 39 and the single width M.
    EXPECT_EQ(1u, Order().pieces->GetCount());
    EXPECT_EQ(2, Variants("VAMP"));
    EXPECT_EQ(2u, Order().sizes->GetCount());
    EXPECT_EQ(1u, Order().widths->GetCount());
    const int vamp = PieceIndex("VAMP");
    EXPECT_EQ(3, Order().pieces->GetMaterialIndex(vamp));
    EXPECT_STREQ("CALF", Order().pieces->GetInfo(vamp)->NAME);
    EXPECT_GT(Order().pieces->GetVariant(vamp, 0)->outlineCount, 4u) << "points read";
    // Each variant remembers in name5 the path of the file it came from.
    EXPECT_STREQ(a.c_str(), Order().pieces->GetVariant(vamp, 0)->name5);
    ASSERT_EQ(1, Order().files->cutFiles.GetCount());
    // A data position of -1 marks a source whose copy is not yet stored in an order file; it
    // changes when the order is saved or updated.
    EXPECT_EQ(-1, Order().files->cutFiles.GetDataPos(0));
    ASSERT_EQ(1, Order().files->styles.GetCount());
    EXPECT_STREQ("OXFORD", Order().files->styles.GetName(0));
    EXPECT_EQ(0, Order().files->currentFile);

    // The same file again: refused, nothing added.
    const std::string before = ordertest::Snapshot(*Order().pieces);
    {
        Script s({{a.c_str(), imptest::Ok}});
        // The three results differ: 1 when the file was read, 0 when the choice was cancelled, 2
        // when the file was refused. The message carries the file's path as its caption, which is
        // how the script finds it.
        EXPECT_EQ(2, ReadPiecesFromCut(nullptr, a.c_str()));
        ASSERT_EQ(1u, s.Done());
        EXPECT_NE(std::string::npos, s.Texts()[0].find("Can not be read again"));
    }
    // The snapshot compares the whole piece list, so a variant added twice or changed would show
    // even where the counts stay the same.
    EXPECT_EQ(before, ordertest::Snapshot(*Order().pieces));
    EXPECT_EQ(1, Order().files->cutFiles.GetCount());

    // A choice cancelled leaves no trace of the file.
    const std::string b = Cut("B.CUT", "DERBY", {{"TONGUE", "40", "M", 0, 0, 1000}});
    {
        Script s({{"Pieces", imptest::Cancel}});
        EXPECT_EQ(0, ReadPiecesFromCut(nullptr, b.c_str()));
    }
    EXPECT_EQ(1, Order().files->cutFiles.GetCount());
    EXPECT_EQ(1, Order().files->styles.GetCount());
}

TEST_F(ImportFrame, ClashesAreSettledOncePerName)
{
    // VAMP in 38 and 39 is now in the order, so both VAMP records of the next file clash, while
    // LINING is new and raises no question.
    ASSERT_EQ(1, ReadAll(Cut("A.CUT", "OXFORD", {{"VAMP", "38", "M", 0, 0, 2000}, {"VAMP", "39", "M", 0, 3000, 2000}})));
    const std::string b = Cut("B.CUT", "DERBY",
                              {{"VAMP", "38", "M", 0, 0, 1900}, {"VAMP", "39", "M", 0, 3000, 1900},
                               {"LINING", "38", "M", 5000, 0, 1000}});
    {
        // The first new name clashes again: told, and asked once more; the second size then
        // takes the name without a question.
        Script s({{"Pieces", imptest::Ok},
                  {"New name", [](HWND d) {
                       svtest::SaveScreenshot("om_import_rename");
                       imptest::Rename("vamp")(d);
                   }},
                  {"Error in piece", imptest::Ok},
                  {"New name", imptest::Rename("VAMPB")},
                  {"New name", imptest::Cancel}});
        EXPECT_EQ(1, ReadPiecesFromCut(nullptr, b.c_str()));
        // Five entries, four used: the list, "vamp" refused, the message, then VAMPB. The last
        // "New name" entry is a spare: if size 39 asked again, it would be answered and the count
        // would be 5.
        EXPECT_EQ(4u, s.Done());
        // Texts() follows the order in which the dialogs came: 0 is the piece list, 1 the first
        // question, 2 the error message.
        EXPECT_NE(std::string::npos, s.Texts()[2].find("Piece name already exists"));
    }
    EXPECT_EQ(2, Variants("VAMP"));
    EXPECT_EQ(2, Variants("VAMPB"));
    EXPECT_EQ(1, Variants("LINING"));

    // Cancelled: every piece of that name in this import is skipped, and a file that gives
    // nothing is not kept as a source.
    const std::string c = Cut("C.CUT", "BROGUE", {{"VAMP", "40", "M", 0, 0, 1800}, {"VAMP", "41", "M", 0, 3000, 1800}});
    {
        // The second "New name" entry is again a spare. One cancel has to settle both size 40 and
        // size 41, so two dialogs are expected, not three.
        Script s({{"Pieces", imptest::Ok}, {"New name", imptest::Cancel}, {"New name", imptest::Cancel}});
        // The result is still 1, although no piece came in: skipping by name is not a cancelled
        // import, which gives 0.
        EXPECT_EQ(1, ReadPiecesFromCut(nullptr, c.c_str()));
        EXPECT_EQ(2u, s.Done());
    }
    EXPECT_EQ(2, Variants("VAMP"));
    // The two sources are A.CUT and B.CUT; C.CUT gave no piece and is in neither list.
    EXPECT_EQ(2, Order().files->cutFiles.GetCount());
    EXPECT_EQ(2, Order().files->styles.GetCount());
}

TEST_F(ImportFrame, DamagedFilesLeaveNoSourceAndAShortFileKeepsWhatWasRead)
{
    const std::string junk = folder + "\\JUNK.CUT";
    ASSERT_TRUE(omtest::WriteFile(junk, std::string(300, '\x7f')));
    EXPECT_EQ(2, ReadPiecesFromCut(nullptr, junk.c_str()));
    EXPECT_EQ(0, Order().files->cutFiles.GetCount());
    // The order still saves: no source that cannot be stored.
    ASSERT_EQ(1, ReadAll(Cut("A.CUT", "OXFORD", {{"TOE", "40", "M", 0, 0, 1000}})));
    // SaveOrder is called without a path, so the order has to carry its file name before it is
    // saved.
    Order().files->fileName = new CLS_FileName((folder + "\\ORDER.ORD").c_str());
    EXPECT_EQ(1, SaveOrder(Order(), nullptr, 0));

    // A file cut short in its third piece.
    const std::vector<CLS_IOKUS> written =
        ordertest::WriteCutFile(folder + "\\SHORT.CUT", "DERBY",
                                {{"P1", "40", "M", 0, 0, 1000, 40}, {"P2", "40", "M", 2000, 0, 1000, 40},
                                 {"P3", "40", "M", 4000, 0, 1000, 400}});
    std::string bytes = omtest::ReadFile(folder + "\\SHORT.CUT");
    // filePosition is where the third record begins, so the cut falls inside P3 and leaves P1 and
    // P2 complete.
    bytes.resize(written[2].filePosition + 200);
    ASSERT_TRUE(omtest::WriteFile(folder + "\\SHORT.CUT", bytes));
    // The null title is for a message whose caption the test does not fix. Its text is checked
    // instead, at the end.
    Script s({{"Pieces", imptest::Ok}, {nullptr, imptest::Ok}});
    const int result = ReadPiecesFromCut(nullptr, (folder + "\\SHORT.CUT").c_str());
    // A file that breaks off still counts as read, because P1 and P2 were taken. JUNK.CUT gave 2,
    // as nothing could be read from it.
    EXPECT_EQ(1, result);
    EXPECT_EQ(1, Variants("P1"));
    EXPECT_EQ(1, Variants("P2"));
    EXPECT_EQ(0, Variants("P3"));
    EXPECT_EQ(Order().files->cutFiles.GetCount(), Order().files->styles.GetCount()) << "the lists stay parallel";
    ASSERT_EQ(2u, s.Done());
    EXPECT_NE(std::string::npos, s.Texts()[1].find("bad file format"));
}

// ---- PLT/CUT ------------------------------------------------------------------------------------

std::vector<tagAPOINT> Shape(std::initializer_list<std::pair<float, float>> xy, bool drill)
{
    std::vector<tagAPOINT> out;
    bool first = true;
    for (auto [x, y] : xy) {
        ATR a;
        a.SetPen(1, first ? 0 : 1);
        a.SetDrill(drill ? 1 : 0);
        out.emplace_back(x, y, a);
        first = false;
    }
    return out;
}

// A cut file of the one piece (cut mode 1), job "OXFORD".
void WriteOnePiece(const std::string& path, const char* job, CLS_IOKUS& piece)
{
    DRV_PltCut w;
    // Create takes a writable char pointer, hence the copy of the path.
    std::string p = path;
    ASSERT_EQ(1, w.Create(&p[0]));
    w.W_Job(job, "OXFORD", 1, 0, 0);
    ASSERT_GT(w.WriteKus(piece, 1, 0), 0);
    w.W_JobEnd();
    w.W_FileEnd();
}

// A file whose pieces the order cannot all take: the closed ones come in, and one message at
// the end names every other one and why (an open outline, a second piece of the same name,
// size and width).
TEST_F(ImportFrame, PiecesNotTakenAreNamedInOneMessage)
{
    const std::string path = folder + "\\LEFT.CUT";
    {
        DRV_PltCut w;
        std::string p = path;
        ASSERT_EQ(1, w.Create(const_cast<char*>(p.c_str())));
        ASSERT_EQ(1, w.W_Job("LEFT.CUT", "DERBY", 4, 0, 0));
        // The four pieces by turns: TOE is closed and taken, HEEL lacks the repeated first point
        // and stays open, the second TOE repeats name, size and width, and LINING is closed.
        // LINING comes last to show that the reading goes on after both refusals.
        struct Piece { const char* name; std::vector<tagAPOINT> points; } pieces[] = {
            {"TOE", Shape({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, false)},
            {"HEEL", Shape({{2000, 0}, {3000, 0}, {3000, 1000}, {2000, 1000}}, false)},
            {"TOE", Shape({{4000, 0}, {5000, 0}, {5000, 1000}, {4000, 1000}, {4000, 0}}, false)},
            {"LINING", Shape({{6000, 0}, {7000, 0}, {7000, 900}, {6000, 900}, {6000, 0}}, false)},
        };
        for (Piece& piece : pieces) {
            CLS_IOKUS r = ordertest::Record(piece.name, "40", "M", "DERBY", path.c_str(), "LEFT.CUT");
            // The second count is that of the boundary points. All points belong to the outline
            // here, so it equals the first.
            r.SetPoints(piece.points.data(), int(piece.points.size()), int(piece.points.size()));
            ASSERT_GT(w.WriteKus(r, 1, 1), 0);
        }
        w.W_JobEnd();
        w.W_FileEnd();
    }
    // The third entry is a spare that would answer a second message, so one message per refused
    // piece would give a count of 3 instead of 2.
    Script s({{"Pieces", imptest::Ok}, {nullptr, imptest::Ok}, {nullptr, imptest::Ok}});
    EXPECT_EQ(1, ReadPiecesFromCut(nullptr, path.c_str()));
    // Gives a message that arrives late the chance to appear before the dialogs are counted.
    svtest::PumpMessages(100);
    EXPECT_EQ(1, Variants("TOE"));
    EXPECT_EQ(1, Variants("LINING"));
    EXPECT_EQ(0, Variants("HEEL"));
    ASSERT_EQ(2u, s.Done()) << "one message after the list";
    const std::string& said = s.Texts()[1];
    EXPECT_NE(std::string::npos, said.find("not taken")) << said;
    EXPECT_NE(std::string::npos, said.find("HEEL 40 M: no closed outline")) << said;
    EXPECT_NE(std::string::npos, said.find("TOE 40 M: the same name, size and width")) << said;
    // A piece that was taken must not be named, or the operator would look for a loss that did not
    // happen.
    EXPECT_EQ(std::string::npos, said.find("LINING")) << said;
}

// A long reading inside its progress dialog: the dialog keeps handling messages while pieces
// are taken (a Cancel among them does not stop the reading), and it ends on every piece counted.
struct LongReading {
    std::string path;
    HWND dialog = nullptr;
    // Not zero while pieces are being taken: set when the piece list is confirmed, set back to 0
    // when the reading returns. CountTick ignores ticks outside that span.
    DWORD takingSince = 0;
    int ticksWhileTaking = 0;
    bool cancelSent = false;
    int barAtEnd = -1;
    std::string textAtEnd;
};
// A timer callback gets no context pointer, so the reading under test is reached through this
// global. It must be set before the timer starts.
LongReading* g_reading = nullptr;

// Runs when a message loop dispatches the timer, so each counted tick proves that messages were
// handled during the taking. The first one also presses Cancel in the progress dialog.
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD)
{
    LongReading& r = *g_reading;
    if (!r.takingSince || !r.dialog)
        return;
    ++r.ticksWhileTaking;
    if (!r.cancelSent) {
        // Set before the click, so that a tick dispatched during the click cannot press Cancel a
        // second time.
        r.cancelSent = true;
        optest::ClickButton(r.dialog, IDCANCEL);
    }
}

// The work done inside the progress dialog. It publishes the dialog for CountTick before the
// reading starts, and reads the bar and the text itself, while the dialog still exists.
int LongReadingWorker(HWND dialog, void* context)
{
    LongReading& r = *static_cast<LongReading*>(context);
    r.dialog = dialog;
    const int result = ReadPiecesFromCut(dialog, r.path.c_str());
    r.barAtEnd = int(SendDlgItemMessageA(dialog, kProgressBar, PBM_GETPOS, 0, 0));
    r.textAtEnd = svtest::WindowText(GetDlgItem(dialog, kProgressText));
    // Ends the counting, so that ticks dispatched while the dialog closes are not taken for ticks
    // during the reading.
    r.takingSince = 0;
    return result;
}

TEST_F(ImportFrame, ALongReadingKeepsItsDialogAliveAndEndsOnEveryPiece)
{
    // Both lists are filled completely before any c_str() is taken from them; growing them later
    // could move the strings and leave the pieces with dead pointers.
    std::vector<std::string> names, sizes;
    for (int i = 0; i < 100; ++i)
        names.push_back("P" + std::to_string(i));
    for (int i = 0; i < 10; ++i)
        sizes.push_back(std::to_string(36 + i));
    // Pieces of 2,000 points: taking them must outlast the pacer's interval even on a fast
    // machine, or no message would be due while they are taken.
    std::vector<CutPiece> pieces;
    // Every name meets every size once, so nothing clashes. Piece 437, for example, is P43 in size
    // 43 (36 + 7), in column 37 and row 8, at x 11100 and y 2400. Steps of 300 keep pieces of
    // extent 200 apart.
    for (int i = 0; i < 1000; ++i)
        pieces.push_back({names[size_t(i / 10)].c_str(), sizes[size_t(i % 10)].c_str(), "M", float(i % 50) * 300.0f,
                          float(i / 50) * 300.0f, 200.0f, 2000});
    LongReading reading;
    reading.path = Cut("LONG.CUT", "LONG", pieces);
    g_reading = &reading;
    // A timer without a window: its ticks wait until some message loop on this thread dispatches
    // them. If the reading never pumped messages, none would be counted.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, CountTick);
    INT_PTR result = 0;
    {
        Script s({{"Pieces", [&](HWND d) {
                       reading.takingSince = GetTickCount();
                       // Past the counting timer's period: a tick is due at the taking's first pump, however
                       // quickly the pieces are then taken.
                       Sleep(30);
                       imptest::Ok(d);
                   }}});
        result = RunProgress(nullptr, ProgressUse::PiecesFromCut, LongReadingWorker, &reading);
    }
    // CountTick follows g_reading without a check, so the timer is stopped before the pointer is
    // cleared.
    KillTimer(nullptr, timer);
    g_reading = nullptr;
    EXPECT_EQ(1, result);
    // 1000 records make 100 names with ten sizes each. The full number also shows that the Cancel
    // sent during the taking cut nothing off.
    EXPECT_EQ(100u, Order().pieces->GetCount());
    EXPECT_EQ(10, Variants("P0"));
    EXPECT_EQ(10, Variants("P99"));
    EXPECT_TRUE(reading.cancelSent);
    EXPECT_GE(reading.ticksWhileTaking, 1) << "messages handled while the pieces were taken";
    // The bar counts pieces, so its end position is the 1000 records of the file, not the 100
    // names.
    EXPECT_EQ(1000, reading.barAtEnd);
    EXPECT_EQ("100 %", reading.textAtEnd);
}

// Drill points after the boundary collapse to a pair at the middle of their shape, while the
// outline itself stays untouched. This needs no order, hence a plain TEST without the fixture.
TEST(TransformDrills, CollapsesShapesToPairsWithinTheOutline)
{
    const auto square = Shape({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, false);
    struct Case {
        const char* what;
        std::vector<tagAPOINT> drills;
        std::vector<std::pair<float, float>> expected;  // the points after the boundary
    };
    // The square gives 50, the middle of 40 and 60; a plain mean of its five points would give 48,
    // as the closing point counts twice. Of three points at the end, the first two give (15, 20)
    // and the third is dropped. A lone point is doubled, so that it too becomes a pair.
    const Case cases[] = {
        {"square of five", Shape({{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}, true), {{50, 50}, {50, 50}}},
        {"pair", Shape({{30, 30}, {30, 30}}, true), {{30, 30}, {30, 30}}},
        {"cross of four", Shape({{20, 50}, {80, 50}, {50, 20}, {50, 80}}, true), {{50, 50}, {50, 50}}},
        {"two drill points at the end", Shape({{10, 10}, {20, 30}}, true), {{15, 20}, {15, 20}}},
        {"three drill points at the end", Shape({{10, 10}, {20, 30}, {5, 5}}, true), {{15, 20}, {15, 20}}},
        {"a lone last drill point", Shape({{70, 70}}, true), {{70, 70}, {70, 70}}},
    };
    for (const Case& c : cases) {
        std::vector<tagAPOINT> all(square);
        all.insert(all.end(), c.drills.begin(), c.drills.end());
        CLS_IOKUS piece;
        // The boundary count of 5 tells where the outline ends; the points after it are the drills
        // to be transformed.
        piece.SetPoints(all.data(), int(all.size()), 5);
        ASSERT_EQ(1, TransformDrills(piece)) << c.what;
        // Five boundary points and one pair: seven points in each case, whether the shape had one
        // drill point or five.
        ASSERT_EQ(5 + c.expected.size(), piece.outlineCount) << c.what;
        EXPECT_EQ(5u, piece.outlineBoundaryCount) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(c.expected[i].first, piece.outline[5 + i].x) << c.what << " " << i;
            EXPECT_FLOAT_EQ(c.expected[i].second, piece.outline[5 + i].y) << c.what << " " << i;
            EXPECT_TRUE(piece.outline[5 + i].atr.IsDrill()) << c.what;
        }
        EXPECT_EQ(0, piece.outline[5].atr.IsPen()) << c.what << ": the pair starts pen up";
        EXPECT_EQ(1, piece.outline[6].atr.IsPen()) << c.what;
    }
}

TEST_F(ImportFrame, PltCutSourcesGoToTheTemporaryFolderUnderFreeNames)
{
    CreateDirectoryA((folder + "\\one").c_str(), nullptr);
    CreateDirectoryA((folder + "\\two").c_str(), nullptr);
    // Two different sources with the same file name, so both would convert to SHOE.cut in the
    // temporary folder.
    const std::string first = Cut("one\\SHOE.PLT", "OXFORD", {{"TOE", "40", "M", 0, 0, 1000}, {"HEEL", "40", "M", 2000, 0, 800}});
    const std::string second = Cut("two\\SHOE.PLT", "DERBY", {{"LACE", "40", "M", 0, 0, 600}});
    // The buffer works both ways: it goes in with the source's path and, on success, comes back
    // with the path of the converted file.
    char name[kImportNameSize];
    lstrcpynA(name, first.c_str(), int(sizeof name));
    ASSERT_EQ(1, imp_PltCut::ReadCUT(nullptr, name, *App().system));
    const std::string shoe = tempFolder + "SHOE.cut";
    tempFiles.push_back(shoe);
    // The paths are compared without regard to letter case, as Windows treats file names.
    EXPECT_EQ(0, lstrcmpiA(shoe.c_str(), name));
    imptest::ReadBack r = imptest::ReadCut(name);
    ASSERT_TRUE(r.open);
    EXPECT_EQ("STYLE.CUT", r.jobName);
    EXPECT_EQ("OXFORD", r.jobText);
    EXPECT_EQ(2, r.count);
    ASSERT_EQ(2u, r.pieces.size());
    EXPECT_EQ("HEEL|40|M|OXFORD|STYLE.CUT", imptest::Names(r.pieces[1]));

    // The first is an unstored source of the other order: the second gets a name of its own.
    App().orders[1]->files->cutFiles.Add(shoe.c_str(), -1, -1, 0);
    const std::string firstBytes = omtest::ReadFile(shoe);
    lstrcpynA(name, second.c_str(), int(sizeof name));
    ASSERT_EQ(1, imp_PltCut::ReadCUT(nullptr, name, *App().system));
    tempFiles.push_back(tempFolder + "SHOE-1.cut");
    EXPECT_EQ(0, lstrcmpiA((tempFolder + "SHOE-1.cut").c_str(), name));
    EXPECT_EQ(firstBytes, omtest::ReadFile(shoe));
    EXPECT_EQ("DERBY", imptest::ReadCut(name).jobText);

    // Once a source of the current order, the same source is refused before it is converted.
    ASSERT_EQ(1, ReadAll(name));
    const std::string converted = omtest::ReadFile(name);
    char again[kImportNameSize];
    lstrcpynA(again, second.c_str(), int(sizeof again));
    {
        Script s({{nullptr, imptest::Ok}});
        EXPECT_EQ(0, imp_PltCut::ReadCUT(nullptr, again, *App().system));
        EXPECT_EQ(1u, s.Done());
    }
    EXPECT_STREQ(second.c_str(), again) << "the buffer keeps the source";
    // Unchanged bytes show that the refusal came before anything was written over the file the
    // order depends on.
    EXPECT_EQ(converted, omtest::ReadFile(name));

    // A source in the temporary folder is never its own target.
    const std::string self = tempFolder + "SELFSRC.cut";
    tempFiles.push_back(self);
    tempFiles.push_back(tempFolder + "SELFSRC-1.cut");
    ordertest::WriteCutFile(self, "", {{"ONE", "40", "M", 0, 0, 500}});
    const std::string selfBytes = omtest::ReadFile(self);
    lstrcpynA(name, self.c_str(), int(sizeof name));
    ASSERT_EQ(1, imp_PltCut::ReadCUT(nullptr, name, *App().system));
    EXPECT_EQ(0, lstrcmpiA((tempFolder + "SELFSRC-1.cut").c_str(), name));
    EXPECT_EQ(selfBytes, omtest::ReadFile(self));
    // An empty job text: the style is the job name without its extension.
    EXPECT_EQ("STYLE", imptest::ReadCut(name).jobText);

    // Unreadable: 400, told, the buffer keeps the source.
    const std::string junk = folder + "\\JUNK.PLT";
    omtest::WriteFile(junk, "nothing of a cut file");
    lstrcpynA(name, junk.c_str(), int(sizeof name));
    Script s({{nullptr, imptest::Ok}});
    EXPECT_EQ(0, imp_PltCut::ReadCUT(nullptr, name, *App().system));
    ASSERT_EQ(1u, s.Done());
    EXPECT_NE(std::string::npos, s.Texts()[0].find("bad file format"));
    EXPECT_STREQ(junk.c_str(), name);
}

// A piece whose axes record holds a number no point of a cut file can be (none, infinite, the
// largest float, a text record's bytes under the axes type) is refused in words naming the
// file, the piece and the record: no import cut file is left. Sound axes are taken.
TEST_F(ImportFrame, PltCutAxesBeyondACutFileAreRefusedByName)
{
    CLS_IOKUS piece = ordertest::Record("TOE", "40", "M", "OXFORD");
    std::vector<tagAPOINT> all = Shape({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, false);
    // Two axes from one origin: (500, 500) to (900, 500) and (500, 500) to (500, 900). They follow
    // the five boundary points as four more points, nine in all.
    for (auto [x, y] : {std::pair<float, float>{500, 500}, {900, 500}, {500, 500}, {500, 900}}) {
        ATR a;
        a.SetTypPoint(13);
        all.emplace_back(x, y, a);
    }
    piece.SetPoints(all.data(), int(all.size()), 5);
    const std::string source = folder + "\\AXES.PLT";
    ASSERT_NO_FATAL_FAILURE(WriteOnePiece(source, "AXES.CUT", piece));
    const std::string sound = omtest::ReadFile(source);
    // Finds the axes record by its first two bytes: 0x0d is 13, the point type set above, and 0x18
    // is 24, the length of six four-byte numbers. The numbers begin right after these two bytes.
    const size_t axes = sound.find(std::string("\x0d\x18", 2));
    ASSERT_NE(std::string::npos, axes);
    auto number = [](float f) { return std::string(reinterpret_cast<const char*>(&f), 4); };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The offsets count bytes from the first number: 0 and 4 are the origin, 8 and 12 the first
    // end, 16 and 20 the second. The text of the last case is exactly 24 bytes long and so
    // replaces all six numbers.
    struct Case {
        const char* what;
        size_t at;  // within the six numbers
        std::string bytes;
    } cases[] = {
        {"NaN origin", 0, number(nan)},
        {"infinite end", 8, number(inf)},
        {"-infinite second end", 20, number(-inf)},
        {"3.4e38", 12, number(3.4e38f)},
        {"beyond the reach", 4, number(2.2e7f)},
        {"a text record's bytes", 0, "Side piece, cut it twice"},
    };
    const std::string target = tempFolder + "AXES.cut";
    tempFiles.push_back(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = sound;
        // As many bytes are replaced as are put in, so the file keeps its length and its record
        // structure; the numbers alone are wrong, and the refusal must come from them.
        bytes.replace(axes + 2 + c.at, c.bytes.size(), c.bytes);
        ASSERT_TRUE(omtest::WriteFile(source, bytes));
        // Removed before each case, so that a missing file afterwards proves that this very call
        // left none.
        DeleteFileA(target.c_str());
        char name[kImportNameSize];
        lstrcpynA(name, source.c_str(), int(sizeof name));
        Script s({{nullptr, imptest::Ok}});
        EXPECT_EQ(0, imp_PltCut::ReadCUT(nullptr, name, *App().system));
        ASSERT_EQ(1u, s.Done());
        for (const char* part : {"AXES.PLT", "Nothing was imported", "TOE", "axes record"})
            EXPECT_NE(std::string::npos, s.Texts()[0].find(part)) << s.Texts()[0];
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
        EXPECT_STREQ(source.c_str(), name);
    }
    // The last case left damaged bytes in the source, so the sound ones are written back. This
    // shows that the refusals came from the numbers and not from the axes as such.
    ASSERT_TRUE(omtest::WriteFile(source, sound));
    char name[kImportNameSize];
    lstrcpynA(name, source.c_str(), int(sizeof name));
    ASSERT_EQ(1, imp_PltCut::ReadCUT(nullptr, name, *App().system));
    const imptest::ReadBack r = imptest::ReadCut(name);
    ASSERT_EQ(1u, r.pieces.size());
    // The last four points are the axes, so the third from the end is the first axis end, (900,
    // 500).
    EXPECT_FLOAT_EQ(900.0f, r.pieces[0].outline[r.pieces[0].outlineCount - 3].x);
}

TEST_F(ImportFrame, PltCutDrillShapesCollapseOnlyWhenSet)
{
    CLS_IOKUS piece = ordertest::Record("TOE", "40", "M", "OXFORD");
    std::vector<tagAPOINT> all = Shape({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, false);
    // A closed drill square of five points around (500, 500), put after the boundary.
    const auto drill = Shape({{490, 490}, {490, 510}, {510, 510}, {510, 490}, {490, 490}}, true);
    all.insert(all.end(), drill.begin(), drill.end());
    piece.SetPoints(all.data(), int(all.size()), 5);
    const std::string source = folder + "\\DRILL.PLT";
    ASSERT_NO_FATAL_FAILURE(WriteOnePiece(source, "DRILL.CUT", piece));
    size_t counts[2] = {};
    for (int transform : {0, 1}) {
        // Both rounds start from fresh orders, and the switch is set after that, so nothing of the
        // first round reaches the second.
        FreshOrders();
        App().system->cut.transformDrill = transform;
        char name[kImportNameSize];
        lstrcpynA(name, source.c_str(), int(sizeof name));
        ASSERT_EQ(1, imp_PltCut::ReadCUT(nullptr, name, *App().system));
        // Registered although it is deleted at the end of the round: an ASSERT in between would
        // leave the test with the file still there.
        tempFiles.push_back(name);
        const imptest::ReadBack r = imptest::ReadCut(name);
        ASSERT_EQ(1u, r.pieces.size());
        for (uint32_t i = 0; i < r.pieces[0].outlineCount; ++i)
            counts[transform] += r.pieces[0].outline[i].atr.IsDrill() ? 1 : 0;
        DeleteFileA(name);
    }
    // Without the switch the five drill points pass through as they are; with it they become the
    // one pair a puncher needs.
    EXPECT_EQ(5u, counts[0]);
    EXPECT_EQ(2u, counts[1]);
}

// ---- Export and update ----------------------------------------------------------------------------

TEST_F(ImportFrame, ExportWritesEveryVariantInPieceSizeWidthOrder)
{
    std::vector<CLS_IOKUS> a = ordertest::WriteCutFile(folder + "\\A.CUT", "OXFORD",
                                                       {{"TOE", "39", "M", 0, 0, 1000}, {"TOE", "38", "M", 0, 2000, 900},
                                                        {"HEEL", "39", "M", 3000, 0, 700}});
    // Gives each record its source path as the fifth name. The null arguments leave the other
    // names alone, as the names in the export show.
    for (CLS_IOKUS& r : a)
        r.SetName(nullptr, nullptr, nullptr, nullptr, (folder + "\\A.CUT").c_str());
    ordertest::Import(Order(), folder + "\\A.CUT", "OXFORD", a);
    // The file brings size 39 before 38. Sorting puts 38 first, and the export follows the size
    // list, so TOE 38 comes out before TOE 39.
    Order().sizes->Sort();
    const std::string target = folder + "\\EXPORT.CUT";
    ASSERT_EQ(1, ExportToCut(nullptr, target.c_str()));
    imptest::ReadBack r = imptest::ReadCut(target);
    ASSERT_EQ(3u, r.pieces.size());
    EXPECT_EQ(3, r.count);
    EXPECT_EQ("STYLE.CUT", r.jobName);
    EXPECT_EQ("OXFORD", r.jobText);
    EXPECT_EQ("TOE|38|M|OXFORD|STYLE.CUT", imptest::Names(r.pieces[0]));
    EXPECT_EQ("TOE|39|M|OXFORD|STYLE.CUT", imptest::Names(r.pieces[1]));
    // HEEL stays behind TOE: pieces keep the order of the list and are not sorted by name.
    EXPECT_EQ("HEEL|39|M|OXFORD|STYLE.CUT", imptest::Names(r.pieces[2]));
    EXPECT_EQ(omtest::ReadFile(svtest::SourceDir() + "/data/export_three.cut"), omtest::ReadFile(target))
        << "the bytes of the golden file";

    // A read-only target stays as it was.
    const std::string locked = folder + "\\LOCKED.CUT";
    omtest::WriteFile(locked, "KEEP");
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, ExportToCut(nullptr, locked.c_str()));
    EXPECT_EQ("KEEP", omtest::ReadFile(locked));
    // The attribute is taken off again because Windows does not delete a read-only file, and the
    // test folder has to be cleared.
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);

    // An order without pieces: the job and end records only.
    FreshOrders();
    // The target still holds the three pieces from above, so reading back none also shows that an
    // export replaces the old file.
    ASSERT_EQ(1, ExportToCut(nullptr, target.c_str()));
    r = imptest::ReadCut(target);
    EXPECT_TRUE(r.open);
    EXPECT_EQ(0, r.count);
    EXPECT_TRUE(r.pieces.empty());
}

TEST_F(ImportFrame, UpdateStoresEveryCopyAgainInListOrder)
{
    // The sources go in as A, C, B, so that list order and name order differ and the positions
    // below can tell them apart.
    const std::string a = folder + "\\A.CUT", c = folder + "\\C.CUT", b = folder + "\\B.CUT";
    for (const auto& [path, style, piece] : std::vector<std::tuple<std::string, const char*, const char*>>{
             {a, "OXFORD", "TOE"}, {c, "BROGUE", "LACE"}, {b, "DERBY", "HEEL"}}) {
        std::vector<CLS_IOKUS> rs = ordertest::WriteCutFile(path, style, {{piece, "40", "M", 0, 0, 1000}});
        for (CLS_IOKUS& r : rs)
            r.SetName(nullptr, nullptr, nullptr, nullptr, path.c_str());
        ordertest::Import(Order(), path, style, rs);
    }
    const std::string orderFile = folder + "\\SHOES.ORD";
    Order().files->fileName = new CLS_FileName(orderFile.c_str());
    ASSERT_EQ(1, SaveOrder(Order(), nullptr, 0));
    // C changed on disk and to be stored again, between two stored copies.
    ordertest::WriteCutFile(c, "BROGUE", {{"LACE", "40", "M", 0, 0, 1200}, {"EYELET", "40", "M", 0, 2000, 300}});
    // Entry 1 is C.CUT. A position of -1 asks for its copy to be stored again from the disk; A and
    // B keep their stored copies.
    Order().files->cutFiles.SetDataPos(1, -1);
    const std::string old = omtest::ReadFile(orderFile);
    // Both flags are set beforehand, so that FLAG_CHANGED alone afterwards proves that the update
    // cleared them as well as setting its own.
    Order().flags = CLS_Order::FLAG_NO_FILE | CLS_Order::FLAG_IMPORTED;
    ASSERT_EQ(1, UpdateCutFile(nullptr, &Order()));
    EXPECT_EQ(uint32_t(CLS_Order::FLAG_CHANGED), Order().flags);
    EXPECT_EQ(old, omtest::ReadFile(orderFile + ".bak"));
    const CLS_CutFileList& list = Order().files->cutFiles;
    CLS_OrderFile file;
    ASSERT_EQ(1, file.OpenForReading(orderFile.c_str()));
    // The first copy begins right behind the header, and each next one where the one before ends,
    // so the running sum is the expected position. A gap or an overlap would show at the next
    // entry.
    int32_t expected = CLS_OrderFile::HeaderSize;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(expected, list.GetDataPos(k)) << k << ": one after the other in list order";
        expected += list.GetDataSize(k);
        const std::string out = folder + "\\extracted" + std::to_string(k);
        ASSERT_TRUE(file.ExtractFile(out.c_str(), list.GetDataPos(k), list.GetDataSize(k)));
        // For C.CUT the file on disk is the changed one, so equal bytes prove that the new
        // contents were stored, and not the old copy.
        EXPECT_EQ(omtest::ReadFile(list.GetAt(k)), omtest::ReadFile(out)) << k;
    }
    file.Close();
    // The order reads back whole.
    CLS_Order reread;
    ASSERT_EQ(1, LoadOrder(reread, nullptr, orderFile.c_str()));
    // Three pieces, although C.CUT now also holds EYELET: an update stores the files again but
    // does not read new pieces from them into the order.
    EXPECT_EQ(3u, reread.pieces->GetCount());

    // A source gone from the disk: nothing changes.
    Order().files->cutFiles.SetDataPos(2, -1);
    DeleteFileA(b.c_str());
    const std::string now = omtest::ReadFile(orderFile);
    EXPECT_EQ(0, UpdateCutFile(nullptr, &Order()));
    EXPECT_EQ(now, omtest::ReadFile(orderFile));
    EXPECT_EQ(-1, list.GetDataPos(2));
    // The entries that were in order keep their positions after a failed update, in step with the
    // untouched order file.
    EXPECT_EQ(int32_t(CLS_OrderFile::HeaderSize), list.GetDataPos(0));
}

// The update run in a second process (this program again, started by the test below): loads
// the order named in OM_UPDATE_ORDER and stores every copy again from its source.
TEST(UpdateChild, DISABLED_Run)
{
    char order[MAX_PATH] = {};
    ASSERT_LT(0u, GetEnvironmentVariableA("OM_UPDATE_ORDER", order, MAX_PATH));
    CLS_Order o;
    ASSERT_EQ(1, LoadOrder(o, nullptr, order));
    // Every copy is marked as not stored, so the update has to read each source from the disk
    // again, changed or not.
    for (int k = 0; k < o.files->cutFiles.GetCount(); ++k)
        o.files->cutFiles.SetDataPos(k, -1);
    *o.files->fileName = CLS_FileName(order);
    // A failed ASSERT makes the process end with a code other than 0, which is how the parent
    // learns of it.
    ASSERT_EQ(1, UpdateCutFile(nullptr, &o));
}

// Runs the update on the order file in a second process; with killAfterMs >= 0 it is killed
// that long after the file built aside appeared (or at once when it is not there in time).
// Its exit code, or 999 when it was killed.
DWORD RunUpdate(const std::string& order, int killAfterMs)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The child inherits the environment, so the order's path reaches it this way; the variable is
    // removed again once the child has ended.
    SetEnvironmentVariableA("OM_UPDATE_ORDER", order.c_str());
    const DWORD code = ordertest::RunKilled(
        exe, "\"" + std::string(exe) + "\" --gtest_filter=UpdateChild.DISABLED_Run --gtest_also_run_disabled_tests",
        "", order + ".~*.svtmp", killAfterMs);
    SetEnvironmentVariableA("OM_UPDATE_ORDER", nullptr);
    return code;
}

TEST_F(ImportFrame, KilledUpdateLeavesTheOldOrTheNewOrderFile)
{
    const std::string a = folder + "\\A.CUT", big = folder + "\\BIG.CUT";
    std::vector<CLS_IOKUS> rs = ordertest::WriteCutFile(a, "OXFORD", {{"TOE", "40", "M", 0, 0, 1000}});
    for (CLS_IOKUS& r : rs)
        r.SetName(nullptr, nullptr, nullptr, nullptr, a.c_str());
    ordertest::Import(Order(), a, "OXFORD", rs);
    // A large second copy, so that the rebuilding takes a while.
    ordertest::WriteBytes(big, filefix::Pattern(20u << 20));
    // Added straight to the source list as a file not yet stored. Its bytes are a mere pattern,
    // which does no harm because the update copies files without reading pieces from them.
    Order().files->cutFiles.Add(big.c_str(), -1, -1, 0);
    const std::string orderFile = folder + "\\KILL.ORD", backup = orderFile + ".bak";
    Order().files->fileName = new CLS_FileName(orderFile.c_str());
    ASSERT_EQ(1, SaveOrder(Order(), nullptr, 0));
    const std::string old = omtest::ReadFile(orderFile);
    // The first source changed on disk: the update stores it anew.
    ordertest::WriteCutFile(a, "OXFORD", {{"TOE", "40", "M", 0, 0, 1200}, {"LACE", "40", "M", 0, 2000, 300}});
    // One update without a kill gives the complete new file. The rounds below compare against it,
    // so the same sources must give the same bytes every time.
    ASSERT_EQ(0u, RunUpdate(orderFile, -1));
    const std::string fresh = omtest::ReadFile(orderFile);
    ASSERT_NE(old, fresh);
    ASSERT_GT(fresh.size(), size_t(20u << 20));
    EXPECT_EQ(old, omtest::ReadFile(backup));

    int killed = 0;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        // Each round begins with the old order file and no backup, so a backup found afterwards
        // was made by this round's child.
        ordertest::WriteBytes(orderFile, old);
        DeleteFileA(backup.c_str());
        // The first two rounds kill as soon as the file built aside appears, the others after 6,
        // 24, 54, 96, 150 and 216 ms. The growing steps spread the kills from the start of the
        // rebuilding towards its end.
        const DWORD code = RunUpdate(orderFile, k < 2 ? 0 : (k - 1) * (k - 1) * 6);
        const std::string now = omtest::ReadFile(orderFile);
        // Compared inside EXPECT_TRUE, so that a failure prints the size and not more than 20 MB
        // of bytes.
        EXPECT_TRUE(now == old || now == fresh) << "size " << now.size();
        // The backup is made whole before the order file is rebuilt.
        if (now == fresh || ordertest::Exists(backup)) {
            EXPECT_TRUE(omtest::ReadFile(backup) == old) << "backup size " << omtest::ReadFile(backup).size();
        }
        // 999 is a killed child and 0 one that finished before its time was up; both are fine
        // here. Another code means that the update itself failed.
        if (code == 999)
            ++killed;
        else if (code != 0)
            ADD_FAILURE() << "update ended with " << code;
    }
    // If no round had been killed in time, the loop would have passed without testing anything.
    EXPECT_GT(killed, 0);
    // An update that runs to its end leaves nothing beside the file.
    ordertest::WriteBytes(orderFile, old);
    ASSERT_EQ(0u, RunUpdate(orderFile, -1));
    EXPECT_EQ(fresh, omtest::ReadFile(orderFile));
    // The pattern also matches what killed rounds may have left, not just files of this last run.
    // FindFirstFileA gives INVALID_HANDLE_VALUE when nothing matches, which is the result wanted
    // here.
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA((orderFile + ".~*").c_str(), &fd);
    EXPECT_EQ(f, INVALID_HANDLE_VALUE) << fd.cFileName;
    if (f != INVALID_HANDLE_VALUE)
        FindClose(f);
}

}  // namespace
