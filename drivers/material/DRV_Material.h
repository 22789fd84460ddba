// Material (hide or sheet) files: one material in memory with its boundary lines, thin areas
// and bad areas, read from and written to ".mth" files, and the questions the nesting station
// asks of it (lines, areas, rectangles, point tests, offset copies for gap tests).
#pragma once

#include "common/SvExport.h"

#include "common/CLS_BFile.h"
#include "common/CLS_String.h"
#include "common/Points.h"

#include <cstdint>

struct CLS_IOKUS;
class CLS_FileName;

#pragma pack(push, 1)

// The header at offset 0 of a material file, as stored.
struct MAT_HEADER {
    char signature[12];   // "YR661005MT2"
    char name[50];
    char comment[100];
    float allowance;      // stored units
    float consolidation;  // stored units
    double area;          // boundary lines minus bad areas, square stored units
    float halfWidth;      // half extents of the last boundary line written
    float halfHeight;
    FRECT rect;           // bounding rectangle of the last boundary line written
    float third;
    int32_t count;        // number of lines
    uint32_t tableSlot;   // no meaning in the file: 0
    uint8_t reserved[51];
};
static_assert(sizeof(MAT_HEADER) == 265, "material header is 265 bytes");

// The record in front of each line's points in the file. The words that held addresses and
// the offset cache in memory are written as 0 and never read.
struct MAT_LINE {
    uint32_t tag;  // 0x18006610
    uint16_t kind; // 1 boundary, 2 thin area, 3 bad area
    uint16_t zero;
    FRECT rect;
    int32_t count;
    uint32_t pointSlot;
    double area;
    double offsetArea;
    uint32_t offsetSlot;
    int32_t offsetCount;
    FRECT offsetRect;
    uint8_t offsetCurrent;
    uint8_t reserved[30];
};
static_assert(sizeof(MAT_LINE) == 103, "material line record is 103 bytes");

struct MAT_POINT {
    float x, y;      // stored units
    uint32_t flags;  // written 0
};
static_assert(sizeof(MAT_POINT) == 12, "material point is 12 bytes");

#pragma pack(pop)

// One line of the material in memory, with the offset copy the queries keep of it.
struct MAT_LINEDATA {
    uint32_t tag = 0;
    uint16_t kind = 0;
    FRECT rect;
    int32_t count = 0;
    MAT_POINT* points = nullptr;
    double area = 0;
    double offsetArea = 0;
    MAT_POINT* offsetPoints = nullptr;
    int32_t offsetCount = 0;
    FRECT offsetRect;
    uint8_t offsetCurrent = 0;
};

class DRIVERS_API DRV_Material : public CLS_BFile {
public:
    class TEOpen {};    // 1: no open file, or the file cannot be opened
    class TEFormat {};  // 2: not a material file, or no material held
    class TERead {};    // 3: the file is empty or ends early
    class TEWrite {};   // 4: a write fell short
    class TEMemory {};  // 5: no memory
    class TERange {};   // 6: bad arguments

    enum : uint32_t { LineTag = 0x18006610u };
    enum : uint16_t { KindBoundary = 1, KindThin = 2, KindBad = 3 };

    // What the last read of a file found wrong in it, for the caller to put in words: the field
    // of the header or of a line's record (with the header offset of a header field), a point,
    // or the file's end. A number no hide within a cut file's reach can have is raised as
    // TERead, a record that is none as TEFormat.
    enum Damage {
        DamageNone = 0,
        DamageEnd,            // the file ends inside its header, a line's record or its points
        DamageSignature,      // 0: not "YR661005MT2"
        DamageAllowance,      // 162
        DamageConsolidation,  // 166
        DamageArea,           // 170
        DamageHalfWidth,      // 178
        DamageHalfHeight,     // 182
        DamageRect,           // 186 to 201
        DamageThird,          // 202
        DamageCount,          // 206: below 0, or more lines than the file holds
        DamageLineTag,        // a line's record tag
        DamageLineRect,       // a line's rectangle
        DamageLineArea,       // a line's area
        DamageLineCount,      // a line's point count: below 0, or more points than the file holds
        DamagePoint,          // a point of a line
        DamageRectInverted,   // 186 to 201: left beyond right, or bottom above top
        DamageLineRectInverted,  // a line's rectangle so
        DamageLineKind,       // a line's kind: none of boundary, thin area, bad area
    };

    DRV_Material();
    DRV_Material(char const* name, int writable);
    DRV_Material(CLS_String name, int writable);
    DRV_Material(CLS_FileName* name, int writable);
    ~DRV_Material();
    DRV_Material(const DRV_Material&) = delete;
    DRV_Material& operator=(const DRV_Material&) = delete;

    // Files.
    void Open(CLS_String name, int writable);
    void Init();
    void Update();
    void CreateF(CLS_String name);
    void CreateF2(char* name);
    int PutMaterialInfo(char* name, char* comment, float allowance, float consolidation,
                        float third);
    int PutBoundaryPoints(tagFPOINT* points, int n);
    int PutThinPoints(tagFPOINT* points, int n);
    int PutBadPoints(tagFPOINT* points, int n);
    int PutBoundaryPoints(tagAPOINT* points, int n);
    int PutThinPoints(tagAPOINT* points, int n);
    int PutBadPoints(tagAPOINT* points, int n);
    int PutMaterial(CLS_IOKUS* piece);
    void CreateDefaultRect(float width, float height);
    int IsOK();
    char* GetNameFile();
    void ErrorEvent();
    // The damage the last failed read found (DamageNone after a good one or before any), the
    // index of the line it lies in (-1 for the header and the file's end) and the number read
    // there (0 where no number is concerned).
    int GetDamage() const { return m_damage; }
    int GetDamagedLine() const { return m_damagedLine; }
    double GetDamagedValue() const { return m_damagedValue; }

    // Queries of the material held.
    int GetNumLine();
    int GetBoundaryIdx();
    int IsBoundary(int i);
    int IsThin(int i);
    int IsBad(int i);
    int GetNumPoint(int i);
    tagAPOINT* GetAPoints(int i);
    tagLPOINT* GetLPoints(int i);
    tagFPOINT* GetFPoints(int i);
    void FreePoints(void* p);
    double GetArea(int i);
    double GetArea();
    FRECT* GetFRectLine(int i);
    LRECT* GetLRectLine(int i);
    FRECT* GetFRect();
    LRECT* GetLRect();
    float GetWidth();
    float GetLenght();
    char* GetName();
    char* GetComment();
    float GetAllowance();
    float GetConsolidation();
    void SetThinAsBad(bool b);
    void SetOffset(float w);
    int IsPointInBoundary(tagAPOINT p);
    int IsRectInBoundary(FRECT r);
    // The whole material as one piece record. The record is shared by every call and every
    // material object of the process and overwritten by the next call: the caller neither
    // frees it nor keeps it, and only one thread may call this at a time.
    CLS_IOKUS* GetMaterial();

private:
    enum Failure { FailNone, FailOpen, FailFormat, FailRead, FailWrite, FailMemory, FailRange };
    [[noreturn]] void Raise(int code);
    void Discard();
    int ReadLines(int32_t count, uint32_t left, MAT_LINEDATA*& table, int& lines);
    int ReadLine(MAT_LINEDATA& l, int index, uint32_t& left);
    int CheckHeader(const MAT_HEADER& h, int32_t count);
    // Notes the damage and gives back the failure it is raised as.
    int Damaged(int failure, int damage, int line, double value);
    void MakeHeader(float third);
    bool RealocLine();
    int PutLine(const tagFPOINT* points, int n, uint16_t kind);
    int PutLine(const tagAPOINT* points, int n, uint16_t kind);
    int WriteHeader();
    MAT_LINEDATA& Line(int i);
    // The points, count, rectangle and area the queries read for line i: its offset copy when
    // an offset width is set, else the line itself.
    const MAT_LINEDATA& Current(int i, const MAT_POINT*& pts, int& n);
    bool IsOffset(int i);
    void OffsetLine(int i, float w);
    void NeedMaterial();

    LRECT m_lrect;
    FRECT m_frect;
    MAT_HEADER* m_header;
    CLS_String m_fileName;
    int32_t m_lineCapacity;
    int32_t m_writable;
    int32_t m_inMemory;
    int32_t m_error;
    uint8_t m_thinAsBad;
    float m_offsetWidth;
    float m_offsetMadeFor = 0.0f;  // the width the lines' offset copies were made for
    MAT_LINEDATA* m_table;  // the line table (kept here, not in the header)
    int m_damage = DamageNone;
    int m_damagedLine = -1;
    double m_damagedValue = 0.0;
};
