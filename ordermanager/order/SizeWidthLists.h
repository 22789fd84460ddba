// The size and width lists of an order and of each of its pieces: sizes kept in numeric order,
// widths in alphabetical order. Names compare exactly (case counts).
#pragma once
#include "common/CLS_String.h"
#include "ordermanager/order/OrderArray.h"
#include "ordermanager/order/OrderText.h"
#include <cstdint>
#include <new>

struct CLS_SizeItem
{
    CLS_String name;     // as shown and stored, e.g. "7,5" or "38"
    float value = -1.0f; // the size as a number, for sorting

    CLS_SizeItem() = default;
    explicit CLS_SizeItem(const char* text);

    // The value of a size name: its first comma read as a decimal point, the text read as a
    // number from its start in the C locale; 0.0 when it does not begin with a number.
    static float ValueOf(const char* text);
};

namespace order {

inline const char* NameOf(const CLS_SizeItem& e) { return e.name.c_str(); }
inline const char* NameOf(const CLS_String& e) { return e.c_str(); }

// What the size and the width list share: named entries, looked up by exact name.
template <class Item> class NameList
{
public:
    NameList() = default;
    NameList(const NameList& other) { *this = other; }
    NameList& operator=(const NameList& other)
    {
        if (this != &other)
            items_.AssignCopies(other.items_, [](const Item& e) { return std::make_unique<Item>(e); });
        return *this;
    }

    // Without force an entry of the same name is returned; otherwise a new entry is appended.
    // The index, or -1 when memory runs out.
    int Add(const char* name, int force)
    {
        if (!force) {
            int found = Find(name);
            if (found >= 0)
                return found;
        }
        try {
            return items_.Append(std::make_unique<Item>(name));
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    int Add(const CLS_String& name, int force) { return Add(name.c_str(), force); }
    void RemoveAll() { items_.RemoveAll(); }
    // Only while the list holds at least two entries: it cannot be emptied one at a time.
    void Remove(int i)
    {
        if (items_.Count() >= 2)
            items_.Remove(i);
    }
    void Remove(const char* name)
    {
        int i = Find(name);
        if (i >= 0)
            Remove(i);
    }
    // Without the at-least-two rule: for a piece's lists, which follow its variants.
    void RemoveAt(int i) { items_.Remove(i); }
    void RemoveLast() { items_.Remove(long(items_.Count()) - 1); }
    const char* GetName(int i) const
    {
        const Item* e = items_.At(i);
        return e ? NameOf(*e) : nullptr;
    }
    Item* GetItem(int i) const { return items_.At(i); }
    int Find(const Item& item) const { return Find(NameOf(item)); }
    int Find(const char* name) const
    {
        return items_.FindFirst([&](const Item& e) { return SameText(NameOf(e), name); });
    }
    uint32_t GetCount() const { return items_.Count(); }
    uint32_t GetCapacity() const { return items_.Capacity(); }

protected:
    void NameOrDefault(CLS_String& out, int i, const char* fallback) const
    {
        const char* n = GetName(i);
        out = CLS_String(n ? n : fallback);
    }
    OwnedArray<Item> items_;
};

}  // namespace order

class CLS_SizeList : public order::NameList<CLS_SizeItem>
{
public:
    void GetNameOrDefault(CLS_String& out, int i) const { NameOrDefault(out, i, "999"); }
    int Sort();  // by value; 0 for an empty list
};

class CLS_WidthList : public order::NameList<CLS_String>
{
public:
    void GetNameOrDefault(CLS_String& out, int i) const { NameOrDefault(out, i, "ZZZ"); }
    int Sort();  // by name in the user's locale, case counting; 0 for an empty list
};
