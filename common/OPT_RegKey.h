// An open registry key that closes itself.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace sv {

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    LONG Open(HKEY hive, const std::string& path, REGSAM access)
    {
        Close();
        return RegOpenKeyExA(hive, path.c_str(), 0, access, &key_);
    }
    LONG Create(HKEY hive, const std::string& path, REGSAM access)
    {
        Close();
        char noClass[] = "";
        return RegCreateKeyExA(hive, path.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, access,
                               nullptr, &key_, nullptr);
    }
    void Close()
    {
        if (key_) {
            RegCloseKey(key_);
            key_ = nullptr;
        }
    }
    HKEY get() const { return key_; }

    // Names of the subkeys (count and longest name as RegQueryInfoKeyA gave them), taken
    // before the caller writes anything that could change the enumeration.
    bool SubKeyNames(DWORD count, DWORD longest, std::vector<std::string>& names) const
    {
        std::vector<char> name(longest + 2);
        for (DWORD i = 0; i < count; ++i) {
            DWORD size = DWORD(name.size());
            LONG rc = RegEnumKeyExA(key_, i, name.data(), &size, nullptr, nullptr, nullptr,
                                    nullptr);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            if (rc != ERROR_SUCCESS)
                return false;
            names.emplace_back(name.data(), size);
        }
        return true;
    }

private:
    HKEY key_ = nullptr;
};

}  // namespace sv
