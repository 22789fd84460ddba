/*
 * Turns drawing calls into short text commands that a test can read back, and logs the main calls
 * by name. An arc is first made into points and passed on to WritePoints, which asks SelectTool
 * for a tool before it writes or previews a point. The log, the failure switch and the last point
 * list are function statics shared by all models, so they outlast a single driver and a test must
 * clear what it wants to count.
 */
#include "cutting/tests/TestModel.h"

#include <cstdio>
#include <cstring>
#include <new>

TestModel::TestModel(const char* root, const char* product, const char* jobs, const char* materials, int32_t vcd)
    : DRV_O_Father(root, product, jobs, materials, 0x7f01, vcd)
{
    SetLineEnd(";\r\n");
    Calls().push_back("Construct");
    Last() = this;
}

TestModel::~TestModel()
{
    Calls().push_back("Destroy");
    // Last() may already name a newer model, which deleting an older one must not clear.
    if (Last() == this)
        Last() = nullptr;
    // The list is freed whichever model stored it; the null keeps the next WritePoints from
    // freeing it again.
    delete LastList();
    LastList() = nullptr;
}

std::vector<std::string>& TestModel::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

int32_t& TestModel::FailCode()
{
    static int32_t code = 0;
    return code;
}

TestModel*& TestModel::Last()
{
    static TestModel* last = nullptr;
    return last;
}

bool& TestModel::Fail()
{
    static bool fail = false;
    return fail;
}

DRV_O_PointList*& TestModel::LastList()
{
    static DRV_O_PointList* list = nullptr;
    return list;
}

DRV_O_JobRec* TestModel::CreateDefaultJob()
{
    DRV_O_JobRec* job = new (std::nothrow) DRV_O_JobRec();
    if (!job)
        return nullptr;
    job->JobId = -1;
    snprintf(job->Name, sizeof(job->Name), "This is default job for %s", GetName());
    for (int i = 0; i < 32; ++i) {
        job->Tools[i].DeviceTool = static_cast<int16_t>(i + 1);
        job->Tools[i].Color = 0x000100u * static_cast<uint32_t>(i);
    }
    for (int i = 0; i < 10; ++i)
        job->LineTypeLayers[i] = 32;
    // Small, Medium, Large, User defined.
    int32_t sizes[8] = {300000, 200000, 600000, 400000, 1000000, 800000, 500000, 500000};
    // Copies four pairs, 32 bytes, so PageSize must have room for eight values.
    memcpy(job->PageSize, sizes, sizeof(sizes));
    return job;
}

// Returns the tool index, -1 when the pen has no tool, or a value below -1 when writing failed.
// The command goes out only on a change of tool: index 2 sends "T3;".
int32_t TestModel::SelectTool(uint16_t pen)
{
    DRV_O_ToolRec tool;
    int32_t t = GetToolRecord(pen, &tool, nullptr);
    if (t < 0) {
        // Forgetting the last tool makes the next valid pen send its command again.
        SetLastToolSent(-1);
        return -1;
    }
    if (t != GetLastToolSent() && !IsPreview()) {
        char cmd[32];
        snprintf(cmd, sizeof(cmd), "T%d;", static_cast<int>(t) + 1);
        if (!WriteCommand(cmd))
            return GetError() < -1 ? GetError() : -2;
    }
    SetLastToolSent(t);
    return t;
}

uint32_t TestModel::GetTypeCode()
{
    return 0x7f01;
}

int32_t TestModel::WritePoints(DRV_O_PointList* list)
{
    Calls().push_back("WritePoints " + std::to_string(list->GetCount()));
    delete LastList();
    // A copy is kept because WriteArc deletes the list it passes in.
    LastList() = new DRV_O_PointList(*list);
    SetCurrentLineType(list->GetLineType());
    for (int i = 0; i < list->GetCount(); ++i) {
        const ATR& a = list->Atr(i);
        int32_t t = SelectTool(a.GetTypPenAll());
        // A failed write ends the list, while a point without a tool is merely left out.
        if (t < -1)
            return 0;
        if (t == -1)
            continue;
        const tagL3POINT& p = list->Point(i);
        if (IsPreview()) {
            if (!PreviewPoint(p, a, 0.0f, 0.0f))
                return 0;
            continue;
        }
        char cmd[64];
        // A pen point at 10,20 becomes "D10,20;", any other "U10,20;".
        snprintf(cmd, sizeof(cmd), "%s%d,%d;", a.IsPen() ? "D" : "U", static_cast<int>(p.x), static_cast<int>(p.y));
        if (!WriteCommand(cmd))
            return 0;
    }
    return 1;
}

int32_t TestModel::WriteArc(DRV_O_PointList* arc)
{
    Calls().push_back("WriteArc");
    // Both calls hand over a new list, which is deleted below.
    DRV_O_PointList* pts = IsPreview() ? MakePreviewPoints(arc, 0, 0) : MakeDevicePoints(arc, 3);
    if (!pts)
        return 0;
    int32_t r = WritePoints(pts);
    delete pts;
    return r;
}

int32_t TestModel::WriteText(const char* text, tagA3POINT position, tagA3POINT direction, uint32_t size,
                             int32_t slant, int32_t pen)
{
    Calls().push_back(std::string("WriteText ") + text);
    return WriteTextLine(text, position, direction, size, slant, pen);
}

int TestModel::BeginPage(DRV_O_DERODA::SizeType size)
{
    Calls().push_back("BeginPage");
    if (Fail()) {
        SetError(FailCode());
        return 0;
    }
    int r = IsPreview() ? PreviewNewPage(size) : WriteCommand(GetPageString());
    SetCurrentLineType(0);
    return r;
}

int TestModel::EndPage()
{
    Calls().push_back("EndPage");
    if (Fail()) {
        SetError(FailCode());
        return 0;
    }
    return IsPreview() ? WritePreview(PC_ENDPAGE, 0, 0) : WriteCommand(GetEndPageString());
}

const int32_t* TestModel::GetUnitList()
{
    // The -1 ends the list.
    static const int32_t units[] = {10, 40, -1};
    return units;
}

int32_t TestModel::Stop()
{
    Calls().push_back("Stop");
    if (Fail()) {
        SetError(FailCode());
        return 0;
    }
    return 1;
}

char* TestModel::FormatCommand(const char* source, char* target, int32_t size)
{
    // "PU" becomes "[PU]"; a longer result is cut to size.
    snprintf(target, static_cast<size_t>(size), "[%s]", source);
    return target;
}
