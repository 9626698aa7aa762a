#include "particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "../CKVRRenderer.h"
#include "../inv_mask.h"
#include "../primitive_batch.h"
#include "../renderer_log.h"
#include "../texture_target.h"
#include "render_steps.h"

ParticleDrawRecord::ParticleDrawRecord(const IRenderer::BillboardRecord& billboard) : record(billboard) {
  if (record.texture) record.texture->AddRef();
}

ParticleDrawRecord::ParticleDrawRecord(const ParticleDrawRecord& other) : record(other.record), view(other.view) {
  if (record.texture) record.texture->AddRef();
}

ParticleDrawRecord::ParticleDrawRecord(ParticleDrawRecord&& other) noexcept : record(other.record), view(other.view) {
  other.record.texture = nullptr;
}

ParticleDrawRecord& ParticleDrawRecord::operator=(ParticleDrawRecord other) noexcept {
  std::swap(record, other.record);
  std::swap(view, other.view);
  return *this;
}

ParticleDrawRecord::~ParticleDrawRecord() {
  if (record.texture) record.texture->Release();
}

HRESULT CParticleList::Set(CKVRRenderer& renderer, uint32_t count, const IRenderer::BillboardRecord* records) {
  ILogger* const logger = renderer.GetLogger();
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (count && !records) return E_POINTER;
    std::vector<ParticleDrawRecord> kept;
    kept.reserve(count);
    uint32_t skipped = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (renderer.OwnTexture(records[i].texture))
        kept.emplace_back(records[i]);
      else
        ++skipped;
    }
    records_.swap(kept);
    if (!skipped) return S_OK;
    KVR_REPORT(logger, LOG_MINOR, E_INVALIDARG, "invalid particle records skipped: %u", skipped);
    return E_INVALIDARG;
  });
}

void CParticleList::AppendQuad(const ParticleDrawRecord& particle, const D3DXMATRIX& projection) {
  const IRenderer::BillboardRecord& b = particle.record;
  const float hw = b.width * 0.5f, hh = b.height * 0.5f;
  // Corner offsets from the centre in view space: top left, top right, bottom left, bottom right.
  float dx[4] = {-hw, hw, -hw, hw}, dy[4] = {hh, hh, -hh, -hh};
  if (b.angle != 0.0f) {
    const float c = std::cos(b.angle), s = std::sin(b.angle);
    for (int k = 0; k < 4; ++k) {
      const float x = dx[k], y = dy[k];
      dx[k] = x * c - y * s;
      dy[k] = x * s + y * c;
    }
  }
  // (x + dx, y + dy, z, 1) x P = (x, y, z, 1) x P + dx x row 1 + dy x row 2.
  const D3DXVECTOR3& v = particle.view;
  const float* m = &projection._11;
  float base[4];
  for (int j = 0; j < 4; ++j) base[j] = v.x * m[j] + v.y * m[4 + j] + v.z * m[8 + j] + m[12 + j];
  float clip[4][4];
  unsigned outside = 0x3F;  // bounds that every corner so far lies beyond
  for (int k = 0; k < 4; ++k) {
    float* p = clip[k];
    for (int j = 0; j < 4; ++j) p[j] = base[j] + dx[k] * m[j] + dy[k] * m[4 + j];
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || !std::isfinite(p[3])) return;
    const float w = p[3];
    outside &= unsigned(p[0] < -w) | unsigned(p[0] > w) << 1 | unsigned(p[1] < -w) << 2 | unsigned(p[1] > w) << 3 |
               unsigned(p[2] < 0.0f) << 4 | unsigned(p[2] > w) << 5;
  }
  if (outside) return;
  const D3DCOLOR color = QuadColor(b.r, b.g, b.b, b.a);
  static constexpr int kCorner[6] = {0, 1, 2, 2, 1, 3};
  static constexpr float kU[4] = {0, 1, 0, 1}, kV[4] = {0, 0, 1, 1};
  for (int corner : kCorner) {
    const float* p = clip[corner];
    vertices_.push_back({p[0], p[1], p[2], p[3], color, kU[corner], kV[corner]});
  }
}

HRESULT CParticleList::Draw(CKVRRenderer& renderer, const D3DXMATRIX& view, const D3DXMATRIX& projection) {
  if (records_.empty()) return S_OK;
  const uint32_t n = static_cast<uint32_t>(records_.size());
  order_.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    ParticleDrawRecord& particle = records_[i];
    const D3DXVECTOR3 centre(particle.record.x, particle.record.y, particle.record.z);
    D3DXVec3TransformCoord(&particle.view, &centre, &view);
    // Back to front (right-handed view space looks down -z); a depth that is not finite sorts
    // after every finite one, so the order is well defined for any input.
    const float z = particle.view.z;
    order_[i] = {std::isfinite(z) ? z : std::numeric_limits<float>::infinity(), i};
  }
  std::sort(order_.begin(), order_.end(),
            [](const std::pair<float, uint32_t>& a, const std::pair<float, uint32_t>& b) { return a.first < b.first; });
  for (uint32_t first = 0; first < n;) {
    const ParticleDrawRecord& head = records_[order_[first].second];
    vertices_.clear();
    uint32_t last = first;
    for (; last < n; ++last) {
      const ParticleDrawRecord& particle = records_[order_[last].second];
      if (particle.record.texture != head.record.texture || particle.record.additive != head.record.additive) break;
      AppendQuad(particle, projection);
    }
    first = last;
    if (vertices_.empty()) continue;
    const HRESULT hr = DrawRun(renderer, head);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CParticleList::DrawRun(CKVRRenderer& renderer, const ParticleDrawRecord& head) {
  ILogger* const logger = renderer.GetLogger();
  ITextureTarget* const target = renderer.OwnTexture(head.record.texture);
  if (!target) return S_OK;  // the texture lost its Direct3D texture since it was stored
  IDirect3DTexture9* const texture = target->GetD3DTexture();
  ID3DXEffect* const effect = renderer.effect_3DParticles.effect;
  IDirect3DDevice9* const device = renderer.GetDevice();
  const IRenderer::BillboardRecord& b = head.record;
  HRESULT hr;
  D3DSURFACE_DESC desc = {};
  if (FAILED(hr = texture->GetLevelDesc(0, &desc))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to get desc for texture while drawing 3D particle");
    return hr;
  }
  const D3DXVECTOR4 mask = InvMask(desc.Format, b.r, b.g, b.b, b.a);
  if (FAILED(hr = effect->SetVector(renderer.effect_3DParticles.inv_mask, &mask))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to set inv mask for texture while drawing 3D particle");
    return hr;
  }
  if (FAILED(hr = effect->SetTexture(renderer.effect_3DParticles.texture, texture))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to set texture for 3D particle");
    return hr;
  }
  if (FAILED(hr = effect->SetTechnique(renderer.effect_3DParticles.Sprite_FFP))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to set technique for particles");
    return hr;
  }
  if (FAILED(hr = effect->Begin(nullptr, D3DXFX_DONOTSAVESTATE))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin effect for particles");
    return hr;
  }
  // From here a failure closes what was opened (their own results are not needed), so the
  // next frame can begin the effect again.
  if (FAILED(hr = effect->BeginPass(b.additive ? 1 : 0))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to begin pass for particles");
    effect->End();
    return hr;
  }
  auto closeAll = [&](HRESULT failure) {
    effect->EndPass();
    effect->End();
    return failure;
  };
  if (FAILED(hr = device->SetVertexDeclaration(renderer.decl_3D_sprites))) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to set vertex declaration for particles");
    return closeAll(hr);
  }
  // Whole quads per call, within the device's primitive count.
  const size_t quadsPerCall = std::max<size_t>(1, renderer.device_caps.MaxPrimitiveCount / 2);
  const size_t quads = vertices_.size() / 6;
  for (size_t at = 0; at < quads; at += quadsPerCall) {
    const size_t part = std::min(quadsPerCall, quads - at);
    if (FAILED(hr = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(part * 2), &vertices_[at * 6],
                                            sizeof(ParticleVertex)))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to draw particles");
      return closeAll(hr);
    }
  }
  if (FAILED(hr = effect->EndPass())) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to end pass for particles");
    effect->End();
    return hr;
  }
  if (FAILED(hr = effect->End())) {
    KVR_REPORT(logger, LOG_ERROR, hr, "failure to end effect for particles");
    return hr;
  }
  return S_OK;
}

HRESULT CKVRRenderer::CD3D9Scene::SetParticles(uint32_t count, const BillboardRecord* records) {
  return particles.Set(*GetParent(), count, records);
}

HRESULT DrawParticles(CKVRRenderer& renderer, CKVRRenderer::CD3D9Scene& scene) {
  return scene.particles.Draw(renderer, scene.view, scene.projection);
}
