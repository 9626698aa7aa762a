// A glow graphics device that draws nothing: it records every call, keeps the textures'
// pixels and the vertex buffers' memory, and copies each batch of quads handed to DrawQuads.
// The tests, glowsim and the benchmarks draw through it. Results can be forced to fail.
#pragma once

#include "GlowGraphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace GlowTools {

using GlowParticles::GlowGraphics::GlowParticleVertex;

class RecordingDevice : public GlowParticles::GlowGraphics::IDevice {
public:
    struct Texture : GlowParticles::GlowGraphics::ITexture {
        int Invalidate() override { return 0; }
        int Restore() override { return ++restores, 0; }
        ~Texture() override;
        RecordingDevice* device = nullptr;
        int width = 0, height = 0;
        std::vector<uint8_t> pixels;
        int restores = 0;
    };
    struct Buffer : GlowParticles::GlowGraphics::IVertexBuffer {
        int Invalidate() override { return 0; }
        int Restore() override { return 0; }
        int Lock() override;
        int Unlock() override;
        void* GetData() override { return locked ? data.data() : nullptr; }
        ~Buffer() override;
        RecordingDevice* device = nullptr;
        int vertexCount = 0, stride = 0;
        unsigned format = 0;
        std::vector<uint8_t> data;
        bool locked = false;
    };
    struct Draw {
        int quads;
        int blendSource, blendDestination;
        const GlowParticles::GlowGraphics::ITexture* texture;
        std::vector<GlowParticleVertex> vertices; // when keepVertices
    };

    ~RecordingDevice() override;

    int SetRenderMode(int mode, int value) override;
    int SetBlendMode(int source, int destination) override;
    int CreateVertexBuffer(GlowParticles::GlowGraphics::IVertexBuffer** out, int vertexCount, int stride,
                           unsigned format, int flags) override;
    int CreateIndexBuffer(GlowParticles::GlowGraphics::IIndexBuffer** out, int, int, int) override;
    int CreateTexture(GlowParticles::GlowGraphics::ITexture** out, GlowParticles::GlowGraphics::CBitmap* bitmap,
                      int flags) override;
    int CreateBitmap(GlowParticles::GlowGraphics::CBitmap** out, void* pixels, int width, int height, int flags) override;
    int SetWorldMatrix(const float matrix[12]) override;
    int SetTexture(int stage, GlowParticles::GlowGraphics::ITexture* texture) override;
    int DrawQuads(GlowParticles::GlowGraphics::IVertexBuffer* buffer, int firstQuad, int quadCount, int flags) override;
    int GetColorOrder() override { return colorOrder; }

    // Every quad drawn since the last ClearDraws, in draw order.
    std::vector<GlowParticleVertex> Quads() const;
    int QuadCount() const;
    void ClearDraws() { draws.clear(), calls.clear(); }

    // Settings.
    int colorOrder = 1;
    bool keepVertices = true;
    bool recordCalls = true;
    int failCreateVertexBuffer = 0, failCreateBitmap = 0, failCreateTexture = 0, failLock = 0, failUnlock = 0;

    // Records.
    std::vector<std::string> calls;
    std::vector<Draw> draws;
    std::vector<Buffer*> buffers;   // live
    std::vector<Texture*> textures; // live
    int bitmapsCreated = 0, texturesCreated = 0, buffersCreated = 0, buffersDeleted = 0, texturesDeleted = 0;

private:
    void Call(std::string text);
    int m_blendSource = 0, m_blendDestination = 0;
    const GlowParticles::GlowGraphics::ITexture* m_texture = nullptr;
};

} // namespace GlowTools
