// Names of the state assignments of the effect language and of their enumerated values, with
// the Direct3D 9 codes they stand for.
#pragma once

#include "effect/effect_desc.h"

#include <string>

namespace kvr::dx {

struct StateInfo {
  StateGroup group;
  DWORD id;
  bool isFloat;
  int valueTable;  // index into the tables of value names
};

// Looks a state name up case-insensitively; false when unknown.
bool FindState(const std::string& name, bool inSamplerState, StateInfo* info);
// Value of an enumerated name for the given table; false when the name is not one of its values.
bool FindStateValue(int valueTable, const std::string& name, DWORD* value);

}  // namespace kvr::dx
