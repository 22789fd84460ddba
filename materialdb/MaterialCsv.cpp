/*
 * Builds the CSV export of the materials in memory and saves it in one step. WriteMaterialCsv
 * walks the class table by record number and, for each live class, the keys of that class in a
 * sorted tag, loading each record into a CLS_MaterialRecord. The job column comes from
 * MaterialJobText, and each field passes through CsvField before it is joined with the separator.
 * Because nothing is saved until the walk is complete, a record that fails to load leaves no
 * half-written file.
 */
#include "materialdb/MaterialCsv.h"

#include "common/SafeSave.h"

#include <cstdio>
#include <cstring>

namespace {

std::string Trimmed(const char* s)
{
    std::string t(s);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return t;
}

}  // namespace

std::string MaterialJobText(float jobIndex, const char* jobNames, int jobCount)
{
    // Exact comparison works because -1 has an exact float form. Other values are cut to whole
    // numbers: 2.0 gives "3", 31 falls back to "1".
    if (jobIndex == -1.0f)
        return "";
    int index = int(jobIndex);
    if (index < 0 || index > 30)
        index = 0;
    char buf[200];
    // A name only for an entry the caller gave: nothing is read past its buffer.
    if (jobNames && index < jobCount && index < 30) {
        // A name may fill its 128 bytes with no terminator, hence the extra byte. Entry 2 starts
        // at byte 256.
        char name[129];
        memcpy(name, jobNames + size_t(index) * 128, 128);
        name[128] = 0;
        snprintf(buf, sizeof buf, "%d  %s", index + 1, name);
    } else {
        snprintf(buf, sizeof buf, "%d", index + 1);
    }
    return buf;
}

std::string CsvListSeparator()
{
    char buf[9] = {};
    // The returned length counts the terminator, so 1 means an empty separator and 0 a failure.
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SLIST, buf, sizeof buf) <= 1 || !buf[0])
        return ";";
    return buf;
}

std::string CsvField(const std::string& text, const std::string& separator)
{
    const bool quote = (!separator.empty() && text.find(separator) != std::string::npos) ||
                       text.find_first_of("\"\r\n") != std::string::npos;
    if (!quote)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

int WriteMaterialCsv(CLS_MaterialDb& db, const char* path, const std::string& separator,
                     const std::string headings[7], std::string* error)
{
    std::string out;
    // The separator also follows the last field: A and B give "A;B;" with a semicolon.
    auto line = [&](const std::string* fields, int n) {
        for (int i = 0; i < n; ++i)
            out += CsvField(fields[i], separator) + separator;
        out += "\r\n";
    };
    line(headings, 7);
    int mode = db.SortMode();
    if (mode == 1)
        mode = 0;
    CLS_DbTag* tag = db.TagOfMode(mode);
    CLS_DbTable* classes = db.ClassTable();
    CLS_DbTable* materials = db.MaterialTable();
    const SVBaseParams* block = db.Block();
    if (tag && classes && materials) {
        for (int c = 1; c <= db.ClassCount(); ++c) {
            if (classes->Go(c) != 0 || classes->Deleted())
                continue;
            char name[33];
            // Upper-cased and blank-padded like the start of the tag keys, which hold UPPER(GROUP)
            // in their first 32 bytes.
            memcpy(name, classes->Field("GROUPNAME")->Str(), 32);
            name[32] = 0;
            DbUpper(name, 32);
            for (int rc = tag->Seek(name, 32); rc == 0;) {
                if (DbCompareNoCase(tag->Key(), name, 32) != 0)
                    break;
                const char* raw = db.ReadRecord(tag->RecNo());
                CLS_MaterialRecord r;
                if (!raw || !r.Load(raw)) {
                    if (error)
                        *error = "record " + std::to_string(tag->RecNo()) + " cannot be read";
                    return 0;
                }
                if (!r.IsDeleted()) {
                    const PIECE_INFO& p = r.Block();
                    const std::string fields[7] = {
                        Trimmed(p.GROUP), Trimmed(p.NAME), Trimmed(p.CODE), Trimmed(p.TYPE),
                        Trimmed(p.COLOR),
                        MaterialJobText(p.ARREA, block ? block->pJobNames : nullptr,
                                        block ? block->nJobNames : 0),
                        Trimmed(p.NOTE)};
                    line(fields, 7);
                }
                if (tag->Skip(1) != 1)
                    break;
            }
        }
    }
    out += "\r\n";
    DWORD err = 0;
    if (!sv::SaveFileReplacing(path ? path : "", out.data(), out.size(), &err)) {
        if (error)
            *error = "the file cannot be written (" + std::to_string(err) + ")";
        return 0;
    }
    return 1;
}
