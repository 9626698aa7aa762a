// GL programs: the wrapped sources of shader objects (the clip-space fix-up, point size and alpha
// test around the shader's own main), the generated fixed-function vertex and pixel shaders, and
// the linked pairs the device caches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gl_api.h"
#include "resources.h"

namespace kvr_d3d9 {

// Fixed-function vertex processing: pre-transformed or transformed by world x view x projection.
struct FfpVertexKey {
  bool pretransformed = false;
  bool hasColor0 = false, hasColor1 = false;
  uint32_t varyings = 0x3FF;  // the kvr_v_* outputs the pixel stage reads (bits as FfpPixelKey)
};

enum TextureKind : uint8_t { kNoTexture = 0, kTexture2D = 1, kTextureCube = 2, kTextureShadow = 3 };

// The texture stages up to the first disabled colour operation, and which varyings exist.
struct FfpPixelKey {
  struct Stage {
    uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3], resultArg, texCoord;
    TextureKind texture;
  };
  Stage stages[8];
  uint32_t count = 0;
  uint32_t varyings = 0xFFFFFFFF;  // kvr_v_COLOR0/1, kvr_v_TEXCOORD0..7 the vertex stage writes
  // Programs are specialised on two states because software GL pays for what a shader might do
  // on every pixel: without alpha test there is no discard, and a texture factor of 0 (the 2D
  // passes' usual one) folds away.
  bool alphaTest = true;
  bool zeroFactor = false;
};

// What picks a linked program: the shader objects by serial (0: generated), and for generated
// stages their keys. Plain bytes, zeroed before they are filled, so that equality and the hash
// are byte compares; the device builds one per draw and compares it with the last one first.
struct ProgramKey {
  uint64_t vertexSerial, pixelSerial;
  uint32_t vertexVaryings, pixelVaryings, stageCount;
  uint8_t vertexFlags, pixelFlags, unused[2];
  FfpPixelKey::Stage stages[8];

  ProgramKey();
  void SetVertex(const FfpVertexKey& key);
  void SetPixel(const FfpPixelKey& key);
  bool operator==(const ProgramKey& other) const;
};
struct ProgramKeyHash {
  size_t operator()(const ProgramKey& key) const;
};

std::string WrapVertexShader(const std::string& glsl, bool writesPointSize);
std::string WrapPixelShader(const std::string& glsl);
std::string FfpVertexShader(const FfpVertexKey& key);
std::string FfpPixelShader(const FfpPixelKey& key);

struct Program {
  GLuint id = 0;
  struct Attribute {
    GLint location;
    uint8_t usage, index;
  };
  std::vector<Attribute> attributes;
  GLint clipFix = -1, pointSize = -1, alphaFunc = -1, alphaRef = -1, textureFactor = -1, worldViewProj = -1,
        viewport = -1, fragmentRows = -1;
  GLint vsBlockBytes = 0, psBlockBytes = 0;
  uint32_t samplers = 0;  // slots read: pixel stages 0..15, vertex samplers 16..19
  uint32_t comparisonSamplers = 0;  // the slots declared as shadow (depth comparison) samplers
  uint32_t reportedPlainDepth = 0;  // slots already reported for a depth texture on a plain sampler
  uint64_t vertexSerial = 0, pixelSerial = 0;
  // Values last uploaded, so unchanged uniforms cost nothing.
  float lastClipFix[4] = {1e30f, 0, 0, 0};
  float lastFragmentRows[2] = {1e30f, 0};
  float lastPointSize = -1, lastAlphaRef = -1;
  GLint lastAlphaFunc = -1;
  DWORD lastTextureFactor = 0;
  bool textureFactorSet = false;
  float lastViewport[4] = {-1, -1, -1, -1};
};

// Compiles one stage; 0 and the log on failure.
GLuint CompileStage(const GlApi& gl, GLenum type, const std::string& source, std::string* log);
// Links a pair and reads back what the device binds; null and the log on failure.
Program* LinkProgram(const GlApi& gl, GLuint vertex, GLuint pixel, std::string* log);

}  // namespace kvr_d3d9
