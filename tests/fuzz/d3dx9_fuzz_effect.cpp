// One input through the effect preprocessor and front end. The bytes up to the first NUL are the
// effect; the rest is served for every #include, so includes, macros across them and their
// limits are reached too.
#include <algorithm>
#include <cstring>
#include <string>

#include "effect/effect_parser.h"
#include "effect/preprocessor.h"

using namespace kvr::dx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  const size_t mainBytes = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
  const std::string included(text + std::min(size, mainBytes + 1), text + size);
  IncludeSource includes;
  includes.open = [&](const std::string&, bool, const void*, const void** out, UINT* bytes) -> HRESULT {
    *out = included.data();
    *bytes = static_cast<UINT>(included.size());
    return S_OK;
  };
  includes.close = [](const void*) {};
  PreprocessResult pp = Preprocess("fuzz.fx", text, mainBytes, {{"FUZZ", "1"}}, &includes);
  if (FAILED(pp.result)) return 0;
  EffectDesc desc;
  std::string errors;
  ParseEffect(pp, &desc, &errors);
  return 0;
}
