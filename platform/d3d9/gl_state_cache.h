// The GL fixed-pipeline state the device last set, so a draw only issues the calls that change
// something. Invalidate() after code that sets GL state behind the cache's back (clears, blits).
#pragma once

#include <cstring>

#include "gl_api.h"

namespace kvr_d3d9 {

class GlStateCache {
 public:
  void Invalidate() { std::memset(this, 0xFF, sizeof *this); }
  void Capability(const GlApi& gl, int slot, GLenum cap, bool on) {
    if (m_caps[slot] == (int)on) return;
    m_caps[slot] = on;
    on ? gl.Enable(cap) : gl.Disable(cap);
  }
  template <typename... V>
  bool Changed(int slot, V... values) {
    const uint32_t packed[] = {(uint32_t)values...};
    static_assert(sizeof...(V) <= 4, "at most four values per slot");
    if (std::memcmp(m_values[slot], packed, sizeof packed) == 0) return false;
    std::memcpy(m_values[slot], packed, sizeof packed);
    return true;
  }
  enum Caps { kDepthTest, kBlend, kCull, kScissor, kOffsetFill, kOffsetLine, kOffsetPoint, kStencil, kLineSmooth, kCapCount };
  enum Values { kDepthFunc, kDepthMask, kBlendFunc, kBlendEquation, kBlendColor, kCullFace, kPolygonMode, kOffset,
                kColorMask, kScissorRect, kViewport, kDepthRange, kStencilFunc, kStencilOp, kStencilMask, kValueCount };

 private:
  int m_caps[kCapCount];
  uint32_t m_values[kValueCount][4];
};

}  // namespace kvr_d3d9
