// Device draws that fail, made to fail by the layer's one-shot injection: every 2D operation
// reports its own error entry, returns the device's result, leaves the later runs undrawn, and
// the renderer keeps drawing in the same frame; a failed line or polygon batch stays pending and
// is drawn by the next flush.
#include <dxerr.h>
#include <kvr_d3d9_host.h>

#include <functional>

#include "render2d_fixture.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr HRESULT kFailure = D3DERR_DRIVERINTERNALERROR;

struct Probe {
  int x, y;
  uint32_t colour;
};

struct FailureCase {
  const char* name;
  const char* method;   // the device call that fails
  const char* message;  // the renderer's error entry
  std::function<HRESULT()> draw;
  std::vector<Probe> drawn;   // where `draw` puts pixels once the device draws again
  std::vector<Probe> retry;   // what the following call adds (batches: on top of the kept vertices)
  std::function<HRESULT()> next;
};

TEST_F(Render2D, FailedDeviceDrawsAreReportedReturnedAndDrawingGoesOn) {
  IRenderer::ITexture2D* red = MakeTexture(1, 1, {0xFFFF0000});
  IRenderer::ITexture2D* green = MakeTexture(1, 1, {0xFF00FF00});
  ASSERT_TRUE(red && green);
  // A font of one 1x1 glyph (the space) on the red texture: every character is an 8x8 quad.
  const FontGlyph glyph = {0, 0, 1, 1};
  const IRenderer::FontCreateDesc fontDesc = {red, &glyph, 1};
  IRenderer::IFont* font = nullptr;
  ASSERT_EQ(renderer->CreateFont(&fontDesc, &font), S_OK);

  const Vertex2D point = {100, 100, 1, 1, 1, 1};
  const Vertex2D line[2] = {{100, 110, 0, 1, 0, 1}, {140, 110, 0, 1, 0, 1}};
  const Vertex2D line2[2] = {{100, 120, 0, 1, 0, 1}, {140, 120, 0, 1, 0, 1}};
  const uint32_t lineCodes[2] = {0, 1};
  const Vertex2D quad[4] = {{100, 130, 0, 0, 1, 1}, {120, 130, 0, 0, 1, 1}, {120, 150, 0, 0, 1, 1},
                            {100, 150, 0, 0, 1, 1}};
  const Vertex2D quad2[4] = {{130, 130, 0, 0, 1, 1}, {150, 130, 0, 0, 1, 1}, {150, 150, 0, 0, 1, 1},
                             {130, 150, 0, 0, 1, 1}};
  const uint8_t quadCodes[4] = {0, 0, 0, 1};
  auto sprite = [](IRenderer::ITexture2D* t, int x, int y) {
    return IRenderer::Sprite2DRecord{{1, 1, 1, 1, x, y, 0, nullptr}, t, 1, 0, 8, 8, 0, 0, nullptr};
  };
  // Two runs: when the first fails, the second is not drawn either.
  const IRenderer::Sprite2DRecord records[2] = {sprite(red, 200, 100), sprite(green, 220, 100)};
  const IRenderer::SpriteFrameRecord frame = {{1, 1, 1, 1, 200, 120, 0, nullptr}, green, 1, 0, 8, 8, 0, 0, 1, 1, 0};
  const IRenderer::Text2DRecord text = {{1, 1, 1, 1, 200, 140, 0, nullptr}, "ab", 8, 8, font};

  const FailureCase cases[] = {
      {"points", "DrawPrimitiveUP", "failure to draw 2D points",
       [&] { return renderer->DrawPoints(1, &point, false, 1.0f, nullptr); }, {{100, 100, 0xFFFFFFFFu}}, {}, nullptr},
      {"lines", "DrawIndexedPrimitiveUP", "failure to draw 2D lines",
       [&] { return renderer->DrawLines(2, line, lineCodes, true, false, nullptr); }, {{120, 110, 0xFF00FF00u}},
       {{120, 120, 0xFF00FF00u}}, [&] { return renderer->DrawLines(2, line2, lineCodes, true, false, nullptr); }},
      {"polygons", "DrawIndexedPrimitiveUP", "failure to draw 2D polygons",
       [&] { return renderer->DrawPolygons(4, quad, quadCodes, true, nullptr); }, {{110, 140, 0xFF0000FFu}},
       {{140, 140, 0xFF0000FFu}}, [&] { return renderer->DrawPolygons(4, quad2, quadCodes, true, nullptr); }},
      {"textures", "DrawIndexedPrimitiveUP", "failure to draw 2D textures",
       [&] { return renderer->DrawTextures(2, records, nullptr); }, {{204, 104, 0xFFFF0000u}, {224, 104, 0xFF00FF00u}},
       {}, nullptr},
      {"sprites", "DrawIndexedPrimitiveUP", "failure to draw 2D textures",
       [&] { return renderer->DrawSprites(1, &frame, nullptr); }, {{204, 124, 0xFF00FF00u}}, {}, nullptr},
      {"text", "DrawIndexedPrimitiveUP", "failure to draw 2D textures",
       [&] { return renderer->DrawText(1, &text, nullptr); }, {{204, 144, 0xFFFF0000u}, {212, 144, 0xFFFF0000u}}, {},
       nullptr},
  };
  const std::string description = std::string("line description: ") + DXGetErrorDescription(kFailure);
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewFrame();
    log.lines.clear();
    KvrD3D9InjectResult(c.method, kFailure);
    EXPECT_EQ(c.draw(), kFailure);
    const int entry = log.Find(std::string("begin 3 ") + c.message);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(log.lines[entry + 1], "line file: src/RenderSystemPlugin/2D.cpp");
    EXPECT_EQ(log.lines[entry + 3], description);
    EXPECT_EQ(log.Count("end"), 1) << "one entry only";
    std::vector<uint32_t> frame = ReadBack();
    for (const Probe& p : c.drawn) EXPECT_EQ(At(frame, p.x, p.y), kBlack) << p.x << "," << p.y;

    // The same frame goes on: the next draw begins its pass again and reaches the device.
    log.lines.clear();
    EXPECT_EQ(c.next ? c.next() : c.draw(), S_OK);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
    frame = ReadBack();
    for (const Probe& p : c.drawn) EXPECT_EQ(At(frame, p.x, p.y), p.colour) << p.x << "," << p.y;
    for (const Probe& p : c.retry) EXPECT_EQ(At(frame, p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  font->Release();
  red->Release();
  green->Release();
}

}  // namespace
