#include "cutting/output/DRV_O_Destinations.h"

#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/ShortCopy.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// The channel's block for a file (and for nowhere, which stands in for one): each write to a file
// costs a call through the system besides the copy of its bytes; in blocks of 64 KB a nest's
// commands took the file twice the time of one write of all of them.
const uint32_t kChannelBlock = 1u << 20;

class NullDestination : public DRV_O_Destination
{
public:
    int Open() override { return 1; }
    int Write(const void*, uint32_t length) override { return length ? static_cast<int>(length) : 1; }
    int Close() override { return 1; }
    uint32_t BlockRoom() const override { return kChannelBlock; }
};

class FileDestination : public DRV_O_Destination
{
public:
    explicit FileDestination(const char* name) : m_name(name ? name : ""), m_file(INVALID_HANDLE_VALUE)
    {
        // The file dialogs move the current folder: a relative name is the program's folder's.
        bool absolute = m_name.size() >= 2 && (m_name[1] == ':' || (m_name[0] == '\\' && m_name[1] == '\\'));
        if (!absolute && !m_name.empty() && m_name[0] != '\\')
            m_name = GetProgramFolder() + m_name;
    }
    ~FileDestination() override { Close(); }
    int Open() override
    {
        m_file = CreateFileA(m_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        m_fill = 0;
        m_lost = false;
        if (!m_block)
            m_block.reset(new (std::nothrow) char[kRoom]);
        if (!m_block && m_file != INVALID_HANDLE_VALUE) {
            CloseHandle(m_file);
            m_file = INVALID_HANDLE_VALUE;
        }
        return m_file == INVALID_HANDLE_VALUE ? static_cast<int>(DRV_O_OutputCodes::E_FAILED) : 1;
    }
    // A file takes the commands in large blocks: one system call per command made a nest
    // written to a file many times slower than one sent nowhere. A command is a few bytes: it
    // is copied into the block without a call into the runtime; a block of commands (the
    // channel's) goes to the file as it stands, after what the block holds.
    int Write(const void* data, uint32_t length) override
    {
        if (m_file == INVALID_HANDLE_VALUE)
            return static_cast<int>(DRV_O_OutputCodes::E_FAILED);
        const bool whole = length >= kRoom / 2;
        if (m_fill + length > kRoom || (whole && m_fill > 0)) {
            const int r = Flush();
            if (r < 1)
                return r;
        }
        if (whole) {
            const int r = Put(data, length);
            if (r < 1) {
                m_lost = true;
                return r;
            }
        } else {
            sv::CopyShort(m_block.get() + m_fill, data, length);
            m_fill += length;
        }
        return length ? static_cast<int>(length) : 1;
    }
    int Flush() override
    {
        if (m_fill == 0)
            return 1;
        const int r = Put(m_block.get(), m_fill);
        m_fill = 0;
        if (r < 1)
            m_lost = true;
        return r;
    }
    int Close() override
    {
        int r = 1;
        if (m_file != INVALID_HANDLE_VALUE) {
            r = Flush();
            CloseHandle(m_file);
        }
        m_file = INVALID_HANDLE_VALUE;
        m_fill = 0;
        return r;
    }
    // The file's own completion: a command has left once the system has it (no sync to disk).
    int64_t Queued() override { return m_lost ? -1 : static_cast<int64_t>(m_fill); }
    uint32_t BlockRoom() const override { return kChannelBlock; }

private:
    enum : uint32_t { kRoom = 65536 };
    int Put(const void* data, uint32_t length)
    {
        DWORD put = 0;
        if (!WriteFile(m_file, data, length, &put, nullptr) || put != length)
            return put == length ? static_cast<int>(DRV_O_OutputCodes::E_FAILED) : static_cast<int>(DRV_O_OutputCodes::E_INCOMPLETE);
        return 1;
    }

    std::string m_name;
    HANDLE m_file;
    std::unique_ptr<char[]> m_block;  // commands not yet in the file: m_fill bytes
    uint32_t m_fill = 0;
    bool m_lost = false;  // a block could not be written: what has left is not known
};

// A spooler document as the channel sees it: the printer's system takes the bytes into its spool
// file and sends them on as the document ends (Wine's spooler does so; where one sends earlier it
// does not say so). Until that end nothing is known to have left; a document whose end failed,
// or that a failed write ended, delivered an unknown part of them, and its close says so as a
// file's incomplete write does.
class SpoolerDocument : public DRV_O_Destination
{
public:
    explicit SpoolerDocument(std::unique_ptr<DRV_O_Destination> spooler) : m_spooler(std::move(spooler)) {}
    int Open() override
    {
        m_held = 0;
        const int r = m_spooler->Open();
        m_state = r >= 1 ? kOpen : kClosed;
        return r;
    }
    int Write(const void* data, uint32_t length) override
    {
        const int r = m_spooler->Write(data, length);
        if (r >= 1)
            m_held += length;
        else if (m_state == kOpen)
            m_state = kLost;  // the spooler's document went with the failed write
        return r;
    }
    int Flush() override { return m_spooler->Flush(); }
    int64_t Queued() override
    {
        switch (m_state) {
        case kOpen:
            return static_cast<int64_t>(m_held);
        case kLost:
            return -1;
        default:
            return 0;
        }
    }
    int Close() override
    {
        const int r = m_spooler->Close();
        if (m_state == kOpen)
            m_state = r >= 1 ? kEnded : kLost;
        return m_state == kLost ? static_cast<int>(DRV_O_OutputCodes::E_INCOMPLETE) : r;
    }
    void Cancel(bool stop) override { m_spooler->Cancel(stop); }
    uint32_t BlockRoom() const override { return m_spooler->BlockRoom(); }

private:
    enum State { kClosed, kOpen, kEnded, kLost };
    std::unique_ptr<DRV_O_Destination> m_spooler;
    State m_state = kClosed;
    uint64_t m_held = 0;  // bytes the spooler took into this document
};

// Preview records to calls of the Preview library. The pen and the arc step belong to this
// opening, so a preview stopped inside an arc cannot shift the next run's arcs.
class PreviewDestination : public DRV_O_Destination
{
public:
    PreviewDestination(const DRV_O_PreviewApi& api, int32_t& handle, const char* company, const char* product,
                       HWND owner, int flag)
        : m_api(api), m_handle(handle), m_company(company), m_product(product), m_owner(owner), m_flag(flag)
    {
    }
    int Open() override
    {
        if (!m_api.PreviewAlloc)
            return DRV_O_OutputCodes::E_STORE;
        if (m_handle == -1) {
            m_handle = m_api.PreviewAlloc(m_company.c_str(), m_product.c_str(), 0.0f, 800.0f, 2000.0f, 0.0f);
            if (m_handle == -1)
                return DRV_O_OutputCodes::E_FAILED;
        }
        if (!m_api.PreviewOpen(m_handle, m_owner, 0, static_cast<uint32_t>(m_flag), 1, 1.0f)) {
            // The library frees a slot when the operator closes its window: a fresh handle.
            m_handle = m_api.PreviewAlloc(m_company.c_str(), m_product.c_str(), 0.0f, 800.0f, 2000.0f, 0.0f);
            if (m_handle == -1 || !m_api.PreviewOpen(m_handle, m_owner, 0, static_cast<uint32_t>(m_flag), 1, 1.0f))
                return DRV_O_OutputCodes::E_FAILED;
        }
        if (!m_api.PreviewStartData(m_handle))
            return DRV_O_OutputCodes::E_FAILED;
        return 1;
    }
    int Write(const void*, uint32_t) override { return DRV_O_OutputCodes::E_FAILED; }
    int PreviewRecord(int code, float x, float y) override
    {
        bool ok = true;
        switch (code) {
        case 0:
        case 1:
            ok = m_api.PreviewWritePoint(m_handle, x, y, static_cast<uint8_t>(code), m_pen);
            m_step = 0;
            break;
        case 2:
            ok = m_api.PreviewWriteNewPage(m_handle);
            m_step = 0;
            break;
        case 3:
            break;
        case 4:
            m_pen = static_cast<int32_t>(y);
            break;
        case 5:
        case 6:
            if (m_step == 0) {
                ok = m_api.PreviewWriteArcBeg(m_handle, x, y, code == 6 ? 1 : 0, m_pen);
                m_step = 1;
            } else if (m_step == 1) {
                ok = m_api.PreviewWriteArcCenter(m_handle, x, y);
                m_step = 2;
            } else {
                ok = m_api.PreviewWriteArcEnd(m_handle, x, y);
                m_step = 0;
            }
            break;
        case 7:
            ok = m_api.PreviewWriteArcDirect(m_handle, static_cast<int32_t>(y) != 0 ? 1 : 0);
            m_step = 0;
            break;
        default:
            ok = false;
        }
        return ok ? 1 : static_cast<int>(DRV_O_OutputCodes::E_FAILED);
    }
    // The page comes in whole millimetres and the records in device steps: the steps go first,
    // so that the library reads the table as steps too, and the table is the page in steps.
    int SetPreviewInfo(const char* title, int stepsPerMm, int width, int height) override
    {
        const float steps = static_cast<float>(stepsPerMm > 0 ? stepsPerMm : 1);
        if (!m_api.PreviewSetTitle(m_handle, title) || !m_api.UpdateWriteParams(m_handle, 1, steps) ||
            !m_api.UpdateTable(m_handle, 0.0f, static_cast<float>(height) * steps, static_cast<float>(width) * steps,
                               0.0f))
            return DRV_O_OutputCodes::E_FAILED;
        return 1;
    }
    int Close() override { return ClosePreview(); }
    int ClosePreview()
    {
        if (!m_api.PreviewEndData(m_handle) || !m_api.PreviewClose(m_handle))
            return DRV_O_OutputCodes::E_FAILED;
        return 1;
    }

private:
    const DRV_O_PreviewApi& m_api;
    int32_t& m_handle;
    std::string m_company;
    std::string m_product;
    HWND m_owner;
    int m_flag;
    int32_t m_pen = 1;
    int m_step = 0;
};

HMODULE BindModule(HMODULE m, DRV_O_PreviewApi& a)
{
    if (!m)
        return nullptr;
    bool ok = BindEntry(m, "PreviewSetLanguage", a.PreviewSetLanguage) & BindEntry(m, "PreviewAlloc", a.PreviewAlloc) &
              BindEntry(m, "PreviewOpen", a.PreviewOpen) & BindEntry(m, "PreviewStartData", a.PreviewStartData) &
              BindEntry(m, "PreviewSetTitle", a.PreviewSetTitle) & BindEntry(m, "PreviewWritePoint", a.PreviewWritePoint) &
              BindEntry(m, "PreviewEndData", a.PreviewEndData) & BindEntry(m, "PreviewClose", a.PreviewClose) &
              BindEntry(m, "PreviewGetSheet", a.PreviewGetSheet) & BindEntry(m, "PreviewStoreSheets", a.PreviewStoreSheets) &
              BindEntry(m, "PreviewGetColorSheet", a.PreviewGetColorSheet) &
              BindEntry(m, "PreviewWriteNewPage", a.PreviewWriteNewPage) &
              BindEntry(m, "PreviewWriteArcBeg", a.PreviewWriteArcBeg) &
              BindEntry(m, "PreviewWriteArcEnd", a.PreviewWriteArcEnd) &
              BindEntry(m, "PreviewWriteArcCenter", a.PreviewWriteArcCenter) &
              BindEntry(m, "PreviewWriteArcDirect", a.PreviewWriteArcDirect) &
              BindEntry(m, "UpdateWriteParams", a.UpdateWriteParams) & BindEntry(m, "UpdateTable", a.UpdateTable);
    if (!ok) {
        FreeLibrary(m);
        a = DRV_O_PreviewApi();
        return nullptr;
    }
    return m;
}

}  // namespace

HMODULE DRV_O_BindPreview(DRV_O_PreviewApi& api)
{
    api = DRV_O_PreviewApi();
    return BindModule(LoadModuleFromProgramFolder("Preview.DLL"), api);
}

HMODULE DRV_O_BindPreviewFrom(const char* path, DRV_O_PreviewApi& api)
{
    api = DRV_O_PreviewApi();
    return BindModule(LoadLibraryA(path), api);
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakeSpoolerDocument(HWND owner)
{
    std::unique_ptr<DRV_O_Destination> spooler = DRV_O_MakeSpoolerDestination(owner);
    if (!spooler)
        return nullptr;
    return std::unique_ptr<DRV_O_Destination>(new (std::nothrow) SpoolerDocument(std::move(spooler)));
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakeNullDestination()
{
    return std::unique_ptr<DRV_O_Destination>(new NullDestination);
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakeFileDestination(const char* fileName)
{
    return std::unique_ptr<DRV_O_Destination>(new FileDestination(fileName));
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakePreviewDestination(const DRV_O_PreviewApi& api, int32_t& handle,
                                                                const char* company, const char* product,
                                                                HWND owner, int flag)
{
    return std::unique_ptr<DRV_O_Destination>(new PreviewDestination(api, handle, company, product, owner, flag));
}

void DRV_O_StorePreviewSheets(const DRV_O_PreviewApi& api, int32_t handle)
{
    if (api.PreviewStoreSheets && handle != -1)
        api.PreviewStoreSheets(handle);
}
