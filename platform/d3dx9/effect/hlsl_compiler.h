// Compiles one shader object of an effect: HLSL -> SPIR-V (glslang's HLSL front end, DX9
// samplers, semantic tags) -> GLSL 330 (SPIRV-Cross), then binds the result to the device's
// shader contract (kvr_shader_blob.h): constants in one std140 block of vec4 registers,
// samplers kvr_s<N>, inputs kvr_in_<usage>_<index>, outputs kvr_out_<N>, varyings by semantic.
#pragma once

#include "effect/effect_desc.h"
#include "effect/preprocessor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvr::dx {

// One member of the constant block as the compiled shader lays it out (std140).
struct UniformField {
  std::string name;
  uint32_t offset = 0;
  uint32_t elements = 0;  // 0: not an array
  uint32_t arrayStride = 0;
  uint32_t matrixStride = 0;
  bool rowMajor = false;     // GLSL layout(row_major)
  uint32_t glslColumns = 1;  // GLSL matNxM: N columns of M components
  uint32_t glslVecSize = 1;
  std::vector<UniformField> members;  // struct members
};

struct SamplerBinding {
  std::string name;  // the effect's sampler parameter
  uint32_t unit = 0;
};

struct CompiledShader {
  bool pixel = false;
  uint32_t version = 0;  // D3D version token
  std::string glsl;
  uint32_t constantBytes = 0;
  std::vector<UniformField> uniforms;
  std::vector<SamplerBinding> samplers;
};

// Register files of the device, in bytes.
inline constexpr uint32_t kVertexConstantBytes = 256 * 16;
inline constexpr uint32_t kPixelConstantBytes = 224 * 16;

// False on failure; `messages` receives errors and warnings located through `source`.
bool CompileShaderObject(const EffectDesc& effect, const ShaderObject& shader, const PreprocessResult& source,
                         CompiledShader* out, std::string* messages);

// Checks generated GLSL with glslang's GLSL 330 front end (for tests and the developer tool).
bool ValidateGlsl(const std::string& glsl, bool pixel, std::string* log);

// The blob that IDirect3DDevice9::Create{Vertex,Pixel}Shader takes.
std::vector<uint8_t> MakeShaderBlob(const CompiledShader& shader);

}  // namespace kvr::dx
