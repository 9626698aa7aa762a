/*
 * Converts UTF-16 speech text, with or without markup, into UTF-8 runs. ParseSpeechXml reads the
 * text once: it decodes entities, transcodes characters, and acts only on pitch tags. Each pitch
 * tag first closes the text gathered so far as a run at the current level. An end tag then
 * restores the level saved for its element; an opening tag saves the level if it has content, then
 * changes it.
 */
#include "speech_markup.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kvr_sapi {

namespace {

// Chooses 1 to 4 bytes by range; for example, U+00E9 becomes 0xC3 0xA9.
void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at `i` and advances past it.
char32_t Next(std::u16string_view s, size_t& i) {
  const char16_t c = s[i++];
  // A high surrogate followed by a low one combines; for example, D83D DE00 gives 0x10000 + (0x3D
  // << 10) + 0x200 = 0x1F600.
  if (c >= 0xD800 && c < 0xDC00 && i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000)
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i++] - 0xDC00);
  if (c >= 0xD800 && c < 0xE000) return 0xFFFD;
  return c;
}

int Clamp(long v) { return static_cast<int>(std::clamp<long>(v, -10, 10)); }

std::string Lower(std::u16string_view s) {
  std::string out;
  // Each UTF-16 unit yields exactly one byte, so positions in the lowered string index the
  // original tag directly. Non-ASCII becomes '?' so it never matches a name.
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?';
  return out;
}

bool IsSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The integer value of attribute `name` inside a tag's text, if present and numeric.
bool Attribute(std::u16string_view tag, std::string_view name, long& value) {
  const std::string lower = Lower(tag);
  size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    size_t i = at + name.size();
    // The name must follow whitespace, so a search for "middle" does not match inside "absmiddle".
    const bool starts = at > 0 && IsSpace(tag[at - 1]);
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (!starts || i >= tag.size() || tag[i] != '=') {
      at += name.size();
      continue;
    }
    ++i;
    while (i < tag.size() && IsSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '\'' && tag[i] != '"')) return false;
    ++i;
    bool negative = false;
    if (i < tag.size() && (tag[i] == '-' || tag[i] == '+')) negative = tag[i++] == '-';
    long v = 0;
    size_t digits = 0;
    // Capping at 1000000 keeps a long digit string from overflowing; Clamp narrows it to -10..10
    // afterwards.
    for (; i < tag.size() && tag[i] >= '0' && tag[i] <= '9'; ++i, ++digits) v = std::min<long>(v * 10 + (tag[i] - '0'), 1000000);
    if (digits == 0) return false;
    value = negative ? -v : v;
    return true;
  }
  return false;
}

// Decodes the entity starting at s[i] == '&'; false leaves it as text.
bool Entity(std::u16string_view s, size_t& i, std::string& out) {
  // The ';' must fall within 12 units of '&'; otherwise the '&' stays as text.
  const size_t end = s.substr(i, 12).find(u';');
  if (end == std::u16string_view::npos) return false;
  const std::string name = Lower(s.substr(i + 1, end - 1));
  static const std::pair<const char*, char> kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  for (const auto& [n, c] : kNamed)
    if (name == n) {
      out += c;
      i += end + 1;
      return true;
    }
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8) return false;
  unsigned long v = 0;
  for (char d : digits) {
    const int k = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (hex && d >= 'a' && d <= 'f') ? d - 'a' + 10 : -1;
    if (k < 0) return false;
    v = v * (hex ? 16 : 10) + static_cast<unsigned long>(k);
  }
  // Zero, values beyond U+10FFFF and surrogate values are refused, so the output stays valid
  // UTF-8.
  if (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return false;
  AppendCodePoint(out, static_cast<char32_t>(v));
  i += end + 1;
  return true;
}

}  // namespace

std::string Utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) AppendCodePoint(out, Next(text, i));
  return out;
}

std::vector<SpeechRun> ParseSpeechXml(std::u16string_view xml) {
  std::vector<SpeechRun> runs;
  std::vector<int> scopes;  // levels to restore at each open pitch element's end tag
  int level = 0;
  std::string text;
  // The text is cleared after the move because a moved-from string has an unspecified value.
  auto flush = [&] {
    if (!text.empty()) runs.push_back({level, std::move(text)});
    text.clear();
  };
  size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] == '&') {
      if (!Entity(xml, i, text)) {
        text += '&';
        ++i;
      }
      continue;
    }
    if (xml[i] != '<') {
      AppendCodePoint(text, Next(xml, i));
      continue;
    }
    const size_t close = xml.find(u'>', i);
    if (close == std::u16string_view::npos) break;
    const std::u16string_view tag = xml.substr(i + 1, close - i - 1);
    i = close + 1;
    const std::string lower = Lower(tag);
    const bool end = lower.rfind("/pitch", 0) == 0;
    // The tag name must be exactly "pitch"; a tag such as "pitchx" is dropped like any other tag.
    const bool pitch = lower.rfind("pitch", 0) == 0 && (lower.size() == 5 || IsSpace(tag[5]) || tag[5] == '/');
    if (!end && !pitch) continue;
    flush();
    if (end) {
      // An end tag with no open element leaves the level unchanged.
      if (!scopes.empty()) {
        level = scopes.back();
        scopes.pop_back();
      }
      continue;
    }
    const bool empty = !tag.empty() && tag.back() == '/';
    // A self-closing tag saves nothing, so a later end tag restores the level saved for the
    // enclosing element.
    if (!empty) scopes.push_back(level);
    long v = 0;
    // absmiddle takes precedence. middle is relative: at level 8, middle='5' gives Clamp(13) = 10.
    if (Attribute(tag, "absmiddle", v))
      level = Clamp(v);
    else if (Attribute(tag, "middle", v))
      level = Clamp(level + Clamp(v));
  }
  flush();
  return runs;
}

}  // namespace kvr_sapi
