/*
 * Keeps the cut files an order draws on, the style names tied to them and the order's own texts
 * and file names. Both lists own their entries through unique_ptr and hand out plain integer
 * indices, checked by one shared range test. Adding searches before it appends, so an index may
 * name an older entry. Removing passes ownership to the caller and renumbers what follows.
 */
#include "ordermanager/order/OrderFiles.h"
#include "ordermanager/order/OrderText.h"
#include <new>

namespace {
template <class V> bool InRange(const V& v, int i) { return i >= 0 && size_t(i) < v.size(); }
}  // namespace

int CLS_CutFileList::Find(const char* name) const
{
    // The first match wins. A miss among 3 entries gives 4, not -1, so callers must compare the
    // result with the count; GetFile(4) then yields null.
    for (size_t i = 0; i < items_.size(); ++i)
        if (order::SameText(items_[i]->c_str(), name))
            return int(i);
    return int(items_.size()) + 1;
}

int CLS_CutFileList::Add(const char* name, int32_t position, int32_t size, int findOnly)
{
    const int found = Find(name);
    if (found < int(items_.size()) || findOnly)
        return found;
    try {
        items_.push_back(std::make_unique<CLFILE>(name, position, size));
    } catch (const std::bad_alloc&) {
        // A failed push_back leaves the list as it was, so earlier indices still hold.
        return -1;
    }
    return int(items_.size()) - 1;
}

CLFILE* CLS_CutFileList::GetFile(int i) const { return InRange(items_, i) ? items_[size_t(i)].get() : nullptr; }

const char* CLS_CutFileList::GetAt(int i) const
{
    const CLFILE* f = GetFile(i);
    return f ? f->c_str() : nullptr;
}

// Only the string part is assigned; position and size stay. Duplicates are not looked for.
int CLS_CutFileList::SetName(int i, const char* name)
{
    CLFILE* f = GetFile(i);
    if (!f)
        return -1;
    *static_cast<CLS_String*>(f) = CLS_String(name);
    return i;
}

// -1 can also come from a valid entry whose copy is not stored yet.
int32_t CLS_CutFileList::GetDataPos(int i) const
{
    const CLFILE* f = GetFile(i);
    return f ? f->position : -1;
}

int CLS_CutFileList::SetDataPos(int i, int32_t position)
{
    CLFILE* f = GetFile(i);
    if (!f)
        return -1;
    f->position = position;
    return i;
}

int32_t CLS_CutFileList::GetDataSize(int i) const
{
    const CLFILE* f = GetFile(i);
    return f ? f->size : -1;
}

int CLS_CutFileList::SetDataSize(int i, int32_t size)
{
    CLFILE* f = GetFile(i);
    if (!f)
        return -1;
    f->size = size;
    return i;
}

std::unique_ptr<CLFILE> CLS_CutFileList::RemoveAt(int i)
{
    if (!InRange(items_, i))
        return nullptr;
    std::unique_ptr<CLFILE> f = std::move(items_[size_t(i)]);
    // Later entries move down by one; a fileIndex kept in a CLS_PieceFileList is not adjusted
    // here.
    items_.erase(items_.begin() + i);
    return f;
}

int CLS_PieceFileList::Add(const char* name, int32_t fileIndex, int force)
{
    // Both file index and exact name must match, so one style name may appear under several cut
    // files.
    if (!force)
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i]->fileIndex == fileIndex && order::SameText(items_[i]->name.c_str(), name))
                return int(i);
    try {
        auto item = std::make_unique<CLS_PieceFileItem>();
        item->name = CLS_String(name);
        item->fileIndex = fileIndex;
        items_.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return int(items_.size()) - 1;
}

const char* CLS_PieceFileList::GetName(int i) const
{
    return InRange(items_, i) ? items_[size_t(i)]->name.c_str() : nullptr;
}

int32_t CLS_PieceFileList::GetFileIndex(int i) const
{
    return InRange(items_, i) ? items_[size_t(i)]->fileIndex : -1;
}

std::unique_ptr<CLS_PieceFileItem> CLS_PieceFileList::RemoveAt(int i)
{
    if (!InRange(items_, i))
        return nullptr;
    std::unique_ptr<CLS_PieceFileItem> e = std::move(items_[size_t(i)]);
    items_.erase(items_.begin() + i);
    return e;
}

CLS_OrderFiles::CLS_OrderFiles()
    : date(new CLS_String("")), prototypeRead(0), currentFile(-1), fileName(nullptr),
      previousFileName(nullptr)
{
    try {
        fileName = new CLS_FileName("");
        previousFileName = new CLS_FileName("");
    } catch (...) {
        // The destructor does not run when a constructor throws. fileName is still null if its own
        // allocation failed, and previousFileName comes last, so it never needs freeing here.
        delete fileName;
        delete date;
        throw;
    }
}

CLS_OrderFiles::~CLS_OrderFiles()
{
    delete date;
    delete fileName;
    delete previousFileName;
}
