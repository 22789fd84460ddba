/*
 * Reads and writes the order container on top of CLS_BFile's raw access. A reader opens the file,
 * goes to the record start, then takes a head and either its body or a skip, in turn; the field
 * readers decode the one shared payload buffer, so a record must be used before the next body is
 * read. A writer creates the file, puts the stored copies in first, as a copy starts at
 * m_recordStart and moves it on, then adds records and closes with the end record. Written records
 * wait in m_records until a block is full or another file operation needs the file up to date.
 */
#include "ordermanager/order/OrderFile.h"
#include "ordermanager/order/OrderText.h"
#include "common/SafeSave.h"
#include "common/SvHeap.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "runtime/Log.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Sixteen characters, two spaces among them, and the NUL. The header check compares the full 17
// bytes, so the NUL has to match too.
const char CLS_OrderFile::Signature[17] = "Order 2000  File";
const char CLS_OrderFile::OldSignature[17] = "QLT Order95 File";

namespace {

// Bytes moved per step when copying. The copy buffers are allocated with 32100 bytes, so this must
// not grow beyond that without them.
const int32_t kCopyBlock = 32000;

// Goes through unsigned and shifts, so the byte order does not depend on the machine: 4343
// (0x10F7) is stored as F7 10 00 00.
void PutI32(uint8_t* p, int32_t v)
{
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
    p[3] = uint8_t(u >> 24);
}

int32_t GetI32(const uint8_t* p)
{
    // The bytes are widened to unsigned before the shift; a top byte of 0x80 or more shifted by 24
    // as an int would overflow.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Stores the bit pattern, not a converted value: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
void PutF32(uint8_t* p, float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    PutI32(p, int32_t(u));
}

float GetF32(const uint8_t* p)
{
    uint32_t u = uint32_t(GetI32(p));
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// A text into a zero-filled field of `size` bytes, at most `maxChars` characters; a longer
// text is cut (and the cut logged: other readers rely on the field sizes).
void PutText(uint8_t* p, int size, int maxChars, const char* text, const char* what)
{
    // A missing text leaves the field zero, which reads back as an empty text.
    if (!text)
        return;
    size_t n = strlen(text);
    // Keeps the last byte of the field for the NUL, whatever limit the caller gives.
    if (maxChars > size - 1)
        maxChars = size - 1;
    if (n > size_t(maxChars)) {
        log_debug("Sarvel->order file: %s \"%s\" cut to %d characters", what, text, maxChars);
        n = size_t(maxChars);
    }
    // No NUL is copied: the text ends only because the caller zeroed the field beforehand.
    memcpy(p, text, n);
}

void TerminateField(char* field, size_t size) { field[size - 1] = '\0'; }

}  // namespace

// Zero and -1 differ: 0 is a known tag without fields, -1 an unknown tag, whose length is not
// checked against a minimum and which is passed over by its stored length. A new tag with more
// than MaxPayload bytes needs a larger m_payload as well.
int32_t CLS_OrderFile::PayloadSize(int tag)
{
    switch (tag) {
    case TAG_HEADER: return 178;
    case TAG_FILE: return 120;
    case TAG_PIECEINFO: return 280;
    case TAG_VARIANT: return 211;
    case TAG_END: return 0;
    case TAG_NEST: return 4343;
    case TAG_NESTPIECE: return 169;
    case TAG_NESTEND: return 0;
    default: return -1;
    }
}

CLS_OrderFile::CLS_OrderFile() {}

// Closes here, while m_records still exists; the base class destructor could no longer send the
// waiting records. The result is lost, so a writer that must know calls Close itself.
CLS_OrderFile::~CLS_OrderFile() { Close(); }

bool CLS_OrderFile::WriteRecords()
{
    if (m_records.empty())
        return true;
    const int32_t n = int32_t(m_records.size());
    // The base class's Write is named on purpose: this class's own Write calls WriteRecords first
    // and would recurse without end.
    const bool ok = CLS_BFile::Write(m_records.data(), n) == n;
    // The block is dropped after a failed write too and is not tried again, so a writer has to
    // give up at the first call that fails.
    m_records.clear();
    return ok;
}

// The file is closed even when the last block could not be written; the result is then 0 although
// the close itself may have worked.
int CLS_OrderFile::Close()
{
    const bool written = WriteRecords();
    const int closed = CLS_BFile::Close();
    return written ? closed : 0;
}

// Reading and writing share one file position, so waiting records must land before a read moves
// it.
int32_t CLS_OrderFile::Read(void* buffer, int32_t count)
{
    return WriteRecords() ? CLS_BFile::Read(buffer, count) : -1;
}

int32_t CLS_OrderFile::Write(const void* buffer, int32_t count)
{
    return WriteRecords() ? CLS_BFile::Write(buffer, count) : -1;
}

int32_t CLS_OrderFile::Seek(int32_t offset, uint32_t origin)
{
    return WriteRecords() ? CLS_BFile::Seek(offset, origin) : -1;
}

int CLS_OrderFile::Flush()
{
    return WriteRecords() ? CLS_BFile::Flush() : 0;
}

int32_t CLS_OrderFile::GetPosition()
{
    return WriteRecords() ? CLS_BFile::GetPosition() : -1;
}

uint32_t CLS_OrderFile::GetLength()
{
    WriteRecords();
    return CLS_BFile::GetLength();
}

int CLS_OrderFile::SetLength(int32_t length)
{
    return WriteRecords() ? CLS_BFile::SetLength(length) : 0;
}

int CLS_OrderFile::OpenForReading(const char* name, int unbuffered)
{
    // Cleared first, so that a failed open cannot leave the state of an earlier file looking
    // valid.
    m_header = false;
    if (!name || !*name)
        return 0;
    if (unbuffered)
        SetOption(FlagUnbuffered, FlagUnbuffered);
    if (Open(name, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
             FILE_ATTRIBUTE_NORMAL) != 1)
        return 0;
    uint8_t h[HeaderSize];
    // Positions in this format are signed 32-bit numbers, hence the upper limit. The length is
    // tested before the read, and the signature starts at byte 2, behind the tag and length bytes.
    const uint32_t length = GetLength();
    if (length < uint32_t(HeaderSize) || length > uint32_t(INT32_MAX) || SeekToBegin() != 0 ||
        Read(h, HeaderSize) != HeaderSize ||
        (memcmp(h + 2, Signature, 17) != 0 && memcmp(h + 2, OldSignature, 17) != 0)) {
        Close();
        return 0;
    }
    // The length at opening stays the limit for record heads; what another process appends later
    // is not taken in.
    m_fileLength = int32_t(length);
    memcpy(m_first19, h, 19);
    m_version = GetF32(h + 19);
    m_recordStart = GetI32(h + 23);
    m_header = true;
    m_damaged = false;
    // A record start outside the file leaves no records to read: the file was cut short
    // (or its header is damaged), which a reader must not take for an empty order.
    if (m_recordStart < HeaderSize || m_recordStart > m_fileLength) {
        // Version 0 makes the head and body readers refuse, while the open still returns 1, so
        // callers have to ask IsDamaged. A start equal to the file length passes: the first head
        // then reads 0 bytes and ends normally.
        m_version = 0.0f;
        m_damaged = true;
    }
    return 1;
}

int CLS_OrderFile::CreateForWriting(const char* path, const uint8_t* first19)
{
    m_header = false;
    SetOption(FlagUnbuffered, FlagUnbuffered);
    if (Open(path, CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL) != 1)
        return 0;
    if (first19) {
        memcpy(m_first19, first19, 19);
    } else {
        m_first19[0] = 0;
        // The bytes that follow the first two: 27 - 2 = 25, made up of the 17-byte signature, the
        // 4-byte version and the 4-byte record start.
        m_first19[1] = HeaderSize - 2;
        memcpy(m_first19 + 2, Signature, 17);
    }
    m_version = 1.0f;
    m_recordStart = HeaderSize;
    uint8_t h[HeaderSize];
    // Layout: bytes 0 to 18 as in m_first19, 19 to 22 the version, 23 to 26 the record start.
    // RewriteHeader later replaces the last eight in place.
    memcpy(h, m_first19, 19);
    PutF32(h + 19, m_version);
    PutI32(h + 23, m_recordStart);
    if (Write(h, HeaderSize) != HeaderSize) {
        Close();
        return 0;
    }
    // Stays 27 while the file grows. ReadRecordHead measures against it, so written records are
    // read back through a new OpenForReading.
    m_fileLength = HeaderSize;
    m_header = true;
    return 1;
}

int32_t CLS_OrderFile::SeekToRecords()
{
    Seek(m_recordStart, FILE_BEGIN);
    return m_recordStart;
}

int CLS_OrderFile::ReadRecordHead()
{
    // Reset before the checks, so that after a failed head both ReadRecordBody and SkipRecord
    // return 0 instead of using the previous record.
    m_recordTag = -1;
    if (!m_header || m_version != 1.0f)
        return -1;
    // Taken before the three head bytes are read; the body reader and the skip compute the next
    // record's place from it.
    m_recordPos = GetPosition();
    uint8_t h[3];
    const int32_t got = Read(h, 3);
    if (got == 0)
        return -1;  // the end of the file at a record boundary
    if (got != 3) {
        m_damaged = true;
        return -1;
    }
    const int tag = h[0];
    const int32_t len = int32_t(h[1]) | int32_t(h[2]) << 8;
    const int32_t need = PayloadSize(tag);
    // The sum is 64-bit so that it cannot wrap near 2 GiB. A variant at position 27 needs a file
    // of at least 27 + 3 + 211 = 241 bytes. A payload longer than the tag's fields is accepted, a
    // shorter one is damage.
    if (int64_t(m_recordPos) + 3 + len > m_fileLength || (need >= 0 && len < need)) {
        m_damaged = true;
        return -1;
    }
    m_recordTag = tag;
    m_recordLen = len;
    return tag;
}

// Reads from the current position, so it has to follow its head directly, with no seek between.
int CLS_OrderFile::ReadRecordBody()
{
    if (!m_header || m_version != 1.0f || m_recordTag < 0)
        return 0;
    const int32_t need = PayloadSize(m_recordTag);
    // A known tag gives just its own fields; an unknown one gives what fits into the buffer.
    const int32_t take = std::min(m_recordLen, need >= 0 ? need : MaxPayload);
    if (take > 0 && Read(m_payload, take) != take) {
        m_damaged = true;
        return 0;
    }
    // Clears what a longer record before this one left behind, so that no field shows old data.
    memset(m_payload + take, 0, size_t(MaxPayload - take));
    if (take < m_recordLen && Seek(m_recordPos + 3 + m_recordLen, FILE_BEGIN) < 0) {
        m_damaged = true;
        return 0;
    }
    return 1;
}

int CLS_OrderFile::SkipRecord()
{
    if (!m_header || m_version != 1.0f || m_recordTag < 0)
        return 0;
    // The target is absolute, so a skip works after the head alone and also after the body was
    // read.
    return Seek(m_recordPos + 3 + m_recordLen, FILE_BEGIN) < 0 ? 0 : 1;
}

std::string CLS_OrderFile::Text(int offset, int size) const
{
    // The search for the NUL stops at the field's size; a field filled to its last byte comes back
    // in full instead of running into the next one.
    const char* p = reinterpret_cast<const char*>(m_payload + offset);
    return std::string(p, strnlen(p, size_t(size)));
}

int CLS_OrderFile::ReadHeaderRecord(CLS_OrderFiles& files)
{
    // Stricter than Text: a field with no NUL inside its size counts as empty rather than as a
    // full text.
    auto material = [&](int offset, int size) {
        const char* p = reinterpret_cast<const char*>(m_payload + offset);
        return strnlen(p, size_t(size)) < size_t(size) ? std::string(p) : std::string();
    };
    files.prototypeRead = GetI32(m_payload + 114);
    *files.date = CLS_String(Text(48, 16).c_str());
    files.materialName = CLS_String(material(142, 8).c_str());
    files.leatherName = CLS_String(material(150, 6).c_str());
    files.materialText = CLS_String(material(156, 18).c_str());
    return 1;
}

int CLS_OrderFile::ReadFileRecord(CLS_OrderFiles& files)
{
    const std::string path = Text(0, 64);
    const std::string style = Text(64, 34);
    if (files.cutFiles.Add(path.c_str(), GetI32(m_payload + 112), GetI32(m_payload + 116), 0) < 0)
        return 0;
    // The style is tied to the cut file just added, by its index GetCount() - 1, so the cut file
    // has to go in first.
    return files.styles.Add(style.c_str(), files.cutFiles.GetCount() - 1, 1) < 0 ? 0 : 1;
}

int CLS_OrderFile::ReadPieceInfoRecord(CLS_OrderPieces& pieces)
{
    PIECE_INFO info;
    // The block is copied as it lies in memory, which makes the layout of PIECE_INFO part of the
    // file format. The texts in it are then closed by hand, as a full field would have no NUL.
    memcpy(&info, m_payload, sizeof info);
    TerminateField(info.GROUP, sizeof info.GROUP);
    TerminateField(info.NAME, sizeof info.NAME);
    TerminateField(info.CODE, sizeof info.CODE);
    TerminateField(info.CHARACT, sizeof info.CHARACT);
    TerminateField(info.TYPE, sizeof info.TYPE);
    TerminateField(info.COLOR, sizeof info.COLOR);
    TerminateField(info.UNIT, sizeof info.UNIT);
    TerminateField(info.CURRENCY, sizeof info.CURRENCY);
    TerminateField(info.DIMENSION, sizeof info.DIMENSION);
    TerminateField(info.NOTE, sizeof info.NOTE);
    pieces.SetInfo(info, GetI32(m_payload + 228));  // no piece of that index: no block
    return 1;
}

int CLS_OrderFile::ReadVariantRecord(CLS_OrderPieces& pieces, CLS_OrderFiles& files,
                                     CLS_SizeList& sizes, CLS_WidthList& widths,
                                     CLS_OrderPieces::MergeIndex* index)
{
    const uint8_t* p = m_payload;
    const std::string name = Text(0, 34), size = Text(127, 8), width = Text(135, 6);
    CLS_IOKUS record;
    if (!record.SetName(name.c_str(), size.c_str(), width.c_str()))
        return 0;
    // One signed byte: 0xFF reads as -1, meaning no cut file. The index refers to the cut files
    // already read, so the file records have to come before the variants; an index outside the
    // list leaves the piece without style and source.
    const int source = int8_t(p[105]);
    if (files.cutFiles.GetCount() > 0 && source >= 0 && source < files.cutFiles.GetCount()) {
        std::string style = files.styles.GetName(source) ? files.styles.GetName(source) : "";
        if (style.size() > 38)
            style.resize(38);
        if (!record.SetName(nullptr, nullptr, nullptr, style.c_str(), files.cutFiles.GetAt(source)))
            return 0;
    }
    // This number only decides whether the die-break size and width are taken; the variant's own
    // value comes from offset 169. WriteVariantRecords uses the same limit of 2.
    if (GetI32(p + 155) >= 2) {
        const std::string dbSize = Text(141, 8), dbWidth = Text(149, 6);
        if (!record.SetDieBreak(name.c_str(), dbSize.c_str(), dbWidth.c_str()))
            return 0;
    }
    record.filePosition = uint32_t(GetI32(p + 101));
    const int i = index ? pieces.AddOrMerge(record, *index) : pieces.AddOrMerge(record);
    if (i < 0 || sizes.Add(size.c_str(), 0) < 0 || widths.Add(width.c_str(), 0) < 0)
        return 0;
    CLS_OrderPiece* piece = pieces.GetPiece(i);
    CLS_String s(size.c_str()), w(width.c_str());
    piece->SetQuantities(&s, &w, GetI32(p + 115), GetI32(p + 119), GetI32(p + 123));
    piece->SetDieBreak(&s, &w, GetI32(p + 169));
    // The counts at 107 and 111, the type and the material index belong to the whole piece and are
    // repeated in its variant records, so the last one read decides.
    piece->originalCount = GetI32(p + 107);
    piece->flippedCount = GetI32(p + 111);
    piece->type = int8_t(p[106]);
    piece->SetCutCounts(&s, &w, GetI32(p + 173), GetI32(p + 177));
    piece->materialIndex = int8_t(p[168]);
    return 1;
}

int32_t CLS_OrderFile::NestPieceCount() const { return GetI32(m_payload + 29); }

int CLS_OrderFile::ReadNestRecord(HN_NESTHEADER& h)
{
    const int32_t count = NestPieceCount();
    if (count < 0)
        return 0;
    // The texts lie back to back: 33 + 2000 = 2033, 2033 + 250 = 2283, and the last one ends at
    // 4283.
    const std::string calib = Text(33, 2000), set = Text(2033, 250), material = Text(2283, 2000);
    char* t1 = SvHeapStrDup(calib.c_str());
    char* t2 = SvHeapStrDup(set.c_str());
    char* t3 = SvHeapStrDup(material.c_str());
    HN_CLS_IOKUS** list = SvHeapAllocArray<HN_CLS_IOKUS*>(size_t(count) + 1);
    // The header is touched only after the four allocations have succeeded, so a failure leaves it
    // as it was.
    if (!t1 || !t2 || !t3 || !list) {
        SvHeapFree(t1);
        SvHeapFree(t2);
        SvHeapFree(t3);
        SvHeapFree(list);
        return 0;
    }
    h.tableSide = m_payload[0];
    h.workArea = LRECT(GetI32(m_payload + 1), GetI32(m_payload + 5), GetI32(m_payload + 9),
                       GetI32(m_payload + 13));
    h.materialWidth = GetI32(m_payload + 17);
    h.materialLength = GetI32(m_payload + 21);
    h.gap = GetF32(m_payload + 25);
    h.pieceCount = count;
    // Pointers already in the header are overwritten, not freed, so it must not own a nest when it
    // is passed in.
    h.calibFile = t1;
    h.calibSet = t2;
    h.materialFile = t3;
    h.pieces = list;
    return 1;
}

HN_CLS_IOKUS* CLS_OrderFile::ReadNestPieceRecord()
{
    std::unique_ptr<HN_CLS_IOKUS> r(new (std::nothrow) HN_CLS_IOKUS);
    if (!r)
        return nullptr;
    const std::string name = Text(26, 34), style = Text(60, 34), size = Text(94, 8),
                      width = Text(102, 6);
    if (!r->SetName(name.c_str(), size.c_str(), width.c_str(), style.c_str()))
        return nullptr;
    r->angle = GetF32(m_payload + 0);
    memcpy(&r->gap, m_payload + 4, 4);
    // The file holds the lower 16 flag bits; the upper half keeps what the new piece started with.
    // Bytes 34 12 give 0x1234.
    r->flags = (r->flags & 0xFFFF0000u) | (uint32_t(m_payload[8]) | uint32_t(m_payload[9]) << 8);
    r->fullBox = FRECT(GetF32(m_payload + 10), GetF32(m_payload + 14), GetF32(m_payload + 18),
                       GetF32(m_payload + 22));
    r->materialIndex = int8_t(m_payload[108]);
    // Ownership passes to the caller; the early returns above free the piece through the
    // unique_ptr.
    return r.release();
}

int CLS_OrderFile::WriteRecord(int tag, const uint8_t* payload, int32_t length)
{
    if (length < 0)
        return 0;
    // The length has 16 bits, so a payload must stay below 65536 bytes. A nest record (tag 186,
    // 4343 bytes) starts with BA F7 10.
    const uint8_t h[3] = {uint8_t(tag), uint8_t(length), uint8_t(length >> 8)};
    try {
        m_records.insert(m_records.end(), h, h + 3);
        if (length > 0)
            m_records.insert(m_records.end(), payload, payload + length);
    } catch (const std::bad_alloc&) {
        // Drops the whole waiting block, because the head may already be in it without its
        // payload.
        m_records.clear();
        return 0;
    }
    // With variant records of 3 + 211 = 214 bytes and an empty start, the block goes out with the
    // 307th: 306 make 65484 bytes, 307 make 65698, past the 65536 limit.
    return m_records.size() < RecordBlock || WriteRecords() ? 1 : 0;
}

int CLS_OrderFile::RewriteHeader()
{
    uint8_t v[8];
    PutF32(v, m_version);
    PutI32(v + 4, m_recordStart);
    // The position is restored afterwards, so appending goes on where it was. Asking for it also
    // sends the waiting records before the seek.
    const int32_t back = GetPosition();
    if (Seek(19, FILE_BEGIN) < 0 || Write(v, 8) != 8 || Seek(back, FILE_BEGIN) < 0)
        return 0;
    return 1;
}

int CLS_OrderFile::WriteHeaderRecord(const CLS_OrderFiles& files, int32_t prototype)
{
    uint8_t p[178] = {};
    PutText(p + 48, 16, 14, files.date ? files.date->c_str() : nullptr, "order date");
    PutI32(p + 114, prototype);
    // One character less than the field, which guarantees the NUL that ReadHeaderRecord demands of
    // the material texts.
    PutText(p + 142, 8, 7, files.materialName.c_str(), "material text");
    PutText(p + 150, 6, 5, files.leatherName.c_str(), "material text");
    PutText(p + 156, 18, 17, files.materialText.c_str(), "material text");
    return WriteRecord(TAG_HEADER, p, sizeof p);
}

int CLS_OrderFile::WriteFileRecord(const CLS_OrderFiles& files, int k)
{
    return WriteFileRecord(files, k, files.cutFiles.GetDataPos(k), files.cutFiles.GetDataSize(k));
}

// Position and size come from the caller, for a copy that lies elsewhere in the new file than the
// cut file list says.
int CLS_OrderFile::WriteFileRecord(const CLS_OrderFiles& files, int k, int32_t position, int32_t size)
{
    uint8_t p[120] = {};
    const char* path = files.cutFiles.GetAt(k);
    // 62 characters pass, 63 are refused, before PutText could shorten the path.
    if (path && strlen(path) > size_t(MaxCutFilePath)) {
        log_error("Sarvel->order file: cut file path \"%s\" longer than %d characters", path, int(MaxCutFilePath));
        return 0;
    }
    PutText(p, 64, MaxCutFilePath, path, "cut file path");
    PutText(p + 64, 34, 32, files.styles.GetName(k), "style name");
    PutI32(p + 112, position);
    PutI32(p + 116, size);
    return WriteRecord(TAG_FILE, p, sizeof p);
}

int CLS_OrderFile::WriteVariantRecords(int32_t materialIndex, const CLS_OrderPiece& piece,
                                       const CLS_CutFileList& cutFiles, const CLS_SizeList& sizes,
                                       const CLS_WidthList& widths)
{
    for (int j = 0; j < piece.GetVariantCount(); ++j) {
        const char* size = piece.sizes.GetName(j);
        const char* width = piece.widths.GetName(j);
        // Variants whose size or width is not in the given lists are left out without an error, so
        // 1 does not mean that the piece has a record in the file.
        if (sizes.Find(size) < 0 || widths.Find(width) < 0)
            continue;
        const CLS_PieceVariant* v = piece.variants.GetAt(j);
        CLS_String s(size), w(width);
        const int32_t cellDieBreak = piece.GetDieBreak(&s, &w);
        uint8_t p[211] = {};
        PutText(p, 34, 32, piece.name.c_str(), "piece name");
        if (v->name5) {
            PutI32(p + 101, int32_t(v->filePosition));
            // The index travels as one signed byte, so 0 to 127 come back as written.
            p[105] = uint8_t(int8_t(cutFiles.Find(v->name5)));
        } else {
            // Tells the reader that the variant has no cut file; the position at 101 stays 0.
            p[105] = uint8_t(int8_t(-1));
        }
        p[106] = uint8_t(int8_t(piece.type));
        PutI32(p + 107, piece.originalCount);
        PutI32(p + 111, piece.flippedCount);
        PutI32(p + 115, v->originals);
        PutI32(p + 119, v->flipped);
        PutI32(p + 123, v->pairs);
        PutText(p + 127, 8, 6, size, "size");
        PutText(p + 135, 6, 4, width, "width");
        if (cellDieBreak >= 2) {
            PutText(p + 141, 8, 6, v->dieBreak2, "die-break size");
            PutText(p + 149, 6, 4, v->dieBreak3, "die-break width");
        }
        // Two die-break values are stored: this one is looked up by size and width, the one at 169
        // comes from the variant itself.
        PutI32(p + 155, cellDieBreak);
        p[168] = uint8_t(int8_t(materialIndex));
        PutI32(p + 169, v->dieBreak);
        PutI32(p + 173, v->cutOriginals);
        PutI32(p + 177, v->cutFlipped);
        if (!WriteRecord(TAG_VARIANT, p, sizeof p))
            return 0;
    }
    return 1;
}

int CLS_OrderFile::WritePieceInfoRecord(PIECE_INFO info, int32_t pieceIndex)
{
    uint8_t p[280] = {};
    memcpy(p, &info, sizeof info);
    // Written after the block, so that the index replaces whatever the block has in bytes 228 to
    // 231.
    PutI32(p + 228, pieceIndex);
    return WriteRecord(TAG_PIECEINFO, p, sizeof p);
}

int CLS_OrderFile::WriteNestRecord(const HN_NESTHEADER& h, int32_t pieceCount)
{
    std::vector<uint8_t> p(4343, 0);
    p[0] = uint8_t(h.tableSide);
    PutI32(&p[1], h.workArea.left);
    PutI32(&p[5], h.workArea.top);
    PutI32(&p[9], h.workArea.right);
    PutI32(&p[13], h.workArea.bottom);
    PutI32(&p[17], h.materialWidth);
    PutI32(&p[21], h.materialLength);
    PutF32(&p[25], h.gap);
    // The caller's count is stored, not h.pieceCount. ReadNestRecord sizes the piece array by it,
    // so it should match the piece records that follow.
    PutI32(&p[29], pieceCount);
    PutText(&p[33], 2000, 1999, h.calibFile, "calibration file name");
    PutText(&p[2033], 250, 249, h.calibSet, "calibration set name");
    PutText(&p[2283], 2000, 1999, h.materialFile, "material file name");
    return WriteRecord(TAG_NEST, p.data(), int32_t(p.size()));
}

int CLS_OrderFile::WriteNestPieceRecord(const HN_CLS_IOKUS& r)
{
    uint8_t p[169] = {};
    PutF32(p, r.angle);
    memcpy(p + 4, &r.gap, 4);
    p[8] = uint8_t(r.flags);
    p[9] = uint8_t(r.flags >> 8);
    PutF32(p + 10, r.fullBox.left);
    PutF32(p + 14, r.fullBox.top);
    PutF32(p + 18, r.fullBox.right);
    PutF32(p + 22, r.fullBox.bottom);
    PutText(p + 26, 34, 32, r.name1, "nested piece name");
    PutText(p + 60, 34, 32, r.name4, "nested style name");
    PutText(p + 94, 8, 6, r.name2, "nested size");
    PutText(p + 102, 6, 5, r.name3, "nested width");
    p[108] = uint8_t(r.materialIndex);
    return WriteRecord(TAG_NESTPIECE, p, sizeof p);
}

int CLS_OrderFile::WriteNestEndRecord() { return WriteRecord(TAG_NESTEND, nullptr, 0); }

int CLS_OrderFile::WriteEndRecord()
{
    if (!WriteRecord(TAG_END, nullptr, 0))
        return 0;
    // Asking for the position sends the end record to the file, so the position and the length
    // below both include it.
    const int32_t pos = GetPosition();
    // With the end record closing at 1000, a file of 1001 bytes is left alone and one of 1002 is
    // cut to 1001.
    if (int64_t(GetLength()) > int64_t(pos) + 1 && SetLength(pos + 1) != 1)
        return 0;
    m_version = 1.0f;
    return RewriteHeader();
}

// Copies up to length bytes to the record start and moves that start behind them. On a new file,
// 70000 bytes go in steps of 32000, 32000 and 6000; the result is 27 and the record start becomes
// 70027.
int32_t CLS_OrderFile::AppendFrom(CLS_BFile& source, int64_t length, bool toEnd)
{
    if (int64_t(m_recordStart) + length > INT32_MAX)
        return -1;  // the file's 32-bit positions could not name it
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(32100);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Writing begins where the records would begin, so a copy made after records were written
    // would overwrite them.
    if (Seek(m_recordStart, FILE_BEGIN) < 0)
        return -1;
    int64_t copied = 0;
    while (copied < length) {
        const int32_t want = int32_t(std::min<int64_t>(kCopyBlock, length - copied));
        const int32_t got = source.Read(buffer.data(), want);
        // With toEnd a short read just ends the copy; without it the size was promised by a
        // record, so a short read is a failure.
        if (got < 0 || (got < want && !toEnd))
            return -1;
        if (got > 0 && Write(buffer.data(), got) != got)
            return -1;
        copied += got;
        if (got < want)
            break;
    }
    const int32_t at = m_recordStart;
    m_recordStart = int32_t(at + copied);
    // The header is brought up to date after the copy, so the record start in the file matches the
    // one in memory.
    if (!RewriteHeader())
        return -1;
    Seek(m_recordStart, FILE_BEGIN);
    return at;
}

int32_t CLS_OrderFile::StoreFile(const char* path)
{
    CLS_BFile source;
    // Sharing for reading only keeps other programs from writing the source while it is copied;
    // one that already has it open for writing makes the open fail.
    if (!path || source.Open(path, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ,
                             FILE_ATTRIBUTE_NORMAL) != 1)
        return -1;
    return AppendFrom(source, int64_t(source.GetLength()), true);
}

int32_t CLS_OrderFile::CopyStoredFile(CLS_BFile& source, int32_t position, int32_t size)
{
    // A stored copy cannot begin inside the 27-byte header, so smaller positions are refused. The
    // end is computed in 64 bits against wrapping.
    if (position < HeaderSize || size < 0 ||
        int64_t(position) + size > int64_t(source.GetLength()) ||
        source.Seek(position, FILE_BEGIN) < 0)
        return -1;
    return AppendFrom(source, size, false);
}

int32_t CLS_OrderFile::CopyStoredFile(const char* orderFile, int32_t position, int32_t size)
{
    CLS_BFile source;
    if (!orderFile || source.Open(orderFile, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ,
                                  FILE_ATTRIBUTE_NORMAL) != 1)
        return -1;
    return CopyStoredFile(source, position, size);
}

int CLS_OrderFile::ExtractFile(const char* target, int32_t position, int32_t size)
{
    return Extract(target, position, size, true);
}

int CLS_OrderFile::ExtractScratchFile(const char* target, int32_t position, int32_t size)
{
    return Extract(target, position, size, false);
}

int CLS_OrderFile::Extract(const char* target, int32_t position, int32_t size, bool flush)
{
    // Position 0 is allowed here, as CopyTo takes the file from its first byte. GetLength also
    // sends the waiting records, so they are part of what is copied.
    if (!target || position < 0 || size < 0 || int64_t(position) + size > int64_t(GetLength()))
        return 0;
    // Restored on the ways out below, so that extracting a file does not disturb a record reader
    // in progress.
    const int32_t back = GetPosition();
    std::vector<uint8_t> buffer(32100);
    bool ok = Seek(position, FILE_BEGIN) >= 0;
    if (flush) {
        // A file that stays (a backup, a source taken out): built beside the target and moved
        // over it whole, so that a kill leaves the old file or the whole new one, never a part.
        sv::TempFileBeside out(target);
        // A failed step sets ok to false and the later ones are passed over, so Commit is reached
        // only with the complete content.
        ok = ok && out.Create();
        for (int32_t left = size; ok && left > 0;) {
            const int32_t want = std::min(left, kCopyBlock);
            const int32_t got = Read(buffer.data(), want);
            ok = got == want && out.Write(buffer.data(), size_t(got));
            left -= want;
        }
        ok = ok && out.Commit();
        Seek(back, FILE_BEGIN);
        return ok ? 1 : 0;
    }
    CLS_BFile out;
    out.SetOption(FlagUnbuffered, FlagUnbuffered);
    if (out.Open(target, CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE, 0, FILE_ATTRIBUTE_TEMPORARY) != 1) {
        Seek(back, FILE_BEGIN);
        return 0;
    }
    for (int32_t left = size; ok && left > 0;) {
        const int32_t want = std::min(left, kCopyBlock);
        const int32_t got = Read(buffer.data(), want);
        ok = got == want && out.Write(buffer.data(), got) == got;
        left -= want;
    }
    // Close stands first so that it runs even after a failed copy; its own failure counts as well.
    ok = out.Close() != 0 && ok;
    Seek(back, FILE_BEGIN);
    // Deleted after the close, as the scratch file was opened without sharing. A partial file does
    // not stay behind under the target name.
    if (!ok)
        DeleteFileA(target);
    return ok ? 1 : 0;
}

// Uses the flushed way, so an existing target is replaced as a whole. A length beyond INT32_MAX
// turns negative in the cast and is refused.
int CLS_OrderFile::CopyTo(const char* target) { return ExtractFile(target, 0, int32_t(GetLength())); }
