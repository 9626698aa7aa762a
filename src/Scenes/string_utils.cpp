/*
 * Splits paths at their last separator and changes letter case byte by byte, using plain
 * std::string operations.
 */
#include "string_utils.h"

#include <cstdio>

namespace KVR_Scenes {

std::string GetFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  // For example, "a\b.tga" gives "tga"; a dot in a folder name also counts, so "a.b\c" gives
  // "b\c".
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string GetFileName(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ToLower(std::string& text) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF)) c = static_cast<char>(u + 0x20);
  }
  return text;
}

std::string ToUpper(std::string& text) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || u >= 0xE0) c = static_cast<char>(u - 0x20);
  }
  return text;
}

std::string IntToString(int value) {
  // 16 bytes hold any 32-bit int: "-2147483648" is 11 characters plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

}  // namespace KVR_Scenes
