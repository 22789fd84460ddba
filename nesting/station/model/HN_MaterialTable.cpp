/*
 * Keeps one process-wide table of the cutter's materials and answers lookups by index.
 * ReadMaterialTable asks a cutting device for the list, builds and fills a complete new table and
 * only then swaps it with the old one. While a session has cuttingActive set the table is neither
 * replaced nor freed; a list of the same length is then written into the existing entries.
 * HN_GetMaterialTableNames goes to a device of its own and leaves the shared table alone.
 */
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "common/CLS_Language.h"
#include "common/CLS_String.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

MaterialEntry** g_table = nullptr;
int32_t g_count = 0;

// Null entries are skipped so that Build can hand over a table it did not finish. The count may
// cover only slots that were assigned.
void FreeEntries(MaterialEntry** table, int32_t count)
{
    if (!table)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (table[i]) {
            SvHeapFree(table[i]->name);
            SvHeapFree(table[i]);
        }
    SvHeapFree(table);
}

// A complete table of the cutter's materials, or null when any allocation fails.
MaterialEntry** Build(const std::vector<HN_CutMaterial>& m)
{
    // One slot is taken even for an empty list, so a cutter without materials still gives a
    // non-null table and IsRead is true for it.
    auto** t = SvHeapAllocArray<MaterialEntry*>(m.empty() ? 1 : m.size());
    if (!t)
        return nullptr;
    for (size_t i = 0; i < m.size(); ++i) {
        t[i] = static_cast<MaterialEntry*>(SvHeapAlloc(sizeof(MaterialEntry)));
        if (t[i])
            t[i]->name = static_cast<char*>(SvHeapAlloc(HN_MaterialTable::NameSize));
        if (!t[i] || !t[i]->name) {
            // i + 1 includes the entry that failed: its struct may exist with a null name. Slots
            // after it were not assigned yet.
            FreeEntries(t, int32_t(i + 1));
            return nullptr;
        }
    }
    return t;
}

// Needs at least m.size() built entries. Names longer than 64 characters are cut to fit the
// 65-byte buffer, and the entry and name pointers stay the same, so an existing table can be
// refilled without reallocation.
void Fill(MaterialEntry** t, const std::vector<HN_CutMaterial>& m)
{
    for (size_t i = 0; i < m.size(); ++i) {
        snprintf(t[i]->name, HN_MaterialTable::NameSize, "%s", m[i].name.c_str());
        t[i]->traverse = m[i].traverse;
        t[i]->stratification = m[i].stratification;
        t[i]->flipped = m[i].flipped;
    }
}

bool AnyCuttingRun()
{
    for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i)
        if (g_NestSessions.At(i)->cuttingActive)
            return true;
    return false;
}

const MaterialEntry* Entry(int32_t i)
{
    // Without a table this is silent; only a wrong index into an existing table is logged.
    if (!g_table)
        return nullptr;
    if (i < 0 || i >= g_count) {
        log_debug("Hncomn->material table, index %d outside %d materials", int(i), int(g_count));
        return nullptr;
    }
    return g_table[i];
}

}  // namespace

int32_t HN_MaterialTable::GetMaterialStratification(int32_t i)
{
    const MaterialEntry* e = Entry(i);
    return e ? e->stratification : 1;
}

int32_t HN_MaterialTable::GetMaterialFlipped(int32_t i)
{
    const MaterialEntry* e = Entry(i);
    return e ? e->flipped : 1;
}

int32_t HN_MaterialTable::GetTraverse(int32_t i)
{
    const MaterialEntry* e = Entry(i);
    return e ? e->traverse : 1;
}

const char* HN_MaterialTable::GetName(int32_t i)
{
    // Checks the index itself instead of through Entry, so a name outside the table leaves no log
    // line.
    const MaterialEntry* e = g_table && i >= 0 && i < g_count ? g_table[i] : nullptr;
    return e ? e->name : nullptr;
}

int32_t HN_MaterialTable::GetCount()
{
    return g_table ? g_count : 0;
}

bool HN_MaterialTable::IsRead()
{
    return g_table != nullptr;
}

bool HN_MaterialTable::Free()
{
    if (AnyCuttingRun())
        return false;
    FreeEntries(g_table, g_count);
    g_table = nullptr;
    g_count = 0;
    return true;
}

int ReadMaterialTable()
{
    log_debug("Hncomn->ReadMaterialTable, Inicializace Tabulky materialu,start");
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(MTH_Units::MILS);
    if (!d) {
        log_debug("Hncomn->ReadMaterialTable, the cutting interface cannot be made");
        return 3;
    }
    d->SetLanguage(g_Language.GetLanguage());
    if (d->GetSerialNumber() < 12000) {
        log_debug("Hncomn->ReadMaterialTable,Chybna verze Deroda");
        return 1;
    }
    if (d->SelectVCD(1) != 1) {
        const std::string caption = LangText(2709, "Sarvel Nesting");
        const std::string text = d->GetErrorText();
        HN_TellOperator(nullptr, text.c_str(), caption.c_str(), MB_ICONINFORMATION, true);
        // The name dialog for a new device is offered here once it exists; until then the
        // offer counts as cancelled.
        log_debug("Hncomn->ReadMaterialTable,Neexistujici VCD");
        return 3;
    }
    d->InitDriver();
    std::vector<HN_CutMaterial> materials;
    if (!d->GetMaterialTable(materials)) {
        log_debug("Hncomn->ReadMaterialTable,Chyba nacteni materialove tabulky");
        return 2;
    }
    const int32_t n = int32_t(materials.size());
    if (g_table && AnyCuttingRun()) {
        // The cutting threads read the table now: update it in place, or keep it.
        if (n == g_count) {
            log_debug("Hncomn->ReadMaterialTable,update Tabulky materialu, start");
            Fill(g_table, materials);
            log_debug("Hncomn->ReadMaterialTable,update Tabulky materialu, stop");
        }
        // Reached with a different count too: then the old table stays as it was and the result is
        // still 0. With 5 entries held and 6 read, nothing is written.
        log_debug("Hncomn->ReadMaterialTable, Inicializace Tabulky materialu,stop");
        return 0;
    }
    log_debug("Hncomn->ReadMaterialTable,Vytvoreni nove Tabulky materialu, start");
    // The old table is still in place here, so running out of memory returns 2 without losing it.
    MaterialEntry** t = Build(materials);
    if (!t) {
        log_debug("Hncomn->ReadMaterialTable,Inicializace Tabulky materialu, pamet");
        return 2;
    }
    log_debug("Hncomn->ReadMaterialTable,Vytvoreni nove Tabulky materialu, stop");
    log_debug("Hncomn->ReadMaterialTable,update Tabulky materialu, start");
    Fill(t, materials);
    log_debug("Hncomn->ReadMaterialTable,update Tabulky materialu, stop");
    FreeEntries(g_table, g_count);
    g_table = t;
    g_count = n;
    log_debug("Hncomn->ReadMaterialTable, Inicializace Tabulky materialu,stop");
    return 0;
}

int32_t HN_GetMaterialTableNames(CLS_String** names, int32_t capacity)
{
    log_debug("Exportfce->GetMaterialTable, start");
    std::unique_ptr<HN_CutDevice> d = HN_MakeCutDevice(MTH_Units::MM);
    if (!d)
        return -1;
    d->SelectVCD(1);
    d->SetWMode(0);
    if (!d->InitDriver())
        return -1;
    std::vector<HN_CutMaterial> materials;
    if (!d->GetMaterialTable(materials))
        return -1;
    int32_t written = 0;
    // A null names ends the loop at once and gives 0. A null names[i] is skipped but still
    // counted, so the result tells how many materials were covered, not how many strings were set.
    for (size_t i = 0; names && i < materials.size() && written < capacity; ++i) {
        if (names[i])
            *names[i] = CLS_String(materials[i].name.c_str());
        ++written;
    }
    log_debug("Exportfce->GetMaterialTable, stop");
    return written;
}

void HN_ReportCuttingModuleVersion(HWND owner, const char* titleFallback)
{
    HN_TellOperator(owner, LangText(1010, "Sorry, bad loading of the cutting module.").c_str(),
                    LangText(2709, titleFallback).c_str(), MB_ICONHAND, false);
}
