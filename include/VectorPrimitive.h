// One primitive of a vector image as clients hand it to IRenderer::CreateVectorImage: a kind,
// then the member of that kind. Every record has the size of the largest member; colour
// components are floats from 0 to 1. The caller owns the point arrays; the renderer only reads
// them while it creates the image.
#pragma once

#include <cstdint>

enum VectorPrimitiveKind : int32_t {
  VECTOR_PRIMITIVE_POINT = 0,
  VECTOR_PRIMITIVE_POLYLINE = 1,
  VECTOR_PRIMITIVE_BEZIER = 2,
  VECTOR_PRIMITIVE_POLYGON = 3,
};

struct VectorPoint2D {
  float x, y;
};

struct VectorPrimitive {
  struct Point {
    float x, y;
    float r, g, b;
    float z;
  };
  // Drawn when count >= 2; closed adds a segment from the last point to the first. Width 0
  // draws one-pixel lines, any other value (NaN included) a band of that width.
  struct Polyline {
    uint32_t count;
    const VectorPoint2D* points;
    float r, g, b;
    uint8_t closed;
    float width;
  };
  // A cubic segment through the control points P0..P3 (x, y, z each); width as for polylines.
  struct Bezier {
    float controls[4][3];
    float r, g, b;
    float width;
  };
  // Drawn when count >= 3, filled as a fan from its first point.
  struct Polygon {
    uint32_t count;
    const VectorPoint2D* points;
    float r, g, b;
  };

  int32_t kind;  // VectorPrimitiveKind; records of other kinds are skipped
  union {
    Point point;
    Polyline polyline;
    Bezier bezier;
    Polygon polygon;
  };
};
