// 3D effect variants: one compilation of the shader library per CEffect3DDesc, with the
// description as macros and a generated "effect definition" that decides which shader pairs
// and passes exist. Variants are compiled once per device and cached; a failed compilation is
// cached with its code and never handed out as working.
#include <algorithm>
#include <cstring>
#include <string>

#include "CKVRRenderer.h"
#include "renderer_log.h"

namespace {

// Cap on sm_overall_sample_count, applied by GetEffect3D before the count becomes a macro; a
// request of 100 compiles as 32.
constexpr uint32_t SM_MAX_SAMPLES = 32;

// Serves "effect definition" from memory and the library's include files from the plugin's
// RCFXH resources, by byte count (resource data carries no terminator).
class IncludeHandler : public ID3DXInclude {
 public:
  // The handler owns the definition text, so the pointer Open hands out for it stays valid while
  // the handler lives, which covers the whole compilation in the constructor below.
  IncludeHandler(HMODULE module, std::string definition) : module_(module), definition_(std::move(definition)) {}

  // D3DX calls this for each #include. The include type and parent data are ignored, so the lookup
  // goes by the exact, case-sensitive file name alone.
  HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    if (!name || !data || !bytes) return E_FAIL;
    // This is the generated text of BuildEffectDefinition, served without a terminator because
    // bytes counts only its characters.
    if (std::strcmp(name, "effect definition") == 0) {
      *data = definition_.data();
      *bytes = static_cast<UINT>(definition_.size());
      return S_OK;
    }
    // Maps each header name to its RCFXH resource id; a name not in this table fails the include
    // and with it the compilation.
    static const struct {
      const char* name;
      int id;
    } kFiles[] = {
        {"defines.fxh", 110},      {"enums.fxh", 111},         {"shared variables.fxh", 112},
        {"samplers.fxh", 113},     {"lighting.fxh", 114},      {"rnd rot matrix.fxh", 115},
        {"shadow.fxh", 116},       {"normal.fxh", 117},        {"height.fxh", 118},
        {"3D IO structs.fxh", 119}, {"3D vs.fxh", 120},        {"3D ps.fxh", 121},
        {"3D.fxh", 102},
    };
    for (const auto& file : kFiles) {
      if (std::strcmp(name, file.name) != 0) continue;
      HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(file.id), "RCFXH");
      if (!found) return E_FAIL;
      HGLOBAL loaded = LoadResource(module_, found);
      if (!loaded) return E_FAIL;
      // Resource memory belongs to the loaded module and needs no freeing, so Close has nothing to
      // undo.
      LPVOID locked = LockResource(loaded);
      const DWORD size = SizeofResource(module_, found);
      // An empty resource is treated as a missing one.
      if (!locked || size == 0) return E_FAIL;
      *data = locked;
      *bytes = size;
      return S_OK;
    }
    return E_FAIL;
  }

  HRESULT Close(LPCVOID) override { return S_OK; }

 private:
  HMODULE module_;
  std::string definition_;
};

}  // namespace

// Compiles resource 102 with the description as ten macros and reports the outcome through result.
// On failure effect stays null, so IsUsable is false.
CEffect_3D::CEffect_3D(CKVRRenderer& renderer, const CEffect3DDesc& desc, HRESULT& result) {
  IncludeHandler includes(renderer.GetModule(), BuildEffectDefinition(desc));
  const int64_t values[10] = {desc.lighting_model,           desc.normal_technique,
                              desc.parallax_technique,       desc.ambient_diffuse_texture_type,
                              desc.specular_texture_type,    desc.normal_tex_type,
                              desc.height_texture_type,      desc.active_light_count,
                              desc.sm_estimate_sample_count, desc.sm_overall_sample_count};
  static const char* const kNames[10] = {"lighting_model",          "normal_technique",
                                         "parallax_technique",      "ambient_diffuse_texture_type",
                                         "specular_texture_type",   "normal_tex_type",
                                         "height_texture_type",     "active_light_count",
                                         "sm_estimate_sample_count", "sm_overall_sample_count"};
  // Twelve bytes fit the longest value that can be printed, -2147483648, plus its terminator.
  char buffers[10][12];
  D3DXMACRO macros[11];
  for (int i = 0; i < 10; ++i) {
    std::snprintf(buffers[i], sizeof buffers[i], "%lld", static_cast<long long>(values[i]));
    macros[i] = {kNames[i], buffers[i]};
  }
  // D3DX reads the macro array up to an entry with a null name.
  macros[10] = {nullptr, nullptr};

  ID3DXBuffer* messages = nullptr;
  // The effect is created in the renderer's effect pool, so parameters declared shared are common
  // to every effect of that pool.
  result = D3DXCreateEffectFromResourceA(renderer.GetDevice(), renderer.GetModule(), MAKEINTRESOURCEA(102), macros,
                                         &includes, D3DXFX_NOT_CLONEABLE | D3DXSHADER_PREFER_FLOW_CONTROL,
                                         renderer.GetEffectPool(), &effect, &messages);
  // Messages are logged on success as well, so warnings also reach the log.
  LogCompilationMessages(renderer.GetLogger(), messages);
  if (FAILED(result)) {
    effect = nullptr;
    KVR_REPORT(renderer.GetLogger(), LOG_ERROR, result, "failure to create effect \"3D.fx\"");
    return;
  }
  // Without this technique the variant cannot draw, so its absence counts as a failure even though
  // compilation succeeded.
  SM_3_0 = effect->GetTechniqueByName("SM_3_0");
  if (!SM_3_0) {
    KVR_REPORT(renderer.GetLogger(), LOG_ERROR, E_FAIL, "failure to get technique \"SM_3_0\" from effect \"3D.fx\"");
    result = E_FAIL;
  }
}

// Returns the cached or newly compiled variant for the clamped description. It returns null
// whenever result is a failure, including a failure cached by an earlier call.
std::shared_ptr<CEffect_3D> CKVRRenderer::GetEffect3D(const CEffect3DDesc& requested, HRESULT& result) {
  result = E_FAIL;
  if (!device) {
    NoDevice(__FILE__, __LINE__);
    return nullptr;
  }
  // Values outside the effects' enumerations are refused, not compiled.
  const auto inRange = [](int64_t value, int64_t last) { return value >= 0 && value <= last; };
  // Only these seven fields are range-checked; active_light_count is passed through as given, and
  // the two sample counts are clamped below instead.
  if (!inRange(requested.lighting_model, 2) || !inRange(requested.normal_technique, 2) ||
      !inRange(requested.parallax_technique, 2) || !inRange(requested.ambient_diffuse_texture_type, 1) ||
      !inRange(requested.specular_texture_type, 1) || !inRange(requested.normal_tex_type, 1) ||
      !inRange(requested.height_texture_type, 1)) {
    result = E_INVALIDARG;
    return nullptr;
  }
  // The shaders' tap array holds SM_MAX_SAMPLES; the estimate never exceeds the overall count.
  CEffect3DDesc desc = requested;
  // Clamping happens before the lookup, so requests that differ only above the cap share one
  // entry. For example, overall 100 and estimate 50 both become 32.
  desc.sm_overall_sample_count = std::min(desc.sm_overall_sample_count, SM_MAX_SAMPLES);
  desc.sm_estimate_sample_count = std::min(desc.sm_estimate_sample_count, desc.sm_overall_sample_count);

  auto found = effect3D_cache.find(desc);
  if (found != effect3D_cache.end()) {
    result = found->second.result;
    // A cached failure is returned as it is, without recompiling.
    return SUCCEEDED(result) ? found->second.variant : nullptr;
  }
  Effect3DEntry entry;
  auto variant = std::make_shared<CEffect_3D>(*this, desc, entry.result);
  // An unusable variant is dropped here, which releases its effect, while its failure code stays
  // in the cache.
  if (SUCCEEDED(entry.result) && variant->IsUsable()) {
    entry.variant = variant;
  } else if (SUCCEEDED(entry.result)) {
    entry.result = E_FAIL;
  }
  // Failures are stored too, so a description that does not compile is compiled only once per
  // cache.
  effect3D_cache.emplace(desc, entry);
  result = entry.result;
  return entry.variant;
}
