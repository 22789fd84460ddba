// A second station for the table engine's tests.
//   DbStress append <table> <station> <count>   appends records "S<station>-<i>"
//   DbStress churn <table> <seed>                appends, rewrites, deletes and packs until killed
// Every record it writes holds its own check: TXT is "id=<ID> gen=<GEN>".
#include "materialdb/DbEngine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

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

void Fill(CLS_DbTable* t, int32_t id, int32_t gen)
{
    char text[40];
    snprintf(text, sizeof text, "id=%ld gen=%ld", long(id), long(gen));
    t->Field("ID")->AssignInt(id);
    t->Field("GEN")->AssignInt(gen);
    t->Field("TXT")->AssignStr(text);
}

int Churn(const char* path, unsigned seed)
{
    srand(seed);
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t)
        return 10;
    std::string cdx(path);
    cdx = cdx.substr(0, cdx.size() - 4) + ".CDX";
    if (!t->OpenIndex(cdx.c_str()))
        return 11;
    int32_t next = 100000 + int32_t(seed % 1000) * 1000;
    for (int32_t gen = 1;; ++gen) {
        const int op = rand() % 10;
        if (op < 4 || t->RecordCount() < 3) {
            t->AppendStart();
            Fill(t, next++, gen);
            if (t->Append() != 0)
                return 12;
        } else if (op < 8) {
            const int32_t r = 1 + rand() % t->RecordCount();
            if (t->Go(r) != 0)
                return 13;
            Fill(t, t->Field("ID")->Int(), gen);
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "append")
        return Append(argv[2], atoi(argv[3]), atoi(argv[4]));
    if (argc == 4 && std::string(argv[1]) == "churn")
        return Churn(argv[2], unsigned(atoi(argv[3])));
    fprintf(stderr, "usage: DbStress append <table> <station> <count> | churn <table> <seed>\n");
    return 2;
}
