// PLT/CUT sources: read with the layer options and written again as the import cut file in the
// temporary folder, drill shapes optionally collapsed for punchers.
#include "ordermanager/import/Import.h"
#include "ordermanager/OM_Progress.h"
#include "common/CLS_Language.h"
#include "drivers/cutfile/Pltcut.h"
#include "runtime/Log.h"
#include "common/Points.h"
#include <commctrl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Starts from the smaller value and adds half the distance, so the order of the arguments does not
// matter: 10 and 4 give 4 + 3 = 7.
float Middle(float a, float b) { return std::min(a, b) + std::fabs(a - b) / 2.0f; }

struct PltCutJob {
    DRV_PltCut* reader;
    char* name;
    bool transform;
};

// Turns the progress dialog's untyped context back into the job and runs ReadCUTf. The job lies on
// ReadCUT's stack and borrows its reader and name, so it is valid only until RunProgress returns
// there.
int Worker(HWND dialog, void* context)
{
    PltCutJob* job = static_cast<PltCutJob*>(context);
    return imp_PltCut::ReadCUTf(dialog, job->reader, job->name);
}

}  // namespace

// Rebuilds the outline with two points at the centre of each drill shape and the other points
// unchanged. Returns 1 when done or when there is no outline, 0 when memory runs out or SetPoints
// refuses.
int TransformDrills(CLS_IOKUS& piece)
{
    const uint32_t n = piece.outlineCount;
    if (!piece.outline || n == 0)
        return 1;
    std::vector<tagAPOINT> out;
    try {
        // Only a single point left at the very end grows, from one to two, so the result has at
        // most n + 1 points. Reserving here keeps the push_back calls below from allocating
        // outside this try.
        out.reserve(size_t(n) + 2);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const tagAPOINT* p = piece.outline;
    uint32_t i = 0;
    while (i < n) {
        if (!p[i].atr.IsDrill()) {
            out.push_back(p[i++]);
            continue;
        }
        // The shape's length, never past the outline: a square of five points, a drill pair,
        // else a cross of four (or what is left of one).
        const uint32_t left = n - i;
        uint32_t m;
        if (left >= 5 && SameXY(p[i + 4], p[i]))
            m = 5;
        else if (left >= 2 && SameXY(p[i + 1], p[i]))
            m = 2;
        else
            m = std::min<uint32_t>(4, left);
        tagAPOINT centre = p[i];
        // Points 0 and 2 of a square are opposite corners: (0,0) and (4,4) give (2,2). Otherwise
        // the first two points count as the ends of one stroke: (0,2) and (4,2) also give (2,2). A
        // coincident pair keeps its position.
        if (m == 5) {
            centre.x = Middle(p[i].x, p[i + 2].x);
            centre.y = Middle(p[i].y, p[i + 2].y);
        } else if (m >= 3 || (m == 2 && !SameXY(p[i + 1], p[i]))) {
            centre.x = Middle(p[i].x, p[i + 1].x);
            centre.y = Middle(p[i].y, p[i + 1].y);
        }
        tagAPOINT first = centre, second = centre;
        // The pair starts with the attributes of the shape's first point and ends with those of
        // its last.
        second.atr = p[i + m - 1].atr;
        if (m == 1) {
            // A lone drill point becomes a pair: up, then down.
            first.atr.SetUpDown(0);
            second.atr.SetUpDown(1);
        }
        out.push_back(first);
        out.push_back(second);
        i += m;
    }
    if (!piece.SetPoints(out.data(), int(out.size()), int(piece.outlineBoundaryCount)))
        return 0;
    return 1;
}

namespace imp_PltCut {

// Returns 400 when the source cannot be opened or read, otherwise the result of
// WriteImportCutFile, where 1 means written.
int ReadCUTf(HWND dialog, DRV_PltCut* reader, char* name)
{
    imp::BarRange(dialog, 0, 4, 0);
    if (dialog)
        SendDlgItemMessageA(dialog, 1003, PBM_SETBARCOLOR, 0, LPARAM(RGB(128, 0, 0)));
    imp::BarStep(dialog);
    imp::Percent(dialog, 25);
    const std::string source = name;
    if (!reader->Open(name) || !reader->IsOK())
        return 400;
    log_debug("imp_PltCut->ReadCUTf,after open and reading");
    imp::BarStep(dialog);
    imp::Percent(dialog, 50);
    // A negative count becomes 0 before it sets the bar's range and goes to the writer.
    const int p = std::max(0, reader->GetNumPieces());
    imp::BarRange(dialog, 0, 2 * p, p);

    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string wanted = std::string(temp) + imp::BaseName(source) + ".cut";
    log_debug("imp_PltCut->ReadCUTf,Start export to cut");
    if (!reader->IsOpen())
        return 400;
    const std::string styleFile = reader->GetStyleFileName() ? reader->GetStyleFileName() : "";
    const std::string style = reader->GetStyleName() ? reader->GetStyleName() : "";
    const bool transform = App().system && App().system->cut.transformDrill != 0;
    imp::ImportWriting w;
    w.target = imp::ImportCutFileName(wanted, source);
    w.jobName = styleFile;
    w.firstText = style;
    // Format faults of the reader become a refusal with a readable text, and a failed drill
    // conversion becomes a memory error. The lambda captures locals by reference, so w must not
    // outlive this call.
    w.complete = [&](CLS_IOKUS& piece) {
        try {
            reader->ReadPointsEx2(piece);
        } catch (const DRV_PltCut::TEFormat&) {
            if (reader->GetFormatFault() == DRV_PltCut::FaultAxes)
                throw imp::Refused{LangText(12618, "an axes record with a number that is none or lies beyond what "
                                                   "a cut file holds")};
            throw imp::Refused{LangText(12619, "a point that is no number or lies beyond what a cut file holds")};
        }
        if (transform && !TransformDrills(piece))
            throw DRV_PltCut::TEMemory();
    };
    w.endText = [&](const std::string&) { return style; };
    reader->SeekToBegin();
    reader->Lock(0, -1);  // one lock for the whole reading, not one per read
    const int result = imp::WriteImportCutFile(dialog, *reader, w, p, source, name);
    reader->UnLock();
    if (result == 1)
        log_debug("imp_PltCut->ReadCUTf,Stop export");
    return result;
}

int ReadCUT(HWND owner, char* name, const CLOPTION_SYSTEM& options)
{
    log_debug("imp_PltCut->ReadCUT,Start");
    if (!name)
        return 0;
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    const std::string source = name;
    // Asked before a reader is created, with the same target name that ReadCUTf builds later.
    if (imp::RefuseSecondImport(owner, std::string(temp) + imp::BaseName(source) + ".cut", source))
        return 0;
    std::unique_ptr<DRV_PltCut> reader;
    try {
        reader = std::make_unique<DRV_PltCut>();
    } catch (...) {
        return 0;
    }
    // The layer and arc settings must be in place before RunProgress, because the worker opens and
    // reads the source there.
    reader->SetTypeRead(0);
    reader->SeekToBegin();
    reader->SetAnnotationLayer(options.cut.anottIdx);
    reader->SetBoundaryLayer(options.cut.boundIdx);
    reader->SetStencilLayer(options.cut.stencIdx);
    reader->SetInternalLayer(options.cut.intIdx);
    reader->SetDrillLayer(options.cut.drillIdx);
    reader->SetArc(options.cut.circleEnabled);
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    PltCutJob job{reader.get(), name, options.cut.transformDrill != 0};
    const INT_PTR result = RunProgress(owner, ProgressUse::PltCutImport, Worker, &job);
    SetCursor(previous);
    // The reader is destroyed before the result is reported; job.reader must not be used after
    // this.
    reader.reset();
    return imp::ConversionResult(owner, int(result), name, source, "imp_PltCut->ReadCUT");
}

}  // namespace imp_PltCut
