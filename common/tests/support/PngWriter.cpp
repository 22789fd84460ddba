// A small PNG encoder for the tests' screenshots: each row filtered (Sub or Up, whichever leaves
// more zeros), then one deflate block of the fixed codes where a run of a repeated byte is a
// match at distance 1. A screen of flat colours takes a few per cent of its raw size.
#include "common/tests/support/SvTestSupport.h"
#include <cstdio>
#include <memory>

namespace svtest {
namespace {

uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc = 0xffffffffu)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

void Be32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Be32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Be32(out, Crc(out.data() + start, out.size() - start) ^ 0xffffffffu);
}

// Deflate's bits go out from the lowest bit of each byte; a Huffman code from its first bit.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Put(uint32_t value, int count)
    {
        acc_ |= uint64_t(value) << fill_;
        fill_ += count;
        while (fill_ >= 8) {
            out_.push_back(uint8_t(acc_));
            acc_ >>= 8;
            fill_ -= 8;
        }
    }
    void PutCode(uint32_t code, int count)
    {
        uint32_t reversed = 0;
        for (int i = 0; i < count; ++i)
            reversed |= ((code >> i) & 1u) << (count - 1 - i);
        Put(reversed, count);
    }
    void Flush()
    {
        if (fill_ > 0)
            out_.push_back(uint8_t(acc_));
        acc_ = 0;
        fill_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int fill_ = 0;
};

// A literal or length symbol in the fixed code.
void PutSymbol(BitWriter& bits, int symbol)
{
    if (symbol < 144)
        bits.PutCode(0x30u + uint32_t(symbol), 8);
    else if (symbol < 256)
        bits.PutCode(0x190u + uint32_t(symbol - 144), 9);
    else if (symbol < 280)
        bits.PutCode(uint32_t(symbol - 256), 7);
    else
        bits.PutCode(0xc0u + uint32_t(symbol - 280), 8);
}

// A match of 3 to 258 bytes at distance 1.
void PutRun(BitWriter& bits, int length)
{
    static const int kBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int code = 28;
    while (kBase[code] > length)
        --code;
    PutSymbol(bits, 257 + code);
    if (kExtra[code] > 0)
        bits.Put(uint32_t(length - kBase[code]), kExtra[code]);
    bits.PutCode(0, 5);  // distance 1
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> z = {0x78, 0x01};
    BitWriter bits(z);
    bits.Put(1, 1);  // the last block
    bits.Put(1, 2);  // of the fixed codes
    for (size_t i = 0; i < raw.size();) {
        size_t run = 0;
        if (i > 0)
            while (run < 258 && i + run < raw.size() && raw[i + run] == raw[i - 1])
                ++run;
        if (run >= 3) {
            PutRun(bits, int(run));
            i += run;
        } else {
            PutSymbol(bits, raw[i]);
            ++i;
        }
    }
    PutSymbol(bits, 256);
    bits.Flush();
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);
    return z;
}

// The rows as PNG's filter bytes and filtered samples: Sub (each byte less the one a pixel to
// its left) or Up (less the one above), whichever gives more zeros.
std::vector<uint8_t> FilteredRows(const Bitmap& bitmap)
{
    const size_t stride = size_t(bitmap.width) * 3;
    std::vector<uint8_t> prior(stride, 0), row(stride), sub(stride), up(stride);
    std::vector<uint8_t> raw;
    raw.reserve(size_t(bitmap.height) * (stride + 1));
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const uint32_t p = bitmap.At(x, y);
            row[size_t(x) * 3] = uint8_t(p >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(p);
        }
        size_t subZeros = 0, upZeros = 0;
        for (size_t i = 0; i < stride; ++i) {
            sub[i] = uint8_t(row[i] - (i >= 3 ? row[i - 3] : 0));
            up[i] = uint8_t(row[i] - prior[i]);
            subZeros += sub[i] == 0;
            upZeros += up[i] == 0;
        }
        const bool useUp = upZeros > subZeros;
        raw.push_back(useUp ? 2 : 1);
        raw.insert(raw.end(), useUp ? up.begin() : sub.begin(), useUp ? up.end() : sub.end());
        prior.swap(row);
    }
    return raw;
}

}  // namespace

bool SavePng(const Bitmap& bitmap, const std::string& path)
{
    if (bitmap.width <= 0 || bitmap.height <= 0)
        return false;
    const std::vector<uint8_t> z = Deflate(FilteredRows(bitmap));

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, uint32_t(bitmap.width));
    Be32(ihdr, uint32_t(bitmap.height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});

    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace svtest
