// The table engine: byte layout of created tables, records, fields, tags, damaged files,
// crash safety and two stations appending. The tables written here are read again by the
// outside readers (dbf_xcheck.py).
#include "materialdb/DbEngine.h"
#include "materialdb/tests/DbXcheck.h"
#include "materialdb/tests/helper/StressRecord.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

std::string TestDir(const std::string& name)
{
    return TestFolder("dbengine", name);
}

const DbFieldInfo kFields[] = {
    {"GROUP", 'C', 8, 0},
    {"NAME", 'C', 10, 0},
    {"PRICE", 'N', 10, 3},
    {"CODE", 'N', 8, 0},
};
const DbTagInfo kTags[] = {
    {"NAMES", "UPPER(GROUP)+UPPER(NAME)", nullptr, 0, 0},
    {"GROUPS", "GROUP", nullptr, DB_UNIQUE_CONTINUE, 0},
};

struct Row {
    const char* group;
    const char* name;
    double price;
    int code;
};

void AppendRow(CLS_DbTable* t, const Row& r)
{
    ASSERT_EQ(0, t->AppendStart());
    ASSERT_EQ(0, t->Field("GROUP")->AssignStr(r.group));
    ASSERT_EQ(0, t->Field("NAME")->AssignStr(r.name));
    ASSERT_EQ(0, t->Field("PRICE")->AssignDouble(r.price));
    ASSERT_EQ(0, t->Field("CODE")->AssignInt(r.code));
    ASSERT_EQ(0, t->Append());
}

// A table of `n` records (the class of record i `group(i)`, the names in another order than
// the records) and its index of kTags; no station keeps it open.
void MakeIndexedTable(const std::string& path, const std::string& cdx, int32_t n,
                      const std::function<std::string(int32_t)>& group)
{
    DeleteFileA(cdx.c_str());
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, t);
    for (int32_t i = 1; i <= n; ++i)
        AppendRow(t, {group(i).c_str(), ("m" + std::to_string(100000 + i * 7919 % n)).c_str(), 1, i});
    ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), kTags, 2));
}

uint16_t U16(const std::string& s, size_t at)
{
    return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}
uint32_t U32(const std::string& s, size_t at)
{
    return uint32_t(U16(s, at)) | (uint32_t(U16(s, at + 2)) << 16);
}

}  // namespace

TEST(DbEngine, CreatedTableHasTheDbaseLayout)
{
    const std::string path = TestDir("layout") + "\\T.DBF";
    DeleteFileA(path.c_str());
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, t) << ctx.Error();
    AppendRow(t, {"a", "x", 1.5, 7});
    ASSERT_EQ(0, t->Flush());
    ctx.CloseAll();

    const std::string b = ReadBytes(path);
    const uint32_t header = 32 + 32 * 4 + 1;
    const uint32_t record = 1 + 8 + 10 + 10 + 8;
    ASSERT_EQ(header + record + 1, b.size());
    EXPECT_EQ(0x03, uint8_t(b[0]));
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear - 1900, uint8_t(b[1]));
    EXPECT_EQ(st.wMonth, uint8_t(b[2]));
    EXPECT_EQ(st.wDay, uint8_t(b[3]));
    EXPECT_EQ(1u, U32(b, 4));
    EXPECT_EQ(header, U16(b, 8));
    EXPECT_EQ(record, U16(b, 10));
    EXPECT_EQ(0x03, uint8_t(b[29]));  // code page 1252
    EXPECT_EQ(0, uint8_t(b[28]));     // no index yet
    EXPECT_EQ(0x0D, uint8_t(b[header - 1]));
    EXPECT_EQ(0x1A, uint8_t(b.back()));
    EXPECT_EQ(std::string("NAME\0\0\0\0\0\0\0N", 12).substr(0, 11), b.substr(64, 11));
    EXPECT_EQ('N', b[32 + 64 + 11]);
    EXPECT_EQ(10, uint8_t(b[32 + 64 + 16]));
    EXPECT_EQ(3, uint8_t(b[32 + 64 + 17]));
    EXPECT_EQ(std::string(" a       x              1.500       7"), b.substr(header, record));
}

TEST(DbEngine, FieldReadsAndAssignments)
{
    const std::string path = TestDir("fields") + "\\F.DBF";
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, t);
    t->AppendStart();
    CLS_DbField* name = t->Field("name");  // names are found without case
    CLS_DbField* price = t->Field("PRICE");
    CLS_DbField* code = t->Field("CODE");
    ASSERT_TRUE(name && price && code);
    EXPECT_EQ(nullptr, t->Field("NOPE"));

    struct Case {
        CLS_DbField* field;
        const char* text;  // nullptr: assign the number
        double number;
        int rc;
        const char* stored;
    };
    const Case cases[] = {
        {name, "abc", 0, 0, "abc       "},
        {name, "exactly10!", 0, 0, "exactly10!"},
        {name, "longer than ten", 0, 0, "longer tha"},
        {name, "", 0, 0, "          "},
        {price, nullptr, 2.5, 0, "     2.500"},
        {price, nullptr, -0.0004, 0, "     0.000"},
        {price, nullptr, 123456.789, 0, "123456.789"},
        {price, nullptr, 1234567.0, DB_ERR_VALUE, "123456.789"},  // too wide: left as it was
        {code, nullptr, 42, 0, "      42"},
        {code, nullptr, -1, 0, "      -1"},
        {code, nullptr, 123456789, DB_ERR_VALUE, "      -1"},
        {code, "17", 0, 0, "      17"},
    };
    for (const Case& c : cases) {
        ctx.ClearError();
        const int rc = c.text ? c.field->AssignStr(c.text)
                              : (c.field->Type() == 'N' && c.field->Decimals() == 0
                                     ? c.field->AssignInt(int32_t(c.number))
                                     : c.field->AssignDouble(c.number));
        EXPECT_EQ(c.rc == 0 ? 0 : -1, rc) << (c.text ? c.text : std::to_string(c.number));
        EXPECT_EQ(c.rc, ctx.Error());
        EXPECT_EQ(std::string(c.stored), c.field->Str());
    }
    price->AssignStr("");
    EXPECT_EQ(0, price->Int());
    EXPECT_DOUBLE_EQ(0.0, price->Double());
    price->AssignDouble(-12.25);
    EXPECT_DOUBLE_EQ(-12.25, price->Double());
    EXPECT_EQ(-12, price->Int());
}

TEST(DbEngine, RecordOperations)
{
    const std::string path = TestDir("records") + "\\R.DBF";
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, t);
    // Bottom of an empty table: a blank record, numbers read 0.
    EXPECT_EQ(DB_EOF, t->Bottom());
    EXPECT_EQ(0, t->Field("CODE")->Int());
    EXPECT_EQ(-1, t->Go(1));
    EXPECT_EQ(DB_ERR_RECNO, ctx.Error());

    AppendRow(t, {"g1", "first", 1, 1});
    AppendRow(t, {"g1", "second", 2, 2});
    EXPECT_EQ(2, t->RecordCount());
    ASSERT_EQ(0, t->Go(1));
    EXPECT_STREQ("first     ", t->Field("NAME")->Str());
    ASSERT_EQ(0, t->Bottom());
    EXPECT_EQ(2, t->RecNo());
    EXPECT_EQ(2, t->Field("CODE")->Int());

    // Start append copies the current record, but a deleted one is not copied as deleted.
    ASSERT_EQ(0, t->Delete());
    EXPECT_EQ(1, t->Deleted());
    ASSERT_EQ(0, t->AppendStart());
    EXPECT_EQ(0, t->Deleted());
    EXPECT_STREQ("second    ", t->Field("NAME")->Str());
    t->Field("CODE")->AssignInt(3);
    ASSERT_EQ(0, t->Append());
    EXPECT_EQ(3, t->RecordCount());
    EXPECT_EQ(3, t->RecNo());

    // Write, delete and recall reach the file.
    ASSERT_EQ(0, t->Go(1));
    t->Field("NAME")->AssignStr("renamed");
    ASSERT_EQ(0, t->Write(1));
    EXPECT_EQ(-1, t->Write(4));
    ASSERT_EQ(0, t->Go(3));
    ASSERT_EQ(0, t->Delete());
    ASSERT_EQ(0, t->Recall());
    ASSERT_EQ(0, t->Flush());
    ctx.CloseAll();

    t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(nullptr, t->Index());  // opening a table does not open its index
    ASSERT_EQ(3, t->RecordCount());
    t->Go(1);
    EXPECT_STREQ("renamed   ", t->Field("NAME")->Str());
    EXPECT_EQ(0, t->Deleted());
    t->Go(2);
    EXPECT_EQ(1, t->Deleted());
    t->Go(3);
    EXPECT_EQ(0, t->Deleted());
    EXPECT_EQ('*', *(t->Go(2), t->Record()));

    // Pack drops the marked record.
    ASSERT_EQ(0, t->Pack());
    EXPECT_EQ(2, t->RecordCount());
    t->Go(2);
    EXPECT_EQ(3, t->Field("CODE")->Int());
    ctx.CloseAll();
    t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(2, t->RecordCount());
    WriteExpectation(t, "PACKED");
    ctx.CloseAll();
    CopyFileA(path.c_str(), (XcheckDir() + "\\PACKED.DBF").c_str(), FALSE);
}

// Two stations on one table: B deletes and recalls a record whose field A changed after B read
// it. The flag is all that Delete and Recall change, so A's field stays, in the file and for A.
TEST(DbEngine, DeleteAndRecallKeepAnotherStationsEdit)
{
    const std::string path = TestDir("flagonly") + "\\F.DBF";
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
        ASSERT_NE(nullptr, t);
        AppendRow(t, {"g1", "first", 1, 1});
        AppendRow(t, {"g1", "second", 2, 2});
        ASSERT_EQ(0, t->Flush());
    }
    CLS_DbContext ca, cb;
    CLS_DbTable* a = ca.OpenTable(path.c_str());
    CLS_DbTable* b = cb.OpenTable(path.c_str());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(0, b->Go(2));  // B holds the record as it was
    ASSERT_EQ(0, a->Go(2));
    a->Field("NAME")->AssignStr("by A");
    ASSERT_EQ(0, a->Write(2));
    // What the file holds, as a station that opens the table now reads it.
    auto inFile = [&](int32_t rec, int& deleted, std::string& name, int& code) {
        CLS_DbContext c;
        CLS_DbTable* t = c.OpenTable(path.c_str());
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(0, t->Go(rec));
        deleted = t->Deleted();
        name = t->Field("NAME")->Str();
        code = t->Field("CODE")->Int();
    };
    int deleted = -1, code = -1;
    std::string name;
    ASSERT_EQ(0, b->Delete());
    EXPECT_EQ(1, b->Deleted());
    inFile(2, deleted, name, code);
    EXPECT_EQ(1, deleted);
    EXPECT_EQ("by A      ", name);
    ASSERT_EQ(0, b->Recall());
    EXPECT_EQ(0, b->Deleted());
    inFile(2, deleted, name, code);
    EXPECT_EQ(0, deleted);
    EXPECT_EQ("by A      ", name);
    EXPECT_EQ(2, code);
    inFile(1, deleted, name, code);
    EXPECT_EQ("first     ", name) << "the other record untouched";
    EXPECT_EQ(0, deleted);
}

TEST(DbEngine, TagsOrderTiesAndUniqueKeys)
{
    const std::string dir = TestDir("tags");
    const std::string path = dir + "\\TAGS.DBF";
    const std::string cdx = dir + "\\TAGS.CDX";
    DeleteFileA(cdx.c_str());
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, t);
    const Row rows[] = {
        {"b", "Zeta", 1, 1}, {"a", "beta", 2, 2}, {"B", "zeta", 3, 3},
        {"a", "Alpha", 4, 4}, {"c", "", 5, 5}, {"a", "beta", 6, 6},
    };
    for (const Row& r : rows)
        AppendRow(t, r);
    t->Go(2);
    t->Delete();  // deleted records stay in the tags

    // Refused descriptions: an unknown field, a numeric field, a function, a filter.
    const DbTagInfo bad[] = {
        {"X", "UPPER(NOPE)", nullptr, 0, 0},
        {"X", "CODE", nullptr, 0, 0},
        {"X", "LOWER(NAME)", nullptr, 0, 0},
        {"X", "NAME", "CODE>1", 0, 0},
        {"X", "NAME", nullptr, 20, 0},
    };
    const int badCodes[] = {DB_ERR_EXPR, DB_ERR_EXPR, DB_ERR_EXPR, DB_ERR_TAG, DB_ERR_TAG};
    for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
        EXPECT_EQ(nullptr, t->CreateIndex(cdx.c_str(), &bad[i], 1)) << i;
        EXPECT_EQ(badCodes[i], ctx.Error()) << i;
    }

    ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), kTags, 2)) << ctx.Error();
    EXPECT_EQ(0x01, t->Flags() & 0x01);
    CLS_DbTag* names = t->Tag("names");
    CLS_DbTag* groups = t->Tag("GROUPS");
    ASSERT_TRUE(names && groups);
    EXPECT_EQ(18, names->KeyLength());
    using Keys = std::vector<std::pair<std::string, int32_t>>;
    EXPECT_EQ((Keys{{"A       ALPHA", 4}, {"A       BETA", 2}, {"A       BETA", 6},
                    {"B       ZETA", 1}, {"B       ZETA", 3}, {"C", 5}}),
              Walk(names));
    // The unique tag keeps the first record of each key; "B" and "b" differ without UPPER.
    EXPECT_EQ((Keys{{"B", 3}, {"a", 2}, {"b", 1}, {"c", 5}}), Walk(groups));
    EXPECT_EQ(4, groups->KeyCount());

    // Kept up to date by append and write.
    AppendRow(t, {"a", "aardvark", 7, 7});
    t->Go(1);
    t->Field("GROUP")->AssignStr("a");
    ASSERT_EQ(0, t->Write(1));
    EXPECT_EQ((Keys{{"A       AARDVARK", 7}, {"A       ALPHA", 4}, {"A       BETA", 2},
                    {"A       BETA", 6}, {"A       ZETA", 1}, {"B       ZETA", 3}, {"C", 5}}),
              Walk(names));
    EXPECT_EQ((Keys{{"B", 3}, {"a", 1}, {"c", 5}}), Walk(groups));

    // Lower-bound seek.
    EXPECT_EQ(0, names->Seek("A       B", 9));
    EXPECT_EQ(2, names->RecNo());
    EXPECT_EQ(DB_EOF, names->Seek("D", 1));
    ASSERT_EQ(0, t->Flush());
    WriteExpectation(t, "TAGS");
    ctx.CloseAll();
    CopyFileA(path.c_str(), (XcheckDir() + "\\TAGS.DBF").c_str(), FALSE);
    CopyFileA(cdx.c_str(), (XcheckDir() + "\\TAGS.CDX").c_str(), FALSE);

    // Reopened: the tag list comes from the file, the keys from the table; pack rebuilds.
    t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    ASSERT_NE(nullptr, t->OpenIndex(cdx.c_str())) << ctx.Error();
    ASSERT_EQ(2, t->Index()->TagCount());
    EXPECT_STREQ("NAMES", t->Index()->TagAt(0)->Name());
    EXPECT_STREQ("UPPER(GROUP)+UPPER(NAME)", t->Index()->TagAt(0)->Expression());
    EXPECT_EQ(DB_UNIQUE_CONTINUE, t->Tag("GROUPS")->Unique());
    ASSERT_EQ(0, t->Pack());
    EXPECT_EQ((Keys{{"A       AARDVARK", 6}, {"A       ALPHA", 3}, {"A       BETA", 5},
                    {"A       ZETA", 1}, {"B       ZETA", 2}, {"C", 4}}),
              Walk(t->Tag("NAMES")));
    ASSERT_EQ(0, t->Flush());
    WriteExpectation(t, "TAGSPACKED");
    ctx.CloseAll();
    CopyFileA(path.c_str(), (XcheckDir() + "\\TAGSPACKED.DBF").c_str(), FALSE);
    CopyFileA(cdx.c_str(), (XcheckDir() + "\\TAGSPACKED.CDX").c_str(), FALSE);
}

TEST(DbEngine, ManyKeysSpanInteriorNodes)
{
    // Enough keys for several leaves and two interior levels, with long shared prefixes and
    // blank tails, so that the compact leaves and the interior nodes are both exercised.
    const std::string dir = TestDir("big");
    const std::string path = dir + "\\BIG.DBF";
    const std::string cdx = dir + "\\BIG.CDX";
    DeleteFileA(cdx.c_str());
    const DbFieldInfo fields[] = {{"GROUP", 'C', 32, 0}, {"NAME", 'C', 32, 0}, {"N", 'N', 6, 0}};
    const DbTagInfo tags[] = {{"BYNAME", "UPPER(GROUP)+UPPER(NAME)", nullptr, 0, 0},
                              {"GROUPS", "GROUP", nullptr, DB_UNIQUE_CONTINUE, 0}};
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), fields, 3);
    ASSERT_NE(nullptr, t);
    for (int i = 0; i < 3000; ++i) {
        char g[40], n[40];
        snprintf(g, sizeof g, "Group %d", (i * 7) % 13);
        snprintf(n, sizeof n, "m%05d%s", (i * 7919) % 3000, i % 3 ? "" : " tail");
        t->AppendStart();
        t->Field("GROUP")->AssignStr(g);
        t->Field("NAME")->AssignStr(n);
        t->Field("N")->AssignInt(i);
        ASSERT_EQ(0, t->Append());
    }
    ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), tags, 2));
    // A seek gives the same position as walking from the top.
    CLS_DbTag* tag = t->Tag("BYNAME");
    const auto all = Walk(tag);
    ASSERT_EQ(3000u, all.size());
    for (size_t i = 0; i < all.size(); i += 97) {
        std::string key = all[i].first;
        ASSERT_EQ(0, tag->Seek(key.c_str(), key.size()));
        EXPECT_EQ(all[i].second, tag->RecNo());
    }
    WriteExpectation(t, "BIG");
    ctx.CloseAll();
    CopyFileA(path.c_str(), (XcheckDir() + "\\BIG.DBF").c_str(), FALSE);
    CopyFileA(cdx.c_str(), (XcheckDir() + "\\BIG.CDX").c_str(), FALSE);
}

TEST(DbEngine, SeeksLandWhereTheWalkSaysAfterAppendsAndRewrites)
{
    // Keys sharing their first eight bytes across long runs, and a tag shorter than eight bytes;
    // records appended and rewritten after the tags were built move keys across the runs a
    // seek narrows to first.
    const std::string dir = TestDir("seeks");
    const std::string path = dir + "\\SEEKS.DBF";
    const std::string cdx = dir + "\\SEEKS.CDX";
    DeleteFileA(cdx.c_str());
    const DbFieldInfo fields[] = {{"GROUP", 'C', 12, 0}, {"NAME", 'C', 5, 0}};
    const DbTagInfo tags[] = {{"BYNAME", "GROUP+NAME", nullptr, 0, 0}, {"SHORT", "NAME", nullptr, 0, 0}};
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), fields, 2);
    ASSERT_NE(nullptr, t);
    auto put = [&](int i, bool append) {
        char g[16], n[8];
        snprintf(g, sizeof g, "LEATHERS %d", (i * 5) % 3);
        snprintf(n, sizeof n, "%05d", (i * 7919) % 1500);
        if (append)
            ASSERT_EQ(0, t->AppendStart());
        else
            ASSERT_EQ(0, t->Go(i));
        t->Field("GROUP")->AssignStr(g);
        t->Field("NAME")->AssignStr(n);
        ASSERT_EQ(0, append ? t->Append() : t->Write(i));
    };
    for (int i = 1; i <= 2000; ++i)
        put(i, true);
    ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), tags, 2));
    for (int i = 2001; i <= 2300; ++i)
        put(i, true);
    for (int i = 3; i <= 2000; i += 7)
        put(i * 3 % 2000 + 1, false);
    for (const char* name : {"BYNAME", "SHORT"}) {
        SCOPED_TRACE(name);
        CLS_DbTag* tag = t->Tag(name);
        std::vector<std::pair<std::string, int32_t>> all;
        for (int rc = tag->Top(); rc == 0;) {
            all.emplace_back(tag->Key(), tag->RecNo());
            if (tag->Skip(1) != 1)
                break;
        }
        ASSERT_EQ(2300u, all.size());
        std::vector<std::string> keys;
        for (const auto& k : all)
            keys.push_back(k.first);
        ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        // Every key, and probes just below and just above each one.
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string below = keys[i], above = keys[i];
            below.back() = char(below.back() - 1);
            above.back() = char(above.back() + 1);
            for (const std::string& probe : {keys[i], below, above}) {
                const size_t at = size_t(std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin());
                const int rc = tag->Seek(probe.c_str(), probe.size());
                if (at == keys.size()) {
                    EXPECT_EQ(DB_EOF, rc) << probe;
                } else {
                    ASSERT_EQ(0, rc) << probe;
                    EXPECT_EQ(all[at].second, tag->RecNo()) << probe;
                }
            }
        }
    }
}

namespace {

// A good small table's bytes, to be broken one way at a time.
std::string GoodTable()
{
    std::string h(32, '\0');
    h[0] = 0x03;
    h[4] = 2;
    h[8] = char(32 + 64 + 1);
    h[10] = 1 + 4 + 3;
    std::string f1(32, '\0'), f2(32, '\0');
    memcpy(&f1[0], "A", 1);
    f1[11] = 'C';
    f1[16] = 4;
    memcpy(&f2[0], "B", 1);
    f2[11] = 'N';
    f2[16] = 3;
    return h + f1 + f2 + "\r" + " abcd  1" + "*efgh  2" + "\x1a";
}

std::string Vfp(std::string b)
{
    // The Visual FoxPro kind: field places stored, 263-byte backlink after the terminator.
    b[0] = 0x30;
    b[8] = char((32 + 64 + 1 + 263) & 0xFF);
    b[9] = char((32 + 64 + 1 + 263) >> 8);
    b[32 + 12] = 1;
    b[64 + 12] = 5;
    return b.substr(0, 97) + std::string(263, '\0') + b.substr(97);
}

}  // namespace

TEST(DbEngine, DamagedTablesAreRefusedBeforeUse)
{
    const std::string dir = TestDir("damaged");
    struct Fixture {
        const char* name;
        std::string bytes;
        int error;
    };
    std::string shortHeader = GoodTable().substr(0, 20);
    std::string headerLength = GoodTable();
    headerLength[8] = char(32 + 64 + 1 + 1);
    std::string recordLength = GoodTable();
    recordLength[10] = 9;
    std::string countBeyond = GoodTable();
    countBeyond[4] = 3;
    std::string hugeCount = GoodTable();
    hugeCount[7] = char(0x7F);
    std::string outside = Vfp(GoodTable());
    outside[64 + 12] = 7;  // second field said to start past its place
    std::string noTerminator = GoodTable();
    noTerminator[96] = 'X';
    std::string badWidth = GoodTable();
    badWidth[64 + 16] = 0;
    std::string badType = GoodTable();
    badType[64 + 11] = 'Z';
    // 300 fields: the count is beyond what the format holds.
    std::string many(32, '\0');
    many[0] = 0x03;
    const uint32_t hl = 32 + 32 * 300 + 1;
    many[8] = char(hl & 0xFF);
    many[9] = char(hl >> 8);
    many[10] = char((1 + 300) & 0xFF);
    many[11] = char((1 + 300) >> 8);
    for (int i = 0; i < 300; ++i) {
        std::string f(32, '\0');
        snprintf(&f[0], 11, "F%d", i);
        f[11] = 'C';
        f[16] = 1;
        many += f;
    }
    many += "\r\x1a";
    const Fixture fixtures[] = {
        {"EMPTY", "", DB_ERR_SHORT_FILE},
        {"SHORTHDR", shortHeader, DB_ERR_SHORT_FILE},
        {"HDRLEN", headerLength, DB_ERR_HEADER_LENGTH},
        {"RECLEN", recordLength, DB_ERR_RECORD_LENGTH},
        {"COUNT", countBeyond, DB_ERR_COUNT},
        {"HUGECNT", hugeCount, DB_ERR_COUNT},
        {"OUTSIDE", outside, DB_ERR_FIELD_BOUNDS},
        {"NOTERM", noTerminator, DB_ERR_TERMINATOR},
        {"WIDTH0", badWidth, DB_ERR_FIELD_LIMIT},
        {"TYPEZ", badType, DB_ERR_FIELD_LIMIT},
        {"F300", many, DB_ERR_FIELD_LIMIT},
        {"VERSION", std::string("\x07") + GoodTable().substr(1), DB_ERR_VERSION},
        {"GOOD", GoodTable(), 0},
        {"GOODVFP", Vfp(GoodTable()), 0},
    };
    for (const Fixture& f : fixtures) {
        const std::string path = dir + "\\" + f.name + ".DBF";
        WriteBytes(path, f.bytes);
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        EXPECT_EQ(f.error, ctx.Error()) << f.name;
        EXPECT_EQ(f.error == 0, t != nullptr) << f.name;
        if (t) {
            ASSERT_EQ(2, t->RecordCount());
            t->Go(2);
            EXPECT_EQ(1, t->Deleted());
            EXPECT_STREQ("efgh", t->Field("A")->Str());
            EXPECT_EQ(2, t->Field("B")->Int());
        }
    }
}

TEST(DbEngine, GarbageIndexIsReportedAndCanBeRebuilt)
{
    const std::string dir = TestDir("garbage");
    const std::string path = dir + "\\G.DBF";
    const std::string cdx = dir + "\\G.CDX";
    WriteBytes(path, GoodTable());
    const std::string garbage[] = {"", std::string(1536, '\x55'), std::string(700, '\0'),
                                   std::string(4096, '\xFF')};
    for (const std::string& g : garbage) {
        WriteBytes(cdx, g);
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(nullptr, t->OpenIndex(cdx.c_str()));
        EXPECT_EQ(DB_ERR_INDEX, ctx.Error());
        const DbTagInfo tag = {"A", "UPPER(A)", nullptr, 0, 0};
        ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), &tag, 1));
        EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"ABCD", 1}, {"EFGH", 2}}),
                  Walk(t->Tag("A")));
    }
    // A stale index (written before records were added elsewhere) is rebuilt on open.
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        t->AppendStart();
        t->Field("A")->AssignStr("aaaa");
        ASSERT_EQ(0, t->Append());
        ASSERT_EQ(0, t->Flush());
    }
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t->OpenIndex(cdx.c_str()));
    EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"AAAA", 3}, {"ABCD", 1}, {"EFGH", 2}}),
              Walk(t->Tag("A")));
}

TEST(DbEngine, JournalFinishesAnInterruptedRewrite)
{
    const std::string dir = TestDir("journal");
    const std::string path = dir + "\\J.DBF";
    // A rewrite whose journal was flushed but whose table write never happened.
    const uint32_t header = 97, record = 8;
    auto journal = [&](const std::string& rec, bool torn) {
        std::string j(12, '\0');
        const uint32_t magic = 0x314A5653, offset = header + record, len = record;
        memcpy(&j[0], &magic, 4);
        memcpy(&j[4], &offset, 4);
        memcpy(&j[8], &len, 4);
        j += rec;
        uint32_t h = 2166136261u;
        for (char c : j) {
            h ^= uint8_t(c);
            h *= 16777619u;
        }
        j.append(reinterpret_cast<const char*>(&h), 4);
        if (torn)
            j.resize(j.size() - 3);
        return j;
    };
    // A station of the earlier build deletes or recalls record 2 after the writer's bytes
    // reached the table: it writes the mark alone and counts the change, naming the record, and
    // leaves the journal where it is.
    auto markedByAnEarlierBuild = [&](char mark) {
        std::string t = GoodTable();
        t.replace(header + record, record, std::string(1, mark) + "wxyz 99");
        const uint32_t changes = 1, rec = 2;
        memcpy(&t[16], &changes, 4);
        memcpy(&t[20], &rec, 4);
        memcpy(&t[24], &changes, 4);
        return t;
    };
    struct Case {
        const char* what;
        std::string table;
        std::string image;  // the journal's record
        bool torn;
        const char* expected;
        bool deleted;
    };
    const Case cases[] = {
        {"the table write never happened", GoodTable(), " wxyz 99", false, "wxyz", false},
        {"a journal not written whole", GoodTable(), " wxyz 99", true, "efgh", true},
        {"deleted since by an earlier build", markedByAnEarlierBuild('*'), " wxyz 99", false, "wxyz", true},
        {"recalled since by an earlier build", markedByAnEarlierBuild(' '), "*wxyz 99", false, "wxyz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(path, c.table);
        WriteBytes(path + ".jnl", journal(c.image, c.torn));
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        ASSERT_NE(nullptr, t);
        ASSERT_EQ(0, t->Go(2));
        EXPECT_STREQ(c.expected, t->Field("A")->Str());
        EXPECT_EQ(c.deleted, t->Deleted() != 0);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + ".jnl").c_str()));
    }
}

namespace {

std::string ProgramFolder()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.rfind('\\'));
}

HANDLE Start(const std::string& args)
{
    std::string cmd = "\"" + ProgramFolder() + "\\DbStress.exe\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

const DbFieldInfo kStressFields[] = {
    {"ID", 'N', 8, 0}, {"GEN", 'N', 8, 0}, {"TXT", 'C', 30, 0}};

// A stress record's own check: TXT tells its ID and GEN.
bool Whole(CLS_DbTable* t)
{
    return StressText(t->Field("ID")->Int(), t->Field("GEN")->Int()) == Trim(t->Field("TXT")->Str());
}

}  // namespace

// Records read through the cache in every order a station reads them: looked up by key one
// after another, then walked on in file order from a record in the middle and from the first,
// while another station changes records: a look-up finds the record as the other station left
// it, also one whose neighbour it has just read, and a record it appended.
TEST(DbEngine, LookUpsAndWalksReadEveryRecordAsItIs)
{
    const std::string path = TestDir("lookups") + "\\L.DBF";
    const std::string cdx = TestDir("lookups") + "\\L.CDX";
    const int n = 3000;  // records of 37 bytes: 27 to a near block, 1,771 to a full one
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
        ASSERT_NE(nullptr, t);
        char name[16];
        for (int i = 1; i <= n; ++i) {
            snprintf(name, sizeof name, "n%05d", (i * 7919) % 100000);
            AppendRow(t, {"g", name, i * 0.5, i});
        }
        ASSERT_EQ(0, t->Flush());
    }
    CLS_DbContext ca, cb;
    CLS_DbTable* a = ca.OpenTable(path.c_str());
    CLS_DbTable* b = cb.OpenTable(path.c_str());
    ASSERT_TRUE(a && b);
    ASSERT_NE(nullptr, a->CreateIndex(cdx.c_str(), kTags, 2));
    ASSERT_NE(nullptr, b->OpenIndex(cdx.c_str()));
    CLS_DbTag* names = a->Tag("NAMES");
    ASSERT_NE(nullptr, names);
    auto keyOf = [&](int i) {
        char key[32];
        snprintf(key, sizeof key, "G       N%05d", (i * 7919) % 100000);
        return std::string(key);
    };
    // Seek then Go, as a look-up by key does, at random records and at the ends.
    std::vector<int> order = {1, n, 2, n - 1};
    unsigned seed = 9;
    for (int k = 0; k < 400; ++k) {
        seed = seed * 1103515245u + 12345u;
        order.push_back(1 + static_cast<int>((seed >> 8) % n));
    }
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        if (k % 50 == 10) {
            // B changes the record A looks up next and the one after it in the file.
            for (int r : {i, i < n ? i + 1 : i - 1}) {
                ASSERT_EQ(0, b->Go(r));
                ASSERT_EQ(0, b->Field("PRICE")->AssignDouble(-r));
                ASSERT_EQ(0, b->Write(r));
            }
        }
        ASSERT_EQ(0, names->Seek(keyOf(i).c_str(), keyOf(i).size())) << i;
        ASSERT_EQ(i, names->RecNo());
        ASSERT_EQ(0, a->Go(i));
        EXPECT_EQ(i, a->Field("CODE")->Int()) << i;
        ASSERT_EQ(0, b->Go(i));
        EXPECT_EQ(b->Field("PRICE")->Double(), a->Field("PRICE")->Double()) << i;
        const int next = i < n ? i + 1 : i - 1;
        ASSERT_EQ(0, names->Seek(keyOf(next).c_str(), keyOf(next).size()));
        ASSERT_EQ(0, a->Go(next));
        ASSERT_EQ(0, b->Go(next));
        EXPECT_EQ(b->Field("PRICE")->Double(), a->Field("PRICE")->Double()) << next;
    }
    // Walks in file order: from the middle to the end, then from the first.
    for (int start : {n / 2 + 17, 1}) {
        for (int r = start; r <= n; ++r) {
            ASSERT_EQ(0, a->Go(r));
            ASSERT_EQ(r, a->Field("CODE")->Int()) << r;
        }
    }
    // A record B appends is found by key at once.
    AppendRow(b, {"g", "appended", 1.0, n + 1});
    ASSERT_EQ(0, b->Flush());
    const std::string key = "G       APPENDED";
    ASSERT_EQ(0, names->Seek(key.c_str(), key.size()));
    ASSERT_EQ(n + 1, names->RecNo());
    ASSERT_EQ(0, a->Go(n + 1));
    EXPECT_EQ(n + 1, a->Field("CODE")->Int());
}

// Station B has read every record (they sit in its read cache) and walked its tags when station
// A changes the table. B's next read of a record by number shows what A committed, and B's tags
// are what a station opening the table now builds: after one record changed (its keys made
// anew), after several (one of them twice), after appends besides, after a change by a writer
// that names no record (an older station, which only counts its change; alone and among
// others), and after more changes than the ring of the last ones beside the table holds.
TEST(DbEngine, AnotherStationsChangesAreReadAtOnce)
{
    const std::string dir = TestDir("stations");
    const std::string path = dir + "\\S.DBF", cdx = dir + "\\S.CDX";
    DeleteFileA(cdx.c_str());
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
        ASSERT_NE(nullptr, t);
        for (int i = 1; i <= 40; ++i)
            AppendRow(t, {i % 3 ? "hide" : "sole", ("m" + std::to_string(100 + i)).c_str(), i * 0.5, i});
        ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), kTags, 2));
    }
    CLS_DbContext ca, cb;
    CLS_DbTable* a = ca.OpenTable(path.c_str());
    CLS_DbTable* b = cb.OpenTable(path.c_str());
    ASSERT_TRUE(a && b && a->OpenIndex(cdx.c_str()) && b->OpenIndex(cdx.c_str()));
    auto readAll = [](CLS_DbTable* t) {
        for (int32_t r = 1; r <= t->RecordCount(); ++r)
            ASSERT_EQ(0, t->Go(r));
    };
    auto edit = [&](int32_t rec, const char* name, double price) {
        ASSERT_EQ(0, a->Go(rec));
        ASSERT_EQ(0, a->Field("NAME")->AssignStr(name));
        ASSERT_EQ(0, a->Field("PRICE")->AssignDouble(price));
        ASSERT_EQ(0, a->Write(rec));
        ASSERT_EQ(0, a->Flush());
    };
    // What an older station does: the record's bytes and the change counter, nothing else.
    auto olderWriter = [&](int32_t rec, const char* name) {
        std::string bytes = ReadBytes(path);
        const size_t at = U16(bytes, 8) + size_t(rec - 1) * U16(bytes, 10) + 1 + 8;
        std::string padded(name);
        padded.resize(10, ' ');
        bytes.replace(at, 10, padded);
        const uint32_t changes = U32(bytes, 16) + 1;
        for (int k = 0; k < 4; ++k)
            bytes[size_t(16 + k)] = char((changes >> (8 * k)) & 0xFF);
        HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        DWORD put = 0;
        ASSERT_TRUE(WriteFile(f, bytes.data(), DWORD(at + 10), &put, nullptr));
        CloseHandle(f);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<std::pair<int32_t, std::string>> names;  // records B must read so
    };
    const Case cases[] = {
        {"a price", [&] { edit(3, "m103", 99.5); }, {{3, "m103"}}},
        {"a key", [&] { edit(5, "a first", 1); }, {{5, "a first"}}},
        {"a key moved to the end", [&] { edit(6, "zz last", 1); }, {{6, "zz last"}}},
        {"two records", [&] { edit(7, "b7", 2); edit(8, "b8", 2); }, {{7, "b7"}, {8, "b8"}}},
        {"appends and a key", [&] {
             AppendRow(a, {"hide", "m141", 1, 41});
             ASSERT_EQ(0, a->Flush());
             edit(9, "c9", 3);
             AppendRow(a, {"sole", "m142", 1, 42});
             ASSERT_EQ(0, a->Flush());
         }, {{9, "c9"}, {41, "m141"}, {42, "m142"}}},
        {"a key just appended", [&] {
             AppendRow(a, {"hide", "m143", 1, 43});
             edit(43, "d43", 4);
         }, {{43, "d43"}}},
        {"a deletion", [&] {
             ASSERT_EQ(0, a->Go(10));
             ASSERT_EQ(0, a->Delete());
             ASSERT_EQ(0, a->Flush());
         }, {{10, "m110"}}},
        {"an older writer", [&] { olderWriter(11, "e11"); }, {{11, "e11"}}},
        {"a change after the older writer's", [&] { edit(12, "f12", 5); }, {{12, "f12"}}},
        {"one record twice among others", [&] {
             edit(14, "h14", 6);
             edit(15, "a15", 6);
             edit(14, "zz h14", 6);
         }, {{14, "zz h14"}, {15, "a15"}}},
        {"sixty changes", [&] {
             for (int i = 0; i < 60; ++i)
                 edit(16 + i % 20, ("k" + std::to_string(99 - i)).c_str(), 7);
         }, {{16, "k59"}, {35, "k40"}, {20, "k55"}}},
        {"an older writer among others", [&] {
             edit(20, "n20", 8);
             olderWriter(21, "n21");
             edit(22, "n22", 8);
         }, {{20, "n20"}, {21, "n21"}, {22, "n22"}}},
        {"a ring of another table with matching counters", [&] {
             // A copy of the table as it stands now (a backup) and the table itself each get 50
             // writes on the same records; the copy's ring is then put beside the table, as a
             // restore from the backup does: its counters and records are those the table's
             // header names.
             const std::string copy = dir + "\\S2.DBF";
             DeleteFileA((copy + ".jnl").c_str());
             WriteBytes(copy, ReadBytes(path));
             WriteBytes(copy + ".chg", ReadBytes(path + ".chg"));
             {
                 CLS_DbContext cc;
                 CLS_DbTable* c = cc.OpenTable(copy.c_str());
                 ASSERT_NE(nullptr, c);
                 for (int i = 0; i < 50; ++i) {
                     ASSERT_EQ(0, c->Go(24 + i % 10));
                     ASSERT_EQ(0, c->Field("NAME")->AssignStr(("copy " + std::to_string(i)).c_str()));
                     ASSERT_EQ(0, c->Write(24 + i % 10));
                 }
             }
             for (int i = 0; i < 50; ++i)
                 edit(24 + i % 10, ("w" + std::to_string(i)).c_str(), 8);
             ASSERT_EQ(U32(ReadBytes(copy), 16), U32(ReadBytes(path), 16));
             // Over the ring in place: the stations have it in view, and a file in view cannot be
             // cut short.
             std::fstream ring(path + ".chg", std::ios::in | std::ios::out | std::ios::binary);
             const std::string restored = ReadBytes(copy + ".chg");
             ring.write(restored.data(), std::streamsize(restored.size()));
             ASSERT_TRUE(ring.good());
         }, {{24, "w40"}, {33, "w49"}, {29, "w45"}}},
        {"more changes than the ring of the last ones holds", [&] {
             for (int i = 0; i < 300; ++i)
                 edit(1 + i % 9 + (i % 9 >= 2 ? 1 : 0), ("r" + std::to_string(i)).c_str(), 9);
         }, {{1, "r297"}, {10, "r296"}, {4, "r299"}}},
        {"a pack", [&] { ASSERT_EQ(0, a->Pack()); }, {{10, "e11"}}},
        {"a key after the pack", [&] { edit(13, "g13", 6); }, {{13, "g13"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        readAll(b);
        Walk(b->Tag("NAMES"));
        c.change();
        for (const auto& n : c.names) {
            ASSERT_EQ(0, b->Go(n.first));
            EXPECT_EQ(n.second, Trim(b->Field("NAME")->Str())) << "record " << n.first;
        }
        ASSERT_EQ(0, b->Go(3));
        EXPECT_DOUBLE_EQ(99.5, b->Field("PRICE")->Double());
        CLS_DbContext fresh;
        CLS_DbTable* f = fresh.OpenTable(path.c_str());
        ASSERT_TRUE(f && f->OpenIndex(cdx.c_str()));
        EXPECT_EQ(f->RecordCount(), b->RecordCount());
        for (const char* tag : {"NAMES", "GROUPS"})
            EXPECT_EQ(Walk(f->Tag(tag)), Walk(b->Tag(tag))) << tag;
        // A look-up by a changed key lands on its record.
        for (const auto& n : c.names) {
            ASSERT_EQ(0, f->Go(n.first));
            const std::string key = std::string(f->Field("GROUP")->Str()) + f->Field("NAME")->Str();
            std::string upper = key;
            DbUpper(&upper[0], upper.size());
            ASSERT_EQ(0, b->Tag("NAMES")->Seek(upper.c_str(), upper.size()));
            EXPECT_EQ(n.first, b->Tag("NAMES")->RecNo());
        }
    }
}

// Station B takes in A's changes in batches of many sizes, until its tag has gathered more
// changed keys than it keeps apart and merges them in; records are changed again while their
// last change is still apart, in the same batch or in an earlier one. After every batch B's
// walk of its tags is what a station opening the table builds, and a look-up of a changed key
// lands on its record.
// Two stations, A and B, on a new indexed table of `n` records (see MakeIndexedTable) in the
// test folder `name`.
struct TwoStations {
    CLS_DbContext ca, cb;
    CLS_DbTable* a = nullptr;
    CLS_DbTable* b = nullptr;
    std::string path, cdx;
    void Open(const std::string& name, int32_t n, const std::function<std::string(int32_t)>& group)
    {
        const std::string dir = TestDir(name);
        path = dir + "\\T.DBF";
        cdx = dir + "\\T.CDX";
        ASSERT_NO_FATAL_FAILURE(MakeIndexedTable(path, cdx, n, group));
        a = ca.OpenTable(path.c_str());
        b = cb.OpenTable(path.c_str());
        ASSERT_TRUE(a && b && a->OpenIndex(cdx.c_str()) && b->OpenIndex(cdx.c_str()));
    }
};

// Station `b`'s tags walk as a station opening the table now builds them, and each of the
// `changed` records is found in "NAMES" by its key as the record stands.
void ExpectTagsAsTheTableStands(const TwoStations& on, const std::vector<int32_t>& changed)
{
    CLS_DbTable* b = on.b;
    CLS_DbContext fresh;
    CLS_DbTable* f = fresh.OpenTable(on.path.c_str());
    ASSERT_TRUE(f && f->OpenIndex(on.cdx.c_str()));
    for (const char* tag : {"NAMES", "GROUPS"})
        ASSERT_EQ(Walk(f->Tag(tag)), Walk(b->Tag(tag))) << tag;
    CLS_DbTag* names = b->Tag("NAMES");
    for (const int32_t rec : changed) {
        ASSERT_EQ(0, f->Go(rec));
        std::string k = std::string(f->Field("GROUP")->Str()) + f->Field("NAME")->Str();
        DbUpper(&k[0], k.size());
        ASSERT_EQ(0, names->Seek(k.c_str(), k.size()));
        // The first of equal keys may be another record of the same name.
        bool found = false;
        for (int steps = 0; !found && steps < f->RecordCount(); ++steps) {
            found = names->RecNo() == rec;
            if (found || Trim(names->Key()) != Trim(k) || names->Skip(1) != 1)
                break;
        }
        EXPECT_TRUE(found) << "record " << rec;
    }
}

TEST(DbEngine, ChangesTakenInBatchesKeepTheTagsOrder)
{
    const int32_t n = 1500;
    TwoStations on;
    ASSERT_NO_FATAL_FAILURE(on.Open("batches", n, [](int32_t i) { return i % 7 ? "hide" : "sole"; }));
    CLS_DbTable* a = on.a;
    CLS_DbTable* b = on.b;
    unsigned seed = 5;
    int round = 0;
    // Batch sizes: single changes, small and large batches, up to the ring's 256.
    for (const int size : {1, 9, 100, 256, 2, 200, 150, 1, 256, 256, 30, 256, 120, 256, 3, 256, 77}) {
        SCOPED_TRACE("a batch of " + std::to_string(size) + ", round " + std::to_string(round));
        std::vector<int32_t> changed;
        for (int w = 0; w < size; ++w) {
            seed = seed * 1103515245u + 12345u;
            // Now and then a record of this batch or of the last ones again.
            const int32_t rec = w > 3 && seed % 5 == 0 ? changed[seed % changed.size()] : int32_t(1 + (seed >> 8) % n);
            const std::string name = (seed >> 4) % 3 == 0 ? "A" + std::to_string(round) : "x" + std::to_string(seed % 9973);
            ASSERT_EQ(0, a->Go(rec));
            ASSERT_EQ(0, a->Field("NAME")->AssignStr(name.c_str()));
            ASSERT_EQ(0, a->Write(rec));
            changed.push_back(rec);
            ++round;
        }
        ASSERT_EQ(0, a->Flush());
        const std::string first = std::string(a->Field("GROUP")->Str()) + a->Field("NAME")->Str();
        std::string key = first;
        DbUpper(&key[0], key.size());
        CLS_DbTag* names = b->Tag("NAMES");
        ASSERT_EQ(0, names->Seek(key.c_str(), key.size()));
        EXPECT_EQ(changed.back(), names->RecNo());
        ASSERT_NO_FATAL_FAILURE(ExpectTagsAsTheTableStands(on, changed));
    }
}

// Station B takes A's batches of changes while its recent keys stand in several runs: batches
// that stand as runs of their own, small ones that join the last run, the runs' bound reached
// (they go among the loose keys together, and those among the sorted ones), records of an
// earlier run changed again, deleted, recalled, and records added. After every batch each
// changed record is found by its key as it is now, and both tags walk as a station that opens
// the table now builds them.
TEST(DbEngine, ChangesInSeveralRunsOfRecentKeysKeepTheTagsOrder)
{
    // Each batch's way into the tag, as the tag counts it: "B" built anew (the first: a table
    // whose changes were never counted has no stamp to lead the ring from), "R" a run of recent
    // keys of its own, "J" joined to the last run, "+S" then every recent key among the loose
    // ones.
    struct Case {
        const char* what;
        std::vector<int> sizes;
        std::vector<std::string> ways;
    };
    const Case cases[] = {
        {"runs up to their bound, then more", {40, 50, 60, 70, 40, 45, 36}, {"B", "R", "R", "R", "R", "R+S", "R"}},
        {"small batches joining the last run",
         {100, 1, 2, 100, 5, 33, 34, 3},
         {"B", "R", "J", "J", "J", "R", "J", "J"}},
        {"past the most recent keys, again and again",
         {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90},
         {"B", "R", "R", "R", "R", "R+S", "R", "R", "R", "R", "R+S", "R", "R", "R"}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t n = 1200;
        TwoStations on;
        ASSERT_NO_FATAL_FAILURE(
            on.Open("runs" + std::to_string(++number), n, [](int32_t i) { return i % 5 ? "hide" : "sole"; }));
        CLS_DbTable* a = on.a;
        CLS_DbTable* b = on.b;
        CLS_DbTag* names = b->Tag("NAMES");
        ASSERT_EQ(0, names->Top());
        std::vector<std::vector<int32_t>> batches;  // the records each earlier batch changed
        std::vector<std::string> ways;
        unsigned seed = 11;
        int round = 0;
        for (const int size : c.sizes) {
            SCOPED_TRACE("a batch of " + std::to_string(size) + ", round " + std::to_string(round));
            std::vector<int32_t> changed;
            for (int w = 0; w < size; ++w, ++round) {
                seed = seed * 1103515245u + 12345u;
                if (round % 29 == 13) {
                    ASSERT_NO_FATAL_FAILURE(AppendRow(a, {"sole", ("new" + std::to_string(round)).c_str(), 2, round}));
                    changed.push_back(a->RecordCount());
                    continue;
                }
                // Now and then a record of the last batch, or (every other batch) only of those
                // before it (its key in another run than the last, or among the loose keys).
                const size_t back = batches.size() < 2 || batches.size() % 2 ? 1 : 2 + (seed >> 20) % (batches.size() - 1);
                const std::vector<int32_t>* from = w % 3 == 0 && back <= batches.size() ? &batches[batches.size() - back]
                                                                                       : nullptr;
                const int32_t rec = from && !from->empty() ? (*from)[(seed >> 8) % from->size()]
                                                           : int32_t(1 + (seed >> 8) % uint32_t(n));
                ASSERT_EQ(0, a->Go(rec));
                if (round % 17 == 5) {
                    ASSERT_EQ(0, a->Deleted() ? a->Recall() : a->Delete());
                } else {
                    const std::string name = seed % 4 == 0 ? "A" + std::to_string(round) : "x" + std::to_string(seed % 997);
                    ASSERT_EQ(0, a->Field("NAME")->AssignStr(name.c_str()));
                    ASSERT_EQ(0, a->Write(rec));
                }
                changed.push_back(rec);
            }
            ASSERT_EQ(0, a->Flush());
            std::string last = std::string(a->Field("GROUP")->Str()) + a->Field("NAME")->Str();
            DbUpper(&last[0], last.size());
            const CLS_DbTag::Placements before = names->BatchPlacements();
            ASSERT_EQ(0, names->Seek(last.c_str(), last.size()));
            EXPECT_EQ(Trim(last), Trim(names->Key()));
            const CLS_DbTag::Placements& now = names->BatchPlacements();
            ways.push_back(std::string(now.built - before.built, 'B') + std::string(now.ownRun - before.ownRun, 'R') +
                           std::string(now.joined - before.joined, 'J') +
                           std::string(now.settled != before.settled ? "+S" : ""));
            ASSERT_NO_FATAL_FAILURE(ExpectTagsAsTheTableStands(on, changed));
            batches.push_back(changed);
        }
        EXPECT_EQ(c.ways, ways);
    }
}

// Station B asks one tag after every batch of A's changes and its other tag only at the end of
// a run of batches: the other tag then reads as the table stands, whether the changes it had not
// taken were still kept for it or had been let go (more of them than the ring holds) and it is
// built anew; and after that it takes the next changes as the first one does.
TEST(DbEngine, ATagAskedOnlyNowReadsAsTheTableStands)
{
    const std::string dir = TestDir("lagging");
    const std::string path = dir + "\\L.DBF", cdx = dir + "\\L.CDX";
    const int32_t n = 800;
    ASSERT_NO_FATAL_FAILURE(MakeIndexedTable(path, cdx, n, [](int32_t i) { return "g" + std::to_string(i % 11); }));
    CLS_DbContext ca, cb;
    CLS_DbTable* a = ca.OpenTable(path.c_str());
    CLS_DbTable* b = cb.OpenTable(path.c_str());
    ASSERT_TRUE(a && b && a->OpenIndex(cdx.c_str()) && b->OpenIndex(cdx.c_str()));
    unsigned seed = 11;
    int round = 0;
    // A batch of changes at A: names and now and then a class of records, some records again.
    auto batch = [&](int size) {
        for (int w = 0; w < size; ++w) {
            seed = seed * 1103515245u + 12345u;
            const int32_t rec = int32_t(1 + (seed >> 8) % (w % 4 == 3 ? 20 : n));
            ASSERT_EQ(0, a->Go(rec));
            ASSERT_EQ(0, a->Field("NAME")->AssignStr(("x" + std::to_string(seed % 9973)).c_str()));
            if (seed % 7 == 0) {
                ASSERT_EQ(0, a->Field("GROUP")->AssignStr(("h" + std::to_string(round % 37)).c_str()));
            }
            ASSERT_EQ(0, a->Write(rec));
            ++round;
        }
        ASSERT_EQ(0, a->Flush());
    };
    auto same = [&](const char* when) {
        CLS_DbContext fresh;
        CLS_DbTable* f = fresh.OpenTable(path.c_str());
        ASSERT_TRUE(f && f->OpenIndex(cdx.c_str()));
        for (const char* tag : {"GROUPS", "NAMES"})
            EXPECT_EQ(Walk(f->Tag(tag)), Walk(b->Tag(tag))) << tag << " " << when;
    };
    struct Case {
        const char* what;
        std::vector<int> batches;  // B asks "NAMES" after each, "GROUPS" after the last
    };
    const Case cases[] = {
        {"changes still kept for the tag", {1, 30, 100}},
        {"just as many as are kept", {100, 100, 56}},
        {"one more than are kept", {200, 57}},
        {"many single changes past what is kept", std::vector<int>(300, 1)},
        {"batches past the ring and what is kept", {256, 256, 3}},
        {"beyond the ring at once", {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        same("before");
        for (const int size : c.batches) {
            batch(size);
            ASSERT_EQ(0, b->Tag("NAMES")->Seek("G", 1));
        }
        same("after the batches");
        batch(5);
        same("after the next changes");
    }
}

// An edit written against the record as this station read it: the fields it changed go over
// what another station stored since; a field both changed, or a record deleted elsewhere, is
// refused and nothing is written.
TEST(DbEngine, AWriteAgainstTheRecordAsReadKeepsOtherStationsFields)
{
    const std::string path = TestDir("readas") + "\\R.DBF";
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
        ASSERT_NE(nullptr, t);
        AppendRow(t, {"hide", "calf", 1.5, 1});
    }
    struct Case {
        const char* what;
        const char* otherField;  // what A stores after B read the record (null: A deletes it)
        const char* otherText;
        const char* mineField;   // what B changes
        const char* mineText;
        int rc;
        const char* name;  // then stored
        double price;
    };
    const Case cases[] = {
        {"other fields", "PRICE", "9.75", "NAME", "soft calf", 0, "soft calf", 9.75},
        {"one field, one value", "PRICE", "4", "PRICE", "4", 0, "calf", 4},
        {"one field, two values", "PRICE", "5", "PRICE", "6", DB_ERR_CHANGED, "calf", 5},
        // A number as another writer stores it is the number read.
        {"another writer's form", "PRICE", "1.5", "NAME", "box", 0, "box", 1.5},
        {"deleted", nullptr, nullptr, "NAME", "again", DB_ERR_DELETED, "calf", 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CLS_DbContext ctx;
            CLS_DbTable* t = ctx.OpenTable(path.c_str());
            ASSERT_NE(nullptr, t);
            ASSERT_EQ(0, t->Go(1));
            t->Recall();
            t->Field("NAME")->AssignStr("calf");
            t->Field("PRICE")->AssignDouble(1.5);
            ASSERT_EQ(0, t->Write(1));
        }
        CLS_DbContext ca, cb;
        CLS_DbTable* a = ca.OpenTable(path.c_str());
        CLS_DbTable* b = cb.OpenTable(path.c_str());
        ASSERT_TRUE(a && b);
        ASSERT_EQ(0, b->Go(1));
        const std::string read(b->Record(), b->RecordLength());
        ASSERT_EQ(0, a->Go(1));
        if (c.otherField) {
            ASSERT_EQ(0, a->Field(c.otherField)->AssignStr(c.otherText));
            ASSERT_EQ(0, a->Write(1));
        } else {
            ASSERT_EQ(0, a->Delete());
        }
        ASSERT_EQ(0, b->Field(c.mineField)->AssignStr(c.mineText));
        const int rc = b->Write(1, read.data());
        EXPECT_EQ(c.rc ? -1 : 0, rc);
        EXPECT_EQ(c.rc, rc ? cb.Error() : 0);
        CLS_DbContext fresh;
        CLS_DbTable* f = fresh.OpenTable(path.c_str());
        ASSERT_TRUE(f && f->Go(1) == 0);
        EXPECT_EQ(c.name, Trim(f->Field("NAME")->Str()));
        EXPECT_DOUBLE_EQ(c.price, f->Field("PRICE")->Double());
        EXPECT_EQ(!c.otherField, f->Deleted() != 0);
        if (rc == 0) {
            EXPECT_EQ(std::string(f->Record(), f->RecordLength()), std::string(b->Record(), b->RecordLength()))
                << "B's buffer is the record as written";
        }
    }
}

TEST(DbEngine, TwoStationsAppendingLoseNothing)
{
    const std::string path = TestDir("shared") + "\\S.DBF";
    {
        CLS_DbContext ctx;
        ASSERT_NE(nullptr, ctx.CreateTable(path.c_str(), kStressFields, 3));
    }
    const int n = 150;
    HANDLE a = Start("append \"" + path + "\" 1 " + std::to_string(n));
    HANDLE b = Start("append \"" + path + "\" 2 " + std::to_string(n));
    ASSERT_TRUE(a && b);
    HANDLE both[2] = {a, b};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 120000));
    for (HANDLE h : both) {
        DWORD code = 99;
        GetExitCodeProcess(h, &code);
        EXPECT_EQ(0u, code);
        CloseHandle(h);
    }
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(2 * n, t->RecordCount());
    std::set<int32_t> ids;
    for (int32_t r = 1; r <= t->RecordCount(); ++r) {
        t->Go(r);
        const int32_t id = t->Field("ID")->Int();
        char text[40];
        snprintf(text, sizeof text, "S%ld-%ld", long(id / 100000), long(id % 100000));
        EXPECT_EQ(text, Trim(t->Field("TXT")->Str()));
        EXPECT_TRUE(ids.insert(id).second) << id;
    }
    EXPECT_EQ(size_t(2 * n), ids.size());
}

TEST(DbEngine, StoppedWriterLeavesAConsistentTable)
{
    const std::string dir = TestDir("crash");
    const std::string path = dir + "\\C.DBF";
    const std::string cdx = dir + "\\C.CDX";
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.CreateTable(path.c_str(), kStressFields, 3);
        ASSERT_NE(nullptr, t);
        const DbTagInfo tag = {"TXT", "TXT", nullptr, 0, 0};
        ASSERT_NE(nullptr, t->CreateIndex(cdx.c_str(), &tag, 1));
    }
    srand(12345);
    for (int round = 0; round < 12; ++round) {
        HANDLE p = Start("churn \"" + path + "\" " + std::to_string(round + 1));
        ASSERT_NE(nullptr, p);
        Sleep(DWORD(60 + rand() % 250));
        TerminateProcess(p, 9);
        WaitForSingleObject(p, 10000);
        DWORD code = 0;
        GetExitCodeProcess(p, &code);
        CloseHandle(p);
        ASSERT_EQ(9u, code) << "the writer stopped by itself in round " << round;

        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        ASSERT_NE(nullptr, t) << "round " << round << " error " << ctx.Error();
        ASSERT_NE(nullptr, t->OpenIndex(cdx.c_str())) << ctx.Error();
        for (int32_t r = 1; r <= t->RecordCount(); ++r) {
            ASSERT_EQ(0, t->Go(r));
            ASSERT_TRUE(Whole(t)) << "round " << round << " record " << r << ": " << Trim(t->Field("TXT")->Str());
        }
        EXPECT_EQ(t->RecordCount(), t->Tag("TXT")->KeyCount());
        if (round == 11) {
            WriteExpectation(t, "CRASHED");
            ctx.CloseAll();
            CopyFileA(path.c_str(), (XcheckDir() + "\\CRASHED.DBF").c_str(), FALSE);
            CopyFileA(cdx.c_str(), (XcheckDir() + "\\CRASHED.CDX").c_str(), FALSE);
        }
    }
}

// A station killed in the middle of a save leaves its journal of record 2 behind, while another
// station has the table open. What that station commits next (to record 2 or not) stays at the
// next open, and record 2 is whole: a write torn in the table is mended when no later commit
// to the record came, or before one.
TEST(DbEngine, AKilledWritersJournalUndoesNoLaterCommit)
{
    const std::string dir = TestDir("killed_journal");
    const std::string path = dir + "\\J.DBF";
    const std::string jnl = path + ".jnl";
    struct Left {
        std::string table, journal;
        std::string images[3];  // record 2 at generation 1 and 2, as stored
        uint32_t at = 0;        // its offset
        size_t txt = 0;         // where TXT starts in it
    };
    // Three records at generation 1, record 2 deleted or not; a writer that saves record 2 over
    // and over is killed until it leaves its journal.
    auto killed = [&](bool deleted, Left& left) {
        DeleteFileA(jnl.c_str());
        {
            CLS_DbContext ctx;
            CLS_DbTable* t = ctx.CreateTable(path.c_str(), kStressFields, 3);
            ASSERT_NE(nullptr, t);
            for (int32_t r = 1; r <= 3; ++r) {
                ASSERT_EQ(0, t->AppendStart());
                StressFill(t, r, 1);
                ASSERT_EQ(0, t->Append());
            }
            left.at = t->HeaderLength() + t->RecordLength();
            left.txt = size_t(t->Field("TXT")->Offset());
            ASSERT_EQ(0, t->Go(2));
            if (deleted) {
                ASSERT_EQ(0, t->Delete());
            }
            for (int gen : {2, 1}) {
                ASSERT_EQ(0, t->Go(2));
                StressFill(t, 2, gen);
                ASSERT_EQ(0, t->Write(2));
                ASSERT_EQ(0, t->Flush());
                left.images[gen] = ReadBytes(path).substr(left.at, t->RecordLength());
            }
        }
        for (int attempt = 0; attempt < 60; ++attempt) {
            const std::string start = ReadBytes(path).substr(16, 4);  // the change counter
            HANDLE p = Start("flip \"" + path + "\" 2");
            ASSERT_NE(nullptr, p);
            // Killed once it is writing.
            for (int i = 0; i < 5000 && ReadBytes(path).substr(16, 4) == start; ++i)
                Sleep(1);
            Sleep(DWORD(rand() % 20));
            TerminateProcess(p, 9);
            WaitForSingleObject(p, 10000);
            DWORD code = 0;
            GetExitCodeProcess(p, &code);
            CloseHandle(p);
            ASSERT_EQ(9u, code) << "the writer stopped by itself";
            // A journal written whole holds the new record, and its check after it; a kill
            // while the journal itself was written leaves a part of one, which says nothing.
            const std::string j = ReadBytes(jnl);
            for (int gen : {1, 2}) {
                const size_t at = j.find(left.images[gen]);
                if (at != std::string::npos && at + left.images[gen].size() + 4 <= j.size()) {
                    left.table = ReadBytes(path);
                    left.journal = j;
                    return;
                }
            }
        }
        FAIL() << "no kill left a journal";
    };
    srand(4711);
    Left live, gone;
    killed(false, live);
    killed(true, gone);
    ASSERT_FALSE(live.journal.empty() || gone.journal.empty());

    struct Case {
        const char* what;
        bool deleted;  // record 2 when the writer was killed
        bool torn;     // its TXT as the other generation left it
        std::function<void(CLS_DbTable*)> then;  // what the other station commits after
        bool deletedAfter;
        int gen2;  // record 2's generation after, 0: either of the writer's
        int gen3;
        int count;
    };
    auto edit = [](int32_t rec) {
        return [rec](CLS_DbTable* t) {
            ASSERT_EQ(0, t->Go(rec));
            StressFill(t, rec, 7);
            ASSERT_EQ(0, t->Write(rec));
        };
    };
    const Case cases[] = {
        {"nothing after, torn", false, true, nullptr, false, 0, 1, 3},
        {"deletes it", false, false, [](CLS_DbTable* t) { ASSERT_EQ(0, t->Go(2)); ASSERT_EQ(0, t->Delete()); },
         true, 0, 1, 3},
        {"deletes it, torn", false, true, [](CLS_DbTable* t) { ASSERT_EQ(0, t->Go(2)); ASSERT_EQ(0, t->Delete()); },
         true, 0, 1, 3},
        {"recalls it", true, false, [](CLS_DbTable* t) { ASSERT_EQ(0, t->Go(2)); ASSERT_EQ(0, t->Recall()); },
         false, 0, 1, 3},
        {"edits it", false, false, edit(2), false, 7, 1, 3},
        {"edits it, torn", false, true, edit(2), false, 7, 1, 3},
        {"edits another record, torn", false, true, edit(3), false, 0, 7, 3},
        {"edits another record of a deleted one", true, false, edit(3), true, 0, 7, 3},
        {"appends, torn", false, true,
         [](CLS_DbTable* t) {
             ASSERT_EQ(0, t->AppendStart());
             StressFill(t, 4, 1);
             ASSERT_EQ(0, t->Append());
         },
         false, 0, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Left& left = c.deleted ? gone : live;
        std::string table = left.table;
        if (c.torn) {
            // The fields before TXT as one generation, TXT as the other: what a stop in the middle
            // of the record's write leaves.
            const std::string& now = table.substr(left.at, left.images[1].size()) == left.images[1]
                                         ? left.images[2]
                                         : left.images[1];
            table.replace(left.at + left.txt, now.size() - left.txt, now.substr(left.txt));
        }
        DeleteFileA(jnl.c_str());
        WriteBytes(path, table);
        {
            CLS_DbContext other;  // open before the writer was killed
            CLS_DbTable* t = other.OpenTable(path.c_str());
            ASSERT_NE(nullptr, t);
            WriteBytes(jnl, left.journal);
            if (c.then) {
                c.then(t);
                ASSERT_EQ(0, t->Flush());
            }
        }
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(jnl.c_str()));
        ASSERT_EQ(c.count, t->RecordCount());
        ASSERT_EQ(0, t->Go(2));
        EXPECT_TRUE(Whole(t)) << Trim(t->Field("TXT")->Str()) << " gen " << t->Field("GEN")->Int();
        EXPECT_EQ(c.deletedAfter, t->Deleted() != 0);
        if (c.gen2) {
            EXPECT_EQ(c.gen2, t->Field("GEN")->Int());
        }
        ASSERT_EQ(0, t->Go(3));
        EXPECT_TRUE(Whole(t));
        EXPECT_EQ(c.gen3, t->Field("GEN")->Int());
    }
}

// Tables that python3-dbf wrote (dbf_make.py, run before this program) open and read here.
TEST(DbEngine, ReadsTablesOfOtherWriters)
{
    const std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\dbf_foreign";
    std::ifstream list(dir + "\\expected.txt");
    ASSERT_TRUE(list.good()) << "dbf_make.py did not run";
    // Lines: table name, then "record deleted field=value..." lines, then "end".
    std::string line;
    int tables = 0;
    while (std::getline(list, line)) {
        if (line.empty())
            continue;
        const std::string path = dir + "\\" + line;
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(path.c_str());
        ASSERT_NE(nullptr, t) << line << " error " << ctx.Error();
        ++tables;
        int records = 0;
        while (std::getline(list, line) && line != "end") {
            ++records;
            size_t p = line.find(' ');
            const int32_t rec = std::stoi(line.substr(0, p));
            ASSERT_EQ(0, t->Go(rec));
            EXPECT_EQ(line[p + 1] == '1', t->Deleted() != 0) << path << " " << rec;
            size_t at = p + 3;
            while (at < line.size()) {
                const size_t tab = line.find('\t', at);
                const std::string item = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
                const size_t eq = item.find('=');
                CLS_DbField* f = t->Field(item.substr(0, eq).c_str());
                ASSERT_NE(nullptr, f) << item;
                EXPECT_EQ(item.substr(eq + 1), Trim(f->Str())) << path << " " << rec;
                if (tab == std::string::npos)
                    break;
                at = tab + 1;
            }
        }
        EXPECT_EQ(t->RecordCount(), records) << path;
    }
    EXPECT_GE(tables, 2);
}

namespace {
struct RawField {
    const char* name;
    char type;
    uint8_t width;     // the width byte as stored
    uint8_t decimals;  // the decimals byte as stored
};

// A dBASE III table written byte by byte, as another program may have left it.
std::string RawTable(const std::vector<RawField>& fields, const std::vector<std::string>& records)
{
    uint32_t recordLength = 1;
    for (const RawField& f : fields)
        recordLength += f.width + 256u * (f.type == 'C' ? f.decimals : 0);
    std::string b(32, '\0');
    b[0] = 0x03;
    b[1] = 124, b[2] = 1, b[3] = 1;
    const uint32_t count = uint32_t(records.size());
    memcpy(&b[4], &count, 4);
    const uint16_t headerLength = uint16_t(32 + 32 * fields.size() + 1);
    memcpy(&b[8], &headerLength, 2);
    const uint16_t length = uint16_t(recordLength);
    memcpy(&b[10], &length, 2);
    for (const RawField& f : fields) {
        std::string d(32, '\0');
        memcpy(&d[0], f.name, strlen(f.name));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        b += d;
    }
    b += '\r';
    for (const std::string& r : records) {
        std::string rec = " " + r;
        rec.resize(recordLength, ' ');
        b += rec;
    }
    b += '\x1a';
    return b;
}

std::string Cell(const std::string& text, size_t width)
{
    std::string c = text;
    c.resize(width, ' ');
    return c;
}

// The table of the records written raw at path, opened in ctx; null when it does not open.
CLS_DbTable* OpenRaw(CLS_DbContext& ctx, const std::string& path, const std::vector<RawField>& fields,
                     const std::vector<std::string>& records)
{
    WriteBytes(path, RawTable(fields, records));
    return ctx.OpenTable(path.c_str());
}
}  // namespace

// A number, date or logical field whose bytes are not of its kind is refused with its field
// named: read as a value it would be 51 for "51Z28300471.4" or 0 for "A   20.625".
TEST(DbEngine, DamagedFieldsAreRefusedByName)
{
    const struct {
        const char* field;  // AMOUNT N(13,1), RATE F(8,2), MADE D, OK L
        const char* text;
        bool sound;
    } cases[] = {
        {"AMOUNT", "51Z28300471.4", false},
        {"AMOUNT", "A   20.625", false},
        {"AMOUNT", "1.2.3", false},
        {"AMOUNT", ".", false},
        {"AMOUNT", "-", false},
        {"AMOUNT", "1e", false},
        {"AMOUNT", "12 34", false},
        {"AMOUNT", "*************", false},
        {"AMOUNT", "1e999", false},
        {"AMOUNT", "  -1e400", false},
        {"AMOUNT", "1e300", true},
        {"AMOUNT", "   -1.5e+3  ", true},
        {"AMOUNT", "+12", true},
        {"AMOUNT", "  .5", true},
        {"AMOUNT", "", true},
        {"RATE", "3,25", false},
        {"RATE", "  3.25", true},
        {"MADE", "2023022", false},
        {"MADE", "20230229", false},
        {"MADE", "20241301", false},
        {"MADE", "2024-1-1", false},
        {"MADE", "20240229", true},
        {"MADE", "00000000", true},
        {"MADE", "", true},
        {"OK", "X", false},
        {"OK", "1", false},
        {"OK", "T", true},
        {"OK", "n", true},
        {"OK", "?", true},
        {"OK", "", true},
    };
    const std::vector<RawField> fields = {
        {"AMOUNT", 'N', 13, 1}, {"RATE", 'F', 8, 2}, {"MADE", 'D', 8, 0}, {"OK", 'L', 1, 0}};
    std::vector<std::string> records;
    for (const auto& k : cases) {
        std::string r;
        for (const RawField& f : fields)
            r += Cell(strcmp(f.name, k.field) == 0 ? k.text : "", f.width);
        records.push_back(r);
    }
    CLS_DbContext ctx;
    CLS_DbTable* t = OpenRaw(ctx, TestDir("damaged") + "\\DAMAGED.DBF", fields, records);
    ASSERT_NE(nullptr, t) << ctx.Error();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& k = cases[i];
        SCOPED_TRACE(std::string(k.field) + " \"" + k.text + "\"");
        ctx.ClearError();
        if (k.sound) {
            EXPECT_EQ(0, t->Go(int32_t(i + 1)));
            EXPECT_STREQ("", t->DamagedField());
        } else {
            EXPECT_EQ(-1, t->Go(int32_t(i + 1)));
            EXPECT_EQ(DB_ERR_DAMAGED_FIELD, ctx.Error());
            EXPECT_STREQ(k.field, t->DamagedField());
        }
    }
    // A sound record after a damaged one reads as before.
    ASSERT_EQ(0, t->Go(12));
    EXPECT_EQ(-1500, t->Field("AMOUNT")->Int());
    EXPECT_EQ(0, t->Go(15));
    EXPECT_EQ(0, t->Field("AMOUNT")->Int());
}

// A stored number that a 32-bit whole number cannot hold is no value for Int(): it reads 0 with
// the field named damaged, not a silent 0; Double() still reads it, and numbers at the ends of
// the range read as they stand.
TEST(DbEngine, WholeNumbersBeyond32BitsAreRefusedByName)
{
    const struct {
        const char* text;
        bool sound;
        int32_t value;
    } cases[] = {
        {"3e9", false, 0},         {"2147483648", false, 0}, {"-2147483649", false, 0},
        {"1e300", false, 0},       {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"  -12.75", true, -12},
    };
    const std::vector<RawField> fields = {{"NAME", 'C', 4, 0}, {"AMOUNT", 'N', 13, 0}};
    std::vector<std::string> records;
    for (const auto& k : cases)
        records.push_back(Cell("x", 4) + Cell(k.text, 13));
    CLS_DbContext ctx;
    CLS_DbTable* t = OpenRaw(ctx, TestDir("wide32") + "\\WIDE32.DBF", fields, records);
    ASSERT_NE(nullptr, t) << ctx.Error();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& k = cases[i];
        SCOPED_TRACE(k.text);
        ctx.ClearError();
        ASSERT_EQ(0, t->Go(int32_t(i + 1)));
        EXPECT_EQ(k.value, t->Field("AMOUNT")->Int());
        EXPECT_EQ(k.sound ? 0 : DB_ERR_DAMAGED_FIELD, ctx.Error());
        EXPECT_STREQ(k.sound ? "" : "AMOUNT", t->DamagedField());
        EXPECT_DOUBLE_EQ(strtod(k.text, nullptr), t->Field("AMOUNT")->Double());
    }
}

// A character field wider than 255 keeps the high byte of its width in the decimals byte; the
// width is width + 256 x decimals (the same table read by dbfread in dbf_make.py).
TEST(DbEngine, WideCharacterFields)
{
    const std::vector<RawField> fields = {{"NOTE", 'C', 44, 1}, {"CODE", 'N', 5, 0}, {"TAIL", 'C', 3, 0}};
    std::string note;
    for (int i = 0; i < 300; ++i)
        note += char('a' + i % 26);
    const std::string path = TestDir("wide") + "\\WIDE.DBF";
    WriteBytes(path, RawTable(fields, {note + "   42end", Cell("short", 300) + "    7abc"}));
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t) << ctx.Error();
    CLS_DbField* f = t->Field("NOTE");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(300, f->Width());
    EXPECT_EQ(0, f->Decimals());
    EXPECT_EQ(306, t->Field("TAIL")->Offset());  // after the mark byte, the note and the code
    ASSERT_EQ(0, t->Go(1));
    EXPECT_EQ(note, f->Str());
    EXPECT_EQ(42, t->Field("CODE")->Int());
    EXPECT_STREQ("end", t->Field("TAIL")->Str());
    ASSERT_EQ(0, t->Go(2));
    EXPECT_EQ("short", Trim(f->Str()));
    EXPECT_EQ(7, t->Field("CODE")->Int());
}

namespace {
const DbFieldInfo kStationFields[] = {{"KEY", 'C', 12, 0}, {"GEN", 'N', 8, 0}, {"TXT", 'C', 24, 0}};
const DbTagInfo kStationTag = {"KEYS", "KEY", nullptr, 0, 0};

// A new table of the stations' layout with its index, and no logs of an earlier run.
bool NewStationTable(const std::string& dir, const std::string& name)
{
    for (const std::string& f : {name + ".DBF", name + ".CDX", std::string("1.log"), std::string("2.log")})
        DeleteFileA((dir + "\\" + f).c_str());
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable((dir + "\\" + name + ".DBF").c_str(), kStationFields, 3);
    return t && t->CreateIndex((dir + "\\" + name + ".CDX").c_str(), &kStationTag, 1);
}

// A second station running DbStress station: `rounds` random changes and look-ups.
HANDLE StartStation(const std::string& path, int station, int rounds, int seed, const std::string& log,
                    const std::string& otherLog)
{
    return Start("station \"" + path + "\" " + std::to_string(station) + " " + std::to_string(rounds) + " " +
                 std::to_string(seed) + " \"" + log + "\" \"" + otherLog + "\"");
}

// What the stations' logs say the table must hold: per key its generation, or -1 when deleted.
std::map<std::string, int> Replay(const std::vector<std::string>& logs, std::string* done)
{
    std::map<std::string, int> want;
    for (const std::string& log : logs) {
        std::ifstream in(log);
        std::string line;
        while (std::getline(in, line)) {
            char verb[8] = "", key[16] = "";
            int gen = 0;
            if (sscanf(line.c_str(), "%7s %15s %d", verb, key, &gen) < 2)
                continue;
            if (strcmp(verb, "done") == 0) {
                if (done)
                    *done += line + "\n";
                continue;
            }
            want[key] = strcmp(verb, "del") == 0 ? -1 : gen;
        }
    }
    return want;
}

// Every logged key once, in its logged state; the tag's walk equals a scan sorted by key.
void CheckShared(const std::string& path, const std::map<std::string, int>& want, const std::string& killedPrefix)
{
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t) << ctx.Error();
    ASSERT_NE(nullptr, t->OpenIndex((path.substr(0, path.size() - 4) + ".CDX").c_str())) << ctx.Error();
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, int32_t>> scan;
    for (int32_t r = 1; r <= t->RecordCount(); ++r) {
        ASSERT_EQ(0, t->Go(r));
        const std::string key = Trim(t->Field("KEY")->Str());
        const int gen = int(t->Field("GEN")->Int());
        EXPECT_EQ(key + " " + std::to_string(gen), Trim(t->Field("TXT")->Str())) << r;
        EXPECT_EQ(0u, seen.count(key)) << key << " stands twice";
        seen[key] = t->Deleted() ? -1 : gen;
        scan.emplace_back(key, r);
    }
    for (const auto& w : want) {
        auto it = seen.find(w.first);
        ASSERT_NE(seen.end(), it) << w.first << " lost";
        if (!killedPrefix.empty() && w.first.compare(0, killedPrefix.size(), killedPrefix) == 0) {
            // The killed station may have made one change more than its log tells.
            EXPECT_TRUE(it->second == w.second || it->second == -1 || it->second == w.second + 1) << w.first;
        } else {
            EXPECT_EQ(w.second, it->second) << w.first;
        }
    }
    // A key no log tells of: only the killed station's last add.
    for (const auto& s : seen) {
        if (!want.count(s.first)) {
            EXPECT_FALSE(killedPrefix.empty()) << s.first;
            EXPECT_EQ(0u, s.first.find(killedPrefix)) << s.first;
        }
    }
    std::sort(scan.begin(), scan.end());
    EXPECT_EQ(scan, Walk(t->Tag("KEYS")));
}
}  // namespace

// Two stations on one table at once: adds, edits, deletes and look-ups by key in random order.
// Nothing is lost, the tag stays what the table holds, and a look-up made after the other
// station's change was acknowledged finds that change.
TEST(DbEngine, TwoStationsShareOneTable)
{
    const std::string dir = TestDir("stations");
    const std::string path = dir + "\\M.DBF";
    ASSERT_TRUE(NewStationTable(dir, "M"));
    const std::string log1 = dir + "\\1.log", log2 = dir + "\\2.log";
    HANDLE a = StartStation(path, 1, 500, 88, log1, log2);
    HANDLE b = StartStation(path, 2, 500, 88, log2, log1);
    ASSERT_TRUE(a && b);
    HANDLE both[2] = {a, b};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 300000));
    for (HANDLE h : both) {
        DWORD code = 99;
        GetExitCodeProcess(h, &code);
        EXPECT_EQ(0u, code) << "20-23: a change of its own failed, 30: a look-up missed the other "
                               "station's change (the station's line above tells which)";
        CloseHandle(h);
    }
    std::string done;
    const std::map<std::string, int> want = Replay({log1, log2}, &done);
    EXPECT_NE(std::string::npos, done.find("done")) << done;
    int lookups = 0;
    for (size_t at = done.find("done "); at != std::string::npos; at = done.find("done ", at + 1))
        lookups += atoi(done.c_str() + at + 5);
    EXPECT_GT(lookups, 100) << done;
    CheckShared(path, want, "");
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    LeaveForReaders(ctx, t, "STATIONS");
}

// Another station opening the table with its index again and again (it reads the index file
// and may write it anew) while this one adds records and flushes each: no flush fails.
TEST(DbEngine, AStationOpeningTheIndexStopsNoWriter)
{
    const std::string dir = TestDir("reopen");
    const std::string path = dir + "\\R.DBF";
    const std::string stop = dir + "\\stop", ready = stop + ".ready";
    DeleteFileA(stop.c_str());
    DeleteFileA(ready.c_str());
    ASSERT_TRUE(NewStationTable(dir, "R"));
    HANDLE other = Start("reopen \"" + path + "\" \"" + stop + "\"");
    ASSERT_NE(nullptr, other);
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    ASSERT_NE(nullptr, t->OpenIndex((dir + "\\R.CDX").c_str()));
    const int n = 200;
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        const std::string k = "R-" + std::to_string(i);
        t->AppendStart();
        t->Field("KEY")->AssignStr(k.c_str());
        t->Field("GEN")->AssignInt(1);
        t->Field("TXT")->AssignStr((k + " 1").c_str());
        if (t->Append() != 0 || t->Flush() != 0) {
            ADD_FAILURE() << k << ": error " << ctx.Error();
            if (++failed > 3)
                break;
        }
    }
    WriteBytes(stop, "1");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other, 60000));
    DWORD code = 99;
    GetExitCodeProcess(other, &code);
    CloseHandle(other);
    EXPECT_EQ(0u, code);
    EXPECT_EQ(n, t->Tag("KEYS")->KeyCount());
}

// One station killed while it writes: the other goes on to its end, and the next open finds
// the table whole.
TEST(DbEngine, AStationKilledMidWriteStopsNoOther)
{
    const std::string dir = TestDir("killed_station");
    const std::string path = dir + "\\K.DBF";
    ASSERT_TRUE(NewStationTable(dir, "K"));
    const std::string log1 = dir + "\\1.log", log2 = dir + "\\2.log";
    HANDLE a = StartStation(path, 1, 100000, 5, log1, log2);
    HANDLE b = StartStation(path, 2, 400, 5, log2, log1);
    ASSERT_TRUE(a && b);
    // Killed once it has written for a while.
    for (int i = 0; i < 1000 && Replay({log1}, nullptr).size() < 40; ++i)
        Sleep(20);
    TerminateProcess(a, 9);
    WaitForSingleObject(a, 10000);
    CloseHandle(a);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(b, 300000));
    DWORD code = 99;
    GetExitCodeProcess(b, &code);
    CloseHandle(b);
    EXPECT_EQ(0u, code);
    CheckShared(path, Replay({log1, log2}, nullptr), "S1-");
}

// A pack needs the table to itself: while another station holds it open the pack is refused
// (the marked record stays marked, nothing changes); once that station has closed it, it runs.
TEST(DbEngine, PackWaitsForTheOtherStationToClose)
{
    const std::string dir = TestDir("pack_in_use");
    const std::string path = dir + "\\P.DBF";
    const std::string stop = dir + "\\stop", ready = stop + ".ready";
    DeleteFileA(stop.c_str());
    DeleteFileA(ready.c_str());
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, t);
    for (int i = 0; i < 3; ++i)
        AppendRow(t, {"Leather", ("Row" + std::to_string(i)).c_str(), 1.5, i});
    ASSERT_EQ(0, t->Go(2));
    ASSERT_EQ(0, t->Delete());
    ASSERT_EQ(0, t->Flush());
    HANDLE other = Start("hold \"" + path + "\" \"" + stop + "\"");
    ASSERT_NE(nullptr, other);
    // The other station says when it has the table open (its ready file); its end before that
    // fails the test.
    for (int i = 0; i < 3000 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        ASSERT_EQ(WAIT_TIMEOUT, WaitForSingleObject(other, 10)) << "the other station ended before it had the table open";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ready.c_str())) << "the other station never had the table open";
    const std::string before = ReadBytes(path);
    ctx.ClearError();
    EXPECT_EQ(-1, t->Pack());
    EXPECT_EQ(DB_ERR_IN_USE, ctx.Error());
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_EQ(3, t->RecordCount());
    ASSERT_EQ(0, t->Go(2));
    EXPECT_TRUE(t->Deleted());
    WriteBytes(stop, "1");
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(other, 30000));
    CloseHandle(other);
    EXPECT_EQ(0, t->Pack());
    EXPECT_EQ(2, t->RecordCount());
    ASSERT_EQ(0, t->Go(2));
    EXPECT_EQ("Row2", Trim(t->Field("NAME")->Str()));
}

// A new record's number is the last one's plus one. Two stations that both read the last number
// before either appends would give it twice; given inside the append's lock, each gets its own.
TEST(DbEngine, SerialNumbersOfTwoStationsAppendingAtOnceDiffer)
{
    const std::string path = TestDir("serial") + "\\SERIAL.DBF";
    CLS_DbContext ctxA, ctxB;
    CLS_DbTable* a = ctxA.CreateTable(path.c_str(), kFields, 4);
    ASSERT_NE(nullptr, a);
    CLS_DbTable* b = ctxB.OpenTable(path.c_str());
    ASSERT_NE(nullptr, b);
    const struct {
        CLS_DbTable* first;
        CLS_DbTable* second;
        int32_t expectFirst, expectSecond;
    } rounds[] = {{a, b, 2, 1}, {b, a, 4, 3}};  // the empty table first, then two records
    for (const auto& r : rounds) {
        // Both take the last record and start their record from it...
        ASSERT_GE(r.first->Bottom(), 0);
        ASSERT_EQ(0, r.first->AppendStart());
        ASSERT_EQ(0, r.first->Field("NAME")->AssignStr("FIRST"));
        ASSERT_GE(r.second->Bottom(), 0);
        ASSERT_EQ(0, r.second->AppendStart());
        ASSERT_EQ(0, r.second->Field("NAME")->AssignStr("SECOND"));
        // ...the second appends first.
        ASSERT_EQ(0, r.second->Append(r.second->Field("CODE")));
        ASSERT_EQ(0, r.first->Append(r.first->Field("CODE")));
        EXPECT_EQ(r.expectSecond, r.second->Field("CODE")->Int());
        EXPECT_EQ(r.expectFirst, r.first->Field("CODE")->Int());
    }
    // A field of another table is refused and appends nothing.
    ASSERT_EQ(0, a->AppendStart());
    EXPECT_EQ(-1, a->Append(b->Field("CODE")));
    CLS_DbContext check;
    CLS_DbTable* t = check.OpenTable(path.c_str());
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(4, t->RecordCount());
    for (int32_t rec = 1; rec <= 4; ++rec) {
        ASSERT_EQ(0, t->Go(rec));
        EXPECT_EQ(rec, t->Field("CODE")->Int()) << rec;
    }
}
