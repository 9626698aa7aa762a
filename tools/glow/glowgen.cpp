// glowgen: writes the game's six glow effect files (shapes drawn procedurally, PNG-encoded).
//   glowgen --out DIR
#include "game_effects.h"
#include "png_image.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string out = ".";
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc) {
            out = argv[++i];
        } else {
            fprintf(stderr, "usage: glowgen --out DIR\n");
            return 2;
        }
    }
    for (const GlowTools::GameEffect& effect : GlowTools::GameEffects()) {
        std::string path = out + "/" + effect.fileName;
        if (!GlowTools::WriteFileBytes(path, GlowTools::WriteGlowFile(effect.file))) {
            fprintf(stderr, "glowgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
