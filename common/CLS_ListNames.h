// A growable list of owned names with an optional rule of unique names (operator, layer and
// material names...). Names compare by CLS_String's equality, so they follow its compare case
// setting.
#pragma once
#include "common/CLS_String.h"
#include "common/SvExport.h"
#include <cstdint>

// The Windows headers make FindText a macro (their find dialog, FindTextA); wherever both are
// seen, FindText is this list's.
#ifdef FindText
#undef FindText
#endif

class CLS_API CLS_ListNames
{
public:
    CLS_ListNames();
    explicit CLS_ListNames(uint32_t unique);
    ~CLS_ListNames();
    // A name list is not copied as a whole; callers copy names one by one.
    CLS_ListNames(const CLS_ListNames&) = delete;
    CLS_ListNames& operator=(const CLS_ListNames&) = delete;

    // Index of the stored name: a new copy at the end, or, in a unique list, the index of the
    // equal name already there. -1 (list unchanged) when the heap refuses.
    int Add(const CLS_String& name);
    int AddText(const char* name);
    // Replaces the name at i (no unique test); i, or the count when i is out of range or the
    // copy cannot be made.
    uint32_t SetText(uint32_t i, const char* name);
    // Deletes the name at i, the later ones move down; i, or the count when i is out of range.
    uint32_t Delete(uint32_t i);
    uint32_t Delete(const CLS_String& name);
    uint32_t DeleteText(const char* name);
    void DeleteAll();

    uint32_t GetCount() const { return count; }
    // Only on an empty list: 1, else 0 and the flag stays.
    int SetUnique(uint32_t flag);
    uint32_t GetUnique() const { return unique; }

    // Index of the first equal name: the count (Find) or -1 (IndexOf) when absent.
    uint32_t Find(const CLS_String& name) const;
    uint32_t FindText(const char* name) const;
    int IndexOf(const CLS_String& name) const;
    int IndexOfText(const char* name) const;
    // The indexes of all equal names in ascending order, then the count as end mark, in a new
    // block of the process heap that the caller frees there; null when the heap refuses.
    uint32_t* FindAll(const CLS_String& name) const;
    uint32_t* FindAllText(const char* name) const;
    // The next name after *i equal to the name at *i: sets *i to its index and returns it, or
    // sets *i to the count and returns null.
    CLS_String* FindNextSame(uint32_t* i) const;

    CLS_String* Get(uint32_t i) const { return i < count ? items[i] : nullptr; }
    // Unchecked: i must be below the count. A name is changed through SetText: the searches
    // of a long list look names up where they were stored.
    CLS_String& operator()(uint32_t i) const { return *items[i]; }
    CLS_String& operator[](uint32_t i) const { return *items[i]; }

    void SetUserData(uint32_t word, uint32_t i);
    uint32_t GetUserData(uint32_t i) const;

private:
    // Slots are kept at least one more than the names; capacity grows by doubling so that a
    // long run of Add does not copy the array each time.
    int Reserve(uint32_t slots);
    // The first index of each plain name (see the .cpp), brought up to date by the searches;
    // null until the first search, and dropped by every change other than an append.
    struct NameIndex;
    NameIndex* Index() const;
    void DropIndex() const;

    CLS_String** items;
    uint32_t unique;
    uint32_t count;
    uint32_t capacity;
    mutable NameIndex* index;
};
