// What IDirect3DDevice9::CreateVertexShader / CreatePixelShader take in this layer: not D3D
// bytecode but a blob that the D3DX layer's effect compiler writes. The device keeps Direct3D 9's
// register model, so the effect framework allocates registers exactly as Direct3D does:
//  - float constants: the GLSL reads them from one std140 uniform block, "KvrConstantsVS" (256
//    registers) or "KvrConstantsPS" (224 registers), laid out as vec4 registers c0, c1, ... The
//    device uploads the registers set by Set{Vertex,Pixel}ShaderConstantF into it before each draw.
//  - samplers: "uniform sampler2D|samplerCube|sampler2DShadow kvr_s<N>;" reads sampler stage N
//    (vertex shaders: kvr_vs<N> reads D3DVERTEXTEXTURESAMPLER0 + N).
//  - vertex inputs: "in <type> kvr_in_<usage>_<index>;" with the D3DDECLUSAGE number and usage index,
//    bound to the matching element of the current vertex declaration (missing elements read 0,0,0,1).
//  - vertex outputs / pixel inputs: any names, matched by GL at link time; the vertex shader writes
//    gl_Position in Direct3D clip space (z 0..w, pixel centres at integers); the device adds the
//    half-pixel shift, the y flip for top-down targets and the depth remap itself.
//  - pixel outputs: "out vec4 kvr_out_<N>;" for COLOR<N>.
#pragma once

#include <cstdint>

enum KvrShaderStage : uint32_t { KVR_SHADER_VERTEX = 1, KVR_SHADER_PIXEL = 2 };

struct KvrShaderBlobHeader {
  uint32_t magic;          // KVR_SHADER_BLOB_MAGIC
  uint32_t stage;          // KvrShaderStage
  uint32_t version;        // D3D version token, e.g. 0xFFFE0300 (vs_3_0), 0xFFFF0300 (ps_3_0)
  uint32_t glslBytes;      // length of the GLSL 330 core source that follows, without a NUL
  uint32_t constantCount;  // float registers the shader reads (0..256)
};
// The GLSL source follows the header directly.

inline constexpr uint32_t KVR_SHADER_BLOB_MAGIC = 0x5352564Bu;  // "KVRS"
