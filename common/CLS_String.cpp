/*
 * Implements a string with its own heap buffer, a 32-bit length and capacity, and one extra user
 * word. BlockFor decides every block size from the module-wide settings; Alloc starts a new
 * buffer, Resize keeps the text, and Splice does the work of insert, erase and replace. A
 * constructor that gets no memory leaves a null string, whereas later changes throw
 * std::bad_alloc. Comparisons go through the system's locale compare and searches through a
 * byte-wise match, both governed by the same case setting. Out-of-range positions mostly leave the
 * string as it is or give npos.
 */
#include "common/CLS_String.h"
#include "common/SvHeap.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// One set per module: every deliverable carries its own copy of this file.
int g_compareCase = 1;
// A new setting affects only blocks sized after it; an existing string keeps its block until a
// later change sizes it again.
uint32_t g_initialBlock = 64;
uint32_t g_growStep = 64;

const uint64_t kMaxCapacity = 0xFFFFFFFFu;

// Sizing rule: from start, add whole growth steps until the block holds needed bytes.
// Throws std::bad_alloc when the result would not fit a 32-bit capacity.
uint32_t BlockFor(uint64_t needed, uint64_t start)
{
    // With both settings at 64, 65 needed bytes give 64 + 64 = 128 and 200 give 64 + 3 * 64 = 256.
    // A start that already suffices is returned unchanged. The sums are 64-bit, so they cannot
    // wrap before the limit is tested.
    const uint64_t step = g_growStep ? g_growStep : 1;  // a zero step would never grow
    uint64_t cap = start;
    if (cap < needed)
        cap += (needed - cap + step - 1) / step * step;
    if (cap > kMaxCapacity)
        throw std::bad_alloc();
    return static_cast<uint32_t>(cap);
}

// The count a (pos, n) request takes from a source of length len (pos <= len).
uint32_t PartCount(uint32_t len, uint32_t pos, uint32_t n)
{
    // Comparing n with the rest, instead of adding pos and n, keeps a huge n from wrapping around.
    const uint32_t rest = len - pos;
    return n < rest ? n : rest;
}

// The order follows the user's locale, not the byte values, so texts with different bytes may
// compare equal.
int Compare(const char* a, const char* b)
{
    return g_compareCase ? lstrcmpA(a, b) : lstrcmpiA(a, b);
}

// Case folding of the searches: lower-case ASCII onto upper-case when case is ignored.
inline unsigned char Fold(char c)
{
    // Bytes above 0x7F stay as they are, so a search tells accented letters apart by case even
    // where Compare ignores it.
    const unsigned char u = static_cast<unsigned char>(c);
    return (!g_compareCase && u >= 0x61 && u <= 0x7F) ? static_cast<unsigned char>(u - 0x20) : u;
}

inline bool Same(char a, char b)
{
    return Fold(a) == Fold(b);
}

// Both ends of the needle first, then closing in from both sides.
bool MatchAt(const char* text, const char* t, uint32_t m)
{
    // Here m is the index of the needle's last character, not its length: "abc" comes with m = 2.
    // The caller must make sure that text[m] can be read. For m = 0 this first test decides alone.
    if (!Same(text[0], t[0]) || !Same(text[m], t[m]))
        return false;
    for (uint32_t j = 1; j <= m / 2; ++j)
        if (!Same(text[j], t[j]) || !Same(text[m - j], t[m - j]))
            return false;
    return true;
}


} // namespace

// ---- construction ---------------------------------------------------------------------

// Builds the text from count bytes of src in a buffer of the block that needed bytes call for;
// a failed allocation leaves a null string.
void CLS_String::InitPart(const char* src, uint32_t count, uint64_t needed)
{
    // The members hold no values yet, and Alloc would free whatever pointer it found here. The
    // user word starts at 0, so a copied string does not inherit the one of its source.
    m_buffer = nullptr;
    m_capacity = m_length = m_userData = 0;
    uint32_t cap;
    try {
        cap = BlockFor(needed, g_initialBlock);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!Alloc(cap))
        return;
    if (count)
        memcpy(m_buffer, src, count);
    // No terminator is written here, so the zero behind the text has to come with the block from
    // Alloc.
    m_length = count;
}

CLS_String::CLS_String()
{
    InitPart(nullptr, 0, 1);
}

CLS_String::CLS_String(const CLS_String& s)
{
    InitPart(s.m_buffer, s.m_length, uint64_t(s.m_length) + 1);
}

CLS_String::CLS_String(const CLS_String& s, uint32_t pos, uint32_t n)
{
    // The block is sized for the requested count, but never beyond the source's length: a
    // huge count must not cost a huge (or failing) allocation.
    const uint32_t len = s.m_length;
    const uint32_t sized = n == npos || n > len ? len : n;
    // A start at or past the end gives an empty string, not a null one, still in a block sized for
    // the requested count.
    if (pos >= len)
        InitPart(nullptr, 0, uint64_t(sized) + 1);
    else
        InitPart(s.m_buffer + pos, PartCount(len, pos, n), uint64_t(sized) + 1);
}

CLS_String::CLS_String(const char* s)
{
    const size_t len = s ? strlen(s) : 0;
    if (len >= kMaxCapacity)
        InitPart(nullptr, 0, uint64_t(len) + 1);  // too long for the class: a null string
    else
        InitPart(s, static_cast<uint32_t>(len), uint64_t(len) + 1);
}

CLS_String::CLS_String(const char* s, uint32_t pos, uint32_t n)
{
    const size_t slen = s ? strlen(s) : 0;
    // A source too long for the class counts as empty here, while the constructor without a range
    // turns it into a null string.
    const uint32_t len = slen >= kMaxCapacity ? 0 : static_cast<uint32_t>(slen);
    const uint32_t sized = n == npos || n > len ? len : n;
    if (pos >= len)
        InitPart(nullptr, 0, uint64_t(sized) + 1);
    else
        InitPart(s + pos, PartCount(len, pos, n), uint64_t(sized) + 1);
}

CLS_String::CLS_String(char ch, uint32_t count)
{
    InitPart(nullptr, 0, uint64_t(count) + 1);
    if (!m_buffer)
        return;
    memset(m_buffer, ch, count);
    m_length = count;
}

CLS_String::CLS_String(signed char ch, uint32_t count) : CLS_String(static_cast<char>(ch), count) {}
CLS_String::CLS_String(unsigned char ch, uint32_t count) : CLS_String(static_cast<char>(ch), count) {}

CLS_String::CLS_String(char ch)
{
    InitPart(&ch, 1, 2);
}

CLS_String::CLS_String(signed char ch) : CLS_String(static_cast<char>(ch)) {}
CLS_String::CLS_String(unsigned char ch) : CLS_String(static_cast<char>(ch)) {}

// Joins s and t. With the default settings, 10 characters in a 64-byte block plus 5 more first
// take 5 + 64 + 1 = 70 bytes, rounded to 128; assign then resizes to 64, and append needs 16 and
// leaves it so.
CLS_String::CLS_String(const CLS_String& s, const char* t)
{
    m_buffer = nullptr;
    m_capacity = m_length = m_userData = 0;
    const size_t tlen = t ? strlen(t) : 0;
    try {
        // The first block holds both parts; assign and append then size it by their rules.
        if (!Alloc(BlockFor(uint64_t(tlen) + s.m_capacity + 1, g_initialBlock)))
            return;
        assign(s);
        append(t);
    } catch (const std::bad_alloc&) {
        // A half-built result is dropped, so the caller gets either the whole concatenation or a
        // null string, and no exception.
        if (m_buffer)
            SvHeapFree(m_buffer);
        m_buffer = nullptr;
        m_capacity = m_length = 0;
    }
}

CLS_String::~CLS_String()
{
    if (m_buffer)
        SvHeapFree(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_length = 0;
}

CLS_String operator+(const CLS_String& s, const char* t)
{
    return CLS_String(s, t);
}

// t passes as a C string, so only its characters before the first zero byte are added.
CLS_String operator+(const CLS_String& s, const CLS_String& t)
{
    return CLS_String(s, t.c_str());
}

// ---- buffer -----------------------------------------------------------------------------

int CLS_String::Alloc(uint32_t size)
{
    // The old text, length and user word are all lost; Resize is the way to keep them. A size of 0
    // still takes one byte, so that a null buffer means failure only, while the capacity is
    // recorded as 0.
    if (m_buffer)
        SvHeapFree(m_buffer);
    m_buffer = static_cast<char*>(SvHeapAlloc(size ? size : 1));
    m_capacity = m_buffer ? size : 0;
    m_length = 0;
    m_userData = 0;
    return m_buffer ? 1 : 0;
}

int CLS_String::Resize(uint32_t size)
{
    if (m_buffer && size == m_capacity)
        return 1;
    char* p = m_buffer
        ? static_cast<char*>(SvHeapRealloc(m_buffer, size ? size : 1))
        : static_cast<char*>(SvHeapAlloc(size ? size : 1));
    // The old block and text are still valid when the heap refuses, so a caller may throw with the
    // string unchanged.
    if (!p)
        return 0;
    m_buffer = p;
    m_capacity = size;
    // The terminator needs a byte as well: 10 characters in a block of 8 are cut to 7, with the
    // zero at index 7.
    if (m_length >= size) {
        // A block too small for the text keeps what fits.
        m_length = size ? size - 1 : 0;
        if (size)
            m_buffer[m_length] = 0;
    }
    return 1;
}

// Replaces erased characters at pos with count characters of src, in a buffer of the given
// capacity. Everything that can fail happens before the text changes.
void CLS_String::Splice(uint32_t pos, uint32_t erased, const char* src, uint32_t count, uint32_t capacity)
{
    // The caller must keep pos + erased within the length and pass a capacity above the new
    // length. Replacing 1 character at position 2 of "abcdef" by 3 gives a tail of 3 and a new
    // length of 8.
    const uint32_t oldLen = m_length;
    const uint32_t tail = oldLen - pos - erased;
    const uint32_t newLen = oldLen - erased + count;
    char* fresh = nullptr;
    if (capacity != m_capacity || !m_buffer) {
        fresh = static_cast<char*>(SvHeapAlloc(capacity));
        if (!fresh && (capacity > m_capacity || !m_buffer))
            throw std::bad_alloc();
        // A shrink the heap refuses is done in place, in the larger block.
    }
    // The new block is filled from three pieces before the old one is freed, because src may point
    // into the old buffer.
    if (fresh) {
        if (pos)
            memcpy(fresh, m_buffer, pos);
        if (count)
            memcpy(fresh + pos, src, count);
        if (tail)
            memcpy(fresh + pos + count, m_buffer + pos + erased, tail);
        SvHeapFree(m_buffer);
        m_buffer = fresh;
        m_capacity = capacity;
        m_length = newLen;
        return;
    }
    std::string own;
    if (count && src >= m_buffer && src < m_buffer + m_capacity) {
        own.assign(src, count);  // the inserted text lies in the part that moves
        src = own.data();
    }
    // The tail moves before the insertion is copied, since a longer insertion would overwrite its
    // start.
    if (tail)
        memmove(m_buffer + pos + count, m_buffer + pos + erased, tail);
    if (count)
        memcpy(m_buffer + pos, src, count);
    m_length = newLen;
    m_buffer[newLen] = 0;
    // Characters left behind by a shorter text are zeroed, along with the old end.
    if (oldLen > newLen)
        memset(m_buffer + newLen, 0, oldLen - newLen);
}

// ---- assignment and concatenation --------------------------------------------------------

CLS_String& CLS_String::assign(const CLS_String& s, uint32_t pos, uint32_t n)
{
    if (pos > s.m_length)
        return *this;
    const uint32_t count = PartCount(s.m_length, pos, n);
    // The block is sized for the whole of s, even if only a part is taken, and starts from the
    // initial block, so an assignment can also shrink this string's buffer.
    const uint32_t cap = BlockFor(uint64_t(s.m_length) + 1, g_initialBlock);
    const uint32_t oldLen = m_length;
    if (!Resize(cap)) {
        if (!m_buffer)
            m_length = m_capacity = 0;
        throw std::bad_alloc();
    }
    // s may be this string: its buffer is read after the resize.
    if (count)
        memmove(m_buffer, s.m_buffer + pos, count);
    m_length = count;
    // Clears the remains of a longer old text: after 10 characters, assigning 4 zeroes bytes 4 to
    // 10. If the new text is longer, nothing is cleared and its end mark is the zero already in
    // the block.
    const uint32_t end = std::min(oldLen + 1, m_capacity);
    if (end > count)
        memset(m_buffer + count, 0, end - count);
    return *this;
}

CLS_String& CLS_String::assign(const CLS_String& s)
{
    return assign(s, 0, npos);
}

CLS_String& CLS_String::operator=(const CLS_String& s)
{
    return assign(s, 0, npos);
}

CLS_String& CLS_String::append(const CLS_String& s, uint32_t pos, uint32_t n)
{
    if (pos >= s.m_length)
        return *this;
    // The count is fixed before the length changes, and s.m_buffer is read only after the resize,
    // so a string can be appended to itself.
    const uint32_t count = PartCount(s.m_length, pos, n);
    // The block grows from the current one until it exceeds this length plus s's whole length.
    const uint32_t cap = BlockFor(uint64_t(m_length) + s.m_length + 1, m_capacity);
    if (!Resize(cap))
        throw std::bad_alloc();
    memmove(m_buffer + m_length, s.m_buffer + pos, count);
    m_length += count;
    m_buffer[m_length] = 0;
    return *this;
}

CLS_String& CLS_String::append(const CLS_String& s)
{
    return append(s, 0, npos);
}

CLS_String& CLS_String::append(const char* t)
{
    if (!t || !*t)
        return *this;
    const size_t tlen = strlen(t);
    if (tlen >= kMaxCapacity)
        throw std::bad_alloc();
    // Same result as appending a temporary string of t, without building one; t may point
    // into this string's own buffer, which the resize can move.
    const bool inside = m_buffer && t >= m_buffer && t < m_buffer + m_capacity;
    // The offset must be taken while the old address still holds; afterwards t is rebuilt from the
    // buffer's new place.
    const size_t offset = inside ? size_t(t - m_buffer) : 0;
    // Starting from the current capacity means that append never shrinks the block: 60 characters
    // in 64 bytes plus 10 need 71 and, with a step of 64, get 128.
    const uint32_t cap = BlockFor(uint64_t(m_length) + tlen + 1, m_capacity);
    if (!Resize(cap))
        throw std::bad_alloc();
    if (inside)
        t = m_buffer + offset;
    memmove(m_buffer + m_length, t, tlen);
    m_length += static_cast<uint32_t>(tlen);
    m_buffer[m_length] = 0;
    return *this;
}

CLS_String& CLS_String::operator+=(const CLS_String& s)
{
    return append(s, 0, npos);
}

CLS_String& CLS_String::operator+=(const char* t)
{
    return append(t);
}

CLS_String& CLS_String::insert(uint32_t pos, const CLS_String& s, uint32_t spos, uint32_t n)
{
    // A position equal to the length is refused too, so this cannot add at the end or fill an
    // empty string; append does that.
    if (pos >= m_length || spos >= s.m_length)
        return *this;
    const uint32_t count = PartCount(s.m_length, spos, n);
    Splice(pos, 0, s.m_buffer + spos, count, BlockFor(uint64_t(m_length) + count + 1, g_initialBlock));
    return *this;
}

CLS_String& CLS_String::insert(uint32_t pos, const CLS_String& s)
{
    return insert(pos, s, 0, npos);
}

CLS_String& CLS_String::erase(uint32_t pos, uint32_t n)
{
    if (pos >= m_length)
        return *this;
    const uint32_t erased = PartCount(m_length, pos, n);
    // The size is worked out anew from the initial block, so erasing can move the text to a
    // smaller buffer and pointers into the old one then become invalid.
    Splice(pos, erased, nullptr, 0, BlockFor(uint64_t(m_length - erased) + 1, g_initialBlock));
    return *this;
}

CLS_String& CLS_String::replace(uint32_t pos, uint32_t n, const char* t, uint32_t tpos, uint32_t tn)
{
    const size_t tl = t ? strlen(t) : 0;
    const uint32_t tlen = tl >= kMaxCapacity ? 0 : static_cast<uint32_t>(tl);
    if (pos >= m_length || tpos > tlen)
        return *this;
    const uint32_t erased = PartCount(m_length, pos, n);
    // In "abcdef", replacing 2 characters at 1 by "XY" leaves a rest of 4 and gives "aXYdef". At 4
    // the rest is also 4, so position 4 is not inside it and the result is "abcd".
    const uint32_t rest = m_length - erased;
    // Erase then insert; the insertion needs pos inside the shortened text, so replacing a
    // run that reaches the end only erases.
    if (pos < rest && tpos < tlen) {
        const uint32_t count = PartCount(tlen, tpos, tn);
        Splice(pos, erased, t + tpos, count, BlockFor(uint64_t(rest) + count + 1, g_initialBlock));
    } else {
        erase(pos, n);
    }
    return *this;
}

CLS_String& CLS_String::replace(uint32_t pos, uint32_t n, const CLS_String& t, uint32_t tpos, uint32_t tn)
{
    return replace(pos, n, t.text(), tpos, tn);
}

CLS_String& CLS_String::replace(uint32_t pos, uint32_t n, const CLS_String& t)
{
    return replace(pos, n, t.text(), 0, npos);
}

// ---- characters ---------------------------------------------------------------------------

char CLS_String::get_at(uint32_t i) const
{
    if (i >= m_length)
        throw std::out_of_range("CLS_String::get_at: position past the end");
    return m_buffer[i];
}

CLS_String& CLS_String::to_lower()
{
    // The length is passed, so zero bytes inside the text do not end the conversion; letters
    // beyond ASCII follow the system's rules.
    if (m_buffer && m_length)
        CharLowerBuffA(m_buffer, m_length);
    return *this;
}

CLS_String& CLS_String::to_upper()
{
    if (m_buffer && m_length)
        CharUpperBuffA(m_buffer, m_length);
    return *this;
}

// ---- comparison -----------------------------------------------------------------------------

int CLS_String::compare(const CLS_String& s, uint32_t pos, uint32_t n) const
{
    // A part that does not lie wholly inside s gives 1, meaning unequal, without any comparison.
    // Unlike in the copying methods, an n that is too large is not cut down.
    if (pos > s.m_length)
        return 1;
    if (n != npos && uint64_t(pos) + n > s.m_length)
        return 1;
    const uint32_t count = n == npos ? s.m_length - pos : n;
    // A part reaching the end of s already has its terminator and is compared in place; any other
    // part needs a copy that ends where the part does. s goes in first, so a negative result means
    // that s sorts before this string.
    if (pos + count == s.m_length)
        return Compare(s.text() + pos, text());
    const std::string part(s.m_buffer + pos, count);
    return Compare(part.c_str(), text());
}

int CLS_String::compare(const CLS_String& s) const
{
    return compare(s, 0, npos);
}

int CLS_String::compare(const char* t) const
{
    return Compare(t ? t : "", text());
}

// Equality depends on the case setting: with case ignored, "abc" equals "ABC".
bool operator==(const CLS_String& a, const CLS_String& b) { return a.compare(b) == 0; }
bool operator==(const CLS_String& a, const char* b) { return a.compare(b) == 0; }
bool operator==(const char* a, const CLS_String& b) { return CLS_String(a).compare(b) == 0; }
bool operator!=(const CLS_String& a, const CLS_String& b) { return a.compare(b) != 0; }
bool operator!=(const CLS_String& a, const char* b) { return a.compare(b) != 0; }
bool operator!=(const char* a, const CLS_String& b) { return CLS_String(a).compare(b) != 0; }
bool operator<(const CLS_String& a, const CLS_String& b) { return a.compare(b) < 0; }
bool operator<(const CLS_String& a, const char* b) { return a.compare(b) < 0; }
bool operator<(const char* a, const CLS_String& b) { return CLS_String(a).compare(b) < 0; }
bool operator<=(const CLS_String& a, const CLS_String& b) { return a.compare(b) <= 0; }
bool operator<=(const CLS_String& a, const char* b) { return a.compare(b) <= 0; }
bool operator<=(const char* a, const CLS_String& b) { return CLS_String(a).compare(b) <= 0; }
bool operator>(const CLS_String& a, const CLS_String& b) { return a.compare(b) > 0; }
bool operator>(const CLS_String& a, const char* b) { return a.compare(b) > 0; }
bool operator>(const char* a, const CLS_String& b) { return CLS_String(a).compare(b) > 0; }
bool operator>=(const CLS_String& a, const CLS_String& b) { return a.compare(b) >= 0; }
bool operator>=(const CLS_String& a, const char* b) { return a.compare(b) >= 0; }
bool operator>=(const char* a, const CLS_String& b) { return CLS_String(a).compare(b) >= 0; }

// Null strings sort as empty ones. The case setting must not change while a sorted container
// relies on this order.
bool CLS_StringLess::operator()(const CLS_String& a, const CLS_String& b) const
{
    return Compare(a.IsNull() ? "" : a.c_str(), b.IsNull() ? "" : b.c_str()) < 0;
}

// ---- searches ---------------------------------------------------------------------------------

uint32_t CLS_String::find(const char* t, uint32_t pos) const
{
    if (!t || !*t || !m_buffer)
        return npos;
    const size_t tl = strlen(t);
    if (tl >= kMaxCapacity)
        return npos;
    const uint32_t m = static_cast<uint32_t>(tl) - 1;
    // m is the index of the needle's last character; when even the first position would put it
    // past the text, there is nothing to search. An empty needle was already answered with npos.
    if (uint64_t(pos) + m >= m_length)
        return npos;
    // The search ends at the first zero byte. In the last round i + m may fall on the terminator,
    // which no needle character matches: "cd" at index 2 of "abc" fails there.
    for (uint32_t i = pos; m_buffer[i] != 0 && uint64_t(i) + m <= m_length; ++i)
        if (MatchAt(m_buffer + i, t, m))
            return i;
    return npos;
}

uint32_t CLS_String::find(const CLS_String& t, uint32_t pos) const
{
    return find(t.c_str(), pos);
}

uint32_t CLS_String::rfind(const char* t, uint32_t pos) const
{
    if (pos == npos)
        pos = m_length - 1;  // npos again for an empty string
    if (pos >= m_length || !t || !*t)
        return npos;
    const size_t tl = strlen(t);
    // A match must end at or before pos. This test also ensures m <= pos, so the subtraction below
    // cannot wrap.
    if (tl > uint64_t(pos) + 1)
        return npos;
    const uint32_t m = static_cast<uint32_t>(tl) - 1;
    // Starts at pos - m and counts down through 0. For "bc" in "abcabc", pos 5 finds index 4, but
    // pos 4 finds index 1.
    for (uint32_t i = pos - m + 1; i-- > 0;)
        if (MatchAt(m_buffer + i, t, m))
            return i;
    return npos;
}

uint32_t CLS_String::rfind(const CLS_String& t, uint32_t pos) const
{
    return rfind(t.c_str(), pos);
}

bool CLS_String::contains(const char* t) const
{
    return find(t, 0) != npos;
}

bool CLS_String::contains(const CLS_String& t) const
{
    return find(t.c_str(), 0) != npos;
}

// The result is an index into set, not into this string: "abc" with the set "cax" gives 2, for the
// x. npos means that nothing is missing, or that pos lies outside the text.
uint32_t CLS_String::find_missing(const char* set, uint32_t pos) const
{
    if (pos >= m_length || !set)
        return npos;
    for (uint32_t k = 0; set[k]; ++k) {
        const char one[2] = {set[k], 0};
        if (find(one, pos) == npos)
            return k;
    }
    return npos;
}

uint32_t CLS_String::find_missing(const CLS_String& set, uint32_t pos) const
{
    return find_missing(set.c_str(), pos);
}

uint32_t CLS_String::find_last_not_of(const char* set, uint32_t pos) const
{
    if (pos == npos)
        pos = m_length - 1;
    if (pos >= m_length)
        return npos;
    const size_t n = set ? strlen(set) : 0;
    // Bytes are compared exactly here, whatever the case setting. For "ab" followed by two blanks,
    // the set " " gives 1, the last character to keep when trimming. With a null or empty set the
    // answer is pos itself.
    for (uint32_t i = pos + 1; i-- > 0;)
        if (!n || !memchr(set, m_buffer[i], n))
            return i;
    return npos;
}

uint32_t CLS_String::find_last_not_of(const CLS_String& set, uint32_t pos) const
{
    return find_last_not_of(set.c_str(), pos);
}

// ---- copying out --------------------------------------------------------------------------------

uint32_t CLS_String::copy(char* dest, uint32_t n) const
{
    // n does not count the terminator, so dest needs one byte more than is copied: n = 3 can write
    // 4 bytes.
    const uint32_t count = std::min(m_length, n);
    if (count)
        memcpy(dest, m_buffer, count);
    dest[count] = 0;
    return count;
}

uint32_t CLS_String::copy(char* dest, uint32_t n, uint32_t pos) const
{
    // In this case dest is not written at all, not even a terminator, so the caller must look at
    // the result before reading it.
    if (pos >= m_length)
        return 0;
    const uint32_t count = PartCount(m_length, pos, n);
    memcpy(dest, m_buffer + pos, count);
    dest[count] = 0;
    return count;
}

// ---- settings -------------------------------------------------------------------------------------

int CLS_String::GetCompareCase() { return g_compareCase; }
// Any nonzero flag is stored as 1, which matters to CLS_ListNames: it tests for exactly 1 before
// using its index.
int CLS_String::SetCompareCase(int flag) { return g_compareCase = flag ? 1 : 0; }
uint32_t CLS_String::GetInitialBlock() { return g_initialBlock; }
uint32_t CLS_String::SetInitialBlock(uint32_t size) { return g_initialBlock = size; }
uint32_t CLS_String::GetGrowStep() { return g_growStep; }
// A step of 0 is accepted and handed back by the getter; BlockFor then grows byte by byte.
uint32_t CLS_String::SetGrowStep(uint32_t step) { return g_growStep = step; }
