/*
 * Stores name records by index and finds them again by their second text with a linear search; it
 * also packs two numbers into one code.
 */
#include "nesting/station/model/HN_NameList.h"
#include "common/SvHeap.h"

#include <climits>
#include <new>

HN_NameList::HN_NameList() : records_(SvHeapAllocArray<HN_NameRec*>(1)), count_(0), capacity_(1)
{
    if (!records_)
        capacity_ = 0;
}

HN_NameList::~HN_NameList()
{
    Clear();
    SvHeapFree(records_);
}

int HN_NameList::FindOrAdd(const char* a, const char* b, const char* c, const char* d)
{
    const CLS_String key(b ? b : "");
    // The first match wins and the other three texts are then ignored, so the record keeps those
    // it was made with.
    for (uint32_t i = 0; i < count_; ++i)
        if (records_[i]->name2 == key)
            return int(i);
    if (count_ >= uint32_t(INT_MAX))
        return -1;
    if (count_ + 1 > capacity_) {
        // Grow in steps, so a layout of many names does not copy the array per name.
        const uint32_t want = capacity_ < 8 ? 8 : capacity_ * 2;
        auto* grown =
            static_cast<HN_NameRec**>(SvHeapRealloc(records_, size_t(want) * sizeof(HN_NameRec*)));
        if (!grown)
            return -1;
        records_ = grown;
        capacity_ = want;
    }
    auto* rec = new (std::nothrow) HN_NameRec;
    if (!rec)
        return -1;
    // The record enters the list only when all its texts are set; a failed copy deletes it and
    // leaves the count alone.
    try {
        rec->name1 = CLS_String(a ? a : "");
        rec->name2 = key;
        rec->name3 = CLS_String(c ? c : "");
        rec->name4 = CLS_String(d ? d : "");
    } catch (...) {
        delete rec;
        return -1;
    }
    records_[count_] = rec;
    return int(count_++);
}

void HN_NameList::Clear()
{
    for (uint32_t i = 0; i < count_; ++i) {
        delete records_[i];
        records_[i] = nullptr;
    }
    count_ = 0;
}

int32_t MakeNameCode(int32_t a, int32_t b)
{
    // The division keeps the product in range: 2147483 with 647 gives exactly INT32_MAX, while
    // 2147483 with 648 gives 0.
    if (a < 0 || b < 0 || b > 999 || a > (INT32_MAX - b) / 1000)
        return 0;
    return a * 1000 + b;
}
