/*
 * Reads and writes the order manager's settings in the registry: system options, import options,
 * layer and material assignments, and folders. Each option class has its registry section as its
 * base, and a value name used by both Load and Save must be changed in both. Fixed tables name the
 * layer sets and identifier texts once for both directions. CLOPTION_SYSTEM drives the nested
 * options: its Load takes old settings over first and then loads them, and its Save writes them
 * again. Values are stored per user, except for the start and stx switches, which are kept for the
 * machine.
 */
#include "ordermanager/OM_Options.h"
#include <cstdio>
#include <cstring>

namespace om {
const char* const kRoot = "Ombrel";
const char* const kProduct = "Sarvel\\Manager";

OPT_RegOptions SystemKey()
{
    return OPT_RegOptions(kRoot, kProduct, "System");
}
}  // namespace om

using om::kUser;

namespace {

// Texts into fixed fields: a stored text that does not fit (its NUL included) gives the default.
void ReadText(const OPT_RegOptions& o, const char* name, const char* def, char* field, size_t size)
{
    o.GetString(name, def, field, DWORD(size), kUser);
}

// Copies src into a field of size bytes, cut so that its NUL fits.
void CopyCut(char* field, size_t size, const char* src)
{
    if (size == 0)
        return;
    // A null source gives an empty text. The length is measured no further than the field can
    // take: size 4 with \"bnd12\" gives n = 3 and stores \"bnd\".
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n)
        memcpy(field, src, n);
    field[n] = '\0';
}

// Exactly size bytes, else the default.
void ReadBytes(const OPT_RegOptions& o, const char* name, void* field, size_t size)
{
    // One byte more than wanted, so a stored value that is a single byte too long can be read and
    // is then refused by its length. Longer ones fail in the query itself.
    std::vector<uint8_t> buffer(size + 1);
    DWORD got = size + 1;
    DWORD type = 0;
    HKEY key = nullptr;
    const std::string path = OPT_RegOptions::KeyPath(o.GetRoot(), o.GetApplication(), o.GetSection(), kUser);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    const LONG rc = RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &got);
    RegCloseKey(key);
    // On a missing key, a wrong type or a wrong length the field is left as it was. The caller
    // must therefore put the default into it before calling.
    if (rc == ERROR_SUCCESS && type == REG_BINARY && got == size)
        memcpy(field, buffer.data(), size);
}


float ReadFloat(const OPT_RegOptions& o, const char* name, float def)
{
    // Floats are stored as doubles; Save writes them with WriteDouble under the same name.
    return float(o.GetDouble(name, double(def), kUser));
}

std::string Numbered(const char* format, int n)
{
    // Builds the value names of numbered entries: \"LayerName%03d\" with 12 gives LayerName012.
    // The result must fit into 63 characters, or two names could be cut to the same text.
    char name[64];
    snprintf(name, sizeof name, format, n);
    return name;
}


// Layer (pen) tables and identifier texts, named once for the defaults, the load and the save.
template <class T> struct LayerTableRow {
    const char* name;
    OPT_LayerTable T::*member;
    int on[3];  // default layers, ended by -1
};

// The member type fixes these fields at 64 bytes, NUL included.
template <class T> struct TextRow {
    const char* name;
    char (T::*member)[64];
    const char* def;
};

template <class T, size_t N> void DefaultTables(T& o, const LayerTableRow<T> (&rows)[N])
{
    for (const LayerTableRow<T>& row : rows) {
        OPT_LayerTable& t = o.*row.member;
        memset(t.on, 0, sizeof t.on);
        // The -1 is needed in every row with fewer than three layers: C++ fills the rest with 0,
        // so {1} without it would switch on layer 0 as well. Layer numbers are not checked against
        // the table's size.
        for (int layer : row.on) {
            if (layer < 0)
                break;
            t.on[layer] = 1;
        }
    }
}

template <class T, size_t N> void LoadTables(T& o, const LayerTableRow<T> (&rows)[N])
{
    // The defaults go in first, because ReadBytes leaves a table untouched when its stored value
    // is missing or has another size.
    DefaultTables(o, rows);
    for (const LayerTableRow<T>& row : rows)
        ReadBytes(o, row.name, (o.*row.member).on, sizeof(OPT_LayerTable));
}

template <class T, size_t N> void SaveTables(const T& o, const LayerTableRow<T> (&rows)[N])
{
    // Writes the table as one binary value of the size that LoadTables demands. If the size of
    // OPT_LayerTable changes, values stored earlier no longer fit and the defaults apply.
    for (const LayerTableRow<T>& row : rows)
        o.WriteBinary(row.name, (o.*row.member).on, sizeof(OPT_LayerTable), kUser);
}

template <class T, size_t N> void LoadTexts(T& o, const TextRow<T> (&rows)[N])
{
    // The size comes from the member itself, so the limit follows the field.
    for (const TextRow<T>& row : rows)
        ReadText(o, row.name, row.def, o.*row.member, sizeof(o.*row.member));
}

template <class T, size_t N> void SaveTexts(const T& o, const TextRow<T> (&rows)[N])
{
    for (const TextRow<T>& row : rows)
        o.WriteString(row.name, o.*row.member, kUser);
}

// A row holds at most two default layers plus the closing -1. A row with just -1 starts with all
// layers off.
const LayerTableRow<OPT_DXFImport> kDxfTables[] = {
    {"dxf line Boundary", &OPT_DXFImport::boundary, {1, -1}},  {"dxf line Notch", &OPT_DXFImport::notch, {4, 31, -1}},
    {"dxf line Text", &OPT_DXFImport::text, {8, -1}},          {"dxf line Drill", &OPT_DXFImport::drill, {13, 15, -1}},
    {"dxf line Stencil", &OPT_DXFImport::stencil, {-1}},       {"dxf line Internal", &OPT_DXFImport::internal, {11, -1}},
    {"dxf line Sew", &OPT_DXFImport::sew, {14, -1}},           {"dxf line Ignore", &OPT_DXFImport::ignore, {-1}},
    {"dxf line Axes", &OPT_DXFImport::axes, {-1}},
};
const TextRow<OPT_DXFImport> kDxfTexts[] = {
    {"dxf unit string", &OPT_DXFImport::unitString, "UNITS:"},
    {"dxf piece string", &OPT_DXFImport::pieceString, "PIECE NAME:"},
    {"dxf size string", &OPT_DXFImport::sizeString, "SIZE:"},
    {"dxf style string", &OPT_DXFImport::styleString, "STYLE NAME:"},
};
const LayerTableRow<OPT_HPGImport> kHpglTables[] = {
    {"HPGL line Boundary", &OPT_HPGImport::boundary, {1, -1}}, {"HPGL line Notch", &OPT_HPGImport::notch, {-1}},
    {"HPGL line Text", &OPT_HPGImport::text, {5, -1}},         {"HPGL line Drill", &OPT_HPGImport::drill, {4, -1}},
    {"HPGL line Stencil", &OPT_HPGImport::stencil, {3, -1}},   {"HPGL line Sew", &OPT_HPGImport::sew, {-1}},
    {"HPGL line Internal", &OPT_HPGImport::internal, {2, -1}}, {"HPGL line Axes", &OPT_HPGImport::axes, {-1}},
};
const TextRow<OPT_HPGImport> kHpglTexts[] = {
    {"HPGL width string", &OPT_HPGImport::widthString, "WIDTH:"},
    {"HPGL piece string", &OPT_HPGImport::pieceString, "PIECE:"},
    {"HPGL size string", &OPT_HPGImport::sizeString, "SIZE:"},
    {"HPGL style string", &OPT_HPGImport::styleString, "STYLE:"},
};

// A table entry appended (index < 0: the new count) or put in place of entry index (index, or
// -1 when there is none).
template <class E> int PutEntry(std::vector<E>* entries, const E& e, int index)
{
    // The two results count differently: appending to 2 entries returns 3, although the new entry
    // has index 2, while replacing entry 2 returns 2. An index past the end changes nothing.
    if (index < 0) {
        entries->push_back(e);
        return int(entries->size());
    }
    if (index >= int(entries->size()))
        return -1;
    (*entries)[size_t(index)] = e;
    return index;
}

template <class E> void EraseEntry(std::vector<E>* entries, int index)
{
    // An index outside the list is ignored, and later entries move down by one.
    if (index >= 0 && index < int(entries->size()))
        entries->erase(entries->begin() + index);
}

}  // namespace

// --- DXF import ---

OPT_DXFImport::OPT_DXFImport() : OPT_RegOptions(om::kRoot, om::kProduct, "System\\Dxf")
{
    // Sets the tables, the filter layers and the notch and drill records. Load relies on the last
    // two, since it takes their current values as defaults.
    DefaultTables(*this, kDxfTables);
    memset(filterSecBoundaryLayer, 0, sizeof filterSecBoundaryLayer);
    filterSecBoundaryLayer[0] = 8;
    filterSecBoundaryLayer[1] = 11;
    filterSecBoundaryLayer[2] = -1;
    for (int i = 0; i < 32; ++i) {
        notches[i] = OPT_NotchDrill{0, 0, 39.0f, 0};
        drills[i] = OPT_NotchDrill{0, 1, 19.0f, 0};
    }
}

void OPT_DXFImport::Load()
{
    penIgnore = GetBool("dxf Pen Ignore", 0, kUser);
    unit = GetInt("dxf unit", 2, kUser);
    modeImport = GetInt("dxf Mode Import", 0, kUser);
    LoadTexts(*this, kDxfTexts);
    LoadTables(*this, kDxfTables);
    filterSecBoundary = GetInt("dxf line FilterSecBoundary", 2, kUser);
    // The list ends at -1, so 8 and 11 are the default layers. It goes through a local copy of 128
    // bytes, which stays at the default when the stored value has any other size.
    int32_t layers[32] = {8, 11, -1};
    ReadBytes(*this, "dxf line FilterSecBoundaryLayer", layers, sizeof layers);
    memcpy(filterSecBoundaryLayer, layers, sizeof layers);
    toleranceSecBoundary = ReadFloat(*this, "dxf line ToleranceSecBoundary", 197.0f);
    // Not a stored setting: it is reset on each load, and Save does not write it.
    extraTolerance = 0.0f;
    for (int i = 0; i < 32; ++i) {
        // The current values of each record serve as defaults here, unlike the fixed defaults
        // above. On an object that was loaded or changed before, a missing value therefore keeps
        // what the record holds.
        OPT_NotchDrill& n = notches[i];
        n.type = GetInt(Numbered("dxf NotchType%02d", i).c_str(), n.type, kUser);
        n.size = ReadFloat(*this, Numbered("dxf NotchSize%02d", i).c_str(), n.size);
        n.direction = uint8_t(GetBool(Numbered("dxf NotchDirect%02d", i).c_str(), n.direction, kUser));
        OPT_NotchDrill& d = drills[i];
        d.type = GetInt(Numbered("dxf DrillType%02d", i).c_str(), d.type, kUser);
        d.size = ReadFloat(*this, Numbered("dxf DrillSize%02d", i).c_str(), d.size);
        d.pen = GetInt(Numbered("dxf DrillPen%02d", i).c_str(), d.pen, kUser);
    }
}

void OPT_DXFImport::Save() const
{
    WriteBool("dxf Pen Ignore", penIgnore, kUser);
    WriteInt("dxf unit", unit, kUser);
    WriteInt("dxf Mode Import", modeImport, kUser);
    SaveTexts(*this, kDxfTexts);
    SaveTables(*this, kDxfTables);
    WriteInt("dxf line FilterSecBoundary", filterSecBoundary, kUser);
    WriteBinary("dxf line FilterSecBoundaryLayer", filterSecBoundaryLayer, sizeof filterSecBoundaryLayer, kUser);
    WriteDouble("dxf line ToleranceSecBoundary", toleranceSecBoundary, kUser);
    // Writes six values for each of the 32 layers under the names that Load builds; layer 7 has
    // dxf NotchType07, for example.
    for (int i = 0; i < 32; ++i) {
        WriteInt(Numbered("dxf NotchType%02d", i).c_str(), notches[i].type, kUser);
        WriteDouble(Numbered("dxf NotchSize%02d", i).c_str(), notches[i].size, kUser);
        WriteBool(Numbered("dxf NotchDirect%02d", i).c_str(), notches[i].direction, kUser);
        WriteInt(Numbered("dxf DrillType%02d", i).c_str(), drills[i].type, kUser);
        WriteDouble(Numbered("dxf DrillSize%02d", i).c_str(), drills[i].size, kUser);
        WriteInt(Numbered("dxf DrillPen%02d", i).c_str(), drills[i].pen, kUser);
    }
}

OPT_NotchDrill OPT_DXFImport::GetNotch(int layer) const
{
    // A layer outside 0 to 31 gives a record of zeros and not the default size of 39 that the
    // constructor sets.
    return layer >= 0 && layer < 32 ? notches[layer] : OPT_NotchDrill{0, 0, 0.0f, 0};
}

OPT_NotchDrill OPT_DXFImport::GetDrill(int layer) const
{
    return layer >= 0 && layer < 32 ? drills[layer] : OPT_NotchDrill{0, 0, 0.0f, 0};
}

// --- HPGL import ---

OPT_HPGImport::OPT_HPGImport() : OPT_RegOptions(om::kRoot, om::kProduct, "System\\Hpgl")
{
    // Sets the layer tables only; the identifier texts and switches get their defaults from Load.
    DefaultTables(*this, kHpglTables);
}

void OPT_HPGImport::Load()
{
    // All defaults here are fixed, so a value missing in the registry replaces whatever the object
    // held before.
    LoadTexts(*this, kHpglTexts);
    lbPrevPiece = GetBool("HPGL LB PrevPiece", 1, kUser);
    penIgnore = GetBool("HPGL Pen Ignore", 0, kUser);
    name1LB = GetBool("HPGL Name1LB", 1, kUser);
    fmt = GetInt("HPGL fmt", 0, kUser);
    separator = GetInt("HPGL Separator", 1, kUser);
    numLB = GetInt("HPGL NumLB", 1, kUser);
    LoadTables(*this, kHpglTables);
    convertValue = GetInt("HPGL Conver Value", 0, kUser);
    filter = GetInt("HPGL Filter", 3, kUser);
}

void OPT_HPGImport::Save() const
{
    SaveTexts(*this, kHpglTexts);
    WriteBool("HPGL LB PrevPiece", lbPrevPiece, kUser);
    WriteBool("HPGL Pen Ignore", penIgnore, kUser);
    WriteBool("HPGL Name1LB", name1LB, kUser);
    WriteInt("HPGL fmt", fmt, kUser);
    WriteInt("HPGL Separator", separator, kUser);
    WriteInt("HPGL NumLB", numLB, kUser);
    SaveTables(*this, kHpglTables);
    WriteInt("HPGL Conver Value", convertValue, kUser);
    WriteInt("HPGL Filter", filter, kUser);
}

// --- PLT/CUT import ---

OPT_CUTImport::OPT_CUTImport() : OPT_RegOptions(om::kRoot, om::kProduct, "System\\CutPlt") {}

void OPT_CUTImport::Load()
{
    // The index settings and the circle switch default to 0; the drill transformation alone
    // defaults to 1.
    boundIdx = GetInt("BoundIdx", 0, kUser);
    drillIdx = GetInt("DrillIdx", 0, kUser);
    intIdx = GetInt("IntIdx", 0, kUser);
    stencIdx = GetInt("StencIdx", 0, kUser);
    anottIdx = GetInt("AnottIdx", 0, kUser);
    circleEnabled = uint8_t(GetBool("CircleEnabled", 0, kUser));
    transformDrill = GetInt("Transform Drill", 1, kUser);
}

void OPT_CUTImport::Save() const
{
    WriteInt("BoundIdx", boundIdx, kUser);
    WriteInt("DrillIdx", drillIdx, kUser);
    WriteInt("IntIdx", intIdx, kUser);
    WriteInt("StencIdx", stencIdx, kUser);
    WriteInt("AnottIdx", anottIdx, kUser);
    WriteBool("CircleEnabled", circleEnabled, kUser);
    WriteInt("Transform Drill", transformDrill, kUser);
}

// --- layer assignment ---

OPT_LayerToNumber::OPT_LayerToNumber() : OPT_RegOptions(om::kRoot, om::kProduct, "Layer assignment") {}

void OPT_LayerToNumber::Load()
{
    const int items = GetInt("items", 0, kUser);
    entries_.clear();
    // The stored count rules, not the presence of the values: with items = 3 and no LayerName001
    // the second entry is still added, with an empty name. A count of 0 or less adds none.
    for (int n = 0; n < items; ++n) {
        OPT_LayerEntry e{};
        ReadText(*this, Numbered("LayerName%03d", n).c_str(), "", e.name, sizeof e.name);
        ReadText(*this, Numbered("Note%03d", n).c_str(), "", e.note, sizeof e.note);
        e.number = GetInt(Numbered("LayerNumber%03d", n).c_str(), 0, kUser);
        entries_.push_back(e);
    }
    // The list does not stay empty after a load: an emptied and saved list comes back with this
    // one entry.
    if (entries_.empty())
        SetEntry("bnd", 1, "boundary", -1);
}

void OPT_LayerToNumber::Save() const
{
    int n = 0;
    for (const OPT_LayerEntry& e : entries_) {
        WriteString(Numbered("LayerName%03d", n).c_str(), e.name, kUser);
        WriteString(Numbered("Note%03d", n).c_str(), e.note, kUser);
        WriteInt(Numbered("LayerNumber%03d", n).c_str(), e.number, kUser);
        ++n;
    }
    // The count is written last and limits the next Load. Values of removed entries are not
    // deleted here: after 5 entries and then 3, numbers 003 and 004 remain stored but are not
    // read.
    WriteInt("items", n, kUser);
}

// A negative index appends and returns the new count, otherwise the entry is replaced and its
// index returned, or -1 past the end. Long texts are cut to their fields. The change lives in
// memory until Save.
int OPT_LayerToNumber::SetEntry(const char* name, int32_t number, const char* note, int index)
{
    OPT_LayerEntry e{};
    CopyCut(e.name, sizeof e.name, name);
    CopyCut(e.note, sizeof e.note, note);
    e.number = number;
    return PutEntry(&entries_, e, index);
}

int OPT_LayerToNumber::DeleteEntry(int index)
{
    // The result is 0 whether or not an entry was removed.
    EraseEntry(&entries_, index);
    return 0;
}

int OPT_LayerToNumber::GetEntry(char* name, int32_t* number, char* note, int index, size_t nameSize,
                                size_t noteSize) const
{
    // On a bad index the output arguments stay unchanged. Each of them may also be null when its
    // value is not wanted.
    if (index < 0 || index >= int(entries_.size()))
        return -1;
    const OPT_LayerEntry& e = entries_[size_t(index)];
    if (name)
        CopyCut(name, nameSize, e.name);
    if (note)
        CopyCut(note, noteSize, e.note);
    if (number)
        *number = e.number;
    return index;
}

// --- material assignment ---

OPT_MatToPiece::OPT_MatToPiece() : OPT_RegOptions(om::kRoot, om::kProduct, "Material assignment")
{
    // The whole result record starts as zeros, including the fields that Fill does not set.
    memset(&found_, 0, sizeof found_);
}

void OPT_MatToPiece::Load()
{
    const int items = GetInt("items", 0, kUser);
    // Replaces the list held in memory. Unlike the layer list, this one may stay empty, since no
    // default entry is added.
    entries_.clear();
    for (int n = 0; n < items; ++n) {
        OPT_MatEntry e{};
        ReadText(*this, Numbered("Piece%03d", n).c_str(), "", e.piece, sizeof e.piece);
        ReadText(*this, Numbered("MatName%03d", n).c_str(), "", e.name, sizeof e.name);
        ReadText(*this, Numbered("Class%03d", n).c_str(), "", e.group, sizeof e.group);
        ReadText(*this, Numbered("Code%03d", n).c_str(), "", e.code, sizeof e.code);
        ReadText(*this, Numbered("Type%03d", n).c_str(), "", e.type, sizeof e.type);
        ReadText(*this, Numbered("Color%03d", n).c_str(), "", e.color, sizeof e.color);
        e.job = GetInt(Numbered("Job%03d", n).c_str(), 0, kUser);
        entries_.push_back(e);
    }
}

void OPT_MatToPiece::Save() const
{
    // Numbers the entries anew from 0, so removing one closes the gap in the stored names. The
    // list order is kept, and FindPiece depends on it.
    int n = 0;
    for (const OPT_MatEntry& e : entries_) {
        WriteString(Numbered("Code%03d", n).c_str(), e.code, kUser);
        WriteString(Numbered("Color%03d", n).c_str(), e.color, kUser);
        WriteString(Numbered("Class%03d", n).c_str(), e.group, kUser);
        WriteString(Numbered("MatName%03d", n).c_str(), e.name, kUser);
        WriteString(Numbered("Type%03d", n).c_str(), e.type, kUser);
        WriteString(Numbered("Piece%03d", n).c_str(), e.piece, kUser);
        WriteInt(Numbered("Job%03d", n).c_str(), e.job, kUser);
        ++n;
    }
    WriteInt("items", n, kUser);
}

int OPT_MatToPiece::SetEntry(const OPT_MatAssign& r, int index)
{
    // A field without its NUL is taken up to its end.
    auto text = [](const char* field, size_t size) { return std::string(field, strnlen(field, size)); };
    OPT_MatEntry e{};
    // The temporary string made by text lives until the end of the statement, long enough for
    // CopyCut to read from it.
    CopyCut(e.piece, sizeof e.piece, text(r.piece, sizeof r.piece).c_str());
    CopyCut(e.group, sizeof e.group, text(r.info.GROUP, sizeof r.info.GROUP).c_str());
    CopyCut(e.name, sizeof e.name, text(r.info.NAME, sizeof r.info.NAME).c_str());
    CopyCut(e.code, sizeof e.code, text(r.info.CODE, sizeof r.info.CODE).c_str());
    CopyCut(e.type, sizeof e.type, text(r.info.TYPE, sizeof r.info.TYPE).c_str());
    CopyCut(e.color, sizeof e.color, text(r.info.COLOR, sizeof r.info.COLOR).c_str());
    e.job = r.job;
    return PutEntry(&entries_, e, index);
}

int OPT_MatToPiece::DeleteEntry(int index)
{
    EraseEntry(&entries_, index);
    return 0;
}

void OPT_MatToPiece::Fill(OPT_MatAssign* r, const OPT_MatEntry& e) const
{
    // Clears the record first, so fields without a counterpart in the entry do not keep old data.
    memset(r, 0, sizeof *r);
    CopyCut(r->info.GROUP, sizeof r->info.GROUP, e.group);
    CopyCut(r->info.NAME, sizeof r->info.NAME, e.name);
    CopyCut(r->info.CODE, sizeof r->info.CODE, e.code);
    CopyCut(r->info.TYPE, sizeof r->info.TYPE, e.type);
    CopyCut(r->info.COLOR, sizeof r->info.COLOR, e.color);
    r->job = e.job;
    CopyCut(r->piece, sizeof r->piece, e.piece);
}

int OPT_MatToPiece::GetEntry(OPT_MatAssign* record, int index) const
{
    // A null record or an index outside the list returns -1 and writes nothing.
    if (!record || index < 0 || index >= int(entries_.size()))
        return -1;
    Fill(record, entries_[size_t(index)]);
    return index;
}

// Finds the first entry whose piece text begins the given name, ignoring case. The result points
// into this object: the next call overwrites it, even one that finds nothing, so the caller must
// copy what it wants to keep and must not free it.
const OPT_MatAssign* OPT_MatToPiece::FindPiece(const char* pieceName)
{
    memset(&found_, 0, sizeof found_);
    const char* name = pieceName ? pieceName : "";
    for (const OPT_MatEntry& e : entries_) {
        // The entry may be shorter than the name but not longer: \"Sole\" matches SOLE_LEFT, while
        // SOLE_LEFT does not match \"Sole\". As the first match ends the search, a longer and more
        // exact entry must stand before a shorter one. An entry with an empty piece text matches
        // any name.
        const size_t n = strlen(e.piece);
        if (n <= strlen(name) && _strnicmp(e.piece, name, n) == 0) {
            Fill(&found_, e);
            return &found_;
        }
    }
    return nullptr;
}

// --- system options ---

namespace {

LOGFONTA SystemFontDescription()
{
    // Zeroed beforehand, so a failed query gives an empty description. The stock font belongs to
    // Windows and is not deleted.
    LOGFONTA font{};
    GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    return font;
}

}  // namespace

int ReadStartSwitch()
{
    // Read from the machine's settings and not the user's; a missing value counts as 1.
    return om::SystemKey().GetInt("start", 1, om::kMachine);
}

int ReadStxSwitch()
{
    // Kept beside the start switch for the machine, but with 0 as its default.
    return om::SystemKey().GetInt("stx", 0, om::kMachine);
}

CLOPTION_SYSTEM::CLOPTION_SYSTEM()
    : OPT_RegOptions(om::kRoot, om::kProduct, "System"),
      tableFont(SystemFontDescription()),
      favourites_(new OPT_RegListString(om::kRoot, om::kProduct, "Favorities", kUser))
{
}

CLOPTION_SYSTEM::~CLOPTION_SYSTEM()
{
    favourites_.reset();
}

CLOPTION_SYSTEM& CLOPTION_SYSTEM::operator=(const CLOPTION_SYSTEM& o)
{
    if (this == &o)
        return *this;
    // Members are copied one by one, so a new setting needs its own line here.
    areaUnit = o.areaUnit;
    perPair = o.perPair;
    multipleLength = o.multipleLength;
    columnAlignment = o.columnAlignment;
    priceDecimal = o.priceDecimal;
    internalsView = o.internalsView;
    memcpy(pieceColumnWidth, o.pieceColumnWidth, sizeof pieceColumnWidth);
    useDefaultFont = o.useDefaultFont;
    tableFont = o.tableFont;
    memcpy(fontStyle, o.fontStyle, sizeof fontStyle);
    fontSize = o.fontSize;
    language = o.language;
    start = o.start;
    stx = o.stx;
    useCustomerColumnWidth = o.useCustomerColumnWidth;
    useCustomerColumnNames = o.useCustomerColumnNames;
    memcpy(operatorName, o.operatorName, sizeof operatorName);
    swHeight = o.swHeight;
    dxf = o.dxf;
    hpg = o.hpg;
    cut = o.cut;
    // The list object is not shared or copied. A new one is opened on the same registry section,
    // and each options object keeps its own.
    if (o.favourites_)
        favourites_.reset(new OPT_RegListString(om::kRoot, om::kProduct, "Favorities", kUser));
    matToPiece = o.matToPiece;
    layerToNumber = o.layerToNumber;
    doubleNestArea = o.doubleNestArea;
    doubleOrder = o.doubleOrder;
    doubleProjector = o.doubleProjector;
    threeScreen = o.threeScreen;
    materialUse = o.materialUse;
    materialDefault = o.materialDefault;
    return *this;
}

// Takes settings over from the older root into the present one, product by product, and then moves
// one section to its new name. The target comes first in the CopyKey arguments and the source
// second.
void CLOPTION_SYSTEM::Migrate() const
{
    static const char* const products[] = {"Sarvel\\Manager", "Sarvel\\Calibrate", "Sarvel\\DerOda",
                                           "Sarvel\\Database", "Sarvel\\Nest"};
    for (const char* product : products)
        CopyKey(om::kRoot, product, "", "Velmont", product, "", kUser, kUser);
    // Runs only while the section with the old spelling exists. Since it is deleted at the end, a
    // second pass finds nothing to move.
    if (OPT_RegOptions(om::kRoot, "Sarvel\\Nest\\Setings", "").KeyExists(kUser)) {
        CopyKey(om::kRoot, "Sarvel\\Nest\\Settings", "", om::kRoot, "Sarvel\\Nest\\Setings", "", kUser, kUser);
        // The subsections are deleted before their parent, and the copy is made before either.
        for (const char* sub : {"Labels", "Left", "Right"})
            DeleteKey(om::kRoot, "Sarvel\\Nest\\Setings", sub, kUser);
        DeleteKey(om::kRoot, "Sarvel\\Nest\\Setings", "", kUser);
    }
}

void CLOPTION_SYSTEM::Load()
{
    // 500 is passed as the default, so getting it back means that no area unit is stored and the
    // take-over has not run. This must come before all other reads, or they would miss the
    // settings it brings. A value of 3 taken over is kept as 3; without one, 5 is written.
    if (GetInt("area unit", 500, kUser) == 500) {
        Migrate();
        // Marks the take-over as done at once: a later one would overwrite newer settings.
        WriteInt("area unit", GetInt("area unit", 5, kUser), kUser);
    }
    areaUnit = GetInt("area unit", 5, kUser);
    internalsView = GetInt("internals view", 1, kUser);
    perPair = GetInt("per pair", 2, kUser);
    multipleLength = GetInt("multiple lenght", 1, kUser);
    useCustomerColumnWidth = GetInt("use customer column width", 1, kUser);
    useCustomerColumnNames = GetInt("use customer column names", 0, kUser);
    columnAlignment = GetInt("column alignment", 1, kUser);
    priceDecimal = GetInt("price decimal", 2, kUser);
    useDefaultFont = GetInt("use default font on tables", 1, kUser);
    // Reset to the system font first, which remains when the stored description is missing or not
    // exactly as long as a LOGFONTA.
    tableFont = SystemFontDescription();
    ReadBytes(*this, "table font", &tableFont, sizeof tableFont);
    ReadText(*this, "font style", "Bold", fontStyle, sizeof fontStyle);
    fontSize = GetInt("font size", 20, kUser);
    start = ReadStartSwitch();
    stx = ReadStxSwitch();
    ReadText(*this, "operator", "Ombrel", operatorName, sizeof operatorName);
    doubleNestArea = uint8_t(GetBool("double nest area", 0, kUser));
    doubleOrder = uint8_t(GetBool("double order", 0, kUser));
    doubleProjector = uint8_t(GetBool("double projector", 1, kUser));
    threeScreen = uint8_t(GetBool("3 screen", 0, kUser));
    materialUse = uint8_t(GetBool("Material use", 0, kUser));
    materialDefault = uint8_t(GetBool("Material Default", 0, kUser));
    swHeight = GetInt("sw height", 100, kUser);
    // The nested options are loaded after the take-over above, since their sections lie under the
    // same product.
    dxf.Load();
    hpg.Load();
    cut.Load();
    matToPiece.Load();
    layerToNumber.Load();
    LoadLanguage();
}

void CLOPTION_SYSTEM::Save() const
{
    // Leaves out the height read as \"sw height\" and the piece column widths; these have their
    // own save methods.
    WriteInt("area unit", areaUnit, kUser);
    WriteInt("internals view", internalsView, kUser);
    WriteInt("column alignment", columnAlignment, kUser);
    WriteInt("use customer column width", useCustomerColumnWidth, kUser);
    WriteInt("use customer column names", useCustomerColumnNames, kUser);
    WriteInt("per pair", perPair, kUser);
    WriteInt("multiple lenght", multipleLength, kUser);
    WriteInt("use default font on tables", useDefaultFont, kUser);
    WriteBinary("table font", &tableFont, sizeof tableFont, kUser);
    WriteString("font style", fontStyle, kUser);
    WriteInt("font size", fontSize, kUser);
    WriteBool("double nest area", doubleNestArea, kUser);
    WriteBool("double order", doubleOrder, kUser);
    WriteBool("double projector", doubleProjector, kUser);
    WriteBool("3 screen", threeScreen, kUser);
    WriteBool("Material use", materialUse, kUser);
    WriteBool("Material Default", materialDefault, kUser);
    dxf.Save();
    hpg.Save();
    cut.Save();
    matToPiece.Save();
    layerToNumber.Save();
    SaveLanguage();
    // The result is not passed on, so a caller of Save does not learn that the machine's switches
    // could not be written.
    SaveLogin();
}

void CLOPTION_SYSTEM::LoadColumnWidths()
{
    // The stored names count from 1: index 0 belongs to \"piece column width 1\". Load does not
    // fetch the widths, so this has to be called separately.
    for (int i = 0; i < 5; ++i)
        pieceColumnWidth[i] = GetInt(Numbered("piece column width %i", i + 1).c_str(), 120, kUser);
}

void CLOPTION_SYSTEM::SaveColumnWidths() const
{
    for (int i = 0; i < 5; ++i)
        WriteInt(Numbered("piece column width %i", i + 1).c_str(), pieceColumnWidth[i], kUser);
}

void CLOPTION_SYSTEM::LoadColumnNames()
{
    // A name that is missing or too long for its field becomes empty.
    for (int i = 0; i < 5; ++i)
        ReadText(*this, Numbered("piece column name %i", i + 1).c_str(), "", pieceColumnName[i],
                 sizeof pieceColumnName[i]);
}

void CLOPTION_SYSTEM::LoadLanguage()
{
    // 1033 is the Windows identifier for US English. It stays in force unless a binary value of
    // exactly two bytes is stored.
    uint16_t value = 1033;
    ReadBytes(*this, "language", &value, sizeof value);
    language = value;
}

void CLOPTION_SYSTEM::SaveLanguage() const
{
    // The member must stay two bytes wide, or LoadLanguage would refuse the value and return to
    // its default.
    WriteBinary("language", &language, sizeof language, kUser);
}

bool CLOPTION_SYSTEM::SaveLogin() const
{
    const OPT_RegOptions machine = om::SystemKey();
    // stx is not written when writing start has failed. The result covers these two machine values
    // alone; the operator name is stored for the user in either case and its outcome is not
    // reported.
    const bool ok = machine.WriteInt("start", start, om::kMachine) && machine.WriteInt("stx", stx, om::kMachine);
    WriteString("operator", operatorName, kUser);
    return ok;
}

void CLOPTION_SYSTEM::SaveSwHeight() const
{
    // Writes this one value, so it can be stored without saving all the other options.
    WriteInt("sw height", swHeight, kUser);
}

// --- folders ---

CLOPTION_DIR::CLOPTION_DIR() : OPT_RegOptions(om::kRoot, om::kProduct, "Directory") {}

void CLOPTION_DIR::Load()
{
    ReadText(*this, "input data", "C:\\", inputData, sizeof inputData);
    ReadText(*this, "input order", "C:\\", inputOrder, sizeof inputOrder);
    ReadText(*this, "material", "C:\\", material, sizeof material);
    ReadText(*this, "input DXF", "C:\\", inputDxf, sizeof inputDxf);
    ReadText(*this, "input HPGL", "C:\\", inputHpgl, sizeof inputHpgl);
    unit = GetInt("unit", 3, kUser);
}

void CLOPTION_DIR::Save() const
{
    WriteString("input data", inputData, kUser);
    WriteString("input order", inputOrder, kUser);
    // The nesting run takes its material location from this folder and accepts it with or without
    // a closing backslash when no default material is set.
    WriteString("material", material, kUser);
    WriteString("input DXF", inputDxf, kUser);
    WriteString("input HPGL", inputHpgl, kUser);
    WriteInt("unit", unit, kUser);
}
