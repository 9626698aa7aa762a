// 2D drawing read back from the device: primitives' coverage and colours, batches across
// calls, clips and rejection, circles, textured quads with flips and rotation, sprite-sheet
// cells, the runs that decide the number of draw calls, records that cannot be drawn, and the
// clear rows of a texture left out of its draw.
#include <cmath>
#include <cstring>

#include <kvr_d3d9_host.h>

#include "render2d_fixture.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;

TEST_F(Render2D, RectangleFillsExactlyItsHalfOpenArea) {
  const Vertex2D corners[2] = {{10, 20, 1, 0, 0, 1}, {30, 40, 0, 0, 1, 1}};
  ASSERT_EQ(renderer->DrawRectangle(corners), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  const std::vector<uint32_t> frame = ReadBack();
  int outside = 0, inside = 0;
  for (int y = 15; y < 45; ++y)
    for (int x = 5; x < 35; ++x) {
      const bool in = x >= 10 && x <= 29 && y >= 20 && y <= 39;
      if (in ? At(frame, x, y) == kBlack : At(frame, x, y) != kBlack) (in ? inside : outside)++;
    }
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(Near(At(frame, 10, 20), 0xFFFF0000u, 8)) << Hex(At(frame, 10, 20));
  EXPECT_TRUE(Near(At(frame, 29, 39), 0xFF0000FFu, 16)) << Hex(At(frame, 29, 39));
}

TEST_F(Render2D, LinesWaitForAnEndingCodeAndDrawTheWholeBatchOnce) {
  const Vertex2D v[4] = {{100, 100, 0, 1, 0, 1}, {140, 100, 0, 1, 0, 1}, {140, 130, 0, 1, 0, 1},
                         {100, 130, 0, 1, 0, 1}};
  const uint32_t pending[2] = {0, 0}, close[2] = {0, 2};
  ASSERT_EQ(renderer->DrawLines(2, v, pending, true, true, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 0);
  EXPECT_EQ(ReadBack()[100 * 800 + 120], kBlack);
  ASSERT_EQ(renderer->DrawLines(2, v + 2, close, true, true, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  const std::vector<uint32_t> frame = ReadBack();
  EXPECT_EQ(At(frame, 120, 100), 0xFF00FF00u);  // top edge
  EXPECT_EQ(At(frame, 140, 115), 0xFF00FF00u);  // right edge
  EXPECT_EQ(At(frame, 120, 130), 0xFF00FF00u);  // bottom edge
  EXPECT_EQ(At(frame, 100, 115), 0xFF00FF00u);  // closing edge back to the first vertex
  EXPECT_EQ(At(frame, 120, 115), kBlack);
}

TEST_F(Render2D, ClipIsExclusiveClampedAndRejectedWorkNeverReachesTheDevice) {
  const Rect clip = {50, 50, 60, 60};
  const Vertex2D points[3] = {{50, 55, 1, 1, 1, 1}, {60, 55, 1, 1, 1, 1}, {55, 60, 1, 1, 1, 1}};
  ASSERT_EQ(renderer->DrawPoints(3, points, false, 1.0f, &clip), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  const std::vector<uint32_t> frame = ReadBack();
  EXPECT_EQ(At(frame, 50, 55), 0xFFFFFFFFu);
  EXPECT_EQ(At(frame, 60, 55), kBlack);
  EXPECT_EQ(At(frame, 55, 60), kBlack);

  KvrD3D9ClearCallLog();
  const Rect empty = {70, 70, 60, 90};
  const Vertex2D corners[2] = {{65, 65, 1, 0, 0, 1}, {80, 80, 1, 0, 0, 1}};
  const Vertex2D quad[4] = {corners[0], {80, 65, 1, 0, 0, 1}, corners[1], {65, 80, 1, 0, 0, 1}};
  const uint8_t codes[4] = {0, 0, 0, 1};
  ASSERT_EQ(renderer->DrawPolygons(4, quad, codes, true, &empty), S_OK);
  const Vertex2D far[2] = {{900, 10, 1, 1, 1, 1}, {-5, 700, 1, 1, 1, 1}};
  ASSERT_EQ(renderer->DrawPoints(2, far, true, 1.0f, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 0);

  // Past the display: clamped, so the polygon draws up to the edge.
  const Rect wide = {-100, -100, 5000, 5000};
  const Vertex2D edge[4] = {{790, 590, 1, 1, 0, 1}, {900, 590, 1, 1, 0, 1}, {900, 700, 1, 1, 0, 1},
                            {790, 700, 1, 1, 0, 1}};
  ASSERT_EQ(renderer->DrawPolygons(4, edge, codes, false, &wide), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  EXPECT_EQ(ReadBack()[599 * 800 + 799], 0xFFFFFF00u);
}

TEST_F(Render2D, CirclePointsTruncateTowardsZero) {
  const Circle2D circle = {{100, 100, 1, 1, 1, 1}, 10, 10, 4};
  ASSERT_EQ(renderer->DrawCirclePoints(1, &circle, false, 1.0f, nullptr), S_OK);
  const std::vector<uint32_t> frame = ReadBack();
  const int lit[4][2] = {{110, 100}, {99, 109}, {90, 99}, {100, 90}};
  for (const auto& p : lit) EXPECT_EQ(At(frame, p[0], p[1]), 0xFFFFFFFFu) << p[0] << "," << p[1];
  EXPECT_EQ(At(frame, 100, 110), kBlack);
  EXPECT_EQ(At(frame, 90, 100), kBlack);

  KvrD3D9ClearCallLog();
  const Circle2D single[2] = {{{300, 300, 1, 1, 1, 1}, 5, 5, 1}, {{300, 300, 1, 1, 1, 1}, 5, 5, 0}};
  EXPECT_EQ(renderer->DrawCircles(2, single, true, false, nullptr), S_OK);
  EXPECT_EQ(renderer->DrawFilledCircles(2, single, true, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 0);
  const Circle2D disc = {{400, 300, 1, 0, 0, 1}, 20, 20, 32};
  EXPECT_EQ(renderer->DrawFilledCircles(1, &disc, false, nullptr), S_OK);
  EXPECT_EQ(ReadBack()[300 * 800 + 400], 0xFFFF0000u);
}

// 16 x 16 texels: left half red, top right green, bottom right blue.
std::vector<uint32_t> Halves() {
  std::vector<uint32_t> texels(256);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) texels[y * 16 + x] = x < 8 ? 0xFFFF0000u : (y < 8 ? 0xFF00FF00u : 0xFF0000FFu);
  return texels;
}

TEST_F(Render2D, FlipsMirrorTexelsAndAQuarterTurnAboutAPivotTurnsClockwise) {
  const std::vector<uint32_t> texels = Halves();
  IRenderer::ITexture2D* texture = MakeTexture(16, 16, texels);
  const float pivot[2] = {300.0f, 100.0f};
  const IRenderer::Sprite2DRecord records[] = {
      {{1, 1, 1, 1, 100, 100, 0, nullptr}, texture, 1, 0, 16, 16, 0, 0, nullptr},
      {{1, 1, 1, 1, 150, 100, 0, nullptr}, texture, 1, 0, 16, 16, 1, 0, nullptr},
      {{1, 1, 1, 1, 200, 100, 0, nullptr}, texture, 1, 0, 16, 16, 0, 1, nullptr},
      {{1, 1, 1, 1, 300, 100, float(M_PI / 2), pivot}, texture, 1, 0, 16, 16, 0, 0, nullptr}};
  ASSERT_EQ(renderer->DrawTextures(4, records, nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  const std::vector<uint32_t> frame = ReadBack();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(At(frame, 100 + x, 100 + y), texels[y * 16 + x]) << x << "," << y;
      ASSERT_EQ(At(frame, 150 + x, 100 + y), texels[y * 16 + 15 - x]) << x << "," << y;
      ASSERT_EQ(At(frame, 200 + x, 100 + y), texels[(15 - y) * 16 + x]) << x << "," << y;
    }
  // Clockwise on screen (y down): texel (i, j) lands at (300 - 1 - j, 100 + i).
  EXPECT_EQ(At(frame, 300 - 1 - 4, 100 + 4), 0xFFFF0000u);   // red left half
  EXPECT_EQ(At(frame, 300 - 1 - 4, 100 + 12), 0xFF00FF00u);  // green top right
  EXPECT_EQ(At(frame, 300 - 1 - 12, 100 + 12), 0xFF0000FFu); // blue bottom right
  EXPECT_EQ(At(frame, 304, 104), kBlack);                    // where the unturned quad would be
  texture->Release();
}

// Quads at the size of what they show keep their texels exactly; stretched ones still filter
// between texels, whole textures and source rectangles alike.
TEST_F(Render2D, TexelSizedQuadsKeepTheirTexelsAndStretchedOnesFilter) {
  IRenderer::ITexture2D* stripes = MakeTexture(4, 1, {kBlack, 0xFFFFFFFFu, kBlack, 0xFFFFFFFFu});
  const Rect middle = {1, 0, 3, 1};  // white, black
  const struct {
    int width;
    const Rect* source;
    std::vector<uint32_t> exact;  // the row when texels land on pixels; empty: filtered
  } cases[] = {
      {4, nullptr, {kBlack, 0xFFFFFFFFu, kBlack, 0xFFFFFFFFu}},
      {16, nullptr, {}},
      {2, &middle, {0xFFFFFFFFu, kBlack}},
      {8, &middle, {}},
  };
  for (const auto& c : cases) {
    NewFrame();
    const IRenderer::Sprite2DRecord record = {{1, 1, 1, 1, 100, 100, 0, nullptr}, stripes, 1, 0, c.width, 4, 0, 0, c.source};
    ASSERT_EQ(renderer->DrawTextures(1, &record, nullptr), S_OK);
    const std::vector<uint32_t> frame = ReadBack();
    if (!c.exact.empty()) {
      for (int x = 0; x < c.width; ++x) EXPECT_EQ(At(frame, 100 + x, 102), c.exact[x]) << c.width << " at " << x;
      continue;
    }
    int between = 0;
    for (int x = 0; x < c.width; ++x) {
      const uint32_t red = (At(frame, 100 + x, 102) >> 16) & 0xFF;
      between += red > 0x20 && red < 0xE0;
    }
    EXPECT_GE(between, c.width / 4) << c.width;
  }
  stripes->Release();
}

TEST_F(Render2D, SpriteSheetCellsAndTheWholeTextureFrame) {
  // 128 x 64, 4 x 2 cells of 32 x 32, cell k in colour kColours[k].
  const uint32_t colours[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                               0xFF00FFFF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF808080};
  std::vector<uint32_t> texels(128 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 128; ++x) texels[y * 128 + x] = colours[(y / 32) * 4 + x / 32];
  IRenderer::ITexture2D* sheet = MakeTexture(128, 64, texels);
  std::vector<IRenderer::SpriteFrameRecord> frames;
  for (uint32_t k = 0; k < 8; ++k)
    frames.push_back({{1, 1, 1, 1, int32_t(20 + 40 * k), 200, 0, nullptr}, sheet, 1, 0, 32, 32, 0, 0, 4, 2, k});
  frames.push_back({{1, 1, 1, 1, 400, 300, 0, nullptr}, sheet, 1, 0, 128, 64, 0, 0, 4, 2, 0xFFFFFFFFu});
  // Past the sheet: frame 9 lies below it and wraps around to cell 1.
  frames.push_back({{1, 1, 1, 1, 600, 200, 0, nullptr}, sheet, 1, 0, 32, 32, 0, 0, 4, 2, 9});
  ASSERT_EQ(renderer->DrawSprites(uint32_t(frames.size()), frames.data(), nullptr), S_OK);
  EXPECT_EQ(DrawCalls(), 1);
  const std::vector<uint32_t> frame = ReadBack();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(At(frame, 20 + 40 * k + 16, 216), colours[k]) << k;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(At(frame, 400 + 32 * (k % 4) + 16, 300 + 32 * (k / 4) + 16), colours[k]);
  EXPECT_EQ(At(frame, 616, 216), colours[1]);
  sheet->Release();
}

TEST_F(Render2D, RunsOfAdjacentRecordsDecideTheDrawCalls) {
  IRenderer::ITexture2D* a = MakeTexture(1, 1, {0xFFFF0000});
  IRenderer::ITexture2D* b = MakeTexture(1, 1, {0xFF00FF00});
  auto record = [](IRenderer::ITexture2D* t, int x, uint8_t modulate, float alpha) {
    return IRenderer::Sprite2DRecord{{1, 1, 1, alpha, x, 10, 0, nullptr}, t, modulate, 0, 8, 8, 0, 0, nullptr};
  };
  const struct {
    std::vector<IRenderer::Sprite2DRecord> records;
    int draws;
  } cases[] = {
      {{record(a, 0, 1, 1), record(b, 10, 1, 1), record(a, 20, 1, 1)}, 3},
      {{record(a, 0, 1, 1), record(a, 10, 1, 1), record(b, 20, 1, 1)}, 2},
      {{record(a, 0, 0, 1), record(a, 10, 0, 0.5f)}, 1},  // the first record's alpha picks pass 0
      {{record(a, 0, 0, 1), record(a, 10, 1, 1)}, 2},
      {{}, 0},
  };
  for (const auto& c : cases) {
    NewFrame();
    EXPECT_EQ(renderer->DrawTextures(uint32_t(c.records.size()), c.records.data(), nullptr), S_OK);
    EXPECT_EQ(DrawCalls(), c.draws) << c.records.size();
  }
  // One run at alpha 1 then 0.5 in pass 0: both opaque.
  NewFrame();
  const IRenderer::Sprite2DRecord opaque[] = {record(a, 0, 0, 1), record(a, 10, 0, 0.5f)};
  ASSERT_EQ(renderer->DrawTextures(2, opaque, nullptr), S_OK);
  EXPECT_EQ(ReadBack()[14 * 800 + 14], 0xFFFF0000u);
  a->Release();
  b->Release();
}

TEST_F(Render2D, RecordsWithoutTextureOrGridAreSkippedAndTheRestDrawn) {
  IRenderer::ITexture2D* a = MakeTexture(1, 1, {0xFFFF0000});
  const IRenderer::SpriteFrameRecord frames[] = {
      {{1, 1, 1, 1, 10, 10, 0, nullptr}, nullptr, 1, 0, 8, 8, 0, 0, 1, 1, 0},
      {{1, 1, 1, 1, 20, 10, 0, nullptr}, a, 1, 0, 8, 8, 0, 0, 0, 1, 0},
      {{1, 1, 1, 1, 30, 10, 0, nullptr}, a, 1, 0, 8, 8, 0, 0, 1, 1, 0}};
  EXPECT_EQ(renderer->DrawSprites(3, frames, nullptr), E_INVALIDARG);
  const std::vector<uint32_t> frame = ReadBack();
  EXPECT_EQ(At(frame, 24, 14), kBlack);
  EXPECT_EQ(At(frame, 34, 14), 0xFFFF0000u);
  a->Release();
}

// 64 rows of 8 texels: 0-15 clear (red at alpha 0), 16-39 half-transparent blue shades, 40-63
// opaque green shades.
std::vector<uint32_t> LayeredTexels() {
  std::vector<uint32_t> texels(8 * 64);
  for (uint32_t r = 0; r < 64; ++r)
    for (uint32_t x = 0; x < 8; ++x)
      texels[r * 8 + x] = r < 16 ? 0x00FF0000u : r < 40 ? 0x80000000u | (4 * r + x) : 0xFF000000u | ((128 + 2 * r) << 8) | x;
  return texels;
}

TEST_F(Render2D, ClearRowsLeftOutOfTheDrawChangeNoPixel) {
  IRenderer::ITexture2D* t = MakeTexture(8, 64, LayeredTexels());
  const Vertex2D grey[2] = {{0, 0, 0.5f, 0.5f, 0.5f, 1}, {800, 600, 0.5f, 0.5f, 0.5f, 1}};
  ASSERT_EQ(renderer->DrawRectangle(grey), S_OK);
  // The whole texture is drawn without its clear rows; the same quad through a source rectangle of
  // the whole texture with them, 400 pixels to the right.
  const Rect whole = {0, 0, 8, 64};
  const struct {
    int x, y, w, h;
  } quads[] = {{100, 100, 8, 64}, {200, 50, 24, 200}, {300, 20, 5, 40}};
  for (const auto& q : quads) {
    IRenderer::Sprite2DRecord banded = {{1, 1, 1, 1, q.x, q.y, 0, nullptr}, t, 1, 0, q.w, q.h, 0, 0, nullptr};
    IRenderer::Sprite2DRecord single = banded;
    single.head.x += 400;
    single.sourceRect = &whole;
    ASSERT_EQ(renderer->DrawTextures(1, &banded, nullptr), S_OK);
    ASSERT_EQ(renderer->DrawTextures(1, &single, nullptr), S_OK);
  }
  EXPECT_EQ(DrawCalls(), 1 + 2 * 3);
  const std::vector<uint32_t> frame = ReadBack();
  for (const auto& q : quads) {
    int differ = 0;
    for (int y = q.y - 2; y < q.y + q.h + 2; ++y)
      for (int x = q.x - 2; x < q.x + q.w + 2; ++x) differ += At(frame, x, y) != At(frame, x + 400, y);
    EXPECT_EQ(differ, 0) << q.x;
  }
  EXPECT_EQ(At(frame, 104, 108), At(frame, 50, 50));  // a clear row shows the grey exactly
  EXPECT_EQ(At(frame, 104, 150), 0xFF00E404u);        // an opaque row its texel
  t->Release();
}

TEST_F(Render2D, RowsWrittenThroughMapAreDrawnAfterward) {
  IRenderer::ITexture2D* t = MakeTexture(8, 64, LayeredTexels());
  const IRenderer::Sprite2DRecord record = {{1, 1, 1, 1, 100, 100, 0, nullptr}, t, 1, 0, 8, 64, 0, 0, nullptr};
  ASSERT_EQ(renderer->DrawTextures(1, &record, nullptr), S_OK);
  EXPECT_EQ(At(ReadBack(), 104, 108), kBlack);
  // The clear rows become opaque white.
  Texture2DLevelData mapped = {};
  ASSERT_EQ(t->Map(0, 1, &mapped), S_OK);
  for (int r = 0; r < 16; ++r) std::memset(static_cast<uint8_t*>(mapped.pixels) + r * mapped.pitch, 0xFF, 8 * 4);
  ASSERT_EQ(t->Unmap(0), S_OK);
  NewFrame();
  ASSERT_EQ(renderer->DrawTextures(1, &record, nullptr), S_OK);
  EXPECT_EQ(At(ReadBack(), 104, 108), 0xFFFFFFFFu);
  t->Release();
}

}  // namespace
