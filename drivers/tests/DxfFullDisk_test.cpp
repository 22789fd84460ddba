// Both DXF exports (the piece export and the cut-file conversion) onto a full disk: a small file
// system of its own (drivers_full_folder_mount lays a tmpfs of 64 KB on the folder) filled up
// beside a former drawing. The runtime's fclose said 0 although its last flush found no room, so
// an export that fitted in the stream's buffer answered success and moved an empty file over the
// former drawing (without one it left an unreadable beginning). Each export now answers a write
// failure and leaves the folder as it was, whether the drawing fills one buffer or many.
#include "drivers/cutfile/Pltcut.h"
#include "drivers/cutfile/SaveIOKUS.h"
#include "drivers/dxf/CutToDxf.h"
#include "drivers/tests/DriverTestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string FullFolder()
{
    return std::string(SV_TEST_BINARY_DIR) + "\\fullfs";
}

// The folder lies on a file system of at most 1 MB (the fixture's tmpfs).
bool SmallFileSystem(const std::string& dir)
{
    ULARGE_INTEGER avail, total, free;
    if (!GetDiskFreeSpaceExA((dir + "\\").c_str(), &avail, &total, &free))
        return false;
    return total.QuadPart > 0 && total.QuadPart <= (1u << 20);
}

uint64_t FreeBytes(const std::string& dir)
{
    ULARGE_INTEGER avail, total, free;
    if (!GetDiskFreeSpaceExA((dir + "\\").c_str(), &avail, &total, &free))
        return ~uint64_t(0);
    return avail.QuadPart;
}

// Writes a file until the disk takes no more, in ever smaller writes, then gives room bytes back.
void FillUp(const std::string& path, DWORD room)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    std::vector<char> block(4096, 'f');
    for (DWORD size = 4096; size >= 1; size /= 2) {
        DWORD written = 0;
        while (WriteFile(h, block.data(), size, &written, nullptr) && written == size) {
        }
    }
    if (room) {
        LARGE_INTEGER size, back;
        GetFileSizeEx(h, &size);
        back.QuadPart = size.QuadPart > LONGLONG(room) ? size.QuadPart - room : 0;
        SetFilePointerEx(h, back, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
    }
    CloseHandle(h);
}

// A piece of n outline points on a circle, as a cut file gives it to the export.
CLS_IOKUS RoundPiece(int index, int n)
{
    std::vector<tagAPOINT> pts;
    const float r = 3000.0f;
    for (int i = 0; i <= n; ++i) {
        const double a = 2.0 * 3.14159265358979 * double(i % n) / double(n);
        pts.push_back(tagAPOINT(float(r + r * std::cos(a)), float(r + r * std::sin(a)), drvtest::Atr(1, i > 0)));
    }
    CLS_IOKUS k;
    const std::string name = "PIECE" + std::to_string(index);
    k.SetName(name.c_str(), "7", "M", "FULL", nullptr, "FULL.CUT");
    k.SetPoints(pts.data(), uint32_t(pts.size()), uint32_t(pts.size()));
    k.outlineBoundaryCount = uint32_t(pts.size());
    k.fullBox = FRECT(0.0f, 2 * r, 2 * r, 0.0f);
    k.boundaryBox = k.fullBox;
    k.pieceNumber = 1;
    return k;
}

std::string CutFileOf(const std::vector<CLS_IOKUS>& pieces, const std::string& name)
{
    const std::string path = drvtest::ScratchFile(name);
    DRV_PltCut w;
    EXPECT_EQ(1, w.Create(drvtest::Str(path)));
    EXPECT_EQ(1, w.W_Job("FULL.CUT", "FULL", int(pieces.size()), 1, 5));
    for (CLS_IOKUS k : pieces)
        EXPECT_NE(0, w.WriteKus(k, 1, 0));
    EXPECT_EQ(1, w.W_JobEnd());
    EXPECT_EQ(1, w.W_FileEnd());
    EXPECT_EQ(1, w.Close());
    return path;
}

}  // namespace

TEST(DxfExportsOnAFullDisk, FailAndKeepTheFormerDrawing)
{
    const std::string dir = FullFolder();
    if (!SmallFileSystem(dir))
        GTEST_SKIP() << dir << " is no small file system of its own (its fixture mounts a tmpfs, which needs root)";

    struct Size {
        const char* what;
        int pieces, points;  // the piece export's stream buffer holds 1 MB, the conversion's 4 KB
        DWORD room;          // what the disk has left: a page takes the start of the drawing
    } sizes[] = {
        {"one buffer", 1, 8, 0},
        {"many buffers", 60, 600, 0},
        {"one buffer of the piece export, a page of room", 20, 40, 4096},
    };
    const std::string former(3000, 'D');
    for (const Size& size : sizes) {
        std::vector<CLS_IOKUS> pieces;
        for (int i = 0; i < size.pieces; ++i)
            pieces.push_back(RoundPiece(i, size.points));
        MK_LIST<CLS_IOKUS> list;
        for (CLS_IOKUS& k : pieces)
            list.Add(&k);
        const std::string cut = CutFileOf(pieces, "fullfs_source.cut");
        for (const bool conversion : {false, true}) {
            for (const bool withFormer : {true, false}) {
                SCOPED_TRACE(std::string(size.what) + (conversion ? ", conversion" : ", piece export") +
                             (withFormer ? ", over a former drawing" : ", a new drawing"));
                const std::string target = dir + "\\drawing.dxf", filler = dir + "\\filler.bin";
                if (withFormer) {
                    ASSERT_TRUE(svtest::WriteFileBytes(target, former));
                }
                FillUp(filler, size.room);
                ASSERT_EQ(uint64_t(size.room), FreeBytes(dir)) << "what the disk has left";
                const int rc = conversion ? CutFileToDxf(cut.c_str(), target.c_str()) : SaveIOKUS(target.c_str(), &list);
                EXPECT_EQ(conversion ? int(CUTDXF_WRITE) : int(DXFEXPORT_WRITE), rc);
                if (withFormer) {
                    EXPECT_TRUE(svtest::ReadFileBytes(target) == former) << "the former drawing stays, byte for byte";
                } else {
                    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str())) << "no drawing is left";
                }
                EXPECT_EQ(0, drvtest::TempFilesBeside(target));
                DeleteFileA(filler.c_str());
                DeleteFileA(target.c_str());
            }
        }
        if (size.pieces > 1 || size.room)
            continue;
        // With room the drawing of one buffer is written, by both exports.
        const std::string target = dir + "\\drawing.dxf";
        EXPECT_EQ(0, CutFileToDxf(cut.c_str(), target.c_str()));
        const std::string converted = svtest::ReadFileBytes(target);
        EXPECT_GT(converted.size(), 1000u);
        EXPECT_LT(converted.size(), 4096u) << "the conversion's drawing fits in one buffer";
        EXPECT_EQ(DXFEXPORT_OK, SaveIOKUS(target.c_str(), &list));
        DeleteFileA(target.c_str());
    }
}
