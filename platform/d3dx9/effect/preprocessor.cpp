// Effect-language preprocessor. Works line by line on text whose comments were blanked first;
// every directive and conditional is checked, and nothing is read past the byte counts given.
#include "effect/preprocessor.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>

namespace kvr::dx {
namespace {

// Expand fails once its depth passes this value. Each macro body, and each argument of a
// function-like call, is expanded one level deeper than the text that named it.
constexpr int kMaxExpansionDepth = 64;
// Nesting bounds the depth of an expansion, not its size: macros that double each other reach
// gigabytes within 64 levels. All text that expansion produces in one run counts against this.
constexpr size_t kMaxExpandedBytes = size_t{1} << 20;

// The cast to unsigned char matters because passing a negative char, such as a byte above 0x7F, to
// the <cctype> functions is undefined.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Blanks comments (keeping line breaks) and normalises CR LF.
std::string StripComments(const char* data, size_t n) {
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char c = data[i];
    // A CR that is followed by LF is dropped, so the LF alone ends the line, and a lone CR becomes
    // LF. For example, "a\r\nb\rc" becomes "a\nb\nc".
    if (c == '\r') {
      if (i + 1 < n && data[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '"') {
      s += c;
      for (++i; i < n && data[i] != '"' && data[i] != '\n'; ++i) s += data[i];
      if (i < n) s += data[i];
      continue;
    }
    // A line comment is skipped up to its newline, and only that newline is emitted, so the line
    // count stays the same.
    if (c == '/' && i + 1 < n && data[i + 1] == '/') {
      while (i < n && data[i] != '\n') ++i;
      if (i < n) s += '\n';
      continue;
    }
    if (c == '/' && i + 1 < n && data[i + 1] == '*') {
      s += ' ';
      for (i += 2; i < n && !(data[i] == '*' && i + 1 < n && data[i + 1] == '/'); ++i)
        if (data[i] == '\n') s += '\n';
      ++i;  // past the '/' (or past the end of an unterminated comment)
      continue;
    }
    s += c;
  }
  return s;
}

// A macro definition. The body is the trimmed replacement text, and params names the parameters in
// order. A function-like macro with no parameters ("#define F()") has function set and an empty
// params.
struct Macro {
  bool function = false;
  std::vector<std::string> params;
  std::string body;
  bool expanding = false;  // inside its own expansion: its name is left alone there, as in C
};

// One entry per open #if group. parentActive: the enclosing text was live when the group opened.
// active: the current branch is emitted. taken: some branch was already chosen, so later #elif and
// #else stay off. seenElse: #else was reached, so no further #elif or #else is accepted.
struct Conditional {
  bool parentActive;
  bool active;
  bool taken;
  bool seenElse;
};

class Preprocessor {
 public:
  // out_ is kept by reference and written by every method, so the result must outlive the
  // preprocessor, as it does in Preprocess.
  Preprocessor(PreprocessResult& out, const IncludeSource* includes) : out_(out), includes_(includes) {}

  // Predefined macros are always object-like, and they replace an earlier definition of the same
  // name without the redefinition warning that #define gives.
  void Define(const std::string& name, const std::string& value) { macros_[name] = Macro{false, {}, value}; }

  bool ProcessFile(int file, const char* data, size_t n, int depth);

 private:
  // The result is set to E_FAIL only while it is still S_OK, so an earlier code such as an include
  // handler's failure survives. It returns false so callers can write "return Error(...)".
  bool Error(int file, int line, const std::string& message) {
    out_.errors += out_.files[file] + "(" + std::to_string(line) + "): error: " + message + "\n";
    if (out_.result == S_OK) out_.result = E_FAIL;
    return false;
  }

  bool Directive(int file, int line, const std::string& text, const char* data, int depth,
                 std::vector<Conditional>& conds);
  std::string Expand(const std::string& text, int depth, bool& ok);
  bool Evaluate(const std::string& expr, long long& value, std::string& error);
  // tooLarge_ is never reset, so after the byte budget is exceeded every later expansion in the
  // run fails and reports the size.
  std::string ExpansionError() const {
    return tooLarge_ ? "macro expansion produces more than " + std::to_string(kMaxExpandedBytes) + " bytes of text"
                     : "macro expansion failed (recursion too deep or bad arguments)";
  }

  PreprocessResult& out_;
  const IncludeSource* includes_;
  std::map<std::string, Macro> macros_;
  // This counter runs across every line, every #if expression and every included file of one
  // Preprocess call.
  size_t expanded_ = 0;  // bytes of text that expansion produced so far
  bool tooLarge_ = false;
};

// Expression parser for #if over fully expanded text; unknown identifiers are 0.
class ExprParser {
 public:
  // s_ is a reference, so the string must live as long as the parser does. In Evaluate the
  // temporary expanded text lasts for the whole Parse call.
  explicit ExprParser(const std::string& s) : s_(s) {}
  // Parsing goes on after an error and the values it computes are discarded. Only the first
  // message that Fail recorded is reported.
  bool Parse(long long& v, std::string& error) {
    v = Ternary();
    Skip();
    // Text left after a complete expression is an error at its first character: "1 2" reports
    // "unexpected '2'".
    if (error_.empty() && pos_ < s_.size()) error_ = "unexpected '" + s_.substr(pos_, 1) + "' in #if expression";
    error = error_;
    return error_.empty();
  }

 private:
  void Skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Whitespace is skipped first, then op is matched literally at pos_, and pos_ moves only on a
  // match.
  bool Eat(const char* op) {
    Skip();
    size_t n = std::strlen(op);
    if (s_.compare(pos_, n, op) != 0) return false;
    // Keep "<" from eating the first half of "<<" or "<=", and so on.
    if (n == 1 && pos_ + 1 < s_.size()) {
      char next = s_[pos_ + 1];
      // Without this check, the "&" level would take the first '&' of "a && b" and leave "& b"
      // behind.
      if ((op[0] == '<' || op[0] == '>') && (next == op[0] || next == '=')) return false;
      if ((op[0] == '&' || op[0] == '|') && next == op[0]) return false;
      // This keeps Unary's "!" from splitting "!=".
      if ((op[0] == '!' || op[0] == '=') && next == '=') return false;
    }
    pos_ += n;
    return true;
  }
  // The operator groups to the right, and both branches are always parsed and evaluated; only the
  // result is chosen by c.
  long long Ternary() {
    long long c = Binary(0);
    if (Eat("?")) {
      long long a = Ternary();
      // A missing ':' records an error, but parsing continues so that the position stays
      // consistent.
      if (!Eat(":")) Fail("expected ':' in #if expression");
      long long b = Ternary();
      return c ? a : b;
    }
    return c;
  }
  // Precedence climbing over the table, from loosest (level 0, "||") to tightest (level 9, "* /
  // %"). Each level parses an operand one level tighter, then loops, which groups to the left:
  // "8-3-2" is (8-3)-2 = 3. Two-character operators are listed first so that "<=" is tried before
  // "<".
  long long Binary(int level) {
    static const std::vector<std::vector<const char*>> levels = {
        {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"},
        {"*", "/", "%"}};
    if (level == static_cast<int>(levels.size())) return Unary();
    long long v = Binary(level + 1);
    // The loop ends when no operator of this level follows, at the first recorded error, or after
    // the guard count.
    for (int guard = 0; guard < 100000 && error_.empty(); ++guard) {
      const char* op = nullptr;
      for (const char* candidate : levels[level])
        if (Eat(candidate)) {
          op = candidate;
          break;
        }
      if (!op) break;
      long long r = Binary(level + 1);
      // "||" and "&&" evaluate both sides and give 0 or 1, as comparisons do. Shift counts outside
      // 0..62 give 0. +, - and * wrap modulo 2^64 through unsigned arithmetic, since signed
      // overflow is undefined. LLONG_MIN / -1 gives LLONG_MIN and LLONG_MIN % -1 gives 0. Division
      // by zero records an error and leaves v unchanged.
      std::string o = op;
      if (o == "||") v = v || r;
      else if (o == "&&") v = v && r;
      else if (o == "|") v |= r;
      else if (o == "^") v ^= r;
      else if (o == "&") v &= r;
      else if (o == "==") v = v == r;
      else if (o == "!=") v = v != r;
      else if (o == "<=") v = v <= r;
      else if (o == ">=") v = v >= r;
      else if (o == "<") v = v < r;
      else if (o == ">") v = v > r;
      else if (o == "<<") v = (r < 0 || r > 62) ? 0 : static_cast<long long>(static_cast<unsigned long long>(v) << r);
      else if (o == ">>") v = (r < 0 || r > 62) ? 0 : v >> r;
      else if (o == "+") v = static_cast<long long>(static_cast<unsigned long long>(v) + static_cast<unsigned long long>(r));
      else if (o == "-") v = static_cast<long long>(static_cast<unsigned long long>(v) - static_cast<unsigned long long>(r));
      else if (o == "*") v = static_cast<long long>(static_cast<unsigned long long>(v) * static_cast<unsigned long long>(r));
      else if (r == 0) Fail("division by zero in #if expression");
      else if (v == LLONG_MIN && r == -1) v = o == "/" ? v : 0;
      else v = o == "/" ? v / r : v % r;
    }
    return v;
  }
  // depth_ rises once per prefix operator and once per parenthesised group, because Primary
  // reaches Unary again through Ternary. So both "((1))" and "!!1" add one level per symbol.
  long long Unary() {
    if (++depth_ > 200) {
      Fail("#if expression nested too deeply");
      return 0;
    }
    long long v = 0;
    if (Eat("!")) v = !Unary();
    else if (Eat("~")) v = ~Unary();
    else if (Eat("-")) v = static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
    else if (Eat("+")) v = Unary();
    else v = Primary();
    --depth_;
    return v;
  }
  long long Primary() {
    Skip();
    if (Eat("(")) {
      long long v = Ternary();
      if (!Eat(")")) Fail("expected ')' in #if expression");
      return v;
    }
    if (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      const char* begin = s_.c_str() + pos_;
      char* end = nullptr;
      // With base 0, strtoull reads decimal, 0x hex and leading-zero octal: "0x10" is 16 and "010"
      // is 8. Values above LLONG_MAX become negative through the cast.
      unsigned long long v = std::strtoull(begin, &end, 0);
      pos_ += static_cast<size_t>(end - begin);
      while (pos_ < s_.size() && (s_[pos_] == 'u' || s_[pos_] == 'U' || s_[pos_] == 'l' || s_[pos_] == 'L')) ++pos_;
      // After the u/U/l/L suffixes, a letter, digit, underscore or dot left behind is an error, as
      // in "12ab" or "1.5".
      if (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || s_[pos_] == '.'))
        Fail("invalid integer constant in #if expression");
      return static_cast<long long>(v);
    }
    // An identifier that survives expansion evaluates to 0. This covers undefined names and
    // function-like macro names written without arguments.
    if (pos_ < s_.size() && IsIdentStart(s_[pos_])) {
      while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
      return 0;
    }
    Fail(pos_ < s_.size() ? "unexpected '" + s_.substr(pos_, 1) + "' in #if expression" : "missing operand in #if expression");
    // Jumping to the end stops Parse from adding a second "unexpected" message.
    pos_ = s_.size();
    return 0;
  }
  void Fail(const std::string& e) {
    if (error_.empty()) error_ = e;
  }

  const std::string& s_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

// Only space, tab, form feed and vertical tab are stripped. Logical lines contain no newlines by
// the time this runs.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\f\v");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\f\v");
  return s.substr(b, e - b + 1);
}

// ReadIdent skips leading whitespace, returns the identifier there and leaves pos just after it.
// If no identifier starts there, it returns "" with pos at the first non-space character: "
// FOO(x)" gives "FOO" with pos on '('.
std::string ReadIdent(const std::string& s, size_t& pos) {
  while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
  size_t b = pos;
  if (pos < s.size() && IsIdentStart(s[pos]))
    while (pos < s.size() && IsIdentChar(s[pos])) ++pos;
  return s.substr(b, pos - b);
}

// Collects the arguments of a function-like macro call starting at text[pos] == '('.
bool ReadArguments(const std::string& text, size_t& pos, std::vector<std::string>& args) {
  // nesting counts only the parentheses inside arguments, so "F(a,(b,c))" yields the two arguments
  // "a" and "(b,c)".
  int nesting = 0;
  std::string cur;
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '(') ++nesting;
    // Because of the post-decrement, a ')' at nesting 0 closes the call. Any other ')' lowers
    // nesting and stays part of the argument.
    if (c == ')' && nesting-- == 0) {
      args.push_back(Trim(cur));
      ++pos;
      return true;
    }
    if (c == ',' && nesting == 0) {
      args.push_back(Trim(cur));
      cur.clear();
      continue;
    }
    cur += c;
  }
  // If no closing ')' appears before the end of the logical line, the call fails.
  return false;
}

// Expand scans left to right. String literals, numbers and other characters are copied, and each
// macro name is replaced by its body, which is expanded one level deeper. ok is only ever set to
// false, never back to true.
std::string Preprocessor::Expand(const std::string& text, int depth, bool& ok) {
  if (depth > kMaxExpansionDepth) {
    ok = false;
    return text;
  }
  std::string result;
  size_t i = 0;
  // Bytes count where they first reach a result; results handed up to an outer call are not counted again.
  auto produced = [&](size_t bytes) {
    expanded_ += bytes;
    if (expanded_ > kMaxExpandedBytes) tooLarge_ = true;
    return !tooLarge_;
  };
  while (i < text.size()) {
    // Once the whole run has passed the byte budget, expansion stops at once.
    if (tooLarge_) {
      ok = false;
      return result;
    }
    char c = text[i];
    // The whole string literal is copied, so names inside quotes are never replaced. An
    // unterminated literal runs to the end of the text.
    if (c == '"') {
      size_t e = text.find('"', i + 1);
      e = e == std::string::npos ? text.size() : e + 1;
      produced(e - i);
      result.append(text, i, e - i);
      i = e;
      continue;
    }
    // A number is copied as one token, so suffix letters and hex digits are not read as names, as
    // in "1.0f" or "0x1F". A sign joins the token only right after e or E: "1e+5" is one token,
    // while "1+2" splits.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      size_t b = i;
      while (i < text.size() && (IsIdentChar(text[i]) || text[i] == '.' ||
                                 ((text[i] == '+' || text[i] == '-') && (text[i - 1] == 'e' || text[i - 1] == 'E'))))
        ++i;
      produced(i - b);
      result.append(text, b, i - b);
      continue;
    }
    if (!IsIdentStart(c)) {
      produced(1);
      result += c;
      ++i;
      continue;
    }
    size_t b = i;
    while (i < text.size() && IsIdentChar(text[i])) ++i;
    std::string name = text.substr(b, i - b);
    auto it = macros_.find(name);
    // Names that are not macros are copied unchanged, and so are macros in the middle of their own
    // expansion. With "#define X X+1", X becomes "X+1" exactly once.
    if (it == macros_.end() || it->second.expanding) {
      produced(name.size());
      result += name;
      continue;
    }
    Macro& m = it->second;
    // body points at the stored body for an object-like macro, and at the copy with parameters
    // replaced for a function-like one.
    const std::string* body = &m.body;
    std::string substituted;
    if (m.function) {
      size_t p = i;
      while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
      // Whitespace may stand between the name and '(' in a call.
      if (p >= text.size() || text[p] != '(') {
        produced(name.size());
        result += name;  // a function-like macro name without arguments is left alone
        continue;
      }
      std::vector<std::string> args;
      if (!ReadArguments(text, p, args)) {
        ok = false;
        return result;
      }
      // "F()" reads as one empty argument; for a macro with no parameters, that means no arguments
      // at all.
      if (args.size() == 1 && args[0].empty() && m.params.empty()) args.clear();
      // A wrong number of arguments fails the whole expansion.
      if (args.size() != m.params.size()) {
        ok = false;
        return result;
      }
      // Arguments are fully expanded before they are put in the body. There is no # or ##
      // operator.
      for (std::string& a : args) a = Expand(a, depth + 1, ok);
      // Only whole identifiers that match a parameter are replaced: with "#define F(x) x+xy", F(1)
      // gives "1+xy".
      for (size_t k = 0; k < m.body.size();) {
        if (IsIdentStart(m.body[k])) {
          size_t kb = k;
          while (k < m.body.size() && IsIdentChar(m.body[k])) ++k;
          std::string word = m.body.substr(kb, k - kb);
          size_t idx = 0;
          while (idx < m.params.size() && m.params[idx] != word) ++idx;
          substituted += idx < m.params.size() ? args[idx] : word;
        } else {
          substituted += m.body[k++];
        }
      }
      body = &substituted;
      // Scanning resumes after the call's closing ')'.
      i = p;
    }
    // The flag is set only while the body is rescanned, so self-references inside it stay names,
    // while later uses of the macro in the text expand again.
    m.expanding = true;
    result += Expand(*body, depth + 1, ok);
    m.expanding = false;
    // The recursive call or an argument's expansion may have cleared ok, and then the partial
    // result is returned.
    if (!ok) return result;
  }
  return result;
}

bool Preprocessor::Evaluate(const std::string& expr, long long& value, std::string& error) {
  // Resolve defined(X) / defined X before expanding the rest.
  std::string resolved;
  // defined must be resolved before expansion; otherwise its operand would be replaced by the
  // macro's body.
  for (size_t i = 0; i < expr.size();) {
    if (IsIdentStart(expr[i])) {
      size_t b = i;
      while (i < expr.size() && IsIdentChar(expr[i])) ++i;
      std::string word = expr.substr(b, i - b);
      if (word != "defined") {
        resolved += word;
        continue;
      }
      size_t p = i;
      while (p < expr.size() && std::isspace(static_cast<unsigned char>(expr[p]))) ++p;
      // Both "defined(X)" and "defined X" are accepted.
      bool paren = p < expr.size() && expr[p] == '(';
      if (paren) ++p;
      std::string name = ReadIdent(expr, p);
      while (p < expr.size() && std::isspace(static_cast<unsigned char>(expr[p]))) ++p;
      // A missing name, or a missing ')' after "defined(X", is an error.
      if (name.empty() || (paren && (p >= expr.size() || expr[p] != ')'))) {
        error = "malformed 'defined' in #if expression";
        return false;
      }
      if (paren) ++p;
      // The spaces keep the digit apart from the text around it, so "!defined X" becomes "! 1 ".
      resolved += macros_.count(name) ? " 1 " : " 0 ";
      i = p;
    } else {
      resolved += expr[i++];
    }
  }
  bool ok = true;
  std::string expanded = Expand(resolved, 0, ok);
  if (!ok) {
    // An expansion failure is reported as a size error only when the byte budget is what stopped
    // it.
    error = tooLarge_ ? ExpansionError() + " in #if expression" : "macro expansion failed in #if expression";
    return false;
  }
  return ExprParser(expanded).Parse(value, error);
}

bool Preprocessor::Directive(int file, int line, const std::string& text, const char* data, int depth,
                             std::vector<Conditional>& conds) {
  // text is trimmed and begins with '#', so pos starts at 1, and ReadIdent skips spaces, so "#
  // define" also works.
  size_t pos = text.find('#') + 1;
  std::string name = ReadIdent(text, pos);
  std::string rest = Trim(text.substr(pos));
  bool active = conds.empty() || conds.back().active;

  // Conditional directives are tracked even in skipped regions, so nesting stays balanced. Their
  // conditions are evaluated only when active, so a malformed expression inside "#if 0" is no
  // error.
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    bool value = false;
    if (active) {
      if (name == "if") {
        long long v = 0;
        std::string error;
        if (!Evaluate(rest, v, error)) return Error(file, line, error);
        value = v != 0;
      } else {
        size_t p = 0;
        std::string macro = ReadIdent(rest, p);
        if (macro.empty()) return Error(file, line, "#" + name + " without a macro name");
        // #ifdef is true when the name is defined, and #ifndef when it is not.
        value = (macros_.count(macro) != 0) == (name == "ifdef");
      }
    }
    // In a dead parent the new group gets parentActive false, and that keeps every later #elif and
    // #else off as well.
    conds.push_back({active, active && value, active && value, false});
    return true;
  }
  if (name == "elif" || name == "else") {
    if (conds.empty() || conds.back().seenElse) return Error(file, line, "#" + name + " without a matching #if");
    Conditional& c = conds.back();
    bool value = false;
    // A condition is evaluated only if the parent is live and no earlier branch was taken. In "#if
    // 0 / #elif 1 / #elif 1", the second branch is active and the third is never evaluated.
    if (c.parentActive && !c.taken) {
      if (name == "elif") {
        long long v = 0;
        std::string error;
        if (!Evaluate(rest, v, error)) return Error(file, line, error);
        value = v != 0;
      } else {
        value = true;
      }
    }
    c.active = value;
    c.taken = c.taken || value;
    c.seenElse = name == "else";
    return true;
  }
  if (name == "endif") {
    if (conds.empty()) return Error(file, line, "#endif without a matching #if");
    conds.pop_back();
    return true;
  }
  // Every other directive is ignored in skipped regions, including #error and unknown names.
  if (!active) return true;

  if (name == "define") {
    size_t p = 0;
    std::string macro = ReadIdent(rest, p);
    if (macro.empty()) return Error(file, line, "#define without a macro name");
    Macro m;
    // A function-like macro needs '(' right after the name. "#define F (x)" is object-like, with
    // body "(x)".
    if (p < rest.size() && rest[p] == '(') {
      m.function = true;
      // The first ')' ends the parameter list.
      size_t close = rest.find(')', p);
      if (close == std::string::npos) return Error(file, line, "unterminated parameter list of macro '" + macro + "'");
      std::string list = rest.substr(p + 1, close - p - 1);
      size_t q = 0;
      // Each parameter must be followed by ',' or the end of the list. "F()" has no parameters,
      // and an empty entry as in "a,,b" is an error.
      while (!Trim(list.substr(q)).empty()) {
        std::string param = ReadIdent(list, q);
        while (q < list.size() && std::isspace(static_cast<unsigned char>(list[q]))) ++q;
        if (param.empty() || (q < list.size() && list[q] != ',')) return Error(file, line, "malformed parameter list of macro '" + macro + "'");
        m.params.push_back(param);
        if (q < list.size()) ++q;
      }
      p = close + 1;
    }
    m.body = Trim(rest.substr(p));
    auto old = macros_.find(macro);
    // Redefining a macro with a different body or parameter list only warns, which leaves result
    // unchanged. An identical redefinition is silent.
    if (old != macros_.end() && (old->second.body != m.body || old->second.params != m.params))
      out_.errors += out_.files[file] + "(" + std::to_string(line) + "): warning: macro '" + macro + "' redefined\n";
    macros_[macro] = m;
    return true;
  }
  if (name == "undef") {
    size_t p = 0;
    std::string macro = ReadIdent(rest, p);
    if (macro.empty()) return Error(file, line, "#undef without a macro name");
    // Undefining an unknown name does nothing.
    macros_.erase(macro);
    return true;
  }
  if (name == "include") {
    // <name> marks a system include, and the closing character must match the opening one.
    bool system = !rest.empty() && rest[0] == '<';
    char closer = system ? '>' : '"';
    if (rest.empty() || (rest[0] != '"' && rest[0] != '<')) return Error(file, line, "#include expects \"name\" or <name>");
    size_t end = rest.find(closer, 1);
    if (end == std::string::npos) return Error(file, line, "unterminated #include name");
    std::string include = rest.substr(1, end - 1);
    // The main file has depth 0, so at most kMaxIncludeDepth nested includes are allowed below it.
    if (depth + 1 > kMaxIncludeDepth)
      return Error(file, line, "#include nested deeper than " + std::to_string(kMaxIncludeDepth) + " levels");
    if (!includes_ || !includes_->open) {
      Error(file, line, "cannot open include file '" + include + "': no include handler");
      return false;
    }
    const void* included = nullptr;
    UINT bytes = 0;
    // The including file's bytes are passed as parentData, so the handler can tell which file
    // asked.
    HRESULT hr = includes_->open(include, system, data, &included, &bytes);
    // Null data with a nonzero size is rejected. Null data with size 0 is an empty file, and
    // ProcessFile treats it as one.
    if (FAILED(hr) || (!included && bytes > 0)) {
      Error(file, line, "cannot open include file '" + include + "'");
      // The handler's own failure code replaces the E_FAIL that Error has just set.
      out_.result = FAILED(hr) ? hr : E_FAIL;
      return false;
    }
    // The name is added before processing, so messages from the included file carry it at index
    // size-1.
    out_.files.push_back(include);
    bool ok = ProcessFile(static_cast<int>(out_.files.size()) - 1, static_cast<const char*>(included), bytes, depth + 1);
    // close runs whether the included file was processed successfully or not, once for each
    // successful open.
    if (includes_->close) includes_->close(included);
    return ok;
  }
  if (name == "pragma") {
    out_.text += "#pragma " + rest + "\n";
    out_.lines.push_back({file, line});
    return true;
  }
  if (name == "error") return Error(file, line, "#error " + rest);
  // #line is accepted and ignored, and so is a lone "#".
  if (name == "line" || name.empty()) return true;
  return Error(file, line, "unknown directive '#" + name + "'");
}

bool Preprocessor::ProcessFile(int file, const char* data, size_t n, int depth) {
  // Null data is read as empty text, whatever n says.
  std::string text = StripComments(data ? data : "", data ? n : 0);
  // Conditionals are local to each file, so one opened in an included file must also close there.
  std::vector<Conditional> conds;
  int line = 1;
  size_t pos = 0;
  while (pos < text.size()) {
    // startLine is the first physical line of the logical line, and both messages and the line map
    // use it.
    int startLine = line;
    std::string logical;
    // Join lines continued with a backslash.
    for (;;) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string physical = text.substr(pos, end - pos);
      pos = end < text.size() ? end + 1 : end;
      ++line;
      // A trailing backslash joins the next physical line, except on the last line: "a \" followed
      // by "b" gives "a b".
      if (!physical.empty() && physical.back() == '\\' && pos < text.size()) {
        physical.pop_back();
        logical += physical;
        continue;
      }
      logical += physical;
      break;
    }
    std::string trimmed = Trim(logical);
    if (!trimmed.empty() && trimmed[0] == '#') {
      // A directive error stops this file and, through the include chain, every file that contains
      // it.
      if (!Directive(file, startLine, trimmed, data, depth, conds)) return false;
      continue;
    }
    if (!conds.empty() && !conds.back().active) continue;
    bool ok = true;
    std::string expanded = Expand(logical, 0, ok);
    if (!ok) return Error(file, startLine, ExpansionError());
    // Each logical line gives exactly one output line and one lines entry, which keeps text and
    // lines in step for Where.
    out_.text += expanded + "\n";
    out_.lines.push_back({file, startLine});
  }
  // line has already moved past the last physical line, so line - 1 names that last line.
  if (!conds.empty()) return Error(file, line - 1, "#if without a matching #endif at the end of the file");
  return true;
}

}  // namespace

std::string PreprocessResult::Where(int outputLine) const {
  // An out-of-range line gives the main file's name without a line number, or "" when there are no
  // files.
  if (outputLine < 1 || outputLine > static_cast<int>(lines.size())) return files.empty() ? "" : files[0];
  const SourceLocation& loc = lines[outputLine - 1];
  return files[loc.file] + "(" + std::to_string(loc.line) + ")";
}

PreprocessResult Preprocess(const std::string& mainName, const char* text, size_t bytes,
                            const std::vector<std::pair<std::string, std::string>>& macros,
                            const IncludeSource* includes) {
  PreprocessResult out;
  out.files.push_back(mainName);
  Preprocessor pp(out, includes);
  // Predefined macros are in place before the first line of the main file is read.
  for (const auto& m : macros) pp.Define(m.first, m.second);
  // This ensures that a failed run never returns S_OK.
  if (!pp.ProcessFile(0, text, bytes, 0) && out.result == S_OK) out.result = E_FAIL;
  return out;
}

}  // namespace kvr::dx
