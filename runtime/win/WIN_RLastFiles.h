// The recently used files, newest first, kept in the registry ("NF" and "LN1" for the newest to
// "LN<n>") and shown as numbered items in a menu: a plain menu or a pop-up of a toolbar menu.
#pragma once
#include <windows.h>
#include <memory>
#include <vector>
#include "common/CLS_String.h"
#include "common/OPT_RegOptions.h"
#include "common/SvExport.h"

class WIN_TMenu;

class YRDLL_API OPT_RLastFiles {
public:
    // maxFiles outside 1 to 98 keeps 5. Loads the list, dropping files that no longer exist.
    OPT_RLastFiles(const char* root, const char* application, const char* section, int maxFiles);
    // Saves the list.
    ~OPT_RLastFiles();
    OPT_RLastFiles(const OPT_RLastFiles&) = delete;
    OPT_RLastFiles& operator=(const OPT_RLastFiles&) = delete;

    // Puts path at the front (moving it there when listed); 0 when the file is missing.
    int AddFile(CLS_String path);
    int DelFile(int index);
    CLS_String* GetFile(int index);
    int GetNumFiles() const { return int(m_files.size()); }
    int GetMaxFiles() const { return m_max; }

private:
    void Load();
    void Save() const;

    std::vector<CLS_String> m_files;  // most recent first
    int32_t m_max;
    std::unique_ptr<OPT_RegOptions> m_store;
};

class YRDLL_API WIN_RLastFiles : public OPT_RLastFiles {
public:
    // Items go into menu (inside a pop-up titled title when one is given); nothing is shown
    // until the next AddFile, DelFile or HandleChange. Until SetInsertItem they go at the end.
    WIN_RLastFiles(const char* title, HMENU menu, HWND window, const char* root,
                   const char* application, const char* section, unsigned int firstCommand,
                   int maxFiles);
    // Items go into the toolbar menu's pop-up named popupName (its top level when null), at
    // its end; shown at once.
    WIN_RLastFiles(WIN_TMenu* menu, const char* popupName, const char* title, const char* root,
                   const char* application, const char* section, unsigned int firstCommand,
                   int maxFiles);
    // The items stay in the menu.
    ~WIN_RLastFiles();

    int AddFile(CLS_String path);
    int DelFile(int index);
    // The path of the file with that command; null outside the list.
    char* GetFileCmd(unsigned int command);
    int DelFileCmd(unsigned int command);
    // After the owner replaced its menu: the items move to the new one.
    void HandleChange(HMENU menu, HWND window);
    void HandleChange(WIN_TMenu* menu, const char* popupName, const char* title, HWND window);
    // 0 or 0xFFFFFFFF: at the end; else before the item with that command.
    int SetInsertItem(unsigned int command);
    // The top-level item of menu with exactly that text; 0 when there is none.
    int SetInsertItem(HMENU menu, const char* text);

    void DrawMenu();
    void FreeMenu();

private:
    HMENU TargetMenu() const;
    void Redraw() const;

    int32_t m_inserted = 0;
    unsigned int m_firstCommand;
    HMENU m_hMenu = nullptr;
    HWND m_hWindow = nullptr;
    WIN_TMenu* m_tmenu = nullptr;
    std::unique_ptr<CLS_String> m_title;
    std::unique_ptr<CLS_String> m_popupName;
    int32_t m_append = 1;
    unsigned int m_insertBefore = 0xFFFFFFFFu;
    int32_t m_insertPos = -1;
    HMENU m_insertedInto = nullptr;  // the menu holding the items drawn last
};
