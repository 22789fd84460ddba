// A key over everything a kept picture depends on: FNV-style mixing, eight bytes a step (long
// runs in four lanes side by side), so that the window points of a full nest (about a megabyte)
// take a fraction of a millisecond. Equal inputs, equal keys; a change of any byte changes the
// key but for a chance of one in 2^64.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sv {

// One step of the FNV-1a hash, of 32 or 64 bits: the word taken in, then the product with the
// prime of that width.
template <class T> constexpr T HashStep(T h, T word)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "a hash of 32 or 64 bits");
    return (h ^ word) * (sizeof(T) == 8 ? T(0x100000001B3ull) : T(16777619u));
}

class KeyHash {
public:
    void Bytes(const void* data, size_t n)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        // Long runs in four lanes mixed side by side (the multiplications of one lane wait for
        // each other, those of four do not), folded into the key after the run.
        if (n >= 64) {
            uint64_t lane[4] = {h_, h_ ^ 0x9E3779B97F4A7C15ull, h_ ^ 0xC2B2AE3D27D4EB4Full, h_ ^ 0x165667B19E3779F9ull};
            for (; n >= 32; p += 32, n -= 32)
                for (int i = 0; i < 4; ++i) {
                    uint64_t w;
                    std::memcpy(&w, p + 8 * i, 8);
                    lane[i] = Mixed(lane[i], w);
                }
            for (uint64_t l : lane)
                Mix(l);
        }
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            Mix(w);
        }
        // The length goes with the tail, so that runs of different lengths do not meet.
        uint64_t tail = 0;
        if (n)
            std::memcpy(&tail, p, n);
        Mix(tail ^ (uint64_t(n) << 56));
    }
    // The bytes of a value without padding (numbers, pointers, handles, rectangles).
    template <class T> void Add(const T& value)
    {
        static_assert(std::is_trivially_copyable<T>::value, "a value keyed by its bytes");
        Bytes(&value, sizeof value);
    }
    // A text with its end, so that "ab" + "c" and "a" + "bc" differ.
    void Text(const char* text) { Bytes(text ? text : "", text ? std::strlen(text) + 1 : 1); }
    uint64_t Value() const { return h_; }

private:
    static uint64_t Mixed(uint64_t h, uint64_t w)
    {
        h = HashStep(h, w);
        return h ^ (h >> 29);
    }
    void Mix(uint64_t w) { h_ = Mixed(h_, w); }
    uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace sv
