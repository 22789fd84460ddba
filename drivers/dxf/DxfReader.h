// Reader of DXF text files into an in-memory document: header variables, layers, blocks and
// the entities of the ENTITIES section.
#pragma once

#include "drivers/dxf/DxfEntities.h"
#include "drivers/cutfile/DriverReport.h"
#include "common/SvExport.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Keyword numbers of code 0 values (entity words) and of code 2 values (section and table
// words). An entity reports its word number as its type.
enum DXFWord : int32_t {
    DXFW_SECTION = 100, DXFW_ENDSEC = 101, DXFW_EOF = 102,
    DXFW_HEADER = 110, DXFW_CLASSES = 115,
    DXFW_CLASS = 120, DXFW_TABLE = 121, DXFW_TABLES = 120, DXFW_ENDTAB = 122,
    DXFW_LTYPE = 123, DXFW_LAYER = 124, DXFW_VIEW = 125, DXFW_UCS = 126, DXFW_DWGMGR = 127,
    DXFW_APPID = 128, DXFW_DIMSTYLE = 129, DXFW_VPORT = 130, DXFW_BLOCKS = 130, DXFW_STYLE = 131,
    DXFW_BLOCK_RECORD = 132, DXFW_ENTITIES = 140, DXFW_BLOCK = 141, DXFW_ENDBLK = 142,
    DXFW_OBJECTS = 150,
    DXFW_POINT = 200, DXFW_LINE = 201, DXFW_CIRCLE = 202, DXFW_ELLIPSE = 203, DXFW_ARC = 204,
    DXFW_TRACE = 205, DXFW_SOLID = 206, DXFW_POLYLINE = 207, DXFW_VERTEX = 208,
    DXFW_SEQEND = 209, DXFW_LWPOLYLINE = 210, DXFW_SPLINE = 211, DXFW_TEXT = 216,
    DXFW_SHAPE = 217, DXFW_INSERT = 218, DXFW_ATTDEF = 219, DXFW_ATTRIB = 220,
    DXFW_VIEWPORT = 221,
};

// Value kinds of group codes.
enum DXFKind : uint8_t { DXFK_OTHER = 1, DXFK_TEXT = 2, DXFK_REAL = 4, DXFK_INTEGER = 8 };

class DRIVERS_API THeaderItem {
public:
    char* name;
    int32_t type;  // 0 none, 2 integer, 3 text, 4 x, 5 x y, 6 x y z
    union {
        int32_t integer;
        char* text;
        double x;
    };
    double y;
    double z;

    explicit THeaderItem(const char* itemName);
    THeaderItem(const THeaderItem&) = delete;
    THeaderItem& operator=(const THeaderItem&) = delete;
    virtual ~THeaderItem();
};

class DRIVERS_API DXFHeader : public TVector<THeaderItem*> {
public:
    DXFHeader() : TVector<THeaderItem*>(100, 50) {}
    ~DXFHeader() override;
    THeaderItem* Find(const char* name) const;
};

class DRIVERS_API DXFLayer {
public:
    char* name;
    int32_t color;
    DXFLayer() : name(nullptr), color(0) {}
    DXFLayer(const char* layerName, int32_t layerColor);
    DXFLayer(const DXFLayer&) = delete;
    DXFLayer& operator=(const DXFLayer&) = delete;
    virtual ~DXFLayer();
};

struct DXFLayerIndex;

// Layers in file order. Find looks names up through a hash index kept beside the list (layers
// are only ever appended; the index takes in new ones at the next look-up).
class DRIVERS_API DXFLayers : public TVector<DXFLayer*> {
public:
    DXFLayers() : TVector<DXFLayer*>(100, 50), m_index(nullptr) {}
    ~DXFLayers() override;
    int Find(const char* name) const;
    const char* GetName(int i) const;
    int GetCount() const { return int(count); }

private:
    mutable DXFLayerIndex* m_index;
};

class DRIVERS_API DXFEntities : public TVector<TEntity*> {
public:
    DXFEntities() : TVector<TEntity*>(100, 50) {}
    ~DXFEntities() override;
};

class DRIVERS_API TBlock : public DXFEntities, public TEntity {
public:
    TVector<TEntPoint> points;
    char* name;
    TBlock() : points(20, 10), name(nullptr) {}
    ~TBlock() override;
    int GetType() const override;
    int Read(DXFReader& r);
};

class DRIVERS_API DXFBlocks : public TVector<TBlock*> {
public:
    DXFBlocks() : TVector<TBlock*>(100, 50) {}
    ~DXFBlocks() override;
    int Find(const char* name) const;
};

// The CLASSES and OBJECTS sections are read over; these hold nothing.
class DRIVERS_API DXFClasses {
public:
    virtual ~DXFClasses();
    int Read(DXFReader& r);
};

class DRIVERS_API DXFObjects {
public:
    virtual ~DXFObjects();
    int Read(DXFReader& r);
};

// Where the reports of damaged files go. The default shows an owner-less message box; tests
// and batch callers put their own hook in.
typedef DriverReportFn DXFReportHook;

class DRIVERS_API DXFReader {
public:
    FILE* stream;
    char value[256];
    int16_t code;
    uint8_t kind;
    double real;
    int32_t integer;
    int32_t word;
    uint32_t lineCount;
    DXFHeader* header;
    DXFLayers* layers;
    DXFBlocks* blocks;
    DXFEntities* entities;

    // Texts are decoded from this code page into the system's ANSI code page (0: passed on as
    // read). Set from $DWGCODEPAGE, or to UTF-8 from $ACADVER AC1021 (R2007) on.
    uint32_t codePage;
    // Text values that held characters the ANSI code page cannot show (replaced by '?').
    uint32_t unmappedTexts;
    // Reports given during this reader's life.
    mutable uint32_t reportCount;

    DXFReader();
    DXFReader(const char* file, int fd = 0);
    DXFReader(const DXFReader&) = delete;
    DXFReader& operator=(const DXFReader&) = delete;
    virtual ~DXFReader();

    int Open(const char* file, int fd = 0);
    bool IsOpen() const { return stream != nullptr; }
    int Close();
    int Parse();
    void ReadPair();
    void ReportError();
    // Reports an entity of that word number dropped because a number of it leaves the range of
    // the outline (after the unit factor or a scale).
    void ReportEntity(int type) const;

    int FindLayer(const char* name) const;
    int FindBlock(const char* name) const;
    int GetLayerIndex(const char* name, int32_t color);

    // Puts a report hook in for every reader of the process; gives the former one back.
    static DXFReportHook SetReportHook(DXFReportHook hook, void* context, void** oldContext = nullptr);

    static uint8_t KindOf(int code);
    static int32_t EntityWord(const char* text);
    static int32_t SectionWord(const char* text);

    // Reads entities up to ENDSEC (the ENTITIES section) or ENDBLK (a block); the current pair
    // is the first code 0 pair of the list. 1 at its end word, 0 otherwise.
    int ReadEntityList(DXFEntities& list, bool inBlock);

private:
    int ReadShortPair();
    bool ReadCodeLine();
    void ReadValue();
    bool NextLine();
    bool NextLongLine();
    bool Fill();
    int ReadHeader();
    int ReadTables();
    int ReadLayerTable();
    int ReadBlocks();
    void SkipToCode0();
    void DecodeText(const char* raw, size_t length);
    void HeaderItemDone(const THeaderItem& item);

    // Input buffer and the last line read (the whole line; only `value` is cut).
    char* m_buf;
    size_t m_bufSize;
    size_t m_pos;
    size_t m_end;
    bool m_atEof;
    std::string m_line;
    const char* m_lineText;
    size_t m_lineLength;
    bool m_eofReported;
    int m_lastLayer;
    // The last group-0 word read (m_wordLength 0: none yet) and its number.
    char m_wordText[16] = {};
    size_t m_wordLength = 0;
    int32_t m_wordNumber = 0;
};
