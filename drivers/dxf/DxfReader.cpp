// DXF document reader: one pass over the file, pair by pair, building the document in place.
#include "drivers/dxf/DxfReader.h"

#include "common/ShortCopy.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <fast_float.h>

namespace {

DriverReportHook g_report;

// Input is read in large blocks; a line longer than the largest block is kept up to that size
// and the rest of it is dropped, so a damaged file without line ends cannot take all memory.
const size_t kBlockSize = 256 * 1024;
const size_t kMaxLine = 4 * 1024 * 1024;
const size_t kShortLine = 40;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Compares ASCII letters without regard to case, whatever the user's locale.
bool SameText(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (Upper(*a) != Upper(*b))
            return false;
        if (!*a)
            return true;
    }
}

struct WordEntry {
    const char* text;
    int32_t number;
};

const WordEntry kEntityWords[] = {
    {"SECTION", DXFW_SECTION}, {"ENDSEC", DXFW_ENDSEC}, {"EOF", DXFW_EOF},
    {"CLASS", DXFW_CLASS}, {"TABLE", DXFW_TABLE}, {"ENDTAB", DXFW_ENDTAB},
    {"LTYPE", DXFW_LTYPE}, {"LAYER", DXFW_LAYER}, {"VIEW", DXFW_VIEW}, {"UCS", DXFW_UCS},
    {"DWGMGR", DXFW_DWGMGR}, {"APPID", DXFW_APPID}, {"DIMSTYLE", DXFW_DIMSTYLE},
    {"VPORT", DXFW_VPORT}, {"STYLE", DXFW_STYLE}, {"BLOCK_RECORD", DXFW_BLOCK_RECORD},
    {"BLOCK", DXFW_BLOCK}, {"ENDBLK", DXFW_ENDBLK},
    {"POINT", DXFW_POINT}, {"LINE", DXFW_LINE}, {"CIRCLE", DXFW_CIRCLE},
    {"ELLIPSE", DXFW_ELLIPSE}, {"ARC", DXFW_ARC}, {"TRACE", DXFW_TRACE}, {"SOLID", DXFW_SOLID},
    {"POLYLINE", DXFW_POLYLINE}, {"VERTEX", DXFW_VERTEX}, {"SEQEND", DXFW_SEQEND},
    {"LWPOLYLINE", DXFW_LWPOLYLINE}, {"SPLINE", DXFW_SPLINE}, {"TEXT", DXFW_TEXT},
    {"SHAPE", DXFW_SHAPE}, {"INSERT", DXFW_INSERT}, {"ATTDEF", DXFW_ATTDEF},
    {"ATTRIB", DXFW_ATTRIB}, {"VIEWPORT", DXFW_VIEWPORT},
};

const WordEntry kSectionWords[] = {
    {"HEADER", DXFW_HEADER}, {"CLASSES", DXFW_CLASSES}, {"TABLES", DXFW_TABLES},
    {"LTYPE", DXFW_LTYPE}, {"LAYER", DXFW_LAYER}, {"VIEW", DXFW_VIEW}, {"UCS", DXFW_UCS},
    {"DWGMGR", DXFW_DWGMGR}, {"APPID", DXFW_APPID}, {"DIMSTYLE", DXFW_DIMSTYLE},
    {"BLOCKS", DXFW_BLOCKS}, {"VPORT", DXFW_VPORT}, {"STYLE", DXFW_STYLE},
    {"BLOCK_RECORD", DXFW_BLOCK_RECORD}, {"ENTITIES", DXFW_ENTITIES}, {"OBJECTS", DXFW_OBJECTS},
};

// Compares ASCII letters without regard to case; trailing blanks of text do not count.
bool SameWord(const char* word, const char* text)
{
    for (; *word; ++word, ++text)
        if (Upper(*text) != *word)
            return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    return *text == '\0';
}

template <size_t N>
int32_t LookUp(const WordEntry (&table)[N], const char* text)
{
    const char first = Upper(text[0]);
    for (const WordEntry& w : table)
        if (w.text[0] == first && SameWord(w.text, text))
            return w.number;
    return 0;
}

const char* SkipBlanks(const char* s, const char* end)
{
    while (s < end && (*s == ' ' || *s == '\t'))
        ++s;
    if (s < end && *s == '+')
        ++s;
    return s;
}

// Leading decimal number of a line (blanks and a sign allowed), as atoi takes it; 0 when there
// is none. Values beyond the int range are clamped.
[[gnu::always_inline]] inline int64_t LeadingInteger(const char* s, const char* end)
{
    while (s < end && (*s == ' ' || *s == '\t'))
        ++s;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) {
        negative = *s == '-';
        ++s;
    }
    int64_t v = 0;
    while (s < end && *s >= '0' && *s <= '9') {
        if (v < INT64_C(1) << 40)
            v = v * 10 + (*s - '0');
        ++s;
    }
    return negative ? -v : v;
}

// The first n bytes (1 to 16) of two blocks of at least 16 bytes the same.
inline bool SameWordBytes(const char* a, const char* b, size_t n)
{
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a, 8);
    std::memcpy(&a1, a + 8, 8);
    std::memcpy(&b0, b, 8);
    std::memcpy(&b1, b + 8, 8);
    const uint64_t m0 = n >= 8 ? ~UINT64_C(0) : (UINT64_C(1) << (8 * n)) - 1;
    const uint64_t m1 = n >= 16 ? ~UINT64_C(0) : n <= 8 ? 0 : (UINT64_C(1) << (8 * (n - 8))) - 1;
    return ((a0 ^ b0) & m0) == 0 && ((a1 ^ b1) & m1) == 0;
}

// The digits that open eight bytes of text (read as a little-endian word) taken into m; their
// count.
[[gnu::always_inline]] inline int TakeDigits(uint64_t eight, uint64_t& m)
{
    static const uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // A byte below '0' borrows, one above '9' carries into its top bit; the lowest such byte
    // ends the run (a borrow or carry only runs on into the bytes after it).
    const uint64_t other = ((eight + 0x4646464646464646) | (eight - 0x3030303030303030)) & 0x8080808080808080;
    const int n = other ? __builtin_ctzll(other) >> 3 : 8;
    if (n == 0)
        return 0;
    // The run moved to the top, '0's below it: fast_float's eight-digit step reads its value.
    if (n < 8)
        eight = (eight << (8 * (8 - n))) | (UINT64_C(0x3030303030303030) >> (8 * n));
    m = m * kScale[n] + fast_float::parse_eight_digits_unrolled(eight);
    return n;
}

// The digits at s up to end taken into m; where they end.
[[gnu::always_inline]] inline const char* ScanDigits(const char* s, const char* end, uint64_t& m)
{
    while (end - s >= 8) {
        uint64_t eight;
        std::memcpy(&eight, s, 8);
        const int n = TakeDigits(eight, m);
        s += n;
        if (n < 8)
            return s;
    }
    while (s < end && unsigned(*s - '0') <= 9) {
        m = m * 10 + unsigned(*s - '0');
        ++s;
    }
    return s;
}

// The plain decimal numbers of a drawing ("-12.345678", "91.88495165308662": no exponent, at
// most 19 digits) come out exactly as from_chars gives them. A mantissa up to 2^53 with at most
// 22 decimals is exact as a double, and so is the power of ten: one division rounds correctly.
// A longer mantissa (the 17 digits of shortest round-trip writers) is rounded by fast_float's
// Eisel-Lemire step, as from_chars does; the few it cannot decide are left to from_chars.
// Where the number ends; null for anything else, which from_chars then reads.
[[gnu::always_inline]] inline const char* ScanPlainDecimal(const char* s, const char* end, double& out)
{
    static const double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = s < end && *s == '-';
    if (negative)
        ++s;
    uint64_t m = 0;
    const char* first = s;
    s = ScanDigits(s, end, m);
    int digits = int(s - first), decimals = 0;
    if (s < end && *s == '.') {
        first = ++s;
        s = ScanDigits(s, end, m);
        decimals = int(s - first);
        digits += decimals;
    }
    if (digits == 0 || digits > 19 || (s < end && (*s == 'e' || *s == 'E')))
        return nullptr;
    if (m <= (UINT64_C(1) << 53) && decimals <= 22) {
        // Zeros ("0.0", the z of flat drawings) and whole numbers need no division.
        const double v = m == 0 || decimals == 0 ? double(m) : double(m) / kTens[decimals];
        out = negative ? -v : v;
        return s;
    }
    const fast_float::adjusted_mantissa a = fast_float::compute_float<fast_float::binary_format<double>>(-decimals, m);
    if (a.power2 < 0)
        return nullptr;
    fast_float::to_float(negative, a, out);
    return s;
}

}  // namespace

// --- small owned records ---------------------------------------------------------------------

THeaderItem::THeaderItem(const char* itemName) : name(DxfDupText(itemName ? itemName : "")), type(0), x(0), y(0), z(0) {}

THeaderItem::~THeaderItem()
{
    delete[] name;
    if (type == 3)
        delete[] text;
}

DXFHeader::~DXFHeader()
{
    for (uint32_t i = 0; i < count; ++i)
        delete data[i];
}

THeaderItem* DXFHeader::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (SameText(data[i]->name, name))
            return data[i];
    return nullptr;
}

DXFLayer::DXFLayer(const char* layerName, int32_t layerColor)
    : name(DxfDupText(layerName ? layerName : "")), color(layerColor)
{
}

DXFLayer::~DXFLayer() { delete[] name; }

// Layer names folded to upper-case ASCII, each with its first index in the list.
struct DXFLayerIndex {
    std::unordered_map<std::string, uint32_t> first;
    uint32_t indexed = 0;
};

namespace {

std::string LayerKey(const char* name)
{
    std::string k(name);
    for (char& c : k)
        c = Upper(c);
    return k;
}

}  // namespace

DXFLayers::~DXFLayers()
{
    for (uint32_t i = 0; i < count; ++i)
        delete data[i];
    delete m_index;
}

int DXFLayers::Find(const char* name) const
{
    if (!name)
        return -1;
    if (!m_index)
        m_index = new DXFLayerIndex;
    for (; m_index->indexed < count; ++m_index->indexed) {
        const DXFLayer* l = data[m_index->indexed];
        if (l && l->name)
            m_index->first.emplace(LayerKey(l->name), m_index->indexed);
    }
    const auto it = m_index->first.find(LayerKey(name));
    return it == m_index->first.end() ? -1 : int(it->second);
}

const char* DXFLayers::GetName(int i) const
{
    if (i < 0 || uint32_t(i) >= count || !data[i]->name)
        return "";
    return data[i]->name;
}

DXFEntities::~DXFEntities()
{
    for (uint32_t i = 0; i < count; ++i)
        delete data[i];
}

TBlock::~TBlock() { delete[] name; }

int TBlock::GetType() const { return DXFW_BLOCK; }

int TBlock::Read(DXFReader& r)
{
    for (;;) {
        r.ReadPair();
        if (r.code == -1)
            return 0;
        if (r.code == 0)
            break;
        switch (r.code) {
        case 2: {
            char* n = DxfDupText(r.value);
            delete[] name;
            name = n;
            break;
        }
        case 8: layer = int16_t(r.GetLayerIndex(r.value, color)); break;
        case 10: base.x = r.real; break;
        case 20: base.y = r.real; break;
        case 62: color = r.integer; break;
        default: break;
        }
    }
    return r.ReadEntityList(*this, true);
}

DXFBlocks::~DXFBlocks()
{
    for (uint32_t i = 0; i < count; ++i)
        delete data[i];
}

int DXFBlocks::Find(const char* name) const
{
    if (!name)
        return -1;
    for (uint32_t i = 0; i < count; ++i)
        if (data[i]->name && SameText(data[i]->name, name))
            return int(i);
    return -1;
}

DXFClasses::~DXFClasses() {}

int DXFClasses::Read(DXFReader& r)
{
    do
        r.ReadPair();
    while (r.code != -1 && (r.code != 0 || r.word == DXFW_CLASS));
    if (r.code == -1)
        return 0;
    if (r.word != DXFW_ENDSEC) {
        r.ReportError();
        return 0;
    }
    return 1;
}

DXFObjects::~DXFObjects() {}

int DXFObjects::Read(DXFReader& r)
{
    do
        r.ReadPair();
    while (r.code != -1 && !(r.code == 0 && r.word == DXFW_ENDSEC));
    return r.code == -1 ? 0 : 1;
}

// --- the reader ------------------------------------------------------------------------------

DXFReader::DXFReader()
    : stream(nullptr), code(-1), kind(DXFK_OTHER), real(0), integer(0), word(0), lineCount(0),
      header(nullptr), layers(nullptr), blocks(nullptr), entities(nullptr), codePage(0),
      unmappedTexts(0), reportCount(0), m_buf(nullptr), m_bufSize(0), m_pos(0), m_end(0),
      m_atEof(false), m_lineText(""), m_lineLength(0), m_eofReported(false), m_lastLayer(-1)
{
    value[0] = '\0';
}

DXFReader::DXFReader(const char* file, int fd) : DXFReader()
{
    Open(file, fd);
}

DXFReader::~DXFReader()
{
    delete header;
    delete layers;
    delete blocks;
    delete entities;
    Close();
    std::free(m_buf);
}

int DXFReader::Open(const char* file, int fd)
{
    if (stream)
        return 0;
    // Binary reading: line ends (LF or CR LF) are taken off by the line reader itself.
    if (fd == 0) {
        if (!file)
            return 0;
        fd = _sopen(file, _O_RDONLY | _O_BINARY, _SH_DENYNO);
        if (fd == -1)
            return 0;
    } else {
        _setmode(fd, _O_BINARY);
    }
    stream = _fdopen(fd, "rb");
    if (!stream) {
        _close(fd);
        return 0;
    }
    m_pos = m_end = 0;
    m_atEof = false;
    return 1;
}

int DXFReader::Close()
{
    if (!stream)
        return 1;
    const int rc = std::fclose(stream);
    stream = nullptr;
    return rc;
}

DXFReportHook DXFReader::SetReportHook(DXFReportHook hook, void* context, void** oldContext)
{
    return g_report.Set(hook, context, oldContext);
}

void DXFReader::ReportError()
{
    ++reportCount;
    const char* fmt = "Error on line %u, code %u, value %s";
    const unsigned shownCode = unsigned(uint32_t(int32_t(code)));
    const int n = std::snprintf(nullptr, 0, fmt, unsigned(lineCount), shownCode, value);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::snprintf(&text[0], size_t(n) + 1, fmt, unsigned(lineCount), shownCode, value);
    g_report.Show(text.c_str(), "DXF Import", MB_OK);
}

void DXFReader::ReportEntity(int type) const
{
    ++reportCount;
    const char* name = "an";
    for (const WordEntry& w : kEntityWords)
        if (w.number == type)
            name = w.text;
    char text[160];
    std::snprintf(text, sizeof text, "Error in %s entity: a number is out of range, the entity is left out", name);
    g_report.Show(text, "DXF Import", MB_OK);
}

uint8_t DXFReader::KindOf(int c)
{
    if (c < 10)
        return DXFK_TEXT;
    if (c < 60)
        return DXFK_REAL;
    if (c < 100)
        return DXFK_INTEGER;
    if (c < 140)
        return DXFK_TEXT;
    if (c < 170)
        return DXFK_REAL;
    if (c < 300)
        return DXFK_INTEGER;
    if (c < 1010)
        return DXFK_TEXT;
    if (c < 1060)
        return DXFK_REAL;
    if (c < 1080)
        return DXFK_INTEGER;
    return DXFK_OTHER;
}

namespace {

// KindOf as a table over the codes that have a kind of their own: looked up at every pair.
struct KindTable {
    uint8_t kinds[1080];
    KindTable()
    {
        for (int c = 0; c < 1080; ++c)
            kinds[c] = DXFReader::KindOf(c);
    }
};

const KindTable g_kinds;

inline uint8_t FastKind(int c)
{
    if (unsigned(c) < sizeof g_kinds.kinds)
        return g_kinds.kinds[c];
    return DXFReader::KindOf(c);
}

}  // namespace

int32_t DXFReader::EntityWord(const char* text)
{
    const char c = Upper(text[0]);
    if (c < 'A' || c > 'Z')
        return 0;
    return LookUp(kEntityWords, text);
}

int32_t DXFReader::SectionWord(const char* text) { return LookUp(kSectionWords, text); }

bool DXFReader::Fill()
{
    if (m_atEof || !stream)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buf, m_buf + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_end == m_bufSize) {
        const size_t grown = m_bufSize ? m_bufSize * 2 : kBlockSize;
        char* p = static_cast<char*>(std::realloc(m_buf, grown));
        if (!p)
            throw std::bad_alloc();
        m_buf = p;
        m_bufSize = grown;
    }
    const size_t n = std::fread(m_buf + m_end, 1, m_bufSize - m_end, stream);
    if (n == 0) {
        m_atEof = true;
        return false;
    }
    m_end += n;
    return true;
}

[[gnu::always_inline]] inline bool DXFReader::NextLine()
{
    // Nearly every line of a drawing is a few bytes long: a scan of a short stretch finds its
    // end faster than a call into the runtime's memchr.
    const size_t left = m_end - m_pos;
    const char* start = m_buf + m_pos;
    const char* stop = start + (left < kShortLine ? left : kShortLine);
    const char* q = start;
    for (; stop - q >= 8; q += 8) {
        // Eight bytes at a time: the first line feed is the lowest zero byte of the word.
        uint64_t eight;
        std::memcpy(&eight, q, 8);
        const uint64_t lf = eight ^ 0x0A0A0A0A0A0A0A0A;
        const uint64_t zero = (lf - 0x0101010101010101) & ~lf & 0x8080808080808080;
        if (zero) {
            q += __builtin_ctzll(zero) >> 3;
            break;
        }
    }
    for (; q < stop; ++q)
        if (*q == '\n') {
            size_t n = size_t(q - start);
            m_pos += n + 1;
            while (n && start[n - 1] == '\r')
                --n;
            m_lineText = start;
            m_lineLength = n;
            return true;
        }
    return NextLongLine();
}

bool DXFReader::NextLongLine()
{
    for (;;) {
        const char* start = m_buf + m_pos;
        const char* nl = m_pos < m_end ? static_cast<const char*>(std::memchr(start, '\n', m_end - m_pos)) : nullptr;
        if (nl) {
            m_lineText = start;
            m_lineLength = size_t(nl - start);
            m_pos = size_t(nl - m_buf) + 1;
            break;
        }
        if (std::memchr(start, '\0', m_end - m_pos)) {
            // No text line holds a NUL byte: from here the file is not a drawing (zeros after a
            // header, a file overwritten). Nothing after it is read, so the damage is said at
            // once instead of after a search through the rest for a line end.
            m_pos = m_end;
            m_atEof = true;
            return false;
        }
        if (m_end - m_pos >= kMaxLine) {
            // An endless line: keep its start, drop the rest up to the next line end.
            m_line.assign(start, kMaxLine);
            m_pos = m_end;
            for (;;) {
                if (!Fill())
                    break;
                const char* e = static_cast<const char*>(std::memchr(m_buf, '\n', m_end));
                if (e) {
                    m_pos = size_t(e - m_buf) + 1;
                    break;
                }
                m_pos = m_end;
            }
            m_lineText = m_line.data();
            m_lineLength = m_line.size();
            break;
        }
        if (!Fill()) {
            if (m_pos >= m_end)
                return false;
            // The last line of a file without a final line end.
            m_lineText = m_buf + m_pos;
            m_lineLength = m_end - m_pos;
            m_pos = m_end;
            break;
        }
    }
    while (m_lineLength && (m_lineText[m_lineLength - 1] == '\r' || m_lineText[m_lineLength - 1] == '\n'))
        --m_lineLength;
    return true;
}

void DXFReader::ReadPair()
{
    code = -1;
    word = 0;
    if (m_eofReported)
        return;
    const int fast = ReadShortPair();
    if (fast == 1)
        return;
    if (fast == 0 && !ReadCodeLine())
        return;
    ReadValue();
}

// Most pairs are a short code line ("  10") and, for coordinates, a plain number: both are
// read straight from the buffer, each up to the line end it must stand before. Anything
// else (and a pair across the buffer's end) takes the general way below.
// 1: the pair was read whole (or the input ended); 2: the code was read and its value line is
// the current line; 0: nothing was taken, the general way reads the pair.
int DXFReader::ReadShortPair()
{
    const char* p = m_buf + m_pos;
    const char* e = m_buf + m_end;
    while (p < e && *p == ' ')
        ++p;
    const char* digits = p;
    int v = 0;
    while (p < e && unsigned(*p - '0') <= 9 && p - digits < 4) {
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (p == digits || p >= e || v == 999 || unsigned(v) >= sizeof g_kinds.kinds)
        return 0;
    if (*p == '\r')
        ++p;
    if (p >= e || *p != '\n')
        return 0;
    m_pos = size_t(p + 1 - m_buf);
    ++lineCount;
    code = int16_t(v);
    const uint8_t k = FastKind(v);
    if (k == DXFK_REAL) {
        const char* s = p + 1;
        double d = 0;
        const char* q = ScanPlainDecimal(s, e, d);
        const size_t n = q ? size_t(q - s) : 0;
        if (q && n <= 32 && q < e && (*q == '\n' || (*q == '\r' && q + 1 < e && q[1] == '\n'))) {
            sv::CopyShort(value, s, n);
            value[n] = '\0';
            m_lineText = s;
            m_lineLength = n;
            m_pos = size_t(q - m_buf) + (*q == '\n' ? 1 : 2);
            ++lineCount;
            kind = k;
            real = d;
            return 1;
        }
    } else if (k == DXFK_TEXT && (v == 0 || v == 8) && e - p > 16) {
        // The entity word and the layer name open every entity of a drawing (VERTEX, CUT): a
        // plain one within 16 bytes is taken from two words at once.
        const char* s = p + 1;
        uint64_t w[2];
        std::memcpy(w, s, 16);
        int at = -1;
        for (int h = 0; h < 2 && at < 0; ++h) {
            const uint64_t lf = w[h] ^ 0x0A0A0A0A0A0A0A0A;
            const uint64_t zero = (lf - 0x0101010101010101) & ~lf & 0x8080808080808080;
            if (zero)
                at = 8 * h + (__builtin_ctzll(zero) >> 3);
        }
        size_t n = at < 0 ? 0 : size_t(at);
        while (n && s[n - 1] == '\r')
            --n;
        // Bytes past the text are masked off; none of the text above 0x7F or a backslash.
        const uint64_t m0 = n >= 8 ? ~UINT64_C(0) : (UINT64_C(1) << (8 * n)) - 1;
        const uint64_t m1 = n >= 16 ? ~UINT64_C(0) : n <= 8 ? 0 : (UINT64_C(1) << (8 * (n - 8))) - 1;
        const uint64_t s0 = w[0] ^ 0x5C5C5C5C5C5C5C5C, s1 = w[1] ^ 0x5C5C5C5C5C5C5C5C;
        const uint64_t odd = (((w[0] | ((s0 - 0x0101010101010101) & ~s0)) & m0) |
                              ((w[1] | ((s1 - 0x0101010101010101) & ~s1)) & m1)) & 0x8080808080808080;
        const char last = n ? s[n - 1] : ' ';
        if (at >= 0 && n && !odd && (v != 0 || (last != ' ' && last != '\t'))) {
            std::memcpy(value, w, 16);
            value[n] = '\0';
            m_lineText = s;
            m_lineLength = n;
            m_pos = size_t(s + at + 1 - m_buf);
            ++lineCount;
            kind = k;
            if (v == 8)
                return 1;
            if (m_wordLength && SameWordBytes(value, m_wordText, m_wordLength + 1)) {
                word = m_wordNumber;
                return 1;
            }
            // Another word: the general way below looks it up and keeps it.
            return 2;
        }
    }
    if (!NextLine()) {
        // Only the value line is missing: the report shows the code that was read.
        m_eofReported = true;
        ReportError();
        code = -1;
        return 1;
    }
    ++lineCount;
    kind = k;
    return 2;
}

// The general way to the next pair's code: lines read up to a code line and its value line (999
// comments skipped); code and kind set. False when the input ended or is damaged (reported).
bool DXFReader::ReadCodeLine()
{
    int64_t c;
    for (;;) {
        if (!NextLine()) {
            m_eofReported = true;
            ReportError();
            return false;
        }
        ++lineCount;
        c = LeadingInteger(m_lineText, m_lineText + m_lineLength);
        if (!NextLine()) {
            // Only the value line is missing: the report shows the code that was read.
            m_eofReported = true;
            code = int16_t(c);
            ReportError();
            code = -1;
            return false;
        }
        ++lineCount;
        if (c != 999)
            break;
    }
    if (int16_t(c) == -1) {
        // -1 marks the end of the input for every loop of the reader: a file that holds it as a
        // code is damaged there, and that is said once, like a file cut short.
        m_eofReported = true;
        code = -1;
        const size_t keep = m_lineLength < sizeof value - 1 ? m_lineLength : sizeof value - 1;
        std::memcpy(value, m_lineText, keep);
        value[keep] = '\0';
        ReportError();
        return false;
    }
    code = int16_t(c);
    kind = FastKind(code);
    return true;
}

// The value line of the current pair read as its kind says: text (with the word numbers of groups
// 0 and 2), real or integer.
void DXFReader::ReadValue()
{
    const char* s = m_lineText;
    const char* end = m_lineText + m_lineLength;
    if (kind == DXFK_TEXT) {
        size_t length = m_lineLength;
        // Writers pad group-0 words ("EOF ", "SECTION "); other readers ignore the blanks.
        if (code == 0)
            while (length && (s[length - 1] == ' ' || s[length - 1] == '\t'))
                --length;
        // Names and words are plain ASCII: they are taken as they stand without a call.
        bool plain = length < sizeof value;
        size_t i = 0;
        for (; i + 8 <= length && plain; i += 8) {
            // Eight bytes at a time: none above 0x7F, no backslash (a zero byte where one was).
            uint64_t eight;
            std::memcpy(&eight, s + i, 8);
            const uint64_t slash = eight ^ 0x5C5C5C5C5C5C5C5C;
            plain = ((eight | ((slash - 0x0101010101010101) & ~slash)) & 0x8080808080808080) == 0;
        }
        for (; i < length && plain; ++i)
            plain = static_cast<unsigned char>(s[i]) < 0x80 && s[i] != '\\';
        if (plain) {
            sv::CopyShort(value, s, length);
            value[length] = '\0';
        } else {
            DecodeText(s, length);
        }
        if (code == 0) {
            // Entities come in long runs of one word (VERTEX): the last word is kept with its
            // terminator, and a value equal to it has its number.
            if (m_wordLength && SameWordBytes(value, m_wordText, m_wordLength + 1)) {
                word = m_wordNumber;
            } else {
                word = EntityWord(value);
                const size_t n = std::strlen(value);
                m_wordLength = 0;
                if (n + 1 <= sizeof m_wordText) {
                    std::memcpy(m_wordText, value, n + 1);
                    m_wordLength = n;
                    m_wordNumber = word;
                }
            }
        } else if (code == 2)
            word = SectionWord(value);
        else if (code >= 100) {
            double d = 0;
            const char* b = SkipBlanks(s, end);
            if (std::from_chars(b, end, d).ec != std::errc() || !std::isfinite(d))
                d = 0;
            real = d;
        }
        return;
    }
    const size_t keep = m_lineLength < sizeof value - 1 ? m_lineLength : sizeof value - 1;
    sv::CopyShort(value, s, keep);
    value[keep] = '\0';
    if (kind == DXFK_REAL) {
        double d = 0;
        const char* b = SkipBlanks(s, end);
        if (ScanPlainDecimal(b, end, d)) {
            real = d;
            return;
        }
        const std::from_chars_result res = std::from_chars(b, end, d);
        if (res.ec == std::errc::invalid_argument) {
            d = 0;
        } else if (res.ec != std::errc() || !std::isfinite(d)) {
            // Infinite, NaN or out of range: a damaged number never reaches the geometry.
            ReportError();
            d = 0;
        }
        real = d;
    } else if (kind == DXFK_INTEGER) {
        int64_t v = LeadingInteger(s, end);
        if (v > INT32_MAX)
            v = INT32_MAX;
        if (v < INT32_MIN)
            v = INT32_MIN;
        integer = int32_t(v);
    }
}

void DXFReader::DecodeText(const char* raw, size_t length)
{
    bool plain = true;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(raw[i]);
        if (ch >= 0x80 || (ch == '\\' && i + 2 < length && Upper(raw[i + 1]) == 'U' && raw[i + 2] == '+')) {
            plain = false;
            break;
        }
    }
    if (plain || (codePage == 0 && std::memchr(raw, '\\', length) == nullptr) ||
        (codePage == GetACP() && std::memchr(raw, '\\', length) == nullptr)) {
        const size_t keep = length < sizeof value - 1 ? length : sizeof value - 1;
        sv::CopyShort(value, raw, keep);
        value[keep] = '\0';
        return;
    }
    const UINT from = codePage ? codePage : CP_ACP;
    const int wn = MultiByteToWideChar(from, 0, raw, int(length), nullptr, 0);
    std::wstring wide(size_t(wn > 0 ? wn : 0), L'\0');
    if (wn > 0)
        MultiByteToWideChar(from, 0, raw, int(length), &wide[0], wn);
    // \U+XXXX stands for a character the file's code page could not hold.
    std::wstring out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'\\' && i + 2 < wide.size() && (wide[i + 1] == L'U' || wide[i + 1] == L'u') &&
            wide[i + 2] == L'+') {
            unsigned v = 0;
            size_t k = i + 3;
            for (; k < i + 7 && k < wide.size(); ++k) {
                const wchar_t h = wide[k];
                const int d = (h >= L'0' && h <= L'9') ? h - L'0'
                            : (h >= L'a' && h <= L'f') ? h - L'a' + 10
                            : (h >= L'A' && h <= L'F') ? h - L'A' + 10 : -1;
                if (d < 0)
                    break;
                v = v * 16 + unsigned(d);
            }
            if (k == i + 7) {
                out.push_back(wchar_t(v));
                i += 6;
                continue;
            }
        }
        out.push_back(wide[i]);
    }
    BOOL usedDefault = FALSE;
    const int an = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, out.data(), int(out.size()), nullptr, 0, nullptr, &usedDefault);
    std::string ansi(size_t(an > 0 ? an : 0), '\0');
    if (an > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, out.data(), int(out.size()), &ansi[0], an, nullptr, &usedDefault);
    if (usedDefault)
        ++unmappedTexts;
    const size_t keep = ansi.size() < sizeof value - 1 ? ansi.size() : sizeof value - 1;
    std::memcpy(value, ansi.data(), keep);
    value[keep] = '\0';
}

int DXFReader::FindLayer(const char* name) const { return layers ? layers->Find(name) : -1; }

int DXFReader::FindBlock(const char* name) const { return blocks ? blocks->Find(name) : -1; }

int DXFReader::GetLayerIndex(const char* name, int32_t color)
{
    // Consecutive entities nearly always share a layer: look at the last one first. Layers are
    // only ever appended, so the first match found earlier stays the first match.
    if (layers && m_lastLayer >= 0 && uint32_t(m_lastLayer) < layers->count && layers->data[m_lastLayer]->name) {
        const char* a = layers->data[m_lastLayer]->name;
        const char* b = name;
        while (*a && *a == *b)
            ++a, ++b;
        if (*a == *b || SameText(layers->data[m_lastLayer]->name, name))
            return m_lastLayer;
    }
    int i = FindLayer(name);
    if (i == -1) {
        if (!layers)
            layers = new DXFLayers;
        std::unique_ptr<DXFLayer> l(new DXFLayer(name, color));
        if (!layers->Add(l.get()))
            throw std::bad_alloc();
        l.release();
        i = FindLayer(name);
    }
    m_lastLayer = i;
    return i;
}

void DXFReader::HeaderItemDone(const THeaderItem& item)
{
    if (SameText(item.name, "$ACADVER") && item.type == 3) {
        // From R2007 (AC1021) on every text of the file is UTF-8.
        if (std::strlen(item.text) >= 6 && Upper(item.text[0]) == 'A' && Upper(item.text[1]) == 'C' &&
            std::atoi(item.text + 2) >= 1021)
            codePage = CP_UTF8;
    } else if (SameText(item.name, "$DWGCODEPAGE") && item.type == 3 && codePage != CP_UTF8) {
        const char* t = item.text;
        while (*t && !(*t >= '0' && *t <= '9'))
            ++t;
        const int cp = std::atoi(t);
        codePage = (cp > 0 && IsValidCodePage(UINT(cp))) ? uint32_t(cp) : 0;
    }
}

int DXFReader::ReadHeader()
{
    ReadPair();
    while (code == 9) {
        std::unique_ptr<THeaderItem> item(new THeaderItem(value));
        bool conflict = false;
        for (;;) {
            ReadPair();
            if (code == -1)
                return 0;
            if (code == 0 || code == 9)
                break;
            if (conflict)
                continue;
            bool bad = false;
            if (kind == DXFK_TEXT) {
                if (item->type != 0)
                    bad = true;
                else {
                    item->text = DxfDupText(value);
                    item->type = 3;
                }
            } else if (kind == DXFK_INTEGER) {
                if (item->type != 0)
                    bad = true;
                else {
                    item->integer = integer;
                    item->type = 2;
                }
            } else if (kind == DXFK_REAL) {
                if (code == 10) {
                    if (item->type != 0)
                        bad = true;
                    else {
                        item->x = real;
                        item->type = 4;
                    }
                } else if (code == 20) {
                    if (item->type != 4)
                        bad = true;
                    else {
                        item->y = real;
                        item->type = 5;
                    }
                } else if (code == 30) {
                    if (item->type != 5)
                        bad = true;
                    else {
                        item->z = real;
                        item->type = 6;
                    }
                }
            }
            if (bad) {
                ReportError();
                conflict = true;
            }
        }
        if (!conflict && item->type != 0) {
            if (!header->Add(item.get()))
                throw std::bad_alloc();
            HeaderItemDone(*item.release());
        }
    }
    if (code == 0 && word == DXFW_ENDSEC)
        return 1;
    if (code != -1)
        ReportError();
    return 0;
}

int DXFReader::ReadLayerTable()
{
    ReadPair();
    for (;;) {
        if (code == -1)
            return 0;
        if (code != 0) {
            ReadPair();
            continue;
        }
        if (word == DXFW_ENDTAB)
            return 1;
        if (word != DXFW_LAYER) {
            ReadPair();
            continue;
        }
        std::unique_ptr<DXFLayer> l(new DXFLayer);
        for (;;) {
            ReadPair();
            if (code == -1 || code == 0)
                break;
            if (code == 2) {
                char* n = DxfDupText(value);
                delete[] l->name;
                l->name = n;
            } else if (code == 62) {
                l->color = integer;
            }
        }
        if (!layers->Add(l.get()))
            throw std::bad_alloc();
        l.release();
    }
}

int DXFReader::ReadTables()
{
    for (;;) {
        ReadPair();
        if (code == -1)
            return 0;
        if (code != 0) {
            ReportError();
            return 0;
        }
        if (word == DXFW_ENDSEC)
            return 1;
        ReadPair();
        if (code == -1)
            return 0;
        if (code != 2 || word == 0) {
            ReportError();
            return 0;
        }
        if (word == DXFW_LAYER) {
            if (!layers)
                layers = new DXFLayers;
            ReadLayerTable();
        } else {
            do
                ReadPair();
            while (code != -1 && !(code == 0 && word == DXFW_ENDTAB));
        }
        if (code == -1)
            return 0;
    }
}

int DXFReader::ReadBlocks()
{
    for (;;) {
        ReadPair();
        if (code == -1)
            return 0;
        if (code != 0)
            continue;
        if (word == DXFW_ENDSEC || word == DXFW_ENDBLK)
            return 1;
        if (word == DXFW_BLOCK) {
            std::unique_ptr<TBlock> b(new TBlock);
            if (!b->Read(*this))
                return 0;
            b->Trim();
            if (!blocks->Add(b.get()))
                throw std::bad_alloc();
            b.release();
            // The current pair is the block's ENDBLK: its own pairs are passed over above.
        }
    }
}

void DXFReader::SkipToCode0()
{
    do
        ReadPair();
    while (code != 0 && code != -1);
}

namespace {

template <class E>
TEntity* MakeAndRead(DXFReader& r)
{
    std::unique_ptr<E> e(new E);
    e->Read(r);
    return e.release();
}

}  // namespace

int DXFReader::ReadEntityList(DXFEntities& list, bool inBlock)
{
    if (code != 0)
        return 0;
    for (;;) {
        if (code == -1)
            return 0;
        if (word == (inBlock ? DXFW_ENDBLK : DXFW_ENDSEC)) {
            list.Trim();
            return 1;
        }
        TEntity* e = nullptr;
        switch (word) {
        case DXFW_POINT: e = MakeAndRead<TEntPoint>(*this); break;
        case DXFW_LINE: e = MakeAndRead<TEntLine>(*this); break;
        case DXFW_CIRCLE: e = MakeAndRead<TEntCircle>(*this); break;
        case DXFW_ARC: e = MakeAndRead<TEntArc>(*this); break;
        case DXFW_ELLIPSE: e = MakeAndRead<TEntEllipse>(*this); break;
        case DXFW_POLYLINE: e = MakeAndRead<TEntPolyline>(*this); break;
        case DXFW_LWPOLYLINE: e = MakeAndRead<TEntLWPolyline>(*this); break;
        case DXFW_SPLINE: e = MakeAndRead<TEntSpline>(*this); break;
        case DXFW_TEXT: e = MakeAndRead<TEntText>(*this); break;
        case DXFW_ATTRIB: e = MakeAndRead<TEntAttrib>(*this); break;
        case DXFW_ATTDEF: e = MakeAndRead<TEntAttDef>(*this); break;
        case DXFW_INSERT: e = MakeAndRead<TEntInsert>(*this); break;
        default:
            // VERTEX and SEQEND outside a polyline, and entities the import has no use for.
            SkipToCode0();
            continue;
        }
        if (!list.Add(e)) {
            delete e;
            throw std::bad_alloc();
        }
        // A damaged entity stops on the pair that broke it; the list goes on from the next
        // entity instead of losing the rest of the file.
        if (code != 0 && code != -1)
            SkipToCode0();
    }
}

int DXFReader::Parse()
{
    lineCount = 0;
    if (!stream)
        return 0;
    for (;;) {
        ReadPair();
        if (code == -1)
            return 0;
        if (code != 0) {
            ReportError();
            return 0;
        }
        if (word == DXFW_EOF)
            return 1;
        if (word != DXFW_SECTION) {
            ReportError();
            return 0;
        }
        ReadPair();
        if (code == -1)
            return 0;
        if (code != 2) {
            ReportError();
            return 0;
        }
        switch (word) {
        case DXFW_HEADER:
            if (header) {
                ReportError();
                return 0;
            }
            header = new DXFHeader;
            ReadHeader();
            header->Trim();
            break;
        case DXFW_CLASSES: {
            DXFClasses classes;
            classes.Read(*this);
            break;
        }
        case DXFW_TABLES:
            if (!ReadTables())
                return 0;
            break;
        case DXFW_BLOCKS:
            if (blocks) {
                ReportError();
                return 0;
            }
            blocks = new DXFBlocks;
            ReadBlocks();
            blocks->Trim();
            break;
        case DXFW_ENTITIES:
            if (entities) {
                ReportError();
                return 0;
            }
            entities = new DXFEntities;
            ReadPair();
            ReadEntityList(*entities, false);
            break;
        case DXFW_OBJECTS: {
            DXFObjects objects;
            objects.Read(*this);
            break;
        }
        default:
            // The preview picture and the data-store sections of newer files are part of the
            // format: read over like OBJECTS, not taken for damage.
            if (SameText(value, "THUMBNAILIMAGE") || SameText(value, "ACDSDATA")) {
                DXFObjects other;
                other.Read(*this);
                break;
            }
            ReportError();
            return 0;
        }
        if (code == -1)
            return 0;
    }
}
