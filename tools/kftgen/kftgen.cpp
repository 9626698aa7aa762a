// kftgen: renders a TrueType font with FreeType into a kft bitmap font (codes 32-255 in
// Windows-1251, Cyrillic included), the game's text font.
//   kftgen --font FILE.ttf --size PIXELS --out FILE.kft
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"
#include "file_size_limit.h"
#include "kft_font.h"
#include "whole_file.h"

namespace {
constexpr char kUsage[] = "usage: kftgen --font FILE.ttf --size PIXELS --out FILE.kft\n";
}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  std::string fontPath, sizeText, outPath;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Each flag takes the next argument as its value; a flag given twice keeps its last value.
    std::string* value = !std::strcmp(a, "--font")   ? &fontPath
                         : !std::strcmp(a, "--size") ? &sizeText
                         : !std::strcmp(a, "--out")  ? &outPath
                                                     : nullptr;
    // An unknown argument that looks like an option gets its own message, and any other stray
    // argument is a usage error.
    if (!value) return kvr_tools::IsOption(a) ? kvr_tools::OptionNotTaken("kftgen", a, kUsage) : kvr_tools::UsageError(kUsage);
    // A flag given as the last argument has no value to take.
    if (i + 1 == argc) return kvr_tools::UsageError(kUsage);
    *value = argv[++i];
  }
  // atoi gives 0 for a missing or non-numeric size, which the next check rejects; sizes outside 4
  // to 256 are rejected later, by RenderKftFont.
  const int size = std::atoi(sizeText.c_str());
  if (fontPath.empty() || outPath.empty() || size <= 0) return kvr_tools::UsageError(kUsage);
  kftgen::KftFont font;
  std::string error;
  if (!kftgen::RenderKftFont(fontPath, size, &font, &error)) {
    std::fprintf(stderr, "kftgen: %s\n", error.c_str());
    // Rendering failures and write failures both exit with 1, after a message on stderr.
    return 1;
  }
  const std::vector<uint8_t> bytes = kftgen::SerializeKft(font);
  if (kvr_tools::WriteWholeFile(outPath, bytes)) return 0;
  std::fprintf(stderr, "kftgen: cannot write %s\n", outPath.c_str());
  return 1;
}
