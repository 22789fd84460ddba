// A scripted stand-in for the cutting interface: lists the devices a test gives it and records
// the calls it gets. Installed as the station's factory for the life of the object.
#pragma once
#include "nesting/station/HN_CutDevice.h"
#include <string>
#include <vector>

struct CutDeviceScript
{
    std::vector<HN_VCDEntry> devices;
    bool makeFails = false;
    // Recorded.
    int made = 0;
    int lastUnit = -100;
    std::vector<std::string> calls;
};

class CutDeviceDouble : public HN_CutDevice {
public:
    explicit CutDeviceDouble(CutDeviceScript& s) : s_(s) {}
    int SetWMode(int mode) override
    {
        s_.calls.push_back("SetWMode " + std::to_string(mode));
        return 1;
    }
    int SetLanguage(uint16_t language) override
    {
        s_.calls.push_back("SetLanguage " + std::to_string(language));
        return 1;
    }
    std::vector<HN_VCDEntry> GetAllVCD() override
    {
        s_.calls.push_back("GetAllVCD");
        return s_.devices;
    }

private:
    CutDeviceScript& s_;
};

class ScopedCutDeviceDouble {
public:
    explicit ScopedCutDeviceDouble(CutDeviceScript& s)
    {
        current_ = &s;
        old_ = HN_SetCutDeviceFactory(&Make);
    }
    ~ScopedCutDeviceDouble()
    {
        HN_SetCutDeviceFactory(old_);
        current_ = nullptr;
    }
    ScopedCutDeviceDouble(const ScopedCutDeviceDouble&) = delete;
    ScopedCutDeviceDouble& operator=(const ScopedCutDeviceDouble&) = delete;

private:
    static std::unique_ptr<HN_CutDevice> Make(int unit)
    {
        current_->lastUnit = unit;
        if (current_->makeFails)
            return nullptr;
        ++current_->made;
        return std::unique_ptr<HN_CutDevice>(new CutDeviceDouble(*current_));
    }
    static inline CutDeviceScript* current_ = nullptr;
    HN_CutDeviceFactory old_;
};
