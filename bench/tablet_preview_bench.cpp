// The save dialog's preview of a selected cut file: a 50 MB file on a network drive previewed
// (only its job record is read, through the handle), beside the platform's least for it (the file
// opened, its first 4 KB read by one ReadFile, closed), and beside reading it the usual way,
// which takes a local working copy first.
#include "tablet/SaveDialog.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/cutfile/PltcutFormat.h"
#include "common/tests/support/WineDrive.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A cut file of about `bytes` bytes: the job record, then pieces of 1,000 points each.
bool WriteBigCutFile(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> job(PLT_JOB_SIZE, 0), piece;
    job[0] = PLT_JOB;
    job[1] = uint8_t(PLT_JOB_SIZE - 2);
    job[2] = 25;
    job[4] = 5;
    memcpy(&job[PLT_JOB_STYLEFILE_AT], "Digitise", 8);
    memcpy(&job[PLT_JOB_STYLENAME_AT], "BIG", 3);
    piece.push_back(PLT_PIECESTART);
    piece.push_back(0);
    for (int i = 0; i < 1000; ++i) {
        const uint8_t rec[12] = {PLT_POINT, 10, 1, 0};
        piece.insert(piece.end(), rec, rec + 12);
    }
    const size_t pieces = bytes / piece.size();
    job[PLT_JOB_COUNT_AT] = uint8_t(std::min<size_t>(pieces, 32767) & 0xFF);
    job[PLT_JOB_COUNT_AT + 1] = uint8_t(std::min<size_t>(pieces, 32767) >> 8);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    bool ok = WriteFile(h, job.data(), DWORD(job.size()), &n, nullptr) != 0;
    for (size_t i = 0; ok && i < pieces; ++i)
        ok = WriteFile(h, piece.data(), DWORD(piece.size()), &n, nullptr) != 0;
    const uint8_t end[4] = {PLT_JOBEND, 0, PLT_FILEEND, 0};
    ok = ok && WriteFile(h, end, 4, &n, nullptr);
    CloseHandle(h);
    return ok;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalPreview = 2.6;

int main()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string share = std::string(temp) + "svbench_share";
    CreateDirectoryA(share.c_str(), nullptr);
    if (!WriteBigCutFile(share + "\\big.cut", 50u << 20)) {
        printf("cannot write the 50 MB cut file\n");
        return 1;
    }
    const std::string unix = svtest::WineUnixPath(share + "\\");
    const bool remote = !unix.empty() && svtest::DefineWineDrive('r', unix.c_str());
    const std::string path = remote ? "R:\\big.cut" : share + "\\big.cut";
    std::string text;
    const double preview = svbench::MedianOfMs(5, [&] { ReadFilePreview(path.c_str(), &text); });
    const double full = svbench::MedianOfMs(1, [&] {
        DRV_PltCut d(path.c_str());
        (void)d.GetNumPieces();
    });
    const double head = svbench::MedianOfMs(5, [&] {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char block[4096];
        DWORD n = 0;
        if (h != INVALID_HANDLE_VALUE) {
            ReadFile(h, block, sizeof block, &n, nullptr);
            CloseHandle(h);
        }
    });
    printf("%s\n", text.c_str());
    printf("preview of a 50 MB cut file%s: %.2f ms; its first 4 KB read by one ReadFile %.3f ms; opened for reading: "
           "%.1f ms\n",
           remote ? " on a network drive" : "", preview, head, full);
    svbench::Ratio(remote ? "preview of a 50 MB cut file on a network drive" : "preview of a 50 MB cut file", preview,
                   "its first 4 KB read", head, GoalPreview);
    if (remote)
        svtest::DefineWineDrive('r', nullptr);
    DeleteFileA((share + "\\big.cut").c_str());
    RemoveDirectoryA(share.c_str());
    return 0;
}
