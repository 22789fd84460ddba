// The key of a kept picture: equal bytes give equal keys wherever they lie, and a change of any
// one byte of a run changes it, in runs short and long (long ones go through four lanes side
// by side, up to 31 bytes of their end through one).
#include "common/KeyHash.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <vector>

namespace {

uint64_t KeyOf(const std::vector<unsigned char>& bytes)
{
    sv::KeyHash k;
    k.Add(int32_t(7));
    k.Bytes(bytes.data(), bytes.size());
    k.Add(int32_t(9));
    return k.Value();
}

}  // namespace

TEST(KeyHash, EveryByteOfShortAndLongRunsCounts)
{
    for (size_t n : {1, 7, 8, 9, 31, 63, 64, 65, 96, 100, 131, 800}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<unsigned char>(i * 37 + 11);
        const uint64_t key = KeyOf(bytes);
        const std::vector<unsigned char> copy = bytes;
        EXPECT_EQ(key, KeyOf(copy));
        for (size_t i = 0; i < n; ++i) {
            for (unsigned char flip : {0x01, 0x80}) {
                bytes[i] ^= flip;
                EXPECT_NE(key, KeyOf(bytes)) << "byte " << i << " changed by " << int(flip);
                bytes[i] ^= flip;
            }
        }
    }
}
