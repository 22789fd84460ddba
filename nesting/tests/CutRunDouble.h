// A scripted stand-in for the cutting interface in a cutting run: the device values, plot
// system, tool order and failures a test gives it, and every call it gets with its arguments,
// as text lines (points "P x y pen down type", arcs "A sx sy cx cy ex ey dx dy type").
// Installed as the station's factory for the life of the scope object.
#pragma once
#include "nesting/station/model/HN_CutDevice.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct RunScript
{
    int32_t plotSystem = 1;
    float scale = 1.0f, calibrationX = 1.0f, calibrationY = 1.0f;
    float originX = 0.0f, originY = 0.0f;
    float backCutDistance = 0.0f, backCutAngle = -1.0f;
    HN_VCDInfo info{400000.0f, 200000.0f, "Plotter", "HP General", 40};
    bool makeFails = false, infoWorks = true, initWorks = true, connectWorks = true, closeWorks = true;
    std::vector<HN_CutMaterial> materials = {{"Calf", 1, 1, 0}};
    std::string errorText = "Device is not defined.";
    bool hasJob = true;
    // WritePoint (or WriteArc) number `at` (0-based, counting every call) and the `times` - 1
    // calls after it fail with `code`.
    struct Fail { int at; int code; int times; };
    std::vector<Fail> pointFails;
    std::vector<Fail> arcFails;
    int byPassFailAt = -1;  // the 0-based pass-through send that fails
    int byPassCode = 99;
    std::vector<int> toolOrder;   // tool per position
    std::vector<int> toolPause;   // pause after the position
    std::map<int, int> toolOfPen; // pen word -> device tool (1 when absent)
    std::map<int, int> noToolOf;  // line type -> the job's pen without a tool (none when absent)
    std::function<void(int)> onWrite;  // before each WritePoint, with its number (worker thread)
    std::function<void()> onClose;     // at CloseDriver (worker thread)
    // The output's byte counts: each point or arc takes bytesPerPoint bytes, of which the last
    // `queued` have not left the port (counts off: the interface cannot tell).
    bool counts = false;
    uint64_t bytesPerPoint = 10;
    uint64_t queued = 0;

    // Recorded.
    std::vector<std::string> calls;
    std::string sent;
    std::atomic<int> live{0};
    int made = 0;
    int writes = 0;
    int arcs = 0;
    int byPasses = 0;
    int32_t error = 0;
    std::atomic<int> stops{0};

    // The calls from the first NewPage on: the run as the device saw it.
    std::vector<std::string> Run() const
    {
        std::vector<std::string> r;
        bool on = false;
        for (const auto& c : calls) {
            if (c == "NewPage -1")
                on = true;
            if (on)
                r.push_back(c);
        }
        return r;
    }
    std::vector<std::string> Points() const
    {
        std::vector<std::string> r;
        for (const auto& c : calls)
            if (!c.empty() && (c[0] == 'P' || c[0] == 'A') && c[1] == ' ')
                r.push_back(c);
        return r;
    }
};

class RunDouble : public HN_CutDevice {
public:
    explicit RunDouble(RunScript& s) : s_(s) { ++s_.live; }
    ~RunDouble() override { --s_.live; }
    int SetWMode(int m) override { return Call("SetWMode " + std::to_string(m), 1); }
    int SetLanguage(uint16_t) override { return 1; }
    std::vector<HN_VCDEntry> GetAllVCD() override { return {{"Plotter", 1}}; }
    long GetSerialNumber() override { return 30300; }
    int SelectVCD(int n) override { return Call("SelectVCD " + std::to_string(n), 1); }
    int NewVCD(HWND, const char*) override { return 0; }
    int UseBuiltInCalibration() override { return 1; }
    int InitDriver() override { return Call("InitDriver", s_.initWorks ? 1 : 0); }
    bool GetMaterialTable(std::vector<HN_CutMaterial>& out) override
    {
        out = s_.materials;
        return true;
    }
    std::string GetErrorText() override { return s_.errorText; }
    std::string GetErrorTextOf(int32_t code) override { return "Error " + std::to_string(code); }
    bool GetInfoVCD(int number, int unit, HN_VCDInfo& out) override
    {
        Call("GetInfoVCD " + std::to_string(number) + " " + std::to_string(unit), 0);
        if (s_.infoWorks)
            out = s_.info;
        return s_.infoWorks;
    }
    int ConnectDriver(HWND, int flag) override { return Call("ConnectDriver " + std::to_string(flag), s_.connectWorks ? 1 : -19); }
    int ByPass(const char* bytes, int length) override
    {
        std::string t(bytes, size_t(length));
        Call("ByPass " + Escape(t), 0);
        if (s_.byPasses++ == s_.byPassFailAt) {
            s_.error = s_.byPassCode;
            return 0;
        }
        s_.sent += t;
        return 1;
    }
    int FreeDriver() override { return Call("FreeDriver", 1); }
    int CloseDriver() override
    {
        if (s_.onClose)
            s_.onClose();
        // A close that works has drained the queue.
        if (s_.closeWorks)
            s_.queued = 0;
        return Call("CloseDriver", s_.closeWorks ? 1 : (s_.error = 35, 0));
    }
    int SetUsePreview(int on) override { return Call("SetUsePreview " + std::to_string(on), 1); }
    int NoCalibrateFn() override { return 1; }
    int32_t GetError() override { return s_.error; }
    int32_t GetPlotSystem() override { return s_.plotSystem; }
    int SetMaterial(int i) override { return Call("SetMaterial " + std::to_string(i), 1); }
    int NewPage(int size) override { return Call("NewPage " + std::to_string(size), 1); }
    int EndPage() override { return Call("EndPage", 1); }
    int WritePoint(tagLPOINT p, ATR a, int type) override
    {
        const int n = s_.writes++;
        if (s_.onWrite)
            s_.onWrite(n);
        Call("P " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(a.GetTypPenAll()) + " " +
                 std::to_string(a.IsPen()) + " " + std::to_string(type),
             0);
        return Failing(s_.pointFails, n) ? 0 : 1;
    }
    int WriteArc(tagLPOINT s, ATR, tagLPOINT c, ATR, tagLPOINT e, ATR, tagLPOINT d, int type) override
    {
        const int n = s_.arcs++;
        Call("A " + std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(c.x) + " " +
                 std::to_string(c.y) + " " + std::to_string(e.x) + " " + std::to_string(e.y) + " " +
                 std::to_string(d.x) + " " + std::to_string(d.y) + " " + std::to_string(type),
             0);
        return Failing(s_.arcFails, n) ? 0 : 1;
    }
    int ToolSort_GetMaxTools() override { return int(s_.toolOrder.size()); }
    int ToolSort_GetTool(int p) override { return p >= 0 && size_t(p) < s_.toolOrder.size() ? s_.toolOrder[size_t(p)] : 0; }
    int ToolSort_GetToolPause(int p) override
    {
        return p >= 0 && size_t(p) < s_.toolPause.size() ? s_.toolPause[size_t(p)] : 0;
    }
    int PenWithoutTool(int, int type) override
    {
        auto it = s_.noToolOf.find(type);
        return it == s_.noToolOf.end() ? 0 : it->second;
    }
    int GetRealTool(int pen, int) override
    {
        auto it = s_.toolOfPen.find(pen);
        return it == s_.toolOfPen.end() ? 1 : it->second;
    }
    float GetScale() override { return s_.scale; }
    float GetCalibrationX() override { return s_.calibrationX; }
    float GetCalibrationY() override { return s_.calibrationY; }
    float GetMoveOriginX(int) override { return s_.originX; }
    float GetMoveOriginY(int) override { return s_.originY; }
    float GetBackCutDistance(int) override { return s_.backCutDistance; }
    float GetBackCutAngle() override { return s_.backCutAngle; }
    bool GetJobName(std::string& out) override
    {
        out = "Job 1";
        return s_.hasJob;
    }
    int Options(HWND, int vcd, int flag) override
    {
        return Call("Options " + std::to_string(vcd) + " " + std::to_string(flag), 1);
    }
    bool OutputCounts(uint64_t& taken, uint64_t& left) override
    {
        if (!s_.counts)
            return false;
        taken = uint64_t(s_.writes + s_.arcs) * s_.bytesPerPoint;
        left = taken - std::min(s_.queued, taken);
        return true;
    }
    int Stop() override
    {
        ++s_.stops;
        return Call("Stop", 1);
    }

    static std::string Escape(const std::string& t)
    {
        std::string r;
        for (char ch : t)
            r += ch == '\r' ? std::string("\\r") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
        return r;
    }

private:
    bool Failing(const std::vector<RunScript::Fail>& fails, int n)
    {
        for (const auto& f : fails)
            if (n >= f.at && n < f.at + f.times) {
                s_.error = f.code;
                return true;
            }
        return false;
    }
    int Call(const std::string& what, int result)
    {
        s_.calls.push_back(what);
        return result;
    }
    RunScript& s_;
};

class ScopedRunDouble {
public:
    explicit ScopedRunDouble(RunScript& s)
    {
        current_ = &s;
        old_ = HN_SetCutDeviceFactory(&Make);
    }
    ~ScopedRunDouble()
    {
        HN_SetCutDeviceFactory(old_);
        current_ = nullptr;
    }
    ScopedRunDouble(const ScopedRunDouble&) = delete;
    ScopedRunDouble& operator=(const ScopedRunDouble&) = delete;

private:
    static std::unique_ptr<HN_CutDevice> Make(int)
    {
        if (current_->makeFails)
            return nullptr;
        ++current_->made;
        return std::unique_ptr<HN_CutDevice>(new RunDouble(*current_));
    }
    static inline RunScript* current_ = nullptr;
    HN_CutDeviceFactory old_;
};

// The texts of a message box's static controls but its icon, one after the other.
inline std::string BoxText(HWND box)
{
    std::string t;
    EnumChildWindows(box, [](HWND c, LPARAM p) -> BOOL {
        char cls[32] = {};
        GetClassNameA(c, cls, sizeof cls);
        const bool icon = (GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
        if (_stricmp(cls, "Static") == 0 && !icon)
            *reinterpret_cast<std::string*>(p) += svtest::WindowText(c);
        return TRUE;
    }, LPARAM(&t));
    return t;
}

// Answers a box of any thread with the caption by pressing the button, as long as it lives;
// the texts of the boxes it answered.
struct BoxPresser
{
    explicit BoxPresser(const char* c, int b = IDOK) : caption(c), button(b) {}
    std::string caption;
    int button;
    int pressed = 0;
    HWND last = nullptr;
    std::vector<std::string> texts;
    void Tick()
    {
        HWND w = FindWindowA("#32770", caption.c_str());
        if (!w || !IsWindowVisible(w) || w == last)
            return;
        const std::string text = BoxText(w);
        if (!optest::ClickButton(w, button))
            return;  // asked again on the next tick
        last = w;
        texts.push_back(text);
        ++pressed;
        Sleep(30);
    }
};
