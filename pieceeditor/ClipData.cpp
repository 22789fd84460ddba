// The clipboard block of pieces and lines: writer, reader and the checks a block passes before
// it is walked.
#include "pieceeditor/ClipData.h"

#include <cstring>

// Builds and reads one packed memory block that carries pieces and lines over the clipboard. A
// writer starts with the header, may add one first section, then appends items, and PutOnClipboard
// hands the block over. A reader opens the clipboard, checks the whole block once and steps
// through it with FirstItem and NextItem; the clipboard stays open until Release. Both sides share
// base_, size_ and valid_. Growing may move the block, so pointers into it last only until the
// next addition.
const char* const ClipData::FormatName = "VelmontClipFormat";

namespace {

// Block header offsets.
enum : int {
    // The fields are packed, and B_FLAG at 38 and B_TYPES at 42 are not multiples of four, so they
    // go through Get32 and Put32 rather than a struct.
    B_HEADER = 0, B_FLOATSIZE = 4, B_INTSIZE = 8, B_ATRSIZE = 12, B_SECTION = 16, B_FORMAT = 20,
    B_ITEMS = 24, B_TAG = 28, B_FLAG = 38, B_TYPES = 42,
};
// Item header offsets.
enum : int {
    I_SIZE = 0, I_FIRST = 4, I_SECOND = 8, I_EXTRA = 12, I_KIND = 16, I_TYPE = 20,
    // The gaps between these offsets must equal the field sizes in ClipPieceHeader: name1 has 58 -
    // 24 = 34 bytes. The last field ends at 134.
    P_NAME1 = 24, P_NAME2 = 58, P_NAME3 = 70, P_NAME4 = 82, P_NAME5 = 115, P_OUTLINE = 130,
};
const int FLOAT_POINT = 13, INT_POINT = 8, ATR_SIZE = 5;

int32_t Get32(const uint8_t* p, int64_t off)
{
    // Reading byte by byte works at any alignment and fixes little-endian order; unsigned shifts
    // avoid overflow in the top byte. For example, 2C 01 00 00 gives 300.
    const uint8_t* b = p + off;
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void Put32(uint8_t* p, int64_t off, int32_t v)
{
    uint8_t* b = p + off;
    const uint32_t u = uint32_t(v);
    b[0] = uint8_t(u);
    b[1] = uint8_t(u >> 8);
    b[2] = uint8_t(u >> 16);
    b[3] = uint8_t(u >> 24);
}

// A text into a fixed field: cut to the field's size less one, the rest zero.
void PutText(char* field, size_t size, const char* t)
{
    memset(field, 0, size);
    if (!t)
        return;
    const size_t n = strnlen(t, size - 1);
    memcpy(field, t, n);
}

void CopyName(char* dst, size_t size, const uint8_t* src)
{
    memcpy(dst, src, size);
    // A block made elsewhere may fill the field to its last byte, so the ending zero is forced
    // here.
    dst[size - 1] = 0;
}

// The header's bytes as they go into a block.
void StoreCommon(uint8_t* dst, const ClipItemHeader& h)
{
    Put32(dst, I_SIZE, h.headerSize);
    Put32(dst, I_FIRST, h.firstCount);
    Put32(dst, I_SECOND, h.secondCount);
    Put32(dst, I_EXTRA, h.extraSize);
    Put32(dst, I_KIND, h.kind);
    Put32(dst, I_TYPE, h.typeWord);
}

void StorePiece(uint8_t* dst, const ClipPieceHeader& h)
{
    StoreCommon(dst, h);
    memcpy(dst + P_NAME1, h.name1, sizeof h.name1);
    memcpy(dst + P_NAME2, h.name2, sizeof h.name2);
    memcpy(dst + P_NAME3, h.name3, sizeof h.name3);
    memcpy(dst + P_NAME4, h.name4, sizeof h.name4);
    memcpy(dst + P_NAME5, h.name5, sizeof h.name5);
    Put32(dst, P_OUTLINE, h.outlineCount);
}

}  // namespace

// -------------------------------------------------------------------------------- item headers

ClipPieceHeader::ClipPieceHeader()
    : ClipItemHeader(0, 0, 0), name1(), name2(), name3(), name4(), name5(), outlineCount(0)
{
    headerSize = SIZE;
    typeWord = TYPE_PIECE;
}

void ClipPieceHeader::SetName1(const char* t) { PutText(name1, sizeof name1, t); }
void ClipPieceHeader::SetName2(const char* t) { PutText(name2, sizeof name2, t); }
void ClipPieceHeader::SetName3(const char* t) { PutText(name3, sizeof name3, t); }
void ClipPieceHeader::SetName4(const char* t) { PutText(name4, sizeof name4, t); }
void ClipPieceHeader::SetName5(const char* t) { PutText(name5, sizeof name5, t); }

// ------------------------------------------------------------------------------------- writer

ClipData::ClipData() = default;

ClipData::ClipData(const char* tag, int32_t flag) : writer_(1)
{
    // SetClipboardData needs memory allocated as movable, so the block is reached through
    // GlobalLock.
    mem_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, HEADER_SIZE);
    if (mem_)
        base_ = static_cast<uint8_t*>(GlobalLock(mem_));
    if (!base_) {
        FreeWriterBlock();
        return;
    }
    memset(base_, 0, HEADER_SIZE);
    size_ = used_ = HEADER_SIZE;
    Put32(base_, B_HEADER, HEADER_SIZE);
    Put32(base_, B_FLOATSIZE, FLOAT_POINT);
    Put32(base_, B_INTSIZE, INT_POINT);
    Put32(base_, B_ATRSIZE, ATR_SIZE);
    Put32(base_, B_SECTION, 0);
    Put32(base_, B_FORMAT, FORMAT);
    Put32(base_, B_ITEMS, 0);
    PutText(reinterpret_cast<char*>(base_ + B_TAG), TAG_SIZE, tag);
    Put32(base_, B_FLAG, flag);
    Put32(base_, B_TYPES, 0);
    // Taken from the block, not from the argument, so tag_ holds the same cut text that a reader
    // will see.
    memcpy(tag_, base_ + B_TAG, TAG_SIZE);
    valid_ = 1;
}

ClipData::~ClipData()
{
    if (writer_)
        FreeWriterBlock();
    else
        Release();
}

void ClipData::FreeWriterBlock()
{
    if (mem_) {
        if (base_)
            GlobalUnlock(mem_);
        GlobalFree(mem_);
    }
    mem_ = nullptr;
    base_ = nullptr;
    size_ = used_ = 0;
    valid_ = 0;
}

// Grows the writer's block by bytes (zero-filled); the block stays locked at base_.
int ClipData::Grow(int64_t bytes)
{
    if (!writer_ || !mem_ || bytes < 0 || size_ + bytes > INT32_MAX)
        return 0;
    if (bytes == 0)
        return 1;
    GlobalUnlock(mem_);
    base_ = nullptr;
    // A failed GlobalReAlloc leaves the old block intact, so it is locked again below and earlier
    // items survive, though the call returns 0.
    HGLOBAL bigger = GlobalReAlloc(mem_, SIZE_T(size_ + bytes), GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (bigger)
        mem_ = bigger;
    base_ = static_cast<uint8_t*>(GlobalLock(mem_));
    if (!base_) {
        FreeWriterBlock();
        return 0;
    }
    if (!bigger)
        return 0;
    memset(base_ + size_, 0, size_t(bytes));
    size_ += bytes;
    return 1;
}

int ClipData::Append(ClipItemHeader& h, const uint8_t* headerBytes, int32_t headerBytesSize, int form,
                     const void* points, uint8_t** outPoints, const void* attributes, uint8_t** outAttributes,
                     const void* extra, uint8_t** outExtra)
{
    if (!base_ || !writer_ || h.headerSize < headerBytesSize || h.firstCount < 0 || h.secondCount < 0 ||
        h.extraSize < 0)
        return 0;
    const int64_t pointBytes = int64_t(h.firstCount) * (form == FORM_FLOAT ? FLOAT_POINT : INT_POINT);
    // Float items have no attribute bytes. With four points, two attributes and 10 extra bytes, an
    // integer item takes 32 + 10 + 10 bytes after its header, a float item 52 + 10.
    const int64_t atrBytes = form == FORM_INT ? int64_t(h.secondCount) * ATR_SIZE : 0;
    // Sections the caller neither gives nor fills are dropped; the block grows by what is kept.
    const bool dropPoints = !points && !outPoints;
    const bool dropAtr = form == FORM_INT && !attributes && !outAttributes;
    const bool dropExtra = !extra && !outExtra;
    const int64_t keptPoints = dropPoints ? 0 : pointBytes;
    const int64_t keptAtr = dropAtr ? 0 : atrBytes;
    const int64_t keptExtra = dropExtra ? 0 : h.extraSize;
    const int64_t start = used_;
    const int64_t end = start + h.headerSize + keptPoints + keptAtr + keptExtra;
    // Growth comes before any change to h, so a refused item leaves the caller's counts as they
    // were. The out pointers are not yet set to null either, so callers must look at the result
    // first.
    if (end > size_ && !Grow(end - size_))
        return 0;
    if (outPoints)
        *outPoints = nullptr;
    if (outAttributes)
        *outAttributes = nullptr;
    if (outExtra)
        *outExtra = nullptr;
    // The caller's header is changed too, so its counts match what was stored. A float item keeps
    // its secondCount although no attributes follow.
    if (dropPoints)
        h.firstCount = 0;
    if (dropAtr)
        h.secondCount = 0;
    if (dropExtra)
        h.extraSize = 0;
    uint8_t* item = base_ + start;
    memcpy(item, headerBytes, size_t(headerBytesSize));
    // headerBytes was made before sections were dropped, so the three counts are written again.
    Put32(item, I_FIRST, h.firstCount);
    Put32(item, I_SECOND, h.secondCount);
    Put32(item, I_EXTRA, h.extraSize);
    // headerSize may exceed the bytes supplied; the gap keeps the zeros from Grow.
    uint8_t* at = item + h.headerSize;
    // Given data wins: when both points and outPoints are set, the data is copied and *outPoints
    // stays null. The two sections below follow the same rule.
    if (keptPoints) {
        if (points)
            memcpy(at, points, size_t(keptPoints));
        else
            *outPoints = at;
        at += keptPoints;
    }
    if (keptAtr) {
        if (attributes)
            memcpy(at, attributes, size_t(keptAtr));
        else
            *outAttributes = at;
        at += keptAtr;
    }
    if (keptExtra) {
        if (extra)
            memcpy(at, extra, size_t(keptExtra));
        else
            *outExtra = at;
        at += keptExtra;
    }
    used_ = int32_t(at - base_);
    Put32(base_, B_ITEMS, Get32(base_, B_ITEMS) + 1);
    // The union of the type words lets HasTypes answer without walking the items.
    Put32(base_, B_TYPES, Get32(base_, B_TYPES) | h.typeWord);
    return 1;
}

int ClipData::AddItem(ClipItemHeader& h, const void* points, uint8_t** outPoints, const void* extra,
                      uint8_t** outExtra)
{
    uint8_t bytes[ClipItemHeader::SIZE];
    StoreCommon(bytes, h);
    return Append(h, bytes, sizeof bytes, FORM_FLOAT, points, outPoints, nullptr, nullptr, extra, outExtra);
}

int ClipData::AddItem(ClipPieceHeader& h, const void* points, uint8_t** outPoints, const void* extra,
                      uint8_t** outExtra)
{
    // The overload follows the static type: a piece passed as a ClipItemHeader would keep its full
    // headerSize but have zeros where the names belong.
    uint8_t bytes[ClipPieceHeader::SIZE];
    StorePiece(bytes, h);
    return Append(h, bytes, sizeof bytes, FORM_FLOAT, points, outPoints, nullptr, nullptr, extra, outExtra);
}

int ClipData::AddIntItem(ClipItemHeader& h, const void* points, uint8_t** outPoints, const void* attributes,
                         uint8_t** outAttributes, const void* extra, uint8_t** outExtra)
{
    uint8_t bytes[ClipItemHeader::SIZE];
    StoreCommon(bytes, h);
    return Append(h, bytes, sizeof bytes, FORM_INT, points, outPoints, attributes, outAttributes, extra, outExtra);
}

int ClipData::AddIntItem(ClipPieceHeader& h, const void* points, uint8_t** outPoints, const void* attributes,
                         uint8_t** outAttributes, const void* extra, uint8_t** outExtra)
{
    uint8_t bytes[ClipPieceHeader::SIZE];
    StorePiece(bytes, h);
    return Append(h, bytes, sizeof bytes, FORM_INT, points, outPoints, attributes, outAttributes, extra, outExtra);
}

uint8_t* ClipData::SetFirstSection(const void* data, int32_t size)
{
    // The section must sit between the header and the first item, so it is refused once items
    // exist or a section is set. With null data the caller fills the zeroed bytes through the
    // returned pointer.
    if (!base_ || !writer_ || size <= 0 || Get32(base_, B_ITEMS) != 0 || Get32(base_, B_SECTION) != 0)
        return nullptr;
    if (!Grow(size))
        return nullptr;
    uint8_t* section = base_ + used_;
    if (data)
        memcpy(section, data, size_t(size));
    used_ += size;
    Put32(base_, B_SECTION, size);
    return section;
}

int ClipData::PutOnClipboard(HWND window)
{
    if (!writer_ || !mem_ || !base_)
        return 0;
    // From here on the block is used up whatever the outcome: each path below ends in
    // FreeWriterBlock, and later additions return 0.
    const UINT format = RegisterClipboardFormatA(FormatName);
    if (!format || !OpenClipboard(window)) {
        FreeWriterBlock();
        return 0;
    }
    GlobalUnlock(mem_);
    base_ = nullptr;
    int ok = 0;
    if (EmptyClipboard() && SetClipboardData(format, mem_)) {
        ok = 1;
        mem_ = nullptr;  // the clipboard owns it now
    }
    CloseClipboard();
    FreeWriterBlock();
    return ok;
}

// ------------------------------------------------------------------------------------- reader

int ClipData::GetFromClipboard(HWND window)
{
    Release();
    writer_ = 0;
    const UINT format = RegisterClipboardFormatA(FormatName);
    if (!format || !IsClipboardFormatAvailable(format) || !OpenClipboard(window))
        return 0;
    // The clipboard must stay open as long as its memory is read, so closing it is left to
    // Release.
    open_ = 1;
    mem_ = GetClipboardData(format);
    if (mem_)
        base_ = static_cast<uint8_t*>(GlobalLock(mem_));
    if (!base_) {
        Release();
        return 0;
    }
    // GlobalSize may be larger than the size once asked for, so bytes after the last item are
    // normal and Check allows them.
    size_ = int64_t(GlobalSize(mem_));
    if (size_ >= HEADER_SIZE)
        memcpy(tag_, base_ + B_TAG, TAG_SIZE);
    tag_[TAG_SIZE] = 0;
    // The result 1 means only that a block was locked; one that fails the check has valid_ 0, and
    // FirstItem then returns null.
    valid_ = Check();
    return 1;
}

void ClipData::Release()
{
    if (writer_)
        return;
    // The memory belongs to the clipboard, so it is unlocked but not freed, and this is done
    // before CloseClipboard.
    if (base_ && mem_)
        GlobalUnlock(mem_);
    base_ = nullptr;
    mem_ = nullptr;
    if (open_)
        CloseClipboard();
    open_ = 0;
    size_ = 0;
    offset_ = 0;
    index_ = -1;
    valid_ = 0;
    tag_[0] = 0;
}

int64_t ClipData::ItemSize(const ClipItemHeader& h, int form)
{
    // 64-bit arithmetic keeps huge counts from wrapping. A 24-byte header, 3 points, 2 attributes
    // and 6 extra bytes make 24 + 24 + 10 + 6 = 64 here, but 24 + 39 + 6 = 69 in float form.
    if (form == FORM_INT)
        return int64_t(h.headerSize) + int64_t(INT_POINT) * h.firstCount + int64_t(ATR_SIZE) * h.secondCount +
               h.extraSize;
    if (form == FORM_FLOAT)
        return int64_t(h.headerSize) + int64_t(FLOAT_POINT) * h.firstCount + h.extraSize;
    return 0;
}

// The item at off lies inside the block as read in form; a float item's attribute section (the
// integer rule's extent) too, so that no accessor reaches past the end.
int ClipData::Inside(const ClipItemHeader& h, int64_t off, int form) const
{
    if (off + ItemSize(h, form) > size_)
        return 0;
    // A float point is five bytes longer than an integer point, just the size of one attribute, so
    // a float item passes here whenever secondCount is not above firstCount.
    return form == FORM_FLOAT && off + ItemSize(h, FORM_INT) > size_ ? 0 : 1;
}

// The block holds together: the format's sizes, the first section inside it, and every item
// with a sane header, non-negative counts and its whole extent inside the block, stepped by the
// rule of the form its tag selects.
int ClipData::Check() const
{
    if (!base_ || size_ < HEADER_SIZE)
        return 0;
    if (Get32(base_, B_HEADER) != HEADER_SIZE || Get32(base_, B_FLOATSIZE) != FLOAT_POINT ||
        Get32(base_, B_INTSIZE) != INT_POINT || Get32(base_, B_ATRSIZE) != ATR_SIZE)
        return 0;
    const int32_t section = Get32(base_, B_SECTION);
    const int32_t items = Get32(base_, B_ITEMS);
    if (section < 0 || items < 0 || HEADER_SIZE + int64_t(section) > size_)
        return 0;
    // A tag that FormOfTag does not know is checked by the integer rule.
    const int form = FormOfTag(tag_) == FORM_FLOAT ? FORM_FLOAT : FORM_INT;
    int64_t off = HEADER_SIZE + int64_t(section);
    for (int32_t i = 0; i < items; ++i) {
        if (off + ClipItemHeader::SIZE > size_)
            return 0;
        const ClipItemHeader h = ItemHeader(base_ + off);
        if (h.headerSize < ClipItemHeader::SIZE || h.firstCount < 0 || h.secondCount < 0 || h.extraSize < 0)
            return 0;
        if (h.typeWord == ClipItemHeader::TYPE_PIECE && h.headerSize < ClipPieceHeader::SIZE)
            return 0;
        if (!Inside(h, off, form))
            return 0;
        // Each step is at least 24 bytes, so even a huge item count stops at the end of the block.
        off += ItemSize(h, form);
    }
    return 1;
}

int32_t ClipData::ItemCount() const { return base_ && size_ >= HEADER_SIZE ? Get32(base_, B_ITEMS) : 0; }

const char* ClipData::Tag() const { return base_ ? tag_ : nullptr; }

int32_t ClipData::FormatNumber() const { return base_ && size_ >= HEADER_SIZE ? Get32(base_, B_FORMAT) : 0; }

int32_t ClipData::Flag() const { return base_ && size_ >= HEADER_SIZE ? Get32(base_, B_FLAG) : 0; }

int32_t ClipData::HasTypes(int32_t mask) const
{
    return base_ && size_ >= HEADER_SIZE ? (mask & Get32(base_, B_TYPES)) : 0;
}

const uint8_t* ClipData::FirstSection() const
{
    return FirstSectionSize() > 0 ? base_ + HEADER_SIZE : nullptr;
}

int32_t ClipData::FirstSectionSize() const
{
    return base_ && size_ >= HEADER_SIZE ? Get32(base_, B_SECTION) : 0;
}

int ClipData::FormOfTag(const char* tag)
{
    if (!tag)
        return -1;
    static const char* const floatTags[] = {"YRPE", "Quillboro", "Harbrek", "Sundrella"};
    for (const char* t : floatTags)
        if (strcmp(tag, t) == 0)
            return FORM_FLOAT;
    if (strcmp(tag, "RBX") == 0)
        return FORM_INT;
    return -1;
}

const uint8_t* ClipData::FirstItem()
{
    if (!valid_ || ItemCount() <= 0)
        return nullptr;
    // Calling FirstItem again rewinds the walk; NextItem refuses to step until it has been called.
    index_ = 0;
    offset_ = HEADER_SIZE + int64_t(FirstSectionSize());
    return base_ + offset_;
}

const uint8_t* ClipData::NextItem(int form)
{
    if (!valid_ || index_ < 0 || index_ + 1 >= ItemCount() || (form != FORM_INT && form != FORM_FLOAT))
        return nullptr;
    // The caller's form may differ from the one Check used. A 24-byte header with three points
    // steps 63 bytes as float but 48 as integer, which lands inside the points; the header found
    // there is therefore tested again below.
    const int64_t step = ItemSize(ItemHeader(base_ + offset_), form);
    const int64_t next = offset_ + step;
    // A step by another rule than the block was checked with must still land inside it.
    if (step < ClipItemHeader::SIZE || next + ClipItemHeader::SIZE > size_)
        return nullptr;
    const ClipItemHeader h = ItemHeader(base_ + next);
    if (h.headerSize < ClipItemHeader::SIZE || h.firstCount < 0 || h.secondCount < 0 || h.extraSize < 0 ||
        (h.typeWord == ClipItemHeader::TYPE_PIECE && h.headerSize < ClipPieceHeader::SIZE) ||
        !Inside(h, next, form))
        return nullptr;
    // The cursor moves only after all tests have passed, so a refused step leaves it on the
    // current item.
    ++index_;
    offset_ = next;
    return base_ + offset_;
}

ClipItemHeader ClipData::ItemHeader(const uint8_t* item)
{
    ClipItemHeader h;
    if (!item)
        return h;
    // No bounds are known here: item must have 24 readable bytes, which Check and NextItem make
    // sure of before they accept an item.
    h.headerSize = Get32(item, I_SIZE);
    h.firstCount = Get32(item, I_FIRST);
    h.secondCount = Get32(item, I_SECOND);
    h.extraSize = Get32(item, I_EXTRA);
    h.kind = Get32(item, I_KIND);
    h.typeWord = Get32(item, I_TYPE);
    return h;
}

ClipPieceHeader ClipData::PieceHeader(const uint8_t* item)
{
    ClipPieceHeader p;
    if (!item)
        return p;
    const ClipItemHeader h = ItemHeader(item);
    // Replaces the size and type set by the constructor with the item's own. A header too short
    // for the names leaves them empty and outlineCount at 0.
    static_cast<ClipItemHeader&>(p) = h;
    if (h.headerSize < ClipPieceHeader::SIZE)
        return p;
    CopyName(p.name1, sizeof p.name1, item + P_NAME1);
    CopyName(p.name2, sizeof p.name2, item + P_NAME2);
    CopyName(p.name3, sizeof p.name3, item + P_NAME3);
    CopyName(p.name4, sizeof p.name4, item + P_NAME4);
    CopyName(p.name5, sizeof p.name5, item + P_NAME5);
    p.outlineCount = Get32(item, P_OUTLINE);
    return p;
}

const uint8_t* ClipData::ItemPoints(const uint8_t* item)
{
    const ClipItemHeader h = ItemHeader(item);
    return item && h.firstCount > 0 ? item + h.headerSize : nullptr;
}

const uint8_t* ClipData::ItemAttributes(const uint8_t* item)
{
    const ClipItemHeader h = ItemHeader(item);
    // The integer layout is used whatever the form; for a float item this points in among its
    // points, and Inside has made sure that the extent stays within the block.
    return item && h.secondCount > 0 ? item + h.headerSize + int64_t(INT_POINT) * h.firstCount : nullptr;
}

const uint8_t* ClipData::ItemExtra(const uint8_t* item, int form)
{
    const ClipItemHeader h = ItemHeader(item);
    if (!item || h.extraSize == 0 || (form != FORM_INT && form != FORM_FLOAT))
        return nullptr;
    // Counted back from the item's end, so form must be the one the item was written in. For the
    // 64-byte integer item worked out at ItemSize, the extra bytes start at 58.
    return item + ItemSize(h, form) - h.extraSize;
}
