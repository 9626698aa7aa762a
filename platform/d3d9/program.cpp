// Source generation and linking for the device's GL programs.
#include "program.h"

#include <cstdio>
#include <cstring>

namespace kvr_d3d9 {

namespace {

// The epilogue every vertex stage ends with: Direct3D clip space to GL. Pixel centres move by
// half a pixel, y flips because targets are stored top row first (the window, which stores its
// bottom row first, is drawn with GL's upper-left clip origin), z goes from 0..w to -w..w, and
// the constant depth bias is added here so that it also reaches lines and points.
const char kVertexFixUp[] =
    "  vec4 kvr_p = gl_Position;\n"
    "  kvr_p.z += kvr_clipFix.z * kvr_p.w;\n"
    "  gl_Position = vec4(kvr_p.x + kvr_clipFix.x * kvr_p.w, -kvr_p.y + kvr_clipFix.y * kvr_p.w,\n"
    "                     2.0 * kvr_p.z - kvr_p.w, kvr_p.w);\n";

// What pixel shaders read of the target's rows: gl_FragCoord and dFdy in Direct3D's top-down
// rows whichever way the target stores them (kvr_rows: 1, 0 top-down; -1, height in the window).
const char kFragmentRows[] =
    "uniform vec2 kvr_rows;\n"
    "vec4 kvr_fragCoord;\n"
    "float kvr_dFdy(float v) { return kvr_rows.x * dFdy(v); }\n"
    "vec2 kvr_dFdy(vec2 v) { return kvr_rows.x * dFdy(v); }\n"
    "vec3 kvr_dFdy(vec3 v) { return kvr_rows.x * dFdy(v); }\n"
    "vec4 kvr_dFdy(vec4 v) { return kvr_rows.x * dFdy(v); }\n";

// The search resumes after the inserted text, so a replacement that contains `from` is not matched
// again. For example, "dFdy(" becomes "kvr_dFdy(", and the next search starts past that "dFdy(".
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// Put in front of every vertex stage, both wrapped shaders and fixed-function ones; the device
// sets these uniforms.
const char kVertexUniforms[] =
    "invariant gl_Position;\n"
    "uniform vec4 kvr_clipFix;\n"
    "uniform float kvr_pointSize;\n";

// Alpha test as Direct3D 9 does it: the 8-bit alpha against ALPHAREF with ALPHAFUNC.
const char kAlphaTest[] =
    "uniform int kvr_alphaFunc;\n"
    "uniform float kvr_alphaRef;\n"
    "void kvr_alpha_test(float a) {\n"
    "  if (kvr_alphaFunc == 8) return;\n"
    "  float v = floor(clamp(a, 0.0, 1.0) * 255.0 + 0.5);\n"
    "  bool pass = kvr_alphaFunc == 2 ? v < kvr_alphaRef : kvr_alphaFunc == 3 ? v == kvr_alphaRef :\n"
    "              kvr_alphaFunc == 4 ? v <= kvr_alphaRef : kvr_alphaFunc == 5 ? v > kvr_alphaRef :\n"
    "              kvr_alphaFunc == 6 ? v != kvr_alphaRef : kvr_alphaFunc == 7 ? v >= kvr_alphaRef : false;\n"
    "  if (!pass) discard;\n"
    "}\n";

// Splits "#version ..." from the rest and renames the shader's main.
bool SplitSource(const std::string& glsl, std::string* version, std::string* body) {
  // The first line is taken as the version line whatever it holds. The split fails when there is
  // no newline or no "void main(".
  const size_t eol = glsl.find('\n');
  if (eol == std::string::npos) return false;
  *version = glsl.substr(0, eol + 1);
  *body = glsl.substr(eol + 1);
  const size_t main = body->find("void main(");
  if (main == std::string::npos) return false;
  // Overwrites the 10 characters of "void main(" at the first occurrence found, so the shader's
  // entry point becomes a function that the generated main calls.
  body->replace(main, 10, "void kvr_shader_main(");
  return true;
}

// Index i matches bit i of a varyings mask: bit 0 is COLOR0, bit 1 is COLOR1, and bits 2..9 are
// TEXCOORD0..7. The `4u << i` tests in the fixed-function generators rely on this.
const char* kVaryingNames[10] = {"kvr_v_COLOR0",    "kvr_v_COLOR1",    "kvr_v_TEXCOORD0", "kvr_v_TEXCOORD1",
                                 "kvr_v_TEXCOORD2", "kvr_v_TEXCOORD3", "kvr_v_TEXCOORD4", "kvr_v_TEXCOORD5",
                                 "kvr_v_TEXCOORD6", "kvr_v_TEXCOORD7"};

// Complement is applied before alpha replicate. For example, DIFFUSE|COMPLEMENT|ALPHAREPLICATE
// gives "vec4((vec4(1.0) - diffuse).a)".
std::string Arg(uint8_t arg, const std::string& tex) {
  std::string base;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: base = "diffuse"; break;
    case D3DTA_CURRENT: base = "current"; break;
    case D3DTA_TEXTURE: base = tex; break;
    case D3DTA_SPECULAR: base = "specular"; break;
    case D3DTA_TEMP: base = "temp"; break;
    default: base = "kvr_tfactor"; break;  // TFACTOR; CONSTANT is not offered and reads the factor
  }
  if (arg & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
  if (arg & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
  return base;
}

// a0 is used only by MULTIPLYADD and LERP. Operands are pasted in as text, so their grouping
// relies on Arg's parentheses and on GLSL's operator precedence.
std::string Op(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
               const std::string& tex) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // mix(a2, a1, t) gives a1*t + a2*(1-t), which puts the weight on the first argument.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", kvr_tfactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return a1 + " + " + a1 + ".a * " + a2;
    case D3DTOP_MODULATECOLOR_ADDALPHA: return a1 + " * " + a2 + " + " + a1 + ".a";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(1.0 - " + a1 + ".a) * " + a2 + " + " + a1;
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "(vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".a";
    // Each operand is expanded from 0..1 to -1..1, so (2a-1)·(2b-1) = 4·(a-0.5)·(b-0.5). The
    // result is replicated into all four channels.
    case D3DTOP_DOTPRODUCT3: return "vec4(dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5) * 4.0)";
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;  // PREMODULATE and the bump-mapping operations: the first argument
  }
}

}  // namespace

// operator== and the hash read every byte of the key. This assert ties its size to the sum of its
// members, so no padding bytes with stray values can exist.
static_assert(sizeof(ProgramKey) == 2 * 8 + 3 * 4 + 4 + 8 * sizeof(FfpPixelKey::Stage), "ProgramKey has padding");

// Zeroing every byte, unused stage slots included, makes keys built the same way compare equal
// byte for byte.
ProgramKey::ProgramKey() { std::memset(this, 0, sizeof *this); }

void ProgramKey::SetVertex(const FfpVertexKey& key) {
  vertexVaryings = key.varyings;
  // Bit 1 is pretransformed, bit 2 has a COLOR0 element, and bit 4 has a COLOR1 element.
  vertexFlags = (uint8_t)((key.pretransformed ? 1 : 0) | (key.hasColor0 ? 2 : 0) | (key.hasColor1 ? 4 : 0));
}

void ProgramKey::SetPixel(const FfpPixelKey& key) {
  pixelVaryings = key.varyings;
  stageCount = key.count;
  pixelFlags = (uint8_t)((key.alphaTest ? 1 : 0) | (key.zeroFactor ? 2 : 0));
  // Only `count` stages are copied. Slots past it keep the constructor's zeros.
  std::memcpy(stages, key.stages, sizeof(FfpPixelKey::Stage) * key.count);
}

bool ProgramKey::operator==(const ProgramKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }

size_t ProgramKeyHash::operator()(const ProgramKey& key) const {
  // FNV-1a over the key's bytes.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&key);
  // FNV-1a's 64-bit offset basis and prime; the result is narrowed to size_t where that is 32
  // bits.
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return (size_t)hash;
}

std::string WrapVertexShader(const std::string& glsl, bool writesPointSize) {
  std::string version, body;
  // An empty string means the source had no version line or no main.
  if (!SplitSource(glsl, &version, &body)) return std::string();
  std::string out = version + kVertexUniforms + "#line 2\n" + body;
  // The shader's main runs first; the fix-up then rewrites the gl_Position it wrote.
  out += "\nvoid main() {\n  kvr_shader_main();\n";
  out += kVertexFixUp;
  if (!writesPointSize) out += "  gl_PointSize = kvr_pointSize;\n";
  out += "}\n";
  return out;
}

std::string WrapPixelShader(const std::string& glsl) {
  std::string version, body;
  if (!SplitSource(glsl, &version, &body)) return std::string();
  // Detected by substring. Only shaders that mention gl_FragCoord or dFdy get the renames and the
  // kvr_rows uniform, so the others link without it (fragmentRows stays -1).
  const bool rows = body.find("gl_FragCoord") != std::string::npos || body.find("dFdy(") != std::string::npos;
  if (rows) {
    ReplaceAll(&body, "gl_FragCoord", "kvr_fragCoord");
    ReplaceAll(&body, "dFdy(", "kvr_dFdy(");
  }
  std::string out = version + kAlphaTest + (rows ? kFragmentRows : "") + "#line 2\n" + body;
  out += "\nvoid main() {\n";
  // Example for a 600-row window (kvr_rows = -1, 600): GL's bottom pixel centre at y 0.5 becomes
  // 599.5, Direct3D's bottom row. For top-down targets (1, 0), y is unchanged.
  if (rows) out += "  kvr_fragCoord = vec4(gl_FragCoord.x, kvr_rows.y + kvr_rows.x * gl_FragCoord.y, gl_FragCoord.zw);\n";
  // The alpha test runs after the shader's main, on the final kvr_out_0.a.
  out += "  kvr_shader_main();\n  kvr_alpha_test(kvr_out_0.a);\n}\n";
  return out;
}

std::string FfpVertexShader(const FfpVertexKey& key) {
  std::string s = "#version 330 core\n";
  s += kVertexUniforms;
  s += "uniform vec4 kvr_viewport;\nuniform mat4 kvr_wvp;\n";
  // Inputs follow the kvr_in_<usage>_<index> naming: usage 9 is POSITIONT, 0 is POSITION, 10 is
  // COLOR and 5 is TEXCOORD.
  s += key.pretransformed ? "in vec4 kvr_in_9_0;\n" : "in vec4 kvr_in_0_0;\n";
  // Only what the pixel stage reads: fewer varyings make every draw cheaper on software GL.
  const bool color0 = key.varyings & 1u, color1 = key.varyings & 2u;
  // A colour input is declared only when the vertex format has it and the pixel stage reads it.
  if (key.hasColor0 && color0) s += "in vec4 kvr_in_10_0;\n";
  if (key.hasColor1 && color1) s += "in vec4 kvr_in_10_1;\n";
  for (int i = 0; i < 8; ++i)
    if (key.varyings & (4u << i)) s += "in vec4 kvr_in_5_" + std::to_string(i) + ";\n";
  for (int i = 0; i < 10; ++i)
    if (key.varyings & (1u << i)) s += std::string("out vec4 ") + kVaryingNames[i] + ";\n";
  s += "void main() {\n";
  // Example with viewport x 0 and width 800: p.x 0 gives (0.5 * 2 / 800) - 1 = -0.99875, the
  // centre of the first column. An rhw of 0 is taken as w 1.
  if (key.pretransformed) {
    // Screen pixels with Direct3D centres at integers; w = 1 / rhw keeps interpolation perspective-correct.
    s += "  vec4 p = kvr_in_9_0;\n"
         "  float w = p.w != 0.0 ? 1.0 / p.w : 1.0;\n"
         "  vec2 ndc = vec2((p.x + 0.5 - kvr_viewport.x) * 2.0 / kvr_viewport.z - 1.0,\n"
         "                  (p.y + 0.5 - kvr_viewport.y) * 2.0 / kvr_viewport.w - 1.0);\n"
         "  float z = p.z + kvr_clipFix.z;\n"
         "  gl_Position = vec4(ndc * w, (2.0 * z - 1.0) * w, w);\n";
  } else {
    s += "  gl_Position = kvr_wvp * kvr_in_0_0;\n";
    s += kVertexFixUp;
  }
  // When the vertex format lacks a colour, the Direct3D defaults are written instead: diffuse 1,
  // specular 0.
  if (color0) s += key.hasColor0 ? "  kvr_v_COLOR0 = kvr_in_10_0;\n" : "  kvr_v_COLOR0 = vec4(1.0);\n";
  if (color1) s += key.hasColor1 ? "  kvr_v_COLOR1 = kvr_in_10_1;\n" : "  kvr_v_COLOR1 = vec4(0.0);\n";
  for (int i = 0; i < 8; ++i)
    if (key.varyings & (4u << i))
      s += "  kvr_v_TEXCOORD" + std::to_string(i) + " = kvr_in_5_" + std::to_string(i) + ";\n";
  s += "  gl_PointSize = kvr_pointSize;\n}\n";
  return s;
}

std::string FfpPixelShader(const FfpPixelKey& key) {
  std::string s = "#version 330 core\n";
  static const char* kDefaults[10] = {"vec4(1.0)", "vec4(0.0)", "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(0.0, 0.0, 0.0, 1.0)",
                                      "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(0.0, 0.0, 0.0, 1.0)",
                                      "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(0.0, 0.0, 0.0, 1.0)", "vec4(0.0, 0.0, 0.0, 1.0)"};
  // Varyings the vertex stage does not write become constants with the Direct3D defaults: diffuse
  // 1, specular 0, texture coordinates (0, 0, 0, 1).
  for (int i = 0; i < 10; ++i)
    s += (key.varyings & (1u << i)) ? std::string("in vec4 ") + kVaryingNames[i] + ";\n"
                                    : std::string("const vec4 ") + kVaryingNames[i] + " = " + kDefaults[i] + ";\n";
  for (uint32_t i = 0; i < key.count; ++i) {
    const char* type = key.stages[i].texture == kTexture2D     ? "sampler2D"
                       : key.stages[i].texture == kTextureCube ? "samplerCube"
                       : key.stages[i].texture == kTextureShadow ? "sampler2DShadow"
                                                                 : nullptr;
    // Stage i reads sampler kvr_s<i>, so LinkProgram binds it to texture unit i. Stages without a
    // texture declare no sampler.
    if (type) s += std::string("uniform ") + type + " kvr_s" + std::to_string(i) + ";\n";
  }
  // A zero factor is compiled in as a constant, so no kvr_tfactor uniform exists and textureFactor
  // stays -1.
  s += key.zeroFactor ? "const vec4 kvr_tfactor = vec4(0.0);\n" : "uniform vec4 kvr_tfactor;\n";
  s += "out vec4 kvr_out_0;\n";
  if (key.alphaTest) s += kAlphaTest;
  s += "void main() {\n"
       "  vec4 diffuse = kvr_v_COLOR0, specular = kvr_v_COLOR1;\n"
       "  vec4 current = diffuse, temp = vec4(0.0), r;\n";
  // For each stage: sample the texture, build colour and alpha from the ops, clamp each to 0..1,
  // then store the result in temp or current as resultArg chooses.
  for (uint32_t i = 0; i < key.count; ++i) {
    const FfpPixelKey::Stage& st = key.stages[i];
    const std::string n = std::to_string(i), tex = "tex" + n;
    // Only the low three bits pick the coordinate set, so the index always names one of
    // TEXCOORD0..7.
    const std::string tc = std::string("kvr_v_TEXCOORD") + std::to_string(st.texCoord & 7);
    switch (st.texture) {
      case kTexture2D: s += "  vec4 " + tex + " = texture(kvr_s" + n + ", " + tc + ".xy);\n"; break;
      case kTextureCube: s += "  vec4 " + tex + " = texture(kvr_s" + n + ", " + tc + ".xyz);\n"; break;
      // A shadow lookup returns one float, which is replicated into all four channels.
      case kTextureShadow: s += "  vec4 " + tex + " = vec4(texture(kvr_s" + n + ", " + tc + ".xyz));\n"; break;
      default: s += "  vec4 " + tex + " = vec4(1.0);\n"; break;
    }
    const std::string c = Op(st.colorOp, Arg(st.colorArg[0], tex), Arg(st.colorArg[1], tex), Arg(st.colorArg[2], tex), tex);
    s += "  r.rgb = clamp((" + c + ").rgb, 0.0, 1.0);\n";
    // With the alpha op disabled, alpha passes through from current unchanged.
    if (st.alphaOp == D3DTOP_DISABLE) {
      s += "  r.a = current.a;\n";
    } else {
      const std::string a = Op(st.alphaOp, Arg(st.alphaArg[0], tex), Arg(st.alphaArg[1], tex), Arg(st.alphaArg[2], tex), tex);
      s += "  r.a = clamp((" + a + ").a, 0.0, 1.0);\n";
    }
    // Any result argument other than TEMP writes current.
    s += st.resultArg == D3DTA_TEMP ? "  temp = r;\n" : "  current = r;\n";
  }
  s += key.alphaTest ? "  kvr_out_0 = current;\n  kvr_alpha_test(current.a);\n}\n" : "  kvr_out_0 = current;\n}\n";
  return s;
}

// Returns the shader, or 0 with *log set. The buffer has at least one byte so &text2[0] is valid
// when the log length is 0, and copying through c_str() drops the trailing NUL.
GLuint CompileStage(const GlApi& gl, GLenum type, const std::string& source, std::string* log) {
  const GLuint shader = gl.CreateShader(type);
  const char* text = source.c_str();
  gl.ShaderSource(shader, 1, &text, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string text2((size_t)std::max(length, 1), '\0');
  gl.GetShaderInfoLog(shader, length, nullptr, &text2[0]);
  *log = text2.c_str();
  gl.DeleteShader(shader);
  return 0;
}

// Returns a new Program owned by the caller, or nullptr with *log set. Fragment outputs must be
// bound before LinkProgram, because bindings take effect only at link.
Program* LinkProgram(const GlApi& gl, GLuint vertex, GLuint pixel, std::string* log) {
  const GLuint id = gl.CreateProgram();
  gl.AttachShader(id, vertex);
  gl.AttachShader(id, pixel);
  for (int i = 0; i < 4; ++i) gl.BindFragDataLocation(id, (GLuint)i, ("kvr_out_" + std::to_string(i)).c_str());
  gl.LinkProgram(id);
  GLint ok = 0;
  gl.GetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    gl.GetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    std::string text((size_t)std::max(length, 1), '\0');
    gl.GetProgramInfoLog(id, length, nullptr, &text[0]);
    *log = text.c_str();
    gl.DeleteProgram(id);
    return nullptr;
  }
  Program* p = new Program;
  p->id = id;
  GLint count = 0;
  gl.GetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl.GetActiveAttrib(id, (GLuint)i, sizeof name, &length, &size, &type, name);
    unsigned usage = 0, index = 0;
    // Only names that parse as kvr_in_<usage>_<index>, with usage up to SAMPLE and index below 16,
    // are kept. Names longer than the 64-byte buffer arrive truncated.
    if (std::sscanf(name, "kvr_in_%u_%u", &usage, &index) == 2 && usage <= D3DDECLUSAGE_SAMPLE && index < 16)
      p->attributes.push_back({gl.GetAttribLocation(id, name), (uint8_t)usage, (uint8_t)index});
  }
  // Uniform1i acts on the program in use, so this program is bound here and stays bound
  // afterwards.
  gl.UseProgram(id);
  for (int i = 0; i < 16; ++i) {
    const GLint loc = gl.GetUniformLocation(id, ("kvr_s" + std::to_string(i)).c_str());
    if (loc >= 0) {
      gl.Uniform1i(loc, i);
      p->samplers |= 1u << i;
    }
  }
  for (int i = 0; i < 4; ++i) {
    const GLint loc = gl.GetUniformLocation(id, ("kvr_vs" + std::to_string(i)).c_str());
    if (loc >= 0) {
      // Vertex samplers take texture units 16..19 and the same bits in the mask. For example,
      // kvr_vs2 uses unit 18 and bit 18.
      gl.Uniform1i(loc, 16 + i);
      p->samplers |= 1u << (16 + i);
    }
  }
  // Which slots the shaders declare as comparison samplers, so the device can tell a depth
  // texture bound to a plain sampler (whose result GL leaves undefined).
  gl.GetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gl.GetActiveUniform(id, (GLuint)i, sizeof name, &length, &size, &type, name);
    if (type != GL_SAMPLER_2D_SHADOW && type != GL_SAMPLER_CUBE_SHADOW) continue;
    unsigned slot = 0;
    if (std::sscanf(name, "kvr_s%u", &slot) == 1 && slot < 16) p->comparisonSamplers |= 1u << slot;
    else if (std::sscanf(name, "kvr_vs%u", &slot) == 1 && slot < 4) p->comparisonSamplers |= 1u << (16 + slot);
  }
  const char* blocks[2] = {"KvrConstantsVS", "KvrConstantsPS"};
  for (GLuint b = 0; b < 2; ++b) {
    const GLuint index = gl.GetUniformBlockIndex(id, blocks[b]);
    if (index == GL_INVALID_INDEX) continue;
    // Binding point 0 is the vertex block and 1 the pixel block. The size recorded is GL's std140
    // layout: vec4 c[256] gives 4096 bytes.
    gl.UniformBlockBinding(id, index, b);
    GLint bytes = 0;
    gl.GetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &bytes);
    (b == 0 ? p->vsBlockBytes : p->psBlockBytes) = bytes;
  }
  // Each lookup is -1 where the program lacks that uniform. For example, a fixed-function program
  // without an alpha test has no kvr_alphaFunc.
  p->clipFix = gl.GetUniformLocation(id, "kvr_clipFix");
  p->pointSize = gl.GetUniformLocation(id, "kvr_pointSize");
  p->alphaFunc = gl.GetUniformLocation(id, "kvr_alphaFunc");
  p->alphaRef = gl.GetUniformLocation(id, "kvr_alphaRef");
  p->textureFactor = gl.GetUniformLocation(id, "kvr_tfactor");
  p->worldViewProj = gl.GetUniformLocation(id, "kvr_wvp");
  p->viewport = gl.GetUniformLocation(id, "kvr_viewport");
  p->fragmentRows = gl.GetUniformLocation(id, "kvr_rows");
  return p;
}

}  // namespace kvr_d3d9
