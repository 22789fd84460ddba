// The option classes against the real registry (the order manager's keys are moved aside).
#include "ordermanager/OM_Options.h"
#include "ordermanager/tests/OmTestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using om::kMachine;
using om::kUser;

// Drives the option classes through actual registry reads and writes, checking what each loader
// yields for absent, malformed, saved and migrated values. A typical test plants raw values with
// Key(), loads an option object and compares its fields, or saves one object and loads a second.
// Per-user settings and machine-wide ones are written separately, because some fields are read
// from the machine side alone. Raw registry text is compared too, since the stored kind and byte
// layout must hold as well as the value. Key() opens a section below the order manager's own root,
// while the migration test names other roots directly.
class Options : public ::testing::Test {
protected:
    // As a fixture member it is built before each test body and destroyed after it, because gtest
    // makes a new fixture object per test. Values planted by one test are therefore not meant to
    // reach the next.
    omtest::RegistrySandbox sandbox;
    OPT_RegOptions Key(const char* section) const { return OPT_RegOptions(om::kRoot, om::kProduct, section); }
};

TEST_F(Options, EmptyRegistryGivesEveryDefault)
{
    CLOPTION_SYSTEM s;
    // Column widths and names have loaders of their own, so the array checks below rely on all
    // three calls.
    s.Load();
    s.LoadColumnWidths();
    s.LoadColumnNames();
    EXPECT_EQ(5, s.areaUnit);
    EXPECT_EQ(2, s.perPair);
    EXPECT_EQ(1, s.multipleLength);
    EXPECT_EQ(1, s.columnAlignment);
    EXPECT_EQ(2, s.priceDecimal);
    EXPECT_EQ(1, s.internalsView);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(120, s.pieceColumnWidth[i]);
        EXPECT_STREQ("", s.pieceColumnName[i]);
    }
    EXPECT_EQ(1, s.useDefaultFont);
    EXPECT_STREQ("Bold", s.fontStyle);
    EXPECT_EQ(20, s.fontSize);
    EXPECT_EQ(1033, s.language);
    EXPECT_EQ(1, s.start);
    EXPECT_EQ(0, s.stx);
    EXPECT_EQ(1, s.useCustomerColumnWidth);
    EXPECT_EQ(0, s.useCustomerColumnNames);
    EXPECT_STREQ("Ombrel", s.operatorName);
    EXPECT_EQ(100, s.swHeight);
    EXPECT_EQ(0, s.doubleNestArea);
    EXPECT_EQ(0, s.doubleOrder);
    EXPECT_EQ(1, s.doubleProjector);
    EXPECT_EQ(0, s.threeScreen);
    EXPECT_EQ(0, s.materialUse);
    EXPECT_EQ(0, s.materialDefault);
    // memcmp looks at all bytes of the record, including those behind the terminator of the face
    // name. The default must therefore be the stock font's whole record as GetObjectA fills it; an
    // equal face name and height would not be enough.
    LOGFONTA system{};
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof system, &system);
    EXPECT_EQ(0, memcmp(&system, &s.tableFont, sizeof system));

    const OPT_DXFImport& d = s.dxf;
    EXPECT_EQ(0, d.penIgnore);
    EXPECT_EQ(2, d.unit);
    EXPECT_EQ(0, d.modeImport);
    EXPECT_STREQ("UNITS:", d.unitString);
    EXPECT_STREQ("PIECE NAME:", d.pieceString);
    EXPECT_STREQ("SIZE:", d.sizeString);
    EXPECT_STREQ("STYLE NAME:", d.styleString);
    // Turns the 32 flags into a text of layer numbers, each followed by a comma: flags 4 and 31
    // give "4,31,", no flag gives "". One comparison thus covers the whole table, and a failure
    // names the layers that differ.
    auto layers = [](const OPT_LayerTable& t) {
        std::string on;
        for (int i = 0; i < 32; ++i)
            if (t.on[i])
                on += std::to_string(i) + ",";
        return on;
    };
    EXPECT_EQ("1,", layers(d.boundary));
    EXPECT_EQ("4,31,", layers(d.notch));
    EXPECT_EQ("8,", layers(d.text));
    EXPECT_EQ("13,15,", layers(d.drill));
    EXPECT_EQ("", layers(d.stencil));
    EXPECT_EQ("11,", layers(d.internal));
    EXPECT_EQ("14,", layers(d.sew));
    EXPECT_EQ("", layers(d.ignore));
    EXPECT_EQ("", layers(d.axes));
    EXPECT_EQ(2, d.filterSecBoundary);
    // Layers 8 and 11 fill the first two slots and -1 follows them. The round-trip test keeps this
    // form when it adds a layer.
    EXPECT_EQ(8, d.filterSecBoundaryLayer[0]);
    EXPECT_EQ(11, d.filterSecBoundaryLayer[1]);
    EXPECT_EQ(-1, d.filterSecBoundaryLayer[2]);
    EXPECT_FLOAT_EQ(197.0f, d.toleranceSecBoundary);
    EXPECT_FLOAT_EQ(0.0f, d.extraTolerance);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(0, d.GetNotch(i).type);
        EXPECT_FLOAT_EQ(39.0f, d.GetNotch(i).size);
        EXPECT_EQ(0, d.GetNotch(i).direction);
        EXPECT_EQ(0, d.GetDrill(i).type);
        EXPECT_EQ(1, d.GetDrill(i).pen);
        EXPECT_FLOAT_EQ(19.0f, d.GetDrill(i).size);
    }

    const OPT_HPGImport& h = s.hpg;
    EXPECT_STREQ("WIDTH:", h.widthString);
    EXPECT_STREQ("PIECE:", h.pieceString);
    EXPECT_STREQ("SIZE:", h.sizeString);
    EXPECT_STREQ("STYLE:", h.styleString);
    EXPECT_EQ(1, h.lbPrevPiece);
    EXPECT_EQ(0, h.penIgnore);
    EXPECT_EQ(1, h.name1LB);
    EXPECT_EQ(0, h.fmt);
    EXPECT_EQ(1, h.separator);
    EXPECT_EQ(1, h.numLB);
    EXPECT_EQ("1,", layers(h.boundary));
    EXPECT_EQ("", layers(h.notch));
    EXPECT_EQ("5,", layers(h.text));
    EXPECT_EQ("4,", layers(h.drill));
    EXPECT_EQ("3,", layers(h.stencil));
    EXPECT_EQ("", layers(h.sew));
    EXPECT_EQ("2,", layers(h.internal));
    EXPECT_EQ("", layers(h.axes));
    EXPECT_EQ(0, h.convertValue);
    EXPECT_EQ(3, h.filter);

    const OPT_CUTImport& c = s.cut;
    EXPECT_EQ(0, c.boundIdx + c.drillIdx + c.intIdx + c.stencIdx + c.anottIdx + c.circleEnabled);
    EXPECT_EQ(1, c.transformDrill);

    // ASSERT rather than EXPECT, because the buffers below are uninitialised and hold text only if
    // entry 0 exists.
    ASSERT_EQ(1, s.layerToNumber.Count());
    char name[128], note[128];
    int32_t number = 0;
    EXPECT_EQ(0, s.layerToNumber.GetEntry(name, &number, note, 0));
    EXPECT_STREQ("bnd", name);
    EXPECT_STREQ("boundary", note);
    EXPECT_EQ(1, number);
    // Unlike the layer table, which starts with a "bnd" entry, this table stays empty when nothing
    // is stored.
    EXPECT_EQ(0, s.matToPiece.Count());

    CLOPTION_DIR dirs;
    dirs.Load();
    for (const char* f : {dirs.inputData, dirs.inputOrder, dirs.material, dirs.inputDxf, dirs.inputHpgl})
        EXPECT_STREQ("C:\\", f);
    EXPECT_EQ(3, dirs.unit);
}

TEST_F(Options, WrongKindsAndSizesGiveTheDefault)
{
    const OPT_RegOptions system = Key("System"), dxf = Key("System\\Dxf");
    // Half the length of a 32-layer table, with flags 0 to 3 set. If a short block were merged in,
    // layer 0 would come on; layers 4 and 31 on and 0 off show that the whole value is refused.
    const uint8_t sixteen[16] = {1, 1, 1, 1};
    dxf.WriteBinary("dxf line Notch", sixteen, sizeof sixteen, kUser);
    // A switch is stored as a single byte. These two bytes would read as 1 in a wider integer, so
    // the expected 0 shows that the length is checked before the content.
    const uint8_t twoBytes[2] = {1, 0};
    system.WriteBinary("double nest area", twoBytes, sizeof twoBytes, kUser);
    system.WriteBinary("3 screen", twoBytes, 1, kUser);  // a 1-byte 1 is true
    // A text that is too long gives the default "Bold", not its first characters.
    system.WriteString("font style", std::string(60, 'x').c_str(), kUser);
    system.WriteString("per pair", "7", kUser);  // a text where a number belongs
    // The language takes two bytes, so a single byte is refused and 1033 stays.
    system.WriteBinary("language", twoBytes, 1, kUser);
    // The tolerance is not kept as a DWORD. The number 5 is therefore dropped for 197, not
    // converted.
    dxf.WriteInt("dxf line ToleranceSecBoundary", 5, kUser);
    dxf.WriteString("dxf unit string", std::string(64, 'u').c_str(), kUser);  // 64 + NUL does not fit
    system.WriteInt("area unit", 5, kUser);
    CLOPTION_SYSTEM s;
    s.Load();
    EXPECT_EQ(1, s.dxf.notch.on[4]);
    EXPECT_EQ(1, s.dxf.notch.on[31]);
    EXPECT_EQ(0, s.dxf.notch.on[0]);
    EXPECT_EQ(0, s.doubleNestArea);
    EXPECT_EQ(1, s.threeScreen);
    EXPECT_STREQ("Bold", s.fontStyle);
    EXPECT_EQ(2, s.perPair);
    EXPECT_EQ(1033, s.language);
    EXPECT_FLOAT_EQ(197.0f, s.dxf.toleranceSecBoundary);
    EXPECT_STREQ("UNITS:", s.dxf.unitString);
    // With its NUL this takes exactly 64 bytes, the longest text that fits, one character less
    // than the refused one. Loading just the Dxf part must replace the default already in the
    // object.
    dxf.WriteString("dxf unit string", std::string(63, 'u').c_str(), kUser);
    s.dxf.Load();
    EXPECT_EQ(std::string(63, 'u'), s.dxf.unitString);
}

TEST_F(Options, SaveAndLoadRoundTripWithThePartsKinds)
{
    CLOPTION_SYSTEM s;
    // Loading first fills the fields the test leaves alone with defaults. The raw check of "dxf
    // line Notch" further down counts on this: layer 4 comes from the default, layer 7 from the
    // test.
    s.Load();
    s.areaUnit = 3;
    s.perPair = 4;
    s.fontSize = 33;
    strcpy(s.fontStyle, "Italic");
    s.language = 0x407;
    s.doubleOrder = 1;
    s.doubleProjector = 0;
    s.dxf.notch.on[7] = 1;
    s.dxf.modeImport = 1;
    s.dxf.toleranceSecBoundary = 12.5f;
    // The members are type, pen, size and direction, in that order: this notch has type 2, size 44
    // and direction 1, and the drill below has type 4, pen 9 and size 7.5.
    s.dxf.notches[3] = OPT_NotchDrill{2, 0, 44.0f, 1};
    s.dxf.drills[31] = OPT_NotchDrill{4, 9, 7.5f, 0};
    // The new layer takes the slot that held -1, so -1 moves one slot on: 8, 11, 5, -1.
    s.dxf.filterSecBoundaryLayer[2] = 5;
    s.dxf.filterSecBoundaryLayer[3] = -1;
    s.hpg.boundary.on[6] = 1;
    s.hpg.separator = 3;
    s.cut.circleEnabled = 1;
    s.cut.intIdx = 5;
    s.operatorName[0] = 'Q';
    s.Save();
    // Changed after Save(), so 222 can reach the registry only through SaveSwHeight(). The column
    // width 77 is set late for the same reason and tests SaveColumnWidths().
    s.swHeight = 222;
    s.SaveSwHeight();
    s.pieceColumnWidth[4] = 77;
    s.SaveColumnWidths();

    // A second object, so that the values compared can come only from the registry and not from
    // fields left in s.
    CLOPTION_SYSTEM r;
    r.Load();
    r.LoadColumnWidths();
    EXPECT_EQ(3, r.areaUnit);
    EXPECT_EQ(4, r.perPair);
    EXPECT_EQ(33, r.fontSize);
    EXPECT_STREQ("Italic", r.fontStyle);
    EXPECT_EQ(0x407, r.language);
    EXPECT_EQ(1, r.doubleOrder);
    EXPECT_EQ(0, r.doubleProjector);
    EXPECT_EQ(1, r.dxf.notch.on[7]);
    EXPECT_EQ(1, r.dxf.modeImport);
    EXPECT_FLOAT_EQ(12.5f, r.dxf.toleranceSecBoundary);
    EXPECT_EQ(2, r.dxf.GetNotch(3).type);
    EXPECT_FLOAT_EQ(44.0f, r.dxf.GetNotch(3).size);
    EXPECT_EQ(1, r.dxf.GetNotch(3).direction);
    EXPECT_EQ(4, r.dxf.GetDrill(31).type);
    EXPECT_EQ(9, r.dxf.GetDrill(31).pen);
    EXPECT_EQ(5, r.dxf.filterSecBoundaryLayer[2]);
    EXPECT_EQ(1, r.hpg.boundary.on[6]);
    EXPECT_EQ(3, r.hpg.separator);
    EXPECT_EQ(1, r.cut.circleEnabled);
    EXPECT_EQ(5, r.cut.intIdx);
    EXPECT_EQ('Q', r.operatorName[0]);
    EXPECT_EQ(222, r.swHeight);
    EXPECT_EQ(77, r.pieceColumnWidth[4]);

    CLOPTION_DIR d;
    strcpy(d.inputOrder, "D:\\orders");
    d.unit = 1;
    d.Save();
    CLOPTION_DIR e;
    e.Load();
    EXPECT_STREQ("D:\\orders", e.inputOrder);
    EXPECT_EQ(1, e.unit);

    // What other programs see: the kinds of each value.
    const std::string system = omtest::RegQuery("HKCU\\Software\\Ombrel\\Sarvel\\Manager\\System");
    // RegQuery shows binary data byte by byte, low byte first: language 0x407 is two bytes, 07 04,
    // and a switch that is on is the single byte 01. For the table font only the kind is compared,
    // because its bytes depend on the system.
    for (const char* line : {"area unit    REG_DWORD", "double order    REG_BINARY    01", "language    REG_BINARY    0704",
                             "font style    REG_SZ    Italic", "table font    REG_BINARY"})
        EXPECT_NE(std::string::npos, system.find(line)) << line << "\n" << system;
    const std::string dxf = omtest::RegQuery("HKCU\\Software\\Ombrel\\Sarvel\\Manager\\System\\Dxf");
    // A size is a float in memory but is stored as an 8-byte double: 44.0 is 0x4046000000000000,
    // low byte first 0000000000004640. The notch table has one byte per layer, so 01 stands at
    // bytes 4 and 7; the text covers only the first eight layers and matches as a prefix.
    for (const char* line : {"dxf NotchType03    REG_DWORD    0x2", "dxf NotchSize03    REG_BINARY    0000000000004640",
                             "dxf line Notch    REG_BINARY    0000000001000001"})
        EXPECT_NE(std::string::npos, dxf.find(line)) << line << "\n" << dxf;
    const std::string folders = omtest::RegQuery("HKCU\\Software\\Ombrel\\Sarvel\\Manager\\Directory");
    EXPECT_NE(std::string::npos, folders.find("input order    REG_SZ    D:\\orders")) << folders;
    EXPECT_NE(std::string::npos, folders.find("unit    REG_DWORD    0x1")) << folders;
}

TEST_F(Options, SecuritySwitchesComeFromTheInstallationOnly)
{
    // Both user values differ from the defaults 1 and 0, so reading them by mistake would show at
    // once.
    Key("System").WriteInt("start", 0, kUser);
    Key("System").WriteInt("stx", 1, kUser);
    CLOPTION_SYSTEM s;
    s.Load();
    EXPECT_EQ(1, s.start) << "a user's own value changes nothing";
    EXPECT_EQ(0, s.stx);
    // Writing below HKLM normally needs an elevated process.
    Key("System").WriteInt("start", 0, kMachine);
    Key("System").WriteInt("stx", 1, kMachine);
    s.Load();
    EXPECT_EQ(0, s.start);
    EXPECT_EQ(1, s.stx);
    // Both switches are turned back from what the registry now holds (0 and 1). If SaveLogin()
    // wrote nothing, the old values would still be found.
    s.start = 1;
    s.stx = 0;
    strcpy(s.operatorName, "Anna");
    // One call writes to two places: start and stx go to the machine side, the operator name to
    // the user side.
    EXPECT_TRUE(s.SaveLogin());
    // The fallback -1 is neither switch value, so a missing value cannot pass for a stored 0 or 1.
    EXPECT_EQ(1, Key("System").GetInt("start", -1, kMachine));
    EXPECT_EQ(0, Key("System").GetInt("stx", -1, kMachine));
    char op[50] = "";
    Key("System").GetString("operator", "", op, sizeof op, kUser);
    EXPECT_STREQ("Anna", op);
    const std::string machine = omtest::RegQuery("HKLM\\SOFTWARE\\Ombrel\\Sarvel\\Manager\\System");
    EXPECT_NE(std::string::npos, machine.find("stx    REG_DWORD    0x0")) << machine;
}

TEST_F(Options, MigrationFromTheEarlierRootRunsOnce)
{
    const OPT_RegOptions old("Velmont", "Sarvel\\Manager", "System");
    old.WriteInt("per pair", 9, kUser);
    OPT_RegOptions("Velmont", "Sarvel\\Nest", "Options").WriteInt("x", 4, kUser);
    // This subkey makes the misspelt key a tree. RegDeleteKey refuses a key that has subkeys, so
    // the check that the key is gone also covers the removal of what lies below it.
    OPT_RegOptions("Ombrel", "Sarvel\\Nest\\Setings", "Labels").WriteInt("l", 1, kUser);
    OPT_RegOptions("Ombrel", "Sarvel\\Nest\\Setings", "").WriteInt("kept", 3, kUser);
    CLOPTION_SYSTEM s;
    // The test makes no separate migration call; "per pair" has to arrive from the earlier root by
    // creating and loading the options alone.
    s.Load();
    EXPECT_EQ(9, s.perPair);
    EXPECT_EQ(4, OPT_RegOptions("Ombrel", "Sarvel\\Nest", "Options").GetInt("x", 0, kUser));
    EXPECT_EQ(3, OPT_RegOptions("Ombrel", "Sarvel\\Nest\\Settings", "").GetInt("kept", 0, kUser));
    EXPECT_EQ(0, OPT_RegOptions("Ombrel", "Sarvel\\Nest\\Setings", "").KeyExists(kUser));
    // A second start takes nothing over again: a newer setting stays.
    Key("System").WriteInt("per pair", 6, kUser);
    // The three numbers tell the outcomes apart: 6 is the newer setting, 8 would mean the old root
    // was copied again, and 2 would be the default.
    old.WriteInt("per pair", 8, kUser);
    CLOPTION_SYSTEM again;
    again.Load();
    EXPECT_EQ(6, again.perPair);
}

TEST_F(Options, AssignmentTablesKeepLongTextsAndIgnoreStaleEntries)
{
    OPT_LayerToNumber layers;
    // With nothing stored, Load() supplies the "bnd" entry, which is why index 0 can be replaced
    // next.
    layers.Load();
    const std::string note(100, 'n');
    const std::string name(64, 'L');
    EXPECT_EQ(0, layers.SetEntry(name.c_str(), 7, note.c_str(), 0));
    // Index -1 appends and returns the new number of entries, here 2 and then 3. Index 5 lies
    // beyond the table and gives -1 without adding anything.
    EXPECT_EQ(2, layers.SetEntry("b", 8, "second", -1));
    EXPECT_EQ(3, layers.SetEntry("c", 9, "third", -1));
    EXPECT_EQ(-1, layers.SetEntry("d", 1, "", 5));
    layers.Save();
    // The higher index goes first, so that index 1 still means "b" for the second call.
    layers.DeleteEntry(2);
    layers.DeleteEntry(1);
    layers.Save();  // "items" 1; entries 1 and 2 stay in the registry, unread
    OPT_LayerToNumber back;
    back.Load();
    ASSERT_EQ(1, back.Count());
    // Large enough for the 64-character name and the 100-character note, each with its NUL.
    char n[128], t[128];
    int32_t number = 0;
    ASSERT_EQ(0, back.GetEntry(n, &number, t, 0));
    EXPECT_EQ(name, n);
    EXPECT_EQ(note, t);
    EXPECT_EQ(7, number);
    // Entry 1 is still in the registry from the first Save(), yet the loaded table refuses its
    // index, because the stored "items" sets the limit.
    EXPECT_EQ(-1, back.GetEntry(n, &number, t, 1));
    back.DeleteEntry(0);
    back.Save();
    OPT_LayerToNumber empty;
    empty.Load();
    ASSERT_EQ(1, empty.Count()) << "an empty table comes back as the boundary entry";
    empty.GetEntry(n, &number, t, 0);
    EXPECT_STREQ("bnd", n);

    OPT_MatToPiece mat;
    // Zeroed, so that the fields not filled below are empty texts and zero numbers when saved.
    OPT_MatAssign r{};
    strcpy(r.piece, "VAMP");
    const std::string longText(32, 'M');
    strcpy(r.info.NAME, longText.c_str());
    strcpy(r.info.GROUP, "Leather");
    strcpy(r.info.CODE, "C-123");
    strcpy(r.info.COLOR, "black");
    r.job = 4;
    // The first append to an empty table returns 1, the count, as in the layer table.
    EXPECT_EQ(1, mat.SetEntry(r, -1));
    mat.Save();
    OPT_MatToPiece matBack;
    matBack.Load();
    OPT_MatAssign out{};
    ASSERT_EQ(0, matBack.GetEntry(&out, 0));
    EXPECT_EQ(longText, out.info.NAME);
    EXPECT_STREQ("Leather", out.info.GROUP);
    EXPECT_STREQ("black", out.info.COLOR);
    EXPECT_EQ(4, out.job);
    EXPECT_STREQ("VAMP", out.piece);
}

TEST_F(Options, FindPieceTakesTheFirstMatchingPrefix)
{
    const OPT_RegOptions key = Key("Material assignment");
    const std::string longCode(32, 'c');
    // The order of the rows matters: "vam" comes before the longer "VAMPLONG", and the empty
    // prefix, which fits any piece name, comes last.
    struct Entry {
        const char* piece;
        const char* name;
        const char* code;
    } entries[] = {{"vam", "short", "s"}, {"VAMPLONG", "long", "l"}, {"LIN", "lining", longCode.c_str()}, {"", "any", "a"}};
    int n = 0;
    // Builds the value names with a three-digit index, so row 0 is stored as Piece000, MatName000,
    // Code000 and Job000.
    auto named = [](const char* base, int i) {
        char text[32];
        snprintf(text, sizeof text, "%s%03d", base, i);
        return std::string(text);
    };
    for (const Entry& e : entries) {
        // The temporary string lives until the end of the whole call, so its c_str() stays valid
        // while the value is written.
        key.WriteString(named("Piece", n).c_str(), e.piece, kUser);
        key.WriteString(named("MatName", n).c_str(), e.name, kUser);
        key.WriteString(named("Code", n).c_str(), e.code, kUser);
        // The job is the row index plus one, so the job found tells which row matched: job 3 is
        // "LIN" at index 2.
        key.WriteInt(named("Job", n).c_str(), n + 1, kUser);
        ++n;
    }
    key.WriteInt("items", n, kUser);
    OPT_MatToPiece mat;
    mat.Load();
    struct Case {
        const char* piece;
        const char* name;
        int job;
    } cases[] = {{"VAMPLONG-1", "short", 1}, {"vamp", "short", 1}, {"lining", "lining", 3}, {"QUARTER", "any", 4}, {"", "any", 4}};
    for (const Case& c : cases) {
        const OPT_MatAssign* r = mat.FindPiece(c.piece);
        ASSERT_NE(nullptr, r) << c.piece;
        EXPECT_STREQ(c.name, r->info.NAME) << c.piece;
        EXPECT_EQ(c.job, r->job) << c.piece;
    }
    // A code longer than its field in the block is cut to it, the fields after it untouched.
    const OPT_MatAssign* lining = mat.FindPiece("LINING");
    ASSERT_NE(nullptr, lining);
    // 32 characters were stored and 16 come back, with the terminator at index 16.
    EXPECT_EQ(std::string(16, 'c'), lining->info.CODE);
    EXPECT_EQ(0, lining->info.CODE[16]);
    // Without the empty prefix none of "vam", "VAMPLONG" and "LIN" begins "QUARTER", so the search
    // ends with a null pointer, which callers have to expect.
    mat.DeleteEntry(3);
    EXPECT_EQ(nullptr, mat.FindPiece("QUARTER"));
}

}  // namespace
