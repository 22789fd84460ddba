#include "common/OPT_RegLastFiles.h"
#include "common/OPT_RegKey.h"
#include "common/CLS_String.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct ItemName {
    char text[16];
    explicit ItemName(int i) { snprintf(text, sizeof text, "%05i", i); }
};

struct LastName {
    char text[24];
    explicit LastName(int i) { snprintf(text, sizeof text, "LASTNAME%d", i); }
};

const uint32_t kUser = 1;

}  // namespace

// --- string lists ---

OPT_RegListString::OPT_RegListString(const char* root, const char* application,
                                     const char* section, uint32_t hive)
    : OPT_RegOptions(root, application, section), hive_(hive), count_(0)
{
    int stored = GetInt("Count", 0, hive_);
    count_ = stored > 0 ? stored : 0;
    // A stored count is never trusted beyond the values the key holds: every later loop runs
    // to the count, and an imported 0x7fffffff would take days.
    if (count_ > 0) {
        DWORD values = 0;
        sv::RegKey key;
        if (key.Open(HiveKey(hive_), KeyPath(GetRoot(), GetApplication(), GetSection(), hive_), KEY_READ) !=
                ERROR_SUCCESS ||
            RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            values = 0;
        // "Count" itself is one of the values.
        const DWORD items = values > 0 ? values - 1 : 0;
        if (DWORD(count_) > items)
            count_ = int32_t(items);
    }
}

int OPT_RegListString::Add(const char* text)
{
    if (!IsValid() || !text)
        return 0;
    // A buffer one byte longer than text tells an equal item from a longer one.
    std::vector<char> item(strlen(text) + 2);
    for (int i = 0; i < count_; ++i) {
        GetString(ItemName(i).text, "", item.data(), DWORD(item.size()), hive_);
        if (lstrcmpiA(item.data(), text) == 0)
            return count_;
    }
    if (!WriteString(ItemName(count_).text, text, hive_))
        return 0;
    ++count_;
    WriteInt("Count", count_, hive_);
    return count_;
}

char* OPT_RegListString::GetItem(int i, char* buffer, uint32_t* size) const
{
    if (!IsValid() || i < 0 || i >= count_ || !buffer || !size)
        return nullptr;
    *size = GetString(ItemName(i).text, "", buffer, *size, hive_);
    return buffer;
}

void OPT_RegListString::RemoveAll()
{
    if (!IsValid())
        return;
    for (int i = 0; i < count_; ++i)
        DeleteValue(ItemName(i).text, hive_);
    count_ = 0;
    // Otherwise the next reader would find the old count over deleted items.
    WriteInt("Count", 0, hive_);
}

// --- recent files ---

OPT_RegLastFiles::OPT_RegLastFiles(HMENU menu, HWND window, const char* root,
                                   const char* application, UINT firstCommand, int max)
    : OPT_RegOptions(root, application, "LastFiles"), max_(max >= 1 && max <= 14 ? max : 5),
      firstCommand_(firstCommand), menu_(menu), window_(window)
{
    Load();
    if (window_)
        DrawMenuBar(window_);
}

OPT_RegLastFiles::OPT_RegLastFiles(HMENU menu, HWND window, const char* application,
                                   UINT firstCommand, int max)
    : OPT_RegLastFiles(menu, window, DefaultRoot, application, firstCommand, max)
{
}

OPT_RegLastFiles::~OPT_RegLastFiles()
{
    Save();
}

int OPT_RegLastFiles::Load()
{
    // Names beyond the list's size would be dropped again at once.
    int n = GetInt("NumFiles", 0, kUser);
    if (n > max_)
        n = max_;
    char buffer[511];
    for (int i = n; i >= 1; --i) {
        GetString(LastName(i).text, "", buffer, sizeof buffer, kUser);
        AddFile(CLS_String(buffer));
    }
    return 1;
}

int OPT_RegLastFiles::Save() const
{
    int ok = WriteInt("NumFiles", GetCount(), kUser);
    for (int i = 0; i < GetCount(); ++i)
        ok = WriteString(LastName(i + 1).text, OrEmpty(names_[size_t(i)]), kUser) && ok;
    return ok ? 1 : 0;
}

int OPT_RegLastFiles::AddFile(const CLS_String& name)
{
    // Windows paths name one file whatever their case: the same order opened as typed and saved
    // under its upper-cased name must not stand twice in the menu. The newest spelling stays.
    for (int i = 0; i < GetCount(); ++i) {
        if (lstrcmpiA(OrEmpty(names_[size_t(i)]), OrEmpty(name)) == 0) {
            names_.erase(names_.begin() + i);
            break;
        }
    }
    if (GetCount() >= max_)
        names_.pop_back();
    names_.insert(names_.begin(), name);
    DrawMenu();
    return 1;
}

int OPT_RegLastFiles::DelFile(int index)
{
    if (index < 0 || index >= GetCount())
        return 0;
    names_.erase(names_.begin() + index);
    DrawMenu();
    return 1;
}

int OPT_RegLastFiles::DelFileCommand(UINT command)
{
    return DelFile(int(command - firstCommand_));
}

const CLS_String* OPT_RegLastFiles::GetFileName(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return &names_[size_t(index)];
}

const char* OPT_RegLastFiles::GetFileNameCommand(UINT command) const
{
    const CLS_String* name = GetFileName(int(command - firstCommand_));
    return name ? name->c_str() : nullptr;
}

void OPT_RegLastFiles::ClearMenu()
{
    if (menu_) {
        for (int i = 0; i < menuItems_; ++i)
            DeleteMenu(menu_, UINT(GetMenuItemCount(menu_) - 1), MF_BYPOSITION);
    }
    menuItems_ = 0;
}

void OPT_RegLastFiles::DrawMenu()
{
    ClearMenu();
    if (!menu_ || names_.empty())
        return;
    AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
    for (int i = 0; i < GetCount(); ++i) {
        // The number doubles as the item's mnemonic.
        std::string text = "&" + std::to_string(i + 1) + " " + OrEmpty(names_[size_t(i)]);
        AppendMenuA(menu_, MF_STRING, firstCommand_ + UINT(i), text.c_str());
    }
    menuItems_ = GetCount() + 1;
    if (window_)
        DrawMenuBar(window_);
}

void OPT_RegLastFiles::SetMenu(HMENU menu, HWND window)
{
    ClearMenu();
    menu_ = menu;
    window_ = window;
    DrawMenu();
}
