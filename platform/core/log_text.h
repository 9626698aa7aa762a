// Small text helpers for the core's log messages.
#pragma once

#include <Unknwn.h>

#include <cstdio>
#include <string>

inline std::string HexResult(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(result));
  return text;
}
