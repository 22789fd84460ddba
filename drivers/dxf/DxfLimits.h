// What the import's outline building throws and how many points a piece may hold: below the
// import itself, so that the outline code builds on it without the import's header.
#pragma once

#include <cstdint>

// Thrown inside the extraction only; the import turns them into TEState exceptions.
class DXFEx_Boundary {};
class DXFEx_Memory {};

namespace dxfimp {
// Outline points one piece may hold; a damaged file that asks for more fails with TEFormat.
const uint32_t MaxPiecePoints = 4000000;
}  // namespace dxfimp
