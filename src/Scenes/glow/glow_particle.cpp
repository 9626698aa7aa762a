// Particle pool: see glow_particle.h.
#include "glow_particle.h"

#include <memory>

namespace GlowParticles {
namespace GlowParticlePool {

namespace {
// Nodes are allocated 256 at a time. Chunks are never returned to the heap, so a node pointer
// stays valid for the life of the process.
constexpr size_t kChunk = 256;

struct Pool {
    std::vector<std::unique_ptr<GlowParticle[]>> chunks;
    GlowParticle* free = nullptr;
};

Pool& Instance() {
    static Pool pool;
    return pool;
}
} // namespace

GlowParticle* Take() {
    Pool& pool = Instance();
    if (!pool.free) {
        // The () value-initialises the new chunk. The loop pushes its nodes onto the free list in
        // index order, so the chunk's last node is handed out first.
        pool.chunks.emplace_back(new GlowParticle[kChunk]());
        GlowParticle* chunk = pool.chunks.back().get();
        for (size_t i = 0; i < kChunk; ++i) {
            chunk[i].next = pool.free;
            pool.free = &chunk[i];
        }
    }
    GlowParticle* particle = pool.free;
    pool.free = particle->next;
    // Only the links are cleared. Every other field keeps the values from the node's previous use,
    // so the caller must set them all.
    particle->prev = particle->next = nullptr;
    return particle;
}

void Release(GlowParticle* particle) {
    Pool& pool = Instance();
    // clear() empties the vector but keeps its capacity, so reused nodes avoid reallocating when
    // they get sub-emitters again.
    particle->subEmitters.clear();
    particle->prev = nullptr;
    particle->next = pool.free;
    pool.free = particle;
}

} // namespace GlowParticlePool
} // namespace GlowParticles
