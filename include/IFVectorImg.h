// A loaded vector image item of a file transfer (kind RESOURCE_KIND_VECTOR_IMAGE): shapes
// (points, polylines, polygons, four-point curves) and groups of shape indexes.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFVectorImg = {0xB1F6C281, 0x1AAC, 0x4AFC, {0xBC, 0xE4, 0xD5, 0x94, 0xB4, 0xCF, 0x31, 0x94}};

enum VectorShapeType : uint8_t {
  VECTOR_SHAPE_POINT = 0,
  VECTOR_SHAPE_POLYLINE = 1,
  VECTOR_SHAPE_POLYGON = 2,
  VECTOR_SHAPE_CURVE = 3,
};

struct VectorShape {
  uint8_t type;        // VectorShapeType
  uint32_t colour;     // as stored in the file
  float width;         // line width, point size; 0 for polygons
  uint32_t pointCount; // 1 for a point, 4 for a curve
  float (*points)[3];  // z is 0 except for curves
};

struct VectorGroup {
  uint32_t first;   // stored as read, not interpreted
  uint32_t second;  // stored as read, not interpreted
  uint32_t childCount;
  uint32_t* children;  // shape indexes; 0xFFFFFFFF for a slot the file never filled
};

struct IFVectorImg : public IUnknown {
  virtual HRESULT GetShapeCount(int32_t* count) = 0;
  virtual HRESULT GetShapes(VectorShape** out) = 0;
  virtual HRESULT GetGroupCount(int32_t* count) = 0;
  virtual HRESULT GetGroups(VectorGroup** out) = 0;
  // The last polyline under the ray where it meets z = 0: S_OK and its index; S_FALSE otherwise.
  virtual HRESULT HitTest(const float origin[3], const float direction[3], float hit[2], uint32_t* index) = 0;
};
