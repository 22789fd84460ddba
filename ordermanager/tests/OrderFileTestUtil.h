// Cut files and orders for the order-file tests, built in a scratch folder of the process.
#pragma once
#include "ordermanager/tests/OrderTestUtil.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/SvHeap.h"
#include "common/tests/FileFixtures.h"
#include "drivers/cutfile/Pltcut.h"
#include "ordermanager/order/OrderFile.h"
#include "ordermanager/order/OrderIO.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ordertest {

inline std::string ReadBytes(const std::string& path) { return filefix::ReadAll(path); }
inline void WriteBytes(const std::string& path, const std::string& data) { filefix::WriteAll(path, data); }

inline bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// One piece of a cut file: names and a square outline of `side` at (x, y) with `points`
// points on its boundary plus an inner line.
struct CutPiece {
    const char* name;
    const char* size;
    const char* width;
    float x, y, side;
    int points = 5;
};

inline void SetOutline(CLS_IOKUS& r, const CutPiece& p)
{
    std::vector<tagAPOINT> pts;
    ATR down;
    down.SetPen(1, 1);
    ATR up;
    up.SetPen(1, 0);
    const int n = p.points < 5 ? 5 : p.points;
    for (int i = 0; i < n - 1; ++i) {
        const float t = float(i) / float(n - 1) * 4.0f;
        const int edge = int(t);
        const float f = t - float(edge);
        float px = p.x, py = p.y;
        switch (edge) {
        case 0: px += f * p.side; break;
        case 1: px += p.side; py += f * p.side; break;
        case 2: px += p.side - f * p.side; py += p.side; break;
        default: py += p.side - f * p.side; break;
        }
        pts.emplace_back(float(int(px)), float(int(py)), i == 0 ? up : down);
    }
    pts.emplace_back(p.x, p.y, down);
    const int boundary = int(pts.size());
    pts.emplace_back(p.x + 2, p.y + 2, up);
    pts.emplace_back(p.x + p.side - 2, p.y + p.side - 2, down);
    r.SetPoints(pts.data(), int(pts.size()), boundary);
}

// Writes a cut file of the pieces; the records of what was written (names 1-6, outline and
// source-file position), as an import would bring them into an order. cutMode is the writer's:
// 0 labels the pieces with pen-up points, 1 with a direction record as the write-back does.
inline std::vector<CLS_IOKUS> WriteCutFile(const std::string& path, const char* style,
                                           const std::vector<CutPiece>& pieces, int cutMode = 0)
{
    std::vector<CLS_IOKUS> out;
    DRV_PltCut w;
    std::string p = path;
    EXPECT_EQ(1, w.Create(const_cast<char*>(p.c_str())));
    w.Lock(0, -1);  // one lock for the whole file, as the program's writers take it
    EXPECT_EQ(1, w.W_Job("STYLE.CUT", style, int(pieces.size()), 0, 0));
    for (const CutPiece& cp : pieces) {
        CLS_IOKUS r = Record(cp.name, cp.size, cp.width, style, path.c_str(), "STYLE.CUT");
        SetOutline(r, cp);
        const long at = w.WriteKus(r, cutMode, 1);
        EXPECT_GT(at, 0);
        r.filePosition = uint32_t(at);
        out.push_back(r);
    }
    w.W_JobEnd();
    w.W_FileEnd();
    w.Close();
    return out;
}

// Brings the records into the order as an import does: one cut file and its style entry.
inline void Import(CLS_Order& order, const std::string& cutPath, const char* style,
                   const std::vector<CLS_IOKUS>& records)
{
    const int k = order.files->cutFiles.Add(cutPath.c_str(), -1, -1, 0);
    order.files->styles.Add(style, k, 1);
    for (const CLS_IOKUS& r : records) {
        ASSERT_GE(order.pieces->AddOrMerge(r), 0);
        order.sizes->Add(r.name2, 0);
        order.widths->Add(r.name3, 0);
    }
}

inline std::string Outlines(const CLS_OrderPieces& ps)
{
    std::string o;
    char line[96];
    for (uint32_t i = 0; i < ps.GetCount(); ++i)
        for (int j = 0; j < ps.GetPiece(int(i))->GetVariantCount(); ++j) {
            const CLS_PieceVariant* v = ps.GetVariant(int(i), j);
            snprintf(line, sizeof line, "%u/%d: %u %u\n", i, j, v->outlineCount, v->outlineBoundaryCount);
            o += line;
            for (uint32_t k = 0; k < v->outlineCount; ++k) {
                snprintf(line, sizeof line, " %.3f %.3f %u\n", double(v->outline[k].x),
                         double(v->outline[k].y), unsigned(v->outline[k].atr.IsPen()));
                o += line;
            }
        }
    return o;
}

// The outlines the cut-file reader gives for each variant, read from the variant's own source
// cut file on the disk: what a load must bring back from the stored copies.
inline std::string SourceOutlines(const CLS_OrderPieces& ps)
{
    CLS_OrderPieces copy;
    for (uint32_t i = 0; i < ps.GetCount(); ++i) {
        const CLS_OrderPiece* p = ps.GetPiece(int(i));
        copy.AddOrMerge(*p->variants.GetAt(0));
        for (int j = 1; j < p->GetVariantCount(); ++j)
            copy.GetPiece(int(i))->AddVariant(*p->variants.GetAt(j), p->sizes.GetName(j), p->widths.GetName(j), 1, 1);
        for (int j = 0; j < p->GetVariantCount(); ++j) {
            CLS_PieceVariant* v = copy.GetVariant(int(i), j);
            SvHeapFree(v->outline);
            v->outline = nullptr;
            v->outlineCount = v->outlineBoundaryCount = 0;
            if (!v->name5 || !v->filePosition)
                continue;
            DRV_PltCut cut(v->name5);
            if (cut.IsOK())
                cut.ReadPointsEx2(*v);
        }
    }
    return Outlines(copy);
}

inline void SetFileName(CLS_Order& o, const std::string& name)
{
    *o.files->fileName = CLS_FileName(name.c_str());
}

// Runs a second process (exe with its command line, in dir or this process's folder when
// empty); with killAfterMs >= 0 it is killed that long after a file matching waitFor appeared
// (or at once when none is there in time). Its exit code, 999 when it was killed, or 1000
// when it did not start.
inline DWORD RunKilled(const std::string& exe, std::string cmd, const std::string& dir,
                       const std::string& waitFor, int killAfterMs)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi))
        return 1000;
    DWORD code = 0;
    if (killAfterMs >= 0) {
        for (int waited = 0; waited < 20000; ++waited) {
            WIN32_FIND_DATAA fd;
            HANDLE f = FindFirstFileA(waitFor.c_str(), &fd);
            if (f != INVALID_HANDLE_VALUE) {
                FindClose(f);
                break;
            }
            if (WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0)
                break;
        }
        Sleep(DWORD(killAfterMs));
        if (WaitForSingleObject(pi.hProcess, 0) != WAIT_OBJECT_0 && TerminateProcess(pi.hProcess, 999)) {
            WaitForSingleObject(pi.hProcess, INFINITE);
            code = 999;
        }
    }
    WaitForSingleObject(pi.hProcess, 60000);
    if (code != 999)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

}  // namespace ordertest
