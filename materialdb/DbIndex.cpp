// Tags and the compound index file: keys built in memory from the table, written out as a
// FoxPro compound index (512-byte pages, a directory of tags, compact leaves, interior nodes).
#include "materialdb/DbEngine.h"

#include "materialdb/DbBytes.h"
#include "common/SafeSave.h"
#include "common/ScopedWin.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <numeric>

using namespace dbbytes;

namespace {

constexpr uint32_t kPage = 512;
constexpr uint32_t kLeafArea = 488;      // bytes after a leaf's 24-byte head
constexpr uint32_t kInteriorArea = 500;  // bytes after an interior node's 12-byte head
constexpr int kMaxKey = 240;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr size_t kMaxIndexFile = 256u * 1024 * 1024;

int BitsFor(uint32_t v)
{
    int b = 0;
    while (v) {
        ++b;
        v >>= 1;
    }
    return b ? b : 1;
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return s.substr(a, b - a);
}

// One node of a B-tree being written: its page and the index of its last key.
struct TreeNode {
    uint32_t offset;
    size_t lastKey;
};

// A zeroed page appended to the file; its offset.
uint32_t NewPage(std::vector<char>& file)
{
    const uint32_t off = uint32_t(file.size());
    file.resize(file.size() + kPage, 0);
    return off;
}

// The bit fields of a compact leaf's entries: record number, duplicate and trailing counts in
// `bytes` bytes.
struct LeafFields {
    int dupBits;
    int trailBits;
    int bytes;
    int recBits;
};

LeafFields LeafFieldsFor(const std::vector<uint32_t>& recs, int keyLength)
{
    const int dupBits = BitsFor(uint32_t(keyLength));
    const int trailBits = dupBits;
    uint32_t maxRec = 1;
    for (uint32_t r : recs)
        maxRec = std::max(maxRec, r);
    const int need = BitsFor(maxRec) + dupBits + trailBits;
    const int bytes = std::max(3, (need + 7) / 8);
    const int recBits = std::min(32, bytes * 8 - dupBits - trailBits);
    return {dupBits, trailBits, bytes, recBits};
}

// The compact leaves of the keys, linked left to right, appended to `file`; one node per leaf.
std::vector<TreeNode> WriteLeaves(std::vector<char>& file, const std::vector<const char*>& keys,
                                  const std::vector<uint32_t>& recs, int keyLength)
{
    const LeafFields f = LeafFieldsFor(recs, keyLength);
    const int dupBits = f.dupBits, trailBits = f.trailBits, bytes = f.bytes, recBits = f.recBits;
    std::vector<TreeNode> level;
    size_t i = 0;
    const size_t n = keys.size();
    do {
        const uint32_t off = NewPage(file);
        char* page = file.data() + off;
        uint32_t used = 0;
        uint32_t end = kPage;  // key bytes fill from the page's end backwards
        uint32_t count = 0;
        int prevTrail = 0;
        const char* prev = nullptr;
        while (i < n) {
            const char* k = keys[i];
            int trail = 0;
            while (trail < keyLength && k[keyLength - 1 - trail] == ' ')
                ++trail;
            int dup = 0;
            if (prev) {
                while (dup < keyLength && prev[dup] == k[dup])
                    ++dup;
                dup = std::min(dup, std::min(keyLength - trail, keyLength - prevTrail));
            }
            const uint32_t stored = uint32_t(keyLength - dup - trail);
            if (used + uint32_t(bytes) + stored > kLeafArea)
                break;
            uint64_t info = uint64_t(recs[i]) | (uint64_t(dup) << recBits) |
                            (uint64_t(trail) << (recBits + dupBits));
            for (int b = 0; b < bytes; ++b)
                page[24 + count * uint32_t(bytes) + uint32_t(b)] = char((info >> (8 * b)) & 0xFF);
            end -= stored;
            memcpy(page + end, k + dup, stored);
            used += uint32_t(bytes) + stored;
            prev = k;
            prevTrail = trail;
            ++count;
            ++i;
        }
        Put16(page, 2);
        Put16(page + 2, count);
        Put32(page + 4, level.empty() ? kNone : level.back().offset);
        Put32(page + 8, kNone);
        if (!level.empty())
            Put32(file.data() + level.back().offset + 8, off);
        Put16(page + 12, kLeafArea - used);
        Put32(page + 14, recBits >= 32 ? 0xFFFFFFFFu : ((1u << recBits) - 1));
        page[18] = char((1u << dupBits) - 1);
        page[19] = char((1u << trailBits) - 1);
        page[20] = char(recBits);
        page[21] = char(dupBits);
        page[22] = char(trailBits);
        page[23] = char(bytes);
        level.push_back({off, count ? i - 1 : size_t(-1)});
    } while (i < n);
    return level;
}

// The interior nodes over one level, linked left to right, appended to `file`: each entry is its
// child's last key and record. The level above.
std::vector<TreeNode> WriteInterior(std::vector<char>& file, const std::vector<TreeNode>& level,
                                    const std::vector<const char*>& keys, const std::vector<uint32_t>& recs,
                                    uint32_t kl)
{
    const uint32_t per = kInteriorArea / (kl + 8);
    std::vector<TreeNode> up;
    for (size_t c = 0; c < level.size(); c += per) {
        const uint32_t off = NewPage(file);
        char* page = file.data() + off;
        const size_t last = std::min(level.size(), c + per);
        for (size_t e = c; e < last; ++e) {
            char* entry = page + 12 + (e - c) * (kl + 8);
            memcpy(entry, keys[level[e].lastKey], kl);
            Put32BE(entry + kl, recs[level[e].lastKey]);
            Put32BE(entry + kl + 4, level[e].offset);
        }
        Put16(page, 0);
        Put16(page + 2, uint32_t(last - c));
        Put32(page + 4, up.empty() ? kNone : up.back().offset);
        Put32(page + 8, kNone);
        if (!up.empty())
            Put32(file.data() + up.back().offset + 8, off);
        up.push_back({off, level[last - 1].lastKey});
    }
    return up;
}

// One B-tree of keys (all `keyLength` long, blank-padded) in compact leaves and interior
// nodes, appended to `file`; the root's offset is returned.
uint32_t WriteTree(std::vector<char>& file, const std::vector<const char*>& keys,
                   const std::vector<uint32_t>& recs, int keyLength)
{
    std::vector<TreeNode> level = WriteLeaves(file, keys, recs, keyLength);
    while (level.size() > 1)
        level = WriteInterior(file, level, keys, recs, uint32_t(keyLength));
    char* root = file.data() + level[0].offset;
    Put16(root, Get16(root) | 1);
    return level[0].offset;
}

// A tag or directory header: two pages.
uint32_t WriteHeader(std::vector<char>& file, uint32_t at, uint32_t root, int keyLength,
                     uint8_t options, const std::string& expression)
{
    char* h = file.data() + at;
    Put32(h, root);
    Put32(h + 4, 0);
    Put32(h + 8, 0);
    Put16(h + 12, uint32_t(keyLength));
    h[14] = char(options);
    h[15] = 1;
    Put16(h + 502, 0);  // ascending
    const uint32_t exprLen = uint32_t(expression.size()) + 1;
    Put16(h + 504, exprLen + 1);
    Put16(h + 506, 1);  // no filter
    Put16(h + 510, exprLen);
    memcpy(h + 512, expression.data(), expression.size());
    return at;
}

// Keys of the leaves reached from `root` (leftmost descent, then the leaf chain), every
// number checked against the file before use. false when the file is damaged.
bool ReadTree(const std::string& f, uint32_t root, uint32_t keyLength,
              std::vector<std::pair<std::string, uint32_t>>& out)
{
    const size_t pages = f.size() / kPage;
    auto pageOk = [&](uint32_t off) { return off % kPage == 0 && off + kPage <= f.size(); };
    uint32_t off = root;
    for (int depth = 0;; ++depth) {
        if (depth > 32 || !pageOk(off))
            return false;
        const char* p = f.data() + off;
        if (Get16(p) & 2)
            break;
        if (Get16(p + 2) == 0 || 12 + keyLength + 8 > kPage)
            return false;
        off = Get32BE(p + 12 + keyLength + 4);
    }
    for (size_t visited = 0; off != kNone; ++visited) {
        if (visited > pages || !pageOk(off))
            return false;
        const char* p = f.data() + off;
        if (!(Get16(p) & 2))
            return false;
        const uint32_t count = Get16(p + 2);
        const int recBits = uint8_t(p[20]), dupBits = uint8_t(p[21]), trailBits = uint8_t(p[22]);
        const int bytes = uint8_t(p[23]);
        if (bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || recBits > 32 ||
            dupBits > 16 || trailBits > 16 || 24 + count * uint32_t(bytes) > kPage)
            return false;
        uint32_t end = kPage;
        std::string prev(keyLength, ' ');
        for (uint32_t k = 0; k < count; ++k) {
            uint64_t info = 0;
            for (int b = 0; b < bytes; ++b)
                info |= uint64_t(uint8_t(p[24 + k * uint32_t(bytes) + uint32_t(b)])) << (8 * b);
            const uint32_t rec = uint32_t(info & ((uint64_t(1) << recBits) - 1));
            const uint32_t dup = uint32_t((info >> recBits) & ((1u << dupBits) - 1));
            const uint32_t trail = uint32_t((info >> (recBits + dupBits)) & ((1u << trailBits) - 1));
            if (dup + trail > keyLength)
                return false;
            const uint32_t stored = keyLength - dup - trail;
            if (end < 24 + count * uint32_t(bytes) + stored)
                return false;
            end -= stored;
            std::string key = prev.substr(0, dup) + std::string(p + end, stored) +
                              std::string(trail, ' ');
            out.emplace_back(key, rec);
            prev = key;
        }
        off = Get32(p + 8);
    }
    return true;
}

struct ParsedTag {
    std::string name;
    std::string expression;
    int unique;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tags

void CLS_DbTag::MakeKey(const char* record, char* out) const
{
    char* p = out;
    const __m128i below = _mm_set1_epi8('a' - 1), above = _mm_set1_epi8('z' + 1), step = _mm_set1_epi8(0x20);
    for (const Part& part : m_parts) {
        const char* from = record + part.offset;
        const int width = part.width;
        // Copied sixteen bytes a step; upper-cased as DbUpperChar: ASCII letters only (bytes of
        // 128 and above compare below 'a' as signed numbers).
        int i = 0;
        for (; i + 16 <= width; i += 16) {
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            if (part.upper) {
                const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(c, below), _mm_cmplt_epi8(c, above));
                c = _mm_sub_epi8(c, _mm_and_si128(lower, step));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), c);
        }
        for (; i < width; ++i) {
            const char c = from[i];
            p[i] = part.upper && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        p += width;
    }
}

namespace {
// memcmp's order, eight bytes a step: the keys of a tag share long prefixes (the group, then
// the type), and the C library's memcmp goes byte by byte.
int CompareKeys(const char* a, const char* b, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        memcpy(&x, a + i, 8);
        memcpy(&y, b + i, 8);
        if (x != y) {
            x = __builtin_bswap64(x);
            y = __builtin_bswap64(y);
            return x < y ? -1 : 1;
        }
    }
    for (; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    return 0;
}
constexpr size_t kSampleStep = 32;

uint64_t KeyPrefix(const char* key, size_t length)
{
    uint64_t x = 0;
    memcpy(&x, key, std::min<size_t>(length, 8));
    return __builtin_bswap64(x);
}

// Where record `rec` stands among `n` record numbers (n when nowhere): four at a time.
size_t FindRecord(const uint32_t* recs, size_t n, uint32_t rec)
{
    const __m128i want = _mm_set1_epi32(int(rec));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i* p = reinterpret_cast<const __m128i*>(recs + i);
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p), want), _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), want)),
            _mm_or_si128(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), want), _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), want)));
        if (_mm_movemask_epi8(hit))
            break;
    }
    for (; i < n; ++i)
        if (recs[i] == rec)
            return i;
    return n;
}

}  // namespace

// The samples from key `from` on (those before it are as they were).
void CLS_DbTag::Sample(size_t from)
{
    const size_t kl = size_t(m_keyLength);
    m_samples.resize((m_recs.size() + kSampleStep - 1) / kSampleStep);
    for (size_t j = from / kSampleStep; j < m_samples.size(); ++j)
        m_samples[j] = KeyPrefix(m_keys.data() + j * kSampleStep * kl, kl);
}

size_t CLS_DbTag::LowerBound(const char* key, uint32_t rec) const
{
    const size_t kl = size_t(m_keyLength);
    // A sample below the key's prefix is a key below the key; one above it, a key above.
    const uint64_t prefix = KeyPrefix(key, kl);
    const size_t below = size_t(std::lower_bound(m_samples.begin(), m_samples.end(), prefix) - m_samples.begin());
    const size_t above = size_t(std::upper_bound(m_samples.begin() + long(below), m_samples.end(), prefix) -
                                m_samples.begin());
    size_t lo = below == 0 ? 0 : (below - 1) * kSampleStep + 1;
    size_t hi = std::min(m_recs.size(), above * kSampleStep);
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = CompareKeys(m_keys.data() + mid * kl, key, kl);
        if (c < 0 || (c == 0 && m_recs[mid] < rec))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

namespace {
// Keys changed or added since the sorted keys were last made whole: past this many they are
// merged in (one pass over the tag).
constexpr size_t kLooseMax = 1024;
// The keys of the last changes stand apart from the other loose keys, up to this many: a
// station behind by many changes puts them in among these few, and among the loose keys only
// once so many have gathered.
constexpr size_t kRecentMax = 320;
// A batch joins the last run of recent keys, rather than standing as a run of its own, when it
// or that run holds at most this many keys.
constexpr size_t kRunJoin = 32;
// Room kept for the keys of one batch beyond kRecentMax: a station behind by many changes takes
// up to this many in at once (the ring of changes beside the table holds 256).
constexpr size_t kBatchRoom = 257;
// Batches of at least this many changes fetch the keys they are merged with ahead.
constexpr size_t kFetchFrom = 8;

// Key then record number, as the tag orders its entries.
int CompareEntries(const char* a, uint32_t aRec, const char* b, uint32_t bRec, size_t kl)
{
    const int c = CompareKeys(a, b, kl);
    if (c != 0)
        return c;
    return aRec < bRec ? -1 : (aRec > bRec ? 1 : 0);
}

bool HasBit(const std::vector<uint64_t>& bits, uint32_t rec)
{
    return rec / 64 < bits.size() && (bits[rec / 64] >> (rec % 64) & 1);
}

// The first of `n` entries in order (keys `kl` long, their records beside) not below the key
// and record, from `from` on: by steps doubling from there, then halving (the keys put in one
// after the other come in order, each near the place of the one before).
size_t BoundFrom(const char* keys, const uint32_t* recs, size_t n, size_t from, const char* key, uint32_t rec, size_t kl)
{
    auto below = [&](size_t i) { return CompareEntries(keys + i * kl, recs[i], key, rec, kl) < 0; };
    size_t lo = from, hi = from;  // every entry before lo is below
    for (size_t step = 1; hi < n; step *= 2) {
        hi = std::min(n, lo + step);
        if (!below(hi - 1))
            break;
        lo = hi;
    }
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (below(mid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Entries in order (`keys`, `recs`, from `base` on: those before it stay as they are) with `gone`
// (their places, ascending, none before `base`) left out and `count` more put in, taken in order
// through `at` from `addKeys` and `addRecs`: written anew from the last back in the same arrays,
// each stretch between two new entries moved once.
void MergeRun(std::vector<char>& keys, std::vector<uint32_t>& recs, const std::vector<size_t>& gone,
              const char* addKeys, const uint32_t* addRecs, const uint32_t* at, size_t count, size_t kl,
              std::vector<size_t>& places, size_t base = 0)
{
    size_t src = recs.size();
    if (!gone.empty()) {
        size_t to = gone[0];
        for (size_t g = 0; g < gone.size(); ++g) {
            const size_t from = gone[g] + 1, end = g + 1 < gone.size() ? gone[g + 1] : src;
            memmove(keys.data() + to * kl, keys.data() + from * kl, (end - from) * kl);
            memmove(recs.data() + to, recs.data() + from, (end - from) * sizeof(uint32_t));
            to += end - from;
        }
        src = to;
    }
    // The places are found forward (each new entry's place near the one before), then the
    // entries are moved from the last back.
    places.resize(count);
    for (size_t j = 0, from = base; j < count; ++j)
        from = places[j] =
            BoundFrom(keys.data(), recs.data(), src, from, addKeys + size_t(at[j]) * kl, addRecs[at[j]], kl);
    size_t dst = src + count;
    keys.resize(dst * kl);
    recs.resize(dst);
    char* k = keys.data();
    uint32_t* r = recs.data();
    for (size_t j = count; j-- > 0;) {
        const size_t lo = places[j], moved = src - lo;
        dst -= moved;
        memmove(k + dst * kl, k + lo * kl, moved * kl);
        memmove(r + dst, r + lo, moved * sizeof(uint32_t));
        --dst;
        memcpy(k + dst * kl, addKeys + size_t(at[j]) * kl, kl);
        r[dst] = addRecs[at[j]];
        src = lo;
    }
}
}  // namespace

namespace {
// Memory about to be read, fetched a few cache lines at a time between other work.
struct Fetch {
    struct Span {
        const char* at;
        size_t lines;
    };
    Span spans[4];
    int count = 0, span = 0;
    size_t lines = 0, line = 0;
    void Add(const void* at, size_t bytes)
    {
        if (bytes && count < 4) {
            spans[count++] = {static_cast<const char*>(at), (bytes + 63) / 64};
            lines += (bytes + 63) / 64;
        }
    }
    void Next(size_t n)
    {
        for (; n > 0 && span < count; --n) {
            _mm_prefetch(spans[span].at + line * 64, _MM_HINT_T0);
            if (++line == spans[span].lines) {
                line = 0;
                ++span;
            }
        }
    }
};
}  // namespace

// Room for the keys apart from the sorted ones, laid out when the tag is built (its memory
// touched once then, not at a change another station made): as many as the table has
// records, up to what is kept apart before it is merged in.
void CLS_DbTag::Prepare()
{
    const size_t kl = size_t(m_keyLength);
    const size_t loose = std::min(m_recs.size() + kBatchRoom, kLooseMax + kRecentMax + kBatchRoom);
    const size_t recent = std::min(m_recs.size() + kBatchRoom, kRecentMax + kBatchRoom);
    const size_t batch = std::min(m_recs.size() + 1, kBatchRoom);
    auto lay = [](auto& v, size_t n) {
        if (v.capacity() < n) {
            v.resize(n);
            v.clear();
        }
    };
    lay(m_looseKeys, loose * kl);
    lay(m_looseRecs, loose);
    lay(m_recentKeys, recent * kl);
    lay(m_recentRecs, recent);
    lay(m_batchKeys, batch * kl);
    lay(m_batchRecs, batch);
    lay(m_batchOrder, batch);
    lay(m_batchSpare, batch);
    lay(m_batchAt, batch);
    lay(m_batchPlaces, std::max(batch, recent));
    lay(m_batchGone, batch);
    lay(m_runEnds, kRuns + 1);
    lay(m_masked, m_recs.size() / 64 + 1);
    lay(m_recentMask, m_recs.size() / 64 + 1);
}

// Records changed or added, in one batch: each record's entry in the sorted keys is passed over
// from here on, and its key as it is now goes among the recent keys, in place of one it had
// there (a loose key of the record is passed over from then on). The new keys are put in order
// among themselves and stand as a run of their own after the recent keys' runs, or are merged
// in one pass into the last run when it or the batch is small; once there are more than kRuns
// runs or kRecentMax recent keys, they go among the loose keys together. Loose and recent keys
// are kept one after the other, so that a merge reads them as one stretch of memory.
void CLS_DbTag::ChangeMany(const std::pair<const char*, uint32_t>* changes, size_t count)
{
    if (count == 0)
        return;
    const size_t kl = size_t(m_keyLength);
    uint32_t top = 0;
    for (size_t i = 0; i < count; ++i)
        top = std::max(top, changes[i].second);
    const size_t words = std::max<size_t>(top / 64 + 1, m_recs.size() / 64 + 1);
    if (words > m_masked.size())
        m_masked.resize(words, 0);
    if (words > m_recentMask.size())
        m_recentMask.resize(words, 0);
    // The words of the records' marks fetched side by side, not one after the other.
    for (size_t i = 0; i < count; ++i) {
        _mm_prefetch(reinterpret_cast<const char*>(&m_masked[changes[i].second / 64]), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&m_recentMask[changes[i].second / 64]), _MM_HINT_T0);
    }
    // The new keys, the last change of a record winning: read from the last back.
    std::vector<char>& keys = m_batchKeys;
    std::vector<uint32_t>& recs = m_batchRecs;
    std::vector<size_t>& gone = m_batchGone;  // places of recent keys the batch replaces
    keys.resize(count * kl);
    recs.clear();
    gone.clear();
    const size_t recent = m_recentRecs.size();
    const size_t runs = m_runEnds.size();
    const size_t lastBegin = runs ? RunBegin(runs - 1) : 0;
    // Whether the batch joins the last run, and whether the recent keys then go among the loose
    // ones: decided once, by the batch's size before its changes of one record are counted once
    // (a batch that repeats records settles a little early, never late).
    const bool join = runs > 0 && std::min(count, recent - lastBegin) <= kRunJoin;
    const bool settle = recent + count > kRecentMax || (!join && runs + 1 > kRuns);
    // What the batch is merged with is read again soon: fetched a few lines with each change,
    // while the keys are made and put in order. A few changes read only a few of them.
    Fetch ahead;
    if (count >= kFetchFrom && join && !settle) {
        ahead.Add(m_recentKeys.data() + lastBegin * kl, (recent - lastBegin) * kl);
        ahead.Add(m_recentRecs.data() + lastBegin, (recent - lastBegin) * sizeof(uint32_t));
    }
    if (count >= kFetchFrom && settle) {
        ahead.Add(m_recentKeys.data(), recent * kl);
        ahead.Add(m_looseKeys.data(), m_looseKeys.size());
        ahead.Add(m_looseRecs.data(), m_looseRecs.size() * sizeof(uint32_t));
    }
    const size_t perChange = ahead.lines / count + 1;
    for (size_t i = count; i-- > 0;) {
        ahead.Next(perChange);
        const uint32_t rec = changes[i].second;
        uint64_t& word = m_masked[rec / 64];
        uint64_t& inRecent = m_recentMask[rec / 64];
        const uint64_t bit = uint64_t(1) << (rec % 64);
        if (inRecent & bit) {
            if (FindRecord(recs.data(), recs.size(), rec) < recs.size())
                continue;  // a later change of the record is in the batch
            const size_t at = FindRecord(m_recentRecs.data(), recent, rec);
            if (at < recent)
                gone.push_back(at);
        }
        word |= bit;
        inRecent |= bit;
        MakeKey(changes[i].first, keys.data() + recs.size() * kl);
        recs.push_back(rec);
    }
    OrderBatch();
    PlaceBatch(join);
    m_pos = -1;
    if (settle) {
        ++m_placements.settled;
        SettleRecent();
    }
}

// The batch's new keys (m_batchKeys, m_batchRecs) put in order: their places in it, in order,
// in m_batchAt.
void CLS_DbTag::OrderBatch()
{
    const size_t fresh = m_batchRecs.size();
    std::vector<SortKey>& order = m_batchOrder;
    order.resize(fresh);
    for (size_t i = 0; i < fresh; ++i)
        order[i].at = uint32_t(i);
    SortKeys(order, m_batchSpare, m_batchKeys.data(), m_batchRecs.data(), size_t(m_keyLength));
    m_batchAt.resize(fresh);
    for (size_t i = 0; i < fresh; ++i)
        m_batchAt[i] = order[i].at;
}

namespace {
// Entries in order of their two numbers, a byte at a time from the last, over only the bytes in
// which they differ (most keys share the class's name, and blanks); stable. `to` is room for as
// many; the entries end in `from`.
template <class Entry> void ByBytes(Entry* from, Entry* to, size_t n)
{
    uint64_t firstBits = 0, secondBits = 0;
    for (size_t i = 1; i < n; ++i) {
        firstBits |= from[i].first ^ from[0].first;
        secondBits |= from[i].second ^ from[0].second;
    }
    Entry* const start = from;
    for (int pass = 0; pass < 16; ++pass) {
        uint64_t Entry::*const half = pass < 8 ? &Entry::second : &Entry::first;
        const int shift = (pass % 8) * 8;
        if ((((pass < 8 ? secondBits : firstBits) >> shift) & 0xFF) == 0)
            continue;
        uint32_t place[256] = {};
        for (size_t i = 0; i < n; ++i)
            ++place[(from[i].*half >> shift) & 0xFF];
        for (uint32_t d = 0, sum = 0; d < 256; ++d) {
            const uint32_t count = place[d];
            place[d] = sum;
            sum += count;
        }
        for (size_t i = 0; i < n; ++i)
            to[place[(from[i].*half >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != start)
        std::copy(from, from + n, start);
}
// Runs shorter than this are put in order by comparisons: the byte passes' counts cost more.
constexpr size_t kByBytesFrom = 64;
}  // namespace

// Keys (`kl` bytes each; the entry's `at` names its key in `keys` and its record `recs[at]`) put
// in the tag's order, key then record: sixteen bytes at a time, each taken as two numbers, the
// keys by their first sixteen bytes, then each run of keys alike in them by the next sixteen, and
// so on; keys alike in every byte by record. Long runs a byte at a time (no comparison sort whose
// branches the processor has no history of right after another station's turn), short ones by
// comparisons.
void CLS_DbTag::SortKeys(std::vector<SortKey>& order, std::vector<SortKey>& spare, const char* keys,
                         const uint32_t* recs, size_t kl)
{
    spare.resize(order.size());
    auto byNumbers = [recs](const SortKey& a, const SortKey& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return recs[a.at] < recs[b.at];
    };
    auto byRecord = [recs](const SortKey& a, const SortKey& b) { return recs[a.at] < recs[b.at]; };
    struct Run {
        size_t from, to, depth;
    };
    std::vector<Run> runs{{0, order.size(), 0}};
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        SortKey* const at = order.data() + run.from;
        const size_t n = run.to - run.from;
        for (size_t i = 0; i < n; ++i) {
            const char* k = keys + size_t(at[i].at) * kl + run.depth;
            const size_t left = kl - run.depth;
            at[i].first = KeyPrefix(k, left);
            at[i].second = left > 8 ? KeyPrefix(k + 8, left - 8) : 0;
        }
        if (n < kByBytesFrom)
            std::sort(at, at + n, byNumbers);
        else
            ByBytes(at, spare.data() + run.from, n);
        for (size_t i = 0; i < n;) {
            size_t end = i + 1;
            while (end < n && at[end].first == at[i].first && at[end].second == at[i].second)
                ++end;
            if (end - i > 1 && run.depth + 16 < kl)
                runs.push_back({run.from + i, run.from + end, run.depth + 16});
            else if (end - i > 1 && !std::is_sorted(at + i, at + end, byRecord))
                std::sort(at + i, at + end, byRecord);  // alike in every byte
            i = end;
        }
    }
}

// The batch's keys, in order, among the recent keys: the recent keys it replaces (m_batchGone)
// left out, then merged into the last run when it joins it, otherwise a run of their own.
void CLS_DbTag::PlaceBatch(bool join)
{
    const size_t kl = size_t(m_keyLength);
    const size_t fresh = m_batchRecs.size();
    std::vector<char>& keys = m_batchKeys;
    std::vector<uint32_t>& recs = m_batchRecs;
    std::vector<size_t>& gone = m_batchGone;
    std::vector<uint32_t>& at = m_batchAt;
    if (!gone.empty()) {
        std::sort(gone.begin(), gone.end());
        DropRecent(gone);
    }
    if (join && !m_runEnds.empty()) {
        ++m_placements.joined;
        const size_t begin = RunBegin(m_runEnds.size() - 1);
        MergeRun(m_recentKeys, m_recentRecs, {}, keys.data(), recs.data(), at.data(), fresh, kl, m_batchPlaces,
                 begin);
        m_runEnds.back() = uint32_t(m_recentRecs.size());
    } else {
        ++m_placements.ownRun;
        const size_t base = m_recentRecs.size();
        m_recentKeys.resize((base + fresh) * kl);
        m_recentRecs.resize(base + fresh);
        char* to = m_recentKeys.data() + base * kl;
        for (size_t i = 0; i < fresh; ++i) {
            memcpy(to + i * kl, keys.data() + size_t(at[i]) * kl, kl);
            m_recentRecs[base + i] = recs[at[i]];
        }
        m_runEnds.push_back(uint32_t(base + fresh));
    }
}

// The recent keys at these places (ascending) left out, each run ending as many places earlier
// as it lost keys; a run left empty goes.
void CLS_DbTag::DropRecent(const std::vector<size_t>& places)
{
    const size_t kl = size_t(m_keyLength);
    size_t to = places[0];
    for (size_t g = 0; g < places.size(); ++g) {
        const size_t from = places[g] + 1, end = g + 1 < places.size() ? places[g + 1] : m_recentRecs.size();
        memmove(m_recentKeys.data() + to * kl, m_recentKeys.data() + from * kl, (end - from) * kl);
        memmove(m_recentRecs.data() + to, m_recentRecs.data() + from, (end - from) * sizeof(uint32_t));
        to += end - from;
    }
    m_recentKeys.resize(to * kl);
    m_recentRecs.resize(to);
    size_t g = 0, kept = 0;
    for (size_t r = 0; r < m_runEnds.size(); ++r) {
        const size_t end = m_runEnds[r];
        while (g < places.size() && places[g] < end)
            ++g;
        const uint32_t now = uint32_t(end - g);
        if (now > (kept ? m_runEnds[kept - 1] : 0))
            m_runEnds[kept++] = now;
    }
    m_runEnds.resize(kept);
}

// The places of the recent keys in the order of all their runs together.
void CLS_DbTag::RecentOrder(std::vector<uint32_t>& at) const
{
    const size_t kl = size_t(m_keyLength);
    const size_t runs = m_runEnds.size();
    at.resize(m_recentRecs.size());
    if (runs == 1) {
        std::iota(at.begin(), at.end(), 0u);
        return;
    }
    uint32_t next[kRuns + 1];
    for (size_t r = 0; r < runs; ++r)
        next[r] = uint32_t(RunBegin(r));
    for (size_t i = 0; i < at.size(); ++i) {
        size_t best = runs;
        for (size_t r = 0; r < runs; ++r) {
            if (next[r] == m_runEnds[r])
                continue;
            if (best == runs || CompareEntries(m_recentKeys.data() + size_t(next[r]) * kl, m_recentRecs[next[r]],
                                               m_recentKeys.data() + size_t(next[best]) * kl,
                                               m_recentRecs[next[best]], kl) < 0)
                best = r;
        }
        at[i] = next[best]++;
    }
}

// The recent keys put among the loose ones, the loose keys of their records left out.
void CLS_DbTag::SettleRecent()
{
    const size_t kl = size_t(m_keyLength);
    std::vector<size_t>& gone = m_batchGone;
    gone.clear();
    for (size_t i = 0; i < m_looseRecs.size(); ++i)
        if (HasBit(m_recentMask, m_looseRecs[i]))
            gone.push_back(i);
    std::vector<uint32_t>& at = m_batchAt;
    RecentOrder(at);
    MergeRun(m_looseKeys, m_looseRecs, gone, m_recentKeys.data(), m_recentRecs.data(), at.data(), at.size(), kl,
             m_batchPlaces);
    for (const uint32_t rec : m_recentRecs)
        m_recentMask[rec / 64] &= ~(uint64_t(1) << (rec % 64));
    m_recentKeys.clear();
    m_recentRecs.clear();
    m_runEnds.clear();
    m_pos = -1;
    if (m_looseRecs.size() > kLooseMax)
        Merge();
}

void CLS_DbTag::Change(const char* record, uint32_t rec)
{
    const std::pair<const char*, uint32_t> one(record, rec);
    ChangeMany(&one, 1);
}

namespace {
// The first of the entries from `lo` to `hi` not less than `key` then `rec`.
size_t EntryBound(const std::vector<char>& keys, const std::vector<uint32_t>& recs, size_t lo, size_t hi,
                  const char* key, uint32_t rec, size_t kl)
{
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (CompareEntries(keys.data() + mid * kl, recs[mid], key, rec, kl) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
}  // namespace

size_t CLS_DbTag::LooseBound(const char* key, uint32_t rec) const
{
    return EntryBound(m_looseKeys, m_looseRecs, 0, m_looseRecs.size(), key, rec, size_t(m_keyLength));
}

// From the run's start.
size_t CLS_DbTag::RunBound(size_t run, const char* key, uint32_t rec) const
{
    const size_t begin = RunBegin(run);
    return EntryBound(m_recentKeys, m_recentRecs, begin, m_runEnds[run], key, rec, size_t(m_keyLength)) - begin;
}

// The loose keys merged into the sorted ones, the entries passed over left out.
void CLS_DbTag::Merge()
{
    if (m_looseRecs.empty() && m_masked.empty())
        return;
    const size_t kl = size_t(m_keyLength);
    std::vector<char> keys;
    std::vector<uint32_t> recs;
    keys.reserve(m_keys.size() + m_looseKeys.size() + m_recentKeys.size());
    recs.reserve(m_recs.size() + m_looseRecs.size() + m_recentRecs.size());
    Cursor c = First();
    for (; !AtEnd(c); Advance(c)) {
        keys.insert(keys.end(), KeyAt(c), KeyAt(c) + kl);
        recs.push_back(RecAt(c));
    }
    m_keys.swap(keys);
    m_recs.swap(recs);
    ClearLoose();
    Sample();
    m_pos = -1;
}

void CLS_DbTag::ClearLoose()
{
    m_looseKeys.clear();
    m_looseRecs.clear();
    m_recentKeys.clear();
    m_recentRecs.clear();
    m_runEnds.clear();
    m_recentMask.clear();
    m_masked.clear();
}

void CLS_DbTag::Build(const char* records, uint32_t count, uint32_t recLength)
{
    const size_t kl = size_t(m_keyLength);
    // Every byte is written by MakeKey: the room is not cleared first.
    std::unique_ptr<char[]> rawRoom(new char[size_t(count) * kl + 1]);
    char* const raw = rawRoom.get();
    for (uint32_t r = 0; r < count; ++r)
        MakeKey(records + size_t(r) * recLength, raw + size_t(r) * kl);
    m_recs.resize(count);
    std::iota(m_recs.begin(), m_recs.end(), 1u);
    std::vector<SortKey> order(count), spare;
    for (uint32_t r = 0; r < count; ++r)
        order[r].at = r;
    SortKeys(order, spare, raw, m_recs.data(), kl);
    m_keys.resize(size_t(count) * kl);
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(m_keys.data() + size_t(i) * kl, raw + size_t(order[i].at) * kl, kl);
        m_recs[i] = order[i].at + 1;
    }
    ClearLoose();
    Sample();
    Prepare();
    ++m_placements.built;
    m_pos = -1;
}

// The sorted keys, the loose ones and the recent ones, walked together in key order (then
// record number): sorted and loose keys of records changed since are passed over.
void CLS_DbTag::Settle(Cursor& c) const
{
    while (c.sorted < m_recs.size() && Masked(m_recs[c.sorted]))
        ++c.sorted;
    while (c.looseAt < m_looseRecs.size() && HasBit(m_recentMask, m_looseRecs[c.looseAt]))
        ++c.looseAt;
    const size_t kl = size_t(m_keyLength);
    const char* key = nullptr;
    uint32_t rec = 0;
    c.from = Cursor::kEnd;
    if (c.sorted < m_recs.size()) {
        key = m_keys.data() + c.sorted * kl;
        rec = m_recs[c.sorted];
        c.from = Cursor::kSorted;
    }
    if (c.looseAt < m_looseRecs.size()) {
        const char* k = m_looseKeys.data() + c.looseAt * kl;
        if (!key || CompareEntries(k, m_looseRecs[c.looseAt], key, rec, kl) < 0) {
            key = k;
            rec = m_looseRecs[c.looseAt];
            c.from = Cursor::kLoose;
        }
    }
    for (size_t r = 0; r < m_runEnds.size(); ++r) {
        const size_t at = RunBegin(r) + c.recentAt[r];
        if (at < m_runEnds[r]) {
            const char* k = m_recentKeys.data() + at * kl;
            if (!key || CompareEntries(k, m_recentRecs[at], key, rec, kl) < 0) {
                key = k;
                rec = m_recentRecs[at];
                c.from = Cursor::kRecent;
                c.run = uint8_t(r);
            }
        }
    }
}

CLS_DbTag::Cursor CLS_DbTag::First() const
{
    Cursor c;
    Settle(c);
    return c;
}

bool CLS_DbTag::AtEnd(const Cursor& c) const
{
    return c.from == Cursor::kEnd;
}

const char* CLS_DbTag::KeyAt(const Cursor& c) const
{
    const size_t kl = size_t(m_keyLength);
    switch (c.from) {
    case Cursor::kLoose:
        return m_looseKeys.data() + c.looseAt * kl;
    case Cursor::kRecent:
        return m_recentKeys.data() + (RunBegin(c.run) + c.recentAt[c.run]) * kl;
    default:
        return m_keys.data() + c.sorted * kl;
    }
}

uint32_t CLS_DbTag::RecAt(const Cursor& c) const
{
    switch (c.from) {
    case Cursor::kLoose:
        return m_looseRecs[c.looseAt];
    case Cursor::kRecent:
        return m_recentRecs[RunBegin(c.run) + c.recentAt[c.run]];
    default:
        return m_recs[c.sorted];
    }
}

void CLS_DbTag::Advance(Cursor& c) const
{
    switch (c.from) {
    case Cursor::kLoose:
        ++c.looseAt;
        break;
    case Cursor::kRecent:
        ++c.recentAt[c.run];
        break;
    case Cursor::kSorted:
        ++c.sorted;
        break;
    default:
        return;
    }
    Settle(c);
}

// The next key shown: a unique tag shows only the first of equal keys.
bool CLS_DbTag::Next(Cursor& c) const
{
    const size_t kl = size_t(m_keyLength);
    Cursor n = c;
    Advance(n);
    while (m_unique && !AtEnd(n) && memcmp(KeyAt(n), KeyAt(c), kl) == 0)
        Advance(n);
    if (AtEnd(n))
        return false;
    c = n;
    return true;
}

int32_t CLS_DbTag::KeyCount()
{
    if (m_table->Refresh() == 0)
        m_table->CatchUp(*this);
    Cursor c = First();
    if (AtEnd(c))
        return 0;
    int32_t n = 1;
    while (Next(c))
        ++n;
    return n;
}

int CLS_DbTag::Top()
{
    // On a failure the keys as last read (the error stays set).
    if (m_table->Refresh() == 0)
        m_table->CatchUp(*this);
    m_cursor = First();
    if (AtEnd(m_cursor)) {
        m_pos = -1;
        return DB_EOF;
    }
    m_pos = 0;
    return 0;
}

int CLS_DbTag::Skip(int n)
{
    if (m_pos < 0)
        return 0;
    int moved = 0;
    while (moved < n && Next(m_cursor))
        ++moved;
    return moved;
}

int CLS_DbTag::Seek(const char* key, size_t length)
{
    // On a failure the keys as last read (the error stays set).
    if (m_table->Refresh() == 0)
        m_table->CatchUp(*this);
    // A key of the usual length is padded on the stack: no heap block per look-up.
    const size_t kl = size_t(m_keyLength);
    char room[256];
    std::vector<char> longKey;
    char* k = room;
    if (kl > sizeof room) {
        longKey.resize(kl);
        k = longKey.data();
    }
    memset(k, ' ', kl);
    memcpy(k, key, std::min(length, kl));
    Cursor c;
    c.sorted = LowerBound(k, 0);
    c.looseAt = LooseBound(k, 0);
    for (size_t r = 0; r < m_runEnds.size(); ++r)
        c.recentAt[r] = uint32_t(RunBound(r, k, 0));
    Settle(c);
    if (AtEnd(c)) {
        m_pos = -1;
        return DB_EOF;
    }
    m_cursor = c;
    m_pos = 0;
    return 0;
}

const char* CLS_DbTag::Key()
{
    if (m_pos < 0 || AtEnd(m_cursor))
        m_keyText.clear();
    else
        m_keyText.assign(KeyAt(m_cursor), size_t(m_keyLength));
    return m_keyText.c_str();
}

int32_t CLS_DbTag::RecNo() const
{
    if (m_pos < 0 || AtEnd(m_cursor))
        return 0;
    return int32_t(RecAt(m_cursor));
}

// ---------------------------------------------------------------------------------------------
// Index file

int CLS_DbIndex::AddTag(const DbTagInfo& info)
{
    CLS_DbContext* ctx = m_table->m_context;
    const size_t nameLen = info.name ? strlen(info.name) : 0;
    if (nameLen < 1 || nameLen > 10 || (info.filter && *info.filter) || info.descending ||
        (info.unique != 0 && info.unique != DB_UNIQUE_CONTINUE)) {
        ctx->SetError(DB_ERR_TAG);
        return -1;
    }
    for (auto& t : m_tags)
        if (t->m_name.size() == nameLen && DbCompareNoCase(t->m_name.c_str(), info.name, nameLen) == 0) {
            ctx->SetError(DB_ERR_TAG);
            return -1;
        }
    std::unique_ptr<CLS_DbTag> tag(new CLS_DbTag);
    tag->m_table = m_table;
    tag->m_name = info.name;
    DbUpper(&tag->m_name[0], tag->m_name.size());
    tag->m_expression = info.expression ? info.expression : "";
    tag->m_unique = info.unique;
    // Terms joined by "+": a character field, or UPPER of one.
    std::string expr = tag->m_expression;
    size_t start = 0;
    int length = 0;
    for (;;) {
        const size_t plus = expr.find('+', start);
        std::string term = Trim(expr.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        bool upper = false;
        if (term.size() > 6 && DbCompareNoCase(term.c_str(), "UPPER(", 6) == 0 && term.back() == ')') {
            upper = true;
            term = Trim(term.substr(6, term.size() - 7));
        }
        int found = -1;
        for (size_t i = 0; i < m_table->m_fields.size(); ++i) {
            const char* fn = m_table->m_fields[i]->Name();
            if (strlen(fn) == term.size() && !term.empty() &&
                DbCompareNoCase(fn, term.c_str(), term.size()) == 0)
                found = int(i);
        }
        if (found < 0 || m_table->m_fields[size_t(found)]->Type() != 'C') {
            ctx->SetError(DB_ERR_EXPR);
            return -1;
        }
        const CLS_DbField* field = m_table->m_fields[size_t(found)].get();
        tag->m_parts.push_back({found, upper, field->Offset(), field->Width()});
        length += m_table->m_fields[size_t(found)]->Width();
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    if (length < 1 || length > kMaxKey) {
        ctx->SetError(DB_ERR_EXPR);
        return -1;
    }
    tag->m_keyLength = length;
    m_tags.push_back(std::move(tag));
    return 0;
}

std::vector<char> CLS_DbIndex::Serialize() const
{
    std::vector<char> file(2 * kPage, 0);
    std::vector<std::string> names;
    std::vector<uint32_t> headers;
    for (const auto& t : m_tags) {
        const uint32_t at = uint32_t(file.size());
        file.resize(file.size() + 2 * kPage, 0);
        std::vector<const char*> keys;
        std::vector<uint32_t> recs;
        keys.reserve(t->m_recs.size() + t->m_looseRecs.size() + t->m_recentRecs.size());
        recs.reserve(t->m_recs.size() + t->m_looseRecs.size() + t->m_recentRecs.size());
        CLS_DbTag::Cursor c = t->First();
        for (bool more = !t->AtEnd(c); more; more = t->Next(c)) {
            keys.push_back(t->KeyAt(c));
            recs.push_back(t->RecAt(c));
        }
        const uint32_t root = WriteTree(file, keys, recs, t->m_keyLength);
        WriteHeader(file, at, root, t->m_keyLength, uint8_t(0x60 | (t->m_unique ? 0x01 : 0)),
                    t->m_expression);
        std::string name = t->m_name;
        name.resize(10, ' ');
        names.push_back(name);
        headers.push_back(at);
    }
    // The directory: tag names in ascending order, each with its header's offset.
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    std::vector<const char*> keys;
    std::vector<uint32_t> recs;
    for (size_t i : order) {
        keys.push_back(names[i].c_str());
        recs.push_back(headers[i]);
    }
    const uint32_t root = WriteTree(file, keys, recs, 10);
    WriteHeader(file, 0, root, 10, 0xE0, "");
    return file;
}

int CLS_DbIndex::Write()
{
    // The file holds every tag as the table stands.
    if (m_table->CatchUpAll() != 0)
        return -1;
    try {
        const std::vector<char> bytes = Serialize();
        if (!sv::SaveFileReplacing(m_path, bytes.data(), bytes.size())) {
            m_table->m_context->SetError(DB_ERR_WRITE);
            return -1;
        }
    } catch (...) {
        m_table->m_context->SetError(DB_ERR_MEMORY);
        return -1;
    }
    m_dirty = false;
    m_table->m_indexChanges = m_table->m_changes;
    m_table->m_indexCount = m_table->m_count;
    m_table->m_indexDue = false;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Creating and opening an index

// Under the table lock: every tag's keys from the table as it is now.
int CLS_DbTable::BuildTags(CLS_DbIndex& index)
{
    std::vector<char> all;
    if (RefreshLocked() != 0 || ReadAllRecords(all) != 0)
        return -1;
    BuildAll(index, all.data(), m_count);
    return 0;
}

// The index file is read and written only under the table lock: every station replaces it
// through the same file beside it, and a file another station is reading cannot be replaced.
int CLS_DbIndex::Rewrite()
{
    if (m_table->Lock() != 0)
        return -1;
    const int rc = m_table->RefreshLocked() == 0 ? Write() : -1;
    m_table->Unlock();
    return rc;
}

CLS_DbIndex* CLS_DbTable::CreateIndex(const char* path, const DbTagInfo* tags, int count)
{
    m_context->ClearError();
    if (m_file == INVALID_HANDLE_VALUE || !path || !*path || !tags || count < 1) {
        m_context->SetError(DB_ERR_CREATE);
        return nullptr;
    }
    try {
        std::unique_ptr<CLS_DbIndex> index(new CLS_DbIndex);
        index->m_table = this;
        index->m_path = path;
        for (int i = 0; i < count; ++i)
            if (index->AddTag(tags[i]) != 0)
                return nullptr;
        if (Lock() != 0)
            return nullptr;
        auto unlock = sv::MakeScopeExit([this] { Unlock(); });
        if (BuildTags(*index) != 0)
            return nullptr;
        if (index->Write() != 0)
            return nullptr;
        // The table now has its compound index.
        if (!(m_flags & 0x01)) {
            const char flag = char(m_flags | 0x01);
            if (WriteAt(28, &flag, 1) == 0) {
                m_flags = uint8_t(flag);
                m_header[28] = flag;
            }
        }
        m_index = std::move(index);
        return m_index.get();
    } catch (...) {
        m_context->SetError(DB_ERR_MEMORY);
        return nullptr;
    }
}

CLS_DbIndex* CLS_DbTable::OpenIndex(const char* path)
{
    m_context->ClearError();
    if (m_file == INVALID_HANDLE_VALUE || !path || !*path) {
        m_context->SetError(DB_ERR_OPEN);
        return nullptr;
    }
    try {
        // Read, checked against the table and written anew as one step under the table lock
        // (see Rewrite).
        if (Lock() != 0)
            return nullptr;
        auto unlock = sv::MakeScopeExit([this] { Unlock(); });
        sv::RemoveStaleTemporaries(path);  // a station killed while it saved the index
        std::string f;
        DWORD err = 0;
        if (!sv::LoadWholeFile(path, f, kMaxIndexFile, &err)) {
            m_context->SetError(err == ERROR_FILE_TOO_LARGE ? DB_ERR_INDEX : DB_ERR_OPEN);
            return nullptr;
        }
        // Only the tag list is taken from the file: names, expressions and the unique flag.
        std::vector<ParsedTag> parsed;
        bool ok = f.size() >= 3 * kPage && f.size() % kPage == 0 && Get16(f.data() + 12) == 10 &&
                  (uint8_t(f[14]) & 0x40);
        std::vector<std::pair<std::string, uint32_t>> dir;
        if (ok)
            ok = ReadTree(f, Get32(f.data()), 10, dir) && !dir.empty();
        for (size_t i = 0; ok && i < dir.size(); ++i) {
            const uint32_t at = dir[i].second;
            if (at % kPage != 0 || size_t(at) + 2 * kPage > f.size()) {
                ok = false;
                break;
            }
            const char* h = f.data() + at;
            const uint32_t exprLen = Get16(h + 510);
            const uint32_t forLen = Get16(h + 506);
            if (exprLen < 2 || exprLen > kPage || uint8_t(h[15]) == 0 || Get16(h + 502) != 0) {
                ok = false;
                break;
            }
            std::string expr(h + 512, strnlen(h + 512, exprLen));
            const char* filt = h + 512 + expr.size() + 1;
            if (forLen > 1 && expr.size() + 1 < kPage && *filt) {
                ok = false;  // filtered tags are not kept by this engine
                break;
            }
            parsed.push_back({Trim(dir[i].first), expr, (uint8_t(h[14]) & 0x01) ? DB_UNIQUE_CONTINUE : 0});
        }
        if (!ok) {
            m_context->SetError(DB_ERR_INDEX);
            return nullptr;
        }
        // Tags in the order of their headers in the file (the order they were created in).
        std::vector<size_t> order(parsed.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return dir[a].second < dir[b].second; });
        std::unique_ptr<CLS_DbIndex> index(new CLS_DbIndex);
        index->m_table = this;
        index->m_path = path;
        for (size_t i : order) {
            DbTagInfo info = {parsed[i].name.c_str(), parsed[i].expression.c_str(), nullptr,
                              parsed[i].unique, 0};
            if (index->AddTag(info) != 0) {
                m_context->SetError(DB_ERR_INDEX);
                return nullptr;
            }
        }
        if (BuildTags(*index) != 0)
            return nullptr;
        // A file that does not hold what the table says is written anew.
        const std::vector<char> fresh = index->Serialize();
        if (fresh.size() != f.size() || memcmp(fresh.data(), f.data(), f.size()) != 0)
            index->m_dirty = true;
        m_index = std::move(index);
        if (m_index->m_dirty)
            m_index->Write();
        return m_index.get();
    } catch (...) {
        m_context->SetError(DB_ERR_MEMORY);
        return nullptr;
    }
}
