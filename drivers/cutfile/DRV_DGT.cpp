// The DGT digitizer file driver.
#include "drivers/cutfile/DRV_DGT.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/CLS_File.h"

namespace {

// Two key letters, a comma, five characters, a comma, five characters, CR and LF make 16 bytes.
const int kRecordSize = 16;
const int kMinCoord = -9999;
const int kMaxCoord = 99999;

// Record kinds as the writer's flag bits, in the order their records are written.
struct WriterKey {
    short bit;
    const char* key;
};
const WriterKey kWriteOrder[] = {
    {1, "CP"}, {2, "TP"}, {8, "NL"}, {4, "ST"}, {32, "DR"}, {64, "GP"}, {128, "AX"},
};

// The reader's ids, 1 to 10.
const char* const kReadKeys[] = {"CP", "TP", "ST", "NL", "SH", "DR", "GP", "AX", "RO", "JB"};
// An id is the key's index in kReadKeys plus one, which leaves 0 free for "no key". Both lists
// must keep the same order.
enum { ID_CP = 1, ID_TP, ID_ST, ID_NL, ID_SH, ID_DR, ID_GP, ID_AX, ID_RO, ID_JB };

short FlagsFromAtr(const ATR& a)
{
    // An ordinary point (type 0) gets exactly one of NL, TP and CP, and DR or ST are added to it:
    // a pen-down turn point with a drill gives 2 | 32 = 34. A pen-up point is NL whether or not it
    // is a turn. Types without a record kind give 0, which the writers accept and pass over.
    switch (a.GetTypPoint()) {
    case 0: {
        short f;
        if (!a.IsPen())
            f = 8;
        else
            f = a.IsTurn() ? 2 : 1;
        if (a.IsDrill())
            f |= 32;
        if (a.IsSt())
            f |= 4;
        return f;
    }
    case 1:
    case 13:
        return 128;
    case 2:
        return 64;
    default:
        return 0;
    }
}

bool InRange(double v)
{
    // A NaN fails both comparisons and so counts as out of range.
    return v >= kMinCoord && v <= kMaxCoord;
}

// One number field of a record line: at most five characters, as "%5d" reads it. Leaves v as it
// is when the field does not start with a number.
void ParseField(const char* field, int32_t& v)
{
    // Five characters and the terminator. "%d" reads decimal despite leading zeros, so "00120"
    // gives 120.
    char text[6] = {};
    size_t n = 0;
    while (field[n] && field[n] != ',' && field[n] != '\r' && field[n] != '\n' && n < 5)
        ++n;
    std::memcpy(text, field, n);
    int value;
    if (std::sscanf(text, "%d", &value) == 1)
        v = value;
}

}  // namespace

void DRV_DGT::Construct()
{
    m_x = m_y = 0;
    std::memset(m_line, 0, sizeof m_line);
    m_current = DGT{0, 0, 0};
}

DRV_DGT::DRV_DGT() : DRV_FileFather(0)
{
    // Without a name there is no header line to read, so Init is not called here; the named
    // constructors call it after the base class has tried to open the file.
    Construct();
}

DRV_DGT::DRV_DGT(const char* name) : DRV_FileFather(name, 0)
{
    Construct();
    Init();
}

DRV_DGT::DRV_DGT(CLS_String& name) : DRV_FileFather(name.c_str(), 0)
{
    Construct();
    Init();
}

DRV_DGT::DRV_DGT(CLS_FileName* name) : DRV_FileFather(name ? name->c_str() : nullptr, 0)
{
    Construct();
    Init();
}

DRV_DGT::~DRV_DGT()
{
    // The lock is released first because UnLock only reaches the system while the file is still
    // open.
    UnLock();
    Close();
}

void DRV_DGT::GetInfo(long& a, long& b)
{
    a = 1;
    b = 1;
}

int DRV_DGT::ExportCut(CLS_String&)
{
    return 1;
}

int DRV_DGT::ImportCut(CLS_String&)
{
    return 1;
}

IOKUS* DRV_DGT::ReadNextKus(char*, char*, char*, char*)
{
    // The lookups by name and the point readers find nothing in this format: a file holds a single
    // piece, which ReadKus(long) and ReadKusEx(long) deliver.
    return nullptr;
}

IOKUS* DRV_DGT::ReadKus(char*, char*, char*, char*, int)
{
    return nullptr;
}

IOKUS* DRV_DGT::ReadPoints(IOKUS&)
{
    return nullptr;
}

IOKUS* DRV_DGT::ReadPoints(long)
{
    return nullptr;
}

CLS_IOKUS* DRV_DGT::ReadNextKusEx(char*, char*, char*, char*)
{
    return nullptr;
}

CLS_IOKUS* DRV_DGT::ReadKusEx(char*, char*, char*, char*, int)
{
    return nullptr;
}

CLS_IOKUS* DRV_DGT::ReadPointsEx(CLS_IOKUS&)
{
    return nullptr;
}

CLS_IOKUS* DRV_DGT::ReadPointsEx(long)
{
    return nullptr;
}

int DRV_DGT::WritePoints(IOKUS&)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

int DRV_DGT::WritePoint(DGT* d)
{
    if (!d)
        return 0;
    bool any = false;
    for (const WriterKey& k : kWriteOrder)
        any = any || (d->flags & k.bit);
    // A point without a known kind counts as written although nothing goes out, and its
    // coordinates are not checked, so it does not stop the rest of a piece.
    if (!any)
        return 1;
    // The record's fields hold five characters: larger numbers would lengthen the record.
    if (!InRange(d->x) || !InRange(d->y))
        return 0;
    // A point with several kinds becomes several records at the same place: flags 34 at (120, 45)
    // give "TP,00120,00045" and then "DR,00120,00045". When a write fails, the records before it
    // stay in the file.
    for (const WriterKey& k : kWriteOrder) {
        if (!(d->flags & k.bit))
            continue;
        char record[kRecordSize + 1];
        int n = std::snprintf(record, sizeof record, "%s,%05d,%05d%c%c", k.key,
                              static_cast<int>(d->x), static_cast<int>(d->y), 13, 10);
        // The base class refuses writes until the file was made with Create, because the
        // constructors here open it for reading only; such a refusal ends up here as 0.
        if (n != kRecordSize || DRV_FileFather::Write(record, kRecordSize) != kRecordSize)
            return 0;
    }
    return 1;
}

int DRV_DGT::WritePoint(DGT d)
{
    return WritePoint(&d);
}

int DRV_DGT::WritePoint(int x, int y, short flags)
{
    m_current = DGT{x, y, flags};
    return WritePoint(&m_current);
}

int DRV_DGT::WritePoint(tagLPOINT* p, ATR* a)
{
    if (!p || !a)
        return 0;
    m_current = DGT{p->x, p->y, FlagsFromAtr(*a)};
    return WritePoint(&m_current);
}

int DRV_DGT::WritePoint(tagAPOINT* p)
{
    if (!p)
        return 0;
    const short flags = FlagsFromAtr(p->atr);
    // Checked before the conversion: a float far out of range has no integer value.
    if (flags && (!InRange(p->x) || !InRange(p->y)))
        return 0;
    // The conversion cuts off the fraction, so 12.9 is written as 12. Points without flags get 0
    // instead of a conversion, since their range was not checked.
    m_current = DGT{flags ? static_cast<int32_t>(p->x) : 0, flags ? static_cast<int32_t>(p->y) : 0,
                    flags};
    return WritePoint(&m_current);
}

int DRV_DGT::WritePoint(tagLPOINT p, ATR a)
{
    return WritePoint(&p, &a);
}

int DRV_DGT::W_FileEnd()
{
    char record[6];
    // The sixth byte only holds the terminator that snprintf adds; five bytes are written.
    std::snprintf(record, sizeof record, "JB%c%c%c", 13, 10, 26);
    return DRV_FileFather::Write(record, 5) == 5 ? 1 : 0;
}

namespace {

int WriteHeader(DRV_FileFather& file, const char* text)
{
    const int n = static_cast<int>(std::strlen(text));
    if (file.Write(text, n) != n)
        return 0;
    return file.Write("\r\n", 2) == 2 ? 1 : 0;
}

}  // namespace

long DRV_DGT::WriteKus(IOKUS& k, int)
{
    if (k.pointCount == 0 || !k.points || !k.attributes)
        return 0;
    // Without a style name the piece name stands in for it.
    const char* header = k.name4 ? k.name4 : (k.name1 ? k.name1 : "QW");
    if (!WriteHeader(*this, header))
        return 0;
    // The first point that cannot be written ends the export, leaving the header and the earlier
    // records in the file without an end record.
    for (uint32_t i = 0; i < k.pointCount; ++i)
        if (!WritePoint(&k.points[i], &k.attributes[i]))
            return 0;
    return W_FileEnd();
}

int DRV_DGT::WriteKus(CLS_IOKUS& k, char* name, int)
{
    if (k.outlineCount == 0 || !k.outline)
        return 0;
    const char* header = name ? name : (k.name1 ? k.name1 : "QW");
    if (!WriteHeader(*this, header))
        return 0;
    bool axes = false;
    // Two passes over the outline put the axis points ahead of the others while both groups keep
    // their own order.
    for (uint32_t i = 0; i < k.outlineCount; ++i) {
        if (!k.outline[i].atr.IsAxis())
            continue;
        axes = true;
        if (!WritePoint(&k.outline[i]))
            return 0;
    }
    if (!axes) {
        // The made-up axis runs 100 units to the right of the centre: a box from 100 to 300 in x
        // gives points at x 200 and 300 with the same y. The right end is checked too, so that no
        // half axis is written.
        const FRECT& b = k.boundaryBox;
        const float cx = (b.right - b.left) / 2 + b.left;
        const float cy = (b.top - b.bottom) / 2 + b.bottom;
        if (!InRange(cx) || !InRange(cy) || !InRange(cx + 100.0f))
            return 0;
        const int x = static_cast<int>(cx);
        const int y = static_cast<int>(cy);
        if (!WritePoint(x, y, 128) || !WritePoint(x + 100, y, 128))
            return 0;
    }
    for (uint32_t i = 0; i < k.outlineCount; ++i) {
        if (k.outline[i].atr.IsAxis())
            continue;
        if (!WritePoint(&k.outline[i]))
            return 0;
    }
    return W_FileEnd();
}

// ---------------------------------------------------------------------------------------------
// Reading

int DRV_DGT::ReadLine(char* buffer, int size)
{
    if (!buffer) {
        buffer = m_line;
        size = static_cast<int>(sizeof m_line);
    }
    if (size < 1)
        return -1;
    // The read below fetches a whole buffer, usually more than one line, so the start is kept to
    // set the file back to just behind this line.
    const long start = static_cast<long>(CLS_File::GetPosition());
    const int got = DRV_FileFather::Read(buffer, size);
    if (got <= 0) {
        buffer[0] = '\0';
        return -1;
    }
    for (int i = 0; i < got; ++i) {
        if (buffer[i] == '\r') {
            buffer[i] = '\0';
            // For a 16-byte record at position 20 the CR is at index 14, so the next read starts
            // at 20 + 14 + 2 = 36. The byte after the CR is skipped unseen.
            CLS_File::Seek(start + i + 2, 0);  // past the LF
            return i;
        }
    }
    // No line end: the line is unusable, but it stays a terminated text.
    buffer[got < size ? got : size - 1] = '\0';
    return size;
}

int DRV_DGT::SearcheID(char* line, int id)
{
    if (!line || id < 1 || id > 10)
        return 0;
    // Only the first two characters are compared, so whatever follows the key does not matter
    // here.
    return std::strncmp(line, kReadKeys[id - 1], 2) == 0;
}

int DRV_DGT::GetKeyWord(char* line, int id)
{
    if (!SearcheID(line, id))
        return 0;
    // Key and comma, x, comma, y: each number field is read on its own, and one that is not a
    // number keeps the previous value.
    const char* p = line + 2;
    // A line without a comma after the key, such as the end record "JB", leaves the position
    // unchanged.
    if (*p == ',') {
        ++p;
        ParseField(p, m_x);
        // The search for the second comma starts at the x field, so y is found even when x is
        // empty: "CP,,00045" changes only y.
        const char* comma = std::strchr(p, ',');
        if (comma)
            ParseField(comma + 1, m_y);
    }
    return id;
}

int DRV_DGT::GetKeyWord(char* line)
{
    for (int id = 1; id <= 10; ++id)
        if (SearcheID(line, id))
            return GetKeyWord(line, id);
    return 0;
}

int DRV_DGT::F_NextKeyWord(char* buffer, int size)
{
    if (!buffer) {
        buffer = m_line;
        size = static_cast<int>(sizeof m_line);
    }
    const int n = ReadLine(buffer, size);
    // Read failure, a line without a CR and a line without a key all become 0 and close the file.
    // JB has an id of its own, so after a regular end the file stays open.
    int id = (n < 0 || n == size) ? 0 : GetKeyWord(buffer);
    if (!id)
        Close();
    return id;
}

int DRV_DGT::Init()
{
    // The CR has to lie within the first 256 bytes, so a header can have at most 255 characters.
    // Afterwards the file stands at the first record, where ReadKus picks up.
    const int n = ReadLine(m_line, static_cast<int>(sizeof m_line));
    if (n < 0 || n == static_cast<int>(sizeof m_line)) {
        m_ok = 0;
        Close();
        return 0;
    }
    m_header = m_line;
    m_x = m_y = 0;
    m_ok = 1;
    return 1;
}

IOKUS* DRV_DGT::ReadKus(long)
{
    try {
        // The piece is a member that is filled anew on each call, so a pointer returned earlier
        // shows the new content afterwards. The offset argument is not used.
        if (!m_kus.IsFree())
            m_kus.Free();
        const char* header = m_header.c_str();
        if (!m_kus.SetName(header, "-", "-", header, m_name, header))
            return nullptr;
        m_kus.boundaryCount = 0;
        m_kus.filePosition = static_cast<uint32_t>(CLS_File::GetPosition());

        std::vector<tagLPOINT> pts;
        std::vector<ATR> atrs;
        pts.reserve(8192);
        atrs.reserve(8192);
        // The point takes the position that GetKeyWord left in m_x and m_y, so a record with an
        // unreadable field lands on the previous value.
        auto add = [&](int turn, int st, uint8_t type, int pen, int down) {
            ATR a;
            a.SetTurn(turn);
            a.SetSt(st);
            a.SetTypPoint(type);
            a.SetPen(static_cast<uint16_t>(pen), down);
            pts.push_back(tagLPOINT(m_x, m_y));
            atrs.push_back(a);
        };

        for (bool done = false; !done;) {
            switch (F_NextKeyWord(m_line, static_cast<int>(sizeof m_line))) {
            case ID_CP: add(0, 0, 0, 1, 1); break;
            case ID_TP: add(1, 0, 0, 1, 1); break;
            case ID_NL: add(1, 0, 0, 1, 0); break;
            case ID_ST: add(1, 1, 0, 2, 1); break;
            case ID_GP: add(1, 0, 2, 1, 1); break;
            case ID_DR: {
                // A drill is a pen-up point followed by a pen-down point at the same place; a
                // move to the drill's place becomes its first point.
                const bool joinPrevious =
                    !pts.empty() && pts.back().x == m_x && pts.back().y == m_y;
                // After "NL,00120,00045" a "DR,00120,00045" turns the NL point into the pen-up
                // half and adds only the pen-down half. At another place both halves are added, so
                // a drill ends as two points either way.
                if (joinPrevious) {
                    atrs.back().SetDrill(1);
                    atrs.back().SetPen(3, 0);
                }
                add(1, 0, 0, 3, joinPrevious ? 1 : 0);
                atrs.back().SetDrill(1);
                if (!joinPrevious) {
                    add(1, 0, 0, 3, 1);
                    atrs.back().SetDrill(1);
                }
                break;
            }
            case ID_RO:
                // Takes back the last point in the list, whichever record added it; with an empty
                // list nothing happens.
                if (!pts.empty()) {
                    pts.pop_back();
                    atrs.pop_back();
                }
                break;
            case ID_SH:
            case ID_AX:
                // These add no point, but their coordinates have already gone into m_x and m_y.
                // The axis points that WriteKus puts first are therefore not part of a piece read
                // back.
                break;
            default:  // JB, end of file or a line without a key
                done = true;
                break;
            }
        }

        const uint32_t n = static_cast<uint32_t>(pts.size());
        LRECT bounds;
        if (n) {
            bounds.SetMax();
            for (const tagLPOINT& p : pts) {
                if (p.x < bounds.left) bounds.left = p.x;
                if (p.x > bounds.right) bounds.right = p.x;
                // Here y grows upwards: bottom takes the smallest y and top the largest.
                if (p.y < bounds.bottom) bounds.bottom = p.y;
                if (p.y > bounds.top) bounds.top = p.y;
            }
            if (!m_kus.SetPoints(pts.data(), static_cast<int>(n), 0) ||
                !m_kus.SetAttributes(atrs.data(), static_cast<int>(n)))
                return nullptr;
        }
        m_kus.bounds = bounds;
        return &m_kus;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CLS_IOKUS* DRV_DGT::ReadKusEx(long i)
{
    IOKUS* k = ReadKus(i);
    if (!k)
        return nullptr;
    // ReadKus handles its own lack of memory; this guards the copy into the second member, which
    // is likewise overwritten by the next call.
    try {
        m_kusEx = *k;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return &m_kusEx;
}
