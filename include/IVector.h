// A named vector image of the scenes plugin, shown by the vector scene node.
#pragma once

#include <IKVRObject.h>
#include <IRenderer.h>

inline constexpr IID IID_IVector = {0xB4AF6936, 0xBAB4, 0x4E95, {0x9E, 0x72, 0x94, 0x70, 0x4F, 0xC4, 0x50, 0x1E}};

struct IVector : public IKVRObject {
  virtual HRESULT GetRendererVectorImage(IRenderer::IVectorImage** out) = 0;
};
