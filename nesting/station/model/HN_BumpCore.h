// The geometry of a bump, free of windows so that the native benchmark builds the same code:
// outlines in a frame turned so that the travel runs down (towards smaller y), split into
// x-monotone chains, the contact test that measures how far the moving outline may travel before
// it touches an obstacle or leaves the frame, and the sideways search for the place from which
// it travels furthest.
//
// The moving outline already carries the gap (it is the piece's offset outline); obstacles are
// bare outlines; the frame is the outline the moving one must stay inside.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace hn_bump {

struct Pt {
    float x, y;
};

// One x-monotone run of an outline; the box is floored and ceiled, so that it always covers the
// run's points also after fractional moves.
struct BumpChain {
    int32_t left, top, right, bottom;
    int32_t first, last;  // point indices of the run's ends, first < last
    float minX, maxX, minY, maxY;  // the run's extremes, from which a move finds the new box
};

// The y range of a run of an outline's segments: the inside test passes over the runs that no
// horizontal line through the point can cross.
struct BumpBand {
    float lo, hi;
};

struct BumpBody {
    double left = 0, top = 0, right = 0, bottom = 0;  // box of the points (y up)
    std::vector<BumpChain> rising;   // x does not decrease from first to last
    std::vector<BumpChain> falling;  // x does not increase from first to last
    std::vector<Pt> points;          // closed: the last point repeats the first
    std::vector<BumpBand> bands;     // kept with the points by BuildBody and MoveBody
    bool empty() const { return points.size() < 2; }
};

// Turns points about the origin by a degrees, counter-clockwise with y up.
void TurnPoints(Pt* p, size_t n, double a);
// The integer box of a box turned by a degrees: corners truncated, turned, truncated again.
void TurnRect(double* left, double* top, double* right, double* bottom, double a);

// The chains and box of an outline (closed first when it is not).
void BuildBody(std::vector<Pt> points, BumpBody& body);
void MoveBody(double dx, double dy, BumpBody& body);
// Even-odd test of a point against the outline.
bool PointInBody(const BumpBody& body, double x, double y);

// An outline clipped at the vertical line x = abs(split), which runs from y = -2000 to
// length + 2000: the part right of it for a positive split, left of it for a negative one;
// closed.
std::vector<Pt> ClipAtSplit(const std::vector<Pt>& outline, float split, float length);

// The moving outline of a piece: its outer boundary (closed, either orientation) offset outwards
// by the gap (at least 6 units), moved by (dx, dy), turned by angle degrees. box gets the turned
// whole-number box of the offset outline (left, top, right, bottom). False when nothing usable
// is left.
bool BuildMovingBody(std::vector<Pt> outer, double gap, double dx, double dy, double angle, BumpBody& body,
                     double* box);
// Whether two boxes (left, top, right, bottom; y up) meet, touching included.
bool BoxesMeet(const double* a, const double* b);

// How the search runs: the travel ranges and side steps of the Bump options or the caller.
struct BumpRanges {
    int32_t sideRepeats = 1;
    int32_t sideStep = 0;
    int32_t backStep = 0;
    int32_t forwardStop = 0;
    float backLimit = 0.0f;
    float forwardLimit = 0.0f;
};

class BumpGeometry {
public:
    // Travel and shift come back in the turned frame: the outline's place moves by (shift,
    // -distance).
    struct Result {
        bool found = false;
        double distance = 0;
        double shift = 0;
    };

    BumpRanges ranges;
    // bodies[0] the moving outline (a group's member under test), then the obstacles.
    std::vector<BumpBody> bodies;
    std::vector<BumpBody> group;  // the moving outlines of a group bump
    BumpBody frame;
    bool hasFrame = false;

    // Contact tests run (bench and tests); when set, where the moving outline's box lay at each
    // (left, bottom), so that a benchmark can repeat the same tests another way.
    long tests = 0;
    std::vector<std::pair<double, double>>* testLog = nullptr;

    // 0 free (distance written: how far record 0 may travel down inside [curBack, curForward]
    // before it touches, at most curForward), 1 blocked (it overlaps an obstacle or leaves the
    // frame where it lies).
    int ContactTest(double* distance);
    // The travel window of the next contact test outside a search (a search sets its own).
    void SetTravelWindow(double back, double forward)
    {
        curBack = back;
        curForward = forward;
    }
    int GroupContactTest(double* distance);
    Result SearchSingle();
    Result SearchGroup();

    // The chain pair's gaps: the smallest and largest of y on chain Y minus y on chain X over the
    // x range both cover; false when they share no x.
    static bool ChainGap(const BumpBody& Y, const BumpChain& yc, bool yRising, const BumpBody& X,
                         const BumpChain& xc, bool xRising, double* minGap, double* maxGap);

private:
    // Outline m against outline o: 1 when they cross; otherwise below gets the room m has to
    // travel down onto o (limit when nothing lies below within it).
    int PairGaps(const BumpBody& m, const BumpBody& o, double limit, double* below) const;
    int FrameGaps(const BumpBody& m, double limit, double* below) const;
    void SideProbe(double x, double best, int lastDirection, int* direction, double* bestOut);
    void GroupSideProbe(double x, double best, int lastDirection, int* direction, double* bestOut);
    void MoveGroup(double dx, double dy);
    double Refine(bool isGroup, double step, int repeats, int n, int passes, int lastDirection, double best,
                  double* shift);
    int ContactTestOf(const BumpBody& m, double* distance);

    // Scratch of the contact test, kept to spare its allocations: the obstacles in the order they
    // are taken, and the chain pairs of one obstacle.
    struct PairOrder {
        double floor;
        const BumpChain* y;
        const BumpChain* x;
        bool yRising, xRising;
    };
    std::vector<std::pair<double, size_t>> order_;
    mutable std::vector<PairOrder> pairs_;

    // The travel window of the next test, and the window the probes reset it to.
    double curBack = 0, curForward = 0;
    double backLimit_ = 0, forwardLimit_ = 0;
};

}  // namespace hn_bump
