// The Direct3D 9 state block: documented defaults, setters and getters. Nothing reaches GL here;
// draws apply what changed.
#include <cstring>

#include "device.h"
#include "layer_state.h"
#include "program.h"

namespace kvr_d3d9 {

namespace {

// Returns the bit pattern of f as a DWORD. Float-valued render states such as D3DRS_FOGEND and
// D3DRS_POINTSIZE are kept in the DWORD table this way. A plain cast would store 1.0f as the
// integer 1 instead of its bits.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

// Row-major 4x4 identity. It is the reset value of the world, view and projection matrices, and
// GetTransform hands it back for every state it does not keep.
const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

}  // namespace

// Puts every part of the device state back to its default: render states, texture stages,
// samplers, bound resources, shader constants, transforms, targets, viewport and scissor. It only
// rewrites fields, so GL catches up when the next draw applies what changed.
void CDevice::ResetStates() {
  // Every render state not named in kDefaults ends up 0. The table below therefore lists only the
  // states whose default is non-zero.
  std::memset(m_rs, 0, sizeof m_rs);
  // Each state value indexes m_rs directly, so the order of entries does not matter. D3DRS_ZENABLE
  // depends on whether the presentation parameters asked for an automatic depth-stencil surface.
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } kDefaults[] = {
      {D3DRS_ZENABLE, m_pp.EnableAutoDepthStencil ? (DWORD)D3DZB_TRUE : (DWORD)D3DZB_FALSE},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_LASTPIXEL, TRUE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_FOGEND, FloatBits(1.0f)},
      {D3DRS_FOGDENSITY, FloatBits(1.0f)},
      {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_STENCILMASK, 0xFFFFFFFF},
      {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_LOCALVIEWER, TRUE},
      {D3DRS_DIFFUSEMATERIALSOURCE, 1},
      {D3DRS_SPECULARMATERIALSOURCE, 2},
      {D3DRS_POINTSIZE, FloatBits(1.0f)},
      {D3DRS_POINTSIZE_MIN, FloatBits(1.0f)},
      {D3DRS_POINTSCALE_A, FloatBits(1.0f)},
      {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
      {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
      {D3DRS_POINTSIZE_MAX, FloatBits(256.0f)},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_POSITIONDEGREE, 3},
      {D3DRS_NORMALDEGREE, 1},
      {D3DRS_MINTESSELLATIONLEVEL, FloatBits(1.0f)},
      {D3DRS_MAXTESSELLATIONLEVEL, FloatBits(1.0f)},
      {D3DRS_ADAPTIVETESS_Z, FloatBits(1.0f)},
      {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_COLORWRITEENABLE1, 0xF},
      {D3DRS_COLORWRITEENABLE2, 0xF},
      {D3DRS_COLORWRITEENABLE3, 0xF},
      {D3DRS_BLENDFACTOR, 0xFFFFFFFF},
      {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
      {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
      {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
  };
  for (const auto& d : kDefaults) m_rs[d.state] = d.value;
  // Stage 0 modulates the texture with the current colour and passes texture alpha through. Every
  // later stage starts disabled, so a fresh device draws with at most one texture. Each stage
  // reads the coordinate set equal to its own index; for example, stage 3 uses set 3.
  for (UINT stage = 0; stage < kStages; ++stage) {
    DWORD* t = m_tss[stage];
    std::memset(t, 0, sizeof m_tss[stage]);
    t[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = stage;
  }
  // Covers pixel and vertex sampler slots alike, in the layout SamplerSlot produces. Each slot
  // gets wrap addressing, point filtering and no mipmaps. Both the texture pointer and the
  // reference that keeps its owner alive are cleared.
  for (UINT s = 0; s < kSamplers; ++s) {
    DWORD* v = m_samp[s];
    std::memset(v, 0, sizeof m_samp[s]);
    v[D3DSAMP_ADDRESSU] = v[D3DSAMP_ADDRESSV] = v[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    v[D3DSAMP_MAGFILTER] = v[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    v[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    v[D3DSAMP_MAXANISOTROPY] = 1;
    m_textureRefs[s].Reset(nullptr);
    m_textures[s] = nullptr;
  }
  for (auto& stream : m_streams) {
    stream.buffer.Reset(nullptr);
    stream.offset = stream.stride = 0;
  }
  m_indices.Reset(nullptr);
  m_declaration.Reset(nullptr);
  m_fvf = 0;
  m_vertexShader.Reset(nullptr);
  m_pixelShader.Reset(nullptr);
  // Constants are zeroed and both dirty flags are set. The next draw therefore uploads the zeros
  // rather than whatever GL still holds.
  std::memset(m_vsConstants, 0, sizeof m_vsConstants);
  std::memset(m_psConstants, 0, sizeof m_psConstants);
  m_vsConstantsDirty = m_psConstantsDirty = true;
  m_world = m_view = m_projection = kIdentity;
  // The render target must be reset before FullViewport runs, because FullViewport sizes the
  // viewport from the current render target. The scissor then covers the whole viewport.
  m_renderTarget.Reset(m_backBuffer.get());
  m_depthStencil.Reset(m_autoDepth.get());
  m_viewport = FullViewport();
  m_scissor = {0, 0, (LONG)m_viewport.Width, (LONG)m_viewport.Height};
  // The cached GL state and the bound targets are marked stale, and no program is current. The
  // next draw therefore rebinds everything from scratch.
  m_glState.Invalidate();
  m_targetsDirty = true;
  m_currentProgram = nullptr;
  m_usedProgram = 0;
}

// Only the index range is checked; the value is stored as given and takes effect when a draw
// applies it. An out-of-range state is still traced before it is rejected.
HRESULT CDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  Trace(recording(), "SetRenderState", state, value);
  if ((DWORD)state >= KVR_D3DRS_COUNT) return D3DERR_INVALIDCALL;
  m_rs[state] = value;
  return D3D_OK;
}

HRESULT CDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if ((DWORD)state >= KVR_D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_rs[state];
  return D3D_OK;
}

HRESULT CDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  Trace(recording(), "SetTextureStageState", stage, type, value);
  // Rejects a stage at or past kStages or an unknown state type; otherwise the value is stored
  // without further checks.
  if (stage >= kStages || (DWORD)type >= KVR_D3DTSS_COUNT) return D3DERR_INVALIDCALL;
  m_tss[stage][type] = value;
  return D3D_OK;
}

HRESULT CDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= kStages || (DWORD)type >= KVR_D3DTSS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_tss[stage][type];
  return D3D_OK;
}

// Sampler numbers: 0..15 pixel stages, D3DVERTEXTEXTURESAMPLER0..3 after them in our tables.
static int SamplerSlot(DWORD sampler) {
  // Maps a Direct3D sampler number to a row of m_samp and m_textures. Pixel samplers keep their
  // number, and vertex samplers follow them, so D3DVERTEXTEXTURESAMPLER0 + 2 becomes
  // kPixelSamplers + 2. Any other number, including those between the two ranges, gives -1, which
  // each caller here turns into D3DERR_INVALIDCALL.
  if (sampler < kPixelSamplers) return (int)sampler;
  if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + kVertexSamplers)
    return (int)(kPixelSamplers + sampler - D3DVERTEXTEXTURESAMPLER0);
  return -1;
}

HRESULT CDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  Trace(recording(), "SetSamplerState", sampler, type, value);
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || (DWORD)type >= KVR_D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  m_samp[slot][type] = value;
  return D3D_OK;
}

HRESULT CDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || (DWORD)type >= KVR_D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = m_samp[slot][type];
  return D3D_OK;
}

// A null texture unbinds the slot. A non-null texture must be one of this layer's, belong to this
// device, and live in the default or managed pool. The owner reference is swapped only when the
// binding actually changes, so setting the same texture again does no reference work.
HRESULT CDevice::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) {
  Trace(recording(), "SetTexture", sampler, texture);
  const int slot = SamplerSlot(sampler);
  if (slot < 0) return D3DERR_INVALIDCALL;
  TextureData* data = AsTextureData(texture);
  if (texture && (!data || data->owner()->Device() != this)) return D3DERR_INVALIDCALL;
  if (data && data->pool() != D3DPOOL_DEFAULT && data->pool() != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (m_textures[slot] != data) {
    m_textureRefs[slot].Reset(data ? data->owner() : nullptr);
    m_textures[slot] = data;
    }
  return D3D_OK;
}

HRESULT CDevice::GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) {
  const int slot = SamplerSlot(sampler);
  if (slot < 0 || !texture) return D3DERR_INVALIDCALL;
  *texture = m_textures[slot] ? m_textures[slot]->base() : nullptr;
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

// Always reports a single pass and success, whatever states are set.
HRESULT CDevice::ValidateDevice(DWORD* passes) {
  if (passes) *passes = 1;
  return D3D_OK;
}

// World, view and projection are stored. Texture transforms and the further indexed world matrices
// return D3D_OK without being kept. Any other state is rejected.
HRESULT CDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  Trace(recording(), "SetTransform", state);
  if (!matrix) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD)
    m_world = *matrix;
  else if (state == D3DTS_VIEW)
    m_view = *matrix;
  else if (state == D3DTS_PROJECTION)
    m_projection = *matrix;
  else if (!(state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) && !(state > D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256)))
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT CDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (!matrix) return D3DERR_INVALIDCALL;
  // Only world, view and projection are kept, so every other state, valid or not, reads back as
  // identity.
  if (state == D3DTS_WORLD)
    *matrix = m_world;
  else if (state == D3DTS_VIEW)
    *matrix = m_view;
  else if (state == D3DTS_PROJECTION)
    *matrix = m_projection;
  else
    *matrix = kIdentity;
  return D3D_OK;
}

// ---- vertex input ----

HRESULT CDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  Trace(recording(), "SetVertexDeclaration", declaration);
  // dynamic_cast yields null for a declaration made elsewhere, so a foreign non-null pointer is
  // rejected while a null one clears the binding. Setting a declaration clears m_fvf, so GetFVF
  // then reports 0.
  auto* decl = dynamic_cast<CVertexDeclaration*>(declaration);
  if ((declaration && !decl) || (decl && decl->Device() != this)) return D3DERR_INVALIDCALL;
  m_declaration.Reset(decl);
  m_fvf = 0;
  return D3D_OK;
}

HRESULT CDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  if (!declaration) return D3DERR_INVALIDCALL;
  *declaration = m_declaration.get();
  if (*declaration) (*declaration)->AddRef();
  return D3D_OK;
}

HRESULT CDevice::SetFVF(DWORD fvf) {
  Trace(recording(), "SetFVF", fvf);
  // FVF 0 only clears m_fvf; the declaration that was last bound stays bound.
  if (fvf == 0) {
    m_fvf = 0;
    return D3D_OK;
  }
  // Declarations built from an FVF are cached by FVF value, so each distinct code is translated
  // once. Elements are packed into stream 0 in FVF order. Example: D3DFVF_XYZ | D3DFVF_DIFFUSE |
  // D3DFVF_TEX1 gives position FLOAT3 at 0, colour 0 at 12 and texcoord 0 FLOAT2 at 16, for a
  // 24-byte vertex.
  auto it = m_fvfDeclarations.find(fvf);
  if (it == m_fvfDeclarations.end()) {
    std::vector<D3DVERTEXELEMENT9> e;
    WORD offset = 0;
    // Appends an element at the running offset, then advances the offset by the element's size in
    // bytes.
    auto add = [&](BYTE type, BYTE usage, BYTE index, WORD bytes) {
      e.push_back({0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
      offset = (WORD)(offset + bytes);
    };
    // Position formats other than these three, including a mask of 0, fail before anything is
    // cached.
    switch (fvf & D3DFVF_POSITION_MASK) {
      case D3DFVF_XYZ: add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12); break;
      case D3DFVF_XYZRHW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16); break;
      case D3DFVF_XYZW: add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16); break;
      default: return D3DERR_INVALIDCALL;  // blend weights are not offered
    }
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
    if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
    // Specular is colour usage index 1, placed after diffuse at index 0.
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The size bits for coordinate sets occupy bits 16..31, two per set, which leaves room for
    // only 8 sets.
    if (texCount > 8) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < texCount; ++i) {
      // D3DFVF_TEXCOORDSIZEn bits: 0 = 2 floats, 1 = 3, 2 = 4, 3 = 1.
      const DWORD size = (fvf >> (16 + 2 * i)) & 3;
      static const BYTE kTypes[] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
      static const WORD kBytes[] = {8, 12, 16, 4};
      add(kTypes[size], D3DDECLUSAGE_TEXCOORD, (BYTE)i, kBytes[size]);
    }
    // Reached only after every check has passed, so a rejected FVF leaves the cache untouched.
    it = m_fvfDeclarations.emplace(fvf, new CVertexDeclaration(this, std::move(e), false)).first;
  }
  // Binds through the same reference holder that SetVertexDeclaration uses, and records the code
  // so GetFVF returns it.
  m_declaration.Reset(it->second);
  m_fvf = fvf;
  return D3D_OK;
}

HRESULT CDevice::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = m_fvf;
  return D3D_OK;
}

HRESULT CDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  Trace(recording(), "SetStreamSource", stream, buffer, offset, stride);
  auto* vb = dynamic_cast<CVertexBuffer*>(buffer);
  // The stride must be at most 255 and the offset a multiple of 4. A null buffer unbinds the
  // stream, but the offset and stride are still recorded.
  if (stream >= kStreams || (buffer && !vb) || (vb && vb->Device() != this) || stride > 255 || offset % 4 != 0) return D3DERR_INVALIDCALL;
  m_streams[stream].buffer.Reset(vb);
  m_streams[stream].offset = offset;
  m_streams[stream].stride = stride;
  return D3D_OK;
}

HRESULT CDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  // All three out pointers are required. The buffer comes back with an added reference, or as
  // null.
  if (stream >= kStreams || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
  *buffer = m_streams[stream].buffer.get();
  if (*buffer) (*buffer)->AddRef();
  *offset = m_streams[stream].offset;
  *stride = m_streams[stream].stride;
  return D3D_OK;
}

HRESULT CDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
  Trace(recording(), "SetIndices", buffer);
  auto* ib = dynamic_cast<CIndexBuffer*>(buffer);
  // A null buffer unbinds the index buffer. A buffer from another device or another implementation
  // is rejected.
  if ((buffer && !ib) || (ib && ib->Device() != this)) return D3DERR_INVALIDCALL;
  m_indices.Reset(ib);
  return D3D_OK;
}

HRESULT CDevice::GetIndices(IDirect3DIndexBuffer9** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = m_indices.get();
  if (*buffer) (*buffer)->AddRef();
  return D3D_OK;
}

// ---- shaders ----

HRESULT CDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
  Trace(recording(), "SetVertexShader", shader);
  auto* vs = dynamic_cast<CVertexShader*>(shader);
  // Same rule as the other bindings: null unbinds, and a shader from another implementation or
  // device is rejected.
  if ((shader && !vs) || (vs && vs->Device() != this)) return D3DERR_INVALIDCALL;
  m_vertexShader.Reset(vs);
  return D3D_OK;
}

HRESULT CDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = m_vertexShader.get();
  if (*shader) (*shader)->AddRef();
  return D3D_OK;
}

HRESULT CDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
  Trace(recording(), "SetPixelShader", shader);
  auto* ps = dynamic_cast<CPixelShader*>(shader);
  // Pixel shaders follow the same binding rule as vertex shaders.
  if ((shader && !ps) || (ps && ps->Device() != this)) return D3DERR_INVALIDCALL;
  m_pixelShader.Reset(ps);
  return D3D_OK;
}

HRESULT CDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = m_pixelShader.get();
  if (*shader) (*shader)->AddRef();
  return D3D_OK;
}

HRESULT CDevice::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  Trace(recording(), "SetVertexShaderConstantF", start, count);
  // Each register is 16 bytes, four floats. The check is written as count > kVsConstants - start
  // rather than start + count > kVsConstants, so a huge count cannot wrap the sum. start ==
  // kVsConstants with count 0 passes and copies nothing. Success marks the constants dirty for the
  // next draw.
  if (!data || start > kVsConstants || count > kVsConstants - start) return D3DERR_INVALIDCALL;
  std::memcpy(m_vsConstants[start], data, (size_t)count * 16);
  m_vsConstantsDirty = true;
  return D3D_OK;
}

HRESULT CDevice::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  // Uses the same range rule as the setter. Reads never touch the dirty flag.
  if (!data || start > kVsConstants || count > kVsConstants - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, m_vsConstants[start], (size_t)count * 16);
  return D3D_OK;
}

HRESULT CDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  Trace(recording(), "SetPixelShaderConstantF", start, count);
  // Pixel shader constants follow the vertex rule, with kPsConstants as the bound.
  if (!data || start > kPsConstants || count > kPsConstants - start) return D3DERR_INVALIDCALL;
  std::memcpy(m_psConstants[start], data, (size_t)count * 16);
  m_psConstantsDirty = true;
  return D3D_OK;
}

HRESULT CDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  if (!data || start > kPsConstants || count > kPsConstants - start) return D3DERR_INVALIDCALL;
  std::memcpy(data, m_psConstants[start], (size_t)count * 16);
  return D3D_OK;
}

}  // namespace kvr_d3d9
