// The clipboard block "VelmontClipFormat": the byte layout, the real clipboard with a second
// process reading it, the editor's paste of both forms, and blocks that do not hold together.
#include "pieceeditor/ClipData.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/tests/EdLineFixture.h"
#include "pieceeditor/editor/EdPaste.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks clipboard blocks from both ends. The helpers here lay out the expected or broken bytes at
// explicit offsets, without using ClipData, so the two can be compared; they enlarge the buffer
// when an offset lies beyond its end. ClipData builds blocks and hands them to the clipboard, and
// PasteFromClipboard turns them into records and lines that a Target collects. The tests use the
// real system clipboard, so they replace what it held and disturb each other if run at the same
// time.
void Put32(Bytes& b, size_t off, int32_t v)
{
    if (b.size() < off + 4)
        b.resize(off + 4);
    memcpy(&b[off], &v, 4);
}

// Fields have a fixed width and always end in a zero, so at most field - 1 characters are kept. A
// field of 34 cuts the long piece name to the 33 characters "A piece name longer than thirty-t".
void PutText(Bytes& b, size_t off, const char* t, size_t field)
{
    if (b.size() < off + field)
        b.resize(off + field);
    memset(&b[off], 0, field);
    memcpy(&b[off], t, std::min(strlen(t), field - 1));
}

// A point takes 13 bytes without padding: x at 0, y at 4, pen at 8, type at 10 and flags at 11.
// The fields are not aligned, hence the memcpy calls.
void PutPoint(Bytes& b, size_t off, float x, float y, uint16_t pen, uint8_t type, uint16_t flags)
{
    if (b.size() < off + 13)
        b.resize(off + 13);
    memcpy(&b[off], &x, 4);
    memcpy(&b[off + 4], &y, 4);
    memcpy(&b[off + 8], &pen, 2);
    b[off + 10] = type;
    memcpy(&b[off + 11], &flags, 2);
}

// A block header written from the format's table.
Bytes BlockHeader(const char* tag, int32_t items, int32_t types, int32_t section = 0)
{
    // The header is 46 bytes and starts with its own size. The attribute size is at 12, the first
    // section's size at 16 and the item count at 24. The ten-byte tag at 28 pushes the last two
    // words to 38 and 42, off any four-byte boundary.
    Bytes b(46, 0);
    Put32(b, 0, 46);
    Put32(b, 4, 13);
    Put32(b, 8, 8);
    Put32(b, 12, 5);
    Put32(b, 16, section);
    Put32(b, 20, 101);
    Put32(b, 24, items);
    PutText(b, 28, tag, 10);
    Put32(b, 38, 7);
    Put32(b, 42, types);
    return b;
}

// Six words, 24 bytes: the item header's own size, the point count, the attribute count, the bytes
// of extra data, the kind and the type. A piece item goes on with its names and outline count.
void ItemHeaderBytes(Bytes& b, size_t off, int32_t size, int32_t first, int32_t second, int32_t extra, int32_t kind,
                     int32_t type)
{
    Put32(b, off, size);
    Put32(b, off + 4, first);
    Put32(b, off + 8, second);
    Put32(b, off + 12, extra);
    Put32(b, off + 16, kind);
    Put32(b, off + 20, type);
}

// A hidden window that owns the clipboard while the tests write it (a clipboard emptied without an
// owner takes no data).
HWND Owner()
{
    // Created on the first call and then shared by all tests.
    static HWND owner = CreateWindowExA(0, "STATIC", "clip owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    return owner;
}

// A movable block with these bytes as the clipboard's "VelmontClipFormat" data.
bool SetClipboardBytes(const Bytes& b)
{
    // Registering the same name gives the same number in every process, so the second process
    // finds the data under it.
    const UINT format = RegisterClipboardFormatA("VelmontClipFormat");
    // At least one byte is asked for, because a movable block of size zero has no memory to lock.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, b.empty() ? 1 : b.size());
    if (!mem)
        return false;
    memcpy(GlobalLock(mem), b.data(), b.size());
    GlobalUnlock(mem);
    if (!OpenClipboard(Owner())) {
        GlobalFree(mem);
        return false;
    }
    // Emptying makes the window that opened the clipboard its owner, and it has to come before the
    // new data is set.
    EmptyClipboard();
    const bool ok = SetClipboardData(format, mem) != nullptr;
    // After a successful call the system owns the memory and it must not be freed here; after a
    // failed one it is still ours.
    if (!ok)
        GlobalFree(mem);
    CloseClipboard();
    return ok;
}

// The order manager's copy of one piece: tag "Harbrek", a piece header with the names, the
// points copied into the reserved space.
void WritePieceBlock(ClipData& clip, const std::vector<tagAPOINT>& pts, int outline)
{
    // A failed ASSERT in here leaves only this function, so the calling test carries on and meets
    // the fault in its own checks.
    ClipPieceHeader h;
    h.SetName1("A piece name longer than thirty-three characters");
    h.SetName2("36");
    h.SetName3("Wide enough!");
    h.SetName4("Style");
    h.SetName5("style-file-name.sty");
    // The attribute count is left alone, as each point carries its attributes in its own 13 bytes.
    h.firstCount = int32_t(pts.size());
    h.kind = ClipItemHeader::KIND_PIECE;
    h.outlineCount = outline;
    uint8_t* space = nullptr;
    // No points are given but a place for the address is, so AddItem reserves room for firstCount
    // points and returns where they belong.
    ASSERT_EQ(1, clip.AddItem(h, nullptr, &space, nullptr, nullptr));
    ASSERT_TRUE(space);
    memcpy(space, pts.data(), pts.size() * 13);
}

// Collects what a paste hands to the editor.
struct Target : EdPasteTarget {
    std::vector<std::unique_ptr<CLS_IOKUS>> records;
    std::unique_ptr<CLS_EdPiece> current;
    int AddPastedPiece(const CLS_IOKUS& r) override
    {
        // Keeps a copy, so the test can look at the record after the paste has finished.
        records.emplace_back(new CLS_IOKUS(r));
        return 1;
    }
    // Null unless the test has set a piece.
    CLS_EdPiece* CurrentPiece() override { return current.get(); }
};

std::string Exe(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path);
    return s.substr(0, s.rfind('\\') + 1) + name;
}

// Answers the reader's exit code, 0 for success. The values from 1000 up are made here: 1000 plus
// the system error when the process does not start, and 2000 when it has not ended after 20
// seconds and is stopped.
DWORD RunReader(const std::string& outFile)
{
    std::string exe = Exe("ClipReader.exe");
    // Both paths are quoted because folder names may contain spaces.
    std::string line = "\"" + exe + "\" \"" + outFile + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 1000 + GetLastError();
    DWORD code = 2000;
    if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 3000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// A file that is not there gives an empty string, so the comparison fails and shows it.
std::string ReadFile(const std::string& name)
{
    std::ifstream f(name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

TEST(ClipData, SinglePieceBlockIsByteExact)
{
    const std::vector<tagAPOINT> pts = {PenPt(0, 0, false, 21, 2), PenPt(1000.5f, 0, true, 21),
                                        PenPt(1000.5f, -500, true, 21), PenPt(250, 250, false, 9, 13)};
    ClipData clip("Harbrek", 7);
    WritePieceBlock(clip, pts, 3);

    Bytes want = BlockHeader("Harbrek", 1, 1);
    const size_t item = 46;
    // The item header's size is 134: 24 for the plain header, then names of 34, 12, 12, 33 and 15
    // bytes, then 4 for the outline count.
    ItemHeaderBytes(want, item, 134, 4, 0, 0, 2010, 1);
    PutText(want, item + 24, "A piece name longer than thirty-three characters", 34);
    PutText(want, item + 58, "36", 12);
    PutText(want, item + 70, "Wide enough!", 12);
    PutText(want, item + 82, "Style", 33);
    PutText(want, item + 115, "style-file-name.sty", 15);
    Put32(want, item + 130, 3);
    // Points follow the piece header without a gap. The fourth, i = 3, starts at 46 + 134 + 39 =
    // 219.
    for (size_t i = 0; i < pts.size(); ++i)
        PutPoint(want, item + 134 + 13 * i, pts[i].x, pts[i].y, pts[i].atr.GetTypPenAll(), pts[i].atr.GetTypPoint(),
                 pts[i].atr.GetAtr());
    // Guards the expected bytes themselves: 46 + 134 + 52 = 232.
    ASSERT_EQ(46u + 134u + 13u * 4u, want.size());
    ASSERT_EQ(int32_t(want.size()), clip.UsedSize());
    const Bytes got(clip.Bytes(), clip.Bytes() + clip.UsedSize());
    // Kept beside the test's output for a look with a hex viewer.
    std::ofstream(std::string(SV_TEST_BINARY_DIR) + "/clip_single_piece.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(want.data()), std::streamsize(want.size()));
    EXPECT_EQ(want, got);
}

TEST(ClipData, WriterSectionsAndDroppedParts)
{
    ClipData clip("A tag longer than nine", 7);
    // The tag field has ten bytes, which leaves nine characters and the closing zero.
    EXPECT_EQ(std::string("A tag lon"), clip.Tag());
    const uint8_t section[6] = {1, 2, 3, 4, 5, 6};
    uint8_t* s = clip.SetFirstSection(section, 6);
    ASSERT_TRUE(s);
    EXPECT_EQ(0, memcmp(s, section, 6));
    EXPECT_EQ(nullptr, clip.SetFirstSection(section, 6)) << "only one section";

    // Neither points nor a place for them: the points are dropped, in the caller's header too.
    ClipItemHeader h(5, 5, 8);
    h.kind = ClipItemHeader::KIND_LINE;
    h.typeWord = ClipItemHeader::TYPE_LINE;
    const uint32_t extra[2] = {1, 14};
    // The header announces five points, but both the points and the place for them are null. The
    // call still succeeds and sets the count in h to 0.
    ASSERT_EQ(1, clip.AddItem(h, nullptr, nullptr, extra, nullptr));
    EXPECT_EQ(0, h.firstCount);
    // Header 46, section 6, item header 24 and two extra words of 8 bytes make 84; the dropped
    // points add nothing.
    EXPECT_EQ(46 + 6 + 24 + 8, clip.UsedSize());
    EXPECT_EQ(nullptr, clip.SetFirstSection(section, 6)) << "no section after an item";

    // An integer item: points, attributes, extra in that order.
    ClipItemHeader ih(2, 2, 0);
    ih.typeWord = 4;
    const int32_t ipts[4] = {10, 20, 30, 40};
    // Two attributes of five bytes each. The integer points hold coordinates only, so these are
    // stored apart from them.
    const uint8_t atrs[10] = {1, 0, 2, 1, 0, 1, 0, 2, 1, 0};
    ASSERT_EQ(1, clip.AddIntItem(ih, ipts, nullptr, atrs, nullptr, nullptr, nullptr));
    // The second item adds 24 for its header, 16 for four coordinates and 10 for the attributes,
    // from 84 to 134.
    EXPECT_EQ(46 + 6 + 32 + 24 + 16 + 10, clip.UsedSize());
    const uint8_t* b = clip.Bytes();
    int32_t word;
    memcpy(&word, b + 24, 4);
    EXPECT_EQ(2, word) << "item count";
    memcpy(&word, b + 42, 4);
    // The integer item brings 4, so the 2 has to come from the line item.
    EXPECT_EQ(6, word) << "OR of the type words";
    memcpy(&word, b + 16, 4);
    EXPECT_EQ(6, word) << "first section size";
    EXPECT_EQ(0, memcmp(b + 46 + 6 + 32 + 24 + 16, atrs, 10));

    // The block handed over is just what was written: dropped parts take no room.
    const Bytes written(b, b + clip.UsedSize());
    // The bytes were copied beforehand because clip gives its block away here and has none left
    // afterwards.
    ASSERT_EQ(1, clip.PutOnClipboard(Owner()));
    ASSERT_TRUE(OpenClipboard(Owner()));
    HGLOBAL mem = GetClipboardData(RegisterClipboardFormatA("VelmontClipFormat"));
    ASSERT_TRUE(mem);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(mem));
    // Takes the full size of the memory and not the size written, so spare room at the end would
    // show up as a difference.
    const Bytes onClipboard(p, p + GlobalSize(mem));
    GlobalUnlock(mem);
    CloseClipboard();
    EXPECT_EQ(written, onClipboard);
}

TEST(ClipData, SecondProcessReadsTheRealClipboard)
{
    const std::vector<tagAPOINT> pts = {PenPt(0, 0, false, 21, 2), PenPt(100, 0, true, 21), PenPt(100, 50, true, 21)};
    {
        // The inner scope destroys the writer before the reader starts, so the data has to outlive
        // the object that made it.
        ClipData clip("Harbrek", 7);
        WritePieceBlock(clip, pts, 3);
        ASSERT_EQ(1, clip.PutOnClipboard(Owner()));
        EXPECT_EQ(nullptr, clip.Bytes()) << "the clipboard owns the block now";
    }
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "/clip_reader.txt";
    ASSERT_EQ(0u, RunReader(out));
    // Names arrive cut to their fields: the 12-byte field keeps "Wide enough" without its
    // exclamation mark, and the 15-byte one keeps 14 characters of the file name.
    EXPECT_EQ("tag Harbrek format 101 flag 7 items 1 types 1\n"
              "item size 134 first 3 second 0 extra 0 kind 2010 type 1 "
              "names A piece name longer than thirty-t|36|Wide enough|Style|style-file-nam outline 3\n"
              " 0 0 pen 21 type 2 flags 0\n"
              " 100 0 pen 21 type 0 flags 1\n"
              " 100 50 pen 21 type 0 flags 1\n",
              ReadFile(out));

    // This process reads it back too, and the editor pastes it as one piece.
    Target target;
    EXPECT_EQ(1, PasteFromClipboard(nullptr, &target));
    ASSERT_EQ(1u, target.records.size());
    EXPECT_STREQ("Style", target.records[0]->name4);
}

TEST(ClipData, PastesFloatAndIntegerBlocks)
{
    // Float form ("YRPE"): a piece of six points, four of them outline, and a line item.
    const std::vector<tagAPOINT> pts = {PenPt(10, 10, false, 21), PenPt(110, 10, true, 21), PenPt(110, 60, true, 21),
                                        PenPt(10, 10, true, 21), PenPt(40, -5, false, 9, 13), PenPt(200, 30, true, 9)};
    {
        ClipData clip("YRPE", 7);
        ClipPieceHeader h;
        h.SetName1("P7");
        h.SetName4("Style");
        h.SetName5("file.sty");
        h.firstCount = 6;
        h.secondCount = 6;
        h.kind = ClipItemHeader::KIND_PIECE;
        // The first four of the six points form the outline; the other two are an internal line.
        h.outlineCount = 4;
        ASSERT_EQ(1, clip.AddItem(h, pts.data(), nullptr, nullptr, nullptr));
        ClipItemHeader line(2, 2, 8);
        line.kind = ClipItemHeader::KIND_LINE;
        line.typeWord = ClipItemHeader::TYPE_LINE;
        const tagAPOINT lp[2] = {PenPt(0, 0, false, 4), PenPt(30, 40, true, 4)};
        // The extra data is the line's type followed by its pen. The points carry pen 4, and the
        // pasted line is expected to report 12.
        const uint32_t extra[2] = {CLS_EdLine::OTHER, 12};
        ASSERT_EQ(1, clip.AddItem(line, lp, nullptr, extra, nullptr));
        ASSERT_EQ(1, clip.PutOnClipboard(Owner()));
    }
    Target target;
    const std::vector<tagAPOINT> two = {PenPt(0, 0, false), PenPt(5, 5, true)};
    // The piece open in the editor has one line of two points. A pasted line goes into this piece,
    // while a pasted piece becomes a record of its own.
    target.current.reset(new CLS_EdPiece(two.data(), 2, 1, nullptr));
    // Both items count, the piece and the line.
    EXPECT_EQ(2, PasteFromClipboard(nullptr, &target));
    ASSERT_EQ(1u, target.records.size());
    const CLS_IOKUS& r = *target.records[0];
    EXPECT_STREQ("P7", r.name1);
    EXPECT_STREQ("Style", r.name4);
    // The fifth name of the clipboard header ends up in name6, and name5 stays empty.
    EXPECT_EQ(nullptr, r.name5);
    EXPECT_STREQ("file.sty", r.name6);
    // The first count covers all points, the second only the boundary.
    EXPECT_EQ(6u, r.outlineCount);
    EXPECT_EQ(4u, r.outlineBoundaryCount);
    EXPECT_EQ(1, r.pieceNumber);
    // The boundary box spans the first four points. The full box also takes in (40,-5) and
    // (200,30), so its right side moves to 200 and its bottom to -5.
    EXPECT_EQ(FRECT(10.0f, 60.0f, 110.0f, 10.0f), r.boundaryBox);
    EXPECT_EQ(FRECT(10.0f, 60.0f, 200.0f, -5.0f), r.fullBox);
    EXPECT_EQ(13, r.outline[4].atr.GetTypPoint());
    // The pasted line comes after the piece's line with the next number and goes back with it.
    CLS_EdPiece& piece = *target.current;
    ASSERT_EQ(2, piece.GetLineCount());
    CLS_EdLine* pasted = piece.GetFirstLine()->GetNext();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(2, pasted->GetNumber());
    EXPECT_EQ(CLS_EdLine::OTHER, pasted->GetLineType());
    EXPECT_EQ(12, pasted->GetPen());
    // A pasted line has no place in the array the piece was made from, which -1 stands for.
    EXPECT_EQ(-1, pasted->GetFirstSource());
    EXPECT_EQ(2, pasted->CountPoints());
    // Numbering goes on after the two points of the first line, so the new line begins at 3.
    EXPECT_EQ(3, pasted->FirstPoint()->index);
    int n = 0;
    tagAPOINT* out = piece.WriteArray(nullptr, 0, &n);
    EXPECT_EQ(4, n);
    SvHeapFree(out);

    // Integer form ("RBX"): integer points, then their attributes.
    {
        ClipData clip("RBX", 7);
        ClipPieceHeader h;
        h.SetName1("R1");
        h.firstCount = 3;
        h.secondCount = 3;
        h.kind = ClipItemHeader::KIND_PIECE;
        h.outlineCount = 3;
        const int32_t ipts[6] = {0, 0, 500, 0, 500, 250};
        ATR atrs[3];
        for (int i = 0; i < 3; ++i) {
            // The pens are 7, 8 and 9, so a mix-up between points would show. The first point is
            // up and the others are down.
            atrs[i].SetPenAll(uint16_t(7 + i));
            atrs[i].SetUpDown(i > 0);
        }
        ASSERT_EQ(1, clip.AddIntItem(h, ipts, nullptr, atrs, nullptr, nullptr, nullptr));
        ASSERT_EQ(1, clip.PutOnClipboard(Owner()));
    }
    Target ints;
    EXPECT_EQ(1, PasteFromClipboard(nullptr, &ints));
    ASSERT_EQ(1u, ints.records.size());
    const CLS_IOKUS& q = *ints.records[0];
    ASSERT_EQ(3u, q.outlineCount);
    EXPECT_EQ(500.0f, q.outline[2].x);
    EXPECT_EQ(250.0f, q.outline[2].y);
    EXPECT_EQ(9, q.outline[2].atr.GetTypPenAll());
    EXPECT_EQ(1, q.outline[2].atr.IsPen());
    EXPECT_EQ(0, q.outline[0].atr.IsPen());
    // The integers turn into floats unscaled: 500 and 250 stay as they are.
    EXPECT_EQ(FRECT(0.0f, 250.0f, 500.0f, 0.0f), q.fullBox);
}

TEST(ClipData, SourceTagPicksTheForm)
{
    struct Case {
        const char* tag;
        int form;
    };
    // The tag is matched with its case, so "yrpe" is as unknown as "Other" or an empty tag; all
    // three give -1.
    const Case cases[] = {{"YRPE", ClipData::FORM_FLOAT}, {"Quillboro", ClipData::FORM_FLOAT},
                          {"Harbrek", ClipData::FORM_FLOAT}, {"Sundrella", ClipData::FORM_FLOAT},
                          {"RBX", ClipData::FORM_INT}, {"yrpe", -1}, {"Other", -1}, {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.form, ClipData::FormOfTag(c.tag)) << c.tag;

    // A well-formed block from an unknown source is not pasted.
    ClipData clip("Other", 7);
    ClipPieceHeader h;
    h.firstCount = 1;
    const tagAPOINT p = PenPt(1, 1, false);
    ASSERT_EQ(1, clip.AddItem(h, &p, nullptr, nullptr, nullptr));
    ASSERT_EQ(1, clip.PutOnClipboard(Owner()));
    Target target;
    EXPECT_EQ(0, PasteFromClipboard(nullptr, &target));
    EXPECT_TRUE(target.records.empty());
}

TEST(ClipData, TwoFloatItemsWithoutAttributeCountPasteAsTwoPieces)
{
    ClipData clip("Harbrek", 7);
    for (int k = 0; k < 2; ++k) {
        const std::vector<tagAPOINT> pts = {PenPt(float(k), 0, false), PenPt(10, float(10 * k), true),
                                            PenPt(0, 10, true)};
        ClipPieceHeader h;
        h.SetName1(k ? "second" : "first");
        h.firstCount = 3;
        // The attribute count stays 0. Float points include their attributes, so the paste must
        // not refuse such items.
        h.kind = ClipItemHeader::KIND_PIECE;
        h.outlineCount = 3;
        ASSERT_EQ(1, clip.AddItem(h, pts.data(), nullptr, nullptr, nullptr));
    }
    ASSERT_EQ(1, clip.PutOnClipboard(Owner()));
    Target target;
    EXPECT_EQ(2, PasteFromClipboard(nullptr, &target));
    ASSERT_EQ(2u, target.records.size());
    EXPECT_STREQ("first", target.records[0]->name1);
    EXPECT_STREQ("second", target.records[1]->name1);
    // This holds only if the second item is found at its own place: the first takes 134 + 39 = 173
    // bytes, so the next begins at 219.
    EXPECT_EQ(10.0f, target.records[1]->outline[1].y);
}

TEST(ClipData, MalformedBlocksAreIgnored)
{
    // One good piece item of two points, as the base of each fault.
    auto good = [] {
        // The base block has 46 + 134 + 26 = 206 bytes, the last 26 being two points.
        Bytes b = BlockHeader("Harbrek", 1, 1);
        ItemHeaderBytes(b, 46, 134, 2, 0, 0, 2010, 1);
        b.resize(46 + 134 + 26, 0);
        PutPoint(b, 46 + 134, 1, 2, 0, 0, 0);
        PutPoint(b, 46 + 134 + 13, 3, 4, 0, 0, 1);
        return b;
    };
    struct Case {
        const char* what;
        Bytes block;
    };
    std::vector<Case> cases;
    // Twenty bytes end in the middle of the 46-byte header.
    Bytes shortBlock = good();
    shortBlock.resize(20);
    cases.push_back({"short block", shortBlock});
    // Each further case is the good block with one word changed.
    struct Word {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // Offsets below 46 change the block header, the others the item header that starts there.
    // Three points, for example, would need 46 + 134 + 39 = 219 bytes where the block has 206.
    const Word words[] = {
        {"wrong header size", 0, 45},
        {"wrong attribute size", 12, 4},
        {"huge item count", 24, 0x7FFFFFFF},
        {"huge point count", 46 + 4, 0x7FFFFFFF},
        {"an item past the end", 46 + 4, 3},
        {"negative extra size", 46 + 12, -40},
        {"negative point count", 46 + 4, -1},
        {"negative attribute count", 46 + 8, -5},
        {"piece item with a plain header", 46, 24},
        {"first section past the end", 16, 4000},
        {"negative first section", 16, -46},
    };
    for (const Word& w : words) {
        Bytes b = good();
        Put32(b, w.offset, w.value);
        cases.push_back({w.what, b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetClipboardBytes(c.block));
        ClipData clip;
        // Fetching succeeds because data in this format is there. Whether it holds together is a
        // separate question, answered by IsValid().
        EXPECT_EQ(1, clip.GetFromClipboard(nullptr));
        EXPECT_EQ(0, clip.IsValid());
        EXPECT_EQ(nullptr, clip.FirstItem());
        clip.Release();
        Target target;
        EXPECT_EQ(0, PasteFromClipboard(nullptr, &target));
        EXPECT_TRUE(target.records.empty());
    }
    // The untouched base passes.
    ASSERT_TRUE(SetClipboardBytes(good()));
    // Shows that each refusal above came from the one changed word and not from the base.
    Target target;
    EXPECT_EQ(1, PasteFromClipboard(nullptr, &target));
    // No block at all.
    ASSERT_TRUE(OpenClipboard(Owner()));
    EmptyClipboard();
    CloseClipboard();
    ClipData none;
    // With no data at all the fetch itself answers 0, unlike the broken blocks above.
    EXPECT_EQ(0, none.GetFromClipboard(nullptr));
    EXPECT_EQ(nullptr, none.Tag());
    EXPECT_EQ(0, none.ItemCount());
}

TEST(ClipData, LineIntoAPieceWithoutLinesStartsTheChain)
{
    ClipData clip("YRPE", 7);
    ClipItemHeader line(3, 3, 8);
    line.kind = ClipItemHeader::KIND_LINE;
    line.typeWord = ClipItemHeader::TYPE_LINE;
    const tagAPOINT lp[3] = {PenPt(0, 0, false, 4), PenPt(30, 40, true, 4), PenPt(60, 0, true, 4)};
    const uint32_t extra[2] = {CLS_EdLine::INTERNAL, 5};
    ASSERT_EQ(1, clip.AddItem(line, lp, nullptr, extra, nullptr));
    // No first section was written, so the item begins right behind the block header.
    const uint8_t* item = clip.Bytes() + ClipData::HEADER_SIZE;

    OPT_Dilec options;
    CLS_EdPiece piece;
    piece.SetOptions(&options);
    ASSERT_EQ(1, PasteLine(&piece, item, ClipData::FORM_FLOAT));
    ASSERT_EQ(1, piece.GetLineCount());
    CLS_EdLine* l = piece.GetFirstLine();
    EXPECT_EQ(1, l->GetNumber());
    EXPECT_EQ(1, l->FirstPoint()->index);
    // The line takes over the options that were set on the piece.
    EXPECT_EQ(options.GetLineOptions(), l->GetLineOptions());
    EXPECT_EQ(FRECT(0.0f, 40.0f, 60.0f, 0.0f), piece.GetRect());
    // The record returned belongs to the caller, so the unique_ptr deletes it.
    std::unique_ptr<IOKUS> out(piece.WriteRecord(nullptr));
    ASSERT_TRUE(out);
    EXPECT_EQ(3u, out->pointCount);
    // The pen in the extra data, 5, has replaced the 4 the points were written with.
    EXPECT_EQ(5, out->attributes[1].GetTypPenAll());

    // Only line items with their extra data are taken.
    ClipData other("YRPE", 7);
    ClipItemHeader bare(1, 1, 0);
    bare.kind = ClipItemHeader::KIND_LINE;
    bare.typeWord = ClipItemHeader::TYPE_LINE;
    ASSERT_EQ(1, other.AddItem(bare, lp, nullptr, nullptr, nullptr));
    // The item is refused since its extra size is 0, and the piece keeps the single line it had.
    EXPECT_EQ(0, PasteLine(&piece, other.Bytes() + ClipData::HEADER_SIZE, ClipData::FORM_FLOAT));
    EXPECT_EQ(1, piece.GetLineCount());
}
