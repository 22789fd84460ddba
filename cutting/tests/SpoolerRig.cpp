/*
 * Installs a raw printer through the Windows spooler calls and steers its port by a Wine registry
 * value, so tests can read back what was printed. Install has to succeed first; then NewJobFile or
 * FullDiskJob sets where the port leads, the test prints, and WaitJob polls the file until the
 * bytes are there. The port has a single mapping, so each call replaces the one before and
 * documents must be printed one after another.
 */
#include "cutting/tests/SpoolerRig.h"

#include "cutting/tests/CuttingFixtures.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>

namespace {
// The smallest description the PostScript driver accepts (it reads it for the print dialog's
// page set-up; RAW documents never pass through it).
const char PPD[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"SVCUTRIG.PPD\"\n*Manufacturer: \"Sarvel\"\n"
    "*Product: \"(Raw rig)\"\n*ModelName: \"Sarvel raw rig\"\n*ShortNickName: \"Sarvel raw rig\"\n"
    "*NickName: \"Sarvel raw rig\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n*DefaultResolution: 300dpi\n";
const char DRIVER[] = "SvCutRig Driver";
const char PORT[] = "LPT3:";

bool PrinterExists()
{
    HANDLE h = nullptr;
    char name[] = "SvCutRig";
    if (!OpenPrinterA(name, &h, nullptr))
        return false;
    ClosePrinter(h);
    return true;
}
}  // namespace

namespace spoolrig {

// Does nothing when the printer is already there. At the end the result comes from looking the
// printer up again, not from AddPrinterA, so a printer that exists by then counts as success.
bool Install()
{
    if (PrinterExists())
        return true;
    char dir[MAX_PATH];
    DWORD need = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof(dir), &need))
        return false;
    std::string folder = std::string(dir) + "\\3";
    // The result is ignored because the folder may already exist; a folder that cannot be used
    // shows when the file is opened.
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string ppd = folder + "\\svcutrig.ppd";
    FILE* f = fopen(ppd.c_str(), "wb");
    if (!f)
        return false;
    // Leaves out the terminating null, which is not part of the PPD text.
    fwrite(PPD, 1, sizeof(PPD) - 1, f);
    fclose(f);
    DRIVER_INFO_3A di;
    memset(&di, 0, sizeof(di));
    char driverPath[] = "wineps.drv";
    char configPath[] = "wineps.drv";
    char driverName[sizeof(DRIVER)];
    memcpy(driverName, DRIVER, sizeof(DRIVER));
    di.cVersion = 3;
    di.pName = driverName;
    di.pDriverPath = driverPath;
    di.pDataFile = &ppd[0];
    di.pConfigFile = configPath;
    // A driver entry can outlast its printer, so finding it already installed is no failure and
    // the printer is still added.
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&di), 0) && GetLastError() != ERROR_PRINTER_DRIVER_ALREADY_INSTALLED)
        return false;
    PRINTER_INFO_2A pi;
    memset(&pi, 0, sizeof(pi));
    char printer[] = "SvCutRig";
    char port[sizeof(PORT)];
    memcpy(port, PORT, sizeof(PORT));
    char processor[] = "winprint";
    char type[] = "RAW";
    pi.pPrinterName = printer;
    pi.pPortName = port;
    pi.pDriverName = driverName;
    pi.pPrintProcessor = processor;
    pi.pDatatype = type;
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
    if (h)
        ClosePrinter(h);
    return PrinterExists();
}

namespace {
// The value is named after the port and holds a Unix path. The size includes the terminating null,
// as REG_SZ requires.
void MapPort(const std::string& unixPath)
{
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Printing\\Spooler", 0, nullptr, 0, KEY_WRITE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, PORT, 0, REG_SZ, reinterpret_cast<const BYTE*>(unixPath.c_str()),
                       static_cast<DWORD>(unixPath.size() + 1));
        RegCloseKey(key);
    }
}
}  // namespace

// Deletes an earlier file of that name, so WaitJob cannot mistake old bytes for the new document.
// Cutting two characters removes the drive: "Z:/build/a.bin" becomes "/build/a.bin".
std::string NewJobFile(const std::string& name)
{
    // The build folder is the Unix folder behind drive Z:, so Wine's spooler can write there.
    std::string path = std::string(SV_TEST_BINARY_DIR) + "/" + name;
    DeleteFileA(path.c_str());
    MapPort(path.substr(2));
    return path;
}

// The mapping stays until the next NewJobFile.
void FullDiskJob()
{
    MapPort("/dev/full");
}

// On timeout it returns what has arrived, possibly nothing, so the caller must compare the
// content. Only the sleeps are counted: 10000 ms means 500 of them, and slow reads add to that.
std::string WaitJob(const std::string& path, size_t bytes, unsigned ms)
{
    std::string got;
    for (unsigned waited = 0;; waited += 20) {
        got = ReadFileBytes(path);
        if (got.size() >= bytes || waited >= ms)
            return got;
        Sleep(20);
    }
}

bool ChooseRig(HWND, std::string& name)
{
    name = PRINTER;
    return true;
}

}  // namespace spoolrig
