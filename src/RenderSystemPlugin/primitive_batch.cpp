/*
 * Turns the client's 2D vertices into pre-transformed device vertices and builds their index
 * lists, with lines as index pairs and polygons as triangle fans. The builders keep ended,
 * endedBefore, current and start in the batch between calls, so a strip or polygon can continue
 * across several appends until Reset.
 */
#include "primitive_batch.h"

#include <cmath>

uint32_t PrimitiveColorByte(float c) {
  const float scaled = c * 255.0f;
  if (std::isnan(scaled)) return 0;
  const float limit = 2147483648.0f;
  // Clamping to ±2^31 keeps the int64 conversion defined, and the low byte wraps rather than
  // saturates: 1.5 gives 382 and byte 126, and -0.1 gives -25 and byte 231.
  const float clamped = scaled >= limit ? limit : (scaled < -limit ? -limit : scaled);
  return static_cast<uint32_t>(static_cast<int64_t>(clamped)) & 0xFFu;
}

uint32_t QuadColorByte(float c) {
  if (c >= 1.0f) return 255;
  if (!(c > 0.0f)) return 0;  // NaN too
  // For example, 0.5 gives 127.5 + 0.5 = 128.
  return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

uint32_t PrimitiveColor(float r, float g, float b, float a) {
  return (PrimitiveColorByte(a) << 24) | (PrimitiveColorByte(r) << 16) | (PrimitiveColorByte(g) << 8) |
         PrimitiveColorByte(b);
}

uint32_t QuadColor(float r, float g, float b, float a) {
  return (QuadColorByte(a) << 24) | (QuadColorByte(r) << 16) | (QuadColorByte(g) << 8) | QuadColorByte(b);
}

ColourVertex2D ToColourVertex(const Vertex2D& v) {
  // z 0 and rhw 1 leave the screen position exactly as given.
  return {static_cast<float>(v.x), static_cast<float>(v.y), 0.0f, 1.0f, PrimitiveColor(v.r, v.g, v.b, v.a)};
}

void PrimitiveBatch::AppendLines(uint32_t count, const Vertex2D* v, const uint32_t* codes) {
  for (uint32_t i = 0; i < count; ++i) {
    vertices.push_back(ToColourVertex(v[i]));
    // current starts at 0xFFFFFFFF, so the first increment wraps it to 0, and a segment joins the
    // previous vertex to the new one. Corners coded 0, 0, 2 give the pairs (0,1) and (1,2) and the
    // closing (2,0).
    if (!ended) {
      indices.push_back(current);
      indices.push_back(current + 1);
    }
    ++current;
    switch (codes[i]) {
      case 0:
        ended = 0;
        break;
      case 1:
        start = current + 1;
        ended = 1;
        break;
      case 2:
        if (!ended) {
          indices.push_back(current);
          indices.push_back(start);
        }
        start = current + 1;
        ended = 1;
        break;
      default:
        break;
    }
  }
}

void PrimitiveBatch::AppendPolygons(uint32_t count, const Vertex2D* v, const uint8_t* codes) {
  for (uint32_t i = 0; i < count; ++i) {
    vertices.push_back(ToColourVertex(v[i]));
    // A fan triangle needs both previous codes to be zero, so the first two corners of a polygon
    // add none; codes 0, 0, 0, 1 give (0,1,2) and (0,2,3).
    if (!ended && !endedBefore) {
      indices.push_back(start);
      indices.push_back(current);
      indices.push_back(current + 1);
    }
    ++current;
    endedBefore = ended;
    ended = codes[i] != 0;
    if (codes[i] != 0) start = current + 1;
  }
}

std::vector<Vertex2D> CirclePoints(uint32_t count, const Circle2D* circles) {
  std::vector<Vertex2D> points;
  const float pi = 3.14159265358979323846f;
  for (uint32_t c = 0; c < count; ++c) {
    const Circle2D& circle = circles[c];
    if (circle.segments == 0) continue;
    const float step = 2.0f * pi / static_cast<float>(circle.segments);
    float angle = 0.0f;
    for (uint32_t i = 0; i < circle.segments; ++i) {
      // Each point copies the centre and so takes the centre's colour; the truncated position is
      // clamped to the int32 range before the conversion.
      Vertex2D p = circle.centre;
      const double x = static_cast<double>(circle.centre.x) + static_cast<double>(circle.radiusX) *
                                                                  std::cos(static_cast<double>(angle));
      const double y = static_cast<double>(circle.centre.y) + static_cast<double>(circle.radiusY) *
                                                                  std::sin(static_cast<double>(angle));
      p.x = static_cast<int32_t>(std::fmax(std::fmin(std::trunc(x), 2147483647.0), -2147483648.0));
      p.y = static_cast<int32_t>(std::fmax(std::fmin(std::trunc(y), 2147483647.0), -2147483648.0));
      points.push_back(p);
      angle += step;
    }
  }
  return points;
}
