// Hidebook, the material database: module start and end, and the entry SVBase.
#include "materialdb/HidebookIds.h"
#include "materialdb/MaterialDb.h"
#include "materialdb/MaterialOptions.h"
#include "materialdb/MaterialWindow.h"
#include "materialdb/SVBaseParams.h"

#include "common/CLS_Language.h"
#include "common/SvExport.h"

#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>

namespace {

// Set once in DllMain on attach; WindowRequest passes it to CreateMaterialWindow and the detach
// branch uses it to unregister the window class.
HINSTANCE g_instance = nullptr;
// Allocated without throwing in DllMain, so it can be null; WindowRequest tests it before each
// use, and detach frees it.
CLS_Language* g_language = nullptr;

// A text of the language library, else of this module, whole.
std::string Text(UINT id)
{
    return LangText(uint16_t(id));
}

// Opens the database object of a request without a window; the message and nResult of a
// failed open. nullptr when it failed.
std::unique_ptr<CLS_MaterialDb> OpenForRequest(SVBaseParams* p)
{
    int rc = 0;
    std::unique_ptr<CLS_MaterialDb> db(new CLS_MaterialDb(nullptr, p, &rc));
    // Only 1 means open. 0 comes back when the request lacks one of the two table paths, because
    // the constructor then does not call Open; other values are error numbers, shown to the user
    // below.
    if (rc == 1)
        return db;
    db.reset();
    if (rc == 0) {
        MessageBoxA(nullptr, Text(IDS_OPEN_ERROR).c_str(), Text(IDS_ERROR).c_str(),
                    MB_OK | MB_ICONSTOP);
        p->nResult = 2;
    } else {
        MessageBoxA(nullptr, LangFormat(IDS_ERROR_NO, "", rc).c_str(), nullptr, MB_OK | MB_ICONSTOP);
        p->nResult = 3;
    }
    return nullptr;
}

// Returns 1 with nResult still 0 on success; the list itself goes back through pJobNames and
// nJobNames of the request. When the open fails, nResult already holds 2 or 3.
int TypeList(SVBaseParams* p)
{
    std::unique_ptr<CLS_MaterialDb> db = OpenForRequest(p);
    if (!db)
        return 0;
    if (db->ReadTypeList(nullptr, nullptr, 1) != 1) {
        p->nResult = 15;
        return 0;
    }
    return 1;
}

int LookupRequest(SVBaseParams* p)
{
    std::unique_ptr<CLS_MaterialDb> db = OpenForRequest(p);
    if (!db)
        return 0;
    // The return value 1 says only that the search ran. Whether the material was found is in
    // nResult, as Lookup's code.
    p->nResult = db->Lookup();
    return 1;
}

// The folder part of a path, with its last separator ("" for a bare name).
std::string FolderOf(const char* path)
{
    if (!path)
        return "";
    const char* slash = strrchr(path, '\\');
    const char* other = strrchr(path, '/');
    // The later of the two separators wins, so a mixed path such as "a\b/c.dbf" gives "a\b/".
    if (other && (!slash || other > slash))
        slash = other;
    return slash ? std::string(path, size_t(slash - path + 1)) : std::string();
}

// Points into the caller's own path, so the result lives only as long as that string.
const char* FileNameOf(const char* path)
{
    return path ? path + FolderOf(path).size() : "";
}

int WindowRequest(SVBaseParams* p)
{
    // The default is written back into the request, so code that reads the block later sees the
    // language really asked for.
    if (p->wLanguage == 0)
        p->wLanguage = 1033;
    if (g_language) {
        if (g_language->IsLoaded())
            g_language->Load(p->wLanguage, 1);
        else
            g_language->Init("HBK", p->wLanguage, 1033);
    }
    MaterialSession& session = CurrentSession();
    if (session.options) {
        p->nResult = 4;  // one window request at a time: its settings are module-wide
        return 0;
    }
    // Saved settings are loaded first and the request's paths laid over them afterwards, so the
    // caller's tables win over the stored ones.
    std::unique_ptr<CLOPTION_SYSTEM> options(new CLOPTION_SYSTEM);
    options->Load();
    options->LoadColumnWidths();
    options->LoadColumnNames();
    OPT_RegListString favourites = MakeFavouriteDirs();
    (void)favourites;
    if (p->pszMaterialTable) {
        lstrcpynA(options->materialDirectory, FolderOf(p->pszMaterialTable).c_str(), sizeof options->materialDirectory);
        lstrcpynA(options->nameMaterialDbf, FileNameOf(p->pszMaterialTable), sizeof options->nameMaterialDbf);
    }
    if (p->pszClassTable)
        lstrcpynA(options->nameGroupDbf, FileNameOf(p->pszClassTable), sizeof options->nameGroupDbf);
    session.options = options.get();
    // Declared after options, so it is destroyed first: the session lets go of the pointer before
    // the object is freed. It runs on every way out, exceptions included; without it the next
    // window request would be refused as busy.
    struct EndSession {
        MaterialSession& s;
        ~EndSession()
        {
            delete s.nestArea;
            s.nestArea = nullptr;
            s.options = nullptr;
        }
    } end{session};

    const std::string title = std::string(p->pszTitle ? p->pszTitle : Text(IDS_TITLE).c_str()) + " - " +
                              (p->pszMaterialTable ? p->pszMaterialTable : "MATERIAL");
    HWND window = CreateMaterialWindow(title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX,
                                       options->horizontal, options->vertical, options->width, options->height,
                                       p->hwndParent, g_instance, p);
    if (!window) {
        MessageBoxA(p->hwndParent, Text(IDS_NO_WINDOW).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        p->nResult = 4;
        return 0;
    }
    HMENU menu = LangLoadMenu("CBMenu");
    if (menu)
        SetMenu(window, menu);
    // Kept in one flag so that the disabling here and the enabling after the loop stay paired; the
    // request flag without an owner window does nothing.
    const bool disableOwner = (p->dwFlags & SVBASE_DISABLE_OWNER) && p->hwndParent;
    if (disableOwner)
        EnableWindow(p->hwndParent, FALSE);

    // The presets beside the material table unless the caller names a file: the current folder
    // moves with every file dialog.
    const std::string presets =
        p->pszNestAreaFile ? std::string(p->pszNestAreaFile) : FolderOf(p->pszMaterialTable) + "WIDTHLEN.CFG";
    session.nestArea = new (std::nothrow) CLS_NestAreaFile(presets.c_str());
    if (!session.nestArea) {
        MessageBoxA(window, Text(IDS_INTERNAL).c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
    } else if (session.nestArea->CheckHeader()) {
        session.nestArea->ReadAll();
        if (session.nestArea->Count() == 0) {
            session.nestArea->AddDefaults();
            session.nestArea->WriteAll();
        }
    } else {
        MessageBeep(MB_ICONEXCLAMATION);
    }

    ShowWindow(window, (p->dwFlags & SVBASE_MAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    int code = 0;
    // GetMessageA gives 0 on WM_QUIT, whose wParam becomes the return value, and -1 on an error,
    // which ends the loop with code 0.
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            code = int(msg.wParam);
            break;
        }
        if (got == -1)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The owner is enabled before it gets the focus, since a disabled window cannot take it.
    if (disableOwner)
        EnableWindow(p->hwndParent, TRUE);
    if (p->hwndParent)
        SetFocus(p->hwndParent);
    return code;
}

}  // namespace

// Entry for C callers, so no exception may leave it. The type list flag is tested before the
// lookup flag; with neither set, the call opens the window and returns when its message loop ends.
extern "C" SV_DLLEXPORT int SVBase(SVBaseParams* p)
{
    if (!p)
        return 0;
    try {
        p->nResult = 0;
        if (p->dwFlags & SVBASE_TYPE_LIST)
            return TypeList(p);
        if (p->dwFlags & SVBASE_LOOKUP)
            return LookupRequest(p);
        return WindowRequest(p);
    } catch (...) {
        return 0;
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        g_language = new (std::nothrow) CLS_Language;
        if (g_language)
            g_language->Init("HBK", 1033, 1033);
        RegisterMaterialWindow(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        UnregisterMaterialWindow(g_instance);
        delete g_language;
        g_language = nullptr;
    }
    return TRUE;
}
