// Contour offset engine: moves a closed outline parallel to itself, keeping point attributes,
// lifting out notch spikes and putting them back, and cutting the loops that offsets make at
// tight corners. Pure geometry: no windows, no files, so it builds anywhere.
#pragma once

#include <cstdint>
#include <vector>

#if defined(_WIN32)
// Compiled into every deliverable that offsets outlines, and exported from each.
#define MTH_OFFSET_API __declspec(dllexport)
#else
#define MTH_OFFSET_API
#endif

// One point as the engine works on it.
struct MTH_OffsetPoint {
    enum : uint32_t { StatePen = 1u, StateReversed = 2u, StateDeleted = 4u };
    float x = 0.0f, y = 0.0f;
    uint16_t pen = 0;     // whole pen word of the point's attribute
    uint8_t type = 0;     // point type
    uint32_t state = 0;   // StatePen, StateReversed, StateDeleted
    uint32_t attr = 0;    // the attribute's flag word (bit 0 pen down, 1 turn, ... 7 wnotch)
    float ox = 0.0f, oy = 0.0f;  // unmoved position, while the engine works
};

class MTH_OFFSET_API MTH_OffsetEngine {
public:
    enum {
        ErrMemory = 1,      // no memory for the working arrays or the result
        ErrTooFew = 3,      // fewer than 4 points after compaction, or no outline after the offset
        ErrSpikeLost = 4,   // a notch spike found no place on the new outline (result still made)
    };

    MTH_OffsetEngine();
    ~MTH_OffsetEngine();
    MTH_OffsetEngine(const MTH_OffsetEngine&) = delete;
    MTH_OffsetEngine& operator=(const MTH_OffsetEngine&) = delete;

    // Offsets the closed boundary points[0, boundary) by d (positive: towards the enclosed
    // area) and shifts notch spikes by h. Returns 1 and fills the result, or 0 with GetError()
    // 1 or 3 (3 also when the offset leaves no outline: the piece is too small for d). The
    // result is a simple outline whose signed sum is positive. After a success GetError() is
    // 0, or ErrSpikeLost when a spike had to be left out.
    int Run(const MTH_OffsetPoint* points, int boundary, float d, float h);

    // Bounding box of points or edges (y up; empty until a point is added).
    struct Box {
        float x0 = 3.4028235e38f, y0 = 3.4028235e38f, x1 = -3.4028235e38f, y1 = -3.4028235e38f;
        void Add(float x, float y)
        {
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
        }
        void Add(const MTH_OffsetPoint& p) { Add(p.x, p.y); }
        void Add(const Box& b)
        {
            Add(b.x0, b.y0);
            Add(b.x1, b.y1);
        }
        bool Overlaps(const Box& b) const
        {
            return !(x0 > b.x1 || b.x0 > x1 || y0 > b.y1 || b.y0 > y1);
        }
    };

    const MTH_OffsetPoint* GetResult() const { return m_result.data(); }
    int GetResultCount() const { return static_cast<int>(m_result.size()); }
    int GetError() const { return m_error; }
    int GetLostSpikes() const { return m_lostSpikes; }

private:
    struct Spike {
        MTH_OffsetPoint base, tip;
    };
    void Compact(std::vector<MTH_OffsetPoint>& run) const;
    void LiftSpikes(std::vector<MTH_OffsetPoint>& run);
    void MoveVertices(const std::vector<MTH_OffsetPoint>& run, float d);
    bool Untangle();
    void PutSpikesBack(float h);

    std::vector<MTH_OffsetPoint> m_work;    // working outline
    std::vector<MTH_OffsetPoint> m_result;  // offset boundary, closed
    std::vector<Spike> m_spikes;
    int m_count = 0;   // working count
    int m_error = 0;
    int m_lostSpikes = 0;
};
