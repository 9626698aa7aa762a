// The draw setup commands of the render path: each sets one device state, one effect parameter
// or one effect texture, or draws. A command holds the location of its value (a material's
// colour, an instance's world matrix, the render path's light matrices), not a copy, and reads
// it at every execution, so changed values reach the device without a rebuild. Commands compare
// with the command at the same position of the neighbouring draw call so that equal setups can
// be left out. The owners of the values keep them alive: every draw call holds its instance and
// material. A failing command reports itself (source DrawSetup) and returns the failure.
#pragma once

#include <cstdint>

#include <d3dx9.h>

#include "../CKVRRenderer.h"
#include "../CParentPtr.h"

class DrawSetup_Base : public smart_pointers::CParentPtr<CKVRRenderer> {
 public:
  // Commands of different kinds never compare equal.
  enum class Kind : uint8_t {
    VertexDeclaration, StreamSource, RenderState, DrawPrimitive, Int, Float, FloatArray, Vector, Matrix,
    ShadowMapMatrix2D, NormalTransform, Texture, TextureResolution
  };
  DrawSetup_Base(CKVRRenderer* renderer, Kind kind) : CParentPtr(renderer), kind_(kind) {}

  virtual HRESULT Execute() = 0;
  virtual bool Equals(const DrawSetup_Base* other) const = 0;
  Kind GetKind() const { return kind_; }

 protected:
  // The other command as this command's class, or null when it is of another kind.
  template <typename Same>
  const Same* AsSame(const DrawSetup_Base* other) const {
    return other && other->kind_ == kind_ ? static_cast<const Same*>(other) : nullptr;
  }

 private:
  Kind kind_;
};

class DrawSetup_SetVertexDeclaration final : public DrawSetup_Base {
 public:
  DrawSetup_SetVertexDeclaration(CKVRRenderer* renderer, IDirect3DVertexDeclaration9* declaration);
  ~DrawSetup_SetVertexDeclaration() override;
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base*) const override { return false; }

 private:
  IDirect3DVertexDeclaration9* declaration_;
};

class DrawSetup_SetStreamSource final : public DrawSetup_Base {
 public:
  DrawSetup_SetStreamSource(CKVRRenderer* renderer, IDirect3DVertexBuffer9* buffer, UINT stride);
  ~DrawSetup_SetStreamSource() override;
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base*) const override { return false; }

 private:
  UINT stream_ = 0;
  IDirect3DVertexBuffer9* buffer_;
  UINT offset_ = 0;
  UINT stride_;
};

class DrawSetup_SetRenderState final : public DrawSetup_Base {
 public:
  DrawSetup_SetRenderState(CKVRRenderer* renderer, D3DRENDERSTATETYPE state, const uint32_t* value)
      : DrawSetup_Base(renderer, Kind::RenderState), state_(state), value_(value) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  D3DRENDERSTATETYPE state_;
  const uint32_t* value_;
};

class DrawSetup_DrawPrimitive final : public DrawSetup_Base {
 public:
  DrawSetup_DrawPrimitive(CKVRRenderer* renderer, UINT primitiveCount)
      : DrawSetup_Base(renderer, Kind::DrawPrimitive), count_(primitiveCount) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;
  UINT GetPrimitiveCount() const { return count_; }

 private:
  D3DPRIMITIVETYPE type_ = D3DPT_TRIANGLELIST;
  UINT start_ = 0;
  UINT count_;
};

// The commands that set a parameter of an effect (referenced) named by a handle.
class DrawSetup_EffectBase : public DrawSetup_Base {
 public:
  DrawSetup_EffectBase(CKVRRenderer* renderer, Kind kind, ID3DXEffect* effect, D3DXHANDLE parameter);
  ~DrawSetup_EffectBase() override;
  ID3DXEffect* GetEffect() const { return effect_; }
  D3DXHANDLE GetParameter() const { return parameter_; }

 protected:
  bool SameTarget(const DrawSetup_EffectBase& other) const {
    return effect_ == other.effect_ && parameter_ == other.parameter_;
  }
  ID3DXEffect* effect_;
  D3DXHANDLE parameter_;
};

class DrawSetup_SetInt final : public DrawSetup_EffectBase {
 public:
  DrawSetup_SetInt(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter, const int32_t* value)
      : DrawSetup_EffectBase(renderer, Kind::Int, effect, parameter), value_(value) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  const int32_t* value_;
};

class DrawSetup_SetFloat final : public DrawSetup_EffectBase {
 public:
  DrawSetup_SetFloat(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter, const float* value)
      : DrawSetup_EffectBase(renderer, Kind::Float, effect, parameter), value_(value) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  const float* value_;
};

// Always three floats: the count points at one shared constant.
class DrawSetup_SetFloatArray final : public DrawSetup_EffectBase {
 public:
  DrawSetup_SetFloatArray(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter, const float* values);
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  const float* values_;
  const uint32_t* count_;
};

class DrawSetup_SetVector final : public DrawSetup_EffectBase {
 public:
  DrawSetup_SetVector(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter, const float* four)
      : DrawSetup_EffectBase(renderer, Kind::Vector, effect, parameter), values_(four) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  const float* values_;
};

class DrawSetup_SetMatrix final : public DrawSetup_EffectBase {
 public:
  DrawSetup_SetMatrix(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter, const D3DXMATRIX* matrix)
      : DrawSetup_EffectBase(renderer, Kind::Matrix, effect, parameter), matrix_(matrix) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  const D3DXMATRIX* matrix_;
};

// World x light view x light projection x B, B mapping clip space to the 2D shadow map's texels.
class DrawSetup_Set2DShadowMapMatrix final : public DrawSetup_EffectBase {
 public:
  DrawSetup_Set2DShadowMapMatrix(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter,
                                 const D3DXMATRIX* world, const D3DXMATRIX* lightView,
                                 const D3DXMATRIX* lightProjection)
      : DrawSetup_EffectBase(renderer, Kind::ShadowMapMatrix2D, effect, parameter),
        world_(world), view_(lightView), projection_(lightProjection) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;
  // B for a shadow map of width x height texels (row vectors).
  static D3DXMATRIX BiasMatrix(float width, float height);

 private:
  const D3DXMATRIX* world_;
  const D3DXMATRIX* view_;
  const D3DXMATRIX* projection_;
};

// The inverse transpose of world x view; world x view itself, with a warning, when singular.
class DrawSetup_SetNormalTransform final : public DrawSetup_EffectBase {
 public:
  DrawSetup_SetNormalTransform(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter,
                               const D3DXMATRIX* world, const D3DXMATRIX* view)
      : DrawSetup_EffectBase(renderer, Kind::NormalTransform, effect, parameter), world_(world), view_(view) {}
  HRESULT Execute() override;
  bool Equals(const DrawSetup_Base* other) const override;

 private:
  const D3DXMATRIX* world_;
  const D3DXMATRIX* view_;
  // The warning is written when the matrix becomes singular, not at every execution.
  bool warned_ = false;
};

// The texture commands hold the renderer texture (referenced) and read its current Direct3D
// texture at every execution.
class DrawSetup_TextureBase : public DrawSetup_EffectBase {
 public:
  DrawSetup_TextureBase(CKVRRenderer* renderer, Kind kind, ID3DXEffect* effect, D3DXHANDLE parameter,
                        CKVRRenderer::CD3D9Texture2D* texture);
  ~DrawSetup_TextureBase() override;
  bool Equals(const DrawSetup_Base* other) const override;

 protected:
  CKVRRenderer::CD3D9Texture2D* texture_;
};

class DrawSetup_SetTexture final : public DrawSetup_TextureBase {
 public:
  DrawSetup_SetTexture(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter,
                       CKVRRenderer::CD3D9Texture2D* texture)
      : DrawSetup_TextureBase(renderer, Kind::Texture, effect, parameter, texture) {}
  HRESULT Execute() override;
};

// Width and height of the texture's level 0, as two integers.
class DrawSetup_SetTextureResolution final : public DrawSetup_TextureBase {
 public:
  DrawSetup_SetTextureResolution(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter,
                                 CKVRRenderer::CD3D9Texture2D* texture)
      : DrawSetup_TextureBase(renderer, Kind::TextureResolution, effect, parameter, texture) {}
  HRESULT Execute() override;
};
