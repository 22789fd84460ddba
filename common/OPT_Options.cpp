/*
 * Stores typed settings as text in one INI section and reads them back. Each typed writer formats
 * its value and ends in WriteString; the typed readers, except GetInt, turn their default into the
 * same text form and pass it to GetString, so a missing key and a stored one are parsed alike.
 * OPT_COMM maps a serial port's DCB and a few extra fields onto such a section, loading them when
 * constructed with a file name and storing them when Write is called.
 */
#include "common/OPT_Options.h"
#include "common/OPT_ColorText.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kCommSection[] = "COMM Port";

// Copies text into a fixed field; false (and an empty field) when it does not fit.
bool CopyName(char* field, size_t size, const char* text)
{
    field[0] = 0;
    if (!text)
        return true;
    size_t n = strlen(text);
    // The terminator needs a byte too: a field of 260 takes at most 259 characters.
    if (n >= size)
        return false;
    memcpy(field, text, n + 1);
    return true;
}

}  // namespace

OPT_Options::OPT_Options(const char* file, const char* section)
{
    // One name that does not fit clears both, so a usable file is never paired with a missing
    // section and IsValid gives 0.
    if (!CopyName(file_, sizeof file_, file) || !CopyName(section_, sizeof section_, section)) {
        file_[0] = 0;
        section_[0] = 0;
    }
}

OPT_Options& OPT_Options::operator=(const OPT_Options& other)
{
    if (this != &other) {
        memcpy(file_, other.file_, sizeof file_);
        memcpy(section_, other.section_, sizeof section_);
    }
    return *this;
}

int OPT_Options::WriteString(const char* key, const char* text, uint32_t) const
{
    // An empty file name would make the system pick a file of its own.
    if (!IsValid() || !key)
        return 0;
    // A null text makes the system call delete the key instead of storing an empty value.
    return WritePrivateProfileStringA(section_, key, text, file_) ? 1 : 0;
}

int OPT_Options::WriteInt(const char* key, int value, uint32_t flag) const
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return WriteString(key, text, flag);
}

int OPT_Options::WriteLong(const char* key, long value, uint32_t flag) const
{
    char text[24];
    snprintf(text, sizeof text, "%ld", value);
    return WriteString(key, text, flag);
}

int OPT_Options::WriteChar(const char* key, char ch, uint32_t flag) const
{
    // A zero ch gives an empty text, which GetChar reads back as 0.
    const char text[2] = {ch, 0};
    return WriteString(key, text, flag);
}

int OPT_Options::WriteBool(const char* key, int value, uint32_t flag) const
{
    return WriteString(key, value ? "TRUE" : "FALSE", flag);
}

// Doubles are kept with 9 decimals, "long doubles" with 12. The value is a double: "%Lf"
// would read a long double argument that is not there.
namespace {
// The largest double has 309 digits before the point; with sign, point and 12 decimals that is 323
// characters, so 400 bytes hold any finite value. A temporary of this type lives until the end of
// the full expression, which keeps its text valid during the call it is passed to.
struct DecimalText {
    char text[400];
    DecimalText(double value, int decimals) { snprintf(text, sizeof text, "%.*f", decimals, value); }
};
}  // namespace

int OPT_Options::WriteDouble(const char* key, double value, uint32_t flag) const
{
    return WriteString(key, DecimalText(value, 9).text, flag);
}

int OPT_Options::WriteLongDouble(const char* key, double value, uint32_t flag) const
{
    return WriteString(key, DecimalText(value, 12).text, flag);
}

int OPT_Options::WriteColor(const char* key, COLORREF colour, uint32_t flag) const
{
    return WriteString(key, sv::ColorText(colour).text, flag);
}

DWORD OPT_Options::GetString(const char* key, const char* def, char* out, DWORD size,
                             uint32_t) const
{
    if (!out || size == 0)
        return 0;
    if (!IsValid() || !key) {
        // lstrcpynA cuts the default to size - 1 characters and terminates it, so the length
        // returned excludes the terminator, as it does from GetPrivateProfileStringA.
        lstrcpynA(out, def ? def : "", int(size));
        return DWORD(strlen(out));
    }
    return GetPrivateProfileStringA(section_, key, def ? def : "", out, size, file_);
}

int OPT_Options::GetInt(const char* key, int def, uint32_t) const
{
    if (!IsValid() || !key)
        return def;
    return int(GetPrivateProfileIntA(section_, key, def, file_));
}

long OPT_Options::GetLong(const char* key, long def, uint32_t flag) const
{
    char defText[24], text[100];
    snprintf(defText, sizeof defText, "%li", def);
    GetString(key, defText, text, sizeof text, flag);
    // Stored text that does not start with a number gives 0, not def; def only stands in for a
    // missing key.
    return atol(text);
}

char OPT_Options::GetChar(const char* key, char def, uint32_t flag) const
{
    const char defText[2] = {def, 0};
    char text[100];
    GetString(key, defText, text, sizeof text, flag);
    return text[0];
}

int OPT_Options::GetBool(const char* key, int def, uint32_t flag) const
{
    char text[100];
    GetString(key, def ? "TRUE" : "FALSE", text, sizeof text, flag);
    // The comparison ignores case, but any other stored word, even "1", reads as 0 whatever def
    // is.
    return lstrcmpiA(text, "TRUE") == 0 ? 1 : 0;
}

double OPT_Options::GetDouble(const char* key, double def, uint32_t flag) const
{
    char text[400];
    // The default is rounded to 9 decimals on its way through the text: a def of 1e-10 comes back
    // as 0.
    GetString(key, DecimalText(def, 9).text, text, sizeof text, flag);
    return atof(text);
}

double OPT_Options::GetLongDouble(const char* key, double def, uint32_t flag) const
{
    char text[400];
    GetString(key, DecimalText(def, 12).text, text, sizeof text, flag);
    return atof(text);
}

COLORREF OPT_Options::GetColor(const char* key, COLORREF def, uint32_t flag) const
{
    char text[99];
    GetString(key, sv::ColorText(def).text, text, sizeof text, flag);
    // A missing key returns def itself, since its three components survive the text form: RGB(255,
    // 128, 0) becomes "255 128 0" and back.
    return sv::ParseColorText(text);
}

// --- serial port ---

OPT_COMM::OPT_COMM(const char* file)
    : options(file && *file ? file : "", file && *file ? kCommSection : ""), device(0),
      protocol(0), inBuffer(0), outBuffer(0)
{
    // DCB fields that Read does not set stay zero, and the structure must carry its own length for
    // the Windows comm functions.
    memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (file && *file)
        Read();
}

OPT_COMM& OPT_COMM::operator=(const OPT_COMM& other)
{
    if (this != &other) {
        memcpy(&dcb, &other.dcb, sizeof dcb);
        options = other.options;
        device = other.device;
        protocol = other.protocol;
        inBuffer = other.inBuffer;
        outBuffer = other.outBuffer;
    }
    return *this;
}

int OPT_COMM::Read()
{
    // Only the low byte is kept, so a stored 257 becomes device 1.
    device = uint8_t(options.GetInt("device", 1, 0));
    dcb.BaudRate = DWORD(options.GetLong("baud rate", 9600, 0));
    dcb.ByteSize = BYTE(options.GetInt("byte size", 8, 0));
    // This is the DCB code, not a count: 0 is ONESTOPBIT.
    dcb.StopBits = BYTE(options.GetInt("stop bits", 0, 0));
    dcb.Parity = BYTE(options.GetInt("parity", 0, 0));
    // fBinary is a one-bit field; the mask keeps the lowest bit, so a stored 2 reads as 0.
    dcb.fBinary = DWORD(options.GetInt("binary mode", 1, 0)) & 1;
    dcb.XonChar = char(options.GetInt("XON char", 17, 0));
    dcb.XoffChar = char(options.GetInt("XOFF char", 19, 0));
    dcb.XonLim = WORD(options.GetLong("XON min", 10, 0));
    dcb.XoffLim = WORD(options.GetLong("XOFF max", 10, 0));
    protocol = uint32_t(options.GetInt("Protocol type", 0, 0));
    inBuffer = uint32_t(options.GetInt("InBuf size", 1024, 0));
    outBuffer = uint32_t(options.GetInt("OutBuf size", 1024, 0));
    return 1;
}

int OPT_COMM::Write()
{
    // The initialisers run in order and all of them run, so one failed key does not keep the later
    // ones from being written; the results are judged afterwards. Without a file name every entry
    // is 0.
    const int results[] = {
        options.WriteInt("device", device, 0),
        options.WriteLong("baud rate", long(dcb.BaudRate), 0),
        options.WriteInt("byte size", dcb.ByteSize, 0),
        options.WriteInt("stop bits", dcb.StopBits, 0),
        options.WriteInt("parity", dcb.Parity, 0),
        options.WriteInt("binary mode", int(dcb.fBinary), 0),
        options.WriteInt("XON char", static_cast<signed char>(dcb.XonChar), 0),
        options.WriteInt("XOFF char", static_cast<signed char>(dcb.XoffChar), 0),
        options.WriteLong("XON min", dcb.XonLim, 0),
        options.WriteLong("XOFF max", dcb.XoffLim, 0),
        options.WriteInt("Protocol type", int(protocol), 0),
        options.WriteInt("InBuf size", int(inBuffer), 0),
        options.WriteInt("OutBuf size", int(outBuffer), 0),
    };
    for (int r : results)
        if (!r)
            return 0;
    return 1;
}
