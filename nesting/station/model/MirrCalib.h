// The projector's mirror calibration: a grid of nodes over the cutting table with a correction
// vector per node and table side (layer), interpolated between the nodes. Every point the
// station draws goes forward through it, every pointer position back. The grids are kept as
// named sets in the calibration file ("SV_Calib.bin" beside the owning module unless a file is
// named). The digitizing station carries this same code and file.
//
// The file: a 16-byte header ("MirrCal", "1.00", 0x00, four 0x40), then the set records one
// after another: tag ('#' present, '!' deleted), name (50), comment (150), size X and Y (float),
// rows and columns (int32), then 2 x rows x columns (dx, dy) float pairs, layer 0 then layer 1.
// All little-endian. A deleted record stays where it is; the file never shrinks.
#pragma once
#include "common/Points.h"
#include "common/MK_LIST.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>

// A small owned text: a heap copy and its length.
class MirrCalStr {
public:
    MirrCalStr();
    MirrCalStr(const char* text);
    MirrCalStr(const MirrCalStr& other);
    ~MirrCalStr();
    // 1, or 0 with the text emptied when memory runs out.
    int Set(const char* text);
    int Append(const char* text);
    MirrCalStr& operator=(const MirrCalStr& other);
    const char* c_str() const { return text_ ? text_ : ""; }
    int32_t Length() const { return length_; }

private:
    char* text_;
    int32_t length_;
};

// Results of the file operations; the message of code n is string 19230 + n.
enum CAL_RES : int32_t {
    CAL_OK = 1,
    CAL_OPEN = 20,         // "Error opening file."
    CAL_READ = 22,         // "Error reading file."
    CAL_WRITE = 23,        // "Error writing to file."
    CAL_EMPTY = 30,        // never shown
    CAL_FORMAT = 31,       // "Bad file format."
    CAL_CORRUPT = 32,      // "File is corrupted."
    CAL_NOTFOUND = 40,     // load: no such set, silent
    CAL_OTHERSIZE = 41,    // save refused: the stored set has other counts; silent
    CAL_NODES = 42,        // load refused while the nodes exist; silent
    CAL_MODULE = 50,       // "Module name detection error."
    CAL_NOTFOUNDDEL = 52,  // "Data set was not found."
    CAL_MEMORY = 90,       // silent
};

// The head of one set record of the calibration file, as it lies there; the corrections follow
// it. Read after the tag, the fields lie one byte earlier.
#pragma pack(push, 1)
struct MirrCalSet {
    uint8_t tag;  // '#' present, '!' deleted
    char name[50];
    char comment[150];
    float sizeX;
    float sizeY;
    int32_t rows;
    int32_t columns;
};
#pragma pack(pop)
static_assert(sizeof(MirrCalSet) == 217, "a set record's head is 217 bytes");

class MirrCalib {
public:
    // Answers of ReadTag.
    enum : int32_t { TagEnd = 60, TagPresent = 62, TagDeleted = 63 };
    // Sizes in the file.
    static const uint32_t HeaderSize = 16;
    static const uint32_t NameField = 50;
    static const uint32_t CommentField = 150;
    static const uint32_t RecordHead = sizeof(MirrCalSet);  // tag to the first correction
    static const int32_t MaxNodes = 1000;    // per direction, for files of any origin
    static const int32_t NameChars = NameField - 1;
    static const int32_t CommentChars = CommentField - 1;

    using EnumFn = int (*)(const char* name, void* parameter);

    MirrCalib();
    explicit MirrCalib(HMODULE module);
    MirrCalib(const MirrCalib& other);
    MirrCalib& operator=(const MirrCalib& other);
    ~MirrCalib();

    const char* GetName() const { return name_.c_str(); }
    const char* GetComment() const { return comment_.c_str(); }
    const char* GetFileName() const { return fileName_.c_str(); }
    tagFPOINT GetSize() const { return size_; }
    int32_t GetRows() const { return rows_; }
    int32_t GetColumns() const { return columns_; }
    int32_t GetLayer() const { return layer_; }
    HMODULE GetModule() const { return module_; }
    int IsDefined() const { return defined_; }
    int IsGridAllocated() const { return nodesReady_; }
    void SetName(const char* name) { name_.Set(name); }
    void SetComment(const char* comment) { comment_.Set(comment); }
    void SetSize(tagFPOINT size) { size_ = size; }
    void SetRows(int32_t rows) { rows_ = rows; }
    void SetColumns(int32_t columns) { columns_ = columns; }
    int SetFileName(const char* fileName);
    int SetLayer(int32_t layer);

    int Define(const char* name, const char* comment, float sizeX, float sizeY, int32_t rows, int32_t columns);
    // 1 builds the node arrays of the selected layer, 0 frees them.
    int AllocGrid(int mode);
    tagFPOINT GetNominal(int32_t r, int32_t c) const;
    tagFPOINT GetMeasured(int32_t r, int32_t c) const;
    int SetMeasured(int32_t r, int32_t c, tagFPOINT point);
    // inverse 0: table position to drawing position; otherwise back. 0 (point unchanged)
    // without a usable grid.
    int Map(tagFPOINT* point, int inverse) const;
    int Map(float* x, float* y, int inverse) const;

    int LoadSet(const char* name);
    int SaveSet(const char* name);
    int SaveCurrentSet();
    int DeleteSet(const char* name);
    int EnumSets(EnumFn callback, void* parameter);
    // The code of the last file operation (CAL_OK after a success).
    int32_t GetLastResult() const { return lastResult_; }
    // The correction of node (r, c) of a layer (tests and the calibration window).
    tagFPOINT GetCorrection(int32_t layer, int32_t r, int32_t c) const;

    int GetFilePath(char* out, size_t size) const;
    // Shows the message of a code (none for 30 and codes without a text).
    static void ReportError(int32_t code);

private:
    class File;
    int CheckHeader(File& f);
    int ReadTag(File& f);
    int SkipSet(File& f);
    int32_t WalkSets(File& f, int (*visit)(int tag, const char* name, void* context), void* context);
    int32_t FindSet(File& f, const char* name);
    int Finish(int32_t code);
    void FreeNodes();
    bool Usable() const;
    void Forward(float& x, float& y) const;
    void Inverse(float& x, float& y) const;
    tagFPOINT G(int32_t r, int32_t c) const
    {
        return corrections_[size_t(layer_) * size_t(rows_) * size_t(columns_) + size_t(r) * size_t(columns_) + size_t(c)];
    }

    HMODULE module_;
    int32_t rows_;
    int32_t columns_;
    tagFPOINT size_;
    tagFPOINT* corrections_;
    MirrCalStr name_;
    MirrCalStr comment_;
    MirrCalStr fileName_;
    int32_t defined_;
    int32_t nodesReady_;
    int32_t layer_;
    tagFPOINT* nominal_;
    tagFPOINT* measured_;
    int32_t lastResult_;
};

// An element of the set manager's list: its own copy of a calibration object.
struct MirrCalEntry {
    explicit MirrCalEntry(const MirrCalib& c) : calib(c) {}
    MirrCalib calib;
};
using MirrCalList = MK_LIST<MirrCalEntry>;
