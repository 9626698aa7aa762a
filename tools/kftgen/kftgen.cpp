// kftgen: renders a TrueType font with FreeType into a kft bitmap font (codes 32-255 in
// Windows-1251, Cyrillic included), the game's text font.
//   kftgen --font FILE.ttf --size PIXELS --out FILE.kft
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_size_limit.h"
#include "kft_font.h"

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  std::string fontPath, outPath;
  int size = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--font")) fontPath = argv[i + 1];
    else if (!std::strcmp(argv[i], "--size")) size = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--out")) outPath = argv[i + 1];
    else size = -1;
  }
  if (argc % 2 == 0 || fontPath.empty() || outPath.empty() || size <= 0) {
    std::fprintf(stderr, "usage: kftgen --font FILE.ttf --size PIXELS --out FILE.kft\n");
    return 2;
  }
  kftgen::KftFont font;
  std::string error;
  if (!kftgen::RenderKftFont(fontPath, size, &font, &error)) {
    std::fprintf(stderr, "kftgen: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = kftgen::SerializeKft(font);
  std::FILE* f = std::fopen(outPath.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) return 1;
  if (!ok) {
    std::fprintf(stderr, "kftgen: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
