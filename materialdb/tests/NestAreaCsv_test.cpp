// Nest-area presets file and the CSV export of the material table.
#include "materialdb/MaterialCsv.h"
#include "materialdb/MaterialDb.h"
#include "materialdb/NestAreaFile.h"
#include "materialdb/tests/DbXcheck.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Each test passes its own name ("missing", "older", "csv"), so no test works on files that
// another has left behind.
std::string Folder(const std::string& name)
{
    return TestFolder("nestcsv", name);
}

// The four bytes of the value exactly as they lie in memory. The explicit length matters because a
// float such as 12 contains zero bytes, which would otherwise end the string early.
std::string F32(float v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}
std::string I32(int32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The header, preset and end records as the format describes them.
std::string Header()
{
    // The second byte counts what follows the two-byte tag: 0x1d is 29, from 21 bytes of title
    // with its NUL, 4 of version and 4 of offset. The last integer is where the first record
    // starts, 2 + 29 = 31, so changing the title means changing both numbers.
    return std::string("\x00\x1d", 2) + std::string("Velmont Width_Length\0", 21) + F32(1.1f) + I32(31);
}
std::string OldHeader(float version)
{
    // The same layout with a title one byte longer: 22 + 4 + 4 = 30 (0x1e) after the tag, and the
    // first record at 32.
    return std::string("\x00\x1e", 2) + std::string("QLT Width Length File\0", 22) + F32(version) + I32(32);
}
std::string Preset(float w, float l, const std::string& name)
{
    // The file keeps at most 20 characters of a name in a field of 24 bytes filled up with NULs.
    // With the two floats that makes 4 + 4 + 24 = 32, the 0x20 in the record's second byte.
    std::string n = name.substr(0, 20);
    n.resize(24, '\0');
    return std::string("\x1e\x20", 2) + F32(w) + F32(l) + n;
}
const std::string kEnd("\x27\x00", 2);

}  // namespace

TEST(NestAreaFile, MissingFileGetsHeaderThenTheFifteenDefaults)
{
    const std::string path = Folder("missing") + "\\WIDTHLEN.CFG";
    // A file left by an earlier run would already hold the presets, and CheckHeader would then
    // have nothing to create.
    DeleteFileA(path.c_str());
    {
        CLS_NestAreaFile f(path.c_str());
        // On a missing file CheckHeader succeeds by creating it, and the bytes are already on disk
        // before any WriteAll: a header directly followed by the end record. ReadAll accepts such
        // a file and yields no presets.
        EXPECT_EQ(1, f.CheckHeader());
        EXPECT_EQ(Header() + kEnd, ReadBytes(path));
        ASSERT_EQ(1, f.ReadAll());
        EXPECT_EQ(0, f.Count());
        f.AddDefaults();
        ASSERT_EQ(1, f.WriteAll());
    }
    std::string want = Header();
    const struct {
        const char* n;
        float w, l;
    } d[] = {{"ft x ft", 12, 12},       {"m x m", 39.37f, 39.37f}, {"36\" x m", 39.37f, 39.37f},
             {"36\" x m", 36, 39.37f},  {"38\" x m", 38, 39.37f},  {"40\" x m", 40, 39.37f},
             {"42\" x m", 42, 39.37f},  {"44\" x m", 44, 39.37f},  {"54\" x m", 54, 39.37f},
             {"36\" x yd", 36, 36},     {"38\" x yd", 38, 36},     {"40\" x yd", 40, 36},
             {"42\" x yd", 42, 36},     {"44\" x yd", 44, 36},     {"54\" x yd", 54, 36}};
    for (const auto& p : d)
        want += Preset(p.w, p.l, p.n);
    EXPECT_EQ(want + kEnd, ReadBytes(path));
    CLS_NestAreaFile again(path.c_str());
    ASSERT_EQ(1, again.ReadAll());
    ASSERT_EQ(15, again.Count());
    // Find without case gives the first of the two "36\" x m".
    const int i = again.Find("36\" X M");
    // Index 2 is the entry 39.37 wide; its namesake at index 3 is 36 wide. The width read back
    // below therefore proves which of the two was found.
    ASSERT_EQ(2, i);
    float w = 0, l = 0;
    char name[29];
    again.Get(i, &w, &l, name);
    EXPECT_FLOAT_EQ(39.37f, w);
    // Valid indexes run from 0 to 14. One past the end gives a single blank rather than null or an
    // empty string.
    EXPECT_STREQ(" ", again.NameAt(15));
    EXPECT_EQ(-1, again.Find("none"));
}

TEST(NestAreaFile, OlderHeaderUnknownTagsLongNamesAndForeignFiles)
{
    const std::string dir = Folder("older");
    const std::string path = dir + "\\OLD.CFG";
    // An older header, a record of an unknown tag between the presets, a short last record.
    WriteBytes(path, OldHeader(1.0f) + Preset(10, 20, "first") + std::string("\x05\x03xyz", 5) +
                  Preset(30, 40, "second") + kEnd);
    {
        CLS_NestAreaFile f(path.c_str());
        ASSERT_EQ(1, f.CheckHeader());
        ASSERT_EQ(1, f.ReadAll());
        ASSERT_EQ(2, f.Count());
        EXPECT_STREQ("second", f.NameAt(1));
        const std::string longName = "abcdefghijklmnopqrstuv";  // 22 characters
        // The limit of 20 characters applies only to the file. Until the presets are read again,
        // NameAt gives all 22 characters, while WriteAll stores the name without its last two.
        f.Add(1, 2, longName.c_str());
        EXPECT_STREQ(longName.c_str(), f.NameAt(2));  // whole in memory
        ASSERT_EQ(1, f.WriteAll());
    }
    // The older header is kept (version now 1.1), the unknown record gone, the name cut.
    EXPECT_EQ(OldHeader(1.1f) + Preset(10, 20, "first") + Preset(30, 40, "second") +
                  Preset(1, 2, "abcdefghijklmnopqrst") + kEnd,
              ReadBytes(path));
    // Presets of another version are not read.
    WriteBytes(path, OldHeader(2.0f) + Preset(10, 20, "first") + kEnd);
    {
        CLS_NestAreaFile f(path.c_str());
        // Another version is not an error: ReadAll still returns 1, and only the count of 0 shows
        // that the preset was passed over. A caller cannot tell this from an empty file by the
        // result alone.
        ASSERT_EQ(1, f.ReadAll());
        EXPECT_EQ(0, f.Count());
    }
    // A file of another kind is never written.
    const std::string foreign = dir + "\\FOREIGN.CFG";
    WriteBytes(foreign, "not a presets file at all, but long enough");
    {
        CLS_NestAreaFile f(foreign.c_str());
        EXPECT_EQ(0, f.CheckHeader());
        EXPECT_EQ(0, f.ReadAll());
        f.AddDefaults();
        // Presets can still be added in memory after the header was refused, so it is WriteAll
        // that has to protect the file. The byte comparison below checks that it did.
        EXPECT_EQ(0, f.WriteAll());
    }
    EXPECT_EQ("not a presets file at all, but long enough", ReadBytes(foreign));
    // A first-record offset beyond the file is refused.
    WriteBytes(path, Header().substr(0, 27) + I32(5000) + kEnd);
    CLS_NestAreaFile bad(path.c_str());
    EXPECT_EQ(0, bad.CheckHeader());
}

namespace {

// Starts from the block of a fresh record, so fields not set here keep that record's initial
// values. The job goes into ARREA as a zero-based index, with -1 for none.
PIECE_INFO Mat(const char* group, const char* name, const char* code, const char* note, float job)
{
    CLS_MaterialRecord r;
    PIECE_INFO p = r.Block();
    strcpy(p.GROUP, group);
    strcpy(p.NAME, name);
    strcpy(p.CODE, code);
    strcpy(p.NOTE, note);
    strcpy(p.COLOR, "red");
    p.ARREA = job;
    p.PRICE = 1;
    p.COEF = 1;
    return p;
}

// One heading for each exported column, in column order. The export puts a separator after the
// last one too, so a reader sees an empty eighth field in every row.
const std::string kHeadings[7] = {"Class", "Name", "Code", "Type", "Color", "Material job", "Note"};

}  // namespace

TEST(MaterialCsv, LiveMaterialsOfEveryClassWithQuoting)
{
    const std::string dir = Folder("csv");
    // The first export expects no materials at all, and Go(4) further down counts on record
    // numbers starting at 1, so tables from an earlier run must go first.
    for (const char* f : {"\\DILCE.DBF", "\\MATERIAL.DBF", "\\MATERIAL.CDX"})
        DeleteFileA((dir + f).c_str());
    const std::string classes = dir + "\\DILCE.DBF", materials = dir + "\\MATERIAL.DBF";
    SVBaseParams block = {};
    block.pszClassTable = classes.c_str();
    block.pszMaterialTable = materials.c_str();
    // Job names lie one after another in slots of 128 bytes, name i at jobs + 128 * i. The buffer
    // and both path strings are declared before db and so outlive it, as the block only points to
    // them.
    char jobs[2 * 128] = {};
    strcpy(jobs, "Knife");
    strcpy(jobs + 128, "Pen");
    block.pJobNames = jobs;
    block.nJobNames = 2;
    int rc = 0;
    CLS_MaterialDb db(nullptr, &block, &rc);
    ASSERT_EQ(1, rc);
    const std::string out = dir + "\\Export.CSV";

    // An empty table: the header and one CR LF.
    ASSERT_EQ(1, WriteMaterialCsv(db, out.c_str(), ";", kHeadings));
    EXPECT_EQ("Class;Name;Code;Type;Color;Material job;Note;\r\n\r\n", ReadBytes(out));

    for (const char* c : {"Leather", "Empty", "Sole"})
        ASSERT_EQ(1, db.AddClass(c));
    // Written out of class and name order on purpose, so that the sorted output cannot simply be
    // the order of the records.
    ASSERT_EQ(1, db.WriteMaterial(Mat("Sole", "Crepe", "=1+1", "St. Gallen", 1), 0, 2));
    ASSERT_EQ(1, db.WriteMaterial(Mat("Leather", "b;semi", "-x", "say \"hi\"", 0), 0, 2));
    ASSERT_EQ(1, db.WriteMaterial(Mat("Leather", "a", "@a", "", -1), 0, 2));
    ASSERT_EQ(1, db.WriteMaterial(Mat("Leather", "gone", "", "", 5), 0, 2));
    ASSERT_EQ(1, db.WriteMaterial(Mat("Leather", "job 7", "", "", 6), 0, 2));
    // Record 4 is "gone", the fourth material written. It is only marked deleted, and the export
    // has to skip it.
    db.MaterialTable()->Go(4);
    db.MaterialTable()->Delete();
    db.SetTypesAsSubclass(0);
    db.SetSortMode(0);
    ASSERT_EQ(1, WriteMaterialCsv(db, out.c_str(), ";", kHeadings));
    // By name within each class; the class "Empty" gives no row. Jobs are shown counted from 1:
    // index 0 becomes "1  Knife" and 1 becomes "2  Pen", while 6 has no name and becomes just "7",
    // and -1 stays blank. A field holding the separator or a quote is quoted with its quotes
    // doubled, whereas "=1+1" goes out unchanged.
    EXPECT_EQ("Class;Name;Code;Type;Color;Material job;Note;\r\n"
              "Leather;a;@a;;red;;;\r\n"
              "Leather;\"b;semi\";-x;;red;1  Knife;\"say \"\"hi\"\"\";\r\n"
              "Leather;job 7;;;red;7;;\r\n"
              "Sole;Crepe;=1+1;;red;2  Pen;St. Gallen;\r\n"
              "\r\n",
              ReadBytes(out));
    // Left for Python's csv module (dbf_xcheck.py) with the texts it must read back.
    CopyFileA(out.c_str(), (XcheckDir() + "\\EXPORT.CSV").c_str(), FALSE);
    WriteBytes(XcheckDir() + "\\EXPORT_CSV.expect.json",
               "{\"csv\": \"EXPORT.CSV\", \"delimiter\": \";\", \"rows\": ["
               "[\"Class\", \"Name\", \"Code\", \"Type\", \"Color\", \"Material job\", \"Note\", \"\"], "
               "[\"Leather\", \"a\", \"@a\", \"\", \"red\", \"\", \"\", \"\"], "
               "[\"Leather\", \"b;semi\", \"-x\", \"\", \"red\", \"1  Knife\", \"say \\\"hi\\\"\", \"\"], "
               "[\"Leather\", \"job 7\", \"\", \"\", \"red\", \"7\", \"\", \"\"], "
               "[\"Sole\", \"Crepe\", \"=1+1\", \"\", \"red\", \"2  Pen\", \"St. Gallen\", \"\"]]}");
    // Sorted by code instead.
    db.SetSortMode(2);
    // The codes sort as empty, "-x", "@a", which turns the Leather rows round. With a comma as
    // separator "b;semi" no longer needs quotes, so quoting follows the separator passed in.
    ASSERT_EQ(1, WriteMaterialCsv(db, out.c_str(), ",", kHeadings));
    EXPECT_EQ("Class,Name,Code,Type,Color,Material job,Note,\r\n"
              "Leather,job 7,,,red,7,,\r\n"
              "Leather,b;semi,-x,,red,1  Knife,\"say \"\"hi\"\"\",\r\n"
              "Leather,a,@a,,red,,,\r\n"
              "Sole,Crepe,=1+1,,red,2  Pen,St. Gallen,\r\n"
              "\r\n",
              ReadBytes(out));
    // An unwritable place leaves the old file.
    EXPECT_EQ(0, WriteMaterialCsv(db, (dir + "\\no\\such\\dir\\x.csv").c_str(), ";", kHeadings));
}

TEST(MaterialCsv, JobTextsAndSeparator)
{
    char names[3 * 128] = {};
    strcpy(names, "A");
    strcpy(names + 128, "B");
    strcpy(names + 256, "C");
    struct Case {
        float job;
        int count;
        const char* text;
    };
    // An index past the names but still accepted gives its number alone (3 gives "4"), as does any
    // accepted index when there are no names (1 gives "2"). Values out of range, 31 and -5, fall
    // back to the first job, while -1 alone means no job and gives an empty text.
    for (const Case& c : {Case{0, 3, "1  A"}, Case{2, 3, "3  C"}, Case{3, 3, "4"},
                          Case{-1, 3, ""}, Case{31, 3, "1  A"}, Case{-5, 3, "1  A"},
                          Case{1, 0, "2"}})
        EXPECT_EQ(c.text, MaterialJobText(c.job, c.count ? names : nullptr, c.count)) << c.job;
    EXPECT_FALSE(CsvListSeparator().empty());
    // Run again under a German locale by ctest: the list separator is the locale's.
    char want[16] = {};
    // The call returns 0 when the variable is not set, so an ordinary run checks only that the
    // separator is not empty.
    if (GetEnvironmentVariableA("SV_EXPECT_LIST_SEPARATOR", want, sizeof want)) {
        EXPECT_EQ(want, CsvListSeparator());
    }
    EXPECT_EQ("plain", CsvField("plain", ";"));
    // A line break forces quotes even without a separator in the text, and is kept as it is inside
    // them.
    EXPECT_EQ("\"a\r\nb\"", CsvField("a\r\nb", ";"));
}
