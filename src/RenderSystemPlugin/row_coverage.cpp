/*
 * Scans the texture once, under a read-only lock, and caches one flag per row that is set when
 * every alpha byte is zero; Forget makes the next call scan again.
 */
#include "row_coverage.h"

const std::vector<uint8_t>& RowCoverage::ClearRows(IDirect3DTexture9* texture) {
  // After the first try, successful or not, the cached rows come back until Forget.
  if (known_ || !texture) return clear_;
  known_ = true;
  D3DSURFACE_DESC desc = {};
  if (texture->GetLevelCount() != 1 || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8)
    return clear_;
  D3DLOCKED_RECT locked = {};
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) return clear_;
  clear_.resize(desc.Height);
  for (UINT y = 0; y < desc.Height; ++y) {
    // Alpha is the fourth byte of each little-endian A8R8G8B8 texel.
    const uint8_t* alpha = static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch + 3;
    bool clear = true;
    for (UINT x = 0; x < desc.Width && clear; ++x, alpha += 4) clear = *alpha == 0;
    clear_[y] = clear;
  }
  texture->UnlockRect(0);
  return clear_;
}
