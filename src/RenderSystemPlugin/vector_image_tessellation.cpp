/*
 * Turns the image's primitives into vertex bytes and batches in two passes that must agree.
 * MeasureVectorPrimitives counts the vertices each of the three buffers needs.
 * GenerateVectorPrimitives, given buffers of those sizes, writes the same primitives at running
 * offsets and passes each primitive's base vertex and point flags to the batch builder. Both
 * passes skip the same primitives (polylines under two points, polygons under three, unknown
 * kinds), so the write offsets add up to the measured sizes. Narrow polylines, polygons and narrow
 * Bezier samples are written as they are; wide ones become two-vertex bands whose offsets come
 * from JointOffset.
 */
#include "vector_image_tessellation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Vec2 {
  float x, y;
};
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
Vec2 operator/(Vec2 a, float s) { return {a.x / s, a.y / s}; }
// Normalising the zero vector gives the zero vector.
Vec2 Normalise(Vec2 a) {
  const float length = std::sqrt(a.x * a.x + a.y * a.y);
  return length == 0.0f ? Vec2{0.0f, 0.0f} : a / length;
}
// (1, 0) becomes (0, -1), and (0, 1) becomes (1, 0).
Vec2 Perp(Vec2 d) { return {d.y, -d.x}; }

struct Vec3 {
  float x, y, z;
};

// Only a width of exactly 0 is narrow; any other width, negative ones included, makes a band.
bool IsNarrow(float width) { return width == 0.0f; }

// The offset of a band at a joint: the previous direction (pointing back along the incoming
// segment) and the outgoing one. A vanishing outgoing segment keeps the previous perpendicular
// and leaves d as it is; a joint that turns little or fully back gets the plain perpendicular,
// any other the miter, at most ten half widths long.
Vec2 JointOffset(Vec2 prev, Vec2& d) {
  if (std::fabs(d.x) < 0.0001f && std::fabs(d.y) < 0.0001f) return {-prev.y, prev.x};
  d = Normalise(d);
  // m is the joint's bisector, and s is its component along Perp(d), so m / s lies exactly one
  // half width out from the outgoing segment. Example: coming in along (1, 0) (prev (-1, 0)) and
  // leaving along (0, 1) gives m about (-0.707, 0.707), s about -0.707 and offset (1, -1), which
  // is √2 long with a Perp(d) component of 1.
  const Vec2 m = Normalise(prev + d);
  const float s = d.y * m.x - d.x * m.y;
  // A straight joint makes prev + d the zero vector, so m and s are 0 and Perp(d) is used.
  return std::fabs(s) < 0.1f ? Perp(d) : m / s;
}

// Evaluates a cubic Bezier in Bernstein form over the four 3D control points; t = 0 gives
// controls[0] and t = 1 gives controls[3].
Vec3 Bernstein(const float (&p)[4][3], float t) {
  const float u = 1.0f - t;
  const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
  float out[3];
  for (int c = 0; c < 3; ++c) out[c] = b0 * p[0][c] + b1 * p[1][c] + b2 * p[2][c] + b3 * p[3][c];
  return {out[0], out[1], out[2]};
}

// Division by z is used here only to find band directions, not to place vertices.
Vec2 Project(Vec3 p) { return {p.x / p.z, p.y / p.z}; }

// Samples 0 to 127 span t from 0 to about 1 in equal steps of 1 / 127.
float SampleT(uint32_t i) { return static_cast<float>(i) * (1.0f / 127.0f); }

// The 16-byte points layout is x, y, z floats followed by the colour, copied bytewise so the
// destination needs no float alignment.
void WritePointsVertex(uint8_t* to, float x, float y, float z, D3DCOLOR colour) {
  const float xyz[3] = {x, y, z};
  std::memcpy(to, xyz, sizeof xyz);
  std::memcpy(to + 12, &colour, 4);
}

void WriteLinesVertex(uint8_t* to, Vec2 p, D3DCOLOR colour) {
  std::memcpy(to, &p.x, 4);
  std::memcpy(to + 4, &p.y, 4);
  std::memcpy(to + 8, &colour, 4);
}

Vec2 At(const VectorPoint2D* points, uint32_t k) { return {points[k].x, points[k].y}; }

// Two vertices a point, C - N h then C + N h.
void WritePolylineBand(const VectorPrimitive::Polyline& line, D3DCOLOR colour, uint8_t* to) {
  // The band needs at least two points, since d starts as the first segment's direction.
  const uint32_t n = line.count;
  const float h = line.width * 0.5f;
  Vec2 d = Normalise(At(line.points, 1) - At(line.points, 0));
  for (uint32_t k = 0; k < n; ++k) {
    const Vec2 c = At(line.points, k);
    Vec2 offset;
    // Open ends take the plain perpendicular of their single segment; by k = n - 1, d holds the
    // last segment's direction left by the previous joint.
    if (!line.closed && (k == 0 || k == n - 1)) {
      offset = Perp(d);
    } else {
      const Vec2 next = k == n - 1 ? At(line.points, 0) : At(line.points, k + 1);
      // At a closed polyline's first point the incoming segment is the closing one, so prev points
      // from P0 toward the last point. Elsewhere prev reverses the direction just left.
      const Vec2 prev = k == 0 ? Normalise(At(line.points, n - 1) - At(line.points, 0)) : -d;
      // d goes to JointOffset unnormalised and comes back normalised, unless it is under 0.0001 on
      // both axes.
      d = next - c;
      offset = JointOffset(prev, d);
    }
    WriteLinesVertex(to, c - offset * h, colour);
    WriteLinesVertex(to + kLinesVertexBytes, c + offset * h, colour);
    to += 2 * kLinesVertexBytes;
  }
}

// The band's half width grows with the sample's depth; joints are found in projected space.
void WriteBezierBand(const VectorPrimitive::Bezier& curve, D3DCOLOR colour, uint8_t* to) {
  // c is the sample being written and q is the next one. Pass k writes sample k - 1, so 128 passes
  // write samples 0 to 127 and t = 128 / 127 is never evaluated.
  Vec3 c = Bernstein(curve.controls, 0.0f);
  Vec3 q = Bernstein(curve.controls, SampleT(1));
  Vec2 d = Normalise(Project(q) - Project(c));
  for (uint32_t k = 1; k <= kBezierSamples; ++k) {
    Vec2 offset;
    // Both end samples take the plain perpendicular; at k = kBezierSamples, d still holds the
    // direction from sample 126 to sample 127.
    if (k == 1 || k == kBezierSamples) {
      offset = Perp(d);
    } else {
      q = Bernstein(curve.controls, SampleT(k));
      const Vec2 prev = -d;
      d = Project(q) - Project(c);
      offset = JointOffset(prev, d);
    }
    // Scaling by z cancels the later division by z, as in Project, so the edges land width / 2
    // times the offset's length from the projected sample at any depth.
    const float h = curve.width * c.z * 0.5f;
    WritePointsVertex(to, c.x - offset.x * h, c.y - offset.y * h, c.z, colour);
    WritePointsVertex(to + kPointsVertexBytes, c.x + offset.x * h, c.y + offset.y * h, c.z, colour);
    to += 2 * kPointsVertexBytes;
    c = q;
  }
}

}  // namespace

D3DCOLOR VectorColour(float r, float g, float b) {
  // Out-of-range values keep their low 8 bits as the truncated integer would; NaN and values
  // no integer holds give 0.
  auto component = [](float value) -> uint32_t {
    // Example: 0.5 gives 127 (0x7F), 2.0 gives 510 (kept as 254), and -0.1 gives -25 (kept as
    // 231).
    const float scaled = std::trunc(value * 255.0f);
    // 9.2e18 is below 2^63, so the conversion to int64_t stays in range; the negated test also
    // turns NaN into 0.
    if (!(std::fabs(scaled) < 9.2e18f)) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(scaled)) & 0xFFu;
  };
  return 0xFF000000u | component(r) << 16 | component(g) << 8 | component(b);
}

bool MeasureVectorPrimitives(uint32_t count, const VectorPrimitive* primitives, VectorImageSizes& sizes) {
  // Sizes start from zero, so they cover this call alone.
  sizes = {};
  bool inPointRun = false;
  // Each drawable non-point primitive counts one batch and ends any point run, so points after it
  // count a new batch.
  auto counted = [&](uint64_t vertices, uint64_t& buffer) {
    buffer += vertices;
    sizes.largest = std::max(sizes.largest, vertices);
    ++sizes.batches;
    inPointRun = false;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const VectorPrimitive& p = primitives[i];
    switch (p.kind) {
      case VECTOR_PRIMITIVE_POINT:
        ++sizes.points;
        sizes.largest = std::max<uint64_t>(sizes.largest, 1);
        // Consecutive points share one batch, as AddPoint joins them. Skipped primitives between
        // points leave the run open, matching the generation pass, which hands skipped primitives
        // to no builder.
        if (!inPointRun) ++sizes.batches;
        inPointRun = true;
        break;
      case VECTOR_PRIMITIVE_POLYLINE:
        if (p.polyline.count < 2) break;
        // A missing point array is an error only for a primitive that would be drawn; short ones
        // are skipped before the check.
        if (!p.polyline.points) return false;
        // Bands take two vertices per point, so a 5-point wide polyline needs 10.
        counted(IsNarrow(p.polyline.width) ? p.polyline.count : 2 * uint64_t{p.polyline.count}, sizes.lines);
        break;
      case VECTOR_PRIMITIVE_BEZIER:
        counted(IsNarrow(p.bezier.width) ? kBezierSamples : 2 * kBezierSamples, sizes.bezier);
        break;
      case VECTOR_PRIMITIVE_POLYGON:
        if (p.polygon.count < 3) break;
        if (!p.polygon.points) return false;
        // Polygons share the lines buffer with polylines and are never drawn as bands.
        counted(p.polygon.count, sizes.lines);
        break;
      default:
        break;
    }
  }
  return true;
}

void GenerateVectorPrimitives(uint32_t count, const VectorPrimitive* primitives, uint8_t* points, uint8_t* lines,
                              uint8_t* bezier, IBatchAccumulate& batches) {
  // These are running vertex offsets into the points, lines and Bezier buffers; each primitive's
  // base vertex is the offset before it.
  uint32_t pv = 0, lv = 0, bv = 0;
  std::vector<int32_t> flags;
  std::vector<uint8_t> polygonFlags;
  // 0 inside, then 1 (open) or 2 (closed) for the last entry.
  auto lineFlags = [&](uint32_t n, int32_t last) {
    // Callers pass n of at least 2, so flags[n - 1] exists.
    flags.assign(n, 0);
    flags[n - 1] = last;
  };
  for (uint32_t i = 0; i < count; ++i) {
    const VectorPrimitive& p = primitives[i];
    switch (p.kind) {
      case VECTOR_PRIMITIVE_POINT: {
        const VectorPrimitive::Point& point = p.point;
        batches.AddPoint(pv);
        WritePointsVertex(points + size_t{pv} * kPointsVertexBytes, point.x, point.y, point.z,
                          VectorColour(point.r, point.g, point.b));
        ++pv;
        break;
      }
      case VECTOR_PRIMITIVE_POLYLINE: {
        const VectorPrimitive::Polyline& line = p.polyline;
        const uint32_t n = line.count;
        // This is the same skip as in the measuring pass, so lv advances exactly as measured.
        if (n < 2) break;
        const D3DCOLOR colour = VectorColour(line.r, line.g, line.b);
        lineFlags(n, line.closed ? 2 : 1);
        // size_t keeps offset times vertex size from wrapping in 32 bits.
        uint8_t* to = lines + size_t{lv} * kLinesVertexBytes;
        if (IsNarrow(line.width)) {
          for (uint32_t k = 0; k < n; ++k) WriteLinesVertex(to + size_t{k} * kLinesVertexBytes, At(line.points, k), colour);
          batches.AddPolyline(lv, n, flags.data());
          lv += n;
        } else {
          // The band writes 2n vertices from to, the same 2n that AddWidePolyline adds to the
          // batch.
          WritePolylineBand(line, colour, to);
          batches.AddWidePolyline(lv, n, flags.data());
          lv += 2 * n;
        }
        break;
      }
      case VECTOR_PRIMITIVE_BEZIER: {
        const VectorPrimitive::Bezier& curve = p.bezier;
        const D3DCOLOR colour = VectorColour(curve.r, curve.g, curve.b);
        // Bezier samples always form one open run, with flag 1 on the last of the 128.
        lineFlags(kBezierSamples, 1);
        uint8_t* to = bezier + size_t{bv} * kPointsVertexBytes;
        if (IsNarrow(curve.width)) {
          for (uint32_t k = 0; k < kBezierSamples; ++k) {
            const Vec3 c = Bernstein(curve.controls, SampleT(k));
            WritePointsVertex(to + size_t{k} * kPointsVertexBytes, c.x, c.y, c.z, colour);
          }
          batches.AddBezier(bv, kBezierSamples, flags.data());
          bv += kBezierSamples;
        } else {
          WriteBezierBand(curve, colour, to);
          batches.AddWideBezier(bv, kBezierSamples, flags.data());
          bv += 2 * kBezierSamples;
        }
        break;
      }
      case VECTOR_PRIMITIVE_POLYGON: {
        const VectorPrimitive::Polygon& polygon = p.polygon;
        const uint32_t n = polygon.count;
        if (n < 3) break;
        const D3DCOLOR colour = VectorColour(polygon.r, polygon.g, polygon.b);
        polygonFlags.assign(n, 0);
        // Only the last point is flagged; the fan restarts after it.
        polygonFlags[n - 1] = 1;
        uint8_t* to = lines + size_t{lv} * kLinesVertexBytes;
        for (uint32_t k = 0; k < n; ++k)
          WriteLinesVertex(to + size_t{k} * kLinesVertexBytes, At(polygon.points, k), colour);
        // Polygons go into the same kind-4 triangle batches as wide polylines, so the two can
        // share one batch and one run.
        batches.AddPolygon(lv, n, polygonFlags.data());
        lv += n;
        break;
      }
      default:
        break;
    }
  }
}
