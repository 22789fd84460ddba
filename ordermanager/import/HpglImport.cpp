// HPGL plots into orders: the reader set up from the HPGL options, each piece's drill lines and
// small circles turned into drill points, and the import cut file beside the plot.
#include "ordermanager/import/Import.h"
#include "ordermanager/OM_Progress.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/hpgl/DRV_HPGL.h"
#include "runtime/Geometry.h"
#include "runtime/Log.h"
#include <commctrl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives an import from the request to the finished file. ReadHPG turns away a repeated import,
// configures one DRV_HPGL from the options and starts Worker under a progress dialog, which passes
// its HpglJob on to ReadHPGL. There the plot is opened, the unit set and WriteImportCutFile given
// a callback that loads a piece's points and then runs FilterHpgl on them. The reader is
// configured before it is opened, and ReadHPG owns it until RunProgress has returned.
constexpr int kConversionEdit = 1072;

// Drill pairs are drawn with the pen of the internal lines (the drill table only says which
// lines are drills); 32, a pen of no table, when none is flagged.
int DrillPen(const OPT_HPGImport& o)
{
    // The lowest flagged pen wins: with pens 5 and 9 flagged, the result is 5.
    for (int pen = 0; pen < 32; ++pen)
        if (o.internal.on[pen])
            return pen;
    return 32;
}

// The range test comes first so that a pen such as 32 counts as unflagged instead of indexing past
// the 32 entries.
bool Flagged(const OPT_LayerTable& t, int pen) { return pen >= 0 && pen < 32 && t.on[pen] != 0; }

// Appends two points at the same spot, the first with pen state 0 and the second with 1, both
// marked as drill. Because the first is a pen-up point, the pair starts a line of its own. Other
// attributes come from base.
void DrillPair(std::vector<tagAPOINT>& out, float x, float y, int pen, ATR base)
{
    tagAPOINT a(x, y, base), b(x, y, base);
    a.atr.SetPen(uint16_t(pen), 0);
    a.atr.SetDrill(1);
    b.atr.SetPen(uint16_t(pen), 1);
    b.atr.SetDrill(1);
    out.push_back(a);
    out.push_back(b);
}

// The circle through three points; false for points on one line.
bool Circle(const tagAPOINT& a, const tagAPOINT& b, const tagAPOINT& c, double& cx, double& cy, double& r)
{
    // Four times the signed area of the triangle, so it is near zero for collinear or coinciding
    // points; the test below keeps it from becoming a zero divisor.
    const double d = 2.0 * (a.x * (double(b.y) - c.y) + b.x * (double(c.y) - a.y) + c.x * (double(a.y) - b.y));
    if (std::fabs(d) < 1e-12)
        return false;
    const double a2 = double(a.x) * a.x + double(a.y) * a.y, b2 = double(b.x) * b.x + double(b.y) * b.y,
                 c2 = double(c.x) * c.x + double(c.y) * c.y;
    // For (20,0), (0,20), (-20,0) d is 1600 and all three squared lengths are 400; the terms
    // cancel to the centre (0,0), and r becomes 20.
    cx = (a2 * (double(b.y) - c.y) + b2 * (double(c.y) - a.y) + c2 * (double(a.y) - b.y)) / d;
    cy = (a2 * (double(c.x) - b.x) + b2 * (double(a.x) - c.x) + c2 * (double(b.x) - a.x)) / d;
    r = std::hypot(a.x - cx, a.y - cy);
    return true;
}

// Carries the arguments through the void pointer of RunProgress. It owns nothing, so reader and
// name must outlive the run.
struct HpglJob {
    DRV_HPGL* reader;
    char* name;
    int conversion;
};

int Worker(HWND dialog, void* context)
{
    HpglJob* job = static_cast<HpglJob*>(context);
    return imp_hpgl::ReadHPGL(dialog, job->reader, job->name, job->conversion);
}

// The conversion factor over the caller's value.
class ConversionDialog : public sv::DialogObject {
public:
    explicit ConversionDialog(float* value) : m_value(value) {}

protected:
    BOOL OnInit() override
    {
        char text[64];
        snprintf(text, sizeof text, "%#.6f", m_value ? double(*m_value) : 0.0);
        SetDlgItemTextA(m_hDlg, kConversionEdit, text);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        if (id == IDOK) {
            char text[64] = "";
            GetDlgItemTextA(m_hDlg, kConversionEdit, text, int(sizeof text));
            // An empty field leaves the caller's value alone, yet the dialog still closes with 1.
            // Text that is not a number becomes 0, as atof returns that.
            if (m_value && text[0])
                *m_value = float(atof(text));
            EndDialog(m_hDlg, 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(m_hDlg, 2);
            return TRUE;
        }
        return FALSE;
    }

private:
    // Borrowed from the caller and may be null: the dialog then shows 0 and OK stores nothing.
    float* m_value;
};

}  // namespace

void FilterHpgl(CLS_IOKUS& piece, const OPT_HPGImport& o)
{
    log_debug("IMP_HPGL->FilterHpgl,Start");
    if (!piece.outline || piece.outlineCount == 0)
        return;
    const int drillPen = DrillPen(o);
    const uint32_t n = piece.outlineCount, b = std::min(piece.outlineBoundaryCount, n);
    // Lines: the boundary, then a new line at every pen-up point.
    std::vector<std::pair<uint32_t, uint32_t>> lines;
    if (b > 1)
        lines.push_back({0, b});
    // A boundary count of 0 or 1 is no boundary, and grouping then starts at point 0. With 10
    // points, a boundary of 4 and pen-up points at 4 and 7, the lines are 0-4, 4-7 and 7-10, ends
    // exclusive.
    const uint32_t rest = b > 1 ? b : 0;
    for (uint32_t i = rest; i < n; ++i)
        if (i == rest || !piece.outline[i].atr.IsPen())
            lines.push_back({i, i + 1});
        else
            lines.back().second = i + 1;
    // The result is collected apart because p points into the piece's own outline, which must stay
    // unchanged until the loop has finished.
    std::vector<tagAPOINT> out;
    uint32_t boundary = 0;
    try {
        for (size_t l = 0; l < lines.size(); ++l) {
            const tagAPOINT* p = piece.outline + lines[l].first;
            const uint32_t count = lines[l].second - lines[l].first;
            const bool isBoundary = b > 1 && l == 0;
            const int pen = int(p[0].atr.GetTypPenAll());
            if (p[0].atr.IsArc()) {
                double cx, cy, r;
                // Circle fills cx, cy and r only when it succeeds, so the radius test has to come
                // after it. A circle of radius 20 shrinks to a drill pair at its centre; one of
                // radius 25 is copied unchanged.
                if (!isBoundary && IsCircle(p, int(count)) && count >= 3 && Circle(p[0], p[1], p[2], cx, cy, r) &&
                    r >= 18.5 && r <= 20.5) {
                    DrillPair(out, float(cx), float(cy), drillPen, ATR());
                    continue;
                }
                out.insert(out.end(), p, p + count);
            } else if (!isBoundary && Flagged(o.drill, pen)) {
                // A whole line in a drill pen becomes one pair at its first point; its other
                // points are dropped.
                DrillPair(out, p[0].x, p[0].y, drillPen, ATR());
            } else {
                for (uint32_t i = 0; i < count; ++i) {
                    if (p[i].atr.IsDrill())
                        DrillPair(out, p[i].x, p[i].y, drillPen, p[i].atr);
                    else
                        out.push_back(p[i]);
                }
            }
            // Counted from the output, since drill points inside the boundary are doubled: 5
            // points with one drill give 6.
            if (isBoundary)
                boundary = uint32_t(out.size());
        }
        if (!out.empty())
            piece.SetPoints(out.data(), int(out.size()), int(boundary));
    } catch (const std::bad_alloc&) {
        log_debug("IMP_HPGL->FilterHpgl,out of memory: the piece stays as it was");
    }
    log_debug("IMP_HPGL->FilterHpgl,Stop");
}

namespace imp_hpgl {

ReaderSetup SetupFromOptions(const OPT_HPGImport& o)
{
    ReaderSetup s{};
    s.zund = o.fmt == 1 ? 1 : o.fmt == 2 ? 0 : -1;
    switch (o.separator) {
    case 1: s.method = o.name1LB ? 3 : 2; break;
    case 2: s.method = 0; break;
    case 3: s.method = 1; break;
    default: s.method = -1; break;
    }
    s.penTables = o.penIgnore == 0;
    s.penUpFilter = o.filter == 1 || o.filter == 3;
    s.boundaryFilter = o.filter == 2 || o.filter == 3;
    static const int kValues[] = {-1, 0, 1, 5, 10, 15, 20, 25, 40, 100};
    const int c = o.convertValue;
    // A negative option is the factor itself, so -30 gives 30, while 0 to 9 pick from the table,
    // so 4 gives 10. A result of -1, from 0 or anything above 9, makes ReadHPGL ask the user.
    s.conversion = c < 0 ? -c : c <= 9 ? kValues[c] : -1;
    return s;
}

INT_PTR AskConversion(HWND owner, float* value)
{
    ConversionDialog dialog(value);
    return LangDialogBoxParam("UNITCNV", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

int ReadHPGL(HWND dialog, DRV_HPGL* reader, char* name, int conversion)
{
    imp::BarRange(dialog, 0, 4, 0);
    if (dialog)
        SendDlgItemMessageA(dialog, 1003, PBM_SETBARCOLOR, 0, LPARAM(RGB(128, 0, 0)));
    float value = 0.0f;
    if (conversion < 0)
        AskConversion(dialog, &value);
    else
        value = float(conversion);
    imp::BarStep(dialog);
    imp::Percent(dialog, 25);
    // Copied before the writable name buffer is handed to the reader and later to the writer.
    const std::string source = name;
    if (!reader->Open(name))
        return 400;
    log_debug("imp_hpgl->ReadHPGL,after open and reading");
    imp::BarStep(dialog);
    imp::Percent(dialog, 50);
    const int p = std::max(0, reader->GetNumPieces());
    reader->SetUnit(value);
    imp::BarRange(dialog, 0, 2 * p, p);
    // ReadHPG builds the same path for its check on a second import; change both together.
    const std::string wanted = imp::FolderOf(source) + imp::BaseName(source) + "_hpg.cut";
    log_debug("imp_hpgl->ReadHPGL,Start export to cut");
    if (!reader->IsOpen())
        return 400;
    char jobName[MAX_PATH] = "";
    imp::ImportWriting w;
    w.target = imp::ImportCutFileName(wanted, source);
    CLS_FileName(w.target.c_str()).GetNameExt(jobName, sizeof jobName);
    w.jobName = jobName;
    w.firstText = "HPG2CUT";
    const CLOPTION_SYSTEM* system = App().system.get();
    // The filter takes the application's system options, not the ones ReadHPG received, and falls
    // back to defaults when there are none.
    const OPT_HPGImport o = system ? system->hpg : OPT_HPGImport();
    // Points are loaded first, as FilterHpgl returns at once without an outline. The lambda holds
    // reader and o by reference, so it must not be called after this function returns.
    w.complete = [&](CLS_IOKUS& piece) {
        reader->ReadPointsEx(piece);
        FilterHpgl(piece, o);
    };
    w.endText = [](const std::string& firstStyle) { return "H2C-" + firstStyle; };
    const int result = imp::WriteImportCutFile(dialog, *reader, w, p, source, name);
    if (result == 1)
        log_debug("imp_hpgl->ReadHPGL,Stop export");
    return result;
}

int ReadHPG(HWND owner, char* name, const CLOPTION_SYSTEM& options)
{
    log_debug("imp_hpgl->ReadHPG,Start");
    if (!name)
        return 0;
    const std::string source = name;
    if (imp::RefuseSecondImport(owner, imp::FolderOf(source) + imp::BaseName(source) + "_hpg.cut", source))
        return 0;
    std::unique_ptr<DRV_HPGL> reader;
    try {
        reader = std::make_unique<DRV_HPGL>();
    } catch (...) {
        return 0;
    }
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    OPT_HPGImport o = options.hpg;
    const ReaderSetup s = SetupFromOptions(o);
    reader->SetTypeDetectorPiece(s.method, o.numLB, o.lbPrevPiece);
    reader->SetZundFmt(s.zund);
    reader->SetDecodeTexts(o.pieceString, o.sizeString, o.widthString, o.styleString);
    if (s.penTables) {
        bool tables[6][32];
        // The order must match the arguments of SetSeparationLines below, where tables are passed
        // by position.
        const OPT_LayerTable* from[6] = {&o.boundary, &o.notch, &o.text, &o.drill, &o.stencil, &o.internal};
        for (int t = 0; t < 6; ++t)
            for (int i = 0; i < 32; ++i)
                tables[t][i] = from[t]->on[i] != 0;
        reader->SetSeparationLines(tables[0], tables[1], tables[2], tables[3], tables[4], tables[5], 32);
    } else {
        reader->SetSeparationLines(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    if (s.penUpFilter)
        reader->SetPenUpFilter(1);
    if (s.boundaryFilter)
        reader->SetBoundaryFilter(1);
    HpglJob job{reader.get(), name, s.conversion};
    // job lies on this stack frame and borrows the reader, which is therefore released only after
    // this call.
    const INT_PTR result = RunProgress(owner, ProgressUse::HpglImport, Worker, &job);
    SetCursor(previous);
    reader.reset();
    return imp::ConversionResult(owner, int(result), name, source, "imp_hpgl->ReadHPG");
}

}  // namespace imp_hpgl
