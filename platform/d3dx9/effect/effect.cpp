// Effect objects: handles (issued objects or names), the pool of shared parameters, parameter
// descriptions, and the Set/Get calls with D3DX's conversions between bool, int and float.
#include "effect/effect.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <tuple>
#include <unordered_set>

namespace kvr::dx {
namespace {

// A single lock guards the registry for every handle table in the process.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Holds the addresses of the live handle objects from every table. A D3DXHANDLE found here is an
// issued handle; any other value is read as a name.
std::unordered_set<const void*>& Registry() {
  static std::unordered_set<const void*> live;
  return live;
}

// Reinterprets the bits without conversion, so 0x3F800000 gives 1.0f.
float AsFloat(DWORD w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
DWORD FromFloat(float f) {
  DWORD w;
  std::memcpy(&w, &f, 4);
  return w;
}

// The scalar type of the word at `index` of a value of type t (struct members have their own).
BaseType WordType(const TypeDesc& t, UINT index) {
  if (t.base != BaseType::Struct) return t.base;
  // Take struct {float3 a; int b;}, which is 4 words. Index 5 wraps to 1 and lands in a, giving
  // Float; index 3 lands on b and gives b's type.
  UINT elementWords = t.Words();
  if (elementWords == 0) return BaseType::Float;
  index %= elementWords;
  for (const MemberDesc& m : t.members) {
    UINT n = m.type.Words() * (m.elements ? m.elements : 1);
    if (index < n) return WordType(m.type, index);
    index -= n;
  }
  // Words past the members, or in an empty struct, are treated as float.
  return BaseType::Float;
}

DWORD FromFloatAs(BaseType base, float f) {
  if (base == BaseType::Float) return FromFloat(f);
  // Any nonzero float, NaN included, becomes 1 in a bool word.
  if (base == BaseType::Bool) return f != 0.0f;
  // Infinities and NaN become 0 in integer words.
  if (!std::isfinite(f)) return 0;
  // 2147483520 is the largest float below 2^31, so the clamp keeps the cast in range: 3e9 becomes
  // 2147483520 and 2.7 becomes 2.
  return static_cast<DWORD>(static_cast<INT>(std::fmax(std::fmin(f, 2147483520.0f), -2147483648.0f)));
}
DWORD FromIntAs(BaseType base, INT i) {
  if (base == BaseType::Float) return FromFloat(static_cast<float>(i));
  if (base == BaseType::Bool) return i != 0;
  return static_cast<DWORD>(i);
}
float ToFloat(BaseType base, DWORD w) {
  if (base == BaseType::Float) return AsFloat(w);
  if (base == BaseType::Bool) return w ? 1.0f : 0.0f;
  // Uint words are read unsigned, so 0xFFFFFFFF gives 4294967296.0f, while the same bits in an int
  // word give -1.0f.
  if (base == BaseType::Uint) return static_cast<float>(w);
  return static_cast<float>(static_cast<INT>(w));
}
INT ToInt(BaseType base, DWORD w) {
  if (base == BaseType::Float) {
    float f = AsFloat(w);
    // Truncates toward zero with the same clamp: -1.5 gives -1 and NaN gives 0.
    return std::isfinite(f) ? static_cast<INT>(std::fmax(std::fmin(f, 2147483520.0f), -2147483648.0f)) : 0;
  }
  if (base == BaseType::Bool) return w != 0;
  return static_cast<INT>(w);
}

D3DXPARAMETER_TYPE ParamType(BaseType b) {
  static const D3DXPARAMETER_TYPE kTypes[] = {
      D3DXPT_VOID, D3DXPT_BOOL, D3DXPT_INT, D3DXPT_INT, D3DXPT_FLOAT, D3DXPT_STRING, D3DXPT_TEXTURE,
      D3DXPT_TEXTURE1D, D3DXPT_TEXTURE2D, D3DXPT_TEXTURE3D, D3DXPT_TEXTURECUBE, D3DXPT_SAMPLER, D3DXPT_SAMPLER1D,
      D3DXPT_SAMPLER2D, D3DXPT_SAMPLER3D, D3DXPT_SAMPLERCUBE, D3DXPT_VOID, D3DXPT_VERTEXSHADER, D3DXPT_PIXELSHADER};
  // The table is indexed by BaseType's numeric value, so its 19 entries must follow that enum's
  // order.
  return kTypes[static_cast<int>(b)];
}

}  // namespace

ParamValue::~ParamValue() {
  // Drops the references taken when the textures were stored in the slots.
  for (IDirect3DBaseTexture9* t : textures)
    if (t) t->Release();
}

// ---- handles ----

HandleTable::~HandleTable() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // With its address removed, a handle from a destroyed table is no longer recognised and is read
  // as a name instead.
  for (auto& h : handles_) Registry().erase(h.second.get());
}

D3DXHANDLE HandleTable::Get(HandleObject::Kind kind, int index, int element, int pass) {
  // Asking again for the same kind, index, element and pass returns the same pointer, so two
  // handles for one thing compare equal.
  auto key = std::make_tuple(static_cast<int>(kind), index, element, pass);
  auto it = handles_.find(key);
  if (it == handles_.end()) {
    auto h = std::make_unique<HandleObject>();
    h->kind = kind;
    h->owner = owner_;
    h->index = index;
    h->element = element;
    h->pass = pass;
    {
      std::lock_guard<std::mutex> lock(RegistryMutex());
      // The handle is registered before it is returned, under the lock that Find also takes.
      Registry().insert(h.get());
    }
    it = handles_.emplace(key, std::move(h)).first;
  }
  return reinterpret_cast<D3DXHANDLE>(it->second.get());
}

const HandleObject* HandleTable::Find(D3DXHANDLE h) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  // h is only compared as an address here; nothing is read through it.
  return Registry().count(h) ? reinterpret_cast<const HandleObject*>(h) : nullptr;
}

// ---- pool ----

EffectPool::EffectPool() : handles_(this) {}

HRESULT EffectPool::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_ID3DXEffectPool) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<ID3DXEffectPool*>(this);
  return S_OK;
}

ULONG EffectPool::Release() {
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Parameters are shared by name. A later effect gets the earlier slot when the type spelling and
// element count match, and -1 when they differ; an unknown name gets a new slot.
int EffectPool::Join(const ParamDesc& desc, const std::shared_ptr<ParamValue>& initial) {
  std::string type = desc.type.Spelling();
  for (size_t i = 0; i < shared_.size(); ++i) {
    if (shared_[i].name != desc.name) continue;
    if (shared_[i].type != type || shared_[i].elements != desc.elements) return -1;
    return static_cast<int>(i);
  }
  // The value of the first effect to declare the parameter becomes the pool's shared value.
  shared_.push_back({desc.name, type, desc.elements, initial});
  return static_cast<int>(shared_.size()) - 1;
}

// ---- effect ----

Effect::Effect(IDirect3DDevice9* device, EffectPool* pool, EffectDesc desc, std::vector<Param> params,
               std::vector<Shader> shaders)
    : device_(device), recordingDevice_(KvrD3D9IsRecordingDevice(device) != FALSE), pool_(pool), desc_(std::move(desc)), params_(std::move(params)), shaders_(std::move(shaders)),
      handles_(this) {
  // The references taken here on the device and the pool are dropped in the destructor.
  device_->AddRef();
  if (pool_) pool_->AddRef();
  // The first technique is current by default; with no techniques, technique_ keeps its initial
  // value.
  if (!desc_.techniques.empty()) technique_ = 0;
  // When names repeat, emplace keeps the first parameter.
  for (size_t i = 0; i < params_.size(); ++i) paramIndex_.emplace(params_[i].desc.name, static_cast<int>(i));
}

Effect::~Effect() {
  // An effect destroyed between Begin and End still puts back the device states it saved.
  if (begun_ && saveState_) RestoreStates();
  for (Shader& s : shaders_)
    if (s.object) s.object->Release();
  // Parameter values, with their texture references, are dropped before the pool is released; the
  // device reference goes last.
  params_.clear();
  if (pool_) pool_->Release();
  device_->Release();
}

HRESULT Effect::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_ID3DXEffect) return E_NOINTERFACE;
  AddRef();
  *out = static_cast<ID3DXEffect*>(this);
  return S_OK;
}

ULONG Effect::Release() {
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

int Effect::FindParam(const std::string& name) const {
  auto it = paramIndex_.find(name);
  return it == paramIndex_.end() ? -1 : it->second;
}

D3DXHANDLE Effect::ParamHandle(int param, int element) {
  const Param& p = params_[param];
  // A shared parameter is named by the pool's handle, so that handle works on every effect of the
  // pool.
  if (p.sharedIndex >= 0) return pool_->Handles().Get(HandleObject::Parameter, p.sharedIndex, element);
  return handles_.Get(HandleObject::Parameter, param, element);
}

bool Effect::Resolve(D3DXHANDLE h, Ref* ref) {
  if (!h) return false;
  int param = -1, element = -1;
  // An issued handle is checked for its kind and owner. Anything not registered falls through to
  // the name path.
  if (const HandleObject* obj = HandleTable::Find(h)) {
    if (obj->kind != HandleObject::Parameter) return false;
    if (obj->owner == this) {
      param = obj->index;
    } else if (pool_ && obj->owner == pool_) {
      // A shared parameter's handle is valid on every effect of the pool that declares it.
      for (size_t i = 0; i < params_.size() && param < 0; ++i)
        if (params_[i].sharedIndex == obj->index) param = static_cast<int>(i);
    }
    // A parameter handle from another effect fails, and so does a pool handle for a shared
    // parameter this effect does not declare.
    if (param < 0) return false;
    element = obj->element;
  } else {
    // A name, possibly with an element: "light_pos[0]".
    std::string name(h);
    size_t bracket = name.find('[');
    if (bracket != std::string::npos) {
      if (name.back() != ']') return false;
      std::string digits = name.substr(bracket + 1, name.size() - bracket - 2);
      // At most 6 digits keeps atoi in range. "a[1][2]" and "a[]" both fail.
      if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
      element = std::atoi(digits.c_str());
      name.resize(bracket);
    }
    param = FindParam(name);
    if (param < 0) return false;
    // The element must lie inside the array, so a parameter with 0 elements rejects any index.
    if (element >= 0 && static_cast<UINT>(element) >= params_[param].desc.elements) return false;
  }
  Param& p = params_[param];
  ref->param = param;
  ref->element = element;
  ref->p = &p;
  UINT elementWords = p.desc.type.Words();
  // A ref to one element covers only that element's words. If each element takes 4 words, element
  // 2 gives firstWord 8 and words 4, while the whole array starts at word 0 with TotalWords words.
  if (element >= 0) {
    ref->firstWord = elementWords * static_cast<UINT>(element);
    ref->words = elementWords;
    ref->firstElement = static_cast<UINT>(element);
    ref->elementCount = 1;
  } else {
    ref->firstWord = 0;
    ref->words = p.desc.TotalWords();
    ref->firstElement = 0;
    // A parameter that is not an array counts as one element.
    ref->elementCount = p.desc.elements ? p.desc.elements : 1;
  }
  return true;
}

int Effect::ResolveTechnique(D3DXHANDLE h) {
  if (!h) return -1;
  // A registered handle of another kind or owner fails here rather than being tried as a name.
  if (const HandleObject* obj = HandleTable::Find(h))
    return obj->owner == this && obj->kind == HandleObject::Technique ? obj->index : -1;
  // Technique names must match exactly, case included.
  for (size_t i = 0; i < desc_.techniques.size(); ++i)
    if (desc_.techniques[i].name == h) return static_cast<int>(i);
  return -1;
}

HRESULT Effect::GetDesc(D3DXEFFECT_DESC* d) {
  if (!d) return D3DERR_INVALIDCALL;
  d->Creator = "KivarEngine D3DX effect compiler";
  d->Parameters = static_cast<UINT>(params_.size());
  d->Techniques = static_cast<UINT>(desc_.techniques.size());
  d->Functions = static_cast<UINT>(desc_.functions.size());
  return S_OK;
}

HRESULT Effect::GetParameterDesc(D3DXHANDLE h, D3DXPARAMETER_DESC* d) {
  Ref r;
  if (!d || !Resolve(h, &r)) return D3DERR_INVALIDCALL;
  const ParamDesc& p = r.p->desc;
  // The returned strings point into the effect's own descriptions and stay valid as long as the
  // effect lives.
  d->Name = p.name.c_str();
  d->Semantic = p.semantic.empty() ? nullptr : p.semantic.c_str();
  d->Class = static_cast<D3DXPARAMETER_CLASS>(p.type.Class());
  d->Type = ParamType(p.type.base);
  d->Rows = static_cast<UINT>(p.type.rows);
  d->Columns = static_cast<UINT>(p.type.cols);
  // An element handle describes one element, so Elements is 0 and Bytes covers that element only.
  d->Elements = r.element >= 0 ? 0 : p.elements;
  d->Annotations = static_cast<UINT>(p.annotations.size());
  d->StructMembers = static_cast<UINT>(p.type.members.size());
  d->Flags = p.shared ? D3DX_PARAMETER_SHARED : 0;
  d->Bytes = r.words * 4;
  return S_OK;
}

HRESULT Effect::GetTechniqueDesc(D3DXHANDLE h, D3DXTECHNIQUE_DESC* d) {
  int t = ResolveTechnique(h);
  if (!d || t < 0) return D3DERR_INVALIDCALL;
  d->Name = desc_.techniques[t].name.c_str();
  d->Passes = static_cast<UINT>(desc_.techniques[t].passes.size());
  d->Annotations = static_cast<UINT>(desc_.techniques[t].annotations.size());
  return S_OK;
}

HRESULT Effect::GetPassDesc(D3DXHANDLE h, D3DXPASS_DESC* d) {
  const HandleObject* obj = HandleTable::Find(h);
  // Only pass handles issued by this effect are accepted; names are not.
  if (!d || !obj || obj->owner != this || obj->kind != HandleObject::Pass) return D3DERR_INVALIDCALL;
  const PassDesc& p = desc_.techniques[obj->index].passes[obj->pass];
  d->Name = p.name.c_str();
  d->Annotations = static_cast<UINT>(p.annotations.size());
  d->pVertexShaderFunction = nullptr;
  d->pPixelShaderFunction = nullptr;
  return S_OK;
}

D3DXHANDLE Effect::GetParameter(D3DXHANDLE parent, UINT index) {
  if (parent) return nullptr;  // struct members are not addressed separately
  // Indices run over the top-level parameters in declaration order.
  return index < params_.size() ? ParamHandle(static_cast<int>(index), -1) : nullptr;
}

D3DXHANDLE Effect::GetParameterByName(D3DXHANDLE parent, LPCSTR name) {
  if (parent || !name) return nullptr;
  Ref r;
  // A name with an index, such as "a[2]", yields that element's handle.
  if (!Resolve(name, &r)) return nullptr;
  return ParamHandle(r.param, r.element);
}

D3DXHANDLE Effect::GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) {
  if (parent || !semantic) return nullptr;
  // The match ignores case and the first parameter wins. A parameter with no semantic matches an
  // empty string.
  for (size_t i = 0; i < params_.size(); ++i)
    if (strcasecmp(params_[i].desc.semantic.c_str(), semantic) == 0) return ParamHandle(static_cast<int>(i), -1);
  return nullptr;
}

D3DXHANDLE Effect::GetParameterElement(D3DXHANDLE h, UINT index) {
  Ref r;
  // Only a whole-array handle can be indexed, and index must be below the element count.
  if (!Resolve(h, &r) || r.element >= 0 || index >= r.p->desc.elements) return nullptr;
  return ParamHandle(r.param, static_cast<int>(index));
}

D3DXHANDLE Effect::GetTechnique(UINT index) {
  return index < desc_.techniques.size() ? handles_.Get(HandleObject::Technique, static_cast<int>(index)) : nullptr;
}

D3DXHANDLE Effect::GetTechniqueByName(LPCSTR name) {
  // Registered handles are refused here, so only strings are looked up.
  if (!name || HandleTable::Find(name)) return nullptr;
  int t = ResolveTechnique(name);
  return t < 0 ? nullptr : handles_.Get(HandleObject::Technique, t);
}

D3DXHANDLE Effect::GetPass(D3DXHANDLE technique, UINT index) {
  int t = ResolveTechnique(technique);
  if (t < 0 || index >= desc_.techniques[t].passes.size()) return nullptr;
  // A pass handle carries the technique index and the pass number; its element stays -1.
  return handles_.Get(HandleObject::Pass, t, -1, static_cast<int>(index));
}

D3DXHANDLE Effect::GetPassByName(D3DXHANDLE technique, LPCSTR name) {
  int t = ResolveTechnique(technique);
  if (t < 0 || !name) return nullptr;
  for (size_t i = 0; i < desc_.techniques[t].passes.size(); ++i)
    if (desc_.techniques[t].passes[i].name == name) return handles_.Get(HandleObject::Pass, t, -1, static_cast<int>(i));
  return nullptr;
}

// Annotations are counted in the descriptions, but no handle is ever issued for them.
D3DXHANDLE Effect::GetAnnotation(D3DXHANDLE, UINT) { return nullptr; }
D3DXHANDLE Effect::GetAnnotationByName(D3DXHANDLE, LPCSTR) { return nullptr; }

// ---- values ----

std::string Effect::ParamName(D3DXHANDLE h) {
  Ref r;
  // Builds text for messages: "light_pos[2]" for a resolved element, "null" for a null handle,
  // "foreign handle" for an issued handle this effect rejects, and the quoted string otherwise.
  if (Resolve(h, &r)) return r.p->desc.name + (r.element >= 0 ? '[' + std::to_string(r.element) + ']' : "");
  if (!h) return "null";
  return HandleTable::Find(h) ? "foreign handle" : '"' + std::string(h) + '"';
}

HRESULT Effect::SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes) {
  HRESULT hr;
  // When InterceptParam reports true, its result is returned and the parameter is left as it was.
  if (InterceptParam("ID3DXEffect::SetValue", h, &hr)) return hr;
  Ref r;
  if (!data || !Resolve(h, &r)) return D3DERR_INVALIDCALL;
  const TypeDesc& t = r.p->desc.type;
  if (t.IsTexture()) {
    // Texture writes must supply exactly one pointer per element covered, so three elements take
    // three pointers' worth of bytes.
    if (bytes != sizeof(IDirect3DBaseTexture9*) * r.elementCount) return D3DERR_INVALIDCALL;
    auto* list = static_cast<IDirect3DBaseTexture9* const*>(data);
    for (UINT i = 0; i < r.elementCount; ++i) {
      IDirect3DBaseTexture9*& slot = r.p->value->textures[r.firstElement + i];
      // AddRef comes before Release, so storing the texture already in the slot never drops its
      // last reference.
      if (list[i]) list[i]->AddRef();
      if (slot) slot->Release();
      slot = list[i];
    }
    return S_OK;
  }
  if (!(t.IsNumeric() || t.base == BaseType::Struct)) return D3DERR_INVALIDCALL;
  // A write larger than the parameter fails without writing anything.
  if (bytes > r.words * 4) return D3DERR_INVALIDCALL;
  // The bytes are copied raw, with no type conversion. A 16-byte write to a float4x4 fills only
  // its first four words.
  std::memcpy(r.p->value->words.data() + r.firstWord, data, bytes);
  return S_OK;
}

HRESULT Effect::GetValue(D3DXHANDLE h, LPVOID data, UINT bytes) {
  Ref r;
  if (!data || !Resolve(h, &r)) return D3DERR_INVALIDCALL;
  const TypeDesc& t = r.p->desc.type;
  if (t.IsTexture()) {
    // The buffer must hold the whole ref. Each texture returned carries a new reference that the
    // caller must release.
    if (bytes < sizeof(IDirect3DBaseTexture9*) * r.elementCount) return D3DERR_INVALIDCALL;
    auto* list = static_cast<IDirect3DBaseTexture9**>(data);
    for (UINT i = 0; i < r.elementCount; ++i) {
      list[i] = r.p->value->textures[r.firstElement + i];
      if (list[i]) list[i]->AddRef();
    }
    return S_OK;
  }
  // The whole ref is always copied, however large the buffer.
  if (!(t.IsNumeric() || t.base == BaseType::Struct) || bytes < r.words * 4) return D3DERR_INVALIDCALL;
  std::memcpy(data, r.p->value->words.data() + r.firstWord, r.words * 4);
  return S_OK;
}

// Array writes and reads cover at most the parameter's components, in packed order.
#define KVR_NUMERIC_ACCESS(ref)                                                         \
  Ref ref;                                                                              \
  if (!values || !Resolve(h, &ref)) return D3DERR_INVALIDCALL;                          \
  if (!(ref.p->desc.type.IsNumeric() || ref.p->desc.type.base == BaseType::Struct))    \
    return D3DERR_INVALIDCALL;                                                          \
  UINT n = std::min(count, ref.words);                                                  \
  DWORD* words = ref.p->value->words.data() + ref.firstWord;                            \
  const TypeDesc& type = ref.p->desc.type

HRESULT Effect::SetBool(D3DXHANDLE h, BOOL value) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetBool", h, &hr)) return hr;
  return WriteBools(h, &value, 1);
}

HRESULT Effect::SetBoolArray(D3DXHANDLE h, const BOOL* values, UINT count) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetBoolArray", h, &hr)) return hr;
  return WriteBools(h, values, count);
}

HRESULT Effect::WriteBools(D3DXHANDLE h, const BOOL* values, UINT count) {
  KVR_NUMERIC_ACCESS(r);
  // The macro caps n at the ref's word count: ten BOOLs on a bool4 write four and drop the rest,
  // and a shorter list leaves the later words as they were. Each BOOL becomes 0 or 1 and then
  // takes its word's own type, so a float word gets 1.0f.
  for (UINT i = 0; i < n; ++i) words[i] = FromIntAs(WordType(type, r.firstWord + i), values[i] != 0);
  return S_OK;
}

HRESULT Effect::GetBoolArray(D3DXHANDLE h, BOOL* values, UINT count) {
  KVR_NUMERIC_ACCESS(r);
  // Words are read through float, so an int word of -3 reads as TRUE and only zero reads as FALSE.
  for (UINT i = 0; i < n; ++i) values[i] = ToFloat(WordType(type, r.firstWord + i), words[i]) != 0.0f;
  return S_OK;
}

HRESULT Effect::SetInt(D3DXHANDLE h, INT value) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetInt", h, &hr)) return hr;
  return WriteInts(h, &value, 1);
}

HRESULT Effect::SetIntArray(D3DXHANDLE h, const INT* values, UINT count) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetIntArray", h, &hr)) return hr;
  return WriteInts(h, values, count);
}

HRESULT Effect::WriteInts(D3DXHANDLE h, const INT* values, UINT count) {
  KVR_NUMERIC_ACCESS(r);
  for (UINT i = 0; i < n; ++i) words[i] = FromIntAs(WordType(type, r.firstWord + i), values[i]);
  return S_OK;
}

HRESULT Effect::GetIntArray(D3DXHANDLE h, INT* values, UINT count) {
  KVR_NUMERIC_ACCESS(r);
  // Float words are truncated with ToInt's clamp, so 2.7 reads as 2.
  for (UINT i = 0; i < n; ++i) values[i] = ToInt(WordType(type, r.firstWord + i), words[i]);
  return S_OK;
}

HRESULT Effect::SetFloat(D3DXHANDLE h, FLOAT value) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetFloat", h, &hr)) return hr;
  return WriteFloats(h, &value, 1);
}

HRESULT Effect::SetFloatArray(D3DXHANDLE h, const FLOAT* values, UINT count) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetFloatArray", h, &hr)) return hr;
  return WriteFloats(h, values, count);
}

HRESULT Effect::WriteFloats(D3DXHANDLE h, const FLOAT* values, UINT count) {
  KVR_NUMERIC_ACCESS(r);
  // WordType is given the absolute word index, so each struct member converts by its own type: int
  // words take the clamped, truncated value.
  for (UINT i = 0; i < n; ++i) words[i] = FromFloatAs(WordType(type, r.firstWord + i), values[i]);
  return S_OK;
}

HRESULT Effect::GetFloatArray(D3DXHANDLE h, FLOAT* values, UINT count) {
  KVR_NUMERIC_ACCESS(r);
  for (UINT i = 0; i < n; ++i) values[i] = ToFloat(WordType(type, r.firstWord + i), words[i]);
  return S_OK;
}

#undef KVR_NUMERIC_ACCESS

HRESULT Effect::SetVector(D3DXHANDLE h, const D3DXVECTOR4* v) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetVector", h, &hr)) return hr;
  Ref r;
  // Matrices are refused, while scalars and vectors are both accepted.
  if (!v || !Resolve(h, &r) || r.p->desc.type.IsMatrix() || !r.p->desc.type.IsNumeric()) return D3DERR_INVALIDCALL;
  // The resolved ref is turned back into a handle because WriteFloats takes one. At most 4 words,
  // and no more than cols, are written, so a float2 takes only x and y.
  return WriteFloats(ParamHandle(r.param, r.element), &v->x, std::min<UINT>(4, static_cast<UINT>(r.p->desc.type.cols)));
}

HRESULT Effect::GetVector(D3DXHANDLE h, D3DXVECTOR4* v) {
  Ref r;
  if (!v || !Resolve(h, &r) || r.p->desc.type.IsMatrix() || !r.p->desc.type.IsNumeric()) return D3DERR_INVALIDCALL;
  *v = D3DXVECTOR4(0, 0, 0, 0);
  // The vector was zeroed first, so components beyond the parameter's columns read as 0.
  return GetFloatArray(ParamHandle(r.param, r.element), &v->x, std::min<UINT>(4, static_cast<UINT>(r.p->desc.type.cols)));
}

HRESULT Effect::SetMatrix(D3DXHANDLE h, const D3DXMATRIX* m) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetMatrix", h, &hr)) return hr;
  return WriteMatrix(h, m);
}

HRESULT Effect::WriteMatrix(D3DXHANDLE h, const D3DXMATRIX* m) {
  Ref r;
  if (!m || !Resolve(h, &r) || !r.p->desc.type.IsMatrix()) return D3DERR_INVALIDCALL;
  const TypeDesc& t = r.p->desc.type;
  // Words are packed with a stride of cols, so in a float3x2 row 1 column 0 is word 2. Every entry
  // converts with t.base, since a matrix has a single scalar type.
  DWORD* words = r.p->value->words.data() + r.firstWord;
  // The upper-left rows x columns of the row-major matrix, row by row.
  for (int row = 0; row < t.rows; ++row)
    for (int col = 0; col < t.cols; ++col) words[row * t.cols + col] = FromFloatAs(t.base, m->m[row][col]);
  return S_OK;
}

HRESULT Effect::SetMatrixTranspose(D3DXHANDLE h, const D3DXMATRIX* m) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetMatrixTranspose", h, &hr)) return hr;
  if (!m) return D3DERR_INVALIDCALL;
  D3DXMATRIX t;
  // Because the transpose is taken first, a float4x3 receives the top-left 4x3 of the transpose,
  // which holds the source's columns as rows.
  D3DXMatrixTranspose(&t, m);
  return WriteMatrix(h, &t);
}

HRESULT Effect::GetMatrix(D3DXHANDLE h, D3DXMATRIX* m) {
  Ref r;
  if (!m || !Resolve(h, &r) || !r.p->desc.type.IsMatrix()) return D3DERR_INVALIDCALL;
  const TypeDesc& t = r.p->desc.type;
  const DWORD* words = r.p->value->words.data() + r.firstWord;
  // The matrix starts as identity, so entries outside the parameter's rows and columns read as
  // identity entries.
  D3DXMatrixIdentity(m);
  for (int row = 0; row < t.rows; ++row)
    for (int col = 0; col < t.cols; ++col) m->m[row][col] = ToFloat(t.base, words[row * t.cols + col]);
  return S_OK;
}

HRESULT Effect::SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* texture) {
  HRESULT hr;
  if (InterceptParam("ID3DXEffect::SetTexture", h, &hr)) return hr;
  Ref r;
  // Only a single slot can be set: a texture that is not an array, or one element of an array.
  if (!Resolve(h, &r) || !r.p->desc.type.IsTexture() || r.elementCount != 1) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture9*& slot = r.p->value->textures[r.firstElement];
  if (texture) texture->AddRef();
  if (slot) slot->Release();
  slot = texture;
  return S_OK;
}

HRESULT Effect::GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** texture) {
  Ref r;
  if (!texture || !Resolve(h, &r) || !r.p->desc.type.IsTexture() || r.elementCount != 1) return D3DERR_INVALIDCALL;
  *texture = r.p->value->textures[r.firstElement];
  if (*texture) (*texture)->AddRef();
  return S_OK;
}

HRESULT Effect::SetTechnique(D3DXHANDLE technique) {
  int t = ResolveTechnique(technique);
  HRESULT hr;
  // The name is supplied through a lambda, and an unresolved technique shows as "invalid".
  if (Intercept("ID3DXEffect::SetTechnique", [&] { return t < 0 ? std::string("invalid") : desc_.techniques[t].name; }, &hr))
    return hr;
  // The current technique cannot change while begun_ is set.
  if (begun_) return D3DERR_INVALIDCALL;
  if (t < 0) return D3DERR_INVALIDCALL;
  technique_ = t;
  return S_OK;
}

D3DXHANDLE Effect::GetCurrentTechnique() {
  // Returns null when the effect has no techniques.
  return technique_ < 0 ? nullptr : handles_.Get(HandleObject::Technique, technique_);
}

// Only checks that the technique resolves; no device capability is tested.
HRESULT Effect::ValidateTechnique(D3DXHANDLE technique) { return ResolveTechnique(technique) < 0 ? D3DERR_INVALIDCALL : S_OK; }

HRESULT Effect::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  device_->AddRef();
  return S_OK;
}

HRESULT Effect::GetPool(ID3DXEffectPool** pool) {
  if (!pool) return D3DERR_INVALIDCALL;
  *pool = pool_;
  // An effect without a pool gives null and still returns S_OK.
  if (pool_) pool_->AddRef();
  return S_OK;
}

}  // namespace kvr::dx
