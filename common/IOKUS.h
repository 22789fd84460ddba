// The piece records exchanged between the order manager, the drivers, the editor and the
// stations: IOKUS (integer outline, separate attribute array), NESTKUS (13-byte outline) and
// CLS_IOKUS (13-byte outline, optional second contour, two float boxes, flag word).
//
// One definition for every module: the records cross module boundaries in memory only (they hold
// pointers and are never written raw to a file or the clipboard). Every string and array of a
// record is a zero-filled block of the process heap (SvHeap.h), so a record filled by one
// deliverable can be freed by another. Assignment is a deep copy; when a copy cannot be
// allocated it throws std::bad_alloc and leaves the target as it was.
//
// Point order in every outline: [0, boundary count) is the closed outer boundary, the rest are
// inner elements (lines, drills, notches, axes, text points) told apart by their ATR. A
// boundary count of 0 means that no split is recorded. Present arrays hold one spare element.
#pragma once
#include "common/CLS_OtherText.h"
#include "common/Points.h"
#include "common/SvExport.h"
#include <cstdint>

struct CLS_IOKUS;

// The fields that IOKUS and NESTKUS share, from the names to the die-break texts.
struct IOKUS_Head
{
    char* name1;  // piece name
    char* name2;  // size
    char* name3;  // width
    char* name4;  // style name
    char* name5;  // source file the piece was read from
    char* name6;  // style file name
    uint32_t pointCount;     // entries of the point arrays
    uint32_t boundaryCount;  // points of the outer boundary
    LRECT bounds;
    uint16_t code;           // 65535 in pieces read from cut files and in vector text
    uint8_t originKind;      // 2 when converted from a CLS_IOKUS or made by the vector text
    uint32_t filePosition;   // of the piece's record in its cut file, 0 when none
    uint32_t nestFlag;       // handed to the nesting input as a yes/no value
    uint8_t contourSelector; // 3: convert from the outline even when a second contour exists
    uint16_t pieceNumber;    // cut-file page of the piece, 1 for the first
    uint16_t originalsCut;   // pieces already cut, reported by the nesting station
    uint16_t flippedCut;     // the same for mirrored pieces
    float nestValues[14];    // nest values 1..14, carried into the nesting input unchanged
    uint32_t nestWord;       // carried into the nesting input unchanged
    char* dieBreak1;
    char* dieBreak2;
    char* dieBreak3;
};

// The fields of IOKUS, kept apart from its operations so that a finished copy can be moved
// into place as a whole.
struct IOKUS_Data : IOKUS_Head
{
    ATR* attributes;         // pointCount entries
    tagLPOINT* points;       // pointCount entries
    CLS_OtherText* texts;    // textCount entries
    uint32_t textCount;
};

struct CLS_API IOKUS : IOKUS_Data
{
    IOKUS();
    IOKUS(const IOKUS& src);
    ~IOKUS();

    void Init();  // every field zero or null, nothing freed
    void Free();  // releases every block, then Init
    int IsFree() const;

    IOKUS& operator=(const IOKUS& src);
    IOKUS& operator=(const CLS_IOKUS& src);
    bool operator==(const IOKUS& o) const;
    bool operator!=(const IOKUS& o) const { return !(*this == o); }

    // A null argument leaves that text as it is. 0 (record unchanged) when a copy cannot be made.
    int SetName(const char* n1, const char* n2 = nullptr, const char* n3 = nullptr,
                const char* n4 = nullptr, const char* n5 = nullptr, const char* n6 = nullptr);
    int SetDieBreak(const char* t1, const char* t2 = nullptr, const char* t3 = nullptr);
    // Replaces the points (nothing for a null array or n < 1) and, when boundary >= 0, the
    // boundary count. The attribute array follows the new count: kept entries stay, new ones
    // are cleared. 0 (record unchanged) when the heap refuses.
    int SetPoints(const tagLPOINT* pts, int n, int boundary);
    // Replaces the attributes by n copies (nothing for a null array); the point count stays,
    // and an array shorter than the points is filled up with cleared attributes.
    int SetAttributes(const ATR* atrs, int n);

    int AddOtherText(const CLS_OtherText& t);
    int DelOtherText(const CLS_OtherText& t);
    int DelOtherText(int i);
    int FreeOtherText();

    int HasSWNotch() const;
    int HasDrill() const;
    float MinDist2(tagLPOINT p) const;

private:
    void Take(IOKUS& src);
};

struct NESTKUS_Data : IOKUS_Head
{
    tagAPOINT* points;  // pointCount entries, attributes inside
    CLS_OtherText* texts;
    uint32_t textCount;
};

// The fields and meanings of IOKUS, with 13-byte points.
struct CLS_API NESTKUS : NESTKUS_Data
{
    NESTKUS();
    NESTKUS(const NESTKUS& src);
    ~NESTKUS();

    void Init();
    void Free();
    int IsFree() const;

    NESTKUS& operator=(const NESTKUS& src);
    NESTKUS& operator=(const CLS_IOKUS& src);
    bool operator==(const NESTKUS& o) const;
    bool operator!=(const NESTKUS& o) const { return !(*this == o); }

    int SetName(const char* n1, const char* n2 = nullptr, const char* n3 = nullptr,
                const char* n4 = nullptr, const char* n5 = nullptr, const char* n6 = nullptr);
    int SetDieBreak(const char* t1, const char* t2 = nullptr, const char* t3 = nullptr);
    int SetPoints(const tagAPOINT* pts, int n, int boundary);
    int SetAttributes(const ATR* atrs, int n);  // the attributes live in the points: nothing

    int AddOtherText(const CLS_OtherText& t);
    int DelOtherText(const CLS_OtherText& t);
    int DelOtherText(int i);
    int FreeOtherText();

    int HasSWNotch() const;
    int HasDrill() const;
    float MinDist2(tagLPOINT p) const;

private:
    void Take(NESTKUS& src);
};

struct CLS_IOKUS_Data
{
    char* name1;
    char* name2;
    char* name3;
    char* name4;
    char* name5;
    char* name6;
    uint32_t outlineCount;
    uint32_t outlineBoundaryCount;
    uint32_t secondCount;
    uint32_t secondBoundaryCount;
    FRECT boundaryBox;  // of the boundary points
    FRECT fullBox;      // of all points
    uint16_t code;
    uint32_t filePosition;  // the cut-file driver seeks there to read the points
    uint16_t pieceNumber;   // 1 + new-page records before the piece; 1 in a DXF file
    float markValue;        // of the cut file's piece-mark record
    uint32_t flags;         // bit fields, CLS_IOKUS::FLAG_*
    char* dieBreak1;
    char* dieBreak2;
    char* dieBreak3;
    tagAPOINT* outline;        // outlineCount entries
    tagAPOINT* secondContour;  // secondCount entries, or null
    CLS_OtherText* texts;
    uint32_t textCount;
};

struct CLS_API CLS_IOKUS : CLS_IOKUS_Data
{
    // The flag word, from bit 0 up.
    enum : uint32_t {
        FLAG_MARK = 0x3u,               // bits 0-1 of the cut file's piece-mark word
        FLAG_WINDING = 1u << 2,         // the boundary's area sum is >= 0
        FLAG_STATE = 0x1Fu << 3,        // state bits of a saved nest piece (bit 3)
        FLAG_UNUSED8 = 1u << 8,
        FLAG_SELECTOR_SHIFT = 9,
        FLAG_SELECTOR = 0x3u << 9,      // contour selector
        FLAG_STATE2 = 0x1Fu << 11,      // state bits of a saved nest piece (bits 11-12)
        FLAG_UNUSED16 = 0xFFu << 16,
        FLAG_MIRROR = 0xFFu << 24,      // bit 24 mirrored in x, bit 25 in y
    };

    CLS_IOKUS();
    CLS_IOKUS(const CLS_IOKUS& src);
    ~CLS_IOKUS();

    void Init();
    // Releases every block and zeroes the fields; the flag word stays, except the winding bit.
    void Free();
    int IsFree() const;

    CLS_IOKUS& operator=(const CLS_IOKUS& src);
    CLS_IOKUS& operator=(const IOKUS& src);
    bool operator==(const CLS_IOKUS& o) const;
    bool operator!=(const CLS_IOKUS& o) const { return !(*this == o); }

    uint8_t GetContourSelector() const { return uint8_t((flags & FLAG_SELECTOR) >> FLAG_SELECTOR_SHIFT); }
    void SetContourSelector(uint8_t s)
    {
        flags = (flags & ~uint32_t(FLAG_SELECTOR)) | ((uint32_t(s) << FLAG_SELECTOR_SHIFT) & FLAG_SELECTOR);
    }

    int SetName(const char* n1, const char* n2 = nullptr, const char* n3 = nullptr,
                const char* n4 = nullptr, const char* n5 = nullptr, const char* n6 = nullptr);
    int SetDieBreak(const char* t1, const char* t2 = nullptr, const char* t3 = nullptr);
    int SetPoints(const tagAPOINT* pts, int n, int boundary);
    int SetPoints2(const tagAPOINT* pts, int n, int boundary);
    int FreePoints2();

    int AddOtherText(const CLS_OtherText& t);
    int DelOtherText(const CLS_OtherText& t);
    int DelOtherText(int i);
    int FreeOtherText();

    int HasSWNotch() const;
    int HasDrill() const;
    float MinDist2(tagLPOINT p) const;
    float MinDist2(tagFPOINT p) const;

private:
    void Take(CLS_IOKUS& src);
};
