// The material database's table engine, on tables of the material table's layout:
// - a scan of 100,000 records reading every field as text, beside dbfread on the same file
//   (goal: at most a tenth of dbfread's time);
// - a keyed look-up (lower-bound seek, with its check of what other stations changed, and the
//   record it finds read) in a tag of 100,000 keys, with another station on the table that
//   changes a record now and then, every record the current one, beside std::lower_bound in a
//   sorted vector of the same keys (goal: at most 3 times as long);
// - the look-up right after another station's write beside a look-up without it (goal: at most
//   100 times as long; the whole tag built anew took some 23,000);
// - on the material table's eight tags, with a second process writing: the first look-up after
//   1, 2, 10 and 100 writes there (each a save as the material window makes it, the table
//   flushed after each record), each beside the first look-up after a turn of that process
//   without writes, taken by turns with it and waited for the same way (goals: at most 2.5 times
//   after one write, 12 after 100; the ratio to a warm look-up shown beside), after 256 (the most the ring of the last changes beside the table holds: still
//   taken from it, shown without a goal) and after 300 (beyond the ring: the tag asked is built
//   anew, goal at most 60 ms), then the first look-up in another tag after those 300. Another
//   station is another machine: the second process runs on a CPU of its own (SV_BENCH_WRITER_CPU,
//   or the one after the CPU this bench is pinned to), while this process and the Wine server
//   stay where SV_BENCH_CPU pins them. The same figures with the second process on this
//   process's CPU are shown after them, without goals. Either way this process waits idle
//   through the other's turn and comes back to cold caches: the look-up after a turn without
//   writes alone costs 4 to 5 times a warm one;
// - a material save (the record, its journal, the ring, the index file when due) on tables of
//   1,000, 10,000 and 100,000 records, the mean of 1,000 saves (goal: at most 1.5 times as long
//   at 100,000 as at 1,000);
// - opening a 10,000-record table and building its eight tags, and the material database
//   object on that table with 200 classes opened (tags built), each beside one ReadFile of the
//   table and eight std::sorts of 10,000 keys cut from its records;
// - rewriting that table's index file, beside one WriteFile of the index file's bytes;
// - a class switch (the rows of another class), beside a linear scan of the table's records
//   comparing their class;
// - the CSV export of those 10,000 materials in 200 classes, beside one WriteFile of its bytes.
#include "materialdb/DbEngine.h"
#include "materialdb/MaterialCsv.h"
#include "materialdb/MaterialDb.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The least a table's tags need: the table read by one ReadFile and eight std::sorts of as many
// 32-byte keys cut from its records (the dBASE header gives where they start and their size).
double ReadAndSortMs(const std::string& path)
{
    return svbench::MedianOfMs(5, [&] {
        const std::string bytes = svbench::PlainRead(path.c_str());
        if (bytes.size() < 32)
            return;
        const size_t header = uint8_t(bytes[8]) | size_t(uint8_t(bytes[9])) << 8;
        const size_t size = uint8_t(bytes[10]) | size_t(uint8_t(bytes[11])) << 8;
        for (int tag = 0; tag < 8; ++tag) {
            std::vector<std::string> keys;
            for (size_t at = header; size > 40 && at + size <= bytes.size(); at += size)
                keys.emplace_back(bytes, at + 1 + size_t(tag) * (size - 40) / 8, 32);
            std::sort(keys.begin(), keys.end());
        }
    });
}

// A linear scan of the table's records for those whose first field is `value`.
double ScanMs(const std::string& path, const std::string& value, size_t* found)
{
    const std::string bytes = svbench::PlainRead(path.c_str());
    const size_t header = bytes.size() < 32 ? 0 : (uint8_t(bytes[8]) | size_t(uint8_t(bytes[9])) << 8);
    const size_t size = bytes.size() < 32 ? 0 : (uint8_t(bytes[10]) | size_t(uint8_t(bytes[11])) << 8);
    return svbench::MedianOfMs(20, [&] {
        *found = 0;
        for (size_t at = header; size > 0 && at + size <= bytes.size(); at += size)
            *found += bytes.compare(at + 1, value.size(), value) == 0;
    });
}

const DbFieldInfo kFields[] = {
    {"GROUP", 'C', 32, 0},    {"NAME", 'C', 32, 0},     {"CODE", 'C', 16, 0},
    {"CHARACT", 'C', 16, 0},  {"TYPE", 'C', 16, 0},     {"COLOR", 'C', 12, 0},
    {"UNIT", 'C', 5, 0},      {"CURRENCY", 'C', 5, 0},  {"DIMENSION", 'C', 16, 0},
    {"PRICE", 'N', 10, 3},    {"ARREA", 'N', 10, 3},    {"COEF", 'N', 10, 3},
    {"NOTE", 'C', 32, 0},     {"DBFCODE", 'N', 8, 0},
};
const DbTagInfo kTags[] = {
    {"NAMES", "UPPER(GROUP)+UPPER(TYPE)+UPPER(NAME)+UPPER(CODE)", nullptr, 0, 0},
    {"TYPES", "UPPER(GROUP)+UPPER(TYPE)", nullptr, 0, 0},
    {"CODES", "UPPER(GROUP)+UPPER(TYPE)+UPPER(CODE)+UPPER(NAME)", nullptr, 0, 0},
    {"COLORS", "UPPER(GROUP)+UPPER(TYPE)+UPPER(COLOR)+UPPER(NAME)", nullptr, 0, 0},
    {"NAMESALL", "UPPER(GROUP)+UPPER(NAME)+UPPER(CODE)", nullptr, 0, 0},
    {"CODESALL", "UPPER(GROUP)+UPPER(CODE)+UPPER(NAME)", nullptr, 0, 0},
    {"COLORSALL", "UPPER(GROUP)+UPPER(COLOR)+UPPER(NAME)", nullptr, 0, 0},
    {"ONLYTYPE", "TYPE", nullptr, DB_UNIQUE_CONTINUE, 0},
};

// A material table of `count` records: the header from the engine, the records put straight
// into the file (an append per record would time the disk, not the engine).
bool MakeTable(const std::string& path, int count)
{
    DeleteFileA(path.c_str());
    {
        CLS_DbContext ctx;
        if (!ctx.CreateTable(path.c_str(), kFields, 14))
            return false;
    }
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return false;
    char head[32];
    std::fread(head, 1, 32, f);
    const int headerLength = uint8_t(head[8]) | (uint8_t(head[9]) << 8);
    std::fseek(f, headerLength, SEEK_SET);
    unsigned seed = 7;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    std::vector<char> rec(221);
    for (int i = 0; i < count; ++i) {
        char buf[300];
        snprintf(buf, sizeof buf,
                 " %-32.32s%-32.32s%-16.16s%-16.16s%-16.16s%-12.12s%-5.5s%-5.5s%-16.16s"
                 "%10.3f%10.3f%10.3f%-32.32s%8d",
                 ("Class " + std::to_string(rnd() % 200)).c_str(),
                 ("Material " + std::to_string(rnd())).c_str(), ("C" + std::to_string(i)).c_str(),
                 "soft", ("Type " + std::to_string(rnd() % 9)).c_str(),
                 ("Color " + std::to_string(rnd() % 40)).c_str(), "m2", "EUR", "54\" x m",
                 (rnd() % 10000) / 100.0, double(rnd() % 30), 100.0, "note text", i + 1);
        memcpy(rec.data(), buf, 221);
        std::fwrite(rec.data(), 1, 221, f);
    }
    std::fputc(0x1A, f);
    head[4] = char(count & 0xFF);
    head[5] = char((count >> 8) & 0xFF);
    head[6] = char((count >> 16) & 0xFF);
    head[7] = char((count >> 24) & 0xFF);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(head, 1, 32, f);
    return std::fclose(f) == 0;
}

std::string UnixName(const std::string& path)
{
    typedef char*(CDECL * ToUnix)(const WCHAR*);
    ToUnix toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    if (!toUnix || !MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        return path;
    char* unix = toUnix(wide);
    if (!unix)
        return path;
    std::string s = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return s;
}

// dbfread's median time of five scans, parsed (`raw` 0) or as raw field bytes (1); negative
// when it cannot run. Python is a program of the Unix side: a small script times it there and
// leaves the time in a file, since Wine does not wait for a Unix process it starts.
double Dbfread(const std::string& dir, const std::string& path, int raw)
{
    const std::string py = dir + "dbengine_bench.py";
    const std::string result = dir + "dbengine_bench.txt";
    DeleteFileA(result.c_str());
    FILE* f = std::fopen(py.c_str(), "wb");
    if (!f)
        return -1;
    std::fprintf(f,
                 "import os, time\nfrom dbfread import DBF\ntimes = []\n"
                 "for _ in range(5):\n"
                 "    t0 = time.perf_counter()\n"
                 "    n = 0\n"
                 "    for r in DBF('%s', raw=%s, load=False):\n"
                 "        n += len(r)\n"
                 "    times.append(time.perf_counter() - t0)\n"
                 "open('%s.part', 'w').write('%%f' %% sorted(times)[2])\n"
                 "os.rename('%s.part', '%s')\n",
                 UnixName(path).c_str(), raw ? "True" : "False", UnixName(result).c_str(),
                 UnixName(result).c_str(), UnixName(result).c_str());
    std::fclose(f);
    std::string cmd = "/usr/bin/python3 " + UnixName(py);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // A Linux program: Wine forks and runs it and makes no handles for it, so the process
    // information holds stray numbers; closing them would end unrelated handles of this program.
    // Its result file is the answer.
    for (int waited = 0; waited < 180000; waited += 20) {
        if (FILE* r = std::fopen(result.c_str(), "rb")) {
            double t = -1;
            if (std::fscanf(r, "%lf", &t) != 1)
                t = -1;
            std::fclose(r);
            return t;
        }
        Sleep(20);
    }
    return -1;
}

// The CPUs this process may run on.
DWORD_PTR ReaderCpus()
{
    DWORD_PTR mine = 0, system = 0;
    return GetProcessAffinityMask(GetCurrentProcess(), &mine, &system) ? mine : 0;
}

// Another station is another machine: the second process runs on a CPU of its own, the one
// SV_BENCH_WRITER_CPU names or else the next one after this process's single CPU (0 when this
// process is not pinned to one CPU or there is no other).
DWORD_PTR WriterCpus(DWORD_PTR reader)
{
    DWORD_PTR mine = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &mine, &system))
        return 0;
    if (const char* named = std::getenv("SV_BENCH_WRITER_CPU")) {
        const int cpu = std::atoi(named);
        if (cpu >= 0 && cpu < int(8 * sizeof(DWORD_PTR)) && (system >> cpu & 1))
            return DWORD_PTR(1) << cpu;
    }
    if (reader == 0 || (reader & (reader - 1)) != 0)
        return 0;
    for (DWORD_PTR next = reader << 1; next; next <<= 1)
        if (system & next)
            return next;
    for (DWORD_PTR next = 1; next != reader; next <<= 1)
        if (system & next)
            return next;
    return 0;
}

// The second process: the table open at a station of its own, renaming the records each line of
// its input names ("<round> <rec> <rec> ...": record i of the line becomes "Moved <round + i>"),
// answering "done" on a line when they are written.
int WriterMain(const char* path, const char* cdx, DWORD_PTR cpus)
{
    if (cpus)
        SetProcessAffinityMask(GetCurrentProcess(), cpus);
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path);
    if (!t || !t->OpenIndex(cdx))
        return 1;
    CLS_DbField* name = t->Field("NAME");
    std::vector<char> line(1 << 16);
    while (std::fgets(line.data(), int(line.size()), stdin)) {
        char* p = line.data();
        long round = std::strtol(p, &p, 10);
        bool ok = true;
        for (;;) {
            char* end = nullptr;
            const long rec = std::strtol(p, &end, 10);
            if (end == p)
                break;
            p = end;
            char text[40];
            snprintf(text, sizeof text, "Moved %ld", ++round);
            // A save as the material window makes it: the record written, then the table flushed.
            ok = ok && t->Go(int32_t(rec)) == 0 && name->AssignStr(text) == 0 && t->Write(int32_t(rec)) == 0 &&
                 t->Flush() == 0;
        }
        std::printf(ok ? "done\n" : "failed\n");
        std::fflush(stdout);
    }
    return 0;
}

// The bench's end of the second process: its input and output.
class Writer
{
public:
    // On the CPUs `cpus` (0: where the system puts it).
    bool Start(const std::string& path, const std::string& cdx, DWORD_PTR cpus)
    {
        char exe[MAX_PATH];
        GetModuleFileNameA(nullptr, exe, MAX_PATH);
        SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        if (!CreatePipe(&childIn, &m_in, &sa, 0) || !CreatePipe(&m_out, &childOut, &sa, 0))
            return false;
        SetHandleInformation(m_in, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_out, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = childIn;
        si.hStdOutput = childOut;
        si.hStdError = childOut;
        std::string cmd = std::string("\"") + exe + "\" writer \"" + path + "\" \"" + cdx + "\" " + std::to_string(cpus);
        PROCESS_INFORMATION pi = {};
        const bool started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        CloseHandle(childIn);
        CloseHandle(childOut);
        if (!started)
            return false;
        CloseHandle(pi.hThread);
        m_process = pi.hProcess;
        return true;
    }
    // Renames the records there; true once they are written.
    bool Rename(int round, const std::vector<int32_t>& recs)
    {
        std::string line = std::to_string(round);
        for (int32_t r : recs)
            line += " " + std::to_string(r);
        line += "\n";
        DWORD put = 0;
        if (!WriteFile(m_in, line.data(), DWORD(line.size()), &put, nullptr) || put != line.size())
            return false;
        // Its answer in as few reads as it comes in ("done" and its line end at once).
        std::string answer;
        char part[64];
        DWORD got = 0;
        while (answer.find('\n') == std::string::npos && ReadFile(m_out, part, sizeof part, &got, nullptr) && got > 0)
            answer.append(part, got);
        return answer.compare(0, 4, "done") == 0;
    }
    ~Writer()
    {
        if (m_in)
            CloseHandle(m_in);  // the end of its input ends it
        if (m_process) {
            WaitForSingleObject(m_process, 10000);
            CloseHandle(m_process);
        }
        if (m_out)
            CloseHandle(m_out);
    }

private:
    HANDLE m_in = nullptr, m_out = nullptr, m_process = nullptr;
};

// A tag's keys and their records in the tag's order.
void WalkKeys(CLS_DbTag* g, std::vector<std::string>& keys, std::vector<int32_t>& recs)
{
    for (int r = g->Top(); r == 0;) {
        keys.emplace_back(g->Key());
        recs.push_back(g->RecNo());
        if (g->Skip(1) != 1)
            break;
    }
}

std::string Upper(std::string s)
{
    DbUpper(&s[0], s.size());
    return s;
}

// The first look-up after k writes at another station, on the material table's eight tags: a
// second process (on the CPUs `writerCpus`, 0: where the system puts it) renames k records (their
// keys move in every tag), then the look-up of the last one's new key in "NAMESALL" comes first;
// every renamed record is then looked up by its new key. Up to the ring of the last changes (256)
// the changes are taken from it; further behind, the tag is built anew. With `goals` the figures
// are judged, else shown. 0, 1 with a wrong answer, -1 when the bench could not run.
int AfterWrites(const std::string& dir, const std::string& big, DWORD_PTR writerCpus, bool goals)
{
    const char* where = goals ? "" : " (same CPU)";
    const std::string cdx8 = dir + "DBBENCH1E.CDX";
    DeleteFileA(cdx8.c_str());
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(big.c_str());
    if (!t || !t->CreateIndex(cdx8.c_str(), kTags, 8))
        return -1;
    CLS_DbTag* g = t->Tag("NAMESALL");
    std::vector<std::string> keys;
    std::vector<int32_t> recs;
    WalkKeys(g, keys, recs);
    int wrong = 0;
    auto lookUp = [&](size_t k) {
        while (k > 0 && keys[k - 1] == keys[k])
            --k;
        if (g->Seek(keys[k].c_str(), keys[k].size()) != 0 || g->RecNo() != recs[k] || t->Go(recs[k]) != 0)
            ++wrong;
    };
    const int lookups = 20000;
    std::vector<double> warmRuns;
    for (int run = 0; run < 5; ++run) {
        const double t0 = svbench::NowSeconds();
        for (int i = 0; i < lookups; ++i)
            lookUp((size_t(i + run * lookups) * 7919u) % keys.size());
        warmRuns.push_back((svbench::NowSeconds() - t0) / lookups);
    }
    const double warmUs = svbench::Median(warmRuns) * 1e6;
    std::printf("warm look-up on the 8 tags' table%s: %.2f us (median of 5 runs of %d), %d wrong\n", where, warmUs,
                lookups, wrong);
    Writer writer;
    if (!writer.Start(big, cdx8, writerCpus))
        return -1;
    // The reference of each first look-up after writes: the first look-up after a turn of the
    // other process in which it writes nothing, waited for the same way, by turns with it.
    int turns = 0;
    auto afterEmptyTurn = [&]() -> double {
        if (!writer.Rename(0, {}))
            return -1;
        const size_t k = (size_t(++turns) * 104729u + 7u) % keys.size();
        const double t0 = svbench::NowSeconds();
        lookUp(k);
        return svbench::NowSeconds() - t0;
    };
    CLS_DbField* group = t->Field("GROUP");
    CLS_DbField* code = t->Field("CODE");
    int round = 0;
    for (const int k : {1, 2, 10, 100, 256, 300}) {
        std::vector<double> firsts, empties;
        int wrongK = 0;
        for (int rep = 0; rep < 7; ++rep) {
            empties.push_back(afterEmptyTurn());
            if (empties.back() < 0)
                return -1;
            // The new keys, made before the writes from the fields that stay.
            std::vector<int32_t> batch;
            std::vector<std::string> moved;
            const int first = round;
            for (int w = 0; w < k; ++w) {
                const int32_t rec = recs[(size_t(++round) * 7919u + 13u) % recs.size()];
                if (t->Go(rec) != 0)
                    return -1;
                char name[40];
                snprintf(name, sizeof name, "%-32.32s", ("Moved " + std::to_string(round)).c_str());
                batch.push_back(rec);
                moved.push_back(Upper(std::string(group->Str()) + name + code->Str()));
            }
            if (!writer.Rename(first, batch))
                return -1;
            const double t0 = svbench::NowSeconds();
            const bool found = g->Seek(moved.back().c_str(), moved.back().size()) == 0 && t->Go(g->RecNo()) == 0;
            firsts.push_back(svbench::NowSeconds() - t0);
            // A record renamed twice in the batch is found by its last name.
            if (!found || g->RecNo() != batch.back())
                ++wrongK;
            for (size_t w = 0; w < batch.size(); ++w) {
                bool later = false;
                for (size_t v = w + 1; v < batch.size(); ++v)
                    later = later || batch[v] == batch[w];
                if (!later && (g->Seek(moved[w].c_str(), moved[w].size()) != 0 || g->RecNo() != batch[w]))
                    ++wrongK;
            }
        }
        const double firstUs = svbench::Median(firsts) * 1e6, emptyUs = svbench::Median(empties) * 1e6;
        std::printf("the first look-up after %d writes in another process%s, 8 tags: %.1f us (median of 7; "
                    "%.1f-%.1f), %d wrong; after a turn without writes, by turns with it: %.1f us; %.1f times a "
                    "warm look-up\n",
                    k, where, firstUs, *std::min_element(firsts.begin(), firsts.end()) * 1e6,
                    *std::max_element(firsts.begin(), firsts.end()) * 1e6, wrongK, emptyUs, firstUs / warmUs);
        char what[200];
        snprintf(what, sizeof what,
                 "first look-up after %d writes in another process%s (8 tags), against the first look-up after "
                 "its turn without writes",
                 k, where);
        if (!goals)
            std::printf("%s: %.1f %s\n", what, k == 300 ? firstUs / 1e3 : firstUs / emptyUs, k == 300 ? "ms" : "times");
        else if (k == 1)
            svbench::Figure(what, firstUs / emptyUs, " times", 2.5);
        else if (k == 100)
            svbench::Figure(what, firstUs / emptyUs, " times", 12.0);
        else if (k == 300)
            svbench::Figure("first look-up after 300 writes in another process (beyond the ring: the tag asked "
                            "built anew from 100000 records)",
                            firstUs / 1e3, " ms", 60.0);
        else
            std::printf("%s: %.1f times\n", what, firstUs / emptyUs);
        wrong += wrongK;
    }
    // Another tag, asked only now.
    CLS_DbTag* codes = t->Tag("CODES");
    const double t0 = svbench::NowSeconds();
    const int top = codes ? codes->Top() : -1;
    std::printf("then the first look-up in another tag%s: %.1f ms (%s)\n", where, (svbench::NowSeconds() - t0) * 1e3,
                top == 0 ? "found" : "not found");
    ctx.CloseAll();
    DeleteFileA(cdx8.c_str());
    return wrong || top != 0 ? 1 : 0;
}

// A material save as the material window makes it (the record read, a field changed, the
// record written, the table flushed) on a table of `count` records with the eight tags: the mean
// of 1,000 saves in ms, the index file written whenever it was due among them. Negative when it
// cannot run.
double SaveMs(const std::string& dir, int count)
{
    const std::string path = dir + "DBSAVE" + std::to_string(count) + ".DBF", cdx = path.substr(0, path.size() - 4) + ".CDX";
    DeleteFileA(cdx.c_str());
    if (!MakeTable(path, count))
        return -1;
    CLS_DbContext ctx;
    CLS_DbTable* t = ctx.OpenTable(path.c_str());
    if (!t || !t->CreateIndex(cdx.c_str(), kTags, 8))
        return -1;
    CLS_DbField* name = t->Field("NAME");
    const int saves = 1000;
    const double t0 = svbench::NowSeconds();
    for (int i = 0; i < saves; ++i) {
        const int32_t rec = int32_t(1 + (size_t(i) * 7919u) % size_t(count));
        const std::string text = "Saved " + std::to_string(i);
        if (t->Go(rec) != 0 || name->AssignStr(text.c_str()) != 0 || t->Write(rec) != 0 || t->Flush() != 0)
            return -1;
    }
    const double ms = (svbench::NowSeconds() - t0) * 1e3 / saves;
    ctx.CloseAll();
    DeleteFileA(path.c_str());
    DeleteFileA(cdx.c_str());
    DeleteFileA((path + ".chg").c_str());
    return ms;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalCsv = 131.0;
const double GoalDbopen = 2.2;
const double GoalLookup = 3.0;
const double GoalOpen = 2.7;
const double GoalRewrite = 13.8;
const double GoalSaveGrowth = 1.5;
const double GoalSwitch = 1.2;

// A save's cost as the table grows: at 1,000, 10,000 and 100,000 records. False when it cannot run.
bool SaveGrowth(const std::string& dir)
{
    double ms[3] = {};
    const int counts[3] = {1000, 10000, 100000};
    for (int i = 0; i < 3; ++i) {
        ms[i] = SaveMs(dir, counts[i]);
        if (ms[i] < 0)
            return false;
        std::printf("a material save on %d records (8 tags), mean of 1000 saves: %.3f ms\n", counts[i], ms[i]);
    }
    svbench::Ratio("a material save on 100000 records (mean of 1000)", ms[2], "the same on 1000 records", ms[0],
                   GoalSaveGrowth);
    return true;
}

int main(int argc, char** argv)
{
    if (argc == 5 && strcmp(argv[1], "writer") == 0)
        return WriterMain(argv[2], argv[3], DWORD_PTR(std::strtoull(argv[4], nullptr, 10)));
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    const std::string dir = tmp;
    const std::string big = dir + "DBBENCH1.DBF";
    const std::string small = dir + "DBBENCH2.DBF";
    const std::string smallCdx = dir + "DBBENCH2.CDX";
    const std::string bigCdx = dir + "DBBENCH1.CDX";
    if (!MakeTable(big, 100000) || !MakeTable(small, 10000)) {
        std::printf("cannot write the bench tables in %s\n", dir.c_str());
        return 1;
    }
    int rc = 0;

    // Scan.
    std::vector<double> scans;
    size_t bytes = 0;
    for (int run = 0; run < 5; ++run) {
        const double t0 = svbench::NowSeconds();
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(big.c_str());
        if (!t)
            return 1;
        bytes = 0;
        const int fields = t->FieldCount();
        for (int32_t r = 1; r <= t->RecordCount(); ++r) {
            t->Go(r);
            for (int i = 0; i < fields; ++i)
                bytes += strlen(t->FieldAt(i)->Str());
        }
        scans.push_back(svbench::NowSeconds() - t0);
    }
    const double scan = svbench::Median(scans);
    const double parsed = Dbfread(dir, big, 0);
    const double raw = Dbfread(dir, big, 1);
    std::printf("scan of 100000 records, every field as text: %.1f ms (%zu bytes)\n", scan * 1e3,
                bytes);
    if (parsed > 0 && raw > 0) {
        std::printf("dbfread on the same file: %.1f ms parsed, %.1f ms raw\n", parsed * 1e3,
                    raw * 1e3);
        // The goal is against dbfread as a reader uses it (fields parsed); the raw figure is
        // shown beside it.
        std::printf("against raw bytes: %.3f x\n", scan / raw);
        svbench::Ratio("scan of 100000 records, every field as text (medians of 5)", scan * 1e3,
                       "dbfread, fields parsed", parsed * 1e3, 0.1);
    } else {
        std::printf("dbfread could not be run\n");
    }

    // Keyed look-up in a tag of 100,000 keys.
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(big.c_str());
        const DbTagInfo tag = {"NAMESALL", kTags[4].expression, nullptr, 0, 0};
        DeleteFileA(bigCdx.c_str());
        if (!t || !t->CreateIndex(bigCdx.c_str(), &tag, 1))
            return 1;
        CLS_DbTag* g = t->Tag("NAMESALL");
        std::vector<std::string> keys;
        std::vector<int32_t> recs;
        WalkKeys(g, keys, recs);
        // The other station: the same table open in a context of its own. Before each run it
        // changes the NOTE of a record, which the run's first look-up must read as it is then
        // (that look-up takes in the change, which builds the tag anew: outside the time).
        CLS_DbContext otherCtx;
        CLS_DbTable* other = otherCtx.OpenTable(big.c_str());
        if (!other || !other->OpenIndex(bigCdx.c_str()))
            return 1;
        CLS_DbField* otherNote = other->Field("NOTE");
        CLS_DbField* note = t->Field("NOTE");
        int wrong = 0;
        const int lookups = 20000;
        std::vector<double> each;
        auto lookUp = [&](size_t k) {
            // The walk's answer for a lower bound is the first of equal keys.
            while (k > 0 && keys[k - 1] == keys[k])
                --k;
            if (g->Seek(keys[k].c_str(), keys[k].size()) != 0 || g->RecNo() != recs[k] || t->Go(recs[k]) != 0)
                ++wrong;
            return k;
        };
        for (int run = 0; run < 5; ++run) {
            const size_t changed = lookUp((size_t(run) * 15485863u) % keys.size());
            char text[40];
            snprintf(text, sizeof text, "changed in run %d", run);
            if (other->Go(recs[changed]) != 0 || otherNote->AssignStr(text) != 0 || other->Write(recs[changed]) != 0 ||
                other->Flush() != 0)
                return 1;
            const std::string expected = otherNote->Str();
            lookUp(changed);
            if (expected != note->Str())
                ++wrong;
            const double t0 = svbench::NowSeconds();
            for (int i = 0; i < lookups; ++i)
                lookUp((size_t(i + run * lookups) * 7919u) % keys.size());
            each.push_back((svbench::NowSeconds() - t0) / lookups);
        }
        const double best = svbench::Median(each);
        std::vector<std::string> sorted(keys);
        std::sort(sorted.begin(), sorted.end());
        size_t hits = 0;
        const double bound = svbench::MedianOfMs(5, [&] {
            for (int i = 0; i < lookups; ++i) {
                const std::string& k = keys[(size_t(i) * 7919u) % keys.size()];
                hits += std::lower_bound(sorted.begin(), sorted.end(), k) != sorted.end();
            }
        }) / lookups;
        std::printf("keyed look-up in a tag of %zu keys, another station on the table: %.2f us each (median of 5 "
                    "runs of %d), %d wrong; std::lower_bound in the sorted keys %.3f us (%zu found)\n",
                    keys.size(), best * 1e6, lookups, wrong, bound * 1e3, hits);
        svbench::Ratio("keyed look-up, another station on the table", best * 1e3, "std::lower_bound in the keys", bound,
                       GoalLookup);
        // The look-up right after another station's write, which takes that write in: the other
        // station changes a record's note (no key moves) or its name (its key moves in the
        // tag), and the look-up of the record's key as it is now must find it as written.
        CLS_DbField* otherName = other->Field("NAME");
        CLS_DbField* name = t->Field("NAME");
        std::vector<double> afterNote, afterName;
        for (int i = 0; i < 120; ++i) {
            const int32_t rec = recs[(size_t(i) * 104729u) % recs.size()];
            const bool rename = i % 2 == 1;
            char text[40];
            snprintf(text, sizeof text, rename ? "Renamed %d" : "note %d", i);
            CLS_DbField* f = rename ? otherName : otherNote;
            if (other->Go(rec) != 0 || f->AssignStr(text) != 0 || other->Write(rec) != 0)
                return 1;
            const std::string expected = f->Str();
            std::string key = std::string(other->Field("GROUP")->Str()) + otherName->Str() + other->Field("CODE")->Str();
            DbUpper(&key[0], key.size());
            const double t0 = svbench::NowSeconds();
            const bool found = g->Seek(key.c_str(), key.size()) == 0 && t->Go(g->RecNo()) == 0;
            const double t1 = svbench::NowSeconds();
            if (!found || g->RecNo() != rec || expected != (rename ? name : note)->Str())
                ++wrong;
            (rename ? afterName : afterNote).push_back(t1 - t0);
        }
        const double noteUs = svbench::Median(afterNote) * 1e6, nameUs = svbench::Median(afterName) * 1e6;
        std::printf("the look-up right after another station's write (median of %zu each): %.1f us after a note "
                    "changed, %.1f us after a name changed (its key moved); %d wrong\n",
                    afterNote.size(), noteUs, nameUs, wrong);
        // Taking in one record changed elsewhere costs what a few dozen look-ups do; the whole
        // tag built anew cost some 23,000.
        svbench::Figure("look-up after another station's write, against a look-up without it", nameUs / (best * 1e6),
                        " times", 100.0);
        if (wrong)
            rc = 1;
    }

    // The first look-up after k writes at another station, on the material table's eight tags: the
    // other station's process on another CPU than this one (the goals), then on the same CPU
    // (shown beside, without goals).
    {
        const DWORD_PTR reader = ReaderCpus();
        const DWORD_PTR writer = WriterCpus(reader);
        if (writer)
            std::printf("the other station's process on CPU mask %llx, this one on %llx\n", (unsigned long long)writer,
                        (unsigned long long)reader);
        else
            std::printf("the other station's process where the system puts it (no other CPU to pin it to)\n");
        const int other = AfterWrites(dir, big, writer, true);
        const int same = other < 0 ? other : AfterWrites(dir, big, reader, false);
        if (other < 0 || same < 0)
            return 1;
        if (other || same)
            rc = 1;
    }

    if (!SaveGrowth(dir))
        return 1;

    // Open a 10,000-record table and build its eight tags; rewrite its index file.
    {
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(small.c_str());
        DeleteFileA(smallCdx.c_str());
        if (!t || !t->CreateIndex(smallCdx.c_str(), kTags, 8))
            return 1;
    }
    std::vector<double> opens, rewrites;
    for (int run = 0; run < 5; ++run) {
        const double t0 = svbench::NowSeconds();
        CLS_DbContext ctx;
        CLS_DbTable* t = ctx.OpenTable(small.c_str());
        if (!t || !t->OpenIndex(smallCdx.c_str()))
            return 1;
        opens.push_back(svbench::NowSeconds() - t0);
        const double t1 = svbench::NowSeconds();
        if (t->Index()->Rewrite() != 0)
            return 1;
        rewrites.push_back(svbench::NowSeconds() - t1);
    }
    const double open = svbench::Median(opens), rewrite = svbench::Median(rewrites);
    const double readSort = ReadAndSortMs(small);
    const std::string index = svbench::PlainRead(smallCdx.c_str()), plainIndex = smallCdx + ".plain";
    const double indexWrite = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(plainIndex.c_str(), index); });
    DeleteFileA(plainIndex.c_str());
    std::printf("open a 10000-record table and build its 8 tags: %.1f ms; the table read and 8 std::sorts of its "
                "keys %.1f ms\n",
                open * 1e3, readSort);
    svbench::Ratio("open a 10000-record table and build its 8 tags", open * 1e3, "one ReadFile and 8 std::sorts",
                   readSort, GoalOpen);
    std::printf("rewrite its index file: %.1f ms; one WriteFile of its %zu bytes %.2f ms\n", rewrite * 1e3,
                index.size(), indexWrite);
    svbench::Ratio("rewrite its index file", rewrite * 1e3, "one WriteFile of its bytes", indexWrite, GoalRewrite);

    // The material database object: class table of 200 classes beside the 10,000 materials.
    {
        const std::string classes = dir + "DBBENCH2C.DBF";
        DeleteFileA(classes.c_str());
        {
            CLS_DbContext ctx;
            const DbFieldInfo f = {"GROUPNAME", 'C', 32, 0};
            CLS_DbTable* c = ctx.CreateTable(classes.c_str(), &f, 1);
            if (!c)
                return 1;
            std::vector<char> recs(200 * 33, ' ');
            for (int i = 0; i < 200; ++i) {
                const std::string n = "Class " + std::to_string(i);
                memcpy(recs.data() + i * 33 + 1, n.data(), n.size());
            }
            c->ReplaceRecords(recs.data(), 200);
        }
        SVBaseParams block = {};
        block.pszClassTable = classes.c_str();
        block.pszMaterialTable = small.c_str();
        std::vector<double> dbOpens, fills;
        size_t rows = 0;
        for (int run = 0; run < 5; ++run) {
            int result = 0;
            const double t0 = svbench::NowSeconds();
            CLS_MaterialDb db(nullptr, &block, &result);
            dbOpens.push_back(svbench::NowSeconds() - t0);
            if (result != 1)
                return 1;
            db.SetTypesAsSubclass(0);
            for (int cls = 1; cls <= 200; cls += 37) {
                db.SetClass(cls);
                db.SetType("default", 1);
                const double t1 = svbench::NowSeconds();
                db.FillRows(4);
                fills.push_back(svbench::NowSeconds() - t1);
                rows = size_t(db.Rows().Count());
            }
        }
        const double dbOpen = svbench::Median(dbOpens), fill = svbench::Median(fills);
        size_t scanned = 0;
        const double scan = ScanMs(small, "Class 38", &scanned);
        std::printf("material database on 10000 materials: opened in %.1f ms; the table read and 8 std::sorts %.1f "
                    "ms\n",
                    dbOpen * 1e3, readSort);
        svbench::Ratio("material database on 10000 materials, opened", dbOpen * 1e3, "one ReadFile and 8 std::sorts",
                       readSort, GoalDbopen);
        std::printf("class switch (%zu rows): %.2f ms; a linear scan of the records' class %.3f ms (%zu)\n", rows,
                    fill * 1e3, scan, scanned);
        svbench::Ratio("class switch", fill * 1e3, "a linear scan of the records", scan, GoalSwitch);
        {
            int result = 0;
            CLS_MaterialDb db(nullptr, &block, &result);
            const std::string csv = dir + "DBBENCH.CSV";
            const std::string headings[7] = {"Class", "Name", "Code", "Type", "Color", "Material job", "Note"};
            std::vector<double> exports;
            for (int run = 0; run < 5; ++run) {
                const double t0 = svbench::NowSeconds();
                if (result != 1 || !WriteMaterialCsv(db, csv.c_str(), ";", headings))
                    return 1;
                exports.push_back(svbench::NowSeconds() - t0);
            }
            const double best = svbench::Median(exports);
            const std::string text = svbench::PlainRead(csv.c_str());
            const double csvWrite = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(csv.c_str(), text); });
            std::printf("CSV export of 10000 materials in 200 classes: %.1f ms; one WriteFile of its %zu bytes %.2f ms\n",
                        best * 1e3, text.size(), csvWrite);
            svbench::Ratio("CSV export of 10000 materials in 200 classes", best * 1e3, "one WriteFile of its bytes",
                           csvWrite, GoalCsv);
            DeleteFileA(csv.c_str());
        }
        DeleteFileA(classes.c_str());
    }
    DeleteFileA(big.c_str());
    DeleteFileA(bigCdx.c_str());
    DeleteFileA(small.c_str());
    DeleteFileA(smallCdx.c_str());
    return rc;
}
