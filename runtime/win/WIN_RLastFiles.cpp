/*
 * Keeps a list of recently used files, newest first, in the registry and shows it in a menu.
 * OPT_RLastFiles holds the paths, loading them in its constructor and saving them in its
 * destructor. WIN_RLastFiles adds the menu side: each change to the list removes its items from
 * the menu and draws them again, so numbers and command ids follow the list order. The owner hands
 * a chosen command id to GetFileCmd or DelFileCmd, which turn it back into a list index. When the
 * menu itself is replaced, HandleChange must be told.
 */
#include "runtime/win/WIN_RLastFiles.h"
#include "runtime/win/WIN_TMenu.h"
#include "common/CLS_File.h"
#include "common/CLS_String.h"
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const uint32_t kUser = 1;
// A corrupt count must not make the list read the registry for ever.
const int kMostStored = 1000;

// Builds the registry value name of entry k, counted from 1: the newest file is stored under
// "LN1".
struct ValueName {
    char text[24];
    explicit ValueName(int k) { snprintf(text, sizeof text, "LN%d", k); }
};

// Null stays null and is not turned into an empty string: DrawMenu takes a null title as "no
// pop-up" and TargetMenu a null pop-up name as "the menu itself".
std::unique_ptr<CLS_String> Name(const char* text)
{
    return text ? std::unique_ptr<CLS_String>(new CLS_String(text)) : nullptr;
}

}  // namespace

// --- the list ---

OPT_RLastFiles::OPT_RLastFiles(const char* root, const char* application, const char* section,
                               int maxFiles)
    : m_max(maxFiles >= 1 && maxFiles <= 98 ? maxFiles : 5),
      m_store(new OPT_RegOptions(root, application, section))
{
    // The limit has to be set by now, since adding the stored paths applies it. A maxFiles from 1
    // to 98 is kept; 0 or 99 becomes 5.
    Load();
}

OPT_RLastFiles::~OPT_RLastFiles()
{
    Save();
}

void OPT_RLastFiles::Load()
{
    int n = m_store->GetInt("NF", 0, kUser);
    if (n > kMostStored)
        n = kMostStored;
    char path[511];
    // Runs backwards because AddFile inserts at the front: with n = 3 the order LN3, LN2, LN1
    // leaves LN1 first. If more are stored than the limit allows, the oldest drop out. A negative
    // count reads nothing.
    for (int k = n; k >= 1; --k) {
        m_store->GetString(ValueName(k).text, "", path, sizeof path, kUser);
        // The qualified name keeps the call in this class; the menu part of a derived object does
        // not exist yet while this constructor runs.
        OPT_RLastFiles::AddFile(CLS_String(path));
    }
}

void OPT_RLastFiles::Save() const
{
    // Values numbered above the new count are left in place; Load reads no further than NF.
    m_store->WriteInt("NF", GetNumFiles(), kUser);
    for (int k = 1; k <= GetNumFiles(); ++k)
        m_store->WriteString(ValueName(k).text, OrEmpty(m_files[size_t(k - 1)]), kUser);
}

int OPT_RLastFiles::AddFile(CLS_String path)
{
    if (!PathIsTaken(OrEmpty(path)))
        return 0;
    // The duplicate goes out before the limit is checked. In a full list of 5, adding the third
    // path again shrinks it to 4 and back to 5, so no other file is lost.
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (m_files[i] == path) {
            m_files.erase(m_files.begin() + long(i));
            break;
        }
    }
    if (GetNumFiles() >= m_max)
        m_files.pop_back();
    m_files.insert(m_files.begin(), path);
    return 1;
}

int OPT_RLastFiles::DelFile(int index)
{
    if (index < 0 || index >= GetNumFiles())
        return 0;
    m_files.erase(m_files.begin() + index);
    return 1;
}

// The pointer leads into the list itself, so it must not be kept across AddFile or DelFile. The
// index counts from 0.
CLS_String* OPT_RLastFiles::GetFile(int index)
{
    if (index < 0 || index >= GetNumFiles())
        return nullptr;
    return &m_files[size_t(index)];
}

// --- the list in a menu ---

WIN_RLastFiles::WIN_RLastFiles(const char* title, HMENU menu, HWND window, const char* root,
                               const char* application, const char* section,
                               unsigned int firstCommand, int maxFiles)
    : OPT_RLastFiles(root, application, section, maxFiles), m_firstCommand(firstCommand),
      m_hMenu(menu), m_hWindow(window), m_title(Name(title))
{
}

WIN_RLastFiles::WIN_RLastFiles(WIN_TMenu* menu, const char* popupName, const char* title,
                               const char* root, const char* application, const char* section,
                               unsigned int firstCommand, int maxFiles)
    : OPT_RLastFiles(root, application, section, maxFiles), m_firstCommand(firstCommand),
      m_hWindow(menu ? menu->GetHandle() : nullptr), m_tmenu(menu), m_title(Name(title)),
      m_popupName(Name(popupName))
{
    // Draws at once, unlike the constructor taking an HMENU, which leaves the menu alone until the
    // next change. An insertion point set later counts from the next redraw.
    DrawMenu();
}

WIN_RLastFiles::~WIN_RLastFiles() {}

// Redraws even when the path was refused. A new first entry shifts the number and command id of
// the files behind it, so single items are not patched.
int WIN_RLastFiles::AddFile(CLS_String path)
{
    int result = OPT_RLastFiles::AddFile(path);
    DrawMenu();
    return result;
}

int WIN_RLastFiles::DelFile(int index)
{
    int result = OPT_RLastFiles::DelFile(index);
    DrawMenu();
    return result;
}

char* WIN_RLastFiles::GetFileCmd(unsigned int command)
{
    // The subtraction is unsigned and would wrap for smaller commands. With m_firstCommand = 500,
    // command 502 gives index 2, the third file.
    if (command < m_firstCommand)
        return nullptr;
    CLS_String* file = GetFile(int(command - m_firstCommand));
    return file ? const_cast<char*>(file->c_str()) : nullptr;
}

int WIN_RLastFiles::DelFileCmd(unsigned int command)
{
    if (command < m_firstCommand || command - m_firstCommand >= unsigned(GetNumFiles()))
        return 0;
    return DelFile(int(command - m_firstCommand));
}

void WIN_RLastFiles::HandleChange(HMENU menu, HWND window)
{
    // The items must leave the old menu before the handles change.
    FreeMenu();
    if (!m_tmenu)
        m_hMenu = menu;
    m_hWindow = window;
    DrawMenu();
}

void WIN_RLastFiles::HandleChange(WIN_TMenu* menu, const char* popupName, const char* title,
                                  HWND window)
{
    FreeMenu();
    m_popupName = Name(popupName);
    m_title = Name(title);
    // An object built on a WIN_TMenu keeps working through one, and a null menu leaves its present
    // one in place. Otherwise only the plain handle is taken over.
    if (!m_tmenu)
        m_hMenu = menu ? menu->GetMenuHandle() : nullptr;
    else if (menu)
        m_tmenu = menu;
    m_hWindow = window;
    DrawMenu();
}

// Only remembers the place; the items move at the next DrawMenu. The values 0 and 0xFFFFFFFF stand
// for the end of the menu.
int WIN_RLastFiles::SetInsertItem(unsigned int command)
{
    if (command == 0 || command == 0xFFFFFFFFu) {
        m_append = 1;
    } else {
        m_append = 0;
        m_insertBefore = command;
        m_insertPos = -1;
    }
    return 1;
}

int WIN_RLastFiles::SetInsertItem(HMENU menu, const char* text)
{
    if (!menu || !text)
        return 0;
    int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        char item[300] = {};
        GetMenuStringA(menu, UINT(pos), item, sizeof item, MF_BYPOSITION);
        // The whole label has to match, including any "&" in it, and the first match wins.
        if (strcmp(item, text) != 0)
            continue;
        // A pop-up has no command id (GetMenuItemID gives 0xFFFFFFFF), so its position is noted
        // instead.
        if (::GetSubMenu(menu, pos)) {
            m_insertBefore = 0xFFFFFFFFu;
            m_insertPos = pos;
        } else {
            m_insertBefore = GetMenuItemID(menu, pos);
            m_insertPos = -1;
        }
        m_append = 1;
        return 1;
    }
    m_insertBefore = 0;
    m_insertPos = -1;
    m_append = 0;
    return 0;
}

// A plain menu handle takes precedence over the WIN_TMenu. A null result makes DrawMenu stop with
// nothing drawn.
HMENU WIN_RLastFiles::TargetMenu() const
{
    if (m_hMenu)
        return m_hMenu;
    if (!m_tmenu)
        return nullptr;
    if (m_popupName)
        return m_tmenu->GetSubMenu(OrEmpty(*m_popupName));
    return m_tmenu->GetMenuHandle();
}

void WIN_RLastFiles::Redraw() const
{
    if (m_tmenu && !m_hMenu)
        m_tmenu->DrawMenuBar();
    else if (m_hWindow)
        ::DrawMenuBar(m_hWindow);
}

// Every item drawn carries this object's tag in its item data, and the items stand together
// at the insertion point, so removing them never touches an item of the owner's.
void WIN_RLastFiles::FreeMenu()
{
    HMENU menu = m_insertedInto;
    // The owner may have destroyed the menu since the last drawing, so the handle is tested first.
    if (menu && IsMenu(menu)) {
        const ULONG_PTR tag = reinterpret_cast<ULONG_PTR>(this);
        // Goes from the end to the start, because each deletion shifts the items behind it.
        for (int pos = GetMenuItemCount(menu) - 1; pos >= 0; --pos) {
            MENUITEMINFOA info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_DATA;
            if (GetMenuItemInfoA(menu, UINT(pos), TRUE, &info) && info.dwItemData == tag)
                DeleteMenu(menu, UINT(pos), MF_BYPOSITION);  // a pop-up goes with its items
        }
    }
    m_insertedInto = nullptr;
    m_inserted = 0;
}

void WIN_RLastFiles::DrawMenu()
{
    // Removing the old items first also means that the count and positions below see only the
    // owner's items.
    FreeMenu();
    HMENU target = TargetMenu();
    if (!target)
        return;
    const ULONG_PTR tag = reinterpret_cast<ULONG_PTR>(this);
    int count = GetMenuItemCount(target);
    // The end of the menu is the fallback, also when the wanted command is not found.
    int pos = count;
    if (!m_append) {
        if (m_insertBefore != 0xFFFFFFFFu) {
            for (int i = 0; i < count; ++i) {
                if (GetMenuItemID(target, i) == m_insertBefore) {
                    pos = i;
                    break;
                }
            }
        } else if (m_insertPos >= 0 && m_insertPos < count) {
            pos = m_insertPos;
        }
    }

    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    info.fType = MFT_SEPARATOR;
    info.dwItemData = tag;
    // The separator takes the insertion point and the files follow: with the wanted command at
    // position 4 it goes to 4, the files start at 5 and the command ends up behind them. It is
    // drawn for an empty list too.
    InsertMenuItemA(target, UINT(pos++), TRUE, &info);

    HMENU files = target;
    int filePos = pos;
    if (m_title) {
        files = CreatePopupMenu();
        MENUITEMINFOA popup = {};
        popup.cbSize = sizeof popup;
        popup.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU | MIIM_DATA;
        popup.fType = MFT_STRING;
        popup.dwTypeData = const_cast<char*>(OrEmpty(*m_title));
        popup.hSubMenu = files;
        // The tag on the pop-up is what lets FreeMenu find it, since that looks only at the items
        // of the target menu itself.
        popup.dwItemData = tag;
        InsertMenuItemA(target, UINT(pos), TRUE, &popup);
        filePos = 0;
    }
    for (int k = 0; k < GetNumFiles(); ++k) {
        // For the first file this gives "&1 " and its path, the digit serving as access key; from
        // the tenth on the key is just the leading digit.
        std::string text = "&" + std::to_string(k + 1) + " " + OrEmpty(*GetFile(k));
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_DATA;
        item.fType = MFT_STRING;
        // The ids run on without gaps, which GetFileCmd and DelFileCmd rely on. The owner must
        // keep m_max ids from m_firstCommand free for them.
        item.wID = m_firstCommand + unsigned(k);
        // The menu keeps its own copy of the text, so the string may end with this pass of the
        // loop.
        item.dwTypeData = &text[0];
        item.dwItemData = tag;
        InsertMenuItemA(files, UINT(filePos++), TRUE, &item);
    }
    // Remembers the menu really used, because TargetMenu may give another one by the time FreeMenu
    // runs.
    m_insertedInto = target;
    Redraw();
    m_inserted = GetNumFiles() + 1;
}
