/*
 * Saves a nest header with its pieces to one binary file and reads it back, checking every count
 * and length against the bytes that remain. The file is a fixed signature and version, the order
 * name, the header values, the piece records and last the two marks. Writer gathers all of it in
 * memory before the save, and Reader walks a loaded copy with a position that only moves forward.
 * Both sides must name the fields in the same order, because the file carries no tags. A full read
 * fills local copies and changes the caller's header only after everything has passed.
 */
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include "ordermanager/order/OrderPieces.h"
#include "common/SafeSave.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestCheck.h"
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The 18 characters and the closing NUL make 19 bytes; all of them are written and compared, so
// the NUL is part of the format.
const char kNestFileSignature[19] = "HandNest File ver ";

namespace {

const char kVersion[5] = "1.02";
// Shared by both sides: the writer cuts a text at this length, so the reader never refuses a text
// the writer made.
constexpr uint32_t kTextLimit = 4096;
constexpr size_t kReserved = 100;
// The least a piece record can take, 56 bytes: the box, four 4-byte values, four text lengths and
// two point counts. It must follow any change to the record, since the check on the piece count
// divides by it.
constexpr size_t kFixedPieceBytes = 16 + 4 + 4 + 4 + 4 + 4 * 4 + 4 + 4;  // without texts and points
constexpr size_t kMaxFile = size_t(1) << 30;

class Writer {
public:
    void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    // Copies the value as it lies in memory, so the type of the argument decides how many bytes
    // the file gets. Changing a field's type changes the format.
    template <class T> void Value(T v) { Bytes(&v, sizeof v); }
    // Stored as a 4-byte length and then the characters without a NUL. A null pointer is written
    // like an empty text, as length 0.
    void Text(const char* s)
    {
        const int32_t n = s ? int32_t(strnlen(s, kTextLimit)) : 0;
        Value(n);
        if (n)
            Bytes(s, size_t(n));
    }
    const std::string& Data() const { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    // Keeps a reference, not a copy, so the string must outlive the reader.
    explicit Reader(const std::string& data) : data_(data) {}
    // Cannot wrap below zero, because pos_ advances only after a check against this value.
    size_t Left() const { return data_.size() - pos_; }
    bool Bytes(void* p, size_t n)
    {
        // Comparing with what is left avoids a sum pos_ + n that could overflow. On failure
        // neither the position nor the target changes.
        if (n > Left())
            return false;
        memcpy(p, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <class T> bool Value(T& v) { return Bytes(&v, sizeof v); }
    bool Skip(size_t n)
    {
        if (n > Left())
            return false;
        pos_ += n;
        return true;
    }
    // A counted text: checked against the bytes left and the text limit.
    bool Text(std::string& s)
    {
        int32_t n = 0;
        // The sign is tested before the casts; a negative length would otherwise turn into a huge
        // unsigned one.
        if (!Value(n) || n < 0 || uint32_t(n) > kTextLimit || size_t(n) > Left())
            return false;
        s.assign(data_.data() + pos_, size_t(n));
        pos_ += size_t(n);
        return true;
    }

private:
    const std::string& data_;
    size_t pos_ = 0;
};

// A piece record or a header text, owned until it is handed to the header.
struct PieceDeleter {
    void operator()(HN_CLS_IOKUS* p) const { delete p; }
};
using PiecePtr = std::unique_ptr<HN_CLS_IOKUS, PieceDeleter>;

// Why a piece was refused, for the log.
enum class PieceFault { None, Damaged, OutOfReach };

// A piece record; a number of it that is not sound (its field into unsound) refuses it.
PieceFault ReadPiece(Reader& in, PiecePtr& out, std::string& pieceName, const char*& unsound)
{
    // The box and the numbers are read into locals first, so no piece is created until the whole
    // record has been read.
    FRECT box;
    float angle = 0.0f, nestValue = 0.0f;
    uint32_t flags = 0;
    int32_t material = 0;
    if (!in.Value(box) || !in.Value(angle) || !in.Value(nestValue) || !in.Value(flags) || !in.Value(material))
        return PieceFault::Damaged;
    std::string name, style, size, width;
    if (!in.Text(name) || !in.Text(style) || !in.Text(size) || !in.Text(width))
        return PieceFault::Damaged;
    int32_t count = 0, boundary = 0;
    if (!in.Value(count) || !in.Value(boundary) || count < 0 || boundary < 0 || boundary > count)
        return PieceFault::Damaged;
    // Dividing the bytes left keeps the product below from overflowing and limits the allocation
    // to what the file can really fill.
    if (size_t(count) > in.Left() / sizeof(tagAPOINT))
        return PieceFault::Damaged;
    std::vector<tagAPOINT> points(size_t(count) + 1);
    if (count && !in.Bytes(points.data(), size_t(count) * sizeof(tagAPOINT)))
        return PieceFault::Damaged;
    // Set before the later checks so that the caller can name the piece in its log line when it is
    // refused.
    pieceName = name;
    PiecePtr p(new HN_CLS_IOKUS());
    p->boundaryBox = box;
    // The record holds a single box, so both boxes start from it.
    p->fullBox = box;
    p->angle = angle;
    p->gap = nestValue;
    p->flags = flags;
    p->materialIndex = material;
    // The texts lie in the file as name, style, size, width, but the style goes in as the last
    // argument here.
    if (!p->SetName(name.c_str(), size.c_str(), width.c_str(), style.c_str()))
        return PieceFault::Damaged;
    if (count && !p->SetPoints(points.data(), count, boundary))
        return PieceFault::Damaged;
    // Runs on the finished piece, after name and points are set. The text it returns is logged
    // after this piece has been destroyed, so it must not point into it.
    unsound = HN_UnsoundPieceField(*p);
    if (unsound)
        return PieceFault::OutOfReach;
    out = std::move(p);
    return PieceFault::None;
}

}  // namespace

// Returns 0 when saved and -1 otherwise. The target is touched only by the single save call at the
// end, so running out of memory while building leaves it as it was.
int WriteNestInfoFile(const char* fileName, const HN_NESTHEADER& h, const char* orderFileName)
{
    if (!fileName)
        return -1;
    try {
        Writer w;
        w.Bytes(kNestFileSignature, sizeof kNestFileSignature);
        w.Bytes(kVersion, sizeof kVersion);
        w.Text(orderFileName);
        w.Text(h.calibFile);
        w.Text(h.calibSet);
        w.Value(h.workArea);
        w.Text(h.materialFile);
        w.Value(h.materialWidth);
        w.Value(h.materialLength);
        w.Value(h.gap);
        w.Value(h.tableSide);
        // A missing array or a negative count is written as 0 pieces, so the count always matches
        // the records that follow.
        const int32_t count = h.pieces && h.pieceCount > 0 ? h.pieceCount : 0;
        w.Value(count);
        w.Value(h.layoutCount);
        const char reserved[kReserved] = {};
        w.Bytes(reserved, sizeof reserved);
        for (int32_t i = 0; i < count; ++i) {
            // An empty slot still gets a full record from this default piece; skipping it would
            // leave fewer records than the count promises.
            static const HN_CLS_IOKUS empty;
            const HN_CLS_IOKUS& p = h.pieces[i] ? *h.pieces[i] : empty;
            w.Value(p.boundaryBox);
            w.Value(p.angle);
            w.Value(p.gap);
            w.Value(p.flags);
            w.Value(p.materialIndex);
            w.Text(p.name1);
            // name4 comes second, ahead of name2 and name3, and ReadPiece relies on that order.
            w.Text(p.name4);
            w.Text(p.name2);
            w.Text(p.name3);
            const int32_t n = p.outline ? int32_t(p.outlineCount) : 0;
            w.Value(n);
            w.Value(int32_t(n ? p.outlineBoundaryCount : 0));
            if (n)
                w.Bytes(p.outline, size_t(n) * sizeof(tagAPOINT));
        }
        w.Value(h.mark1Position);
        w.Value(h.mark2Position);
        w.Value(h.mark1Angle);
        w.Value(h.mark2Angle);
        w.Value(h.mark1Scale);
        w.Value(h.mark2Scale);
        return sv::SaveFileReplacing(fileName, w.Data().data(), w.Data().size()) ? 0 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Takes the order's own file name; if the order has no files entry or no name in it, an empty text
// is stored.
int WriteNestInfoFile(const char* fileName, const HN_NESTHEADER& header, const CLS_Order& order)
{
    const char* name = order.files && order.files->fileName ? order.files->fileName->c_str() : nullptr;
    return WriteNestInfoFile(fileName, header, name ? name : "");
}

// Returns 1 on success and 0 on any failure, unlike the writer's 0 and -1. With headerOnly set,
// only the order name is delivered and header may be null; a full read needs header and leaves
// name alone.
int ReadNestInfoFile(const char* fileName, HN_NESTHEADER* header, char* name, size_t size, int headerOnly)
{
    if (!fileName)
        return 0;
    try {
        std::string data;
        if (!sv::LoadWholeFile(fileName, data, kMaxFile))
            return 0;
        Reader in(data);
        char signature[sizeof kNestFileSignature];
        char version[sizeof kVersion];
        if (!in.Bytes(signature, sizeof signature) || memcmp(signature, kNestFileSignature, sizeof signature) != 0 ||
            !in.Bytes(version, sizeof version))
            return 0;
        std::string orderName;
        if (!in.Text(orderName))
            return 0;
        if (headerOnly) {
            if (name && size) {
                // Leaves room for the NUL: with size 8, an 11-character name is cut to 7
                // characters. The test for a zero size above keeps size - 1 from wrapping.
                const size_t n = orderName.size() < size - 1 ? orderName.size() : size - 1;
                memcpy(name, orderName.data(), n);
                name[n] = '\0';
            }
            return 1;
        }
        if (!header)
            return 0;
        // Work goes on in a copy, so a failure further down leaves the caller's header unchanged,
        // and members the file does not hold keep their values.
        HN_NESTHEADER h = *header;
        std::string calibFile, calibSet, materialFile;
        int32_t count = 0;
        if (!in.Text(calibFile) || !in.Text(calibSet) || !in.Value(h.workArea) || !in.Text(materialFile) ||
            !in.Value(h.materialWidth) || !in.Value(h.materialLength) || !in.Value(h.gap) || !in.Value(h.tableSide) ||
            !in.Value(count) || !in.Value(h.layoutCount) || !in.Skip(kReserved))
            return 0;
        // Refuses an impossible count before the vector is sized: with 560 bytes left, at most 10
        // pieces of 56 bytes can follow.
        if (count < 0 || size_t(count) > in.Left() / kFixedPieceBytes)
            return 0;
        std::vector<PiecePtr> pieces(static_cast<size_t>(count));
        for (size_t i = 0; i < pieces.size(); ++i) {
            std::string pieceName;
            const char* unsound = nullptr;
            const PieceFault fault = ReadPiece(in, pieces[i], pieceName, unsound);
            if (fault == PieceFault::OutOfReach) {
                log_error("Sarvel->nest file %s refused: piece %zu \"%s\": its %s is no number or lies beyond what "
                          "a cut file holds",
                          fileName, i + 1, pieceName.c_str(), unsound);
                return 0;
            }
            if (fault != PieceFault::None)
                return 0;
        }
        h.mark1Angle = 0.0f;
        h.mark2Angle = 0.0f;
        h.mark1Scale = 1.0f;
        h.mark2Scale = 1.0f;
        if (!in.Value(h.mark1Position) || !in.Value(h.mark2Position) || !in.Value(h.mark1Angle) ||
            !in.Value(h.mark2Angle) || !in.Value(h.mark1Scale) || !in.Value(h.mark2Scale))
            return 0;
        if (const char* unsound = HN_UnsoundHeaderField(h)) {
            log_error("Sarvel->nest file %s refused: its %s is no number or lies beyond what a cut file holds",
                      fileName, unsound);
            return 0;
        }
        // Everything was read: the header takes it.
        std::unique_ptr<char, void (*)(void*)> f(SvHeapStrDup(calibFile.c_str()), SvHeapFree);
        std::unique_ptr<char, void (*)(void*)> s(SvHeapStrDup(calibSet.c_str()), SvHeapFree);
        std::unique_ptr<char, void (*)(void*)> m(SvHeapStrDup(materialFile.c_str()), SvHeapFree);
        // The extra slot keeps the request above zero bytes for a nest without pieces.
        HN_CLS_IOKUS** array = SvHeapAllocArray<HN_CLS_IOKUS*>(size_t(count) + 1);
        if (!f || !s || !m || !array) {
            // The three texts free themselves on return, but the array is a raw pointer and has to
            // be released by hand.
            SvHeapFree(array);
            return 0;
        }
        // Nothing can fail from here on, so ownership may pass. The pieces come from new, while
        // the array and the texts come from the Sv heap, and each must be freed in its own way.
        for (size_t i = 0; i < pieces.size(); ++i)
            array[i] = pieces[i].release();
        h.calibFile = f.release();
        h.calibSet = s.release();
        h.materialFile = m.release();
        h.pieces = array;
        h.pieceCount = count;
        *header = h;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
