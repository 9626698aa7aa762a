// 2D and cube textures: CPU levels in Direct3D's lock layout, lock rules, lazy GL upload with the
// swizzles that make every format sample as Direct3D 9 samples it.
#include <new>

#include "device.h"
#include "layer_state.h"
#include "resources.h"

namespace kvr_d3d9 {

// The texture unit the layer uses for uploads, above every sampler stage.
inline constexpr GLenum kScratchUnit = GL_TEXTURE0 + 31;

// Every per-image vector below is indexed face * levels + level. With 3 levels, face 1 level 2 is
// slot 5.
TextureData::TextureData(DeviceChild* owner, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage,
                         const FormatInfo& format, D3DPOOL pool)
    : m_owner(owner), m_type(type), m_width(width), m_height(height), m_levels(levels), m_usage(usage),
      m_format(&format), m_pool(pool) {
  const size_t count = (size_t)faces() * levels;
  // Images start dirty, so the first glTexture call uploads each one that has a CPU copy.
  m_dirty.assign(count, true);
  m_locked.assign(count, false);
  m_lockReadOnly.assign(count, false);
  // The surface slots start empty; GetSurface builds each surface object on demand.
  m_surfaces.resize(count);
}

TextureData::~TextureData() {
  // The cached surfaces were built with a pointer to this data, so they are destroyed here in the
  // body, before any member of this object goes away.
  m_surfaces.clear();
  // The GL name exists only once glTexture has created it, and it is deleted only while the device
  // still exposes a GL API.
  if (m_texture)
    if (const GlApi* gl = m_owner->Device()->gl()) gl->DeleteTextures(1, &m_texture);
}

HRESULT TextureData::Allocate() {
  // Render targets keep no CPU copy. Their m_cpu stays empty, so Lock refuses them and glTexture
  // never uploads them.
  if (isTarget()) return D3D_OK;  // GL-only storage
  try {
    m_cpu.resize((size_t)faces() * m_levels);
    // Each image is pitch(l) bytes times RowCount rows, zero-filled, and sits at the same face *
    // levels + level slot.
    for (UINT f = 0; f < faces(); ++f)
      for (UINT l = 0; l < m_levels; ++l)
        m_cpu[f * m_levels + l].assign((size_t)pitch(l) * RowCount(*m_format, height(l)), 0);
  } catch (const std::bad_alloc&) {
    // No partial set of images is kept. The empty m_cpu then makes every later Lock fail with
    // D3DERR_INVALIDCALL.
    m_cpu.clear();
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT TextureData::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
  if (level >= m_levels || !desc) return D3DERR_INVALIDCALL;
  desc->Format = m_format->format;
  // Each level reports itself as a surface, cube faces included; only the width and height change
  // from level to level.
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = m_usage;
  desc->Pool = m_pool;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->MultiSampleQuality = 0;
  desc->Width = width(level);
  desc->Height = height(level);
  return D3D_OK;
}

HRESULT TextureData::GetSurface(UINT face, UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The out pointer is already null here, so a caller sees null on every failure after the null
  // check.
  if (face >= faces() || level >= m_levels) return D3DERR_INVALIDCALL;
  std::unique_ptr<CSurface>& slot = m_surfaces[face * m_levels + level];
  // The surface is created once per image and cached. Repeated calls hand out the same object,
  // each time with one more reference.
  if (!slot) slot.reset(new CSurface(this, face, level));
  slot->AddRef();
  *surface = slot.get();
  return D3D_OK;
}

HRESULT TextureData::Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  Trace(m_owner->Device()->recording(), "LockRect", m_base, face, level, flags);
  if (!locked || face >= faces() || level >= m_levels) return D3DERR_INVALIDCALL;
  // Render targets, and textures whose Allocate failed, have no CPU bytes to expose.
  if (isTarget() || m_cpu.empty()) return D3DERR_INVALIDCALL;
  // A default-pool texture can be locked only if it was created dynamic. Other pools need no such
  // usage.
  if (m_pool == D3DPOOL_DEFAULT && !(m_usage & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
  const size_t i = face * m_levels + level;
  // A locked image cannot be locked again until Unlock.
  if (m_locked[i]) return D3DERR_INVALIDCALL;
  const UINT w = width(level), h = height(level), block = BlockSize(*m_format);
  UINT x = 0, y = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        (UINT)rect->right > w || (UINT)rect->bottom > h)
      return D3DERR_INVALIDCALL;
    // For block-compressed formats the rect must sit on the 4x4 grid, except that right and bottom
    // may end at the level edge. On a 10x6 level, {4,0,10,6} passes and {2,0,8,4} fails.
    if (block > 1 && (rect->left % 4 || rect->top % 4 || ((UINT)rect->right != w && rect->right % 4) ||
                      ((UINT)rect->bottom != h && rect->bottom % 4)))
      return D3DERR_INVALIDCALL;
    // Offsets count whole blocks. With 4x4 blocks, a rect at left 8, top 4 gives x 2 and y 1, so
    // pBits moves one pitch plus twice the format's bytes.
    x = (UINT)rect->left / block;
    y = (UINT)rect->top / block;
  }
  // The pitch is always that of the whole level, whatever the rect.
  locked->Pitch = (INT)pitch(level);
  locked->pBits = m_cpu[i].data() + (size_t)y * pitch(level) + (size_t)x * m_format->bytes;
  m_locked[i] = true;
  // A read-only or no-dirty-update lock leaves the image's dirty flag untouched at Unlock.
  m_lockReadOnly[i] = (flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)) != 0;
  return D3D_OK;
}

HRESULT TextureData::Unlock(UINT face, UINT level) {
  Trace(m_owner->Device()->recording(), "UnlockRect", m_base, face, level);
  if (face >= faces() || level >= m_levels) return D3DERR_INVALIDCALL;
  const size_t i = face * m_levels + level;
  // Unlocking an image that is not locked fails and changes nothing.
  if (!m_locked[i]) return D3DERR_INVALIDCALL;
  m_locked[i] = false;
  // Only a writable lock schedules the image for upload at the next glTexture call.
  if (!m_lockReadOnly[i]) m_dirty[i] = true;
  return D3D_OK;
}

// After this, the next glTexture call re-uploads every image that has a CPU copy.
void TextureData::MarkAllDirty() { m_dirty.assign(m_dirty.size(), true); }

void TextureData::CreateGlTexture() {
  const GlApi* gl = m_owner->Device()->gl();
  const GLenum target = glBindTarget();
  gl->GenTextures(1, &m_texture);
  // Binding on the scratch unit leaves the textures bound to sampler stages as they were.
  gl->ActiveTexture(kScratchUnit);
  gl->BindTexture(target, m_texture);
  gl->TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // The level range covers exactly the levels that get storage below.
  gl->TexParameteri(target, GL_TEXTURE_MAX_LEVEL, (GLint)m_levels - 1);
  // The format's swizzle is set once on the texture object, so every sample goes through it.
  gl->TexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, m_format->swizzle);
  gl->TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl->TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  for (UINT f = 0; f < faces(); ++f)
    for (UINT l = 0; l < m_levels; ++l) {
      // Cube faces map to GL's +X, -X, +Y, -Y, +Z, -Z targets, which is the same order as
      // D3DCUBEMAP_FACES.
      const GLenum imageTarget = m_type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
      // Storage is allocated without data. Compressed formats take RGBA byte transfer parameters,
      // matching the decoded data that UploadLevel sends.
      gl->TexImage2D(imageTarget, (GLint)l, (GLint)ImageInternalFormat(*m_format), (GLsizei)width(l), (GLsizei)height(l), 0,
                     m_format->kind == kCompressed ? GL_RGBA : m_format->glFormat,
                     m_format->kind == kCompressed ? GL_UNSIGNED_BYTE : m_format->glType, nullptr);
    }
  // Unbinding leaves the scratch unit empty for the next upload.
  gl->BindTexture(target, 0);
}

void TextureData::UploadLevel(UINT face, UINT level) {
  const GlApi* gl = m_owner->Device()->gl();
  const GLenum target = glBindTarget();
  const GLenum imageTarget = m_type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
  const UINT w = width(level), h = height(level);
  gl->ActiveTexture(kScratchUnit);
  gl->BindTexture(target, m_texture);
  // Rows are read with no padding to any byte boundary.
  gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const uint8_t* bytes = cpu(face, level);
  if (m_format->kind == kCompressed) {
    // A compressed level is first expanded to 4 bytes per texel; an 8x8 level needs 256 bytes.
    std::vector<uint8_t> rgba((size_t)w * h * 4);
    DecodeDxt(m_format->format, bytes, w, h, rgba.data());
    gl->TexSubImage2D(imageTarget, (GLint)level, 0, 0, (GLsizei)w, (GLsizei)h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  } else {
    gl->TexSubImage2D(imageTarget, (GLint)level, 0, 0, (GLsizei)w, (GLsizei)h, m_format->glFormat, m_format->glType,
                      bytes);
  }
  gl->BindTexture(target, 0);
}

GLuint TextureData::glTexture() {
  // Without a GL API, nothing is created or uploaded and 0 is returned.
  if (!m_owner->Device()->gl()) return 0;
  if (!m_texture) CreateGlTexture();
  // Only dirty images are sent, and each one's flag is cleared after its upload. Images with no
  // CPU copy are never sent from here.
  if (!m_cpu.empty())
    for (UINT f = 0; f < faces(); ++f)
      for (UINT l = 0; l < m_levels; ++l)
        if (m_dirty[f * m_levels + l]) {
          UploadLevel(f, l);
          m_dirty[f * m_levels + l] = false;
        }
  return m_texture;
}

TextureData* AsTextureData(IDirect3DBaseTexture9* texture) {
  if (!texture) return nullptr;
  // Only 2D and cube textures carry TextureData; any other base texture gives null.
  if (auto* t = dynamic_cast<CTexture*>(texture)) return &t->data();
  if (auto* c = dynamic_cast<CCubeTexture*>(texture)) return &c->data();
  return nullptr;
}

CTexture::CTexture(CDevice* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format,
                   D3DPOOL pool)
    : TextureObject(device, pool), m_data(this, D3DRTYPE_TEXTURE, width, height, levels, usage, format, pool) {
  // The interface pointer is stored as the base that this texture's Trace calls log.
  m_data.SetBase(this);
}

CCubeTexture::CCubeTexture(CDevice* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format, D3DPOOL pool)
    : TextureObject(device, pool), m_data(this, D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format, pool) {
  // A cube's width and height are both the edge length.
  m_data.SetBase(this);
}

}  // namespace kvr_d3d9
