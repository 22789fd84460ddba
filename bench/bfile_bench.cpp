// Reading a 10 MB file byte by byte through CLS_BFile, stepping back one byte every 10 bytes
// as the plot and cut-file readers do. Reports the time and the number of ReadFile calls, beside
// one ReadFile of the whole file and a walk over its bytes.
#include "common/CLS_BFile.h"
#include "bench/BenchTimer.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using ReadFileFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
// Holds the address the import slot had before the swap; CountingReadFile forwards through it, so
// it must be set before the slot changes.
ReadFileFn g_realReadFile = nullptr;
long g_readCalls = 0;

// Takes ReadFile's place in the import table, so its signature and calling convention must match
// ReadFile's exactly.
BOOL WINAPI CountingReadFile(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED ov)
{
    ++g_readCalls;
    return g_realReadFile(h, buf, n, got, ov);
}

// Points this program's import of ReadFile at the counter.
bool HookReadFile()
{
    // Offsets in the executable's headers are relative to its load address, hence base is added to
    // each. Only calls through this module's own import table are counted.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
    // A descriptor whose Name is zero ends the table.
    for (; imp->Name; ++imp) {
        // The two tables run in parallel: one keeps the imported names, the other holds the
        // addresses the loader filled in. The name is found in the first and the same position
        // patched in the second.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<const char*>(byName->Name), "ReadFile") != 0)
                continue;
            DWORD old;
            // The slot may lie in a read-only page, so it is made writable for the swap and its
            // old protection put back after.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            g_realReadFile = reinterpret_cast<ReadFileFn>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&CountingReadFile);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalBFile = 18.5;

int main()
{
    const int32_t size = 10 * 1024 * 1024;
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "bfb", 0, name);
    {
        std::string block(1 << 20, '\0');
        // The i / 97 term shifts the pattern, which would otherwise repeat every 256 bytes.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char(i * 31 + i / 97);
        CLS_File out(name, CREATE_ALWAYS, GENERIC_WRITE, 0, 0);
        for (int i = 0; i < size / int(block.size()); ++i)
            out.Write(block.data(), uint32_t(block.size()));
    }
    if (!HookReadFile()) {
        printf("ReadFile import not found\n");
        return 1;
    }

    CLS_BFile f(name, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ, 0);
    const double t0 = svbench::NowSeconds();
    long bytes = 0, stepsBack = 0;
    unsigned sum = 0;
    unsigned char c;
    // Every tenth read is undone by one byte, so ten reads advance nine. For 10,485,760 bytes that
    // makes 1,165,084 steps back and 11,650,844 reads.
    while (f.Read(&c, 1) == 1) {
        sum += c;
        if (++bytes % 10 == 0) {
            f.Seek(-1, FILE_CURRENT);
            ++stepsBack;
        }
    }
    const double s = svbench::NowSeconds() - t0;
    printf("bytes read %ld (file %ld, %ld steps back), checksum %u\n", bytes, long(size),
        stepsBack, sum);
    printf("ReadFile calls %ld (a call per %.0f bytes)\n", g_readCalls,
        g_readCalls ? double(size) / g_readCalls : 0.0);
    // MB/s counts the file's size, while the time per byte counts every read, repeats included.
    printf("time %.3f s, %.1f MB/s, %.1f ns per byte read\n", s, size / s / 1e6, s * 1e9 / bytes);
    f.Close();
    // This sum takes each byte once, whereas the first also adds the bytes read again, so the two
    // checksums need not agree.
    unsigned plainSum = 0;
    const double plain = svbench::MedianOfMs(3, [&] {
        const std::string all = svbench::PlainRead(name);
        unsigned total = 0;
        for (unsigned char b : all)
            total += b;
        plainSum = total;
    });
    printf("one ReadFile of the file and a walk over its bytes: %.2f ms (checksum %u)\n", plain, plainSum);
    // s is in seconds and the reference in milliseconds.
    svbench::Ratio("CLS_BFile byte by byte", s * 1000.0, "one ReadFile and a walk of the bytes", plain, GoalBFile);
    DeleteFileA(name);
    return 0;
}
