// The output channel of one driver: carries its command bytes to a serial port, the spooler,
// a file, the preview window or nowhere, and keeps the connection ("out") settings of a VCD.
#pragma once

#include "cutting/output/DRV_O_Destination.h"
#include "cutting/output/DRV_O_Preview.h"
#include "cutting/output/DRV_O_TempNames.h"

#include "common/CLS_String.h"
#include "common/ScopedWin.h"
#include "common/ShortCopy.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The serial port values of the COM Settings page.
struct DRV_O_ComValues
{
    int baudRate;
    int byteSize;
    int stopBits;
    int parity;
    int protocol;
    int inBufSize;
    int outBufSize;
};

class DRV_O_Output : public DRV_O_OutputCodes
{
public:
    enum DRV_O_OutputMethod {
        M_COM1 = 1,
        M_COM8 = 8,
        M_FILE = 9,
        M_PRINTER = 10,
        M_PREVIEW = 11,
        M_NULL = 12,
        M_EXT1 = 13,
        M_EXT8 = 20,
    };

    DRV_O_Output(const char* company, const char* product, int vcd, int workMode);
    ~DRV_O_Output();
    DRV_O_Output(const DRV_O_Output&) = delete;
    DRV_O_Output& operator=(const DRV_O_Output&) = delete;

    int ReadSettings(int vcd);
    int WriteSettings(int vcd);
    int Setup(HWND owner, int vcd, int usesLibrary, const char* libraryName);
    int SetExternalLibrary(int uses, const char* name);
    const char* GetExternalDirectory() const { return m_extDirectory; }
    const char* GetExternalLibrary() const { return m_extLibrary; }
    void ClearExternalDirectory() { m_extDirectory[0] = '\0'; }
    void SetExternalDirectory(const char* directory);
    const char* GetOutFile() const { return m_outFile; }
    void SetOutFile(const char* name);
    DRV_O_ComValues GetComValues() const;
    void SetComValues(const DRV_O_ComValues& v);
    // Opens and closes serial port n with this channel's values: the opening's result (0: the
    // port cannot be opened).
    int ProbeSerial(int port);
    const char* GetMethodText();
    static const char* MethodText(int method);
    int CopySettings(const DRV_O_Output& other);
    void SetTimeOut(int seconds);
    uint32_t GetWriteWait() const { return m_writeWait; }
    int IsOpen() const { return m_open; }
    int IsPreview() const { return m_method == M_PREVIEW; }
    int GetMethod() const { return m_method; }
    void SetMethod(int method) { m_method = method; }
    int GetWorkMode() const { return m_workMode; }
    // The preview library is loaded when it is first asked for (a preview run, its pages or
    // these), not with every channel: most runs never show a preview.
    int HasPreviewLibrary() { return LoadPreview() ? 1 : 0; }
    const DRV_O_PreviewApi& GetPreviewApi()
    {
        LoadPreview();
        return m_preview;
    }
    int32_t GetPreviewHandle() const { return m_previewHandle; }
    // Property page descriptions of the preview library; null without it.
    void* GetPreviewPage();
    void* GetPreviewColorPage();

    int Open(int vcd, int usePreview, HWND owner, int previewFlag);
    // A destination that takes blocks gets the commands gathered into the channel's block,
    // handed on when the next one does not fit, at Flush and at the close: a command is a few
    // bytes, and a call through to the destination for each cost as much as the bytes' writing.
    int Write(const void* data, uint32_t length)
    {
        if (m_block && length <= m_blockRoom - m_blockFill) {
            m_failed = 0;
            sv::CopyShort(m_block.get() + m_blockFill, data, length);
            m_blockFill += length;
            m_written = 1;
            m_taken += length;
            return length ? static_cast<int>(length) : 1;
        }
        return WriteThrough(data, length);
    }
    // At a page's end: the bytes a destination held back go out (1, or a negative code).
    int Flush();
    int SendPreviewRecord(int code, float x, float y);
    int SetPreviewInfo(const char* jobName, const char* driverName, int stepsPerMm, int width, int height);
    int Close(int handOver);
    // Of this opening's bytes: how many the channel took, and how many of those have left the
    // program and the port (the rest waits in a port's output queue or a file's block). After
    // the close, what had left when it ended; what went unseen counts as not left.
    uint64_t GetTaken() const { return m_taken; }
    uint64_t GetLeft();
    // Stop from another thread than the run's: a write blocked on a device that does not take
    // bytes is given up (see DRV_O_Destination::Cancel). Safe while the run opens, writes or
    // closes the channel.
    void CancelWrite(bool stop);
    // External loader methods: a new numbered program file for the next bytes.
    int NewProgramFile();
    // The loader's stop of the running program (1 at once for other methods).
    int StopExternalJob();
    // The program files of this connection, in the order they were made.
    std::vector<std::string> GetProgramFiles() const;

    // The destination a test puts in place of every method's own (null: the methods' own).
    typedef std::function<std::unique_ptr<DRV_O_Destination>(int method)> DestinationFactory;
    static void SetDestinationFactory(DestinationFactory factory);

private:
    // Write past the block: the block handed on first, then the bytes gathered or passed on.
    int WriteThrough(const void* data, uint32_t length);
    // Hands the gathered bytes to the destination: 1, or its code (the block is lost then).
    int HandBlock();
    std::unique_ptr<DRV_O_Destination> MakeDestination(int method, HWND owner, int previewFlag);
    PROPSHEETPAGEA* PreviewSheet(PROPSHEETPAGEA* (*entry)(int32_t));
    bool LoadPreview();
    int IsExternal() const { return m_method >= M_EXT1 && m_method <= M_EXT8; }
    int LibraryPath(std::string& path) const;
    void DeleteProgramFiles();
    // Writes the buffered bytes of the current program file; 1, -1003 or -1009.
    int FlushProgram();

    int m_workMode;
    int m_written;
    int m_method;
    int m_savedMethod;
    int m_open;
    int m_override;
    int m_vcd;
    uint32_t m_writeWait;  // milliseconds
    int m_failed;
    uint64_t m_taken = 0;
    uint64_t m_left = 0;
    // The stored port values.
    int m_baudRate;
    int m_byteSize;
    int m_stopBits;
    int m_parity;
    int m_binaryMode;
    int m_xonChar;
    int m_xoffChar;
    int m_xonMin;
    int m_xoffMax;
    int m_protocol;
    int m_inBufSize;
    int m_outBufSize;
    char m_outFile[2000];
    char m_extLibrary[150];
    char m_extDirectory[2000];
    CLS_String m_product;
    CLS_String m_company;
    HMODULE m_previewModule;
    bool m_previewTried = false;
    DRV_O_PreviewApi m_preview;
    int32_t m_previewHandle;  // -1 none
    std::unique_ptr<DRV_O_Destination> m_destination;
    std::mutex m_destinationLock;  // the destination's life against CancelWrite
    // A destination that takes blocks: the commands not yet handed to it (m_blockFill bytes of
    // m_blockRoom); null for the others. m_blockLost: a block could not be handed on, what has
    // left is not known.
    std::unique_ptr<char[]> m_block;
    uint32_t m_blockRoom = 0;
    uint32_t m_blockFill = 0;
    bool m_blockLost = false;
    // External loader methods: the current program file and every file of this connection.
    sv::ScopedHandle m_programFile;
    std::string m_programBuffer;  // bytes not yet in the program file
    std::vector<DRV_O_TempNames> m_programs;
};
