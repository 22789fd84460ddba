// The device settings of a VCD in the registry, the job and material table paths, the tool
// order.
#include "cutting/driver/DRV_O_Father.h"

#include "cutting/output/DRV_O_VCDNumbers.h"

#include "cutting/driver/DRV_O_MaterialTable.h"

#include "common/ModulePath.h"
#include "common/OPT_RegOptions.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {
// A failed allocation and a section that does not open both come back as a null pointer, so
// callers need a single test. The nothrow form of new keeps the first case from raising an
// exception.
std::unique_ptr<OPT_RegOptions> Reg(const CLS_String& company, const CLS_String& product, const char* section)
{
    std::unique_ptr<OPT_RegOptions> r(new (std::nothrow) OPT_RegOptions(company.c_str(), product.c_str(), section));
    if (r && !r->IsValid())
        r.reset();
    return r;
}

// The buffer must hold 260 characters. GetModuleFileNameA returns 0 on failure and the buffer size
// when the path was cut short, so both cases give an empty path; ReplaceName then yields the bare
// file name, without a folder.
void ProgramPath(char* path)
{
    DWORD n = GetModuleFileNameA(nullptr, path, 260);
    if (n == 0 || n >= 260)
        path[0] = '\0';
}
}  // namespace

// The device settings, each read through Setting.
float DRV_O_Father::GetScale() { return Setting(m_scaling); }
uint32_t DRV_O_Father::GetMetrics() { return Setting(m_unit); }
uint32_t DRV_O_Father::GetPlotSystem() { return Setting(m_plotSystem); }
float DRV_O_Father::GetCalibrationX() { return Setting(m_calibX); }
float DRV_O_Father::GetCalibrationY() { return Setting(m_calibY); }
float DRV_O_Father::GetCalibrationZ() { return Setting(m_calibZ); }
float DRV_O_Father::GetMoveOriginX() { return Setting(m_originX); }
float DRV_O_Father::GetMoveOriginY() { return Setting(m_originY); }
float DRV_O_Father::GetMoveOriginZ() { return Setting(m_originZ); }
uint32_t DRV_O_Father::GetZAxisFlag() { return Setting(m_zAxisFlag); }

// These three keep the error as it was (the label setting) or as the settings' load left it.
uint32_t DRV_O_Father::GetLabelGeneration()
{
    // EnsureSettings can run a load that changes m_error, so the value is saved before it and put
    // back after.
    int32_t keep = m_error;
    EnsureSettings();
    m_error = keep;
    return m_labelWriter;
}
uint32_t DRV_O_Father::GetFontGenerator()
{
    EnsureSettings();
    return m_fontGenerator;
}
int DRV_O_Father::GetClipping()
{
    EnsureSettings();
    return m_clipping;
}

void DRV_O_Father::HandMaterialPath()
{
    // A material path given by the caller is left alone. SetFile reports failure by throwing an
    // int, which is caught here and passed to MaterialCode so that it does not escape through
    // LoadSettings.
    if (m_materialPathGiven || !m_materialTable)
        return;
    try {
        m_materialTable->SetFile(m_materialPath);
    } catch (int code) {
        MaterialCode(code);
    }
}

DRV_O_Father* DRV_O_Father::LoadSettings()
{
    // ReadSettings has to come first, because it fills the material and job paths that the next
    // two steps hand on. Its result is not tested: the loaded flag is set after a failed read as
    // well.
    ReadSettings(m_vcd);
    HandMaterialPath();
    if (!m_jobPathGiven)
        SetJobFile(m_jobPath);
    m_settingsLoaded = 1;
    return this;
}

int DRV_O_Father::ReadSettings(int32_t vcd)
{
    m_error = 0;
    // A job chosen for this VCD in memory stays in force: the registry names the job of the last
    // session, and taking its key over the loaded job would pair one job's key with another's
    // tools.
    const bool chosen = IsJobLoaded() && (vcd == -1 ? m_vcd : vcd) == m_jobVcd;
    // The id is taken before ReadLastWorkJob can replace it. With m_vcd at 3, a job loaded for VCD
    // 3 and id 7 current, a call with 3 or -1 puts 7 back after the registry read; a call with 4
    // keeps what the registry gave.
    const int32_t chosenId = m_currentId;
    if (!ReadLastWorkJob(vcd))
        return 0;
    if (chosen)
        m_currentId = chosenId;
    {
        std::unique_ptr<OPT_RegOptions> r = Reg(m_company, m_product, "VCD");
        // Cleared before the read, so the colours are zero when the section does not open.
        // GetBinary is handed this same buffer twice, so it must already hold zeros at the call.
        memset(m_userColors, 0, sizeof(m_userColors));
        if (r)
            r->GetBinary("usrcolors", m_userColors, sizeof(m_userColors), m_userColors, sizeof(m_userColors), 1);
    }
    std::unique_ptr<OPT_RegOptions> r = Reg(m_company, m_product, DRV_O_VcdSection(vcd).c_str());
    if (!r) {
        // Without the section, scale and unit take fixed values instead of the GetDefault ones.
        // The early return also skips the reading of the two paths at the end.
        m_scaling = 1.0f;
        m_unit = 1;
        m_initString[0] = m_endString[0] = m_pageString[0] = m_endPageString[0] = '\0';
        m_fontGenerator = m_labelWriter = m_zAxisFlag = 0;
        m_clipping = 0;
        m_error = ERR_SETTINGS;
        return 0;
    }
    // Some 300 names, most of them not there: one pass over what the key holds.
    r->TakeValues(1);
    // Absent values take the default in the second argument: scale, unit, font generator and plot
    // system ask the GetDefault methods, calibration starts at 1 and the origin shifts at 0. The
    // value names must stay identical to those in WriteSettings, or a saved setting is not found
    // again.
    m_scaling = static_cast<float>(r->GetDouble("scaling", GetDefaultScale(), 1));
    m_unit = r->GetDword("unit", GetDefaultUnit(), 1);
    m_fontGenerator = r->GetDword("FontGenerator", GetDefaultFontGenerator(), 1);
    m_labelWriter = r->GetDword("LabelWriter", 0, 1);
    m_zAxisFlag = r->GetDword("ZAxisFlag", 0, 1);
    r->GetString("init string", "", m_initString, 99, 1);
    r->GetString("end string", "", m_endString, 99, 1);
    r->GetString("page string", "", m_pageString, 99, 1);
    r->GetString("end page string", "", m_endPageString, 99, 1);
    m_plotSystem = r->GetDword("plotsystem", GetDefaultPlotSystem(), 1);
    m_originX = static_cast<float>(r->GetDouble("Origx", 0.0, 1));
    m_originY = static_cast<float>(r->GetDouble("Origy", 0.0, 1));
    m_originZ = static_cast<float>(r->GetDouble("Origz", 0.0, 1));
    m_calibX = static_cast<float>(r->GetDouble("Calibx", 1.0, 1));
    m_calibY = static_cast<float>(r->GetDouble("Caliby", 1.0, 1));
    m_calibZ = static_cast<float>(r->GetDouble("Calibz", 1.0, 1));
    m_clipping = r->GetBool("Clipping", 0, 1);
    // Value names count from 1 and the array from 0: "Tool1 Order" belongs to m_toolOrder[0]. The
    // default order is p itself, so with nothing stored, positions 0, 1 and 2 hold tools 1, 2 and
    // 3.
    for (int p = 1; p <= TOOL_ORDER; ++p) {
        char name[40];
        DRV_O_ToolSortRec& t = m_toolOrder[p - 1];
        snprintf(name, sizeof(name), "Tool%d Stop After", p);
        t.StopAfter = r->GetBool(name, 0, 1);
        snprintf(name, sizeof(name), "Tool%d Note", p);
        char note[512];
        r->GetString(name, "", note, 511, 1);
        t.Note = note;
        snprintf(name, sizeof(name), "Tool%d Order", p);
        t.Tool = r->GetInt(name, p, 1);
    }
    r.reset();
    // A path already in memory wins over the stored one; the registry is asked just when the
    // member is empty.
    if (!m_jobPath[0])
        ReadJobPath();
    if (!m_materialPath[0])
        ReadMaterialPath();
    return 1;
}

// Saves in four steps: the last work job, the user colours, the VCD's own section, then the two
// file paths. A section that does not open ends the call at once with ERR_SETTINGS, and what
// earlier steps wrote stays written.
int DRV_O_Father::WriteSettings(int32_t vcd)
{
    m_error = 0;
    if (!WriteLastWorkJob(vcd))
        return 0;
    {
        std::unique_ptr<OPT_RegOptions> r = Reg(m_company, m_product, "VCD");
        if (!r) {
            m_error = ERR_SETTINGS;
            return 0;
        }
        r->WriteBinary("usrcolors", m_userColors, sizeof(m_userColors), 1);
    }
    std::unique_ptr<OPT_RegOptions> r = Reg(m_company, m_product, DRV_O_VcdSection(vcd).c_str());
    if (!r) {
        m_error = ERR_SETTINGS;
        return 0;
    }
    // From here a failed value does not stop the others; ok gathers the results and is tested once
    // at the end. The & is bitwise, so each write must return exactly 1 for success: a result of 2
    // would turn ok into 0.
    int ok = r->WriteDouble("scaling", m_scaling, 1);
    ok &= r->WriteDword("unit", m_unit, 1);
    ok &= r->WriteString("init string", m_initString, 1);
    ok &= r->WriteString("end string", m_endString, 1);
    ok &= r->WriteString("page string", m_pageString, 1);
    ok &= r->WriteString("end page string", m_endPageString, 1);
    ok &= r->WriteDword("FontGenerator", m_fontGenerator, 1);
    ok &= r->WriteDword("LabelWriter", m_labelWriter, 1);
    ok &= r->WriteDword("plotsystem", m_plotSystem, 1);
    ok &= r->WriteDword("ZAxisFlag", m_zAxisFlag, 1);
    ok &= r->WriteDouble("Origx", m_originX, 1);
    ok &= r->WriteDouble("Origy", m_originY, 1);
    ok &= r->WriteDouble("Origz", m_originZ, 1);
    ok &= r->WriteDouble("Calibx", m_calibX, 1);
    ok &= r->WriteDouble("Caliby", m_calibY, 1);
    ok &= r->WriteDouble("Calibz", m_calibZ, 1);
    ok &= r->WriteBool("Clipping", m_clipping, 1);
    for (int p = 1; p <= TOOL_ORDER; ++p) {
        char name[40];
        const DRV_O_ToolSortRec& t = m_toolOrder[p - 1];
        snprintf(name, sizeof(name), "Tool%d Stop After", p);
        ok &= r->WriteBool(name, t.StopAfter, 1);
        snprintf(name, sizeof(name), "Tool%d Note", p);
        ok &= r->WriteString(name, t.Note.c_str(), 1);
        snprintf(name, sizeof(name), "Tool%d Order", p);
        ok &= r->WriteInt(name, t.Tool, 1);
    }
    r.reset();
    // The paths go to a section that does not depend on vcd, so every VCD of this company and
    // product shares them.
    std::unique_ptr<OPT_RegOptions> root = Reg(m_company, m_product, "");
    if (!root) {
        m_error = ERR_SETTINGS;
        return 0;
    }
    ok &= root->WriteString("JobPathFile", m_jobPath, 1);
    ok &= root->WriteString("MatPathFile", m_materialPath, 1);
    if (!ok) {
        m_error = ERR_SETTINGS;
        return 0;
    }
    return 1;
}

// Takes the stored job file path or, when that is empty, builds one beside the program:
// C:\App\Plot.exe becomes C:\App\SV_Plot.bin. If the section does not open, m_jobPath keeps what
// it held.
int DRV_O_Father::ReadJobPath()
{
    m_error = 0;
    std::unique_ptr<OPT_RegOptions> r = Reg(m_company, m_product, "");
    if (!r) {
        m_error = ERR_SETTINGS;
        return 0;
    }
    r->GetString("JobPathFile", "", m_jobPath, 259, 1);
    if (!m_jobPath[0]) {
        ProgramPath(m_jobPath);
        DefaultJobFile(m_jobPath);
    }
    return 1;
}

// Works as ReadJobPath does, with the material table's value name and default file.
int DRV_O_Father::ReadMaterialPath()
{
    m_error = 0;
    std::unique_ptr<OPT_RegOptions> r = Reg(m_company, m_product, "");
    if (!r) {
        m_error = ERR_SETTINGS;
        return 0;
    }
    r->GetString("MatPathFile", "", m_materialPath, 259, 1);
    if (!m_materialPath[0]) {
        ProgramPath(m_materialPath);
        DefaultMaterialFile(m_materialPath);
    }
    return 1;
}

namespace {
// Keeps the folder part of path, up to and including the last backslash, and puts name after it. A
// path without a backslash is dropped whole, leaving just the name. The buffer must have 260
// characters, since the room left is computed from that size.
int ReplaceName(char* path, const char* name)
{
    if (path[0]) {
        char* slash = strrchr(path, '\\');
        if (slash)
            slash[1] = '\0';
        else
            path[0] = '\0';
    }
    size_t len = strlen(path);
    snprintf(path + len, 260 - len, "%s", name);
    return 1;
}
}  // namespace

int DRV_O_Father::DefaultJobFile(char* path)
{
    return ReplaceName(path, "SV_Plot.bin");
}

int DRV_O_Father::DefaultMaterialFile(char* path)
{
    return ReplaceName(path, "SV_CAMAT.TAB");
}

// Returns null in three cases before loading: the caller gave its own material path (m_error is
// then untouched), there is no table object (ERR_NULL), or SetFile threw. SetFile runs ahead of
// LoadMaterialTable so that the rows come from the current path.
MaterialInf* DRV_O_Father::GetMaterialTable()
{
    if (m_materialPathGiven)
        return nullptr;
    if (!m_materialTable) {
        m_error = ERR_NULL;
        return nullptr;
    }
    try {
        m_materialTable->SetFile(m_materialPath);
    } catch (int code) {
        MaterialCode(code);
        return nullptr;
    }
    return LoadMaterialTable();
}

// Position counts from 0, so position 0 gives the value stored as "Tool1 Order". Out of range
// gives 0 with no error set.
int32_t DRV_O_Father::ToolSort_GetTool(int position)
{
    EnsureSettings();
    m_error = 0;
    if (position < 0 || position >= TOOL_ORDER)
        return 0;
    return m_toolOrder[position].Tool;
}

int32_t DRV_O_Father::ToolSort_GetToolPause(int position)
{
    EnsureSettings();
    // Cleared after EnsureSettings, so an error from the load does not remain in m_error. A result
    // of 0 means either no stop after this tool or a position out of range.
    m_error = 0;
    if (position < 0 || position >= TOOL_ORDER)
        return 0;
    return m_toolOrder[position].StopAfter;
}
