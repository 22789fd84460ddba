// The storage of a station's session table: records kept by value in one zero-filled block of
// the process heap (so a plain record needs no constructor), found by key. Keys are 1000 + the
// record's position; one key is the active one. Both stations keep their sessions in one.
#pragma once
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include <cstdint>
#include <type_traits>

template <class Record> class HN_RecordTable {
public:
    using Key = decltype(Record::key);
    static_assert(std::is_trivially_destructible<Record>::value,
                  "the table frees its records' block without running destructors");

    HN_RecordTable() = default;
    ~HN_RecordTable() { Free(); }
    HN_RecordTable(const HN_RecordTable&) = delete;
    HN_RecordTable& operator=(const HN_RecordTable&) = delete;

    // n records and one spare; throws TEState::TENextAccess when allocated already and
    // TEState::TEMemory when the memory cannot be had.
    int Alloc(int32_t n)
    {
        if (records_)
            throw TEState::TENextAccess();
        if (n < 0)
            throw TEState::TEInvalidParam();
        records_ = SvHeapAllocArray<Record>(size_t(n) + 1);
        if (!records_)
            throw TEState::TEMemory();
        capacity_ = n + 1;
        count_ = 0;
        return 1;
    }
    // The next record with key 1000 + its position, partner 0; throws TEState::TERange when full
    // (the spare record is never handed out).
    Record* Add(int32_t areaIndex)
    {
        if (!records_ || count_ + 1 >= capacity_)
            throw TEState::TERange();
        Record* r = &records_[count_];
        r->key = Key(count_ + 1000);
        r->areaIndex = areaIndex;
        r->partnerKey = 0;
        ++count_;
        return r;
    }
    // The block freed and every field zero.
    void Free()
    {
        SvHeapFree(records_);
        records_ = nullptr;
        count_ = 0;
        capacity_ = 0;
        activeKey_ = 0;
    }
    void SetActive(Key key) { activeKey_ = key; }
    Key GetActiveKey() const { return activeKey_; }
    Record* GetActive() const { return Find(activeKey_); }
    // Among the records in use only; null without a block.
    Record* Find(Key key) const
    {
        for (int32_t i = 0; records_ && i < count_; ++i)
            if (records_[i].key == key)
                return &records_[i];
        return nullptr;
    }
    // The first record made for the area.
    Record* FindByIndex(int32_t areaIndex) const
    {
        for (int32_t i = 0; records_ && i < count_; ++i)
            if (records_[i].areaIndex == areaIndex)
                return &records_[i];
        return nullptr;
    }
    int32_t GetCount() const { return count_; }
    int32_t GetCapacity() const { return capacity_; }
    bool IsAllocated() const { return records_ != nullptr; }
    Record* At(int32_t i) const { return records_ && i >= 0 && i < count_ ? &records_[i] : nullptr; }
    // Every allocated record, the spare included (for releasing what records hold).
    Record* Slot(int32_t i) const { return records_ && i >= 0 && i < capacity_ ? &records_[i] : nullptr; }

private:
    Record* records_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    Key activeKey_ = 0;
};
