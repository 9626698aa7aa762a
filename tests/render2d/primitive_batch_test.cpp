// The 2D vertices' colour conversions, the line and polygon index builders with batches that
// carry over between calls, and the circle points.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "primitive_batch.h"

namespace {

std::vector<Vertex2D> Vertices(size_t n) {
  std::vector<Vertex2D> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = {static_cast<int32_t>(i), 0, 1, 1, 1, 1};
  return v;
}

// Each case gives one float and the byte expected from each converter. Take 0.5: the primitive
// form truncates 127.5 to 127, while the quad form gives 128. Take 2.0: 510 keeps only its low
// byte, 254, in the primitive form but becomes 255 in the quad form. Take -1.0: -255 keeps the low
// byte 1.
TEST(PrimitiveColor, TruncatesAndKeepsTheLowByteWithoutUndefinedConversions) {
  const struct {
    float c;
    uint32_t primitive;
    uint32_t quad;
  } cases[] = {{1.0f, 255, 255},   {0.999f, 254, 255}, {0.5f, 127, 128}, {0.0f, 0, 0},
               {2.0f, 254, 255},   {-1.0f, 1, 0},      {std::numeric_limits<float>::quiet_NaN(), 0, 0},
               {1e30f, 0, 255},    {-1e30f, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PrimitiveColorByte(c.c), c.primitive) << c.c;
    EXPECT_EQ(QuadColorByte(c.c), c.quad) << c.c;
  }
  // Every byte value k, given as k / 255, must come back as exactly k even though the conversion
  // truncates.
  for (int k = 0; k <= 255; ++k) EXPECT_EQ(PrimitiveColorByte(static_cast<float>(k) / 255.0f), uint32_t(k)) << k;
  // Both pack (r, g, b, a) as 0xAARRGGBB. Blue 0.5 gives 0x7F in the primitive form and 0x80 in
  // the quad form, and alpha 0.25 gives 0x40.
  EXPECT_EQ(PrimitiveColor(1, 0, 0.5f, 1), 0xFFFF007Fu);
  EXPECT_EQ(QuadColor(1, 0, 0.5f, 0.25f), 0x40FF0080u);
}

TEST(PrimitiveBatch, LineCodesGiveStripsClosedOutlinesAndPendingVertices) {
  const struct {
    std::vector<uint32_t> codes;
    std::vector<uint32_t> indices;
  } cases[] = {
      {{0, 1}, {0, 1}},
      {{0, 0, 0, 2}, {0, 1, 1, 2, 2, 3, 3, 0}},
      {{2}, {}},
      {{1, 0, 1}, {1, 2}},
      {{0, 2, 0, 2}, {0, 1, 1, 0, 2, 3, 3, 2}},
      {{0, 7, 1}, {0, 1, 1, 2}},  // unknown codes change nothing
  };
  // A code of 1 ends a strip, and a code of 2 also joins it back to the strip's first vertex. So
  // {0, 0, 0, 2} gives 0-1, 1-2, 2-3 and 3-0, while a one-vertex strip, such as {2} or the leading
  // 1 of {1, 0, 1}, gives no segment.
  for (const auto& c : cases) {
    PrimitiveBatch batch;
    const std::vector<Vertex2D> v = Vertices(c.codes.size());
    batch.AppendLines(static_cast<uint32_t>(v.size()), v.data(), c.codes.data());
    EXPECT_EQ(batch.indices, c.indices);
    // Every vertex is stored, whether or not any segment uses it.
    EXPECT_EQ(batch.vertices.size(), v.size());
  }
  // All-zero codes stay pending; the next call's first vertex joins the last pending one.
  PrimitiveBatch batch;
  const std::vector<Vertex2D> v = Vertices(3);
  const uint32_t zeros[2] = {0, 0}, end[1] = {1};
  batch.AppendLines(2, v.data(), zeros);
  EXPECT_EQ(batch.indices, (std::vector<uint32_t>{0, 1}));
  // The new vertex is index 2 because indices count over all vertices the batch holds across
  // calls.
  batch.AppendLines(1, v.data() + 2, end);
  EXPECT_EQ(batch.indices, (std::vector<uint32_t>{0, 1, 1, 2}));
}

TEST(PrimitiveBatch, PolygonCodesGiveFansFromTheFirstVertex) {
  const struct {
    std::vector<uint8_t> codes;
    std::vector<uint32_t> indices;
  } cases[] = {
      {{0, 0, 0, 1}, {0, 1, 2, 0, 2, 3}},
      {{0, 0, 1}, {0, 1, 2}},
      {{0, 1}, {}},
      {{0, 0, 1, 0, 0, 9}, {0, 1, 2, 3, 4, 5}},
  };
  // Any nonzero code closes a fan from the polygon's first vertex. Here 9 ends {3, 4, 5} like 1
  // does, and {0, 1} has too few vertices for a triangle.
  for (const auto& c : cases) {
    PrimitiveBatch batch;
    const std::vector<Vertex2D> v = Vertices(c.codes.size());
    batch.AppendPolygons(static_cast<uint32_t>(v.size()), v.data(), c.codes.data());
    EXPECT_EQ(batch.indices, c.indices);
  }
}

TEST(CirclePoints, FourSegmentsTruncateJustBelowTheAxesAndZeroSegmentsAreSkipped) {
  const Circle2D circles[] = {{{100, 100, 1, 0, 0, 1}, 10, 10, 4}, {{5, 5, 0, 0, 0, 1}, 3, 3, 0},
                              {{7, 8, 0, 1, 0, 1}, 2, 2, 1}};
  // Of the three circles, the 0-segment one adds no point and the 1-segment one adds only (cx +
  // rx, cy) = (9, 8). The 4-segment circle expects 99 and 109 where exact values would be 100 and
  // 110, because values that fall just below are truncated.
  const std::vector<Vertex2D> points = CirclePoints(3, circles);
  ASSERT_EQ(points.size(), 5u);
  const int32_t expected[5][2] = {{110, 100}, {99, 109}, {90, 99}, {100, 90}, {9, 8}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(points[i].x, expected[i][0]) << i;
    EXPECT_EQ(points[i].y, expected[i][1]) << i;
  }
  // Each point takes its colour from its circle's vertex.
  EXPECT_EQ(points[0].r, 1.0f);
  EXPECT_EQ(points[4].g, 1.0f);
}

}  // namespace
