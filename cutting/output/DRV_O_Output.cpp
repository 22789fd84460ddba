/*
 * Carries the output of a cut to one destination: a serial port, a file, the printer spooler, a
 * preview, nothing, or program files for a loader library. Open reads the stored settings, chooses
 * the method and makes the destination; writes are gathered in memory, and Close sends the rest,
 * reports holes and restores an overridden method. External methods fill temporary files that go
 * to the library at Close, and are deleted afterwards. m_taken counts accepted bytes and m_left
 * those known to have gone out. A lock guards the exchange of the destination, so that CancelWrite
 * never meets one being destroyed.
 */
#include "cutting/output/DRV_O_Output.h"

#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_Loader.h"

#include "cutting/output/DRV_O_VCDNumbers.h"

#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/OPT_RegOptions.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
// Shared by all channels. While it is empty, or returns null for a method, the built-in
// destinations are used.
DRV_O_Output::DestinationFactory g_factory;

std::string OutSection(int vcd)
{
    return DRV_O_VcdSection(vcd) + "\\out";
}
}  // namespace

void DRV_O_Output::SetDestinationFactory(DestinationFactory factory)
{
    g_factory = std::move(factory);
}

// The port defaults repeat the fallbacks in ReadSettings, so change both together. m_writeWait is
// in milliseconds and is not among the stored values. Null names become empty strings.
DRV_O_Output::DRV_O_Output(const char* company, const char* product, int vcd, int workMode)
    : m_workMode(workMode),
      m_written(0),
      m_method(M_NULL),
      m_savedMethod(M_NULL),
      m_open(0),
      m_override(0),
      m_vcd(vcd),
      m_writeWait(100000),
      m_failed(0),
      m_baudRate(9600),
      m_byteSize(8),
      m_stopBits(0),
      m_parity(0),
      m_binaryMode(1),
      m_xonChar(17),
      m_xoffChar(19),
      m_xonMin(10),
      m_xoffMax(10),
      m_protocol(1),
      m_inBufSize(2048),
      m_outBufSize(2048),
      m_product(product ? product : ""),
      m_company(company ? company : ""),
      m_previewModule(nullptr),
      m_preview(),
      m_previewHandle(-1)
{
    snprintf(m_outFile, sizeof(m_outFile), "%s", "PLOTCUT.OUT");
    m_extLibrary[0] = '\0';
    m_extDirectory[0] = '\0';
}

bool DRV_O_Output::LoadPreview()
{
    // One attempt per channel: a failed load is remembered too, and later calls answer null
    // without searching again.
    if (!m_previewTried) {
        m_previewTried = true;
        m_previewModule = DRV_O_BindPreview(m_preview);
    }
    return m_previewModule != nullptr;
}

DRV_O_Output::~DRV_O_Output()
{
    // A run ended by an error or by Stop is not handed anywhere: the channel just closes (and
    // deletes the program files of an external loader method).
    if (m_open) {
        // Logged before Close, which empties the list.
        if (IsExternal() && !m_programs.empty())
            log_msg("Cutting channel destroyed while open: %u program file(s) deleted, nothing handed over",
                    static_cast<unsigned>(m_programs.size()));
        Close(0);
    }
    // The destination must go before the library is freed: a preview destination is made with
    // entries of that library.
    m_destination.reset();
    if (m_previewModule)
        FreeLibrary(m_previewModule);
}

int DRV_O_Output::ReadSettings(int vcd)
{
    // With nothrow a failed allocation gives null and ends as E_STORE instead of an exception.
    std::unique_ptr<OPT_RegOptions> reg(
        new (std::nothrow) OPT_RegOptions(m_company.c_str(), m_product.c_str(), OutSection(vcd).c_str()));
    if (!reg || !reg->IsValid())
        return E_STORE;
    reg->TakeValues(1);
    // For -1, the template, the method is forced to M_NULL, while the other values are still read.
    m_method = vcd == -1 ? static_cast<int>(M_NULL) : reg->GetInt("method", M_NULL, 1);
    // Kept equal to the method, so that a later override has the stored one to go back to.
    m_savedMethod = m_method;
    m_baudRate = static_cast<int>(reg->GetDword("baud rate", 9600, 1));
    m_byteSize = reg->GetInt("byte size", 8, 1);
    m_stopBits = reg->GetInt("stop bits", 0, 1);
    m_parity = reg->GetInt("parity", 0, 1);
    m_binaryMode = reg->GetInt("binary mode", 1, 1);
    m_xonChar = reg->GetInt("XON char", 17, 1);
    m_xoffChar = reg->GetInt("XOFF char", 19, 1);
    // Kept to the low 16 bits: a stored 65546 (0x1000A) comes out as 10.
    m_xonMin = static_cast<int>(reg->GetDword("XON min", 10, 1) & 0xffff);
    m_xoffMax = static_cast<int>(reg->GetDword("XOFF max", 10, 1) & 0xffff);
    m_protocol = reg->GetInt("Protocol type", 1, 1);
    m_inBufSize = reg->GetInt("InBuf size", 2048, 1);
    m_outBufSize = reg->GetInt("OutBuf size", 2048, 1);
    reg->GetString("OutFile", "PLOTCUT.OUT", m_outFile, 260, 1);
    reg->GetString("pathExtendCutterDriver", "", m_extDirectory, 2000, 1);
    return 1;
}

int DRV_O_Output::WriteSettings(int vcd)
{
    // The template is never written, so nothing can change it from here.
    if (vcd == -1)
        return E_TEMPLATE;
    std::unique_ptr<OPT_RegOptions> reg(
        new (std::nothrow) OPT_RegOptions(m_company.c_str(), m_product.c_str(), OutSection(vcd).c_str()));
    if (!reg || !reg->IsValid())
        return E_STORE;
    // During a preview override m_method is M_PREVIEW for this run only; storing that would turn
    // the device to preview for good.
    int ok = reg->WriteInt("method", m_override ? m_savedMethod : m_method, 1);
    // The results are joined bitwise, so the later values are still written after one fails.
    // E_STORE can therefore mean a partly updated store.
    ok &= reg->WriteDword("baud rate", static_cast<DWORD>(m_baudRate), 1);
    ok &= reg->WriteInt("byte size", m_byteSize, 1);
    ok &= reg->WriteInt("stop bits", m_stopBits, 1);
    ok &= reg->WriteInt("parity", m_parity, 1);
    ok &= reg->WriteInt("binary mode", m_binaryMode, 1);
    ok &= reg->WriteInt("XON char", m_xonChar, 1);
    ok &= reg->WriteInt("XOFF char", m_xoffChar, 1);
    ok &= reg->WriteDword("XON min", static_cast<DWORD>(m_xonMin), 1);
    ok &= reg->WriteDword("XOFF max", static_cast<DWORD>(m_xoffMax), 1);
    ok &= reg->WriteInt("Protocol type", m_protocol, 1);
    ok &= reg->WriteInt("InBuf size", m_inBufSize, 1);
    ok &= reg->WriteInt("OutBuf size", m_outBufSize, 1);
    ok &= reg->WriteString("OutFile", m_outFile, 1);
    ok &= reg->WriteString("pathExtendCutterDriver", m_extDirectory, 1);
    if (!ok)
        return E_STORE;
    // Reached only when all the channel's own values went in.
    DRV_O_StorePreviewSheets(m_preview, m_previewHandle);
    return 1;
}

int DRV_O_Output::Setup(HWND, int vcd, int usesLibrary, const char* libraryName)
{
    // Reading settings now would change m_method under an open connection, and Close chooses its
    // branch by that method.
    if (m_open)
        return E_OPEN;
    ReadSettings(vcd);
    m_vcd = vcd;
    return SetExternalLibrary(usesLibrary, libraryName);
}

int DRV_O_Output::SetExternalLibrary(int uses, const char* name)
{
    // A name that does not fit is dropped, not cut, as a shortened one could mean another file.
    // The call still returns 1; DRV_O_LoaderPath refuses the empty name when the library is
    // needed.
    m_extLibrary[0] = '\0';
    if (uses && name && strlen(name) < sizeof(m_extLibrary))
        snprintf(m_extLibrary, sizeof(m_extLibrary), "%s", name);
    return 1;
}

const char* DRV_O_Output::MethodText(int method)
{
    // The port texts have consecutive ids: method 3 gives id 1275 with "COM3" as fallback. The
    // external methods share the ids and names of the COM ports.
    uint16_t id;
    const char* fallback;
    static const char* const ports[8] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    if (method >= M_COM1 && method <= M_COM8) {
        id = static_cast<uint16_t>(1273 + method - 1);
        fallback = ports[method - 1];
    } else if (method >= M_EXT1 && method <= M_EXT8) {
        id = static_cast<uint16_t>(1273 + method - M_EXT1);
        fallback = ports[method - M_EXT1];
    } else if (method == M_FILE) {
        id = 1270;
        fallback = "File";
    } else if (method == M_PRINTER) {
        id = 1269;
        fallback = "Printer Driver";
    } else if (method == M_PREVIEW) {
        id = 1271;
        fallback = "Preview";
    } else if (method == M_NULL) {
        id = 1272;
        fallback = "NULL";
    } else {
        id = 1282;
        fallback = "Undefined driver (or internal problem)";
    }
    // One buffer for all callers: the text holds until the next call, so copy it before asking for
    // another.
    static char text[256];
    const LangString s(id);
    snprintf(text, sizeof(text), "%s", s ? s : fallback);
    return text;
}

const char* DRV_O_Output::GetMethodText()
{
    // Reads the stored method, not the one in force, so a preview override does not show here.
    int method = M_NULL;
    if (m_vcd != -1) {
        OPT_RegOptions reg(m_company.c_str(), m_product.c_str(), OutSection(m_vcd).c_str());
        method = reg.GetInt("method", M_NULL, 1);
    }
    return MethodText(method);
}

int DRV_O_Output::CopySettings(const DRV_O_Output& o)
{
    // Must come before the copying: Close picks its branch by the old m_method and deletes the old
    // program files. Nothing is handed over.
    if (m_open)
        Close(0);
    m_method = o.m_method;
    m_savedMethod = o.m_savedMethod;
    m_vcd = o.m_vcd;
    m_override = o.m_override;
    m_writeWait = o.m_writeWait;
    m_baudRate = o.m_baudRate;
    m_byteSize = o.m_byteSize;
    m_stopBits = o.m_stopBits;
    m_parity = o.m_parity;
    m_binaryMode = o.m_binaryMode;
    m_xonChar = o.m_xonChar;
    m_xoffChar = o.m_xoffChar;
    m_xonMin = o.m_xonMin;
    m_xoffMax = o.m_xoffMax;
    m_protocol = o.m_protocol;
    m_inBufSize = o.m_inBufSize;
    m_outBufSize = o.m_outBufSize;
    memcpy(m_outFile, o.m_outFile, sizeof(m_outFile));
    memcpy(m_extLibrary, o.m_extLibrary, sizeof(m_extLibrary));
    memcpy(m_extDirectory, o.m_extDirectory, sizeof(m_extDirectory));
    m_company = o.m_company;
    m_product = o.m_product;
    m_workMode = o.m_workMode;
    // The copy takes settings only, never the connection: it starts closed even when the other
    // channel is open.
    m_open = 0;
    m_written = 0;
    m_failed = 0;
    return 1;
}

void DRV_O_Output::SetTimeOut(int seconds)
{
    // 30 becomes 30000 milliseconds and a negative value 0; above 4294967 seconds the 32-bit
    // product wraps. The value is read when a destination is made, so a change counts from the
    // next opening.
    m_writeWait = seconds < 0 ? 0u : static_cast<uint32_t>(seconds) * 1000u;
}

std::unique_ptr<DRV_O_Destination> DRV_O_Output::MakeDestination(int method, HWND owner, int previewFlag)
{
    if (g_factory) {
        std::unique_ptr<DRV_O_Destination> d = g_factory(method);
        if (d)
            return d;
    }
    // Filled by position, so the order must follow the fields of DRV_O_PortSettings.
    DRV_O_PortSettings port{m_baudRate, m_byteSize, m_stopBits, m_parity, m_protocol,
                            m_inBufSize, m_outBufSize, m_writeWait};
    switch (method) {
    case M_NULL:
        return DRV_O_MakeNullDestination();
    case M_FILE:
        return DRV_O_MakeFileDestination(m_outFile);
    case M_PRINTER:
        return DRV_O_MakeSpoolerDocument(owner);
    case M_PREVIEW:
        return DRV_O_MakePreviewDestination(m_preview, m_previewHandle, m_company.c_str(), m_product.c_str(),
                                            owner, previewFlag);
    default:
        if (method >= M_COM1 && method <= M_COM8)
            return DRV_O_MakeSerialDestination(method, port);
        // The external methods end here as well; they have no destination, and Open serves them
        // before it comes to this call.
        return nullptr;
    }
}

int DRV_O_Output::Open(int vcd, int usePreview, HWND owner, int previewFlag)
{
    m_failed = 0;
    if (m_open)
        return E_OPEN;
    // Returns without the fail helper: no override has been made yet, so there is nothing to undo.
    if (ReadSettings(vcd) < 1)
        return E_READSETTINGS;
    if (usePreview) {
        m_override = 1;
        // The stored method is saved before it is overwritten; fail and Close bring it back.
        m_savedMethod = m_method;
        m_method = M_PREVIEW;
    }
    m_vcd = vcd;
    // A failed opening leaves the stored method in force, as a close would.
    auto fail = [this](int code) {
        m_failed = 1;
        if (m_override) {
            m_method = m_savedMethod;
            m_override = 0;
        }
        return code;
    };
    if (m_method < M_COM1 || m_method > M_EXT8)
        return fail(E_METHOD);
    if (IsExternal()) {
        std::string path;
        int r = LibraryPath(path);
        // The port is counted from 1: M_EXT1 gives 1 and M_EXT8 gives 8. Each step runs only if
        // the one before succeeded, so r keeps the first error.
        if (r >= 1)
            r = DRV_O_LoaderProbe(path, m_method - (M_EXT1 - 1));
        if (r >= 1)
            r = NewProgramFile();
        if (r < 1) {
            // Removes what NewProgramFile may have left, so a failed opening leaves no program
            // files listed.
            DeleteProgramFiles();
            return fail(r);
        }
        m_open = 1;
        m_written = 0;
        m_taken = m_left = 0;
        return 1;
    }
    // A factory may supply a preview destination of its own, so a missing preview library is no
    // obstacle then.
    if (m_method == M_PREVIEW && !LoadPreview() && !g_factory)
        return fail(0);
    // Preview failures are returned as 0 instead of a negative code, though m_failed is set all
    // the same.
    const bool preview = m_method == M_PREVIEW;
    std::unique_ptr<DRV_O_Destination> d = MakeDestination(m_method, owner, previewFlag);
    if (!d)
        return fail(preview ? 0 : static_cast<int>(E_FAILED));
    int r = d->Open();
    if (r < 1)
        return fail(preview ? 0 : r);
    // Asked before the move, after which d is empty.
    const uint32_t room = d->BlockRoom();
    {
        // The destination is already open when it becomes visible to CancelWrite. The lock covers
        // just the exchange, not the opening.
        std::lock_guard<std::mutex> lock(m_destinationLock);
        m_destination = std::move(d);
    }
    // Without room for a block the commands go through one write each, as to any destination.
    m_block.reset(room ? new (std::nothrow) char[room] : nullptr);
    m_blockRoom = m_block ? room : 0;
    m_blockFill = 0;
    m_blockLost = false;
    m_open = 1;
    m_written = 0;
    m_taken = m_left = 0;
    return 1;
}

int DRV_O_Output::HandBlock()
{
    if (!m_block || m_blockFill == 0)
        return 1;
    const uint32_t fill = m_blockFill;
    // Emptied before the write, so a block that failed is not sent a second time. Its bytes are
    // gone, and m_blockLost keeps that known until the next opening.
    m_blockFill = 0;
    const int r = m_destination ? m_destination->Write(m_block.get(), fill) : static_cast<int>(E_NOTOPEN);
    if (r < 1) {
        m_failed = 1;
        m_blockLost = true;
        // Negative codes pass through; a 0 becomes E_FAILED so that callers see a real error code.
        return r < 0 ? r : static_cast<int>(E_FAILED);
    }
    return 1;
}

int DRV_O_Output::WriteThrough(const void* data, uint32_t length)
{
    m_failed = 0;
    if (m_block && m_open) {
        // The bytes before this write go first; when they cannot, this write takes nothing, as
        // the destination's own write would have failed before taking it.
        const int r = HandBlock();
        if (r < 1)
            return r;
        // The block is empty now, so a piece up to its full size fits. A longer one goes straight
        // to the destination below, and the order of the bytes is kept.
        if (length <= m_blockRoom)
            return Write(data, length);  // into the emptied block
    }
    if (!m_open)
        return E_NOTOPEN;
    // A preview takes records through SendPreviewRecord, not bytes.
    if (m_method == M_PREVIEW) {
        m_failed = 1;
        return E_FAILED;
    }
    if (IsExternal()) {
        // A program is handed over only whole, at the close: the bytes are gathered and written
        // in large blocks (one system call per command made a cut's program slow).
        if (!m_programFile) {
            m_failed = 1;
            return E_FAILED;
        }
        m_programBuffer.append(static_cast<const char*>(data), length);
        // Tested after the append, so a piece is never split: 65500 bytes plus 100 are written as
        // one block of 65600.
        if (m_programBuffer.size() >= 65536) {
            int r = FlushProgram();
            if (r < 1)
                return r;
        }
        m_written = 1;
        // Counted when gathered, not when written to disk; m_left follows only after a successful
        // hand-over.
        m_taken += length;
        return static_cast<int>(length);
    }
    if (!m_destination)
        return E_NOTOPEN;
    int r = m_destination->Write(data, length);
    if (r < 1) {
        m_failed = 1;
        return r;
    }
    m_written = 1;
    // Counts as taken even what the destination still holds; GetLeft subtracts that through
    // Queued.
    m_taken += length;
    return r;
}

uint64_t DRV_O_Output::GetLeft()
{
    // A program of the external methods is handed over whole at the close: nothing has left
    // before it.
    if (m_open && m_destination && !IsExternal() && !m_blockLost) {
        // With 1000 bytes taken, 200 queued and 50 in the block, 750 have left. A negative answer
        // gives no figure, and the last known one stays. Taking the maximum keeps the count from
        // going back.
        int64_t queued = m_destination->Queued();
        if (queued >= 0)
            queued += m_blockFill;
        if (queued >= 0 && static_cast<uint64_t>(queued) <= m_taken)
            m_left = std::max(m_left, m_taken - static_cast<uint64_t>(queued));
    }
    return m_left;
}

int DRV_O_Output::Flush()
{
    // Nothing to push counts as success. External programs stay in their buffer until it is full
    // or the file ends.
    if (!m_open || !m_destination || IsExternal())
        return 1;
    // The gathered bytes go first, or the destination would flush without the newest ones.
    const int handed = HandBlock();
    if (handed < 1)
        return handed;
    const int r = m_destination->Flush();
    if (r < 1) {
        m_failed = 1;
        return r < 0 ? r : static_cast<int>(E_FAILED);
    }
    return 1;
}

void DRV_O_Output::CancelWrite(bool stop)
{
    // Open and Close exchange the destination under this lock, so it cannot vanish during Cancel.
    // Writes and the destination's own Close run without the lock, so a cancel reaches one that is
    // waiting.
    std::lock_guard<std::mutex> lock(m_destinationLock);
    if (m_destination)
        m_destination->Cancel(stop);
}

int DRV_O_Output::SendPreviewRecord(int code, float x, float y)
{
    // Success for the other methods, so callers may send records without asking which method is in
    // force.
    if (m_method != M_PREVIEW)
        return 1;
    m_failed = 0;
    if (!m_open || !m_destination)
        return E_NOTOPEN;
    if (code < 0 || code > 7) {
        m_failed = 1;
        return E_FAILED;
    }
    int r = m_destination->PreviewRecord(code, x, y);
    if (r < 1) {
        m_failed = 1;
        return E_FAILED;
    }
    return 1;
}

int DRV_O_Output::SetPreviewInfo(const char* jobName, const char* driverName, int stepsPerMm, int width, int height)
{
    if (!m_open)
        return 0;
    if (m_method != M_PREVIEW)
        return 1;
    const LangString s1(1153);
    // Each text comes from the language resources, or in English when the id has none.
    std::string device = s1 ? s1 : "Device";
    const LangString s2(1154);
    std::string job = s2 ? s2 : "Job";
    const LangString s3(1155);
    std::string driver = s3 ? s3 : "Driver";
    char title[512];
    // The names are padded to 15 characters but not cut there; the whole title is cut at 511.
    snprintf(title, sizeof(title), "%s %d %s: %-15s %s: %-15s", device.c_str(), m_vcd, job.c_str(),
             jobName ? jobName : "", driver.c_str(), driverName ? driverName : "");
    // An open channel with M_PREVIEW has a destination, since Open sets both together.
    return m_destination->SetPreviewInfo(title, stepsPerMm, width, height) < 1 ? static_cast<int>(E_FAILED) : 1;
}

int DRV_O_Output::Close(int handOver)
{
    int result = 1;
    if (m_method < M_COM1 || m_method > M_EXT8)
        result = E_METHOD;
    else if (IsExternal()) {
        int flushed = m_programFile ? FlushProgram() : 1;
        // The file was created with share mode 0, so the library could not open it while this
        // handle is held.
        m_programFile.Reset();
        if (flushed < 1)
            result = flushed;
        else if (handOver && m_open) {
            std::string path;
            int r = LibraryPath(path);
            // The files are deleted soon after this returns, so the library has them just for the
            // length of the call.
            if (r >= 1)
                r = DRV_O_LoaderHandOver(path, m_method - (M_EXT1 - 1), g_Language.GetLanguage(), GetProgramFiles());
            if (r < 1)
                result = r;
        }
        // Only this connection's files: the next one starts a list of its own.
        DeleteProgramFiles();
    } else if (m_destination) {
        // The gathered bytes go before the close; the destination is closed either way.
        const int handed = HandBlock();
        int r = m_destination->Close();
        if (handed < 1)
            r = handed;
        // Asked after the close, when the destination has had its last chance to send; the object
        // is therefore kept until the reset below. A lost block counts like a negative answer.
        const int64_t queued = m_blockLost ? -1 : m_destination->Queued();
        // A block lost on the way, or bytes the destination could not place, leave a hole in the
        // output, also when the writes after them went well: that is no success.
        if (r >= 1 && queued < 0)
            r = E_INCOMPLETE;
        if (r < 1)
            result = r < 0 ? r : static_cast<int>(E_FAILED);
        // All bytes are counted as left only after a clean close with nothing queued. Otherwise
        // the count rises to what is known: 1000 taken with 300 still queued gives 700.
        if (r >= 1 && queued == 0)
            m_left = m_taken;
        else if (queued >= 0 && static_cast<uint64_t>(queued) <= m_taken)
            m_left = std::max(m_left, m_taken - static_cast<uint64_t>(queued));
    }
    // A program leaves only by its hand-over: one not handed over (a stopped run) never left.
    if (IsExternal() && result >= 1 && handOver)
        m_left = m_taken;
    {
        std::lock_guard<std::mutex> lock(m_destinationLock);
        m_destination.reset();
    }
    m_block.reset();
    m_blockRoom = m_blockFill = 0;
    // Restored last, because the tests above must see the method this connection was opened with.
    if (m_override) {
        m_method = m_savedMethod;
        m_override = 0;
    }
    m_open = 0;
    return result;
}

PROPSHEETPAGEA* DRV_O_Output::PreviewSheet(PROPSHEETPAGEA* (*entry)(int32_t))
{
    if (!LoadPreview() || !entry)
        return nullptr;
    // -1 means no preview yet. The handle is made once and shared by both pages, the preview
    // destination and the storing of the sheets.
    if (m_previewHandle == -1)
        m_previewHandle = m_preview.PreviewAlloc(m_company.c_str(), m_product.c_str(), 0.0f, 0.0f, 0.0f, 0.0f);
    // Set for each page request, so a language changed since the last one takes effect.
    m_preview.PreviewSetLanguage(m_previewHandle, g_Language.GetLanguage());
    return entry(m_previewHandle);
}

void* DRV_O_Output::GetPreviewPage()
{
    // Needed before the next line: its argument is read before PreviewSheet runs and would not be
    // bound yet.
    LoadPreview();
    return PreviewSheet(m_preview.PreviewGetSheet);
}

void* DRV_O_Output::GetPreviewColorPage()
{
    LoadPreview();
    return PreviewSheet(m_preview.PreviewGetColorSheet);
}

int DRV_O_Output::LibraryPath(std::string& path) const
{
    return DRV_O_LoaderPath(m_extDirectory, m_extLibrary, path);
}

std::vector<std::string> DRV_O_Output::GetProgramFiles() const
{
    std::vector<std::string> names;
    // One buffer serves all names, each copied into the list. An entry without a current name is
    // left out, so the list can be shorter than m_programs.
    std::vector<char> name(static_cast<size_t>(DRV_O_TempNames::MaxName()));
    for (const DRV_O_TempNames& t : m_programs)
        if (t.CurrentName(name.data()))
            names.push_back(name.data());
    return names;
}

int DRV_O_Output::FlushProgram()
{
    if (m_programBuffer.empty())
        return 1;
    DWORD n = 0;
    const DWORD length = static_cast<DWORD>(m_programBuffer.size());
    BOOL ok = WriteFile(m_programFile.Get(), m_programBuffer.data(), length, &n, nullptr);
    // Emptied whether or not the write went well: a failed block is reported once and not tried
    // again.
    m_programBuffer.clear();
    if (ok && n == length)
        return 1;
    m_failed = 1;
    log_error("Program file write failed (%lu of %lu bytes, error %lu)", n, length, GetLastError());
    return n == length ? static_cast<int>(E_FAILED) : static_cast<int>(E_INCOMPLETE);
}

void DRV_O_Output::DeleteProgramFiles()
{
    m_programBuffer.clear();
    // Closed first: a file held open without delete sharing cannot be deleted.
    m_programFile.Reset();
    for (const std::string& name : GetProgramFiles())
        if (!DeleteFileA(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            log_error("Program file %s not deleted (error %lu)", name.c_str(), GetLastError());
    // Emptied even if a deletion failed, so the next connection does not hand over an old program.
    m_programs.clear();
}

int DRV_O_Output::NewProgramFile()
{
    if (!IsExternal())
        return 0;
    // An earlier program is written out and closed first, and stays in m_programs; a failure there
    // keeps the new file from being made.
    if (m_programFile) {
        int r = FlushProgram();
        m_programFile.Reset();
        if (r < 1)
            return r;
    }
    char temp[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof(temp), temp);
    if (n == 0 || n >= sizeof(temp))
        return E_FAILED;
    // Takes off the closing backslash: "C:\Temp\" has n = 8, so index 7 becomes the terminator.
    temp[n - 1] = '\0';
    DRV_O_TempNames names(temp, "Excut", "mcf");
    std::vector<char> name(static_cast<size_t>(DRV_O_TempNames::MaxName()));
    // A file made since the scan (another station) takes the next number, never its place.
    while (names.NextName(name.data())) {
        // CREATE_NEW tests and creates in one step, so two stations cannot both get the same name.
        HANDLE h = CreateFileA(name.data(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_programFile.Reset(h);
            // The copy keeps the number just used, from which GetProgramFiles gets the name again.
            m_programs.push_back(names);
            return 1;
        }
        // Other errors, such as missing rights or a full disk, would come back for the next number
        // too, so the search ends.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    log_error("No program file could be made in %s", temp);
    return E_FAILED;
}

int DRV_O_Output::StopExternalJob()
{
    // The other methods have no job in a loader library, so there is nothing to stop.
    if (!IsExternal())
        return 1;
    std::string path;
    int r = LibraryPath(path);
    return r < 1 ? r : DRV_O_LoaderStop(path);
}

void DRV_O_Output::SetExternalDirectory(const char* directory)
{
    // Room for 260 characters and the terminator; a longer text is cut. Open reads the stored
    // value again, so a change must go through WriteSettings to last.
    snprintf(m_extDirectory, 261, "%s", directory ? directory : "");
}

void DRV_O_Output::SetOutFile(const char* name)
{
    snprintf(m_outFile, 261, "%s", name ? name : "");
}

DRV_O_ComValues DRV_O_Output::GetComValues() const
{
    // Filled by position, in the order of the fields of DRV_O_ComValues.
    return DRV_O_ComValues{m_baudRate, m_byteSize, m_stopBits, m_parity, m_protocol, m_inBufSize, m_outBufSize};
}

void DRV_O_Output::SetComValues(const DRV_O_ComValues& v)
{
    // Held in memory only: the next Open reads the stored values over them unless WriteSettings
    // has run.
    m_baudRate = v.baudRate;
    m_byteSize = v.byteSize;
    m_stopBits = v.stopBits;
    m_parity = v.parity;
    m_protocol = v.protocol;
    m_inBufSize = v.inBufSize;
    m_outBufSize = v.outBufSize;
}

int DRV_O_Output::ProbeSerial(int port)
{
    if (port < M_COM1 || port > M_COM8)
        return 0;
    // Tries the port with the values now in memory, stored or not, so unsaved settings can be
    // tested.
    DRV_O_PortSettings settings{m_baudRate, m_byteSize, m_stopBits, m_parity, m_protocol,
                                m_inBufSize, m_outBufSize, m_writeWait};
    std::unique_ptr<DRV_O_Destination> d = DRV_O_MakeSerialDestination(port, settings);
    if (!d)
        return 0;
    // Works on a destination of its own and leaves the channel's untouched. The answer of Open is
    // returned unchanged.
    int r = d->Open();
    if (r != 0)
        d->Close();
    return r;
}
