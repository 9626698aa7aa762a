// The objects a device creates: textures (2D and cube) with their level surfaces, stand-alone
// surfaces, vertex and index buffers, vertex declarations and shader objects. Every lockable
// resource keeps its bytes in CPU memory in Direct3D's lock layout; GL copies are refreshed
// lazily when the device next uses them, so the recording backend (no GL) shares all of this.
#pragma once

#include <d3d9.h>

#include <memory>
#include <string>
#include <vector>

#include "device_child.h"
#include "formats.h"
#include "gl_api.h"

namespace kvr_d3d9 {

// Forwards the IUnknown calls of an interface to DeviceChild's counts.
template <class Interface, const IID&... Iids>
class ChildObject : public Interface, public DeviceChild {
 public:
  using DeviceChild::DeviceChild;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || ((iid == Iids) || ...)) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return PublicAddRef(); }
  ULONG Release() override { return PublicRelease(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = DeviceInterface();
    (*device)->AddRef();
    return D3D_OK;
  }
};

// The parts of IDirect3DResource9 that mean nothing on GL.
template <class Interface, const IID&... Iids>
class ResourceObject : public ChildObject<Interface, Iids...> {
 public:
  using ChildObject<Interface, Iids...>::ChildObject;
  DWORD SetPriority(DWORD) override { return 0; }
  DWORD GetPriority() override { return 0; }
  void PreLoad() override {}
};

class TextureData;
// The parts of IDirect3DBaseTexture9 shared by 2D and cube textures.
template <class Interface, const IID&... Iids>
class TextureObject : public ResourceObject<Interface, Iids...> {
 public:
  using ResourceObject<Interface, Iids...>::ResourceObject;
  DWORD SetLOD(DWORD) override { return 0; }
  DWORD GetLOD() override { return 0; }
  HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
  D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_LINEAR; }
  void GenerateMipSubLevels() override {}
};

class TextureData;

// A surface: a level (and face) of a texture, the device's back buffer or auto depth, or a
// stand-alone render target, depth surface or offscreen plain surface.
class CSurface final : public ResourceObject<IDirect3DSurface9, IID_IDirect3DResource9, IID_IDirect3DSurface9> {
 public:
  enum Kind { kLevel, kImplicit, kStandalone };
  // A level surface of a texture.
  CSurface(TextureData* container, UINT face, UINT level);
  // A stand-alone or implicit surface with its own storage.
  CSurface(CDevice* device, Kind kind, const D3DSURFACE_DESC& desc, bool lockable);
  ~CSurface() override;

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetContainer(REFIID iid, void** container) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  ULONG PublicAddRef() override;
  ULONG PublicRelease() override;
  void BindAddRef() override;
  void BindRelease() override;

  Kind kind() const { return m_kind; }
  const D3DSURFACE_DESC& desc() const { return m_desc; }
  const FormatInfo& format() const { return *m_format; }
  TextureData* container() const { return m_container; }
  UINT face() const { return m_face; }
  UINT level() const { return m_level; }
  ULONG externalRefs() const { return m_implicitRefs; }
  // CPU bytes in lock layout (null for GL-only targets), with their pitch.
  uint8_t* cpu();
  UINT pitch() const;
  void MarkCpuDirty();  // the CPU bytes changed: refresh GL before the next use
  // The GL image to attach: texture name, attachment target (2D, cube face or multisample) and level.
  GLuint glTexture() const;
  GLenum glTarget() const;
  GLint glLevel() const { return (GLint)m_level; }
  bool rendersToGl() const;  // a render target or depth surface, or a level of a target texture

 private:
  const Kind m_kind;
  TextureData* const m_container = nullptr;
  const UINT m_face = 0, m_level = 0;
  D3DSURFACE_DESC m_desc{};
  const FormatInfo* m_format = nullptr;
  bool m_lockable = false;
  bool m_locked = false, m_lockReadOnly = false;
  std::vector<uint8_t> m_cpu;  // stand-alone lockable surfaces
  GLuint m_texture = 0;        // stand-alone render-target and depth surfaces
  std::atomic<ULONG> m_implicitRefs{0};
};

// Storage and lock rules shared by 2D and cube textures.
class TextureData {
 public:
  TextureData(DeviceChild* owner, D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage,
              const FormatInfo& format, D3DPOOL pool);
  ~TextureData();
  // Allocates the storage; false when it cannot (E_OUTOFMEMORY / D3DERR_OUTOFVIDEOMEMORY).
  HRESULT Allocate();

  DeviceChild* owner() const { return m_owner; }
  IDirect3DBaseTexture9* base() const { return m_base; }
  void SetBase(IDirect3DBaseTexture9* base) { m_base = base; }
  D3DRESOURCETYPE type() const { return m_type; }
  UINT faces() const { return m_type == D3DRTYPE_CUBETEXTURE ? 6 : 1; }
  UINT levels() const { return m_levels; }
  UINT width(UINT level) const { return std::max(1u, m_width >> level); }
  UINT height(UINT level) const { return std::max(1u, m_height >> level); }
  DWORD usage() const { return m_usage; }
  D3DPOOL pool() const { return m_pool; }
  const FormatInfo& format() const { return *m_format; }
  bool isTarget() const { return (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0; }
  bool hasCpu() const { return !m_cpu.empty(); }

  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
  HRESULT GetSurface(UINT face, UINT level, IDirect3DSurface9** surface);
  HRESULT Lock(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT Unlock(UINT face, UINT level);
  uint8_t* cpu(UINT face, UINT level) { return m_cpu.empty() ? nullptr : m_cpu[face * m_levels + level].data(); }
  UINT pitch(UINT level) const { return RowPitch(*m_format, width(level)); }
  void MarkDirty(UINT face, UINT level) { m_dirty[face * m_levels + level] = true; }
  void MarkAllDirty();

  // GL side (device thread, context current): the texture name, uploading dirty levels first.
  GLuint glTexture();
  GLenum glBindTarget() const { return m_type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  // The sampler parameters last set on the texture, so the device only sets what changed.
  struct SamplerCache {
    GLint minFilter = -1, magFilter = -1, wrapS = -1, wrapT = -1, wrapR = -1, compare = -1;
    float anisotropy = -1, lodBias = 1e9f;
    DWORD borderColor = 0;  // GL's initial border: transparent black
    GLint baseLevel = -1;
  } samplerCache;

 private:
  void CreateGlTexture();
  void UploadLevel(UINT face, UINT level);

  DeviceChild* const m_owner;
  IDirect3DBaseTexture9* m_base = nullptr;
  const D3DRESOURCETYPE m_type;
  const UINT m_width, m_height, m_levels;
  const DWORD m_usage;
  const FormatInfo* const m_format;
  const D3DPOOL m_pool;
  std::vector<std::vector<uint8_t>> m_cpu;  // [face * levels + level]
  std::vector<bool> m_dirty, m_locked, m_lockReadOnly;
  std::vector<std::unique_ptr<CSurface>> m_surfaces;
  GLuint m_texture = 0;
};

// Reaches the storage behind a texture interface of this layer (null for foreign objects).
TextureData* AsTextureData(IDirect3DBaseTexture9* texture);

class CTexture final : public TextureObject<IDirect3DTexture9, IID_IDirect3DResource9, IID_IDirect3DBaseTexture9,
                                          IID_IDirect3DTexture9> {
 public:
  CTexture(CDevice* device, UINT width, UINT height, UINT levels, DWORD usage, const FormatInfo& format, D3DPOOL pool);
  TextureData& data() { return m_data; }

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return m_data.levels(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return m_data.GetLevelDesc(level, desc); }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override { return m_data.GetSurface(0, level, surface); }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return m_data.Lock(0, level, locked, rect, flags);
  }
  HRESULT UnlockRect(UINT level) override { return m_data.Unlock(0, level); }
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

 private:
  TextureData m_data;
};

class CCubeTexture final : public TextureObject<IDirect3DCubeTexture9, IID_IDirect3DResource9, IID_IDirect3DBaseTexture9,
                                              IID_IDirect3DCubeTexture9> {
 public:
  CCubeTexture(CDevice* device, UINT edge, UINT levels, DWORD usage, const FormatInfo& format, D3DPOOL pool);
  TextureData& data() { return m_data; }

  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override { return m_data.levels(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return m_data.GetLevelDesc(level, desc); }
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override {
    return (UINT)face < 6 ? m_data.GetSurface(face, level, surface) : D3DERR_INVALIDCALL;
  }
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return (UINT)face < 6 ? m_data.Lock(face, level, locked, rect, flags) : D3DERR_INVALIDCALL;
  }
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override {
    return (UINT)face < 6 ? m_data.Unlock(face, level) : D3DERR_INVALIDCALL;
  }
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }

 private:
  TextureData m_data;
};

// Vertex and index buffers: the bytes live in CPU memory (so managed buffers read back exactly
// what was written); a GL buffer is refreshed from the dirty range before a draw uses it.
class BufferData {
 public:
  BufferData(DeviceChild* owner, UINT size, DWORD usage) : m_owner(owner), m_size(size), m_usage(usage) {}
  ~BufferData();
  HRESULT Allocate();
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
  UINT size() const { return m_size; }
  DWORD usage() const { return m_usage; }
  const uint8_t* bytes() const { return m_bytes.data(); }
  GLuint glBuffer(GLenum target);  // uploads the dirty range first
  // Largest index in the buffer (index buffers), recomputed after writes.
  UINT MaxIndex(bool index32);

 private:
  DeviceChild* const m_owner;
  const UINT m_size;
  const DWORD m_usage;
  std::vector<uint8_t> m_bytes;
  int m_locks = 0;
  UINT m_dirtyBegin = 0, m_dirtyEnd = 0;
  bool m_maxValid = false;
  UINT m_maxIndex = 0;
  GLuint m_buffer = 0;
};

class CVertexBuffer final : public ResourceObject<IDirect3DVertexBuffer9, IID_IDirect3DResource9, IID_IDirect3DVertexBuffer9> {
 public:
  CVertexBuffer(CDevice* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
  BufferData& data() { return m_data; }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  BufferData m_data;
  const DWORD m_fvf;
};

class CIndexBuffer final : public ResourceObject<IDirect3DIndexBuffer9, IID_IDirect3DResource9, IID_IDirect3DIndexBuffer9> {
 public:
  CIndexBuffer(CDevice* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  BufferData& data() { return m_data; }
  D3DFORMAT format() const { return m_format; }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

 private:
  BufferData m_data;
  const D3DFORMAT m_format;
};

class CVertexDeclaration final : public ChildObject<IDirect3DVertexDeclaration9, IID_IDirect3DVertexDeclaration9> {
 public:
  // counted false: a declaration the device made for SetFVF, owned by the device.
  CVertexDeclaration(CDevice* device, std::vector<D3DVERTEXELEMENT9> elements, bool counted = true);
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  const std::vector<D3DVERTEXELEMENT9>& elements() const { return m_elements; }  // without the end marker
  const D3DVERTEXELEMENT9* Find(BYTE usage, BYTE index) const;
  bool pretransformed() const { return Find(D3DDECLUSAGE_POSITIONT, 0) != nullptr; }
  // Checks an element list as Direct3D does; the list ends with D3DDECL_END().
  static HRESULT Validate(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out);

 private:
  std::vector<D3DVERTEXELEMENT9> m_elements;
};

// Shader objects hold the blob; the device compiles the (wrapped) GLSL when it links a pair.
struct ShaderCode {
  uint64_t serial = 0;
  uint32_t stage = 0, version = 0, constants = 0;
  std::vector<DWORD> blob;
  std::string glsl;
  uint32_t varyings = 0;      // kvr_v_COLOR0/1, kvr_v_TEXCOORD0..7 written (vertex) or read (pixel)
  bool writesPointSize = false;
  GLuint glShader = 0;        // compiled wrapped source (GL backend)
  static HRESULT Parse(const DWORD* function, uint32_t stage, ShaderCode* out);
};

template <class Interface, const IID& Iid>
class CShader final : public ChildObject<Interface, Iid> {
 public:
  CShader(CDevice* device, ShaderCode code);
  ~CShader() override;
  HRESULT GetFunction(void* data, UINT* size) override;
  const ShaderCode& code() const { return m_code; }

 private:
  ShaderCode m_code;
};
using CVertexShader = CShader<IDirect3DVertexShader9, IID_IDirect3DVertexShader9>;
using CPixelShader = CShader<IDirect3DPixelShader9, IID_IDirect3DPixelShader9>;

}  // namespace kvr_d3d9
