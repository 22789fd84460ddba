// The object a session's digitized lines make: a piece or a hide in the session's layout.
#pragma once

#include <cstdint>
#include <vector>

struct DGT_Session;
struct DGT_Kus;
class DGT_Line;
class DGT_LineSet;

// The finished lines of the session's line set as one piece (material mode 0) or one hide
// (material mode 1), added to the session's layout and to its menu list. Null when no
// boundary line was digitized or the object cannot be made or stored (with a beep then). A
// hide's lines are rings: each of them of three points or more that does not end on its first
// point is closed there, as the hide file stores them (an area left open would not reach the
// file, an outline left open would lose its last point).
DGT_Kus* MakeDigitizedPiece(DGT_Session* session);
DGT_Kus* MakeDigitizedMaterial(DGT_Session* session);
// Whether the object's outer boundary ends where it starts: the import takes no piece whose
// outline was left open.
bool HasClosedOutline(const DGT_Kus& object);
// Whether the first `lines` lines of the set hold a line that can be the object's outline: a
// boundary line that is not a lone drill. Without one no object is made of them.
bool HasDigitizedOutline(const DGT_LineSet& set, int32_t lines);
// How near to its first point a line's point counts as a return to it, in table units (mils):
// a hand on a table never lands on the same point twice.
const float kDgtCloseDistance = 196.85f;  // 5 mm
// The index of the point at which a line comes back to its own first point (within the close
// distance) with other points still after it, or -1 when it never does (a line that ends at its
// first point, or repeats it at its start or end, does not). A hide's line is a ring: such a
// line would fold what follows into it.
int32_t ReturnThroughFirstPoint(const DGT_Line& line);
// The points of a line that make its ring, as indices into its points in order (the last one
// joined to the first): a point that repeats the one before it is one point, and a last point
// within the close distance of the first one and much nearer to it than to the point before is
// the return to the first point. Fewer than three enclose nothing. A hide stores its lines so.
std::vector<int32_t> DgtRingPoints(const DGT_Line& line);
// Where a line taken as its ring meets itself: segment *later (from point *later to the next
// point of the ring) crosses the earlier segment *earlier or touches it (an end on it, a stretch
// along it, a neighbour turning back along it); *crossing says which. False when it meets
// itself nowhere.
bool FindSelfCrossing(const DGT_Line& line, int32_t* earlier, int32_t* later, bool* crossing = nullptr);
// What keeps a hide's lines from being the hide the file will hold: a zone (a bad or thin area
// line, or a further boundary line, which the hide takes as a bad area) out of the boundary,
// across it, or around it; two zones that overlap; or no area left. `line` is the line at
// fault, `other` the boundary (the other zone for Overlap).
struct DgtHideFault {
    enum Kind { None, Outside, Across, Around, Overlap, NoArea } kind = None;
    int32_t line = -1;
    int32_t other = -1;
};
DgtHideFault CheckHideZones(const DGT_LineSet& set, int32_t lines);
