// Leaving the 2D drawing mode: the 2D effect begun by the 2D draw operations is ended once.
#include "CKVRRenderer.h"
#include "renderer_log.h"

HRESULT CKVRRenderer::End2DMode() {
  HRESULT hr = S_OK;
  if (effectBegun && pEffect_2D.effect) {
    hr = pEffect_2D.effect->End();
    if (FAILED(hr)) KVR_REPORT(logger, LOG_ERROR, hr, "failure to end 2D effect");
  }
  effectBegun = 0;
  in2DMode = 0;
  return hr;
}
