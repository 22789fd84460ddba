#include "HN_NestMaterial.h"
#include "common/CLS_File.h"
#include "common/SvHeap.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "HN_HandState.h"
#include "HN_Module.h"
#include "HN_NestKus.h"
#include "HN_NestSession.h"
#include "HN_SessionEvents.h"
#include "HN_NestView.h"
#include "HN_Options.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "common/WinProc.h"

namespace {

// The boundary of a material in horizontal bands: each band lists the edges its y range meets,
// so that a point or a piece edge is tested against the few edges near it.
class BoundaryBands {
public:
    BoundaryBands(const tagAPOINT* p, int n) : pts_(p), n_(n)
    {
        if (n_ < 2)
            return;
        y0_ = y1_ = p[0].y;
        for (int i = 1; i < n_; ++i) {
            y0_ = std::min(y0_, p[i].y);
            y1_ = std::max(y1_, p[i].y);
        }
        bands_ = std::max(1, std::min(1024, n_ / 8));
        step_ = (y1_ - y0_) / bands_;
        if (step_ <= 0)
            step_ = 1;
        edges_.resize(size_t(bands_));
        for (int i = 0; i + 1 < n_; ++i) {
            const int a = Band(std::min(p[i].y, p[i + 1].y)), b = Band(std::max(p[i].y, p[i + 1].y));
            for (int k = a; k <= b; ++k)
                edges_[size_t(k)].push_back(i);
        }
    }

    // Even-odd test with a ray towards smaller x.
    bool Inside(double x, double y) const
    {
        if (n_ < 2 || y < y0_ || y > y1_)
            return false;
        bool in = false;
        for (int i : edges_[size_t(Band(y))]) {
            const tagAPOINT& a = pts_[i];
            const tagAPOINT& c = pts_[i + 1];
            if ((a.y > y) != (c.y > y)) {
                const double xc = a.x + (double(c.x) - a.x) * (y - a.y) / (double(c.y) - a.y);
                if (xc <= x)
                    in = !in;
            }
        }
        return in;
    }

    // Whether the segment p-q crosses an edge of the boundary (touching does not count).
    bool Crosses(double px, double py, double qx, double qy) const
    {
        if (n_ < 2)
            return false;
        const double lo = std::min(py, qy), hi = std::max(py, qy);
        if (hi < y0_ || lo > y1_)
            return false;
        const int a = Band(std::max<double>(lo, y0_)), b = Band(std::min<double>(hi, y1_));
        const double minX = std::min(px, qx), maxX = std::max(px, qx);
        for (int k = a; k <= b; ++k)
            for (int i : edges_[size_t(k)]) {
                const tagAPOINT& e = pts_[i];
                const tagAPOINT& f = pts_[i + 1];
                if (std::max(e.x, f.x) < minX || std::min(e.x, f.x) > maxX || std::max(e.y, f.y) < lo ||
                    std::min(e.y, f.y) > hi)
                    continue;
                if (ProperCross(px, py, qx, qy, e.x, e.y, f.x, f.y))
                    return true;
            }
        return false;
    }

private:
    int Band(double y) const
    {
        const int k = int((y - y0_) / step_);
        return std::max(0, std::min(bands_ - 1, k));
    }

    static double Side(double ax, double ay, double bx, double by, double cx, double cy)
    {
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    }

    // Each segment's ends lie strictly on both sides of the other.
    static bool ProperCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
    {
        const double d1 = Side(ax, ay, bx, by, cx, cy), d2 = Side(ax, ay, bx, by, dx, dy);
        const double d3 = Side(cx, cy, dx, dy, ax, ay), d4 = Side(cx, cy, dx, dy, bx, by);
        return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
    }

    const tagAPOINT* pts_;
    int n_;
    float y0_ = 0, y1_ = 0;
    int bands_ = 0;
    double step_ = 1;
    std::vector<std::vector<int>> edges_;
};

// Every outer point inside the boundary at the current offset and no outer edge across it.
bool FitsBoundary(DRV_Material& m, tagAPOINT pos, const HN_NestKus& piece)
{
    const int b = m.GetBoundaryIdx();
    const int n = m.GetNumPoint(b);
    tagAPOINT* pts = m.GetAPoints(b);
    if (!pts)
        return false;
    struct Free {
        DRV_Material& m;
        tagAPOINT* p;
        ~Free() { m.FreePoints(p); }
    } release{m, pts};
    BoundaryBands bands(pts, n);
    for (int32_t i = 0; i < piece.outerCount; ++i) {
        const double x = double(piece.points[i].x) + pos.x, y = double(piece.points[i].y) + pos.y;
        if (!bands.Inside(x, y))
            return false;
        if (i > 0) {
            const double px = double(piece.points[i - 1].x) + pos.x, py = double(piece.points[i - 1].y) + pos.y;
            if (bands.Crosses(px, py, x, y))
                return false;
        }
    }
    return true;
}

const int32_t kDefaultSize = 0;

int32_t OptionX(const HN_NestSession& s) { return s.options ? s.options->x_size : kDefaultSize; }
int32_t OptionY(const HN_NestSession& s) { return s.options ? s.options->y_size : kDefaultSize; }

void Install(HN_NestSession& s, DRV_Material* m)
{
    HN_NestView* v = s.View();
    if (!v) {
        delete m;
        return;
    }
    delete v->material;
    v->material = m;
    s.matWidth = OptionX(s);
    s.matLength = OptionY(s);
}

// The operator is told that the default rectangle stands for a file that could not be opened.
void TellDefaultRectangle(HN_NestSession& s, const char* file)
{
    char text[512], format[256], caption[64];
    HN_String(19331, "The material file %s cannot be opened: the default rectangle is used instead.", format,
              sizeof format);
    snprintf(text, sizeof text, format, file);
    HN_String(2709, "Sarvel Nesting", caption, sizeof caption);
    const HWND frame = HN_SessionFrame(s);
    HN_TellOperator(frame, text, caption, MB_OK | MB_ICONWARNING, frame == nullptr);
}

}  // namespace

void HN_ResetMaterialOffset(DRV_Material& m)
{
    try {
        m.SetOffset(0.0f);
    } catch (...) {
        // A material that cannot take an offset holds none.
        sv::ReportCurrentException("material offset");
    }
}

int IsKusInMaterial(HN_NestSession& s, tagAPOINT pos, const HN_NestKus& piece)
{
    HN_NestView* v = s.View();
    if (!s.hasMaterial || !v || !v->material) {
        const LRECT area = s.options ? s.options->area : LRECT();
        FRECT work(float(area.left), float(s.matLength - area.top), float(s.matWidth - area.right),
                   float(area.bottom));
        FRECT b = piece.box;
        b.Move(pos.x, pos.y);
        if (!work.Contains(b)) {
            HN_Beep();
            return 1;
        }
        return 0;
    }
    DRV_Material& m = *v->material;
    bool fits = false;
    try {
        const float gap = s.pieceMenu ? s.pieceMenu->gap : 0.0f;
        m.SetOffset(GetAcceptedOffset(s, gap));
        fits = FitsBoundary(m, pos, piece);
    } catch (...) {
        fits = false;
    }
    HN_ResetMaterialOffset(m);
    if (!fits) {
        HN_Beep();
        return 1;
    }
    return 0;
}

namespace {
// The operator's choice of a material file in the session's material folder; false when the
// dialog was cancelled.
bool ChooseMaterialFile(HN_NestSession& s, char* file, DWORD size)
{
    char filter[256];
    HN_String(19321, "Material Files (*.MTH)|*.mth|All files (*.*)|*.*||", filter, sizeof filter);
    const size_t len = strlen(filter);
    if (len > 0) {
        const char sep = filter[len - 1];
        for (size_t i = 0; i < len; ++i)
            if (filter[i] == sep)
                filter[i] = '\0';
    }
    return HN_ChooseMaterialFile(HN_SessionFrame(s), filter, s.matDir, file, size);
}

// The chosen file becomes the session's material folder and name; false (with a beep) when
// there is no memory for them.
bool RememberMaterialFile(HN_NestSession& s, const char* file)
{
    const CLS_FileName chosen(file);
    char dir[MAX_PATH], name[MAX_PATH];
    chosen.GetPath(dir, sizeof dir);
    chosen.GetNameExt(name, sizeof name);
    char* newDir = SvHeapStrDup(dir);
    char* newName = SvHeapStrDup(name);
    if (!newDir || !newName) {
        SvHeapFree(newDir);
        SvHeapFree(newName);
        HN_Beep();
        return false;
    }
    SvHeapFree(s.matDir);
    SvHeapFree(s.matName);
    s.matDir = newDir;
    s.matName = newName;
    return true;
}
}  // namespace

void LeatherMake(HN_NestSession& s)
{
    char file[280] = "";
    if (!ChooseMaterialFile(s, file, sizeof file) || !RememberMaterialFile(s, file))
        return;
    const std::string full = std::string(s.matDir) + s.matName;
    log_debug("Nest->Leather Make :%s", full.c_str());

    const float xs = float(OptionX(s)), ys = float(OptionY(s));
    DRV_Material* m = nullptr;
    bool fallback = false;
    auto failed = [&](const char* text) {
        HN_Beep();
        delete m;
        log_debug("%s", text);
    };
    try {
        m = new DRV_Material(full.c_str(), 0);
        if (!m->IsOK() || m->GetNumPoint(m->GetBoundaryIdx()) <= 0) {
            try {
                m->ErrorEvent();
            } catch (const DRV_Material::TEOpen&) {
                log_debug("Nest->Chyba v matrosu(open)");
                m->CreateDefaultRect(xs, ys);
                log_debug("Nest->Chyba v matrosu- vytvoren default ctverec");
                fallback = true;
            } catch (...) {
                delete m;
                return;
            }
            if (!fallback) {
                // No stored error either: nothing usable was read.
                delete m;
                return;
            }
        }
    } catch (const DRV_Material::TEMemory&) {
        failed("Nest->Chyba v matrosu(mem)");
        return;
    } catch (const DRV_Material::TERange&) {
        failed("Nest->Chyba v matrosu(rozsah)");
        return;
    } catch (const DRV_Material::TEFormat&) {
        failed("Nest->Chyba v matrosu(format)");
        return;
    } catch (const DRV_Material::TERead&) {
        failed("Nest->Chyba v matrosu(read)");
        return;
    } catch (const DRV_Material::TEOpen&) {
        log_debug("Nest->Chyba v matrosu(open)");
        delete m;
        m = nullptr;
        try {
            m = new DRV_Material();
            m->CreateDefaultRect(xs, ys);
        } catch (...) {
            failed("Nest->Chyba v matrosu(mem)");
            return;
        }
        log_debug("Nest->Chyba v matrosu- vytvoren default ctverec");
        fallback = true;
    } catch (const std::bad_alloc&) {
        failed("Nest->Chyba v matrosu(mem)");
        return;
    }
    Install(s, m);
    if (fallback)
        TellDefaultRectangle(s, full.c_str());
}

void ClearMaterial(HN_NestSession& s)
{
    log_debug("Nest->ClearMaterial, start");
    const float xs = float(OptionX(s)), ys = float(OptionY(s));
    DRV_Material* m = new (std::nothrow) DRV_Material();
    if (!m)
        return;
    auto failed = [&](const char* text) {
        HN_Beep();
        delete m;
        m = nullptr;
        log_debug("%s", text);
    };
    try {
        m->CreateDefaultRect(xs, ys);
    } catch (const DRV_Material::TEMemory&) {
        failed("Nest->ClearMaterial, pamet");
    } catch (const DRV_Material::TERange&) {
        failed("Nest->ClearMaterial, rozsah");
    } catch (const DRV_Material::TEFormat&) {
        failed("Nest->ClearMaterial, format");
    } catch (const DRV_Material::TERead&) {
        failed("Nest->ClearMaterial, read");
    } catch (const DRV_Material::TEOpen&) {
        delete m;
        m = new (std::nothrow) DRV_Material();
        try {
            if (m)
                m->CreateDefaultRect(xs, ys);
        } catch (...) {
            delete m;
            m = nullptr;
        }
        log_debug(m ? "Nest->ClearMaterial, vytvoren default ctverec"
                    : "Nest->ClearMaterial, mem problem nevytvoren default ctverec");
    }
    if (m) {
        Install(s, m);
        log_debug("Nest->ClearMaterial, stop");
    }
}
