#include "GlowKVRGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "../2D/Manager2D.h"
#include "../SceneManagerFactory.h"
#include "../TextureManager.h"
#include "../draw_records.h"
#include "../string_utils.h"
#include "GlowBuffers.h"
#include "GlowTexture.h"

namespace GlowParticles {

using KVR_Scenes::g_module;

namespace {

// Vertex format flags, in the order their fields follow one another in a vertex.
enum : unsigned {
  kFormatPosition = 0x1,     // three floats
  kFormatSkip4 = 0x4,        // 4 bytes not used here
  kFormatColour = 0x8,       // 4 bytes R, G, B, A
  kFormatSkip12 = 0x10,      // 12 bytes not used here
  kFormatTexCoords = 0x10000 // two floats, not used: a particle always shows its whole texture
};

struct VertexLayout {
  int position = -1, colour = -1;
  size_t size = 0;
};

VertexLayout LayoutOf(unsigned format) {
  VertexLayout layout;
  if (format & kFormatPosition) layout.position = static_cast<int>(layout.size), layout.size += 12;
  if (format & kFormatSkip4) layout.size += 4;
  if (format & kFormatSkip12) layout.size += 12;
  if (format & kFormatColour) layout.colour = static_cast<int>(layout.size), layout.size += 4;
  if (format & kFormatTexCoords) layout.size += 8;
  return layout;
}

struct Vec3 {
  float x, y, z;
};

Vec3 Minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int32_t SaturatingInt(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t SaturatingSize(float length) {
  const int32_t size = SaturatingInt(length);
  return size < 0 ? 0 : size;
}

constexpr uint32_t kFormatA8R8G8B8 = 5;

}  // namespace

GlowKVRGraphics::~GlowKVRGraphics() { KVR_Scenes::ReleaseAndClear(white_); }

int GlowKVRGraphics::SetRenderMode(int, int) { return 0; }

int GlowKVRGraphics::SetBlendMode(int, int destination) {
  additive_ = destination == 1;
  return 0;
}

int GlowKVRGraphics::CreateVertexBuffer(GlowGraphics::IVertexBuffer** out, int vertexCount, int stride,
                                        unsigned format, int) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (vertexCount < 0 || stride < 0) return 0;
  const size_t bytes = static_cast<size_t>(vertexCount) * static_cast<size_t>(stride);
  try {
    *out = new GlowVertexBuffer(bytes, format, stride, vertexCount);
  } catch (const std::bad_alloc&) {
    *out = nullptr;
  }
  return 0;
}

int GlowKVRGraphics::CreateIndexBuffer(GlowGraphics::IIndexBuffer** out, int, int, int) {
  if (out != nullptr) *out = new (std::nothrow) GlowIndexBuffer();
  return 0;
}

int GlowKVRGraphics::CreateTexture(GlowGraphics::ITexture** out, GlowGraphics::CBitmap* bitmap, int) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (bitmap == nullptr) return 0;
  const std::string name = "glow_texture" + KVR_Scenes::IntToString(textureCount_++);
  KVR_Scenes::TextureManager* textures = KVR_Scenes::TextureManager::GetInstance();
  textures->CreateFromPixels(bitmap->m_pixels, bitmap->m_width, bitmap->m_height, name);
  // The particle texture keeps the reference Get adds, for as long as the effect's file has it.
  *out = new GlowTexture(textures->Get(name));
  return 0;
}

int GlowKVRGraphics::CreateBitmap(GlowGraphics::CBitmap** out, void* pixels, int width, int height, int flags) {
  if (out == nullptr) return 0;
  GlowGraphics::CBitmap* bitmap = new (std::nothrow) GlowGraphics::CBitmap();
  if (bitmap != nullptr) {
    bitmap->m_pixels = pixels;
    bitmap->m_width = width;
    bitmap->m_height = height;
    bitmap->m_flags = flags;
  }
  *out = bitmap;
  return 0;
}

int GlowKVRGraphics::SetWorldMatrix(const float*) { return 0; }

int GlowKVRGraphics::SetTexture(int, GlowGraphics::ITexture* texture) {
  texture_ = dynamic_cast<GlowTexture*>(texture);
  return 0;
}

IRenderer::ITexture2D* GlowKVRGraphics::CurrentRendererTexture() {
  KVR_Scenes::CTexture* resource = texture_ != nullptr ? texture_->Resource() : nullptr;
  if (resource != nullptr && resource->GetRendererTexturePtr() != nullptr) return resource->GetRendererTexturePtr();
  if (white_ == nullptr && g_module.renderer != nullptr) {
    static const uint32_t kWhite = 0xFFFFFFFF;
    const Texture2DDesc desc = {1, 1, 1, kFormatA8R8G8B8};
    const Texture2DLevelData level = {const_cast<uint32_t*>(&kWhite), 4};
    if (FAILED(g_module.renderer->CreateTextures(1, &desc, &level, &white_))) KVR_Scenes::ReleaseAndClear(white_);
  }
  return white_;
}

int GlowKVRGraphics::DrawQuads(GlowGraphics::IVertexBuffer* buffer, int, int quadCount, int) {
  auto* vertices = dynamic_cast<GlowVertexBuffer*>(buffer);
  if (vertices == nullptr || quadCount <= 0) return 0;
  // 3D particles belong to a scene manager's particle pass; without one they are dropped.
  const KVR_Scenes::SceneManagerFactory* factory = KVR_Scenes::SceneManagerFactory::Existing();
  if (factory != nullptr && factory->m_b3DParticles) return 0;
  KVR_Scenes::Manager2D* manager = KVR_Scenes::Manager2D::Existing();
  if (manager == nullptr) return 0;

  vertices->Lock();
  const uint8_t* data = vertices->Bytes();
  vertices->Unlock();
  const VertexLayout layout = LayoutOf(vertices->Format());
  const size_t stride = static_cast<size_t>(vertices->Stride());
  if (layout.size > stride || stride == 0) return 0;
  const int quads = std::min(quadCount, vertices->VertexCount() / 4);
  if (quads <= 0) return 0;

  IRenderer::ITexture2D* texture = CurrentRendererTexture();
  const bool bounded = manager->m_bParticleBounds != 0;
  KVR_Scenes::Rect bounds(0, 0, 0, 0);
  records_.assign(static_cast<size_t>(quads), IRenderer::SpriteFrameRecord{});
  for (int q = 0; q < quads; ++q) {
    Vec3 corner[4] = {};
    uint8_t colour[4] = {255, 255, 255, 255};
    for (int k = 0; k < 4; ++k) {
      const uint8_t* vertex = data + (static_cast<size_t>(q) * 4 + static_cast<size_t>(k)) * stride;
      if (layout.position >= 0) std::memcpy(&corner[k], vertex + layout.position, sizeof(Vec3));
      if (layout.colour >= 0 && k == 0) std::memcpy(colour, vertex + layout.colour, 4);
      if (bounded) {
        const KVR_Scenes::Point p(SaturatingInt(corner[k].x), SaturatingInt(corner[k].y));
        if (q == 0 && k == 0)
          bounds = KVR_Scenes::Rect(p.x, p.y, p.x, p.y);
        else
          bounds.Extend(p);
      }
    }
    const Vec3 edgeX = Minus(corner[1], corner[0]), edgeY = Minus(corner[3], corner[0]);
    const float edgeLength = Length(edgeX);
    const int32_t width = SaturatingSize(edgeLength), height = SaturatingSize(Length(edgeY));
    const float centreX = corner[0].x + (corner[2].x - corner[0].x) / 2.0f;
    const float centreY = corner[0].y + (corner[2].y - corner[0].y) / 2.0f;
    float angle = 0.0f;
    if (edgeLength > 0.0f && std::isfinite(edgeLength)) {
      angle = std::acos(std::clamp(edgeX.x / edgeLength, -1.0f, 1.0f));
      if (corner[0].y > corner[1].y) angle = -angle;
    }

    IRenderer::SpriteFrameRecord& record = records_[static_cast<size_t>(q)];
    record.head = KVR_Scenes::NewDraw2DRecord();
    record.head.r = colour[0] / 255.0f;
    record.head.g = colour[1] / 255.0f;
    record.head.b = colour[2] / 255.0f;
    record.head.a = colour[3] / 255.0f;
    record.head.x = SaturatingInt(centreX - static_cast<float>(width >> 1));
    record.head.y = SaturatingInt(centreY - static_cast<float>(height >> 1));
    record.head.angle = angle;
    record.texture = texture;
    record.modulateAlpha = 1;
    record.additive = additive_ ? 1 : 0;
    record.width = width;
    record.height = height;
    record.columns = record.rows = 1;
    record.frameIndex = 0;
  }
  manager->AddQuads(static_cast<unsigned>(quads), records_.data());
  if (bounded)
    manager->ExtendParticleBounds(bounds);
  else
    manager->m_particleBounds.Clear();
  return 0;
}

}  // namespace GlowParticles
