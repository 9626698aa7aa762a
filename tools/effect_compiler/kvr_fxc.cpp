// kvr_fxc: runs the D3DX layer's effect compiler on an effect file without a device, so that
// shader faults are easy to see.
//   kvr_fxc [-D NAME[=VALUE]]... [-I DIR]... [-E] [--dump] [--glsl] FILE
//   kvr_fxc --expand-includes [-I DIR]... FILE [-o OUT]
//   -E      print the preprocessed text          --dump  techniques, passes, states, parameters
//   --glsl  compile every shader object and print the GLSL handed to the device (the default)
//   --expand-includes  write FILE with every #include "x" replaced by x's text, recursively and
//           nothing else changed: effects created without an include handler are built this way.
// Includes are looked up beside FILE, then in each -I directory, by their exact names and with
// spaces written as underscores (the renderer's files: "shared variables.fxh" is shared_variables.fxh).
#include "effect/effect_parser.h"
#include "effect/hlsl_compiler.h"
#include "effect/preprocessor.h"
#include "command_line.h"
#include "file_size_limit.h"
#include "whole_file.h"

#include <cstdio>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace kvr::dx;

// Printed on stderr for bad command lines and on stdout for --help or -h.
constexpr char kUsage[] = "usage: kvr_fxc [-D NAME[=VALUE]]... [-I DIR]... [-E] [--dump] [--glsl] FILE\n"
                          "       kvr_fxc --expand-includes [-I DIR]... FILE [-o OUT]\n";

// Reads the whole file as bytes and replaces `*out`. It returns false only when the file cannot be
// opened.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Returns "?" for a value outside the listed groups.
const char* GroupName(StateGroup g) {
  switch (g) {
    case StateGroup::Render: return "render state";
    case StateGroup::TextureStage: return "stage state";
    case StateGroup::Sampler: return "sampler state";
    case StateGroup::Texture: return "texture";
    case StateGroup::VertexShader: return "vertex shader";
    case StateGroup::PixelShader: return "pixel shader";
  }
  return "?";
}

// Formats a state's right-hand side for --dump. Parameters are shown in angle brackets, shaders as
// their compile expression, and constants by kind.
std::string Value(const EffectDesc& d, const StateAssignment& s) {
  switch (s.value.kind) {
    case StateValue::Parameter: return "<" + s.value.parameter + ">";
    case StateValue::Null: return "NULL";
    case StateValue::Shader: {
      const ShaderObject& o = d.shaders[s.value.shader];
      return (o.name.empty() ? "" : o.name + " = ") + "compile " + o.profile + " " + o.entry + "(...)";
    }
    // The 32-bit constant is printed as a float when the state is a float state, and otherwise as
    // unsigned decimal and hex. For example, 16 prints as "16 (0x10)".
    case StateValue::Constant: {
      char text[64];
      float f;
      std::memcpy(&f, &s.value.constant, 4);
      if (s.isFloat) std::snprintf(text, sizeof text, "%g", f);
      else std::snprintf(text, sizeof text, "%u (0x%X)", s.value.constant, s.value.constant);
      return text;
    }
  }
  return "?";
}

void Dump(const EffectDesc& d) {
  std::printf("parameters:\n");
  for (const ParamDesc& p : d.params) {
    std::printf("  %s%s %s", p.shared ? "shared " : "", p.type.Spelling().c_str(), p.name.c_str());
    if (p.elements) std::printf("[%u]", p.elements);
    // The packed size is counted in 4-byte words: 3 words print as 12 bytes.
    std::printf("  (%u bytes packed)\n", p.TotalWords() * 4);
    for (const StateAssignment& s : p.samplerStates)
      std::printf("      %s = %s\n", s.name.c_str(), Value(d, s).c_str());
  }
  for (const TechniqueDesc& t : d.techniques) {
    std::printf("technique %s\n", t.name.c_str());
    for (size_t i = 0; i < t.passes.size(); ++i) {
      std::printf("  pass %zu %s\n", i, t.passes[i].name.c_str());
      for (const StateAssignment& s : t.passes[i].states)
        std::printf("    %-22s [%u] %-14s = %s\n", s.name.c_str(), s.index, GroupName(s.group), Value(d, s).c_str());
    }
  }
}

// Finds an include beside the file or in the -I directories, by its name or with underscores.
bool FindInclude(const std::vector<std::string>& dirs, const std::string& name, std::string* content) {
  std::string underscored = name;
  for (char& c : underscored)
    if (c == ' ') c = '_';
  // In each directory the exact name is tried before the underscored one, and the directories are
  // searched in order, so the first match wins.
  for (const std::string& dir : dirs)
    if (ReadFile(dir + "/" + name, content) || ReadFile(dir + "/" + underscored, content)) return true;
  return false;
}

// Copies `text` line by line into `out`, replacing each quoted #include with its expanded
// contents. Depth counts nesting, so a file that includes itself fails after kMaxIncludeDepth
// levels instead of recursing without end.
bool ExpandIncludes(const std::vector<std::string>& dirs, const std::string& text, int depth, std::string* out) {
  if (depth > kMaxIncludeDepth) {
    std::fprintf(stderr, "kvr_fxc: includes nested deeper than %d levels\n", kMaxIncludeDepth);
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // The directive may have blanks before the '#' and between the '#' and "include". An #include
    // <x> line has no quotes and is copied unchanged.
    size_t hash = line.find_first_not_of(" \t");
    size_t word = hash == std::string::npos ? hash : line.find_first_not_of(" \t", hash + 1);
    size_t open = line.find('"');
    size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (hash != std::string::npos && line[hash] == '#' && word != std::string::npos &&
        line.compare(word, 7, "include") == 0 && close != std::string::npos) {
      std::string name = line.substr(open + 1, close - open - 1), content;
      if (!FindInclude(dirs, name, &content)) {
        std::fprintf(stderr, "kvr_fxc: cannot find include \"%s\"\n", name.c_str());
        return false;
      }
      // The included text is expanded straight into `out` at the current point, one level deeper.
      if (!ExpandIncludes(dirs, content, depth + 1, out)) return false;
      if (!content.empty() && content.back() != '\n') *out += '\n';
      continue;
    }
    *out += line + "\n";
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  std::vector<std::pair<std::string, std::string>> macros;
  std::vector<std::string> dirs;
  std::string file;
  bool preprocessOnly = false, dump = false, glsl = false, expand = false;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // -D, -I and -o need a following value, so as the last argument they are a usage error. This
    // also keeps argv[++i] from reading past the end.
    if ((a == "-D" || a == "-I" || a == "-o") && i + 1 == argc) return kvr_tools::UsageError(kUsage);
    if (a == "-D" || a == "-I") {
      std::string v = argv[++i];
      if (a == "-I") {
        dirs.push_back(v);
      } else {
        size_t eq = v.find('=');
        // A define without '=' gets the value "1"; "NAME=" gets an empty value.
        macros.emplace_back(v.substr(0, eq), eq == std::string::npos ? "1" : v.substr(eq + 1));
      }
    } else if (a == "-E") {
      preprocessOnly = true;
    } else if (a == "--dump") {
      dump = true;
    } else if (a == "--glsl") {
      glsl = true;
    } else if (a == "--expand-includes") {
      expand = true;
    } else if (a == "-o") {
      output = argv[++i];
    } else if (kvr_tools::IsOption(argv[i])) {
      return kvr_tools::OptionNotTaken("kvr_fxc", argv[i], kUsage);
    } else if (file.empty()) {
      file = a;
    } else {
      return kvr_tools::UsageError(kUsage);
    }
  }
  if (file.empty()) return kvr_tools::UsageError(kUsage);
  // GLSL output is the default only when neither --dump nor -E is given; --glsl adds it to either
  // of them.
  if (!dump && !preprocessOnly) glsl = true;
  std::string text;
  if (!ReadFile(file, &text)) {
    std::fprintf(stderr, "kvr_fxc: cannot read %s\n", file.c_str());
    return 1;
  }
  size_t slash = file.rfind('/');
  // The file's own directory goes first, so includes beside the file win over -I directories. A
  // bare file name uses ".".
  dirs.insert(dirs.begin(), slash == std::string::npos ? "." : file.substr(0, slash));
  // Include expansion uses only the directories, not the -D macros, and returns before the
  // preprocessor runs.
  if (expand) {
    std::string expanded;
    if (!ExpandIncludes(dirs, text, 0, &expanded)) return 1;
    if (output.empty()) {
      std::fputs(expanded.c_str(), stdout);
      return 0;
    }
    if (kvr_tools::WriteWholeFile(output, expanded)) return 0;
    std::fprintf(stderr, "kvr_fxc: cannot write %s\n", output.c_str());
    return 1;
  }

  // A list keeps each string in place as more are added, so the data pointers handed to the
  // preprocessor stay valid until main returns.
  std::list<std::string> loaded;  // stable storage for the included texts
  IncludeSource includes;
  includes.open = [&](const std::string& name, bool, const void*, const void** data, UINT* bytes) -> HRESULT {
    std::string content;
    if (!FindInclude(dirs, name, &content)) return E_FAIL;
    loaded.push_back(std::move(content));
    *data = loaded.back().data();
    *bytes = static_cast<UINT>(loaded.back().size());
    return S_OK;
  };
  // Nothing is released on close, because the texts live in `loaded`.
  includes.close = [](const void*) {};

  // Preprocessor messages go to stderr before the result is checked, so they are shown even when
  // preprocessing succeeds.
  PreprocessResult pp = Preprocess(file, text.data(), text.size(), macros, &includes);
  std::fputs(pp.errors.c_str(), stderr);
  if (FAILED(pp.result)) return 1;
  // With -E the text is printed but the effect is still parsed, so a parse error still gives
  // status 1.
  if (preprocessOnly) std::fputs(pp.text.c_str(), stdout);
  EffectDesc desc;
  std::string messages;
  bool ok = ParseEffect(pp, &desc, &messages);
  std::fputs(messages.c_str(), stderr);
  if (!ok) return 1;
  if (dump) Dump(desc);
  // Reached with -E or --dump alone once parsing has succeeded.
  if (!glsl) return 0;
  int failures = 0;
  for (const ShaderObject& s : desc.shaders) {
    // Shader objects with no profile are skipped and not counted.
    if (s.profile.empty()) continue;
    CompiledShader out;
    std::string log;
    bool compiled = CompileShaderObject(desc, s, pp, &out, &log);
    std::fputs(log.c_str(), stderr);
    // A failed shader ends its header line with FAILED. A compiled one continues the same line
    // with its register count and samplers.
    std::printf("// ---- %s%s %s %s: %s", s.name.empty() ? "" : (s.name + " = ").c_str(), s.profile.c_str(),
                s.entry.c_str(), s.pixel ? "(pixel)" : "(vertex)", compiled ? "" : "FAILED\n");
    if (!compiled) {
      ++failures;
      continue;
    }
    // Constant registers hold 16 bytes each, rounded up: 20 bytes count as 2 registers.
    std::printf("%u constant registers, samplers:", (out.constantBytes + 15) / 16);
    for (const SamplerBinding& b : out.samplers) std::printf(" %s=s%u", b.name.c_str(), b.unit);
    std::printf("\n%s\n", out.glsl.c_str());
  }
  // Every shader is tried before the status is decided; one failure is enough for status 1.
  return failures ? 1 : 0;
}
