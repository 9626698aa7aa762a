// What a renderer texture offers when it becomes a render target: its Direct3D texture and the
// slot of its system-memory copy, which the renderer creates on first use and the texture owns;
// and to the 2D path, which of its rows are clear.
#pragma once

#include <IRenderer.h>
#include <d3d9.h>

#include "row_coverage.h"

class CKVRRenderer;

class ITextureTarget {
 public:
  virtual IDirect3DTexture9* GetD3DTexture() = 0;
  virtual IDirect3DTexture9*& SystemMemoryCopy() = 0;
  // The renderer that made the texture; another renderer's texture is refused.
  virtual CKVRRenderer* GetOwner() = 0;
  // Its clear rows, kept while nothing may write the texels; null when not kept.
  virtual RowCoverage* Coverage() = 0;

 protected:
  ~ITextureTarget() = default;
};
