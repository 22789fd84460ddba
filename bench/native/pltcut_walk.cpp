// The plain native walk of a cut file that the cut-file reader is measured against: every
// record read through stdio by its header and its payload, each piece's points turned into
// the reader's integer points (coordinates times 100) in one array with their box, the
// piece's name taken from its direction record. Writes the median of 5 walks.
//   pltcut_walk FILE RESULT   (RESULT gets "<plain ms> <block ms> <pieces> <points>")
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Point {
    int32_t x, y;
    uint16_t flags;
};

struct Walk {
    long pieces = 0, points = 0;
};

float F32(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// What the walks keep of the piece they are in.
struct PieceState {
    std::vector<Point> points;
    int32_t box[4] = {0, 0, 0, 0};
    std::string name;
};

// One record; false at the job's end.
bool Take(uint8_t type, uint8_t len, const uint8_t* p, PieceState& s, Walk& w)
{
    if (type == 1) {
        s.points.clear();
    } else if (type == 2 && len >= 10) {
        uint16_t flags;
        std::memcpy(&flags, p, 2);
        const Point q{int32_t(std::lround(F32(p + 2) * 100.0)), int32_t(std::lround(F32(p + 6) * 100.0)), flags};
        if (s.points.empty()) {
            s.box[0] = s.box[2] = q.x;
            s.box[1] = s.box[3] = q.y;
        }
        s.box[0] = std::min(s.box[0], q.x);
        s.box[1] = std::min(s.box[1], q.y);
        s.box[2] = std::max(s.box[2], q.x);
        s.box[3] = std::max(s.box[3], q.y);
        s.points.push_back(q);
    } else if (type == 23 && len >= 34) {
        s.name.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 34));
        ++w.pieces;
        w.points += long(s.points.size());
    } else if (type == 4 || type == 5) {
        return false;
    }
    return true;
}

bool WalkFile(const char* path, Walk& w)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    PieceState s;
    uint8_t h[2], p[256];
    while (std::fread(h, 1, 2, f) == 2 && std::fread(p, 1, h[1], f) == h[1] && Take(h[0], h[1], p, s, w)) {
    }
    std::fclose(f);
    return s.box[0] <= s.box[2];
}

// The same walk over 64 KB blocks read by hand and records taken where they lie: what a
// walk without stdio's per-call cost takes, shown beside the plain one.
bool WalkBlocks(const char* path, Walk& w)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::vector<uint8_t> buf(65536 + 512);
    size_t have = 0, at = 0;
    bool eof = false;
    PieceState s;
    for (;;) {
        if (have - at < 257 && !eof) {
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
            at = 0;
            const size_t n = std::fread(buf.data() + have, 1, 65536, f);
            eof = n == 0;
            have += n;
        }
        if (have - at < 2 || have - at < size_t(2 + buf[at + 1]))
            break;
        const uint8_t type = buf[at], len = buf[at + 1];
        at += 2 + size_t(len);
        if (!Take(type, len, buf.data() + at - len, s, w))
            break;
    }
    std::fclose(f);
    return s.box[0] <= s.box[2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pltcut_walk FILE RESULT\n");
        return 2;
    }
    // Median of 5 for each walk, the plain one first.
    double median[2];
    Walk w;
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<double> ms;
        for (int run = 0; run < 5; ++run) {
            w = Walk();
            const auto t0 = std::chrono::steady_clock::now();
            if (!(kind ? WalkBlocks(argv[1], w) : WalkFile(argv[1], w)))
                return 1;
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        median[kind] = ms[2];
    }
    FILE* f = std::fopen(argv[2], "w");
    if (!f)
        return 1;
    std::fprintf(f, "%.3f %.3f %ld %ld\n", median[0], median[1], w.pieces, w.points);
    return std::fclose(f) == 0 ? 0 : 1;
}
