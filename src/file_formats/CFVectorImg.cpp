/*
 * Collects shapes and groups as a reader adds them and hands their arrays out to callers. Each
 * shape's points and each group's children live in separate heap arrays owned by the image, so
 * their addresses survive later additions. HitTest casts a ray onto the z = 0 plane and reports
 * the last-added polyline whose stroke covers the point.
 */
#include "CFVectorImg.h"

#include <cmath>

VectorShape& CFVectorImg::AddShape(uint8_t type, uint32_t colour, float width, uint32_t pointCount) {
  // The trailing () zero-fills all three coordinates of each point. The returned reference points
  // into shapes_ and is good only until the next AddShape.
  points_.emplace_back(new float[pointCount][3]());
  shapes_.push_back({type, colour, width, pointCount, points_.back().get()});
  return shapes_.back();
}

VectorGroup& CFVectorImg::AddGroup(uint32_t first, uint32_t second, uint32_t childCount) {
  children_.emplace_back(new uint32_t[childCount]);
  for (uint32_t i = 0; i < childCount; ++i) children_.back()[i] = 0xFFFFFFFFu;
  groups_.push_back({first, second, childCount, children_.back().get()});
  return groups_.back();
}

HRESULT CFVectorImg::GetShapeCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(shapes_.size());
  return S_OK;
}

HRESULT CFVectorImg::GetShapes(VectorShape** out) {
  if (out == nullptr) return E_POINTER;
  *out = shapes_.empty() ? nullptr : shapes_.data();
  return S_OK;
}

HRESULT CFVectorImg::GetGroupCount(int32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int32_t>(groups_.size());
  return S_OK;
}

HRESULT CFVectorImg::GetGroups(VectorGroup** out) {
  if (out == nullptr) return E_POINTER;
  *out = groups_.empty() ? nullptr : groups_.data();
  return S_OK;
}

HRESULT CFVectorImg::HitTest(const float origin[3], const float direction[3], float hit[2], uint32_t* index) {
  if (origin == nullptr || direction == nullptr || hit == nullptr || index == nullptr) return E_POINTER;
  // A ray almost parallel to the plane has no usable crossing, and index is left untouched.
  if (std::fabs(direction[2]) <= 0.0001f) return S_FALSE;
  // Origin (0, 0, 10) and direction (0, 0, -1) give g = 10 and hit (0, 0).
  const float g = -origin[2] / direction[2];
  hit[0] = origin[0] + direction[0] * g;
  hit[1] = origin[1] + direction[1] * g;

  // Walking backwards makes the shape added last win.
  for (size_t s = shapes_.size(); s-- > 0;) {
    *index = static_cast<uint32_t>(s);
    const VectorShape& shape = shapes_[s];
    if (shape.type != VECTOR_SHAPE_POLYLINE || shape.pointCount < 2) continue;
    const float halfWidthSquared = shape.width * shape.width / 4.0f;
    for (uint32_t k = 1; k < shape.pointCount; ++k) {
      const float* a = shape.points[k - 1];
      const float* b = shape.points[k];
      const float dx = b[0] - a[0], dy = b[1] - a[1];
      const float vx = hit[0] - a[0], vy = hit[1] - a[1];
      const float length = dx * dx + dy * dy;
      if (length == 0.0f) continue;  // a segment of length 0 is never hit
      const float cross = dx * vy - dy * vx;
      const float along = (dx * vx + dy * vy) / length;
      // cross squared over length is the squared distance from the point to the segment's line.
      // For segment (0,0)-(2,0), width 1 and point (1, 0.4), that is 0.64 / 4 = 0.16 <= 0.25 and
      // along = 0.5, so it hits. An along value outside 0..1 lies past an end, and the ends have
      // no round caps.
      if (cross * cross / length <= halfWidthSquared && along >= 0.0f && along <= 1.0f) return S_OK;
    }
  }
  *index = 0xFFFFFFFFu;
  return S_FALSE;
}
