// Writing the digitized piece as a DGT file.
#include "tablet/SaveDgt.h"
#include "tablet/CL_DIGPIECE.h"
#include "common/SafeSave.h"
#include "drivers/cutfile/DRV_DGT.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Writes a digitized piece as text records in a fixed order: title line, axis points, grading
// points, the points of the lines, end of file. The records go to a temporary file beside the
// target, which takes the target's place after everything was written. Each step returns 0 on
// failure, and that 0 travels up and prevents the replacement.
const short DGT_NL = 8, DGT_GP = 64, DGT_AX = 128;
const uint16_t OWN_FLAGS = DIGPOINT::F_CURVE | DIGPOINT::F_TURN | DIGPOINT::F_STENCIL | DIGPOINT::F_DRILL;

int WriteRaw(DRV_DGT& f, const char* text, int n)
{
    return f.Write(text, n) == n ? 1 : 0;
}

// One record "NL,*    ,c    " CR LF per character of the number, most significant first.
int WriteLineNumber(DRV_DGT& f, int number)
{
    // The number 12 gives two records, first with 1, then with 2. Each is 14 characters plus CR
    // and LF, so 16 bytes are written and the 17th holds the terminator.
    char digits[16];
    snprintf(digits, sizeof digits, "%d", number);
    for (const char* c = digits; *c; ++c) {
        char record[17];
        snprintf(record, sizeof record, "NL,*    ,%c    %c%c", *c, 13, 10);
        if (!WriteRaw(f, record, 16))
            return 0;
    }
    return 1;
}

int WriteAll(DRV_DGT& f, CL_DIGPIECE& piece, const std::string& title)
{
    const std::string header = title + ".DGT\r\n";
    if (!WriteRaw(f, header.c_str(), int(header.size())))
        return 0;
    // Axes count from 1 and have two points each; grading points and piece points count from 0.
    for (int i = 1; i <= piece.GetAxisCount(); ++i)
        for (int which = 0; which < 2; ++which) {
            const DIGPOINT* a = piece.GetAxisPoint(i, which);
            if (!a || !f.WritePoint(a->x, a->y, DGT_AX))
                return 0;
        }
    for (int i = 0; i < piece.GetGradeCount(); ++i) {
        const tagLPOINT g = piece.GetGradePoint(i);
        if (!f.WritePoint(g.x, g.y, DGT_GP))
            return 0;
    }
    LRECT extent;
    if (!piece.CopyOut(&extent, false))
        return 0;
    int k = 2;  // the next line start to meet, counted from 1
    for (int i = 0; i < piece.GetPointCount(); ++i) {
        DIGPOINT p;
        piece.GetCopyPoint(i, &p);
        bool lineStart = i == 0;
        while (k <= piece.GetLineCount() && piece.LineStart(k) <= i) {
            lineStart = lineStart || piece.LineStart(k) == i;
            ++k;
        }
        if (p.flags & DIGPOINT::F_SMOOTHED)
            continue;
        short flags = short(p.flags & OWN_FLAGS);
        if (lineStart) {
            // The line start flag replaces the point's own flags, and the number records must come
            // before the point. A negative number writes none.
            flags = DGT_NL;
            if (int16_t(p.line) >= 0 && !WriteLineNumber(f, int16_t(p.line)))
                return 0;
        }
        if (!f.WritePoint(p.x, p.y, flags))
            return 0;
    }
    return f.W_FileEnd();
}

}  // namespace

int WritePieceDgt(CL_DIGPIECE& piece, const char* path)
{
    if (!path || !path[0])
        return 0;
    char drive[_MAX_DRIVE] = {}, dir[_MAX_DIR] = {}, name[_MAX_FNAME] = {};
    _splitpath(path, drive, dir, name, nullptr);
    sv::TempFileBeside temp(path);
    if (!temp.CreateClosed())
        return 0;
    int ok = 0;
    {
        // This block ends the file's use before Commit, since the temporary file must be closed
        // before it can replace the target.
        DRV_DGT file;
        if (file.Create(const_cast<char*>(temp.Path().c_str())))
            ok = WriteAll(file, piece, name);
        file.Close();
    }
    return ok && temp.Commit() ? 1 : 0;
}
