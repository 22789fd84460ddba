#include "common/CLS_ListNames.h"
#include "common/SvHeap.h"
#include <cstring>
#include <new>
#include <string>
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

// Names of printable ASCII whose hyphens and apostrophes are left out: the system's compare
// gives those two no weight of their own, so two such names can only be equal when what is
// left of them is the same bytes. False (key untouched) for a name with any other character.
bool WordKey(const CLS_String& s, std::string& key)
{
    const char* p = s.c_str();
    if (!p)
        return false;
    key.clear();
    for (uint32_t i = 0; i < s.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
        if (c != '-' && c != '\'')
            key.push_back(char(c));
    }
    return true;
}

// A name searched for, with what the quick test needs to know of it.
struct Needle
{
    const CLS_String& name;
    bool plain;
    bool word;  // the index can look it up by its key
    std::string key;
    explicit Needle(const CLS_String& n) : name(n), plain(false), word(false)
    {
        if (CLS_String::GetCompareCase() == 1) {
            plain = IsPlain(n);
            word = WordKey(n, key);
        }
    }
    bool Matches(const CLS_String& s) const
    {
        if (plain && IsPlain(s))
            return s.length() == name.length() && memcmp(s.c_str(), name.c_str(), s.length()) == 0;
        return s == name;
    }
};

} // namespace

// Under the case-sensitive compare, names of printable ASCII are equal only when their keys
// (WordKey) are the same bytes, and plain names exactly when their bytes are: the names with a
// key go into a hash of the first index of each key. Any other stored name may still equal one
// of them under the system's rules, so their indexes are kept aside and a search walks only
// those. The index covers the names below `covered`; an append leaves it valid and the next
// search takes the new names in. The hash is one open table of (hash, index + 1) words: no
// block per name, which a long list would pay for.
struct CLS_ListNames::NameIndex
{
    std::vector<uint64_t> slots;  // 0 empty, else hash << 32 | (index + 1)
    uint32_t used = 0;
    std::vector<uint32_t> others;
    uint32_t covered = 0;
    static uint32_t Hash(const std::string& key)
    {
        uint32_t h = 2166136261u;
        for (char c : key)
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        return h;
    }
    // The key of s is `key` (s is known to have one).
    static bool SameKey(const CLS_String& s, const std::string& key)
    {
        const char* p = s.c_str();
        size_t k = 0;
        for (uint32_t i = 0; i < s.length(); ++i) {
            if (p[i] == '-' || p[i] == '\'')
                continue;
            if (k >= key.size() || p[i] != key[k])
                return false;
            ++k;
        }
        return k == key.size();
    }
    // The first index of a name of that key, or UINT32_MAX.
    uint32_t Find(CLS_String* const* items, const std::string& key, uint32_t h) const
    {
        if (slots.empty())
            return UINT32_MAX;
        const size_t mask = slots.size() - 1;
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            const uint64_t w = slots[at];
            if (!w)
                return UINT32_MAX;
            const uint32_t i = uint32_t(w) - 1;
            if (uint32_t(w >> 32) == h && SameKey(*items[i], key))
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
    // Takes name i of that key in unless a name of the same key is there already (the first
    // one answers).
    void Add(CLS_String* const* items, uint32_t i, const std::string& key)
    {
        const uint32_t h = Hash(key);
        if (Find(items, key, h) != UINT32_MAX)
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
        std::string key;
        for (; index->covered < count; ++index->covered) {
            if (WordKey(*items[index->covered], key))
                index->Add(items, index->covered, key);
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
    if (needle.word && count > 8) {
        if (const NameIndex* ix = Index()) {
            uint32_t found = ix->Find(items, needle.key, NameIndex::Hash(needle.key));
            if (found >= count)
                found = count;
            // The first name of the key is the first that can equal the name; when it does
            // not (its hyphens or apostrophes elsewhere), the walk below answers.
            if (found == count || needle.Matches(*items[found])) {
                for (uint32_t i : ix->others) {
                    if (i >= found)
                        break;
                    if (needle.Matches(*items[i]))
                        return i;
                }
                return found;
            }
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
