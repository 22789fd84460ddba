// The name records of a nest layout: pieces that share a name refer to one record by its index.
// Records are never removed one by one, so an index stays valid until the list is cleared.
#pragma once
#include "common/CLS_String.h"
#include <cstdint>

struct HN_NameRec
{
    CLS_String name1;
    CLS_String name2;   // the name the list is searched by
    CLS_String name3;
    CLS_String name4;
};

class HN_NameList {
public:
    HN_NameList();
    ~HN_NameList();
    HN_NameList(const HN_NameList&) = delete;
    HN_NameList& operator=(const HN_NameList&) = delete;

    // The index of the first record whose second name equals b; when none does, a new record
    // of the four texts is appended. -1 (and the list unchanged) when it cannot grow.
    int FindOrAdd(const char* a, const char* b, const char* c, const char* d);
    // Deletes every record; the next new record gets index 0 again.
    void Clear();
    uint32_t GetCount() const { return count_; }
    // The record at index, null outside the list.
    const HN_NameRec* Get(uint32_t index) const { return index < count_ ? records_[index] : nullptr; }

private:
    HN_NameRec** records_;  // process heap, count_ + 1 slots at least
    uint32_t count_;
    uint32_t capacity_;
};

// a * 1000 + b for 0 <= a and 0 <= b <= 999, else 0; SplitNameCode undoes it.
int32_t MakeNameCode(int32_t a, int32_t b);
