// What a point light's range reaches: whether its range sphere touches any of a set of world
// boxes, and the rectangle of the viewport that holds the sphere. Beyond its range a light adds
// nothing, so leaving out a pass whose sphere touches nothing drawn, or the pixels outside the
// rectangle, changes no pixel. Both tests lean towards drawing: a range or box that is not
// finite touches everything and covers the whole viewport.
#pragma once

#include <vector>

#include <d3d9.h>
#include <d3dx9.h>

#include "AABB.h"

// A box that is not valid stands for an instance of unknown extent: every sphere touches it.
bool SphereTouchesAny(const D3DXVECTOR3& centre, float radius, const std::vector<AxisAlignedBox>& boxes);
// The viewport's pixels that the sphere can cover through `viewProjection`, in render-target
// coordinates (possibly empty). False when the sphere may cover all of them: it reaches the
// camera's plane or a value is not finite.
bool SphereScreenRect(const D3DXVECTOR3& centre, float radius, const D3DXMATRIX& viewProjection,
                      const D3DVIEWPORT9& viewport, RECT& rect);
