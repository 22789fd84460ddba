// The conversion of a digitized piece: 20 lines of 5,000 points in all into a layout that
// already holds 500 objects and 500 names, beside the least it needs: the lines' points copied
// into one new array of the piece (each line once, as a conversion reads it).
#include "bench/BenchTimer.h"
#include <vector>
#include <algorithm>
#include "common/SvHeap.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Digitized.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Session.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalConvert = 48.0;

int main()
{
    const int Lines = 20, PointsPerLine = 250, Objects = 500;
    DGT_Session s{};
        s.key = 1000;
    auto layout = std::make_unique<DGT_Layout>(1000, -1);
    layout->Reserve(Objects);
    char name[32];
    for (int i = 0; i < Objects; ++i) {
        snprintf(name, sizeof name, "Piece %d", i);
        auto* k = new DGT_Kus();
        k->nameIndex = layout->objectNames.AddText(name);
        if (!layout->AddKus(k)) {
            printf("DigitConvert: the layout refused object %d\n", i);
            return 1;
        }
    }
    auto lines = std::make_unique<DGT_LineSet>();
    auto work = std::make_unique<DGT_WorkRecord>();
    memset(work.get(), 0, sizeof *work);
    work->Reset(1, 1);
    s.layout = layout.get();
    s.lines = lines.get();
    s.work = work.get();
    strcpy(lines->name, "Piece 250");
    strcpy(lines->style, "Oxford");
    strcpy(lines->size, "42");
    strcpy(lines->width, "G");
    strcpy(lines->fileName, "Shoe12");
    for (int j = 0; j < Lines; ++j) {
        DGT_Line* l = lines->Current();
        l->SetKind(j % 3 == 0 ? DGT_Line::KindBoundary : j % 3);
        const float r = j == 0 ? 20000.0f : 500.0f + 40.0f * float(j);
        const float cx = 30000.0f + (j == 0 ? 0.0f : 900.0f * float(j % 5)), cy = 25000.0f + 700.0f * float(j / 5);
        for (int i = 0; i < PointsPerLine; ++i) {
            // Counter-clockwise circles: each is stored reversed.
            const double a = 2.0 * 3.14159265358979 * i / PointsPerLine;
            l->AddPoint(cx + r * float(std::cos(a)), cy + r * float(std::sin(a)), ATR());
        }
        lines->CloseLine();
    }
    int made = 0;
    const double ms = svbench::MedianOfMs(20, [&] {
        if (MakeDigitizedPiece(&s))
            ++made;
    });
    if (made != 20 || layout->objectCount != Objects + 20 || layout->objects[Objects]->pointCount != Lines * PointsPerLine) {
        printf("DigitConvert: the conversion failed (%d of 20 made)\n", made);
        return 1;
    }
    work->FreeObjects();
    std::vector<tagAPOINT> source(size_t(Lines) * PointsPerLine);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = tagAPOINT(float(i), float(i % 97), ATR());
    const double copy = svbench::MedianOfMs(20, [&] {
        tagAPOINT* piece = SvHeapAllocArray<tagAPOINT>(source.size());
        for (int j = 0; j < Lines; ++j)
            std::copy(source.begin() + j * PointsPerLine, source.begin() + (j + 1) * PointsPerLine,
                      piece + size_t(j) * PointsPerLine);
        SvHeapFree(piece);
    });
    printf("MakeDigitizedPiece, %d lines of %d points into %d objects: %.3f ms; the points copied into one array "
           "%.3f ms\n",
           Lines, Lines * PointsPerLine, Objects, ms, copy);
    svbench::Ratio("MakeDigitizedPiece", ms, "the points copied into one array", copy, GoalConvert);
    return 0;
}
