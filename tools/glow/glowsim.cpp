// glowsim: runs a glow effect like the game's 2D emitter and prints, per update, the effect
// time, the live particle count, the quads drawn and their bounds, then when it ended.
//   glowsim FILE [--speed S] [--updates N] [--x X] [--y Y] [--scale K] [--emitter NAME]
//                [--png SHEET.png] [--every K] [--quiet]
// The contact sheet shows every K-th update (800x600 screen, one 200x150 tile an update).
#include "command_line.h"
#include "contact_sheet.h"
#include "effect_run.h"
#include "file_size_limit.h"
#include "memory_stream.h"
#include "png_image.h"
#include "whole_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace GlowTools;

namespace {
const char kUsage[] = "usage: glowsim FILE [--speed S] [--updates N] [--x X] [--y Y] [--scale K] [--emitter NAME] "
                      "[--png SHEET.png] [--every K] [--quiet]\n";
// The options that consume the next argument, checked so that one given last is a usage error
// before argv[++i] runs past the end.
const char* const kValueOptions[] = {"--speed", "--updates", "--x", "--y", "--scale", "--emitter", "--png", "--every"};
} // namespace

int main(int argc, char** argv) {
    kvr_tools::FailWritesPastTheFileSizeLimit();
    RunOptions options;
    std::string path, emitterName, sheetPath;
    int every = 0;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool takesValue = false;
        for (const char* option : kValueOptions) takesValue = takesValue || a == option;
        if (takesValue && i + 1 == argc) return kvr_tools::UsageError(kUsage);
        // strtof and atoi give 0 for text that is not a number, without an error.
        if (a == "--speed") options.speed = strtof(argv[++i], nullptr);
        else if (a == "--updates") options.updates = atoi(argv[++i]);
        else if (a == "--x") options.x = strtof(argv[++i], nullptr);
        else if (a == "--y") options.y = strtof(argv[++i], nullptr);
        else if (a == "--scale") options.scale = strtof(argv[++i], nullptr);
        else if (a == "--emitter") emitterName = argv[++i];
        else if (a == "--png") sheetPath = argv[++i];
        else if (a == "--every") every = atoi(argv[++i]);
        else if (a == "--quiet") quiet = true;
        else if (kvr_tools::IsOption(argv[i])) return kvr_tools::OptionNotTaken("glowsim", argv[i], kUsage);
        else if (path.empty()) path = a;
        else return kvr_tools::UsageError(kUsage);
    }
    if (path.empty()) return kvr_tools::UsageError(kUsage);
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(path, bytes)) {
        fprintf(stderr, "glowsim: cannot read %s\n", path.c_str());
        return 1;
    }
    RecordingDevice device;
    // The deleter ensures the library is released on every return, including from the catch
    // blocks. The library is declared after the device, so it is destroyed first and the device
    // outlives it.
    std::unique_ptr<GlowParticles::IGlowParticleLibrary, void (*)(GlowParticles::IGlowParticleLibrary*)> library(
        CreateParticleLibrary(0x10109), DestroyParticleLibrary);
    try {
        // The device is attached before anything is loaded or created.
        library->SetDevice(&device);
        MemoryStream stream(bytes);
        std::unique_ptr<GlowParticles::IGlowFile> file(library->LoadGlowFile(&stream));
        file->CreateDeviceObjects();
        GlowParticles::IGlowParticleEmitter* templ =
            emitterName.empty() ? file->GetEmitter(0) : file->FindEmitter(emitterName.c_str());
        // Both cases fail here, because the emitter is created from the template's name.
        if (!templ || !templ->GetName()) {
            fprintf(stderr, "glowsim: no emitter %s\n", emitterName.empty() ? "(template 0 has no name)" : emitterName.c_str());
            return 1;
        }
        std::unique_ptr<GlowParticles::IGlowParticleEmitter> emitter(file->CreateEmitter(templ->GetName()));
        // By default the sheet holds at most 24 tiles. Up to 24 updates, every update gets a tile;
        // above that, every = ceil(updates/24), so 100 updates give every 5.
        if (every <= 0) every = options.updates > 24 ? (options.updates + 23) / 24 : 1;
        const int tileW = 200, tileH = 150, columns = 6;
        // tiles = ceil(updates/every). With 100 and 5 that is 20 tiles, so 4 rows of 6 and a
        // 1200x600 sheet.
        int tiles = (options.updates + every - 1) / every;
        Image sheet;
        if (!sheetPath.empty()) {
            sheet.width = tileW * columns;
            sheet.height = tileH * ((tiles + columns - 1) / columns);
            sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
            // Alpha is set to 255 so the background is opaque black.
            for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
        }
        // The callback draws only updates whose index is a multiple of every. Tile k/every goes to
        // column tile%6 and row tile/6, with the 800x600 screen scaled into a 200x150 tile.
        RunResult result = RunEffect(*emitter, device, options, [&](int k) {
            if (sheetPath.empty() || k % every) return;
            int tile = k / every;
            DrawQuadsInto(sheet, device, (tile % columns) * tileW, (tile / columns) * tileH, tileW, tileH, 800, 600);
        });
        // --quiet hides only the per-update lines; the summary below is always printed.
        for (size_t k = 0; k < result.updates.size() && !quiet; ++k) {
            const UpdateRecord& r = result.updates[k];
            printf("update %zu time %.3f count %d quads %d", k, r.time, r.count, r.quads);
            if (r.hasBounds) printf(" bounds %.1f %.1f %.1f %.1f", r.bounds[0], r.bounds[1], r.bounds[2], r.bounds[3]);
            printf("\n");
        }
        printf("births %d, last at time %.3f\n", result.births, result.lastBirth);
        // A negative finishedAt means the effect had not ended within the update count.
        if (result.finishedAt >= 0) printf("finished at update %d\n", result.finishedAt);
        else printf("still running after %d updates\n", options.updates);
        if (!sheetPath.empty() && !kvr_tools::WriteWholeFile(sheetPath, EncodePNG(sheet))) {
            fprintf(stderr, "glowsim: cannot write %s\n", sheetPath.c_str());
            return 1;
        }
        // Teardown runs in reverse order of creation. The early returns inside the try skip these
        // steps and rely on the smart pointers alone.
        emitter.reset();
        file->DestroyDeviceObjects();
        file.reset();
        library->DestroyDeviceObjects();
    } catch (const GlowParticles::CGlowException& e) {
        // The library's message may be null, hence the fallback.
        fprintf(stderr, "glowsim: %s\n", e.GetExceptionMessage() ? e.GetExceptionMessage() : "error");
        return 1;
    } catch (const GlowParticles::GlowGraphics::CGlowGraphicsException& e) {
        fprintf(stderr, "glowsim: %s (%d)\n", e.GetExceptionMessage(), e.GetResult());
        return 1;
    }
    return 0;
}
