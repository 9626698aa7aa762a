// The list box's item geometry, worked out in 64 bits: a long list of tall items puts the items
// far below the area in pixels, and only the rectangles near it need to be exact.
#pragma once

#include <algorithm>
#include <cstdint>

#include <KVRMath.h>

#include "gui_geometry.h"

namespace KVR_Scenes {

// The top and bottom of an item, from the top of the first item's row (scrolled).
struct ItemSpan {
  int64_t top, bottom;
};

inline ItemSpan ItemSpanAt(int64_t rowsTop, int64_t index, int64_t itemHeight) {
  return ItemSpan{rowsTop + index * itemHeight + 2, rowsTop + (index + 1) * itemHeight};
}

// A coordinate far outside the screen pulled in to +-2^30, where sums with a margin or a size
// still fit 32 bits.
inline int32_t NearScreen(int64_t v) {
  const int64_t far = int64_t(1) << 30;
  return static_cast<int32_t>(std::min(std::max(v, -far), far));
}

// An item's rectangle from the left of its row.
inline Rect ItemRect(int64_t rowsLeft, const ItemSpan& span, int64_t itemWidth) {
  return Rect(NearScreen(rowsLeft + 2), NearScreen(span.top), NearScreen(rowsLeft + itemWidth - 2),
              NearScreen(span.bottom));
}

// Where items are drawn: the item area, or the control's clip drawn in by `inset` on a side where
// the clip lies within the area.
inline Rect ItemClip(const Rect& clip, const Rect& area, int64_t inset) {
  return Rect(clip.left >= area.left ? Saturate(clip.left + inset) : area.left,
              clip.top >= area.top ? Saturate(clip.top + inset) : area.top,
              area.right >= clip.right ? Saturate(clip.right - inset) : area.right,
              area.bottom >= clip.bottom ? Saturate(clip.bottom - inset) : area.bottom);
}

}  // namespace KVR_Scenes
