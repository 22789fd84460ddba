/*
 * Runs a cutter connection from opening to closing and keeps the driver's device settings. Connect
 * reads the settings, needs a loaded job, makes the output channel on first use, opens it and
 * sends the start strings, except to a preview. Device bytes then pass through WriteOutput, which
 * turns the channel's result into 1 or 0 and stores the reason in m_error. Close sends the end
 * strings and uses the four geometry flags to decide whether a cleanly closed connection still
 * counts as failed. The channel object outlives Close and is freed by the destructor.
 */
#include "cutting/driver/DRV_O_Father.h"

#include "cutting/driver/DRV_O_MaterialTable.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/MTH_Units.h"
#include "runtime/Log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {
// Shared by all drivers and null until a routine is installed. Drivers store the address of
// DefaultCalibrate instead of this value, so replacing the routine later also reaches drivers that
// already exist.
DRV_O_CalibrateFn g_builtinCalibrate = nullptr;
}  // namespace

void DRV_O_Father::SetBuiltinCalibrate(DRV_O_CalibrateFn fn)
{
    g_builtinCalibrate = fn;
}

int DRV_O_Father::DefaultCalibrate(HWND owner, DRV_O_DERODA_InfoCalib* info, long userValue)
{
    return g_builtinCalibrate ? g_builtinCalibrate(owner, info, userValue) : 0;
}

DRV_O_Father::DRV_O_Father(const char* company, const char* product, const char* jobFile, const char* materialFile,
                           uint32_t typeCode, int32_t vcd)
    : DRV_O_Jobs(company, product, jobFile, typeCode, vcd),
      m_rememberedJob(-1),
      m_editCurrentJob(0),
      m_arcCounter(0),
      m_settingsLoaded(0),
      m_usePreview(0),
      m_calibrateFn(g_builtinCalibrate ? &DefaultCalibrate : nullptr),
      m_calibUserValue(0),
      m_workMode(1),
      m_timeOut(-1),
      m_output(nullptr),
      m_currentLineType(0),
      m_lastTool(-1),
      m_scaling(1.0f),
      m_unit(1),
      m_jobPathGiven(0),
      m_materialPathGiven(0),
      m_fontGenerator(0),
      m_labelWriter(0),
      m_zAxisFlag(0),
      m_originX(0.0f),
      m_originY(0.0f),
      m_originZ(0.0f),
      m_calibX(1.0f),
      m_calibY(1.0f),
      m_calibZ(1.0f),
      m_clipping(0),
      m_plotSystem(0),
      m_lineTypeSupport(0),
      m_callerUnit(static_cast<int32_t>(MTH_Units::MM))
{
    m_lineEnd[0] = '\0';
    m_jobPath[0] = '\0';
    m_materialPath[0] = '\0';
    m_initString[0] = m_endString[0] = m_pageString[0] = m_endPageString[0] = '\0';
    memset(m_userColors, 0, sizeof(m_userColors));
    // A null or empty path leaves its flag at 0. SetFilePaths may then still fill it, and Connect
    // hands m_jobPath to the job base itself.
    if (jobFile && *jobFile) {
        snprintf(m_jobPath, sizeof(m_jobPath), "%s", jobFile);
        m_jobPathGiven = 1;
    }
    if (materialFile && *materialFile) {
        snprintf(m_materialPath, sizeof(m_materialPath), "%s", materialFile);
        m_materialPathGiven = 1;
    }
    // Positions count from 0 and tools from 1, so the starting order puts tool 1 at position 0 and
    // tool 91 at position 90.
    for (int i = 0; i < TOOL_ORDER; ++i)
        m_toolOrder[i].Tool = i + 1;
}

DRV_O_Father::~DRV_O_Father()
{
    delete m_output;
}

void DRV_O_Father::SetLineEnd(const char* end)
{
    // The field has 10 bytes, so at most 9 characters of the line end are kept; null becomes an
    // empty string.
    snprintf(m_lineEnd, sizeof(m_lineEnd), "%s", end ? end : "");
}

int32_t DRV_O_Father::Connect(int32_t vcd, HWND owner, int flag)
{
    m_error = 0;
    ReadSettings(vcd);
    // The result of ReadSettings is not tested and its error is dropped here: the connection goes
    // on with whatever values the members now hold.
    m_error = 0;
    HandMaterialPath();
    if (!m_jobPathGiven)
        SetJobFile(m_jobPath);
    if (!IsJobLoaded()) {
        m_error = ERR_NOJOB;
        return 0;
    }
    // A channel left by an earlier connection is used again. Its mode comes from the m_workMode of
    // the first Connect, since nothing here hands over a later one.
    if (!m_output) {
        m_output = new (std::nothrow) DRV_O_Output(m_company.c_str(), m_product.c_str(), -1, m_workMode);
        if (!m_output) {
            m_error = ERR_CREATE;
            return 0;
        }
    }
    // A negative m_timeOut, -1 from the constructor, stands for the model's own default; 0 is
    // passed on as a real value.
    m_output->SetTimeOut(m_timeOut >= 0 ? m_timeOut : static_cast<int>(GetDefaultTimeOut()));
    if (!m_output->IsPreview())
        m_output->SetExternalLibrary(UsesExternalDll(), GetExternalDllName());
    int32_t r = m_output->Open(vcd, m_usePreview, owner, flag);
    // A negative result is kept as the error code. A plain 0 carries no reason, so E_FAILED takes
    // its place and the caller does not see a failure with m_error at 0.
    if (r < 1) {
        m_error = r < 0 ? r : static_cast<int32_t>(DRV_O_Output::E_FAILED);
        return 0;
    }
    m_arcCounter = 0;
    m_geometryAsked = m_geometryWritten = m_cutAsked = m_cutWritten = false;
    if (m_output->IsPreview()) {
        // The preview takes the page size in whole millimetres: 1200000 thousandths become 1200.
        // Errors from the size and job look-ups are cleared, because the channel is already open.
        int32_t w = GetPageArea(0, -1);
        int32_t h = GetPageArea(1, -1);
        m_error = 0;
        MTH_Units units(MTH_Units::MM);
        float wmm = units.Convert(MTH_Units::MM_1000, MTH_Units::MM, static_cast<float>(w));
        float hmm = units.Convert(MTH_Units::MM_1000, MTH_Units::MM, static_cast<float>(h));
        const char* job = GetCurrentJobName();
        m_error = 0;
        m_output->SetPreviewInfo(job ? job : "", GetName(), static_cast<int>(m_unit), static_cast<int>(wmm),
                                 static_cast<int>(hmm));
        return r;
    }
    // The model's own string goes first and the one from the settings second; Close sends its pair
    // the other way round, so the settings' strings lie inside the model's.
    const char* init = GetInitString();
    if (init && *init) {
        if (!WriteCommand(init))
            return 0;
        r = 1;
    }
    if (m_initString[0]) {
        char buffer[COMMAND_SIZE];
        FormatCommand(m_initString, buffer, COMMAND_SIZE);
        if (!WriteCommand(buffer))
            return 0;
        r = 1;
    }
    return r;
}

int32_t DRV_O_Father::Close()
{
    m_error = 0;
    int32_t result = 1;
    if (m_output) {
        bool ok = true;
        if (!m_output->IsPreview()) {
            // Each later step depends on ok: once one end string has failed, the next is not sent.
            if (m_endString[0]) {
                char buffer[COMMAND_SIZE];
                FormatCommand(m_endString, buffer, COMMAND_SIZE);
                ok = WriteCommand(buffer) != 0;
            }
            const char* end = GetEndString();
            if (ok && end && *end)
                ok = WriteCommand(end) != 0;
        }
        // The preview shows the geometry as records: there the channel takes no bytes of it.
        const bool nothingCut =
            ((m_geometryAsked && !m_geometryWritten) || (m_cutAsked && !m_cutWritten)) && !m_output->IsPreview();
        if (ok) {
            int32_t r = m_output->Close(HasExternalJob());
            if (r < 1) {
                m_error = r;
                ok = false;
            } else if (nothingCut) {
                // One refused line beside one written label ends here: m_cutAsked is set and
                // m_cutWritten is not, so Close gives 0 with E_FAILED. Labels alone, once written,
                // pass. The channel's own close error comes first and is not replaced.
                log_msg("Connection closed: geometry was given, none of it reached the device");
                m_error = DRV_O_Output::E_FAILED;
                ok = false;
            }
        } else if (m_output->IsOpen()) {
            // A failed end string must not leave the channel open. It is closed with 0 in place of
            // HasExternalJob, and the caller still gets the error of the write.
            int32_t keep = m_error;
            m_output->Close(0);
            m_error = keep;
        }
        if (!ok)
            result = 0;
    }
    // Cleared after success and failure alike, so a repeated Close is not judged by geometry of
    // the connection before it, and no tool counts as already sent.
    m_geometryAsked = m_geometryWritten = m_cutAsked = m_cutWritten = false;
    m_lastTool = -1;
    return result;
}

uint64_t DRV_O_Father::OutputTaken() const
{
    return m_output ? m_output->GetTaken() : 0;
}

int DRV_O_Father::WriteOutput(const void* bytes, uint32_t length)
{
    if (!m_output || !m_output->IsOpen()) {
        m_error = ERR_NOCHANNEL;
        return 0;
    }
    int r = m_output->Write(bytes, length);
    if (r < 1) {
        m_error = r < 0 ? r : static_cast<int32_t>(DRV_O_Output::E_FAILED);
        return 0;
    }
    return 1;
}

int DRV_O_Father::WriteCommand(const char* command)
{
    // The terminating NUL is not sent. The command must not be null, since strlen reads it.
    return WriteOutput(command, static_cast<uint32_t>(strlen(command)));
}

int DRV_O_Father::ByPass(const void* bytes, uint32_t length)
{
    m_error = 0;
    // On a preview the bytes are dropped and reported as success. ByPass sets no geometry flag, so
    // raw bytes do not count as cutting when Close judges the connection.
    if (IsPreview())
        return 1;
    return WriteOutput(bytes, length);
}

int DRV_O_Father::HasOutput()
{
    if (m_output)
        return 1;
    m_error = ERR_NOCHANNEL;
    return 0;
}

int DRV_O_Father::SetUsePreview(int flag)
{
    m_error = 0;
    // The test is for the channel object, not for an open connection: after the first Connect has
    // made it, the choice stays fixed even once Close has run.
    if (m_output) {
        m_error = ERR_CONNECTED;
        return 0;
    }
    m_usePreview = flag;
    return 1;
}

int DRV_O_Father::SetCalibrateFn(DRV_O_CalibrateFn fn, long userValue)
{
    // DRV_O_CALIB_BUILTIN is a marker and not a callable routine, so it is exchanged here; it
    // becomes null while no routine is installed.
    m_calibrateFn = fn == DRV_O_CALIB_BUILTIN ? (g_builtinCalibrate ? &DefaultCalibrate : nullptr) : fn;
    m_calibUserValue = static_cast<int32_t>(userValue);
    return 1;
}

int DRV_O_Father::SetTimeOut(int seconds)
{
    // Loading comes before storing, so the load on first use cannot run after the caller's value
    // is in place.
    EnsureSettings();
    m_error = 0;
    m_timeOut = seconds;
    return 1;
}

int DRV_O_Father::SetMaterial(int slot)
{
    if (!SelectMaterial(slot))
        return 0;
    m_lastTool = -1;
    return 1;
}

const char* DRV_O_Father::GetJobName()
{
    EnsureSettings();
    m_error = 0;
    return GetCurrentJobName();
}

int DRV_O_Father::FillInfoVCD(DRV_O_DERODA_InfoVCD* info)
{
    EnsureSettings();
    m_error = 0;
    if (!info) {
        m_error = ERR_NULL;
        return 0;
    }
    snprintf(info->Model, sizeof(info->Model), "%s", GetName());
    info->MaxTools = GetMaxTools();
    // This channel is never opened; it serves only to give the external directory and the text of
    // the connection method.
    std::unique_ptr<DRV_O_Output> temp(
        new (std::nothrow) DRV_O_Output(m_company.c_str(), m_product.c_str(), m_vcd, m_workMode));
    if (!temp) {
        m_error = ERR_CREATE;
        return 0;
    }
    info->UsesExternalDll = UsesExternalDll() ? 1 : 0;
    info->ZAxisFlag = static_cast<uint8_t>(m_zAxisFlag);
    info->TimeOut = static_cast<int32_t>(GetDefaultTimeOut());
    const char* lib = GetExternalDllName();
    snprintf(info->ExternalDll, sizeof(info->ExternalDll), "%s%s", temp->GetExternalDirectory(), lib ? lib : "");
    snprintf(info->Connection, sizeof(info->Connection), "%s", temp->GetMethodText());
    info->Metrics = m_unit;
    temp.reset();
    std::unique_ptr<DRV_O_JobRec> job(CreateDefaultJob());
    if (!job) {
        m_error = ERR_MEMORY;
        return 0;
    }
    info->JobTools = 32;
    job.reset();
    // A null list counts as 0 jobs, and the error is cleared below, so a missing or unreadable job
    // file does not make the whole query fail.
    DRV_O_JobListItem** list = GetJobList();
    int32_t count = 0;
    if (list)
        for (DRV_O_JobListItem** p = list; *p; ++p)
            ++count;
    FreeJobList(list);
    info->JobCount = count;
    m_error = 0;
    // Unit is an input the caller must set beforehand: -1 asks for the raw thousandths of a
    // millimetre, another value names the target unit. A width of 1200000 gives 1200000 or, in
    // millimetres, 1200.
    if (info->Unit == -1) {
        info->AreaX = static_cast<float>(GetAreaX());
        info->AreaY = static_cast<float>(GetAreaY());
    } else {
        MTH_Units units(MTH_Units::MM);
        MTH_Units::UNITS to = static_cast<MTH_Units::UNITS>(info->Unit);
        info->AreaX = units.Convert(MTH_Units::MM_1000, to, static_cast<float>(GetAreaX()));
        info->AreaY = units.Convert(MTH_Units::MM_1000, to, static_cast<float>(GetAreaY()));
    }
    return 1;
}

void DRV_O_Father::SetFilePaths(const char* jobFile, const char* materialFile)
{
    if (!m_jobPathGiven && jobFile)
        snprintf(m_jobPath, sizeof(m_jobPath), "%s", jobFile);
    if (!m_materialPathGiven && materialFile)
        snprintf(m_materialPath, sizeof(m_materialPath), "%s", materialFile);
}

// Without a channel there is nothing to stop, and the answer is 1.
int DRV_O_Father::StopExternal()
{
    // The channel's answer is given back: a stop that did not reach the loader is no success.
    return m_output ? m_output->StopExternalJob() : 1;
}
