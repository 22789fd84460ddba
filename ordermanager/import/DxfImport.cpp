// DXF drawings into orders: the pieces of the extraction (or the drawing as one simple piece)
// written to the import cut file, each generic piece cleaned up by its pens first.
#include "ordermanager/import/Import.h"
#include "common/CLS_Language.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/cutfile/PltcutFormat.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/dxf/ImportDXF.h"
#include "runtime/Geometry.h"
#include "runtime/Log.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Layer classes ---------------------------------------------------------------------------

enum PenClass { kOther = -1, kBoundary = 0, kText = 1, kDrill = 2, kStencil = 3, kInternal = 4,
                kNotch = 5, kAxes = 6 };

int ClassOf(const OPT_DXFImport& o, int pen)
{
    if (pen < 0 || pen > 31)
        return kOther;
    const OPT_LayerTable* tables[] = {&o.boundary, &o.text, &o.drill, &o.stencil, &o.internal, &o.notch, &o.axes};
    for (int c = 0; c < 7; ++c)
        if (tables[c]->on[pen])
            return c;
    return kOther;
}

int PenOf(const tagAPOINT& p) { return int(p.atr.GetTypPenAll()); }

bool AnyFlag(const OPT_LayerTable& t)
{
    for (uint8_t b : t.on)
        if (b)
            return true;
    return false;
}

// ---- Plane helpers ---------------------------------------------------------------------------

double Dist(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

// The foot of p on segment a-b and its parameter.
void FootOn(const tagAPOINT& p, const tagAPOINT& a, const tagAPOINT& b, double& fx, double& fy)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = dx * dx + dy * dy;
    double t = len > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    fx = a.x + t * dx;
    fy = a.y + t * dy;
}

struct Foot {
    double x = 0, y = 0, d = DBL_MAX;
    int segment = -1;  // the foot lies between point segment and segment + 1
};

Foot NearestOn(const std::vector<tagAPOINT>& line, const tagAPOINT& p)
{
    Foot best;
    if (line.size() == 1) {
        best.x = line[0].x;
        best.y = line[0].y;
        best.d = Dist(p.x, p.y, best.x, best.y);
        best.segment = 0;
    }
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        double fx, fy;
        FootOn(p, line[i], line[i + 1], fx, fy);
        const double d = Dist(p.x, p.y, fx, fy);
        if (d < best.d) {
            best.d = d;
            best.x = fx;
            best.y = fy;
            best.segment = int(i);
        }
    }
    return best;
}

struct Line {
    int kind = 1;  // 0 the boundary, 1 any other, -1 removed
    bool closed = false;
    std::vector<tagAPOINT> pts;
};

bool Closed(const std::vector<tagAPOINT>& p)
{
    return p.size() > 2 && p.front().x == p.back().x && p.front().y == p.back().y;
}

std::vector<Line> Split(const CLS_IOKUS& piece)
{
    std::vector<Line> lines;
    const uint32_t n = piece.outlineCount, b = std::min(piece.outlineBoundaryCount, n);
    if (b > 1) {
        Line boundary;
        boundary.kind = 0;
        boundary.pts.assign(piece.outline, piece.outline + b);
        lines.push_back(std::move(boundary));
    }
    for (uint32_t i = b > 1 ? b : 0; i < n; ++i) {
        const tagAPOINT& p = piece.outline[i];
        if (lines.empty() || lines.back().kind == 0 || !p.atr.IsPen())
            lines.push_back(Line());
        lines.back().pts.push_back(p);
    }
    for (Line& l : lines)
        l.closed = Closed(l.pts);
    return lines;
}

// ---- Secondary boundaries ----------------------------------------------------------------------

bool PenListed(const OPT_DXFImport& o, int pen)
{
    for (int i = 0; i < 32 && o.filterSecBoundaryLayer[i] != -1; ++i)
        if (o.filterSecBoundaryLayer[i] == pen)
            return true;
    return false;
}

// The distance of a sample point P from the other line O, measured from the vertex V of O
// nearest to P with the feet on its two segments; false when no sample is taken (V at an end
// of O, or P beside both segments).
bool Sample(const tagAPOINT& P, const std::vector<tagAPOINT>& O, bool firstSample, double& d)
{
    size_t v = 0;
    double best = DBL_MAX;
    for (size_t i = 0; i < O.size(); ++i) {
        const double e = Dist(P.x, P.y, O[i].x, O[i].y);
        if (e < best) {
            best = e;
            v = i;
        }
    }
    if (v == 0 || v + 1 >= O.size())
        return false;
    const tagAPOINT T[3] = {O[v - 1], O[v], O[v + 1]};
    tagAPOINT F, F2;
    int segment = 0;
    const tagAPOINT& V = O[v];
    switch (PointPlumb(P, T, &F, &F2, &segment)) {
    case 1:
        d = Dist(P.x, P.y, F.x, F.y);
        return true;
    case 2: {
        const double a = Dist(P.x, P.y, F2.x, F2.y), b = Dist(P.x, P.y, F.x, F.y);
        d = firstSample || b <= a ? b : a;
        return true;
    }
    case 3:
        d = Dist(F.x, F.y, V.x, V.y);
        return true;
    case 4: {
        const double a = Dist(F2.x, F2.y, V.x, V.y), b = Dist(F.x, F.y, V.x, V.y);
        d = firstSample || b <= a ? b : a;
        return true;
    }
    default:
        return false;
    }
}

// A line that stays within the tolerance of the boundary everywhere only doubles it.
bool DoublesBoundary(const Line& line, const Line& boundary, double tolerance)
{
    const std::vector<tagAPOINT>& samples = line.closed ? boundary.pts : line.pts;
    const std::vector<tagAPOINT>& other = line.closed ? line.pts : boundary.pts;
    bool taken = false;
    for (const tagAPOINT& p : samples) {
        double d = 0;
        if (!Sample(p, other, !taken, d))
            continue;
        taken = true;
        if (!(d >= -tolerance && d <= tolerance))
            return false;
    }
    return taken;
}

// ---- Notches ----------------------------------------------------------------------------------

struct NotchShape {
    std::vector<tagAPOINT> pts;
    size_t tip = 0;
};

// s = +1 when the tip lies to the right of the way along the boundary, else -1.
NotchShape MakeShape(int type, const tagAPOINT& A, const tagAPOINT& P, double w, double s)
{
    NotchShape shape;
    const double L = Dist(A.x, A.y, P.x, P.y);
    if (L <= 0)
        return shape;
    const double ux = (P.x - A.x) / L, uy = (P.y - A.y) / L;
    const double nx = (A.y - P.y) / L, ny = (P.x - A.x) / L;
    auto at = [&](double side, double along) {
        tagAPOINT q = A;
        q.x = float(A.x + s * side * nx + along * ux);
        q.y = float(A.y + s * side * ny + along * uy);
        return q;
    };
    switch (type) {
    case 1:
        shape.pts = {A, P, A};
        shape.tip = 1;
        break;
    case 2:
        shape.pts = {at(-w / 2, 0), P, at(w / 2, 0)};
        shape.tip = 1;
        break;
    case 3: {
        shape.pts = {at(-w / 2, 0), at(-w / 2, 2 * w / 3), at(-w / 3, 0.9 * w), P,
                     at(w / 3, 0.9 * w), at(w / 2, 2 * w / 3), at(w / 2, 0)};
        shape.tip = 3;
        break;
    }
    default:
        break;
    }
    return shape;
}

struct NotchContext {
    const OPT_DXFImport& o;
    double tolerance;
    double centreX, centreY;  // of the bounding rectangle of every line
};

// A closed boundary notched at its seam (the mouth reaches its first or its last point): the
// boundary starts at the foot and ends there, the mouth cut off both ends.
void CutAtSeam(std::vector<tagAPOINT>& b, int j, const tagAPOINT& A, double half, const NotchShape& shape)
{
    std::vector<tagAPOINT> ring(b.begin(), b.end() - 1);
    const int m = int(ring.size());
    const int start = (j + 1) % m;
    std::vector<tagAPOINT> walk;
    for (int k = 0; k < m; ++k)
        walk.push_back(ring[size_t((start + k) % m)]);
    // walk runs from point j + 1 around to point j; drop the mouth's points at both ends.
    auto in = [&](const tagAPOINT& q) {
        return std::fabs(q.x - A.x) <= half && std::fabs(q.y - A.y) <= half && !q.atr.IsNotch();
    };
    size_t lo = 0, hi = walk.size();
    while (lo < hi && in(walk[lo]))
        ++lo;
    while (hi > lo && in(walk[hi - 1]))
        --hi;
    std::vector<tagAPOINT> rest(walk.begin() + long(lo), walk.begin() + long(hi));
    std::vector<tagAPOINT> out;
    out.insert(out.end(), shape.pts.begin() + long(shape.tip), shape.pts.end());
    out.insert(out.end(), rest.begin(), rest.end());
    out.insert(out.end(), shape.pts.begin(), shape.pts.begin() + long(shape.tip) + 1);
    out.front().atr.SetUpDown(0);
    b = std::move(out);
}

// One notch mark at M cut into the boundary; nothing when it lies too far from it.
void CutNotch(Line& B, const tagAPOINT& M, const NotchContext& c)
{
    const int pen = PenOf(M);
    if (pen < 0 || pen > 31 || B.pts.size() < 2)
        return;
    const OPT_NotchDrill& N = c.o.notches[pen];
    const Foot foot = NearestOn(B.pts, M);
    if (!(foot.d <= c.tolerance) || foot.segment < 0 || N.type < 1 || N.type > 3)
        return;
    const double S = N.size, half = S / 2.0;
    std::vector<tagAPOINT>& b = B.pts;
    const int n = int(b.size());
    const int j = foot.segment;
    tagAPOINT A;
    A.x = float(foot.x);
    A.y = float(foot.y);
    A.atr.ClearAtr();
    A.atr.SetPen(b[size_t(j)].atr.GetTypPenAll(), 1);
    A.atr.SetNotch(1);
    A.atr.SetTurn(1);
    auto inside = [&](int i) {
        return std::fabs(b[size_t(i)].x - A.x) <= half && std::fabs(b[size_t(i)].y - A.y) <= half &&
               !b[size_t(i)].atr.IsNotch();
    };
    int first = j;
    while (first >= 0 && inside(first))
        --first;
    int after = j + 1;  // the first point past the mouth
    while (after < n && inside(after))
        ++after;
    const bool atStart = first < 0, atEnd = after >= n;

    // The direction along the boundary at the mouth.
    double dx, dy;
    if (!atStart && !atEnd) {
        dx = double(b[size_t(after)].x) - b[size_t(first)].x;
        dy = double(b[size_t(after)].y) - b[size_t(first)].y;
    } else {
        dx = double(b[size_t(j + 1)].x) - b[size_t(j)].x;
        dy = double(b[size_t(j + 1)].y) - b[size_t(j)].y;
    }
    double D = std::hypot(dx, dy);
    if (D <= 0) {
        dx = double(b[size_t(j + 1)].x) - b[size_t(j)].x;
        dy = double(b[size_t(j + 1)].y) - b[size_t(j)].y;
        D = std::hypot(dx, dy);
        if (D <= 0)
            return;
    }
    tagAPOINT P1 = A, P2 = A;
    P1.x = float(A.x + S * dy / D);
    P1.y = float(A.y - S * dx / D);
    P2.x = float(A.x - S * dy / D);
    P2.y = float(A.y + S * dx / D);
    bool firstInner;
    if (B.closed)
        firstInner = IsPointInArea(P1, b.data(), n - 1) != 0;
    else
        firstInner = Dist(P1.x, P1.y, c.centreX, c.centreY) < Dist(P2.x, P2.y, c.centreX, c.centreY);
    const bool outward = N.direction != 0;
    const tagAPOINT& tip = (firstInner != outward) ? P1 : P2;
    // The shape runs along the boundary: its first point behind the foot, its last ahead.
    const double cross = dx * (double(tip.y) - A.y) - dy * (double(tip.x) - A.x);
    NotchShape shape = MakeShape(N.type, A, tip, S, cross < 0 ? 1.0 : -1.0);
    if (shape.pts.empty())
        return;

    if (B.closed && (atStart || atEnd)) {
        CutAtSeam(b, j, A, half, shape);
        return;
    }
    if (atStart) {
        // An open boundary notched at its start: the notch leads the line.
        std::vector<tagAPOINT> out(shape.pts);
        out.insert(out.end(), b.begin() + long(after), b.end());
        out.front().atr.SetUpDown(0);
        b = std::move(out);
        return;
    }
    std::vector<tagAPOINT> out(b.begin(), b.begin() + first + 1);
    out.insert(out.end(), shape.pts.begin(), shape.pts.end());
    out.insert(out.end(), b.begin() + long(after), b.end());
    b = std::move(out);
}

void FilterNotch(std::vector<Line>& lines, const OPT_DXFImport& o)
{
    Line& B = lines[0];
    float l = FLT_MAX, r = -FLT_MAX, lo = FLT_MAX, hi = -FLT_MAX;
    for (const Line& line : lines)
        for (const tagAPOINT& p : line.pts) {
            l = std::min(l, p.x);
            r = std::max(r, p.x);
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
    const NotchContext c{o, double(o.toleranceSecBoundary), (double(l) + r) / 2, (double(lo) + hi) / 2};
    for (size_t li = 1; li < lines.size(); ++li) {
        Line& line = lines[li];
        if (line.kind == -1)
            continue;
        std::vector<tagAPOINT> kept;
        size_t i = 0;
        while (i < line.pts.size()) {
            if (ClassOf(o, PenOf(line.pts[i])) != kNotch) {
                kept.push_back(line.pts[i++]);
                continue;
            }
            // A run of notch points is one mark: its point nearest the boundary is cut in.
            size_t best = i;
            double bestD = DBL_MAX;
            size_t k = i;
            for (; k < line.pts.size() && ClassOf(o, PenOf(line.pts[k])) == kNotch; ++k) {
                const double d = NearestOn(B.pts, line.pts[k]).d;
                if (d < bestD) {
                    bestD = d;
                    best = k;
                }
            }
            CutNotch(B, line.pts[best], c);
            i = k;
        }
        line.pts = std::move(kept);
        if (line.pts.empty())
            line.kind = -1;
    }
}

// ---- Drills -----------------------------------------------------------------------------------

std::vector<tagAPOINT> DrillShape(const tagAPOINT& p, const OPT_NotchDrill& d)
{
    const float x = p.x, y = p.y, h = d.size / 2.0f;
    auto pt = [&](float px, float py, int down, bool arc = false) {
        tagAPOINT q = p;
        q.x = px;
        q.y = py;
        q.atr.SetUpDown(down);
        q.atr.SetDrill(1);
        q.atr.SetArc(arc ? 1 : 0);
        return q;
    };
    switch (d.type) {
    case 1:
        return {pt(x - h, y, 0), pt(x + h, y, 1), pt(x, y - h, 0), pt(x, y + h, 1)};
    case 2:
        return {pt(x - h, y - h, 0), pt(x, y + h, 1), pt(x + h, y - h, 1), pt(x - h, y - h, 1)};
    case 3:
        return {pt(x - h, y - h, 0), pt(x - h, y + h, 1), pt(x + h, y + h, 1), pt(x + h, y - h, 1),
                pt(x - h, y - h, 1)};
    case 4: {
        const int m = int(double(h) * 6.2831854 / 50.0);
        int step = 45;
        if (m > 36)
            step = 10;
        else if (m > 17)
            step = 15;
        else if (m > 11)
            step = 20;
        else if (m > 7)
            step = 30;
        std::vector<tagAPOINT> out{pt(x + h, y, 0, true)};
        for (int a = step; a < 360; a += step) {
            const double r = a * 0.01745329251994;
            out.push_back(pt(float(x + h * std::cos(r)), float(y + h * std::sin(r)), 1, true));
        }
        out.push_back(pt(x + h, y, 1));
        return out;
    }
    default:
        return {pt(x, y, 0), pt(x, y, 1)};
    }
}

void FilterDrill(std::vector<Line>& lines, const OPT_DXFImport& o)
{
    for (Line& line : lines) {
        if (line.kind == -1)
            continue;
        std::vector<tagAPOINT> out;
        for (const tagAPOINT& p : line.pts) {
            const int pen = PenOf(p);
            if (p.atr.IsDrill() || ClassOf(o, pen) != kDrill) {
                out.push_back(p);
                continue;
            }
            const std::vector<tagAPOINT> shape = DrillShape(p, o.drills[pen]);
            out.insert(out.end(), shape.begin(), shape.end());
        }
        line.pts = std::move(out);
        if (line.pts.empty())
            line.kind = -1;
    }
}

// ---- Layer classes on the rebuilt outline ---------------------------------------------------------

void FilterOtherLayers(CLS_IOKUS& piece, const OPT_DXFImport& o)
{
    std::vector<tagAPOINT> out;
    out.reserve(piece.outlineCount + 1);
    uint32_t boundary = 0;
    for (uint32_t i = 0; i < piece.outlineCount; ++i) {
        tagAPOINT p = piece.outline[i];
        const int pen = PenOf(p);
        const int c = ClassOf(o, pen);
        if (i < piece.outlineBoundaryCount) {
            if (c == kNotch)
                continue;
            p.atr.SetPen(1, p.atr.IsPen());
            out.push_back(p);
            ++boundary;
            continue;
        }
        switch (c) {
        case kText:
            p.atr.SetTypPoint(17);
            break;
        case kDrill:
            p.atr.SetPen(uint16_t(std::max(0, o.drills[pen].pen)), p.atr.IsPen());
            break;
        case kStencil:
            p.atr.SetSt(1);
            break;
        case kInternal:
            break;
        case kAxes:
            p.atr.SetTypPoint(13);
            break;
        default:
            continue;
        }
        out.push_back(p);
    }
    if (out.empty()) {
        SvHeapFree(piece.outline);
        piece.outline = nullptr;
        piece.outlineCount = 0;
        piece.outlineBoundaryCount = 0;
        return;
    }
    piece.SetPoints(out.data(), int(out.size()), int(boundary));
}

}  // namespace

void FilterKus(CLS_IOKUS& piece, const OPT_DXFImport& o)
{
    log_debug("IMP_DXF->FilterKus,Start");
    if (!piece.outline || piece.outlineCount == 0)
        return;
    std::vector<Line> lines;
    try {
        lines = Split(piece);
        const bool hasBoundary = !lines.empty() && lines[0].kind == 0;
        if (hasBoundary) {
            if (o.filterSecBoundary) {
                log_debug("IMP_DXF->FilterKus,FilterSecBoundary Start");
                for (size_t i = 1; i < lines.size(); ++i)
                    if (lines[i].kind == 1 && !lines[i].pts.empty() && PenListed(o, PenOf(lines[i].pts[0])) &&
                        DoublesBoundary(lines[i], lines[0], o.toleranceSecBoundary))
                        lines[i].kind = -1;
                log_debug("IMP_DXF->FilterKus,FilterSecBoundary Stop");
            }
            if (o.penIgnore)
                return;
            if (AnyFlag(o.notch)) {
                log_debug("IMP_DXF->FilterKus,FilterNotch Start");
                FilterNotch(lines, o);
                log_debug("IMP_DXF->FilterKus,FilterNotch Stop");
            }
            if (AnyFlag(o.drill)) {
                log_debug("IMP_DXF->FilterKus,FilterDrill Start");
                FilterDrill(lines, o);
                log_debug("IMP_DXF->FilterKus,FilterDrill Stop");
            }
        } else if (o.penIgnore) {
            return;
        }
        // The rebuild: the boundary first, then every line kept.
        std::vector<tagAPOINT> all;
        uint32_t boundary = 0;
        for (const Line& line : lines) {
            if (line.kind == -1)
                continue;
            all.insert(all.end(), line.pts.begin(), line.pts.end());
            if (line.kind == 0)
                boundary = uint32_t(line.pts.size());
        }
        if (!all.empty())
            piece.SetPoints(all.data(), int(all.size()), int(boundary));
        log_debug("IMP_DXF->FilterKus,FilterOtherLayers Start");
        FilterOtherLayers(piece, o);
        log_debug("IMP_DXF->FilterKus,FilterOtherLayers Stop");
    } catch (const std::bad_alloc&) {
        log_debug("IMP_DXF->FilterKus,out of memory: the piece stays as it was");
    }
}

namespace IMP_DXF {

namespace {

char* HeapText(const char* text)
{
    const size_t n = strlen(text);
    char* t = static_cast<char*>(SvHeapAlloc(n + 2));
    if (t)
        memcpy(t, text, n + 1);
    return t;
}

double UnitFactor(int unit)
{
    switch (unit) {
    case 3: return 393.7;
    case 4: return 39370.0;
    case 5: return 1.0;
    case 7: return 1000.0;
    default: return 39.37;
    }
}

// The drawing's own unit from its header, 0 when it names none.
double HeaderUnit(const ImportDXF& dxf)
{
    const DXFReader* doc = dxf.GetDocument();
    if (!doc || !doc->header)
        return 0.0;
    if (const THeaderItem* u = doc->header->Find("$INSUNITS"))
        if (u->type == 2)
            switch (u->integer) {
            case 1: return 1000.0;
            case 4: return 39.37;
            case 5: return 393.7;
            case 6: return 39370.0;
            default: break;
            }
    if (const THeaderItem* m = doc->header->Find("$MEASUREMENT"))
        if (m->type == 2)
            return m->integer == 1 ? 39.37 : 1000.0;
    return 0.0;
}

std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

void CannotCreate(HWND owner)
{
    MessageBoxA(owner, LangText(12073, "Cannot open file for writing and save it !").c_str(), nullptr,
                MB_ICONEXCLAMATION | MB_OK);
}

// Whether a file begins as a DXF drawing does: comments (999) and then "0 SECTION" (a text
// file), or the binary form's sentinel. Anything else is not read as a drawing at all.
bool LooksLikeDxf(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return true;  // the reader says what it cannot open
    char head[4096];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    std::string text(head, n);
    if (text.compare(0, 18, "AutoCAD Binary DXF") == 0)
        return true;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    size_t at = 0;
    auto line = [&](std::string& out) {
        if (at >= text.size())
            return false;
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        out = text.substr(at, end - at);
        at = end + 1;
        const size_t first = out.find_first_not_of(" \t\r");
        const size_t last = out.find_last_not_of(" \t\r");
        out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
        return true;
    };
    std::string code, value;
    while (line(code) && line(value)) {
        if (code == "999")
            continue;
        return code == "0" && lstrcmpiA(value.c_str(), "SECTION") == 0;
    }
    return false;
}

// The reader's messages during one import, each shown once: the simple reading that follows a
// failed piece reading would otherwise repeat them.
class ReaderReports {
public:
    // Each message names the drawing it is about.
    explicit ReaderReports(const std::string& source) : source_(source)
    {
        old_ = DXFReader::SetReportHook(&Take, this, &oldContext_);
    }
    ~ReaderReports() { DXFReader::SetReportHook(old_, oldContext_); }
    ReaderReports(const ReaderReports&) = delete;
    ReaderReports& operator=(const ReaderReports&) = delete;
    // Whether the operator has been told something about the drawing.
    bool Told() const { return !seen_.empty(); }

private:
    static void Take(void* self, const char* text, const char* caption)
    {
        ReaderReports& r = *static_cast<ReaderReports*>(self);
        const std::string t = text ? text : "";
        if (std::find(r.seen_.begin(), r.seen_.end(), t) != r.seen_.end())
            return;
        r.seen_.push_back(t);
        const std::string said = r.source_ + "\n" + t;
        if (r.old_)
            r.old_(r.oldContext_, said.c_str(), caption);
        else
            MessageBoxA(nullptr, said.c_str(), caption, MB_OK);
    }

    std::string source_;
    DXFReportHook old_ = nullptr;
    void* oldContext_ = nullptr;
    std::vector<std::string> seen_;
};

// What the import cut file writes of the piece as points: its outline and the labels of its
// drawing's texts.
template <class F> void ForEachWrittenPoint(const CLS_IOKUS& piece, F f)
{
    for (uint32_t i = 0; piece.outline && i < piece.outlineCount; ++i)
        f(double(piece.outline[i].x), double(piece.outline[i].y));
    for (uint32_t i = 0; piece.texts && i < piece.textCount; ++i)
        if (piece.texts[i].GetRecord() == PLT_GENERALLABEL)
            f(double(piece.texts[i].GetPosTxt_X()), double(piece.texts[i].GetPosTxt_Y()));
}

// The box of the piece's written points, its labels with them (file units): false when it has none.
bool WrittenBox(const CLS_IOKUS& piece, double* lo, double* hi)
{
    lo[0] = lo[1] = DBL_MAX;
    hi[0] = hi[1] = -DBL_MAX;
    ForEachWrittenPoint(piece, [&](double x, double y) {
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[1] = std::min(lo[1], y);
        hi[1] = std::max(hi[1], y);
    });
    return hi[0] >= lo[0];
}

// The larger side of that box.
double Span(const CLS_IOKUS& piece)
{
    double lo[2], hi[2];
    return WrittenBox(piece, lo, hi) ? std::max(hi[0] - lo[0], hi[1] - lo[1]) : 0.0;
}

// The farthest a written point of the piece, moved by (dx, dy), lies from the origin along an
// axis (file units); a point that is no number is out of every reach.
double Reach(const CLS_IOKUS& piece, double dx = 0, double dy = 0)
{
    double longest = 0.0;
    ForEachWrittenPoint(piece, [&](double x, double y) {
        const double ax = std::fabs(x + dx), ay = std::fabs(y + dy);
        if (!(ax <= DBL_MAX) || !(ay <= DBL_MAX))
            longest = HUGE_VAL;
        else
            longest = std::max({longest, ax, ay});
    });
    return longest;
}

bool AllFinite(const CLS_IOKUS& piece)
{
    bool finite = true;
    ForEachWrittenPoint(piece, [&](double x, double y) { finite = finite && std::isfinite(x) && std::isfinite(y); });
    return finite;
}

// The middle of the box of the piece's written points.
tagAPOINT Centre(const CLS_IOKUS& piece)
{
    double lo[2], hi[2];
    const bool any = WrittenBox(piece, lo, hi);
    tagAPOINT c;
    c.x = any ? float((lo[0] + hi[0]) / 2) : 0.0f;
    c.y = any ? float((lo[1] + hi[1]) / 2) : 0.0f;
    return c;
}

// A piece as the operator finds it in a graded drawing: its name and, when it has one, its size.
std::string Label(const std::string& name, const std::string& size)
{
    return size.empty() || size == "-" ? name : name + " " + size;
}
std::string Label(const CLS_IOKUS& piece)
{
    return Label(piece.name1 ? piece.name1 : "?", piece.name2 ? piece.name2 : "");
}

// A length in file units as the operator reads it: millimetres below a metre, else metres.
std::string Length(double units)
{
    const double mm = units / 39.37;
    char text[64];
    if (mm < 1000.0)
        std::snprintf(text, sizeof text, "%.0f mm", mm);
    else if (mm < 10000.0)
        std::snprintf(text, sizeof text, "%.1f m", mm / 1000.0);
    else
        std::snprintf(text, sizeof text, "%.0f m", mm / 1000.0);
    return text;
}

// What a piece left out beyond its reach, in words.
std::string FarText(const ImportDXF::FarLeft& far_)
{
    std::string what;
    const auto add = [&](unsigned n, int one, const char* oneText, int many, const char* manyText) {
        if (n == 0)
            return;
        what += (what.empty() ? "" : ", ") + (n == 1 ? LangFormat(one, oneText, n) : LangFormat(many, manyText, n));
    };
    add(far_.texts, 12629, "a text", 12630, "%u texts");
    add(far_.points, 12631, "a point", 12632, "%u points");
    add(far_.lines, 12633, "a line", 12634, "%u lines");
    return LangFormat(12635, "%s up to %s from the outline: left out", what.c_str(), Length(far_.farthest).c_str());
}

}  // namespace

void CompleteNames(CLS_IOKUS& piece, int k, const char* jobText)
{
    const char* job = jobText ? jobText : "";
    if (!piece.name1 || !*piece.name1) {
        char unknown[32];
        snprintf(unknown, sizeof unknown, "unknown %.2d", k);
        piece.SetName(unknown);
    }
    if (!piece.name2 || !*piece.name2) {
        std::string name = piece.name1;
        std::string size = "-";
        if (name.find("unknown") == std::string::npos) {
            const int len = int(name.size());
            int start = len;
            for (int i = len - 1; i >= 0; --i) {
                const char c = name[size_t(i)];
                if (isdigit(static_cast<unsigned char>(c)) || c == '.') {
                    start = i;
                    continue;
                }
                if ((c == '_' || c == '-') && i > 0 && start == i + 1 && name[size_t(i + 1)] == '5' &&
                    isdigit(static_cast<unsigned char>(name[size_t(i - 1)]))) {
                    name[size_t(i)] = '.';
                    start = i;
                    continue;
                }
                break;
            }
            const int tail = len - start;
            if (start >= 1 && tail >= 1 && tail <= 5) {
                size = name.substr(size_t(start));
                name.resize(size_t(start));
            } else {
                const size_t dash = name.find_last_of('-');
                if (dash != std::string::npos && dash >= 1 && name.size() - dash - 1 <= 4 && name.size() - dash - 1 >= 1) {
                    size = name.substr(dash + 1);
                    name.resize(dash);
                }
            }
        }
        piece.SetName(name.c_str(), size.c_str());
    }
    if (!piece.name3 || !*piece.name3)
        piece.SetName(nullptr, nullptr, "-");
    if (!piece.name4 || !*piece.name4)
        piece.SetName(nullptr, nullptr, nullptr, job);
    if (!piece.name6 || !*piece.name6)
        piece.SetName(nullptr, nullptr, nullptr, nullptr, nullptr, job);
}

namespace {

// The reader set up from the import options: the format, the name texts, the boundary, layer and
// drill pens, the drawing and its unit (an AAMA drawing's own unit text, else its header's).
void SetUpReader(ImportDXF& dxf, const CLOPTION_SYSTEM& system, const std::string& source, bool aama)
{
    const OPT_DXFImport& o = system.dxf;
    if (aama)
        dxf.SetFormatType(1);
    dxf.SetPieceNameString(o.pieceString);
    dxf.SetSizeNameString(o.sizeString);
    dxf.SetStyleNameString(o.styleString);
    bool flags[32];
    for (int i = 0; i < 32; ++i)
        flags[i] = o.boundary.on[i] != 0;
    dxf.SetBoundaryLayer(flags, 32);
    dxf.SetUseBoundaryLayer(aama || o.penIgnore ? 0 : 1);
    for (int i = 0; i < system.layerToNumber.Count(); ++i) {
        char name[128] = "", note[128] = "";
        int32_t number = 0;
        if (system.layerToNumber.GetEntry(name, &number, note, i) >= 0)
            dxf.AddLayerAssignement(name, number);
    }
    for (int pen = 0; pen < 32; ++pen)
        if (o.drill.on[pen])
            dxf.AddDrillLayer(pen);
    dxf.Open(source.c_str());
    dxf.SetUnit(UnitFactor(o.unit));
    if (aama) {
        char text[100] = "";
        dxf.AAMAGetUnitString(o.unitString, text, sizeof text);
        const std::string unit = Trimmed(text);
        if (!unit.empty())
            dxf.SetUnit(lstrcmpiA(unit.c_str(), "mm") == 0 || lstrcmpiA(unit.c_str(), "METRIC") == 0 ? 39.37 : 1000.0);
        else if (const double header = HeaderUnit(dxf))
            dxf.SetUnit(header);
        log_debug("IMP_DXF->AAMA mode");
    }
}

// The names of block i's piece, the k-th written: the drawing as its file, an AAMA piece without
// its name text named after its block, the rest completed.
void NamePiece(CLS_IOKUS& piece, ImportDXF& dxf, int i, bool aama, const std::string& source, int k,
               const std::string& jobText)
{
    piece.SetName(nullptr, nullptr, nullptr, nullptr, source.c_str());
    // An AAMA piece without its name text is named after its block, as a drawing
    // piece is, before it becomes "unknown".
    if (aama && (!piece.name1 || !*piece.name1)) {
        const char* block = dxf.GetBlockName(unsigned(i));
        if (block && *block)
            piece.SetName(block);
    }
    CompleteNames(piece, k, jobText.c_str());
}

// The piece (its points less origin, as the extraction gives them) where the drawing has it, or
// around its own centre when a cut file cannot hold it there; true when it lies beyond what a
// cut file holds even so: then it is added to the left-out ones. A piece that fits around its
// centre but not where the drawing has it (a block drawn far from the origin, an insert far
// out) is moved to the origin, its points never rounded at its far place: both modes take and
// refuse the same pieces, each to its exact size.
bool OutOfReach(CLS_IOKUS& piece, const double* origin, imp::LeftOut& left)
{
    if (!AllFinite(piece)) {
        left.Add(Label(piece), LangText(12619, "a point that is no number or lies beyond what a cut file holds"));
        return true;
    }
    if (Reach(piece, origin[0], origin[1]) < DRV_PltCut::kReach) {
        if (origin[0] != 0 || origin[1] != 0) {
            tagAPOINT at;
            at.x = float(origin[0]);
            at.y = float(origin[1]);
            MoveKus(&piece, at);
        }
        return false;
    }
    tagAPOINT to = Centre(piece);
    to.x = -to.x;
    to.y = -to.y;
    MoveKus(&piece, to);
    // Measured again on the moved points themselves, as the cut file will hold them.
    if (Reach(piece) < DRV_PltCut::kReach)
        return false;
    // A piece a cut file cannot hold is left out here, and the operator told why,
    // instead of an import cut file that cannot be read back.
    char why[256];
    std::snprintf(why, sizeof why,
                  LangText(12616, "too large: it spans %s, where a cut file holds points up to %s from a "
                                  "piece's centre").c_str(),
                  Length(Span(piece)).c_str(), Length(DRV_PltCut::kReach).c_str());
    left.Add(Label(piece), why);
    return true;
}

// The closed inner lines that enclose more than the piece's boundary, taken out: the reading of
// the cut file takes the largest closed line of a piece for its outline, so such a line would
// take the outline's place (the inner line of a pattern drawn larger than its piece). How many.
unsigned LeaveOutLargerContours(ImportDXF& dxf, CLS_IOKUS& piece)
{
    const uint32_t n = piece.outline ? piece.outlineCount : 0, b = std::min(piece.outlineBoundaryCount, n);
    if (b < 4 || n < b + 4)
        return 0;
    const double outline = std::fabs(Surface(piece.outline, int(b)));
    std::vector<char> out(n, 0);
    unsigned count = 0;
    unsigned start = b, first = 0, last = 0;
    while (dxf.FindBoundary(&piece, start, first, last)) {
        start = last;
        if (first >= b && std::fabs(Surface(piece.outline + first, int(last - first + 1))) > outline) {
            std::fill(out.begin() + first, out.begin() + last + 1, char(1));
            ++count;
        }
    }
    if (count == 0)
        return 0;
    std::vector<tagAPOINT> kept;
    for (uint32_t i = 0; i < n; ++i)
        if (!out[i])
            kept.push_back(piece.outline[i]);
    piece.SetPoints(kept.data(), int(kept.size()), int(b));
    return count;
}

// A piece of more points than the reading of a cut file takes would be cut short there and lose
// its outline: it is left out here, told with its count. true when it is.
bool TooManyPoints(const CLS_IOKUS& piece, imp::LeftOut& left)
{
    if (!piece.outline || piece.outlineCount < DRV_PltCut::kMaxPoints)
        return false;
    left.Add(Label(piece), LangFormat(12639, "%u points, where a cut file reads a piece of fewer than %u",
                                      unsigned(piece.outlineCount), unsigned(DRV_PltCut::kMaxPoints)));
    return true;
}

// Two blocks of one name (and size and width) are two pieces: the second is
// named apart, or the order would take only the first.
void NameApart(CLS_IOKUS& piece, std::set<std::string>& namesWritten)
{
    for (int twin = 2;; ++twin) {
        const std::string key = std::string(piece.name1) + '\x01' + piece.name2 + '\x01' + piece.name3;
        if (namesWritten.insert(key).second)
            break;
        std::string base = piece.name1;
        if (twin > 2)
            base.resize(base.rfind(" ("));
        piece.SetName((base + " (" + std::to_string(twin) + ")").c_str());
    }
}

// The drawing's own blocks ("*Model_Space", "$Paper_Space", anonymous ones) are no pieces.
bool OwnBlock(const char* block) { return !block || !*block || *block == '*' || *block == '$'; }

// The piece of block i less its origin (into origin), or null when it has no closed outline (its
// block named among the ones left out, unless it is one of the drawing's own).
std::unique_ptr<CLS_IOKUS> ReadBlock(ImportDXF& dxf, int i, const OPT_DXFImport& o, imp::LeftOut& left,
                                     double* origin, bool& refused)
{
    std::unique_ptr<CLS_IOKUS> piece;
    try {
        piece.reset(dxf.GetKus(unsigned(i), 0.0f, o.penIgnore, origin));
    } catch (const TEState::TEFormat&) {
        piece.reset();
    }
    refused = false;
    if (!piece) {
        const char* block = dxf.GetBlockName(unsigned(i));
        if (!OwnBlock(block)) {
            // Told by the piece's own name texts when it has them, as a piece taken is.
            const std::string named = Trimmed(dxf.GetRefusedName().c_str());
            const ImportDXF::RefusedShape shape = dxf.GetRefusedShape();
            left.Add(named.empty() ? std::string(block) : Label(named, Trimmed(dxf.GetRefusedSize().c_str())),
                     shape == ImportDXF::ShapeFewPoints ? LangText(12623, "its outline has fewer than 3 distinct points")
                     : shape == ImportDXF::ShapeNoArea  ? LangText(12624, "its outline encloses no area")
                                                        : LangText(12612, "no closed outline"));
            refused = true;
        }
    }
    return piece;
}

// Whether the piece's outline would close but for the drill pairs of points between its lines
// (a pattern export's turn and notch points, read as drills here).
bool PointsBreakOutline(ImportDXF& dxf, const CLS_IOKUS& piece)
{
    std::vector<tagAPOINT> kept;
    for (uint32_t i = 0; piece.outline && i < piece.outlineCount; ++i)
        if (!piece.outline[i].atr.IsDrill())
            kept.push_back(piece.outline[i]);
    if (kept.size() < 4 || kept.size() == piece.outlineCount)
        return false;
    CLS_IOKUS without;
    without.SetPoints(kept.data(), int(kept.size()), 0);
    unsigned start = 0, first = 0, last = 0;
    while (dxf.FindBoundary(&without, start, first, last)) {
        if (DRV_PltCut::BoundaryShape(without.outline + first, last - first + 1) == DRV_PltCut::BoundarySound)
            return true;
        start = last;
    }
    return false;
}

// Why a piece of the extraction has no boundary a cut file can take; empty when it has one.
// pointsBroke: its outline would close but for points between its lines.
std::string BoundaryRefusal(ImportDXF& dxf, const CLS_IOKUS& piece, bool aama, bool& pointsBroke)
{
    pointsBroke = false;
    const uint32_t b = piece.outline ? std::min(piece.outlineBoundaryCount, piece.outlineCount) : 0;
    if (b == 0) {
        if (!aama && PointsBreakOutline(dxf, piece)) {
            pointsBroke = true;
            return LangText(12621, "no closed outline: a point between two of its lines, read as a drill, breaks it");
        }
        // A chain that closes but encloses nothing (A-B-A, points on one line) is told as such.
        CLS_IOKUS& k = const_cast<CLS_IOKUS&>(piece);
        unsigned start = 0, first = 0, last = 0;
        DRV_PltCut::BoundaryFault fault = DRV_PltCut::BoundarySound;
        while (fault == DRV_PltCut::BoundarySound && dxf.FindBoundary(&k, start, first, last)) {
            fault = DRV_PltCut::BoundaryShape(k.outline + first, last - first + 1);
            start = last;
        }
        if (fault == DRV_PltCut::BoundaryNoArea)
            return LangText(12624, "its outline encloses no area");
        if (fault != DRV_PltCut::BoundarySound)
            return LangText(12623, "its outline has fewer than 3 distinct points");
        return LangText(12612, "no closed outline");
    }
    // A chain that runs through a drill pair (a point lying where two of its lines meet) is no
    // outline: the drill leaves it, and the outline stays open where it stood.
    for (uint32_t i = 0; !aama && i < b; ++i)
        if (piece.outline[i].atr.IsDrill()) {
            pointsBroke = true;
            return LangText(12621, "no closed outline: a point between two of its lines, read as a drill, breaks it");
        }
    switch (DRV_PltCut::BoundaryShape(piece.outline, b)) {
    case DRV_PltCut::BoundarySound:
        return std::string();
    case DRV_PltCut::BoundaryNoArea:
        return LangText(12624, "its outline encloses no area");
    default:
        return LangText(12623, "its outline has fewer than 3 distinct points");
    }
}

// Whether the drawing is a pattern exchange file: outlines drawn on the layer named 1 and piece
// name texts by the marker.
bool CarriesPatternMarks(const ImportDXF& dxf, const char* marker)
{
    const DXFReader* doc = dxf.GetDocument();
    if (!doc || !doc->blocks || !doc->layers || !marker || !*marker)
        return false;
    std::string upper = marker;
    for (char& c : upper)
        c = char(toupper(static_cast<unsigned char>(c)));
    bool outline = false, names = false;
    for (uint32_t b = 0; b < doc->blocks->GetCount(); ++b) {
        const TBlock* block = (*doc->blocks)[b];
        for (uint32_t i = 0; block && i < block->GetCount(); ++i) {
            const TEntity* e = (*block)[i];
            if (!e)
                continue;
            const int type = e->GetType();
            if (type == DXFW_POLYLINE || type == DXFW_LWPOLYLINE) {
                const char* layer = e->layer >= 0 && e->layer < doc->layers->GetCount() ? doc->layers->GetName(e->layer) : nullptr;
                outline = outline || (layer && std::strcmp(layer, "1") == 0);
            } else if (type == DXFW_TEXT) {
                const char* t = static_cast<const TEntText*>(e)->text;
                if (t && std::strlen(t) >= upper.size()) {
                    std::string head(t, upper.size());
                    for (char& c : head)
                        c = char(toupper(static_cast<unsigned char>(c)));
                    names = names || head == upper;
                }
            }
            if (outline && names)
                return true;
        }
    }
    return false;
}

// The lines of a generic piece on its boundary's pen that stay open: drawn as part of the outline
// but left out of it (a slit, or an outline line that does not meet the others).
unsigned OpenLinesOnBoundaryPen(const CLS_IOKUS& piece)
{
    const uint32_t n = piece.outline ? piece.outlineCount : 0, b = std::min(piece.outlineBoundaryCount, n);
    if (b == 0)
        return 0;
    const uint16_t pen = piece.outline[0].atr.GetTypPenAll();
    unsigned open = 0;
    for (uint32_t i = b; i < n;) {
        uint32_t j = i + 1;
        while (j < n && piece.outline[j].atr.IsPen())
            ++j;
        const tagAPOINT& s = piece.outline[i];
        const tagAPOINT& e = piece.outline[j - 1];
        if (j - i >= 2 && !s.atr.IsDrill() && s.atr.GetTypPenAll() == pen &&
            !(std::fabs(double(s.x) - e.x) < 10.0 && std::fabs(double(s.y) - e.y) < 10.0))
            ++open;
        i = j;
    }
    return open;
}

// Where two lines of the boundary meet, the run of the second starts again on the end of the
// first: its pen-up point there is taken out (or put down, when it lies a little apart), so
// that the boundary is one run with one point at each joint.
void JoinBoundaryRuns(CLS_IOKUS& piece)
{
    const uint32_t n = piece.outline ? piece.outlineCount : 0, b = std::min(piece.outlineBoundaryCount, n);
    if (b < 2)
        return;
    std::vector<tagAPOINT> out;
    out.reserve(n);
    uint32_t boundary = 0;
    for (uint32_t i = 0; i < b; ++i) {
        tagAPOINT p = piece.outline[i];
        if (i > 0 && !p.atr.IsPen()) {
            const tagAPOINT& q = out.back();
            if (std::fabs(double(p.x) - q.x) < 10.0 && std::fabs(double(p.y) - q.y) < 10.0) {
                if (p.x == q.x && p.y == q.y) {
                    // The joint's marks (turn, notch) stay on the one point.
                    out.back().atr.SetAtr(uint16_t(out.back().atr.GetAtr() | (p.atr.GetAtr() & ~ATR::FL_PEN)));
                    continue;
                }
                p.atr.SetUpDown(1);
            }
        }
        out.push_back(p);
    }
    boundary = uint32_t(out.size());
    if (boundary == b)
        return;
    out.insert(out.end(), piece.outline + b, piece.outline + n);
    piece.SetPoints(out.data(), int(out.size()), int(boundary));
}

// The cut file's job record again with the pieces written, and its end.
void EndImportCut(DRV_PltCut& writer, const std::string& jobName, const std::string& jobText, int count)
{
    writer.W_Job(jobName.c_str(), jobText.c_str(), count, -25, 5);
    writer.W_JobEnd();
    writer.W_FileEnd();
    writer.Flush();
    writer.UnLock();
}

// What the import tells at its end, in one message: the pieces left out and why, the pieces
// taken with a note (a fold on the outline, a line that does not close with it), and what to do.
struct ImportNotes {
    imp::LeftOut left;
    std::vector<std::string> taken;  // "name: note"
    int tooLarge = 0;
    unsigned texts = 0;         // texts of the ENTITIES section, which the one-piece reading leaves out
    bool pointsBroke = false;   // a piece was refused for points between its lines
    bool patternMarks = false;  // the drawing carries the marks of the pattern-exchange layers
    bool Empty() const { return left.Empty() && taken.empty(); }
};

// Every block left out and every note is told, once; true when it told.
bool TellLeftOut(HWND owner, const std::string& source, const ImportNotes& notes)
{
    if (notes.Empty())
        return false;
    std::string text = source;
    if (!notes.left.Empty())
        text += "\n" + notes.left.Text();
    // The notes capped as the list of refusals is, so that the box fits the screen.
    const size_t shown = notes.left.Empty() ? 20 : 8;
    for (size_t i = 0; i < notes.taken.size() && i < shown; ++i)
        text += "\n" + notes.taken[i];
    if (notes.taken.size() > shown) {
        text += "\n" + LangFormat(12613, "... and %u more", unsigned(notes.taken.size() - shown));
    }
    if (notes.tooLarge > 0)
        text += "\n" + LangText(12615, "Check the drawing's unit.");
    if (notes.pointsBroke && notes.patternMarks)
        text += "\n" + LangText(12622, "The drawing carries the AAMA/ASTM marks (outlines on layer 1, piece name "
                                        "texts): set File > Properties, page \"DXF Import\", Mode \"AAMA\".");
    MessageBoxA(owner, text.c_str(), "DXF Import", MB_ICONEXCLAMATION | MB_OK);
    return true;
}

// The texts of the drawing's ENTITIES section.
unsigned EntityTexts(const ImportDXF& dxf)
{
    const DXFReader* doc = dxf.GetDocument();
    unsigned n = 0;
    for (uint32_t i = 0; doc && doc->entities && i < doc->entities->GetCount(); ++i) {
        const TEntity* e = (*doc->entities)[i];
        n += e && e->GetType() == DXFW_TEXT ? 1 : 0;
    }
    return n;
}

// A note of the texts the reading without blocks leaves out, when there are any.
void TellTexts(ImportNotes& notes, const char* nameExt)
{
    if (notes.texts > 0)
        notes.taken.push_back(std::string(nameExt) + ": " + LangFormat(12641, "texts left out: %u", notes.texts));
}

// Whether the drawing's ENTITIES section draws something of its own (not only the inserts and
// texts that place and name the pieces of its blocks): the one-piece reading takes it.
bool EntitiesDraw(const ImportDXF& dxf)
{
    const DXFReader* doc = dxf.GetDocument();
    for (uint32_t i = 0; doc && doc->entities && i < doc->entities->GetCount(); ++i) {
        const TEntity* e = (*doc->entities)[i];
        switch (e ? e->GetType() : 0) {
        case DXFW_POINT: case DXFW_LINE: case DXFW_CIRCLE: case DXFW_ARC: case DXFW_POLYLINE:
        case DXFW_LWPOLYLINE: case DXFW_SPLINE: case DXFW_ELLIPSE: return true;
        default: break;
        }
    }
    return false;
}

// The pieces of a drawing read without its blocks into the import cut file target (named now
// when empty), the notes told: 1 with its name in buffer, 0 when it cannot be written.
int WriteDrawingPieces(HWND owner, const std::string& source, const std::string& wanted, std::string target,
                       const std::vector<CLS_IOKUS*>& pieces, const ImportNotes& notes, char* buffer, size_t size)
{
    char nameExt[MAX_PATH] = "";
    CLS_FileName(source.c_str()).GetNameExt(nameExt, sizeof nameExt);
    if (target.empty())
        target = imp::ImportCutFileName(wanted, source);
    DRV_PltCut writer;
    std::vector<char> path(target.begin(), target.end());
    path.push_back('\0');
    if (target.empty() || !writer.Create(path.data()) || !writer.IsOpen()) {
        CannotCreate(owner);
        return 0;
    }
    bool ok = writer.W_Job(nameExt, nameExt, int(pieces.size()), 1, 5) == 1;
    for (CLS_IOKUS* piece : pieces)
        ok = ok && writer.WriteKus(*piece, 1, 0) != 0;
    ok = ok && writer.W_JobEnd() == 1 && writer.W_FileEnd() == 1 && writer.Flush() == 1;
    writer.Close();
    if (!ok) {
        CannotCreate(owner);
        return 0;
    }
    TellLeftOut(owner, source, notes);
    imp::RememberSource(target, source);
    lstrcpynA(buffer, target.c_str(), int(size));
    return 1;
}

// The name of the number-th outline apart of a drawing: the file's name and the number, the
// file's part cut so that the whole fits the cut file's piece name (the number kept: the names
// of one drawing stay unique whatever the length of its file's name).
std::string ApartName(const std::string& base, size_t number)
{
    const std::string tail = "_" + std::to_string(number);
    const size_t room = PLT_DIR_NAME - 1;
    return base.substr(0, room > tail.size() ? room - tail.size() : 0) + tail;
}

// A drawing without blocks whose closed outlines lie apart: each a piece of its own, named after
// the file and its number, into the import cut file. 0 when fewer than two outlines lie apart
// (the drawing is one piece), else as ImportAsOnePiece.
int ImportApart(HWND owner, const std::string& source, const std::string& wanted, std::string target, int unit,
                ImportNotes notes, char* buffer, size_t size)
{
    struct Taken {
        std::vector<std::unique_ptr<CLS_IOKUS>> pieces;
        std::vector<std::array<double, 2>> origins;
        static void Sink(void* self, CLS_IOKUS* piece, const double* origin)
        {
            Taken& t = *static_cast<Taken*>(self);
            t.pieces.emplace_back(piece);
            t.origins.push_back({origin[0], origin[1]});
        }
    } taken;
    unsigned outside = 0;
    std::vector<std::pair<int, int>> crossing;
    int n = 0;
    try {
        n = ReadSimpleDXFApart(source.c_str(), float(UnitFactor(unit)), 0.0f, &Taken::Sink, &taken, &outside,
                               &crossing);
    } catch (...) {
        n = 0;
    }
    if (n < 1)
        return 0;
    char nameExt[MAX_PATH] = "";
    CLS_FileName(source.c_str()).GetNameExt(nameExt, sizeof nameExt);
    const std::string base = imp::BaseName(source);
    std::vector<CLS_IOKUS*> written;
    for (size_t i = 0; i < taken.pieces.size(); ++i) {
        CLS_IOKUS& piece = *taken.pieces[i];
        // One outline is the drawing's one piece, named as ever.
        const std::string name = n == 1 ? std::string("1_dxf") : ApartName(base, i + 1);
        piece.SetName(name.c_str(), "-", "-", nameExt, nameExt, nameExt);
        const std::string why = piece.outlineBoundaryCount
                                    ? (DRV_PltCut::BoundaryShape(piece.outline, piece.outlineBoundaryCount) ==
                                               DRV_PltCut::BoundarySound
                                           ? std::string()
                                           : LangText(12624, "its outline encloses no area"))
                                    : LangText(12612, "no closed outline");
        if (!why.empty()) {
            notes.left.Add(name, why);
            continue;
        }
        if (TooManyPoints(piece, notes.left))
            continue;
        if (OutOfReach(piece, taken.origins[i].data(), notes.left)) {
            ++notes.tooLarge;
            continue;
        }
        JoinBoundaryRuns(piece);
        written.push_back(&piece);
    }
    if (n > 1) {
        char text[256];
        std::snprintf(text, sizeof text,
                      LangText(12627, "%u closed outlines lie apart in the drawing: each is a piece of its own (%s)")
                          .c_str(),
                      unsigned(n), (ApartName(base, 1) + " .. " + ApartName(base, size_t(n))).c_str());
        notes.taken.insert(notes.taken.begin(), std::string(nameExt) + ": " + text);
    }
    if (outside > 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      n > 1 ? LangText(12636, "lines or points outside every outline left out: %u").c_str()
                            : LangText(12638, "lines or points far from the outline left out: %u").c_str(),
                      outside);
        notes.taken.push_back(std::string(nameExt) + ": " + text);
    }
    for (const auto& x : crossing)
        notes.taken.push_back(std::string(nameExt) + ": " +
                              LangFormat(12642, "outlines %d and %d cross each other: each is a piece of its own",
                                         x.first, x.second));
    TellTexts(notes, nameExt);
    if (written.empty()) {
        TellLeftOut(owner, source, notes);
        return kFailureTold;
    }
    const int r = WriteDrawingPieces(owner, source, wanted, target, written, notes, buffer, size);
    if (r != 1)
        return r;
    log_debug("IMP_DXF->%d outlines apart, each a piece", n);
    return 1;
}

// The drawing as one piece, into the import cut file target (named now when empty): 1 with its
// name in buffer; 0 or kFailureTold when it cannot be read or written.
// notes: what the block reading has to tell (the blocks it left out), told with the piece.
int ImportAsOnePiece(HWND owner, const std::string& source, const std::string& wanted, std::string target, int unit,
                     const ReaderReports& reports, ImportNotes notes, char* buffer, size_t size)
{
    log_debug("IMP_DXF->Simple DXF, Start");
    const int apart = ImportApart(owner, source, wanted, target, unit, notes, buffer, size);
    if (apart != 0)
        return apart;
    CLS_IOKUS piece;
    int simple = 0;
    double origin[2] = {0, 0};
    try {
        simple = ReadSimpleDXF(source.c_str(), &piece, float(UnitFactor(unit)), 0.0f, origin);
    } catch (...) {
        simple = 0;
    }
    if (simple != 1) {
        log_debug("IMP_DXF->Simple DXF,Stop Bug -> don\x60t decode DXF");
        if (TellLeftOut(owner, source, notes))
            return kFailureTold;
        return reports.Told() ? kFailureTold : 0;  // the reader's message said what is wrong
    }
    // A contour drawn as separate lines is cut in one stroke, and its joints are not drawn twice.
    JoinRuns(&piece, 0);
    char nameExt[MAX_PATH] = "";
    CLS_FileName(source.c_str()).GetNameExt(nameExt, sizeof nameExt);
    TellTexts(notes, nameExt);
    piece.SetName("1_dxf", "-", "-", nameExt, nameExt, nameExt);
    // Measured and moved as a block's piece is: where the drawing has it, else around its own
    // centre, else refused with its span.
    if (TooManyPoints(piece, notes.left)) {
        TellLeftOut(owner, source, notes);
        return kFailureTold;
    }
    if (OutOfReach(piece, origin, notes.left)) {
        ++notes.tooLarge;
        TellLeftOut(owner, source, notes);
        log_debug("IMP_DXF->Simple DXF, the piece is out of reach, nothing imported");
        return kFailureTold;
    }
    const int r = WriteDrawingPieces(owner, source, wanted, target, {&piece}, notes, buffer, size);
    if (r == 1)
        log_debug("IMP_DXF->IMP_DXF Simple DXF,Stop is OK");
    return r;
}

// What the blocks of a drawing gave: the counts, and the job texts of the last piece written.
struct BlockTally {
    int notDetected = 0, written = 0, refused = 0;  // refused: blocks of pieces left out
    int k = 1;                                       // the number the next piece is named by
    std::string jobName, jobText;
};

// Block i of the drawing: read, checked and written to the import cut file, or left out with its
// reason in notes.
void TakeBlock(ImportDXF& dxf, int i, const OPT_DXFImport& o, bool aama, const std::string& source,
               DRV_PltCut& writer, ImportNotes& notes, std::set<std::string>& namesWritten, BlockTally& t)
{
    double origin[2] = {0, 0};
    bool refused = false;
    std::unique_ptr<CLS_IOKUS> piece = ReadBlock(dxf, i, o, notes.left, origin, refused);
    if (!piece) {
        t.refused += refused ? 1 : 0;
        ++t.notDetected;
        return;
    }
    NamePiece(*piece, dxf, i, aama, source, t.k, t.jobText);
    // A piece without a boundary is never written: the reading of the cut file would take one of
    // its inner lines for it.
    bool pointsBroke = false;
    const std::string why = BoundaryRefusal(dxf, *piece, aama, pointsBroke);
    if (!why.empty()) {
        notes.left.Add(Label(*piece), why);
        notes.pointsBroke = notes.pointsBroke || pointsBroke;
        ++t.refused;
        ++t.notDetected;
        return;
    }
    const bool openLines = aama ? dxf.GetOpenOutlineLines() > 0 : OpenLinesOnBoundaryPen(*piece) > 0;
    if (!aama)
        FilterKus(*piece, o);
    if (TooManyPoints(*piece, notes.left)) {
        ++t.refused;
        ++t.notDetected;
        return;
    }
    if (OutOfReach(*piece, origin, notes.left)) {
        ++notes.tooLarge;
        ++t.refused;
        ++t.notDetected;
        return;
    }
    JoinBoundaryRuns(*piece);
    NameApart(*piece, namesWritten);
    const std::string name = Label(*piece);
    // AAMA mode draws inner lines with the outline's pen family, so the reading back would take such
    // a line for the outline; Normal mode's pens keep them apart.
    if (aama && LeaveOutLargerContours(dxf, *piece) > 0)
        notes.taken.push_back(name + ": " + LangText(12640, "a closed inner line larger than the outline: left out"));
    if (dxf.GetFarLeft().Any())
        notes.taken.push_back(name + ": " + FarText(dxf.GetFarLeft()));
    if (aama && dxf.GetNotchLines() > 0)
        notes.taken.push_back(name + ": " + LangText(12628, "lines on the notch layer (4) are not read: only "
                                                            "points there are notches"));
    if (dxf.GetFoldOnOutline())
        notes.taken.push_back(name + ": " +
                              LangText(12625, "a fold line lies on the outline: taken as drawn, half of the piece"));
    // AAMA mode cuts such a line as an inner line; Normal mode takes nothing but the outline
    // from the outline's layer.
    if (openLines && aama)
        notes.taken.push_back(name + ": " + LangText(12626, "a line on the outline's layer does not close "
                                                            "with the outline: taken as an inner line"));
    else if (openLines)
        notes.taken.push_back(name + ": " + LangText(12637, "a line on the outline's layer does not close "
                                                            "with the outline: left out"));
    if (!writer.WriteKus(*piece, 1, 0))
        throw TEState::TEInternal();
    ++t.written;
    t.jobName = piece->name6 ? piece->name6 : "";
    t.jobText = piece->name4 ? piece->name4 : "";
    ++t.k;
}

}  // namespace

int IMP_DXF(HWND owner, char* buffer, size_t size)
{
    (void)HeapText;
    if (!buffer)
        return 0;
    log_debug("Sarvel->IMP_DXF Start");
    CLOPTION_SYSTEM* system = App().system.get();
    if (!system)
        return 0;
    const OPT_DXFImport& o = system->dxf;
    const std::string source = buffer;
    const std::string wanted = imp::FolderOf(source) + imp::BaseName(source) + "_dxf.cut";
    if (imp::RefuseSecondImport(owner, wanted, source))
        return 0;
    if (!LooksLikeDxf(source)) {
        log_debug("IMP_DXF->%s is not a DXF drawing", source.c_str());
        MessageBoxA(owner, (source + "\n" + LangText(12109, "is not a DXF drawing: nothing was imported.")).c_str(),
                    "DXF Import", MB_ICONEXCLAMATION | MB_OK);
        return kFailureTold;
    }
    ReaderReports reports(source);
    const bool aama = o.modeImport == 1;
    std::string target;  // the extraction's cut file, also the simple reading's
    std::unique_ptr<ImportDXF> dxf;
    std::unique_ptr<DRV_PltCut> writer;
    int n = 0, notDetected = 0, written = 0;
    ImportNotes notes;  // the blocks read but not written, and the notes, told at the end
    int refusedBlocks = 0;  // blocks of pieces (not the drawing's own) left out
    std::set<std::string> namesWritten;
    try {
        dxf.reset(new (std::nothrow) ImportDXF());
        if (!dxf) {
            log_debug("IMP_DXF->don\x60t create ImportDXF object");
            return 0;
        }
        SetUpReader(*dxf, *system, source, aama);
        n = int(dxf->NumKusu());
        log_debug("IMP_DXF->File:%s, NumKusu:%d", source.c_str(), n);
        if (n >= 1) {
            target = imp::ImportCutFileName(wanted, source);
            writer = std::make_unique<DRV_PltCut>();
            std::vector<char> path(target.begin(), target.end());
            path.push_back('\0');
            if (target.empty() || !writer->Create(path.data()) || !writer->IsOpen()) {
                CannotCreate(owner);
                log_debug("IMP_DXF->cannot create cut file");
                return 0;
            }
            writer->Lock(0, -1);  // one lock for the whole file, not one per record
            std::string jobName, jobText = imp::BaseName(source).substr(0, 31);
            writer->W_Job(jobName.c_str(), jobText.c_str(), n, -25, 5);
            BlockTally tally;
            tally.jobText = jobText;
            for (int i = 0; i < n; ++i)
                TakeBlock(*dxf, i, o, aama, source, *writer, notes, namesWritten, tally);
            notDetected = tally.notDetected;
            written = tally.written;
            refusedBlocks = tally.refused;
            jobName = tally.jobName;
            jobText = tally.jobText;
            EndImportCut(*writer, jobName, jobText, n - notDetected);
            writer.reset();
            log_debug("IMP_DXF->after write; NumKusu:%d, NonDetectKusu:%d", n, notDetected);
            notes.patternMarks = !aama && CarriesPatternMarks(*dxf, o.pieceString);
            if (written > 0) {
                TellLeftOut(owner, source, notes);
                imp::RememberSource(target, source);
                lstrcpynA(buffer, target.c_str(), int(size));
                log_debug("IMP_DXF->Stop; preparing is OK");
                return 1;
            }
            // A drawing whose pieces were all refused, and that draws nothing beside its blocks,
            // is told so (read as one piece it would give nothing); one that does is read as one
            // piece, the blocks left out told with it.
            if (refusedBlocks > 0 && !EntitiesDraw(*dxf)) {
                TellLeftOut(owner, source, notes);
                log_debug("IMP_DXF->every piece left out, nothing imported");
                return kFailureTold;
            }
            log_debug("IMP_DXF->after write; no pieces whith boundary detected, go to SIMPLE METHOD");
        }
        notes.texts = EntityTexts(*dxf);
        dxf.reset();
    } catch (...) {
        log_debug("IMP_DXF->Error in Inport DXF,Stop bug -> don\x60t import DXF");
        return reports.Told() ? kFailureTold : 0;  // the reader's message said what is wrong
    }

    // The drawing as one piece, into the same import cut file.
    return ImportAsOnePiece(owner, source, wanted, target, o.unit, reports, notes, buffer, size);
}

}  // namespace IMP_DXF
