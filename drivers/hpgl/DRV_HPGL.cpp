// HPGL plot files: parsing a plot into points, labels and pieces.
#include "drivers/hpgl/DRV_HPGL.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "common/CLS_File.h"
#include "common/SvHeap.h"

namespace {

const double kDegPerRad = 57.29577951308;
const int32_t kFirstCapacity = 1000;
const int32_t kFirstPieces = 500;
// A few bytes of a plot can ask for hundreds of arc points; past this the parse ends as when
// memory runs out, instead of taking all the memory there is.
const int32_t kMaxPoints = 32 * 1024 * 1024;
// Longest parameter text taken as a number; real plots stay far below.
const int kMaxParam = 32;
const int kMaxLabel = 1999;

bool IsUpper(int c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsParamChar(int c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A plain number ([-]digits[.digits], at most 15 digits) at the start of text[0, n), converted
// exactly as strtod converts it, without its cost per call: its length, or 0 when the text does
// not start with one.
inline size_t PlainNumber(const uint8_t* text, size_t n, double& value)
{
    const uint8_t* p = text;
    const uint8_t* const end = text + n;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    uint64_t mantissa = 0;
    const uint8_t* const whole = p;
    while (p < end && static_cast<unsigned>(*p - '0') <= 9)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
    size_t digits = static_cast<size_t>(p - whole), decimals = 0;
    if (p < end && *p == '.') {
        const uint8_t* const fraction = ++p;
        while (p < end && static_cast<unsigned>(*p - '0') <= 9)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p++ - '0');
        decimals = static_cast<size_t>(p - fraction);
        digits += decimals;
    }
    // Exact while the digits fit a double's mantissa and the power of ten is exact.
    if (digits == 0 || digits > 15 || decimals > 22)
        return 0;
    static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double v = static_cast<double>(mantissa);
    if (decimals > 0)
        v /= kPow10[decimals];
    value = negative ? -v : v;
    return static_cast<size_t>(p - text);
}

// A parameter's text as a number: the plain numbers of a plot by PlainNumber, anything else
// by strtod.
double ToNumber(const char* text, int n)
{
    double v;
    if (n > 0 && PlainNumber(reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(n), v) == static_cast<size_t>(n))
        return v;
    return std::strtod(text, nullptr);
}

}  // namespace

// The instruction reader: reads the plot's file (its driver's, from the start) through a
// window of kWindow bytes, so that a large plot costs no copy of its own size.
class DRV_HPGL::Parser {
public:
    // buffer: room for kWindow + kKeep bytes.
    Parser(DRV_HPGL& d, std::vector<uint8_t>& buffer) : m_d(d), m_buf(buffer) {}
    static const size_t kBuffer;

    void Analyse();
    void ManagInstruct();

private:
    enum ParamResult { P_VALUE, P_EMPTY, P_BAD, P_EOF };
    enum ParamEnd { E_MORE, E_DONE, E_EOF };
    // Bytes read at once; bytes before the read position kept for Back across a refill; bytes
    // the plain-number path looks at ahead of the read position.
    static const size_t kWindow = 1 << 20;
    static const size_t kKeep = 16;
    static const size_t kLookahead = 64;

    int Get() { return m_pos < m_size || Refill(1) ? m_buf[m_pos++] : -1; }
    void Back(size_t n) { m_pos = n <= m_pos ? m_pos - n : 0; }
    // At least `need` bytes from the read position in the window, unless the file ends first:
    // false when none is left.
    bool Refill(size_t need);
    // Back to the start of the file.
    void Rewind();
    bool IsEnd(int c) const { return c == ';' || c == '\r' || c == '\n' || c == m_d.m_terminator; }

    int RecognizeInstruct();
    int NextInstructionByte();
    static int Mnemonic(int c, int d);
    bool HasZundInstruction();
    int SkipParams(int code);
    int FindEnd();
    bool PlainParam(float& value, ParamEnd& end);
    ParamResult NextParam(float& value, ParamEnd& end, bool allowEmpty);
    // How the parameter list of one instruction ended.
    struct ParamList {
        int count = 0;               // numbers read
        ParamResult stop = P_VALUE;  // P_VALUE: after a number; else what NextParam gave instead
        bool eof = false;            // the file ended right after the last number
        bool failed = false;         // `take` answered -1
    };
    // Reads the list, handing each number to take(value, index); take answers -1 to stop at
    // once (a failure of its own) or 0 to go on.
    template <class Take> ParamList ReadParams(bool allowEmpty, Take take);
    int ReadS();
    int ReadP(int code);
    int ReadAA(int code);
    int ReadCI();
    int ReadDI();
    int ReadDT();
    int ReadLabelText(char* text);
    int ReadLB();
    int ReadSI();
    int Store(float x, float y, ATR a);

    DRV_HPGL& m_d;
    std::vector<uint8_t>& m_buf;
    size_t m_size = 0;  // bytes of the window read
    size_t m_pos = 0;   // the read position in the window
    bool m_end = false;  // the file has no more bytes
};

const size_t DRV_HPGL::Parser::kBuffer = kKeep + kWindow;

bool DRV_HPGL::Parser::Refill(size_t need)
{
    if (m_size - m_pos >= need)
        return true;
    if (!m_end) {
        const size_t keep = std::min(m_pos, kKeep);
        std::memmove(m_buf.data(), m_buf.data() + m_pos - keep, m_size - m_pos + keep);
        m_size = m_size - m_pos + keep;
        m_pos = keep;
        while (m_size < m_buf.size()) {
            const int32_t n = m_d.CLS_File::IsOpen()
                                  ? m_d.CLS_File::Read(m_buf.data() + m_size, static_cast<uint32_t>(m_buf.size() - m_size))
                                  : 0;
            if (n <= 0) {
                m_end = true;  // a failed read ends the plot where it stands
                break;
            }
            m_size += static_cast<size_t>(n);
        }
    }
    return m_size > m_pos;
}

void DRV_HPGL::Parser::Rewind()
{
    if (m_d.CLS_File::IsOpen())
        m_d.CLS_File::Seek(0, FILE_BEGIN);
    m_size = m_pos = 0;
    m_end = false;
}

void DRV_HPGL::Parser::Analyse()
{
    Rewind();
    int c = Get();
    m_d.m_compact = c == 3 ? 1 : 0;
    if (!m_d.m_compact && c >= 0)
        Back(1);
    if (m_d.m_zundSetting == -1)
        m_d.m_zund = HasZundInstruction() ? 1 : 0;
    else
        m_d.m_zund = m_d.m_zundSetting != 0 ? 1 : 0;
    Rewind();
    if (m_d.m_compact)
        Get();
}

void DRV_HPGL::Parser::ManagInstruct()
{
    m_d.m_pieceStart = 0;
    for (;;) {
        int code = RecognizeInstruct();
        if (code < 0)
            return;
        int r = 0;
        switch (code) {
        case 1: r = ReadS(); break;
        case 2: case 3: case 4: case 5: r = ReadP(code); break;
        case 6: case 7: r = ReadAA(code); break;
        case 8: r = ReadCI(); break;
        case 9: r = ReadDI(); break;
        case 10: r = ReadDT(); break;
        case 11: r = ReadLB(); break;
        case 12: r = ReadSI(); break;
        case 13: r = m_d.m_detection == 0 ? m_d.NewPiece() : 0; break;
        default: r = FindEnd(); break;
        }
        if (r != 0)
            return;
    }
}

int DRV_HPGL::Parser::NextInstructionByte()
{
    int c;
    do {
        c = Get();
    } while (c == '\n' || c == ';' || c == '\r' || c == m_d.m_terminator || c == ' ' || c == '\t');
    return c;
}

int DRV_HPGL::Parser::Mnemonic(int c, int d)
{
    static const struct { char a, b; int code; } table[] = {
        {'S', 'P', 1}, {'P', 'U', 2}, {'P', 'D', 3}, {'P', 'A', 4}, {'P', 'R', 5},
        {'A', 'A', 6}, {'A', 'R', 7}, {'C', 'I', 8}, {'D', 'I', 9}, {'D', 'T', 10},
        {'L', 'B', 11}, {'S', 'I', 12}, {'N', 'R', 13},
    };
    for (const auto& e : table)
        if (e.a == c && e.b == d)
            return e.code;
    return 0;
}

int DRV_HPGL::Parser::RecognizeInstruct()
{
    const int c = NextInstructionByte();
    if (c < 0)
        return -1;
    switch (c) {
    case 'A': case 'C': case 'D': case 'L': case 'N': case 'P': case 'S':
        break;
    default:
        Back(1);
        return 0;
    }
    const int d = Get();
    if (d < 0)
        return -1;
    const int code = Mnemonic(c, d);
    if (code == 0)
        Back(2);
    return code;
}

// The Zund dialect is told by its MS instruction. The plot is walked instruction by instruction
// as ManagInstruct walks it, so that the same two bytes inside a label's text ("RMS", "ITEMS")
// or a parameter list say nothing.
bool DRV_HPGL::Parser::HasZundInstruction()
{
    const char terminator = m_d.m_terminator;  // a DT of the plot changes it on the way
    char text[kMaxLabel + 1];
    bool found = false;
    for (;;) {
        const int c = NextInstructionByte();
        const int d = c < 0 ? -1 : Get();
        if (d < 0)
            break;
        if (c == 'M' && d == 'S') {
            found = true;
            break;
        }
        const int code = Mnemonic(c, d);
        int r;
        if (code == 10)
            r = ReadDT();
        else if (code == 11)
            r = ReadLabelText(text);
        else if (code != 0)
            r = SkipParams(code);
        else {
            Back(2);
            r = FindEnd();
        }
        if (r < 0)
            break;
    }
    m_d.m_terminator = terminator;
    return found;
}

// Passes over the parameters of an instruction of the table as its reader takes them: they end
// at ';', CR, LF or the next mnemonic; any other byte ends the instruction as FindEnd does.
int DRV_HPGL::Parser::SkipParams(int code)
{
    bool first = true;
    for (;;) {
        const int c = Get();
        if (c < 0)
            return -1;
        if (c == ' ' || c == '\t')
            continue;
        if (c == ';' && first && (code == 6 || code == 7))
            return FindEnd();  // an arc's empty list is a bad number: the skip runs on
        first = false;
        if (c == ';' || c == '\r' || c == '\n')
            return 0;
        if (IsUpper(c)) {
            Back(1);
            return 0;
        }
        if (!IsParamChar(c) && c != ',')
            return FindEnd();
    }
}

int DRV_HPGL::Parser::FindEnd()
{
    int uppers = 0;
    for (;;) {
        int c = Get();
        if (c < 0)
            return -1;
        if (IsEnd(c))
            return 0;
        if (m_d.m_compact && IsUpper(c)) {
            if (uppers >= 2) {
                Back(1);
                return 0;
            }
            ++uppers;
        }
    }
}

// The parameter of nearly every plot, a plain number that a separator ends, in one pass where
// it stands: false (nothing read) for anything else (blanks inside it, long numbers, no number),
// which NextParam reads.
inline bool DRV_HPGL::Parser::PlainParam(float& value, ParamEnd& end)
{
    if (m_size - m_pos < kLookahead)
        Refill(kLookahead);
    double plain;
    const size_t length = m_pos < m_size ? PlainNumber(m_buf.data() + m_pos, m_size - m_pos, plain) : 0;
    if (length == 0)
        return false;
    const size_t at = m_pos + length;
    const int c = at < m_size ? m_buf[at] : -1;
    if (c < 0 && !m_end)
        return false;  // a number longer than the look ahead
    if (c < 0)
        end = E_EOF;
    else if (c == ',')
        end = E_MORE;
    else if (c == ';' || c == '\r' || c == '\n' || IsUpper(c))
        end = E_DONE;  // an upper-case letter is the next instruction's, read again
    else
        return false;
    m_pos = c < 0 || IsUpper(c) ? at : at + 1;
    value = static_cast<float>(plain);
    return true;
}

// One parameter. An upper-case letter that ends a parameter list is left for the next
// instruction in both modes: HP-GL lets a mnemonic follow the last number directly.
DRV_HPGL::Parser::ParamResult DRV_HPGL::Parser::NextParam(float& value, ParamEnd& end, bool allowEmpty)
{
    char text[kMaxParam + 1];
    int n = 0;
    bool tooLong = false;
    int c;
    for (;;) {
        c = Get();
        if (c < 0) {
            if (n == 0)
                return P_EOF;
            end = E_EOF;
            break;
        }
        if (c == ' ' || c == '\t')
            continue;
        if (IsParamChar(c)) {
            if (n < kMaxParam)
                text[n++] = static_cast<char>(c);
            else
                tooLong = true;
            while (m_pos < m_size && n < kMaxParam && IsParamChar(m_buf[m_pos]))
                text[n++] = static_cast<char>(m_buf[m_pos++]);
            continue;
        }
        if (n == 0) {
            if (allowEmpty && c == ';')
                return P_EMPTY;
            if (allowEmpty && m_d.m_compact && IsUpper(c)) {
                Back(1);
                return P_EMPTY;
            }
            return FindEnd() < 0 ? P_EOF : P_BAD;
        }
        if (c == ',') {
            end = E_MORE;
            break;
        }
        if (c == ';' || c == '\r' || c == '\n') {
            end = E_DONE;
            break;
        }
        if (IsUpper(c)) {
            Back(1);
            end = E_DONE;
            break;
        }
        return FindEnd() < 0 ? P_EOF : P_BAD;
    }
    if (tooLong) {
        // Not a number of any plot: the instruction is dropped like one with a bad character.
        if (end == E_EOF)
            return P_EOF;
        if (end == E_MORE && FindEnd() < 0)
            return P_EOF;
        return P_BAD;
    }
    text[n] = '\0';
    value = static_cast<float>(ToNumber(text, n));
    return P_VALUE;
}

int DRV_HPGL::Parser::Store(float x, float y, ATR a)
{
    return m_d.AddPoint(tagAPOINT(x, y, a));
}

int DRV_HPGL::Parser::ReadS()
{
    m_d.m_pen = 1;
    bool decided = false;
    int digits = 0;
    for (;;) {
        int c = Get();
        if (c < 0)
            return -1;
        if (c == ';' || c == '\r' || c == '\n')
            return 0;
        if (IsUpper(c)) {
            Back(1);
            return 0;
        }
        if (!decided) {
            if (c == ' ')
                continue;
            decided = true;
            if (c >= '0' && c <= '9') {
                m_d.m_pen = c - '0';
                digits = 1;
            }
            continue;
        }
        if (digits == 1) {
            digits = 2;
            if (c >= '0' && c <= '9')
                m_d.m_pen = m_d.m_pen * 10 + (c - '0');
        }
    }
}

template <class Take>
DRV_HPGL::Parser::ParamList DRV_HPGL::Parser::ReadParams(bool allowEmpty, Take take)
{
    ParamList list;
    for (;;) {
        float v;
        ParamEnd end = E_DONE;
        list.stop = PlainParam(v, end) ? P_VALUE : NextParam(v, end, allowEmpty);
        if (list.stop != P_VALUE)
            return list;
        if (take(v, list.count++) < 0) {
            list.failed = true;
            return list;
        }
        if (end == E_EOF)
            list.eof = true;
        if (end != E_MORE)
            return list;
    }
}

int DRV_HPGL::Parser::ReadP(int code)
{
    if (code == 2)
        m_d.m_penState = 2;
    else if (code == 3)
        m_d.m_penState = 3;
    else if (code == 4)
        m_d.m_coordMode = 4;
    else
        m_d.m_coordMode = 5;
    const bool relative = m_d.m_coordMode == 5;
    ATR a;
    a.SetPen(static_cast<uint16_t>(m_d.m_pen), m_d.m_penState != 2);
    float x = 0.0f;
    // Numbers in pairs: a point for each second one.
    const ParamList list = ReadParams(true, [&](float v, int index) {
        if (index % 2 == 0) {
            x = relative ? v + m_d.m_current.x : v;
            return 0;
        }
        const float y = relative ? v + m_d.m_current.y : v;
        if (m_d.m_detection == 1 && m_d.m_penState == 2 && x == 0.0f && y == 0.0f && m_d.NewPiece() < 0)
            return -1;
        if (Store(x, y, a) < 0)
            return -1;
        m_d.m_current.x = x;
        m_d.m_current.y = y;
        return 0;
    });
    if (list.failed || list.stop == P_EOF)
        return -1;
    if (list.stop == P_EMPTY)
        return Store(m_d.m_current.x, m_d.m_current.y, a);  // the pen moves where it stands
    return list.eof ? -1 : 0;
}

int DRV_HPGL::Parser::ReadAA(int code)
{
    float p[4] = {0.0f, 0.0f, 0.0f, 5.0f};
    const ParamList list = ReadParams(false, [&](float v, int index) {
        if (index < 4)
            p[index] = v;
        return 0;
    });
    const int count = list.count;
    const int result = list.stop == P_EOF || list.eof ? -1 : 0;
    if (count < 3)
        return result;
    tagAPOINT& cur = m_d.m_current;
    float cx = p[0], cy = p[1];
    if (code == 7) {
        cx += cur.x;
        cy += cur.y;
    }
    // Chord and sweep as a plotter clamps them: a chord of 0 would divide by zero, a huge sweep
    // only redraws the same circle.
    float sweep = p[2];
    if (!(std::fabs(sweep) <= 360.0f))
        sweep = sweep < 0 ? -360.0f : 360.0f;
    float chord = std::fabs(p[3]);
    if (!(chord >= 0.5f))
        chord = 0.5f;
    if (chord > 180.0f)
        chord = 180.0f;
    const float r = static_cast<float>(std::hypot(cur.x - cx, cur.y - cy));
    const float s = std::atan2(cur.y - cy, cur.x - cx);
    const double arad = sweep / kDegPerRad;
    const int k = static_cast<int>(std::fabs(sweep) / chord);
    if (m_d.RealocPoints(m_d.m_pointCount + k + 2) < 0)
        return -1;
    if (m_d.m_pointCount > 0) {
        ATR& last = m_d.m_points[m_d.m_pointCount - 1].atr;
        last.SetArc(1);
        last.SetTurn(1);
    }
    ATR a;
    a.SetPen(static_cast<uint16_t>(m_d.m_pen), 1);
    a.SetArc(1);
    a.SetSm(1);
    for (int i = 1; i <= k; ++i) {
        const double angle = i < k ? s + i * (arad / k) : s + arad;
        tagAPOINT pt(static_cast<float>(cx + r * std::cos(angle)), static_cast<float>(cy + r * std::sin(angle)), a);
        if (m_d.AddPoint(pt) < 0)
            return -1;
        cur = pt;
    }
    if (k == 0) {
        tagAPOINT pt(static_cast<float>(cx + r * std::cos(s + arad)), static_cast<float>(cy + r * std::sin(s + arad)), a);
        if (m_d.AddPoint(pt) < 0)
            return -1;
        cur = pt;
    }
    return result;
}

int DRV_HPGL::Parser::ReadCI()
{
    float p[2] = {0.0f, 5.0f};
    const ParamList list = ReadParams(true, [&](float v, int index) {
        if (index < 2)
            p[index] = v;
        return 0;
    });
    if (list.stop == P_EOF)
        return -1;
    if (list.stop == P_EMPTY || list.stop == P_BAD)
        return 0;  // no circle
    const int result = list.eof ? -1 : 0;
    const float radius = p[0];
    if (radius == 0.0f)
        return result;
    float chord = std::fabs(p[1]);
    if (!(chord >= 0.5f))
        chord = 0.5f;
    if (chord > 180.0f)
        chord = 180.0f;
    const int k = static_cast<int>(360.0f / chord);
    const double step = (360.0 / k) / kDegPerRad;
    if (m_d.RealocPoints(m_d.m_pointCount + k + 2) < 0)
        return -1;
    const double start = radius > 0 ? 0.0 : 3.14159265358979;
    const float rr = std::fabs(radius);
    const tagAPOINT centre = m_d.m_current;
    ATR a;
    a.SetPen(static_cast<uint16_t>(m_d.m_pen), 1);
    a.SetArc(1);
    a.SetSm(1);
    for (int i = 0; i <= k; ++i) {
        const double angle = start + i * step;
        ATR pa = a;
        if (i == 0)
            pa.SetUpDown(0);
        if (m_d.AddPoint(tagAPOINT(static_cast<float>(centre.x + rr * std::cos(angle)),
                                   static_cast<float>(centre.y + rr * std::sin(angle)), pa)) < 0)
            return -1;
    }
    ATR ca = centre.atr;
    ca.SetUpDown(0);
    if (m_d.AddPoint(tagAPOINT(centre.x, centre.y, ca)) < 0)
        return -1;
    return result;
}

int DRV_HPGL::Parser::ReadDI()
{
    const ParamList list = ReadParams(true, [&](float v, int index) {
        if (index == 0)
            m_d.m_dirRun = v;
        else if (index == 1)
            m_d.m_dirRise = v;
        return 0;
    });
    if (list.stop == P_EMPTY && list.count == 0) {
        // No parameters: the default direction.
        m_d.m_dirRun = 1.0f;
        m_d.m_dirRise = 0.0f;
    }
    return list.stop == P_EOF || list.eof ? -1 : 0;
}

int DRV_HPGL::Parser::ReadSI()
{
    const ParamList list = ReadParams(true, [&](float v, int index) {
        if (index % 2 == 1) {
            const double size = static_cast<double>(v) * 56.24228321;
            m_d.m_labelSize = std::fabs(size) < 1e9 ? static_cast<int32_t>(size) : 21;
        }
        return 0;
    });
    if (list.stop == P_EMPTY && list.count == 0)
        m_d.m_labelSize = 21;  // no parameters: the default size
    return list.stop == P_EOF || list.eof ? -1 : 0;
}

int DRV_HPGL::Parser::ReadDT()
{
    int candidate = -1;
    bool eof = false;
    for (;;) {
        int c = Get();
        if (c < 0) {
            eof = true;
            break;
        }
        if (candidate < 0 && c != ' ' && c != '\t')
            candidate = c;
        if (c == ';' || c == '\r' || c == '\n')
            break;
    }
    if (candidate == ';')
        m_d.m_terminator = 3;
    else if (candidate >= 0 && candidate != 0 && candidate != 5 && candidate != 27)
        m_d.m_terminator = static_cast<char>(candidate);
    return eof ? -1 : 0;
}

// A label's text up to its terminator into text (room for kMaxLabel + 1): its length, or -1 when
// the plot ends inside it.
int DRV_HPGL::Parser::ReadLabelText(char* text)
{
    int n = 0;
    for (;;) {
        if (n == kMaxLabel)
            break;  // the rest of an over-long label is read as instructions
        int c = Get();
        if (c < 0)
            return -1;
        if (c == static_cast<uint8_t>(m_d.m_terminator))
            break;
        text[n++] = static_cast<char>(c);
    }
    text[n] = '\0';
    return n;
}

int DRV_HPGL::Parser::ReadLB()
{
    char text[kMaxLabel + 1];
    if (ReadLabelText(text) < 0)
        return -1;

    // The label stands where the pen was moved to; the pen-up move itself is not part of the
    // outline. Points of a piece already closed stay where they are.
    tagAPOINT kept = m_d.m_current;
    if (m_d.m_pointCount > 0) {
        const tagAPOINT& last = m_d.m_points[m_d.m_pointCount - 1];
        if (!last.atr.IsPen() && m_d.m_pointCount - 1 >= m_d.m_pieceStart) {
            --m_d.m_pointCount;
            if (m_d.m_pointCount >= 2)
                kept = tagAPOINT(last.x, last.y, ATR());
            else
                kept = tagAPOINT(0.0f, 0.0f, ATR());
        }
    }

    const bool labelDetection = m_d.m_detection == 2 || m_d.m_detection == 3;
    if (m_d.m_zund) {
        if (m_d.m_pieces[m_d.m_pieceCount].labelCount >= 2 && m_d.NewPiece() < 0)
            return -1;
    } else if (labelDetection && m_d.m_labelLimit < 0) {
        if (m_d.m_pieces[m_d.m_pieceCount].labelCount + 1 >= -m_d.m_labelLimit && m_d.NewPiece() < 0)
            return -1;
    }

    HPGL_PIECE& piece = m_d.m_pieces[m_d.m_pieceCount];
    if (piece.labelCount >= HPGL_PIECE::MaxLabels) {
        ++m_d.m_droppedLabels;
    } else {
        const float run = m_d.m_dirRun, rise = m_d.m_dirRise;
        double angle;
        if (run == 0.0f) {
            angle = rise >= 0 ? 1.5707963 : 4.712389;
        } else {
            angle = std::atan(rise / run);
            if (run < 0 && rise > 0)
                angle += 3.1415927;
            else if (run < 0)
                angle -= 3.1415927;
        }
        piece.labels[piece.labelCount].Set(text, &m_d.m_current, 7, static_cast<float>(angle * kDegPerRad), 0,
                                           m_d.m_labelSize, 0, 1);
        ++piece.labelCount;
    }
    m_d.m_current = kept;

    if (!m_d.m_zund && labelDetection && m_d.m_labelLimit > 0 &&
        m_d.m_pieces[m_d.m_pieceCount].labelCount >= m_d.m_labelLimit && m_d.NewPiece() < 0)
        return -1;
    return 0;
}

// ---------------------------------------------------------------------------------------------

void DRV_HPGL::Construct()
{
    m_pen = 1;
    m_penState = 2;
    m_coordMode = -1;
    m_pieceStart = 0;
    m_cursor = 0;
    m_labelSize = 21;
    m_terminator = 3;
    m_pointCapacity = 0;
    m_pointCount = 0;
    m_pieceCount = 0;
    m_points = nullptr;
    m_pieces = nullptr;
    m_pieceCapacity = 0;
    m_dirRun = 0.0f;
    m_dirRise = 0.0f;
    m_compact = 0;
    m_zund = 0;
    m_zundSetting = -1;
    for (bool*& a : m_separation)
        a = nullptr;
    m_detection = -1;
    m_n = 0;
    m_labelLimit = -2;
    m_boundaryFilter = 0;
    m_penUpFilter = 0;
    m_droppedLabels = 0;
}

DRV_HPGL::DRV_HPGL() : DRV_FileFather(0)
{
    Construct();
}

DRV_HPGL::DRV_HPGL(const char* name) : DRV_FileFather(name, 0)
{
    Construct();
    char ext[MAX_PATH];
    m_fileName = CLS_FileName(name ? name : "").GetNameExt(ext, sizeof ext);
    Init();
}

DRV_HPGL::DRV_HPGL(CLS_String& name) : DRV_HPGL(name.c_str())
{
}

DRV_HPGL::DRV_HPGL(CLS_FileName* name) : DRV_HPGL(name ? name->c_str() : nullptr)
{
}

DRV_HPGL::~DRV_HPGL()
{
    FreeParse();
    for (bool*& a : m_separation) {
        delete[] a;
        a = nullptr;
    }
}

void DRV_HPGL::FreeParse()
{
    SvHeapFree(m_points);
    m_points = nullptr;
    delete[] m_pieces;
    m_pieces = nullptr;
    m_pieceCapacity = 0;
    m_pointCapacity = 0;
    m_pointCount = 0;
    m_pieceCount = 0;
}

int DRV_HPGL::SetZundFmt(ZundFmt z)
{
    m_zundSetting = z;
    return 1;
}

int DRV_HPGL::SetSeparationLines(bool* a1, bool* a2, bool* a3, bool* a4, bool* a5, bool* a6, int n)
{
    if (n < 0)
        n = 0;
    bool* given[6] = {a1, a3, a4, a5, a6, a2};
    // Every given array is copied first, so that a refused copy changes nothing.
    bool* copies[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (!given[i] || n == 0)
            continue;
        copies[i] = new (std::nothrow) bool[n];
        if (!copies[i]) {
            for (bool* c : copies)
                delete[] c;
            return 0;
        }
        std::memcpy(copies[i], given[i], static_cast<size_t>(n) * sizeof(bool));
    }
    m_n = n;
    for (int i = 0; i < 6; ++i) {
        if (!given[i])
            continue;
        delete[] m_separation[i];
        m_separation[i] = copies[i];
    }
    return 1;
}

int DRV_HPGL::SetTypeDetectorPiece(TypTerninator t, int a, int b)
{
    m_detection = t;
    if (t == 2 || t == 3)
        m_labelLimit = (b == 0 && a != 0) ? -1 : 1;
    return 1;
}

int DRV_HPGL::SetDecodeTexts(char* t1, char* t2, char* t3, char* t4)
{
    char* t[4] = {t1, t2, t3, t4};
    for (int i = 0; i < 4; ++i)
        if (t[i])
            m_decode[i] = CLS_String(t[i]);
    return 1;
}

int DRV_HPGL::SetBoundaryFilter(int v)
{
    int old = m_boundaryFilter;
    m_boundaryFilter = v;
    return old;
}

int DRV_HPGL::SetPenUpFilter(int v)
{
    int old = m_penUpFilter;
    m_penUpFilter = v;
    return old;
}

void DRV_HPGL::GetInfo(long& a, long& b)
{
    a = 20201;
    b = 797;
}

int DRV_HPGL::Open(char* name)
{
    UnLock();
    Close();
    m_ok = 0;
    FreeParse();
    m_cursor = 0;
    if (!name)
        return 0;
    // The plot is only read: a read-only file (a CD, a read-only share) imports as well.
    SetOption(0, FlagUnbuffered);
    if (CLS_BFile::Open(name, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        FILE_ATTRIBUTE_NORMAL) != 1)
        return 0;
    char ext[MAX_PATH];
    m_fileName = CLS_FileName(name).GetNameExt(ext, sizeof ext);
    Init();
    if (CLS_File::IsOpen())
        SeekToBegin();
    return m_ok;
}

int DRV_HPGL::Init()
{
    m_ok = 0;
    FreeParse();
    m_cursor = 0;
    m_terminator = 3;
    m_dirRun = 0.0f;
    m_dirRise = 0.0f;
    m_labelSize = 21;
    m_compact = 0;
    m_zund = 0;
    m_droppedLabels = 0;
    m_pen = 1;
    m_penState = 2;
    m_coordMode = -1;
    m_pieceStart = 0;
    // Each parse starts at the origin: relative moves of a second parse must not go on from
    // where the first one ended.
    m_current = tagAPOINT();

    m_points = SvHeapAllocArray<tagAPOINT>(kFirstCapacity);
    m_pieces = new (std::nothrow) HPGL_PIECE[kFirstPieces];
    if (!m_points || !m_pieces) {
        FreeParse();
        UnLock();
        Close();
        return 0;
    }
    m_pointCapacity = kFirstCapacity;
    m_pieceCapacity = kFirstPieces;

    // The plot is read and parsed under one lock.
    const bool open = CLS_File::IsOpen();
    if (open && !Lock(0, -1))
        return 0;
    // A plot point takes a dozen bytes or more of text: room for that many saves the copies of
    // growing a large list step by step.
    const size_t length = open ? CLS_File::GetLength() : 0;
    if (length / 12 > static_cast<size_t>(m_pointCapacity))
        RealocPoints(static_cast<int32_t>(std::min<size_t>(length / 12, kMaxPoints / 2)));
    std::vector<uint8_t> window;
    try {
        window.resize(Parser::kBuffer);
    } catch (const std::bad_alloc&) {
        if (open)
            UnLock();
        return 0;
    }
    Parser parser(*this, window);
    parser.Analyse();
    parser.ManagInstruct();
    if (open)
        UnLock();

    m_ok = 1;
    if (m_pieceStart <= m_pointCount - 1)
        NewPiece();
    if (m_pointCount == 0)
        m_ok = 0;
    return m_ok;
}

int DRV_HPGL::NewPiece()
{
    // The open piece is the entry at m_pieceCount, so one more entry must always be there.
    if (m_pieceCount + 1 >= m_pieceCapacity) {
        int32_t cap = m_pieceCapacity * 2;
        HPGL_PIECE* grown = new (std::nothrow) HPGL_PIECE[cap];
        if (!grown)
            return -1;
        for (int32_t i = 0; i < m_pieceCapacity; ++i) {
            grown[i].first = m_pieces[i].first;
            grown[i].last = m_pieces[i].last;
            grown[i].labelCount = m_pieces[i].labelCount;
            for (int j = 0; j < m_pieces[i].labelCount; ++j)
                grown[i].labels[j] = m_pieces[i].labels[j];
        }
        delete[] m_pieces;
        m_pieces = grown;
        m_pieceCapacity = cap;
    }
    HPGL_PIECE& p = m_pieces[m_pieceCount];
    p.first = m_pieceStart;
    p.last = m_pointCount - 1;
    m_pieceStart = m_pointCount;
    ++m_pieceCount;
    return 0;
}

int DRV_HPGL::RealocPoints(int32_t needed)
{
    if (needed < m_pointCapacity)
        return 0;
    if (needed >= kMaxPoints)
        return -1;
    int64_t cap = m_pointCapacity;
    while (cap <= needed)
        cap = cap < 1000000 ? cap * 2 : cap + cap / 2;
    if (cap > kMaxPoints)
        cap = kMaxPoints;
    void* grown = SvHeapRealloc(m_points, static_cast<size_t>(cap) * sizeof(tagAPOINT));
    if (!grown)
        return -1;
    m_points = static_cast<tagAPOINT*>(grown);
    m_pointCapacity = static_cast<int32_t>(cap);
    return 0;
}

int DRV_HPGL::AddPoint(const tagAPOINT& p)
{
    if (m_pointCount + 1 >= m_pointCapacity && RealocPoints(m_pointCount + 1) < 0)
        return -1;
    m_points[m_pointCount++] = p;
    return 0;
}
