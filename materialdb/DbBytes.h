// Little- and big-endian numbers inside the table and index files.
#pragma once
#include <cstdint>

namespace dbbytes {

inline uint32_t Get16(const char* p)
{
    // Without the uint8_t casts, a signed char of 0x80 or more would sign-extend and overwrite the
    // higher bits.
    return uint32_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
inline uint32_t Get32(const char* p)
{
    return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) |
           (uint32_t(uint8_t(p[2])) << 16) | (uint32_t(uint8_t(p[3])) << 24);
}
inline uint32_t Get32BE(const char* p)
{
    return (uint32_t(uint8_t(p[0])) << 24) | (uint32_t(uint8_t(p[1])) << 16) |
           (uint32_t(uint8_t(p[2])) << 8) | uint32_t(uint8_t(p[3]));
}
// Bits above the low 16 are dropped without notice: 0x12345 is stored as 45 23.
inline void Put16(char* p, uint32_t v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}
inline void Put32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
inline void Put32BE(char* p, uint32_t v)
{
    // The shift runs 24, 16, 8, 0, so memcmp orders the stored bytes as the unsigned numbers.
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * (3 - i))) & 0xFF);
}

}  // namespace dbbytes
