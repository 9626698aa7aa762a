// Effect texts of the tests, read from tests/d3dx9/effects, and an include source serving them
// by the names the effects use.
#pragma once

#include "effect/preprocessor.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace kvr::dx::test {

inline std::string ReadFixture(const std::string& file) {
  std::ifstream in(std::string(KVR_D3DX9_FIXTURES) + "/" + file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct FixtureIncludes {
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
  int closes = 0;
  IncludeSource source;

  FixtureIncludes() {
    files["shared variables.fxh"] = ReadFixture("shared_variables.fxh");
    files["samplers.fxh"] = ReadFixture("samplers.fxh");
    source.open = [this](const std::string& name, bool, const void*, const void** data, UINT* bytes) -> HRESULT {
      opened.push_back(name);
      auto it = files.find(name);
      if (it == files.end()) return E_FAIL;
      *data = it->second.data();
      *bytes = static_cast<UINT>(it->second.size());
      return S_OK;
    };
    source.close = [this](const void*) { ++closes; };
  }
};

}  // namespace kvr::dx::test
