// The PLT/CUT cut-file driver: the system's own binary exchange format for pieces.
#pragma once

#include "drivers/cutfile/DriverReport.h"

#include <windows.h>

#include <cstdint>

#include "drivers/cutfile/DRV_Father.h"
#include "drivers/cutfile/PltcutFormat.h"
#include "common/Points.h"
#include "common/IOKUS.h"

#pragma pack(push, 1)
// Integer outline point of the cut-file readers: coordinates times 100.
struct DRIVERS_API tagYRPOINT {
    int32_t x;
    int32_t y;
    ATR atr;

    tagYRPOINT() : x(0), y(0), atr() {}
    tagYRPOINT(int32_t x_, int32_t y_, ATR a) : x(x_), y(y_), atr(a) {}
    tagYRPOINT(const tagYRPOINT&) = default;
    tagYRPOINT& operator=(const tagYRPOINT&) = default;
};
#pragma pack(pop)
static_assert(sizeof(tagYRPOINT) == 13, "tagYRPOINT is 13 bytes");

// Where the cut-file reader's messages go (text, caption); see DriverReport.h.
typedef DriverReportFn PltReportHook;

class DRIVERS_API DRV_PltCut : public DRV_FileFather {
public:
    // Thrown by the driver and caught by class in the callers.
    class TEMemory {};
    class TERead {};
    class TEFormat {};

    // How far from the origin a point of a piece may lie, in file units (thousandths of an
    // inch): the reader finds a piece's contour in hundredths of a unit, in 32-bit integers, and
    // takes a piece beyond this for a damaged one (TEFormat).
    static constexpr double kReach = 2147483647.0 / 100.0;
    // The points a piece of a cut file is read with at the most: a piece reaching this many is
    // cut there.
    static constexpr uint32_t kMaxPoints = 40960;
    // A coordinate within kReach of the origin (not a number is not).
    static constexpr bool InReach(double v) { return v <= kReach && v >= -kReach; }

    DRV_PltCut();
    ~DRV_PltCut() override;

    // Reading: open name (a file on a network drive through a local working copy) and accept
    // it by its job record; IsOK tells whether it was accepted.
    explicit DRV_PltCut(const char* name);
    explicit DRV_PltCut(CLS_String& name);
    explicit DRV_PltCut(CLS_FileName* name);
    // On a file the caller has opened; the driver takes the handle over and closes it.
    explicit DRV_PltCut(HANDLE handle);
    int Init(const char* name);
    int Init(HANDLE handle);
    int Open(const char* name);
    using CLS_BFile::Open;
    // "C:\" or "\\server\share\" of path, empty otherwise.
    static char* ExtractRoot(const char* path, char* out);

    // Reading settings of ReadPointsEx2: pen words by kind of point (0 = as read), arc handling
    // (-1 as read, 0 arc bits dropped, 1 arc runs closed).
    void SetBoundaryLayer(int layer) { m_boundaryLayer = layer; }
    void SetInternalLayer(int layer) { m_internalLayer = layer; }
    void SetStencilLayer(int layer) { m_stencilLayer = layer; }
    void SetDrillLayer(int layer) { m_drillLayer = layer; }
    void SetAnnotationLayer(int layer) { m_annotationLayer = layer; }
    void SetAxesLayer(int layer) { m_axesLayer = layer; }
    void SetArc(int arc) { m_arc = arc; }
    int GetFileKind() const { return m_fileKind; }

    // Reads the points of the piece at piece.filePosition, outer boundary first. Returns
    // &piece; a piece with more points than a piece may hold is reported through the report
    // hook and holds the first of them, as read. Throws TEMemory, TERead, TEFormat (a
    // coordinate out of range, GetFormatFault telling which).
    CLS_IOKUS* ReadPointsEx2(CLS_IOKUS& piece);
    // What the last TEFormat of a point reading was about: a point, or a number of the axes
    // record that is none or lies beyond kReach.
    enum FormatFault { FaultNone, FaultPoint, FaultAxes };
    FormatFault GetFormatFault() const { return m_formatFault; }

    // What a boundary run is: sound; none (no closed contour); fewer than 3 distinct points
    // (one short stroke whose ends meet); no area (on average narrower than a thousandth of an
    // inch and a sliver of its own box: a line drawn out and back). A reading never takes a
    // contour that is not sound as the boundary: the piece then has none, and GetBoundaryFault
    // of the last reading of ReadPointsEx2 says why.
    enum BoundaryFault { BoundarySound, BoundaryNone, BoundaryFewPoints, BoundaryNoArea };
    // The run of n points (in file units), closed from its last point back to its first.
    static BoundaryFault BoundaryShape(const tagAPOINT* points, uint32_t n);
    BoundaryFault GetBoundaryFault() const { return m_boundaryFault; }

    // Puts a report hook in for every cut-file driver of the process; gives the former one back.
    static PltReportHook SetReportHook(PltReportHook hook, void* context, void** oldContext = nullptr);

    void GetInfo(long& a, long& b) override;
    int Create(char* name) override;
    int Create(CLS_String& name) override;
    int Create(CLS_FileName* name) override;
    int ExportCut(CLS_String& name) override;
    int ImportCut(CLS_String& name) override;
    IOKUS* ReadNextKus(char* name, char* size, char* width, char* fourth) override;
    IOKUS* ReadKus(char* name, char* size, char* width, char* fourth, int cont) override;
    IOKUS* ReadKus(long offset) override;
    IOKUS* ReadPoints(IOKUS& piece) override;
    IOKUS* ReadPoints(long offset) override;
    CLS_IOKUS* ReadNextKusEx(char* name, char* size, char* width, char* fourth) override;
    CLS_IOKUS* ReadKusEx(char* name, char* size, char* width, char* fourth, int cont) override;
    CLS_IOKUS* ReadKusEx(long offset) override;
    CLS_IOKUS* ReadPointsEx(CLS_IOKUS& piece) override;
    CLS_IOKUS* ReadPointsEx(long offset) override;
    long WriteKus(IOKUS& piece, int cutMode) override;

    // Writes a whole piece: its style labels, inner points, outer boundary last, general labels
    // and the direction record (cutMode 1) or the name and size labels (cutMode 0). array picks
    // the contour: 1 the outline, 2 the second contour, 0 the second when there is one.
    // Returns the offset of the piece-start record, 0 when a record could not be written.
    long WriteKus(CLS_IOKUS& piece, int cutMode, int array);

    // 0 when records taken while the caller held the lock could not be written.
    int Close();
    // Records written while the caller holds the lock are gathered and written in large blocks;
    // these write them out first (UnLock, Flush and Close give 0 when that failed). Taking
    // the lock and changing the length drop the read-ahead window: what another writer did
    // before the lock is read from the file.
    int Lock(long start, long length);
    int UnLock();
    int Flush();
    uint32_t GetLength();
    int SetLength(int32_t length);

    // Record writers: 1 when the whole record was written, 0 otherwise.
    int W_Job(const char* styleFile, const char* styleName, int count, int kind, int value);
    int W_PieceStart();
    int W_JobEnd();
    int W_FileEnd();
    int W_NewPage();
    int W_AnotStart();
    int W_AnotEnd();
    int W_Point(float x, float y, int pen, int turn, int sm, int st, int drill, int notch,
                int sNotch, int wNotch, int arc);
    int W_GeneralLabel(const char* text, int x, int y, int mode, char size);
    int W_StyleLabel(const char* text, int x, int y, int mode, char size);
    int W_PLT_PieceLabel(const char* text, int x, int y, int mode, char size);
    int W_PLT_SizeWidth(const char* text, int x, int y, int mode, char size);
    int W_CUT_PieceDir(const char* name, const char* sizeWidth, float x, float y, float length,
                       float width);
    int W_Tool(int tool);
    int W_Axes(const tagAPOINT* origin, const tagAPOINT* first, const tagAPOINT* second);
    int W_Text(const tagAPOINT* point);

    // Offset at which further pieces are to be written: that of the job-end (or file-end)
    // record. Throws TERead when the file holds no end record, TEFormat when it stands at 0.
    long GetAppendPos();

    // The driver's own notion of position over its read-ahead buffer. Between the driver's
    // calls the file itself stands there too, so the buffer is not seen by anyone who reads,
    // writes or asks for the position through the base classes or a shared handle; a call
    // that finds the file moved takes that position and drops the buffer's window.
    long Position();
    long Seek(long offset, int origin);
    long SeekToBegin();
    int Read(void* buffer, int n);

    int GetNumPieces() const { return m_numPieces; }
    const char* GetStyleName() const { return m_styleName; }
    const char* GetStyleFileName() const { return m_styleFileName; }

protected:
    // Makes the read-ahead window hold n bytes from the driver's position (loading it there
    // when it does not): n, the fewer bytes left at the file's end, or 0.
    int Have(int n);
    // The driver's position moved without the file (inside a call).
    void MoveTo(long target);
    // At a call's start: a file moved by someone else gives its position to the driver and
    // drops the window. At its end: the file is put where the driver stands.
    void TakeFilePosition();
    void LeaveFilePosition();
    // The file's own position, as the base class gives it, in one call to the system.
    uint32_t FilePositionNow();
    // Another writer appends over the job end: an end record taken from a window read before
    // is trusted only while the file keeps the length it had then.
    bool EndRecordStale();
    void AfterWrite() override;
    int WriteRecord(const PLT_RecordBuf& record);
    int W_Empty(uint8_t type);
    int W_Label(uint8_t type, const char* text, int x, int y, int mode, char size);
    void DropBuffer();

    // Reading settings: pen words given to read points by kind (0 = as read) and arc handling.
    int32_t m_boundaryLayer;
    int32_t m_internalLayer;
    int32_t m_stencilLayer;
    int32_t m_drillLayer;
    int32_t m_annotationLayer;
    int32_t m_axesLayer;
    int32_t m_arc;
    char* m_styleName;        // heap texts from the job record
    char* m_styleFileName;
    char* m_fileName;
    char* m_workName;
    // Read-ahead buffer; absent on a file made by Create. While it is there the driver keeps
    // its own position (m_bufPos): the window (m_bufFill bytes from m_bufOffset, when
    // m_bufLoaded) stays after a seek away from it, so a reader that goes back to where it
    // was (every piece's points) finds it again instead of reading and locking the file anew.
    // A window left by a seek is used again only while the file keeps the length it had when
    // the window was read (m_bufRecheck, m_bufLength): another writer appends.
    // A load that reads on from the window reads kGrowth times what the one before read
    // (m_bufAsk), up to kMaxWindow bytes, so a file read through is read in a few large
    // blocks, each under one lock (from the opening's 30,000 bytes: 240,000, then 1 MB); a
    // load after a jump reads the opening's capacity (m_bufCapacity) again. m_bufRoom is the
    // block's size (and 256 bytes more); a block of the full window is kept for the process
    // when the driver is done with it, for the next driver's window.
    enum { kMaxWindow = 1 << 20, kGrowth = 8 };
    int32_t m_bufFill;
    int32_t m_bufCapacity;
    int32_t m_bufRoom = 0;
    int32_t m_bufAsk = 0;
    // Where the driver left the file's own position (-1 not known), and the loads made.
    int32_t m_filePos = -1;
    uint32_t m_loads = 0;
    int32_t m_bufLoaded;
    int32_t m_bufOffset;
    uint8_t* m_buffer;
    int32_t m_bufPos = 0;
    int32_t m_bufRecheck = 0;
    uint32_t m_bufLength = 0;
    // Start of the piece the search is in (-1 none): a load that reads on past the window
    // begins there when it is near.
    int32_t m_keepFrom = -1;
    // The bytes of the piece the search found last, [m_foundStart, m_foundEnd): room for its
    // points when they are read next.
    int32_t m_foundStart = -1;
    int32_t m_foundEnd = -1;
    // Records gathered under the caller's lock on a file made by Create (m_outFill bytes, to
    // go at the file's position); m_outFailed once writing them failed.
    enum { kOutRoom = 65536 };
    uint8_t* m_out = nullptr;
    int32_t m_outFill = 0;
    int32_t m_outFailed = 0;
    int FlushOut();
    int32_t m_fileKind;       // -1 none, 0 a job record of type 0, 1 a kind 1 file
    FormatFault m_formatFault = FaultNone;
    BoundaryFault m_boundaryFault = BoundarySound;
    int32_t m_tempCopy;
    uint16_t m_page;
    CLS_IOKUS m_kusEx;
    IOKUS m_kus;

private:
    int Write(const void* buffer, int n);
    // The steps of WriteKus (1 written, 0 a write failed).
    int WriteStyleLabels(const CLS_IOKUS& piece);
    int WriteInnerPoints(const tagAPOINT* points, uint32_t split, uint32_t count, int& lastTool);
    int WriteBoundaryPoints(const tagAPOINT* points, uint32_t split, int& lastTool);
    int WritePieceLabels(const CLS_IOKUS& piece, int cutMode);

    // Reading side (PltcutRead.cpp).
    void InitReading();
    int AcceptJobRecord(const char* displayName);
    // The next record: its offset, type and length, and its payload where it lies (in the
    // read-ahead window, or in m_record); valid until the next read.
    int ReadRecord(long& offset, uint8_t& type, const uint8_t*& payload, int& length);
    uint8_t m_record[256] = {};
    CLS_IOKUS* ReadPiecePoints(CLS_IOKUS& piece, bool extended);
    // Its steps: the scan of the piece's records, the contour passes (false when the piece was
    // handed over as read) and the assembly of the outline.
    struct PieceScan;
    void ScanPieceRecords(CLS_IOKUS& piece, bool extended, PieceScan& scan);
    void ScanRecord(CLS_IOKUS& piece, PieceScan& scan, uint8_t type, const uint8_t* payload, int length);
    bool FindPieceContour(CLS_IOKUS& piece, bool extended, PieceScan& scan);
    void AssemblePiece(CLS_IOKUS& piece, bool extended, PieceScan& scan);
    void AssignPieceLayers(CLS_IOKUS& piece, uint32_t boundaryCount);
    void ReleaseReading();
    CLS_IOKUS* LookUp(char* name, char* size, char* width);
    // The piece search of ReadKusEx: one record at a time, then the found piece handed over.
    struct PieceSearch;
    int SearchRecord(PieceSearch& search, long at, uint8_t type, const uint8_t* payload, int length);
    CLS_IOKUS* DeliverFoundPiece(PieceSearch& search);
    // Size and write time of the working copy as made, to see whether it was written.
    uint64_t m_copySize = 0;
    uint64_t m_copyTime = 0;
    // Where the search finds each piece, built on the first look-up by name.
    struct PLT_NameIndex* m_nameIndex = nullptr;
    // The point list of the reader, kept between pieces (PltcutRead.cpp).
    struct PLT_PointScratch* m_scratch = nullptr;
};
