// A piece held as a set of separate lines: its outline line and its inner lines (plain, notch,
// drill, arc, axis, annotation and text lines), with the piece's names, die-break texts,
// attribute block, rectangles and text blocks. Piece records keep the same points in one flat
// list; Prepare splits such a list into lines and MakeArray flattens the lines back.
#pragma once

#include "runtime/CLS_LK.h"
#include "common/CLS_OtherText.h"
#include "common/IOKUS.h"
#include "common/Points.h"
#include "common/SvExport.h"

#include <cstdint>

#pragma pack(push, 1)

struct YRDLL_API CLS_LineKus
{
    // The attribute block, as in CLS_IOKUS after its two boxes.
    uint16_t code;
    uint32_t filePosition;
    uint16_t pieceNumber;
    float markValue;
    uint32_t flags;
    char* name1;
    char* name2;
    char* name3;
    char* name4;
    char* name5;
    char* name6;
    int32_t numLines;
    int32_t numLines2;
    FRECT rect;     // GetRect: the boundary box of the record
    FRECT rectAll;  // GetRectAll: the box of all its points
    char* dieBreak1;
    char* dieBreak2;
    char* dieBreak3;
    CLS_LK* lines;   // first line set (process heap)
    CLS_LK* lines2;  // second line set, filled only by Prepare2 and AddLine2
    CLS_OtherText* texts;
    int32_t textCount;

    CLS_LineKus();
    CLS_LineKus(const CLS_LineKus& s);
    ~CLS_LineKus();

    void Init();
    int IsFree() const;
    void Free();

    CLS_LineKus& operator=(const CLS_LineKus& s);
    CLS_LineKus& operator=(const CLS_IOKUS& r);
    CLS_LineKus& operator=(const IOKUS& r);
    int operator==(const CLS_LineKus& s) const;
    int operator!=(const CLS_LineKus& s) const;

    int SetName(char* n1, char* n2, char* n3, char* n4, char* n5, char* n6);
    int SetDieBreak(char* t1, char* t2, char* t3);
    int AddOtherText(CLS_OtherText* t);
    int DelOtherText(CLS_OtherText* t);
    int DelOtherText(int i);
    void FreeOtherText();

    int Prepare(tagAPOINT* points, int n);
    int Prepare2(tagAPOINT* points, int n);
    int AddLine(tagAPOINT* points, int n, CLS_LK::TLine type, CLS_LK::TSLine subtype);
    int AddLine2(tagAPOINT* points, int n, CLS_LK::TLine type, CLS_LK::TSLine subtype);
    int GetNumLines() const;
    int GetNumLines2() const;
    CLS_LK* GetLine(int i);
    CLS_LK* GetLine2(int i);
    FRECT GetRect() const;
    FRECT GetRectAll() const;

    // A new array of the first set's points, the outline line first; *outlineCount its points,
    // *total all of them. Release it with FreeArray.
    int MakeArray(tagAPOINT** points, int* outlineCount, int* total);
    int FreeArray(tagAPOINT* points);

private:
    struct Split;
    struct RecordHead {
        uint16_t code;
        uint32_t filePosition;
        uint16_t pieceNumber;
        float markValue;
        uint32_t flags;
        FRECT rect, rectAll;
        const char* texts[9];
    };
    void TakeHead(const RecordHead& h);
    void TakePoints(int which, const tagAPOINT* pts, int n, int boundary);
    char* Text(int slot) const;
    void PutText(int slot, char* t);
    int ReplaceTexts(int first, const char* const* in, int n);
    CLS_LK* Set(int which) const { return which ? lines2 : lines; }
    int Count(int which) const { return which ? numLines2 : numLines; }
    void PutSet(int which, CLS_LK* set, int count);
    CLS_LK* Room(int which, int more);
    int AddTo(int which, const tagAPOINT* points, int n, CLS_LK::TLine type, CLS_LK::TSLine subtype, bool full);
    int PrepareInto(int which, const tagAPOINT* points, int n, bool second);
    void CopyTexts(const CLS_OtherText* src, int n);
};

#pragma pack(pop)

static_assert(sizeof(CLS_LineKus) == 156, "CLS_LineKus is a packed 156-byte record");
