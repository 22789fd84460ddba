// The root of every device driver: the current job or multiple job, the material slot, the
// link to the job file, the VCD's last work job, and the pass-throughs to the cutter material
// table.
#pragma once

#include "cutting/driver/DRV_O_JobHead.h"
#include "cutting/driver/DRV_O_JobRec.h"

#include "common/CLS_String.h"

#include <windows.h>

#include <cstdint>
#include <vector>

class DRV_O_MaterialTable;
struct MaterialInf;
struct MaterialRec;

// One item of GetJobList (process heap).
struct DRV_O_JobListItem
{
    int32_t Key;
    int32_t MultiJob;  // 1 for a multiple job
    char Name[64];
};
static_assert(sizeof(DRV_O_JobListItem) == 72, "job list items are 72 bytes");

class DRV_O_Jobs
{
public:
    // Error codes of jobs and the job file.
    enum {
        ERR_FILE = -900,
        ERR_MEMORY = -901,
        ERR_NULL = -902,
        ERR_NOJOB = -903,
        ERR_REGISTRY = -904,
        ERR_READONLY = -905,
        ERR_NOTMULTI = -906,
    };
    enum { DEFAULT_JOB_ID = -2, MAX_LAYER = 32 };

    DRV_O_Jobs(const char* company, const char* product, const char* jobFile, uint32_t owner, int32_t vcd);
    // Drivers are deleted through their base.
    virtual ~DRV_O_Jobs();
    DRV_O_Jobs(const DRV_O_Jobs&) = delete;
    DRV_O_Jobs& operator=(const DRV_O_Jobs&) = delete;

    // The model's built-in job (JobId -1); the caller deletes it.
    virtual DRV_O_JobRec* CreateDefaultJob() = 0;

    int SetDefaultJob(DRV_O_JobRec* job);
    const DRV_O_JobRec* GetDefaultJob() const { return m_defaultJob; }
    int SetJobFile(const char* fileName);
    const char* GetJobFileName() const { return m_jobFileName.c_str(); }
    int SelectJob(int32_t id);
    int SelectJob(const int32_t* id);
    int UseJob(const DRV_O_JobRec* job);
    int UseMultiJob(const DRV_O_MJobRec* job);
    DRV_O_JobRec* GetCurrentJob();
    const char* GetCurrentJobName();
    bool IsJobLoaded() const { return m_loaded || m_currentId == DEFAULT_JOB_ID; }
    int SelectMaterial(int slot);
    int SaveJob(DRV_O_JobRec* job);
    int SaveMultiJob(DRV_O_MJobRec* job);
    int SaveJobs(DRV_O_JobRec** jobs);
    void* ReadJobCopy(int32_t key, int* multiJob);
    DRV_O_JobListItem** GetJobList();
    static void FreeJobList(DRV_O_JobListItem** list);
    int DeleteJob(int32_t key);
    int DeleteJob(const int32_t* key);
    float GetMaxLineLength();
    float SetMaxLineLength(float length);
    float GetBackCutDistance();
    float GetBackCutAngle();
    int32_t GetToolOffsetX(int layer);
    int32_t GetToolOffsetY(int layer);
    int ReadLastWorkJob(int32_t vcd);
    int WriteLastWorkJob(int32_t vcd);

    void SetMaterialTableObject(DRV_O_MaterialTable* table) { m_materialTable = table; }
    DRV_O_MaterialTable* GetMaterialTableObject() const { return m_materialTable; }
    MaterialInf* LoadMaterialTable();
    MaterialRec* ReadMaterial(int index);
    int WriteMaterial(int index, const char* name, int32_t spread, int32_t traverse, int32_t flipped);
    MaterialRec* GetUndefinedMaterial();
    int SaveMaterialTable(MaterialInf* table);

    int32_t GetError() const { return m_error; }
    int32_t GetCurrentJobId() const { return m_currentId; }
    int IsMultiJob() const { return m_multiJob; }
    int GetSelectedSlot() const { return m_selectedSlot; }
    uint32_t GetOwnerKey() const { return m_owner; }
    int32_t GetVCDNumber() const { return m_vcd; }
    const char* GetCompany() const { return m_company.c_str(); }
    const char* GetProduct() const { return m_product.c_str(); }
    // How many times entries were read from the job file (for the file-access checks).
    uint32_t GetFileReads() const { return m_fileReads; }

protected:
    // The job in force without reloading it; null when nothing is loaded. The default job is
    // read where it lies (a look-up per point reads it).
    const DRV_O_JobRec* LoadedJob() const
    {
        if (!IsJobLoaded())
            return nullptr;
        return m_currentId == DEFAULT_JOB_ID && !m_multiJob ? m_defaultJob : &m_job;
    }
    // Maps an integer thrown by the material table to the error field.
    void MaterialCode(int code);

    // Job file primitives (the file layout lives in DRV_O_JobFile.cpp).
    // Opens the job file; `create` makes a missing one (with its header): only a write does, a
    // missing file is read as one without entries (result 0, no error).
    int OpenJobFile(bool create = false);
    void CloseJobFile();
    // Reads the entry `key` of this owner (-1: the first of the owner). On success *payload
    // is a process-heap copy that the caller frees. 1 found, 0 absent or failed (error set).
    int FindEntry(int32_t key, int32_t* kind, void** payload, uint32_t* size);
    // The payload of the entry whose head lies at offset, into a process-heap copy the caller
    // frees; the cursor moves there. 0 (error set) when it cannot be read.
    int ReadEntry(int64_t offset, const DRV_O_JobFile::DRV_O_JobHead& head, void** payload);
    int WriteEntry(int32_t key, int32_t kind, const void* payload, uint32_t size);
    int32_t NewJobKey();
    template <class Rec> int SaveRecord(Rec* rec, int32_t kind);
    // The owner's entries of the open job file: those NewJobKey found, while the file has stayed
    // open and unwritten since (it is opened exclusively), else scanned anew. false (error -900)
    // when the file is damaged.
    bool OwnerEntries(std::vector<DRV_O_JobFile::DRV_O_JobEntry>& out);

    HANDLE m_jobFile;
    CLS_String m_jobFileName;
    int64_t m_cursor;
    uint8_t m_loaded;
    DRV_O_JobRec m_job;
    DRV_O_MJobRec m_multiJobRec;
    int m_writable;
    int32_t m_selectedSlot;
    int m_multiJob;
    DRV_O_JobRec* m_defaultJob;
    int32_t m_error;
    int32_t m_currentId;
    uint32_t m_owner;
    int32_t m_vcd;
    int32_t m_jobVcd;  // the VCD whose "LastWorkJob" the current id came from
    CLS_String m_company;
    CLS_String m_product;
    DRV_O_MaterialTable* m_materialTable;
    uint32_t m_fileReads;
    // The scan NewJobKey made for the write that follows it.
    std::vector<DRV_O_JobFile::DRV_O_JobEntry> m_scan;
    bool m_scanKept = false;
};
