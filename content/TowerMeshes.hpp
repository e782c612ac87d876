#pragma once
// The drawn shapes of the tower: ring parts with rounded edges and smooth sides, and the round
// column they sit on. Drawing only: the colliders keep the plain sector solid (RingSectorCollision).
#include "content/Meshes.hpp"

namespace content {

// An annular sector centred on +Z spanning sweepDegrees in the XZ plane, like RingSectorMesh,
// with its inner and outer top edges rounded off (a quarter circle of `bevel`) and normals that
// follow the curve round the tower, so the top catches the light apart from the side and no
// facet shows.
std::shared_ptr<rf::Mesh> BevelledSectorMesh(const RingShape& shape, float sweepDegrees, int segments,
                                             float bevel);
// The bevel every ring of the tower wears.
inline constexpr float kRingBevel = 0.06f;
// Segments for a sector of that sweep: fine enough that its outline stays round.
int SectorSegments(float sweepDegrees);

// A smooth round column of radius 0.5 and height 1 centred on the origin, capped at both ends;
// scaled into place like a unit cube.
std::shared_ptr<rf::Mesh> ColumnMesh(int sides = 24);

} // namespace content
