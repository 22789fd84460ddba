/*
 * Computes CRC-32 over texts and files and MD5 over memory and streams, and turns bytes and
 * numbers into letters or hexadecimal text and back. The file CRC routines differ only in how they
 * fetch the bytes: each runs its body inside Guarded, which presets the register and complements
 * it at the end. An MD5 object carries one message at a time in its context: MD5Init, then
 * MD5Update for each piece, then MD5Final, which also resets it for the next message; computeSum
 * runs that whole chain. The converters at the end keep no state.
 */
#include "runtime/Crc32.h"
#include "common/ScopedWin.h"
#include "common/CLS_File.h"
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

// Indexed by the low byte of the register xored with the input byte; the entry is then xored into
// the register shifted right by eight. The inline CalcCrc32 and the loop in FileCrc32Assembly both
// depend on this reflected layout.
const uint32_t Crc32::TableCrc32[256] = {
    0x00000000u, 0x77073096u, 0xEE0E612Cu, 0x990951BAu, 0x076DC419u, 0x706AF48Fu,
    0xE963A535u, 0x9E6495A3u, 0x0EDB8832u, 0x79DCB8A4u, 0xE0D5E91Eu, 0x97D2D988u,
    0x09B64C2Bu, 0x7EB17CBDu, 0xE7B82D07u, 0x90BF1D91u, 0x1DB71064u, 0x6AB020F2u,
    0xF3B97148u, 0x84BE41DEu, 0x1ADAD47Du, 0x6DDDE4EBu, 0xF4D4B551u, 0x83D385C7u,
    0x136C9856u, 0x646BA8C0u, 0xFD62F97Au, 0x8A65C9ECu, 0x14015C4Fu, 0x63066CD9u,
    0xFA0F3D63u, 0x8D080DF5u, 0x3B6E20C8u, 0x4C69105Eu, 0xD56041E4u, 0xA2677172u,
    0x3C03E4D1u, 0x4B04D447u, 0xD20D85FDu, 0xA50AB56Bu, 0x35B5A8FAu, 0x42B2986Cu,
    0xDBBBC9D6u, 0xACBCF940u, 0x32D86CE3u, 0x45DF5C75u, 0xDCD60DCFu, 0xABD13D59u,
    0x26D930ACu, 0x51DE003Au, 0xC8D75180u, 0xBFD06116u, 0x21B4F4B5u, 0x56B3C423u,
    0xCFBA9599u, 0xB8BDA50Fu, 0x2802B89Eu, 0x5F058808u, 0xC60CD9B2u, 0xB10BE924u,
    0x2F6F7C87u, 0x58684C11u, 0xC1611DABu, 0xB6662D3Du, 0x76DC4190u, 0x01DB7106u,
    0x98D220BCu, 0xEFD5102Au, 0x71B18589u, 0x06B6B51Fu, 0x9FBFE4A5u, 0xE8B8D433u,
    0x7807C9A2u, 0x0F00F934u, 0x9609A88Eu, 0xE10E9818u, 0x7F6A0DBBu, 0x086D3D2Du,
    0x91646C97u, 0xE6635C01u, 0x6B6B51F4u, 0x1C6C6162u, 0x856530D8u, 0xF262004Eu,
    0x6C0695EDu, 0x1B01A57Bu, 0x8208F4C1u, 0xF50FC457u, 0x65B0D9C6u, 0x12B7E950u,
    0x8BBEB8EAu, 0xFCB9887Cu, 0x62DD1DDFu, 0x15DA2D49u, 0x8CD37CF3u, 0xFBD44C65u,
    0x4DB26158u, 0x3AB551CEu, 0xA3BC0074u, 0xD4BB30E2u, 0x4ADFA541u, 0x3DD895D7u,
    0xA4D1C46Du, 0xD3D6F4FBu, 0x4369E96Au, 0x346ED9FCu, 0xAD678846u, 0xDA60B8D0u,
    0x44042D73u, 0x33031DE5u, 0xAA0A4C5Fu, 0xDD0D7CC9u, 0x5005713Cu, 0x270241AAu,
    0xBE0B1010u, 0xC90C2086u, 0x5768B525u, 0x206F85B3u, 0xB966D409u, 0xCE61E49Fu,
    0x5EDEF90Eu, 0x29D9C998u, 0xB0D09822u, 0xC7D7A8B4u, 0x59B33D17u, 0x2EB40D81u,
    0xB7BD5C3Bu, 0xC0BA6CADu, 0xEDB88320u, 0x9ABFB3B6u, 0x03B6E20Cu, 0x74B1D29Au,
    0xEAD54739u, 0x9DD277AFu, 0x04DB2615u, 0x73DC1683u, 0xE3630B12u, 0x94643B84u,
    0x0D6D6A3Eu, 0x7A6A5AA8u, 0xE40ECF0Bu, 0x9309FF9Du, 0x0A00AE27u, 0x7D079EB1u,
    0xF00F9344u, 0x8708A3D2u, 0x1E01F268u, 0x6906C2FEu, 0xF762575Du, 0x806567CBu,
    0x196C3671u, 0x6E6B06E7u, 0xFED41B76u, 0x89D32BE0u, 0x10DA7A5Au, 0x67DD4ACCu,
    0xF9B9DF6Fu, 0x8EBEEFF9u, 0x17B7BE43u, 0x60B08ED5u, 0xD6D6A3E8u, 0xA1D1937Eu,
    0x38D8C2C4u, 0x4FDFF252u, 0xD1BB67F1u, 0xA6BC5767u, 0x3FB506DDu, 0x48B2364Bu,
    0xD80D2BDAu, 0xAF0A1B4Cu, 0x36034AF6u, 0x41047A60u, 0xDF60EFC3u, 0xA867DF55u,
    0x316E8EEFu, 0x4669BE79u, 0xCB61B38Cu, 0xBC66831Au, 0x256FD2A0u, 0x5268E236u,
    0xCC0C7795u, 0xBB0B4703u, 0x220216B9u, 0x5505262Fu, 0xC5BA3BBEu, 0xB2BD0B28u,
    0x2BB45A92u, 0x5CB36A04u, 0xC2D7FFA7u, 0xB5D0CF31u, 0x2CD99E8Bu, 0x5BDEAE1Du,
    0x9B64C2B0u, 0xEC63F226u, 0x756AA39Cu, 0x026D930Au, 0x9C0906A9u, 0xEB0E363Fu,
    0x72076785u, 0x05005713u, 0x95BF4A82u, 0xE2B87A14u, 0x7BB12BAEu, 0x0CB61B38u,
    0x92D28E9Bu, 0xE5D5BE0Du, 0x7CDCEFB7u, 0x0BDBDF21u, 0x86D3D2D4u, 0xF1D4E242u,
    0x68DDB3F8u, 0x1FDA836Eu, 0x81BE16CDu, 0xF6B9265Bu, 0x6FB077E1u, 0x18B74777u,
    0x88085AE6u, 0xFF0F6A70u, 0x66063BCAu, 0x11010B5Cu, 0x8F659EFFu, 0xF862AE69u,
    0x616BFFD3u, 0x166CCF45u, 0xA00AE278u, 0xD70DD2EEu, 0x4E048354u, 0x3903B3C2u,
    0xA7672661u, 0xD06016F7u, 0x4969474Du, 0x3E6E77DBu, 0xAED16A4Au, 0xD9D65ADCu,
    0x40DF0B66u, 0x37D83BF0u, 0xA9BCAE53u, 0xDEBB9EC5u, 0x47B2CF7Fu, 0x30B5FFE9u,
    0xBDBDF21Cu, 0xCABAC28Au, 0x53B39330u, 0x24B4A3A6u, 0xBAD03605u, 0xCDD70693u,
    0x54DE5729u, 0x23D967BFu, 0xB3667A2Eu, 0xC4614AB8u, 0x5D681B02u, 0x2A6F2B94u,
    0xB40BBE37u, 0xC30C8EA1u, 0x5A05DF1Bu, 0x2D02EF8Du,
};

namespace {

const DWORD kDataError = ERROR_CRC;        // 23: the computation ended by an exception
const DWORD kBadLength = ERROR_BAD_LENGTH;  // 24: the file size could not be read
const DWORD kBlock = 4096;
// Must stay a multiple of the 64 KiB allocation granularity, because MapViewOfFile rejects an
// offset that is not aligned to it.
const uint64_t kView = 0xA00000;  // 10 MiB per mapped view

// Only advances the running register. Preset and final complement belong to the caller, so
// consecutive blocks can be fed one after another.
void Update(uint32_t& crc, const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        Crc32::CalcCrc32(p[i], crc);
}

// Others may read the file but not change it while it is summed, so a mapped view cannot
// shrink under the reader.
HANDLE OpenForSum(const char* name)
{
    // Sharing for reading alone also makes the open fail while another process holds the file open
    // for writing.
    return CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The file in 4096-byte blocks; a read error is the result, not a short CRC.
template <typename Step>
DWORD ReadBlocks(HANDLE file, uint32_t& crc, Step step)
{
    uint8_t block[kBlock];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, kBlock, &got, nullptr))
            return GetLastError();
        // A successful read of zero bytes marks the end of the file; a short but non-empty block
        // is still summed.
        if (got == 0)
            return 0;
        step(crc, block, got);
    }
}

// Frame for the file sums: body works on the uncomplemented register and returns 0 or an error
// number. The complement runs on every way out, so a failure before the first byte gives CRC 0,
// and one in the middle leaves the CRC of the bytes summed so far. Exceptions, such as a failed
// allocation, end here as kDataError.
template <typename Body>
DWORD Guarded(uint32_t& crc, Body body)
{
    crc = 0xFFFFFFFFu;
    DWORD result;
    try {
        result = body();
    } catch (...) {
        result = kDataError;
    }
    crc = ~crc;
    return result;
}

}  // namespace

Crc32::~Crc32() {}

// A null text gives the same CRC as an empty one, 0. For "a" (0x61) the index is 0xFF ^ 0x61 =
// 0x9E; 0x00FFFFFF ^ 0x17B7BE43 is 0x174841BC, and its complement 0xE8B7BE43 is the result.
DWORD Crc32::StringCrc32(const char* text, uint32_t& crc)
{
    crc = 0xFFFFFFFFu;
    if (text)
        Update(crc, reinterpret_cast<const uint8_t*>(text), strlen(text));
    crc = ~crc;
    return 0;
}

DWORD Crc32::FileCrc32Streams(const char* name, uint32_t& crc)
{
    return Guarded(crc, [&]() -> DWORD {
        CLS_File file;
        if (!file.Open(name, OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ, 0)) {
            crc = 0xFFFFFFFFu;  // complemented to 0
            // The fallback keeps a failed open from being reported as 0, which callers read as
            // success.
            return file.GetError() ? file.GetError() : DWORD(ERROR_OPEN_FAILED);
        }
        std::vector<uint8_t> block(kBlock);
        for (;;) {
            int32_t got = file.Read(block.data(), kBlock);
            if (got < 0)
                return file.GetError();
            if (got == 0)
                return 0;
            Update(crc, block.data(), size_t(got));
        }
    });
}

DWORD Crc32::FileCrc32Win32(const char* name, uint32_t& crc)
{
    return Guarded(crc, [&]() -> DWORD {
        sv::ScopedHandle file(OpenForSum(name));
        if (!file)
            return GetLastError();
        return ReadBlocks(file.Get(), crc, Update);
    });
}

DWORD Crc32::FileCrc32Assembly(const char* name, uint32_t& crc)
{
    return Guarded(crc, [&]() -> DWORD {
        sv::ScopedHandle file(OpenForSum(name));
        if (!file)
            return GetLastError();
        // The table step as one tight loop with the CRC held in a register.
        return ReadBlocks(file.Get(), crc, [](uint32_t& c, const uint8_t* p, size_t n) {
            // The register is loaded once per block and stored back after the loop, so the next
            // block carries on from it.
            uint32_t r = c;
            const uint8_t* end = p + n;
            while (p != end)
                r = (r >> 8) ^ TableCrc32[(r ^ *p++) & 0xFFu];
            c = r;
        });
    });
}

// Sums the file through one mapped view at a time. Views are taken in ascending order because the
// CRC depends on the order of the bytes.
DWORD Crc32::FileCrc32Filemap(const char* name, uint32_t& crc)
{
    return Guarded(crc, [&]() -> DWORD {
        sv::ScopedHandle file(OpenForSum(name));
        if (!file)
            return GetLastError();
        uint64_t size = 0;
        if (!GetFileSizeQW(file.Get(), size))
            return kBadLength;
        // Windows cannot map an empty file, so it is answered here: the untouched register is
        // complemented to 0, as in the other variants.
        if (size == 0)
            return 0;
        sv::ScopedHandle mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!mapping)
            return GetLastError();
        for (uint64_t offset = 0; offset < size; offset += kView) {
            // The last view is cut to what is left, since a read-only view cannot reach past the
            // end of the file. 25 MiB gives views of 10, 10 and 5 MiB.
            uint64_t length = size - offset < kView ? size - offset : kView;
            const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, DWORD(offset >> 32),
                                             DWORD(offset & 0xFFFFFFFFu), SIZE_T(length));
            if (!view)
                return GetLastError();
            Update(crc, static_cast<const uint8_t*>(view), size_t(length));
            // Released before the next one is mapped, so a file of several GiB never needs more
            // than one view's address space.
            UnmapViewOfFile(view);
        }
        return 0;
    });
}

bool Crc32::GetFileSizeQW(HANDLE file, uint64_t& size)
{
    DWORD high = 0;
    // A low half of 0xFFFFFFFF is both the failure value and a possible real size. Only the last
    // error tells them apart, so it has to be cleared before the call.
    SetLastError(NO_ERROR);
    DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        size = 0;
        return false;
    }
    size = (uint64_t(high) << 32) | low;
    return true;
}

// --- MD5 (RFC 1321) ---

namespace {

// n must lie in 1..31; with 0 the right shift by 32 would be undefined. The shifts used by
// MD5Transform run from 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One marker byte, the rest zero. The longest padding MD5Final asks for is exactly 64 bytes.
const uint8_t kPadding[64] = {0x80};

// Writes each word with its lowest byte first, whatever the byte order of the machine: 0x67452301
// becomes 01 23 45 67.
void Encode(uint8_t* out, const uint32_t* in, size_t words)
{
    for (size_t i = 0; i < words; ++i) {
        out[4 * i] = uint8_t(in[i]);
        out[4 * i + 1] = uint8_t(in[i] >> 8);
        out[4 * i + 2] = uint8_t(in[i] >> 16);
        out[4 * i + 3] = uint8_t(in[i] >> 24);
    }
}

}  // namespace

// The context is owned by this object and freed in the destructor, and MD5Init makes it ready for
// MD5Update at once.
MD5::MD5() : m_context(new Context())
{
    MD5Init();
}

MD5::~MD5()
{
    delete m_context;
}

// Starts a new message and drops one in progress. The buffer needs no clearing, since a count of 0
// marks it as empty.
void MD5::MD5Init()
{
    m_context->count[0] = m_context->count[1] = 0;
    m_context->state[0] = 0x67452301u;
    m_context->state[1] = 0xEFCDAB89u;
    m_context->state[2] = 0x98BADCFEu;
    m_context->state[3] = 0x10325476u;
}

// Takes a message in pieces of any size. Full blocks are hashed at once, and the remainder of
// fewer than 64 bytes waits in the buffer. With 60 bytes waiting and 100 new ones, 4 fill the
// buffer, 64 are hashed straight from the input and 32 are kept.
void MD5::MD5Update(const void* data, size_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // The low six bits of the byte count are also the fill level of the buffer, so no separate
    // field is kept.
    uint32_t used = m_context->count[0] & 0x3Fu;
    uint64_t total = (uint64_t(m_context->count[1]) << 32) + m_context->count[0] + length;
    m_context->count[0] = uint32_t(total);
    m_context->count[1] = uint32_t(total >> 32);
    size_t room = 64 - used;
    size_t i = 0;
    if (length >= room) {
        memcpy(m_context->buffer + used, in, room);
        MD5Transform(m_context->state, m_context->buffer);
        // The condition holds while at least 64 bytes remain, so an exact multiple leaves nothing
        // waiting and the buffer is never left full.
        for (i = room; i + 63 < length; i += 64)
            MD5Transform(m_context->state, in + i);
        used = 0;
    }
    memcpy(m_context->buffer + used, in + i, length - i);
}

void MD5::MD5Final(uint8_t digest[16])
{
    // The length in bits must be taken before the padding goes through MD5Update, which would
    // count the padding too.
    uint64_t bits = ((uint64_t(m_context->count[1]) << 32) | m_context->count[0]) << 3;
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (8 * i));
    uint32_t used = m_context->count[0] & 0x3Fu;
    // Pads until 56 bytes of a block are used, leaving room for the 8 length bytes. With 55 used,
    // 1 byte is added; with 56 the length no longer fits, so 64 are added and a further block is
    // hashed.
    MD5Update(kPadding, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the block, so it is hashed at once and state is final when it is
    // encoded.
    MD5Update(length, 8);
    Encode(digest, m_context->state, 4);
    MD5Init();
}

// Mixes one 64-byte block into state in 64 steps, four rounds of 16. The round picks the mixing
// function, the order in which message words are used and a group of four shifts. Step 17, in the
// second round, uses word (5 * 17 + 1) % 16 = 6 and shift S[5] = 9.
void MD5::MD5Transform(uint32_t state[4], const uint8_t block[64])
{
    static const uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    static const int S[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
    uint32_t x[16];
    // Assembling the words byte by byte fixes the byte order and lets block start at any
    // alignment, which MD5Update needs when it passes the input directly.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
               uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        // The four registers move on by one place per step; d is saved first because it becomes a
        // only after b has used the old a.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + K[i] + x[g], S[(i / 16) * 4 + i % 4]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5::computeSum(const void* data, size_t length, uint8_t digest[16])
{
    MD5Init();
    // An empty message skips the update, so data may then be null.
    if (length)
        MD5Update(data, length);
    MD5Final(digest);
}

bool MD5::compareSum(const void* data, size_t length, const uint8_t expected[16])
{
    uint8_t digest[16];
    computeSum(data, length, digest);
    return memcmp(digest, expected, 16) == 0;
}

void MD5::printSum(const uint8_t digest[16])
{
    for (int i = 0; i < 16; ++i)
        printf("%02x", digest[i]);
}

// Hashes the stream in pieces of 1 KiB. A null stream returns false, yet digest still receives the
// sum of an empty message.
bool MD5::computeSum(FILE* stream, uint8_t digest[16])
{
    MD5Init();
    if (!stream) {
        MD5Final(digest);
        return false;
    }
    rewind(stream);
    uint8_t piece[1024];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, stream)) > 0)
        MD5Update(piece, got);
    // Must be read before the rewind below, which clears the error indicator. After a read error
    // the stream is left where it stopped.
    bool ok = !ferror(stream);
    MD5Final(digest);
    if (ok)
        rewind(stream);
    return ok;
}

bool MD5::compareSum(FILE* stream, const uint8_t expected[16])
{
    uint8_t digest[16];
    if (!computeSum(stream, digest))
        return false;
    return memcmp(digest, expected, 16) == 0;
}

// Prints nothing when the stream could not be read in full.
bool MD5::printSum(FILE* stream)
{
    uint8_t digest[16];
    if (!computeSum(stream, digest))
        return false;
    printSum(digest);
    return true;
}

// --- binary buffers as letters ---

namespace {
const char kLowBase = 'A';
const char kHighBase = 'K';  // 'K' + 15 is 'Z'
}  // namespace

// The first letter lies in A..P and the second in K..Z. 0x3C gives 'A' + 12 = 'M' and 'K' + 3 =
// 'N', so "MN".
extern "C" void BuferBinToAscii(const uint8_t* bytes, uint32_t count, char* text)
{
    if (!bytes || !text)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        text[2 * i] = char(kLowBase + (bytes[i] & 0x0F));
        text[2 * i + 1] = char(kHighBase + (bytes[i] >> 4));
    }
}

extern "C" uint32_t BuferAsciiToBin(const char* text, uint32_t count, uint8_t* bytes)
{
    if (!text || !bytes)
        return 0;
    uint32_t n = count / 2;
    for (uint32_t i = 0; i < n; ++i) {
        // Lower-case letters are accepted. The mask keeps the value within four bits for any
        // character, so foreign characters are not rejected but still yield some digit.
        int low = (toupper(uint8_t(text[2 * i])) - kLowBase) & 0x0F;
        int high = (toupper(uint8_t(text[2 * i + 1])) - kHighBase) & 0x0F;
        bytes[i] = uint8_t(low | high << 4);
    }
    return n;
}

// --- hexadecimal numbers ---

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The loose reading: every character is one place; letters count as their low three bits
// plus nine, digits and punctuation as their low four bits, control characters as 0.
uint64_t LooseHex(const char* text)
{
    size_t n = strlen(text);
    uint64_t value = 0;
    // Walks from the last character towards the first and stops after 16 places, so in a longer
    // text only the last 16 characters count.
    for (size_t place = 0; place < n && place < 16; ++place) {
        uint8_t c = uint8_t(text[n - 1 - place]);
        uint64_t digit;
        if ((c >= 0x40 && c <= 0x7F) || c >= 0xC0)
            digit = (c & 0x07u) + 9;
        else if (c >= 0x20)
            digit = c & 0x0Fu;
        else
            digit = 0;
        // Added rather than or-ed, because a letter can reach 16 ('G' is 7 + 9) and then carries
        // into the next place. "2F" gives 15 + 2 * 16 = 47.
        value += digit << (4 * place);
    }
    return value;
}

// Shared by the value-to-text converters. digits is a minimum width for snprintf, so each caller
// passes the full width of its type, which the value cannot exceed.
char* Format(char* buffer, uint32_t size, uint64_t value, int digits)
{
    if (!buffer || size < uint32_t(digits) + 1)
        return nullptr;
    snprintf(buffer, size, "%0*llX", digits, static_cast<unsigned long long>(value));
    return buffer;
}

}  // namespace

// Strict, unlike the wider readers: it stops at the first character that is no hexadecimal digit,
// so "7G" gives 7. The second character is read only after a valid first one, which keeps an empty
// text from being overrun.
uint8_t CLS_HexConvertor::AsciiToByte(const char* text)
{
    if (!text)
        return 0;
    unsigned value = 0;
    for (int i = 0; i < 2; ++i) {
        int d = HexDigit(text[i]);
        if (d < 0)
            break;
        value = value * 16 + unsigned(d);
    }
    return uint8_t(value);
}

// Keeps the low 16 bits, so of "12345" the value 0x2345 remains.
uint16_t CLS_HexConvertor::AsciiToWord(const char* text)
{
    return text ? uint16_t(LooseHex(text)) : 0;
}

uint32_t CLS_HexConvertor::AsciiToDWord(const char* text)
{
    return text ? uint32_t(LooseHex(text)) : 0;
}

// An empty text gives 0 and so differs from a null one.
uint64_t CLS_HexConvertor::AsciiToQWord(const char* text)
{
    return text ? LooseHex(text) : ~uint64_t(0);
}

// This overload goes from value to text; the argument list tells it from the reader of the same
// name. The buffer needs at least 3 bytes.
char* CLS_HexConvertor::AsciiToByte(char* buffer, uint32_t size, uint8_t value)
{
    return Format(buffer, size, value, 2);
}

char* CLS_HexConvertor::WordToAscii(char* buffer, uint32_t size, uint16_t value)
{
    return Format(buffer, size, value, 4);
}

char* CLS_HexConvertor::AsciiToDWord(char* buffer, uint32_t size, uint32_t value)
{
    return Format(buffer, size, value, 8);
}

char* CLS_HexConvertor::AsciiToQWord(char* buffer, uint32_t size, uint64_t value)
{
    return Format(buffer, size, value, 16);
}
