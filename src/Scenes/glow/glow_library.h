// The library object: the device, the one particle vertex buffer of 512 quads that every
// emitter draws through, and the loading of effect files.
#pragma once

#include "GlowParticles.h"

namespace GlowParticles {

class CGlowParticleLibrary : public IGlowParticleLibrary {
public:
    static constexpr int kBatchQuads = 512;

    ~CGlowParticleLibrary() override;
    IGlowFile* LoadGlowFile(IGlowFileIO* stream) override;
    IGlowFile* LoadGlowFileFromPath(const char* path) override;
    int SetDevice(GlowGraphics::IDevice* device) override;
    void DestroyDeviceObjects() override;

    // Throw CGlowException when no device (or no vertex buffer) has been set.
    GlowGraphics::IDevice* Device() const;
    GlowGraphics::IVertexBuffer* ParticleBuffer() const;

private:
    GlowGraphics::IDevice* m_device = nullptr;
    GlowGraphics::IVertexBuffer* m_vertexBuffer = nullptr;
};

} // namespace GlowParticles
