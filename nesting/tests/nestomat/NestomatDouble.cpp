// The automatic nesting library's stand-in, built as NESTOMAT.DLL into a folder of its own. When
// loaded it leaves a mark file beside itself, so a test can tell whether a copy was loaded.
#include "nesting/tests/nestomat/NestomatDouble.h"
#include <windows.h>
#include <cstring>

namespace {

// Lives as long as the loaded library. The call counter adds up, while the block is overwritten by
// each call; array entries beyond the latest counts keep what an earlier call left.
NestomatDoubleSeen g_seen;
NESTOMAT_RESULT g_answer[64];
int32_t g_answerCount = 0;
int32_t g_extra = 0;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(instance, path, MAX_PATH);
        // A path that does not fit returns the full buffer size, so only a shorter length is
        // accepted.
        if (n > 0 && n < MAX_PATH) {
            char* slash = strrchr(path, '\\');
            // The mark's name takes 12 bytes with its terminator, so 16 leaves enough room after
            // the slash.
            if (slash && size_t(slash - path) + 16 < MAX_PATH) {
                strcpy(slash + 1, "loaded.mark");
                HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                if (f != INVALID_HANDLE_VALUE)
                    CloseHandle(f);
            }
        }
    }
    // Loading succeeds even when the mark could not be written.
    return TRUE;
}

extern "C" {

__declspec(dllexport) int32_t NestomatDll(NESTOMAT_PARAM* p)
{
    ++g_seen.calls;
    g_seen.block = *p;
    const int32_t pieces = p->PieceCount < 64 ? p->PieceCount : 64;
    if (pieces > 0)
        memcpy(g_seen.pieces, p->Pieces, size_t(pieces) * sizeof(NESTOMAT_PIECE));
    // Finds the highest end of the pieces' point ranges: pieces covering 0 to 3 and 4 to 6 give 7.
    int32_t points = 0;
    for (int32_t i = 0; i < p->PieceCount; ++i)
        points = p->Pieces[i].FirstPoint + p->Pieces[i].PointCount > points ? p->Pieces[i].FirstPoint + p->Pieces[i].PointCount
                                                                            : points;
    if (points > 1024)
        points = 1024;
    if (points > 0)
        memcpy(g_seen.points, p->Points, size_t(points) * sizeof(NESTOMAT_POINT));
    if (g_answerCount > 0) {
        // The block is handed to the caller and not released here. With no answer set, the
        // caller's result fields stay untouched.
        auto* r = static_cast<NESTOMAT_RESULT*>(
            VirtualAlloc(nullptr, size_t(g_answerCount) * sizeof(NESTOMAT_RESULT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (r) {
            memcpy(r, g_answer, size_t(g_answerCount) * sizeof(NESTOMAT_RESULT));
            p->Results = r;
            p->ResultCount = g_answerCount;
        }
    }
    if (g_extra)
        p->Extra = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    return 0;
}

__declspec(dllexport) NestomatDoubleSeen* NestomatDoubleSeenBlock(void)
{
    return &g_seen;
}

__declspec(dllexport) void NestomatDoubleAnswer(const NESTOMAT_RESULT* results, int32_t n, int32_t withExtra)
{
    // Clamped to the answer array: -1 becomes 0 and 100 becomes 64. With 0, results is not read
    // and may be null.
    g_answerCount = n < 0 ? 0 : n > 64 ? 64 : n;
    if (g_answerCount)
        memcpy(g_answer, results, size_t(g_answerCount) * sizeof(NESTOMAT_RESULT));
    g_extra = withExtra;
}

}  // extern "C"
