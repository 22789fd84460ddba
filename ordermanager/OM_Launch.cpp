#include "OM_Launch.h"
#include "OM_App.h"
#include "OM_Commands.h"
#include "OM_Modules.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "drivers/cutfile/Pltcut.h"
#include "materialdb/SVBaseParams.h"
#include "nesting/SVNestApi.h"
#include "pieceeditor/EditPieceParams.h"
#include "runtime/Log.h"
#include "tablet/DigitiseParams.h"
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

template <class Fn> Fn Entry(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

std::string TextOr(uint16_t id, const char* fallback)
{
    const char* s = LangLoadString(id);
    return s && *s ? s : fallback;
}

std::string TempFolder()
{
    char folder[2000] = "";
    const DWORD n = GetTempPathA(sizeof folder, folder);
    if (!n || n >= sizeof folder)
        return "C:\\";
    return folder;
}

// The first free name of stem + ext (then stem-1, stem-2 ...), created empty so that no other
// writer takes it; empty when none could be created.
std::string CreateFreeFile(const std::string& stem, const char* ext)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string path = n ? stem + "-" + std::to_string(n) + ext : stem + ext;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return path;
        }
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
    const bool ok = writer.W_Job(path.c_str(), job, 1, -25, 5) == 1 && writer.WriteKus(record, 1, 0) != 0 &&
                    writer.W_JobEnd() == 1 && writer.W_FileEnd() == 1 && writer.Flush() == 1;
    writer.Close();
    return ok ? 1 : 0;
}

}  // namespace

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
    if (base.size() > 64)
        base.resize(64);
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
        WaitCursor wait;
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
        if (result != 0) {
            log_debug("OM_TABLET_DIGITIZE->Digitizing,error in Module");
            MessageBeep(UINT(-1));
            MessageBeep(UINT(-1));
        } else if (record.outlineCount > 0) {
            record.pieceNumber = 1;
            log_debug("OM_TABLET_DIGITIZE->Digitizing,store iokus to CUT file from module");
            const std::string name = record.name1 && *record.name1 ? SafeBaseName(record.name1) : std::string();
            const std::string path = CreateFreeFile(TempFolder() + "_TempDigi" + name, ".CUT");
            if (!path.empty() && WriteTabletPiece(path, record)) {
                HWND main = App().mainWindow ? App().mainWindow : parent;
                SendMessageA(main, WM_COMMAND, kCmdImportCutFile, reinterpret_cast<LPARAM>(path.c_str()));
            } else {
                log_debug("OM_TABLET_DIGITIZE->Digitizing,%s cannot be written", path.c_str());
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

bool CutterMaterialJobs(HWND, std::vector<std::string>& jobs)
{
    jobs.clear();
    sv::ScopedModule station(LoadOmModule(OmModule::Nest));
    GetMaterialTableFn table = Entry<GetMaterialTableFn>(station.Get(), "GetMaterialTable");
    if (!table)
        return false;
    std::vector<CLS_String> names(30);
    CLS_String* slots[31] = {};
    for (int i = 0; i < 30; ++i)
        slots[i] = &names[size_t(i)];
    const int32_t n = table(nullptr, slots, 30);
    if (n < 0) {
        MessageBeep(UINT(-1));
        return false;
    }
    for (int32_t i = 0; i < n && i < 30; ++i)
        jobs.push_back(names[size_t(i)].c_str() ? names[size_t(i)].c_str() : "");
    return true;
}

int RunMaterialDatabase(HWND parent, PIECE_INFO* record, const std::vector<std::string>* jobs)
{
    sv::ScopedModule database(LoadOmModule(OmModule::Material));
    using SVBaseFn = int (*)(SVBaseParams*);
    SVBaseFn svBase = Entry<SVBaseFn>(database.Get(), "SVBase");
    if (!svBase)
        return 0;
    const std::string folder = ProgramFolder();
    const std::string classTable = folder + "DILCE.DBF";
    const std::string materialTable = folder + "MATERIAL.DBF";
    char status[129] = "Ombrel";
    if (const char* name = CurrentOperatorName(); name && *name)
        lstrcpynA(status, name, int(sizeof status));
    const size_t count = jobs ? jobs->size() : 0;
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
    block.nResult = 0;
    svBase(&block);
    if (list)
        SvHeapFree(list);
    if (block.nResult == 1 && record)
        *record = block.Material;
    return block.nResult == 1 ? 1 : 0;
}

void OpenMaterialDatabase(HWND parent)
{
    std::vector<std::string> jobs;
    const bool haveJobs = CutterMaterialJobs(parent, jobs);
    RunMaterialDatabase(parent, nullptr, haveJobs ? &jobs : nullptr);
}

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
    struct Input {
        int piece, variant;
    };
    std::vector<Input> where;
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
    memset(inputs, 0, (where.size() + 1) * sizeof(CLS_IOKUS*));
    int result = 0;
    try {
        for (size_t k = 0; k < where.size(); ++k)
            inputs[k] = new CLS_IOKUS(*pieces.GetVariant(where[k].piece, where[k].variant));
        sv::ScopedModule editor(LoadOmModule(OmModule::Editor));
        EditPieceFn edit = Entry<EditPieceFn>(editor.Get(), "EditPiece");
        if (edit) {
            log_debug("editor->Edit,loaded Module");
            WaitCursor wait;
            if (EditorSetLanguageFn language = Entry<EditorSetLanguageFn>(editor.Get(), "SetLanguage"))
                language(1033, 1);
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
                for (int32_t k = 0; k < count && k < block.countOut; ++k)
                    if (changed && changed[k] &&
                        pieces.ReplaceGeometry(outputs[k], where[size_t(k)].piece, where[size_t(k)].variant) >= 0) {
                        pieces.GetPiece(where[size_t(k)].piece)->edited = 1;
                        ++taken;
                    }
                // Pieces added in the editor have no source cut file an order could keep them in.
                if (block.countOut > count) {
                    std::string text = TextOr(12518, "%d piece(s) added in the editor were left out.");
                    const size_t at = text.find("%d");
                    if (at != std::string::npos)
                        text.replace(at, 2, std::to_string(block.countOut - count));
                    MessageBoxA(parent, text.c_str(), TextOr(12519, "Piece editor").c_str(), MB_ICONINFORMATION | MB_OK);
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
    for (int32_t k = 0; k < count; ++k)
        delete inputs[k];
    SvHeapFree(inputs);
    log_debug("editor->Edit,Stop");
    return result;
}
