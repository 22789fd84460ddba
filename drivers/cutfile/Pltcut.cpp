// The PLT/CUT cut-file driver.
#include "drivers/cutfile/Pltcut.h"
#include "common/SvHeap.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "common/CLS_OtherText.h"
#include "common/CLS_String.h"
#include "common/CLS_File.h"

// The stored layout: each record's fields add up to its size.
static_assert(PLT_HEADER_SIZE + 2 + 2 + PLT_JOB_STYLEFILE + PLT_JOB_STYLENAME + 2 == PLT_JOB_SIZE,
              "job record is 56 bytes");
static_assert(PLT_JOB_STYLENAME_AT == PLT_JOB_STYLEFILE_AT + PLT_JOB_STYLEFILE &&
                  PLT_JOB_COUNT_AT == PLT_JOB_STYLENAME_AT + PLT_JOB_STYLENAME,
              "job record field offsets");
static_assert(PLT_HEADER_SIZE + 2 + 4 + 4 == PLT_POINT_SIZE, "point record is 12 bytes");
static_assert(PLT_HEADER_SIZE + 2 == PLT_TOOL_SIZE, "tool record is 4 bytes");
static_assert(PLT_HEADER_SIZE + 6 * 4 == PLT_AXES_SIZE, "axes record is 26 bytes");
static_assert(PLT_HEADER_SIZE + PLT_DIR_NAME + PLT_DIR_SIZEWIDTH + 4 * 4 == PLT_PIECEDIR_SIZE,
              "piece direction record is 64 bytes");
static_assert(PLT_LABEL_FIXED + PLT_LABEL_MAXTEXT - PLT_HEADER_SIZE == 254,
              "the longest label payload fits its length byte");

namespace {

// Point types that the writer treats apart (the values of ATR's point type).
const uint8_t kAxisPoint = 13;
const uint8_t kAnnotationPoint = 17;

bool IsTextType(uint8_t t)
{
    return t == 3 || t == 7 || t == 8 || t == 9 || t == 23;
}

bool FitsI16(int v)
{
    return v >= -32768 && v <= 32767;
}


// A label's direction record from its angle in degrees: (1000, 0) for an unrotated text.
void LabelDirection(float degrees, int& dx, int& dy)
{
    const double a = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    dx = static_cast<int>(std::lround(1000.0 * std::cos(a)));
    dy = static_cast<int>(std::lround(1000.0 * std::sin(a)));
}

}  // namespace

DRV_PltCut::DRV_PltCut()
    : DRV_FileFather(0), m_boundaryLayer(0), m_internalLayer(0), m_stencilLayer(0),
      m_drillLayer(0), m_annotationLayer(0), m_axesLayer(0), m_arc(-1), m_styleName(nullptr),
      m_styleFileName(nullptr), m_fileName(nullptr), m_workName(nullptr), m_bufFill(0),
      m_bufCapacity(0), m_bufLoaded(0), m_bufOffset(0), m_buffer(nullptr),
      m_fileKind(-1), m_tempCopy(0), m_page(1)
{
}

DRV_PltCut::~DRV_PltCut()
{
    FlushOut();
    SvHeapRelease(m_out);
    ReleaseReading();
    SvHeapRelease(m_styleName);
    SvHeapRelease(m_styleFileName);
    SvHeapRelease(m_fileName);
    SvHeapRelease(m_workName);
    DropBuffer();
}

namespace {

// One full read-ahead window kept for the process: a driver done with its window leaves it
// here, and the next one that reads a file through takes it instead of growing a block of its
// own (fresh pages of a large block, and copies on the way up, for every file read). A block
// is taken and left whole by one exchange, so drivers open at once, on any threads, never
// hold the same block.
std::atomic<uint8_t*> g_spareWindow{nullptr};

struct SpareWindowRelease {
    ~SpareWindowRelease() { SvHeapFree(g_spareWindow.exchange(nullptr)); }
} g_spareWindowRelease;

}  // namespace

void DRV_PltCut::DropBuffer()
{
    if (m_buffer && m_bufRoom >= kMaxWindow) {
        uint8_t* none = nullptr;
        if (g_spareWindow.compare_exchange_strong(none, m_buffer))
            m_buffer = nullptr;
    }
    SvHeapRelease(m_buffer);
    m_bufFill = m_bufCapacity = m_bufLoaded = m_bufOffset = m_bufPos = m_bufRecheck = 0;
    m_bufRoom = m_bufAsk = 0;
    m_filePos = -1;
}

void DRV_PltCut::GetInfo(long& a, long& b)
{
    a = 0;
    b = 796;
}

int DRV_PltCut::Create(char* name)
{
    FlushOut();
    m_outFailed = 0;
    DropBuffer();
    int ok = DRV_FileFather::Create(name);
    SeekToBegin();
    return ok;
}

int DRV_PltCut::Create(CLS_String& name)
{
    return Create(const_cast<char*>(name.c_str()));
}

int DRV_PltCut::Create(CLS_FileName* name)
{
    return Create(name ? const_cast<char*>(name->c_str()) : nullptr);
}

int DRV_PltCut::ExportCut(CLS_String&)
{
    return 1;
}

int DRV_PltCut::ImportCut(CLS_String&)
{
    return 1;
}

int DRV_PltCut::Close()
{
    const int written = UnLock();
    m_outFailed = 0;
    CLS_BFile::Close();
    m_bufLoaded = m_bufFill = m_bufOffset = m_bufPos = m_bufRecheck = 0;
    m_filePos = -1;
    // 0 when records the driver had taken could not be written.
    return written;
}

// ---------------------------------------------------------------------------------------------
// Position over the read-ahead buffer

long DRV_PltCut::Position()
{
    if (m_buffer) {
        TakeFilePosition();
        return m_bufPos;
    }
    return static_cast<long>(CLS_BFile::GetPosition()) + m_outFill;
}

namespace {

using PositionQuery = LONG(NTAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, FILE_INFORMATION_CLASS);

// The system's own query of a file's position: SetFilePointer with FILE_CURRENT asks for the
// position and then sets it again, two calls into the system where this is one (each public
// read of the driver makes the check).
PositionQuery SystemPositionQuery()
{
    static const PositionQuery query = [] {
        HMODULE nt = GetModuleHandleA("ntdll.dll");
        return nt ? reinterpret_cast<PositionQuery>(reinterpret_cast<void*>(GetProcAddress(nt, "NtQueryInformationFile")))
                  : nullptr;
    }();
    return query;
}

}  // namespace

uint32_t DRV_PltCut::FilePositionNow()
{
    if (const PositionQuery query = SystemPositionQuery()) {
        IO_STATUS_BLOCK io = {};
        FILE_POSITION_INFORMATION at = {};
        if (query(GetHandle(), &io, &at, sizeof at, FilePositionInformation) != 0)
            return INVALID_SET_FILE_POINTER;
        // As SetFilePointer gives it: a position that its 32 bits cannot hold is a failure.
        return at.CurrentByteOffset.QuadPart >= 0 && at.CurrentByteOffset.QuadPart < INVALID_SET_FILE_POINTER
                   ? static_cast<uint32_t>(at.CurrentByteOffset.QuadPart)
                   : INVALID_SET_FILE_POINTER;
    }
    return static_cast<uint32_t>(CLS_BFile::GetPosition());
}

void DRV_PltCut::TakeFilePosition()
{
    if (!m_buffer || m_filePos < 0)
        return;
    const int32_t at = static_cast<int32_t>(FilePositionNow());
    if (at == m_filePos)
        return;
    // Read, written or moved through the base class or a shared handle: the driver goes on
    // from there, and reads the file afresh (it may have been written).
    m_bufLoaded = m_bufFill = m_bufRecheck = 0;
    m_bufPos = m_filePos = at;
}

void DRV_PltCut::LeaveFilePosition()
{
    if (!m_buffer || m_filePos == m_bufPos)
        return;
    m_filePos = m_bufPos >= 0 && CLS_BFile::Seek(m_bufPos, 0) == m_bufPos ? m_bufPos : -1;
}

void DRV_PltCut::MoveTo(long target)
{
    if (!m_buffer) {
        Seek(target, 0);
        return;
    }
    // The window is kept; a read outside it reads the file from the new position.
    if (!(m_bufLoaded && target >= m_bufOffset && target < m_bufOffset + m_bufFill))
        m_bufRecheck = 1;
    m_bufPos = static_cast<int32_t>(target);
}

void DRV_PltCut::AfterWrite()
{
    if (!m_buffer)
        return;
    // Whoever wrote, the window no longer holds what the file holds, and the driver stands
    // where the writing ended, as it would without the window.
    m_bufLoaded = m_bufFill = m_bufRecheck = 0;
    m_bufPos = m_filePos = static_cast<int32_t>(CLS_BFile::GetPosition());
}

long DRV_PltCut::Seek(long offset, int origin)
{
    if (!m_buffer) {
        if (FlushOut() != 1)
            return -1;
        return static_cast<long>(CLS_BFile::Seek(offset, static_cast<uint32_t>(origin)));
    }
    TakeFilePosition();
    long target = offset;
    if (origin == 1)
        target = m_bufPos + offset;
    else if (origin == 2)
        target = static_cast<long>(CLS_BFile::GetLength()) + offset;
    MoveTo(target);
    LeaveFilePosition();
    return target;
}

long DRV_PltCut::SeekToBegin()
{
    // A scan from the start reads the file afresh.
    FlushOut();
    m_end = 0;
    m_bufLoaded = m_bufFill = m_bufOffset = m_bufPos = m_bufRecheck = 0;
    m_keepFrom = -1;
    m_filePos = CLS_BFile::SeekToBegin() == 0 ? 0 : -1;
    return 0;
}

int DRV_PltCut::Have(int n)
{
    const int64_t end = int64_t(m_bufOffset) + m_bufFill;
    bool inside = m_bufLoaded && m_bufPos >= m_bufOffset && m_bufPos < end;
    if (inside && m_bufRecheck) {
        // Coming back to a window after a seek away: another writer only appends (over the
        // job end), so a window short of the file's end as last known holds what the file
        // holds; one that reaches it is trusted only while the file keeps that length.
        if (end >= static_cast<int64_t>(m_bufLength))
            inside = CLS_BFile::GetLength() == m_bufLength;
        m_bufRecheck = 0;
    }
    if (inside && end - m_bufPos >= n)
        return n;
    // Reading on from the window (at its end, or a record across it) reads kGrowth times as
    // much as the last load, a load after a jump the opening's capacity; not past the file's
    // end as known (a file grown since is read by the next load).
    const bool readingOn = m_bufLoaded && m_bufPos >= m_bufOffset && m_bufPos <= end;
    m_bufLoaded = 0;
    if (m_bufPos < 0)
        return 0;
    int64_t want = readingOn ? std::min<int64_t>(kMaxWindow, kGrowth * int64_t(m_bufAsk)) : m_bufCapacity;
    // The load starts at the piece the search is in when that is near, so that the piece's
    // points, read next, are still in the window.
    int32_t from = m_bufPos;
    if (m_keepFrom >= 0 && m_keepFrom < m_bufPos && m_bufPos - m_keepFrom <= want / 2)
        from = m_keepFrom;
    want = std::min<int64_t>(want, int64_t(m_bufLength) - from + 1);
    want = std::max<int64_t>(want, std::max<int64_t>(m_bufCapacity, int64_t(m_bufPos - from) + n));
    if (want > m_bufRoom) {
        // A larger block: the process's spare full window when it is there and the load is
        // a large one (a small file keeps its small block); the load below reads the window
        // anew, so nothing of the old block is kept. When the heap refuses, the loads go on in
        // the block there is.
        uint8_t* spare = want >= kMaxWindow / 8 ? g_spareWindow.exchange(nullptr) : nullptr;
        if (spare) {
            SvHeapFree(m_buffer);
            m_buffer = spare;
            m_bufRoom = kMaxWindow;
        } else if (void* grown = SvHeapRealloc(m_buffer, size_t(want) + 256)) {
            m_buffer = static_cast<uint8_t*>(grown);
            m_bufRoom = static_cast<int32_t>(want);
        } else {
            want = m_bufRoom;
        }
    }
    const int ask = static_cast<int>(want);
    if (CLS_BFile::Seek(from, 0) != from) {
        m_filePos = -1;
        return 0;
    }
    const int got = DRV_FileFather::Read(m_buffer, ask);
    m_filePos = got >= 0 ? from + got : -1;
    if (got <= m_bufPos - from)
        return 0;
    m_bufOffset = from;
    m_bufFill = got;
    m_bufLoaded = 1;
    m_bufRecheck = 0;
    m_bufAsk = ask;
    ++m_loads;
    // The length is asked for at the opening and known again from a load that comes up short
    // (the file ends there, as read under the load's lock); only a full load that reaches the
    // end it knows asks the system: a call per load made every piece's re-read slow.
    if (got < ask)
        m_bufLength = static_cast<uint32_t>(from + got);
    else if (int64_t(from) + got >= int64_t(m_bufLength))
        m_bufLength = CLS_BFile::GetLength();
    const int left = m_bufOffset + got - m_bufPos;
    return left < n ? left : n;
}

bool DRV_PltCut::EndRecordStale()
{
    return CLS_BFile::GetLength() != m_bufLength;
}

int DRV_PltCut::Read(void* buffer, int n)
{
    if (!m_buffer)
        return FlushOut() == 1 ? DRV_FileFather::Read(buffer, n) : -1;
    TakeFilePosition();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int done = 0;
    while (done < n) {
        int k = Have(1);
        if (k <= 0)
            break;
        k = m_bufOffset + m_bufFill - m_bufPos;
        if (k > n - done)
            k = n - done;
        std::memcpy(out + done, m_buffer + (m_bufPos - m_bufOffset), static_cast<size_t>(k));
        done += k;
        m_bufPos += k;
    }
    LeaveFilePosition();
    return done;
}

int DRV_PltCut::Write(const void* buffer, int n)
{
    if (!m_buffer) {
        // While the caller holds the lock nobody else writes the file: the records gather here
        // and go out in large writes (one system call per record made a large file slow).
        if (m_lockHeld && m_write && n >= 0 && n <= kOutRoom) {
            if (!m_out)
                m_out = static_cast<uint8_t*>(SvHeapAlloc(kOutRoom));
            if (m_out && (m_outFill + n <= kOutRoom || FlushOut() == 1)) {
                std::memcpy(m_out + m_outFill, buffer, static_cast<size_t>(n));
                m_outFill += n;
                return n;
            }
        }
        if (FlushOut() != 1)
            return -1;
        return DRV_FileFather::Write(buffer, n);
    }
    // Writing after reading continues at the driver's position; what the window held of the
    // file is no longer what the file holds (AfterWrite drops it).
    TakeFilePosition();
    const int32_t at = m_bufPos;
    CLS_BFile::Seek(at, 0);
    const int written = DRV_FileFather::Write(buffer, n);
    m_bufPos = written > 0 ? at + written : at;
    m_filePos = -1;
    LeaveFilePosition();
    return written;
}

int DRV_PltCut::FlushOut()
{
    if (m_outFill == 0)
        return m_outFailed ? 0 : 1;
    const int n = m_outFill;
    m_outFill = 0;
    if (DRV_FileFather::Write(m_out, n) != n)
        m_outFailed = 1;
    return m_outFailed ? 0 : 1;
}

int DRV_PltCut::Lock(long start, long length)
{
    FlushOut();
    // What another writer did before the lock is read from the file.
    m_bufLoaded = m_bufFill = m_bufRecheck = 0;
    return DRV_FileFather::Lock(start, length);
}

int DRV_PltCut::UnLock()
{
    const int ok = FlushOut();
    DRV_FileFather::UnLock();
    return ok;
}

int DRV_PltCut::Flush()
{
    const int ok = FlushOut();
    return CLS_BFile::Flush() == 1 && ok == 1 ? 1 : 0;
}

uint32_t DRV_PltCut::GetLength()
{
    FlushOut();
    return CLS_BFile::GetLength();
}

int DRV_PltCut::SetLength(int32_t length)
{
    FlushOut();
    TakeFilePosition();
    const int ok = CLS_BFile::SetLength(length);
    if (m_buffer) {
        m_bufLoaded = m_bufFill = m_bufRecheck = 0;
        m_filePos = -1;
        LeaveFilePosition();
    }
    return ok;
}

int DRV_PltCut::WriteRecord(const PLT_RecordBuf& record)
{
    const int n = static_cast<int>(record.Size());
    return Write(record.Data(), n) == n ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Record writers

int DRV_PltCut::W_Job(const char* styleFile, const char* styleName, int count, int kind,
                      int value)
{
    // Readers take the count as a signed 16-bit number; the kind code is signed 16-bit.
    if (count < 0 || count > 32767 || !FitsI16(kind) || value < -32768 || value > 65535)
        return 0;
    PLT_RecordBuf r(PLT_JOB);
    r.I16(static_cast<int16_t>(kind));
    r.U16(static_cast<uint16_t>(value));
    r.Text(styleFile, PLT_JOB_STYLEFILE);
    r.Text(styleName, PLT_JOB_STYLENAME);
    r.U16(static_cast<uint16_t>(count));
    r.Finish();
    long was = Position();
    SeekToBegin();
    int ok = WriteRecord(r);
    // A writer that starts a file with the job record goes on after it.
    if (was > 0)
        Seek(was, 0);
    return ok;
}

int DRV_PltCut::W_Empty(uint8_t type)
{
    PLT_RecordBuf r(type);
    r.Finish();
    return WriteRecord(r);
}

int DRV_PltCut::W_PieceStart()
{
    return W_Empty(PLT_PIECESTART);
}

int DRV_PltCut::W_JobEnd()
{
    return W_Empty(PLT_JOBEND);
}

int DRV_PltCut::W_FileEnd()
{
    return W_Empty(PLT_FILEEND);
}

int DRV_PltCut::W_NewPage()
{
    return W_Empty(PLT_NEWPAGE);
}

int DRV_PltCut::W_AnotStart()
{
    return W_Empty(PLT_ANOTSTART);
}

int DRV_PltCut::W_AnotEnd()
{
    return W_Empty(PLT_ANOTEND);
}

int DRV_PltCut::W_Point(float x, float y, int pen, int turn, int sm, int st, int drill,
                        int notch, int sNotch, int wNotch, int arc)
{
    const int bits[9] = {pen, turn, sm, st, drill, notch, sNotch, wNotch, arc};
    uint16_t flags = 0;
    for (int i = 0; i < 9; ++i)
        flags = static_cast<uint16_t>(flags | ((bits[i] & 1) << i));
    PLT_RecordBuf r(PLT_POINT);
    r.U16(flags);
    r.F32(x);
    r.F32(y);
    r.Finish();
    return WriteRecord(r);
}

int DRV_PltCut::W_Label(uint8_t type, const char* text, int x, int y, int mode, char size)
{
    if (!FitsI16(x) || !FitsI16(y))
        return 0;
    PLT_RecordBuf r(type);
    r.U16(static_cast<uint16_t>(static_cast<uint8_t>(size) | ((mode & 1) << 15)));
    r.I16(static_cast<int16_t>(x));
    r.I16(static_cast<int16_t>(y));
    r.Chars(text, PLT_LABEL_MAXTEXT);
    r.Finish();
    return WriteRecord(r);
}

int DRV_PltCut::W_GeneralLabel(const char* text, int x, int y, int mode, char size)
{
    return W_Label(PLT_GENERALLABEL, text, x, y, mode, size);
}

int DRV_PltCut::W_StyleLabel(const char* text, int x, int y, int mode, char size)
{
    return W_Label(PLT_STYLELABEL, text, x, y, mode, size);
}

int DRV_PltCut::W_PLT_PieceLabel(const char* text, int x, int y, int mode, char size)
{
    return W_Label(PLT_PIECELABEL, text, x, y, mode, size);
}

int DRV_PltCut::W_PLT_SizeWidth(const char* text, int x, int y, int mode, char size)
{
    return W_Label(PLT_SIZEWIDTH, text, x, y, mode, size);
}

int DRV_PltCut::W_CUT_PieceDir(const char* name, const char* sizeWidth, float x, float y,
                               float length, float width)
{
    PLT_RecordBuf r(PLT_PIECEDIR);
    r.Text(name, PLT_DIR_NAME);
    r.Text(sizeWidth, PLT_DIR_SIZEWIDTH);
    r.F32(x);
    r.F32(y);
    r.F32(length);
    r.F32(width);
    r.Finish();
    return WriteRecord(r);
}

int DRV_PltCut::W_Tool(int tool)
{
    PLT_RecordBuf r(PLT_TOOL);
    r.U16(static_cast<uint16_t>(tool & 31));
    r.Finish();
    return WriteRecord(r);
}

int DRV_PltCut::W_Axes(const tagAPOINT* origin, const tagAPOINT* first, const tagAPOINT* second)
{
    if (!origin || !first || !second)
        return 0;
    const bool atOrigin = second->x == origin->x && second->y == origin->y;
    PLT_RecordBuf r(PLT_AXES);
    r.F32(origin->x);
    r.F32(origin->y);
    r.F32(first->x);
    r.F32(first->y);
    r.F32(atOrigin ? 0.0f : second->x);
    r.F32(atOrigin ? 0.0f : second->y);
    r.Finish();
    return WriteRecord(r);
}

int DRV_PltCut::W_Text(const tagAPOINT*)
{
    // Text points are carried by the piece's label records.
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Whole pieces

long DRV_PltCut::WriteKus(IOKUS& piece, int cutMode)
{
    CLS_IOKUS converted;
    try {
        converted = piece;
    } catch (const std::bad_alloc&) {
        throw TEMemory();
    }
    return WriteKus(converted, cutMode, 0);
}

namespace {

int PenUpPoint(DRV_PltCut& d, float x, float y)
{
    return d.W_Point(x, y, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

int PlainPoint(DRV_PltCut& d, const tagAPOINT& p)
{
    const uint16_t f = p.atr.GetAtr();
    return d.W_Point(p.x, p.y, f, f >> 1, f >> 2, f >> 3, f >> 4, f >> 5, f >> 6, f >> 7, f >> 8);
}

}  // namespace

// A piece: its start record, the style labels, the inner points, the outer boundary (the last
// run of points of the piece) and the labels that name it. The piece's offset, or 0.
long DRV_PltCut::WriteKus(CLS_IOKUS& piece, int cutMode, int array)
{
    const long start = Position();
    if (!W_PieceStart() || !WriteStyleLabels(piece))
        return 0;

    // The contour: the second one when asked for or, with array 0, when there is one.
    const tagAPOINT* points = piece.outline;
    uint32_t count = piece.outlineCount;
    uint32_t split = piece.outlineBoundaryCount;
    if (array == 2 || (array == 0 && piece.secondContour && piece.secondCount)) {
        points = piece.secondContour;
        count = piece.secondCount;
        split = piece.secondBoundaryCount;
    }
    if (!points)
        count = 0;
    if (split > count)
        split = count;

    int lastTool = -1;
    if (!WriteInnerPoints(points, split, count, lastTool) || !WriteBoundaryPoints(points, split, lastTool) ||
        !WritePieceLabels(piece, cutMode))
        return 0;
    return start;
}

int DRV_PltCut::WriteStyleLabels(const CLS_IOKUS& piece)
{
    const uint32_t textCount = piece.texts ? piece.textCount : 0;
    for (uint32_t i = 0; i < textCount; ++i) {
        const CLS_OtherText& t = piece.texts[i];
        if (t.GetRecord() != PLT_STYLELABEL)
            continue;
        int dx, dy;
        LabelDirection(t.GetAngle(), dx, dy);
        if (!PenUpPoint(*this, t.GetPosTxt_X(), t.GetPosTxt_Y()) ||
            !W_StyleLabel(t.GetText(), dx, dy, t.GetMode(), static_cast<char>(t.GetSize())))
            return 0;
    }
    return 1;
}

// Points [split, count): a tool record whenever the pen changes, axes records, texts, and
// annotation start and end records around annotation points.
int DRV_PltCut::WriteInnerPoints(const tagAPOINT* points, uint32_t split, uint32_t count, int& lastTool)
{
    bool annotation = false;
    for (uint32_t i = split; i < count; ++i) {
        const tagAPOINT& p = points[i];
        const uint8_t type = p.atr.GetTypPoint();
        const int pen = p.atr.GetTypPenAll();
        // An axis record takes four outline points: origin, first end, origin, second end.
        const bool axes = type == kAxisPoint && i + 3 < count;
        if (pen != lastTool && !axes) {
            if (!W_Tool(pen))
                return 0;
            lastTool = pen;
        }
        if (axes) {
            if (!W_Axes(&points[i], &points[i + 1], &points[i + 3]))
                return 0;
            i += 3;
            continue;
        }
        if (IsTextType(type)) {
            W_Text(&p);
            continue;
        }
        const bool isAnnotation = type == kAnnotationPoint;
        if (isAnnotation != annotation) {
            if (!(isAnnotation ? W_AnotStart() : W_AnotEnd()))
                return 0;
            annotation = isAnnotation;
        }
        if (!PlainPoint(*this, p))
            return 0;
    }
    return annotation ? W_AnotEnd() : 1;
}

int DRV_PltCut::WriteBoundaryPoints(const tagAPOINT* points, uint32_t split, int& lastTool)
{
    for (uint32_t i = 0; i < split; ++i) {
        const tagAPOINT& p = points[i];
        const int pen = p.atr.GetTypPenAll();
        if (pen != lastTool) {
            if (!W_Tool(pen))
                return 0;
            lastTool = pen;
        }
        if (!PlainPoint(*this, p))
            return 0;
    }
    return 1;
}

// The general labels and the piece-direction records of the piece's texts, then the piece's
// names: a piece label and a size-width label (cut mode 0) or a piece-direction record (cut
// mode 1) unless a text already gave one.
int DRV_PltCut::WritePieceLabels(const CLS_IOKUS& piece, int cutMode)
{
    const char* name = OrEmpty(piece.name1);
    char sizeWidth[PLT_DIR_SIZEWIDTH] = {};
    {
        CLS_String sw(OrEmpty(piece.name2));
        sw += " ";
        sw += OrEmpty(piece.name3);
        strncpy(sizeWidth, OrEmpty(sw.c_str()), PLT_DIR_SIZEWIDTH - 1);
    }

    bool directionWritten = false;
    const uint32_t textCount = piece.texts ? piece.textCount : 0;
    for (uint32_t i = 0; i < textCount; ++i) {
        const CLS_OtherText& t = piece.texts[i];
        if (t.GetRecord() == PLT_GENERALLABEL) {
            int dx, dy;
            LabelDirection(t.GetAngle(), dx, dy);
            if (!PenUpPoint(*this, t.GetPosTxt_X(), t.GetPosTxt_Y()) ||
                !W_GeneralLabel(t.GetText(), dx, dy, t.GetMode(), static_cast<char>(t.GetSize())))
                return 0;
        } else if (t.GetRecord() == PLT_PIECEDIR) {
            if (!W_CUT_PieceDir(name, sizeWidth, t.GetPosTxt_X(), t.GetPosTxt_Y(), t.GetBoxLength(),
                                t.GetBoxWidth()))
                return 0;
            directionWritten = true;
        }
    }

    const FRECT& box = piece.boundaryBox;
    if (cutMode == 0) {
        float l = 200.0f * static_cast<float>(std::strlen(name));
        if (l < 400.0f)
            l = 400.0f;
        return PenUpPoint(*this, box.left, box.bottom) && W_PLT_PieceLabel(name, 1000, 0, 0, 30) &&
               PenUpPoint(*this, box.left + l, box.bottom) && W_PLT_SizeWidth(sizeWidth, 1000, 0, 0, 30);
    }
    if (cutMode == 1 && !directionWritten)
        return W_CUT_PieceDir(name, sizeWidth, box.left, box.bottom, box.right - box.left, box.top - box.bottom);
    return 1;
}

long DRV_PltCut::GetAppendPos()
{
    const long length = static_cast<long>(CLS_BFile::GetLength());
    if (length < 4)
        throw TERead();
    uint8_t tail[4];
    Seek(length - 4, 0);
    if (Read(tail, 4) != 4)
        throw TERead();
    // The usual end: a job-end record and a file-end record.
    if (tail[0] == PLT_JOBEND && tail[1] == 0 && tail[2] == PLT_FILEEND && tail[3] == 0)
        return length - 4;
    // Anything else (a payload may end in those bytes): walk the records from the start.
    long at = 0;
    for (;;) {
        uint8_t header[PLT_HEADER_SIZE];
        Seek(at, 0);
        if (at > length - static_cast<long>(PLT_HEADER_SIZE) || Read(header, 2) != 2)
            throw TERead();
        if (header[0] == PLT_JOBEND || header[0] == PLT_FILEEND) {
            if (at == 0)
                throw TEFormat();
            return at;
        }
        at += PLT_HEADER_SIZE + header[1];
    }
}
