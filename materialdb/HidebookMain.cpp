// Hidebook, the material database: module start and end, and the entry SVBase.
#include "HidebookIds.h"
#include "MaterialDb.h"
#include "MaterialOptions.h"
#include "SVBaseParams.h"

#include "common/CLS_Language.h"
#include "common/SvExport.h"

#include <windows.h>
#include <cstdio>
#include <memory>

namespace {

HINSTANCE g_instance = nullptr;
CLS_Language* g_language = nullptr;

// A text of the language library, else of this module.
std::string Text(UINT id)
{
    char buf[256] = {};
    HINSTANCE lang = g_language ? g_language->GetResourceModule() : nullptr;
    if (!(lang && LoadStringA(lang, id, buf, sizeof buf)))
        LoadStringA(g_instance, id, buf, sizeof buf);
    return buf;
}

// Opens the database object of a request without a window; the message and nResult of a
// failed open. nullptr when it failed.
std::unique_ptr<CLS_MaterialDb> OpenForRequest(SVBaseParams* p)
{
    int rc = 0;
    std::unique_ptr<CLS_MaterialDb> db(new CLS_MaterialDb(nullptr, p, &rc));
    if (rc == 1)
        return db;
    db.reset();
    if (rc == 0) {
        MessageBoxA(nullptr, Text(IDS_OPEN_ERROR).c_str(), Text(IDS_ERROR).c_str(),
                    MB_OK | MB_ICONSTOP);
        p->nResult = 2;
    } else {
        char msg[300];
        snprintf(msg, sizeof msg, Text(IDS_ERROR_NO).c_str(), rc);
        MessageBoxA(nullptr, msg, nullptr, MB_OK | MB_ICONSTOP);
        p->nResult = 3;
    }
    return nullptr;
}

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
    p->nResult = db->Lookup();
    return 1;
}

int WindowRequest(SVBaseParams* p)
{
    if (p->wLanguage == 0)
        p->wLanguage = 1033;
    if (g_language) {
        if (g_language->IsLoaded())
            g_language->Load(p->wLanguage, 1);
        else
            g_language->Init("HBK", p->wLanguage, 1033);
    }
    // The material window is not part of this module yet: the request fails as a window that
    // could not be created.
    MessageBoxA(p->hwndParent, Text(IDS_NO_WINDOW).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    p->nResult = 4;
    return 0;
}

}  // namespace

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
    } else if (reason == DLL_PROCESS_DETACH) {
        delete g_language;
        g_language = nullptr;
    }
    return TRUE;
}
