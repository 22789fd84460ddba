// The nest callbacks' own files: the file-name table, the cut-file export after the piece
// definition dialog, the import, and the operator's save and load through the file dialogs.
#include "common/CLS_Language.h"
#include "common/SvHeap.h"
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"
#include "drivers/cutfile/Pltcut.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "ordermanager/NestCutFile.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Nesting.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include "runtime/Log.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// A nest header built in memory around two pieces. The header points at list, and list at a and b,
// so the struct must outlive each use of the header and must not be copied: a copy's header would
// still point into the original. list ends in a null entry after its two pieces.
struct NestPieces {
    HN_CLS_IOKUS a, b;
    HN_CLS_IOKUS* list[3] = {&a, &b, nullptr};
    HN_NESTHEADER header{};
    NestPieces()
    {
        ATR down, up, notch;
        down.SetPen(1, 1);
        up.SetPen(1, 0);
        notch.SetPen(1, 1);
        notch.SetTypPoint(8);
        // The first four points close a triangle from 0,0 over 1000,0 and 1000,500 back to 0,0;
        // the 4 given to SetPoints makes them the boundary. Of the two inner points, 20,20 has
        // type 8 and is left out of an export, so a cut file gives back 4 + 1 = 5 points.
        const tagAPOINT pts[6] = {{0, 0, up}, {1000, 0, down}, {1000, 500, down}, {0, 0, down}, {10, 10, up}, {20, 20, notch}};
        for (HN_CLS_IOKUS* p : {&a, &b}) {
            p->SetPoints(pts, 6, 4);
            p->fullBox = FRECT(0.0f, 500.0f, 1000.0f, 0.0f);
            p->boundaryBox = p->fullBox;
        }
        a.SetName("VAMP", "38", "F", "OXFORD");
        b.SetName("QUARTER", "38", "F", "OXFORD");
        header.pieces = list;
        header.pieceCount = 2;
    }
};

// Takes the job's kind from the raw bytes, independent of the reader: a signed 16-bit number at
// offset 2, accepted only if byte 0 is zero. Bytes 19 00 give 25, the cut form, and E7 FF give
// -25, the PLT form. A shorter file or another first byte gives 0, which matches neither.
int16_t JobKind(const std::string& path)
{
    const std::string bytes = svtest::ReadFileBytes(path);
    if (bytes.size() < 4 || bytes[0] != 0)
        return 0;
    int16_t kind;
    memcpy(&kind, bytes.data() + 2, 2);
    return kind;
}

TEST(NestFiles, NamesAndFilterIndexGiveTheKind)
{
    // A known extension settles the kind and the filter index fills in the rest. Without an
    // extension, filter 3 appends .HNS, filter 2 appends .CUT and filter 1 leaves the name bare; a
    // dot in a folder name does not count. For .cut and .plt, filters 1 and 2 set cut to 0 and 1,
    // but under filter 3 the extension does: a.CUT gives 1, a.plt gives 0. An unknown one such as
    // .txt stays, and the filter picks the kind.
    struct Case {
        const char* typed;
        int index;
        NestFileKind kind;
        int cut;
        const char* name;
    } cases[] = {
        {"C:\\n\\nest", 3, NestFileKind::NestInfo, 0, "C:\\n\\nest.HNS"},
        {"C:\\n\\nest", 1, NestFileKind::CutFile, 0, "C:\\n\\nest"},
        {"C:\\n\\nest", 2, NestFileKind::CutFile, 1, "C:\\n\\nest.CUT"},
        {"C:\\n.d\\nest", 3, NestFileKind::NestInfo, 0, "C:\\n.d\\nest.HNS"},
        {"a.cut", 1, NestFileKind::CutFile, 0, "a.cut"},
        {"a.plt", 2, NestFileKind::CutFile, 1, "a.plt"},
        {"a.CUT", 3, NestFileKind::CutFile, 1, "a.CUT"},
        {"a.plt", 3, NestFileKind::CutFile, 0, "a.plt"},
        {"a.SEW", 3, NestFileKind::CutFile, 1, "a.SEW"},
        {"a.hns", 1, NestFileKind::NestInfo, 0, "a.hns"},
        {"a.dxf", 3, NestFileKind::Dxf, 0, "a.dxf"},
        {"a.HPGL", 1, NestFileKind::Hpgl, 0, "a.HPGL"},
        {"a.hp", 2, NestFileKind::Hpgl, 0, "a.hp"},
        {"a.txt", 3, NestFileKind::NestInfo, 0, "a.txt"},
        {"a.txt", 1, NestFileKind::CutFile, 0, "a.txt"},
    };
    for (const Case& c : cases) {
        // The name is changed in place, so each case needs a writable copy with room for an
        // appended extension.
        char name[64];
        strcpy(name, c.typed);
        const NestFileChoice got = ClassifyNestFileName(name, sizeof name, c.index);
        EXPECT_EQ(int(c.kind), int(got.kind)) << c.typed << " " << c.index;
        EXPECT_EQ(c.cut, got.cut) << c.typed << " " << c.index;
        EXPECT_STREQ(c.name, name) << c.typed << " " << c.index;
    }
}

TEST(NestFiles, ExportAsksFirstThenWritesTheJob)
{
    NestPieces n;
    const std::string dir = svtest::TempDir();
    const std::string target = dir + "\\nest.cut";
    // The target exists beforehand, so an export that opened or emptied it before asking would
    // show as lost text.
    ASSERT_TRUE(svtest::WriteFileBytes(target, "keep me"));
    {
        // The answerer must exist before the export is called, because the call returns only once
        // the dialog has been answered.
        svtest::DialogAnswerer a("Piece Definition", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        EXPECT_EQ(0, ExportNestToCutFile(nullptr, target.c_str(), 1, n.header));
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_EQ("keep me", svtest::ReadFileBytes(target)) << "a cancel leaves an existing file untouched";
    // Both forms go to the same path, so the second pass also shows that an accepted export
    // replaces an existing job: the kind has to turn from 25 to -25.
    for (int cut : {1, 0}) {
        std::string style, size, width;
        {
            svtest::DialogAnswerer a("Piece Definition", [&](HWND d) {
                // Read before the size is overwritten, the fields show what the export proposes
                // from the pieces: name4 as style, name2 as size, name3 as width. The 40 typed
                // over the 38 must then turn up in the written file.
                style = svtest::WindowText(GetDlgItem(d, 610));
                size = svtest::WindowText(GetDlgItem(d, 612));
                width = svtest::WindowText(GetDlgItem(d, 614));
                SetDlgItemTextA(d, 612, "40");
                if (cut)
                    svtest::SaveScreenshot("om_piece_definition");
                svtest::ClickDialogButton(d, IDOK);
            });
            EXPECT_EQ(1, ExportNestToCutFile(nullptr, target.c_str(), cut, n.header));
        }
        EXPECT_EQ("OXFORD", style);
        EXPECT_EQ("38", size);
        EXPECT_EQ("F", width);
        EXPECT_EQ(cut ? 25 : -25, JobKind(target));
        DRV_PltCut reader(target.c_str());
        ASSERT_EQ(1, reader.IsOK());
        EXPECT_STREQ("OXFORD", reader.GetStyleName());
        EXPECT_STREQ("Nesting", reader.GetStyleFileName());
        EXPECT_EQ(2, reader.GetNumPieces());
        std::vector<std::string> names;
        // Each piece takes two steps: ReadNextKusEx gives its names, then ReadPointsEx2 fills in
        // the outline of that same piece before the next one is asked for. Null ends the loop.
        while (CLS_IOKUS* k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
            names.push_back(k->name1 ? k->name1 : "");
            reader.ReadPointsEx2(*k);
            // Four boundary points and one inner point (the type-8 point is left out); the PLT
            // form's two label points are read with the piece.
            EXPECT_EQ(cut ? 5u : 7u, k->outlineCount);
            if (k->name2) {
                EXPECT_STREQ("40", k->name2);
            }
        }
        EXPECT_EQ((std::vector<std::string>{"VAMP", "QUARTER"}), names);
        // Closed here because the import opens the same file and the next pass writes it again.
        reader.Close();
        // The import gives the pieces back with the file's style.
        HN_NESTHEADER back{};
        ASSERT_EQ(1, ImportNestFromCutFile(target.c_str(), cut, &back));
        ASSERT_EQ(2, back.pieceCount);
        EXPECT_STREQ("VAMP", back.pieces[0]->name1);
        EXPECT_STREQ("OXFORD", back.pieces[0]->name4);
        EXPECT_EQ(cut ? 5u : 7u, back.pieces[1]->outlineCount);
        ReleaseNestHeader(back);
    }
    HN_NESTHEADER none{};
    EXPECT_EQ(0, ImportNestFromCutFile((dir + "\\missing.cut").c_str(), 1, &none));
    ASSERT_TRUE(svtest::WriteFileBytes(dir + "\\junk.cut", "not a cut file"));
    EXPECT_EQ(0, ImportNestFromCutFile((dir + "\\junk.cut").c_str(), 1, &none));
    EXPECT_EQ(0, none.pieceCount);
}

// The caption of the callbacks' messages: the program's title and "Saving order".
std::string TellCaption()
{
    // A language text that is null or empty falls back to the fixed English one. The result must
    // match the message's caption, since the answerers look for the message box by it.
    const char* title = LangLoadString(0);
    std::string caption = std::string(title && *title ? title : "Sarvel Manager") + " -> ";
    const char* saving = LangLoadString(18);
    return caption + (saving && *saving ? saving : "Saving order");
}

// The file dialog answered with a typed name and a filter index.
void AnswerFile(HWND d, const std::string& name, int index)
{
    // The filter index counts from 1 and the combo box from 0, so filter 2 selects item 1. Index 3
    // selects nothing, which relies on the dialog opening with the third filter chosen.
    if (index != 3) {
        EXPECT_TRUE(optest::ChooseInCombo(GetDlgItem(d, 0x470), index - 1));
    }
    // The Windows file dialog keeps the name in an edit control (0x480) or a combo box (0x47C),
    // depending on its style. Setting the text of a control that is not there has no effect, so
    // both are tried. The name goes in after the filter, so a change of filter cannot alter it.
    SetDlgItemTextA(d, 0x480, name.c_str());
    SetDlgItemTextA(d, 0x47C, name.c_str());
    svtest::ClickDialogButton(d, IDOK);
}

// Prepares the program state the callbacks run in: the options and a current order with one piece,
// saved as shoe.ord in a temporary folder. Each test thus starts from an order that is on disk and
// has no flags set, and TearDown drops it all again.
class NestCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM_App& app = App();
        app.system.reset(new CLOPTION_SYSTEM());
        app.dirs.reset(new CLOPTION_DIR());
        CreateOrders();
        SetCurrentOrder(app.currentOrder);
        dir = svtest::TempDir();
        CLS_Order& order = *app.currentOrder;
        // This piece gives the order's table the cell (0, 0) in which the save test looks for the
        // placed counts.
        CLS_IOKUS v;
        v.SetName("VAMP", "38", "F", "OXFORD");
        order.pieces->AddOrMerge(v);
        *order.files->fileName = CLS_FileName((dir + "\\shoe.ord").c_str());
        // The order needs a file of its own, since the save callback turns away one with
        // FLAG_NO_FILE. If this assertion fails, GoogleTest skips the test body but still runs
        // TearDown.
        ASSERT_EQ(1, SaveOrder(order, nullptr, -4));
        order.flags = 0;
    }
    void TearDown() override
    {
        ReleaseOrders();
        // Set to null so that no pointer to a released order is carried into the next test.
        SetCurrentOrder(nullptr);
        App().system.reset();
        App().dirs.reset();
    }
    std::string dir;

    // The nest file loaded as the station's restore (crash) or the operator's load, and what the
    // log said meanwhile.
    std::string LoadLogged(bool crash, const std::string& path, HN_NESTHEADER& h)
    {
        const std::string log = dir + "\\reach.log";
        // Lines left from an earlier load of the same path could otherwise satisfy the caller's
        // search. For the same reason log_close comes before the read: the text must be complete
        // in the file.
        DeleteFileA(log.c_str());
        log_init("reach", log.c_str(), 0, 1, 0, 0);
        // With direct set, the load takes the path from the header; otherwise the path is typed
        // into the Open dialog under filter 3, the nest files. The second argument 0 loads, and 1
        // releases what a load put in the header.
        if (crash) {
            h.direct = 1;
            lstrcpynA(h.fileName, path.c_str(), sizeof h.fileName);
            OM_NESTING::LoadInfNest(&h, 0);
        } else {
            svtest::DialogAnswerer file("Open", [&](HWND d) { AnswerFile(d, path, 3); });
            OM_NESTING::LoadInfNest(&h, 0);
            EXPECT_TRUE(file.Answered()) << path;
        }
        log_close();
        return svtest::ReadFileBytes(log);
    }
};

TEST_F(NestCallbacks, OperatorSaveByNameAndFilter)
{
    NestPieces n;
    HN_CLS_IOKUS layout[2];
    // The names are in lower case while the order holds VAMP and OXFORD, so the counts reach the
    // order only if the match ignores case.
    layout[0].SetName("vamp", "38", "F", "oxford");
    layout[0].cutOriginals = 3;
    layout[0].cutFlipped = 2;
    n.header.layoutPieces = layout;
    n.header.layoutCount = 1;
    // The rules for name and filter, followed down to the file on disk. nestD under filter 2
    // becomes nestD.CUT with kind 25, while nestC.cut under filter 1 keeps its name but holds a
    // PLT job, kind -25. A DXF name is recognised, yet nothing is written for it.
    struct Case {
        const char* typed;
        int index;
        const char* written;  // null: nothing
        int16_t kind;         // 0: a nest file
    } cases[] = {
        {"nestA", 3, "nestA.HNS", 0},
        {"nestB", 1, "nestB", -25},
        {"nestC.cut", 1, "nestC.cut", -25},
        {"nestD", 2, "nestD.CUT", 25},
        {"nestE.dxf", 3, nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::string typed = dir + "\\" + c.typed;
        bool told = false;
        {
            svtest::DialogAnswerer file("Save As", [&](HWND d) {
                if (std::string(c.typed) == "nestA")
                    svtest::SaveScreenshot("om_nest_save_dialog");
                AnswerFile(d, typed, c.index);
            });
            // Only the Save As dialog has to appear in every case, so only its answerer is checked
            // at the end of the block. This one and the next stand ready for the cases that open
            // their windows.
            svtest::DialogAnswerer define("Piece Definition", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
            svtest::DialogAnswerer tell(TellCaption().c_str(), [&](HWND d) {
                told = true;
                svtest::ClickDialogButton(d, IDOK);
            });
            OM_NESTING::SaveInfNest(&n.header);
            EXPECT_TRUE(file.Answered()) << c.typed;
        }
        if (!c.written) {
            EXPECT_TRUE(told) << c.typed << ": the operator hears that nothing was written";
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(typed.c_str()));
            continue;
        }
        const std::string path = dir + "\\" + c.written;
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << c.typed;
        if (c.kind == 0) {
            // With a null header and 1 as the last argument, only the stored order name is
            // fetched. It must be the file of the order that was current at the save.
            char name[260] = "";
            EXPECT_EQ(1, ReadNestInfoFile(path.c_str(), nullptr, name, sizeof name, 1));
            EXPECT_EQ(dir + "\\shoe.ord", name);
        } else {
            EXPECT_EQ(c.kind, JobKind(path)) << c.typed;
        }
    }
    // The layout's placed counts went into the order, which was saved.
    const CLS_OrderPieces& t = *App().currentOrder->pieces;
    // Five saves with the same layout still leave 3 and 2, so a repeated save must not add to the
    // counts.
    EXPECT_EQ(3, t.GetCutOriginals(0, 0));
    EXPECT_EQ(2, t.GetCutFlipped(0, 0));
    EXPECT_FALSE(App().currentOrder->flags & CLS_Order::FLAG_CHANGED);

    // An order that never had a file of its own: told, nothing asked.
    App().currentOrder->flags = CLS_Order::FLAG_NO_FILE;
    bool told = false;
    {
        // 0xFFFF is the control that holds the text of a Windows message box. No answerer waits
        // for Save As here, since the save must stop before asking for a name.
        svtest::DialogAnswerer tell(TellCaption().c_str(), [&](HWND d) {
            told = svtest::WindowText(GetDlgItem(d, 0xFFFF)) == "Cannot open file for writing and save it !";
            svtest::ClickDialogButton(d, IDOK);
        });
        OM_NESTING::SaveInfNest(&n.header);
    }
    EXPECT_TRUE(told);
}

TEST_F(NestCallbacks, OperatorLoadOfNestAndCutFiles)
{
    NestPieces n;
    const std::string hns = dir + "\\load.hns";
    ASSERT_EQ(0, WriteNestInfoFile(hns.c_str(), n.header, "C:\\orders\\shoe.ord"));
    const std::string plt = dir + "\\load.plt";
    {
        svtest::DialogAnswerer define("Piece Definition", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
        ASSERT_EQ(1, ExportNestToCutFile(nullptr, plt.c_str(), 0, n.header));
    }
    for (const std::string& path : {hns, plt}) {
        HN_NESTHEADER h{};
        {
            svtest::DialogAnswerer file("Open", [&](HWND d) { AnswerFile(d, path, path == plt ? 1 : 3); });
            OM_NESTING::LoadInfNest(&h, 0);
            EXPECT_TRUE(file.Answered()) << path;
        }
        ASSERT_EQ(2, h.pieceCount) << path;
        EXPECT_STREQ("QUARTER", h.pieces[1]->name1);
        // Called with 1, LoadInfNest frees what the load took, seen as fewer live blocks, and
        // clears the list and the count, so that the header keeps no pointer to a freed piece.
        const long before = SvHeapLiveBlocks();
        OM_NESTING::LoadInfNest(&h, 1);
        EXPECT_LT(SvHeapLiveBlocks(), before);
        EXPECT_EQ(nullptr, h.pieces);
        EXPECT_EQ(0, h.pieceCount);
    }
}

// A stored outline point that is no number or lies beyond what a cut file holds is refused in the
// crash nest (the station's restore) and in an order's nest (the operator's load), with the file
// and the piece named in the log; the header is left as it was. A point within reach loads.
TEST_F(NestCallbacks, NestFilesWithAPointOutOfReachAreRefused)
{
    struct Value {
        const char* what;
        float v;
    } values[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"3.4e38", 3.4e38f},
        {"1e8", 1e8f},
        {"-1e8", -1e8f},
        {"within reach", 2.0e7f},
    };
    for (const Value& val : values) {
        // NaN fails every comparison and so counts as out of reach, as infinity does. The 2.1e7
        // only sorts the test's values: 2.0e7 has to load and 1e8 has to be refused, so the
        // loader's own limit lies somewhere between them.
        const bool sound = std::fabs(double(val.v)) < 2.1e7;
        NestPieces n;
        // Changed in the outline itself after SetPoints, so the piece's box still fits the
        // original triangle and only this point can cause the refusal. The write accepts such a
        // value; it is the load that checks.
        n.b.outline[2].y = val.v;
        const std::string path = dir + "\\reach.hns";
        ASSERT_EQ(0, WriteNestInfoFile(path.c_str(), n.header, "C:\\orders\\shoe.ord")) << val.what;
        for (const bool crash : {true, false}) {
            const std::string where = std::string(val.what) + (crash ? ", crash nest" : ", order's nest");
            HN_NESTHEADER h{};
            // The file is written from a header with tableSide 0, so a load that copied fields
            // before refusing would overwrite this 7.
            h.tableSide = 7;
            const std::string said = LoadLogged(crash, path, h);
            if (sound) {
                EXPECT_EQ(2, h.pieceCount) << where;
                EXPECT_EQ(val.v, h.pieces && h.pieces[1] ? h.pieces[1]->outline[2].y : 0.0f) << where;
                OM_NESTING::LoadInfNest(&h, 1);
                continue;
            }
            EXPECT_EQ(0, h.pieceCount) << where;
            EXPECT_EQ(nullptr, h.pieces) << where;
            EXPECT_EQ(7, h.tableSide) << where << ": the header is left as it was";
            EXPECT_NE(std::string::npos, said.find(path)) << where << ": the log names the file\n" << said;
            EXPECT_NE(std::string::npos, said.find("\"QUARTER\"")) << where << ": and the piece\n" << said;
        }
    }
}

// Every other number of a stored nest is checked as the points are: a piece's box, angle and
// gap, the header's gap and the marks' positions, angles and scales. A value that is no number or
// lies beyond what a cut file holds refuses the file in both loads, the log naming the field;
// the same record with the value within reach loads with it.
TEST_F(NestCallbacks, NestFilesWithAnyNumberOutOfReachAreRefusedByField)
{
    // Each field: set in the nest written, read from the header loaded (the records are packed:
    // no reference to a field).
    using Piece = HN_CLS_IOKUS;
    using Header = HN_NESTHEADER;
    // Entries with the same name cover different fields: box the left and the bottom edge, gap the
    // piece's and the header's. The log calls both gaps the same, so the piece flag has to tell
    // them apart.
    struct Field {
        const char* name;  // as the log names it
        bool piece;        // a field of the second piece, named with it
        std::function<void(Header&, Piece&, float)> set;
        std::function<float(const Header&, const Piece&)> get;
    } fields[] = {
        {"box", true, [](Header&, Piece& p, float v) { p.boundaryBox.left = v; },
         [](const Header&, const Piece& p) { return p.boundaryBox.left; }},
        {"box", true, [](Header&, Piece& p, float v) { p.boundaryBox.bottom = v; },
         [](const Header&, const Piece& p) { return p.boundaryBox.bottom; }},
        {"angle", true, [](Header&, Piece& p, float v) { p.angle = v; },
         [](const Header&, const Piece& p) { return p.angle; }},
        {"gap", true, [](Header&, Piece& p, float v) { p.gap = v; },
         [](const Header&, const Piece& p) { return p.gap; }},
        {"gap", false, [](Header& h, Piece&, float v) { h.gap = v; },
         [](const Header& h, const Piece&) { return h.gap; }},
        {"mark 1 position", false, [](Header& h, Piece&, float v) { h.mark1Position.x = v; },
         [](const Header& h, const Piece&) { return h.mark1Position.x; }},
        {"mark 2 position", false, [](Header& h, Piece&, float v) { h.mark2Position.y = v; },
         [](const Header& h, const Piece&) { return h.mark2Position.y; }},
        {"mark 1 angle", false, [](Header& h, Piece&, float v) { h.mark1Angle = v; },
         [](const Header& h, const Piece&) { return h.mark1Angle; }},
        {"mark 2 scale", false, [](Header& h, Piece&, float v) { h.mark2Scale = v; },
         [](const Header& h, const Piece&) { return h.mark2Scale; }},
    };
    // Nine fields with six values give 54 files, each loaded both ways; only 2.0e7 is within
    // reach.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3.4e38f, -1e8f, 2.0e7f};
    const std::string path = dir + "\\fields.hns";
    for (const Field& f : fields) {
        for (const float v : values) {
            const bool sound = std::fabs(double(v)) < 2.1e7;
            NestPieces n;
            // Both scales are set before f.set runs, or the case for mark 2 scale would lose its
            // value.
            n.header.mark1Scale = n.header.mark2Scale = 1.0f;
            f.set(n.header, n.b, v);
            ASSERT_EQ(0, WriteNestInfoFile(path.c_str(), n.header, "C:\\orders\\shoe.ord"));
            for (const bool crash : {true, false}) {
                SCOPED_TRACE(std::string(f.name) + (f.piece ? " of a piece = " : " of the header = ") +
                             std::to_string(v) + (crash ? ", crash nest" : ", order's nest"));
                HN_NESTHEADER h{};
                h.tableSide = 7;
                const std::string said = LoadLogged(crash, path, h);
                if (sound) {
                    // Fatal, because the next line reads through pieces[1].
                    ASSERT_EQ(2, h.pieceCount);
                    EXPECT_EQ(v, f.get(h, *h.pieces[1]));
                    OM_NESTING::LoadInfNest(&h, 1);
                    continue;
                }
                EXPECT_EQ(0, h.pieceCount);
                EXPECT_EQ(nullptr, h.pieces);
                EXPECT_EQ(7, h.tableSide) << "the header is left as it was";
                EXPECT_NE(std::string::npos, said.find(path)) << said;
                EXPECT_NE(std::string::npos, said.find(std::string("its ") + f.name + " is no number")) << said;
                // Comparing two booleans fails both when a piece's message lacks the name and when
                // a header's message gives one.
                EXPECT_EQ(f.piece, said.find("\"QUARTER\"") != std::string::npos) << said;
            }
        }
    }
}

}  // namespace
