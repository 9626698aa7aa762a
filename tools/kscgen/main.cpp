// kscgen: writes a KSC scene with its kmd boxes and PNG textures.
//   kscgen --out scene.zip | --out DIR   the two boxes and a light (a zip when the name ends in .zip)
//   [--boxes N]                          N boxes in a row and one light instead
//   [--damage old-version|bare-lf|short-count|bad-number|long-line]
//   kscgen --sky sky.zip | --sky DIR     the sky demo's six face textures instead
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"
#include "file_size_limit.h"
#include "kscgen.h"

namespace {
constexpr char kUsage[] =
    "usage: kscgen --out scene.zip|DIR [--boxes N] "
    "[--damage old-version|bare-lf|short-count|bad-number|long-line] | --sky sky.zip|DIR\n";
}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  std::string out, boxesText, damage, sky;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    std::string* value = std::strcmp(a, "--out") == 0      ? &out
                         : std::strcmp(a, "--boxes") == 0  ? &boxesText
                         : std::strcmp(a, "--damage") == 0 ? &damage
                         : std::strcmp(a, "--sky") == 0    ? &sky
                                                           : nullptr;
    if (!value) return kvr_tools::IsOption(a) ? kvr_tools::OptionNotTaken("kscgen", a, kUsage) : kvr_tools::UsageError(kUsage);
    if (i + 1 == argc) return kvr_tools::UsageError(kUsage);
    *value = argv[++i];
  }
  const long boxes = std::strtol(boxesText.c_str(), nullptr, 10);
  const auto write = [](const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
    const bool zip = path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
    std::string failed = path;
    if (zip ? kscgen::WriteZip(path, files) : kscgen::WriteFolder(path, files, &failed)) return 0;
    std::fprintf(stderr, "kscgen: cannot write %s\n", failed.c_str());
    return 1;
  };
  if (!sky.empty()) return write(sky, kscgen::SkyFiles());
  if (out.empty() || boxes < 0) return kvr_tools::UsageError(kUsage);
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
