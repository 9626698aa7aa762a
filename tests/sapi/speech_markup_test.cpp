// The speech XML reader: pitch levels and their clamping, dropped tags, entities, and malformed
// text that must end within the text.
#include <gtest/gtest.h>

#include <speech_markup.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Runs = std::vector<std::pair<int, std::string>>;

// Flattens each parsed run to a (pitch, text) pair so whole results compare with one EXPECT_EQ.
Runs Parse(std::u16string_view xml) {
  Runs out;
  for (const auto& r : kvr_sapi::ParseSpeechXml(xml)) out.emplace_back(r.pitch, r.text);
  return out;
}

TEST(SpeechXml, ReadsPitchTagsEntitiesAndMalformedText) {
  // Pitch clamps to ±10, e.g. '20' gives 10 and '-99' gives -10; 'middle' adds to the current
  // pitch, so 4 then 4 gives 8. 'absmiddle' lasts until its closing tag, and a non-number gives 0.
  // Unknown entities stay as written, and a lone high surrogate becomes U+FFFD.
  const std::vector<std::pair<std::u16string, Runs>> cases = {
      {u"<pitch middle = '20'/>  paranoya", {{10, "  paranoya"}}},
      {u"<pitch middle = '20'/>  fuck", {{10, "  fuck"}}},
      {u"<PITCH MIDDLE=\"-3\"/>low", {{-3, "low"}}},
      {u"<pitch middle='-99'/>x", {{-10, "x"}}},
      {u"<pitch middle='4'/>a<pitch middle='4'/>b", {{4, "a"}, {8, "b"}}},
      {u"<pitch absmiddle='2'>in</pitch>out", {{2, "in"}, {0, "out"}}},
      {u"<pitch middle='abc'/>x", {{0, "x"}}},
      {u"<pitch middle='99999999999999999999'/>x", {{10, "x"}}},
      {u"a<rate speed='5'/>b<emph>c</emph>", {{0, "abc"}}},
      {u"&lt;&gt;&amp;&apos;&quot;&#65;&#x416;", {{0, "<>&'\"A\xD0\x96"}}},
      {u"&bogus; & &#0; &#x110000;", {{0, "&bogus; & &#0; &#x110000;"}}},
      {u"text <pitch middle='5'", {{0, "text "}}},
      {u"</pitch></pitch>>x", {{0, ">x"}}},
      {u"", {}},
      {std::u16string(u"\xD800z\xD83D\xDE00", 4), {{0, "\xEF\xBF\xBDz\xF0\x9F\x98\x80"}}},
  };
  // The failure message shows the input converted to UTF-8.
  for (const auto& [xml, runs] : cases) EXPECT_EQ(Parse(xml), runs) << kvr_sapi::Utf8(xml);
}

TEST(SpeechXml, TruncatedInputNeverReadsPastItsEnd) {
  const std::u16string xml = u"<pitch middle = '20'/> &amp; &#x41; <pitch absmiddle='-5'>w</pitch>";
  // Every prefix is parsed, cutting tags and entities midway, and the view ends at n with no
  // terminator after it; results are discarded, so only completion is checked.
  for (size_t n = 0; n <= xml.size(); ++n) kvr_sapi::ParseSpeechXml(std::u16string_view(xml).substr(0, n));
}

}  // namespace
