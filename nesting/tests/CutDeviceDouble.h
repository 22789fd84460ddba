// A scripted stand-in for the cutting interface: lists the devices and materials a test gives it
// and records the calls it gets. Installed as the station's factory for the life of the object.
#pragma once
#include "nesting/station/model/HN_CutDevice.h"
#include <string>
#include <vector>

// Holds the answers a test chooses and the record of what the station did. Each double works on
// the test's own script through a reference, so the record can still be read after the interface
// object is deleted, and a change the test makes to the script shows in the next call. The scoped
// class installs a factory that builds doubles on that script, and puts the earlier factory back
// when it goes.
struct CutDeviceScript
{
    std::vector<HN_VCDEntry> devices;
    bool makeFails = false;
    long serial = 30300;
    bool selectWorks = true;
    bool initWorks = true;
    bool tableWorks = true;
    std::vector<HN_CutMaterial> materials = {{"Calf", 1, 1, 0}};
    std::string errorText = "Device is not defined.";
    int newDevice = 7;
    bool infoWorks = true;
    bool connectWorks = true;
    bool byPassWorks = true;
    int byPassFailsAt = -1;  // the 0-based pass-through send that fails (-1 none)
    HN_VCDInfo info{400000.0f, 200000.0f, "Zund", "Zund LC2400", 100};
    // Recorded.
    int made = 0;
    // Keeps this start value until the factory is called for the first time.
    int lastUnit = -100;
    std::vector<std::string> calls;
    std::string sent;   // every pass-through byte, in order
    int byPasses = 0;
    int live = 0;       // interface objects not yet deleted
};

class CutDeviceDouble : public HN_CutDevice {
public:
    // The destructor takes this count back, so live returns to 0 once every double made on the
    // script is deleted.
    explicit CutDeviceDouble(CutDeviceScript& s) : s_(s) { ++s_.live; }
    ~CutDeviceDouble() override { --s_.live; }
    int SetWMode(int mode) override { return Call("SetWMode " + std::to_string(mode), 1); }
    int SetLanguage(uint16_t language) override { return Call("SetLanguage " + std::to_string(language), 1); }
    std::vector<HN_VCDEntry> GetAllVCD() override
    {
        Call("GetAllVCD", 0);
        return s_.devices;
    }
    long GetSerialNumber() override { return long(Call("GetSerialNumber", int(s_.serial))); }
    int SelectVCD(int n) override { return Call("SelectVCD " + std::to_string(n), s_.selectWorks ? 1 : 0); }
    // Returns the scripted number but adds nothing to devices, so a later GetAllVCD does not list
    // it.
    int NewVCD(HWND, const char* name) override { return Call(std::string("NewVCD ") + (name ? name : ""), s_.newDevice); }
    int UseBuiltInCalibration() override { return Call("UseBuiltInCalibration", 1); }
    int InitDriver() override { return Call("InitDriver", s_.initWorks ? 1 : 0); }
    bool GetMaterialTable(std::vector<HN_CutMaterial>& out) override
    {
        Call("GetMaterialTable", 0);
        if (!s_.tableWorks)
            return false;
        out = s_.materials;
        return true;
    }
    std::string GetErrorText() override { return s_.errorText; }
    bool GetInfoVCD(int number, int unit, HN_VCDInfo& out) override
    {
        Call("GetInfoVCD " + std::to_string(number) + " " + std::to_string(unit), 0);
        // On failure out keeps what the caller had in it.
        if (s_.infoWorks)
            out = s_.info;
        return s_.infoWorks;
    }
    int ConnectDriver(HWND, int flag) override
    {
        return Call("ConnectDriver " + std::to_string(flag), s_.connectWorks ? 1 : -19);
    }
    int ByPass(const char* bytes, int length) override
    {
        Call("ByPass", 0);
        // byPasses still holds the number of earlier sends here, failed ones included, which makes
        // the index 0-based. With byPassFailsAt = 1, the first send is stored, the second returns
        // 0 and stores nothing, and the third is stored again.
        const bool fails = !s_.byPassWorks || s_.byPasses == s_.byPassFailsAt;
        ++s_.byPasses;
        if (fails)
            return 0;
        s_.sent.append(bytes, size_t(length));
        return 1;
    }

    int Options(HWND, int vcd, int flag) override
    {
        return Call("Options " + std::to_string(vcd) + " " + std::to_string(flag), 1);
    }
    int NoCalibrateFn() override { return Call("NoCalibrateFn", 1); }
    int EditJobs(HWND, int vcd, int flag) override
    {
        return Call("EditJobs " + std::to_string(vcd) + " " + std::to_string(flag), 1);
    }
    int RenameVCD(int number, const char* name) override
    {
        // The script's own list is changed, so the next GetAllVCD shows the new name. A null name
        // becomes empty.
        for (HN_VCDEntry& e : s_.devices)
            if (e.number == number)
                e.name = name ? name : "";
        return Call("RenameVCD " + std::to_string(number) + " " + (name ? name : ""), 1);
    }
    int RemoveVCD(int number) override
    {
        for (size_t i = 0; i < s_.devices.size(); ++i)
            if (s_.devices[i].number == number)
                s_.devices.erase(s_.devices.begin() + long(i));
        // The result is 1 even when no device has that number.
        return Call("RemoveVCD " + std::to_string(number), 1);
    }
    int ExportVCD(int number, const char* file) override
    {
        return Call("ExportVCD " + std::to_string(number) + " " + (file ? file : ""), 1);
    }
    int ImportVCD(const char* file) override { return Call(std::string("ImportVCD ") + (file ? file : ""), 1); }

private:
    // Adds to the log in call order and hands back the result the caller chose. GetErrorText does
    // not pass through here, so it leaves no entry in calls.
    int Call(const std::string& what, int result)
    {
        s_.calls.push_back(what);
        return result;
    }
    // The script must outlive each double, because the destructor still writes to it.
    CutDeviceScript& s_;
};

class ScopedCutDeviceDouble {
public:
    explicit ScopedCutDeviceDouble(CutDeviceScript& s)
    {
        // Set before the factory is installed, because Make dereferences it.
        current_ = &s;
        old_ = HN_SetCutDeviceFactory(&Make);
    }
    ~ScopedCutDeviceDouble()
    {
        HN_SetCutDeviceFactory(old_);
        current_ = nullptr;
    }
    // A copy would put the old factory back a second time, when its own life ends.
    ScopedCutDeviceDouble(const ScopedCutDeviceDouble&) = delete;
    ScopedCutDeviceDouble& operator=(const ScopedCutDeviceDouble&) = delete;

private:
    static std::unique_ptr<HN_CutDevice> Make(int unit)
    {
        // Noted before the refusal, so a test with makeFails set still sees which unit was asked
        // for, while made stays unchanged.
        current_->lastUnit = unit;
        if (current_->makeFails)
            return nullptr;
        ++current_->made;
        return std::unique_ptr<HN_CutDevice>(new CutDeviceDouble(*current_));
    }
    // Make is static and receives just the unit, so the script reaches it through this shared
    // pointer.
    static inline CutDeviceScript* current_ = nullptr;
    HN_CutDeviceFactory old_;
};
