// glowgen: writes the game's six glow effect files (shapes drawn procedurally, PNG-encoded), or
// the volume test effect of the scene demo.
//   glowgen --out DIR | --volume FILE
#include "file_size_limit.h"
#include "game_effects.h"
#include "png_image.h"
#include "volume_effect.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    kvr_tools::FailWritesPastTheFileSizeLimit();
    std::string out = ".", volume;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else if (!strcmp(argv[i], "--volume") && i + 1 < argc) {
            volume = argv[++i];
        } else {
            fprintf(stderr, "usage: glowgen --out DIR | --volume FILE\n");
            return 2;
        }
    }
    if (!volume.empty()) {
        if (GlowTools::WriteFileBytes(volume, GlowTools::WriteGlowFile(GlowTools::VolumeTestEffect()))) return 0;
        fprintf(stderr, "glowgen: cannot write %s\n", volume.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(out, error);  // a failure shows as the first file not written
    for (const GlowTools::GameEffect& effect : GlowTools::GameEffects()) {
        std::string path = out + "/" + effect.fileName;
        if (!GlowTools::WriteFileBytes(path, GlowTools::WriteGlowFile(effect.file))) {
            fprintf(stderr, "glowgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
