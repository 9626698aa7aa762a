// The 2D drawing mode: the scissor state of the clip and the 2D effect begun once per mode;
// the clip clamped to the display and the trivial rejection that keeps outside work off the
// device. Failing steps return their own result without an entry.
#include <algorithm>

#include "CKVRRenderer.h"

HRESULT CKVRRenderer::Begin2DMode(const Rect* clip) {
  if (!device || !pEffect_2D.effect) return E_FAIL;
  HRESULT hr;
  if (clip) {
    if (FAILED(hr = device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE))) return hr;
    const RECT scissor = {clip->left, clip->top, clip->right, clip->bottom};
    if (FAILED(hr = device->SetScissorRect(&scissor))) return hr;
  } else if (FAILED(hr = device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE))) {
    return hr;
  }
  if (effectBegun) return S_OK;
  in2DMode = 1;
  effectBegun = 1;
  return pEffect_2D.effect->Begin(nullptr, 0);
}

HRESULT CKVRRenderer::End2DMode() {
  if (!device) {
    effectBegun = 0;
    in2DMode = 0;
    return S_OK;
  }
  HRESULT hr = device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
  if (FAILED(hr)) return hr;
  if (!in2DMode) return S_OK;
  in2DMode = 0;
  if (!effectBegun) return S_OK;
  effectBegun = 0;
  return pEffect_2D.effect ? pEffect_2D.effect->End() : S_OK;
}

void CKVRRenderer::ClampClipRect(const Rect** clip) {
  if (!*clip) return;
  const int32_t width = static_cast<int32_t>(display_mode.width);
  const int32_t height = static_cast<int32_t>(display_mode.height);
  const Rect& in = **clip;
  clampedClip.left = std::min(std::max(in.left, 0), width);
  clampedClip.top = std::min(std::max(in.top, 0), height);
  clampedClip.right = std::min(std::max(in.right, clampedClip.left), width);
  clampedClip.bottom = std::min(std::max(in.bottom, clampedClip.top), height);
  *clip = &clampedClip;
}

bool CKVRRenderer::IsOutsideClip(const Rect* clip, const float* xy, size_t count, size_t stride) const {
  const Rect area = clip ? *clip
                         : Rect{0, 0, static_cast<int32_t>(display_mode.width),
                                static_cast<int32_t>(display_mode.height)};
  // An empty clip shows nothing: everything is outside it.
  if (area.right <= area.left || area.bottom <= area.top) return true;
  const float left = static_cast<float>(area.left), top = static_cast<float>(area.top);
  const float right = static_cast<float>(area.right), bottom = static_cast<float>(area.bottom);
  bool allLeft = true, allRight = true, allTop = true, allBottom = true;
  for (size_t i = 0; i < count; ++i, xy += stride) {
    allLeft = allLeft && xy[0] < left;
    allRight = allRight && xy[0] >= right;
    allTop = allTop && xy[1] < top;
    allBottom = allBottom && xy[1] >= bottom;
  }
  return allLeft || allRight || allTop || allBottom;
}
