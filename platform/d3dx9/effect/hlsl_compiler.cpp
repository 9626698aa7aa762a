// HLSL to GLSL through glslang and SPIRV-Cross. glslang does not map Direct3D 9 semantics
// (POSITION, VPOS, COLOR, PSIZE) to system values, so every stage variable is renamed here by
// its semantic tag, and a small main() around the translated entry point writes gl_Position,
// gl_PointSize and reads gl_FragCoord.
#include "effect/hlsl_compiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_cross_c.h>

#include <kvr_shader_blob.h>

#include <cctype>
#include <cstring>

namespace kvr::dx {
namespace {

// glslang's process state (its built-in symbol tables, kept after the first compile) lives from
// the first compile to the layer's unload or the program's exit, whichever comes first. glslang
// counts its clients, so another user of it in the same process keeps its own share.
struct GlslangProcess {
  // Built only through the function-local static in InitGlslang, so glslang's process setup runs
  // before the first TShader of HlslToSpirv or ValidateGlsl exists.
  GlslangProcess() { glslang::InitializeProcess(); }
  // Runs during static destruction and pairs with the single InitializeProcess call this object
  // made.
  ~GlslangProcess() { glslang::FinalizeProcess(); }
};

// A function-local static is initialised exactly once, and the language makes that thread-safe, so
// every compile and validation may call this first.
void InitGlslang() { static GlslangProcess process; }

// "ERROR: 0:57: 'x' : undeclared identifier" -> "main.fx(12): error: 'x' : undeclared identifier"
std::string LocateMessages(const std::string& log, const PreprocessResult& source) {
  std::string out;
  size_t pos = 0;
  // Walks the log one line at a time; a last line without a newline ends at the log's size.
  while (pos < log.size()) {
    size_t end = log.find('\n', pos);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(pos, end - pos);
    pos = end + 1;
    // Blank lines and glslang's link-stage error headers are dropped. Every other line is either
    // relocated or passed through.
    if (line.empty() || line.rfind("ERROR: Linking", 0) == 0) continue;
    const char* kinds[][2] = {{"ERROR: 0:", "error"}, {"WARNING: 0:", "warning"}};
    bool done = false;
    for (auto& k : kinds) {
      size_t n = std::strlen(k[0]);
      if (line.compare(0, n, k[0]) != 0) continue;
      // glslang reports string 0, the one string HlslToSpirv passes, then the line in the
      // preprocessed text. For "ERROR: 0:57: 'x' ..." n is 9 and atoi reads 57, stopping at the
      // colon. source.Where maps 57 back to a file and line.
      int number = std::atoi(line.c_str() + n);
      size_t colon = line.find(':', n);
      // The message text starts after the colon that follows the number; the loop below trims its
      // leading spaces.
      std::string rest = colon == std::string::npos ? "" : line.substr(colon + 1);
      while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      out += source.Where(number) + ": " + k[1] + ": " + rest + "\n";
      done = true;
      break;
    }
    // Lines matching neither prefix pass through as they are, except glslang's summary count of
    // compilation errors.
    if (!done && line.find("compilation errors") == std::string::npos) out += line + "\n";
  }
  return out;
}

// Reads digits at fixed positions of the profile: index 3 is the major, index 5 the minor, and a
// non-digit minor counts as 0. For "ps_2_0" with pixel set the result is 0xFFFF0200. Profiles
// shorter than 6 characters give major and minor 0.
uint32_t VersionToken(const std::string& profile, bool pixel) {
  // vs_3_0 -> 0xFFFE0300
  uint32_t major = 0, minor = 0;
  if (profile.size() >= 6) {
    major = static_cast<uint32_t>(profile[3] - '0');
    minor = std::isdigit(static_cast<unsigned char>(profile[5])) ? static_cast<uint32_t>(profile[5] - '0') : 0;
  }
  return (pixel ? 0xFFFF0000u : 0xFFFE0000u) | (major << 8) | minor;
}

// Splits "TEXCOORD3" into ("TEXCOORD", 3); SV_ spellings map to their Direct3D 9 names.
void SplitSemantic(const char* semantic, std::string* name, int* index) {
  // A null semantic gives an empty name and index 0. Upper-casing makes "texcoord3" and
  // "TEXCOORD3" the same tag.
  std::string s = semantic ? semantic : "";
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // digits backs up over trailing digits: for "COLOR12" it stops at 5, so index is 12 and name is
  // "COLOR".
  size_t digits = s.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
  *index = digits < s.size() ? std::atoi(s.c_str() + digits) : 0;
  *name = s.substr(0, digits);
  // These run after the digits are split, so "SV_Target1" becomes ("COLOR", 1).
  if (*name == "SV_POSITION") *name = "POSITION";
  if (*name == "SV_TARGET") *name = "COLOR";
  if (*name == "SV_DEPTH") *name = "DEPTH";
}

// Returns the position of name in this Direct3D 9 declaration-usage order, which becomes N in
// kvr_in_<N>_<index>. POSITION gives 0, TEXCOORD 5, COLOR 10. Any other name gives -1.
int DeclUsage(const std::string& name) {
  static const char* kUsages[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL", "PSIZE", "TEXCOORD", "TANGENT",
                                  "BINORMAL", "TESSFACTOR", "POSITIONT", "COLOR", "FOG", "DEPTH", "SAMPLE"};
  // 14 is the number of entries in kUsages.
  for (int i = 0; i < 14; ++i)
    if (name == kUsages[i]) return i;
  return -1;
}

// Scans every function without stopping, so when several share the name, the last one in
// effect.functions is returned.
const FunctionDesc* FindFunction(const EffectDesc& effect, const std::string& name) {
  const FunctionDesc* found = nullptr;
  for (const FunctionDesc& f : effect.functions)
    if (f.name == name) found = &f;
  return found;
}

// An entry that binds the compile statement's literal arguments to the uniform parameters.
bool MakeEntry(const EffectDesc& effect, const ShaderObject& shader, std::string* text, std::string* entry,
               std::string* error) {
  const FunctionDesc* f = FindFunction(effect, shader.entry);
  if (!f) {
    *error = "entry point '" + shader.entry + "' not found";
    return false;
  }
  size_t uniforms = 0;
  // Counts the uniform parameters. Each must get one literal argument from the compile statement,
  // in order.
  for (const FunctionParam& p : f->params) uniforms += p.isUniform;
  if (uniforms != shader.arguments.size()) {
    *error = "'" + shader.entry + "' takes " + std::to_string(uniforms) + " uniform arguments, the compile statement gives " +
             std::to_string(shader.arguments.size());
    return false;
  }
  // Without uniforms the entry point compiles as it stands, and text is left unchanged.
  if (uniforms == 0) {
    *entry = shader.entry;
    return true;
  }
  std::string params, args;
  size_t next = 0;
  // The wrapper's parameter list keeps only the non-uniform parameters. The call's argument list
  // covers all parameters in declaration order and puts the next literal into each uniform slot.
  // For f(float4 p : POSITION, uniform float s) compiled as f(2.0), params holds p's declaration
  // text and args is "p, 2.0".
  for (const FunctionParam& p : f->params) {
    if (!args.empty()) args += ", ";
    if (p.isUniform) {
      args += shader.arguments[next++];
      continue;
    }
    if (!params.empty()) params += ", ";
    params += p.text;
    args += p.name;
  }
  *entry = "kvr_entry";
  *text += "\n" + f->returnType + " kvr_entry(" + params + ")" + (f->semantic.empty() ? "" : " : " + f->semantic) +
           " { " + (f->returnType == "void" ? "" : "return ") + shader.entry + "(" + args + "); }\n";
  return true;
}

// Owns the SPIRV-Cross context, so every return from SpirvToGlsl destroys it. The parsed IR, the
// compiler and the resource lists are allocated from this context and are released with it.
struct SpvcContext {
  spvc_context ctx = nullptr;
  ~SpvcContext() {
    if (ctx) spvc_context_destroy(ctx);
  }
};

// Declared ahead because members of struct type recurse back into ReflectStruct.
void ReflectStruct(spvc_compiler c, spvc_type_id typeId, std::vector<UniformField>* out);

// Fills one UniformField for member index: its name and byte offset, plus, where they apply, the
// array length and stride, matrix stride and row-major flag. Only the first array dimension is
// recorded. For a float4x4 member, columns and vector size are both 4, so matrixStride is read.
void ReflectMember(spvc_compiler c, spvc_type structType, spvc_type_id structId, unsigned index, UniformField* f) {
  f->name = spvc_compiler_get_member_name(c, structId, index);
  spvc_compiler_type_struct_member_offset(c, structType, index, &f->offset);
  spvc_type_id memberId = spvc_type_get_member_type(structType, index);
  spvc_type mt = spvc_compiler_get_type_handle(c, memberId);
  if (spvc_type_get_num_array_dimensions(mt) > 0) {
    f->elements = spvc_type_get_array_dimension(mt, 0);
    spvc_compiler_type_struct_member_array_stride(c, structType, index, &f->arrayStride);
  }
  f->glslColumns = spvc_type_get_columns(mt);
  f->glslVecSize = spvc_type_get_vector_size(mt);
  if (f->glslColumns > 1) {
    spvc_compiler_type_struct_member_matrix_stride(c, structType, index, &f->matrixStride);
    f->rowMajor = spvc_compiler_has_member_decoration(c, structId, index, SpvDecorationRowMajor);
  }
  // A member of struct type, array or not, gets its own members, whose offsets are relative to
  // that struct.
  if (spvc_type_get_basetype(mt) == SPVC_BASETYPE_STRUCT) ReflectStruct(c, spvc_type_get_base_type_id(mt), &f->members);
}

// Appends one field per member to out, in member order.
void ReflectStruct(spvc_compiler c, spvc_type_id typeId, std::vector<UniformField>* out) {
  spvc_type t = spvc_compiler_get_type_handle(c, typeId);
  unsigned n = spvc_type_get_num_member_types(t);
  for (unsigned i = 0; i < n; ++i) {
    UniformField f;
    ReflectMember(c, t, typeId, i, &f);
    out->push_back(f);
  }
}

// Rewrites "[layout(...)] in|out <type> name;" into a plain global "<type> name;".
void MakeGlobal(std::string* glsl, const std::string& name) {
  // Takes the first " name;" in the text as the variable's declaration, found by the space before
  // the name.
  size_t at = glsl->find(" " + name + ";");
  if (at == std::string::npos) return;
  size_t lineStart = glsl->rfind('\n', at);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
  std::string decl = glsl->substr(lineStart, at - lineStart);
  // The last space-separated word before the name is the type. "layout(location = 0) in vec2
  // kvr_vpos" yields "vec2", and the line becomes "vec2 kvr_vpos;".
  size_t space = decl.rfind(' ');
  std::string type = space == std::string::npos ? decl : decl.substr(space + 1);
  // The replaced span runs from the line start over the space, the name and the semicolon, hence
  // name.size() + 2.
  glsl->replace(lineStart, at - lineStart + name.size() + 2, type + " " + name + ";");
}

// GLSL type of a stage variable, and the expressions that widen it to the vec4 varying every
// stage agrees on (missing components read 0, 0, 0, 1 as in Direct3D) and narrow it back.
struct StageType {
  std::string glsl;
  unsigned size = 4;
};

// Maps the type to a GLSL scalar or vector name. 32-bit signed and unsigned ints get the i and u
// prefixes, and every other base type is spelt as float. A 3-component signed int gives "ivec3",
// and a 1-component unsigned gives "uint".
StageType TypeOf(spvc_compiler c, spvc_type_id id) {
  spvc_type t = spvc_compiler_get_type_handle(c, id);
  StageType r;
  r.size = spvc_type_get_vector_size(t);
  spvc_basetype base = spvc_type_get_basetype(t);
  std::string prefix = base == SPVC_BASETYPE_INT32 ? "i" : base == SPVC_BASETYPE_UINT32 ? "u" : "";
  r.glsl = r.size == 1 ? (prefix == "i" ? "int" : prefix == "u" ? "uint" : "float") : prefix + "vec" + std::to_string(r.size);
  return r;
}

// Wraps v in a vec4 constructor, padding by component count through kPad: a vec2 becomes vec4(v,
// 0.0, 1.0). Integer types are converted to float first, so an ivec2 gives vec4(vec2(v), 0.0,
// 1.0). Sizes of 4 or more get no padding.
std::string Widen(const StageType& t, const std::string& v) {
  static const char* kPad[] = {"", ", 0.0, 0.0, 1.0", ", 0.0, 1.0", ", 1.0", ""};
  std::string f = t.glsl.find("vec") == std::string::npos && t.glsl != "float" ? "float(" + v + ")" : v;
  if (t.glsl[0] == 'i' || t.glsl[0] == 'u') f = t.size == 1 ? "float(" + v + ")" : "vec" + std::to_string(t.size) + "(" + v + ")";
  return t.size >= 4 ? "vec4(" + f + ")" : "vec4(" + f + kPad[t.size] + ")";
}

// Keeps the first t.size components of the vec4 varying, then converts back where t is an integer
// type. A uvec2 gives "uvec2(v.xy)", a float gives "v.x", and a vec4 reads v whole.
std::string Narrow(const StageType& t, const std::string& v) {
  static const char* kSwizzle[] = {"", ".x", ".xy", ".xyz", ""};
  std::string s = v + kSwizzle[t.size < 4 ? t.size : 4];
  return t.glsl[0] == 'i' || t.glsl[0] == 'u' ? t.glsl + "(" + s + ")" : s;
}

// frexp and ldexp are GLSL 4.00: GLSL 330 gets equivalents of its own.
const char* kFrexpLdexp = R"(float kvr_frexp(float x, out int e) { e = x == 0.0 ? 0 : int(floor(log2(abs(x)))) + 1; return x == 0.0 ? 0.0 : x * exp2(float(-e)); }
vec2 kvr_frexp(vec2 x, out ivec2 e) { vec2 m; m.x = kvr_frexp(x.x, e.x); m.y = kvr_frexp(x.y, e.y); return m; }
vec3 kvr_frexp(vec3 x, out ivec3 e) { vec3 m; m.x = kvr_frexp(x.x, e.x); m.y = kvr_frexp(x.y, e.y); m.z = kvr_frexp(x.z, e.z); return m; }
vec4 kvr_frexp(vec4 x, out ivec4 e) { vec4 m; m.xy = kvr_frexp(x.xy, e.xy); m.zw = kvr_frexp(x.zw, e.zw); return m; }
float kvr_ldexp(float x, int e) { return x * exp2(float(e)); }
vec2 kvr_ldexp(vec2 x, ivec2 e) { return x * exp2(vec2(e)); }
vec3 kvr_ldexp(vec3 x, ivec3 e) { return x * exp2(vec3(e)); }
vec4 kvr_ldexp(vec4 x, ivec4 e) { return x * exp2(vec4(e)); }
)";

// Replaces each occurrence of from whose preceding character is not a letter, digit or underscore,
// so "ldexp(" inside "kvr_ldexp(" stays. After a replacement the search resumes past the inserted
// text, so the new text is not matched again.
void ReplaceWord(std::string* s, const std::string& from, const std::string& to) {
  for (size_t at = s->find(from); at != std::string::npos; at = s->find(from, at + to.size())) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>((*s)[at - 1])) || (*s)[at - 1] == '_')) {
      at += 1;
      continue;
    }
    s->replace(at, from.size(), to);
  }
}

// The device inserts its own declarations after the #version line, where an #extension would
// no longer be allowed: SPIRV-Cross's optional loop-attribute block keeps only its fallback.
void DropExtensionBlocks(std::string* glsl) {
  // Every copy of the 420pack guard block is removed, searching from the start each time.
  const std::string pack =
      "#ifdef GL_ARB_shading_language_420pack\n#extension GL_ARB_shading_language_420pack : require\n#endif\n";
  for (size_t p = glsl->find(pack); p != std::string::npos; p = glsl->find(pack)) glsl->erase(p, pack.size());
  const std::string begin = "#if defined(GL_EXT_control_flow_attributes)\n";
  // Only the first control-flow-attributes block is handled. It is replaced by the text between
  // its #else and #endif. Without the block, or without an #else and #endif after it, the text
  // stays. The 6 and 7 are the lengths of "#else\n" and "#endif\n".
  size_t at = glsl->find(begin);
  if (at == std::string::npos) return;
  size_t fallback = glsl->find("#else\n", at);
  size_t end = fallback == std::string::npos ? std::string::npos : glsl->find("#endif\n", fallback);
  if (end == std::string::npos) return;
  std::string kept = glsl->substr(fallback + 6, end - fallback - 6);
  glsl->replace(at, end + 7 - at, kept);
}

// Puts GLSL helpers after the preamble of directives (extensions must precede any code).
void AddHelpers(std::string* glsl) {
  // Only GLSL that calls frexp or ldexp gets the helpers.
  if (glsl->find("frexp(") == std::string::npos && glsl->find("ldexp(") == std::string::npos) return;
  // The calls are renamed before the helpers are inserted, so the helpers' own text is never
  // rewritten.
  ReplaceWord(glsl, "frexp(", "kvr_frexp(");
  ReplaceWord(glsl, "ldexp(", "kvr_ldexp(");
  size_t at = 0;
  // Skips leading lines that start with '#' or are empty, so the helpers land after "#version 330
  // core" and the directives and blank lines that follow it.
  while (at < glsl->size()) {
    size_t end = glsl->find('\n', at);
    if (end == std::string::npos) break;
    bool directive = (*glsl)[at] == '#' || end == at;
    if (!directive) break;
    at = end + 1;
  }
  glsl->insert(at, kFrexpLdexp);
}

// Only the variables the entry point reaches: unused samplers take no unit.
bool ActiveResources(spvc_compiler c, spvc_resources* res) {
  // Both calls must succeed. res then lists only the interface variables that the entry point's
  // call tree reaches.
  spvc_set active = nullptr;
  return spvc_compiler_get_active_interface_variables(c, &active) == SPVC_SUCCESS &&
         spvc_compiler_create_shader_resources_for_active_variables(c, res, active) == SPVC_SUCCESS;
}

}  // namespace

// First half of CompileShaderObject: builds the HLSL text, adding the kvr_entry wrapper where
// uniforms are bound, and compiles it with glslang's HLSL front end into SPIR-V. MakeEntry errors
// are placed at the compile statement; glslang's messages are placed at their own lines through
// LocateMessages. spirv is written only on success.
bool HlslToSpirv(const EffectDesc& effect, const ShaderObject& shader, const PreprocessResult& source,
                 std::vector<uint32_t>* spirv, std::string* messages) {
  InitGlslang();
  // The compile statement's location, used for errors that have no line of their own.
  std::string where = source.Where(shader.line);

  // A copy of the effect's HLSL, so the wrapper that MakeEntry appends leaves effect untouched.
  std::string text = effect.hlsl, entry, error;
  if (!MakeEntry(effect, shader, &text, &entry, &error)) {
    *messages += where + ": error: " + error + "\n";
    return false;
  }

  EShLanguage stage = shader.pixel ? EShLangFragment : EShLangVertex;
  glslang::TShader sh(stage);
  // A single string, so glslang numbers it 0, the index LocateMessages expects.
  const char* strings[] = {text.c_str()};
  const int lengths[] = {static_cast<int>(text.size())};
  sh.setStringsWithLengths(strings, lengths, 1);
  sh.setEntryPoint(entry.c_str());
  sh.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
  sh.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  sh.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  sh.setEnvTargetHlslFunctionality1();
  // Auto-mapping gives every resource and stage variable a binding or location; SpirvToGlsl later
  // removes or replaces them.
  sh.setAutoMapBindings(true);
  sh.setAutoMapLocations(true);
  auto flags = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  // The info log is relocated and appended even when parsing succeeds, so warnings also reach
  // messages.
  bool parsed = sh.parse(GetDefaultResources(), 100, false, flags);
  *messages += LocateMessages(sh.getInfoLog(), source);
  if (!parsed) return false;
  glslang::TProgram program;
  program.addShader(&sh);
  // Link errors go through the same relocation as parse errors.
  if (!program.link(flags)) {
    *messages += LocateMessages(program.getInfoLog(), source);
    return false;
  }
  spirv->clear();
  glslang::GlslangToSpv(*program.getIntermediate(stage), *spirv);
  return true;
}

// Second half: reflects the constant block, samplers and stage variables, and renames them to the
// device's names. SPIRV-Cross then emits GLSL 330, its main() is renamed kvr_d3d_main, and a new
// main() is appended that fills inputs, calls it and writes outputs. out is reset first; on a
// false return it holds only what was filled before the failure.
bool SpirvToGlsl(const std::vector<uint32_t>& spirv, const ShaderObject& shader, const PreprocessResult& source,
                 CompiledShader* out, std::string* messages) {
  *out = CompiledShader{};
  out->pixel = shader.pixel;
  out->version = VersionToken(shader.profile, shader.pixel);
  std::string where = source.Where(shader.line);
  SpvcContext holder;
  spvc_context ctx = nullptr;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler c = nullptr;
  spvc_resources res = nullptr;
  if (spvc_context_create(&ctx) != SPVC_SUCCESS) return false;
  holder.ctx = ctx;
  // The compiler takes ownership of ir, and the error text is read from ctx, which holder keeps
  // alive.
  if (spvc_context_parse_spirv(ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &c) != SPVC_SUCCESS ||
      !ActiveResources(c, &res)) {
    *messages += where + ": error: SPIR-V translation failed: " + spvc_context_get_last_error_string(ctx) + "\n";
    return false;
  }

  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  // Constants: the one global block, renamed to the device's register file.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
  // constantBytes is the block's declared size, and uniforms gets its members. The block is
  // renamed per stage, its instance becomes kvr_c, and binding and set are dropped so no layout
  // qualifier is emitted for it.
  for (size_t i = 0; i < count; ++i) {
    spvc_type t = spvc_compiler_get_type_handle(c, list[i].base_type_id);
    size_t size = 0;
    spvc_compiler_get_declared_struct_size(c, t, &size);
    out->constantBytes = static_cast<uint32_t>(size);
    ReflectStruct(c, list[i].base_type_id, &out->uniforms);
    spvc_compiler_set_name(c, list[i].base_type_id, shader.pixel ? "KvrConstantsPS" : "KvrConstantsVS");
    spvc_compiler_set_name(c, list[i].id, "kvr_c");
    spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationDescriptorSet);
  }
  // Vertex limit 4096 bytes (256 registers), pixel 3584 (224). A 3616-byte pixel block reports
  // (3616 + 15) / 16 = 226 registers and fails.
  uint32_t limit = shader.pixel ? kPixelConstantBytes : kVertexConstantBytes;
  if (out->constantBytes > limit) {
    *messages += where + ": error: '" + shader.entry + "' needs " + std::to_string((out->constantBytes + 15) / 16) +
                 " constant registers, more than the " + std::to_string(limit / 16) + " of " + shader.profile + "\n";
    return false;
  }
  // Samplers: one unit each, in declaration order.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
  // A unit is the position in the active sampled-image list, so a sampler the entry never reaches
  // takes none. Vertex samplers are named kvr_vs<N>, pixel ones kvr_s<N>.
  for (size_t i = 0; i < count; ++i) {
    uint32_t unit = static_cast<uint32_t>(i);
    // Records the effect's sampler name, as reflected before the renaming below.
    out->samplers.push_back({list[i].name, unit});
    spvc_compiler_set_name(c, list[i].id, ((shader.pixel ? "kvr_s" : "kvr_vs") + std::to_string(unit)).c_str());
    // The device binds kvr_s<N> to unit N by name; no layout(binding), which would need an extension.
    spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationBinding);
    spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationDescriptorSet);
  }
  // Comparison samplers (sampler2DShadow) arrive as a texture and a sampler: GLSL combines them.
  if (spvc_compiler_build_combined_image_samplers(c) == SPVC_SUCCESS) {
    const spvc_combined_image_sampler* combined = nullptr;
    size_t combinedCount = 0;
    spvc_compiler_get_combined_image_samplers(c, &combined, &combinedCount);
    // Combined samplers take the units after the plain ones, numbered from the current size of
    // samplers, and are recorded under the separate sampler's name.
    for (size_t i = 0; i < combinedCount; ++i) {
      uint32_t unit = static_cast<uint32_t>(out->samplers.size());
      out->samplers.push_back({spvc_compiler_get_name(c, combined[i].sampler_id), unit});
      spvc_compiler_set_name(c, combined[i].combined_id, ((shader.pixel ? "kvr_s" : "kvr_vs") + std::to_string(unit)).c_str());
      spvc_compiler_unset_decoration(c, combined[i].combined_id, SpvDecorationBinding);
      spvc_compiler_unset_decoration(c, combined[i].combined_id, SpvDecorationDescriptorSet);
    }
  }
  // Samplers and blocks the entry point never reads are still declared: no binding for them either.
  spvc_resources all = nullptr;
  // Uses the full resource list rather than res, so declarations of resources that are never
  // reached also lose binding and set.
  if (spvc_compiler_create_shader_resources(c, &all) == SPVC_SUCCESS) {
    for (spvc_resource_type type : {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER,
                                    SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS}) {
      spvc_resources_get_resource_list_for_type(all, type, &list, &count);
      for (size_t i = 0; i < count; ++i) {
        spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationBinding);
        spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationDescriptorSet);
      }
    }
  }
  // Stage variables, named by semantic.
  std::string declarations, prologue, epilogue;
  std::vector<std::string> globals;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
  // Vertex inputs become kvr_in_<usage>_<index>, so TEXCOORD1 is kvr_in_5_1; a semantic outside
  // DeclUsage fails the compile. Pixel inputs become globals filled by the prologue.
  for (size_t i = 0; i < count; ++i) {
    std::string sem;
    int index = 0;
    SplitSemantic(spvc_compiler_get_decoration_string(c, list[i].id, SpvDecorationUserSemantic), &sem, &index);
    std::string name;
    if (!shader.pixel) {
      int usage = DeclUsage(sem);
      if (usage < 0) {
        *messages += where + ": error: vertex input semantic '" + sem + "' is not a vertex declaration usage\n";
        return false;
      }
      name = "kvr_in_" + std::to_string(usage) + "_" + std::to_string(index);
    } else if (sem == "VPOS") {
      // Made a global, since the prologue assigns it and a stage input could not be written.
      name = "kvr_vpos";
      globals.push_back(name);
      // Direct3D 9 gives the pixel's corner, GL its centre.
      prologue += "    kvr_vpos = gl_FragCoord.xy - vec2(0.5);\n";
    } else {
      // Read through a vec4 varying named by semantic, so that any vertex stage pairs with it.
      std::string varying = "kvr_v_" + sem + std::to_string(index);
      // Paired with the vertex stage's varying of the same name, kvr_v_TEXCOORD0 for TEXCOORD0. It
      // is declared as a vec4 and narrowed into the global before the entry runs.
      name = "kvr_i_" + sem + std::to_string(index);
      StageType t = TypeOf(c, list[i].type_id);
      globals.push_back(name);
      declarations += "in vec4 " + varying + ";\n";
      prologue += "    " + name + " = " + Narrow(t, varying) + ";\n";
    }
    spvc_compiler_set_name(c, list[i].id, name.c_str());
    // Without a Location decoration, no layout qualifier is emitted for the variable.
    spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationLocation);
  }
  bool wrotePosition = false;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    std::string sem;
    int index = 0;
    SplitSemantic(spvc_compiler_get_decoration_string(c, list[i].id, SpvDecorationUserSemantic), &sem, &index);
    std::string name;
    if (shader.pixel) {
      // COLOR<n> keeps a location equal to its index, so render target n receives kvr_out_<n>;
      // GLSL 330 allows layout(location) on fragment outputs.
      if (sem == "COLOR") {
        name = "kvr_out_" + std::to_string(index);
        spvc_compiler_set_decoration(c, list[i].id, SpvDecorationLocation, static_cast<unsigned>(index));
      } else if (sem == "DEPTH") {
        // Made a global that the epilogue copies to gl_FragDepth after the entry returns.
        name = "kvr_depth";
        globals.push_back(name);
        epilogue += "    gl_FragDepth = kvr_depth;\n";
      } else {
        *messages += where + ": error: pixel shader output semantic '" + sem + "' is not supported\n";
        return false;
      }
    } else {
      // Each vertex output becomes a global kvr_o_<SEM><index> that the epilogue widens into its
      // vec4 varying.
      std::string varying = "kvr_v_" + sem + std::to_string(index);
      name = "kvr_o_" + sem + std::to_string(index);
      StageType t = TypeOf(c, list[i].type_id);
      globals.push_back(name);
      spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationLocation);
      // Only POSITION0 feeds gl_Position. It also gets its varying below, since only PSIZE skips
      // one.
      if (sem == "POSITION" && index == 0) {
        epilogue += "    gl_Position = " + Widen(t, name) + ";\n";
        wrotePosition = true;
      }
      if (sem == "PSIZE") {
        // The point size is the x component of the widened value, and PSIZE gets no varying.
        epilogue += "    gl_PointSize = " + Widen(t, name) + ".x;\n";
      } else {
        declarations += "out vec4 " + varying + ";\n";
        epilogue += "    " + varying + " = " + Widen(t, name) + ";\n";
      }
    }
    spvc_compiler_set_name(c, list[i].id, name.c_str());
  }
  // Without POSITION0, gl_Position would never be written.
  if (!shader.pixel && !wrotePosition) {
    *messages += where + ": error: vertex shader '" + shader.entry + "' writes no POSITION\n";
    return false;
  }

  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(c, &options);
  // Desktop GLSL 330, the version that kFrexpLdexp and DropExtensionBlocks are written for.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_install_compiler_options(c, options);
  const char* glsl = nullptr;
  if (spvc_compiler_compile(c, &glsl) != SPVC_SUCCESS) {
    *messages += where + ": error: GLSL generation failed: " + spvc_context_get_last_error_string(ctx) + "\n";
    return false;
  }
  std::string result = glsl;
  // Each variable the added main() fills or drains loses its in or out qualifier and becomes a
  // plain global. Vertex inputs, varyings and fragment colour outputs stay stage variables.
  for (const std::string& g : globals) MakeGlobal(&result, g);
  // The first "void main()" is taken as the translated entry; 11 is its length.
  size_t main = result.find("void main()");
  if (main == std::string::npos) {
    *messages += where + ": error: GLSL generation produced no main()\n";
    return false;
  }
  result.replace(main, 11, "void kvr_d3d_main()");
  // Only an exact "#version 330\n" header gains the core profile; any other header stays as
  // emitted.
  if (result.compare(0, 13, "#version 330\n") == 0) result.replace(0, 13, "#version 330 core\n");
  DropExtensionBlocks(&result);
  AddHelpers(&result);
  // The appended main runs the prologue (varyings and gl_FragCoord into globals), then the entry,
  // then the epilogue (globals into varyings, gl_Position, gl_PointSize and gl_FragDepth).
  // declarations sit just before it, after all translated code.
  result += declarations + "void main()\n{\n" + prologue + "    kvr_d3d_main();\n" + epilogue + "}\n";
  out->glsl = result;
  return true;
}

bool CompileShaderObject(const EffectDesc& effect, const ShaderObject& shader, const PreprocessResult& source,
                         CompiledShader* out, std::string* messages) {
  std::vector<uint32_t> spirv;
  // SpirvToGlsl runs only when the HLSL compiled, and messages collects the output of both halves.
  return HlslToSpirv(effect, shader, source, &spirv, messages) && SpirvToGlsl(spirv, shader, source, out, messages);
}

bool ValidateGlsl(const std::string& glsl, bool pixel, std::string* log) {
  InitGlslang();
  EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;
  glslang::TShader sh(stage);
  const char* strings[] = {glsl.c_str()};
  sh.setStrings(strings, 1);
  sh.setEnvInput(glslang::EShSourceGlsl, stage, glslang::EShClientNone, 0);
  // Parses as GLSL with version 330 and the core profile as defaults, without forcing them over
  // the text's own #version and without forward compatibility. The log is replaced, not appended.
  bool ok = sh.parse(GetDefaultResources(), 330, ECoreProfile, false, false, EShMsgDefault);
  *log = sh.getInfoLog();
  return ok;
}

std::vector<uint8_t> MakeShaderBlob(const CompiledShader& shader) {
  KvrShaderBlobHeader header{};
  header.magic = KVR_SHADER_BLOB_MAGIC;
  header.stage = shader.pixel ? KVR_SHADER_PIXEL : KVR_SHADER_VERTEX;
  header.version = shader.version;
  header.glslBytes = static_cast<uint32_t>(shader.glsl.size());
  // Rounds bytes up to 16-byte registers: 20 bytes give 2.
  header.constantCount = (shader.constantBytes + 15) / 16;
  // The header is followed directly by the GLSL bytes, with no terminating null.
  std::vector<uint8_t> blob(sizeof header + shader.glsl.size());
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, shader.glsl.data(), shader.glsl.size());
  return blob;
}

}  // namespace kvr::dx
