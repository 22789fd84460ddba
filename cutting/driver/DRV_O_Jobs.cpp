/*
 * Keeps one cutting job current, either a plain job or a multiple job whose slots point to plain
 * ones, and moves records between memory and the job file. Selecting copies a file entry into a
 * member record; GetCurrentJob then resolves the default job or the chosen slot into the plain
 * record it returns. Entries are read as heap blocks, so the file is closed before they are copied
 * and freed. The last job id is kept in the registry, and material calls go on to a separate table
 * object. Failures show in the return value, with m_error giving the reason where one is set.
 */
#include "cutting/driver/DRV_O_Jobs.h"

#include "cutting/output/DRV_O_VCDNumbers.h"

#include "cutting/driver/DRV_O_MaterialTable.h"

#include "common/OPT_RegOptions.h"
#include "common/SvHeap.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

DRV_O_Jobs::DRV_O_Jobs(const char* company, const char* product, const char* jobFile, uint32_t owner, int32_t vcd)
    : m_jobFile(INVALID_HANDLE_VALUE),
      m_jobFileName(jobFile ? jobFile : ""),
      m_cursor(-1),
      m_loaded(0),
      m_writable(0),
      m_selectedSlot(-1),
      m_multiJob(0),
      m_defaultJob(nullptr),
      m_error(0),
      m_currentId(-1),
      m_owner(owner),
      m_vcd(vcd),
      m_jobVcd(vcd),
      m_company(company ? company : ""),
      m_product(product ? product : ""),
      m_materialTable(nullptr),
      m_fileReads(0)
{
    // This replaces m_currentId with the stored id, or leaves -1 on failure, so it must run before
    // the test below.
    ReadLastWorkJob(-1);
    if (m_currentId >= 0)
        SelectJob(m_currentId);
}

DRV_O_Jobs::~DRV_O_Jobs()
{
    CloseJobFile();
    delete m_defaultJob;
}

// Takes ownership: the job must come from new, as it is deleted here on replacement or in the
// destructor. Passing the pointer already held keeps it alive, and null drops the default job.
int DRV_O_Jobs::SetDefaultJob(DRV_O_JobRec* job)
{
    if (job != m_defaultJob)
        delete m_defaultJob;
    m_defaultJob = job;
    return 1;
}

int DRV_O_Jobs::SetJobFile(const char* fileName)
{
    m_error = 0;
    CloseJobFile();
    m_jobFileName = fileName ? fileName : "";
    m_cursor = -1;
    // Opened only to test the file; later calls open it again when they need it.
    int r = OpenJobFile();
    CloseJobFile();
    // The result speaks for the file alone: it stays nonzero even when the current job is not
    // found in the new file.
    if (r && m_currentId >= 0)
        SelectJob(m_currentId);
    // A file not made yet is a good name: the first job stored makes it.
    if (!r && m_error == 0)
        r = 1;
    return r;
}

int DRV_O_Jobs::SelectJob(const int32_t* id)
{
    if (!id) {
        m_error = ERR_NULL;
        return 0;
    }
    return SelectJob(*id);
}

int DRV_O_Jobs::SelectJob(int32_t id)
{
    m_error = 0;
    // Needs no file access, and succeeds even with no default job set; GetCurrentJob reports that
    // case.
    if (id == DEFAULT_JOB_ID) {
        m_multiJob = 0;
        m_loaded = 1;
        m_currentId = DEFAULT_JOB_ID;
        return 1;
    }
    int32_t key = id == -1 ? m_currentId : id;
    int32_t kind = 0;
    void* payload = nullptr;
    uint32_t size = 0;
    // A negative key stops here without touching the file. On failure the job loaded before stays
    // in place, since no member has been changed yet.
    int found = key >= 0 && FindEntry(key, &kind, &payload, &size);
    CloseJobFile();
    if (!found)
        return 0;
    m_loaded = 1;
    // The fixed copy sizes rely on the payload having the size of its kind: 2362 bytes for kind 1,
    // 4509 for kind 0.
    if (kind == 1) {
        memcpy(static_cast<void*>(&m_multiJobRec), payload, sizeof(DRV_O_MJobRec));
        m_multiJob = 1;
    } else {
        memcpy(static_cast<void*>(&m_job), payload, sizeof(DRV_O_JobRec));
        m_multiJob = 0;
    }
    SvHeapFree(payload);
    m_currentId = id;
    return 1;
}

// Makes a caller's record current without the file. It is copied, so the caller keeps ownership
// and later edits to it are not seen here.
int DRV_O_Jobs::UseJob(const DRV_O_JobRec* job)
{
    m_error = 0;
    if (!job) {
        m_error = ERR_NULL;
        return 0;
    }
    memcpy(static_cast<void*>(&m_job), job, sizeof(DRV_O_JobRec));
    m_currentId = job->JobId;
    m_multiJob = 0;
    m_loaded = 1;
    return 1;
}

int DRV_O_Jobs::UseMultiJob(const DRV_O_MJobRec* job)
{
    m_error = 0;
    if (!job) {
        m_error = ERR_NULL;
        return 0;
    }
    memcpy(static_cast<void*>(&m_multiJobRec), job, sizeof(DRV_O_MJobRec));
    m_currentId = job->JobId;
    m_multiJob = 1;
    m_loaded = 1;
    return 1;
}

// Returns a pointer to m_job, which the next selection or slot change may overwrite. For a
// multiple job this is the record behind the selected slot, read from the file when it is not
// already in m_job.
DRV_O_JobRec* DRV_O_Jobs::GetCurrentJob()
{
    m_error = 0;
    if (!m_loaded && m_currentId != DEFAULT_JOB_ID) {
        m_error = ERR_NOJOB;
        return nullptr;
    }
    if (m_currentId == DEFAULT_JOB_ID) {
        if (!m_defaultJob) {
            m_error = ERR_NOJOB;
            return nullptr;
        }
        // Copied afresh on each call, so callers edit m_job and leave the default job itself
        // untouched.
        memcpy(static_cast<void*>(&m_job), m_defaultJob, sizeof(DRV_O_JobRec));
        return &m_job;
    }
    if (!m_multiJob)
        return &m_job;
    // With no slot chosen yet, the job's own default is taken and remembered; a DefaultSlot of -1
    // or 30 gives slot 0.
    if (m_selectedSlot < 0 || m_selectedSlot >= DRV_O_MJobRec::SLOTS) {
        int32_t d = m_multiJobRec.DefaultSlot;
        m_selectedSlot = d >= 0 && d < DRV_O_MJobRec::SLOTS ? d : 0;
    }
    int32_t k = m_multiJobRec.SlotJob[m_selectedSlot];
    // Saves a file read when the slot's job is already held: slot job 7 with m_job.JobId 7 returns
    // at once. The k >= 0 test matters because an unstored job also has id -1, which in a slot
    // means the default job.
    if (k == m_job.JobId && k >= 0)
        return &m_job;
    if (k == -1) {
        if (!m_defaultJob) {
            m_error = ERR_NOJOB;
            return nullptr;
        }
        memcpy(static_cast<void*>(&m_job), m_defaultJob, sizeof(DRV_O_JobRec));
        return &m_job;
    }
    int32_t kind = 0;
    void* payload = nullptr;
    uint32_t size = 0;
    int found = FindEntry(k, &kind, &payload, &size);
    CloseJobFile();
    if (!found)
        return nullptr;
    // A slot may refer only to a plain job; a multiple job found there is freed and refused.
    if (kind != 0) {
        SvHeapFree(payload);
        return nullptr;
    }
    memcpy(static_cast<void*>(&m_job), payload, sizeof(DRV_O_JobRec));
    SvHeapFree(payload);
    return &m_job;
}

const char* DRV_O_Jobs::GetCurrentJobName()
{
    m_error = 0;
    // The id may be known from the registry while its record is not loaded yet, so it is fetched
    // on demand.
    if (!m_loaded && m_currentId >= 0)
        SelectJob(m_currentId);
    if (!IsJobLoaded()) {
        m_error = ERR_NOJOB;
        return nullptr;
    }
    if (m_multiJob)
        return m_multiJobRec.Name;
    // Read from the default job directly, because m_job holds its copy only after GetCurrentJob
    // has run.
    if (m_currentId == DEFAULT_JOB_ID && m_defaultJob)
        return m_defaultJob->Name;
    return m_job.Name;
}

// Only the slot number is set here; the slot's job is read by the next GetCurrentJob. A negative
// slot asks for the multiple job's default slot.
int DRV_O_Jobs::SelectMaterial(int slot)
{
    m_error = 0;
    if (!IsJobLoaded()) {
        m_error = ERR_NOJOB;
        return 0;
    }
    if (!m_multiJob) {
        m_error = ERR_NOTMULTI;
        return 0;
    }
    // The multiple job has 30 slots; a slot beyond them would index past SlotJob.
    if (slot >= DRV_O_MJobRec::SLOTS) {
        m_error = ERR_NULL;
        return 0;
    }
    if (slot >= 0)
        m_selectedSlot = slot;
    else {
        int32_t d = m_multiJobRec.DefaultSlot;
        m_selectedSlot = d >= 0 && d < DRV_O_MJobRec::SLOTS ? d : 0;
    }
    return 1;
}

// Stores a record under its key, or under a new one for JobId -1 (a multiple job also for
// -2); the key goes back into the caller's record whether or not the write succeeded.
template <class Rec> int DRV_O_Jobs::SaveRecord(Rec* rec, int32_t kind)
{
    m_error = 0;
    if (!rec) {
        m_error = ERR_NULL;
        return 0;
    }
    int32_t key = rec->JobId;
    if (key == -1 || (kind == 1 && key == -2)) {
        key = NewJobKey();
        // Only keys from 1 up count as new ones. An error already set by NewJobKey is kept, and
        // ERR_FILE fills in when there is none.
        if (key <= 0) {
            CloseJobFile();
            if (!m_error)
                m_error = ERR_FILE;
            return 0;
        }
    }
    // The key is put into a copy, so the stored record carries it while the caller's record
    // changes only after the write. For JobId -1 and a new key 12, both end up with 12.
    std::unique_ptr<Rec> copy(new (std::nothrow) Rec(*rec));
    if (!copy) {
        m_error = ERR_MEMORY;
        return 0;
    }
    copy->JobId = key;
    int r = WriteEntry(key, kind, copy.get(), sizeof(Rec));
    rec->JobId = key;
    CloseJobFile();
    return r;
}

int DRV_O_Jobs::SaveJob(DRV_O_JobRec* job)
{
    return SaveRecord(job, 0);
}

int DRV_O_Jobs::SaveMultiJob(DRV_O_MJobRec* job)
{
    return SaveRecord(job, 1);
}

// Takes an array ended by a null pointer. It stops at the first failure with that job's error in
// m_error; jobs stored before it stay stored, and an empty array succeeds.
int DRV_O_Jobs::SaveJobs(DRV_O_JobRec** jobs)
{
    m_error = 0;
    if (!jobs) {
        m_error = ERR_NULL;
        return 0;
    }
    for (; *jobs; ++jobs)
        if (!SaveJob(*jobs))
            return 0;
    return 1;
}

// Hands the heap block to the caller, who must release it with SvHeapFree. The current job is not
// affected, and multiJob may be null and is written only on success.
void* DRV_O_Jobs::ReadJobCopy(int32_t key, int* multiJob)
{
    m_error = 0;
    int32_t kind = 0;
    void* payload = nullptr;
    uint32_t size = 0;
    int found = FindEntry(key, &kind, &payload, &size);
    CloseJobFile();
    if (!found) {
        if (!m_error)
            m_error = ERR_MEMORY;
        return nullptr;
    }
    if (multiJob)
        *multiJob = kind == 1 ? 1 : 0;
    return payload;
}

void DRV_O_Jobs::FreeJobList(DRV_O_JobListItem** list)
{
    if (!list)
        return;
    // The items go first, since the array holding their pointers must still be readable; a null
    // pointer ends it.
    for (DRV_O_JobListItem** p = list; *p; ++p)
        SvHeapFree(*p);
    SvHeapFree(list);
}

int DRV_O_Jobs::DeleteJob(const int32_t* key)
{
    if (!key) {
        m_error = ERR_NULL;
        return 0;
    }
    return DeleteJob(*key);
}

float DRV_O_Jobs::GetMaxLineLength()
{
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1.0f;
    }
    float v = job->MaxLineLength;
    // Negative lengths become 0, so a returned -1 can only mean that no job is loaded.
    return v > 0.0f ? v : 0.0f;
}

float DRV_O_Jobs::SetMaxLineLength(float length)
{
    m_error = 0;
    if (!IsJobLoaded()) {
        m_error = ERR_NOJOB;
        return -1.0f;
    }
    // The default job is changed at its source, as GetCurrentJob would overwrite a change made in
    // m_job. Nothing is written to the file here.
    DRV_O_JobRec* job = m_currentId == DEFAULT_JOB_ID && !m_multiJob ? m_defaultJob : &m_job;
    if (!job) {
        m_error = ERR_NOJOB;
        return -1.0f;
    }
    float old = job->MaxLineLength;
    job->MaxLineLength = length;
    return old;
}

float DRV_O_Jobs::GetBackCutDistance()
{
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1.0f;
    }
    // Line type 0 decides the layer: 3 reads Tools[3]. The table values -1 (none) and 32 (all
    // layers) name no single record and give 0.
    int16_t layer = job->LineTypeLayers[0];
    if (layer < 0 || layer >= MAX_LAYER)
        return 0.0f;
    return job->Tools[layer].OvercutDistance;
}

// Finds the layer as GetBackCutDistance does; the angle shares the PenLiftAngle field.
float DRV_O_Jobs::GetBackCutAngle()
{
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1.0f;
    }
    int16_t layer = job->LineTypeLayers[0];
    if (layer < 0 || layer >= MAX_LAYER)
        return 0.0f;
    return job->Tools[layer].PenLiftAngle;
}

// An offset of -1 micrometre is also a possible value, so callers tell it from failure by m_error.
int32_t DRV_O_Jobs::GetToolOffsetX(int layer)
{
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1;
    }
    // Pens above 32 give indexes past the 32 records: no offset there.
    if (layer < 0 || layer >= MAX_LAYER)
        return 0;
    return job->Tools[layer].OffsetX;
}

int32_t DRV_O_Jobs::GetToolOffsetY(int layer)
{
    m_error = 0;
    const DRV_O_JobRec* job = LoadedJob();
    if (!job) {
        m_error = ERR_NOJOB;
        return -1;
    }
    if (layer < 0 || layer >= MAX_LAYER)
        return 0;
    return job->Tools[layer].OffsetY;
}


// Changes only the id and does not load the record; SelectJob has to follow, as in the
// constructor. A vcd of -1 means the object's own number.
int DRV_O_Jobs::ReadLastWorkJob(int32_t vcd)
{
    m_error = 0;
    if (vcd == -1)
        vcd = m_vcd;
    std::unique_ptr<OPT_RegOptions> reg(
        new (std::nothrow) OPT_RegOptions(m_company.c_str(), m_product.c_str(), DRV_O_VcdSection(vcd).c_str()));
    if (!reg || !reg->IsValid()) {
        m_currentId = -1;
        m_error = ERR_REGISTRY;
        return 0;
    }
    m_currentId = reg->GetInt("LastWorkJob", -1, 1);
    m_jobVcd = vcd;
    return 1;
}

// Stores m_currentId as it stands, under the section that ReadLastWorkJob reads for the same
// number.
int DRV_O_Jobs::WriteLastWorkJob(int32_t vcd)
{
    m_error = 0;
    if (vcd == -1)
        vcd = m_vcd;
    std::unique_ptr<OPT_RegOptions> reg(
        new (std::nothrow) OPT_RegOptions(m_company.c_str(), m_product.c_str(), DRV_O_VcdSection(vcd).c_str()));
    if (!reg || !reg->IsValid() || !reg->WriteInt("LastWorkJob", m_currentId, 1)) {
        m_error = ERR_REGISTRY;
        return 0;
    }
    return 1;
}

// Turns the integers thrown by the material table into m_error values. Other codes leave m_error
// at the 0 its callers set beforehand, so the return value alone shows the failure.
void DRV_O_Jobs::MaterialCode(int code)
{
    if (code == 10)
        m_error = ERR_MEMORY;
    else if (code == 11)
        m_error = ERR_NULL;
    else if (code == 12)
        m_error = ERR_REGISTRY;
    else if (code == 13)
        m_error = ERR_FILE;  // a damaged number of the table file
}

MaterialInf* DRV_O_Jobs::LoadMaterialTable()
{
    m_error = 0;
    if (!m_materialTable) {
        m_error = ERR_NULL;
        return nullptr;
    }
    // Only integer exceptions are turned into a null result; other types pass through to the
    // caller.
    try {
        return m_materialTable->ReadTable();
    } catch (int code) {
        MaterialCode(code);
    }
    return nullptr;
}

MaterialRec* DRV_O_Jobs::ReadMaterial(int index)
{
    m_error = 0;
    if (!m_materialTable) {
        m_error = ERR_NULL;
        return nullptr;
    }
    try {
        return m_materialTable->ReadRow(index);
    } catch (int code) {
        MaterialCode(code);
    }
    return nullptr;
}

int DRV_O_Jobs::WriteMaterial(int index, const char* name, int32_t spread, int32_t traverse, int32_t flipped)
{
    m_error = 0;
    if (!m_materialTable) {
        m_error = ERR_NULL;
        return 0;
    }
    try {
        return m_materialTable->WriteRow(index, name, spread, traverse, flipped);
    } catch (int code) {
        MaterialCode(code);
    }
    return 0;
}

// Works without a table object, because the call is static.
MaterialRec* DRV_O_Jobs::GetUndefinedMaterial()
{
    m_error = 0;
    return DRV_O_MaterialTable::GetUndefinedMaterial();
}

int DRV_O_Jobs::SaveMaterialTable(MaterialInf* table)
{
    m_error = 0;
    if (!table || !m_materialTable) {
        m_error = ERR_NULL;
        return 0;
    }
    try {
        // A zero result carries no code of its own, so it is reported as ERR_FILE; thrown codes go
        // through MaterialCode.
        if (m_materialTable->WriteTable(table))
            return 1;
        m_error = ERR_FILE;
    } catch (int code) {
        MaterialCode(code);
    }
    return 0;
}
