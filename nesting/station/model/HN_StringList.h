// A small list of distinct names (styles, sizes, widths) that nested pieces refer to by index.
// Three kinds: Unique lists (styles) never hold a name twice; the other two (sizes, widths)
// append a duplicate when asked with flag 1 and can be searched with Find.
#pragma once
#include "common/CLS_String.h"
#include "common/geom/TEState.h"
#include "common/SvHeap.h"
#include <cstdint>
#include <cstring>
#include <new>

enum class HN_StringListKind { Unique, Sizes, Widths };

template <HN_StringListKind K>
class HN_StringList {
public:
    HN_StringList() : items_(SvHeapAllocArray<CLS_String*>(1)), count_(0) {}
    ~HN_StringList()
    {
        Clear();
        SvHeapFree(items_);
        items_ = nullptr;
    }
    HN_StringList(const HN_StringList&) = delete;
    HN_StringList& operator=(const HN_StringList&) = delete;

    void Clear()
    {
        for (uint32_t i = 0; i < count_; ++i) {
            delete items_[i];
            items_[i] = nullptr;
        }
        count_ = 0;
    }

    int Add(const char* text, int flag) { return Insert(CLS_String(text ? text : ""), flag); }

    // The index of an equal entry (unique lists always, the others with flag 0), else the
    // index of a new copy. Throws TEState::TEMemory, leaving the list as it was, when it
    // cannot grow.
    int Insert(const CLS_String& s, int flag)
    {
        if (K == HN_StringListKind::Unique || flag == 0)
            for (uint32_t i = 0; i < count_; ++i)
                if (*items_[i] == s)
                    return int(i);
        auto* grown = static_cast<CLS_String**>(SvHeapRealloc(items_, (size_t(count_) + 1) * sizeof(CLS_String*)));
        if (!grown)
            throw TEState::TEMemory();
        items_ = grown;
        CLS_String* copy = new (std::nothrow) CLS_String(s);
        if (!copy)
            throw TEState::TEMemory();
        items_[count_] = copy;
        return int(count_++);
    }

    // Index of the first equal entry, -1 when none.
    int Find(const char* text) const
    {
        const CLS_String s(text ? text : "");
        for (uint32_t i = 0; i < count_; ++i)
            if (*items_[i] == s)
                return int(i);
        return -1;
    }

    // Index of the first entry equal by case-sensitive comparison, the count when none.
    uint32_t FindExact(const char* text) const
    {
        for (uint32_t i = 0; i < count_; ++i)
            if (strcmp(items_[i]->c_str(), text ? text : "") == 0)
                return i;
        return count_;
    }

    // Text of entry i; null outside the list.
    const char* GetAt(int i) const { return i >= 0 && uint32_t(i) < count_ ? items_[i]->c_str() : nullptr; }
    uint32_t GetCount() const { return count_; }

private:
    CLS_String** items_;
    uint32_t count_;
};
