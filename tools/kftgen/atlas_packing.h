// Shelf packing of equal-height cells into an atlas whose sides are powers of two.
#pragma once

#include <cstdint>
#include <vector>

namespace kftgen {

struct CellPlacement {
  int32_t x = 0, y = 0;
};

struct AtlasLayout {
  int32_t width = 0, height = 0;
  std::vector<CellPlacement> cells;  // one per input width, in input order
};

// Places cells of the given widths and common height in rows, one empty texel around each so
// that filtering and wrapped addressing never pull in a neighbour. Picks the smallest atlas.
AtlasLayout PackCells(const std::vector<int32_t>& widths, int32_t height);

}  // namespace kftgen
