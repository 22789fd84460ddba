#include "CLS_ListNames.h"
#include "SvHeap.h"
#include <cstring>
#include <new>
#include <vector>

namespace {
// A heap copy of a name; null when it cannot be made.
CLS_String* NewCopy(const CLS_String& name)
{
    CLS_String* copy = nullptr;
    try {
        copy = new CLS_String(name);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (copy->IsNull()) {
        delete copy;
        return nullptr;
    }
    return copy;
}
// The system's case-sensitive compare can only find two texts of printable ASCII equal when
// they are the same bytes: each of those characters has a sort weight of its own (hyphen and
// apostrophe, which sort by special rules, are left to the system). Deciding such pairs by
// their bytes spares a locale compare for every stored name on each search.
bool IsPlain(const CLS_String& s)
{
    const char* p = s.c_str();
    if (!p)
        return false;
    for (uint32_t i = 0; i < s.length(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c > 0x7E || c == '-' || c == '\'')
            return false;
    }
    return true;
}

// A name searched for, with what the quick test needs to know of it.
struct Needle
{
    const CLS_String& name;
    bool plain;
    explicit Needle(const CLS_String& n) : name(n), plain(CLS_String::GetCompareCase() == 1 && IsPlain(n)) {}

    bool Matches(const CLS_String& s) const
    {
        if (plain && IsPlain(s))
            return s.length() == name.length() && memcmp(s.c_str(), name.c_str(), s.length()) == 0;
        return s == name;
    }
};
} // namespace

// Plain names under the case-sensitive compare are equal exactly when their bytes are: those
// go into a hash of their first index. Any other stored name may still equal a plain one
// under the system's rules (hyphens and apostrophes weigh nothing there), so their indexes
// are kept aside and a search walks only those. The index covers the names below `covered`;
// an append leaves it valid and the next search takes the new names in. The hash is one
// open table of (hash, index + 1) words: no block per name, which a long list would pay for.
struct CLS_ListNames::NameIndex
{
    std::vector<uint64_t> slots;  // 0 empty, else hash << 32 | (index + 1)
    uint32_t used = 0;
    std::vector<uint32_t> others;
    uint32_t covered = 0;

    static uint32_t Hash(const char* p, uint32_t n)
    {
        uint32_t h = 2166136261u;
        for (uint32_t i = 0; i < n; ++i)
            h = (h ^ static_cast<unsigned char>(p[i])) * 16777619u;
        return h;
    }
    static bool Same(const CLS_String& s, const char* p, uint32_t n)
    {
        return s.length() == n && (n == 0 || memcmp(s.c_str(), p, n) == 0);
    }
    // The first index of the bytes, or UINT32_MAX.
    uint32_t Find(CLS_String* const* items, const char* p, uint32_t n, uint32_t h) const
    {
        if (slots.empty())
            return UINT32_MAX;
        const size_t mask = slots.size() - 1;
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            const uint64_t w = slots[at];
            if (!w)
                return UINT32_MAX;
            const uint32_t i = uint32_t(w) - 1;
            if (uint32_t(w >> 32) == h && Same(*items[i], p, n))
                return i;
        }
    }
    void Put(uint64_t w)
    {
        const size_t mask = slots.size() - 1;
        size_t at = uint32_t(w >> 32) & mask;
        while (slots[at])
            at = (at + 1) & mask;
        slots[at] = w;
    }
    // Takes name i in unless an equal one is there already (the first one answers).
    void Add(CLS_String* const* items, uint32_t i)
    {
        const CLS_String& s = *items[i];
        const uint32_t n = s.length();
        const uint32_t h = Hash(s.c_str(), n);
        if (Find(items, s.c_str(), n, h) != UINT32_MAX)
            return;
        if (size_t(used + 1) * 2 > slots.size()) {
            std::vector<uint64_t> old(slots.empty() ? 16 : slots.size() * 2, 0);
            old.swap(slots);
            for (uint64_t w : old)
                if (w)
                    Put(w);
        }
        Put(uint64_t(h) << 32 | (uint64_t(i) + 1));
        ++used;
    }
};

CLS_ListNames::CLS_ListNames() : CLS_ListNames(1) {}

CLS_ListNames::CLS_ListNames(uint32_t unique_)
    : items(nullptr), unique(unique_), count(0), capacity(0), index(nullptr)
{
    Reserve(1);
}

CLS_ListNames::~CLS_ListNames()
{
    DeleteAll();
    SvHeapFree(items);
}

void CLS_ListNames::DropIndex() const
{
    delete index;
    index = nullptr;
}

// The index brought up to the count; null when the heap refuses (the searches then walk).
CLS_ListNames::NameIndex* CLS_ListNames::Index() const
{
    try {
        if (!index)
            index = new NameIndex;
        for (; index->covered < count; ++index->covered) {
            if (IsPlain(*items[index->covered]))
                index->Add(items, index->covered);
            else
                index->others.push_back(index->covered);
        }
    } catch (const std::bad_alloc&) {
        DropIndex();
    }
    return index;
}

int CLS_ListNames::Reserve(uint32_t slots)
{
    if (slots <= capacity)
        return 1;
    uint32_t grown = capacity < 8 ? 8 : capacity;
    while (grown < slots && grown <= UINT32_MAX / 2)
        grown *= 2;
    if (grown < slots)
        grown = slots;
    if (grown > SIZE_MAX / sizeof(CLS_String*))
        return 0;
    void* p = SvHeapRealloc(items, size_t(grown) * sizeof(CLS_String*));
    if (!p)
        return 0;
    items = static_cast<CLS_String**>(p);
    capacity = grown;
    return 1;
}

int CLS_ListNames::Add(const CLS_String& name)
{
    if (unique) {
        int i = IndexOf(name);
        if (i >= 0)
            return i;
    }
    if (count >= uint32_t(INT32_MAX) || !Reserve(count + 2))
        return -1;
    CLS_String* copy = NewCopy(name);
    if (!copy)
        return -1;
    items[count] = copy;
    return int(count++);
}

int CLS_ListNames::AddText(const char* name)
{
    return Add(CLS_String(OrEmpty(name)));
}

uint32_t CLS_ListNames::SetText(uint32_t i, const char* name)
{
    if (i >= count)
        return count;
    CLS_String* copy = NewCopy(CLS_String(OrEmpty(name)));
    if (!copy)
        return count;
    delete items[i];
    items[i] = copy;
    DropIndex();
    return i;
}

uint32_t CLS_ListNames::Delete(uint32_t i)
{
    if (i >= count)
        return count;
    delete items[i];
    for (uint32_t j = i + 1; j < count; ++j)
        items[j - 1] = items[j];
    --count;
    items[count] = nullptr;
    DropIndex();
    return i;
}

uint32_t CLS_ListNames::Delete(const CLS_String& name)
{
    return Delete(Find(name));
}

uint32_t CLS_ListNames::DeleteText(const char* name)
{
    return Delete(CLS_String(OrEmpty(name)));
}

void CLS_ListNames::DeleteAll()
{
    for (uint32_t i = 0; i < count; ++i) {
        delete items[i];
        items[i] = nullptr;
    }
    count = 0;
    DropIndex();
}

int CLS_ListNames::SetUnique(uint32_t flag)
{
    if (count)
        return 0;
    unique = flag;
    return 1;
}

uint32_t CLS_ListNames::Find(const CLS_String& name) const
{
    Needle needle(name);
    if (needle.plain && count > 8) {
        if (const NameIndex* ix = Index()) {
            const uint32_t n = name.length();
            uint32_t found = ix->Find(items, name.c_str(), n, NameIndex::Hash(name.c_str(), n));
            if (found >= count)
                found = count;
            // A name changed in place through operator[] is no longer what was indexed: the
            // walk below answers then.
            if (found == count || needle.Matches(*items[found])) {
                for (uint32_t i : ix->others) {
                    if (i >= found)
                        break;
                    if (needle.Matches(*items[i]))
                        return i;
                }
                return found;
            }
            DropIndex();
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        if (needle.Matches(*items[i]))
            return i;
    return count;
}

uint32_t CLS_ListNames::FindText(const char* name) const
{
    return Find(CLS_String(OrEmpty(name)));
}

int CLS_ListNames::IndexOf(const CLS_String& name) const
{
    uint32_t i = Find(name);
    return i < count ? int(i) : -1;
}

int CLS_ListNames::IndexOfText(const char* name) const
{
    return IndexOf(CLS_String(OrEmpty(name)));
}

uint32_t* CLS_ListNames::FindAll(const CLS_String& name) const
{
    Needle needle(name);
    uint32_t found = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (needle.Matches(*items[i]))
            ++found;
    uint32_t* result = SvHeapAllocArray<uint32_t>(size_t(found) + 1);
    if (!result)
        return nullptr;
    uint32_t n = 0;
    for (uint32_t i = 0; i < count && n < found; ++i)
        if (needle.Matches(*items[i]))
            result[n++] = i;
    result[n] = count;
    return result;
}

uint32_t* CLS_ListNames::FindAllText(const char* name) const
{
    return FindAll(CLS_String(OrEmpty(name)));
}

CLS_String* CLS_ListNames::FindNextSame(uint32_t* i) const
{
    if (!i)
        return nullptr;
    if (*i < count) {
        Needle needle(*items[*i]);
        for (uint32_t j = *i + 1; j < count; ++j)
            if (needle.Matches(*items[j])) {
                *i = j;
                return items[j];
            }
    }
    *i = count;
    return nullptr;
}

void CLS_ListNames::SetUserData(uint32_t word, uint32_t i)
{
    if (i < count)
        items[i]->SetUserData(word);
}

uint32_t CLS_ListNames::GetUserData(uint32_t i) const
{
    return i < count ? items[i]->GetUserData() : 0;
}
