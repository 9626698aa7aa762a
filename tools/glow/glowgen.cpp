// glowgen: writes the game's six glow effect files (shapes drawn procedurally, PNG-encoded), or
// the volume test effect of the scene demo.
//   glowgen [--out DIR] | --volume FILE   (the effects go into the working folder without --out)
#include "command_line.h"
#include "file_size_limit.h"
#include "game_effects.h"
#include "volume_effect.h"
#include "whole_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {
const char kUsage[] = "usage: glowgen [--out DIR] | --volume FILE\n";
} // namespace

int main(int argc, char** argv) {
    kvr_tools::FailWritesPastTheFileSizeLimit();
    std::string out = ".", volume;
    for (int i = 1; i < argc; ++i) {
        std::string* value = !strcmp(argv[i], "--out") ? &out : !strcmp(argv[i], "--volume") ? &volume : nullptr;
        if (!value) return kvr_tools::IsOption(argv[i]) ? kvr_tools::OptionNotTaken("glowgen", argv[i], kUsage) : kvr_tools::UsageError(kUsage);
        if (i + 1 == argc) return kvr_tools::UsageError(kUsage);
        *value = argv[++i];
    }
    if (!volume.empty()) {
        if (kvr_tools::WriteWholeFile(volume, GlowTools::WriteGlowFile(GlowTools::VolumeTestEffect()))) return 0;
        fprintf(stderr, "glowgen: cannot write %s\n", volume.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(out, error);  // a failure shows as the first file not written
    for (const GlowTools::GameEffect& effect : GlowTools::GameEffects()) {
        std::string path = out + "/" + effect.fileName;
        if (!kvr_tools::WriteWholeFile(path, GlowTools::WriteGlowFile(effect.file))) {
            fprintf(stderr, "glowgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
