// Appends pieces to an existing cut file the way a second station does: each piece under a lock
// of the whole file, at the append position, with the job count and the end records rewritten.
// Usage: CutAppender <file> <tag> <count>. Exit code 0 when every piece was appended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "drivers/cutfile/Pltcut.h"

namespace {

class AppendingCut : public DRV_PltCut {
public:
    bool OpenExisting(const char* path)
    {
        SetOption(20000, 8);
        if (Open(path, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE,
                 FILE_SHARE_READ | FILE_SHARE_WRITE, 0) != 1)
            return false;
        m_write = 1;
        return true;
    }
};

// A piece of many records, so that an interleaved writer would show.
void MakePiece(CLS_IOKUS& k, const std::string& name, int points)
{
    k.SetName(name.c_str(), "38", "F");
    tagAPOINT* pts = new tagAPOINT[points];
    for (int i = 0; i < points; ++i) {
        ATR a;
        a.SetPen(1, i > 0);
        pts[i] = tagAPOINT(static_cast<float>(i), static_cast<float>(i % 7), a);
    }
    k.SetPoints(pts, points, points);
    delete[] pts;
    k.boundaryBox = FRECT(0.0f, 6.0f, static_cast<float>(points - 1), 0.0f);
}

bool AppendOne(AppendingCut& drv, CLS_IOKUS& piece)
{
    if (!drv.Lock(0, -1))
        return false;
    bool ok = false;
    try {
        uint8_t job[PLT_JOB_SIZE];
        drv.Seek(0, 0);
        if (drv.Read(job, PLT_JOB_SIZE) == PLT_JOB_SIZE) {
            const int count = PLT_GetI16(job + PLT_JOB_COUNT_AT);
            const long at = drv.GetAppendPos();
            // A slow writer: a second writer that did not wait for the lock would write into
            // this gap.
            Sleep(3);
            drv.Seek(at, 0);
            ok = drv.WriteKus(piece, 1, 0) == at &&
                 drv.W_Job("", "Shared", count + 1, -25, 5) && drv.W_JobEnd() && drv.W_FileEnd();
        }
    } catch (...) {
        ok = false;
    }
    drv.UnLock();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: CutAppender file tag count\n");
        return 2;
    }
    const int count = std::atoi(argv[3]);
    AppendingCut drv;
    if (!drv.OpenExisting(argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 3;
    }
    // Start together with the other writer: tell the test this one is ready, wait for its go.
    const std::string ready = std::string("CutAppenderReady_") + argv[2];
    HANDLE readyEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready.c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "CutAppenderGo");
    if (readyEvent)
        SetEvent(readyEvent);
    if (go)
        WaitForSingleObject(go, 30000);
    for (int i = 0; i < count; ++i) {
        CLS_IOKUS piece;
        MakePiece(piece, std::string(argv[2]) + "-" + std::to_string(i), 40);
        if (!AppendOne(drv, piece)) {
            std::fprintf(stderr, "%s: piece %d not appended\n", argv[2], i);
            return 1;
        }
        // Leave the file to the other writers between two pieces.
        Sleep(15);
    }
    if (readyEvent)
        CloseHandle(readyEvent);
    if (go)
        CloseHandle(go);
    return 0;
}
