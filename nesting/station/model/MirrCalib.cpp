/*
 * Corrects points through a two-layer grid of correction vectors and keeps such grids as named
 * records in one file. Define or LoadSet supplies corrections_, and Map then adds the interpolated
 * correction or takes it back. For editing, AllocGrid(1) builds nominal_ and measured_ for the
 * layer chosen with SetLayer, SetMeasured writes through to corrections_, and AllocGrid(0) must
 * come before another Define, SetLayer or LoadSet. File operations run inside RunFileOp, where a
 * failure is thrown as a CAL_RES code; Finish turns the code into the 1 or 0 answer, lastResult_
 * and a possible message.
 */
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "common/CLS_File.h"
#include "common/CLS_Language.h"
#include "runtime/Geometry.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <cstring>
#include <new>
#include <vector>

// ---- MirrCalStr -------------------------------------------------------------------------

MirrCalStr::MirrCalStr() : text_(nullptr), length_(0) {}

// Delegates to the default constructor first, because Set deletes text_ and must find a null
// pointer there.
MirrCalStr::MirrCalStr(const char* text) : MirrCalStr() { Set(text); }

MirrCalStr::MirrCalStr(const MirrCalStr& other) : MirrCalStr() { Set(other.c_str()); }

MirrCalStr::~MirrCalStr() { delete[] text_; }

int MirrCalStr::Set(const char* text)
{
    if (!text)
        text = "";
    const size_t n = strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    delete[] text_;
    text_ = copy;
    if (!copy) {
        length_ = 0;
        return 0;
    }
    memcpy(copy, text, n + 1);
    length_ = int32_t(n);
    return 1;
}

// A failed allocation leaves the old text standing, unlike Set, which empties it; null counts as
// appending nothing and succeeds.
int MirrCalStr::Append(const char* text)
{
    if (!text)
        return 1;
    const uint16_t add = uint16_t(strlen(text));
    char* copy = new (std::nothrow) char[size_t(length_) + add + 1];
    if (!copy)
        return 0;
    memcpy(copy, c_str(), size_t(length_));
    memcpy(copy + length_, text, add);
    copy[length_ + add] = 0;
    // The old buffer goes after both parts are copied, so the object's own c_str() may be passed
    // in.
    delete[] text_;
    text_ = copy;
    length_ += add;
    return 1;
}

MirrCalStr& MirrCalStr::operator=(const MirrCalStr& other)
{
    if (this != &other)
        Set(other.c_str());
    return *this;
}

// ---- construction -----------------------------------------------------------------------

MirrCalib::MirrCalib() : MirrCalib(HMODULE(nullptr)) {}

MirrCalib::MirrCalib(HMODULE module)
    : module_(module), rows_(0), columns_(0), size_(), corrections_(nullptr), defined_(0), nodesReady_(0),
      layer_(0), nominal_(nullptr), measured_(nullptr), lastResult_(CAL_OK)
{
}

// The delegated constructor nulls the three arrays first, since the assignment frees whatever they
// point to.
MirrCalib::MirrCalib(const MirrCalib& other) : MirrCalib(other.module_) { *this = other; }

// Makes a deep copy of both correction layers but not of the node arrays: the target loses its own
// nodes and needs AllocGrid(1) again. lastResult_ is not carried over. If the grid cannot be
// allocated, the target ends up undefined, so that Map refuses it.
MirrCalib& MirrCalib::operator=(const MirrCalib& other)
{
    if (this == &other)
        return *this;
    FreeNodes();
    delete[] corrections_;
    corrections_ = nullptr;
    module_ = other.module_;
    rows_ = other.rows_;
    columns_ = other.columns_;
    size_ = other.size_;
    name_ = other.name_;
    comment_ = other.comment_;
    fileName_ = other.fileName_;
    layer_ = other.layer_;
    defined_ = other.defined_;
    if (other.corrections_ && rows_ > 0 && columns_ > 0) {
        const size_t n = 2 * size_t(rows_) * size_t(columns_);
        corrections_ = new (std::nothrow) tagFPOINT[n];
        if (corrections_)
            memcpy(static_cast<void*>(corrections_), other.corrections_, n * sizeof(tagFPOINT));
        else
            defined_ = 0;
    }
    return *this;
}

MirrCalib::~MirrCalib()
{
    FreeNodes();
    delete[] corrections_;
}

int MirrCalib::SetFileName(const char* fileName)
{
    return fileName_.Set(fileName ? fileName : "");
}

// The layer is locked while the nodes exist, because measured_ was built from that layer and
// SetMeasured stores into whichever layer_ names.
int MirrCalib::SetLayer(int32_t layer)
{
    if (nodesReady_ || (layer != 0 && layer != 1))
        return 0;
    layer_ = layer;
    return 1;
}

// Null for name or comment keeps the present text. While nodes exist the call is refused with
// nothing changed; a refusal further down leaves the object undefined, because defined_ is cleared
// first and set again at the end.
int MirrCalib::Define(const char* name, const char* comment, float sizeX, float sizeY, int32_t rows, int32_t columns)
{
    if (nodesReady_)
        return 0;
    defined_ = 0;
    if (name)
        name_.Set(name);
    if (comment)
        comment_.Set(comment);
    size_ = tagFPOINT(sizeX, sizeY);
    rows_ = rows;
    columns_ = columns;
    if (rows != 0 && columns != 0) {
        if (rows < 0 || columns < 0 || rows > MaxNodes || columns > MaxNodes)
            return 0;
        // Two layers of rows x columns vectors: 3 rows and 4 columns need 24.
        const size_t n = 2 * size_t(rows) * size_t(columns);
        tagFPOINT* grid = new (std::nothrow) tagFPOINT[n];
        if (!grid)
            return 0;
        delete[] corrections_;
        corrections_ = grid;
    }
    defined_ = 1;
    return 1;
}

void MirrCalib::FreeNodes()
{
    delete[] nominal_;
    delete[] measured_;
    nominal_ = measured_ = nullptr;
    nodesReady_ = 0;
}

// A mode other than 0 or 1 does nothing and answers 1. Building needs a defined grid of at least 2
// x 2 nodes, since the spacing divides by the counts less one, and it is refused while nodes are
// already there.
int MirrCalib::AllocGrid(int mode)
{
    if (mode != 0 && mode != 1)
        return 1;
    if (!defined_)
        return 0;
    if (mode == 0) {
        if (!nodesReady_)
            return 0;
        FreeNodes();
        return 1;
    }
    if (nodesReady_ || !corrections_ || rows_ < 2 || columns_ < 2)
        return 0;
    const size_t n = size_t(rows_) * size_t(columns_);
    nominal_ = new (std::nothrow) tagFPOINT[n];
    measured_ = new (std::nothrow) tagFPOINT[n];
    // One of the two may have been obtained; FreeNodes releases it and nulls both, as deleting
    // null is harmless.
    if (!nominal_ || !measured_) {
        FreeNodes();
        return 0;
    }
    // Nodes sit on the edges of the area, so there is one interval fewer than nodes: a width of
    // 1000 with 11 columns gives a spacing of 100 and nodes at 0, 100 up to 1000.
    const float stepX = size_.x / float(columns_ - 1);
    const float stepY = size_.y / float(rows_ - 1);
    for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = 0; c < columns_; ++c) {
            const size_t k = size_t(r) * size_t(columns_) + size_t(c);
            nominal_[k] = tagFPOINT(float(c) * stepX, float(r) * stepY);
            const tagFPOINT g = G(r, c);
            measured_[k] = tagFPOINT(nominal_[k].x + g.x, nominal_[k].y + g.y);
        }
    nodesReady_ = 1;
    return 1;
}

tagFPOINT MirrCalib::GetNominal(int32_t r, int32_t c) const
{
    if (!nodesReady_ || r < 0 || c < 0 || r >= rows_ || c >= columns_)
        return tagFPOINT();
    return nominal_[size_t(r) * size_t(columns_) + size_t(c)];
}

tagFPOINT MirrCalib::GetMeasured(int32_t r, int32_t c) const
{
    if (!nodesReady_ || r < 0 || c < 0 || r >= rows_ || c >= columns_)
        return tagFPOINT();
    return measured_[size_t(r) * size_t(columns_) + size_t(c)];
}

// Answers 0 without nodes and -1 outside the grid, so a caller testing for plain non-zero would
// take -1 for success.
int MirrCalib::SetMeasured(int32_t r, int32_t c, tagFPOINT point)
{
    if (!nodesReady_)
        return 0;
    if (r < 0 || r >= rows_ || c < 0 || c >= columns_)
        return -1;
    const size_t k = size_t(r) * size_t(columns_) + size_t(c);
    measured_[k] = point;
    // The correction is stored at once as measured minus nominal, so Map follows each edit without
    // a separate commit; a node at 300 measured at 302.5 gets 2.5.
    corrections_[size_t(layer_) * size_t(rows_) * size_t(columns_) + k] =
        tagFPOINT(point.x - nominal_[k].x, point.y - nominal_[k].y);
    return 1;
}

tagFPOINT MirrCalib::GetCorrection(int32_t layer, int32_t r, int32_t c) const
{
    if (!defined_ || !corrections_ || layer < 0 || layer > 1 || r < 0 || c < 0 || r >= rows_ || c >= columns_)
        return tagFPOINT();
    // Layer, then row, then column: with 3 rows and 4 columns, node (2, 1) of layer 1 is at 12 + 8
    // + 1 = 21. G uses the same order for the selected layer without the range checks made here.
    return corrections_[size_t(layer) * size_t(rows_) * size_t(columns_) + size_t(r) * size_t(columns_) + size_t(c)];
}

// ---- mapping ----------------------------------------------------------------------------

namespace {

// The cell index of a coordinate: the floor of v / step, with the edge flag when it falls
// outside 0..last - 1 (then pinned to 0 or last). NaN counts as below.
int32_t CellIndex(float v, float step, int32_t last, bool& flag)
{
    // Floor rather than a cast, so that a small negative coordinate gives -1 and is flagged
    // instead of landing in cell 0. With step 100 and last 10, 250 gives 2, -1 gives 0 flagged and
    // 1000 gives 10 flagged.
    const double q = std::floor(double(v) / double(step));
    if (!(q >= 0.0)) {
        flag = true;
        return 0;
    }
    // Compared as a double before the conversion, because a value too large for int32_t must not
    // reach the cast.
    if (q >= double(last)) {
        flag = true;
        return last;
    }
    return int32_t(q);
}

}  // namespace

// Guards the divisions in Forward and Inverse: at least two nodes each way keep the counts less
// one above zero, and a finite positive size keeps the spacing usable.
bool MirrCalib::Usable() const
{
    return defined_ && corrections_ && rows_ >= 2 && columns_ >= 2 && std::isfinite(size_.x) &&
           std::isfinite(size_.y) && size_.x > 0.0f && size_.y > 0.0f;
}

int MirrCalib::Map(tagFPOINT* point, int inverse) const
{
    return point ? Map(&point->x, &point->y, inverse) : 0;
}

int MirrCalib::Map(float* x, float* y, int inverse) const
{
    if (!x || !y || !Usable())
        return 0;
    if (inverse)
        Inverse(*x, *y);
    else
        Forward(*x, *y);
    return 1;
}

// Adds the correction at the point, weighting the four nodes of its cell. Where one coordinate is
// flagged, the point takes the interpolated correction along that edge, and where both are, that
// of the corner node. The correction thus stays constant outward from the grid instead of being
// extrapolated.
void MirrCalib::Forward(float& x, float& y) const
{
    const float stepX = size_.x / float(columns_ - 1);
    const float stepY = size_.y / float(rows_ - 1);
    bool fx = false, fy = false;
    const int32_t i = CellIndex(x, stepX, columns_ - 1, fx);
    const int32_t j = CellIndex(y, stepY, rows_ - 1, fy);
    // Position within the cell: at step 100, x = 250 gives i = 2 and tx = 0.5, so columns 2 and 3
    // weigh the same. A flagged axis leaves its fraction unused.
    const float tx = (x - float(i) * stepX) / stepX;
    const float ty = (y - float(j) * stepY) / stepY;
    if (!fx && !fy) {
        // G takes the row first, so j comes before i. Node i + 1 or j + 1 is read only for an
        // unflagged axis, which keeps the index inside the grid.
        const tagFPOINT a = G(j, i), b = G(j, i + 1), c = G(j + 1, i), d = G(j + 1, i + 1);
        x += (1 - tx) * (1 - ty) * a.x + tx * (1 - ty) * b.x + (1 - tx) * ty * c.x + tx * ty * d.x;
        y += (1 - tx) * (1 - ty) * a.y + tx * (1 - ty) * b.y + (1 - tx) * ty * c.y + tx * ty * d.y;
    } else if (fx && !fy) {
        const tagFPOINT a = G(j, i), c = G(j + 1, i);
        x += (1 - ty) * a.x + ty * c.x;
        y += (1 - ty) * a.y + ty * c.y;
    } else if (fy && !fx) {
        const tagFPOINT a = G(j, i), b = G(j, i + 1);
        x += (1 - tx) * a.x + tx * b.x;
        y += (1 - tx) * a.y + tx * b.y;
    } else {
        const tagFPOINT a = G(j, i);
        x += a.x;
        y += a.y;
    }
}

// Finds the cell whose displaced outline holds the point, then maps that outline back to the
// regular cell as two triangles split along the B-C diagonal. A, B, C and D are the corners at
// (row, column), next column, next row, and both.
void MirrCalib::Inverse(float& x, float& y) const
{
    const float stepX = size_.x / float(columns_ - 1);
    const float stepY = size_.y / float(rows_ - 1);
    const int32_t lastI = columns_ - 2, lastJ = rows_ - 2;
    bool fx = false, fy = false;
    int32_t i = CellIndex(x, stepX, columns_ - 1, fx);
    int32_t j = CellIndex(y, stepY, rows_ - 1, fy);
    // CellIndex can answer the last node, which starts no cell: 11 columns have nodes 0 to 10 but
    // cells 0 to 9.
    if (i > lastI)
        i = lastI;
    if (j > lastJ)
        j = lastJ;

    // The displaced corner of node (r, c).
    auto corner = [&](int32_t r, int32_t c) {
        const tagFPOINT g = G(r, c);
        return tagFPOINT(float(c) * stepX + g.x, float(r) * stepY + g.y);
    };
    const tagAPOINT p(x, y, ATR());
    // Takes the column first, whereas corner takes the row first. The outline runs A, C, D, B and
    // back to A, since going from B straight to C would cross the cell.
    auto contains = [&](int32_t ci, int32_t cj) {
        const tagFPOINT a = corner(cj, ci), b = corner(cj, ci + 1), c = corner(cj + 1, ci), d = corner(cj + 1, ci + 1);
        const tagAPOINT outline[5] = {tagAPOINT(a.x, a.y, ATR()), tagAPOINT(c.x, c.y, ATR()), tagAPOINT(d.x, d.y, ATR()),
                                      tagAPOINT(b.x, b.y, ATR()), tagAPOINT(a.x, a.y, ATR())};
        return IsPointInArea(p, outline, 5) != 0;
    };
    auto exists = [&](int32_t ci, int32_t cj) { return ci >= 0 && ci <= lastI && cj >= 0 && cj <= lastJ; };

    // The search starts in the cell the point would have without corrections, usually right when
    // these are smaller than a cell. If neither it nor the rings around it hold the point, this
    // start cell is kept and its triangles extrapolate.
    int32_t ci = i, cj = j;
    bool found = contains(i, j);
    // Square rings at distance k, up to 5 cells away: column i - k, row j + k, column i + k, then
    // row j - k. The first hit ends the search, so this order decides between folded cells that
    // overlap. Cells beyond the grid are passed over by exists.
    for (int32_t k = 1; k <= 5 && !found; ++k) {
        if (i - k >= 0)
            for (int32_t r = std::max(j - k, 0); r <= j + k - 1 && !found; ++r)
                if (exists(i - k, r) && contains(i - k, r)) {
                    ci = i - k, cj = r, found = true;
                }
        for (int32_t c = std::max(i - k, 0); c <= i + k && !found; ++c)
            if (exists(c, j + k) && contains(c, j + k)) {
                ci = c, cj = j + k, found = true;
            }
        for (int32_t r = std::max(j - k, 0); r <= j + k && !found; ++r)
            if (exists(i + k, r) && contains(i + k, r)) {
                ci = i + k, cj = r, found = true;
            }
        if (j - k >= 0)
            for (int32_t c = std::max(i - k, 0); c <= i + k && !found; ++c)
                if (exists(c, j - k) && contains(c, j - k)) {
                    ci = c, cj = j - k, found = true;
                }
    }

    const tagFPOINT a = corner(cj, ci), b = corner(cj, ci + 1), c = corner(cj + 1, ci), d = corner(cj + 1, ci + 1);
    const float x0 = float(ci) * stepX, y0 = float(cj) * stepY;
    // The triangle A, B, C first.
    {
        // Solves p = A + u(B - A) + v(C - A). In an uncorrected cell of step 100, the offset (30,
        // 40) gives u = 0.3 and v = 0.4, back to x0 + 30 and y0 + 40.
        const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
        const float det = e1x * e2y - e1y * e2x;
        if (det != 0.0f) {
            const float px = x - a.x, py = y - a.y;
            const float u = (px * e2y - py * e2x) / det;
            const float v = (e1x * py - e1y * px) / det;
            // A sum above 1 puts the point past the B-C diagonal, in the triangle at D. Negative u
            // or v are let through, which is how points beside the cell get extrapolated.
            if (u + v <= 1.0f) {
                x = x0 + u * stepX;
                y = y0 + v * stepY;
                return;
            }
        }
    }
    {
        // The same from D, with u towards B and v towards C. The offset (80, 70) gives u = 0.3 and
        // v = 0.2; D to B changes y and D to C changes x, so x uses v and y uses u: 100 - 20 = 80
        // and 100 - 30 = 70.
        const float e1x = b.x - d.x, e1y = b.y - d.y, e2x = c.x - d.x, e2y = c.y - d.y;
        const float det = e1x * e2y - e1y * e2x;
        if (det != 0.0f) {
            const float px = x - d.x, py = y - d.y;
            const float u = (px * e2y - py * e2x) / det;
            const float v = (e1x * py - e1y * px) / det;
            x = x0 + stepX - v * stepX;
            y = y0 + stepY - u * stepY;
            return;
        }
    }
    // A cell folded flat: moved back by its first node's correction.
    const tagFPOINT g = G(cj, ci);
    x -= g.x;
    y -= g.y;
}

// ---- the file ---------------------------------------------------------------------------

// The calibration file of one operation; every failure ends the operation with its code.
class MirrCalib::File {
public:
    explicit File(int32_t openFailure = CAL_OPEN) : openFailure_(openFailure) {}
    void Open(const char* path, DWORD disposition, DWORD access, DWORD share)
    {
        if (!f_.Open(path, disposition, access, share, FILE_ATTRIBUTE_NORMAL))
            throw CAL_RES(openFailure_);
    }
    void Close() { f_.Close(); }
    uint32_t Length() { return f_.GetLength(); }
    uint32_t Position() { return f_.GetPosition(); }
    // Bytes from the position to the end, 0 when the position lies past it, so that the unsigned
    // difference cannot wrap.
    uint64_t Left()
    {
        const uint32_t len = Length(), pos = Position();
        return len > pos ? uint64_t(len - pos) : 0;
    }
    bool Seek(int64_t offset, uint32_t origin)
    {
        // The offset is narrowed to 32 bits below, so one that does not fit is refused rather than
        // cut to another position.
        if (offset < INT32_MIN || offset > INT32_MAX)
            return false;
        return f_.Seek(int32_t(offset), origin) != 0xFFFFFFFFu;
    }
    // Bytes read; 0 at the end.
    int32_t Read(void* buffer, uint32_t n) { return f_.Read(buffer, n); }
    bool ReadAll(void* buffer, uint32_t n) { return Read(buffer, n) == int32_t(n); }
    void WriteAll(const void* buffer, uint32_t n)
    {
        if (f_.Write(buffer, n) != int32_t(n))
            throw CAL_RES(CAL_WRITE);
    }
    void Flush() { f_.Flush(); }

private:
    CLS_File f_;
    int32_t openFailure_;
};

namespace {

const char HeaderText[12] = {'M', 'i', 'r', 'r', 'C', 'a', 'l', '1', '.', '0', '0', 0};

// Where a field of the set record lies in a head read after its tag.
size_t AfterTag(size_t offset)
{
    // The name is at offset 1, so a record offset drops by one: rows at 209 in the record is at
    // 208 in such a head.
    return offset - offsetof(MirrCalSet, name);
}

int32_t GetInt32(const uint8_t* p)
{
    // Put together byte by byte, so neither the alignment of p nor the byte order of the machine
    // matters.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void PutInt32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u), p[1] = uint8_t(u >> 8), p[2] = uint8_t(u >> 16), p[3] = uint8_t(u >> 24);
}

float GetFloat(const uint8_t* p)
{
    const uint32_t u = uint32_t(GetInt32(p));
    float f;
    memcpy(&f, &u, 4);
    return f;
}

void PutFloat(uint8_t* p, float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    PutInt32(p, int32_t(u));
}

// A text field: the text (cut to fit), a 0x00, then 0x40 up to the end.
void PutField(uint8_t* p, uint32_t size, const char* text)
{
    memset(p, 0x40, size);
    // One byte is kept for the 0x00: a 50-byte name field holds at most 49 characters.
    const size_t n = std::min(strlen(text), size_t(size - 1));
    memcpy(p, text, n);
    p[n] = 0;
}

// The text of a field up to its 0x00 (the whole field when it has none).
void GetField(const uint8_t* p, uint32_t size, char* out)
{
    // The field may come from the file without a 0x00, so out needs room for size + 1 bytes unless
    // the caller knows that the field is terminated.
    size_t n = 0;
    while (n < size && p[n])
        ++n;
    memcpy(out, p, n);
    out[n] = 0;
}

// Applied to counts read from the file before they are used for a size. The upper limit holds the
// corrections to 16,000,000 bytes, which fits the 32-bit seeks and reads.
bool CountsValid(int32_t rows, int32_t columns)
{
    return rows >= 2 && columns >= 2 && rows <= MirrCalib::MaxNodes && columns <= MirrCalib::MaxNodes;
}

uint64_t CorrectionBytes(int32_t rows, int32_t columns)
{
    // Two layers of two 4-byte floats make 16 bytes per node; 3 x 4 nodes take 192 bytes.
    return 16ull * uint64_t(uint32_t(rows)) * uint64_t(uint32_t(columns));
}

// Runs one file operation on the calibration file's path; its result code.
template <class F> int32_t RunFileOp(const MirrCalib& c, F&& body)
{
    // Only CAL_RES is caught here, so a body must turn its own allocation failures into
    // CAL_MEMORY, as LoadSet and SaveSet do.
    try {
        char path[MAX_PATH * 4];
        if (!c.GetFilePath(path, sizeof path))
            throw CAL_RES(CAL_MODULE);
        body(static_cast<const char*>(path));
        return CAL_OK;
    } catch (CAL_RES code) {
        return int32_t(code);
    }
}

}  // namespace

// A file name set by SetFileName is used as it stands; otherwise the path is the module's folder
// plus the default name. A null module means the program's executable. The answer is 0 when out
// cannot hold the path with its terminator.
int MirrCalib::GetFilePath(char* out, size_t size) const
{
    if (!out || size == 0)
        return 0;
    if (fileName_.Length() > 0) {
        if (size_t(fileName_.Length()) >= size)
            return 0;
        memcpy(out, fileName_.c_str(), size_t(fileName_.Length()) + 1);
        return 1;
    }
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(module_, path, MAX_PATH);
    // A return equal to the buffer size means that the path was cut, so it is refused like a
    // failure.
    if (n == 0 || n >= MAX_PATH)
        return 0;
    char* slash = strrchr(path, '\\');
    if (!slash)
        return 0;
    // Ends the string after the backslash, which therefore stays as the separator for the file
    // name.
    slash[1] = 0;
    const int written = snprintf(out, size, "%sSV_Calib.bin", path);
    return written > 0 && size_t(written) < size ? 1 : 0;
}

// An empty file has its own code, CAL_EMPTY, for which ReportError shows nothing; 1 to 15 bytes is
// a bad format. The four fill bytes after the 12 compared ones are not checked.
int MirrCalib::CheckHeader(File& f)
{
    const uint32_t len = f.Length();
    if (len == 0)
        throw CAL_RES(CAL_EMPTY);
    if (len < HeaderSize || !f.Seek(0, FILE_BEGIN))
        throw CAL_RES(CAL_FORMAT);
    uint8_t head[HeaderSize];
    if (!f.ReadAll(head, HeaderSize) || memcmp(head, HeaderText, sizeof HeaderText) != 0)
        throw CAL_RES(CAL_FORMAT);
    return 1;
}

int MirrCalib::ReadTag(File& f)
{
    uint8_t tag = 0;
    const int32_t n = f.Read(&tag, 1);
    // The end of the file is a normal answer here, because a tag is read only where a record may
    // start.
    if (n == 0)
        return TagEnd;
    if (n != 1)
        throw CAL_RES(CAL_CORRUPT);
    if (tag == '#')
        return TagPresent;
    if (tag == '!')
        return TagDeleted;
    throw CAL_RES(CAL_FORMAT);
}

// Expects the position just after the name field. It passes the comment and the two sizes, reads
// the counts to learn the length of the corrections, jumps over these and answers the next
// record's tag.
int MirrCalib::SkipSet(File& f)
{
    if (!f.Seek(CommentField + 8, FILE_CURRENT))
        throw CAL_RES(CAL_CORRUPT);
    uint8_t counts[8];
    if (!f.ReadAll(counts, 8))
        throw CAL_RES(CAL_CORRUPT);
    const int32_t rows = GetInt32(counts), columns = GetInt32(counts + 4);
    if (!CountsValid(rows, columns))
        throw CAL_RES(CAL_FORMAT);
    const uint64_t skip = CorrectionBytes(rows, columns);
    // Checked against what is left, because a seek past the end can succeed and would make a cut
    // record look like the normal end of the file.
    if (skip > f.Left() || !f.Seek(int64_t(skip), FILE_CURRENT))
        throw CAL_RES(CAL_CORRUPT);
    return ReadTag(f);
}

// Walks the records from the first one, calling visit(tag, name, context) for each; the walk
// stops where visit answers non-zero, standing at that record's name field, whose offset it
// returns. -1 when every record was visited.
int32_t MirrCalib::WalkSets(File& f, int (*visit)(int tag, const char* name, void* context), void* context)
{
    if (!f.Seek(HeaderSize, FILE_BEGIN))
        throw CAL_RES(CAL_FORMAT);
    int tag = ReadTag(f);
    while (tag != TagEnd) {
        uint8_t field[NameField];
        if (!f.ReadAll(field, NameField))
            throw CAL_RES(CAL_CORRUPT);
        char text[NameField + 1];
        GetField(field, NameField, text);
        // Deleted records are visited too, so the visitor has to look at the tag.
        if (visit(tag, text, context)) {
            // Back to the start of the name, so that a caller can read or rewrite the head from
            // there; the tag is the byte before the returned offset. For the first record that
            // offset is 17.
            if (!f.Seek(-int32_t(NameField), FILE_CURRENT))
                throw CAL_RES(CAL_CORRUPT);
            return int32_t(f.Position());
        }
        tag = SkipSet(f);
    }
    return -1;
}

// The offset of the present record's name field, or -1.
int32_t MirrCalib::FindSet(File& f, const char* name)
{
    // The lambda captures nothing, as WalkSets takes a plain function pointer; the wanted name
    // travels through context and is only read.
    return WalkSets(f, [](int tag, const char* text, void* wanted) {
        return tag == TagPresent && strcmp(text, static_cast<const char*>(wanted)) == 0 ? 1 : 0;
    }, const_cast<char*>(name));
}

// Records the code for GetLastResult and reduces it to 1 or 0. Two refusals that the caller is
// left to handle are kept from ReportError; other failures go there and show a message if their
// string exists.
int MirrCalib::Finish(int32_t code)
{
    lastResult_ = code;
    if (code == CAL_OK)
        return 1;
    if (code != CAL_OTHERSIZE && code != CAL_NODES)
        ReportError(code);
    return 0;
}

void MirrCalib::ReportError(int32_t code)
{
    if (code == CAL_EMPTY)
        return;
    // CAL_OPEN, 20, takes string 19250. A code whose string is missing ends here without a
    // message.
    const LangString found(uint16_t(19230 + code));
    if (!found)
        return;
    const std::string text(found);
    const LangString caption(19197);
    const std::string cap(caption ? caption : "");
    log_debug("MirrCalib->ReportError, %d: %s", int(code), text.c_str());
    HN_TellCalibError(text.c_str(), cap.c_str());
}

int MirrCalib::LoadSet(const char* name)
{
    if (!name)
        name = "";
    if (nodesReady_)
        return Finish(CAL_NODES);
    return Finish(RunFileOp(*this, [&](const char* path) {
        File f;
        // OPEN_ALWAYS creates a missing file, which then has length 0 and ends as CAL_EMPTY
        // without a message.
        f.Open(path, OPEN_ALWAYS, GENERIC_READ, FILE_SHARE_READ);
        CheckHeader(f);
        if (FindSet(f, name) < 0)
            throw CAL_RES(CAL_NOTFOUND);
        // Up to here a failure leaves the previous calibration in use; from here on it leaves the
        // object undefined until the whole set has been taken over.
        defined_ = 0;
        uint8_t head[RecordHead - 1];
        if (!f.ReadAll(head, sizeof head))
            throw CAL_RES(CAL_READ);
        const int32_t rows = GetInt32(head + AfterTag(offsetof(MirrCalSet, rows))),
                      columns = GetInt32(head + AfterTag(offsetof(MirrCalSet, columns)));
        if (!CountsValid(rows, columns))
            throw CAL_RES(CAL_FORMAT);
        const uint64_t bytes = CorrectionBytes(rows, columns);
        // Tested before allocating, so damaged counts cannot ask for more memory than the file has
        // data for.
        if (bytes > f.Left())
            throw CAL_RES(CAL_CORRUPT);
        std::vector<uint8_t> data;
        tagFPOINT* grid = nullptr;
        try {
            data.resize(size_t(bytes));
            grid = new tagFPOINT[size_t(bytes / 8)];
        } catch (const std::bad_alloc&) {
            throw CAL_RES(CAL_MEMORY);
        }
        if (!f.ReadAll(data.data(), uint32_t(bytes))) {
            // grid is a plain pointer and belongs to the object only once it is assigned to
            // corrections_, so this exit has to free it.
            delete[] grid;
            throw CAL_RES(CAL_READ);
        }
        for (size_t k = 0; k < bytes / 8; ++k)
            grid[k] = tagFPOINT(GetFloat(&data[k * 8]), GetFloat(&data[k * 8 + 4]));
        char text[CommentField + 1];
        GetField(head, NameField, text);
        name_.Set(text);
        GetField(head + NameField, CommentField, text);
        comment_.Set(text);
        size_ = tagFPOINT(GetFloat(head + AfterTag(offsetof(MirrCalSet, sizeX))),
                          GetFloat(head + AfterTag(offsetof(MirrCalSet, sizeY))));
        rows_ = rows;
        columns_ = columns;
        delete[] corrections_;
        corrections_ = grid;
        f.Close();
        defined_ = 1;
    }));
}

// Writes both layers under the given name without changing name_. Without a defined calibration it
// answers 0 before Finish, so lastResult_ keeps its earlier code.
int MirrCalib::SaveSet(const char* name)
{
    if (!defined_)
        return 0;
    if (!name)
        name = "";
    return Finish(RunFileOp(*this, [&](const char* path) {
        const int32_t rows = corrections_ ? rows_ : 0, columns = corrections_ ? columns_ : 0;
        const uint64_t bytes = CorrectionBytes(rows, columns);
        std::vector<uint8_t> record;
        try {
            // The record is complete in memory before the file is opened, so running out of memory
            // leaves the file untouched.
            record.resize(size_t(RecordHead + bytes));
        } catch (const std::bad_alloc&) {
            throw CAL_RES(CAL_MEMORY);
        }
        record[0] = '#';
        PutField(&record[1], NameField, name);
        PutField(&record[1 + NameField], CommentField, comment_.c_str());
        PutFloat(&record[offsetof(MirrCalSet, sizeX)], size_.x);
        PutFloat(&record[offsetof(MirrCalSet, sizeY)], size_.y);
        PutInt32(&record[offsetof(MirrCalSet, rows)], rows);
        PutInt32(&record[offsetof(MirrCalSet, columns)], columns);
        for (size_t k = 0; k < bytes / 8; ++k) {
            PutFloat(&record[RecordHead + k * 8], corrections_[k].x);
            PutFloat(&record[RecordHead + k * 8 + 4], corrections_[k].y);
        }
        File f;
        f.Open(path, OPEN_ALWAYS, GENERIC_READ | GENERIC_WRITE, 0);
        if (f.Length() == 0) {
            uint8_t head[HeaderSize];
            memset(head, 0x40, sizeof head);
            memcpy(head, HeaderText, sizeof HeaderText);
            f.WriteAll(head, HeaderSize);
        } else {
            CheckHeader(f);
        }
        // PutField has terminated the field, so its text is at most 49 characters and fits here
        // with its 0x00. Searching for the cut text lets an overlong name find the record it was
        // saved under before.
        char cut[NameField];
        GetField(&record[1], NameField, cut);
        const int32_t at = FindSet(f, cut);
        if (at >= 0) {
            // Rewritten in place only over a record of the same counts, so that its size
            // and every later record stay where they are.
            uint8_t head[RecordHead - 1];
            if (!f.ReadAll(head, sizeof head))
                throw CAL_RES(CAL_CORRUPT);
            // To store a set with other counts, delete the old one first; the save then finds no
            // present record and appends.
            if (GetInt32(head + AfterTag(offsetof(MirrCalSet, rows))) != rows ||
                GetInt32(head + AfterTag(offsetof(MirrCalSet, columns))) != columns)
                throw CAL_RES(CAL_OTHERSIZE);
            if (!f.Seek(at, FILE_BEGIN))
                throw CAL_RES(CAL_CORRUPT);
            // Starts at the name and leaves out the tag, which is already '#' because FindSet
            // matches present records.
            f.WriteAll(&record[1], uint32_t(record.size() - 1));
        } else {
            // Appended as deleted and made present once all of it is on disk: a crash leaves
            // a record the walks skip, never a short one.
            if (!f.Seek(0, FILE_END))
                throw CAL_RES(CAL_WRITE);
            const uint32_t tagAt = f.Position();
            record[0] = '!';
            f.WriteAll(record.data(), uint32_t(record.size()));
            // Flushed before the tag is changed, so that the contents are handed over ahead of the
            // byte that makes them count.
            f.Flush();
            if (!f.Seek(tagAt, FILE_BEGIN))
                throw CAL_RES(CAL_WRITE);
            const uint8_t present = '#';
            f.WriteAll(&present, 1);
        }
        f.Flush();
        f.Close();
    }));
}

int MirrCalib::SaveCurrentSet()
{
    const MirrCalStr own(name_);
    return SaveSet(own.c_str());
}

// Overwrites the tag of the first present record of that name and leaves its bytes in place, so
// later records keep their offsets. A missing file is not created here but reported as CAL_OPEN.
int MirrCalib::DeleteSet(const char* name)
{
    if (!name)
        name = "";
    return Finish(RunFileOp(*this, [&](const char* path) {
        File f;
        f.Open(path, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE, 0);
        CheckHeader(f);
        const int32_t at = FindSet(f, name);
        if (at < 0)
            throw CAL_RES(CAL_NOTFOUNDDEL);
        if (!f.Seek(at - 1, FILE_BEGIN))
            throw CAL_RES(CAL_WRITE);
        const uint8_t deleted = '!';
        f.WriteAll(&deleted, 1);
        f.Flush();
        f.Close();
    }));
}

// Calls back for the present sets in file order until the callback answers 0, which still counts
// as success. The name is valid only during the call. The file stays open meanwhile, shared for
// reading only, so saves and deletes belong after the listing. With a null callback the records
// are merely walked and checked.
int MirrCalib::EnumSets(EnumFn callback, void* parameter)
{
    struct Listing {
        EnumFn callback;
        void* parameter;
    } listing{callback, parameter};
    return Finish(RunFileOp(*this, [&](const char* path) {
        File f;
        f.Open(path, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ);
        CheckHeader(f);
        WalkSets(f, [](int tag, const char* text, void* context) {
            const Listing& l = *static_cast<Listing*>(context);
            return tag == TagPresent && l.callback && !l.callback(text, l.parameter) ? 1 : 0;
        }, &listing);
        f.Close();
    }));
}
