// A model for the tests: every slot returns a recognisable value and every call is recorded.
#pragma once

#include "cutting/driver/DRV_O_Father.h"
#include "cutting/DRV_O_DERODA.h"

#include <string>
#include <vector>

class TestModel : public DRV_O_Father
{
public:
    TestModel(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd);
    ~TestModel() override;

    DRV_O_JobRec* CreateDefaultJob() override;
    int32_t SelectTool(uint16_t pen) override;
    uint32_t GetTypeCode() override;
    int32_t WritePoints(DRV_O_PointList* list) override;
    int32_t WriteArc(DRV_O_PointList* arc) override;
    int32_t WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size, int32_t slant,
                      int32_t pen) override;
    int BeginPage(DRV_O_DERODA::SizeType size) override;
    int EndPage() override;
    const char* GetName() override { return "Test Model"; }
    int32_t GetMaxTools() override { return 7; }
    int32_t GetAreaX() override { return 1200000; }
    int32_t GetAreaY() override { return 800000; }
    uint8_t GetJobPageMode() override { return 3; }
    const int32_t* GetUnitList() override;
    double GetDefaultScale() override { return 2.5; }
    uint32_t GetDefaultUnit() override { return 40; }
    uint32_t GetDefaultFontGenerator() override { return 0; }
    const char* GetInitString() override { return "<model init>"; }
    const char* GetEndString() override { return "<model end>"; }
    const char* GetPageString() override { return "<page>"; }
    const char* GetEndPageString() override { return "<end page>"; }
    uint32_t GetDefaultPlotSystem() override { return 2; }
    uint32_t GetDefaultTimeOut() override { return 9; }
    bool UsesExternalDll() override { return false; }
    bool HasExternalJob() override { return false; }
    const char* GetExternalDllName() override { return "TestLoader.dll"; }
    bool HasZAxis() override { return true; }
    int32_t Stop() override;
    char* FormatCommand(const char* source, char* target, int32_t size) override;

    // Every call, in order ("Close", "WritePoints 3", ...), shared by all test models.
    static std::vector<std::string>& Calls();
    // While Fail() is set, Stop, BeginPage and EndPage fail with FailCode().
    static int32_t& FailCode();
    static bool& Fail();
    // The test model built last (null once it is deleted).
    static TestModel*& Last();
    // The last list WritePoints got.
    static DRV_O_PointList*& LastList();
};
