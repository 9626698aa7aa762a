/*
 * Turns the game's text into something a terminal can show. ToDisplayText keeps a string that
 * IsValidUtf8 accepts and otherwise converts it through the Win32 layer's cp1251 table.
 * IsValidUtf8 decodes each lead byte and its continuation bytes, and rejects overlong forms,
 * surrogates and code points above U+10FFFF.
 */
#include "cp1251.h"

#include <cstdint>

#include <kvr_win32_host.h>

// The Win32 layer owns the code page table; the core only wraps it for std::string.
std::string Cp1251ToUtf8(const std::string& text) { return KvrCp1251ToUtf8(text.c_str()); }

bool IsValidUtf8(const std::string& text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra;
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // The sequence needs bytes i through i + extra inside the string, so a two-byte lead as the
    // last byte fails here.
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // This is the smallest code point each length may carry. C0 80 decodes to 0, which is below
    // 0x80, so that overlong form fails.
    static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (code < kMin[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::string ToDisplayText(const std::string& text) { return IsValidUtf8(text) ? text : Cp1251ToUtf8(text); }
