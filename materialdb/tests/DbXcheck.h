// What the tests leave for the outside readers (dbf_xcheck.py): a table, its index and what
// the engine says they hold.
#pragma once
#include "materialdb/DbEngine.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tables the outside readers check, with what they must find there.
inline std::string XcheckDir()
{
    const std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\dbf_xcheck";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// A folder of the test's own below the build folder: <group>\\<name>.
inline std::string TestFolder(const std::string& group, const std::string& name)
{
    const std::string base = std::string(SV_TEST_BINARY_DIR) + "\\" + group;
    CreateDirectoryA(base.c_str(), nullptr);
    const std::string d = base + "\\" + name;
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t a = 0;
    while (a < s.size() && s[a] == ' ')
        ++a;
    return s.substr(a);
}

// A tag's keys (trimmed) and records, walked from its top.
inline std::vector<std::pair<std::string, int32_t>> Walk(CLS_DbTag* tag)
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (int rc = tag->Top(); rc == 0;) {
        out.emplace_back(Trim(tag->Key()), tag->RecNo());
        if (tag->Skip(1) != 1)
            break;
    }
    return out;
}

inline std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// What a reader must find in a table: every field, every record (mark and values) and every
// tag's keys in order.
inline void WriteExpectation(CLS_DbTable* t, const std::string& name)
{
    std::string j = "{\"table\": " + JsonText(name + ".DBF") + ", \"fields\": [";
    for (int i = 0; i < t->FieldCount(); ++i) {
        CLS_DbField* f = t->FieldAt(i);
        char buf[200];
        snprintf(buf, sizeof buf, "%s[%s, \"%c\", %d, %d]", i ? ", " : "",
                 JsonText(f->Name()).c_str(), f->Type(), f->Width(), f->Decimals());
        j += buf;
    }
    j += "], \"records\": [";
    for (int32_t r = 1; r <= t->RecordCount(); ++r) {
        t->Go(r);
        j += std::string(r > 1 ? ", " : "") + "{\"deleted\": " + (t->Deleted() ? "true" : "false") +
             ", \"values\": {";
        for (int i = 0; i < t->FieldCount(); ++i) {
            CLS_DbField* f = t->FieldAt(i);
            const std::string v = Trim(f->Str());
            j += std::string(i ? ", " : "") + JsonText(f->Name()) + ": ";
            if (f->Type() == 'C')
                j += JsonText(v);
            else
                j += v.empty() ? "null" : v;
        }
        j += "}}";
    }
    j += "], \"tags\": {";
    if (CLS_DbIndex* x = t->Index()) {
        for (int i = 0; i < x->TagCount(); ++i) {
            CLS_DbTag* tag = x->TagAt(i);
            j += std::string(i ? ", " : "") + JsonText(tag->Name()) + ": [";
            bool first = true;
            for (int rc = tag->Top(); rc == 0;) {
                j += std::string(first ? "" : ", ") + "[" + JsonText(Trim(tag->Key())) + ", " +
                     std::to_string(tag->RecNo()) + "]";
                first = false;
                if (tag->Skip(1) != 1)
                    break;
            }
            j += "]";
        }
    }
    j += "}}";
    WriteBytes(XcheckDir() + "\\" + name + ".expect.json", j);
}


// Copies the table (and its index, when it has one) beside its expectation.
inline void LeaveForReaders(CLS_DbContext& ctx, CLS_DbTable* t, const std::string& name)
{
    const std::string table = t->Path();
    const std::string index = t->Index() ? t->Index()->Path() : "";
    WriteExpectation(t, name);
    ctx.CloseAll();
    CopyFileA(table.c_str(), (XcheckDir() + "\\" + name + ".DBF").c_str(), FALSE);
    if (!index.empty())
        CopyFileA(index.c_str(), (XcheckDir() + "\\" + name + ".CDX").c_str(), FALSE);
}

}  // namespace
