// The geometry of vector images without a device: colours, the sizing pass, bands and Bezier
// samples written into the vertex bytes, and the batches and index runs the builder makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "vector_image_tessellation.h"

namespace {

using Accumulate16 = BatchAccumulate<D3DFMT_INDEX16>;

VectorPrimitive Point(float x, float y) {
  VectorPrimitive p = {};
  p.kind = VECTOR_PRIMITIVE_POINT;
  p.point = {x, y, 1.0f, 0.0f, 0.0f, 0.5f};
  return p;
}

VectorPrimitive Polyline(const std::vector<VectorPoint2D>& points, float width, bool closed = false) {
  VectorPrimitive p = {};
  p.kind = VECTOR_PRIMITIVE_POLYLINE;
  p.polyline = {static_cast<uint32_t>(points.size()), points.data(), 0.0f, 1.0f, 0.0f, uint8_t(closed), width};
  return p;
}

VectorPrimitive Polygon(const std::vector<VectorPoint2D>& points) {
  VectorPrimitive p = {};
  p.kind = VECTOR_PRIMITIVE_POLYGON;
  p.polygon = {static_cast<uint32_t>(points.size()), points.data(), 0.0f, 0.0f, 1.0f};
  return p;
}

const float kArch[4][3] = {{0, 0, 1}, {1, 2, 1}, {3, 2, 1}, {4, 0, 1}};
const float kStraight[4][3] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}};

VectorPrimitive Bezier(float width, const float (&controls)[4][3] = kArch) {
  VectorPrimitive p = {};
  p.kind = VECTOR_PRIMITIVE_BEZIER;
  std::memcpy(p.bezier.controls, controls, sizeof controls);
  p.bezier.r = p.bezier.g = p.bezier.b = 1.0f;
  p.bezier.width = width;
  return p;
}

// Runs both passes over CPU buffers with the given device limits.
struct Tessellation {
  Tessellation(const std::vector<VectorPrimitive>& primitives, uint32_t maxPrimitives = 0xFFFFF,
               uint32_t maxIndex = 0xFFFF)
      : accumulate(batches, maxPrimitives, maxIndex) {
    valid = MeasureVectorPrimitives(static_cast<uint32_t>(primitives.size()), primitives.data(), sizes);
    points.resize(sizes.points * kPointsVertexBytes);
    lines.resize(sizes.lines * kLinesVertexBytes);
    bezier.resize(sizes.bezier * kPointsVertexBytes);
    if (valid)
      GenerateVectorPrimitives(static_cast<uint32_t>(primitives.size()), primitives.data(), points.data(),
                               lines.data(), bezier.data(), accumulate);
  }
  // (x, y) of a lines vertex and of a points vertex.
  VectorPoint2D Line(size_t i) const {
    VectorPoint2D p;
    std::memcpy(&p, &lines[i * kLinesVertexBytes], 8);
    return p;
  }
  float PointsFloat(const std::vector<uint8_t>& buffer, size_t vertex, int component) const {
    float f;
    std::memcpy(&f, &buffer[vertex * kPointsVertexBytes + 4 * component], 4);
    return f;
  }

  VectorImageSizes sizes;
  bool valid = false;
  std::vector<uint8_t> points, lines, bezier;
  std::vector<VectorImageBatch> batches;
  Accumulate16 accumulate;
};

std::vector<uint32_t> Kinds(const std::vector<VectorImageBatch>& batches) {
  std::vector<uint32_t> kinds;
  for (const VectorImageBatch& b : batches) kinds.push_back(b.kind);
  return kinds;
}

}  // namespace

TEST(VectorImageColour, ComponentsAreTruncatedToTheirLowEightBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float r, g, b;
    D3DCOLOR expected;
  } cases[] = {
      {1.0f, 0.5f, 0.0f, 0xFFFF7F00u},  // 127.5 truncates to 127
      {2.0f, -1.0f, 0.999f, 0xFFFE01FEu},  // 510 -> 0xFE, -255 -> 0x01, 254.7 -> 254
      {nan, 1e30f, 0.0f, 0xFF000000u},  // no integer holds them
  };
  for (const auto& c : cases) EXPECT_EQ(VectorColour(c.r, c.g, c.b), c.expected) << c.r << " " << c.g << " " << c.b;
}

TEST(VectorImageSizing, CountsVerticesBatchesAndSkipsWhatIsNotDrawn) {
  const std::vector<VectorPoint2D> one = {{0, 0}}, two = {{0, 0}, {1, 0}}, three = {{0, 0}, {1, 0}, {1, 1}};
  VectorPrimitive unknown = {};
  unknown.kind = 9;
  // Two points, a skipped polyline and an unknown record between them: one run of points.
  Tessellation t({Point(0, 0), Polyline(one, 0), unknown, Point(1, 1), Polyline(two, 3.0f), Polygon(two),
                  Polygon(three), Bezier(0), Bezier(2.0f), Point(5, 5)});
  ASSERT_TRUE(t.valid);
  EXPECT_EQ(t.sizes.points, 3u);
  EXPECT_EQ(t.sizes.lines, 4u + 3u);  // the wide polyline's 2n, the triangle's 3
  EXPECT_EQ(t.sizes.bezier, 128u + 256u);
  EXPECT_EQ(t.sizes.largest, 256u);
  EXPECT_EQ(t.sizes.batches, 1u + 1u + 1u + 2u + 1u);
  EXPECT_EQ(Kinds(t.batches), (std::vector<uint32_t>{0, 4, 2, 3, 0}));
  EXPECT_EQ(t.batches[0].vertex_count, 2u);

  // A drawable polyline or polygon needs its points.
  VectorPrimitive missing = Polyline(two, 0);
  missing.polyline.points = nullptr;
  EXPECT_FALSE(Tessellation({missing}).valid);
  missing = Polygon(three);
  missing.polygon.points = nullptr;
  EXPECT_FALSE(Tessellation({missing}).valid);
}

TEST(VectorImageBatches, NarrowPolylinesGiveOneSegmentPerPairAndACloser) {
  const std::vector<VectorPoint2D> three = {{0, 0}, {10, 0}, {10, 10}};
  Tessellation open({Polyline(three, 0)});
  EXPECT_EQ(open.accumulate.AllIndices(), (std::vector<uint16_t>{0, 1, 1, 2}));
  ASSERT_EQ(open.batches.size(), 1u);
  EXPECT_EQ(open.batches[0].primitive_count, 2u);

  // Two closed polylines share one batch; the second's indices continue from the first's.
  Tessellation closed({Polyline(three, 0, true), Polyline(three, 0, true)});
  EXPECT_EQ(closed.accumulate.AllIndices(),
            (std::vector<uint16_t>{0, 1, 1, 2, 2, 0, 3, 4, 4, 5, 5, 3}));
  ASSERT_EQ(closed.batches.size(), 1u);
  EXPECT_EQ(closed.batches[0].vertex_count, 6u);
  EXPECT_EQ(closed.batches[0].primitive_count, 6u);
}

TEST(VectorImageBatches, BezierSegmentsHaveTheirSampleCounts) {
  Tessellation narrow({Bezier(0)});
  ASSERT_EQ(narrow.batches.size(), 1u);
  EXPECT_EQ(narrow.batches[0].vertex_count, 128u);
  EXPECT_EQ(narrow.batches[0].primitive_count, 127u);
  // The samples run from P0 to P3.
  EXPECT_EQ(narrow.PointsFloat(narrow.bezier, 0, 0), 0.0f);
  EXPECT_NEAR(narrow.PointsFloat(narrow.bezier, 127, 0), 4.0f, 1e-5f);
  EXPECT_NEAR(narrow.PointsFloat(narrow.bezier, 127, 1), 0.0f, 1e-5f);

  Tessellation wide({Bezier(2.0f, kStraight)});
  ASSERT_EQ(wide.batches.size(), 1u);
  EXPECT_EQ(wide.batches[0].kind, 3u);
  EXPECT_EQ(wide.batches[0].vertex_count, 256u);
  EXPECT_EQ(wide.batches[0].primitive_count, 254u);
  // The first centre (0, 0) moving along +x gets the perpendicular (0, -1) times the half width
  // (width times depth 1, halved).
  EXPECT_NEAR(wide.PointsFloat(wide.bezier, 0, 1), 1.0f, 1e-4f);
  EXPECT_NEAR(wide.PointsFloat(wide.bezier, 1, 1), -1.0f, 1e-4f);
}

TEST(VectorImageBatches, TrianglesShareARunAndNarrowLinesBreakIt) {
  const std::vector<VectorPoint2D> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, two = {{0, 20}, {10, 20}};
  Tessellation merged({Polygon(square), Polyline(two, 2.0f), Polygon(square)});
  ASSERT_EQ(merged.batches.size(), 1u);
  EXPECT_EQ(merged.batches[0].kind, 4u);
  EXPECT_EQ(merged.batches[0].vertex_count, 4u + 4u + 4u);
  // Fans (0,1,2), (0,2,3); the band's pair of triangles; the second square's fan from vertex 8.
  EXPECT_EQ(merged.accumulate.AllIndices(),
            (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 6, 5, 7, 8, 9, 10, 8, 10, 11}));
  EXPECT_EQ(merged.batches[0].primitive_count, 6u);

  Tessellation split({Polygon(square), Polyline(two, 0), Polygon(square)});
  EXPECT_EQ(Kinds(split.batches), (std::vector<uint32_t>{4, 1, 4}));
  EXPECT_EQ(split.batches[1].start_index, 6u);
  EXPECT_EQ(split.batches[1].base_vertex, 4u);
  EXPECT_EQ(split.batches[2].start_index, 8u);
  EXPECT_EQ(split.batches[2].base_vertex, 6u);
  // Each batch's run counts its vertices from the batch's own base vertex.
  EXPECT_EQ(split.accumulate.AllIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 0, 1, 0, 1, 2, 0, 2, 3}));
}

TEST(VectorImageBatches, LimitsSplitBatches) {
  // Point runs split at the maximum primitive count, triangles at the maximum vertex index.
  Tessellation points({Point(0, 0), Point(1, 0), Point(2, 0)}, 2);
  ASSERT_EQ(points.batches.size(), 2u);
  EXPECT_EQ(points.batches[0].vertex_count, 2u);
  EXPECT_EQ(points.batches[1].base_vertex, 2u);

  const std::vector<VectorPoint2D> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  Tessellation polygons({Polygon(square), Polygon(square)}, 0xFFFFF, 7);
  ASSERT_EQ(polygons.batches.size(), 2u);
  EXPECT_EQ(polygons.batches[1].base_vertex, 4u);
  EXPECT_EQ(polygons.batches[1].start_index, 6u);
}

TEST(VectorImageBands, JointsTakeThePerpendicularOrTheMiter) {
  // Half width 1. Straight inner points and a reversal get the plain perpendicular; a quarter
  // turn gets the miter of sqrt(2) half widths; an inner point closer than 0.0001 to the next
  // keeps the previous segment's perpendicular.
  const struct {
    const char* what;
    std::vector<VectorPoint2D> points;
    size_t k;
    VectorPoint2D left, right;  // vertices 2k and 2k + 1
  } cases[] = {
      {"straight", {{0, 0}, {5, 0}, {10, 0}}, 1, {5, 1}, {5, -1}},
      {"quarter turn", {{0, 0}, {10, 0}, {10, 10}}, 1, {9, 1}, {11, -1}},
      {"reversal", {{0, 0}, {10, 0}, {0, 0}}, 1, {10, -1}, {10, 1}},
      {"vanishing segment", {{0, 0}, {10, 0}, {10.00001f, 0}, {20, 0}}, 1, {10, 1}, {10, -1}},
      {"open end", {{0, 0}, {10, 0}, {10, 10}}, 2, {9, 10}, {11, 10}},
  };
  for (const auto& c : cases) {
    Tessellation t({Polyline(c.points, 2.0f)});
    const VectorPoint2D left = t.Line(2 * c.k), right = t.Line(2 * c.k + 1);
    EXPECT_NEAR(left.x, c.left.x, 1e-4f) << c.what;
    EXPECT_NEAR(left.y, c.left.y, 1e-4f) << c.what;
    EXPECT_NEAR(right.x, c.right.x, 1e-4f) << c.what;
    EXPECT_NEAR(right.y, c.right.y, 1e-4f) << c.what;
  }

  // A closed band has miters at its first point too, and triangles back to it.
  Tessellation closed({Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2.0f, true)});
  const VectorPoint2D first = closed.Line(0);
  EXPECT_NEAR(first.x, 1.0f, 1e-4f);
  EXPECT_NEAR(first.y, 1.0f, 1e-4f);
  ASSERT_EQ(closed.batches.size(), 1u);
  EXPECT_EQ(closed.batches[0].primitive_count, 8u);
  const std::vector<uint16_t> indices = closed.accumulate.AllIndices();
  EXPECT_EQ(std::vector<uint16_t>(indices.end() - 6, indices.end()), (std::vector<uint16_t>{6, 7, 0, 0, 7, 1}));
}
