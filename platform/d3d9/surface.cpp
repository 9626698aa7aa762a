// Surfaces: texture levels (references go to the texture), the device's implicit back buffer and
// auto depth (references counted for Reset, held by the device), and stand-alone targets and
// offscreen plain surfaces.
#include <new>

#include "device.h"
#include "layer_state.h"
#include "resources.h"

namespace kvr_d3d9 {

// A level surface copies its description from the texture level; its bytes, pitch and GL texture
// all come from the container.
CSurface::CSurface(TextureData* container, UINT face, UINT level)
    : ResourceObject(container->owner()->Device(), container->pool(), false), m_kind(kLevel), m_container(container),
      m_face(face), m_level(level), m_format(&container->format()) {
  container->GetLevelDesc(level, &m_desc);
}

CSurface::CSurface(CDevice* device, Kind kind, const D3DSURFACE_DESC& desc, bool lockable)
    : ResourceObject(device, desc.Pool, kind == kStandalone), m_kind(kind), m_desc(desc),
      m_format(FindFormat(desc.Format)), m_lockable(lockable) {
  const bool target = (desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  // CPU bytes exist for every non-target surface and for lockable targets. If the allocation
  // throws, the vector stays empty and LockRect later fails with D3DERR_INVALIDCALL.
  if (!target || lockable) {
    try {
      m_cpu.assign((size_t)RowPitch(*m_format, desc.Width) * RowCount(*m_format, desc.Height), 0);
    } catch (const std::bad_alloc&) {
      m_cpu.clear();
    }
  }
  const GlApi* gl = device->gl();
  // Only targets get a GL texture, and only when the device has GL; the recording backend keeps
  // just the CPU bytes.
  if (!target || !gl) return;
  // Two samples or more selects a multisample texture, and the D3DMULTISAMPLE value is passed as
  // the sample count, so D3DMULTISAMPLE_4_SAMPLES gives 4.
  const GLenum glTarget = desc.MultiSampleType >= D3DMULTISAMPLE_2_SAMPLES ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
  gl->GenTextures(1, &m_texture);
  // Binding on unit 31, as UnlockRect also does, leaves the texture bindings of the lower units
  // untouched.
  gl->ActiveTexture(GL_TEXTURE0 + 31);
  gl->BindTexture(glTarget, m_texture);
  if (glTarget == GL_TEXTURE_2D_MULTISAMPLE) {
    gl->TexImage2DMultisample(glTarget, (GLsizei)desc.MultiSampleType, m_format->glInternal, (GLsizei)desc.Width,
                              (GLsizei)desc.Height, GL_TRUE);
  } else {
    // A single level with nearest filtering makes the texture complete without mipmaps.
    gl->TexParameteri(glTarget, GL_TEXTURE_MAX_LEVEL, 0);
    gl->TexParameteri(glTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(glTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->TexImage2D(glTarget, 0, (GLint)ImageInternalFormat(*m_format), (GLsizei)desc.Width, (GLsizei)desc.Height, 0,
                   m_format->glFormat, m_format->glType, nullptr);
  }
  gl->BindTexture(glTarget, 0);
}

CSurface::~CSurface() {
  if (m_texture)
    if (const GlApi* gl = Device()->gl()) gl->DeleteTextures(1, &m_texture);
}

// Counting depends on kind. A level surface counts on its texture. An implicit surface keeps its
// own count and holds one device reference per count. A stand-alone surface counts itself.
ULONG CSurface::PublicAddRef() {
  if (m_kind == kLevel) return m_container->owner()->PublicAddRef();
  if (m_kind == kImplicit) {
    Device()->AddRef();
    return ++m_implicitRefs;
  }
  return DeviceChild::PublicAddRef();
}

ULONG CSurface::PublicRelease() {
  if (m_kind == kLevel) return m_container->owner()->PublicRelease();
  if (m_kind == kImplicit) {
    // Releasing an implicit surface at zero returns 0 without releasing the device, so extra
    // releases never take away device references.
    if (m_implicitRefs == 0) return 0;
    const ULONG refs = --m_implicitRefs;
    Device()->Release();
    return refs;
  }
  return DeviceChild::PublicRelease();
}

void CSurface::BindAddRef() {
  if (m_kind == kLevel)
    m_container->owner()->BindAddRef();
  else if (m_kind == kStandalone)
    DeviceChild::BindAddRef();
}

void CSurface::BindRelease() {
  if (m_kind == kLevel)
    m_container->owner()->BindRelease();
  else if (m_kind == kStandalone)
    DeviceChild::BindRelease();
}

// Level surfaces answer with their texture's interface; every other kind names the device as its
// container.
HRESULT CSurface::GetContainer(REFIID iid, void** container) {
  if (!container) return D3DERR_INVALIDCALL;
  if (m_kind == kLevel) return m_container->base()->QueryInterface(iid, container);
  return Device()->QueryInterface(iid, container);
}

HRESULT CSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = m_desc;
  return D3D_OK;
}

uint8_t* CSurface::cpu() {
  if (m_kind == kLevel) return m_container->cpu(m_face, m_level);
  return m_cpu.empty() ? nullptr : m_cpu.data();
}

UINT CSurface::pitch() const {
  return m_kind == kLevel ? m_container->pitch(m_level) : RowPitch(*m_format, m_desc.Width);
}

void CSurface::MarkCpuDirty() {
  if (m_kind == kLevel) m_container->MarkDirty(m_face, m_level);
}

bool CSurface::rendersToGl() const {
  return (m_desc.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
}

GLuint CSurface::glTexture() const { return m_kind == kLevel ? m_container->glTexture() : m_texture; }

GLenum CSurface::glTarget() const {
  if (m_kind == kLevel)
    return m_container->type() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + m_face : GL_TEXTURE_2D;
  return m_desc.MultiSampleType >= D3DMULTISAMPLE_2_SAMPLES ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
}

HRESULT CSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (m_kind == kLevel) {
    // Level surfaces of 2D and cube textures lock through the texture's per-level lock state, not
    // this surface's.
    if (m_container->type() == D3DRTYPE_CUBETEXTURE || m_container->type() == D3DRTYPE_TEXTURE)
      return m_container->Lock(m_face, m_level, locked, rect, flags);
  }
  Trace(Device()->recording(), "LockRect", this, flags);
  if (!locked || m_locked || m_cpu.empty()) return D3DERR_INVALIDCALL;
  // A target can be locked only if it was created lockable and single-sampled; with GL, its
  // current image is first read back into the CPU bytes.
  if (rendersToGl()) {
    if (!m_lockable || m_desc.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (Device()->gl()) Device()->ReadSurface(this, m_cpu.data(), pitch());
  }
  UINT x = 0, y = 0;
  if (rect) {
    // The rectangle must be non-empty and lie inside the surface. Its corner is converted to block
    // units, so with 4x4 blocks a rect at (8, 4) gives x 2, y 1 and pBits at pitch + 2 * bytes.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        (UINT)rect->right > m_desc.Width || (UINT)rect->bottom > m_desc.Height)
      return D3DERR_INVALIDCALL;
    x = (UINT)rect->left / BlockSize(*m_format);
    y = (UINT)rect->top / BlockSize(*m_format);
  }
  locked->Pitch = (INT)pitch();
  locked->pBits = m_cpu.data() + (size_t)y * pitch() + (size_t)x * m_format->bytes;
  m_locked = true;
  // A read-only lock is remembered so UnlockRect skips the upload.
  m_lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
  return D3D_OK;
}

HRESULT CSurface::UnlockRect() {
  if (m_kind == kLevel) return m_container->Unlock(m_face, m_level);
  Trace(Device()->recording(), "UnlockRect", this);
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  const GlApi* gl = Device()->gl();
  // Only written colour targets are uploaded back to GL; depth formats and read-only locks leave
  // the GL image as it was. Unpack alignment 1 makes GL read the rows with no padding between
  // them.
  if (rendersToGl() && gl && !m_lockReadOnly && m_format->kind == kColor) {
    Device()->MakeCurrent();
    gl->ActiveTexture(GL_TEXTURE0 + 31);
    gl->BindTexture(GL_TEXTURE_2D, m_texture);
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)m_desc.Width, (GLsizei)m_desc.Height, m_format->glFormat,
                      m_format->glType, m_cpu.data());
    gl->BindTexture(GL_TEXTURE_2D, 0);
    Device()->TargetTextureWritten(this);
  }
  return D3D_OK;
}

}  // namespace kvr_d3d9
