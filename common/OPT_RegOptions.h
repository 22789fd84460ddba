// Settings kept in the registry. An object names one key by three parts (root, application,
// section) under HKEY_CURRENT_USER\Software (hive flag 1) or HKEY_LOCAL_MACHINE\SOFTWARE (any
// other flag) and reads and writes typed values there. The key is opened on the first read
// (and, with write access, on the first write) and held until the object is destroyed or names
// another key; values are never cached, so each write reaches the registry at once and each read
// sees what other processes wrote. A key deleted while held is opened afresh. One thread at a
// time per object. A reader of many values at once may take them all first (TakeValues).
#pragma once
#include "common/SvExport.h"
#include "common/ScopedWin.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>

class CLS_API OPT_RegOptions {
public:
    // The brand key used when a constructor is given no root.
    static const char* const DefaultRoot;

    OPT_RegOptions();
    OPT_RegOptions(const char* application, const char* section);
    OPT_RegOptions(const char* root, const char* application, const char* section);
    OPT_RegOptions(const OPT_RegOptions& other);
    OPT_RegOptions& operator=(const OPT_RegOptions& other);
    virtual ~OPT_RegOptions();

    int IsValid() const;
    int SetKeys(const char* root, const char* application, const char* section);
    const char* GetRoot() const { return root_; }
    const char* GetApplication() const { return application_; }
    const char* GetSection() const { return section_; }

    int KeyExists(uint32_t hive) const;
    // Deletes the key so named with everything below it (not this object's key).
    int DeleteKey(const char* root, const char* application, const char* section,
                  uint32_t hive) const;
    int DeleteValue(const char* name, uint32_t hive) const;

    // Writers: 1 on success, 0 when the key parts are not set or the registry refuses.
    int WriteString(const char* name, const char* text, uint32_t hive) const;
    int WriteChar(const char* name, char ch, uint32_t hive) const;
    int WriteInt(const char* name, int value, uint32_t hive) const;
    int WriteDword(const char* name, DWORD value, uint32_t hive) const;
    int WriteBool(const char* name, int value, uint32_t hive) const;
    int WriteDouble(const char* name, double value, uint32_t hive) const;
    int WriteLongDouble(const char* name, double value, uint32_t hive) const;
    int WriteColor(const char* name, COLORREF colour, uint32_t hive) const;
    int WriteBinary(const char* name, const void* data, DWORD size, uint32_t hive) const;

    // Readers: the stored value, or the default when the key or value is missing, has another
    // type or does not fit.
    DWORD GetString(const char* name, const char* def, char* out, DWORD size,
                    uint32_t hive) const;
    char GetChar(const char* name, char def, uint32_t hive) const;
    int GetInt(const char* name, int def, uint32_t hive) const;
    DWORD GetDword(const char* name, DWORD def, uint32_t hive) const;
    int GetBool(const char* name, int def, uint32_t hive) const;
    double GetDouble(const char* name, double def, uint32_t hive) const;
    double GetLongDouble(const char* name, double def, uint32_t hive) const;
    COLORREF GetColor(const char* name, COLORREF def, uint32_t hive) const;
    DWORD GetBinary(const char* name, const void* def, DWORD defSize, void* out, DWORD outSize,
                    uint32_t hive) const;

    // Takes every value of the key on the hive in one pass (a call per value that is there,
    // none for the names that are not): until ForgetValues, a write or delete through this
    // object, or another key, the readers and the Is tests on that hive answer from what was
    // taken, with the same results. A key that is not there is taken as empty. 1 when taken;
    // 0 when the key could not be listed (the readers then ask the registry as before).
    int TakeValues(uint32_t hive) const;
    void ForgetValues() const;

    // 1 when the value exists with the registry type and byte size the name implies.
    int IsDword(const char* name, uint32_t hive) const;
    int IsChar(const char* name, uint32_t hive) const;
    int IsWord(const char* name, uint32_t hive) const;
    int IsBool(const char* name, uint32_t hive) const;
    int IsDouble(const char* name, uint32_t hive) const;
    int IsLongDouble(const char* name, uint32_t hive) const;
    int IsString(const char* name, uint32_t hive) const;
    int IsBinary(const char* name, uint32_t hive) const;

    // Copies the values and all subkeys of the source key into the destination key. An empty
    // part shortens a path. 1 on success, 0 when something could not be copied.
    int CopyKey(const char* dstRoot, const char* dstApplication, const char* dstSection,
                const char* srcRoot, const char* srcApplication, const char* srcSection,
                uint32_t dstHive, uint32_t srcHive) const;
    int CopyTo(const char* root, const char* application, const char* section, uint32_t dstHive,
               uint32_t srcHive) const;
    int CopyToDefaultRoot(const char* application, const char* section, uint32_t dstHive,
                          uint32_t srcHive) const;

    // REGEDIT4 text of a key tree. The export returns 0 when the file cannot be written; the
    // file is then left as it was. A string holding a control character is written as its
    // bytes (hex(1):), so that the file stays valid and imports to the same value.
    int ExportToFile(const char* file, const char* root, const char* application,
                     const char* section, uint32_t hive) const;
    int ExportToFile(const char* file, uint32_t hive) const;
    // Imports a REGEDIT4 file, but only into the key allowedKey (for example
    // "HKEY_CURRENT_USER\Software\Ombrel\Sarvel") and below it. The whole file is checked
    // first; nothing is written unless every line is valid and every section lies inside it.
    int ImportFromFile(const char* file, const char* allowedKey) const;
    // The same, with every value also put to `check` before anything is written: key (below
    // the hive), value name, type and data; a non-null answer is the reason the value's line
    // is refused, and the whole file is then refused.
    typedef const char* (*ImportValueCheck)(const std::string& key, const std::string& name, DWORD type,
                                             const std::string& data);
    int ImportFromFile(const char* file, const char* allowedKey, ImportValueCheck check) const;
    // Why the last import was refused ("line 7: key outside the allowed key"); empty after a
    // successful one.
    const char* GetImportError() const { return importError_.c_str(); }

    // Registry path below the hive ("Software\root\application\section"), empty parts left out.
    static std::string KeyPath(const char* root, const char* application, const char* section,
                               uint32_t hive);
    static HKEY HiveKey(uint32_t hive) { return hive == 1 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

private:
    // The key held open for one hive; reads and writes hold their own, so that a read never
    // asks for write access.
    struct HeldKey {
        sv::ScopedRegKey key;
        uint32_t hive = 0;
    };
    enum class Access { Read, Write, WriteExisting };
    LONG Hold(Access access, uint32_t hive) const;
    template <class Call> LONG OnKey(Access access, uint32_t hive, Call call) const;
    void CloseKeys() const;

    std::string OwnPath(uint32_t hive) const;
    LONG QueryValue(const char* name, DWORD* type, void* data, DWORD* size, uint32_t hive) const;
    int SetValue(const char* name, DWORD type, const void* data, DWORD size, uint32_t hive) const;

    char* root_ = nullptr;
    char* application_ = nullptr;
    char* section_ = nullptr;
    mutable std::string importError_;
    mutable HeldKey reader_;
    mutable HeldKey writer_;
    struct TakenValues;
    mutable std::unique_ptr<TakenValues> taken_;
};
