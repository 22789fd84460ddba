// Lists kept in the registry: the recently used files shown at the end of a menu, and lists
// of distinct strings stored as numbered values of a settings key.
#pragma once
#include "common/CLS_String.h"
#include "common/OPT_RegOptions.h"
#include <vector>

// Items are the string values "00000", "00001", ... and the integer value "Count".
class CLS_API OPT_RegListString : public OPT_RegOptions {
public:
    OPT_RegListString(const char* root, const char* application, const char* section,
                      uint32_t hive);
    OPT_RegListString(const OPT_RegListString& other) = default;
    OPT_RegListString& operator=(const OPT_RegListString& other) = default;

    int NumItems() const { return count_; }
    // Stores text unless an equal item (without regard to case) is there; returns the count,
    // or 0 when the key names are not set or the text could not be stored.
    int Add(const char* text);
    // Reads item i into buffer (at most *size bytes); *size becomes the bytes it occupies.
    // Null when the key names are not set or there is no item i.
    char* GetItem(int i, char* buffer, uint32_t* size) const;
    void RemoveAll();

private:
    uint32_t hive_;
    int32_t count_;
};

// The recently used files, newest first, kept under HKEY_CURRENT_USER in the section
// "LastFiles" as "NumFiles" and "LASTNAME1" (newest) to "LASTNAME<n>", and shown as the
// numbered items "&1 name", "&2 name"... after a separator at the end of a menu.
class CLS_API OPT_RegLastFiles : public OPT_RegOptions {
public:
    OPT_RegLastFiles(HMENU menu, HWND window, const char* root, const char* application,
                     UINT firstCommand, int max);
    OPT_RegLastFiles(HMENU menu, HWND window, const char* application, UINT firstCommand,
                     int max);
    ~OPT_RegLastFiles() override;
    OPT_RegLastFiles(const OPT_RegLastFiles&) = delete;
    OPT_RegLastFiles& operator=(const OPT_RegLastFiles&) = delete;

    int Load();
    int Save() const;
    int AddFile(const CLS_String& name);
    int DelFile(int index);
    int DelFileCommand(UINT command);
    const CLS_String* GetFileName(int index) const;
    const char* GetFileNameCommand(UINT command) const;
    int GetCount() const { return int(names_.size()); }
    int GetMax() const { return max_; }
    void DrawMenu();
    void ClearMenu();
    void SetMenu(HMENU menu, HWND window);

private:
    std::vector<CLS_String> names_;  // index 0 is the most recent file
    int32_t max_;
    int32_t menuItems_ = 0;  // items appended to the menu, the separator included
    UINT firstCommand_;
    HMENU menu_;
    HWND window_;
};
