/*
 * Adapts the cutting interface of SVCa to the station's HN_CutDevice calls. HN_MakeCutDevice runs
 * the current factory, by default ProductFactory, which builds a DerodaDevice around one
 * DRV_O_DERODA object. Most methods forward straight to that object, turning plain int codes into
 * its enum types. The others copy records and texts into standard containers and strings, so a
 * caller holds no pointer into the interface. Failures reach the caller as return values: a null
 * device, false, or the interface's own code.
 */
#include "nesting/station/model/HN_CutDevice.h"
#include "common/SvHeap.h"
#include "cutting/DRV_O_DERODA.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// The station's calls on the cutting interface of SVCa.
class DerodaDevice : public HN_CutDevice {
public:
    explicit DerodaDevice(int unit)
        : d_("-1", "Ombrel", "Sarvel\\DerOda", static_cast<MTH_Units::UNITS>(unit))
    {
    }
    int SetWMode(int mode) override { return d_.SetWMode(mode); }
    int SetLanguage(uint16_t language) override { return d_.SetLanguage(language); }
    // Walks an array of record pointers that ends at the first null pointer; a null array gives an
    // empty vector.
    std::vector<HN_VCDEntry> GetAllVCD() override
    {
        std::vector<HN_VCDEntry> out;
        DRV_O_DERODA_Info** list = d_.GetAllVCD();
        // The array and its records belong to the caller: taken and freed here, null or not.
        for (DRV_O_DERODA_Info** p = list; p && *p; ++p) {
            // The name is read no further than its field, so one that fills the field without a
            // terminating zero is still copied correctly.
            out.push_back({std::string((*p)->Name, strnlen((*p)->Name, sizeof((*p)->Name))), (*p)->Number});
            SvHeapFree(*p);
        }
        // The array goes last, because the loop reads the next record pointer from it after
        // freeing a record.
        SvHeapFree(list);
        return out;
    }
    long GetSerialNumber() override { return d_.GetSerialNumber(); }
    int SelectVCD(int number) override { return d_.SelectVCD(number); }
    int NewVCD(HWND owner, const char* name) override { return d_.NewVCD(owner, name); }
    int UseBuiltInCalibration() override { return d_.SetCalibrateFn(DRV_O_CALIB_BUILTIN, 0); }
    int InitDriver() override { return d_.InitDriver(); }
    // A missing table, missing rows or a negative count leave out untouched. A null row ends the
    // copy with false while out already holds the rows before it, so out counts only after true. A
    // count of 0 is a success with an empty list.
    bool GetMaterialTable(std::vector<HN_CutMaterial>& out) override
    {
        const MaterialInf* t = d_.GetMaterialTable();
        if (!t || !t->Rows || t->Count < 0)
            return false;
        out.clear();
        for (int32_t i = 0; i < t->Count; ++i) {
            const MaterialRec* r = t->Rows[i];
            if (!r)
                return false;
            // The values are matched to HN_CutMaterial by position, so their order here must
            // follow the order of its fields; Spread lands in stratification.
            out.push_back({r->Name ? std::string(r->Name) : std::string(), r->Spread, r->Traverse, r->Flipped});
        }
        return true;
    }
    std::string GetErrorText() override
    {
        const char* t = d_.GetErrorTxt(d_.GetError());
        // The text is copied before the reason is asked for, so it does not depend on the
        // interface's pointer outliving the next call.
        std::string text = t ? t : "";
        const std::string why = GetErrorReason();
        // A reason goes on a line of its own below the text; without one no line break is added.
        if (!why.empty())
            text += "\n" + why;
        return text;
    }
    std::string GetErrorReason() override
    {
        const char* why = d_.GetErrorReason();
        return why ? why : "";
    }

    // On failure out keeps its old values. Unlike the records of GetAllVCD, the record returned
    // here is not freed.
    bool GetInfoVCD(int number, int unit, HN_VCDInfo& out) override
    {
        const DRV_O_DERODA_InfoVCD* i = d_.GetInfoVCD(number, static_cast<MTH_Units::UNITS>(unit));
        if (!i)
            return false;
        out.areaX = i->AreaX;
        out.areaY = i->AreaY;
        out.name.assign(i->Name, strnlen(i->Name, sizeof i->Name));
        out.model.assign(i->Model, strnlen(i->Model, sizeof i->Model));
        out.resolution = int32_t(i->Metrics);
        return true;
    }
    int ConnectDriver(HWND owner, int flag) override { return d_.ConnectDriver(owner, flag); }
    int ByPass(const char* bytes, int length) override { return d_.ByPass(bytes, length); }
    int FreeDriver() override { return d_.FreeDriver(); }
    int CloseDriver() override { return d_.CloseDriver(); }
    int SetUsePreview(int on) override { return d_.SetUsePreview(on); }
    // The same setter as in UseBuiltInCalibration, but with a null routine instead of the built-in
    // marker.
    int NoCalibrateFn() override { return d_.SetCalibrateFn(nullptr, 0); }
    int32_t GetError() override { return d_.GetError(); }
    std::string GetErrorTextOf(int32_t code) override
    {
        const char* t = d_.GetErrorTxt(code);
        return t ? t : "";
    }
    int32_t GetPlotSystem() override { return int32_t(d_.GetPlotSystem()); }
    int SetMaterial(int index) override { return d_.SetMaterial(index); }
    int NewPage(int size) override { return d_.NewPage(DRV_O_DERODA::SizeType(size)); }
    int EndPage() override { return d_.EndPage(); }
    int WritePoint(tagLPOINT p, ATR a, int type) override { return d_.WritePoint(p, a, DRV_O_DERODA::LineType(type)); }
    // Replaces the base class's point-by-point loop: the whole batch goes down in one call, and
    // the callback and its context are passed on unchanged.
    int WriteMarks(const tagLPOINT* points, const ATR* atrs, int n, int type, int (*written)(void*),
                   void* context) override
    {
        return d_.WriteMarks(points, atrs, n, DRV_O_DERODA::LineType(type), written, context);
    }
    int WriteArc(tagLPOINT s, ATR sa, tagLPOINT c, ATR ca, tagLPOINT e, ATR ea, tagLPOINT dir, int type) override
    {
        return d_.WriteArc(s, sa, c, ca, e, ea, dir, DRV_O_DERODA::LineType(type));
    }
    int ToolSort_GetMaxTools() override { return d_.ToolSort_GetMaxTools(); }
    int ToolSort_GetTool(int position) override { return d_.ToolSort_GetTool(position); }
    int ToolSort_GetToolPause(int position) override { return d_.ToolSort_GetToolPause(position); }
    int GetRealTool(int pen, int type) override { return d_.GetRealTool(pen, DRV_O_DERODA::LineType(type)); }
    int PenWithoutTool(int pen, int type) override
    {
        return d_.GetPenWithoutTool(pen, DRV_O_DERODA::LineType(type));
    }
    float GetScale() override { return d_.GetScale(); }
    float GetCalibrationX() override { return d_.GetCalibrationX(); }
    float GetCalibrationY() override { return d_.GetCalibrationY(); }
    float GetMoveOriginX(int unit) override { return d_.GetMoveOriginX(MTH_Units::UNITS(unit)); }
    float GetMoveOriginY(int unit) override { return d_.GetMoveOriginY(MTH_Units::UNITS(unit)); }
    float GetBackCutDistance(int unit) override { return d_.GetBackCutDistance(MTH_Units::UNITS(unit)); }
    float GetBackCutAngle() override { return d_.GetBackCutAngle(); }
    // out changes only when there is a name; an empty name still counts as one.
    bool GetJobName(std::string& out) override
    {
        const char* n = d_.GetJobName();
        if (!n)
            return false;
        out = n;
        return true;
    }
    int Options(HWND owner, int vcd, int flag) override { return d_.Options(owner, vcd, flag); }
    int Stop() override { return d_.Stop(); }
    int CancelOutput(int stop) override { return d_.CancelOutput(stop); }
    // Only an answer of exactly 1 means that the two counts are valid.
    bool OutputCounts(uint64_t& taken, uint64_t& left) override { return d_.GetOutputCounts(&taken, &left) == 1; }
    int EditJobs(HWND owner, int vcd, int flag) override { return d_.EditJobs(owner, vcd, flag); }
    // Changes the name inside the record the interface lists and hands that record back through
    // SetVCD, whose result is returned. An unknown number gives 0.
    int RenameVCD(int number, const char* name) override
    {
        DRV_O_DERODA_Info** list = d_.GetAllVCD();
        int done = 0;
        for (DRV_O_DERODA_Info** p = list; p && *p; ++p) {
            if (!done && (*p)->Number == number) {
                // Keeps at most 98 characters: of a name of 120, the first 98. A null name is
                // written as an empty one.
                snprintf((*p)->Name, sizeof((*p)->Name), "%.98s", name ? name : "");
                done = d_.SetVCD(*p);
            }
            // The loop runs on after the match, since each record must be freed, not just the
            // renamed one.
            SvHeapFree(*p);
        }
        SvHeapFree(list);
        return done;
    }
    int RemoveVCD(int number) override { return d_.RemoveVCD(number); }
    int ExportVCD(int number, const char* file) override { return d_.ExportVCD(number, file); }
    int ImportVCD(const char* file) override { return d_.ImportVCD(file); }
    std::string GetImportNote() override { return d_.GetImportNote(); }

private:
    DRV_O_DERODA d_;
};

std::unique_ptr<HN_CutDevice> ProductFactory(int unit)
{
    // A failed allocation gives null here, while an exception from the constructor passes on to
    // HN_MakeCutDevice.
    return std::unique_ptr<HN_CutDevice>(new (std::nothrow) DerodaDevice(unit));
}

// Never null: HN_SetCutDeviceFactory puts ProductFactory in place of a null, so HN_MakeCutDevice
// calls it unchecked.
HN_CutDeviceFactory g_factory = ProductFactory;

}  // namespace

std::unique_ptr<HN_CutDevice> HN_MakeCutDevice(int unit)
{
    try {
        return g_factory(unit);
    } catch (...) {
        // An exception from the factory becomes null, so callers have a single failure to test
        // for.
        return nullptr;
    }
}

HN_CutDeviceFactory HN_SetCutDeviceFactory(HN_CutDeviceFactory factory)
{
    HN_CutDeviceFactory old = g_factory;
    g_factory = factory ? factory : ProductFactory;
    // The product's factory is reported as null, so the result can be passed back to restore the
    // former state: setting A first returns null, and setting null later returns A.
    return old == ProductFactory ? nullptr : old;
}
