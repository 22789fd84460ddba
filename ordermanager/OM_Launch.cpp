/*
 * Runs the order manager's add-on modules: piece editor, digitizing station, tablet, nesting
 * station and material database. A launcher holds the module in a sv::ScopedModule, looks up an
 * export by name, hands it a parameter block or a few arguments, and stores what comes back as cut
 * files, material files, a database record or changed order pieces. The module must stay loaded
 * until the call has returned and its results are dealt with. Folders, options and the current
 * order come from App(), the language from g_Language. When the module or its export is missing,
 * the call is skipped.
 */
#include "ordermanager/OM_Launch.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OM_Modules.h"
#include "common/CLS_Language.h"
#include "common/SafeSave.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "digitizing/HandDgtParams.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/material/DRV_Material.h"
#include "materialdb/SVBaseParams.h"
#include "nesting/SVNestApi.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "pieceeditor/EditPieceParams.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"
#include "tablet/DigitiseParams.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "common/WinProc.h"

namespace {

// A null module gives a null function, so callers test one pointer for both a missing module and a
// missing export.
template <class Fn> Fn Entry(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

std::string TempFolder()
{
    char folder[2000] = "";
    const DWORD n = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small; both
    // end in the fallback. The folder comes with its trailing backslash, so a name can be appended
    // directly.
    if (!n || n >= sizeof folder)
        return "C:\\";
    return folder;
}

// The first free name of stem + ext (then stem-1, stem-2 ...), created empty so that no other
// writer takes it; empty when none could be created.
std::string CreateFreeFile(const std::string& stem, const char* ext)
{
    // The names run from the plain stem to "-999": with "_TempDigiA.CUT" taken, "_TempDigiA-1.CUT"
    // is tried next.
    for (int n = 0; n < 1000; ++n) {
        const std::string path = n ? stem + "-" + std::to_string(n) + ext : stem + ext;
        // CREATE_NEW checks and creates in one step; a separate test for existence would leave a
        // gap in which another program could take the name.
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return path;
        }
        // Only a taken name is worth another number. A missing folder or denied access would fail
        // the same way a thousand times.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return std::string();
    }
    return std::string();
}

// The digitized piece as a cut file of one piece; 1 when complete.
int WriteTabletPiece(const std::string& path, CLS_IOKUS& record)
{
    char job[100] = "";
    snprintf(job, sizeof job, "%s", record.name4 ? record.name4 : "");
    DRV_PltCut writer;
    writer.Create(const_cast<char*>(path.c_str()));
    if (!writer.CLS_File::IsOpen())
        return 0;
    // The steps run in file order and the first failure skips the rest. Flush belongs to the
    // chain, so data that could not be written out also makes the result 0. The incomplete file is
    // left for the caller to delete.
    const bool ok = writer.W_Job(path.c_str(), job, 1, -25, 5) == 1 && writer.WriteKus(record, 1, 0) != 0 &&
                    writer.W_JobEnd() == 1 && writer.W_FileEnd() == 1 && writer.Flush() == 1;
    writer.Close();
    return ok ? 1 : 0;
}

// A path in one of the option folders: folder, one backslash, name and extension.
std::string InFolder(const char* folder, const std::string& name, const char* ext)
{
    // "D:\cut", "A12" and ".cut" give "D:\cut\A12.cut". An empty or null folder adds no backslash,
    // which leaves the path relative to the current directory.
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + name + ext;
}

bool FileExists(const std::string& path)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    // A folder of that name does not count as an existing file.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// "File "<path>" exist, overwrite it?"; true on Yes.
bool MayOverwrite(HWND owner, const std::string& path)
{
    // The path is inserted by replacing the "%s", not through printf, so percent signs in a path
    // or a translation do no harm. A translation without "%s" is shown as it is.
    std::string text = LangText(12520, "File \"%s\" exist, overwrite it?");
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return YrnMessageBox(owner, text.c_str(), LangText(12521, "Digitizing").c_str(), MB_YESNO | MB_ICONQUESTION,
                         App().instance, owner, YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y) == IDYES;
}

}  // namespace

// Reduces a name that came from a record to one usable as a plain file name in a given folder. The
// order matters: forbidden characters go first, because removing them can bring dots together,
// then double dots, then the ends. "..\A:1." becomes "..A1.", then ".A1.", and finally "A1". A
// null name, or one with nothing left, gives "unnamed".
std::string SafeBaseName(const char* name)
{
    std::string base;
    for (const char* p = name ? name : ""; *p; ++p)
        if (*p != '\\' && *p != '/' && *p != ':' && static_cast<unsigned char>(*p) >= 32 && !strchr("<>\"|?*", *p))
            base += *p;
    // No ".." anywhere, and no dots or blanks at the ends.
    for (size_t at; (at = base.find("..")) != std::string::npos;)
        base.erase(at, 1);
    while (!base.empty() && (base.front() == '.' || base.front() == ' '))
        base.erase(0, 1);
    while (!base.empty() && (base.back() == '.' || base.back() == ' '))
        base.pop_back();
    // Bounds the part of the path that comes from the record, before folder and extension are
    // added.
    if (base.size() > 64)
        base.resize(64);
    // Windows reserves the device names with an extension too, so only the part before the first
    // dot is compared, in capitals: "con.x" becomes "_con.x", while "console" stays.
    std::string stem = base.substr(0, base.find('.'));
    for (char& c : stem)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                          "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                          "LPT7", "LPT8", "LPT9"};
    for (const char* d : devices)
        if (stem == d)
            base = "_" + base;
    return base.empty() ? "unnamed" : base;
}

int ShowEditorProperties(HWND parent)
{
    log_debug("editor->Edit,Start");
    // Without the module the handle is null, Entry gives null and only the log lines remain; the
    // result is 1 in either case.
    sv::ScopedModule editor(LoadOmModule(OmModule::Editor));
    using PropertiesFn = void (*)(HWND);
    if (PropertiesFn properties = Entry<PropertiesFn>(editor.Get(), "Properties")) {
        log_debug("editor->Edit,start Module");
        properties(parent);
        log_debug("editor->Edit,stop Module");
    }
    log_debug("editor->Edit,Stop");
    return 1;
}

namespace {

// The host function given to the station's areas: the order manager takes no nest information
// from the digitizing station.
void IgnoreNestHeader(HN_NESTHEADER*) {}

struct DigitSettings {
    // These values stand when no system options are loaded: one area, one order, and the projector
    // setting on.
    bool doubleArea = false, doubleOrder = false, doubleProjector = true;
};

DigitSettings ReadDigitSettings()
{
    DigitSettings s;
    if (const CLOPTION_SYSTEM* o = App().system.get()) {
        s.doubleArea = o->doubleNestArea != 0;
        s.doubleOrder = o->doubleOrder != 0;
        s.doubleProjector = o->doubleProjector != 0;
    }
    return s;
}

// The block and its two areas for a digitizing or a calibration run. The table sizes ask for the
// station's own (-1); results come back only for digitizing.
struct DigitCall {
    // Everything the station reads or fills during one run. The block points to the areas, and the
    // areas point to the sizes and results of this same object, so it has to outlive the call.
    HandDgtParams block{};
    HandDgtArea areas[2]{};
    int32_t sizes[2][2] = {{-1, -1}, {-1, -1}};
    HN_CLS_IOKUS* results[2] = {nullptr, nullptr};

    DigitCall(HWND parent, bool calibration)
    {
        const DigitSettings s = ReadDigitSettings();
        const bool bothSides = s.doubleArea && s.doubleOrder;
        // The projector option decides first: when it is off, the second screen is used whatever
        // the area option says. With it on, a double area gets plain windows and a single one the
        // projector.
        uint32_t flags = !s.doubleProjector ? HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN
                         : s.doubleArea     ? HandDgtArea::FLAG_WINDOWS
                                            : HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_PROJECTOR;
        if (calibration)
            flags |= HandDgtArea::FLAG_CALIBRATION;
        for (int i = 0; i < 2; ++i) {
            HandDgtArea& a = areas[i];
            a.flags = flags;
            a.unitSystem = 1;
            a.reserved1 = 1;
            a.reserved2 = 0;
            a.tableWidth = &sizes[i][0];
            a.tableLength = &sizes[i][1];
            a.lengthReduction = 0;
            a.widthMultiplier = 1;
            a.callback = IgnoreNestHeader;
        }
        // Windows per area: double area with double order gives 1 and 1, double area alone 2 and
        // 0, everything else 1 and 0.
        areas[0].windows = bothSides || !s.doubleArea ? 1 : 2;
        areas[1].windows = bothSides ? 1 : 0;
        // An area without a result pointer has no slot to return records in, which is how
        // calibration runs. The second slot is set only when both sides are in use, and Digitizing
        // later reads it to decide whether there is a right side.
        if (!calibration) {
            areas[0].result = &results[0];
            if (bothSides)
                areas[1].result = &results[1];
        }
        block.parent = parent;
        block.language = g_Language.GetLanguage();
        block.nameText = "MARKER.ORD";
        block.codeText = "RUD";
        block.windowCount = s.doubleArea ? 2 : 1;
        block.areas = areas;
        block.areaCount = s.doubleOrder ? 2 : 1;
        block.restricted = (CurrentHasRights() ? 0 : 1);
    }
    // The station's records and their names and points are the caller's to free, whatever the
    // run's result.
    ~DigitCall()
    {
        // A slot that is still null, as after a calibration, is skipped.
        for (int i = 0; i < 2; ++i)
            if (HN_CLS_IOKUS* r = results[i]) {
                for (int32_t k = 0; k <= areas[i].resultCount && areas[i].resultCount >= 0; ++k)
                    r[k].Free();
                // Only after the records have released their own contents, since they lie inside
                // this block.
                SvHeapFree(r);
            }
    }
    // A copy would keep pointers into the original's areas and sizes and would free the same
    // results a second time.
    DigitCall(const DigitCall&) = delete;
    DigitCall& operator=(const DigitCall&) = delete;
};

// This test and the next are not opposites. A record of type 5 with a material index, or of
// another type with index -1, passes neither and is left out of both kinds of file.
bool IsDigitizedMaterial(const HN_CLS_IOKUS& r)
{
    return r.pieceType == 5 && r.materialIndex == -1;
}

bool IsDigitizedPiece(const HN_CLS_IOKUS& r)
{
    return r.pieceType != 5 && r.materialIndex != -1;
}

// The pieces of one table side as one cut file in the input-data folder, named after the first
// piece's file name; nothing when the operator keeps an existing file or it cannot be written.
void WriteDigitizedPieces(HWND parent, const HN_CLS_IOKUS* records, int32_t count)
{
    const HN_CLS_IOKUS* first = nullptr;
    for (int32_t k = 0; k < count && !first; ++k)
        if (IsDigitizedPiece(records[k]))
            first = &records[k];
    // Without a piece there is no name for the file, so nothing is created.
    if (!first)
        return;
    const char* inputData = App().dirs ? App().dirs->inputData : "C:\\";
    const std::string path = InFolder(inputData, SafeBaseName(first->name5), ".cut");
    char job[500] = "", text[100] = "";
    snprintf(job, sizeof job, "%s%s", first->name5 ? first->name5 : "", ".cut");
    snprintf(text, sizeof text, "%s", first->name4 ? first->name4 : "");
    if (FileExists(path) && !MayOverwrite(parent, path))
        return;
    // The file is built under a temporary name next to the target and takes its place only at
    // Commit, so a failed write does not cost the operator the existing file.
    sv::TempFileBeside temp(path);
    if (!temp.CreateClosed()) {
        log_debug("OM_DIGIT->Digitizing,%s cannot be created", path.c_str());
        return;
    }
    bool ok = false;
    {
        // The inner scope ends the writer before Commit, so the temporary file is no longer open
        // when it is moved into place.
        DRV_PltCut writer;
        // Create wants a writable char pointer, hence the copy of the path.
        std::string file = temp.Path();
        writer.Create(&file[0]);
        if (writer.CLS_File::IsOpen()) {
            writer.Lock(0, -1);  // one lock for the whole file, not one per record
            // The job record is first written with 0 pieces, because the number is known only
            // after the loop; it is written again below with the real count.
            ok = writer.W_Job(job, text, 0, -25, 5) == 1;
            int written = 0;
            for (int32_t k = 0; ok && k < count; ++k)
                if (IsDigitizedPiece(records[k])) {
                    HN_CLS_IOKUS& piece = const_cast<HN_CLS_IOKUS&>(records[k]);
                    ok = writer.WriteKus(piece, 1, 0) != 0;
                    written += ok ? 1 : 0;
                }
            // After a failed piece, ok is false and none of these closing steps runs.
            ok = ok && writer.W_Job(job, text, written, -25, 5) == 1 && writer.W_JobEnd() == 1 &&
                 writer.W_FileEnd() == 1 && writer.Flush() == 1;
        }
        writer.Close();
    }
    if (!ok || !temp.Commit())
        log_debug("OM_DIGIT->Digitizing,%s cannot be written", path.c_str());
}

}  // namespace

// Writes one digitized material to its own ".mth" file in the material folder. If the operator
// declines to overwrite, it ends without a message; a real failure is reported in a box.
void StoreDigitizedMaterial(const HN_CLS_IOKUS& record)
{
    const char w = record.name3 ? record.name3[0] : '\0';
    std::string name;
    // Only the top byte of flags counts. With 0x01000000 and a name3 starting with 'L' the file is
    // DefaultL.mth; with 0x00FFFFFF the shift gives 0 and the record's name1 is used.
    if ((record.flags >> 24) != 0 && w == 'L')
        name = "DefaultL";
    else if ((record.flags >> 24) != 0 && w == 'R')
        name = "DefaultR";
    else
        name = SafeBaseName(record.name1);
    const char* folder = App().dirs ? App().dirs->material : "C:\\";
    const std::string path = InFolder(folder, name, ".mth");
    HWND owner = App().mainWindow;
    if (FileExists(path) && !MayOverwrite(owner, path))
        return;
    // Stays false when the temporary file cannot be created or the driver throws, so one check at
    // the end covers these cases and a failed Commit.
    bool ok = false;
    sv::TempFileBeside temp(path);
    if (temp.CreateClosed()) {
        try {
            DRV_Material material;
            std::string file = temp.Path();
            material.CreateF2(&file[0]);
            material.PutMaterial(const_cast<HN_CLS_IOKUS*>(&record));
            material.Close();
            ok = true;
        } catch (const DRV_Material::TEMemory&) {
            sv::ReportCurrentException("material file");
        } catch (const DRV_Material::TERange&) {
            sv::ReportCurrentException("material file");
        } catch (const DRV_Material::TEOpen&) {
            sv::ReportCurrentException("material file");
        } catch (const DRV_Material::TEWrite&) {
            sv::ReportCurrentException("material file");
        } catch (const DRV_Material::TEFormat&) {
            sv::ReportCurrentException("material file");
        } catch (const DRV_Material::TERead&) {
            sv::ReportCurrentException("material file");
        }
        ok = ok && temp.Commit();
    }
    if (!ok) {
        log_debug("OM_DIGIT->Digitizing,material %s not written", path.c_str());
        MessageBeep(UINT(-1));
        MessageBoxA(owner, LangText(12522, "Error in writing to material").c_str(), nullptr, MB_ICONEXCLAMATION | MB_OK);
    }
}

namespace OM_DIGIT {

// Runs the station and stores its results side by side: first each material in its own file, then
// all pieces of that side together in one cut file.
void Digitizing(HWND parent)
{
    log_debug("OM_DIGIT->Digitizing,Start");
    sv::ScopedModule station(LoadOmModule(OmModule::Digit));
    HandDgtFn handDgt = nullptr;
    if (station) {
        log_debug("OM_DIGIT->Digitizing,loaded Module");
        handDgt = Entry<HandDgtFn>(station.Get(), "HandDgt");
    }
    if (handDgt) {
        sv::ScopedWaitCursor wait;
        // Declared after the module, so it is destroyed first: the station's records are freed
        // while its module is still loaded.
        DigitCall call(parent, false);
        log_debug("OM_DIGIT->Digitizing,Start Module");
        const int32_t result = handDgt(&call.block, "-1");
        log_debug("OM_DIGIT->Digitizing,Stop Module");
        // HandDgt reports failure with 0, the reverse of the tablet's Digitise.
        if (!result) {
            log_debug("OM_DIGIT->Digitizing,error in Module");
            MessageBeep(UINT(-1));
            MessageBeep(UINT(-1));
        } else {
            const int sides = call.areas[1].result ? 2 : 1;
            for (int side = 0; side < sides; ++side) {
                const HN_CLS_IOKUS* records = call.results[side];
                // Without an array the side counts as empty, whatever the count field says.
                const int32_t count = records ? call.areas[side].resultCount : 0;
                const char* which = side ? "RIGHT" : "LEFT";
                int materials = 0, pieces = 0;
                for (int32_t k = 0; k < count; ++k) {
                    materials += IsDigitizedMaterial(records[k]) ? 1 : 0;
                    pieces += IsDigitizedPiece(records[k]) ? 1 : 0;
                }
                log_debug("OM_DIGIT->Digitizing, NumMaterials from module(%s):%d", which, materials);
                for (int32_t k = 0; k < count; ++k)
                    if (IsDigitizedMaterial(records[k]))
                        StoreDigitizedMaterial(records[k]);
                // Tested here so that a side with materials only is not logged as storing pieces.
                if (pieces) {
                    log_debug("OM_DIGIT->Digitizing,store any kus from module(%s):%d", which, pieces);
                    WriteDigitizedPieces(parent, records, count);
                }
            }
        }
    }
    log_debug("OM_DIGIT->Digitizing,Stop");
}

// Uses the same export as Digitizing with the calibration flag set and no result slots. It returns
// 1 even when the module is missing or reports an error; the operator hears a failed run only as
// two beeps.
int Calibration(HWND parent)
{
    log_debug("OM_DIGIT->Calibration,Start");
    sv::ScopedModule station(LoadOmModule(OmModule::Digit));
    if (HandDgtFn handDgt = Entry<HandDgtFn>(station.Get(), "HandDgt")) {
        sv::ScopedWaitCursor wait;
        log_debug("OM_DIGIT->Calibration,loaded Module");
        DigitCall call(parent, true);
        log_debug("OM_DIGIT->Calibration,start module");
        const int32_t result = handDgt(&call.block, "-1");
        log_debug("OM_DIGIT->Calibration,stop Module");
        if (!result) {
            log_debug("OM_DIGIT->Calibration,error in Module");
            MessageBeep(UINT(-1));
            MessageBeep(UINT(-1));
        }
    }
    log_debug("OM_DIGIT->Calibration,Stop");
    return 1;
}

int Property(HWND parent)
{
    log_debug("OM_DIGIT->Property,Start");
    sv::ScopedModule station(LoadOmModule(OmModule::Digit));
    // The last argument is 1 for an operator without rights, the same value that goes into the
    // block's restricted field for a run.
    if (DigitPropertiesFn properties = Entry<DigitPropertiesFn>(station.Get(), "Properties"))
        properties(parent, g_Language.GetLanguage(), (CurrentHasRights() ? 0 : 1));
    log_debug("OM_DIGIT->Property,Stop");
    return 1;
}

}  // namespace OM_DIGIT

namespace OM_TABLET_DIGITIZE {

int Digitizing(HWND parent)
{
    log_debug("OM_TABLET_DIGITIZE->Digitizing,Start");
    sv::ScopedModule tablet(LoadOmModule(OmModule::Tablet));
    DigitiseFn digitise = nullptr;
    if (tablet) {
        log_debug("OM_TABLET_DIGITIZE->Digitizing,loaded Module");
        digitise = Entry<DigitiseFn>(tablet.Get(), "Digitise");
    }
    if (digitise) {
        sv::ScopedWaitCursor wait;
        // The tablet returns the piece in this record, reached through the pointer in the block,
        // so it must live until the cut file has been written from it.
        CLS_IOKUS record;
        DigitiseParams block{};
        block.parent = parent;
        block.language = g_Language.GetLanguage();
        block.title = "Sarvel - Digitize";
        block.flags = 0x50000;
        block.option = 1;
        block.record = &record;
        log_debug("OM_TABLET_DIGITIZE->Digitizing,Start Module");
        const int result = digitise(&block);
        log_debug("OM_TABLET_DIGITIZE->Digitizing,Stop Module");
        // Here 0 means success.
        if (result != 0) {
            log_debug("OM_TABLET_DIGITIZE->Digitizing,error in Module");
            MessageBeep(UINT(-1));
            MessageBeep(UINT(-1));
        } else if (record.outlineCount > 0) {
            // Reached only with at least one outline. A run that ends without one stores nothing
            // and gives no signal.
            record.pieceNumber = 1;
            log_debug("OM_TABLET_DIGITIZE->Digitizing,store iokus to CUT file from module");
            // An empty name is kept empty, because SafeBaseName would turn it into "unnamed"; the
            // file is then simply "_TempDigi.CUT".
            const std::string name = record.name1 && *record.name1 ? SafeBaseName(record.name1) : std::string();
            const std::string path = CreateFreeFile(TempFolder() + "_TempDigi" + name, ".CUT");
            if (!path.empty() && WriteTabletPiece(path, record)) {
                HWND main = App().mainWindow ? App().mainWindow : parent;
                // Sent, not posted: the call returns only after the command was handled, so the
                // pointer into path stays valid throughout the import.
                SendMessageA(main, WM_COMMAND, kCmdImportCutFile, reinterpret_cast<LPARAM>(path.c_str()));
            } else {
                log_debug("OM_TABLET_DIGITIZE->Digitizing,%s cannot be written", path.c_str());
                // CreateFreeFile has already created the file, so a failed write would otherwise
                // leave an empty or partial one in the temp folder.
                if (!path.empty())
                    DeleteFileA(path.c_str());
                MessageBeep(MB_ICONHAND);
            }
        }
    }
    log_debug("OM_TABLET_DIGITIZE->Digitizing,Stop");
    return 1;
}

}  // namespace OM_TABLET_DIGITIZE

// Reads the job names of the nesting station. The list is emptied first, so after false it holds
// nothing; true with an empty list means the table itself had no entries.
bool CutterMaterialJobs(HWND, std::vector<std::string>& jobs)
{
    jobs.clear();
    sv::ScopedModule station(LoadOmModule(OmModule::Nest));
    GetMaterialTableFn table = Entry<GetMaterialTableFn>(station.Get(), "GetMaterialTable");
    if (!table)
        return false;
    std::vector<CLS_String> names(30);
    // One slot more than there are names; the last one stays null.
    CLS_String* slots[31] = {};
    for (int i = 0; i < 30; ++i)
        slots[i] = &names[size_t(i)];
    const int32_t n = table(nullptr, slots, 30);
    if (n < 0) {
        MessageBeep(UINT(-1));
        return false;
    }
    // The returned number may exceed the room offered: for 35 only the first 30 names are taken. A
    // name without text becomes an empty entry, which keeps the positions.
    for (int32_t i = 0; i < n && i < 30; ++i)
        jobs.push_back(names[size_t(i)].c_str() ? names[size_t(i)].c_str() : "");
    return true;
}

// Opens the database. With a record it starts from that material and changes it only if the result
// is 1; with null nothing is handed in or copied back.
int RunMaterialDatabase(HWND parent, PIECE_INFO* record, const std::vector<std::string>* jobs)
{
    sv::ScopedModule database(LoadOmModule(OmModule::Material));
    using SVBaseFn = int (*)(SVBaseParams*);
    SVBaseFn svBase = Entry<SVBaseFn>(database.Get(), "SVBase");
    if (!svBase)
        return 0;
    const std::string folder = ProgramFolder();
    // The block stores bare pointers into these strings, so they are named variables that last
    // until svBase returns.
    const std::string classTable = folder + "DILCE.DBF";
    const std::string materialTable = folder + "MATERIAL.DBF";
    char status[129] = "Ombrel";
    // A set operator name replaces the default and is cut to 128 characters plus the NUL.
    if (const char* name = CurrentOperatorName(); name && *name)
        lstrcpynA(status, name, int(sizeof status));
    const size_t count = jobs ? jobs->size() : 0;
    // The names go over as one block of 128-byte slots with a zeroed slot at the end: 3 jobs take
    // 512 bytes and the third starts at offset 256. Longer names are cut to 127 characters. If the
    // allocation fails, the database opens without jobs.
    char* list = jobs ? static_cast<char*>(SvHeapAlloc((count + 1) * 128)) : nullptr;
    if (list) {
        memset(list, 0, (count + 1) * 128);
        for (size_t i = 0; i < count; ++i)
            lstrcpynA(list + i * 128, (*jobs)[i].c_str(), 128);
    }
    SVBaseParams block{};
    block.hwndParent = parent;
    block.wLanguage = g_Language.GetLanguage();
    block.pszTitle = "Sarvel Material database";
    block.dwFlags = SVBASE_DISABLE_OWNER;
    block.pszClassTable = classTable.c_str();
    block.pszMaterialTable = materialTable.c_str();
    block.pszOperator = status;
    block.pszNestAreaFile = nullptr;
    block.dwReserved = 1;
    block.pJobNames = list;
    block.nJobNames = list ? int32_t(count) : 0;
    if (record)
        block.Material = *record;
    // Cleared beforehand so that a call which leaves the field alone counts as not confirmed.
    block.nResult = 0;
    // The return value is not used; the outcome is read from nResult.
    svBase(&block);
    if (list)
        SvHeapFree(list);
    if (block.nResult == 1 && record)
        *record = block.Material;
    return block.nResult == 1 ? 1 : 0;
}

// If the job table cannot be read, the database still opens, just without job names.
void OpenMaterialDatabase(HWND parent)
{
    std::vector<std::string> jobs;
    const bool haveJobs = CutterMaterialJobs(parent, jobs);
    RunMaterialDatabase(parent, nullptr, haveJobs ? &jobs : nullptr);
}

// Sends copies of the chosen piece variants through the editor and puts the changed ones back into
// the current order. Returns the editor's result if at least one variant was taken over, otherwise
// 0, so 0 also covers a run that changed nothing.
int EditOrderPieces(HWND parent)
{
    log_debug("editor->Edit,Start");
    CLS_Order* order = App().currentOrder;
    if (!IsEditorModulePresent() || !order || !order->pieces->GetCount()) {
        log_debug("editor->Edit,Stop");
        return 0;
    }
    // The variants of the selected pieces (table order), or of the current piece.
    CLS_OrderPieces& pieces = *order->pieces;
    // Remembers where each input came from. The same index is used in where, inputs, outputs and
    // changed, which is how an edited shape finds its way back to its piece.
    struct Input {
        int piece, variant;
    };
    std::vector<Input> where;
    // With pieces 0 and 2 selected, having 2 and 3 variants, the list is (0,0), (0,1), (2,0),
    // (2,1), (2,2) and count is 5.
    for (uint32_t i = 0; i < pieces.GetCount(); ++i)
        if (pieces.IsSelected(int(i)) == 1)
            for (int v = 0; v < pieces.GetPiece(int(i))->GetVariantCount(); ++v)
                where.push_back({int(i), v});
    if (where.empty())
        if (CLS_OrderPiece* current = pieces.GetPiece(pieces.current))
            for (int v = 0; v < current->GetVariantCount(); ++v)
                where.push_back({pieces.current, v});
    const int32_t count = int32_t(where.size());
    auto** inputs = static_cast<CLS_IOKUS**>(SvHeapAlloc((where.size() + 1) * sizeof(CLS_IOKUS*)));
    if (!inputs || !count) {
        SvHeapFree(inputs);
        log_debug("editor->Edit,Stop");
        return 0;
    }
    // The cleanup deletes all count entries. If making a copy runs out of memory, the entries not
    // reached yet have to be null for that.
    memset(inputs, 0, (where.size() + 1) * sizeof(CLS_IOKUS*));
    int result = 0;
    try {
        // The editor works on copies, so the order changes only where ReplaceGeometry is called
        // below.
        for (size_t k = 0; k < where.size(); ++k)
            inputs[k] = new CLS_IOKUS(*pieces.GetVariant(where[k].piece, where[k].variant));
        sv::ScopedModule editor(LoadOmModule(OmModule::Editor));
        EditPieceFn edit = Entry<EditPieceFn>(editor.Get(), "EditPiece");
        if (edit) {
            log_debug("editor->Edit,loaded Module");
            sv::ScopedWaitCursor wait;
            // This export is optional; without it the editor is started all the same.
            if (EditorSetLanguageFn language = Entry<EditorSetLanguageFn>(editor.Get(), "SetLanguage"))
                language(1033, 1);
            // Both arrays are set by the editor through the block and released here, also when
            // nothing was taken over.
            CLS_IOKUS* outputs = nullptr;
            int32_t* changed = nullptr;
            EditPieceParams block{};
            block.parent = parent;
            block.title = "";
            block.flags = EditPieceParams::FLAG_POINT_MENU;
            block.inPieces = inputs;
            block.outPieces = &outputs;
            block.outOk = &changed;
            block.count = count;
            block.brand = om::kRoot;
            block.product = om::kProduct;
            log_debug("editor->Edit,Start Module");
            result = edit(&block);
            log_debug("editor->Edit,Stop Module");
            int taken = 0;
            if (result && outputs && block.countOut > 0) {
                // Bounded by both counts: with 5 pieces in and 6 out, the first five are matched
                // by index and the sixth is only reported. Variants not marked as changed are
                // skipped.
                for (int32_t k = 0; k < count && k < block.countOut; ++k)
                    if (changed && changed[k] &&
                        pieces.ReplaceGeometry(outputs[k], where[size_t(k)].piece, where[size_t(k)].variant) >= 0) {
                        // Marked only after the new geometry was accepted; a negative result
                        // leaves the piece as it was.
                        pieces.GetPiece(where[size_t(k)].piece)->edited = 1;
                        ++taken;
                    }
                // Pieces added in the editor have no source cut file an order could keep them in.
                if (block.countOut > count) {
                    std::string text = LangText(12518, "%d piece(s) added in the editor were left out.");
                    const size_t at = text.find("%d");
                    if (at != std::string::npos)
                        text.replace(at, 2, std::to_string(block.countOut - count));
                    MessageBoxA(parent, text.c_str(), LangText(12519, "Piece editor").c_str(), MB_ICONINFORMATION | MB_OK);
                }
            }
            for (int32_t k = 0; outputs && k <= block.countOut; ++k)
                outputs[k].Free();
            SvHeapFree(outputs);
            SvHeapFree(changed);
            if (!result) {
                log_debug("editor->Edit,error in Module");
                MessageBeep(UINT(-1));
                MessageBeep(UINT(-1));
            }
            if (!taken)
                result = 0;
        }
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    // Runs after success, failure and an exception alike.
    for (int32_t k = 0; k < count; ++k)
        delete inputs[k];
    SvHeapFree(inputs);
    log_debug("editor->Edit,Stop");
    return result;
}
