// Creation of the largest 3D effect variant the renderer compiles (Phong, normal map, every
// texture, 4/32 shadow taps), split into preprocessing and parsing, glslang (HLSL -> SPIR-V),
// SPIRV-Cross (SPIR-V -> GLSL) and the whole creation on the GL device including the GL
// compile and the link of every pass. Goal: each under 150 ms per variant.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <d3dx9.h>
#include <kvr_win32_host.h>

#include "effect/effect.h"
#include "effect/effect_parser.h"
#include "effect/hlsl_compiler.h"
#include "effect_fixtures.h"

#include <cstdlib>

namespace {

using namespace kvr::dx;

// Only these fields are raised; every other field keeps VariantDesc's default.
test::VariantDesc Largest() {
  test::VariantDesc d;
  d.lighting_model = 2;
  d.normal_technique = 1;
  d.specular_texture_type = d.normal_tex_type = d.height_texture_type = 1;
  return d;
}

// An in-memory source: the main text is one include line, and the preprocessor resolves "effect
// definition" through the fixture's include map.
struct Source {
  test::FixtureIncludes includes;
  std::vector<std::pair<std::string, std::string>> macros;
  std::string main = "#include \"effect definition\"\n";
  Source() {
    includes.files["effect definition"] = Largest().Definition();
    macros = Largest().Macros();
  }
  // Runs the preprocessor afresh on each call. The macros and includes are filled in the
  // constructor, so they must be ready first.
  PreprocessResult Preprocessed() { return Preprocess("3D.fx", main.data(), main.size(), macros, &includes.source); }
};

void BM_PreprocessAndParse(benchmark::State& state) {
  Source src;
  // Preprocessing and parsing are both timed. desc and errors are recreated each iteration, so no
  // iteration parses into earlier results.
  for (auto _ : state) {
    PreprocessResult pp = src.Preprocessed();
    EffectDesc desc;
    std::string errors;
    if (FAILED(pp.result) || !ParseEffect(pp, &desc, &errors)) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(desc.shaders.size());
  }
}
BENCHMARK(BM_PreprocessAndParse)->Unit(benchmark::kMillisecond);

void BM_Glslang(benchmark::State& state) {
  Source src;
  // Preprocessing and parsing happen once, untimed, and their success is not checked. Only the
  // HLSL-to-SPIR-V step for every shader is timed.
  PreprocessResult pp = src.Preprocessed();
  EffectDesc desc;
  std::string errors;
  ParseEffect(pp, &desc, &errors);
  for (auto _ : state) {
    for (const ShaderObject& s : desc.shaders) {
      std::vector<uint32_t> spirv;
      if (!HlslToSpirv(desc, s, pp, &spirv, &errors)) state.SkipWithError("glslang failed");
    }
  }
  state.counters["shaders"] = static_cast<double>(desc.shaders.size());
}
BENCHMARK(BM_Glslang)->Unit(benchmark::kMillisecond);

void BM_SpirvCross(benchmark::State& state) {
  Source src;
  PreprocessResult pp = src.Preprocessed();
  EffectDesc desc;
  std::string errors;
  ParseEffect(pp, &desc, &errors);
  // SPIR-V is produced once before the loop. spirv[i] belongs to desc.shaders[i], so the two
  // indices must stay aligned.
  std::vector<std::vector<uint32_t>> spirv(desc.shaders.size());
  for (size_t i = 0; i < desc.shaders.size(); ++i) HlslToSpirv(desc, desc.shaders[i], pp, &spirv[i], &errors);
  for (auto _ : state) {
    for (size_t i = 0; i < desc.shaders.size(); ++i) {
      CompiledShader out;
      if (!SpirvToGlsl(spirv[i], desc.shaders[i], pp, &out, &errors)) state.SkipWithError("SPIRV-Cross failed");
    }
  }
}
BENCHMARK(BM_SpirvCross)->Unit(benchmark::kMillisecond);

// Serves includes from the fixture map and fails with E_FAIL for unknown names. The data points
// into a string the map owns, so Close has nothing to free and the pointer stays valid while the
// Include lives.
struct Include final : ID3DXInclude {
  test::FixtureIncludes files;
  HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* n) override {
    auto it = files.files.find(name);
    if (it == files.files.end()) return E_FAIL;
    *data = it->second.data();
    *n = static_cast<UINT>(it->second.size());
    return S_OK;
  }
  HRESULT Close(LPCVOID) override { return S_OK; }
};

// Whole creation on the GL device, cold (no cached program), then one draw per pass (GL link).
void BM_CreateOnDeviceAndLink(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no video");
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  HWND hwnd = KvrCreateWindowHandle(window, WS_OVERLAPPEDWINDOW);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = 64;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = hwnd;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24X8;
  IDirect3DDevice9* device = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
    return state.SkipWithError("no device");
  // Three float3 elements at offsets 0, 12 and 24, a float3 normal at 36, and a float2 at 48 give
  // 56 bytes. That is the 14 floats per vertex used by vertices and the DrawPrimitiveUP stride.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_BINORMAL, 0},
                                        {0, 36, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 48, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  device->CreateVertexDeclaration(elements, &decl);
  ID3DXEffectPool* pool = nullptr;
  D3DXCreateEffectPool(&pool);
  Include include;
  include.files.files["effect definition"] = Largest().Definition();
  auto pairs = Largest().Macros();
  std::vector<D3DXMACRO> macros;
  // The list must end with a null entry. The names and values point into the strings in pairs,
  // which must outlive macros.
  for (auto& p : pairs) macros.push_back({p.first.c_str(), p.second.c_str()});
  macros.push_back({nullptr, nullptr});
  const char* text = "#include \"effect definition\"\n";
  // One all-zero, degenerate triangle; the draw is there to make each pass's program link, not to
  // draw pixels.
  float vertices[3 * 14] = {};
  for (auto _ : state) {
    // Clearing the cache each iteration keeps every creation cold.
    ClearShaderCache();
    ID3DXEffect* effect = nullptr;
    if (FAILED(D3DXCreateEffect(device, text, static_cast<UINT>(strlen(text)), macros.data(), &include, 0xC00, pool,
                                &effect, nullptr))) {
      state.SkipWithError("creation failed");
      // The loop is left at once, so no draw is attempted with a null effect.
      break;
    }
    device->BeginScene();
    device->SetVertexDeclaration(decl);
    effect->SetTechnique("SM_3_0");
    UINT passes = 0;
    effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    for (UINT p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 14 * sizeof(float));
      effect->EndPass();
    }
    effect->End();
    device->EndScene();
    effect->Release();
  }
  device->SetVertexDeclaration(nullptr);
  decl->Release();
  pool->Release();
  device->Release();
  d3d->Release();
  KvrDestroyWindowHandle(hwnd);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// A fixed five iterations, because each cold creation takes a long time.
BENCHMARK(BM_CreateOnDeviceAndLink)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
