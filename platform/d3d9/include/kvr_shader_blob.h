// What IDirect3DDevice9::CreateVertexShader / CreatePixelShader take in this layer: not D3D
// bytecode but a blob that the D3DX layer's effect compiler writes. The device keeps Direct3D 9's
// register model, so the effect framework allocates registers exactly as Direct3D does:
//  - float constants: the GLSL reads them from one std140 uniform block, "KvrConstantsVS" (256
//    registers) or "KvrConstantsPS" (224 registers), laid out as vec4 registers c0, c1, ... The
//    device uploads the registers set by Set{Vertex,Pixel}ShaderConstantF into it before each draw.
//    Give the block an instance name ("uniform KvrConstantsVS { vec4 c[256]; } kvr_vsc;"): members
//    of blocks without one share a namespace across the two stages, and GL refuses a program whose
//    vertex and pixel blocks both name a member "c" with different sizes.
//  - samplers: "uniform sampler2D|samplerCube|sampler2DShadow kvr_s<N>;" reads sampler stage N
//    (vertex shaders: kvr_vs<N> reads D3DVERTEXTEXTURESAMPLER0 + N).
//  - vertex inputs: "in <type> kvr_in_<usage>_<index>;" with the D3DDECLUSAGE number and usage index,
//    bound to the matching element of the current vertex declaration (missing elements read 0,0,0,1).
//  - vertex outputs / pixel inputs: "kvr_v_<SEMANTIC><index>" (kvr_v_COLOR0, kvr_v_TEXCOORD3,
//    kvr_v_NORMAL0, ...), so any vertex shader pairs with any pixel shader by semantic. The
//    fixed-function pixel stages (a vertex shader with no pixel shader) read kvr_v_COLOR0,
//    kvr_v_COLOR1 and kvr_v_TEXCOORD0..7 (vec4; those the vertex shader does not write read as
//    D3D9 defaults: diffuse 1, specular 0, texture coordinates 0).
//  - the vertex shader writes gl_Position in Direct3D clip space (z 0..w, pixel centres at
//    integers) and, for PSIZE, gl_PointSize; the device adds the half-pixel shift, the y flip for
//    top-down targets, the depth remap and the constant depth bias itself, and writes the
//    D3DRS_POINTSIZE state to gl_PointSize when the source never mentions gl_PointSize.
//  - pixel outputs: "out vec4 kvr_out_<N>;" for COLOR<N>; the device applies the alpha test to
//    kvr_out_0. VPOS is the shader's own business (gl_FragCoord.xy - 0.5): the device gives
//    gl_FragCoord and dFdy in top-down rows on every target, the window's included.
//  - the source starts with its "#version 330 core" line and defines "void main()" once: the
//    device renames that main and wraps it in its own (and adds "invariant gl_Position;").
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
