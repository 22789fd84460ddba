// The cutting interface: construction, language, errors and the members that forward to the
// driver.
#include "cutting/DRV_O_DERODA.h"

#include "cutting/driver/DRV_O_MaterialTable.h"

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Loader.h"
#include "cutting/output/DRV_O_Output.h"

#include "common/CLS_Language.h"
#include "common/OPT_RegOptions.h"
#include "common/SvHeap.h"
#include "runtime/YRDLLMain.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {
// Keeps the state of one interface object and passes calls on to the model driver in m_driver.
// Members that need the driver first ask AcceptQuestion, which fails with code 1 while there is
// none; many then turn the driver's own code into an API code through SetRetInfo. Lengths come
// from the driver in micrometres and leave through ToUnits. The constructor loads the VCD list
// from the registry, and settings such as the paths are kept here even without a driver. A later
// call may overwrite the kept error, so a caller has to read it at once.
const long SERIAL_NUMBER = 30300;

// The older key whose VCD numbers a list last opened below version 303 adopts.
void AdoptOlderNumbers(const char* productKey, int32_t* table)
{
    std::string path = std::string("Software\\Harnot\\") + productKey + "\\VCD";
    HKEY key;
    // No older key means nothing to adopt, and the table stays as it is.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        char name[3000];
        DWORD size = sizeof(name);
        LONG r = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS)
            continue;
        // The number starts at the fourth character: "VCD12" sets flag 12, while "VCDx" is passed
        // over.
        if (size >= 4 && name[2] == 'D' && name[3] >= '0' && name[3] <= '9') {
            int n = atoi(name + 3);
            // The table has 100 flags, so a name such as "VCD100" must not be written.
            if (n >= 0 && n < 100)
                table[n] = 1;
        }
    }
    RegCloseKey(key);
}

// The string of an API code.
uint16_t TextId(int32_t code)
{
    switch (code) {
    case -1:
        return 1124;
    case 2:
        return 1125;
    case 4:
        return 1126;
    case 5:
        return 1127;
    case 6:
        return 1128;
    case 16:
        return 1129;
    case 17:
        return 1130;
    case 19:
        return 1131;
    case 20:
        return 1132;
    case 21:
        return 1133;
    case 22:
        return 1134;
    case 23:
        return 1135;
    case 25:
        return 1136;
    case 32:
        return 1137;
    case 33:
        return 1138;
    case 34:
        return 1175;
    case 35:
        return 1176;
    case 36:
        return 1181;
    // Codes without a string of their own, among them 0, 1, 3, 7 and 24, share this one.
    default:
        return 1123;
    }
}

// With units MM, 2500 gives 2.5. Callers must test for the driver's failure value -1 before they
// convert, since it would come out as -0.001 and no longer be recognised.
float ToUnits(MTH_Units::UNITS units, float micrometres)
{
    MTH_Units u(MTH_Units::MM);
    return u.Convert(MTH_Units::MM_1000, units, micrometres);
}
}  // namespace

// A constructor returns no result, so a failed allocation or registry open shows only as code 16
// in GetError, with the VCD count at 0.
DRV_O_DERODA::DRV_O_DERODA(const char* deviceText, const char* brandRoot, const char* productKey,
                           MTH_Units::UNITS units)
    : m_calibrateFn(DRV_O_CALIB_BUILTIN),
      m_materialTable(nullptr),
      m_calibUserValue(0),
      m_lastError(0),
      m_selectedVCD(-1),
      m_typeCode(0),
      m_productKey(productKey ? productKey : ""),
      m_brandRoot(brandRoot ? brandRoot : ""),
      m_driver(nullptr),
      m_jobPath(nullptr),
      m_materialPath(nullptr),
      m_units(units),
      m_label(),
      m_vcdCount(0),
      m_infoVCD(),
      m_vcdTable(nullptr),
      m_workMode(1)
{
    // Cuts a longer text to 30 characters and always ends it with a null.
    snprintf(m_deviceText, sizeof(m_deviceText), "%s", deviceText ? deviceText : "");
    m_label.LabelWriter = 0;
    m_vcdTable = SvHeapAllocArray<int32_t>(100);
    if (!m_vcdTable) {
        m_lastError = 16;
        m_vcdCount = 0;
    } else {
        std::unique_ptr<OPT_RegOptions> reg(
            new (std::nothrow) OPT_RegOptions(m_brandRoot.c_str(), m_productKey.c_str(), "VCD"));
        if (!reg || !reg->IsValid()) {
            m_lastError = 16;
            m_vcdCount = 0;
        } else {
            m_vcdCount = static_cast<int32_t>(reg->GetDword("numVCD", 0, 1));
            // 400 bytes are the 100 flags of four bytes each.
            reg->GetBinary("AccessVCD", m_vcdTable, 400, m_vcdTable, 400, 1);
            // Runs for a list without a stored version too, which reads as 0. Below, 30300 is
            // stored as the version, so the next construction skips the adoption; the test must
            // therefore come before that write.
            if (reg->GetDword("Version", 0, 1) < 303) {
                AdoptOlderNumbers(m_productKey.c_str(), m_vcdTable);
                reg->WriteBinary("AccessVCD", m_vcdTable, 400, 1);
            }
            reg->WriteDword("Version", static_cast<DWORD>(GetSerialNumber()), 1);
        }
    }
    m_materialTable = new (std::nothrow) DRV_O_MaterialTable(m_brandRoot.c_str(), m_productKey.c_str());
    if (!m_materialTable) {
        m_lastError = 16;
        m_vcdCount = 0;
    }
}

DRV_O_DERODA::~DRV_O_DERODA()
{
    // The driver goes first, while the paths and the material table still exist.
    delete m_driver;
    SvHeapFree(m_jobPath);
    SvHeapFree(m_materialPath);
    SvHeapFree(m_vcdTable);
    delete m_materialTable;
}

// The runtime's language is set even when loading the strings fails; the result tells only of the
// loading.
int DRV_O_DERODA::SetLanguage(uint16_t language)
{
    YRDLLSetLanguage(language);
    return g_Language.Load(language, 1);
}

// Also clears the kept error, so a caller that wants the code must ask GetError first.
long DRV_O_DERODA::GetSerialNumber()
{
    m_lastError = 0;
    return SERIAL_NUMBER;
}

int32_t DRV_O_DERODA::GetError()
{
    return m_lastError;
}

const char* DRV_O_DERODA::GetErrorTxt(int32_t code)
{
    return LangKeptText(TextId(code), "Undefined error.");
}

// The gate before each use of m_driver: 0 with code 1 when there is no driver, else 1 with the
// kept error cleared. Code after a 1 may use m_driver without a test of its own.
int DRV_O_DERODA::AcceptQuestion()
{
    if (!m_driver) {
        m_lastError = 1;
        return 0;
    }
    m_lastError = 0;
    return 1;
}

// Turns a driver or output code into the API code for GetError. Several driver codes can share
// one: -1008, -907 and -902 all become 2. Returns 1 for a positive code, else 0.
int DRV_O_DERODA::SetRetInfo(int driverCode)
{
    m_lastError = 0;
    // 0 does not count as success; it falls through to the default and becomes -1.
    if (driverCode > 0)
        return 1;
    int32_t api;
    switch (driverCode) {
    case -1020:
    case -805:
        api = 23;
        break;
    case -1012:
        api = 34;
        break;
    case -1011:
        api = 33;
        break;
    case -1010:
        api = 32;
        break;
    case -1009:
        api = 20;
        break;
    case -1008:
    case -907:
    case -902:
        api = 2;
        break;
    case -1007:
    case -904:
    case -802:
        api = 17;
        break;
    case -1006:
    case -1003:
    case -900:
        api = 19;
        break;
    case -1005:
        api = 4;
        break;
    case -1004:
        api = 21;
        break;
    case -1002:
        api = 5;
        break;
    case -1001:
    case -901:
    case -801:
        api = 16;
        break;
    case -1000:
    case -800:
        api = 22;
        break;
    case -906:
        api = 7;
        break;
    case -905:
        api = 24;
        break;
    case -903:
        api = 35;
        break;
    default:
        api = -1;
    }
    m_lastError = api;
    return 0;
}

int DRV_O_DERODA::Dummy()
{
    m_lastError = 3;
    return 0;
}

// Points into m_reason, so the text is good only until the next ConnectDriver or CloseDriver
// replaces it. A null string is turned into "", so callers need no null test.
const char* DRV_O_DERODA::GetErrorReason()
{
    return m_reason.c_str() ? m_reason.c_str() : "";
}

// Uses m_driver without a test, so AcceptQuestion must have passed. A result of 0 or less is
// replaced by 0 and the driver's code is mapped; only E_NOLIB adds a reason.
int DRV_O_DERODA::LoaderResult(int r)
{
    if (r > 0)
        return r;
    const int code = m_driver->GetError();
    SetRetInfo(code);
    if (code == DRV_O_Output::E_NOLIB)
        m_reason = CLS_String(DRV_O_LoaderRefusal());
    return 0;
}

int DRV_O_DERODA::ConnectDriver(HWND owner, int previewFlag)
{
    // Cleared before the driver is asked for, so that a call that fails for want of one does not
    // show the reason of an earlier failure.
    m_reason = CLS_String("");
    if (!AcceptQuestion())
        return 0;
    // Must come before the call that may load the library; LoaderResult would otherwise report the
    // refusal of an earlier attempt.
    DRV_O_ForgetLoaderRefusal();
    return LoaderResult(m_driver->Connect(m_selectedVCD, owner, previewFlag));
}

// Ends the connection only: the driver object stays in m_driver and can be asked further.
int DRV_O_DERODA::CloseDriver()
{
    m_reason = CLS_String("");
    if (!AcceptQuestion())
        return 0;
    DRV_O_ForgetLoaderRefusal();
    return LoaderResult(m_driver->Close());
}

int DRV_O_DERODA::Stop()
{
    if (!AcceptQuestion())
        return 0;
    int r = m_driver->Stop();
    if (r > 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

// Returns 0 when there is no driver or it has no output channel. The driver and its channel must
// stay in place while this runs, as the pointer taken here is used after the test.
int DRV_O_DERODA::CancelOutput(int stop)
{
    // No question asked and no error set: the run's thread owns those.
    DRV_O_Output* out = m_driver ? m_driver->GetOutput() : nullptr;
    if (!out)
        return 0;
    out->CancelWrite(stop != 0);
    return 1;
}

// Leaves the kept error alone, so that asking for the counts does not disturb the code of another
// call. Either pointer may be null; when 0 is returned neither target is written.
int DRV_O_DERODA::GetOutputCounts(uint64_t* taken, uint64_t* left)
{
    DRV_O_Output* out = m_driver ? m_driver->GetOutput() : nullptr;
    if (!out)
        return 0;
    if (taken)
        *taken = out->GetTaken();
    if (left)
        *left = out->GetLeft();
    return 1;
}

int DRV_O_DERODA::SetWMode(int mode)
{
    // Any value but 0 becomes 1. No driver is needed, and the kept error is not touched.
    m_workMode = mode != 0 ? 1 : 0;
    return 1;
}

int DRV_O_DERODA::SetUsePreview(int on)
{
    if (!AcceptQuestion())
        return 0;
    int r = m_driver->SetUsePreview(on);
    if (r > 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::SetLineTypeSupport(int on)
{
    if (!AcceptQuestion())
        return 0;
    // The driver's result goes back as it is; a failure here sets no API code.
    return m_driver->SetLineTypeSupport(on);
}

int DRV_O_DERODA::SetPenUPDOWN(int tool, LineType type, int flag)
{
    if (!AcceptQuestion())
        return 0;
    // The flag is cut to one byte, so 256 would arrive as 0. Only a result of 0 counts as failure
    // here, not a negative one.
    int r = m_driver->SetPenUPDOWN(static_cast<uint32_t>(tool), type, static_cast<uint8_t>(flag));
    if (r != 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

// Without a driver the function is still kept and 1 is returned, with code 1 left in GetError; the
// result alone does not show whether a driver took it.
int DRV_O_DERODA::SetCalibrateFn(DRV_O_CalibrateFn fn)
{
    m_lastError = 0;
    if (m_driver)
        m_driver->SetCalibrateFn(fn, 0);
    else
        m_lastError = 1;
    m_calibrateFn = fn;
    return 1;
}

int DRV_O_DERODA::SetCalibrateFn(DRV_O_CalibrateFn fn, long userValue)
{
    m_lastError = 0;
    if (m_driver)
        m_driver->SetCalibrateFn(fn, userValue);
    else
        m_lastError = 1;
    m_calibrateFn = fn;
    // Kept beside the function, whether or not there is a driver to take it now.
    m_calibUserValue = userValue;
    return 1;
}

void DRV_O_DERODA::SetCalibLParam(long userValue)
{
    m_lastError = 0;
    if (m_driver)
        m_driver->SetCalibLParam(userValue);
    else
        m_lastError = 1;
    m_calibUserValue = userValue;
}

int DRV_O_DERODA::SetTimeOut(int seconds)
{
    // Without a driver this gives -1, where most members give 0.
    if (!AcceptQuestion())
        return -1;
    m_driver->SetTimeOut(seconds);
    return 1;
}

namespace {
// Copies before it frees, so a failed copy leaves the old path in place, and a path that is the
// slot's own string is still readable when it is copied.
int KeepPath(char*& slot, const char* path)
{
    char* copy = SvHeapStrDup(path);
    if (!copy)
        return 0;
    SvHeapFree(slot);
    slot = copy;
    return 1;
}
}  // namespace

// Needs no driver. A null path is refused with code 2 and a failed copy with 16; in both cases the
// former path stays.
int DRV_O_DERODA::SetPathJobs(const char* path)
{
    m_lastError = 0;
    if (!path) {
        m_lastError = 2;
        return 0;
    }
    if (!KeepPath(m_jobPath, path)) {
        m_lastError = 16;
        return 0;
    }
    return 1;
}

// A path set here takes precedence in GetMaterialTable over the one the driver reads for itself.
int DRV_O_DERODA::SetPathMaterials(const char* path)
{
    m_lastError = 0;
    if (!path) {
        m_lastError = 2;
        return 0;
    }
    if (!KeepPath(m_materialPath, path)) {
        m_lastError = 16;
        return 0;
    }
    return 1;
}

char* DRV_O_DERODA::GetJobName()
{
    if (!AcceptQuestion())
        return nullptr;
    const char* name = m_driver->GetJobName();
    if (!name) {
        SetRetInfo(m_driver->GetError());
        return nullptr;
    }
    // The string belongs to the driver: despite the type without const, the caller must neither
    // change nor free it.
    return const_cast<char*>(name);
}

// Gives 0 without a driver and -1 when the driver fails, in whatever unit was asked for.
float DRV_O_DERODA::GetBackCutDistance(MTH_Units::UNITS units)
{
    if (!AcceptQuestion())
        return 0.0f;
    float v = m_driver->GetBackCutDistance();
    if (v == -1.0f) {
        SetRetInfo(m_driver->GetError());
        return -1.0f;
    }
    return ToUnits(units, v);
}

float DRV_O_DERODA::GetBackCutAngle()
{
    if (!AcceptQuestion())
        return 0.0f;
    float v = m_driver->GetBackCutAngle();
    if (v == -1.0f) {
        SetRetInfo(m_driver->GetError());
        return -1.0f;
    }
    // An angle, so there is no unit to convert.
    return v;
}

float DRV_O_DERODA::GetMaxLenghtLine(MTH_Units::UNITS units)
{
    if (!AcceptQuestion())
        return 0.0f;
    float v = m_driver->GetMaxLineLength();
    if (v == -1.0f) {
        SetRetInfo(m_driver->GetError());
        return -1.0f;
    }
    return ToUnits(units, v);
}

float DRV_O_DERODA::GetScale()
{
    // The calibration getters below give -1 without a driver, this one 0; the driver's own value
    // is passed on unchecked.
    return AcceptQuestion() ? m_driver->GetScale() : 0.0f;
}
float DRV_O_DERODA::GetCalibrationX()
{
    return AcceptQuestion() ? m_driver->GetCalibrationX() : -1.0f;
}
float DRV_O_DERODA::GetCalibrationY()
{
    return AcceptQuestion() ? m_driver->GetCalibrationY() : -1.0f;
}
float DRV_O_DERODA::GetCalibrationZ()
{
    return AcceptQuestion() ? m_driver->GetCalibrationZ() : -1.0f;
}
float DRV_O_DERODA::GetMoveOriginX(MTH_Units::UNITS units)
{
    // -1 can also be a real offset, so only GetError tells the two apart: 1 without a driver, 0
    // after an answer.
    return AcceptQuestion() ? ToUnits(units, m_driver->GetMoveOriginX()) : -1.0f;
}
float DRV_O_DERODA::GetMoveOriginY(MTH_Units::UNITS units)
{
    return AcceptQuestion() ? ToUnits(units, m_driver->GetMoveOriginY()) : -1.0f;
}
float DRV_O_DERODA::GetMoveOriginZ(MTH_Units::UNITS units)
{
    return AcceptQuestion() ? ToUnits(units, m_driver->GetMoveOriginZ()) : -1.0f;
}

float DRV_O_DERODA::GetOffsetPen(MTH_Units::UNITS units, int tool, LineType type)
{
    if (!AcceptQuestion())
        return 0.0f;
    float v = m_driver->GetOffsetPen(static_cast<uint32_t>(tool), type);
    if (v == -1.0f) {
        SetRetInfo(m_driver->GetError());
        return -1.0f;
    }
    return ToUnits(units, v);
}

int DRV_O_DERODA::GetDirectOffset(int tool, LineType type)
{
    if (!AcceptQuestion())
        return 0;
    int v = m_driver->GetDirectOffset(static_cast<uint32_t>(tool), type);
    // -1 marks the driver's failure; a 0 can be its answer or mean that there is no driver, which
    // GetError shows.
    if (v == -1) {
        SetRetInfo(m_driver->GetError());
        return -1;
    }
    return v;
}

int DRV_O_DERODA::GetRealTool(int tool, LineType type)
{
    return AcceptQuestion() ? m_driver->GetRealTool(static_cast<uint32_t>(tool), type) : 0;
}

int DRV_O_DERODA::GetPenWithoutTool(int tool, LineType type)
{
    return AcceptQuestion() ? m_driver->PenWithoutTool(static_cast<uint32_t>(tool), type) : 0;
}

Label* DRV_O_DERODA::GetLabelGeneration()
{
    if (!AcceptQuestion())
        return nullptr;
    // The one label of this object is filled anew on each call, so the pointer lasts as long as
    // the object, but its content only until the next call. The caller must not free it.
    m_label.LabelWriter = m_driver->GetLabelGeneration();
    return &m_label;
}

int DRV_O_DERODA::GetMetrics()
{
    return AcceptQuestion() ? static_cast<int>(m_driver->GetMetrics()) : 0;
}

float DRV_O_DERODA::GetAreaX(MTH_Units::UNITS units, SizeType size)
{
    if (!AcceptQuestion())
        return 0.0f;
    // Axis 0 is X and 1 is Y. The cast to float keeps whole micrometres exact up to 16777216,
    // about 16.8 m.
    return ToUnits(units, static_cast<float>(m_driver->GetPageArea(0, size)));
}

float DRV_O_DERODA::GetAreaY(MTH_Units::UNITS units, SizeType size)
{
    if (!AcceptQuestion())
        return 0.0f;
    return ToUnits(units, static_cast<float>(m_driver->GetPageArea(1, size)));
}

DRV_O_DERODA::PlotType DRV_O_DERODA::GetPlotSystem()
{
    // 0 is none of the PT_ values, so a caller can tell that there was no driver.
    return AcceptQuestion() ? static_cast<PlotType>(m_driver->GetPlotSystem()) : static_cast<PlotType>(0);
}

int DRV_O_DERODA::ToolSort_GetTool(int position)
{
    return AcceptQuestion() ? m_driver->ToolSort_GetTool(position) : 0;
}

int DRV_O_DERODA::ToolSort_GetToolPause(int position)
{
    return AcceptQuestion() ? m_driver->ToolSort_GetToolPause(position) : 0;
}

int DRV_O_DERODA::ToolSort_GetMaxTools()
{
    return AcceptQuestion() ? m_driver->ToolSort_GetMaxTools() : 0;
}

// Uses the path from SetPathMaterials if there is one, else has the driver find its own. When that
// fails the code is kept, but the driver is still asked for its table, so a table can come back
// with an error set.
MaterialInf* DRV_O_DERODA::GetMaterialTable()
{
    m_lastError = 0;
    if (!AcceptQuestion())
        return nullptr;
    try {
        if (m_materialPath) {
            m_materialTable->SetFile(m_materialPath);
        } else if (!m_driver->ReadMaterialPath()) {
            SetRetInfo(m_driver->GetError());
        }
        MaterialInf* table = m_driver->GetMaterialTable();
        // A null table is an error only when the driver holds a negative code; otherwise the kept
        // error stays as it was.
        if (!table && m_driver->GetError() < 0)
            SetRetInfo(m_driver->GetError());
        return table;
    } catch (int code) {
        // Numbers thrown while the table is read become driver codes first, to use the same
        // mapping: 10 ends as API code 16, 11 as 2, 12 as 17, any other as 19.
        SetRetInfo(code == 10 ? -901 : code == 11 ? -902 : code == 12 ? -904 : -900);
    }
    return nullptr;
}

int DRV_O_DERODA::SetMaterial(int slot)
{
    if (!AcceptQuestion())
        return 0;
    int r = m_driver->SetMaterial(slot);
    if (r != 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::SetMaterialTable(MaterialInf* table)
{
    if (!AcceptQuestion())
        return 0;
    int r = m_driver->SaveMaterialTable(table);
    if (r != 0)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::ByPass(const char* bytes, int length)
{
    if (!AcceptQuestion())
        return 0;
    // The length goes on as unsigned, so -1 would turn into 4294967295 bytes. A length of 0 is let
    // through to the driver.
    if (!bytes || length < 0) {
        m_lastError = 2;
        return 0;
    }
    int r = m_driver->ByPass(bytes, static_cast<uint32_t>(length));
    if (r >= 1)
        return r;
    SetRetInfo(m_driver->GetError());
    return 0;
}

int DRV_O_DERODA::NewPage(SizeType size)
{
    if (!AcceptQuestion())
        return 0;
    int r = m_driver->BeginPage(size);
    if (r > 0)
        return 1;
    // The driver's own code, as for every other member: a time-out here must read as one.
    SetRetInfo(m_driver->GetError());
    return 0;
}

// Succeeds only when the driver has ended the page and the channel has also passed on what it held
// back.
int DRV_O_DERODA::EndPage()
{
    if (!AcceptQuestion())
        return 0;
    int r = m_driver->EndPage();
    if (r > 0) {
        // A file channel holds the page's commands back until here.
        DRV_O_Output* out = m_driver->GetOutput();
        // Without a channel there is nothing to flush, which counts as success.
        const int flushed = out ? out->Flush() : 1;
        if (flushed > 0)
            return 1;
        // This failure is the channel's own, so its result is mapped directly instead of asking
        // the driver; a 0 becomes -1.
        SetRetInfo(flushed);
        return 0;
    }
    SetRetInfo(m_driver->GetError());
    return 0;
}

