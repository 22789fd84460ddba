// The clipboard block "VelmontClipFormat" in which pieces and lines travel between the programs
// of the system: a 46-byte header, an optional first section, then items, each an item header
// followed by its points and extra bytes. Everything is 32-bit little-endian and packed; the
// headers are written and read field by field, and nothing in a block is a pointer.
//
// A writer (ClipData(tag, flag)) builds a block in movable global memory and hands it to the
// clipboard; a reader (GetFromClipboard) holds the clipboard open until Release and checks the
// whole block before anything walks it: a block that does not hold together is not valid.
#pragma once
#include <windows.h>
#include <cstdint>

#pragma pack(push, 1)

// The common part of every item header.
struct ClipItemHeader {
    enum : int32_t { SIZE = 24, KIND_PIECE = 2010, KIND_LINE = 6610, TYPE_PIECE = 1, TYPE_LINE = 2 };

    ClipItemHeader() : ClipItemHeader(0, 0, 0) {}
    ClipItemHeader(int32_t first, int32_t second, int32_t extra)
        : headerSize(SIZE), firstCount(first), secondCount(second), extraSize(extra), kind(0), typeWord(0)
    {
    }

    int32_t headerSize;   // 24 for a plain item, 134 for a piece item
    int32_t firstCount;   // points
    int32_t secondCount;  // 5-byte attributes of the integer form
    int32_t extraSize;    // bytes of extra data
    int32_t kind;         // 2010 piece, 6610 line
    int32_t typeWord;     // 1 piece, 2 line
};

// The header of a piece item: the common part, five names and the outline count.
struct ClipPieceHeader : ClipItemHeader {
    enum : int32_t { SIZE = 134 };

    ClipPieceHeader();

    void SetName1(const char* t);  // piece name, 33 characters at most
    void SetName2(const char* t);  // size, 11
    void SetName3(const char* t);  // width, 11
    void SetName4(const char* t);  // style, 32
    void SetName5(const char* t);  // style file, 14
    const char* GetName1() const { return name1; }
    const char* GetName2() const { return name2; }
    const char* GetName3() const { return name3; }
    const char* GetName4() const { return name4; }
    const char* GetName5() const { return name5; }

    char name1[34];
    char name2[12];
    char name3[12];
    char name4[33];
    char name5[15];
    int32_t outlineCount;
};

#pragma pack(pop)

static_assert(sizeof(ClipItemHeader) == 24, "item header size");
static_assert(sizeof(ClipPieceHeader) == 134, "piece item header size");

class ClipData {
public:
    enum : int32_t { HEADER_SIZE = 46, FORMAT = 101, TAG_SIZE = 10, WRITER_FLAG = 7 };
    // Forms of the item data and of the stepping rule: FORM_INT steps by
    // header + 8 x first count + 5 x second count + extra, FORM_FLOAT by header + 13 x first
    // count + extra.
    enum : int { FORM_INT = 0, FORM_FLOAT = 1 };
    static const char* const FormatName;  // "VelmontClipFormat"

    // A reader with no block yet.
    ClipData();
    // A writer: a new block with its header; without memory the block is null.
    ClipData(const char* tag, int32_t flag);
    // A writer frees a block it did not hand over; a reader releases the clipboard.
    ~ClipData();
    ClipData(const ClipData&) = delete;
    ClipData& operator=(const ClipData&) = delete;

    // Writer. points/extra: copied when given; else, with an out pointer, left zero for the
    // caller to fill (valid until the block grows or is handed over); else dropped (the count or
    // size becomes 0 in h too). 0 when memory runs out.
    int AddItem(ClipItemHeader& h, const void* points, uint8_t** outPoints, const void* extra,
                uint8_t** outExtra);
    int AddItem(ClipPieceHeader& h, const void* points, uint8_t** outPoints, const void* extra,
                uint8_t** outExtra);
    int AddIntItem(ClipItemHeader& h, const void* points, uint8_t** outPoints, const void* attributes,
                   uint8_t** outAttributes, const void* extra, uint8_t** outExtra);
    int AddIntItem(ClipPieceHeader& h, const void* points, uint8_t** outPoints, const void* attributes,
                   uint8_t** outAttributes, const void* extra, uint8_t** outExtra);
    // Only before any item or section; the section's address, null when not allowed.
    uint8_t* SetFirstSection(const void* data, int32_t size);
    // Hands the block to the clipboard for window; 1 on success. The block goes either way.
    int PutOnClipboard(HWND window);
    int32_t UsedSize() const { return used_; }
    // The block as written so far (writer), or as read (reader); null without one.
    const uint8_t* Bytes() const { return base_; }

    // Reader. 1 when the clipboard held a block of the format (valid or not).
    int GetFromClipboard(HWND window);
    void Release();
    // The block exists, its sizes are those of the format and every item lies inside it.
    int IsValid() const { return valid_; }
    int32_t ItemCount() const;
    const char* Tag() const;  // null without a block
    int32_t FormatNumber() const;
    int32_t Flag() const;
    int32_t HasTypes(int32_t mask) const;
    const uint8_t* FirstSection() const;
    int32_t FirstSectionSize() const;
    // The form of the item data for a source tag: FORM_FLOAT for the system's own tags, FORM_INT
    // for "RBX", -1 for any other.
    static int FormOfTag(const char* tag);
    // Items of a valid block.
    const uint8_t* FirstItem();
    const uint8_t* NextItem(int form);
    static ClipItemHeader ItemHeader(const uint8_t* item);
    static ClipPieceHeader PieceHeader(const uint8_t* item);
    static const uint8_t* ItemPoints(const uint8_t* item);
    static const uint8_t* ItemAttributes(const uint8_t* item);
    static const uint8_t* ItemExtra(const uint8_t* item, int form);
    // Bytes of an item by the form's stepping rule (64-bit, never negative for a valid block).
    static int64_t ItemSize(const ClipItemHeader& h, int form);

private:
    int Grow(int64_t bytes);
    int Append(ClipItemHeader& h, const uint8_t* headerBytes, int32_t headerBytesSize, int form,
               const void* points, uint8_t** outPoints, const void* attributes, uint8_t** outAttributes,
               const void* extra, uint8_t** outExtra);
    int Check() const;
    int Inside(const ClipItemHeader& h, int64_t off, int form) const;
    void FreeWriterBlock();

    HGLOBAL mem_ = nullptr;
    uint8_t* base_ = nullptr;
    int64_t size_ = 0;      // bytes of the block (reader: GlobalSize)
    int32_t used_ = 0;      // writer: bytes written
    int64_t offset_ = 0;    // reader: the current item
    int32_t index_ = -1;    // reader: the current item's index
    int writer_ = 0;
    int open_ = 0;          // reader: the clipboard is open
    int valid_ = 0;
    char tag_[TAG_SIZE + 1] = {};
};
