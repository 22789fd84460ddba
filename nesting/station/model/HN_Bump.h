// The bump of a piece or a group dropped on the nest: it travels along the drag direction until
// it touches the nested pieces, the bad areas of the hide or the edge of the usable area,
// keeping the gap, and slides sideways (or backs off) when the straight way is blocked. One
// object per bump: built with the dropped position and the current nest, one BodyToBody, deleted.
//
// This layer takes the outlines from the pieces, the material and the options into the bump's
// geometry (HN_BumpCore.h), which does the work.
#pragma once
#include "common/Points.h"
#include "nesting/station/model/HN_BumpCore.h"
#include <cstdint>
#include <vector>

class DRV_Material;
class Options;
struct HN_NestKus;

class Bump {
public:
    // mode 1 is the probe (one unit each way, no side steps); moverCount -1 a single bump of
    // movers[0], otherwise the group members (each moved by its anchor); sideSteps 0 moves
    // straight only; distance -1 takes the travel ranges from the options; split 0 the whole
    // table, otherwise the x of the split between two tables (positive keeps the right part,
    // negative the left); area bounds the travel, null for the material or the table. A
    // constructor that cannot finish (material errors, memory) leaves the object unusable: it
    // then finds no place.
    Bump(DRV_Material* material, const Options& options, uint32_t sessionKey, HN_NestKus* const* pieces,
         int32_t pieceCount, tagAPOINT position, float angle, HN_NestKus* const* movers, int32_t mode,
         int32_t moverCount, FRECT groupBox, int32_t sideSteps, int32_t distance, float split, const FRECT* area);
    ~Bump() = default;
    Bump(const Bump&) = delete;
    Bump& operator=(const Bump&) = delete;

    // 1 with position moved to the resting place, 0 with position unchanged.
    int BodyToBody(tagAPOINT* position, int32_t moverCount);

    bool IsUsable() const { return usable_; }
    const hn_bump::BumpGeometry& Geometry() const { return geometry_; }
    hn_bump::BumpGeometry& Geometry() { return geometry_; }
    float GetAngle() const { return angle_; }
    // The gap the material's boundary was taken at (or the table rectangle was narrowed by).
    float GetAcceptedGap() const { return acceptedGap_; }

private:
    bool BuildMoving(const HN_NestKus& k, const tagAPOINT& at, bool group, hn_bump::BumpBody& body,
                     double* box);
    // The moving outlines and the box in which obstacles can matter; false when there are none.
    bool BuildMovers(HN_NestKus* const* movers, int32_t moverCount, int32_t mode, const tagAPOINT& position,
                     const FRECT& groupBox, double* searchBox);
    void BuildObstacles(HN_NestKus* const* pieces, int32_t pieceCount, const double* searchBox);
    bool BuildMaterialFrame(DRV_Material& material, const double* searchBox);
    void BuildRectFrame(double left, double top, double right, double bottom);
    // The table's usable rectangle (width W, length L), narrowed by the gap and the split.
    void BuildTableFrame(double W, double L);
    // The frame record from the outline, turned into the bump's frame of reference.
    void MakeFrameBody(std::vector<hn_bump::Pt> points);

    const Options& options_;
    hn_bump::BumpGeometry geometry_;
    float angle_ = 0.0f;
    float split_ = 0.0f;
    int32_t sessionGap_ = 0;
    float acceptedGap_ = 0.0f;
    bool usable_ = false;
};
