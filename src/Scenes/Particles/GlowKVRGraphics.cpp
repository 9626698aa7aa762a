/*
 * Serves as the glow library's device by collecting data rather than rendering. Vertex buffers are
 * plain memory, and each bitmap becomes a texture-manager texture wrapped in a GlowTexture.
 * SetTexture and SetBlendMode only record state that the next DrawQuads uses, so they must come
 * before the batch they apply to. DrawQuads copies each quad's four corners and first-vertex
 * colour into quads_. It then hands them on as billboards to the factory's particle scene manager
 * in 3D mode, or as sprite records to the 2D manager otherwise.
 */
#include "GlowKVRGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "../2D/Manager2D.h"
#include "../SceneGraph/SceneManager.h"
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

// An offset of -1 marks a field the format lacks; size counts the bytes of every flagged field.
struct VertexLayout {
  int position = -1, colour = -1;
  size_t size = 0;
};

// Offsets build up in the order position, skip4, skip12, colour, texture coordinates. For example,
// format 0x1 | 0x4 | 0x8 puts position at 0 and colour at 16, for a size of 20.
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
  // Only NaN compares unequal to itself.
  if (!(value == value)) return 0;
  // The float literal rounds to 2^31, so anything at or beyond the int32 range saturates instead
  // of reaching an out-of-range cast.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Negative or NaN lengths become size 0, so a sprite record never gets a negative width or height.
int32_t SaturatingSize(float length) {
  const int32_t size = SaturatingInt(length);
  return size < 0 ? 0 : size;
}

constexpr uint32_t kFormatA8R8G8B8 = 5;

}  // namespace

// A quad as the bridge reads it: its corners and the colour of its first vertex.
struct GlowKVRGraphics::Quad {
  // A format without a colour field leaves the quad opaque white.
  Vec3 corner[4] = {};
  uint8_t colour[4] = {255, 255, 255, 255};
  // Edge lengths q0-q1 and q0-q3, centre halfway along the diagonal q0-q2, and the angle of the
  // first edge in the x-y plane (negative when it runs downwards).
  float Width() const { return Length(Minus(corner[1], corner[0])); }
  float Height() const { return Length(Minus(corner[3], corner[0])); }
  Vec3 Centre() const {
    // For example, with q0 at (0,0,0) and q2 at (4,2,0), the centre is (2,1,0).
    return {corner[0].x + (corner[2].x - corner[0].x) / 2.0f, corner[0].y + (corner[2].y - corner[0].y) / 2.0f,
            corner[0].z + (corner[2].z - corner[0].z) / 2.0f};
  }
  float Angle() const {
    const Vec3 edge = Minus(corner[1], corner[0]);
    const float length = Length(edge);
    if (!(length > 0.0f) || !std::isfinite(length)) return 0.0f;
    // The clamp keeps rounding from pushing acos out of its domain. For example, an edge of (0,-3)
    // gives π/2, and because q0.y is above q1.y the result is -π/2.
    const float angle = std::acos(std::clamp(edge.x / length, -1.0f, 1.0f));
    return corner[0].y > corner[1].y ? -angle : angle;
  }
};

GlowKVRGraphics::GlowKVRGraphics() = default;
// The white texture is the only renderer object this device owns.
GlowKVRGraphics::~GlowKVRGraphics() { KVR_Scenes::ReleaseAndClear(white_); }

int GlowKVRGraphics::SetRenderMode(int, int) { return 0; }

// A destination of 1 selects additive blending and any other value ordinary blending; the source
// is ignored.
int GlowKVRGraphics::SetBlendMode(int, int destination) {
  additive_ = destination == 1;
  return 0;
}

int GlowKVRGraphics::CreateVertexBuffer(GlowGraphics::IVertexBuffer** out, int vertexCount, int stride,
                                        unsigned format, int) {
  // Every path returns 0; failure shows only as a null buffer.
  if (out == nullptr) return 0;
  *out = nullptr;
  if (vertexCount < 0 || stride < 0) return 0;
  // For example, 400 vertices at a stride of 24 need 9600 bytes.
  const size_t bytes = static_cast<size_t>(vertexCount) * static_cast<size_t>(stride);
  // An allocation failure becomes a null buffer instead of an exception leaving the device.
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
  // The counter only grows, so each bitmap gets a fresh name: glow_texture0, glow_texture1, and so
  // on.
  const std::string name = "glow_texture" + KVR_Scenes::IntToString(textureCount_++);
  KVR_Scenes::TextureManager* textures = KVR_Scenes::TextureManager::GetInstance();
  // If nothing gets registered, Get's null goes into the GlowTexture, and drawing then falls back
  // to the white texture.
  textures->CreateFromPixels(bitmap->m_pixels, bitmap->m_width, bitmap->m_height, name);
  // The particle texture keeps the reference Get adds, for as long as the effect's file has it.
  *out = new GlowTexture(textures->Get(name));
  return 0;
}

int GlowKVRGraphics::CreateBitmap(GlowGraphics::CBitmap** out, void* pixels, int width, int height, int flags) {
  if (out == nullptr) return 0;
  // The bitmap keeps the caller's pixel pointer; the pixels are not copied.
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

// The matrix is ignored: vertices are read as the library wrote them.
int GlowKVRGraphics::SetWorldMatrix(const float*) { return 0; }

int GlowKVRGraphics::SetTexture(int, GlowGraphics::ITexture* texture) {
  // A texture this device did not make casts to null and so draws white.
  texture_ = dynamic_cast<GlowTexture*>(texture);
  return 0;
}

// Prefers the current particle texture's renderer texture. Otherwise it makes the 1x1 white
// texture once and keeps it until the destructor, returning null when there is no renderer or
// creation fails.
IRenderer::ITexture2D* GlowKVRGraphics::CurrentRendererTexture() {
  KVR_Scenes::CTexture* resource = texture_ != nullptr ? texture_->Resource() : nullptr;
  if (resource != nullptr && resource->GetRendererTexturePtr() != nullptr) return resource->GetRendererTexturePtr();
  if (white_ == nullptr && g_module.renderer != nullptr) {
    static const uint32_t kWhite = 0xFFFFFFFF;
    const Texture2DDesc desc = {1, 1, 1, kFormatA8R8G8B8};
    const Texture2DLevelData level = {const_cast<uint32_t*>(&kWhite), 4};
    // Clearing on failure lets a later call try again.
    if (FAILED(g_module.renderer->CreateTextures(1, &desc, &level, &white_))) KVR_Scenes::ReleaseAndClear(white_);
  }
  return white_;
}

int GlowKVRGraphics::DrawQuads(GlowGraphics::IVertexBuffer* buffer, int, int quadCount, int) {
  auto* vertices = dynamic_cast<GlowVertexBuffer*>(buffer);
  if (vertices == nullptr || quadCount <= 0) return 0;
  // 3D particles go to the scene manager of the particle pass; without one they are dropped.
  const KVR_Scenes::SceneManagerFactory* factory = KVR_Scenes::SceneManagerFactory::Existing();
  // The factory's 3D flag decides the target; the 2D manager is consulted only outside 3D mode.
  const bool threeD = factory != nullptr && factory->m_b3DParticles;
  KVR_Scenes::SceneManager* scene = threeD ? factory->m_pParticleSceneManager : nullptr;
  KVR_Scenes::Manager2D* manager = threeD ? nullptr : KVR_Scenes::Manager2D::Existing();
  if (scene == nullptr && manager == nullptr) return 0;

  // Lock and Unlock do nothing for this buffer type; the bytes are read directly.
  vertices->Lock();
  const uint8_t* data = vertices->Bytes();
  vertices->Unlock();
  const VertexLayout layout = LayoutOf(vertices->Format());
  const size_t stride = static_cast<size_t>(vertices->Stride());
  // A stride shorter than the known fields would read into the next vertex, and a stride of 0 is
  // refused.
  if (layout.size > stride || stride == 0) return 0;
  // Only whole groups of four vertices count. For example, a quadCount of 50 with 150 vertices
  // draws 37 quads.
  const int quads = std::min(quadCount, vertices->VertexCount() / 4);
  if (quads <= 0) return 0;

  // Resizing reuses the same storage from batch to batch.
  quads_.resize(static_cast<size_t>(quads));
  for (int q = 0; q < quads; ++q) {
    Quad& quad = quads_[static_cast<size_t>(q)];
    for (int k = 0; k < 4; ++k) {
      // For example, quad 2, vertex 1 at a stride of 24 starts at byte (2*4+1)*24 = 216.
      const uint8_t* vertex = data + (static_cast<size_t>(q) * 4 + static_cast<size_t>(k)) * stride;
      if (layout.position >= 0) std::memcpy(&quad.corner[k], vertex + layout.position, sizeof(Vec3));
      // The whole quad takes the colour of its first vertex.
      if (layout.colour >= 0 && k == 0) std::memcpy(quad.colour, vertex + layout.colour, 4);
    }
  }
  if (scene != nullptr)
    DrawBillboards(*scene);
  else
    DrawSprites(*manager);
  return 0;
}

// Each record carries one reference to its texture, which the scene manager takes over; the
// edge lengths stay whole floats, as scene units are small.
void GlowKVRGraphics::DrawBillboards(KVR_Scenes::SceneManager& scene) {
  IRenderer::ITexture2D* texture = CurrentRendererTexture();
  // Every record is reset for each batch before it is filled.
  billboards_.assign(quads_.size(), IRenderer::BillboardRecord{});
  for (size_t q = 0; q < quads_.size(); ++q) {
    const Quad& quad = quads_[q];
    IRenderer::BillboardRecord& record = billboards_[q];
    const Vec3 centre = quad.Centre();
    record.x = centre.x, record.y = centre.y, record.z = centre.z;
    record.texture = texture;
    if (texture != nullptr) texture->AddRef();
    record.r = quad.colour[0] / 255.0f;
    record.g = quad.colour[1] / 255.0f;
    record.b = quad.colour[2] / 255.0f;
    record.a = quad.colour[3] / 255.0f;
    record.additive = additive_ ? 1 : 0;
    record.width = quad.Width();
    record.height = quad.Height();
    record.angle = quad.Angle();
  }
  scene.AddBillboards(static_cast<unsigned>(billboards_.size()), billboards_.data());
}

void GlowKVRGraphics::DrawSprites(KVR_Scenes::Manager2D& manager) {
  IRenderer::ITexture2D* texture = CurrentRendererTexture();
  // The manager's flag decides whether this batch widens its particle bounds.
  const bool bounded = manager.m_bParticleBounds != 0;
  KVR_Scenes::Rect bounds(0, 0, 0, 0);
  records_.assign(quads_.size(), IRenderer::SpriteFrameRecord{});
  for (size_t q = 0; q < quads_.size(); ++q) {
    const Quad& quad = quads_[q];
    if (bounded) {
      for (int k = 0; k < 4; ++k) {
        const KVR_Scenes::Point p(SaturatingInt(quad.corner[k].x), SaturatingInt(quad.corner[k].y));
        // The bounds start at the first quad's first corner and grow over every corner, in integer
        // coordinates.
        if (q == 0 && k == 0)
          bounds = KVR_Scenes::Rect(p.x, p.y, p.x, p.y);
        else
          bounds.Extend(p);
      }
    }
    const int32_t width = SaturatingSize(quad.Width()), height = SaturatingSize(quad.Height());
    const Vec3 centre = quad.Centre();

    IRenderer::SpriteFrameRecord& record = records_[q];
    record.head = KVR_Scenes::NewDraw2DRecord();
    record.head.r = quad.colour[0] / 255.0f;
    record.head.g = quad.colour[1] / 255.0f;
    record.head.b = quad.colour[2] / 255.0f;
    record.head.a = quad.colour[3] / 255.0f;
    // The top-left is the centre minus half the size. For example, a centre x of 100 and a width
    // of 21 gives 21>>1 = 10, so x = 90.
    record.head.x = SaturatingInt(centre.x - static_cast<float>(width >> 1));
    record.head.y = SaturatingInt(centre.y - static_cast<float>(height >> 1));
    record.head.angle = quad.Angle();
    record.texture = texture;
    record.modulateAlpha = 1;
    record.additive = additive_ ? 1 : 0;
    record.width = width;
    record.height = height;
    // A one-by-one sheet at frame 0 shows the whole texture.
    record.columns = record.rows = 1;
    record.frameIndex = 0;
  }
  manager.AddQuads(static_cast<unsigned>(records_.size()), records_.data());
  // Without bounds, the manager's particle bounds are cleared on each batch.
  if (bounded)
    manager.ExtendParticleBounds(bounds);
  else
    manager.m_particleBounds.Clear();
}

}  // namespace GlowParticles
