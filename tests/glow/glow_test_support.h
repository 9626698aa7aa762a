// Shared set-up of the glow tests: a library on a recording device, loading of files written
// by GlowWriter, and a one-emitter, one-layer effect to tweak per test.
#pragma once

#include "GlowParticles.h"
#include "glow_writer.h"
#include "memory_stream.h"
#include "recording_device.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace GlowTests {

using namespace GlowTools;
using namespace GlowParticles;

// An effect with emitter "e" of one untextured layer; edit changes what the test needs.
inline File OneLayer(const std::function<void(Emitter&, Layer&)>& edit = {}) {
    File file;
    Emitter e;
    e.name = "e";
    e.layers.resize(1);
    if (edit) edit(e, e.layers[0]);
    file.emitters.push_back(e);
    return file;
}

// Makes the layer burst count particles of the given life (frames) on its first emitting update.
inline void MakeBurst(Layer& layer, uint32_t count, float life = 1e6f) {
    layer.flags = kSingleBurst;
    layer.burstCount = count;
    layer[GlowParticles::kLife] = Curve::Const(life);
}

// An emitter of one bursting layer, as a sub-emitter: mode 0 during its particle's life, 1 at its death.
inline Emitter BurstEmitter(uint32_t count, float life = 1e6f, uint32_t mode = 0) {
    Emitter e;
    e.subEmitterMode = mode;
    e.layers.resize(1);
    MakeBurst(e.layers[0], count, life);
    return e;
}

class GlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = CreateParticleLibrary(0x10109);
        ASSERT_NE(library, nullptr);
        library->SetDevice(&device);
    }
    void TearDown() override {
        emitters.clear();
        for (auto& file : files) file->DestroyDeviceObjects();
        files.clear();
        library->DestroyDeviceObjects();
        DestroyParticleLibrary(library);
    }

    IGlowFile* LoadBytes(const std::vector<uint8_t>& bytes) {
        MemoryStream stream(bytes);
        files.emplace_back(library->LoadGlowFile(&stream));
        return files.back().get();
    }
    IGlowFile* Load(const File& file) { return LoadBytes(WriteGlowFile(file)); }

    // The message of the CGlowException a load throws, or "loaded" when it succeeds.
    std::string LoadError(const std::vector<uint8_t>& bytes) {
        try {
            LoadBytes(bytes);
        } catch (const CGlowException& e) {
            return e.GetExceptionMessage() ? e.GetExceptionMessage() : "(null)";
        }
        return "loaded";
    }

    IGlowParticleEmitter* Instance(IGlowFile* file, const char* name = "e") {
        emitters.emplace_back(file->CreateEmitter(name));
        return emitters.back().get();
    }
    IGlowParticleEmitter* Instance(const File& file, const char* name = "e") { return Instance(Load(file), name); }

    RecordingDevice device;
    IGlowParticleLibrary* library = nullptr;
    std::vector<std::unique_ptr<IGlowFile>> files;
    std::vector<std::unique_ptr<IGlowParticleEmitter>> emitters;
};

} // namespace GlowTests
