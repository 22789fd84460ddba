/*
 * Keeps a bounded list of byte records in memory and mirrors it to one file. The constructor tests
 * that the file can be opened for writing, loads it whole and sets valid_, which from then on
 * decides whether anything is saved. Records from the file and from callers both pass through
 * Hold, which gives each Item its own copy. Flush rewrites the complete list, so memory leads and
 * the file follows it.
 */
#include "runtime/CLS_History.h"
#include "common/SafeSave.h"
#include <windows.h>
#include <cstring>
#include <new>

namespace {

const char kSignature[18] = "YRHistory66100501";
// 18 signature bytes and 4 count bytes: the first record starts at offset 22.
const size_t kHeaderSize = sizeof kSignature + 4;
// A history holds short text lines; a file this large is not one of ours.
const size_t kMaxFileSize = 256u << 20;

int32_t ReadInt32(const std::string& s, size_t pos)
{
    uint32_t v = 0;
    // Goes from the highest byte down: 02 01 00 00 gives 0, 0, 1 and then 1 * 256 + 2 = 258. The
    // cast keeps a byte above 7f from being sign-extended. The caller makes sure that four bytes
    // remain at pos.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[pos + size_t(i)]);
    return int32_t(v);
}

void AppendInt32(std::string* out, int32_t value)
{
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        out->push_back(char((v >> (8 * i)) & 0xff));
}

}  // namespace

CLS_History::CLS_History() = default;

CLS_History::CLS_History(const char* name, int32_t maximum)
    : name_(name ? name : ""), maximum_(maximum >= 1 ? maximum : 1)
{
    if (name_.empty())
        return;
    // Open or create it first, so a file we may not write is known as such now.
    HANDLE h = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    // The handle was only a test; left open, it would keep the file from being replaced on saving.
    CloseHandle(h);
    std::string file;
    if (!sv::LoadWholeFile(name_, file, kMaxFileSize))
        return;
    if (file.empty()) {
        valid_ = true;
        Flush();
        return;
    }
    if (file.size() < sizeof kSignature || memcmp(file.data(), kSignature, sizeof kSignature) != 0)
        return;  // someone else's file: leave it as it is
    valid_ = true;
    int32_t n = file.size() >= kHeaderSize ? ReadInt32(file, sizeof kSignature) : 0;
    size_t pos = kHeaderSize;
    for (int32_t i = 0; i < n; ++i) {
        Item item;
        if (!ReadItem(file, &pos, &item))
            break;  // a short file keeps what it had
        // With 12 records and a maximum of 10, records 0 and 1 are read just to move pos on, and 2
        // to 11 are kept.
        if (i >= n - maximum_)
            items_.push_back(std::move(item));
    }
}

CLS_History::~CLS_History()
{
    if (valid_)
        Flush();
}

bool CLS_History::Hold(const char* data, int32_t length, Item* item) const
{
    item->bytes.reset(new (std::nothrow) char[size_t(length) + 1]);
    if (!item->bytes)
        return false;
    if (length)
        memcpy(item->bytes.get(), data, size_t(length));
    item->bytes[size_t(length)] = 0;  // text records read as text
    item->obj.length = length;
    // Points into the heap block, not into the Item, so it stays right when the vector moves its
    // items.
    item->obj.data = item->bytes.get();
    return true;
}

bool CLS_History::ReadItem(const std::string& file, size_t* pos, Item* item) const
{
    if (file.size() < *pos + 4)
        return false;
    const int32_t length = ReadInt32(file, *pos);
    // Four bytes are known to remain here, so the subtraction cannot wrap.
    if (length < 0 || size_t(length) > file.size() - *pos - 4)
        return false;
    if (!Hold(file.data() + *pos + 4, length, item))
        return false;
    *pos += 4 + size_t(length);
    return true;
}

void CLS_History::WriteItem(const CLS_History_obj& record, std::string* out) const
{
    AppendInt32(out, record.length);
    out->append(record.data, size_t(record.length));
}

bool CLS_History::Put(const CLS_History_obj* record)
{
    if (!record || record->length < 0 || (record->length > 0 && !record->data))
        return false;
    // maximum_ is at least 1, so a full list has a first item to erase.
    if (int32_t(items_.size()) >= maximum_)
        items_.erase(items_.begin());
    Item item;
    if (!Hold(record->data, record->length, &item))
        return false;
    items_.push_back(std::move(item));
    return valid_ ? Flush() : true;
}

const CLS_History::CLS_History_obj* CLS_History::Get(int32_t index) const
{
    if (index == -1)
        return items_.empty() ? nullptr : &items_.back().obj;
    if (index < 0 || index >= int32_t(items_.size()))
        return nullptr;
    return &items_[size_t(index)].obj;
}

bool CLS_History::Flush()
{
    if (!valid_)
        return false;
    std::string out(kSignature, sizeof kSignature);
    AppendInt32(&out, int32_t(items_.size()));
    for (const Item& item : items_)
        WriteItem(item.obj, &out);
    return sv::SaveFileReplacing(name_, out.data(), out.size());
}
