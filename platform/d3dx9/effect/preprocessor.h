// Preprocessor of the effect language: object- and function-like macros, #include through a
// callback, conditionals with integer expressions, include depth limit, and a line map so that
// messages about the output name the file and line the text came from.
#pragma once

#include <Unknwn.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvr::dx {

struct SourceLocation {
  int file = 0;  // index into PreprocessResult::files
  int line = 0;  // 1-based
};

struct PreprocessResult {
  std::string text;                    // one output line per entry of `lines`
  std::vector<SourceLocation> lines;   // where each output line came from
  std::vector<std::string> files;      // names: [0] is the main source
  std::string errors;                  // "file(line): error: ..." lines
  HRESULT result = S_OK;

  std::string Where(int outputLine) const;  // "file(line)" of a 1-based output line
};

// Serves #include "name": returns the file's bytes (not NUL-terminated) or a failure code.
// Close is called once for every successful Open.
struct IncludeSource {
  std::function<HRESULT(const std::string& name, bool system, const void* parentData, const void** data,
                        UINT* bytes)> open;
  std::function<void(const void* data)> close;
};

inline constexpr int kMaxIncludeDepth = 32;

PreprocessResult Preprocess(const std::string& mainName, const char* text, size_t bytes,
                            const std::vector<std::pair<std::string, std::string>>& macros,
                            const IncludeSource* includes);

}  // namespace kvr::dx
