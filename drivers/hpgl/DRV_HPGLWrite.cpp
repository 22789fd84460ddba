// HPGL plot files: writing pieces as HPGL, and converting a parsed plot into a cut file.
#include "drivers/hpgl/DRV_HPGL.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "common/CLS_File.h"
#include "drivers/cutfile/Pltcut.h"

namespace {

// Coordinates are written as integers truncated toward zero, as every reader of our plots
// expects; values beyond the 32-bit range are held at its ends.
int Trunc(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483647;
    if (v <= -2147483520.0f)
        return -2147483647;
    return static_cast<int>(v);
}

}  // namespace

int DRV_HPGL::WriteLine(const char* text, int n)
{
    if (n < 0)
        return 0;
    return Write(text, n) == n ? 1 : 0;
}

int DRV_HPGL::WritePoint(tagAPOINT* p)
{
    if (!p)
        return 0;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%s %d,%d;\r\n", p->atr.IsPen() ? "PD" : "PU", Trunc(p->x), Trunc(p->y));
    return WriteLine(line, n);
}

int DRV_HPGL::WritePoint(tagLPOINT* p, ATR* a)
{
    if (!p)
        return 0;
    tagAPOINT q(static_cast<float>(p->x), static_cast<float>(p->y), a ? *a : ATR());
    return WritePoint(&q);
}

int DRV_HPGL::WritePoint(int x, int y, short flags)
{
    ATR a;
    a.SetAtr(static_cast<uint16_t>(flags));
    tagAPOINT q(static_cast<float>(x), static_cast<float>(y), a);
    return WritePoint(&q);
}

int DRV_HPGL::WritePoint(tagLPOINT p, ATR a)
{
    return WritePoint(&p, &a);
}

// A label line: the pen moves to the label, the text ends with ETX. A missing name is written
// as an empty label, so that the four label lines of a piece keep their places.
int DRV_HPGL::WriteLabel(float x, float y, const char* text)
{
    std::string line = "PU " + std::to_string(Trunc(x)) + "," + std::to_string(Trunc(y)) + ";LB ";
    line += text ? text : "";
    line += "\x03\r\n";
    return WriteLine(line.data(), static_cast<int>(line.size()));
}

long DRV_HPGL::WriteKus(IOKUS& k, int)
{
    if (k.pointCount == 0 || !k.points)
        return 0;
    const float left = static_cast<float>(k.bounds.left);
    const float top = static_cast<float>(k.bounds.top);
    WriteLabel(left, top, k.name1);
    WriteLabel(left, top + 30, k.name3);
    WriteLabel(left, top + 60, k.name2);
    WriteLabel(left, top + 90, k.name4);
    int result = 0;
    for (uint32_t i = 0; i < k.pointCount; ++i) {
        ATR a = k.attributes ? k.attributes[i] : ATR();
        result = WritePoint(&k.points[i], &a);
    }
    WriteLine("NR;\r\n", 5);
    return result;
}

int DRV_HPGL::WriteKus(CLS_IOKUS& k, char* name, int)
{
    if (k.outlineCount == 0 || !k.outline)
        return 0;
    const float left = k.fullBox.left;
    const float top = k.fullBox.top;
    const char* header = name ? name : (k.name1 ? k.name1 : "DRV2HP");
    WriteLabel(left, top, header);
    WriteLabel(left, top, k.name1);
    WriteLabel(left, top + 30.0f, k.name3);
    WriteLabel(left, top + 60.0f, k.name2);
    WriteLabel(left, top + 90.0f, k.name4);
    int result = 0;
    bool axis = false;
    for (uint32_t i = 0; i < k.outlineCount; ++i) {
        if (k.outline[i].atr.IsAxis()) {
            axis = true;
            result = WritePoint(&k.outline[i]);
        }
    }
    if (!axis) {
        const FRECT& b = k.boundaryBox;
        ATR a;
        a.SetTypPoint(13);
        tagAPOINT c((b.right - b.left) / 2 + b.left, (b.top - b.bottom) / 2 + b.bottom, a);
        result = WritePoint(&c);
        c.x += 100;
        result = WritePoint(&c);
    }
    for (uint32_t i = 0; i < k.outlineCount; ++i)
        if (!k.outline[i].atr.IsAxis())
            result = WritePoint(&k.outline[i]);
    WriteLine("NR;\r\n", 5);
    return result;
}

int DRV_HPGL::W_FileEnd()
{
    char end[6];
    std::snprintf(end, sizeof end, "NR;%c%c", 13, 10);
    end[5] = 26;
    WriteLine(end, 6);
    return 1;
}

int DRV_HPGL::WritePoints(IOKUS&)
{
    return 0;
}

int DRV_HPGL::ImportCut(CLS_String&)
{
    return 1;
}

// The cut file is written beside its final name and takes that name only when it is complete,
// so a failed conversion leaves an older file of that name as it was.
int DRV_HPGL::ExportCut(CLS_String& cutName)
{
    if (m_pointCount == 0 || !CLS_File::IsOpen() || cutName.length() == 0)
        return 0;
    const std::string target = cutName.c_str();
    const std::string temp = target + ".~new";
    bool ok = false;
    {
        DRV_PltCut cut;
        cut.Create(const_cast<char*>(temp.c_str()));
        if (!cut.CLS_File::IsOpen()) {
            DeleteFileA(temp.c_str());
            return 0;
        }
        cut.Lock(0, -1);  // one lock for the whole file, not one per record
        const char* file = m_fileName.c_str();
        ok = cut.W_Job(file, "HPG2CUT", 0, -25, 5) == 1;
        int n = 0;
        for (IOKUS* k; ok && (k = ReadNextKus(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
            ++n;
            if (!ReadPoints(*k) || cut.WriteKus(*k, 1) == 0)
                ok = false;
        }
        if (ok) {
            // The reading has wrapped to the first piece, whose style names the job.
            IOKUS* first = ReadNextKus(nullptr, nullptr, nullptr, nullptr);
            char end[160];
            std::snprintf(end, sizeof end, "%s-%s", "H2C", first && first->name4 ? first->name4 : "");
            ok = cut.W_Job(file, end, n, -25, 5) == 1 && cut.W_JobEnd() == 1 && cut.W_FileEnd() == 1;
        }
        if (cut.Flush() != 1)
            ok = false;
        cut.Close();
    }
    if (!ok || !MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp.c_str());
        return 0;
    }
    return 1;
}
