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
    for (const Part& part : m_parts) {
        const CLS_DbField* f = m_table->m_fields[size_t(part.field)].get();
        const int width = f->Width();
        memcpy(p, record + f->Offset(), size_t(width));
        if (part.upper) {
            // As DbUpperChar, sixteen bytes a step: ASCII letters only (bytes of 128 and above
            // compare below 'a' as signed numbers).
            int i = 0;
            const __m128i below = _mm_set1_epi8('a' - 1), above = _mm_set1_epi8('z' + 1), step = _mm_set1_epi8(0x20);
            for (; i + 16 <= width; i += 16) {
                __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(c, below), _mm_cmplt_epi8(c, above));
                c = _mm_sub_epi8(c, _mm_and_si128(lower, step));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), c);
            }
            for (; i < width; ++i)
                if (p[i] >= 'a' && p[i] <= 'z')
                    p[i] = char(p[i] - 'a' + 'A');
        }
        p += f->Width();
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
}  // namespace

// A record's key made and kept among the loose keys (not yet in their order), its entry in the
// sorted keys passed over from here on; its new place. The place of the loose key it had, if
// any, goes to `had` (npos for none), its record number still set.
uint32_t CLS_DbTag::AddLoose(const char* record, uint32_t rec, size_t* had)
{
    const size_t kl = size_t(m_keyLength);
    if (m_looseRecs.empty()) {
        m_looseKeys.reserve((kLooseMax + 1) * kl);
        m_looseRecs.reserve(kLooseMax + 1);
        m_loosePrefix.reserve(2 * (kLooseMax + 1));
        m_looseOrder.reserve(kLooseMax + 1);
    }
    if (rec / 64 >= m_masked.size())
        m_masked.resize(std::max<size_t>(rec / 64 + 1, m_recs.size() / 64 + 1), 0);
    uint64_t& word = m_masked[rec / 64];
    const uint64_t bit = uint64_t(1) << (rec % 64);
    *had = std::string::npos;
    if (word & bit) {
        const size_t at = FindRecord(m_looseRecs.data(), m_looseRecs.size(), rec);
        if (at < m_looseRecs.size())
            *had = at;
    }
    word |= bit;
    const uint32_t slot = uint32_t(m_looseRecs.size());
    m_looseKeys.resize(m_looseKeys.size() + kl);
    MakeKey(record, m_looseKeys.data() + size_t(slot) * kl);
    m_looseRecs.push_back(rec);
    const char* key = m_looseKeys.data() + size_t(slot) * kl;
    m_loosePrefix.push_back(KeyPrefix(key, kl));
    m_loosePrefix.push_back(kl > 8 ? KeyPrefix(key + 8, kl - 8) : 0);
    return slot;
}

// A record's key as it stands now: its entry in the sorted keys is passed over from here on, and
// the key goes among the loose ones (kept in their order by an array of their places), in place
// of one it had there.
void CLS_DbTag::Change(const char* record, uint32_t rec)
{
    const size_t kl = size_t(m_keyLength);
    size_t had = 0;
    const uint32_t slot = AddLoose(record, rec, &had);
    if (had != std::string::npos) {
        const size_t at = LooseBound(m_looseKeys.data() + had * kl, rec);
        if (at < m_looseOrder.size() && m_looseOrder[at] == had)
            m_looseOrder.erase(m_looseOrder.begin() + long(at));
        m_looseRecs[had] = 0;  // a place no longer in the order
    }
    const size_t at = LooseBound(m_looseKeys.data() + size_t(slot) * kl, rec);
    m_looseOrder.insert(m_looseOrder.begin() + long(at), slot);
    m_pos = -1;
    if (m_looseRecs.size() > kLooseMax)
        Merge();
}

// Many records at once (a station behind by many changes): their keys put in order among
// themselves, then merged with the loose ones in one pass.
void CLS_DbTag::ChangeMany(const std::vector<std::pair<const char*, uint32_t>>& changes)
{
    if (changes.size() < 8 || m_looseRecs.size() + changes.size() > kLooseMax) {
        for (const auto& c : changes)
            Change(c.first, c.second);
        return;
    }
    const size_t kl = size_t(m_keyLength);
    bool gaveUp = false;
    std::vector<uint32_t>& fresh = m_looseFresh;
    fresh.clear();
    for (const auto& c : changes) {
        size_t had = 0;
        fresh.push_back(AddLoose(c.first, c.second, &had));
        if (had != std::string::npos) {
            m_looseRecs[had] = 0;
            gaveUp = true;
        }
    }
    const char* keys = m_looseKeys.data();
    const uint32_t* recs = m_looseRecs.data();
    const uint64_t* prefix = m_loosePrefix.data();
    auto before = [&](uint32_t a, uint32_t b) {
        if (prefix[2 * a] != prefix[2 * b])
            return prefix[2 * a] < prefix[2 * b];
        if (prefix[2 * a + 1] != prefix[2 * b + 1])
            return prefix[2 * a + 1] < prefix[2 * b + 1];
        const int c = CompareKeys(keys + size_t(a) * kl, keys + size_t(b) * kl, kl);
        return c < 0 || (c == 0 && recs[a] < recs[b]);
    };
    auto given = [&](uint32_t slot) { return recs[slot] == 0; };
    if (gaveUp) {
        fresh.erase(std::remove_if(fresh.begin(), fresh.end(), given), fresh.end());
        m_looseOrder.erase(std::remove_if(m_looseOrder.begin(), m_looseOrder.end(), given), m_looseOrder.end());
    }
    std::sort(fresh.begin(), fresh.end(), before);
    // From the last new key back: its place among the keys before the one placed last, the keys
    // from there moved up at once.
    std::vector<uint32_t>& order = m_looseOrder;
    size_t src = order.size(), dst = order.size() + fresh.size();
    order.resize(dst);
    for (size_t i = fresh.size(); i-- > 0;) {
        const size_t p = size_t(std::lower_bound(order.begin(), order.begin() + long(src), fresh[i], before) -
                                order.begin());
        dst -= src - p;
        memmove(order.data() + dst, order.data() + p, (src - p) * sizeof(uint32_t));
        order[--dst] = fresh[i];
        src = p;
    }
    m_pos = -1;
}

// The first loose key not less than `key` (then record number `rec`).
size_t CLS_DbTag::LooseBound(const char* key, uint32_t rec) const
{
    const size_t kl = size_t(m_keyLength);
    size_t lo = 0, hi = m_looseOrder.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const uint32_t slot = m_looseOrder[mid];
        const int c = CompareKeys(m_looseKeys.data() + size_t(slot) * kl, key, kl);
        if (c < 0 || (c == 0 && m_looseRecs[slot] < rec))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The loose keys merged into the sorted ones, the entries passed over left out.
void CLS_DbTag::Merge()
{
    if (m_looseRecs.empty() && m_masked.empty())
        return;
    const size_t kl = size_t(m_keyLength);
    std::vector<char> keys;
    std::vector<uint32_t> recs;
    keys.reserve(m_keys.size() + m_looseOrder.size() * kl);
    recs.reserve(m_recs.size() + m_looseOrder.size());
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
    m_looseOrder.clear();
    m_loosePrefix.clear();
    m_masked.clear();
}

bool CLS_DbTag::Rekey(const char* record, uint32_t rec)
{
    Change(record, rec);
    return true;
}

void CLS_DbTag::Build(const std::vector<char>& records, uint32_t count, uint32_t recLength)
{
    const size_t kl = size_t(m_keyLength);
    std::vector<char> raw(size_t(count) * kl);
    for (uint32_t r = 0; r < count; ++r)
        MakeKey(records.data() + size_t(r) * recLength, raw.data() + size_t(r) * kl);
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return memcmp(raw.data() + size_t(a) * kl, raw.data() + size_t(b) * kl, kl) < 0;
    });
    m_keys.resize(raw.size());
    m_recs.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(m_keys.data() + size_t(i) * kl, raw.data() + size_t(order[i]) * kl, kl);
        m_recs[i] = order[i] + 1;
    }
    ClearLoose();
    Sample();
    m_pos = -1;
}

// The sorted keys and the loose ones, walked together in key order (then record number).
void CLS_DbTag::Settle(Cursor& c) const
{
    while (c.sorted < m_recs.size() && Masked(m_recs[c.sorted]))
        ++c.sorted;
    const size_t kl = size_t(m_keyLength);
    if (c.sorted >= m_recs.size())
        c.loose = c.looseAt < m_looseOrder.size();
    else if (c.looseAt >= m_looseOrder.size())
        c.loose = false;
    else {
        const uint32_t slot = m_looseOrder[c.looseAt];
        const int cmp = CompareKeys(m_looseKeys.data() + size_t(slot) * kl, m_keys.data() + c.sorted * kl, kl);
        c.loose = cmp < 0 || (cmp == 0 && m_looseRecs[slot] < m_recs[c.sorted]);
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
    return c.sorted >= m_recs.size() && c.looseAt >= m_looseOrder.size();
}

const char* CLS_DbTag::KeyAt(const Cursor& c) const
{
    const size_t kl = size_t(m_keyLength);
    return c.loose ? m_looseKeys.data() + size_t(m_looseOrder[c.looseAt]) * kl : m_keys.data() + c.sorted * kl;
}

uint32_t CLS_DbTag::RecAt(const Cursor& c) const
{
    return c.loose ? m_looseRecs[m_looseOrder[c.looseAt]] : m_recs[c.sorted];
}

void CLS_DbTag::Advance(Cursor& c) const
{
    if (c.loose)
        ++c.looseAt;
    else
        ++c.sorted;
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

int32_t CLS_DbTag::KeyCount() const
{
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
    m_table->Refresh();  // on a failure the keys as last read (the error stays set)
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
    m_table->Refresh();  // on a failure the keys as last read (the error stays set)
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
        tag->m_parts.push_back({found, upper});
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
        keys.reserve(t->m_recs.size() + t->m_looseOrder.size());
        recs.reserve(t->m_recs.size() + t->m_looseOrder.size());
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
    for (auto& t : index.m_tags)
        t->Build(all, m_count, m_recordLength);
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
