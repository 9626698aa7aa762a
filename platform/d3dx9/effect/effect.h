// ID3DXEffect and ID3DXEffectPool of this layer. Parameter values live on the CPU in D3DX's
// packed layout; BeginPass and CommitChanges turn them into device calls: state assignments,
// shader constants (std140 register images from the compiled shaders' reflection), textures
// and sampler states.
#pragma once

#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "effect/effect_desc.h"
#include "effect/hlsl_compiler.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvr::dx {

// The value of one parameter (shared ones are held by the pool and seen by every pooled effect).
struct ParamValue {
  std::vector<DWORD> words;                      // packed layout of numeric and struct values
  std::vector<IDirect3DBaseTexture9*> textures;  // one per element of a texture parameter (referenced)
  ~ParamValue();
};

// What a handle names. Its first bytes read as a string no parameter can be called, so a
// handle mistaken for a name fails the lookup instead of reading stray memory.
struct HandleObject {
  char tag[8] = {'\x01', 'k', 'v', 'r', 'h', 0, 0, 0};
  enum Kind { Parameter, Technique, Pass, Annotation } kind = Parameter;
  const void* owner = nullptr;  // the effect or the pool that issued it
  int index = -1;               // parameter (pool: shared entry), technique or annotation
  int element = -1;             // array element of a parameter, -1 for the whole
  int pass = -1;
};

// Issues handles and remembers every live one, so any effect can tell a foreign handle from a name.
class HandleTable {
 public:
  explicit HandleTable(const void* owner) : owner_(owner) {}
  ~HandleTable();
  D3DXHANDLE Get(HandleObject::Kind kind, int index, int element = -1, int pass = -1);
  static const HandleObject* Find(D3DXHANDLE h);  // null when h is not a live handle

 private:
  const void* owner_;
  std::map<std::tuple<int, int, int, int>, std::unique_ptr<HandleObject>> handles_;
};

// Forgets the compiled programs kept by source (benchmarks measure cold creation with it).
void ClearShaderCache();

class EffectPool final : public ID3DXEffectPool {
 public:
  EffectPool();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  struct Shared {
    std::string name;
    std::string type;  // spelling and element count must agree across effects
    UINT elements;
    std::shared_ptr<ParamValue> value;
  };
  // Joins a shared declaration: the first one sets the initial value; -1 on a type mismatch.
  int Join(const ParamDesc& desc, const std::shared_ptr<ParamValue>& initial);
  const Shared& Entry(int index) const { return shared_[index]; }
  HandleTable& Handles() { return handles_; }

 private:
  std::atomic<ULONG> refs_{1};
  std::vector<Shared> shared_;
  HandleTable handles_;
};

class Effect final : public ID3DXEffect {
 public:
  struct Param {
    ParamDesc desc;
    std::shared_ptr<ParamValue> value;
    int sharedIndex = -1;  // entry in the pool
  };
  struct Shader {
    CompiledShader compiled;
    IUnknown* object = nullptr;  // IDirect3DVertexShader9 / IDirect3DPixelShader9
  };

  // Takes the parsed effect and its compiled shaders (indexed like desc.shaders).
  Effect(IDirect3DDevice9* device, EffectPool* pool, EffectDesc desc, std::vector<Param> params,
         std::vector<Shader> shaders);
  ~Effect();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT GetDesc(D3DXEFFECT_DESC* desc) override;
  HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) override;
  HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) override;
  HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) override;
  D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) override;
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) override;
  D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) override;
  D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) override;
  D3DXHANDLE GetTechnique(UINT index) override;
  D3DXHANDLE GetTechniqueByName(LPCSTR name) override;
  D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) override;
  D3DXHANDLE GetPassByName(D3DXHANDLE technique, LPCSTR name) override;
  D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) override;
  D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) override;

  HRESULT SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes) override;
  HRESULT GetValue(D3DXHANDLE parameter, LPVOID data, UINT bytes) override;
  HRESULT SetBool(D3DXHANDLE parameter, BOOL value) override;
  HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) override { return GetBoolArray(parameter, value, 1); }
  HRESULT SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count) override;
  HRESULT GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count) override;
  HRESULT SetInt(D3DXHANDLE parameter, INT value) override;
  HRESULT GetInt(D3DXHANDLE parameter, INT* value) override { return GetIntArray(parameter, value, 1); }
  HRESULT SetIntArray(D3DXHANDLE parameter, const INT* values, UINT count) override;
  HRESULT GetIntArray(D3DXHANDLE parameter, INT* values, UINT count) override;
  HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) override;
  HRESULT GetFloat(D3DXHANDLE parameter, FLOAT* value) override { return GetFloatArray(parameter, value, 1); }
  HRESULT SetFloatArray(D3DXHANDLE parameter, const FLOAT* values, UINT count) override;
  HRESULT GetFloatArray(D3DXHANDLE parameter, FLOAT* values, UINT count) override;
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) override;
  HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) override;
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override;
  HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) override;
  HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) override;
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) override;

  HRESULT SetTechnique(D3DXHANDLE technique) override;
  D3DXHANDLE GetCurrentTechnique() override;
  HRESULT ValidateTechnique(D3DXHANDLE technique) override;
  HRESULT Begin(UINT* passes, DWORD flags) override;
  HRESULT BeginPass(UINT pass) override;
  HRESULT CommitChanges() override;
  HRESULT EndPass() override;
  HRESULT End() override;

  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetPool(ID3DXEffectPool** pool) override;
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }

 private:
  // A resolved parameter reference: which parameter, and which words/elements of it.
  struct Ref {
    int param = -1;
    int element = -1;
    Param* p = nullptr;
    UINT firstWord = 0, words = 0;  // range in the packed value
    UINT firstElement = 0, elementCount = 1;
  };
  bool Resolve(D3DXHANDLE h, Ref* ref);
  // Puts the call in the Direct3D 9 layer's call trace as "ID3DXEffect::Method(args)" (args()
  // builds the text only while the trace records) and answers a result injected there for the
  // method (true: the call returns *hr and does nothing).
  template <typename Args>
  bool Intercept(const char* method, Args args, HRESULT* hr) {
    if (KvrD3D9CallLogOn(recordingDevice_)) KvrD3D9AppendCallLog((std::string(method) + '(' + args() + ')').c_str());
    return KvrD3D9TakeInjectedResult(method, hr) != FALSE;
  }
  bool InterceptParam(const char* method, D3DXHANDLE parameter, HRESULT* hr) {
    return Intercept(method, [&] { return ParamName(parameter); }, hr);
  }
  std::string ParamName(D3DXHANDLE h);  // "name", "name[2]", or what a bad handle is
  HRESULT WriteBools(D3DXHANDLE h, const BOOL* values, UINT count);
  HRESULT WriteInts(D3DXHANDLE h, const INT* values, UINT count);
  HRESULT WriteFloats(D3DXHANDLE h, const FLOAT* values, UINT count);
  HRESULT WriteMatrix(D3DXHANDLE h, const D3DXMATRIX* m);
  int ResolveTechnique(D3DXHANDLE h);
  int FindParam(const std::string& name) const;
  D3DXHANDLE ParamHandle(int param, int element);

  // Pass application (effect_passes.cpp).
  DWORD StateValue(const StateAssignment& s) const;
  void ApplyState(const StateAssignment& s);
  void ApplyPass(bool statesToo);
  void UploadConstants(const Shader& shader);
  void BindSamplers(const Shader& shader);
  void SaveStates();
  void RestoreStates();

  std::atomic<ULONG> refs_{1};
  IDirect3DDevice9* device_;
  bool recordingDevice_;  // its calls are always traced
  EffectPool* pool_;
  EffectDesc desc_;
  std::vector<Param> params_;
  std::vector<Shader> shaders_;
  HandleTable handles_;
  std::map<std::string, int> paramIndex_;  // by name, for the per-draw lookups
  int technique_ = -1;
  bool begun_ = false;
  int pass_ = -1;
  bool saveState_ = false;
  struct Saved {
    StateGroup group;
    DWORD index, id, value;
    IUnknown* object;  // textures and shaders (referenced)
  };
  std::vector<Saved> saved_;
};

}  // namespace kvr::dx
