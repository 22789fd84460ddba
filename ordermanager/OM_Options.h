// The order manager's settings: option classes on keys under Software\Ombrel\Sarvel\Manager.
// Everything lives under HKEY_CURRENT_USER except the two security switches "start" and
// "stx", which only the installation's key (HKEY_LOCAL_MACHINE) may set.
#pragma once
#include "common/OPT_RegLastFiles.h"
#include "common/OPT_RegOptions.h"
#include "materialdb/SVBaseParams.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace om {
constexpr uint32_t kUser = 1;     // HKEY_CURRENT_USER
constexpr uint32_t kMachine = 0;  // HKEY_LOCAL_MACHINE
extern const char* const kRoot;     // "Ombrel"
extern const char* const kProduct;  // "Sarvel\\Manager"
// The product's "System" key (the machine-wide values live under HKEY_LOCAL_MACHINE).
OPT_RegOptions SystemKey();
}  // namespace om

// 32 flag bytes, byte n for layer (or pen) n.
struct OPT_LayerTable {
    uint8_t on[32];
};
static_assert(sizeof(OPT_LayerTable) == 32, "layer tables are stored as 32 bytes");

#pragma pack(push, 1)
// A notch record uses type, size and direction; a drill record type, pen and size.
struct OPT_NotchDrill {
    int32_t type;
    int32_t pen;
    float size;
    uint8_t direction;
};
#pragma pack(pop)
static_assert(sizeof(OPT_NotchDrill) == 13, "notch and drill records are packed");

class OPT_DXFImport : public OPT_RegOptions {
public:
    OPT_DXFImport();
    OPT_DXFImport(const OPT_DXFImport&) = default;
    OPT_DXFImport& operator=(const OPT_DXFImport&) = default;
    ~OPT_DXFImport() override = default;
    void Load();
    void Save() const;
    OPT_NotchDrill GetNotch(int layer) const;
    OPT_NotchDrill GetDrill(int layer) const;

    int32_t penIgnore = 0;
    int32_t unit = 2;
    int32_t modeImport = 0;  // 0 normal, 1 AAMA, 2 Lectra
    char unitString[64] = "UNITS:";
    char pieceString[64] = "PIECE NAME:";
    char sizeString[64] = "SIZE:";
    char styleString[64] = "STYLE NAME:";
    OPT_LayerTable boundary, notch, text, drill, stencil, internal, sew, ignore, axes;
    int32_t filterSecBoundary = 2;
    int32_t filterSecBoundaryLayer[32];  // layer numbers 1 to 32, ended by -1
    float toleranceSecBoundary = 197.0f;
    float extraTolerance = 0.0f;  // not stored; every load sets it to 0
    OPT_NotchDrill notches[32];
    OPT_NotchDrill drills[32];
};

class OPT_HPGImport : public OPT_RegOptions {
public:
    OPT_HPGImport();
    OPT_HPGImport(const OPT_HPGImport&) = default;
    OPT_HPGImport& operator=(const OPT_HPGImport&) = default;
    ~OPT_HPGImport() override = default;
    void Load();
    void Save() const;

    char widthString[64] = "WIDTH:";
    char pieceString[64] = "PIECE:";
    char sizeString[64] = "SIZE:";
    char styleString[64] = "STYLE:";
    int32_t lbPrevPiece = 1;
    int32_t penIgnore = 0;
    int32_t name1LB = 1;
    int32_t fmt = 0;
    int32_t separator = 1;
    int32_t numLB = 1;
    OPT_LayerTable boundary, notch, text, drill, stencil, sew, internal, axes;
    int32_t convertValue = 0;
    int32_t filter = 3;
};

class OPT_CUTImport : public OPT_RegOptions {
public:
    OPT_CUTImport();
    OPT_CUTImport(const OPT_CUTImport&) = default;
    OPT_CUTImport& operator=(const OPT_CUTImport&) = default;
    ~OPT_CUTImport() override = default;
    void Load();
    void Save() const;

    uint8_t circleEnabled = 0;
    int32_t boundIdx = 0;
    int32_t intIdx = 0;
    int32_t stencIdx = 0;
    int32_t anottIdx = 0;
    int32_t drillIdx = 0;
    int32_t transformDrill = 1;
};

struct OPT_LayerEntry {
    char name[128];
    int32_t number;
    char note[128];
};

class OPT_LayerToNumber : public OPT_RegOptions {
public:
    OPT_LayerToNumber();
    ~OPT_LayerToNumber() override = default;
    void Load();
    void Save() const;
    // index < 0 appends and returns the new count; else replaces entry index and returns it
    // (-1 when there is no such entry). Texts are cut to their fields.
    int SetEntry(const char* name, int32_t number, const char* note, int index);
    int DeleteEntry(int index);
    // Copies entry index out (texts cut to the given sizes); index, or -1.
    int GetEntry(char* name, int32_t* number, char* note, int index, size_t nameSize = 128,
                 size_t noteSize = 128) const;
    int Count() const { return int(entries_.size()); }

private:
    std::vector<OPT_LayerEntry> entries_;
};

#pragma pack(push, 1)
// A material assignment as it travels in and out of the table: the piece's material block, the
// cutting job and the piece-name prefix.
struct OPT_MatAssign {
    PIECE_INFO info;
    int32_t job;
    char piece[33];
};
#pragma pack(pop)
static_assert(sizeof(OPT_MatAssign) == 245, "material-assignment record");

struct OPT_MatEntry {
    char piece[33];
    char name[33];
    char group[33];
    char code[33];
    char type[33];
    char color[33];
    int32_t job;
};

class OPT_MatToPiece : public OPT_RegOptions {
public:
    OPT_MatToPiece();
    ~OPT_MatToPiece() override = default;
    void Load();
    void Save() const;
    int SetEntry(const OPT_MatAssign& record, int index);
    int DeleteEntry(int index);
    int GetEntry(OPT_MatAssign* record, int index) const;
    // The first entry whose prefix begins the name (without regard to case), copied into the
    // class's own record; null when none matches (the record is then cleared).
    const OPT_MatAssign* FindPiece(const char* pieceName);
    int Count() const { return int(entries_.size()); }

private:
    void Fill(OPT_MatAssign* record, const OPT_MatEntry& entry) const;
    std::vector<OPT_MatEntry> entries_;
    OPT_MatAssign found_;
};

class CLOPTION_SYSTEM : public OPT_RegOptions {
public:
    CLOPTION_SYSTEM();
    CLOPTION_SYSTEM(const CLOPTION_SYSTEM&) = delete;
    CLOPTION_SYSTEM& operator=(const CLOPTION_SYSTEM& other);
    ~CLOPTION_SYSTEM() override;

    void Load();
    void Save() const;
    void LoadColumnWidths();
    void SaveColumnWidths() const;
    void LoadColumnNames();
    void LoadLanguage();
    void SaveLanguage() const;
    // "start" and "stx" into the installation's key, "operator" for the user; true when the
    // two switches could be written.
    bool SaveLogin() const;
    void SaveSwHeight() const;
    // The one-time take-over of the settings of the earlier brand root.
    void Migrate() const;

    OPT_RegListString* Favourites() const { return favourites_.get(); }

    int32_t areaUnit = 5;
    int32_t perPair = 2;
    int32_t multipleLength = 1;
    int32_t columnAlignment = 1;
    int32_t priceDecimal = 2;
    int32_t internalsView = 1;
    char pieceColumnName[5][63] = {};
    int32_t pieceColumnWidth[5] = {120, 120, 120, 120, 120};
    int32_t useDefaultFont = 1;
    LOGFONTA tableFont;
    char fontStyle[50] = "Bold";
    int32_t fontSize = 20;
    uint16_t language = 1033;
    int32_t start = 1;
    int32_t stx = 0;
    int32_t useCustomerColumnWidth = 1;
    int32_t useCustomerColumnNames = 0;
    char operatorName[50] = "Ombrel";
    int32_t swHeight = 100;
    OPT_DXFImport dxf;
    OPT_HPGImport hpg;
    OPT_CUTImport cut;
    OPT_MatToPiece matToPiece;
    OPT_LayerToNumber layerToNumber;
    uint8_t doubleNestArea = 0;
    uint8_t doubleOrder = 0;
    uint8_t doubleProjector = 1;
    uint8_t threeScreen = 0;
    uint8_t materialUse = 0;
    uint8_t materialDefault = 0;

private:
    std::unique_ptr<OPT_RegListString> favourites_;
};

class CLOPTION_DIR : public OPT_RegOptions {
public:
    CLOPTION_DIR();
    CLOPTION_DIR(const CLOPTION_DIR&) = default;
    CLOPTION_DIR& operator=(const CLOPTION_DIR&) = default;
    ~CLOPTION_DIR() override = default;
    void Load();
    void Save() const;

    char inputData[512] = "C:\\";
    char inputOrder[512] = "C:\\";
    char material[512] = "C:\\";
    char inputDxf[512] = "C:\\";
    char inputHpgl[512] = "C:\\";
    int32_t unit = 3;
};

// The security switches as the installation set them (defaults: log-in on, no shared rights).
int ReadStartSwitch();
int ReadStxSwitch();
