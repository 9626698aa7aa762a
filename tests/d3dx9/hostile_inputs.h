// The inputs that once broke a reader of the layer, kept in tests/d3dx9/hostile (see its README).
#pragma once

#include "effect_fixtures.h"

namespace kvr::dx::test {

inline std::string HostilePath(const std::string& file) { return std::string(KVR_D3DX9_HOSTILE) + "/" + file; }
inline std::string ReadHostile(const std::string& file) { return ReadBytes(HostilePath(file)); }

}  // namespace kvr::dx::test
