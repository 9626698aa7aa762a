/*
 * Implements KmdTextStream's reads over a fixed byte range; cursor_ only moves forward and stops
 * at end_. Line searches consume each line they test, including the matching one, so a match
 * leaves the cursor at the start of the next line. Token reads first skip white space, then take
 * the run up to the next white space or the end of the data. A failing token read leaves the
 * cursor just after the skipped space.
 */
#include "kmd_text_stream.h"

#include <charconv>
#include <cstring>

namespace {

constexpr size_t kMaxWord = 63;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

int KmdTextStream::FindEitherLine(const char* first, const char* second) {
  const size_t firstLength = std::strlen(first);
  const size_t secondLength = second != nullptr ? std::strlen(second) : 0;
  while (!AtEnd()) {
    const char* lineEnd = static_cast<const char*>(std::memchr(cursor_, '\n', Remaining()));
    const char* next = lineEnd != nullptr ? lineEnd + 1 : end_;
    const char* textEnd = lineEnd != nullptr ? lineEnd : end_;
    // A CR before the LF is not part of the line, so "end mesh\r\n" matches "end mesh".
    if (textEnd > cursor_ && textEnd[-1] == '\r') --textEnd;
    const size_t length = static_cast<size_t>(textEnd - cursor_);
    const char* line = cursor_;
    // The cursor moves past the line before the compare, so a match returns on the next line.
    cursor_ = next;
    if (length == firstLength && std::memcmp(line, first, length) == 0) return 1;
    // With a null second keyword only the first is compared.
    if (second != nullptr && length == secondLength && std::memcmp(line, second, length) == 0) return 2;
  }
  return 0;
}

bool KmdTextStream::FindLine(const char* keyword) { return FindEitherLine(keyword, nullptr) == 1; }

void KmdTextStream::SkipRestOfLine() {
  const char* lineEnd = static_cast<const char*>(std::memchr(cursor_, '\n', Remaining()));
  cursor_ = lineEnd != nullptr ? lineEnd + 1 : end_;
}

void KmdTextStream::SkipLines(int count) {
  for (int i = 0; i < count; ++i) SkipRestOfLine();
}

void KmdTextStream::SkipSpace() {
  while (cursor_ < end_ && IsSpace(*cursor_)) ++cursor_;
}

const char* KmdTextStream::TokenEnd() const {
  const char* c = cursor_;
  while (c < end_ && !IsSpace(*c)) ++c;
  return c;
}

// Parses the longest number at the cursor, after an optional '+', as the C++ stream reads do.
template <class Number>
bool KmdTextStream::ReadNumber(Number* value) {
  SkipSpace();
  const char* start = cursor_;
  // from_chars takes no '+', so it is skipped here: "+5" reads 5 and a lone "+" fails.
  if (start < end_ && *start == '+') ++start;
  const std::from_chars_result r = std::from_chars(start, end_, *value);
  // Out-of-range values fail too, so "4294967296" is refused for a uint32_t, as is "-3".
  if (r.ec != std::errc() || r.ptr == start) return false;
  cursor_ = r.ptr;
  return true;
}

bool KmdTextStream::ReadUnsigned(uint32_t* value) { return ReadNumber(value); }

bool KmdTextStream::ReadFloat(float* value) { return ReadNumber(value); }

bool KmdTextStream::ReadWord(std::string* word) {
  SkipSpace();
  const char* tokenEnd = TokenEnd();
  const size_t length = static_cast<size_t>(tokenEnd - cursor_);
  // An empty token or one of more than 63 characters fails without being consumed.
  if (length == 0 || length > kMaxWord) return false;
  word->assign(cursor_, length);
  cursor_ = tokenEnd;
  return true;
}

bool KmdTextStream::TakeWord(const char* word) {
  SkipSpace();
  const char* tokenEnd = TokenEnd();
  const size_t length = static_cast<size_t>(tokenEnd - cursor_);
  // The whole token must match, so "Nonesuch" does not take "None".
  if (length != std::strlen(word) || std::memcmp(cursor_, word, length) != 0) return false;
  cursor_ = tokenEnd;
  return true;
}
