// Effect parser: a token walk over the top level of the text. Function bodies are skipped by
// brace matching; every index is checked against the token count, so truncated or malformed
// text ends in an error message.
#include "effect/effect_parser.h"

#include "effect/state_tables.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <map>

namespace kvr::dx {
namespace {

// The byte offsets let the parser blank or replace text in the hlsl copy in place; line feeds
// error messages through src_.Where.
struct Token {
  enum Kind { Ident, Number, String, Punct, End } kind;
  std::string text;
  size_t begin, end;  // byte offsets into the text
  int line;           // 1-based output line
};

// One pass over the text that always ends with an End token. Peek and Next rely on that token
// being there, so they can never step past the end.
std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> tokens;
  int line = 1;
  bool lineStart = true;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    // Newlines are handled before other whitespace, so the line count and the start-of-line flag
    // stay correct.
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A '#' counts only at the start of a line, and then the whole line is skipped; anywhere else
    // '#' becomes a Punct token.
    if (c == '#' && lineStart) {  // #pragma lines pass through to the shader compiler
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    lineStart = false;
    size_t b = i;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
      tokens.push_back({Token::Ident, s.substr(b, i - b), b, i, line});
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      // A number takes letters, digits and dots. '+' or '-' belongs to it only right after e/E,
      // and not in hex: "1.5e-3f" is one token, while "0xE-1" splits into 0xE, '-' and 1.
      while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                              ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E') &&
                               !(s[b] == '0' && b + 1 < s.size() && (s[b + 1] == 'x' || s[b + 1] == 'X')))))
        ++i;
      tokens.push_back({Token::Number, s.substr(b, i - b), b, i, line});
    } else if (c == '"') {
      // A string runs to the closing quote or the end of the line; an unterminated one still
      // becomes a token, and the text keeps its quotes.
      ++i;
      while (i < s.size() && s[i] != '"' && s[i] != '\n') ++i;
      if (i < s.size() && s[i] == '"') ++i;
      tokens.push_back({Token::String, s.substr(b, i - b), b, i, line});
    } else {
      // Every other character is a token of its own, so "<=" arrives as '<' then '='.
      ++i;
      tokens.push_back({Token::Punct, std::string(1, c), b, i, line});
    }
  }
  // The End token sits at the text length and carries the last line number, so "end of file"
  // errors point at that line.
  tokens.push_back({Token::End, "", s.size(), s.size(), line});
  return tokens;
}

// Case-insensitive, for keywords and object type names such as "Texture" and "TEXTURE".
bool IEquals(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// ParseFunction skips these when it counts the type and name words of a parameter.
bool IsParamQualifier(const std::string& word) {
  static const char* kQualifiers[] = {"in", "out", "inout", "uniform", "const", "linear", "centroid",
                                      "nointerpolation", "noperspective", "sample", "precise", "row_major",
                                      "column_major"};
  for (const char* q : kQualifiers)
    if (word == q) return true;
  return false;
}

// Values are held on the CPU: a parameter may take at most 4M words (16 MB).
constexpr uint64_t kMaxParamWords = 1u << 22;

// Sizes in 64 bits, capped just above the limit, so nested struct arrays cannot wrap a UINT before
// the size check. Any result over kMaxParamWords still compares as too large.
uint64_t Words64(const TypeDesc& t) {
  if (t.base != BaseType::Struct) return t.Words();
  uint64_t n = 0;
  for (const MemberDesc& m : t.members) n += Words64(m.type) * (m.elements ? m.elements : 1);
  // With the cap, multiplying by an element count of at most 65536 stays far below 2^64.
  return std::min<uint64_t>(n, kMaxParamWords + 1);
}

// Parses a numeric literal; false when it is not one.
bool ParseNumber(const std::string& text, double* value, bool* isFloat) {
  if (text.empty()) return false;
  const char* begin = text.c_str();
  char* end = nullptr;
  // "0x1F" is read in base 16. Only non-hex text with '.', 'e' or 'E' counts as float, so the E in
  // "0xE" is a hex digit.
  bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  bool flt = !hex && text.find_first_of(".eE") != std::string::npos;
  if (flt) {
    *value = std::strtod(begin, &end);
  } else {
    *value = static_cast<double>(std::strtoull(begin, &end, hex ? 16 : 10));
  }
  while (*end == 'f' || *end == 'F' || *end == 'h' || *end == 'H' || *end == 'u' || *end == 'U' || *end == 'l' || *end == 'L') ++end;
  *isFloat = flt;
  return *end == '\0';
}

// memcpy copies the float's bits without type punning through a pointer cast.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

class Parser {
 public:
  // hlsl starts as a copy of the text. Until the shadow rewrite, every edit swaps characters for
  // spaces without changing the length, so token offsets index it directly.
  Parser(const PreprocessResult& src, EffectDesc* out, std::string* errors)
      : src_(src), out_(out), errors_(errors), tokens_(Tokenize(src.text)) {
    out_->hlsl = src.text;
  }

  // The one-component rewrite runs on the untouched tokens first. The shadow rewrite goes last
  // because it changes lengths and needs the full parameter list.
  bool Run() {
    RewriteOneComponentTypes();
    while (ok_ && !At(Token::End)) TopLevel();
    if (ok_) RewriteShadowSamplers();
    return ok_;
  }

 private:
  // ---- token helpers ----
  const Token& Cur() const { return tokens_[pos_]; }
  // Lookahead past the end clamps to the End token, so Peek(2) near the end reads End instead of
  // overrunning.
  const Token& Peek(size_t k = 1) const { return tokens_[std::min(pos_ + k, tokens_.size() - 1)]; }
  bool At(Token::Kind k) const { return Cur().kind == k; }
  bool AtPunct(char c) const { return Cur().kind == Token::Punct && Cur().text[0] == c; }
  bool AtIdent(const char* word) const { return Cur().kind == Token::Ident && IEquals(Cur().text, word); }
  // pos_ never moves past End, so loops that call Next at End still see End.
  void Next() {
    if (pos_ + 1 < tokens_.size()) ++pos_;
  }
  // Only the first error is recorded; ok_ then stays false and every parsing loop stops on it.
  bool Fail(const std::string& message) {
    if (ok_) *errors_ += src_.Where(Cur().line) + ": error: " + message + "\n";
    ok_ = false;
    return false;
  }
  bool Expect(char c) {
    if (!AtPunct(c)) return Fail(std::string("expected '") + c + "' but found '" + (At(Token::End) ? "end of file" : Cur().text) + "'");
    Next();
    return true;
  }
  std::string ExpectIdent(const char* what) {
    if (!At(Token::Ident)) {
      Fail(std::string("expected ") + what);
      return "";
    }
    std::string s = Cur().text;
    Next();
    return s;
  }
  // Skips a balanced group starting at an opening bracket; the closing one is consumed.
  bool SkipGroup(char open, char close) {
    // Only the given bracket pair is counted: "{ a { b } }" is consumed up to and including the
    // outer '}'.
    int depth = 0;
    while (!At(Token::End)) {
      if (AtPunct(open)) ++depth;
      if (AtPunct(close) && --depth == 0) {
        Next();
        return true;
      }
      Next();
    }
    return Fail(std::string("missing '") + close + "'");
  }
  // Spaces replace the text but newlines stay, so line numbers in later compiler messages still
  // match the source.
  void Blank(size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < out_->hlsl.size(); ++i)
      if (out_->hlsl[i] != '\n') out_->hlsl[i] = ' ';
  }
  size_t Offset() const { return Cur().begin; }
  size_t PrevEnd() const { return pos_ > 0 ? tokens_[pos_ - 1].end : 0; }

  // float1 x.weight fails in the shader compiler: one-component vectors become scalars.
  void RewriteOneComponentTypes() {
    // Overwriting the trailing '1' turns "float1" into "float " with the same length. This hits
    // every matching identifier, function bodies included.
    static const char* kScalars[] = {"float1", "int1", "uint1", "bool1", "half1", "double1", "dword1"};
    for (const Token& t : tokens_) {
      if (t.kind != Token::Ident) continue;
      for (const char* s : kScalars)
        if (t.text == s) out_->hlsl[t.end - 1] = ' ';
    }
  }

  // A sampler2DShadow (our extension of the effect language: Direct3D 9 compares when a depth
  // texture is bound, which the shader compiler cannot know) becomes a comparison sampler with a
  // texture of its own, and tex2D/tex2Dlod/tex2Dproj on it become depth comparisons:
  //   tex2D(s, p) and tex2Dlod(s, p) compare p.z at p.xy; tex2Dproj(s, p) compares p.z/p.w at p.xy/p.w.
  void RewriteShadowSamplers() {
    std::map<std::string, bool> shadow;
    for (const ParamDesc& p : out_->params)
      if (p.type.shadow) shadow[p.name] = true;
    if (shadow.empty()) return;
    struct Edit {
      size_t begin, end;
      std::string text;
    };
    std::vector<Edit> edits;
    // The bound i + 3 holds because each match looks at tokens i+1 to i+3.
    for (size_t i = 0; i + 3 < tokens_.size(); ++i) {
      const Token& t = tokens_[i];
      if (t.kind != Token::Ident) continue;
      // "sampler2DShadow s" becomes "Texture2D kvr_t_s; SamplerComparisonState s", which gives
      // each shadow sampler its own texture.
      if (t.text == "sampler2DShadow" && tokens_[i + 1].kind == Token::Ident && shadow.count(tokens_[i + 1].text)) {
        edits.push_back({t.begin, t.end, "Texture2D kvr_t_" + tokens_[i + 1].text + "; SamplerComparisonState"});
        continue;
      }
      bool proj = t.text == "tex2Dproj";
      // A call is rewritten only when its first argument is exactly a shadow sampler name followed
      // by a comma.
      if (!(proj || t.text == "tex2D" || t.text == "tex2Dlod") || tokens_[i + 1].text != "(" ||
          !shadow.count(tokens_[i + 2].text) || tokens_[i + 3].text != ",")
        continue;
      size_t k = i + 4;
      int depth = 0;
      // Finds the call's closing ')': depth counts nested parentheses, and the loop breaks at the
      // ')' seen at depth 0.
      for (; k < tokens_.size() && tokens_[k].kind != Token::End; ++k) {
        if (tokens_[k].text == "(") ++depth;
        if (tokens_[k].text == ")" && depth-- == 0) break;
      }
      if (k >= tokens_.size() || tokens_[k].kind == Token::End) {
        Fail("unterminated call on shadow sampler '" + tokens_[i + 2].text + "'");
        return;
      }
      // The argument text lies between the comma and the ')'. hlsl has not been changed at this
      // point, so the token offsets are still exact.
      std::string arg = out_->hlsl.substr(tokens_[i + 3].end, tokens_[k].begin - tokens_[i + 3].end);
      size_t breaks = static_cast<size_t>(std::count(arg.begin(), arg.end(), '\n'));
      std::replace(arg.begin(), arg.end(), '\n', ' ');
      const std::string& name = tokens_[i + 2].text;
      // Parentheses make the swizzles apply to the whole argument: "tex2D(s, p)" becomes
      // "(kvr_t_s.SampleCmpLevelZero(s, ( p).xy, ( p).z)).xxxx", a float4 like tex2D's result.
      std::string a = "(" + arg + ")";
      std::string call = proj ? "kvr_t_" + name + ".SampleCmpLevelZero(" + name + ", " + a + ".xy / " + a + ".w, " + a +
                                    ".z / " + a + ".w)"
                              : "kvr_t_" + name + ".SampleCmpLevelZero(" + name + ", " + a + ".xy, " + a + ".z)";
      // Keep the line count: the line breaks of the argument follow the call.
      edits.push_back({t.begin, tokens_[k].end, "(" + call + ").xxxx" + std::string(breaks, '\n')});
      // Jumping past the argument stops calls nested inside it from being matched, since their
      // edits would overlap this one.
      i = k;
    }
    // Edits are applied back to front, so a replacement that changes the length leaves the offsets
    // of earlier edits valid.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) out_->hlsl.replace(it->begin, it->end - it->begin, it->text);
  }

  // ---- types ----
  bool ParseType(const std::string& word, TypeDesc* type) {
    struct Base {
      const char* name;
      BaseType base;
    };
    static const Base kNumeric[] = {{"bool", BaseType::Bool}, {"int", BaseType::Int}, {"uint", BaseType::Uint},
                                    {"dword", BaseType::Uint}, {"half", BaseType::Float}, {"float", BaseType::Float},
                                    {"double", BaseType::Float}};
    // Matched by prefix: "float4x3" has the rest "4x3", giving rows 4 and cols 3; "float3" gives
    // cols 3 as a vector. half and double count as Float, and dword as Uint.
    for (const Base& b : kNumeric) {
      size_t n = std::strlen(b.name);
      if (word.compare(0, n, b.name) != 0) continue;
      std::string rest = word.substr(n);
      type->base = b.base;
      if (rest.empty()) return true;
      if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
        type->cols = rest[0] - '0';
        type->vector = true;
        return true;
      }
      if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4') {
        type->rows = rest[0] - '0';
        type->cols = rest[2] - '0';
        return true;
      }
    }
    // Plain vector and matrix mean float4 and float4x4.
    if (word == "vector") {
      *type = TypeDesc{};
      type->cols = 4;
      type->vector = true;
      return true;
    }
    if (word == "matrix") {
      *type = TypeDesc{};
      type->rows = type->cols = 4;
      return true;
    }
    static const Base kObjects[] = {
        {"texture", BaseType::Texture}, {"texture1D", BaseType::Texture1D}, {"texture2D", BaseType::Texture2D},
        {"texture3D", BaseType::Texture3D}, {"textureCUBE", BaseType::TextureCube}, {"sampler", BaseType::Sampler},
        {"sampler1D", BaseType::Sampler1D}, {"sampler2D", BaseType::Sampler2D}, {"sampler3D", BaseType::Sampler3D},
        {"samplerCUBE", BaseType::SamplerCube}, {"string", BaseType::String}, {"VertexShader", BaseType::VertexShader},
        {"PixelShader", BaseType::PixelShader}, {"void", BaseType::Void}};
    // Stored as a Sampler2D with the shadow flag, which RewriteShadowSamplers looks for later.
    if (word == "sampler2DShadow") {
      *type = TypeDesc{};
      type->base = BaseType::Sampler2D;
      type->shadow = true;
      return true;
    }
    // Object type names match in any case, while numeric names must match exactly.
    for (const Base& b : kObjects)
      if (IEquals(word, b.name)) {
        *type = TypeDesc{};
        type->base = b.base;
        return true;
      }
    // A struct declared earlier; the whole TypeDesc is copied, members included.
    auto it = structs_.find(word);
    if (it != structs_.end()) {
      *type = it->second;
      return true;
    }
    return false;
  }

  // vector<float, 3> / matrix<float, 4, 3>
  bool ParseTemplateType(TypeDesc* type) {
    // Callers have already checked that the current token is vector or matrix and that '<'
    // follows.
    bool isMatrix = Cur().text == "matrix";
    Next();
    Next();  // '<'
    std::string base = ExpectIdent("a scalar type");
    TypeDesc scalar;
    if (!ok_ || !ParseType(base, &scalar) || !scalar.IsNumeric()) return Fail("bad template type");
    int dims[2] = {1, 1};
    for (int d = 0; d < (isMatrix ? 2 : 1); ++d) {
      if (!Expect(',')) return false;
      double v;
      bool f;
      // Each dimension must be an integer literal from 1 to 4: "matrix<float, 4, 3>" gives rows 4
      // and cols 3.
      if (!At(Token::Number) || !ParseNumber(Cur().text, &v, &f) || f || v < 1 || v > 4) return Fail("bad template dimension");
      dims[d] = static_cast<int>(v);
      Next();
    }
    if (!Expect('>')) return false;
    *type = scalar;
    if (isMatrix) {
      type->rows = dims[0];
      type->cols = dims[1];
    } else {
      type->cols = dims[0];
      type->vector = true;
    }
    return true;
  }

  // "[n]": array sizes are 1..65536, state indices 0..255.
  bool ParseArraySize(UINT* elements, bool isIndex = false) {
    // "[0]" is valid as a state index but not as an array size; "[2.0]" fails as a float, while
    // "[0x10]" is accepted as 16.
    Next();  // '['
    double v;
    bool f;
    double lo = isIndex ? 0 : 1, hi = isIndex ? 255 : 65536;
    if (!At(Token::Number) || !ParseNumber(Cur().text, &v, &f) || f || v < lo || v > hi)
      return Fail(isIndex ? "state index must be an integer constant between 0 and 255"
                          : "array size must be an integer constant between 1 and 65536");
    *elements = static_cast<UINT>(v);
    Next();
    return Expect(']');
  }

  // Members may be numeric types or nested structs only. A comma list shares one type, and
  // semantics are read and dropped.
  bool ParseStructBody(TypeDesc* type) {
    type->base = BaseType::Struct;
    if (!Expect('{')) return false;
    while (ok_ && !AtPunct('}')) {
      if (At(Token::End)) return Fail("unterminated struct");
      // These qualifiers are skipped without being recorded, so row_major on a member has no
      // effect on its type.
      while (AtIdent("row_major") || AtIdent("column_major") || AtIdent("linear") || AtIdent("centroid") ||
             AtIdent("nointerpolation") || AtIdent("noperspective") || AtIdent("sample"))
        Next();
      MemberDesc m;
      if (At(Token::Ident) && (Cur().text == "vector" || Cur().text == "matrix") && Peek().text == "<") {
        if (!ParseTemplateType(&m.type)) return false;
      } else {
        std::string t = ExpectIdent("a member type");
        if (!ok_) return false;
        if (!ParseType(t, &m.type) || !(m.type.IsNumeric() || m.type.base == BaseType::Struct))
          return Fail("unknown member type '" + t + "'");
      }
      for (;;) {
        // A copy for each declarator, so in "float a, b[2];" only b gets elements.
        MemberDesc member = m;
        member.name = ExpectIdent("a member name");
        if (!ok_) return false;
        if (AtPunct('[') && !ParseArraySize(&member.elements)) return false;
        if (AtPunct(':')) {
          Next();
          ExpectIdent("a semantic");
        }
        // Each member is checked on its own; the declaration that uses the struct checks the total
        // again.
        if (Words64(member.type) * (member.elements ? member.elements : 1) > kMaxParamWords)
          return Fail("struct member '" + member.name + "' is too large");
        type->members.push_back(member);
        if (!AtPunct(',')) break;
        Next();
      }
      if (!Expect(';')) return false;
    }
    Next();  // '}'
    return true;
  }

  // ---- annotations and initialisers ----
  bool ParseAnnotations(std::vector<Annotation>* list) {
    // The whole "<...>" list is blanked after parsing, because annotations are not HLSL.
    size_t begin = Offset();
    Next();  // '<'
    while (ok_ && !AtPunct('>')) {
      if (At(Token::End)) return Fail("unterminated annotation list");
      Annotation a;
      std::string t = ExpectIdent("an annotation type");
      if (!ok_) return false;
      if (!ParseType(t, &a.type)) return Fail("unknown annotation type '" + t + "'");
      a.name = ExpectIdent("an annotation name");
      if (!ok_ || !Expect('=')) return false;
      size_t vb = Offset();
      int depth = 0;
      // The value runs to a ';' at depth 0, so "float2 a = {1, 2};" stores the text "{1, 2}".
      while (!At(Token::End) && !(depth == 0 && AtPunct(';'))) {
        if (AtPunct('{') || AtPunct('(')) ++depth;
        if (AtPunct('}') || AtPunct(')')) --depth;
        Next();
      }
      // Taken from the source text rather than hlsl, with the spacing between tokens kept.
      a.text = src_.text.substr(vb, PrevEnd() - vb);
      if (!Expect(';')) return false;
      list->push_back(a);
    }
    Next();  // '>'
    Blank(begin, PrevEnd());
    return true;
  }

  // Literal initial values flattened in order; false when the initialiser is not constant.
  bool ParseInitialiser(const TypeDesc& type, UINT totalWords, std::vector<DWORD>* words) {
    std::vector<double> values;
    int depth = 0;
    // Each '-' flips the sign of the next number, so "--1" gives 1; '+' and ',' are skipped.
    bool negate = false;
    bool constant = true;
    while (!At(Token::End) && !(depth == 0 && (AtPunct(';') || AtPunct(',')))) {
      const Token& t = Cur();
      if (AtPunct('{') || AtPunct('(')) ++depth;
      else if (AtPunct('}') || AtPunct(')')) --depth;
      else if (AtPunct('-')) negate = !negate;
      else if (t.kind == Token::Number) {
        double v;
        bool f;
        if (!ParseNumber(t.text, &v, &f)) return Fail("bad number '" + t.text + "'");
        values.push_back(negate ? -v : v);
        negate = false;
      } else if (t.kind == Token::Ident) {
        // true/false give 1/0, and type names such as float4 in a constructor keep the value
        // constant; any other identifier makes the whole initialiser non-constant.
        TypeDesc ctor;
        if (t.text == "true" || t.text == "TRUE") values.push_back(1);
        else if (t.text == "false" || t.text == "FALSE") values.push_back(0);
        else if (!ParseType(t.text, &ctor)) constant = false;
      } else if (!AtPunct(',') && !AtPunct('+')) {
        constant = false;
      }
      Next();
    }
    if (depth != 0) return Fail("unbalanced initialiser");
    // A non-constant or empty initialiser is not an error: words stays empty, so the parameter
    // starts at zero.
    if (!constant || values.empty()) return true;  // left at zero
    // A single value fills every word: "float4 c = 0.5;" gives four words holding the bits of 0.5.
    if (values.size() == 1 && totalWords > 1) values.assign(totalWords, values[0]);
    BaseType base = type.base;
    words->assign(totalWords, 0);
    // Values beyond totalWords are dropped, and missing ones stay zero.
    for (size_t i = 0; i < values.size() && i < totalWords; ++i) {
      double v = values[i];
      // Struct initialisers are all stored as float bits, whatever the member types.
      if (base == BaseType::Float || base == BaseType::Struct) (*words)[i] = FloatBits(static_cast<float>(v));
      else if (base == BaseType::Bool) (*words)[i] = v != 0;
      else (*words)[i] = static_cast<DWORD>(static_cast<long long>(v));
    }
    return true;
  }

  // ---- state assignments ----
  bool ParseCompile(ShaderObject* shader) {
    Next();  // compile
    shader->profile = ExpectIdent("a shader profile");
    shader->entry = ExpectIdent("an entry function");
    // The line of the token after the entry name.
    shader->line = Cur().line;
    if (!ok_) return false;
    // The profile's first letter picks the stage ("vs_3_0" vertex, "ps_2_0" pixel), and a profile
    // must be longer than two characters.
    bool pixel = shader->profile.size() > 2 && (shader->profile[0] == 'p' || shader->profile[0] == 'P');
    bool vertex = shader->profile.size() > 2 && (shader->profile[0] == 'v' || shader->profile[0] == 'V');
    if (!pixel && !vertex) return Fail("unknown shader profile '" + shader->profile + "'");
    shader->pixel = pixel;
    if (!Expect('(')) return false;
    while (ok_ && !AtPunct(')')) {
      if (At(Token::End)) return Fail("unterminated argument list");
      std::string arg;
      int depth = 0;
      while (!At(Token::End) && !(depth == 0 && (AtPunct(',') || AtPunct(')')))) {
        if (AtPunct('(')) ++depth;
        if (AtPunct(')')) --depth;
        // Argument tokens are joined without their spacing: "float3(1, 2, 3)" is stored as
        // "float3(1,2,3)".
        arg += Cur().text;
        Next();
      }
      shader->arguments.push_back(arg);
      if (AtPunct(',')) Next();
    }
    return Expect(')');
  }

  // Searches only the shaders parsed so far, so a named shader must be declared before the pass
  // that uses it.
  int FindShader(const std::string& name) const {
    for (size_t i = 0; i < out_->shaders.size(); ++i)
      if (out_->shaders[i].name == name) return static_cast<int>(i);
    return -1;
  }

  bool ParseStateValue(const StateInfo& info, StateAssignment* a) {
    StateValue& v = a->value;
    if (AtIdent("compile")) {
      ShaderObject shader;
      if (!ParseCompile(&shader)) return false;
      // An inline compile must fit the state: PixelShader needs a pixel profile.
      if (shader.pixel != (info.group == StateGroup::PixelShader)) return Fail("shader profile does not match '" + a->name + "'");
      v.kind = StateValue::Shader;
      v.shader = static_cast<int>(out_->shaders.size());
      out_->shaders.push_back(shader);
      return true;
    }
    if (AtIdent("NULL")) {
      Next();
      v.kind = StateValue::Null;
      return true;
    }
    // <name> or (name): a parameter or a shader object.
    if ((AtPunct('<') || AtPunct('(')) && Peek().kind == Token::Ident && Peek(2).kind == Token::Punct &&
        Peek(2).text[0] == (AtPunct('<') ? '>' : ')')) {
      Next();
      std::string name = Cur().text;
      Next();
      Next();
      return Reference(info, name, a);
    }
    // A bare name before ';' counts as a reference for texture and shader states, or when the
    // state's value table does not know the name. "CullMode = CCW;" stays a constant, while a
    // declared int called myCull becomes a parameter.
    if (At(Token::Ident) && Peek().kind == Token::Punct && Peek().text == ";" &&
        (info.group == StateGroup::Texture || info.group == StateGroup::VertexShader ||
         info.group == StateGroup::PixelShader || !FindStateValue(info.valueTable, Cur().text, &v.constant))) {
      std::string name = Cur().text;
      if (info.valueTable == 0 || info.group == StateGroup::Texture || info.group == StateGroup::VertexShader ||
          info.group == StateGroup::PixelShader || declared_.count(name)) {
        Next();
        return Reference(info, name, a);
      }
    }
    if (info.group == StateGroup::Texture || info.group == StateGroup::VertexShader || info.group == StateGroup::PixelShader)
      return Fail("'" + a->name + "' expects a parameter or shader");
    // Constants: numbers, TRUE/FALSE and enumerated names joined with '|'.
    DWORD value = 0;
    // Parts joined with '|' are OR-ed together, so "RED | GREEN" gives the OR of both values.
    for (;;) {
      bool negate = false;
      if (AtPunct('-')) {
        negate = true;
        Next();
      }
      if (At(Token::Number)) {
        double d;
        bool f;
        if (!ParseNumber(Cur().text, &d, &f)) return Fail("bad number '" + Cur().text + "'");
        if (negate) d = -d;
        if (info.isFloat) value |= FloatBits(static_cast<float>(d));
        else value |= static_cast<DWORD>(static_cast<long long>(std::llround(d)));
      } else if (At(Token::Ident)) {
        DWORD named = 0;
        // The name is looked up in the state's own table first, then in table 1.
        if (!FindStateValue(info.valueTable, Cur().text, &named) && !FindStateValue(1, Cur().text, &named))
          return Fail("unknown value '" + Cur().text + "' for state '" + a->name + "'");
        value |= named;
      } else {
        return Fail("bad value for state '" + a->name + "'");
      }
      Next();
      if (!AtPunct('|')) break;
      Next();
    }
    v.kind = StateValue::Constant;
    v.constant = value;
    return true;
  }

  // Shader states need a named shader object of the matching stage; other states need a parameter
  // declared earlier in the text.
  bool Reference(const StateInfo& info, const std::string& name, StateAssignment* a) {
    StateValue& v = a->value;
    if (info.group == StateGroup::VertexShader || info.group == StateGroup::PixelShader) {
      int s = FindShader(name);
      if (s < 0) return Fail("unknown shader '" + name + "'");
      if (out_->shaders[s].pixel != (info.group == StateGroup::PixelShader)) return Fail("shader '" + name + "' has the wrong type");
      v.kind = StateValue::Shader;
      v.shader = s;
      return true;
    }
    if (!declared_.count(name)) return Fail("unknown parameter '" + name + "'");
    v.kind = StateValue::Parameter;
    v.parameter = name;
    return true;
  }

  // Shared by pass blocks and sampler_state blocks; inSamplerState tells FindState which names are
  // allowed.
  bool ParseStateBlock(bool inSamplerState, std::vector<StateAssignment>* states) {
    if (!Expect('{')) return false;
    while (ok_ && !AtPunct('}')) {
      if (At(Token::End)) return Fail("unterminated state block");
      StateAssignment a;
      a.line = Cur().line;
      a.name = ExpectIdent("a state name");
      if (!ok_) return false;
      StateInfo info;
      if (!FindState(a.name, inSamplerState, &info)) return Fail("unknown state '" + a.name + "'");
      a.group = info.group;
      a.id = info.id;
      a.isFloat = info.isFloat;
      // "MinFilter[1]" sets index 1; without brackets the index stays 0.
      if (AtPunct('[')) {
        if (!ParseArraySize(&a.index, true)) return false;
      }
      if (!Expect('=') || !ParseStateValue(info, &a) || !Expect(';')) return false;
      states->push_back(a);
    }
    Next();  // '}'
    return true;
  }

  // The name and annotations are optional. On success the whole technique, inline compiles
  // included, is blanked from hlsl.
  void ParseTechnique() {
    size_t begin = Offset();
    Next();  // technique
    TechniqueDesc t;
    if (At(Token::Ident)) {
      t.name = Cur().text;
      Next();
    }
    if (AtPunct('<') && !ParseAnnotations(&t.annotations)) return;
    if (!Expect('{')) return;
    while (ok_ && !AtPunct('}')) {
      // Only pass blocks may appear inside a technique.
      if (!AtIdent("pass")) {
        Fail("expected 'pass'");
        return;
      }
      Next();
      PassDesc p;
      if (At(Token::Ident)) {
        p.name = Cur().text;
        Next();
      }
      if (AtPunct('<') && !ParseAnnotations(&p.annotations)) return;
      if (!ParseStateBlock(false, &p.states)) return;
      t.passes.push_back(p);
    }
    Next();
    Blank(begin, PrevEnd());
    out_->techniques.push_back(t);
  }

  // ---- declarations ----
  void ParseFunction(const std::string& returnType, const std::string& name) {
    FunctionDesc f;
    f.name = name;
    f.returnType = returnType;
    Next();  // '('
    while (ok_ && !AtPunct(')')) {
      if (At(Token::End)) {
        Fail("unterminated parameter list of '" + name + "'");
        return;
      }
      FunctionParam p;
      size_t pb = Offset();
      // words counts the type and name identifiers before any ':' or '=', leaving out qualifiers
      // and template arguments. For "uniform float4 c : COLOR", words is 2 and last is "c".
      int depth = 0, angle = 0, words = 0;  // words: type and name, without qualifiers
      std::string last;
      bool afterColon = false;
      while (!At(Token::End) && !(depth == 0 && angle == 0 && (AtPunct(',') || AtPunct(')')))) {
        if (AtPunct('(')) ++depth;
        if (AtPunct(')')) --depth;
        // '<' opens a template only right after vector or matrix.
        if (AtPunct('<') && (last == "vector" || last == "matrix")) ++angle;
        if (AtPunct('>') && angle > 0) --angle;
        if (AtPunct(':') || AtPunct('=')) afterColon = true;
        if (AtIdent("uniform")) p.isUniform = true;
        if (At(Token::Ident) && !afterColon) {
          last = Cur().text;
          if (angle == 0 && !IsParamQualifier(last)) ++words;
        }
        Next();
      }
      p.text = src_.text.substr(pb, PrevEnd() - pb);
      p.name = last;
      // glslang's HLSL front end crashes on a parameter with a type but no name ("float4 : COLOR0").
      bool onlyVoid = words == 1 && last == "void" && f.params.empty() && AtPunct(')');
      if (words < 2 && !onlyVoid) {
        Fail("parameter " + std::to_string(f.params.size() + 1) + " of '" + name + "' has no name");
        return;
      }
      if (onlyVoid) break;
      f.params.push_back(p);
      if (AtPunct(',')) Next();
    }
    if (!Expect(')')) return;
    if (AtPunct(':')) {
      Next();
      f.semantic = ExpectIdent("a semantic");
    }
    // Prototypes are not recorded; only definitions go into functions.
    if (AtPunct(';')) {  // prototype
      Next();
      return;
    }
    if (!AtPunct('{')) {
      Fail("expected a function body for '" + name + "'");
      return;
    }
    if (!SkipGroup('{', '}')) return;
    out_->functions.push_back(f);
  }

  void TopLevel() {
    if (AtPunct(';')) {
      Next();
      return;
    }
    if (AtIdent("technique") || AtIdent("technique9") || AtIdent("technique10")) {
      ParseTechnique();
      return;
    }
    // A typedef is skipped up to and including its ';'.
    if (AtIdent("typedef")) {
      while (!At(Token::End) && !AtPunct(';')) Next();
      Next();
      return;
    }
    size_t declBegin = Offset();
    bool isStatic = false, shared = false, rowMajor = false, columnMajor = false;
    // Qualifiers may come in any order. "shared" is blanked because it is not HLSL, and blanking
    // keeps the length.
    for (;;) {
      if (AtIdent("static")) isStatic = true;
      else if (AtIdent("shared")) {
        shared = true;
        Blank(Cur().begin, Cur().end);
      } else if (AtIdent("row_major")) rowMajor = true;
      else if (AtIdent("column_major")) columnMajor = true;
      else if (!(AtIdent("uniform") || AtIdent("extern") || AtIdent("const") || AtIdent("volatile") ||
                 AtIdent("inline") || AtIdent("precise")))
        break;
      Next();
    }
    TypeDesc type;
    std::string typeText;
    // A named struct is stored for later use. "struct S {...};" ends here, while "struct S {...}
    // x;" goes on to declare x; an anonymous struct gets the struct name "struct".
    if (AtIdent("struct")) {
      Next();
      std::string name;
      if (At(Token::Ident)) {
        name = Cur().text;
        Next();
      }
      if (!ParseStructBody(&type)) return;
      type.structName = name.empty() ? "struct" : name;
      if (!name.empty()) structs_[name] = type;
      if (AtPunct(';')) {
        Next();
        return;
      }
      typeText = name;
    } else if (At(Token::Ident) && (Cur().text == "vector" || Cur().text == "matrix") && Peek().text == "<") {
      typeText = Cur().text;
      if (!ParseTemplateType(&type)) return;
    } else {
      typeText = ExpectIdent("a declaration");
      if (!ok_) return;
      if (!ParseType(typeText, &type)) {
        Fail("unknown type '" + typeText + "'");
        return;
      }
    }
    // column_major wins when both qualifiers are given.
    type.rowMajor = rowMajor && !columnMajor;
    // One turn per comma-separated declarator; a function definition returns from inside the loop.
    for (;;) {
      std::string name = ExpectIdent("a name");
      if (!ok_) return;
      int line = tokens_[pos_ - 1].line;
      if (AtPunct('(')) {
        ParseFunction(typeText, name);
        return;
      }
      ParamDesc p;
      p.name = name;
      p.type = type;
      p.shared = shared;
      p.line = line;
      if (AtPunct('[') && !ParseArraySize(&p.elements)) return;
      // float4x4 a[65536] is 16 × 65536 = 1,048,576 words and passes; anything above 4,194,304
      // fails here.
      if (Words64(type) * (p.elements ? p.elements : 1) > kMaxParamWords) {
        Fail("parameter '" + name + "' is too large");
        return;
      }
      // Any number of ':' clauses may follow. register and packoffset bindings are skipped, and
      // the last semantic wins.
      while (AtPunct(':')) {
        Next();
        if (AtIdent("register") || AtIdent("packoffset")) {
          Next();
          if (!AtPunct('(') || !SkipGroup('(', ')')) {
            Fail("bad register binding");
            return;
          }
        } else {
          p.semantic = ExpectIdent("a semantic");
        }
      }
      if (AtPunct('<') && !ParseAnnotations(&p.annotations)) return;
      if (!ok_) return;
      bool isObject = !type.IsNumeric() && type.base != BaseType::Struct;
      if (AtPunct('=')) {
        size_t initBegin = Offset();
        Next();
        // A shader variable takes NULL or compile. NULL leaves the profile empty, which makes
        // creation skip it and also skips the stage check below.
        if (type.base == BaseType::VertexShader || type.base == BaseType::PixelShader) {
          ShaderObject shader;
          shader.name = name;
          if (AtIdent("NULL")) {
            Next();
          } else if (!AtIdent("compile")) {
            Fail("expected 'compile' for shader '" + name + "'");
            return;
          } else if (!ParseCompile(&shader)) {
            return;
          }
          if (shader.pixel != (type.base == BaseType::PixelShader) && !shader.profile.empty()) {
            Fail("shader profile does not match the type of '" + name + "'");
            return;
          }
          out_->shaders.push_back(shader);
        } else if (type.IsSampler()) {
          // sampler_state blocks become the parameter's sampler states, and the initialiser is
          // blanked because it is not HLSL.
          if (AtIdent("sampler_state")) {
            Next();
            if (!ParseStateBlock(true, &p.samplerStates)) return;
          }
          Blank(initBegin, PrevEnd());
        } else if (type.IsNumeric() || type.base == BaseType::Struct) {
          if (!ParseInitialiser(type, p.TotalWords(), &p.initial)) return;
          // Static initialisers stay in hlsl because static variables are not parameters;
          // non-static ones are blanked because the parameter supplies the value.
          if (!isStatic) Blank(initBegin, PrevEnd());
        } else {
          while (!At(Token::End) && !AtPunct(';') && !AtPunct(',')) Next();
        }
      }
      // The whole declaration, qualifiers included, is blanked for these objects. Samplers stay in
      // hlsl because shader code samples them.
      if (isObject && !type.IsSampler()) Blank(declBegin, Cur().end);  // textures, strings, shader objects
      // declared_ is what later state assignments may name, so they can only refer to parameters
      // declared before them.
      if (!isStatic && type.base != BaseType::VertexShader && type.base != BaseType::PixelShader &&
          type.base != BaseType::Void) {
        declared_[name] = true;
        out_->params.push_back(p);
      }
      if (AtPunct(',')) {
        Next();
        continue;
      }
      // The result is not needed here: a failure sets ok_, which stops Run's loop.
      Expect(';');
      return;
    }
  }

  const PreprocessResult& src_;
  EffectDesc* out_;
  std::string* errors_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  bool ok_ = true;
  std::map<std::string, TypeDesc> structs_;
  std::map<std::string, bool> declared_;
};

}  // namespace

// float4x3 is MatrixColumns unless row_major; float1 written as a vector type is Vector; float is
// Scalar.
ParamClass TypeDesc::Class() const {
  if (base == BaseType::Struct) return ParamClass::Struct;
  if (!IsNumeric()) return ParamClass::Object;
  if (rows > 1) return rowMajor ? ParamClass::MatrixRows : ParamClass::MatrixColumns;
  return (cols > 1 || vector) ? ParamClass::Vector : ParamClass::Scalar;
}

// float4x3 is 12 words; struct { float3 a; float b[2]; } is 3 + 2 = 5; every object type takes one
// slot.
UINT TypeDesc::Words() const {
  if (base == BaseType::Struct) {
    UINT n = 0;
    for (const MemberDesc& m : members) n += m.type.Words() * (m.elements ? m.elements : 1);
    return n;
  }
  if (IsNumeric()) return static_cast<UINT>(rows * cols);
  return 1;
}

// kNames follows the order of BaseType, so the cast indexes it directly. dword is spelled "uint",
// and half or double "float".
std::string TypeDesc::Spelling() const {
  static const char* kNames[] = {"void", "bool", "int", "uint", "float", "string", "texture", "texture1D",
                                 "texture2D", "texture3D", "textureCUBE", "sampler", "sampler1D", "sampler2D",
                                 "sampler3D", "samplerCUBE", "struct", "VertexShader", "PixelShader"};
  if (base == BaseType::Struct) return structName;
  std::string s = kNames[static_cast<int>(base)];
  if (!IsNumeric()) return s;
  if (rows > 1) return s + std::to_string(rows) + "x" + std::to_string(cols);
  if (cols > 1 || vector) return s + std::to_string(cols);
  return s;
}

// out is reset first, so on failure it holds only what was parsed before the error; the Parser is
// a temporary that lives only for this call.
bool ParseEffect(const PreprocessResult& source, EffectDesc* out, std::string* errors) {
  *out = EffectDesc{};
  return Parser(source, out, errors).Run();
}

}  // namespace kvr::dx
