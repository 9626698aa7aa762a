// The draw setup commands: one device or effect call each, the comparison that lets a draw call
// leave out what its visible predecessor already set, and the failure report of each command.
#include "DrawSetup.h"

#include <cstring>

#include "../renderer_log.h"
#include "../texture.h"

namespace {

// Reports a failed call at level 3 and hands its code back.
HRESULT Checked(const DrawSetup_Base& command, HRESULT hr, int line, const char* message) {
  // A success code passes through without a log entry, so a caller can return the result of a
  // checked call as it stands.
  if (FAILED(hr)) renderer_log::Entry(command.GetParent()->GetLogger(), __FILE__, line, LOG_ERROR, hr, message);
  return hr;
}
// __LINE__ expands where the macro is used, so each entry names the Execute line of the failing
// command.
#define KVR_CHECKED(hr, message) Checked(*this, (hr), __LINE__, (message))

// Equal pointers skip the memcmp. Bytes, unlike the float comparisons below, make 0 and -0 differ
// and a NaN equal to the same NaN bits.
bool SameBytes(const void* a, const void* b, size_t bytes) { return a == b || std::memcmp(a, b, bytes) == 0; }

// Every DrawSetup_SetFloatArray points its count here, so each array sets three floats and
// compares 12 bytes.
const uint32_t kFloatArrayCount = 3;

}  // namespace

// ---- device commands ----

DrawSetup_SetVertexDeclaration::DrawSetup_SetVertexDeclaration(CKVRRenderer* renderer,
                                                               IDirect3DVertexDeclaration9* declaration)
    : DrawSetup_Base(renderer, Kind::VertexDeclaration), declaration_(declaration) {
  // The declaration is referenced for the command's life and released in the destructor; a null
  // one is held without a reference.
  if (declaration_) declaration_->AddRef();
}

DrawSetup_SetVertexDeclaration::~DrawSetup_SetVertexDeclaration() {
  if (declaration_) declaration_->Release();
}

HRESULT DrawSetup_SetVertexDeclaration::Execute() {
  // This command's Equals is always false, so the declaration is set at every draw call and never
  // left out.
  return KVR_CHECKED(GetParent()->GetDevice()->SetVertexDeclaration(declaration_), "failure to set vertex declaration");
}

DrawSetup_SetStreamSource::DrawSetup_SetStreamSource(CKVRRenderer* renderer, IDirect3DVertexBuffer9* buffer,
                                                     UINT stride)
    : DrawSetup_Base(renderer, Kind::StreamSource), buffer_(buffer), stride_(stride) {
  // Referenced like the declaration and, like it, never left out; stream and offset stay 0.
  if (buffer_) buffer_->AddRef();
}

DrawSetup_SetStreamSource::~DrawSetup_SetStreamSource() {
  if (buffer_) buffer_->Release();
}

HRESULT DrawSetup_SetStreamSource::Execute() {
  return KVR_CHECKED(GetParent()->GetDevice()->SetStreamSource(stream_, buffer_, offset_, stride_),
                     "failure to set stream source");
}

HRESULT DrawSetup_SetRenderState::Execute() {
  return KVR_CHECKED(GetParent()->GetDevice()->SetRenderState(state_, *value_), "SetRenderState() failed");
}

bool DrawSetup_SetRenderState::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetRenderState>(other);
  // The values pointed at are compared, not the pointers: two materials holding the same value
  // count as equal and the second setting is left out.
  return o && o->state_ == state_ && *o->value_ == *value_;
}

HRESULT DrawSetup_DrawPrimitive::Execute() {
  return KVR_CHECKED(GetParent()->GetDevice()->DrawPrimitive(type_, start_, count_), "DrawPrimitive() failed");
}

bool DrawSetup_DrawPrimitive::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_DrawPrimitive>(other);
  // Type and start are only set by their initialisers, so two draws differ only by primitive
  // count.
  return o && o->type_ == type_ && o->start_ == start_ && o->count_ == count_;
}

// ---- effect parameters ----

DrawSetup_EffectBase::DrawSetup_EffectBase(CKVRRenderer* renderer, Kind kind, ID3DXEffect* effect,
                                           D3DXHANDLE parameter)
    : DrawSetup_Base(renderer, kind), effect_(effect), parameter_(parameter) {
  // The effect is referenced without a null check, so every effect command needs a non-null
  // effect; the destructor releases it.
  effect_->AddRef();
}

DrawSetup_EffectBase::~DrawSetup_EffectBase() { effect_->Release(); }

HRESULT DrawSetup_SetInt::Execute() {
  return KVR_CHECKED(effect_->SetInt(parameter_, *value_), "failure to set int");
}

bool DrawSetup_SetInt::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetInt>(other);
  return o && SameTarget(*o) && *o->value_ == *value_;
}

HRESULT DrawSetup_SetFloat::Execute() {
  return KVR_CHECKED(effect_->SetFloat(parameter_, *value_), "failure to set float");
}

// As floats: 0 equals -0, a NaN equals nothing.
bool DrawSetup_SetFloat::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetFloat>(other);
  return o && SameTarget(*o) && *o->value_ == *value_;
}

DrawSetup_SetFloatArray::DrawSetup_SetFloatArray(CKVRRenderer* renderer, ID3DXEffect* effect, D3DXHANDLE parameter,
                                                 const float* values)
    : DrawSetup_EffectBase(renderer, Kind::FloatArray, effect, parameter), values_(values), count_(&kFloatArrayCount) {}

HRESULT DrawSetup_SetFloatArray::Execute() {
  return KVR_CHECKED(effect_->SetFloatArray(parameter_, values_, *count_), "failure to set float array");
}

bool DrawSetup_SetFloatArray::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetFloatArray>(other);
  // Counts are compared first so the byte comparison has one size: with the shared count, 3 x 4 =
  // 12 bytes.
  return o && SameTarget(*o) && *o->count_ == *count_ && SameBytes(o->values_, values_, *count_ * sizeof(float));
}

HRESULT DrawSetup_SetVector::Execute() {
  return KVR_CHECKED(effect_->SetVector(parameter_, reinterpret_cast<const D3DXVECTOR4*>(values_)),
                     "failure to set vector");
}

bool DrawSetup_SetVector::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetVector>(other);
  if (!o || !SameTarget(*o)) return false;
  // Compared as floats, as in DrawSetup_SetFloat: a NaN in either vector makes them unequal, so
  // the command runs.
  for (int i = 0; i < 4; ++i)
    if (!(o->values_[i] == values_[i])) return false;
  return true;
}

HRESULT DrawSetup_SetMatrix::Execute() {
  return KVR_CHECKED(effect_->SetMatrix(parameter_, matrix_), "failure to set matrix");
}

bool DrawSetup_SetMatrix::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetMatrix>(other);
  // All 64 bytes are compared, so a change in any element, even 0 to -0, counts as a change.
  return o && SameTarget(*o) && SameBytes(o->matrix_, matrix_, sizeof(D3DXMATRIX));
}

D3DXMATRIX DrawSetup_Set2DShadowMapMatrix::BiasMatrix(float width, float height) {
  // Row vectors: u = 0.5x + 0.5 + 0.5/width and v = -0.5y + 0.5 + 0.5/height, y flipped because
  // texture rows run down. For width 1024, clip x = -1 gives u = 0.5/1024, half a texel in; z and
  // w pass through.
  return D3DXMATRIX(0.5f, 0, 0, 0,  //
                    0, -0.5f, 0, 0,  //
                    0, 0, 1, 0,      //
                    0.5f + 0.5f / width, 0.5f + 0.5f / height, 0, 1);
}

HRESULT DrawSetup_Set2DShadowMapMatrix::Execute() {
  const CKVRRenderer* renderer = GetParent();
  // The resolution is read from the renderer at each execution, so a resized shadow map gets its
  // matching half-texel offset.
  const D3DXMATRIX bias = BiasMatrix(renderer->_2D_sm_res[0], renderer->_2D_sm_res[1]);
  D3DXMATRIX m;
  // Row-vector order: world first, then light view, light projection and the bias;
  // D3DXMatrixMultiply allows the output to be an input.
  D3DXMatrixMultiply(&m, world_, view_);
  D3DXMatrixMultiply(&m, &m, projection_);
  D3DXMatrixMultiply(&m, &m, &bias);
  return KVR_CHECKED(effect_->SetMatrix(parameter_, &m), "failure to set shadow map matrix");
}

bool DrawSetup_Set2DShadowMapMatrix::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_Set2DShadowMapMatrix>(other);
  return o && SameTarget(*o) && SameBytes(o->world_, world_, sizeof(D3DXMATRIX)) &&
         SameBytes(o->view_, view_, sizeof(D3DXMATRIX)) && SameBytes(o->projection_, projection_, sizeof(D3DXMATRIX));
}

HRESULT DrawSetup_SetNormalTransform::Execute() {
  D3DXMATRIX worldView, normal;
  D3DXMatrixMultiply(&worldView, world_, view_);
  // D3DXMatrixInverse returns null for a singular matrix. The inverse transpose keeps normals
  // perpendicular under non-uniform scale: a world scale of (2, 1, 1) scales a normal's x by 0.5
  // instead of 2.
  if (D3DXMatrixInverse(&normal, nullptr, &worldView)) {
    D3DXMatrixTranspose(&normal, &normal);
    // Cleared on success, so a matrix that becomes singular again later warns again.
    warned_ = false;
  } else {
    normal = worldView;
    if (!warned_) {
      renderer_log::Write(GetParent()->GetLogger(), renderer_log::Line::Warning,
                          "Failure to invert WorldView matrix. Using WorldView matrix for normal transform instead "
                          "of inverted transposed matrix.",
                          true);
      warned_ = true;
    }
  }
  return KVR_CHECKED(effect_->SetMatrix(parameter_, &normal), "failure to set normal transform");
}

bool DrawSetup_SetNormalTransform::Equals(const DrawSetup_Base* other) const {
  const auto* o = AsSame<DrawSetup_SetNormalTransform>(other);
  return o && SameTarget(*o) && SameBytes(o->world_, world_, sizeof(D3DXMATRIX)) &&
         SameBytes(o->view_, view_, sizeof(D3DXMATRIX));
}

// ---- textures ----

DrawSetup_TextureBase::DrawSetup_TextureBase(CKVRRenderer* renderer, Kind kind, ID3DXEffect* effect,
                                             D3DXHANDLE parameter, CKVRRenderer::CD3D9Texture2D* texture)
    : DrawSetup_EffectBase(renderer, kind, effect, parameter), texture_(texture) {
  static_cast<IRenderer::ITexture2D*>(texture_)->AddRef();
}

DrawSetup_TextureBase::~DrawSetup_TextureBase() { static_cast<IRenderer::ITexture2D*>(texture_)->Release(); }

bool DrawSetup_TextureBase::Equals(const DrawSetup_Base* other) const {
  // The kind is checked here, so a texture and a resolution command on the same texture never
  // match; the renderer texture objects are compared, not their current Direct3D textures.
  if (!other || other->GetKind() != GetKind()) return false;
  const auto* o = static_cast<const DrawSetup_TextureBase*>(other);
  return SameTarget(*o) && o->texture_ == texture_;
}

HRESULT DrawSetup_SetTexture::Execute() {
  // texture_->texture is read now, so a replaced Direct3D texture is bound without a rebuild.
  return KVR_CHECKED(effect_->SetTexture(parameter_, texture_->texture), "failure to set texture");
}

HRESULT DrawSetup_SetTextureResolution::Execute() {
  D3DSURFACE_DESC desc = {};
  // A missing Direct3D texture is reported as D3DERR_INVALIDCALL. Level 0 is the full size: a 512
  // x 256 texture sets {512, 256}.
  HRESULT hr = texture_->texture ? texture_->texture->GetLevelDesc(0, &desc) : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    const INT size[2] = {INT(desc.Width), INT(desc.Height)};
    hr = effect_->SetIntArray(parameter_, size, 2);
  }
  return KVR_CHECKED(hr, "failure to set texture resolution");
}
