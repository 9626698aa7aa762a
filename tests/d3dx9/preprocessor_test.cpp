// The effect preprocessor: macros from the caller's list, conditionals, includes through the
// handler with byte counts, include guards, depth limit and locations in messages.
#include "effect/preprocessor.h"
#include "hostile_inputs.h"

#include <gtest/gtest.h>

#include <map>

namespace kvr::dx {
namespace {

// Stands in for the caller's include handler: files maps names to text, opened records each
// request, bytes records the size of each successful open, and closes counts close calls. The
// lambdas capture this, so the object must stay where it was built.
struct FakeIncludes {
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
  std::vector<UINT> bytes;
  int closes = 0;
  IncludeSource source;

  FakeIncludes() {
    // An unknown name fails with E_FAIL and records no byte count, so bytes.size() counts only the
    // opens that should be matched by closes.
    source.open = [this](const std::string& name, bool, const void*, const void** data, UINT* n) -> HRESULT {
      opened.push_back(name);
      auto it = files.find(name);
      if (it == files.end()) return E_FAIL;
      // Hand out the bytes without a terminator the reader could rely on.
      *data = it->second.data();
      *n = static_cast<UINT>(it->second.size());
      bytes.push_back(*n);
      return S_OK;
    };
    source.close = [this](const void*) { ++closes; };
  }
};

// Every error and location names the top file "main.fx".
PreprocessResult Pp(const std::string& text, const std::vector<std::pair<std::string, std::string>>& macros = {},
                     const IncludeSource* inc = nullptr) {
  return Preprocess("main.fx", text.data(), text.size(), macros, inc);
}

// Drops all whitespace so that outputs compare regardless of layout and line breaks.
std::string Squash(const std::string& s) {
  std::string r;
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) r += c;
  return r;
}

// Trace of the fourth case: 0 >= 1 fails the #if, lighting_model is defined and X is not, so #elif
// gives lit_no_shadow. The #ifndef block never appears, because every case defines lighting_model.
TEST(EffectPreprocessor, ConditionalsOverCallerMacros) {
  const std::string text =
      "#if lighting_model >= 1 && (sm_estimate_sample_count > 0 || sm_overall_sample_count > 0)\n"
      "receive\n"
      "#elif defined(lighting_model) && !defined X\n"
      "lit_no_shadow\n"
      "#else\n"
      "ambient\n"
      "#endif\n"
      "#ifndef lighting_model\nnever\n#endif\n";
  struct Case {
    std::string model, estimate, overall, want;
  } cases[] = {{"1", "4", "0", "receive"}, {"2", "0", "32", "receive"}, {"1", "0", "0", "lit_no_shadow"},
               {"0", "4", "32", "lit_no_shadow"}};
  for (const Case& c : cases) {
    auto r = Pp(text, {{"lighting_model", c.model}, {"sm_estimate_sample_count", c.estimate},
                        {"sm_overall_sample_count", c.overall}});
    ASSERT_EQ(r.result, S_OK) << r.errors;
    EXPECT_EQ(Squash(r.text), c.want) << c.model << c.estimate << c.overall;
  }
}

TEST(EffectPreprocessor, RenamingMacrosReachLaterIncludes) {
  FakeIncludes inc;
  inc.files["3D.fxh"] = "float4 _3D_PS(VS_PS_LINK i) : COLOR0 { return f(i); }\n";
  // Macros defined before the #include expand inside the included text. After #undef, _3D_PS in
  // F's body stays as written, giving "+ _3D_PS".
  auto r = Pp("#define VS_PS_LINK VS_PS_LINK_2D_SM\n#define _3D_PS _3D_PS_2D_SM\n#include \"3D.fxh\"\n"
               "#undef _3D_PS\n#define F(a, b) ((a) * (b) + _3D_PS)\nx = F(1, 2);\n",
               {}, &inc.source);
  ASSERT_EQ(r.result, S_OK) << r.errors;
  EXPECT_EQ(Squash(r.text), "float4_3D_PS_2D_SM(VS_PS_LINK_2D_SMi):COLOR0{returnf(i);}x=((1)*(2)+_3D_PS);");
}

TEST(EffectPreprocessor, IncludesUseByteCountsGuardsAndReportLocations) {
  FakeIncludes inc;
  // The guarded file ends in the middle of the buffer: only the byte count delimits it.
  std::string guarded = "#ifndef G\n#define G\nint once;\n#endif\nTRAILING GARBAGE";
  inc.files["defines.fxh"] = guarded.substr(0, guarded.find("TRAILING"));
  inc.files["bad.fxh"] = "ok\n#bogus\n";
  auto r = Pp("#include \"defines.fxh\"\n#include \"defines.fxh\"\nend\n", {}, &inc.source);
  ASSERT_EQ(r.result, S_OK) << r.errors;
  // The guard makes the second include add nothing, yet the handler is still asked for it and it
  // is still closed, so there are two opens and two closes.
  EXPECT_EQ(Squash(r.text), "intonce;end");
  EXPECT_EQ(inc.opened, (std::vector<std::string>{"defines.fxh", "defines.fxh"}));
  EXPECT_EQ(inc.bytes[0], inc.files["defines.fxh"].size());
  EXPECT_EQ(inc.closes, 2);
  EXPECT_EQ(r.Where(2), "main.fx(3)");

  auto bad = Pp("line1\n#include \"bad.fxh\"\n", {}, &inc.source);
  EXPECT_TRUE(FAILED(bad.result));
  // The error names the included file and the line inside it where #bogus stands.
  EXPECT_NE(bad.errors.find("bad.fxh(2): error: unknown directive '#bogus'"), std::string::npos) << bad.errors;
}

TEST(EffectPreprocessor, IncludeFailures) {
  FakeIncludes inc;
  inc.files["self.fxh"] = "#include \"self.fxh\"\n";
  auto unknown = Pp("#include \"missing.fxh\"\n", {}, &inc.source);
  // The handler's failure code is returned unchanged.
  EXPECT_EQ(unknown.result, E_FAIL);
  EXPECT_NE(unknown.errors.find("missing.fxh"), std::string::npos);

  auto noHandler = Pp("#include \"shared variables.fxh\"\n");
  EXPECT_TRUE(FAILED(noHandler.result));
  // With no handler any #include fails, and the error points at the line in main.fx.
  EXPECT_NE(noHandler.errors.find("main.fx(1)"), std::string::npos);

  auto deep = Pp("#include \"self.fxh\"\n", {}, &inc.source);
  EXPECT_TRUE(FAILED(deep.result));
  // The self-include recurses until the nesting limit of 32.
  EXPECT_NE(deep.errors.find("nested deeper than 32"), std::string::npos);
  // Every successful open is closed, even though the run failed.
  EXPECT_EQ(inc.closes, static_cast<int>(inc.bytes.size()));
}

TEST(EffectPreprocessor, MalformedTextIsAnErrorNotACrash) {
  const char* cases[] = {"#if\n#endif\n", "#if (1\n#endif\n", "#if 1 / 0\n#endif\n", "#else\n", "#endif\n",
                         "#if 1\n", "#define\n", "#define A A\nA\n", "#define R(x) R(x)\nR(1)\n",
                         "#define F(a) a\nF(1, 2)\n", "#include x\n", "#if 1 ? 2\n#endif\n", "#error stop here\n",
                         "#define A(x\n", "/* unterminated", "#if 08x\n#endif\n"};
  for (const char* text : cases) {
    auto r = Pp(text);
    // These three succeed: the two self-referencing macros, and the unterminated comment.
    if (std::string(text) == "#define A A\nA\n" || std::string(text) == "#define R(x) R(x)\nR(1)\n" ||
        std::string(text) == "/* unterminated") {
      EXPECT_EQ(r.result, S_OK) << text;  // self-reference stops expanding, as in C
      continue;
    }
    EXPECT_TRUE(FAILED(r.result)) << text;
    EXPECT_FALSE(r.errors.empty()) << text;
  }
}

// Macros that double each other (39 levels: 2^39 words) stop at the limit on expanded text with a
// clear error, in a fraction of a second; a sizeable legitimate expansion is untouched.
TEST(EffectPreprocessor, AnExpansionBombStopsAtTheSizeLimit) {
  const std::string bomb = test::ReadHostile("fx_macro_bomb.fx");
  PreprocessResult r = Preprocess("fx_macro_bomb.fx", bomb.data(), bomb.size(), {}, nullptr);
  EXPECT_EQ(r.result, E_FAIL);
  EXPECT_NE(r.errors.find("fx_macro_bomb.fx(40): error: macro expansion produces more than 1048576 bytes of text"),
            std::string::npos)
      << r.errors;
  // After the failure only the text produced before the limit is kept, not the partial expansion.
  EXPECT_LT(r.text.size(), 1000u);

  std::string doubling = "#define M1 x x\n";
  // Each M(i) expands to two copies of M(i-1) and M1 is two words, so M17 is 2^17 words. At two
  // bytes per word that is 2^18 bytes, a quarter of the 1048576-byte limit.
  for (int i = 2; i <= 17; ++i)
    doubling += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
  doubling += "M17\n";  // 2^17 words, 256 KiB (effects expand to tens of KiB)
  r = Pp(doubling);
  EXPECT_EQ(r.result, S_OK) << r.errors;
  EXPECT_EQ(r.text.size(), size_t{1} << 18);
}

}  // namespace
}  // namespace kvr::dx
