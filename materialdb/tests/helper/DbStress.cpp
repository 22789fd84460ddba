// A second station for the table engine's tests.
//   DbStress append <table> <station> <count>   appends records "S<station>-<i>"
//   DbStress churn <table> <seed>                appends, rewrites, deletes and packs until killed
//   DbStress station <table> <station> <rounds> <seed> <log> <other log>
//                                                adds, edits, deletes and looks up by key at
//                                                random; every change it has made lands in its
//                                                log, and each look-up of the last change in the
//                                                other station's log must find it
//   DbStress hold <table> <stop file>            keeps the table open until the file exists
//   DbStress pack <table>                        packs the table: exit 0, 3 when it is in use
//   DbStress create <table>                      creates the table anew (the fields of the stress
//                                                tables): exit 0, 3 when it is in use
//   DbStress reopen <table> <stop file>          opens the table with its index and closes it
//                                                again and again until the file exists
//   DbStress set <table> <record> <field> <text> writes one field of a record (with the index
//                                                beside the table, when there is one)
//   DbStress delete <table> <record>             marks a record deleted
//   DbStress flip <table> <record>               rewrites one record, generation 1 and 2 in turn,
//                                                until killed
// Every record it writes holds its own check: TXT is "id=<ID> gen=<GEN>" (churn) or
// "<KEY> <GEN>" (station).
#include "materialdb/DbEngine.h"
#include "materialdb/tests/helper/StressRecord.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

int Append(const char* path, int station, int count)
{
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t)
        return 10;
    CLS_DbField* id = t->Field("ID");
    CLS_DbField* txt = t->Field("TXT");
    if (!id || !txt)
        return 11;
    for (int i = 0; i < count; ++i) {
        char text[40];
        snprintf(text, sizeof text, "S%d-%d", station, i);
        t->AppendStart();
        id->AssignInt(station * 100000 + i);
        txt->AssignStr(text);
        if (t->Append() != 0 || t->Flush() != 0)
            return 12;
    }
    return 0;
}

// The table and its compound index beside it; null with *failed 10 (table) or 11 (index).
CLS_DbTable* OpenWithIndex(CLS_DbContext& ctx, const char* path, int* failed)
{
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t) {
        *failed = 10;
        return nullptr;
    }
    std::string cdx(path);
    cdx = cdx.substr(0, cdx.size() - 4) + ".CDX";
    if (!t->OpenIndex(cdx.c_str())) {
        *failed = 11;
        return nullptr;
    }
    return t;
}

int Churn(const char* path, unsigned seed)
{
    srand(seed);
    CLS_DbContext ctx;
    int failed = 0;
    CLS_DbTable* t = OpenWithIndex(ctx, path, &failed);
    if (!t)
        return failed;
    int32_t next = 100000 + int32_t(seed % 1000) * 1000;
    for (int32_t gen = 1;; ++gen) {
        const int op = rand() % 10;
        if (op < 4 || t->RecordCount() < 3) {
            t->AppendStart();
            StressFill(t, next++, gen);
            if (t->Append() != 0)
                return 12;
        } else if (op < 8) {
            const int32_t r = 1 + rand() % t->RecordCount();
            if (t->Go(r) != 0)
                return 13;
            StressFill(t, t->Field("ID")->Int(), gen);
            if (t->Write(r) != 0)
                return 14;
        } else if (op == 8) {
            if (t->Go(1 + rand() % t->RecordCount()) != 0 || t->Delete() != 0)
                return 15;
        } else {
            if (t->Pack() != 0)
                return 16;
        }
        if (t->Flush() != 0)
            return 17;
    }
}

std::string Padded(const std::string& s, size_t n)
{
    std::string p = s;
    p.resize(n, ' ');
    return p;
}

// The last line of the other station's log, or "".
std::string LastLine(const char* path)
{
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

int Station(const char* path, int station, int rounds, unsigned seed, const char* log, const char* otherLog)
{
    srand(seed * 7919u + unsigned(station));
    CLS_DbContext ctx;
    int failed = 0;
    CLS_DbTable* t = OpenWithIndex(ctx, path, &failed);
    if (!t)
        return failed;
    CLS_DbTag* tag = t->Tag("KEYS");
    CLS_DbField* key = t->Field("KEY");
    CLS_DbField* gen = t->Field("GEN");
    CLS_DbField* txt = t->Field("TXT");
    if (!tag || !key || !gen || !txt)
        return 12;
    FILE* out = fopen(log, "a");
    if (!out)
        return 13;
    std::map<std::string, int> live;  // own keys not deleted, and their generation
    int next = 0, lookups = 0, stale = 0;
    auto find = [&](const std::string& k) -> int32_t {
        const std::string padded = Padded(k, size_t(key->Width()));
        if (tag->Seek(padded.c_str(), padded.size()) != 0 || tag->Key() != padded)
            return 0;
        return tag->RecNo();
    };
    for (int round = 0; round < rounds; ++round) {
        const int op = rand() % 4;
        char line[120];
        if (op == 0 || live.empty()) {
            char k[16];
            snprintf(k, sizeof k, "S%d-%d", station, next++);
            t->AppendStart();
            key->AssignStr(k);
            gen->AssignInt(1);
            txt->AssignStr((std::string(k) + " 1").c_str());
            if (t->Append() != 0 || t->Flush() != 0) {
                fprintf(stderr, "station %d: add %s failed, error %d\n", station, k, ctx.Error());
                return 20;
            }
            live[k] = 1;
            snprintf(line, sizeof line, "add %s 1\n", k);
        } else if (op == 1 || op == 2) {
            auto it = live.begin();
            std::advance(it, rand() % int(live.size()));
            const int32_t rec = find(it->first);
            if (rec == 0 || t->Go(rec) != 0) {
                fprintf(stderr, "station %d: own %s not found, error %d\n", station, it->first.c_str(),
                        ctx.Error());
                return 21;
            }
            const int g = it->second + 1;
            if (op == 1) {
                gen->AssignInt(g);
                txt->AssignStr((it->first + " " + std::to_string(g)).c_str());
                if (t->Write(rec) != 0 || t->Flush() != 0) {
                    fprintf(stderr, "station %d: edit %s failed, error %d\n", station, it->first.c_str(),
                            ctx.Error());
                    return 22;
                }
                it->second = g;
                snprintf(line, sizeof line, "edit %s %d\n", it->first.c_str(), g);
            } else {
                if (t->Delete() != 0 || t->Flush() != 0) {
                    fprintf(stderr, "station %d: delete %s failed, error %d\n", station, it->first.c_str(),
                            ctx.Error());
                    return 23;
                }
                snprintf(line, sizeof line, "del %s\n", it->first.c_str());
                live.erase(it);
            }
        } else {
            // The other station's last change, acknowledged in its log: it must be found.
            const std::string last = LastLine(otherLog);
            if (last.empty())
                continue;
            char verb[8] = "", k[16] = "";
            int g = 0;
            if (sscanf(last.c_str(), "%7s %15s %d", verb, k, &g) < 2 || strcmp(verb, "done") == 0)
                continue;
            ++lookups;
            const int32_t rec = find(k);
            if (rec == 0 || t->Go(rec) != 0) {
                ++stale;
                fprintf(stderr, "station %d: %s not found\n", station, last.c_str());
            } else if (strcmp(verb, "del") == 0 ? !t->Deleted() : (!t->Deleted() && gen->Int() < g)) {
                ++stale;
                fprintf(stderr, "station %d: %s found as gen %d deleted %d\n", station, last.c_str(),
                        int(gen->Int()), t->Deleted());
            }
            continue;
        }
        fputs(line, out);
        fflush(out);
    }
    fprintf(out, "done %d %d\n", lookups, stale);
    fclose(out);
    return stale ? 30 : 0;
}

int Hold(const char* path, const char* stop)
{
    CLS_DbContext ctx;
    if (!ctx.OpenTable(path))
        return 10;
    // The table is open: the test waiting on the other side may go on (<stop>.ready).
    const std::string ready = std::string(stop) + ".ready";
    HANDLE f = CreateFileA(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 11;
    CloseHandle(f);
    for (int i = 0; i < 6000 && GetFileAttributesA(stop) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(10);
    return 0;
}

// Exit 0 done, 3 refused as the table is in use, 4 another failure (its code printed).
int Done(CLS_DbContext& ctx, bool ok, const char* what)
{
    if (ok)
        return 0;
    fprintf(stderr, "%s: error %d\n", what, ctx.Error());
    return ctx.Error() == DB_ERR_IN_USE ? 3 : 4;
}

int Pack(const char* path)
{
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t)
        return Done(ctx, false, "open");
    return Done(ctx, t->Pack() == 0, "pack");
}

int Create(const char* path)
{
    CLS_DbContext ctx;
    const DbFieldInfo fields[] = {{"ID", 'N', 8, 0}, {"GEN", 'N', 8, 0}, {"TXT", 'C', 30, 0}};
    return Done(ctx, ctx.CreateTable(path, fields, 3) != nullptr, "create");
}

int Reopen(const char* path, const char* stop)
{
    int opened = 0;
    for (int i = 0; i < 20000 && GetFileAttributesA(stop) == INVALID_FILE_ATTRIBUTES; ++i) {
        CLS_DbContext ctx;
        int failed = 0;
        if (!OpenWithIndex(ctx, path, &failed)) {
            fprintf(stderr, "reopen: open %d failed, error %d\n", i, ctx.Error());
            return failed;
        }
        if (ctx.CloseAll() != 0) {
            fprintf(stderr, "reopen: close %d failed, error %d\n", i, ctx.Error());
            return 12;
        }
        ++opened;
    }
    return opened > 0 ? 0 : 13;
}

// One station's edit of one field (`field` null: a deletion), as a station of the material
// database makes it: read, change, write, flush.
int SetField(const char* path, int32_t rec, const char* field, const char* text)
{
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t)
        return 10;
    std::string cdx(path);
    cdx = cdx.substr(0, cdx.size() - 4) + ".CDX";
    if (GetFileAttributesA(cdx.c_str()) != INVALID_FILE_ATTRIBUTES && !t->OpenIndex(cdx.c_str()))
        return 11;
    if (t->Go(rec) != 0)
        return 12;
    if (!field)
        return t->Delete() == 0 && t->Flush() == 0 ? 0 : 13;
    CLS_DbField* f = t->Field(field);
    if (!f || f->AssignStr(text) != 0)
        return 14;
    return t->Write(rec) == 0 && t->Flush() == 0 ? 0 : 15;
}

// A station that saves one record again and again (generation 2, 1, 2, ...) as it finds it,
// its deletion mark included.
int Flip(const char* path, int32_t rec)
{
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t)
        return 10;
    for (;;) {
        if (t->Go(rec) != 0)
            return 11;
        StressFill(t, t->Field("ID")->Int(), 3 - t->Field("GEN")->Int());
        if (t->Write(rec) != 0 || t->Flush() != 0)
            return 12;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "append")
        return Append(argv[2], atoi(argv[3]), atoi(argv[4]));
    if (argc == 4 && std::string(argv[1]) == "churn")
        return Churn(argv[2], unsigned(atoi(argv[3])));
    if (argc == 8 && std::string(argv[1]) == "station")
        return Station(argv[2], atoi(argv[3]), atoi(argv[4]), unsigned(atoi(argv[5])), argv[6], argv[7]);
    if (argc == 4 && std::string(argv[1]) == "hold")
        return Hold(argv[2], argv[3]);
    if (argc == 3 && std::string(argv[1]) == "pack")
        return Pack(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "create")
        return Create(argv[2]);
    if (argc == 4 && std::string(argv[1]) == "reopen")
        return Reopen(argv[2], argv[3]);
    if (argc == 6 && std::string(argv[1]) == "set")
        return SetField(argv[2], atoi(argv[3]), argv[4], argv[5]);
    if (argc == 4 && std::string(argv[1]) == "flip")
        return Flip(argv[2], atoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "delete")
        return SetField(argv[2], atoi(argv[3]), nullptr, nullptr);
    fprintf(stderr, "usage: DbStress append <table> <station> <count> | churn <table> <seed>\n");
    return 2;
}
