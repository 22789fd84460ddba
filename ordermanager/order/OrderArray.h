// The owning container of the order model: entries are separate heap objects owned by the
// array, indices stay stable until an entry is removed, the capacity starts at 20 and grows by
// 20 when an append finds the array full, and emptying it returns the capacity to 20.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace order {

template <class T> class OwnedArray
{
public:
    static const uint32_t Step = 20;

    OwnedArray() = default;
    OwnedArray(const OwnedArray&) = delete;
    OwnedArray& operator=(const OwnedArray&) = delete;

    uint32_t Count() const { return uint32_t(items_.size()); }
    uint32_t Capacity() const { return capacity_; }
    bool InRange(long i) const { return i >= 0 && uint64_t(i) < items_.size(); }

    T* At(long i) const { return InRange(i) ? items_[size_t(i)].get() : nullptr; }

    // Takes the entry over; its index, or -1 when there was no room (the entry is then freed).
    int Append(std::unique_ptr<T> item)
    {
        try {
            if (items_.size() == capacity_) {
                // The room the table shows grows by steps; the array under it by doubling, so
                // that a long run of appends does not move every entry each step.
                if (items_.capacity() < size_t(capacity_) + Step)
                    items_.reserve(std::max(size_t(capacity_) + Step, items_.capacity() * 2));
                capacity_ += Step;
            }
            items_.push_back(std::move(item));
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return int(items_.size() - 1);
    }

    // Deletes entry i and closes the gap; false when i is out of range.
    bool Remove(long i)
    {
        if (!InRange(i))
            return false;
        items_.erase(items_.begin() + i);
        return true;
    }

    // Hands entry i to the caller and closes the gap; null when out of range.
    std::unique_ptr<T> Detach(long i)
    {
        if (!InRange(i))
            return nullptr;
        std::unique_ptr<T> item = std::move(items_[size_t(i)]);
        items_.erase(items_.begin() + i);
        return item;
    }

    void Swap(OwnedArray& other) noexcept
    {
        items_.swap(other.items_);
        std::swap(capacity_, other.capacity_);
    }

    void RemoveAll()
    {
        items_.clear();
        items_.shrink_to_fit();
        capacity_ = Step;
    }

    // Replaces the content by copies made by copy(const T&) -> unique_ptr<T>; on failure the
    // array is left as it was and the exception passes on.
    template <class Copy> void AssignCopies(const OwnedArray& other, Copy copy)
    {
        std::vector<std::unique_ptr<T>> fresh;
        fresh.reserve(other.capacity_);
        for (const auto& e : other.items_)
            fresh.push_back(copy(*e));
        items_ = std::move(fresh);
        capacity_ = other.capacity_;
    }

    // Sorts the entries with the standard (not stable) sort; less(const T&, const T&).
    template <class Less> void Sort(Less less)
    {
        std::sort(items_.begin(), items_.end(),
                  [&](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) { return less(*a, *b); });
    }

    template <class Pred> int FindFirst(Pred pred) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (pred(*items_[i]))
                return int(i);
        return -1;
    }

private:
    std::vector<std::unique_ptr<T>> items_;
    uint32_t capacity_ = Step;
};

}  // namespace order
