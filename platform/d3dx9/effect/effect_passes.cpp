// Passes: state assignments (re-evaluated from the current parameter values), shader constants
// converted from the packed layout to the shaders' std140 register images, textures and the
// sampler_state of every sampler a shader reads, and the save/restore of Begin(0)/End.
#include "effect/effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kvr::dx {
namespace {

// Reads the bits of a stored word as a float; memcpy avoids the undefined behaviour of casting the
// pointer.
float AsFloat(DWORD w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

// Byte image of one shader's constant registers. Put drops any word that would not fit wholly
// inside the buffer. The test is ordered so that offset + 4 is never computed and cannot wrap.
struct Image {
  std::vector<uint8_t> bytes;
  void Put(uint32_t offset, DWORD word) {
    if (offset <= bytes.size() && bytes.size() - offset >= 4) std::memcpy(bytes.data() + offset, &word, 4);
  }
};

// Declared ahead because WriteElement and WriteValue call each other for struct members.
void WriteValue(const TypeDesc& type, UINT elements, const DWORD* src, size_t srcWords, const UniformField& f,
                uint32_t base, Image* image);

// One element of a value at `base` (the field's own offset already included).
void WriteElement(const TypeDesc& type, const DWORD* src, size_t srcWords, const UniformField& f, uint32_t base,
                  Image* image) {
  // Source words past the end of the stored value read as zero, so a short value leaves its
  // trailing components zeroed in the image.
  auto word = [&](size_t i) { return i < srcWords ? src[i] : 0u; };
  if (type.base == BaseType::Struct) {
    // Struct members lie back to back in src, and `at` advances by each member's word count times
    // its element count (a non-array counts as 1). Members pair with f.members by position,
    // stopping at the shorter list.
    size_t at = 0;
    for (size_t m = 0; m < type.members.size() && m < f.members.size(); ++m) {
      const MemberDesc& md = type.members[m];
      size_t n = static_cast<size_t>(md.type.Words()) * (md.elements ? md.elements : 1);
      // `base` is passed unchanged because WriteValue adds the member field's own offset.
      if (at < srcWords) WriteValue(md.type, md.elements, src + at, srcWords - at, f.members[m], base, image);
      at += n;
    }
    return;
  }
  // The source is row-major, so M[r][c] is word r*C + c. For a row_major field with C = 3, GLSL
  // vector k = 1 takes words 1 and 4, which are M[0][1] and M[1][1], one column of M.
  if (type.rows > 1) {
    // glslang stores HLSL matrix M as GLSL's transpose: row_major GLSL vectors are M's columns.
    UINT C = static_cast<UINT>(type.cols);
    if (f.rowMajor) {
      for (UINT k = 0; k < f.glslVecSize; ++k)
        for (UINT j = 0; j < f.glslColumns; ++j) image->Put(base + k * f.matrixStride + j * 4, word(j * C + k));
    } else {
      for (UINT k = 0; k < f.glslColumns; ++k)
        for (UINT j = 0; j < f.glslVecSize; ++j) image->Put(base + k * f.matrixStride + j * 4, word(k * C + j));
    }
    return;
  }
  // Scalars and vectors put their cols words at consecutive 4-byte offsets.
  for (int k = 0; k < type.cols; ++k) image->Put(base + static_cast<uint32_t>(k) * 4, word(static_cast<size_t>(k)));
}

void WriteValue(const TypeDesc& type, UINT elements, const DWORD* src, size_t srcWords, const UniformField& f,
                uint32_t base, Image* image) {
  // A non-array value writes one element. An array writes the smaller of the parameter's and the
  // uniform's element counts, with a uniform count of 0 read as 1. For example, a float4[8]
  // parameter feeding a 4-element uniform writes 4 elements.
  UINT count = elements ? std::min<UINT>(elements, f.elements ? f.elements : 1) : 1;
  size_t elementWords = type.Words();
  for (UINT e = 0; e < count; ++e) {
    size_t at = elementWords * e;
    // Stops once the stored words run out, so a short array leaves later elements at zero.
    if (at >= srcWords) break;
    // Each element starts at the field's offset plus e times its array stride in the std140 image.
    WriteElement(type, src + at, srcWords - at, f, base + f.offset + e * f.arrayStride, image);
  }
}

// float4 colour -> D3DCOLOR: saturate, x255, round to nearest.
DWORD ToColor(const DWORD* rgba) {
  // `!(v > 0)` catches both negatives and NaN, and both become 0. As an example, 0.5 gives
  // lround(127.5) = 128.
  auto channel = [](float v) -> DWORD {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<DWORD>(std::lround(v * 255.0f));
  };
  // Packs the channels as ARGB, with alpha from rgba[3] in the top byte.
  return (channel(AsFloat(rgba[3])) << 24) | (channel(AsFloat(rgba[0])) << 16) | (channel(AsFloat(rgba[1])) << 8) |
         channel(AsFloat(rgba[2]));
}

}  // namespace

DWORD Effect::StateValue(const StateAssignment& s) const {
  // A constant assignment returns its stored word. A parameter assignment reads the parameter's
  // current value, so changes made with the setters take effect on the next apply.
  if (s.value.kind != StateValue::Parameter) return s.value.constant;
  int index = FindParam(s.value.parameter);
  if (index < 0) return 0;
  const Param& p = params_[index];
  const std::vector<DWORD>& w = p.value->words;
  if (w.empty()) return 0;
  // A struct's words are treated as floats.
  BaseType base = p.desc.type.base == BaseType::Struct ? BaseType::Float : p.desc.type.base;
  if (base == BaseType::Float) {
    // A float state keeps the bits as they are. A float4 going to a non-float state becomes a
    // D3DCOLOR. Any other value is truncated to an integer (2.7 gives 2), and negatives, NaN and
    // infinities give 0.
    if (s.isFloat) return w[0];
    if (w.size() >= 4 && p.desc.type.cols == 4) return ToColor(w.data());
    float f = AsFloat(w[0]);
    return std::isfinite(f) && f > 0 ? static_cast<DWORD>(f) : 0;
  }
  if (s.isFloat) {
    // Int and bool values going to a float state convert numerically. Int is read as signed, so -1
    // becomes -1.0f; other bases are read as unsigned.
    float f = base == BaseType::Int ? static_cast<float>(static_cast<INT>(w[0])) : static_cast<float>(w[0]);
    DWORD bits;
    std::memcpy(&bits, &f, 4);
    return bits;
  }
  return w[0];
}

void Effect::ApplyState(const StateAssignment& s) {
  switch (s.group) {
    case StateGroup::Render:
      device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.id), StateValue(s));
      break;
    case StateGroup::TextureStage:
      device_->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.id), StateValue(s));
      break;
    case StateGroup::Sampler:
      device_->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.id), StateValue(s));
      break;
    case StateGroup::Texture: {
      // A constant value, an unknown parameter or an empty texture list binds null, unbinding the
      // stage.
      int index = s.value.kind == StateValue::Parameter ? FindParam(s.value.parameter) : -1;
      IDirect3DBaseTexture9* t = nullptr;
      if (index >= 0 && !params_[index].value->textures.empty()) t = params_[index].value->textures[0];
      device_->SetTexture(s.index, t);
      break;
    }
    case StateGroup::VertexShader:
    case StateGroup::PixelShader: {
      // A shader-group assignment that is not a Shader value sets a null shader.
      IUnknown* object = s.value.kind == StateValue::Shader ? shaders_[s.value.shader].object : nullptr;
      if (s.group == StateGroup::VertexShader)
        device_->SetVertexShader(static_cast<IDirect3DVertexShader9*>(object));
      else
        device_->SetPixelShader(static_cast<IDirect3DPixelShader9*>(object));
      break;
    }
  }
}

void Effect::UploadConstants(const Shader& shader) {
  const CompiledShader& c = shader.compiled;
  if (c.constantBytes == 0) return;
  Image image;
  // The image is rounded up to whole 16-byte registers and zero-filled; 20 constant bytes give 32
  // bytes, or 2 registers. It is then uploaded from register 0 in one call.
  image.bytes.assign((c.constantBytes + 15) / 16 * 16, 0);
  for (const UniformField& f : c.uniforms) {
    int index = FindParam(f.name);
    // Uniforms with no matching parameter stay zero.
    if (index < 0) continue;
    const Param& p = params_[index];
    // Only numeric and struct parameters carry constant data; other types are skipped.
    if (!(p.desc.type.IsNumeric() || p.desc.type.base == BaseType::Struct)) continue;
    WriteValue(p.desc.type, p.desc.elements, p.value->words.data(), p.value->words.size(), f, 0, &image);
  }
  // The Set*ShaderConstantF calls take float registers. Integer words pass through bit for bit.
  const float* data = reinterpret_cast<const float*>(image.bytes.data());
  UINT registers = static_cast<UINT>(image.bytes.size() / 16);
  if (c.pixel)
    device_->SetPixelShaderConstantF(0, data, registers);
  else
    device_->SetVertexShaderConstantF(0, data, registers);
}

void Effect::BindSamplers(const Shader& shader) {
  for (const SamplerBinding& b : shader.compiled.samplers) {
    int index = FindParam(b.name);
    if (index < 0) continue;
    // Vertex texture samplers sit at D3DVERTEXTEXTURESAMPLER0 + unit in the device's sampler
    // numbering.
    DWORD unit = shader.compiled.pixel ? b.unit : D3DVERTEXTEXTURESAMPLER0 + b.unit;
    // Each assignment is copied by value, so its index can point at the shader's unit without
    // changing the parameter's description.
    for (StateAssignment s : params_[index].desc.samplerStates) {
      s.index = unit;
      ApplyState(s);
    }
  }
}

void Effect::ApplyPass(bool statesToo) {
  // CommitChanges passes statesToo = false and re-applies only parameter-driven states, but
  // constants and samplers are always re-sent. When a pass has several shader assignments of one
  // kind, the last one supplies the shader for constants.
  const PassDesc& pass = desc_.techniques[technique_].passes[pass_];
  int vs = -1, ps = -1;
  for (const StateAssignment& s : pass.states) {
    if (s.group == StateGroup::VertexShader && s.value.kind == StateValue::Shader) vs = s.value.shader;
    if (s.group == StateGroup::PixelShader && s.value.kind == StateValue::Shader) ps = s.value.shader;
    if (statesToo || s.value.kind == StateValue::Parameter) ApplyState(s);
  }
  for (int index : {vs, ps}) {
    if (index < 0) continue;
    UploadConstants(shaders_[index]);
    BindSamplers(shaders_[index]);
  }
}

HRESULT Effect::Begin(UINT* passes, DWORD flags) {
  HRESULT hr;
  // When Intercept returns true, its hr is returned and nothing else runs. The same pattern
  // applies to every entry point below.
  if (Intercept("ID3DXEffect::Begin", [&] { return std::to_string(flags); }, &hr)) return hr;
  if (begun_ || technique_ < 0) return D3DERR_INVALIDCALL;
  begun_ = true;
  pass_ = -1;
  saveState_ = (flags & D3DXFX_DONOTSAVESTATE) == 0;
  // States are read before any pass sets them, so End brings back the values from before Begin.
  if (saveState_) SaveStates();
  if (passes) *passes = static_cast<UINT>(desc_.techniques[technique_].passes.size());
  return S_OK;
}

HRESULT Effect::BeginPass(UINT pass) {
  HRESULT hr;
  if (Intercept("ID3DXEffect::BeginPass", [&] { return std::to_string(pass); }, &hr)) return hr;
  // A second BeginPass before EndPass fails.
  if (!begun_ || pass_ >= 0 || pass >= desc_.techniques[technique_].passes.size()) return D3DERR_INVALIDCALL;
  pass_ = static_cast<int>(pass);
  ApplyPass(true);
  return S_OK;
}

HRESULT Effect::CommitChanges() {
  HRESULT hr;
  if (Intercept("ID3DXEffect::CommitChanges", [] { return std::string(); }, &hr)) return hr;
  // Valid only between BeginPass and EndPass.
  if (!begun_ || pass_ < 0) return D3DERR_INVALIDCALL;
  ApplyPass(false);
  return S_OK;
}

HRESULT Effect::EndPass() {
  HRESULT hr;
  if (Intercept("ID3DXEffect::EndPass", [] { return std::string(); }, &hr)) return hr;
  if (!begun_ || pass_ < 0) return D3DERR_INVALIDCALL;
  // States are left as they are; only End restores them.
  pass_ = -1;
  return S_OK;
}

HRESULT Effect::End() {
  HRESULT hr;
  if (Intercept("ID3DXEffect::End", [] { return std::string(); }, &hr)) return hr;
  if (!begun_) return D3DERR_INVALIDCALL;
  if (saveState_) RestoreStates();
  begun_ = false;
  pass_ = -1;
  return S_OK;
}

// Every state any pass of the technique assigns, sampler_state of the samplers its shaders read
// included, is read back from the device; End sets it again.
void Effect::SaveStates() {
  // Starts fresh for each Begin.
  saved_.clear();
  auto remember = [this](StateGroup group, DWORD index, DWORD id) {
    // Each (group, index, id) is read once, while the device still holds the pre-Begin value.
    for (const Saved& s : saved_)
      if (s.group == group && s.index == index && s.id == id) return;
    Saved s{group, index, id, 0, nullptr};
    switch (group) {
      case StateGroup::Render:
        device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(id), &s.value);
        break;
      case StateGroup::TextureStage:
        device_->GetTextureStageState(index, static_cast<D3DTEXTURESTAGESTATETYPE>(id), &s.value);
        break;
      case StateGroup::Sampler:
        device_->GetSamplerState(index, static_cast<D3DSAMPLERSTATETYPE>(id), &s.value);
        break;
      // The D3D9 Get* calls for objects add a reference; RestoreStates releases it.
      case StateGroup::Texture: {
        IDirect3DBaseTexture9* t = nullptr;
        device_->GetTexture(index, &t);
        s.object = t;
        break;
      }
      case StateGroup::VertexShader: {
        IDirect3DVertexShader9* v = nullptr;
        device_->GetVertexShader(&v);
        s.object = v;
        break;
      }
      case StateGroup::PixelShader: {
        IDirect3DPixelShader9* p = nullptr;
        device_->GetPixelShader(&p);
        s.object = p;
        break;
      }
    }
    saved_.push_back(s);
  };
  // Walks every pass of the technique, not only the first one drawn, so End can undo whatever any
  // pass changed.
  for (const PassDesc& pass : desc_.techniques[technique_].passes) {
    for (const StateAssignment& s : pass.states) {
      remember(s.group, s.index, s.id);
      if ((s.group != StateGroup::VertexShader && s.group != StateGroup::PixelShader) || s.value.kind != StateValue::Shader)
        continue;
      const CompiledShader& c = shaders_[s.value.shader].compiled;
      for (const SamplerBinding& b : c.samplers) {
        int index = FindParam(b.name);
        if (index < 0) continue;
        DWORD unit = c.pixel ? b.unit : D3DVERTEXTEXTURESAMPLER0 + b.unit;
        // Sampler states are remembered at the same unit BindSamplers writes them to.
        for (const StateAssignment& ss : params_[index].desc.samplerStates) remember(ss.group, unit, ss.id);
      }
    }
  }
}

void Effect::RestoreStates() {
  for (Saved& s : saved_) {
    switch (s.group) {
      case StateGroup::Render:
        device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s.id), s.value);
        break;
      case StateGroup::TextureStage:
        device_->SetTextureStageState(s.index, static_cast<D3DTEXTURESTAGESTATETYPE>(s.id), s.value);
        break;
      case StateGroup::Sampler:
        device_->SetSamplerState(s.index, static_cast<D3DSAMPLERSTATETYPE>(s.id), s.value);
        break;
      case StateGroup::Texture:
        device_->SetTexture(s.index, static_cast<IDirect3DBaseTexture9*>(s.object));
        break;
      case StateGroup::VertexShader:
        device_->SetVertexShader(static_cast<IDirect3DVertexShader9*>(s.object));
        break;
      case StateGroup::PixelShader:
        device_->SetPixelShader(static_cast<IDirect3DPixelShader9*>(s.object));
        break;
    }
    // Releases the reference the getter took, after the object has been set back on the device.
    if (s.object) s.object->Release();
  }
  // Emptied once all references are released, so none is released twice.
  saved_.clear();
}

}  // namespace kvr::dx
