// Resource creation with Direct3D 9's checks (sizes, levels, pools, usages, formats), so that no
// absurd size reaches GL or the allocator, and the CPU-side copies between resources.
#include <kvr_shader_blob.h>

#include <algorithm>
#include <cstring>

#include "device.h"
#include "layer_state.h"
#include "program.h"

namespace kvr_d3d9 {

namespace {

// One texture or buffer may not exceed this; Direct3D would run out of video memory first.
constexpr uint64_t kMaxResourceBytes = 1ull << 30;

// Counts mip levels by halving the larger edge until it reaches 1, so the smaller edge does not
// limit the chain. For 256x64 the loop halves through 256, 128, 64, 32, 16, 8, 4 and 2, giving 9
// levels.
UINT FullChain(UINT width, UINT height) {
  UINT levels = 1;
  for (UINT edge = std::max(width, height); edge > 1; edge >>= 1) ++levels;
  return levels;
}

// Sums each level's size as the format's RowPitch times RowCount, with each edge halved per level
// and clamped to at least 1, then multiplies by the face count. The sum is kept in 64 bits so that
// large sizes compare correctly against kMaxResourceBytes.
uint64_t TextureBytes(const FormatInfo& f, UINT width, UINT height, UINT levels, UINT faces) {
  uint64_t total = 0;
  for (UINT l = 0; l < levels; ++l)
    total += (uint64_t)RowPitch(f, std::max(1u, width >> l)) * RowCount(f, std::max(1u, height >> l));
  return total * faces;
}

// Usage bits that a texture may carry; CheckTexture rejects any other bit.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                                 D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING;

// Shared checks of CreateTexture and CreateCubeTexture; fills the level count.
HRESULT CheckTexture(UINT width, UINT height, UINT* levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, bool cube,
                     UINT maxSize, const FormatInfo** info) {
  // Sizes are bounded by the device maximum before any level or byte arithmetic runs.
  if (width == 0 || height == 0 || width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
  // Pools are compared as numbers, so any value above D3DPOOL_SCRATCH is refused.
  if (pool > D3DPOOL_SCRATCH || (usage & ~kTextureUsages)) return D3DERR_INVALIDCALL;
  *info = FindFormat(format);
  const FormatInfo* f = *info;
  // *info is written even when the lookup fails, so callers must read it only after a successful
  // return.
  if (!f) return D3DERR_INVALIDCALL;
  const DWORD target = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
  // A texture may be a render target or a depth stencil, but not both.
  if (target == (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  // Render-target and depth-stencil textures exist only in the default pool.
  if (target && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (target == D3DUSAGE_RENDERTARGET && !f->renderTarget) return D3DERR_INVALIDCALL;
  // The check works in both directions: a depth format needs depth-stencil usage, and
  // depth-stencil usage needs a depth format.
  if ((target == D3DUSAGE_DEPTHSTENCIL) != (f->kind == kDepth)) return D3DERR_INVALIDCALL;
  if (f->kind == kDepth && cube) return D3DERR_INVALIDCALL;
  if (target == 0 && !f->texture) return D3DERR_INVALIDCALL;
  // A test that made CheckDeviceFormat refuse the format gets the same answer here.
  HRESULT refused;
  // refused is read only when FormatOverride reports an override for this usage, resource type and
  // format.
  if (FormatOverride(target, cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, format, &refused) && FAILED(refused))
    return D3DERR_INVALIDCALL;
  // Block-compressed textures need both edges to be multiples of 4.
  if (f->kind == kCompressed && (width % 4 || height % 4)) return D3DERR_INVALIDCALL;
  const UINT full = FullChain(width, height);
  // With automatic mipmaps the caller may pass 0 or 1 levels; either becomes 1.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) {
    if (*levels > 1) return D3DERR_INVALIDCALL;
    *levels = 1;
  }
  // Zero levels means the full chain, for example 9 levels for 256x64.
  if (*levels == 0) *levels = full;
  if (*levels > full) return D3DERR_INVALIDCALL;
  // The byte limit is checked once the level count is final, with 6 faces for a cube. Exceeding it
  // reports out of video memory rather than an invalid call.
  if (TextureBytes(*f, width, height, *levels, cube ? 6 : 1) > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

// Accepts only no multisampling, nonmaskable, or 2 or 4 samples not above MaxMultiSample(),
// compared as enum values. Quality must be 0 in every case.
HRESULT CheckSurfaceSamples(D3DMULTISAMPLE_TYPE samples, DWORD quality) {
  const bool ok = samples == D3DMULTISAMPLE_NONE || samples == D3DMULTISAMPLE_NONMASKABLE ||
                  ((samples == D3DMULTISAMPLE_2_SAMPLES || samples == D3DMULTISAMPLE_4_SAMPLES) && samples <= MaxMultiSample());
  // && binds tighter than ?:, so success needs both a valid sample type and zero quality.
  return ok && quality == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

}  // namespace

// Order of work: trace, clear the output, honour an injected result, validate, make the context
// current, construct, then allocate. A failed allocation releases the new texture and leaves
// *texture null.
HRESULT CDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture9** texture, HANDLE*) {
  Trace(recording(), "CreateTexture", width, height, levels, usage, format, pool);
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  HRESULT hr;
  // An injected result returns before any validation, with the output already cleared.
  if (TakeInjectedResult("CreateTexture", &hr)) return hr;
  const FormatInfo* info;
  // levels is passed by address so that a requested 0 comes back as the full chain count used to
  // build the texture.
  hr = CheckTexture(width, height, &levels, usage, format, pool, false, m_maxTextureSize, &info);
  if (FAILED(hr)) return hr;
  MakeCurrent();
  CTexture* t = new CTexture(this, width, height, levels, usage, *info, pool);
  hr = t->data().Allocate();
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *texture = t;
  return D3D_OK;
}

// A cube texture is validated as a square texture of edge by edge, with six faces counted in the
// byte limit.
HRESULT CDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DCubeTexture9** texture, HANDLE*) {
  Trace(recording(), "CreateCubeTexture", edge, levels, usage, format, pool);
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateCubeTexture", &hr)) return hr;
  const FormatInfo* info;
  hr = CheckTexture(edge, edge, &levels, usage, format, pool, true, m_maxTextureSize, &info);
  if (FAILED(hr)) return hr;
  MakeCurrent();
  CCubeTexture* t = new CCubeTexture(this, edge, levels, usage, *info, pool);
  hr = t->data().Allocate();
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *texture = t;
  return D3D_OK;
}

// Rejects a zero length, an unknown pool and target usages. A length above kMaxResourceBytes
// reports out of video memory before anything is built.
HRESULT CDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                    HANDLE*) {
  Trace(recording(), "CreateVertexBuffer", length, usage, fvf, pool);
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateVertexBuffer", &hr)) return hr;
  if (length == 0 || pool > D3DPOOL_SCRATCH || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
    return D3DERR_INVALIDCALL;
  if (length > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  CVertexBuffer* vb = new CVertexBuffer(this, length, usage, fvf, pool);
  hr = vb->data().Allocate();
  if (FAILED(hr)) {
    vb->Release();
    return hr;
  }
  *buffer = vb;
  return D3D_OK;
}

HRESULT CDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer9** buffer, HANDLE*) {
  Trace(recording(), "CreateIndexBuffer", length, usage, format, pool);
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateIndexBuffer", &hr)) return hr;
  // Only 16-bit and 32-bit index formats are accepted.
  if (length == 0 || pool > D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
      (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
    return D3DERR_INVALIDCALL;
  if (length > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  CIndexBuffer* ib = new CIndexBuffer(this, length, usage, format, pool);
  hr = ib->data().Allocate();
  if (FAILED(hr)) {
    ib->Release();
    return hr;
  }
  *buffer = ib;
  return D3D_OK;
}

// The surface must use a render-target format within the device size limit. A lockable surface
// must also be single-sample.
HRESULT CDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                    DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE*) {
  Trace(recording(), "CreateRenderTarget", width, height, format, samples, quality, lockable);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateRenderTarget", &hr)) return hr;
  const FormatInfo* f = FindFormat(format);
  if (!f || !f->renderTarget || width == 0 || height == 0 || width > m_maxTextureSize || height > m_maxTextureSize ||
      FAILED(CheckSurfaceSamples(samples, quality)) || (lockable && samples != D3DMULTISAMPLE_NONE))
    return D3DERR_INVALIDCALL;
  MakeCurrent();
  // Fields follow D3DSURFACE_DESC order: format, type, usage, pool, sample type, quality, width,
  // height.
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, samples, quality, width, height};
  *surface = new CSurface(this, CSurface::kStandalone, desc, lockable != FALSE);
  return D3D_OK;
}

HRESULT CDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples,
                                           DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE*) {
  Trace(recording(), "CreateDepthStencilSurface", width, height, format, samples, quality, discard);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateDepthStencilSurface", &hr)) return hr;
  // The depth format is checked with IsDepthFormat rather than through the format table.
  if (!IsDepthFormat(format) || width == 0 || height == 0 || width > m_maxTextureSize || height > m_maxTextureSize ||
      FAILED(CheckSurfaceSamples(samples, quality)))
    return D3DERR_INVALIDCALL;
  MakeCurrent();
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, samples, quality, width, height};
  *surface = new CSurface(this, CSurface::kStandalone, desc, false);
  return D3D_OK;
}

// Depth formats and the managed pool are refused. The surface is always created lockable, and a
// missing CPU copy is reported as E_OUTOFMEMORY after releasing it.
HRESULT CDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** surface, HANDLE*) {
  Trace(recording(), "CreateOffscreenPlainSurface", width, height, format, pool);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateOffscreenPlainSurface", &hr)) return hr;
  const FormatInfo* f = FindFormat(format);
  if (!f || f->kind == kDepth || width == 0 || height == 0 || width > m_maxTextureSize || height > m_maxTextureSize ||
      pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  CSurface* s = new CSurface(this, CSurface::kStandalone, desc, true);
  if (!s->cpu()) {
    s->Release();
    return E_OUTOFMEMORY;
  }
  *surface = s;
  return D3D_OK;
}

// Copies a rectangle from a system-memory surface into a default-pool surface of the same format
// on this device, working on the CPU copies of both. The dynamic_cast rejects interfaces that are
// not CSurface.
HRESULT CDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                               const POINT* destPoint) {
  Trace(recording(), "UpdateSurface", source, destination);
  CSurface* src = dynamic_cast<CSurface*>(source);
  CSurface* dst = dynamic_cast<CSurface*>(destination);
  if (!src || !dst || src->Device() != this || dst->Device() != this || src->desc().Pool != D3DPOOL_SYSTEMMEM ||
      dst->desc().Pool != D3DPOOL_DEFAULT || src->desc().Format != dst->desc().Format || !src->cpu() || !dst->cpu())
    return D3DERR_INVALIDCALL;
  // A null rectangle means the whole source, and a null point means the destination origin.
  const RECT s = sourceRect ? *sourceRect : RECT{0, 0, (LONG)src->desc().Width, (LONG)src->desc().Height};
  const POINT p = destPoint ? *destPoint : POINT{0, 0};
  const UINT block = BlockSize(src->format());
  // The rectangle must be non-empty and inside the source, and it must fit in the destination; the
  // sum is widened to 64 bits. Its origin and the destination point must be aligned to the
  // format's block size.
  if (s.left < 0 || s.top < 0 || s.left >= s.right || s.top >= s.bottom || (UINT)s.right > src->desc().Width ||
      (UINT)s.bottom > src->desc().Height || p.x < 0 || p.y < 0 ||
      (uint64_t)p.x + (s.right - s.left) > dst->desc().Width || (uint64_t)p.y + (s.bottom - s.top) > dst->desc().Height ||
      s.left % block || s.top % block || p.x % block || p.y % block)
    return D3DERR_INVALIDCALL;
  const UINT bytes = src->format().bytes;
  // The copy works in block rows: RowPitch gives the bytes of one row of blocks across the width,
  // and RowCount gives how many such rows the height spans.
  const UINT rowBytes = RowPitch(src->format(), (UINT)(s.right - s.left));
  const UINT rows = RowCount(src->format(), (UINT)(s.bottom - s.top));
  // Pixel coordinates are divided by the block size to find block offsets. With a block size of 4
  // and s.left of 8, the source column offset is 2 times the bytes per block.
  for (UINT y = 0; y < rows; ++y)
    std::memcpy(dst->cpu() + (size_t)(p.y / block + y) * dst->pitch() + (size_t)(p.x / block) * bytes,
                src->cpu() + (size_t)(s.top / block + y) * src->pitch() + (size_t)(s.left / block) * bytes, rowBytes);
  // Only the destination changed, so only its CPU copy is flagged.
  dst->MarkCpuDirty();
  return D3D_OK;
}

// Both textures must belong to this device, go from system memory to the default pool, and share
// type and format, with CPU copies present.
HRESULT CDevice::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) {
  Trace(recording(), "UpdateTexture", source, destination);
  TextureData* src = AsTextureData(source);
  TextureData* dst = AsTextureData(destination);
  if (!src || !dst || src->owner()->Device() != this || dst->owner()->Device() != this) return D3DERR_INVALIDCALL;
  if (src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT || src->type() != dst->type() ||
      src->format().format != dst->format().format || !src->hasCpu() || !dst->hasCpu())
    return D3DERR_INVALIDCALL;
  // The source may have extra top levels; its level `skip` matches the destination's level 0.
  UINT skip = 0;
  while (skip < src->levels() && (src->width(skip) != dst->width(0) || src->height(skip) != dst->height(0))) ++skip;
  // Fails when no source level matches the destination's top size, or when too few levels remain.
  // For example, a 256-edge source with 9 levels and a 64-edge destination with 7 levels gives
  // skip 2, leaving 7 levels, which is enough.
  if (skip == src->levels() || src->levels() - skip < dst->levels()) return D3DERR_INVALIDCALL;
  for (UINT f = 0; f < dst->faces(); ++f)
    for (UINT l = 0; l < dst->levels(); ++l) {
      // Each level's size is the destination pitch times the format's row count for that level's
      // height.
      const size_t bytes = (size_t)dst->pitch(l) * RowCount(dst->format(), dst->height(l));
      std::memcpy(dst->cpu(f, l), src->cpu(f, l + skip), bytes);
      // Each copied face and level is marked dirty on its own.
      dst->MarkDirty(f, l);
    }
  return D3D_OK;
}

HRESULT CDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** out) {
  Trace(recording(), "CreateVertexDeclaration", elements);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT hr;
  if (TakeInjectedResult("CreateVertexDeclaration", &hr)) return hr;
  std::vector<D3DVERTEXELEMENT9> list;
  hr = CVertexDeclaration::Validate(elements, &list);
  if (FAILED(hr)) return hr;
  // Elements are traced one by one only when tracing is on, so the loop is skipped otherwise.
  if (TraceEnabled(recording()))
    for (const D3DVERTEXELEMENT9& e : list)
      Trace(recording(), "  element", e.Stream, e.Offset, e.Type, e.Method, e.Usage, e.UsageIndex);
  *out = new CVertexDeclaration(this, std::move(list));
  return D3D_OK;
}

// Parses the shader bytecode for the given stage. When the device has a GL API, it wraps the
// generated GLSL for that stage and compiles it; the vertex wrapper also receives whether the
// shader writes point size. A compile failure stores the log with SetShaderLog and returns an
// invalid call, so no shader object is created.
template <class Shader>
static HRESULT CreateShader(CDevice* device, const DWORD* function, uint32_t stage, Shader** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  ShaderCode code;
  HRESULT hr = ShaderCode::Parse(function, stage, &code);
  if (FAILED(hr)) return hr;
  // Without a GL API the parsed code is kept without compiling a GL shader.
  if (const GlApi* gl = device->gl()) {
    device->MakeCurrent();
    const std::string source = stage == KVR_SHADER_VERTEX ? WrapVertexShader(code.glsl, code.writesPointSize)
                                                          : WrapPixelShader(code.glsl);
    std::string log;
    code.glShader = CompileStage(*gl, stage == KVR_SHADER_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, &log);
    if (!code.glShader) {
      SetShaderLog(log);
      return D3DERR_INVALIDCALL;
    }
  }
  *out = new Shader(device, std::move(code));
  return D3D_OK;
}

HRESULT CDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  Trace(recording(), "CreateVertexShader", function);
  HRESULT hr;
  if (TakeInjectedResult("CreateVertexShader", &hr)) return hr;
  CVertexShader* vs;
  hr = CreateShader(this, function, KVR_SHADER_VERTEX, &vs);
  // CreateShader clears vs first, and the ternary stores null on failure, so the caller never
  // receives a half-built shader.
  if (shader) *shader = SUCCEEDED(hr) ? vs : nullptr;
  return hr;
}

HRESULT CDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  Trace(recording(), "CreatePixelShader", function);
  HRESULT hr;
  if (TakeInjectedResult("CreatePixelShader", &hr)) return hr;
  CPixelShader* ps;
  hr = CreateShader(this, function, KVR_SHADER_PIXEL, &ps);
  if (shader) *shader = SUCCEEDED(hr) ? ps : nullptr;
  return hr;
}

// Deletes every linked program whose vertex or pixel serial matches the retired shader. For each
// one it clears m_currentProgram if that program was current and resets m_usedProgram to 0, so
// neither keeps naming a deleted program.
void CDevice::ShaderRetired(uint64_t serial) {
  for (auto it = m_programs.begin(); it != m_programs.end();) {
    if (it->second->vertexSerial == serial || it->second->pixelSerial == serial) {
      if (m_currentProgram == it->second.get()) m_currentProgram = nullptr;
      m_usedProgram = 0;
      m_gl.DeleteProgram(it->second->id);
      --LiveCounters().programs;
      // erase returns the next element, which lets the loop continue over the map while removing
      // entries.
      it = m_programs.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kvr_d3d9
