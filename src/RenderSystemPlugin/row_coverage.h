// The rows of a texture's first level whose texels are all clear, for the 2D path: in its
// blending pass such rows change nothing and need not be drawn.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d9.h>

class RowCoverage {
 public:
  // One flag a row of level 0, set when every texel's alpha is 0; worked out on first use; empty
  // when the texture is not 8-bit ARGB with one level or cannot be read.
  const std::vector<uint8_t>& ClearRows(IDirect3DTexture9* texture);
  // The texels may have changed: the rows are worked out again on next use.
  void Forget() {
    known_ = false;
    clear_.clear();
  }

 private:
  bool known_ = false;
  std::vector<uint8_t> clear_;
};
