// A scene's particles: the billboard records of its last SetParticles, each holding a reference
// to its texture, drawn as the scene's last pass. Each frame the centres go into view space, the
// records are ordered back to front, runs of one texture and blend mode become camera-facing
// quads in clip space (culled quad by quad) and each run is drawn from memory through the
// particle effect's "Sprite_FFP" technique. Needs the renderer's device and particle effect.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <IRenderer.h>
#include <d3d9.h>
#include <d3dx9.h>

class CKVRRenderer;

// 28 bytes, the "3D sprites" declaration: clip-space position, colour, texture coordinate.
struct ParticleVertex {
  float x, y, z, w;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(ParticleVertex) == 28, "ParticleVertex must be 28 bytes");

// One stored particle: the record, whose texture it holds a reference to, and its view-space
// centre (filled when drawn). Copies add a reference, destruction releases it.
class ParticleDrawRecord {
 public:
  explicit ParticleDrawRecord(const IRenderer::BillboardRecord& billboard);
  ParticleDrawRecord(const ParticleDrawRecord& other);
  ParticleDrawRecord(ParticleDrawRecord&& other) noexcept;
  ParticleDrawRecord& operator=(ParticleDrawRecord other) noexcept;
  ~ParticleDrawRecord();

  IRenderer::BillboardRecord record;
  D3DXVECTOR3 view = {0, 0, 0};
};

class CParticleList {
 public:
  // Replaces the records with those of `records` whose texture is one of this renderer's;
  // the others are dropped with one entry, and the result is then E_INVALIDARG. A null array
  // with a count is E_POINTER and changes nothing.
  HRESULT Set(CKVRRenderer& renderer, uint32_t count, const IRenderer::BillboardRecord* records);
  // Draws the records with the scene's camera; the first failing call's code, after the effect
  // opened for it is closed again.
  HRESULT Draw(CKVRRenderer& renderer, const D3DXMATRIX& view, const D3DXMATRIX& projection);

  const std::vector<ParticleDrawRecord>& Records() const { return records_; }

 private:
  // Appends the quad's six clip-space vertices unless it lies beyond one bound of the clip
  // volume or has a non-finite corner.
  void AppendQuad(const ParticleDrawRecord& particle, const D3DXMATRIX& projection);
  HRESULT DrawRun(CKVRRenderer& renderer, const ParticleDrawRecord& head);

  std::vector<ParticleDrawRecord> records_;
  // Kept across frames so a steady particle count allocates nothing per frame.
  std::vector<std::pair<float, uint32_t>> order_;  // depth key, record index
  std::vector<ParticleVertex> vertices_;
};
