// The digitized piece in cut files: the records of a new file, appending under the file's lock,
// and the file left as it was whenever a write fails.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/DigitiseState.h"
#include "tablet/PieceDefinition.h"
#include "tablet/SaveDialog.h"
#include "tablet/SavePltCut.h"
#include "drivers/cutfile/Pltcut.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace {

float F32(const std::string& b, size_t at)
{
    float f;
    // The float is copied out because it can start at any byte offset, where a cast pointer might
    // be misaligned. The caller must make sure that four bytes follow.
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

int U16(const std::string& b, size_t at)
{
    // Low byte first. The casts to uint8_t keep bytes from 0x80 up from being sign-extended, so FF
    // 7F reads as 32767.
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8;
}

// One line per record: "job", "start", "tool 1", "pt D T 1000 0" (pen Up/Down, then the flags
// Turn, Smooth, stenCil, dRill), "general:<text>", "piece:<text>", "sizewidth:<text>",
// "dir:<name>|<size width>", "anot", "/anot", "jobend", "fileend".
std::vector<std::string> Describe(const std::string& b, size_t from = 0)
{
    std::vector<std::string> out;
    // A record is a type byte, a length byte and that many bytes of payload, so the next one
    // starts 2 + len further on. From must be the start of a record. A single byte left at the end
    // is ignored.
    for (size_t at = from; at + 2 <= b.size();) {
        const uint8_t type = uint8_t(b[at]), len = uint8_t(b[at + 1]);
        const std::string payload = b.substr(at + 2, len);
        std::string d;
        switch (type) {
        case PLT_JOB: d = "job"; break;
        case PLT_PIECESTART: d = "start"; break;
        case PLT_TOOL: d = "tool " + std::to_string(U16(payload, 0)); break;
        case PLT_POINT: {
            // The flags take the first two payload bytes, x the four from offset 2 and y the four
            // from offset 6. Flags 3 at 1000, 0 print as "pt DT 1000 0". The conversion to int
            // drops the fraction, so 999.9 would print as 999.
            const int f = U16(payload, 0);
            d = std::string("pt ") + ((f & 1) ? "D" : "U") + ((f & 2) ? "T" : "") + ((f & 4) ? "S" : "") +
                ((f & 8) ? "C" : "") + ((f & 16) ? "R" : "") + " " + std::to_string(int(F32(payload, 2))) + " " +
                std::to_string(int(F32(payload, 6)));
            break;
        }
        // In the label and size width records the text starts after six bytes. c_str ends it at
        // the first zero, so padding behind it is not compared.
        case PLT_GENERALLABEL: d = "general:" + std::string(payload.c_str() + 6); break;
        case PLT_PIECELABEL: d = "piece:" + std::string(payload.c_str() + 6); break;
        case PLT_SIZEWIDTH: d = "sizewidth:" + std::string(payload.c_str() + 6); break;
        case PLT_PIECEDIR:
            // This payload holds two texts, the name at its start and the size with the width at
            // PLT_DIR_NAME.
            d = "dir:" + std::string(payload.c_str()) + "|" + std::string(payload.c_str() + PLT_DIR_NAME);
            break;
        case PLT_ANOTSTART: d = "anot"; break;
        case PLT_ANOTEND: d = "/anot"; break;
        case PLT_JOBEND: d = "jobend"; break;
        case PLT_FILEEND: d = "fileend"; break;
        // Unknown types are listed too, so an unexpected record makes a comparison fail instead of
        // vanishing from the list.
        default: d = "type " + std::to_string(type);
        }
        out.push_back(d);
        at += 2 + len;
    }
    return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

PieceDefinition Definition(const char* style, const char* name, const char* size, const char* width)
{
    // Everything starts at zero and lstrcpynA cuts a text that is too long, so each field ends in
    // a zero.
    PieceDefinition pd = {};
    lstrcpynA(pd.style, style, sizeof pd.style);
    lstrcpynA(pd.name, name, sizeof pd.name);
    lstrcpynA(pd.size, size, sizeof pd.size);
    lstrcpynA(pd.width, width, sizeof pd.width);
    return pd;
}

struct Pt {
    int x, y;
    int drill = 0;    // drill layer
    bool newLine = false;
};

// A piece digitized point to point: turn points, a new line where asked, drills on their layer.
void Digitize(CL_DIGPIECE& piece, const std::vector<Pt>& points)
{
    ResetDigiState();
    DigitiseState& st = DigiState();
    for (size_t i = 0; i < points.size(); ++i) {
        // Both the flag and NewLine come before the point that opens a line, and the flag is
        // cleared after that point so that the next one continues the line.
        if (i == 0 || points[i].newLine) {
            st.firstPointOfLine = true;
            piece.NewLine();
        }
        // Set for every point, so a drill does not carry its layer over to the point after it.
        st.drillLayer = points[i].drill;
        piece.AddPoint(tagLPOINT(points[i].x, points[i].y), 0);
        st.firstPointOfLine = false;
    }
    // The state is shared by the whole module, so it is reset here to keep this piece's settings
    // out of the next one.
    ResetDigiState();
}

// The line deliberately starts away from the origin. The files are expected to hold it moved by
// its smallest x and y: 1500, 1200 becomes 0, 0 and 2500, 3200 becomes 1000, 2000.
const std::vector<Pt> kLine = {{1500, 1200}, {2500, 1200}, {2500, 3200}};

int JobCount(const std::string& b)
{
    return U16(b, PLT_JOB_COUNT_AT);
}

}  // namespace

TEST(SavePltCut, NewFilesRecordByRecord)
{
    struct Case {
        const char* what;
        std::vector<Pt> points;
        bool cut;
        // Only the part that differs between the cases. The job record and the annotation block
        // with the general label are put in front when the lists are compared.
        std::vector<std::string> piece;  // from the piece start to the tail
    };
    const std::vector<std::string> cutTail = {"dir:HEEL|38 F", "jobend", "fileend"};
    // A PLT file has labels where a CUT file has the dir record, each placed by a pen-up move. For
    // this line the size label goes to 1000, 2300, which is 300 above its highest point.
    const std::vector<std::string> pltTail = {"pt U 0 0", "piece:HEEL", "pt U 1000 2300", "sizewidth:38 F",
                                              "jobend", "fileend"};
    // In the drill case layer 2 selects tool 2, the pen goes up to 500, 500 and down on the same
    // spot, and tool 1 is selected again before the line goes on. A second line needs no new tool
    // record, only a pen-up move to its first point.
    const Case cases[] = {
        {"a line of three points, CUT", kLine, true,
         Join({"start", "tool 1", "pt UT 0 0", "pt DT 1000 0", "pt DT 1000 2000"}, cutTail)},
        {"the same line, PLT", kLine, false,
         Join({"start", "tool 1", "pt UT 0 0", "pt DT 1000 0", "pt DT 1000 2000"}, pltTail)},
        {"a drill in the middle of a line", {{0, 0}, {1000, 0}, {500, 500, 2}, {1000, 2000}}, true,
         Join({"start", "tool 1", "pt UT 0 0", "pt DT 1000 0", "tool 2", "pt UTR 500 500", "pt DTR 500 500",
               "tool 1", "pt DT 1000 2000"},
              cutTail)},
        {"a second line starting at point 5",
         {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {0, 900, 0, true}, {400, 900}}, true,
         Join({"start", "tool 1", "pt UT 0 0", "pt DT 100 0", "pt DT 200 0", "pt DT 300 0", "pt DT 400 0",
               "pt UT 0 900", "pt DT 400 900"},
              cutTail)},
    };
    for (const Case& c : cases) {
        CL_DIGPIECE piece;
        Digitize(piece, c.points);
        const std::string path = svtest::TempDir() + (c.cut ? "\\new.CUT" : "\\new.PLT");
        ASSERT_EQ(PLTCUT_WRITTEN, WritePieceCutFile(piece, Definition("SHOE 12", "HEEL", "38", "F"), path.c_str(), c.cut))
            << c.what;
        const std::string bytes = svtest::ReadFileBytes(path);
        EXPECT_EQ(Join({"job", "anot", "general:Digitised piece", "/anot"}, c.piece), Describe(bytes)) << c.what;
        EXPECT_EQ(1, JobCount(bytes)) << c.what;
        // The sign tells the two kinds of file apart, so the unsigned value has to pass through
        // int16_t before it is compared.
        EXPECT_EQ(c.cut ? 25 : -25, int16_t(U16(bytes, PLT_JOB_KIND_AT))) << c.what;
        EXPECT_EQ(5, U16(bytes, PLT_JOB_VALUE_AT)) << c.what;

        // The driver reads it as one piece of the style.
        DRV_PltCut reader(path.c_str());
        ASSERT_TRUE(reader.IsOK()) << c.what;
        EXPECT_STREQ("SHOE 12", reader.GetStyleName());
        EXPECT_STREQ("Digitise", reader.GetStyleFileName());
        EXPECT_EQ(1, reader.GetNumPieces());
        CLS_IOKUS* read = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, read) << c.what;
        EXPECT_STREQ("HEEL", read->name1) << c.what;
        // The file holds the size and width as one text, "38 F"; the driver has to hand them back
        // as two names.
        EXPECT_STREQ("38", read->name2) << c.what;
        EXPECT_STREQ("F", read->name3) << c.what;
    }
}

TEST(SavePltCut, SmoothedPointsCarryTheSmoothFlag)
{
    ResetDigiState();
    DigitiseState& st = DigiState();
    CL_DIGPIECE piece;
    st.firstPointOfLine = true;
    piece.NewLine();
    piece.AddPoint(tagLPOINT(0, 0), 0);
    st.firstPointOfLine = false;
    st.curvePoint = true;
    st.turnPoint = false;
    piece.AddPoint(tagLPOINT(1000, 500), 0);
    piece.AddPoint(tagLPOINT(2000, 0), 0);
    st.curvePoint = false;
    st.turnPoint = true;
    // The 2 covers the two curve points added before this turn point, and this call smooths them.
    // The state is reset only afterwards, since AddPoint depends on it.
    piece.AddPoint(tagLPOINT(3000, 500), 2);
    ResetDigiState();
    const std::string path = svtest::TempDir() + "\\smooth.CUT";
    ASSERT_EQ(PLTCUT_WRITTEN, WritePieceCutFile(piece, Definition("S", "P", "1", "A"), path.c_str(), true));
    int smooth = 0, turnsWithSmooth = 0;
    for (const std::string& d : Describe(svtest::ReadFileBytes(path))) {
        if (d.compare(0, 3, "pt ") != 0)
            continue;
        // The flags lie between the blank after "pt" and the next one. In "pt DS 10 20" the next
        // blank is at index 5, so two characters are taken from index 3.
        const std::string flags = d.substr(3, d.find(' ', 3) - 3);
        smooth += flags.find('S') != std::string::npos;
        turnsWithSmooth += flags.find('S') != std::string::npos && flags.find('T') != std::string::npos;
    }
    EXPECT_GT(smooth, 0) << "the points smoothing inserted";
    EXPECT_EQ(0, turnsWithSmooth);
}

TEST(SavePltCut, ANewFileThatCannotReplaceTheTargetLeavesItAlone)
{
    CL_DIGPIECE piece;
    Digitize(piece, kLine);
    // A folder of its own, so that the file count at the end sees only the target and anything the
    // writer left beside it.
    const std::string folder = svtest::TempDir() + "\\held";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\old.CUT";
    ASSERT_TRUE(svtest::WriteFileBytes(path, "old bytes"));
    {
        // Another program has the file open without sharing: it cannot be replaced.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        EXPECT_EQ(PLTCUT_WRITE_FAILED, WritePieceCutFile(piece, Definition("S", "P", "1", "A"), path.c_str(), true));
        CloseHandle(h);
    }
    EXPECT_EQ("old bytes", svtest::ReadFileBytes(path));
    WIN32_FIND_DATAA fd;
    int files = 0;
    HANDLE f = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do
            files += !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    EXPECT_EQ(1, files) << "no temporary file is left beside the target";
}

namespace {

// A cut file of n pieces as the new-file writer makes them, one after another by appending.
std::string CutFileOf(int pieces, const char* name)
{
    CL_DIGPIECE piece;
    Digitize(piece, kLine);
    const std::string path = svtest::TempDir() + "\\" + name;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a string.
    EXPECT_EQ(PLTCUT_WRITTEN, WritePieceCutFile(piece, Definition("STYLE", "P1", "38", "F"), path.c_str(), true));
    // The first piece comes from the new file itself, so the loop starts at 2: three pieces take
    // one write and two appends, and one piece takes no append.
    for (int i = 2; i <= pieces; ++i)
        EXPECT_EQ(PLTCUT_WRITTEN, AppendPieceCutFile(piece, Definition("STYLE", "Pn", "38", "F"), path.c_str(), true));
    return path;
}

int Count(const std::vector<std::string>& lines, const std::string& what)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l == what;
    return n;
}

}  // namespace

TEST(SavePltCut, AppendingAddsOnePieceAndKeepsTheRest)
{
    const std::string path = CutFileOf(3, "three.CUT");
    const std::string before = svtest::ReadFileBytes(path);
    ASSERT_EQ(3, JobCount(before));
    CL_DIGPIECE piece;
    Digitize(piece, {{0, 0}, {10, 10}});
    ASSERT_EQ(PLTCUT_WRITTEN, AppendPieceCutFile(piece, Definition("STYLE", "LAST", "40", "G"), path.c_str(), true));
    const std::string after = svtest::ReadFileBytes(path);
    // The count in the job record at the front must grow with the piece added at the back. The
    // comparison below therefore leaves out the job record, and also the last four bytes, which
    // are the two end records of two bytes each.
    EXPECT_EQ(4, JobCount(after));
    // Everything after the job record up to the old end records is as it was.
    EXPECT_EQ(before.substr(PLT_JOB_SIZE, before.size() - PLT_JOB_SIZE - 4), after.substr(PLT_JOB_SIZE, before.size() - PLT_JOB_SIZE - 4));
    const std::vector<std::string> lines = Describe(after);
    EXPECT_EQ(4, Count(lines, "start"));
    EXPECT_EQ(1, Count(lines, "jobend"));
    EXPECT_EQ(1, Count(lines, "fileend"));
    EXPECT_EQ("fileend", lines.back());
    // The last three records are the new piece's dir, jobend and fileend, so the dir record is the
    // third from the end.
    EXPECT_EQ("dir:LAST|40 G", lines[lines.size() - 3]);
    DRV_PltCut reader(path.c_str());
    EXPECT_EQ(4, reader.GetNumPieces());
}

TEST(SavePltCut, TwoStationsAppendingAtOnceBothCount)
{
    const std::string path = CutFileOf(3, "shared.CUT");
    auto append = [&](const char* name) {
        CL_DIGPIECE piece;
        // Each thread digitizes its own piece; the module's state is only read by AddPoint.
        static std::mutex state;
        {
            // Digitize resets and sets the state shared by the module, so the two threads must
            // take turns for the whole call. The append stays outside this mutex; otherwise the
            // two would never meet at the file and its own lock would go untested.
            std::lock_guard<std::mutex> lock(state);
            Digitize(piece, kLine);
        }
        return AppendPieceCutFile(piece, Definition("STYLE", name, "38", "F"), path.c_str(), true);
    };
    // Each thread writes only its own result, and both are read after the joins, so they need no
    // lock.
    int r1 = 0, r2 = 0;
    std::thread a([&] { r1 = append("A"); });
    std::thread b([&] { r2 = append("B"); });
    a.join();
    b.join();
    EXPECT_EQ(PLTCUT_WRITTEN, r1);
    EXPECT_EQ(PLTCUT_WRITTEN, r2);
    const std::string after = svtest::ReadFileBytes(path);
    // Three pieces to start with and one from each thread. If one append had worked from a count
    // read before the other finished, the job record would say 4.
    EXPECT_EQ(5, JobCount(after));
    const std::vector<std::string> lines = Describe(after);
    EXPECT_EQ(5, Count(lines, "start"));
    EXPECT_EQ(1, Count(lines, "jobend"));
    EXPECT_EQ(1, Count(lines, "fileend"));
}

TEST(SavePltCut, AppendsThatCannotBeMadeLeaveTheFileByteIdentical)
{
    CL_DIGPIECE piece;
    Digitize(piece, kLine);
    const PieceDefinition pd = Definition("STYLE", "X", "38", "F");

    // No end record: the last records cut off.
    const std::string noEnd = CutFileOf(1, "noend.CUT");
    std::string bytes = svtest::ReadFileBytes(noEnd);
    // The jobend and fileend records have no payload and take two bytes each, so cutting four
    // bytes removes exactly these two.
    bytes.resize(bytes.size() - 4);
    ASSERT_TRUE(svtest::WriteFileBytes(noEnd, bytes));
    EXPECT_EQ(PLTCUT_NOT_READABLE, AppendPieceCutFile(piece, pd, noEnd.c_str(), true));
    EXPECT_EQ(bytes, svtest::ReadFileBytes(noEnd));

    // Not there, or not a cut file.
    EXPECT_EQ(PLTCUT_NOT_READABLE, AppendPieceCutFile(piece, pd, (svtest::TempDir() + "\\none.CUT").c_str(), true));
    const std::string text = svtest::TempDir() + "\\text.CUT";
    // The refusal must come before anything is written, because this file too has to keep its
    // bytes.
    ASSERT_TRUE(svtest::WriteFileBytes(text, "hello, this is no cut file at all"));
    EXPECT_EQ(PLTCUT_NOT_READABLE, AppendPieceCutFile(piece, pd, text.c_str(), true));
    EXPECT_EQ("hello, this is no cut file at all", svtest::ReadFileBytes(text));

    // A write that fails half-way: the job record cannot take one more piece than 32767, after
    // the piece and the end records went in. The file goes back to what it was.
    const std::string full = CutFileOf(1, "full.CUT");
    bytes = svtest::ReadFileBytes(full);
    // FF 7F, low byte first, is 32767, the largest signed 16-bit count. The file really holds one
    // piece; only the number is raised, so that adding one more cannot be stored.
    bytes[PLT_JOB_COUNT_AT] = char(0xFF);
    bytes[PLT_JOB_COUNT_AT + 1] = char(0x7F);
    ASSERT_TRUE(svtest::WriteFileBytes(full, bytes));
    EXPECT_EQ(PLTCUT_WRITE_FAILED, AppendPieceCutFile(piece, pd, full.c_str(), true));
    // Comparing the whole file shows that the appended records are gone again and that the old end
    // records, which the new piece had overwritten, are back.
    EXPECT_EQ(bytes, svtest::ReadFileBytes(full));
}

TEST(SaveDialogTexts, PreviewAndExtensions)
{
    EXPECT_EQ("C:\\cut\\a.cut\r\nStyle Name : SHOE\r\nStyle File Name : Digitise\r\nNum. pieces : 3",
              CutFilePreviewText("C:\\cut\\a.cut", "SHOE", "Digitise", 3));
    // A null style name or file name leaves its line empty after the colon; the line itself stays.
    EXPECT_EQ("p\r\nStyle Name : \r\nStyle File Name : \r\nNum. pieces : 0", CutFilePreviewText("p", nullptr, nullptr, 0));
    // The whole text is limited to 259 characters. A path of 400 fills that alone, so the lines
    // after it are cut off.
    EXPECT_EQ(259u, CutFilePreviewText(std::string(400, 'x').c_str(), "S", "F", 1).size());
    EXPECT_EQ("C:\\cut\\x.CUT", ReplaceExtension("C:\\cut\\x.txt", ".CUT"));
    // The dot in the folder name must not be taken for the start of an extension. With none after
    // the last backslash, the new one is simply added.
    EXPECT_EQ("C:\\cut.d\\x.PLT", ReplaceExtension("C:\\cut.d\\x", ".PLT"));
}
