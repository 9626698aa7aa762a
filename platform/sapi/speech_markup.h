// The speech XML that voices accept, reduced to what the synthesiser needs: runs of UTF-8 text,
// each with its pitch level (-10..10). Input is untrusted: every read is bounded by the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr_sapi {

struct SpeechRun {
  int pitch = 0;
  std::string text;  // UTF-8
};

// <pitch middle='n'/> (relative) and absmiddle (absolute) set the level for the rest of the
// text; a non-empty <pitch ...> element sets it for its content only. Other tags are dropped, the
// five XML entities and numeric character references decoded; an unknown entity stays as text and
// an unterminated tag drops the rest. Unpaired surrogates become U+FFFD.
std::vector<SpeechRun> ParseSpeechXml(std::u16string_view xml);

// The text as it is, without markup.
std::string Utf8(std::u16string_view text);

}  // namespace kvr_sapi
