// The particle pass of scenes on the real device: quads where the CPU projection puts them, the
// blend equations of both passes, the depth order, rotation, texture alpha, culling, runs, the
// records' texture references, bad records and failures closing what they opened.
#include <cfloat>
#include <cmath>

#include <d3d9.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "scene_passes_fixture.h"

namespace {

IRenderer::BillboardRecord Billboard(IRenderer::ITexture2D* texture, float x, float y, float z, float r, float g,
                                     float b, float a, uint8_t additive = 0, float width = 1, float height = 1,
                                     float angle = 0) {
  IRenderer::BillboardRecord record = {};
  record.x = x, record.y = y, record.z = z;
  record.texture = texture;
  record.r = r, record.g = g, record.b = b, record.a = a;
  record.additive = additive;
  record.width = width, record.height = height, record.angle = angle;
  return record;
}

int CountLines(const std::string& trace, const std::string& start) {
  int n = 0;
  for (size_t at = 0; (at = trace.find(start, at)) != std::string::npos; ++at) n += at == 0 || trace[at - 1] == '\n';
  return n;
}

// A texture of another kind: the renderer must not take it for one of its own.
class ForeignTexture : public IRenderer::ITexture2D {
 public:
  HRESULT QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT GetInfo(Texture2DDesc* out) override { *out = {}; return S_OK; }
  HRESULT GetDesc(Texture2DDesc* out) override { *out = {}; return S_OK; }
  HRESULT Map(uint32_t, uint32_t, Texture2DLevelData*) override { return E_FAIL; }
  HRESULT Unmap(uint32_t) override { return E_FAIL; }
  ULONG count = 1;
};

}  // namespace

class Particles : public ScenePasses {
 protected:
  void SetUp() override {
    ScenePasses::SetUp();
    white = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
    ASSERT_NE(white, nullptr);
  }
  void TearDown() override {
    if (scene) scene->SetParticles(0, nullptr);
    if (white) white->Release();
    ScenePasses::TearDown();
  }
  // Renders the records in a fresh frame and reads it back.
  std::vector<uint32_t> Draw(const std::vector<IRenderer::BillboardRecord>& records) {
    EXPECT_EQ(scene->SetParticles(uint32_t(records.size()), records.data()), S_OK);
    EXPECT_EQ(renderer->RenderScene(scene), S_OK);
    return ReadBack();
  }
  // The pixel rectangle [x0, x1) x [y0, y1) of a view-space quad centred at (x, y, z).
  static void QuadPixels(float x, float y, float z, float w, float h, int& x0, int& y0, int& x1, int& y1) {
    float ax, ay, bx, by;
    ToPixel(x - w / 2, y + h / 2, z, ax, ay);
    ToPixel(x + w / 2, y - h / 2, z, bx, by);
    x0 = int(std::lround(ax)), y0 = int(std::lround(ay)), x1 = int(std::lround(bx)), y1 = int(std::lround(by));
  }

  IRenderer::ITexture2D* white = nullptr;
};

TEST_F(Particles, OpaqueQuadFillsItsProjectedRectangleExactly) {
  const std::vector<uint32_t> frame = Draw({Billboard(white, 0, 0, -5, 1, 0, 0, 1)});
  int x0, y0, x1, y1;
  QuadPixels(0, 0, -5, 1, 1, x0, y0, x1, y1);
  ASSERT_EQ(x1 - x0, 60);
  for (int y = y0; y < y1; y += 3)
    for (int x = x0; x < x1; x += 3) ASSERT_TRUE(Near(At(frame, x, y), 0xFFFF0000, 2)) << x << "," << y;
  for (int x : {x0, x1 - 1}) EXPECT_TRUE(Near(At(frame, x, (y0 + y1) / 2), 0xFFFF0000, 2)) << x;
  for (int y : {y0, y1 - 1}) EXPECT_TRUE(Near(At(frame, (x0 + x1) / 2, y), 0xFFFF0000, 2)) << y;
  EXPECT_TRUE(Near(At(frame, x0 - 1, (y0 + y1) / 2), kBlue, 2));
  EXPECT_TRUE(Near(At(frame, x1, (y0 + y1) / 2), kBlue, 2));
  EXPECT_TRUE(Near(At(frame, (x0 + x1) / 2, y0 - 1), kBlue, 2));
  EXPECT_TRUE(Near(At(frame, (x0 + x1) / 2, y1), kBlue, 2));
}

TEST_F(Particles, BlendModesFollowDirect3DsEquations) {
  const int alpha = int(0.5f * 255 + 0.5f);  // the vertex colour's byte
  struct Case {
    uint8_t additive;
    uint32_t expected;
  } cases[] = {{0, Argb(Blend(255, alpha, 0), 0, Blend(0, alpha, 255))},
               {1, Argb(Add(255, alpha, 0), 0, Add(0, alpha, 255))}};
  for (const Case& c : cases) {
    NewFrame();
    const std::vector<uint32_t> frame = Draw({Billboard(white, 0, 0, -5, 1, 0, 0, 0.5f, c.additive)});
    EXPECT_TRUE(Near(At(frame, 400, 300), c.expected, 2)) << int(c.additive) << " " << Hex(At(frame, 400, 300));
  }
}

TEST_F(Particles, FarRecordsBlendFirstWhateverTheArrayOrder) {
  // Red near (z -4), green far (z -6), both half transparent, handed over near first.
  const std::vector<uint32_t> frame =
      Draw({Billboard(white, 0, 0, -4, 1, 0, 0, 0.5f), Billboard(white, 0, 0, -6, 0, 1, 0, 0.5f)});
  const int a = 128;
  const int g = Blend(255, a, 0), b = Blend(0, a, 255);  // green over blue
  EXPECT_TRUE(Near(At(frame, 400, 300), Argb(Blend(255, a, 0), Blend(0, a, g), Blend(0, a, b)), 2))
      << Hex(At(frame, 400, 300));
}

TEST_F(Particles, QuarterTurnSwapsTheExtents) {
  const std::vector<uint32_t> frame = Draw({Billboard(white, 0, 0, -5, 1, 0, 0, 1, 0, 2, 1, 1.5707963f)});
  int x0, y0, x1, y1;
  QuadPixels(0, 0, -5, 1, 2, x0, y0, x1, y1);  // the unrotated quad would be 2 wide, 1 high
  EXPECT_TRUE(Near(At(frame, x0 + 1, y0 + 1), 0xFFFF0000, 2));
  EXPECT_TRUE(Near(At(frame, x1 - 2, y1 - 2), 0xFFFF0000, 2));
  EXPECT_TRUE(Near(At(frame, x1 + 1, 300), kBlue, 2));
  EXPECT_TRUE(Near(At(frame, x0 - 2, 300), kBlue, 2));
}

TEST_F(Particles, TextureAlphaShowsTheClearColour) {
  // 8 x 2 texels, the left four transparent: texels away from the middle are not filtered.
  std::vector<uint32_t> texels(16, 0xFFFFFFFF);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) texels[y * 8 + x] = 0x00FFFFFF;
  IRenderer::ITexture2D* half = MakeTexture(8, 2, texels);
  const std::vector<uint32_t> frame = Draw({Billboard(half, 0, 0, -5, 1, 0, 0, 1)});
  half->Release();
  int x0, y0, x1, y1;
  QuadPixels(0, 0, -5, 1, 1, x0, y0, x1, y1);
  const int w = x1 - x0;
  EXPECT_TRUE(Near(At(frame, x0 + w / 4, 300), kBlue, 2)) << Hex(At(frame, x0 + w / 4, 300));
  EXPECT_TRUE(Near(At(frame, x0 + 3 * w / 4, 300), 0xFFFF0000, 2)) << Hex(At(frame, x0 + 3 * w / 4, 300));
}

TEST_F(Particles, QuadsOutsideTheViewVolumeCostNoDeviceCall) {
  // Wholly behind the camera and wholly beyond the far plane: nothing reaches the device.
  const IRenderer::BillboardRecord behind = Billboard(white, 0, 0, 5, 1, 0, 0, 1),
                                   beyond = Billboard(white, 0, 0, -200, 0, 1, 0, 1, 1);
  Draw({behind, beyond});
  const std::string trace = KvrD3D9GetCallLog();
  EXPECT_EQ(CountLines(trace, "DrawPrimitiveUP("), 0) << trace;
  EXPECT_EQ(CountLines(trace, "SetVertexDeclaration("), 0);
  // The effect was never begun, so it can be begun now.
  ID3DXEffect* effect = hooks->GetFixedEffect(1);
  ASSERT_EQ(effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE), S_OK);
  effect->End();

  // In one run with a quad that crosses the left bound, only that quad is drawn.
  NewFrame();
  // The left bound at z = -5 is x = -5 / 0.75: the quad's centre lies on it.
  Draw({behind, Billboard(white, 5 * -4.0f / 3.0f, 0, -5, 1, 0, 0, 1), Billboard(white, 0, 0, -200, 1, 0, 0, 1)});
  EXPECT_EQ(CountLines(KvrD3D9GetCallLog(), "DrawPrimitiveUP(4, 2, "), 1) << KvrD3D9GetCallLog();
  EXPECT_TRUE(Near(At(ReadBack(), 2, 300), 0xFFFF0000, 2));
}

TEST_F(Particles, RunsBreakAtTextureOrBlendChangesInDepthOrder) {
  IRenderer::ITexture2D* other = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  struct Case {
    IRenderer::ITexture2D* textures[3];
    uint8_t blends[3];
    int calls;
  } cases[] = {{{white, white, white}, {0, 1, 0}, 3}, {{white, white, other}, {0, 0, 0}, 2},
               {{white, other, white}, {0, 0, 0}, 3}, {{white, white, white}, {1, 1, 1}, 1}};
  for (const Case& c : cases) {
    NewFrame();
    // Depth order is the reverse of the array order: the last record is the farthest.
    std::vector<IRenderer::BillboardRecord> records;
    for (int i = 0; i < 3; ++i)
      records.push_back(Billboard(c.textures[2 - i], 0, 0, -4.0f - float(2 - i), 1, 1, 1, 0.5f, c.blends[2 - i]));
    Draw(records);
    EXPECT_EQ(DrawCalls(), c.calls);
  }
  other->Release();
}

TEST_F(Particles, RecordsKeepTheirTexturesUntilTheNextSet) {
  IRenderer::ITexture2D* texture = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  const IRenderer::BillboardRecord records[2] = {Billboard(texture, 0, 0, -5, 1, 0, 0, 1),
                                                 Billboard(texture, 1, 0, -5, 1, 0, 0, 1)};
  ASSERT_EQ(scene->SetParticles(2, records), S_OK);
  EXPECT_EQ(texture->Release(), 2u);  // the two records' references remain
  EXPECT_EQ(renderer->RenderScene(scene), S_OK);
  EXPECT_TRUE(Near(At(ReadBack(), 400, 300), 0xFFFF0000, 2));
  EXPECT_EQ(DrawCalls(), 1);

  // A null array with a count changes nothing; an empty set releases the textures and the next
  // frame shows no billboard.
  EXPECT_EQ(scene->SetParticles(1, nullptr), E_POINTER);
  EXPECT_EQ(texture->AddRef(), 3u);
  ASSERT_EQ(scene->SetParticles(0, nullptr), S_OK);
  EXPECT_EQ(texture->Release(), 0u);
  NewFrame();
  EXPECT_EQ(renderer->RenderScene(scene), S_OK);
  EXPECT_TRUE(Near(At(ReadBack(), 400, 300), kBlue, 2));
  EXPECT_EQ(DrawCalls(), 0);
}

TEST_F(Particles, BadRecordsAreDroppedOrCulledAndTheGoodOnesDraw) {
  ForeignTexture foreign;
  const float nan = std::nanf("");
  const std::vector<IRenderer::BillboardRecord> records = {
      Billboard(nullptr, 0, 0, -5, 0, 1, 0, 1),
      Billboard(&foreign, 0, 0, -5, 0, 1, 0, 1),
      Billboard(white, nan, 0, -3, 0, 1, 0, 1),
      Billboard(white, 0, 0, nan, 0, 1, 0, 1),
      Billboard(white, 0, 0, -3, nan, nan, nan, 0),  // NaN colour converts to 0: invisible
      Billboard(white, 0, 0, -2, 0, 1, 0, 0, 0, FLT_MAX, FLT_MAX, 1.0f),
      Billboard(white, 0, 0, -5, 1, 0, 0, 1),
      Billboard(white, 2, 0, -5, 1, 0, 0, 1, 0, 1e30f, 1)};  // huge: covers the view, transparent
  const_cast<IRenderer::BillboardRecord&>(records.back()).a = 0;
  EXPECT_EQ(scene->SetParticles(uint32_t(records.size()), records.data()), E_INVALIDARG);
  EXPECT_EQ(foreign.count, 1u);
  EXPECT_EQ(log.Count("begin 2 invalid particle records skipped: 2"), 1);
  EXPECT_EQ(renderer->RenderScene(scene), S_OK);
  const std::vector<uint32_t> frame = ReadBack();
  EXPECT_TRUE(Near(At(frame, 400, 300), 0xFFFF0000, 2)) << Hex(At(frame, 400, 300));
  EXPECT_TRUE(Near(At(frame, 100, 100), kBlue, 2)) << Hex(At(frame, 100, 100));
}

TEST_F(Particles, DrawFailureIsReportedAndTheNextFrameDrawsAgain) {
  const IRenderer::BillboardRecord record = Billboard(white, 0, 0, -5, 1, 0, 0, 1);
  ASSERT_EQ(scene->SetParticles(1, &record), S_OK);
  KvrD3D9InjectResult("DrawPrimitiveUP", D3DERR_INVALIDCALL);
  EXPECT_EQ(renderer->RenderScene(scene), D3DERR_INVALIDCALL);
  const int at = log.Find("begin 3 failure to draw particles");
  ASSERT_GE(at, 0);
  EXPECT_EQ(log.lines[at + 1], "line file: src/RenderSystemPlugin/scene/particles.cpp");
  EXPECT_EQ(log.lines[at + 2].rfind("line line: ", 0), 0u);
  EXPECT_EQ(log.lines[at + 3].rfind("line description: ", 0), 0u);
  EXPECT_EQ(log.Count("begin 3 failure to draw particles"), 1);
  NewFrame();
  EXPECT_EQ(renderer->RenderScene(scene), S_OK);
  EXPECT_TRUE(Near(At(ReadBack(), 400, 300), 0xFFFF0000, 2));
}

// A device of at most 5 primitives a call: a run takes two whole quads per call.
class SmallDeviceParticles : public Particles {
 protected:
  void SetUp() override {
    KvrD3D9SetCapsEdit([](D3DCAPS9* caps) { caps->MaxPrimitiveCount = 5; });
    Particles::SetUp();
  }
};

TEST_F(SmallDeviceParticles, RunsAboveTheDevicesPrimitiveCountAreSplitIntoWholeQuads) {
  std::vector<IRenderer::BillboardRecord> records;
  for (int i = 0; i < 5; ++i) records.push_back(Billboard(white, -2.0f + float(i), 0, -5, 1, 0, 0, 1));
  const std::vector<uint32_t> frame = Draw(records);
  const std::string trace = KvrD3D9GetCallLog();
  EXPECT_EQ(CountLines(trace, "DrawPrimitiveUP(4, 4, "), 2) << trace;
  EXPECT_EQ(CountLines(trace, "DrawPrimitiveUP(4, 2, "), 1) << trace;
  EXPECT_EQ(CountLines(trace, "SetVertexDeclaration("), 1) << trace;
  for (int i = 0; i < 5; ++i) {
    float px, py;
    ToPixel(-2.0f + float(i), 0, -5, px, py);
    EXPECT_TRUE(Near(At(frame, int(px), int(py)), 0xFFFF0000, 2)) << i;
  }
}
