// The particle bridge: the device that turns the glow library's quads into the 2D manager's
// sprite cells, its particle textures in the texture manager, and the byte stream over the
// core's file system (a real zip entry included).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "2D/Manager2D.h"
#include "Particles/GlowBuffers.h"
#include "Particles/GlowFileIO.h"
#include "Particles/GlowKVRGraphics.h"
#include "Particles/GlowTexture.h"
#include "SceneGraph/SceneManager.h"
#include "SceneManagerFactory.h"
#include "TextureManager.h"
#include "C_ZIP_FileSystem.h"
#include "ff_fixtures.h"
#include "fixture.h"
#include "fx_effects.h"

namespace {

using GlowParticles::GlowKVRGraphics;
using GlowParticles::GlowVertexBuffer;
using GlowParticles::GlowGraphics::CBitmap;
using GlowParticles::GlowGraphics::GlowParticleVertex;
using GlowParticles::GlowGraphics::ITexture;
using KVR_Scenes::Manager2D;
using KVR_Scenes::Rect;

struct Corner {
  float x, y;
};
struct Quad {
  Corner q[4];
  uint32_t colour = 0xFFFFFFFF;
};

// A particle vertex buffer holding the quads, the way the library fills it.
std::unique_ptr<GlowVertexBuffer> Buffer(const std::vector<Quad>& quads) {
  auto buffer = std::make_unique<GlowVertexBuffer>(quads.size() * 4 * sizeof(GlowParticleVertex), 0x1000D,
                                                   int(sizeof(GlowParticleVertex)), int(quads.size() * 4));
  auto* vertex = static_cast<GlowParticleVertex*>(buffer->GetData());
  for (const Quad& quad : quads)
    for (const Corner& c : quad.q) *vertex++ = {c.x, c.y, 0.0f, 1.0f, quad.colour, 0.0f, 0.0f};
  return buffer;
}

std::array<int32_t, 4> Sides(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
std::array<int32_t, 4> Sides(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }

Quad Square(float left, float top, float right, float bottom) {
  return {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
}

class BridgeTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    manager = Manager2D::GetInstance();
    device = std::make_unique<GlowKVRGraphics>();
  }
  void TearDown() override {
    device.reset();
    ResourcesTest::TearDown();
  }
  // Draws the quads as one batch; the sprite cells it queued.
  std::vector<IRenderer::SpriteFrameRecord> Draw(const std::vector<Quad>& quads) {
    const size_t before = manager->QueuedFrames().size();
    auto buffer = Buffer(quads);
    device->DrawQuads(buffer.get(), 0, int(quads.size()), 0);
    return {manager->QueuedFrames().begin() + long(before), manager->QueuedFrames().end()};
  }
  // A particle image as the library hands it over: a bitmap over its own pixels.
  ITexture* Texture(int width, int height, std::vector<uint8_t>& pixels) {
    pixels.assign(size_t(width) * height * 4, 0);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i);
    CBitmap* bitmap = nullptr;
    device->CreateBitmap(&bitmap, pixels.data(), width, height, 0);
    ITexture* texture = nullptr;
    device->CreateTexture(&texture, bitmap, 0);
    delete bitmap;
    return texture;
  }

  Manager2D* manager = nullptr;
  std::unique_ptr<GlowKVRGraphics> device;
};

TEST_F(BridgeTest, QuadGeometryBecomesCellPlaceSizeAndAngle) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const int32_t big = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* what;
    Quad quad;
    int32_t x, y, width, height;
    float angle;
  };
  const Case cases[] = {
      {"edges 10.9 by 3.2 truncate", Square(20, 30, 30.9f, 33.2f), 20, 30, 10, 3, 0.0f},
      {"first edge (0,10)-(10,0)", {{{0, 10}, {10, 0}, {20, 10}, {10, 20}}}, 3, 3, 14, 14, -0.78539816f},
      {"first edge upwards-left", {{{10, 0}, {0, 10}, {-10, 0}, {0, -10}}}, -7, -7, 14, 14, 2.3561945f},
      {"zero-length edges", Square(5, 5, 5, 5), 5, 5, 0, 0, 0.0f},
      {"far corners saturate the place", Square(3e9f, -3e9f, 3e9f, -3e9f), big, std::numeric_limits<int32_t>::min(),
       0, 0, 0.0f},
      {"huge edges saturate the size", Square(0, 0, 1e20f, 1e20f), big, big, big, big, 0.0f},
      {"infinite corners", Square(0, 0, inf, inf), big, big, big, big, 0.0f},
      {"not a number", Square(nan, nan, nan, nan), 0, 0, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    const auto records = Draw({c.quad});
    ASSERT_EQ(records.size(), 1u) << c.what;
    const IRenderer::SpriteFrameRecord& r = records[0];
    EXPECT_EQ(r.head.x, c.x) << c.what;
    EXPECT_EQ(r.head.y, c.y) << c.what;
    EXPECT_EQ(r.width, c.width) << c.what;
    EXPECT_EQ(r.height, c.height) << c.what;
    EXPECT_NEAR(r.head.angle, c.angle, 1e-5f) << c.what;
  }
}

TEST_F(BridgeTest, CellsShowTheWholeTextureWithTheParticleColourAndBlend) {
  std::vector<uint8_t> pixels;
  ITexture* texture = Texture(2, 2, pixels);
  device->SetTexture(0, texture);
  device->SetBlendMode(4, 1);
  Quad quad = Square(0, 0, 8, 8);
  quad.colour = 0x80402010;  // bytes R 0x10, G 0x20, B 0x40, A 0x80
  auto records = Draw({quad});
  ASSERT_EQ(records.size(), 1u);
  IRenderer::SpriteFrameRecord r = records[0];
  KVR_Scenes::CTexture* resource = static_cast<GlowParticles::GlowTexture*>(texture)->Resource();
  EXPECT_EQ(r.texture, resource->GetRendererTexturePtr());
  EXPECT_FLOAT_EQ(r.head.r, 0x10 / 255.0f);
  EXPECT_FLOAT_EQ(r.head.g, 0x20 / 255.0f);
  EXPECT_FLOAT_EQ(r.head.b, 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(r.head.a, 0x80 / 255.0f);
  EXPECT_EQ(r.head.pivot, nullptr);
  EXPECT_EQ(r.modulateAlpha, 1);
  EXPECT_EQ(r.additive, 1);
  EXPECT_EQ(r.flipU + r.flipV, 0);
  EXPECT_EQ(r.columns, 1u);
  EXPECT_EQ(r.rows, 1u);
  EXPECT_EQ(r.frameIndex, 0u);  // cell 0 of a 1x1 grid: the whole texture

  // A layer without an image sets no texture: its particles draw with a white 1x1 texture.
  device->SetTexture(0, nullptr);
  device->SetBlendMode(1, 5);
  records = Draw({quad});
  ASSERT_EQ(records.size(), 1u);
  ASSERT_NE(records[0].texture, nullptr);
  EXPECT_EQ(records[0].additive, 0);
  const doubles::FakeTexture* white = renderer.created.back();
  EXPECT_EQ(records[0].texture, white);
  EXPECT_EQ(white->pixels, std::vector<uint8_t>(4, 255));
  delete texture;
}

// In a scene manager's particle pass a quad becomes a billboard of that manager: its centre,
// its edge lengths as floats, its angle, colour and blend, and one texture reference.
TEST_F(BridgeTest, InASceneManagersPassQuadsBecomeBillboardsHoldingTheirTexture) {
  ISceneManager* scene = nullptr;
  ASSERT_EQ(factory->CreateScene("s", &scene), S_OK);
  auto* manager3D = dynamic_cast<KVR_Scenes::SceneManager*>(scene);
  auto* main = KVR_Scenes::SceneManagerFactory::GetInstance();
  main->m_b3DParticles = 1;
  main->m_pParticleSceneManager = manager3D;

  std::vector<uint8_t> pixels;
  ITexture* texture = Texture(2, 2, pixels);
  IRenderer::ITexture2D* own = static_cast<GlowParticles::GlowTexture*>(texture)->Resource()->GetRendererTexturePtr();
  const int32_t before = Refs(own);
  device->SetTexture(0, texture);
  device->SetBlendMode(4, 1);
  Quad quad = {{{0, 10}, {10, 0}, {20, 10}, {10, 20}}};
  quad.colour = 0x80402010;
  auto buffer = Buffer({quad, Square(1, 2, 1.3f, 2.2f)});
  device->DrawQuads(buffer.get(), 0, 2, 0);
  EXPECT_TRUE(manager->QueuedFrames().empty());
  const auto& records = manager3D->Billboards();
  ASSERT_EQ(records.size(), 2u);
  const IRenderer::BillboardRecord& r = records[0];
  EXPECT_EQ(r.x, 10.0f);
  EXPECT_EQ(r.y, 10.0f);
  EXPECT_EQ(r.z, 0.0f);
  EXPECT_FLOAT_EQ(r.width, std::sqrt(200.0f));
  EXPECT_FLOAT_EQ(r.height, std::sqrt(200.0f));
  EXPECT_NEAR(r.angle, -0.78539816f, 1e-5f);
  EXPECT_FLOAT_EQ(r.r, 0x10 / 255.0f);
  EXPECT_FLOAT_EQ(r.a, 0x80 / 255.0f);
  EXPECT_EQ(r.additive, 1);
  EXPECT_EQ(r.texture, own);
  // Small quads keep their size: 0.3 by 0.2.
  EXPECT_NEAR(records[1].width, 0.3f, 1e-6f);
  EXPECT_NEAR(records[1].height, 0.2f, 1e-6f);
  EXPECT_EQ(Refs(own), before + 2);

  // Without a texture the white one stands in, referenced as well.
  device->SetTexture(0, nullptr);
  device->DrawQuads(buffer.get(), 0, 1, 0);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].texture, renderer.created.back());
  EXPECT_EQ(records[2].additive, 1);

  main->m_b3DParticles = 0;
  main->m_pParticleSceneManager = nullptr;
  // The manager's next update and its teardown release the references.
  scene->Update(0.0f);
  EXPECT_EQ(Refs(own), before);
  scene->Release();
  delete texture;
}

TEST_F(BridgeTest, BoundsCoverEveryBatchOfOneEmitterOnlyWhenAsked) {
  manager->m_bParticleBounds = 1;
  manager->ResetParticleBounds();
  Draw({Square(5, 5, 15, 15)});
  EXPECT_EQ(Sides(manager->m_particleBounds), Sides(5, 5, 15, 15));
  Draw({Square(-3, 20, 4, 22.5f), Square(7, 7, 8, 8)});  // a second batch of the same emitter
  EXPECT_EQ(Sides(manager->m_particleBounds), Sides(-3, 5, 15, 22));

  manager->ResetParticleBounds();
  Draw({Square(40, 50, 41, 51)});
  EXPECT_EQ(Sides(manager->m_particleBounds), Sides(40, 50, 41, 51));

  manager->m_bParticleBounds = 0;
  Draw({Square(5, 5, 15, 15)});
  EXPECT_EQ(Sides(manager->m_particleBounds), Sides(0, 0, 0, 0));
}

TEST_F(BridgeTest, BatchesAreBoundedByTheirBufferAndDroppedIn3DMode) {
  auto buffer = Buffer({Square(0, 0, 1, 1), Square(0, 0, 2, 2)});
  device->DrawQuads(buffer.get(), 0, 1000, 0);
  EXPECT_EQ(manager->QueuedFrames().size(), 2u);
  device->DrawQuads(buffer.get(), 0, -1, 0);
  device->DrawQuads(nullptr, 0, 2, 0);
  // A vertex format larger than the buffer's stride is not read.
  GlowVertexBuffer narrow(64, 0x1000D, 16, 4);
  device->DrawQuads(&narrow, 0, 1, 0);
  EXPECT_EQ(manager->QueuedFrames().size(), 2u);

  KVR_Scenes::SceneManagerFactory::GetInstance()->m_b3DParticles = 1;
  device->DrawQuads(buffer.get(), 0, 2, 0);
  KVR_Scenes::SceneManagerFactory::GetInstance()->m_b3DParticles = 0;
  EXPECT_EQ(manager->QueuedFrames().size(), 2u);
}

TEST_F(BridgeTest, ParticleImagesAreNumberedTexturesThatOutliveDroppingUnusedOnes) {
  std::vector<uint8_t> first, second;
  ITexture* textures[2] = {Texture(4, 2, first), Texture(1, 3, second)};
  KVR_Scenes::TextureManager* manager = KVR_Scenes::TextureManager::GetInstance();
  ASSERT_NE(manager->Map().Find("glow_texture0"), nullptr);
  ASSERT_NE(manager->Map().Find("glow_texture1"), nullptr);
  // The pixels reach the renderer as they are: bytes R, G, B, A, rows packed.
  ASSERT_EQ(renderer.created.size(), 3u);
  EXPECT_EQ(renderer.created[1]->pixels, first);
  EXPECT_EQ(renderer.createdPitches[1], 16u);
  EXPECT_EQ(renderer.createdDescs[2].height, 3u);

  resources->DropUnusedResources();
  EXPECT_NE(manager->Map().Find("glow_texture0"), nullptr);
  delete textures[0];
  resources->DropUnusedResources();
  EXPECT_EQ(manager->Map().Find("glow_texture0"), nullptr);
  EXPECT_NE(manager->Map().Find("glow_texture1"), nullptr);
  delete textures[1];
}

// Archive entries are opened by the real zip file system of the file formats plugin.
class ZipFileSystem : public doubles::FakeFileSystem {
 public:
  ~ZipFileSystem() { delete zip; }
  HRESULT Exists(const char* path) override {
    IFile* file = nullptr;
    const HRESULT result = Open(path, &file);
    if (file != nullptr) file->Release();
    return result;
  }
  HRESULT Open(const char* path, IFile** out) override {
    if (zip->Open(path, FILE_MODE_READ, out) == S_OK) return S_OK;
    if (*out != nullptr) (*out)->Release();
    *out = nullptr;
    return E_FAIL;
  }
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(nullptr);
};

// The stream over the core's file system, here the zip file system.
class StreamTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    KVR_Scenes::g_module.fileSystem = &zipFiles;
  }
  void TearDown() override {
    KVR_Scenes::g_module.fileSystem = &fileSystem;
    ResourcesTest::TearDown();
  }
  ZipFileSystem zipFiles;
};

std::string LoadError(GlowParticles::IGlowFileIO& stream) {
  GlowParticles::IGlowParticleLibrary* library = CreateParticleLibrary(0x10109);
  GlowKVRGraphics device;
  library->SetDevice(&device);
  std::string error = "loaded";
  try {
    delete library->LoadGlowFile(&stream);
  } catch (const GlowParticles::CGlowException& e) {
    error = e.GetExceptionMessage();
  }
  library->DestroyDeviceObjects();
  DestroyParticleLibrary(library);
  return error;
}

TEST_F(StreamTest, ReadsStopAtTheEndOfATruncatedArchiveEntry) {
  const std::string effect = fx::Bytes(fx::Burst("cut", 1, 10, false));
  const std::string zip = "scenes_fx_stream.zip";
  ASSERT_TRUE(ff_fixtures::WriteZip(zip, {{"cut.glow", effect.substr(0, 6), true}, {"whole.glow", effect, true}}));

  {
    GlowParticles::GlowFileIO stream((zip + ";cut.glow").c_str());
    EXPECT_EQ(stream.Seek(0, 2), 6);
    EXPECT_EQ(stream.Seek(-2, 1), 4);
    EXPECT_EQ(stream.Seek(100, 0), 6);
    EXPECT_EQ(stream.Seek(0, 0), 0);
    char bytes[16];
    EXPECT_EQ(stream.Read(bytes, 16), 6);
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_EQ(stream.Read(bytes, 16), 0);
  }
  {
    // The magic word, then 2 of the version's 4 bytes.
    GlowParticles::GlowFileIO stream((zip + ";cut.glow").c_str());
    EXPECT_EQ(LoadError(stream), "Archive serialization error: Cannot read 4 bytes, 2 readed");
  }
  {
    GlowParticles::GlowFileIO stream((zip + ";whole.glow").c_str());
    EXPECT_EQ(LoadError(stream), "loaded");
  }
  {
    // A file that cannot be opened reads and seeks as empty.
    GlowParticles::GlowFileIO stream((zip + ";missing.glow").c_str());
    EXPECT_EQ(stream.Seek(0, 2), 0);
    EXPECT_EQ(LoadError(stream), "Archive serialization error: Cannot read 4 bytes, 0 readed");
  }
  std::remove(zip.c_str());
}

}  // namespace
