/*
 * Loads a session's material, tests whether a piece fits on it, and words the reasons why a hide
 * file is refused. LeatherMake and ClearMaterial build a new DRV_Material completely before
 * Install puts it in place of the view's old one, so a failure on the way leaves the old material
 * in use. IsKusInMaterial tests against that material's boundary, or against a plain rectangle
 * when there is none. For the test it sets an offset on the shared material and takes it off again
 * before returning.
 */
#include "nesting/station/model/HN_NestMaterial.h"
#include "common/CLS_Language.h"
#include "common/CLS_File.h"
#include "common/SvHeap.h"
#include "common/geom/Crossing.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "common/WinProc.h"

namespace {

// The boundary of a material in horizontal bands: each band lists the edges its y range meets,
// so that a point or a piece edge is tested against the few edges near it.
class BoundaryBands {
public:
    // The points are borrowed, not copied, and must outlive this object. Edge i runs from point i
    // to point i + 1 and no edge joins the last point to the first, so a closed boundary has to
    // repeat its first point at the end. With fewer than two points there are no bands, and both
    // tests answer false.
    BoundaryBands(const tagAPOINT* p, int n) : pts_(p), n_(n)
    {
        if (n_ < 2)
            return;
        y0_ = y1_ = p[0].y;
        for (int i = 1; i < n_; ++i) {
            y0_ = std::min(y0_, p[i].y);
            y1_ = std::max(y1_, p[i].y);
        }
        // About eight edges per band, within 1 to 1024 bands: 400 points give 50 bands, 5 points
        // give 1 and 10000 points give 1024.
        bands_ = std::max(1, std::min(1024, n_ / 8));
        step_ = (y1_ - y0_) / bands_;
        // A boundary of no height would give a step of 0, by which Band divides.
        if (step_ <= 0)
            step_ = 1;
        edges_.resize(size_t(bands_));
        for (int i = 0; i + 1 < n_; ++i) {
            // An edge is entered in each band from its lowest to its highest y, so looking at the
            // band of one y finds every edge that reaches that y.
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
            // An end exactly at y counts as not above it, so a corner where the boundary passes
            // through y is counted once and not twice. Horizontal edges fail this test too, which
            // keeps the division below from dividing by zero.
            if ((a.y > y) != (c.y > y)) {
                // This is the x where the edge meets the height y. For an edge from (0,0) to (4,8)
                // and y = 2 it is 1, so a point at x = 3 has the edge on its ray and the answer
                // flips.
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
        // The ends are cut to the boundary's y range first, so just the bands that the segment can
        // meet are visited.
        const int a = Band(std::max<double>(lo, y0_)), b = Band(std::min<double>(hi, y1_));
        const double minX = std::min(px, qx), maxX = std::max(px, qx);
        for (int k = a; k <= b; ++k)
            for (int i : edges_[size_t(k)]) {
                const tagAPOINT& e = pts_[i];
                const tagAPOINT& f = pts_[i + 1];
                // Edges whose box lies clear of the segment's box are skipped before the exact
                // test. An edge listed in several bands may be tested more than once, which costs
                // time but does not change the answer.
                if (std::max(e.x, f.x) < minX || std::min(e.x, f.x) > maxX || std::max(e.y, f.y) < lo ||
                    std::min(e.y, f.y) > hi)
                    continue;
                if (geom::SegmentsCross(px, py, qx, qy, e.x, e.y, f.x, f.y))
                    return true;
            }
        return false;
    }

private:
    int Band(double y) const
    {
        const int k = int((y - y0_) / step_);
        // The top of the range falls one past the last band and is pulled back: with y from 0 to
        // 100 and 10 bands, y = 100 gives 10 and becomes 9. The constructor and both tests use
        // this same rule, so they agree on the band of a y.
        return std::max(0, std::min(bands_ - 1, k));
    }

    // Borrowed from the caller; FitsBoundary keeps the array until its BoundaryBands is gone.
    const tagAPOINT* pts_;
    int n_;
    float y0_ = 0, y1_ = 0;
    int bands_ = 0;
    double step_ = 1;
    // For each band, the indexes of the first points of its edges.
    std::vector<std::vector<int>> edges_;
};

// Every outer point inside the boundary at the current offset and no outer edge across it.
bool FitsBoundary(DRV_Material& m, tagAPOINT pos, const HN_NestKus& piece)
{
    const int b = m.GetBoundaryIdx();
    const int n = m.GetNumPoint(b);
    // The array has to go back through FreePoints of the same material. The guard below does that
    // on each way out and, being declared before the bands, runs after they are destroyed.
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
            // Two points inside are not enough: where the boundary has a notch, the edge between
            // them can still run across it.
            if (bands.Crosses(px, py, x, y))
                return false;
        }
    }
    return true;
}

const int32_t kDefaultSize = 0;

int32_t OptionX(const HN_NestSession& s) { return s.options ? s.options->x_size : kDefaultSize; }
int32_t OptionY(const HN_NestSession& s) { return s.options ? s.options->y_size : kDefaultSize; }

// Takes ownership of m in either case: the view keeps it, or it is deleted when the session has no
// view. The session's width and length are set from the options, not measured from the material.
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

std::string Text(uint16_t id, const char* fallback)
{
    return LangText(id, fallback);
}

// A text of the resources with one number put in.
std::string WithNumber(uint16_t id, const char* fallback, int number)
{
    return LangFormat(id, fallback, number);
}

std::string NoBoundary()
{
    return Text(3809, "it has no boundary line with points");
}

// A file name and a reason put into a text of the resources.
std::string FileAndReason(uint16_t id, const char* fallback, const char* file, const std::string& why)
{
    const std::string format = Text(id, fallback);
    // The format must hold two %s, first for the file and then for the reason. The buffer takes
    // the lengths of all three texts, which is enough when each is put in once. The resize drops
    // the unused end, and a failed snprintf leaves an empty text.
    std::string text(strlen(file) + format.size() + why.size() + 1, '\0');
    const int n = snprintf(&text[0], text.size(), format.c_str(), file, why.c_str());
    text.resize(n > 0 ? std::min(size_t(n), text.size() - 1) : 0);
    return text;
}

// The operator is told that the default rectangle stands for a file that could not be opened,
// and why it could not.
void TellDefaultRectangle(HN_NestSession& s, const char* file, const std::string& why)
{
    const std::string text = FileAndReason(
        19331, "The material file %s cannot be opened (%s): the default rectangle is used instead.", file, why);
    const HWND frame = HN_SessionFrame(s);
    HN_TellOperator(frame, text.c_str(), Text(2709, "Sarvel Nesting").c_str(), MB_OK | MB_ICONWARNING,
                    frame == nullptr);
}

// The operator is told which hide cannot be used and why; the material laid before stays.
void TellRefusedHide(HN_NestSession& s, const char* file, const std::string& why)
{
    const std::string text = FileAndReason(3760, "%s\r\ncannot be used as a hide: %s", file, why);
    const HWND frame = HN_SessionFrame(s);
    HN_TellOperator(frame, text.c_str(), Text(2709, "Sarvel Nesting").c_str(), MB_OK | MB_ICONEXCLAMATION,
                    frame == nullptr);
}

}  // namespace

namespace {

// A number as read from the file, the same on every run time: NaN and infinities by name.
std::string Number(double v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v > 0 ? "inf" : "-inf";
    // The fewest digits that read back as the stored number: a float field's as a float.
    const bool isFloat = double(float(v)) == v;
    char text[40];
    // Digits are added until the text reads back as the same value: 2.5 fails with one digit and
    // stops at two. 17 digits are enough for any double, so the loop always ends with a usable
    // text.
    for (int digits = 1; digits <= 17; ++digits) {
        snprintf(text, sizeof text, "%.*g", digits, v);
        if (isFloat ? std::strtof(text, nullptr) == float(v) : std::strtod(text, nullptr) == v)
            break;
    }
    return text;
}

}  // namespace

std::string HN_HideRefusal(const DRV_Material& m)
{
    // A result of 0 or less means that the damage lies before the first line, as the DamageEnd
    // case shows by naming the header.
    const int line = m.GetDamagedLine() + 1;  // counted from 1 for the operator
    std::string field;
    switch (m.GetDamage()) {
    case DRV_Material::DamageEnd:
        return line > 0 ? WithNumber(3787, "it ends early, inside line %d", line)
                        : Text(3786, "it ends early, inside its header");
    case DRV_Material::DamageSignature:
        return Text(3788, "its signature (header bytes 0 to 11) is not \"YR661005MT2\": it is not a hide file");
    case DRV_Material::DamageLineTag:
        return WithNumber(3797, "the record of line %d does not start with its tag: the file is damaged", line);
    case DRV_Material::DamageLineKind: {
        char text[300];
        snprintf(text, sizeof text,
                 Text(3810, "the kind of line %d is %d: a line is a boundary (1), a thin area (2) or a bad area (3)")
                     .c_str(),
                 line, int(m.GetDamagedValue()));
        return text;
    }
    case DRV_Material::DamageRectInverted:
        return Text(3811, "the rectangle (header bytes 186 to 201) has its left beyond its right or its bottom "
                          "above its top");
    case DRV_Material::DamageLineRectInverted:
        return WithNumber(3812, "the rectangle of line %d has its left beyond its right or its bottom above its top",
                          line);
    case DRV_Material::DamageAllowance: field = Text(3789, "the allowance (header byte 162)"); break;
    case DRV_Material::DamageConsolidation: field = Text(3790, "the consolidation (header byte 166)"); break;
    case DRV_Material::DamageArea: field = Text(3791, "the material area (header byte 170)"); break;
    case DRV_Material::DamageHalfWidth: field = Text(3792, "the half width (header byte 178)"); break;
    case DRV_Material::DamageHalfHeight: field = Text(3793, "the half height (header byte 182)"); break;
    case DRV_Material::DamageRect: field = Text(3794, "the rectangle (header bytes 186 to 201)"); break;
    case DRV_Material::DamageThird: field = Text(3795, "the third material value (header byte 202)"); break;
    case DRV_Material::DamageLineRect: field = WithNumber(3798, "the rectangle of line %d", line); break;
    case DRV_Material::DamageLineArea: field = WithNumber(3799, "the area of line %d", line); break;
    case DRV_Material::DamagePoint: field = WithNumber(3801, "a point of line %d", line); break;
    case DRV_Material::DamageCount:
    case DRV_Material::DamageLineCount: {
        // Both counts end in the same sentence, but the header's count has no line number to tell.
        field = m.GetDamage() == DRV_Material::DamageCount ? Text(3796, "the line count (header byte 206)")
                                                           : WithNumber(3800, "the point count of line %d", line);
        char text[400];
        snprintf(text, sizeof text, Text(3803, "%s is %s: below 0, or more than the file holds").c_str(),
                 field.c_str(), Number(m.GetDamagedValue()).c_str());
        return text;
    }
    default:
        return Text(3763, "it is not a hide file, or it is damaged");
    }
    char text[400];
    snprintf(text, sizeof text,
             Text(3802, "%s is %s: it is no number or lies beyond what a hide within a cut file's reach can have")
                 .c_str(),
             field.c_str(), Number(m.GetDamagedValue()).c_str());
    return text;
}

std::string HN_HideNoBoundary()
{
    return NoBoundary();
}

void HN_OpenHide(DRV_Material& material, const char* path, std::string& refusal)
{
    // The reader outlives its failure, so that what it found wrong can be told.
    try {
        material.Open(CLS_String(path), 0);
    } catch (const DRV_Material::TEFormat&) {
        // The reason is filled in for a format or read failure alone. Other exceptions pass
        // through with refusal unchanged, so the caller has to word those itself.
        refusal = HN_HideRefusal(material);
        throw;
    } catch (const DRV_Material::TERead&) {
        refusal = HN_HideRefusal(material);
        throw;
    }
}

bool HN_HideUsable(DRV_Material& material)
{
    try {
        // IsOK is asked first, and the boundary is looked up only when it holds. An exception from
        // any of these calls also counts as not usable.
        return material.IsOK() && material.GetNumPoint(material.GetBoundaryIdx()) > 0;
    } catch (...) {
        return false;
    }
}

std::string HN_HideNotOpened(const char* path)
{
    if (!path || !*path)
        return Text(3804, "no hide file is named");
    // The error code is cleared before the query and read straight after it, so that it belongs to
    // this call.
    SetLastError(0);
    const DWORD attributes = GetFileAttributesA(path);
    const DWORD error = GetLastError();
    if (attributes == INVALID_FILE_ATTRIBUTES && error == ERROR_FILE_NOT_FOUND)
        return Text(3805, "the file is not there");
    if (attributes == INVALID_FILE_ATTRIBUTES && error == ERROR_PATH_NOT_FOUND)
        return Text(3806, "its folder is not there");
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Text(3807, "it is a folder, not a file");
    // There, but it could not be opened: the system says why.
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // OPEN_EXISTING never creates a file, so this attempt leaves the folder unchanged. A denied
    // access is told as system error 5. If the file can be opened by now, the number told is 0.
    const DWORD why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    return WithNumber(3808, "it cannot be opened (system error %d)", int(why));
}

void HN_ResetMaterialOffset(DRV_Material& m)
{
    try {
        m.SetOffset(0.0f);
    } catch (...) {
        // A material that cannot take an offset holds none.
        sv::ReportCurrentException("material offset");
    }
}

// Returns 0 when the piece fits at pos and 1, with a beep, when it does not. The piece itself is
// left unmoved.
int IsKusInMaterial(HN_NestSession& s, tagAPOINT pos, const HN_NestKus& piece)
{
    HN_NestView* v = s.View();
    if (!s.hasMaterial || !v || !v->material) {
        const LRECT area = s.options ? s.options->area : LRECT();
        // The area holds margins measured in from each side, and y points up. A width of 3000 and
        // a length of 1500 with margins of 10 left, 20 top, 30 right and 40 bottom give a
        // rectangle from 10 to 2970 in x and from 40 to 1480 in y.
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
        // The offset has to be set before FitsBoundary fetches the boundary, as that test reads
        // the points at the current offset.
        m.SetOffset(GetAcceptedOffset(s, gap));
        fits = FitsBoundary(m, pos, piece);
    } catch (...) {
        // A failure while setting the offset or fetching the points counts as not fitting, so no
        // piece is accepted without a finished test.
        fits = false;
    }
    // This runs after success and failure alike. The material belongs to the view, and an offset
    // left on it would change what later users of the boundary see.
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
    std::string filter = LangText(19321, "Material Files (*.MTH)|*.mth|All files (*.*)|*.*||");
    if (!filter.empty()) {
        // The last character of the text tells which separator it uses, and each one becomes a
        // zero byte. The Windows file dialog expects its filter as zero-separated pairs with an
        // empty string at the end, which the doubled separator provides.
        const char sep = filter.back();
        for (char& c : filter)
            if (c == sep)
                c = '\0';
    }
    return HN_ChooseMaterialFile(HN_SessionFrame(s), filter.c_str(), s.matDir, file, size);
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
    // Both copies must exist before the old strings are freed, so a lack of memory leaves the
    // session with its former folder and name, still matching each other.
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
    // The two parts are joined with nothing between them, so matDir has to carry its closing
    // separator.
    const std::string full = std::string(s.matDir) + s.matName;
    log_debug("Nest->Leather Make :%s", full.c_str());

    const float xs = float(OptionX(s)), ys = float(OptionY(s));
    // The hide chosen is refused in words; the material the view had stays.
    auto refuse = [&](const char* logged, const std::string& why) {
        HN_Beep();
        log_debug("%s: %s", logged, why.c_str());
        TellRefusedHide(s, full.c_str(), why);
    };
    const std::string noMemory = Text(3761, "there is not enough memory for it");
    // Declared outside the try so that the handler for a file that did not open can replace the
    // reader. The early returns delete whatever it holds.
    std::unique_ptr<DRV_Material> m;
    std::string notOpened;  // why the file did not open, when it did not
    try {
        m.reset(new DRV_Material());
        std::string refusal;
        // The inner try handles the two failures for which HN_OpenHide has written a reason. Lack
        // of memory, range and open failures go on to the outer handlers.
        try {
            HN_OpenHide(*m, full.c_str(), refusal);
        } catch (const DRV_Material::TEFormat&) {
            refuse("Nest->Chyba v matrosu(format)", refusal);
            return;
        } catch (const DRV_Material::TERead&) {
            refuse("Nest->Chyba v matrosu(read)", refusal);
            return;
        }
        if (!HN_HideUsable(*m)) {
            refuse("Nest->Chyba v matrosu(format)", NoBoundary());
            return;
        }
    } catch (const DRV_Material::TEMemory&) {
        refuse("Nest->Chyba v matrosu(mem)", noMemory);
        return;
    } catch (const DRV_Material::TERange&) {
        refuse("Nest->Chyba v matrosu(rozsah)", Text(3762, "it is too large"));
        return;
    } catch (const DRV_Material::TEOpen&) {
        // This is the one failure that does not keep the old material: a default rectangle of the
        // optional sizes is made instead. The failed reader is dropped first, so the rectangle
        // starts from a fresh object.
        notOpened = HN_HideNotOpened(full.c_str());
        log_debug("Nest->Chyba v matrosu(open) - %s: %s", full.c_str(), notOpened.c_str());
        m.reset();
        try {
            m.reset(new DRV_Material());
            m->CreateDefaultRect(xs, ys);
        } catch (...) {
            refuse("Nest->Chyba v matrosu(mem)", noMemory);
            return;
        }
        log_debug("Nest->Chyba v matrosu- vytvoren default ctverec");
    } catch (const std::bad_alloc&) {
        refuse("Nest->Chyba v matrosu(mem)", noMemory);
        return;
    }
    // Ownership passes to Install, which may delete the material, so m is not used after this. The
    // operator hears of the default rectangle once it has been installed.
    Install(s, m.release());
    if (!notOpened.empty())
        TellDefaultRectangle(s, full.c_str(), notOpened);
}

void ClearMaterial(HN_NestSession& s)
{
    log_debug("Nest->ClearMaterial, start");
    const float xs = float(OptionX(s)), ys = float(OptionY(s));
    DRV_Material* m = new (std::nothrow) DRV_Material();
    if (!m)
        return;
    // Besides reporting, this deletes the new material and sets m to null, which makes the test at
    // the end skip Install. The view then keeps the material it had.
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
        // An open failure gets a second attempt with a fresh object. If that fails too, m ends as
        // null and nothing is installed.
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
