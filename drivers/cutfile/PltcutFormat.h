// The cut file's record layout: one type byte, one length byte, then `length` bytes of payload,
// all numbers little-endian, floats IEEE single precision. Records are built field by field into
// a byte buffer so that the stored layout never depends on how the compiler lays out structures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Record types.
enum PLT_RecordType : uint8_t {
    PLT_JOB = 0,
    PLT_PIECESTART = 1,
    PLT_POINT = 2,
    PLT_GENERALLABEL = 3,
    PLT_JOBEND = 4,
    PLT_FILEEND = 5,
    PLT_NEWPAGE = 6,
    PLT_STYLELABEL = 7,
    PLT_PIECELABEL = 8,
    PLT_SIZEWIDTH = 9,
    PLT_TOOL = 10,
    PLT_AXES = 13,
    PLT_ANOTSTART = 17,
    PLT_ANOTEND = 18,
    PLT_PIECEMARK = 20,
    PLT_PIECEDIR = 23,
    PLT_PIECEHEADER = 24,
    PLT_JOBHEADER = 25
};

// Whole record sizes (header included) and field sizes of the fixed records.
enum : size_t {
    PLT_HEADER_SIZE = 2,
    PLT_JOB_SIZE = 56,
    PLT_POINT_SIZE = 12,
    PLT_TOOL_SIZE = 4,
    PLT_AXES_SIZE = 26,
    PLT_PIECEDIR_SIZE = 64,
    PLT_LABEL_FIXED = 8,        // label record without its text
    PLT_LABEL_MAXTEXT = 248,    // so that the payload stays within 255 bytes
    PLT_JOB_STYLEFILE = 15,     // field bytes, terminator included
    PLT_JOB_STYLENAME = 33,
    PLT_DIR_NAME = 34,
    PLT_DIR_SIZEWIDTH = 12,
    PLT_RECORD_MAX = PLT_HEADER_SIZE + 255
};

// Offsets of the job record's fields (from the type byte).
enum : size_t {
    PLT_JOB_KIND_AT = 2,
    PLT_JOB_VALUE_AT = 4,
    PLT_JOB_STYLEFILE_AT = 6,
    PLT_JOB_STYLENAME_AT = 21,
    PLT_JOB_COUNT_AT = 54
};

// One record being built. The length byte is filled in by Finish().
class PLT_RecordBuf {
public:
    explicit PLT_RecordBuf(uint8_t type)
    {
        std::memset(m_bytes, 0, sizeof m_bytes);
        m_bytes[0] = type;
        m_size = PLT_HEADER_SIZE;
    }
    void U8(uint8_t v) { m_bytes[m_size++] = v; }
    void U16(uint16_t v)
    {
        U8(static_cast<uint8_t>(v & 0xFF));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void F32(float f)
    {
        uint32_t v;
        static_assert(sizeof v == sizeof f, "IEEE single precision float");
        std::memcpy(&v, &f, sizeof v);
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // A zero-terminated text field of `field` bytes holding at most field - 1 characters; the
    // bytes after the terminator stay zero.
    void Text(const char* text, size_t field)
    {
        size_t n = text ? strnlen(text, field - 1) : 0;
        if (n)
            std::memcpy(m_bytes + m_size, text, n);
        m_size += field;
    }
    // Text without terminator, at most `max` characters.
    void Chars(const char* text, size_t max)
    {
        size_t n = text ? strnlen(text, max) : 0;
        if (n)
            std::memcpy(m_bytes + m_size, text, n);
        m_size += n;
    }
    void Finish() { m_bytes[1] = static_cast<uint8_t>(m_size - PLT_HEADER_SIZE); }
    const uint8_t* Data() const { return m_bytes; }
    size_t Size() const { return m_size; }

private:
    uint8_t m_bytes[PLT_RECORD_MAX];
    size_t m_size;
};

// Little-endian readers for record payloads.
inline uint16_t PLT_GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t PLT_GetI16(const uint8_t* p)
{
    return static_cast<int16_t>(PLT_GetU16(p));
}
inline float PLT_GetF32(const uint8_t* p)
{
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}
