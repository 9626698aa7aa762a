// The kmd reader's view of a file held in memory: keyword lines and white-space separated tokens.
// Every read is bounded by the data; a token that does not parse, or a word of more than 63
// characters, fails the read instead of leaving the stream in an undefined state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KmdTextStream {
 public:
  KmdTextStream(const char* data, size_t size) : data_(data), end_(data + size), cursor_(data) {}

  bool AtEnd() const { return cursor_ >= end_; }
  size_t Remaining() const { return static_cast<size_t>(end_ - cursor_); }

  // Reads lines until one equals the keyword and returns true after it; false when the data ends.
  // A line matches when it equals the keyword before its LF, with or without one CR before the LF.
  bool FindLine(const char* keyword);
  // Like FindLine for two keywords; returns 1 or 2 for the one found first, 0 at the end.
  int FindEitherLine(const char* first, const char* second);

  void SkipRestOfLine();  // up to and including the next LF
  void SkipLines(int count);

  bool ReadUnsigned(uint32_t* value);
  bool ReadFloat(float* value);
  bool ReadWord(std::string* word);  // at most 63 characters
  // True when the next token equals the word; it is then consumed.
  bool TakeWord(const char* word);

 private:
  void SkipSpace();
  const char* TokenEnd() const;
  template <class Number>
  bool ReadNumber(Number* value);

  const char* data_;
  const char* end_;
  const char* cursor_;
};
