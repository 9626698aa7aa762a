// Parser of preprocessed effect text. It records what the effect framework needs (parameters,
// shader objects, techniques) and blanks the effect-only constructs out of the text, keeping
// every line break, so that the rest is plain HLSL with the same line numbers.
#pragma once

#include "effect/effect_desc.h"
#include "effect/preprocessor.h"

#include <string>

namespace kvr::dx {

// False on malformed text; `errors` then holds "file(line): error: ..." lines.
bool ParseEffect(const PreprocessResult& source, EffectDesc* out, std::string* errors);

}  // namespace kvr::dx
