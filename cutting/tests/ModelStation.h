// Runs of the model drivers for their tests: a station's run through the cutting interface on
// a VCD of one model, and a driver on the recording channel for the edge values.
#pragma once

#include "cutting/DRV_O_DERODA.h"
#include "cutting/driver/DRV_O_Father.h"

#include "cutting/tests/CuttingFixtures.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

ATR Pen(uint16_t pen, int down);

// A station's run against VCD 1 of the given model and output method, in the stations' order
// up to GetInfoVCD.
struct Station
{
    ScratchRoot root;
    std::unique_ptr<DRV_O_DERODA> d;
    // job: when given, the VCD's last work job is the model's default job changed by it and
    // stored in the job file; else the default job itself.
    // vcd: when given, sets VCD settings before the interface reads them.
    Station(uint32_t model, int method, const std::string& outFile = std::string(),
            const std::function<void(DRV_O_JobRec&)>& job = nullptr,
            const std::function<void(ScratchRoot&)>& vcd = nullptr);
    void Connect(int preview = 0);
    void Finish();
};

// The model's default job with layer 1 on device tool 2.
void SecondTool(DRV_O_JobRec& job);

// One page with one line of the points (pen 1; pen-up first point, pen-down after), in
// micrometres, on the Boundary line type.
void LinePage(DRV_O_DERODA& d, std::initializer_list<tagL3POINT> points);
// The same page on a job that gives pen 1 no device tool: the interface refuses the line (error
// 36) and sends nothing of it, and the station's Finish expects the close to say that nothing was
// cut (error 19).
void RefusedLinePage(DRV_O_DERODA& d, std::initializer_list<tagL3POINT> points);

// The same station run on the File method and on COM5 (the fake cutter); both byte strings must
// be the same. Returns the bytes of the File method.
std::string FileAndPty(uint32_t model, const std::function<void(DRV_O_DERODA&)>& page,
                       const std::function<void(DRV_O_JobRec&)>& job = nullptr,
                       const std::function<void(ScratchRoot&)>& vcd = nullptr);

// FileAndPty, and the same run to the rig's raw printer, whose document must be the same bytes.
std::string FilePtyAndPrinter(uint32_t model, const std::function<void(DRV_O_DERODA&)>& page,
                              const std::function<void(DRV_O_JobRec&)>& job = nullptr,
                              const std::function<void(ScratchRoot&)>& vcd = nullptr);

// VCD settings: device labels on ("FontGenerator" 1).
void FontOn(ScratchRoot& root);

// A square of 40 x 20 mm from (10 mm, 20 mm), and with label the text "AB" at (20 mm, 25 mm)
// inside it, on one page.
void SquarePage(DRV_O_DERODA& d, bool label);
// The same square with a label of its own text and size at (20 mm, 25 mm); none when null.
void SquarePage(DRV_O_DERODA& d, const char* label, uint32_t size);

// How many preview records of each code a run sent.
struct RecordCounts
{
    int codes[8] = {};
    explicit RecordCounts(const RecordedOutput& out)
    {
        for (const auto& r : out.records)
            if (r.code >= 0 && r.code < 8)
                ++codes[r.code];
    }
    int operator[](int code) const { return codes[code]; }
};

// A line of n points at random places of a 1.5 x 0.8 m table (seed steps once a point), point i
// with the attribute atr(i).
void RandomLine(unsigned& seed, int n, const std::function<ATR(int)>& atr, std::vector<tagL3POINT>& pts,
                std::vector<ATR>& atrs);

// Keeps a stream in the test folder for the outside readers (hp2xx, rs274).
void KeepStream(const std::string& name, const std::string& bytes);

// A driver of the model on the recording channel, connected, with its default job in use.
struct Direct
{
    ScratchRoot root;
    RecordingOutput rec;
    std::unique_ptr<DRV_O_Father> drv;
    // vcd: when given, sets VCD settings before the driver reads them.
    explicit Direct(uint32_t model, int preview = 0, const std::function<void(ScratchRoot&)>& vcd = nullptr);
    // A line of points on the Normal line type.
    int Line(std::initializer_list<std::pair<tagL3POINT, ATR>> pts);
    // The default job changed by f, in use from now on.
    void Job(const std::function<void(DRV_O_JobRec&)>& f);
    std::string Take()
    {
        std::string s = rec.Out().bytes;
        rec.Out().bytes.clear();
        return s;
    }

private:
    DRV_O_JobRec m_job;
    int32_t m_jobId = 100;
};
