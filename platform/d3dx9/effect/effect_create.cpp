// Effect creation: preprocess, parse, join the pool, compile every shader object (programs are
// cached in memory by their preprocessed source, entry, profile and arguments, so by macro set
// too), create the device shaders.
#include "buffer.h"
#include "effect/effect.h"
#include "effect/effect_parser.h"
#include "effect/leftover_folder.h"
#include "effect/preprocessor.h"

#include <windows.h>

#include <mutex>
#include <new>
#include <unordered_map>

namespace kvr::dx {
namespace {

// A function-local static, so the mutex exists on first use whatever order static objects are
// initialised in; it guards every access to Cache().
std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
// The process-wide store of compiled programs, shared by every effect and device and keyed by the
// string CompileCached builds. Lookups hand out copies, so clearing it leaves existing effects
// untouched.
std::unordered_map<std::string, CompiledShader>& Cache() {
  static std::unordered_map<std::string, CompiledShader> cache;
  return cache;
}

// Two unrelated 64-bit hashes (FNV-1a and a multiply-xorshift) of the text, and its length: the key stays small while
// the preprocessed sources (tens of kilobytes each) are not kept.
std::string SourceKey(const std::string& text) {
  // a starts at the FNV-1a 64-bit offset basis; b starts at the same constant with its two 32-bit
  // halves swapped, so the two hashes never begin equal.
  uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
  for (unsigned char c : text) {
    // FNV-1a step: xor in the byte, then multiply by the 64-bit FNV prime.
    a = (a ^ c) * 0x100000001b3ull;
    // The second hash adds the byte, multiplies by an odd constant and folds the high bits down,
    // so its collisions do not line up with those of a.
    b = (b + c) * 0x9e3779b185ebca87ull;
    b ^= b >> 29;
  }
  // The key is both hashes and the length in decimal, joined by ':', which keeps it a few dozen
  // bytes long whatever the source size.
  return std::to_string(a) + ":" + std::to_string(b) + ":" + std::to_string(text.size());
}

// Answers a compiled program, from the cache or from a fresh compile; true on success. Compiler
// messages are appended to *messages, and a cache hit adds none.
bool CompileCached(const EffectDesc& desc, const ShaderObject& shader, const PreprocessResult& pp,
                   CompiledShader* out, std::string* messages) {
  // Parts are separated by NUL bytes, so profile "ab" with entry "c" and profile "a" with entry
  // "bc" give different keys.
  std::string key = shader.profile + '\0' + shader.entry + '\0';
  for (const std::string& a : shader.arguments) key += a + '\0';
  // Hashes desc.hlsl, the text after the parser has blanked effect-only constructs. Two effects
  // that differ only in techniques, annotations or non-static initial values therefore share
  // entries.
  key += SourceKey(desc.hlsl);
  {
    // The lock covers only the lookup and is released before compiling, so compiles run in
    // parallel; two threads may compile the same key at once.
    std::lock_guard<std::mutex> lock(CacheMutex());
    auto it = Cache().find(key);
    if (it != Cache().end()) {
      *out = it->second;
      return true;
    }
  }
  // Kept apart from *messages so that only this compile's output decides whether the result is
  // cached.
  std::string local;
  bool ok = CompileShaderObject(desc, shader, pp, out, &local);
  *messages += local;
  // Programs with warnings are compiled again so that every creation reports them.
  if (ok && local.empty()) {
    // Failed compiles are never cached either, so they are retried on every creation.
    std::lock_guard<std::mutex> lock(CacheMutex());
    // emplace does nothing when another thread already stored this key, and the first stored
    // program stays.
    Cache().emplace(std::move(key), *out);
  }
  return ok;
}

// Every exit after preprocessing goes through here: *errors becomes a text buffer of all messages,
// or null when there are none, and hr is passed through unchanged.
HRESULT Finish(HRESULT hr, const std::string& messages, ID3DXBuffer** errors) {
  if (errors) *errors = messages.empty() ? nullptr : MakeTextBuffer(messages);
  return hr;
}

}  // namespace

void ClearShaderCache() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  Cache().clear();
}

}  // namespace kvr::dx

using kvr::dx::Effect;
using kvr::dx::EffectPool;

// The pool starts with one reference, and that reference belongs to the caller.
extern "C" HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool) {
  if (!pool) return D3DERR_INVALIDCALL;
  *pool = new (std::nothrow) EffectPool();
  // nothrow new turns an allocation failure into E_OUTOFMEMORY instead of an exception crossing
  // the C boundary.
  return *pool ? S_OK : E_OUTOFMEMORY;
}

extern "C" HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT bytes, const D3DXMACRO* defines,
                                    ID3DXInclude* include, DWORD, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                    ID3DXBuffer** errors) {
  using namespace kvr::dx;
  RemoveLeftoverFolder();
  // Cleared before the argument check, so the caller never reads a stale pointer, even after
  // D3DERR_INVALIDCALL.
  if (errors) *errors = nullptr;
  if (!device || !data || !effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  std::vector<std::pair<std::string, std::string>> macros;
  // The list ends at the first entry whose Name is null; a null Definition becomes "", and null
  // defines gives no macros.
  for (const D3DXMACRO* m = defines; m && m->Name; ++m) macros.emplace_back(m->Name, m->Definition ? m->Definition : "");

  IncludeSource source;
  if (include) {
    // Adapts ID3DXInclude to the preprocessor's callbacks; the system flag chooses D3DXINC_SYSTEM
    // or D3DXINC_LOCAL.
    source.open = [include](const std::string& name, bool system, const void* parent, const void** out, UINT* n) {
      return include->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), parent, out, n);
    };
    source.close = [include](const void* d) { include->Close(d); };
  }
  PreprocessResult pp = Preprocess("effect", static_cast<const char*>(data), bytes, macros, include ? &source : nullptr);
  std::string messages = pp.errors;
  if (FAILED(pp.result)) return Finish(pp.result, messages, errors);

  EffectDesc desc;
  if (!ParseEffect(pp, &desc, &messages)) return Finish(E_FAIL, messages, errors);

  // pool is taken to be one made by D3DXCreateEffectPool; a null pool makes every shared parameter
  // a plain one.
  auto* effectPool = static_cast<EffectPool*>(pool);
  std::vector<Effect::Param> params;
  for (const ParamDesc& p : desc.params) {
    Effect::Param param;
    param.desc = p;
    auto value = std::make_shared<ParamValue>();
    // Numeric and struct parameters get TotalWords zero words and objects get none; for example
    // float4x3 m[2] gets 12 × 2 = 24 words.
    value->words.assign(p.type.IsNumeric() || p.type.base == BaseType::Struct ? p.TotalWords() : 0, 0);
    // The initial words are copied up to the shorter of the two lengths; the rest stays zero, and
    // an empty initial leaves every word zero.
    std::copy(p.initial.begin(), p.initial.begin() + std::min(p.initial.size(), value->words.size()), value->words.begin());
    // One null slot per element: texture t[4] gets 4 slots, and a non-array texture gets 1.
    if (p.type.IsTexture()) value->textures.assign(p.elements ? p.elements : 1, nullptr);
    if (p.shared && effectPool) {
      param.sharedIndex = effectPool->Join(p, value);
      if (param.sharedIndex < 0) {
        messages += pp.Where(p.line) + ": error: shared parameter '" + p.name + "' was declared with another type by an effect of the pool\n";
        return Finish(E_FAIL, messages, errors);
      }
      // The pool's value replaces the one just built. If an earlier effect joined first, its
      // value, including anything set since, wins and this initial value is dropped.
      value = effectPool->Entry(param.sharedIndex).value;
    }
    param.value = value;
    params.push_back(std::move(param));
  }

  // Sized like desc.shaders, so the indices in StateValue::shader stay valid even for NULL
  // entries.
  std::vector<Effect::Shader> shaders(desc.shaders.size());
  bool ok = true;
  for (size_t i = 0; i < desc.shaders.size(); ++i) {
    // The loop keeps going after a failure, so the errors of every shader are reported together.
    if (desc.shaders[i].profile.empty()) continue;  // "= NULL"
    if (!CompileCached(desc, desc.shaders[i], pp, &shaders[i].compiled, &messages)) ok = false;
  }
  if (!ok) return Finish(E_FAIL, messages, errors);

  HRESULT hr = S_OK;
  for (Effect::Shader& s : shaders) {
    // Shaders that were never compiled, the "= NULL" ones, get no device object.
    if (s.compiled.glsl.empty()) continue;
    std::vector<uint8_t> blob = MakeShaderBlob(s.compiled);
    // The create calls take a DWORD pointer, so the blob is copied into words rounded up; a
    // 10-byte blob fills 3 words and the value-initialised tail stays zero.
    std::vector<DWORD> aligned((blob.size() + 3) / 4);
    std::memcpy(aligned.data(), blob.data(), blob.size());
    if (s.compiled.pixel) {
      IDirect3DPixelShader9* ps = nullptr;
      hr = device->CreatePixelShader(aligned.data(), &ps);
      s.object = ps;
    } else {
      IDirect3DVertexShader9* vs = nullptr;
      hr = device->CreateVertexShader(aligned.data(), &vs);
      s.object = vs;
    }
    // Creation stops at the first shader the device refuses.
    if (FAILED(hr)) break;
  }
  if (FAILED(hr)) {
    // Releases every object created before the refusal, so a failed creation keeps no device
    // shaders.
    for (Effect::Shader& s : shaders)
      if (s.object) s.object->Release();
    messages += "effect: error: the device refused a shader\n";
    return Finish(hr, messages, errors);
  }
  *effect = new Effect(device, effectPool, std::move(desc), std::move(params), std::move(shaders));
  return Finish(S_OK, messages, errors);
}

extern "C" HRESULT D3DXCreateEffectFromResourceA(IDirect3DDevice9* device, HMODULE module, LPCSTR resource,
                                                 const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                                 ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors) {
  if (errors) *errors = nullptr;
  // Only RT_RCDATA resources are looked up.
  HRSRC found = FindResourceA(module, resource, RT_RCDATA);
  if (!found) return D3DXERR_INVALIDDATA;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  DWORD bytes = SizeofResource(module, found);
  if (!data) return D3DXERR_INVALIDDATA;
  // The resource bytes are passed as if they were effect text; flags are forwarded, and
  // D3DXCreateEffect ignores them.
  return D3DXCreateEffect(device, data, bytes, defines, include, flags, pool, effect, errors);
}
