// A station that holds a table while its files are changed beneath it (by another station, a
// restore from a backup, a rename or a cut): every read, look-up, write and append gives a clear
// error or the records as the files hold them now, never a fault, and a write that answers
// success is on the disk, where a station opening the table now reads it.
#include "materialdb/DbEngine.h"
#include "materialdb/tests/DbXcheck.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const DbFieldInfo kFields[] = {
    {"GROUP", 'C', 8, 0},
    {"NAME", 'C', 10, 0},
    {"CODE", 'N', 8, 0},
};
const DbTagInfo kTags[] = {
    {"NAMES", "UPPER(GROUP)+UPPER(NAME)", nullptr, 0, 0},
    {"GROUPS", "GROUP", nullptr, DB_UNIQUE_CONTINUE, 0},
};
constexpr int32_t kRecords = 2000;
constexpr uint32_t kRecordLength = 1 + 8 + 10 + 8;

std::string RecordBytes(const std::string& group, const std::string& name, int32_t code)
{
    char r[kRecordLength + 1];
    snprintf(r, sizeof r, " %-8.8s%-10.10s%8ld", group.c_str(), name.c_str(), long(code));
    return std::string(r, kRecordLength);
}

uint32_t Get32(const std::string& s, size_t at)
{
    uint32_t v;
    memcpy(&v, s.data() + at, 4);
    return v;
}

void Put32(std::string& s, size_t at, uint32_t v)
{
    memcpy(&s[at], &v, 4);
}

// What another machine does to the files is done by a program of the system beneath (the
// station's own system refuses to cut a file another station has a view of; another machine's
// does not know of it).
std::string UnixPath(const std::string& path)
{
    std::string p = path.substr(path.find(':') + 1);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

// A command of the system beneath, through its shell; done when its mark file is there.
void RunBeneath(const std::string& command, const std::string& mark)
{
    DeleteFileA(mark.c_str());
    std::string cmd = "/bin/sh -c \"" + command + " && touch '" + UnixPath(mark) + "'\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA("Z:\\bin\\sh", &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << cmd << ": " << GetLastError();
    // A Linux program: Wine makes no handles for it, and the numbers it hands back are left
    // alone (closing them would end unrelated handles of this program). Its mark file tells.
    for (int i = 0; i < 3000 && GetFileAttributesA(mark.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(10);
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(mark.c_str())) << cmd;
    DeleteFileA(mark.c_str());
}

// The bytes of a file put over it in place, as a copy by a shell or a restore tool does (the
// file stays the same file: cut, then written).
void PutInPlace(const std::string& path, const std::string& bytes)
{
    const std::string from = path + ".put";
    WriteBytes(from, bytes);
    ASSERT_NO_FATAL_FAILURE(RunBeneath("cp '" + UnixPath(from) + "' '" + UnixPath(path) + "'", path + ".done"));
    ASSERT_EQ(bytes, ReadBytes(path)) << path;
    DeleteFileA(from.c_str());
}

// A file moved in by a rename in place of `path`.
void MoveInPlace(const std::string& path, const std::string& bytes)
{
    const std::string from = path + ".new";
    WriteBytes(from, bytes);
    ASSERT_NO_FATAL_FAILURE(RunBeneath("mv -f '" + UnixPath(from) + "' '" + UnixPath(path) + "'", path + ".done"));
    ASSERT_EQ(bytes, ReadBytes(path));
}

enum class Change {
    kGrown,
    kCutInPlace,
    kCutWithCount,
    kBackupAfterAppends,
    kBackupCounterEqual,
    kBackupCounterOneOn,
    kBackupCounterFiveOn,
    kRingShorter,
    kReplacedByRename,
    kCreatedAnew,
};
enum class Op { kRead, kLookUp, kWrite, kAppend };

struct Row {
    Change change;
    Op op;
};

std::string Name(const testing::TestParamInfo<Row>& info)
{
    static const char* changes[] = {"Grown",          "CutInPlace",        "CutWithTheCount",      "BackupAfterAppends",
                                    "BackupCounterEqual", "BackupCounterOneOn", "BackupCounterFiveOn", "RingShorter",
                                    "ReplacedByRename", "CreatedAnew"};
    static const char* ops[] = {"Read", "LookUp", "Write", "Append"};
    return std::string(changes[int(info.param.change)]) + "_" + ops[int(info.param.op)];
}

// Station `b` holds the table (its tags built, its views of the table and of the ring made);
// station `a` writes; a station opened afresh tells what the files hold.
class FilesBeneath : public testing::TestWithParam<Row> {
protected:
    CLS_DbContext ca, cb;
    CLS_DbTable* a = nullptr;
    CLS_DbTable* b = nullptr;
    std::string dir, path, cdx, ring;

    void SetUp() override
    {
        dir = TestFolder("files_beneath", Name(testing::TestParamInfo<Row>(GetParam(), 0)));
        path = dir + "\\T.DBF";
        cdx = dir + "\\T.CDX";
        ring = path + ".chg";
        DeleteFileA(cdx.c_str());
        a = ca.CreateTable(path.c_str(), kFields, 3);
        ASSERT_NE(nullptr, a);
        std::string all;
        for (int32_t i = 1; i <= kRecords; ++i)
            all += RecordBytes(i % 9 ? "hide" : "sole", "m" + std::to_string(100000 + i * 7919 % kRecords), i);
        ASSERT_EQ(0, a->ReplaceRecords(all.data(), kRecords));
        ASSERT_NE(nullptr, a->CreateIndex(cdx.c_str(), kTags, 2));
        b = cb.OpenTable(path.c_str());
        ASSERT_NE(nullptr, b);
        ASSERT_NE(nullptr, b->OpenIndex(cdx.c_str()));
        ASSERT_NO_FATAL_FAILURE(WriteName(a, 7, "first"));
        ASSERT_NO_FATAL_FAILURE(Seen());
    }

    static void WriteName(CLS_DbTable* t, int32_t rec, const std::string& name)
    {
        ASSERT_EQ(0, t->Go(rec));
        ASSERT_EQ(0, t->Field("NAME")->AssignStr(name.c_str()));
        ASSERT_EQ(0, t->Write(rec));
        ASSERT_EQ(0, t->Flush());
    }

    // Station b has taken in every change so far.
    void Seen()
    {
        ASSERT_EQ(0, b->Tag("NAMES")->Top());
        ASSERT_EQ(0, b->Tag("GROUPS")->Top());
    }

    void Backup(std::vector<std::string>& files)
    {
        files = {ReadBytes(path), ReadBytes(cdx), ReadBytes(ring)};
    }
    void Restore(const std::vector<std::string>& files)
    {
        ASSERT_NO_FATAL_FAILURE(PutInPlace(path, files[0]));
        ASSERT_NO_FATAL_FAILURE(PutInPlace(cdx, files[1]));
        ASSERT_NO_FATAL_FAILURE(PutInPlace(ring, files[2]));
    }

    // Another station appends `n` records as a writer of the format does: the records past the
    // count, then the count.
    void AppendBeneath(int32_t n)
    {
        std::string f = ReadBytes(path);
        const uint32_t count = Get32(f, 4);
        const size_t end = size_t(uint8_t(f[8]) | uint8_t(f[9]) << 8) + size_t(count) * kRecordLength;
        f.resize(end);
        for (int32_t i = 0; i < n; ++i)
            f += RecordBytes("sole", "added" + std::to_string(i), int32_t(count) + 1 + i);
        f += '\x1A';
        Put32(f, 4, count + uint32_t(n));
        ASSERT_NO_FATAL_FAILURE(PutInPlace(path, f));
    }

    // After a restore, another station writes `n` records of its own on the restored table.
    void WriteOnRestored(int n)
    {
        CLS_DbContext cd;
        CLS_DbTable* d = cd.OpenTable(path.c_str());
        ASSERT_NE(nullptr, d);
        ASSERT_NE(nullptr, d->OpenIndex(cdx.c_str()));
        for (int i = 0; i < n; ++i)
            ASSERT_NO_FATAL_FAILURE(WriteName(d, 300 + i, "restored" + std::to_string(i)));
    }

    void MakeChange(Change c)
    {
        std::vector<std::string> backup;
        const size_t header = b->HeaderLength();
        switch (c) {
        case Change::kGrown:
            ASSERT_NO_FATAL_FAILURE(AppendBeneath(500));
            break;
        case Change::kCutInPlace:
            ASSERT_NO_FATAL_FAILURE(PutInPlace(path, ReadBytes(path).substr(0, header + 1000 * kRecordLength)));
            break;
        case Change::kCutWithCount: {
            std::string f = ReadBytes(path).substr(0, header + 1000 * kRecordLength) + '\x1A';
            Put32(f, 4, 1000);
            ASSERT_NO_FATAL_FAILURE(PutInPlace(path, f));
            break;
        }
        case Change::kBackupAfterAppends:
            Backup(backup);
            ASSERT_NO_FATAL_FAILURE(AppendBeneath(500));
            ASSERT_NO_FATAL_FAILURE(Seen());
            ASSERT_EQ(kRecords + 500, b->RecordCount());
            ASSERT_NO_FATAL_FAILURE(Restore(backup));
            break;
        case Change::kBackupCounterEqual:
        case Change::kBackupCounterOneOn:
        case Change::kBackupCounterFiveOn: {
            Backup(backup);
            for (int i = 0; i < 20; ++i)
                ASSERT_NO_FATAL_FAILURE(WriteName(a, 100 + i, "later" + std::to_string(i)));
            ASSERT_NO_FATAL_FAILURE(Seen());
            ASSERT_NO_FATAL_FAILURE(Restore(backup));
            ASSERT_NO_FATAL_FAILURE(ca.CloseAll());
            a = nullptr;
            const int on = c == Change::kBackupCounterEqual ? 0 : c == Change::kBackupCounterOneOn ? 1 : 5;
            ASSERT_NO_FATAL_FAILURE(WriteOnRestored(20 + on));
            break;
        }
        case Change::kRingShorter:
            // A change, then the ring of a backup taken when it held a few changes.
            ASSERT_NO_FATAL_FAILURE(WriteName(a, 11, "afterring"));
            ASSERT_NO_FATAL_FAILURE(PutInPlace(ring, ReadBytes(ring).substr(0, 852)));
            break;
        case Change::kReplacedByRename: {
            std::string f = ReadBytes(path);
            for (int32_t r = 1; r <= 20; ++r)
                memcpy(&f[header + size_t(r - 1) * kRecordLength + 9], "renamed   ", 10);
            ASSERT_NO_FATAL_FAILURE(MoveInPlace(path, f));
            break;
        }
        case Change::kCreatedAnew: {
            ASSERT_NO_FATAL_FAILURE(ca.CloseAll());
            a = nullptr;
            CLS_DbContext cn;
            CLS_DbTable* n = cn.CreateTable(path.c_str(), kFields, 3);
            if (n) {
                const std::string three = RecordBytes("new", "one", 1) + RecordBytes("new", "two", 2) +
                                          RecordBytes("new", "three", 3);
                ASSERT_EQ(0, n->ReplaceRecords(three.data(), 3));
            } else {
                EXPECT_EQ(DB_ERR_IN_USE, cn.Error()) << "a table another station holds created anew";
            }
            break;
        }
        }
    }
};

// Every record station b reads is the record as the files hold it now (a station opened afresh);
// a record it cannot read gives an error code.
void ExpectReads(CLS_DbTable* b, CLS_DbTable* f)
{
    for (const int32_t rec : {1, 7, 11, 100, 119, 300, 320, 999, 1000, 1500, kRecords, kRecords + 400}) {
        b->Context()->ClearError();
        const int rc = b->Go(rec);
        if (rc != 0) {
            EXPECT_NE(0, b->Context()->Error()) << "record " << rec << ": a failure without its code";
            continue;
        }
        ASSERT_EQ(0, f->Go(rec)) << "record " << rec << " read at the holding station, not in the file";
        EXPECT_EQ(std::string(f->Record(), f->RecordLength()), std::string(b->Record(), b->RecordLength()))
            << "record " << rec;
    }
}

// A table cut short beneath its count is damaged: no station opens it, and the holding one
// answers every step with an error code (its records past the cut are gone).
void ExpectEveryStepRefused(CLS_DbTable* b, Op op)
{
    b->Context()->ClearError();
    switch (op) {
    case Op::kRead:
        for (const int32_t rec : {1500, kRecords})
            EXPECT_TRUE(b->Go(rec) != 0 && b->Context()->Error() != 0) << "record " << rec << " past the file";
        break;
    case Op::kLookUp:
        b->Tag("NAMES")->Seek("SOLE", 4);
        EXPECT_NE(0, b->Context()->Error());
        break;
    case Op::kWrite:
        EXPECT_NE(0, b->Go(5) == 0 && b->Field("NAME")->AssignStr("written") == 0 ? b->Write(5) : -1);
        EXPECT_NE(0, b->Context()->Error());
        break;
    case Op::kAppend:
        EXPECT_NE(0, b->AppendStart() == 0 ? b->Append() : -1);
        EXPECT_NE(0, b->Context()->Error());
        break;
    }
}

TEST_P(FilesBeneath, ClearErrorOrTheRecordsAsTheFilesHoldThem)
{
    ASSERT_NO_FATAL_FAILURE(MakeChange(GetParam().change));
    if (GetParam().change == Change::kCutInPlace) {
        ExpectEveryStepRefused(b, GetParam().op);
        return;
    }
    CLS_DbContext cf;
    auto fresh = [&] {
        cf.CloseAll();
        CLS_DbTable* f = cf.OpenTable(path.c_str());
        EXPECT_NE(nullptr, f) << cf.Error();
        if (f) {
            EXPECT_NE(nullptr, f->OpenIndex(cdx.c_str())) << cf.Error();
        }
        return f && f->Index() ? f : nullptr;
    };
    CLS_DbTable* f = fresh();
    ASSERT_NE(nullptr, f);
    switch (GetParam().op) {
    case Op::kRead:
        ExpectReads(b, f);
        break;
    case Op::kLookUp:
        for (const char* tag : {"NAMES", "GROUPS"}) {
            b->Context()->ClearError();
            const auto walked = Walk(b->Tag(tag));
            if (b->Context()->Error() == 0) {
                EXPECT_EQ(Walk(f->Tag(tag)), walked) << tag;
            }
        }
        break;
    case Op::kWrite: {
        b->Context()->ClearError();
        int rc = b->Go(5);
        if (rc == 0) {
            ASSERT_EQ(0, b->Field("NAME")->AssignStr("written"));
            rc = b->Write(5);
        }
        if (rc != 0) {
            EXPECT_NE(0, b->Context()->Error());
            break;
        }
        f = fresh();
        ASSERT_TRUE(f && f->Go(5) == 0);
        EXPECT_EQ("written", Trim(f->Field("NAME")->Str())) << "a write answered success that is not in the file";
        break;
    }
    case Op::kAppend: {
        b->Context()->ClearError();
        int rc = b->AppendStart();
        if (rc == 0) {
            ASSERT_EQ(0, b->Field("NAME")->AssignStr("appended"));
            rc = b->Append();
        }
        if (rc != 0) {
            EXPECT_NE(0, b->Context()->Error());
            break;
        }
        const int32_t at = b->RecNo();
        f = fresh();
        ASSERT_TRUE(f && f->Go(at) == 0) << "record " << at << " appended, not in the file";
        EXPECT_EQ("appended", Trim(f->Field("NAME")->Str())) << "an append answered success that is not in the file";
        break;
    }
    }
    // Whatever the step gave, the holding station reads on as the files stand.
    f = fresh();
    ASSERT_NE(nullptr, f);
    ExpectReads(b, f);
    b->Context()->ClearError();
    const auto walked = Walk(b->Tag("NAMES"));
    EXPECT_EQ(0, b->Context()->Error());
    EXPECT_EQ(Walk(f->Tag("NAMES")), walked);
}

// A record a look-up found is read without a check of its own only right after the look-up: a
// file cut beneath between the two (a person's pause, here a program's run) is checked again, and
// the read past the cut gives an error, no fault.
class LookUpThenCut : public FilesBeneath {};

TEST_P(LookUpThenCut, TheReadOfTheRecordFoundChecksTheFileAgain)
{
    CLS_DbTag* names = b->Tag("NAMES");
    ASSERT_EQ(0, names->Seek("HIDE", 4));
    int32_t rec = names->RecNo();
    while (rec <= 1000 && names->Skip(1) == 1)
        rec = names->RecNo();
    ASSERT_GT(rec, 1000);
    const std::string key = names->Key();
    ASSERT_EQ(0, names->Seek(key.c_str(), key.size()));
    ASSERT_EQ(rec, names->RecNo());
    ASSERT_NO_FATAL_FAILURE(MakeChange(Change::kCutInPlace));
    b->Context()->ClearError();
    EXPECT_NE(0, b->Go(rec));
    EXPECT_NE(0, b->Context()->Error());
}

INSTANTIATE_TEST_SUITE_P(DbEngine, LookUpThenCut, testing::Values(Row{Change::kCutInPlace, Op::kLookUp}), Name);

std::vector<Row> AllRows()
{
    std::vector<Row> rows;
    for (int c = 0; c <= int(Change::kCreatedAnew); ++c)
        for (int o = 0; o <= int(Op::kAppend); ++o)
            rows.push_back({Change(c), Op(o)});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(DbEngine, FilesBeneath, testing::ValuesIn(AllRows()), Name);

}  // namespace
