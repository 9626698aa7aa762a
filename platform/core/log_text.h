// Small text helpers for the core's log messages.
#pragma once

#include <cstdio>
#include <string>

#include <Unknwn.h>

inline std::string HexResult(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(result));
  return text;
}
