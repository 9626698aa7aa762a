// kscgen: writes a KSC scene with its kmd boxes and PNG textures.
//   kscgen --out scene.zip | --out DIR   the two boxes and a light (a zip when the name ends in .zip)
//   [--boxes N]                          N boxes in a row and one light instead
//   [--damage old-version|bare-lf|short-count|bad-number|long-line]
//   kscgen --sky sky.zip | --sky DIR     the sky demo's six face textures instead
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_size_limit.h"
#include "kscgen.h"

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  std::string out, damage, sky;
  long boxes = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    else if (std::strcmp(argv[i], "--boxes") == 0) boxes = std::strtol(argv[i + 1], nullptr, 10);
    else if (std::strcmp(argv[i], "--damage") == 0) damage = argv[i + 1];
    else if (std::strcmp(argv[i], "--sky") == 0) sky = argv[i + 1];
  }
  const auto write = [](const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    const bool zip = path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
    if (zip ? kscgen::WriteZip(path, files) : kscgen::WriteFolder(path, files)) return 0;
    std::fprintf(stderr, "kscgen: cannot write %s\n", path.c_str());
    return 1;
  };
  if (!sky.empty()) return write(sky, kscgen::SkyFiles());
  if (out.empty() || boxes < 0) {
    std::fprintf(stderr, "usage: kscgen --out scene.zip|DIR [--boxes N] [--damage KIND] | --sky sky.zip|DIR\n");
    return 2;
  }
  kscgen::Options options = kscgen::TwoBoxesAndALight();
  if (boxes > 0) {
    kscgen::Entity light = options.entities.back();
    options.entities.clear();
    for (long i = 0; i < boxes; ++i) {
      kscgen::Entity box;
      box.name = "box" + std::to_string(i);
      box.x = static_cast<float>(i % 100) * 3.0f, box.z = -static_cast<float>(i / 100) * 3.0f;
      options.entities.push_back(box);
    }
    options.entities.push_back(light);
  }
  if (damage == "old-version") options.header = "KSC 0.9";
  else if (damage == "bare-lf") options.crlf = false;
  else if (damage == "short-count") options.count = 5, options.endLine = false;
  else if (damage == "bad-number") options.badNumberAt = 1;
  else if (damage == "long-line") options.longLineAt = 1;
  else if (!damage.empty()) {
    std::fprintf(stderr, "kscgen: unknown damage %s\n", damage.c_str());
    return 2;
  }
  return write(out, kscgen::SceneFiles(options));
}
