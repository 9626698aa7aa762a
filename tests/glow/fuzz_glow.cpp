// libFuzzer target: LoadGlowFile over the recording device; whatever loads is simulated and
// drawn for a few updates. Built with -DKVR_GLOW_FUZZ=ON by clang (see CMakeLists.txt).
#include "GlowParticles.h"
#include "exercise_effect.h"
#include "memory_stream.h"
#include "recording_device.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace GlowParticles;
    static GlowTools::RecordingDevice device;
    static IGlowParticleLibrary* library = [] {
        IGlowParticleLibrary* l = CreateParticleLibrary(0x10109);
        device.keepVertices = false;
        device.recordCalls = false;
        l->SetDevice(&device);
        return l;
    }();
    GlowTools::MemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        std::unique_ptr<IGlowFile> file(library->LoadGlowFile(&stream));
        GlowTests::ExerciseEffectFile(*file);
    } catch (const CGlowException&) {
    } catch (const GlowGraphics::CGlowGraphicsException&) {
    }
    device.ClearDraws();
    return 0;
}
