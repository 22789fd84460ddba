// The destinations of the output methods.
#pragma once

#include "cutting/output/DRV_O_Destination.h"
#include "cutting/output/DRV_O_Preview.h"

#include <windows.h>

#include <memory>
#include <string>

struct DRV_O_PortSettings
{
    int baudRate;
    int byteSize;
    int stopBits;
    int parity;
    int protocol;  // 0 XON/XOFF, 1 hardware, 2 none
    int inBufSize;
    int outBufSize;
    uint32_t writeWait;  // milliseconds
};

std::unique_ptr<DRV_O_Destination> DRV_O_MakeNullDestination();
// A relative name lies in the program's folder.
std::unique_ptr<DRV_O_Destination> DRV_O_MakeFileDestination(const char* fileName);
std::unique_ptr<DRV_O_Destination> DRV_O_MakeSerialDestination(int port, const DRV_O_PortSettings& settings);
std::unique_ptr<DRV_O_Destination> DRV_O_MakeSpoolerDestination(HWND owner);
// The spooler destination as the channel writes to it: what has left is known only once the
// document has ended, and an end that failed is an incomplete write.
std::unique_ptr<DRV_O_Destination> DRV_O_MakeSpoolerDocument(HWND owner);
// handle: the channel's preview handle, taken at the first opening and kept.
std::unique_ptr<DRV_O_Destination> DRV_O_MakePreviewDestination(const DRV_O_PreviewApi& api, int32_t& handle,
                                                                const char* company, const char* product,
                                                                HWND owner, int flag);
void DRV_O_StorePreviewSheets(const DRV_O_PreviewApi& api, int32_t handle);

// The printer of a spooler opening: the print dialog in the product; tests name a printer.
typedef bool (*DRV_O_PrinterChooser)(HWND owner, std::string& name);
bool DRV_O_ChoosePrinterDialog(HWND owner, std::string& name);
void DRV_O_SetPrinterChooser(DRV_O_PrinterChooser chooser);
