// The nest stored through the host and loaded back, the crash-recovery file and the automatic
// cutting order. The host double writes and reads the order manager's nest-information files.
#include "nesting/SVNestApi.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/model/HN_CutOrder.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Nestomat.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/tests/nestomat/NestomatDouble.h"
#include "nesting/station/model/HN_Options.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include "common/ModulePath.h"
#include "common/SvHeap.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/RunFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the host double saw of the last saved header, and its files.
struct HostDouble {
    static HostDouble*& Current() { static HostDouble* h; return h; }
    std::string operatorFile = svtest::TempDir() + "\\hn_operator_nest.hns";
    int saves = 0, loads = 0, releases = 0;
    int32_t count = -1, layoutCount = -1;
    bool nullTail = false, layoutTailFree = false;
    uint32_t direct = 9;
    std::string fileName;
    std::vector<uint32_t> words;
    std::vector<uint16_t> layoutCut;
    tagAPOINT mark1;
    bool crashFileDuringCut = false;

    HostDouble()
    {
        Current() = this;
        DeleteFileA(operatorFile.c_str());
    }
    ~HostDouble()
    {
        Current() = nullptr;
        DeleteFileA(operatorFile.c_str());
    }

    static void Save(HN_NESTHEADER* h)
    {
        HostDouble& d = *Current();
        ++d.saves;
        d.count = h->pieceCount;
        d.layoutCount = h->layoutCount;
        d.nullTail = h->pieces && h->pieces[h->pieceCount] == nullptr;
        d.layoutTailFree = h->layoutPieces && h->layoutPieces[h->layoutCount].IsFree();
        d.direct = h->direct;
        d.fileName = h->fileName;
        d.mark1 = h->mark1Position;
        d.words.clear();
        for (int32_t i = 0; i < h->pieceCount; ++i)
            d.words.push_back(h->pieces[i]->flags);
        d.layoutCut.clear();
        for (int32_t i = 0; i < h->layoutCount; ++i)
            d.layoutCut.push_back(h->layoutPieces[i].cutOriginals);
        WriteNestInfoFile(h->direct ? h->fileName : d.operatorFile.c_str(), *h, "order.ord");
    }
    static void Load(HN_NESTHEADER* h, uint8_t mode)
    {
        HostDouble& d = *Current();
        if (mode) {
            ++d.releases;
            ReleaseNestHeader(*h);
            return;
        }
        ++d.loads;
        ReadNestInfoFile(h->direct ? h->fileName : d.operatorFile.c_str(), h, nullptr, 0, 0);
    }
};

const tagAPOINT Square[] = {{0, 0, ATR()}, {400, 0, ATR()}, {400, 200, ATR()}, {0, 200, ATR()}, {0, 0, ATR()}};

HN_CLS_IOKUS Record(const char* name, const char* style)
{
    HN_CLS_IOKUS r;
    r.SetName(name, "38", "G", style);
    r.SetPoints(Square, 5, 5);
    r.boundaryBox.SetF(0.0f, 200.0f, 400.0f, 0.0f);
    r.fullBox = r.boundaryBox;
    r.orderedOriginals = 20;
    r.orderedFlipped = 20;
    return r;
}

// One area of one or two windows, built as the run builds it, with layout pieces Vamp, Quarter
// and Tongue (style Oxford).
class NestExchange : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
    }
    void TearDown() override
    {
        if (g_NestSessions.IsAllocated()) {
            for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i) {
                HN_NestSession* s = g_NestSessions.At(i);
                delete s->options;
                delete s->pieceMenu;
            }
            g_NestSessions.Free();
        }
        delete layout;
        regtest::StationRegistry::TearDown();
    }

    void Build(int windows, bool inputPieces = true)
    {
        g_NestSessions.Alloc(windows);
        s1 = g_NestSessions.Add(0);
        s2 = windows == 2 ? g_NestSessions.Add(0) : nullptr;
        layout = new HN_NestLayout(int32_t(s1->key), s2 ? int32_t(s2->key) : 0);
        layout->pieces = SvHeapAllocArray<HN_NestKus*>(4);
        if (inputPieces)
            for (const char* n : {"Vamp", "Quarter", "Tongue"})
                layout->AddInputPiece(Record(n, "Oxford"), false, true);
        int side = 0;
        for (HN_NestSession* s : {s1, s2}) {
            if (!s)
                continue;
            s->layout = layout;
            s->options = new Options;
            s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, side);
            s->pieceMenu = new HN_HandState();
            s->pieceMenu->Reset(*s->options);
            s->withQuantities = 1;
            s->matWidth = 2400;
            s->matLength = 1200;
            if (!inputPieces)
                s->flags |= HN_NestSession::FlagNoInputPieces;
            s->View()->saveNestFn = &HostDouble::Save;
            s->View()->loadNestFn = &HostDouble::Load;
            ++side;
        }
        if (s2) {
            s1->partnerKey = s2->key;
            s2->partnerKey = s1->key;
        }
        g_NestSessions.SetActive(s1->key);
    }

    // A copy of layout piece t at (x, y), mirrored and with the given state bits.
    HN_NestKus* Nest(HN_NestSession& s, int t, float x, float y, uint16_t mirror, int cutState, int bumped,
                     int countSide)
    {
        HN_NestView* v = s.View();
        auto* k = new HN_NestKus(*layout->pieces[t]);
        if (mirror & 1)
            k->MirrorX();
        if (mirror & 2)
            k->MirrorY();
        k->flags = uint16_t((k->flags & ~0x1Fu) | mirror | (bumped << 2) | (cutState << 3));
        k->MoveToOrigin();
        k->Move(tagAPOINT(x, y, ATR()));
        k->countSide = countSide;
        v->pieces[v->count++] = k;
        return k;
    }

    HN_NestLayout* layout = nullptr;
    HN_NestSession* s1 = nullptr;
    HN_NestSession* s2 = nullptr;
};

// A stored file of the given records under name, for the side.
void WriteStored(const std::string& name, std::vector<HN_CLS_IOKUS>& records, int side)
{
    HN_NESTHEADER h{};
    h.tableSide = side;
    std::vector<HN_CLS_IOKUS*> pointers;
    for (auto& r : records)
        pointers.push_back(&r);
    pointers.push_back(nullptr);
    h.pieces = pointers.data();
    h.pieceCount = int32_t(records.size());
    char empty[1] = "";
    h.calibFile = h.calibSet = h.materialFile = empty;
    ASSERT_EQ(WriteNestInfoFile(name.c_str(), h, "order.ord"), 0);
}

}  // namespace

TEST_F(NestExchange, ASaveDescribesTheNestAndFreesEverythingAfterTheCall)
{
    HostDouble host;
    Build(1);
    // Bit words: count side 0 and 3, bumped, cut state 2, mirror 1, 2 and 3.
    Nest(*s1, 0, 500, 400, 1, 1, 0, 0);
    Nest(*s1, 1, 1200, 400, 2, 2, 1, 3);
    Nest(*s1, 2, 1800, 700, 3, 3, 0, 1);
    layout->pieces[0]->placed = 4;
    s1->View()->cross1Pos = tagAPOINT(25.0f, 50.0f, ATR());
    const long live = SvHeapLiveBlocks();
    NestSaveToHost(*s1);
    EXPECT_EQ(SvHeapLiveBlocks(), live) << "every block of the header freed after the call";
    ASSERT_EQ(host.saves, 1);
    EXPECT_EQ(host.direct, 0u);
    EXPECT_EQ(host.count, 3);
    EXPECT_TRUE(host.nullTail);
    EXPECT_EQ(host.layoutCount, 3);
    EXPECT_TRUE(host.layoutTailFree);
    ASSERT_EQ(host.layoutCut.size(), 3u);
    EXPECT_EQ(host.layoutCut[0], 4);
    EXPECT_EQ(host.mark1.x, 25.0f);
    const uint32_t want[] = {(1u << 24) | (1u << 11), (2u << 24) | (2u << 11) | (1u << 3) | 3u,
                             (3u << 24) | (3u << 11) | 1u};
    ASSERT_EQ(host.words.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host.words[size_t(i)] & 0xFF001FFFu, want[i]) << i;

    // Loaded back into the area with input pieces: the layout stays, the pieces come back with
    // their places and state, nothing is counted again.
    const int32_t placedBefore = layout->pieces[1]->placed + layout->pieces[1]->placedFlipped;
    s1->View()->cross1Pos = tagAPOINT();
    NestLoadFromHost(*s1);
    EXPECT_EQ(host.loads, 1);
    EXPECT_EQ(host.releases, 1);
    HN_NestView& v = *s1->View();
    ASSERT_EQ(v.count, 3);
    EXPECT_EQ(layout->pieceCount, 3u);
    EXPECT_EQ(layout->pieces[1]->placed + layout->pieces[1]->placedFlipped, placedBefore);
    EXPECT_EQ(v.pieces[1]->flags & 0x1F, 2 | (1 << 2) | (2 << 3));
    EXPECT_EQ(v.pieces[1]->countSide, 3);
    EXPECT_EQ(v.pieces[0]->countSide, 0);
    EXPECT_EQ(v.pieces[2]->flags & 0x3, 3);
    EXPECT_FLOAT_EQ(v.pieces[2]->position.x, 1800.0f);
    EXPECT_FLOAT_EQ(v.pieces[2]->position.y, 700.0f);
    EXPECT_EQ(v.pieces[1]->nameIndex, layout->pieces[1]->nameIndex);
    EXPECT_NE(v.screenPoints[0], nullptr);
    EXPECT_EQ(s1->wholeNestMode, 1);
    EXPECT_EQ(v.cross1Pos.x, 25.0f);
}

TEST_F(NestExchange, AnEmptyNestStillReachesTheHost)
{
    HostDouble host;
    Build(1);
    NestSaveToHost(*s1);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.count, 0);
    EXPECT_TRUE(host.nullTail);
}

TEST_F(NestExchange, CrashLoadKeepsKnownPiecesCountsThemAndFindsItsSide)
{
    HostDouble host;
    Build(2);
    const std::string file = svtest::TempDir() + "\\hn_crash_test.hns";
    std::vector<HN_CLS_IOKUS> records;
    for (int i = 0; i < 10; ++i) {
        records.push_back(Record(i % 3 == 0 ? "Vamp" : i % 3 == 1 ? "Quarter" : "Tongue", i == 4 || i == 7 ? "Derby" : "Oxford"));
        records.back().boundaryBox.SetF(float(i * 100), 200.0f, float(i * 100 + 400), 0.0f);
    }
    WriteStored(file, records, 1);
    // A nest of the right table given to the left window goes to its partner.
    CrashNestLoad(*s1, file.c_str());
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(s1->View()->count, 0);
    ASSERT_EQ(s2->View()->count, 8);
    int32_t placed = 0;
    for (uint32_t i = 0; i < layout->pieceCount; ++i)
        placed += layout->pieces[i]->placed;
    EXPECT_EQ(placed, 8);
    EXPECT_EQ(s2->wholeNestMode, 0);
    EXPECT_EQ(s2->View()->pieces[0]->homePosition.x, layout->pieces[0]->position.x);
    DeleteFileA(file.c_str());
}

TEST_F(NestExchange, NothingStoredIsToldAndChangesNothing)
{
    HostDouble host;
    Build(1);
    Nest(*s1, 0, 500, 400, 0, 1, 0, 0);
    std::vector<HN_CLS_IOKUS> none;
    WriteStored(host.operatorFile, none, 0);
    svtest::DialogAnswerer answer("Mirror/Nest calibration", [](HWND d) {
        std::string all;
        for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            all += svtest::WindowText(c) + "|";
        EXPECT_NE(all.find("No piece(s) nested"), std::string::npos) << all;
        svtest::ClickDialogButton(d, IDOK);
    });
    NestLoadFromHost(*s1);
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(s1->View()->count, 1);
}

TEST_F(NestExchange, AnAreaWithoutInputPiecesTakesTheStoredNames)
{
    HostDouble host;
    Build(1, false);
    std::vector<HN_CLS_IOKUS> records = {Record("Heel", "Derby"), Record("Vamp", "Derby")};
    WriteStored(host.operatorFile, records, 0);
    NestLoadFromHost(*s1);
    ASSERT_EQ(s1->View()->count, 2);
    EXPECT_EQ(layout->pieceCount, 0u);
    EXPECT_STREQ(layout->pieceNames.Get(s1->View()->pieces[0]->nameIndex)->c_str(), "Heel");
    EXPECT_STREQ(layout->styleNames.GetAt(int(s1->View()->pieces[1]->styleIndex)), "Derby");
}

TEST_F(NestExchange, LoadNestPutsEachSideOnceAndCountsIt)
{
    Build(2);
    HN_NESTHEADER h{};
    HN_CLS_IOKUS r = Record("Quarter", "Oxford");
    r.boundaryBox.SetF(1000.0f, 600.0f, 1400.0f, 400.0f);
    r.flags = (2u << 24) | 1u;
    r.angle = 90.0f;
    HN_CLS_IOKUS* pieces[] = {&r, nullptr};
    h.pieces = pieces;
    h.pieceCount = 1;
    h.tableSide = 0;
    // The run's call for the second window does not bring the first side again.
    g_NestSessions.SetActive(s2->key);
    EXPECT_EQ(HN_LoadNest(&h, false), 0);
    EXPECT_EQ(s1->View()->count, 0);
    // The host's call goes to the partner.
    EXPECT_EQ(HN_LoadNest(&h, true), 1);
    ASSERT_EQ(s1->View()->count, 1);
    const HN_NestKus& k = *s1->View()->pieces[0];
    EXPECT_FLOAT_EQ(k.position.x, 1200.0f);
    EXPECT_FLOAT_EQ(k.position.y, 500.0f);
    EXPECT_EQ(k.flags & 0x3, 2);
    EXPECT_EQ(k.countSide, 1);
    EXPECT_EQ(layout->pieces[1]->placedFlipped, 1);
    EXPECT_EQ(s1->wholeNestMode, 1);
    // Turned a quarter: the 400 x 200 piece stands 200 wide.
    EXPECT_NEAR(k.box.right - k.box.left, 200.0f, 0.01f);
}

TEST(CrashFile, PresenceNamesAndTheExports)
{
    char left[1100], right[1100];
    ASSERT_TRUE(HN_CrashFileName(0, left, sizeof left));
    ASSERT_TRUE(HN_CrashFileName(1, right, sizeof right));
    EXPECT_NE(std::string(left).find("Tmp_Save_Cut.HNS"), std::string::npos);
    EXPECT_NE(std::string(right).find("Tmp_Save_Cut_R.HNS"), std::string::npos);
    char tiny[8];
    EXPECT_FALSE(HN_CrashFileName(0, tiny, sizeof tiny));
    DeleteCrashFiles();
    EXPECT_EQ(CrashFileExists(0), 0);
    EXPECT_EQ(CrashFileExistsAny(), 0);

    HMODULE dll = LoadLibraryA((GetProgramFolder() + "SVNest.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto isCrash = reinterpret_cast<IsCrashCutFn>(reinterpret_cast<void*>(GetProcAddress(dll, "IsCrashCut")));
    auto name = reinterpret_cast<GetCrashCutNameFn>(reinterpret_cast<void*>(GetProcAddress(dll, "GetCrashCutName")));
    ASSERT_TRUE(isCrash && name);
    EXPECT_EQ(isCrash(), 0);

    // The right table's file alone: present, and its name is the one given.
    ASSERT_TRUE(svtest::WriteFileBytes(right, "x"));
    EXPECT_EQ(isCrash(), 1);
    char buffer[1100];
    EXPECT_STREQ(name(buffer, sizeof buffer), right);
    // A short buffer gets what fits and its end mark, nothing beyond.
    char small[12];
    memset(small, '#', sizeof small);
    name(small, 8);
    EXPECT_EQ(strlen(small), 7u);
    EXPECT_EQ(small[8], '#');

    // A file held open without sharing still counts as there.
    ASSERT_TRUE(svtest::WriteFileBytes(left, "x"));
    HANDLE held = CreateFileA(left, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CrashFileExists(0), 1);
    EXPECT_STREQ(name(buffer, sizeof buffer), left);
    CloseHandle(held);
    DeleteCrashFiles();
    EXPECT_EQ(isCrash(), 0);
    FreeLibrary(dll);
}

// A temporary folder so long that the crash file's name passes the longest path: the file
// cannot be there, and is not reported as there (the system's answer to such a name is an error
// that the presence rule would take for "there").
TEST(CrashFile, ANameLongerThanAPathIsAbsent)
{
    char oldTmp[1100] = "", oldTemp[1100] = "";
    const DWORD hadTmp = GetEnvironmentVariableA("TMP", oldTmp, sizeof oldTmp);
    const DWORD hadTemp = GetEnvironmentVariableA("TEMP", oldTemp, sizeof oldTemp);
    std::string folder = "C:\\";
    while (folder.size() < 249)
        folder += "long_temporary_folder_" + std::to_string(folder.size()) + "\\";
    folder.resize(249);
    folder += "\\";
    ASSERT_EQ(250u, folder.size());
    HMODULE dll = LoadLibraryA((GetProgramFolder() + "SVNest.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto isCrash = reinterpret_cast<IsCrashCutFn>(reinterpret_cast<void*>(GetProcAddress(dll, "IsCrashCut")));
    auto name = reinterpret_cast<GetCrashCutNameFn>(reinterpret_cast<void*>(GetProcAddress(dll, "GetCrashCutName")));
    ASSERT_TRUE(isCrash && name);
    for (const char* variable : {"TMP", "TEMP"})
        SetEnvironmentVariableA(variable, folder.c_str());
    char path[1100];
    const int made = HN_CrashFileName(0, path, sizeof path);
    const uint8_t left = CrashFileExists(0), any = CrashFileExistsAny();
    const int32_t exported = isCrash();
    char buffer[1100] = "x";
    name(buffer, sizeof buffer);
    SetEnvironmentVariableA("TMP", hadTmp ? oldTmp : nullptr);
    SetEnvironmentVariableA("TEMP", hadTemp ? oldTemp : nullptr);
    FreeLibrary(dll);
    EXPECT_EQ(0, made);
    EXPECT_EQ(0, left);
    EXPECT_EQ(0, any);
    EXPECT_EQ(0, exported);
    EXPECT_STREQ("", buffer);
}

TEST_F(NestExchange, CuttingOrderBySerpentineStrips)
{
    Build(1);
    HN_NestView& v = *s1->View();
    // A 3 x 3 grid of 400 x 200 pieces on a 1200 x 600 material: columns and rows of three.
    s1->matWidth = 1200;
    s1->matLength = 600;
    const float xs[] = {200, 600, 1000}, ys[] = {100, 300, 500};
    auto reset = [&] {
        v.FreeKus();
        for (int i = 0; i < 9; ++i) {
            HN_NestKus* k = Nest(*s1, 0, xs[i % 3], ys[i / 3], 0, 1, 0, 0);
            k->inputWord = uint32_t(i);  // grid cell: column i % 3, row i / 3
            v.screenPoints[i] = reinterpret_cast<int32_t*>(SvHeapAllocArray<int32_t>(2));
            v.screenPoints[i][0] = i;
        }
    };
    // Cells in cutting order; c = column (x), r = row (y, upwards).
    auto cell = [](int c, int r) { return r * 3 + c; };
    struct Row {
        int D;
        std::vector<int> order;
    };
    const Row rows[] = {
        {1, {cell(0, 2), cell(0, 1), cell(0, 0), cell(1, 0), cell(1, 1), cell(1, 2), cell(2, 2), cell(2, 1), cell(2, 0)}},
        {4, {cell(0, 0), cell(0, 1), cell(0, 2), cell(1, 2), cell(1, 1), cell(1, 0), cell(2, 0), cell(2, 1), cell(2, 2)}},
        {6, {cell(2, 2), cell(2, 1), cell(2, 0), cell(1, 0), cell(1, 1), cell(1, 2), cell(0, 2), cell(0, 1), cell(0, 0)}},
        {3, {cell(2, 0), cell(2, 1), cell(2, 2), cell(1, 2), cell(1, 1), cell(1, 0), cell(0, 0), cell(0, 1), cell(0, 2)}},
        {2, {cell(2, 2), cell(1, 2), cell(0, 2), cell(0, 1), cell(1, 1), cell(2, 1), cell(2, 0), cell(1, 0), cell(0, 0)}},
        {5, {cell(0, 2), cell(1, 2), cell(2, 2), cell(2, 1), cell(1, 1), cell(0, 1), cell(0, 0), cell(1, 0), cell(2, 0)}},
        {7, {cell(2, 0), cell(1, 0), cell(0, 0), cell(0, 1), cell(1, 1), cell(2, 1), cell(2, 2), cell(1, 2), cell(0, 2)}},
        {0, {cell(0, 0), cell(1, 0), cell(2, 0), cell(2, 1), cell(1, 1), cell(0, 1), cell(0, 2), cell(1, 2), cell(2, 2)}},
        {9, {cell(0, 0), cell(1, 0), cell(2, 0), cell(2, 1), cell(1, 1), cell(0, 1), cell(0, 2), cell(1, 2), cell(2, 2)}},
    };
    for (const Row& r : rows) {
        reset();
        EXPECT_EQ(SortCuttingSequence(*s1, r.D), 1);
        ASSERT_EQ(v.count, 9);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(int(v.pieces[i]->inputWord), r.order[size_t(i)]) << "D " << r.D << " slot " << i;
            // The window buffers moved with their pieces.
            EXPECT_EQ(v.screenPoints[i][0], int(v.pieces[i]->inputWord)) << "D " << r.D;
        }
    }

    // On the border between the first two columns: cut with the first.
    v.FreeKus();
    Nest(*s1, 0, 1000, 300, 0, 1, 0, 0)->inputWord = 0;
    Nest(*s1, 0, 400, 300, 0, 1, 0, 0)->inputWord = 1;
    Nest(*s1, 0, 200, 500, 0, 1, 0, 0)->inputWord = 2;
    SortCuttingSequence(*s1, 1);
    EXPECT_EQ(v.pieces[0]->inputWord, 2u);
    EXPECT_EQ(v.pieces[1]->inputWord, 1u);
    EXPECT_EQ(v.pieces[2]->inputWord, 0u);

    // A piece off the material, one larger than it and an empty nest end the sort.
    v.FreeKus();
    Nest(*s1, 0, -900, 300, 0, 1, 0, 0)->inputWord = 0;
    Nest(*s1, 0, 600, 300, 0, 1, 0, 0)->inputWord = 1;
    EXPECT_EQ(SortCuttingSequence(*s1, 4), 1);
    EXPECT_EQ(v.pieces[0]->inputWord, 1u);
    EXPECT_EQ(v.pieces[1]->inputWord, 0u);
    s1->matWidth = 100;
    s1->matLength = 50;
    EXPECT_EQ(SortCuttingSequence(*s1, 7), 1);
    EXPECT_EQ(v.count, 2);
    v.FreeKus();
    EXPECT_EQ(SortCuttingSequence(*s1, 1), 1);
}

namespace {

using stationtest::Driver;
using stationtest::FindFrame;

int g_cutAnswer = 0;
bool g_crashFileDuringCut = false;
int g_cutCalls = 0;

std::vector<uint32_t> g_cutNames;  // the names of the pieces the last cut was given

int CutStandIn(HWND, HN_NestKus** pieces, int32_t count)
{
    ++g_cutCalls;
    g_cutNames.clear();
    for (int32_t i = 0; i < count; ++i)
        g_cutNames.push_back(pieces[i]->nameIndex);
    g_crashFileDuringCut = CrashFileExists(0) != 0;
    return g_cutAnswer;
}

// One shown area with the three input pieces and the host double's callbacks.
struct RunBlock : stationtest::ShownArea {
    explicit RunBlock(HWND parent)
        : ShownArea(parent, {Record("Vamp", "Oxford"), Record("Quarter", "Oxford"), Record("Tongue", "Oxford")})
    {
        area.saveNestFn = &HostDouble::Save;
        area.loadNestFn = &HostDouble::Load;
    }
};

class NestExchangeRun : public stationtest::RunTest {
protected:
    void SetUp() override
    {
        stationtest::RunTest::SetUp();
        previous = HN_SetCutRunner(CutStandIn);
        g_cutCalls = 0;
        DeleteCrashFiles();
    }
    void TearDown() override
    {
        HN_SetCutRunner(previous);
        g_CrashFlag = 0;
        DeleteCrashFiles();
        stationtest::RunTest::TearDown();
    }
    HN_CutRunFn previous = nullptr;
};

// Puts copies of the first two layout pieces on the active session's view.
void NestTwo()
{
    HN_NestSession* s = g_NestSessions.GetActive();
    HN_NestView* v = s->View();
    for (int i = 0; i < 2; ++i) {
        auto* k = new HN_NestKus(*s->layout->pieces[i]);
        k->MoveToOrigin();
        k->Move(tagAPOINT(500.0f + 600.0f * float(i), 400.0f, ATR()));
        k->flags = uint16_t((k->flags & ~0x18u) | (1u << 3));
        k->screenPointCount = k->pointCount;
        v->screenPoints[v->count] = SvHeapAllocArray<int32_t>(size_t(k->pointCount) * 2);
        v->pieces[v->count++] = k;
        s->layout->pieces[i]->placed++;
    }
    v->UpdateScreenPoints(*s);
}

}  // namespace

TEST_F(NestExchangeRun, SaveLoadAndCutThroughTheFrameCommands)
{
    HostDouble host;
    RunBlock b(parent);
    // A left-over crash file is removed by a normal start.
    char crash[1100];
    ASSERT_TRUE(HN_CrashFileName(0, crash, sizeof crash));
    ASSERT_TRUE(svtest::WriteFileBytes(crash, "left over"));
    bool goneAtStart = false, modeAfterFirst = false, cursorAfterSecond = true, activeAfterRefusal = true;
    bool activeAfterCut = false, fileAfterCut = false, fileBeforeClose = false, fileAfterClose = true;
    std::vector<std::pair<float, float>> placesBefore, placesRestored;
    int32_t loaded = -1;
    {
        Driver d;
        HWND frame = nullptr;
        d.steps.push_back([&] {
            frame = FindFrame();
            if (!frame || !IsWindowVisible(frame))
                return false;
            goneAtStart = !CrashFileExists(0);
            NestTwo();
            SendMessageA(frame, WM_COMMAND, LM_SAVENEST, 0);
            HN_NestSession* s = g_NestSessions.GetActive();
            modeAfterFirst = s->mode == 10 && s->pieceMenu->cursor;
            SendMessageA(frame, WM_COMMAND, LM_SAVENEST, 0);
            cursorAfterSecond = s->mode != 0 || s->pieceMenu->cursor;
            return true;
        });
        d.steps.push_back([&] {
            HN_NestSession* s = g_NestSessions.GetActive();
            s->View()->FreeKus();
            SendMessageA(frame, WM_COMMAND, LM_LOADNEST, 0);
            loaded = s->View()->count;
            InvalidateRect(frame, nullptr, TRUE);
            UpdateWindow(frame);
            svtest::SaveScreenshot("NestExchangeLoaded");
            g_cutAnswer = 0;
            SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
            activeAfterRefusal = s->cuttingActive != 0;
            g_cutAnswer = 1;
            SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
            activeAfterCut = s->cuttingActive != 0;
            fileAfterCut = CrashFileExists(0) != 0;
            // The program dies while the cutting window runs: the next start brings the nest
            // back from the file, each piece where it was.
            auto places = [&] {
                std::vector<std::pair<float, float>> p;
                for (int32_t i = 0; i < s->View()->count; ++i)
                    p.emplace_back(s->View()->pieces[i]->points[0].x, s->View()->pieces[i]->points[0].y);
                std::sort(p.begin(), p.end());
                return p;
            };
            placesBefore = places();
            s->View()->FreeKus();
            LoadCrashFile(*s);
            placesRestored = places();
            // The run's end takes the results, then the copy goes.
            s->wholeNestMode = 1;
            fileBeforeClose = CrashFileExists(0) != 0;
            SendMessageA(frame, HN_WM_SESSION, MAKEWPARAM(CHA_CUTCLOSE, 0), 0);
            s->wholeNestMode = 0;
            fileAfterClose = CrashFileExists(0) != 0;
            s->View()->FreeKus();  // a frame closes only over an empty nest
            // The close command: no button or key gives it to the frame (the piece menu's close
            // button closes the menu), so it is posted.
            PostMessageA(frame, WM_COMMAND, 507, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_TRUE(goneAtStart);
    EXPECT_TRUE(modeAfterFirst);
    EXPECT_FALSE(cursorAfterSecond);
    EXPECT_EQ(host.saves, 3) << "the operator's save and the crash save of both cuts";
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(g_cutCalls, 2);
    EXPECT_TRUE(g_crashFileDuringCut);
    EXPECT_FALSE(activeAfterRefusal);
    EXPECT_TRUE(activeAfterCut);
    EXPECT_TRUE(fileAfterCut) << "the cut goes on in the cutting window";
    ASSERT_EQ(placesBefore.size(), 2u);
    EXPECT_EQ(placesBefore, placesRestored);
    EXPECT_TRUE(fileBeforeClose);
    EXPECT_FALSE(fileAfterClose);
}

// F9 gives the cut only the pieces that a finished cut has not marked cut (a nest brought back
// from its crash copy keeps the marks), where it used to cut every piece again, and says before
// the cut how many it leaves out; on a nest of cut pieces alone the station says so and cuts them
// again only when the operator says Yes.
TEST_F(NestExchangeRun, F9CutsThePiecesNotCutYetAndCutOnesOnlyWhenAsked)
{
    HostDouble host;
    RunBlock b(parent);
    std::vector<uint32_t> names, oneCut, afterYes;
    std::string asked, leftOut;
    int callsAfterNo = -1, callsWhenTold = -1, callsAfterTold = -1;
    bool started = false;
    {
        Driver d;
        d.steps.push_back([&] {
            HWND frame = FindFrame();
            // The station's question runs a message loop of its own, in which the driver's
            // timer comes again.
            if (started || !frame || !IsWindowVisible(frame))
                return false;
            started = true;
            NestTwo();
            HN_NestSession* s = g_NestSessions.GetActive();
            HN_NestView* v = s->View();
            for (int32_t i = 0; i < v->count; ++i)
                names.push_back(v->pieces[i]->nameIndex);
            HN_SetCutState(v->pieces[0]->flags, 3);
            g_cutAnswer = 0;  // the cut does not start: the nest stays as it is
            {
                svtest::DialogAnswerer told("Sarvel Nesting", [&](HWND box) {
                    leftOut = svtest::WindowText(GetDlgItem(box, 59999));
                    callsWhenTold = g_cutCalls;
                    optest::ClickButton(box, IDOK);
                });
                SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
                EXPECT_TRUE(told.Answered()) << "nothing said of the cut piece left out";
            }
            callsAfterTold = g_cutCalls;
            oneCut = g_cutNames;
            for (int32_t i = 0; i < v->count; ++i)
                HN_SetCutState(v->pieces[i]->flags, 3);
            const int calls = g_cutCalls;
            {
                svtest::DialogAnswerer no("Sarvel Nesting", [&](HWND box) {
                    asked = svtest::WindowText(GetDlgItem(box, 59999));
                    optest::ClickButton(box, IDNO);
                });
                SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
                EXPECT_TRUE(no.Answered()) << "no question on a nest of cut pieces";
            }
            callsAfterNo = g_cutCalls - calls;
            {
                svtest::DialogAnswerer yes("Sarvel Nesting", [&](HWND box) { optest::ClickButton(box, IDYES); });
                SendMessageA(frame, WM_COMMAND, LM_CUT, 0);
                EXPECT_TRUE(yes.Answered());
            }
            afterYes = g_cutNames;
            v->FreeKus();
            // The close command: no button or key gives it to the frame, so it is posted.
            PostMessageA(frame, WM_COMMAND, 507, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(std::vector<uint32_t>{names[1]}, oneCut) << "the cut piece is not cut again";
    EXPECT_EQ("1 of the 2 pieces on the table are marked cut: they are left out of this cut.", leftOut);
    EXPECT_EQ(callsAfterTold - 1, callsWhenTold) << "said before the cut";
    EXPECT_EQ("The pieces on the table are cut already.\r\nCut them again?", asked);
    EXPECT_EQ(0, callsAfterNo) << "No cuts nothing";
    std::sort(names.begin(), names.end());
    std::sort(afterYes.begin(), afterYes.end());
    EXPECT_EQ(names, afterYes) << "Yes cuts them all again";
}

TEST_F(NestExchangeRun, ARecoveryStartBringsTheCutNestBack)
{
    HostDouble host;
    RunBlock b(parent);
    char crash[1100];
    ASSERT_TRUE(HN_CrashFileName(0, crash, sizeof crash));
    std::vector<HN_CLS_IOKUS> stored = {Record("Quarter", "Oxford"), Record("Tongue", "Oxford"), Record("Heel", "Oxford")};
    WriteStored(crash, stored, 0);
    // The right table's interrupted nest, which this one-window run has no window for.
    char right[1100];
    ASSERT_TRUE(HN_CrashFileName(1, right, sizeof right));
    WriteStored(right, stored, 1);
    g_CrashFlag = 1;
    int32_t count = -1, placed = -1;
    bool fileWhileRunning = false;
    {
        Driver d;
        d.steps.push_back([&] {
            HWND frame = FindFrame();
            HN_NestSession* s = g_NestSessions.GetActive();
            if (!frame || !s || !s->View() || s->View()->count == 0)
                return false;
            count = s->View()->count;
            placed = s->layout->pieces[1]->placed + s->layout->pieces[2]->placed;
            fileWhileRunning = CrashFileExists(0) != 0;
            s->View()->FreeKus();
            // The close command: no button or key gives it to the frame, so it is posted.
            PostMessageA(frame, WM_COMMAND, 507, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_EQ(count, 2) << "the unknown piece is left out";
    EXPECT_EQ(placed, 2);
    EXPECT_TRUE(fileWhileRunning);
    EXPECT_FALSE(CrashFileExists(0)) << "consumed when the run ended";
    EXPECT_TRUE(CrashFileExists(1)) << "the right table's nest waits for a run with its window";
    DeleteCrashFile(1);
    // The counts of the recovered nest reach the input records.
    EXPECT_EQ(b.records[1].cutOriginals + b.records[2].cutOriginals, 2);
}

namespace {

// Two shown areas side by side (a run of two orders on the two tables), each with the three
// input pieces and the host double's callbacks.
struct TwoTableBlock {
    HN_NESTINPUT in{};
    HN_LOADAREA areas[2]{};
    int32_t width[2] = {2400, 2400}, length[2] = {1200, 1200};
    uint32_t resultValue[2] = {7, 7};
    std::vector<HN_CLS_IOKUS> records[2];
    std::vector<HN_CLS_IOKUS*> pointers[2];
    explicit TwoTableBlock(HWND parent)
    {
        in.parentWindow = parent;
        in.windowCount = 2;
        in.areas = areas;
        in.areaCount = 2;
        for (int a = 0; a < 2; ++a) {
            records[a] = {Record("Vamp", "Oxford"), Record("Quarter", "Oxford"), Record("Tongue", "Oxford")};
            for (auto& r : records[a])
                pointers[a].push_back(&r);
            HN_LOADAREA& area = areas[a];
            area.flags = HN_LOADAREA::ShowWindow;
            area.windows = 1;
            area.unitMode = 1;
            area.quantityMode = 1;
            area.widthRef = &width[a];
            area.lengthRef = &length[a];
            area.widthFactor = 1;
            area.resultValueRef = &resultValue[a];
            area.pieces = pointers[a].data();
            area.pieceCount = int32_t(pointers[a].size());
            area.saveNestFn = &HostDouble::Save;
            area.loadNestFn = &HostDouble::Load;
        }
    }
};

HN_NestSession* SessionOfTable(int side)
{
    for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i)
        if (HN_NestSession* s = g_NestSessions.At(i))
            if (s->windows->hwnd && HN_CrashSide(*s) == side)
                return s;
    return nullptr;
}

}  // namespace

// Both tables were cutting when the program died. The order manager offers each table's nest by
// its own order's name, the left one first, and resumes it in a run of its own: a run takes up
// the nest it offered, not the other table's too, which waits to be offered next.
TEST_F(NestExchangeRun, EachTablesNestIsResumedInARunOfItsOwn)
{
    HostDouble host;
    char left[1100], right[1100];
    ASSERT_TRUE(HN_CrashFileName(0, left, sizeof left));
    ASSERT_TRUE(HN_CrashFileName(1, right, sizeof right));
    std::vector<HN_CLS_IOKUS> leftNest = {Record("Quarter", "Oxford"), Record("Tongue", "Oxford")};
    std::vector<HN_CLS_IOKUS> rightNest = {Record("Vamp", "Oxford")};
    WriteStored(left, leftNest, 0);
    WriteStored(right, rightNest, 1);
    g_CrashFlag = 1;
    struct Seen {
        int32_t left = -1, right = -1;
        bool leftFile = false, rightFile = false;
    };
    auto resume = [&](int side) {
        Seen seen;
        TwoTableBlock b(parent);
        Driver d;
        DWORD since = 0;
        d.steps.push_back([&] {
            HN_NestSession* l = SessionOfTable(0);
            HN_NestSession* r = SessionOfTable(1);
            if (!l || !r || !l->View() || !r->View())
                return false;
            HN_NestSession* resumed = side ? r : l;
            if (resumed->View()->count == 0)
                return false;
            // The recovery command has run; a little longer for anything it might post.
            if (!since)
                since = GetTickCount();
            if (GetTickCount() - since < 300)
                return false;
            seen.left = l->View()->count;
            seen.right = r->View()->count;
            seen.leftFile = CrashFileExists(0) != 0;
            seen.rightFile = CrashFileExists(1) != 0;
            l->View()->FreeKus();
            r->View()->FreeKus();
            return true;
        });
        stationtest::PushEndSteps(d, [] {
            HN_NestSession* r = SessionOfTable(1);
            return r ? r->windows->hwnd : nullptr;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut) << "table " << side << "'s nest was not resumed";
        return seen;
    };
    // The first resume: the left table's nest, which GetCrashCutName names.
    const Seen first = resume(0);
    EXPECT_EQ(2, first.left);
    EXPECT_EQ(0, first.right) << "the right table's nest is not opened with the left one's";
    EXPECT_TRUE(first.leftFile && first.rightFile);
    EXPECT_FALSE(CrashFileExists(0)) << "the resumed nest is consumed when its run ends";
    ASSERT_TRUE(CrashFileExists(1)) << "the right table's nest waits to be offered";
    char named[1100];
    HMODULE dll = LoadLibraryA((GetProgramFolder() + "SVNest.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto name = reinterpret_cast<GetCrashCutNameFn>(reinterpret_cast<void*>(GetProcAddress(dll, "GetCrashCutName")));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(named, sizeof named), right) << "offered next by its own file";
    FreeLibrary(dll);
    // The second resume: the right table's nest.
    const Seen second = resume(1);
    EXPECT_EQ(0, second.left);
    EXPECT_EQ(1, second.right);
    EXPECT_FALSE(CrashFileExistsAny());
}

// ---------------------------------------------------------------------------------------------
// The automatic nesting library

namespace {

struct DoubleLibrary {
    HMODULE dll = LoadLibraryA((std::string(NESTOMAT_DOUBLE_DIR) + "NESTOMAT.DLL").c_str());
    NestomatDoubleSeenFn seen = dll ? reinterpret_cast<NestomatDoubleSeenFn>(
                                          reinterpret_cast<void*>(GetProcAddress(dll, "NestomatDoubleSeenBlock")))
                                    : nullptr;
    NestomatDoubleAnswerFn answer = dll ? reinterpret_cast<NestomatDoubleAnswerFn>(
                                              reinterpret_cast<void*>(GetProcAddress(dll, "NestomatDoubleAnswer")))
                                        : nullptr;
    DoubleLibrary() { HN_SetNestomatFolder(NESTOMAT_DOUBLE_DIR); }
    ~DoubleLibrary()
    {
        HN_SetNestomatFolder(nullptr);
        if (dll)
            FreeLibrary(dll);
    }
};

NESTOMAT_RESULT Result(int32_t id, double x, double y, double angle)
{
    NESTOMAT_RESULT r{};
    r.Id = id;
    r.X = x;
    r.Y = y;
    r.Angle = angle;
    return r;
}

}  // namespace

TEST_F(NestExchange, NestomatGetsTheOpenPiecesAndItsResultsArePutWhenSound)
{
    Build(1);
    DoubleLibrary lib;
    ASSERT_TRUE(lib.seen && lib.answer);
    EXPECT_TRUE(IsNestomatPresent());
    Options& o = *s1->options;
    o.TypeNestomat = 0;
    o.StartXNestomat = 100;
    o.StartYNestomat = 50;
    o.SizeXNestomat = 5000;  // wider than the table: the table's edge holds
    o.SizeYNestomat = 800;
    o.area = LRECT(10, 20, 30, 40);
    o.RotateNestomat = 1;
    o.MethodNestomat = 3;
    o.bump.offset_acept = 1;
    o.bump.all_offset_ignore = 1;
    s1->pieceMenu->gap = 25.0f;
    layout->pieces[1]->quantity = layout->pieces[1]->quantityFlipped = -1;  // unlimited: not offered
    layout->pieces[2]->placedFlipped = layout->pieces[2]->quantityFlipped;  // its flipped side is done
    layout->pieces[0]->placed = 15;
    const NESTOMAT_RESULT results[] = {
        Result(1, 600, 300, 0),                 // put
        Result(-1, 1500, 600, 1.5707963267949), // put, mirrored and turned
        Result(2, 900, 300, 0),                 // an Id that was not offered
        Result(1, std::nan(""), 300, 0),        // not a number
        Result(3, -5000, 300, 0),               // off the table
        Result(0, 600, 300, 0),
    };
    lib.answer(results, 6, 1);
    const int32_t callsBefore = lib.seen()->calls;
    // The work area as the frame's size handler sets it.
    s1->View()->workArea.SetF(float(o.area.left), float(s1->matLength - o.area.top), float(s1->matWidth - o.area.right),
                              float(o.area.bottom));
    EXPECT_EQ(RunNestomat(*s1), 1);
    const NestomatDoubleSeen& seen = *lib.seen();
    ASSERT_EQ(seen.calls, callsBefore + 1);
    const NESTOMAT_PARAM& b = seen.block;
    EXPECT_EQ(b.Flag1, 1);
    EXPECT_EQ(b.Flag2, 1);
    EXPECT_DOUBLE_EQ(b.Gap, 25.0);
    EXPECT_DOUBLE_EQ(b.AreaLeft, 100.0);
    EXPECT_DOUBLE_EQ(b.AreaBottom, 40.0 + 25.0) << "the table's margin and the accepted offset";
    EXPECT_DOUBLE_EQ(b.AreaTop, 850.0);
    EXPECT_DOUBLE_EQ(b.AreaRight, 2400.0 - 30.0 - 25.0);
    EXPECT_EQ(b.Rotation, 2);
    EXPECT_EQ(b.Method, 6);
    ASSERT_EQ(b.PieceCount, 3);
    EXPECT_EQ(seen.pieces[0].Id, 1);
    EXPECT_EQ(seen.pieces[0].Quantity, 5u);
    EXPECT_EQ(seen.pieces[1].Id, -1);
    EXPECT_EQ(seen.pieces[1].Quantity, 20u);
    EXPECT_EQ(seen.pieces[2].Id, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(seen.pieces[j].PointCount, 5);
        EXPECT_EQ(seen.pieces[j].FirstPoint, 5 * j);
        EXPECT_EQ(seen.points[5 * j].Flags, 0);
        EXPECT_EQ(seen.points[5 * j + 1].Flags, 1);
    }
    // The flipped record's outline is mirrored about the x axis through the piece's centre.
    const HN_NestKus& vamp = *layout->pieces[0];
    EXPECT_DOUBLE_EQ(seen.points[5 + 1].X, vamp.points[1].x);
    EXPECT_DOUBLE_EQ(seen.points[5 + 1].Y, 2.0 * vamp.position.y - vamp.points[1].y);

    HN_NestView& v = *s1->View();
    ASSERT_EQ(v.count, 2);
    EXPECT_FLOAT_EQ(v.pieces[0]->position.x, 600.0f + 200.0f) << "the outline's origin goes to X";
    EXPECT_EQ(v.pieces[0]->countSide, 0);
    EXPECT_EQ(v.pieces[1]->countSide, 1);
    EXPECT_EQ(v.pieces[1]->flags & 0x3, 1);
    EXPECT_NEAR(v.pieces[1]->angle, 90.0f, 1e-3f);
    EXPECT_NEAR(v.pieces[1]->box.right - v.pieces[1]->box.left, 200.0f, 0.01f);
    int32_t S = 0, F = 0;
    HN_PlacementCounts(layout->pieces[0]->materialIndex, &S, &F);
    EXPECT_EQ(layout->pieces[0]->placed, 15 + S + F) << "one copy of each side, counted by side";
}

TEST_F(NestExchange, TheShippedLibraryPlacesNothingAndOnlyTheProgramFolderCounts)
{
    Build(1);
    // A library of the name in the current folder is never loaded.
    const std::string folder = svtest::TempDir() + "\\hn_nestomat_cwd";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string copy = folder + "\\NESTOMAT.DLL", mark = folder + "\\loaded.mark";
    ASSERT_TRUE(CopyFileA((std::string(NESTOMAT_DOUBLE_DIR) + "NESTOMAT.DLL").c_str(), copy.c_str(), FALSE));
    DeleteFileA(mark.c_str());
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(folder.c_str());

    HN_SetNestomatFolder(nullptr);
    const std::string shipped = HN_NestomatPath();
    EXPECT_EQ(shipped, GetProgramFolder() + "NESTOMAT.DLL");
    EXPECT_TRUE(IsNestomatPresent());
    EXPECT_EQ(RunNestomat(*s1), 1);
    EXPECT_EQ(s1->View()->count, 0);
    EXPECT_EQ(GetModuleHandleA(shipped.c_str()), nullptr) << "freed again";

    // Without the file there is no library, and the current folder's does not stand in.
    const std::string empty = svtest::TempDir() + "\\hn_nestomat_none";
    CreateDirectoryA(empty.c_str(), nullptr);
    HN_SetNestomatFolder(empty.c_str());
    EXPECT_FALSE(IsNestomatPresent());
    EXPECT_EQ(RunNestomat(*s1), 0);
    HN_SetNestomatFolder(nullptr);

    SetCurrentDirectoryA(previous);
    EXPECT_EQ(GetFileAttributesA(mark.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileA(copy.c_str());
    DeleteFileA(mark.c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(empty.c_str());
}
