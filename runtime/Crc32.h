// Checksums of texts, buffers, streams and files: the CRC-32 of ZIP and PNG (reflected
// polynomial 0xEDB88320), the MD5 digest, and binary buffers written as letters.
#pragma once
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include "common/SvExport.h"

class YRDLL_API Crc32 {
public:
    virtual ~Crc32();

    static const uint32_t TableCrc32[256];

    // Each returns 0 or a Win32 error number; the CRC goes to crc (0 when nothing could be read).
    static DWORD StringCrc32(const char* text, uint32_t& crc);
    static DWORD FileCrc32Streams(const char* name, uint32_t& crc);
    static DWORD FileCrc32Win32(const char* name, uint32_t& crc);
    // Maps the file in views of at most 10 MiB; 24 when its size cannot be read.
    static DWORD FileCrc32Filemap(const char* name, uint32_t& crc);
    static DWORD FileCrc32Assembly(const char* name, uint32_t& crc);
    // false with size 0 when the size of the open file cannot be read.
    static bool GetFileSizeQW(HANDLE file, uint64_t& size);
    // One table step.
    static void CalcCrc32(uint8_t byte, uint32_t& crc)
    {
        crc = (crc >> 8) ^ TableCrc32[(crc ^ byte) & 0xFFu];
    }
};

class YRDLL_API MD5 {
public:
    MD5();
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void computeSum(const void* data, size_t length, uint8_t digest[16]);
    bool compareSum(const void* data, size_t length, const uint8_t expected[16]);
    // 32 lower-case hexadecimal digits on the standard output, no line break.
    static void printSum(const uint8_t digest[16]);
    // The whole stream from its start; false on a read error (the digest is written all the
    // same). On success the stream is rewound again.
    bool computeSum(FILE* stream, uint8_t digest[16]);
    bool compareSum(FILE* stream, const uint8_t expected[16]);
    bool printSum(FILE* stream);

    void MD5Init();
    void MD5Update(const void* data, size_t length);
    void MD5Final(uint8_t digest[16]);
    static void MD5Transform(uint32_t state[4], const uint8_t block[64]);

private:
    struct Context {
        uint32_t state[4];
        uint32_t count[2];  // bytes hashed, low word first
        uint8_t buffer[64];
    };
    Context* m_context;
};

extern "C" {
// Two capital letters per byte (low four bits first), 2 * count characters, no terminator.
YRDLL_API void BuferBinToAscii(const uint8_t* bytes, uint32_t count, char* text);
// The reverse for count characters (an odd last one is ignored); returns count / 2.
YRDLL_API uint32_t BuferAsciiToBin(const char* text, uint32_t count, uint8_t* bytes);
}

class YRDLL_API CLS_HexConvertor {
public:
    CLS_HexConvertor() {}
    ~CLS_HexConvertor() {}

    // At most two hexadecimal digits at the start of text; 0 when it starts with none.
    uint8_t AsciiToByte(const char* text);
    uint16_t AsciiToWord(const char* text);
    uint32_t AsciiToDWord(const char* text);
    // Every character is one hexadecimal place, the last the lowest; a null text gives all
    // bits set.
    uint64_t AsciiToQWord(const char* text);

    // Upper-case hexadecimal digits of a value, zero-padded to its width; null when the buffer
    // is null or too small for them and the terminator.
    char* AsciiToByte(char* buffer, uint32_t size, uint8_t value);
    char* WordToAscii(char* buffer, uint32_t size, uint16_t value);
    char* AsciiToDWord(char* buffer, uint32_t size, uint32_t value);
    char* AsciiToQWord(char* buffer, uint32_t size, uint64_t value);
};
